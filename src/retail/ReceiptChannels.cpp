/*
 * Composes the text of a sale receipt and sends it to the workstation's printer.
 * ReceiptSettings::Read gathers store, company and device values once, channel() turns the
 * configured port into a channel, and Print builds the matching text and writes it through
 * core::ReceiptOutput. The serial channel runs differently: PrintLine sends books one at a time,
 * and Print then adds only the line still owed and the closing. Head and Lines must agree on
 * column layout, as must each channel's order of head, body and tail.
 */
#include "retail/ReceiptChannels.h"

#include "core/ReceiptOutput.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"

#include <QLocale>
#include <cmath>

namespace retail {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Rounds to four decimals before formatting, so 12.34567 becomes 12.3457 and binary residue from
// sums does not reach the paper.
double Four(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

// Uses the C locale, so there is no thousands separator: 1234.5 gives "1234.50".
QString Fixed2(double v) {
    return QLocale::c().toString(Four(v), 'f', 2);
}

// The English locale groups thousands, so 1234.5 gives "1,234.50"; Summary uses this for the
// discount amount only.
QString Grouped2(double v) {
    QLocale l(QLocale::English);
    return l.toString(Four(v), 'f', 2);
}

// The text followed by blanks up to Width (none when it is longer).
QString Padded(const QString& text, int width) {
    // Width counts characters, not print columns, so a full-width character counts as one. A
    // longer text is kept whole and pushes the rest of the line to the right.
    return text + QString(std::max(0, width - int(text.size())), u' ');
}

// The default is decoded as UTF-8 because the one for the tail is Chinese text.
QString conf(const char* key, const char* defaultValue) {
    return core::GetConfigValue(QLatin1String(key), QString::fromUtf8(defaultValue));
}

} // namespace

// Trims the four-decimal text from the right: 12.5 goes from "12.5000" to "12.5".
QString ReceiptNumber(double Value) {
    QString t = QLocale::c().toString(Four(Value), 'f', 4);
    // The loop needs the point to be present, so 100 goes from "100.0000" to "100." to "100" and
    // stops there, keeping its own zeros.
    while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.')))
        t.chop(1);
    // Rounding a tiny negative such as -0.00001 can leave a negative zero, which must print as
    // plain 0.
    return t == u"-0" ? QStringLiteral("0") : t;
}

// Stops trimming once two decimals are left: 0.8 gives "0.80", while 0.875 keeps its third digit
// as "0.875".
QString ReceiptDiscount(double Value) {
    QString t = QLocale::c().toString(Four(Value), 'f', 4);
    while (t.size() > 0 && t.indexOf(u'.') >= 0 && t.size() - t.indexOf(u'.') > 3 && t.endsWith(u'0'))
        t.chop(1);
    return t;
}

// Takes a snapshot: settings changed afterwards reach the receipts only through a new Read.
ReceiptSettings ReceiptSettings::Read(const core::PosDeviceSettings& Devices) {
    ReceiptSettings s;
    s.devices = Devices;
    const core::RunState& g = core::G();
    s.subTitle = g.PRN_SUBTITLE.trimmed();
    s.operatorId = g.Gs_OperatorId;
    // With no open company record, title, address and phone stay empty and the receipt is still
    // composed.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen() && !core::WQdata->TQ_Corp.isEmpty()) {
        const db::Dataset& corp = core::WQdata->TQ_Corp;
        s.title = corp.asString(QStringLiteral("name")).trimmed();
        s.address = corp.asString(QStringLiteral("address")).trimmed();
        s.phone = corp.asString(QStringLiteral("phone")).trimmed();
    }
    s.tailMemo = conf("PRN_TAILSALE", "欢迎惠顾!");
    // A value that is not a number converts to 0, which means no extra line ends after the
    // pass-through tail.
    s.tailMax = conf("PRN_TAILMAX", "0").trimmed().toInt();
    // Any value but "0" switches the discount column on, whereas the prepaid block below needs an
    // exact "1" in both of its settings.
    s.printDiscount = conf("PRNSALEDISCOUNT", "0").trimmed() != u"0";
    s.printPreMoney = g.SALEUSEPREMONEY.trimmed() == u"1" && conf("PRNMEMPREMONEY", "0").trimmed() == u"1";
    s.preMoneyType = conf("SALEPREMONEYTYPE", "0").trimmed();
    return s;
}

