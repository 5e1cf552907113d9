/*
 * Checks copying from the main database into a second one, through the admin routines directly and
 * through the window's buttons. Most tests fill the main database, connect a second one, run a
 * backup or a split, and compare row counts, flags or messages. Backup tests read the result over
 * the window's connection, while successful splits close it and are checked over a connection of
 * their own. A split also needs a marker row in the target's configuration, written before the
 * window connects. The remaining tests cover refused input, progress texts, the full backup file
 * and the stored defaults.
 */
#include "admin/Backup.h"
#include "admin/TFM_Backup.h"

#include "AdminFixture.h"
#include "core/InstallDatabase.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

using admin::BackupGroup;

// The default choice of options(); a test of a single step passes its own short list instead.
const QList<BackupGroup> kAllGroups{BackupGroup::BookInfo, BackupGroup::Libup,    BackupGroup::LibupHistory,
                                    BackupGroup::Client,   BackupGroup::Loading,  BackupGroup::Order,
                                    BackupGroup::Pay,      BackupGroup::PayOther, BackupGroup::Operator,
                                    BackupGroup::Dict,     BackupGroup::System};

// Row counts of every table the backup copies, as one text for a readable comparison.
QString tableCounts(db::Connection& c, const QStringList& tables) {
    // Parts follow the order of the given list, so two databases compare equal as text only when
    // the same list is used for both.
    QStringList parts;
    for (const QString& t : tables)
        parts << t + "=" + c.scalar("select count(*) from " + t).toString();
    return parts.join(", ");
}

// wq_libup_history is not in this list; the test of repeated backups counts its rows separately.
const QStringList kCopiedTables{"wq_bookinfo", "wq_libup",        "wq_client", "wq_loading", "wq_loadmemo",
                                "wq_sell",     "wq_sellmemo",     "wq_pay",    "wq_paymemo", "jx_payother",
                                "wq_operator", "wq_operatormemo", "wq_dict",   "wq_publish", "wq_maxid",
                                "wq_store",    "wq_lib_info"};

// Covers the whole content, so even a one-byte change to the file shows.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Adds a filled store and ready-made options to the two-database fixture.
class BackupTest : public test::AdminTest {
protected:
    // A store with something in every group.
    void fillMain() {
        // Stock is twice the book number, giving 2, 4 and 6, so a copied quantity can be traced
        // back to its book.
        for (int id = 1; id <= 3; ++id) {
            addBook(store_, id, "978750000000" + QString::number(id));
            setStock(store_, id, 1, id * 2);
        }
        WQdb().execSql("insert into wq_libup_history (store_no, book_id, lib_no, lib, sts, sts_time) values "
                       "(:s, 1, 1, 5, '9', current_timestamp)",
                       {{"s", store_}});
        // Partner 3 is the one on the purchase below and partner 4 the one on the sale, the
        // voucher and the prepayment, so these rows belong together.
        addPartner(WQdb(), store_, 3, "P");
        addPartner(WQdb(), store_, 4, "C");
        const QDateTime when(QDate(2024, 3, 1), QTime(10, 0));
        addOrder("wq_loading", "wq_loadmemo", store_, "I0001", "I", 3, {1, 2}, when);
        addOrder("wq_sell", "wq_sellmemo", store_, "S0001", "S", 4, {1, 3}, when);
        WQdb().execSql(
            "insert into wq_pay (store_no, order_no, client_id, order_date, ctype, sts_time) values "
            "(:s, 'G0001', 4, :d, 'G', :d)",
            {{"s", store_}, {"d", when}});
        // The voucher line names S0001, the sale written above, as the order it settles.
        WQdb().execSql("insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_sum) values "
                       "(:s, 'G0001', 1, 'S0001', 20)",
                       {{"s", store_}});
        WQdb().execSql(
            "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, log_time) values "
            "(:s, 1, 4, 'C', 50, current_timestamp)",
            {{"s", store_}});
        WQdb().execSql("insert into wq_publish (pub_no, name) values ('7-5366', '新出版社')");
    }
    admin::BackupOptions options(const QList<BackupGroup>& groups = kAllGroups) {
        // allStores, commitEvery and the condition fields keep their own defaults unless a test
        // sets them.
        admin::BackupOptions o;
        o.groups = groups;
        o.storeNo = store_;
        return o;
    }
};

