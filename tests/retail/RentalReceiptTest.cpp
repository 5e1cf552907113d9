// The rental receipt on each channel: a file stands in for the parallel and USB printers, a
// pseudo-terminal for the serial one, and the page print is written as a PDF.
#include "retail/RentalReceipt.h"

#include "core/PosDevice.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"
#include "support/PseudoTerminal.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace retail;

namespace {

// The drawer bytes expected once at the very start of a receipt when the drawer hangs on the
// printer.
const QByteArray kPulse = QByteArray::fromHex("1b700096fa");

// Loan i is worth 10 * i and costs 0.5, so two loans give a list value of 30 and 1.00 due, and
// three give 60 and 1.50. Cash and change are fixed texts that do not follow the number of loans.
RentalReceipt receipt(int loans) {
    RentalReceipt r;
    r.title = QStringLiteral("新华书店");
    r.address = QStringLiteral("解放路1号");
    r.phone = QStringLiteral("8888");
    r.storeNo = QStringLiteral("80001");
    r.operatorId = QStringLiteral("07");
    r.machineNo = QStringLiteral("2");
    for (int i = 1; i <= loans; ++i) {
        RentalLine l;
        l.sts = kRentSts;
        l.book_name = QStringLiteral("借阅书%1").arg(i);
        // Adds one digit to twelve, so the ISBN keeps its 13 digits for up to nine loans.
        l.isbn = QStringLiteral("978700000000%1").arg(i);
        l.price = l.money_m = 10.0 * i;
        l.money_s = 0.5;
        r.lines.push_back(l);
        // The totals are summed from the lines themselves, so the expected figures stay in step
        // with the number of loans.
        r.listValue += l.money_m;
        r.due += l.money_s;
    }
    r.loans = r.kinds = loans;
    r.cash = QStringLiteral("10");
    r.change = QStringLiteral("8.50");
    r.orderNo = QStringLiteral("R202603010001");
    r.time = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7));
    // The pieces of this tail are split by ":", not by the "|" of the sale receipt.
    r.tail = QStringLiteral("欢迎惠顾!:谢谢");
    return r;
}

// Drawer and printer share one port here; the flag alone decides whether the pulse is sent.
core::PosDeviceSettings printerOn(const QString& port, bool drawerOnPrinter) {
    core::PosDeviceSettings d;
    d.IB_UseComPrinter = true;
    d.Is_PosPrnPort = port;
    d.Ib_UseMoneyBox = drawerOnPrinter;
    d.Is_BoxDrvType = QStringLiteral("0");
    d.Is_MoneyBoxPort = port;
    return d;
}

// The channel follows the port name only while the printer is switched on. USB1 goes to the page
// print although USB has a channel of its own, and a switched-off printer turns even COM2 into a
// page print.
TEST(RentalReceiptText, ChannelByTheSettings) {
    struct Case {
        bool printer;
        const char* port;
        RentalReceiptChannel channel;
    };
    const Case cases[] = {
        {true, "COM2", RentalReceiptChannel::Serial}, {true, "LPT1", RentalReceiptChannel::Parallel},
        {true, "USB", RentalReceiptChannel::Usb},     {true, "USB1", RentalReceiptChannel::Page},
        {false, "COM2", RentalReceiptChannel::Page},
    };
    for (const Case& c : cases) {
        core::PosDeviceSettings d = printerOn(QString::fromLatin1(c.port), false);
        d.IB_UseComPrinter = c.printer;
        // Compared as numbers so that a failure prints readable values; the port name tells which
        // case it was.
        EXPECT_EQ(int(RentalReceiptChannelOf(d)), int(c.channel)) << c.port;
    }
}

