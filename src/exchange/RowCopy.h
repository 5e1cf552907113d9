#pragma once

#include "exchange/TransContext.h"

#include <QString>
#include <QVariantMap>

namespace exchange {

// The copy rules every row-table routine of the exchange shares: count the rows waiting, take a
// bound (the latest change time, as text of full precision), read the rows up to it as they
// come, write each at the destination, and flag at the source exactly the rows sent.
//
// Rows are flagged by key, and only while their change time is still the one read: a row
// changed between its read and its flag is marked "2" and goes again as a change; a row
// committed after the read, even one stamped below the bound, keeps its flag for the next run.

// count(*) of "from ..." with the values bound.
int CountRows(const db::Connection& c, const QString& fromWhere, const QVariantMap& params);
// The latest sts_time-like expression of "from ..." as full-precision text; empty when none.
QString MaxTimeText(const db::Connection& c, const QString& expression, const QString& fromWhere,
                    const QVariantMap& params);
// Marks sent rows: "1" when a row's time is still the one read, else "2". keyCondition names
// the key's parameters; only rows whose flag is still fromFlag change.
class SentRowFlags {
public:
    SentRowFlags(const db::Connection& c, const QString& table, const QString& keyCondition,
                 QString fromFlag);
    void flag(QVariantMap keyParams, const QString& timeText) const;

private:
    const db::Connection& c_;
    QString sql_;
    QString fromFlag_;
};
// Inserts the row when no row satisfies the key condition; true when it did. The values are
// given as SQL expressions over bound parameters ("cast(:book_id as integer)", ...).
bool InsertIfMissing(const db::Connection& c, const QString& table, const QString& columns,
                     const QString& values, const QString& keyCondition, const QVariantMap& params);
// The routine's summary line, only when it copied something.
void Summary(const TransContext& ctx, const QString& label, int count);

} // namespace exchange
