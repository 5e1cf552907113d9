// Whose each title is, through whole clicks of the exchange window between a branch (this
// database) and its head store (a second installation database), in both ways the head's titles
// come down: all of them, or only those on the head's orders for the branch (按分发单下取书目).
// Both stores number titles from their own counters, so a number here is either the head's copy
// or the branch's own book, and no pass may take one for the other.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "exchange/Fm_NetTrans.h"
#include "support/PeerSite.h"
#include "support/SharedDbTest.h"
#include "support/StoreMirror.h"
#include "support/TestIsbn.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using core::G;

namespace {

const QString kHead = QStringLiteral("00009");
const QString kSecondHead = QStringLiteral("00007"); // a further head store of the same site
const QString kOther = QStringLiteral("00005");      // a third store whose rows share the numbers

// The branch's partner numbers for the head store and the head store's for the branch.
constexpr int kHeadAsSupplier = 11, kHeadAsClient = 12, kBranchAtHead = 21, kBranchAsSupplierAtHead = 22;

// The window as the branch has it, connecting the head store's database file.
class BranchWindow : public exchange::TFm_NetTrans {
public:
    explicit BranchWindow(QStringList head) : head_(std::move(head)) {}

protected:
    void ConnectDesc() override {
        Database_Desc.params() = head_;
        Database_Desc.open();
    }

private:
    QStringList head_;
};

// One click of the branch's window, 传送校验 as given; the report it wrote.
QString Click(const QStringList& head, bool check) {
    BranchWindow window(head);
    window.cbx_CheckTrans->setChecked(check);
    window.Btn_TransClick();
    return window.Report->toPlainText();
}

// A click as a process of its own, as a workstation runs it: the branch's database args[0], the
// head's args[1], the program folder args[2]. Prints the report, then "clicked".
int ClickAsWorkstation(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(2));
    if (!data)
        return 2;
    G().Gi_LibNo = 1;
    QTextStream out(stdout);
    out << Click(test::EmbeddedParams(args.value(1)), false) << "\nclicked\n";
    return 0;
}
const bool kClickWorker = test::RegisterWorker("branch-click", ClickAsWorkstation);

// How the head's titles come down.
struct DownMode {
    const char* name;
    const char* orderBooks; // TRANS_DOWNORDERBOOK
    bool check;             // 传送校验
};
void PrintTo(const DownMode& m, std::ostream* os) {
    *os << m.name;
}

class OriginSites : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        G().Gs_OperatorId = QStringLiteral("01");
        G().Gi_LibNo = 1;
        own_ = G().Gs_StoreNo;
        branchPath_ = databasePath();
    }
    void TearDown() override {
        head_.reset();
        test::SharedDbTest::TearDown();
    }
    // A chain in the morning: the branch set up for its head store (a fresh database file), both
    // sites holding the template's partners; the head's titles come down as `orderBooks` says.
    void morning(const QString& headFile, const QString& orderBooks) {
        head_.reset();
        head_ = test::PeerSite::Firebird(tempPath(headFile), kHead);
        core::SetConfigValue("SERVERIP", "10.1.1.1");
        core::SetConfigValue("DATABASETYPE", "Intrbase");
        core::SetConfigValue("INTERBASEPATH", "/srv/head.fdb");
        core::SetConfigValue("CENTERNO", kHead);
        core::SetConfigValue("ORDERHEAD" + kHead, "H");
        core::SetConfigValue("TRANS_DOWNORDERBOOK", orderBooks);
        core::SetConfigValue("TRANSSEL_CHECK", "0");
        WQdb().execSql("update wq_client set trans_flag='1'");
        for (const auto& [name, value] :
             std::vector<std::pair<QString, int>>{{"CLIENT" + kHead, 1000},
                                                  {"BOOKINFO" + kHead, 1249},
                                                  {"LIBUP" + kHead + "-1", 9},
                                                  {"PROVIDERL" + kHead, kHeadAsSupplier},
                                                  {"CLIENTL" + kHead, kHeadAsClient},
                                                  {"CLIENTR" + kHead, kBranchAtHead},
                                                  {"PROVIDERR" + kHead, kBranchAsSupplierAtHead}})
            setMark(WQdb(), name, value);
    }
    // This test's branch database from now on: a fresh copy of the template, of the same store.
    void freshBranch(const QString& file) {
        WQdb().close();
        branchPath_ = tempPath(file);
        ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), branchPath_));
        QFile::setPermissions(branchPath_, QFile::ReadOwner | QFile::WriteOwner);
        WQdb().params() = test::EmbeddedParams(branchPath_);
        WQdb().open();
    }
    db::Connection& head() { return head_->db(); }
    QString click(bool check = false) { return Click(head_->params(), check); }

    // A click as a process of its own with both database files closed here; with a stop point on
    // the branch's database (the head's, atHead) it is killed there (SIGKILL). Whole: its report;
    // killed: nothing.
    QString clickAsProcess(const std::optional<test::StopPoint>& stop, bool atHead = false) {
        test::ClearStopPoint(WQdb());
        if (atHead)
            test::ClearStopPoint(head());
        if (stop)
            test::SetStopPoint(atHead ? head() : WQdb(), *stop);
        head().close();
        WQdb().close();
        core::CloseCounterConnection();
        QProcess worker;
        worker.setStandardErrorFile(tempPath("click.err"));
        QString report;
        {
            test::Reaper reaper({&worker});
            const auto start = [&] {
                test::StartWorker(worker, "branch-click", {branchPath_, head_->path(), dir_.path()},
                                  workerEnvironment());
            };
            if (stop) {
                EXPECT_EQ(test::KillAtStopPoint(worker, start, atHead ? head_->path() : branchPath_,
                                                workerEnvironment()),
                          test::StopOutcome::Killed)
                    << "stop on " << stop->table.toStdString() << " " << stop->when.toStdString();
            } else {
                start();
                EXPECT_TRUE(test::WaitForEvents({&worker}, [&] {
                    return worker.state() == QProcess::NotRunning;
                })) << "the click hung";
                report = QString::fromUtf8(worker.readAllStandardOutput());
                EXPECT_TRUE(report.trimmed().endsWith(u"clicked")) << report.toStdString();
            }
            EXPECT_TRUE(reaper.reap()) << "the click did not end";
        }
        WQdb().open();
        head().open();
        return report;
    }

    static void setMark(db::Connection& c, const QString& name, int v) {
        c.execSql("update or insert into wq_maxid(ctype,max_id) values(:c,:v) matching (ctype)",
                  {{"c", name}, {"v", v}});
    }
    static std::string text(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p).toString().trimmed().toStdString();
    }
    // A title of a store with its stock in warehouse 1 when lib1 is given. Its ISBN goes by its
    // number: the branch's own books (named 分店…) and the second head's (二店…) are other editions
    // than the head's of the number.
    static QString isbnOf(int id, const QString& name) {
        const QString edition = name.startsWith(u"分店")   ? QStringLiteral("97872")
                                : name.startsWith(u"二店") ? QStringLiteral("97873")
                                                           : QStringLiteral("97871");
        return test::Ean13(edition, id);
    }
    static void title(db::Connection& c, const QString& store, int id, const QString& name, int lib1 = -1) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag,sts_time) "
                  "values(:s,:id,:i,:n,20,'1',current_timestamp)",
                  {{"s", store}, {"id", id}, {"i", isbnOf(id, name)}, {"n", name}});
        if (lib1 >= 0)
            c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                      "values(:s,:id,1,:q,current_timestamp,'1')",
                      {{"s", store}, {"id", id}, {"q", lib1}});
    }
    // A store's titles of the given numbers with their stock: "id name lib_no=lib ..." each.
    static std::string books(db::Connection& c, const QString& store, int from, int to) {
        return text(c,
                    "select list(b.id||' '||b.name||coalesce((select list(' '||l.lib_no||'='||l.lib, '') "
                    "from (select lib_no,lib from wq_libup l where l.store_no=b.store_no and l.book_id=b.id "
                    "order by lib_no) l),''), ', ') from (select store_no,id,name from wq_bookinfo where "
                    "store_no=:s and id between :f and :t order by id) b",
                    {{"s", store}, {"f", from}, {"t", to}});
    }
    // An order of one line per book at a site: head table, number, kind, partner, (book, quantity)s.
    static void order(db::Connection& c, const QString& store, const QString& table, const QString& no,
                      const QString& kind, int client, const std::vector<std::pair<int, int>>& lines) {
        const QString memo = table == u"wq_sell" ? "wq_sellmemo" : "wq_loadmemo";
        c.execSql("insert into " + table +
                      "(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,trans_flag) "
                      "values(:s,:o,:c,:k,current_timestamp,20,:r,'0','0')",
                  {{"s", store}, {"o", no}, {"c", client}, {"k", kind}, {"r", int(lines.size())}});
        int seq = 0;
        for (const auto& [book, qty] : lines)
            c.execSql(
                "insert into " + memo +
                    "(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,lib_no,ctype,"
                    "client_id) values(:s,:o,:q,:b,'书',:n,20,1,1,:k,:c)",
                {{"s", store}, {"o", no}, {"q", ++seq}, {"b", book}, {"n", qty}, {"k", kind}, {"c", client}});
    }
    // Number, kind and flag of a store's orders at a site, both tables.
    static std::string orders(db::Connection& c, const QString& store) {
        return text(c,
                    "select list(order_no||'/'||ctype||'/'||trans_flag, ' ') from (select order_no,ctype,"
                    "trans_flag from wq_sell where store_no=:s union all select order_no,ctype,trans_flag "
                    "from wq_loading where store_no=:s order by 1)",
                    {{"s", store}});
    }
    // The head's card queues its change of a title for a store: "0" change, "1" deletion, "4" merge.
    // Each a second after the last, ahead of the clock: the queue has no key and keeps its rows apart by
    // their times. The latest is kept, a time of the day's work however far ahead of the clock.
    void queueFor(const QString& store, int id, int repl, const QString& kind) {
        const QDateTime at = QDateTime::currentDateTime().addSecs(++queued_);
        queuedUntil_ = std::max(queuedUntil_, at);
        head().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                       "values(:s,:b,:r,:k,'0',:t)",
                       {{"s", store}, {"b", id}, {"r", repl}, {"k", kind}, {"t", at}});
    }
    // The head corrects its title, deletes it, or merges it into another (its stock going there),
    // queuing each for the branch.
    void headCorrects(int id) {
        head().execSql("update wq_bookinfo set name=name||'改',sts_time=current_timestamp where store_no=:s "
                       "and id=:id",
                       {{"s", kHead}, {"id", id}});
        queueFor(own_, id, 0, "0");
    }
    void headDeletes(int id) {
        dropAtHead(id);
        queueFor(own_, id, 0, "1");
    }
    void headMerges(int id, int into) {
        const int lib = head()
                            .scalar("select lib from wq_libup where store_no=:s and book_id=:id and lib_no=1",
                                    {{"s", kHead}, {"id", id}})
                            .toInt();
        core::UpdateLibOn(head(), kHead, into, 1, lib, "+", {});
        dropAtHead(id);
        queueFor(own_, id, into, "4");
    }
    void dropAtHead(int id) {
        for (const char* sql : {"delete from wq_libup where store_no=:s and book_id=:id",
                                "delete from wq_bookinfo where store_no=:s and id=:id"})
            head().execSql(sql, {{"s", kHead}, {"id", id}});
    }
    // As an installation upgraded from a release that kept no record of whose a number is.
    void forgetRecords() {
        WQdb().execSql(
            "delete from wq_maxid where ctype starting with 'COPY' or ctype starting with 'KEPT' or "
            "ctype starting with 'OWN'");
    }
    std::string records(const QString& kind) {
        return text(WQdb(),
                    "select coalesce(list(ctype, ','),'') from (select ctype from wq_maxid where ctype "
                    "starting with :k order by ctype)",
                    {{"k", kind}});
    }
    // The queue rows of a store at the head still waiting.
    std::string waiting(const QString& store) {
        return text(head(), "select count(*) from jx_uptbooklist where store_no=:s and trans_flag='0'",
                    {{"s", store}});
    }

    static void partner(db::Connection& c, const QString& store, int id, const QString& name,
                        const QString& phone, const QString& address) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,phone,address,trans_flag,sts_time) "
                  "values(:s,:id,'C',:n,:p,:a,'1',current_timestamp)",
                  {{"s", store}, {"id", id}, {"n", name}, {"p", phone}, {"a", address}});
    }
    // A store's partner of a number: "name phone address".
    static std::string partners(db::Connection& c, const QString& store, int id) {
        return text(c,
                    "select name||' '||coalesce(phone,'')||' '||coalesce(address,'') from wq_client where "
                    "store_no=:s and id=:id",
                    {{"s", store}, {"id", id}});
    }
    // The head changes its partner's card (a set clause) and queues the change for the branch.
    void headChangesPartner(int id, const QString& set) {
        head().execSql("update wq_client set " + set +
                           ",sts_time=current_timestamp where store_no=:s and id=:id",
                       {{"s", kHead}, {"id", id}});
        queueFor(own_, id, kHead.toInt(), "5");
    }

    QString own_;
    QString branchPath_;
    std::unique_ptr<test::PeerSite> head_;
    int queued_ = 0;
    QDateTime queuedUntil_;
};

