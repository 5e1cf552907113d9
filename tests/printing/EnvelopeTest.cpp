// Envelopes, parcel and express forms: positions on a 600 dpi PDF printer, read back.
#include "core/RunState.h"
#include "core/Settings.h"
#include "printing/Envelopes.h"
#include "printing/FM_PrintOrder.h"
#include "printing/FM_Prn_Env.h"
#include "printing/PrintFonts.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <map>

using namespace printing;

namespace {

// One piece of text as it stands on the printed page. The position tests compare x and y with
// computed points, the size test compares heights with each other.
struct Word {
    QString text;
    double x, y;   // points from the page's top-left corner
    double height; // points, which grow with the font's size
};

// Runs the external pdftotext tool, whose bbox output gives a box in points for each word, and
// picks the words out of that markup. If the tool does not start or writes nothing, the list is
// empty, so a test that expects a word fails at its own check.
std::vector<Word> PdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Word> words;
    // Captures left edge, top, bottom and text, in that order; the right edge is matched but not
    // kept. The text group stops at the next tag and character entities are not decoded, so an
    // expected word should hold none.
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\"[^>]*>"
                       "([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Compatibility normalization folds look-alike code points, such as Kangxi radicals, into
        // the ordinary characters, since text read back from a PDF may differ in code point from
        // the literal it was printed from. The height is bottom minus top.
        words.push_back({m.captured(4).normalized(QString::NormalizationForm_KC), m.captured(1).toDouble(),
                         m.captured(2).toDouble(), m.captured(3).toDouble() - m.captured(2).toDouble()});
    }
    return words;
}

// Gives every test a sender, two partners of the same store and a printer that writes to a
// temporary PDF. A test moves clients_ to a partner, builds the window over it, prints, and reads
// pdf_ back with PdfWords.
class EnvelopeTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        // The sender is the store's row of ctype 'U'. This is an update, so it relies on that row
        // being there already; without it the sender's texts would be missing from the pages.
        WQdb().execSql(QStringLiteral("update wq_client set name='本店',address='北京路1号',phone='0201',"
                                      "contact='王五',postcode='510000' where store_no=:s and ctype='U'"),
                       {{"s", store_}});
        WQdb().execSql(
            QStringLiteral("insert into wq_client (store_no,id,ctype,name,address,phone,contact,postcode,"
                           "city) values(:s,5,'C','新华书店','南京路2号','0212','李四','200001','上海')"),
            {{"s", store_}});
        // This partner has no phone, contact, postcode or city, which is what the test of empty
        // fields needs. It sorts last by id, so last() reaches it and first() reaches the complete
        // one.
        WQdb().execSql(
            QStringLiteral("insert into wq_client (store_no,id,ctype,name,address) values(:s,6,'C',"
                           "'无邮编店','西路3号')"),
            {{"s", store_}});
        // The two partners above; the installation's walk-in customer (id 1) has no address.
        clients_.setSql(
            QStringLiteral("select * from wq_client where store_no=:s and ctype='C' and id>2 order by id"));
        clients_.setParam(QStringLiteral("s"), store_);
        clients_.open();
        pdf_ = tempPath(QStringLiteral("env.pdf"));
        // The factory belongs to the window class, not to one window, so the earlier one is kept
        // for TearDown. The lambda holds this fixture's pointer and must not outlive the test.
        previous_ = TFM_Prn_Env::SetPrinterFactory([this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf_);
            printer->setResolution(600);
            // With the full page the origin is the paper's corner, so printed positions compare
            // directly with the page coordinates that pdftotext reports.
            printer->setFullPage(true);
            return printer;
        });
    }
    void TearDown() override {
        TFM_Prn_Env::SetPrinterFactory(previous_);
        DbTest::TearDown();
    }

    db::Dataset clients_;
    QString store_, pdf_;
    TFM_Prn_Env::PrinterFactory previous_;
};

TEST(EnvelopeTextTest, PostcodesAreSpacedAndDotsPerMillimetreAreWhole) {
    EXPECT_EQ(SpaceOutChars(QStringLiteral("510000"), QStringLiteral("  ")),
              QStringLiteral("5  1  0  0  0  0"));
    // The separator goes between all characters, blanks included, giving " -1-2- ", and the outer
    // blanks are then gone. Trimming first would have given "1-2".
    EXPECT_EQ(SpaceOutChars(QStringLiteral(" 12 "), QStringLiteral("-")), QStringLiteral("-1-2-"));
    EXPECT_EQ(SpaceOutChars(QString(), QStringLiteral(" ")), QString());
    // The whole number is the nearest one: 600 / 25.4 = 23.6 gives 24 and 300 / 25.4 = 11.8 gives
    // 12, while 1200 / 25.4 = 47.2 goes down to 47.
    EXPECT_EQ(DotsPerMillimetre(600), 24);
    EXPECT_EQ(DotsPerMillimetre(300), 12);
    EXPECT_EQ(DotsPerMillimetre(1200), 47);
}

