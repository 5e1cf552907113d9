/*
 * Drives the maintenance routines of the admin window and checks the rows, messages and captions
 * they leave behind. A typical test fills the tables, calls run(), which types a routine name and
 * an input into the window and clicks its button, and then reads the database back through
 * count(), isbn(), hasBook() and stock(). Rows of other stores with the same ids or order numbers
 * are often written first, so that a statement matching on the number alone hits the wrong row.
 * Settings, prompt answers and the second connection act on the click, so they have to be in place
 * before run().
 */
#include "admin/Maintenance.h"
#include "admin/TFM_Backup.h"

#include "AdminFixture.h"
#include "core/BookCodes.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"

#include <QComboBox>
#include <QLabel>
#include <QSet>

namespace {

// The helpers answer from the database and not from the window, so an expectation built on them
// holds only for what was really stored.
class MaintenanceTest : public test::AdminTest {
protected:
    // Runs a routine through the window as the operator would.
    void run(const QString& name, const QString& classType = {}) {
        // Typing the name instead of picking a list entry lets a test run names the list does not
        // hold. The default classType is empty and is written too, so a second run in the same
        // test does not inherit the input of the first.
        window().cbb_ProcessData->setEditText(name);
        window().cb_ClassType->setEditText(classType);
        window().Btn_SpecClick();
    }
    // A card is found by store and id together. Tests give B0002 the same ids as the own store, so
    // a lookup by id alone could return the other store's ISBN.
    QString isbn(const QString& storeNo, int id) {
        return WQdb()
            .scalar("select isbn from wq_bookinfo where store_no=:s and id=:id", {{"s", storeNo}, {"id", id}})
            .toString();
    }
    // The count must be exactly 1, so two cards of one store and id would read as no book and fail
    // an expectation that the book is there.
    bool hasBook(const QString& storeNo, int id) {
        return count("select count(*) from wq_bookinfo where store_no=:s and id=:id",
                     {{"s", storeNo}, {"id", id}}) == 1;
    }
};

// ---------------------------------------------------------------------------------------------
// The frame

TEST_F(MaintenanceTest, ThePlaceholderRunsNothingAndSaysNothing) {
    // This text invites the operator to pick or type a routine and names none. It has to be told
    // apart from an empty box, which does get the unknown-name message in the next test.
    run("请选择或输入处理类型");
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_F(MaintenanceTest, NamesMatchExactlyAndAnUnknownNameIsNamed) {
    addBook(store_, 1, "7536600011", {{"self_class", "文学"}});
    WQdb().execSql("insert into wq_dict (name, key_id, key_word) values ('WQ_BOOKSELF', 42, '文学')");
    // Three near misses come before the real name: other letter case, a leading blank, and nothing
    // at all. Each is refused with the text echoed as typed, blank included, so names may be
    // neither trimmed nor case-folded before the lookup.
    run("修改ISBN类别");
    EXPECT_EQ(prompts->lastText(), "没有此处理类型：修改ISBN类别");
    run(" 修改isbn类别");
    EXPECT_EQ(prompts->lastText(), "没有此处理类型： 修改isbn类别");
    run("");
    EXPECT_EQ(prompts->lastText(), "没有此处理类型：");
    EXPECT_EQ(count("select isbn_class from wq_bookinfo where id=1"), 0);
    run("修改isbn类别");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    // The class is looked up in the dictionary: the card's self_class 文学 equals the key_word 文学
    // filed under WQ_BOOKSELF, and that entry's key_id, 42, becomes isbn_class.
    EXPECT_EQ(count("select isbn_class from wq_bookinfo where id=1"), 42);
}

TEST_F(MaintenanceTest, TheListCarriesTheRoutineNamesAndTheTableHasEachNameOnce) {
    const QStringList items = admin::ProcessDataItems();
    EXPECT_EQ(items.size(), 22);
    EXPECT_TRUE(items.contains("修改isbn类别"));
    EXPECT_TRUE(items.contains("合并库存"));
    // Each of these lies close to a plausible routine name, so finding one in the list would mean
    // an operator can pick an entry with the wrong spelling.
    for (const char* gone : {"修改ISBN类别", "库存合并", "单据书目明细库存清零", "转换高教自编号"})
        EXPECT_FALSE(items.contains(QString::fromUtf8(gone))) << gone;
    // Names are the lookup key of the table. With a name entered twice, a search by name could
    // reach only one of the two routines.
    QSet<QString> names;
    for (const admin::MaintenanceEntry& e : admin::MaintenanceTable()) {
        EXPECT_FALSE(names.contains(e.name)) << e.name.toStdString();
        names.insert(e.name);
        // An entry without a callable would otherwise show up only when an operator starts that
        // routine.
        EXPECT_TRUE(static_cast<bool>(e.run));
    }
    // The list's entries of these routines reach them.
    for (const QString& item : items) {
        // The list and the table need not match one to one: a list entry missing from the table is
        // passed over here, while one found in both must lead back to the entry of its own name.
        if (names.contains(item)) {
            EXPECT_EQ(admin::FindMaintenanceRoutine(item)->name, item);
        }
    }
    EXPECT_EQ(window().cbb_ProcessData->count(), items.size());
}

TEST_F(MaintenanceTest, PickingARoutinePreparesTheInputAndItsCaptions) {
    WQdb().execSql("insert into wq_publish (pub_no, name) values ('7-5366', '新出版社')");
    // Setting the text from code does not count as a choice from the list, so the click handler
    // that fills the input is called by hand.
    auto pick = [&](const QString& name) {
        window().cbb_ProcessData->setCurrentText(name);
        window().cbb_ProcessDataClick();
    };
    pick("按图书出版社库存清零");
    EXPECT_EQ(window().Lbl_ClassType->text(), "出版社");
    EXPECT_GE(window().cb_ClassType->findText("新出版社"), 0);
    // Filling the list must not preselect a publisher. A preselected one would become the input of
    // a stock zeroing that the operator never chose.
    EXPECT_EQ(window().cb_ClassType->currentText(), "");
    pick("转换ISBN:13位转10位");
    // Exactly two entries also shows that the publishers offered by the previous pick are gone,
    // since filling without clearing would leave 新出版社 in the list.
    EXPECT_EQ(window().cb_ClassType->count(), 2);
    EXPECT_EQ(window().cb_ClassType->itemText(0), "录入日期");
    EXPECT_EQ(window().cb_ClassType->itemText(1), "出版日期");

    // From here on the handler is not called: typing a name is enough to change the captions. The
    // same caption 起始日期 moves between the two labels depending on the routine, so both are
    // checked.
    window().cbb_ProcessData->setEditText("按客户单号重算库存");
    EXPECT_EQ(window().Lbl_ClassType->text(), "单号");
    EXPECT_EQ(window().Lbl_OtherMesg->text(), "起始日期");
    window().cbb_ProcessData->setEditText("重算库存");
    EXPECT_EQ(window().Lbl_ClassType->text(), "起始日期");
    EXPECT_EQ(window().Lbl_OtherMesg->text(), "其它信息");
    window().cbb_ProcessData->setEditText("生成出版社");
    EXPECT_EQ(window().Lbl_ClassType->text(), "起始日期");
}

// ---------------------------------------------------------------------------------------------
// ISBN conversions

TEST_F(MaintenanceTest, IsbnConversionsFollowTheirRules) {
    // Where before and after are equal, the routine must leave the value alone: a separator, a
    // prefix other than 9787, too few digits, or an ISBN that is already complete.
    struct Case {
        const char* routine;
        const char* before;
        const char* after;
    };
    // Going to 10 digits drops 978 and the old check digit and computes a new one. For 753660001
    // the weights 10 down to 2 give 219, which leaves 10 modulo 11, so the digit is 11 - 10 = 1.
    // For 750000009 the sum is 133, the remainder 1 and the digit 10, written X. Going to 13, the
    // digits of 978753660001 weighted 1 and 3 in turn sum to 100, so the check digit is 0.
    const Case cases[] = {
        {"转换ISBN:13位转10位", "9787536600010", "7536600011"},
        {"转换ISBN:13位转10位", "9787500000099", "750000009X"},
        {"转换ISBN:13位转10位", "9787-53660011", "9787-53660011"}, // a separator
        {"转换ISBN:13位转10位", "9780000000002", "9780000000002"}, // not 9787
        {"转换ISBN:10位转13位", "7536600011", "9787536600010"},
        {"转换ISBN:10位转13位", "753660001", "9787536600010"},
        {"转换ISBN:10位转13位", "7-5366-001", "7-5366-001"},
        {"生成书目校验位", "753660001", "7536600011"},
        {"生成书目校验位", "978753660001", "9787536600010"},
        {"生成书目校验位", "7536600011", "7536600011"},
        {"生成isbn", "75366000112", "7536600011"},
        {"生成isbn", "753660001", "7536600011"},
        {"生成isbn", "75366000", "75366000"},
    };
    for (const Case& c : cases) {
        // Each case reuses id 1, so the card of the case before has to go first.
        WQdb().execSql("delete from wq_bookinfo");
        addBook(store_, 1, QString::fromUtf8(c.before));
        run(QString::fromUtf8(c.routine));
        EXPECT_EQ(isbn(store_, 1), QString::fromUtf8(c.after)) << c.routine << " " << c.before;
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    }
}

TEST_F(MaintenanceTest, ConversionsTouchOnlyTheCurrentStoresBookAndHonourTheDateChoice) {
    addBook(store_, 1, "9787536600010", {{"input_time", QDateTime(QDate(2006, 5, 1), QTime(0, 0))}});
    addBook(store_, 2, "9787500000099", {{"input_time", QDateTime(QDate(2008, 5, 1), QTime(0, 0))}});
    addBook("B0002", 2, "9787536600010");
    // With the entry date chosen, book 1 of 2006 falls before the limit and stays, while book 2 of
    // 2008 is converted. B0002 holds a convertible ISBN under id 2 as well, which an update by id
    // alone would change.
    run("转换ISBN:13位转10位", "录入日期");
    EXPECT_EQ(isbn(store_, 1), "9787536600010");
    EXPECT_EQ(isbn(store_, 2), "750000009X");
    EXPECT_EQ(isbn("B0002", 2), "9787536600010");

    // The typed moment is 2007-01-01 00:00:00 and only books strictly after it are converted:
    // the bound itself stays out, half a second after it is in. Each choice filters by its own
    // column (the other column of the books always passes), and another store's books of the
    // same ids, written first, stay as they were.
    struct Case {
        const char* routine;
        const char* before;
        const char* after;
        const char* choice;
        const char* column;
    };
    const Case cases[] = {
        {"转换ISBN:13位转10位", "9787536600010", "7536600011", "录入日期", "input_time"},
        {"转换ISBN:13位转10位", "9787536600010", "7536600011", "出版日期", "publish_date"},
        {"转换ISBN:10位转13位", "7536600011", "9787536600010", "录入日期", "input_time"},
        {"转换ISBN:10位转13位", "7536600011", "9787536600010", "出版日期", "publish_date"},
    };
    // The array is indexed by id - 1. The half seconds on both sides of the limit catch a
    // comparison that cuts the time down to whole seconds or days, as well as one that includes
    // the limit.
    const QDateTime moments[] = {
        QDateTime(QDate(2006, 12, 31), QTime(23, 59, 59, 500)), // id 1: out
        QDateTime(QDate(2007, 1, 1), QTime(0, 0)),              // id 2: on the bound, out
        QDateTime(QDate(2007, 1, 1), QTime(0, 0, 0, 500)),      // id 3: in
    };
    const QDateTime later(QDate(2020, 6, 1), QTime(9, 0));
    for (const Case& c : cases) {
        WQdb().execSql("delete from wq_bookinfo");
        for (int id = 1; id <= 3; ++id)
            addBook("B0002", id, c.before, {{"input_time", later}});
        for (int id = 1; id <= 3; ++id)
            addBook(store_, id, c.before, {{"input_time", later}});
        // Both date columns first get a late value, and then only the column under test is moved
        // to the three moments. A routine filtering by the wrong column would see 2020 for all
        // three books and convert ids 1 and 2 too.
        WQdb().execSql("update wq_bookinfo set publish_date=:later", {{"later", later}});
        for (int id = 1; id <= 3; ++id)
            WQdb().execSql(QString("update wq_bookinfo set ") + c.column + "=:t where store_no=:s and id=:id",
                           {{"t", moments[id - 1]}, {"s", store_}, {"id", id}});
        run(QString::fromUtf8(c.routine), QString::fromUtf8(c.choice));
        const QString was = QString::fromUtf8(c.before);
        const QString now = QString::fromUtf8(c.after);
        EXPECT_EQ(isbn(store_, 1), was) << c.routine << " " << c.choice;
        EXPECT_EQ(isbn(store_, 2), was) << c.routine << " " << c.choice;
        EXPECT_EQ(isbn(store_, 3), now) << c.routine << " " << c.choice;
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(isbn("B0002", id), was) << c.routine << " " << c.choice << " " << id;
        // Without a choice every book of the store is converted.
        run(QString::fromUtf8(c.routine));
        // Book 3 was already converted by the run before, so this second run also meets a value in
        // the target form. Id 1 is the one that shows the date limit is gone.
        EXPECT_EQ(isbn(store_, 1), now) << c.routine;
        EXPECT_EQ(isbn("B0002", 1), was) << c.routine;
    }

    // The routines completing ISBNs read the current store's cards only: another store's card of
    // the same id, written first, holds an ISBN they would complete, the own card one they leave.
    for (const auto& [routine, others] :
         {std::pair{"生成书目校验位", "753660001"}, {"生成isbn", "75366000112"}}) {
        WQdb().execSql("delete from wq_bookinfo");
        addBook("B0002", 1, others);
        addBook(store_, 1, "750000009X");
        run(QString::fromUtf8(routine));
        EXPECT_EQ(isbn(store_, 1), "750000009X") << routine;
        EXPECT_EQ(isbn("B0002", 1), others) << routine;
    }
}

TEST_F(MaintenanceTest, IsbnToSelfNumberAndOrderLines) {
    // Both cards carry the same ISBN and differ only in self_no. The routine fills the empty
    // number with the 13-digit form and keeps S1, so numbers given by hand survive.
    addBook(store_, 1, "7536600011", {{"self_no", ""}});
    addBook(store_, 2, "7536600011", {{"self_no", "S1"}});
    run("转换ISBN到自编号:10转13");
    EXPECT_EQ(WQdb().scalar("select self_no from wq_bookinfo where id=1").toString(), "9787536600010");
    EXPECT_EQ(WQdb().scalar("select self_no from wq_bookinfo where id=2").toString(), "S1");

    // Every store's lines are converted, each line its own: another store's line of the same order
    // and line number, written first, keeps an ISBN that is not converted.
    addOrder("wq_loading", "wq_loadmemo", "B0002", "I1", "I", 3, {1}, QDateTime::currentDateTime());
    // This update has no store condition and relies on running before the own store's line exists.
    // Moved below the next addOrder, it would overwrite that line too.
    WQdb().execSql("update wq_loadmemo set isbn='9787-53660011'");
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {1}, QDateTime::currentDateTime());
    WQdb().execSql("update wq_loadmemo set isbn='9787536600010' where store_no=:s", {{"s", store_}});
    // The sales lines belong to B0002 alone, so their conversion shows that this routine, unlike
    // the ones working on cards, is not limited to the current store.
    addOrder("wq_sell", "wq_sellmemo", "B0002", "S1", "S", 4, {1, 2}, QDateTime::currentDateTime());
    WQdb().execSql("update wq_sellmemo set isbn='9787500000099' where seq_no=1");
    WQdb().execSql("update wq_sellmemo set isbn='978-7-5000000' where seq_no=2");
    run("单据转换ISBN:13转10");
    EXPECT_EQ(WQdb().scalar("select isbn from wq_loadmemo where store_no=:s", {{"s", store_}}).toString(),
              "7536600011");
    EXPECT_EQ(WQdb().scalar("select isbn from wq_loadmemo where store_no='B0002'").toString(),
              "9787-53660011");
    EXPECT_EQ(WQdb().scalar("select isbn from wq_sellmemo where seq_no=1").toString(), "750000009X");
    EXPECT_EQ(WQdb().scalar("select isbn from wq_sellmemo where seq_no=2").toString(), "978-7-5000000");
}

TEST_F(MaintenanceTest, QuotesLeaveTitlesAndPurchaseLines) {
    // The title holds three kinds of quote, single, double and backtick, and all of them must go
    // while the blanks between the words stay. B0002's title keeps its quote, because titles are
    // cleaned for the current store only.
    addBook(store_, 1, "7536600011", {{"n", "O'Reilly \"指南\" `x`"}});
    addBook("B0002", 1, "7536600011", {{"n", "别店'书"}});
    run("处理书名引号");
    EXPECT_EQ(WQdb().scalar("select name from wq_bookinfo where store_no=:s", {{"s", store_}}).toString(),
              "OReilly 指南 x");
    EXPECT_EQ(WQdb().scalar("select name from wq_bookinfo where store_no='B0002'").toString(), "别店'书");

    // Every store's lines lose their quotes, each line its own: another store's line of the same
    // order and line number, written first, keeps its own title.
    addOrder("wq_loading", "wq_loadmemo", "B0002", "I1", "I", 3, {1, 2}, QDateTime::currentDateTime());
    WQdb().execSql("update wq_loadmemo set book_name=iif(seq_no=1, '别店''书', '无引号')");
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {1, 2}, QDateTime::currentDateTime());
    WQdb().execSql("update wq_loadmemo set book_name='a''b' where store_no=:s", {{"s", store_}});
    run("处理单据引号");
    // The sorted subquery puts the lines in a fixed order before list() joins them, and the
    // expected text relies on the own store's number sorting ahead of B0002. One string shows a
    // title that slipped to another line or store at once.
    EXPECT_EQ(
        WQdb()
            .scalar(
                "select list(trim(store_no) || ':' || seq_no || '=' || trim(book_name), ' ') from (select * "
                "from wq_loadmemo order by store_no, seq_no)")
            .toString()
            .toStdString(),
        (store_ + ":1=ab " + store_ + ":2=ab B0002:1=别店书 B0002:2=无引号").toStdString());
}

