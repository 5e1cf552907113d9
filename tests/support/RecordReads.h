#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace test {

// How many rows the connection's attachment read (by a scan or through an index) while `work`
// ran on it, from Firebird's monitoring tables. `work` runs twice and the second run counts: the
// first reads the system tables that describe the tables it uses, once per attachment. Nothing
// else may use the attachment meanwhile.
qint64 RecordReads(db::Connection& c, const std::function<void()>& work);
// The rows read to open `list` on the statement (on the program's connection `c`); the list is
// left open on it.
qint64 RecordReadsToOpen(db::Connection& c, db::Dataset& list, const QString& sql,
                         const QVariantMap& params = {});

} // namespace test
