#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace db {
class Connection;
}

namespace test {

// The program's own MariaDB server, started on first use: installed into a scratch folder and
// run on 127.0.0.1, a free port and its own socket, as root without a password. It is stopped
// by its PID when the program ends, and its folder goes with it. Tests and the benchmark make
// their databases on it.
class MariaDbServer {
public:
    static MariaDbServer& instance(); // throws std::runtime_error when the server cannot start
    // Whether its programs and Qt's MySQL driver are installed.
    static bool available();
    quint16 port() const { return port_; }
    // Parameter lines of a root connection without a database.
    QStringList adminParams() const;
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

private:
    MariaDbServer();
    void stop();

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/corvex-mariadb-XXXXXX")};
    quint16 port_ = 0;
    qint64 pid_ = 0;
};

// An online bookstore's tables (InnoDB) in the connection's MySQL database.
void CreateShopTables(const db::Connection& shop);

} // namespace test
