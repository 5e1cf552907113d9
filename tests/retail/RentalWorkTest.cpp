// The rental counter without widgets: fees, totals, the checks before a save, the member lookup
// and the save with its stock, member, prepaid and log effects.
#include "retail/RentalWork.h"

#include "core/RunState.h"
#include "core/Stock.h"
#include "retail/TillMembers.h"
#include "support/DbFixture.h"
#include "support/StoreMirror.h"

using namespace retail;

namespace {

// Every date falls in March 2026, so a case's day count is the difference of its first arguments:
// at(1, ...) to at(5, ...) is four days, whatever the times of day.
QDateTime at(int d, int h, int m) {
    return QDateTime(QDate(2026, 3, d), QTime(h, m));
}

// The fee is days times a daily rate, and calendar dates are counted, not hours: 23:59 to 00:01 is
// two minutes but one day. For the class 普通 the rate is dayRent. For A类 it comes from the price
// brackets, with calDays as the fewest days charged.
TEST(RentFee, DaysBracketsAndClasses) {
    // Each bracket is an upper price bound that is not itself included, with its daily rate. A
    // price of 10 falls under 20 and pays 0.2 a day; a price of exactly 20 falls to the next
    // bracket and pays 0.5.
    const std::vector<RentBracket> brackets{{20, 0.2}, {50, 0.5}};
    struct Case {
        const char* what;
        QString cls;
        std::vector<RentBracket> brackets;
        int calDays;
        double dayRent;
        double price;
        QDateTime loaned, returned;
        double fee;
    };
    // Worked through for A类 at a price of 10: the 1st to the 3rd is two days, raised to the fewest
    // three, so 3 x 0.2 = 0.6; the 1st to the 6th is five days, so 5 x 0.2 = 1.0. A price of 60
    // lies above both bounds and pays 50 a day, and so does any price when there are no brackets:
    // two days cost 100.
    const Case cases[] = {
        {"23:59 to 00:01 counts one day", "普通", {}, 1, 0.5, 10, at(1, 23, 59), at(2, 0, 1), 0.5},
        {"the same day counts one day", "普通", {}, 1, 0.5, 10, at(2, 8, 0), at(2, 18, 0), 0.5},
        {"other class, four days", "普通", brackets, 3, 0.5, 10, at(1, 9, 0), at(5, 9, 0), 2.0},
        {"class A below the fewest days", "A类", brackets, 3, 0.5, 10, at(1, 9, 0), at(3, 9, 0), 0.6},
        {"class A above the fewest days", "A类", brackets, 3, 0.5, 10, at(1, 9, 0), at(6, 9, 0), 1.0},
        {"a price equal to a bound takes the next", "A类", brackets, 1, 0.5, 20, at(1, 9, 0), at(2, 9, 0),
         0.5},
        {"a price above every bound takes 50", "A类", brackets, 1, 0.5, 60, at(1, 9, 0), at(2, 9, 0), 50.0},
        {"no brackets: 50 a day", "A类", {}, 1, 0.5, 5, at(1, 9, 0), at(3, 9, 0), 100.0},
        {"not rounded", "普通", {}, 1, 0.333, 10, at(1, 9, 0), at(4, 9, 0), 0.999},
        {"a return before the loan's date still counts one day",
         "普通",
         {},
         1,
         0.5,
         10,
         at(3, 9, 0),
         at(2, 9, 0),
         0.5},
    };
    for (const Case& c : cases) {
        // The class, brackets, fewest days and daily rent are filled by position, so a change in
        // the field order of RentFeeRules has to be followed here.
        const RentFeeRules rules{c.cls, c.brackets, c.calDays, c.dayRent};
        EXPECT_DOUBLE_EQ(RentFee(rules, c.price, c.loaned, c.returned), c.fee) << c.what;
    }
}

// price and money_m get the same amount, so a total comes out alike from either field. money_s
// carries the rent, which counts as a fee in the totals.
RentalLine loanLine(double price, double rent) {
    RentalLine l;
    l.sts = kRentSts;
    l.price = l.money_m = price;
    l.money_s = rent;
    return l;
}

// Differs from a loan line only in its status: the same money_s now stands for the fee of the
// return, so totals must tell the two kinds apart by sts alone.
RentalLine returnLine(double price, double fee) {
    RentalLine l = loanLine(price, fee);
    l.sts = kBackSts;
    return l;
}

// Loans and returns are mixed so that each sum shows which lines it takes: the list value is 30 +
// 12.5 from the loans, the return value 99 + 40 from the returns, and the fees 0 + 1.005 + 0.333 +
// 2 = 3.338 from all four lines.
TEST(RentalTotals, LoansCountListValueFeesAllLines) {
    const RentalTotals t = ComputeRentalTotals(
        {loanLine(30, 0), loanLine(12.5, 1.005), returnLine(99, 0.333), returnLine(40, 2)});
    EXPECT_EQ(t.loans, 2);
    EXPECT_DOUBLE_EQ(t.listValue, 42.5); // returned books are not lent again
    EXPECT_DOUBLE_EQ(t.returnValue, 139);
    EXPECT_DOUBLE_EQ(t.fees, 3.338);
    // Only the amount due is rounded to cents. The fees above keep their fractions, so rounding
    // happens once on the sum and not line by line.
    EXPECT_DOUBLE_EQ(t.due, 3.34);
    // An order without lines must give zeros.
    const RentalTotals none = ComputeRentalTotals({});
    EXPECT_EQ(none.loans, 0);
    EXPECT_DOUBLE_EQ(none.due, 0);
}

// CheckRentalSave returns a single stop. A member id of 0 means nobody was found, and the typed
// text then decides which stop it is: "M9" gives BadMemberNo, while a lone space counts as nothing
// typed and gives NoMember.
TEST(RentalCheck, StopsInOrder) {
    RentalTotals loans;
    loans.loans = 2;
    loans.listValue = 60;
    loans.due = 5;
    // loans and listValue stay at their defaults, so this order lends nothing. The deposit check
    // then passes even with a deposit of 0.
    RentalTotals returnsOnly;
    returnsOnly.due = 5;
    struct Case {
        const char* what;
        RentalCheckInput in;
        RentalStop stop;
    };
    // Fills the check input by position, so the arguments must keep the field order of
    // RentalCheckInput. The last value is the cash, with nullopt for none typed, which is not the
    // same as a typed 0. The value of books already out is not given here, so the deposit cases
    // weigh only the 60.00 of this order.
    auto input = [](bool lines, const char* typed, int id, const char* cls, double deposit, double prepaid,
                    bool pre, RentalTotals t) {
        return RentalCheckInput{lines,
                                QString::fromUtf8(typed),
                                id,
                                QString::fromUtf8(cls),
                                deposit,
                                prepaid,
                                QStringLiteral("免检"),
                                pre,
                                t,
                                std::nullopt};
    };
    // Takes the input by value and returns the changed copy, so a case can wrap input() and vary
    // one field within the table.
    auto withCash = [](RentalCheckInput in, double cash) {
        in.cash = cash;
        return in;
    };
    auto exempting = [](RentalCheckInput in, const char* cls) {
        in.exemptClass = QString::fromUtf8(cls);
        return in;
    };
    // The limits are inclusive: a deposit of 60 covers a list value of 60 and 59.99 does not. For
    // a fee of 5.00 with 4.00 in cash, the prepaid money must cover 1.00, so 1 passes and 0.99
    // stops. With prepaid money not in use its balance is ignored, even at -3, and cash that is
    // too short is no stop either.
    const Case cases[] = {
        {"no lines", input(false, "M1", 5, "", 100, 0, false, loans), RentalStop::NoLines},
        {"typed but not found", input(true, "M9", 0, "", 100, 0, false, loans), RentalStop::BadMemberNo},
        {"no member", input(true, " ", 0, "", 100, 0, false, loans), RentalStop::NoMember},
        {"deposit below the list value", input(true, "M1", 5, "普通", 59.99, 0, false, loans),
         RentalStop::Deposit},
        {"deposit equal", input(true, "M1", 5, "普通", 60, 0, false, loans), RentalStop::None},
        {"exempt class", input(true, "M1", 5, "免检", 0, 0, false, loans), RentalStop::None},
        // An empty setting names no class: a member without one is checked too.
        {"no class, none exempt", exempting(input(true, "M1", 5, "", 0, 0, false, loans), ""),
         RentalStop::Deposit},
        {"no class, another exempt", input(true, "M1", 5, "", 0, 0, false, loans), RentalStop::Deposit},
        {"a class, none exempt", exempting(input(true, "M1", 5, "普通", 0, 0, false, loans), ""),
         RentalStop::Deposit},
        {"returns only need no deposit", input(true, "M1", 5, "普通", 0, 0, false, returnsOnly),
         RentalStop::None},
        {"prepaid short", input(true, "M1", 5, "免检", 0, 4.99, true, loans), RentalStop::Prepaid},
        {"prepaid not used", input(true, "M1", 5, "免检", 0, 0, false, loans), RentalStop::None},
        {"prepaid enough", input(true, "M1", 5, "免检", 0, 5, true, loans), RentalStop::None},
        // Cash typed: the prepaid money in use pays only what it leaves.
        {"cash pays all", withCash(input(true, "M1", 5, "免检", 0, 0, true, loans), 5), RentalStop::None},
        {"prepaid pays the rest", withCash(input(true, "M1", 5, "免检", 0, 1, true, loans), 4),
         RentalStop::None},
        {"prepaid short of the rest", withCash(input(true, "M1", 5, "免检", 0, 0.99, true, loans), 4),
         RentalStop::Prepaid},
        {"short cash, prepaid not used", withCash(input(true, "M1", 5, "免检", 0, -3, false, loans), 1),
         RentalStop::None},
    };
    for (const Case& c : cases) {
        // The enums are compared as ints, so a failure shows plain numbers beside the case's
        // description.
        EXPECT_EQ(int(CheckRentalSave(c.in)), int(c.stop)) << c.what;
    }
    EXPECT_EQ(RentalStopMessage(RentalStop::Deposit), QStringLiteral("押金不够,请追加押金!"));
    // The balance is put into the prepaid message with two decimals, so 0.2 reads 0.20. The
    // deposit message above needs no amount.
    EXPECT_EQ(RentalStopMessage(RentalStop::Prepaid, 0.2),
              QStringLiteral("预收款不够,请追加预收款!当前余额为:0.20"));
}

// The deposit covers every book the member holds once the save is written: the books out, less
// those taken back in this order, plus its loans. 60.50 out before the save.
TEST(RentalCheck, TheDepositCoversEveryBookHeldAfterTheSave) {
    struct Case {
        const char* what;
        std::vector<RentalLine> lines;
        const char* cls;
        double deposit;
        double held;
        RentalStop stop;
    };
    // The sums behind the table: 60.50 + 45 = 105.50 is over 100, 60.50 + 39.50 = 100 just fits,
    // and 60.50 - 20.50 + 60 = 100 fits because the return is taken off first. Returns alone pass
    // with 60.00 still held on a deposit of 10, since nothing new is lent.
    const Case cases[] = {
        {"45.00 more on 60.50 out", {loanLine(45, 0)}, "普通", 100, 105.5, RentalStop::Deposit},
        {"exactly the deposit", {loanLine(39.5, 0)}, "普通", 100, 100, RentalStop::None},
        {"a cent over", {loanLine(39.51, 0)}, "普通", 100, 100.01, RentalStop::Deposit},
        {"a return in the order makes room",
         {returnLine(20.5, 1), loanLine(60, 0)},
         "普通",
         100,
         100,
         RentalStop::None},
        {"returns only, still over the deposit", {returnLine(0.5, 1)}, "普通", 10, 60, RentalStop::None},
        {"the exempt class", {loanLine(45, 0)}, "免检", 100, 105.5, RentalStop::None},
    };
    for (const Case& c : cases) {
        // The prepaid and cash fields keep their defaults, so the deposit is the only check meant
        // to decide these cases. The totals come from ComputeRentalTotals, which ties the two
        // functions together.
        RentalCheckInput in;
        in.hasLines = true;
        in.typedMemberNo = QStringLiteral("M1");
        in.memberId = 5;
        in.memberClass = QString::fromUtf8(c.cls);
        in.exemptClass = QStringLiteral("免检");
        in.deposit = c.deposit;
        in.totals = ComputeRentalTotals(c.lines);
        in.outValue = 60.5;
        // The value held is checked apart from the stop, because an exempt class changes only the
        // decision: it still holds 105.50.
        EXPECT_DOUBLE_EQ(RentalHeldAfter(in.outValue, in.totals), c.held) << c.what;
        EXPECT_EQ(int(CheckRentalSave(in)), int(c.stop)) << c.what;
    }
}

// 找赎 and what is left short, by the cash typed and the prepaid money in use, for fees of 3.00.
TEST(RentalMoney, ChangeAndShortfall) {
    // Without prepaid money the change is cash minus 3.00 and may be negative: 2 gives "-1.00" and
    // a shortfall of 1. With prepaid money in use, cash of 1 leaves 2.00 for it to pay, so the
    // change is "0.00" and nothing is short. No cash typed gives an empty text, while a typed 0
    // gives "-3.00".
    struct Case {
        bool usePreMoney;
        std::optional<double> cash;
        const char* change;
        double shortfall;
    } cases[] = {
        {false, std::nullopt, "", 0}, {false, 5, "2.00", 0},  {false, 3, "0.00", 0},
        {false, 2, "-1.00", 1},       {false, 0, "-3.00", 3}, {false, 2.99, "-0.01", 0.01},
        {true, std::nullopt, "", 0},  {true, 1, "0.00", 0},   {true, 5, "2.00", 0},
    };
    for (const Case& c : cases) {
        // A missing cash amount shows as -1 in the trace, which keeps it apart from the case with
        // 0 typed.
        SCOPED_TRACE(testing::Message() << c.usePreMoney << " " << c.cash.value_or(-1));
        EXPECT_EQ(RentalChange(c.usePreMoney, c.cash, 3), QString::fromUtf8(c.change));
        EXPECT_DOUBLE_EQ(RentalShortfall(c.usePreMoney, c.cash, 3), c.shortfall);
    }
}

// The database tests share this starting state, set up anew before each test: four books, five
// copies of each in warehouse 1, and member 50 with 100 in both tot_money and sub_money. The
// helpers either write rows directly, to stage what happened earlier, or build the lines and
// request handed to SaveRental.
class RentalDbTest : public test::DbTest {
protected:
    QString store() const { return core::G().Gs_StoreNo; }

