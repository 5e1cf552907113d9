/*
 * Checks the profit detail statements and their window against a small set of purchases and
 * matched sales written before each test. Criteria objects are turned into SQL with parameters,
 * run on the test database, and the rows compared as joined text; the amounts expected follow from
 * the quantities, prices and discounts inserted. The same criteria feed detail records, their
 * sums, purchase totals and client totals, so the figures have to agree between them. The last
 * test drives the window itself, by its buttons and ticks.
 */
#include "accounts/FM_MoneyPfDtl.h"
#include "accounts/MoneyPfQueries.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"
#include "support/ScriptedPrompts.h"
#include "support/TotalsWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace accounts;

namespace {

const QString kStore2 = QStringLiteral("80009");

// Each test starts from the same data: three purchase documents of one supplier and two sales
// records, both matched to purchase IN1. Changing a quantity, price or discount here changes
// expected figures in nearly every test below.
class MoneyPfDtlTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // The rows and the periods asked for are placed from one reading of the day.
        today_ = QDate::currentDate();
        // Three days back lies well inside the 30 days of recent(), so neither end of the period
        // decides the outcome.
        day_ = QDateTime(today_.addDays(-3), QTime(10, 0));
        store_ = core::G().Gs_StoreNo;
        core::G().Gi_StoreCnt = 1;
        exec("insert into wq_client(store_no,id,ctype,name,cclass) values(:s,6,'P','人民供应社','A类')");
        exec("insert into wq_client(store_no,id,ctype,name,cclass) values(:s,5,'C','新华''书店','分店')");
        // Client number 5 exists in both stores under different names, so a client lookup by id
        // alone, without the store, would find two rows.
        exec("insert into wq_client(store_no,id,ctype,name,cclass) values(:s2,5,'C','分店客户','分店')");
        // Purchases: 10 of book 1 at 5.00 less 40%, 4 of book 2, and 2 of book 1 sent back.
        auto in = [this](const char* no, int book, const char* kind, int num, double price, double disc) {
            exec("insert into "
                 "wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,discount,"
                 "book_num,money_m,money_s,ctype,client_id,sts_time) "
                 "values(:s,:o,1,:b,:n,'978','商务',:p,:d,:q,"
                 ":m,:ms,:k,6,:t)",
                 {{"o", QLatin1String(no)},
                  {"b", book},
                  {"n", QStringLiteral("书%1").arg(book)},
                  {"p", price},
                  {"d", disc},
                  {"q", num},
                  {"m", num * price},
                  {"ms", num * price * disc},
                  {"k", QLatin1String(kind)},
                  {"t", day_}});
        };
        in("IN1", 1, "I", 10, 5, 0.6);
        in("IN2", 2, "I", 4, 8, 0.5);
        // A return is stored with a positive quantity and kind B; the purchase statement has to
        // subtract it. Book 1 thus counts 10 - 2 = 8 copies.
        in("RB1", 1, "B", 2, 5, 0.6);
        // 3 copies sold at 5.00 less 20%; 1 copy sold by the branch long ago.
        match(store_, "S1", 3, day_);
        // This sale differs from S1 in both store and age, 403 days before today, so the default
        // criteria leave it out and a test must widen them to see it.
        match(kStore2, "S9", 1, day_.addDays(-400));
    }
    void match(const QString& outStore, const char* no, int num, const QDateTime& date) {
        exec("insert into "
             "jx_moneypfmemo(book_id,book_name,in_store_no,in_order_no,in_seq_no,in_order_date,in_ctype,"
             "in_book_num,in_price,in_discount,in_client_id,out_store_no,out_order_no,out_seq_no,out_order_"
             "date,"
             "out_ctype,out_book_num,out_price,out_discount,out_client_id,cal_time) "
             "values(1,'书1',:s,'IN1',1,:t,"
             "'I',10,5,0.6,6,:os,:o,1,:d,'S',:n,5,0.8,5,:d)",
             {{"os", outStore}, {"o", QLatin1String(no)}, {"n", num}, {"t", day_}, {"d", date}});
    }
    // Adds both store numbers to the parameters, so statements can use :s and :s2 without passing
    // them. A caller's own value under either name is overwritten, which is why match() passes the
    // sale's store as :os.
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", store_);
        p.insert("s2", kStore2);
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // The criteria the tests start from: the current store, with sales and purchases both limited
    // to the last 30 days through the end of today. It returns a fresh copy, so a test can change
    // it freely.
    MoneyPfCriteria recent() const {
        MoneyPfCriteria c;
        c.queryStore = store_;
        c.outFrom = c.inFrom = QDateTime(today_.addDays(-30), QTime(0, 0));
        c.outTo = c.inTo = core::PeriodEnd(today_);
        return c;
    }
    // Rows of a statement as "field=value" joined per row, the fields given.
    QStringList rows(const core::SqlCondition& sql, std::initializer_list<const char*> fields) {
        db::Dataset ds;
        ds.setSql(sql.text);
        ds.setParams(sql.params);
        ds.open();
        QStringList out;
        // Rows are kept in the order the statement delivers them, so comparisons check sorting
        // too. Values are trimmed, so padding in a text column does not matter.
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList v;
            for (const char* f : fields)
                v << ds.asString(QLatin1String(f)).trimmed();
            out << v.join(u'/');
        }
        return out;
    }
    QDate today_;
    QDateTime day_; // the purchases' and the recent sale's
    QString store_;
};

} // namespace

