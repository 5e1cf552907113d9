// The imports of the spreadsheet window: titles, title deletion, partners and prepaid money.
#include "retail/DataLoadWork.h"
#include "XlsxSheet.h"
#include "core/BookCodes.h"
#include "core/Counters.h"
#include "core/RunState.h"
#include "retail/Workbook.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

using namespace retail;
using test::XCell;

namespace {

// The fixture writes each sheet to a real xlsx file, loads it through DataLoadWork and reads the
// outcome back with plain SQL. Row numbers come in two forms that must not be mixed: first, last
// and UnmatchedRow::row count from 0 with the header at 0, while LoadResult::FailedRow counts
// sheet rows from 1. A run that stopped with FailedRow 4 is therefore started again with first =
// 3.
class DataLoadWorkTest : public test::DbTest {
protected:
    // Read from the run state at call time, so rows set up here belong to the same store that Run
    // passes to the import. The store number '99999' in the tests plays the other store, whose
    // rows an import has to leave alone.
    QString store() const { return core::G().Gs_StoreNo; }

    // Builds a template from pairs of field name and column, where column 1 is the first cell of a
    // row. The name is used for both text members of the item, which is why the expected messages
    // show it twice, as in "lib(lib)". The cell type follows from the name, and a field without a
    // rule takes the type passed in.
    std::vector<TemplateItem> Tpl(std::initializer_list<std::pair<const char*, int>> fields,
                                  const char* type = "C") {
        std::vector<TemplateItem> out;
        int seq = 1;
        for (const auto& [f, col] : fields) {
            // Set afresh for each field, so an F or D chosen for one column does not carry over to
            // the next.
            QString t = QString::fromLatin1(type);
            const QString name = QString::fromLatin1(f);
            // The contains() test also catches ibdiscount of the partner import, which therefore
            // counts as a number column like the discount of a title.
            if (name == u"price" || name.contains(u"discount") || name == u"premoney")
                t = QStringLiteral("F");
            else if (name == u"publish_date" || name == u"build_date")
                t = QStringLiteral("D");
            out.push_back({seq++, name, name, col, t});
        }
        return out;
    }

    // Runs one import over the given rows and returns its result. Row 0 is the header, so the
    // default range starts at 1, and last is inclusive. A restart passes its own first and, where
    // wanted, last. The unmatched list is handed over as it is, without being cleared here, so a
    // test with several runs has to allow for earlier entries.
    LoadResult Run(const char* kind, const test::XRows& rows, const std::vector<TemplateItem>& tpl,
                   LoadOptions o = {}, int first = 1, int last = -1) {
        // A new file name for each run keeps a second import in the same test from writing over
        // the workbook of the first.
        const QString path = tempPath(QStringLiteral("in%1.xlsx").arg(++files_));
        test::WriteXlsx(path, rows);
        Workbook book;
        book.Open(path, 0);
        // Options left at their defaults work for the fixture's own store; a test that sets
        // StoreNo keeps its value.
        if (o.StoreNo.isEmpty())
            o.StoreNo = store();
        DataLoadWork work(book, tpl, o);
        // With a header and three rows the size is 4 and last becomes 3. A sheet of a header alone
        // gives last = 0, below first = 1, so such a run has no rows and shows what the template
        // check alone reports.
        if (last < 0)
            last = static_cast<int>(rows.size()) - 1;
        const QString k = QString::fromLatin1(kind);
        if (k == u"book")
            return work.LoadBooks(first, last, unmatched);
        if (k == u"delete")
            return work.DeleteBooks(first, last, unmatched);
        if (k == u"client")
            return work.LoadClients(first, last);
        // Both kinds go through LoadCounts and differ in the flag: "count" writes count lines to
        // wq_libup_history, "check" adds to the opening stock fst_lib in wq_libup.
        if (k == u"count" || k == u"check")
            return work.LoadCounts(first, last, k == u"check", errorFile(), unmatched);
        if (k == u"class")
            return work.LoadClassOrders(first, last);
        if (k == u"dist")
            return work.LoadDistCheck(first, last, unmatched);
        // A kind that matches none of the names above ends up here too, so a misspelt kind runs
        // the prepaid import instead of failing.
        return work.LoadPreMoney(first, last, unmatched);
    }

    // A null result turns into 0, so a sum over no rows reads the same as a sum of zero.
    int Count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    // The column name is put into the statement text because a bound parameter can only stand for
    // a value. The search goes by name alone, across stores: where two stores hold a title of the
    // same name, the tests select with store_no instead.
    QVariant Book(const QString& name, const char* column) {
        return WQdb().scalar(
            QStringLiteral("select %1 from wq_bookinfo where name=:n").arg(QLatin1String(column)),
            {{QStringLiteral("n"), name}});
    }
    // Gives 0 both for a stock row holding zero and for no stock row at all. Tests that need to
    // tell the two apart count the rows of wq_libup.
    int Stock(int bookId, int lib = 1) {
        return WQdb()
            .scalar(
                QStringLiteral("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l"),
                {{QStringLiteral("s"), store()}, {QStringLiteral("b"), bookId}, {QStringLiteral("l"), lib}})
            .toInt();
    }
    // Reads the id counter without drawing from it, so a comparison of two readings shows what an
    // import reserved in between.
    int MaxId(const char* ctype) {
        return WQdb()
            .scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"),
                    {{QStringLiteral("c"), QLatin1String(ctype)}})
            .toInt();
    }

    // The path is the same at each call within a test, so the file a run wrote can be opened, or
    // its absence checked, afterwards.
    QString errorFile() const { return tempPath(QStringLiteral("盘点导入异常记录.txt")); }
    // Stores a title at the fixed price 10, which the class order test relies on when it matches
    // by name and price. Without st the title belongs to the fixture's store. The id is given by
    // the caller and the counter in wq_maxid is not touched here.
    void AddBook(int id, const char* isbn, const char* name, const char* selfNo = "",
                 const char* st = nullptr) {
        WQdb().execSql(
            "insert into wq_bookinfo (store_no,id,isbn,name,self_no,price) values (:s,:id,:i,:n,:sn,10)",
            {{"s", st ? QString::fromLatin1(st) : store()},
             {"id", id},
             {"i", QString::fromUtf8(isbn)},
             {"n", QString::fromUtf8(name)},
             {"sn", QString::fromUtf8(selfNo)}});
    }

    // Filled by the imports that can meet a row without a partner in the database. It lives as
    // long as the test, not as long as a single run.
    std::vector<UnmatchedRow> unmatched;
    int files_ = 0;
};

// These captions are not what ties a cell to a field: the template's column numbers do that. Tests
// can thus use a seventh column with no caption, or read a summary from the column headed 折扣.
const test::XRows kHeader = {{"ISBN", "书名", "定价", "库存", "折扣", "出版日期"}};

// Puts the header in front, so the first row passed in has index 1 and is reported as sheet row 2.
test::XRows With(std::initializer_list<std::vector<XCell>> rows) {
    test::XRows out = kHeader;
    out.insert(out.end(), rows);
    return out;
}

} // namespace

