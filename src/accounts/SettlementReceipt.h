#pragma once

#include "accounts/Settlement.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace accounts {

// The workstation's receipt printer and cash drawer, as its registry values say.
struct PosSetup {
    bool useComPrinter = false; // POS_COMPRINTER
    QString prnPort;            // POS_PRNPORT; a stored "LPT" counts as "USB"
    bool page57 = false;        // POS_PAGESIZE57: 30 columns instead of 40
    bool useMoneyBox = false;   // POS_MONEYBOX
    QString boxDrvType;         // "0": drawer on the receipt printer; "1": on the customer display
    QString moneyBoxPort;

    static PosSetup Read();
    int width() const { return page57 ? 30 : 40; }
};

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