TEST_F(MoneyPfDtlTest, DetailRecordsCarryTheirAmountsAndTheSumsAgree) {
    EXPECT_EQ(rows(MoneyPfDetailSql(recent()), {"out_order_no", "out_book_num", "out_money_m", "out_money_s",
                                                "out_money_cost", "out_money_pf"}),
              QStringList{"S1/3/15/12/9/3"});
    const QVariantMap sums =
        db::ReadTotals(WQdb(), MoneyPfDetailSumSql(recent()).text, MoneyPfDetailSumSql(recent()).params);
    // The map's keys are case-sensitive, and the totals come back under upper-case column names.
    EXPECT_DOUBLE_EQ(sums.value("OUT_MONEY_S").toDouble(), 12);
    EXPECT_DOUBLE_EQ(sums.value("OUT_MONEY_COST").toDouble(), 9);
    EXPECT_DOUBLE_EQ(sums.value("OUT_MONEY_PF").toDouble(), 3);
    EXPECT_EQ(sums.value("IN_BOOK_NUM").toInt(), 10);

    // 仅查合计: the list stays empty, the sums are the same.
    MoneyPfCriteria totals = recent();
    totals.onlyTotals = true;
    EXPECT_TRUE(rows(MoneyPfDetailSql(totals), {"seq_no"}).isEmpty());
    // An empty list alone could still come from a full scan; the count of zero requires that the
    // statement reads no records at all.
    EXPECT_EQ(test::RecordReads(WQdb(), [&] { rows(MoneyPfDetailSql(totals), {"seq_no"}); }), 0);
    EXPECT_EQ(db::ReadTotals(WQdb(), MoneyPfDetailSumSql(totals).text, MoneyPfDetailSumSql(totals).params),
              sums);

    // A sale order number finds its records whatever the periods and the store.
    MoneyPfCriteria byNumber = recent();
    byNumber.outOrderNo = QStringLiteral("S9");
    EXPECT_EQ(rows(MoneyPfDetailSql(byNumber), {"out_store_no", "out_order_no"}),
              QStringList{kStore2 + "/S9"});

    // Sorted by a field of the list, descending; an unknown field falls back to the first.
    MoneyPfCriteria sorted = byNumber;
    sorted.outOrderNo.clear();
    // Without a start date the old sale S9 qualifies as well, which gives two records to sort.
    sorted.outFrom.reset();
    sorted.storeTickShown = true;
    // The field is given in upper case on purpose: the name is matched whatever its case.
    sorted.orderField = QStringLiteral("OUT_ORDER_NO");
    sorted.descending = true;
    EXPECT_EQ(rows(MoneyPfDetailSql(sorted), {"out_order_no"}), (QStringList{"S9", "S1"}));
    // The field name cannot be bound as a parameter, so text that is not a known field must never
    // reach the statement. The descending order is kept on the fallback.
    sorted.orderField = QStringLiteral("out_order_no; drop table wq_sell");
    EXPECT_TRUE(MoneyPfDetailSql(sorted).text.endsWith(QStringLiteral(" order by 1 desc")));
}

TEST_F(MoneyPfDtlTest, PurchaseTotalsPerSupplierAndPerTitle) {
    // One run of the purchase totals: change adjusts fresh criteria, perTitle picks the grouping.
    // For the supplier, 10 + 4 - 2 = 12 bought less 3 sold leaves 9; per title, book 1 has 8 - 3 =
    // 5 and book 2 keeps its 4.
    struct Case {
        const char* name;
        std::function<void(MoneyPfCriteria&)> change;
        bool perTitle;
        QStringList expected; // name/in/out/sub/out_s/cost/pf
    };
    const std::vector<Case> cases = {
        {"per supplier: bought 14, 2 sent back, 3 sold",
         [](MoneyPfCriteria&) {},
         false,
         {"人民供应社/12/3/9/12/9/3"}},
        {"per title: the return lowers its own title",
         [](MoneyPfCriteria&) {},
         true,
         {"书1/8/3/5/12/9/3", "书2/4/0/4/0/0/0"}},
        {"销售数 > 0 drops titles without sales",
         [](MoneyPfCriteria& c) { c.outBookNum = QStringLiteral("0"); },
         true,
         {"书1/8/3/5/12/9/3"}},
        {"a client class without sales: purchases stay, sales 0",
         [](MoneyPfCriteria& c) { c.clientClass = QStringLiteral("A类"); },
         false,
         {"人民供应社/12/0/12/0/0/0"}},
        {"another supplier class: nothing",
         [](MoneyPfCriteria& c) { c.providerClass = QStringLiteral("总发"); },
         false,
         {}},
    };
    for (const Case& k : cases) {
        MoneyPfCriteria c = recent();
        k.change(c);
        EXPECT_EQ(rows(MoneyPfPurchaseSql(c, k.perTitle),
                       {k.perTitle ? "book_name" : "name", "in_book_num", "out_book_num", "sub_book_num",
                        "out_money_s", "out_money_cost", "out_money_pf"}),
                  k.expected)
            << k.name;
    }
    // Without detailed costing records the purchases are still listed, with no sales.
    exec("delete from jx_moneypfmemo");
    EXPECT_EQ(rows(MoneyPfPurchaseSql(recent(), false), {"name", "in_book_num", "out_book_num"}),
              QStringList{"人民供应社/12/0"});
    EXPECT_TRUE(rows(MoneyPfDetailSql(recent()), {"seq_no"}).isEmpty());
    EXPECT_TRUE(rows(MoneyPfClientSql(recent()), {"id"}).isEmpty());
}

