/*
 * Checks the printed settlement receipts at two levels. The first tests hand made-up rows and a
 * fixed head to the text builders and compare ports, layouts and the split into calls. The later
 * ones drive the settlement window by its buttons, with each printer port led to a temporary file
 * or a pseudo terminal whose bytes are read back. Port, drawer and open count are stored settings,
 * and each test stores them before it constructs the form, because the preset run and the count
 * are already there when the constructor returns.
 */
#include "accounts/SettlementReceipt.h"
#include "accounts/MonthCheckForm.h"
#include "core/PosDevice.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "support/DbFixture.h"
#include "support/PseudoTerminal.h"
#include "support/ScriptedPrompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace accounts;

namespace {

// Kept as a literal of its own: a hex escape takes in all hex digits after it, so text such as
// "C8" written straight behind it would change the character. In the receipts FS "&" leads into
// Chinese text and FS "." back to plain text.
const QString kFs = QStringLiteral("\x1c");

// Fixed values, so that a receipt can be compared whole. operatorName stays empty here; the test
// of receipt C, which prints the name, sets it itself.
ReceiptHead head() {
    ReceiptHead h;
    h.company = QStringLiteral("书店");
    h.title = QStringLiteral("收款员日报表");
    h.storeNo = QStringLiteral("80001");
    h.operatorId = QStringLiteral("01");
    h.machineNo = QStringLiteral("3");
    h.from = QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1));
    h.to = QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59));
    h.printed = QDateTime(QDate(2026, 3, 3), QTime(8, 0));
    h.floatText = QStringLiteral("200.00");
    h.drawerCount = 2;
    return h;
}

// n class rows "C1".."Cn" of 1 000.50 each, then the total row.
std::vector<SettlementRow> classes(int n, const QString& first = QStringLiteral("C1")) {
    std::vector<SettlementRow> rows;
    for (int i = 1; i <= n; ++i) {
        SettlementRow r;
        // The given name replaces that of row 1 alone; the later rows keep their numbers, so a
        // test can look for "C2" or "C8" whatever the first is called.
        r.className = i == 1 ? first : QStringLiteral("C%1").arg(i);
        r.moneyS = 1000.5;
        rows.push_back(r);
    }
    // The totals are deliberately not the sum of the class rows: one class sells 1,000.50 while
    // the total says 1,000.00. A receipt that added up its rows instead of reading the last one
    // would show the wrong 实收. The total agrees in itself: 1,234.50 less 234.50 is 1,000.00.
    SettlementRow total;
    total.className = QStringLiteral("合计");
    total.moneyM = 1234.5;
    total.moneyS = 1000;
    total.discount = 234.5;
    rows.push_back(total);
    return rows;
}

} // namespace

// The settlement compares its printer port exactly, so it takes it in capitals; a drawer on the
// customer display keeps that port as stored, a bare "LPT" again meaning "USB".
TEST(SettlementReceipt, PrinterAndDrawerPortsFromTheDevices) {
    struct Case {
        bool printer;
        const char* prnPort;
        bool drawer;
        const char* drvType;
        const char* boxPort;
        const char* wantPrinter;
        const char* wantDrawer;
    };
    const Case cases[] = {
        {false, "COM3", false, "0", "", "", ""},           // no receipt printer: no port at all
        {true, "com3", false, "0", "", "COM3", ""},        // no drawer: no drawer port
        {true, "usb1", true, "0", "usb1", "USB1", "USB1"}, // drawer on the printer
        {false, "lpt2", true, "0", "lpt2", "", "LPT2"},    // ... even without the printer ticked
        {true, "USB", true, "1", "com2", "USB", "com2"},   // drawer on the display
        {true, "USB", true, "1", "LPT", "USB", "USB"},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so no port or tick carries over from the one before.
        core::PosDeviceSettings d;
        d.IB_UseComPrinter = c.printer;
        d.Is_PosPrnPort = QString::fromLatin1(c.prnPort);
        d.Ib_UseMoneyBox = c.drawer;
        d.Is_BoxDrvType = QString::fromLatin1(c.drvType);
        d.Is_MoneyBoxPort = QString::fromLatin1(c.boxPort);
        // An expected "" stands for no port; QString compares null and empty as equal, so the
        // function may return either.
        EXPECT_EQ(SettlementPrinterPort(d), QString::fromLatin1(c.wantPrinter)) << c.prnPort;
        EXPECT_EQ(SettlementDrawerPort(d), QString::fromLatin1(c.wantDrawer))
            << c.prnPort << ' ' << c.boxPort;
    }
}

