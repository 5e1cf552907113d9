/*
 * Drives the book card, the pick list and the label window against a test database and checks both
 * the widgets and the stored rows. A test calls the card's click handlers directly, queues the
 * answers to any yes/no prompts before the call that asks them, then reads the tables through
 * count. Receiver plays the window that asked for a book and records what is handed to it. The
 * settings in G(), the datasets in core::WQdata and the registered window openers are shared
 * beyond a single form, so the fixture sets or clears them around each test and some tests close
 * datasets themselves.
 */
#include "masterdata/BooksForm.h"
#include "core/BookCodes.h"
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/FirebirdCreate.h"
#include "masterdata/BookSelForm.h"
#include "masterdata/BookWindows.h"
#include "printing/FM_PrnBarCode.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace masterdata;
using core::G;

namespace {

// A window taking books, as the order windows do.
class Receiver : public core::IBookReceiver {
public:
    // Without an argument the receiver counts as a purchase order window; the pick list test
    // passes StockTaking, because the search SQL is built from the kind.
    explicit Receiver(core::BookReceiverKind kind = core::BookReceiverKind::PurchaseOrder) : kind_(kind) {}
    core::BookReceiverKind BookReceiverKindOf() const override { return kind_; }
    QWidget* ReceiverWindow() override { return &window; }
    // Reads the id from the row the dataset stands on at the moment of the call, so handing over
    // several rows leaves one id per call, in call order.
    void AddMemo(const db::Dataset& Books, const core::BookHandOver&) override {
        ids.push_back(Books.asInteger("id"));
    }
    void BookSaved(const core::SavedBook& Book) override { saved.push_back(Book); }
    QWidget window;
    std::vector<int> ids;
    std::vector<core::SavedBook> saved;

private:
    core::BookReceiverKind kind_;
};

// Gives each test its own card on top of the database set up by test::DbTest. Tests that need a
// second card or a dialog create it themselves.
class BooksFormTest : public test::DbTest {
protected:
    // The base set-up comes first because the rest relies on its database. The settings and window
    // openers are in place before the card is constructed, so the constructor already sees
    // operator "01" and the two switches.
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = "01";
        G().Gs_Operator = "管理员";
        G().USE13ISSNCOV8 = "0";
        G().QRY_ISBNANDSELF = "1";
        InstallBookWindows();
        form = new TBooksForm;
    }
    // The card may have deleted itself after handing a book back; the QPointer is then null and
    // deleting null does nothing. It goes before the base tear-down, while the database is still
    // there. The openers are replaced by empty ones so that a later test does not start with those
    // installed here.
    void TearDown() override {
        delete form.data();
        core::setOpener<core::BookPickListRequest>({});
        core::setOpener<core::BookCardRequest>({});
        test::DbTest::TearDown();
    }
    // Returns the first value of the query as an int, so it serves for plain columns and sums as
    // well as counts: "select lib" gives the stock itself, such as 7. A null, for example the sum
    // over no rows, reads as 0.
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    // A new book typed into the card as a clerk would.
    void typeNewBook(const QString& isbn, const QString& name) {
        // AddBtnClick has to come first, as it puts the card into editing. The ASSERT below it
        // only leaves this helper when it fails; the calling test runs on.
        form->AddBtnClick();
        ASSERT_TRUE(form->IsEditing());
        // The text is set without calling CT_ISBNKeyPress, so no conversion or check happens here.
        // That matters for 9787536600011, used by many tests: its check digit would be 0, and the
        // key handler refuses it, yet it can be saved this way.
        form->CT_ISBN->setText(isbn);
        form->ct_name->setText(name);
        form->ct_publish->setCurrentText("人民文学");
        form->ct_price->setText("25.5");
        form->ct_fstLib->setText("7");
        form->Memo_list->setPlainText("第一章\n第二章");
        form->Memo_Preface->setPlainText("前言文字");
    }
    // Inserts a bare row with no publisher, classes or sts_time. The store number is a parameter
    // because the same id can exist once per store, which the change and delete tests use.
    void addBook(int id, const QString& storeNo, const QString& isbn) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,:i,:isbn,'旧书',10)",
                       {{"s", storeNo}, {"i", id}, {"isbn", isbn}});
    }

    // A QPointer because the card can disappear during a save; it then turns null instead of
    // dangling.
    QPointer<TBooksForm> form;
};

} // namespace

