// Stock changed by any writer of this store reaches the head store at the next exchange: the
// rows it changes are marked for sending whatever statement changed them.
#include "admin/MaintenanceRoutines.h"
#include "core/RunState.h"
#include "exchange/StockExchange.h"
#include "masterdata/DataMerge.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"
#include "stock/StockTaking.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <functional>
#include <xlsxwriter.h>

using exchange::TransContext;

namespace {

// The site number given to the peer database that plays the head store.
const QString kCentre = QStringLiteral("00009");
// A second store whose rows lie in this store's own database: in the first test a bystander, in
// the second the branch being merged. That second test also spells the number out as '00002' in
// its query, so the two must change together.
const QString kOtherStore = QStringLiteral("00002");

// The tests read a stock row's trans_flag as its mark: '0' waits as new, '1' is sent, '2' is
// changed since it was sent, '3' is a copy of the head's stock. The fixture holds two databases,
// this store's and the head's, and the helpers seed and read rows in either one.
class StockMarkTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Read only after the base set-up has run; the seeding and the queries below all take
        // their store number from here.
        own_ = core::G().Gs_StoreNo;
        core::G().Gi_LibNo = 1;
        core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
    }
    void TearDown() override {
        // The peer's database lies under a path from the base fixture, so its connection goes
        // before the base tears down.
        peer_.reset();
        test::DbTest::TearDown();
    }
    db::Connection& centre() { return peer_->db(); }
    // The context holds plain pointers to the two connections, this store's and the head's in
    // turn, so it must not outlive peer_.
    TransContext upload() {
        TransContext ctx;
        ctx.sides = {&WQdb(), &centre(), &WQdb(), &centre()};
        ctx.ownStore = own_;
        return ctx;
    }
    // The opening goes to fst_lib, apart from the current stock in wq_libup. The title itself is
    // marked '1', as sent.
    void book(int id, const QString& selfClass, int opening = 0) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name,isbn,publish,price,self_class,fst_lib,"
                       "trans_flag) values(:s,:id,:n,:i,'出版社',20,:c,:f,'1')",
                       {{"s", own_},
                        {"id", id},
                        {"n", QStringLiteral("书%1").arg(id)},
                        {"i", test::Ean13("97871112", id)},
                        {"c", selfClass},
                        {"f", opening}});
    }
    // The fixed sts_time lets a test see whether a writer touched a row's time.
    static void stock(db::Connection& c, const QString& store, int book, int lib, int qty,
                      const QString& flag) {
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag) "
                  "values(:s,:b,:l,:q,0,'0',timestamp '2026-01-05 10:00:00',:f)",
                  {{"s", store}, {"b", book}, {"l", lib}, {"q", qty}, {"f", flag}});
    }
    // The store number is bound even for statements that don't name :own. A list() over no rows is
    // null and comes back as an empty string.
    QString text(db::Connection& c, const QString& sql) {
        return c.scalar(sql, {{"own", own_}}).toString().trimmed();
    }
    // Book, warehouse and figure of the own rows a site holds, those the head has of it.
    QString figures(db::Connection& c) {
        // The inner ordering fixes the sequence of the joined text, so two sites can be compared
        // as strings, such as "1/1=5 1/2=5 2/1=5". Copies marked '3' are left out because the head
        // is never sent them, and numbers from 100 up belong to titles an import adds.
        return text(c, "select list(book_id || '/' || lib_no || '=' || lib, ' ') from (select book_id,lib_no,"
                       "lib from wq_libup where store_no=:own and book_id<100 and trans_flag<>'3' order by "
                       "book_id,lib_no)");
    }
    // Shows just the rows whose marks must survive a writer: those of other stores, and own titles
    // 4 (new) and 5 (copy). Titles 1 to 3 are left out, as their marks are expected to move.
    QString flags() {
        return text(WQdb(),
                    "select list(store_no || ':' || book_id || '/' || lib_no || '=' || trans_flag, ' ') "
                    "from (select store_no,book_id,lib_no,trans_flag from wq_libup where "
                    "book_id<100 and (store_no<>:own or book_id in (4,5)) order by store_no,book_id,lib_no)");
    }

    QString own_;
    std::unique_ptr<test::PeerSite> peer_;
};

// The name labels failures through SCOPED_TRACE. The function returns nothing, as gtest's ASSERT
// macros inside it require.
struct Writer {
    const char* what;
    std::function<void()> run;
};

} // namespace