TEST_F(BackupTest, ConnectBringsABaseDatabaseToTheCurrentSchema) {
    // This database comes from the base creation routine rather than the template, so connecting
    // has to bring it up to date.
    core::CreateBaseDatabase(tempPath("base.fdb"));
    window().Et_SetupPath->setText("base.fdb"); // relative: the program folder
    ASSERT_TRUE(window().Btn_ConnectClick());
    db::Connection& second = window().wqback_src;
    // The main database supplies the expected version, so the test holds when the schema version
    // moves on.
    EXPECT_EQ(second.scalar("select myvalue from wq_configure where name='WQVERSION'").toString(),
              WQdb().scalar("select myvalue from wq_configure where name='WQVERSION'").toString());
    EXPECT_EQ(window().StatusBar1->currentMessage(), "已连接到后台服务器...");
}

TEST_F(BackupTest, ConnectRefusesMissingInputsBeforeTouchingTheConnection) {
    // Each attempt corrects or changes one input and meets the next refusal: empty path, empty
    // server, then an unknown type. The first relies on a new window starting with the type that
    // needs a path.
    window().Et_SetupPath->setText("");
    EXPECT_FALSE(window().Btn_ConnectClick());
    EXPECT_EQ(prompts->lastText(), "Interbase安装路径不能为空！");
    window().CBX_DatabaseType->setCurrentText("Mssql");
    EXPECT_FALSE(window().Btn_ConnectClick());
    EXPECT_EQ(prompts->lastText(), "服务器IP地址不能为空！");
    window().CBX_DatabaseType->setCurrentText("Oracle");
    window().Et_ServerIP->setText("10.0.0.5");
    EXPECT_FALSE(window().Btn_ConnectClick());
    EXPECT_EQ(prompts->lastText(), "不支持的数据库类型：Oracle");
    // Checked once at the end, this covers all three refusals.
    EXPECT_FALSE(window().wqback_src.connected());
}

TEST_F(BackupTest, ConnectToAMissingFileSaysWhichFileAndHowToMakeIt) {
    window().Et_SetupPath->setText("data/jxlib000");
    EXPECT_FALSE(window().Btn_ConnectClick());
    // The message must show the full resolved path in the platform's separators, not the short
    // text typed into the box.
    const QString file = QDir::toNativeSeparators(tempPath("data/jxlib000"));
    EXPECT_EQ(prompts->lastText(), "备份数据库“" + file +
                                       "”不存在。请先用一个新的空数据库建立它（运行 corvex-initdb " + file +
                                       "，或复制一个新安装的空数据库到这里），再点[连接]。");
    EXPECT_EQ(window().StatusBar1->currentMessage(), "") << "no longer connecting";
    EXPECT_FALSE(window().wqback_src.connected());
    // Connecting must not create the missing file as a side effect, or the next attempt would meet
    // an empty database without complaint.
    EXPECT_FALSE(QFile::exists(tempPath("data/jxlib000")));
}