class OriginClickTest : public OriginSites, public ::testing::WithParamInterface<DownMode> {
protected:
    void SetUp() override {
        OriginSites::SetUp();
        morning("head.fdb", GetParam().orderBooks);
    }
    bool allTitles() const { return GetParam().orderBooks == std::string("0"); }
    QString click() { return OriginSites::click(GetParam().check); }
    // A third store's titles of the numbers, their stock and its returns of them to the head, at
    // both sites first: what each site holds of them, to be found untouched.
    std::string thirdStore(db::Connection& c) {
        return books(c, kOther, 1250, 1260) + " | " + orders(c, kOther);
    }
    void writeThirdStore() {
        for (db::Connection* site : {&WQdb(), &head()}) {
            for (int id = 1250; id <= 1260; ++id)
                title(*site, kOther, id, "三店书", 3);
            for (int id : {55, 59, 60})
                order(*site, kOther, "wq_loading", QStringLiteral("B%1").arg(id), "B", kHeadAsSupplier,
                      {{1200 + id, 2}});
        }
        queueFor(kOther, 1255, 0, "0");
    }
};

} // namespace

// The branch holds its own books 1255 to 1257, the head has its copy 1250 here (in order-book mode
// brought by the head's sale to it). The head then makes its 1255 to 1257 and, before the branch's
// next click, corrects 1255 and 1250, deletes 1256 and merges 1257 into 1250. The click leaves the
// branch's own books with their cards and stock, each named once; the copy 1250 takes its
// correction and the head's stock, and none of the branch's 1257; no head stock lands on an own
// book at this click or the next. A third store's rows of the numbers, at both sites first, stay.
TEST_P(OriginClickTest, TheHeadsCorrectionDeletionAndMergeLeaveTheBranchsOwnBooksAlone) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    title(head(), kHead, 1250, "总店书1250", 50);
    order(head(), kHead, "wq_sell", "S50", "S", kBranchAtHead, {{1250, 3}});
    title(WQdb(), own_, 1255, "分店书甲", 5);
    title(WQdb(), own_, 1256, "分店书乙", 20);
    title(WQdb(), own_, 1257, "分店书丙", 3);
    const std::string ownBooks = "1255 分店书甲 1=5, 1256 分店书乙 1=20, 1257 分店书丙 1=3";
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=3 9=50") << first.toStdString();

    for (int id = 1255; id <= 1257; ++id)
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
    headCorrects(1255);
    headCorrects(1250);
    headDeletes(1256);
    headMerges(1257, 1250);
    const QString second = click();
    EXPECT_FALSE(second.contains("有错")) << second.toStdString();
    EXPECT_TRUE(second.contains("数据传送完毕！")) << second.toStdString();
    for (const char* line : {"注意: 书目编号1255本店已有“分店书甲”，总店的“总店书1255改”未下取",
                             "注意: 书目编号1256本店已有“分店书乙”，总店删除其同号书目，本店的未删除",
                             "注意: 书目编号1257本店已有“分店书丙”，总店合并其同号书目，本店的未合并"})
        EXPECT_EQ(second.count(QString::fromUtf8(line)), 1) << line << "\n" << second.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1255, 1257), ownBooks);
    EXPECT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250改 1=3 9=100");
    EXPECT_EQ(books(head(), kHead, 1250, 1257), "1250 总店书1250改 1=100, 1255 总店书1255改 1=50");
    EXPECT_EQ(waiting(own_), "0");
    EXPECT_EQ(waiting(kOther), "1");

    const QString last = click();
    EXPECT_FALSE(last.contains("有错")) << last.toStdString();
    EXPECT_FALSE(last.contains("本店已有")) << last.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1255, 1257), ownBooks);
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(thirdStore(*site), others);
}

// The branch returns to the head in one click its own 1255 (the head's 1255 is another book), its
// own 1259 (the head has no 1259) and its 1260, the same book as the head's 1260 (number, ISBN,
// name), met first by this upload. Only the 1260 goes up, as the head's copy, and is named nowhere;
// the other two are held and named at every click, the head's stock of its 1255 untouched and no
// stock row of a 1259 made there; the head's own 1259 made later starts with its own copies only.
// No head stock lands on an own book; the copy 1260 takes the head's. The title download names the
// head's 1255 when all titles come down (with 传送校验 too: its start stays before that number).
// A third store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, TheBranchsOwnBookGoesUpOnlyWhereTheHeadHoldsTheSameBook) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    title(head(), kHead, 1255, "总店书1255", 50);
    title(head(), kHead, 1260, "总店书1260", 50);
    title(WQdb(), own_, 1255, "分店书甲", 5);
    title(WQdb(), own_, 1259, "分店书59", 7);
    title(WQdb(), own_, 1260, "总店书1260", 4);
    for (int id : {55, 59, 60})
        order(WQdb(), own_, "wq_loading", QStringLiteral("B%1").arg(id), "B", kHeadAsSupplier,
              {{1200 + id, 2}});

    const QString first = click();
    EXPECT_FALSE(first.contains("有错")) << first.toStdString();
    EXPECT_TRUE(first.contains("数据传送完毕！")) << first.toStdString();
    EXPECT_EQ(first.count("注意: 单号B55的书目编号1255对方是另一书目，未上传"), 1) << first.toStdString();
    EXPECT_EQ(first.count("注意: 书目编号1255本店已有“分店书甲”，总店的“总店书1255”未下取"),
              allTitles() ? 1 : 0)
        << first.toStdString();
    EXPECT_TRUE(first.contains("单号B59的书目编号1259")) << first.toStdString();
    for (const char* named : {"1260", "B60"})
        EXPECT_FALSE(first.contains(named)) << named << "\n" << first.toStdString();
    EXPECT_EQ(orders(WQdb(), own_), "B55/B/0 B59/B/0 B60/B/1");
    EXPECT_EQ(books(head(), kHead, 1250, 1260), "1255 总店书1255 1=50, 1260 总店书1260 1=52");
    EXPECT_EQ(
        text(head(), "select count(*) from wq_libup where store_no=:s and book_id=1259", {{"s", kHead}}),
        "0");
    EXPECT_EQ(books(WQdb(), own_, 1250, 1260),
              "1255 分店书甲 1=5, 1259 分店书59 1=7, 1260 总店书1260 1=4 9=52");

    title(head(), kHead, 1259, "总店书1259");
    core::UpdateLibOn(head(), kHead, 1259, 1, 100, "+", {});
    const QString second = click();
    EXPECT_FALSE(second.contains("有错")) << second.toStdString();
    for (const char* no : {"B55", "B59"})
        EXPECT_EQ(second.count(QStringLiteral("注意: 单号%1的书目编号%2对方是另一书目，未上传")
                                   .arg(QString::fromLatin1(no))
                                   .arg(1200 + QString::fromLatin1(no).mid(1).toInt())),
                  1)
            << second.toStdString();
    EXPECT_FALSE(second.contains("1260")) << second.toStdString();
    EXPECT_EQ(orders(WQdb(), own_), "B55/B/0 B59/B/0 B60/B/1");
    EXPECT_EQ(books(head(), kHead, 1250, 1260),
              "1255 总店书1255 1=50, 1259 总店书1259 1=100, 1260 总店书1260 1=52");
    EXPECT_EQ(books(WQdb(), own_, 1250, 1260),
              "1255 分店书甲 1=5, 1259 分店书59 1=7, 1260 总店书1260 1=4 9=52");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(thirdStore(*site), others);
}

// An installation upgraded from a release that kept no records: the branch's own books 1255 to 1258
// and the head's titles of those numbers (other books) are both there, the counter of the head's
// titles come down past them, and no pass has met them. The head corrects its 1255 and 1258,
// deletes 1256 and merges 1257 into 1250 (its copy here); the branch returns its own 1258 to the
// head and sells its own 1257. The click leaves the branch's own books, their cards, stock and order
// lines alone, names each change and keeps the numbers as its own; the return waits, named at every
// click; none of the head's stock lands on an own book, while the copy 1250 takes the head's. A
// third store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, WithoutRecordsTheHeadsChangesLeaveTheBranchsOwnBooksAlone) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    setMark(WQdb(), "BOOKINFO" + kHead, 1260);
    title(head(), kHead, 1250, "总店书1250", 50);
    title(WQdb(), own_, 1250, "总店书1250", 0);
    for (int id = 1255; id <= 1258; ++id)
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
    title(WQdb(), own_, 1255, "分店书甲", 5);
    title(WQdb(), own_, 1256, "分店书乙", 20);
    title(WQdb(), own_, 1257, "分店书丙", 3);
    title(WQdb(), own_, 1258, "分店书丁", 8);
    const std::string ownBooks =
        "1255 分店书甲 1=5, 1256 分店书乙 1=20, 1257 分店书丙 1=3, 1258 分店书丁 1=8";
    headCorrects(1255);
    headCorrects(1258);
    headDeletes(1256);
    headMerges(1257, 1250);
    order(WQdb(), own_, "wq_loading", "R58", "B", kHeadAsSupplier, {{1258, 2}});
    order(WQdb(), own_, "wq_sell", "S57", "S", 1, {{1257, 1}});
    const QString held = QStringLiteral("注意: 单号R58的书目编号1258对方是另一书目，未上传");

    const QString first = click();
    EXPECT_FALSE(first.contains("有错")) << first.toStdString();
    EXPECT_TRUE(first.contains("数据传送完毕！")) << first.toStdString();
    for (const char* line : {"注意: 书目编号1255本店已有“分店书甲”，总店的“总店书1255改”未下取",
                             "注意: 书目编号1256本店已有“分店书乙”，总店删除其同号书目，本店的未删除",
                             "注意: 书目编号1257本店已有“分店书丙”，总店合并其同号书目，本店的未合并",
                             "注意: 书目编号1258本店已有“分店书丁”，总店的“总店书1258改”未下取"})
        EXPECT_EQ(first.count(QString::fromUtf8(line)), 1) << line << "\n" << first.toStdString();
    EXPECT_EQ(first.count(held), 1) << first.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1251, 1258), ownBooks);
    EXPECT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=0 9=100");
    EXPECT_EQ(text(WQdb(), "select list(book_id) from wq_sellmemo where store_no=:s and order_no='S57'",
                   {{"s", own_}}),
              "1257");
    // Kept where the head's row differs, for good where the head holds none.
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1255,KEPTBOOK00009-1258");
    EXPECT_EQ(records("OWN"), "OWNBOOK00009-1256,OWNBOOK00009-1257");
    EXPECT_EQ(waiting(own_), "0");

    const QString second = click();
    EXPECT_FALSE(second.contains("有错")) << second.toStdString();
    EXPECT_FALSE(second.contains("本店已有")) << second.toStdString();
    EXPECT_EQ(second.count(held), 1) << second.toStdString();
    EXPECT_EQ(
        text(WQdb(), "select trans_flag from wq_loading where store_no=:s and order_no='R58'", {{"s", own_}}),
        "0");
    EXPECT_EQ(books(head(), kHead, 1255, 1258), "1255 总店书1255改 1=50, 1258 总店书1258改 1=50");
    EXPECT_EQ(books(WQdb(), own_, 1251, 1258), ownBooks);
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(thirdStore(*site), others);
}

// Records kept. The head sells the branch its 1250 and 1251 (copies here from then on) and two of
// its 1255, whose number the branch uses for its own book: that order waits, named. The head then
// deletes its 1255 and its 1251 and sells the branch three of its 1251. Neither order books anything
// here: each is named at every click as naming a number the head holds no title of; the branch's
// own 1255 keeps its card and stock, and the copy 1251 goes with the head's deletion, leaving no
// stock row. A third store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, AHeadOrderOnANumberTheHeadHoldsNoTitleOfWaitsAndIsNamed) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    for (int id : {1250, 1251, 1255})
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
    title(WQdb(), own_, 1255, "分店书甲", 19);
    order(head(), kHead, "wq_sell", "S50", "S", kBranchAtHead, {{1250, 1}, {1251, 1}});
    order(head(), kHead, "wq_sell", "S55", "S", kBranchAtHead, {{1255, 2}});
    const QString first = click();
    EXPECT_EQ(first.count("注意: 单号S55的书目编号1255本店是另一书目，未下取"), 1) << first.toStdString();
    ASSERT_EQ(orders(WQdb(), own_), "HS50/I/1") << first.toStdString();

    headDeletes(1255);
    headDeletes(1251);
    order(head(), kHead, "wq_sell", "S51", "S", kBranchAtHead, {{1251, 3}});
    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QString report = click();
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        for (const char* line : {"注意: 单号S55的书目编号1255对方没有此书目，未下取",
                                 "注意: 单号S51的书目编号1251对方没有此书目，未下取"})
            EXPECT_EQ(report.count(QString::fromUtf8(line)), 1) << line << "\n" << report.toStdString();
        EXPECT_EQ(report.count("注意: 书目编号1255本店已有“分店书甲”，总店删除其同号书目，本店的未删除"),
                  n == 2 ? 1 : 0)
            << report.toStdString();
        EXPECT_EQ(orders(WQdb(), own_), "HS50/I/1");
        EXPECT_EQ(orders(head(), kHead), "S50/S/1 S51/S/0 S55/S/0");
        EXPECT_EQ(books(WQdb(), own_, 1251, 1255), "1255 分店书甲 1=19");
        EXPECT_EQ(
            text(WQdb(), "select count(*) from wq_libup where store_no=:s and book_id=1251", {{"s", own_}}),
            "0");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(thirdStore(*site), others);
    }
}

