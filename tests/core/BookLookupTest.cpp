/*
 * Drives FindBookByCode from a typed code to the receiving window against a fixture database, with
 * the windows it would open replaced by scripted ones. A test adds books and stock, sets globals
 * through G() and scripts a prompt answer where a question is expected, then checks the returned
 * match count and what the receiver was handed. Several matches pass through the fake pick list,
 * which chooses a row and calls AddMemo itself. Settings, rows and answers must be in place
 * beforehand, because the lookup uses them during the call. The change queue, search text and
 * order-by filter are also tested directly.
 */
#include "core/BookLookup.h"
#include "core/BookChanges.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"

#include <QWidget>

using namespace core;

namespace {

// A window that takes books, as the order windows will: it records what it was handed.
class TestReceiver : public IBookReceiver {
public:
    explicit TestReceiver(BookReceiverKind kind) : kind_(kind) {}
    BookReceiverKind BookReceiverKindOf() const override { return kind_; }
    QWidget* ReceiverWindow() override { return &window; }
    // Reads the dataset's current row, so the caller must have positioned it before handing it
    // over.
    void AddMemo(const db::Dataset& Books, const BookHandOver& Args) override {
        ids.push_back(Books.asInteger("id"));
        libNos.push_back(Books.value("lib_no"));
        quantities.push_back(Args.Quantity);
    }
    void SetLookupCode(const QString& Code) override { shownCode = Code; }

    QWidget window;
    std::vector<int> ids;
    // Kept as QVariant so that a NULL lib_no, which a book without a stock row has, stays distinct
    // from warehouse 0.
    QVariantList libNos;
    std::vector<int> quantities;
    QString shownCode;

private:
    BookReceiverKind kind_;
};

// The book windows as masterdata installs them; the pick list picks the scripted row.
class FakeBookWindows {
public:
    // Both handlers capture this object, so uninstall must run before it is destroyed.
    void install() {
        setOpener<BookPickListRequest>([this](QWidget*, const BookPickListRequest& r) -> QWidget* {
            listed = r.books->recordCount();
            // Rows count from zero: with three rows listed, pickRow 2 takes the last one.
            r.books->setCurrentRow(pickRow);
            // The quantity comes from the traits of the receiver's kind, so a book picked for the
            // till arrives with 1.
            r.receiver->AddMemo(*r.books, BookReceiverTraitsOf(r.receiver->BookReceiverKindOf()).HandOver);
            return nullptr;
        });
        // Requests without addNew leave the recorded values as they were.
        setOpener<BookCardRequest>([this](QWidget*, const BookCardRequest& r) -> QWidget* {
            if (r.addNew) {
                newCode = r.code;
                savedTo = r.savedTo;
                ++cardsOpened;
            }
            return nullptr;
        });
    }
    static void uninstall() {
        setOpener<BookPickListRequest>({});
        setOpener<BookCardRequest>({});
    }

    int pickRow = 0;
    int listed = 0;
    int cardsOpened = 0;
    QString newCode;
    // Overwritten by each add-new request, null included, so it describes the latest card.
    IBookReceiver* savedTo = nullptr;
};

} // namespace

