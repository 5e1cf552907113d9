/*
 * These tests run the exchange of orders and payment vouchers between a branch database and a head
 * store database, and check what each run leaves at both ends. A case writes rows with addOrder or
 * plain SQL, sets options_, calls run or exchange::TransPay, then reads back the copies, their
 * lines, the stock, the trans_flag at the source and the reported lines. The flag decides whether
 * a later run takes an order again, so it is checked together with the copy. The fixture's
 * options_ and report_ live through a whole test, so a loop over cases has to reset what an
 * earlier row left in them.
 */
#include "exchange/OrderExchange.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "exchange/Fm_NetTrans.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <QDate>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

using exchange::OrderOptions;
using exchange::TransContext;

namespace {

// Both numbers become parts of counter and setting names, such as CLIENTR00009 and
// STORE_ORDERHEAD_00001. Some tests spell those names out in full, so a changed number has to be
// changed there too.
const QString kOwn = QStringLiteral("00001");
const QString kCentre = QStringLiteral("00009");

// Partner counters of this branch: the head store as its supplier and client here, and the
// branch as the head store's client and supplier there.
constexpr int kProviderL = 11, kClientL = 12, kClientR = 21, kProviderR = 22;

// In some tables lib is only a filler: the test writes the destination's warehouse over it before
// it books the line.
struct Line {
    int book;
    int qty;
    int lib;
};

// WQdb() stands for the branch and peer_ for the head store. Both hold rows of several stores,
// which is why most checks name a store_no and many cases plant rows of a third store first.
class OrderExchangeTest : public test::DbTest {
protected:
    // Every order, line and stock row at both sites, for a case that starts afresh.
    void clearOrdersAtBothSites() {
        // Rows of all stores go, so a third store's orders planted by one case cannot leak into
        // the next. Titles, counters, log entries and settings stay; a case that changes those has
        // to put them back itself.
        for (db::Connection* db : {&WQdb(), &peer_->db()})
            for (const char* t : {"wq_sell", "wq_sellmemo", "wq_loading", "wq_loadmemo", "wq_libup"})
                db->execSql(QStringLiteral("delete from ") + t);
    }

    void SetUp() override {
        test::DbTest::SetUp();
        // The same own store and warehouse go into the globals here and into the context and
        // options below. Warehouse 4 is therefore where downloaded orders land by default.
        core::G().Gs_StoreNo = kOwn;
        core::G().Gi_LibNo = 4;
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
        options_.centreNo = kCentre;
        options_.libNo = 4;
        // The four partner numbers differ, so a copy that read the wrong counter shows up as a
        // wrong client_id. For example, a kind 3 download takes the head store's sales to client
        // 21 and files them here as stock-in from supplier 11.
        setCounter(WQdb(), "PROVIDERL" + kCentre, kProviderL);
        setCounter(WQdb(), "CLIENTL" + kCentre, kClientL);
        setCounter(WQdb(), "CLIENTR" + kCentre, kClientR);
        setCounter(WQdb(), "PROVIDERR" + kCentre, kProviderR);
        // This head goes in front of the order number when an order changes sites under a new
        // number: N1 becomes HN1. An order of kind 0 or 1 going up keeps plain N1.
        core::SetConfigValue("ORDERHEAD" + kCentre, "H");
        // Uploaded orders of kinds 2 and 3 book their lines in warehouse 3 of the head store,
        // whatever warehouse the branch's lines name.
        core::SetConfigValue("TRANS_UPDESCLIBNO", "3");
    }
    // The head store's titles of the books the orders name: no line goes either way on a number it
    // has no title of.
    void headHoldsTheTitles() {
        // addOrder builds a line's ISBN from the same prefix and number, so line and title agree
        // on the book. Number 8 has no title here, which the test of a number the head lacks
        // relies on.
        for (int id = 1; id <= 7; ++id)
            peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,:id,:i,:n)",
                                {{"s", kCentre},
                                 {"id", id},
                                 {"i", test::Ean13("978750", id)},
                                 {"n", QStringLiteral("红楼梦%1").arg(id)}});
    }
    void TearDown() override {
        // The head store's site goes before the base fixture is torn down, the reverse of the
        // order in SetUp.
        peer_.reset();
        test::DbTest::TearDown();
    }
    TransContext sides(bool download) {
        TransContext ctx;
        // The first pair is source and destination and is swapped for a download. The second pair
        // keeps branch and head store in their places, so code that needs a certain site does not
        // depend on the direction.
        ctx.sides = {&WQdb(), &peer_->db(), &WQdb(), &peer_->db()};
        if (download)
            std::swap(ctx.sides.source, ctx.sides.desc);
        ctx.ownStore = kOwn;
        // The callback holds a pointer to the fixture, so a context must not outlive the test.
        // Lines are appended, run after run, until the test clears report_.
        ctx.report = [this](const QString& line) { report_ << line; };
        return ctx;
    }
    // store is the store the call names, which is not always the store the orders are filed under:
    // an upload of kind 2 or 3 names the head store while the branch's orders carry 00001. A
    // context passed in must already have its sides set for the same direction as download.
    void run(bool download, const QString& store, int kind, const TransContext* ctx = nullptr) {
        options_.download = download;
        // The conditional expression makes a copy of a context passed in. Its callbacks still
        // reach the caller's variables, because they captured those by reference.
        exchange::TransOrder(ctx ? *ctx : sides(download), options_, store, kind);
    }
    // Updates first and inserts only where no row was hit, so a counter can be set again without a
    // second row of its name.
    static void setCounter(db::Connection& c, const QString& name, int v) {
        if (c.execSql("update wq_maxid set max_id=:v where ctype=:c", {{"v", v}, {"c", name}}) == 0)
            c.execSql("insert into wq_maxid(ctype,max_id) values(:c,:v)", {{"v", v}, {"c", name}});
    }
    // Writes one order with its lines and nothing else: stock is not touched, so a test that
    // stages an order as already taken in has to add the wq_libup rows itself. sales picks the
    // sale tables or the stock-in tables. A negative recNum stands for the number of lines; an
    // explicit one lets the head announce more lines than are there.
    static void addOrder(db::Connection& c, bool sales, const QString& store, const QString& no, int client,
                         const QString& ctype, const std::vector<Line>& lines, const QString& flag = "0",
                         const QString& date = "2026-12-01 10:00:00", int recNum = -1) {
        const QString head = sales ? "wq_sell" : "wq_loading";
        const QString memo = sales ? "wq_sellmemo" : "wq_loadmemo";
        // Several values are there to be seen changing. The remark holds a single quote, a
        // backslash and a double quote, of which only the backslash may survive the copy; money_pf
        // is 7 so that its reset to 0 shows; client_ono M001 is the number the member test looks
        // up.
        c.execSql(
            "insert into " + head +
                "(store_no,order_no,client_id,ctype,order_date,remark,money_s,money_pf,rec_num,sts,"
                "trans_flag,client_ono) values(:s,:o,:c,:k,cast(:d as timestamp),:r,100,7,:n,'0',:f,:m)",
            {{"s", store},
             {"o", no},
             {"c", client},
             {"k", ctype},
             {"d", date},
             {"r", QStringLiteral("备'注\\\"一")},
             {"n", recNum < 0 ? int(lines.size()) : recNum},
             {"f", flag},
             {"m", QStringLiteral("M001")}});
        // Line numbers run from 1 in the order of the vector. They are part of what a found copy
        // is compared by, so the order of the lines in a table row matters.
        int seq = 1;
        // The ISBN gets a blank on either side and the name and shelf get a quote, so a line
        // copied without cleaning differs from the expected text.
        for (const Line& l : lines)
            c.execSql(
                "insert into " + memo +
                    "(store_no,order_no,seq_no,book_id,isbn,book_name,book_num,lib_no,lib_position,price,"
                    "discount,client_id,ctype) values(:s,:o,:q,:b,:i,:n,:num,:lib,:pos,20,0.7,:c,:k)",
                {{"s", store},
                 {"o", no},
                 {"q", seq++},
                 {"b", l.book},
                 {"i", u' ' + test::Ean13("978750", l.book) + u' '},
                 {"n", QStringLiteral("红'楼\\梦%1").arg(l.book)},
                 {"num", l.qty},
                 {"lib", l.lib},
                 {"pos", QStringLiteral("架'A")},
                 {"c", client},
                 {"k", ctype}});
    }
    // Sums the rows and turns no row into 0, so the result cannot tell a missing stock row from an
    // empty one. Tests that care about the row itself count it separately.
    static int stock(db::Connection& c, const QString& store, int book, int lib) {
        return c
            .scalar(
                "select coalesce(sum(lib),0) from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                {{"s", store}, {"b", book}, {"l", lib}})
            .toInt();
    }
    // Trimmed, so blanks that fill up a fixed-length column do not break a comparison. A null
    // comes back as an empty string.
    static QString text(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p).toString().trimmed();
    }
    // Reads the first column of the first row as a number, so it serves for plain values such as
    // client_id as well as for counts. A null or no row reads as 0.
    static int count(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p).toInt();
    }

    std::unique_ptr<test::PeerSite> peer_;
    OrderOptions options_;
    // Nothing empties this between two runs of one test. A test that checks the second run's lines
    // by position or number has to clear it first.
    QStringList report_;
};

// One order of two lines (book 1 x3 and book 2 x2, both in warehouse 2) copied by each kind and
// direction: what it becomes at the destination and what it does to the stock there.
struct OrderCase {
    const char* name;
    bool download;
    int kind;
    bool salesSource;
    // The partner on the source order. Kinds 2 and 3 take an order only if this is the matching
    // partner; the row with partner 99 shows one that stays behind.
    int sourceClient;
    const char* sourceKind;
    // Called after options_ and DOWNADDDEFTLIBNO are back at their defaults, so a row may change
    // either without touching the next row. An empty function leaves the defaults.
    std::function<void(OrderOptions&)> setup;
    const char* newKind; // nullptr: the order is not taken
    int newClient;
    const char* newNo;
    const char* newFlag;
    int stockSign; // per line quantity: +1, -1 or 0
    // The warehouse the movement is expected in. Where stockSign is 0 it only says where nothing
    // may show.
    int stockLib;
};

