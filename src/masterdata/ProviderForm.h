#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace db {
class Dataset;
}

namespace masterdata {

// The partner card: suppliers ("P"), customers ("C") or members ("M"), by the type given when
// the window is created. Opened from the menu it is empty and adds
// partners; the partner query loads one partner into TQ_Provider, copies its dates into the
// two date pickers and calls ShowUptPassBtn, after which the partner can be changed or deleted.
//
// Members live on the member-sharing server when USESALEMONEYPRESHARE is "1": their checks,
// saves and password changes then go there and nothing about them is written locally.
class TProviderForm : public QWidget {
    Q_OBJECT
public:
    explicit TProviderForm(const QString& type, QWidget* parent = nullptr);
    ~TProviderForm() override;

    // --- the partner's data (the boxes show the current record of TQ_Provider) ---
    db::Dataset* TQ_Provider = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLineEdit* CT_NAME = nullptr;
    QLineEdit* CT_CONTACT = nullptr;
    QLineEdit* CT_CITY = nullptr;
    QLineEdit* CT_PHONE = nullptr;
    QLineEdit* CT_FAX = nullptr;
    QLineEdit* CT_POSTCODE = nullptr;
    QLineEdit* CT_EMAIL = nullptr;
    QLineEdit* CT_ADDRESS = nullptr;
    QComboBox* CT_CLASS = nullptr;
    QComboBox* CT_PROVINCE = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLineEdit* CT_REMARK = nullptr;
    QLineEdit* CT_Station = nullptr;
    QLineEdit* CT_salesman = nullptr;
    QLineEdit* CT_IBDiscount = nullptr;
    QLineEdit* CT_MoneyMax = nullptr;
    QLineEdit* CT_ForeGift = nullptr;
    QComboBox* CT_Member_Class = nullptr;
    QDateEdit* CT_Build_Date = nullptr;
    QLineEdit* CT_dg_no = nullptr;
    QLineEdit* CT_zz_money = nullptr;
    QLineEdit* CT_ff_man = nullptr;
    QLineEdit* CT_blurb = nullptr;
    QLineEdit* CT_Member_No = nullptr;
    QDateEdit* DT_In_Date = nullptr;
    QLineEdit* CT_TAX_NO = nullptr;
    QLineEdit* CT_BANK = nullptr;
    QLineEdit* CT_BANK_NAME = nullptr;
    QLineEdit* CT_BANK_NO = nullptr;
    QLineEdit* CT_WEB = nullptr;
    QLineEdit* CT_Money = nullptr;
    QComboBox* cb_Department = nullptr;
    QLineEdit* CT_BUSIMAN = nullptr;
    QToolButton* Btn_UptPass = nullptr;

    QLabel* Lbl_SubMoney = nullptr;
    QLabel* LbL_ForeGift = nullptr;
    QLabel* LbL_Limt0 = nullptr;
    QLabel* lbl_AlonePass = nullptr;
    QLabel* Label_MemberClass = nullptr;
    QLabel* Label_BankNO = nullptr;
    QLabel* Label_BankName = nullptr;
    QLabel* Label_Bank = nullptr;
    QLabel* Label_ZZMoney = nullptr;
    QLabel* Label_Blurb = nullptr;
    QLabel* Label_Web = nullptr;
    QLabel* Label_Money = nullptr;

    QToolButton* AddBtn = nullptr;
    QToolButton* ModifyBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* ExitBtn = nullptr;

    // --- state ---
    QString Is_Type;
    QString Is_StoreNo;
    QString Is_SaleUseAlonePass = QStringLiteral("0");
    QString Is_DownClientType = QStringLiteral("0");
    QString Is_MemberNoOld;

    // Members of this card live on the member-sharing server.
    bool SharedMembers() const;
    // Add or modify is under way.
    bool Editing() const { return mode_ != Mode::Browse; }

    void FormCreate(const QString& type);
    void ShowUptPassBtn();
    void SetEditState(bool Editing);
    bool CheckModifyRight();
    void AddBtnClick();
    void ModifyBtnClick();
    void DeleteBtnClick();
    void SaveBtnClick();
    void CancelBtnClick();
    void ExitBtnClick() { close(); }
    void Btn_UptPassClick();
    void TabSheet2Show();
    void PageControl1Change(int index);

    // The boxes take the current record's values (as data-aware boxes would).
    void ShowRecord();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Mode { Browse, Adding, Modifying };

    void buildControls();
    QWidget* buildBasicTab();
    QWidget* buildDetailTab();
    // A box of the partner's data: enabled only while editing, Enter moves on from it.
    QLineEdit* dataEdit(QWidget* page, QLineEdit*& edit, const char* name, int maxLength);
    void applyKind();
    void applyLabelSettings();
    void loadLists();
    void readSharedStoreNo();
    bool hasPartner() const;
    void storeBoxes();
    // The text boxes and the fields they show and save: one list, so none is shown but not saved.
    struct TextBox {
        QLineEdit* edit;
        const char* field;
    };
    std::vector<TextBox> textBoxes() const;
    bool checkNumber(QLineEdit* edit, const QString& label, double* value);
    std::optional<QString> askPassword(const QString& prompt);
    bool saveShared(bool isChange, int id);
    void backToEditing();
    void focusOn(int tab, QWidget* widget);

    Mode mode_ = Mode::Browse;
    bool sharedIdUnknown_ = false; // a member created on the server whose id is not read back yet
    QList<QWidget*> dataControls_;
};

} // namespace masterdata
