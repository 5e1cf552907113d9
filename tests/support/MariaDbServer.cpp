#include "support/MariaDbServer.h"

#include "core/DetachedProcess.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

bool MariaDbServer::available() {
    return QFile::exists(QStringLiteral("/usr/sbin/mariadbd")) &&
           !QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty() &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL"));
}

QStringList MariaDbServer::adminParams() const {
    return {QStringLiteral("DriverID=MySQL"), QStringLiteral("Server=127.0.0.1"),
            QStringLiteral("Port=%1").arg(port_), QStringLiteral("User_Name=root"),
            QStringLiteral("PASSWORD=")};
}

MariaDbServer& MariaDbServer::instance() {
    static MariaDbServer server;
    return server;
}

MariaDbServer::~MariaDbServer() {
    stop();
}

MariaDbServer::MariaDbServer() {
    if (!dir_.isValid())
        throw std::runtime_error("no scratch folder for MariaDB");
    const QString data = dir_.filePath(QStringLiteral("data"));
    // Temporary tables in the server's own folder: programs started side by side (ctest -j)
    // otherwise meet each other's files in /tmp.
    const QString scratch = dir_.filePath(QStringLiteral("tmp"));
    QDir().mkpath(scratch);
    // The server refuses to run as root unless told so; as anyone else it runs as that user.
    const QStringList asUser = ::geteuid() == 0 ? QStringList{QStringLiteral("--user=root")} : QStringList{};
    QProcess install;
    install.start(QStringLiteral("mariadb-install-db"),
                  QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                              QStringLiteral("--auth-root-authentication-method=normal"),
                              QStringLiteral("--skip-test-db"), QStringLiteral("--tmpdir=") + scratch} +
                      asUser);
    if (!install.waitForFinished(120000) || install.exitCode() != 0)
        throw std::runtime_error("mariadb-install-db failed: " +
                                 install.readAllStandardError().toStdString());
    // The port is free when chosen but not held: another program started side by side (ctest -j)
    // may take it before this server binds it, and a client on it would then reach that program's
    // server. So the server that answers must say it is this one (its pid file), and a server that
    // ends or a port answered by another leads to a new port.
    const QString pidFile = dir_.filePath(QStringLiteral("mysqld.pid"));
    for (int attempt = 0; attempt < 5; ++attempt) {
        {
            QTcpServer probe; // a free loopback port
            probe.listen(QHostAddress::LocalHost, 0);
            port_ = probe.serverPort();
        }
        const QStringList arguments =
            QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                        QStringLiteral("--socket=") + dir_.filePath(QStringLiteral("mysql.sock")),
                        QStringLiteral("--port=%1").arg(port_), QStringLiteral("--bind-address=127.0.0.1"),
                        QStringLiteral("--tmpdir=") + scratch, QStringLiteral("--pid-file=") + pidFile,
                        QStringLiteral("--log-error=") + dir_.filePath(QStringLiteral("error.log")),
                        QStringLiteral("--character-set-server=utf8mb4"),
                        // A scratch server: a commit need not wait for the disk.
                        QStringLiteral("--innodb-flush-log-at-trx-commit=2")} +
            asUser;
        // Without this process's open files: a database file it inherited would stay locked.
        qint64 pid = 0;
        if (!core::StartDetachedProcess(QStringLiteral("/usr/sbin/mariadbd"), arguments, {}, &pid))
            throw std::runtime_error("cannot start mariadbd");
        pid_ = pid;
        // Ready when it takes a connection and names its own pid file.
        for (int i = 0; i < 300 && ::kill(pid_t(pid_), 0) == 0; ++i) {
            QString answeredBy;
            {
                QSqlDatabase probe =
                    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("MariaDbProbe"));
                probe.setHostName(QStringLiteral("127.0.0.1"));
                probe.setPort(port_);
                probe.setUserName(QStringLiteral("root"));
                if (probe.open()) {
                    QSqlQuery q(probe);
                    if (q.exec(QStringLiteral("select @@pid_file")) && q.next())
                        answeredBy = q.value(0).toString();
                }
                probe.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("MariaDbProbe"));
            if (answeredBy == pidFile)
                return;
            if (!answeredBy.isEmpty())
                break; // another program's server holds the port
            QThread::msleep(100);
        }
        stop();
    }
    throw std::runtime_error("mariadbd did not start");
}

void MariaDbServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_t(pid_), SIGTERM);
        for (int i = 0; i < 100 && ::kill(pid_t(pid_), 0) == 0; ++i) {
            ::waitpid(pid_t(pid_), nullptr, WNOHANG);
            QThread::msleep(100);
        }
        pid_ = 0;
    }
}

void CreateShopTables(const db::Connection& shop) {
    const char* const tables[] = {
        "create table PRODUCT (productid varchar(20) primary key, category varchar(8), name varchar(200), "
        "descn varchar(255), listprice decimal(12,2), unitcost decimal(8,4), unitprice decimal(12,2), "
        "unitprice1 "
        "decimal(12,2), unitprice2 decimal(12,2), unitprice3 decimal(12,2), supplier int, status varchar(4), "
        "createdate datetime, attr1 varchar(200), attr2 varchar(200), attr3 varchar(200), attr4 "
        "varchar(200), "
        "attr5 varchar(200), attr6 varchar(200), attr7 varchar(200), attr8 varchar(200), attr9 varchar(200), "
        "attrd datetime) engine=InnoDB",
        "create table PRODUCTEXT (productid varchar(20) primary key, extattr1 varchar(20), text2 longtext, "
        "text3 "
        "longtext, text4 longtext) engine=InnoDB",
        "create table CATEGORY (catid varchar(8) primary key, name varchar(100), descn varchar(255), flag "
        "char(1)) engine=InnoDB",
        "create table TOPLIST (type char(1), productid varchar(20), linenum int) engine=InnoDB",
        "create table INVENTORY (productid varchar(20), qty int, store_no varchar(5), lib_no int, unique "
        "(productid, store_no, lib_no)) engine=InnoDB",
        "create table ACCOUNT (userid varchar(20) primary key, email varchar(60), name varchar(100), addr "
        "varchar(100), city varchar(30), state varchar(30), zip varchar(10), country varchar(20), phone "
        "varchar(50), status char(1)) engine=InnoDB",
        "create table SIGNON (username varchar(20) primary key, password varchar(40), status char(1)) "
        "engine=InnoDB",
        "create table TBLPLUS1 (productid varchar(20), attr1 varchar(20), attr2 varchar(60), attr3 "
        "varchar(20), "
        "attr4 varchar(60)) engine=InnoDB",
        "create table ORDERS (orderid bigint primary key, userid varchar(20), orderdate datetime, shipaddr "
        "varchar(100), shipcity varchar(100), shipzip varchar(100), shipphone varchar(100), shipcountry "
        "varchar(100), billaddr varchar(100), billcity varchar(100), billstate varchar(100), billzip "
        "varchar(100), billphone varchar(100), billcountry varchar(100), billtoname varchar(100), shiptoname "
        "varchar(100), paymode varchar(100), sendmode varchar(100), packmode varchar(100), status char(1), "
        "trans_flag char(1) default '0') engine=InnoDB",
        "create table ORDERITEM (orderid bigint, linenum int, productid varchar(20), productname "
        "varchar(200), "
        "quantity int, unitprice decimal(12,2), status char(1), listprice decimal(12,2)) engine=InnoDB",
        "create table ORDEREXPENSE (orderid bigint, type char(1), expense decimal(12,2), flag int) "
        "engine=InnoDB",
    };
    for (const char* sql : tables)
        shop.execSql(QString::fromLatin1(sql));
}

} // namespace test
