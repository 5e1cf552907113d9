// The chain exchange: 100 000 stock rows and 100 000 titles sent to a second database file and
// taken from it, and 1 000 orders of 20 lines taken from it, each beside plain prepared
// statements doing the same writes and flags in the same transactions; and the exchange window's
// six counts of unsent rows on the generated catalogue.
#include "BenchCase.h"

#include "core/InstallDatabase.h"
#include "db/DbError.h"
#include "db/TimeBound.h"
#include "exchange/BookExchange.h"
#include "exchange/Fm_NetTrans.h"
#include "exchange/OrderExchange.h"
#include "exchange/Origin.h"
#include "exchange/StockExchange.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

namespace bench {
namespace {

constexpr int kRows = 100000;
// Rows per transaction. context() hands it to the exchange and the plain loops count up to it, so
// changing it here changes both paths together. 100000 rows make 200 full batches with no
// remainder.
constexpr int kBatch = 500;
const QString kUpStore = QStringLiteral("B0009");   // this database's rows that go up
const QString kDownStore = QStringLiteral("B0008"); // the other site's rows that come down

// QSqlQuery reports a failed statement by returning false. Turning that into an exception stops
// the run, so that a statement which wrote nothing cannot pass for a fast one.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}
// The connection is declared after the directory and so is destroyed before it: the database file
// is closed by the time QTemporaryDir deletes the folder. Keep this order.
struct Peer {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> db;
};
// One peer serves all the cases below that need a second site. It stays empty until openPeer()
// fills it, and until then the connection pointer is null.
Peer& peer() {
    static Peer p;
    return p;
}

// The other site, made once: an installation database of its own with the rows to download.
void openPeer(BenchData& d) {
    Peer& p = peer();
    // Several cases name this function in their setup. The open connection marks the work as done,
    // so the later ones reuse the same file and its download rows.
    if (p.db)
        return;
    const QString path = p.dir.filePath(QStringLiteral("peer.fdb"));
    core::CreateInstallationDatabase(path);
    // Switches the new file to asynchronous writes before anything connects to it, so that commits
    // at the peer do not wait for the disk.
    QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                               QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    p.db = std::make_unique<db::Connection>(QStringLiteral("BenchPeer"));
    // The peer takes over every connection setting of this database and then has its DATABASE line
    // replaced, so both sides are reached with the same login and options and differ in the file
    // alone.
    p.db->params() = d.connection->params();
    for (QString& line : p.db->params())
        if (line.startsWith(QStringLiteral("DATABASE="), Qt::CaseInsensitive))
            line = QStringLiteral("DATABASE=") + path;
    p.db->open();
    DriverTransaction tx(*p.db);
    // Row i is stamped i milliseconds after eight o'clock, so reading by sts_time gives one
    // definite order. Row 1500, for example, gets 08:00:01.500, stock mod(1500, 40) = 20 and
    // position D-0.
    RunAsItStands(
        *p.db,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, "
                       "sts_time, trans_flag) values ('%2', :i, 1, mod(:i, 40), 0, 'D-' || mod(:i, 50), '0', "
                       "dateadd(:i millisecond to timestamp '2026-12-01 08:00:00'), '1'); i = i + 1; end end")
            .arg(kRows)
            .arg(kDownStore));
    tx.commit();
    // Written here, not at the peer: the entry LIBUPB0008-1 with the value 3. stockDownload passes
    // the same B0008-1 and 3 to TransStock, its plain path writes lib_no 3 and resetDownload
    // clears lib_no 3, so these places must change together.
    RunAsItStands(
        *d.connection,
        QStringLiteral("update or insert into wq_maxid(ctype,max_id) values('LIBUP%1-1',3) matching (ctype)")
            .arg(kDownStore));
}

// The first two sides are the source and the destination and swap with the direction; the last two
// are this database and the peer whichever way the rows go. The context borrows the connections,
// so openPeer() must have run before, or the peer pointers are null.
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
    RunAsItStands(*d.connection,
                  QStringLiteral("update wq_libup set trans_flag='0' where store_no='%1'").arg(kUpStore));
    // The plain upload inserts without looking for an existing row, so what an earlier run left at
    // the peer has to go before the same keys are sent again.
    RunAsItStands(*peer().db, QStringLiteral("delete from wq_libup where store_no='%1'").arg(kUpStore));
}
// With the rows of warehouse 3 gone, the plain download's update finds nothing and each row takes
// the insert as well. Left in place, they would turn the next run into one of updates alone. This
// store's other warehouses keep their stock.
void resetDownload(BenchData& d) {
    RunAsItStands(*d.connection,
                  QStringLiteral("delete from wq_libup where store_no='%1' and lib_no=3").arg(d.storeNo));
}

