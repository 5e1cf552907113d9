/*
 * Checks the merging of duplicate books, partners and publishers, both by calling the merge
 * functions and by operating the window. A test builds rows for a duplicate and for the record to
 * keep, runs the merge and then queries the tables for what moved, what stayed and what was
 * logged. Window tests queue the answers to the coming dialogs in prompts before they click, since
 * the dialogs appear during the click. Stock is compared as a sum per store and warehouse over
 * both books, which a merge must leave unchanged whether it succeeds, skips a store or fails.
 */
#include "masterdata/DataMerge.h"
#include "masterdata/FM_DataMerge.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WindowFactory.h"
#include "db/Dataset.h"
#include "masterdata/MenuWiring.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <map>

using masterdata::TFM_DataMerge;

namespace {

// As a bound value this is an ordinary name; pasted into a statement, its quote would end the
// literal and the rest would empty wq_bookinfo. The row count of that table therefore tells the
// two apart.
const QString kInjection = QStringLiteral("x'); delete from wq_bookinfo; --");
// Publisher names are at most 20 characters.
const QString kShortInjection = QStringLiteral("a' or '1'='1");
// The second store of the tests that need one; addStore() has to be called before it exists in
// wq_store.
const QString kOtherStore = QStringLiteral("B0002");

// Stock per (store, warehouse) over the given books.
using StockMap = std::map<std::pair<QString, int>, std::pair<int, int>>; // lib, fst_lib

// Supplies row builders, short query helpers and the steps for operating the window. Throughout,
// book 101 is the duplicate and 102 the one to keep; partners 5 and 6 play the same roles.
class DataMergeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_OperatorId = "01";
        core::G().Gs_Department = "系统管理";
        core::G().Gs_Operator = "系统管理员";
        // Set back to one store for each test, because addStore() raises this global to 2.
        core::G().Gi_StoreCnt = 1;
        store_ = core::G().Gs_StoreNo;
    }

    // The row id is fixed at 2, so this can be called once per database state. It also raises the
    // store count, which the program reads separately from the table.
    void addStore(const QString& storeNo) {
        WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, :s, '分店', '')",
                       {{"s", storeNo}});
        core::G().Gi_StoreCnt = 2;
    }
    // The ISBN is derived from the id, 102 giving 97871102, so a rewritten order line can be
    // checked against the book it should name.
    void addBook(const QString& storeNo, int id, const QString& name, double price,
                 const QString& publish = "人民出版社", const QString& transFlag = "0") {
        WQdb().execSql("insert into wq_bookinfo (store_no, id, isbn, name, publish, price, trans_flag) "
                       "values (:s, :id, :isbn, :n, :p, :price, :t)",
                       {{"s", storeNo},
                        {"id", id},
                        {"isbn", "97871" + QString::number(id)},
                        {"n", name},
                        {"p", publish},
                        {"price", price},
                        {"t", transFlag}});
    }
    // Inserts a row and does not add to an existing one. Rows made here carry trans_flag '1',
    // which tells them from a row that the merge creates with '0'.
    void setStock(const QString& storeNo, int bookId, int libNo, int lib, int fstLib = 0) {
        WQdb().execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, "
                       "trans_flag) values (:s, :b, :l, :lib, :fst, 0, '0', '1')",
                       {{"s", storeNo}, {"b", bookId}, {"l", libNo}, {"lib", lib}, {"fst", fstLib}});
    }
    // Writes a line with an outdated ISBN, title and publisher on purpose: a merge that changed
    // only book_id would leave them visible. The sequence number is fixed at 1, so each order
    // number gets one line.
    void addLine(const QString& table, const QString& storeNo, const QString& orderNo, int bookId,
                 int clientId, double price, const QString& ctype = "S") {
        WQdb().execSql(
            "insert into " + table +
                " (store_no, order_no, seq_no, book_id, isbn, book_name, publish, price, "
                "discount, book_num, client_id, ctype) values (:s, :o, 1, :b, 'old', '旧书名', "
                "'旧社', :p, 0.8, 3, :c, :t)",
            {{"s", storeNo}, {"o", orderNo}, {"b", bookId}, {"p", price}, {"c", clientId}, {"t", ctype}});
    }
    // Adds a partner to the current store only; ctype separates suppliers (P) from customers (C).
    void addClient(int id, const QString& ctype, const QString& name) {
        WQdb().execSql("insert into wq_client (store_no, id, ctype, name, sts, trans_flag, sub_money, "
                       "tot_money, ibdiscount) values (:s, :id, :c, :n, '0', '0', 0, 0, 1)",
                       {{"s", store_}, {"id", id}, {"c", ctype}, {"n", name}});
    }
    // Sums over all books that match the condition, so moving copies from book 101 to 102 leaves
    // the unfiltered result equal. The condition is pasted into the statement and must be fixed
    // text from a test. Trimming the store number makes it match store_ as a key.
    StockMap stock(const QString& where = "1=1") {
        StockMap m;
        db::Query q = WQdb().exec("select store_no, lib_no, sum(lib), sum(fst_lib) from wq_libup where " +
                                  where + " group by store_no, lib_no");
        while (q.next())
            m[{q.value(0).toString().trimmed(), q.value(1).toInt()}] = {q.value(2).toInt(),
                                                                        q.value(3).toInt()};
        return m;
    }
    // Also used for sums: a null result, as sum() gives over no rows, becomes 0.
    int count(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }
    // Trims the result, so padding does not disturb a comparison; a null and an empty value both
    // come back as empty text.
    QString text(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toString().trimmed();
    }
    // A merge that must fail at its last rewrite of a table.
    void failOn(const QString& table) {
        // The exception must exist before the trigger that names it. The trigger fires per updated
        // row, so the table needs a row that the merge will really rewrite; rows inserted
        // beforehand or afterwards are not affected.
        WQdb().execSql("create exception merge_test_fail 'merge test failure'");
        WQdb().execSql("create trigger merge_test_fail_tr for " + table +
                       " before update as begin exception merge_test_fail; end");
    }

    // A book merge in the one-store setting, with a picture, stock-taking, cost and temporary-order row.
    void bookFixture(const QString& storeNo) {
        // Both books cost 25, because books with different prices are refused by the window.
        addBook(storeNo, 101, "重复书", 25);
        addBook(storeNo, 102, "正本书", 25);
        setStock(storeNo, 101, 1, 5, 2); // both books have warehouse 1
        setStock(storeNo, 102, 1, 3);
        setStock(storeNo, 101, 2, 4); // only the merged book
        // The three warehouses cover the three situations of a stock merge: 5 + 3 = 8 in warehouse
        // 1, 4 moved to a new row in warehouse 2, and 7 untouched in warehouse 3.
        setStock(storeNo, 102, 3, 7); // only the kept book
        addLine("wq_loadmemo", storeNo, "I" + storeNo, 101, 5, 25);
        addLine("wq_sellmemo", storeNo, "S" + storeNo, 101, 6, 25);
        // The cover (btype '0') exists for the duplicate only, while both books have a contents
        // text (btype '1'). So one picture row can move and the other meets an existing one.
        WQdb().execSql("insert into wq_bookimg (store_no, book_id, btype, bcontent, trans_flag) values "
                       "(:s, 101, '0', :c, '1')",
                       {{"s", storeNo}, {"c", QByteArray("cover")}});
        WQdb().execSql(
            "insert into wq_bookimg (store_no, book_id, btype, bcontent) values (:s, 101, '1', :c)",
            {{"s", storeNo}, {"c", QByteArray("merged contents")}});
        WQdb().execSql(
            "insert into wq_bookimg (store_no, book_id, btype, bcontent) values (:s, 102, '1', :c)",
            {{"s", storeNo}, {"c", QByteArray("kept contents")}});
        WQdb().execSql("insert into jx_moneypfmemo (book_id, in_store_no, out_store_no, book_name) values "
                       "(101, :s, :s, '重复书')",
                       {{"s", storeNo}});
        // The class id 5 is also the id of the partner being merged away in the failure tests, so
        // this one row shows an unwanted change by either kind of merge.
        WQdb().execSql("insert into jx_classorder (store_no, order_no, seq_no, book_id, class_id, book_name) "
                       "values (:s, 'TEMP1', 1, 101, 5, '重复书')",
                       {{"s", storeNo}});
        WQdb().execSql(
            "insert into wq_libup_history (store_no, book_id, lib_no, lib, sts) values (:s, 101, 1, "
            "5, '9')",
            {{"s", storeNo}});
    }

    // Describes the merge of 101 into 102 within the current store; only the fate of the duplicate
    // varies.
    masterdata::BookMergeRequest bookRequest(bool deleteMerged) {
        masterdata::BookMergeRequest r;
        r.StoreNo = store_;
        r.ReplBookId = 101;
        r.BookId = 102;
        r.DeleteMerged = deleteMerged;
        r.CurrentStoreOnly = true;
        return r;
    }

    // Waits until the window is active, because focus and key presses depend on it. The check is
    // an EXPECT because an ASSERT can stand only in a function that returns nothing.
    std::unique_ptr<TFM_DataMerge> openWindow() {
        auto w = std::make_unique<TFM_DataMerge>();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    // The notice before a merge (OK), then the answer to its question.
    void confirm(ui::Answer a) {
        // Answers are used in the order the dialogs appear, so the notice comes first. Both must
        // be queued before the click that starts the merge.
        prompts->answer(ui::Answer::Ok);
        prompts->answer(a);
    }

    // The parameter queued is the expected number of entries in jx_uptbooklist, which is also the
    // expected number of different stores among them.
    void mergeInTwoStores(const QString& multiBookIdType, const QString& cal, bool otherStoreRewritten,
                          int queued);
    void failMidMerge(const QString& failingTable, bool bookPage);

    // Setting the text alone does not count as typing; the Return key makes the window look the
    // entry up and move on to the next field.
    void typeEnter(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The current store's number, copied from the run state once the base set-up has run.
    QString store_;
};

} // namespace