TEST_F(MoneyPfDtlTest, ClientTotalsMatchNamesWithQuotesAndTypedNumbersAreChecked) {
    MoneyPfCriteria c = recent();
    // The quote is part of the name searched for, so the statement breaks or finds nothing if the
    // text is not passed on intact.
    c.nameMatch = QStringLiteral("新华'");
    c.matchMode = QStringLiteral("左匹配");
    EXPECT_EQ(rows(MoneyPfClientSql(c), {"id", "name", "out_money_s", "out_book_num"}),
              QStringList{"5/新华'书店/12/3"});
    c.matchMode = QStringLiteral("不包含");
    // The only client with a sale in the period has the text in its name, so excluding it leaves
    // nothing.
    EXPECT_TRUE(rows(MoneyPfClientSql(c), {"id"}).isEmpty());

    struct Typed {
        const char* bookId;
        const char* outNum;
        const char* message; // empty: accepted
    } const typed[] = {{"12", "3", ""},
                       {"12a", "", "书目编号“12a”不是有效的数字"},
                       {"", "三", "销售数“三”不是有效的数字"},
                       {" 7 ", " 0 ", ""}};
    // Spaces around a number are accepted, as is an empty field; letters and Chinese numerals are
    // refused with a message naming the field and the text typed.
    for (const Typed& t : typed) {
        MoneyPfCriteria k = recent();
        k.bookId = QString::fromUtf8(t.bookId);
        k.outBookNum = QString::fromUtf8(t.outNum);
        EXPECT_EQ(CheckMoneyPfCriteria(k), QString::fromUtf8(t.message)) << t.bookId << " " << t.outNum;
    }
}

TEST_F(MoneyPfDtlTest, SqlServerTextUsesItsOwnConditionalSums) {
    const QString kept = core::G().Gs_DbType;
    // The type is switched only while the text is built, and the statement is never run, since the
    // test database speaks another dialect. It is put back before the checks so later tests do not
    // inherit it.
    core::G().Gs_DbType = QStringLiteral("Mssql");
    const QString text = MoneyPfPurchaseSql(recent(), true).text;
    core::G().Gs_DbType = kept;
    EXPECT_TRUE(text.contains(QStringLiteral("case when a.ctype='I' then a.book_num else -a.book_num end")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("isnull(x.out_n,0)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("iif("))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("coalesce("))) << text.toStdString();
}

TEST_F(MoneyPfDtlTest, WindowQueriesShowsSumsAndAnotherStoreDropsTheClient) {
    // The store count and the second store are set before the window is created, and the tick is
    // then expected to be on.
    core::G().Gi_StoreCnt = 2;
    exec("insert into wq_store(id,store_no,store_name,remark) values(9,:s2,'分店','')");
    TFM_MoneyPfDtl f;
    ASSERT_TRUE(f.cbx_store->isChecked());
    f.BitBtn2->click();
    EXPECT_EQ(f.TQ_ListMemo.loadedCount(), 1);
    // The sums are filled in separately from the list, so they are read only after the wait
    // succeeds.
    ASSERT_TRUE(test::WaitForTotals(f.Totals));
    EXPECT_EQ(f.SumTexts().mid(0, 4), (QStringList{"15.00", "12.00", "9.00", "3.00"}));

    f.cb_SeleType->setCurrentIndex(1);
    f.BitBtn2->click();
    EXPECT_EQ(f.TQ_ClientList.recordCount(), 1);
    EXPECT_EQ(f.SumTexts()[4], QString()); // client totals have no purchase side

    f.Et_BookID->setText(QStringLiteral("12a"));
    f.BitBtn2->click();
    // Exactly one message also shows that the two queries before raised none, and it guards the
    // index below.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral("书目编号“12a”不是有效的数字"));

    f.cbx_ClientOut->setChecked(true);
    // A click toggles the tick, so this turns it off only because it was checked to be on at the
    // start.
    f.cbx_store->click(); // off: the current store again, and the client tick goes
    EXPECT_FALSE(f.cbx_ClientOut->isChecked());
}
