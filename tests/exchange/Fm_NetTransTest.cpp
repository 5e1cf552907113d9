/*
 * Runs the data exchange window and its settings dialog against this store's test database, with a
 * Firebird file standing as the other site and a loopback HTTP server as the address service. A
 * subclass of the window writes each transfer step down as text instead of doing it, so a test can
 * compare a whole run with an expected list, and can make one chosen step throw. Settings are
 * written to the database before a window is created, then the click handlers are called directly
 * and the memo, the prompts, the counters and both databases are checked. The fixture keeps one
 * window at a time, and that window borrows the peer site. The current store and operator live in
 * a global that several tests change, so the fixture remembers the original store number.
 */
#include "exchange/Fm_NetTrans.h"
#include "core/Counters.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WindowFactory.h"
#include "exchange/FM_NetTransSet.h"
#include "exchange/MenuWiring.h"
#include "support/DbFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/PeerSite.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <map>
#include <tuple>
#include <vector>

using core::G;

namespace {

// The peer file is created under this store number. A standard run serves a CENTERNO of 00002
// because it equals this number, while a CENTERNO of 00005 does not match the peer and gets no
// steps.
const QString kPeerStore = QStringLiteral("00002");

// The key goes to the window that has the keyboard, not to a chosen widget, so focus and shortcuts
// decide where it lands as they do for a user. With no focused window the key is dropped without a
// word, so a test must first make sure that its dialog has the keyboard.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key, modifiers);
}
// One key click per character, ASCII only. An empty text sends nothing, which is how a field that
// was just cleared stays empty.
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        press(Qt::Key(QTest::asciiToKey(*c)));
}

// The window with every routine recorded; the connect step opens the peer file whatever the
// lines say (they are kept for the test to read).
class RecordingNetTrans : public exchange::TFm_NetTrans {
public:
    // The peer is borrowed, not owned, and must outlive this window.
    explicit RecordingNetTrans(test::PeerSite* peer) : peer_(peer) {}
    // Steps in the order they were called, each written as note() builds it, for example
    // "TransPay(00001)" or "TransClient(00002,4)".
    QStringList calls;
    QStringList connectLines;
    // Compared with the whole text of a call, arguments included. Empty means that no step fails,
    // since a recorded call is never an empty text.
    QString failAt; // the call that raises
    // When set, TransStock is recorded and then also carried out by the base class, so rows really
    // reach the peer.
    bool realStock = false;
    bool realConnect = false; // connect by the lines as built
    QStringList stockSources; // the source side each stock call read

    void TransBookInfo(const QString& s, const QString& m, int, int) override { note("TransBookInfo", s, m); }
    void DownloadOrderBooks(const QString& s) override { note("DownloadOrderBooks", s, {}); }
    void UploadIdCounters() override { note("UploadIdCounters", {}, {}); }
    void TransClient(const QString& s, const QString& m, int, int) override { note("TransClient", s, m); }
    void TransRemark(const QString& s, const QString& m) override { note("TransRemark", s, m); }
    void TransPreMoney(const QString& s, const QString& m) override { note("TransPreMoney", s, m); }
    // The two partner numbers are added only when at least one is not zero, provider first. With
    // Ii_UpProviderID 55 and Ii_DownClientID 7 a call reads "TransOrder(00002,2 55/7)"; with 0 and
    // 31 it ends in "3 0/31"; with both zero it is plain "TransOrder(00002,2)".
    void TransOrder(const QString& s, int k) override {
        note("TransOrder", s,
             QString::number(k) + (Ii_DownClientID || Ii_UpProviderID
                                       ? QStringLiteral(" %1/%2").arg(Ii_UpProviderID).arg(Ii_DownClientID)
                                       : QString()));
    }
    void TransPay(const QString& s) override { note("TransPay", s, {}); }
    // The source side is noted after the call itself, so a stock call that is made to fail appears
    // in calls but not in stockSources.
    void TransStock(const QString& s, const QString& m) override {
        note("TransStock", s, m);
        stockSources << Context().sides.source->name();
        if (realStock)
            exchange::TFm_NetTrans::TransStock(s, m);
    }
    void TransBookChangeList() override { note("TransBookChangeList", {}, {}); }
    void TransSaleTotals(const QString& s, const QString& m) override { note("TransSaleTotals", s, m); }

protected:
    // The parameters are written down before they are replaced, so a test sees the address and
    // path the window built even though the connection then goes to the peer file. That is why the
    // made-up addresses in the settings need no server behind them. With realConnect the base
    // class connects by the built lines instead.
    void ConnectDesc() override {
        connectLines << Database_Desc.params().join(u'|');
        if (realConnect)
            return exchange::TFm_NetTrans::ConnectDesc();
        Database_Desc.params() = peer_->params();
        Database_Desc.open();
    }

private:
    // Builds the text of a call: the bare name when both arguments are empty, otherwise the name
    // with one or two arguments in brackets. The call is recorded before it may throw, so a failed
    // step is still the last entry of calls. The thrown text is what a test later looks for as a
    // line of the memo.
    void note(const char* name, const QString& a, const QString& b) {
        QString call = QString::fromLatin1(name);
        if (!a.isEmpty() || !b.isEmpty())
            call += u'(' + a + (b.isEmpty() ? QString() : u',' + b) + u')';
        calls << call;
        if (call == failAt)
            throw std::runtime_error("对方数据库写入失败");
    }
    test::PeerSite* peer_;
};