// A click dies after an order went over but before its own site flagged it; the head then deletes a
// title of the order; the next click holds the order and takes back what the copy booked. Coming
// down (the head's sale S1, and with TRANSMODE "3" its distribution D1 filed under the branch's
// number) the head's deletion took the branch's copy of the title with its stock first; going up
// (the branch's return B1) the head's title went with its stock. No stock of the deleted number is
// booked at either site: the quantity not taken back is named, the rest goes back. Without records
// (as after an upgrade) the branch keeps the title, the deletion named, and all of the copy goes
// back there.
TEST_P(OriginClickTest, ATakenBackOrderBooksNoStockOfANumberWithoutATitle) {
    struct Way {
        const char* name;
        const char* transMode;
        std::function<void()> order; // written before the click that dies
        bool atHead;                 // whose flag the click dies before: the head's (coming down)
        test::StopPoint stop;        // that flag
        int deleted;                 // the title the head deletes then
        const char* unmoved;         // named by the click that takes the copy back
    };
    const Way ways[] = {
        {"the head's sale",
         "0",
         [&] {
             order(head(), kHead, "wq_sell", "S1", "S", kBranchAtHead, {{1250, 2}, {1251, 3}});
         },
         true,
         {"wq_sell", "update", "new.order_no='S1' and new.trans_flag<>'0'"},
         1251,
         "注意: 单号S1已下取的明细撤回时，书目编号1251本店已没有此书目，数量3未冲回库存"},
        {"the branch's return",
         "0",
         [&] {
             order(WQdb(), own_, "wq_loading", "B1", "B", kHeadAsSupplier, {{1252, 1}, {1253, 2}});
         },
         false,
         {"wq_loading", "update", "new.order_no='B1' and new.trans_flag='1'"},
         1253,
         "注意: 单号B1已上传的明细撤回时，书目编号1253对方已没有此书目，数量2未冲回库存"},
        {"TRANSMODE 3: the head's distribution",
         "3",
         [&] {
             order(head(), own_, "wq_sell", "D1", "D", kBranchAtHead, {{1254, 1}, {1255, 2}});
         },
         true,
         {"wq_sell", "update", "new.order_no='D1' and new.trans_flag<>'0'"},
         1255,
         "注意: 单号D1已下取的明细撤回时，书目编号1255本店已没有此书目，数量2未冲回库存"},
    };
    // A store's stock rows at a site of numbers that store holds no title of there.
    const auto titleless = [&](db::Connection& c, const QString& store) {
        return text(
            c,
            "select count(*) from wq_libup l where l.store_no=:s and l.book_id between 1250 and 1255 "
            "and not exists (select 1 from wq_bookinfo b where b.store_no=l.store_no and b.id=l.book_id)",
            {{"s", store}});
    };
    for (bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "records kept" : "records deleted");
        if (!recorded) {
            freshBranch("branch-unrecorded.fdb");
            morning("head-unrecorded.fdb", GetParam().orderBooks);
        }
        core::SetConfigValue("TRANSMODE", "0");
        for (int id = 1250; id <= 1255; ++id)
            title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
        std::vector<std::pair<int, int>> all;
        for (int id = 1250; id <= 1255; ++id)
            all.push_back({id, 1});
        order(head(), kHead, "wq_sell", "S0", "S", kBranchAtHead, all);
        const QString first = clickAsProcess(std::nullopt);
        ASSERT_EQ(books(WQdb(), own_, 1250, 1255),
                  "1250 总店书1250 1=1 9=50, 1251 总店书1251 1=1 9=50, 1252 总店书1252 1=1 9=50, "
                  "1253 总店书1253 1=1 9=50, 1254 总店书1254 1=1 9=50, 1255 总店书1255 1=1 9=50")
            << first.toStdString();

        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            core::SetConfigValue("TRANSMODE", w.transMode);
            w.order();
            clickAsProcess(w.stop, w.atHead);
            db::Connection& copySite = w.atHead ? WQdb() : head();
            ASSERT_NE(orders(copySite, w.atHead ? own_ : kHead), "") << "the stopped click copied nothing";
            headDeletes(w.deleted);
            if (!recorded)
                forgetRecords();
            const QString report = clickAsProcess(std::nullopt);
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
            // Going up the head holds no title of the number whatever this store recorded.
            const bool named = recorded || !w.atHead;
            EXPECT_EQ(report.count(QString::fromUtf8(w.unmoved)), named ? 1 : 0) << report.toStdString();
            EXPECT_EQ(report.count("未冲回"), named ? 1 : 0) << report.toStdString();
            for (const auto& [site, store] : {std::pair{&WQdb(), own_}, std::pair{&head(), kHead}})
                EXPECT_EQ(titleless(*site, store), "0") << store.toStdString();
            EXPECT_EQ(text(head(), "select count(*) from wq_libup where store_no=:s and book_id=:b",
                           {{"s", kHead}, {"b", w.deleted}}),
                      "0");
            EXPECT_EQ(text(WQdb(),
                           "select count(*) from wq_libup where store_no=:s and book_id=:b and lib_no=1",
                           {{"s", own_}, {"b", w.deleted}}),
                      recorded ? "0" : "1");
        }
        // What the copies booked went back on every number that kept its title.
        EXPECT_EQ(books(WQdb(), own_, 1250, 1255),
                  recorded ? "1250 总店书1250 1=1 9=50, 1252 总店书1252 1=1 9=50, 1254 总店书1254 1=1 9=50"
                           : "1250 总店书1250 1=1 9=50, 1251 总店书1251 1=1 9=0, 1252 总店书1252 1=1 9=50, "
                             "1253 总店书1253 1=1 9=0, 1254 总店书1254 1=1 9=50, 1255 总店书1255 1=1 9=0");
        EXPECT_EQ(books(head(), kHead, 1250, 1255),
                  "1250 总店书1250 1=50, 1252 总店书1252 1=50, 1254 总店书1254 1=50");
        EXPECT_EQ(orders(WQdb(), own_), "B1/B/0 HS0/I/1");
        EXPECT_EQ(orders(head(), kHead), "S0/S/1 S1/S/0");
        EXPECT_EQ(orders(head(), own_), "D1/D/0");
    }
}

// Copies of the head's 1250 and 1251 came down before the records, the head holding stock of 1250
// only. The head then corrects the ISBN and the price of both together and adds to its stock of 1250:
// the branch keeps both as its own, names the ISBN, and its warehouse of the head's stock shows none
// of the head's other book. The clerk gives both the head's ISBN in another of its forms; the head
// changes nothing more. The next click makes them the head's copies with the head's current card
// and stock, naming nothing, also when a click killed in the middle of that turn ran first. A third
// store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, AKeptCopyTheClerkMakesAgreeTakesTheHeadsCardAndStockInTheClickThatTurnsIt) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    title(head(), kHead, 1250, "总店书1250", 40);
    title(head(), kHead, 1251, "总店书1251");
    order(head(), kHead, "wq_sell", "S50", "S", kBranchAtHead, {{1250, 3}, {1251, 2}});
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1251), "1250 总店书1250 1=3 9=40, 1251 总店书1251 1=2")
        << first.toStdString();
    forgetRecords();

    for (const auto& [id, isbn] : {std::pair{1250, "9787536600010"}, std::pair{1251, "9787536600027"}}) {
        head().execSql("update wq_bookinfo set isbn=:i,price=25,sts_time=current_timestamp where store_no=:s "
                       "and id=:id",
                       {{"s", kHead}, {"id", id}, {"i", QString::fromLatin1(isbn)}});
        queueFor(own_, id, 0, "0");
    }
    core::UpdateLibOn(head(), kHead, 1250, 1, 10, "+", {});
    const QString cards = "select list(trim(isbn)||' '||cast(price as numeric(9,2)), ', ') from (select "
                          "isbn,price from wq_bookinfo where store_no=:s and id in (1250,1251) order by id)";
    const QString kept = click();
    EXPECT_FALSE(kept.contains("有错")) << kept.toStdString();
    for (int id : {1250, 1251})
        EXPECT_EQ(kept.count(
                      QStringLiteral("注意: 书目编号%1本店已有“总店书%1”，总店的“总店书%1”未下取（ISBN：本店“"
                                     "%3”，总店“%2”；两边一致后按总店的为准）")
                          .arg(id)
                          .arg(id == 1250 ? "9787536600010" : "9787536600027", isbnOf(id, "总店书"))),
                  1)
            << kept.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1250, 1251), "1250 总店书1250 1=3 9=0, 1251 总店书1251 1=2");
    EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}),
              (isbnOf(1250, "总店书") + " 20.00, " + isbnOf(1251, "总店书") + " 20.00").toStdString());
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1250,KEPTBOOK00009-1251");

    WQdb().execSql("update wq_bookinfo set isbn='7-5366-0001-1' where store_no=:s and id=1250",
                   {{"s", own_}});
    WQdb().execSql("update wq_bookinfo set isbn='7-5366-0002-x' where store_no=:s and id=1251",
                   {{"s", own_}});
    // Killed as it records the turn: nothing of it stays, and the next click turns them whole.
    clickAsProcess(test::StopPoint{"wq_maxid", "insert", "new.ctype starting with 'COPYBOOK00009-125'"});
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1250,KEPTBOOK00009-1251");
    EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}), "7-5366-0001-1 20.00, 7-5366-0002-x 20.00");
    const QString agreed = clickAsProcess(std::nullopt);
    EXPECT_FALSE(agreed.contains("有错")) << agreed.toStdString();
    EXPECT_TRUE(agreed.contains("数据传送完毕！")) << agreed.toStdString();
    for (int id : {1250, 1251}) {
        EXPECT_EQ(agreed.count(QStringLiteral("编号%1").arg(id)), 1) << agreed.toStdString();
        EXPECT_EQ(agreed.count(QStringLiteral("注意: 书目编号%1本店的已与总店的一致，按总店的为准").arg(id)),
                  1)
            << agreed.toStdString();
    }
    EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}), "9787536600010 25.00, 9787536600027 25.00");
    EXPECT_EQ(books(WQdb(), own_, 1250, 1251), "1250 总店书1250 1=3 9=50, 1251 总店书1251 1=2");
    EXPECT_EQ(records("KEPT"), "");
    EXPECT_EQ(records("COPYBOOK00009-125"), "COPYBOOK00009-1250,COPYBOOK00009-1251");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(thirdStore(*site), others);
}

