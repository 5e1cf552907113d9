#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace stock {

// Category statistics (分类统计分析): the lines (or headers) of one document kind, or the current
// stock, totalled per category of the title, shelf position, operator, extra header field or
// date part.

// A document kind of the window's list.
struct ClassKind {
    QString name;        // as listed
    QString ctype;       // order kind letter; empty for the stock
    QString partnerType; // "P" or "C"; empty for the stock (the partner type stays as it was)
    QString lineTable, headerTable;
    QString right; // the query right; empty for the stock
};
constexpr int kClassKindCount = 9;
constexpr int kClassKindStock = 8;
// The kinds with cost and gross profit: sales returns and sales.
bool ClassKindHasProfit(int kind);
const ClassKind& ClassKindOf(int index);

// Which rows a grouping totals.
enum class GroupLevel { Lines, Headers };
struct Grouping {
    QString name; // as listed; the key column's title
    QString key;  // SQL expression over a (lines, headers or stock rows) and b (the title)
    GroupLevel level = GroupLevel::Lines;
    bool datePart = false;  // day, month or year: sorted by the key
    bool shelf = false;     // 货位号: the stock rows are read with their title only
    bool isbnClass = false; // shown as its WQ_ISBN word
};
// The groupings in list order, the two extra header fields under their display names.
QList<Grouping> ClassGroupings(const QString& extraField1Name, const QString& extraField2Name);

struct ClassTotalsCriteria {
    int kind = 3;
    Grouping grouping;
    QString storeNo;
    bool ofStore = true; // the store box ticked, or hidden with one store
    int libNo = 0;       // 0: every warehouse
    QDateTime from, to;  // invalid: not limited
    int clientId = 0;    // 0: every partner
    QString operatorName;
    QString publish, selfClass, bookClass, busiClass, media; // title conditions; empty: none
    bool perStoreIds = true; // MULTIBOOKIDTYPE "0": titles are joined by store too
    QString order;           // the sort clause: a column position, optionally " asc"/" desc"
};

struct ClassTotalsSql {
    core::SqlCondition grouped;
    core::SqlCondition totals;
};

// The grouped and totals statements; nullopt when the grouping has nothing to total (a header
// grouping over the stock).
std::optional<ClassTotalsSql> BuildClassTotalsSql(const ClassTotalsCriteria& c);

// The default sort: 实洋 descending, or the key for the date parts.
QString DefaultClassOrder(const Grouping& g);

} // namespace stock
