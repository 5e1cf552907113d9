// The print window driven as the order windows drive it, printed to PDF and read back.
#include "PdfText.h"

#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/Transaction.h"
#include "printing/FM_PrintOrder.h"
#include "printing/FM_PrnPrev.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTableView>
#include <QTest>

using namespace printing;

namespace {

const QString kOrderNo = QStringLiteral("S000123");

// Ties the tests to one order: MakeOrder writes it, OpenWindow hands its store and number to a
// window, and PrintNum reads its print counter back from the database. Tests that only deal with
// styles or settings open the window without making the order first.
class PrintOrderTest : public test::DbTest {
protected:
    // The base set-up runs first, and only then is the store number read. The operator name is
    // what the sign line shows after 打印, and the id 01 ends the key PRN_OPERATORDEFMODE01 that the
    // settings test reads.
    void SetUp() override {
        DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("张三");
        core::G().Gs_OperatorId = QStringLiteral("01");
        store_ = core::G().Gs_StoreNo;
    }

    // An S order of n lines for client 5; the same book ids exist in a second store too, so a
    // join on the id alone would print every line twice.
    void MakeOrder(int lines, const QString& longName = QString()) {
        // The whole order is written in one transaction, so a failed insert leaves no half-made
        // order behind for the window to read.
        db::Transaction tx(WQdb());
        WQdb().execSql(
            QStringLiteral("insert into wq_client (store_no,id,ctype,name,address,phone,contact,sts) "
                           "values(:s,5,'C','新华书店','北京路1号','020-1234','李四','0')"),
            {{"s", store_}});
        for (const QString& s : {store_, QStringLiteral("00099")})
            for (int i = 1; i <= lines; ++i)
                WQdb().execSql(QStringLiteral("insert into wq_bookinfo (store_no,id,isbn,name,price) "
                                              "values(:s,:id,:isbn,:name,10)"),
                               {{"s", s},
                                {"id", i},
                                {"isbn", QStringLiteral("97871%1").arg(i, 8, 10, QLatin1Char('0'))},
                                {"name", QStringLiteral("书%1").arg(i)}});
        // The counter starts at 0, so PrintNum gives the number of counted prints directly.
        WQdb().execSql(
            QStringLiteral("insert into wq_sell (store_no,order_no,client_id,ctype,money_m,money_s,"
                           "print_num,operator) values(:s,:o,5,'S',100,80,0,'王五')"),
            {{"s", store_}, {"o", kOrderNo}});
        for (int i = 1; i <= lines; ++i)
            WQdb().execSql(
                QStringLiteral(
                    "insert into wq_sellmemo (store_no,order_no,seq_no,book_id,isbn,book_name,publish,"
                    "price,discount,book_num,money_m,money_s,lib_no,client_id,ctype) values(:s,:o,:q,"
                    ":id,:isbn,:name,'人民社',10,0.8,2,20,16,1,5,'S')"),
                {{"s", store_},
                 {"o", kOrderNo},
                 {"q", i},
                 {"id", i},
                 {"isbn", QStringLiteral("97871%1").arg(i, 8, 10, QLatin1Char('0'))},
                 {"name", i == 1 && !longName.isEmpty() ? longName : QStringLiteral("书名第%1本").arg(i)}});
        tx.commit();
    }

    // These lines are fixed text and are not worked out from the order. They say 3 titles and
    // 48.00 even when the order has 95 lines, so checks on them show that the window prints what
    // it was given.
    QStringList HeaderLines() const {
        return {QStringLiteral("单号:%1  日期:2026-12-01 打印日期:2026-12-14 10:00:00").arg(kOrderNo),
                QStringLiteral("单位名称:新华书店"),
                QStringLiteral("付款方式:现金  发货方式:自提"),
                QStringLiteral("品种数:3  总册数:6  其它费用:0"),
                QStringLiteral("总码洋:60.00  总实洋:48.00"),
                QStringLiteral("实洋合计:肆拾捌元整"),
                QStringLiteral("本单备注:加急")};
    }