// Runs the key handler of the ISBN field over complete, shortened and wrong codes, and checks
// which of the two code fields receives the result.
TEST_F(BooksFormTest, IsbnEntryConvertsCodes) {
    // One typed code with the two settings that steer its conversion. Example: for 978753660001
    // the weights 1 and 3 give a sum of 100, so the check digit is 0 and the own code becomes
    // 9787536600010. The 15-digit 977031784700103 drops 977 and the 00 after the next seven
    // digits, leaving 0317847 and 103, that is 0317847103.
    struct Case {
        QString typed;
        QString cov8;
        QString pos;
        QString isbn; // the ISBN field afterwards
        QString self; // the own-code field afterwards
        bool refused;
    } cases[] = {
        {"7536600011", "0", "0", "7536600011", "9787536600010", false}, // ISBN-10 -> EAN-13
        {"753660001", "0", "0", "7536600011", "9787536600010", false},  // check character added
        {"978753660001", "0", "0", "978753660001", "9787536600010", false},
        {"7536600012", "0", "0", "7536600012", "", true}, // wrong check character
        {"9787536600011", "0", "0", "9787536600011", "", true},
        {"977031784700103", "0", "0", "977031784700103", "0317847103", false}, // ISSN into own code
        {"977031784700103", "1", "0", "0317847103", "", false},                // ISSN replaces the code
        {"7536600011", "0", "1", "7536600011", "", false}, // own code first: no conversion
    };
    // Both settings are put in place before the code is entered. Prompts are cleared for each
    // case, since sawText would otherwise still find the refusal of an earlier one, and the cancel
    // ends editing so that the next round starts a new entry.
    for (const Case& c : cases) {
        G().USE13ISSNCOV8 = c.cov8;
        form->Is_IsbnPos = c.pos;
        form->AddBtnClick();
        form->CT_ISBN->setText(c.typed);
        prompts->clear();
        form->CT_ISBNKeyPress();
        EXPECT_EQ(form->CT_ISBN->text(), c.isbn) << c.typed.toStdString();
        EXPECT_EQ(form->ct_selfno->text(), c.self) << c.typed.toStdString();
        EXPECT_EQ(prompts->sawText("ISBN不正确"), c.refused) << c.typed.toStdString();
        form->CancelBtnClick();
    }
}

// Checks that the classes chosen on the card form the prefix of a generated barcode and that the
// serial number counts separately for each prefix.
TEST_F(BooksFormTest, OwnBarcodesAreNumberedPerPrefix) {
    form->AddBtnClick();
    form->CT_busi_class->setCurrentText("图书");   // key 1
    form->CT_self_class->setCurrentText("特价类"); // key 2
    form->CT_media->setCurrentText("纸质");        // key 1
    QStringList codes;
    for (int i = 0; i < 2; ++i) {
        // The question about continuing is only asked when the field already holds a code, so the
        // first round queues no answer and the second queues one.
        if (!form->CT_ISBN->text().isEmpty())
            prompts->answer(ui::Answer::Yes); // 已有ISBN/条形码，继续生成条码吗?
        form->Btn_CreBarCodeClick();
        codes << form->CT_ISBN->text();
    }
    form->CT_media->setCurrentText("音像"); // another prefix starts again
    prompts->answer(ui::Answer::Yes);
    form->Btn_CreBarCodeClick();
    codes << form->CT_ISBN->text();
    ASSERT_EQ(codes.size(), 3);
    // The last four of the twelve digits are the serial. Changing the media turns 51020001 into
    // 51020002, and the serial goes back from 0002 to 0001.
    EXPECT_EQ(codes[0].left(12), "510200010001");
    EXPECT_EQ(codes[1].left(12), "510200010002");
    EXPECT_EQ(codes[2].left(12), "510200020001");
    for (const QString& code : codes) {
        // The thirteenth digit is the check digit. For 510200010001 the weighted sum is 5+3+6+3+3
        // = 20, giving 0; for 510200020001 it is 23, giving 7.
        EXPECT_EQ(code.length(), 13);
        EXPECT_FALSE(core::IsbnChecksumError(code)) << code.toStdString();
    }
    EXPECT_TRUE(form->cbx_AutoCreBarCode->isChecked());
    EXPECT_FALSE(form->ct_selfno->isEnabled());
    // A media class that is not accepted. The Yes is still needed, because the field is filled and
    // that question comes up as well as the refusal.
    form->CT_media->setCurrentText("胶片");
    prompts->answer(ui::Answer::Yes);
    form->Btn_CreBarCodeClick();
    EXPECT_TRUE(prompts->sawText("介质类别不准确!"));
}

