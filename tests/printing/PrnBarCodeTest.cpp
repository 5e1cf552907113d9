// The barcode label window: code entry, the labels of a list, the page geometry, the stored
// settings, and label pages whose barcodes are read back by a barcode reader.
#include "PdfText.h"

#include "core/RunState.h"
#include "printing/BarcodeLabels.h"
#include "printing/EanBarcode.h"
#include "printing/FM_PrnBarCode.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

using namespace printing;

namespace {

// The codes a barcode reader finds on the pages of a PDF file at 300 dpi (the reader reports
// equal symbols of one page once).
QStringList DecodedBarcodes(const QString& pdf) {
    // pdftoppm adds the page number and ".png" to this prefix, so the images of "single.pdf" land
    // beside it as "single.pdf-page-1.png" and so on, which is the pattern the loop below lists.
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                              QStringLiteral("-png"), QStringLiteral("-gray"), pdf, prefix});
    // The wait's result is not looked at: if the tool is missing or runs past 60 seconds there are
    // no images to read, the list comes back short or empty, and the caller's comparison fails.
    render.waitForFinished(60000);
    QStringList codes;
    const QFileInfo info(pdf);
    for (const QString& png :
         QDir(info.absolutePath())
             .entryList({info.fileName() + QStringLiteral("-page*.png")}, QDir::Files, QDir::Name)) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"),
                   {QStringLiteral("--quiet"), QStringLiteral("--raw"), info.absolutePath() + u'/' + png});
        zbar.waitForFinished(60000);
        // With --raw the reader prints the bare code of a symbol on its own line; the last newline
        // leaves an empty piece, which the trimmed check drops.
        for (const QString& line : QString::fromLatin1(zbar.readAllStandardOutput()).split(u'\n'))
            if (!line.trimmed().isEmpty())
                codes << line.trimmed();
    }
    // The reader merges equal symbols within one image, this merges them across pages. How often a
    // code was printed therefore has to be counted in the page text. Sorting makes the result
    // independent of label order, so callers write their expected codes in ascending order.
    codes.removeDuplicates();
    codes.sort();
    return codes;
}

TEST(CheckBookBarcode, TakesOnlyGroup7CodesWithTheRightCheckDigit) {
    using R = BarcodeEntry::Result;
    struct Case {
        QString code;
        R result;
        QString isbn;
    };
    // The check digit weighs the first twelve digits 1, 3, 1, 3 and so on. For 978753660001 the
    // sum is 9+21+8+21+5+9+6+18+0+0+0+3 = 100, so the digit is 0 and a final 2 is wrong.
    // 9780306406157 has a correct digit but lacks the 9787 start, so it counts as not standard; a
    // letter inside a 13-character code starting 9787 counts as a wrong check digit.
    const Case cases[] = {
        {QStringLiteral("9787536600010"), R::Ok, QStringLiteral("7-5366-0001-1")},
        {QStringLiteral(" 9787536600010 "), R::Ok, QStringLiteral("7-5366-0001-1")},
        {QStringLiteral("9787020000074"), R::Ok, QStringLiteral("7-02-000007-X")}, // ISBN-10 check X
        {QStringLiteral("9787536600012"), R::WrongCheckDigit, {}},
        {QStringLiteral("9787A36600010"), R::WrongCheckDigit, {}},
        {QStringLiteral("978753660001"), R::NotStandard, {}},   // 12 digits
        {QStringLiteral("9780306406157"), R::NotStandard, {}},  // another group
        {QStringLiteral("97875366000100"), R::NotStandard, {}}, // 14 digits
        {QString(), R::NotStandard, {}},
    };
    for (const Case& c : cases) {
        const BarcodeEntry e = CheckBookBarcode(c.code);
        EXPECT_EQ(e.result, c.result) << c.code.toStdString();
        // A refused code must leave the ISBN empty, so no half-converted number can reach a label.
        EXPECT_EQ(e.Isbn, c.isbn) << c.code.toStdString();
    }
}

