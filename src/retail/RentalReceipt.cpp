/*
 * Composes the receipt of a book loan and prints it as text on a receipt printer or as a page.
 * PrintRentalReceipt picks the channel, opens the drawer and sends the text from
 * RentalReceiptText, which joins head, lines, totals and tail in the order the channel needs. The
 * page route instead reads the saved order lines from the database and hands them to the print
 * form. The text functions keep no state, so the same channel and width must be passed to all of
 * them for one receipt.
 */
#include "retail/RentalReceipt.h"

#include "core/PosDevice.h"
#include "core/ReceiptOutput.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "printing/FM_PrintOrder.h"

#include <QLineEdit>
#include <QPointer>

namespace retail {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kFullBlank = QStringLiteral("　");

// Two decimals without thousands separators: 1234.5 gives "1234.50".
QString money(double v) {
    return QString::number(v, 'f', 2);
}

// Text followed by blanks up to Width (none when it is longer).
QString padTo(const QString& text, int width) {
    // A text longer than its column is not cut; it moves the following figures to the right.
    return text + QString(qMax(0, width - int(text.size())), u' ');
}

QString rule(int width) {
    return QString(width, u'-') + kCrLf;
}

// The compact form drops nearly all blanks so that three fields fit a narrow roll. It applies to
// the parallel and USB channels only; serial uses the full-width form at every width.
QString storeLine(const RentalReceipt& R, RentalReceiptChannel Channel, int Width) {
    const bool narrowPorts =
        Channel == RentalReceiptChannel::Parallel || Channel == RentalReceiptChannel::Usb;
    if (narrowPorts && Width <= 30)
        return QStringLiteral("店号:") + R.storeNo + QStringLiteral(" 收银员:") + R.operatorId +
               QStringLiteral(" 机号:") + R.machineNo;
    if (Channel == RentalReceiptChannel::Parallel)
        return QStringLiteral("店号: ") + R.storeNo + QStringLiteral("    收银员: ") + R.operatorId +
               QStringLiteral("    机号: ") + R.machineNo;
    return QStringLiteral("店号：") + R.storeNo + QStringLiteral("　　收银员：") + R.operatorId +
           QStringLiteral("　　机号：") + R.machineNo;
}

// Column widths of a line block: isbn, price, quantity; the fee takes the rest.
struct Columns {
    int isbn, price, qty;
};
// On 30 characters the columns take 12 + 7 + 4 = 23 and leave 7 for the fee; above that they take
// 31.
Columns columnsFor(int width) {
    return width <= 30 ? Columns{12, 7, 4} : Columns{16, 9, 6};
}

// Gives two printed lines, the title and then the figures. On wide paper a price of 25 prints as
// "25.00" and four blanks, followed by the quantity padded to 6 and the fee.
QString lineBlock(const RentalLine& l, int width, bool serial) {
    const Columns c = columnsFor(width);
    const QString figures = padTo(l.isbn, c.isbn) + padTo(money(l.price), c.price) +
                            padTo(QString::number(l.book_num), c.qty) + money(l.money_s);
    if (!serial)
        return l.book_name.trimmed() + kCrLf + figures + kCrLf;
    // The serial printer takes Chinese only in its Chinese mode; the figures go in its ASCII mode.
    return QStringLiteral("\r") + core::ToPrinterCodes(l.book_name.trimmed()) + kCrLf +
           QStringLiteral("\x1c.") + figures + kCrLf;
}

} // namespace

// Decides the route for the whole receipt; Page is the fallback when no receipt printer is in use
// or its port has no text form here.
RentalReceiptChannel RentalReceiptChannelOf(const core::PosDeviceSettings& Devices) {
    if (!Devices.IB_UseComPrinter)
        return RentalReceiptChannel::Page;
    switch (core::ReceiptPortOf(Devices.Is_PosPrnPort)) {
    case core::ReceiptPort::Serial:
        return RentalReceiptChannel::Serial;
    case core::ReceiptPort::Parallel:
        return RentalReceiptChannel::Parallel;
    case core::ReceiptPort::TextJob:
        return RentalReceiptChannel::Usb;
    // Pass-through ports print the page here, unlike at the till, where they have a text of their
    // own.
    case core::ReceiptPort::PassThrough:
    case core::ReceiptPort::Other:
        break;
    }
    return RentalReceiptChannel::Page;
}

