// Whole clicks of the exchange window between a branch (this database) and its head store (a
// second installation database): one click uploads the branch's day and downloads the head's.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "exchange/Fm_NetTrans.h"
#include "stock/StockTaking.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <stdexcept>
#include <tuple>

using core::G;

namespace {

const QString kHead = QStringLiteral("00009");
const QString kOther = QStringLiteral("00005"); // a third store whose rows share the numbers

// The window as the branch has it, connecting the head store's database file.
class BranchWindow : public exchange::TFm_NetTrans {
public:
    explicit BranchWindow(test::PeerSite* head) : head_(head) {}
    // The click stops as a power cut would, right after the download of the head's titles.
    bool stopAfterTitles = false;

    void TransClient(const QString& store, const QString& mode, int a, int b) override {
        if (stopAfterTitles && mode == u"1")
            throw std::runtime_error("stopped");
        exchange::TFm_NetTrans::TransClient(store, mode, a, b);
    }

protected:
    void ConnectDesc() override {
        Database_Desc.params() = head_->params();
        Database_Desc.open();
    }

private:
    test::PeerSite* head_;
};

class TwoSitesClickTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = QStringLiteral("01");
        G().Gi_LibNo = 1;
        own_ = G().Gs_StoreNo;
        setUpBranch();
    }
    // The branch's exchange settings; both sites come from one template: its own partners are
    // everywhere already.
    void setUpBranch() {
        core::SetConfigValue("SERVERIP", "10.1.1.1");
        core::SetConfigValue("DATABASETYPE", "Intrbase");
        core::SetConfigValue("INTERBASEPATH", "/srv/head.fdb");
        core::SetConfigValue("CENTERNO", kHead);
        WQdb().execSql("update wq_client set trans_flag='1'");
    }
    void TearDown() override {
        head_.reset();
        test::DbTest::TearDown();
    }
    void newHead(const QString& file) {
        head_.reset();
        head_ = test::PeerSite::Firebird(tempPath(file), kHead);
    }
    db::Connection& head() { return head_->db(); }
    // One click of 数据传送 with 传送校验 as given; the report it wrote.
    QString click(bool check, bool stopAfterTitles = false) {
        BranchWindow window(head_.get());
        window.stopAfterTitles = stopAfterTitles;
        window.cbx_CheckTrans->setChecked(check);
        window.Btn_TransClick();
        return window.Report->toPlainText();
    }
    static void partner(db::Connection& c, const QString& store, int id, const QString& name,
                        const QString& flag) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,trans_flag,sts_time) "
                  "values(:s,:id,'C',:n,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"n", name}, {"f", flag}});
    }
    static void setMark(db::Connection& c, const QString& name, int v) {
        if (c.execSql("update wq_maxid set max_id=:v where ctype=:c", {{"v", v}, {"c", name}}) == 0)
            c.execSql("insert into wq_maxid(ctype,max_id) values(:c,:v)", {{"v", v}, {"c", name}});
    }
    static std::string text(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p).toString().trimmed().toStdString();
    }
    // The partners of a store from the given number on: "id name flag" each.
    std::string partners(db::Connection& c, const QString& store, int from) {
        return text(c,
                    "select list(id||' '||name||' '||trans_flag, ', ') from (select id,name,trans_flag "
                    "from wq_client where store_no=:s and id>=:f order by id)",
                    {{"s", store}, {"f", from}});
    }

    QString own_;
    std::unique_ptr<test::PeerSite> head_;
};

} // namespace

// Each store numbers its partners from its own counter: the branch's new partner 1025 and the
// head's 1025 are two partners. The click sends the branch's up and keeps it here when the head's
// comes down, with or without 传送校验; the clash is named once, and the next click changes
// nothing of either.
TEST_F(TwoSitesClickTest, TheBranchsPartnerStaysWhenTheHeadsOfItsNumberComesDown) {
    for (bool check : {false, true}) {
        SCOPED_TRACE(check ? "传送校验 ticked" : "传送校验 unticked");
        newHead(check ? "head-checked.fdb" : "head.fdb");
        WQdb().execSql("delete from wq_client where id>=1000");
        setMark(WQdb(), "CLIENT" + kHead, 1000);
        partner(WQdb(), kOther, 1025, "三店客户", "1");
        partner(head(), kOther, 1025, "三店客户", "1");
        partner(head(), kHead, 1025, "总店客户", "1");
        partner(head(), kHead, 1026, "总店新客户", "1");
        partner(WQdb(), own_, 1025, "分店客户", "0");

        const QString first = click(check);
        EXPECT_TRUE(first.contains("数据传送完毕！")) << first.toStdString();
        EXPECT_TRUE(
            first.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户”未下取"))
            << first.toStdString();
        // The head's customer 1026 comes down as a customer of the branch's, to go up as one.
        EXPECT_EQ(partners(WQdb(), own_, 1000), "1025 分店客户 1, 1026 总店新客户 0");
        EXPECT_EQ(partners(head(), own_, 1000), "1025 分店客户 0");

        const QString second = click(check);
        EXPECT_FALSE(second.contains("1025")) << second.toStdString();
        EXPECT_EQ(partners(WQdb(), own_, 1000), "1025 分店客户 1, 1026 总店新客户 1");
        EXPECT_EQ(partners(head(), own_, 1000), "1025 分店客户 0, 1026 总店新客户 0");
        EXPECT_EQ(partners(head(), kHead, 1000), "1025 总店客户 1, 1026 总店新客户 1");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(partners(*site, kOther, 1000), "1025 三店客户 1");
    }
}

// The head store changes its own partners, queuing the change for the branch: the change of its
// 1025 is one of its partner, not of the branch's own 1025 kept here when the head's came down.
// The branch's stays as the branch made it (its own change goes up), the clash is named, and the
// head's 1026, a copy here, takes its change.
TEST_F(TwoSitesClickTest, TheHeadsChangeOfItsPartnerLeavesTheBranchsOfItsNumber) {
    newHead("head.fdb");
    WQdb().execSql("delete from wq_client where id>=1000");
    setMark(WQdb(), "CLIENT" + kHead, 1000);
    partner(WQdb(), kOther, 1025, "三店客户", "1");
    partner(head(), kOther, 1025, "三店客户", "1");
    partner(head(), kHead, 1025, "总店客户", "1");
    partner(head(), kHead, 1026, "总店新客户", "1");
    partner(WQdb(), own_, 1025, "分店客户", "0");
    const QString first = click(false);
    ASSERT_TRUE(first.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户”未下取"))
        << first.toStdString();

    // The head's card saves its two customers; the branch changes its own 1025 meanwhile.
    for (int id : {1025, 1026}) {
        head().execSql("update wq_client set name=name||'改',phone='021-1' where store_no=:s and id=:id",
                       {{"s", kHead}, {"id", id}});
        head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                       "values(:s,:id,9,'5','0',current_timestamp)",
                       {{"s", own_}, {"id", id}});
    }
    WQdb().execSql("update wq_client set name='分店客户改',trans_flag='2' where store_no=:s and id=1025",
                   {{"s", own_}});
    const QString second = click(false);
    EXPECT_FALSE(second.contains("有错")) << second.toStdString();
    EXPECT_TRUE(
        second.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户改”，总店的“总店客户改”未下取"))
        << second.toStdString();
    EXPECT_EQ(partners(WQdb(), own_, 1000), "1025 分店客户改 1, 1026 总店新客户改 1");
    EXPECT_EQ(text(WQdb(), "select coalesce(phone,'-') from wq_client where store_no=:s and id=1025",
                   {{"s", own_}}),
              "-");
    EXPECT_EQ(partners(head(), own_, 1000), "1025 分店客户改 1, 1026 总店新客户 0");
    EXPECT_EQ(partners(head(), kHead, 1000), "1025 总店客户改 1, 1026 总店新客户改 1");

    // The head's changes are settled: the next click names nothing and changes nothing here.
    const QString third = click(false);
    EXPECT_FALSE(third.contains("1025")) << third.toStdString();
    EXPECT_EQ(partners(WQdb(), own_, 1000), "1025 分店客户改 1, 1026 总店新客户改 1");
    EXPECT_EQ(text(head(), "select count(*) from jx_uptbooklist where trans_flag='0'"), "0");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(partners(*site, kOther, 1000), "1025 三店客户 1");
}

// With default settings only the head's customers and members come down as new partners, so no
// pass meets the head's supplier 1039 until the head changes it, while the change download takes
// every kind. The branch's own supplier 1039 is no copy of it: the head's changes, whether the
// counter of the head's partners come down is below the number or (the head's customers come down
// before the change in the same click) past it, leave its name, telephone, address and money fields
// as they were, and each is named. A third store's 1039, at both sites first, stays as it is.
TEST_F(TwoSitesClickTest, TheHeadsChangeOfItsSupplierLeavesTheBranchsOwnSupplierWhateverTheCounter) {
    const QString supplier =
        "insert into wq_client(store_no,id,ctype,name,phone,address,money,sub_money,tot_money,trans_flag,"
        "sts_time) values(:s,1039,'P',:n,:p,:a,:m,:m,:m,'1',current_timestamp)";
    const QString card = "select name||' '||phone||' '||address||' '||money||' '||sub_money||' '||tot_money "
                         "from wq_client where store_no=:s and id=1039";
    for (bool past : {false, true}) {
        SCOPED_TRACE(past ? "counter past the number" : "counter below the number");
        newHead(past ? "head-past.fdb" : "head.fdb");
        WQdb().execSql("delete from wq_client where id>=1000");
        WQdb().execSql("delete from wq_maxid where ctype starting with 'KEPT' or ctype starting with 'COPY'");
        setMark(WQdb(), "CLIENT" + kHead, 1000);
        for (db::Connection* site : {&WQdb(), &head()})
            site->execSql(supplier,
                          {{"s", kOther}, {"n", "三店供应商"}, {"p", "0100"}, {"a", "三店路"}, {"m", 5}});
        head().execSql(supplier,
                       {{"s", kHead}, {"n", "总店供应商"}, {"p", "021-0"}, {"a", "总店路"}, {"m", 70}});
        WQdb().execSql(supplier,
                       {{"s", own_}, {"n", "分店供应商"}, {"p", "0571-1"}, {"a", "分店路"}, {"m", 10}});
        if (past)
            for (int id : {1040, 1041})
                partner(head(), kHead, id, "总店客户", "1");
        const std::string others = text(WQdb(), card, {{"s", kOther}});
        const std::string ownCard = text(WQdb(), card, {{"s", own_}});

        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const QString name = QStringLiteral("总店供应商改%1").arg(round);
            head().execSql(
                "update wq_client set name=:n,phone='021-9',address='延安路',money=99,"
                "sub_money=98,tot_money=97,sts_time=current_timestamp where store_no=:s and id=1039",
                {{"s", kHead}, {"n", name}});
            head().execSql(
                "insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                "values(:s,1039,9,'5','0',current_timestamp)",
                {{"s", own_}});
            const QString report = click(false);
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
            EXPECT_EQ(report.count("注意: 客户/供应商/会员编号1039本店已有“分店供应商”，总店的“" + name +
                                   "”未下取"),
                      1)
                << report.toStdString();
            EXPECT_EQ(text(WQdb(), card, {{"s", own_}}), ownCard);
            EXPECT_EQ(text(WQdb(), "select count(*) from wq_maxid where ctype=:c",
                           {{"c", "KEPTCLIENT" + kHead + "-1039"}}),
                      "1");
            EXPECT_EQ(text(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "CLIENT" + kHead}}),
                      past ? "1041" : "1000");
            EXPECT_EQ(text(head(), "select count(*) from jx_uptbooklist where trans_flag='0'"), "0");
            for (db::Connection* site : {&WQdb(), &head()})
                EXPECT_EQ(text(*site, card, {{"s", kOther}}), others);
        }
    }
}

