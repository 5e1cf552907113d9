/*
 * Checks the stock analysis queries and the window that runs them against a small set of purchase,
 * sale and report-order lines whose sums can be worked out by hand. SetUp writes those lines,
 * criteria() and rows() carry a set of criteria through BuildAnalysisSql and the database into a
 * short string, and the window tests click through the same data and read the labels. The second
 * fixture derives from the first, so its tests of conversion and pop-ups start from the same
 * lines. The expected figures rest on SetUp: a line added there has to be carried through them.
 */
#include "stock/BookAnalysis.h"
#include "orders/BookInForm.h"
#include "stock/AnalysisPopups.h"
#include "stock/SaleAnalyzingForm.h"

#include "stock/StockFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TotalsWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace stock;
namespace K = stock::AnalysisKinds;

namespace {

// Whole seconds only: text in another form gives an invalid QDateTime. The stamps with half a
// second further down are therefore built from QDate and QTime instead.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Sales written by SetUp, by book: book 1 has 2 + 1 + 4 = 7 copies, book 2 has 1 and book 3 has 5.
// That makes 13 copies with a list value of 70 + 20 + 150 = 240, the figures the window test reads
// back.
class BookAnalysisTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // inserts below would run on a database that was not set up.
        if (HasFatalFailure())
            return;
        addBook(1, "甲", 10, "文学", "图书", "人民");
        addBook(2, "乙", 20, "科技", "音像", "商务");
        addBook(3, "丙", 30, "文学", "图书", "商务");
        // Only book 1 gets a stock row. The stock range criterion and the conversion into an order
        // both depend on books 2 and 3 having none.
        addStock(1, 1, 9);
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,member_no,sts) "
                       "values(:s,7,'M','会员甲','M007','0')",
                       {{"s", store_}});
        // Partner 5 is the customer on the S orders. The partner name criterion finds it by 新华, a
        // part of its name.
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sts) values(:s,5,'C','新华书店','0')",
                       {{"s", store_}});
        // Purchases: book 1 bought 10 and returned 3; book 2 bought 4.
        line("wq_loadmemo", "I1", 1, 1, "I", 10, 10, 0.6, 6);
        // A return is stored with a positive quantity and its own type, so the query has to
        // subtract it: 10 - 3 = 7 copies, worth 70 at list price.
        line("wq_loadmemo", "B1", 1, 1, "B", 3, 10, 0.6);
        line("wq_loadmemo", "I2", 1, 2, "I", 4, 20, 0.5);
        // Sales to a customer at two discounts, and a retail sale to a member.
        line("wq_sellmemo", "S1", 1, 1, "S", 2, 10, 0.8, 0, 5);
        // Same order, book and price as the line before, but another discount. The two lines add
        // up to 3 in one row, or stand as 2 at 0.8 and 1 at 0.9 when the discount is shown.
        line("wq_sellmemo", "S1", 2, 1, "S", 1, 10, 0.9, 0, 5);
        line("wq_sellmemo", "S2", 1, 3, "S", 5, 30, 1, 0, 5);
        // Client 1 marks a sale at the till. Such lines count as sales, are the whole of the
        // retail kind, and drop out under wholesaleOnly.
        line("wq_sellmemo", "R1", 1, 2, "S", 1, 20, 1, 0, 1);
        // The member number stands on the order header, not on the line. R1 and R2 carry different
        // numbers, so asking for M007 must leave R2's 4 copies of book 1 out.
        header("wq_sell", "R1", "M007");
        line("wq_sellmemo", "R2", 1, 1, "S", 4, 10, 1, 0, 1);
        header("wq_sell", "R2", "M999");
        // Report orders: 10 arrived of 40 ordered.
        line("wq_loadmemo", "X1", 1, 1, "X", 10, 10, 1, 0, 0, 40);
    }
    // Writes one order line. sold is the quantity sold out of a purchase, ordered the quantity
    // first asked for in a report order, and client 1 is the till.
    void line(const QString& table, const QString& no, int seq, int book, const QString& ctype, int num,
              double price, double discount, int sold = 0, int client = 0, int ordered = 0) {
        // The texts are copied from the book card by insert ... select, so the book has to exist
        // first: for an unknown id the statement inserts no line and raises no error. Amounts are
        // worked out in the statement, for example 2 copies at 10 and discount 0.8 give money_m 20
        // and money_s 16. All lines share one time stamp, which the period tests then move.
        WQdb().execSql(
            "insert into " + table +
                "(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,discount,book_num,"
                "money_m,money_s,lib_no,ctype,sts_time,client_id,sell_num,originnumber,exch_rate)"
                " select :s,:o,:q,id,isbn,name,publish,:p,:d,:n,:n*:p,:n*:p*:d,1,:c,:t,:cl,:sold,:ord,0"
                " from wq_bookinfo where store_no=:s and id=:b",
            {{"s", store_},
             {"o", no},
             {"q", seq},
             {"b", book},
             {"p", price},
             {"d", discount},
             {"n", num},
             {"c", ctype},
             {"t", at("2024-03-05 10:00:00")},
             {"cl", client},
             {"sold", sold},
             {"ord", ordered}});
    }
    // Writes a till header with the member number in client_ono. The S orders of SetUp have no
    // header at all, so the sales kind has to list lines without one.
    void header(const QString& table, const QString& no, const QString& member) {
        WQdb().execSql("insert into " + table +
                           "(store_no,order_no,ctype,client_id,client_ono) values(:s,:o,'S',1,:m)",
                       {{"s", store_}, {"o", no}, {"m", member}});
    }
    // The least that a query needs: a kind and the store. Everything else keeps its default, so a
    // case shows the effect of the one criterion it sets.
    AnalysisCriteria criteria(int kind) {
        AnalysisCriteria c;
        c.kind = kind;
        c.storeNo = store_;
        return c;
    }
    // "book_id:quantity" per row in the list's order.
    QString rows(const AnalysisCriteria& c, const char* extra = nullptr) {
        // Text and parameters go to the database separately, which is what lets a quote in a book
        // name stay data. Rows are joined in the order they arrive, so a wrong ranking fails as
        // surely as a wrong sum; no rows give an empty string.
        const AnalysisSql sql = BuildAnalysisSql(c);
        QStringList out;
        db::Query q = WQdb().exec(sql.list.text, sql.list.params);
        while (q.next()) {
            QString row = q.value("book_id").toString() + ":" + q.value("book_num").toString();
            if (extra)
                row += "/" + q.value(QString::fromLatin1(extra)).toString();
            out << row;
        }
        return out.join(',');
    }
};

