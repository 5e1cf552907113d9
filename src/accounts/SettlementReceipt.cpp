/*
 * Turns finished settlement rows into receipt text in three layouts and derives the printer and
 * drawer ports from the device settings. ReceiptA also takes a port name, which decides how its
 * text is cut into calls and how the paper is fed at the end. ReceiptA and ReceiptB treat the last
 * row as the total and print it in a block of its own, so the caller must keep it last; ReceiptC
 * prints the rows all alike. No state is kept from one call to the next.
 */
#include "accounts/SettlementReceipt.h"

#include "core/PosDevice.h"

#include <QLocale>

namespace accounts {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Money(double v) {
    // Fixed to US English so that the workstation's own locale has no influence: 1234.5 gives
    // "1,234.50".
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(v, 'f', 2);
}

QString Coded(const QString& text) {
    return core::ToPrinterCodes(text);
}

QString Day(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QString Time(const QDateTime& t) {
    return t.toString(QStringLiteral("hh:mm:ss"));
}

QString Now(const ReceiptHead& h) {
    return h.printed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString SettlementPrinterPort(const core::PosDeviceSettings& Devices) {
    return Devices.IB_UseComPrinter ? Devices.Is_PosPrnPort.toUpper() : QString();
}

QString SettlementDrawerPort(const core::PosDeviceSettings& Devices) {
    if (!Devices.Ib_UseMoneyBox)
        return {};
    // For type "0" the printer's port is returned without looking at IB_UseComPrinter, so it can
    // be set while SettlementPrinterPort gives an empty string.
    if (Devices.Is_BoxDrvType == u"0")
        return Devices.Is_PosPrnPort.toUpper();
    return Devices.Is_MoneyBoxPort == u"LPT" ? QStringLiteral("USB") : Devices.Is_MoneyBoxPort;
}

QStringList ReceiptA(const std::vector<SettlementRow>& rows, const ReceiptHead& h, int width,
                     const QString& port) {
    const bool narrow = width == 30;
    const QString dash(narrow ? 31 : 40, u'-');
    // The three-argument arg fills the places in one pass, so a "%2" inside a store number would
    // stay plain text.
    QString head = QStringLiteral("\r") + Coded(core::CenterText(width, h.company)) + kCrLf +
                   Coded(core::CenterText(width, h.title)) + kCrLf +
                   (narrow ? QStringLiteral("店号:%1 收银员:%2 机号:%3")
                           : QStringLiteral("店号: %1    收银员: %2    机号: %3"))
                       .arg(h.storeNo, h.operatorId, h.machineNo) +
                   kCrLf + Coded(QStringLiteral("起始日期：") + Day(h.from) + u' ' + Time(h.from)) + kCrLf +
                   Coded(QStringLiteral("结束日期：") + Day(h.to) + u' ' + Time(h.to)) + kCrLf +
                   Coded(QStringLiteral("打印日期：") + Now(h)) + kCrLf + Coded(dash) + kCrLf +
                   Coded(QStringLiteral("　　　　类别　　　　金额")) + kCrLf;
    const bool oneCall = port == u"LPT1" || port == u"LPT";
    QStringList calls;
    QString text = head;
    // The last row is the total and stays out of the body. Testing for empty first keeps the
    // unsigned size from wrapping.
    const size_t body = rows.empty() ? 0 : rows.size() - 1;
    for (size_t i = 0; i < body; ++i) {
        const QString& name = rows[i].className;
        // The padding counts characters, not printed columns: a name of 4 gets 14 spaces, one of
        // 18 or more gets none. The control sequence is joined on after Coded has run over the
        // name.
        text += Coded(name) + QStringLiteral("\x1c.") +
                QString(std::max<qsizetype>(0, 18 - name.size()), u' ') + Money(rows[i].moneyS) + kCrLf;
        // The cut falls after the eighth body row: with 9 body rows the second call holds the
        // ninth and the total. With 7 or fewer there is no cut and one call carries everything.
        if (!oneCall && i == 7) {
            calls << text;
            text.clear();
        }
    }
    if (!rows.empty()) {
        const SettlementRow& total = rows.back();
        // A null discount converts to 0 and prints as "0.00".
        text += Coded(dash) + kCrLf + Coded(QStringLiteral("应收：") + Money(total.moneyM)) +
                Coded(QStringLiteral("　折扣：") + Money(total.discount.toDouble())) + kCrLf +
                Coded(QStringLiteral("实收：") + Money(total.moneyS)) +
                Coded(QStringLiteral("　备用金：") + h.floatText) + kCrLf +
                Coded(QStringLiteral("无交易开箱：") + QString::number(h.drawerCount)) + kCrLf;
    }
    // The test is case-sensitive, so the port has to arrive in capitals, as SettlementPrinterPort
    // returns it.
    if (port.startsWith(QStringLiteral("COM")))
        text += kCrLf.repeated(24) + QStringLiteral("\x1bi\r");
    else
        text += kCrLf.repeated(5);
    calls << text;
    return calls;
}

QStringList ReceiptB(const std::vector<SettlementRow>& rows, const ReceiptHead& h) {
    QStringList lines{
        core::CenterText(20, h.company),
        core::CenterText(20, h.title),
        QStringLiteral("店号：%1　　收银员：%2　　机号：%3").arg(h.storeNo, h.operatorId, h.machineNo),
        QStringLiteral("起始日期：") + Day(h.from) + u' ' + Time(h.from),
        QStringLiteral("结束日期：") + Day(h.to) + u' ' + Time(h.to),
        QStringLiteral("打印日期：") + Now(h),
        QString(40, u'-'),
        QStringLiteral("　　　　类别　　　　 金额")};
    // Written as i + 1 < size because size - 1 would wrap to a huge bound when there are no rows.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        lines << rows[i].className + QString(std::max<qsizetype>(0, 21 - rows[i].className.size()), u' ') +
                     Money(rows[i].moneyS);
    lines << QString(40, u'-');
    if (!rows.empty()) {
        const SettlementRow& total = rows.back();
        lines << QStringLiteral("应收：") + Money(total.moneyM) + QStringLiteral("　折扣：") +
                     Money(total.discount.toDouble())
              << QStringLiteral("实收：") + Money(total.moneyS) + QStringLiteral("　备用金：") + h.floatText
              << QStringLiteral("无交易开箱：") + QString::number(h.drawerCount);
    }
    for (int i = 0; i < 20; ++i)
        lines << QString();
    // The closing mark comes after the blank lines, so the list ends in a line that is not empty.
    lines << QStringLiteral("。");
    return lines;
}

QString ReceiptC(const std::vector<SettlementRow>& rows, const ReceiptHead& h, int width, bool plain) {
    QString text = kCrLf + kCrLf + core::CenterText(width, h.title) + kCrLf + kCrLf;
    if (h.operatorName)
        text += QStringLiteral("  操作员：") + *h.operatorName + kCrLf;
    text += QStringLiteral("起始日期：") + Day(h.from) + u' ' + Time(h.from) + kCrLf +
            QStringLiteral("结束日期：") + Day(h.to) + u' ' + Time(h.to) + kCrLf +
            QStringLiteral("打印日期：") + Now(h) + kCrLf + QString(width, u'-') + kCrLf;
    for (const SettlementRow& r : rows)
        text += r.className + QStringLiteral("：") +
                (plain ? QString::number(r.moneyS, 'f', 2) : Money(r.moneyS)) + kCrLf;
    return text + kCrLf.repeated(4);
}

} // namespace accounts