TEST_F(MaintenanceTest, PublisherCodesWithoutAPublisherGoToTheListFile) {
    const QString known = core::GetIsbnPublisherCode("9787536600010");
    const QString unknown = core::GetIsbnPublisherCode("9787530200018");
    // Were both ISBNs to give the same publisher code, the unknown one would count as known and
    // the file check would prove nothing.
    ASSERT_NE(known, unknown);
    WQdb().execSql("insert into wq_publish (pub_no, name) values (:p, '有的社')", {{"p", known}});
    // Three outcomes: a code found in wq_publish is not listed, a code missing there is listed
    // with the card's publisher name, and ABC, which is no ISBN, adds no line.
    addBook(store_, 1, "9787536600010", {{"p", "有的社"}});
    addBook(store_, 2, "9787530200018", {{"p", "没有的社"}});
    addBook(store_, 3, "ABC", {{"p", "不是书号"}});
    run("生成出版社");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    QFile f(admin::PublisherListFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text mode and compared whole, so the encoding, the single line
    // feed at the end and the absence of further lines are checked along with the entry.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), unknown + ",没有的社\n");
}

// ---------------------------------------------------------------------------------------------
// Merge of duplicate books

TEST_F(MaintenanceTest, MergeKeepsTheHighestIdAndEveryCopyInEveryStore) {
    // The merge is run with two stores known, both as a row and in the global count. The next test
    // leaves this out and expects an empty queue.
    addStore("B0002");
    core::G().Gi_StoreCnt = 2;
    // Ids per store: the other store's rows of the same ids are other books and stay as they
    // are. Shared ids: the other store's copies move to the surviving book too.
    for (const char* idType : {"0", "1"}) {
        // The second pass reuses the ids and order numbers of the first, so these tables are
        // emptied. wq_log is not among them, which is why its count is taken anew before each run.
        for (const char* t : {"wq_bookinfo", "wq_libup", "wq_sell", "wq_sellmemo", "jx_uptbooklist"})
            WQdb().execSql(QString("delete from ") + t);
        core::G().MULTIBOOKIDTYPE = idType;
        const bool shared = QString(idType) == "1";
        // Another store's twins, written first, are no twins here: the own store's cards of their
        // ids are other books and both stay.
        for (int id : {30, 31})
            addBook("B0002", id, "9787300000306");
        addBook(store_, 30, "9787300000301");
        addBook(store_, 31, "9787300000318");
        // Three cards with the same ISBN, and no price or publisher set apart, form one group. Ids
        // 5 and 9 give way to 12, the highest.
        for (int id : {5, 9, 12})
            addBook(store_, id, "9787536600010");
        addBook(store_, 20, "9787536600010", {{"price", 12.0}}); // another price: not a twin
        addBook("B0002", 5, "9787000000000", {{"n", "别店的书"}});
        setStock(store_, 5, 1, 2);
        setStock(store_, 9, 1, 3);
        setStock(store_, 9, 2, 1);
        setStock(store_, 12, 1, 1);
        setStock("B0002", 5, 1, 7);
        setStock("B0002", 9, 1, 4);
        // The order lines point at the two cards that disappear. They must be moved to 12, or they
        // would refer to books that no longer exist.
        addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 4, {5, 9}, QDateTime::currentDateTime());
        const int logBefore = count("select count(*) from wq_log");

        run("按ISBN单价出版社合并书目");
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
        EXPECT_FALSE(hasBook(store_, 5));
        EXPECT_FALSE(hasBook(store_, 9));
        EXPECT_TRUE(hasBook(store_, 12));
        EXPECT_TRUE(hasBook(store_, 20));
        for (int id : {30, 31}) {
            EXPECT_TRUE(hasBook(store_, id)) << idType << " " << id;
            EXPECT_TRUE(hasBook("B0002", id)) << idType << " " << id;
        }
        EXPECT_EQ(WQdb().scalar("select name from wq_bookinfo where store_no='B0002' and id=5").toString(),
                  "别店的书");
        // Warehouses are summed separately: 2 + 3 + 1 = 6 copies in warehouse 1, and the single
        // copy of book 9 in warehouse 2.
        EXPECT_EQ(stock(store_, 12, 1), 6) << idType;
        EXPECT_EQ(stock(store_, 12, 2), 1) << idType;
        // No copy is lost in either store.
        EXPECT_EQ(count("select sum(lib) from wq_libup where store_no='B0002'"), 11) << idType;
        // With shared ids, book 5 is the same book in B0002, so its 7 copies leave it. With ids
        // per store it is 别店的书 and keeps them.
        EXPECT_EQ(stock("B0002", 5, 1), shared ? 0 : 7) << idType;
        EXPECT_EQ(count("select count(*) from wq_sellmemo where book_id<>12"), 0);
        // Two cards were merged away and two stores are known, which gives four queue rows.
        EXPECT_EQ(count("select count(*) from jx_uptbooklist where ctype='2'"), 2 * 2);
        EXPECT_EQ(count("select count(*) from wq_log"), logBefore);
    }
}