// Each case changes fresh criteria and compares the whole list, order included. An expected
// "1:7/70" reads as book 1, quantity 7, extra column 70.
TEST_F(BookAnalysisTest, KindsCriteriaAndRanking) {
    struct Case {
        const char* what;
        std::function<void(AnalysisCriteria&)> set;
        int kind;
        const char* expected;
        const char* extra = nullptr;
    };
    // With no ranking set the rows come by falling quantity, hence 1:7, 3:5, 2:1 for sales. Retail
    // keeps only the lines of client 1: 4 copies of book 1 and 1 of book 2.
    const std::vector<Case> cases{
        {"purchases by quantity", [](AnalysisCriteria&) {}, K::Purchase, "1:10,2:4"},
        {"net of returns", [](AnalysisCriteria& c) { c.netOfReturns = true; }, K::Purchase, "1:7/70,2:4/80",
         "money_m"},
        {"sales include the till", [](AnalysisCriteria&) {}, K::Sale, "1:7,3:5,2:1"},
        {"wholesale only", [](AnalysisCriteria& c) { c.wholesaleOnly = true; }, K::Sale, "3:5,1:3"},
        {"retail", [](AnalysisCriteria&) {}, K::Retail, "1:4,2:1"},
        {"retail of one member", [](AnalysisCriteria& c) { c.memberNo = "M007"; }, K::Retail, "2:1"},
        {"one discount per row",
         [](AnalysisCriteria& c) {
             // The till has to be left out here: R2 would otherwise add a third row for book 1, 4
             // copies at discount 1.
             c.showDiscount = true;
             c.wholesaleOnly = true;
         },
         K::Sale, "3:5/1,1:2/0.8,1:1/0.9", "discount"},
        {"publishers A to Z, titles descending", [](AnalysisCriteria& c) { c.rankBy = "出版社"; }, K::Sale,
         "1:7,2:1,3:5"},
        {"ISBN ascending",
         [](AnalysisCriteria& c) {
             // Ascending is set by hand because the default runs the other way, as the quantity
             // cases show.
             c.rankBy = "ISBN";
             c.ascending = true;
         },
         K::Sale, "1:7,2:1,3:5"},
        {"ranges filter the sums",
         [](AnalysisCriteria& c) {
             // The range applies to the sum of a book, not to its single lines. The sums are 70,
             // 20 and 150, so only book 1 is within 25 to 70, and the upper bound itself counts as
             // inside. No single line of book 1 is worth more than 40.
             c.moneyM = {25.0, 70.0};
         },
         K::Sale, "1:7"},
        {"a partner", [](AnalysisCriteria& c) { c.clientId = 5; }, K::Sale, "3:5,1:3"},
        {"partner name", [](AnalysisCriteria& c) { c.clientNameLike = "新华"; }, K::Sale, "3:5,1:3"},
        {"self class", [](AnalysisCriteria& c) { c.selfClass = "文学"; }, K::Sale, "1:7,3:5"},
        {"a quote is data", [](AnalysisCriteria& c) { c.bookName = "甲' or 1=1 --"; }, K::Sale, ""},
        {"order numbers", [](AnalysisCriteria& c) { c.orderNos = "S2 R1"; }, K::Sale, "3:5,2:1"},
        {"stock range", [](AnalysisCriteria& c) { c.libLow = 5; }, K::Sale, "1:7"},
        {"before the period", [](AnalysisCriteria& c) { c.from = at("2024-03-06 00:00:00"); }, K::Sale, ""},
        {"sold from purchases", [](AnalysisCriteria&) {}, K::Purchase, "1:10/6,2:4/0", "sell_num"},
    };
    // Criteria are built anew in each round, so no setting leaks from one case into the next.
    for (const Case& t : cases) {
        AnalysisCriteria c = criteria(t.kind);
        t.set(c);
        EXPECT_EQ(rows(c, t.extra), QString::fromUtf8(t.expected)) << t.what;
    }
}

