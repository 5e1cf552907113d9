#include "core/PreparedSql.h"

#include "db/DbError.h"
#include "db/SqlParams.h"

#include <QSqlError>

namespace core {

PreparedSql::PreparedSql(db::Connection& connection, QString sql)
    : connection_(connection), sql_(std::move(sql)) {}

QSqlQuery& PreparedSql::exec(const QVariantMap& params) {
    if (!prepared_) {
        const db::ParsedSql parsed = db::parseNamedParams(sql_);
        names_ = parsed.paramNames;
        if (!connection_.database().isOpen())
            throw db::DbError(QStringLiteral("数据库未连接"), sql_);
        query_ = QSqlQuery(connection_.database());
        query_.setForwardOnly(true);
        if (!query_.prepare(parsed.sql))
            throw db::DbError(query_.lastError(), sql_);
        prepared_ = true;
    }
    for (const QString& name : std::as_const(names_)) {
        if (db::isSqlNull(db::paramValue(params, name))) {
            oneOff_ = connection_.exec(sql_, params);
            return oneOff_;
        }
    }
    for (qsizetype i = 0; i < names_.size(); ++i)
        query_.bindValue(int(i), db::paramValue(params, names_[i]));
    if (!query_.exec())
        throw db::DbError(query_.lastError(), sql_);
    return query_;
}

int PreparedSql::execRows(const QVariantMap& params) {
    return exec(params).numRowsAffected();
}

} // namespace core
