#pragma once

#include "db/Dataset.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class Connection;
}
namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The display type of a statement row kind (S 批销单, 2 预收款, 0 其它费用合计, ...); empty for
// an unknown kind.
QString StatementKindName(const QString& kind);
// The order-query kind that shows a statement row's order (I 0, B 1, P 2, C 3, G 4, S 5, Q 11,
// H 12, any other 0).
int OrderQueryKindOf(const QString& kind);

// The statement list: the rows of one statement (parameters store_no, client_id, rec_no) with
// the pay mode's name (mode_dict), the discount, a tick kept only in the window (sele_sts) and the
// row's place among all rows (row_idx), ordered by orderBy, one of the table's own columns.
QString StatementListSql(const QString& orderBy);

// The window "对帐处理": a reconciliation statement of one client or supplier of the store: its
// orders, vouchers and prepayment movements in a date range, one row each in jx_paylisttemp under
// a statement number of its own, with running totals, ticks, filters, remarks on the orders and
// printing. A 总发 client also shows its linked supplier's purchase side.
class TFM_CompAccount : public QWidget {
    Q_OBJECT
public:
    explicit TFM_CompAccount(QWidget* parent = nullptr);
    ~TFM_CompAccount() override;

    db::Dataset TQ_OrderList;
    db::Dataset TQ_ProvOrderList;

    QRadioButton* RB_Client = nullptr;
    QRadioButton* RB_Provider = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateTimeEdit* DTP_From = nullptr;
    QCheckBox* ToDateCheck = nullptr;
    QDateTimeEdit* DTP_To = nullptr;
    QCheckBox* cbx_MoneyAdd = nullptr;
    QCheckBox* cbx_Otherfee = nullptr;
    QCheckBox* cbx_FstOrder = nullptr;
    QCheckBox* cbx_MoneyNoNot0 = nullptr;
    QCheckBox* cbx_CreBook = nullptr;
    QPushButton* Button2 = nullptr; // 查询
    QPushButton* Btn_SetDefault = nullptr;
    QPushButton* Btn_Detail = nullptr;
    QPushButton* Button1 = nullptr; // 打印
    QPushButton* ExitBtn = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
    QLabel* Lbl_PaySum = nullptr;  // 已收/已付合计
    QLabel* Lbl_DueSum = nullptr;  // 应收/应付合计
    QLabel* Lbl_OpenSum = nullptr; // 未收/未付合计
    QLabel* ST_money_Pay_Sum = nullptr;
    QLabel* ST_MoneyM_Sum = nullptr;
    QLabel* ST_money_s_Sum = nullptr;
    QLabel* ST_money_no_Sum = nullptr;
    QWidget* Pnl_Provider = nullptr;
    QLabel* ST_money_PPay_Sum = nullptr;
    QLabel* ST_money_Ps_Sum = nullptr;
    QLabel* ST_money_Pno_Sum = nullptr;
    QCheckBox* cbx_PrnSel = nullptr;
    QLabel* ST_SeleMoneyM = nullptr;
    QLabel* ST_SeleMoneyS = nullptr;
    QLabel* ST_SeleMoneyNo = nullptr;
    QComboBox* cb_SetSele = nullptr; // 全选, 全不选
    QPushButton* Btn_SetSele = nullptr;
    QCheckBox* cbx_OnlyDispSele = nullptr;
    QCheckBox* cbx_SeleRemark = nullptr;
    QCheckBox* cbx_SeleOrderType = nullptr;
    QCheckBox* cbx_NotEqual = nullptr; // 不等
    QLineEdit* Et_OrderType = nullptr;
    QLineEdit* Et_AddRemark = nullptr;
    QComboBox* cb_SetRemkType = nullptr; // 单张, 全部, 选择行
    QPushButton* Btn_SetRemk = nullptr;
    QCheckBox* cbx_Desc = nullptr; // 降序

    QString Is_ClientType = QStringLiteral("C");
    QString Is_TableName = QStringLiteral("wq_sell");
    QString Is_QryStoreNo;
    int Ii_ClientID = 0;
    int Ii_ProviderID = 0;
    int Ii_RecNO = 0;
    double If_Money_m_sum = 0, If_money_s_sum = 0, If_Money_no_sum = 0, If_Money_Pay_sum = 0;
    double If_OtherFeePre = 0, If_OtherFeePay = 0;
    double Id_SeleM = 0, Id_SeleS = 0, Id_SeleNo = 0;

    // The statement of Ii_ClientID for the store, built afresh and shown.
    void BuildStatement(const QString& StoreNo);
    // Adds the rows of one kind and their share of the running sums.
    void CollectStatementRows(const QString& StoreNo, const QString& Kind);
    // One row of kind Kind (the other-fee row) with its share of the running sums.
    struct StatementRow {
        QString storeNo, orderNo, respNo, clientOno, remark;
        QDateTime orderDate;
        int payId = 1;
        double moneyM = 0, moneyS = 0, moneyT = 0, moneyNo = 0;
    };
    void AddStatementRow(const StatementRow& Row, const QString& Kind);
    double SumOtherFeesEntered();
    double SumOtherFeesUsed();
    // Writes the remark text to the order of the current list row and to the row.
    void SetOrderRemark();

    // --- handlers ---
    void RG_ClientTypeClick();
    void CT_Client_IDEnter();
    // Looks up the partner code as it stands and builds its statement; false when a code typed was
    // refused, which leaves no partner and no statement.
    bool LookUpPartner();
    void CT_Client_NameClick();
    void Button2Click();
    void cbx_CreBookClick();
    void Btn_DetailClick();
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    void Button1Click();
    void Btn_SetDefaultClick();
    void Btn_SetRemkClick();
    void DBGrid1DblClick();
    void Btn_SetSeleClick();
    void cbx_OnlyDispSeleClick();
    void cbx_SeleRemarkClick();
    void cbx_SeleOrderTypeClick();
    void DBGrid1TitleClick(int column);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void OpenList(const QString& orderBy = QStringLiteral("order_date"));
    void ApplyFilter();
    void ShowSums();
    void ShowSelectedSums();
    void SetSide(const QString& side);
    void ClearPartner();
    struct Range {
        QString text;
        QVariantMap params;
    };
    Range RangeOn(const QString& column, bool from = true, bool to = true) const;

    QStringList columns_;         // the list's fields, row_idx last
    QList<QVariantList> allRows_; // every row of the statement; the list shows the filtered ones
    QString orderBy_ = QStringLiteral("order_date");
    db::Connection* buildConnection_ = nullptr;
};

} // namespace accounts