    // Callers keep the returned pointer in a QPointer because a direct print frees the window by
    // itself, and the pointer then turns null. Tests that do not print directly can still delete
    // the window through it.
    TFM_PrintOrder* OpenWindow(const QString& type) {
        auto* w = new TFM_PrintOrder(type);
        w->edtHeaderFont->setText(QStringLiteral("批销单"));
        w->Is_Items = HeaderLines();
        w->SetOrderInfo(QStringLiteral("wq_sell"), store_, kOrderNo, QStringLiteral("S"), QStringLiteral("1"),
                        QStringLiteral("王五"), QString(), QStringLiteral("赵六"));
        return w;
    }

    int PrintNum() {
        return WQdb()
            .scalar(QStringLiteral("select print_num from wq_sell where store_no=:s and order_no=:o"),
                    {{"s", store_}, {"o", kOrderNo}})
            .toInt();
    }

    QString store_;
};

TEST_F(PrintOrderTest, ThreePageOrderShowsEveryLineOnceWithPageNumbersAndSummaryOnLastPage) {
    MakeOrder(95);
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    const QString pdf = tempPath(QStringLiteral("order.pdf"));
    ASSERT_TRUE(w->PrintToPdf(pdf));
    EXPECT_EQ(w->i_PageCount, 3);
    // The page count is read from the file itself, apart from the window's own count above. Both
    // this check and the next stop the test on failure, since the pages are indexed 0 to 2 below.
    ASSERT_EQ(test::PdfPageCount(pdf), 3);
    const QStringList pages = test::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);

    // Joining the pages lets a line that is repeated after a page break count twice, which a
    // search page by page would miss.
    const QString all = pages.join(QString());
    EXPECT_TRUE(pages[0].contains(QStringLiteral("批销单")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("单号:") + kOrderNo));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("本店")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("单位名称:新华书店")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("总实洋:48.00")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("实洋合计:肆拾捌元整")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("书名")));      // column caption
    EXPECT_FALSE(pages[1].contains(QStringLiteral("单位名称"))); // the title band prints once
    EXPECT_TRUE(pages[1].contains(QStringLiteral("书名")));      // captions on every page
    for (int i = 1; i <= 95; ++i) {
        const QString name = QStringLiteral("书名第%1本").arg(i);
        EXPECT_EQ(all.count(QRegularExpression(name + QStringLiteral("(?!\\d)"))), 1) << name.toStdString();
    }
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("\\b%1\\s*/\\s*3\\b").arg(p + 1))))
            << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("制单:王五\\s+打印:张三"))))
            << "page " << p + 1;
        // The closing text is compared with the page index, so it has to be present on the third
        // page and absent from the first two.
        EXPECT_EQ(pages[p].contains(QStringLiteral("Corvex软件")), p == 2) << "page " << p + 1;
    }
    // Writing the PDF through PrintToPdf counts as a print, which moves the counter from 0 to 1.
    EXPECT_EQ(PrintNum(), 1);
}

