#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/Rights.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "stock/BookHistory.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace stock {

// The colour a name of the 显示颜色 list stands for; any other text is red.
QColor HistoryColorByName(const QString& Name);

// The history's result: lines of a chosen status painted in the chosen colour (report and
// customer orders), lines marked unusual in red when that is asked for, and the 是否选中 column
// open to typing (the mark stays in the result; nothing is written back).
class HistoryList : public db::ResultList {
    Q_OBJECT
public:
    using db::ResultList::ResultList;
    int kind = 0;
    QString dispSts;           // the painted status (key_id); empty: none
    QColor dispColor;          // its colour
    bool paintUnusual = false; // USESPECTELLMSG
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

// The trading history "进销收报订历史查询": the order lines of one history kind under the chosen
// criteria, with their totals. A window that opened it as its receiver gets picked lines back.
class TFM_BookHistory : public QWidget, public core::IGridWindow, public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TFM_BookHistory(QWidget* parent = nullptr);

    // False when the operator lacks the right to open it; the window then closes at once.
    bool Allowed() const { return allowed_; }
    // Left open when an operator without the query right logs in, the window closes.
    void OperatorChanged() override;

    // --- window state ---
    int Ii_SelOrderType = 0;
    QString Is_SelOrderType = QStringLiteral("I");
    QString Is_ClientType = QStringLiteral("P");
    int Ii_Client_id = 0;
    int Ii_Book_id = 0;
    QString Is_QryStoreNo;
    QString Is_OrderFName = QStringLiteral("a.order_no desc,a.seq_no asc ");
    HistoryList TQ_InMemo;
    // The totals of the list, read beside the window.
    db::TotalsReader Totals;
    QString Is_DispSts; // the status painted (key_id of WQ_BOOKINFO_STS)
    QColor Lc_ColorSel; // its colour

    void SetFMInputOrder(core::IBookReceiver* Receiver);
    core::IBookReceiver* InputOrder() const;
    // Sets the window to an opener's request (the book, partner, kind, boxes) and, when asked,
    // runs the query.
    void Apply(const core::BookHistoryRequest& Request);

    void SeLOrderType(int Li_SelType);
    void LB_ItemSelClick(int Index);
    void ClientNameCheckClick();
    void CT_Client_IDEnter();
    bool BitBtn2Click(); // 查询; false when refused
    void Btn_ClearClick();
    void PickRow(int Row);  // a double click or Enter
    void Btn_SelAllClick(); // &S全选
    void SortBy(int Column);
    HistoryCriteria Criteria() const;

    void Btn_SetRemark2Click();
    void UpdateMemoField(const QString& Field);
    void Btn_SetSelAllClick();
    void Btn_DeleRecClick();
    void Button1Click(); // 打印
    void Btn_SetDefClick();
    void Btn_DispTotClick();
    void Btn_ClientInfoClick();
    void Btn_PrnlabelClick();
    // The header of the current line's order in the details panel (while it is shown).
    void ShowOrderInfo();
    // The statement of the package labels over the listed lines.
    core::SqlCondition LabelStatement() const;
    int CurrentRow() const;

    // IGridWindow
    QTableView* DBGrid1() const override { return DBGrid1_; }
    int KindIndex() const override { return Ii_SelOrderType; }
    void SetClip() override;