// Each row writes the same kind of figure in another way. The discounts 0.75 formatted as a
// percentage, 75 and 7.5 all become 0.75, and 10 becomes 1.0, that is, no reduction. The dates
// 2024, "2024.5" and a real date cell become 1 March 2024, 1 May 2024 and 9 July 2023, each at
// 12:00.
TEST_F(DataLoadWorkTest, TitlesAreInsertedWithTheirStockDiscountsAndDates) {
    const auto tpl = Tpl({{"isbn", 1},
                          {"name", 2},
                          {"price", 3},
                          {"lib", 4},
                          {"discount", 5},
                          {"publish_date", 6},
                          {"remark", 7}});
    // Taken before the run so that the checks below hold whatever value the counter starts from.
    const int before = MaxId("BOOKINFO");
    const LoadResult r =
        Run("book",
            With({{9787111213147.0, "数据库系统", 45.5, 5, XCell(0.75, "0%"), 2024, "'; drop table x;--"},
                  {"7-115-00081-6", "O'Brien 文集", 12, 0, 75, "2024.5", "100%"},
                  {"", "无号", 1, 2, 7.5, QDate(2023, 7, 9), "a'b"},
                  {"9787040000000", "百分之十", XCell(), XCell(), 10, XCell()}}),
            tpl);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 4);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 4);
    EXPECT_DOUBLE_EQ(Book("数据库系统", "discount").toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(Book("OBrien 文集", "discount").toDouble(), 0.75); // quotes leave the name
    EXPECT_DOUBLE_EQ(Book("无号", "discount").toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(Book("百分之十", "discount").toDouble(), 1.0);
    // The text has a quote, a semicolon and a comment sign in it, so it can only come back
    // unchanged if it reached the database as a value and not as part of a statement.
    EXPECT_EQ(Book("数据库系统", "remark").toString(), "'; drop table x;--"); // other texts stay as written
    EXPECT_EQ(Book("OBrien 文集", "remark").toString(), "100%");
    EXPECT_EQ(Book("无号", "remark").toString(), "a'b");
    EXPECT_EQ(Book("数据库系统", "publish_date").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    EXPECT_EQ(Book("OBrien 文集", "publish_date").toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    EXPECT_EQ(Book("无号", "publish_date").toDateTime(), QDateTime(QDate(2023, 7, 9), QTime(12, 0)));
    EXPECT_TRUE(Book("百分之十", "publish_date").isNull()); // an empty date cell stores no date
    // The cell held a number, so this also checks that thirteen digits come out in full, with no
    // exponent and no decimal part. The trim takes off padding a fixed-width column may add.
    EXPECT_EQ(Book("数据库系统", "isbn").toString().trimmed(), "9787111213147");
    EXPECT_EQ(Book("OBrien 文集", "isbn").toString().trimmed(), "7-115-00081-6"); // 标准 keeps the dashes
    EXPECT_FALSE(Book("数据库系统", "name_jp").toString().trimmed().isEmpty());
    const int id = Book("数据库系统", "id").toInt();
    EXPECT_GT(id, before);
    EXPECT_EQ(Stock(id), 5);
    EXPECT_EQ(Stock(Book("无号", "id").toInt()), 2);
    EXPECT_GE(MaxId("BOOKINFO"), before + 4); // the range was reserved before the first row
}

// A title is found by store, ISBN, name and price together. Found titles count in LibUpdated and
// new ones in Written, and the stock shows which path was taken: 5 on insertion, 3 after the
// second run replaced it, then 3 + 4 = 7 with AddLib.
TEST_F(DataLoadWorkTest, AFoundTitleTakesTheRowsQuantityOrAddsItWhenAsked) {
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}});
    // Another store's title of the same ISBN, name and price is not found here.
    WQdb().execSql("insert into wq_bookinfo (store_no,id,isbn,name,price) "
                   "values ('99999',77,'9787111213147','数据库系统',45.5)");
    ASSERT_FALSE(Run("book", With({{"9787111213147", "数据库系统", 45.5, 5}}), tpl).Stopped);
    // Selected with store_no because the other store holds a title of the same name, which Book()
    // could return instead.
    const int id =
        WQdb()
            .scalar("select id from wq_bookinfo where store_no=:s and name='数据库系统'", {{"s", store()}})
            .toInt();
    ASSERT_NE(id, 0);
    LoadResult r = Run("book", With({{"9787111213147", "数据库系统", 45.5, 3}}), tpl);
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(r.LibUpdated, 1);
    EXPECT_EQ(Stock(id), 3);
    LoadOptions add;
    add.AddLib = true;
    Run("book", With({{"9787111213147", "数据库系统", 45.5, 4}}), tpl, add);
    EXPECT_EQ(Stock(id), 7);
    // Another price is another title.
    r = Run("book", With({{"9787111213147", "数据库系统", 50, 1}}), tpl);
    EXPECT_EQ(r.Written, 1);
    // The two are the titles at 45.5 and at 50; the other store's copy is left out of the count.
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where store_no=:s", {{"s", store()}}), 2);
    // An empty price cell looks for the title without a price, not for any price.
    r = Run("book", With({{"9787111213147", "数据库系统", XCell(), 2}}), tpl);
    EXPECT_EQ(r.Written, 1);
    // An empty price is stored as 0, and the run below searches with the same 0. That is how the
    // second import of the row finds the title and updates its stock instead of adding yet another
    // one.
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where price=0"), 1);
    EXPECT_EQ(Count("select count(*) from wq_libup where store_no='99999'"), 0);
    r = Run("book", With({{"9787111213147", "数据库系统", XCell(), 2}}), tpl);
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(r.LibUpdated, 1);
}

// Zeroing happens before the first row and stays in force when a later row stops the run: the old
// title goes from 9 to 0 while 甲, written after the zeroing, keeps its 4. The restart must leave
// AllLib off, since zeroing again would wipe the 4 that the first run stored.
TEST_F(DataLoadWorkTest, ZeroingABadRowAndTheRestartKeepTheEarlierRows) {
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}});
    // Another store's stock in the warehouse of the same number is not zeroed.
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib) values ('99999',1,1,8)");
    ASSERT_FALSE(Run("book", With({{"111", "旧书", 1, 9}}), tpl).Stopped);
    const int old = Book("旧书", "id").toInt();
    LoadOptions zero;
    zero.AllLib = true;
    const test::XRows rows = With({{"222", "甲", 1, 4}, {"333", "乙", 1, "五本"}, {"444", "丙", 1, 6}});
    LoadResult r = Run("book", rows, tpl, zero);
    EXPECT_TRUE(r.StockZeroed);
    ASSERT_TRUE(r.Stopped);
    // The bad cell is in the row with index 2, which is sheet row 3. The one written row before it
    // is kept, and the row after it is not reached.
    EXPECT_EQ(r.FailedRow, 3);
    EXPECT_TRUE(r.Message.contains("五本")) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Stock(old), 0);
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where store_no='99999'").toInt(), 8);
    EXPECT_EQ(Stock(Book("甲", "id").toInt()), 4);
    EXPECT_TRUE(Book("乙", "id").isNull());
    // The clerk mends the cell and starts again at the failed row; the window has unticked zeroing.
    r = Run("book", With({{"222", "甲", 1, 4}, {"333", "乙", 1, 5}, {"444", "丙", 1, 6}}), tpl, {}, 2, 3);
    ASSERT_FALSE(r.Stopped);
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(Stock(Book("甲", "id").toInt()), 4);
    EXPECT_EQ(Stock(Book("乙", "id").toInt()), 5);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where name='甲'"), 1);
}

// With an id column the title is looked up by id within the store. Id 500 exists here and is
// updated, which changes its trans_flag from 1 to 2; id 900 exists only elsewhere and is inserted
// under that same id. Written counts the inserted title alone, hence 1.
TEST_F(DataLoadWorkTest, AnIdColumnUpdatesKnownTitlesAndMarksThemForTheOtherStores) {
    const auto tpl = Tpl({{"id", 1}, {"isbn", 2}, {"name", 3}, {"price", 4}});
    // Id 900 is only another store's: here it is a new title, the other store's keeps its name;
    // its title of id 500 keeps its name too.
    WQdb().execSql(
        "insert into wq_bookinfo (store_no,id,isbn,name,price) values ('99999',900,'2','外店书',5)");
    WQdb().execSql(
        "insert into wq_bookinfo (store_no,id,isbn,name,price) values ('99999',500,'3','外店旧名',5)");
    WQdb().execSql(
        "insert into wq_bookinfo (store_no,id,isbn,name,price,trans_flag) values (:s,500,'1','旧名',9,'1')",
        {{"s", store()}});
    const LoadResult r = Run(
        "book", {{"编号"}, {500, "9787111213147", "新名", XCell()}, {900, "9787111213148", "新书", 3}}, tpl);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Book("新名", "id").toInt(), 500);
    EXPECT_DOUBLE_EQ(Book("新名", "price").toDouble(), 9); // an empty price keeps the price
    EXPECT_EQ(Book("新名", "trans_flag").toString(), "2");
    EXPECT_EQ(Book("新书", "id").toInt(), 900);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where store_no=:s and id=900", {{"s", store()}}), 1);
    EXPECT_EQ(Book("外店书", "store_no").toString(), "99999");
    EXPECT_EQ(Book("外店旧名", "store_no").toString(), "99999");
    // An id taken from the sheet must lift the counter as well. If the counter stayed below 900, a
    // title saved later could be handed an id that is already in use.
    EXPECT_GE(MaxId("BOOKINFO"), 900);
}

// The second connection draws an id before the import and another one after it. The three imported
// ids have to lie strictly between the two, which holds only if the import takes its ids from the
// same counter and not from the highest id in the table.
TEST_F(DataLoadWorkTest, ATitleSavedElsewhereNeverGetsAnImportedId) {
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}});
    auto other = secondConnection(QStringLiteral("other"));
    const int before = core::NewMaxIdOn(*other, QStringLiteral("BOOKINFO"));
    ASSERT_FALSE(Run("book", With({{"1", "一"}, {"2", "二"}, {"3", "三"}}), tpl).Stopped);
    const int after = core::NewMaxIdOn(*other, QStringLiteral("BOOKINFO"));
    for (const char* n : {"一", "二", "三"}) {
        const int id = Book(QString::fromUtf8(n), "id").toInt();
        EXPECT_GT(id, before);
        EXPECT_LT(id, after);
    }
}

