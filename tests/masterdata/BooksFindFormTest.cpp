/*
 * Runs the book search window against a test database and checks the rows, labels, prompts and
 * stored records it leaves behind. The fixture writes five books that differ in chosen columns
 * before a test opens the window, then reads the result back as a list of ids. Tests set the
 * window's public controls and call its click handlers directly, giving the answer to a question
 * before the click that raises it. Some go on to the picture, print and barcode windows, which
 * work on the search's current row or its result. The last ones cover paging and the count that
 * runs on its own thread, where the label carries "+" until the total arrives.
 */
#include "masterdata/BooksFindForm.h"
#include "../printing/PdfText.h"
#include "core/RunState.h"
#include "masterdata/BookCover.h"
#include "masterdata/BookSave.h"
#include "masterdata/BooksForm.h"
#include "masterdata/Fm_BookImg.h"
#include "printing/FM_PrintOrder.h"
#include "printing/FM_PrnBarCode.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"
#include "support/RecordReads.h"
#include "support/TotalsWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace masterdata;
using core::G;

namespace {

// A second store, so that rows with the same values or even the same id can be told apart by store
// alone.
const QString kOther = QStringLiteral("00002");

// Holds the five sample books and the one window under test. The expected id lists in the tests
// are worked out from the rows in SetUp, so a changed value there can change the result of several
// cases at once.
class BooksFindFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        G().Gs_OperatorId = "01";
        G().Gs_Operator = "管理员";
        S = G().Gs_StoreNo;
        WQdb().execSql("insert into wq_dict(name,key_id,key_word) values('JX_BOOKINMODE',1,'经销')");
        WQdb().execSql("insert into wq_dict(name,key_id,key_word) values('JX_BOOKINMODE',2,'代销')");
        // id, store, name, publish, isbn, self_no, author, price, self_class, book_class, busi_class,
        // media, isbn_class, cover, issue_no, seq_no, in_mode, translator, seri_name, sts, name_jp,
        // input_time, publish_date, sts_time
        book(1, S, "红楼梦", "人民文学", "9787020002207", "A001", "曹雪芹", 59.7, "不区分", "古典", "图书",
             "纸质", 1, 0, "", "", "经销", "", "四大名著", "0", "HLM", "2024-01-10 10:00", "2020-05-01",
             "2024-02-01");
        // Book 2 is the exception the status cases look for: it alone has cover -1 and sts "1".
        // Its name contains the whole name of book 1, which separates an exact match from a
        // partial one.
        book(2, S, "红楼梦魇", "上海古籍", "9787532500001", "A002", "张爱玲", 30, "特价类", "", "图书",
             "纸质", 2, -1, "", "", "代销", "", "", "1", "HLMY", "2024-03-10 09:00", "2021-01-01",
             "2024-03-15");
        // Book 3 has a quote in its name, self code and author, so a value pasted into SQL text
        // would break the statement. Its entry time of 18:00 is there for the whole-day date case.
        book(3, S, "O'Brien诗集", "外文", "9787100000003", "B'1", "O'Brien", 12.5, "不区分", "", "音像",
             "光盘", 0, 0, "03", "CN11-1234", "", "李译", "", "0", "OBSJ", "2023-12-01 18:00", "2019-01-01",
             "");
        // Book 4 repeats book 1 in the other store, differing only in id, in_mode and status time.
        // Searches across stores therefore return 1 and 4 together, except where one of those
        // columns decides.
        book(4, kOther, "红楼梦", "人民文学", "9787020002207", "A001", "曹雪芹", 59.7, "不区分", "古典",
             "图书", "纸质", 1, 0, "", "", "", "", "四大名著", "0", "HLM", "2024-01-10 10:00", "2020-05-01",
             "");
        // The name of book 5 is itself an SQL condition. Typed into the name box it must find this
        // row and no other. Its price of 1 is the lowest, which puts it first when sorting by
        // price.
        book(5, S, "x' or '1'='1", "", "", "", "", 1, "", "", "", "", 0, 0, "", "", "", "", "", "0", "X",
             "2022-01-01 00:00", "2019-06-01", "");
    }
    // The window goes before the base class ends the database, since it holds open result lists. A
    // test that has already deleted its window leaves the guarded pointer null, and deleting null
    // does nothing.
    void TearDown() override {
        delete form.data();
        test::DbTest::TearDown();
    }

    // Inserts one book with bound values, so the quotes in the sample data need no escaping. The
    // long run of string arguments is positional: two swapped texts still compile, and the column
    // list in SetUp gives the order.
    void book(int id, const QString& store, const QString& name, const QString& publish, const QString& isbn,
              const QString& self, const QString& author, double price, const QString& selfClass,
              const QString& bookClass, const QString& busi, const QString& media, int isbnClass, int cover,
              const QString& issue, const QString& seq, const QString& inMode, const QString& translator,
              const QString& seri, const QString& sts, const QString& jp, const QString& input,
              const QString& pubDate, const QString& stsTime) {
        // Turns text into a date-time value. An empty text becomes a typed null, text longer than
        // ten characters is read as it stands, and a bare date such as "2020-05-01" is read as
        // "2020-05-01 00:00".
        auto date = [](const QString& t) {
            return t.isEmpty() ? QVariant(QMetaType(QMetaType::QDateTime))
                               : QVariant(QDateTime::fromString(t.length() > 10 ? t : t + " 00:00",
                                                                "yyyy-MM-dd hh:mm"));
        };
        WQdb().execSql(
            "insert into "
            "wq_bookinfo(store_no,id,name,publish,isbn,self_no,author,price,self_class,book_class,"
            "busi_class,media,isbn_class,cover,issue_no,seq_no,in_mode,translator,seri_name,sts,name_jp,"
            "input_time,publish_date,sts_time) values(:s,:id,:name,:pub,:isbn,:self,:author,:price,:sc,:bc,"
            ":busi,:media,:ic,:cover,:issue,:seq,:inmode,:tr,:seri,:sts,:jp,:input,:pd,:st)",
            {{"s", store},
             {"id", id},
             {"name", name},
             {"pub", publish},
             {"isbn", isbn},
             {"self", self},
             {"author", author},
             {"price", price},
             {"sc", selfClass},
             {"bc", bookClass},
             {"busi", busi},
             {"media", media},
             {"ic", isbnClass},
             {"cover", cover},
             {"issue", issue},
             {"seq", seq},
             {"inmode", inMode},
             {"tr", translator},
             {"seri", seri},
             {"sts", sts},
             {"jp", jp},
             {"input", date(input)},
             {"pd", date(pubDate)},
             {"st", date(stsTime)}});
    }
    // Opened from the main menu unless the book card opens it.
    TBooksFindForm* open(const QString& mode = "UseBookQuery") {
        // Only the newest window is tracked, so a test that opens several must delete the previous
        // one first; otherwise nothing would delete it at the end.
        form = new TBooksFindForm(mode);
        return form;
    }
    // Returns the ids of the whole result in ascending order, so a comparison does not depend on
    // the sort chosen in the window. It loads the remaining pages first, which means a test about
    // partly loaded lists must not call it before checking the loaded count.
    std::vector<int> ids() const {
        std::vector<int> out;
        db::ResultList& q = form->TQ_BooksFind;
        q.loadAll();
        for (int r = 0; r < q.loadedCount(); ++r)
            out.push_back(q.value(r, "id").toInt());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Reads a single number from the database, bypassing the window, to check what was really
    // stored.
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }

    QString S;
    // Becomes null by itself when the window is deleted, which lets tests delete it early without
    // confusing TearDown.
    QPointer<TBooksFindForm> form;
};