TEST_F(BooksFormTest, NewBookIsSavedWithStockTextsAndHandedBack) {
    Receiver order;
    // The opening stock is booked to the current warehouse, which is why the wq_libup query below
    // looks for lib_no 1.
    G().Gi_LibNo = 1;
    typeNewBook("9787536600011", "红楼梦");
    // Connects the card to the window that wants the book, which must be done before the save: the
    // save is what calls BookSaved on it.
    form->SetFMInputOrder(&order);
    ASSERT_TRUE(form->SaveBtnClick());
    const int id = WQdb().scalar("select max(id) from wq_bookinfo").toInt();
    // Covers the values nobody typed: name_jp holds the pinyin initials HLM of the name, the
    // discount becomes 1, and the price 25.5 is carried into in_price and cost_price.
    EXPECT_EQ(
        count("select count(*) from wq_bookinfo where name='红楼梦' and name_jp='HLM' and price=25.5 and "
              "discount=1 and in_price=25.5 and cost_price=25.5 and trans_flag='0' and sts_time is not null"),
        1);
    EXPECT_EQ(count("select lib from wq_libup where book_id=:b and lib_no=1", {{"b", id}}), 7);
    EXPECT_EQ(count("select count(*) from wq_bookimg where book_id=:b", {{"b", id}}), 2)
        << "an empty memo writes nothing";
    EXPECT_EQ(count("select count(*) from jx_uptbooklist"), 0) << "a new book is not queued";
    ASSERT_EQ(order.saved.size(), 1u);
    EXPECT_EQ(order.saved[0].Id, id);
    EXPECT_EQ(order.saved[0].Isbn, "9787536600011");
    EXPECT_TRUE(form.isNull() || !form->isVisible()) << "the card closes after handing back";
}

TEST_F(BooksFormTest, FailedSaveStoresNothingAndKeepsTheEntry) {
    // The last step of the save, the texts, fails.
    WQdb().execSql("create exception e_books_test 'no texts today'");
    // The trigger makes the insert of a text fail when the book and its stock have already been
    // written, so the zero counts below show that those inserts were rolled back too.
    WQdb().execSql(
        "create trigger t_books_test for wq_bookimg before insert as begin exception e_books_test; end");
    typeNewBook("9787536600011", "红楼梦");
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_EQ(count("select count(*) from wq_bookinfo"), 0);
    EXPECT_EQ(count("select count(*) from wq_libup"), 0);
    EXPECT_TRUE(prompts->lastText().contains("no texts today"));
    EXPECT_TRUE(form->IsEditing());
    EXPECT_EQ(form->ct_name->text(), "红楼梦");
    EXPECT_EQ(form->Memo_list->toPlainText(), "第一章\n第二章");

    // With the trigger gone the same entry is saved without retyping. The sum must be 7; 14 would
    // mean that the failed attempt had left its stock behind.
    WQdb().execSql("drop trigger t_books_test");
    EXPECT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(count("select count(*) from wq_bookinfo"), 1);
    EXPECT_EQ(count("select sum(lib) from wq_libup"), 7) << "saving again books the stock once";
}

