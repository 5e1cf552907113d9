#pragma once

#include "core/GridWindow.h"
#include "core/OrderQuery.h"
#include "core/Rights.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "stock/OrderFind.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace stock {

class SeqNoEditor;

// The order query "所有单据查询窗口": every saved order, voided order and voucher of the store by
// kind and criteria, the lines of the current one and the totals of the whole result; from here
// an order opens in its entry window for viewing, change or conversion.
class TBookInFindForm : public QWidget, public core::IGridWindow, public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TBookInFindForm(QWidget* parent = nullptr);
    ~TBookInFindForm() override;

    // --- window state ---
    int Ii_SelOrderType = 0;
    QString Is_SelOrderType = QStringLiteral("I");
    QString Is_ClientType = QStringLiteral("P");
    int Ii_ClientID = 0;
    QString Is_QryStoreNo;
    QString Is_TableName, Is_TableMemoName;
    QString Ls_QueryMemoHead;
    QString Is_QueryMemo_Tmp;
    QString Is_OrderFName = QStringLiteral("a.order_date");
    QString Is_OrderSeqSel = QStringLiteral(" desc");
    QString Is_MemoSeqSel = QStringLiteral(" asc");
    QDateTime Id_QryTime;
    QString Is_OperatorGroup, Is_ClearOrderData, Is_UptOrderOnlyBySelf;

    db::ResultList TQ_BookInFind, TQ_InMemo, TQ_Pay, TQ_PayMemo;
    // The totals of the listed documents, read beside the window.
    db::TotalsReader Totals;

    // --- public operations ---
    void SeLOrderType(int Li_SelType);
    void LB_ItemSelClick();
    bool BitBtn2Click(); // 查询; false when refused or failed
    void BitBtn1Click(); // 清除
    void editBtnClick(); // 修改
    bool IsSameOperatorGroup(const QString& Maker) const;
    // Deleting, voiding and restoring.
    void DeleteBtnClick();
    void cb_ReCoverClick();
    // Statuses, header fields and the transfer flag.
    void Btn_SetStsClick();
    void Btn_SetMemoStsClick();
    void Btn_SetRespNoClick();
    void Btn_SetAddMesgClick();
    void Btn_SetAddMesg1Click();
    void Btn_SetAddMesg2Click();
    void Btn_SetOrderRemarkClick();
    void Btn_SetOrderToDateClick();
    void Btn_UptPayInvoiceNbrClick();
    void Btn_SetTransFlagClick();
    void cb_RemarkUptTypeChange();
    // Field code "0" add_mesg, "1" add_mesg1, "2" add_mesg2, "3" remark, "4" invoice_nbr, "5" to_date.
    void UpdateOrderHeaderField(const QString& FieldCode, const QString& Value);
    // Line upkeep.
    void Btn_UptSeqNoClick();
    void Btn_MergeSameBookClick();
    void Btn_UptOrderDiscClick();
    // Printing.
    void Btn_PrnSingleClick();
    void BitBtn3Click();
    void Btn_PrnLabelClick();
    // The header lines of the current document's print, and of the list's print.
    QStringList SingleDocumentItems(int row) const;
    QStringList ListItems() const;
    OrderFindCriteria Criteria() const;
    // Sorts the headers or the current order's lines by the column of field.
    void SortHeaders(const QString& field);
    void SortLines(const QString& field);
    int CurrentRow() const;
    // The header list of the current kind (orders or vouchers).
    db::ResultList& Headers();
    db::ResultList& Lines();

    // IGridWindow
    QTableView* DBGrid1() const override { return DBGrid1_; }
    QTableView* DBGrid2() const override { return DBGrid2_; }
    int KindIndex() const override { return Ii_SelOrderType; }
    void SetClip() override;
    // IOperatorRights: deleting an order without undoing its stock follows the operator logged in now.
    void OperatorChanged() override;

    // --- controls ---
    QListWidget* LB_ItemSel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit *OrderNoFind = nullptr, *CT_Client_ID = nullptr, *Et_CName_Simi = nullptr, *Et_FFMan = nullptr,
              *Et_TaxNo = nullptr;
    QComboBox *ClientNameFind = nullptr, *cb_QueryType = nullptr, *cb_Department = nullptr,
              *cb_Operator = nullptr, *cbx_man = nullptr, *cb_MoneyNo = nullptr, *cb_IsInvoice = nullptr,
              *cb_IsPrint = nullptr, *cb_storeList = nullptr;
    QCheckBox *ClientNameCheck = nullptr, *FromDateCheck = nullptr, *ToDateCheck = nullptr,
              *cbx_WithBackOrder = nullptr, *cbx_store = nullptr;
    QDateTimeEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    // page 2
    QComboBox *cb_BookMemoSts = nullptr, *cb_OrderSts = nullptr, *cb_ClientClass = nullptr,
              *combx_modeList = nullptr, *cb_MemberClass = nullptr;
    QLineEdit *Et_RespNO = nullptr, *Et_ClientOno = nullptr, *Et_Remark = nullptr, *Et_QryPayOrder = nullptr;
    QLabel *Lbl_RespNO = nullptr, *Lbl_ClientOno = nullptr;
    QCheckBox* cbx_NetOrder = nullptr;
    // page 3
    QLineEdit *ProvinceEdit = nullptr, *Et_OrderNoMin = nullptr, *Et_OrderNoMax = nullptr;
    QComboBox *cb_SendList = nullptr, *cb_TransFlag = nullptr;
    QCheckBox* cbx_otherfee = nullptr;
    // page 4
    QLineEdit* Et_AddMesg = nullptr;
    QCheckBox* cbx_QryAddMesg = nullptr;
    QComboBox *cb_Addmesg1 = nullptr, *cb_Addmesg2 = nullptr;
    QLabel *Lbl_Addmesg1 = nullptr, *Lbl_Addmesg2 = nullptr;
    // buttons and sort boxes
    QCheckBox *cbx_OrderSel = nullptr, *cbx_MemoOrderSel = nullptr, *cbx_convert = nullptr;
    QComboBox* cb_covList = nullptr;
    QPushButton *BitBtn2 = nullptr, *BitBtn1 = nullptr, *editBtn = nullptr, *BitBtn4 = nullptr;
    // actions
    QPushButton *DeleteBtn = nullptr, *cb_ReCover = nullptr, *Btn_PrnSingle = nullptr, *BitBtn3 = nullptr,
                *Btn_PrnLabel = nullptr;
    QCheckBox *cbx_UnDoLib = nullptr, *cbx_PrnMoneyPf = nullptr;
    QComboBox *cb_OrderStsUptType = nullptr, *cb_UptType = nullptr, *cb_RespNoUptType = nullptr,
              *cb_AddMesgUptType = nullptr, *cb_AddMesgUptType1 = nullptr, *cb_AddMesgUptType2 = nullptr,
              *cb_RemarkUptType = nullptr, *cb_ToDateUptType = nullptr, *Cb_UptSeqNoType = nullptr;
    QPushButton *Btn_SetSts = nullptr, *Btn_SetMemoSts = nullptr, *Btn_SetRespNo = nullptr,
                *Btn_SetAddMesg = nullptr, *Btn_SetAddMesg1 = nullptr, *Btn_SetAddMesg2 = nullptr,
                *Btn_SetOrderRemark = nullptr, *Btn_SetOrderToDate = nullptr, *Btn_UptPayInvoiceNbr = nullptr,
                *Btn_SetTransFlag = nullptr, *Btn_UptSeqNo = nullptr, *Btn_MergeSameBook = nullptr,
                *Btn_UptOrderDisc = nullptr;
    QLineEdit *Et_UptOrderRemark = nullptr, *Et_PayInvoiceNbr = nullptr;
    QLabel* Lbl_RemarkHint = nullptr;
    QDateTimeEdit* DT_UptToDate = nullptr;
    // totals
    QLabel *ST_OrderNum = nullptr, *ST_BookSum = nullptr, *ST_MoneyM = nullptr, *ST_MoneyS = nullptr,
           *ST_MoneyNo = nullptr, *ST_SaleCost = nullptr, *ST_MoneyPf = nullptr, *ST_RecNum = nullptr,
           *ST_OtherFee = nullptr, *Lbl_MoneyM = nullptr, *Lbl_MoneyS = nullptr, *Lbl_MoneyNo = nullptr,
           *Lbl_SaleCost = nullptr, *Lbl_MoneyPf = nullptr, *Lbl_MemberName = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildActionControls(QWidget* page2, QWidget* page3, QWidget* page4);
    void applyActionButtons();
    bool changedSinceQuery(const QString& orderNo, const QString& action);
    bool passesEditCheck(int kind, const QString& orderNo);
    bool printDocument(int row);
    void FormCreate();
    void applyColumns();
    void showTotals(const QVariantMap& totals);
    void clearTotals();
    void currentRowChanged();
    void reloadLines();
    void clearPartner();
    void fillOperators();
    void storeChanged();
    bool showsProfit() const;
    QWidget* openOrder(int row, bool view);
    QWidget* openConversion(int row);

    QTableView *DBGrid1_ = nullptr, *DBGrid2_ = nullptr;
    QString linesSql_; // the line statement of the last query, as sorted
    bool withBack_ = false;
    bool layoutLoaded_ = false;
    QHash<int, QString> stsWords_, modeWords_;
    SeqNoEditor* seqEditor_ = nullptr; // the line grid while line numbers are typed
};

// A new order query shown on the kind, order number and dates the request names, searched at
// once when it asks so; the opener stock installs in core.
QWidget* OpenOrderQueryFor(QWidget* Owner, const core::OrderQueryRequest& Request);

// The window that carries Caption among the main window's children, if any.
QWidget* FindOpenOrderWindow(const QString& Caption);

} // namespace stock