ReceiptChannels::Channel ReceiptChannels::channel() const {
    // Without the receipt printer flag the port is not looked at, and Print leaves the sale to the
    // print window.
    if (!s_.devices.IB_UseComPrinter)
        return Channel::PrintWindow;
    switch (core::ReceiptPortOf(s_.devices.Is_PosPrnPort)) {
    case core::ReceiptPort::PassThrough:
        return Channel::PassThrough;
    case core::ReceiptPort::Serial:
        return Channel::Serial;
    case core::ReceiptPort::Parallel:
        return Channel::Parallel;
    case core::ReceiptPort::TextJob:
        return Channel::TextJob;
    case core::ReceiptPort::Other:
        break;
    }
    return Channel::PrintWindow;
}

QString ReceiptChannels::Head() const {
    const int w = width();
    // Lines makes the same test, so a change here must be made there too or the headings no longer
    // stand over their columns.
    const bool page57 = s_.devices.Is_PosPageSize57 != u"0";
    QString h = core::CenterText(w, s_.title) + CRLF;
    if (!s_.subTitle.isEmpty())
        h += core::CenterText(w, s_.subTitle) + CRLF;
    h += s_.address;
    // A short address and a short phone share one line: 12 characters with an 8-digit number do,
    // while an 11-digit number moves to its own line.
    h += s_.address.size() <= 15 && s_.phone.size() < 10 ? QStringLiteral("　") : CRLF;
    h += s_.phone + CRLF;
    h += QStringLiteral("收银员:　") + s_.operatorId + CRLF;
    h += QString(w, u'-') + CRLF;
    if (s_.printDiscount)
        h += page57 ? QStringLiteral("名称　单价　数量　折扣　金额")
                    : QStringLiteral("　　名称　单价　数量　折扣　金额");
    else
        h += page57 ? QStringLiteral("名称　单价　数量　金额")
                    : QStringLiteral("　　名称　　单价　　数量　　金额");
    // Ends without a line end; ReceiptText adds it where lines follow.
    return h;
}

QString ReceiptChannels::Lines(const QList<ReceiptLine>& Lines, bool PassThrough) const {
    const bool page57 = s_.devices.Is_PosPageSize57 != u"0";
    // The last figure, the net amount, has no width of its own. A price of 25.5 in a column of 6
    // prints as "25.5" and two blanks.
    const int a = page57 ? 6 : 8, b = page57 ? 5 : 7, c = PassThrough ? 7 : 5;
    QString out;
    for (const ReceiptLine& l : Lines) {
        out += l.name + CRLF;
        // The indent shrinks by two to make room for the discount column.
        out += QString(s_.printDiscount ? 6 : 8, u' ');
        out += Padded(ReceiptNumber(l.price), a);
        out += Padded(QString::number(l.qty), b);
        if (s_.printDiscount)
            out += Padded(ReceiptDiscount(l.discount), c);
        out += ReceiptNumber(l.net) + CRLF;
    }
    return out;
}

QString ReceiptChannels::Summary(const ReceiptSale& v) const {
    // The fee is part of what is due and so lowers the discount shown: list 100, sale 80 and fee 5
    // give 85.00 due and 15.00 discount.
    const double due = v.sumSPre + v.otherFee;
    QString s = QString(width(), u'-') + CRLF;
    s += QStringLiteral("总数:　") + QString::number(v.bookSum) + QStringLiteral("　品种:　") +
         QString::number(v.recNum) + CRLF;
    s += QStringLiteral("应收:　") + Fixed2(due) + QStringLiteral("　折扣:　") + Grouped2(v.listTotal - due) +
         CRLF;
    s += QStringLiteral("付款:　") +
         (v.cashText.trimmed().isEmpty() ? Fixed2(v.sumSPre) : v.cashText.trimmed()) +
         QStringLiteral("　找赎:　") + v.changeText.trimmed() + CRLF + CRLF;
    s += QStringLiteral("单号:　") + v.orderNo + CRLF;
    s += v.printedAt.toString(QStringLiteral("yyyy-MM-dd  hh:mm:ss")) + CRLF + CRLF;
    return s;
}

