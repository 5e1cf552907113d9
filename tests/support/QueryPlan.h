#pragma once

#include <QString>
#include <string>

namespace test {

// The plan Firebird chooses for a statement on the database file, read from an attachment of its
// own ("prepare failed" or "attach failed" when it cannot be had).
std::string QueryPlan(const QString& databasePath, const char* sql);

} // namespace test