TEST_F(PrintOrderTest, LongNameWrapsInThePrintoutOnlyAndHeaderLinesSurviveAStyleBuild) {
    // The space sits after the 24th character, inside what will be the second printed piece. The
    // search for that piece has no space in it, so the name's own space must be gone before the
    // wrapping breaks are put in.
    const QString longName =
        QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯 辰丙午未申酉戌亥天地玄白宇宙洪荒");
    ASSERT_EQ(QString(longName).remove(QLatin1Char(' ')).size(), 40);
    MakeOrder(3, longName);
    // The caller's own cached lines, with a pending change of its own.
    db::Dataset lines;
    // This dataset stands for the rows an order window already has open. Its posted remark is
    // still pending, so the later checks can tell whether printing sent it to the database,
    // dropped it or changed it.
    lines.setSql(QStringLiteral("select * from wq_sellmemo where store_no=:s order by seq_no"));
    lines.setParam(QStringLiteral("s"), store_);
    lines.open();
    lines.setValue(QStringLiteral("remark"), QStringLiteral("待改"));
    lines.post();

    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    w->SetOrderInfo(QStringLiteral("wq_sell"), store_, kOrderNo, QStringLiteral("S"), QStringLiteral("0"),
                    QStringLiteral("王五"), QString(), QString());
    // The window works through a pointer to this local dataset, so the dataset has to stay alive
    // and open until both builds below are done.
    w->TQ_Print = &lines;
    w->cbx_ProcLine->setChecked(true);
    // Forty characters at 17 a line give pieces of 17, 17 and 6, the same three that are searched
    // for in the printed text.
    w->Et_LineMaxLen->setText(QStringLiteral("17"));
    // A wide name column, so the field breaks only where the wrapping put its spaces.
    for (w->TQ_PrnItems.first(); !w->TQ_PrnItems.eof(); w->TQ_PrnItems.next())
        if (w->TQ_PrnItems.asString(QStringLiteral("field_name")).trimmed() == u"book_name")
            w->TQ_PrnItems.setValue(QStringLiteral("item_len"), 80);
    // This style leaves out the net amounts, so both header lines that carry them must be missing
    // from the paper while Is_Items keeps them.
    w->cbx_ModeSel->setEditText(QStringLiteral("不打实洋"));

    const QString pdf = tempPath(QStringLiteral("wrap.pdf"));
    ASSERT_TRUE(w->PrintToPdf(pdf));
    const QString text = test::PdfPages(pdf).join(QString());
    const QString flat = QString(longName).remove(QLatin1Char(' '));
    // A piece is collected only when it stands unbroken on one text line. Comparing the whole list
    // therefore checks the break positions, the order of the pieces and that none is printed
    // twice.
    QStringList printed;
    for (const QString& line : text.split(QLatin1Char('\n')))
        for (const QString& piece : {flat.left(17), flat.mid(17, 17), flat.mid(34)})
            if (line.contains(piece))
                printed << piece;
    EXPECT_EQ(printed, (QStringList{flat.left(17), flat.mid(17, 17), flat.mid(34)}));
    EXPECT_FALSE(text.contains(QStringLiteral("总实洋")));
    EXPECT_FALSE(text.contains(QStringLiteral("肆拾捌")));

    // Nothing printed reached the caller's rows, its pending change or the window's header lines.
    lines.first();
    EXPECT_EQ(lines.asString(QStringLiteral("book_name")), longName);
    EXPECT_TRUE(lines.updatesPending());
    EXPECT_EQ(lines.asString(QStringLiteral("remark")), QStringLiteral("待改"));
    EXPECT_EQ(w->Is_Items, HeaderLines());
    EXPECT_EQ(WQdb().scalar(QStringLiteral("select book_name from wq_sellmemo where seq_no=1")).toString(),
              longName);

    // The next build in the same window with the standard style prints the totals again.
    w->cbx_ModeSel->setEditText(kStandardStyle);
    // The second build writes to the same path, so the text read next comes from this run. The
    // totals can only come back if the first style left the window's header lines whole.
    ASSERT_TRUE(w->PrintToPdf(pdf));
    EXPECT_TRUE(test::PdfPages(pdf).join(QString()).contains(QStringLiteral("实洋合计:肆拾捌元整")));
    delete w.data();
}

// The summary reads the counts and totals from the header lines wherever the order window put
// them: the sales window has them on lines 3 and 4, a purchase with a partner's number two lines
// further down.
TEST_F(PrintOrderTest, TicketPrintsSummaryRightAfterTheLines) {
    // Four lines of 2 books at 10.00 make 8 books and 80.00, or 64.00 at a discount of 0.8. The
    // two texts below state the same figures.
    MakeOrder(4);
    const QString counts = QStringLiteral("品种数:4  总册数:8  其它费用:0");
    const QString totals = QStringLiteral("总码洋:80.00  总实洋:64.00");
    // Counting from 0, the counts and totals are at 3 and 4 in the first layout and at 5 and 6 in
    // the second. Reading a fixed position 4 would find the partner's number in the second layout
    // instead of the totals.
    const QList<QStringList> layouts{
        {HeaderLines()[0], HeaderLines()[1], HeaderLines()[2], counts, totals, HeaderLines()[5],
         HeaderLines()[6]},
        {HeaderLines()[0], HeaderLines()[1], QStringLiteral("仓库:一号仓"), HeaderLines()[2],
         QStringLiteral("对方单号:R-17"), counts, totals, HeaderLines()[5], HeaderLines()[6]},
    };
    for (const QStringList& items : layouts) {
        SCOPED_TRACE(items.size());
        QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
        w->cbx_SaleSmall->setChecked(true);
        w->cb_PageType->setCurrentText(QStringLiteral("A5"));
        w->Is_Items = items;
        const QString pdf = tempPath(QStringLiteral("ticket.pdf"));
        ASSERT_TRUE(w->PrintToPdf(pdf));
        const QStringList pages = test::PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1);
        const QString& t = pages[0];
        EXPECT_TRUE(t.contains(QStringLiteral("单号:") + kOrderNo));
        EXPECT_TRUE(t.contains(QStringLiteral("单位名称:新华书店")));
        // The 8 comes from the 总册数 entry and the 64.00 from 总实洋, so this one pattern checks that
        // both header lines were found.
        EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("数量:\\s*8\\s+应收:\\s*64.00"))))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("书名第4本")));
        EXPECT_FALSE(t.contains(QStringLiteral("/ 1"))); // tickets carry no page count
        // The summary follows the last line rather than sitting at the page bottom.
        const int lastLine = t.indexOf(QStringLiteral("书名第4本"));
        const int summary = t.indexOf(QStringLiteral("应收"));
        EXPECT_GT(summary, lastLine);
        // Fewer than eight line breaks may lie between the last book and the summary. With only
        // four lines on the page, a summary placed at the bottom would be further away.
        EXPECT_LT(t.mid(lastLine, summary - lastLine).count(QLatin1Char('\n')), 8);
        delete w.data();
    }
}