class Fm_NetTransTest : public test::DbTest {
protected:
    // The base class goes first, because the store number is read and the settings are written on
    // what it prepares. The three settings describe a complete Firebird head site, so a test that
    // wants something missing has to remove it.
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = QStringLiteral("01");
        own_ = G().Gs_StoreNo;
        peer_ = test::PeerSite::Firebird(tempPath("peer.fdb"), kPeerStore);
        core::SetConfigValue("SERVERIP", "10.1.1.1");
        core::SetConfigValue("DATABASETYPE", "Intrbase");
        core::SetConfigValue("INTERBASEPATH", "/srv/head.fdb");
    }
    // The window goes first: it holds a plain pointer to the peer and may still have the peer's
    // file open. The base class comes last, once nothing here uses the databases.
    void TearDown() override {
        window_.reset();
        peer_.reset();
        test::DbTest::TearDown();
    }
    // The old window is destroyed in a step of its own because make_unique would otherwise build
    // the new one while the old one is still alive. Settings must be in place before the call. A
    // reference from an earlier call is dead after the next one.
    RecordingNetTrans& open() {
        window_.reset(); // one window, one connection named DataTrans_Desc
        window_ = std::make_unique<RecordingNetTrans>(peer_.get());
        return *window_;
    }
    // Reads the current window, so open() must have been called before.
    QStringList reportLines() const { return window_->Report->toPlainText().split(u'\n'); }
    // Takes the connection as an argument so that the same setting can be read here and on the
    // peer and the two compared.
    QString configOf(db::Connection& c, const QString& name) {
        return c.scalar("select myvalue from wq_configure where name=:n", {{"n", name}}).toString();
    }

    // The store number at the start of the test. It is kept apart because tests overwrite
    // G().Gs_StoreNo and need the original to restore it or to build expected texts.
    QString own_;
    std::unique_ptr<test::PeerSite> peer_;
    std::unique_ptr<RecordingNetTrans> window_;
};

} // namespace

// Compares the complete list of steps per mode, so a step that is missing, added or moved fails
// the case, not only a wrong argument.
TEST_F(Fm_NetTransTest, EachModeRunsItsStepsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        QStringList calls; // "OWN" stands for this store
    };
    // In the first case the orders of both head-store rows come first, then this store's own
    // uploads, then the downloads for each head store, and stock last. In the two-site case the
    // first three calls belong to the second site's pass, and the main pass starts at
    // TransClient(OWN,0).
    const std::vector<Case> cases = {
        {"standard run with two head-store rows and a mapping counter",
         {{"CENTERNO", "00002"}, {"CENTERNO2", "00003"}},
         {"TransOrder(00002,3)",      "TransOrder(00002,2)",    "TransOrder(00002,2 55/7)",
          "TransOrder(00003,3)",      "TransOrder(00003,2)",    "TransOrder(00003,2 55/7)",
          "TransBookInfo(OWN,0)",     "TransBookInfo(OWN,2)",   "TransBookInfo(OWN,3)",
          "TransClient(OWN,0)",       "TransClient(OWN,2)",     "TransOrder(OWN,0)",
          "TransOrder(OWN,1)",        "TransPay(OWN)",          "TransBookInfo(00002,4)",
          "TransBookInfo(00002,6)",   "TransBookInfo(00002,7)", "TransBookInfo(00002,1)",
          "TransClient(00002,1)",     "TransClient(00002,4)",   "TransClient(00002,6)",
          "TransOrder(00002,2)",      "TransOrder(00002,3)",    "TransOrder(00002,3 0/31)",
          "TransBookInfo(00003,4)",   "TransBookInfo(00003,6)", "TransBookInfo(00003,7)",
          "TransBookInfo(00003,1)",   "TransClient(00003,1)",   "TransClient(00003,4)",
          "TransClient(00003,6)",     "TransOrder(00003,2)",    "TransOrder(00003,3)",
          "TransOrder(00003,3 0/31)", "TransStock(00009-1,3)",  "TransStock(OWN,0)",
          "TransStock(OWN,2)"}},
        {"standard run: CENTERNO naming another site is skipped; branch pattern 1",
         {{"CENTERNO", "00005"}, {"TRANSMODE", "1"}, {"DOWNCLIENTTYPE", "2"}},
         {"TransClient(OWN,4)", "TransClient(OWN,6)", "TransStock(00009-1,3)", "TransStock(OWN,0)",
          "TransStock(OWN,2)"}},
        {"third platform",
         {{"TRANS_USETHIRDPLATOFRM", "1"}},
         {"TransClient(OWN,0)", "TransClient(OWN,2)", "TransOrder(OWN,0)"}},
        {"collecting database",
         {{"TRANS_TMPMODE", "1"}},
         {"TransOrder(OWN,0)", "TransBookInfo(00007,0)", "TransBookInfo(00007,2)", "TransBookInfo(00007,3)",
          "TransClient(00007,0)", "TransClient(00007,2)", "TransOrder(00007,0)", "TransOrder(00007,1)",
          "TransStock(00007,0)", "TransStock(00007,2)", "TransPay(00007)"}},
        {"two sites: pass 1 then the main pass",
         {{"DB2_TRANS", "1"},
          {"DB2_DATABASETYPE", "Intrbase"},
          {"DB2_SERVERIP", "10.2.2.2"},
          {"DB2_INTERBASEPATH", "/srv/second.fdb"},
          {"CENTERNO", "00002"}},
         {"TransOrder(OWN,2)", "TransBookInfo(00002,1)", "TransOrder(00002,3)", "TransClient(OWN,0)",
          "TransClient(OWN,2)", "TransOrder(OWN,0)", "TransOrder(OWN,1)", "TransStock(OWN,0)",
          "TransStock(OWN,2)", "TransPay(OWN)"}},
    };
    for (const Case& c : cases) {
        // All cases share one database, so the mode switches and head-store rows of the case
        // before are removed. The pattern CENTERNO% takes CENTERNO2 along too; otherwise the
        // second case would still serve store 00003.
        WQdb().execSql("delete from wq_configure where name like 'CENTERNO%' or name in "
                       "('TRANSMODE','DOWNCLIENTTYPE','TRANS_USETHIRDPLATOFRM','TRANS_TMPMODE','DB2_TRANS')");
        // Leaves this store and 00007 as the only stores, which is why the collecting case runs
        // its steps for 00007 and for no other store.
        WQdb().execSql("delete from wq_store where store_no<>:s", {{"s", own_}});
        WQdb().execSql("insert into wq_store(store_no,store_name) values('00007','七店')");
        // Clears the counters by prefix so that the inserts below leave exactly one of each kind
        // for every case.
        WQdb().execSql(
            "delete from wq_maxid where ctype starting with 'DMTICLI' or ctype starting with 'LIBUP'");
        // The end of the counter's name and its value both show up in the steps: DMTICLI55 with 7
        // gives the extra call "TransOrder(00002,2 55/7)" for each head store.
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('DMTICLI55',7)");
        // The text after LIBUP becomes the store argument of a stock call, here
        // "TransStock(00009-1,3)", which both standard runs make before this store's own stock.
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00009-1',1)");
        peer_->db().execSql("delete from wq_maxid where ctype starting with 'DMTICLI'");
        // The matching counter on the other site carries this store's number in its name. Its
        // value 31 arrives as the client number of the additional download, "TransOrder(00002,3
        // 0/31)".
        peer_->db().execSql("insert into wq_maxid(ctype,max_id) values(:c,31)",
                            {{"c", "DMTICLI" + own_ + "X"}});
        for (const auto& [key, value] : c.settings)
            core::SetConfigValue(key, value);
        RecordingNetTrans& w = open();
        w.Btn_TransClick();
        QStringList expected = c.calls;
        expected.replaceInStrings("OWN", own_);
        EXPECT_EQ(w.calls, expected) << c.name;
        // The closing line is demanded of every mode but the collecting one, for which this check
        // is left out.
        EXPECT_TRUE(reportLines().contains("数据传送完毕！") || QString(c.name) == "collecting database")
            << c.name;
        // A step that throws does not escape from the click handler but ends as text in the memo,
        // so the memo has to be searched for a failure as well.
        EXPECT_FALSE(w.Report->toPlainText().contains("失败")) << c.name;
    }
}

