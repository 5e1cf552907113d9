#pragma once

#include "db/Connection.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

namespace core {

// One statement prepared once and run many times with new values, for the shared routines
// that write row after row inside a caller's transaction (cost matches, conversion marks).
// Named parameters as everywhere; a null value falls back to a one-off statement with the
// literal null, because the Firebird driver cannot bind a null to a NOT NULL parameter.
class PreparedSql {
public:
    PreparedSql(db::Connection& connection, QString sql);

    QSqlQuery& exec(const QVariantMap& params);
    int execRows(const QVariantMap& params); // rows affected

private:
    db::Connection& connection_;
    QString sql_;
    QStringList names_;
    QSqlQuery query_;
    bool prepared_ = false;
    QSqlQuery oneOff_;
};

} // namespace core
