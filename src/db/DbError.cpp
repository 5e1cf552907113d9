#include "db/DbError.h"

#include <QSqlError>

namespace db {

DbError::DbError(const QString& text, const QString& sql)
    : std::runtime_error(text.toStdString()), text_(text), sql_(sql) {}

DbError::DbError(const QSqlError& error, const QString& sql)
    : DbError(error.text().trimmed().isEmpty() ? QStringLiteral("数据库错误") : error.text(), sql) {
    // SQLCODE -802 covers arithmetic errors too; only the text names a truncation.
    truncation_ =
        error.nativeErrorCode() == u"-802" && error.text().contains(u"truncation", Qt::CaseInsensitive);
}

} // namespace db