QString RentalReceiptHead(const RentalReceipt& R, RentalReceiptChannel Channel, int Width) {
    QString h = core::CenterText(Width, R.title) + kCrLf;
    if (!R.subtitle.trimmed().isEmpty())
        h += core::CenterText(Width, R.subtitle.trimmed()) + kCrLf;
    // Address and phone share a line only when both are short, at most 15 and at most 9
    // characters.
    h += R.address + (R.address.size() <= 15 && R.phone.size() < 10 ? kFullBlank : kCrLf) + R.phone + kCrLf;
    h += storeLine(R, Channel, Width) + kCrLf;
    h += rule(Width);
    h += Width <= 30 ? QStringLiteral("名称　单价　数量　金额")
                     : QStringLiteral("　　名称　　单价　　数量　　金额");
    // Ends with a line end, so the extra one RentalReceiptText adds after it leaves a blank line
    // above the books.
    return h + kCrLf;
}

// Plain text for the parallel and USB channels; the serial text builds its lines itself, with mode
// codes.
QString RentalReceiptLines(const RentalReceipt& R, int Width) {
    QString out;
    for (const RentalLine& l : R.lines)
        out += lineBlock(l, Width, false);
    return out;
}

QString RentalReceiptTotals(const RentalReceipt& R, RentalReceiptChannel Channel, int Width) {
    QString s = rule(Width);
    // The list value gets its own line on the serial channel only.
    if (Channel == RentalReceiptChannel::Serial)
        s += QStringLiteral("总额:　") + money(R.listValue) + kCrLf;
    // 总数 counts the books lent, on every channel.
    s += QStringLiteral("总数:　") + QString::number(R.loans) + QStringLiteral("　品种:　") +
         QString::number(R.kinds) + kCrLf;
    // The discount is the gap between list value and fee: books worth 40.00 lent for 3.00 show
    // 37.00.
    s += QStringLiteral("应收:　") + money(R.due) + QStringLiteral("　折扣:　") + money(R.listValue - R.due) +
         kCrLf;
    // With no cash entered, the amount due is shown as paid.
    const QString paid = R.cash.trimmed().isEmpty() ? money(R.due) : R.cash.trimmed();
    s += QStringLiteral("付款:　") + paid + QStringLiteral("　找赎:　") + R.change.trimmed() + kCrLf + kCrLf;
    s += QStringLiteral("单号:　") + R.orderNo + kCrLf;
    s += R.time.toString(QStringLiteral("yyyy-MM-dd  hh:mm:ss")) + kCrLf + kCrLf;
    return s;
}

// Breaks the tail at each half-width colon; a full-width one stays in the text. An empty tail
// still gives one line, because splitting it yields one empty piece.
QString RentalTailLines(int Width, const QString& Tail) {
    QString out;
    for (const QString& piece : Tail.split(u':'))
        out += core::CenterText(Width, piece) + kCrLf;
    return out;
}

QString RentalReceiptText(const RentalReceipt& R, RentalReceiptChannel Channel, int Width) {
    // The serial text starts with the books and sends the head last, ready for the next receipt.
    // Its tail is one centred text, not split at colons.
    if (Channel == RentalReceiptChannel::Serial) {
        QString t;
        for (const RentalLine& l : R.lines)
            t += lineBlock(l, Width, true);
        // Everything with Chinese in it has to pass through the printer codes, here the totals and
        // below them the tail and the head.
        t += core::ToPrinterCodes(RentalReceiptTotals(R, Channel, Width));
        t += core::ToPrinterCodes(CenterPadText(Width, R.tail)) + kCrLf + kCrLf;
        if (!R.subtitle.trimmed().isEmpty())
            t += kCrLf;
        t += core::ToPrinterCodes(RentalReceiptHead(R, Channel, Width));
        // ESC "i" cuts the paper. The hex escape ends before "i" only because that is no hex
        // digit; a letter from a to f there would be read as part of the code.
        return t + QStringLiteral("\x1bi");
    }
    const QString body = RentalReceiptLines(R, Width) + RentalReceiptTotals(R, Channel, Width);
    const QString tail = RentalTailLines(Width, R.tail);
    // With the head at the end, the paper already bears this receipt's head from the one before,
    // so none is printed on top.
    if (R.tailHead)
        return kCrLf + body + tail + kCrLf + RentalReceiptHead(R, Channel, Width);
    // The six line ends feed the paper past the tail.
    return RentalReceiptHead(R, Channel, Width) + kCrLf + body + tail + kCrLf.repeated(6);
}