TEST_F(EnvelopeTest, EachFormPrintsItsTextsAtTheirMillimetresMovedByTheMargins) {
    struct Case {
        int form;
        const char* head;
        const char* left;
        const char* text; // a word of the page
        int x, y;         // millimetres before the margins
    };
    // Form 0 with head 5 and left 3 puts 南京路2号 at 43 and 35 millimetres, which is 123.84 and 100.8
    // points. The row with empty margins expects them to count as zero.
    const Case cases[] = {
        {0, "5", "3", "南京路2号", 40, 30}, {0, "5", "3", "新华书店", 50, 40},
        {0, "", "", "南京路2号", 40, 30},   {0, "5", "3", "本店", 120, 85},
        {1, "5", "3", "南京路2号", 35, 25}, {1, "5", "3", "0212", 83, 34},
        {1, "5", "3", "北京路1号", 35, 42}, {1, "5", "3", "图书", 120, 50},
        {1, "5", "3", "签名人", 108, 83},   {2, "5", "3", "王五", 32, 30},
        {2, "5", "3", "李四", 125, 30},     {2, "5", "3", "上海", 123, 63},
        {2, "0", "0", "北京路1号", 25, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " form " + std::to_string(c.form));
        // The window prints the dataset's current partner, so the row is chosen before the window
        // is built.
        clients_.first();
        QPointer<TFM_Prn_Env> w = new TFM_Prn_Env(clients_);
        // The expected positions below are computed with 24 dots a millimetre. Another value here
        // would shift all of them, so the test stops at once.
        ASSERT_EQ(w->Ii_XPointPerMM, 24);
        ASSERT_EQ(w->Ii_YPointPerMM, 24);
        w->RG_PrnType->button(c.form)->setChecked(true);
        w->Et_HeadLen->setText(QString::fromLatin1(c.head));
        w->Et_LeftWidth->setText(QString::fromLatin1(c.left));
        w->cbx_selfAddr->setChecked(true);
        w->Et_InObj->setText(QStringLiteral("图书"));
        w->Et_SignName->setText(QStringLiteral("签名人"));
        ASSERT_TRUE(w->Btn_PrintClick());
        delete w.data();
        const int a = QString::fromLatin1(c.left).toInt(), b = QString::fromLatin1(c.head).toInt();
        // 24 dots a millimetre at 600 dots an inch: 72 / 600 points a dot.
        const double x = (c.x + a) * 24 * 72.0 / 600, y = (c.y + b) * 24 * 72.0 / 600;
        // Without this flag a page that lacks the word would pass, as the position checks run only
        // on a match. A word printed more than once must be at the expected place every time.
        bool found = false;
        for (const Word& word : PdfWords(pdf_))
            if (word.text == QString::fromUtf8(c.text)) {
                found = true;
                EXPECT_NEAR(word.x, x, 1.5);
                EXPECT_NEAR(word.y, y, 2.5);
            }
        EXPECT_TRUE(found);
    }
}

// The envelope's own postcode is printed two points smaller than the print font, the partner's
// at 16 points: the heights of the printed digits show the sizes.
TEST_F(EnvelopeTest, TheEnvelopesPostcodesHaveTheirOwnSizes) {
    clients_.first();
    QPointer<TFM_Prn_Env> w = new TFM_Prn_Env(clients_);
    // The ratios below divide by this size: 10 / 12 for the sender's postcode and 16 / 12 for the
    // partner's.
    ASSERT_EQ(PrintFont(w->PrintFontChoice).pointSize(), 12);
    w->RG_PrnType->button(0)->setChecked(true);
    w->cbx_selfAddr->setChecked(true);
    w->Et_SelfAddr->setText(QStringLiteral("12345")); // digits at the print font's size
    ASSERT_TRUE(w->Btn_PrintClick());
    delete w.data();
    std::map<QString, double> heights;
    // A repeated word keeps the height of its last occurrence. The partner's 200001 is printed
    // spaced out, so its digits come back as separate words and "2" stands for it.
    for (const Word& word : PdfWords(pdf_))
        heights[word.text] = word.height;
    // Reading a missing key from the map would insert a height of zero and make the ratios
    // meaningless, so presence is asserted first.
    for (const char* text : {"12345", "510000", "2"})
        ASSERT_TRUE(heights.count(QString::fromLatin1(text))) << text;
    const double printFont = heights[QStringLiteral("12345")];
    EXPECT_NEAR(heights[QStringLiteral("510000")] / printFont, 10.0 / 12, 0.03);
    EXPECT_NEAR(heights[QStringLiteral("2")] / printFont, 16.0 / 12, 0.03);
}

