/*
 * Checks the partner analysis window by filling a database with orders of known amounts and
 * comparing what the form reports. SetUp writes the partners and order heads that the tests share;
 * the test of the totals adds order lines for the two cases that are computed from lines. A test
 * picks an entry in LB_ItemSel, sets filters and clicks BitBtn5, then reads the result from
 * TQ_Client, either by partner id or in row order. The amounts differ between order kinds, so a
 * total taken from the wrong kind shows up as a wrong number.
 */
#include "masterdata/Client_AForm.h"
#include "core/BookLookup.h"
#include "masterdata/ClientAnalysis.h"

#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <map>
#include <vector>

using masterdata::TClient_AForm;

namespace {

// The figures of one partner: list, net and open values, costs and quantities of the main and
// the return kind.
struct Figures {
    // Filled by position both in figures() and in the expected tables, so the order of these
    // members must not change. Each main value is followed by its return value, and the quantities
    // come last.
    double m, backM, s, backS, no, backNo, cost, backCost;
    int num, backNum;
};

class Client_AFormTest : public test::DbTest {
protected:
    // Runs before each test, so the amounts below are the common basis of the expected numbers. A
    // changed order here changes totals in several tests at once.
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        core::G().PROFIT_CAL = "1";
        const QString s = core::G().Gs_StoreNo;
        // P rows are suppliers, C rows customers and M rows members with a member number. Partner
        // 1, used by the retail orders below, is not among the rows inserted here.
        for (auto [id, ctype, name, memberNo] :
             std::vector<std::tuple<int, const char*, const char*, const char*>>{{11, "P", "新华书店", ""},
                                                                                 {21, "C", "城东书店", ""},
                                                                                 {22, "C", "大学书店", ""},
                                                                                 {31, "M", "王五", "M001"},
                                                                                 {32, "M", "赵六", "M002"}})
            client(s, id, ctype, name, memberNo);
        // Days relative to today. The tests leave the form's period as it opens, so -1 has to fall
        // inside it and -60 outside.
        const int now = -1, old = -60;
        // Wholesale, its returns, an order before the period.
        order("wq_sell", "S1", 21, "S", now, 100, 80, 30, 60, 10);
        // Together with S1 this gives partner 21 a list value of 100 + 50 = 150, a net value of 80
        // + 40 = 120 and an open value of 30 + 0 = 30.
        order("wq_sell", "S2", 21, "S", now, 50, 40, 0, 30, 5);
        order("wq_sell", "C1", 21, "C", now, 20, 16, 16, 12, 2);
        // Wholly unpaid: open 150 equals net 150, so partner 22 adds nothing to the paid sum.
        order("wq_sell", "S3", 22, "S", now, 200, 150, 150, 100, 20);
        // The 999 amounts would swamp every total of partner 21 if the period were ignored.
        order("wq_sell", "S0", 21, "S", old, 999, 999, 999, 999, 99);
        // Retail of the walk-in customer, matched by member number.
        order("wq_sell", "R1", 1, "S", now, 30, 27, 0, 20, 3, "M001");
        order("wq_sell", "R2", 1, "S", now, 10, 9, 0, 5, 1, "M001");
        order("wq_sell", "R3", 1, "S", now, 50, 45, 0, 30, 5, "M002");
        // Has no member number, so its 70 belongs to no member and must not appear in the retail
        // result.
        order("wq_sell", "R4", 1, "S", now, 70, 70, 0, 40, 7, "");
        // Purchases and their returns, purchase and customer orders, distributions.
        order("wq_loading", "I1", 11, "I", now, 300, 210, 210, 0, 30);
        // A purchase return: partner 11 shows 300 as the main value and 30 as the return value,
        // not a difference of 270.
        order("wq_loading", "B1", 11, "B", now, 30, 21, 21, 0, 3);
        order("wq_loading", "X1", 11, "X", now, 100, 70, 70, 0, 10);
        order("wq_sell", "Y1", 22, "Y", now, 60, 45, 45, 0, 6);
        order("wq_sell", "D1", 21, "D", now, 80, 60, 60, 0, 8);
        // A return of kind K, beside the sales return C1 of kind C for the same partner. Their
        // list values, 10 and 20, tell which one the distribution entry has used.
        order("wq_sell", "K1", 21, "K", now, 10, 8, 8, 0, 1);
    }
    void client(const QString& store, int id, const char* ctype, const char* name, const char* memberNo) {
        WQdb().execSql(
            "insert into wq_client (store_no, id, ctype, name, member_no) values (:s, :id, :c, :n, :m)",
            {{"s", store}, {"id", id}, {"c", ctype}, {"n", QString::fromUtf8(name)}, {"m", memberNo}});
    }
    // Writes one order head with status '0', dated the given number of days from now. The table
    // name is put into the text because an identifier cannot be a bound value; everything that
    // varies besides it is bound.
    void order(const char* table, const char* no, int client, const char* ctype, int days, double m, double s,
               double unpaid, double cost, int num, const char* memberNo = "") {
        WQdb().execSql(
            QString("insert into %1 (store_no, order_no, client_id, order_date, book_sum, money_m, money_s, "
                    "money_no, money_pf, ctype, client_ono, sts) values (:s, :o, :c, :d, :n, :m, :ms, :no, "
                    ":pf, :t, :ono, '0')")
                .arg(table),
            {{"s", core::G().Gs_StoreNo},
             {"o", no},
             {"c", client},
             {"d", QDateTime::currentDateTime().addDays(days)},
             {"n", num},
             {"m", m},
             {"ms", s},
             {"no", unpaid},
             {"pf", cost},
             {"t", ctype},
             {"ono", memberNo}});
    }
    // Writes one order line and derives its amounts: price 10, quantity 10 and discount 0.7 give
    // money_m 100 and money_s 70. The status time is yesterday, inside the same period as the
    // current orders.
    void line(const char* table, const char* no, int seq, int client, const char* ctype, double price,
              double discount, int num, int sold, int paid, const char* sts = "0") {
        WQdb().execSql(
            QString("insert into %1 (store_no, order_no, seq_no, client_id, ctype, price, discount, "
                    "book_num, sell_num, pay_num, money_m, money_s, sts, sts_time) values (:s, :o, :q, :c, "
                    ":t, :p, :d, :n, :sold, :paid, :m, :ms, :sts, :time)")
                .arg(table),
            {{"s", core::G().Gs_StoreNo},
             {"o", no},
             {"q", seq},
             {"c", client},
             {"t", ctype},
             {"p", price},
             {"d", discount},
             {"n", num},
             {"sold", sold},
             {"paid", paid},
             {"m", price * num},
             {"ms", price * num * discount},
             {"sts", sts},
             {"time", QDateTime::currentDateTime().addDays(-1)}});
    }
    // Indexes the rows by partner id. Two rows with the same id would collapse into one entry
    // here, so a test that cares about duplicates must also check recordCount().
    static std::map<int, Figures> figures(const db::Dataset& d) {
        std::map<int, Figures> out;
        for (int r = 0; r < d.recordCount(); ++r) {
            auto v = [&](const char* f) { return d.valueAt(r, d.fieldIndex(f)).toDouble(); };
            out[int(v("id"))] = {v("tmoney_m"),          v("tbackmoney_m"),    v("tmoney_s"),
                                 v("tbackmoney_s"),      v("tmoney_no"),       v("tbackmoney_no"),
                                 v("tmoney_cost"),       v("tbackmoney_cost"), int(v("tbook_num")),
                                 int(v("tbackbook_num"))};
        }
        return out;
    }
    // Shares its name with the helper that inserts an order; the argument types select between
    // them. It keeps the row order, which the map from figures() loses.
    static std::vector<int> order(const db::Dataset& d) {
        std::vector<int> ids;
        for (int r = 0; r < d.recordCount(); ++r)
            ids.push_back(d.valueAt(r, d.fieldIndex("id")).toInt());
        return ids;
    }
};

