#pragma once

// The rental counter's work without widgets: finding a member of this store, the member's open
// loans, the rent fee of a return, the totals of the current lines, the checks before a save and
// the save itself. A loan is a wq_sellmemo line of kind R without a header, "6" while the book is
// out and "7" once it is back.

#include "db/DbError.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace retail {

inline const QString kRentSts = QStringLiteral("6"); // on loan
inline const QString kBackSts = QStringLiteral("7"); // returned

// One line of the counter: a new loan (sts "6", no order number yet) or the return of an open
// loan (sts "7", the loan's store, number and line).
struct RentalLine {
    QString store_no, order_no;
    int seq_no = 0;
    int book_id = 0;
    QString isbn, book_name, publish, self_no, issue_no, pub_no, media;
    double price = 0;
    double money_m = 0;
    double money_s = 0; // the typed rent of a loan, the fee of a return
    int book_num = 1;
    int lib_no = 0;
    QString lib_position, remark;
    QString sts;
    QDateTime sts_time; // the loan's time (open loans and returns)

    bool isReturn() const { return sts == kBackSts; }
};

// The daily rent of class-A members for books priced below bound (wq_busclass id 12).
struct RentBracket {
    double bound = 0;
    double rate = 0;
};

// What decides a fee: the member's class, the brackets in rate order, CALRENTDAYS and
// BOOKDAYRENT.
struct RentFeeRules {
    QString memberClass;
    std::vector<RentBracket> brackets;
    int calDays = 1;
    double dayRent = 0.5;
};

// The brackets as stored (id 12, by taxrate ascending); rows whose bound is not a number are
// left out.
std::vector<RentBracket> LoadRentBrackets(db::Connection& Db);

// Days a loan counts: calendar days between the loan's date and the return's date, at least 1.
int RentDays(const QDateTime& Loaned, const QDateTime& Returned);

// The fee of one return, not rounded. Class "A类": the rate of the first bracket whose bound lies
// above the price (50.0 when none), times the days but at least CALRENTDAYS days; any other
// class: days times BOOKDAYRENT.
double RentFee(const RentFeeRules& Rules, double Price, const QDateTime& Loaned, const QDateTime& Returned);

// The totals of the current lines: loans (the number of new-loan lines), listValue (their list
// value), returnValue (the list value of the books taken back), fees (the rents and fees of all
// lines) and due (fees to the cent).
struct RentalTotals {
    int loans = 0;
    double listValue = 0;
    double returnValue = 0;
    double fees = 0;
    double due = 0;
};
RentalTotals ComputeRentalTotals(const std::vector<RentalLine>& Lines);

// The list value of the books the member holds once the lines are saved: those out (OutValue),
// less the ones taken back, plus the new loans.
double RentalHeldAfter(double OutValue, const RentalTotals& Totals);

// The deposit must cover every book the member holds after a save that lends (HeldAfter); a save
// that only takes books back is never stopped, nor is a member of the class ExemptClass names (an
// empty setting names no class). Compared to the cent: a deposit equal to the value is enough.
bool DepositFallsShort(bool Lends, double Deposit, double HeldAfter, const QString& MemberClass,
                       const QString& ExemptClass);

// A member as the counter keeps it: the deposit is wq_client.tot_money.
struct RentalMember {
    int id = 0;
    QString member_no, name, cclass;
    double deposit = 0;
    double ibdiscount = 1;
    double sub_money = 0;
    QDateTime in_date;
};

enum class RentalMemberStatus { Blank, NotFound, SameName, SamePhone, Found };

struct RentalMemberFind {
    RentalMemberStatus status = RentalMemberStatus::Blank;
    RentalMember member;
};

// Finds a member of StoreNo by number, mobile number (11 characters beginning "1": the number or
// a phone containing it) or name; the typed text is bound.
RentalMemberFind FindRentalMember(const QString& Typed, const QString& StoreNo);

