/*
 * Checks that an exchange cut short between the commit at the receiving site and the flag or mark
 * here is put right by the next run. The fixture joins three databases: this store's own, a
 * Firebird head site reached through a TransContext, and a MariaDB shop reached through NetShop.
 * The tests plant rows on one or both sides, bring about the stop with a row callback, a trigger
 * or a hand-made leftover, and then run the exchange again. They judge the result by the rows at
 * the destination, by trans_flag or the wq_maxid mark on this side, and by the report lines that
 * both routes collect in one list.
 */
#include "core/RunState.h"
#include "exchange/BookExchange.h"
#include "exchange/ClientExchange.h"
#include "exchange/NetShop.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

#include <functional>
#include <stdexcept>

using exchange::TransContext;

namespace {

// The queries, triggers and expected strings below spell this number out as '00001', so a change
// here has to be made there too.
const QString kOwn = QStringLiteral("00001");
// Also the tail of the download marks in wq_maxid: partners of this site are counted under
// CLIENT00009, titles under BOOKINFO00009.
const QString kCentre = QStringLiteral("00009");

// A run stopped after the other site committed a unit and before this side flagged it: the next
// run finds the unit there. Each case has two new units here; the first is at the other site
// already, with the values it had when it went.
class ResendTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_StoreNo = kOwn;
        core::G().Gi_LibNo = 1;
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
        shop_ = test::PeerSite::MariaDb();
        shop_->createShopTables();
        // Both sites come from one template: its own partners are everywhere already.
        WQdb().execSql("update wq_client set trans_flag='1'");
    }
    // The sites go before the base class tears down. Left to the member destructors, they would
    // outlive that teardown.
    void TearDown() override {
        shop_.reset();
        peer_.reset();
        test::DbTest::TearDown();
    }
    db::Connection& centre() { return peer_->db(); }
    db::Connection& shop() { return shop_->db(); }
    // The context holds bare pointers to the connections and its report callback captures the
    // fixture, so it must not be used after TearDown has released the sites.
    TransContext upload() {
        TransContext ctx;
        ctx.sides = {&WQdb(), &centre(), &WQdb(), &centre()};
        ctx.ownStore = kOwn;
        ctx.report = [this](const QString& line) { report_ << line; };
        return ctx;
    }
    // Only source and desc change places; the other two connections, the store number and the
    // report callback stay as upload() set them.
    TransContext download() {
        TransContext ctx = upload();
        ctx.sides.source = &centre();
        ctx.sides.desc = &WQdb();
        return ctx;
    }
    // Every call builds a new NetShop, so a second run in a test carries nothing over in the
    // object: what it knows of the first run it has to read from the databases.
    exchange::NetShop netShop() {
        exchange::NetShopOptions o;
        o.storeNo = kOwn;
        // This account number leads the order numbers at the shop: order 120008 of this store is
        // 35120008 there, under userid 35.
        o.clientId = QStringLiteral("35");
        return exchange::NetShop(WQdb(), shop(), o, [this](const QString& line) { report_ << line; });
    }
    // Trimming drops the padding of fixed-width columns, so these comparisons cannot show a
    // difference in leading or trailing blanks.
    static QString text(db::Connection& c, const QString& sql) { return c.scalar(sql).toString().trimmed(); }

    // The row carries this store's number whichever connection it goes to, so title(centre(), 1,
    // ...) plants the head site's copy of this store's title 1, not a title of the head's own.
    static void title(db::Connection& c, int id, const QString& name, const QString& flag) {
        c.execSql("insert into wq_bookinfo(store_no,id,name,price,discount,in_discount,trans_flag,sts_time) "
                  "values(:s,:id,:n,20,1,0.6,:f,current_timestamp)",
                  {{"s", kOwn}, {"id", id}, {"n", name}, {"f", flag}});
    }
    // Unlike title(), this takes the store number, because the tests also need partners of the
    // head store and of third stores under the same ids.
    static void partner(db::Connection& c, const QString& store, int id, const QString& kind,
                        const QString& name, const QString& flag) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,trans_flag,sts_time) "
                  "values(:s,:id,:k,:n,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"k", kind}, {"n", name}, {"f", flag}});
    }
    static void memo(db::Connection& c, int rec, const QString& content) {
        c.execSql("insert into wq_remark(store_no,rec_no,client_id,title,content,sts_time,trans_flag) "
                  "values(:s,:r,5,'标题',:c,current_timestamp,'0')",
                  {{"s", kOwn}, {"r", rec}, {"c", content}});
    }
    static void prepayment(db::Connection& c, int rec, const QString& remark) {
        c.execSql("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,remark,trans_flag) "
                  "values(:s,:r,5,1,'S',100,:m,'0')",
                  {{"s", kOwn}, {"r", rec}, {"m", remark}});
    }
    // Writes a waiting order of two lines, which is where the item count of 2 in the expected shop
    // orders comes from.
    void purchaseOrder(const QString& no) {
        WQdb().execSql(
            "insert into wq_loading(store_no,order_no,client_id,ctype,order_date,money_m,trans_flag) "
            "values(:s,:o,3,'X',current_timestamp,88,'0')",
            {{"s", kOwn}, {"o", no}});
        for (int seq : {1, 2})
            WQdb().execSql(
                "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price) "
                "values(:s,:o,:q,:q,'书',1,22)",
                {{"s", kOwn}, {"o", no}, {"q", seq}});
    }

    std::unique_ptr<test::PeerSite> peer_;
    std::unique_ptr<test::PeerSite> shop_;
    // Lines pile up over all runs of a test, so it has to be cleared before a run whose own lines
    // are to be checked.
    QStringList report_;
};

