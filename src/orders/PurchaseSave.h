#pragma once

#include "core/OrderLines.h"
#include "orders/ConversionSources.h"
#include "orders/PurchaseLines.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace orders {

// The database work of the purchase-side order window: saving an order (I, B, X, L) and
// converting a saved order into another (X into I, a sales return C or K into B). Each runs in
// one transaction through the document writer, with its retry on a conflict with another
// workstation; a failure leaves nothing behind and the window's datasets as they were.

// One stock movement of a save.
struct PurchaseStockMove {
    int bookId = 0;
    int libNo = 0;
    int qty = 0;
    QString op; // "+" or "-"
    QString position;
    bool leavesLine = false; // undoes a stored line moved out of this warehouse (core::StockMove)
    bool operator==(const PurchaseStockMove&) const = default;
};

// The movements that the change log of a purchase order's lines asks for: every added, changed
// and deleted line, the issuing warehouse (tempnumber) of a transfer included. isNew: the order
// is being saved for the first time. A transfer's stored originnumber is the quantity last moved
// out of its issuing warehouse.
std::vector<PurchaseStockMove> PurchaseStockMoves(const db::Dataset& lines, const QString& kind, bool isNew);

// What the save needs besides the two datasets (which the window has prepared: numbers, header
// values, line values).
struct PurchaseSaveOrder {
    QString kind;
    bool isNew = true;
    QString storeNo; // Is_StoreNO
    QString orderNo;
    int clientId = 0;
    bool partnerChanged = false;
    double addSellDisc = 0; // If_AddSellDisc
    PurchaseSettings settings;
    bool oldSettled = false;
    bool newSettled = false;
    bool clearEditMark = false;
    QDateTime loadedOrderDate;    // of a changed order: recosting before the last costing
    ConversionSources covSources; // sources of lines handed over by the conversion window
    // Generates the distribution pending in the distribution window, after the stock-in's own
    // stock and inside the save's transaction. Empty while no distribution is pending.
    std::function<void(db::Connection&)> pendingDistribution;
};

// Writes header and lines and every effect of the save in one transaction; afterCommit runs once
// everything is stored and the datasets show it.
void SavePurchaseOrder(db::Dataset& header, db::Dataset& lines, const PurchaseSaveOrder& order,
                       const std::function<void()>& afterCommit);

// --- conversion -----------------------------------------------------------------------------

struct ConversionLine {
    int sourceSeqNo = 0; // 0 for a line added in the window
    int outstanding = 0; // the source line's book_num as loaded (X)
    int quantity = 0;    // what the new order takes (arrived quantity; the return's quantity)
    int bookId = 0;
    int libNo = 0;
    QString libPosition;
    double price = 0, discount = 1, exchRate = 0;
    QString isbn, bookName, publish, remark, addMesg, inMode;
    int packNum = 0;
};

struct PurchaseConversion {
    QString sourceKind; // X, C or K
    QString sourceStoreNo;
    QString sourceOrderNo;
    QString targetKind; // I or B
    QString storeNo;    // Is_StoreNO
    int clientId = 0;
    QString sendMode;
    double fee = 0;
    int modeId = -1;
    bool settled = false;
    QString cashText; // 付出 as typed
    QDateTime toDate;
    QString respNo, remark, salesman;
    QList<ConversionLine> lines;
};

struct ConversionResult {
    QString orderNo;
    int lineCount = 0;
    QStringList excessBooks; // X: books that arrived above the outstanding quantity
};

// Converts: numbers the new order, then in one transaction re-checks the source, writes the new
// header and lines, moves stock, lowers the X lines (never below 0, each only while it still
// holds what is taken off) and closes the X order when nothing is left, or marks the sales
// return converted (sts '2', resp_no = the new order); log and voucher with it. A source already
// converted throws a DbError with "已转为过进货单，不能再转。".
ConversionResult ConvertPurchaseOrder(const PurchaseConversion& conv);

} // namespace orders