// Same routine without the second store: the twin is still removed, but no row is queued.
TEST_F(MaintenanceTest, MergeInOneStoreQueuesNothing) {
    for (int id : {5, 9})
        addBook(store_, id, "9787536600010");
    run("按ISBN单价出版社合并书目");
    EXPECT_FALSE(hasBook(store_, 5));
    EXPECT_EQ(count("select count(*) from jx_uptbooklist"), 0);
}

// ---------------------------------------------------------------------------------------------
// Stock zeroing and discounts

TEST_F(MaintenanceTest, StockZeroingTakesTheClassFromTheStoresOwnCardWhenIdsArePerStore) {
    addBook(store_, 1, "7536600011", {{"busi_class", "教材"}});
    addBook(store_, 2, "7536600012", {{"busi_class", "其它"}});
    // B0002's card of id 2 has the class being zeroed while the own card of id 2 does not. Which
    // of the two cards is consulted decides the fate of the own store's 4 copies.
    addBook("B0002", 2, "7536600012", {{"busi_class", "教材"}});
    setStock(store_, 1, 1, 5);
    setStock(store_, 1, 2, 3);
    setStock(store_, 2, 1, 4);
    setStock("B0002", 1, 1, 9);

    // With ids per store only the own card counts: book 1 is zeroed in both warehouses, book 2 is
    // of class 其它 and keeps its 4, and B0002's 9 are not touched.
    core::G().MULTIBOOKIDTYPE = "0";
    run("按图书营业类别库存清零", "教材");
    EXPECT_EQ(stock(store_, 1, 1), 0);
    EXPECT_EQ(stock(store_, 1, 2), 0);
    EXPECT_EQ(stock(store_, 2, 1), 4);
    EXPECT_EQ(stock("B0002", 1, 1), 9);

    // With shared ids a card of any store can supply the class, so B0002's 教材 now reaches the own
    // stock of book 2. The 4 copies kept by the first run are what this second run has to clear.
    core::G().MULTIBOOKIDTYPE = "1";
    run("按图书营业类别库存清零", "教材");
    EXPECT_EQ(stock(store_, 2, 1), 0);
}