// Equal sizes plus every wanted id being present mean that the two id sets are the same. A failed
// ASSERT leaves only this function, so the calling test goes on with its next case.
void expectFigures(const std::map<int, Figures>& got, const std::map<int, Figures>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (const auto& [id, w] : want) {
        ASSERT_TRUE(got.count(id)) << what << " partner " << id;
        const Figures& g = got.at(id);
        const double gv[] = {g.m,      g.backM, g.s,        g.backS,       g.no,
                             g.backNo, g.cost,  g.backCost, double(g.num), double(g.backNum)};
        // Must list the members in the same order as gv, since the loop compares by index and the
        // index is what a failure message names.
        const double wv[] = {w.m,      w.backM, w.s,        w.backS,       w.no,
                             w.backNo, w.cost,  w.backCost, double(w.num), double(w.backNum)};
        for (int i = 0; i < 10; ++i)
            EXPECT_DOUBLE_EQ(gv[i], wv[i]) << what << " partner " << id << " figure " << i;
    }
}

} // namespace

// The grid learns its columns from a statement that finds nothing: it reads none of the orders
// or partners, whatever the entry.
TEST_F(Client_AFormTest, TheColumnsStatementReadsNothing) {
    using namespace masterdata;
    for (int entry : {Purchase, Wholesale, Retail}) {
        AnalysisCriteria c;
        c.entry = entry;
        c.storeNo = core::G().Gs_StoreNo;
        c.emptyResult = true;
        const core::SqlCondition sql = BuildAnalysisSql(c);
        db::Dataset d;
        // Opens the dataset and expects a count of 0 record reads, which is stricter than an empty
        // result: a statement could scan all orders and still return no rows.
        EXPECT_EQ(test::RecordReadsToOpen(WQdb(), d, sql.text, sql.params), 0) << entry;
        EXPECT_EQ(d.recordCount(), 0) << entry;
        // The column must be there although no row is, because the grid takes its columns from
        // this result.
        EXPECT_GE(d.fieldIndex("tsubmoney_pf"), 0) << entry;
    }
}