// The template check comes before any row is read, so FailedRow stays 0 and the table stays empty.
// It refuses a template without a title name, a column the table does not have, the store column
// that the import sets itself, and a search field with no column.
TEST_F(DataLoadWorkTest, TemplatesThatWouldWriteWrongColumnsAreRefusedBeforeAnyRow) {
    struct Case {
        std::vector<TemplateItem> tpl;
        const char* message;
    } cases[] = {
        {Tpl({{"isbn", 1}}), "书名的列数不能为0"},
        {Tpl({{"name", 2}, {"isbn", 1}, {"nosuch", 3}}), "nosuch"},
        {Tpl({{"name", 2}, {"isbn", 1}, {"store_no", 3}}), "store_no"},
        {Tpl({{"name", 2}, {"isbn", 1}, {"price = 0, ctype", 3}}), "price = 0, ctype"},
        {Tpl({{"name", 2}}), "选上了：检索ISBN，ISBN列数不能为0"},
    };
    for (const Case& c : cases) {
        const LoadResult r = Run("book", With({{"1", "书", 1}}), c.tpl);
        EXPECT_TRUE(r.Stopped);
        EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.message))) << r.Message.toStdString();
        EXPECT_EQ(r.FailedRow, 0);
    }
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 0);
    LoadOptions none;
    // With the three searches off there is no way to tell a known title from a new one, so the run
    // is refused although the template itself is complete.
    none.IsbnName = none.BookName = none.SelfNoName = false;
    EXPECT_EQ(Run("book", With({{"1", "书"}}), Tpl({{"isbn", 1}, {"name", 2}}), none).Message,
              "检索书名/ISBN/自编号必须选一项");
}

// The first three formats take the ISBN out of a longer cell: dashes go, and so does what follows
// the slash or the last digit group. The fourth builds it from 7, the publisher number 302 and the
// title number filled up to five digits, 04324. The weights 10 down to 2 give 157, which leaves 3
// when divided by 11, so the check digit is 11 - 3 = 8 and the result is 7302043248.
TEST_F(DataLoadWorkTest, FileFormatsRebuildTheIsbn) {
    struct Case {
        const char* format;
        const char* pubNo;
        const char* cell;
        const char* stored;
    } cases[] = {
        {"图书馆", "", "7-80536-736-1/T.14", "7805367361"},
        {"人民邮电", "115", "7-115-00081-6", "7115000816"},
        {"标准书号", "", "978-7-111-21314-7-X", "9787111213147"},
        {"清华大学", "302", "4324", "7302043248"},
    };
    int n = 0;
    for (const Case& c : cases) {
        LoadOptions o;
        o.FileFormat = QString::fromUtf8(c.format);
        o.PubNo = QString::fromUtf8(c.pubNo);
        // A name of its own for each case means that a title stored by an earlier case is not
        // found again, and that Book() reads the right one.
        const QString name = QStringLiteral("格式%1").arg(++n);
        const LoadResult r = Run("book", With({{c.cell, name}}), Tpl({{"isbn", 1}, {"name", 2}}), o);
        ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
        EXPECT_EQ(Book(name, "isbn").toString().trimmed(), QString::fromUtf8(c.stored)) << c.format;
    }
    LoadOptions bad;
    bad.FileFormat = QStringLiteral("电子工业");
    bad.PubNo = QStringLiteral("5053");
    // Letters cannot be turned into a title number, so the run stops instead of storing a wrong
    // ISBN. The bad row is the first after the header and is reported as row 2.
    const LoadResult r = Run("book", With({{"TPX", "坏码"}}), Tpl({{"isbn", 1}, {"name", 2}}), bad);
    EXPECT_TRUE(r.Stopped);
    EXPECT_TRUE(r.Message.startsWith("生成ISBN出错:行数:2")) << r.Message.toStdString();
}

// Both stores get a title with the same id 7, along with stock and an open count line. Deleting by
// id must therefore also filter by store in each of the three tables. Id 8 names no title: it is
// listed as unmatched, is not counted in Written and leaves nothing in the queue table.
TEST_F(DataLoadWorkTest, BatchDeletionKeepsOtherStoresAndQueuesOnlyRealDeletes) {
    for (const char* s : {"mine", "other"}) {
        const QString st = QString::fromLatin1(s) == u"mine" ? store() : QStringLiteral("99999");
        WQdb().execSql("insert into wq_bookinfo (store_no,id,name) values (:s,7,'书')", {{"s", st}});
        WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib) values (:s,7,1,3)", {{"s", st}});
        WQdb().execSql("insert into wq_libup_history (store_no,book_id,lib_no,lib,lib_low,sts) "
                       "values (:s,7,1,3,3,'9')",
                       {{"s", st}});
    }
    // Emptied after the setup, so that the queue rows counted below can only come from the
    // deletion.
    WQdb().execSql("delete from jx_uptbooklist");
    const LoadResult r = Run("delete", {{"编号"}, {7}, {8}}, Tpl({{"book_id", 1}}));
    ASSERT_FALSE(r.Stopped);
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where store_no=:s", {{"s", store()}}), 0);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where store_no='99999'"), 1);
    EXPECT_EQ(Count("select count(*) from wq_libup where store_no='99999'"), 1);
    EXPECT_EQ(Count("select count(*) from wq_libup_history where store_no='99999'"), 1);
    EXPECT_EQ(Count("select count(*) from wq_libup_history where store_no=:s", {{"s", store()}}), 0);
    EXPECT_EQ(Count("select count(*) from jx_uptbooklist where book_id=8"), 0);
    EXPECT_GT(Count("select count(*) from jx_uptbooklist where book_id=7 and ctype='1'"), 0);
    ASSERT_EQ(unmatched.size(), 1u);
    EXPECT_EQ(unmatched[0].isbn, "书目编号:8");
}

// A partner already known by name is left as it is, which makes a second import of the same sheet
// harmless. For members the name search is switched off here, and the member number decides
// instead: M001 belongs to a member of another store, and still the row of 乙 is not stored,
// because the number has to be unique across stores.
TEST_F(DataLoadWorkTest, PartnersAreImportedOnceAndMembersKeepUniqueNumbers) {
    const auto tpl = Tpl({{"name", 1}, {"phone", 2}, {"build_date", 3}});
    const test::XRows rows = {{"名称"}, {"新华书店", "010-1", XCell()}, {"O'Neil 书社", "", "2020/5/6"}};
    const int before = MaxId("CLIENT");
    LoadResult r = Run("client", rows, tpl);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 2);
    // An empty date cell gives a partner the fixed default of 1 January 2005, 01:00. This differs
    // from titles, where an empty publishing date is stored as null.
    EXPECT_EQ(WQdb().scalar("select build_date from wq_client where name='新华书店'").toDateTime(),
              QDateTime(QDate(2005, 1, 1), QTime(1, 0)));
    EXPECT_EQ(WQdb().scalar("select ctype from wq_client where name='新华书店'").toString(), "P");
    const int after = MaxId("CLIENT");
    EXPECT_GE(after, before + 2);
    r = Run("client", rows, tpl);
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(MaxId("CLIENT"), after); // nothing inserted, no ids reserved
    EXPECT_EQ(Count("select count(*) from wq_client where name='新华书店'"), 1);

    WQdb().execSql(
        "insert into wq_client (store_no,id,ctype,name,member_no) values ('99999',4000,'M','甲','M001')");
    LoadOptions members;
    members.ClientType = QStringLiteral("M");
    members.QueryClient = false;
    r = Run("client", {{"名称"}, {"乙", "M001"}, {"丙", "M002"}}, Tpl({{"name", 1}, {"member_no", 2}}),
            members);
    // The one row written is 丙 with M002, whose number was free.
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Count("select count(*) from wq_client where member_no='M001'"), 1);
    EXPECT_EQ(Run("client", rows, Tpl({{"phone", 2}})).Message, "名称的列数不能为0");
}