// Each criterion typed into the window finds the books it names; quotes are plain text and a
// typed statement fragment finds only a book of that very name.
TEST_F(BooksFindFormTest, EveryCriterionFindsItsBooks) {
    G().USESECONDCLASS = "1";
    G().USENOTSHOWCLASS = "1";
    // One row of the table: a label for failure messages, the step that fills in the criterion,
    // and the ids expected in ascending order, as ids() returns them.
    struct Case {
        const char* what;
        std::function<void(TBooksFindForm&)> fill;
        std::vector<int> expected;
    };
    // Checks the button with the given id in a date direction group. The cases use id 1 for
    // "before"; those that leave the group alone get "after", the state of a fresh window.
    auto pick = [](QButtonGroup* g, int id) { g->button(id)->setChecked(true); };
    const std::vector<Case> cases = {
        {"name", [](auto& f) { f.NameFind->setText("红楼梦"); }, {1, 2, 4}},
        {"name words", [](auto& f) { f.NameFind->setText("红楼 梦魇"); }, {2}},
        {"name quote", [](auto& f) { f.NameFind->setText("O'Brien"); }, {3}},
        {"name injection", [](auto& f) { f.NameFind->setText("x' or '1'='1"); }, {5}},
        {"name comment", [](auto& f) { f.NameFind->setText("' or 1=1 --"); }, {}},
        {"exact",
         [](auto& f) {
             f.NameFind->setText("红楼梦");
             // Exact matching drops book 2, whose longer name 红楼梦魇 is found by the same text in
             // the plain name case above.
             f.cb_QueryType->setCurrentText("精确查询");
         },
         {1, 4}},
        {"left",
         [](auto& f) {
             f.NameFind->setText("红楼");
             f.cb_QueryType->setCurrentText("左匹配");
         },
         {1, 2, 4}},
        {"right",
         [](auto& f) {
             f.NameFind->setText("诗集");
             f.cb_QueryType->setCurrentText("右匹配");
         },
         {3}},
        {"not",
         [](auto& f) {
             // Books 1, 2 and 4 contain 红楼, so the two names without it remain.
             f.NameFind->setText("红楼");
             f.cb_QueryType->setCurrentText("不包含");
         },
         {3, 5}},
        {"publisher", [](auto& f) { f.PublishFind->setCurrentText("人民文学"); }, {1, 4}},
        {"publisher injection", [](auto& f) { f.PublishFind->setCurrentText("人民' or ''='"); }, {}},
        {"isbn", [](auto& f) { f.ISBNFind->setText("97875325"); }, {2}},
        {"author", [](auto& f) { f.AuthorFind->setText("张爱玲"); }, {2}},
        {"book id", [](auto& f) { f.Et_BookID->setText("3"); }, {3}},
        {"self code quote", [](auto& f) { f.Et_SelfNo->setText("B'1"); }, {3}},
        {"pinyin upper-cased", [](auto& f) { f.Et_Name_Jp->setText("hlmy"); }, {2}},
        {"self class", [](auto& f) { f.SDFind->setCurrentText("特价类"); }, {2}},
        {"second class", [](auto& f) { f.cb_BookSecClass->setCurrentText("古典"); }, {1, 4}},
        {"business class", [](auto& f) { f.BCFind->setCurrentText("音像"); }, {3}},
        {"medium", [](auto& f) { f.cb_Media->setCurrentText("光盘"); }, {3}},
        {"isbn class", [](auto& f) { f.ISBNClassFind->setCurrentText("B 哲学、宗教"); }, {2}},
        {"isbn class unknown", [](auto& f) { f.ISBNClassFind->setCurrentText("Z' or 1=1"); }, {}},
        {"price from", [](auto& f) { f.PriceFind_L->setText("30"); }, {1, 2, 4}},
        {"price to", [](auto& f) { f.PriceFind_S->setText("30"); }, {2, 3, 5}},
        {"issue", [](auto& f) { f.Iss_No->setText("03"); }, {3}},
        {"periodical", [](auto& f) { f.Et_SeqNo->setText("CN11-1234"); }, {3}},
        {"in mode", [](auto& f) { f.cb_InMode->setCurrentText("代销"); }, {2}},
        {"translator", [](auto& f) { f.Et_Translator->setText("李"); }, {3}},
        {"series", [](auto& f) { f.Et_SeriName->setText("名著"); }, {1, 4}},
        {"not normal", [](auto& f) { f.cbx_booksts->setChecked(true); }, {2}},
        {"hidden", [](auto& f) { f.cb_ShowType->setCurrentText("不显目录"); }, {2}},
        {"shown",
         [](auto& f) {
             // The show state alone would also let books 3 and 5 through, as their cover is 0. The
             // name narrows it to the 红楼 books, of which book 2 is hidden and drops out.
             f.cb_ShowType->setCurrentText("在用目录");
             f.NameFind->setText("红楼");
         },
         {1, 4}},
        {"entered after",
         [&](auto& f) {
             f.cbx_InputDate->setChecked(true);
             // The chosen day itself counts: book 2 was entered on 2024-03-10 at 09:00 and is
             // found.
             f.DTP_InputDate->setDate(QDate(2024, 3, 10));
         },
         {2}},
        {"entered before, whole day",
         [&](auto& f) {
             f.cbx_InputDate->setChecked(true);
             pick(f.RG_InputDate, 1);
             // The upper bound must reach the end of the chosen day. Book 3 was entered on
             // 2023-12-01 at 18:00, so a comparison with midnight at the start of that day would
             // lose it and leave only book 5.
             f.DTP_InputDate->setDate(QDate(2023, 12, 1));
         },
         {3, 5}},
        {"published before",
         [&](auto& f) {
             f.cbx_PubDate->setChecked(true);
             pick(f.RG_PubDate, 1);
             // Unlike the entry date, the publishing date excludes the chosen day. Book 5 was
             // published on 2019-06-01 itself and is not found, while book 3 from 2019-01-01 is.
             f.DTP_PubDate->setDate(QDate(2019, 6, 1));
         },
         {3}},
        {"published after",
         [&](auto& f) {
             f.cbx_PubDate->setChecked(true);
             // The lower bound is strict as well: books 1 and 4 date from exactly 2020-05-01 and
             // are left out, and book 2 from 2021-01-01 stays.
             f.DTP_PubDate->setDate(QDate(2020, 5, 1));
         },
         {2}},
        {"status time",
         [&](auto& f) {
             f.cbx_StsTime->setChecked(true);
             // Book 2 changed status on 2024-03-15 and book 1 on 2024-02-01. The other books have
             // a null status time, which no date comparison matches.
             f.DateTimePicker2->setDate(QDate(2024, 3, 1));
         },
         {2}},
    };
    // A new window per case keeps one case's criteria out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // Includes hidden books, without which book 2 could not appear in the expected lists. It
        // is set before the case's own step so that the hidden and shown cases can override it.
        form->cb_ShowType->setCurrentText("全部");
        c.fill(*form);
        ASSERT_TRUE(form->BitBtn2Click());
        EXPECT_EQ(ids(), c.expected);
        // The label must carry the exact figure here, without the "+" of an unfinished count, and
        // it must also be right for an empty result.
        EXPECT_EQ(form->Lbl_Count->text(), "品种数：" + QString::number(c.expected.size()));
        EXPECT_EQ(form->SelectBtn->isEnabled(), !c.expected.empty());
        delete form.data();
    }
    // A quote or fragment that reached the SQL as code would tend to surface as an error message.
    // The check also shows that no case triggered the question asked when nothing is filled in.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();
}