// The list reads each group's texts from one of its lines after the ranking; its rows
// and totals are those of grouping every line by its texts as well, in every ranking.
TEST_F(BookAnalysisTest, BooksWhoseLinesDisagreeOnTheirTextsListAsGroupingByTheTexts) {
    // Book 3 gets stock so that the ranking by 库存 has two numbers to compare, 9 and 4, besides the
    // null of book 2.
    addStock(3, 1, 4);
    // Book 1 at one price: a line renamed, another from a second publisher; at another price its
    // lines agree. Book 3's texts are empty; book 2 has one line with its name and one without.
    line("wq_sellmemo", "S3", 1, 1, "S", 6, 10, 0.7, 0, 5);
    // With the lines of SetUp the groups hold 7, 6, 11 and 8 copies for book 1, 1 and 3 for book 2
    // and 5 for book 3. All seven sums differ, so a group that took in a line of its neighbour
    // would show.
    line("wq_sellmemo", "S3", 2, 1, "S", 11, 10, 0.75, 0, 5);
    line("wq_sellmemo", "S3", 3, 1, "S", 8, 12, 0.8, 0, 5);
    line("wq_sellmemo", "S3", 4, 2, "S", 3, 20, 0.6, 0, 5);
    WQdb().execSql("update wq_sellmemo set book_name='甲（新版）' where order_no='S3' and seq_no=1");
    WQdb().execSql(
        "update wq_sellmemo set publish='商务', isbn='9787000000099' where order_no='S3' and seq_no=2");
    // Null, not an empty text: book 2 then has one group under its name and one under null, and
    // the two must not be merged.
    WQdb().execSql("update wq_sellmemo set book_name=null where order_no='S3' and seq_no=4");
    WQdb().execSql("update wq_sellmemo set book_name=null, publish=null, isbn=null where order_no='S2'");

    // Makes null visible as a text of its own, so that a null and an empty string do not compare
    // as equal.
    auto text = [](const db::Query& q, const char* column) {
        const QVariant v = q.value(QString::fromLatin1(column));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    };
    const std::vector<const char*> fields{"book_id",  "book_name", "publish", "isbn", "price",
                                          "book_num", "money_s",   "money_m", "lib",  "self_no"};
    // Turns each row into one string and, when keys is given, also collects the ranked column in
    // the order the rows arrive. The expected list passes no keys because its query has no order
    // by.
    auto read = [&](db::Query q, bool discount, QStringList* keys, const char* rankColumn) {
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (const char* f : fields)
                row << text(q, f);
            if (discount)
                row << text(q, "discount");
            out << row.join('|');
            if (keys)
                *keys << text(q, rankColumn);
        }
        return out;
    };
    // column names the result field behind the Chinese ranking name. Numbers need numeric set:
    // compared as texts, "11" would come before "6".
    struct Case {
        const char* rankBy;
        bool ascending, discount, selfClass;
        const char* column; // the ranked column, compared as a number unless a text
        bool numeric;
    };
    const std::vector<Case> cases{
        {"实洋", false, false, false, "money_s", true},   {"数量", false, false, false, "book_num", true},
        {"码洋", true, false, false, "money_m", true},    {"库存", false, false, false, "lib", true},
        {"书名", true, false, false, "book_name", false}, {"ISBN", false, false, false, "isbn", false},
        {"出版社", true, false, false, "publish", false}, {"实洋", false, true, false, "money_s", true},
        {"数量", false, false, true, "book_num", true},
    };
    for (const Case& t : cases) {
        AnalysisCriteria c = criteria(K::Sale);
        c.rankBy = QString::fromUtf8(t.rankBy);
        c.ascending = t.ascending;
        c.showDiscount = t.discount;
        if (t.selfClass)
            c.selfClass = "文学";
        const AnalysisSql sql = BuildAnalysisSql(c);
        QStringList keys;
        // The keys are taken here, before the rows are sorted for comparison further down;
        // afterwards the ranking could no longer be seen in them.
        QStringList listed = read(WQdb().exec(sql.list.text, sql.list.params), t.discount, &keys, t.column);

        const QString extraKey = t.discount ? ", a.discount" : "";
        // The plain way to the same answer: group every line by all its texts and only then join
        // stock and book card. It gives 7 rows, 9 with discounts, as the group of 7 copies splits
        // into 0.8, 0.9 and 1, and 5 for the class 文学, which leaves book 2 out.
        QStringList expected = read(
            WQdb().exec(
                "select t.*, c.lib, b.self_no from (select a.store_no, a.book_id, a.book_name, a.publish,"
                " a.isbn, a.price, a.lib_no, sum(a.book_num) book_num, sum(a.money_s) money_s,"
                " sum(a.money_m) money_m" +
                    extraKey +
                    " from wq_sellmemo a where a.store_no=:s and a.lib_no=1 and a.ctype='S'"
                    " group by a.store_no, a.book_id, a.book_name, a.publish, a.isbn, a.price,"
                    " a.lib_no" +
                    extraKey +
                    ") t left join wq_bookinfo b on b.id=t.book_id and b.store_no=t.store_no"
                    " left join wq_libup c on c.store_no=t.store_no and c.book_id=t.book_id and"
                    " c.lib_no=t.lib_no" +
                    (t.selfClass ? " where b.self_class='文学'" : ""),
                {{"s", store_}}),
            t.discount, nullptr, nullptr);
        EXPECT_EQ(listed.size(), expected.size()) << t.rankBy;
        // Both sides are sorted because this comparison is about the content only; rows with equal
        // rank may come in any order.
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected) << t.rankBy << (t.discount ? " with discounts" : "");

        // Ranked: each row's key follows the one before it (nulls first ascending, last descending).
        for (int i = 1; i < keys.size(); ++i) {
            const QString& before = keys[i - 1];
            const QString& after = keys[i];
            if (before == "<null>" || after == "<null>") {
                EXPECT_TRUE(t.ascending ? before == "<null>" : after == "<null>") << t.rankBy << " " << i;
                continue;
            }
            // Equal neighbours give 0 and pass in both directions, since ties are allowed.
            const int order = t.numeric ? (before.toDouble() < after.toDouble()   ? -1
                                           : before.toDouble() > after.toDouble() ? 1
                                                                                  : 0)
                                        : QString::compare(before, after);
            EXPECT_TRUE(t.ascending ? order <= 0 : order >= 0)
                << t.rankBy << ": " << before.toStdString() << " then " << after.toStdString();
        }
        const QVariantMap totals = db::ReadTotals(WQdb(), sql.totals.text, sql.totals.params);
        // The totals count groups, not books: 7 without discounts although only three books were
        // sold.
        EXPECT_EQ(totals.value("KINDS").toInt(), expected.size()) << t.rankBy;
    }
}