// The branch's purchase order to the head and its sale to the head went up before and were
// changed at the head since: the click names each and leaves it here unsent, at both sites as it
// was; no later pass of the click sends it as the branch's own document, and the next click names
// it again. A third store's documents of those numbers, at both sites first, stay as they are.
TEST_F(TwoSitesClickTest, AnOrderNamedAsChangedAtTheHeadStaysUnsentAndNamedAgain) {
    newHead("head.fdb");
    setMark(WQdb(), "PROVIDERL" + kHead, 11);
    setMark(WQdb(), "CLIENTL" + kHead, 12);
    setMark(WQdb(), "CLIENTR" + kHead, 21);
    setMark(WQdb(), "PROVIDERR" + kHead, 22);
    core::SetConfigValue("ORDERHEAD" + kHead, "H");
    // head table, number, kind, partner, book, quantity
    const auto order = [](db::Connection& c, const QString& store, const QString& table, const QString& no,
                          const QString& kind, int client, int qty) {
        const QString memo = table == u"wq_sell" ? "wq_sellmemo" : "wq_loadmemo";
        c.execSql("insert into " + table +
                      "(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,trans_flag) "
                      "values(:s,:o,:c,:k,current_timestamp,7,1,'0','0')",
                  {{"s", store}, {"o", no}, {"c", client}, {"k", kind}});
        c.execSql("insert into " + memo +
                      "(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,lib_no,ctype,"
                      "client_id) values(:s,:o,1,7,'书',:n,7,1,1,:k,:c)",
                  {{"s", store}, {"o", no}, {"n", qty}, {"k", kind}, {"c", client}});
    };
    struct Doc {
        const char* table; // here
        const char* no;    // here
        const char* kind;  // here
        int partner;       // here: the head as supplier or as customer
        const char* thereTable;
        const char* thereKind;
    };
    const Doc docs[] = {{"wq_loading", "X6", "X", 11, "wq_sell", "Y"},
                        {"wq_sell", "LT12", "S", 12, "wq_loading", "I"}};
    // The head's title 7, and the branch's copy of it.
    for (const auto& [site, store] : {std::pair{&WQdb(), own_}, std::pair{&head(), kHead}})
        site->execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,7,:i,'书')",
                      {{"s", store}, {"i", test::Ean13("978", 7)}});
    for (const Doc& d : docs) {
        for (db::Connection* site : {&WQdb(), &head()}) {
            order(*site, kOther, d.table, d.no, d.kind, d.partner, 9);
            order(*site, kOther, d.thereTable, QStringLiteral("H") + d.no, d.thereKind, 21, 9);
        }
        order(WQdb(), own_, d.table, d.no, d.kind, d.partner, 3);
        order(head(), kHead, d.thereTable, QStringLiteral("H") + d.no, d.thereKind, 21, 2);
    }
    const auto documents = [&](db::Connection& c, const QString& store) {
        return text(c,
                    "select list(t||'/'||order_no||'/'||ctype||'/'||trans_flag||'/'||n, ' ') from (select "
                    "'L' t,h.order_no,h.ctype,h.trans_flag,(select sum(book_num) from wq_loadmemo m where "
                    "m.store_no=h.store_no and m.order_no=h.order_no) n from wq_loading h where "
                    "h.store_no=:s union all select 'S',h.order_no,h.ctype,h.trans_flag,(select "
                    "sum(book_num) from wq_sellmemo m where m.store_no=h.store_no and "
                    "m.order_no=h.order_no) from wq_sell h where h.store_no=:s order by 1,2)",
                    {{"s", store}});
    };
    const std::string headsOwn = documents(head(), kHead);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString report = click(false);
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        EXPECT_TRUE(report.contains("注意: 单号X6在对方已有明细不同的单据HX6，未上传"))
            << report.toStdString();
        EXPECT_TRUE(report.contains("注意: 单号LT12在对方已有明细不同的单据HLT12，未上传"))
            << report.toStdString();
        EXPECT_EQ(documents(WQdb(), own_), "L/X6/X/0/3 S/LT12/S/0/3");
        EXPECT_EQ(documents(head(), own_), "") << "nothing of the branch's went up";
        EXPECT_EQ(documents(head(), kHead), headsOwn);
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(documents(*site, kOther), "L/HLT12/I/0/9 L/X6/X/0/9 S/HX6/Y/0/9 S/LT12/S/0/9");
    }
}

