#include "exchange/ClientExchange.h"
#include "core/RunState.h"
#include "exchange/Fm_NetTrans.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

using exchange::ClientOptions;
using exchange::TransContext;

namespace {

const QString kOwn = QStringLiteral("00001");
const QString kCentre = QStringLiteral("00009");

class ClientExchangeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_StoreNo = kOwn;
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
        // Both sites come from one template: its own partners are everywhere already.
        WQdb().execSql("update wq_client set trans_flag='1'");
    }
    void TearDown() override {
        peer_.reset();
        test::DbTest::TearDown();
    }
    TransContext upload() {
        TransContext ctx;
        ctx.sides = {&WQdb(), &peer_->db(), &WQdb(), &peer_->db()};
        ctx.ownStore = kOwn;
        ctx.report = [this](const QString& line) { report_ << line; };
        return ctx;
    }
    TransContext download() {
        TransContext ctx = upload();
        ctx.sides.source = &peer_->db();
        ctx.sides.desc = &WQdb();
        options_.download = true;
        return ctx;
    }
    static void addClient(db::Connection& c, const QString& store, int id, const QString& kind,
                          const QString& name, const QString& flag, const QString& member = {}) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,address,member_no,trans_flag,sts_time) "
                  "values(:s,:id,:k,:n,:a,:m,:f,current_timestamp)",
                  {{"s", store},
                   {"id", id},
                   {"k", kind},
                   {"n", name},
                   {"a", QStringLiteral("北京'路\\1号")},
                   {"m", member.isEmpty() ? QVariant() : QVariant(member)},
                   {"f", flag}});
    }
    static QString text(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p).toString().trimmed();
    }
    static void setMark(db::Connection& c, const QString& name, int v) {
        if (c.execSql("update wq_maxid set max_id=:v where ctype=:c", {{"v", v}, {"c", name}}) == 0)
            c.execSql("insert into wq_maxid(ctype,max_id) values(:c,:v)", {{"v", v}, {"c", name}});
    }
    // A change the head queued for branch `branch`.
    static void queue(db::Connection& c, int id, const QString& kind, int store, const QString& time,
                      const QString& branch = kOwn) {
        c.execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                  "values(:s,:b,:r,:k,'0',cast(cast(:t as varchar(24)) as timestamp))",
                  {{"s", branch}, {"b", id}, {"r", store}, {"k", kind}, {"t", time}});
    }

    std::unique_ptr<test::PeerSite> peer_;
    ClientOptions options_;
    QStringList report_;
};

} // namespace

TEST_F(ClientExchangeTest, PartnersGoUpNewThenChanged) {
    // Another store's new and changed partners of those numbers here first: not this store's to send.
    addClient(WQdb(), QStringLiteral("00002"), 5, "C", QStringLiteral("他店新"), "0");
    addClient(WQdb(), QStringLiteral("00002"), 6, "P", QStringLiteral("他店改"), "2");
    addClient(WQdb(), kOwn, 5, "C", QStringLiteral("张'三"), "0");
    addClient(WQdb(), kOwn, 6, "P", QStringLiteral("供应商"), "2");
    addClient(peer_->db(), kOwn, 6, "P", QStringLiteral("旧"), "1");
    exchange::TransClient(upload(), options_, kOwn, "0");
    exchange::TransClient(upload(), options_, kOwn, "2");

    EXPECT_EQ(report_,
              QStringList({"客户/供应商/会员表上传新增记录： 1 条", "客户/供应商/会员表修改记录： 1 条"}));
    EXPECT_EQ(text(peer_->db(), "select name||trans_flag from wq_client where id=5"), "张'三0");
    EXPECT_EQ(text(peer_->db(), "select address from wq_client where id=5"), "北京路\\1号");
    EXPECT_EQ(text(peer_->db(), "select name||trans_flag from wq_client where id=6"), "供应商1")
        << "a partner of the sending store counts as sent";
    EXPECT_EQ(text(WQdb(),
                   "select list(store_no||trans_flag) from (select store_no,trans_flag from wq_client where "
                   "id in (5,6) order by id,store_no)"),
              "000011,000020,000011,000022");
    EXPECT_EQ(text(peer_->db(), "select count(*) from wq_client where store_no='00002'"), "0");
    report_.clear();
    exchange::TransClient(upload(), options_, kOwn, "0");
    EXPECT_TRUE(report_.isEmpty());
}

