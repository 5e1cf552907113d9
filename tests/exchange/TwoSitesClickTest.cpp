// Whole clicks of the exchange window between a branch (this database) and its head store (a
// second installation database): one click uploads the branch's day and downloads the head's.
#include "core/RunState.h"
#include "core/Settings.h"
#include "exchange/Fm_NetTrans.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

#include <QCheckBox>
#include <QPlainTextEdit>

using core::G;

namespace {

const QString kHead = QStringLiteral("00009");
const QString kOther = QStringLiteral("00005"); // a third store whose rows share the numbers

// The window as the branch has it, connecting the head store's database file.
class BranchWindow : public exchange::TFm_NetTrans {
public:
    explicit BranchWindow(test::PeerSite* head) : head_(head) {}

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
        core::SetConfigValue("SERVERIP", "10.1.1.1");
        core::SetConfigValue("DATABASETYPE", "Intrbase");
        core::SetConfigValue("INTERBASEPATH", "/srv/head.fdb");
        core::SetConfigValue("CENTERNO", kHead);
        // Both sites come from one template: its own partners are everywhere already.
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
    QString click(bool check) {
        BranchWindow window(head_.get());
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

// A click stopped after a batch of the head's titles came down and before the title mark moved:
// the next click, 传送校验 unticked, takes those titles as here, moves the mark past them and runs
// everything after the title download: the rest of the titles, the head's partners and stock
// come down, the branch's stock goes up.
TEST_F(TwoSitesClickTest, TitlesHereFromAStoppedClickDoNotStopTheNextClick) {
    newHead("head.fdb");
    for (int id = 501; id <= 504; ++id)
        head().execSql("insert into wq_bookinfo(store_no,id,name,price,trans_flag) values(:s,:id,:n,20,'1')",
                       {{"s", kHead}, {"id", id}, {"n", QStringLiteral("总店书%1").arg(id)}});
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
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name,price,trans_flag) values(:s,:id,:n,20,'1')",
                       {{"s", own_}, {"id", id}, {"n", QStringLiteral("总店书%1").arg(id)}});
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
