// The band engine, the text wrapping and the print fonts, without a database.
#include "PdfText.h"

#include "printing/BandReport.h"
#include "printing/FM_PrnPrev.h"
#include "printing/PageBuilder.h"
#include "printing/PrintFonts.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printing;

TEST(SplitTextAt, CutsAtFixedWidthsAndDropsSpaces) {
    struct Case {
        QString text;
        int n;
        QString expected;
    };
    // Forty characters at width 17 come out as 17 + 17 + 6, with a space at both cuts and none
    // after the short tail.
    const QString forty = QString(40, QChar(u'书'));
    const Case cases[] = {
        {forty, 17,
         QString(17, QChar(u'书')) + u' ' + QString(17, QChar(u'书')) + u' ' + QString(6, QChar(u'书'))},
        {QStringLiteral("中国 文学 史"), 3,
         QStringLiteral("中国文 学史")},                           // spaces go, breaks only at the width
        {QStringLiteral("备注 一"), 0, QStringLiteral("备注一 ")}, // width 0: one trailing space
        {QString(), 5, QString()},
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("a😀b"), 2, QStringLiteral("a😀 b")}, // never inside a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTextAt(c.text, c.n), c.expected) << c.text.toStdString() << " " << c.n;
    // A limit inside the text is kept, 0 gives the whole length 6, and a limit past the end is
    // held to the length, so 9 on three characters gives 3.
    EXPECT_EQ(SafeCutPos(QStringLiteral("abcdef"), 4), 4);
    EXPECT_EQ(SafeCutPos(QStringLiteral("abcdef"), 0), 6);
    EXPECT_EQ(SafeCutPos(QStringLiteral("abc"), 9), 3);
}

TEST(WrapTextToWidth, BreaksAtSpacesThenBetweenCharacters) {
    QFont font(InstalledFamily(QStringLiteral("宋体")));
    font.setPointSize(10);
    // The limit is measured from five characters in the same font and resolution as the wrapping,
    // so the expected breaks do not depend on which family InstalledFamily returns.
    const double w = TextWidthMm(QStringLiteral("书书书书书"), font, 1200);
    EXPECT_EQ(WrapTextToWidth(QStringLiteral("书书书书书 书书"), font, w, 1200),
              (QStringList{QStringLiteral("书书书书书"), QStringLiteral("书书")}));
    // Twelve characters without a space have to break between characters, 5 + 5 + 2, which makes
    // three lines.
    EXPECT_EQ(WrapTextToWidth(QString(12, QChar(u'书')), font, w, 1200).size(), 3);
    EXPECT_EQ(WrapTextToWidth(QStringLiteral("短"), font, w, 1200), QStringList{QStringLiteral("短")});
}

TEST(PaperByName, NamesMapToSizesAndUnknownNamesToTheDefault) {
    EXPECT_EQ(PaperByName(QStringLiteral("A3")).size.id(), QPageSize::A3);
    EXPECT_EQ(PaperByName(QStringLiteral("B5")).size.id(), QPageSize::JisB5);
    EXPECT_FALSE(PaperByName(QStringLiteral("B5")).printerToo);
    EXPECT_TRUE(PaperByName(QStringLiteral("自定义")).custom);
    // The lower-case name gets A4 as the default, so the size alone would not show whether the
    // name had matched.
    EXPECT_EQ(PaperByName(QStringLiteral("a4")).size.id(), QPageSize::A4);
    EXPECT_FALSE(PaperByName(QStringLiteral("a4")).printerToo); // another case is not recognised
}

TEST(PrintFonts, MissingStoredFontFallsBackToAnInstalledCjkFamily) {
    const QString family = InstalledFamily(QStringLiteral("宋体"));
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    // This needs a machine that has a family with CJK in its name and where 宋体 itself is not
    // picked.
    EXPECT_TRUE(family.contains(QStringLiteral("CJK"))) << family.toStdString();
    const QFont f =
        PrintFont(FontChoice{QStringLiteral("宋体"), QStringLiteral("-19"), QStringLiteral("12")});
    EXPECT_EQ(f.pointSize(), 12); // the point size decides
}