TEST_F(ClientExchangeTest, NewPartnersComeDownByTheBranchsChoiceOfKinds) {
    struct Case {
        const char* downClientType;
        const char* ids; // local partners of the centre's 11..13 afterwards
    };
    for (const Case& c : {Case{"1", "11"}, Case{"2", "13"}, Case{"9", "11,12"}}) {
        SCOPED_TRACE(c.downClientType);
        WQdb().execSql("delete from wq_client where id>10");
        peer_->db().execSql("delete from wq_client where id>10");
        addClient(peer_->db(), kCentre, 11, "C", QStringLiteral("客户"), "1");
        addClient(peer_->db(), kCentre, 12, "P", QStringLiteral("供应商"), "1");
        addClient(peer_->db(), kCentre, 13, "M", QStringLiteral("会员"), "1", "M001");
        addClient(WQdb(), kOwn, 20, "M", QStringLiteral("本店会员"), "1",
                  c.downClientType == QString("9") ? "M001" : "");
        setMark(WQdb(), "CLIENT" + kCentre, 10);
        options_.downClientType = c.downClientType;
        exchange::TransClient(download(), options_, kCentre, "1");
        EXPECT_EQ(
            text(WQdb(),
                 "select list(id) from (select id from wq_client where id between 11 and 13 order by id)"),
            c.ids);
        EXPECT_EQ(
            WQdb().scalar("select max_id from wq_maxid where ctype=:c", {{"c", "CLIENT" + kCentre}}).toInt(),
            c.downClientType == QString("1") ? 11 : 13)
            << "the mark moves past a skipped member";
        WQdb().execSql("delete from wq_client where id=20");
    }
    EXPECT_EQ(text(WQdb(), "select store_no||trans_flag from wq_client where id=11"), kOwn + "0")
        << "a customer of the head store goes up again as the branch's own";
    EXPECT_EQ(text(WQdb(), "select store_no||trans_flag from wq_client where id=12"), kOwn + "1");
}