TEST_F(MaintenanceTest, PurchaseDiscountComesFromTheStoresStockInLines) {
    addBook(store_, 1, "7536600011");
    addBook("B0002", 1, "7536600011");
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {1}, QDateTime::currentDateTime());
    // Only one purchase line exists, and it belongs to the own store. Its 0.65 must reach the own
    // card, while B0002's card of the same id stays at 1.0.
    WQdb().execSql("update wq_loadmemo set discount=0.65");
    core::G().MULTIBOOKIDTYPE = "0";
    run("修改图书进货折扣");
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select in_discount from wq_bookinfo where store_no=:s", {{"s", store_}}).toDouble(),
        0.65);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select in_discount from wq_bookinfo where store_no='B0002'").toDouble(),
                     1.0);
}

// ---------------------------------------------------------------------------------------------
// Members

TEST_F(MaintenanceTest, MembersNeedTheSecondDatabase) {
    // No second connection is opened here, so the routine has to stop with a request to connect
    // instead of running.
    run("生成会员资料");
    EXPECT_EQ(prompts->lastText(), "请先点[连接]打开备份数据库。");
}

TEST_F(MaintenanceTest, MembersComeOverEachWithANewIdFromTheCounter) {
    db::Connection& other = connectedSecond();
    // M001 has id 50 here and id 5 in the other database, so the two can be matched by member
    // number only. The points are then added: 10 + 5 = 15.
    addPartner(WQdb(), store_, 50, "M", "M001", 10);
    addPartner(other, "B0002", 5, "M", "M001", 5);
    addPartner(other, "B0002", 6, "M", "M002", 7);
    addPartner(other, "B0002", 7, "M", "M003", 0);
    // A client of type C without a member number. It is not a member and must not use up an id.
    addPartner(other, "B0002", 8, "C", "", 0);
    // The quote in the name would break a statement that has the value pasted into its text.
    other.execSql("update wq_client set name='O''Brien 书店' where member_no='M002'");
    const int counter = count("select max_id from wq_maxid where ctype='CLIENT'");
    run("生成会员资料");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where member_no='M001'").toDouble(), 15);
    // M002 and M003 are new and take the next two ids, while M001 already exists and takes none.
    // The counter must end on the last id given out, or a later client would receive one already
    // in use.
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='CLIENT'"), counter + 2);
    EXPECT_EQ(count("select count(*) from wq_client where store_no=:s and ctype='M' and id in (:a, :b)",
                    {{"s", store_}, {"a", counter + 1}, {"b", counter + 2}}),
              2);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where member_no='M002'").toDouble(), 7);
    EXPECT_EQ(WQdb().scalar("select name from wq_client where member_no='M002'").toString(), "O'Brien 书店");
}

