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
    // A failure the client library reported directly (see FbNative).
    DbError(const QString& text, const QString& sql, bool truncation);

    QString text() const { return text_; }
    QString sql() const { return sql_; }
    // A value longer than its column or parameter (Firebird's string truncation).
    bool isStringTruncation() const { return truncation_; }
    // A row lock that was not released within the transaction's lock timeout.
    bool isLockTimeout() const;
    // An insert of a key the table already holds.
    bool isKeyViolation() const;

private:
    QString text_;
    QString sql_;
    bool truncation_ = false;
};

// Failures that another workstation's concurrent writing causes and that a fresh attempt, in a
// new transaction, gets past: update conflicts, deadlocks, lock conflicts and time-outs, and the
// key violation of two first inserts of one key.
bool IsConcurrentWriteConflict(const DbError& error);

// Thrown by dataset events (BeforePost, BeforeDelete, ...) to cancel the operation quietly,
// the way a validation that already showed its message stops a save.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

} // namespace db