// Titles of one number at both sites where at most one holds an ISBN: the branch's own notebook
// 1255 (no ISBN, price 3) beside the head's notebook (no ISBN, price 8), its own 论语 1256 (an ISBN)
// beside the head's 论语 without one, its own notebook 1258 beside the head's of another price, and
// 1257, the same notebook at both sites (name, publisher and price, no ISBN), which came down before.
// Whether the passes decide them, the records go after the first click, or an earlier release kept
// 1255, 1256 and 1258: the head's sale, repricing and stock of its 1255, its deletion of 1256 and its
// merge of 1258 leave the branch's own cards, ISBN, stock and sales alone, each named with what
// differs; 1257 is the head's copy, taking its change and stock, and the click that decides it says
// it rests on name, publisher and price alone. A third store's rows of the numbers, at both sites
// first, stay as they are.
TEST_P(OriginClickTest, TitlesWithoutAnIsbnAtBothSitesAreOneOnlyWhereNamePublisherAndPriceAgree) {
    struct Card {
        int id;
        const char *name, *isbn, *publish;
        double price;
    };
    // The branch's card and stock (warehouse 1) of each number, then the head's card (stock 50).
    const Card branch[] = {{1255, "笔记本", "", "", 3},
                           {1256, "论语", "9787101000016", "中华书局", 20},
                           {1257, "笔记本乙", "", "晨光", 5},
                           {1258, "笔记本", "", "", 3}};
    const Card headCards[] = {{1255, "笔记本", "", "", 8},
                              {1256, "论语", "", "中华书局", 20},
                              {1257, "笔记本乙", "", "晨光", 5},
                              {1258, "笔记本", "", "", 6}};
    const auto write = [&](db::Connection& c, const QString& store, const Card& t, int lib1) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,trans_flag,sts_time) "
                  "values(:s,:id,:i,:n,:p,:pr,'1',current_timestamp)",
                  {{"s", store},
                   {"id", t.id},
                   {"i", QString::fromUtf8(t.isbn)},
                   {"n", QString::fromUtf8(t.name)},
                   {"p", QString::fromUtf8(t.publish)},
                   {"pr", t.price}});
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                  "values(:s,:id,1,:q,current_timestamp,'1')",
                  {{"s", store}, {"id", t.id}, {"q", lib1}});
    };
    const QString cards =
        "select list(id||' '||trim(coalesce(isbn,''))||' '||cast(price as numeric(9,2)), ', ') "
        "from (select id,isbn,price from wq_bookinfo where store_no=:s and id between 1255 and "
        "1258 order by id)";
    // 1257 keeps its card: the head's change of it is of its author.
    const std::string ownCards = "1255  3.00, 1256 9787101000016 20.00, 1257  5.00, 1258  3.00";
    enum class Records { Decided, Deleted, Earlier };
    for (Records records : {Records::Decided, Records::Deleted, Records::Earlier}) {
        SCOPED_TRACE(int(records));
        if (records != Records::Decided) {
            freshBranch(records == Records::Deleted ? "branch-deleted.fdb" : "branch-earlier.fdb");
            morning(records == Records::Deleted ? "head-deleted.fdb" : "head-earlier.fdb",
                    GetParam().orderBooks);
        }
        writeThirdStore();
        const std::string others = thirdStore(WQdb());
        title(head(), kHead, 1250, "总店书1250", 50);
        for (const Card& t : headCards)
            write(head(), kHead, t, 50);
        const int ownLib[] = {7, 4, 0, 9};
        for (int i = 0; i < 4; ++i)
            write(WQdb(), own_, branch[i], ownLib[i]);
        if (records == Records::Earlier)
            for (int id : {1255, 1256, 1258})
                setMark(WQdb(), QStringLiteral("KEPTBOOK%1-%2").arg(kHead).arg(id), id);
        order(head(), kHead, "wq_sell", "S50", "S", kBranchAtHead, {{1250, 1}});
        order(head(), kHead, "wq_sell", "S55", "S", kBranchAtHead, {{1255, 2}});
        order(WQdb(), own_, "wq_sell", "S30", "S", kHeadAsClient, {{1255, 1}});

        const QString first = click();
        EXPECT_FALSE(first.contains("有错")) << first.toStdString();
        EXPECT_TRUE(first.contains("数据传送完毕！")) << first.toStdString();
        for (const char* differs :
             {"（出版社：两边都空；单价：本店“3.00”，总店“8.00”；两边一致后按总店的为准）",
              "（ISBN：本店“9787101000016”，总店“”；两边一致后按总店的为准）",
              "（出版社：两边都空；单价：本店“3.00”，总店“6.00”；两边一致后按总店的为准）"})
            EXPECT_TRUE(first.contains(QString::fromUtf8(differs))) << differs << "\n" << first.toStdString();
        EXPECT_EQ(first.count("注意: "
                              "单号S55的书目编号1255本店是另一书目，未下取（出版社：两边都空；单价：本店“3."
                              "00”，总店“8.00”；"
                              "两边一致后按总店的为准）"),
                  1)
            << first.toStdString();
        EXPECT_EQ(first.count("注意: "
                              "单号S30的书目编号1255对方是另一书目，未上传（出版社：两边都空；单价：本店“3."
                              "00”，总店“8.00”；"
                              "两边一致后按总店的为准）"),
                  1)
            << first.toStdString();
        EXPECT_EQ(first.count("注意: 书目编号1257两边都没有ISBN，书名、出版社、单价相同，按总店的为准"), 1)
            << first.toStdString();
        EXPECT_EQ(first.count("编号1257"), 1) << first.toStdString();
        EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}), ownCards);
        EXPECT_EQ(books(WQdb(), own_, 1255, 1258),
                  "1255 笔记本 1=7, 1256 论语 1=4, 1257 笔记本乙 1=0 9=50, 1258 笔记本 1=9");
        if (records == Records::Deleted)
            forgetRecords();

        // The head reprices, sells and adds to its 1255, changes its 1257, deletes 1256 and merges
        // 1258 into 1250.
        head().execSql(
            "update wq_bookinfo set price=9,sts_time=current_timestamp where store_no=:s and id=1255",
            {{"s", kHead}});
        queueFor(own_, 1255, 0, "0");
        head().execSql(
            "update wq_bookinfo set author='某某',sts_time=current_timestamp where store_no=:s and id=1257",
            {{"s", kHead}});
        queueFor(own_, 1257, 0, "0");
        core::UpdateLibOn(head(), kHead, 1255, 1, 10, "+", {});
        core::UpdateLibOn(head(), kHead, 1257, 1, 10, "+", {});
        order(head(), kHead, "wq_sell", "S56", "S", kBranchAtHead, {{1255, 1}});
        headDeletes(1256);
        headMerges(1258, 1250);
        for (int n = 2; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const QString report = click();
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
            if (n == 2) {
                for (const char* line :
                     {"注意: 书目编号1256本店已有“论语”，总店删除其同号书目，本店的未删除",
                      "注意: 书目编号1258本店已有“笔记本”，总店合并其同号书目，本店的未合并"})
                    EXPECT_EQ(report.count(QString::fromUtf8(line)), 1) << line << "\n"
                                                                        << report.toStdString();
                EXPECT_TRUE(report.contains(
                    "（出版社：两边都空；单价：本店“3.00”，总店“9.00”；两边一致后按总店的为准）"))
                    << report.toStdString();
            }
            EXPECT_EQ(report.count("书目编号1257两边都没有ISBN"),
                      records == Records::Deleted && n == 2 ? 1 : 0)
                << report.toStdString();
            EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}), ownCards);
            EXPECT_EQ(books(WQdb(), own_, 1255, 1258),
                      "1255 笔记本 1=7, 1256 论语 1=4, 1257 笔记本乙 1=0 9=60, 1258 笔记本 1=9");
            EXPECT_EQ(
                text(WQdb(), "select author from wq_bookinfo where store_no=:s and id=1257", {{"s", own_}}),
                "某某");
            EXPECT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=1 9=100");
            EXPECT_EQ(orders(WQdb(), own_), "HS50/I/1 S30/S/0");
            EXPECT_EQ(orders(head(), kHead), "S50/S/1 S55/S/0 S56/S/0");
            for (db::Connection* site : {&WQdb(), &head()})
                EXPECT_EQ(thirdStore(*site), others);
        }
    }
}

// The branch makes its own notebook 1258 (no ISBN, 晨光, 77.00, 19 in stock) while the head has no 1258,
// and sells it to the head: the sale waits, and the number is the branch's own for good. Its 1256
// is kept beside the head's notebook of another price. The head then makes its own 1258 with the
// very card of the branch's, stocks and sells it to the branch, and reprices its 1256 to the
// branch's price. The branch's 1258 stays its own, named as such (by the title download too, with
// 传送校验), with its card, stock and sale,
// and the head's sale of its 1258 waits; after the head deletes its 1258 the branch's stays. 1256,
// whose rows now agree, turns into the head's copy with the head's stock, and the turn is said
// once. A third store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, ANumberMadeHereWhileTheHeadHadNoneStaysOwnWhenTheHeadMakesOne) {
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    const auto notebook = [](db::Connection& c, const QString& store, int id, double price, int lib1) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,trans_flag,sts_time) "
                  "values(:s,:id,'','笔记本','晨光',:p,'1',current_timestamp)",
                  {{"s", store}, {"id", id}, {"p", price}});
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                  "values(:s,:id,1,:q,current_timestamp,'1')",
                  {{"s", store}, {"id", id}, {"q", lib1}});
    };
    notebook(WQdb(), own_, 1258, 77, 19);
    notebook(WQdb(), own_, 1256, 3, 7);
    notebook(head(), kHead, 1256, 8, 50);
    order(WQdb(), own_, "wq_sell", "S30", "S", kHeadAsClient, {{1258, 1}});
    const QString first = click();
    EXPECT_EQ(first.count("注意: 单号S30的书目编号1258对方没有此书目，未上传"), 1) << first.toStdString();
    EXPECT_EQ(records("OWN"), "OWNBOOK00009-1258");
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1256");

    notebook(head(), kHead, 1258, 77, 50);
    order(head(), kHead, "wq_sell", "S58", "S", kBranchAtHead, {{1258, 2}});
    head().execSql("update wq_bookinfo set price=3,sts_time=current_timestamp where store_no=:s and id=1256",
                   {{"s", kHead}});
    queueFor(own_, 1256, 0, "0");
    const QString forGood = QStringLiteral("（本店自编此号，不随总店的变动）");
    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        if (n == 3)
            headDeletes(1258);
        const QString report = click();
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        EXPECT_EQ(report.count("注意: 单号S30的书目编号1258对方" +
                               (n == 2 ? QStringLiteral("是另一书目，未上传") + forGood
                                       : QStringLiteral("没有此书目，未上传"))),
                  1)
            << report.toStdString();
        if (n == 2) {
            for (const QString& line : {"注意: 单号S58的书目编号1258本店是另一书目，未下取" + forGood,
                                        "注意: 书目编号1258本店已有“笔记本”，总店的“笔记本”未下取" + forGood})
                EXPECT_EQ(report.count(line), 1) << line.toStdString() << "\n" << report.toStdString();
            EXPECT_EQ(
                report.count("注意: 书目编号1256本店的已与总店的一致，按总店的为准（两边都没有ISBN，书名、"
                             "出版社、单价相同）"),
                1)
                << report.toStdString();
        }
        EXPECT_EQ(report.count("编号1256"), n == 2 ? 1 : 0) << report.toStdString();
        EXPECT_EQ(books(WQdb(), own_, 1255, 1258), "1256 笔记本 1=7 9=50, 1258 笔记本 1=19");
        EXPECT_EQ(text(WQdb(), "select cast(price as integer) from wq_bookinfo where store_no=:s and id=1258",
                       {{"s", own_}}),
                  "77");
        EXPECT_EQ(orders(WQdb(), own_), "S30/S/0");
        EXPECT_EQ(orders(head(), kHead), "S58/S/0");
        EXPECT_EQ(records("OWN"), "OWNBOOK00009-1258");
        EXPECT_EQ(records("KEPT"), "");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(thirdStore(*site), others);
    }
}