TEST(RentalReceiptText, HeadTotalsAndTailPieces) {
    // Not const, because the last part of the test switches on tailHead and formats the same
    // receipt again.
    RentalReceipt r = receipt(2);
    const QString lpt = RentalReceiptText(r, RentalReceiptChannel::Parallel, 40);
    EXPECT_TRUE(lpt.startsWith(core::CenterText(40, QStringLiteral("新华书店")) + QStringLiteral("\r\n")));
    EXPECT_TRUE(lpt.contains(QStringLiteral("店号: 80001    收银员: 07    机号: 2\r\n")));
    // Name and figures stand on two lines; the price takes 8 columns after the ISBN, the count 5
    // and the charge 9.
    EXPECT_TRUE(lpt.contains(QStringLiteral("借阅书2\r\n9787000000002   20.00    1     0.50\r\n")));
    EXPECT_TRUE(lpt.contains(QStringLiteral("总数:　2　品种:　2\r\n")));
    // The discount is the list value less the amount due: 10 + 20 - 2 * 0.5 = 29.00.
    EXPECT_TRUE(lpt.contains(QStringLiteral("应收:　1.00　折扣:　29.00\r\n")));
    EXPECT_TRUE(lpt.contains(QStringLiteral("付款:　10　找赎:　8.50\r\n")));
    EXPECT_TRUE(lpt.contains(QStringLiteral("单号:　R202603010001\r\n2026-03-01  09:05:07\r\n")));
    // The list total line belongs to the serial receipt and must not appear on this channel.
    EXPECT_FALSE(lpt.contains(QStringLiteral("总额")));
    // The tail's pieces between ":" each stand centred on a line.
    EXPECT_TRUE(lpt.contains(core::CenterText(40, QStringLiteral("欢迎惠顾!")) + QStringLiteral("\r\n") +
                             core::CenterText(40, QStringLiteral("谢谢")) + QStringLiteral("\r\n")));
    // Six line ends close the receipt when no head follows the tail.
    EXPECT_TRUE(lpt.endsWith(QStringLiteral("\r\n").repeated(6)));

    // The USB line with shop, cashier and till depends on the width: 30 columns use plain colons
    // and single blanks, 40 use full-width ones. The parallel receipt at 40 columns has yet
    // another form, checked above.
    EXPECT_TRUE(RentalReceiptText(r, RentalReceiptChannel::Usb, 30)
                    .contains(QStringLiteral("店号:80001 收银员:07 机号:2\r\n")));
    EXPECT_TRUE(RentalReceiptText(r, RentalReceiptChannel::Usb, 40)
                    .contains(QStringLiteral("店号：80001　　收银员：07　　机号：2\r\n")));

    // With the next head after the tail, the receipt ends with that head.
    r.tailHead = true;
    const QString next = RentalReceiptText(r, RentalReceiptChannel::Parallel, 40);
    EXPECT_TRUE(next.endsWith(RentalReceiptHead(r, RentalReceiptChannel::Parallel, 40)));
    // The head has moved to the end, so the text opens directly with the first loan.
    EXPECT_TRUE(next.startsWith(QStringLiteral("\r\n借阅书1")));

    // Padding is done with full-width blanks, each two columns wide: for 2 characters, (40 - 2)
    // div 4 = 9.
    EXPECT_EQ(CenterPadText(40, QStringLiteral("谢谢")), QString(9, QChar(0x3000)) + QStringLiteral("谢谢"));
}

TEST(RentalReceiptText, SerialPrintsEveryLoan) {
    const QString t = RentalReceiptText(receipt(3), RentalReceiptChannel::Serial, 40);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(t.count(core::ToPrinterCodes(QStringLiteral("借阅书%1").arg(i))), 1) << i;
    // The digits shared by all the ISBNs, together with the code before them, count the lines with
    // figures.
    EXPECT_EQ(t.count(QStringLiteral("\r\n\x1c.97870000000")), 3);
    // 10 + 20 + 30 = 60.00, the sum of the list values before any discount.
    EXPECT_TRUE(t.contains(core::ToPrinterCodes(QStringLiteral("总额:　60.00\r\n"))));
    EXPECT_TRUE(t.endsWith(QStringLiteral("\x1bi")));
}

