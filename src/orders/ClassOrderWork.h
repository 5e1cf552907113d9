#pragma once

#include "core/SqlText.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orders {

// The database work of the temporary orders (jx_classorder): the query, matching names to books
// and partners, saving under a temporary number, deleting, and turning the lines into customer
// orders. No widgets here; everything stays in the current store.

// A conversion, deletion or line figure the lines do not allow; nothing was written. The text is for the
// operator.
class ClassOrderRefused : public db::DbError {
public:
    explicit ClassOrderRefused(const QString& text) : db::DbError(text) {}
};

// The filters of "&Q查询"; an empty text or an unticked box adds nothing.
struct ClassOrderFilter {
    bool fromChecked = false;
    QDateTime from;
    bool toChecked = false;
    QDateTime to; // the first instant after the period (core::PeriodEnd)
    QString department;
    QString orderNo;
    bool clientChecked = false;
    int clientId = 0;
    bool bookNotIn = false;   // 书名不准确
    bool clientNotIn = false; // 单位名称不准确
    QString author;           // left match
    QString publish;
    QString covType; // "全部", "已转", "未转"
};

// The select of the lines with the calculated 码洋 and 实洋, in the current store, every value
// bound; OrderBy is a column of the grid (anything else sorts by department).
core::SqlCondition ClassOrderQuery(const ClassOrderFilter& Filter, const QString& OrderBy);

// The empty list the window starts with.
QString EmptyClassOrderSql();

// Insert, modify and delete of the line dataset; the insert stamps the server time.
db::UpdateSql ClassOrderUpdateSql();

// Keeps the calculated 码洋 and 实洋 of the current line in step with quantity, price and
// discount (empty price or quantity 0, empty discount 1).
void RecalcClassOrderLine(db::Dataset& Lines);

// "数据处理": a line without a book takes the book of this store with exactly its name and price
// (id, price, isbn, publish); a line without a partner takes the partner of this store of the
// type ("C" or "P") with exactly its name, 0 when there is none. Then every pending change is
// written in one transaction.
void MatchClassOrderNames(db::Dataset& Lines, const QString& PartnerType);

// "&S保存": lines without a number get one new temporary number (NewOrderNo("TEMP")), numbered
// 1, 2, ... in list order in the current store, and every pending change is written in one
// transaction. Returns the new number, empty when no line needed one.
QString SaveClassOrder(db::Dataset& Lines);

// Deletes the current line (every listed line with All): saved lines in one transaction, unsaved
// ones only leave the list. Refused (ClassOrderRefused) for a saved line of another store, and
// while other changes wait unsaved, which the delete would otherwise write with it.
void DeleteClassOrderLines(db::Dataset& Lines, bool All);

struct ClassOrderConversion {
    QStringList orderNos; // the customer orders made, one per partner, in list order
    int lines = 0;
};

// "转收订单": every listed line not yet converted becomes a line of a customer order (Y), one
// order per partner, keeping its discount; the temporary line is marked converted. Lines, marks
// and headers are written in one transaction. Refused (ClassOrderRefused, nothing written) when
// changes are not saved yet, when a line lacks a partner or a matched book, when a line is not
// of the current store, or when another workstation converted a line meanwhile. The list is
// read again afterwards.
ClassOrderConversion ConvertClassOrderToY(db::Dataset& Lines);

} // namespace orders