// A sale's 售出/退回/剩余 are one sum, and so are its 销售/库存 amounts and, without tax, its tax
// columns: each is worked out once and shown under every name, in the rows and the totals. Net of
// returns, 实洋 is no longer the plain sum the others show.
TEST_F(BookAnalysisTest, ColumnsOfOneSumShowItUnderEveryName) {
    // A sales return of book 1 worth 10. It plays no part in the plain sales case and separates
    // the two ways of summing in the net one.
    line("wq_sellmemo", "C1", 1, 1, "C", 1, 10, 1, 0, 5);
    // Gives the columns values that can be told apart: for book 1 the sales lines of 2, 1 and 4
    // copies get 3 + 2 + 5 = 10 in tempnumber and 3.5 in exch_rate.
    WQdb().execSql("update wq_sellmemo set tempnumber=book_num+1, exch_rate=book_num*0.5 where store_no=:s",
                   {{"s", store_}});
    struct Case {
        const char* what;
        bool net;
        double moneyS, temp, sold, cost, profit;
    };
    // Sales: 16 + 9 + 40 = 65, and 65 - 3.5 = 61.5 profit. Net of returns 实洋 takes the return off,
    // 65 - 10 = 55, while the other sums add it: 10 + 2 = 12, 65 + 10 = 75 and 3.5 + 0.5 = 4, so
    // the profit is 75 - 4 = 71.
    for (const Case& t :
         {Case{"sales", false, 65, 10, 65, 3.5, 61.5}, Case{"net of returns", true, 55, 12, 75, 4, 71}}) {
        AnalysisCriteria c = criteria(K::Sale);
        c.netOfReturns = t.net;
        c.bookId = 1;
        const AnalysisSql sql = BuildAnalysisSql(c);
        db::Query q = WQdb().exec(sql.list.text, sql.list.params);
        ASSERT_TRUE(q.next()) << t.what;
        const QVariantMap totals = db::ReadTotals(WQdb(), sql.totals.text, sql.totals.params);
        EXPECT_DOUBLE_EQ(q.value("money_s").toDouble(), t.moneyS) << t.what;
        EXPECT_DOUBLE_EQ(totals.value("MONEY_S").toDouble(), t.moneyS) << t.what;
        for (const char* name : {"sell_num", "back_num", "sub_num"})
            EXPECT_DOUBLE_EQ(q.value(name).toDouble(), t.temp) << t.what << " " << name;
        for (const char* name : {"insalemoney_sum", "insalelibmoney_sum", "insalelibmoneys_sum", "money_taxs",
                                 "tax", "tax_price"}) {
            EXPECT_DOUBLE_EQ(q.value(name).toDouble(), t.sold) << t.what << " " << name;
            // The unit price is checked in the rows only; it is the one name in this list whose
            // total is not read.
            if (QByteArray(name) != "tax_price") {
                EXPECT_DOUBLE_EQ(totals.value(QString::fromLatin1(name).toUpper()).toDouble(), t.sold)
                    << t.what << " total " << name;
            }
        }
        EXPECT_DOUBLE_EQ(q.value("money_cost").toDouble(), t.cost) << t.what;
        EXPECT_DOUBLE_EQ(totals.value("MONEY_PF").toDouble(), t.profit) << t.what;
        // One row for the book: the return joins the group of the sales instead of forming its
        // own.
        EXPECT_FALSE(q.next()) << t.what;
    }
}

