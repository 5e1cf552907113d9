#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/Rights.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "stock/LibQuery.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace stock {

// The stock query "书目/库存查询": stock rows with their titles under many criteria, with their
// totals. It is also the book picker of the windows that take books (their "选书" button), the
// start of a purchase order or purchase return made from the listed books, and, built with
// Records, the stock-taking records list "盘盈亏历史查询".
class TLibQueryForm : public QWidget, public core::IGridWindow, public core::IOperatorRights {
    Q_OBJECT
    // Cleared by the order window this window converted into, when that window closes.
    Q_PROPERTY(bool IB_FMC_Close MEMBER IB_FMC_Close)
public:
    explicit TLibQueryForm(bool Records, QWidget* parent = nullptr);
    ~TLibQueryForm() override;

    // --- window state ---
    int Ii_LibNo = 0;
    int Ii_ClientID = 0;
    QString Is_ClientName;
    int Ii_SelItemIndex = 0;
    QString Is_ViewName; // stays empty: the statistics read a derived table, not a view
    bool IB_FMC_Close = false;
    bool IB_FMH_Close = false;
    // The trading history this window opened; it follows the current row while 关联 is ticked.
    QPointer<QWidget> IFM_BookHistory;

    db::ResultList TQ_LibQuery;
    // The totals of the list, read beside the window.
    db::TotalsReader Totals;

    // The window that receives picked books; the query closes with it.
    void SetParentReceiver(core::IBookReceiver* Receiver);
    core::IBookReceiver* ParentReceiver() const;
    void SetHistClient(int Pi_ClientID, const QString& Ps_ClientName, int Pi_ItemIndex);

    // Hands the current row (or the given one) to the opener.
    void AddToParent();
    void AddRowToParent(int Row);

    LibQueryCriteria Criteria() const;
    bool BitBtn2Click(); // 查询; false when refused or not run
    void BitBtn1Click(); // 清除
    void Btn_SelAllClick();
    void Btn_CovOrderClick();
    void BitBtn3Click(); // 打印
    void Btn_HistClick();
    void Btn_CalLibMSClick();
    void Btn_DelCheckRecClick();
    void cbx_CheckSumClick();
    int CurrentRow() const;

    // IGridWindow
    QTableView* DBGrid1() const override { return DBGrid1_; }
    int Tag() const override { return records_ ? -1 : 0; }
    bool CheckSumTicked() const override;
    void SetClip() override;
    // IOperatorRights: the deletion of count records follows the operator logged in now (the
    // discount columns follow him at the next query).
    void OperatorChanged() override;

    // --- controls ---
    QTabWidget* PageControl1 = nullptr;
    QLineEdit *NameFind = nullptr, *Et_Name_Jp = nullptr, *ISBNFind = nullptr, *Et_SelfNo = nullptr,
              *AuthorFind = nullptr, *Et_BookID = nullptr, *PriceFind_L = nullptr, *PriceFind_S = nullptr;
    QComboBox *cb_QueryType = nullptr, *PublishFind = nullptr, *SDFind = nullptr, *cb_BookSecClass = nullptr,
              *cb_Media = nullptr, *BCFind = nullptr, *cb_InMode = nullptr, *ISBNClassFind = nullptr,
              *cb_ShowType = nullptr;
    QCheckBox *cbx_booksts = nullptr, *DateCheck = nullptr, *cbx_InputDate = nullptr;
    QComboBox *cb_PubDateOp = nullptr, *cb_InputDateOp = nullptr;
    QDateTimeEdit *DTP_PubDate = nullptr, *DTP_InputDate = nullptr;
    // Stock criteria.
    QCheckBox *cbx_NoZero = nullptr, *cbx_lowlib = nullptr, *cbx_libNo = nullptr, *cbx_chglib = nullptr,
              *cbx_ChgLibEnd = nullptr, *cbx_store = nullptr;
    QLineEdit *Et_LibL = nullptr, *Et_LibS = nullptr, *Et_LibLowL = nullptr, *Et_LibLowS = nullptr,
              *Et_LibPosition = nullptr;
    QLabel *Label12 = nullptr, *lbl_LibLow = nullptr;
    QComboBox *cbx_Lib = nullptr, *cb_storeList = nullptr;
    QDateTimeEdit *DTP_ChgLib = nullptr, *DTP_ChgLibEnd = nullptr;
    // Records criteria.
    QComboBox *cb_CheckRecType = nullptr, *combx_Operator = nullptr;
    QDateTimeEdit *DateTimePicker2 = nullptr, *DateTimePicker3 = nullptr;
    QCheckBox *cbx_CheckSum = nullptr, *cbx_DelAll = nullptr, *cbx_DelLibHist = nullptr;
    QLabel* Lbl_Operator = nullptr;
    // Second page.
    QCheckBox* cbx_SelLib = nullptr;
    QCheckBox* cbx_LinkHist = nullptr;
    QLabel *Lbl_InDisc_Sum = nullptr, *Lbl_SellDisc_Sum = nullptr, *Lbl_SaleDisc_Sum = nullptr;
    // Buttons, ordering, totals, conversion.
    QPushButton *BitBtn2 = nullptr, *BitBtn1 = nullptr, *Btn_SelAll = nullptr, *BitBtn3 = nullptr,
                *Btn_Hist = nullptr, *Btn_CalLibMS = nullptr, *Btn_DelCheckRec = nullptr, *BitBtn4 = nullptr,
                *Btn_CovOrder = nullptr;
    QComboBox *ComboBox_Order = nullptr, *cb_CovOrder = nullptr;
    QLabel *Lbl_KindSum = nullptr, *Lbl_Number = nullptr, *Lbl_MMSum = nullptr, *Lbl_Number0 = nullptr,
           *lbl_MoneyM0 = nullptr, *Lbl_MoneyS0 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildBookPage();
    QWidget* buildStockPage();
    void FormCreate();
    void setCaptions();
    // The stock-taking records' own arrangement before a stored layout: time first, publisher behind.
    void arrangeRecordColumns();
    void showTotals(const QVariantMap& totals);
    bool hasRow() const;

    const bool records_;
    QTableView* DBGrid1_ = nullptr;
    QPointer<QWidget> IFM_Parent;
    core::IBookReceiver* receiver_ = nullptr;
    LibQueryCriteria lastQuery_; // the criteria of the list shown
    QString countedStore_;       // the store item whose titles the running totals count
    bool layoutApplied_ = false;
};

// The order window made by the latest conversion of any stock query window.
QPointer<QWidget>& LibConversionTarget();

// The opener of core::StockQueryRequest: the stock query as the picker of the request's receiver,
// owned by Owner; its client presets the trading-history button.
QWidget* OpenStockPicker(QWidget* Owner, const core::StockQueryRequest& Request);

} // namespace stock