TEST_F(PrintOrderTest, AddressListPrintsLabelsInTwoColumnsWithoutFooter) {
    db::Transaction tx(WQdb());
    const QStringList fields{QStringLiteral("postcode"), QStringLiteral("address"), QStringLiteral("name")};
    // The test lays out its own address list in place of the seeded one.
    WQdb().execSql(QStringLiteral("delete from wq_prn_dict where name='PRN_ENVCLIST'"));
    // The values are given by position, so they must follow the column order of the table. The
    // running number i + 1 sets the order postcode, address, name, each 40 wide and aligned left.
    for (int i = 0; i < fields.size(); ++i)
        WQdb().execSql(
            QStringLiteral("insert into wq_prn_dict values('PRN_ENVCLIST',:q,:n,:f,40,'C','居左')"),
            {{"q", i + 1}, {"n", fields[i]}, {"f", fields[i]}});
    // The ids run from 10 to 15, clear of the id 5 used by MakeOrder, and the query below starts
    // at 10 to pick up these clients.
    for (int i = 10; i < 16; ++i)
        WQdb().execSql(QStringLiteral("insert into wq_client (store_no,id,ctype,name,address,postcode,sts) "
                                      "values(:s,:id,'C',:n,:a,'510000','0')"),
                       {{"s", store_},
                        {"id", i},
                        {"n", QStringLiteral("单位%1").arg(i)},
                        {"a", QStringLiteral("中山路%1号").arg(i)}});
    tx.commit();
    db::Dataset clients;
    clients.setSql(QStringLiteral("select * from wq_client where id>=10 order by id"));
    clients.open();

    QPointer<TFM_PrintOrder> w = new TFM_PrintOrder(QStringLiteral("PRN_ENVCLIST"));
    // The window gives the box this caption and the position 4 for the address list by itself.
    // Both are checked before the test ticks anything.
    EXPECT_EQ(w->cbx_MutiColumn->text(), QStringLiteral("分两列打印"));
    EXPECT_EQ(w->Et_SecColPos->text(), QStringLiteral("4"));
    w->TQ_Print = &clients;
    w->cbx_MutiColumn->setChecked(true);
    const QString pdf = tempPath(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(w->PrintToPdf(pdf));
    const QStringList pages = test::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    for (int i = 10; i < 16; ++i) {
        EXPECT_TRUE(pages[0].contains(QStringLiteral("单位%1").arg(i)));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("中山路%1号").arg(i)));
    }
    // Two labels side by side on one text line.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("单位1\\d\\s+单位1\\d"))));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Corvex软件")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("制单")));
    delete w.data();
}