TEST_F(BookAnalysisTest, TotalsTaxAndTheShareStillMissing) {
    AnalysisCriteria c = criteria(K::OrderOut);
    const AnalysisSql sql = BuildAnalysisSql(c);
    const QVariantMap t = db::ReadTotals(WQdb(), sql.totals.text, sql.totals.params);
    EXPECT_EQ(t.value("KINDS").toInt(), 1);
    // The ratio is the first number over the second as a percentage: 10 of 40 gives 25.00%. A zero
    // divisor gives a plain 0%, and a result below ten is padded to two digits, as in 05.00%.
    EXPECT_EQ(UnarrivedRatio(t.value("BOOK_NUM").toDouble(), t.value("ORIGINNUMBER").toDouble()), "25.00%");
    EXPECT_EQ(UnarrivedRatio(5, 0), "0%");
    EXPECT_EQ(UnarrivedRatio(5, 100), "05.00%");

    // Tax rates by business class: its own, 图书 when none is chosen, 0.13 without a rate.
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(1,'图书',0.09)");
    // Both classes have the same id, so the rate can only be found by the name.
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(1,'音像',0.17)");
    EXPECT_DOUBLE_EQ(AnalysisTaxRate(""), 0.09);
    EXPECT_DOUBLE_EQ(AnalysisTaxRate("音像"), 0.17);
    EXPECT_DOUBLE_EQ(AnalysisTaxRate("文具"), 0.13);

    // A book whose quantities sum to 0 still lists: its tax unit price is empty, not an error.
    line("wq_sellmemo", "Z1", 1, 2, "S", 0, 20, 1, 0, 5);
    c = criteria(K::Sale);
    c.showTax = true;
    c.taxRate = 0.13;
    // Needed to reach the sum of 0: without it the copy of book 2 sold at the till in R1 would
    // make the quantity 1 and the unit price a number.
    c.wholesaleOnly = true;
    c.bookId = 2;
    const AnalysisSql taxed = BuildAnalysisSql(c);
    db::Query q = WQdb().exec(taxed.list.text, taxed.list.params);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("book_num").toInt(), 0);
    // The unit price divides by the quantity. Null here shows that the division by 0 was avoided,
    // while the amount beside it still comes out as 0.
    EXPECT_TRUE(q.value("tax_price").isNull());
    EXPECT_NEAR(q.value("money_taxs").toDouble(), 0, 1e-9);
}