TEST(SettlementReceipt, ReceiptAByteForByte) {
    const QStringList calls =
        ReceiptA(classes(1, QStringLiteral("文学")), head(), 40, QStringLiteral("LPT1"));
    ASSERT_EQ(calls.size(), 1);
    const QString crlf = QStringLiteral("\r\n");
    // The centring counts characters, not columns: on 40, the 2 characters of 书店 get (40-2)/2 = 19
    // spaces and the 6 of the title (40-6)/2 = 17. The class name is filled up to 18 characters,
    // so 文学 is followed by 16 spaces before its amount. The tail is the last line's own end and
    // then five empty lines.
    const QString expected =
        QStringLiteral("\r") + kFs + QStringLiteral(".") + QString(19, u' ') + kFs + QStringLiteral("&书店") +
        crlf + kFs + QStringLiteral(".") + QString(17, u' ') + kFs + QStringLiteral("&收款员日报表") + crlf +
        QStringLiteral("店号: 80001    收银员: 01    机号: 3") + crlf + kFs + QStringLiteral("&起始日期：") +
        kFs + QStringLiteral(".2026-03-02 00:00:01") + crlf + kFs + QStringLiteral("&结束日期：") + kFs +
        QStringLiteral(".2026-03-02 23:59:59") + crlf + kFs + QStringLiteral("&打印日期：") + kFs +
        QStringLiteral(".2026-03-03 08:00:00") + crlf + kFs + QStringLiteral(".") + QString(40, u'-') + crlf +
        kFs + QStringLiteral("&　　　　类别　　　　金额") + crlf + kFs + QStringLiteral("&文学") + kFs +
        QStringLiteral(".") + QString(16, u' ') + QStringLiteral("1,000.50") + crlf + kFs +
        QStringLiteral(".") + QString(40, u'-') + crlf + kFs + QStringLiteral("&应收：") + kFs +
        QStringLiteral(".1,234.50") + kFs + QStringLiteral("&　折扣：") + kFs + QStringLiteral(".234.50") +
        crlf + kFs + QStringLiteral("&实收：") + kFs + QStringLiteral(".1,000.00") + kFs +
        QStringLiteral("&　备用金：") + kFs + QStringLiteral(".200.00") + crlf + kFs +
        QStringLiteral("&无交易开箱：") + kFs + QStringLiteral(".2") + crlf + crlf.repeated(5);
    EXPECT_EQ(calls[0], expected);
}

TEST(SettlementReceipt, ReceiptASplitsAfterTheEighthRowOffTheParallelPort) {
    struct Case {
        int rows;
        const char* port;
        // The rows are class rows without the total. With 8 of them on COM1 the first call is full
        // and the second holds just the totals; with 7 the limit is not reached. A bare "LPT"
        // counts as a parallel port too and is not split.
        int calls;
    } const cases[] = {{7, "COM1", 1}, {8, "COM1", 2}, {12, "COM1", 2}, {12, "LPT1", 1}, {12, "LPT", 1}};
    for (const Case& c : cases) {
        const QStringList calls = ReceiptA(classes(c.rows), head(), 40, QLatin1String(c.port));
        // Has to stop the test on a mismatch, since calls[0] and calls[1] are indexed below.
        ASSERT_EQ(calls.size(), c.calls) << c.rows << " " << c.port;
        const QString all = calls.join(QString());
        EXPECT_EQ(all.count(QStringLiteral("收款员日报表")), 1) << "the head once";
        EXPECT_TRUE(calls[0].contains(QStringLiteral("收款员日报表")));
        if (c.calls == 2) {
            EXPECT_TRUE(calls[0].contains(kFs + QStringLiteral(".C8"))) << "8 rows in the first call";
            // Matters for 12 rows, where C9 exists and has to wait for the second call; with 8
            // rows there is no C9 at all.
            EXPECT_FALSE(calls[0].contains(QStringLiteral("C9")));
            EXPECT_TRUE(calls[1].contains(QStringLiteral("应收")));
        }
        // COM ports feed 24 lines and cut; the others feed 5.
        EXPECT_EQ(all.endsWith(QStringLiteral("\r\n").repeated(24) + QStringLiteral("\x1bi\r")),
                  QByteArray(c.port).startsWith("COM"));
    }
}