// The branch makes its customer 1012 (新华书店, a telephone, its address, money 500/120/880) and its
// customer 1013 (新华书店, no telephone, no address, money 600), its 论语 1257 (an ISBN-10, 7 in
// stock) and its notebook 1258 (no ISBN, 晨光, 3.00, 19 in stock), and sells the notebook to the head,
// while the head has none of these numbers; the click sends them up or, where the branch's settings
// send no titles or partners up, does not. The head then makes its own 1012 of the branch's name and
// telephone at another address and its 1013 of the name alone, its 论语 1257 as the EAN-13 of the
// branch's ISBN and a notebook 1258 of the branch's very card, stocks and sells them to the branch and
// changes its partners; later it reprices its titles, then deletes 1257 and merges 1258 into 1250.
// Each number stays the branch's own for good, with its card, money, stock and sale, named as such at
// the click that meets it; the head's sale waits. A third store's rows of the numbers, at both sites
// first, stay as they are.
TEST_P(OriginClickTest, ANumberMadeHereBeforeTheHeadHadOneStaysOwnWhetherSentUpOrNot) {
    const auto card = [](db::Connection& c, const QString& store, int id, const QString& name,
                         const QString& isbn, const QString& publish, double price, int lib1,
                         const char* flag) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,trans_flag,sts_time) "
                  "values(:s,:id,:i,:n,:p,:pr,:f,current_timestamp)",
                  {{"s", store},
                   {"id", id},
                   {"i", isbn},
                   {"n", name},
                   {"p", publish},
                   {"pr", price},
                   {"f", QString::fromLatin1(flag)}});
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                  "values(:s,:id,1,:q,current_timestamp,'1')",
                  {{"s", store}, {"id", id}, {"q", lib1}});
    };
    const auto customer = [](db::Connection& c, const QString& store, int id, const QString& phone,
                             const QString& address, const QString& money, const char* flag) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,phone,address,trans_flag,sts_time) "
                  "values(:s,:id,'C','新华书店',:p,:a,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"p", phone}, {"a", address}, {"f", QString::fromLatin1(flag)}});
        c.execSql("update wq_client set " + money + " where store_no=:s and id=:id",
                  {{"s", store}, {"id", id}});
    };
    const QString cards =
        "select list(id||' '||trim(coalesce(isbn,''))||' '||cast(price as numeric(9,2)), ', ') "
        "from (select id,isbn,price from wq_bookinfo where store_no=:s and id in (1257,1258) "
        "order by id)";
    const QString money = "select list(id||' '||coalesce(address,'')||' '||cast(money as integer)||'/'||"
                          "cast(sub_money as integer)||'/'||cast(tot_money as integer), ', ') from (select "
                          "id,address,money,sub_money,tot_money from wq_client where store_no=:s and id in "
                          "(1012,1013) order by id)";
    const QString forGood = QStringLiteral("本店自编此号，不随总店的变动）");
    for (bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent up" : "not sent up");
        if (!sent) {
            freshBranch("branch-unsent.fdb");
            morning("head-unsent.fdb", GetParam().orderBooks);
            core::SetConfigValue("TRANSSEL_BOOK", "0");
            core::SetConfigValue("TRANSSEL_CLIENT", "0");
        }
        writeThirdStore();
        const std::string others = thirdStore(WQdb());
        customer(WQdb(), own_, 1012, "0571-8888", "分店路1号", "money=500,sub_money=120,tot_money=880", "0");
        customer(WQdb(), own_, 1013, "", "", "money=600", "0");
        card(WQdb(), own_, 1257, "论语", "7-5366-0001-1", "中华书局", 20, 7, "0");
        card(WQdb(), own_, 1258, "笔记本", "", "晨光", 3, 19, "0");
        order(WQdb(), own_, "wq_sell", "S30", "S", kHeadAsClient, {{1258, 1}});
        // A third store's new rows here, of numbers the head holds none of: not this store's to record.
        card(WQdb(), kOther, 1261, "三店书", "", "", 3, 2, "0");
        customer(WQdb(), kOther, 1014, "", "", "money=1", "0");
        const std::string ownCards = "1257 7-5366-0001-1 20.00, 1258  3.00";
        const std::string ownMoney = "1012 分店路1号 500/120/880, 1013  600/0/0";

        const QString first = click();
        EXPECT_FALSE(first.contains("有错")) << first.toStdString();
        EXPECT_EQ(records("OWN"),
                  "OWNBOOK00009-1257,OWNBOOK00009-1258,OWNCLIENT00009-1012,OWNCLIENT00009-1013");
        EXPECT_EQ(books(head(), own_, 1257, 1258), sent ? "1257 论语, 1258 笔记本" : "");
        EXPECT_EQ(text(head(), "select count(*) from wq_client where store_no=:s and id in (1012,1013)",
                       {{"s", own_}}),
                  sent ? "2" : "0");

        customer(head(), kHead, 1012, "0571-8888", "总店路9号", "money=9", "1");
        customer(head(), kHead, 1013, "", "", "money=9", "1");
        card(head(), kHead, 1257, "论语", "9787536600010", "中华书局", 20, 50, "1");
        card(head(), kHead, 1258, "笔记本", "", "晨光", 3, 50, "1");
        title(head(), kHead, 1250, "总店书1250", 50);
        order(head(), kHead, "wq_sell", "S57", "S", kBranchAtHead, {{1257, 2}, {1258, 1}});
        headChangesPartner(1012, "money=7,ibdiscount=0.9");
        headChangesPartner(1013, "money=7,salesman='王'");
        for (int n = 2; n <= 4; ++n) {
            SCOPED_TRACE(n);
            if (n == 3) {
                for (int id : {1257, 1258}) {
                    head().execSql("update wq_bookinfo set price=30,sts_time=current_timestamp where "
                                   "store_no=:s and id=:id",
                                   {{"s", kHead}, {"id", id}});
                    queueFor(own_, id, 0, "0");
                    core::UpdateLibOn(head(), kHead, id, 1, 10, "+", {});
                }
            } else if (n == 4) {
                headDeletes(1257);
                headMerges(1258, 1250);
            }
            const QString report = click();
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
            // Every line that names one of the numbers names it as the branch's own for good.
            for (const QString& line : report.split(u'\n')) {
                for (int id : {1012, 1013, 1257, 1258}) {
                    if (line.contains(QStringLiteral("编号%1").arg(id))) {
                        EXPECT_TRUE(line.endsWith(forGood) || line.contains(u"总店删除") ||
                                    line.contains(u"总店合并") || line.contains(u"对方没有此书目"))
                            << line.toStdString();
                    }
                }
            }
            if (n == 2) {
                for (int id : {1012, 1013, 1257, 1258})
                    EXPECT_GE(report.count(QStringLiteral("编号%1").arg(id)), 1)
                        << id << report.toStdString();
            }
            if (n == 4) {
                EXPECT_EQ(report.count("注意: 书目编号1257本店已有“论语”，总店删除其同号书目，本店的未删除"),
                          1)
                    << report.toStdString();
                EXPECT_EQ(
                    report.count("注意: 书目编号1258本店已有“笔记本”，总店合并其同号书目，本店的未合并"), 1)
                    << report.toStdString();
            }
            EXPECT_FALSE(report.contains("两边都没有")) << report.toStdString();
            EXPECT_EQ(text(WQdb(), cards, {{"s", own_}}), ownCards);
            EXPECT_EQ(books(WQdb(), own_, 1257, 1258), "1257 论语 1=7, 1258 笔记本 1=19");
            EXPECT_EQ(text(WQdb(), money, {{"s", own_}}), ownMoney);
            EXPECT_EQ(text(WQdb(),
                           "select list(coalesce(cast(ibdiscount as numeric(4,2)),0)||coalesce(salesman,''), "
                           "',') from (select ibdiscount,salesman from wq_client where store_no=:s and id in "
                           "(1012,1013) order by id)",
                           {{"s", own_}}),
                      "1.00,1.00");
            EXPECT_EQ(orders(WQdb(), own_), "S30/S/0");
            EXPECT_EQ(orders(head(), kHead), "S57/S/0");
            EXPECT_EQ(records("OWN"),
                      "OWNBOOK00009-1257,OWNBOOK00009-1258,OWNCLIENT00009-1012,OWNCLIENT00009-1013");
            EXPECT_EQ(records("KEPT"), "");
            EXPECT_EQ(text(WQdb(), "select count(*) from wq_maxid where ctype in ('COPYBOOK00009-1257',"
                                   "'COPYBOOK00009-1258','COPYCLIENT00009-1012','COPYCLIENT00009-1013')"),
                      "0");
            for (db::Connection* site : {&WQdb(), &head()})
                EXPECT_EQ(thirdStore(*site), others);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DownModes, OriginClickTest,
                         ::testing::Values(DownMode{"AllTitles", "0", false},
                                           DownMode{"AllTitlesChecked", "0", true},
                                           DownMode{"OrderBooks", "1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// All titles come down, into a database that holds no record of whose a number is: an installation
// upgraded from a release without them, with titles and partners that came down before.
class UnrecordedClickTest : public OriginSites {
protected:
    void SetUp() override {
        OriginSites::SetUp();
        morning("head.fdb", "0");
    }
};

} // namespace

// The head's title 1250 came down before the records; the head renames it (its ISBN stays), and the
// branch returns two copies of it in the next click, whose upload meets the number first. The
// head's row as corrected still names the branch's book: the return goes up, the correction comes
// down, the head's stock follows, and the number is recorded as the head's. The branch's own books
// 1245 to 1247, other editions than the head's of their numbers, are held and kept whatever the
// head's change list holds of other stores, of settled changes or of its partners of those numbers.
// A third store's rows of the numbers, at both sites first, stay as they are.
TEST_F(UnrecordedClickTest, TheHeadsRenameOfACopyMetFirstByTheUploadComesDownAndTheReturnGoesUp) {
    for (db::Connection* site : {&WQdb(), &head()}) {
        for (int id = 1245; id <= 1250; ++id)
            title(*site, kOther, id, "三店书", 3);
        order(*site, kOther, "wq_loading", "B50", "B", kHeadAsSupplier, {{1250, 2}});
    }
    queueFor(kOther, 1245, 0, "0");
    title(head(), kHead, 1250, "总店书1250", 50);
    for (int id = 1245; id <= 1247; ++id) {
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
        title(WQdb(), own_, id, QStringLiteral("分店书%1").arg(id), 5);
    }
    const std::string others = books(WQdb(), kOther, 1245, 1250) + " | " + orders(WQdb(), kOther);
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=0 9=50") << first.toStdString();
    forgetRecords();

    headCorrects(1250);
    queueFor(own_, 1246, 0, "0");
    head().execSql("update jx_uptbooklist set trans_flag='1' where store_no=:s and book_id=1246",
                   {{"s", own_}});
    queueFor(own_, 1247, 9, "5"); // the head's partner 1247
    order(WQdb(), own_, "wq_loading", "B50", "B", kHeadAsSupplier, {{1250, 2}});
    for (int id = 1245; id <= 1247; ++id)
        order(WQdb(), own_, "wq_loading", QStringLiteral("B%1").arg(id - 1200), "B", kHeadAsSupplier,
              {{id, 1}});
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QString report = click();
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        EXPECT_FALSE(report.contains("1250")) << report.toStdString();
        for (int id : {1245, 1246, 1247})
            EXPECT_EQ(
                report.count(QStringLiteral("注意: 单号B%1的书目编号%2对方是另一书目，未上传（ISBN：本店“"
                                            "%3”，总店“%4”；书名：本店“分店书%2”，总店“"
                                            "总店书%2”；两边一致后按总店的为准）")
                                 .arg(id - 1200)
                                 .arg(id)
                                 .arg(isbnOf(id, "分店书"), isbnOf(id, "总店书"))),
                1)
                << report.toStdString();
        EXPECT_EQ(orders(WQdb(), own_), "B45/B/0 B46/B/0 B47/B/0 B50/B/1");
        EXPECT_EQ(books(head(), kHead, 1250, 1250), "1250 总店书1250改 1=52");
        EXPECT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250改 1=0 9=52");
        EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1245,KEPTBOOK00009-1246,KEPTBOOK00009-1247");
        EXPECT_EQ(records("COPY"), "COPYBOOK00009-1250");
        EXPECT_EQ(books(head(), kHead, 1245, 1247),
                  "1245 总店书1245 1=50, 1246 总店书1246 1=50, 1247 总店书1247 1=50");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(books(*site, kOther, 1245, 1250) + " | " + orders(*site, kOther), others);
    }
}

// The head's partners 1011 to 1018 came down before the records; the head then changes them. A
// number no pass recorded is the head's copy where its kind agrees and two of name, telephone and
// address, each filled at both sites, still agree with the head's card as changed: a new telephone
// (1012) comes down. A field filled at one site only, or empty at both, is no agreement: a name alone
// with no telephone or address at either site (1018, its money changed at the head: many shops share
// a name), a move of one without a telephone (1014), a telephone of one with neither (1015), like two
// differing fields (1011 moved, 1013 renamed and moved, 1016 renamed without a telephone or address at
// either site), and the branch's supplier 1017 beside the head's customer of its name, keep the
// branch's card and money, recorded and named with what differs. Once the
// clerk makes the kept 1013 agree (the head's name: name and telephone), the next click takes the
// head's card of it, though the head changed it no more, and says so; the kept 1011 is named again
// at the head's next change. A third store's partners of the numbers, at both sites first, stay.
TEST_F(UnrecordedClickTest, APartnerIsTheHeadsWhereTwoOfNameTelephoneAndAddressAgree) {
    struct Case {
        int id;
        const char* phone;   // the head's first card: 总店客户<id>, this telephone, this address
        const char* address; // (null: 文二路<id>号)
        const char* change;
        const char* after; // the branch's card after the click
        const char* named; // what the click adds to the partner's message; empty: not named as kept
    };
    const Case cases[] = {
        {1011, "021-1011", nullptr, "name=name||'改',phone='021-9',address='延安路2号'",
         "总店客户1011 021-1011 文二路1011号",
         "（名称：本店“总店客户1011”，总店“总店客户1011改”；电话：本店“021-1011”，总店“021-9”；地址：本店“"
         "文二路1011号”，总店“延安路2号”；两边一致后按总店的为准）"},
        {1012, "021-1012", nullptr, "phone='021-9'", "总店客户1012 021-9 文二路1012号", ""},
        {1013, "021-1013", nullptr, "name=name||'改',address='延安路2号'",
         "总店客户1013 021-1013 文二路1013号",
         "（名称：本店“总店客户1013”，总店“总店客户1013改”；地址：本店“文二路1013号”，总店“延安路2号”；"
         "两边一致后按总店的为准）"},
        {1014, "", nullptr, "address='延安路2号',money=7", "总店客户1014  文二路1014号",
         "（电话：两边都空；地址：本店“文二路1014号”，总店“延安路2号”；两边一致后按总店的为准）"},
        {1015, "", "", "phone='021-5'", "总店客户1015",
         "（电话：本店“”，总店“021-5”；地址：两边都空；两边一致后按总店的为准）"},
        {1016, "", "", "name=name||'改'", "总店客户1016",
         "（名称：本店“总店客户1016”，总店“总店客户1016改”；电话：两边都空；地址：两边都空；两边一致后按"
         "总店的为准）"},
        {1017, "", "", "money=7", "总店客户1017",
         "（类别：本店“供应商”，总店“客户”；电话：两边都空；地址：两边都空；两边一致后按总店的为准）"},
        {1018, "", "", "money=7", "总店客户1018",
         "（电话：两边都空；地址：两边都空；两边一致后按总店的为准）"},
    };
    for (const Case& c : cases) {
        for (db::Connection* site : {&WQdb(), &head()})
            partner(*site, kOther, c.id, "三店客户", "0100", "三店路");
        partner(head(), kHead, c.id, QStringLiteral("总店客户%1").arg(c.id), QString::fromUtf8(c.phone),
                c.address ? QString::fromUtf8(c.address) : QStringLiteral("文二路%1号").arg(c.id));
    }
    const QString first = click();
    for (const Case& c : cases)
        ASSERT_EQ(partners(WQdb(), own_, c.id), partners(head(), kHead, c.id)) << first.toStdString();
    forgetRecords();
    // The branch's money on its cards; 1017 is its supplier.
    WQdb().execSql("update wq_client set money=500 where store_no=:s and id between 1011 and 1018",
                   {{"s", own_}});
    WQdb().execSql("update wq_client set ctype='P' where store_no=:s and id=1017", {{"s", own_}});

    for (const Case& c : cases)
        headChangesPartner(c.id, QString::fromUtf8(c.change));
    const QString report = click();
    EXPECT_FALSE(report.contains("有错")) << report.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString named =
            QStringLiteral("注意: 客户/供应商/会员编号%1本店已有“总店客户%1”，总店的“%2”未下取%3")
                .arg(c.id)
                .arg(QString::fromStdString(text(head(),
                                                 "select name from wq_client where store_no=:s and id=:id",
                                                 {{"s", kHead}, {"id", c.id}})))
                .arg(QString::fromUtf8(c.named));
        EXPECT_EQ(report.count(QStringLiteral("编号%1").arg(c.id)), *c.named ? 1 : 0) << report.toStdString();
        if (*c.named) {
            EXPECT_EQ(report.count(named), 1) << named.toStdString() << "\n" << report.toStdString();
        }
        EXPECT_EQ(partners(WQdb(), own_, c.id), c.after);
    }
    EXPECT_FALSE(report.contains("两边都没有电话和地址")) << report.toStdString();
    EXPECT_EQ(text(WQdb(),
                   "select list(id||'='||cast(money as integer)||ctype) from (select id,money,ctype from "
                   "wq_client where store_no=:s and id in (1014,1015,1017,1018) order by id)",
                   {{"s", own_}}),
              "1014=500C,1015=500C,1017=500P,1018=500C");
    EXPECT_EQ(records("KEPT"), "KEPTCLIENT00009-1011,KEPTCLIENT00009-1013,KEPTCLIENT00009-1014,"
                               "KEPTCLIENT00009-1015,KEPTCLIENT00009-1016,KEPTCLIENT00009-1017,"
                               "KEPTCLIENT00009-1018");
    EXPECT_EQ(waiting(own_), "0");

    // The clerk gives the kept 1013 the head's name: name and telephone agree. The click takes the
    // head's card of it (its address); the kept 1011, still another partner, is named again at the
    // head's next change with what differs now.
    WQdb().execSql("update wq_client set name='总店客户1013改' where store_no=:s and id=1013", {{"s", own_}});
    headChangesPartner(1011, "phone='021-8'");
    const QString agreed = click();
    EXPECT_FALSE(agreed.contains("有错")) << agreed.toStdString();
    EXPECT_EQ(agreed.count("编号1013"), 1) << agreed.toStdString();
    EXPECT_EQ(agreed.count("注意: 客户/供应商/会员编号1013本店的已与总店的一致，按总店的为准"), 1)
        << agreed.toStdString();
    EXPECT_EQ(partners(WQdb(), own_, 1013), "总店客户1013改 021-1013 延安路2号");
    EXPECT_EQ(
        agreed.count("注意: 客户/供应商/会员编号1011本店已有“总店客户1011”，总店的“总店客户1011改”未下取（"
                     "名称：本店“总店客户1011”，总店“总店客户1011改”；电话：本店“021-1011”，总店“021-8”；"
                     "地址：本店“文二路1011号”，总店“延安路2号”；两边一致后按总店的为准）"),
        1)
        << agreed.toStdString();
    EXPECT_EQ(partners(WQdb(), own_, 1011), "总店客户1011 021-1011 文二路1011号");
    EXPECT_EQ(records("KEPT"), "KEPTCLIENT00009-1011,KEPTCLIENT00009-1014,KEPTCLIENT00009-1015,"
                               "KEPTCLIENT00009-1016,KEPTCLIENT00009-1017,KEPTCLIENT00009-1018");
    EXPECT_EQ(records("COPYCLIENT"), "COPYCLIENT00009-1012,COPYCLIENT00009-1013");
    EXPECT_EQ(waiting(own_), "0");
    for (const Case& c : cases)
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(partners(*site, kOther, c.id), "三店客户 0100 三店路");
}

// The head's titles 1250 to 1255 came down before the records; the head then renames 1250 (its ISBN
// stays), sells it to the branch and adds to its stock, corrects the ISBN of 1251 and sells it too,
// renames 1252 whose ISBN is empty at both sites, renames 1253, which the branch renamed itself,
// gives 1254 (no ISBN at either site) an author, and reprices 1255 (whose ISBN the branch holds in
// another form), selling and adding to both. A number no pass recorded is the head's copy where its
// ISBN is the head's in any form, or, where neither site has an ISBN, where name, publisher and price
// agree (said once: weak evidence): 1250, 1254 and 1255 take the change, the sale and the stock, 1253
// the head's name. 1251 and 1252 stay as they are, recorded and named with the field the clerk can
// make agree; the sale of 1251 waits, named, and the warehouse of the head's stock shows none of the
// head's other book of either number. Once the clerk gives 1251 the head's ISBN, it turns, said once,
// and takes the head's next correction, its sale and its stock. A third store's titles of the numbers,
// at both sites first, stay as they are.
TEST_F(UnrecordedClickTest, ATitleIsTheHeadsWhereItsIsbnIsTheHeads) {
    for (db::Connection* site : {&WQdb(), &head()})
        for (int id = 1250; id <= 1255; ++id)
            title(*site, kOther, id, "三店书", 3);
    for (int id = 1250; id <= 1255; ++id)
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
    head().execSql("update wq_bookinfo set isbn='',publish='晨光' where store_no=:s and id in (1252,1254)",
                   {{"s", kHead}});
    head().execSql("update wq_bookinfo set isbn='9787536600010' where store_no=:s and id=1255",
                   {{"s", kHead}});
    const std::string others = books(WQdb(), kOther, 1250, 1255);
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1255),
              "1250 总店书1250 1=0 9=50, 1251 总店书1251 1=0 9=50, 1252 总店书1252 1=0 9=50, "
              "1253 总店书1253 1=0 9=50, 1254 总店书1254 1=0 9=50, 1255 总店书1255 1=0 9=50")
        << first.toStdString();
    forgetRecords();
    // As an upgrade's conversion may leave it: the branch holds 1255 as a hyphenated ISBN-10.
    WQdb().execSql("update wq_bookinfo set isbn='7-5366-0001-1' where store_no=:s and id=1255",
                   {{"s", own_}});

    WQdb().execSql("update wq_bookinfo set name='分店改名1253' where store_no=:s and id=1253", {{"s", own_}});
    for (int id : {1250, 1252, 1253})
        headCorrects(id);
    head().execSql(
        "update wq_bookinfo set isbn='9787111000013',sts_time=current_timestamp where store_no=:s and "
        "id=1251",
        {{"s", kHead}});
    queueFor(own_, 1251, 0, "0");
    for (const char* set : {"author='某某'", "price=25"}) {
        const int id = *set == 'a' ? 1254 : 1255;
        head().execSql(
            QStringLiteral("update wq_bookinfo set %1,sts_time=current_timestamp where store_no=:s "
                           "and id=:id")
                .arg(QString::fromUtf8(set)),
            {{"s", kHead}, {"id", id}});
        queueFor(own_, id, 0, "0");
    }
    for (int id : {1250, 1251, 1254, 1255}) {
        core::UpdateLibOn(head(), kHead, id, 1, 10, "+", {});
        order(head(), kHead, "wq_sell", QStringLiteral("S%1").arg(id - 1200), "S", kBranchAtHead, {{id, 3}});
    }
    const QString report = click();
    EXPECT_FALSE(report.contains("有错")) << report.toStdString();
    const QString differs =
        "（ISBN：本店“" + isbnOf(1251, "总店书") + "”，总店“9787111000013”；两边一致后按总店的为准）";
    for (const QString& line :
         {"注意: 书目编号1251本店已有“总店书1251”，总店的“总店书1251”未下取" + differs,
          QStringLiteral("注意: 书目编号1252本店已有“总店书1252”，总店的“总店书1252改”未下取（书名：本店“"
                         "总店书1252”，总店“总店书1252改”；两边一致后按总店的为准）"),
          "注意: 单号S51的书目编号1251本店是另一书目，未下取" + differs})
        EXPECT_EQ(report.count(line), 1) << line.toStdString() << "\n" << report.toStdString();
    for (const char* quiet : {"编号1250", "编号1253", "编号1255"})
        EXPECT_FALSE(report.contains(quiet)) << quiet << "\n" << report.toStdString();
    // 1254 is taken on weak evidence: said once.
    EXPECT_EQ(report.count("编号1254"), 1) << report.toStdString();
    EXPECT_EQ(report.count("注意: 书目编号1254两边都没有ISBN，书名、出版社、单价相同，按总店的为准"), 1)
        << report.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1250, 1255),
              "1250 总店书1250改 1=3 9=60, 1251 总店书1251 1=0 9=0, 1252 总店书1252 1=0 9=0, "
              "1253 总店书1253改 1=0 9=50, 1254 总店书1254 1=3 9=60, 1255 总店书1255 1=3 9=60");
    EXPECT_EQ(
        text(WQdb(),
             "select list(cast(price as integer)) from (select price from wq_bookinfo where store_no=:s "
             "and id in (1254,1255) order by id)",
             {{"s", own_}}),
        "20,25");
    EXPECT_EQ(text(WQdb(), "select author from wq_bookinfo where store_no=:s and id=1254", {{"s", own_}}),
              "某某");
    EXPECT_EQ(orders(WQdb(), own_), "HS50/I/1 HS54/I/1 HS55/I/1");
    EXPECT_EQ(orders(head(), kHead), "S50/S/1 S51/S/0 S54/S/1 S55/S/1");
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1251,KEPTBOOK00009-1252");
    EXPECT_EQ(waiting(own_), "0");

    // The clerk gives the kept 1251 the head's ISBN; the head renames it.
    WQdb().execSql("update wq_bookinfo set isbn='9787111000013' where store_no=:s and id=1251",
                   {{"s", own_}});
    headCorrects(1251);
    const QString agreed = click();
    EXPECT_FALSE(agreed.contains("有错")) << agreed.toStdString();
    EXPECT_EQ(agreed.count("编号1251"), 1) << agreed.toStdString();
    EXPECT_EQ(agreed.count("注意: 书目编号1251本店的已与总店的一致，按总店的为准"), 1)
        << agreed.toStdString();
    EXPECT_EQ(books(WQdb(), own_, 1251, 1251), "1251 总店书1251改 1=3 9=60");
    EXPECT_EQ(orders(WQdb(), own_), "HS50/I/1 HS51/I/1 HS54/I/1 HS55/I/1");
    EXPECT_EQ(records("KEPT"), "KEPTBOOK00009-1252");
    EXPECT_EQ(text(WQdb(), "select count(*) from wq_maxid where ctype='COPYBOOK00009-1251'"), "1");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(books(*site, kOther, 1250, 1255), others);
}