TEST(EncodeEan13, DrawsOnlyWholeCodesWithTheirCheckDigit) {
    const auto symbol = EncodeEan13(QStringLiteral("9787536600010"));
    // The checks below dereference the symbol, so the test has to stop here if there is none.
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->bars.size(), 30u); // 2 x 6 digits of two bars each, and three guards of two
    EXPECT_DOUBLE_EQ(symbol->width, Ean13WidthModules());
    EXPECT_GE(symbol->width, 95 + 2 * 7); // the symbol and its quiet zones
    // The digit texts are joined in stored order, which must be the reading order of the code, the
    // leading 9 included.
    QString digits;
    for (const auto& d : symbol->digits)
        digits += d.text;
    EXPECT_EQ(digits, QStringLiteral("9787536600010"));
    for (const QString& bad : {QStringLiteral("9787536600012"), QStringLiteral("978753660001"),
                               QStringLiteral("ABC1234567890"), QString()})
        EXPECT_FALSE(EncodeEan13(bad)) << bad.toStdString();
}

TEST(BuildLabelReport, PlacesLabelRowsByTheBoxes) {
    // The top of the first label is the 0.2 inch margin plus the blank rows at 0.7 inch each: two
    // blank rows give 1.4 + 0.2 = 1.6 inch, or 40.64 mm. Without WholePage the ninth label starts
    // a second page; with it 16 x 4 = 64 labels fit and the 65th starts one.
    struct Case {
        int blankRows;
        bool wholePage;
        int labels;
        int pages;
        double firstTopMm;
    };
    // Band height 0.4 + 0.2 + 0.1 = 0.7 inch; A4 holds (11.693 - 0.2) / 0.7 = 16 rows of 4.
    const Case cases[] = {
        {0, false, 8, 1, 0.2 * 25.4}, {0, false, 9, 2, 0.2 * 25.4}, {2, false, 8, 1, (1.4 + 0.2) * 25.4},
        {0, true, 64, 1, 0.2 * 25.4}, {0, true, 65, 2, 0.2 * 25.4},
    };
    for (const Case& c : cases) {
        LabelLayout l;
        l.BlankRows = c.blankRows;
        l.WholePage = c.wholePage;
        // The report is handed a pointer to these rows, so they are declared before it and outlive
        // it.
        PrintTable rows = NewLabelList();
        AppendLabels(rows, QStringLiteral("9787536600010"), QStringLiteral("7-5366-0001-1"), {}, c.labels);
        BandReport report(300);
        BuildLabelReport(report, l);
        report.setRows(&rows);
        EXPECT_EQ(report.prepare(), c.pages) << c.labels << " labels, blank rows " << c.blankRows;
        const PlacedBand* first = nullptr;
        // Bands of other kinds may stand before the labels; the first Detail band is the first
        // label row.
        for (const PlacedBand& b : report.pages().front().bands)
            if (b.kind == BandKind::Detail && !first)
                first = &b;
        ASSERT_NE(first, nullptr);
        EXPECT_NEAR(first->y, c.firstTopMm, 0.01);
        EXPECT_NEAR(first->x, 0.2 * 25.4, 0.01);
    }
}

// The default layout is an A4 sheet: the printer gets it by name, since a printer given an
// unnamed size takes its own default paper (Letter). Label paper of no standard size keeps its size.
TEST(BuildLabelReport, NamesAStandardSheet) {
    // The sizes are in inches. 11.693 x 8.268 is A4 turned on its side, so it must keep the A4
    // name and differ in orientation; 4 x 2 matches no standard sheet and is landscape because it
    // is wider than high.
    struct Case {
        double width, height;
        QPageSize::PageSizeId id;
        QPageLayout::Orientation orientation;
    };
    const Case cases[] = {
        {8.268, 11.693, QPageSize::A4, QPageLayout::Portrait},
        {11.693, 8.268, QPageSize::A4, QPageLayout::Landscape},
        {4.0, 2.0, QPageSize::Custom, QPageLayout::Landscape},
    };
    for (const Case& c : cases) {
        LabelLayout l;
        l.PageWidth = c.width;
        l.PageHeight = c.height;
        BandReport report(300);
        BuildLabelReport(report, l);
        const QPageLayout page = report.pageLayout();
        EXPECT_EQ(page.pageSize().id(), c.id) << c.width << " x " << c.height;
        EXPECT_EQ(page.orientation(), c.orientation);
        // The full rectangle already follows the orientation, so it compares directly with the
        // width and height given. Half a millimetre allows for the rounding between inches and the
        // named size: 8.268 inch is 210.007 mm, A4 is 210.
        const QSizeF mm = page.fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(mm.width(), c.width * 25.4, 0.5);
        EXPECT_NEAR(mm.height(), c.height * 25.4, 0.5);
        // A layout can be right in the report and still change when a printer takes it over, so
        // the sheet's name is read back from a PDF printer too.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(page);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), c.id);
    }
}

