// The package-label window: order lookup, label building over the order lines, the filter, the
// pack update, the stored settings, the opener through core and the eight styles printed to PDF.
#include "PdfText.h"

#include "core/PackLabelOpener.h"
#include "core/RunState.h"
#include "printing/FM_PrnLabel.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QTableView>
#include <gtest/gtest.h>

using namespace printing;

namespace {

// Fills two stores with orders whose numbers, client ids and book ids overlap, so that a lookup or
// update that ignores the store shows up as a wrong result. The tests go through the window's own
// steps: Lookup loads the order lines, Btn_CreRecClick turns them into labels, and Column or the
// PDF shows what came out.
class PackLabelWindowTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        // Binds the current store as :s for every statement, replacing any s the caller passed.
        // That is why the order lines below name their store :st. The map is taken by value, so
        // the caller's own is untouched.
        auto exec = [this](const char* sql, QVariantMap p = {}) {
            p.insert(QStringLiteral("s"), store_);
            WQdb().execSql(QString::fromUtf8(sql), p);
        };
        exec("update wq_client set name='本店书城',address='北京路1号',postcode='510000',phone='020-8888' "
             "where store_no=:s and ctype='U'");
        exec("insert into wq_client (store_no,id,ctype,name) values(:s,5,'C','A-新华书店')");
        // Same client id as above but in store B0002, as book 7 is further down. Only the store
        // number tells the two apart.
        exec("insert into wq_client (store_no,id,ctype,name) values('B0002',5,'C','分店客户')");
        // The pack size starts at 0 in the book records, so a later value there can only come from
        // the pack update.
        exec("insert into wq_bookinfo (store_no,id,name,author,pub_time,pack) "
             "values(:s,7,'红楼梦','曹雪芹','一版',0)");
        exec("insert into wq_bookinfo (store_no,id,name,author,pub_time,pack) "
             "values(:s,8,'西游记','吴承恩','二版',0)");
        exec("insert into wq_bookinfo (store_no,id,name,pack) values('B0002',7,'水浒传',0)");
        // Order S001: 125 of 红楼梦 at 50 a pack, a line of none, 30 of 西游记 without a pack size.
        const char* line =
            "insert into wq_sellmemo (store_no,order_no,seq_no,book_id,book_name,isbn,price,book_num,"
            "pack_num,client_id,ctype,add_mesg,remark,in_mode,lib_position,publish) "
            "values(:st,:o,:q,:b,:n,'9787020000074',12.5,:num,:pack,5,'S','加急','易碎','经销','A-01',"
            "'人民文学')";
        // Only the columns that matter to the tests vary. All lines share client 5, the price 12.5
        // and the same remarks, which the style test looks for on the printed labels.
        auto add = [&](const char* st, const char* o, int q, int b, const char* n, int num, int pack) {
            exec(line, {{"st", QString::fromUtf8(st)},
                        {"o", QString::fromUtf8(o)},
                        {"q", q},
                        {"b", b},
                        {"n", QString::fromUtf8(n)},
                        {"num", num},
                        {"pack", pack}});
        };
        // Held in a variable because add takes plain pointers; the bytes must stay alive through
        // the calls that use them.
        const QByteArray s = store_.toUtf8();
        add(s.constData(), "S001", 1, 7, "红楼梦", 125, 50);
        add(s.constData(), "S001", 2, 8, "西游记", 0, 0);
        add(s.constData(), "S001", 3, 8, "西游记", 30, 0);
        add(s.constData(), "S002", 1, 7, "红楼梦", 100, 50);
        add("B0002", "S001", 1, 7, "水浒传", 80, 40); // another store's order of the same number
        pdf_ = tempPath(QStringLiteral("labels.pdf"));
    }

    // A window with the order lookup run for the typed numbers.
    TFM_PrnLabel* Lookup(const QString& orders) {
        // The window has no parent and belongs to the caller. The key handler is called directly,
        // so the lookup has finished when the window is returned.
        auto* w = new TFM_PrnLabel;
        w->Et_QryOrder->setText(orders);
        w->Et_QryOrderKeyPress();
        return w;
    }
    // Reads one field of the labels that pass the current filter, in list order. Labels hidden by
    // the filter are left out, so this is not the whole label table.
    QStringList Column(const TFM_PrnLabel& w, const char* field) {
        QStringList out;
        const PrintTable t = w.VisibleLabels();
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.text(r, QString::fromLatin1(field));
        return out;
    }

    QString store_, pdf_;
};

