#pragma once

#include "core/PosDevice.h"
#include "core/PosDeviceSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace retail {

// The store's receipt settings (wq_configure) and the own company's title, address and phone.
struct ReceiptSettings {
    core::PosDeviceSettings devices;
    QString title, subTitle, address, phone;
    QString operatorId;                             // Gs_OperatorId, on the head of every receipt
    QString tailMemo = QStringLiteral("欢迎惠顾!"); // PRN_TAILSALE, as stored
    int tailMax = 0;                                // PRN_TAILMAX
    bool printDiscount = false;                     // PRNSALEDISCOUNT
    bool printPreMoney = false;                     // PRNMEMPREMONEY together with SALEUSEPREMONEY
    QString preMoneyType = QStringLiteral("0");     // SALEPREMONEYTYPE

    static ReceiptSettings Read(const core::PosDeviceSettings& Devices);
};

struct ReceiptLine {
    QString name, isbn;
    double price = 0;
    qint64 qty = 0;
    double discount = 1;
    double net = 0;
};

// One sale as printed.
struct ReceiptSale {
    QList<ReceiptLine> lines;
    qint64 bookSum = 0;
    int recNum = 0;
    double listTotal = 0;
    double sumSPre = 0;
    double otherFee = 0;
    QString cashText, changeText, orderNo;
    QDateTime printedAt;
    // The member block: number (empty without a loaded member), points, the balance shown before
    // the sale (its text) and after it.
    QString memberNo;
    double points = 0;
    QString preMoneyShownText;
    double preMoney = 0;
};

// Composes the receipts of the till and the rental counter and sends them on the channel of the
// workstation: a serial receipt printer (COM), a parallel one (LPT), a raw printer job of the text
// ("USB") or a pass-through job ("USB1"). Text goes out in GBK.
class ReceiptChannels {
public:
    enum class Channel { PassThrough, Serial, Parallel, TextJob, PrintWindow };

    explicit ReceiptChannels(ReceiptSettings Settings) : s_(std::move(Settings)) {}

    Channel channel() const;
    int width() const { return s_.devices.Ii_FixPrnWidth; }
    const ReceiptSettings& settings() const { return s_; }

    QString Head() const;
    QString Lines(const QList<ReceiptLine>& Lines, bool PassThrough) const;
    QString Summary(const ReceiptSale& Sale) const;
    QString MemberBlock(const ReceiptSale& Sale) const;
    // The tail as the parallel and text channels print it: each "|" piece a centred line.
    QString PreparedTail() const;
    // One line as the serial printer prints it while books are added.
    QString SerialLine(const ReceiptLine& Line) const;
    // The text a channel sends for a sale (pass-through, parallel, text job).
    QString ReceiptText(const ReceiptSale& Sale, Channel Which) const;
    // The serial channel's closing write: summary, member block, tail, the next receipt's head and the cut.
    QString SerialClosing(const ReceiptSale& Sale) const;

    // Prints on the workstation's channel; false for the print window, which the caller opens.
    // LastLine is what the serial printer still owes (the last book). AskSecondCopy shows the
    // second-copy message. Failures are told once per port through Notices; nothing is retried.
    bool Print(const ReceiptSale& Sale, const ReceiptLine* LastLine, core::PosPortNotices* Notices,
               const std::function<void()>& AskSecondCopy) const;
    void PrintLine(const ReceiptLine& Line, core::PosPortNotices* Notices) const;
    void OpenDrawer(core::PosPortNotices* Notices) const;
    void Cut(core::PosPortNotices* Notices) const;

private:
    bool drawerOnPrinter() const { return s_.devices.Ib_UseMoneyBox && s_.devices.Is_BoxDrvType == u"0"; }
    bool drawerOnDisplay() const { return s_.devices.Ib_UseMoneyBox && s_.devices.Is_BoxDrvType == u"1"; }
    ReceiptSettings s_;
};

// Receipt figures as plain decimal text (no trailing zeros) and the discount as "0.00##".
QString ReceiptNumber(double Value);
QString ReceiptDiscount(double Value);

} // namespace retail