    void SetUp() override {
        test::DbTest::SetUp();
        // Book n costs 10 x n, so the value of the books out can be read from their ids: books 1
        // to 3 make 60.00. With five copies each, a saved loan shows as a stock of 4 and a saved
        // return as 6.
        for (int id = 1; id <= 4; ++id) {
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,name,publish,price) values(:s,:id,:i,:n,'社',:p)",
                {{"s", store()},
                 {"id", id},
                 {"i", QStringLiteral("97870000000%1").arg(id)},
                 {"n", QStringLiteral("书%1").arg(id)},
                 {"p", 10.0 * id}});
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:id,1,5)",
                           {{"s", store()}, {"id", id}});
        }
        addMember(store(), 50, "M001", "张三", "13800001111");
    }

    void addMember(const QString& st, int id, const char* no, const char* name, const char* phone,
                   const char* ctype = "M") {
        // ctype decides whether the lookup sees the row: 'M' is a member, and the lookup test
        // passes 'C' for a customer who must not be found. The deposit and the spending both start
        // at 100, so tests of spending read sub_money on its own.
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,member_no,name,phone,cclass,tot_money,ibdiscount,"
            "sub_money,in_date,trans_flag) values(:s,:id,:t,:no,:n,:p,'普通',100,0.9,100,:d,'0')",
            {{"s", st},
             {"id", id},
             {"t", QString::fromLatin1(ctype)},
             {"no", QString::fromUtf8(no)},
             {"n", QString::fromUtf8(name)},
             {"p", QString::fromUtf8(phone)},
             {"d", QDateTime(QDate(2030, 1, 1), QTime(0, 0))}});
    }

    // An open loan of the member, lent on day.
    void addLoan(const QString& orderNo, int seq, int bookId, int clientId = 50) {
        // The row is written directly and not through SaveRental, so the stock is not reduced.
        // That is why a later return lifts it to 6 and not back to 5. The price follows the book
        // id, so id 50 gives a loan of 500.00 without needing a book record.
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,money_m,"
            "money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,:o,:q,:b,'x',:n,:p,:p,0,1,1,"
            "'6',:t,:c,'R')",
            {{"s", store()},
             {"o", orderNo},
             {"q", seq},
             {"b", bookId},
             {"n", QStringLiteral("书%1").arg(bookId)},
             {"p", 10.0 * bookId},
             {"t", QDateTime(QDate(2026, 1, 1), QTime(9, 0))},
             {"c", clientId}});
    }

    // A prepaid movement of client 50 in the store given.
    void topUp(const QString& st, double amount) {
        // rec_no is taken as the highest over all stores plus one, or 1 in an empty table. A
        // negative amount works too and stands for money spent elsewhere.
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values((select coalesce(max(rec_no),0)+1 from jx_payother),50,1,'M',:s,:m,'M001')",
                       {{"s", st}, {"m", amount}});
    }

    // Goes through the real lookup, so requests carry what the counter would have read at that
    // moment. EXPECT is used because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    RentalMember member() {
        const RentalMemberFind f = FindRentalMember(QStringLiteral("M001"), store());
        EXPECT_EQ(int(f.status), int(RentalMemberStatus::Found));
        return f.member;
    }

    // order_no and seq_no are left unset: a new loan has no number until SaveRental gives it one.
    // An open loan, by contrast, comes from OpenLoans with both filled.
    RentalLine newLoan(int bookId, double rent = 0) {
        RentalLine l = loanLine(10.0 * bookId, rent);
        l.book_id = bookId;
        l.book_name = QStringLiteral("书%1").arg(bookId);
        l.isbn = QStringLiteral("97870000000%1").arg(bookId);
        l.lib_no = 1;
        return l;
    }

    // The open loan as a return line with the fee.
    RentalLine returnOf(const RentalLine& loan, double fee) {
        // Copying the open loan keeps its order number, line number and warehouse. The save needs
        // them to find the row to close and the stock to raise, so a return line should not be
        // built from scratch.
        RentalLine l = loan;
        l.sts = kBackSts;
        l.money_s = fee;
        return l;
    }

    // The member is looked up when this is called, so whatever a test changes in the database
    // afterwards happened "since the lookup". Prepaid money, cash and the exempt class stay at
    // their defaults until a test sets them.
    RentalSaveRequest request(std::vector<RentalLine> lines) {
        RentalSaveRequest r;
        r.storeNo = store();
        r.member = member();
        r.lines = std::move(lines);
        r.operatorName = QStringLiteral("收银员");
        return r;
    }

    // Reads warehouse 1 only; the test with a second warehouse asks core::GetLibQtyOn itself.
    int stock(int bookId) { return core::GetLibQtyOn(WQdb(), store(), bookId, 1); }
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    // Counts only the entries for a new rental, so other kinds of log rows would not disturb the
    // expected numbers.
    int logRows() { return count("select count(*) from wq_log where op_type='新增借书单'"); }
    double subMoney() { return WQdb().scalar("select sub_money from wq_client where id=50").toDouble(); }
};