// Runs the same merge twice, once deleting the duplicate and once keeping its record. In both
// cases stock, order lines and pictures must end up with the kept book.
TEST_F(DataMergeTest, BookMergeMovesStockAndRewritesEveryReference) {
    for (const bool deleteMerged : {true, false}) {
        SCOPED_TRACE(deleteMerged ? "delete merged book" : "keep merged book");
        // Both passes share one database and insert the same keys, so the tables are emptied
        // first. The log is cleared too, since its entry is read without naming the pass.
        WQdb().execSql("delete from wq_bookinfo");
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("delete from wq_loadmemo");
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_bookimg");
        WQdb().execSql("delete from jx_moneypfmemo");
        WQdb().execSql("delete from jx_classorder");
        WQdb().execSql("delete from wq_libup_history");
        WQdb().execSql("delete from wq_log");
        bookFixture(store_);
        const StockMap before = stock();

        ASSERT_TRUE(masterdata::MergeBooks(bookRequest(deleteMerged)));

        // Nothing lost and nothing counted twice, per store and warehouse.
        EXPECT_EQ(stock(), before);
        const StockMap kept = stock("book_id=102");
        // 5 + 3 copies in lib and 2 + 0 in fst_lib. A missing warehouse would make at() throw and
        // fail the test.
        EXPECT_EQ(kept.at({store_, 1}), std::make_pair(8, 2));
        EXPECT_EQ(kept.at({store_, 2}), std::make_pair(4, 0));
        EXPECT_EQ(kept.at({store_, 3}), std::make_pair(7, 0));
        // If the duplicate is kept, its rows for warehouses 1 and 2 remain but must be empty;
        // otherwise the same copies would be counted under both books.
        EXPECT_EQ(count("select count(*) from wq_libup where book_id=101"), deleteMerged ? 0 : 2);
        EXPECT_EQ(count("select count(*) from wq_libup where book_id=101 and (lib<>0 or fst_lib<>0)"), 0);
        // Book 102 had no row for warehouse 2, so this one was made by the merge; a flag copied
        // from the duplicate's row would be '1'.
        EXPECT_EQ(text("select trans_flag from wq_libup where book_id=102 and lib_no=2"), "0")
            << "a created row with stock goes to the other site as new";
        EXPECT_EQ(count("select count(*) from wq_bookinfo where id=101"), deleteMerged ? 0 : 1);

        // Lines name the kept book and keep their prices.
        for (const char* table : {"wq_loadmemo", "wq_sellmemo"}) {
            // The fixture put one line into each table with outdated text, so every text column
            // read here must have been rewritten.
            db::Query q =
                WQdb().exec(QString("select book_id, book_name, publish, isbn, price from ") + table);
            ASSERT_TRUE(q.next()) << table;
            EXPECT_EQ(q.value(0).toInt(), 102) << table;
            EXPECT_EQ(q.value(1).toString(), "正本书") << table;
            EXPECT_EQ(q.value(2).toString(), "人民出版社") << table;
            EXPECT_EQ(q.value(3).toString(), "97871102") << table;
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 25) << table;
        }
        EXPECT_EQ(count("select count(*) from wq_libup_history where book_id=102"), 1);
        EXPECT_EQ(count("select count(*) from jx_moneypfmemo where book_id=102 and book_name='正本书'"), 1);
        EXPECT_EQ(count("select count(*) from jx_classorder where book_id=102"), 1);

        // The cover moves (marked for sending again); the kept book's own contents text stays.
        EXPECT_EQ(text("select trans_flag from wq_bookimg where book_id=102 and btype='0'"), "2");
        // The contents are stored as bytes, so they are read as a byte array and decoded before
        // comparing.
        EXPECT_EQ(
            QString::fromUtf8(WQdb()
                                  .scalar("select bcontent from wq_bookimg where book_id=102 and btype='1'")
                                  .toByteArray()),
            "kept contents");
        // Of the duplicate's two picture rows the cover has moved away. Its contents text is what
        // remains when the book is kept, hence 1.
        EXPECT_EQ(count("select count(*) from wq_bookimg where book_id=101"), deleteMerged ? 0 : 1);

        EXPECT_EQ(text("select order_no from wq_log where op_type='合并资料'"), "书目:101->102");
        // A merge confined to the current store leaves nothing to pass on to another one.
        EXPECT_EQ(count("select count(*) from jx_uptbooklist"), 0);
    }
}