// The loop calls plant, run, there and sent in that order. The functions capture the test's locals
// by reference, so a case must not outlive the test body that builds it.
struct ResendCase {
    const char* what;
    std::function<void()> plant; // the two units here, the first also there
    std::function<void()> run;
    std::function<QString()> there; // what the destination holds afterwards
    const char* thereExpected;
    std::function<QString()> sent; // the flags (or the mark) on the sending side
    const char* sentExpected;
};

} // namespace

// The cases share one set of databases with no cleaning in between, so their ids are kept apart:
// titles 1 and 2 against 21 and 22, partners 5 and 6, 11 and 12, 60 and 61. The shop queries read
// whole tables, so they also count on earlier cases leaving no row waiting that a later upload
// would take along.
TEST_F(ResendTest, AUnitAlreadyAtTheOtherSiteIsBroughtUpToDateFlaggedAndTheRunGoesOn) {
    exchange::BookOptions bookOptions;
    exchange::ClientOptions clientOptions;
    exchange::ClientOptions downOptions;
    downOptions.download = true;
    const std::vector<ResendCase> cases = {
        {"title",
         [&] {
             title(WQdb(), 1, "新一", "0");
             title(WQdb(), 2, "新二", "0");
             // The copy there has another name than the row here, so the check can tell an update
             // from a skip: a run that passed over the planted row would leave 旧一,新二.
             title(centre(), 1, "旧一", "0");
         },
         [&] { exchange::TransBookInfo(upload(), bookOptions, kOwn, "0"); },
         [&] {
             // LIST has no ordering clause of its own, so the inner select sorts the rows before
             // they are joined into one string.
             return text(centre(), "select list(name) from (select name from wq_bookinfo where id in (1,2) "
                                   "order by id)");
         },
         "新一,新二",
         [&] {
             // With an empty separator the flags read as one digit for each row in id order: 11
             // means both are flagged, 01 would mean that only the second is.
             return text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_bookinfo where "
                                 "id in (1,2) order by id)");
         },
         "11"},
        {"memo",
         [&] {
             memo(WQdb(), 1, "新一");
             memo(WQdb(), 2, "新二");
             memo(centre(), 1, "旧一");
         },
         [&] { exchange::TransRemark(upload(), kOwn, "0"); },
         [&] {
             return text(centre(),
                         "select list(content) from (select content from wq_remark order by rec_no)");
         },
         "新一,新二",
         [&] {
             return text(
                 WQdb(),
                 "select list(trans_flag,'') from (select trans_flag from wq_remark order by rec_no)");
         },
         "11"},
        {"prepayment",
         [&] {
             prepayment(WQdb(), 3, "新一");
             prepayment(WQdb(), 4, "新二");
             prepayment(centre(), 3, "旧一");
         },
         [&] { exchange::TransPreMoney(upload(), kOwn); },
         [&] {
             return text(centre(),
                         "select list(remark) from (select remark from jx_payother order by rec_no)");
         },
         "新一,新二",
         [&] {
             return text(
                 WQdb(),
                 "select list(trans_flag,'') from (select trans_flag from jx_payother order by rec_no)");
         },
         "11"},
        {"partner sent up",
         [&] {
             partner(WQdb(), kOwn, 5, "P", "新一", "0");
             partner(WQdb(), kOwn, 6, "P", "新二", "0");
             partner(centre(), kOwn, 5, "P", "旧一", "0");
         },
         [&] { exchange::TransClient(upload(), clientOptions, kOwn, "0"); },
         [&] {
             // The partners of the common template are at this site too, so the query has to name
             // the store and the two ids.
             return text(centre(),
                         "select list(name) from (select name from wq_client where store_no='00001' "
                         "and id in (5,6) order by id)");
         },
         "新一,新二",
         [&] {
             return text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_client where "
                                 "store_no='00001' and id in (5,6) order by id)");
         },
         "11"},
        {"partner taken down",
         [&] {
             // A download stopped at its second partner: the first came with its mark.
             partner(centre(), kCentre, 11, "P", "新一", "1");
             partner(centre(), kCentre, 12, "P", "新二", "1");
             // Deleting and inserting sets the mark to 10 whether or not a row for it was there,
             // so partners 11 and 12 both lie above it.
             WQdb().execSql("delete from wq_maxid where ctype=:c", {{"c", "CLIENT" + kCentre}});
             WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,10)", {{"c", "CLIENT" + kCentre}});
             TransContext stopped = download();
             // With one row to a batch, partner 11 is committed together with its mark before the
             // callback throws at partner 12. A larger batch would lose both rows and the case
             // would no longer test a half-finished download.
             stopped.rowsPerCommit = 1;
             int rows = 0;
             stopped.rowWritten = [&rows] {
                 if (++rows == 2)
                     throw std::runtime_error("stopped");
             };
             EXPECT_THROW(exchange::TransClient(stopped, downOptions, kCentre, "1"), std::runtime_error);
         },
         [&] { exchange::TransClient(download(), downOptions, kCentre, "1"); },
         [&] {
             // Partners planted under 00009 at the head site are stored here under 00001. The
             // sending side's state is the mark in this case, which must have moved from 10 to 12.
             return text(WQdb(), "select list(name) from (select name from wq_client where store_no='00001' "
                                 "and id in (11,12) order by id)");
         },
         "新一,新二",
         [&] { return text(WQdb(), "select max_id from wq_maxid where ctype='CLIENT" + kCentre + "'"); },
         "12"},
        {"shop title",
         [&] {
             title(WQdb(), 21, "新一", "0");
             title(WQdb(), 22, "新二", "0");
             shop().execSql("insert into PRODUCT(productid,name) values('21','旧一')");
         },
         [&] {
             // The object is kept in a variable because the outcome is read from its Ps_Return
             // after the upload.
             exchange::NetShop run = netShop();
             run.UploadBooks("0");
             EXPECT_EQ(run.Ps_Return, "0");
         },
         [&] { return text(shop(), "select group_concat(name order by productid) from PRODUCT"); },
         "新一,新二",
         [&] {
             return text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_bookinfo where "
                                 "id in (21,22) order by id)");
         },
         "11"},
        {"shop account",
         [&] {
             // The first went up as it is; its flag was lost, and the customer has set a
             // password of its own since.
             partner(WQdb(), kOwn, 60, "C", "新一", "0");
             // The first account has to go up by a real upload, which records it as sent by this
             // store. One inserted straight into ACCOUNT would be taken for another customer's, as
             // the clash test below shows.
             netShop().UploadAccounts("0");
             WQdb().execSql("update wq_client set trans_flag='0' where id=60");
             shop().execSql("update SIGNON set password='自设' where username='60'");
             // Planted only after the first upload, so that this account is new to the run under
             // test. It gets its id as password, hence 新二/61.
             partner(WQdb(), kOwn, 61, "C", "新二", "0");
         },
         [&] { netShop().UploadAccounts("0"); },
         [&] {
             // The customer's own password at the shop stays.
             return text(shop(), "select group_concat(concat(a.name,'/',s.password) order by a.userid) from "
                                 "ACCOUNT a join SIGNON s on s.username=a.userid");
         },
         "新一/自设,新二/61",
         [&] {
             return text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_client where "
                                 "id in (60,61) order by id)");
         },
         "11"},
        {"shop purchase order",
         [&] {
             purchaseOrder("120008");
             purchaseOrder("120009");
             // The planted order belongs to userid 35, this store's own account, which is what
             // makes it a resend and not a clash.
             shop().execSql("insert into ORDERS(orderid,userid,status) values(35120008,'35','N')");
             shop().execSql("insert into ORDEREXPENSE(orderid,type,expense,flag) values(35120008,'P',88,1)");
             shop().execSql(
                 "insert into ORDERITEM(orderid,linenum,productid,quantity) values(35120008,1,'1',1),"
                 "(35120008,2,'2',1)");
         },
         [&] { netShop().UploadPurchaseOrders(); },
         [&] {
             // Each order reads as number, count of items, count of expenses. A resend that added
             // its rows to those already there would show 35120008/4/2.
             return text(shop(), "select group_concat(concat(o.orderid,'/',(select count(*) from ORDERITEM i "
                                 "where i.orderid=o.orderid),'/',(select count(*) from ORDEREXPENSE e where "
                                 "e.orderid=o.orderid)) order by o.orderid) from ORDERS o");
         },
         "35120008/2/1,35120009/2/1",
         [&] {
             return text(WQdb(),
                         "select list(trans_flag,'') from (select trans_flag from wq_loading order by "
                         "order_no)");
         },
         "11"},
    };
    for (const ResendCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before plant() and not after it, so the error check below also covers what the
        // first or stopped run inside plant() reported.
        report_.clear();
        c.plant();
        EXPECT_NO_THROW(c.run());
        EXPECT_EQ(c.there(), c.thereExpected);
        EXPECT_EQ(c.sent(), c.sentExpected);
        // An upload may catch its failure and report a line with 有错 instead of throwing, as
        // UploadAccounts does in later tests, so a run without an exception does not prove enough.
        EXPECT_FALSE(report_.join(u'\n').contains("有错")) << report_.join(u'\n').toStdString();
    }
}

