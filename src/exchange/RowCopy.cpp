/*
 * Moves rows between two databases and builds the SQL for it. Column lists become select, insert
 * and update texts that treat sts_time as text, while CopyBatches groups the writes into
 * destination transactions and then has SentRowFlags mark the same rows at the source. For each
 * row the caller runs beforeWrite, its own statement, then written, and ends with flush, since a
 * last partial batch is otherwise rolled back. The remaining helpers count rows, insert without
 * duplicates and split long number lists.
 */
#include "exchange/RowCopy.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TimeBound.h"

#include <algorithm>

namespace exchange {

int CountRows(const db::Connection& c, const QString& fromWhere, const QVariantMap& params) {
    return c.scalar(QStringLiteral("select count(*) ") + fromWhere, params).toInt();
}

QString MaxTimeText(const db::Connection& c, const QString& expression, const QString& fromWhere,
                    const QVariantMap& params) {
    // The maximum is taken on the time itself and only the result is turned into text, so the
    // order never depends on a text format. With no rows the null result ends up as an empty
    // string.
    const QString max = QStringLiteral("max(%1)").arg(expression);
    return c
        .scalar(QStringLiteral("select ") + db::TimeTextSql(c, max) + QStringLiteral(" ") + fromWhere, params)
        .toString()
        .trimmed();
}

// The comparison must be null-safe: with a plain "=", a row without a time would compare as
// unknown, fall to '2' and be sent again. The connection is held by reference and must outlive
// this object.
SentRowFlags::SentRowFlags(const db::Connection& c, const QString& table, const QString& keyCondition,
                           QString fromFlag, bool timed)
    : c_(c),
      // A row without a time (never stamped) is still the one read when it still has none.
      sql_(QStringLiteral("update %1 set trans_flag=case when sts_time %4 %2 then '1' else '2' end where %3 "
                          "and trans_flag=:sent_flag")
               .arg(table, db::TimeParamSql(c, QStringLiteral("sent_time")), keyCondition,
                    db::TimeKindOf(c) == db::TimeKind::MySql ? QStringLiteral("<=>")
                                                             : QStringLiteral("is not distinct from"))),
      fromFlag_(std::move(fromFlag)), timed_(timed) {
    // Without a time there is nothing to compare, so this statement replaces the one built above
    // and has no :sent_time parameter.
    if (!timed_)
        sql_ = QStringLiteral("update %1 set trans_flag='1' where %2 and trans_flag=:sent_flag")
                   .arg(table, keyCondition);
}

void SentRowFlags::flag(QVariantMap keyParams, const QString& timeText) const {
    keyParams.insert(QStringLiteral("sent_flag"), fromFlag_);
    // The parameter is bound only when the statement has it. An empty text becomes null, which
    // matches a row that still has no time.
    if (timed_)
        keyParams.insert(QStringLiteral("sent_time"),
                         timeText.isEmpty() ? QVariant() : QVariant(db::TimeTextFor(c_, timeText)));
    c_.execSql(sql_, keyParams);
}

CopyBatches::CopyBatches(const TransContext& ctx, db::Connection* source, const QString& table,
                         const QString& keyCondition, QString fromFlag, bool timed)
    : ctx_(ctx), desc_(*ctx.sides.desc), source_(source) {
    if (source_)
        flags_.emplace(*source_, table, keyCondition, std::move(fromFlag), timed);
}

// Reached with a transaction open when a batch was not flushed or a statement threw. Batches
// already committed stay.
CopyBatches::~CopyBatches() {
    if (desc_.inTransaction())
        desc_.rollback();
    if (source_ && source_->inTransaction())
        source_->rollback();
}

void CopyBatches::beforeWrite() {
    if (!desc_.inTransaction())
        desc_.startTransaction();
}

// Call it after the row's statement has succeeded, with the time read at the source, because this
// call may commit the batch.
void CopyBatches::written(QVariantMap key, QString time) {
    if (source_)
        pending_.push_back({std::move(key), std::move(time)});
    if (ctx_.rowWritten)
        ctx_.rowWritten();
    // A rowsPerCommit of zero or less counts as 1, so each row is then committed by itself.
    if (++rows_ >= std::max(1, ctx_.rowsPerCommit))
        flush();
}

// The destination commits before the source is touched. In the reverse order, a stop in between
// would leave rows flagged as sent that never arrived.
void CopyBatches::flush() {
    if (desc_.inTransaction()) {
        if (beforeCommit)
            beforeCommit();
        desc_.commit();
    }
    rows_ = 0;
    if (!source_ || pending_.empty())
        return;
    source_->startTransaction();
    for (const Sent& s : pending_)
        flags_->flag(s.key, s.time);
    source_->commit();
    // Cleared only after the source commit, so a failure before it leaves the keys in the list.
    pending_.clear();
}

QString ColumnSelect(const db::Connection& c, const QString& alias, const QStringList& columns) {
    QStringList out;
    // The alias carries its own dot, as in "b.". The converted time is named sts_time again so
    // that the result column keeps its name.
    for (const QString& col : columns)
        out << (col == u"sts_time" ? db::TimeTextSql(c, alias + col) + QStringLiteral(" sts_time")
                                   : alias + col);
    return out.join(u',');
}

QVariantMap ColumnValues(const db::Query& q, const db::Connection& desc, const QStringList& columns,
                         int first) {
    QVariantMap v;
    // Values are matched by position, so columns must be the same list, in the same order, as the
    // select was built from.
    for (int i = 0; i < columns.size(); ++i)
        v.insert(columns[i], q.value(first + i));
    if (v.contains(QStringLiteral("sts_time"))) {
        const QString time = v.take(QStringLiteral("sts_time")).toString().trimmed();
        v.insert(QStringLiteral("sts_time_text"),
                 time.isEmpty() ? QVariant() : QVariant(db::TimeTextFor(desc, time)));
    }
    return v;
}

namespace {
QString columnValue(const db::Connection& desc, const QString& col) {
    return col == u"sts_time" ? db::TimeParamSql(desc, QStringLiteral("sts_time_text")) : u':' + col;
}
} // namespace

// For the columns book_id and name this gives "insert into t(book_id,name)
// values(:book_id,:name)"; the parameter names are the keys ColumnValues fills.
QString ColumnInsertSql(const db::Connection& desc, const QString& table, const QStringList& columns) {
    QStringList values;
    for (const QString& col : columns)
        values << columnValue(desc, col);
    return QStringLiteral("insert into ") + table + u'(' + columns.join(u',') + QStringLiteral(") values(") +
           values.join(u',') + u')';
}

QString ColumnUpdateSql(const db::Connection& desc, const QString& table, const QStringList& columns,
                        const QStringList& skip, const QString& where) {
    QStringList sets;
    for (const QString& col : columns)
        if (!skip.contains(col))
            sets << col + u'=' + columnValue(desc, col);
    return QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(u',') +
           QStringLiteral(" where ") + where;
}

namespace {
// The select in InsertIfMissing reads constants but has a where clause, and Firebird accepts no
// select without a from.
QString oneRowSource(const db::Connection& c) {
    switch (db::TimeKindOf(c)) {
    case db::TimeKind::Firebird:
        return QStringLiteral(" from rdb$database");
    case db::TimeKind::MySql:
        return QStringLiteral(" from dual");
    case db::TimeKind::Other:
        break;
    }
    return {};
}
} // namespace

bool InsertOrUpdateSent(const db::Connection& desc, const QString& insert, const QString& update,
                        const QVariantMap& values) {
    try {
        desc.execSql(insert, values);
        return true;
    } catch (const db::DbError& e) {
        // Only a key violation means the row is already there; other errors go on to the caller,
        // who must not take them for a duplicate.
        if (!e.isKeyViolation())
            throw;
    }
    desc.execSql(update, values);
    return false;
}

// Test and insert are one statement, and the affected row count tells the outcome: 1 when
// inserted, 0 when the key condition found a row.
bool InsertIfMissing(const db::Connection& c, const QString& table, const QString& columns,
                     const QString& values, const QString& keyCondition, const QVariantMap& params) {
    const QString sql =
        QStringLiteral("insert into %1(%2) select %3%4 where not exists(select 1 from %1 where %5)")
            .arg(table, columns, values, oneRowSource(c), keyCondition);
    return c.execSql(sql, params) > 0;
}

void Summary(const TransContext& ctx, const QString& label, int count) {
    if (count > 0 && ctx.report)
        ctx.report(label + QStringLiteral("记录： ") + QString::number(count) + QStringLiteral(" 条"));
}

// 1200 numbers give calls with 500, 500 and 200; an empty list gives none.
void ForEachIdChunk(const std::vector<int>& ids, const std::function<void(const std::vector<int>&)>& work) {
    constexpr std::size_t chunk = 500;
    for (std::size_t from = 0; from < ids.size(); from += chunk)
        work(std::vector<int>(ids.begin() + std::ptrdiff_t(from),
                              ids.begin() + std::ptrdiff_t(std::min(ids.size(), from + chunk))));
}

// Names always start at b0, so a second list put in the same params would overwrite the first. No
// values give an empty text, which does not make a valid "in ()" list.
QString ListParams(const QVariantList& values, QVariantMap& params) {
    QStringList names;
    for (qsizetype i = 0; i < values.size(); ++i) {
        names << QStringLiteral(":b%1").arg(i);
        params.insert(QStringLiteral("b%1").arg(i), values[i]);
    }
    return names.join(u',');
}

QString IdParams(const std::vector<int>& chunk, QVariantMap& params) {
    QVariantList values;
    values.reserve(qsizetype(chunk.size()));
    for (int id : chunk)
        values << id;
    return ListParams(values, params);
}

} // namespace exchange