// The rows are chosen to collide. 13700001111 is the member number of 61 and also the end of 62's
// phone after its area code, so it is ambiguous and gives SamePhone. 张三 belongs to both 50 and 64
// and gives SameName, while 王五 is unique and is found by name.
TEST_F(RentalDbTest, LookupInThisStoreOnlyAndMembersOnly) {
    addMember("99999", 60, "M900", "外店会员", "13900009999");
    addMember(store(), 61, "13700001111", "李四", "");
    addMember(store(), 62, "M003", "王五", "0571-13700001111");
    addMember(store(), 63, "M004", "客户", "13600001111", "C");
    addMember(store(), 64, "M005", "张三", "");
    struct Case {
        const char* typed;
        RentalMemberStatus status;
        int id;
    };
    // Typed text is matched as it stands. Read as a LIKE pattern, the entry with percent signs
    // would match 13800001111, and the one with quotes would change a statement it was pasted
    // into; both must find nobody.
    const Case cases[] = {
        {"M001", RentalMemberStatus::Found, 50},
        {"13800001111", RentalMemberStatus::Found, 50},   // by phone
        {"M900", RentalMemberStatus::NotFound, 0},        // another store's member
        {"13900009999", RentalMemberStatus::NotFound, 0}, // nor by its phone
        {"13700001111", RentalMemberStatus::SamePhone, 0},
        {"M004", RentalMemberStatus::NotFound, 0}, // a customer, not a member
        {"13600001111", RentalMemberStatus::NotFound, 0},
        {"张三", RentalMemberStatus::SameName, 0},
        {"王五", RentalMemberStatus::Found, 62},
        {"' or '1'='1", RentalMemberStatus::NotFound, 0},
        {"1%%%%%%%%%%", RentalMemberStatus::NotFound, 0},
        {"", RentalMemberStatus::Blank, 0},
    };
    for (const Case& c : cases) {
        const RentalMemberFind f = FindRentalMember(QString::fromUtf8(c.typed), store());
        EXPECT_EQ(int(f.status), int(c.status)) << c.typed;
        if (c.status == RentalMemberStatus::Found) {
            EXPECT_EQ(f.member.id, c.id) << c.typed;
        }
    }
    const RentalMember m = member();
    EXPECT_EQ(m.cclass, QStringLiteral("普通"));
    EXPECT_DOUBLE_EQ(m.deposit, 100);
    EXPECT_DOUBLE_EQ(m.ibdiscount, 0.9);
}

