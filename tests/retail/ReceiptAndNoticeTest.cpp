// The receipt's layout and channels (files stand in for the printer ports, a stand-in `lp` for
// the print queues) and the sale notice sent to a loopback service.
#include "core/Settings.h"
#include "retail/ReceiptChannels.h"
#include "retail/SaleNotice.h"
#include "support/DbFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrintQueueStandIn.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <gtest/gtest.h>

using namespace retail;

namespace {

// Everything the tests vary comes in through the parameters, and the rest stays fixed so expected
// texts can be written by hand. The 57 page flag and the width move together: "1" goes with 30
// columns, "0" with 40. The tail holds two pieces split by "|".
ReceiptSettings Settings(const QString& port, bool page57 = false, bool discount = false) {
    ReceiptSettings s;
    s.devices.IB_UseComPrinter = true;
    s.devices.Is_PosPrnPort = port;
    s.devices.Is_PosPageSize57 = page57 ? QStringLiteral("1") : QStringLiteral("0");
    s.devices.Ii_FixPrnWidth = page57 ? 30 : 40;
    s.title = QStringLiteral("新华书店");
    s.address = QStringLiteral("人民路12号");
    s.phone = QStringLiteral("12345678");
    s.operatorId = QStringLiteral("07");
    s.tailMemo = QStringLiteral("欢迎惠顾!|再见");
    s.printDiscount = discount;
    return s;
}

ReceiptSale Sale() {
    ReceiptSale v;
    v.lines = {{QStringLiteral("书A"), QStringLiteral("9787000000001"), 25.5, 2, 0.9, 45.9}};
    v.bookSum = 2;
    v.recNum = 1;
    v.listTotal = 51;
    v.sumSPre = 45.9;
    v.cashText = QStringLiteral("50");
    v.changeText = QStringLiteral("4.10");
    v.orderNo = QStringLiteral("A0001");
    v.printedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return v;
}

// Converts an expected text to the encoding the printers receive. The encoder's result turns into
// a QByteArray at the return, while the encoder it depends on is still alive.
QByteArray Gbk(const QString& text) {
    QStringEncoder e("GBK");
    return e.encode(text);
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed
// comparison.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReceiptTest : public test::NoDbTest {};

} // namespace

TEST_F(ReceiptTest, LayoutOfHeadLinesAndSummary) {
    // No device is touched in this test: the layout methods return strings, so the port name is
    // only part of the settings here.
    const ReceiptChannels wide(Settings(QStringLiteral("LPT1")));
    EXPECT_TRUE(wide.Head().endsWith(QStringLiteral("\r\n　　名称　　单价　　数量　　金额")));
    EXPECT_TRUE(wide.Head().contains(QStringLiteral("人民路12号　12345678\r\n")))
        << "short address and phone share a line";
    // The price ends at column 12, the count takes 5 more and the amount 10 more.
    EXPECT_EQ(wide.Lines(Sale().lines, false), QStringLiteral("书A\r\n        25.5    2      45.9\r\n"));
    EXPECT_EQ(wide.Summary(Sale()),
              QString(40, u'-') + QStringLiteral("\r\n总数:　2　品种:　1\r\n应收:　45.90　折扣:　5.10\r\n"
                                                 "付款:　50　找赎:　4.10\r\n\r\n单号:　A0001\r\n"
                                                 "2026-03-04  05:06:07\r\n\r\n"));
    // (width div 2) - (length div 2) blanks in front of each piece.
    EXPECT_EQ(wide.PreparedTail(), QString(18, u' ') + QStringLiteral("欢迎惠顾!\r\n") + QString(19, u' ') +
                                       QStringLiteral("再见\r\n"));

    ReceiptSettings longAddress = Settings(QStringLiteral("LPT1"), true, true);
    // Twenty characters no longer share a line with the phone on the 30 column page, so the phone
    // moves to a line of its own.
    longAddress.address = QString(20, u'路');
    const ReceiptChannels narrow(longAddress);
    EXPECT_TRUE(narrow.Head().contains(QString(20, u'路') + QStringLiteral("\r\n12345678\r\n")));
    EXPECT_TRUE(narrow.Head().endsWith(QStringLiteral("名称　单价　数量　折扣　金额")));
    // With the discount column on, the narrow line is squeezed to widths 10, 3, 8 and 5. Passing
    // true, as in the next check, widens only the amount, from 5 to 7.
    EXPECT_EQ(narrow.Lines(Sale().lines, false), QStringLiteral("书A\r\n      25.5  2    0.90 45.9\r\n"));
    EXPECT_EQ(narrow.Lines(Sale().lines, true), QStringLiteral("书A\r\n      25.5  2    0.90   45.9\r\n"));
}

// Every channel, byte for byte: files stand in for the ports, a stand-in lp for the queues.
TEST_F(ReceiptTest, ChannelsSendTheirBytes) {
    test::PrintQueueStandIn queues;
    const QString lpt = tempPath("lp0");
    // Creates the empty file before the port name is pointed at it; the temporary QFile closes it
    // again at the end of the statement.
    QFile(lpt).open(QIODevice::WriteOnly);
    core::RegValue("POS_DEVICE_LPT1", lpt, "1");
    const QByteArray pulse = QByteArray::fromHex("1b700096fa");

    ReceiptSettings parallel = Settings(QStringLiteral("LPT1"));
    // The drawer and a second copy are both switched on, so one Print call has to settle where the
    // pulse goes and how often the text is sent.
    parallel.devices.Ib_UseMoneyBox = true;
    parallel.devices.Is_BoxDrvType = "0";
    parallel.devices.Is_MoneyBoxPort = "LPT1";
    parallel.devices.Is_PrnSaleDouble = "1";
    const ReceiptChannels p(parallel);
    int asked = 0;
    EXPECT_TRUE(p.Print(Sale(), nullptr, nullptr, [&] { ++asked; }));
    const QByteArray text = Gbk(p.ReceiptText(Sale(), ReceiptChannels::Channel::Parallel));
    EXPECT_TRUE(text.endsWith(QByteArray("\r\n").repeated(6)));
    // The pulse comes once, ahead of the first copy; a pulse before the second would open the
    // drawer again. Hex with blanks keeps a mismatch readable.
    EXPECT_EQ(FileBytes(lpt).toHex(' '), (pulse + text + text).toHex(' '));
    EXPECT_EQ(asked, 1) << "the second copy is announced";

    ReceiptSettings usb = parallel;
    // Only the printer port changes. The drawer port still names LPT1, yet the pulse is expected
    // at the front of the first USB job.
    usb.devices.Is_PosPrnPort = "USB";
    const ReceiptChannels u(usb);
    EXPECT_TRUE(u.Print(Sale(), nullptr, nullptr, [] {}));
    ReceiptSettings usb1 = parallel;
    usb1.devices.Is_PosPrnPort = "USB1";
    usb1.tailMax = 3;
    const ReceiptChannels u1(usb1);
    EXPECT_TRUE(u1.Print(Sale(), nullptr, nullptr, [] {}));
    // Sends the drawer code without a receipt, which must add exactly one job after those of the
    // two Print calls.
    u1.OpenDrawer(nullptr);
    const auto jobs = queues.jobs();
    // Two copies from USB, a text job and a drawer job from USB1, and one from the drawer button
    // make 5. The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(jobs.size(), 5);
    const QByteArray usbText = Gbk(u.ReceiptText(Sale(), ReceiptChannels::Channel::TextJob));
    EXPECT_EQ(jobs[0].bytes, pulse + usbText);
    EXPECT_EQ(jobs[1].bytes, usbText) << "the second copy without the pulse";
    const QByteArray passThrough = Gbk(u1.ReceiptText(Sale(), ReceiptChannels::Channel::PassThrough));
    // On this channel the tail goes out whole, with its "|" still in it, unlike the centred pieces
    // of PreparedTail.
    EXPECT_TRUE(passThrough.endsWith(Gbk(QStringLiteral("欢迎惠顾!|再见\r\n\r\n\r\n"))));
    EXPECT_EQ(jobs[2].bytes, passThrough);
    // USB1 gets the drawer code as a separate job after the text, and the code differs from the
    // pulse used on the other ports.
    EXPECT_EQ(jobs[3].bytes, QByteArray::fromHex("1b70003c3f"));
    EXPECT_EQ(jobs[4].bytes, QByteArray::fromHex("1b70003c3f")) << "the drawer button";
    EXPECT_TRUE(prompts->shown().empty());

    // The serial channel's closing write: summary, tail, the next head and the cut.
    const ReceiptChannels serial(Settings(QStringLiteral("COM1")));
    // The next receipt's head is printed before the cut, so the paper left in the printer already
    // carries it.
    const QString closing = serial.SerialClosing(Sale());
    EXPECT_TRUE(closing.startsWith(serial.Summary(Sale())));
    EXPECT_TRUE(closing.endsWith(serial.Head() + QStringLiteral("\x1bi")));
    EXPECT_TRUE(closing.contains(
        core::ToPrinterCodes(QString(8, QChar(0x3000)) + QStringLiteral("欢迎惠顾!|再见")) + "\r\n\r\n"));
    // The name is coded for the printer, while the ISBN and figures follow as plain text after
    // "\x1c.". The price takes 7 columns here, the count 5 and the amount 10.
    EXPECT_EQ(serial.SerialLine(Sale().lines[0]),
              QStringLiteral("\r") + core::ToPrinterCodes(QStringLiteral("书A")) +
                  QStringLiteral("\r\n\x1c.9787000000001   25.5    2      45.9\r\n"));
}

TEST_F(ReceiptTest, DeadPrinterIsToldOnceAndNotRetried) {
    // The directory does not exist, so opening the port fails every time.
    core::RegValue("POS_DEVICE_LPT1", tempPath("no-dir/lp0"), "1");
    const ReceiptChannels p(Settings(QStringLiteral("LPT1")));
    // One notices object is shared by all three prints; it is what carries the knowledge of the
    // dead port from one call to the next.
    core::PosPortNotices notices;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i)
        p.Print(Sale(), nullptr, &notices, [] {});
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(prompts->shown().size(), 1u);
}