// The window's end picker shows seconds: 23:59:59 of its day takes in the last half second too;
// the start takes a line stamped at its first instant.
TEST_F(BookAnalysisTest, WindowPeriodTakesItsWholeLastDay) {
    test::ScriptedPromptsGuard prompts;
    // S2 lies half a second after the time the picker shows and S1 exactly on the start. The till
    // sales keep their stamp of 5 March and stay outside, so a total of 8 needs both ends to be
    // right.
    WQdb().execSql("update wq_sellmemo set sts_time=:t where order_no='S2'",
                   {{"t", QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59, 500))}});
    WQdb().execSql("update wq_sellmemo set sts_time=:t where order_no='S1'",
                   {{"t", QDateTime(QDate(2024, 3, 6), QTime(0, 0))}});
    TSaleAnalyzingForm w;
    w.FromDateCheck->setChecked(true);
    w.ToDateCheck->setChecked(true);
    w.DateTimePicker1->setDateTime(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    w.DateTimePicker2->setDateTime(QDateTime(QDate(2024, 3, 6), QTime(23, 59, 59)));
    w.LB_ItemSel->setCurrentRow(K::Sale);
    w.BitBtn1->click();
    // The totals are waited for, as they need not be there when the click returns. Reading the
    // labels at once could show old figures.
    ASSERT_TRUE(test::WaitForTotals(w.Totals));
    EXPECT_EQ(w.ST_BookNum->text(), "8") << "S1's 3 and S2's 5";
}