TEST_F(RentalDbTest, OpenLoansAreTheMembersLinesStillOut) {
    // Another store's loan to a client of the same id, written first.
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,price,money_m,money_s,"
                   "book_num,lib_no,sts,sts_time,client_id,ctype) values('99999','R0',1,1,'别店',10,10,0,1,1,"
                   "'6','2025-01-01',50,'R')");
    addLoan("R1", 1, 1);
    addLoan("R1", 2, 2);
    addLoan("R2", 1, 3, 51); // another member
    WQdb().execSql("update wq_sellmemo set sts='7' where order_no='R1' and seq_no=2");
    const std::vector<RentalLine> loans = OpenLoans(store(), 50);
    // ASSERT ends the test here if the count is wrong, so the element access below cannot run past
    // the end of an empty vector.
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0].order_no, QStringLiteral("R1"));
    EXPECT_EQ(loans[0].seq_no, 1);
    EXPECT_EQ(loans[0].book_id, 1);
    EXPECT_EQ(loans[0].sts, kRentSts);
}

TEST_F(RentalDbTest, SaveShapes) {
    struct Case {
        const char* what;
        int returns; // of the two open loans (books 1, 2)
        std::vector<int> lent;
        double fee; // of each return
        bool numbered;
    };
    // A rental number is drawn and a log row written only when something is lent, so the case with
    // returns only expects neither. The last case leaves books 1 and 2 out and lends 3 and 4: 10 +
    // 20 + 30 + 40 = 100, which the deposit of 100 just covers.
    const Case cases[] = {
        {"two returns and one loan", 2, {3}, 1.5, true},
        {"returns only", 2, {}, 0.75, false},
        {"loans only", 0, {3, 4}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run in one database, so loans, log and stock are put back before each. Without
        // this the stock figures of 4 and 6 would hold for the first case only.
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_log");
        WQdb().execSql("update wq_libup set lib=5");
        addLoan("R1", 1, 1);
        addLoan("R1", 2, 2);
        std::vector<RentalLine> open = OpenLoans(store(), 50);
        std::vector<RentalLine> lines;
        for (int i = 0; i < c.returns; ++i)
            lines.push_back(returnOf(open[i], c.fee));
        for (int b : c.lent)
            lines.push_back(newLoan(b));
        const RentalSaveResult r = SaveRental(request(lines));
        EXPECT_EQ(r.returns, c.returns);
        EXPECT_EQ(!r.orderNo.isEmpty(), c.numbered);
        EXPECT_EQ(logRows(), c.numbered ? 1 : 0);
        // A return updates the row of the original loan under its old number R1 instead of adding
        // a new one: the status turns, the fee goes into money_s and the time is filled in.
        for (int i = 0; i < c.returns; ++i) {
            db::Query q =
                WQdb().exec("select sts,money_s,trans_time from wq_sellmemo where order_no='R1' and "
                            "seq_no=:q",
                            {{"q", i + 1}});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), kBackSts);
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.fee);
            EXPECT_FALSE(q.value(2).isNull());
            EXPECT_EQ(stock(i + 1), 6);
        }
        for (size_t i = 0; i < c.lent.size(); ++i) {
            const int b = c.lent[i];
            EXPECT_EQ(stock(b), 4);
            db::Query q =
                WQdb().exec("select seq_no,sts,client_id,ctype,money_m,book_num,discount,trans_flag,"
                            "sts_time from wq_sellmemo where order_no=:o and book_id=:b",
                            {{"o", r.orderNo}, {"b", b}});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), int(i + 1));
            EXPECT_EQ(q.value(1).toString(), kRentSts);
            EXPECT_EQ(q.value(2).toInt(), 50);
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("R"));
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 10.0 * b);
            EXPECT_EQ(q.value(5).toInt(), 1);
            EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 1.0);
            EXPECT_EQ(q.value(7).toString(), QStringLiteral("0"));
            EXPECT_FALSE(q.value(8).isNull());
        }
        if (c.numbered) {
            EXPECT_EQ(count("select count(*) from wq_log where order_no=:o", {{"o", r.orderNo}}), 1);
        }
    }
}