// Sorting by price makes the row order predictable: book 5 at 1, book 3 at 12.5, book 2 at 30,
// then books 1 and 4 at 59.7. The row checks below rely on that order.
TEST_F(BooksFindFormTest, NoCriteriaAsksThenListsAllSortedAndRefusesBadNumbers) {
    open();
    form->cb_OrderBy->setCurrentText("定价");
    prompts->answer(ui::Answer::No);
    // Answering No abandons the search, which is reported as false, the same result a refused
    // number gives further down.
    EXPECT_FALSE(form->BitBtn2Click());
    EXPECT_TRUE(prompts->sawText("最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？"));
    prompts->answer(ui::Answer::Yes);
    ASSERT_TRUE(form->BitBtn2Click());
    db::ResultList& q = form->TQ_BooksFind;
    ASSERT_EQ(q.rowCount(), 5);
    EXPECT_EQ(q.value(0, "id").toInt(), 5); // price 1 first
    // Row 1 is book 3. The stored 12.5 is displayed with two decimals, so the display text is
    // compared and not the raw value.
    EXPECT_EQ(q.displayText(1, q.fieldIndex("price")), "12.50");
    EXPECT_EQ(q.value(1, "isbn_class").toString().trimmed(), QString()); // key 0: no word
    // Row 2 is book 2, whose stored class key 2 is shown as its words, the same text the ISBN
    // class criterion accepts.
    EXPECT_EQ(q.value(2, "isbn_class").toString(), "B 哲学、宗教");

    // The text consists only of digits and points, so a check of the characters alone would let it
    // pass; it has to be refused as a number.
    form->PriceFind_L->setText("1.2.3");
    EXPECT_FALSE(form->BitBtn2Click());
    EXPECT_EQ(prompts->lastText(), "定价不是有效的数字");
    // Sort labels are mapped to fixed column names, so the label's text never becomes the column.
    // A label need not have a column of its own: 名称简拼 sorts by id.
    EXPECT_EQ(BookFindSortColumn("ISNB类别"), "a.isbn_class");
    EXPECT_EQ(BookFindSortColumn("名称简拼"), "a.id");
}

