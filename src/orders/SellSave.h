#pragma once

#include "db/Dataset.h"
#include "orders/ConversionSources.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace orders {

// What a sales-side save takes from the order window once its checks and questions are done.
struct SellSaveInput {
    QString kind;   // S, C, Y, D or K
    QString opType; // "insert" (new order) or "update" (a saved order changed)
    QString storeNo;
    int clientId = 0;
    int modeId = 0;          // key_id of the pay mode stored (现金 for the walk-in client)
    bool newSettled = false; // the pay mode chosen is settled at once
    bool oldSettled = false; // the stored pay mode was (changed orders)
    QString cashText;        // 收取
    double otherFee = 0;
    int packNum = 0;
    QString sentMode;
    QString salesman;
    QString respNo;
    QString remark; // already without quotes
    QDateTime toDate;
    int recNum = 0;
    qint64 bookSum = 0;
    double moneyM = 0;
    double moneyS = 0;
    double discount = 0;            // the average discount as shown, 0 without a list value
    bool writeOriginNumber = false; // a changed Y order under ORDERCOVERTONLYAUTHED, still open
    ConversionSources covSources;   // sources of lines handed over by the conversion window
};

struct SellSaveResult {
    QString orderNo;
    QString clientOno;
    QString logText; // 新增批销单, 修改收订单, ...
    double cost = 0; // cost of the changed quantities of a costed order
};

// The database work of saving a sales-side order (header TQ_BookSell and lines TQ_BookSInfo of
// the order window; no widgets here). Numbers come from the counters first; then one transaction
// writes header and lines and all their effects — cost-record corrections, source marks, stock,
// cost of changed quantities, money_pf, log, automatic voucher, edit mark — or nothing at all.
//
// On failure the datasets keep the order as the operator typed it (their change logs stay), and
// the next save books it once. A saved order changed by another workstation since it was loaded
// is refused (core::DocumentChangedError naming who changed it).
class SellOrderSave {
public:
    SellOrderSave(db::Dataset& header, db::Dataset& lines, const SellSaveInput& input);

    // afterCommit runs once the datasets show the saved state (printing, window state); its
    // failure is reported and undoes nothing.
    SellSaveResult run(const std::function<void()>& afterCommit = {});

    // The statements of the two datasets (the insert, modify and delete of header and lines).
    static db::UpdateSql HeaderUpdateSql(const QString& kind);
    static db::UpdateSql LineUpdateSql(const QString& kind, bool newOrder, bool writeOriginNumber);

    // The log text of a save: "新增" or "修改" and the kind name.
    static QString LogText(const QString& kind, bool newOrder);

private:
    void numberOrder();
    void stampLines();
    void nameDistributionSource(int row);
    void setHeaderValues();
    void effects(db::Connection& c);
    bool isNew() const { return in_.opType != u"update"; }

    db::Dataset& header_;
    db::Dataset& lines_;
    SellSaveInput in_;
    SellSaveResult result_;
    bool partnerChanged_ = false;
    int maxSeqNo_ = 0;
};

} // namespace orders
