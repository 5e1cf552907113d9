/*
 * Builds the struct in one pass over the registry values, each with its default. Later fields lean
 * on earlier ones: the print width on the page size, the drawer's port on the printer's or the
 * display's.
 */
#include "core/PosDeviceSettings.h"

#include "core/Settings.h"

namespace core {

namespace {

// Trimming lets the exact comparisons below hold for a value stored with blanks around it.
QString reg(const char* name, const QString& defaultValue) {
    return RegValue(QLatin1String(name), defaultValue, QStringLiteral("0")).trimmed();
}

} // namespace

PosDeviceSettings PosDeviceSettings::Read() {
    PosDeviceSettings d;
    d.PosDisplay = reg("POS_DISPLAY", QStringLiteral("0"));
    d.IB_UseComPrinter = reg("POS_COMPRINTER", QStringLiteral("0")) != u"0";
    d.Is_PosPrnPort = reg("POS_PRNPORT", QStringLiteral("LPT1"));
    // Matches the bare name only: "lpt" becomes "USB", while "LPT1" stays as it is.
    if (d.Is_PosPrnPort.compare(QStringLiteral("LPT"), Qt::CaseInsensitive) == 0)
        d.Is_PosPrnPort = QStringLiteral("USB");
    d.Is_PrinterName = PrintQueue();
    if (d.IB_UseComPrinter) {
        d.Is_PosPageSize57 = reg("POS_PAGESIZE57", QStringLiteral("0"));
        d.Is_PosPageTailHead = reg("POS_PAGETAILHEAD", QStringLiteral("0"));
        // PaperWidth tests the page size, so that must be read first. A stored "48" then replaces
        // the 30 or 40; "0", a negative number or non-numeric text leaves it.
        d.Ii_FixPrnWidth = d.PaperWidth();
        bool ok = false;
        const int fixed = reg("POS_FIXPRNWIDTH", QStringLiteral("0")).toInt(&ok);
        if (ok && fixed > 0)
            d.Ii_FixPrnWidth = fixed;
    }
    d.Ib_UsePosLed = reg("POS_CUSTLED", QStringLiteral("0")) != u"0";
    // Read even without a display, because the drawer below may take this port.
    const QString ledPort = reg("POS_CUSTLEDPORT", QStringLiteral("COM1"));
    if (d.Ib_UsePosLed)
        d.Is_PosLedPort = ledPort;
    d.Ib_UseMoneyBox = reg("POS_MONEYBOX", QStringLiteral("0")) != u"0";
    if (d.Ib_UseMoneyBox) {
        const bool onPrinter = reg("POS_LEDDRVTYPE", QStringLiteral("打印驱动")) == u"打印驱动";
        d.Is_BoxDrvType = onPrinter ? QStringLiteral("0") : QStringLiteral("1");
        d.Is_MoneyBoxPort = onPrinter ? d.Is_PosPrnPort : ledPort;
    }
    d.Is_PrnSaleDouble = reg("POS_PRNDOUBLE", QStringLiteral("0"));
    return d;
}

QString PosDeviceSettings::PrintQueue() {
    // "*" reads without storing a default: an unset queue stays unset.
    const QString name = reg("POS_PRNTERINDEX", QStringLiteral("*"));
    return name == u"*" ? QString() : name;
}

bool PosDeviceSettings::SerialReceiptPrinter() const {
    return IB_UseComPrinter && Is_PosPrnPort.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive);
}

} // namespace core