TEST_F(MaintenanceTest, MemberPointsAddTheRetailTotalsAfterTheStartDate) {
    addPartner(WQdb(), store_, 3, "M", "M001", 10);
    WQdb().execSql(
        "insert into wq_sell (store_no, order_no, ctype, client_id, client_ono, order_date, money_s, "
        "other_fee) values (:s, 'A1', 'S', 1, 'M001', '2024-05-02', 30, 0)",
        {{"s", store_}});
    WQdb().execSql(
        "insert into wq_sell (store_no, order_no, ctype, client_id, client_ono, order_date, money_s, "
        "other_fee) values (:s, 'A0', 'S', 1, 'M001', '2024-04-02', 100, 0)",
        {{"s", store_}});
    // The April sale of 100 lies before the start date, so only the 30 of May is added: 10 + 30 =
    // 40.
    run("重算会员积分", "2024/5/1");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where member_no='M001'").toDouble(), 40);
    // The total is added to the stored points and not recomputed from zero, so repeating the run
    // with the same date counts the 30 again: 40 + 30 = 70.
    run("重算会员积分", "2024/5/1");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where member_no='M001'").toDouble(), 70);
    // Text that is no date is refused with a message quoting the input.
    run("重算会员积分", "五月一日");
    EXPECT_EQ(prompts->lastText(), "起始日期不是有效的日期：五月一日");
}