// 分部 limits the list to the chosen store in both modes; unticked it lists every store.
TEST_F(BooksFindFormTest, StoreChoiceAppliesInBothModes) {
    // The second store and the store count are in place before the window is opened, because the
    // window must offer "00002-分店" for the selection below.
    WQdb().execSql("insert into wq_store(id,store_no,store_name) values(2,:s,'分店')", {{"s", kOther}});
    G().Gi_StoreCnt = 2;
    for (const char* mode : {"UseBookQuery", "BooksForm"}) {
        SCOPED_TRACE(mode);
        open(mode);
        ASSERT_TRUE(form->cbx_store->isChecked());
        form->NameFind->setText("红楼梦");
        ASSERT_TRUE(form->BitBtn2Click());
        // The box starts ticked on the operator's own store, so book 4 is missing until the other
        // store is chosen.
        EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
        form->cb_storeList->setCurrentIndex(form->cb_storeList->findText(kOther + "-分店"));
        ASSERT_TRUE(form->BitBtn2Click());
        EXPECT_EQ(ids(), (std::vector<int>{4}));
        form->cbx_store->setChecked(false);
        ASSERT_TRUE(form->BitBtn2Click());
        EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
        // After the same successful search the select button is enabled in one mode only, so it
        // depends on the mode as well as on there being rows.
        EXPECT_EQ(form->SelectBtn->isEnabled(), QString(mode) == "UseBookQuery");
        delete form.data();
    }
}

// A word that is no ISBN class matches no book, and finding (and counting) that reads none.
TEST_F(BooksFindFormTest, AnUnknownIsbnClassReadsNoBook) {
    BookFindCriteria c;
    c.IsbnClass = "Z' or 1=1";
    const core::SqlCondition sql = BuildBooksFindSql(c);
    db::Dataset d;
    // Reading nothing is a stronger demand than finding nothing: a condition tested row by row
    // would also return no book, but only after going through the table.
    EXPECT_EQ(test::RecordReadsToOpen(WQdb(), d, sql.text, sql.params), 0);
    EXPECT_EQ(d.recordCount(), 0);
    const core::SqlCondition count = BooksFindCountSql(sql);
    db::Dataset counted;
    EXPECT_EQ(test::RecordReadsToOpen(WQdb(), counted, count.text, count.params), 0);
    // A count yields one row even when nothing matches, so the figure 0 is read from it where the
    // search itself has no row.
    EXPECT_EQ(counted.valueAt(0, 0).toInt(), 0);
    // Guards the checks above, since zero reads would prove nothing on an empty table.
    ASSERT_GT(WQdb().scalar("select count(*) from wq_bookinfo").toInt(), 0);
}

// Checks the duplicate search by its SQL text alone, because the test database is not SQL Server
// and the window keeps the option disabled on it.
TEST_F(BooksFindFormTest, DuplicateCheckOnlyOnSqlServer) {
    open();
    EXPECT_FALSE(form->cbx_SameBook->isEnabled());
    EXPECT_EQ(SameBookViewSql(0), "select store_no,name,price,publish from wq_bookinfo group by "
                                  "store_no,name,price,publish having count(*)>1");
    // With a name length the view groups by the first characters plus "%", which makes its name
    // column a LIKE pattern. With 3, both 红楼梦 and 红楼梦魇 become "红楼梦%" and count as duplicates if
    // store, price and publisher agree too.
    EXPECT_EQ(SameBookViewSql(3),
              "select store_no,substring(name,1,3)+'%',price,publish from wq_bookinfo "
              "group by store_no,substring(name,1,3)+'%',price,publish having count(*)>1");
    BookFindCriteria c;
    c.SameBookView = "jxv_chkbooksame7";
    c.SameNameNum = 3;
    c.Name = "红";
    const core::SqlCondition sql = BuildBooksFindSql(c);
    EXPECT_TRUE(sql.text.contains("from jxv_chkbooksame7 c,wq_bookinfo a")) << sql.text.toStdString();
    // The name from the view is compared with LIKE because it may be such a pattern, while store,
    // publisher and price must be equal. The typed name stays a bound parameter next to the join.
    EXPECT_TRUE(
        sql.text.contains("where a.name like c.name and a.store_no=c.store_no and a.publish=c.publish "
                          "and a.price=c.price and a.name like :f_name"));
}

