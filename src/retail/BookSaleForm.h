#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/PosDevice.h"
#include "core/PosDeviceSettings.h"
#include "core/Rights.h"
#include "db/Dataset.h"
#include "retail/ReceiptChannels.h"
#include "retail/TillMembers.h"
#include "retail/TillPricing.h"
#include "ui/CodeBox.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orders {
class SellLinesModel;
}

namespace retail {

// The retail till: the cashier scans or types book codes, the till builds the lines of one retail
// sale (kind S for the walk-in partner) with prices and discounts, loads members with their
// discount and prepaid money, and shows totals and change. The lines live in TQ_BookSInfo, the
// header in TQ_BookSell (both cached, on WQbase), ready for the save to write them.
class TBookSaleForm : public QWidget,
                      public core::IGridWindow,
                      public core::IBookReceiver,
                      public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TBookSaleForm(const QString& kind, QWidget* parent = nullptr);
    ~TBookSaleForm() override;

    // --- toolbar ---
    QPushButton* AddBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* BTN_MADD = nullptr;
    QPushButton* QryHistBtn = nullptr;
    QPushButton* Btn_Dmemo = nullptr;
    QPushButton* Btn_InputDisc = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* Btn_OpenBox = nullptr; // &X开箱, shown by a double click on the toolbar
    QPushButton* Btn_CutP = nullptr;    // &T切纸, with a receipt printer

    // --- header ---
    QLineEdit* Et_MemberNo = nullptr;
    QLabel* lbl_MemberName = nullptr;
    QLabel* Lb_PreMoney = nullptr; // 剩余预收款
    QLabel* Lbl_PreMoney = nullptr;
    QLabel* Lb_AddPreMoney = nullptr;
    QLineEdit* Et_AddPreMoney = nullptr;
    QComboBox* CT_Mode = nullptr;
    QLineEdit* CT_Discount = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QLabel* ST_LIB = nullptr;
    QLabel* DB_ISBN = nullptr;
    QLineEdit* Et_BookNum = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QCheckBox* cbx_jump = nullptr;
    QPushButton* Button1 = nullptr; // &G: to the grid
    QGroupBox* GB_Lines = nullptr;
    QTableView* Grid = nullptr;

    // --- totals ---
    QLabel* ST_RecNum = nullptr;
    QLabel* ST_BookNum = nullptr;
    QLabel* ST_MoneyM = nullptr;
    QLabel* ST_MoneyS = nullptr;
    QLabel* ST_DiscountSum = nullptr;
    QLabel* ST_AveDiscount = nullptr;
    QLineEdit* ET_OtherFee = nullptr;
    QLabel* CT_money_ZS = nullptr; // amount due
    QLineEdit* Et_Cash = nullptr;
    QLineEdit* Et_Change = nullptr;

    // --- datasets ---
    db::Dataset TQ_BookSell;  // the sale's header
    db::Dataset TQ_BookSInfo; // the sale's lines

    // --- window state ---
    double Sum_SPre = 0;
    double sum_Self_M = 0;
    double com_discount = 1.0;
    double If_SubMoney = 0;
    double If_MemDiscount = 1.0;
    double If_PreMoney = 0;
    double If_OtherFee = 0;
    bool Ib_TimeLimt_Right = false;
    bool Ib_DelUptLog = false;
    bool IB_Saving = false;
    // The prepaid balance shown when the sale on show was saved (none before its save).
    std::optional<QString> preMoneyBeforeSale_;
    bool Ib_PostError = false;
    int Ii_SumS_Pre = 2;
    QString Is_Ctype;
    QString Is_OrderNO;
    QString Is_StoreNo;
    QString Ls_LastCol; // field name of the grid column entered last, upper case
    int Ii_PriceColPos = 2, Ii_BookNumColPos = 4, Ii_DiscountColPos = 5;
    QString Is_UptDiscount = QStringLiteral("1");
    QString Is_SelfUptPrice = QStringLiteral("0");
    QString Is_MemberCclass, Is_PreMoneyType, Is_Tel, Is_Contact, Is_SaleUseAlonePass, Is_AlonePass,
        Is_SameClassQuery, Is_PreMoneyCclass;
    QString Is_SameShowMsg = QStringLiteral("1"), Is_SameAutoAdd = QStringLiteral("1");
    QString Is_NotUseDele = QStringLiteral("0");
    QString Is_LibWarning = QStringLiteral("0");
    QString Is_ChangeSave, Is_SaleUseRound;
    QString Is_NotPrnSale, Is_PrnSaleAuto;
    TillPricingSettings Pricing;
    core::PosDeviceSettings Devices;
    ReceiptSettings Receipt; // read with the devices when the till is created
    TillMemberRow Member;    // the loaded member (id 0 for none)
    int Ii_MemberClientID = 0;
    QString Is_OpType = QStringLiteral("insert");
    bool Lb_QueryLib = true;

