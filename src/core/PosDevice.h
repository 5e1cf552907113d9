#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace core {

// The ports whose failure has already been told to the operator. The till keeps one while it is
// open and hands it to every call, so a dead pole display or printer is reported once, not once
// per receipt line.
class PosPortNotices {
public:
    // True the first time a port is named (case ignored); the caller then shows its message.
    bool firstFor(const QString& Port) { return !reported_.contains(Port.toUpper()) && mark(Port); }
    bool reported(const QString& Port) const { return reported_.contains(Port.toUpper()); }
    void clear() { reported_.clear(); }

private:
    bool mark(const QString& Port) {
        reported_.insert(Port.toUpper());
        return true;
    }
    QSet<QString> reported_;
};

// The device file behind a port name of the settings ("COM1", "LPT1", ...). The registry value
// "POS_DEVICE_" + the name in capitals (POS_DEVICE_COM1 = /dev/ttyUSB0) says where it is; without
// one, COMn is /dev/ttyS(n-1), LPTn is /dev/lp(n-1), a name starting with "/" is itself and any
// other name is looked for under /dev.
QString PosPortDevice(const QString& Port);

// How long one command may take to reach its device before the call gives up (milliseconds):
// the registry value POS_WRITETIMEOUT, 3000 when unset or not a positive number.
int PosWriteTimeoutMs();

// The bytes a sending command puts on the wire: the display commands "清屏", "单价", "总计",
// "收款", "找零", the drawer "开箱", the printer's "打印" (the text in GBK) and, for any other
// word (and "波特" with Value "3"), the two bytes "aa". Empty for "缓冲" and the other "波特"
// calls, which set the port up instead of sending.
QByteArray PosCommandBytes(const QString& Command, const QString& Value);

// Sends one command to the device on Port: opens it, sets it up or writes the command's bytes
// within the time limit, closes it again. COM ports are serial ports; other ports are device
// files written directly (parallel and USB printers). True when the device took everything
// (or the set-up succeeded); false after a failure, which is told once per port through
// Notices ("打开端口错误!", "数据写入串口出错!", "SetCommState Error!") and on every call when
// Notices is null. A port that cannot be opened gets nothing written. A non-numeric Value for
// "缓冲" raises std::invalid_argument.
bool PosDeviceOutput(const QString& Command, const QString& Port, const QString& Value,
                     PosPortNotices* Notices = nullptr);

// Sends Bytes unchanged as one raw printer job. "USB" goes to the default print queue, "USB1" to
// the queue named by POS_PRNTERINDEX (the default queue when that is empty or not a known queue);
// the job is handed to `lp -o raw` within PosWriteTimeoutMs(). The registry values POS_DEVICE_USB
// and POS_DEVICE_USB1 send the port's jobs to that device file instead. True when the job was
// handed over; a failure is told once per port through Notices (on every call when it is null).
bool PosPrinterJob(const QString& Port, const QByteArray& Bytes, PosPortNotices* Notices = nullptr);

// Receipt text for a Chinese receipt printer: FS "&" before each run of double-byte (non-ASCII)
// characters, FS "." before each run of ASCII ones, the first run included.
QString ToPrinterCodes(const QString& Text);

// Text with (Width div 2 - length div 2) blanks in front when it is shorter than Width.
QString CenterText(int Width, const QString& Text);

} // namespace core