TEST_F(ClientExchangeTest, QueuedChangesSpareUnsentPartnersAndDeletionsTakeMembersOnly) {
    // Another store's customer 30 at the head, its change queued last: not a change of the head's.
    addClient(peer_->db(), QStringLiteral("00012"), 30, "C", QStringLiteral("他店名"), "1");
    // Another store's customer 30 here, and the changes the head queued for another branch, in the
    // same statement as this branch's (the same instant): neither is this branch's to take or flag.
    addClient(WQdb(), QStringLiteral("00012"), 30, "C", QStringLiteral("他店旧"), "1");
    queue(peer_->db(), 30, "5", 9, "2026-12-01 10:00:00.1000", QStringLiteral("00002"));
    queue(peer_->db(), 40, "6", 13, "2026-12-01 10:00:00.3000", QStringLiteral("00002"));
    addClient(peer_->db(), kCentre, 30, "C", QStringLiteral("新名"), "1");
    addClient(peer_->db(), kCentre, 31, "C", QStringLiteral("新名"), "1");
    addClient(WQdb(), kOwn, 30, "C", QStringLiteral("旧名"), "1");
    setMark(WQdb(), "CLIENT" + kCentre, 30);             // the head's partners came down to 30
    setMark(WQdb(), "COPYCLIENT" + kCentre + "-30", 30); // its 30 among them
    addClient(WQdb(), kOwn, 31, "C", QStringLiteral("本地新"), "0");
    addClient(WQdb(), QStringLiteral("00013"), 40, "M", QStringLiteral("他店会员"), "1", "M8");
    addClient(WQdb(), QStringLiteral("00012"), 40, "M", QStringLiteral("会员"), "1", "M9");
    addClient(WQdb(), QStringLiteral("00012"), 41, "C", QStringLiteral("客户"), "1");
    queue(peer_->db(), 30, "5", 9, "2026-12-01 10:00:00.1000");
    queue(peer_->db(), 31, "5", 9, "2026-12-01 10:00:00.2000");
    queue(peer_->db(), 40, "6", 12, "2026-12-01 10:00:00.3000");
    queue(peer_->db(), 41, "6", 12, "2026-12-01 10:00:00.4000");
    queue(peer_->db(), 30, "5", 12, "2026-12-01 10:00:00.5000");
    exchange::TransClient(download(), options_, kCentre, "4");
    exchange::TransClient(download(), options_, kOwn, "6");

    EXPECT_EQ(text(WQdb(), "select list(store_no||name||trans_flag) from (select store_no,name,trans_flag "
                           "from wq_client where id=30 order by store_no)"),
              "00001新名1,00012他店旧1");
    EXPECT_EQ(text(WQdb(), "select name||trans_flag from wq_client where id=31"), "本地新0");
    EXPECT_EQ(text(WQdb(), "select list(store_no) from wq_client where id=40"), "00013")
        << "the member of the store the queue names goes";
    EXPECT_EQ(text(WQdb(), "select count(*) from wq_client where id=41"), "1");
    EXPECT_EQ(text(peer_->db(), "select list(store_no||'/'||repl_book_id) from (select store_no,repl_book_id "
                                "from jx_uptbooklist where trans_flag='0' order by store_no,sts_time)"),
              "00001/12,00002/9,00002/13");
    EXPECT_EQ(report_, QStringList({"注意: "
                                    "客户/供应商/"
                                    "会员编号31本店已有“本地新”，总店的“新名”未下取（名称：本店“本地新”，总店"
                                    "“新名”；电话：两边都空；两边一致后按总店的为准）",
                                    "客户/会员表下传修改记录： 1 条", "客户/会员表下传删除记录： 2 条"}));
}

TEST_F(ClientExchangeTest, MemosAndPrepaymentsGoUpOnce) {
    // Another store's memo and prepayment of those numbers here first, and its memo at the head:
    // none of them is this store's to send, flag or change.
    WQdb().execSql("insert into wq_remark(store_no,rec_no,client_id,title,content,trans_flag) "
                   "values('00002',1,5,'他店题','他店新内容','0')");
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,remark,trans_flag) "
        "values('00002',3,5,1,'S',7,'他店','0')");
    peer_->db().execSql("insert into wq_remark(store_no,rec_no,client_id,title,content,trans_flag) "
                        "values('00002',1,5,'他店题','他店内容','1')");
    WQdb().execSql(
        "insert into wq_remark(store_no,rec_no,client_id,title,content,sts_time,remarkdate,trans_flag) "
        "values(:s,1,5,'标题','内容''引号\\',cast('2026-12-01 10:00:00.1234' as timestamp),"
        "cast('2026-11-30 08:00:00' as timestamp),'0')",
        {{"s", kOwn}});
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,remark,trans_flag) "
        "values(:s,3,5,1,'S',100.5,'预''付','0')",
        {{"s", kOwn}});
    exchange::TransRemark(upload(), kOwn, "0");
    exchange::TransPreMoney(upload(), kOwn);
    exchange::TransRemark(upload(), kOwn, "0");
    exchange::TransPreMoney(upload(), kOwn);

    EXPECT_EQ(report_, QStringList({"备忘录表上传新增记录： 1 条", "预收预付款上传新增记录： 1 条"}));
    EXPECT_EQ(text(peer_->db(), "select content||'|'||cast(sts_time as varchar(24))||'|'||cast(remarkdate as "
                                "varchar(24)) from wq_remark where store_no='00001'"),
              "内容'引号\\|2026-12-01 10:00:00.1234|2026-11-30 08:00:00.0000");
    EXPECT_EQ(text(peer_->db(), "select list(store_no||remark||trans_flag) from jx_payother"), "00001预'付0");
    EXPECT_EQ(text(WQdb(),
                   "select list(store_no||trans_flag) from (select store_no,trans_flag from jx_payother "
                   "order by store_no)"),
              "000011,000020");

    WQdb().execSql("update wq_remark set title='改',trans_flag='2' where store_no=:s", {{"s", kOwn}});
    exchange::TransRemark(upload(), kOwn, "2");
    EXPECT_EQ(text(peer_->db(),
                   "select list(store_no||title||trans_flag) from (select store_no,title,trans_flag "
                   "from wq_remark order by store_no)"),
              "00001改2,00002他店题1");
    EXPECT_EQ(text(peer_->db(), "select content from wq_remark where store_no='00002'"), "他店内容");
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_remark where store_no='00002'"), "0");
}