// The head's notebooks 1260 to 1262 (no ISBN at either site, 晨光, 5.00) came down before the
// records; the head gives each an author. The click takes each for the head's copy on name, publisher
// and price, and names them all in one line with how many they are; the next click names none.
TEST_F(UnrecordedClickTest, TitlesTakenOnWeakEvidenceAreNamedInOneLine) {
    for (int id = 1260; id <= 1262; ++id) {
        title(head(), kHead, id, "笔记本", 50);
        head().execSql("update wq_bookinfo set isbn='',publish='晨光',price=5 where store_no=:s and id=:id",
                       {{"s", kHead}, {"id", id}});
    }
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1260, 1262),
              "1260 笔记本 1=0 9=50, 1261 笔记本 1=0 9=50, 1262 笔记本 1=0 9=50")
        << first.toStdString();
    forgetRecords();
    for (int id = 1262; id >= 1260; --id) {
        head().execSql(
            "update wq_bookinfo set author='某某',sts_time=current_timestamp where store_no=:s and "
            "id=:id",
            {{"s", kHead}, {"id", id}});
        queueFor(own_, id, 0, "0");
    }
    const QString report = click();
    EXPECT_FALSE(report.contains("有错")) << report.toStdString();
    EXPECT_EQ(report.count("两边都没有ISBN"), 1) << report.toStdString();
    EXPECT_EQ(
        report.count("注意: 书目编号1260、1261、1262（共3个）两边都没有ISBN，书名、出版社、单价相同，按总店"
                     "的为准"),
        1)
        << report.toStdString();
    EXPECT_EQ(
        text(WQdb(),
             "select list(author) from (select author from wq_bookinfo where store_no=:s and id between "
             "1260 and 1262 order by id)",
             {{"s", own_}}),
        "某某,某某,某某");
    EXPECT_EQ(records("COPYBOOK00009-126"), "COPYBOOK00009-1260,COPYBOOK00009-1261,COPYBOOK00009-1262");
    const QString next = click();
    EXPECT_FALSE(next.contains("两边都没有ISBN")) << next.toStdString();
}

// The branch keeps its own partner 1011 when the head's 1011 comes down. The head then gives its
// 1011 a new telephone, and the next click dies after the partner pass, before its end, as a power
// cut would: the click after names the kept change again, with what differs, and settles it; the
// one after names nothing. The branch's card stays throughout; a third store's 1011, at both sites
// first, stays as it is.
TEST_F(OriginSites, AKeptPartnersChangeNamedInAStoppedClickIsNamedAgain) {
    morning("head.fdb", "0");
    for (db::Connection* site : {&WQdb(), &head()})
        partner(*site, kOther, 1011, "三店客户", "0100", "三店路");
    partner(WQdb(), own_, 1011, "分店客户", "0571-1", "湖滨路1号");
    partner(head(), kHead, 1011, "总店客户", "021-0", "文二路1号");
    title(head(), kHead, 1250, "总店书1250", 50);
    const QString first = click();
    ASSERT_EQ(first.count("注意: 客户/供应商/会员编号1011本店已有“分店客户”，总店的“总店客户”未下取"), 1)
        << first.toStdString();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=0 9=50") << first.toStdString();

    headChangesPartner(1011, "phone='021-9'");
    core::UpdateLibOn(head(), kHead, 1250, 1, 10, "+", {});
    // The head's stock comes down after the partners.
    clickAsProcess(test::StopPoint{"wq_libup", "update", "new.book_id=1250 and new.lib_no=9"});
    EXPECT_EQ(partners(WQdb(), own_, 1011), "分店客户 0571-1 湖滨路1号");
    const QString next = clickAsProcess(std::nullopt);
    EXPECT_FALSE(next.contains("有错")) << next.toStdString();
    EXPECT_EQ(
        next.count("注意: 客户/供应商/会员编号1011本店已有“分店客户”，总店的“总店客户”未下取（名称：本店“"
                   "分店客户”，总店“总店客户”；电话：本店“0571-1”，总店“021-9”；地址：本店“湖滨路1号”，"
                   "总店“文二路1号”；两边一致后按总店的为准）"),
        1)
        << next.toStdString();
    EXPECT_EQ(waiting(own_), "0");
    const QString last = clickAsProcess(std::nullopt);
    EXPECT_TRUE(last.contains("数据传送完毕！")) << last.toStdString();
    EXPECT_FALSE(last.contains("编号1011")) << last.toStdString();
    EXPECT_EQ(partners(WQdb(), own_, 1011), "分店客户 0571-1 湖滨路1号");
    EXPECT_EQ(books(WQdb(), own_, 1250, 1250), "1250 总店书1250 1=0 9=60");
    for (db::Connection* site : {&WQdb(), &head()})
        EXPECT_EQ(partners(*site, kOther, 1011), "三店客户 0100 三店路");
}

