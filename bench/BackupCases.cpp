// The backup's copy into a second database and the restore of book cards from it, each beside
// plain prepared statements doing the same rows with the same commits.
#include "BenchCase.h"

#include "admin/Maintenance.h"
#include "admin/MaintenanceRoutines.h"
#include "admin/TableCopy.h"
#include "core/InstallDatabase.h"
#include "core/RunState.h"
#include "db/DbError.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace bench {
namespace {

constexpr int kBackupTitles = 100000;
// Given to the copier and used by plainCopy alike; different intervals would make the two times
// incomparable.
constexpr int kCommitEvery = 2000;
constexpr int kRestoredCards = 10000;
// The restored cards take ids 3000001 to 3010000. dropRestored deletes the store's titles and
// stock from this id upwards, so the generated titles must stay below it.
constexpr int kFirstRestored = 3000001;

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// The second database: a new installation in a folder of its own.
struct Second {
    // Declared before the connection and so destroyed after it: the database is closed by the time
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> c;
    QString store;
};

// The first call creates and opens the database, and later calls return the same one. Both cases
// call it in their setup, which keeps the creation out of the timed paths.
Second& second() {
    static Second s;
    if (!s.c) {
        const QString path = s.dir.filePath(QStringLiteral("second.fdb"));
        core::CreateInstallationDatabase(path);
        // Turns forced writes off for the new file. The call waits for gfix to end, so the mode is
        // set before the connection below opens the database.
        QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                                   QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        s.c = std::make_unique<db::Connection>(QStringLiteral("bench_second"));
        s.c->params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                         QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("password=masterkey")};
        s.c->open();
        s.store = s.c->scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
                      .toString()
                      .trimmed();
    }
    return s;
}

// Runs before every iteration of either path: both copies add rows, so rows left from the last run
// would still be in the tables when the same ids arrive again.
void emptyTarget(BenchData&) {
    db::Connection& t = *second().c;
    t.execSql(QStringLiteral("delete from wq_libup"));
    t.execSql(QStringLiteral("delete from wq_bookinfo"));
    // Read the deleted versions away now, so neither path meets the other's garbage.
    t.scalar(QStringLiteral("select count(*) from wq_bookinfo"));
    t.scalar(QStringLiteral("select count(*) from wq_libup"));
}

// Both selects name :store_no first and :last second. The copier gets the values by name, but
// plainCopy turns the markers into question marks and binds by position, so this order must stay.
const QString kBooks =
    QStringLiteral("select * from wq_bookinfo where store_no=:store_no and id<=:last order by id");
const QString kStock = QStringLiteral("select * from wq_libup where store_no=:store_no and book_id<=:last");

// Plain: the source read forward, every row inserted by one prepared statement, a commit every
// kCommitEvery rows.
void plainCopy(BenchData& d, const QString& select, const QString& table) {
    QSqlQuery src(d.connection->database());
    src.setForwardOnly(true);
    QString positional = select;
    positional.replace(QStringLiteral(":store_no"), QStringLiteral("?"))
        .replace(QStringLiteral(":last"), QStringLiteral("?"));
    if (!src.prepare(positional))
        Fail("prepare failed");
    src.addBindValue(d.storeNo);
    src.addBindValue(kBackupTitles);
    exec(src);
    db::Connection& target = *second().c;
    QSqlQuery insert(target.database());
    // Covers the target only; the source is read on the other connection. If a row fails, the
    // destructor rolls back the rows since the last commit, and earlier batches stay.
    DriverTransaction tx(target);
    int n = 0;
    bool prepared = false;
    QString insertSql;
    int columns = 0;
    while (src.next()) {
        // The column names come from the source's result, so the insert is built at the first row,
        // and an empty source prepares none. The target table must have each of these columns
        // under the same name.
        if (!prepared) {
            // The record description once: the driver builds it anew on each record().
            const QSqlRecord r = src.record();
            columns = r.count();
            QStringList names;
            QStringList holders;
            for (int i = 0; i < columns; ++i) {
                names << r.fieldName(i);
                holders << QStringLiteral("?");
            }
            insertSql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(u',') +
                        QStringLiteral(") values (") + holders.join(u',') + QLatin1Char(')');
            if (!insert.prepare(insertSql))
                Fail("prepare failed");
            prepared = true;
        }
        for (int i = 0; i < columns; ++i)
            insert.bindValue(i, src.value(i));
        exec(insert);
        // With 4500 rows this commits after 2000 and 4000, and the commit below the loop takes the
        // last 500.
        if (++n % kCommitEvery == 0) {
            tx.commit();
            tx.start();
            // The driver ties a prepared statement to the transaction it first ran in.
            if (!insert.prepare(insertSql))
                Fail("prepare failed");
        }
    }
    tx.commit();
}

Registration backup{{
    QStringLiteral("备份数据 100 000 titles with stock into an empty second database"),
    [](BenchData&) { second(); },
    [](BenchData& d) {
        // A new copier for each iteration, with titles copied before stock as on the plain side.
        admin::TableCopier copier(*d.connection, *second().c, kCommitEvery);
        const QVariantMap params{{QStringLiteral("store_no"), d.storeNo},
                                 {QStringLiteral("last"), kBackupTitles}};
        copier.copy({QStringLiteral("wq_bookinfo"), kBooks, params, admin::CopyMode::Append});
        copier.copy({QStringLiteral("wq_libup"), kStock, params, admin::CopyMode::Append});
    },
    [](BenchData& d) {
        plainCopy(d, kBooks, QStringLiteral("wq_bookinfo"));
        plainCopy(d, kStock, QStringLiteral("wq_libup"));
    },
    {},
    emptyTarget,
    emptyTarget,
}};