const std::vector<OrderCase>& orderCases() {
    static const std::vector<OrderCase> cases = {
        {"upload 2: return becomes a sales return",
         false,
         2,
         false,
         kProviderL,
         "B",
         {},
         "C",
         kClientR,
         "HN1",
         "0",
         +1,
         3},
        {"upload 2: return as distribution return", false, 2, false, kProviderL, "B",
         [](OrderOptions& o) { o.upCovOrderType = "1"; }, "K", kClientR, "HN1", "0", +1, 3},
        {"upload 2: order becomes a customer order",
         false,
         2,
         false,
         kProviderL,
         "X",
         {},
         "Y",
         kClientR,
         "HN1",
         "0",
         0,
         3},
        {"upload 2: returns stay without UPORDERBTOC", false, 2, false, kProviderL, "B",
         [](OrderOptions& o) { o.upOrderBToC = "0"; }, nullptr, 0, "", "", 0, 0},
        {"upload 3: sale to the head store is its stock-in",
         false,
         3,
         true,
         kClientL,
         "S",
         {},
         "I",
         kProviderR,
         "HN1",
         "0",
         +1,
         3},
        {"upload 3: another partner's sale stays", false, 3, true, 99, "S", {}, nullptr, 0, "", "", 0, 0},
        {"download 3: wholesale becomes stock-in",
         true,
         3,
         true,
         kClientR,
         "S",
         {},
         "I",
         kProviderL,
         "HN1",
         "1",
         +1,
         4},
        {"download 3: own warehouses without DOWNADDDEFTLIBNO", true, 3, true, kClientR, "S",
         [](OrderOptions&) { core::SetConfigValue("DOWNADDDEFTLIBNO", "0"); }, "I", kProviderL, "HN1", "1",
         +1, 2},
        {"download 3: distribution with DOWNDISTTOIN", true, 3, true, kClientR, "D",
         [](OrderOptions& o) { o.downDistToIn = "1"; }, "I", kProviderL, "HN1", "1", +1, 4},
        {"download 3: distribution kept by DB2_TRANS", true, 3, true, kClientR, "D",
         [](OrderOptions& o) {
             o.downDistToIn = "1";
             o.db2Trans = "1";
             o.db2LibSel = "2";
         },
         "D", kProviderL, "HN1", "1", 0, 4},
        {"download 3: distribution without DOWNDISTTOIN",
         true,
         3,
         true,
         kClientR,
         "D",
         {},
         nullptr,
         0,
         "",
         "",
         0,
         0},
        {"download 1: stock-in adds", true, 1, false, 5, "I", {}, "I", 5, "HN1", "1", +1, 4},
        {"download 1: return subtracts", true, 1, false, 5, "B", {}, "B", 5, "HN1", "1", -1, 4},
        {"download 1: order to a supplier moves nothing",
         true,
         1,
         false,
         5,
         "X",
         {},
         "X",
         5,
         "HN1",
         "1",
         0,
         4},
        {"download 0: distribution subtracts", true, 0, true, 5, "D", {}, "D", 5, "HN1", "1", -1, 4},
        {"upload 0: sale as it is", false, 0, true, 5, "S", {}, "S", 5, "N1", "0", 0, 1},
        {"upload 0: sale flagged sent with TRANSFLAGMODE_SELL", false, 0, true, 5, "S",
         [](OrderOptions& o) { o.transFlagModeSell = "1"; }, "S", 5, "N1", "1", 0, 1},
        {"upload 1: return moves stock by TRANS_LIBMODESEL", false, 1, false, 5, "B",
         [](OrderOptions& o) { o.libModeSel = "1"; }, "B", 5, "N1", "0", -1, 2},
    };
    return cases;
}

} // namespace

TEST_F(OrderExchangeTest, EachKindAndDirectionMakesItsOrderAndStock) {
    headHoldsTheTitles();
    // Kept so that each row starts from the options of SetUp and not from what the row before
    // switched on.
    const OrderOptions base = options_;
    for (const OrderCase& c : orderCases()) {
        SCOPED_TRACE(c.name);
        options_ = base;
        // Set back for each row, because this setting lives outside options_ and one row turns it
        // to 0.
        core::SetConfigValue("DOWNADDDEFTLIBNO", "1");
        if (c.setup)
            c.setup(options_);
        db::Connection& source = c.download ? peer_->db() : WQdb();
        db::Connection& desc = c.download ? WQdb() : peer_->db();
        const QString sourceStore = c.download ? kCentre : kOwn;
        // Kinds 2 and 3 going up turn the order into one of the head store's own, filed under
        // 00009. Kinds 0 and 1 going up stay filed under the branch, and a download is filed under
        // the branch too.
        const QString descStore = c.download ? kOwn : (c.kind >= 2 ? kCentre : kOwn);
        // Uploaded orders move the head store's stock, whichever store they are filed under.
        const QString stockStore = c.download ? kOwn : kCentre;
        // The kind alone picks the destination tables: 0 and 2 write sales, 1 and 3 write
        // stock-in. A sale copied by kind 3 therefore changes tables, as does a return copied by
        // kind 2.
        const bool salesDesc = c.kind == 0 || c.kind == 2;
        clearOrdersAtBothSites();
        // Each upload of kind 2 or 3 is to record the branch's head anew. A row left by an earlier
        // case would let the later check pass without anything being written.
        peer_->db().execSql("delete from wq_configure where name like 'STORE_ORDERHEAD_%'");
        addOrder(source, c.salesSource, sourceStore, "N1", c.sourceClient, c.sourceKind,
                 {{1, 3, 2}, {2, 2, 2}});
        report_.clear();

        // Downloads name the head store and uploads of kinds 0 and 1 the branch, in both cases the
        // store the orders are filed under. Uploads of kinds 2 and 3 name the head store although
        // the orders are the branch's.
        run(c.download, c.download || c.kind < 2 ? sourceStore : kCentre, c.kind);

        const QString head = salesDesc ? "wq_sell" : "wq_loading";
        const QString memo = salesDesc ? "wq_sellmemo" : "wq_loadmemo";
        const QString sourceHead = c.salesSource ? "wq_sell" : "wq_loading";
        // An order that is not taken leaves no trace: no head at the destination, its flag still 0
        // and no line in the report, not even a count of 0. The flag query needs no condition,
        // since the tables were emptied and hold this one order.
        if (!c.newKind) {
            EXPECT_EQ(count(desc, "select count(*) from " + head), 0);
            EXPECT_EQ(text(source, "select trans_flag from " + sourceHead), "0");
            EXPECT_TRUE(report_.isEmpty());
            continue;
        }
        const QVariantMap key{{"s", descStore}, {"o", c.newNo}};
        EXPECT_EQ(text(desc, "select ctype from " + head + " where store_no=:s and order_no=:o", key),
                  c.newKind);
        EXPECT_EQ(count(desc, "select client_id from " + head + " where store_no=:s and order_no=:o", key),
                  c.newClient);
        // A downloaded copy arrives with 1, the value that marks a sent order. An uploaded copy
        // arrives with 0, unless transFlagModeSell asks for 1.
        EXPECT_EQ(text(desc, "select trans_flag from " + head + " where store_no=:s and order_no=:o", key),
                  c.newFlag);
        EXPECT_EQ(text(desc, "select remark from " + head + " where store_no=:s and order_no=:o", key),
                  "备注\\一")
            << "quotes go, the backslash and Chinese stay";
        EXPECT_EQ(count(desc, "select count(*) from " + memo + " where store_no=:s and order_no=:o", key), 2);
        EXPECT_EQ(text(desc,
                       "select book_name||'|'||isbn||'|'||ctype from " + memo +
                           " where store_no=:s and order_no=:o and seq_no=1",
                       key),
                  QStringLiteral("红楼\\梦1|") + test::Ean13("978750", 1) + u'|' + c.newKind);
        // When the partner changes, the head's money_pf of 7 must not travel along, and the lines
        // have to name the new partner just as the head does. Kinds 0 and 1 keep the partner, so
        // neither is checked for them.
        if (c.kind >= 2) {
            EXPECT_EQ(count(desc, "select money_pf from " + head + " where store_no=:s and order_no=:o", key),
                      0);
            EXPECT_EQ(
                count(desc, "select min(client_id) from " + memo + " where order_no=:o and store_no=:s", key),
                c.newClient);
        }
        EXPECT_EQ(stock(desc, stockStore, 1, c.stockLib), 3 * c.stockSign);
        EXPECT_EQ(stock(desc, stockStore, 2, c.stockLib), 2 * c.stockSign);
        // Counts the rows with stock in all stores and warehouses. Two books moved means exactly
        // two such rows; a movement booked to a second warehouse or store would raise the count
        // even though the two sums above are right.
        EXPECT_EQ(count(desc, "select count(*) from wq_libup where lib<>0"), c.stockSign == 0 ? 0 : 2)
            << "no other warehouse or store moves";
        EXPECT_EQ(text(source, "select trans_flag from " + sourceHead), "1");
        if (!c.download && c.kind >= 2) {
            EXPECT_EQ(
                text(peer_->db(), "select myvalue from wq_configure where name='STORE_ORDERHEAD_00001'"), "H")
                << "the head store keeps the branch's head from the first exchange";
        }
        // A run that copied something reports twice, first the heads and then the lines: 1 order
        // and 2 lines here.
        ASSERT_EQ(report_.size(), 2);
        EXPECT_TRUE(report_[0].endsWith("新增记录： 1 条")) << report_[0].toStdString();
        EXPECT_TRUE(report_[1].endsWith("新增记录： 2 条")) << report_[1].toStdString();
        // The word for download may appear only when the orders came down, so a report that names
        // the wrong direction fails.
        EXPECT_EQ(report_[0].contains("下取"), c.download);
    }
}

TEST_F(OrderExchangeTest, HeadStoreHeadForTheBranchIsKeptOnceFixed) {
    headHoldsTheTitles();
    // The branch is set up with head H, but the head store already holds Q for it. The stored
    // value wins and the order arrives as QN1; otherwise a later change of the branch's setting
    // would give the same order a second number there.
    peer_->db().execSql("insert into wq_configure(name,myvalue) values('STORE_ORDERHEAD_00001','Q')");
    addOrder(WQdb(), false, kOwn, "N1", kProviderL, "X", {{1, 1, 1}});
    run(false, kCentre, 2);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_sell where order_no='QN1'"), 1);
}

TEST_F(OrderExchangeTest, MissingCountersCopyNothing) {
    // A counter of 0 counts as missing. CLIENTR gives the partner for the copy of a kind 2 upload,
    // so without it nothing may be written, and the order keeps flag 0 instead of arriving under
    // partner 0.
    WQdb().execSql("update wq_maxid set max_id=0 where ctype=:c", {{"c", "CLIENTR" + kCentre}});
    addOrder(WQdb(), false, kOwn, "N1", kProviderL, "X", {{1, 1, 1}});
    run(false, kCentre, 2);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_sell"), 0);
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_loading"), "0");
}

