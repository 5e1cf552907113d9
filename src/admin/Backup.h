#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace admin {

// The second database as the backup window's inputs describe it.
struct SecondDatabase {
    QString type = QStringLiteral("Intrbase"); // Intrbase, Mssql, Sybase, Oracle, Mysql
    QString serverIp;
    QString databaseName; // SQL Server's database name
    QString setupPath;    // Firebird database file (relative: from the program folder)
    QString userName;     // SQL Server account
    QString userPass;
};

// The connection parameters of the second database, in the order the connection takes them.
// A relative Firebird file is taken from the program folder. Throws std::invalid_argument with
// the message to show for inputs that cannot make a connection (no server, no file, a type that
// is not supported).
QStringList SecondDatabaseParams(const SecondDatabase& input);

// 连接: closes the connection, sets the parameters, opens it and, when its wq_configure has
// rows, brings its schema to the current version. Throws std::invalid_argument (a message for
// the operator) or db::DbError.
void ConnectSecondDatabase(db::Connection& second, const SecondDatabase& input);

// The table groups of the backup, in the order they run.
enum class BackupGroup {
    BookInfo,
    Libup,
    LibupHistory,
    Client,
    Loading,
    Order,
    Pay,
    PayOther,
    Operator,
    Dict,
    System,
};

struct BackupOptions {
    QList<BackupGroup> groups;
    bool destEmpty = false; // 目的库为空库
    bool allStores = false; // 全部分店数据: the store steps run once per store of wq_store
    // The maintenance name typed ("备份书目" or "特别处理" change the selection) and the
    // condition of the class box, put into the source selection as typed.
    QString processData;
    QString condition;
    QString storeNo;
    int commitEvery = 2000;
};

using StatusFn = std::function<void(const QString&)>;

// 备份数据: the ticked groups from source (the main database) to target. The target's figures
// are read before each step, so a second run copies only what is new. Throws db::DbError at the
// first refused row; the steps and batches before it stay committed.
void BackupData(db::Connection& source, db::Connection& target, const BackupOptions& options,
                const StatusFn& status);

// 分库处理 after 连接: false (nothing written) when the target is not a collecting database
// (its TRANS_TMPMODE is not "1"). The main database's marks are written after the target's
// commit, on exactly the rows copied.
bool SplitToCollectingDatabase(db::Connection& source, db::Connection& target, const QString& storeNo,
                               const StatusFn& status);

// The status line for one verbose line of the backup service, in the program's words: the table
// being written, and at the end "备份成功，写入 154 624 字节".
QString BackupProgressText(const QString& serviceLine);

// 完全备份: has the Firebird service write a backup file of the main database (the database of
// source) into backupFile, its verbose lines given to status in BackupProgressText's words.
// serverIp empty attaches the service in this process (the embedded engine, which holds the
// file); else that server's.
// Throws std::invalid_argument when backupFile is an existing database (the service would
// replace it), db::DbError with the engine's text when the service fails.
void FullBackup(const db::Connection& source, const QString& serverIp, const QString& backupFile,
                const StatusFn& status);

// Whether a file begins with a Firebird database header page.
bool IsFirebirdDatabaseFile(const QString& path);

} // namespace admin
