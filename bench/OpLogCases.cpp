// The operation-log viewer over a large log: a week of 20 000 entries among 1 000 000 rows.
// The listing beside the plain select of the range, and the delete of the whole listing beside
// one plain delete of the range.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "admin/OpLogWork.h"
#include "core/Dialect.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kLogRows = 1'000'000;
constexpr int kWeekRows = 20'000;
// The week lies well before the rest of the log's dates, so nothing else falls into it.
const QDateTime kWeekStart(QDate(2020, 6, 1), QTime(0, 0, 0));

admin::OpLogCriteria week() {
    admin::OpLogCriteria c;
    c.begin = kWeekStart;
    c.end = QDateTime(kWeekStart.date().addDays(6), QTime(23, 59, 59));
    return c;
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

std::unique_ptr<QSqlQuery>& plain() {
    static std::unique_ptr<QSqlQuery> q;
    return q;
}

// Generated on the server: the week's rows spread over its seven days, the rest over the years
// after it. A copy of the week waits in wq_log_week to be put back before each delete.
void makeLog(BenchData& d) {
    static bool made = false;
    if (made)
        return;
    made = true;
    const BulkLoad bulk(d);
    db::Connection& c = *d.connection;
    c.execSql(QStringLiteral("delete from wq_log"));
    // Its own transaction, committed before the copy below reads what it wrote.
    DriverTransaction tx(c);
    RunAsItStands(c, QStringLiteral("execute block as declare i integer = 0; begin "
                                    "while (i < %1) do begin "
                                    "insert into wq_log (op_type,order_no,op_name,op_date) values ("
                                    "iif(mod(:i,3)=0,'新增批销单',iif(mod(:i,3)=1,'登录系统','修改进货单')), "
                                    "'S' || :i, '操作员' || mod(:i,50), "
                                    "iif(:i < %2, dateadd(:i * 30 second to timestamp '2020-06-01'), "
                                    "dateadd(:i second to timestamp '2021-01-01'))); "
                                    "i = i + 1; end end")
                         .arg(kLogRows)
                         .arg(kWeekRows));
    tx.commit();
    try {
        c.execSql(QStringLiteral("drop table wq_log_week"));
    } catch (const db::DbError&) {
    }
    c.execSql(QStringLiteral("create table wq_log_week (op_type varchar(40), order_no varchar(60), "
                             "op_name varchar(20), op_date timestamp)"));
    c.execSql(
        QStringLiteral("insert into wq_log_week select * from wq_log where op_date>=:b and op_date<=:e"),
        {{QStringLiteral("b"), week().begin}, {QStringLiteral("e"), week().end}});
}

void restoreWeek(BenchData& d) {
    d.connection->execSql(QStringLiteral("delete from wq_log where op_date>=:b and op_date<=:e"),
                          {{QStringLiteral("b"), week().begin}, {QStringLiteral("e"), week().end}});
    d.connection->execSql(QStringLiteral("insert into wq_log select * from wq_log_week"));
}

Registration listWeek{{
    QStringLiteral("Operation log: list a week of 20 000 among 1 000 000"),
    [](BenchData& d) {
        makeLog(d);
        plain() = std::make_unique<QSqlQuery>(d.connection->database());
        plain()->setForwardOnly(true);
        if (!plain()->prepare(
                QStringLiteral("select * from wq_log where op_date>=? and op_date<=? order by op_date")))
            Fail("prepare failed");
    },
    [](BenchData&) {
        const core::SqlCondition sql = admin::BuildOpLogQuery(week(), QStringLiteral("op_date"));
        db::Dataset log;
        log.setSql(sql.text);
        log.setParams(sql.params);
        log.open();
        if (log.recordCount() != kWeekRows)
            Fail("the listing missed rows");
    },
    [](BenchData&) {
        QSqlQuery& q = *plain();
        q.bindValue(0, week().begin);
        q.bindValue(1, week().end);
        exec(q);
        int rows = 0;
        while (q.next())
            ++rows;
        if (rows != kWeekRows)
            Fail("the plain select missed rows");
    },
    [] { plain().reset(); },
}};

Registration deleteWeek{{
    QStringLiteral("Operation log: delete the listed week (全删)"),
    [](BenchData& d) { makeLog(d); },
    [](BenchData&) {
        const int n = admin::DeleteListedOpLog(week(), core::GetServerDateTime());
        if (n != kWeekRows)
            Fail("the delete missed rows: %d", n);
    },
    [](BenchData& d) {
        // Prepared in the transaction it runs in and committed as the project's delete commits: a
        // statement prepared earlier keeps the snapshot of the transaction it was prepared in.
        DriverTransaction tx(*d.connection);
        QSqlQuery q(d.connection->database());
        if (!q.prepare(QStringLiteral("delete from wq_log where op_date>=? and op_date<=?")))
            Fail("prepare failed");
        q.bindValue(0, week().begin);
        q.bindValue(1, week().end);
        exec(q);
        const int n = q.numRowsAffected();
        q.finish();
        tx.commit();
        if (n != kWeekRows)
            Fail("the plain delete missed rows");
    },
    {},
    restoreWeek,
    restoreWeek,
}};

} // namespace
} // namespace bench
