#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace accounts {

// The two kinds of opening-balance order: header-only orders that carry what a partner owed or
// was owed when the books were started here.
struct OpeningKind {
    QString ctype;       // F or E
    QString name;        // 期初批销单, 期初进货单
    QString partnerKind; // C or P
    QString table;       // wq_sell or wq_loading
    QString queryRight;
    QString deleteRight;
};
const std::vector<OpeningKind>& OpeningKinds();
const OpeningKind& OpeningKindOf(const QString& ctype); // F for anything but E

// An amount as typed (digits, one "-" in front, one "."); nullopt when it is no number.
std::optional<double> ParseTypedAmount(const QString& text);

// The number of a new opening order: ORDERHEAD, the kind's own head when ORDERHEADSEL is "1",
// the order's own date as yyyymmdd and four digits of the kind's serial for that date.
QString NewOpeningOrderNo(const QString& ctype, const QDate& orderDate);

struct OpeningEntry {
    QString ctype;
    QString storeNo;
    int clientId = 0;
    QDateTime orderDate;
    int modeId = -1;
    double moneyM = 0, moneyS = 0, moneyNo = 0;
    QString remark;
    QString operatorName;
    // The order opened for change: its number, and its sts_time and money_no as loaded.
    QString changingOrderNo;
    QVariant loadedStsTime;
    QVariant loadedMoneyNo;
};

// Inserts a new order (returning its number) or changes the opened one, with its log row, in one
// transaction. A change finds the order only while its sts_time and money_no are as loaded: an
// order changed or settled meanwhile throws core::DocumentChangedError naming what happened.
QString SaveOpeningOrder(const OpeningEntry& e);

// What the list of opening orders asks for.
struct OpeningListCriteria {
    QString ctype;
    QString storeNo;
    int clientId = 0; // 0: every partner
    std::optional<QDateTime> from, to;
    int modeId = -1; // -1: any pay mode
};
// The list (partner name, store_no, order_no, ctype, client_id, mode_id, mode_name, money_m,
// money_s, money_no, order_date, remark, sts_time) ordered by order date; and the sum of money_s
// over the same orders.
core::SqlCondition OpeningOrderListSql(const OpeningListCriteria& c);
core::SqlCondition OpeningOrderSumSql(const OpeningListCriteria& c);

// Deletes the orders (of the store and kind) each with its log row "删除" + kind name.
void DeleteOpeningOrders(const QString& ctype, const QString& storeNo, const QStringList& orderNos);

} // namespace accounts