// Two stores: the merge runs through the window. The other store's lines and stock follow, and
// the merge is queued, only where book ids are shared (MULTIBOOKIDTYPE not "0") and costing is
// chain-wide (CAL_MONEYPFUSESTORENO "0"): with ids per store, the other store's books of the same
// ids are other books.
void DataMergeTest::mergeInTwoStores(const QString& multiBookIdType, const QString& cal,
                                     bool otherStoreRewritten, int queued) {
    // Settings and rows are in place before the window is built, so it does not matter to the test
    // whether they are read at opening or at the click.
    core::G().MULTIBOOKIDTYPE = multiBookIdType;
    addStore(kOtherStore);
    bookFixture(store_);
    addLine("wq_sellmemo", kOtherStore, "S2", 101, 6, 25);
    // The other store holds 6 copies of 101 and 1 of 102 under the same ids. Merged, book 102 has
    // 7 there; left alone, it still has 1.
    setStock(kOtherStore, 101, 1, 6);
    setStock(kOtherStore, 102, 1, 1);
    core::SetConfigValue("CAL_MONEYPFUSESTORENO", cal);
    const StockMap before = stock();

    auto w = openWindow();
    // With a second store the box is checked and locked, so the clerk cannot choose to keep the
    // duplicate.
    EXPECT_FALSE(w->cbx_DelBookInfo->isEnabled());
    EXPECT_TRUE(w->cbx_DelBookInfo->isChecked());
    typeEnter(w->Et_ReplBookID, "101");
    typeEnter(w->Et_BooKID, "102");
    confirm(ui::Answer::Yes);
    w->Btn_BookInfo->click();
    EXPECT_EQ(prompts->lastText(), "执行完毕!");

    // The totals hold in every setting, as they do not show whether the other store was merged;
    // the checks below do.
    EXPECT_EQ(stock(), before);
    EXPECT_EQ(
        count("select count(*) from wq_sellmemo where store_no=:s and book_id=102", {{"s", kOtherStore}}),
        otherStoreRewritten ? 1 : 0);
    EXPECT_EQ(count("select sum(lib) from wq_libup where store_no=:s and book_id=102", {{"s", kOtherStore}}),
              otherStoreRewritten ? 7 : 1);
    EXPECT_EQ(count("select count(*) from wq_libup where store_no=:s and book_id=101", {{"s", kOtherStore}}),
              otherStoreRewritten ? 0 : 1);
    EXPECT_EQ(
        count("select count(*) from jx_uptbooklist where ctype='4' and book_id=101 and repl_book_id=102"),
        queued);
    // Together with the count above, this means one entry for each store: two entries from two
    // different stores, or none.
    EXPECT_EQ(count("select count(distinct store_no) from jx_uptbooklist"), queued);
}