// Twelve monthly issues of a 977 code: names and codes 01..12, one transaction of books and stock
// rows; a second run skips them all and still takes twelve ids.
TEST_F(BooksFindFormTest, PeriodicalGeneratorWritesIssuesOnce) {
    G().Gi_LibNo = 1;
    WQdb().execSql("update wq_maxid set max_id=100 where ctype='BOOKINFO'");
    open();
    form->NameFind->setText("读者' 文摘");
    // The generator takes its input from the search boxes: the self code box holds the 13-digit
    // barcode, and the two price boxes hold the price and the retail discount instead of a range.
    form->Et_SelfNo->setText("9771234567003");
    form->PublishFind->setCurrentText("读者出版社");
    form->PriceFind_L->setText("8.5");
    form->PriceFind_S->setText("1.2");
    form->Btn_CreMagzNumClick();
    EXPECT_EQ(prompts->lastText(), "零售折扣不能大于1");
    form->PriceFind_S->setText("0.9");
    // An empty year count is treated as 0 and refused.
    form->Et_YearNum->clear();
    form->Btn_CreMagzNumClick();
    EXPECT_EQ(prompts->lastText(), "全年期数不能为0");
    form->cb_MagzNum->setCurrentIndex(4);
    form->cb_MagzNumChange();
    // Choosing a frequency fills in the issues per year: entry 4 gives 6, and entry 0 gives the 12
    // that the rest of the test counts on.
    EXPECT_EQ(form->Et_YearNum->text(), "6");
    form->cb_MagzNum->setCurrentIndex(0);
    form->cb_MagzNumChange();
    // Read after the refused attempts, so the difference below belongs to the successful run
    // alone.
    const int before = count("select max_id from wq_maxid where ctype='BOOKINFO'");
    form->Btn_CreMagzNumClick();
    EXPECT_EQ(prompts->lastText(), "杂志名录生成完毕!");
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='BOOKINFO'"), before + 12);

    db::Query q =
        WQdb().exec("select id,name,isbn,self_no,publish,price,sale_discount,discount,in_discount,"
                    "fst_price,trans_flag,input_time,busi_class,self_class,store_no from wq_bookinfo "
                    "where publish='读者出版社' order by id");
    int n = 0;
    while (q.next()) {
        ++n;
        const QString suffix = QString::number(n).rightJustified(2, '0');
        // Ids follow on from the counter without gaps: from 100, issue 01 gets 101 and issue 12
        // gets 112.
        EXPECT_EQ(q.value("id").toInt(), before + n);
        EXPECT_EQ(q.value("name").toString(), "读者' 文摘" + suffix);
        EXPECT_EQ(q.value("isbn").toString(), "9771234567003" + suffix);
        // The ISSN is the seven digits after 977 plus a computed check digit. For 1234567 the
        // weights 8 down to 2 give a sum of 112, which leaves 2 when divided by 11, and 11 - 2 =
        // 9, hence 12345679. The issue number follows it.
        EXPECT_EQ(q.value("self_no").toString(), "12345679" + suffix); // ISSN 1234-5679
        EXPECT_DOUBLE_EQ(q.value("price").toDouble(), 8.5);
        EXPECT_DOUBLE_EQ(q.value("sale_discount").toDouble(), 0.9);
        for (const char* f : {"discount", "in_discount", "fst_price"})
            EXPECT_DOUBLE_EQ(q.value(f).toDouble(), 1.0) << f;
        EXPECT_EQ(q.value("trans_flag").toString().trimmed(), "0");
        EXPECT_FALSE(q.value("input_time").isNull());
        EXPECT_EQ(q.value("self_class").toString(), "不区分");
        EXPECT_EQ(q.value("store_no").toString().trimmed(), S);
    }
    EXPECT_EQ(n, 12);
    // The join uses both book id and store number, since an id alone does not identify a book.
    // Each new issue must have one stock row in library 1 with a quantity of 0.
    EXPECT_EQ(count("select count(*) from wq_libup l join wq_bookinfo b on b.id=l.book_id and "
                    "b.store_no=l.store_no where b.publish='读者出版社' and l.lib_no=1 and l.lib=0"),
              12);

    form->Btn_CreMagzNumClick();
    EXPECT_EQ(count("select count(*) from wq_bookinfo where publish='读者出版社'"), 12);
    // Ids are taken even when the issues already exist, so the counter has moved by 24 while the
    // table still holds twelve books.
    EXPECT_EQ(count("select max_id from wq_maxid where ctype='BOOKINFO'"), before + 24);

    // Without the two-digit codes every issue carries the barcode and the ISSN; a rerun finds them.
    form->cbx_Usemagz2No->setChecked(false);
    form->NameFind->setText("半月谈");
    form->Et_YearNum->setText("2");
    form->Btn_CreMagzNumClick();
    form->Btn_CreMagzNumClick();
    // Two runs of two issues leave two rows, although these share the same barcode and ISSN. Equal
    // codes alone therefore do not make an issue count as already present.
    EXPECT_EQ(count("select count(*) from wq_bookinfo where name starting with '半月谈' and "
                    "isbn='9771234567003' and self_no='12345679'"),
              2);
}