TEST_F(EnvelopeTest, EmptyFieldsPrintNothingAndTheOwnAddressDefaultsToTheCompanys) {
    clients_.last(); // no postcode, no contact
    QPointer<TFM_Prn_Env> w = new TFM_Prn_Env(clients_);
    EXPECT_EQ(w->Et_SelfAddr->text(), QStringLiteral("北京路1号"));
    w->cbx_PrnContact->setChecked(true);
    EnvelopeInput in;
    ASSERT_TRUE(w->MakeInput(in));
    // An empty field keeps its entry in the layout with an empty text, so the fixed indexes below
    // hold for a partner without postcode or contact.
    const std::vector<EnvelopeText> texts = EnvelopeLayout(in);
    EXPECT_TRUE(texts[0].text.isEmpty()); // postcode
    EXPECT_TRUE(texts[2].text.isEmpty()); // contact
    ASSERT_TRUE(w->Btn_PrintClick());
    QStringList words;
    for (const Word& word : PdfWords(pdf_))
        words << word.text;
    // Only the address is left. With the contact box ticked, the missing contact is not replaced
    // by the partner's name 无邮编店, and the sender is absent because its box is not ticked.
    EXPECT_EQ(words, QStringList{QStringLiteral("西路3号")});

    // A margin that is no whole number is named and nothing prints.
    w->Et_HeadLen->setText(QStringLiteral("2.5"));
    QFile::remove(pdf_);
    // The file of the successful print was removed just before, so the file check below can tell
    // that this refused print wrote nothing.
    EXPECT_FALSE(w->Btn_PrintClick());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("页头必须是整数(毫米)"));
    EXPECT_FALSE(QFile::exists(pdf_));
    delete w.data();
}

TEST_F(EnvelopeTest, SettingsRoundTripThroughSetAsDefault) {
    QPointer<TFM_Prn_Env> w = new TFM_Prn_Env(clients_);
    w->cbx_PrnContact->setChecked(true);
    w->RG_PrnType->button(2)->setChecked(true);
    w->RG_EnvSize->button(1)->setChecked(true);
    w->Et_HeadLen->setText(QStringLiteral("4"));
    w->Et_SelfAddr->setText(QStringLiteral("另一地址"));
    // The font is stored in separate settings; the second member is read back below from
    // PENV_FONTHEIGHT exactly as given, sign included.
    w->PrintFontChoice = {QStringLiteral("宋体"), QStringLiteral("-20"), QStringLiteral("15")};
    w->Btn_SetConfClick();
    delete w.data();
    // A new window has only the stored settings to start from, so equal values show that they were
    // both saved and loaded.
    w = new TFM_Prn_Env(clients_);
    EXPECT_TRUE(w->cbx_PrnContact->isChecked());
    EXPECT_EQ(w->RG_PrnType->checkedId(), 2);
    EXPECT_EQ(w->RG_EnvSize->checkedId(), 1);
    EXPECT_EQ(w->Et_HeadLen->text(), QStringLiteral("4"));
    EXPECT_EQ(w->Et_SelfAddr->text(), QStringLiteral("另一地址"));
    EXPECT_EQ(w->PrintFontChoice.size, QStringLiteral("15"));
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PENV_FONTHEIGHT"), QString()), QStringLiteral("-20"));
    delete w.data();
}

TEST_F(EnvelopeTest, TheAddressListHandsTheWholePartnerListToThePrintWindow) {
    QPointer<TFM_Prn_Env> w = new TFM_Prn_Env(clients_);
    int rows = -1;
    QString title, type;
    QStringList items;
    // The click opens a modal window and does not return until it closes. The second function
    // therefore inspects the window while it is open and copies out what is checked afterwards.
    EXPECT_TRUE(test::DriveModal<TFM_PrintOrder>([&] { w->Btn_BatPrnClick(); },
                                                 [&](TFM_PrintOrder& prn) {
                                                     // The value -1 tells a window without a dataset from
                                                     // one with an empty list.
                                                     rows = prn.TQ_Print ? prn.TQ_Print->recordCount() : -1;
                                                     title = prn.edtHeaderFont->text();
                                                     type = prn.Is_PrnType;
                                                     items = prn.Is_Items;
                                                     // An ASSERT inside the lambda leaves only the
                                                     // lambda, so the checks after the modal call still
                                                     // run.
                                                     ASSERT_TRUE(prn.PrintToPdf(pdf_));
                                                 }));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(title, QStringLiteral("信封列表打印"));
    EXPECT_EQ(type, QStringLiteral("PRN_ENVCLIST"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].startsWith(QStringLiteral("打印日期:")));
    QStringList words;
    for (const Word& word : PdfWords(pdf_))
        words << word.text;
    for (const char* expected : {"200001", "南京路2号", "新华书店", "西路3号"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected;
    delete w.data();
}

} // namespace