// The member's open loans in StoreNo, oldest first.
std::vector<RentalLine> OpenLoans(const QString& StoreNo, int ClientId);

// The member's prepaid balance in StoreNo (kind M rows of jx_payother), to the cent.
double RentalPrepaid(const QString& StoreNo, int ClientId);

// The part of the fees Due the prepaid money pays, to the cent: none unless the counter uses it
// (RENTUSEPREMONEY "1"); with cash typed only what the cash leaves unpaid, else the whole fees. A fee
// is paid once: cash that covers it leaves the prepaid money alone.
double RentalPrepaidShare(bool UsePreMoney, std::optional<double> Cash, double Due);

// 找赎: the cash typed less what it pays of the fees Due (the fees less the prepaid share), as
// "0.00"; empty when no cash is typed.
QString RentalChange(bool UsePreMoney, std::optional<double> Cash, double Due);

// What neither the cash typed nor the prepaid share pays of the fees Due, to the cent: 0 without
// cash typed (the fees are then paid otherwise) or when the cash covers them.
double RentalShortfall(bool UsePreMoney, std::optional<double> Cash, double Due);

// Why a save cannot start, checked in this order; None lets it go on.
enum class RentalStop { None, NoLines, BadMemberNo, NoMember, Deposit, Prepaid };

struct RentalCheckInput {
    bool hasLines = false;
    QString typedMemberNo;
    int memberId = 0;
    QString memberClass;
    double deposit = 0;
    double prepaid = 0;
    QString exemptClass; // RENTNOTCHKCCLASS; empty: no class is exempt
    bool usePreMoney = false;
    RentalTotals totals;
    std::optional<double> cash; // the cash typed, none when the box is empty
    double outValue = 0;        // the list value of the member's books out, as loaded
};

RentalStop CheckRentalSave(const RentalCheckInput& In);
// The message of a stop ("" for None); a prepaid stop names the balance the member holds.
QString RentalStopMessage(RentalStop Stop, double Balance = 0);

// A return whose loan is no longer out: another counter took it back meanwhile.
class RentalLoanGoneError : public db::DbError {
public:
    explicit RentalLoanGoneError(const QString& text) : db::DbError(text) {}
};

// A deposit that does not cover the books the member would hold, as the save reads them: another
// counter lent to the member, or the deposit changed, since the lookup. Carries the deposit read.
class RentalDepositError : public db::DbError {
public:
    RentalDepositError(const QString& text, double deposit) : db::DbError(text), deposit_(deposit) {}
    double deposit() const { return deposit_; }

private:
    double deposit_;
};

struct RentalSaveRequest {
    QString storeNo;
    QString exemptClass; // RENTNOTCHKCCLASS
    RentalMember member; // its discount and spending as loaded
    std::vector<RentalLine> lines;
    bool usePreMoney = false;   // RENTUSEPREMONEY "1": the prepaid money pays what the cash leaves
    std::optional<double> cash; // the cash typed; none: the prepaid money in use pays all the fees
    QString operatorName;
};

struct RentalSaveResult {
    QString orderNo;               // empty when only returns were saved
    std::vector<RentalLine> loans; // the new loans as written (number, seq_no)
    int returns = 0;
};

// Writes the lines in one transaction on WQdb: each return books a loan still out (else
// RentalLoanGoneError naming the book) and puts the copy back into its warehouse; new loans get
// one number of kind R, lines 1, 2, … and leave their warehouses, only while the deposit covers
// every book the member then holds, read in the save (else RentalDepositError); the fees are
// deducted from the prepaid money when asked; cash confirmed short of the fees (RentalShortfall) is booked as
// a negative other fee of the own store in cash, so the day's settlement counts the money taken; with new
// loans the member's spending grows by the fees, the level discount follows, and the loan is logged. Loan and
// return times come from the server. Any failure leaves nothing written.
RentalSaveResult SaveRental(const RentalSaveRequest& Request);

} // namespace retail