TEST(SettlementReceipt, NarrowPaperLongNamesAndReceiptsBAndC) {
    // The first name has exactly 18 characters, the full width of the name column, which leaves no
    // room for filling spaces.
    std::vector<SettlementRow> rows = classes(2, QStringLiteral("一二三四五六七八九十一二三四五六七八"));
    const QString a = ReceiptA(rows, head(), 30, QStringLiteral("LPT1"))[0];
    // Paper of 30 gets a rule of 31 dashes; this line and the next pin the length from both sides.
    // The head line also changes to its tighter form, with no space after the colons and one
    // between the fields.
    EXPECT_TRUE(a.contains(kFs + QStringLiteral(".") + QString(31, u'-') + QStringLiteral("\r\n")));
    EXPECT_FALSE(a.contains(QString(32, u'-')));
    EXPECT_TRUE(a.contains(QStringLiteral("店号:80001 收银员:01 机号:3\r\n")));
    // An 18-character name is followed by its amount directly.
    EXPECT_TRUE(a.contains(QStringLiteral("七八") + kFs + QStringLiteral(".1,000.50")));

    const QStringList b = ReceiptB(rows, head());
    // Receipt B comes as a list of lines, so the checks go by line number: 2 is the line with
    // store, cashier and machine, 9 the second class row.
    EXPECT_EQ(b[2], QStringLiteral("店号：80001　　收银员：01　　机号：3"));
    EXPECT_EQ(b[9], QStringLiteral("C2") + QString(19, u' ') + QStringLiteral("1,000.50"));
    EXPECT_EQ(b.last(), QStringLiteral("。"));

    // C lists every row, the total too; plain amounts for the raw job.
    ReceiptHead h = head();
    h.operatorName = QStringLiteral("张三");
    // The last argument chooses the form of the amounts: true gives 1000.50, false 1,000.50.
    const QString c = ReceiptC(rows, h, 40, true);
    EXPECT_TRUE(c.contains(QStringLiteral("  操作员：张三\r\n")));
    EXPECT_TRUE(c.contains(QStringLiteral("合计：1000.00\r\n")));
    EXPECT_TRUE(c.contains(QStringLiteral("C2：1000.50\r\n")));
    EXPECT_TRUE(ReceiptC(rows, head(), 40, false).contains(QStringLiteral("C2：1,000.50\r\n")));
}

namespace {

class ReceiptWindowTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // The id becomes part of the key under which the float is stored, and the name is what the
        // window preselects as cashier.
        core::G().Gs_OperatorId = QStringLiteral("07");
        core::G().Gs_Operator = QStringLiteral("张三");
    }
    // Leads a port to an empty temporary file by storing the file's path under the port's device
    // setting, and returns the path for read(). Call it before the form prints to that port.
    QString device(const QString& port) {
        const QString path = tempPath(port + QStringLiteral(".out"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        reg(QStringLiteral("POS_DEVICE_") + port, path);
        return path;
    }
    // The last argument of RegValue sets the direction: "1" here stores the value, "0" in stored()
    // reads it back. The tests thus see what was really saved and not just what the form holds.
    static void reg(const QString& name, const QString& value) {
        core::RegValue(name, value, QStringLiteral("1"));
    }
    // A file that cannot be opened reads as empty, so a missing output fails the comparison of the
    // bytes.
    static QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static QString stored(const char* name) {
        return core::RegValue(QLatin1String(name), QStringLiteral("*"), QStringLiteral("0"));
    }
};

} // namespace