// A click stopped after a batch of the head's titles came down and before the title mark moved:
// the next click, 传送校验 unticked, takes those titles as here, moves the mark past them and runs
// everything after the title download: the rest of the titles, the head's partners and stock
// come down, the branch's stock goes up.
TEST_F(TwoSitesClickTest, TitlesHereFromAStoppedClickDoNotStopTheNextClick) {
    newHead("head.fdb");
    for (int id = 501; id <= 504; ++id)
        head().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) values(:s,:id,:i,:n,20,'1')",
            {{"s", kHead},
             {"id", id},
             {"i", test::Ean13("97850", id)},
             {"n", QStringLiteral("总店书%1").arg(id)}});
    for (int id = 501; id <= 504; ++id)
        head().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                       "values(:s,:id,1,:q,cast('2026-12-15 10:00:00' as timestamp),'1')",
                       {{"s", kHead}, {"id", id}, {"q", id - 490}});
    partner(head(), kHead, 1030, "总店客户", "1");
    setMark(WQdb(), "CLIENT" + kHead, 1000);
    setMark(WQdb(), "LIBUP" + kHead + "-1", 9);
    // A third store's title of a number still to come, then what the stopped click left: the first
    // two titles with their stock rows, the mark before them.
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name,trans_flag) values(:s,503,'三店书','1')",
                   {{"s", kOther}});
    for (int id : {501, 502}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) values(:s,:id,:i,:n,20,'1')",
            {{"s", own_},
             {"id", id},
             {"i", test::Ean13("97850", id)},
             {"n", QStringLiteral("总店书%1").arg(id)}});
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag) values(:s,:id,1,0,'1')",
                       {{"s", own_}, {"id", id}});
    }
    setMark(WQdb(), "BOOKINFO" + kHead, 500);
    // The branch has sold and bought since: its stock row of 501 waits to go up.
    WQdb().execSql(
        "update wq_libup set lib=3,trans_flag='2',sts_time=current_timestamp where store_no=:s and "
        "book_id=501 and lib_no=1",
        {{"s", own_}});

    const QString report = click(false);
    EXPECT_FALSE(report.contains("有错")) << report.toStdString();
    EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
    EXPECT_EQ(text(WQdb(),
                   "select list(id||' '||name, ', ') from (select id,name from wq_bookinfo where "
                   "store_no=:s and id>500 order by id)",
                   {{"s", own_}}),
              "501 总店书501, 502 总店书502, 503 总店书503, 504 总店书504");
    EXPECT_EQ(text(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "BOOKINFO" + kHead}}), "504");
    EXPECT_EQ(text(WQdb(), "select name from wq_bookinfo where store_no=:s and id=503", {{"s", kOther}}),
              "三店书");
    EXPECT_EQ(partners(WQdb(), own_, 1030), "1030 总店客户 0");
    EXPECT_EQ(text(WQdb(),
                   "select list(book_id||'='||lib, ' ') from (select book_id,lib from wq_libup where "
                   "store_no=:s and lib_no=9 order by book_id)",
                   {{"s", own_}}),
              "501=11 502=12 503=13 504=14");
    EXPECT_EQ(text(head(), "select lib from wq_libup where store_no=:s and book_id=501 and lib_no=1",
                   {{"s", own_}}),
              "3");
}

namespace {

// The branch's partner numbers for the head store and the head store's for the branch.
constexpr int kHeadAsSupplier = 11, kHeadAsClient = 12, kBranchAtHead = 21, kBranchAsSupplierAtHead = 22;

class ChainDayTest : public TwoSitesClickTest {
protected:
    // A chain as it stands in the morning: the branch set up for its head store, both sites
    // holding the template's partners.
    void morning(const QString& headFile) {
        newHead(headFile);
        setMark(WQdb(), "CLIENT" + kHead, 1000);
        setMark(WQdb(), "BOOKINFO" + kHead, 500);
        setMark(WQdb(), "LIBUP" + kHead + "-1", 9);
        setMark(WQdb(), "PROVIDERL" + kHead, kHeadAsSupplier);
        setMark(WQdb(), "CLIENTL" + kHead, kHeadAsClient);
        setMark(WQdb(), "CLIENTR" + kHead, kBranchAtHead);
        setMark(WQdb(), "PROVIDERR" + kHead, kBranchAsSupplierAtHead);
        core::SetConfigValue("ORDERHEAD" + kHead, "H");
    }
    // The day's business of both stores up to the first click.
    void business() {
        // Each store opens a customer numbered 1025 by its own counter.
        partner(head(), kHead, 1025, "总店客户", "1");
        partner(WQdb(), own_, 1025, "分店客户", "0");
        // The head's new titles, its stock of them, and its sale of two of them to the branch.
        for (int id = 501; id <= 504; ++id) {
            head().execSql(
                "insert into wq_bookinfo(store_no,id,name,price,trans_flag) values(:s,:id,'书',20,'1')",
                {{"s", kHead}, {"id", id}});
            head().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                           "values(:s,:id,1,50,current_timestamp,'1')",
                           {{"s", kHead}, {"id", id}});
        }
        head().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,"
                       "trans_flag) values(:s,'S1',:c,'S',current_timestamp,100,2,'0','0')",
                       {{"s", kHead}, {"c", kBranchAtHead}});
        for (const auto& [seq, book, qty] : {std::tuple{1, 501, 3}, std::tuple{2, 502, 2}})
            head().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                "discount,lib_no,ctype,client_id) values(:s,'S1',:q,:b,'书',:n,20,1,1,'S',:c)",
                {{"s", kHead}, {"q", seq}, {"b", book}, {"n", qty}, {"c", kBranchAtHead}});
        // The branch orders two of 501 from the head.
        WQdb().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,"
                       "sts,trans_flag) values(:s,'X1',:c,'X',current_timestamp,40,1,'0','0')",
                       {{"s", own_}, {"c", kHeadAsSupplier}});
        WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                       "discount,lib_no,ctype,client_id) values(:s,'X1',1,501,'书',2,20,1,1,'X',:c)",
                       {{"s", own_}, {"c", kHeadAsSupplier}});
    }
    // The branch's afternoon: one copy of 502 of the head's sale never arrived, and a clerk
    // corrects the purchase it came in as (its stock goes back); a stock-taking of the whole store
    // ends, counting 4 of 501.
    void afternoon() {
        WQdb().execSql("update wq_loadmemo set book_num=1 where store_no=:s and order_no='HS1' and seq_no=2",
                       {{"s", own_}});
        core::UpdateLibOn(WQdb(), own_, 502, 1, 1, "-", {});
        stock::SaveCounts(WQdb(), own_, QStringLiteral("01"), {{501, 1, 3, 4, QString()}});
        stock::EndRequest end;
        end.StoreNo = own_;
        end.Operator = QStringLiteral("01");
        end.Scope = stock::ZeroScope::All;
        end.ConfirmedLines = stock::OpenLineIds(WQdb(), own_);
        stock::EndStockTaking(WQdb(), end);
        // The head renames its customer 1025 (its card queues the change for the branch), and a
        // clerk there corrects the branch's order as it arrived: one of 501 only. The branch sends
        // its order again (重传).
        head().execSql("update wq_client set name='总店客户改',phone='021-1' where store_no=:s and id=1025",
                       {{"s", kHead}});
        head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                       "values(:s,1025,9,'5','0',current_timestamp)",
                       {{"s", own_}});
        head().execSql("update wq_sellmemo set book_num=1 where store_no=:s and order_no='HX1'",
                       {{"s", kHead}});
        WQdb().execSql("update wq_loading set trans_flag='0' where store_no=:s and order_no='X1'",
                       {{"s", own_}});
        // The head sells 10 of 504 meanwhile.
        head().execSql("update wq_libup set lib=lib-10,sts_time=current_timestamp where store_no=:s and "
                       "book_id=504",
                       {{"s", kHead}});
    }
    // Every figure of the two stores at a site: partners, titles, orders and their lines, stock.
    std::string figures(db::Connection& c) {
        const QVariantMap stores{{"a", own_}, {"b", kHead}};
        QStringList out;
        for (const char* sql :
             {"select list(store_no||'/'||id||'/'||name, ' ') from (select store_no,id,name from wq_client "
              "where store_no in (:a,:b) and id>=1000 order by 1,2)",
              "select list(store_no||'/'||id||'/'||name, ' ') from (select store_no,id,name from wq_bookinfo "
              "where store_no in (:a,:b) and id>500 order by 1,2)",
              "select list(store_no||'/'||order_no||'/'||ctype||'/'||client_id, ' ') from (select "
              "store_no,order_no,ctype,client_id from wq_loading where store_no in (:a,:b) order by 1,2)",
              "select list(store_no||'/'||order_no||'/'||seq_no||'/'||book_id||'x'||book_num, ' ') from "
              "(select "
              "store_no,order_no,seq_no,book_id,book_num from wq_loadmemo where store_no in (:a,:b) order by "
              "1,2,3)",
              "select list(store_no||'/'||order_no||'/'||ctype, ' ') from (select store_no,order_no,ctype "
              "from "
              "wq_sell where store_no in (:a,:b) order by 1,2)",
              "select list(store_no||'/'||order_no||'/'||seq_no||'/'||book_id||'x'||book_num, ' ') from "
              "(select store_no,order_no,seq_no,book_id,book_num from wq_sellmemo where store_no in (:a,:b) "
              "order by 1,2,3)",
              "select list(store_no||'/'||book_id||'/'||lib_no||'='||lib, ' ') from (select "
              "store_no,book_id,lib_no,lib from wq_libup where store_no in (:a,:b) order by 1,2,3)"})
            out << c.scalar(QString::fromLatin1(sql), stores).toString();
        return out.join(u'\n').toStdString();
    }
    // What each store made itself, as it stands at both sites at the end of the day: the branch's
    // customer 1025 and the head's, the branch's order as the branch has it and as the head
    // corrected it, not sent again.
    void expectEachStoresOwn() {
        EXPECT_EQ(text(WQdb(),
                       "select name||'/'||coalesce(phone,'-') from wq_client where store_no=:s and id=1025",
                       {{"s", own_}}),
                  "分店客户/-");
        EXPECT_EQ(text(head(),
                       "select list(trim(store_no)||'/'||name) from (select store_no,name from wq_client "
                       "where id=1025 order by store_no)"),
                  (kHead + "/总店客户改," + own_ + "/分店客户").toStdString());
        EXPECT_EQ(
            text(WQdb(),
                 "select h.trans_flag||'/'||m.book_num from wq_loading h join wq_loadmemo m on "
                 "m.store_no=h.store_no and m.order_no=h.order_no where h.store_no=:s and h.order_no='X1'",
                 {{"s", own_}}),
            "0/2");
        EXPECT_EQ(text(head(), "select count(*) from wq_loading where store_no=:s and order_no='X1'",
                       {{"s", own_}}),
                  "0");
        EXPECT_EQ(text(head(), "select book_num from wq_sellmemo where store_no=:s and order_no='HX1'",
                       {{"s", kHead}}),
                  "1");
    }
};

} // namespace