// Money is booked row by row and kept when a later row stops the run, so starting again at the
// failed row books nothing twice: 10 and 20 come from the first run, 30 and 40 from the second,
// 100 in all. Starting from row 1 would book the first two again.
TEST_F(DataLoadWorkTest, PrepaidMoneyIsBookedOnceAcrossARestart) {
    // Another store's member under the number no member here has: the row stays unmatched.
    WQdb().execSql(
        "insert into wq_client (store_no,id,ctype,name,member_no) values ('99999',109,'M','外店','M9')");
    for (int i = 1; i <= 4; ++i)
        WQdb().execSql(
            "insert into wq_client (store_no,id,ctype,name,member_no) values (:s,:id,'M','会员',:m)",
            {{"s", store()}, {"id", 100 + i}, {"m", QStringLiteral("M%1").arg(i)}});
    const auto tpl = Tpl({{"member_no", 1}, {"premoney", 2}});
    // By index: 3 is the cell that stops the first run, 5 is a number no member of this store has,
    // and 6 is a member with an empty amount, which is passed over without a booking and without
    // an entry in the list.
    test::XRows rows = {{"会员号", "金额"}, {"M1", 10}, {"M2", 20},     {"M3", "二十"},
                        {"M4", 40},         {"M9", 5},  {"M1", XCell()}};
    LoadResult r = Run("premoney", rows, tpl);
    ASSERT_TRUE(r.Stopped);
    EXPECT_EQ(r.FailedRow, 4);
    EXPECT_EQ(Count("select count(*) from jx_payother"), 2);
    rows[3][1] = XCell(30);
    // FailedRow is 4 and the row has index 3, hence the minus one; last stays at its default and
    // takes in the rest of the sheet.
    r = Run("premoney", rows, tpl, {}, r.FailedRow - 1);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(Count("select count(*) from jx_payother"), 4);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where ctype='M'").toDouble(), 100);
    EXPECT_EQ(Count("select count(*) from jx_payother where client_id=109"), 0);
    ASSERT_EQ(unmatched.size(), 1u);
    // For this kind the list carries the member number in isbn and the amount as text in name. The
    // row is the index 5, not the sheet row 6.
    EXPECT_EQ(unmatched[0].isbn, "M9");
    EXPECT_EQ(unmatched[0].name, "5");
    EXPECT_EQ(unmatched[0].row, 5);
}

// The first count line of a title gets count minus stock as its low figure, 5 - 3 = 2. Once a line
// is open, the low figure of a further line is its own count, 4. Taking in the other store's rows
// would show at once: its stock of 100 would give 5 - 100 = -95.
TEST_F(DataLoadWorkTest, CountLinesTakeTheirLowFigureFromStockOrTheOpenCount) {
    AddBook(1, "9787111213147", "数据库", "S-01");
    AddBook(2, "9787111213148", "网络");
    AddBook(3, "9787111213149", "外店书", "", "99999");
    // Another store's stock and open count of the same title id, stored first, play no part.
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib) values ('99999',1,1,100)");
    WQdb().execSql("insert into wq_libup_history (store_no,book_id,lib_no,lib,lib_low,sts) "
                   "values ('99999',1,1,7,7,'9')");
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib) values (:s,1,1,3)", {{"s", store()}});
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}, {"lib", 3}});
    // With the name search off, the empty name cells do not matter and the ISBN decides alone. The
    // name 外店书 in the sheet is then not used for the search either, and so is not written to the
    // error file.
    LoadOptions byIsbn;
    byIsbn.BookName = false;
    const LoadResult r = Run("count",
                             {{"ISBN", "书名", "盘点数"},
                              {"9787111213147", "", 5},
                              {"S-01", "", 4},                // the own number found through 检索ISBN
                              {"9787111213148", "", XCell()}, // no count: skipped, not logged
                              {"9787111213149", "外店书", 1}, // another store's title is not found
                              {"000", "无此书", 2}},
                             tpl, byIsbn);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    // Of the five rows, two are counted, one has no quantity and two find no title.
    EXPECT_EQ(r.Written, 2);
    // Ordered by row_id so that the lines come in the order in which the sheet rows were written;
    // the second low figure depends on the first line being there.
    db::Query q = WQdb().exec(
        "select lib,lib_low,sts,lib_no from wq_libup_history where store_no=:s and book_id=1 order by row_id",
        {{"s", store()}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    EXPECT_EQ(q.value(1).toInt(), 2); // count - stock
    EXPECT_EQ(q.value(2).toString(), "9");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 4); // the open count line exists now
    q.finish();
    QFile log(errorFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QString text = QStringDecoder("GBK").decode(bytes);
    EXPECT_TRUE(text.startsWith("导入时间:")) << text.toStdString();
    // Only the fields the search used are written: the name was not searched.
    EXPECT_TRUE(text.contains("未检索到资料\n9787111213149::\n000::\n")) << text.toStdString();
    EXPECT_FALSE(bytes.contains(QStringLiteral("无此书").toUtf8())); // GBK, not UTF-8
    EXPECT_FALSE(text.contains("9787111213148"));
}

// With a title id in the sheet no search takes place, and so no error file is made. The row
// without an id is passed over. The row with warehouse 2, which belongs to another store, stops
// the run at sheet row 4; the line before it stays, and the last row is not reached.
TEST_F(DataLoadWorkTest, CountsByIdWriteNoErrorFileAndRefuseOtherStoresWarehouses) {
    AddBook(1, "1", "甲");
    WQdb().execSql("insert into wq_lib_info (id,lib_name,store_no) values (2,'外店仓','99999')");
    const auto tpl = Tpl({{"book_id", 1}, {"lib", 2}, {"lib_no", 3}});
    LoadResult r = Run("count", {{"编号"}, {1, 3, 1}, {XCell(), 4, 1}, {1, 5, 2}, {1, 6, 1}}, tpl);
    EXPECT_FALSE(QFile::exists(errorFile()));
    ASSERT_TRUE(r.Stopped);
    EXPECT_EQ(r.FailedRow, 4);
    EXPECT_TRUE(r.Message.contains("仓号2")) << r.Message.toStdString();
    EXPECT_EQ(Count("select count(*) from wq_libup_history"), 1);
    // A sheet of a header alone is enough here, since the template is checked before the rows. The
    // same column is named 盘点数 in a count and 库存 in a stock check.
    EXPECT_EQ(Run("count", {{"编号"}}, Tpl({{"book_id", 1}})).Message, "[盘点数]列数不能为0!");
    EXPECT_EQ(Run("check", {{"编号"}}, Tpl({{"book_id", 1}})).Message, "[库存]列数不能为0!");
    LoadOptions self;
    self.SelfNoName = true;
    EXPECT_EQ(Run("count", {{"x"}}, Tpl({{"isbn", 1}, {"name", 2}, {"lib", 3}}), self).Message,
              "选上了：检索自编号，自编号列数不能为0");
}

// A title id of the sheet that names no title of this store (none anywhere, or another store's,
// stored first) is skipped and named in the list, in each import that takes one: the store's stock
// and open count gain nothing for it and the other store's rows stay as they were.
TEST_F(DataLoadWorkTest, TitleIdsOfNoTitleOfTheStoreAreSkippedAndNamed) {
    AddBook(50, "9787000000050", "外店书", "", "99999");
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib,fst_lib) values ('99999',50,1,9,9)");
    WQdb().execSql("insert into wq_libup_history (store_no,book_id,lib_no,lib,lib_low,sts) "
                   "values ('99999',50,1,9,9,'9')");
    AddBook(1, "9787000000001", "本店书");
    // Agrees with the last distribution row in quantity and warehouse, so that this row adds no
    // remark about a difference to the unmatched list and its size stays 2.
    WQdb().execSql("insert into wq_sellmemo (store_no,order_no,seq_no,book_id,book_num,lib_no) "
                   "values (:s,'D001',1,1,4,1)",
                   {{"s", store()}});
    // Gives 2 as long as the other store's stock row and count row both exist with their figures
    // unchanged; a changed or deleted row lowers the sum.
    const auto otherStoresRows = [this] {
        return Count("select count(*) from wq_libup where store_no='99999' and book_id=50 and lib=9 and "
                     "fst_lib=9") +
               Count("select count(*) from wq_libup_history where store_no='99999' and book_id=50 and lib=9");
    };
    // Stock rows and count lines of a title under this store, taken together. A result of 0 shows
    // that neither table gained a row for the skipped id.
    const auto ownRowsOf = [this](int bookId) {
        return Count("select count(*) from wq_libup where store_no=:s and book_id=:b",
                     {{"s", store()}, {"b", bookId}}) +
               Count("select count(*) from wq_libup_history where store_no=:s and book_id=:b",
                     {{"s", store()}, {"b", bookId}});
    };
    const struct {
        const char* kind;
        test::XRows sheet;
        std::vector<TemplateItem> tpl;
    } cases[] = {
        {"count", {{"书目编号", "盘点数"}, {777, 4}, {50, 4}, {1, 4}}, Tpl({{"book_id", 1}, {"lib", 2}})},
        {"check", {{"书目编号", "库存"}, {777, 4}, {50, 4}, {1, 4}}, Tpl({{"book_id", 1}, {"lib", 2}})},
        {"dist",
         {{"单号", "序号", "数量", "仓号", "书目编号"},
          {"D001", 1, 4, 1, 777},
          {"D001", 1, 4, 1, 50},
          {"D001", 1, 4, 1, 1}},
         Tpl({{"order_no", 1}, {"seq_no", 2}, {"book_num", 3}, {"lib_no", 4}, {"book_id", 5}})},
    };
    // What the rows of title 1 hold: the count lines' figures and the opening stock.
    const auto ownFigures = [this] {
        return Count("select coalesce(sum(lib),0) from wq_libup_history where store_no=:s and book_id=1",
                     {{"s", store()}}) +
               Count("select coalesce(sum(fst_lib),0) from wq_libup where store_no=:s and book_id=1",
                     {{"s", store()}});
    };
    for (const auto& c : cases) {
        // The checks below look at positions 0 and 1, so entries of the case before must be gone.
        unmatched.clear();
        const int before = ownFigures();
        const LoadResult r = Run(c.kind, c.sheet, c.tpl);
        ASSERT_FALSE(r.Stopped) << c.kind << r.Message.toStdString();
        EXPECT_EQ(r.Written, 1) << c.kind;
        ASSERT_EQ(unmatched.size(), 2u) << c.kind;
        EXPECT_EQ(unmatched[0].row, 1) << c.kind;
        // These imports put the id into name, whereas the deletion of titles puts the same text
        // into isbn.
        EXPECT_EQ(unmatched[0].name, "书目编号:777") << c.kind;
        EXPECT_EQ(unmatched[1].row, 2) << c.kind;
        EXPECT_EQ(unmatched[1].name, "书目编号:50") << c.kind;
        EXPECT_EQ(ownRowsOf(777), 0) << c.kind;
        EXPECT_EQ(ownRowsOf(50), 0) << c.kind;
        EXPECT_EQ(ownFigures(), before + 4) << c.kind; // the store's own title is taken
        EXPECT_EQ(otherStoresRows(), 2) << c.kind;
    }
    EXPECT_FALSE(QFile::exists(errorFile())); // named in the list, not the search's error file
}