// The store's copies of the restored cards go before each run.
void dropRestored(BenchData& d) {
    const QVariantMap p{{QStringLiteral("s"), d.storeNo}, {QStringLiteral("f"), kFirstRestored}};
    d.connection->execSql(QStringLiteral("delete from wq_libup where store_no=:s and book_id>=:f"), p);
    d.connection->execSql(QStringLiteral("delete from wq_bookinfo where store_no=:s and id>=:f"), p);
    // The count visits the deleted cards for the same reason as in emptyTarget.
    d.connection->scalar(QStringLiteral("select count(*) from wq_bookinfo where id>=:f"), p);
}

// Split at the commas to build the plain insert, so the list must hold no blanks or empty entries.
// store_no is absent because a restored card takes the main database's store number, not the one
// it had in the second.
const QString kCards =
    QStringLiteral("id,isbn,self_no,name,name_jp,publish,book_class,pack,busi_class,price,discount,isbn_"
                   "class,self_class,page_word,"
                   "issue_no,seq_no,book_set,author,pub_time,translator,book_size,print_time,seri_name,cover,"
                   "paper_count,print_count,"
                   "media,remark,sts,ctype,in_discount,sale_discount,publish_date,sts_time,input_time");

Registration restore{{
    QStringLiteral("检查书目 restoring 10 000 cards"),
    [](BenchData& d) {
        Second& s = second();
        // Clears earlier cards from this id on, whatever their store, so the inserts below start
        // from a free range.
        s.c->execSql(QStringLiteral("delete from wq_bookinfo where id>=:f"),
                     {{QStringLiteral("f"), kFirstRestored}});
        s.c->startTransaction();
        // Card 0 gets id 3000001, padded to ten digits behind 978: ISBN 9780003000001.
        for (int i = 0; i < kRestoredCards; ++i)
            s.c->execSql(
                QStringLiteral("insert into wq_bookinfo (store_no,id,isbn,name,publish,author,price,discount,"
                               "in_discount,sale_discount,input_time,sts_time) values (:s,:id,:isbn,:name,"
                               "'出版社','作者',25.5,1,0.6,1,current_timestamp,current_timestamp)"),
                {{QStringLiteral("s"), s.store},
                 {QStringLiteral("id"), kFirstRestored + i},
                 {QStringLiteral("isbn"),
                  QStringLiteral("978%1").arg(kFirstRestored + i, 10, 10, QLatin1Char('0'))},
                 {QStringLiteral("name"), QStringLiteral("还原的书 %1").arg(i)}});
        s.c->commit();
        // A global setting that outlasts this case. The plain path writes warehouse 1 as a literal
        // in its statements, so the two must agree.
        core::G().Gi_LibNo = 1;
        (void)d;
    },
    [](BenchData&) {
        admin::MaintenanceInputs in;
        in.ProcessData = QStringLiteral("检查书目");
        // The first id travels as text in this field.
        in.ClassType = QString::number(kFirstRestored);
        // A borrowed pointer: the connection stays owned by the static object behind second().
        in.Other = second().c.get();
        admin::RestoreBooks(in);
    },
    [](BenchData& d) {
        QSqlQuery src(second().c->database());
        src.setForwardOnly(true);
        if (!src.prepare(QStringLiteral("select * from wq_bookinfo where store_no=? and id>=? order by id")))
            Fail("prepare failed");
        src.addBindValue(second().store);
        src.addBindValue(kFirstRestored);
        exec(src);
        QSqlDatabase main = d.connection->database();
        // One transaction for all the cards, so a failure at any card leaves none of them in the
        // main database.
        DriverTransaction tx(*d.connection);
        const QStringList columns = kCards.split(u',');
        QStringList holders;
        for (qsizetype i = 0; i < columns.size(); ++i)
            holders << QStringLiteral("?");
        QSqlQuery insert(main);
        QSqlQuery update(main);
        QSqlQuery stock(main);
        // The names in kCards fill the first 35 placeholders, 0 to 34, and the extra one at the
        // end, place 35, is the store number. The chain stops at the first statement that cannot
        // be prepared.
        if (!insert.prepare(QStringLiteral("insert into wq_bookinfo (") + kCards +
                            QStringLiteral(",trans_flag,trans_time,store_no) values (") + holders.join(u',') +
                            QStringLiteral(",'3',current_timestamp,?)")) ||
            !update.prepare(
                QStringLiteral("update wq_libup set lib=0,sts='2',sts_time=current_timestamp where "
                               "store_no=? and book_id=? and lib_no=1")) ||
            !stock.prepare(
                QStringLiteral("insert into wq_libup (store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                               "trans_flag,lib_position) values (?,?,1,0,0,'0',current_timestamp,'1','')")))
            Fail("prepare failed");
        // The columns' places once: the driver builds the record description on each record().
        const QSqlRecord description = src.record();
        std::vector<int> places;
        for (const QString& column : columns)
            places.push_back(description.indexOf(column));
        const int idPlace = description.indexOf(QStringLiteral("id"));
        while (src.next()) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                insert.bindValue(int(i), src.value(places[size_t(i)]));
            insert.bindValue(int(columns.size()), d.storeNo);
            exec(insert);
            const QVariant id = src.value(idPlace);
            update.bindValue(0, d.storeNo);
            update.bindValue(1, id);
            exec(update);
            // An existing stock row is reset by the update and the card is done; otherwise one is
            // inserted. Since dropRestored has removed the stock of these ids, each card here
            // costs an insert, an update that matches nothing and a second insert.
            if (update.numRowsAffected() > 0)
                continue;
            stock.bindValue(0, d.storeNo);
            stock.bindValue(1, id);
            exec(stock);
        }
        tx.commit();
    },
    {},
    dropRestored,
    dropRestored,
}};

} // namespace
} // namespace bench