// A day of a head store and its branch, once without a stop and once with the click stopped
// after the head's titles came down (before their mark, as an earlier release could leave it)
// and the head's sale, corrected at the branch, sent again; the head renames its customer of the
// branch's customer's number and corrects the branch's order, which the branch sends again: after
// the next clicks both sites hold what the day without stops leaves, each store's own partner and
// order are its own at both sites, and each clash is named.
TEST_F(ChainDayTest, ADayWithAStoppedClickAndAResentOrderEndsLikeTheDayWithout) {
    morning("head-whole.fdb");
    business();
    const QString whole1 = click(false);
    afternoon();
    const QString whole2 = click(false);
    EXPECT_TRUE(whole1.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户”未下取"))
        << whole1.toStdString();
    EXPECT_TRUE(whole2.contains("数据传送完毕！")) << whole2.toStdString();
    EXPECT_TRUE(whole2.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户改”未下取"))
        << whole2.toStdString();
    EXPECT_TRUE(whole2.contains("注意: 单号X1在对方已有明细不同的单据HX1，未上传")) << whole2.toStdString();
    expectEachStoresOwn();
    const std::string branchWhole = figures(WQdb()), headWhole = figures(head());

    // The same day on a second chain: a fresh branch database of the same store and a fresh head.
    WQdb().close();
    const QString second = tempPath("branch-stopped.fdb");
    ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), second));
    QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);
    WQdb().params() = test::EmbeddedParams(second);
    WQdb().open();
    setUpBranch();
    morning("head-stopped.fdb");
    business();
    const QString stopped = click(false, true);
    ASSERT_TRUE(stopped.contains("stopped")) << stopped.toStdString();
    ASSERT_EQ(text(WQdb(), "select count(*) from wq_bookinfo where store_no=:s and id>500", {{"s", own_}}),
              "4");
    setMark(WQdb(), "BOOKINFO" + kHead, 500);
    const QString after1 = click(false);
    afternoon();
    // 重传 at the head: its sale waits to be sent again.
    head().execSql("update wq_sell set trans_flag='0' where store_no=:s and order_no='S1'", {{"s", kHead}});
    const QString after2 = click(false);
    const QString after3 = click(false);
    for (const QString& report : {after1, after2, after3}) {
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
    }
    EXPECT_TRUE(after1.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户”未下取"))
        << after1.toStdString();
    EXPECT_TRUE(after2.contains("注意: 单号S1在对方已有明细不同的单据HS1，未下取")) << after2.toStdString();
    EXPECT_TRUE(after2.contains("注意: 客户/供应商/会员编号1025本店已有“分店客户”，总店的“总店客户改”未下取"))
        << after2.toStdString();
    for (const QString& report : {after2, after3})
        EXPECT_TRUE(report.contains("注意: 单号X1在对方已有明细不同的单据HX1，未上传"))
            << report.toStdString();
    expectEachStoresOwn();

    EXPECT_EQ(figures(WQdb()), branchWhole);
    EXPECT_EQ(figures(head()), headWhole);
}