// Breaks a run in the middle, then uses the same window again for a standard run. What the broken
// run left in the window, such as swapped source and target sides, must not steer the second run.
TEST_F(Fm_NetTransTest, FailuresEndInTheMemoAndTheNextRunUploadsThisDatabase) {
    core::SetConfigValue("CENTERNO", kPeerStore);
    struct Case {
        const char* name;
        const char* setting;
        const char* failAt;
    };
    const Case cases[] = {
        {"standard download", nullptr, "TransClient(00002,4)"},
        {"third-platform download", "TRANS_USETHIRDPLATOFRM", "TransOrder(OWN,0)"},
    };
    // The other site takes over a second to store the time of a run: a run must still record one
    // and the same time on both sites, not the second each write happens to fall into.
    peer_->db().execSql(
        "create trigger t_slow_stamp for wq_configure before insert or update as declare started timestamp; "
        "begin if (new.name starting with 'LASTTRANSTIME') then begin started = cast('NOW' as timestamp); "
        "while (datediff(millisecond from started to cast('NOW' as timestamp)) < 1100) do started = started; "
        "end end");
    for (const Case& c : cases) {
        // A null setting leaves the standard mode in force.
        if (c.setting)
            core::SetConfigValue(c.setting, "1");
        RecordingNetTrans& w = open();
        w.failAt = QString::fromUtf8(c.failAt).replace("OWN", own_);
        // In the second case this is the time stored by the first case's good run. The peer's
        // trigger held that run for more than a second after its time was taken, so a time wrongly
        // stored by the failing run would differ from it.
        const QString before = configOf(WQdb(), "LASTTRANSTIME" + own_);
        w.Btn_TransClick();
        EXPECT_TRUE(reportLines().contains("对方数据库写入失败")) << c.name;
        EXPECT_FALSE(reportLines().contains("数据传送完毕！")) << c.name;
        EXPECT_EQ(configOf(WQdb(), "LASTTRANSTIME" + own_), before)
            << "a failed run records no time: " << c.name;
        // The failing download must put the direction flag back even though it left by an
        // exception.
        EXPECT_EQ(w.Is_DownType, "0");

        // The same window, now a standard run.
        w.Is_UseThirdPlatform = QStringLiteral("0");
        w.failAt.clear();
        w.calls.clear();
        w.stockSources.clear();
        w.Btn_TransClick();
        // The last two stock calls of a standard run are the uploads with modes 0 and 2. Both must
        // read from this database; had the sides stayed as the broken download left them, the
        // source would be the peer.
        EXPECT_EQ(w.stockSources.mid(w.stockSources.size() - 2), QStringList({"WQbase", "WQbase"})) << c.name;
    }
    // Only a complete standard run records its time, on both sites.
    EXPECT_FALSE(configOf(WQdb(), "LASTTRANSTIME" + own_).isEmpty());
    // Equal texts show that the time was taken once and then written twice.
    EXPECT_EQ(configOf(peer_->db(), "LASTTRANSTIME" + own_), configOf(WQdb(), "LASTTRANSTIME" + own_));
    EXPECT_FALSE(window_->Database_Desc.connected()) << "the standard run disconnects";
}

// The very first step of the second site's pass throws. The error must end that pass only, so the
// window connects a second time, now to the head site, and goes on.
TEST_F(Fm_NetTransTest, AFailedFirstPassStillRunsTheMainPass) {
    core::SetConfigValue("DB2_TRANS", "1");
    core::SetConfigValue("DB2_DATABASETYPE", "Intrbase");
    core::SetConfigValue("DB2_SERVERIP", "10.2.2.2");
    core::SetConfigValue("DB2_INTERBASEPATH", "/srv/second.fdb");
    RecordingNetTrans& w = open();
    w.failAt = "TransOrder(" + own_ + ",2)";
    w.Btn_TransClick();
    // One entry per connection attempt, second site first and head site second. The entries hold
    // the addresses as built, although both connections were led to the peer file.
    EXPECT_EQ(w.connectLines.size(), 2);
    EXPECT_TRUE(w.connectLines.value(0).contains("SERVER=10.2.2.2|DATABASE=/srv/second.fdb"));
    EXPECT_TRUE(w.connectLines.value(1).contains("Server=10.1.1.1|Database=/srv/head.fdb"));
    // Entry 0 is the failing call itself, recorded before it threw, so entry 1 is the first step
    // of the main pass.
    EXPECT_EQ(w.calls.mid(1).first(), "TransClient(" + own_ + ",0)") << "the main pass runs its own steps";
    EXPECT_TRUE(w.calls.contains("TransStock(" + own_ + ",0)"));
}

// The one test here that lets a real transfer step run: an unsent stock row with quantity 4 has to
// arrive on the peer and be counted in the memo as one new record.
TEST_F(Fm_NetTransTest, StockReachesTheOtherSiteThroughTheWindow) {
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts,sts_time,trans_flag) "
                   "values(:s,1,1,4,'0',current_timestamp,'0')",
                   {{"s", own_}});
    RecordingNetTrans& w = open();
    w.realStock = true;
    w.Btn_TransClick();
    EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=1").toInt(), 4);
    EXPECT_TRUE(reportLines().contains("库存表新增记录： 1 条"));
}