// The sale notice.
TEST(SaleNotice, PhoneBodyAndSignature) {
    // The first usable mobile number wins, in argument order. The last case has none: a number
    // with a dash, a letter code and one of only ten digits, which gives an empty result.
    EXPECT_EQ(NoticePhone("", "13800000000", "x"), "13800000000");
    EXPECT_EQ(NoticePhone("13900000000", "13800000000", ""), "13900000000");
    EXPECT_EQ(NoticePhone("0571-1234567", "M001", "1360000000"), "");

    // The quotation mark in the name is there to prove that the hand-built JSON escapes it.
    SaleNoticeValues v{"13800000000", QStringLiteral("张\"三"), 58.5, 141.5, {}};
    v.settings.signName = QStringLiteral("书店");
    v.settings.tplId = 12;
    v.settings.appKey = "secret-key";
    // The random number and the time are passed in, so the body and its signature can be predicted
    // exactly.
    const QByteArray body = SaleNoticeBody(v, 123456, 1700000000);
    // The order of the fields in the hashed string is part of the signature. The random number is
    // hashed but absent from the body; it travels in the request's address instead.
    const QByteArray sig =
        QCryptographicHash::hash("appkey=secret-key&random=123456&time=1700000000&mobile=13800000000",
                                 QCryptographicHash::Sha256)
            .toHex();
    // Compares bytes, so member order counts too. Amounts are strings with two decimals (58.5
    // becomes "58.50") and the time is a quoted string.
    EXPECT_EQ(body, "{\"tel\":{\"nationcode\":\"86\",\"mobile\":\"13800000000\"},\"sign\":\"" +
                        QStringLiteral("书店").toUtf8() + "\",\"tpl_id\":12,\"params\":[\"" +
                        QStringLiteral("张\\\"三").toUtf8() + "\",\"58.50\",\"141.50\"],\"sig\":\"" + sig +
                        "\",\"time\":\"1700000000\",\"extend\":\"\",\"ext\":\"\"}");
    EXPECT_FALSE(body.contains("secret-key"));
    EXPECT_FALSE(QJsonDocument::fromJson(body).isNull()) << "valid JSON";
}

