#pragma once

#include "accounts/Settlement.h"
#include "core/PosDeviceSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace accounts {

// The ports the settlement prints and opens the drawer on, from the workstation's devices: the
// receipt printer's port in capitals ("LPT" counting as "USB"), empty without a receipt printer;
// the drawer's port the same on the printer, the customer display's as stored otherwise (a bare
// "LPT" again counting as "USB"), empty without a drawer.
QString SettlementPrinterPort(const core::PosDeviceSettings& Devices);
QString SettlementDrawerPort(const core::PosDeviceSettings& Devices);

// What the receipts print above and below the rows.
struct ReceiptHead {
    QString company, title, storeNo, operatorId, machineNo;
    QDateTime from, to, printed;
    std::optional<QString> operatorName; // 业务员 ticked
    QString floatText;                   // 备用金 as typed
    int drawerCount = 0;                 // openings without a sale
};

// Receipt A (类别零售 through the port): the text of each call. On "LPT1" and "LPT" one call;
// elsewhere the head and the first 8 rows go first and the rest follows in a second call.
QStringList ReceiptA(const std::vector<SettlementRow>& rows, const ReceiptHead& h, int width,
                     const QString& port);
// Receipt B (类别零售 on the print queue): its lines.
QStringList ReceiptB(const std::vector<SettlementRow>& rows, const ReceiptHead& h);
// Receipt C (零售): the text; amounts as "0.00" when plain is set ("USB1").
QString ReceiptC(const std::vector<SettlementRow>& rows, const ReceiptHead& h, int width, bool plain);

} // namespace accounts
