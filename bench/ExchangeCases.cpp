// The chain exchange: 100 000 stock rows sent to a second database file and taken from it, each
// beside plain prepared statements doing the same writes and flags in the same batches; and the
// exchange window's six counts of unsent rows on the generated catalogue.
#include "BenchCase.h"

#include "core/InstallDatabase.h"
#include "db/DbError.h"
#include "db/TimeBound.h"
#include "exchange/Fm_NetTrans.h"
#include "exchange/StockExchange.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

namespace bench {
namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 500;
const QString kUpStore = QStringLiteral("B0009");   // this database's rows that go up
const QString kDownStore = QStringLiteral("B0008"); // the other site's rows that come down

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}
void run(const db::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw db::DbError(q.lastError(), sql);
}

struct Peer {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> db;
};
Peer& peer() {
    static Peer p;
    return p;
}

// The other site, made once: an installation database of its own with the rows to download.
void openPeer(BenchData& d) {
    Peer& p = peer();
    if (p.db)
        return;
    const QString path = p.dir.filePath(QStringLiteral("peer.fdb"));
    core::CreateInstallationDatabase(path);
    QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                               QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    p.db = std::make_unique<db::Connection>(QStringLiteral("BenchPeer"));
    p.db->params() = d.connection->params();
    for (QString& line : p.db->params())
        if (line.startsWith(QStringLiteral("DATABASE="), Qt::CaseInsensitive))
            line = QStringLiteral("DATABASE=") + path;
    p.db->open();
    p.db->startTransaction();
    run(*p.db,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, "
                       "sts_time, trans_flag) values ('%2', :i, 1, mod(:i, 40), 0, 'D-' || mod(:i, 50), '0', "
                       "dateadd(:i millisecond to timestamp '2026-12-01 08:00:00'), '1'); i = i + 1; end end")
            .arg(kRows)
            .arg(kDownStore));
    p.db->commit();
    run(*d.connection,
        QStringLiteral("update or insert into wq_maxid(ctype,max_id) values('LIBUP%1-1',3) matching (ctype)")
            .arg(kDownStore));
}

exchange::TransContext context(BenchData& d, bool upload) {
    exchange::TransContext ctx;
    db::Connection* peerDb = peer().db.get();
    ctx.sides = {upload ? d.connection : peerDb, upload ? peerDb : d.connection, d.connection, peerDb};
    ctx.ownStore = d.storeNo;
    ctx.rowsPerCommit = kBatch;
    return ctx;
}

// Untimed: the rows to send wait again, the other site has none of them.
void resetUpload(BenchData& d) {
    run(*d.connection,
        QStringLiteral("update wq_libup set trans_flag='0' where store_no='%1'").arg(kUpStore));
    run(*peer().db, QStringLiteral("delete from wq_libup where store_no='%1'").arg(kUpStore));
}
void resetDownload(BenchData& d) {
    run(*d.connection,
        QStringLiteral("delete from wq_libup where store_no='%1' and lib_no=3").arg(d.storeNo));
}

Registration stockUpload{{
    QStringLiteral("Exchange stock upload 100000 rows"),
    [](BenchData& d) {
        openPeer(d);
        d.connection->startTransaction();
        run(*d.connection,
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, "
                "sts_time, trans_flag) values ('%2', :i, 1, mod(:i, 40), 0, 'U-' || mod(:i, 50), '0', "
                "dateadd(:i millisecond to timestamp '2026-12-01 08:00:00'), '0'); i = i + 1; end end")
                .arg(kRows)
                .arg(kUpStore));
        d.connection->commit();
    },
    [](BenchData& d) { exchange::TransStock(context(d, true), kUpStore, QStringLiteral("0")); },
    [](BenchData& d) {
        // Read as they come, written to the other site and flagged here in batches, every value
        // bound: the statements the copy needs at the least.
        db::Connection& src = *d.connection;
        db::Connection& desc = *peer().db;
        QSqlQuery rows(src.database());
        rows.setForwardOnly(true);
        rows.prepare(
            QStringLiteral("select book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                           "cast(sts_time as varchar(24)) from wq_libup where store_no=? and trans_flag='0' "
                           "order by sts_time"));
        rows.addBindValue(kUpStore);
        exec(rows);
        // The driver ties a prepared statement to its transaction: each batch prepares its own.
        QSqlQuery insert(desc.database());
        const QString insertSql =
            QStringLiteral("insert into wq_libup(book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                           "trans_flag,sts_time,trans_time) values(?,?,?,?,?,?,?,'0',"
                           "cast(cast(? as varchar(24)) as timestamp),current_timestamp)");
        QSqlQuery flag(src.database());
        const QString flagSql =
            QStringLiteral("update wq_libup set trans_flag='1' where store_no=? and book_id=? and lib_no=? "
                           "and trans_flag='0' and sts_time=cast(cast(? as varchar(24)) as timestamp)");
        struct Key {
            QVariant store, book, lib;
            QString time;
        };
        std::vector<Key> batch;
        const auto flush = [&] {
            desc.commit();
            src.startTransaction();
            flag.prepare(flagSql);
            for (const Key& k : batch) {
                flag.bindValue(0, k.store);
                flag.bindValue(1, k.book);
                flag.bindValue(2, k.lib);
                flag.bindValue(3, k.time);
                exec(flag);
            }
            src.commit();
            batch.clear();
        };
        while (rows.next()) {
            if (!desc.inTransaction()) {
                desc.startTransaction();
                insert.prepare(insertSql);
            }
            for (int i = 0; i < 7; ++i)
                insert.bindValue(i, rows.value(i));
            insert.bindValue(7, rows.value(7));
            exec(insert);
            batch.push_back({rows.value(4), rows.value(0), rows.value(5), rows.value(7).toString()});
            if (int(batch.size()) >= kBatch)
                flush();
        }
        if (!batch.empty())
            flush();
    },
    {},
    resetUpload,
    resetUpload,
}};