// Both checks add to fst_lib and leave what is there: 2 + 5 = 7 after the stock check, then 7 + 10
// = 17 in warehouse 1 after the distribution check. The current stock of 3 plays no part.
// Warehouse 2 had no stock row for the title and ends with 8.
TEST_F(DataLoadWorkTest, StockAndDistributionChecksAddToTheOpeningStock) {
    AddBook(1, "9787111213147", "数据库");
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib,fst_lib) values (:s,1,1,3,2)",
                   {{"s", store()}});
    LoadOptions byIsbn;
    byIsbn.BookName = false;
    LoadResult r =
        Run("check", {{"ISBN", "库存"}, {"9787111213147", 5}}, Tpl({{"isbn", 1}, {"lib", 2}}), byIsbn);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(WQdb().scalar("select fst_lib from wq_libup where book_id=1 and lib_no=1").toInt(), 7);

    WQdb().execSql("insert into wq_lib_info (id,lib_name,store_no) values (2,'二号仓',:s)", {{"s", store()}});
    // Another store's line D002/3 does not answer this store's row.
    WQdb().execSql("insert into wq_sellmemo (store_no,order_no,seq_no,book_id,book_num,lib_no) "
                   "values ('99999','D002',3,1,1,1)");
    WQdb().execSql("insert into wq_sellmemo (store_no,order_no,seq_no,book_id,book_num,lib_no) "
                   "values (:s,'D001',1,1,10,1)",
                   {{"s", store()}});
    // The sheet has no title id here, so the title comes from the order line found by order number
    // and sequence number. The first row differs from that line in quantity, 8 against 10, and in
    // warehouse, yet its 8 copies are still booked, in the warehouse the sheet names.
    r = Run("dist", {{"单号"}, {"D001", 1, 8, 2}, {"D001", 1, 10, 1}, {"D002", 3, 1, 1}},
            Tpl({{"order_no", 1}, {"seq_no", 2}, {"book_num", 3}, {"lib_no", 4}}));
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(WQdb().scalar("select fst_lib from wq_libup where book_id=1 and lib_no=2").toInt(), 8);
    EXPECT_EQ(WQdb().scalar("select fst_lib from wq_libup where book_id=1 and lib_no=1").toInt(), 17);
    ASSERT_EQ(unmatched.size(), 2u);
    EXPECT_EQ(unmatched[0].name, "D001:1仓号改变"); // warehouse and quantity differ: listed once
    EXPECT_EQ(unmatched[1].name, "D002:3没有记录");
}

// The rows of a run become lines of one order, numbered from 0. A row that matches no title is
// kept with book id 0 and "*" as its ISBN, and a class unknown to this store gets class id 0. An
// empty department takes over the one above it, so 计算机系 reaches down to the last line.
TEST_F(DataLoadWorkTest, ClassOrdersBecomeOneTemporaryOrderOrNothing) {
    // Stored first and equal in name and price, so a search that ignored the store could pick id 5
    // instead of 1.
    AddBook(5, "9787000000005", "数据库", "", "99999"); // another store's title of the name and price
    AddBook(1, "9787111213147", "数据库");              // price 10
    AddBook(2, "9787111213148", "网络", "", "99999");
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values (:s,300,'C','一班')",
                   {{"s", store()}});
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name) values ('99999',301,'C','二班')");
    auto tpl = Tpl({{"class_name", 1}, {"department", 2}, {"book_name", 3}, {"price", 4}, {"remark", 5}});
    const LoadResult r = Run("class",
                             {{"班级"},
                              {"一班", "计算机系", "数据库", 10, "'%;--"},
                              {"一班", XCell(), "数据库", 12},     // another price: not matched
                              {"二班", XCell(), XCell(), 1},       // no title name: skipped
                              {"二班", XCell(), "网络", XCell()}}, // another store's title and class
                             tpl);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 3);
    db::Query q = WQdb().exec("select seq_no,department,book_id,price,isbn,class_id,ctype,remark,order_no "
                              "from jx_classorder order by seq_no");
    struct Line {
        int seq;
        const char* department;
        int bookId;
        double price;
        const char* isbn;
        int classId;
    } expected[] = {
        {0, "计算机系", 1, 10, "9787111213147", 300},
        {1, "计算机系", 0, 12, "*", 300},
        {2, "计算机系", 0, 0, "*", 0},
    };
    QString orderNo;
    for (const Line& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.seq);
        EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(e.department));
        EXPECT_EQ(q.value(2).toInt(), e.bookId) << e.seq;
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), e.price);
        EXPECT_EQ(q.value(4).toString().trimmed(), QString::fromUtf8(e.isbn));
        EXPECT_EQ(q.value(5).toInt(), e.classId) << e.seq;
        EXPECT_EQ(q.value(6).toString().trimmed(), "Y");
        // The order number is made up during the run, so it is taken from the first line and the
        // others are compared with it.
        if (orderNo.isEmpty())
            orderNo = q.value(8).toString();
        EXPECT_EQ(q.value(8).toString(), orderNo);
    }
    q.finish();
    EXPECT_EQ(WQdb().scalar("select remark from jx_classorder where seq_no=0").toString(), "'%;--");

    // A failing row writes nothing of the run.
    const LoadResult bad =
        Run("class", {{"班级"}, {"一班", "系", "数据库", 10}, {"一班", "系", "网络", "十元"}}, tpl);
    EXPECT_TRUE(bad.Stopped);
    EXPECT_TRUE(bad.Message.contains("第3行")) << bad.Message.toStdString();
    // Still the three lines of the first run. The good row before the bad one was not kept, unlike
    // in the imports that work row by row.
    EXPECT_EQ(Count("select count(*) from jx_classorder"), 3);
    EXPECT_EQ(Run("class", {{"x"}}, Tpl({{"class_name", 1}})).Message, "书名/班级名称 列数不能为0!");
}