namespace {

// Both stores number their titles from their own counters, which stood close: the branch's own
// book 2485 and the head's 2485 are two books, the head's 2484 and 2486 are new to the branch.
class TitleClashDayTest : public ChainDayTest, public ::testing::WithParamInterface<bool> {
protected:
    // A new title numbered by the site's counter, as the title card numbers it. The branch's own
    // books (named 分店…) are other editions than the head's of their number.
    static int newTitle(db::Connection& c, const QString& store, const QString& name, const QString& flag) {
        c.execSql("update wq_maxid set max_id=max_id+1 where ctype='BOOKINFO'");
        const int id = c.scalar("select max_id from wq_maxid where ctype='BOOKINFO'").toInt();
        const QString isbn =
            test::Ean13(name.startsWith(u"分店") ? QStringLiteral("978712") : QStringLiteral("978711"), id);
        c.execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) values(:s,:id,:i,:n,20,:f)",
            {{"s", store}, {"id", id}, {"i", isbn}, {"n", name}, {"f", flag}});
        return id;
    }
    // A store's sale of one title at the head's site, to the given partner.
    void headSaleOf(const QString& store, const QString& no, int book, int qty, int client) {
        head().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,"
                       "trans_flag) values(:s,:o,:c,'S',current_timestamp,100,1,'0','0')",
                       {{"s", store}, {"o", no}, {"c", client}});
        head().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                       "discount,lib_no,ctype,client_id) values(:s,:o,1,:b,'书',:n,20,1,1,'S',:c)",
                       {{"s", store}, {"o", no}, {"b", book}, {"n", qty}, {"c", client}});
    }
    void headSale(const QString& no, int book, int qty) { headSaleOf(kHead, no, book, qty, kBranchAtHead); }
    // A store's titles above 2483 with their stock: "id name lib_no=lib ..." each.
    std::string titles(db::Connection& c, const QString& store) {
        return text(
            c,
            "select list(b.id||' '||b.name||(select list(' '||l.lib_no||'='||l.lib, '') from wq_libup l "
            "where l.store_no=b.store_no and l.book_id=b.id and l.lib_no<9), ', ') from (select "
            "store_no,id,name from wq_bookinfo where store_no=:s and id>2483 order by id) b",
            {{"s", store}});
    }
};

} // namespace

// The head's 2485 does not come down over the branch's own 2485, with or without 传送校验: the
// clash is named, the head's titles on either side of it come down, and the head's sale of its
// 2485 waits at the head, named at each click, while its sale of 2486 comes down. A third store's
// titles of those numbers, written first at both sites, stay as they are.
TEST_P(TitleClashDayTest, TheBranchsTitleStaysAndTheHeadsSaleOfItsNumberWaits) {
    const bool check = GetParam();
    morning(check ? "head-checked.fdb" : "head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 2483);
    // The third store holds copies of the head's 2484 and 2485 and a book of its own as 2486.
    const QStringList names{"总店书甲", "总店书乙", "总店书丙"};
    for (db::Connection* site : {&WQdb(), &head()}) {
        for (int id = 2484; id <= 2486; ++id) {
            site->execSql(
                "insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) values(:s,:id,:i,:n,9,"
                "'1')",
                {{"s", kOther},
                 {"id", id},
                 {"i", test::Ean13(id == 2486 ? QStringLiteral("999000") : QStringLiteral("978711"), id)},
                 {"n", id == 2486 ? QStringLiteral("三店书") : names[id - 2484]}});
            site->execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag) values(:s,:id,1,3,'1')",
                {{"s", kOther}, {"id", id}});
        }
    }
    setMark(head(), "BOOKINFO", 2483);
    setMark(WQdb(), "BOOKINFO", 2484);
    // The third store's sale of the number of the head's second sale, of its own 2486.
    headSaleOf(kOther, "S8", 2486, 1, 99);
    for (const QString& name : names) {
        const int id = newTitle(head(), kHead, name, "1");
        head().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                       "values(:s,:id,1,50,current_timestamp,'1')",
                       {{"s", kHead}, {"id", id}});
    }
    ASSERT_EQ(newTitle(WQdb(), own_, "分店书", "0"), 2485);
    core::UpdateLibOn(WQdb(), own_, 2485, 1, 7, "+", {});
    headSale("S7", 2485, 5);
    headSale("S8", 2486, 2);

    const QString first = click(check);
    EXPECT_TRUE(first.contains("数据传送完毕！")) << first.toStdString();
    EXPECT_TRUE(first.contains("注意: 书目编号2485本店已有“分店书”，总店的“总店书乙”未下取"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("书目信息表下传新增记录： 2 条")) << first.toStdString();
    EXPECT_TRUE(first.contains("注意: 单号S7的书目编号2485本店是另一书目，未下取")) << first.toStdString();
    EXPECT_EQ(titles(WQdb(), own_), "2484 总店书甲 1=0, 2485 分店书 1=7, 2486 总店书丙 1=2");
    EXPECT_EQ(text(WQdb(), "select list(order_no) from wq_loading where store_no=:s", {{"s", own_}}), "HS8");
    EXPECT_EQ(text(head(),
                   "select list(order_no||'='||trans_flag) from (select order_no,trans_flag from wq_sell "
                   "where store_no=:s order by order_no)",
                   {{"s", kHead}}),
              "S7=0,S8=1");

    const QString second = click(check);
    EXPECT_TRUE(second.contains("注意: 单号S7的书目编号2485本店是另一书目，未下取")) << second.toStdString();
    EXPECT_FALSE(second.contains("书目编号2485本店已有")) << second.toStdString();
    EXPECT_EQ(titles(WQdb(), own_), "2484 总店书甲 1=0, 2485 分店书 1=7, 2486 总店书丙 1=2");
    EXPECT_EQ(text(WQdb(), "select list(order_no) from wq_loading where store_no=:s", {{"s", own_}}), "HS8");
    EXPECT_EQ(
        text(head(), "select trans_flag from wq_sell where store_no=:s and order_no='S7'", {{"s", kHead}}),
        "0");
    EXPECT_EQ(titles(head(), kHead), "2484 总店书甲 1=50, 2485 总店书乙 1=50, 2486 总店书丙 1=50");
    EXPECT_EQ(titles(head(), own_), "2485 分店书 1=7");

    // The head then changes its 2485, merges its 2484 into it and deletes it (the queue's rows for
    // the branch, and one for the third store): each is of the head's own title, never of the
    // branch's book of that number, which stays with its stock, as does its copy of the head's 2484.
    head().execSql("update wq_bookinfo set name='总店书乙改' where store_no=:s and id=2485", {{"s", kHead}});
    int n = 0;
    for (const auto& [store, kind, book, repl] : std::vector<std::tuple<QString, const char*, int, int>>{
             {own_, "0", 2485, 0}, {own_, "4", 2484, 2485}, {own_, "1", 2485, 0}, {kOther, "0", 2485, 0}})
        head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                       "values(:s,:b,:r,:k,'0',dateadd(:n second to current_timestamp))",
                       {{"s", store}, {"b", book}, {"r", repl}, {"k", kind}, {"n", ++n}});
    const QString third = click(check);
    EXPECT_FALSE(third.contains("有错")) << third.toStdString();
    // The change, the merge into it and the deletion meet one clash: named once in the click, with
    // the two stores' own names.
    EXPECT_EQ(third.count("注意: 书目编号2485本店已有“分店书”，总店的“总店书乙改”未下取"), 1)
        << third.toStdString();
    EXPECT_EQ(third.count("书目编号2485本店已有"), 1) << third.toStdString();
    EXPECT_FALSE(third.contains("书目信息表下传")) << third.toStdString();
    EXPECT_EQ(titles(WQdb(), own_), "2484 总店书甲 1=0, 2485 分店书 1=7, 2486 总店书丙 1=2");
    // Settled for the branch; the third store's row waits for it.
    const auto queue = [&](const QString& store) {
        return text(head(),
                    "select list(ctype||trans_flag) from (select ctype,trans_flag from jx_uptbooklist where "
                    "store_no=:s and book_id>2483 order by sts_time)",
                    {{"s", store}});
    };
    EXPECT_EQ(queue(own_), "01,41,11");
    EXPECT_EQ(queue(kOther), "00");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(titles(*site, kOther), "2484 总店书甲 1=3, 2485 总店书乙 1=3, 2486 三店书 1=3");
    EXPECT_EQ(text(head(), "select trans_flag from wq_sell where store_no=:s", {{"s", kOther}}), "0");
}

INSTANTIATE_TEST_SUITE_P(CheckTrans, TitleClashDayTest, ::testing::Bool());