// A site the settings do not name, or that cannot be reached, is named in the memo with what is
// missing or with the engine's own words, and nothing of the run starts. Everything a site lacks is
// named in its one line, so that one visit to the settings mends it. The second site's failure
// leaves the main pass to run. Nothing listens on port 1 of this machine: the engine is refused at
// once.
TEST_F(Fm_NetTransTest, AHeadSiteNotSetUpOrNotReachedIsNamedInTheMemo) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings; // empty value: the key deleted
        const char* address;                                       // the window's box
        std::vector<const char*> lines; // the memo's lines naming the sites, each whole (the first
                                        // only its start where the engine speaks)
        const char* engine; // a part of the engine's message after the first line's start, or empty
        // Also chooses how the window connects: cases with a main pass are led to the peer file,
        // the others use the window's own connection.
        bool mainPass;      // the main pass ran (on the test's head) after the second site's
    };
    // The lines follow a pattern. What is missing is listed as kind, address, file. With no kind
    // set, the file is named with the remark that only Intrbase needs it; with Intrbase chosen the
    // remark goes; with Mssql no file is asked for. For the head site the address is not listed,
    // because it comes from the window's box and an empty box is refused earlier.
    const Case cases[] = {
        {"a fresh installation: no kind, no file",
         {{"DATABASETYPE", ""}, {"INTERBASEPATH", ""}},
         "10.1.1.1",
         {"总店服务器的数据库类型、数据库文件（Intrbase时）未设置：请在系统设置的“拔号传送”页选择“数据库类型”"
          "、"
          "填写“安装路径”"},
         "",
         false},
        {"no kind, the file set",
         {{"DATABASETYPE", ""}},
         "10.1.1.1",
         {"总店服务器的数据库类型未设置：请在系统设置的“拔号传送”页选择“数据库类型”"},
         "",
         false},
        {"a kind that has no connection",
         {{"DATABASETYPE", "Oracle"}, {"INTERBASEPATH", ""}},
         "10.1.1.1",
         {"总店服务器的数据库类型“Oracle”无法连接：请在系统设置的“拔号传送”页选择Intrbase、Mssql或Mysql"},
         "",
         false},
        {"a Firebird head without its file",
         {{"INTERBASEPATH", ""}},
         "10.1.1.1",
         {"总店服务器的数据库文件未设置：请在系统设置的“拔号传送”页填写“安装路径”"},
         "",
         false},
        {"a Firebird server not reached",
         {},
         "127.0.0.1/1",
         {"连接总店服务器127.0.0.1/1（/srv/head.fdb）失败："},
         "Unable to complete network request",
         false},
        {"a second site with nothing set, then the main pass",
         {{"DB2_TRANS", "1"}},
         "10.1.1.1",
         {"第二站点服务器的数据库类型、地址、数据库文件（Intrbase时）未设置（DB2_DATABASETYPE、DB2_SERVERIP、"
          "DB2_INTERBASEPATH）"},
         "",
         true},
        {"a second site without its kind and file",
         {{"DB2_TRANS", "1"}, {"DB2_SERVERIP", "10.2.2.2"}},
         "10.1.1.1",
         {"第二站点服务器的数据库类型、数据库文件（Intrbase时）未设置（DB2_DATABASETYPE、DB2_"
          "INTERBASEPATH）"},
         "",
         true},
        {"a Firebird second site without its address and file",
         {{"DB2_TRANS", "1"}, {"DB2_DATABASETYPE", "Intrbase"}},
         "10.1.1.1",
         {"第二站点服务器的地址、数据库文件未设置（DB2_SERVERIP、DB2_INTERBASEPATH）"},
         "",
         true},
        {"a Firebird second site without its file",
         {{"DB2_TRANS", "1"}, {"DB2_DATABASETYPE", "Intrbase"}, {"DB2_SERVERIP", "10.2.2.2"}},
         "10.1.1.1",
         {"第二站点服务器的数据库文件未设置（DB2_INTERBASEPATH）"},
         "",
         true},
        {"an SQL Server second site without its address: no file is asked of it",
         {{"DB2_TRANS", "1"}, {"DB2_DATABASETYPE", "Mssql"}},
         "10.1.1.1",
         {"第二站点服务器的地址未设置（DB2_SERVERIP）"},
         "",
         true},
        {"both sites lacking: each named in its own line",
         {{"DB2_TRANS", "1"}, {"DB2_SERVERIP", "10.2.2.2"}, {"DATABASETYPE", ""}, {"INTERBASEPATH", ""}},
         "10.1.1.1",
         {"第二站点服务器的数据库类型、数据库文件（Intrbase时）未设置（DB2_DATABASETYPE、DB2_INTERBASEPATH）",
          "总店服务器的数据库类型、数据库文件（Intrbase时）未设置：请在系统设置的“拔号传送”页选择“数据库类型”"
          "、"
          "填写“安装路径”"},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before stored, then gives the head site its complete settings
        // again, so each case states only its difference from a working head and an unset second
        // site.
        for (const char* key : {"DATABASETYPE", "INTERBASEPATH", "DB2_TRANS", "DB2_DATABASETYPE",
                                "DB2_SERVERIP", "DB2_INTERBASEPATH"})
            WQdb().execSql("delete from wq_configure where name=:n", {{"n", QString::fromLatin1(key)}});
        core::SetConfigValue("DATABASETYPE", "Intrbase");
        core::SetConfigValue("INTERBASEPATH", "/srv/head.fdb");
        // An empty value removes the row instead of storing an empty text, which is the state of
        // an installation where the setting was never made.
        for (const auto& [key, value] : c.settings)
            if (*value)
                core::SetConfigValue(key, value);
            else
                WQdb().execSql("delete from wq_configure where name=:n", {{"n", QString::fromLatin1(key)}});
        RecordingNetTrans& w = open();
        // Without a main pass the window's own connect step must run, so that the engine's real
        // message can be seen. With one, the connection has to succeed, so it goes to the peer
        // file.
        w.realConnect = !c.mainPass;
        // The run takes the address from the box, not from the SERVERIP setting, so the
        // unreachable server is entered here.
        w.Et_ServerIP->setText(QString::fromLatin1(c.address));
        w.Btn_TransClick();
        const QStringList lines = reportLines();
        // Each site is named in one line, and no other line names a site's settings.
        EXPECT_EQ(lines.filter(QRegularExpression("^(连接)?(总店|第二站点)服务器")).size(), c.lines.size())
            << w.Report->toPlainText().toStdString();
        for (const char* expected : c.lines) {
            const QString line = QString::fromUtf8(expected);
            // The filter finds the text anywhere in a line; the checks below then decide whether
            // it is the whole line or only its start. The count must be asserted, because named[0]
            // does not exist in an empty list.
            const QStringList named = lines.filter(line);
            ASSERT_EQ(named.size(), 1) << w.Report->toPlainText().toStdString();
            if (*c.engine) {
                EXPECT_TRUE(named[0].startsWith(line)) << named[0].toStdString();
                EXPECT_TRUE(named[0].mid(line.size()).contains(QString::fromLatin1(c.engine)))
                    << named[0].toStdString();
            } else {
                EXPECT_EQ(named[0], line);
            }
        }
        EXPECT_FALSE(w.Report->toPlainText().contains("未知的数据库驱动"));
        // The kinds refused before connecting never reach the connection.
        EXPECT_EQ(w.connectLines.size(), c.mainPass || *c.engine ? 1 : 0);
        // No step at all may run without the main pass.
        EXPECT_EQ(w.calls.isEmpty(), !c.mainPass) << w.calls.join(u',').toStdString();
        EXPECT_EQ(lines.contains("数据传送完毕！"), c.mainPass);
        if (!c.mainPass) {
            EXPECT_FALSE(w.Database_Desc.connected());
        }
    }
}

