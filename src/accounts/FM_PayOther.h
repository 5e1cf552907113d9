#pragma once

#include "accounts/PayOtherWork.h"
#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The window "预收预付/其它费用": lists, enters, changes and deletes the movements of jx_payother
// (prepayments of customers and to suppliers, other fees, members' prepaid money, invoices
// received and issued). Rights are checked per action.
class TFM_PayOther : public QWidget {
    Q_OBJECT
public:
    explicit TFM_PayOther(QWidget* parent = nullptr);
    ~TFM_PayOther() override;

    db::Dataset TQ_PayOther;

    QTabWidget* PageControl1 = nullptr;
    // Entry page.
    QComboBox* cb_InKind = nullptr;
    QButtonGroup* RG_InUType = nullptr; // 0 客户, 1 供应商, 2 本店
    QLineEdit* CT_ClientID = nullptr;
    QComboBox* CT_Client = nullptr;
    QLabel* Lbl_Money = nullptr;
    QLineEdit* CT_Money = nullptr;
    QComboBox* CT_Mode = nullptr;
    QLabel* Lbl_Date = nullptr;
    QDateTimeEdit* CT_Date = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLabel* Lbl_Changing = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Clear = nullptr;
    // Query page.
    QComboBox* cb_QryKind = nullptr;
    QButtonGroup* RG_QUType = nullptr;
    QLabel* Lbl_QName = nullptr;
    QLineEdit* Et_CName = nullptr;
    QComboBox* cb_QClient = nullptr;
    QCheckBox* cbx_AllClient = nullptr;
    QCheckBox* cbx_Store = nullptr;
    QComboBox* cb_StoreList = nullptr;
    QCheckBox* cbx_From = nullptr;
    QDateTimeEdit* DTP_From = nullptr;
    QCheckBox* cbx_To = nullptr;
    QDateTimeEdit* DTP_To = nullptr;
    QLineEdit* Et_CName_Simi = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QComboBox* TypeCombo = nullptr;
    QLineEdit *Et_Contact = nullptr, *Et_Station = nullptr, *Et_Province = nullptr, *Et_MemberClass = nullptr,
              *Et_City = nullptr;
    QLineEdit* Et_MoneyMin = nullptr;
    QLineEdit* Et_MoneyMax = nullptr;
    QComboBox* combx_modeList = nullptr;
    QLineEdit* Et_QRemark = nullptr;
    QComboBox* cb_Operator = nullptr;
    QCheckBox* cbx_Sum = nullptr;
    QComboBox* ComboBox_Order = nullptr;
    QComboBox* cb_QryType = nullptr;
    QPushButton* Btn_SetDefault = nullptr;
    QPushButton* Btn_Query = nullptr;
    // List and its actions.
    QTableView* DBGrid1 = nullptr;
    QLabel* Lbl_Sum = nullptr;
    QPushButton* Button2 = nullptr; // 删除
    QCheckBox* cbx_DelAll = nullptr;
    QPushButton* Btn_SetRemark = nullptr;
    QLineEdit* Et_NewRemark = nullptr;
    QRadioButton* RB_RemarkOne = nullptr;
    QRadioButton* RB_RemarkAll = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_History = nullptr;
    QCheckBox* cbx_Link = nullptr;
    QPushButton* Button1 = nullptr; // 退出

    int Ii_ClientId = 0;
    QString Is_MemberNo;
    int Ii_RecNo = 0; // the row opened for change; 0 in new-entry mode
    QString Is_MoneyBefore;
    double moneym_sum = 0;

    QString InKind() const;               // the entry kind's code
    QString QryKind() const;              // the query kind's code
    void SetInKind(const QString& code);  // as if chosen
    void SetQryKind(const QString& code); // as if chosen

    // --- handlers ---
    void Btn_QueryClick();
    void Btn_SaveClick();
    void DBGrid1DblClick();
    void Button2Click();
    void Btn_SetRemarkClick();
    void Btn_PrintClick();
    void Btn_SetDefaultClick();
    void Btn_HistoryClick();
    void Btn_ClearClick();
    void CT_ClientIDEnter();
    // Looks up the partner (member) code as it stands; false when a code typed was refused, which
    // leaves no partner.
    bool LookUpPartner();
    void Et_CNameEnter();
    void cb_InKindChange();
    void RG_InUTypeClick();
    void cb_QryKindChange();
    void ListScrolled();

    // The print window set up for the list, not yet shown.
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    QPointer<QWidget> HistoryWindow() const { return history_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    bool RightFor(const QString& other, const QString& member, const QString& kind);
    bool SharedServer() const; // 会员预收 lists come from the member-sharing server
    bool ListFromServer() const { return listFromServer_; }
    PayOtherRow RowAt(int row) const;
    QString PartnerKindOf(const QString& kind, int uTypeId) const;
    void FillPartnerCombo(QComboBox* combo, const QString& partnerKind);
    void SetChangeMode(bool on);
    void OpenList(const PayOtherCriteria& c); // runs the list query; the criteria kept in listed_
    // 本店 with partner 2, the partner of a fee entered without one, as the screen shows it.
    void ShowOwnStorePartner();
    void ShowSavedInList();

    QPointer<QWidget> history_;
    bool listFromServer_ = false;
    bool inKindLocked_ = false;
    std::optional<PayOtherCriteria> listed_; // the criteria of the list shown, once queried
};

} // namespace accounts