// The toggle and the picture window act on the listed row's own store and id.
TEST_F(BooksFindFormTest, ShowStateAndCoverUseTheListedRowsStore) {
    // Uses id 2 on purpose: the operator's own store already has a book 2, so an update or insert
    // keyed by id alone would touch the wrong book.
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name,price,cover) values(:s,2,'分店书',5,0)",
                   {{"s", kOther}});
    open();
    form->NameFind->setText("分店书");
    ASSERT_TRUE(form->BitBtn2Click());
    ASSERT_EQ(form->TQ_BooksFind.rowCount(), 1);
    auto cover = [&](const QString& store) {
        return count("select cover from wq_bookinfo where store_no=:s and id=2", {{"s", store}});
    };
    prompts->answer(ui::Answer::Yes);
    form->Btn_ShowTypeClick();
    // The show state is stored in the cover column as 0 for shown and -1 for hidden. Each click
    // asks first and then flips it, so the second click restores 0.
    EXPECT_EQ(cover(kOther), -1);
    EXPECT_EQ(cover(S), -1); // the own store's book 2 was hidden before and stays so
    prompts->answer(ui::Answer::Yes);
    form->Btn_ShowTypeClick();
    EXPECT_EQ(cover(kOther), 0);

    const QString png = tempPath("c.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    form->Btn_imgClick();
    ASSERT_TRUE(Fm_BookImg);
    // A guarded pointer of the test's own, needed at the end to see whether the window was really
    // deleted.
    QPointer<TFm_BookImg> img = Fm_BookImg.data();
    // Saving before a file is chosen must be refused and leave the table untouched.
    img->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "请选择图片文件");
    img->FileListBox1Click(png);
    img->Btn_SaveClick();
    // The picture is stored under the listed row's store, and the check after it shows that the
    // operator's own store received none.
    EXPECT_EQ(count("select count(*) from wq_bookimg where store_no=:s and book_id=2 and btype='0'",
                    {{"s", kOther}}),
              1);
    EXPECT_EQ(count("select count(*) from wq_bookimg where store_no=:s", {{"s", S}}), 0);
    img->Btn_DisplayClick();
    EXPECT_EQ(img->ShownImage().size(), QSize(40, 20));
    img->Scale->setCurrentIndex(1);
    // The second scale entry shows the picture at half size, 40 by 20 becoming 20 by 10.
    EXPECT_EQ(img->ShownImage().size(), QSize(20, 10));

    // A damaged file empties the view and is refused.
    const QString bad = tempPath("bad.jpg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    img->FileListBox1Click(bad);
    EXPECT_TRUE(img->ShownImage().isNull());
    img->Btn_SaveClick();
    EXPECT_TRUE(prompts->lastText().startsWith("不是有效的图片文件"));

    // The picture window goes with its search.
    delete form.data();
    // A deferred delete waits for the event loop, which a test body does not run, so such events
    // are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(img);
}

// Prints a two-column layout to a PDF and looks for the title and a book name in the extracted
// text.
TEST_F(BooksFindFormTest, PrintsTheList) {
    // The operator's list layout, in place of the standard one: name and price.
    WQdb().execSql("delete from wq_prn_dict where name='PRN_BOOKINFO'");
    WQdb().execSql("insert into wq_prn_dict values('PRN_BOOKINFO',1,'名称','name',60,'C','居左')");
    WQdb().execSql("insert into wq_prn_dict values('PRN_BOOKINFO',2,'定价','price',20,'F','居右')");
    open();
    form->NameFind->setText("红楼梦");
    ASSERT_TRUE(form->BitBtn2Click());
    const QString pdf = tempPath("list.pdf");
    bool printed = false;
    // The print button opens a modal window and does not return until it closes. The first
    // function triggers it, and the second works on the window while it is open, which is why the
    // result is carried out in a local variable.
    EXPECT_TRUE(test::DriveModal<printing::TFM_PrintOrder>([&] { form->BitBtn5Click(); },
                                                           [&](printing::TFM_PrintOrder& w) {
                                                               EXPECT_EQ(w.Is_Type, "BOOKINFO");
                                                               printed = w.PrintToPdf(pdf);
                                                           }));
    ASSERT_TRUE(printed);
    const QString text = test::PdfPages(pdf).join("\n");
    EXPECT_TRUE(text.contains("书目信息"));
    EXPECT_TRUE(text.contains("红楼梦魇"));
}

// Needs only the database, as cover storage is called through plain functions and no window is
// opened.
class BookCoverTest : public test::DbTest {};