namespace {

// Both stores make titles and partners numbered by their own counters: the rows of one number at
// the two sites are two stores' own, and no pass of a click takes one for the other.
class OwnRowsClickTest : public ChainDayTest {
protected:
    // A title of a store, its ISBN by its number: the branch's own books (named 分店…) are other
    // editions than the head's of their number.
    static void title(db::Connection& c, const QString& store, int id, const QString& name, int lib1 = -1,
                      const QString& flag = QStringLiteral("1")) {
        const QString isbn =
            test::Ean13(name.startsWith(u"分店") ? QStringLiteral("97872") : QStringLiteral("97871"), id);
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag,sts_time) "
                  "values(:s,:id,:i,:n,20,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"i", isbn}, {"n", name}, {"f", flag}});
        if (lib1 >= 0)
            c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                      "values(:s,:id,1,:q,current_timestamp,'1')",
                      {{"s", store}, {"id", id}, {"q", lib1}});
    }
    // A store's titles of the given numbers and their stock: "id name lib_no=lib ..." each.
    std::string books(db::Connection& c, const QString& store, int from, int to) {
        return text(c,
                    "select list(b.id||' '||b.name||coalesce((select list(' '||l.lib_no||'='||l.lib, '') "
                    "from (select lib_no,lib from wq_libup l where l.store_no=b.store_no and l.book_id=b.id "
                    "order by lib_no) l),''), ', ') from (select store_no,id,name from wq_bookinfo where "
                    "store_no=:s and id between :f and :t order by id) b",
                    {{"s", store}, {"f", from}, {"t", to}});
    }
    static void queueFor(db::Connection& c, const QString& store, int id, int repl, const QString& kind,
                         int n) {
        c.execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                  "values(:s,:b,:r,:k,'0',dateadd(:n second to current_timestamp))",
                  {{"s", store}, {"b", id}, {"r", repl}, {"k", kind}, {"n", n}});
    }
    std::string queue(const QString& store) {
        return text(head(),
                    "select list(ctype||trans_flag) from (select ctype,trans_flag from jx_uptbooklist where "
                    "store_no=:s order by sts_time)",
                    {{"s", store}});
    }
    // An order of one line at a site: head table, number, kind, partner, book, quantity.
    static void order(db::Connection& c, const QString& store, const QString& table, const QString& no,
                      const QString& kind, int client, int book, int qty) {
        const QString memo = table == u"wq_sell" ? "wq_sellmemo" : "wq_loadmemo";
        c.execSql("insert into " + table +
                      "(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,trans_flag) "
                      "values(:s,:o,:c,:k,current_timestamp,20,1,'0','0')",
                  {{"s", store}, {"o", no}, {"c", client}, {"k", kind}});
        c.execSql("insert into " + memo +
                      "(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,lib_no,ctype,"
                      "client_id) values(:s,:o,1,:b,'书',:n,20,1,1,:k,:c)",
                  {{"s", store}, {"o", no}, {"b", book}, {"n", qty}, {"k", kind}, {"c", client}});
    }
    // Number, kind and flag of a store's orders at a site, both tables.
    std::string orders(db::Connection& c, const QString& store) {
        return text(
            c,
            "select list(order_no||'/'||ctype||'/'||trans_flag, ' ') from (select order_no,ctype,"
            "trans_flag from wq_sell where store_no=:s union all select order_no,ctype,trans_flag from "
            "wq_loading where store_no=:s order by 1)",
            {{"s", store}});
    }
    static void client(db::Connection& c, const QString& store, int id, const QString& name,
                       const QString& phone, const QString& flag = QStringLiteral("1"),
                       const QString& address = QStringLiteral("文二路1号")) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,phone,address,trans_flag,sts_time) "
                  "values(:s,:id,'C',:n,:p,:a,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"n", name}, {"p", phone}, {"a", address}, {"f", flag}});
    }
    std::string clients(db::Connection& c, const QString& store) {
        return text(c,
                    "select list(id||' '||name||' '||phone, ', ') from (select id,name,phone from wq_client "
                    "where store_no=:s and id>=1000 order by id)",
                    {{"s", store}});
    }
};

} // namespace

// The head made its 1255, 1256 and 1257 after the branch's last click and, before the branch's
// next, corrected 1255, deleted 1256 and merged 1257 into 1250 (its title the branch has a copy
// of). The click runs those changes before the head's new titles come: the branch's own books of
// those numbers stay with their stock and their sale, each named once, the copy 1250 takes nothing
// of the branch's 1257, and the next click names nothing again. A third store's titles of the
// numbers, at both sites first, stay as they are.
TEST_F(OwnRowsClickTest, TheHeadsCorrectionDeletionAndMergeLeaveTheBranchsOwnBooksOfTheirNumbers) {
    morning("head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 1250);
    for (db::Connection* site : {&WQdb(), &head()})
        for (int id : {1250, 1255, 1256, 1257, 1258})
            title(*site, kOther, id, "三店书", 3);
    title(head(), kHead, 1250, "总店书1250", 50);
    title(head(), kHead, 1255, "总店书1255改", 50);
    // Its 1258, new and corrected too, has no book of the branch's number: it comes down as made.
    title(head(), kHead, 1258, "总店书1258改", 50);
    title(WQdb(), own_, 1250, "总店书1250", 4);
    title(WQdb(), own_, 1255, "分店书甲", 5);
    title(WQdb(), own_, 1256, "分店书乙", 20);
    title(WQdb(), own_, 1257, "分店书丙", 3);
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num) "
                   "values(:s,'LS57',1,1257,'分店书丙',1)",
                   {{"s", own_}});
    queueFor(head(), own_, 1255, 0, "0", 1);
    queueFor(head(), own_, 1256, 0, "1", 2);
    queueFor(head(), own_, 1257, 1250, "4", 3);
    queueFor(head(), own_, 1258, 0, "0", 4);
    queueFor(head(), kOther, 1255, 0, "0", 5);
    const std::string others = books(WQdb(), kOther, 1250, 1258);
    ASSERT_EQ(others, "1250 三店书 1=3, 1255 三店书 1=3, 1256 三店书 1=3, 1257 三店书 1=3, 1258 三店书 1=3");

    const QString first = click(false);
    EXPECT_FALSE(first.contains("有错")) << first.toStdString();
    for (const char* line : {"注意: 书目编号1255本店已有“分店书甲”，总店的“总店书1255改”未下取",
                             "注意: 书目编号1256本店已有“分店书乙”，总店删除其同号书目，本店的未删除",
                             "注意: 书目编号1257本店已有“分店书丙”，总店合并其同号书目，本店的未合并"})
        EXPECT_EQ(first.count(QString::fromUtf8(line)), 1) << line << "\n" << first.toStdString();
    EXPECT_EQ(first.count("书目编号1255"), 1) << "named once in the click" << first.toStdString();
    EXPECT_FALSE(first.contains("书目编号1258")) << first.toStdString();
    // The head's stock of its 1250 comes down into the copy warehouse; of its 1255, not.
    const std::string mine =
        "1250 总店书1250 1=4 9=50, 1255 分店书甲 1=5, 1256 分店书乙 1=20, 1257 分店书丙 1=3, "
        "1258 总店书1258改 1=0 9=50";
    EXPECT_EQ(books(WQdb(), own_, 1250, 1258), mine);
    EXPECT_EQ(
        text(WQdb(), "select book_id from wq_sellmemo where store_no=:s and order_no='LS57'", {{"s", own_}}),
        "1257");
    EXPECT_EQ(queue(own_), "01,11,41,01");
    EXPECT_EQ(queue(kOther), "00");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(books(*site, kOther, 1250, 1258), others);

    const QString second = click(false);
    EXPECT_TRUE(second.contains("数据传送完毕！")) << second.toStdString();
    EXPECT_FALSE(second.contains("本店已有")) << second.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1250, 1258), mine);
    EXPECT_EQ(books(head(), kHead, 1250, 1258),
              "1250 总店书1250 1=50, 1255 总店书1255改 1=50, 1258 总店书1258改 1=50");
}