TEST_F(PackLabelWindowTest, TheLookupBindsTheTypedNumbersOfThisStore) {
    struct Case {
        const char* typed;
        QStringList keys; // order_no/seq_no of the lines found
    };
    // Typed text is split at blanks and its parts are compared as plain values. Quotes do not
    // change the condition and % is no wildcard, or "S00%" would find S001 and S002. The lines
    // come back sorted by order and sequence number, not in the order typed.
    const Case cases[] = {
        {"S001", {"S001/1", "S001/2", "S001/3"}},
        {" S002  S001 ", {"S001/1", "S001/2", "S001/3", "S002/1"}},
        {"S001' or '1'='1", {}},
        {"S00%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::unique_ptr<TFM_PrnLabel> w(Lookup(QString::fromUtf8(c.typed)));
        QStringList keys;
        for (w->TQ_Order.first(); !w->TQ_Order.eof(); w->TQ_Order.next())
            keys << w->TQ_Order.asString(QStringLiteral("order_no")).trimmed() + u'/' +
                        w->TQ_Order.asString(QStringLiteral("seq_no"));
        EXPECT_EQ(keys, c.keys);
        // The loop above ran to the end of the dataset, so it has to go back to the first line
        // before its fields are read. A lookup that finds nothing has no line to check.
        if (!c.keys.isEmpty()) {
            w->TQ_Order.first();
            EXPECT_EQ(w->Et_ClientName->text(), QStringLiteral("A-新华书店"));
            // The author is not in the order line; it comes from the book record with the line's
            // id. Store B0002 has its own book 7, a different title without an author.
            EXPECT_EQ(w->TQ_Order.value(QStringLiteral("author")).toString(), QStringLiteral("曹雪芹"));
        }
    }
    // Lookups that find nothing must stay silent as well.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
}

TEST_F(PackLabelWindowTest, BuildingWalksTheLinesAndAppendsWhenAsked) {
    std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001")));
    ASSERT_TRUE(w->Btn_CreRecClick());
    // 125 at 50: 50, 50, 25; the empty line none; 30 at the default 50: one odd parcel.
    EXPECT_EQ(Column(*w, "pack_num"), (QStringList{"50", "50", "25", "30"}));
    EXPECT_EQ(Column(*w, "book_name"), (QStringList{"红楼梦", "红楼梦", "红楼梦", "西游记"}));
    EXPECT_EQ(Column(*w, "self_name").value(0), QStringLiteral("本店书城"));
    // The stored price of 12.5 is written into the label with two decimals.
    EXPECT_EQ(Column(*w, "price").value(0), QStringLiteral("12.50"));
    EXPECT_EQ(w->LbL_RecNum->text(), QStringLiteral("4"));
    // The odd parcels hold 25 and 30 books. The second counts as odd because it is below the
    // default pack size of 50.
    EXPECT_EQ(w->lbl_OddSum->text(), QStringLiteral("55"));
    EXPECT_EQ(w->TQ_Order.currentRow(), 0); // back on the first line after the walk

    ASSERT_TRUE(w->Btn_CreRecClick()); // without 追加 the list starts again
    EXPECT_EQ(w->VisibleLabelCount(), 4);
    w->cbx_AddList->setChecked(true);
    ASSERT_TRUE(w->Btn_CreRecClick());
    // Parcel numbers restart at 1 for each order line, and an appended build repeats them instead
    // of counting on from the labels already there.
    EXPECT_EQ(Column(*w, "seq_no"), (QStringList{"1", "2", "3", "1", "1", "2", "3", "1"}));
    EXPECT_EQ(w->LbL_RecNum->text(), QStringLiteral("8"));

    // A new lookup with 追加 keeps the labels; without it empties them.
    w->Et_QryOrder->setText(QStringLiteral("S002"));
    w->Et_QryOrderKeyPress();
    EXPECT_EQ(w->VisibleLabelCount(), 8);
    // The tick is read at the time of each lookup, so looking up the same number again now empties
    // the list.
    w->cbx_AddList->setChecked(false);
    w->Et_QryOrderKeyPress();
    EXPECT_EQ(w->VisibleLabelCount(), 0);
}

TEST_F(PackLabelWindowTest, OnlyTheChosenLineSkipsOnPastAnEmptyLineAndUsesTheTypedName) {
    std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001")));
    // Rows count from zero: row 1 is the second line, with no books. The walk goes on to row 2 and
    // makes a single label for its 30 books.
    w->TQ_Order.setCurrentRow(1); // the line of no books
    // The typed name takes the place of the order's client name on the label, without its outer
    // blanks.
    w->Et_ClientName->setText(QStringLiteral("  门市部  "));
    w->cbx_OnlySel->setChecked(true);
    ASSERT_TRUE(w->Btn_CreRecClick());
    EXPECT_EQ(Column(*w, "pack_num"), QStringList{"30"});
    EXPECT_EQ(Column(*w, "name"), QStringList{"门市部"});
    EXPECT_EQ(w->TQ_Order.currentRow(), 0); // the walk reached the last line
}

TEST_F(PackLabelWindowTest, APackSizeOfZeroOrABoxThatIsNoNumberBuildsNothing) {
    std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001")));
    ASSERT_TRUE(w->Btn_CreRecClick());
    // With appending on, the labels of the first build remain in the list, so a build that stops
    // halfway would show as more than four.
    w->cbx_AddList->setChecked(true);
    w->Et_PackNum->setText(QStringLiteral("0"));
    EXPECT_FALSE(w->Btn_CreRecClick());
    // The message names 西游记 because only that line depends on the box: 红楼梦 carries its own pack
    // size of 50.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("西游记"))) << prompts->lastText().toStdString();
    EXPECT_EQ(w->VisibleLabelCount(), 4); // the first line's labels were not added either
    // The pack size is made valid again, so that the next refusal can only come from the other
    // box. An empty box counts as no number.
    w->Et_PackNum->setText(QStringLiteral("50"));
    w->Et_CNameMax->setText(QString());
    EXPECT_FALSE(w->Btn_CreRecClick());
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("客户折行")));
    EXPECT_EQ(w->VisibleLabelCount(), 4);

    w->Et_CNameMax->setText(QStringLiteral("18"));
    // The margin takes a point as decimal sign, so a comma is refused. Margins are checked when
    // printing, which is why the earlier builds did not depend on this box.
    w->Et_PageLeft->setText(QStringLiteral("1,5"));
    EXPECT_FALSE(w->PrintToPdf(pdf_));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("左边距")));
    EXPECT_FALSE(QFile::exists(pdf_));
}

