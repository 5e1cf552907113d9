#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/PosDevice.h"
#include "core/PosDeviceSettings.h"
#include "retail/RentalWork.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace retail {

class RentLinesModel;
class OpenLoansModel;

// The rental counter (租借/还书): the operator looks a member up, lends books (new loan lines)
// and takes open loans back (return lines with their fee), and saves. Every menu click makes a
// further window; it frees itself on close.
class TBookRentForm : public QWidget, public core::IGridWindow, public core::IBookReceiver {
    Q_OBJECT
public:
    explicit TBookRentForm(QWidget* parent = nullptr);
    ~TBookRentForm() override;

    // --- toolbar ---
    QPushButton* AddBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* BTN_MADD = nullptr;
    QPushButton* Btn_SingleRec = nullptr;
    QPushButton* Btn_AllBack = nullptr;
    QPushButton* Btn_Dmemo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* CloseBtn = nullptr;

    // --- member and book entry ---
    QLineEdit* Et_MemberNo = nullptr;
    QLabel* Lbl_Name = nullptr;
    QLabel* Lbl_Class = nullptr;
    QLabel* Lbl_ForeGift = nullptr; // 押金
    QLineEdit* ET_AddForeGift = nullptr;
    QLabel* Lbl_PreMoney = nullptr; // 剩余预收款
    QLineEdit* Et_AddPreMoney = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QLabel* ST_LIB = nullptr;
    QTableView* DBGrid1View = nullptr; // current lines
    QTableView* DBGrid2View = nullptr; // open loans
    QLabel* Lbl_LoanCount = nullptr;

    // --- totals ---
    QLabel* ST_RecNum = nullptr;  // 品种数
    QLabel* ST_BookNum = nullptr; // 总数量
    QLabel* ST_MoneyS = nullptr;  // 应收
    QLabel* ST_MoneyM = nullptr;  // 总码洋
    QLineEdit* Et_Cash = nullptr;
    QLineEdit* Et_Change = nullptr;

    // --- state ---
    std::vector<RentalLine> Lines;
    std::vector<RentalLine> NoBackBooks;
    RentalMember Member;
    int Ii_MemberClientID = 0;
    QString Is_MemberNo_Last;
    double If_SubMoney = 0;
    double If_MemDiscount = 1.0;
    double sum_M_Rent = 0;
    double If_PreMoney = 0;
    RentalTotals Totals; // Ii_sum, sum_M, sum_S, Sum_SPre
    int iI_Book_Sum = 0;
    QString Is_OrderNO;
    bool Lb_QueryLib = true;
    RentFeeRules FeeRules;
    QString Is_Cclass, Is_UsePreMoney, Is_PrnSaleAuto, Is_TailSale;
    core::PosDeviceSettings Devices;

    // --- operations ---
    void NewOrder();
    void Et_MemberNoKeyPress();
    void CT_ISBNKeyPress();
    void Btn_SingleRecClick();
    void Btn_AllBackClick();
    void Btn_DmemoClick();
    void ET_AddForeGiftKeyPress();
    void Et_AddPreMoneyKeyPress();
    void Et_CashKeyPress();
    void SaveBtnClick();
    void AddBtnClick();
    void BTN_MADDClick();
    // Returns the open loan at Row of the open-loans list with its fee.
    void ReturnLoan(int Row);
    // The totals of the current lines, shown in 品种数, 总数量, 应收 and 总码洋.
    void UpdateTotals();

    // --- core::IBookReceiver ---
    core::BookReceiverKind BookReceiverKindOf() const override {
        return core::BookReceiverKind::RentalCounter;
    }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;

    // --- core::IGridWindow ---
    QTableView* DBGrid1() const override { return DBGrid1View; }
    QTableView* DBGrid2() const override { return DBGrid2View; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void readSettings();
    void addLine(RentalLine Line, double Price);
    void reloadOpenLoans();
    void showStock();
    // 库存 for a book just added: in its warehouse (InLib when the lookup's row gave it), and over
    // all warehouses when the store has several.
    void showStockOf(int BookId, int LibNo, std::optional<int> InLib = std::nullopt);
    void pole(const QString& Command, const QString& Value);
    void printReceipt(const RentalSaveResult& Saved);
    bool linesNameStoreLibs();
    bool lineOf(const RentalLine& Loan) const;

    RentLinesModel* linesModel_ = nullptr;
    OpenLoansModel* loansModel_ = nullptr;
    core::PosPortNotices notices_;
    bool closingConfirmed_ = false;
    QString lookedUp_; // the member box's text at its last lookup, whatever that found
};

} // namespace retail