// Setup writes the rows under a store number of their own, so the upload's where clause picks
// exactly these and leaves the generated stock alone. The same reset is given for both paths, so
// they start from equal data.
Registration stockUpload{{
    QStringLiteral("Exchange stock upload 100000 rows"),
    [](BenchData& d) {
        openPeer(d);
        DriverTransaction tx(*d.connection);
        RunAsItStands(
            *d.connection,
            QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, "
                "sts_time, trans_flag) values ('%2', :i, 1, mod(:i, 40), 0, 'U-' || mod(:i, 50), '0', "
                "dateadd(:i millisecond to timestamp '2026-12-01 08:00:00'), '0'); i = i + 1; end end")
                .arg(kRows)
                .arg(kUpStore));
        tx.commit();
    },
    [](BenchData& d) { exchange::TransStock(context(d, true), kUpStore, QStringLiteral("0")); },
    [](BenchData& d) {
        // Read as they come, written to the other site and flagged here in batches, every value
        // bound: the statements the copy needs at the least.
        db::Connection& src = *d.connection;
        // Left closed at first: the long select below runs before this transaction is started, so
        // it is no part of the batches that flush() commits, and reading goes on across those
        // commits.
        DriverTransaction srcTx(src, DriverTransaction::Start::Later);
        db::Connection& desc = *peer().db;
        DriverTransaction descTx(desc, DriverTransaction::Start::Later);
        QSqlQuery rows(src.database());
        // Rows are read once and in order. Without this Qt would keep all the rows already passed
        // in memory, which would weigh on the figure.
        rows.setForwardOnly(true);
        // The time travels as text. Firebird keeps four decimals of a second, one more than
        // QDateTime holds, and a text such as 2026-12-01 08:00:00.0010 fills the 24 characters
        // exactly. The flag update compares this value for equality, so a lost digit would leave
        // rows unflagged.
        rows.prepare(
            QStringLiteral("select book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                           "cast(sts_time as varchar(24)) from wq_libup where store_no=? and trans_flag='0' "
                           "order by sts_time"));
        rows.addBindValue(kUpStore);
        exec(rows);
        // The driver ties a prepared statement to its transaction: each batch prepares its own.
        QSqlQuery insert(desc.database());
        // The inner cast makes the parameter a text one and the outer cast lets the server turn it
        // into a timestamp. The '0' for trans_flag is a literal and takes no bind position, so
        // sts_time is parameter 7.
        const QString insertSql =
            QStringLiteral("insert into wq_libup(book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                           "trans_flag,sts_time,trans_time) values(?,?,?,?,?,?,?,'0',"
                           "cast(cast(? as varchar(24)) as timestamp),current_timestamp)");
        QSqlQuery flag(src.database());
        // A row is flagged only while it is still unsent and carries the time that was read. One
        // changed in the meantime has another sts_time, is not matched and stays waiting for the
        // next upload.
        const QString flagSql =
            QStringLiteral("update wq_libup set trans_flag='1' where store_no=? and book_id=? and lib_no=? "
                           "and trans_flag='0' and sts_time=cast(cast(? as varchar(24)) as timestamp)");
        // What the flag update needs to find a sent row again. The batch keeps these keys because
        // the cursor has moved on by the time the flags are written.
        struct Key {
            QVariant store, book, lib;
            QString time;
        };
        std::vector<Key> batch;
        // The order matters: the destination commits before the source is flagged. Should the run
        // stop between the two, the rows still count as unsent; flagged first, they could be
        // marked as sent without having arrived.
        const auto flush = [&] {
            descTx.commit();
            srcTx.start();
            flag.prepare(flagSql);
            for (const Key& k : batch) {
                flag.bindValue(0, k.store);
                flag.bindValue(1, k.book);
                flag.bindValue(2, k.lib);
                flag.bindValue(3, k.time);
                exec(flag);
            }
            srcTx.commit();
            batch.clear();
        };
        while (rows.next()) {
            // Opened by the first row of a batch, not right after the last commit, so no empty
            // transaction is left over when the rows end on a batch boundary.
            if (!descTx.isOpen()) {
                descTx.start();
                insert.prepare(insertSql);
            }
            for (int i = 0; i < 7; ++i)
                insert.bindValue(i, rows.value(i));
            insert.bindValue(7, rows.value(7));
            exec(insert);
            // Picked by select position into the order of Key: 4 is store_no, 0 is book_id, 5 is
            // lib_no and 7 is the time as text. A change to the column list of the select has to
            // be carried over here.
            batch.push_back({rows.value(4), rows.value(0), rows.value(5), rows.value(7).toString()});
            if (int(batch.size()) >= kBatch)
                flush();
        }
        // Sends a last batch that is not full. With 100000 rows and batches of 500 nothing
        // remains, but other constants would leave rows behind without it.
        if (!batch.empty())
            flush();
    },
    {},
    resetUpload,
    resetUpload,
}};