TEST_F(PackLabelWindowTest, ThePackUpdateNamesTheLinesStoreUnderPerStoreIds) {
    // The window holds the other store's order, as an opener may hand it.
    for (const char* idType : {"0", "1"}) {
        SCOPED_TRACE(idType);
        // Under "0" a book id belongs to one store, so the update must reach the record of the
        // line's store. Under "1" the test expects the current store's record to change instead.
        core::G().MULTIBOOKIDTYPE = QString::fromLatin1(idType);
        // Resets book 7 in both stores, so the second round cannot pass on what the first one
        // wrote.
        WQdb().execSql(QStringLiteral("update wq_bookinfo set pack=0 where id=7"));
        auto* w = new TFM_PrnLabel;
        core::PackLabelRequest r;
        r.orderNo = QStringLiteral("S001");
        r.orderKind = QStringLiteral("S");
        r.storeNo = QStringLiteral("B0002");
        w->Apply(r);
        // Store B0002 has one line under S001 while the current store has three, so a count of one
        // shows that the request's store was used.
        ASSERT_EQ(w->TQ_Order.recordCount(), 1);
        w->cbx_UptPackInfo->setChecked(true);
        ASSERT_TRUE(w->Btn_CreRecClick());
        // 80 books at 40 a pack make two parcels, and 40 is the size expected in the book record.
        EXPECT_EQ(w->VisibleLabelCount(), 2);
        delete w;
        auto q =
            WQdb().exec(QStringLiteral("select store_no,pack from wq_bookinfo where id=7 order by store_no"));
        std::map<QString, int> packs;
        while (q.next())
            packs[q.value(0).toString().trimmed()] = q.value(1).toInt();
        // Both records are checked in each round: one must have become 40 and the other must still
        // be 0.
        const bool shared = QString::fromLatin1(idType) != u"0";
        EXPECT_EQ(packs[QStringLiteral("B0002")], shared ? 0 : 40);
        EXPECT_EQ(packs[store_.trimmed()], shared ? 40 : 0);
    }
}