// A partner coming down with the number of one of this store's (each store numbers its partners
// from its own counter): the branch's own partner, new, changed or sent, stays as it is and is
// named when it is another partner.
TEST_F(ClientExchangeTest, ADownloadedPartnerNeverReplacesThisStoresPartnerOfItsNumber) {
    addClient(WQdb(), QStringLiteral("00002"), 11, "P", QStringLiteral("他店"), "1");
    addClient(WQdb(), QStringLiteral("00002"), 13, "P", QStringLiteral("他店"), "0");
    // Another store's partner at the head, of a number the download takes: not the head's to give.
    addClient(peer_->db(), QStringLiteral("00002"), 12, "P", QStringLiteral("他店戊"), "1");
    addClient(peer_->db(), kCentre, 11, "P", QStringLiteral("总店甲"), "1");
    addClient(peer_->db(), kCentre, 12, "P", QStringLiteral("总店乙"), "1");
    addClient(peer_->db(), kCentre, 13, "P", QStringLiteral("总店丙"), "1");
    addClient(peer_->db(), kCentre, 14, "P", QStringLiteral("总店丁"), "1");
    addClient(WQdb(), kOwn, 11, "P", QStringLiteral("本店新"), "0");
    addClient(WQdb(), kOwn, 12, "P", QStringLiteral("本店改过"), "2");
    addClient(WQdb(), kOwn, 13, "P", QStringLiteral("旧名"), "1");
    setMark(WQdb(), "CLIENT" + kCentre, 10);
    exchange::TransClient(download(), options_, kCentre, "1");

    EXPECT_EQ(text(WQdb(),
                   "select list(name || trans_flag) from (select name,trans_flag from wq_client "
                   "where store_no=:s and id between 11 and 14 order by id)",
                   {{"s", kOwn}}),
              "本店新0,本店改过2,旧名1,总店丁1");
    EXPECT_EQ(text(WQdb(), "select list(name || trans_flag) from (select name,trans_flag from wq_client "
                           "where store_no='00002' order by id)"),
              "他店1,他店0");
    EXPECT_EQ(report_, QStringList({"注意: "
                                    "客户/供应商/"
                                    "会员编号11本店已有“本店新”，总店的“总店甲”未下取（名称：本店“本店新”，总"
                                    "店“总店甲”；电话：两边都空；两边一致后按总店的为准）",
                                    "注意: "
                                    "客户/供应商/"
                                    "会员编号12本店已有“本店改过”，总店的“总店乙”未下取（名称：本店“本店改过”"
                                    "，总店“总店乙”；电话：两边都空；两边一致后按总店的为准）",
                                    "注意: "
                                    "客户/供应商/"
                                    "会员编号13本店已有“旧名”，总店的“总店丙”未下取（名称：本店“旧名”，总店“"
                                    "总店丙”；电话：两边都空；两边一致后按总店的为准）",
                                    "客户/供应商/会员表下传新增记录(00009)记录： 1 条"}));
    EXPECT_EQ(
        WQdb().scalar("select max_id from wq_maxid where ctype=:c", {{"c", "CLIENT" + kCentre}}).toInt(), 14);
}