// A cell a kind cannot take stops the run at its row with a message naming the row, the column
// and the cell; the row-by-row kinds keep the rows before it, the whole-range kind keeps nothing.
TEST_F(DataLoadWorkTest, ABadCellStopsEachKindAtItsRowNamingTheColumn) {
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name,member_no) values (:s,101,'M','会员','M1')",
                   {{"s", store()}});
    AddBook(1, "9787111213147", "数据库");
    struct Case {
        const char* kind;
        test::XRows rows;
        std::vector<TemplateItem> tpl;
        const char* message;
        int failedRow;
        int written;
    } cases[] = {
        {"book", With({{"111", "甲", 1, 4}, {"222", "乙", 1, "五本"}}),
         Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}}), "第3行lib(lib)的内容\"五本\"不是整数", 3,
         1},
        {"book", With({{"111", "甲", 2}, {"222", "乙", XCell(1.5, "0.00E+00")}}),
         Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}}),
         "第3行price(price)的内容\"1.5\"的单元格格式(0.00E+00)不能导入", 3, 1},
        {"book", With({{"111", "甲", 2, 1, "七折"}}), Tpl({{"isbn", 1}, {"name", 2}, {"discount", 5}}),
         "第2行discount(discount)的内容\"七折\"不是折扣", 2, 0},
        {"client",
         {{"名称"}, {XCell("甲"), "2020/1/1"}, {XCell("乙"), "去年"}},
         Tpl({{"name", 1}, {"build_date", 2}}),
         "第3行build_date(build_date)的内容\"去年\"不是日期",
         3,
         1},
        {"client",
         {{"名称"}, {XCell("丙"), "500"}, {XCell("丁"), "x"}},
         Tpl({{"name", 1}, {"id", 2}}),
         "第3行id(id)的内容\"x\"不是编号",
         3,
         1},
        {"premoney",
         {{"会员号"}, {"M1", 10}, {"M1", "十元"}},
         Tpl({{"member_no", 1}, {"premoney", 2}}),
         "第3行premoney(premoney)的内容\"十元\"不是金额",
         3,
         1},
        {"count",
         {{"编号"}, {1, 4}, {1, "x"}},
         Tpl({{"book_id", 1}, {"lib", 2}}),
         "第3行lib(lib)的内容\"x\"不是整数，本次已导入此行之前的1行",
         3,
         1},
        {"count",
         {{"编号"}, {1, 4}, {1, 4, 7}},
         Tpl({{"book_id", 1}, {"lib", 2}, {"lib_no", 3}}),
         "第3行的仓号7不是本店的仓库，本次已导入此行之前的1行",
         3,
         1},
        {"dist",
         {{"单号"}, {"D1", 1, 2, 1}, {"D1", "a", 2, 1}},
         Tpl({{"order_no", 1}, {"seq_no", 2}, {"book_num", 3}, {"lib_no", 4}}),
         "第3行seq_no(seq_no)的内容\"a\"不是整数",
         3,
         1},
        {"class",
         {{"班级"}, {"一班", "数据库", 10}, {"一班", "数据库", "十元"}},
         Tpl({{"class_name", 1}, {"book_name", 2}, {"price", 3}}),
         "第3行price(price)的内容\"十元\"不是数字，本次没有导入任何数据",
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.message);
        const LoadResult r = Run(c.kind, c.rows, c.tpl);
        EXPECT_TRUE(r.Stopped);
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.FailedRow, c.failedRow);
        EXPECT_EQ(r.Written, c.written);
    }
    EXPECT_EQ(Count("select count(*) from jx_classorder"), 0);
}

// Number cells read as typed numbers: "nan", infinities, a figure no price has (an ISBN in the
// price column), a negative discount, text, a formula saved without its value and a text longer
// than its column are
// refused at their row naming the row and the column, and nothing of the row is written.
TEST_F(DataLoadWorkTest, BadNumbersFormulasAndLongTextsAreRefusedNamingRowAndColumn) {
    WQdb().execSql("insert into wq_client (store_no,id,ctype,name,member_no) values (:s,101,'M','会员','M1')",
                   {{"s", store()}});
    AddBook(1, "9787111213147", "数据库");
    const auto book = Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}, {"discount", 5}});
    // One character more than the 100 the title name can take, so the case sits right on the
    // limit.
    const QString longName(101, u'长');
    struct Case {
        const char* kind;
        test::XRows rows;
        std::vector<TemplateItem> tpl;
        const char* message;
        int failedRow;
        int written;
    } cases[] = {
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", "nan", 1}}), book,
         "第3行price(price)的内容\"nan\"不是数字", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 1e20, 1}}), book,
         "第3行price(price)的内容\"100000000000000000000\"超出范围", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 9787200400001.0, 1}}), book,
         "第3行price(price)的内容\"9787200400001\"超出范围", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 1, "inf"}}), book,
         "第3行lib(lib)的内容\"inf\"不是整数", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 1, 1, "-inf"}}), book,
         "第3行discount(discount)的内容\"-inf\"不是折扣", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 1, 1, -20}}), book,
         "第3行discount(discount)的内容\"-20\"不是折扣", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", XCell::Formula("1+1"), 1}}), book,
         "第3行price(price)的内容\"\"是没有计算结果的公式", 3, 1},
        {"book", With({{"111", "甲", 1, 1}, {"222", longName, 1, 1}}), book,
         "第3行name(name)的内容\"长|有101个字，超过了该栏能存的100个字", 3, 1},
        {"client",
         {{"名称"}, {"甲"}, {"坏", "nan"}},
         Tpl({{"name", 1}, {"ibdiscount", 2}}),
         "第3行ibdiscount(ibdiscount)的内容\"nan\"不是数字",
         3,
         1},
        {"client",
         {{"名称"}, {"甲"}, {longName}},
         Tpl({{"name", 1}}),
         "第3行name(name)的内容\"长|超过了该栏能存的",
         3,
         1},
        {"premoney",
         {{"会员号"}, {"M1", 10}, {"M1", "inf"}},
         Tpl({{"member_no", 1}, {"premoney", 2}}),
         "第3行premoney(premoney)的内容\"inf\"不是金额",
         3,
         1},
        {"premoney",
         {{"会员号"}, {"M1", 9999999999.99}, {"M1", 10000000000.0}},
         Tpl({{"member_no", 1}, {"premoney", 2}}),
         "第3行premoney(premoney)的内容\"10000000000\"不是金额",
         3,
         1},
        {"premoney",
         {{"会员号"}, {"M1", 10}, {"M1", 1e20}},
         Tpl({{"member_no", 1}, {"premoney", 2}}),
         "第3行premoney(premoney)的内容\"100000000000000000000\"不是金额",
         3,
         1},
        {"premoney",
         {{"会员号"}, {"M1", 10}, {"M1", XCell::Formula("A1*2")}},
         Tpl({{"member_no", 1}, {"premoney", 2}}),
         "第3行premoney(premoney)的内容\"\"是没有计算结果的公式",
         3,
         1},
        {"count",
         {{"编号"}, {1, 4}, {1, "nan"}},
         Tpl({{"book_id", 1}, {"lib", 2}}),
         "第3行lib(lib)的内容\"nan\"不是整数",
         3,
         1},
        {"count",
         {{"编号"}, {1, 4}, {1, 1e20}},
         Tpl({{"book_id", 1}, {"lib", 2}}),
         "第3行lib(lib)的内容\"100000000000000000000\"超出范围(-999999至999999)",
         3,
         1},
        {"dist",
         {{"单号"}, {"D1", 1, 2, 1}, {"D1", 1, "inf", 1}},
         Tpl({{"order_no", 1}, {"seq_no", 2}, {"book_num", 3}, {"lib_no", 4}}),
         "第3行book_num(book_num)的内容\"inf\"不是整数",
         3,
         1},
        {"class",
         {{"班级"}, {"一班", "数据库", 10}, {"一班", "数据库", "inf"}},
         Tpl({{"class_name", 1}, {"book_name", 2}, {"price", 3}}),
         "第3行price(price)的内容\"inf\"不是数字，本次没有导入任何数据",
         0,
         0},
        // A number of copies or a limit beyond what a line takes (an EAN-8, an ISBN's first digits)
        // would move stock or fill a list by it.
        {"book", With({{"111", "甲", 1, 1}, {"222", "坏", 1, 978702003}}), book,
         "第3行lib(lib)的内容\"978702003\"超出范围(-999999至999999)", 3, 1},
        {"count",
         {{"编号"}, {1, 4}, {1, 12345678}},
         Tpl({{"book_id", 1}, {"lib", 2}}),
         "第3行lib(lib)的内容\"12345678\"超出范围(-999999至999999)",
         3,
         1},
        {"count",
         {{"编号"}, {1, 4, 2}, {1, 4, 978702003}},
         Tpl({{"book_id", 1}, {"lib", 2}, {"lib_low", 3}}),
         "第3行lib_low(lib_low)的内容\"978702003\"超出范围(-999999至999999)",
         3,
         1},
        {"dist",
         {{"单号"}, {"D1", 1, 2, 1}, {"D1", 1, 12345678, 1}},
         Tpl({{"order_no", 1}, {"seq_no", 2}, {"book_num", 3}, {"lib_no", 4}}),
         "第3行book_num(book_num)的内容\"12345678\"超出范围(-999999至999999)",
         3,
         1},
        {"class",
         {{"班级"}, {"一班", "数据库", 2}, {"一班", "数据库", "978702003"}},
         Tpl({{"class_name", 1}, {"book_name", 2}, {"book_num", 3}}),
         "第3行book_num(book_num)的内容\"978702003\"超出范围(-999999至999999)，本次没有导入任何数据",
         0,
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.message);
        // Each case's good row is a title or partner of its own.
        test::XRows rows = c.rows;
        ++n;
        // Without this change the good title of a second case would be found from the first, count
        // as a stock update and leave Written at 0. The edit works on a copy, as the cases are
        // const.
        for (auto& row : rows)
            for (XCell& cell : row)
                if (cell.value.toString() == u"甲")
                    cell.value = QStringLiteral("甲%1").arg(n);
        const LoadResult r = Run(c.kind, rows, c.tpl);
        EXPECT_TRUE(r.Stopped);
        // A message without the separator gives one part; value(1) is then an empty string, which
        // contains() finds in any text, so the second check passes by itself.
        const QStringList parts = QString::fromUtf8(c.message).split(u'|');
        EXPECT_TRUE(r.Message.startsWith(parts[0])) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(parts.value(1))) << r.Message.toStdString();
        EXPECT_EQ(r.FailedRow, c.failedRow);
        EXPECT_EQ(r.Written, c.written);
    }
    EXPECT_EQ(Count("select count(*) from wq_bookinfo where name='坏' or name starting with '长'"), 0);
    EXPECT_EQ(Count("select count(*) from wq_client where name='坏' or name starting with '长'"), 0);
    // Four of the cases above are prepaid cases, and the same number are count cases; a bad row
    // that was stored after all would raise the figures here.
    EXPECT_EQ(Count("select count(*) from jx_payother"), 4); // the good row of each prepaid case
    EXPECT_EQ(Count("select count(*) from jx_payother where money_m=9999999999.99"), 1);
    EXPECT_EQ(Count("select count(*) from jx_classorder"), 0);
    EXPECT_EQ(Count("select count(*) from wq_libup_history"), 4); // the good row of each count case
    EXPECT_EQ(Count("select count(*) from wq_libup where abs(lib) > 999999"), 0);
}