TEST_F(PackLabelWindowTest, TheFilterDecidesWhatShowsAndPrints) {
    std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001 S002")));
    ASSERT_TRUE(w->Btn_CreRecClick());
    ASSERT_EQ(w->VisibleLabelCount(), 6); // 3 + 1 + 2
    struct Case {
        int index;
        const char* tel;
        QStringList packs;
    };
    // S001 gives 50, 50, 25 and 30, and S002 gives 50 and 50. Index 2 keeps the two odd parcels,
    // index 1 the four whole ones and index 0 all six.
    const Case cases[] = {{2, "3", {"25", "30"}},
                          {1, "2", {"50", "50", "50", "50"}},
                          {0, "1", {"50", "50", "25", "30", "50", "50"}}};
    for (const Case& c : cases) {
        w->cb_PackType->setCurrentIndex(c.index);
        w->cb_PackTypeClick();
        // Choosing a filter also writes its index plus one into this box, replacing what was
        // there.
        EXPECT_EQ(w->Et_Tel->text(), QString::fromLatin1(c.tel));
        EXPECT_EQ(Column(*w, "pack_num"), c.packs);
    }
    // Only the odd parcels print: 西游记 appears, 红楼梦's whole parcels of 50 do not.
    w->cb_PackType->setCurrentIndex(2);
    w->cb_PackTypeClick();
    // This style prints the author, so the odd parcel of 西游记 can also be recognised by 吴承恩.
    w->cb_LabelModeSel->setCurrentText(QStringLiteral("样式3"));
    ASSERT_TRUE(w->PrintToPdf(pdf_));
    const QString text = test::PdfPages(pdf_).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("西游记")));
    EXPECT_TRUE(text.contains(QStringLiteral("吴承恩")));
    // Without the filter the title would appear five times: three parcels from S001 and two from
    // S002.
    EXPECT_EQ(text.count(QStringLiteral("红楼梦")), 1); // the single odd parcel of 25

    // Deleting the current row removes that label from the list and the print.
    w->DBGrid2->setCurrentIndex(w->DBGrid2->model()->index(0, 0));
    // The row is counted in the filtered list, where row 0 is the parcel of 25. The full table
    // drops from six rows to five, so the hidden whole parcels remain.
    w->Btn_DelListClick();
    EXPECT_EQ(Column(*w, "pack_num"), QStringList{"30"});
    EXPECT_EQ(w->TQ_BookInfo.rowCount(), 5);
}

TEST_F(PackLabelWindowTest, DirectPrintGoesToTheDefaultPrinterOrSaysThereIsNone) {
    // Stands in for the default printer and writes to the PDF, so that direct printing can be read
    // back.
    const auto previous = TFM_PrnLabel::SetPrinterFactory([this] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf_);
        return printer;
    });
    // The guard restores the factory on every way out, including a failed ASSERT, which returns
    // from the test early. Otherwise later tests would call a lambda that points to a destroyed
    // fixture.
    const auto restore = qScopeGuard([previous] { TFM_PrnLabel::SetPrinterFactory(previous); });
    std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001")));
    ASSERT_TRUE(w->Btn_CreRecClick());
    ASSERT_EQ(w->VisibleLabelCount(), 4);
    EXPECT_TRUE(w->Btn_PrintClick());
    EXPECT_FALSE(w->Ib_DirectPrn); // the next 打印预览 previews again
    const QString text = test::PdfPages(pdf_).join(u'\n');
    // One title per label: 红楼梦 has three parcels and 西游记 one, the four labels counted above.
    EXPECT_EQ(text.count(QStringLiteral("红楼梦")), 3);
    EXPECT_EQ(text.count(QStringLiteral("西游记")), 1);

    // A machine without a printer: a message, nothing printed.
    QFile::remove(pdf_);
    // Earlier messages are cleared, so the text checked below must come from the print without a
    // printer.
    prompts->clear();
    TFM_PrnLabel::SetPrinterFactory([]() -> std::unique_ptr<QPrinter> { return nullptr; });
    EXPECT_FALSE(w->Btn_PrintClick());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有可用的打印机!"));
    EXPECT_FALSE(QFile::exists(pdf_));
}

