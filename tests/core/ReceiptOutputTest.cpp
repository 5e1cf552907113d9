// The receipt output shared by the till, the rental counter and the settlement: which port gets
// device commands and which raw jobs, and how a dead port is told and skipped. Files stand in for
// the printers' device files, a stand-in `lp` for the print queue.
#include "core/ReceiptOutput.h"
#include "core/Settings.h"
#include "support/DbFixture.h"
#include "support/PrintQueueStandIn.h"

#include <QFile>
#include <QStringEncoder>

using namespace core;

namespace {

const QByteArray kPulse = QByteArray::fromHex("1b700096fa");
const QByteArray kPassThroughPulse = QByteArray::fromHex("1b70003c3f");

QByteArray Gbk(const QString& text) {
    QStringEncoder e("GBK");
    return e.encode(text);
}

class ReceiptOutputTest : public test::NoDbTest {
protected:
    // A device file for Port, empty.
    QString deviceFile(const QString& port) {
        const QString file = tempPath(port);
        QFile(file).open(QIODevice::WriteOnly | QIODevice::Truncate);
        RegValue(QStringLiteral("POS_DEVICE_") + port, file, QStringLiteral("1"));
        return file;
    }
    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(ReceiptPortKind, ByTheName) {
    const std::pair<const char*, ReceiptPort> cases[] = {
        {"COM1", ReceiptPort::Serial},   {" com2 ", ReceiptPort::Serial},
        {"LPT1", ReceiptPort::Parallel}, {"lpt2", ReceiptPort::Parallel},
        {"USB", ReceiptPort::TextJob},   {"usb1", ReceiptPort::PassThrough},
        {"USB2", ReceiptPort::Other},    {"/dev/usb/lp0", ReceiptPort::Other},
        {"", ReceiptPort::Other},
    };
    for (const auto& [port, kind] : cases)
        EXPECT_EQ(int(ReceiptPortOf(QString::fromLatin1(port))), int(kind)) << port;
    EXPECT_EQ(DrawerPulse(), kPulse);
    EXPECT_EQ(DrawerPulse(QStringLiteral("USB")), kPulse);
    EXPECT_EQ(DrawerPulse(QStringLiteral("USB1")), kPassThroughPulse);
    EXPECT_EQ(CenterPadText(40, QStringLiteral("谢谢")), QString(9, QChar(0x3000)) + QStringLiteral("谢谢"));
    EXPECT_EQ(CenterPadText(4, QStringLiteral("欢迎光临")), QStringLiteral("欢迎光临"));
}

// A parallel printer gets device commands (a job prefix or tail has no place there); "USB" and
// "USB1" get one raw job per call, the pass-through port its own drawer pulse.
TEST_F(ReceiptOutputTest, DeviceCommandsOnPortsRawJobsOnQueues) {
    const QString text = QStringLiteral("书A\r\n");
    const QString lpt = deviceFile(QStringLiteral("LPT1"));
    const ReceiptOutput parallel(QStringLiteral("LPT1"));
    EXPECT_TRUE(parallel.Print(text, "P"));
    EXPECT_TRUE(parallel.Pulse(QStringLiteral("LPT1")));
    EXPECT_TRUE(parallel.OpenDrawer(QStringLiteral("LPT1"), "\r\n"));
    EXPECT_TRUE(parallel.Cut());
    EXPECT_EQ(bytesOf(lpt).toHex(' '), (Gbk(text) + kPulse + kPulse + "\r\n\x1bi\r\n").toHex(' '));

    test::PrintQueueStandIn queues;
    struct Case {
        const char* port;
        QList<QByteArray> jobs;
    };
    const Case cases[] = {
        {"USB", {"P" + Gbk(text), kPulse, kPulse + "\r\n"}},
        {"USB1", {"P" + Gbk(text), kPassThroughPulse, kPassThroughPulse + "\r\n"}},
    };
    qsizetype before = 0;
    for (const Case& c : cases) {
        const QString port = QString::fromLatin1(c.port);
        const ReceiptOutput out(port);
        EXPECT_TRUE(out.Print(text, "P")) << c.port;
        EXPECT_TRUE(out.Pulse(port)) << c.port;
        EXPECT_TRUE(out.OpenDrawer(port, "\r\n")) << c.port;
        QList<QByteArray> got;
        for (const auto& job : queues.jobs().mid(before))
            got << job.bytes;
        before += got.size();
        EXPECT_EQ(got, c.jobs) << c.port;
    }
    EXPECT_TRUE(prompts->shown().empty());
}

// A port told dead is skipped by the receipt calls while the notices last, even once it is back;
// the drawer button still tries it. A quiet drawer job keeps its failure untold.
TEST_F(ReceiptOutputTest, DeadPortIsToldOnceSkippedByReceiptsTriedByTheButton) {
    const QString port = QStringLiteral("USB1");
    RegValue(QStringLiteral("POS_DEVICE_USB1"), tempPath(QStringLiteral("no-dir/lp")), QStringLiteral("1"));
    PosPortNotices notices;
    const ReceiptOutput out(port, &notices);
    EXPECT_FALSE(out.Print(QStringLiteral("书A")));
    EXPECT_FALSE(out.Pulse(port));
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->shown().front().text.startsWith(QStringLiteral("小票打印作业没有送到打印机(USB1)")))
        << prompts->shown().front().text.toStdString();

    const QString file = deviceFile(port); // the printer is back
    EXPECT_FALSE(out.Print(QStringLiteral("书A")));
    EXPECT_FALSE(out.Pulse(port));
    EXPECT_TRUE(bytesOf(file).isEmpty()) << "skipped";
    EXPECT_TRUE(out.OpenDrawer(port));
    EXPECT_EQ(bytesOf(file), kPassThroughPulse) << "the button tries";

    RegValue(QStringLiteral("POS_DEVICE_USB1"), tempPath(QStringLiteral("no-dir/lp")), QStringLiteral("1"));
    EXPECT_FALSE(ReceiptOutput(port).OpenDrawer(port, {}, false));
    EXPECT_EQ(prompts->shown().size(), 1u) << "a quiet drawer job";
    EXPECT_FALSE(ReceiptOutput(port).OpenDrawer(port));
    EXPECT_EQ(prompts->shown().size(), 2u) << "without notices every failure is told";
}

} // namespace