TEST_F(OrderExchangeTest, FailingLineLeavesNothingOfItsOrderAndTheNextRunCopiesItOnce) {
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,1,:i,'甲')",
                        {{"s", kCentre}, {"i", test::Ean13("978", 1)}});
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 3, 2}}, "0", "2026-12-01 10:00:00");
    // The order that will fail: its first line can be written and its second cannot, so the check
    // is that the first line and its stock go again with the rest.
    addOrder(peer_->db(), true, kCentre, "N2", kClientR, "S", {{1, 5, 2}, {2, 1, 2}}, "0",
             "2026-12-02 10:00:00");
    addOrder(peer_->db(), true, kCentre, "N3", kClientR, "S", {{2, 7, 2}}, "0", "2026-12-03 10:00:00");
    // A stray line here holds the key the second order's second line needs.
    WQdb().execSql(
        "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_num) values(:s,'HN2',2,9,1)",
        {{"s", kOwn}});
    // The head's title 2 is here as its copy, which no pass recorded: that decision goes with the
    // order that made it.
    for (const auto& [site, store] : {std::pair{&WQdb(), kOwn}, std::pair{&peer_->db(), kCentre}})
        site->execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,2,:i,'乙')",
                      {{"s", store}, {"i", test::Ean13("978", 2)}});
    // The counter that records title 2 as the head's copy. It must be absent after the failed run,
    // because it was decided within the failed order, and present once after the good one.
    const QString copies = QStringLiteral("select count(*) from wq_maxid where ctype='COPYBOOK00009-2'");

    // The run ends with an exception, and the report names the order to look at. N1 came before it
    // and stays copied; N3 comes after it and is not tried in this run.
    EXPECT_THROW(run(true, kCentre, 3), exchange::TransAbort);
    EXPECT_EQ(report_, (QStringList{"下取单据有错,注意重传!", "单号:N2"}));
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading where order_no='HN1'"), 1);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading where order_no in ('HN2','HN3')"), 0);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loadmemo where order_no='HN2' and seq_no=1"), 0);
    EXPECT_EQ(stock(WQdb(), kOwn, 1, 4), 3) << "only the first order's stock";
    // The flags in the order N1, N2, N3: just the first is marked sent, so the next run begins
    // with N2.
    EXPECT_EQ(text(peer_->db(),
                   "select list(trans_flag,'') from (select trans_flag from wq_sell order by order_no)"),
              "100");
    EXPECT_EQ(count(WQdb(), copies), 0);

    // With the stray line gone its key is free, and the same call can copy what was left.
    WQdb().execSql("delete from wq_loadmemo where order_no='HN2'");
    report_.clear();
    run(true, kCentre, 3);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading"), 3);
    // One line of N1, two of N2 and one of N3. Had N1 been taken twice, or the failed try of N2
    // left something, orders, lines or stock would be higher.
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loadmemo"), 4);
    // Book 1 has 3 from N1 and 5 from N2; book 2, checked next, has 1 from N2 and 7 from N3. Both
    // make 8.
    EXPECT_EQ(stock(WQdb(), kOwn, 1, 4), 8);
    EXPECT_EQ(stock(WQdb(), kOwn, 2, 4), 8);
    // Two, not three, since N1 was flagged in the failed run and is not counted again.
    EXPECT_EQ(report_.value(0), "进货/报订表下取新增记录： 2 条");
    EXPECT_EQ(count(WQdb(), copies), 1);
}

// Any order found at the destination, not only the first of a call, whatever its kind and
// direction: whole, it is only flagged; partly there, what its lines moved is moved back, and
// the copy is made once. The run goes on to the orders after it.
struct ResumeCase {
    const char* name;
    bool download;
    int kind;
    bool salesSource;
    int sourceClient;
    const char* sourceKind;
    // Also used for the third store's order without lines, so that order looks like this store's
    // in all but its store number.
    const char* foundKind; // the kind of the order at the destination
    int sign;              // what one copied line moved there
    int copiedClient;      // the partner of the order made there
    std::function<void(OrderOptions&)> setup;
};

TEST_F(OrderExchangeTest, EveryOrderFoundThereIsFlaggedWholeAndRedonePartly) {
    headHoldsTheTitles();
    setCounter(WQdb(), kCentre, 31); // the partner of a downloaded kind 2
    // With this mode a download of kind 0 or 1 takes the orders filed under the head store's own
    // number, which is how the rows using it write them.
    const auto mode4 = [](OrderOptions& o) { o.transMode = "4"; };
    const std::vector<ResumeCase> cases = {
        {"download 3: S to I", true, 3, true, kClientR, "S", "I", +1, kProviderL, {}},
        {"download 2: B to C moves nothing", true, 2, false, 31, "B", "C", 0, 31, {}},
        {"download 3: D kept as D", true, 3, true, kClientR, "D", "D", 0, kProviderL,
         [](OrderOptions& o) {
             o.downDistToIn = "1";
             o.db2Trans = "1";
             o.db2LibSel = "2";
         }},
        {"download 0: a sale as it is", true, 0, true, 8, "S", "S", 0, 8, mode4},
        {"download 1: a stock-in adds here", true, 1, false, 8, "I", "I", +1, 8, mode4},
        {"upload 2: B to C adds at the head store", false, 2, false, kProviderL, "B", "C", +1, kClientR, {}},
        {"upload 0: a sale as it is", false, 0, true, 8, "S", "S", 0, 8, {}},
        {"upload 1: a stock-in as it is", false, 1, false, 8, "I", "I", 0, 8, {}},
    };
    const OrderOptions base = options_;
    for (const ResumeCase& c : cases) {
        // Each row runs twice: once with both lines of N2 at the destination and once with the
        // first alone.
        for (bool whole : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (whole ? ", whole" : ", part"));
            options_ = base;
            if (c.setup)
                c.setup(options_);
            clearOrdersAtBothSites();
            db::Connection& source = c.download ? peer_->db() : WQdb();
            db::Connection& desc = c.download ? WQdb() : peer_->db();
            const QString sourceStore = c.download ? kCentre : kOwn;
            const bool mapped = c.kind >= 2;
            const QString descStore = c.download ? kOwn : mapped ? kCentre : kOwn;
            // Whatever crosses under a new number gets the head H: downloads of any kind and
            // uploads of kinds 2 and 3. An upload of kind 0 or 1 must be looked for under its old
            // number.
            const QString prefix = c.download || mapped ? "H" : "";
            const int lib = c.download ? 4 : 3;
            // For kinds 2 and 3 the kind picks the destination tables. For kinds 0 and 1 the order
            // stays in the same sort of table it came from.
            const bool salesDesc = mapped ? c.kind == 2 : c.salesSource;
            // Another store's orders of those numbers there first (one without lines), then three
            // orders: the first new, the second at the other site already, the third new and
            // without lines. The other store's orders with lines are of a kind that moves no
            // stock: an undo that took its kind would move nothing back. The one without lines is
            // of the kind the copy makes: it is not this store's order found there.
            for (const char* no : {"N1", "N2"})
                addOrder(desc, salesDesc, "00002", prefix + no, 1, "W",
                         {{7, 1, lib}, {7, 1, lib}, {7, 1, lib}}, "1");
            // Its date and partner do not matter. What matters is that an order without lines has
            // no lines to be told apart by, so only the store number keeps it from being taken for
            // this store's N3.
            addOrder(desc, salesDesc, "00002", prefix + "N3", 1, c.foundKind, {}, "1");
            // The dates put N1 first, N2 in the middle and N3 last, though N2 is saved last. The
            // found order thus has a new one before it and after it, which shows that the run
            // neither stops at it nor skips past it.
            addOrder(source, c.salesSource, sourceStore, "N1", c.sourceClient, c.sourceKind, {{5, 1, 2}}, "0",
                     "2026-12-01 09:00:00");
            addOrder(source, c.salesSource, sourceStore, "N3", c.sourceClient, c.sourceKind, {}, "0",
                     "2026-12-01 11:00:00");
            addOrder(source, c.salesSource, sourceStore, "N2", c.sourceClient, c.sourceKind,
                     {{1, 3, 2}, {2, 2, 2}});
            // What an earlier run left: the head, its lines (or the first only) and their stock.
            std::vector<Line> done =
                whole ? std::vector<Line>{{1, 3, lib}, {2, 2, lib}} : std::vector<Line>{{1, 3, lib}};
            // Partner 1 is none of the mapped partners, so it later tells a copy left as found
            // from one made again. The head announces 2 lines in both variants; in the partial one
            // just a single line is there, so the head's count says nothing about whether the copy
            // is whole.
            addOrder(desc, salesDesc, descStore, prefix + "N2", 1, c.foundKind, done, "1",
                     "2026-12-01 10:00:00", 2);
            for (const Line& l : done)
                desc.execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:b,:l,:q)",
                             {{"s", descStore}, {"b", l.book}, {"l", lib}, {"q", l.qty * c.sign}});

            // Kinds 2 and 3 going up name the head store here as well, and kinds 0 and 1 going up
            // the branch.
            run(c.download, c.download || mapped ? kCentre : kOwn, c.kind);

            const QString head = salesDesc ? "wq_sell" : "wq_loading";
            const QString memo = salesDesc ? "wq_sellmemo" : "wq_loadmemo";
            // Gives each order of a store with its number of lines, such as HN1/1,HN2/2,HN3/0.
            // Both the lines and the heads are matched by store and number, so equal numbers of
            // two stores do not add up.
            const auto ordersOf = [&](const QString& store) {
                return text(desc,
                            "select list(order_no || '/' || (select count(*) from " + memo +
                                " m where m.store_no=h.store_no and m.order_no=h.order_no)) from (select "
                                "store_no,order_no from " +
                                head + " where store_no=:s order by order_no) h",
                            {{"s", store}})
                    .toStdString();
            };
            EXPECT_EQ(ordersOf(descStore),
                      (prefix + "N1/1," + prefix + "N2/2," + prefix + "N3/0").toStdString());
            EXPECT_EQ(ordersOf("00002"),
                      (prefix + "N1/3," + prefix + "N2/3," + prefix + "N3/0").toStdString())
                << "another store's orders of those numbers stay";
            // The same result is due in both variants. In the partial one the 3 already booked are
            // moved back and booked again with the whole order; without the first step book 1
            // would stand at 6 times the sign.
            EXPECT_EQ(stock(desc, descStore, 1, lib), 3 * c.sign);
            EXPECT_EQ(stock(desc, descStore, 2, lib), 2 * c.sign);
            EXPECT_EQ(stock(desc, descStore, 7, lib), 0)
                << "another store's lines of the number move nothing";
            // Partner 1 surviving means the whole order's head was not rewritten. In the partial
            // variant the mapped partner shows that the head was replaced together with the lines.
            EXPECT_EQ(count(desc, "select client_id from " + head + " where store_no=:s and order_no=:o",
                            {{"s", descStore}, {"o", prefix + "N2"}}),
                      whole ? 1 : c.copiedClient)
                << "a whole order is left as found, a part one is made again";
            // All three end up flagged, the found one too. A flag left at 0 would have the same
            // order looked at again on each later run.
            EXPECT_EQ(text(source, "select list(trans_flag,'') from (select trans_flag from " +
                                       QString(c.salesSource ? "wq_sell" : "wq_loading") +
                                       " order by order_no)"),
                      "111");
            EXPECT_FALSE(report_.join(u'\n').contains("有错")) << report_.join(u'\n').toStdString();
            // Cleared here for the next variant, so its check for an error message sees its own
            // lines alone.
            report_.clear();
        }
    }
}