QString ReceiptChannels::MemberBlock(const ReceiptSale& v) const {
    if (v.memberNo.trimmed().isEmpty())
        return {};
    QString m = QStringLiteral("会员编号:　") + v.memberNo.trimmed() + QStringLiteral("　积分:　") +
                Fixed2(v.points) + CRLF;
    if (!s_.printPreMoney)
        return m;
    // Type "1" details how the balance was used, type "0" shows only what is left, and another
    // value prints neither.
    if (s_.preMoneyType == u"1") {
        if (v.sumSPre > 0 && v.preMoneyShownText != u"0.00") {
            const double p = v.preMoneyShownText.toDouble();
            const double t = v.sumSPre + v.otherFee;
            m += QStringLiteral("预收款处理:　") + CRLF + QStringLiteral("原余额:") + v.preMoneyShownText +
                 QStringLiteral(" 现余额:") + Fixed2(v.preMoney) + CRLF;
            // The balance covers what it can and the rest is paid on top. With 30.00 shown and 50
            // due, 30.00 is deducted and 20.00 added; with 80.00 shown, 50.00 is deducted and
            // nothing added.
            m += p <= t ? QStringLiteral("本单扣除:") + v.preMoneyShownText + QStringLiteral(" 本单补交:") +
                              Fixed2(t - p)
                        : QStringLiteral("本单扣除:") + Fixed2(t) + QStringLiteral(" 本单补交:　0.00");
            m += CRLF;
        }
    } else if (s_.preMoneyType == u"0") {
        m += QStringLiteral("预收款余额:　") + Fixed2(v.preMoney) + CRLF;
    }
    return m;
}

QString ReceiptChannels::PreparedTail() const {
    const QString tail = s_.tailMemo;
    if (tail.trimmed().isEmpty())
        return {};
    if (!tail.contains(u'|'))
        return core::CenterText(width(), tail) + CRLF;
    QString out;
    // Empty pieces are kept, so two bars in a row still give a line of their own. The limit of 100
    // characters applies to split pieces, not to a tail without bars.
    for (const QString& piece : tail.split(u'|'))
        out += core::CenterText(width(), piece.left(100)) + CRLF;
    return out;
}

QString ReceiptChannels::SerialLine(const ReceiptLine& l) const {
    const bool disc = s_.printDiscount;
    // The name goes out in printer codes, then FS and "." return the printer to ASCII mode for the
    // figures.
    QString out = QStringLiteral("\r") + core::ToPrinterCodes(l.name) + CRLF + QChar(0x1C) + u'.';
    out += Padded(l.isbn, disc ? 15 : 16) + Padded(ReceiptNumber(l.price), disc ? 6 : 8) +
           Padded(QString::number(l.qty), disc ? 5 : 7);
    if (disc)
        out += Padded(ReceiptDiscount(l.discount), 5);
    return out + ReceiptNumber(l.net) + CRLF;
}

QString ReceiptChannels::ReceiptText(const ReceiptSale& v, Channel Which) const {
    const QString body = Lines(v.lines, Which == Channel::PassThrough) + Summary(v) + MemberBlock(v);
    switch (Which) {
    case Channel::PassThrough: {
        // The pass-through tail goes out as stored, neither centred nor split at "|".
        QString t = Head() + CRLF + body + s_.tailMemo;
        for (int i = 0; i < s_.tailMax; ++i)
            t += CRLF;
        return t;
    }
    case Channel::Parallel:
        // In this mode the paper already carries the head from the receipt before, so the text
        // starts with the lines and ends with the head for the next one.
        if (s_.devices.Is_PosPageTailHead == u"1")
            return CRLF + body + PreparedTail() + CRLF + Head();
        return Head() + CRLF + body + PreparedTail() + CRLF.repeated(6);
    case Channel::TextJob:
        return Head() + CRLF + body + PreparedTail() + CRLF + CRLF.repeated(6);
    // Serial and the print window have no single text here; the serial closing comes from
    // SerialClosing.
    default:
        return {};
    }
}

