#pragma once

#include <QtGlobal>
#include <functional>

namespace db {
class Connection;
}

namespace test {

// How many rows the connection's attachment read (by a scan or through an index) while `work`
// ran on it, from Firebird's monitoring tables. `work` runs twice and the second run counts: the
// first reads the system tables that describe the tables it uses, once per attachment. Nothing
// else may use the attachment meanwhile.
qint64 RecordReads(db::Connection& c, const std::function<void()>& work);

} // namespace test
