/*
 * Carries text commands to displays, cash drawers and printers, and raw jobs to the print system,
 * giving up when a device does not respond in time. A port name is first resolved to a device;
 * names of the form COMn take the serial route and other names are written as plain device files.
 * Both routes get their bytes from the same command table after handling the set-up commands
 * themselves. Raw jobs go to a registered device file when there is one, otherwise through the
 * print commands. Ports are opened afresh for each call, so only the chosen line speeds outlast
 * it, while the caller's notices object limits repeated messages.
 */
#include "core/PosDevice.h"

#include "core/Convert.h"
#include "core/PosDeviceSettings.h"
#include "core/Settings.h"
#include "ui/Prompts.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace core {

namespace {

constexpr char ESC = 0x1B;
constexpr char CR = 0x0D;
constexpr char FS = 0x1C;

// ASCII, control bytes included, stays one byte each and Chinese characters become two. GBK is not
// among Qt's own built-in encodings, so the conversion relies on Qt having ICU support.
QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Selects the display line first, then sends the value, ended by CR. For line '2' and "12.50" that
// is ESC s 2, ESC Q A, the five characters and CR, 12 bytes in all.
QByteArray DisplayLine(char line, const QString& value) {
    QByteArray bytes;
    bytes += ESC;
    bytes += 's';
    bytes += line;
    bytes += ESC;
    bytes += "QA";
    bytes += Gbk(value);
    bytes += CR;
    return bytes;
}

// Judges the port's name and not the device it maps to: COM1 registered as /dev/ttyUSB0 is still
// driven as a serial line, while that path given directly as the port goes the device-file way.
bool IsSerialPort(const QString& port) {
    static const QRegularExpression com(QStringLiteral("^COM\\d+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(port.trimmed()).hasMatch();
}

// The line speed a "波特" call chose for a device; QSerialPort sets the line up on every open,
// so the choice is applied again each time the port opens.
QHash<QString, qint32>& ChosenBaud() {
    // Keyed by the resolved device path, so two port names registered to one device share a speed.
    // The table lives until the process ends and has no lock.
    static QHash<QString, qint32> baud;
    return baud;
}

// The test itself records the port, so it must run only when a message is really due. The first
// failure of any sort silences later ones for that port until the notices are cleared.
void Tell(PosPortNotices* notices, const QString& port, const QString& text, const QString& caption) {
    if (!notices || notices->firstFor(port))
        ui::MessageBox(text, caption, ui::Icon::Warning);
}

void TellOpenError(PosPortNotices* notices, const QString& port) {
    Tell(notices, port, QStringLiteral("打开端口错误!"), QStringLiteral("Notice"));
}

void TellWriteError(PosPortNotices* notices, const QString& port) {
    Tell(notices, port, QStringLiteral("数据写入串口出错!"), QStringLiteral("注意"));
}

// The device path opens the port and finds its speed, while failures are told under the caller's
// port name, which keeps the notices matched to the names the till uses.
bool SerialOutput(const QString& command, const QString& port, const QString& value,
                  PosPortNotices* notices) {
    const QString device = PosPortDevice(port);
    QSerialPort serial;
    serial.setPortName(device);
    serial.setBaudRate(ChosenBaud().value(device, QSerialPort::Baud9600));
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!serial.open(QIODevice::ReadWrite)) {
        TellOpenError(notices, port);
        return false;
    }
    if (command == u"缓冲") {
        const int size = StrToInt(value);
        serial.setReadBufferSize(size);
        return true;
    }
    serial.setReadBufferSize(4096);
    // Value "3" is left out here because it sends bytes instead of setting the speed; it falls
    // through to the writing below. "0" selects 2400 and any other value 9600.
    if (command == u"波特" && value != u"3") {
        const qint32 baud = value == u"0" ? QSerialPort::Baud2400 : QSerialPort::Baud9600;
        if (!serial.setBaudRate(baud) || !serial.setDataBits(QSerialPort::Data8) ||
            !serial.setParity(QSerialPort::NoParity) || !serial.setStopBits(QSerialPort::OneStop)) {
            Tell(notices, port, QStringLiteral("SetCommState Error!"), QStringLiteral("Notice"));
            return false;
        }
        // Stored only once every setting was accepted, so a refused change leaves the earlier
        // speed in force for the next open.
        ChosenBaud().insert(device, baud);
        return true;
    }
    const QByteArray bytes = PosCommandBytes(command, value);
    const QDeadlineTimer deadline(PosWriteTimeoutMs());
    qint64 sent = 0;
    // QSerialPort only queues the data here; the loop below does the actual waiting.
    while (sent < bytes.size()) {
        const qint64 n = serial.write(bytes.constData() + sent, bytes.size() - sent);
        if (n < 0)
            break;
        sent += n;
    }
    bool ok = sent == bytes.size();
    // One deadline covers the whole command. With 3000 ms allowed and 1200 used by the first wait,
    // the next may take at most 1800, so a slow device cannot stretch the limit by accepting a
    // little at a time.
    while (ok && serial.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !serial.waitForBytesWritten(int(left)))
            ok = false;
    }
    if (!ok) {
        // What the device did not take is thrown away, so closing the port cannot wait for it.
        serial.clear(QSerialPort::Output);
        TellWriteError(notices, port);
    }
    serial.close();
    return ok;
}

// Writes everything to a descriptor opened without blocking, giving up at the device time limit.
bool WriteWithin(int fd, const QByteArray& bytes) {
    // The limit is for all the bytes together and is not renewed after a partial write. When false
    // comes back, the device may already have taken the beginning of the data.
    const QDeadlineTimer deadline(PosWriteTimeoutMs());
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        // A signal interrupted the write before anything was taken, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // Reached when the device has no room at present. Waiting in poll for the time that is
        // left avoids a busy loop, and an error or hang-up reported by poll ends the attempt
        // early.
        const qint64 left = deadline.remainingTime();
        pollfd p{fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
    }
    return true;
}

// Parallel and USB printers: the device file, written without blocking so that the time limit
// holds even for a printer that is off line.
bool FileOutput(const QString& command, const QString& port, const QString& value, PosPortNotices* notices) {
    const QByteArray path = PosPortDevice(port).toLocal8Bit();
    // O_NOCTTY keeps a terminal device from becoming the program's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of print commands started as child processes.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        TellOpenError(notices, port);
        return false;
    }
    if (command == u"缓冲") {
        StrToInt(value); // the queue sizes of a device file are the driver's; the value is still checked
        ::close(fd);
        return true;
    }
    if (command == u"波特" && value != u"3") {
        ::close(fd); // no line to set on a printer's device file
        return true;
    }
    const bool ok = WriteWithin(fd, PosCommandBytes(command, value));
    ::close(fd);
    if (!ok)
        TellWriteError(notices, port);
    return ok;
}