// A customer signed up at the shop under the id of a new customer of this store: the shop's
// account keeps its name, address and password, and the clash is named.
TEST_F(ResendTest, AShopAccountOfAnotherCustomerIsAClashNotATakeover) {
    partner(WQdb(), kOwn, 60, "C", "本店客户", "0");
    // The second customer shows that a clash does not end the run: 61 must still go up.
    partner(WQdb(), kOwn, 61, "C", "本店另一", "0");
    shop().execSql("insert into ACCOUNT(userid,name,phone) values('60','网上客户','139')");
    shop().execSql("insert into SIGNON values('60','自设','0')");
    netShop().UploadAccounts("0");
    // CONCAT gives null when one part is null and GROUP_CONCAT leaves nulls out, so without the
    // coalesce account 61, which has no phone, would vanish from the result.
    EXPECT_EQ(text(shop(), "select group_concat(concat(a.name,'/',coalesce(a.phone,''),'/',s.password) order "
                           "by a.userid) from ACCOUNT a join SIGNON s on s.username=a.userid"),
              "网上客户/139/自设,本店另一//61");
    // 01 means that the clashing customer 60 stays waiting while 61 is flagged as sent.
    EXPECT_EQ(text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_client where id in "
                           "(60,61) order by id)"),
              "01");
    EXPECT_TRUE(report_.contains("注意: 网上书店已有用户名60的其他帐号，客户“本店客户”未上传"))
        << report_.join(u'\n').toStdString();
}