// 传送校验 flags as sent only the new partners the head store holds under their own key; the
// head's partners of lower numbers (its customers that came down) flag nothing.
TEST_F(ClientExchangeTest, CheckFlagsOnlyPartnersFoundAtTheHeadByKey) {
    addClient(peer_->db(), QStringLiteral("00002"), 20, "C", QStringLiteral("他店客户"), "1");
    addClient(WQdb(), kOwn, 20, "C", QStringLiteral("从总店下来"), "0");
    addClient(WQdb(), kOwn, 21, "C", QStringLiteral("本店新一"), "0");
    addClient(WQdb(), kOwn, 22, "C", QStringLiteral("本店新二"), "0");
    addClient(peer_->db(), kCentre, 25, "C", QStringLiteral("总店客户"), "1");
    addClient(peer_->db(), kOwn, 21, "C", QStringLiteral("已上传"), "0");
    options_.checkTrans = true;
    exchange::TransClient(upload(), options_, kOwn, "0");

    EXPECT_EQ(text(peer_->db(),
                   "select list(id || name) from (select id,name from wq_client where "
                   "store_no=:s and id>=20 order by id)",
                   {{"s", kOwn}}),
              "20从总店下来,21已上传,22本店新二");
    EXPECT_EQ(text(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_client where id>=20 "
                           "order by id)"),
              "111");
    EXPECT_EQ(report_, QStringList({"客户/供应商/会员表上传新增记录： 2 条"}));
}

// 传送校验 takes out of the upload only new partners found at the head: a partner changed here
// goes with its change, tick or not.
TEST_F(ClientExchangeTest, CheckLeavesChangedPartnersToGoWithTheirChange) {
    addClient(peer_->db(), QStringLiteral("00002"), 6, "C", QStringLiteral("他店"), "1");
    addClient(peer_->db(), kOwn, 6, "C", QStringLiteral("旧名"), "1");
    addClient(WQdb(), kOwn, 6, "C", QStringLiteral("新名"), "2");
    options_.checkTrans = true;
    exchange::TransClient(upload(), options_, kOwn, "2");
    EXPECT_EQ(text(peer_->db(), "select list(store_no||name) from (select store_no,name from wq_client "
                                "where id=6 order by store_no)"),
              "00001新名,00002他店");
    EXPECT_EQ(text(WQdb(), "select trans_flag from wq_client where id=6"), "1");
}

