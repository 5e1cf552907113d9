#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"
#include "exchange/ServerMethods1Client.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <QElapsedTimer>

using exchange::TMembDM;

namespace {

const QString kServerStore = QStringLiteral("80009");

class MembShareClientTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        server_ =
            std::make_unique<test::MembShareServer>(tempPath("server.fdb"), kServerStore, "mfptmbvnok", "k9");
        server_->writeNetworkIni(2);
        dm_ = std::make_unique<TMembDM>();
        ASSERT_TRUE(dm_->isEnabled());
    }
    void TearDown() override {
        dm_.reset();
        server_.reset();
        test::DbTest::TearDown();
    }
    std::unique_ptr<test::MembShareServer> server_;
    std::unique_ptr<TMembDM> dm_;
};

} // namespace

TEST_F(MembShareClientTest, ThreeMethodsRoundTripThroughTheCoreRoutines) {
    // GetData: the first dataset carries the selected columns, found in any letter case.
    const core::ServerDataSet store = core::ServerDataSet::First(
        core::ServerGetData("select name, myvalue from wq_configure where name='STORE_NO'"));
    ASSERT_EQ(store.rowCount(), 1);
    EXPECT_EQ(store.value(0, "MyValue").toString(), kServerStore);
    EXPECT_EQ(server_->calls().back().command, "TServerMethods1.GetData");
    EXPECT_EQ(server_->statements().back(), "select name, myvalue from wq_configure where name='STORE_NO'");

    // InputBaseInfo: an insert gets its id from the server in place of :max_id.
    core::ServerInputBaseInfo("M", "insert",
                              "insert into wq_client (id, name, ctype, store_no, member_no) values(:max_id,"
                              "':max_id 不是参数','M','80009','A1')",
                              0);
    EXPECT_FALSE(core::G().Gb_MembError);
    const auto& call = server_->calls().back();
    EXPECT_EQ(call.command, "TServerMethods1.InputBaseInfo");
    EXPECT_EQ(call.params.size(), 4);
    EXPECT_EQ(call.params.at(0).toString(), "M");
    EXPECT_EQ(call.params.at(1).toString(), "insert");
    EXPECT_EQ(call.params.at(3).toInt(), 0);
    EXPECT_EQ(
        server_->database().scalar("select name from wq_client where member_no='A1' and id>2").toString(),
        ":max_id 不是参数");

    // ExecSql returns the server's integer; the log goes to the server's wq_log, not the local one.
    EXPECT_EQ(core::ServerExecSql("update wq_client set city='南京' where member_no='A1'"), 1);
    core::G().Gs_Operator = "张三";
    core::WriteServerOpLog("会员编号修改", "A1:A2");
    EXPECT_EQ(
        server_->database().scalar("select op_name from wq_log where op_type='会员编号修改'").toString(),
        "张三");
    EXPECT_TRUE(WQdb().scalar("select op_name from wq_log where op_type='会员编号修改'").isNull());

    // The in-and-out text of GetData comes back from the server.
    QString text = "select 1 from rdb$database";
    text = QString::fromLatin1(QUrl::toPercentEncoding(text)) + ' ';
    const QString sent = text;
    dm_->GetServerMethods1Client()->GetData(text);
    EXPECT_EQ(text, sent);
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(MembShareClientTest, StatusDecidesTheErrorFlag) {
    struct Case {
        int status;
        bool error;
    };
    for (const Case& c : std::vector<Case>{{500, true}, {201, false}, {202, false}, {404, true}}) {
        SCOPED_TRACE(c.status);
        prompts->clear();
        server_->failNext("ExecSql", c.status);
        EXPECT_EQ(core::ServerExecSql("update wq_client set city='x' where 0=1"), 0);
        EXPECT_EQ(core::G().Gb_MembError, c.error);
        EXPECT_EQ(core::G().Gi_MembRespCode, c.status);
        if (c.error)
            EXPECT_EQ(prompts->texts(), QStringList{"会员共享连接出错，请重新查询/保存/修改。"});
        else
            EXPECT_TRUE(prompts->shown().empty());
    }
    // The flag describes the last request only.
    core::ServerExecSql("update wq_client set city='x' where 0=1");
    EXPECT_FALSE(core::G().Gb_MembError);
    EXPECT_EQ(core::G().Gi_MembRespCode, 200);
}

TEST_F(MembShareClientTest, WrongPasswordIsAnErrorStatus) {
    dm_.reset();
    server_->writeNetworkIni(2, "not-k9");
    TMembDM dm;
    core::ServerExecSql("update wq_client set city='x'");
    EXPECT_TRUE(core::G().Gb_MembError);
    EXPECT_EQ(core::G().Gi_MembRespCode, 401);
    EXPECT_TRUE(server_->statements().isEmpty());
    EXPECT_EQ(prompts->texts(), QStringList{"会员共享连接出错，请重新查询/保存/修改。"});
}

TEST_F(MembShareClientTest, SlowOrMissingServerEndsWithAClearError) {
    for (const test::ServerOutage& c : test::ServerOutages()) {
        SCOPED_TRACE(c.name);
        c.setUp(*server_);
        QElapsedTimer clock;
        clock.start();
        try {
            core::ServerExecSql("update wq_client set city='x'");
            ADD_FAILURE() << "a failed call pretended to work";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("127.0.0.1")) << "names the server";
        }
        EXPECT_LT(clock.elapsed(), 2000 + 1500) << "within the configured timeout";
    }
}