// Holds no book lines, since those were sent one by one before it. ESC "i" comes last, after the
// head, to cut the paper.
QString ReceiptChannels::SerialClosing(const ReceiptSale& v) const {
    // The member's points and prepaid balance as on every other channel: a member paying from
    // prepaid money at a serial printer would otherwise never see what is left.
    return Summary(v) + MemberBlock(v) + core::ToPrinterCodes(core::CenterPadText(width(), s_.tailMemo)) +
           CRLF.repeated(s_.subTitle.isEmpty() ? 2 : 3) + Head() + QChar(0x1B) + u'i';
}

// The result tells whether the channel was handled here, not whether the paper came out: a failed
// write still returns true.
bool ReceiptChannels::Print(const ReceiptSale& Sale, const ReceiptLine* LastLine,
                            core::PosPortNotices* Notices, const std::function<void()>& AskSecondCopy) const {
    const core::PosDeviceSettings& d = s_.devices;
    const core::ReceiptOutput out(d.Is_PosPrnPort, Notices);
    // Runs before the channel is chosen, so this drawer opens for the print window as well.
    if (drawerOnDisplay())
        out.Pulse(d.Is_MoneyBoxPort);
    const bool twice = d.Is_PrnSaleDouble == u"1";
    // The callback only announces the copy; the text is printed whatever happens in it, and also
    // when no callback is given.
    auto secondCopy = [&](const QString& text) {
        if (AskSecondCopy)
            AskSecondCopy();
        out.Print(text);
    };
    switch (channel()) {
    case Channel::PrintWindow:
        return false;
    case Channel::PassThrough:
        // The drawer opens only after the text was accepted, as a second write to the same port.
        if (out.Print(ReceiptText(Sale, Channel::PassThrough)) && drawerOnPrinter())
            out.Pulse(d.Is_PosPrnPort);
        return true;
    case Channel::Serial:
        // Must go before the closing, or the last book would print below the totals.
        if (LastLine)
            PrintLine(*LastLine, Notices);
        if (drawerOnPrinter())
            out.Pulse(d.Is_PosPrnPort);
        out.Print(SerialClosing(Sale));
        return true;
    case Channel::Parallel: {
        if (drawerOnPrinter())
            out.Pulse(d.Is_MoneyBoxPort);
        const QString text = ReceiptText(Sale, Channel::Parallel);
        if (out.Print(text) && twice)
            secondCopy(text);
        return true;
    }
    case Channel::TextJob: {
        const QString text = ReceiptText(Sale, Channel::TextJob);
        // The pulse travels inside the print job. The second copy is sent without it, so the
        // drawer is not opened twice.
        if (out.Print(text, drawerOnPrinter() ? core::DrawerPulse() : QByteArray()) && twice)
            secondCopy(text);
        return true;
    }
    }
    return true;
}

// Does not check the channel: call it only when channel() is Serial, because the text carries
// serial printer codes.
void ReceiptChannels::PrintLine(const ReceiptLine& Line, core::PosPortNotices* Notices) const {
    core::ReceiptOutput(s_.devices.Is_PosPrnPort, Notices).Print(SerialLine(Line));
}

void ReceiptChannels::OpenDrawer(core::PosPortNotices* Notices) const {
    const core::PosDeviceSettings& d = s_.devices;
    if (!d.Ib_UseMoneyBox)
        return;
    const core::ReceiptOutput out(d.Is_PosPrnPort, Notices);
    // Only the two job-type ports reach the drawer through the printer's port; the other cases use
    // the drawer port.
    if (drawerOnPrinter() && out.port() == core::ReceiptPort::TextJob)
        out.OpenDrawer(d.Is_PosPrnPort, "\r\n");
    else if (drawerOnPrinter() && out.port() == core::ReceiptPort::PassThrough)
        out.OpenDrawer(d.Is_PosPrnPort, {}, false); // the drawer's own job: a failure of it is not reported
    else
        out.OpenDrawer(d.Is_MoneyBoxPort);
}

// Sends the cut on whatever port is set, without looking at the channel.
void ReceiptChannels::Cut(core::PosPortNotices* Notices) const {
    core::ReceiptOutput(s_.devices.Is_PosPrnPort, Notices).Cut();
}

} // namespace retail
