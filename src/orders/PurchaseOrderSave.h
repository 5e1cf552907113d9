#pragma once

#include "orders/ConversionSources.h"
#include "orders/PurchaseLines.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace orders {

// What a purchase-side save (I, B, X, L) takes from the order window once its checks and
// questions are done.
struct PurchaseSaveInput {
    QString kind;
    QString opType; // "insert" (new order) or "update" (a saved order changed)
    QString storeNo;
    int clientId = 0;
    int modeId = -1;         // key_id of the pay mode chosen
    bool newSettled = false; // the pay mode chosen is settled at once
    QString cashText;        // 付出 as typed
    double otherFee = 0;
    QString sentMode;
    QString salesman;
    QString respNo;
    QString remark; // already without quotes
    QDateTime toDate;
    double addSellDisc = 0; // If_AddSellDisc
    PurchaseSettings settings;
    bool clearEditMark = false;   // a changed order drops the edit mark of this workstation
    ConversionSources covSources; // sources of lines handed over by the conversion window
    // Generates the distribution pending in the distribution window, after the stock-in's own
    // stock and inside the save's transaction. Empty while no distribution is pending.
    std::function<void(db::Connection&)> pendingDistribution;
};

struct PurchaseSaveResult {
    QString orderNo;
    QString clientOno;
};

// The work of saving a purchase-side order (header TQ_BookIn and lines TQ_BookInInfo of the order
// window; no widgets here): numbers a new order from the counters, stamps the lines (order,
// partner, sequence, times), fills the header from the input and the lines' totals, then writes
// header, lines and every effect in one transaction (SavePurchaseOrder) or nothing at all.
//
// The steps are apart so that the window can hold its own totals while the lines are stamped;
// run() does them all. On failure the datasets keep the order as the operator typed it (their
// change logs stay); a new order's next save drops the header left over and numbers afresh.
class PurchaseOrderSave {
public:
    PurchaseOrderSave(db::Dataset& header, db::Dataset& lines, PurchaseSaveInput input);

    // The order's numbers: fresh ones from the counters for a new order (a header left over from
    // a failed save is dropped), the stored ones for a changed order.
    const PurchaseSaveResult& number();
    // Stamps the lines and fills the header (numbered first when number() was not called).
    void prepare();
    // Writes everything in one transaction; afterCommit runs once the datasets show the saved
    // state.
    void save(const std::function<void()>& afterCommit = {});

    PurchaseSaveResult run(const std::function<void()>& afterCommit = {});

private:
    bool isNew() const { return in_.opType == u"insert"; }
    void stampLines(const QDateTime& now);
    void setHeaderValues(const QDateTime& now);

    db::Dataset& header_;
    db::Dataset& lines_;
    PurchaseSaveInput in_;
    PurchaseSaveResult result_;
    bool numbered_ = false;
    bool prepared_ = false;
    int loadedClient_ = 0;
    bool oldSettled_ = false;
    QDateTime loadedDate_;
};

} // namespace orders