TEST_F(MaintenanceTest, MemberDeductionsBringEachBalanceDown) {
    // Another store's member of an own member's id, with money of its own, first: its money is
    // not the own member's.
    addPartner(WQdb(), "B0002", 3, "M", "M900", 0);
    WQdb().execSql("insert into jx_payother (store_no, rec_no, client_id, ctype, money_m) values "
                   "('B0002', 100, 3, 'M', 70)");
    addPartner(WQdb(), store_, 3, "M", "M050", 0);
    addPartner(WQdb(), store_, 4, "M", "M100", 0);
    addPartner(WQdb(), store_, 5, "M", "M000", 0);
    auto money = [&](int rec, int client, double m) {
        WQdb().execSql("insert into jx_payother (store_no, rec_no, client_id, ctype, money_m) values "
                       "(:s, :r, :c, 'M', :m)",
                       {{"s", store_}, {"r", rec}, {"c", client}, {"m", m}});
    };
    // The three balances pick three paths: 50 is less than the member's sales, 100 is more than
    // them, and 0.0005 is too small to be worth a deduction.
    money(101, 3, 50);
    money(102, 4, 100);
    money(103, 5, 0.0005);
    auto sale = [&](const QString& no, const QString& member, double m) {
        WQdb().execSql(
            "insert into wq_sell (store_no, order_no, ctype, client_id, client_ono, order_date, money_s, "
            "other_fee) values (:s, :o, 'S', 1, :m, '2024-05-02', :v, 0)",
            {{"s", store_}, {"o", no}, {"m", member}, {"v", m}});
    };
    // Another store's retail sale to an own member's number, written first, and a sale stamped
    // exactly at the start of the count: neither belongs to what the member spent here since.
    // Either one counted would take M100 above its 100 and book one deduction of it all.
    WQdb().execSql("insert into wq_sell (store_no, order_no, ctype, client_id, client_ono, order_date, "
                   "money_s, other_fee) values ('B0002', 'A2', 'S', 1, 'M100', '2024-05-02', 40, 0)");
    WQdb().execSql("insert into wq_sell (store_no, order_no, ctype, client_id, client_ono, order_date, "
                   "money_s, other_fee) values (:s, 'A0', 'S', 1, 'M100', '2021-02-25 00:00:00', 25, 0)",
                   {{"s", store_}});
    sale("A1", "M050", 80);
    sale("A2", "M100", 30);
    sale("A3", "M100", 50);
    sale("A4", "M000", 10);
    sale("A5", "M999", 10); // no money rows at all
    run("重算会员预收扣费记录");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    // M050 paid in 50 and spent 80. The deduction stops at the balance, so one row of -50 is
    // booked, and its remark is the bare text without an order number.
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select money_m from jx_payother where client_id=3 and remark='检查生成'").toDouble(),
        -50);
    // M100 spent 30 + 50 = 80 of its 100, so each sale gets a row of its own, with a remark that
    // goes on with the order number, here A2 and A3.
    EXPECT_EQ(
        count("select count(*) from jx_payother where client_id=4 and remark starting with '检查生成A'"), 2);
    EXPECT_EQ(count("select count(*) from jx_payother where client_id=5 and money_m<0"), 0);
    // The total is one row of B0002, three own payments, one deduction for M050 and two for M100.
    // A row for M000 or for M999, who never paid in anything, would push it past 7.
    EXPECT_EQ(count("select count(*) from jx_payother"), 1 + 3 + 1 + 2);
}

// ---------------------------------------------------------------------------------------------
// Clean-up

TEST_F(MaintenanceTest, ClearingSentOrdersNeedsConsentAndTheSetting) {
    // The closing "1" marks the order as sent, so it would qualify for clearing and survives only
    // because of the answer or the missing setting.
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 4, {1, 2}, QDateTime::currentDateTime(), "1");
    prompts->answer(ui::Answer::No);
    run("清除已传单据");
    EXPECT_EQ(prompts->lastText(), "确认清除已传单据和日志吗？");
    // Consent alone is not enough: CLEARALLTRANSORDER is not set in this test, so the question is
    // the last message and both lines stay.
    prompts->answer(ui::Answer::Yes);
    run("清除已传单据");
    EXPECT_EQ(prompts->lastText(), "确认清除已传单据和日志吗？");
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 2);
    // A run that cleared nothing leaves the routine name in the box. The next test expects the box
    // to be empty after a successful clearing.
    EXPECT_EQ(window().cbb_ProcessData->currentText(), "清除已传单据");
}

TEST_F(MaintenanceTest, ClearingSentOrdersDeletesTheStoresSentOrdersWithTheirLinesAndTheLog) {
    core::SetConfigValue("CLEARALLTRANSORDER", "1");
    // With a waiting time of 0 days, orders dated at the moment of the test already count as old
    // enough.
    core::SetConfigValue("CLEARTRANSORDERDAYS", "0");
    const QDateTime when = QDateTime::currentDateTime();
    // Another store's orders of the same numbers, written first: one not sent (its lines stay
    // whatever this store's sent order of its number does), one sent (not this store's to clear).
    addOrder("wq_sell", "wq_sellmemo", "00001", "S1", "S", 4, {1}, when, "0");
    addOrder("wq_sell", "wq_sellmemo", "B0002", "S1", "S", 4, {1}, when, "1");
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 4, {1, 2}, when, "1");
    addOrder("wq_sell", "wq_sellmemo", store_, "S2", "S", 4, {1}, when, "0");
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {1}, when, "1");
    WQdb().execSql("insert into wq_log (op_type, op_name, op_date) values ('登录', 'x', current_timestamp)");
    prompts->answer(ui::Answer::Yes);
    run("清除已传单据");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    // Of the own orders only S2, which is not sent, remains with its one line. Both S1 orders of
    // the other stores stay complete, so deleting lines by order number alone would show up in the
    // counts below.
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s", {{"s", store_}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s", {{"s", store_}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no<>:s", {{"s", store_}}), 2);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no<>:s", {{"s", store_}}), 2);
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
    EXPECT_EQ(count("select count(*) from wq_log"), 0);
    // Each string breaks off inside a subquery that the text appended below closes. Together they
    // count lines left without their order, matched by store and number.
    for (const char* pair : {"wq_sellmemo a where not exists (select 1 from wq_sell b",
                             "wq_loadmemo a where not exists (select 1 from wq_loading b"})
        EXPECT_EQ(count(QString("select count(*) from ") + pair +
                        " where b.store_no=a.store_no and b.order_no=a.order_no)"),
                  0);
    // An emptied box means that another click does not start the clearing again.
    EXPECT_EQ(window().cbb_ProcessData->currentText(), "");
}