// Gives a test five books in the current store and an open search over them, as the book list
// would pass it to the window. Tests create the window themselves, some more than once, and the
// QPointer tells whether one is still there to delete.
class PrnBarCodeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store = core::G().Gs_StoreNo;
        struct Book {
            int id;
            const char* selfNo;
            const char* isbn;
            const char* name;
            int copies;
            const char* remark;
        };
        // The books differ in what keeps them off the labels. Book 1 prints three times and book 4
        // once; book 2 has a quantity but no code, book 3 a code but quantity 0, and book 5 a code
        // that is not EAN-13. A list print therefore gives 3 + 1 = 4 labels.
        const Book books[] = {
            {1, "9787536600010", "7536600011", "红楼梦", 3, "上架A"},
            {2, "", "7536600020", "无条码", 5, ""},
            {3, "9787020000074", "702000007X", "零册", 0, ""},
            {4, "9787020000074", "702000007X", "西游记", 1, "上架B"},
            {5, "NB-0005", "NB-0005", "自编号书", 2, ""},
        };
        for (const Book& b : books)
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,self_no,isbn,name,publish,price,print_time,remark) "
                "values(:s,:id,:self,:isbn,:name,'人民文学',10,:copies,:remark)",
                {{"s", store},
                 {"id", b.id},
                 {"self", b.selfNo},
                 {"isbn", b.isbn},
                 {"name", b.name},
                 {"copies", b.copies},
                 {"remark", b.remark}});
        // The book search's result, as it hands it over.
        search.setSql("select * from wq_bookinfo where store_no=:s order by id");
        // The search is opened after the inserts, so its cached rows include all five books, in id
        // order.
        search.setParam("s", store);
        search.open();
    }
    void TearDown() override {
        // The window may still point at the search dataset and use the database, so it goes before
        // both. If the test has already deleted it the pointer is null and the delete does
        // nothing.
        delete window.data();
        test::DbTest::TearDown();
    }
    // Reads the table itself and not the search's cached rows, which shows whether a change made
    // in the cache was written through.
    QString isbnInDb(int id) {
        return WQdb()
            .scalar("select isbn from wq_bookinfo where store_no=:s and id=:i", {{"s", store}, {"i", id}})
            .toString();
    }

    QString store;
    db::Dataset search;
    QPointer<TFM_PrnBarCode> window;
};

TEST_F(PrnBarCodeTest, BarcodeEntryShowsTheIsbnOrSaysWhy) {
    window = new TFM_PrnBarCode;
    struct Case {
        QString code;
        QString message; // empty: taken
        QString isbn;
    };
    // The order matters, as one window takes the codes in turn: the first fills the ISBN box, and
    // the two refused codes must leave that earlier ISBN standing.
    const Case cases[] = {
        {QStringLiteral("9787536600010"), {}, QStringLiteral("7-5366-0001-1")},
        {QStringLiteral("9787536600012"), QStringLiteral("条形码不正确!"), QStringLiteral("7-5366-0001-1")},
        {QStringLiteral("9780306406157"), QStringLiteral("不是标准的条形码!"),
         QStringLiteral("7-5366-0001-1")},
    };
    for (const Case& c : cases) {
        // Without clearing, the message of the previous case would still be the last one, and a
        // code taken silently could not be told from a refused one.
        prompts->clear();
        window->Et_BarCode->setText(c.code);
        QTest::keyClick(window->Et_BarCode, Qt::Key_Return);
        EXPECT_EQ(prompts->lastText(), c.message) << c.code.toStdString();
        EXPECT_EQ(window->Et_Isbn->text(), c.isbn) << c.code.toStdString();
    }
}