// Setting 1 shows the button that fetches the address, 2 the one that updates it, 3 both and 0
// neither. Store 90001 gets both even with 0.
TEST_F(Fm_NetTransTest, AddressButtonsByTheSetting) {
    struct Case {
        const char* setting;
        const char* store;
        bool get, update;
    };
    const Case cases[] = {
        {"0", "00001", false, false}, {"1", "00001", true, false}, {"2", "00001", false, true},
        {"3", "00001", true, true},   {"0", "90001", true, true},
    };
    for (const Case& c : cases) {
        core::SetConfigValue("USEJXINTERNETLIB", c.setting);
        G().Gs_StoreNo = c.store;
        RecordingNetTrans& w = open();
        // The window is never shown in this test, so isVisible() would be false for both buttons.
        // isHidden() tells whether the window itself hid the button.
        EXPECT_EQ(!w.Btn_GetIP->isHidden(), c.get) << c.setting << " " << c.store;
        EXPECT_EQ(!w.Btn_UptIP->isHidden(), c.update) << c.setting << " " << c.store;
    }
    // The store number is global and does not go away with the window.
    G().Gs_StoreNo = own_;
}

// Blanks alone count as an empty address. The refusal comes before connecting, so neither a
// connection nor a step is recorded.
TEST_F(Fm_NetTransTest, EmptyAddressIsRefused) {
    RecordingNetTrans& w = open();
    w.Et_ServerIP->setText("   ");
    w.Btn_TransClick();
    EXPECT_EQ(prompts->lastText(), "服务器IP不能为空");
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_TRUE(w.connectLines.isEmpty());
}

// Text starting with ^^^ is a store number, not an address, once Return is pressed. The prefix
// alone gives an empty number and is answered like an unknown store. A number without the prefix
// is plain address text: no change and no message. Operator 07 is refused although store 00012
// exists.
TEST_F(Fm_NetTransTest, ServicePrefixChangesTheStoreOnlyWithTheRightToAKnownStore) {
    WQdb().execSql("insert into wq_store(store_no,store_name) values('00012','十二店')");
    struct Case {
        const char* operatorId;
        const char* typed;
        const char* storeAfter; // "OWN": unchanged
        const char* message;    // part of the message shown, or empty
    };
    const Case cases[] = {
        {"01", "^^^00012", "00012", ""},     {"01", "^^^", "OWN", "不存在"},
        {"01", "^^^00099", "OWN", "不存在"}, {"01", "00012", "OWN", ""},
        {"07", "^^^00012", "OWN", "权限"},
    };
    for (const Case& c : cases) {
        // The first case really switches to store 00012, so the store is put back before each
        // case.
        G().Gs_StoreNo = own_;
        G().Gs_OperatorId = c.operatorId;
        prompts->clear();
        RecordingNetTrans& w = open();
        w.Et_ServerIP->setText(c.typed);
        w.Et_ServerIP->setFocus();
        QTest::keyClick(w.Et_ServerIP, Qt::Key_Return);
        EXPECT_EQ(G().Gs_StoreNo, QString(c.storeAfter).replace("OWN", own_)) << c.typed;
        // An empty expectation means that no prompt may appear at all.
        if (*c.message)
            EXPECT_TRUE(prompts->lastText().contains(c.message))
                << c.typed << prompts->lastText().toStdString();
        else
            EXPECT_TRUE(prompts->shown().empty()) << c.typed;
    }
}

