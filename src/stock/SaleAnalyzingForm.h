#pragma once

#include "core/GridWindow.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "stock/BookAnalysis.h"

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
class QWidget;

namespace stock {

// "图书分析": the order lines of one document kind added up per book over a period and ranked,
// with totals, printed through the print window.
class TSaleAnalyzingForm : public QWidget, public core::IGridWindow {
    Q_OBJECT
    // Cleared by the order window the analysis converts into, when that window closes.
    Q_PROPERTY(bool IB_FMC_Close MEMBER IB_FMC_Close)
public:
    explicit TSaleAnalyzingForm(QWidget* parent = nullptr);
    ~TSaleAnalyzingForm() override;

    void SetAnalysisKind(int index);
    void BitBtn1Click(); // 查询
    void BitBtn2Click(); // 打印
    void CT_Client_IDKeyPress();

    // --- follow-ups: conversion into an order, pop-ups, book card, history, hiding ---
    void Btn_CovOrderClick();      // 转单
    void DBGrid1DblClick(int row); // picks the row into the open target
    void cb_CovOrderClick();
    void cbx_StoreLibClick();
    void cbx_AlyInHistClick();
    void Btn_DispPubDateClick();
    void Btn_ShowTypeClick(); // 设为不显
    // The lookups that follow the current row; coalesced to one per turn of the event loop.
    void TQ_BookLibAfterScroll();

    // IGridWindow
    QTableView* DBGrid1() const override { return DBGrid1_; }
    void SetClip() override;
    int KindIndex() const override { return Ii_SelOrderType; }

    db::ResultList TQ_BookLib;
    // The totals of the list, read beside the window.
    db::TotalsReader Totals;
    int Ii_SelOrderType = -1;
    QString Is_SelOrderType, Is_ClientType;
    int Ii_Client_id = 0;
    QString Is_StoreNo;
    int Ii_LibNo = 1;
    bool IB_FMC_Close = false;
    bool Ib_BookInFormSel = true;
    bool Ib_QueryLib = true;
    QDateTime Id_QryTime;
    QPointer<QWidget> IFM_Target;    // the order window picks go to
    QPointer<QWidget> IFM_StoreLib;  // 分店库存
    QPointer<QWidget> IFM_AlyInHist; // 进货/进货退货史
    QCheckBox *cbx_StoreLib = nullptr, *cbx_AlyInHist = nullptr;
    QLabel *Lbl_ShowType = nullptr, *Lbl_Lib = nullptr;
    QLineEdit* Et_DefBookNum = nullptr;

    QListWidget* LB_ItemSel = nullptr;
    QCheckBox *FromDateCheck = nullptr, *ToDateCheck = nullptr, *ClientNameCheck = nullptr,
              *cbx_NotZero = nullptr, *cbx_MoneyNoZero = nullptr, *cbx_MoneyNoNotZero = nullptr,
              *cbx_OnlyWholesale = nullptr, *cbx_NetReturns = nullptr, *cbx_ShowTax = nullptr,
              *cbx_ShowClient = nullptr, *cbx_ShowDiscount = nullptr, *cbx_OrderSel = nullptr,
              *cbx_NotOrderSts = nullptr, *cbx_NoMoneyS = nullptr;
    QDateTimeEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLineEdit *CT_Client_ID = nullptr, *Et_OrderNo = nullptr, *Et_BookID = nullptr, *Et_CName_Simi = nullptr,
              *Et_Contact = nullptr, *Et_MemberClass = nullptr, *Et_BookName = nullptr, *Et_ISBN = nullptr,
              *Et_SelfNo = nullptr, *Et_OrderPosition = nullptr, *Et_LibPosition = nullptr,
              *Et_LibL = nullptr, *Et_LibS = nullptr, *Et_MoneyML = nullptr, *Et_MoneyMS = nullptr,
              *Et_MoneySL = nullptr, *Et_MoneySS = nullptr, *Et_NumL = nullptr, *Et_NumS = nullptr,
              *Et_SellNumL = nullptr, *Et_SellNumS = nullptr, *Et_SubNumL = nullptr, *Et_SubNumS = nullptr,
              *Et_Precision_Num = nullptr;
    QComboBox *CT_Client_Name = nullptr, *cb_QryType = nullptr, *cb_Operator = nullptr, *cbx_man = nullptr,
              *CB_Province = nullptr, *cb_OrderSts = nullptr, *PublishFind = nullptr, *SDFind = nullptr,
              *cb_BookSecClass = nullptr, *BCFind = nullptr, *cb_BookInMode = nullptr, *cb_ShowType = nullptr,
              *cb_IsbnClass = nullptr, *cb_QueType = nullptr, *cbx_Lib = nullptr, *cb_storeList = nullptr,
              *cb_CovOrder = nullptr, *cb_BookNumType = nullptr, *cb_SelType = nullptr,
              *cb_QryTimeSel = nullptr, *cb_HistType = nullptr;
    QLabel *Lbl_Client = nullptr, *ST_BookNum = nullptr, *ST_MoneyM = nullptr, *ST_MoneyS = nullptr,
           *ST_KindSum = nullptr, *ST_OriginNum = nullptr, *ST_OriginMoney = nullptr, *ST_Unarrived = nullptr,
           *ST_SaleMoney = nullptr, *ST_SubMoneyM = nullptr, *ST_SubMoneyS = nullptr, *ST_Cost = nullptr,
           *ST_Profit = nullptr, *ST_Taxs = nullptr, *ST_Tax = nullptr, *ST_LibPosition = nullptr,
           *ST_AllLib = nullptr, *ST_PubDate = nullptr;
    QWidget *Pnl_Ordered = nullptr, *Pnl_Supplier = nullptr, *Pnl_Profit = nullptr, *Pnl_Tax = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *Btn_CovOrder = nullptr,
                *Btn_DispPubDate = nullptr, *Btn_BookInfo = nullptr, *Btn_Hist = nullptr,
                *Btn_ShowType = nullptr, *Btn_TotShow = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void formCreate();
    // The criteria of the boxes; nullopt (after naming the box) when a typed number is none.
    std::optional<AnalysisCriteria> criteria();
    void showTotals(const QVariantMap& totals);
    int currentRow() const;
    // 默认数量 as a whole number (an empty box reads 0); nullopt after saying it is none.
    std::optional<int> defaultQuantity();
    bool scrollPending_ = false;
    QTableView* DBGrid1_ = nullptr;
    bool laidOut_ = false;
};

} // namespace stock