// The level is chosen by the spending after this save: 100 + 2.5 = 102.5 reaches the bound 100 but
// not 1000, so the rate 0.8 applies. The lower of that rate and the member's own is kept, so a
// level of 0.95 leaves 0.9 alone.
TEST_F(RentalDbTest, SpendingGrowsAndTheLevelNeverRaisesTheDiscount) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> levels;
        double own;
        double discount;
    };
    const Case cases[] = {
        {"a level above the own discount keeps the own", {{"100", 0.95}}, 0.9, 0.9},
        {"a lower level is reached", {{"100", 0.8}, {"1000", 0.7}}, 0.9, 0.8},
        {"no level rows", {}, 0.9, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WQdb().execSql("delete from wq_busclass where id=3");
        // The bound is stored as text in the name column and the rate in taxrate, which is why the
        // cases give the bounds as strings.
        for (const auto& [bound, rate] : c.levels)
            WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(3,:n,:r)",
                           {{"n", QString::fromLatin1(bound)}, {"r", rate}});
        // Spending and discount are put back before each case, as the save before has changed
        // them. The loans of book 1 do pile up, but three of them come to 30.00 and stay within
        // the deposit.
        WQdb().execSql("update wq_client set sub_money=100,ibdiscount=:d where id=50", {{"d", c.own}});
        SaveRental(request({newLoan(1, 2.5)}));
        EXPECT_DOUBLE_EQ(subMoney(), 102.5);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select ibdiscount from wq_client where id=50").toDouble(),
                         c.discount);
    }
}