// Runs each entry of the list against the same data. The expected figures are the sums of the
// orders in SetUp, except in the two cases with special set, which are computed from the lines
// added here.
TEST_F(Client_AFormTest, TotalsPerKindAndPartner) {
    // Two copies at 10 give 20, and at discount 0.75 give 15. The head of Y1 says 60 and 45, so
    // the numbers show whether the lines or the head were read.
    line("wq_sellmemo", "Y1", 1, 22, "Y", 10, 0.75, 2, 0, 0);
    line("wq_sellmemo", "Y1", 2, 22, "Y", 10, 0.75, 0, 0, 0); // nothing open on this line
    line("wq_loadmemo", "I1", 1, 11, "I", 10, 0.7, 10, 4, 1);
    line("wq_loadmemo", "B1", 1, 11, "B", 10, 0.7, 2, 0, 0);
    struct Case {
        const char* what;
        // The row number in LB_ItemSel, which decides the order kinds that are totalled. The two
        // flags are the states of cbx_NoComeList and cbx_DistBack.
        int entry;
        bool special, distBack;
        std::map<int, Figures> want;
    };
    const Case cases[] = {
        {"wholesale, without the walk-in customer and the order before the period",
         1,
         false,
         false,
         {{21, {150, 20, 120, 16, 30, 16, 90, 12, 15, 2}}, {22, {200, 0, 150, 0, 150, 0, 100, 0, 20, 0}}}},
        {"purchases and purchase returns", 0, false, false, {{11, {300, 30, 210, 21, 210, 21, 0, 0, 30, 3}}}},
        {"purchase orders have no return kind", 2, false, false, {{11, {100, 0, 70, 0, 0, 0, 0, 0, 10, 0}}}},
        {"customer orders", 3, false, false, {{22, {60, 0, 45, 0, 0, 0, 0, 0, 6, 0}}}},
        {"distribution with sales returns", 4, false, false, {{21, {80, 20, 60, 16, 60, 16, 0, 0, 8, 2}}}},
        {"distribution with distribution returns",
         4,
         false,
         true,
         {{21, {80, 10, 60, 8, 60, 8, 0, 0, 8, 1}}}},
        {"retail per member",
         5,
         false,
         false,
         {{31, {40, 0, 36, 0, 0, 0, 25, 0, 4, 0}}, {32, {50, 0, 45, 0, 0, 0, 30, 0, 5, 0}}}},
        {"customer orders not arrived: lines with copies",
         3,
         true,
         false,
         {{22, {20, 0, 15, 0, 0, 0, 0, 0, 2, 0}}}},
        {"supplier stock from the purchase lines",
         0,
         true,
         false,
         {{11, {100, 20, 70, 14, 50, 14, 0, 0, 10, 2}}}},
    };
    for (const Case& c : cases) {
        // A new form for each case, so that no check box or entry carries over from the case
        // before.
        TClient_AForm f;
        f.LB_ItemSel->setCurrentRow(c.entry);
        f.cbx_NoComeList->setChecked(c.special);
        f.cbx_DistBack->setChecked(c.distBack);
        f.BitBtn5->click();
        expectFigures(figures(f.TQ_Client), c.want, c.what);
    }
}

