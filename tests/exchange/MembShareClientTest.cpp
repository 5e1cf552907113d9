#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"
#include "exchange/ServerMethods1Client.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <time.h>
#include <unistd.h>

using exchange::TMembDM;

namespace {

const QString kServerStore = QStringLiteral("80009");
// The timeout when network.ini names none; the tests configure two seconds.
constexpr qint64 kDefaultTimeoutMs = 15000;
// A reply due this long after the request: later than any client that kept its timeout, however
// loaded the machine.
constexpr int kNeverInTimeMs = 60000;

// The processor time (clock ticks) each thread of this process has used so far, by thread id.
std::map<QString, qint64> threadTimes() {
    std::map<QString, qint64> out;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        // After the name in parentheses: the state, then user and system time as the 12th and 13th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            out[tid] = fields[11].toLongLong() + fields[12].toLongLong();
    }
    return out;
}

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
        if (c.error) {
            EXPECT_EQ(core::ServerExecSql("update wq_client set city='x' where 0=1"), 0);
        } else {
            // A status that counts as an answer, with a body that is not the framing: no answer.
            try {
                core::ServerExecSql("update wq_client set city='x' where 0=1");
                ADD_FAILURE() << "a body without result and params taken for an answer";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.text().contains("格式不对")) << e.text().toStdString();
            }
        }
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
        // A bound no load reaches that still tells the configured timeout from the default one.
        EXPECT_LT(clock.elapsed(), kDefaultTimeoutMs) << "within the configured timeout, not the default";
    }
}

// Replies that are not answers: each is an error said as one, never an empty result. A slow reply,
// one whose end comes late and one too big to parse in the time left each end the call when its
// timeout is up, reading and parsing included: not sooner, and without waiting for the reply.
TEST_F(MembShareClientTest, WrongShapedHugeOrSlowRepliesAreErrorsWithinTheTimeout) {
    // About 40 MB of one dataset: a reply that takes far longer to parse than a few milliseconds.
    QByteArray huge = R"({"result":[{"columns":["ID","NAME"],"rows":[)";
    const QByteArray row = R"([1,"一个很长的会员名称一个很长的会员名称一个很长的会员名称"],)";
    huge.reserve(40 * 1024 * 1024 + 1024);
    while (huge.size() < 40 * 1024 * 1024)
        huge += row;
    huge.chop(1);
    huge += R"(]}],"params":["x"]})";
    // The processor time its parse takes, the same however busy the machine is.
    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const qint64 parseStart = threadCpuMs();
    ASSERT_TRUE(QJsonDocument::fromJson(huge).isObject()) << "the reply itself is well formed";
    const qint64 parseMs = threadCpuMs() - parseStart;
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);

    constexpr int kTimeoutMs = 2000;
    struct Case {
        const char* name;
        const char* method;
        QByteArray body;
        int delayMs;
        qsizetype heldBack; // the last bytes of the body, sent heldBackDelayMs after the request
        int heldBackDelayMs;
        const char* says;
        std::function<void()> call;
    };
    const auto getData = [] { core::ServerDataSet::First(core::ServerGetData("select id from wq_client")); };
    const auto execSql = [] { core::ServerExecSql("update wq_client set city='x'"); };
    const std::vector<Case> cases{
        {"result and params of the wrong kind", "GetData", R"({"result":"abc","params":"x"})", 0, 0, 0,
         "格式不对", getData},
        {"a text where the datasets go", "GetData", R"({"result":"abc","params":["x"]})", 0, 0, 0, "格式不对",
         getData},
        {"datasets without rows", "GetData", R"({"result":[{"columns":["ID"]}],"params":["x"]})", 0, 0, 0,
         "格式不对", getData},
        {"no result at all", "GetData", R"({"params":["x"]})", 0, 0, 0, "格式不对", getData},
        {"an array instead of the object", "GetData", R"([1,2,3])", 0, 0, 0, "格式不对", getData},
        {"not JSON", "ExecSql", "<html>ok</html>", 0, 0, 0, "无法读取", execSql},
        {"a count that is a text", "ExecSql", R"({"result":"1","params":["x"]})", 0, 0, 0, "格式不对",
         execSql},
        // Sound answers, had the client waited for them.
        {"a reply slower than the timeout", "ExecSql", R"({"result":1,"params":["x"]})", kNeverInTimeMs, 0, 0,
         "没有应答", execSql},
        {"a huge reply whose end comes after the timeout", "GetData", huge, 0, huge.size() / 2,
         kNeverInTimeMs, "没有应答", getData},
        // All but its last byte at once, that byte some milliseconds before the deadline: read in
        // time, but far from parsed. (Should the byte come late, it is a late reply.)
        {"a reply too big to parse in the time left", "GetData", huge, 0, 1, kTimeoutMs - 30, "没有应答",
         getData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool late = c.delayMs > 0 || c.heldBack > 0;
        const int completedBefore = server_->repliesCompleted();
        server_->answerNext(c.method, c.body, c.delayMs, c.heldBack, c.heldBackDelayMs);
        // The threads born during the call, seen by a watcher beside it: a parse of the reply runs
        // on one of its own while the call waits.
        const auto threadsBefore = threadTimes();
        std::set<QString> seen;
        std::mutex seenLock;
        std::atomic<bool> callOver = false;
        std::thread watcher([&] {
            const QString self = QString::number(::gettid());
            while (!callOver) {
                const auto now = threadTimes();
                std::lock_guard hold(seenLock);
                for (const auto& [tid, ticks] : now)
                    if (tid != self && !threadsBefore.count(tid))
                        seen.insert(tid);
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a watch, not a wait
            }
        });
        QElapsedTimer clock;
        clock.start();
        try {
            c.call();
            ADD_FAILURE() << "a reply that is no answer was taken for one";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.text().toStdString();
        }
        const qint64 elapsed = clock.elapsed();
        const auto threadsAtReturn = threadTimes();
        callOver = true;
        watcher.join();
        if (!late)
            continue; // its message, not the timeout's, says the reply was read
        // Measures that hold on a busy machine. The client waited its whole timeout...
        EXPECT_GE(elapsed, kTimeoutMs) << "the server gets all its time";
        if (c.delayMs > kTimeoutMs || c.heldBackDelayMs > kTimeoutMs) {
            // ...and was back before the server had written a reply due after that timeout.
            EXPECT_EQ(server_->repliesCompleted(), completedBefore)
                << "the client did not wait for the reply";
        } else if (!seen.empty()) {
            // ...and, when the reply was read in time and its parse began, was back while the
            // parse was still going: a thread born during the call does a good part of a parse's
            // work after the call returned. A client that waited for the parse to end leaves none,
            // however fast or loaded the machine. (A tail that came after the deadline is a late
            // reply: no parse began.)
            const qint64 goodPart = std::max<qint64>(1, parseMs / 4 * ticksPerSecond / 1000);
            std::map<QString, qint64> started;
            for (const QString& tid : seen)
                if (const auto it = threadsAtReturn.find(tid); it != threadsAtReturn.end())
                    started[tid] = it->second;
            bool parsingOn = false;
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    const auto now = threadTimes();
                    bool alive = false;
                    for (const auto& [tid, ticks] : started)
                        if (const auto it = now.find(tid); it != now.end()) {
                            alive = true;
                            parsingOn = parsingOn || it->second - ticks >= goodPart;
                        }
                    return parsingOn || !alive;
                },
                60000));
            EXPECT_TRUE(parsingOn) << "given up at the deadline, not after the parse (" << parseMs
                                   << " ms of processor time)";
        }
    }
    // The framing itself still answers.
    EXPECT_NO_THROW(execSql());
}