// An order found at the destination whose lines are neither the copy's nor a part of them was
// changed since, there (a clerk corrected the order taken in) or here (corrected and sent again):
// it is named, and both sites keep what they have, stock included, until somebody decides.
TEST_F(OrderExchangeTest, AnOrderChangedSinceAtEitherSiteIsNamedAndLeftAlone) {
    headHoldsTheTitles();
    struct Case {
        const char* name;
        std::vector<Line> source; // the order's lines here now
        std::vector<Line> there;  // the lines of the order found there
    };
    // Each row differs from a plain part in one way: a quantity, a line more, or another book on
    // the same line. A part would hold nothing but lines equal to the source's.
    const Case cases[] = {
        {"a quantity corrected there", {{1, 3, 2}, {2, 2, 2}}, {{1, 2, 2}, {2, 2, 2}}},
        {"a quantity corrected at the source", {{1, 4, 2}, {2, 2, 2}}, {{1, 3, 2}, {2, 2, 2}}},
        {"a line added there", {{1, 3, 2}, {2, 2, 2}}, {{1, 3, 2}, {2, 2, 2}, {3, 1, 2}}},
        {"another book there", {{1, 3, 2}, {2, 2, 2}}, {{1, 3, 2}, {5, 2, 2}}},
    };
    // Downloads use kind 3 and uploads kind 0. Both file the copy under the branch's number, so
    // one descStore serves the two directions.
    for (bool download : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (download ? ", download" : ", upload"));
            clearOrdersAtBothSites();
            db::Connection& source = download ? peer_->db() : WQdb();
            db::Connection& desc = download ? WQdb() : peer_->db();
            const QString descStore = kOwn;
            const QString no = download ? "HN2" : "N2";
            const QString kind = download ? "I" : "S";
            // Another store's order of that number there first, then the order as it stands there.
            addOrder(desc, !download, "00002", no, 1, kind, {{7, 1, 4}}, "1");
            // The tables give the source's warehouse 2; the copy's lines are moved to 4, where the
            // stock rows below are written. What is meant to differ is the quantity or the book.
            std::vector<Line> there = c.there;
            for (Line& l : there)
                l.lib = 4;
            addOrder(desc, !download, descStore, no, 1, kind, there, "1");
            for (const Line& l : there)
                desc.execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:b,4,:q)",
                             {{"s", descStore}, {"b", l.book}, {"q", l.qty}});
            // The source is a sale in both directions. Coming down it must name client 21, or kind
            // 3 would not take it at all; going up any partner will do, here 8.
            addOrder(source, true, download ? kCentre : kOwn, "N2", download ? kClientR : 8, "S", c.source);
            // Number, book and quantity of each line as text, taken before and after the run.
            // Comparing the text catches a line that was deleted and written again with other
            // contents.
            const auto linesThere = [&] {
                return text(desc,
                            "select list(m.seq_no||':'||m.book_id||'x'||m.book_num) from " +
                                QString(download ? "wq_loadmemo" : "wq_sellmemo") +
                                " m where m.store_no=:s and m.order_no=:o",
                            {{"s", descStore}, {"o", no}})
                    .toStdString();
            };
            const std::string before = linesThere();
            const QString stockBefore = text(
                desc, "select list(book_id||'='||lib) from wq_libup where store_no=:s", {{"s", descStore}});
            report_.clear();
            run(download, download ? kCentre : kOwn, download ? 3 : 0);

            // The complete report: one notice with the number at the source and the number at the
            // destination, and no count lines, since nothing was copied.
            EXPECT_EQ(report_, QStringList{"注意: 单号N2在对方已有明细不同的单据" + no + "，未" +
                                           (download ? "下取" : "上传")});
            EXPECT_EQ(linesThere(), before);
            EXPECT_EQ(text(desc, "select list(book_id||'='||lib) from wq_libup where store_no=:s",
                           {{"s", descStore}}),
                      stockBefore);
            EXPECT_EQ(text(source, "select trans_flag from wq_sell"), "0") << "it waits, named at each run";
            // The third store's order with one line is still there, so nothing was removed by
            // order number alone.
            EXPECT_EQ(count(desc, "select count(*) from " +
                                      QString(download ? "wq_loadmemo" : "wq_sellmemo") +
                                      " where store_no='00002'"),
                      1);
        }
    }
}

TEST_F(OrderExchangeTest, EditMarkOfTodayHoldsAnOrderBackAndYesterdaysDoesNot) {
    headHoldsTheTitles();
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 1, 1}});
    addOrder(peer_->db(), true, kCentre, "N2", kClientR, "S", {{1, 1, 1}});
    // The mark is a log entry of this op_type with the order's number. The first is dated now; the
    // second lies a day back, as Firebird takes 1 from a timestamp as one day, so it no longer
    // holds its order.
    peer_->db().execSql(
        "insert into wq_log(op_type,order_no,op_name,op_date) values('在改批销单','N1','张三',"
        "current_timestamp)");
    peer_->db().execSql(
        "insert into wq_log(op_type,order_no,op_name,op_date) values('在改批销单','N2','李四',"
        "current_timestamp - 1)");
    run(true, kCentre, 3);
    ASSERT_FALSE(report_.isEmpty());
    // The message names the order and who is editing it, and asks to try again later. The time
    // between is not compared because it changes with each run.
    EXPECT_TRUE(report_[0].startsWith("批销单:N1 总店正在修改(张三:")) << report_[0].toStdString();
    EXPECT_TRUE(report_[0].endsWith(")，暂未下取，请稍后再点传送"));
    // The order held back does not stop the run: N2 after it comes down as HN2, and N1 keeps flag
    // 0.
    EXPECT_EQ(text(WQdb(), "select list(order_no) from wq_loading"), "HN2");
    EXPECT_EQ(text(peer_->db(), "select trans_flag from wq_sell where order_no='N1'"), "0");

    peer_->db().execSql("delete from wq_log");
    run(true, kCentre, 3);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading"), 2) << "taken at the next run";
}

TEST_F(OrderExchangeTest, FirstPassOfTwoSitesTakesAnOrderOnce) {
    headHoldsTheTitles();
    options_.db2Trans = "1";
    options_.db2LibSel = "1";
    // The order has flag 2 at the start and still has it after both runs, so the flag cannot be
    // what stops the second copy. One order and a stock of 2 instead of 4 show that the order
    // already taken in was recognised.
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 2, 1}}, "2");
    run(true, kCentre, 3);
    run(true, kCentre, 3);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading"), 1);
    EXPECT_EQ(stock(WQdb(), kOwn, 1, 4), 2);
    EXPECT_EQ(text(peer_->db(), "select trans_flag from wq_sell"), "2");
}

TEST_F(OrderExchangeTest, OnlyAuthorisedOrdersAndWalkInSalesGoUp) {
    // With both options on, an order needs sts 8 to go up. addOrder writes sts 0, so W1 stays and
    // W2 goes after the update below. R1 has sts 0 as well but partner 1, the walk-in customer,
    // and goes without the mark.
    options_.upOrderOnlyAuthed = "1";
    options_.upOrderOnlySts = "8";
    addOrder(WQdb(), true, kOwn, "R1", 1, "S", {{1, 1, 1}});
    addOrder(WQdb(), true, kOwn, "W1", 5, "S", {{1, 1, 1}});
    addOrder(WQdb(), true, kOwn, "W2", 5, "S", {{1, 1, 1}});
    WQdb().execSql("update wq_sell set sts='8' where order_no='W2'");
    run(false, kOwn, 0);
    EXPECT_EQ(
        text(peer_->db(), "select list(order_no) from (select order_no from wq_sell order by order_no)"),
        "R1,W2");
}

// Another store's order of the number, and of the partner an exchange of partners takes, saved
// first and dated earlier, is another order: it waits for its own store's run.
TEST_F(OrderExchangeTest, AnOrderNumberOfAnotherStoreIsAnotherOrder) {
    headHoldsTheTitles();
    struct Case {
        const char* name;
        bool download;
        int kind;
        bool salesSource;
        int client;
        const char* ctype;
        bool salesDesc;
        const char* newNo;
    };
    const Case cases[] = {
        {"upload 0: a sale", false, 0, true, 5, "S", true, "N1"},
        {"upload 2: an order to the head store", false, 2, false, kProviderL, "X", true, "HN1"},
        {"download 3: the head store's wholesale", true, 3, true, kClientR, "S", false, "HN1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearOrdersAtBothSites();
        db::Connection& source = c.download ? peer_->db() : WQdb();
        db::Connection& desc = c.download ? WQdb() : peer_->db();
        const QString sourceStore = c.download ? kCentre : kOwn;
        // An upload of kind 2 files the copy under the head store; the other two rows file it
        // under the branch.
        const QString descStore = c.download || c.kind < 2 ? kOwn : kCentre;
        const QString sourceHead = c.salesSource ? "wq_sell" : "wq_loading";
        // Same number, partner and kind, but other books and an earlier date. A lookup by number
        // alone would meet this order first and bring books 2 and 3.
        addOrder(source, c.salesSource, "00003", "N1", c.client, c.ctype, {{2, 4, 1}, {3, 4, 1}}, "0",
                 "2026-11-30 10:00:00");
        addOrder(source, c.salesSource, sourceStore, "N1", c.client, c.ctype, {{1, 1, 1}});
        report_.clear();
        run(c.download, c.download || c.kind >= 2 ? kCentre : kOwn, c.kind);
        // The list must hold a single entry, the right store with the right number. A second entry
        // would be the other store's order taken along.
        EXPECT_EQ(text(desc, QStringLiteral("select list(trim(store_no)||'/'||order_no) from ") +
                                 (c.salesDesc ? "wq_sell" : "wq_loading")),
                  descStore + "/" + c.newNo);
        // One line with book 1. Lines fetched by order number without the store would add 2 and 3.
        EXPECT_EQ(text(desc, QStringLiteral("select list(book_id) from ") +
                                 (c.salesDesc ? "wq_sellmemo" : "wq_loadmemo")),
                  "1");
        EXPECT_EQ(
            text(source, "select trans_flag from " + sourceHead + " where store_no=:s", {{"s", sourceStore}}),
            "1");
        EXPECT_EQ(text(source, "select trans_flag from " + sourceHead + " where store_no='00003'"), "0")
            << "the other store's order of that number waits for its own store's run";
        // The notice about a copy with other lines must not appear either: the other store's order
        // is not to be compared with this one.
        EXPECT_FALSE(report_.join(u'\n').contains("注意")) << report_.join(u'\n').toStdString();
    }
}

TEST_F(OrderExchangeTest, LineWithoutABookStaysBehindOnUpload) {
    // The head store has no titles in this test, and the sale goes up all the same: an upload of
    // kind 0 moves no stock there and so does not ask for the title.
    addOrder(WQdb(), true, kOwn, "N1", 5, "S", {{1, 1, 1}, {2, 1, 1}});
    WQdb().execSql("update wq_sellmemo set book_id=null where seq_no=2");
    run(false, kOwn, 0);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_sellmemo"), 1);
    // The head is copied as it stands and still says 2, although one line arrived.
    EXPECT_EQ(count(peer_->db(), "select rec_num from wq_sell"), 2);
}

TEST_F(OrderExchangeTest, MemberTotalGrowsForTheMemberNotTheCustomerOfTheSameNumber) {
    options_.addMemberMoneys = "1";
    // Two clients share member number M001 and start at 10; one is of kind M, the other of kind C.
    // A lookup by member number alone would hit both.
    for (const auto& [id, kind] : {std::pair{40, "M"}, std::pair{41, "C"}})
        peer_->db().execSql("insert into wq_client(store_no,id,name,ctype,member_no,sub_money) "
                            "values(:s,:id,'甲',:k,'M001',10)",
                            {{"s", kCentre}, {"id", id}, {"k", kind}});
    addOrder(WQdb(), true, kOwn, "R1", 1, "S", {{1, 1, 1}});
    addOrder(WQdb(), true, kOwn, "W1", 5, "S", {{1, 1, 1}});
    run(false, kOwn, 0);
    // Both orders carry an amount of 100 and the number M001, yet only one of them counts: 10 +
    // 100 = 110, not 210. The client of kind C stays at 10.
    EXPECT_DOUBLE_EQ(peer_->db().scalar("select sub_money from wq_client where id=40").toDouble(), 110);
    EXPECT_DOUBLE_EQ(peer_->db().scalar("select sub_money from wq_client where id=41").toDouble(), 10);
}

TEST_F(OrderExchangeTest, PurchaseDiscountFollowsADownloadedStockIn) {
    core::SetConfigValue("USESAVEINUPTINDISC", "1");
    // Another store's card of that number, written first, keeps its discount.
    for (const QString& store : {QStringLiteral("00002"), kOwn})
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,in_discount) values(:s,1,:i,'甲',0.5)",
                       {{"s", store}, {"i", test::Ean13("978", 1)}});
    // This store's 1 is the head's title of that number (its ISBN), come down before.
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,1,:i,'甲')",
                        {{"s", kCentre}, {"i", test::Ean13("978", 1)}});
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 1, 1}});
    run(true, kCentre, 3);
    // Reads the card of one store, because number 1 exists for two stores in this database.
    const auto discount = [this](const QString& store) {
        return WQdb()
            .scalar("select in_discount from wq_bookinfo where store_no=:s and id=1", {{"s", store}})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(discount(kOwn), 0.7);
    EXPECT_DOUBLE_EQ(discount("00002"), 0.5);
}