// The head corrects one title, deletes another and merges a third whose numbers the branch keeps
// for its own books. The click that names them stops before its end, as a power cut would: the next
// click names them again, and the one after names nothing. The branch's books stay with their stock
// throughout, and a third store's titles of the numbers, at both sites first, stay as they are.
TEST_F(OwnRowsClickTest, AKeptTitlesDeletionOrMergeNamedInAStoppedClickIsNamedAgain) {
    morning("head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 1250);
    for (db::Connection* site : {&WQdb(), &head()})
        for (int id : {1250, 1255, 1256, 1257})
            title(*site, kOther, id, "三店书", 3);
    title(head(), kHead, 1250, "总店书1250", 50);
    title(head(), kHead, 1255, "总店书1255改", 50);
    title(WQdb(), own_, 1250, "总店书1250", 4);
    title(WQdb(), own_, 1255, "分店书甲", 5);
    title(WQdb(), own_, 1256, "分店书乙", 20);
    title(WQdb(), own_, 1257, "分店书丙", 3);
    queueFor(head(), own_, 1256, 0, "1", 1);
    queueFor(head(), own_, 1257, 1250, "4", 2);
    queueFor(head(), own_, 1255, 0, "0", 3);
    const std::string others = books(WQdb(), kOther, 1250, 1257);
    const QStringList named{"注意: 书目编号1255本店已有“分店书甲”，总店的“总店书1255改”未下取",
                            "注意: 书目编号1256本店已有“分店书乙”，总店删除其同号书目，本店的未删除",
                            "注意: 书目编号1257本店已有“分店书丙”，总店合并其同号书目，本店的未合并"};

    const QString stopped = click(false, true);
    ASSERT_TRUE(stopped.contains("stopped")) << stopped.toStdString();
    const QString next = click(false);
    for (const QString& report : {stopped, next})
        for (const QString& line : named)
            EXPECT_EQ(report.count(line), 1) << report.toStdString();
    EXPECT_EQ(queue(own_), "11,41,01");
    const QString last = click(false);
    EXPECT_TRUE(last.contains("数据传送完毕！")) << last.toStdString();
    EXPECT_FALSE(last.contains("本店已有")) << last.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1250, 1257),
              "1250 总店书1250 1=4 9=50, 1255 分店书甲 1=5, 1256 分店书乙 1=20, 1257 分店书丙 1=3");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(books(*site, kOther, 1250, 1257), others);
}

// The branch sells its own book 35 to the head and returns one to it; the head has a book 35 of
// its own. Neither order goes on the head's book: each is named and stays unsent, at this click and
// the next, while the branch's sale of its copy of the head's 30 goes up. Its sale of its own 36,
// a number the head has no book of, waits the same way: the head holds no stock of a book it lacks. The
// head's stock comes down after into the copy warehouse 9: of its 30, never of its 35 onto the branch's own.
// A third store's titles, stock and orders of those numbers, at both sites first, stay as they are.
TEST_F(OwnRowsClickTest, TheBranchsOwnBookGoesOnNoOrderOrStockOfTheHeadsBookOfItsNumber) {
    morning("head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 30);
    for (db::Connection* site : {&WQdb(), &head()}) {
        for (int id : {30, 35, 36})
            title(*site, kOther, id, "三店书", 3);
        order(*site, kOther, "wq_sell", "S35", "S", kHeadAsClient, 35, 2);
        order(*site, kOther, "wq_loading", "B35", "B", kHeadAsSupplier, 35, 2);
    }
    title(head(), kHead, 30, "总店书30", 50);
    title(head(), kHead, 35, "总店书35", 100);
    title(WQdb(), own_, 30, "总店书30", 6);
    title(WQdb(), own_, 35, "分店书35", 9);
    order(WQdb(), own_, "wq_sell", "S35", "S", kHeadAsClient, 35, 1);
    order(WQdb(), own_, "wq_loading", "B35", "B", kHeadAsSupplier, 35, 1);
    order(WQdb(), own_, "wq_sell", "S30", "S", kHeadAsClient, 30, 1);
    // Its own 36, of a number the head has no book of (a third store's 36 is there).
    title(WQdb(), own_, 36, "分店书36", 4);
    order(WQdb(), own_, "wq_sell", "S36", "S", kHeadAsClient, 36, 1);
    const std::string others = books(WQdb(), kOther, 30, 36) + " | " + orders(WQdb(), kOther);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString report = click(false);
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        for (const auto& [no, what] : {std::pair{"S35", "对方是另一书目"}, std::pair{"B35", "对方是另一书目"},
                                       std::pair{"S36", "对方没有此书目"}})
            EXPECT_EQ(report.count(QStringLiteral("注意: 单号%1的书目编号%2%3，未上传")
                                       .arg(QString::fromLatin1(no), QString::fromLatin1(no).mid(1),
                                            QString::fromUtf8(what))),
                      1)
                << report.toStdString();
        EXPECT_EQ(orders(WQdb(), own_), "B35/B/0 S30/S/1 S35/S/0 S36/S/0");
        EXPECT_EQ(
            text(head(), "select count(*) from wq_libup where book_id=36 and store_no=:s", {{"s", kHead}}),
            "0");
        // The head's stock of its 35 is untouched; of its 30 one copy came in with the branch's sale.
        EXPECT_EQ(books(head(), kHead, 30, 35), "30 总店书30 1=51, 35 总店书35 1=100");
        EXPECT_EQ(
            text(head(), "select count(*) from wq_loadmemo where store_no=:s and book_id=35", {{"s", kHead}}),
            "0");
        EXPECT_EQ(
            text(head(), "select count(*) from wq_sellmemo where store_no=:s and book_id=35", {{"s", kHead}}),
            "0");
        EXPECT_EQ(books(WQdb(), own_, 30, 35), "30 总店书30 1=6 9=51, 35 分店书35 1=9");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(books(*site, kOther, 30, 36) + " | " + orders(*site, kOther), others);
    }
}

// The head's 新华书店 1025 and the branch's 新华书店 1025 agree in name and address, their telephones
// differ: one partner whose telephone one site corrected. It is the head's copy, taken as it is
// when the head's comes down, and takes the head's later change, as does the head's 1026, here
// already with its name, telephone and address from a click stopped before its record. A third
// store's partners of the numbers, at both sites first, stay as they are.
TEST_F(OwnRowsClickTest, APartnerOfTheSameNameAndAddressIsTheHeadsWhateverItsTelephone) {
    morning("head.fdb");
    for (db::Connection* site : {&WQdb(), &head()})
        for (int id : {1025, 1026})
            client(*site, kOther, id, "新华书店", "0100");
    client(head(), kHead, 1025, "新华书店", "021-0");
    client(head(), kHead, 1026, "人民书店", "010-1");
    client(WQdb(), own_, 1025, "新华书店", "0571-888");
    client(WQdb(), own_, 1026, "人民书店", "010-1");
    const std::string others = clients(WQdb(), kOther);

    const QString first = click(false);
    EXPECT_FALSE(first.contains("有错")) << first.toStdString();
    for (const char* id : {"编号1025", "编号1026"})
        EXPECT_FALSE(first.contains(id)) << first.toStdString();
    EXPECT_EQ(clients(WQdb(), own_), "1025 新华书店 0571-888, 1026 人民书店 010-1");

    for (int id : {1025, 1026}) {
        head().execSql("update wq_client set name=name||'改',phone='021-1' where store_no=:s and id=:id",
                       {{"s", kHead}, {"id", id}});
        head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                       "values(:s,:id,9,'5','0',current_timestamp)",
                       {{"s", own_}, {"id", id}});
    }
    const QString second = click(false);
    EXPECT_FALSE(second.contains("有错")) << second.toStdString();
    EXPECT_FALSE(second.contains("本店已有")) << second.toStdString();
    EXPECT_EQ(clients(WQdb(), own_), "1025 新华书店改 021-1, 1026 人民书店改 021-1");
    EXPECT_EQ(clients(head(), kHead), "1025 新华书店改 021-1, 1026 人民书店改 021-1");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(clients(*site, kOther), others);
}