// Each unsent count is of this store's new and changed rows (its own company not among the
// partners); another store's unsent rows, written first, count for nothing.
TEST_F(Fm_NetTransTest, UnsentCountsAndLastExchangeTimes) {
    // Marks the partners already in the database as sent, so only the rows written below can be
    // counted.
    WQdb().execSql("update wq_client set trans_flag='1'");
    for (const QString& store : {QStringLiteral("00077"), own_}) {
        // Writes one row per pair of number and flag for the store of the current turn. All four
        // values are passed to each statement, and a statement uses the ones it names: either the
        // plain number or the order number made from it, such as X1.
        const auto rows = [&](const char* sql, const std::vector<std::pair<int, const char*>>& flags) {
            for (const auto& [n, flag] : flags)
                WQdb().execSql(QString::fromLatin1(sql),
                               {{"s", store}, {"n", n}, {"o", QStringLiteral("X%1").arg(n)}, {"f", flag}});
        };
        rows("insert into wq_bookinfo(store_no,id,name,trans_flag) values(:s,:n,'甲',:f)",
             {{1, "0"}, {2, "2"}, {3, "3"}, {4, "1"}});
        rows("insert into wq_sell(store_no,order_no,trans_flag) values(:s,:o,:f)", {{1, "0"}, {2, "1"}});
        rows("insert into wq_loading(store_no,order_no,trans_flag) values(:s,:o,:f)",
             {{1, "0"}, {2, "0"}, {3, "1"}});
        // The numbers start at 9001 to stay clear of existing partners. Row 3 becomes the store's
        // own company, kind U, and although unsent it must not be counted.
        rows("insert into wq_client(store_no,id,ctype,name,trans_flag) values(:s,:n+9000,iif(:n=3,'U','C'),"
             "'客户',:f)",
             {{1, "0"}, {2, "2"}, {3, "0"}, {4, "1"}});
        rows("insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag) values(:s,:n,1,1,:f)",
             {{1, "0"}, {2, "2"}, {3, "1"}});
        rows("insert into wq_pay(store_no,order_no,trans_flag) values(:s,:o,:f)",
             {{1, "0"}, {2, "0"}, {3, "0"}, {4, "1"}});
    }
    // Store 00012 is known and 00099 is not, so of the two times stored below only the first may
    // be listed.
    WQdb().execSql("insert into wq_store(store_no,store_name) values('00012','十二店')");
    core::SetConfigValue("LASTTRANSTIME00012", "2026/12/01 10:00:00");
    core::SetConfigValue("LASTTRANSTIME00099", "2026/12/02 10:00:00");
    RecordingNetTrans& w = open();
    w.Btn_NoTransClick();
    const QStringList lines = reportLines();
    // Flag 1 means sent and is left out. Books carry the flags 0, 2, 3 and 1, giving 3; partners
    // 0, 2 and 1 besides the company, giving 2; stock 0, 2 and 1, giving 2. If the other store's
    // equal rows were counted too, each number would double.
    EXPECT_EQ(
        lines.mid(lines.size() - 6).join(u'|').toStdString(),
        "书目未传记录：3|销售/收订未传记录：1|进货/报订未传记录：2|客户/供应商未传记录：2|库存未传记录：2|"
        "收款/付款未传记录：3");
    w.Button1Click();
    EXPECT_EQ(reportLines().last(), "00012-十二店最近传送时间: 2026/12/01 10:00:00");
    EXPECT_FALSE(w.Report->toPlainText().contains("00099"));
}

// What one window stores has to come back in the next one, with the blanks around the address
// removed. An operator without the right still gets the window, but can neither store defaults nor
// change the stock tick, while cbx_Publish stays usable.
TEST_F(Fm_NetTransTest, DefaultsAreStoredFromTheTicks) {
    RecordingNetTrans& w = open();
    EXPECT_TRUE(w.cbx_lib->isChecked());
    EXPECT_TRUE(w.Btn_SetDef->isEnabled());
    w.cbx_lib->setChecked(false);
    w.cbx_remark->setChecked(true);
    w.Et_ServerIP->setText(" 10.9.9.9 ");
    w.Btn_SetDefClick();
    // The first window is destroyed here, so the ticks and the address seen next can only come
    // from the database. The reference w must not be used any more.
    RecordingNetTrans& again = open();
    EXPECT_FALSE(again.cbx_lib->isChecked());
    EXPECT_TRUE(again.cbx_remark->isChecked());
    EXPECT_EQ(again.Et_ServerIP->text(), "10.9.9.9");

    G().Gs_OperatorId = QStringLiteral("07");
    RecordingNetTrans& clerk = open();
    EXPECT_FALSE(clerk.Btn_SetDef->isEnabled());
    EXPECT_FALSE(clerk.cbx_lib->isEnabled());
    EXPECT_TRUE(clerk.cbx_Publish->isEnabled());
}

// The highest id is this store's: another store's higher title, written first, neither shows nor
// refuses a counter above this store's own.
TEST_F(Fm_NetTransTest, SettingsDialogRefusesABookCounterBelowTheHighestId) {
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name) values('00005',900,'三店书')");
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name) values(:s,120,'甲')", {{"s", own_}});
    exchange::TFM_NetTransSet dialog;
    EXPECT_EQ(dialog.LbL_BookMaxID->text(), "120");
    // Filled in before the refused attempts, so that an empty CENTERNO afterwards proves that a
    // refusal stores nothing, not even valid fields.
    dialog.Et_CenterNo->setText("00002");
    // The highest id of this store is 120, so 119 is the nearest number that must be refused. An
    // empty field is refused in the same way.
    for (const char* bad : {"", "119"}) {
        prompts->clear();
        dialog.Et_LocalFstBookID->setText(bad);
        dialog.Button1Click();
        EXPECT_TRUE(prompts->lastText().contains("本店自录书目起始编号")) << bad;
        EXPECT_EQ(configOf(WQdb(), "CENTERNO"), "") << "nothing stored";
    }
    dialog.Et_LocalFstBookID->setText("500");
    dialog.Et_FstBookID->setText("9000");
    dialog.Button1Click();
    // Two counters are kept: the plain BOOKINFO one for titles entered here, and one with the head
    // store's number attached, here 00002, for the other starting number.
    EXPECT_EQ(WQdb().scalar("select max_id from wq_maxid where ctype='BOOKINFO'").toInt(), 500);
    EXPECT_EQ(WQdb().scalar("select max_id from wq_maxid where ctype='BOOKINFO00002'").toInt(), 9000);
    EXPECT_EQ(configOf(WQdb(), "CENTERNO"), "00002");
    // Stored with the rest although the test never touched a field for it.
    EXPECT_EQ(configOf(WQdb(), "ORDERHEAD00002"), "A");
    // The field drops everything but digits as it is typed, so letter and dash vanish.
    QTest::keyClicks(dialog.Et_ClientRID, "12a-3");
    EXPECT_EQ(dialog.Et_ClientRID->text(), "123");
}

