/*
 * Runs one stored statement with each new map of values; the connection is held by reference and
 * must outlive this object.
 */
#include "core/PreparedSql.h"

namespace core {

PreparedSql::PreparedSql(db::Connection& connection, QString sql)
    : connection_(connection), sql_(std::move(sql)) {}

db::Query PreparedSql::exec(const QVariantMap& params) {
    return connection_.exec(sql_, params);
}

int PreparedSql::execRows(const QVariantMap& params) {
    return exec(params).numRowsAffected();
}

} // namespace core
