#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/Rights.h"
#include "db/Dataset.h"
#include "orders/ConversionSources.h"
#include "orders/OrderFormParts.h"
#include "orders/SellLines.h"
#include "ui/CodeBox.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace orders {

class SellLinesModel;

// The sales-side order window: wholesale (S), sales returns (C), customer orders (Y),
// distributions (D) and distribution returns (K). One class for the five kinds; the kind is
// given when the window is created and never changes.
//
// The header lives in TQ_BookSell, the lines in TQ_BookSInfo (both cached, on WQbase); the
// totals are ComputeSellTotals over the lines. Every stock figure, the duplicate-line check and
// the book lookup use the order's own store Is_StoreNo.
class TBookSellForm : public QWidget,
                      public core::IGridWindow,
                      public core::IBookReceiver,
                      public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TBookSellForm(const QString& kind, QWidget* parent = nullptr);
    ~TBookSellForm() override;

    // --- header controls ---
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QComboBox* CT_Mode = nullptr;
    QLineEdit* CT_Discount = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLabel* Lb_ToDate = nullptr;
    QDateEdit* CT_To_Date = nullptr;
    QLineEdit* Et_OtherFee = nullptr;
    QComboBox* cb_SendMode = nullptr;
    QComboBox* cbx_man = nullptr;
    QLineEdit* Et_PackNum = nullptr;
    QLineEdit* CT_Allot_no = nullptr;
    QLineEdit* Et_BookNum = nullptr;
    QComboBox* cb_UptType = nullptr;
    QLineEdit* Et_AddMesg = nullptr;
    QComboBox* cb_QryItem = nullptr;
    QComboBox* cb_QrySign = nullptr;
    QLineEdit* Et_QryStr = nullptr;
    QComboBox* cb_QryStr = nullptr;
    QToolButton* Btn_QryAdd = nullptr; // "+"
    QToolButton* Btn_QryDel = nullptr; // "-"
    QCheckBox* cbx_IsFiltered = nullptr;
    QLineEdit* Et_Cash = nullptr;
    QLineEdit* Et_Change = nullptr;
    QComboBox* cb_storeList = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QComboBox* cb_LibList = nullptr;
    QLabel* Img_Kind = nullptr;
    QGroupBox* GB_Lines = nullptr;
    QTableView* Grid = nullptr;

    // --- displays ---
    QLabel* ST_LIB = nullptr;
    QLabel* ST_MoneyNo = nullptr;
    QLabel* Lb_MoneyNo = nullptr;
    QLabel* ST_MoneyNo_Sum = nullptr;
    QLabel* ST_RecNum = nullptr;
    QLabel* ST_BookNum = nullptr;
    QLabel* ST_MoneyM = nullptr;
    QLabel* ST_MoneyS = nullptr;
    QLabel* ST_DiscountSum = nullptr;
    QLabel* ST_AveDiscount = nullptr;

    // --- buttons and check boxes ---
    QPushButton* AddBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* Btn_CovOut = nullptr;
    QPushButton* Btn_CalMoneyNoSum = nullptr;
    QPushButton* BTN_MDel = nullptr;
    QPushButton* BTN_MADD = nullptr;
    QPushButton* Btn_History = nullptr;
    QPushButton* Btn_ReSetLib = nullptr;
    QPushButton* Btn_UptAll = nullptr;
    QCheckBox* cbx_jump = nullptr;
    QCheckBox* cbx_LinkHist = nullptr;
    QCheckBox* cbx_LineSele = nullptr;
    QCheckBox* cbx_QryLibNum = nullptr;

    // --- datasets ---
    db::Dataset TQ_BookSell;  // the order header
    db::Dataset TQ_BookSInfo; // the order lines
    db::Dataset TQ_LibNo;     // the warehouses

    // --- window state ---
    QString Is_Ctype;
    QString Is_OpType; // "insert", "update", "convert"
    QString Is_StoreNo;
    QString Is_OrderNO;
    QString Is_ClientOno;
    int Ii_ClientID = 0;
    QString Is_Cclass;
    QString Is_SaleMan;
    QString Is_SubStoreNo;
    QString Is_DefModeName;
    bool Ib_TimeLimt_Right = false;
    bool Ib_PostError = false;
    bool IB_DelUptLog = false;
    bool Lb_QueryLib = true;
    QString Is_SamQueryLibPos = QStringLiteral("0");
    QString Ls_LastCol;
    int Ii_PackNum = 0;
    QString Is_Cov_FromCtype;
    // The sources of lines handed over by the conversion window, settled by the save.
    ConversionSources ITs_CovQuery;
    QPointer<QWidget> IFM_CovertOrder;
    QPointer<QWidget> IFM_BookHistory;
    bool IB_FMC_Close = false;
    int Ii_PriceColPos = 3, Ii_BookNumColPos = 5, Ii_DiscountColPos = 6, Ii_TempNumPos = 7,
        Ii_ErrorNumPos = 9;
    SellSettings Settings;
    // The lookup condition of 查书指定 and its bound values.
    core::SqlCondition Is_QryStr;
    QList<QryCondition> QryConditions; // the entries of cb_QryStr, in order
    QryFilterBar QryBar{cb_QryItem, cb_QrySign, Et_QryStr,      Btn_QryAdd,
                        Btn_QryDel, cb_QryStr,  cbx_IsFiltered, QryConditions};

    // --- public methods other windows call ---
    // Appends one line for the book on the current record of Qry_Temp (the book lookup's row).
    void AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount, const QString& Ps_Remark,
                 const QString& Ps_AddMesg);
    void SetStoreNO(const QString& Ps_StoreNO) { Is_StoreNo = Ps_StoreNO; }
    void SetDiscAndSubS();
    void cb_storeListClick();
    // Enter in the book-code box.
    void CT_ISBNKeyPress();
    void SetClip() override;
    QString ReadCtype() const { return Is_Ctype; }
    void SetMoneyNoDisp();
    void NewOrder();

    // Opens a saved order of the window's kind: opType "update" for change, "convert" for the
    // conversion of a Y or D order (button covCaption "转批销" or "转分发"), "view" to look at
    // it with saving disabled. The order query calls these after SetStoreNO.
    void OpenSavedOrder(const QString& orderNo, const QString& opType, const QString& covCaption = {});

    // Shows a saved stock-in (I, from wq_loading), sales-return (C) or distribution-return (K)
    // order of Ps_StoreNO for conversion into this window's kind (S: "转批销", D: "转分发"); the
    // partner is left for the operator to choose. The order query calls it.
    void OpenConvertSource(const QString& Ps_FromCtype, const QString& Ps_StoreNO, const QString& Ps_OrderNO);

    // --- handlers ---
    // Saves the order shown (new or changed), then offers printing.
    void SaveBtnClick();
    // Converts the source order shown into a new S or D order.
    void Btn_CovOutClick();
    // Hands the order shown to the print window.
    void PrintBtnClick();
    void AddBtnClick();
    void CloseBtnClick();
    void Btn_CalMoneyNoSumClick();
    void BTN_MDelClick();
    void BTN_MADDClick();
    void Btn_HistoryClick();
    void Btn_ReSetLibClick();
    void Btn_UptAllClick();
    void CT_Client_IDEnter();
    // Looks up the partner code as it stands; false when a code typed was refused (no partner).
    bool LookUpClient();
    // The partner is the one the box shows, looked up again when typed over; false (focus to the
    // box) when that number is refused.
    bool ClientAsShown();
    void CT_Client_NameSelect();
    void CT_DiscountEnter();
    void Et_BookNumEnter();
    void Et_OtherFeeExit();
    void Et_OtherFeeEnter();
    void Et_CashEnter();
    void Btn_QryAddClick();
    void Btn_QryDelClick();
    void cbx_IsFilteredClick();
    // Enter in the grid: moves by the column entered last.
    void GridEnter();
    // The current line changed: stock figure, quantity lock, linked history.
    void LineScrolled();
    // Leaving the quantity or delivered-quantity column with a value: the warnings.
    void QuantityColumnLeft(const QString& field);

    // The order totals as the panel shows them.
    SellTotals Totals() const;
    // The same totals as the window shows them, kept line by line (Totals counts every line).
    SellTotals ShownTotals() const;
    // True when the working quantity of the lines is the delivered one (a Y order converted).
    bool UsesTempNumber() const { return Is_Cov_FromCtype == u"Y"; }
    // The quantity whose change moves stock where a stored line stands; none where the order moves
    // no stock (a conversion books every line anew, checked as it goes).
    QString stockQuantityField() const;
    // Grid column of a field (-1 when not shown); the field of the grid's current column.
    int ColumnOf(const QString& field) const;
    QString CurrentField() const;
    // Selects a column of the current line and remembers its title.
    void SelectColumn(const QString& field);
    SellLinesModel* LinesModel() const { return model_; }
    bool IsFiltered() const;

    // IGridWindow
    QTableView* DBGrid1() const override { return Grid; }

    // IBookReceiver: the book lookup, the pick list, the stock query and the book card hand
    // books over here.
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::SalesOrder; }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;
    void SetLookupCode(const QString& Code) override;

    // IOperatorRights: the date limit and price editing follow the operator logged in now.
    void OperatorChanged() override;
    void BookSaved(const core::SavedBook& Book) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decideTimeLimit();
    struct SaveChecks;
    bool CheckBeforeSave(SaveChecks& checks);
    bool CheckCreditLimit();
    void FormCreate(const QString& kind);
    void FormShow();
    void buildHeader();
    void buildLines();
    void buildTotals();
    void buildButtons();
    void connectHandlers();
    void setupLinesDataset();
    void openEmptyLines();
    void applyKindLook();
    void GetColPos();
    void updateTotals();
    void lineFieldChanged(int field);
    void beforeLinePost();
    void applyFilter();
    void rebuildConditions();
    QString showStock(const QString& storeNo, int bookId, int libNo, const QString& branch,
                      const QString& mode);
    void clearEditMark();
    void setStatusHint(const QString& text);
    bool filterKey(QWidget* w, int key, const QString& text);

    SellLinesModel* model_ = nullptr;
    LineTally* tally_ = nullptr; // the lines' totals and books, kept line by line
    QWidget* shownOnce_ = nullptr;
    bool shown_ = false;
    bool closingConfirmed_ = false;
    bool amountsBusy_ = false;     // code fills a line: its field events wait
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
    bool batchRunning_ = false;    // a batch edit: no warning per line
};

} // namespace orders
