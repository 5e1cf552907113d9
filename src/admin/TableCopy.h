#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <utility>

namespace db {
class Connection;
}

namespace admin {

// How the rows of a selection go into the table of the same name in another database.
enum class CopyMode {
    Append,         // a row whose key the target lacks is inserted; one it holds is left alone
    AppendOrUpdate, // inserted, or the target's row with that key is overwritten
    Update,         // only the target's rows with the key are overwritten
};

// One table copy: the selection on the source and the table it fills on the target.
struct CopyStep {
    CopyStep(QString table_, QString sourceSql_, QVariantMap params_ = {}, CopyMode mode_ = CopyMode::Append)
        : table(std::move(table_)), sourceSql(std::move(sourceSql_)), params(std::move(params_)),
          mode(mode_) {}

    QString table;     // target table (same name as the source's)
    QString sourceSql; // a select on the source; its columns that the target has are copied
    QVariantMap params;
    CopyMode mode = CopyMode::Append;
    // Statements run on the target in the copy's first transaction, before the first row (a
    // table emptied before it is filled), so an emptied table is never left behind alone.
    QStringList targetPrelude;
    QVariantMap preludeParams;
};

// Moves rows from a source connection into a target connection. The source is read as a stream
// (one row at a time, whatever its size); the target is written by one prepared statement,
// committed every commitEvery rows, so a long copy that stops keeps what it committed and
// resumes from there the next time. The key of a table is the target's primary key; a table
// without one (the change queue) takes every row. The first row the target refuses stops the
// copy with a DbError naming the table and the row's key.
class TableCopier {
public:
    TableCopier(db::Connection& source, db::Connection& target, int commitEvery = 2000);

    // The rows written (for Update: the rows offered). Throws db::DbError.
    int copy(const CopyStep& step);

    // The key columns of a target table, lower case; empty for a table without one.
    QStringList keyColumns(const QString& table);
    // The target table's columns, lower case, in their order.
    QStringList targetColumns(const QString& table);

private:
    db::Connection& source_;
    db::Connection& target_;
    int commitEvery_;
};

} // namespace admin
