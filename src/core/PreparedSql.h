#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVariantMap>

namespace core {

// One statement run many times with new values, for the shared routines that write row after
// row inside a caller's transaction (cost matches, conversion marks). The connection keeps the
// statement prepared while the transaction lasts, so each run only binds and executes.
class PreparedSql {
public:
    PreparedSql(db::Connection& connection, QString sql);

    db::Query exec(const QVariantMap& params);
    int execRows(const QVariantMap& params); // rows affected

private:
    db::Connection& connection_;
    QString sql_;
};

} // namespace core