// The peer's rows of warehouse 1 become this store's rows of warehouse 3. The plain path writes no
// flags at the source, so the reset has this database alone to restore.
Registration stockDownload{{
    QStringLiteral("Exchange stock download 100000 rows"),
    [](BenchData& d) { openPeer(d); },
    [](BenchData& d) {
        exchange::TransStock(context(d, false), kDownStore + QStringLiteral("-1"), QStringLiteral("3"));
    },
    [](BenchData& d) {
        db::Connection& src = *peer().db;
        DriverTransaction srcTx(src, DriverTransaction::Start::Later);
        db::Connection& desc = *d.connection;
        DriverTransaction descTx(desc, DriverTransaction::Start::Later);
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
            if (!descTx.isOpen()) {
                descTx.start();
                // Both statements are prepared anew after each start, since a prepared statement
                // does not outlast its transaction. The update comes first because a title may
                // already have a row in warehouse 3.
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
            // No row touched means the title has no stock row there yet. The time is column 3 of
            // the select but parameter 4 of the insert, because the store number stands between
            // position and time.
            if (update.numRowsAffected() == 0) {
                insert.bindValue(0, rows.value(0));
                insert.bindValue(1, rows.value(1));
                insert.bindValue(2, rows.value(2));
                insert.bindValue(3, d.storeNo);
                insert.bindValue(4, rows.value(3));
                exec(insert);
            }
            if (++n % kBatch == 0)
                descTx.commit();
        }
        // After a full batch the transaction is closed and stays so until another row comes; an
        // open one here therefore means a batch that was not filled.
        if (descTx.isOpen())
            descTx.commit();
    },
    {},
    resetDownload,
    resetDownload,
}};

// Titles: this database's new titles of one store go up; the other site's new titles of its
// store come down, each with its zero stock row here.
const QString kTitleStore = QStringLiteral("B0006"); // this database's titles that go up
const QString kCentre = QStringLiteral("B0005");     // the other site's titles and orders
const QString kBranch = QStringLiteral("B0004");     // the store titles and orders come down to

// The order counts, not just the names: 0 is id, 31 trans_flag, 37 sts_time and 39 store_no, and
// the plain loops overwrite or read these by number. Adding or moving a column means changing
// those numbers and the 40 in the loops.
const QString kTitleColumns =
    QStringLiteral("id,isbn,self_no,name,name_jp,publish,book_class,pack,busi_class,price,discount,"
                   "sale_discount,fst_price,isbn_class,self_class,page_word,issue_no,seq_no,book_set,author,"
                   "pub_time,translator,book_size,print_time,seri_name,cover,ctype,paper_count,print_count,"
                   "media,remark,trans_flag,sts,in_discount,in_price,publish_date,trans_time,sts_time,"
                   "input_time,store_no");

// Makes the statement that writes titles 1 to kRows for one store, all with the given flag. Title
// 120, for example, gets ISBN 9780000000120, price 20 + 20 = 40, author number 23 and publisher
// number 27. Nothing is written until the caller runs it in its own transaction.
QString titleBlock(const QString& store, const QString& flag) {
    return QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_bookinfo (store_no, id, isbn, name, author, publish, price, in_price, "
               "discount, "
               "in_discount, fst_price, trans_flag, sts_time) values ('%2', :i, '978' || lpad(:i, 10, '0'), "
               "'书名' || :i, '作者' || mod(:i, 97), '出版社' || mod(:i, 31), 20 + mod(:i, 50), 10, 1, 0.6, "
               "1, "
               "'%3', dateadd(:i millisecond to timestamp '2026-12-01 08:00:00')); i = i + 1; end end")
        .arg(kRows)
        .arg(store, flag);
}

