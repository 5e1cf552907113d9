#pragma once

#include "db/Dataset.h"

#include <QString>

namespace orders {

// The database work of changing only the discounts of a saved order (修改单据折扣). No widgets.

// The table pair of an order kind for the re-discount: purchase side (I, B, X, L) or sales side
// (S, C, Y, D, K); empty tables for any other kind.
struct DiscountTables {
    QString header; // wq_loading / wq_sell
    QString lines;  // wq_loadmemo / wq_sellmemo
    QString right;  // UPTLOADDISCOUNT_MODI / UPTSELLDISCOUNT_MODI
};
DiscountTables DiscountTablesOf(const QString& Kind);

// Why the order OrderNo of the header table in the current store may not be re-discounted now,
// or the empty text: no such order ("没有此单号!"), voided, audited, another operator's order
// (USEUPTORDERONLYBYSELF), held by another operator (USEORDERINUPTSTS), paid or invoiced. The
// order kind comes back in Kind. Rights are the caller's (they show their own message).
QString RediscountRefusal(const QString& HeaderTable, const QString& OrderNo, QString& Kind);

// The statements of the re-discount: the header takes net value, average discount, sts_time
// and the last changer, and its open and not-invoiced amounts move by the change of the net
// value from the stored row (recorded payments and invoices stay; X, L and Y keep 0); only a
// header still as loaded is found. A line takes discount, net value and extra text, and a line
// already sent is marked changed for sending again.
db::UpdateSql RediscountHeaderSql(const QString& HeaderTable);
db::UpdateSql RediscountLineSql(const QString& LineTable);

// Recalculates the current line from its discount: money_m = book_num x price, money_s =
// book_num x price x discount (not rounded).
void RecalcDiscountLine(db::Dataset& Lines);

// Writes the new discounts: header values from the lines (net value, average discount as
// shown to 3 places, 0 without a list value), header and changed lines, the cost detail rows of
// each changed line, the log "修改折扣" and the clearing of the order's edit mark, all in one
// transaction (retried on a conflict). A header changed elsewhere since it was loaded throws
// core::DocumentChangedError; any failure leaves the datasets' change logs as they were.
void SaveRediscount(db::Dataset& Header, db::Dataset& Lines, const QString& LineTable);

} // namespace orders
