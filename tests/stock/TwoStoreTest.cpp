// Actions of the own store beside a second store's catalogue, stock, counts, vouchers and
// prepaid rows: the other store's rows stay as they were.
#include "core/Period.h"
#include "stock/BookAnalysis.h"
#include "stock/LibQueryForm.h"
#include "stock/OrderActions.h"
#include "stock/OrderFind.h"
#include "stock/StockCheck.h"
#include "stock/StockTaking.h"
#include "stock/StockWork.h"
#include "stock/TwoStoreFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>

using namespace stock;

namespace {

class StoresApartTest : public test::TwoStoreTest {};

TEST_F(StoresApartTest, DeletingEveryListedCountLineKeepsOtherStoresLines) {
    const QStringList before = otherStoreRows();
    TLibQueryForm f(true);
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.DateTimePicker2->setDate(countTime().date());
    f.DateTimePicker3->setDate(countTime().date());
    f.cb_CheckRecType->setCurrentText(kRecAll);
    f.cbx_store->setChecked(false);
    ASSERT_TRUE(f.BitBtn2Click());
    ASSERT_EQ(f.TQ_LibQuery.rowCount(), 4) << "the list shows both stores' lines";
    f.cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    f.Btn_DelCheckRecClick();
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where store_no=:s", {{"s", store_}}), 0);
    EXPECT_EQ(otherStoreRows(), before);
}

TEST_F(StoresApartTest, DeletingAMembersRetailSaleTakesOnlyItsOwnStoresPrepaidRows) {
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,ctype,client_id,order_date,money_m,money_s,money_no,"
        "invoice_mno,book_sum,rec_num,other_fee,print_num,trans_flag,sts,operator,discount,remark,"
        "mode_id,cal_flag,sts_time) values(:s,'S1','S',1,current_timestamp,24,24,0,0,0,0,0,0,'0','0',"
        "'管理员',1,'零售单',1,'0',current_timestamp)",
        {{"s", store_}});
    const QStringList before = otherStoreRows();
    QueriedDocument d;
    d.kind = 8;
    d.storeNo = store_;
    d.orderNo = QStringLiteral("S1");
    d.stsTime =
        WQdb().scalar("select sts_time from wq_sell where store_no=:s and order_no='S1'", {{"s", store_}});
    DeleteOptions o;
    o.useMemberPrepay = true;
    DeleteOrder(d, o);
    EXPECT_EQ(scalarInt("select count(*) from jx_payother where store_no=:s", {{"s", store_}}), 0);
    EXPECT_EQ(otherStoreRows(), before);
}

// Every zeroing scope of an ending, and the low limits, touch the own store's rows only, also
// where the other store holds the same books, classes, publishers and warehouses.
TEST_F(StoresApartTest, EndingAStockTakingAndLowLimitsKeepToTheOwnStore) {
    const QStringList before = otherStoreRows();
    struct Case {
        const char* what;
        ZeroScope scope;
        const char* value;
        int lib;
    } const cases[] = {
        {"whole stock", ZeroScope::All, "", 0},
        {"one warehouse", ZeroScope::ByLib, "", 1},
        {"own class", ZeroScope::BySelfClass, "文学", 0},
        {"business class", ZeroScope::ByBusiClass, "图书", 0},
        {"publisher", ZeroScope::ByPublish, "人民", 0},
        {"class and warehouse", ZeroScope::BySelfClassAndLib, "教辅", 2},
    };
    for (const bool perStore : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            WQdb().execSql("update wq_libup set lib=7 where store_no=:s", {{"s", store_}});
            EndRequest r;
            r.StoreNo = store_;
            r.Operator = QStringLiteral("管理员");
            r.Scope = c.scope;
            r.ClassValue = QString::fromUtf8(c.value);
            r.LibNo = c.lib;
            r.BookPerStore = perStore;
            r.ConfirmedLines = OpenLineIds(WQdb(), store_);
            EndStockTaking(WQdb(), r);
            EXPECT_GT(scalarInt("select count(*) from wq_libup where store_no=:s and lib=0", {{"s", store_}}),
                      0);
            EXPECT_EQ(otherStoreRows(), before);
        }
    SetLowLimits(WQdb(), {{store_, 1, 1, 3}, {store_, 2, 2, 9}});
    EXPECT_EQ(scalarInt("select lib_low from wq_libup where store_no=:s and book_id=2 and lib_no=2",
                        {{"s", store_}}),
              9);
    EXPECT_EQ(otherStoreRows(), before);
}