// An unset value reads as empty, which callers take as "no device registered". Name case and
// surrounding blanks do not matter: " com1 " looks up POS_DEVICE_COM1.
QString RegisteredDevice(const QString& port) {
    return RegValue(QStringLiteral("POS_DEVICE_") + port.trimmed().toUpper(), QStringLiteral("*"),
                    QStringLiteral("0"))
        .trimmed();
}

// Runs a print-system command within the time limit; false (with the reason) when it could not
// be started, did not finish in time or ended with an error.
bool RunPrintCommand(const QString& program, const QStringList& arguments, const QByteArray& input,
                     QByteArray* output, QString* error) {
    // Starting and finishing share this deadline: if starting takes 200 of 3000 ms, 2800 remain
    // for the job. The waits below ask for at least 1 ms even when it has run out.
    const QDeadlineTimer deadline(PosWriteTimeoutMs());
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())))) {
        *error = QStringLiteral("无法启动打印命令 %1，请安装 cups-client").arg(program);
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Marks the end of the input. A command reading its standard input, as lp does here, would
    // otherwise keep waiting for more until the limit passed.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
        process.kill();
        // Lets the killed process be collected, which can add up to one second beyond the limit.
        process.waitForFinished(1000);
        *error = QStringLiteral("打印系统在规定时间内没有接收作业");
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        *error = reason.isEmpty() ? QStringLiteral("打印命令出错(%1)").arg(process.exitCode()) : reason;
        return false;
    }
    return true;
}

// The queue of "USB1": the configured printer when the print system knows it, else the default.
QString PassThroughQueue() {
    // The name must match a listed queue exactly, case included. An empty result makes the caller
    // leave out the destination, and a failing lpstat ends the same way without a message, so the
    // job still goes to the default queue.
    const QString name = PosDeviceSettings::PrintQueue();
    if (name.isEmpty())
        return {};
    QByteArray listed;
    QString ignored;
    if (!RunPrintCommand(QStringLiteral("lpstat"), {QStringLiteral("-e")}, {}, &listed, &ignored))
        return {};
    const auto queues = QString::fromLocal8Bit(listed).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& queue : queues)
        if (queue.trimmed() == name)
            return name;
    return {};
}

} // namespace

