// The till's device output: a pseudo-terminal stands in for the serial port of the pole display,
// the drawer and the receipt printer, a file for a printer's device file.
#include "core/PosDevice.h"
#include "core/Settings.h"
#include "support/DbFixture.h"
#include "support/PrintQueueStandIn.h"
#include "support/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <termios.h>
#include <unistd.h>

using namespace core;

namespace {

class PosDeviceTest : public test::NoDbTest {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without an open terminal. The path is registered only after that check.
    void SetUp() override {
        NoDbTest::SetUp();
        ASSERT_TRUE(device_.isOpen());
        // A value named POS_DEVICE_ plus the port name redirects that port, so COM3 leads to the
        // slave end of the terminal and the bytes can be read back at the other end.
        RegValue(QStringLiteral("POS_DEVICE_COM3"), device_.slavePath(), QStringLiteral("1"));
    }

    // Everything the device received so far.
    QByteArray received(int waitMs = 500) { return device_.received(waitMs); }

    // The framework builds a new fixture for every test, so each one has its own terminal and no
    // bytes or line settings carry over.
    test::PseudoTerminal device_;
};

TEST_F(PosDeviceTest, EachCommandSendsItsBytes) {
    struct Case {
        QString command, value;
        QByteArray bytes;
    };
    // Amounts travel as plain digits inside the command: "12.50" appears as 31 32 2e 35 30. The
    // space in that row's literal has no effect, as fromHex skips characters that are not hex
    // digits. The drawer's value selects between two different byte sequences, and printed text is
    // expected in GBK.
    const Case cases[] = {
        {QStringLiteral("清屏"), {}, QByteArray::fromHex("0c")},
        {QStringLiteral("单价"), QStringLiteral("12.50"), QByteArray::fromHex("1b73311b51413132 2e35300d")},
        {QStringLiteral("总计"), QStringLiteral("30"), QByteArray::fromHex("1b73321b514133300d")},
        {QStringLiteral("收款"), QStringLiteral("50"), QByteArray::fromHex("1b73331b514135300d")},
        {QStringLiteral("找零"), QStringLiteral("20.00"), QByteArray::fromHex("1b73341b514132302e30300d")},
        {QStringLiteral("开箱"), QStringLiteral("3"), QByteArray::fromHex("1b700096fa")},
        {QStringLiteral("开箱"), QStringLiteral("1"), QByteArray::fromHex("024d")},
        {QStringLiteral("打印"), ToPrinterCodes(QStringLiteral("合计:12")),
         QByteArray::fromHex("1c26") + QStringEncoder("GBK").encode(QStringLiteral("合计")) +
             QByteArray::fromHex("1c2e") + QByteArray(":12")},
        {QStringLiteral("波特"), QStringLiteral("3"), QByteArray("aa")},
        {QStringLiteral("闪烁"), QStringLiteral("1"), QByteArray("aa")},
    };
    // Reading after each command also empties the terminal, so a row is compared with its own
    // bytes only. Hex text keeps control bytes legible in a failure message.
    for (const Case& c : cases) {
        EXPECT_TRUE(PosDeviceOutput(c.command, QStringLiteral("COM3"), c.value)) << c.command.toStdString();
        EXPECT_EQ(received().toHex(' '), c.bytes.toHex(' ')) << c.command.toStdString();
    }
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
}

// The line speed a command goes out at, sampled from the terminal while the command is still
// being sent (the device does not read, so the send lasts until the time limit).
speed_t SpeedWhileSending(int slave) {
    // Both variables are shared by two threads and therefore atomic: the test thread sets done,
    // the sampler sets seen. A result of 0 means that neither expected speed was observed.
    std::atomic<bool> done{false};
    std::atomic<speed_t> seen{0};
    std::thread sampler([&] {
        while (!done) {
            termios t{};
            // Other speeds are ignored, so one the line has outside the send cannot overwrite a
            // sample. The last match wins.
            if (tcgetattr(slave, &t) == 0 && (cfgetospeed(&t) == B2400 || cfgetospeed(&t) == B9600))
                seen = cfgetospeed(&t);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    PosPortNotices quiet;
    // The text is 1,048,576 characters long, so the call blocks until POS_WRITETIMEOUT runs out;
    // callers set that value first. At 300 ms and one sample every 5 ms the sampler gets up to
    // about 60 looks. The result is ignored because the send is meant to time out.
    PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("COM3"), QString(1 << 20, u'x'), &quiet);
    // This must come before join(), which would otherwise wait forever for the sampler's loop.
    done = true;
    sampler.join();
    return seen;
}

TEST_F(PosDeviceTest, BaudCallSetsTheLineAndSendsNothing) {
    // The short limit bounds the two oversized sends made through SpeedWhileSending.
    RegValue(QStringLiteral("POS_WRITETIMEOUT"), QStringLiteral("300"), QStringLiteral("1"));
    EXPECT_TRUE(PosDeviceOutput(QStringLiteral("波特"), QStringLiteral("COM3"), QStringLiteral("0")));
    EXPECT_TRUE(received(200).isEmpty());
    // The value is an index, not a speed: "0" selects 2400 and "1" further down selects 9600. The
    // print command that follows names no speed, so the choice must have been remembered.
    EXPECT_EQ(SpeedWhileSending(device_.slave()), speed_t(B2400))
        << "the chosen speed holds for later commands";
    received();
    EXPECT_TRUE(PosDeviceOutput(QStringLiteral("波特"), QStringLiteral("COM3"), QStringLiteral("1")));
    EXPECT_EQ(SpeedWhileSending(device_.slave()), speed_t(B9600));
    // Drains what the oversized send left in the terminal; those bytes would otherwise fail the
    // last isEmpty() check.
    received();
    EXPECT_TRUE(PosDeviceOutput(QStringLiteral("缓冲"), QStringLiteral("COM3"), QStringLiteral("1024")));
    // A value that is not a number throws, unlike a device failure, which returns false and shows
    // a prompt.
    EXPECT_THROW(PosDeviceOutput(QStringLiteral("缓冲"), QStringLiteral("COM3"), QStringLiteral("x")),
                 std::invalid_argument);
    EXPECT_TRUE(received(200).isEmpty());
}

TEST_F(PosDeviceTest, UnopenablePortFailsPromptlyAndIsToldOncePerSession) {
    // The path lies in the test's temporary folder and nothing creates it, so opening the port has
    // to fail.
    RegValue(QStringLiteral("POS_DEVICE_COM5"), tempPath(QStringLiteral("no-such-tty")), QStringLiteral("1"));
    PosPortNotices notices;
    QElapsedTimer t;
    t.start();
    for (int line = 0; line < 5; ++line)
        EXPECT_FALSE(PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("COM5"), QStringLiteral("line"),
                                     &notices));
    // The limit covers all five lines, so a failed open may take less than 400 ms on average and a
    // long receipt cannot stall the till.
    EXPECT_LT(t.elapsed(), 2000);
    // Five failures give one text because the calls share the same notices object.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("打开端口错误!")});
    EXPECT_EQ(prompts->shown().front().caption, QStringLiteral("Notice"));
    // The same port of another device call without a session still tells each time.
    EXPECT_FALSE(PosDeviceOutput(QStringLiteral("清屏"), QStringLiteral("COM5"), {}));
    EXPECT_EQ(prompts->shown().size(), 2u);
    // A printer port that does not exist behaves alike.
    RegValue(QStringLiteral("POS_DEVICE_LPT2"), tempPath(QStringLiteral("no-dir/lp")), QStringLiteral("1"));
    // The notices are the ones already used for COM5, yet this failure is told: they are kept by
    // port. That makes one prompt for the five lines, one for the call without notices and one for
    // LPT2.
    EXPECT_FALSE(
        PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("LPT2"), QStringLiteral("x"), &notices));
    EXPECT_EQ(prompts->shown().size(), 3u);
}

TEST_F(PosDeviceTest, DeviceThatNeverReadsTimesOut) {
    RegValue(QStringLiteral("POS_WRITETIMEOUT"), QStringLiteral("300"), QStringLiteral("1"));
    PosPortNotices notices;
    const QString receipt(1 << 20, u'x'); // far more than the terminal's buffer holds
    QElapsedTimer t;
    t.start();
    // Nobody reads the other end during the call, so the terminal's buffer fills up and the write
    // can only end by its time limit.
    EXPECT_FALSE(PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("COM3"), receipt, &notices));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据写入串口出错!")});
    EXPECT_EQ(prompts->shown().front().caption, QStringLiteral("注意"));
    // The second receipt still fails, and the caller still gets false; only the prompt is held
    // back.
    EXPECT_FALSE(PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("COM3"), receipt, &notices));
    EXPECT_EQ(prompts->shown().size(), 1u) << "told once while the till is open";
}