TEST_F(RentalDbTest, ATillSaleSavedMeanwhileKeepsItsSpending) {
    // The request is built before the update below on purpose: its member is a snapshot from when
    // the spending was 100. The save must add to the stored value, giving 100 + 40 + 3 = 143;
    // writing back from the snapshot would give 103 and lose the till's 40.
    RentalSaveRequest r = request({newLoan(1, 3)});
    // The till books 40 after the counter looked the member up (100).
    WQdb().execSql("update wq_client set sub_money=sub_money+40 where id=50");
    SaveRental(r);
    EXPECT_DOUBLE_EQ(subMoney(), 143);
}

TEST_F(RentalDbTest, AFailureAfterTheReturnsLeavesNothingWritten) {
    addLoan("R1", 1, 1);
    const std::vector<RentalLine> open = OpenLoans(store(), 50);
    RentalLine bad = newLoan(2);
    bad.book_name = QString(300, QLatin1Char('x')); // longer than the column: the insert fails
    // The valid return stands before the bad loan. If its part were kept despite the failure, R1
    // would no longer be '6' and the stock of book 1 would be 6, so the checks below look at every
    // table the save touches.
    RentalSaveRequest r = request({returnOf(open[0], 1.0), bad});
    r.usePreMoney = true;
    EXPECT_THROW(SaveRental(r), db::DbError);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where sts='6' and order_no='R1'"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 1);
    EXPECT_EQ(stock(1), 5);
    EXPECT_EQ(stock(2), 5);
    EXPECT_EQ(count("select count(*) from jx_payother"), 0);
    EXPECT_EQ(logRows(), 0);
    EXPECT_DOUBLE_EQ(subMoney(), 100);
}

// A return books this store's loan only: another store's loan of the same number and line, written
// first, stays out.
TEST_F(RentalDbTest, AReturnLeavesAnotherStoresLoanOfItsNumberOut) {
    // This row has the same order number, line, book and client id as the loan added below; only
    // the store number tells them apart.
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,price,money_m,money_s,"
                   "book_num,lib_no,sts,sts_time,client_id,ctype) values('99999','R1',1,1,'别店',10,10,0,1,1,"
                   "'6',current_timestamp,50,'R')");
    addLoan("R1", 1, 1);
    SaveRental(request({returnOf(OpenLoans(store(), 50).at(0), 1.0)}));
    // The fee is part of the condition, so a return that wrote its 1.00 here without turning the
    // status would be noticed too.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no='99999' and sts='6' and money_s=0"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and sts='7'", {{"s", store()}}), 1);
}

// The save reads the deposit and what the member holds in its own transaction, so loans made
// elsewhere since the lookup count: member 50 (deposit 100.00) has 60.00 out (books 1-3) and book 4
// taken back before; another store's loan to a client of the same id and another member's loan here,
// written first, count for nobody here. A save over the deposit writes nothing.
TEST_F(RentalDbTest, TheSaveChecksTheDepositAgainstEveryBookOut) {
    struct Case {
        const char* what;
        std::vector<int> returned; // of the open books 1-3
        double lent;               // the list value of a loan of book 4
        const char* exempt;        // RENTNOTCHKCCLASS
        bool saved;
    } cases[] = {
        {"over the deposit", {}, 45, "", false},    {"exactly the deposit", {}, 40, "", true},
        {"a cent over", {}, 40.01, "", false},      {"a return in the order makes room", {1}, 50, "", true},
        {"the exempt class", {}, 45, "普通", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_log");
        WQdb().execSql("update wq_libup set lib=5");
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,price,money_m,"
                       "money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values('99999','R0',1,1,'别店',"
                       "500,500,0,1,1,'6','2025-01-01',50,'R')");
        addLoan("R0", 1, 50, 51); // another member's, 500.00
        // Book 4 is added as a loan and then marked as taken back. If the save ignored the status,
        // it would count 100.00 as out and refuse the case that just fits.
        for (int b = 1; b <= 4; ++b)
            addLoan("R1", b, b);
        WQdb().execSql("update wq_sellmemo set sts='7' where order_no='R1' and seq_no=4");
        // The other store's rows are kept as they were before the save and compared at the end,
        // whether the save went through or was refused.
        const QStringList other = test::StoreRows(WQdb(), QStringLiteral("99999"));
        const std::vector<RentalLine> open = OpenLoans(store(), 50);
        std::vector<RentalLine> lines;
        for (int b : c.returned)
            lines.push_back(returnOf(open.at(size_t(b - 1)), 1));
        RentalLine loan = newLoan(4);
        // Both price and money_m are replaced, so the list value is the case's own and not the
        // 40.00 of book 4, whichever field is read.
        loan.price = loan.money_m = c.lent;
        lines.push_back(loan);
        RentalSaveRequest r = request(lines);
        r.exemptClass = QString::fromUtf8(c.exempt);
        if (c.saved) {
            EXPECT_NO_THROW(SaveRental(r));
        } else {
            // Try and catch are used instead of EXPECT_THROW because the text and the deposit
            // carried by the exception are checked too.
            try {
                SaveRental(r);
                ADD_FAILURE() << "lent over the deposit";
            } catch (const RentalDepositError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("押金不够,请追加押金!"));
                EXPECT_DOUBLE_EQ(e.deposit(), 100);
            }
        }
        // Three books are out before the save. A saved order takes off its returns and adds one
        // loan: 3 - 1 + 1 = 3 with the return, 4 without. A refused one leaves 3.
        const int out = c.saved ? 3 - int(c.returned.size()) + 1 : 3;
        EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and client_id=50 and sts='6'",
                        {{"s", store()}}),
                  out);
        EXPECT_EQ(stock(4), c.saved ? 4 : 5);
        EXPECT_EQ(logRows(), c.saved ? 1 : 0);
        EXPECT_EQ(test::StoreRows(WQdb(), QStringLiteral("99999")), other);
    }
}