TEST_F(OrderExchangeTest, ThirdPlatformLinesFindOrMakeTheirBooksHere) {
    // With this option a line's book is looked up here by its ISBN instead of being taken by its
    // number, so the head store needs no titles in this test.
    options_.useThirdPlatform = "1";
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,publish) values(:s,50,'9787020001','甲','社甲')",
        {{"s", kOwn}});
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,publish) values(:s,51,'7536600011','乙','社乙')",
        {{"s", kOwn}});
    // Another store's books of those codes, of higher numbers, are not this store's.
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,publish) values('00002',90,'9787020001','丙',"
        "'他社')");
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,publish) values('00002',91,'7536600011','丁',"
        "'他社')");
    // The next new book gets the number after this counter, 101. That lies above the other store's
    // 90 and 91, so the number shows where it came from.
    setCounter(WQdb(), "BOOKINFO", 100);
    // The quantities 1, 2 and 4 differ, so the stock found later tells which line was booked on
    // which book.
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 1, 1}, {2, 2, 1}, {3, 4, 1}});
    // The first code becomes 9787020001 without its dashes and equals the stored one. The second
    // is a 13-digit ISBN whose old form here is 7536600011: without the 978 and the check digit,
    // and without the last digit of the old form, both give 753660001. The third is too short for
    // such a key, so its line makes a new book.
    const std::vector<QVariantMap> isbns = {
        QVariantMap{{"i", "978-7020-001"}, {"q", 1}},  // exact, once its dashes go
        QVariantMap{{"i", "9787536600019"}, {"q", 2}}, // by the key 753660001
        QVariantMap{{"i", "12345"}, {"q", 3}}};        // no key: a new book
    for (const QVariantMap& p : isbns)
        peer_->db().execSql("update wq_sellmemo set isbn=:i where seq_no=:q", p);
    run(true, kCentre, 3);
    // Each line arrives with the number used here and the publisher from that book's card: 50, 51
    // and the new 101, whose publisher is empty. Publisher 他社 would mean that the other store's
    // card was used.
    EXPECT_EQ(text(WQdb(), "select list(book_id||'/'||publish) from (select book_id,publish from wq_loadmemo "
                           "order by seq_no)"),
              "50/社甲,51/社乙,101/");
    EXPECT_EQ(text(WQdb(), "select cflag from wq_loading"), "A");
    // The new card takes its name and ISBN from the order line. The quote stays in the card's
    // name, unlike in a copied line's book_name.
    EXPECT_EQ(text(WQdb(), "select name||'|'||isbn||'|'||busi_class from wq_bookinfo where id=101"),
              "红'楼\\梦3|12345|图书");
    EXPECT_EQ(stock(WQdb(), kOwn, 101, 4), 4) << "its zero row, then the stock-in";
    // One row: the stock-in has to update the zero row made along with the book. A second row
    // would still give the right sum above.
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where book_id=101"), 1);
}

TEST_F(OrderExchangeTest, VouchersGoUpAndSettleTheirOrders) {
    // money_no is what is still open on the order: 100 on this sale and 80 on the stock-in below.
    // The voucher's lines are to change it.
    peer_->db().execSql("insert into wq_sell(store_no,order_no,ctype,money_no) values(:s,'S1','S',100)",
                        {{"s", kOwn}});
    peer_->db().execSql("insert into wq_loading(store_no,order_no,ctype,money_no) values(:s,'I1','I',80)",
                        {{"s", kOwn}});
    // A deduction line names no order: even an order of that text keeps its open amount.
    peer_->db().execSql(
        "insert into wq_sell(store_no,order_no,ctype,money_no) values(:s,'预收款扣除','S',100)",
        {{"s", kOwn}});
    // A voucher half written by an earlier run: removed and written again. Another store's
    // voucher of the number, there first, stays.
    peer_->db().execSql("insert into wq_pay(store_no,order_no,ctype,remark) values('00002','P1','S','他店')");
    for (int seq : {1, 2})
        peer_->db().execSql(
            "insert into wq_paymemo(store_no,order_no,seq_no,ctype) values('00002','P1',:q,'S')",
            {{"q", seq}});
    // The earlier attempt left the head and no lines. Found like this the voucher is not whole, so
    // it has to be replaced and not just flagged.
    peer_->db().execSql("insert into wq_pay(store_no,order_no,ctype) values(:s,'P1','S')", {{"s", kOwn}});
    WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,money_pay,remark,rec_num,order_date) "
                   "values(:s,'P1','S',60,'收''款',3,current_timestamp)",
                   {{"s", kOwn}});
    // open is the amount that remains on the named order once the line is paid, and flag tells
    // whether the line was sent before.
    struct PayLine {
        const char* sub;
        const char* kind;
        double open;
        const char* flag;
    };
    // S1 is to end at 40. I1 names 0 but is already flagged 1, so its order must stay at 80. The
    // third line bears the text for a deduction from prepayment in place of an order number, and
    // its 1 must reach no order.
    int seq = 1;
    for (const PayLine& l :
         {PayLine{"S1", "S", 40, "0"}, PayLine{"I1", "I", 0, "1"}, PayLine{"预收款扣除", "S", 1, "0"}})
        WQdb().execSql(
            "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_no,trans_flag) "
            "values(:s,'P1',:q,:o,:k,:m,:f)",
            {{"s", kOwn}, {"q", seq++}, {"o", l.sub}, {"k", l.kind}, {"m", l.open}, {"f", l.flag}});
    options_.download = false;
    // TransPay takes no options; the direction comes from the context alone, here branch to head
    // store.
    exchange::TransPay(sides(false), kOwn);

    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_paymemo where store_no=:s", {{"s", kOwn}}), 3);
    // The quote in a voucher's remark survives, whereas an order's remark loses it. The copy gets
    // flag 0 while the branch's voucher turns to 1.
    EXPECT_EQ(text(peer_->db(), "select remark||trans_flag from wq_pay where store_no=:s", {{"s", kOwn}}),
              "收'款0");
    EXPECT_EQ(text(peer_->db(), "select remark from wq_pay where store_no='00002'"), "他店");
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_paymemo where store_no='00002'"), 2);
    // The open amount is set to the line's 40 rather than lowered by it; lowering would leave 60.
    EXPECT_DOUBLE_EQ(peer_->db().scalar("select money_no from wq_sell where order_no='S1'").toDouble(), 40);
    EXPECT_DOUBLE_EQ(peer_->db().scalar("select money_no from wq_loading where order_no='I1'").toDouble(), 80)
        << "a line already sent settles nothing again";
    EXPECT_DOUBLE_EQ(
        peer_->db().scalar("select money_no from wq_sell where order_no='预收款扣除'").toDouble(), 100);
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_pay"), "1");
    // All three lines count as new, including the one that was flagged before and settled nothing.
    EXPECT_EQ(report_, (QStringList{"收款/付款表新增记录： 1 条", "收款/付款明细表新增记录： 3 条"}));
}

// A voucher a stopped run delivered whole, not the first of the call: flagged, not written or
// counted again, and the vouchers after it go.
TEST_F(OrderExchangeTest, AVoucherFoundWholeIsOnlyFlagged) {
    // Another store's unsent vouchers of those numbers here, saved first, wait for its own run.
    for (const char* no : {"P1", "P2"}) {
        // Dated before this store's vouchers, so a query without the store would come upon these
        // first.
        WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,order_date) values('00003',:o,'S',"
                       "'2026-11-30 10:00:00')",
                       {{"o", no}});
        WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_no,"
                       "trans_flag) values('00003',:o,1,'其它费用','S',0,'0')",
                       {{"o", no}});
    }
    for (const char* no : {"P1", "P2"}) {
        // no[1] is the digit in the voucher's number, so P1 is dated the 1st and P2 the 2nd. P2,
        // the one already delivered, is therefore the second of the call.
        WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,order_date) values(:s,:o,'S',:d)",
                       {{"s", kOwn}, {"o", no}, {"d", QStringLiteral("2026-12-0%1 10:00:00").arg(no[1])}});
        WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_no,"
                       "trans_flag) values(:s,:o,1,'其它费用','S',0,'0')",
                       {{"s", kOwn}, {"o", no}});
    }
    // Another store's vouchers of those numbers, there first, stay as they are.
    for (const char* no : {"P1", "P2"}) {
        peer_->db().execSql(
            "insert into wq_pay(store_no,order_no,ctype,remark) values('00002',:o,'S','他店')", {{"o", no}});
        for (int seq : {1, 2})
            peer_->db().execSql(
                "insert into wq_paymemo(store_no,order_no,seq_no,ctype) values('00002',:o,:q,'S')",
                {{"o", no}, {"q", seq}});
    }
    // The line that follows equals the branch's line of P2, which makes the voucher whole. The
    // remark 那边 stands at the head store only and would be lost if the voucher were written again.
    peer_->db().execSql("insert into wq_pay(store_no,order_no,ctype,remark) values(:s,'P2','S','那边')",
                        {{"s", kOwn}});
    peer_->db().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_no) "
                        "values(:s,'P2',1,'其它费用','S',0)",
                        {{"s", kOwn}});
    exchange::TransPay(sides(false), kOwn);
    // P1 is new and has no remark because the branch's row has none. P2 keeps the head store's
    // text, and the other store's pair is unchanged.
    EXPECT_EQ(text(peer_->db(), "select list(store_no || ':' || order_no || '/' || coalesce(remark,'')) from "
                                "(select store_no,order_no,remark from wq_pay order by store_no,order_no)"),
              kOwn + ":P1/," + kOwn + ":P2/那边,00002:P1/他店,00002:P2/他店");
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_paymemo where store_no='00002'"), 4);
    // One line for P1, newly copied, and the one line P2 already had. A repeated copy of P2 would
    // either fail on the key or add to this.
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_paymemo where store_no=:s", {{"s", kOwn}}), 2);
    // P2 is flagged as well as P1, though nothing was written for it.
    EXPECT_EQ(text(WQdb(),
                   "select list(trans_flag,'') from (select trans_flag from wq_pay where store_no=:s "
                   "order by order_no)",
                   {{"s", kOwn}}),
              "11");
    EXPECT_EQ(text(WQdb(), "select list(trans_flag,'') from wq_pay where store_no='00003'"), "00");
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_pay where store_no='00003'"), 0);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_paymemo where store_no='00003'"), 0);
    // Only P1 is counted, since P2 was found and not copied.
    EXPECT_EQ(report_, (QStringList{"收款/付款表新增记录： 1 条", "收款/付款明细表新增记录： 1 条"}));
}