TEST(BandReport, FooterMovesUnderTheLastRowOnTheLastPageOnly) {
    // A hundred rows in a detail band 6 mm high need 600 mm, more than one page holds. The table
    // is declared before the page because the report keeps working from its address through three
    // Prepare calls.
    PrintTable rows;
    rows.addField(QStringLiteral("n"));
    for (int i = 0; i < 100; ++i)
        rows.appendRow({i}, {QStringLiteral("行%1").arg(i)});
    TFM_PrnPrev page;
    page.QuickRep1.setRows(&rows);
    auto field = std::make_shared<ReportItem>();
    field->kind = ReportItem::Kind::DataField;
    field->field = QStringLiteral("n");
    field->width = 30;
    field->height = 5;
    page.QuickRep1.band(BandKind::Detail).items.push_back(field);
    page.QuickRep1.band(BandKind::Detail).height = 6;
    // The first pass finds the number of pages, which has to be known before the footer can be
    // moved on the last one. The second pass must give the same count, or the page treated as last
    // would no longer be the last.
    const int count = page.Prepare();
    ASSERT_GT(count, 1);
    page.FMP_SetPageCount(count, false);
    ASSERT_EQ(page.Prepare(), count);
    // Page numbers count from 0 here. The pages are looked up at the time of the call, so the same
    // lambda also serves after the third Prepare.
    auto footerOn = [&](int p) {
        for (const PlacedBand& b : page.QuickRep1.pages()[size_t(p)].bands)
            if (b.kind == BandKind::PageFooter)
                return true;
        return false;
    };
    for (int p = 0; p < count - 1; ++p)
        EXPECT_TRUE(footerOn(p));
    EXPECT_FALSE(footerOn(count - 1));
    // The moved footer is the same item object, now placed in the closing summary band. The
    // reference points into the laid-out pages, so it is used before Prepare runs again.
    const auto& last = page.QuickRep1.pages().back().bands.back();
    EXPECT_EQ(last.kind, BandKind::Summary);
    EXPECT_NE(std::find(last.items.begin(), last.items.end(), page.QRL_PageFoot), last.items.end());

    page.FMP_SetPageCount(count, true); // fixed footer: every page keeps it at the bottom
    page.Prepare();
    EXPECT_TRUE(footerOn(count - 1));
}

// Rasterises the title drawn in the print font and compares it with the same text drawn by the
// font directly and with empty boxes: what the PDF shows must be the glyphs.
TEST(PrintFonts, ChineseTitleRendersAsGlyphsNotBoxes) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("图书批销");
    const QFont font =
        PrintFont(FontChoice{QStringLiteral("宋体"), QStringLiteral("-19"), QStringLiteral("36")});
    TFM_PrnPrev page;
    page.FMF_AddLabel(0, 0, font, text, QStringLiteral("0"), QStringLiteral("0"));
    // The title has to be the only ink on the page, because inkBox below takes one rectangle
    // around everything dark.
    page.QRL_JXMark->text.clear();
    page.QuickRep1.band(BandKind::PageFooter).items.clear();
    page.Prepare();
    const QString pdf = dir.filePath(QStringLiteral("glyph.pdf"));
    page.PrintToPdf(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("glyph"))});
    // A missing pdftoppm makes the wait return false; a failed conversion shows up as a null image
    // below.
    ASSERT_TRUE(p.waitForFinished(30000));
    QImage page1(dir.filePath(QStringLiteral("glyph.png")));
    ASSERT_FALSE(page1.isNull());

    // Gray below 128 counts as ink. The box starts as a null rectangle and stays empty on a blank
    // page.
    auto inkBox = [](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    };
    // Cropping to the ink and stretching to 80 x 20 removes position and size, leaving about 20 x
    // 20 pixels per character and equal sizes for diff.
    auto sample = [&](const QImage& img) {
        const QRect box = inkBox(img);
        return img.copy(box)
            .scaled(80, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
    };
    auto diff = [](const QImage& a, const QImage& b) {
        double d = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                d += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return d / (a.width() * a.height());
    };
    const QRect printed = inkBox(page1);
    ASSERT_FALSE(printed.isEmpty());

    QImage glyphs(800, 200, QImage::Format_RGB32);
    glyphs.fill(Qt::white);
    {
        QPainter painter(&glyphs);
        QFont f = font;
        // Drawing at the height of the printed ink keeps the stroke detail comparable after
        // scaling.
        f.setPixelSize(printed.height());
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(10, 150, text);
    }
    QImage boxes(800, 200, QImage::Format_RGB32);
    boxes.fill(Qt::white);
    {
        QPainter painter(&boxes);
        painter.setPen(QPen(Qt::black, 3));
        for (int i = 0; i < text.size(); ++i)
            painter.drawRect(10 + i * 60, 40, 45, 55);
    }
    const QImage s = sample(page1);
    const double toGlyphs = diff(s, sample(glyphs));
    const double toBoxes = diff(s, sample(boxes));
    // The print must be clearly nearer to the glyphs: with a box difference of 60, the glyph
    // difference has to stay below 42.
    EXPECT_LT(toGlyphs, toBoxes * 0.7) << toGlyphs << " vs " << toBoxes;
}