// The same 40 columns the routine copies, read as the routine reads them.
QString plainTitleSelect() {
    QString cols = kTitleColumns;
    // The replacement is by plain text, which works because sts_time occurs once in the list and
    // is no part of trans_time. The column keeps its place, so the positions still hold.
    cols.replace(QStringLiteral("sts_time"), QStringLiteral("cast(sts_time as varchar(24))"));
    return QStringLiteral("select ") + cols + QStringLiteral(" from wq_bookinfo ");
}
// Builds one mark for each column of kTitleColumns. Mark 37 belongs to sts_time and gets the casts
// that turn the text read by plainTitleSelect() back into a timestamp with all its decimals.
QString plainTitleInsert() {
    QStringList marks;
    for (int i = 0; i < 40; ++i)
        marks << (i == 37 ? QStringLiteral("cast(cast(? as varchar(24)) as timestamp)")
                          : QStringLiteral("?"));
    return QStringLiteral("insert into wq_bookinfo(") + kTitleColumns + QStringLiteral(") values(") +
           marks.join(u',') + u')';
}

// Makes the titles wait again and clears them from the peer. Without the first step the second run
// would find nothing to send, and without the other it would insert ids that are already there.
void resetTitleUpload(BenchData& d) {
    RunAsItStands(
        *d.connection,
        QStringLiteral("update wq_bookinfo set trans_flag='0' where store_no='%1'").arg(kTitleStore));
    RunAsItStands(*peer().db, QStringLiteral("delete from wq_bookinfo where store_no='%1'").arg(kTitleStore));
}

Registration titleUpload{{
    QStringLiteral("Exchange title upload 100000 rows"),
    [](BenchData& d) {
        openPeer(d);
        DriverTransaction tx(*d.connection);
        RunAsItStands(*d.connection, titleBlock(kTitleStore, QStringLiteral("0")));
        tx.commit();
    },
    [](BenchData& d) {
        exchange::BookOptions o;
        o.libNo = 1;
        exchange::TransBookInfo(context(d, true), o, kTitleStore, QStringLiteral("0"));
    },
    [](BenchData& d) {
        db::Connection& src = *d.connection;
        DriverTransaction srcTx(src, DriverTransaction::Start::Later);
        db::Connection& desc = *peer().db;
        DriverTransaction descTx(desc, DriverTransaction::Start::Later);
        QSqlQuery rows(src.database());
        rows.setForwardOnly(true);
        // Ids run from 1 to kRows, so the upper bound takes in all the titles of the store.
        // Reading by id makes the batches the same in each run.
        rows.prepare(plainTitleSelect() +
                     QStringLiteral("where store_no=? and trans_flag='0' and id<=? order by id"));
        rows.addBindValue(kTitleStore);
        rows.addBindValue(kRows);
        exec(rows);
        QSqlQuery insert(desc.database());
        QSqlQuery flag(src.database());
        // The store is the same for all titles here, so the id and the time read with it are
        // enough to flag a title later.
        std::vector<std::pair<QVariant, QString>> batch;
        // As with the stock rows, the titles are committed at the peer before they are flagged
        // here, and a title whose sts_time has changed since it was read keeps its flag '0'.
        const auto flush = [&] {
            descTx.commit();
            srcTx.start();
            flag.prepare(
                QStringLiteral("update wq_bookinfo set trans_flag='1' where store_no=? and id=? and "
                               "trans_flag='0' and sts_time=cast(cast(? as varchar(24)) as timestamp)"));
            for (const auto& [id, time] : batch) {
                flag.bindValue(0, kTitleStore);
                flag.bindValue(1, id);
                flag.bindValue(2, time);
                exec(flag);
            }
            srcTx.commit();
            batch.clear();
        };
        while (rows.next()) {
            if (!descTx.isOpen()) {
                descTx.start();
                insert.prepare(plainTitleInsert());
            }
            for (int i = 0; i < 40; ++i)
                insert.bindValue(i, rows.value(i));
            insert.bindValue(31, QStringLiteral("0"));
            exec(insert);
            batch.emplace_back(rows.value(0), rows.value(37).toString());
            if (int(batch.size()) >= kBatch)
                flush();
        }
        if (!batch.empty())
            flush();
    },
    {},
    resetTitleUpload,
    resetTitleUpload,
}};

// Adds the titles that come down to the branch, flagged '1'. The static flag lets both
// titleDownload and openOrders ask for them while they are inserted once; a second pass would
// write the same ids again.
void openCentre(BenchData& d) {
    openPeer(d);
    static bool made = false;
    if (made)
        return;
    made = true;
    DriverTransaction tx(*peer().db);
    RunAsItStands(*peer().db, titleBlock(kCentre, QStringLiteral("1")));
    tx.commit();
}

