// 重算库存 over 200 000 order lines of 50 000 titles, beside plain SQL doing the same: the
// grouped selection and a prepared update-else-insert per book and warehouse, in one transaction.
#include "BenchCase.h"

#include "admin/Maintenance.h"
#include "admin/MaintenanceRoutines.h"
#include "core/RunState.h"
#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace bench {
namespace {

constexpr int kTitles = 50000;
const QDateTime kSince(QDate(2029, 12, 31), QTime(0, 0));

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// Four lines per title after the start date: a purchase, a transfer from warehouse 2, a sale
// and a sales return.
void addLines(BenchData& d) {
    const QVariantMap p{{QStringLiteral("s"), d.storeNo},
                        {QStringLiteral("last"), kTitles},
                        {QStringLiteral("t"), QDateTime(QDate(2030, 1, 2), QTime(9, 0))}};
    struct Pass {
        const char* table;
        const char* kind;
        const char* from;
    };
    for (const Pass& pass : {Pass{"wq_loadmemo", "I", "0"}, Pass{"wq_loadmemo", "L", "2"},
                             Pass{"wq_sellmemo", "S", "0"}, Pass{"wq_sellmemo", "C", "0"}})
        d.connection->execSql(
            QStringLiteral(
                "insert into %1 (store_no, order_no, seq_no, book_id, isbn, book_name, price, book_num, "
                "ctype, client_id, sts_time, lib_no, tempnumber, sts) select store_no, 'BNR%2-' || id, 1, "
                "id, isbn, name, price, mod(id, 7) + 1, '%2', 105, :t, 1, %3, '0' from wq_bookinfo where "
                "store_no=:s and id<=:last")
                .arg(QLatin1String(pass.table), QLatin1String(pass.kind), QLatin1String(pass.from)),
            p);
}

const QString kPlainGroups = QStringLiteral(
    "select book_id, lib_no, sum(qty) from ("
    "select book_id, lib_no, case ctype when 'B' then -book_num else book_num end qty from wq_loadmemo where "
    "store_no=? and sts_time>? and ctype in ('I','B','L') union all "
    "select book_id, tempnumber, -book_num from wq_loadmemo where store_no=? and sts_time>? and ctype='L' "
    "union all "
    "select book_id, lib_no, case when ctype in ('C','K') then book_num else -book_num end from wq_sellmemo "
    "where "
    "store_no=? and sts_time>? and ctype in ('S','C','K','R','D') and (ctype<>'D' or coalesce(sts,'')<>'2')"
    ") x group by book_id, lib_no having sum(qty)<>0");

Registration recalculation{{
    QStringLiteral("重算库存 200 000 order lines of 50 000 titles (check figure, cleared first)"),
    addLines,
    [](BenchData&) {
        admin::MaintenanceInputs in;
        in.ProcessData = QStringLiteral("重算库存");
        in.ClassType = kSince.toString(QStringLiteral("yyyy/MM/dd"));
        in.LibBegIs0 = true;
        in.IsCalFstLib = true;
        admin::RecalculateStock(in);
    },
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery clear(c.database());
        clear.prepare(QStringLiteral("update wq_libup set fst_lib=0 where store_no=? and fst_lib<>0"));
        clear.addBindValue(d.storeNo);
        exec(clear);
        QSqlQuery groups(c.database());
        groups.setForwardOnly(true);
        groups.prepare(kPlainGroups);
        for (int i = 0; i < 3; ++i) {
            groups.addBindValue(d.storeNo);
            groups.addBindValue(kSince);
        }
        exec(groups);
        QSqlQuery update(c.database());
        update.prepare(
            QStringLiteral("update wq_libup set fst_lib=fst_lib+?, sts_time=current_timestamp where "
                           "store_no=? and book_id=? and lib_no=?"));
        QSqlQuery insert(c.database());
        insert.prepare(
            QStringLiteral("insert into wq_libup (book_id, lib, fst_lib, lib_low, store_no, lib_no, sts, "
                           "sts_time, trans_flag, lib_position) values (?, 0, ?, 0, ?, ?, '1', "
                           "current_timestamp, '0', '')"));
        while (groups.next()) {
            update.bindValue(0, groups.value(2));
            update.bindValue(1, d.storeNo);
            update.bindValue(2, groups.value(0));
            update.bindValue(3, groups.value(1));
            exec(update);
            if (update.numRowsAffected() == 0) {
                insert.bindValue(0, groups.value(0));
                insert.bindValue(1, groups.value(2));
                insert.bindValue(2, d.storeNo);
                insert.bindValue(3, groups.value(1));
                exec(insert);
            }
        }
        tx.commit();
    },
    {},
}};

// The lines stay: they are dated after every other case's lines and only this case replays them.
} // namespace
} // namespace bench