// A voucher found at the other site is judged by its lines as an order is: the same lines are only
// flagged; a part of them is written again whole; other lines, changed since at either site, are
// named and both sites keep what they have. Another store's voucher of the number, at both sites
// first, stays as it is.
TEST_F(OrderExchangeTest, AVoucherFoundThereIsJudgedByItsLines) {
    // The four values a line is compared by: its number, the order it settles, the amount paid and
    // the amount left open.
    struct PayLine {
        int seq;
        const char* sub;
        double pay;
        double open;
    };
    // The branch's voucher is the same in each row; what changes is what the head store already
    // has of it.
    const std::vector<PayLine> here = {{1, "S1", 30, 10}, {2, "S2", 20, 0}};
    for (db::Connection* site : {&WQdb(), &peer_->db()}) {
        site->execSql("insert into wq_pay(store_no,order_no,ctype,remark,trans_flag) "
                      "values('00002','P1','S','他店','0')");
        site->execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_pay,money_no,"
                      "trans_flag) values('00002','P1',1,'S1','S',30,10,'0')");
    }
    struct Case {
        const char* name;
        std::vector<PayLine> there;
        // Names one of the three branches at the end of the loop, each with its own flag, remark
        // and report.
        const char* outcome; // "same", "part" or "other"
    };
    // A part is any set of lines that all equal lines of the branch, so the second line alone and
    // no line at all are parts too. The last row has the first line's contents under number 3: the
    // number is compared as well, so that is another voucher's content and not a part.
    const Case cases[] = {
        {"the same lines", here, "same"},
        {"the first line", {here[0]}, "part"},
        {"no line", {}, "part"},
        {"an amount changed", {{1, "S1", 25, 15}, here[1]}, "other"},
        {"the open amount changed", {here[0], {2, "S2", 20, 5}}, "other"},
        {"another order settled", {here[0], {2, "S3", 20, 0}}, "other"},
        {"a line more", {here[0], here[1], {3, "S4", 5, 0}}, "other"},
        {"the second line alone", {here[1]}, "part"},
        {"a line of another number", {{3, "S1", 30, 10}}, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report_.clear();
        // Only this store's rows go. The other store's voucher stays through all the rows, so a
        // change to it in any of them is noticed.
        for (db::Connection* site : {&WQdb(), &peer_->db()})
            for (const char* t : {"wq_pay", "wq_paymemo"})
                site->execSql(QStringLiteral("delete from %1 where store_no=:s").arg(t), {{"s", kOwn}});
        // The branch's remark 本店 differs from the 那边 put at the head store, so the remark found
        // there afterwards tells whether the head row was written again.
        WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,remark,order_date,trans_flag) "
                       "values(:s,'P1','S','本店',current_timestamp,'0')",
                       {{"s", kOwn}});
        // The lines are flagged as sent, so they settle no orders, and this test can do without
        // orders of the names S1 to S4.
        const auto addLine = [](db::Connection& site, const PayLine& l) {
            site.execSql(
                "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_pay,money_no,"
                "trans_flag) values(:s,'P1',:q,:o,'S',:p,:m,'1')",
                {{"s", kOwn}, {"q", l.seq}, {"o", l.sub}, {"p", l.pay}, {"m", l.open}});
        };
        for (const PayLine& l : here)
            addLine(WQdb(), l);
        peer_->db().execSql("insert into wq_pay(store_no,order_no,ctype,remark) values(:s,'P1','S','那边')",
                            {{"s", kOwn}});
        for (const PayLine& l : c.there)
            addLine(peer_->db(), l);
        // Amounts come as the database prints them. Both sites are read by the same query, so a
        // rewritten voucher can be compared with the branch's line by line.
        const auto linesAt = [](db::Connection& site) {
            return text(site,
                        "select list(seq_no||'/'||sub_order_no||'/'||money_pay||'/'||money_no, ' ') from "
                        "(select seq_no,sub_order_no,money_pay,money_no from wq_paymemo where "
                        "store_no=:s order by seq_no)",
                        {{"s", kOwn}});
        };
        const QString thereBefore = linesAt(peer_->db());

        exchange::TransPay(sides(false), kOwn);

        // Made a std::string so that == compares the text; two const char pointers would be
        // compared by address.
        const std::string outcome = c.outcome;
        const QString flag = text(WQdb(), "select trans_flag from wq_pay where store_no=:s", {{"s", kOwn}});
        const QString remark =
            text(peer_->db(), "select remark from wq_pay where store_no=:s", {{"s", kOwn}});
        if (outcome == "same") {
            EXPECT_EQ(flag, "1");
            EXPECT_EQ(remark, "那边") << "only flagged, not written again";
            // Not even a count of 0 is reported when the vouchers of a run were only flagged.
            EXPECT_EQ(report_, QStringList());
        } else if (outcome == "part") {
            EXPECT_EQ(flag, "1");
            EXPECT_EQ(remark, "本店");
            EXPECT_EQ(linesAt(peer_->db()), linesAt(WQdb()));
            // Both lines count as new although one may have been there, because the partial
            // voucher is removed and written again whole.
            EXPECT_EQ(report_, (QStringList{"收款/付款表新增记录： 1 条", "收款/付款明细表新增记录： 2 条"}));
        } else {
            EXPECT_EQ(flag, "0") << "it waits, to be named again";
            EXPECT_EQ(remark, "那边");
            EXPECT_EQ(linesAt(peer_->db()), thereBefore);
            // The whole report: the notice alone, without counts. Flag 0 keeps the voucher in the
            // next run's selection.
            EXPECT_EQ(report_, QStringList{"注意: 单号P1在对方已有明细不同的单据P1，未上传"});
        }
        for (db::Connection* site : {&WQdb(), &peer_->db()}) {
            EXPECT_EQ(text(*site, "select remark||trans_flag from wq_pay where store_no='00002'"), "他店0");
            // The amounts are cast to whole numbers so that decimal places do not enter the
            // expected text.
            EXPECT_EQ(text(*site,
                           "select list(seq_no||'/'||sub_order_no||'/'||cast(money_pay as integer)||'/'||"
                           "cast(money_no as integer)) from wq_paymemo where store_no='00002'"),
                      "1/S1/30/10");
        }
    }
}

// A voucher without lines (a prepayment taken in) goes up beside another store's voucher of its
// number there, written first: that one is not this voucher found there.
TEST_F(OrderExchangeTest, AVoucherWithoutLinesIsNotAnotherStoresOfItsNumber) {
    peer_->db().execSql("insert into wq_pay(store_no,order_no,ctype,remark) values('00002','P1','S','他店')");
    // There is no wq_paymemo row for it. With no lines to compare, the store number is all that
    // sets it apart from the voucher already there.
    WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,money_pay,remark,order_date) "
                   "values(:s,'P1','S',60,'预收',current_timestamp)",
                   {{"s", kOwn}});
    exchange::TransPay(sides(false), kOwn);
    EXPECT_EQ(text(peer_->db(), "select list(trim(store_no)||'/'||remark) from (select store_no,remark from "
                                "wq_pay order by store_no)"),
              kOwn + "/预收,00002/他店");
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_pay"), "1");
    // A voucher of no lines still reports both counts, with 0 for the lines. That differs from a
    // run that only flags, which reports nothing.
    EXPECT_EQ(report_, (QStringList{"收款/付款表新增记录： 1 条", "收款/付款明细表新增记录： 0 条"}));
}

TEST_F(OrderExchangeTest, FailingVoucherStaysUnflagged) {
    // A line of that voucher number is there without its head: the voucher cannot go.
    peer_->db().execSql("insert into wq_paymemo(store_no,order_no,seq_no) values(:s,'P1',1)", {{"s", kOwn}});
    WQdb().execSql("insert into wq_pay(store_no,order_no,ctype) values(:s,'P1','S')", {{"s", kOwn}});
    WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,ctype) values(:s,'P1',1,'S')",
                   {{"s", kOwn}});
    // The failure reaches the caller as an exception, and the flag stays at 0 so that the voucher
    // is tried again later.
    EXPECT_THROW(exchange::TransPay(sides(false), kOwn), exchange::TransAbort);
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_pay"), "0");
}

TEST_F(OrderExchangeTest, DistributionOrdersComeOnlyUpToTheLastDownloadedBooks) {
    headHoldsTheTitles();
    // With this option an order comes down only if it is not later than lastDistMaxTime. That is
    // still unset in the first run, which therefore takes nothing.
    options_.downOrderBook = "1";
    addOrder(peer_->db(), true, kCentre, "N1", kClientR, "S", {{1, 1, 1}}, "0", "2026-12-01 10:00:00");
    addOrder(peer_->db(), true, kCentre, "N2", kClientR, "S", {{1, 1, 1}}, "0", "2026-12-02 10:00:00");
    run(true, kCentre, 3);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_loading"), 0) << "no books downloaded for orders yet";

    // Exactly the time of N1, which must come: the limit includes its own moment. N2, a day later,
    // waits.
    options_.lastDistMaxTime = "2026-12-01 10:00:00.0000";
    run(true, kCentre, 3);
    EXPECT_EQ(text(WQdb(), "select list(order_no) from wq_loading"), "HN1");
}

TEST_F(OrderExchangeTest, MultiClientCallTakesItsOwnPartnerAndMapping) {
    headHoldsTheTitles();
    // The counter DMTICLI50 gives the partner here for the head store's client 50. It takes the
    // place of PROVIDERL for a call that names that client.
    setCounter(WQdb(), "DMTICLI50", 60);
    addOrder(peer_->db(), true, kCentre, "N1", 50, "S", {{1, 1, 1}});
    addOrder(peer_->db(), true, kCentre, "N2", kClientR, "S", {{1, 1, 1}});
    // The call now takes orders of client 50 instead of client 21. N1 is filed under 60, not 11,
    // and N2 stays unsent for the usual call.
    options_.downClientId = 50;
    run(true, kCentre, 3);
    EXPECT_EQ(text(WQdb(), "select order_no||'/'||client_id from wq_loading"), "HN1/60");
    EXPECT_EQ(text(peer_->db(), "select trans_flag from wq_sell where order_no='N2'"), "0");
}

TEST_F(OrderExchangeTest, ShelfPositionComesFromTheHeadStoresStockRow) {
    headHoldsTheTitles();
    // With this option the copied line gets the shelf of the head store's stock row for the book
    // and the target warehouse, not the shelf the branch's line carries.
    options_.transGetLibPosition = "1";
    // Another store's rows of those books and warehouse, written first, are not the head store's.
    for (int book : {1, 2})
        peer_->db().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values('00002',:b,3,0,'Z-0')",
            {{"b", book}});
    // In SQL the doubled quote stands for one, so the shelf is B'-7, and the copy drops the quote.
    // Only book 1 gets a row of the head store in warehouse 3.
    peer_->db().execSql(
        "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,3,0,'B''-7')",
        {{"s", kCentre}});
    addOrder(WQdb(), false, kOwn, "N1", kProviderL, "X", {{1, 1, 2}, {2, 1, 2}});
    run(false, kCentre, 2);
    // Each entry is the shelf followed by the warehouse, so B-73 means shelf B-7 in warehouse 3.
    // Book 2 has no row of the head store and arrives without a shelf: neither Z-0 from the other
    // store nor the branch's own.
    EXPECT_EQ(text(peer_->db(),
                   "select list(coalesce(lib_position,'-')||lib_no,',') from (select lib_position,"
                   "lib_no from wq_sellmemo order by seq_no)"),
              "B-73,3");
}