TEST_F(PrnBarCodeTest, ListPrintsEveryBookWithACodeAsOftenAsItsQuantity) {
    window = OpenBarcodeWindow(search);
    EXPECT_EQ(window->TQ_BookInfo.data(), &search);
    window->cbx_BookList->setChecked(true);
    PrintTable labels;
    LabelLayout layout;
    ASSERT_TRUE(window->PrepareLabels(labels, layout));
    QStringList got;
    for (int r = 0; r < labels.rowCount(); ++r)
        got << labels.text(r, "self_no") + u'|' + labels.text(r, "isbn") + u'|' + labels.text(r, "name");
    // Labels follow the search's order, repeated by quantity. The ISBNs stored without hyphens,
    // such as 7536600011, come out hyphenated.
    EXPECT_EQ(got, (QStringList{"9787536600010|7-5366-0001-1|红楼梦", "9787536600010|7-5366-0001-1|红楼梦",
                                "9787536600010|7-5366-0001-1|红楼梦", "9787020000074|7-02-000007-X|西游记"}));
    // The own code cannot print as EAN-13: it is named, the rest prints.
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("自编号书 (NB-0005)")));
    // The search keeps all its rows; the hyphenated ISBNs stay in its cache, not in the database.
    EXPECT_EQ(search.recordCount(), 5);
    EXPECT_TRUE(window->Ib_CheckIsbn);
    EXPECT_EQ(isbnInDb(1), QStringLiteral("7536600011"));

    // With remarks under the codes.
    prompts->clear();
    // Checking remarks unchecks the ISBN box, because both print in the same place: the remark
    // arrives in the label's "isbn" field.
    window->cbx_PrnRemark->setChecked(true);
    EXPECT_FALSE(window->cbx_PrnIsbn->isChecked());
    ASSERT_TRUE(window->PrepareLabels(labels, layout));
    // The same table is passed again and still holds four rows, not eight: PrepareLabels fills it
    // afresh.
    EXPECT_EQ(labels.rowCount(), 4);
    EXPECT_EQ(labels.text(0, "isbn"), QStringLiteral("上架A"));
    EXPECT_EQ(labels.text(3, "isbn"), QStringLiteral("上架B"));

    // A unified quantity for every listed book.
    prompts->answer(ui::Answer::Yes);
    window->Et_BookNum->setText("2");
    QTest::keyClick(window->Et_BookNum, Qt::Key_Return);
    EXPECT_TRUE(prompts->sawText(QStringLiteral("统一修改数量？")));
    prompts->clear();
    ASSERT_TRUE(window->PrepareLabels(labels, layout));
    // Book 3 had quantity 0 and now prints as well, so books 1, 3 and 4 give 3 x 2 = 6 labels.
    // Books 2 and 5 stay out whatever their quantity.
    EXPECT_EQ(labels.rowCount(), 6); // three books with a drawable code, two each
}

TEST_F(PrnBarCodeTest, RefusalsPrintNothing) {
    window = new TFM_PrnBarCode;
    PrintTable labels;
    LabelLayout layout;
    struct Case {
        bool list;
        QString code;
        QString message;
    };
    // The list case runs on a window opened without a search, so its own list is empty. A code of
    // blanks counts as empty, not as a code of the wrong form.
    const Case cases[] = {
        {true, {}, QStringLiteral("书目列表不能为空,请先检索出相应书目!")},
        {false, QStringLiteral("  "), QStringLiteral("条码不能为空!")},
        {false, QStringLiteral("NB-0005"), QStringLiteral("不是标准的条形码!")},
    };
    for (const Case& c : cases) {
        prompts->clear();
        window->cbx_BookList->setChecked(c.list);
        window->Et_BarCode->setText(c.code);
        EXPECT_FALSE(window->PrintToPdf(tempPath("x.pdf")));
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_FALSE(QFile::exists(tempPath("x.pdf")));
    }
    // The last case left the list box unchecked, so this print takes the single code. That code is
    // good, which leaves the page width as the reason for the refusal; the message names the box
    // and repeats its text.
    prompts->clear();
    window->Et_BarCode->setText("9787536600010");
    window->Et_PageWidth->setText("-");
    EXPECT_FALSE(window->PrintToPdf(tempPath("x.pdf")));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("页宽: '-' 不是有效的数字"));
}

