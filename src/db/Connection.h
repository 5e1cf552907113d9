#pragma once

#include "db/SqlParams.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Connection;
namespace fb {
class Statement;
}

// Binds a prepared query's values run after run, skipping the positions whose value is the one
// bound for the previous run: Qt keeps bound values from one run to the next, and each bind costs
// a formatted placeholder name and a hash lookup in Qt's layer. Rows written one after another
// repeat most of their values (order number, store, partner), so this spares most of that work.
class RepeatedBinds {
public:
    void bind(QSqlQuery& query, int position, const QVariant& value);
    void forget() { last_.clear(); } // the next run binds every value

private:
    QList<QVariant> last_;
};

// One prepared statement of a connection, kept for reuse while the connection stays open.
// Either Qt's (query) or, for the reads outside a transaction and the transactions the project
// starts itself on Firebird, the client library's own (native).
struct PreparedStatement {
    PreparedStatement();
    ~PreparedStatement();
    QSqlQuery query;
    std::unique_ptr<fb::Statement> native;
    std::shared_ptr<int> openReads; // the connection's count of native reads being read
    bool busy = false;              // a Query still reads its result
    bool cached = false;            // owned by the connection's statement cache
    // The transaction the statement has run in (0: none of the caller's). The driver ties a
    // prepared statement to the transaction it first runs in, so it may be reused only there.
    quint64 transaction = 0;
    RepeatedBinds binds; // of query
};

// The result of one statement run through a Connection. Reading goes through next(), which also
// reports an error the driver raised while fetching (Firebird reports some, such as a string
// truncation, only then), so a failed query is never mistaken for an empty result.
//
// A Query holds its prepared statement until it is destroyed: a statement still being read is
// not handed out again (the connection prepares a fresh one for the nested call meanwhile).
class Query {
public:
    Query() = default;
    Query(std::shared_ptr<PreparedStatement> statement, QString sql);
    ~Query();
    Query(Query&& other) noexcept;
    Query& operator=(Query&& other) noexcept;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The next row; false after the last. Throws DbError when fetching failed.
    bool next();
    QVariant value(int column) const;
    QVariant value(const QString& column) const;
    QSqlRecord record() const;
    int numRowsAffected() const;
    bool isActive() const;
    const QString& sql() const { return sql_; }
    // Gives the statement back before the Query goes out of scope.
    void finish() { release(); }

private:
    void release();

    friend class Connection;
    std::shared_ptr<PreparedStatement> statement_;
    QString sql_;
    bool truncationFindsNothing_ = false; // a lookup: see Connection::lookup
    bool noRowCount_ = false;             // the driver is not asked for a count it does not keep
};

// Driver settings worked out from a parameter list such as
// {"DriverID=FB", "SERVER=10.0.0.5", "DATABASE=/srv/jxlib", "USER_NAME=SYSDBA", "password=..."}.
// Lines the drivers have no use for ("SQLPASSTHRU MODE=...", "CharacterSet=...") are ignored.
struct DriverSettings {
    QString driver;       // "QIBASE", "QODBC", "QMYSQL"; empty for an unknown driver id
    QString databaseName; // Firebird: file path or alias; ODBC: the whole connection string
    QString host;         // Firebird server; empty opens the file embedded
    int port = -1;
    QString user;
    QString password;
    QString connectOptions;
};

// The value of "KEY=value" in a parameter list, the key matched without regard to case.
QString paramListValue(const QStringList& params, const QString& key);

DriverSettings mapConnectionParams(const QStringList& params);

// A named database connection driven by a parameter list, the way the program's connection
// component is: set the parameters, then connect. Datasets find it by name (case-insensitive).
class Connection {
public:
    explicit Connection(QString name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static Connection* byName(const QString& name);

    const QString& name() const { return name_; }
    QStringList& params() { return params_; }
    const QStringList& params() const { return params_; }

    void open(); // throws DbError; a no-op when already open
    void close();
    void setConnected(bool on) { on ? open() : close(); }
    bool connected() const;
    // The driver's handle. Program code reads and writes through exec and its kin, which run on
    // whichever transaction is open (Qt's or the connection's own native one); a statement run on
    // this handle would not join the native one. It stays public for the benchmark's plain-SQL
    // reference paths, which time the driver without this layer.
    QSqlDatabase database() const;
    // The Qt driver's name ("QIBASE", "QMYSQL", ...); from the parameters while not connected.
    QString driverName() const;
    DriverSettings settings() const { return mapConnectionParams(params_); }
    // Whether the database behind it is a Firebird one (its SQL is Firebird's).
    bool isFirebird() const { return settings().driver == u"QIBASE"; }

    // A snapshot that waits for row locks without end. On Firebird it runs on the client library
    // directly, every statement of it too; other drivers start the driver's own.
    void startTransaction();
    // A transaction that waits for a row lock at most the given seconds and then fails with a
    // lock time-out (DbError::isLockTimeout) instead of waiting without end. On Firebird it runs
    // on the client library directly, every statement of it too; other drivers start a plain one.
    void startTransactionWithLockTimeout(int seconds);
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // Runs the action once the open transaction commits (at once when none is open); a
    // rollback or a closed connection drops it. Work that joined a caller's transaction settles
    // its in-memory state this way only when the data really is in the database.
    void afterCommit(std::function<void()> action);

    // Runs one statement with bound named parameters; throws DbError. Outside a transaction
    // the statement commits at once. Statements are prepared once per connection (by their
    // text) and reused; they run in the open transaction when there is one.
    Query exec(const QString& sql, const QVariantMap& params = {}) const;
    int execSql(const QString& sql, const QVariantMap& params = {}) const;     // rows affected
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) const; // null when no row
    // A lookup by typed input: a value longer than its column matches no row, so the database's
    // truncation error reads as an empty result. Every other error is thrown.
    Query lookup(const QString& sql, const QVariantMap& params = {}) const;

    // How many prepared statements the connection keeps (for tests and the benchmark).
    int cachedStatementCount() const;

    // How long the shared read transaction serves before the next read starts a fresh one.
    static constexpr qint64 kReadTransactionLifetimeMs = 60'000;

private:
    struct Native;
    // What exec works out from a text before running it, kept by the text as callers give it.
    struct TextInfo;
    std::shared_ptr<const TextInfo> textInfo(const QString& sql) const;
    Native* native() const; // null unless the connection is an open Firebird one
    // Both kinds of transaction: a snapshot waiting for row locks at most lockTimeoutSeconds when
    // that is above 0, else without end.
    void begin(int lockTimeoutSeconds);
    std::optional<Query> execNative(const TextInfo& info, const QVariantList& values,
                                    const QString& sql) const;

    std::shared_ptr<PreparedStatement> prepared(const QString& text, const QString& sql) const;
    // Forgets the statements (those run in the given transaction only, when one is given).
    void dropStatements(quint64 transaction = 0) const;

    QString name_;
    QStringList params_;
    bool inTransaction_ = false;
    quint64 transactionSerial_ = 0; // counts the transactions started, to tell them apart
    std::vector<std::function<void()>> afterCommit_;
    mutable QHash<QString, std::shared_ptr<PreparedStatement>> statements_; // by final SQL text
    mutable QHash<QString, std::shared_ptr<const TextInfo>> texts_;
    mutable std::unique_ptr<Native> native_;
};

// The next row of a driver query; false after the last. Throws DbError when the driver reported
// an error while fetching. Every loop over a QSqlQuery the project runs itself reads through it.
bool nextRow(QSqlQuery& query, const QString& sql = {});

} // namespace db