TEST_F(ReceiptTest, NoticeReachesTheServiceWithTheUtcTime) {
    // Held by pointer so that the service can be destroyed in the middle of the test.
    auto server = std::make_unique<test::LoopbackHttpServer>();
    server->setHandler([](const test::LoopbackHttpServer::Request&) {
        return test::LoopbackHttpServer::Response{200, "application/json", "{\"result\":0}"};
    });
    // A zone hours away from UTC makes a local time mistaken for UTC miss the 5 second tolerance
    // below by far.
    qputenv("TZ", "America/New_York");
    SaleNoticeValues v{"13800000000", QStringLiteral("会员"), 10, 5, {}};
    v.settings.appId = "1400";
    v.settings.appKey = "secret-key";
    v.settings.serviceUrl = QStringLiteral("http://%1/v5/tlssmssvr/sendsms").arg(server->hostAndPort());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    StartSaleNotice(v);
    // The wait runs the event loop, which both the sender and the service on this thread need to
    // make progress.
    QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 5000);
    qunsetenv("TZ");
    const auto& r = server->requests().front();
    EXPECT_TRUE(r.path.startsWith("/v5/tlssmssvr/sendsms?sdkappid=1400&random=")) << r.path.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.body).object();
    EXPECT_NEAR(json.value("time").toString().toLongLong(), before, 5);
    EXPECT_FALSE(r.body.contains("secret-key"));
    EXPECT_FALSE(r.path.contains("secret-key"));

    // Without an address nothing is sent; a silent service costs the counter nothing.
    server->clearRequests();
    v.settings.serviceUrl.clear();
    StartSaleNotice(v);
    // Runs the event loop for a while, so a request sent by mistake would have time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(server->requests().isEmpty());
    server->setHang(true);
    v.settings.serviceUrl = QStringLiteral("http://%1/x").arg(server->hostAndPort());
    // The spy has to be in place before the notice starts, to count the end of its request on the
    // shared network manager.
    QSignalSpy ended(&SaleNoticeNetwork(), &QNetworkAccessManager::finished);
    StartSaleNotice(v);
    // The service runs on this thread: had the till waited for it, it would have the request by now.
    EXPECT_TRUE(server->requests().isEmpty()) << "the till does not wait";
    QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 5000);
    // The service goes away: the notice waiting for it ends within this case, leaving no request
    // (and no timer of it) to a later one.
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
}
