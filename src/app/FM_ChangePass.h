#pragma once

#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace db {
class DatasetModel;
}

namespace app {

// The password change of the logged-in operator (Gs_StoreNo, Gs_OperatorId), apart from the
// window. All three texts are trimmed, as the login trims the typed password, so a password
// with blanks round it still logs in; the new one is stored as a salted hash.
enum class PasswordChange { Done, EmptyField, WrongOldPassword, Mismatch };
PasswordChange ChangeOperatorPassword(const QString& oldPass, const QString& newPass,
                                      const QString& newPass2);

// The personal-settings window, an MDI child freed when closed: grid colour and font size and
// input method (page 1), the password change (page 2) and the operator's saved column layouts
// (page 3). The main menu opens it on page 1, or on page 3 for the column layouts.
class TFM_ChangePass : public QWidget {
    Q_OBJECT
public:
    explicit TFM_ChangePass(QWidget* parent = nullptr);
    ~TFM_ChangePass() override;

    enum Page { PersonPage = 0, PasswordPage = 1, LayoutPage = 2 };

    QTabWidget* PageControl1 = nullptr;
    // Page 1 "个人设置".
    QComboBox* cb_ImeList = nullptr;
    QComboBox* cb_BgColor = nullptr;
    QLineEdit* Et_FontSize = nullptr;
    QPushButton* Btn_PersonConf = nullptr;
    // Page 2 "修改密码".
    QLabel* Lbl_ID = nullptr;
    QLineEdit* LE_OldPass = nullptr;
    QLineEdit* LE_NewPass = nullptr;
    QLineEdit* LE_NewPass2 = nullptr;
    QPushButton* Btn_Ok = nullptr;
    // Page 3 "排列设置".
    QComboBox* cb_OpType = nullptr;
    QTableView* DBGrid2 = nullptr;
    db::Dataset TQ_PrnItems;
    db::DatasetModel* PrnItemsModel = nullptr;
    QPushButton* Btn_ModeSave = nullptr;
    QPushButton* Btn_ModeDel = nullptr;
    QPushButton* Button2 = nullptr;

    QString Is_ColSelName; // the layout chosen on page 3, without operator id

    void FormCreate();
    void Btn_PersonConfClick();
    void Btn_OkClick();
    void cb_OpTypeChange();
    void Btn_ModeSaveClick();
    void Btn_ModeDelClick();
    void Button2Click() { closeForm(); }

    // The input methods this machine offers to the program: the platform input-context plugins
    // installed with Qt ("ibus", "fcitx5", "compose", ...).
    static QStringList InstalledInputMethods();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes the window, as it closes the other working windows.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPersonPage();
    QWidget* buildPasswordPage();
    QWidget* buildLayoutPage();
    void openLayout(const QString& layoutName);
    // Closes the window, or the MDI frame round it when it has one.
    void closeForm();
    // Layout edits on page 3 not yet saved: saved, dropped or kept, as the user answers. False
    // when the user keeps them.
    bool settleLayoutEdits();
};

} // namespace app