TEST_F(DataMergeTest, SharedIdsAndChainWideCostingMergeEveryStoreAndQueueTheMerge) {
    mergeInTwoStores("1", "0", true, 2);
}

// Shared ids are not enough by themselves: with costing set to "1" the other store keeps its line
// and its 6 copies under book 101.
TEST_F(DataMergeTest, CostingPerStoreMergesTheCurrentStoreOnly) {
    mergeInTwoStores("1", "1", false, 0);
}

// Here costing is chain-wide but the ids are not shared, so the same number in the other store is
// not the same book and must stay.
TEST_F(DataMergeTest, IdsPerStoreMergeTheCurrentStoreOnly) {
    mergeInTwoStores("0", "0", false, 0);
}

// Takes one window through the whole sequence: failed lookups, refusals, a No, a missing right and
// at last the merge. Later steps rely on book 101 staying chosen from the earlier ones.
TEST_F(DataMergeTest, BookWindowChecksBeforeItAsks) {
    addBook(store_, 101, "重复书", 25);
    addBook(store_, 102, "正本书", 25);
    addBook(store_, 103, "贵书", 30);
    // One line of kind D and one of kind S, so that limiting the list to distributions takes it
    // from 2 rows to 1.
    addLine("wq_sellmemo", store_, "D1", 101, 1, 25, "D");
    addLine("wq_sellmemo", store_, "S1", 101, 1, 25, "S");
    auto w = openWindow();

    // Unknown and non-numeric ids are refused with a message; the labels stay empty.
    for (const char* typed : {"999", "abc"}) {
        typeEnter(w->Et_ReplBookID, typed);
        EXPECT_EQ(prompts->lastText(), "没有此书目编号对应书目") << typed;
        EXPECT_EQ(w->Ii_ReplBookID, 0);
        EXPECT_TRUE(w->lbl_ReplName->text().isEmpty());
    }
    w->Btn_BookInfo->click();
    EXPECT_EQ(prompts->lastText(), "请选择书目");

    w->cbx_DispSellMemo->setChecked(true);
    // The surrounding blanks must not prevent the lookup. A successful one fills name and price,
    // shows the sales list and moves the focus to the field for the kept book.
    typeEnter(w->Et_ReplBookID, " 101 ");
    EXPECT_EQ(w->lbl_ReplName->text(), "重复书");
    EXPECT_EQ(w->lbl_ReplPrice->text(), "25.00");
    EXPECT_TRUE(w->Et_BooKID->hasFocus());
    EXPECT_FALSE(w->DBGrid1->isHidden());
    EXPECT_EQ(w->TQ_DispSellMemo->recordCount(), 2);
    w->cbx_OnlyQryDist->setChecked(true);
    EXPECT_EQ(w->TQ_DispSellMemo->recordCount(), 1);

    struct Refusal {
        const char* kept;
        const char* message;
    };
    // Book 101 is chosen against itself first, then against 103, which costs 30 instead of 25.
    for (const Refusal& r :
         {Refusal{"101", "合并书目和被合并书目不能一样"}, Refusal{"103", "注意,单价不一样,不能合并"}}) {
        typeEnter(w->Et_BooKID, r.kept);
        // Drops anything shown while typing. The whole list is then compared, so a question asked
        // in spite of the refusal would fail the test.
        prompts->clear();
        w->Btn_BookInfo->click();
        EXPECT_EQ(prompts->texts(), QStringList{r.message});
    }

    // The operator says No: nothing changes.
    typeEnter(w->Et_BooKID, "102");
    prompts->clear();
    confirm(ui::Answer::No);
    w->Btn_BookInfo->click();
    // An ASSERT, because the texts are read by index below and a shorter list must stop the test
    // first.
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_EQ(prompts->texts().at(0), "注意!将把\n【重复书】\n合并到\n【正本书】");
    EXPECT_EQ(prompts->texts().at(1), "注意!将把单据明细[单价不会修改]中对应资料修改及库存合并，继续吗？");
    EXPECT_EQ(count("select count(*) from wq_sellmemo where book_id=101"), 2);

    // Without the right to delete books nothing is asked.
    WQdb().execSql("update wq_operatormemo set cflag='N' where yourright='BOOKINFO_DELE'");
    // The window has been open since before the right was withdrawn, so a refusal here shows that
    // the right is looked up at the click and not just at opening.
    prompts->clear();
    w->Btn_BookInfo->click();
    EXPECT_EQ(prompts->texts(), QStringList{"没有删除书目的权限!"});
    WQdb().execSql("update wq_operatormemo set cflag='Y' where yourright='BOOKINFO_DELE'");

    // Yes merges and clears the page.
    confirm(ui::Answer::Yes);
    // The choice of 101 and 102 has survived the No and the refusal, so nothing is typed again
    // before the merge.
    w->Btn_BookInfo->click();
    EXPECT_EQ(prompts->lastText(), "执行完毕!");
    EXPECT_EQ(count("select count(*) from wq_sellmemo where book_id=102"), 2);
    EXPECT_EQ(w->Ii_ReplBookID, 0);
    EXPECT_EQ(w->Ii_BookID, 0);
    EXPECT_TRUE(w->Et_ReplBookID->text().isEmpty());
    EXPECT_TRUE(w->lbl_Name->text().isEmpty());
}