TEST_F(OrderExchangeTest, OrderSavedDuringTheCopyWaitsForTheNextRun) {
    addOrder(WQdb(), true, kOwn, "N2", 5, "S", {{1, 1, 1}}, "0", "2026-12-02 10:00:00");
    TransContext ctx = sides(false);
    bool saved = false;
    // Called while the copy is under way. It acts once: std::exchange sets saved and gives back
    // the old value, so later calls return at once and do not write N1 a second time.
    ctx.rowWritten = [&] {
        if (std::exchange(saved, true))
            return;
        // N1 is saved in the middle of the run and dated before N2, as if a clerk had saved it
        // late. Marking as sent everything up to N2's date would flag it without a copy.
        addOrder(WQdb(), true, kOwn, "N1", 5, "S", {{2, 1, 1}}, "0", "2026-12-01 10:00:00");
    };
    run(false, kOwn, 0, &ctx);
    // The run keeps to the orders it had chosen at its start. N1 is not copied and, just as
    // important, not flagged.
    EXPECT_EQ(text(peer_->db(), "select list(order_no) from wq_sell"), "N2");
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_sell where order_no='N1'"), "0");

    run(false, kOwn, 0);
    // Two orders and two lines after the second run: N1 has come and N2 was not taken again.
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_sell"), 2);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_sellmemo"), 2);
}

// The branch's returns to the head store, its titles' numbers counted from its own counter past the
// head's titles come down (10): a line goes up on a title the head holds as the same book (its
// ISBN), whether it came down or was met first here, or this store's own filed at the head (its
// record turns to the head's copy); a line on this store's own book where the head holds another
// book of the number, or none, holds its order back, named with what differs. Each decision is
// recorded, the turn named. A third store's titles of the numbers, at both sites
// first, stay as they are.
TEST_F(OrderExchangeTest, AnOwnBooksLineGoesUpOnlyWhereTheHeadHoldsTheSameBook) {
    // Its ISBN by its number: this store's own books (named 本店…) are other editions than the head's.
    const auto title = [](db::Connection& c, const QString& store, int id, const QString& name) {
        // The name picks the ISBN prefix: 9777 for names that start with 本店, 9787 for the rest.
        // Two titles of one number are thus the same book only if both names start that way or
        // neither does.
        const QString isbn =
            test::Ean13(name.startsWith(u"本店") ? QStringLiteral("9777") : QStringLiteral("9787"), id);
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,:id,:i,:n)",
                  {{"s", store}, {"id", id}, {"i", isbn}, {"n", name}});
    };
    for (db::Connection* site : {&WQdb(), &peer_->db()})
        for (int id : {11, 12, 13, 14})
            title(*site, QStringLiteral("00005"), id, QStringLiteral("三店书"));
    setCounter(WQdb(), "BOOKINFO" + kCentre, 10);
    // An earlier decision that 14 is this store's own book. The head now holds a title of the same
    // ISBN, so the run has to turn this record into a copy.
    setCounter(WQdb(), "KEPTBOOK" + kCentre + "-14", 14);
    // The four situations by number: 11 is the same book at both sites, 12 is another book at the
    // head, 13 has no title there, and 14 is this store's own book that the head has since taken
    // in.
    for (const auto& [id, here, there] :
         {std::tuple{11, "总店书11", "总店书11"}, std::tuple{12, "本店书12", "总店书12"},
          std::tuple{13, "本店书13", ""}, std::tuple{14, "本店书14", "本店书14"}}) {
        title(WQdb(), kOwn, id, QString::fromUtf8(here));
        if (*there)
            title(peer_->db(), kCentre, id, QString::fromUtf8(there));
    }
    // B1 has one line that could go and one that could not. The order is held as a whole, so its
    // piece of book 11 must not be booked either.
    addOrder(WQdb(), false, kOwn, "B1", kProviderL, "B", {{11, 1, 1}, {12, 2, 1}});
    addOrder(WQdb(), false, kOwn, "B2", kProviderL, "B", {{13, 1, 1}});
    addOrder(WQdb(), false, kOwn, "B3", kProviderL, "B", {{11, 3, 1}});
    addOrder(WQdb(), false, kOwn, "B4", kProviderL, "B", {{14, 4, 1}});
    // Taken before the run and compared afterwards, so a change to the third store's titles at
    // either site shows.
    const QString others = text(WQdb(), "select list(id||name) from wq_bookinfo where store_no='00005'") +
                           '|' +
                           text(peer_->db(), "select list(id||name) from wq_bookinfo where store_no='00005'");

    run(false, kCentre, 2);
    EXPECT_EQ(
        report_.filter("注意").join('\n').toStdString(),
        QStringLiteral(
            "注意: 单号B1的书目编号12对方是另一书目，未上传（ISBN：本店“%1”，总店“%2”；书名：本店“本店书12”，"
            "总店“总店书12”；两边一致后按总店的为准）\n注意: 单号B2的书目编号13对方没有此书目，未上传\n"
            "注意: 书目编号14本店的已与总店的一致，按总店的为准")
            .arg(test::Ean13("9777", 12), test::Ean13("9787", 12))
            .toStdString());
    // Each entry is the order number followed by its flag: B1 and B2 stay at 0, B3 and B4 are
    // sent.
    EXPECT_EQ(text(WQdb(),
                   "select list(order_no||trans_flag) from (select order_no,trans_flag from wq_loading "
                   "where store_no=:s order by 1)",
                   {{"s", kOwn}}),
              "B10,B20,B31,B41");
    // Book 11 stands at 3 from B3 alone; the 1 from B1's first line would make it 4. Book 14 has
    // the 4 from B4.
    EXPECT_EQ(text(peer_->db(),
                   "select list(book_id||'='||lib) from (select book_id,lib from wq_libup where store_no=:s "
                   "order by 1)",
                   {{"s", kCentre}}),
              "11=3,14=4");
    // The records hold the book number as their value, which is why sorting by max_id gives 11 to
    // 14. 11 and 14 are copies, 12 is kept as this store's own against another book, and 13 is its
    // own without a title at the head. The KEPTBOOK record of 14 has been replaced, not joined by
    // a second one.
    EXPECT_EQ(text(WQdb(), "select list(ctype) from (select ctype from wq_maxid where ctype like "
                           "'%BOOK00009-%' order by max_id)"),
              "COPYBOOK00009-11,KEPTBOOK00009-12,OWNBOOK00009-13,COPYBOOK00009-14");
    EXPECT_EQ(text(WQdb(), "select list(id||name) from wq_bookinfo where store_no='00005'") + '|' +
                  text(peer_->db(), "select list(id||name) from wq_bookinfo where store_no='00005'"),
              others);

    report_.clear();
    // The second run names B1 and B2 again. The notice about 14 does not come back, because its
    // turn is already recorded.
    run(false, kCentre, 2);
    EXPECT_EQ(report_.filter("注意").size(), 2) << "the held orders are named at every run";
}

// This store's own returns, uploaded as its own, move the head's stock only with TRANS_LIBMODESEL:
// then a line on a number the head holds another book of, or no title of, holds its order back,
// named, as on the head's orders; without it every order goes up and the head's stock stays.
TEST_F(OrderExchangeTest, AnUploadThatMovesTheHeadsStockTakesNoLineOfABookTheHeadLacks) {
    // Its ISBN by its number: this store's own books (named 本店…) are other editions than the head's.
    const auto title = [](db::Connection& c, const QString& store, int id, const QString& name) {
        // The same rule as in the test before: names that start with 本店 get the prefix 9777, so
        // number 12 is two different books and number 11 is one.
        const QString isbn =
            test::Ean13(name.startsWith(u"本店") ? QStringLiteral("9777") : QStringLiteral("9787"), id);
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,:id,:i,:n)",
                  {{"s", store}, {"id", id}, {"i", isbn}, {"n", name}});
    };
    // All three numbers lie below this counter, so they pass for titles that came down from the
    // head. Book 12 must still be found to differ, by its ISBN.
    setCounter(WQdb(), "BOOKINFO" + kCentre, 20);
    for (const auto& [id, here, there] :
         {std::tuple{11, "总店书11", "总店书11"}, std::tuple{12, "本店书12", "总店书12"},
          std::tuple{13, "本店书13", ""}}) {
        title(WQdb(), kOwn, id, QString::fromUtf8(here));
        if (*there)
            title(peer_->db(), kCentre, id, QString::fromUtf8(there));
    }
    for (const auto& [libModeSel, notes, flags, headStock] :
         {std::tuple{"0", QString(), "B11,B21,B31", ""},
          std::tuple{
              "1",
              QStringLiteral(
                  "注意: "
                  "单号B2的书目编号12对方是另一书目，未上传（ISBN：本店“%1”，总店“%2”；书名：本店“本店书12”，"
                  "总店“总店书12”；两边一致后按总店的为准）\n注意: 单号B3的书目编号13对方没有此书目，未上传")
                  .arg(test::Ean13("9777", 12), test::Ean13("9787", 12)),
              "B11,B20,B30", "11=-1"}}) {
        // The row is named by its setting: "0" leaves the head's stock alone, "1" moves it.
        SCOPED_TRACE(libModeSel);
        clearOrdersAtBothSites();
        // Decisions about the titles recorded in the first round would otherwise be known in the
        // second. The counter BOOKINFO00009 does not match the pattern, as it has no dash after
        // the number, and stays.
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00009-%'");
        options_.libModeSel = QString::fromLatin1(libModeSel);
        addOrder(WQdb(), false, kOwn, "B1", 5, "B", {{11, 1, 1}});
        // Its line on book 11 is fine and its line on 12 is not. With the setting at "1" the whole
        // order waits.
        addOrder(WQdb(), false, kOwn, "B2", 5, "B", {{11, 1, 1}, {12, 1, 1}});
        addOrder(WQdb(), false, kOwn, "B3", 5, "B", {{13, 1, 1}});
        report_.clear();
        // Kind 1 under the branch's own number: the returns keep their number and their partner,
        // and only the setting decides whether the head's stock follows.
        run(false, kOwn, 1);
        EXPECT_EQ(report_.filter("注意").join('\n').toStdString(), notes.toStdString());
        EXPECT_EQ(text(WQdb(),
                       "select list(order_no||trans_flag) from (select order_no,trans_flag from wq_loading "
                       "where store_no=:s order by 1)",
                       {{"s", kOwn}}),
                  flags);
        // With the setting at "1" a single 1 leaves the stock, from B1; the one in B2 would make
        // it -2. The coalesce is for the other row, where there is no stock row and list gives
        // null.
        EXPECT_EQ(text(peer_->db(),
                       "select coalesce(list(book_id||'='||lib),'') from (select book_id,lib from wq_libup "
                       "where store_no=:s order by 1)",
                       {{"s", kCentre}}),
                  headStock);
    }
}