TEST_F(PackLabelWindowTest, EachStylePrintsItsOwnTexts) {
    struct Case {
        const char* style;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The first line has 125 books at 50 a pack, two full parcels and 25 over. The standard style
    // writes this as 2X50+(25), styles 1 and 6 as 2件+25册(50册/件). The absent texts belong to other
    // styles and show that the chosen one was really used.
    const Case cases[] = {
        {"标准样式", {"本店书城", "A-新华书店", "红楼梦", "2X50+(25)", "12.50"}, {"邮编", "曹雪芹"}},
        {"样式1", {"2件+25册(50册/件)", "北京路1号 邮编: 510000", "页尾文字"}, {"投诉电话"}},
        {"样式2", {"投诉电话: 020-8888"}, {"页尾文字", "邮编"}},
        {"样式3", {"曹雪芹", "一版", "人民文学"}, {"投诉电话"}},
        {"样式4", {"加急", "易碎"}, {"邮编"}},
        {"样式5", {"北京路1号 邮编: 510000", "页尾文字"}, {}},
        {"样式6", {"2件+25册(50册/件)"}, {"2X50"}},
        {"样式7", {"经销", "A-01", "9787020000074"}, {"曹雪芹"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::unique_ptr<TFM_PrnLabel> w(Lookup(QStringLiteral("S001")));
        w->cb_LabelModeSel->setCurrentText(QString::fromUtf8(c.style));
        w->cbx_SelRemark->setChecked(true);
        w->cbx_SelRemark2->setChecked(true);
        // Only the first order line is built, so the expected texts come from 红楼梦 alone and the
        // labels fit on one page in every style.
        w->TQ_Order.setCurrentRow(0);
        w->cbx_OnlySel->setChecked(true);
        w->Et_Tel->setText(QStringLiteral("页尾文字"));
        ASSERT_TRUE(w->Btn_CreRecClick()); // building leaves the page-foot text alone
        // Removes the page of the previous style; otherwise a print that wrote nothing could be
        // judged by the old file.
        QFile::remove(pdf_);
        ASSERT_TRUE(w->PrintToPdf(pdf_));
        ASSERT_EQ(test::PdfPageCount(pdf_), 1);
        // The CJK font's glyphs of 页 and 民 are read back as their radicals.
        const QString text =
            test::PdfPages(pdf_).join(u'\n').replace(QChar(0x2EDA), u'页').replace(QChar(0x2EA0), u'民');
        for (const char* t : c.present)
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
        for (const char* t : c.absent)
            EXPECT_FALSE(text.contains(QString::fromUtf8(t))) << t;
        if (QString::fromUtf8(c.style) == u"样式4") {
            // The name character: the letter before the partner name's first "-".
            PackLabelLayout layout;
            // The layout is asked for directly, because a single letter found in the page text
            // could just as well come from the partner's printed name.
            ASSERT_TRUE(w->MakeLayout(layout));
            EXPECT_EQ(layout.nameChar, QStringLiteral("A"));
        }
    }
    // Letters after the dash do not count, and neither does a name that has no dash or nothing
    // before it. Case is kept, as "z" shows.
    EXPECT_EQ(LabelNameChar(QStringLiteral(" 新华-A")), QString());
    EXPECT_EQ(LabelNameChar(QStringLiteral("z-书店")), QStringLiteral("z"));
    EXPECT_EQ(LabelNameChar(QStringLiteral("-书店")), QString());
    EXPECT_EQ(LabelNameChar(QStringLiteral("书店")), QString());
}

TEST_F(PackLabelWindowTest, SettingsRoundTripThroughSetAsDefault) {
    {
        // The inner block destroys this window before the next one is built, so the second can
        // take its values only from the stored settings.
        std::unique_ptr<TFM_PrnLabel> w(new TFM_PrnLabel);
        // These are the values a window shows while nothing has been stored. The ones set below
        // differ from them, so a setting that was not saved would be noticed.
        EXPECT_EQ(w->Et_PackNum->text(), QStringLiteral("50"));
        EXPECT_EQ(w->Et_PageLeft->text(), QStringLiteral("0.53"));
        EXPECT_EQ(w->cb_LabelModeSel->currentText(), QStringLiteral("标准样式"));
        w->Et_PackNum->setText(QStringLiteral("20"));
        w->Et_ColumnSpace->setText(QStringLiteral("0.25"));
        w->Et_Tel->setText(QStringLiteral("电话 123"));
        w->cb_LabelModeSel->setCurrentText(QStringLiteral("样式5"));
        w->cbx_OddMerge->setChecked(true);
        w->cbx_UptPackInfo->setChecked(true);
        w->Btn_SetDefClick();
    }
    std::unique_ptr<TFM_PrnLabel> w(new TFM_PrnLabel);
    EXPECT_EQ(w->Et_PackNum->text(), QStringLiteral("20"));
    EXPECT_EQ(w->Et_ColumnSpace->text(), QStringLiteral("0.25"));
    EXPECT_EQ(w->Et_Tel->text(), QStringLiteral("电话 123"));
    EXPECT_EQ(w->cb_LabelModeSel->currentText(), QStringLiteral("样式5"));
    EXPECT_TRUE(w->cbx_OddMerge->isChecked());
    EXPECT_TRUE(w->cbx_UptPackInfo->isChecked());
    // This box was left alone, so it must still be unticked: the stored ticks have not spread to a
    // neighbour.
    EXPECT_FALSE(w->cbx_OnlyOdd->isChecked());
    // A stored style the list does not hold selects none.
    WQdb().execSql(
        QStringLiteral("update wq_configure set myvalue='样式9' where name='PRNLBL_LABELMODESEL'"));
    // The unknown name was written straight into the settings table, since the window's own list
    // does not offer it. The box must then show no choice instead of quietly taking the first
    // style.
    std::unique_ptr<TFM_PrnLabel> w2(new TFM_PrnLabel);
    EXPECT_EQ(w2->cb_LabelModeSel->currentIndex(), -1);
}

TEST_F(PackLabelWindowTest, OpenersReachTheWindowThroughCore) {
    // With no opener registered, core returns no window and tells the user so.
    core::SetPackLabelOpener({});
    EXPECT_EQ(core::OpenPackLabels(nullptr, {}), nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("打印标签窗口不可用"));

    RegisterOpeners();
    core::PackLabelRequest r;
    r.clientName = QStringLiteral("A-新华书店");
    // A request that is not for the sales side makes the window show 供应商 as its order type.
    r.salesSide = false;
    r.orderNo = QStringLiteral("I009");
    // The trading history hands its own statement with its bound values.
    r.sql =
        QStringLiteral("select c.name,a.store_no,a.order_no,a.book_id,a.seq_no,a.isbn,a.book_name,a.book_num,"
                       "a.pack_num,a.price,a.publish,a.remark,a.add_mesg,a.in_mode,a.lib_position,b.author,"
                       "b.pub_time,a.client_id from wq_sellmemo a join wq_client c on a.store_no=c.store_no "
                       "and a.client_id=c.id left join wq_bookinfo b on a.store_no=b.store_no and "
                       "a.book_id=b.id where a.store_no=:s and a.book_id=:b order by a.order_no,a.seq_no");
    // The values are bound by name to the statement above. For book 7 in this store it finds the
    // first line of S001 and the line of S002. No line has the number I009, so the order number
    // only fills the box and the statement decides the rows.
    r.params = {{QStringLiteral("s"), store_}, {QStringLiteral("b"), 7}};
    // The window is reached through core's general QWidget pointer; the cast gives null, and the
    // test stops, if some other window was opened.
    QPointer<QWidget> opened = core::OpenPackLabels(nullptr, r);
    auto* w = qobject_cast<TFM_PrnLabel*>(opened.data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FM_PrnLabel.data(), w);
    EXPECT_EQ(w->cb_OrderType->currentText(), QStringLiteral("供应商"));
    EXPECT_EQ(w->Et_QryOrder->text(), QStringLiteral("I009"));
    EXPECT_EQ(w->TQ_Order.recordCount(), 2);
    ASSERT_TRUE(w->Btn_CreRecClick());
    // 125 books make three parcels and 100 make two, both at 50 a pack.
    EXPECT_EQ(w->VisibleLabelCount(), 5); // 3 + 2
    delete w;
    // The global pointer follows the open window and turns null when it is deleted, so it does not
    // dangle.
    EXPECT_TRUE(FM_PrnLabel.isNull());
    // The registration lives in core, beyond this test, so it is taken back for the tests that
    // follow.
    core::SetPackLabelOpener({});
}

} // namespace