TEST_F(PrintOrderTest, PrintCounterCountsPrintsAndFilesNotPreviews) {
    MakeOrder(2);
    const QString pdf = tempPath(QStringLiteral("direct.pdf"));
    // The replaced chooser hands the direct print a printer that writes to a file, so no dialog
    // opens. It captures the path by value. The chooser is static and outlives this window, which
    // is why the previous one is kept and put back below.
    auto previous = TFM_PrintOrder::SetPrinterChooser([pdf](QWidget*) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    w->Btn_NewPrintClick();
    EXPECT_EQ(PrintNum(), 1);
    EXPECT_EQ(test::PdfPageCount(pdf), 1);
    // No event loop runs here, so a window that asked to be deleted later would stay alive.
    // Sending the deferred deletions by hand carries them out, and the QPointer can then be
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()); // a direct print closes and frees the window
    TFM_PrintOrder::SetPrinterChooser(previous);

    // The preview: drawing it on screen does not count, printing from it counts each time.
    TFM_PrnPrev page;
    // The last argument decides whether printing this page counts for the order. It is true here
    // and is set to false further down for the list.
    page.FMP_SetOrderInfo(QStringLiteral("wq_sell"), store_, kOrderNo, QStringLiteral("S"), true);
    page.FMF_AddLabel(0, 0, QFont(), QStringLiteral("预览"), QStringLiteral("0"), QStringLiteral("0"));
    page.Prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath(QStringLiteral("preview.pdf")));
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &page, &TFM_PrnPrev::OnPaintRequested);
    // Qt emits paintRequested both when it draws the preview and when it prints from it, so the
    // same slot handles both. The slot has to tell them apart: the counter stays at 1 after the
    // drawing and reaches 3 after the two prints.
    preview.updatePreview();
    EXPECT_EQ(PrintNum(), 1);
    EXPECT_EQ(preview.pageCount(), 1);
    preview.print();
    preview.print();
    EXPECT_EQ(PrintNum(), 3);

    // Lists never count.
    page.FMP_SetOrderInfo(QStringLiteral("wq_sell"), store_, kOrderNo, QStringLiteral("S"), false);
    // Even a file written by PrintToPdf leaves the counter alone once the page is marked as a
    // list.
    page.PrintToPdf(tempPath(QStringLiteral("list.pdf")));
    EXPECT_EQ(PrintNum(), 3);
}

TEST_F(PrintOrderTest, StyleSaveAndDeleteRoundTrip) {
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    // The standard sales layout has nine columns. The row counts of the saved copy below are
    // measured against this.
    ASSERT_EQ(w->TQ_PrnItems.recordCount(), 9);
    auto count = [&](const QString& name) {
        return WQdb()
            .scalar(QStringLiteral("select count(*) from wq_prn_dict where name=:n"), {{"n", name}})
            .toInt();
    };
    auto len = [&](const QString& name, const char* field) {
        return WQdb()
            .scalar(QStringLiteral("select item_len from wq_prn_dict where name=:n and field_name=:f"),
                    {{"n", name}, {"f", QString::fromLatin1(field)}})
            .toInt();
    };
    w->TQ_PrnItems.locate(QStringLiteral("field_name"), QStringLiteral("isbn"));
    w->TQ_PrnItems.setValue(QStringLiteral("item_len"), 0);
    // The quote in the name is deliberate: put into an SQL text unescaped, it would end the string
    // early. Saving, listing, loading and deleting are all tried with it.
    w->cbx_ModeSel->setEditText(QStringLiteral("我的'样式"));
    w->Btn_ModeSaveClick();
    // A style's rows are stored under the style name followed by the layout name, while the
    // standard style uses the bare PRN_SELL.
    const QString mine = QStringLiteral("我的'样式PRN_SELL");
    EXPECT_EQ(count(mine), 9);
    EXPECT_EQ(len(mine, "isbn"), 0);
    EXPECT_EQ(len("PRN_SELL", "isbn"), 26); // the standard layout keeps its row until it is saved
    EXPECT_GE(w->cbx_ModeSel->findText(QStringLiteral("我的'样式")), 0);
    EXPECT_TRUE(StyleNames(QStringLiteral("PRN_SELL")).contains(QStringLiteral("我的'样式")));

    // Saving another existing style while this one is shown writes into that style's rows.
    w->cbx_ModeSel->setEditText(QStringLiteral("我的'样式"));
    w->cbx_ModeSelClick();
    ASSERT_EQ(w->Is_LayoutShown, mine);
    w->cbx_ModeSel->setEditText(QStringLiteral("另一"));
    // This first save creates the style 另一 as a copy of the rows in the grid. The window still
    // shows the other style, which sets up the case where the name typed and the layout shown
    // differ.
    w->Btn_ModeSaveClick();
    w->TQ_PrnItems.locate(QStringLiteral("field_name"), QStringLiteral("price"));
    w->TQ_PrnItems.setValue(QStringLiteral("item_len"), 33);
    w->Btn_ModeSaveClick(); // "另一" exists now; the grid shows "我的'样式"
    EXPECT_EQ(len("另一PRN_SELL", "price"), 33);
    // The price width of 33 went to the style named in the box. The style shown keeps the 14 it
    // was saved with, so saving must go by the name and not by Is_LayoutShown.
    EXPECT_EQ(len(mine, "price"), 14);

    // A name that does not fit the column is refused with a message.
    w->cbx_ModeSel->setEditText(QString(50, QChar(u'长')));
    w->Btn_ModeSaveClick();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("样式名称太长")));

    w->cbx_ModeSel->setEditText(kStandardStyle);
    w->Btn_ModeDelClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("标准样式不能删除"));
    w->cbx_ModeSel->setCurrentIndex(w->cbx_ModeSel->findText(QStringLiteral("我的'样式")));
    // Deleting the chosen style removes its rows and its entry in the box, then takes the window
    // back to the standard style and its layout, so the grid does not go on showing a deleted
    // style.
    w->Btn_ModeDelClick();
    EXPECT_EQ(count(mine), 0);
    EXPECT_LT(w->cbx_ModeSel->findText(QStringLiteral("我的'样式")), 0);
    EXPECT_EQ(w->cbx_ModeSel->currentText(), kStandardStyle);
    EXPECT_EQ(w->Is_LayoutShown, QStringLiteral("PRN_SELL"));
    delete w.data();
}