class RentalReceiptDeviceTest : public test::NoDbTest {
protected:
    QByteArray fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Points a port name at a fresh file and returns its path. Opening for writing also empties an
    // existing file, so a test starts with no bytes from before.
    QString deviceFile(const char* port) {
        const QString file = tempPath(QString::fromLatin1(port));
        QFile(file).open(QIODevice::WriteOnly);
        core::RegValue(QStringLiteral("POS_DEVICE_") + QString::fromLatin1(port), file, QStringLiteral("1"));
        return file;
    }
};

TEST_F(RentalReceiptDeviceTest, ParallelAndUsbBeginWithTheDrawerPulse) {
    const RentalReceipt r = receipt(2);
    const QString lpt = deviceFile("LPT1");
    // Asserted, because the byte comparison means nothing if the print failed.
    ASSERT_TRUE(PrintRentalReceipt(r, printerOn(QStringLiteral("LPT1"), true), nullptr, false, nullptr));
    EXPECT_EQ(
        fileBytes(lpt).toHex(' '),
        (kPulse + QStringEncoder("GBK").encode(RentalReceiptText(r, RentalReceiptChannel::Parallel, 40)))
            .toHex(' '));

    // The setting for USB sends the output into a file, just as the one for LPT1 does.
    const QString usb = deviceFile("USB");
    ASSERT_TRUE(PrintRentalReceipt(r, printerOn(QStringLiteral("USB"), true), nullptr, false, nullptr));
    EXPECT_EQ(fileBytes(usb).toHex(' '),
              (kPulse + QStringEncoder("GBK").encode(RentalReceiptText(r, RentalReceiptChannel::Usb, 40)))
                  .toHex(' '));

    // Without the drawer nothing comes before the text.
    QFile(usb).open(QIODevice::WriteOnly | QIODevice::Truncate);
    ASSERT_TRUE(PrintRentalReceipt(r, printerOn(QStringLiteral("USB"), false), nullptr, false, nullptr));
    // Decoded back from GBK to compare text; a pulse in front would push the title away from the
    // start.
    EXPECT_TRUE(
        QString(QStringDecoder("GBK").decode(fileBytes(usb))).startsWith(core::CenterText(40, r.title)));
    EXPECT_TRUE(prompts->shown().empty());
}

// The expected bytes come from RentalReceiptText itself, so this checks the sending: pulse first,
// then the whole text, with nothing lost or changed on the way. The wording is checked in the next
// test.
TEST_F(RentalReceiptDeviceTest, SerialGetsThePulseThenTheReceipt) {
    test::PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    core::RegValue(QStringLiteral("POS_DEVICE_COM3"), printer.slavePath(), QStringLiteral("1"));
    const RentalReceipt r = receipt(3);
    EXPECT_TRUE(PrintRentalReceipt(r, printerOn(QStringLiteral("COM3"), true), nullptr, false, nullptr));
    const QByteArray got = printer.received(1000);
    EXPECT_EQ(got.toHex(' '),
              (kPulse + QStringEncoder("GBK").encode(RentalReceiptText(r, RentalReceiptChannel::Serial, 40)))
                  .toHex(' '));
}

// The serial receipt as the printer gets it: the pulse, each loan with its name in the printer's
// Chinese mode, the coded totals, the centred tail, the next receipt's head and the cut.
TEST_F(RentalReceiptDeviceTest, SerialReceiptByteForByte) {
    test::PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    core::RegValue(QStringLiteral("POS_DEVICE_COM3"), printer.slavePath(), QStringLiteral("1"));
    ASSERT_TRUE(
        PrintRentalReceipt(receipt(1), printerOn(QStringLiteral("COM3"), true), nullptr, false, nullptr));
    const QString crlf = QStringLiteral("\r\n");
    // Written out by hand rather than taken from RentalReceiptText, so a change in the formatter
    // shows here. One loan gives 10.00 at list, 0.50 due and 9.50 discount. The head appears only
    // at the end, as the start of the next receipt.
    const QString text =
        QStringLiteral("\r") + core::ToPrinterCodes(QStringLiteral("借阅书1")) + crlf +
        QStringLiteral("\x1c.9787000000001   10.00    1     0.50") + crlf +
        core::ToPrinterCodes(
            QString(40, u'-') + crlf + QStringLiteral("总额:　10.00") + crlf +
            QStringLiteral("总数:　1　品种:　1") + crlf + QStringLiteral("应收:　0.50　折扣:　9.50") + crlf +
            QStringLiteral("付款:　10　找赎:　8.50") + crlf + crlf + QStringLiteral("单号:　R202603010001") +
            crlf + QStringLiteral("2026-03-01  09:05:07") + crlf + crlf) +
        core::ToPrinterCodes(QString(8, QChar(0x3000)) + QStringLiteral("欢迎惠顾!:谢谢")) + crlf + crlf +
        core::ToPrinterCodes(
            QString(18, u' ') + QStringLiteral("新华书店") + crlf + QStringLiteral("解放路1号　8888") + crlf +
            QStringLiteral("店号：80001　　收银员：07　　机号：2") + crlf + QString(40, u'-') + crlf +
            QStringLiteral("　　名称　　单价　　数量　　金额") + crlf) +
        QStringLiteral("\x1bi");
    EXPECT_EQ(printer.received(1000).toHex(' '), (kPulse + QStringEncoder("GBK").encode(text)).toHex(' '));
}