// A run stopped after the shop took this store's new account and before its flag here; the
// customer's name is corrected here and the customer sets a password at the shop before the next
// run: that run brings the shop's account up to date, keeps the password, and names no clash.
TEST_F(ResendTest, AShopAccountSentInAStoppedRunAndChangedHereSinceGoesUpWithItsChange) {
    partner(WQdb(), QStringLiteral("00002"), 60, "C", "他店客户", "0"); // not this store's
    partner(WQdb(), kOwn, 60, "C", "本店客户", "0");
    WQdb().execSql("create exception e_stopped 'stopped'");
    // The trigger refuses just the update that flags this store's customer 60. The shop has
    // committed the account by then, which gives the stop between commit and flag.
    WQdb().execSql("create trigger t_stop_flag for wq_client before update as begin "
                   "if (new.store_no = '00001' and new.id = 60 and new.trans_flag = '1') then exception "
                   "e_stopped; end");
    EXPECT_ANY_THROW(netShop().UploadAccounts("0"));
    WQdb().execSql("drop trigger t_stop_flag");
    // These two are ASSERTs because the rest has a meaning only from this state: account at the
    // shop, flag here still 0.
    ASSERT_EQ(text(shop(), "select name from ACCOUNT where userid='60'"), "本店客户");
    ASSERT_EQ(text(WQdb(), "select trans_flag from wq_client where store_no='00001' and id=60"), "0");

    WQdb().execSql("update wq_client set name='本店客户改',phone='138' where store_no='00001' and id=60");
    shop().execSql("update SIGNON set password='自设' where username='60'");
    report_.clear();
    netShop().UploadAccounts("0");
    EXPECT_EQ(text(shop(), "select concat(a.name,'/',a.phone,'/',s.password) from ACCOUNT a join SIGNON s on "
                           "s.username=a.userid"),
              "本店客户改/138/自设");
    // Store number and flag are joined: 000011 is store 00001 flagged 1, 000020 is store 00002
    // still at 0, so flagging by id alone would be noticed.
    EXPECT_EQ(text(WQdb(),
                   "select list(store_no||trans_flag) from (select store_no,trans_flag from wq_client "
                   "where id=60 order by store_no)"),
              "000011,000020");
    // Comparing the whole list rules out a clash line as well. The account counts as one new
    // record although the shop had it already, since the row here was still waiting with flag 0.
    EXPECT_EQ(report_, QStringList{"客户/供应商/会员表上传新增记录： 1 条"});
}