// The record that this store's partner is its own commits with the batch that met it: a stop that
// keeps the record from being written leaves none of that batch here and the mark where it was,
// and the next run takes the batch whole and names the clash.
TEST_F(ClientExchangeTest, APartnersRecordThatCannotBeWrittenLeavesNoneOfItsBatch) {
    addClient(WQdb(), QStringLiteral("00002"), 12, "C", QStringLiteral("他店"), "1");
    addClient(peer_->db(), QStringLiteral("00002"), 12, "C", QStringLiteral("他店"), "1");
    addClient(peer_->db(), kCentre, 11, "C", QStringLiteral("总店甲"), "1");
    addClient(peer_->db(), kCentre, 12, "C", QStringLiteral("总店乙"), "1");
    addClient(peer_->db(), kCentre, 13, "C", QStringLiteral("总店丙"), "1");
    addClient(WQdb(), kOwn, 12, "C", QStringLiteral("本店乙"), "1");
    setMark(WQdb(), "CLIENT" + kCentre, 10);
    WQdb().execSql("create exception e_stopped 'stopped'");
    WQdb().execSql("create trigger t_mark for wq_maxid before insert or update as begin "
                   "if (new.ctype starting with 'KEPTCLIENT' and new.max_id = 12) then exception e_stopped; "
                   "end");
    const auto here = [this] {
        return text(WQdb(),
                    "select list(id||name) from (select id,name from wq_client where store_no=:s and "
                    "id between 11 and 13 order by id)",
                    {{"s", kOwn}});
    };
    EXPECT_THROW(exchange::TransClient(download(), options_, kCentre, "1"), exchange::TransAbort);
    EXPECT_TRUE(report_.contains("下取传送客户/供应商/会员资料有错,注意重传!"))
        << report_.join(u'\n').toStdString();
    EXPECT_EQ(here(), "12本店乙");
    EXPECT_EQ(text(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "CLIENT" + kCentre}}), "10");

    WQdb().execSql("drop trigger t_mark");
    report_.clear();
    exchange::TransClient(download(), options_, kCentre, "1");
    EXPECT_EQ(here(), "11总店甲,12本店乙,13总店丙");
    EXPECT_EQ(report_, QStringList({"注意: "
                                    "客户/供应商/"
                                    "会员编号12本店已有“本店乙”，总店的“总店乙”未下取（名称：本店“本店乙”，总"
                                    "店“总店乙”；电话：两边都空；两边一致后按总店的为准）",
                                    "客户/供应商/会员表下传新增记录(00009)记录： 2 条"}));
    EXPECT_EQ(text(WQdb(),
                   "select list(store_no||name) from (select store_no,name from wq_client where id=12 "
                   "order by store_no)"),
              "00001本店乙,00002他店");
}

// Partners here of the head's numbers no pass decided (as an earlier release left them): the head's
// row as changed tells only where it is the same partner, which takes the change as the head's copy.
// One of another name or telephone, at or below the counter of the head's partners come down or
// above it, cannot be told from this store's own: kept, recorded and named. A third store's partners
// of the numbers, at both sites first, stay as they are.
TEST_F(ClientExchangeTest, TheHeadsChangeOfAPartnerNoPassDecidedTakesOnlyTheSamePartner) {
    for (db::Connection* site : {&WQdb(), &peer_->db()})
        for (int id : {1025, 1026, 1125})
            addClient(*site, QStringLiteral("00005"), id, "C", QStringLiteral("三店"), "1");
    setMark(WQdb(), "CLIENT" + kCentre, 1100);
    addClient(peer_->db(), kCentre, 1025, "C", QStringLiteral("新华书店改"), "1");
    addClient(peer_->db(), kCentre, 1026, "C", QStringLiteral("人民书店"), "1");
    addClient(peer_->db(), kCentre, 1125, "C", QStringLiteral("新华书店改"), "1");
    peer_->db().execSql("update wq_client set phone='021-1' where store_no=:s and id in (1025,1125)",
                        {{"s", kCentre}});
    peer_->db().execSql("update wq_client set phone='010-1',remark='改' where store_no=:s and id=1026",
                        {{"s", kCentre}});
    addClient(WQdb(), kOwn, 1025, "C", QStringLiteral("新华书店"), "1");
    addClient(WQdb(), kOwn, 1026, "C", QStringLiteral("人民书店"), "1");
    addClient(WQdb(), kOwn, 1125, "C", QStringLiteral("新华书店"), "1");
    WQdb().execSql("update wq_client set phone='0571-888' where store_no=:s and id in (1025,1125)",
                   {{"s", kOwn}});
    WQdb().execSql("update wq_client set phone='010-1' where store_no=:s and id=1026", {{"s", kOwn}});
    queue(peer_->db(), 1025, "5", 9, "2026-12-01 10:00:00.1000");
    queue(peer_->db(), 1026, "5", 9, "2026-12-01 10:00:00.2000");
    queue(peer_->db(), 1125, "5", 9, "2026-12-01 10:00:00.3000");
    const QString third = QStringLiteral(
        "select list(id||name) from (select id,name from wq_client where store_no='00005' order by id)");
    const QString others = text(WQdb(), third);

    exchange::TransClient(download(), options_, kCentre, "4");
    EXPECT_EQ(report_,
              QStringList({"注意: "
                           "客户/供应商/"
                           "会员编号1025本店已有“新华书店”，总店的“新华书店改”未下取（名称：本店“新华书店”，"
                           "总店“新华书店改”；电话：本店“0571-888”，总店“021-1”；两边一致后按总店的为准）",
                           "注意: "
                           "客户/供应商/"
                           "会员编号1125本店已有“新华书店”，总店的“新华书店改”未下取（名称：本店“新华书店”，"
                           "总店“新华书店改”；电话：本店“0571-888”，总店“021-1”；两边一致后按总店的为准）",
                           "客户/会员表下传修改记录： 1 条"}));
    EXPECT_EQ(text(WQdb(),
                   "select list(id||name||phone||coalesce(remark,'')) from (select id,name,phone,remark "
                   "from wq_client where store_no=:s and id>1000 order by id)",
                   {{"s", kOwn}}),
              "1025新华书店0571-888,1026人民书店010-1改,1125新华书店0571-888");
    EXPECT_EQ(text(WQdb(), "select list(ctype) from (select ctype from wq_maxid where ctype like "
                           "'%CLIENT00009-%' order by ctype)"),
              "COPYCLIENT00009-1026,KEPTCLIENT00009-1025,KEPTCLIENT00009-1125");
    for (db::Connection* site : {&WQdb(), &peer_->db()})
        EXPECT_EQ(text(*site, third), others);
}