// Puts one bad value at a time into an otherwise valid entry and expects the exact message, an
// entry still open and no row written.
TEST_F(BooksFormTest, RefusalsNameTheField) {
    // Each case pairs a function returning the edit box with the text to type and the expected
    // prompt. The box is looked up when the case runs, not when the table is built.
    const std::vector<std::pair<std::function<QLineEdit*()>, std::pair<QString, QString>>> cases = {
        {[&] { return form->CT_InDiscount; }, {"1.01", "进货折扣不能大于1"}},
        {[&] { return form->CT_discount; }, {"abc", "批销折扣不是有效的数字"}},
        {[&] { return form->ct_price; }, {"1,5", "售价不是有效的数字"}},
        // Qt reads these as numbers; none of them may reach the book's row.
        {[&] { return form->ct_price; }, {"nan", "售价不是有效的数字"}},
        {[&] { return form->ct_Inprice; }, {"inf", "进货价音像不是有效的数字"}},
        {[&] { return form->CT_InDiscount; }, {"-inf", "进货折扣不是有效的数字"}},
        {[&] { return form->CT_discount; }, {"NaN", "批销折扣不是有效的数字"}},
        {[&] { return form->DBT_SaleDiscount; }, {"infinity", "零售折扣不是有效的数字"}},
        {[&] { return form->DBT_FstPrice; }, {"nan", "零售会员折扣不是有效的数字"}},
        // An ISBN scanned into a whole-number box.
        {[&] { return form->ct_fstLib; },
         {"9787000000001", "“期初库存”的值“9787000000001”超出范围（-999999 至 999999）"}},
        {[&] { return form->ct_fstLib; },
         {"12345678", "“期初库存”的值“12345678”超出范围（-999999 至 999999）"}},
        {[&] { return form->CT_pack; },
         {"99999999999", "“册数/包”的值“99999999999”超出范围（-2147483648 至 2147483647）"}},
        {[&] { return form->ct_name; }, {"", "书名不能为空"}},
    };
    for (const auto& [field, c] : cases) {
        typeNewBook("9787536600011", "红楼梦");
        // Must follow typeNewBook, which would overwrite the bad value with a good one for the
        // name, price and opening stock.
        field()->setText(c.first);
        prompts->clear();
        EXPECT_FALSE(form->SaveBtnClick());
        EXPECT_EQ(prompts->lastText(), c.second);
        EXPECT_TRUE(form->IsEditing());
        EXPECT_EQ(count("select count(*) from wq_bookinfo"), 0);
        form->CancelBtnClick();
    }
    typeNewBook("9787536600011", "红楼梦");
    // Values at the edge that are accepted: the purchase discount has no lower limit at 0, and a
    // discount of exactly 1 passes, whereas 1.01 as purchase discount is refused above.
    form->CT_InDiscount->setText("-0.5");
    form->CT_discount->setText("1");
    EXPECT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(count("select count(*) from wq_bookinfo where in_discount=-0.5"), 1);
}

// Saves a change once without conflict, then again after a second connection has changed the same
// row. The second save must name the other operator and leave that operator's row alone.
TEST_F(BooksFormTest, ChangeQueuesAndRefusesToOverwriteAnotherWorkstationsSave) {
    addBook(5, G().Gs_StoreNo, "9787536600011");
    // Starts from trans_flag '1' so that the '2' expected after the save can only come from the
    // save.
    WQdb().execSql("update wq_bookinfo set trans_flag='1'");
    WQdb().execSql("insert into wq_store(id,store_no,store_name) values(2,'S0002','二店')");
    // With two stores the change queues two rows of ctype '0'. The delete test finds its queued
    // row under ctype '1'.
    G().Gi_StoreCnt = 2;
    form->LoadBook(G().Gs_StoreNo, 5);
    form->ModifyBtnClick();
    form->ct_name->setText("旧书 修订");
    // The row from addBook has no publisher or classes, so they are filled in before a save that
    // has to succeed.
    form->ct_publish->setCurrentText("人民文学");
    form->CT_self_class->setCurrentText("不区分");
    form->CT_ISBN_class->setCurrentIndex(0);
    ASSERT_TRUE(form->SaveBtnClick()) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from wq_bookinfo where name='旧书 修订' and trans_flag='2' and "
                    "last_uptname='管理员'"),
              1);
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where book_id=5 and ctype='0'"), 2);

    // Another workstation saves the book after this card loaded it.
    form->ModifyBtnClick();
    // Uses its own connection, so the change arrives from outside the card's session. In Firebird
    // adding 1 to a timestamp adds a day, which keeps the new sts_time clearly apart from the one
    // the card holds.
    auto other = secondConnection("other_ws");
    other->execSql("update wq_bookinfo set name='别人改的', last_uptname='李四', "
                   "sts_time=current_timestamp+1 where id=5");
    form->ct_name->setText("我改的");
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_TRUE(prompts->lastText().contains("李四"));
    EXPECT_EQ(count("select count(*) from wq_bookinfo where name='别人改的'"), 1);
    EXPECT_EQ(form->ct_name->text(), "我改的");
}