// Returns false when the drawer or the text failed on a port. The page route adds nothing to the
// result, so only a display drawer can make it false there.
bool PrintRentalReceipt(const RentalReceipt& R, const core::PosDeviceSettings& Devices,
                        core::PosPortNotices* Notices, bool PreviewPage, QWidget* Parent) {
    const RentalReceiptChannel channel = RentalReceiptChannelOf(Devices);
    const int width = Devices.PaperWidth();
    const QString port = Devices.Is_PosPrnPort.trimmed();
    const core::ReceiptOutput out(port, Notices);
    const bool drawerOnPrinter = Devices.Ib_UseMoneyBox && Devices.Is_BoxDrvType == u"0";
    // Each step is written as call && ok, with the call first, so a drawer that fails to open does
    // not keep the receipt from printing.
    bool ok = true;
    // A drawer on the customer display opens first, whatever the channel.
    if (Devices.Ib_UseMoneyBox && Devices.Is_BoxDrvType != u"0")
        ok = out.Pulse(Devices.Is_MoneyBoxPort) && ok;

    switch (channel) {
    case RentalReceiptChannel::Serial:
    case RentalReceiptChannel::Parallel:
        // The pulse goes ahead of the text on the same port.
        if (drawerOnPrinter)
            ok = out.Pulse(port) && ok;
        ok = out.Print(RentalReceiptText(R, channel, width)) && ok;
        break;
    case RentalReceiptChannel::Usb:
        // The pulse is part of the print job here, so it needs no write of its own.
        ok = out.Print(RentalReceiptText(R, channel, width),
                       drawerOnPrinter ? core::DrawerPulse() : QByteArray()) &&
             ok;
        break;
    case RentalReceiptChannel::Page:
        PrintRentalPage(R, PreviewPage, Parent);
        break;
    }
    return ok;
}

// The order must already be saved: the book lines come from the database and R.lines is not used.
// The store is the one of the running program, not R.storeNo.
void PrintRentalPage(const RentalReceipt& R, bool Preview, QWidget* Parent, const QString& PdfPath) {
    const QString storeNo = core::G().Gs_StoreNo;
    // The form keeps a pointer to this local dataset, so it must be finished with it before the
    // function returns.
    db::Dataset lines;
    lines.setSql(
        QStringLiteral("select * from wq_sellmemo where store_no=:store_no and order_no=:order_no and "
                       "ctype='R' order by seq_no"));
    lines.setParam(QStringLiteral("store_no"), storeNo);
    lines.setParam(QStringLiteral("order_no"), R.orderNo);
    lines.open();

    // QPointer turns null if the form is deleted while it works, which the check after printing
    // relies on.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("SALE"), Parent);
    prn->TQ_Print = &lines;
    prn->SetOrderInfo(QStringLiteral("wq_sell"), storeNo, R.orderNo, QStringLiteral("R"), QStringLiteral("0"),
                      core::G().Gs_Operator, QString(), QString());
    prn->edtHeaderFont->setText(QStringLiteral("借书单"));
    const QString date = R.time.toString(QStringLiteral("yyyy-MM-dd"));
    const QString paid = R.cash.trimmed().isEmpty() ? money(R.due) : R.cash.trimmed();
    prn->Is_Items = QStringList{
        QStringLiteral("借书单号：") + R.orderNo,
        QStringLiteral("借还日期：") + date + QStringLiteral(" 打印日期:") +
            R.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
        QStringLiteral("品种数:") + QString::number(R.kinds) + QStringLiteral("  总册数:") +
            QString::number(R.loans),
        QStringLiteral("总码洋:") + money(R.listValue) + QStringLiteral("  总实洋:") + money(R.due) +
            QStringLiteral("  折扣:") + money(R.listValue - R.due),
        QStringLiteral("付款: ") + paid,
        R.change.trimmed().isEmpty() ? QStringLiteral("找   赎: 0.00")
                                     : QStringLiteral("找赎: ") + R.change.trimmed(),
    };
    // A PDF path takes precedence over Preview: the file is written and the form deleted without
    // being shown.
    if (!PdfPath.isEmpty()) {
        prn->PrintToPdf(PdfPath);
        delete prn;
        return;
    }
    if (Preview) {
        prn->exec();
        return;
    }
    prn->Btn_NewPrintClick();
    // Printing may already have closed and deleted the form, so it is asked to quit only while it
    // still exists.
    if (prn)
        prn->Btn_quitClick();
}

} // namespace retail