// No line goes up on a number the head holds no title of: the branch's own 1240 of a number the
// head deleted, its copy 1251 of a title the head deletes and its copy 1252 of one the head merges
// into 1250, all in the click that sends them. Each order waits and is named at every click; the
// head gets no stock row of those numbers. Unrecorded, the copies cannot be told from books of the
// branch's own: the head's deletion and merge are named, not made, and the return of 1252 stays on
// it. A third store's rows of the numbers, at both sites first, stay as they are.
TEST_F(UnrecordedClickTest, ALineOnANumberTheHeadHoldsNoTitleOfWaitsAndIsNamed) {
    for (db::Connection* site : {&WQdb(), &head()}) {
        for (int id : {1240, 1250, 1251, 1252})
            title(*site, kOther, id, "三店书", 3);
        order(*site, kOther, "wq_loading", "B40", "B", kHeadAsSupplier, {{1240, 1}});
    }
    for (int id = 1250; id <= 1252; ++id)
        title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
    title(WQdb(), own_, 1240, "分店书1240", 5);
    const std::string others = books(WQdb(), kOther, 1240, 1252) + " | " + orders(WQdb(), kOther);
    const QString first = click();
    ASSERT_EQ(books(WQdb(), own_, 1250, 1252), "1250 总店书1250 1=0 9=50, 1251 总店书1251 1=0 9=50, "
                                               "1252 总店书1252 1=0 9=50")
        << first.toStdString();
    forgetRecords();

    headDeletes(1251);
    headMerges(1252, 1250);
    order(WQdb(), own_, "wq_loading", "B40", "B", kHeadAsSupplier, {{1240, 1}});
    order(WQdb(), own_, "wq_sell", "S51", "S", kHeadAsClient, {{1251, 1}});
    order(WQdb(), own_, "wq_loading", "B52", "B", kHeadAsSupplier, {{1252, 2}});
    const QString noTitle = QStringLiteral("注意: 单号%1的书目编号%2对方没有此书目，未上传");
    const auto heldAt = [&](const QString& report, const std::vector<std::pair<QString, int>>& held) {
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        for (const auto& [no, id] : held)
            EXPECT_EQ(report.count(noTitle.arg(no).arg(id)), 1) << report.toStdString();
        EXPECT_EQ(text(head(),
                       "select count(*) from wq_libup where store_no=:s and book_id in (1240,1251,1252)",
                       {{"s", kHead}}),
                  "0");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(books(*site, kOther, 1240, 1252) + " | " + orders(*site, kOther), others);
    };

    // The head holds no stock of its deleted 1251 and merged 1252 any more: their copies of its
    // stock here show none.
    const std::string kept = "1240 分店书1240 1=5, 1250 总店书1250 1=0 9=100, 1251 总店书1251 1=0 9=0, "
                             "1252 总店书1252 1=0 9=0";
    const QString first2 = click();
    heldAt(first2, {{"B40", 1240}, {"S51", 1251}, {"B52", 1252}});
    for (const char* line : {"注意: 书目编号1251本店已有“总店书1251”，总店删除其同号书目，本店的未删除",
                             "注意: 书目编号1252本店已有“总店书1252”，总店合并其同号书目，本店的未合并"})
        EXPECT_EQ(first2.count(QString::fromUtf8(line)), 1) << line << "\n" << first2.toStdString();
    EXPECT_EQ(orders(WQdb(), own_), "B40/B/0 B52/B/0 S51/S/0");
    EXPECT_EQ(books(WQdb(), own_, 1240, 1252), kept);

    const QString second = click();
    heldAt(second, {{"B40", 1240}, {"S51", 1251}, {"B52", 1252}});
    EXPECT_EQ(orders(WQdb(), own_), "B40/B/0 B52/B/0 S51/S/0");
    EXPECT_EQ(books(head(), kHead, 1240, 1252), "1250 总店书1250 1=100");
    EXPECT_EQ(books(WQdb(), own_, 1240, 1252), kept);
}

// The branch's partner 1020 is 新华书店 with no telephone or address, its discount 0.7 and salesman
// 李; the head's 1020 is 新华书店 too, of the same kind, with no telephone or address either. Many
// shops share that name: the branch's card is kept and named with what the clerk can make agree,
// through the head's new partner and its changes (discount 0.9, salesman 王), in an installation
// without records and under the record an earlier release wrote of a number it kept. A third store's
// partner of the number, at both sites first, stays as it is.
TEST_F(OriginSites, APartnerOfANameAloneIsKeptAndNamedWhateverItsRecord) {
    const QString card = "select name||' '||coalesce(phone,'')||' '||coalesce(address,'')||' '||"
                         "cast(ibdiscount as numeric(4,2))||' '||coalesce(salesman,'') from wq_client where "
                         "store_no=:s and id=1020";
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier release's record" : "no record");
        if (earlier)
            freshBranch("branch-earlier.fdb");
        morning(earlier ? "head-earlier.fdb" : "head.fdb", "0");
        for (db::Connection* site : {&WQdb(), &head()})
            partner(*site, kOther, 1020, "三店客户", "0100", "三店路");
        partner(WQdb(), own_, 1020, "新华书店", "", "");
        WQdb().execSql("update wq_client set ibdiscount=0.7,salesman='李' where store_no=:s and id=1020",
                       {{"s", own_}});
        partner(head(), kHead, 1020, "新华书店", "", "");
        if (earlier)
            setMark(WQdb(), QStringLiteral("KEPTCLIENT%1-1020").arg(kHead), 1020);
        const std::string mine = text(WQdb(), card, {{"s", own_}});
        ASSERT_EQ(mine, "新华书店   0.70 李");
        const QString named =
            "注意: 客户/供应商/会员编号1020本店已有“新华书店”，总店的“新华书店”未下取（电话："
            "两边都空；地址：两边都空；两边一致后按总店的为准）";
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            if (n == 2)
                headChangesPartner(1020, "ibdiscount=0.9,salesman='王'");
            const QString report = click();
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_EQ(report.count(named), 1) << report.toStdString();
            EXPECT_EQ(report.count("编号1020"), 1) << report.toStdString();
            EXPECT_EQ(text(WQdb(), card, {{"s", own_}}), mine);
            EXPECT_EQ(records("KEPTCLIENT"), "KEPTCLIENT00009-1020");
            EXPECT_EQ(records("COPYCLIENT"), "");
            for (db::Connection* site : {&WQdb(), &head()})
                EXPECT_EQ(partners(*site, kOther, 1020), "三店客户 0100 三店路");
        }
    }
}

// The site holds the titles of two head stores, each numbering its own: the branch's 1255 came down
// as the head's copy, and the second head's 1255, another book, is kept out of it and named. Each
// head's record of the number is its own: the head's stock comes down onto its copy, the second
// head's stock of its own 1255 does not. A third store's 1255, at both sites first, stays.
TEST_F(OriginSites, TwoHeadStoresEachRecordWhoseTheirNumberIs) {
    morning("head.fdb", "0");
    core::SetConfigValue("CENTERNO2", kSecondHead);
    setMark(WQdb(), "BOOKINFO" + kSecondHead, 1249);
    setMark(WQdb(), "LIBUP" + kSecondHead + "-1", 8);
    setMark(head(), "BOOKINFO", 1255);
    for (db::Connection* site : {&WQdb(), &head()})
        title(*site, kOther, 1255, "三店书", 3);
    title(head(), kHead, 1255, "总店书1255", 50);
    title(head(), kSecondHead, 1255, "二店书1255", 40);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString report = click();
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        EXPECT_EQ(report.count("注意: 书目编号1255本店已有“总店书1255”，总店的“二店书1255”未下取"),
                  round == 1 ? 1 : 0)
            << report.toStdString();
        EXPECT_EQ(books(WQdb(), own_, 1255, 1255), "1255 总店书1255 1=0 9=50");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(books(*site, kOther, 1255, 1255), "1255 三店书 1=3");
    }
}

namespace {

// How a chain's day runs: the way the head's titles come down (TRANS_DOWNORDERBOOK), and whether the
// records of whose a number is are deleted after the first and the third click, as an installation
// upgraded from a release without them has none of what came down before.
struct ChainMode {
    const char* name;
    const char* orderBooks;
    bool forget;
};
void PrintTo(const ChainMode& m, std::ostream* os) {
    *os << m.name;
}

// A chain's day, every click a process of its own, in both ways the head's titles come down: the
// head sells titles to the branch, corrects, reprices, merges and deletes them, changes its
// customer whose number the branch uses for its own, and a partner without telephone and address,
// and opens another; the branch returns its own books to the head and sells it a copy, and its clerk
// gives a kept copy the head's ISBN; both stores use some numbers for books of their own: notebooks
// of one name without an ISBN at different prices, a title with an ISBN at the branch only, partners
// of one name that are not one (an address each, a supplier beside a customer), and a notebook the
// branch made and sold to the head while the head had none, which the head then makes, reprices and
// deletes, like a customer and a title the branch made and sent up while the head had none.
class KilledChainTest : public OriginSites, public ::testing::WithParamInterface<ChainMode> {
protected:
    static void client(db::Connection& c, const QString& store, int id, const QString& name,
                       const QString& flag = QStringLiteral("1")) {
        c.execSql("insert into wq_client(store_no,id,ctype,name,trans_flag,sts_time) "
                  "values(:s,:id,'C',:n,:f,current_timestamp)",
                  {{"s", store}, {"id", id}, {"n", name}, {"f", flag}});
    }
    void dayMorning(const QString& headFile) {
        morning(headFile, GetParam().orderBooks);
        setMark(WQdb(), "BOOKINFO" + kHead, 500);
        for (db::Connection* site : {&WQdb(), &head()}) {
            for (int id = 501; id <= 508; ++id)
                title(*site, kOther, id, "三店书", 3);
            for (int id : {1025, 1030})
                client(*site, kOther, id, "三店客户");
            order(*site, kOther, "wq_loading", "B5", "B", kHeadAsSupplier, {{505, 1}});
            order(*site, kOther, "wq_sell", "S30", "S", kHeadAsClient, {{503, 1}});
        }
        for (int id = 501; id <= 505; ++id)
            title(head(), kHead, id, QStringLiteral("总店书%1").arg(id), 50);
        client(head(), kHead, 1025, "总店客户");
        // A title without an ISBN, one whose ISBN the head corrects, a partner with no telephone or
        // address.
        title(head(), kHead, 507, "总店笔记本", 50);
        head().execSql("update wq_bookinfo set isbn='' where store_no=:s and id=507", {{"s", kHead}});
        title(head(), kHead, 508, "总店书508", 50);
        client(head(), kHead, 1026, "新华书店");
        title(WQdb(), own_, 505, "分店书505", 7);
        title(WQdb(), own_, 506, "分店书506", 4);
        client(WQdb(), own_, 1025, "分店客户", "0");
        // Titles of one number that at most one site holds an ISBN of: the branch's own notebook
        // 509 beside the head's of another price, its 论语 510 beside the head's without an ISBN.
        card(head(), kHead, 509, "笔记本", "", 8, 50);
        card(WQdb(), own_, 509, "笔记本", "", 3, 7);
        card(head(), kHead, 510, "论语", "", 20, 50);
        card(WQdb(), own_, 510, "论语", "9787101000016", 20, 4);
        // Partners of one name that are not one: an address at each site, no telephone at either;
        // the branch's supplier beside the head's customer.
        client(head(), kHead, 1027, "新华书店");
        client(WQdb(), own_, 1027, "新华书店", "0");
        client(head(), kHead, 1028, "新华书店");
        client(WQdb(), own_, 1028, "新华书店", "0");
        head().execSql("update wq_client set address='总店路9号' where store_no=:s and id=1027",
                       {{"s", kHead}});
        WQdb().execSql("update wq_client set address='分店路1号',money=500 where store_no=:s and id=1027",
                       {{"s", own_}});
        WQdb().execSql("update wq_client set ctype='P',money=500 where store_no=:s and id=1028",
                       {{"s", own_}});
    }
    static void card(db::Connection& c, const QString& store, int id, const QString& name,
                     const QString& isbn, double price, int lib1) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag,sts_time) "
                  "values(:s,:id,:i,:n,:p,'1',current_timestamp)",
                  {{"s", store}, {"id", id}, {"i", isbn}, {"n", name}, {"p", price}});
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_flag) "
                  "values(:s,:id,1,:q,current_timestamp,'1')",
                  {{"s", store}, {"id", id}, {"q", lib1}});
    }
    void headReprices(int id, int price) {
        head().execSql(
            "update wq_bookinfo set price=:p,sts_time=current_timestamp where store_no=:s and id=:id",
            {{"s", kHead}, {"id", id}, {"p", price}});
        queueFor(own_, id, 0, "0");
    }
    // What happens at both stores before the given click.
    void before(int click) {
        if (click == 1) {
            order(head(), kHead, "wq_sell", "S1", "S", kBranchAtHead, {{501, 3}, {502, 2}});
            order(head(), kHead, "wq_sell", "S7", "S", kBranchAtHead, {{507, 1}, {508, 1}});
            order(WQdb(), own_, "wq_loading", "B6", "B", kHeadAsSupplier, {{506, 1}});
            order(head(), kHead, "wq_sell", "S9", "S", kBranchAtHead, {{509, 1}});
            // The branch makes its own notebook 511 and sells it to the head, which has no 511.
            card(WQdb(), own_, 511, "笔记本", "", 77, 19);
            order(WQdb(), own_, "wq_sell", "S31", "S", kHeadAsClient, {{511, 1}});
            // And its customer 1029 and its 论语 512, new here (sent up by this click), which the head
            // has no number of either.
            client(WQdb(), own_, 1029, "新华书店", "0");
            WQdb().execSql("update wq_client set phone='0571-8888',address='分店路1号',money=600 where "
                           "store_no=:s and id=1029",
                           {{"s", own_}});
            card(WQdb(), own_, 512, "论语", "7-5366-0001-1", 20, 7);
            WQdb().execSql("update wq_bookinfo set trans_flag='0' where store_no=:s and id=512",
                           {{"s", own_}});
        } else if (click == 2) {
            headReprices(509, 9);
            core::UpdateLibOn(head(), kHead, 509, 1, 10, "+", {});
            card(head(), kHead, 511, "笔记本", "", 8, 50);
            // The head makes its own 1029 of the branch's name and telephone, and its 论语 512.
            client(head(), kHead, 1029, "新华书店");
            head().execSql("update wq_client set phone='0571-8888',address='总店路9号',money=9 where "
                           "store_no=:s and id=1029",
                           {{"s", kHead}});
            card(head(), kHead, 512, "论语", "9787536600010", 20, 50);
            headChangesPartner(1027, "money=7");
            headCorrects(505);
            headCorrects(501);
            headChangesPartner(1025, "name='总店客户改'");
            order(head(), kHead, "wq_sell", "S2", "S", kBranchAtHead, {{503, 4}});
            order(WQdb(), own_, "wq_loading", "B5", "B", kHeadAsSupplier, {{505, 2}});
            for (const char* set : {"price=25", "isbn='9787536600010',price=25"})
                head().execSql(QStringLiteral("update wq_bookinfo set %1,sts_time=current_timestamp where "
                                              "store_no=:s and id=:id")
                                   .arg(QString::fromLatin1(set)),
                               {{"s", kHead}, {"id", *set == 'p' ? 507 : 508}});
            queueFor(own_, 507, 0, "0");
            queueFor(own_, 508, 0, "0");
            core::UpdateLibOn(head(), kHead, 508, 1, 10, "+", {});
            headChangesPartner(1026, "phone='021-6'");
        } else if (click == 3) {
            WQdb().execSql("update wq_bookinfo set isbn='7-5366-0001-1' where store_no=:s and id=508",
                           {{"s", own_}});
            headMerges(502, 501);
            headMerges(510, 501);
            headReprices(511, 9);
            headReprices(512, 30);
            headChangesPartner(1028, "money=7");
            headChangesPartner(1029, "money=8");
            order(head(), kHead, "wq_sell", "S3", "S", kBranchAtHead, {{504, 1}});
            order(WQdb(), own_, "wq_sell", "S30", "S", kHeadAsClient, {{503, 1}});
        } else {
            headDeletes(503);
            headDeletes(509);
            headDeletes(511);
            headDeletes(512);
            client(head(), kHead, 1030, "总店新客户");
            order(head(), kHead, "wq_sell", "S4", "S", kBranchAtHead, {{505, 1}});
        }
    }
    // Every row of the three stores at both sites and every counter and record, the work's own
    // times (from `from` to the clock read now, or to the latest change queued ahead of it) marked.
    QStringList figures(const QDateTime& from) {
        QStringList out;
        const QDateTime until = std::max(QDateTime::currentDateTime(), queuedUntil_);
        for (db::Connection* site : {&WQdb(), &head()}) {
            for (const QString& store : {own_, kHead, kOther})
                out << test::StoreRows(*site, store, false, from, until);
            out << QString::fromStdString(
                text(*site, "select list(trim(ctype)||'='||max_id, ' ') from (select ctype,max_id from "
                            "wq_maxid order by ctype)"));
        }
        return out;
    }
};

} // namespace