// Whether the book was saved meanwhile is read from the own store's card: another store's card
// of the id, written first and still stamped as the loaded one, does not hide the change.
TEST_F(BooksFormTest, ChangeElsewhereIsToldBesideAnotherStoresCardOfTheId) {
    addBook(5, "S0009", "9787536600011");
    addBook(5, G().Gs_StoreNo, "9787536600011");
    // Gives both stores' rows the same stamp. Only the own store's row is changed afterwards, so a
    // check by id alone could meet the S0009 row, find the loaded stamp unchanged and let the save
    // through.
    WQdb().execSql("update wq_bookinfo set sts_time=timestamp '2026-03-01 10:00:00' where id=5");
    form->LoadBook(G().Gs_StoreNo, 5);
    form->ModifyBtnClick();
    auto other = secondConnection("other_ws");
    other->execSql("update wq_bookinfo set name='别人改的', last_uptname='李四', "
                   "sts_time=current_timestamp where store_no=:s and id=5",
                   {{"s", G().Gs_StoreNo}});
    form->ct_name->setText("我改的");
    form->ct_publish->setCurrentText("人民文学");
    form->CT_self_class->setCurrentText("不区分");
    form->CT_ISBN_class->setCurrentIndex(0);
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_EQ(prompts->lastText(), "此书目已被 李四 修改，不能保存你的修改。请取消后重新打开此书目再修改。");
    // The refused name must not appear in either store's row.
    EXPECT_EQ(count("select count(*) from wq_bookinfo where name='我改的'"), 0);
}

// The database keeps sts_time to 1/10 000 s, the card loads whole milliseconds: whatever the
// fourth digit, a book nobody else saved is saved, and again after that save.
TEST_F(BooksFormTest, ChangeCheckHoldsWhateverTheStoredFourthDigit) {
    addBook(5, G().Gs_StoreNo, "9787536600011");
    // The stamps run from .1230 to .1239 while the card holds .123. Comparing for plain equality
    // would take digits 1 to 9 for a foreign change, and rounding to milliseconds would fail from
    // 5 upwards, where .1235 becomes .124.
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        WQdb().execSql(
            QString("update wq_bookinfo set sts_time=timestamp '2026-03-01 10:00:00.123%1' where id=5")
                .arg(digit));
        form->LoadBook(G().Gs_StoreNo, 5);
        // The second name is saved without loading the book again, so it is checked against the
        // stamp the first save wrote. The names differ in every round, so the count of 1 belongs
        // to the save just made.
        for (const QString& name : {QString("第%1次").arg(digit), QString("再改%1").arg(digit)}) {
            prompts->clear();
            form->ModifyBtnClick();
            form->ct_name->setText(name);
            form->ct_publish->setCurrentText("人民文学");
            form->CT_self_class->setCurrentText("不区分");
            form->CT_ISBN_class->setCurrentIndex(0);
            EXPECT_TRUE(form->SaveBtnClick()) << prompts->texts().join("|").toStdString();
            EXPECT_EQ(count("select count(*) from wq_bookinfo where id=5 and name=:n", {{"n", name}}), 1);
        }
    }
}