TEST_F(PrnBarCodeTest, LabelPagesDecodeBackToTheCodes) {
    // One code many times.
    window = new TFM_PrnBarCode;
    window->Et_BarCode->setText("9787536600010");
    // Return is what turns the code into the ISBN, which is counted on the labels below.
    QTest::keyClick(window->Et_BarCode, Qt::Key_Return);
    window->Et_BarCodeCnt->setText("3");
    const QString single = tempPath("single.pdf");
    ASSERT_TRUE(window->PrintToPdf(single));
    // Three equal symbols decode to one entry here; the two text counts below prove that there are
    // three.
    EXPECT_EQ(DecodedBarcodes(single), QStringList{QStringLiteral("9787536600010")});
    const QString singleText = test::PdfPages(single).join(u'\n');
    EXPECT_EQ(singleText.count(QStringLiteral("7-5366-0001-1")), 3);
    // An EAN-13 symbol sets its first digit apart and the other twelve in two groups of six: 9,
    // 787536, 600010. The middle group therefore appears once per symbol.
    EXPECT_EQ(singleText.count(QStringLiteral("787536")), 3); // the digits under each symbol
    delete window.data();

    // Every listed book, with the book's name beside its code, two columns.
    window = OpenBarcodeWindow(search);
    window->cbx_PrnBookName->setChecked(true);
    EXPECT_TRUE(window->cbx_BookList->isChecked());
    EXPECT_TRUE(window->cbx_WholePage->isChecked());
    EXPECT_EQ(window->Et_DataBandColumns->text(), QStringLiteral("2"));
    prompts->clear();
    const QString list = tempPath("list.pdf");
    ASSERT_TRUE(window->PrintToPdf(list));
    // Book 5 cannot be drawn and adds no code, yet the print succeeds for the others.
    EXPECT_EQ(DecodedBarcodes(list), (QStringList{"9787020000074", "9787536600010"}));
    const QString text = test::PdfPages(list).join(u'\n');
    EXPECT_EQ(text.count(QStringLiteral("红楼梦")), 3);
    EXPECT_EQ(text.count(QStringLiteral("西游记")), 1);
    EXPECT_EQ(text.count(QStringLiteral("787536")), 3);
    EXPECT_EQ(text.count(QStringLiteral("787020")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("无条码")));
}

TEST_F(PrnBarCodeTest, DirectPrintGoesToTheDefaultPrinterOrSaysThereIsNone) {
    const QString printed = tempPath("printer.pdf");
    // The factory belongs to the class and not to one window, so the change would reach later
    // tests. The replacement sends the default printer's output to a file.
    const auto previous = TFM_PrnBarCode::SetPrinterFactory([&printed] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return printer;
    });
    // Runs even when an assertion leaves the test early. It is declared after the path the lambda
    // refers to, so the factory is put back before that path is destroyed.
    const auto restore = qScopeGuard([previous] { TFM_PrnBarCode::SetPrinterFactory(previous); });
    window = new TFM_PrnBarCode;
    window->Et_BarCode->setText("9787536600010");
    // The ISBN box is filled directly, without Return in the code box, and its text is what the
    // labels carry.
    window->Et_Isbn->setText("7-5366-0001-1");
    window->Et_BarCodeCnt->setText("2");
    window->cbx_PrnDirect->setChecked(true);
    window->Button1Click();
    EXPECT_EQ(DecodedBarcodes(printed), QStringList{QStringLiteral("9787536600010")});
    EXPECT_EQ(test::PdfPages(printed).join(u'\n').count(QStringLiteral("7-5366-0001-1")), 2);

    // A machine without a printer: a message, nothing printed.
    QFile::remove(printed);
    prompts->clear();
    TFM_PrnBarCode::SetPrinterFactory([]() -> std::unique_ptr<QPrinter> { return nullptr; });
    window->Button1Click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有可用的打印机!"));
    EXPECT_FALSE(QFile::exists(printed));
}