// A registered device wins over the print system. Otherwise only "USB1" may name a queue; other
// ports use the default one. For "USB1" the queue lookup and the job each have their own time
// limit, so the call can last about twice as long as one command.
bool PosPrinterJob(const QString& Port, const QByteArray& Bytes, PosPortNotices* Notices) {
    QString error;
    bool ok = false;
    const QString device = RegisteredDevice(Port);
    if (!device.isEmpty()) {
        const QByteArray path = device.toLocal8Bit();
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = QStringLiteral("打不开设备 %1").arg(device);
        } else {
            ok = WriteWithin(fd, Bytes);
            ::close(fd);
            if (!ok)
                error = QStringLiteral("设备 %1 在规定时间内没有接收数据").arg(device);
        }
    } else {
        QStringList arguments;
        if (Port.trimmed().compare(u"USB1", Qt::CaseInsensitive) == 0) {
            const QString queue = PassThroughQueue();
            if (!queue.isEmpty())
                arguments << QStringLiteral("-d") << queue;
        }
        arguments << QStringLiteral("-o") << QStringLiteral("raw");
        ok = RunPrintCommand(QStringLiteral("lp"), arguments, Bytes, nullptr, &error);
    }
    if (!ok)
        Tell(Notices, Port, QStringLiteral("小票打印作业没有送到打印机(%1)：%2").arg(Port.trimmed(), error),
             QStringLiteral("注意"));
    return ok;
}

QString PosPortDevice(const QString& Port) {
    const QString name = Port.trimmed();
    const QString configured = RegisteredDevice(name);
    if (!configured.isEmpty())
        return configured;
    if (name.startsWith(u'/'))
        return name;
    static const QRegularExpression numbered(QStringLiteral("^(COM|LPT)(\\d+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(name);
    if (m.hasMatch()) {
        // Port numbers count from 1 and device numbers from 0, so COM3 becomes /dev/ttyS2. COM0
        // would give -1 and is held at 0, the same device as COM1.
        const int n = std::max(0, m.captured(2).toInt() - 1);
        return (m.captured(1).toUpper() == u"COM" ? QStringLiteral("/dev/ttyS%1")
                                                  : QStringLiteral("/dev/lp%1"))
            .arg(n);
    }
    return QStringLiteral("/dev/") + name;
}

int PosWriteTimeoutMs() {
    bool ok = false;
    const int ms = RegValue(QStringLiteral("POS_WRITETIMEOUT"), QStringLiteral("*"), QStringLiteral("0"))
                       .trimmed()
                       .toInt(&ok);
    // "5000" gives 5000, while "0", "-1" and "abc" all give 3000, so callers can rely on a
    // positive limit.
    return ok && ms > 0 ? ms : 3000;
}

QByteArray PosCommandBytes(const QString& Command, const QString& Value) {
    if (Command == u"清屏")
        return QByteArray(1, 0x0C);
    if (Command == u"单价")
        return DisplayLine('1', Value);
    if (Command == u"总计")
        return DisplayLine('2', Value);
    if (Command == u"收款")
        return DisplayLine('3', Value);
    if (Command == u"找零")
        return DisplayLine('4', Value);
    if (Command == u"开箱") {
        if (Value == u"3")
            return QByteArray::fromHex("1b700096fa");
        return QByteArray::fromHex("024d");
    }
    if (Command == u"打印")
        return Gbk(Value);
    // The output functions return before asking for these bytes, so the empty result matters only
    // to someone calling this directly.
    if (Command == u"缓冲" || (Command == u"波特" && Value != u"3"))
        return {};
    return QByteArrayLiteral("aa");
}

bool PosDeviceOutput(const QString& Command, const QString& Port, const QString& Value,
                     PosPortNotices* Notices) {
    if (IsSerialPort(Port))
        return SerialOutput(Command, Port, Value, Notices);
    return FileOutput(Command, Port, Value, Notices);
}

QString ToPrinterCodes(const QString& Text) {
    const QString toDouble = QString(QChar(FS)) + u'&';
    const QString toSingle = QString(QChar(FS)) + u'.';
    QString out;
    // The first character sets the starting mode, so the loop adds a switch only where the width
    // changes: "A中B" becomes FS . A FS & 中 FS . B. Empty text still yields the single-byte switch.
    bool doubleByte = !Text.isEmpty() && Text.at(0).unicode() >= 128;
    out += doubleByte ? toDouble : toSingle;
    for (const QChar c : Text) {
        // Both halves of a surrogate pair are above 128, so no switch can fall between them.
        const bool wide = c.unicode() >= 128;
        if (wide != doubleByte) {
            out += wide ? toDouble : toSingle;
            doubleByte = wide;
        }
        out += c;
    }
    return out;
}

QString CenterText(int Width, const QString& Text) {
    if (Text.size() >= Width)
        return Text;
    // Both halves are rounded down separately: width 32 and length 5 give 16 - 2 = 14 blanks,
    // where halving the difference would give 13. No blanks are added behind the text.
    return QString(std::max(0, int(Width / 2 - Text.size() / 2)), u' ') + Text;
}

} // namespace core
