#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/OrderKinds.h"
#include "core/OrderLines.h"
#include "core/Rights.h"
#include "db/Dataset.h"
#include "orders/ConversionSources.h"
#include "orders/OrderFormParts.h"
#include "orders/PurchaseLines.h"
#include "orders/SellLines.h"
#include "ui/CodeBox.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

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
class LineTally;
class TFM_DisbtBook;
class DistGenerate;

// The purchase-side order window: stock-in (I), returns to suppliers (B), purchase orders (X) and
// transfers between warehouses (L). The kind is given when the window is created (any other
// letter makes a stock-in window).
// Header in TQ_BookIn, lines in TQ_BookInInfo; the save and the conversions are PurchaseSave's.
class TBookInForm : public QWidget,
                    public core::IGridWindow,
                    public core::IBookReceiver,
                    public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TBookInForm(const QString& kind, QWidget* parent = nullptr);
    ~TBookInForm() override;

    // --- header controls ---
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QComboBox* CT_Mode = nullptr;
    QLineEdit* CT_Discount = nullptr;
    QLineEdit* CT_Allot_no = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLabel* Lb_ToDate = nullptr;
    QDateEdit* CT_To_Date = nullptr;
    QComboBox* cbx_man = nullptr;
    QLineEdit* Et_OtherFee = nullptr;
    QComboBox* cb_SendMode = nullptr;
    QLineEdit* Et_Cash = nullptr;
    QLineEdit* Et_Change = nullptr;
    QCheckBox* cbx_DirectDist = nullptr;
    QComboBox* cb_storeList = nullptr;
    QLineEdit* Et_BookNum = nullptr;
    QComboBox* cb_UptType = nullptr;
    QLineEdit* Et_AddMesg = nullptr;
    QComboBox* cb_LibList = nullptr;
    QComboBox* cb_LibType = nullptr;
    QComboBox* cb_QryItem = nullptr;
    QComboBox* cb_QrySign = nullptr;
    QLineEdit* Et_QryStr = nullptr;
    QComboBox* cb_QryStr = nullptr;
    QToolButton* Btn_QryAdd = nullptr;
    QToolButton* Btn_QryDel = nullptr;
    QCheckBox* cbx_IsFiltered = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QCheckBox* cbx_jump = nullptr;
    QCheckBox* cbx_LinkHist = nullptr;
    QCheckBox* cbx_LineSele = nullptr;
    QLabel* Img_Kind = nullptr;
    QGroupBox* GB_Lines = nullptr;
    QTableView* Grid = nullptr;

    // --- totals ---
    QLabel* ST_RecNum = nullptr;
    QLabel* ST_LIB = nullptr;
    QLabel* ST_BookNum = nullptr;
    QLabel* ST_MoneyM = nullptr;
    QLabel* ST_MoneyS = nullptr;
    QLabel* ST_DiscountSum = nullptr;
    QLabel* ST_AveDiscount = nullptr;
    QLabel* Lb_MoneyNo = nullptr;
    QLabel* ST_MoneyNo = nullptr;

    // --- buttons ---
    QPushButton* AddBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* SaveBtn2 = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* Btn_Dist = nullptr;
    QPushButton* Btn_CovIn = nullptr;
    QPushButton* BTN_MDel = nullptr;
    QPushButton* BTN_MADD = nullptr;
    QPushButton* Btn_History = nullptr;
    QPushButton* Btn_ReSetLib = nullptr;
    QPushButton* Btn_UptAll = nullptr;

    // --- datasets ---
    db::Dataset TQ_BookIn;     // header
    db::Dataset TQ_BookInInfo; // lines
    db::Dataset TQ_LibNo;      // warehouses

    // --- window state ---
    QString Is_Ctype;
    QString Is_OpType; // "insert", "update", "convert"
    QString Is_StoreNO;
    QString Is_OrderNO;
    QString Is_ClientOno;
    int Ii_ClientID = 0;
    double If_AddSellDisc = 0;
    QString Is_DefModeName;
    core::SqlCondition Is_QryStr;
    QList<QryCondition> QryConditions;
    QryFilterBar QryBar{cb_QryItem, cb_QrySign, Et_QryStr,      Btn_QryAdd,
                        Btn_QryDel, cb_QryStr,  cbx_IsFiltered, QryConditions};
    bool Lb_QueryLib = true;
    bool Ib_PostError = false;
    bool IB_DelUptLog = false;
    bool Ib_TimeLimt_Right = false;
    QPointer<QWidget> IFM_CovertOrder;
    // The sources of lines handed over by the conversion window, settled by the save.
    ConversionSources ITs_CovQuery;
    QPointer<QWidget> IFM_BookHistory;
    QPointer<TFM_DisbtBook> IFM_DisbtBook; // the distribution window opened from here
    bool IB_FMC_Close = false;
    QString Ls_LastCol;
    PurchaseSettings Settings;
    // The sales return being converted into a B order (C or K); empty otherwise.
    QString Is_CovSaleKind, Is_CovSaleOrderNo;

    // --- public methods other windows call ---
    void AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount, const QString& Ps_Remark,
                 const QString& Ps_AddMesg);
    void CT_ISBNKeyPress();
    void SetStoreNO(const QString& Ps_StoreNO) { Is_StoreNO = Ps_StoreNO; }
    void cb_storeListClick();
    void SetDiscAndSubS();
    QString ReadCtype() const { return Is_Ctype; }
    void SetClip() override;
    void SetMoneyNoDisp();
    void NewOrder();
    // Loads a saved order of the window's kind: "update" for change, "view" to look at it with
    // saving disabled, "convert" (X) for the conversion of arrived quantities into a stock-in.
    void OpenSavedOrder(const QString& orderNo, const QString& opType);
    // Loads a sales return (C or K) of the store for its conversion into a B order.
    void OpenSalesReturnForConversion(const QString& orderNo);

    // --- handlers ---
    void AddBtnClick();
    void SaveBtnClick();
    void PrintBtnClick();
    void CloseBtnClick();
    void Btn_CovInClick();
    void Btn_DistClick();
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
    void Et_CashEnter();
    void Btn_QryAddClick();
    void Btn_QryDelClick();
    void cbx_IsFilteredClick();
    void GridEnter();
    void LineScrolled();
    void QuantityColumnLeft(const QString& field);

    core::OrderLineTotals Totals() const;
    bool Converting() const { return Is_OpType == u"convert"; }
    // The quantity whose change moves stock where a stored line stands; none where the order moves
    // no stock (a conversion books every line anew, checked as it goes).
    QString stockQuantityField() const {
        return !Converting() && (Is_Ctype == u"I" || Is_Ctype == u"B" || Is_Ctype == u"L")
                   ? QStringLiteral("book_num")
                   : QString();
    }
    int ColumnOf(const QString& field) const;
    QString CurrentField() const;
    void SelectColumn(const QString& field);
    SellLinesModel* LinesModel() const { return model_; }
    // The last header lines handed to the printer (for the operator's and the tests' eyes).

    // IGridWindow
    QTableView* DBGrid1() const override { return Grid; }
    // IBookReceiver
    core::BookReceiverKind BookReceiverKindOf() const override {
        return core::BookReceiverKind::PurchaseOrder;
    }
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
    void buildButtons();
    void buildHeader();
    void buildLines();
    void buildTotals();
    void connectHandlers();
    void FormCreate(const QString& kind);
    void FormShow();
    void openEmptyLines();
    void openEmptyHeader();
    void updateTotals();
    void lineFieldChanged(int field);
    void beforeLinePost();
    void applyFilter();
    void rebuildConditions();
    void clearEditMark();
    void setConversionColumns(bool on);
    bool saveChecks(int& modeId, bool& newSettled, std::shared_ptr<DistGenerate>& distribution);
    bool transferLinesMove();
    void afterSave();
    bool filterKey(QWidget* w, int key);
    int workingQuantity() const;

    SellLinesModel* model_ = nullptr;
    LineTally* tally_ = nullptr; // the lines' totals and books, kept line by line
    bool shown_ = false;
    bool closingConfirmed_ = false;
    bool amountsBusy_ = false;
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
    bool batchRunning_ = false;
    bool totalsHeld_ = false; // the window itself walks the lines: totals once at the end
};

} // namespace orders