TEST_F(PrintOrderTest, SettingsLoadStoreAndDefaults) {
    {
        QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
        // First start: the registry stand-in is empty, so the window's own values stand, and
        // every shared key is inserted with its default.
        EXPECT_EQ(core::GetConfigValue(QStringLiteral("PRN_FORMATETYPE"), QStringLiteral("x")),
                  QStringLiteral("标准单"));
        // The fallback x would come back if the key were absent, so getting 14 shows that opening
        // the window stored the default.
        EXPECT_EQ(core::GetConfigValue(QStringLiteral("PT_FONTSIZE"), QStringLiteral("x")),
                  QStringLiteral("14"));
        EXPECT_TRUE(w->cbx_PrnTitle->isChecked());
        EXPECT_TRUE(w->cbx_PrnLine->isChecked());
        EXPECT_FALSE(w->Et_PageLen->isEnabled());

        // The box is left empty on purpose. Saving fills in 180, both in the box and in the
        // registry, whereas an empty stored value loads as 160 at the end of this test.
        w->Et_PageNumLeft->clear();
        w->Et_LeftWidth->setText(QStringLiteral("12"));
        // Choosing the custom paper type unlocks the page length box, which was disabled at the
        // start.
        w->cb_PageType->setCurrentText(QStringLiteral("自定义"));
        EXPECT_TRUE(w->Et_PageLen->isEnabled());
        w->Et_PageLen->setText(QStringLiteral("140"));
        w->Et_PageWidth->setText(QStringLiteral("200"));
        w->cbx_PrnDirect->setChecked(true);
        w->cbx_PrnTitle->setChecked(false);
        w->cbx_MutiColumn->setChecked(true);
        w->cb_printType->setCurrentText(QStringLiteral("帐务地址单"));
        w->edtHeaderFont->setText(QStringLiteral(" 发货单 "));
        w->cbx_ModeSel->setEditText(QStringLiteral("简易样式1"));
        w->Btn_setDefaultClick();
        EXPECT_EQ(w->Et_PageNumLeft->text(), QStringLiteral("180"));
        delete w.data();
    }
    EXPECT_EQ(core::RegValue(QStringLiteral("prn_pagenumleft"), QStringLiteral("*"), QStringLiteral("0")),
              QStringLiteral("180"));
    EXPECT_EQ(core::RegValue(QStringLiteral("prn_direct"), QStringLiteral("*"), QStringLiteral("0")),
              QStringLiteral("1"));
    // The stored key has the opposite sense of the box: an unticked title is kept as 1.
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PRN_NOTTITLE"), QString()), QStringLiteral("1"));
    // The header text was typed with a space on each side and is stored without them.
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PRN_ODRTLESELLS"), QString()), QStringLiteral("发货单"));
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PRN_SELLSMALL"), QString()), QStringLiteral("0"));
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PRN_OPERATORDEFMODE01"), QString()),
              QStringLiteral("简易样式1"));

    // A new window has only the stored values to go by, so these checks cover the way back from
    // the registry and the configuration table to the boxes.
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    EXPECT_EQ(w->Et_LeftWidth->text(), QStringLiteral("12"));
    EXPECT_EQ(w->cb_PageType->currentText(), QStringLiteral("自定义"));
    EXPECT_EQ(w->Et_PageLen->text(), QStringLiteral("140"));
    EXPECT_TRUE(w->Et_PageLen->isEnabled());
    EXPECT_TRUE(w->cbx_PrnDirect->isChecked());
    EXPECT_FALSE(w->cbx_PrnTitle->isChecked());
    EXPECT_TRUE(w->cbx_MutiColumn->isChecked());
    EXPECT_EQ(w->cb_printType->currentText(), QStringLiteral("帐务地址单"));
    // The default style has no rows, so the window falls back to the standard one.
    EXPECT_EQ(w->cbx_ModeSel->currentText(), kStandardStyle);
    delete w.data();

    // A missing page-number position loads as 160; an odd landscape value ticks the box.
    core::RegistryKey key;
    // The two values are written past the window, as it would not produce them itself, and the key
    // is closed before the settings are loaded.
    ASSERT_TRUE(key.open(core::RegistryKey::Access::Write));
    key.write(QStringLiteral("prn_pagenumleft"), QString());
    key.write(QStringLiteral("prn_direct"), QStringLiteral("x"));
    key.close();
    PrintSettings s;
    LoadRegistrySettings(s);
    EXPECT_EQ(s.PageNumLeft, QStringLiteral("160"));
    EXPECT_TRUE(s.PrnDirect);
}