TEST_F(BackupTest, TheBackupServicesLinesBecomeTheProgramsWords) {
    // Sizes are grouped in threes from the right: 154624 becomes 154 624, while 512 has no group
    // to split. Table names come out in lower case, and the path of the database is dropped from
    // the opening line.
    const std::pair<const char*, const char*> cases[] = {
        {"gbak:closing file, committing, and finishing. 154624 bytes written", "备份成功，写入 154 624 字节"},
        {"gbak:closing file, committing, and finishing. 1024 bytes written", "备份成功，写入 1 024 字节"},
        {"gbak:closing file, committing, and finishing. 512 bytes written", "备份成功，写入 512 字节"},
        {"gbak:    writing data for table WQ_BOOKINFO", "正在备份数据表 wq_bookinfo..."},
        {"gbak:readied database /srv/jxlib for backup", "正在备份数据库..."},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(admin::BackupProgressText(line), QString::fromUtf8(text)) << line;
}

TEST_F(BackupTest, SqlServerParametersComeFromTheBoxes) {
    admin::SecondDatabase in;
    in.type = "Mssql";
    in.serverIp = "10.0.0.5";
    in.databaseName = "jxbak";
    in.userName = "sa";
    in.userPass = "pw";
    // QStringList equality depends on order, so the sequence of the parameters is fixed here along
    // with their values.
    EXPECT_EQ(
        admin::SecondDatabaseParams(in),
        QStringList({"DriverID=MSSQL", "SERVER=10.0.0.5", "DATABASE=jxbak", "USER_NAME=sa", "PASSWORD=pw"}));
}

TEST_F(BackupTest, FirstBackupCopiesEveryGroupAndASecondCopiesNothingNew) {
    fillMain();
    db::Connection& second = connectedSecond();
    // Another store's partner in the backup is none of this store's business.
    addPartner(second, "B0002", 7, "C");

    admin::BackupData(WQdb(), second, options(), {});
    // Not const, because the counts are taken again once the main database has grown.
    QString mainCounts = tableCounts(WQdb(), kCopiedTables);
    // Puts this store's partner count in place of the whole table's, since the foreign partner
    // would otherwise make the texts differ. With two own partners and one foreign, "wq_client=3"
    // becomes "wq_client=2". It counts afresh on each call, so it serves all three runs.
    auto secondCounts = [&] {
        return tableCounts(second, kCopiedTables)
            .replace("wq_client=" + QString::number(count(second, "select count(*) from wq_client")),
                     "wq_client=" +
                         QString::number(count(second, "select count(*) from wq_client where store_no=:s",
                                               {{"s", store_}})));
    };
    EXPECT_EQ(secondCounts(), mainCounts);
    // The foreign partner must be neither deleted nor doubled by this store's run.
    EXPECT_EQ(count(second, "select count(*) from wq_client where store_no='B0002'"), 1);
    EXPECT_EQ(count(second, "select count(*) from wq_libup_history where sts='9'"), 1);
    // Compares a quantity as well as counts: book 3 was given 3 * 2 = 6.
    EXPECT_EQ(count(second, "select lib from wq_libup where store_no=:s and book_id=3", {{"s", store_}}), 6);

    // Again: nothing new, nothing doubled, vouchers offered again and left alone.
    admin::BackupData(WQdb(), second, options(), {});
    EXPECT_EQ(secondCounts(), mainCounts);
    // Counts without a filter, so a second history row would show whatever its status.
    EXPECT_EQ(count(second, "select count(*) from wq_libup_history"), 1);

    // A new book and a later sale arrive with the next run.
    addBook(store_, 4, "9787500000044");
    addOrder("wq_sell", "wq_sellmemo", store_, "S0002", "S", 4, {4},
             QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
    admin::BackupData(WQdb(), second, options(), {});
    // The added book, order and line raise the main counts, so the earlier text no longer serves
    // as the expectation.
    mainCounts = tableCounts(WQdb(), kCopiedTables);
    EXPECT_EQ(secondCounts(), mainCounts);
}

TEST_F(BackupTest, TheStockStepCopiesTheCurrentStoreUnlessAllStoresAreTicked) {
    const QString other = "B0002";
    addStore(other);
    // The own store holds 1 and 2, the other 10 and 20. The sum of 3 checked below would be 33 if
    // the stores were mixed.
    for (int id = 1; id <= 2; ++id) {
        setStock(store_, id, 1, id);
        setStock(other, id, 1, 10 * id);
    }
    for (const bool allStores : {false, true}) {
        SCOPED_TRACE(allStores);
        db::Connection& second = connectedSecond();
        // Clears whatever stock the template copy brought along, so only rows of this run are
        // counted.
        second.execSql("delete from wq_libup");
        admin::BackupOptions o = options({BackupGroup::Libup});
        o.allStores = allStores;
        admin::BackupData(WQdb(), second, o, {});
        auto rows = [&](const QString& store) {
            return count(second, "select count(*) from wq_libup where store_no=:s", {{"s", store}});
        };
        EXPECT_EQ(rows(store_), 2);
        EXPECT_EQ(rows(other), allStores ? 2 : 0);
        EXPECT_EQ(count(second, "select sum(lib) from wq_libup where store_no=:s", {{"s", store_}}), 3);
        // The window must go before its file does, because it holds the connection. The file must
        // go too, since makeSecond() cannot copy over an existing one in the next round. From here
        // second is dangling.
        window_.reset();
        QFile::remove(tempPath("jxlib000.fdb"));
    }
}

TEST_F(BackupTest, TheWindowBacksUpTheTickedGroupsAndSaysWhenDone) {
    fillMain();
    db::Connection& second = connectedSecond();
    // The box for the books is the one left out of this list, so books are the only group expected
    // to be copied: three books and no stock.
    for (QCheckBox* c : {window().cbx_Libup, window().cbx_LibupHistory, window().cbx_client,
                         window().cbx_Loading, window().cbx_Order, window().cbx_pay, window().cbx_PayOther,
                         window().cbx_operator, window().cbx_dict, window().cbx_system})
        c->setChecked(false);
    ASSERT_TRUE(window().Btn_BakupClick());
    EXPECT_EQ(window().StatusBar1->currentMessage(), "备份完毕");
    EXPECT_EQ(count(second, "select count(*) from wq_bookinfo"), 3);
    EXPECT_EQ(count(second, "select count(*) from wq_libup"), 0);
}

TEST_F(BackupTest, TheBookConditionTypedAsSpecialProcessingSelectsTheBooks) {
    fillMain();
    db::Connection& second = connectedSecond();
    admin::BackupOptions o = options({BackupGroup::BookInfo});
    o.processData = "备份书目";
    // Of the books 1, 2 and 3 this leaves 2 and 3.
    o.condition = "id>=2";
    admin::BackupData(WQdb(), second, o, {});
    EXPECT_EQ(count(second, "select count(*) from wq_bookinfo"), 2);

    // The bracket would close the condition early and the dashes would turn the rest of the
    // statement into a comment. Such text has to be refused with std::invalid_argument.
    o.condition = "1=1) order by id --";
    EXPECT_THROW(admin::BackupData(WQdb(), second, o, {}), std::invalid_argument);
}

TEST_F(BackupTest, ARefusedRowStopsTheCopyNamingTableAndKeyAndKeepsTheCommittedBatches) {
    // Only book 3 gets a negative price, which the main database accepts.
    for (int id = 1; id <= 5; ++id)
        addBook(store_, id, "97875000000" + QString::number(id), {{"price", id == 3 ? -1.0 : 10.0}});
    db::Connection& second = connectedSecond();
    // The check exists in the second database alone, so the refusal happens while copying and not
    // while preparing the rows.
    second.execSql("alter table wq_bookinfo add constraint ck_test_price check (price >= 0)");
    admin::BackupOptions o = options({BackupGroup::BookInfo});
    // With batches of two, books 1 and 2 are committed together, then book 3 is refused and 4 and
    // 5 are not reached. That gives the count of 2 at the end and depends on the rows going over
    // in id order.
    o.commitEvery = 2;
    // A try block rather than EXPECT_THROW, because the text of the error is examined: it must
    // name the table and both key fields.
    try {
        admin::BackupData(WQdb(), second, o, {});
        FAIL() << "the refused row went through";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("WQ_BOOKINFO")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("id=3")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("store_no=" + store_)) << e.text().toStdString();
    }
    EXPECT_EQ(count(second, "select count(*) from wq_bookinfo"), 2);
}

TEST_F(BackupTest, AllStoresBringsEveryStoresOrdersWithTheirLines) {
    addStore("B0002");
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 0));
    // Both stores use the number S0001 with different line counts, 2 and 3. Lines matched by
    // number alone could not give the right count for each store.
    addOrder("wq_sell", "wq_sellmemo", store_, "S0001", "S", 4, {1, 2}, when);
    addOrder("wq_sell", "wq_sellmemo", "B0002", "S0001", "S", 4, {1, 2, 3}, when);
    db::Connection& second = connectedSecond();
    admin::BackupOptions o = options({BackupGroup::Order});
    o.allStores = true;
    admin::BackupData(WQdb(), second, o, {});
    EXPECT_EQ(count(second, "select count(*) from wq_sell"), 2);
    EXPECT_EQ(count(second, "select count(*) from wq_sellmemo where store_no='B0002'"), 3);
    EXPECT_EQ(count(second, "select count(*) from wq_sellmemo where store_no=:s", {{"s", store_}}), 2);
}

