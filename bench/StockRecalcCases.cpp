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

// Adds each group's movement onto the check figure, a prepared update-else-insert per book and
// warehouse.
void applyPlainGroups(db::Connection& c, QSqlQuery& groups, const QString& storeNo) {
    QSqlQuery update(c.database());
    update.prepare(QStringLiteral("update wq_libup set fst_lib=fst_lib+?, sts_time=current_timestamp where "
                                  "store_no=? and book_id=? and lib_no=?"));
    QSqlQuery insert(c.database());
    insert.prepare(
        QStringLiteral("insert into wq_libup (book_id, lib, fst_lib, lib_low, store_no, lib_no, sts, "
                       "sts_time, trans_flag, lib_position) values (?, 0, ?, 0, ?, ?, '1', "
                       "current_timestamp, '0', '')"));
    while (groups.next()) {
        update.bindValue(0, groups.value(2));
        update.bindValue(1, storeNo);
        update.bindValue(2, groups.value(0));
        update.bindValue(3, groups.value(1));
        exec(update);
        if (update.numRowsAffected() == 0) {
            insert.bindValue(0, groups.value(0));
            insert.bindValue(1, groups.value(2));
            insert.bindValue(2, storeNo);
            insert.bindValue(3, groups.value(1));
            exec(insert);
        }
    }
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

// 重算库存 from the cases' start, with or without 使用分发转批销.
void recalculateSince(bool useOrderConvert) {
    admin::MaintenanceInputs in;
    in.ProcessData = QStringLiteral("重算库存");
    in.ClassType = kSince.toString(QStringLiteral("yyyy/MM/dd"));
    in.LibBegIs0 = true;
    in.IsCalFstLib = true;
    in.UseOrderConvert = useOrderConvert;
    admin::RecalculateStock(in);
}

// The plain SQL of the same work: the check figures cleared, then the groups of `sql` applied;
// `sinceBinds` says how many start times follow each store number among its parameters.
void plainRecalculation(BenchData& d, const QString& sql, std::initializer_list<int> sinceBinds) {
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    QSqlQuery clear(c.database());
    clear.prepare(QStringLiteral("update wq_libup set fst_lib=0 where store_no=? and fst_lib<>0"));
    clear.addBindValue(d.storeNo);
    exec(clear);
    QSqlQuery groups(c.database());
    groups.setForwardOnly(true);
    groups.prepare(sql);
    for (const int since : sinceBinds) {
        groups.addBindValue(d.storeNo);
        for (int i = 0; i < since; ++i)
            groups.addBindValue(kSince);
    }
    exec(groups);
    applyPlainGroups(c, groups, d.storeNo);
    tx.commit();
}

Registration recalculation{{
    QStringLiteral("重算库存 200 000 order lines of 50 000 titles (check figure, cleared first)"),
    addLines,
    [](BenchData&) { recalculateSince(false); },
    [](BenchData& d) {
        plainRecalculation(d, kPlainGroups, {1, 1, 1});
    },
    {},
}};

// With 使用分发转批销: every title also distributed and billed by a sale of its own, the even
// titles' distributions before the start (their copies come back to the sale), the odd ones' after.
void addBilledDistributions(BenchData& d) {
    const QVariantMap p{{QStringLiteral("s"), d.storeNo},
                        {QStringLiteral("last"), kTitles},
                        {QStringLiteral("before"), kSince.addSecs(-3600)},
                        {QStringLiteral("after"), QDateTime(QDate(2030, 1, 2), QTime(10, 0))},
                        {QStringLiteral("sold"), QDateTime(QDate(2030, 1, 3), QTime(9, 0))}};
    const QString insert = QStringLiteral("insert into wq_sellmemo (store_no, order_no, seq_no, book_id, "
                                          "isbn, book_name, price, book_num, ctype, "
                                          "client_id, sts_time, lib_no, tempnumber, sts, resp_no) select "
                                          "store_no, '%1-' || id, 1, id, isbn, name, "
                                          "price, mod(id, 5) + 1, '%2', 106, %3, 1, 0, '%4', '%5-' || id "
                                          "from wq_bookinfo where store_no=:s and "
                                          "id<=:last");
    d.connection->execSql(insert.arg(QStringLiteral("BNRD"), QStringLiteral("D"),
                                     QStringLiteral("case mod(id, 2) when 0 then :before else :after end"),
                                     QStringLiteral("2"), QStringLiteral("BNRV")),
                          p);
    d.connection->execSql(insert.arg(QStringLiteral("BNRV"), QStringLiteral("S"), QStringLiteral(":sold"),
                                     QStringLiteral("0"), QStringLiteral("BNRD")),
                          p);
}

// The handed-over distributions count nothing; a sale line naming a distribution only lowered by
// it, at or before the start, counts nothing; the billed copies at or before the start come back
// once per sale, book and warehouse.
const QString kNotLowered = QStringLiteral(
    "not (m.ctype='S' and exists (select 1 from wq_sellmemo d where d.store_no=m.store_no and "
    "d.order_no=m.resp_no and d.book_id=m.book_id and d.ctype='D' and coalesce(d.resp_no,'')<>m.order_no and "
    "d.sts_time<=?))");
const QString kPlainConvertGroups =
    QStringLiteral(
        "select book_id, lib_no, sum(qty) from ("
        "select book_id, lib_no, case ctype when 'B' then -book_num else book_num end qty from "
        "wq_loadmemo where store_no=? and sts_time>? and ctype in ('I','B','L') union all "
        "select book_id, tempnumber, -book_num from wq_loadmemo where store_no=? and sts_time>? and "
        "ctype='L' union all "
        "select m.book_id, m.lib_no, case when m.ctype in ('C','K') then m.book_num else -m.book_num "
        "end from wq_sellmemo m where m.store_no=? and m.sts_time>? and m.ctype in "
        "('S','C','K','R','D') and (m.ctype<>'D' or coalesce(m.sts,'')<>'2') and ") +
    kNotLowered +
    QStringLiteral(" union all select s.book_id, s.lib_no, minvalue(s.qty, b.n) from (select m.order_no, "
                   "m.book_id, m.lib_no, sum(m.book_num) qty from wq_sellmemo m where "
                   "m.store_no=? and m.sts_time>? and m.ctype='S' and ") +
    kNotLowered +
    QStringLiteral(
        " group by m.order_no, m.book_id, m.lib_no) s join (select resp_no, book_id, lib_no, "
        "sum(book_num) n from wq_sellmemo where store_no=? and ctype='D' and sts='2' and sts_time<=? "
        "group by resp_no, book_id, lib_no) b on b.resp_no=s.order_no and b.book_id=s.book_id and "
        "b.lib_no=s.lib_no"
        ") x group by book_id, lib_no having sum(qty)<>0");

Registration recalculationWithConversions{{
    QStringLiteral("重算库存 with 使用分发转批销, 50 000 billed distributions"),
    addBilledDistributions,
    [](BenchData&) { recalculateSince(true); },
    [](BenchData& d) {
        plainRecalculation(d, kPlainConvertGroups, {1, 1, 2, 2, 1});
    },
    {},
}};

// The lines stay: they are dated after every other case's lines and only these cases replay them.
} // namespace
} // namespace bench