class BookLookupTest : public test::DbTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the globals and the store number are used right
        // after it.
        test::DbTest::SetUp();
        G().QRY_ISBNANDSELF = "1";
        G().BOOKSELDEFORDERBY = DefaultBookOrderBy();
        windows.install();
        store = G().Gs_StoreNo;
    }
    void TearDown() override {
        FakeBookWindows::uninstall();
        test::DbTest::TearDown();
    }
    // An empty storeNo means the fixture's own store. No price is set, and the extra-condition
    // test relies on that.
    void addBook(int id, const QString& isbn, const QString& selfNo, const QString& name,
                 const QString& nameJp, const QString& storeNo = {}, const QString& seqNo = {},
                 const QString& issueNo = {}) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,seq_no,issue_no) "
                       "values(:s,:id,:isbn,:self,:name,:jp,:seq,:issue)",
                       {{"s", storeNo.isEmpty() ? store : storeNo},
                        {"id", id},
                        {"isbn", isbn},
                        {"self", selfNo},
                        {"name", name},
                        {"jp", nameJp},
                        {"seq", seqNo},
                        {"issue", issueNo}});
    }
    // Adds a stock row for one book in one warehouse. The lookup joins these rows to the books, so
    // a book with two of them can appear twice.
    void addStock(int bookId, int libNo, int lib, const QString& storeNo = {}) {
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:b,:l,:q)",
                       {{"s", storeNo.isEmpty() ? store : storeNo}, {"b", bookId}, {"l", libNo}, {"q", lib}});
    }
    // Counts across all stores, so with two stores one change gives 2.
    int queued(int bookId, const QString& ctype) {
        return WQdb()
            .scalar("select count(*) from jx_uptbooklist where book_id=:b and ctype=:c",
                    {{"b", bookId}, {"c", ctype}})
            .toInt();
    }

    FakeBookWindows windows;
    QString store;
};

TEST_F(BookLookupTest, QueueBookChangeQueuesEveryStoreAndDeleteSupersedesWaitingRows) {
    // With this store beside the fixture's own, each queued change is expected as two rows, one
    // per store.
    WQdb().execSql("insert into wq_store(id,store_no,store_name) values(2,'S0002','二店')");
    QueueBookChange(store, 7, ChangeQueueKind::BookChanged);
    EXPECT_EQ(queued(7, "0"), 2);
    QueueBookChange(store, 8, ChangeQueueKind::BookChanged);

    QueueBookChange(store, 7, ChangeQueueKind::BookDeleted);
    EXPECT_EQ(queued(7, "0"), 0) << "the delete replaces the waiting change";
    EXPECT_EQ(queued(7, "1"), 2);
    EXPECT_EQ(queued(8, "0"), 2) << "other books keep theirs";

    // The last argument ends up in repl_book_id: book 3 replaces the merged book 9.
    QueueBookChange(store, 9, ChangeQueueKind::BooksMerged, 3);
    EXPECT_EQ(
        WQdb().scalar("select min(repl_book_id) from jx_uptbooklist where book_id=9 and ctype='4'").toInt(),
        3);
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_uptbooklist where book_id=9 and trans_flag='0'").toInt(),
              2);
    // An older caller's "2" is a changed book.
    EXPECT_EQ(ChangeQueueKindFromCode("2"), ChangeQueueKind::BookChanged);
    EXPECT_THROW(ChangeQueueKindFromCode("Z"), std::invalid_argument);
}