// Shop order numbers are the account number followed by the order number, so two accounts can meet
// in one: 35 with 120008 and 351 with 20008 both give 35120008. The upload must compare the owner
// of the order found there, and on a mismatch it throws, leaves the flag at 0 and adds no items to
// the other account's order.
TEST_F(ResendTest, APurchaseOrderIdOfAnotherAccountAtTheShopIsAClashNotASend) {
    purchaseOrder("120008");
    shop().execSql("insert into ORDERS(orderid,userid,status) values(35120008,'351','N')");
    EXPECT_ANY_THROW(netShop().UploadPurchaseOrders());
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_loading"), "0");
    EXPECT_EQ(text(shop(), "select count(*) from ORDERITEM"), "0");
}

// A download's mark commits with the batch it covers: when the mark cannot be written, none of
// that batch stays here (else the next run would find them above the mark and take them for this
// store's own), and the next run brings them all. A third store's row of the first number,
// written first, stays as it is.
TEST_F(ResendTest, ADownloadMarkThatCannotBeWrittenLeavesNoneOfItsBatch) {
    exchange::BookOptions bookOptions;
    bookOptions.download = true;
    exchange::ClientOptions clientOptions;
    clientOptions.download = true;
    // One download with its target table and the wq_maxid key of its mark, so that the same steps
    // run for titles and for partners.
    struct MarkCase {
        const char* what;
        const char* table;
        QString mark;
        std::function<void(int)> plantThere; // a row of the head store there, of that id
        std::function<void(db::Connection&, const QString&)> plantThird;
        std::function<void(const TransContext&)> run;
    };
    const std::vector<MarkCase> cases = {
        {"titles", "wq_bookinfo", "BOOKINFO" + kCentre,
         [&](int id) {
             // Written out by hand because title() would store the row under this store's number
             // and not the head's.
             centre().execSql(
                 "insert into wq_bookinfo(store_no,id,name,price,trans_flag) values(:s,:id,'总店书',"
                 "20,'1')",
                 {{"s", kCentre}, {"id", id}});
         },
         [](db::Connection& c, const QString& store) {
             c.execSql("insert into wq_bookinfo(store_no,id,name,trans_flag) values(:s,2011,'三店书','1')",
                       {{"s", store}});
         },
         [&](const TransContext& ctx) { exchange::TransBookInfo(ctx, bookOptions, kCentre, "1"); }},
        {"partners", "wq_client", "CLIENT" + kCentre,
         [&](int id) { partner(centre(), kCentre, id, "P", "总店", "1"); },
         [](db::Connection& c, const QString& store) { partner(c, store, 2011, "P", "三店", "1"); },
         [&](const TransContext& ctx) { exchange::TransClient(ctx, clientOptions, kCentre, "1"); }},
    };
    const QString third = QStringLiteral("00005");
    // Created once, ahead of the loop, because the trigger of both cases raises it.
    WQdb().execSql("create exception e_stopped 'stopped'");
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.plantThird(WQdb(), third);
        for (int id : {2011, 2012, 2013})
            c.plantThere(id);
        WQdb().execSql("delete from wq_maxid where ctype=:c", {{"c", c.mark}});
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,2010)", {{"c", c.mark}});
        // With two rows to a batch, the first batch is 2011 and 2012 and its mark is 2012, the one
        // value refused here. The trigger therefore strikes after both rows are written but before
        // their batch can commit.
        WQdb().execSql(
            QStringLiteral("create trigger t_mark for wq_maxid before update as begin "
                           "if (new.ctype = '%1' and new.max_id = 2012) then exception e_stopped; end")
                .arg(c.mark));
        // Counts under 00001 because rows taken down from the head store are kept here under this
        // store's number.
        const QString ownRows =
            QStringLiteral("select count(*) from %1 where store_no='00001' and id between 2011 "
                           "and 2013")
                .arg(QString::fromLatin1(c.table));
        const QString mark = "select max_id from wq_maxid where ctype='" + c.mark + "'";
        TransContext stopped = download();
        stopped.rowsPerCommit = 2;
        EXPECT_ANY_THROW(c.run(stopped));
        // Neither 2011 nor 2012 may stay, and the mark must still be 2010, so that the next run
        // starts from the same place.
        EXPECT_EQ(text(WQdb(), ownRows), "0");
        EXPECT_EQ(text(WQdb(), mark), "2010");

        // Dropped so that the next run can pass 2012, and so that the following case can create a
        // trigger of the same name.
        WQdb().execSql("drop trigger t_mark");
        TransContext next = download();
        next.rowsPerCommit = 2;
        c.run(next);
        // The second run takes 2011 and 2012 in one batch and 2013 in another, so three rows are
        // here and the mark ends at 2013.
        EXPECT_EQ(text(WQdb(), ownRows), "3");
        EXPECT_EQ(text(WQdb(), mark), "2013");
        EXPECT_EQ(text(WQdb(), QStringLiteral("select list(name) from %1 where store_no='00005' and id=2011")
                                   .arg(QString::fromLatin1(c.table))),
                  c.table == QStringLiteral("wq_bookinfo") ? "三店书" : "三店");
    }
}

