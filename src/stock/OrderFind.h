#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace stock {

// One entry of the order query's kind list: the order type letter it lists, the partner type
// of its partner lookup ("" keeps the former one), its tables, the right to query it and the
// right to change its documents.
struct OrderFindKind {
    int no = 0;
    QString caption;
    QString ctype;
    QString partner;
    QString table;
    QString memoTable;
    QString right;
    // Opening a document, renumbering and merging its lines. Vouchers and voided kinds name
    // ORDERCANCEL_MODI, which no operator holds.
    QString modifyRight;
};

inline constexpr int kOrderFindKindCount = 18;
const OrderFindKind& OrderFindKindOf(int no);
// The kind's modifyRight; ORDERCANCEL_MODI for a number outside the list.
QString OrderFindModifyRight(int no);
bool IsVoucherKind(int no); // 2, 4, 11, 12, 16, 17
bool IsVoidedKind(int no);  // 13, 14
// Kinds whose lists sort by a column title: the order kinds without the voided ones.
bool IsSortableKind(int no);

// What the operator set on the window; an empty text sets no condition.
struct OrderFindCriteria {
    int kind = 0;
    QString storeNo;          // the store queried
    bool storeLimited = true; // the store condition applies (分店 ticked, single store, ...)
    bool storeTicked = false; // 分店 ticked (voucher kinds limit the store only then)
    bool sharedClients = false;
    bool partnerTicked = false;
    int clientId = 0;
    QString orderNo, orderNoMin, orderNoMax, respNo, clientOno;
    int stsKeyId = -1, modeKeyId = -1;
    QString transFlag; // "" none, "未传" -> '0', any other text -> '1'
    QString sentMode, operatorName, salesman;
    bool fromTicked = true, toTicked = true;
    QDateTime from, to; // to: the first instant after the period (core::PeriodEnd)
    QString matchMode = QStringLiteral("模糊查询");
    QString department, memberClass, ffMan, taxNo, clientClass, clientName;
    bool qryAddMesg = false;
    QString addMesg, addMesg1, addMesg2, province;
    QString onlySelfMan; // the operator's name when only his own partners are listed
    QString isPrint, moneyNo, isInvoice;
    bool otherFeeNotZero = false, netOrder = false, withBack = false;
    QString remark, payOrder;
    QString orderBy = QStringLiteral("a.order_date");
    QString orderSeq = QStringLiteral(" desc");
    QString memoSeq = QStringLiteral(" asc");
    bool memoBySelfClass = false; // lines by self class and number instead of line number
};

// Whether the header query keeps to the one store of the criteria: the voucher kinds when 分店 is
// ticked, the order kinds also when the partner, kept per store, limits them.
bool OrderFindKeepsToItsStore(const OrderFindCriteria& c);

struct OrderFindSql {
    core::SqlCondition list;   // headers, ordered
    core::SqlCondition totals; // one row: ORDER_NUM and the sums over the same conditions
    QString lines;             // lines of one order: :pr_store_no, :pr_order, ordered
    QString queryMemoTmp;      // the lines' column list through the where clause, unordered
};

OrderFindSql BuildOrderFindSql(const OrderFindCriteria& c);

// The expression a header or line column is selected from, for sorting by its title; empty
// when the column cannot sort the list.
QString HeaderSortExpression(int kind, const QString& field, bool withBack);
QString LineSortExpression(int kind, const QString& field);

// The operator-group rule: may the operator with id Operator open documents made by Maker?
bool SameOperatorGroup(const QString& Maker, const QString& Operator);

} // namespace stock