// 总店对应本店客户编号 and 总店对应本店供应商编号 name the partners here on whom the head's orders
// are booked: a number naming no customer (supplier) of this store is refused, both told in one
// message, and nothing of the dialog is stored; empty and 0 name none and are kept. Typed as the
// keyboard sends it, saved with Alt+S.
TEST_F(Fm_NetTransTest, SettingsDialogRefusesAPartnerNumberThatNamesNoPartnerHere) {
    // Another store's partners first, then this store's: a supplier, customers and a member.
    const char* partners[][3] = {{"00005", "99", "P"}, {"00005", "98", "C"}, {"00005", "97", "C"},
                                 {nullptr, "7", "P"},  {nullptr, "8", "C"},  {nullptr, "17", "P"},
                                 {nullptr, "18", "C"}, {nullptr, "11", "C"}, {nullptr, "12", "M"},
                                 {nullptr, "97", "P"}};
    // A null store stands for this one. Number 97 is a customer in store 00005 but a supplier
    // here, so a check of number and kind that forgot the store would wrongly accept 97 as a
    // customer.
    for (const auto& [store, id, kind] : partners)
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name) values(:s,:id,:k,'单位')",
                       {{"s", store ? QString::fromLatin1(store) : own_}, {"id", id}, {"k", kind}});
    const QString customerLine = QStringLiteral("总店对应本店客户编号：本店不存在编号为%1的客户");
    const QString supplierLine = QStringLiteral("总店对应本店供应商编号：本店不存在编号为%1的供应商");
    struct Case {
        const char* name;
        const char* shared; // MTICLIENTIDTYPE
        const char* client; // typed into 总店对应本店客户编号
        const char* provider;
        QString message; // empty: stored
        // Object name of the field that must have the keyboard after a refusal, the first wrong
        // one if both are wrong. Null where the dialog stores.
        const char* focus;
    };
    // With separate ids a partner must match in store, number and kind. With shared ids (1) the
    // store no longer matters, so 98 and 99 of store 00005 pass, but customer 11 is still no
    // supplier. 9999999999 does not fit into 32 bits and must be refused with its digits
    // unchanged, not cut down to some other number.
    const Case cases[] = {
        {"a customer and a supplier of this store", "0", "18", "17", {}, nullptr},
        {"none named", "0", "", "", {}, nullptr},
        {"0 names none", "0", "0", "0", {}, nullptr},
        {"another store's supplier", "0", "18", "99", supplierLine.arg(99), "Et_ProviderLID"},
        {"this store's customer as the supplier", "0", "18", "11", supplierLine.arg(11), "Et_ProviderLID"},
        {"this store's supplier as the customer", "0", "97", "17", customerLine.arg(97), "Et_ClientLID"},
        {"a member as the customer", "0", "12", "17", customerLine.arg(12), "Et_ClientLID"},
        {"nobody's number", "0", "18", "4", supplierLine.arg(4), "Et_ProviderLID"},
        {"a number beyond any id", "0", "18", "9999999999", supplierLine.arg("9999999999"), "Et_ProviderLID"},
        {"both naming nobody: one message", "0", "98", "99",
         customerLine.arg(98) + u'\n' + supplierLine.arg(99), "Et_ClientLID"},
        {"ids shared by the stores: another store's partners are this store's", "1", "98", "99", {}, nullptr},
        {"ids shared by the stores: the kind still counts", "1", "18", "11", supplierLine.arg(11),
         "Et_ProviderLID"},
    };
    // Puts the global back at the end of the test, also when an ASSERT leaves the function early.
    const QScopedValueRollback sharedIds(G().MTICLIENTIDTYPE);
    const auto counter = [&](const char* name) {
        return WQdb().scalar("select max_id from wq_maxid where ctype=:c",
                             {{"c", QString::fromLatin1(name)}});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G().MTICLIENTIDTYPE = QString::fromLatin1(c.shared);
        // What an earlier save left.
        core::SetConfigValue("CENTERNO", "00002");
        // These values differ from what is typed below, so the counters show whether a save took
        // place. Numbers 8 and 7 are a real customer and a real supplier of this store.
        core::SetMaxId("BOOKINFO00002", "100");
        core::SetMaxId("CLIENTL00002", "8");
        core::SetMaxId("PROVIDERL00002", "7");
        prompts->clear();
        auto dialog = std::make_unique<exchange::TFM_NetTransSet>();
        // The unique_ptr owns the dialog. If closing it also deleted it, the dialog would be freed
        // twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        test::ShowActive(dialog.get());
        // press() silently drops keys while no window has the keyboard, so the test stops here
        // rather than go on with empty fields.
        ASSERT_TRUE(test::HasKeyboardSoon(dialog.get()));
        // The dialog opens with the numbers saved earlier, so the field is emptied by keys before
        // typing. The last check catches a field that swallowed or changed a character.
        const auto typeInto = [&](QLineEdit* edit, const char* text) {
            edit->setFocus();
            press(Qt::Key_A, Qt::ControlModifier);
            press(Qt::Key_Backspace);
            typeKeys(text);
            EXPECT_EQ(edit->text(), QString::fromLatin1(text));
        };
        // Both book numbers are acceptable, so only the partner numbers can cause a refusal.
        typeInto(dialog->Et_LocalFstBookID, "500");
        typeInto(dialog->Et_FstBookID, "9000");
        typeInto(dialog->Et_ClientLID, c.client);
        typeInto(dialog->Et_ProviderLID, c.provider);
        // A mnemonic clicks the way a mouse does, shortly after the key.
        QSignalSpy clicked(dialog->Button1, &QPushButton::clicked);
        press(Qt::Key_S, Qt::AltModifier);
        // The count is looked at first because wait() notices only signals that come after it
        // starts; a click already delivered would otherwise be waited for in vain.
        ASSERT_TRUE(clicked.count() == 1 || clicked.wait(60000)) << "Alt+S pressed 确定";
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
            EXPECT_EQ(counter("BOOKINFO00002").toInt(), 9000);
            // An empty text converts to 0, so a field left empty is checked as a counter of 0, the
            // same as a typed 0.
            EXPECT_EQ(counter("CLIENTL00002").toLongLong(), QByteArray(c.client).toLongLong());
            EXPECT_EQ(counter("PROVIDERL00002").toLongLong(), QByteArray(c.provider).toLongLong());
        } else {
            // The whole list is compared: exactly one prompt, holding both lines when both numbers
            // are wrong.
            EXPECT_EQ(prompts->texts(), QStringList{c.message});
            EXPECT_EQ(counter("BOOKINFO00002").toInt(), 100) << "nothing stored";
            EXPECT_EQ(counter("CLIENTL00002").toInt(), 8);
            EXPECT_EQ(counter("PROVIDERL00002").toInt(), 7);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus));
        }
    }
}

namespace {
// The address service: answers each path with a status, a body and a delay.
struct AddressService {
    // Looked up when a request arrives, so a test can change an answer between two requests. It is
    // declared before the server and therefore destroyed after it, since the server's handler
    // reads this map. A path without an entry gets a default response.
    std::map<QString, test::LoopbackHttpServer::Response> answers;
    test::LoopbackHttpServer server;
    AddressService() {
        server.setHandler([this](const test::LoopbackHttpServer::Request& r) { return answers[r.path]; });
    }
};
// Runs the event loop until done holds; the bound only ends the wait for what never comes.
bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 60000);
}
} // namespace

