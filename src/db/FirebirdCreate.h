#pragma once

#include <QString>

namespace db {

// Creates an empty Firebird database file (UTF8, SQL dialect 3) through the client library.
// A path without a host creates the file with the embedded engine. Throws DbError.
void createFirebirdDatabase(const QString& path, const QString& user, const QString& password,
                            int pageSize = 16384);

} // namespace db