// The day once with every click whole, and once with each of its four clicks killed (SIGKILL) at
// stop points between a batch and its records, the record of whose a title or partner is among
// them, then clicked again: both sites end with every row and record of the day without kills. A
// quiet click after the day (and after the click that sends the head's customer back up) writes
// nothing. At the end the branch's own books and partners are its own: the head's correction,
// repricing, deletion, merge, sale and stock of its book of their number left them alone with their
// cards, ISBN, stock and money, and the branch's returns and sales of them stayed here.
TEST_P(KilledChainTest, ADayOfKilledClicksEndsLikeTheDayWithout) {
    const QString records = QStringLiteral(
        "new.ctype starting with 'COPY' or new.ctype starting with 'KEPT' or new.ctype starting "
        "with 'OWN'");
    // Per click, in the order the click meets them: a stop the killed run got past and committed
    // would not come again. With all titles coming down, the first click decides every title of
    // the day: the later ones write no record before their new customer. The order download of the
    // second click comes after the partner pass that names the head's change of its 1025.
    // The head's change of a title without an ISBN and of a partner without telephone or address are
    // applied in the second click; without records the third turns the copy the clerk made agree.
    const bool orderBooks = GetParam().orderBooks == std::string("1");
    const bool forget = GetParam().forget;
    std::vector<std::vector<test::StopPoint>> stops = {
        {{"wq_maxid", "insert", records, 1},
         {"wq_bookinfo", "insert", "new.id=502"},
         {"wq_loadmemo", "insert"}},
        {{"wq_bookinfo", "update", "new.id=507"},
         {"wq_maxid", "insert", records, 1},
         {"wq_client", "update", "new.id=1026"},
         {"wq_loadmemo", "insert"}},
        {{"wq_libup", "update", "new.book_id=501 and new.lib_no=1"}, {"wq_maxid", "insert", records, 1}},
        {{"wq_maxid", "insert", records, 1}, {"wq_client", "insert", "new.id=1030"}}};
    if (!orderBooks && !forget)
        stops[1].erase(stops[1].begin() + 1);
    // Without records the head's repricing of the title without an ISBN, and its telephone of the
    // partner without telephone or address, leave the branch's cards: nothing tells them from the
    // branch's own of that name.
    if (forget)
        stops[1] = {{"wq_maxid", "insert", records, 1}, {"wq_loadmemo", "insert"}};
    if (!orderBooks)
        stops[2].pop_back();
    if (forget)
        stops[2].insert(stops[2].begin(), test::StopPoint{"wq_bookinfo", "update", "new.id=508"});

    QStringList whole;
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "whole");
        const QDateTime from = QDateTime::currentDateTime();
        freshBranch(killed ? "branch-killed.fdb" : "branch-whole.fdb");
        dayMorning(killed ? "head-killed.fdb" : "head-whole.fdb");
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            before(n);
            if (killed)
                for (const test::StopPoint& stop : stops[n - 1])
                    clickAsProcess(stop);
            const QString report = clickAsProcess(std::nullopt);
            EXPECT_FALSE(report.contains("有错")) << report.toStdString();
            EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
            if (forget && (n == 1 || n == 3))
                forgetRecords();
        }
        // The head's customer, come down at the last click as one of the branch's, goes up.
        clickAsProcess(std::nullopt);
        const QStringList day = figures(from);
        clickAsProcess(std::nullopt);
        EXPECT_EQ(test::RowsDiff(day, figures(from)).toStdString(), "") << "a quiet click wrote";
        if (!killed)
            whole = day;
        else
            EXPECT_EQ(test::RowsDiff(whole, day).toStdString(), "");
        EXPECT_EQ(books(WQdb(), own_, 505, 506), "505 分店书505 1=7, 506 分店书506 1=4");
        EXPECT_EQ(orders(WQdb(), own_), "B5/B/0 B6/B/0 HS1/I/1 HS2/I/1 HS3/I/1 HS7/I/1 S30/S/1 S31/S/0");
        EXPECT_EQ(orders(head(), kHead), "HS30/I/0 S1/S/1 S2/S/1 S3/S/1 S4/S/0 S7/S/1 S9/S/0");
        EXPECT_EQ(books(WQdb(), own_, 509, 511), "509 笔记本 1=7, 510 论语 1=4, 511 笔记本 1=19");
        EXPECT_EQ(
            text(WQdb(),
                 "select list(trim(isbn)||' '||cast(price as integer), ', ') from (select isbn,price from "
                 "wq_bookinfo where store_no=:s and id in (509,510,511) order by id)",
                 {{"s", own_}}),
            "3, 9787101000016 20,  77");
        EXPECT_EQ(
            text(WQdb(),
                 "select list(id||ctype||cast(money as integer)||coalesce(address,''), ', ') from (select "
                 "id,ctype,money,address from wq_client where store_no=:s and id in (1027,1028) order by id)",
                 {{"s", own_}}),
            "1027C500分店路1号, 1028P500");
        EXPECT_EQ(text(WQdb(), "select name from wq_client where store_no=:s and id=1025", {{"s", own_}}),
                  "分店客户");
        EXPECT_EQ(books(WQdb(), own_, 507, 508), forget ? "507 总店笔记本 1=1 9=0, 508 总店书508 1=1 9=60"
                                                        : "507 总店笔记本 1=1 9=50, 508 总店书508 1=1 9=60");
        EXPECT_EQ(
            text(WQdb(),
                 "select list(trim(isbn)||' '||cast(price as integer), ', ') from (select isbn,price from "
                 "wq_bookinfo where store_no=:s and id in (507,508) order by id)",
                 {{"s", own_}}),
            forget ? "20, 9787536600010 25" : "25, 7-5366-0001-1 25");
        EXPECT_EQ(partners(WQdb(), own_, 1026), forget ? "新华书店" : "新华书店 021-6");
        // The branch's own 1029 and 512, recorded before the head made theirs, stay its own. Once their
        // records are lost, name and telephone (the ISBN) say the head's are the same: they are the
        // head's copies, until the head deletes its 512, which leaves the branch's as its own again.
        EXPECT_EQ(text(WQdb(),
                       "select id||ctype||cast(money as integer)||coalesce(address,'') from wq_client where "
                       "store_no=:s and id=1029",
                       {{"s", own_}}),
                  forget ? "1029C8总店路9号" : "1029C600分店路1号");
        EXPECT_EQ(text(head(),
                       "select cast(money as integer)||address from wq_client where store_no=:s and id=1029",
                       {{"s", own_}}),
                  "600分店路1号");
        EXPECT_EQ(books(WQdb(), own_, 512, 512), forget ? "512 论语 1=7 9=0" : "512 论语 1=7");
    }
}

INSTANTIATE_TEST_SUITE_P(DownModes, KilledChainTest,
                         ::testing::Values(ChainMode{"AllTitles", "0", false},
                                           ChainMode{"OrderBooks", "1", false},
                                           ChainMode{"AllTitlesWithoutRecords", "0", true},
                                           ChainMode{"OrderBooksWithoutRecords", "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before the records, the branch held the head's 1250 and 1251 with the head's stock of them in its
// warehouse 9; the head deletes its 1251 and, with TRANSMODE "3", files two distributions for the
// branch under the branch's number, one with a line on 1251. The kept 1251 shows none of the head's
// stock any more while 1250 shows the head's; the order on 1251 waits, named at every click, and the
// other comes down. A third store's rows of the numbers, at both sites first, stay as they are.
TEST_P(OriginClickTest, AKeptCopyOfATitleTheHeadDeletedShowsNoHeadStockAndAnOrderOnItWaits) {
    core::SetConfigValue("TRANSMODE", "3");
    writeThirdStore();
    const std::string others = thirdStore(WQdb());
    title(head(), kHead, 1250, "总店书1250", 50);
    title(head(), kHead, 1251, "总店书1251", 97);
    for (const auto& [id, qty] : {std::pair{1250, 50}, std::pair{1251, 97}}) {
        title(WQdb(), own_, id, QStringLiteral("总店书%1").arg(id));
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,sts_time,trans_time,trans_flag) "
            "values(:s,:id,9,:q,timestamp '2026-12-01 10:00:00',timestamp '2026-12-01 10:00:00','3')",
            {{"s", own_}, {"id", id}, {"q", qty}});
    }
    headDeletes(1251);
    order(head(), own_, "wq_sell", "D1", "D", kBranchAtHead, {{1250, 1}, {1251, 2}});
    order(head(), own_, "wq_sell", "D2", "D", kBranchAtHead, {{1250, 3}});
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QString report = click();
        EXPECT_FALSE(report.contains("有错")) << report.toStdString();
        EXPECT_TRUE(report.contains("数据传送完毕！")) << report.toStdString();
        EXPECT_EQ(report.count("注意: 单号D1的书目编号1251对方没有此书目，未下取"), 1)
            << report.toStdString();
        EXPECT_EQ(books(WQdb(), own_, 1250, 1251), "1250 总店书1250 1=-3 9=50, 1251 总店书1251 9=0");
        EXPECT_EQ(orders(WQdb(), own_), "AD2/D/1");
        EXPECT_EQ(orders(head(), own_), "D1/D/0 D2/D/2");
        for (db::Connection* site : {&WQdb(), &head()})
            EXPECT_EQ(thirdStore(*site), others);
    }
}