TEST_F(BookLookupTest, TypedCodesAreClassifiedAndFoundOnce) {
    // This code ends in 1 where the check digit would be 0, so IsbnForms yields no other form of
    // it. The valid 9787536600010 would also yield 7536600011, which is the code of book 2, and
    // the lookup would no longer have a single match.
    addBook(1, "9787536600011", "", "红楼梦", "HLM");
    addBook(2, "7536600011", "SELF-1", "西游记", "XYJ");
    addBook(3, "9787020000001", "", "三国演义 新版", "SGYY");
    addBook(4, "X123", "", "水浒传", "SHZ");
    addBook(5, "", "OWN5", "O'Brien; drop table wq_bookinfo", "OB");
    // The quote and semicolon test both directions: the name is stored here through a bound value
    // and typed as a search below.
    addBook(6, "", "", "期刊", "QK", {}, "CN11-1234", "2024-05");
    struct Case {
        QString kind;
        QString code;
        int id;
    } cases[] = {
        {"ISBN", "9787536600011", 1},      // first a digit: ISBN
        {"ISBN", "hlm", 1},                // letters: pinyin initials, upper-cased
        {"ISBN", "sgyy 9787020000001", 3}, // initials, blank, ISBN
        {"ISBN", "三国 9787020000001", 3}, // name part, blank, ISBN
        {"ISBN", "x123", 4},               // letter then digit: ISBN, upper-cased
        {"ISBN", "*2", 2},                 // star and id
        {"ISBN", "红楼梦", 1},             // a name
        {"ISBN", "SELF-1", 2},             // own number through the or-term
        {"ISBN", "702000000", 3},          // only the contains pass finds it
        {"名称", "西游记", 2},
        {"名称简拼", "xyj", 2},
        {"自编号", "OWN5", 5},
        {"刊号", "CN11-1234", 6},
        {"期号", "2024-05", 6},
        {"名称", "O'Brien; drop table wq_bookinfo", 5}, // typed text is a value, never SQL
    };
    for (const Case& c : cases) {
        // A fresh receiver for each case, so ids holds only what this lookup handed over.
        TestReceiver receiver(BookReceiverKind::PurchaseOrder);
        const int n = FindBookByCode(receiver, store, nullptr, c.kind, c.code);
        EXPECT_EQ(n, 1) << c.kind.toStdString() << " " << c.code.toStdString();
        // Must stop the test on failure, since the next lines index the first element.
        ASSERT_EQ(receiver.ids.size(), 1u) << c.code.toStdString();
        EXPECT_EQ(receiver.ids[0], c.id) << c.code.toStdString();
        // A purchase order gets no preset quantity, unlike the till, which gets 1.
        EXPECT_EQ(receiver.quantities[0], 0);
    }
    // All six books are still there after the name containing "drop table" was searched.
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_bookinfo").toInt(), 6);
    EXPECT_FALSE(WQdb().scalar("select max(isbn) from wq_bookinfo where id=1").isNull());
}

TEST_F(BookLookupTest, StarWithoutNumberAndInjectionTextsFindNothing) {
    // The name is the typed text itself, so a search that fell back to comparing names would find
    // this book.
    addBook(1, "9787536600011", "", "*abc", "ABC");
    // A star without a number names no book: neither pass reads any.
    for (bool contains : {false, true}) {
        const SqlCondition sql = BookSearchSql(BookReceiverKind::Till, "ISBN", "*abc", contains, {}, store);
        db::Dataset d;
        // Counting record reads is stricter than counting rows: a scan that discards every book
        // would also return none, but would not pass here.
        EXPECT_EQ(test::RecordReadsToOpen(WQdb(), d, sql.text, sql.params), 0) << contains;
        EXPECT_EQ(d.recordCount(), 0);
    }
    // Book 1 exists, so reading "*1 or 1=1" as star and id 1, or letting either condition into the
    // SQL, would return it.
    for (const QString code : {"*abc", "*1 or 1=1", "' or '1'='1"}) {
        TestReceiver till(BookReceiverKind::Till); // the till asks nothing
        EXPECT_EQ(FindBookByCode(till, store, nullptr, "ISBN", code), 0) << code.toStdString();
        EXPECT_TRUE(till.ids.empty());
    }
}

TEST_F(BookLookupTest, BookWithoutStockRowIsFoundAndOtherStoresBooksAreNot) {
    addBook(1, "9787536600011", "", "红楼梦", "HLM");
    addBook(1, "9787536600011", "", "红楼梦", "HLM", "S0009"); // the same id in another store
    // The other store has stock for the same id. If the join ignored the store, lib_no would be 1
    // instead of NULL.
    addStock(1, 1, 5, "S0009");
    G().Gi_UserLibNo = 2; // the operator's warehouse has no stock row either
    TestReceiver receiver(BookReceiverKind::SalesOrder);
    // A count of 1 shows two things: the missing stock row does not drop the book, and its twin in
    // S0009 is left out.
    EXPECT_EQ(FindBookByCode(receiver, store, nullptr, "ISBN", "9787536600011"), 1);
    ASSERT_EQ(receiver.ids.size(), 1u);
    EXPECT_TRUE(receiver.libNos[0].isNull());
}