TEST_F(BackupTest, SplitIsRefusedUnlessTheTargetIsACollectingDatabase) {
    // One book in the main database makes the refusal visible: had the split gone ahead, the
    // target would no longer count 0 books.
    addBook(store_, 1, "9787500000011");
    window().Et_SetupPath->setText(makeSecond());
    EXPECT_FALSE(window().Btn_TempBackClick());
    EXPECT_EQ(prompts->lastText(), "目的库不是临时库!");
    // After a refusal the connection is still open and can be queried, unlike after a completed
    // split.
    EXPECT_EQ(count(window().wqback_src, "select count(*) from wq_bookinfo"), 0);
}

TEST_F(BackupTest, SplitPassesBooksChangesAndDistributionsAndMarksThem) {
    const QString collecting = makeSecond();
    {
        // The inner block ends this connection before the window opens the same file.
        db::Connection c("split_setup");
        c.params() = test::EmbeddedParams(tempPath(collecting));
        c.open();
        // This row is what makes the target acceptable; without it the split answers with the
        // refusal tested above.
        c.execSql("insert into wq_configure (name, myvalue) values ('TRANS_TMPMODE', '1')");
        // Book 1 is already in the target under its default title, so the split has to change it
        // rather than add it.
        addBook(c, store_, 1, "9787500000011");
        c.execSql("insert into wq_libup (store_no, book_id, lib_no, lib) values (:s, 1, 1, 4)",
                  {{"s", store_}});
    }
    addBook(store_, 1, "9787500000011", {{"n", "改过的书名"}});
    addBook(store_, 2, "9787500000022");
    addBook(store_, 3, "9787500000033");
    // This entry reports the changed book 1 of the own store. The next one belongs to another
    // store and must arrive in the target as an entry, then be marked as passed here.
    WQdb().execSql(
        "insert into jx_uptbooklist (store_no, book_id, ctype, trans_flag) values (:s, 1, '0', '0')",
        {{"s", store_}});
    WQdb().execSql(
        "insert into jx_uptbooklist (store_no, book_id, ctype, trans_flag) values ('80004', 9, '1', '0')");
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 0));
    // Two distributions alike in type and date but for different partners: the one for 26 is
    // passed, the one for 30 stays behind.
    addOrder("wq_sell", "wq_sellmemo", store_, "D0001", "D", 26, {1, 2}, when);
    addOrder("wq_sell", "wq_sellmemo", store_, "D0002", "D", 30, {3}, when);

    window().Et_SetupPath->setText(collecting);
    ASSERT_TRUE(window().Btn_TempBackClick());
    EXPECT_EQ(window().StatusBar1->currentMessage(), "备份完成");
    // A completed split closes the window's connection, so the check below opens its own.
    EXPECT_FALSE(window().wqback_src.connected());

    db::Connection c("split_check");
    c.params() = test::EmbeddedParams(tempPath(collecting));
    c.open();
    // The changed book is overwritten after the marks, so it carries the main database's flag.
    EXPECT_EQ(count(c, "select count(*) from wq_bookinfo where trans_flag='1' and id in (2, 3)"), 2);
    // The target's book counter must follow the highest book number passed, 3, or new books there
    // could take numbers already in use.
    EXPECT_EQ(c.scalar("select max_id from wq_maxid where ctype='BOOKINFO'").toInt(), 3);
    EXPECT_EQ(c.scalar("select name from wq_bookinfo where id=1").toString(), "改过的书名");
    EXPECT_EQ(count(c, "select count(*) from jx_uptbooklist where store_no='80004'"), 1);
    EXPECT_EQ(count(c, "select count(*) from wq_sell where ctype='D'"), 1);
    EXPECT_EQ(count(c, "select count(*) from wq_sellmemo where order_no='D0001'"), 2);
    // The main database keeps the record of what was passed: D0001 is flagged '1', while D0002
    // stays '0' and remains open.
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='D0001' and trans_flag='1'"), 1);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='D0002' and trans_flag='0'"), 1);
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where store_no='80004' and trans_flag='1'"), 1);
}