// The same partner number 5 stands in purchase and in sales documents. Merging suppliers must
// rewrite the purchase side, payments and remarks, and leave the sales rows at 5.
TEST_F(DataMergeTest, PartnerMergeRewritesTheKindsDocumentsOnly) {
    addClient(5, "P", "重复供应商");
    addClient(6, "P", "正式供应商");
    addClient(7, "C", "某客户");
    // Shared by the inserts below, so each of those documents belongs to partner 5 in the current
    // store.
    const QVariantMap repl{{"s", store_}, {"id", 5}};
    WQdb().execSql(
        "insert into wq_loading (store_no, order_no, client_id, ctype) values (:s, 'I1', :id, 'I')", repl);
    addLine("wq_loadmemo", store_, "I1", 0, 5, 10, "I");
    WQdb().execSql("insert into wq_sell (store_no, order_no, client_id, ctype) values (:s, 'S1', :id, 'S')",
                   repl);
    addLine("wq_sellmemo", store_, "S1", 0, 5, 10);
    WQdb().execSql("insert into wq_pay (store_no, order_no, client_id, ctype) values (:s, 'P1', :id, 'P')",
                   repl);
    WQdb().execSql(
        "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m) values (:s, 1, :id, 'P', 50)",
        repl);
    WQdb().execSql("insert into wq_remark (store_no, rec_no, client_id, content) values (:s, 1, :id, '备忘')",
                   repl);
    // This table keeps the partner number in class_id, so the merge has to treat it apart from the
    // tables with a client_id.
    WQdb().execSql("insert into jx_classorder (store_no, order_no, seq_no, book_id, class_id) values "
                   "(:s, 'TEMP1', 1, 0, :id)",
                   repl);

    auto w = openWindow();
    // Choosing the kind comes first, because it limits which partners the id field will find.
    w->RB_Provider->click();
    EXPECT_EQ(w->Is_Ctype, "P");

    // A customer is not a supplier: typed in the supplier page it is not found.
    typeEnter(w->CT_ReplClient_ID, "7");
    EXPECT_EQ(w->Ii_ReplClientID, 0);
    // Removes the message of the failed lookup; the texts are later read by position, starting
    // with the merge notice.
    prompts->clear();
    // Calling the merge for partners of another kind changes nothing.
    masterdata::PartnerMergeRequest mixed{store_, "P", 7, 6, true};
    // The function checks the kinds itself and returns false, so a caller that bypasses the
    // window's lookup cannot merge a customer into a supplier.
    EXPECT_FALSE(masterdata::MergePartners(mixed));
    EXPECT_EQ(count("select count(*) from wq_client where id=7"), 1);

    typeEnter(w->CT_ReplClient_ID, "5");
    EXPECT_EQ(w->Ii_ReplClientID, 5);
    // setCurrentIndex() does not emit activated, which Qt sends for a choice by the user, so the
    // signal is emitted by hand. The window then takes over the id and shows it in the id field.
    w->CT_Client_Name->setCurrentIndex(w->CT_Client_Name->findText("6-正式供应商"));
    emit w->CT_Client_Name->activated(w->CT_Client_Name->currentIndex());
    EXPECT_EQ(w->Ii_ClientID, 6);
    EXPECT_EQ(w->CT_Client_ID->text(), "6");

    confirm(ui::Answer::Yes);
    w->Btn_Client->click();
    // The notice, the question and the closing message make at least three.
    ASSERT_GE(prompts->texts().size(), 3);
    EXPECT_EQ(prompts->texts().at(0), "注意!将把【5-重复供应商】 合并到【6-正式供应商】");
    EXPECT_EQ(prompts->lastText(), "执行完毕!");

    // One row for partner 5 was put into each of these tables, so one row must now be found under
    // 6.
    for (const char* table : {"wq_loading", "wq_loadmemo", "wq_pay", "jx_payother", "wq_remark"})
        EXPECT_EQ(count(QString("select count(*) from %1 where client_id=6").arg(table)), 1) << table;
    EXPECT_EQ(count("select count(*) from jx_classorder where class_id=6"), 1);
    // Sales documents are not a supplier's: they stay as they were.
    EXPECT_EQ(count("select count(*) from wq_sell where client_id=5"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where client_id=5"), 1);
    EXPECT_EQ(count("select count(*) from wq_client where id=5"), 0);
    EXPECT_EQ(count("select count(*) from wq_client where id=7"), 1);
    EXPECT_EQ(text("select order_no from wq_log where op_type='合并资料'"), "供应商:5->6");
    EXPECT_EQ(w->Ii_ReplClientID, 0);
    EXPECT_TRUE(w->CT_ReplClient_ID->text().isEmpty());
}

// Each case is meant to stop at one particular check. The first also has two equal ids, which
// shows that the right is tested before the choice.
TEST_F(DataMergeTest, PartnerWindowRefusals) {
    addClient(5, "C", "甲");
    auto w = openWindow();
    struct Case {
        int repl, kept;
        bool right;
        const char* message;
    };
    const Case cases[] = {{5, 5, false, "没有修改客户或供应商的权限!"},
                          {0, 5, true, "请选择单位"},
                          {5, 5, true, "合并单位和被合并单位不能一样"}};
    for (const Case& c : cases) {
        WQdb().execSql("update wq_operatormemo set cflag=:f where yourright='CLIENT_MODI'",
                       {{"f", c.right ? "Y" : "N"}});
        // The ids are set directly on the window, without a lookup; 0 stands for no partner
        // chosen.
        w->Ii_ReplClientID = c.repl;
        w->Ii_ClientID = c.kept;
        prompts->clear();
        w->Btn_Client->click();
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
    // A refused merge must leave no entry in the log.
    EXPECT_EQ(count("select count(*) from wq_log"), 0);
}

// Runs with and without renaming the publisher code table. Both names contain quotes, so they also
// show that old and new name are matched and stored as plain text.
TEST_F(DataMergeTest, PublisherMergeRenamesEveryStoreAndMarksBooksForSending) {
    // Outside the loop, because the store row has a fixed id and is not deleted between the
    // passes.
    addStore(kOtherStore);
    for (const bool renameCodes : {false, true}) {
        SCOPED_TRACE(renameCodes);
        WQdb().execSql("delete from wq_bookinfo");
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_publish");
        // The three books cover the flag rules: '1' becomes '2' when the book is renamed, '0'
        // stays '0', and a book of another publisher keeps its '1'.
        addBook(store_, 1, "甲", 10, kShortInjection, "1");
        addBook(kOtherStore, 2, "乙", 10, kShortInjection, "0");
        addBook(store_, 3, "丙", 10, "别家社", "1");
        addLine("wq_sellmemo", kOtherStore, "S1", 2, 1, 10);
        // addLine() writes a fixed publisher, so the name to be replaced is set afterwards.
        WQdb().execSql("update wq_sellmemo set publish=:p", {{"p", kShortInjection}});
        WQdb().execSql("insert into wq_publish (pub_no, name) values ('7-01', :p)", {{"p", kShortInjection}});

        auto w = openWindow();
        w->Et_ReplPublish->setText(kShortInjection);
        w->Et_Publish->setText("正名'社");
        w->cbx_Publish->setChecked(renameCodes);
        prompts->clear();
        confirm(ui::Answer::Yes);
        w->Btn_ReplPublishClick();
        EXPECT_EQ(prompts->lastText(), "执行完毕!");

        EXPECT_EQ(count("select count(*) from wq_bookinfo"), 3);
        // Two of the three books, in different stores. If the old name acted as a condition and
        // not as text, the third would be renamed as well.
        EXPECT_EQ(count("select count(*) from wq_bookinfo where publish='正名''社'"), 2);
        EXPECT_EQ(text("select trans_flag from wq_bookinfo where id=1"), "2");
        EXPECT_EQ(text("select trans_flag from wq_bookinfo where id=2"), "0");
        EXPECT_EQ(text("select trans_flag from wq_bookinfo where id=3"), "1");
        EXPECT_EQ(text("select publish from wq_sellmemo"), "正名'社");
        // The code table follows only when the box is checked; the books and lines are renamed
        // either way.
        EXPECT_EQ(text("select name from wq_publish"), renameCodes ? QString("正名'社") : kShortInjection);
        EXPECT_EQ(text("select order_no from wq_log where op_type='合并资料' order by op_date desc"),
                  "出版社:" + kShortInjection + "->正名'社");
        // Leaves the next pass with its own log entry alone.
        WQdb().execSql("delete from wq_log");
    }
}

// Names are compared without surrounding blanks: a single blank counts as empty, and the same name
// with a blank after or before it counts as equal.
TEST_F(DataMergeTest, PublisherRefusals) {
    auto w = openWindow();
    struct Case {
        const char* repl;
        const char* kept;
        const char* message;
    };
    for (const Case& c : {Case{" ", "甲", "出版社不能为空"}, Case{"甲", "", "出版社不能为空"},
                          Case{"甲 ", " 甲", "合并资料和被合并资料不能一样"}}) {
        w->Et_ReplPublish->setText(c.repl);
        w->Et_Publish->setText(c.kept);
        prompts->clear();
        w->Btn_ReplPublish->click();
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
}

// A merge that fails at a late table (a trigger raises there) leaves every row as it was and
// says so; the window keeps the choice, so the clerk can try again.
void DataMergeTest::failMidMerge(const QString& failingTable, bool bookPage) {
    bookFixture(store_);
    addClient(5, "C", "甲");
    addClient(6, "C", "乙");
    // Gives partner 5 a remark to rewrite; without it the trigger on wq_remark would have nothing
    // to fire on.
    WQdb().execSql("insert into wq_remark (store_no, rec_no, client_id) values (:s, 1, 5)", {{"s", store_}});
    failOn(failingTable);
    const StockMap before = stock();
    // The stock sums cannot show a copy moved between books or a row created empty, so the number
    // of rows is compared as well.
    const int rowsBefore = count("select count(*) from wq_libup");

    auto w = openWindow();
    if (bookPage) {
        typeEnter(w->Et_ReplBookID, "101");
        typeEnter(w->Et_BooKID, "102");
        confirm(ui::Answer::Yes);
        w->Btn_BookInfo->click();
        EXPECT_EQ(w->Ii_ReplBookID, 101);
    } else {
        // The partner ids are set directly, since this test is about the failure during the merge
        // and not about the lookup.
        w->Ii_ReplClientID = 5;
        w->Ii_ClientID = 6;
        confirm(ui::Answer::Yes);
        w->Btn_Client->click();
        EXPECT_EQ(w->Ii_ReplClientID, 5);
    }
    // Only the beginning is compared, as the message may go on with details of the error. The
    // actual text is printed if it differs.
    EXPECT_TRUE(prompts->lastText().startsWith("合并没有完成，所有资料保持原样。"))
        << prompts->lastText().toStdString();

    EXPECT_EQ(stock(), before);
    EXPECT_EQ(count("select count(*) from wq_libup"), rowsBefore);
    EXPECT_EQ(count("select count(*) from wq_bookinfo where id=101"), 1);
    // These checks name the old book and partner numbers, so they fail if any earlier step of the
    // merge was kept. They are the same for both kinds of merge.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where book_id=101 and client_id=6"), 1);
    EXPECT_EQ(count("select count(*) from wq_loadmemo where book_id=101"), 1);
    EXPECT_EQ(count("select count(*) from wq_bookimg where book_id=101"), 2);
    EXPECT_EQ(count("select count(*) from wq_client where id=5"), 1);
    EXPECT_EQ(count("select count(*) from jx_classorder where class_id=5 and book_id=101"), 1);
    EXPECT_EQ(count("select count(*) from wq_log"), 0);
}

// The fixture's temporary-order row for book 101 sets off the trigger, after which the moves of
// stock and order lines must be undone.
TEST_F(DataMergeTest, AFailedBookMergeLeavesEverythingAsItWas) {
    failMidMerge("jx_classorder", true);
}

// The trigger fires on the remark of partner 5, the row that failMidMerge() adds for this purpose.
TEST_F(DataMergeTest, AFailedPartnerMergeLeavesEverythingAsItWas) {
    failMidMerge("wq_remark", false);
}

// The text comes from the kept book's record and is written into the order line, so it passes
// through the merge once as read data and once as a new value.
TEST_F(DataMergeTest, InjectionInNamesIsStoredAsText) {
    addBook(store_, 101, "重复书", 25);
    addBook(store_, 102, kInjection, 25, kShortInjection);
    addLine("wq_sellmemo", store_, "S1", 101, 1, 25);
    ASSERT_TRUE(masterdata::MergeBooks(bookRequest(true)));
    EXPECT_EQ(text("select book_name from wq_sellmemo"), kInjection);
    EXPECT_EQ(text("select publish from wq_sellmemo"), kShortInjection);
    // Book 101 is deleted by the merge and 102 remains. A count of 0 would mean that the statement
    // inside the name had been carried out.
    EXPECT_EQ(count("select count(*) from wq_bookinfo"), 1);
}

TEST_F(DataMergeTest, KeyboardAndMenu) {
    // The windows must be registered before the factory can be found by its name.
    masterdata::RegisterMenuWindows();
    const core::WindowFactory factory = core::FindWindowFactory("TFM_DataMerge");
    ASSERT_TRUE(factory);
    std::unique_ptr<QWidget> w(factory());
    auto* merge = qobject_cast<TFM_DataMerge*>(w.get());
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->windowTitle(), "资料合并");
    merge->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(merge));
    merge->activateWindow();

    // Enter moves on from a check box; Esc closes the window.
    merge->cbx_DelBookInfo->setFocus();
    // Key presses go to the box itself, and the focus check needs an active window, hence the show
    // and activate steps above.
    QTest::keyClick(merge->cbx_DelBookInfo, Qt::Key_Return);
    EXPECT_TRUE(merge->cbx_DispSellMemo->hasFocus());
    QTest::keyClick(merge->cbx_DispSellMemo, Qt::Key_Escape);
    EXPECT_FALSE(merge->isVisible());
}

// The sales of the book shown beside it are this store's, each with this store's partner of its id:
// another store's line and partner under the same numbers, stored first, stay out.
TEST_F(DataMergeTest, TheSalesShownOfABookAreThisStoresWithItsPartners) {
    // Partner 1 of this store is not added by the test. A join on the number alone would find both
    // partners for one line and show two rows.
    WQdb().execSql(
        "insert into wq_client (store_no, id, ctype, name, sts) values ('99999', 1, 'C', '外店客户', '0')");
    addBook("99999", 101, "重复书", 25);
    addLine("wq_sellmemo", "99999", "O1", 101, 1, 25, "S");
    addBook(store_, 101, "重复书", 25);
    addLine("wq_sellmemo", store_, "S1", 101, 1, 25, "S");
    auto w = openWindow();
    w->cbx_DispSellMemo->setChecked(true);
    typeEnter(w->Et_ReplBookID, "101");
    ASSERT_EQ(w->TQ_DispSellMemo->recordCount(), 1);
    EXPECT_EQ(w->TQ_DispSellMemo->asString("order_no").trimmed(), "S1");
    // The row count alone could be right with the wrong partner, so the name is checked too: it
    // must not be that of the other store's customer.
    EXPECT_EQ(w->TQ_DispSellMemo->asString("name").trimmed(), "零售客户");
}