TEST_F(BookLookupTest, SeveralMatchesGoThroughThePickList) {
    addBook(1, "9787536600011", "", "红楼梦", "HLM");
    addStock(1, 1, 5);
    addStock(1, 2, 3);
    addBook(2, "9787536600011", "", "红楼梦 注释本", "HLMZSB");
    windows.pickRow = 2;
    TestReceiver receiver(BookReceiverKind::Till);
    // The result is the number of matches, not of books taken: book 1 counts once for each of its
    // two warehouses, book 2 once, and a single row reaches the receiver.
    EXPECT_EQ(FindBookByCode(receiver, store, nullptr, "ISBN", "9787536600011"), 3);
    EXPECT_EQ(windows.listed, 3);
    ASSERT_EQ(receiver.ids.size(), 1u);
    // Ordered by name, then warehouse: 红楼梦/1, 红楼梦/2, 红楼梦 注释本.
    EXPECT_EQ(receiver.ids[0], 2);
    EXPECT_EQ(receiver.quantities[0], 1) << "the till takes one copy";
    // The pick list worked on a dataset that outlives the call, so the lookup has to close it
    // again.
    EXPECT_FALSE(WQdata->TQ_BookSelList.isOpen());
}

TEST_F(BookLookupTest, UnknownCodeOffersTheCardAndPeriodicalCodeIsConverted) {
    G().USE13ISSNCOV8 = "1";
    {
        TestReceiver order(BookReceiverKind::PurchaseOrder);
        // Scripted before the call, because the question is asked inside FindBookByCode.
        prompts->answer(ui::Answer::Yes);
        EXPECT_EQ(FindBookByCode(order, store, nullptr, "ISBN", "977031784700103"), 0);
        EXPECT_TRUE(prompts->sawText("此书资料库里没有，增加资料吗？"));
        // The input splits into 977, 0317847, 00, 1 and 03. The prefix, the 00 and the EAN check
        // digit fall away. The ISSN check comes from the weights 8 to 2: 21+6+35+32+12+14 is 120,
        // remainder 10 by 11, so 1. With the add-on 03 this gives 0317847103.
        EXPECT_EQ(order.shownCode, "0317847103"); // 7 digits, ISSN check, add-on
        EXPECT_EQ(windows.newCode, "0317847103");
        EXPECT_EQ(windows.savedTo, &order) << "an order window gets the saved book back";
    }
    {
        TestReceiver temp(BookReceiverKind::TemporaryOrders);
        prompts->answer(ui::Answer::Yes);
        FindBookByCode(temp, store, nullptr, "ISBN", "9787111111111");
        // The first card left the order window's address here, so null can only come from this
        // second request.
        EXPECT_EQ(windows.savedTo, nullptr) << "the temporary orders are not handed the saved book";
    }
    TestReceiver order(BookReceiverKind::PurchaseOrder);
    prompts->answer(ui::Answer::No);
    EXPECT_EQ(FindBookByCode(order, store, nullptr, "ISBN", "9787222222222"), 0);
    // Still the two cards from the Yes answers: answering No opens none.
    EXPECT_EQ(windows.cardsOpened, 2);
}

TEST_F(BookLookupTest, RentalWarehouseAndExtraConditionAndOrder) {
    addBook(1, "9787536600011", "", "红楼梦", "HLM");
    addStock(1, 1, 5);
    addStock(1, 3, 2);
    G().Gi_RentLibNo = 3;
    // The rental counter sees warehouse 3 alone, so two stock rows still give one match and no
    // pick list.
    TestReceiver rent(BookReceiverKind::RentalCounter);
    EXPECT_EQ(FindBookByCode(rent, store, nullptr, "ISBN", "9787536600011"), 1);
    EXPECT_EQ(rent.libNos.value(0).toInt(), 3);
    TestReceiver sale(BookReceiverKind::SalesOrder);
    // The same two stock rows give a sales order one match, in warehouse 1, whereas the till is
    // offered a row for each warehouse.
    EXPECT_EQ(FindBookByCode(sale, store, nullptr, "ISBN", "9787536600011"), 1);
    EXPECT_EQ(sale.libNos.value(0).toInt(), 1);

    // The order windows' extra condition arrives with its values as parameters.
    SqlCondition extra{" and b.price>:min_price", {{"min_price", 100.0}}};
    // The book has no price, so the condition above 100 excludes it although its code matches. The
    // order text set next is not a known column list, and the lookup must still run with it.
    TestReceiver order(BookReceiverKind::PurchaseOrder);
    G().BOOKSELDEFORDERBY = "b.name; delete from wq_bookinfo";
    prompts->answer(ui::Answer::No);
    EXPECT_EQ(FindBookByCode(order, store, nullptr, "ISBN", "9787536600011", extra), 0);
}

