#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace test {

// The other site of an exchange, a real database of its own:
// - Firebird: a second installation database file (a copy of the template) with its own
//   STORE_NO, opened embedded;
// - MySQL: a fresh database on the test program's MariaDB server (started on first use in a
//   scratch folder, on its own socket and a free loopback port, stopped by its PID when the
//   program ends).
class PeerSite {
public:
    static std::unique_ptr<PeerSite> Firebird(const QString& path, const QString& storeNo);
    static std::unique_ptr<PeerSite> MariaDb();
    // Whether a MariaDB server can run here (its programs are installed).
    static bool MariaDbAvailable();
    ~PeerSite();

    db::Connection& db() { return *db_; }
    // The parameter lines that connect this site (for a Database_Desc of the program).
    const QStringList& params() const { return params_; }
    const QString& path() const { return path_; } // Firebird file, or the MySQL database name
    quint16 port() const { return port_; }        // MySQL only

    // A publisher's own tables, which no installation database has.
    void createPublisherTables();
    // An online bookstore's tables (InnoDB), for a MySQL site.
    void createShopTables();

private:
    PeerSite() = default;
    std::unique_ptr<db::Connection> db_;
    QStringList params_;
    QString path_;
    quint16 port_ = 0;
};

} // namespace test