// The split passes this store's distributions with their own lines only: another store's orders
// under the same numbers, written first, neither come along nor lend their header to this store's
// lines, and stay unmarked.
TEST_F(BackupTest, SplitPassesOnlyTheOwnStoresDistributionLines) {
    const QString other = QStringLiteral("00002");
    const QString collecting = makeSecond();
    {
        db::Connection c("split_setup");
        c.params() = test::EmbeddedParams(tempPath(collecting));
        c.open();
        c.execSql("insert into wq_configure (name, myvalue) values ('TRANS_TMPMODE', '1')");
    }
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 0));
    // The other store's D0001 has three lines and the own one two, so lines collected by number
    // alone would come to five.
    addOrder("wq_sell", "wq_sellmemo", other, "D0001", "D", 26, {1, 2, 3}, when);
    addOrder("wq_sell", "wq_sellmemo", other, "D0000", "D", 28, {4}, when);
    addOrder("wq_sell", "wq_sellmemo", store_, "D0001", "D", 26, {1, 2}, when);
    // The own D0000 is not passed, but the other store has a header of the same number for partner
    // 28. A match without the store could bring this line along.
    addOrder("wq_sell", "wq_sellmemo", store_, "D0000", "D", 30, {3}, when); // not a partner passed

    window().Et_SetupPath->setText(collecting);
    ASSERT_TRUE(window().Btn_TempBackClick());
    EXPECT_EQ(window().StatusBar1->currentMessage(), "备份完成");

    db::Connection c("split_check");
    c.params() = test::EmbeddedParams(tempPath(collecting));
    c.open();
    // One header and two lines in total: just the own D0001.
    EXPECT_EQ(count(c, "select count(*) from wq_sell"), 1);
    EXPECT_EQ(count(c, "select count(*) from wq_sellmemo"), 2);
    EXPECT_EQ(
        count(c, "select count(*) from wq_sellmemo where store_no=:s and order_no='D0001'", {{"s", store_}}),
        2);
    // Marks must respect the store as well, so both of the other store's headers keep '0' while a
    // single own header turns to '1'.
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and trans_flag='0'", {{"s", other}}), 2);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and trans_flag='1'", {{"s", store_}}), 1);
}

