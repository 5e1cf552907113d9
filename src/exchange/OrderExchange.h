#pragma once

#include "exchange/TransContext.h"

#include <QString>

namespace exchange {

// The window's options the order routine reads.
struct OrderOptions {
    bool download = false; // Is_DownType "1": the other site is the source
    QString centreNo;      // Is_CenterNo
    QString useThirdPlatform = "0", upOrderOnlyAuthed = "0", upOrderOnlySts = "0", transGetLibPosition = "0",
            transFlagModeLoad = "0", transFlagModeSell = "0", libModeSel = "0", addMemberMoneys = "0",
            upCovOrderType = "0", upOrderBToC = "1", downOrderBook = "0", tmpMode = "0", tmpModeDesc = "0",
            storeMode = "0", transMode = "0", db2Trans = "0", db2LibSel = "1", downDistToIn = "0";
    QString lastDistMaxTime;         // Is_LastDistMaxTime
    int downClientId = 0;            // Ii_DownClientID
    int upProviderId = 0;            // Ii_UpProviderID
    QString descDbType = "Intrbase"; // MyDataBaseType: the clock of stock rows made at the other site
    int libNo = 1;                   // Gi_LibNo
};

// Orders (head and lines) of store: kind 0 sales-side and 1 purchase-side orders as they are,
// kind 2 purchase orders turned into sales orders and kind 3 sales orders turned into purchase
// orders of the partner standing for the other store. Each order goes in one transaction at the
// destination with its stock; its source head is flagged after that commit. A failing order
// ends the run (TransAbort) after its lines in the memo; the orders before it stay done. An
// order or voucher already at the destination (a run stopped before its flag) is flagged when
// it is there whole, and made again, its stock moved back first, when only part of it is.
void TransOrder(const TransContext& ctx, const OrderOptions& options, const QString& store, int kind);
// Payment and receipt vouchers of store, with the open amounts of the orders they settle.
void TransPay(const TransContext& ctx, const QString& store);

} // namespace exchange
