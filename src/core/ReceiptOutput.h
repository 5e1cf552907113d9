#pragma once

#include "core/PosDevice.h"

#include <QByteArray>
#include <QString>

namespace core {

// How the receipt printer's port is reached: "COM…" is a serial printer and "LPT…" a parallel
// one (both take device commands), "USB" is a raw job to the default print queue, "USB1" a raw
// pass-through job to the configured queue; any other name is none of these (case and blanks
// ignored).
enum class ReceiptPort { Serial, Parallel, TextJob, PassThrough, Other };
ReceiptPort ReceiptPortOf(const QString& Port);

// The drawer pulse a port's job carries: ESC p 0 60 63 on "USB1", ESC p 0 150 250 on every other
// port (the bytes of "开箱" with "3").
QByteArray DrawerPulse(const QString& Port = {});

// Text with ((Width div 2) - (length div 2)) div 2 full-width blanks in front when it is shorter
// than Width: how the receipts centre their tail.
QString CenterPadText(int Width, const QString& Text);

// The one way the till, the rental counter and the cashier's settlement reach the receipt printer
// and the cash drawer. A serial or parallel port gets device commands ("打印" with the text in GBK,
// "开箱" for the drawer); "USB" and "USB1" get raw print jobs. With Notices a failure is told once
// per port, and the receipt calls skip a port already told dead, so one dead printer costs the
// counter neither a second message nor the write time limit again; the drawer and cutter buttons
// always try, as the clerk pressed them to try.
class ReceiptOutput {
public:
    explicit ReceiptOutput(QString PrinterPort, PosPortNotices* Notices = nullptr)
        : port_(std::move(PrinterPort)), notices_(Notices) {}

    ReceiptPort port() const { return ReceiptPortOf(port_); }

    // The text on the receipt printer: "打印" on a device port; on a job port one job of JobPrefix
    // followed by the text in GBK. False when the device did not take it or was skipped.
    bool Print(const QString& Text, const QByteArray& JobPrefix = {}) const;
    // The drawer pulse while a receipt prints, on Port (the printer's or the customer display's):
    // "开箱" with "3" on a device port, a job of DrawerPulse(Port) on a job port. Skipped like Print.
    bool Pulse(const QString& Port) const;
    // The drawer button: the pulse on Port, tried even after a failure; a job carries JobTail after
    // the pulse, and with TellFailure false a failed job is not reported.
    bool OpenDrawer(const QString& Port, const QByteArray& JobTail = {}, bool TellFailure = true) const;
    // The cutter button: CR LF ESC "i" CR LF with "打印" on the printer's port.
    bool Cut() const;

private:
    bool live(const QString& Port) const { return !notices_ || !notices_->reported(Port); }
    bool Send(const QString& Port, const QByteArray& JobBytes, const QString& Command, const QString& Value,
              PosPortNotices* Notices) const;

    QString port_;
    PosPortNotices* notices_;
};

} // namespace core