// A cover stored from a JPEG and replaced by a PNG reads back as the file's bytes; a format other
// readers may lack is stored as PNG; deleting the book removes its cover and texts.
TEST_F(BookCoverTest, StoreReplaceReadBackAndDelete) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A source file, the format it is written in, and the format expected when the stored bytes
    // are read back. Only the PPM row differs between the two.
    struct Case {
        const char* file;
        const char* format;
        QByteArray expectFormat;
    };
    const Case cases[] = {{"a.jpg", "JPEG", "jpeg"}, {"b.png", "PNG", "png"}, {"c.ppm", "PPM", "png"}};
    const QString store = G().Gs_StoreNo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = tempPath(c.file);
        ASSERT_TRUE(image.save(path, c.format));
        const QByteArray bytes = CoverBytesFromFile(path);
        // Every round saves under the same book id 7, so the second and third replace the cover
        // before them; the count of 1 after the loop confirms it.
        SaveBookCover(store, 7, bytes);
        const QByteArray stored = LoadBookCover(store, 7);
        EXPECT_EQ(stored, bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Skips only the PPM case, where the stored bytes are a PNG conversion and cannot equal
        // the file. JPEG and PNG must be kept byte for byte, without being encoded again.
        if (QByteArray(c.expectFormat) != "png" || QByteArray(c.format) == "PNG") {
            EXPECT_EQ(stored, f.readAll());
        }
        QImage back;
        ASSERT_TRUE(back.loadFromData(stored));
        EXPECT_EQ(back.size(), QSize(30, 30));
        QBuffer buffer;
        buffer.setData(stored);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(QImageReader::imageFormat(&buffer), c.expectFormat);
    }
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_bookimg where book_id=7").toInt(), 1);
    // Adds a text of another type for the same book and then a cover for id 7 in a different
    // store. The deletion must remove the first along with the cover and leave the other store's
    // row alone.
    WQdb().execSql("insert into wq_bookimg(store_no,book_id,btype,bcontent) values(:s,7,'1',:t)",
                   {{"s", store}, {"t", QByteArray("目录")}});
    WQdb().execSql("insert into wq_bookimg(store_no,book_id,btype,bcontent) values('00009',7,'0',:t)",
                   {{"t", QByteArray("x")}});
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name,price) values(:s,7,'书',1)", {{"s", store}});
    DeleteBookRecord(store, 7, QString(), false);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_bookimg where store_no=:s", {{"s", store}}).toInt(), 0);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_bookimg where store_no='00009'").toInt(), 1);
}

} // namespace

namespace {

// Opens the barcode window from a search over both stores, which finds books 1, 2 and 4.
TEST_F(BooksFindFormTest, BarcodeWindowListsTheResult) {
    open();
    form->NameFind->setText("红楼梦");
    ASSERT_TRUE(form->BitBtn2Click());
    ASSERT_TRUE(form->Button1->isEnabled());
    form->Button1Click();
    auto* barcodes = test::TheOpenWindow<printing::TFM_PrnBarCode>();
    ASSERT_TRUE(barcodes);
    // The barcode window works on the search window's own dataset and not on a copy, so it is
    // deleted here, before TearDown deletes the search window.
    EXPECT_EQ(barcodes->TQ_BookInfo.data(), &form->TQ_BookList);
    EXPECT_EQ(form->TQ_BookList.recordCount(), 3) << "the whole result, not the shown page";
    delete barcodes;
}

} // namespace

// A whole page of text in a search box finds nothing, as a lookup does, instead of showing the
// engine's truncation error; and a search of thousands of words leaves nothing behind that slows
// the next search: every search starts from its own parameters.
TEST_F(BooksFindFormTest, LongTextsFindNothingAndEachSearchStartsClean) {
    auto* f = open();
    const QString page(10000, u'红');
    // The mode 不包含 has no place in this list: it returns the books that lack the text, so a page
    // of text would match instead of finding nothing.
    for (const char* mode : {"模糊查询", "精确查询", "左匹配"}) {
        for (QLineEdit* box : {f->NameFind, f->ISBNFind, f->Et_SelfNo, f->AuthorFind}) {
            SCOPED_TRACE(std::string(mode) + " " + box->objectName().toStdString());
            // Clears the previous box first. Otherwise its leftover page of text would empty the
            // result by itself and hide a fault in the box being tested.
            f->BitBtn1Click();
            f->cb_QueryType->setCurrentText(mode);
            box->setText(page);
            prompts->clear();
            EXPECT_TRUE(f->BitBtn2Click());
            EXPECT_TRUE(f->TQ_BooksFind.isOpen());
            EXPECT_EQ(f->TQ_BooksFind.rowCount(), 0);
            EXPECT_GE(f->TQ_BooksFind.fieldIndex("name"), 0) << "the grid keeps its columns";
            EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join("|").toStdString();
        }
    }

    f->BitBtn1Click();
    f->cb_QueryType->setCurrentText("模糊查询");
    QStringList words;
    for (int i = 0; i < 3334; ++i)
        words << QString("w%1").arg(i);
    // Fuzzy matching splits the name at spaces and binds one parameter per word, so 3334 words
    // make a statement with more than 3000 parameters.
    f->NameFind->setText(words.join(' '));
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_GT(f->LastSearch.params.size(), 3000) << "one parameter per word";
    f->NameFind->setText("红楼梦");
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_LT(f->LastSearch.params.size(), 10) << "none of the last search's parameters kept";
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
}