// Follows one form through several queries; entry, sort field and direction stay as set until a
// later step changes them.
TEST_F(Client_AFormTest, ComputedColumnsFooterAndSort) {
    TClient_AForm f;
    f.LB_ItemSel->setCurrentRow(1);
    f.BitBtn5->click();
    ASSERT_EQ(order(f.TQ_Client), (std::vector<int>{22, 21})) << "码洋, descending";
    ASSERT_TRUE(f.TQ_Client.locate("id", 21));
    auto v = [&](const char* field) { return f.TQ_Client.value(field).toDouble(); };
    // Returns are taken off the main value: 150 - 20 = 130 list, 120 - 16 = 104 net and 30 - 16 =
    // 14 open. The paid value is net less open, 104 - 14 = 90.
    EXPECT_DOUBLE_EQ(v("tsubmoney_m"), 130);
    EXPECT_DOUBLE_EQ(v("tsubmoney_s"), 104);
    EXPECT_DOUBLE_EQ(v("tsubmoney_no"), 14);
    EXPECT_DOUBLE_EQ(v("tsubmoneypay"), 90);
    EXPECT_DOUBLE_EQ(v("tmoney_pf"), 30);
    EXPECT_DOUBLE_EQ(v("tbackmoney_pf"), -28);
    EXPECT_DOUBLE_EQ(v("tsubmoney_cost"), 102);
    EXPECT_DOUBLE_EQ(v("tsubmoney_pf"), 2);
    EXPECT_DOUBLE_EQ(v("tsubbook_num"), 13);
    // The footer adds up both partners: 130 + 200 = 330, 104 + 150 = 254, 14 + 150 = 164 and 90 +
    // 0 = 90.
    EXPECT_DOUBLE_EQ(f.Money_M_Sum(), 330);
    EXPECT_DOUBLE_EQ(f.Money_S_Sum(), 254);
    EXPECT_DOUBLE_EQ(f.Money_NO_Sum(), 164);
    EXPECT_DOUBLE_EQ(f.Money_Pay_Sum(), 90);

    // Partner 21 has returns of 20 and partner 22 has none, so the order is the reverse of the one
    // by list value.
    f.cb_Order->setCurrentText("退货码洋");
    f.BitBtn5->click();
    EXPECT_EQ(order(f.TQ_Client), (std::vector<int>{21, 22})) << "by the returns, descending";
    f.cbx_OrderSel->setChecked(true);
    f.BitBtn5->click();
    EXPECT_EQ(order(f.TQ_Client), (std::vector<int>{22, 21})) << "ascending";
    // The ascending box is still checked from the step before.
    f.cb_Order->setCurrentText("名称");
    f.BitBtn5->click();
    EXPECT_EQ(order(f.TQ_Client), (std::vector<int>{21, 22})) << "城东 (U+57CE) before 大学 (U+5927)";

    // Margins belong to wholesale with costing only.
    f.LB_ItemSel->setCurrentRow(5);
    f.BitBtn5->click();
    ASSERT_TRUE(f.TQ_Client.locate("id", 31));
    EXPECT_TRUE(f.TQ_Client.value("tmoney_pf").isNull());
    // The trading history opens on the matching kind with the current partner.
    EXPECT_TRUE(f.Btn_History->isEnabled());
    core::BookHistoryRequest seen;
    // The opener captures a local by reference, so it is replaced by an empty one right after the
    // click; left in place it would outlive this test's variable.
    core::SetBookHistoryOpener([&seen](QWidget*, const core::BookHistoryRequest& r) -> QWidget* {
        seen = r;
        return nullptr;
    });
    f.Btn_HistoryClick();
    core::SetBookHistoryOpener({});
    EXPECT_EQ(seen.selType, 8);
    EXPECT_EQ(seen.clientId, 31);
    EXPECT_TRUE(seen.clientName.startsWith("31-"));
}

// Member M001 exists in both stores under the same id. Matching by member number alone would pair
// each retail order with two partner rows and turn 40 into 80.
TEST_F(Client_AFormTest, MemberKnownInSeveralStoresIsCountedOnce) {
    WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, '80002', '分店', '')");
    client("80002", 31, "M", "王五", "M001");
    core::G().Gi_StoreCnt = 2;
    TClient_AForm f;
    f.LB_ItemSel->setCurrentRow(5);
    f.BitBtn5->click();
    expectFigures(figures(f.TQ_Client),
                  {{31, {40, 0, 36, 0, 0, 0, 25, 0, 4, 0}}, {32, {50, 0, 45, 0, 0, 0, 30, 0, 5, 0}}},
                  "every store's retail orders");
    // figures() would hide a second row for the same partner, so the rows are counted as well.
    EXPECT_EQ(f.TQ_Client.recordCount(), 2);
    // The store count is global state that this fixture's SetUp does not reset.
    core::G().Gi_StoreCnt = 1;
}

// The typed text is compared as a literal part of the name. Were it pasted into the statement, its
// quotes would end the literal and the condition would hold for every partner, giving rows instead
// of none.
TEST_F(Client_AFormTest, TypedFiltersAreBound) {
    TClient_AForm f;
    f.LB_ItemSel->setCurrentRow(1);
    f.Et_CName_Simi->setText("城东' or '1'='1");
    f.BitBtn5->click();
    EXPECT_EQ(f.TQ_Client.recordCount(), 0);
    f.Et_CName_Simi->setText("城东");
    f.cb_OrderSts->setCurrentText("已核");
    f.BitBtn5->click();
    EXPECT_EQ(f.TQ_Client.recordCount(), 0) << "status 8 matches no order";
    // The orders in SetUp carry status '0', which is what this choice selects; the name filter
    // typed above still applies and leaves out partner 22.
    f.cb_OrderSts->setCurrentText("正常");
    f.BitBtn5->click();
    EXPECT_EQ(order(f.TQ_Client), std::vector<int>{21});
}