void resetTitleDownload(BenchData& d) {
    RunAsItStands(*d.connection, QStringLiteral("delete from wq_bookinfo where store_no='%1'").arg(kBranch));
    RunAsItStands(*d.connection, QStringLiteral("delete from wq_libup where store_no='%1'").arg(kBranch));
    for (const char* mark : {"BOOKINFO", "BOOKMAX"})
        RunAsItStands(*d.connection,
                      QStringLiteral("update or insert into wq_maxid(ctype,max_id) values('%1%2',%3) "
                                     "matching (ctype)")
                          .arg(QString::fromLatin1(mark), kCentre)
                          .arg(mark[4] == 'I' ? 0 : kRows));
}

// Same connections, but the rows arrive under the branch's number. That keeps them apart from the
// generated catalogue of d.storeNo and lets the resets delete by store without touching it.
exchange::TransContext branchContext(BenchData& d, bool upload) {
    exchange::TransContext ctx = context(d, upload);
    ctx.ownStore = kBranch;
    return ctx;
}

Registration titleDownload{{
    QStringLiteral("Exchange title download 100000 new rows"),
    openCentre,
    [](BenchData& d) {
        exchange::BookOptions o;
        o.centreNo = kCentre;
        o.download = true;
        o.libNo = 1;
        exchange::TransBookInfo(branchContext(d, false), o, kCentre, QStringLiteral("1"));
    },
    [](BenchData& d) {
        // Each title with its stock row as the stock routine writes one (an update that finds
        // none, then the insert), the mark after each commit.
        db::Connection& src = *peer().db;
        DriverTransaction srcTx(src, DriverTransaction::Start::Later);
        db::Connection& desc = *d.connection;
        DriverTransaction descTx(desc, DriverTransaction::Start::Later);
        QSqlQuery rows(src.database());
        rows.setForwardOnly(true);
        // The bounds are bound as 0 and kRows, the values the reset writes into the two marks, so
        // all the centre's titles count as new.
        rows.prepare(plainTitleSelect() + QStringLiteral("where store_no=? and id>? and id<=? order by id"));
        rows.addBindValue(kCentre);
        rows.addBindValue(0);
        rows.addBindValue(kRows);
        exec(rows);
        QSqlQuery insert(desc.database());
        QSqlQuery stockUpdate(desc.database());
        QSqlQuery stockInsert(desc.database());
        QSqlQuery mark(desc.database());
        int n = 0;
        QVariant last;
        // The mark follows the titles in a step of its own and takes the last id committed: 500
        // after the first batch, 100000 at the end. So it cannot run ahead of titles that are
        // really there.
        const auto commit = [&] {
            descTx.commit();
            mark.prepare(QStringLiteral("update wq_maxid set max_id=? where ctype=?"));
            mark.bindValue(0, last);
            mark.bindValue(1, QStringLiteral("BOOKINFO") + kCentre);
            exec(mark);
        };
        while (rows.next()) {
            if (!descTx.isOpen()) {
                descTx.start();
                insert.prepare(plainTitleInsert());
                stockUpdate.prepare(
                    QStringLiteral("update wq_libup set lib=lib+?,sts='2' where store_no=? and "
                                   "book_id=? and lib_no=?"));
                stockInsert.prepare(QStringLiteral(
                    "insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag,"
                    "lib_position) values(?,?,?,?,0,'0',current_timestamp,'1',?)"));
            }
            for (int i = 0; i < 40; ++i)
                insert.bindValue(i, rows.value(i));
            // The row was bound as it stands at the centre; these two positions are then replaced,
            // so the copy is flagged '1' and belongs to the branch. They must come after the loop,
            // which would otherwise put the old values back.
            insert.bindValue(31, QStringLiteral("1"));
            insert.bindValue(39, kBranch);
            exec(insert);
            // Adds 0: a new title brings no stock with it, but gets its row in warehouse 1. The
            // reset has removed the branch's rows, so this update finds none and the insert below
            // follows.
            stockUpdate.bindValue(0, 0);
            stockUpdate.bindValue(1, kBranch);
            stockUpdate.bindValue(2, rows.value(0));
            stockUpdate.bindValue(3, 1);
            exec(stockUpdate);
            if (stockUpdate.numRowsAffected() == 0) {
                stockInsert.bindValue(0, kBranch);
                stockInsert.bindValue(1, rows.value(0));
                stockInsert.bindValue(2, 1);
                stockInsert.bindValue(3, 0);
                stockInsert.bindValue(4, QString());
                exec(stockInsert);
            }
            last = rows.value(0);
            if (++n % kBatch == 0)
                commit();
        }
        if (descTx.isOpen())
            commit();
    },
    {},
    resetTitleDownload,
    resetTitleDownload,
}};

