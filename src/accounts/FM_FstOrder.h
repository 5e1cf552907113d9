#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The window "期初建帐": enters, lists, changes, deletes and prints the opening-balance orders
// (期初批销单 F of customers, 期初进货单 E of suppliers), header-only orders with an open amount.
class TFM_FstOrder : public QWidget {
    Q_OBJECT
public:
    explicit TFM_FstOrder(QWidget* parent = nullptr);
    ~TFM_FstOrder() override;

    db::Dataset TQ_OrderList;

    QComboBox* CB_PayType = nullptr; // the kind
    QTabWidget* PageControl1 = nullptr;
    // Entry page.
    QLabel* Lbl_Kind = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QDateTimeEdit* CT_OrderDate = nullptr;
    QComboBox* CT_PayMode = nullptr;
    QLineEdit* Et_MoneyS = nullptr;
    QLineEdit* Et_MoneyM = nullptr;
    QLineEdit* Et_MoneyNo = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLabel* Lbl_Changing = nullptr;
    QPushButton* Btn_Save = nullptr;
    // Query page.
    QCheckBox* cbx_AllClient = nullptr; // 全部单位
    QCheckBox* cbx_From = nullptr;
    QDateTimeEdit* DTP_From = nullptr;
    QCheckBox* cbx_To = nullptr;
    QDateTimeEdit* DTP_To = nullptr;
    QComboBox* cb_QMode = nullptr; // pay mode; none chosen = any
    QPushButton* Btn_Query = nullptr;
    // List.
    QTableView* DBGrid1 = nullptr;
    QLabel* Lbl_Sum = nullptr;
    QPushButton* Button2 = nullptr; // 删除
    QCheckBox* cbx_DelAll = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Button1 = nullptr; // 退出

    QString Is_Ctype = QStringLiteral("F");
    int Ii_ClientId = 0;
    QString Is_ChangingNo; // the order opened for change; empty in new-entry mode
    QVariant Iv_LoadedStsTime, Iv_LoadedMoneyNo;
    double Id_SumMoneyS = 0;

    void SetKind(const QString& ctype); // as if chosen in CB_PayType

    void CT_Client_IDEnter();
    // Looks up the partner code as it stands; false when a code typed was refused (no partner).
    bool LookUpPartner();
    // The partner is the one the box shows, looked up again when typed over; false (focus to the
    // box) when that number is refused.
    bool PartnerAsShown();
    void Et_MoneySEnter();
    void Btn_SaveClick();
    void Btn_QueryClick();
    void DBGrid1DblClick();
    void Button2Click();
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    void Btn_PrintClick();

private:
    void BuildControls();
    void FormCreate();
    void SetChangeMode(const QString& orderNo);
};

} // namespace accounts
