#pragma once

#include "exchange/TransContext.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Query;
}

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
    // A table without sts_time (untimed) flags each row sent "1".
    SentRowFlags(const db::Connection& c, const QString& table, const QString& keyCondition, QString fromFlag,
                 bool timed = true);
    void flag(QVariantMap keyParams, const QString& timeText) const;

private:
    const db::Connection& c_;
    QString sql_;
    QString fromFlag_;
    bool timed_;
};
// Writes at the destination in transactions of ctx.rowsPerCommit rows and, once a batch is
// committed there, flags its rows at the source in one transaction (no source: nothing flagged).
// A stop between the two leaves rows written but unflagged, which the next run sends again over
// themselves. A batch not flushed is rolled back when the object goes.
class CopyBatches {
public:
    CopyBatches(const TransContext& ctx, db::Connection* source, const QString& table,
                const QString& keyCondition, QString fromFlag, bool timed = true);
    ~CopyBatches();
    CopyBatches(const CopyBatches&) = delete;
    CopyBatches& operator=(const CopyBatches&) = delete;

    // Called in each batch's transaction at the destination, just before it commits: a mark that
    // says how far the rows came commits with them, so a stop never leaves rows without their mark.
    std::function<void()> beforeCommit;

    void beforeWrite();
    void written(QVariantMap key, QString time);
    void flush();

private:
    struct Sent {
        QVariantMap key;
        QString time;
    };
    const TransContext& ctx_;
    db::Connection& desc_;
    db::Connection* source_;
    std::optional<SentRowFlags> flags_;
    std::vector<Sent> pending_;
    int rows_ = 0;
};

// Whole rows copied column by column. The change time sts_time travels as full-precision text:
// it is read as such, and written from the bound value "sts_time_text" (null when the row has none).
QString ColumnSelect(const db::Connection& c, const QString& alias, const QStringList& columns);
// The values of a row read with ColumnSelect from position first on, by column name.
QVariantMap ColumnValues(const db::Query& q, const db::Connection& desc, const QStringList& columns,
                         int first = 0);
QString ColumnInsertSql(const db::Connection& desc, const QString& table, const QStringList& columns);
// Sets every column but those in skip, then " where " + where.
QString ColumnUpdateSql(const db::Connection& desc, const QString& table, const QStringList& columns,
                        const QStringList& skip, const QString& where);

// Inserts a row at the destination; when a row of that key is there already, it went over in a run
// that stopped before its source was flagged, and update (the same values, keyed) brings it up to
// date instead: true when inserted. Any other failure throws.
bool InsertOrUpdateSent(const db::Connection& desc, const QString& insert, const QString& update,
                        const QVariantMap& values);

// Inserts the row when no row satisfies the key condition; true when it did. The values are
// given as SQL expressions over bound parameters ("cast(:book_id as integer)", ...).
bool InsertIfMissing(const db::Connection& c, const QString& table, const QString& columns,
                     const QString& values, const QString& keyCondition, const QVariantMap& params);
// Runs work on the numbers in chunks small enough for one statement's "in (...)" list.
void ForEachIdChunk(const std::vector<int>& ids, const std::function<void(const std::vector<int>&)>& work);
// ":b0,:b1,..." for values of one statement's "in (...)" list, each bound in params.
QString ListParams(const QVariantList& values, QVariantMap& params);
// The same for a chunk of numbers.
QString IdParams(const std::vector<int>& chunk, QVariantMap& params);

// The routine's summary line, only when it copied something.
void Summary(const TransContext& ctx, const QString& label, int count);

} // namespace exchange
