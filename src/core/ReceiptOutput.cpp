/*
 * Sorts port names into kinds and sends receipt text and drawer pulses either as raw jobs or as
 * device commands, a choice made in Send. Print and Pulse first ask the notices whether the port
 * has already failed, while OpenDrawer and Cut go ahead regardless.
 */
#include "core/ReceiptOutput.h"

namespace core {

namespace {

bool IsJobPort(ReceiptPort kind) {
    return kind == ReceiptPort::TextJob || kind == ReceiptPort::PassThrough;
}

} // namespace

ReceiptPort ReceiptPortOf(const QString& Port) {
    const QString port = Port.trimmed().toUpper();
    if (port == u"USB1")
        return ReceiptPort::PassThrough;
    if (port.startsWith(u"COM"))
        return ReceiptPort::Serial;
    if (port.startsWith(u"LPT"))
        return ReceiptPort::Parallel;
    if (port == u"USB")
        return ReceiptPort::TextJob;
    // Names outside the patterns, such as "USB2", end here, and Send gives them device commands.
    return ReceiptPort::Other;
}

QByteArray DrawerPulse(const QString& Port) {
    if (ReceiptPortOf(Port) == ReceiptPort::PassThrough)
        return QByteArray::fromHex("1b70003c3f");
    return PosCommandBytes(QStringLiteral("开箱"), QStringLiteral("3"));
}

QString CenterPadText(int Width, const QString& Text) {
    if (Text.size() >= Width)
        return Text;
    // Width 40 and 10 characters give (20 - 5) / 2 = 7 blanks; the last halving is there because a
    // full-width blank takes two columns.
    return QString(std::max(0, int((Width / 2 - Text.size() / 2) / 2)), QChar(0x3000)) + Text;
}

bool ReceiptOutput::Send(const QString& Port, const QByteArray& JobBytes, const QString& Command,
                         const QString& Value, PosPortNotices* Notices) const {
    if (IsJobPort(ReceiptPortOf(Port)))
        return PosPrinterJob(Port, JobBytes, Notices);
    return PosDeviceOutput(Command, Port, Value, Notices);
}

bool ReceiptOutput::Print(const QString& Text, const QByteArray& JobPrefix) const {
    if (!live(port_))
        return false;
    const QString command = QStringLiteral("打印");
    // Built for job ports only, since Send ignores the job bytes on the others.
    const QByteArray job = IsJobPort(port()) ? JobPrefix + PosCommandBytes(command, Text) : QByteArray();
    return Send(port_, job, command, Text, notices_);
}

bool ReceiptOutput::Pulse(const QString& Port) const {
    return live(Port) && OpenDrawer(Port);
}

bool ReceiptOutput::OpenDrawer(const QString& Port, const QByteArray& JobTail, bool TellFailure) const {
    // A job whose failure stays untold goes with notices that have told it already.
    PosPortNotices quiet;
    if (!TellFailure)
        quiet.firstFor(Port);
    // JobTail travels in the job bytes, so it has no effect on a device port.
    return Send(Port, DrawerPulse(Port) + JobTail, QStringLiteral("开箱"), QStringLiteral("3"),
                TellFailure ? notices_ : &quiet);
}

bool ReceiptOutput::Cut() const {
    return PosDeviceOutput(QStringLiteral("打印"), port_, QStringLiteral("\r\n\x1bi\r\n"), notices_);
}

} // namespace core