// A title that came down is the head's copy whatever is edited here later: the branch corrects the
// name and ISBN of its copy of the head's 40, and the head's sale of its 40 to the branch comes
// down at the next click, as does the sale of a third store's 40 at neither click.
TEST_F(OwnRowsClickTest, TheHeadsSaleOfATitleCorrectedHereComesDown) {
    morning("head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 39);
    for (db::Connection* site : {&WQdb(), &head()}) {
        title(*site, kOther, 40, "三店书", 3);
        order(*site, kOther, "wq_sell", "S40", "S", kBranchAtHead, 40, 2);
    }
    title(head(), kHead, 40, "总店书40", 50);
    const QString first = click(false);
    ASSERT_EQ(books(WQdb(), own_, 40, 40), "40 总店书40 1=0 9=50") << first.toStdString();
    WQdb().execSql("update wq_bookinfo set name='总店书四十',isbn=:i where store_no=:s and id=40",
                   {{"s", own_}, {"i", test::Ean13("97879", 40)}});
    order(head(), kHead, "wq_sell", "S40", "S", kBranchAtHead, 40, 3);

    const QString second = click(false);
    EXPECT_FALSE(second.contains("另一书目")) << second.toStdString();
    EXPECT_EQ(orders(WQdb(), own_), "HS40/I/1");
    EXPECT_EQ(books(WQdb(), own_, 40, 40), "40 总店书四十 1=3 9=50");
    EXPECT_EQ(orders(head(), kHead), "S40/S/1");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(orders(*site, kOther), "S40/S/0");
}

// A chain's day of two installations whose counters stood close: both stores make titles and a
// 新华书店 of the same numbers; the head's first titles come down and clash, those it makes after
// are corrected, deleted and merged before the branch's next click; the head changes its 新华书店;
// the branch sells its own 1243 to the head and returns its own 1241 to it; the head's stock comes
// down after the orders at each click. At the end each store's own titles, partners, orders and
// stock are its own at both sites, the head's stock of its books untouched by the branch's, and
// every clash was named. A third store's rows of the numbers, at both sites first, stay as they are.
TEST_F(OwnRowsClickTest, ADayOfTwoStoresMakingRowsOfTheSameNumbers) {
    morning("head.fdb");
    setMark(WQdb(), "BOOKINFO" + kHead, 1240);
    for (db::Connection* site : {&WQdb(), &head()}) {
        for (int id = 1241; id <= 1245; ++id)
            title(*site, kOther, id, "三店书", 3);
        client(*site, kOther, 1025, "新华书店", "0100");
        order(*site, kOther, "wq_sell", "S43", "S", kHeadAsClient, 1243, 2);
        order(*site, kOther, "wq_loading", "B41", "B", kHeadAsSupplier, 1241, 2);
    }
    const auto others = [&](db::Connection& c) {
        return books(c, kOther, 1241, 1245) + " | " + clients(c, kOther) + " | " + orders(c, kOther);
    };
    const std::string othersBefore = others(WQdb());

    // The morning: each store makes its 1241 and 1242 and its 新华书店 1025.
    title(head(), kHead, 1241, "总店书1241", 100);
    title(head(), kHead, 1242, "总店书1242", 100);
    client(head(), kHead, 1025, "新华书店", "021-0");
    for (int id : {1241, 1242})
        title(WQdb(), own_, id, QStringLiteral("分店书%1").arg(id), 10, "0");
    // The branch's 新华书店 is another shop of that name: its telephone and address are its own.
    client(WQdb(), own_, 1025, "新华书店", "0571-888", "0", "湖滨路1号");
    const QString first = click(false);

    // The afternoon: the head makes 1243 to 1245 and, before the branch's next click, corrects
    // 1243, deletes 1244 and merges 1245 into its 1242; it changes its 新华书店. The branch makes its
    // own 1243 to 1245, sells one of its 1243 to the head and returns one of its 1241 to it.
    for (int id = 1243; id <= 1245; ++id)
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 100);
    head().execSql("update wq_bookinfo set name='总店书1243改' where store_no=:s and id=1243",
                   {{"s", kHead}});
    head().execSql("delete from wq_libup where store_no=:s and book_id in (1244,1245)", {{"s", kHead}});
    head().execSql("delete from wq_bookinfo where store_no=:s and id in (1244,1245)", {{"s", kHead}});
    head().execSql("update wq_libup set lib=lib+100 where store_no=:s and book_id=1242", {{"s", kHead}});
    queueFor(head(), own_, 1243, 0, "0", 1);
    queueFor(head(), own_, 1244, 0, "1", 2);
    queueFor(head(), own_, 1245, 1242, "4", 3);
    head().execSql("update wq_client set name='新华书店改',phone='021-1' where store_no=:s and id=1025",
                   {{"s", kHead}});
    head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                   "values(:s,1025,9,'5','0',dateadd(4 second to current_timestamp))",
                   {{"s", own_}});
    for (int id = 1243; id <= 1245; ++id)
        title(WQdb(), own_, id, QStringLiteral("分店书%1").arg(id), 10, "0");
    order(WQdb(), own_, "wq_sell", "S43", "S", kHeadAsClient, 1243, 1);
    order(WQdb(), own_, "wq_loading", "B41", "B", kHeadAsSupplier, 1241, 1);
    const QString second = click(false);
    const QString third = click(false);

    for (const QString& report : {first, second, third}) {
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
    }
    for (const char* line : {"注意: 书目编号1241本店已有“分店书1241”，总店的“总店书1241”未下取",
                             "注意: 书目编号1242本店已有“分店书1242”，总店的“总店书1242”未下取",
                             "注意: 客户/供应商/会员编号1025本店已有“新华书店”，总店的“新华书店”未下取"})
        EXPECT_EQ(first.count(QString::fromUtf8(line)), 1) << line << "\n" << first.toStdString();
    for (const char* line : {"注意: 书目编号1243本店已有“分店书1243”，总店的“总店书1243改”未下取",
                             "注意: 书目编号1244本店已有“分店书1244”，总店删除其同号书目，本店的未删除",
                             "注意: 书目编号1245本店已有“分店书1245”，总店合并其同号书目，本店的未合并",
                             "注意: 客户/供应商/会员编号1025本店已有“新华书店”，总店的“新华书店改”未下取",
                             "注意: 单号S43的书目编号1243对方是另一书目，未上传",
                             "注意: 单号B41的书目编号1241对方是另一书目，未上传"})
        EXPECT_EQ(second.count(QString::fromUtf8(line)), 1) << line << "\n" << second.toStdString();
    EXPECT_FALSE(third.contains("本店已有")) << third.toStdString();
    EXPECT_TRUE(third.contains("注意: 单号S43的书目编号1243对方是另一书目，未上传")) << third.toStdString();

    const std::string branchBooks = "1241 分店书1241 1=10, 1242 分店书1242 1=10, 1243 分店书1243 1=10, "
                                    "1244 分店书1244 1=10, 1245 分店书1245 1=10";
    EXPECT_EQ(books(WQdb(), own_, 1241, 1245), branchBooks);
    EXPECT_EQ(books(head(), own_, 1241, 1245),
              "1241 分店书1241, 1242 分店书1242, 1243 分店书1243, 1244 分店书1244, 1245 分店书1245");
    EXPECT_EQ(books(head(), kHead, 1241, 1245),
              "1241 总店书1241 1=100, 1242 总店书1242 1=200, 1243 总店书1243改 1=100");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(clients(*site, own_), "1025 新华书店 0571-888");
    EXPECT_EQ(clients(head(), kHead), "1025 新华书店改 021-1");
    EXPECT_EQ(orders(WQdb(), own_), "B41/B/0 S43/S/0");
    EXPECT_EQ(orders(head(), own_) + orders(head(), kHead), "");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(others(*site), othersBefore);
}