TEST_F(BackupTest, SplitRemovesDeletedAndMergedBooksWithTheirStock) {
    const QString collecting = makeSecond();
    {
        db::Connection c("split_setup");
        c.params() = test::EmbeddedParams(tempPath(collecting));
        c.open();
        c.execSql("insert into wq_configure (name, myvalue) values ('TRANS_TMPMODE', '1')");
        for (int id : {5, 6})
            addBook(c, store_, id, "978750000000" + QString::number(id));
        // Book 5 has stock under two lib_no values, so the removal has to take every row of the
        // book and not just the first.
        c.execSql("insert into wq_libup (store_no, book_id, lib_no, lib) values (:s, 5, 1, 4)",
                  {{"s", store_}});
        c.execSql("insert into wq_libup (store_no, book_id, lib_no, lib) values (:s, 5, 2, 1)",
                  {{"s", store_}});
    }
    // An entry of ctype '4' names book 5 as replaced by book 6. The main database holds neither
    // book here, so the removal rests on this entry alone.
    WQdb().execSql("insert into jx_uptbooklist (store_no, book_id, repl_book_id, ctype, trans_flag) values "
                   "(:s, 5, 6, '4', '0')",
                   {{"s", store_}});
    window().Et_SetupPath->setText(collecting);
    ASSERT_TRUE(window().Btn_TempBackClick());
    db::Connection c("split_check");
    c.params() = test::EmbeddedParams(tempPath(collecting));
    c.open();
    EXPECT_EQ(count(c, "select count(*) from wq_bookinfo where id=5"), 0);
    EXPECT_EQ(count(c, "select count(*) from wq_libup where book_id=5"), 0);
    // The replacing book must survive, although it exists only in the target.
    EXPECT_EQ(count(c, "select count(*) from wq_bookinfo where id=6"), 1);
}

TEST_F(BackupTest, SpecialProcessingCopiesOnlyThePartnersTheConditionNames) {
    addPartner(WQdb(), store_, 3, "P");
    addPartner(WQdb(), store_, 4, "C");
    db::Connection& second = connectedSecond();
    admin::BackupOptions o = options({BackupGroup::Client});
    // Another processing text than in the book test, with the condition now applied to partners:
    // partner 3 is of type P and passes, partner 4 is of type C and does not.
    o.processData = "特别处理";
    o.condition = "ctype='P'";
    admin::BackupData(WQdb(), second, o, {});
    EXPECT_EQ(count(second, "select count(*) from wq_client where id=3"), 1);
    EXPECT_EQ(count(second, "select count(*) from wq_client where id=4"), 0);
}