// An order with a line on a number the head holds no title of (8) waits unsent and is named at
// every click, in every way orders come down (the head's orders for this store filed under this
// store's number with TRANSMODE "3" too) and going up, whether or not a run that stopped ahead of
// its flag copied it: what that copy booked, whole or a part, is moved back and the copy goes, so
// nothing of the order is booked while it waits; a copy changed there since stays as it is. Where
// the destination holds no title of 8 any more (going up the head never does; coming down, the
// head's deletion came here first and took the title with its stock) nothing of 8 is moved back,
// no stock row of it is made, and the quantity left is named: another store's title of 8 there does
// not count. Once the head holds the title the order comes whole. Another store's order of that
// number, written first, stays as it is.
TEST_F(OrderExchangeTest, AnOrderOnANumberTheHeadLacksWaitsWithNothingBookedCopiedOrNot) {
    struct Mode {
        const char* name;
        bool download;
        // In the second row this is the branch's number though the orders lie at the head store;
        // there sourceStore is the branch too.
        QString runStore; // the store the call names
        int kind;
        QString sourceStore; // whose order it is at the source
        bool salesSource;
        int sourceClient;
        const char* sourceKind;
        bool salesDesc;
        QString descStore;
        const char* newKind;
        int sign; // what a line moves there
        int lib;
        const char* transMode;
        // Picks which of the two notices above is expected, the one for orders coming down or the
        // one for orders going up.
        const char* held;
    };
    const QString down = QStringLiteral("注意: 单号N1的书目编号8对方没有此书目，未下取");
    const QString up = QStringLiteral("注意: 单号N1的书目编号8对方没有此书目，未上传");
    const Mode modes[] = {
        {"the head's sale becomes a stock-in", true, kCentre, 3, kCentre, true, kClientR, "S", false, kOwn,
         "I", +1, 4, "0", "down"},
        {"TRANSMODE 3: the head's distribution filed under this store", true, kOwn, 0, kOwn, true, 8, "D",
         true, kOwn, "D", -1, 4, "3", "down"},
        {"TRANSMODE 4: the head's own distribution", true, kCentre, 0, kCentre, true, 8, "D", true, kOwn, "D",
         -1, 4, "4", "down"},
        {"a return up becomes the head's sales return", false, kCentre, 2, kOwn, false, kProviderL, "B", true,
         kCentre, "C", +1, 3, "0", "up"},
    };
    // The lines' warehouse is a filler here as well. The test replaces it with the warehouse of
    // the mode, so one table serves all the modes.
    struct FoundThere {
        const char* name;
        std::vector<Line> lines; // the copy found at the destination, booked
        // True where the copy's lines no longer match the order. Such a copy and its stock must
        // outlive all three runs.
        bool stays;
        bool titleThere; // the destination holds its title of 8 (with its stock), if it can
    };
    // The source order has 3 of book 1 and 2 of book 8. The first row has no copy; "whole" matches
    // both lines, "in part" the first one only, and 5 of book 1 matches neither.
    const FoundThere founds[] = {
        {"not there", {}, false, true},
        {"there whole", {{1, 3, 0}, {8, 2, 0}}, false, true},
        {"there whole, 8 deleted there with its stock", {{1, 3, 0}, {8, 2, 0}}, false, false},
        {"there in part", {{1, 3, 0}}, false, true},
        {"changed there since", {{1, 5, 0}}, true, true},
    };
    headHoldsTheTitles();
    // In the TRANSMODE 3 row the orders are filed under 00001 at the head store, so the head for
    // the number is looked up under that store. With H for both, the copy is HN1 in each mode.
    core::SetConfigValue("ORDERHEAD" + kOwn, "H");
    const OrderOptions base = options_;
    for (const Mode& m : modes) {
        for (const FoundThere& f : founds) {
            if (!m.download && !f.titleThere)
                continue; // the head holds no title of 8 in every row going up
            SCOPED_TRACE(std::string(m.name) + ", " + f.name);
            options_ = base;
            options_.transMode = QString::fromLatin1(m.transMode);
            clearOrdersAtBothSites();
            // The last step of each round gives the head its title 8, so it has to go before the
            // next one. The third store's title of 8 goes too and is written again below.
            peer_->db().execSql("delete from wq_bookinfo where id=8");
            db::Connection& source = m.download ? peer_->db() : WQdb();
            db::Connection& desc = m.download ? WQdb() : peer_->db();
            // Another store's title of 8 at both sites first, then this store's copies of the head's
            // titles of the order.
            WQdb().execSql("delete from wq_bookinfo where store_no in (:s,'00002')", {{"s", kOwn}});
            for (db::Connection* site : {&WQdb(), &peer_->db()})
                site->execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',8,:i,'二店书8')",
                              {{"i", test::Ean13("978799", 8)}});
            // Title 1 is put here each time. Title 8 is put here only for a download whose row
            // says the branch still has it.
            for (int id : {1, 8})
                if (id == 1 || (m.download && f.titleThere))
                    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,:id,:i,:n)",
                                   {{"s", kOwn},
                                    {"id", id},
                                    {"i", test::Ean13("978750", id)},
                                    {"n", QStringLiteral("红楼梦%1").arg(id)}});
            // Going up the destination is the head store, which has no title of 8 until the end of
            // the round. There the answer is no, whatever the row says.
            const bool titleThere = m.download && f.titleThere;
            const QString head = m.salesDesc ? "wq_sell" : "wq_loading";
            const QString memo = m.salesDesc ? "wq_sellmemo" : "wq_loadmemo";
            const QString sourceHead = m.salesSource ? "wq_sell" : "wq_loading";
            // Another store's HN1 with a line on the same book 8. Its lines must be neither
            // compared with this order nor moved back along with it.
            addOrder(desc, m.salesDesc, "00002", "HN1", 1, m.newKind, {{1, 1, m.lib}, {8, 1, m.lib}}, "1");
            addOrder(source, m.salesSource, m.sourceStore, "N1", m.sourceClient, m.sourceKind,
                     {{1, 3, 2}, {8, 2, 2}});
            // Stages what a stopped run left: the copy and its stock, while the source order still
            // has flag 0.
            if (!f.lines.empty()) {
                std::vector<Line> lines;
                for (const Line& l : f.lines)
                    lines.push_back({l.book, l.qty, m.lib});
                addOrder(desc, m.salesDesc, m.descStore, "HN1", 1, m.newKind, lines, "1",
                         "2026-12-01 10:00:00", 2);
                // Where there is no title of 8 its stock row is left out as well, since the title
                // took the stock with it. What is left to move back is book 1 alone.
                for (const Line& l : f.lines)
                    if (l.book != 8 || titleThere)
                        desc.execSql(
                            "insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:b,:l,:q)",
                            {{"s", m.descStore}, {"b", l.book}, {"l", m.lib}, {"q", l.qty * m.sign}});
            }
            // A store's orders there, each with its lines in their order: "no/book x qty,...".
            const auto ordersOf = [&](const QString& store) {
                // Built with queries in the program, so the lines are surely in the order of
                // seq_no. HN1/1x3,8x2 stands for one order with 3 of book 1 and 2 of book 8.
                QStringList out;
                db::Query orders = desc.exec(
                    "select order_no from " + head + " where store_no=:s order by order_no", {{"s", store}});
                while (orders.next()) {
                    const QString no = orders.value(0).toString().trimmed();
                    QStringList lines;
                    db::Query q = desc.exec("select book_id,book_num from " + memo +
                                                " where store_no=:s and order_no=:o order by seq_no",
                                            {{"s", store}, {"o", no}});
                    while (q.next())
                        lines << q.value(0).toString() + u'x' + q.value(1).toString();
                    out << no + u'/' + lines.join(u',');
                }
                return out.join(u' ').toStdString();
            };
            const std::string others = ordersOf("00002");
            const std::string kept = ordersOf(m.descStore);
            const QString named = QString::fromLatin1(m.held) == u"down" ? down : up;
            // What a take-back of the copy could not move back: 8, where it holds no title.
            const bool unmoved = !titleThere && f.lines.size() == 2;
            const QString notMovedBack =
                QStringLiteral("注意: 单号N1已%1的明细撤回时，书目编号8%2已没有此书目，数量2未冲回库存")
                    .arg(m.download ? QStringLiteral("下取") : QStringLiteral("上传"),
                         m.download ? QStringLiteral("本店") : QStringLiteral("对方"));
            // Counts rows rather than stock, because a row holding 0 would pass a check of the sum
            // and still be a row for a number without a title.
            const auto rowsOf8 = [&] {
                return count(desc, "select count(*) from wq_libup where store_no=:s and book_id=8",
                             {{"s", m.descStore}});
            };

            // Two runs in a row. The first takes the copy back; the second finds none and must
            // move nothing more, while it still names the order.
            for (int click = 1; click <= 2; ++click) {
                SCOPED_TRACE(click);
                report_.clear();
                run(m.download, m.runStore, m.kind);
                EXPECT_EQ(report_.count(named), 1) << report_.join('\n').toStdString();
                // The quantity that could not be moved back is named on the first click only. By
                // the second the copy is gone and there is nothing left to move.
                EXPECT_EQ(report_.count(notMovedBack), unmoved && click == 1 ? 1 : 0)
                    << report_.join('\n').toStdString();
                // No other notice of this sort may appear, for example one with a different book
                // or quantity.
                EXPECT_EQ(report_.filter("未冲回").size(), report_.count(notMovedBack));
                // Either the copy is as it was or no order of this store is left there. A head
                // without lines would show as HN1/ and fail.
                EXPECT_EQ(ordersOf(m.descStore), f.stays ? kept : "");
                // A changed copy keeps its 5 pieces, with the sign of the mode. Otherwise 0: a
                // whole or partial copy had 3 booked, and moving them back twice would show on the
                // second click.
                EXPECT_EQ(stock(desc, m.descStore, 1, m.lib), f.stays ? 5 * m.sign : 0);
                EXPECT_EQ(stock(desc, m.descStore, 8, m.lib), 0);
                if (!titleThere) {
                    EXPECT_EQ(rowsOf8(), 0) << "a stock row of a number without a title";
                }
                EXPECT_EQ(text(source, "select trans_flag from " + sourceHead + " where store_no=:s",
                               {{"s", m.sourceStore}}),
                          "0");
                EXPECT_EQ(ordersOf("00002"), others);
            }

            // From here on nothing holds the order back except a copy that was changed.
            peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,8,:i,'红楼梦8')",
                                {{"s", kCentre}, {"i", test::Ean13("978750", 8)}});
            // Its title comes down ahead of the order.
            if (m.download && !titleThere)
                WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,8,:i,'红楼梦8')",
                               {{"s", kOwn}, {"i", test::Ean13("978750", 8)}});
            report_.clear();
            run(m.download, m.runStore, m.kind);
            // The notice about a missing title has to be gone for a changed copy as well, since
            // that order now waits for another reason.
            EXPECT_FALSE(report_.join('\n').contains("没有此书目")) << report_.join('\n').toStdString();
            if (f.stays) {
                EXPECT_EQ(ordersOf(m.descStore), kept);
                continue;
            }
            // After the copy was taken back, the order comes in one piece with both lines,
            // although an earlier copy may have had just one.
            EXPECT_EQ(ordersOf(m.descStore), "HN1/1x3,8x2");
            // Booked once: 3 and 2 times the sign. Anything left of the earlier copy would add to
            // these.
            EXPECT_EQ(stock(desc, m.descStore, 1, m.lib), 3 * m.sign);
            EXPECT_EQ(stock(desc, m.descStore, 8, m.lib), 2 * m.sign);
            // Checks only that the flag has left 0, so the order counts as dealt with; the exact
            // value is left open.
            EXPECT_NE(text(source, "select trans_flag from " + sourceHead + " where store_no=:s",
                           {{"s", m.sourceStore}}),
                      "0");
            EXPECT_EQ(ordersOf("00002"), others);
        }
    }
}