TEST_F(PosDeviceTest, PrinterDeviceFileGetsTheBytes) {
    const QString file = tempPath(QStringLiteral("lp0"));
    {
        // Creates the empty target. The block closes this handle before the device code opens the
        // same file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    RegValue(QStringLiteral("POS_DEVICE_LPT1"), file, QStringLiteral("1"));
    EXPECT_TRUE(PosDeviceOutput(QStringLiteral("打印"), QStringLiteral("LPT1"),
                                ToPrinterCodes(QStringLiteral("书A"))));
    // This is a separate call on the same file, so opening it again must not cut off the text
    // already there: the check below expects text first, drawer bytes after.
    EXPECT_TRUE(PosDeviceOutput(QStringLiteral("开箱"), QStringLiteral("LPT1"), QStringLiteral("3")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(' '),
              (QByteArray::fromHex("1c26") + QStringEncoder("GBK").encode(QStringLiteral("书")) +
               QByteArray::fromHex("1c2e41") + QByteArray::fromHex("1b700096fa"))
                  .toHex(' '));
}

TEST(PosText, PortNamesPrinterCodesAndCentring) {
    // Port names count from 1 and device files from 0, so COM1 is ttyS0 and lpt2 is lp1, in either
    // letter case. A path is returned as it is.
    EXPECT_EQ(PosPortDevice(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(PosPortDevice(QStringLiteral("lpt2")), QStringLiteral("/dev/lp1"));
    EXPECT_EQ(PosPortDevice(QStringLiteral("/dev/usb/lp0")), QStringLiteral("/dev/usb/lp0"));

    // A hex escape takes in every hex digit that follows. It ends here because & and . are not hex
    // digits; a letter such as A right after it would change the character.
    const QString fsWide = QStringLiteral("\x1c&"), fsNarrow = QStringLiteral("\x1c.");
    // A code is put in front of each run of wide or narrow characters, not each character. The
    // first run has one too, and even empty text yields the narrow code.
    EXPECT_EQ(ToPrinterCodes(QStringLiteral("合计:12")), fsWide + QStringLiteral("合计") + fsNarrow + ":12");
    EXPECT_EQ(ToPrinterCodes(QStringLiteral("ABC")), fsNarrow + "ABC");
    EXPECT_EQ(ToPrinterCodes(QStringLiteral("A书B")),
              fsNarrow + "A" + fsWide + QStringLiteral("书") + fsNarrow + "B");
    EXPECT_EQ(ToPrinterCodes(QString()), fsNarrow);

    // The padding is half of the free width, in front only: (10 - 4) / 2 = 3 spaces here and (11 -
    // 3) / 2 = 4 below. Text that fills the width gets none.
    EXPECT_EQ(CenterText(10, QStringLiteral("ABCD")), QStringLiteral("   ABCD"));
    EXPECT_EQ(CenterText(4, QStringLiteral("ABCD")), QStringLiteral("ABCD"));
    EXPECT_EQ(CenterText(11, QStringLiteral("ABC")), QStringLiteral("    ABC"));
}

} // namespace

namespace {

// Raw printer jobs: a stand-in `lp` on PATH records what the print system would get.
class PosPrinterJobTest : public test::NoDbTest {};

TEST_F(PosPrinterJobTest, JobsReachTheirQueueWithTheBytesUnchanged) {
    // The bytes include a zero, GBK pairs and a CR LF, so a path that stops at a zero, converts
    // text or rewrites line ends would be noticed.
    const QByteArray receipt =
        QByteArray::fromHex("1b700096fa") + QStringEncoder("GBK").encode(QStringLiteral("书A\r\n"));
    struct Case {
        const char* name;
        QString port, configuredQueue;
        QStringList expectedArguments;
    };
    // With this option lp hands the data on without filtering it, which printer control bytes
    // need.
    const QStringList raw{QStringLiteral("-o"), QStringLiteral("raw")};
    // USB goes to the default queue even when a queue is configured. USB1 names the configured
    // queue with -d only if the system knows it; an unknown or empty name falls back to the
    // default.
    const Case cases[] = {
        {"USB: default queue", QStringLiteral("USB"), QStringLiteral("POS58"), raw},
        {"USB1: configured queue", QStringLiteral("USB1"), QStringLiteral("POS58"),
         QStringList{QStringLiteral("-d"), QStringLiteral("POS58")} + raw},
        {"USB1: unknown queue", QStringLiteral("USB1"), QStringLiteral("Gone"), raw},
        {"USB1: none configured", QStringLiteral("usb1"), QString(), raw},
    };
    for (const Case& c : cases) {
        test::PrintQueueStandIn queues({QStringLiteral("Office"), QStringLiteral("POS58")});
        RegValue(QStringLiteral("POS_PRNTERINDEX"), c.configuredQueue, QStringLiteral("1"));
        EXPECT_TRUE(PosPrinterJob(c.port, receipt)) << c.name;
        const auto jobs = queues.jobs();
        // This has to be fatal, as jobs[0] would be out of range on an empty list.
        ASSERT_EQ(jobs.size(), 1) << c.name;
        EXPECT_EQ(jobs[0].arguments, c.expectedArguments) << c.name;
        EXPECT_EQ(jobs[0].bytes.toHex(' '), receipt.toHex(' ')) << c.name;
    }
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
}

TEST_F(PosPrinterJobTest, DeviceFileReplacesTheQueue) {
    // The queue is present although no job should reach it, so the last check can show that the
    // device file took both jobs.
    test::PrintQueueStandIn queues;
    const QString file = tempPath(QStringLiteral("usb-lp0"));
    // Creates an empty file; the temporary object closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    RegValue(QStringLiteral("POS_DEVICE_USB1"), file, QStringLiteral("1"));
    EXPECT_TRUE(PosPrinterJob(QStringLiteral("USB1"), QByteArray::fromHex("1b70003c3f")));
    EXPECT_TRUE(PosPrinterJob(QStringLiteral("USB1"), QByteArray("x\r\n")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The second job is added after the first, and the bytes arrive as given.
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("1b70003c3f") + "x\r\n");
    EXPECT_TRUE(queues.jobs().isEmpty());
}

TEST_F(PosPrinterJobTest, FailuresAreToldOncePerPortAndNeverStall) {
    RegValue(QStringLiteral("POS_WRITETIMEOUT"), QStringLiteral("500"), QStringLiteral("1"));
    // One object serves both blocks below, so the prompt counts build up across them.
    PosPortNotices notices;
    {
        test::PrintQueueStandIn failing({}, test::PrintQueueStandIn::Lp::Fail);
        EXPECT_FALSE(PosPrinterJob(QStringLiteral("USB"), "a", &notices));
        EXPECT_FALSE(PosPrinterJob(QStringLiteral("USB"), "b", &notices));
        ASSERT_EQ(prompts->shown().size(), 1u);
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("does not exist")))
            << prompts->lastText().toStdString();
    }
    {
        test::PrintQueueStandIn hanging({}, test::PrintQueueStandIn::Lp::Hang);
        QElapsedTimer t;
        t.start();
        // An lp that never finishes is given up at the time limit and counts as a failure.
        EXPECT_FALSE(PosPrinterJob(QStringLiteral("USB1"), "c", &notices));
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_EQ(prompts->shown().size(), 2u) << "another port is told on its own";
    }
    const QByteArray path = qgetenv("PATH");
    // No lp can be found on this path. PATH belongs to the whole process, so it is put back right
    // after the call; the check in between does not end the test on failure.
    qputenv("PATH", QFile::encodeName(tempPath(QStringLiteral("empty"))));
    EXPECT_FALSE(PosPrinterJob(QStringLiteral("USB"), "d"));
    qputenv("PATH", path);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("cups-client")))
        << prompts->lastText().toStdString();
    RegValue(QStringLiteral("POS_DEVICE_USB"), tempPath(QStringLiteral("no-dir/lp")), QStringLiteral("1"));
    EXPECT_FALSE(PosPrinterJob(QStringLiteral("USB"), "e"));
    // The four are the failing lp on USB, the hanging one on USB1, the missing lp and the device
    // path that cannot be opened. The last two calls pass no notices, so USB is told again.
    EXPECT_EQ(prompts->shown().size(), 4u);
}

} // namespace