namespace {

// The search reads only its first page: the count comes from its own statement once the rows are
// shown, the grid shows the listed columns in their order, the card and the picture window follow
// the grid's current row in both directions, and the barcode window gets every row.
TEST_F(BooksFindFormTest, ListsPageByPageAndFollowsTheCurrentRow) {
    open();
    // With a page of two and three matching books, the list holds one full page and one row still
    // unread, the smallest case in which "+" must appear.
    form->TQ_BooksFind.setPageSize(2);
    form->NameFind->setText("红楼梦");
    ASSERT_TRUE(form->BitBtn2Click());
    db::ResultList& list = form->TQ_BooksFind;
    EXPECT_EQ(list.loadedCount(), 2);
    EXPECT_FALSE(list.atEnd());
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：2+");
    ASSERT_TRUE(test::WaitForTotals(form->CountReader));
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：3");
    EXPECT_EQ(list.loadedCount(), 2) << "counting reads no rows";

    QTableView* grid = form->DBGrid1();
    QHeaderView* header = grid->horizontalHeader();
    // Compares by visual position, because the grid's column order is independent of the order of
    // fields in the query.
    EXPECT_EQ(header->logicalIndex(0), list.fieldIndex("id"));
    EXPECT_EQ(header->logicalIndex(1), list.fieldIndex("name"));
    // The store number is hidden but still part of the result, as a row is identified by store and
    // id together.
    EXPECT_TRUE(grid->isColumnHidden(list.fieldIndex("store_no")));
    EXPECT_FALSE(grid->isColumnHidden(list.fieldIndex("publish_date")));

    ASSERT_EQ(form->TQ_BookRow.recordCount(), 1);
    EXPECT_EQ(form->TQ_BookRow.asInteger("id"), list.value(0, "id").toInt());
    // Moving the grid's current cell is enough to reload the one-record dataset behind the book
    // card; no click handler is called.
    grid->setCurrentIndex(list.index(1, list.fieldIndex("name")));
    EXPECT_EQ(form->TQ_BookRow.asInteger("id"), list.value(1, "id").toInt());

    form->Btn_imgClick();
    ASSERT_TRUE(Fm_BookImg);
    // The picture window goes with the case, its folder model's timers with it.
    const std::unique_ptr<TFm_BookImg> pictures(Fm_BookImg.data());
    QTableView* names = Fm_BookImg->DBG_img;
    EXPECT_EQ(names->currentIndex().row(), 1) << "the picture window opens on the search's row";
    for (int f = 0; f < list.fieldCount(); ++f)
        EXPECT_EQ(names->isColumnHidden(f), f != list.fieldIndex("name"));
    // Now the movement goes the other way: choosing a row in the picture window moves the search
    // grid, and the card's record follows.
    names->setCurrentIndex(list.index(0, list.fieldIndex("name")));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(form->TQ_BookRow.asInteger("id"), list.value(0, "id").toInt());

    form->Button1Click();
    auto* barcodes = test::TheOpenWindow<printing::TFM_PrnBarCode>();
    ASSERT_TRUE(barcodes);
    EXPECT_EQ(form->TQ_BookList.recordCount(), 3);
    // Opening the barcode window reads the list to its end, since it needs all three books and not
    // just the two loaded so far.
    EXPECT_TRUE(list.atEnd());
    delete barcodes;

    // A search that finds nothing leaves no current book behind.
    form->NameFind->setText("没有这本书");
    ASSERT_TRUE(form->BitBtn2Click());
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：0");
    EXPECT_TRUE(form->TQ_BookRow.isEmpty());
    EXPECT_EQ(header->logicalIndex(0), list.fieldIndex("id")) << "a later search keeps the columns";
    EXPECT_TRUE(grid->isColumnHidden(list.fieldIndex("store_no")));
    // Drops earlier messages, so the one checked next must come from this click, which has no
    // current book to work on.
    prompts->clear();
    form->Btn_imgClick();
    EXPECT_EQ(prompts->lastText(), "请选择书目");
}

// The count of a long result runs beside the window: the search returns with the first rows and
// "+", a newer search drops the older count so only its own figure shows, and closing the window
// ends the count's thread and connection.
TEST_F(BooksFindFormTest, CountsBesideTheWindowAndEndsWithIt) {
    open();
    // The spy is attached before the first search, so it would also record a total that should
    // have been dropped.
    QSignalSpy counted(&form->CountReader, &db::TotalsReader::ready);
    form->TQ_BooksFind.setPageSize(1);
    form->NameFind->setText("红楼梦");
    ASSERT_TRUE(form->BitBtn2Click());
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：1+");
    EXPECT_TRUE(form->CountReader.pending()) << "the search does not wait for its count";

    form->NameFind->clear();
    form->AuthorFind->setText("曹雪芹");
    // Searches again at once, without waiting for the first total. Books 1 and 4 match the author,
    // so a final figure of 2 cannot be confused with the 3 of the search before.
    ASSERT_TRUE(form->BitBtn2Click());
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：1+");
    ASSERT_TRUE(test::WaitForTotals(form->CountReader));
    // The dropped count ends on its own (later than the newer one on a busy machine); once its
    // thread is joined, whatever it could do to the window is done.
    QTRY_COMPARE_WITH_TIMEOUT(db::TotalsReader::liveThreads(), 0, 60000);
    EXPECT_EQ(form->Lbl_Count->text(), "品种数：2");
    ASSERT_EQ(counted.count(), 1) << "the first search's count never shows";

    form->NameFind->setText("红楼梦");
    form->AuthorFind->clear();
    ASSERT_TRUE(form->BitBtn2Click());
    ASSERT_TRUE(form->CountReader.pending());
    form->close();
    // Checked directly after closing with no wait in between, so close() itself must have ended
    // the thread by the time it returns.
    EXPECT_EQ(db::TotalsReader::liveThreads(), 0);
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("corvex-totals")) << name.toStdString();
    // Gives queued events time to arrive: a total still on its way from the ended count would
    // raise the number of signals above 1.
    QTest::qWait(50);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join("|").toStdString();
}

} // namespace