// Each writer changes stock rows the head holds as sent; one more run of the exchange brings the
// head's figures to this store's. A row waiting as new, a copy of the head's stock and another
// store's row keep their marks.
TEST_F(StockMarkTest, EveryWriterOfStockMarksTheRowsItChanges) {
    const auto inputs = [](const QString& typed, const QString& second = {}) {
        admin::MaintenanceInputs in;
        in.ClassType = typed;
        in.QryStr2 = second;
        return in;
    };
    const auto endStockTaking = [this](stock::ZeroScope scope, const QString& value = {}) {
        stock::EndRequest r;
        r.StoreNo = own_;
        r.Operator = QStringLiteral("01");
        r.Scope = scope;
        r.ClassValue = value;
        r.LibNo = 1;
        stock::EndStockTaking(WQdb(), r);
    };
    const std::vector<Writer> writers = {
        {"stock-taking by warehouse", [&] { endStockTaking(stock::ZeroScope::ByLib); }},
        {"stock-taking of the store", [&] { endStockTaking(stock::ZeroScope::All); }},
        {"stock-taking by class", [&] { endStockTaking(stock::ZeroScope::BySelfClass, "文学"); }},
        {"title merge",
         [&] {
             masterdata::BookMergeRequest r;
             r.StoreNo = own_;
             // Title 2 has stock in warehouse 3 and title 1 has none, so the merge also meets a
             // warehouse where one side has no row.
             r.ReplBookId = 2;
             r.BookId = 1;
             r.DeleteMerged = false;
             // A failed ASSERT in a writer leaves the lambda only; the loop still goes on to the
             // checks after run().
             ASSERT_TRUE(masterdata::MergeBooks(r));
         }},
        {"merge of a local warehouse", [&] { admin::MergeLocalStock(inputs("2")); }},
        {"stock recalculated from zero",
         [&] {
             admin::MaintenanceInputs in = inputs("2026-01-01");
             in.LibBegIs0 = true;
             admin::RecalculateStock(in);
         }},
        {"stock replaced by the opening", [&] { admin::ReplaceStockByOpening(inputs({})); }},
        {"zeroing by class", [&] { admin::ZeroStockBySelfClass(inputs("文学")); }},
        {"import zeroing a warehouse",
         [&] {
             const QString path = tempPath("in.xlsx");
             lxw_workbook* file = workbook_new(path.toLocal8Bit().constData());
             lxw_worksheet* sheet1 = workbook_add_worksheet(file, nullptr);
             const char* const header[] = {"ISBN", "书名", "定价", "库存"};
             for (int c = 0; c < 4; ++c)
                 worksheet_write_string(sheet1, 0, lxw_col_t(c), header[c], nullptr);
             // This ISBN belongs to no seeded title, and the title it adds stays outside
             // figures(). The change of figures the loop demands must therefore come from the
             // seeded rows, not from the imported line.
             worksheet_write_string(sheet1, 1, 0, test::Ean13("9787111", 99999).toLatin1().constData(),
                                    nullptr);
             worksheet_write_string(sheet1, 1, 1, "新书", nullptr);
             worksheet_write_number(sheet1, 1, 2, 10, nullptr);
             worksheet_write_number(sheet1, 1, 3, 4, nullptr);
             // Closing is what writes the file, so it has to come before the workbook is opened
             // for reading.
             ASSERT_EQ(workbook_close(file), LXW_NO_ERROR);
             retail::Workbook sheet;
             sheet.Open(path, 0);
             retail::LoadOptions o;
             o.StoreNo = own_;
             o.LibNo = 1;
             o.AllLib = true;
             // The template numbers the columns from 1, while the writer calls above count them
             // from 0: the stock in sheet column 3 is item 4 here.
             const std::vector<retail::TemplateItem> tpl = {{1, "isbn", "isbn", 1, "C"},
                                                            {2, "name", "name", 2, "C"},
                                                            {3, "price", "price", 3, "F"},
                                                            {4, "lib", "lib", 4, "C"}};
             retail::DataLoadWork work(sheet, tpl, o);
             std::vector<retail::UnmatchedRow> unmatched;
             ASSERT_FALSE(work.LoadBooks(1, 1, unmatched).Stopped);
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        // Each writer starts from the same rows, so neither the figures nor the marks left by the
        // previous one can hide a miss.
        for (const char* table : {"wq_libup", "wq_libup_history", "wq_bookinfo"})
            WQdb().execSql(QStringLiteral("delete from ") + QLatin1String(table));
        // With the counter at 100, a title the import adds falls outside the book_id<100 of the
        // queries.
        WQdb().execSql("update wq_maxid set max_id=100 where ctype='BOOKINFO'");
        centre().execSql("delete from wq_libup");
        // Another store's row first, then the own rows: sent ones the head holds, one waiting as
        // new, and the copy of a head's figure.
        stock(WQdb(), kOtherStore, 1, 1, 5, "1");
        // The openings 7, 3 and, for title 3, 0 all differ from the seeded stock of 5, so
        // replacing stock by the opening has to change figures.
        book(1, "文学", 7);
        book(2, "文学", 3);
        book(3, "科技");
        for (int b : {1, 2, 3})
            for (int lib : {1, 2}) {
                stock(WQdb(), own_, b, lib, 5, "1");
                stock(centre(), own_, b, lib, 5, "0");
            }
        // A warehouse where only the merged title of a merge has stock.
        stock(WQdb(), own_, 2, 3, 5, "1");
        stock(centre(), own_, 2, 3, 5, "0");
        // The head has no row of title 4 yet; the first exchange run below must bring it there for
        // the two sites to agree.
        stock(WQdb(), own_, 4, 1, 5, "0");
        stock(WQdb(), own_, 5, 1, 5, "3");
        const QString before = figures(WQdb());

        w.run();

        // Without a changed figure the comparison with the head would pass even for unmarked rows.
        // This ASSERT ends the whole test, so later writers don't run.
        ASSERT_NE(figures(WQdb()), before) << "the writer changed no figure";
        // The text follows the query's order by store number, so it relies on this store's number
        // sorting after 00002.
        EXPECT_EQ(flags().toStdString(),
                  (kOtherStore + ":1/1=1 " + own_ + ":4/1=0 " + own_ + ":5/1=3").toStdString());
        // The first run takes the rows marked new, the second those marked changed. A row a writer
        // changed but left at '1' goes with neither, and the head keeps its old 5.
        exchange::TransStock(upload(), own_, "0");
        exchange::TransStock(upload(), own_, "2");
        EXPECT_EQ(figures(centre()).toStdString(), figures(WQdb()).toStdString());
        // A '2' still here would be a changed row the exchange didn't pick up or didn't flag as
        // sent.
        EXPECT_EQ(text(WQdb(), "select count(*) from wq_libup where trans_flag='2'"), "0");
    }
}

// At the head, merging a branch's warehouse into the default one changes the branch's rows on
// this database; they are the branch's stock, not this store's, and keep their marks and times.
TEST_F(StockMarkTest, MergingABranchsStockLeavesTheBranchsMarks) {
    // The branch's rows first: sent, never marked, waiting as new.
    stock(WQdb(), kOtherStore, 1, 1, 5, "1");
    stock(WQdb(), kOtherStore, 2, 1, 6, "0");
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag) "
                   "values(:s,3,1,7,0,'0',timestamp '2026-01-05 10:00:00',null)",
                   {{"s", kOtherStore}});
    stock(WQdb(), own_, 1, 1, 2, "1");
    admin::MaintenanceInputs in;
    in.ClassType = kOtherStore;
    admin::MergeBranchStock(in);
    // A null mark would make the whole joined entry null and list() would skip it, so coalesce
    // shows it as '-'. The stock falls to 0, while marks and times stay as seeded.
    EXPECT_EQ(text(WQdb(), "select list(book_id || '=' || lib || '/' || coalesce(trans_flag, '-') || '/' || "
                           "sts_time, ' ') from (select * from wq_libup where store_no='00002' order by "
                           "book_id)")
                  .toStdString(),
              "1=0/1/2026-01-05 10:00:00.0000 2=0/0/2026-01-05 10:00:00.0000 3=0/-/2026-01-05 10:00:00.0000");
    // Title 1 had 2 here and takes the branch's 5, giving 7, and its mark goes from '1' to '2'.
    // Titles 2 and 3 had no row here, so theirs are created with 6 and 7 and wait as new.
    EXPECT_EQ(text(WQdb(), "select list(book_id || '=' || lib || '/' || trans_flag, ' ') from (select * from "
                           "wq_libup where store_no=:own order by book_id)")
                  .toStdString(),
              "1=7/2 2=6/0 3=7/0")
        << "the head's own default warehouse took the branch's stock and goes to the other site";
}