TEST_F(ReceiptWindowTest, DrawerOnTheParallelPrinterCountsUntilAClassReceiptIsPrinted) {
    const QString lpt = device(QStringLiteral("LPT1"));
    reg(QStringLiteral("POS_COMPRINTER"), QStringLiteral("1"));
    reg(QStringLiteral("POS_PRNPORT"), QStringLiteral("LPT1"));
    reg(QStringLiteral("POS_MONEYBOX"), QStringLiteral("1"));
    reg(QStringLiteral("POS_OPENBOXNUM"), QStringLiteral("4"));
    TMonthCheckForm f;
    // The drawer preset: 零售 for the cashier, run at once.
    EXPECT_EQ(f.LastMode(), kModeRetail);
    EXPECT_EQ(f.cb_Operator->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(f.OpenBoxNum(), 4);

    f.Btn_OpenBox->click();
    // The bytes begin with ESC p, the drawer command of ESC/POS printers. The click sends this
    // pulse alone and saves the raised count at once, 4 becoming 5.
    EXPECT_EQ(read(lpt), QByteArray::fromHex("1b700096fa"));
    EXPECT_EQ(stored("POS_OPENBOXNUM"), QStringLiteral("5"));

    // Receipt C: the pulse, then the GBK text; the count stays.
    QFile::resize(lpt, 0);
    f.BtnPrint->click();
    const QByteArray c = read(lpt);
    EXPECT_TRUE(c.startsWith(QByteArray::fromHex("1b700096fa") + "\r\n\r\n"));
    EXPECT_TRUE(c.contains("\xba\xcf\xbc\xc6")); // "合计" in GBK
    EXPECT_EQ(f.OpenBoxNum(), 5);

    // Receipt A resets it once the printer took it.
    QFile::resize(lpt, 0);
    // Choosing a mode does not settle anew; BitBtn1 runs it, and the receipt is printed from that
    // run. The order choose, run, print therefore matters here and in the tests below.
    f.cb_CalType->setCurrentIndex(f.cb_CalType->findText(kModeRetailClass));
    f.BitBtn1->click();
    f.BtnPrint->click();
    const QByteArray a = read(lpt);
    EXPECT_TRUE(a.startsWith(QByteArray::fromHex("1b700096fa") + "\r\x1c."));
    EXPECT_EQ(f.OpenBoxNum(), 0);
    EXPECT_EQ(stored("POS_OPENBOXNUM"), QStringLiteral("0"));
}

TEST_F(ReceiptWindowTest, ADeadPortKeepsTheCountAndNothingPrintsBeforeARun) {
    // The directory does not exist, so the port cannot be opened. device() is not used because it
    // would create a file that takes the job.
    reg(QStringLiteral("POS_DEVICE_LPT1"), tempPath(QStringLiteral("no-dir/lp")));
    reg(QStringLiteral("POS_COMPRINTER"), QStringLiteral("1"));
    reg(QStringLiteral("POS_PRNPORT"), QStringLiteral("LPT1"));
    reg(QStringLiteral("POS_MONEYBOX"), QStringLiteral("1"));
    reg(QStringLiteral("POS_OPENBOXNUM"), QStringLiteral("3"));
    TMonthCheckForm f;
    f.cb_CalType->setCurrentIndex(f.cb_CalType->findText(kModeRetailClass));
    f.BitBtn1->click();
    f.BtnPrint->click();
    // The reset waits for the printer to take the receipt, so after the failure both the form and
    // the stored setting still say 3.
    EXPECT_EQ(f.OpenBoxNum(), 3);
    EXPECT_EQ(stored("POS_OPENBOXNUM"), QStringLiteral("3"));
    EXPECT_FALSE(prompts->shown().empty()); // the port's failure was told

    // The float: a confirmed Enter stores it per operator and machine; a text that is no number
    // is refused by name.
    core::G().MACHINE_NO = QStringLiteral("9");
    f.Et_PreMoney->setText(QStringLiteral("1.2.3"));
    f.Et_PreMoneyEnter();
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("备用金“1.2.3”不是有效的数字"));
    f.Et_PreMoney->setText(QStringLiteral("150.50"));
    // The answer has to be queued before the call, because the question is asked and answered
    // inside it.
    prompts->answer(ui::Answer::Yes);
    f.Et_PreMoneyEnter();
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PREMONEY079"), {}), QStringLiteral("150.50"));
    f.Et_PreMoney->clear();
    prompts->answer(ui::Answer::No);
    f.Et_PreMoneyEnter();
    // An empty field is turned into 0.00 even though the question was answered with No; the
    // refusal just keeps the stored 150.50 from being overwritten.
    EXPECT_EQ(f.Et_PreMoney->text(), QStringLiteral("0.00"));
    EXPECT_EQ(core::GetConfigValue(QStringLiteral("PREMONEY079"), {}), QStringLiteral("150.50"));

    reg(QStringLiteral("POS_MONEYBOX"), QStringLiteral("0"));
    // Built after the drawer was switched off: without a drawer there is no preset run, so 打印
    // finds nothing settled and asks for a run first.
    TMonthCheckForm plain;
    plain.Btn_OpenBox->click(); // no drawer: nothing happens
    const size_t before = prompts->shown().size();
    plain.BtnPrint->click();
    ASSERT_EQ(prompts->shown().size(), before + 1);
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("请先结算，再打印"));
}