// Follows one window through good, failed, empty and absent replies. The order matters, as the
// memo and the address box carry over from one part to the next.
TEST_F(Fm_NetTransTest, AddressLookupOnLoopback) {
    AddressService service;
    core::SetConfigValue("TRANSSEL_JXNETURL", QStringLiteral("127.0.0.1:%1").arg(service.server.port()));
    // The blank, &, = and + all have a meaning in a form body, and the Chinese characters depend
    // on the encoding, so the name survives only if it is encoded properly.
    core::SetConfigValue("INTERNETIPCNAME", "书店 A&B=1+2");
    // The 300 ms delay makes this reply arrive after the other one although it was asked for
    // first. The line break at the end must not reach the address box.
    service.answers["/bookip/readcip.php"] = {200, "text/plain", "10.7.7.7\n", 300};
    service.answers["/bookip/getcipnew.php"] = {200, "text/plain", "1.2.3.4", 0};
    RecordingNetTrans& w = open();

    // Two requests, the replies in reverse order: each is read by its own kind.
    w.Btn_GetIPClick();
    w.Btn_UptIPClick();
    ASSERT_TRUE(waitFor([&] { return w.Et_ServerIP->text() == "10.7.7.7"; }));
    // The box is filled by the slower reply, so by now the quick one must already be in the memo.
    EXPECT_TRUE(reportLines().contains("已更新服务器IP: 1.2.3.4"));
    ASSERT_EQ(service.server.requests().size(), 2);
    const test::LoopbackHttpServer::Request& first = service.server.requests().at(0);
    EXPECT_EQ(first.header("accept-charset"), "utf-8");
    EXPECT_EQ(first.header("accept-encoding"), "65001");
    EXPECT_EQ(first.header("accept-language"), "zh-CN");
    const QByteArray body = service.server.requests().at(0).body;
    // The prefix is 12 characters long, hence mid(12) below. The rest is first percent-decoded to
    // bytes and then read as GBK, not as UTF-8.
    ASSERT_TRUE(body.startsWith("client_name="));
    QStringDecoder gbk("GBK");
    const QString name = gbk.decode(QByteArray::fromPercentEncoding(body.mid(12)));
    EXPECT_EQ(name, "书店 A&B=1+2");
    EXPECT_FALSE(body.mid(12).contains('&'));

    // An error status leaves the box as it was; an empty reply empties it.
    service.answers["/bookip/readcip.php"] = {500, "text/html", "<html>error</html>", 0};
    w.Btn_GetIPClick();
    ASSERT_TRUE(waitFor([&] { return w.Report->toPlainText().contains("获取服务器IP失败"); }));
    EXPECT_EQ(w.Et_ServerIP->text(), "10.7.7.7");
    // An empty body with status 200 counts as an answer, unlike the error before it.
    service.answers["/bookip/readcip.php"] = {200, "text/plain", "", 0};
    w.Btn_GetIPClick();
    ASSERT_TRUE(waitFor([&] { return w.Et_ServerIP->text().isEmpty(); }));

    // No service at all.
    service.server.stop();
    // The empty reply cleared the box, so it is filled again; otherwise an unchanged box could not
    // be told from an emptied one.
    w.Et_ServerIP->setText("10.7.7.7");
    w.Btn_GetIPClick();
    // The memo still holds the failure from the error status, so the wait is for the second
    // occurrence. Waiting for the text alone would end at once.
    ASSERT_TRUE(waitFor([&] { return w.Report->toPlainText().count("获取服务器IP失败") == 2; }));
    EXPECT_EQ(w.Et_ServerIP->text(), "10.7.7.7");

    // With no service address set, the click gives a prompt that names the missing setting.
    core::SetConfigValue("TRANSSEL_JXNETURL", "");
    RecordingNetTrans& unset = open();
    unset.Btn_GetIPClick();
    EXPECT_TRUE(prompts->lastText().contains("TRANSSEL_JXNETURL"));
}

// Without a name of its own for the address service, the request names the current store's company
// (its partner of kind U): in a database of two stores, not the first store's, written first.
TEST_F(Fm_NetTransTest, TheAddressRequestNamesThisStoresCompany) {
    AddressService service;
    core::SetConfigValue("TRANSSEL_JXNETURL", QStringLiteral("127.0.0.1:%1").arg(service.server.port()));
    service.answers["/bookip/readcip.php"] = {200, "text/plain", "10.7.7.7", 0};
    WQdb().execSql("update wq_client set name='一店公司' where store_no=:s and ctype='U'", {{"s", own_}});
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name) values('00078',2,'U','八店公司')");
    // Restores the store number when the test function ends, also when one of the ASSERT lines
    // returns early.
    const struct StoreBack {
        QString store;
        ~StoreBack() { G().Gs_StoreNo = store; }
    } back{own_};
    // Switched before the window is created, so the window works for the second store from its
    // start.
    G().Gs_StoreNo = QStringLiteral("00078");
    RecordingNetTrans& w = open();
    w.Btn_GetIPClick();
    ASSERT_TRUE(waitFor([&] { return w.Et_ServerIP->text() == "10.7.7.7"; }));
    ASSERT_EQ(service.server.requests().size(), 1);
    const QByteArray body = service.server.requests().at(0).body;
    ASSERT_TRUE(body.startsWith("client_name="));
    QStringDecoder gbk("GBK");
    EXPECT_EQ(QString(gbk.decode(QByteArray::fromPercentEncoding(body.mid(12)))).toStdString(), "八店公司");
}

// The menu finds windows by class name, so registration has to come first. A missing name ends the
// test before the empty factory could be called.
TEST_F(Fm_NetTransTest, MenuOpensBothWindowsByClassName) {
    exchange::RegisterMenuWindows();
    for (const char* name : {"TFm_NetTrans", "TFM_NetTransSet"}) {
        const core::WindowFactory factory = core::FindWindowFactory(name);
        ASSERT_TRUE(factory) << name;
        // The factory hands out a plain pointer. Ownership is taken here, so each window is
        // destroyed before the next one is made.
        std::unique_ptr<QWidget> w(factory());
        EXPECT_TRUE(w->windowTitle() == "数据上传" || w->windowTitle() == "数据传送参数设置") << name;
    }
}