TEST(BookOrderBy, OnlyKnownColumnsPass) {
    struct Case {
        const char* text;
        // True when the text comes back unchanged apart from trimming, false when something else
        // is returned in its place.
        bool kept;
    } cases[] = {{"b.name,b.input_time desc,a.lib_no", true},
                 {"a.lib desc, b.price asc", true},
                 {"b.seq_no", true},
                 {"b.pub_no", false},
                 {"name", false},
                 {"b.name; delete from wq_bookinfo", false},
                 {"b.name,(select 1 from rdb$database)", false},
                 {"0", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SafeBookOrderBy(c.text) == QString(c.text).trimmed(), c.kept) << c.text;
    EXPECT_EQ(SafeBookOrderBy("0"), DefaultBookOrderBy());
    // A column name can map to a different column: pub_no sorts by b.seq_no, although b.pub_no is
    // refused as order text.
    EXPECT_EQ(BookSortColumn("pub_no"), "b.seq_no");
    EXPECT_EQ(BookSortColumn("Lib_Position"), "a.lib_position");
    EXPECT_EQ(BookSortColumn("NAME"), "b.name");
    // An unknown name gives an empty string, not the default order.
    EXPECT_EQ(BookSortColumn("nonsense"), "");
}

// A whole page scanned or pasted into the code box, with or without the 查书指定 conditions of
// the order windows: no book is that long, so nothing is found and no error is shown.
TEST_F(BookLookupTest, TextLongerThanAnyColumnFindsNothing) {
    addBook(1, "9787536600011", "", "红楼梦", "HLM");
    const QString page(10000, u'9');
    // The pattern is 10002 characters with its percent signs. It is bound as a parameter, so its
    // length matters to the comparison and not to the SQL text.
    const SqlCondition longName{
        QStringLiteral(" and b.name like :long_name"),
        {{QStringLiteral("long_name"), QStringLiteral("%") + QString(10000, u'红') + u'%'}}};
    // Matches book 1, so the condition itself cannot be why the long codes find nothing.
    const SqlCondition shortName{QStringLiteral(" and b.name like :short_name"),
                                 {{QStringLiteral("short_name"), "%红%"}}};
    for (const QString kind : {"ISBN", "名称", "名称简拼", "自编号", "刊号", "期号"}) {
        SCOPED_TRACE(kind.toStdString());
        TestReceiver till(BookReceiverKind::Till);
        EXPECT_EQ(FindBookByCode(till, store, nullptr, kind, page), 0);
        EXPECT_EQ(FindBookByCode(till, store, nullptr, kind, page, shortName), 0);
        EXPECT_TRUE(till.ids.empty());
    }
    TestReceiver till(BookReceiverKind::Till);
    EXPECT_EQ(FindBookByCode(till, store, nullptr, "ISBN", "9787536600011", longName), 0)
        << "a long 查书指定 value finds nothing either";
    // The counterpart of the lookup before: same code and same kind of condition, but a short
    // value, and the book is found.
    EXPECT_EQ(FindBookByCode(till, store, nullptr, "ISBN", "9787536600011", shortName), 1);
    // Checked after all the lookups, so a prompt from any of them would fail here.
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join("|").toStdString();
}