TEST_F(BookAnalysisTest, WindowRunsTheChosenKindAndRefusesBadNumbers) {
    test::ScriptedPromptsGuard prompts;
    TSaleAnalyzingForm w;
    // Without a start date the lines of March 2024 are in range on whatever day the test runs.
    w.FromDateCheck->setChecked(false);
    w.LB_ItemSel->setCurrentRow(K::Sale);
    w.BitBtn1->click();
    ASSERT_TRUE(w.TQ_BookLib.isOpen());
    EXPECT_EQ(w.TQ_BookLib.rowCount(), 3);
    ASSERT_TRUE(test::WaitForTotals(w.Totals));
    EXPECT_EQ(w.ST_KindSum->text(), "3");
    EXPECT_EQ(w.ST_BookNum->text(), "13");
    EXPECT_EQ(w.ST_MoneyM->text(), "240.00");

    w.Et_MoneyML->setText("1.2.3");
    w.BitBtn1->click();
    EXPECT_EQ(prompts->lastText(), "码洋必须是数字");
    // A leftover bad number would make the later runs stop at the same message.
    w.Et_MoneyML->clear();

    // Retail: the partner box is off and the box asks for a member number.
    w.LB_ItemSel->setCurrentRow(K::Retail);
    EXPECT_FALSE(w.ClientNameCheck->isEnabled());
    // Switching the kind closes the list, so rows of one kind never stand under the headings of
    // another.
    EXPECT_FALSE(w.TQ_BookLib.isOpen());
    EXPECT_EQ(w.Lbl_Client->text(), "会员编号");
    EXPECT_FALSE(w.cbx_NetReturns->isChecked());

    // Tax needs quantities that are not 0: declining the question runs nothing.
    w.LB_ItemSel->setCurrentRow(K::Sale);
    w.cbx_ShowTax->setChecked(true);
    w.cbx_NotZero->setChecked(false);
    // The refusal comes first: the list must still be closed after it, which proves that the query
    // did not run. Agreeing then ticks the box for quantities other than 0 and runs.
    prompts->answer(ui::Answer::No);
    w.BitBtn1->click();
    EXPECT_FALSE(w.TQ_BookLib.isOpen());
    prompts->answer(ui::Answer::Yes);
    // An emptied precision box is filled with 8 by the run, as checked below.
    w.Et_Precision_Num->clear();
    w.BitBtn1->click();
    EXPECT_TRUE(w.cbx_NotZero->isChecked());
    EXPECT_TRUE(w.TQ_BookLib.isOpen());
    // The tax figures wait behind 显示合计, which toggles their panel.
    EXPECT_EQ(w.Et_Precision_Num->text(), "8");
    EXPECT_TRUE(w.Btn_TotShow->isVisibleTo(&w));
    EXPECT_EQ(w.Btn_TotShow->text(), "显示合计");
    EXPECT_FALSE(w.Pnl_Tax->isVisibleTo(&w));
    w.Btn_TotShow->click();
    EXPECT_TRUE(w.Pnl_Tax->isVisibleTo(&w));
    EXPECT_EQ(w.Btn_TotShow->text(), "隐藏合计");
    w.Btn_TotShow->click();
    EXPECT_FALSE(w.Pnl_Tax->isVisibleTo(&w));
    // The button and panel belong to a run with tax, so they go at the next run without it, not
    // merely with the tick.
    w.cbx_ShowTax->setChecked(false);
    w.BitBtn1->click();
    EXPECT_FALSE(w.Btn_TotShow->isVisibleTo(&w));
    EXPECT_FALSE(w.Pnl_Tax->isVisibleTo(&w));
}

} // namespace

namespace {

// Adds a prompt guard that lives as long as the fixture, since in these tests the order windows
// ask questions too and closeTarget() answers them.
class BookAnalysisFollowUpTest : public BookAnalysisTest {
protected:
    // The column is looked up by name, so the test does not depend on the order of the columns in
    // the grid.
    int lineQuantity(orders::TBookInForm* f, int row) {
        return f->TQ_BookInInfo.valueAt(row, f->TQ_BookInInfo.fieldIndex("book_num")).toInt();
    }
    // Closes an order window and makes it really disappear. The window is deleted through a posted
    // event, and no event loop runs in the test, so that event is delivered by hand; until then
    // the pointers to the window would not turn null.
    void closeTarget(QWidget* w) {
        prompts_->answer(ui::Answer::Yes);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::ScriptedPromptsGuard prompts_;
};

TEST_F(BookAnalysisFollowUpTest, ConversionTakesTheQuantityFromTheChosenSourceIntoOneOrder) {
    TSaleAnalyzingForm w;
    w.FromDateCheck->setChecked(false);
    w.LB_ItemSel->setCurrentRow(K::Purchase);
    // The default ranking puts book 1 first and book 2 last, so the refusal of book 2 is the last
    // message after the conversion.
    w.BitBtn1->click(); // book 1: 10 bought, stock 9; book 2: 4 bought, no stock row
    ASSERT_EQ(w.TQ_BookLib.rowCount(), 2);

    w.cb_CovOrder->setCurrentText("报订单");
    w.cb_BookNumType->setCurrentText("取列表数量");
    w.Btn_CovOrder->click();
    auto* target = qobject_cast<orders::TBookInForm*>(w.IFM_Target.data());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->ReadCtype(), "X");
    EXPECT_TRUE(w.IB_FMC_Close);
    // Book 2 has no stock row in the store: it cannot be handed over.
    EXPECT_EQ(prompts_->lastText(), "此书已被删除!");
    // One line only: the refusal of book 2 did not stop the conversion or undo the line of book 1.
    ASSERT_EQ(target->TQ_BookInInfo.recordCount(), 1);
    EXPECT_EQ(lineQuantity(target, 0), 10);