TEST_F(PrintOrderTest, BadNumberInABoxStopsTheBuildWithAMessage) {
    MakeOrder(1);
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    // A lone minus sign is not a number. The build must stop before anything is printed, so the
    // message names the box and the counter stays at 0.
    w->Et_PageNumLeft->setText(QStringLiteral("-"));
    EXPECT_FALSE(w->PrintToPdf(tempPath(QStringLiteral("bad.pdf"))));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("页码左边距")));
    EXPECT_EQ(PrintNum(), 0);
    delete w.data();
}

TEST_F(PrintOrderTest, SignLineTemplatesAndTailMemo) {
    PrintJob job;
    job.Is_Operator = QStringLiteral("王五");
    core::SetConfigValue(QStringLiteral("PRN_MARKIN"), QStringLiteral("制单:打印:"));
    // The order's operator is filled in after 制单 and the current user, set by the fixture, after
    // 打印. The template's last colon stays behind as a piece of its own.
    EXPECT_EQ(BuildSignLine(job, QStringLiteral("IN")), QStringLiteral("制单:王五  打印:张三  :"));
    EXPECT_EQ(BuildSignLine(job, QStringLiteral("SELL")),
              QStringLiteral("制单:王五  打印:张三  发货:         复核:         收货人:"));
    core::SetConfigValue(QStringLiteral("PRN_MARKOTHER"), QStringLiteral("经手人"));
    // The log list has no template key of its own here and takes the one for other kinds. A
    // template without a colon gets one, followed by the current user.
    EXPECT_EQ(BuildSignLine(job, QStringLiteral("PRN_LOG")), QStringLiteral("经手人:张三"));

    job.Ib_PrnOrder = true;
    job.Rows.addField(QStringLiteral("ctype"));
    job.Rows.addField(QStringLiteral("client_id"));
    // The tail text is chosen by the kind of order, so the job needs a row whose ctype is S before
    // PRN_TAILSALE is used.
    job.Rows.appendRow({QStringLiteral("S"), 1}, {});
    core::SetConfigValue(QStringLiteral("PRN_TAILSALE"), QStringLiteral("谢谢|退换凭小票|一周内"));
    LoadTailMemo(job);
    // Only the first bar splits the text: the part before it becomes the memo, and the rest is
    // kept whole with its remaining bar.
    EXPECT_EQ(job.Is_TailMemo, QStringLiteral("谢谢"));
    EXPECT_EQ(job.Is_TailAdd, QStringLiteral("退换凭小票|一周内"));
}