// Orders: the head store's 1 000 wholesale orders of 20 lines for the branch come down as its
// stock-in, one transaction per order.
constexpr int kOrders = 1000;
constexpr int kOrderLines = 20;
// The two sites number each other differently: the orders at the centre carry client 77 for the
// branch, and the stock-in written here carries 78 for the centre.
constexpr int kBranchClientAtCentre = 77, kCentreSupplierHere = 78;

// Builds on openCentre(), whose titles 1 to 100000 are the ones the order lines refer to. The
// orders are inserted once, while the settings after them are written here so that this database
// can match the centre's numbers.
void openOrders(BenchData& d) {
    openCentre(d);
    static bool made = false;
    if (made)
        return;
    made = true;
    db::Connection& c = *peer().db;
    DriverTransaction tx(c);
    // Orders W1 to W1000, a minute apart so that order_date gives them a definite order: W1 is at
    // 08:01 and W1000 at 00:40 the next day.
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, remark, book_sum, "
               "money_s, money_m, money_no, rec_num, sts, trans_flag, sts_time) values ('%2', 'W' || :i, "
               "%3, 'S', dateadd(:i minute to timestamp '2026-12-01 08:00:00'), '批销', 200, 2000, "
               "3000, 2000, %4, '0', '0', current_timestamp); i = i + 1; end end")
               .arg(kOrders)
               .arg(kCentre)
               .arg(kBranchClientAtCentre)
               .arg(kOrderLines));
    RunAsItStands(
        c, QStringLiteral(
               "execute block as declare i integer = 0; begin while (i < %1) do begin "
               "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, isbn, book_name, book_num, "
               "discount, price, money_m, money_s, lib_no, lib_position, client_id, ctype, sts, sts_time) "
               "values ('%2', 'W' || (1 + :i / %3), 1 + mod(:i, %3), 1 + mod(:i * 37, %4), "
               "'978' || lpad(1 + mod(:i * 37, %4), 10, '0'), '书名', 1 + mod(:i, 9), 0.7, 20, "
               "20, 14, 1, 'A-1', %5, 'S', '0', current_timestamp); i = i + 1; end end")
               .arg(kOrders * kOrderLines)
               .arg(kCentre)
               .arg(kOrderLines)
               .arg(kRows)
               .arg(kBranchClientAtCentre));
    tx.commit();
    for (const auto& [name, value] : {std::pair{QStringLiteral("CLIENTR"), kBranchClientAtCentre},
                                      std::pair{QStringLiteral("PROVIDERL"), kCentreSupplierHere}})
        RunAsItStands(*d.connection,
                      QStringLiteral("update or insert into wq_maxid(ctype,max_id) values('%1%2',%3) "
                                     "matching (ctype)")
                          .arg(name, kCentre)
                          .arg(value));
    // The letter H set for the centre is the one the plain path puts before each order number, so
    // W1 arrives as HW1. Change one and the other has to follow.
    RunAsItStands(*d.connection,
                  QStringLiteral("update or insert into wq_configure(name,myvalue) values('ORDERHEAD%1','H') "
                                 "matching (name)")
                      .arg(kCentre));
}

// Takes away what a download left at the branch, heads, lines and stock, and makes the centre's
// orders wait again. Stock must go too: it would otherwise grow with each run, and the inserts of
// new rows would become updates.
void resetOrderDownload(BenchData& d) {
    for (const char* table : {"wq_loading", "wq_loadmemo", "wq_libup"})
        RunAsItStands(
            *d.connection,
            QStringLiteral("delete from %1 where store_no='%2'").arg(QString::fromLatin1(table), kBranch));
    RunAsItStands(*peer().db,
                  QStringLiteral("update wq_sell set trans_flag='0' where store_no='%1'").arg(kCentre));
}