// A printer that cannot be opened is told once and then skipped while the same notices last;
// with fresh notices (the next order) it is tried again.
TEST_F(RentalReceiptDeviceTest, DeadPrinterIsToldOnceAndSkipped) {
    // Opened at the start, so a working printer is ready to replace the dead one halfway through.
    test::PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    core::RegValue(QStringLiteral("POS_DEVICE_COM3"), tempPath(QStringLiteral("no-dir/ttyS2")),
                   QStringLiteral("1"));
    const RentalReceipt r = receipt(2);
    const core::PosDeviceSettings devices = printerOn(QStringLiteral("COM3"), true);
    core::PosPortNotices notices;
    // The first failure tells the user and marks the port in the notices.
    EXPECT_FALSE(PrintRentalReceipt(r, devices, &notices, false, nullptr));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("打开端口错误!")});

    // The port now leads to a working printer, yet the print must still fail without a byte sent
    // or a second message: the notices decide, not the state of the device.
    core::RegValue(QStringLiteral("POS_DEVICE_COM3"), printer.slavePath(), QStringLiteral("1"));
    EXPECT_FALSE(PrintRentalReceipt(r, devices, &notices, false, nullptr));
    EXPECT_TRUE(printer.received(300).isEmpty());
    EXPECT_EQ(prompts->texts().size(), 1);

    // Forgets the failed port, as a new order would, so the next print opens it again.
    notices.clear();
    EXPECT_TRUE(PrintRentalReceipt(r, devices, &notices, false, nullptr));
    EXPECT_TRUE(printer.received().startsWith(kPulse));
}

// Needs the database, because the page print is checked against lines saved in wq_sellmemo,
// whereas the other channels print from the receipt alone.
class RentalPageTest : public test::DbTest {};

TEST_F(RentalPageTest, PagePrintOfTheSavedLines) {
    // Rows are saved under the running shop's number, not the "80001" that the receipt carries.
    const QString store = core::G().Gs_StoreNo;
    const RentalReceipt r = receipt(2);
    for (int i = 0; i < 2; ++i)
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,money_m,"
            "money_s,book_num,lib_no,sts,ctype) values(:s,:o,:q,:q,:i,:n,:p,:p,0,1,1,'6','R')",
            {{"s", store},
             {"o", r.orderNo},
             {"q", i + 1},
             {"i", r.lines[i].isbn},
             {"n", r.lines[i].book_name},
             {"p", r.lines[i].price}});
    const QString pdf = tempPath(QStringLiteral("rental.pdf"));
    PrintRentalPage(r, false, nullptr, pdf);
    // All pages are joined, so the checks do not depend on where a page break falls.
    const QString text = test::PdfPages(pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("借书单"))) << text.toStdString();
    // The PDF text is read back compatibility-normalised: the full-width colon reads ":".
    EXPECT_TRUE(text.contains(QStringLiteral("借书单号:R202603010001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("借阅书1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("借阅书2"))) << text.toStdString();
}

} // namespace