TEST_F(RentalDbTest, TwoCountersReturningOneLoan) {
    addLoan("R1", 1, 1);
    // One list is used for both saves, as if two counters had loaded it before either saved. By
    // the second save the row is already '7', so the save has to test the stored status and not
    // trust the line it is given.
    const std::vector<RentalLine> seenByBoth = OpenLoans(store(), 50);
    SaveRental(request({returnOf(seenByBoth[0], 1.0)}));
    RentalSaveRequest second = request({returnOf(seenByBoth[0], 2.0), newLoan(2)});
    try {
        SaveRental(second);
        ADD_FAILURE() << "the second return was booked";
    } catch (const RentalLoanGoneError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("书1"))) << e.text().toStdString();
    }
    // A second booking would show as a stock of 7 and a fee of 2.00. The first counter's return
    // must stand unchanged.
    EXPECT_EQ(stock(1), 6);
    EXPECT_EQ(stock(2), 5); // the loan of the refused save is not written either
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sellmemo where order_no='R1'").toDouble(), 1.0);
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 1);
}

TEST_F(RentalDbTest, PrepaidDeductionOnlyWhenTheCounterUsesIt) {
    // The member's money here, and a larger sum of the same client id in another store that must
    // neither count nor change.
    topUp(store(), 10);
    topUp(QStringLiteral("99999"), 1000);
    addLoan("R1", 1, 1);
    const std::vector<RentalLine> open = OpenLoans(store(), 50);
    // usePreMoney is left off, so fees of 2.255 are booked without touching the prepaid money, and
    // only the two top-ups remain in the table.
    RentalSaveRequest off = request({returnOf(open[0], 1.255), newLoan(2, 1)});
    SaveRental(off);
    EXPECT_EQ(count("select count(*) from jx_payother"), 2);

    RentalSaveRequest on = request({newLoan(3, 2.5)});
    on.usePreMoney = true;
    SaveRental(on);
    // The deduction is a negative row beside the top-ups, so the balance is a sum over rows. The
    // first save made none, so exactly one negative row is expected, holding the whole fee of
    // 2.50.
    db::Query q =
        WQdb().exec("select money_m,pay_id,ctype,client_id,member_no,store_no,remark from jx_payother "
                    "where money_m<0");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), -2.5);
    EXPECT_EQ(q.value(1).toInt(), 4);
    EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("M"));
    EXPECT_EQ(q.value(3).toInt(), 50);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("M001"));
    EXPECT_EQ(q.value(5).toString().trimmed(), store());
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("收银员"));
    EXPECT_FALSE(q.next());
    EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), 7.5);
    EXPECT_DOUBLE_EQ(RentalPrepaid(QStringLiteral("99999"), 50), 1000);

    // More than this store holds is refused, whatever the other store holds: nothing written.
    RentalSaveRequest over = request({newLoan(4, 8)});
    // Books 2 and 3 are out at this point, and book 4 would bring the value held to 90.00. That is
    // within the deposit, so the refusal can only come from the balance: 8.00 is asked and 7.50 is
    // there.
    over.usePreMoney = true;
    try {
        SaveRental(over);
        ADD_FAILURE() << "booked beyond the balance";
    } catch (const PrepaidBalanceError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("预收款不够,请追加预收款!当前余额为:7.50"));
        EXPECT_DOUBLE_EQ(e.balance(), 7.5);
    }
    EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), 7.5);
    EXPECT_EQ(stock(4), 5);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where book_id=4"), 0);

    // With cash typed the prepaid money pays only what the cash leaves of a fee of 3.00.
    const std::pair<double, double> paidInCash[] = {{3, 7.5}, {5, 7.5}, {1, 5.5}, {0, 4.5}};
    // Cash of 1 leaves 2.00 to the prepaid money, so 7.50 falls to 5.50; cash of 0 leaves all 3.00
    // and gives 4.50. Cash of 5 is more than the fee, but the excess is not added to the balance.
    for (const auto& [cash, left] : paidInCash) {
        SCOPED_TRACE(cash);
        RentalSaveRequest part = request({newLoan(1, 3)});
        part.usePreMoney = true;
        part.cash = cash;
        // Brings the balance back to 7.50 before each save, so each pair stands alone. In the
        // first round this adds a row of 0.
        topUp(store(), 7.5 - RentalPrepaid(store(), 50));
        SaveRental(part);
        EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), left);
    }
}

// The counter checked the balance when the member was looked up; another counter spends it before
// this one saves. The save reads it again and is refused rather than taking it below zero.
TEST_F(RentalDbTest, PrepaidSpentElsewhereSinceTheLookupIsRefused) {
    topUp(store(), 3);
    RentalSaveRequest r = request({newLoan(1, 2.5)});
    r.usePreMoney = true;
    const RentalCheckInput shown{true,
                                 QStringLiteral("M001"),
                                 50,
                                 QStringLiteral("普通"),
                                 100,
                                 RentalPrepaid(store(), 50),
                                 QString(),
                                 true,
                                 ComputeRentalTotals(r.lines),
                                 std::nullopt};
    // This has to pass for the test to mean anything: 3.00 covers the fee of 2.50 at the time of
    // the check. The other counter then takes 2.00, and the remaining 1.00 no longer does.
    ASSERT_EQ(int(CheckRentalSave(shown)), int(RentalStop::None));
    topUp(store(), -2); // the other counter
    EXPECT_THROW(SaveRental(r), PrepaidBalanceError);
    EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 0);
    EXPECT_EQ(stock(1), 5);
}