// A sheet that breaks off inside a row past a committed batch: the reader refuses the row where
// the file breaks, the run stops there with the rows before it kept, and a second run from that
// row (on the mended file) adds every row's quantity once.
TEST_F(DataLoadWorkTest, ASheetBrokenMidRowStopsThereAndARerunCountsNothingTwice) {
    AddBook(1, "1", "甲");
    constexpr int kRows = 2500, kBreak = 1700; // sheet rows after the header
    test::XRows rows = {{"编号", "库存"}};
    for (int i = 1; i <= kRows; ++i)
        rows.push_back({1, 1});
    const QString path = tempPath(QStringLiteral("broken.xlsx"));
    test::WriteXlsx(path, rows);
    // The sheet is written whole first and then replaced by its beginning, because the workbook
    // around it must stay readable for Open to succeed.
    test::RewriteXlsxMember(
        path, QString::fromLatin1(test::kFirstSheet), [](const QByteArray& old, const test::XlsxPut& put) {
            // Cut inside the cells of sheet row kBreak + 1.
            const qsizetype at = old.indexOf(QStringLiteral("<row r=\"%1\"").arg(kBreak + 1).toUtf8());
            // Searching for the value tag from the start of the row and keeping two more
            // characters leaves "<v" at the end, so the text stops inside a tag and not between
            // two rows.
            put(old.left(old.indexOf("<v>", at) + 2));
        });
    // Another store's stock row of the same title stays as it is.
    WQdb().execSql("insert into wq_libup (store_no,book_id,lib_no,lib,fst_lib) values ('99999',1,1,3,5)");
    auto otherStore = [&] {
        return WQdb().scalar("select fst_lib from wq_libup where store_no='99999'").toInt();
    };
    const auto tpl = Tpl({{"book_id", 1}, {"lib", 2}});
    auto fstLib = [&] {
        return WQdb()
            .scalar("select fst_lib from wq_libup where store_no=:s and book_id=1 and lib_no=1",
                    {{"s", store()}})
            .toInt();
    };
    {
        // Done by hand and not through Run, which would write an undamaged sheet from the rows.
        // The block also ends the life of this workbook before the rerun.
        Workbook book;
        book.Open(path, 0);
        LoadOptions o;
        o.StoreNo = store();
        const LoadResult r = DataLoadWork(book, tpl, o).LoadCounts(1, kRows, true, errorFile(), unmatched);
        ASSERT_TRUE(r.Stopped);
        EXPECT_EQ(r.FailedRow, kBreak + 1);
        EXPECT_TRUE(r.Message.startsWith(QStringLiteral("出错:行数:%1 :数据文件已损坏").arg(kBreak + 1)))
            << r.Message.toStdString();
        EXPECT_EQ(r.Written, kBreak - 1);
        EXPECT_EQ(fstLib(), kBreak - 1);
    }
    // The clerk saves the sheet whole again and starts at the row named.
    const LoadResult again = Run("check", rows, tpl, {}, kBreak, kRows);
    ASSERT_FALSE(again.Stopped) << again.Message.toStdString();
    EXPECT_EQ(fstLib(), kRows);
    EXPECT_EQ(otherStore(), 5);
}

// An end row far past the sheet reads to the sheet's last row: no nameless rows for the missing
// ones, no ids reserved for them, empty rows in between passed over.
TEST_F(DataLoadWorkTest, AnEndRowPastTheSheetStopsAtItsLastRow) {
    const int books = MaxId("BOOKINFO"), clients = MaxId("CLIENT");
    const test::XRows rows = With({{"111", "甲", 1, 1}, {}, {"222", "乙", 2, 2}});
    for (int last : {20000, 2147483646}) {
        SCOPED_TRACE(last);
        const LoadResult r =
            Run("book", rows, Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}}), {}, 1, last);
        ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
        const LoadResult p = Run("client", {{"名称"}, {"甲"}, {}, {"乙"}}, Tpl({{"name", 1}}), {}, 1, last);
        ASSERT_FALSE(p.Stopped) << p.Message.toStdString();
    }
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 2);
    EXPECT_EQ(Count("select count(*) from wq_libup"), 2);
    EXPECT_EQ(Count("select count(*) from wq_client where name in ('甲','乙')"), 2);
    // Ids come a block at a time, as rows come: never more than a block for a short sheet.
    EXPECT_LE(MaxId("BOOKINFO"), books + 2 * 1000);
    EXPECT_LE(MaxId("CLIENT"), clients + 2 * 1000);
}

// A statement failing in the middle of a batch: the batch is undone and run again a row at a
// time, so the rows before the failing one stay (those of earlier batches too), the failing
// statement is shown, and a run from the failed row completes the sheet with no title twice.
TEST_F(DataLoadWorkTest, AStatementFailingMidBatchKeepsTheRowsBeforeIt) {
    constexpr int kRows = 1500, kBad = 1200; // sheet rows after the header
    test::XRows rows = {{"ISBN", "书名", "定价", "库存"}};
    for (int i = 1; i <= kRows; ++i)
        rows.push_back({QStringLiteral("978%1").arg(i), QStringLiteral("书%1").arg(i), 10, 1});
    WQdb().execSql("create exception e_refused 'title refused'");
    // Refuses a single title by its name, so the failure comes from the database in the middle of
    // the run and not from a check of the cell.
    WQdb().execSql(QStringLiteral("create trigger t_refused for wq_bookinfo before insert as begin "
                                  "if (new.name = '书%1') then exception e_refused; end")
                       .arg(kBad));
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}});
    LoadResult r = Run("book", rows, tpl);
    ASSERT_TRUE(r.Stopped);
    EXPECT_EQ(r.FailedRow, kBad + 1);
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("出错:行数:%1 :insert into wq_bookinfo").arg(kBad + 1)))
        << r.Message.toStdString();
    // The statement is shown with its values filled in, which lets the reader see which title was
    // refused.
    EXPECT_TRUE(r.Statement.contains(QStringLiteral("'书%1'").arg(kBad))) << r.Statement.toStdString();
    EXPECT_EQ(r.Written, kBad - 1);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), kBad - 1);
    EXPECT_EQ(Count("select count(*) from wq_libup"), kBad - 1);
    WQdb().execSql("drop trigger t_refused");
    // Works without a change to the sheet, because the trigger that refused the title has just
    // been dropped.
    r = Run("book", rows, tpl, {}, kBad, kRows);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), kRows);
    EXPECT_EQ(Count("select count(*) from (select name from wq_bookinfo group by name having count(*)>1)"),
              0);
    EXPECT_EQ(Count("select sum(lib) from wq_libup"), kRows);
}