TEST_F(ReceiptWindowTest, QueuesTakeReceiptsBAndCWithTheirOwnPulses) {
    const QString usb = device(QStringLiteral("USB"));
    const QString usb1 = device(QStringLiteral("USB1"));
    reg(QStringLiteral("POS_COMPRINTER"), QStringLiteral("1"));
    reg(QStringLiteral("POS_MONEYBOX"), QStringLiteral("1"));
    reg(QStringLiteral("POS_PRNPORT"), QStringLiteral("USB1"));
    {
        // The block ends this form before the port is switched to USB for the next one.
        TMonthCheckForm f; // 零售 at once
        f.BtnPrint->click();
        const QByteArray job = read(usb1);
        EXPECT_TRUE(job.startsWith("\r\n\r\n"));
        // On USB1 the pulse follows the text and has its own timing bytes, whereas the job on USB
        // below begins with the pulse. The drawer click then adds a second pulse to the same file,
        // which is why two stand at its end.
        EXPECT_TRUE(job.endsWith(QByteArray("\r\n\r\n\r\n\r\n") + QByteArray::fromHex("1b70003c3f")));
        f.Btn_OpenBox->click();
        EXPECT_TRUE(read(usb1).endsWith(QByteArray::fromHex("1b70003c3f1b70003c3f")));
    }
    reg(QStringLiteral("POS_PRNPORT"), QStringLiteral("USB"));
    reg(QStringLiteral("POS_OPENBOXNUM"), QStringLiteral("2"));
    TMonthCheckForm f;
    f.cb_CalType->setCurrentIndex(f.cb_CalType->findText(kModeRetailClass));
    f.BitBtn1->click();
    f.BtnPrint->click();
    const QByteArray b = read(usb);
    EXPECT_TRUE(b.startsWith(QByteArray::fromHex("1b700096fa") + "\r\n"));
    EXPECT_TRUE(b.contains("\r\n\xa1\xa3\r\n")); // "。" in GBK closes it
    EXPECT_EQ(f.OpenBoxNum(), 0);
}

TEST_F(ReceiptWindowTest, ReceiptAOnASerialPrinterGoesInOneOrTwoCallsWithTheHeadOnce) {
    test::PseudoTerminal printer;
    // Without an open pseudo terminal the port would have no device behind it, so the test stops
    // here.
    ASSERT_TRUE(printer.isOpen());
    auto received = [&printer] { return printer.received(); };
    reg(QStringLiteral("POS_DEVICE_COM1"), printer.slavePath());
    reg(QStringLiteral("POS_COMPRINTER"), QStringLiteral("1"));
    reg(QStringLiteral("POS_PRNPORT"), QStringLiteral("COM1"));
    reg(QStringLiteral("POS_MONEYBOX"), QStringLiteral("1"));
    // The title as the bytes sent to the port, so that it can be counted in the raw stream.
    const QByteArray title = core::PosCommandBytes(QStringLiteral("打印"), QStringLiteral("收款员日报表"));
    // Own classes with nothing sold give the body rows: the dictionary's 2, plus 其它费用.
    int key = 10;
    auto classes = [&](int more) {
        for (int i = 0; i < more; ++i, ++key)
            WQdb().execSql(
                QStringLiteral("insert into wq_dict(name,key_id,key_word) values('WQ_BOOKSELF',:k,:w)"),
                {{"k", key}, {"w", QStringLiteral("类%1").arg(key)}});
    };
    struct Case {
        int more;                       // classes added
        int messages;                   // "按键继续打印..." shown
    } const cases[] = {{4, 0}, {5, 1}}; // 7 body rows, then 12
    for (const Case& c : cases) {
        classes(c.more);
        TMonthCheckForm f;
        // Takes whatever has arrived so far, so that the bytes read after the print belong to this
        // receipt.
        received(); // nothing from the preset run
        f.cb_CalType->setCurrentIndex(f.cb_CalType->findText(kModeRetailClass));
        f.BitBtn1->click();
        const size_t before = prompts->shown().size();
        f.BtnPrint->click();
        const QByteArray bytes = received();
        EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1b700096fa") + "\r")) << c.more;
        EXPECT_EQ(bytes.count(title), 1) << "the head once";
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\n").repeated(24) + "\x1bi\r"));
        // With 7 body rows the receipt goes in one call and nothing is asked. With 12 it splits
        // after the eighth, and the one message comes between the two calls.
        EXPECT_EQ(prompts->shown().size() - before, size_t(c.messages));
        if (c.messages) {
            EXPECT_EQ(prompts->shown().back().text, QStringLiteral("按键继续打印..."));
        }
        // The split does not keep the count from being reset: it is 0 after two calls as after
        // one.
        EXPECT_EQ(f.OpenBoxNum(), 0);
    }
}
