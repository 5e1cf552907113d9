#pragma once

#include <QString>

namespace core {

// The point-of-sale devices of this workstation as its registry values set them: the receipt
// printer, the cash drawer and the customer display. The till, the rental counter, the cashier's
// settlement and the stock check read them here when they open; a value left empty is stored with
// its default, as every registry read does.
struct PosDeviceSettings {
    QString PosDisplay = QStringLiteral("0"); // POS_DISPLAY: "1" on a station with a customer display
    bool IB_UseComPrinter = false;            // POS_COMPRINTER: a receipt printer is attached
    // POS_PRNPORT as stored (blanks trimmed); a stored "LPT" (any case) counts as "USB".
    QString Is_PosPrnPort = QStringLiteral("LPT1");
    QString Is_PrinterName; // POS_PRNTERINDEX: the print queue of "USB1", empty for the default
    // POS_PAGESIZE57, POS_PAGETAILHEAD and POS_FIXPRNWIDTH count only with a receipt printer.
    QString Is_PosPageSize57 = QStringLiteral("0");
    QString Is_PosPageTailHead = QStringLiteral("0");
    int Ii_FixPrnWidth = 40;   // 30 on 57 mm paper, unless POS_FIXPRNWIDTH names a positive width
    bool Ib_UsePosLed = false; // POS_CUSTLED
    QString Is_PosLedPort = QStringLiteral("COM1"); // POS_CUSTLEDPORT, kept only with a display
    bool Ib_UseMoneyBox = false;                    // POS_MONEYBOX
    // With a drawer: "0" when it hangs on the receipt printer (POS_LEDDRVTYPE "打印驱动"), "1" on
    // the customer display; its port is then the printer's or the display's (POS_CUSTLEDPORT).
    QString Is_BoxDrvType = QStringLiteral("0");
    QString Is_MoneyBoxPort;
    QString Is_PrnSaleDouble = QStringLiteral("0"); // POS_PRNDOUBLE: "1" prints the receipt twice

    static PosDeviceSettings Read();
    // POS_PRNTERINDEX as it stands now (empty when unset): the print jobs look it up as each one
    // goes out.
    static QString PrintQueue();

    // A receipt printer on a serial port prints each line as the book comes in.
    bool SerialReceiptPrinter() const;
    // The paper's width in characters by its size alone (30 on 57 mm paper, else 40).
    int PaperWidth() const { return Is_PosPageSize57 != u"0" ? 30 : 40; }
};

} // namespace core
