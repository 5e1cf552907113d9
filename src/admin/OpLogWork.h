#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>

namespace admin {

// The conditions of the operation-log viewer.
struct OpLogCriteria {
    QDateTime begin; // 00:00:00 of the start date
    QDateTime end;   // the first instant after the end date (core::PeriodEnd)
    QString opType;  // trimmed; empty for any
    QString opName;  // trimmed; empty for any
    QString orderNo; // empty: no order-number condition
    QString matchMode = QStringLiteral("精确查询");
};

// The 40 operation types the type box offers, in its order.
const QStringList& OpLogTypes();

// "select * from wq_log where ..." ordered by orderBy (one of op_type, op_name, order_no,
// op_date; anything else sorts by op_date). Every value bound.
core::SqlCondition BuildOpLogQuery(const OpLogCriteria& c, const QString& orderBy);

// Deletes the entries of the listed range whose type, operator name and order number equal the
// row's (an empty or missing field matches an empty or missing one). Returns the rows deleted.
int DeleteOpLogLike(const OpLogCriteria& listed, const QString& opType, const QString& opName,
                    const QString& orderNo);
// Deletes exactly what the listing showed: its conditions, and no entry newer than listedAt
// (the server time of the listing). One statement.
int DeleteListedOpLog(const OpLogCriteria& listed, const QDateTime& listedAt);

} // namespace admin
