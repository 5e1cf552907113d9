#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace app {

// The login's work on the database and the run-time state, apart from the window, in the order
// the window runs it. Nothing here shows anything: the window tells the operator.
class LoginLogic {
public:
    enum class Refusal {
        None,
        MachineNotAllowed, // the allow list is on and this workstation is not on it
        UnknownOperator,
        WrongPassword,
    };

    // The operator's name for the greeting; nothing when the store has no such operator.
    static std::optional<QString> OperatorName(const QString& operatorId);

    // Takes the workstation code into Gs_MachineCode, checks it against the allow list when
    // USELIMTDISKNOLOGIN is "1", then the operator and the password (both trimmed). A password
    // an older database kept in plain text is replaced by its hash once it has matched.
    Refusal Verify(const QString& operatorId, const QString& password);

    // After a successful Verify: the operator's name, id and department, the two cached price
    // rights, the warehouse and store counts and the operator's own warehouse. False when that
    // warehouse does not exist in the store: Gi_LibNo then stays as it was and the login goes on.
    bool LoadOperator();
    // The per-operator settings into their cached copies. A stored value that is not a number
    // where one is needed throws std::invalid_argument.
    static void LoadPersonalSettings();

    // "Corvex书业管理系统（V" + database letter + WQVERSION + "）" + LIBWINSIGN.
    static QString MainCaption();
    // "操作员：" + Gs_Operator, for the main window's status bar.
    static QString OperatorPanelText();

    // What a successful login stores: DISPNETBTN follows the button unless it is "2", and the
    // first login of the database clears the first-login hint for good.
    static void StoreLoginFlags(const QString& dispNetBtn, bool configButtonVisible, const QString& fstLogIn);

private:
    QString id_;
    QString name_;
    QString department_;
};

// The modal login window: shown at start-up and by the main menu's re-login. It lets the main
// window appear only once an operator has logged in; closing it any other way ends the program.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    QLabel* Label1 = nullptr;
    QLineEdit* CT_User = nullptr;
    QLineEdit* CT_Pass = nullptr;
    QLabel* ST_UserName = nullptr;
    QLabel* ST_SysTime = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* Btn_config = nullptr;
    QTimer* Timer1 = nullptr;

    bool Ib_InOk = false;  // an operator has logged in
    QString Is_DispNetBtn; // DISPNETBTN when the window was created
    QString Is_FstLogIn;   // SYS_FSTLOGIN when the window was shown

    static QString GetMacAddress();
    static QString GetMachineCode();

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void CT_UserEnter(); // Enter in CT_User: greet the operator or say there is none
    void CT_PassEnter(); // Enter in CT_Pass: the hidden access text, else the login
    void CT_PassDblClick();
    void Btn_configClick();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    bool FormKeyDown(const QKeyEvent* event);

    bool shown_ = false;
};

// The login window while it exists.
extern TLoginForm* LoginForm;

// Shows a new login window modally, as start-up and the re-login do; true when an operator
// logged in. On false the caller ends the program.
bool ExecLoginForm();

} // namespace app