// Returns only, with the counter taking fees from prepaid money: the fees are deducted, but no
// number is drawn, no log row written and the spending stays.
TEST_F(RentalDbTest, ReturnsOnlyTakeTheirFeesFromPrepaidMoney) {
    topUp(store(), 10);
    addLoan("R1", 1, 1);
    addLoan("R1", 2, 2);
    const std::vector<RentalLine> open = OpenLoans(store(), 50);
    RentalSaveRequest r = request({returnOf(open[0], 1.5), returnOf(open[1], 0.75)});
    r.usePreMoney = true;
    const RentalSaveResult saved = SaveRental(r);
    EXPECT_TRUE(saved.orderNo.isEmpty());
    EXPECT_EQ(saved.returns, 2);
    EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), 7.75);
    // The fees of both returns, 1.50 + 0.75, go into one row of -2.25 and not one row per book.
    EXPECT_EQ(count("select count(*) from jx_payother where money_m=-2.25"), 1);
    EXPECT_EQ(logRows(), 0);
    EXPECT_DOUBLE_EQ(subMoney(), 100);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where sts='7'"), 2);
}

// Cash confirmed short of the fees is booked once, as the store's own negative fee in cash, naming
// the member and the rental number; cash that with the prepaid money in use covers them, or no cash
// at all, books none. Another store's fee rows, written first, stay as they are.
TEST_F(RentalDbTest, ACashShortfallIsTheStoresNegativeFeeInCash) {
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,remark) "
                   "values(700,2,4,'U','99999',-5,'租借少收:M001')");
    topUp(store(), 10);
    struct Case {
        const char* what;
        bool loan; // a loan at a rent of 1.00 beside the two returns of 1.00
        bool usePreMoney;
        std::optional<double> cash;
        double booked; // the negative fee, 0 for none
    } cases[] = {
        {"returns short", false, false, 1.5, -0.5},
        {"a loan and returns short", true, false, 1, -2},
        {"covered by the prepaid money", true, true, 1, 0},
        {"no cash", false, false, std::nullopt, 0},
        {"cash enough", false, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WQdb().execSql("delete from wq_sellmemo");
        // Only this store's fee rows are cleared. The prepaid rows stay, because the balance at
        // the end is the result of all the cases together.
        WQdb().execSql("delete from jx_payother where ctype='U' and store_no=:s", {{"s", store()}});
        addLoan("R1", 1, 1);
        addLoan("R1", 2, 2);
        const std::vector<RentalLine> open = OpenLoans(store(), 50);
        std::vector<RentalLine> lines{returnOf(open[0], 1), returnOf(open[1], 1)};
        if (c.loan)
            lines.push_back(newLoan(3, 1));
        RentalSaveRequest r = request(lines);
        r.usePreMoney = c.usePreMoney;
        r.cash = c.cash;
        const RentalSaveResult saved = SaveRental(r);
        db::Query q = WQdb().exec("select client_id,pay_id,money_m,remark,operator,log_time from jx_payother "
                                  "where ctype='U' and store_no=:s",
                                  {{"s", store()}});
        if (c.booked == 0) {
            EXPECT_FALSE(q.next());
            continue;
        }
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(q.value(1).toInt(), 4);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.booked);
        // The rental number follows the member number only when there is a loan; returns alone
        // draw no number, so the remark ends with the member.
        EXPECT_EQ(q.value(3).toString(),
                  QStringLiteral("租借少收:M001") + (c.loan ? u' ' + saved.orderNo : QString()));
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("收银员"));
        EXPECT_FALSE(q.value(5).isNull());
        EXPECT_FALSE(q.next());
    }
    EXPECT_EQ(count("select count(*) from jx_payother where store_no='99999' and money_m=-5"), 1);
    // Only the case with prepaid money in use takes from the 10.00, namely 2.00. The negative fee
    // rows of the other cases must not count towards the member's balance.
    EXPECT_DOUBLE_EQ(RentalPrepaid(store(), 50), 8);
}

// A copy lent from warehouse 2 goes back to warehouse 2; warehouse 1 is not touched.
TEST_F(RentalDbTest, ALoanFromTheSecondWarehouseReturnsThere) {
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                   {{"s", store()}});
    // Book 1 now lies in both warehouses, three copies in 2 and five in 1, so a booking to the
    // wrong one changes a figure that is checked.
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,1,2,3)", {{"s", store()}});
    RentalLine loan = newLoan(1);
    loan.lib_no = 2;
    SaveRental(request({loan}));
    EXPECT_EQ(core::GetLibQtyOn(WQdb(), store(), 1, 2), 2);
    EXPECT_EQ(stock(1), 5);
    const std::vector<RentalLine> open = OpenLoans(store(), 50);
    ASSERT_EQ(open.size(), 1u);
    // The warehouse is stored with the loan and read back by OpenLoans. returnOf copies it into
    // the return line, and that is how the copy finds its way back to warehouse 2.
    EXPECT_EQ(open[0].lib_no, 2);
    SaveRental(request({returnOf(open[0], 0.5)}));
    EXPECT_EQ(core::GetLibQtyOn(WQdb(), store(), 1, 2), 3);
    EXPECT_EQ(stock(1), 5);
}

} // namespace