// The shop's account mark names only an account the shop took from this store. A send that fails
// at the shop (an old sign-on of that id is in the way) or finds the id taken at its insert leaves
// no mark on the id: a customer who signs up at the shop under it afterwards keeps the account,
// and the clash is named.
TEST_F(ResendTest, AShopAccountNotTakenLeavesNoMarkForALaterSignUp) {
    // plant puts the obstacle at the shop and unplant removes it; firstRunSays is a full report
    // line, compared as a whole.
    struct ShopCase {
        const char* what;
        std::function<void()> plant, unplant;
        const char* firstRunSays;
    };
    const std::vector<ShopCase> cases = {
        {"the shop's transaction fails", [&] { shop().execSql("insert into SIGNON values('60','旧','0')"); },
         [&] { shop().execSql("delete from SIGNON where username='60'"); },
         "传送客户/供应商/会员资料有错,注意重传!"},
        {"the id is taken at the insert",
         [&] {
             // Raises the server's duplicate-key error, 1062, while ACCOUNT is in fact empty. A
             // look at the table before the insert finds nothing, so the clash appears only at the
             // insert itself, as when someone signs up in between.
             shop().execSql(
                 "create trigger t_taken before insert on ACCOUNT for each row signal sqlstate '23000' "
                 "set message_text = 'Duplicate entry ''60'' for key ''PRIMARY''', mysql_errno = 1062");
         },
         [&] { shop().execSql("drop trigger t_taken"); },
         "注意: 网上书店已有用户名60的其他帐号，客户“本店客户”未上传"},
    };
    for (const ShopCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use id 60, so its rows are removed on both sides first. The account mark in
        // wq_maxid is not reset, so one left by the first case would carry over into the second.
        WQdb().execSql("delete from wq_client where id=60");
        shop().execSql("delete from ACCOUNT");
        shop().execSql("delete from SIGNON");
        partner(WQdb(), kOwn, 60, "C", "本店客户", "0");
        c.plant();
        report_.clear();
        netShop().UploadAccounts("0");
        EXPECT_TRUE(report_.contains(c.firstRunSays)) << report_.join(u'\n').toStdString();
        EXPECT_EQ(text(shop(), "select count(*) from ACCOUNT"), "0");
        // The obstacle has to go before the customer signs up below: the trigger would refuse the
        // new ACCOUNT row, and the old sign-on would stand beside the new one for id 60.
        c.unplant();

        shop().execSql("insert into ACCOUNT(userid,name,phone) values('60','网上客户','139')");
        shop().execSql("insert into SIGNON values('60','自设','0')");
        report_.clear();
        netShop().UploadAccounts("0");
        // A mark wrongly left by the failed send would make this run treat the account as its own
        // and write 本店客户 over the customer's name.
        EXPECT_EQ(text(shop(),
                       "select concat(a.name,'/',a.phone,'/',s.password) from ACCOUNT a join SIGNON s "
                       "on s.username=a.userid"),
                  "网上客户/139/自设");
        EXPECT_EQ(text(WQdb(), "select trans_flag from wq_client where store_no='00001' and id=60"), "0");
        EXPECT_TRUE(report_.contains("注意: 网上书店已有用户名60的其他帐号，客户“本店客户”未上传"))
            << report_.join(u'\n').toStdString();
    }
}