Registration orderDownload{{
    QStringLiteral("Exchange order download 1000 orders of 20 lines"),
    openOrders,
    [](BenchData& d) {
        exchange::OrderOptions o;
        o.download = true;
        o.centreNo = kCentre;
        o.libNo = 1;
        exchange::TransOrder(branchContext(d, false), o, kCentre, 3);
    },
    [](BenchData& d) {
        db::Connection& src = *peer().db;
        DriverTransaction srcTx(src, DriverTransaction::Start::Later);
        db::Connection& desc = *d.connection;
        DriverTransaction descTx(desc, DriverTransaction::Start::Later);
        QSqlQuery heads(src.database());
        heads.setForwardOnly(true);
        heads.prepare(QStringLiteral(
            "select "
            "order_no,mode_id,other_fee,rate,discount,remark,book_sum,money_s,money_m,money_no,rec_num,"
            "print_num,operator,sent_mode,client_ono,sts,to_date,order_date,cast(sts_time as "
            "varchar(24)),cflag "
            "from wq_sell where store_no=? and client_id=? and ctype<>'Z' and trans_flag='0' and ctype='S' "
            "order by order_date"));
        heads.addBindValue(kCentre);
        heads.addBindValue(kBranchClientAtCentre);
        exec(heads);
        // All heads are read to the end before the first order is written. The loop below sets the
        // very flag this select filters on, so no cursor is left open over rows that are being
        // changed.
        std::vector<std::vector<QVariant>> orders;
        while (heads.next()) {
            std::vector<QVariant> v;
            for (int i = 0; i < 20; ++i)
                v.push_back(heads.value(i));
            orders.push_back(std::move(v));
        }
        QSqlQuery lines(src.database());
        QSqlQuery flag(src.database());
        QSqlQuery head(desc.database());
        QSqlQuery line(desc.database());
        QSqlQuery stockUpdate(desc.database());
        QSqlQuery stockInsert(desc.database());
        for (const auto& h : orders) {
            lines.prepare(QStringLiteral(
                "select "
                "seq_no,book_id,isbn,book_name,book_num,tempnumber,originnumber,discount,price,money_m,"
                "money_s,lib_position,pack,remark,sts,cast(sts_time as varchar(24)),trans_time,publish "
                "from wq_sellmemo where store_no=? and order_no=? order by seq_no"));
            lines.addBindValue(kCentre);
            lines.addBindValue(h[0]);
            exec(lines);
            descTx.start();
            head.prepare(QStringLiteral(
                "insert into wq_loading(order_no,client_id,mode_id,other_fee,rate,discount,remark,book_sum,"
                "money_s,money_m,money_no,rec_num,print_num,operator,sent_mode,client_ono,sts,to_date,order_"
                "date,"
                "sts_time,cflag,money_pf,ctype,trans_flag,store_no) "
                "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                "cast(cast(? as varchar(24)) as timestamp),?,0,'I','1',?)"));
            head.bindValue(0, QStringLiteral("H") + h[0].toString());
            head.bindValue(1, kCentreSupplierHere);
            // The supplier stands second in the insert and has no column in the select, which
            // moves each following value up by one: mode_id goes from 1 to 2 and cflag from 19 to
            // 20. The store number then takes 21.
            for (int i = 1; i < 20; ++i)
                head.bindValue(i + 1, h[i]);
            head.bindValue(21, kBranch);
            exec(head);
            line.prepare(QStringLiteral(
                "insert into "
                "wq_loadmemo(order_no,seq_no,book_id,isbn,book_name,book_num,tempnumber,originnumber,"
                "discount,price,money_m,money_s,lib_no,lib_position,pack,remark,sts,sts_time,trans_time,exch_"
                "rate,"
                "publish,client_id,ctype,store_no) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                "cast(cast(? as varchar(24)) as timestamp),?,0,?,?,'I',?)"));
            stockUpdate.prepare(QStringLiteral(
                "update wq_libup set lib=lib+?,sts='2' where store_no=? and book_id=? and lib_no=?"));
            stockInsert.prepare(QStringLiteral(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag,"
                "lib_position) values(?,?,?,?,0,'0',current_timestamp,'1',?)"));
            while (lines.next()) {
                line.bindValue(0, QStringLiteral("H") + h[0].toString());
                // The order number comes first, so values 0 to 10, seq_no to money_s, move up by
                // one. The warehouse then takes 12, so the values from lib_position on move up by
                // two, ending with publish from 17 to 19.
                for (int i = 0; i < 11; ++i)
                    line.bindValue(i + 1, lines.value(i));
                line.bindValue(12, 1);
                for (int i = 11; i < 18; ++i)
                    line.bindValue(i + 2, lines.value(i));
                line.bindValue(20, kCentreSupplierHere);
                line.bindValue(21, kBranch);
                exec(line);
                // Raises the branch's stock by the number of copies on the line. Where the title
                // has no row yet, the insert below starts one with that same number, so either way
                // the line is counted once.
                stockUpdate.bindValue(0, lines.value(4));
                stockUpdate.bindValue(1, kBranch);
                stockUpdate.bindValue(2, lines.value(1));
                stockUpdate.bindValue(3, 1);
                exec(stockUpdate);
                if (stockUpdate.numRowsAffected() == 0) {
                    stockInsert.bindValue(0, kBranch);
                    stockInsert.bindValue(1, lines.value(1));
                    stockInsert.bindValue(2, 1);
                    stockInsert.bindValue(3, lines.value(4));
                    stockInsert.bindValue(4, QString());
                    exec(stockInsert);
                }
            }
            descTx.commit();
            // Flagged after the order has been committed here, so an order that failed to arrive
            // still counts as unsent. The check on trans_flag leaves an order alone if it is no
            // longer waiting.
            flag.prepare(
                QStringLiteral("update wq_sell set trans_flag='1' where store_no=? and order_no=? and "
                               "trans_flag='0'"));
            flag.bindValue(0, kCentre);
            flag.bindValue(1, h[0]);
            exec(flag);
        }
    },
    {},
    resetOrderDownload,
    resetOrderDownload,
}};

// A click with nothing new made here, at a store whose settings send no titles or partners up (its
// whole generated catalogue stays unsent): the record of this store's own numbers reads no title or
// partner. An earlier click looked at every number of the catalogue (its marks stand at the top).
const QString kOwnMarks[] = {QStringLiteral("MADEBOOK") + kCentre, QStringLiteral("MADECLIENT") + kCentre};

Registration ownNumbersOfAQuietClick{{
    QStringLiteral("Exchange own numbers of a click with nothing new"),
    [](BenchData& d) {
        openPeer(d);
        // Puts both marks at the highest id this store has, or 0 if it has none, so that a scan
        // for greater ids has nothing to find although the catalogue itself is unsent.
        for (const QString& mark : kOwnMarks)
            RunAsItStands(*d.connection,
                          QStringLiteral("update or insert into wq_maxid(ctype,max_id) values('%1',(select "
                                         "coalesce(max(id),0) from %2 where store_no='%3')) matching (ctype)")
                              .arg(mark,
                                   mark.startsWith(u"MADEBOOK") ? QStringLiteral("wq_bookinfo")
                                                                : QStringLiteral("wq_client"),
                                   d.storeNo));
    },
    [](BenchData& d) {
        exchange::RecordOwnNumbers(context(d, false), kCentre, {true, false, false});
    },
    [](BenchData& d) {
        const std::pair<const char*, QString> scans[] = {
            {"select id from wq_bookinfo where store_no=? and id>? and trans_flag='0' order by id",
             kOwnMarks[0]},
            {"select id from wq_client where store_no=? and id>? and trans_flag='0' and ctype<>'M' order by "
             "id",
             kOwnMarks[1]}};
        // Two steps for each mark: fetch its value, then look for unsent ids above it. The setup
        // has written both marks, so the first select has its row. The scan is read to its end,
        // which here comes at once.
        for (const auto& [sql, mark] : scans) {
            QSqlQuery from(d.connection->database());
            from.prepare(QStringLiteral("select max_id from wq_maxid where ctype=?"));
            from.addBindValue(mark);
            exec(from);
            from.next();
            QSqlQuery q(d.connection->database());
            q.setForwardOnly(true);
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(d.storeNo);
            q.addBindValue(from.value(0));
            exec(q);
            while (q.next()) {
            }
        }
    },
}};

// Returned by reference so that the setup can create the window and the teardown can destroy it
// with the case, not at program exit when the application object may be gone.
std::unique_ptr<exchange::TFm_NetTrans>& window() {
    static std::unique_ptr<exchange::TFm_NetTrans> w;
    return w;
}

Registration unsentCounts{{
    QStringLiteral("Exchange window unsent counts"),
    [](BenchData&) { window() = std::make_unique<exchange::TFm_NetTrans>(); },
    [](BenchData&) { window()->Btn_NoTransClick(); },
    [](BenchData& d) {
        // The conditions differ by table: which flags count as unsent varies, and partners of type
        // U are left out. Each count is fetched with next(), so its result has really been
        // delivered before the next one starts.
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