// A count run stopped at a row keeps the count lines before it open, and the next ending applies
// them: the message says how many this run wrote, beside the row it names. Rows passed over (no
// count) are not among them; the stock check's message is left as it was.
TEST_F(DataLoadWorkTest, AStoppedCountRunSaysHowManyLinesBeforeTheRowItWrote) {
    AddBook(1, "1", "甲");
    WQdb().execSql("create exception e_refused 'count refused'");
    WQdb().execSql("create trigger t_refused for wq_libup_history before insert as begin "
                   "if (new.lib = 9) then exception e_refused; end");
    const auto tpl = Tpl({{"book_id", 1}, {"lib", 2}});
    const struct Case {
        const char* kind;
        test::XRows rows;
        const char* message; // the start of the message
        const char* clause;  // how it ends
        int written;
    } cases[] = {
        {"count",
         {{"编号"}, {1, 4}, {1, "x"}},
         "第3行lib(lib)的内容\"x\"不是整数",
         "，本次已导入此行之前的1行",
         1},
        {"count",
         {{"编号"}, {1, "x"}, {1, 4}},
         "第2行lib(lib)的内容\"x\"不是整数",
         "，本次没有导入任何数据",
         0},
        {"count",
         {{"编号"}, {1, 4}, {1, XCell()}, {1, 5}, {1, 9}, {1, 6}},
         "出错:行数:5 书目编号:1 盘点数:9\n",
         "\n本次已导入此行之前的2行",
         2},
        {"check", {{"编号"}, {1, 4}, {1, "x"}}, "第3行lib(lib)的内容\"x\"不是整数", "不是整数", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The lines of the earlier cases remain in the table, so each case looks at the increase.
        const int before = Count("select count(*) from wq_libup_history");
        const LoadResult r = Run(c.kind, c.rows, tpl);
        ASSERT_TRUE(r.Stopped);
        EXPECT_TRUE(r.Message.startsWith(QString::fromUtf8(c.message))) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.endsWith(QString::fromUtf8(c.clause))) << r.Message.toStdString();
        EXPECT_EQ(r.Written, c.written);
        // A stock check writes to wq_libup and adds no count line, so the comparison would not
        // hold for it.
        if (QLatin1String(c.kind) == u"count") {
            EXPECT_EQ(Count("select count(*) from wq_libup_history") - before, c.written);
        }
    }
}

// A count batch undone at a bad row and run again row by row writes each unmatched row's line
// to the error file once.
TEST_F(DataLoadWorkTest, ACountBatchRunAgainWritesItsErrorLinesOnce) {
    AddBook(1, "9787111213147", "数据库");
    LoadOptions byIsbn;
    byIsbn.BookName = false;
    const LoadResult r =
        Run("count", {{"ISBN", "盘点数"}, {"9787111213147", 5}, {"000", 2}, {"9787111213147", "x"}},
            Tpl({{"isbn", 1}, {"lib", 2}}), byIsbn);
    ASSERT_TRUE(r.Stopped);
    EXPECT_EQ(r.FailedRow, 4);
    EXPECT_EQ(Count("select count(*) from wq_libup_history"), 1);
    QFile log(errorFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GBK").decode(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("000::")), 1) << text.toStdString();
}

// Without a publisher column a title takes the publisher its ISBN's code names (each code
// read once in the run); an ISBN of no known code leaves it empty.
TEST_F(DataLoadWorkTest, TitlesTakeThePublisherOfTheirIsbnsCode) {
    const QString code = core::GetIsbnPublisherCode(QStringLiteral("9787111213147"));
    // Guards the setup: if the code were "-1", the row stored below would belong to no real
    // publisher and the test would prove nothing.
    ASSERT_NE(code, "-1");
    WQdb().execSql("insert into wq_publish (pub_no,name) values (:p,'机械工业')", {{"p", code}});
    const LoadResult r =
        Run("book", With({{"9787111213147", "一"}, {"9787111213154", "二"}, {"9790000000001", "三"}}),
            Tpl({{"isbn", 1}, {"name", 2}}));
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(Book("一", "publish").toString().trimmed(), "机械工业");
    EXPECT_EQ(Book("二", "publish").toString().trimmed(), "机械工业");
    EXPECT_EQ(Book("三", "publish").toString().trimmed(), "");
}

// A row failing on a later write than its first (the summary after the title and its stock row):
// nothing of the row stays, the rows before it do, and the run from the failed row completes the
// sheet with no title twice.
TEST_F(DataLoadWorkTest, ARowFailingAfterItsFirstWriteLeavesNothingOfIt) {
    WQdb().execSql("create exception e_refused 'summary refused'");
    WQdb().execSql("create trigger t_refused for wq_bookimg before insert as begin exception e_refused; end");
    const auto tpl = Tpl({{"isbn", 1}, {"name", 2}, {"price", 3}, {"lib", 4}, {"bcontent", 5}});
    const test::XRows rows = With({{"111", "甲", 1, 1}, {"222", "乙", 1, 2, "简介"}, {"333", "丙", 1, 3}});
    LoadResult r = Run("book", rows, tpl);
    ASSERT_TRUE(r.Stopped);
    EXPECT_EQ(r.FailedRow, 3);
    EXPECT_TRUE(r.Message.contains("summary refused")) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 1);
    EXPECT_TRUE(Book("乙", "id").isNull());
    EXPECT_EQ(Count("select sum(lib) from wq_libup"), 1);
    WQdb().execSql("drop trigger t_refused");
    r = Run("book", rows, tpl, {}, r.FailedRow - 1);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(Count("select count(*) from wq_bookinfo"), 3);
    EXPECT_EQ(Count("select sum(lib) from wq_libup"), 6);
    EXPECT_EQ(Count("select count(*) from wq_bookimg"), 1);
}

// An empty warehouse cell counts in the installation's own warehouse, not the one the window has.
TEST_F(DataLoadWorkTest, AnEmptyWarehouseCellTakesTheInstallationsWarehouse) {
    AddBook(1, "1", "甲");
    WQdb().execSql("insert into wq_lib_info (id,lib_name,store_no) values (2,'二号仓',:s)", {{"s", store()}});
    core::G().Gi_LibNo = 1;
    LoadOptions o;
    o.LibNo = 2;
    const LoadResult r = Run("count", {{"编号"}, {1, 4, XCell()}, {1, 6, 2}},
                             Tpl({{"book_id", 1}, {"lib", 2}, {"lib_no", 3}}), o);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    db::Query q = WQdb().exec("select lib_no,lib from wq_libup_history where store_no=:s order by row_id",
                              {{"s", store()}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 4);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 6);
    EXPECT_FALSE(q.next());
}

// The id counter is raised to this store's highest title id, not another store's; 特殊处理 marks
// the title found here, not another store's title of the same id.
TEST_F(DataLoadWorkTest, TheCounterCheckAndTheSpecialFormatKeepToThisStore) {
    const int before = MaxId("BOOKINFO");
    WQdb().execSql("insert into wq_bookinfo (store_no,id,isbn,name,price,self_class) "
                   "values ('99999',:id,'1','外店书',10,'外店类')",
                   {{"id", before + 5000}});
    WQdb().execSql("insert into wq_bookinfo (store_no,id,isbn,name,price,self_class) "
                   "values ('99999',:id,'9787111213147','数据库',10,'外店类')",
                   {{"id", before + 100}});
    AddBook(before + 100, "9787111213147", "数据库");
    LoadOptions special;
    special.FileFormat = QStringLiteral("特殊处理");
    // With this format the text is written to self_class of a title that is found. The found title
    // is not counted in Written, so the 1 below is the new title.
    special.SdFind = QStringLiteral("特价");
    const LoadResult r = Run("book", With({{"9787111213147", "数据库"}, {"9787111213148", "新书"}}),
                             Tpl({{"isbn", 1}, {"name", 2}}), special);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(r.Written, 1);
    // Both stores have a title under this id, so the check needs the store number as well; Book()
    // searches by name and could return either.
    const QVariantMap here{{"s", store()}, {"id", before + 100}};
    EXPECT_EQ(
        WQdb().scalar("select self_class from wq_bookinfo where store_no=:s and id=:id", here).toString(),
        "特价");
    EXPECT_EQ(WQdb()
                  .scalar("select self_class from wq_bookinfo where store_no='99999' and id=:id",
                          {{"id", before + 100}})
                  .toString(),
              "外店类");
    const int id = Book("新书", "id").toInt();
    EXPECT_GT(id, before + 100);
    EXPECT_LT(id, before + 5000);
}
