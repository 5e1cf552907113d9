/*
 * Copies the rows of one select on the source database into the target table of the same name. The
 * target's system tables tell which columns and key it has; from these and the shape of the first
 * source row, copy builds one parameterised statement and runs it row by row. The target is
 * committed in batches, and a failure rolls back the open batch before the exception reaches the
 * caller. Since copy starts, commits and rolls back transactions on the target itself, a caller's
 * own open transaction there would be caught up in them.
 */
#include "admin/TableCopy.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QSqlField>
#include <QSqlRecord>

namespace admin {

namespace {

// wq_configure has no declared key; its rows are told apart by name.
QStringList declaredKey(const QString& table) {
    if (table.compare(QLatin1String("wq_configure"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("name")};
    return {};
}

// Rolls the target back without hiding the failure that led here.
void rollbackQuietly(db::Connection& c) {
    try {
        if (c.inTransaction())
            c.rollback();
    } catch (const db::DbError&) {
    }
}

} // namespace

// A commitEvery of zero or less becomes 2000, because copy would otherwise commit after each row.
// Both connections are held by reference and must outlive the copier.
TableCopier::TableCopier(db::Connection& source, db::Connection& target, int commitEvery)
    : source_(source), target_(target), commitEvery_(commitEvery > 0 ? commitEvery : 2000) {}

// Firebird keeps unquoted names in upper case and pads them with blanks, hence toUpper on the way
// in and trim on the way out. An unknown table gives an empty list, which copy takes as a missing
// table.
QStringList TableCopier::targetColumns(const QString& table) {
    QStringList columns;
    db::Query q = target_.exec(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                              "where rdb$relation_name=:t order by rdb$field_position"),
                               {{QStringLiteral("t"), table.toUpper()}});
    while (q.next())
        columns << q.value(0).toString().trimmed().toLower();
    return columns;
}

// A declared key wins over the database's own; otherwise the segments of the primary key's index
// are read in their order. The names come back in lower case so that they compare with the column
// names copy collects.
QStringList TableCopier::keyColumns(const QString& table) {
    const QStringList fixed = declaredKey(table);
    if (!fixed.isEmpty())
        return fixed;
    QStringList key;
    db::Query q =
        target_.exec(QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints c "
                                    "join rdb$index_segments s on s.rdb$index_name=c.rdb$index_name "
                                    "where c.rdb$relation_name=:t and c.rdb$constraint_type='PRIMARY KEY' "
                                    "order by s.rdb$field_position"),
                     {{QStringLiteral("t"), table.toUpper()}});
    while (q.next())
        key << q.value(0).toString().trimmed().toLower();
    return key;
}

int TableCopier::copy(const CopyStep& step) {
    const QString table = step.table.toLower();
    const QStringList targetCols = targetColumns(table);
    if (targetCols.isEmpty())
        throw db::DbError(QStringLiteral("目的库没有数据表 ") + table.toUpper());
    const QStringList key = keyColumns(table);

    target_.startTransaction();
    try {
        // The prelude shares the transaction of the first batch, so a refused row in that batch
        // also undoes the emptying.
        for (const QString& statement : step.targetPrelude)
            target_.execSql(statement, step.preludeParams);

        db::Query rows = source_.exec(step.sourceSql, step.params);
        QString sql;
        QStringList columns;  // copied columns, lower case
        QList<int> positions; // their positions in the source row
        QList<int> keyPositions;
        QStringList valueNames; // the parameter of each copied column
        QStringList keyNames;   // the parameter of each key column in the match
        int written = 0;
        int sinceCommit = 0;
        QVariantMap values;
        while (rows.next()) {
            // The statement waits for the first row because the select's columns are read from its
            // record. With an empty selection no statement is built: the prelude alone is
            // committed and 0 is returned.
            if (sql.isEmpty()) {
                const QSqlRecord shape = rows.record();
                for (int i = 0; i < shape.count(); ++i) {
                    const QString name = shape.fieldName(i).toLower();
                    if (targetCols.contains(name) && !columns.contains(name)) {
                        columns << name;
                        positions << i;
                    }
                }
                // Without all of its key columns a source row could not be matched, so the copy
                // stops here, before a row is written.
                for (const QString& k : key) {
                    const qsizetype at = columns.indexOf(k);
                    if (at < 0)
                        throw db::DbError(QStringLiteral("备份数据表 ") + table.toUpper() +
                                          QStringLiteral(" 的来源缺少主键字段 ") + k.toUpper());
                    keyPositions << positions[at];
                }
                QStringList names;
                QStringList params;
                for (const QString& c : columns) {
                    names << c;
                    params << QStringLiteral(":c_") + c;
                    valueNames << QStringLiteral("c_") + c;
                }
                for (const QString& k : key)
                    keyNames << QStringLiteral("k_") + k;
                QStringList match;
                for (const QString& k : key)
                    match << QStringLiteral("t.") + k + QStringLiteral("=:k_") + k;
                // A keyless table takes the plain insert whatever the mode. With a key, Append
                // merges against rdb$database, which holds exactly one row, so the source row is
                // offered once and inserted if no target row matches.
                if (key.isEmpty() || step.mode == CopyMode::Append) {
                    sql = key.isEmpty()
                              ? QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                                    names.join(u',') + QStringLiteral(") values (") + params.join(u',') +
                                    QLatin1Char(')')
                              : QStringLiteral("merge into ") + table +
                                    QStringLiteral(" t using rdb$database on ") +
                                    match.join(QStringLiteral(" and ")) +
                                    QStringLiteral(" when not matched then insert (") + names.join(u',') +
                                    QStringLiteral(") values (") + params.join(u',') + QLatin1Char(')');
                } else if (step.mode == CopyMode::AppendOrUpdate) {
                    sql = QStringLiteral("update or insert into ") + table + QStringLiteral(" (") +
                          names.join(u',') + QStringLiteral(") values (") + params.join(u',') +
                          QStringLiteral(") matching (") + key.join(u',') + QLatin1Char(')');
                } else {
                    // Key columns are matched and left out of the set list: with key id and
                    // columns id and name the statement sets name=:c_name where t.id=:k_id.
                    QStringList sets;
                    for (const QString& c : columns)
                        if (!key.contains(c))
                            sets << c + QStringLiteral("=:c_") + c;
                    sql = QStringLiteral("update ") + table + QStringLiteral(" t set ") + sets.join(u',') +
                          QStringLiteral(" where ") + match.join(QStringLiteral(" and "));
                }
            }
            for (int i = 0; i < columns.size(); ++i)
                values.insert(valueNames[i], rows.value(positions[i]));
            // The key goes in a second time under its k_ names for the match; the "update or
            // insert" text has no such parameters.
            if (!key.isEmpty() && step.mode != CopyMode::AppendOrUpdate)
                for (int i = 0; i < key.size(); ++i)
                    values.insert(keyNames[i], rows.value(keyPositions[i]));
            try {
                target_.execSql(sql, values);
            } catch (const db::DbError& e) {
                QStringList keyText;
                for (int i = 0; i < key.size(); ++i)
                    keyText << key[i] + QLatin1Char('=') + rows.value(keyPositions[i]).toString().trimmed();
                throw db::DbError(
                    QStringLiteral("备份数据表 ") + table.toUpper() + QStringLiteral(" 时目的库拒绝了记录") +
                        (keyText.isEmpty() ? QString()
                                           : QStringLiteral("（") + keyText.join(QStringLiteral("，")) +
                                                 QStringLiteral("）")) +
                        QStringLiteral("：") + e.text(),
                    e.sql());
            }
            ++written;
            // With 4500 rows and a batch of 2000, commits fall after rows 2000 and 4000, and the
            // last 500 go with the commit after the loop.
            if (++sinceCommit >= commitEvery_) {
                target_.commit();
                target_.startTransaction();
                sinceCommit = 0;
            }
        }
        target_.commit();
        return written;
    } catch (...) {
        // Undoes the rows since the last commit; earlier batches stay in the target.
        rollbackQuietly(target_);
        throw;
    }
}

} // namespace admin