TEST_F(MaintenanceTest, ABadDayCountIsNamedBeforeAnythingIsDeleted) {
    core::SetConfigValue("CLEARALLTRANSORDER", "1");
    addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 4, {1}, QDateTime::currentDateTime(), "1");
    // One value is negative and the other is not whole. The message must end with the value as
    // configured, and the sent order must still be there after consent was given.
    for (const char* days : {"-3", "2.5"}) {
        core::SetConfigValue("CLEARTRANSORDERDAYS", days);
        prompts->answer(ui::Answer::Yes);
        run("清除已传单据");
        EXPECT_TRUE(prompts->lastText().endsWith(QString::fromUtf8(days)))
            << prompts->lastText().toStdString();
        EXPECT_EQ(count("select count(*) from wq_sell"), 1);
    }
}

TEST_F(MaintenanceTest, BookDeletionsKeepBooksWithStockAnywhereInTheStore) {
    struct Case {
        const char* routine;
        const char* input;
        // Ids of the own store expected to be deleted. The other ids from 1 to 4 must still be
        // there.
        QList<int> gone;
        // Tells whether the stock rows of the deleted books go as well. 按库存为0删除书目 leaves them in
        // place, the other two routines remove them.
        bool stockRowsGo;
    };
    // The date is an upper limit: 2021/1/1 takes book 1 of 2019 and spares book 3 of 2022. An
    // empty date means no limit for two of the routines, but for 按日期删除零库存书目 it means that nothing
    // is deleted.
    const Case cases[] = {
        {"按日期删除零库存书目", "2021/1/1", {1}, true}, {"按库存为0删除书目", "", {1, 3}, false},
        {"按库存为0删除书目", "2021/1/1", {1}, false},   {"按日期删除无进销史无库存书目", "", {1, 3}, true},
        {"按日期删除零库存书目", "", {}, true},
    };
    for (const Case& c : cases) {
        WQdb().execSql("delete from wq_bookinfo");
        WQdb().execSql("delete from wq_libup");
        // 1: no stock, old. 2: none in warehouse 1, some in warehouse 2. 3: no stock, new.
        // 4: stock in warehouse 1.
        addBook(store_, 1, "1", {{"input_time", QDateTime(QDate(2019, 1, 1), QTime(0, 0))}});
        addBook(store_, 2, "2", {{"input_time", QDateTime(QDate(2019, 1, 1), QTime(0, 0))}});
        addBook(store_, 3, "3", {{"input_time", QDateTime(QDate(2022, 1, 1), QTime(0, 0))}});
        addBook(store_, 4, "4", {{"input_time", QDateTime(QDate(2019, 1, 1), QTime(0, 0))}});
        addBook("B0002", 1, "1", {{"input_time", QDateTime(QDate(2019, 1, 1), QTime(0, 0))}});
        setStock(store_, 1, 1, 0);
        setStock(store_, 2, 1, 0);
        // Warehouse 1 is empty for book 2, but these 5 copies in warehouse 2 must protect it. A
        // check of one warehouse would delete the card.
        setStock(store_, 2, 2, 5);
        setStock(store_, 3, 1, 0);
        setStock(store_, 4, 1, 2);
        setStock("B0002", 1, 1, 0);
        run(QString::fromUtf8(c.routine), QString::fromUtf8(c.input));
        EXPECT_EQ(prompts->lastText(), "数据处理完毕!") << c.routine;
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(hasBook(store_, id), !c.gone.contains(id))
                << c.routine << " " << c.input << " book " << id;
        EXPECT_TRUE(hasBook("B0002", 1)) << c.routine;
        EXPECT_EQ(count("select count(*) from wq_libup where store_no='B0002'"), 1) << c.routine;
        for (int id : c.gone)
            EXPECT_EQ(count("select count(*) from wq_libup where store_no=:s and book_id=:b",
                            {{"s", store_}, {"b", id}}),
                      c.stockRowsGo ? 0 : 1)
                << c.routine;
    }
}

TEST_F(MaintenanceTest, BooksWithPurchasesOrSalesAreNotUnused) {
    addBook(store_, 1, "1");
    addBook(store_, 2, "2");
    setStock(store_, 1, 1, 0);
    setStock(store_, 2, 1, 0);
    // Both books have zero stock and differ only in this purchase line, which is what must keep
    // book 2.
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {2}, QDateTime::currentDateTime());
    run("按日期删除无进销史无库存书目");
    EXPECT_FALSE(hasBook(store_, 1));
    EXPECT_TRUE(hasBook(store_, 2));
}

TEST_F(MaintenanceTest, DeletionByRangeTakesIdsOrDates) {
    for (int id : {99, 100, 150, 200, 201})
        addBook(store_, id, QString::number(id));
    addBook("B0002", 150, "150");
    // Without a dash there is no range, and the routine ends without a message. This has to be the
    // first run of the test, since the check is that no prompt has been shown so far.
    run("按范围删除书目", "100200");
    EXPECT_TRUE(prompts->shown().empty());
    // Both ends belong to an id range: 100, 150 and 200 go, 99 and 201 stay.
    run("按范围删除书目", "100-200");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_TRUE(hasBook(store_, 99));
    EXPECT_FALSE(hasBook(store_, 100));
    EXPECT_FALSE(hasBook(store_, 200));
    EXPECT_TRUE(hasBook(store_, 201));
    EXPECT_TRUE(hasBook("B0002", 150));
    // Each deleted card is queued under ctype 1. Counting distinct ids gives 3 however many rows a
    // book has there.
    EXPECT_EQ(count("select count(distinct book_id) from jx_uptbooklist where ctype='1'"), 3);

    addBook(store_, 300, "300", {{"input_time", QDateTime(QDate(2020, 6, 1), QTime(0, 0))}});
    addBook(store_, 301, "301", {{"input_time", QDateTime(QDate(2020, 12, 31), QTime(0, 0))}});
    // Unlike an id range, a date range leaves out its end: the book entered on 2020-12-31 at
    // midnight stays.
    run("按范围删除书目", "2020/01/01-2020/12/31");
    EXPECT_FALSE(hasBook(store_, 300));
    EXPECT_TRUE(hasBook(store_, 301));
    run("按范围删除书目", "a-200");
    EXPECT_EQ(prompts->lastText(), "起始编号不是有效的整数：a");
}