// Deletes a book that exists in two stores, first with a failing log write and then for good, and
// follows what happens to rows, stock, queue and log.
TEST_F(BooksFormTest, DeleteIsOneTransactionAndKeepsOtherStoresStock) {
    const QString store = G().Gs_StoreNo;
    addBook(5, store, "9787536600011");
    addBook(5, "S0009", "9787536600011");
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,5,1,3)", {{"s", store}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values('S0009',5,1,4)");
    form->LoadBook(store, 5);

    // A failing log write undoes the whole delete.
    WQdb().execSql("create exception e_books_test 'log is full'");
    WQdb().execSql(
        "create trigger t_books_test for wq_log before insert as begin exception e_books_test; end");
    // Two prompts come up, the second because 3 copies are still in stock, so two answers are
    // queued before the click. The failed attempt uses them up, and the retry needs two more.
    prompts->answer(ui::Answer::Yes); // 真的想删除记录吗?
    prompts->answer(ui::Answer::Yes); // 此书还有库存
    form->DeleteBtnClick();
    EXPECT_TRUE(prompts->sawText("你不能正确删除记录!\n请和技术人员联系"));
    EXPECT_EQ(count("select count(*) from wq_bookinfo where id=5"), 2);
    EXPECT_EQ(count("select count(*) from wq_libup where book_id=5"), 2);

    WQdb().execSql("drop trigger t_books_test");
    prompts->answer(ui::Answer::Yes);
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtnClick();
    EXPECT_EQ(count("select count(*) from wq_bookinfo where id=5 and store_no=:s", {{"s", store}}), 0);
    EXPECT_EQ(count("select count(*) from wq_libup where book_id=5 and store_no='S0009'"), 1)
        << "the other store deletes its own stock when the queued delete arrives";
    EXPECT_EQ(count("select count(*) from wq_libup where book_id=5 and store_no=:s", {{"s", store}}), 0);
    EXPECT_EQ(count("select count(*) from jx_uptbooklist where book_id=5 and ctype='1'"), 1);
    // The log refers to the book as id and ISBN joined by a colon, here 5:9787536600011.
    EXPECT_EQ(count("select count(*) from wq_log where op_type='删除书目' and order_no='5:9787536600011'"),
              1);
}

// Builds a small catalogue database on disk, switches it on and checks that entering a known ISBN
// fills the empty card.
TEST_F(BooksFormTest, AuxiliaryCatalogueFillsTheCard) {
    QDir(tempPath({})).mkpath("booklib");
    const QString path = tempPath("booklib/jxbooklib");
    db::createFirebirdDatabase(path, "SYSDBA", "masterkey");
    {
        // Lives in its own block so that the fixture's connection is gone before the card opens
        // the same database file.
        db::Connection lib("booklib_fixture");
        lib.params() = test::EmbeddedParams(path);
        lib.open();
        lib.execSql("create table jx_basbooklib (isbn varchar(20), name varchar(100), publish varchar(20), "
                    "author varchar(50), price double precision, publish_date timestamp)");
        lib.execSql(
            "insert into jx_basbooklib values('7536600011','辅助书名','辅助社','某作者',12.5,'2020-03-04')");
        lib.execSql("insert into jx_basbooklib values('x'' or ''1''=''1','错书','错','错',1,null)");
    }
    form->cbx_UseVaZazeLib->setChecked(true);
    form->cbx_UseVaZazeLibClick();
    // The tick still being there after the handler shows that the catalogue was accepted; without
    // it the lookups below would prove nothing.
    ASSERT_TRUE(form->cbx_UseVaZazeLib->isChecked());
    form->AddBtnClick();
    form->CT_ISBN->setText("7536600011");
    form->CT_ISBNKeyPress();
    EXPECT_EQ(form->ct_name->text(), "辅助书名");
    EXPECT_EQ(form->ct_publish->currentText(), "辅助社");
    EXPECT_EQ(form->CT_Author->text(), "某作者");
    EXPECT_EQ(form->ct_price->text(), "12.5");
    EXPECT_EQ(form->CT_Publish_Date->date(), QDate(2020, 3, 4));
    // Pasted between quotes, this text would make the condition true for every row and some name
    // would appear. Bound as a parameter it matches no isbn, not even the stored one, which begins
    // with x.
    form->CT_ISBN->setText("' or '1'='1");
    form->ct_name->clear();
    form->LoadFromBookLib();
    EXPECT_EQ(form->ct_name->text(), "") << "the typed code is a value";
    form->CancelBtnClick();
    // The catalogue connection belongs to the shared WQdata and outlives the card, so it is closed
    // here rather than left open on this test's temporary file.
    core::WQdata->VaZazeLib.close();
}

