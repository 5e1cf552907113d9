#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Dataset;
}

namespace accounts {

// What the receivables and payables list asks for.
struct ReceivablesCriteria {
    QString side = QStringLiteral("C"); // C customers (wq_sell S, C, F) or P suppliers (wq_loading I, B, E)
    QString storeNo;
    int clientId = 0;              // one partner; 0 all
    std::optional<QDateTime> from; // exclusive
    std::optional<QDateTime> to;   // the first instant after the period
    QString nameMatch, matchMode;  // 名称模糊查询 and the mode of the match box
    QString department, memberClass, ffMan, busiman;
    bool preMoney = false; // 预收预付参与合计
    bool otherFee = false; // 其它费用参与合计
    bool fstOrder = false; // 期初单据参与合计
    QString sortBy;        // 编号, 名称, 退货未结款; anything else 未结款
    bool ascending = false;
};

// The four statements of the list, every typed value bound. The open-order one gives one row per
// partner (id, name, tmoney_no, tbackmoney_no, pre_money, other_fee, fst_moneyno, tsubmoney_no and
// the partner fields); the others give id, the partner fields and amount per partner.
core::SqlCondition OpenOrderSql(const ReceivablesCriteria& c);
core::SqlCondition PrepaidSql(const ReceivablesCriteria& c);
core::SqlCondition FeesBookedSql(const ReceivablesCriteria& c, int feePayId);
core::SqlCondition FeesSettledSql(const ReceivablesCriteria& c);

// Runs the statements into the list: the open orders, then the prepaid balances and the fees
// merged by partner (a partner without orders appended), and 未结款合计 per row.
void RunReceivables(const ReceivablesCriteria& c, db::Dataset& list);

} // namespace accounts