TEST_F(BackupTest, FullBackupWritesAFileGbakRestoresWithTheSameRows) {
    fillMain();
    // For a full backup the path box names the file to be written, not a database to connect to.
    window().Et_SetupPath->setText("full.fbk");
    ASSERT_TRUE(window().Btn_InterbaseClick());
    EXPECT_EQ(prompts->lastText(), "备份成功");
    ASSERT_TRUE(QFile::exists(tempPath("full.fbk")));
    // The status line ends in the program's words with the size the service wrote.
    const QRegularExpressionMatch done = QRegularExpression("^备份成功，写入 (\\d{1,3}(?: \\d{3})*) 字节$")
                                             .match(window().StatusBar1->currentMessage());
    ASSERT_TRUE(done.hasMatch()) << window().StatusBar1->currentMessage().toStdString();
    // With the grouping spaces removed, the reported number must equal the size of the file on
    // disk.
    EXPECT_EQ(done.captured(1).remove(' ').toLongLong(), QFileInfo(tempPath("full.fbk")).size());

    QProcess gbak;
    // Restoring with the gbak tool, which must be found on the path, shows that the file is a
    // usable backup and not merely present.
    gbak.start("gbak", {"-c", tempPath("full.fbk"), tempPath("restored.fdb"), "-user", "SYSDBA", "-password",
                        "masterkey"});
    // Waits up to a minute. These are assertions because the following steps need the restored
    // database.
    ASSERT_TRUE(gbak.waitForFinished(60000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    db::Connection restored("restored");
    restored.params() = test::EmbeddedParams(tempPath("restored.fdb"));
    restored.open();
    EXPECT_EQ(tableCounts(restored, kCopiedTables), tableCounts(WQdb(), kCopiedTables));
}

TEST_F(BackupTest, FullBackupRefusesAnExistingDatabaseAsItsFile) {
    const QString name = makeSecond();
    // Taken before the click, so that the comparison afterwards shows the database was not touched
    // at all.
    const QByteArray before = fileHash(tempPath(name));
    window().Et_SetupPath->setText(name);
    EXPECT_FALSE(window().Btn_InterbaseClick());
    EXPECT_TRUE(prompts->lastText().contains("是一个数据库文件")) << prompts->lastText().toStdString();
    EXPECT_EQ(fileHash(tempPath(name)), before);
    // The button must be usable again after the refusal, so another file name can be tried.
    EXPECT_TRUE(window().Btn_Interbase->isEnabled());
}

TEST_F(BackupTest, DefaultStoresTheInputsAndTheNextWindowReadsThem) {
    window().CBX_DatabaseType->setCurrentText("Mssql");
    // The blanks around the address must be gone when the next window shows it.
    window().Et_ServerIP->setText(" 10.0.0.9 ");
    window().Et_DatabaseName->setText("jxbak");
    window().Et_SetupPath->setText("data/other");
    window().Btn_DefaultClick();
    // Forces the next window() call to build a new window, whose boxes can then hold only what was
    // stored.
    window_.reset();
    EXPECT_EQ(window().CBX_DatabaseType->currentText(), "Mssql");
    EXPECT_EQ(window().Et_ServerIP->text(), "10.0.0.9");
    EXPECT_EQ(window().Et_DatabaseName->text(), "jxbak");
    EXPECT_EQ(window().Et_SetupPath->text(), "data/other");
}

TEST_F(BackupTest, ANewWindowOffersTheDefaultsWithoutWritingThem) {
    EXPECT_EQ(window().CBX_DatabaseType->currentText(), "Intrbase");
    EXPECT_EQ(window().Et_SetupPath->text(), "data/jxlib000");
    EXPECT_EQ(window().cbb_ProcessData->currentText(), "请选择或输入处理类型");
    // The window was built by the first line of the test, so a count of 0 shows that opening it
    // stores no defaults.
    EXPECT_EQ(count("select count(*) from wq_configure where name starting with 'bak_'"), 0);
    // The window is not shown in the test, so isVisible() would be false; isVisibleTo() asks
    // whether the button would appear once the window does.
    EXPECT_TRUE(window().Btn_Interbase->isVisibleTo(&window()));
}

} // namespace