    // --- public operations ---
    // Adds the book on the current record of Qry_Temp as a new line or raises the quantity of
    // the line that already has it.
    void AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount);
    // Other fee, net total, amount due and change.
    void SetMoneyNoDisp();
    void SetSelfUptPrice(const QString& Ps_UptPrice) { Is_SelfUptPrice = Ps_UptPrice; }
    // The uniform discount box on every line; Pi_Return is the answer to its question (Yes
    // sets the box's value, No applies the class rules).
    void UptFieldValueDisc(bool Pi_Return);
    // The member lookup (Enter in the member box).
    void Et_MemberNoKeyPress();
    void ApplyMemberBookDiscounts();
    // Reopens a saved sale for the order query: OpType "view" or "update".
    void OpenSavedSale(const QString& StoreNo, const QString& OrderNo, const QString& OpType);
    // The quantity whose change moves stock where a stored line stands.
    QString stockQuantityField() const;
    // A new sale: everything back to empty.
    void NewSale();
    // The receipt line of the last book when a serial receipt printer prints as books come in.
    void PrintNewLine();
    // Saves the sale (checks, password, question, then the save and what follows it).
    void SaveBtnClick();
    // Prints the saved sale's receipt and starts a new sale.
    void PrintBtnClick();
    void Btn_OpenBoxClick();
    void ToolBar1DblClick();
    void Btn_CutPClick();
    QString Is_SmsSend = QStringLiteral("0");
    QString Is_SmsPhone;

    // --- handlers ---
    void AddBtnClick();
    void CloseBtnClick();
    void BTN_MADDClick();
    void QryHistBtnClick();
    void CT_ISBNKeyPress();
    void Btn_DmemoClick();
    void GridEnter();
    void CT_DiscountKeyPress();
    void Et_BookNumKeyPress();
    void ET_OtherFeeKeyPress();
    void ET_OtherFeeExit();
    void Et_CashKeyPress();
    void Et_CashChange();
    void Btn_InputDiscClick();
    void Et_AddPreMoneyKeyPress();
    // Checks the supervisor's number and password and unlocks discount editing; false after
    // saying why.
    bool UnlockDiscount(const QString& OperatorId, const QString& Password);

    // The grid column of a field (-1 when not shown) and the field of the current column.
    int ColumnOf(const QString& field) const;
    QString CurrentField() const;
    void SelectColumn(const QString& field);
    orders::SellLinesModel* LinesModel() const { return model_; }
    bool PriceEditing() const;

    // IGridWindow
    QTableView* DBGrid1() const override { return Grid; }
    void SetClip() override;

    // IBookReceiver
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::Till; }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;
    void SetLookupCode(const QString& Code) override;

    // IOperatorRights: discount editing, the prepaid top-up and the date limit follow the
    // operator logged in now.
    void OperatorChanged() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& kind);
    void buildButtons();
    void buildHeader();
    void buildLines();
    void buildTotals();
    void connectHandlers();
    void readSettings();
    void decideRights();
    void openLines(const QString& storeNo, const QString& orderNo);
    void applyColumnLook();
    void lineFieldChanged(int field);
    void beforeLinePost();
    void lineScrolled();
    void updateFigures();
    void CloseEntry();
    // The share of the sale the member's prepaid money pays where it pays what it can (差额另付):
    // told once for the sale's amount and balance (the notice "有预收款 … 实际应收") and taken off 应收,
    // before cash is asked however the clerk reaches 收款 or the save. Nothing while no share applies.
    void settlePrepaid();
    // Whether such a share applies to this sale, and the amount it leaves to be paid at the counter.
    bool prepaidShareApplies() const;
    double prepaidRest() const;
    // The sale's amount, member and balance the share was told for ("" when none was).
    QString prepaidKey() const;
    QString ShowBookStock(int bookId, int libNo, const QString& mode);
    // "注意！库存不够" when the line's quantity is more than the warehouse's stock shown.
    void WarnIfShortOfStock(int quantity);
    // The member box holds another number than the loaded member's (or one while none is loaded).
    bool memberBoxDiffers() const;
    void clearMember();
    void fillMember(const TillMemberRow& row);
    void repriceForMember(bool hadMember);
    void openGroupPurchases();
    void clearEditMark();
    bool readNumber(QLineEdit* box, const QString& boxName, double& value);
    // The other fee as the cashier typed it (0 when blank or no number).
    double typedOtherFee() const;
    // This sale's change: the cash typed less the amount due with the fee typed; none while no
    // cash is typed (the change box may still show the previous customer's).
    std::optional<double> cashChange() const;
    void display(const QString& command, const QString& value);
    bool CanClose();
    bool SaveChecks();
    ReceiptSale receiptSale() const;
    void printWindow();

    orders::SellLinesModel* model_ = nullptr;
    core::PosPortNotices notices_;
    bool amountsBusy_ = false;
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
    bool closingConfirmed_ = false;
    QString prepaidSettledFor_; // prepaidKey() when the share was last told
    // The member box's text after its last lookup (the member's number when one was found).
    QString memberLookedUp_;
};

} // namespace retail