TEST_F(PrintOrderTest, ExtraLayoutConditionIsConsumedAndDroppedByChoosingAStyle) {
    // The condition starts with "and" because it extends the layout query. It leaves out one of
    // the nine columns, so the window shows 8.
    core::G().Gs_PrnAddQuery = QStringLiteral(" and field_name<>'isbn'");
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    EXPECT_EQ(w->TQ_PrnItems.recordCount(), 8);
    // The condition is global, so the window has to clear it once used. Otherwise the window
    // opened later in this test would lose the column too.
    EXPECT_TRUE(core::G().Gs_PrnAddQuery.isEmpty());
    w->cbx_ModeSelClick(); // the standard style again: every column
    EXPECT_EQ(w->TQ_PrnItems.recordCount(), 9);
    delete w.data();
    w = OpenWindow(QStringLiteral("SELL"));
    EXPECT_EQ(w->TQ_PrnItems.recordCount(), 9);
    EXPECT_EQ(w->Is_PrnType, QStringLiteral("PRN_SELL"));
    delete w.data();
    w = OpenWindow(QStringLiteral("PRN_ORDERLIST")); // a list name is its own layout name
    EXPECT_EQ(w->Is_PrnType, QStringLiteral("PRN_ORDERLIST"));
    EXPECT_FALSE(w->Ib_PrnOrder);
    EXPECT_FALSE(w->cbx_SaleSmall->isEnabled());
    delete w.data();
}

} // namespace

// The 位置 of a column, chosen in its cell with the keys (F2, the arrows, Enter), is what the layout
// stores.
TEST_F(PrintOrderTest, AColumnsPlaceChosenInItsCellIsStored) {
    MakeOrder(1);
    QPointer<TFM_PrintOrder> w = OpenWindow(QStringLiteral("SELL"));
    // Keys reach a cell only when the window is active and has the keyboard, so the test stops
    // here if it does not get it.
    test::ShowActive(w);
    ASSERT_TRUE(test::HasKeyboardSoon(w));
    auto stored = [&] {
        return WQdb()
            .scalar(QStringLiteral("select item_align from wq_prn_dict where name='PRN_SELL' and "
                                   "field_name='price'"))
            .toString()
            .trimmed();
    };
    // The places are listed as left, centre, right. Two steps down from the left reach the right,
    // one up gives the centre and one more the left. The two upward cases start from what the case
    // before them stored, so their order matters.
    struct Case {
        Qt::Key key;
        int presses;
        const char* place;
    } cases[] = {{Qt::Key_Down, 2, "居右"}, {Qt::Key_Up, 1, "居中"}, {Qt::Key_Up, 1, "居左"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_TRUE(w->TQ_PrnItems.locate(QStringLiteral("field_name"), QStringLiteral("price")));
        if (c.key == Qt::Key_Down) { // from the left
            w->TQ_PrnItems.setValue(QStringLiteral("item_align"), QStringLiteral("居左"));
            w->TQ_PrnItems.post();
        }
        w->DBGrid1->setFocus();
        // Column 3, counted from 0, holds the place. The row is taken from the dataset's current
        // record, which is why the price row is located first.
        w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(w->TQ_PrnItems.currentRow(), 3));
        // The keys go to the focused window rather than to the grid, so they reach whichever
        // widget has the focus, including the editor that F2 opens in the cell.
        QWindow* keys = QGuiApplication::focusWindow();
        ASSERT_NE(keys, nullptr);
        QTest::keyClick(keys, Qt::Key_F2);
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(keys, c.key);
        QTest::keyClick(keys, Qt::Key_Return);
        // The choice may reach the dataset only after further events have run, so the check waits
        // for it instead of reading at once.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return w->TQ_PrnItems.value(QStringLiteral("item_align")).toString().trimmed() ==
                   QString::fromUtf8(c.place);
        }));
        // Saving the defaults also writes the layout rows. The place is then read from the
        // database, because the dataset in the window would show the choice even if it had not
        // been stored.
        w->Btn_setDefaultClick();
        EXPECT_EQ(stored(), QString::fromUtf8(c.place));
    }
    delete w.data();
}