TEST_F(BooksFormTest, UnknownCodeOpensTheCardAndTheSavedBookComesBack) {
    G().Gi_LibNo = 1;
    Receiver order;
    prompts->answer(ui::Answer::Yes); // 此书资料库里没有，增加资料吗？
    // Returns 0 at once and leaves the new card open, so the test can fill it in afterwards. The
    // Yes must be queued before this call.
    EXPECT_EQ(core::FindBookByCode(order, G().Gs_StoreNo, nullptr, "ISBN", "9787536600011"), 0);
    auto cards = QApplication::topLevelWidgets();
    TBooksForm* card = nullptr;
    // The fixture's own card is also a top-level widget and has to be skipped to find the one the
    // lookup opened.
    for (QWidget* w : cards)
        if (auto* c = qobject_cast<TBooksForm*>(w); c && c != form)
            card = c;
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->IsEditing());
    EXPECT_EQ(card->CT_ISBN->text(), "9787536600011");
    card->ct_name->setText("新书");
    card->ct_publish->setCurrentText("某社");
    card->ct_price->setText("9");
    ASSERT_TRUE(card->SaveBtnClick());
    ASSERT_EQ(order.saved.size(), 1u);
    EXPECT_EQ(order.saved[0].Name, "新书");
    // Looked up again, as the order window does, the book is now found and handed over.
    EXPECT_EQ(core::FindBookByCode(order, G().Gs_StoreNo, nullptr, "ISBN", "9787536600011"), 1);
    // AddMemo ran only for the second lookup; the save itself reported through BookSaved.
    EXPECT_EQ(order.ids.size(), 1u);
}

TEST_F(BooksFormTest, PickListFiltersByWarehouseAndSorts) {
    const QString store = G().Gs_StoreNo;
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no) values(2,'二号仓',:s)", {{"s", store}});
    G().Gi_LibCnt = 2;
    G().Gi_LibNo = 2;
    // Both books share one ISBN and have stock in warehouse 1; book 1 also gets stock in warehouse
    // 2 below. The search yields a row per book and warehouse, hence three rows for two books.
    for (int id : {1, 2}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,seq_no) values(:s,:i,'9787536600011',:n,:q)",
            {{"s", store}, {"i", id}, {"n", id == 1 ? "乙" : "甲"}, {"q", id == 1 ? "A" : "B"}});
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:i,1,1)",
                       {{"s", store}, {"i", id}});
    }
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,1,2,1)", {{"s", store}});
    Receiver till(core::BookReceiverKind::StockTaking);
    // A reference to the shared dataset, not a copy: the dialogs filter and sort this very list,
    // and it is closed only after both dialogs are gone.
    db::Dataset& list = core::WQdata->TQ_BookSelList;
    const core::SqlCondition sql =
        core::BookSearchSql(till.BookReceiverKindOf(), "ISBN", "9787536600011", false, {});
    list.setSql(sql.text);
    for (auto it = sql.params.begin(); it != sql.params.end(); ++it)
        list.setParam(it.key(), it.value());
    list.open();
    ASSERT_EQ(list.recordCount(), 3);
    {
        TBookSelForm pick(till, list);
        EXPECT_TRUE(pick.cbx_libNo->isChecked());
        EXPECT_EQ(pick.VisibleRows().size(), 1u) << "only warehouse 2";
        // The column pub_no is sorted by b.seq_no, so the field name asked for is not the one that
        // ends up in the SQL.
        pick.SortByField("pub_no");
        EXPECT_TRUE(list.sql().endsWith("order by b.seq_no desc")) << list.sql().toStdString();
        pick.Btn_SelAllClick();
        // Selecting all takes only the visible rows: book 1 once, although the dataset holds three
        // rows and book 1 appears twice in it.
        EXPECT_EQ(till.ids, std::vector<int>{1});
        // The layout is stored under the name 个人设置 reads for 选书, once per operator.
        pick.Btn_PosSetClick();
        // For operator 01 the name is COLPOS_BOOKSEL01. The second query makes sure the operator
        // is not appended twice, as in COLPOS_BOOKSEL0101.
        EXPECT_GT(count("select count(*) from wq_prn_dict where name=:n",
                        {{"n", "COLPOS_BOOKSEL" + G().Gs_OperatorId}}),
                  0);
        EXPECT_EQ(count("select count(*) from wq_prn_dict where name=:n",
                        {{"n", "COLPOS_BOOKSEL" + G().Gs_OperatorId + G().Gs_OperatorId}}),
                  0);
    }
    G().Gi_LibNo = 3; // no candidate there: everything shows
    {
        TBookSelForm pick(till, list);
        EXPECT_FALSE(pick.cbx_libNo->isChecked());
        EXPECT_EQ(pick.VisibleRows().size(), 3u);
    }
    list.close();
}