    // A second conversion adds to the same order; 默认数量 overrides the list.
    w.Et_DefBookNum->setText("5");
    prompts_->answer(ui::Answer::Yes); // the order window asks before taking a book again
    w.Btn_CovOrder->click();
    EXPECT_EQ(w.IFM_Target.data(), target);
    ASSERT_EQ(target->TQ_BookInInfo.recordCount(), 2);
    EXPECT_EQ(lineQuantity(target, 1), 5);
    // 0 means no default quantity, so the chosen source counts again, here the stock of 9.
    w.Et_DefBookNum->setText("0");
    w.cb_BookNumType->setCurrentText("取库存");
    prompts_->answer(ui::Answer::Yes);
    w.Btn_CovOrder->click();
    EXPECT_EQ(lineQuantity(target, 2), 9);

    // The order window closes: the next conversion makes a new one.
    closeTarget(target);
    EXPECT_FALSE(w.IB_FMC_Close);
    w.Et_DefBookNum->setText("x");
    w.Btn_CovOrder->click();
    EXPECT_EQ(prompts_->lastText(), "默认数量必须是整数");
    // The test leaves open whether the refused conversion has already made a window; if it has, it
    // is closed here.
    if (w.IFM_Target)
        closeTarget(w.IFM_Target.data());
}

TEST_F(BookAnalysisFollowUpTest, PopUpsFollowTheCurrentBookAndHiddenBooksLeaveTheCatalogue) {
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,sts) values(:s,6,'P','人民社','0')",
                   {{"s", store_}});
    // SetUp wrote the purchases with client 0; here they get a supplier that exists.
    WQdb().execSql("update wq_loadmemo set client_id=6");
    // Only I1 moves to the present. The return B1 and the purchase I2 stay in March 2024, outside
    // a period of one month.
    WQdb().execSql("update wq_loadmemo set sts_time=:t where order_no='I1'",
                   {{"t", QDateTime::currentDateTime()}});
    TSaleAnalyzingForm w;
    w.FromDateCheck->setChecked(false);
    w.LB_ItemSel->setCurrentRow(K::Purchase);
    w.BitBtn1->click();
    w.cb_QryTimeSel->setCurrentText("一个月");
    w.cb_HistType->setCurrentText("进货单");
    w.cbx_AlyInHist->click();
    auto* hist = qobject_cast<TFM_AlyInHist*>(w.IFM_AlyInHist.data());
    ASSERT_TRUE(hist);
    EXPECT_TRUE(hist->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(hist->TQ_List.recordCount(), 1); // only this month's purchase of book 1
    w.cbx_AlyInHist->click();
    EXPECT_FALSE(w.cbx_AlyInHist->isChecked());
    // The second click only closes the pop-up. Its deletion is a posted event that has to be
    // delivered before the pointer can be seen to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.IFM_AlyInHist);
    w.cb_QryTimeSel->setCurrentText("全部");
    w.cb_HistType->setCurrentText("进货退货单");
    w.cbx_AlyInHist->click();
    ASSERT_TRUE(w.IFM_AlyInHist);
    // With the period lifted the one return of book 1, B1, is found in spite of its old date.
    EXPECT_EQ(qobject_cast<TFM_AlyInHist*>(w.IFM_AlyInHist.data())->TQ_List.recordCount(), 1);

    prompts_->answer(ui::Answer::Yes);
    w.Btn_ShowType->click(); // the current row: book 1
    // Hiding a book writes -1 into cover on its card. The two queries below then split the
    // purchases: book 2 in the catalogue in use, book 1 among the hidden ones.
    EXPECT_EQ(scalarInt("select cover from wq_bookinfo where id=1"), -1);
    AnalysisCriteria c = criteria(K::Purchase);
    c.showType = "在用目录";
    EXPECT_EQ(rows(c), "2:4");
    c.showType = "不显目录";
    EXPECT_EQ(rows(c), "1:10");
}

} // namespace
