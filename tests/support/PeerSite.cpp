/*
 * Creates a second database for a test to exchange data with, either a Firebird file copied from
 * the template or a new database on the shared MariaDB server. Both factories fill in the
 * connection parameters first and then open the site's own connection with them, so params()
 * describes the connection that db() uses. A nonzero port marks the MariaDB kind, and the
 * destructor relies on it to decide whether there is a database to drop. The table methods work
 * over the open connection and are called separately by the test.
 */
#include "support/PeerSite.h"

#include "support/DbFixture.h"
#include "support/MariaDbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>

namespace test {

namespace {
// Shared by both kinds of site, so connection names do not repeat within the program.
int peerSerial = 0;

} // namespace

std::unique_ptr<PeerSite> PeerSite::Firebird(const QString& path, const QString& storeNo) {
    // The old file must go first because QFile::copy does not overwrite; the copy then needs write
    // permission for the STORE_NO update.
    QFile::remove(path);
    if (!QFile::copy(TemplateDatabasePath(), path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    std::unique_ptr<PeerSite> site(new PeerSite);
    site->path_ = path;
    site->params_ = EmbeddedParams(path);
    site->db_ = std::make_unique<db::Connection>(QStringLiteral("PeerSite%1").arg(++peerSerial));
    site->db_->params() = site->params_;
    site->db_->open();
    site->db_->execSql(QStringLiteral("update wq_configure set myvalue=:v where name='STORE_NO'"),
                       {{QStringLiteral("v"), storeNo}});
    return site;
}

bool PeerSite::MariaDbAvailable() {
    return MariaDbServer::available();
}

std::unique_ptr<PeerSite> PeerSite::MariaDb() {
    MariaDbServer& server = MariaDbServer::instance();
    std::unique_ptr<PeerSite> site(new PeerSite);
    site->port_ = server.port();
    // The process id keeps programs running at the same time apart, the serial keeps sites within
    // one program apart: process 4711 with serial 3 gives peer4711_3. The serial is raised only
    // here, and both connection names below reuse it.
    site->path_ = QStringLiteral("peer%1_%2").arg(QCoreApplication::applicationPid()).arg(++peerSerial);
    const QStringList base = server.adminParams();
    {
        // The database has to exist before a connection can name it, so a separate administrator
        // connection creates it and ends with this block.
        db::Connection admin(QStringLiteral("MariaDbAdmin%1").arg(peerSerial));
        admin.params() = base;
        admin.open();
        // The name is this fixture's own, made of digits and letters.
        admin.execSql(QStringLiteral("create database ") + site->path_ +
                      QStringLiteral(" character set utf8mb4 collate utf8mb4_bin"));
    }
    site->params_ = base;
    site->params_ << QStringLiteral("Database=") + site->path_;
    site->db_ = std::make_unique<db::Connection>(QStringLiteral("PeerSite%1").arg(peerSerial));
    site->db_->params() = site->params_;
    site->db_->open();
    return site;
}

PeerSite::~PeerSite() {
    // When a factory throws halfway, db_ may still be null or not connected, hence the checks. The
    // drop runs over the site's own connection and so comes before the reset. Its errors are
    // swallowed because an exception leaving a destructor would end the program.
    if (db_ && port_ != 0 && db_->connected()) {
        try {
            db_->execSql(QStringLiteral("drop database ") + path_);
        } catch (...) {
        }
    }
    db_.reset();
}

// The primary keys allow one jx_libup row per store, book and lib_no, and one jx_totdata row per
// store, order and sequence number; a duplicate insert fails.
void PeerSite::createPublisherTables() {
    db_->execSql(QStringLiteral(
        "create table jx_libup (store_no char(5) not null, book_id integer not null, lib_no smallint not "
        "null, "
        "lib integer default 0, fst_lib integer default 0, recal_lib integer default 0, lib_low integer "
        "default 0, "
        "lib_position varchar(40), sts char(1), sts_time timestamp, trans_flag char(1) default '0', "
        "trans_time timestamp, constraint pk_jx_libup primary key (store_no, book_id, lib_no))"));
    db_->execSql(
        QStringLiteral("create table jx_totdata (book_id integer, book_num integer, order_date timestamp, "
                       "store_no char(5) not null, order_no varchar(20) not null, seq_no smallint not null, "
                       "constraint pk_jx_totdata primary key (store_no, order_no, seq_no))"));
}

void PeerSite::createShopTables() {
    CreateShopTables(*db_);
}

} // namespace test
