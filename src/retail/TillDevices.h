#pragma once

#include <QString>

namespace retail {

// The point-of-sale devices of this workstation, read from the registry when a till is created
// (a value left empty is stored with its default).
struct TillDeviceSettings {
    QString PosDisplay = QStringLiteral("0"); // POS_DISPLAY
    bool IB_UseComPrinter = false;            // POS_COMPRINTER
    QString Is_PosPrnPort = QStringLiteral("LPT1");
    QString Is_PrinterName;
    QString Is_PosPageSize57 = QStringLiteral("0");
    QString Is_PosPageTailHead = QStringLiteral("0");
    int Ii_FixPrnWidth = 40;
    bool Ib_UsePosLed = false; // POS_CUSTLED
    QString Is_PosLedPort = QStringLiteral("COM1");
    bool Ib_UseMoneyBox = false; // POS_MONEYBOX
    QString Is_BoxDrvType = QStringLiteral("0");
    QString Is_MoneyBoxPort;
    QString Is_PrnSaleDouble = QStringLiteral("0");

    static TillDeviceSettings Read();
    // A receipt printer on a serial port prints each line as the book comes in.
    bool SerialReceiptPrinter() const;
};

} // namespace retail