Registration stockDownload{{
    QStringLiteral("Exchange stock download 100000 rows"),
    [](BenchData& d) { openPeer(d); },
    [](BenchData& d) {
        exchange::TransStock(context(d, false), kDownStore + QStringLiteral("-1"), QStringLiteral("3"));
    },
    [](BenchData& d) {
        db::Connection& src = *peer().db;
        db::Connection& desc = *d.connection;
        QSqlQuery rows(src.database());
        rows.setForwardOnly(true);
        rows.prepare(
            QStringLiteral("select book_id,lib,lib_position,cast(sts_time as varchar(24)) from wq_libup "
                           "where store_no=? and lib_no=1 order by sts_time"));
        rows.addBindValue(kDownStore);
        exec(rows);
        QSqlQuery update(desc.database());
        QSqlQuery insert(desc.database());
        int n = 0;
        while (rows.next()) {
            if (!desc.inTransaction()) {
                desc.startTransaction();
                update.prepare(
                    QStringLiteral("update wq_libup set sts='0',lib=?,lib_position=?,"
                                   "sts_time=cast(cast(? as varchar(24)) as timestamp) where store_no=? "
                                   "and book_id=? and lib_no=3"));
                insert.prepare(
                    QStringLiteral("insert into wq_libup(book_id,lib,lib_low,lib_position,store_no,"
                                   "lib_no,sts,sts_time,trans_flag) values(?,?,0,?,?,3,'0',"
                                   "cast(cast(? as varchar(24)) as timestamp),'3')"));
            }
            update.bindValue(0, rows.value(1));
            update.bindValue(1, rows.value(2));
            update.bindValue(2, rows.value(3));
            update.bindValue(3, d.storeNo);
            update.bindValue(4, rows.value(0));
            exec(update);
            if (update.numRowsAffected() == 0) {
                insert.bindValue(0, rows.value(0));
                insert.bindValue(1, rows.value(1));
                insert.bindValue(2, rows.value(2));
                insert.bindValue(3, d.storeNo);
                insert.bindValue(4, rows.value(3));
                exec(insert);
            }
            if (++n % kBatch == 0)
                desc.commit();
        }
        if (desc.inTransaction())
            desc.commit();
    },
    {},
    resetDownload,
    resetDownload,
}};

std::unique_ptr<exchange::TFm_NetTrans>& window() {
    static std::unique_ptr<exchange::TFm_NetTrans> w;
    return w;
}

Registration unsentCounts{{
    QStringLiteral("Exchange window unsent counts"),
    [](BenchData&) { window() = std::make_unique<exchange::TFm_NetTrans>(); },
    [](BenchData&) { window()->Btn_NoTransClick(); },
    [](BenchData& d) {
        for (const char* sql :
             {"select count(*) from wq_bookinfo where store_no=? and trans_flag in ('0','2','3')",
              "select count(*) from wq_sell where store_no=? and trans_flag='0'",
              "select count(*) from wq_loading where store_no=? and trans_flag='0'",
              "select count(*) from wq_client where store_no=? and trans_flag in ('0','2') and ctype<>'U'",
              "select count(*) from wq_libup where store_no=? and trans_flag in ('0','2')",
              "select count(*) from wq_pay where store_no=? and trans_flag='0'"}) {
            QSqlQuery q(d.connection->database());
            q.setForwardOnly(true);
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(d.storeNo);
            exec(q);
            q.next();
        }
    },
    [] { window().reset(); },
}};

} // namespace
} // namespace bench