// A change pass whose flags at the head were lost (a click stopped after this store's batch had
// committed) meets its partners again: it writes no record and changes no partner that the one
// pass did not. A third store's partner of the number, at both sites first, stays as it is.
TEST_F(ClientExchangeTest, AChangePassMetAgainAfterItsFlagsWereLostWritesWhatOnePassWrites) {
    for (db::Connection* site : {&WQdb(), &peer_->db()})
        addClient(*site, QStringLiteral("00005"), 1025, "C", QStringLiteral("三店"), "1");
    setMark(WQdb(), "CLIENT" + kCentre, 1100);
    // The head renames its 1025 and notes something on its 1026, both as they came down here.
    addClient(peer_->db(), kCentre, 1025, "C", QStringLiteral("新华书店改"), "1");
    addClient(peer_->db(), kCentre, 1026, "C", QStringLiteral("人民书店"), "1");
    peer_->db().execSql("update wq_client set remark='改' where store_no=:s and id=1026", {{"s", kCentre}});
    addClient(WQdb(), kOwn, 1025, "C", QStringLiteral("新华书店"), "1");
    addClient(WQdb(), kOwn, 1026, "C", QStringLiteral("人民书店"), "1");
    queue(peer_->db(), 1025, "5", 9, "2026-12-01 10:00:00.1000");
    queue(peer_->db(), 1026, "5", 9, "2026-12-01 10:00:00.2000");
    const auto state = [this] {
        return text(WQdb(), "select list(ctype) from (select ctype from wq_maxid where ctype like "
                            "'%CLIENT00009-%' order by ctype)") +
               u'|' +
               text(WQdb(), "select list(store_no||id||name||coalesce(remark,'')) from (select "
                            "store_no,id,name,remark from wq_client where id in (1025,1026) order by 1,2)");
    };

    exchange::TransClient(download(), options_, kCentre, "4");
    const QString once = state();
    ASSERT_EQ(text(peer_->db(), "select count(*) from jx_uptbooklist where trans_flag='0'"), "0");
    peer_->db().execSql("update jx_uptbooklist set trans_flag='0'");
    exchange::TransClient(download(), options_, kCentre, "4");
    EXPECT_EQ(state(), once);
    EXPECT_EQ(once, "COPYCLIENT00009-1026,KEPTCLIENT00009-1025|000011025新华书店,000011026人民书店改,"
                    "000051025三店");
}