    // --- controls ---
    QListWidget* LB_ItemSel = nullptr;
    QLineEdit *Et_BookID = nullptr, *NameFind = nullptr, *ISBNFind = nullptr, *OrderNoFind = nullptr,
              *Et_OrderNoMin = nullptr, *Et_OrderNoMax = nullptr, *Et_SelfNo = nullptr,
              *CT_Client_ID = nullptr, *Et_LibPosition = nullptr, *Et_RespNo = nullptr, *Et_Remark = nullptr,
              *Et_OrderRemark = nullptr, *Et_AddMesg = nullptr, *Et_InMode = nullptr,
              *Et_BaoManName = nullptr, *Et_CName_Simi = nullptr, *Et_FFMan = nullptr, *Et_Busiman = nullptr,
              *Et_Province = nullptr, *Et_City = nullptr, *Et_PrnRemark = nullptr;
    QLineEdit *Et_DiscMin = nullptr, *Et_DiscMax = nullptr, *Et_PriceMin = nullptr, *Et_PriceMax = nullptr,
              *Et_NumMin = nullptr, *Et_NumMax = nullptr, *Et_SeqMin = nullptr, *Et_SeqMax = nullptr,
              *Et_LibMin = nullptr, *Et_LibMax = nullptr;
    QComboBox *CT_Client_Name = nullptr, *cb_QueryType = nullptr, *PublishFind = nullptr, *SDFind = nullptr,
              *cb_storeList = nullptr, *cb_QryRemarkSel = nullptr, *cb_UptMemoSts = nullptr,
              *cb_UptType = nullptr, *cb_UptAddMesg = nullptr, *cb_UptInMode = nullptr, *cbx_Lib = nullptr,
              *cb_OutLibNo = nullptr, *cb_Department = nullptr, *cb_MemberClass = nullptr,
              *cb_ClientClass = nullptr, *cb_BusiClass = nullptr, *cb_QryMemoSts = nullptr,
              *cb_Operator = nullptr, *cbx_man = nullptr, *combx_modeList = nullptr, *cb_OrderSts = nullptr,
              *combx_SendDict = nullptr, *cb_InMode = nullptr, *cb_SelDispColorSts = nullptr,
              *cb_SelColor = nullptr;
    QCheckBox *ClientNameCheck = nullptr, *cbx_Store = nullptr, *cbx_WithBackOrder = nullptr,
              *cbx_NumNotZero = nullptr, *cbx_PackNumNotZero = nullptr, *cbx_NotPublish = nullptr,
              *cbx_BegDate = nullptr, *cbx_EndDate = nullptr, *cbx_SelBookNum = nullptr,
              *cbx_SelDiscount = nullptr, *cbx_SelRemark = nullptr, *cbx_SelAddMesg = nullptr,
              *cbx_AutoInDist = nullptr, *cbx_OrderSel = nullptr, *cbx_MutiOrder = nullptr,
              *cbx_UptMemoSts = nullptr, *cbx_UptMemoSel = nullptr, *cbx_QryUseRemark = nullptr,
              *cbx_QryAddMesg = nullptr, *cbx_StayOnTop = nullptr, *cbx_NumNotOrigin = nullptr,
              *cbx_UnpaidZero = nullptr, *cbx_UnpaidNotZero = nullptr, *cbx_WholesaleOnly = nullptr,
              *cbx_libNo = nullptr, *cbx_OutLib = nullptr, *cbx_NotSts = nullptr, *cbx_Limtbeg = nullptr,
              *cbx_LimtEnd = nullptr, *cbx_OrderRemark = nullptr, *cbx_NotPrnMoneyS = nullptr;
    QDateTimeEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr, *DateTimePicker3 = nullptr,
                  *DateTimePicker4 = nullptr;
    QWidget* Pnl_OrderInfo = nullptr; // the order-details panel
    QLabel *Lbl_SentMode = nullptr, *Lbl_MoneyNo = nullptr, *Lbl_ToDate = nullptr, *Lbl_Operator = nullptr,
           *Lbl_BaoMan = nullptr, *LbL_Limt = nullptr;
    QLabel *lbl_OrderType = nullptr, *LbL_OrderName = nullptr, *Lbl_ClientId = nullptr,
           *Lbl_ClientName = nullptr, *Lbl_MoneySCap = nullptr;
    QLabel *Lbl_Num = nullptr, *Lbl_MoneyM = nullptr, *Lbl_MoneyS = nullptr, *Lbl_AveDisc = nullptr,
           *Lbl_Disc = nullptr, *Lbl_Profit = nullptr, *Lbl_ProfitCap = nullptr, *Lbl_Labels = nullptr;
    QPushButton *BitBtn2 = nullptr, *Btn_Clear = nullptr, *Btn_SelAll = nullptr, *Btn_SetRemark2 = nullptr,
                *Btn_SetAddMesg = nullptr, *Btn_SetInMode = nullptr, *Btn_SetSelAll = nullptr,
                *Btn_DeleRec = nullptr, *Button1 = nullptr, *Btn_Exit = nullptr, *Btn_SetDef = nullptr,
                *Btn_DispTot = nullptr, *Btn_ClientInfo = nullptr, *Btn_Prnlabel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildMorePage();
    QWidget* buildEditPage();
    void fillLists();
    void showTotals(const QVariantMap& t);
    bool hasRow() const;
    HistoryRow rowAt(int row) const;
    void applyColumns();

    bool allowed_ = true;
    QTableView* DBGrid1_ = nullptr;
    QPointer<QWidget> receiverWindow_;
    core::IBookReceiver* receiver_ = nullptr;
    QHash<QString, QString> stsWords_; // key_id -> word of WQ_BOOKINFO_STS
    bool layoutApplied_ = false;
};

// The opener that core::SetBookHistoryOpener installs: the request's existing window (one it gave
// before) is set to the request, else a new window is made for Owner.
QWidget* OpenBookHistoryWindow(QWidget* Owner, const core::BookHistoryRequest& Request);

} // namespace stock