TEST_F(BooksFormTest, BarcodeButtonOpensTheLabelWindowForTheBookShown) {
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,self_no,name,price) "
                   "values(:s,7,'7536600011','9787536600010','条码书',10)",
                   {{"s", G().Gs_StoreNo}});
    form->LoadBook(G().Gs_StoreNo, 7);
    // Checked first because a click on a disabled button does nothing, and the missing window
    // would then be the only hint.
    ASSERT_TRUE(form->Btn_BarCode->isEnabled());
    QTest::mouseClick(form->Btn_BarCode, Qt::LeftButton);
    QPointer<printing::TFM_PrnBarCode> window = test::TheOpenWindow<printing::TFM_PrnBarCode>();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("打印条码"));
    // The label takes the own code as its barcode when the book has one, while the ISBN is shown
    // separately with hyphens.
    EXPECT_EQ(window->Et_BarCode->text(), QStringLiteral("9787536600010"));
    EXPECT_EQ(window->Et_Isbn->text(), QStringLiteral("7-5366-0001-1"));
    EXPECT_FALSE(window->cbx_BookList->isEnabled());
    EXPECT_TRUE(window->PrintToPdf(tempPath("card.pdf")));
    delete window.data();
}

// After Alt+S the keyboard stays with the card: Alt+A starts the next book without a mouse click
// (the saved field is disabled, and the keyboard used to go nowhere).
TEST_F(BooksFormTest, TheKeyboardStaysWithTheCardAfterItsSave) {
    form->show();
    // The focus widget is only defined for an active window, so the card is shown and activated
    // before any focus is set or asked for.
    QApplication::setActiveWindow(form);
    typeNewBook("9787536600011", "红楼梦");
    form->ct_price->setFocus();
    QTest::keyClick(form->ct_price, Qt::Key_S, Qt::AltModifier);
    // The mnemonic clicks shortly after the key: waits for the save (the bound only ends the
    // wait for a key that did nothing).
    (void)QTest::qWaitFor([&] { return !form->IsEditing(); }, 60000); // told below
    ASSERT_FALSE(form->IsEditing()) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from wq_bookinfo where name='红楼梦'"), 1);
    QWidget* focus = QApplication::focusWidget();
    // Stops here if the focus is nowhere or in another window, because the next key is sent to
    // that very widget.
    ASSERT_TRUE(focus && (focus == form || form->isAncestorOf(focus)));
    QTest::keyClick(focus, Qt::Key_A, Qt::AltModifier);
    (void)QTest::qWaitFor([&] { return form->IsEditing(); }, 60000); // told below
    EXPECT_TRUE(form->IsEditing()) << "Alt+A started the next book";
}
