/*
 * Creates a database by running a single statement through the Firebird client, then detaches at
 * once, so no connection is left open for the caller. A failure is thrown as a DbError holding the
 * client's messages.
 */
#include "db/FirebirdCreate.h"

#include "db/DbError.h"
#include "db/SqlParams.h"

#include <QStringList>
#include <ibase.h>

namespace db {

namespace {

QString statusText(const ISC_STATUS* status) {
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    // Each call turns one message into text and moves vector on to the next; 0 means none is left.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromLocal8Bit(buffer);
    return lines.join(u'\n');
}

} // namespace

void createFirebirdDatabase(const QString& path, const QString& user, const QString& password, int pageSize) {
    const QString sql = QStringLiteral("create database %1 user %2 password %3 page_size %4 "
                                       "default character set UTF8")
                            .arg(QuoteLiteral(path), QuoteLiteral(user), QuoteLiteral(password))
                            .arg(pageSize);
    const QByteArray utf8 = sql.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &database, &transaction, 0, utf8.constData(), SQL_DIALECT_V6,
                                   nullptr)) {
        // Cut at the first " user ", so the error shows no password.
        throw DbError(statusText(status), sql.left(sql.indexOf(QStringLiteral(" user "))));
    }
    isc_detach_database(status, &database);
}

} // namespace db
