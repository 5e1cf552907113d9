#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace db {

// A database failure: carries the driver's text so the default error box can show it.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, const QString& sql = {});
    DbError(const QSqlError& error, const QString& sql);

    QString text() const { return text_; }
    QString sql() const { return sql_; }
    // A value longer than its column or parameter (Firebird's string truncation).
    bool isStringTruncation() const { return truncation_; }

private:
    QString text_;
    QString sql_;
    bool truncation_ = false;
};

// Thrown by dataset events (BeforePost, BeforeDelete, ...) to cancel the operation quietly,
// the way a validation that already showed its message stops a save.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

} // namespace db