// ---------------------------------------------------------------------------------------------
// Restore

TEST_F(MaintenanceTest, RestoreCopiesMissingCardsAsTheyAreWithAStockRowOfZero) {
    db::Connection& other = connectedSecond();
    addBook(other, store_, 1, "9787536600010", {{"n", "O'Reilly 的书"}});
    addBook(other, store_, 2, "9787536600111");
    // A null publisher has to arrive as null. Copying by way of strings would turn it into an
    // empty text.
    other.execSql("update wq_bookinfo set publish=null where id=2");
    addBook(store_, 1, "已有");
    // Stock exists here although the card is missing. Restoring the card sets it back, so the 5
    // copies are 0 afterwards.
    setStock(store_, 2, 1, 5);
    run("检查书目");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    EXPECT_EQ(isbn(store_, 1), "已有");
    // The restored card is a copy except for its transfer fields: the flag becomes 3 and the
    // transfer time is filled in.
    EXPECT_EQ(WQdb().scalar("select trans_flag from wq_bookinfo where id=2").toString(), "3");
    EXPECT_TRUE(WQdb().scalar("select publish from wq_bookinfo where id=2").isNull());
    EXPECT_FALSE(WQdb().scalar("select trans_time from wq_bookinfo where id=2").isNull());
    EXPECT_EQ(stock(store_, 2, 1), 0);

    WQdb().execSql("delete from wq_bookinfo where id=1");
    // The input is the book id to start from. Card 1 was left alone as 已有 before and comes over
    // now that it has been deleted, quote included.
    run("检查书目", "1");
    EXPECT_EQ(WQdb().scalar("select name from wq_bookinfo where id=1").toString(), "O'Reilly 的书");
    run("检查书目", "x");
    EXPECT_EQ(prompts->lastText(), "起始书目编号不是有效的整数：x");
}

// 检查单价 marks in this database only the own books it holds in the default warehouse: another
// store's stock of the id there, written first, does not count.
TEST_F(MaintenanceTest, PriceCheckMarksOnlyBooksTheOwnStoreHoldsInTheDefaultWarehouse) {
    db::Connection& other = connectedSecond();
    for (int id : {2, 3})
        addBook(other, store_, id, "978753660011" + QString::number(id), {{"price", 12.5}});
    // Book 2 has no own copies in warehouse 1 while B0002 has 5. Stock looked up by book id alone
    // would mark it.
    setStock("B0002", 2, 1, 5);
    addBook(store_, 2, "9787536600112");
    addBook(store_, 3, "9787536600113");
    setStock(store_, 2, 1, 0);
    setStock(store_, 3, 1, 4);
    run("检查单价");
    EXPECT_EQ(prompts->lastText(), "数据处理完毕!");
    // Only book 3, with 4 own copies, gets the mark 6. The sorted subquery fixes the order of the
    // joined text, and coalesce keeps a card without a status visible as a dash.
    EXPECT_EQ(WQdb()
                  .scalar("select list(id || '=' || coalesce(sts, '-'), ' ') from (select * from wq_bookinfo "
                          "where store_no=:s order by id)",
                          {{"s", store_}})
                  .toString()
                  .toStdString(),
              "2=0 3=6");
}

TEST_F(MaintenanceTest, ARefusedCardRestoresNoneAndNamesIt) {
    db::Connection& other = connectedSecond();
    for (int id = 1; id <= 4; ++id)
        addBook(other, store_, id, "978753660011" + QString::number(id), {{"price", id == 3 ? -1.0 : 10.0}});
    // The constraint exists in this database only, so the other one can hold the price of -1 and
    // the refusal comes while card 3 is being inserted.
    WQdb().execSql("alter table wq_bookinfo add constraint ck_test_price check (price >= 0)");
    run("检查书目");
    EXPECT_EQ(prompts->lastText(), "出错书目编号:3");
    // Cards 1 and 2 were acceptable and still must not remain, nor their stock rows, so the
    // restore has to succeed or be undone as a whole.
    EXPECT_EQ(count("select count(*) from wq_bookinfo"), 0);
    EXPECT_EQ(count("select count(*) from wq_libup"), 0);
}

TEST_F(MaintenanceTest, RestoreByDistributionAndByHistory) {
    db::Connection& other = connectedSecond();
    // Another store's distribution to a customer of that id, first: its books are not restored.
    addBook(other, "B0002", 8, "9787536600118");
    other.execSql("insert into wq_sellmemo (store_no, order_no, seq_no, book_id, ctype, client_id) values "
                  "('B0002', 'D1', 1, 8, 'D', 26)");
    addBook(other, store_, 7, "9787536600117");
    addBook(other, store_, 8, "9787536600118");
    other.execSql("insert into wq_sellmemo (store_no, order_no, seq_no, book_id, ctype, client_id) values "
                  "(:s, 'D1', 1, 7, 'D', 26)",
                  {{"s", store_}});
    // The customer id is required here. An empty input is refused as not being a whole number and
    // does not stand for all customers.
    run("按分发单检查书目", "");
    EXPECT_EQ(prompts->lastText(), "客户编号不是有效的整数：");
    run("按分发单检查书目", "26");
    // Cards restored from a distribution carry the flag 1, where 检查书目 sets 3.
    EXPECT_EQ(WQdb().scalar("select trans_flag from wq_bookinfo where id=7").toString(), "1");
    EXPECT_FALSE(hasBook(store_, 8));

    // A purchase line now refers to book 8, whose card is missing here but exists in the other
    // database. That reference alone makes the history routine fetch it.
    addOrder("wq_loading", "wq_loadmemo", store_, "I1", "I", 3, {8}, QDateTime::currentDateTime());
    setStock(store_, 8, 1, 5);
    run("按进销史检查书目");
    EXPECT_TRUE(hasBook(store_, 8));
    // This routine keeps the stock it finds, whereas 检查书目 sets it to 0.
    EXPECT_EQ(stock(store_, 8, 1), 5);
}

} // namespace
