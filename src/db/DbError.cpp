#include "db/DbError.h"

#include <QSqlError>
#include <QStringList>

namespace db {

DbError::DbError(const QString& text, const QString& sql)
    : std::runtime_error(text.toStdString()), text_(text), sql_(sql) {}

DbError::DbError(const QSqlError& error, const QString& sql)
    : DbError(error.text().trimmed().isEmpty() ? QStringLiteral("数据库错误") : error.text(), sql) {
    // SQLCODE -802 covers arithmetic errors too; only the text names a truncation.
    // Qt's driver cuts a text longer than its parameter to the parameter's bytes, which can split a
    // character: the server then calls it a malformed string. The cause is the same.
    truncation_ =
        (error.nativeErrorCode() == u"-802" && error.text().contains(u"truncation", Qt::CaseInsensitive)) ||
        error.text().contains(u"Malformed string", Qt::CaseInsensitive);
}

DbError::DbError(const QString& text, const QString& sql, bool truncation) : DbError(text, sql) {
    truncation_ = truncation;
}

bool DbError::isLockTimeout() const {
    return text_.contains(u"lock time-out", Qt::CaseInsensitive);
}

bool DbError::isKeyViolation() const {
    static const QStringList marks{
        QStringLiteral("violation of primary or unique key constraint"),
        QStringLiteral("attempt to store duplicate value"),
        QStringLiteral("duplicate key"),
        QStringLiteral("duplicate entry"),
    };
    for (const QString& mark : marks)
        if (text_.contains(mark, Qt::CaseInsensitive))
            return true;
    return false;
}

bool IsConcurrentWriteConflict(const DbError& error) {
    static const QStringList marks{
        QStringLiteral("update conflicts with concurrent update"),
        QStringLiteral("deadlock"),
        QStringLiteral("lock conflict"),
        QStringLiteral("lock time-out"),
        QStringLiteral("violation of primary or unique key constraint"),
        QStringLiteral("attempt to store duplicate value"),
        QStringLiteral("duplicate key"),
    };
    const QString text = error.text();
    for (const QString& mark : marks)
        if (text.contains(mark, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace db