// The mark is written before the shop's transaction: a stop that keeps the mark from being written
// sends nothing, and the next run sends the account as this store's own, with no clash named.
TEST_F(ResendTest, AShopAccountMarkThatCannotBeWrittenSendsNothing) {
    partner(WQdb(), kOwn, 60, "C", "本店客户", "0");
    WQdb().execSql("create exception e_stopped 'stopped'");
    // Fires on insert as well as update, since the mark for this store may not have a row yet. The
    // key is NETACCOUNT with the store number, and the value is the account id, 60.
    WQdb().execSql("create trigger t_mark for wq_maxid before insert or update as begin "
                   "if (new.ctype = 'NETACCOUNT00001' and new.max_id = 60) then exception e_stopped; end");
    // A mark that cannot be written ends in a report line and not in an exception, unlike the
    // failing flag in the stopped-run test above.
    netShop().UploadAccounts("0");
    EXPECT_TRUE(report_.contains("传送客户/供应商/会员资料有错,注意重传!"))
        << report_.join(u'\n').toStdString();
    EXPECT_EQ(text(shop(), "select count(*) from ACCOUNT"), "0");

    WQdb().execSql("drop trigger t_mark");
    report_.clear();
    netShop().UploadAccounts("0");
    // The account arrives as a new one, with its id 60 as the password.
    EXPECT_EQ(text(shop(), "select concat(a.name,'/',s.password) from ACCOUNT a join SIGNON s on "
                           "s.username=a.userid"),
              "本店客户/60");
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_client where store_no='00001' and id=60"), "1");
    EXPECT_EQ(report_, QStringList{"客户/供应商/会员表上传新增记录： 1 条"});
}