TEST_F(PrnBarCodeTest, StockInOrderFillsTheWindowsOwnList) {
    const struct {
        int seq, book, num;
        const char* ctype;
    } lines[] = {{1, 4, 6, "I"}, {2, 1, 2, "I"}, {3, 2, 9, "B"}};
    for (const auto& l : lines)
        WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_num,ctype) "
                       "values(:s,'I0001',:q,:b,:n,:c)",
                       {{"s", store}, {"q", l.seq}, {"b", l.book}, {"n", l.num}, {"c", l.ctype}});
    window = OpenBarcodeWindow(search);
    // The blanks around the number must be trimmed, or no line would match.
    window->Et_OrderNo->setText(" I0001 ");
    QTest::keyClick(window->Et_OrderNo, Qt::Key_Return);
    EXPECT_TRUE(window->cbx_WholePage->isChecked());
    db::Dataset* list = window->TQ_BookInfo;
    // The window leaves the search it was opened with and turns to its own dataset; filling the
    // search's dataset would change the caller's list.
    ASSERT_EQ(list, &window->TQ_OwnBooks);
    ASSERT_EQ(list->recordCount(), 2);
    list->first();
    // The order's sequence decides the order of rows: book 4 comes before book 1, the reverse of
    // their ids.
    EXPECT_EQ(list->asString("name"), QStringLiteral("西游记"));
    EXPECT_EQ(list->asInteger("print_time"), 6);
    list->next();
    EXPECT_EQ(list->asString("name"), QStringLiteral("红楼梦"));
    EXPECT_EQ(list->asInteger("print_time"), 2);
    EXPECT_EQ(search.recordCount(), 5) << "the search's result stays as it was";

    // The quotes are part of the number looked for. Passed as a value, the text matches no order
    // and the list is empty; joined into the statement it would make the condition true for other
    // rows.
    window->Et_OrderNo->setText("I0001' or '1'='1");
    QTest::keyClick(window->Et_OrderNo, Qt::Key_Return);
    EXPECT_EQ(window->TQ_BookInfo->recordCount(), 0);
}

TEST_F(PrnBarCodeTest, SetAsDefaultStoresOnANewDatabaseAndTheNextWindowShowsIt) {
    // A database from before the installation stored these rows.
    WQdb().execSql("delete from wq_prn_dict where name='PRN_BARCONF'");
    window = new TFM_PrnBarCode;
    window->Et_DataBandColumns->setText("3");
    window->Et_BarWidth->setText("0.015");
    window->Btn_SetDefClick();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_prn_dict where name='PRN_BARCONF'").toInt(), 12);
    // The row is found by the box's name in capitals and its value in item_align; item_name holds
    // the caption.
    EXPECT_EQ(WQdb()
                  .scalar("select item_name from wq_prn_dict where name='PRN_BARCONF' and "
                          "field_name='ET_BARWIDTH' and item_align='0.015'")
                  .toString(),
              QStringLiteral("条码线宽"));
    window->Et_DataBandColumns->setText("5");
    window->Btn_SetDefClick(); // updates, adds nothing
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_prn_dict where name='PRN_BARCONF'").toInt(), 12);
    // Nine digits, one more than the limit. The next window still shows 8.268, so the refused
    // value was not stored.
    window->Et_PageWidth->setText("123456789");
    window->Btn_SetDefClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请输入不超过8位的数字!"));
    delete window.data();

    window = new TFM_PrnBarCode;
    EXPECT_EQ(window->Et_DataBandColumns->text(), QStringLiteral("5"));
    EXPECT_EQ(window->Et_BarWidth->text(), QStringLiteral("0.015"));
    EXPECT_EQ(window->Et_PageWidth->text(), QStringLiteral("8.268"));
    EXPECT_EQ(window->Et_BlankRowNum->text(), QStringLiteral("0")); // not a stored box
}

TEST_F(PrnBarCodeTest, WindowFallsBackToItsOwnListWhenTheSearchCloses) {
    // Made on the heap so that the test can destroy it while the window is open, as happens when
    // the search window closes first.
    auto* shared = new db::Dataset;
    shared->setSql("select * from wq_bookinfo where store_no=:s");
    shared->setParam("s", store);
    shared->open();
    window = OpenBarcodeWindow(*shared);
    delete shared;
    EXPECT_EQ(window->TQ_BookInfo.data(), &window->TQ_OwnBooks);
    window->cbx_BookList->setChecked(true);
    PrintTable labels;
    LabelLayout layout;
    // The window's own list has not been filled, so the outcome is the ordinary message for an
    // empty list and not a read of the deleted dataset.
    EXPECT_FALSE(window->PrepareLabels(labels, layout));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("书目列表不能为空,请先检索出相应书目!"));
}

} // namespace