// The stock query of one store joins each stock row with that store's own card only: a book
// id both stores use is listed once per warehouse, at its own store's price.
TEST_F(StoresApartTest, TheStockQueryOfAStoreTakesItsOwnCards) {
    core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
    WQdb().execSql("update wq_bookinfo set price=99 where store_no=:s", {{"s", other_}});
    WQdb().execSql("update wq_libup set lib=500 where store_no=:s", {{"s", other_}});
    TLibQueryForm f(false);
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.cbx_store->setChecked(true);
    f.cb_storeList->setCurrentIndex(f.cb_storeList->findText(store_, Qt::MatchStartsWith));
    prompts->answer(ui::Answer::Yes); // no criteria: the whole store is listed
    ASSERT_TRUE(f.BitBtn2Click());
    f.TQ_LibQuery.loadAll();
    ASSERT_EQ(f.TQ_LibQuery.rowCount(), 6);
    for (int r = 0; r < f.TQ_LibQuery.rowCount(); ++r) {
        EXPECT_NE(f.TQ_LibQuery.value(r, f.TQ_LibQuery.fieldIndex("price")).toDouble(), 99) << r;
        EXPECT_NE(f.TQ_LibQuery.value(r, f.TQ_LibQuery.fieldIndex("lib")).toInt(), 500) << r;
    }
}

// Vouchers keep to the chosen store with 分店 ticked and list every store's without it; the
// period takes a voucher stamped at its first instant.
TEST_F(StoresApartTest, VouchersListedWithTheStoreTickedAreTheStoresOwn) {
    OrderFindCriteria c;
    c.kind = 4; // 销售收款单
    c.storeNo = store_;
    c.from = core::PeriodStart(countTime().date());
    c.to = core::PeriodEnd(countTime().date());
    WQdb().execSql("update wq_pay set order_date=:t where store_no=:s", {{"t", c.from}, {"s", store_}});
    auto listed = [&] {
        const OrderFindSql sql = BuildOrderFindSql(c);
        db::Query q = WQdb().exec(sql.list.text, sql.list.params);
        QStringList v;
        while (q.next())
            v << q.value("store_no").toString().trimmed() + u'/' + q.value("order_no").toString().trimmed();
        v.sort();
        return v;
    };
    c.storeTicked = true;
    EXPECT_EQ(listed(), QStringList{store_ + "/G1"});
    c.storeTicked = false;
    EXPECT_EQ(listed(), (QStringList{store_ + "/G1", other_ + "/G1"}));
    // A voucher's lines are its own store's, never those of the other store's voucher of its number.
    db::Query lines = WQdb().exec(BuildOrderFindSql(c).lines, {{"pr_store_no", store_}, {"pr_order", "G1"}});
    QStringList stores;
    while (lines.next())
        stores << lines.value("store_no").toString().trimmed();
    EXPECT_EQ(stores, QStringList{store_});
}

// 现有库存 of the list-value check: the own store's stock at its own prices, or every store's.
TEST_F(StoresApartTest, TheChecksStockIsTheStoresOwnWhenTicked) {
    core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
    WQdb().execSql("update wq_bookinfo set price=99 where store_no=:s", {{"s", other_}});
    CheckScope scope{store_, true, true};
    auto actual = [&] {
        for (const CheckRow& r : RunStockCheck({}, scope, core::PeriodStart(QDate(2024, 3, 1)),
                                               core::PeriodEnd(QDate(2024, 3, 31))))
            if (r.typeName == u"现有库存")
                return r;
        return CheckRow{};
    };
    EXPECT_DOUBLE_EQ(actual().quantity, 11 + 12 + 21 + 22 + 31 + 32);
    EXPECT_DOUBLE_EQ(actual().value, (11 + 12) * 30 + (21 + 22) * 10 + (31 + 32) * 23);
    scope.stockOfStore = false;
    EXPECT_DOUBLE_EQ(actual().quantity, 2 * (11 + 12 + 21 + 22 + 31 + 32));
}

// The book analysis of a store sums that store's lines and shows its own 现有库存, also when both
// stores sold the same book id.
TEST_F(StoresApartTest, TheAnalysisOfAStoreShowsItsOwnLinesAndStock) {
    for (const QString& s : {store_, other_})
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
            "discount,book_num,money_m,money_s,lib_no,ctype,sts_time,client_id,sell_num,originnumber,"
            "exch_rate) values(:s,'S1',1,1,'x','红楼梦','人民',30,1,:n,30*:n,30*:n,1,'S',:t,102,0,0,0)",
            {{"s", s}, {"n", s == store_ ? 2 : 40}, {"t", countTime()}});
    WQdb().execSql("update wq_libup set lib=500 where store_no=:s", {{"s", other_}});
    AnalysisCriteria c;
    c.kind = AnalysisKinds::Sale;
    c.storeNo = store_;
    c.libNo = 1;
    c.perStoreIds = true;
    const AnalysisSql sql = BuildAnalysisSql(c);
    db::Query q = WQdb().exec(sql.list.text, sql.list.params);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("book_num").toInt(), 2);
    EXPECT_EQ(q.value("lib").toInt(), 11);
    EXPECT_FALSE(q.next());
}

} // namespace
