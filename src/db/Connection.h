#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace db {

// Driver settings worked out from a parameter list such as
// {"DriverID=FB", "SERVER=10.0.0.5", "DATABASE=/srv/jxlib", "USER_NAME=SYSDBA", "password=..."}.
struct DriverSettings {
    QString driver;       // "QIBASE", "QODBC"; empty for an unknown driver id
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
    QSqlDatabase database() const;
    DriverSettings settings() const { return mapConnectionParams(params_); }

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // Runs the action once the open transaction commits (at once when none is open); a
    // rollback or a closed connection drops it. Work that joined a caller's transaction settles
    // its in-memory state this way only when the data really is in the database.
    void afterCommit(std::function<void()> action);

    // Runs one statement with bound named parameters; throws DbError. Outside a transaction
    // the statement commits at once.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {}) const;
    int execSql(const QString& sql, const QVariantMap& params = {}) const;     // rows affected
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) const; // null when no row

private:
    QString name_;
    QStringList params_;
    bool inTransaction_ = false;
    std::vector<std::function<void()>> afterCommit_;
};

// Runs SQL on an open QSqlDatabase with bound named parameters; throws DbError.
QSqlQuery execOn(const QSqlDatabase& database, const QString& sql, const QVariantMap& params = {});

} // namespace db
