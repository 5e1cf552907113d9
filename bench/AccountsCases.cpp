// The receivables list over a million open orders of the generated customers beside the same
// four selects as plain SQL merged by partner; and a 20 000-row reconciliation statement built
// by the window beside plain insert ... select statements per kind in one transaction.
#include "BenchCase.h"

#include "accounts/FM_CompAccount.h"
#include "accounts/Receivables.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SqlParams.h"

#include <QCheckBox>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <memory>

namespace bench {
namespace {

constexpr int kOrders = 1000000;
constexpr int kStatementRows = 20000;
// 106 leaves 1 when divided by 5, so it is no supplier; another value must avoid the multiples of
// 5 too.
constexpr int kStatementClient = 106; // a customer of the generated partners

// Both timed paths take their criteria from here, so they select by the same store and switches; a
// change in one path alone would make the two times incomparable.
accounts::ReceivablesCriteria criteria(const BenchData& d) {
    accounts::ReceivablesCriteria c;
    c.storeNo = d.storeNo;
    c.preMoney = c.otherFee = c.fstOrder = true;
    return c;
}

Registration receivables{{
    QStringLiteral("Receivables over 1 000 000 open orders"),
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        const QString store = db::QuoteLiteral(d.storeNo);
        // The generators go straight to the driver and so join this transaction; an exception
        // before the commit rolls everything back. The client is 101 + mod(i, partners), moved up
        // by one when that is a supplier: i = 1 gives 102, while i = 4 gives 105 and so 106. The
        // type tests run in order, 'C' for multiples of 10 before 'F' for multiples of 97, so
        // order 97 is 'F' but order 970 is 'C'.
        DriverTransaction tx(c);
        // Orders S, C and F spread over the customers (ids not divisible by 5 are customers),
        // prepayments and fees of every tenth customer.
        RunAsItStands(
            c, QStringLiteral(
                   "execute block as declare i integer = 1; declare p integer; begin "
                   "while (i <= %1) do begin p = 101 + mod(:i, %2); if (mod(p, 5) = 0) then p = p + 1; "
                   "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, money_m, "
                   "money_s, money_no, sts) values (%3, 'RB' || :i, :p, iif(mod(:i, 10) = 0, 'C', "
                   "iif(mod(:i, 97) = 0, 'F', 'S')), dateadd(mod(:i, 300) day to timestamp "
                   "'2025-01-01'), 12, 10, 10, '0'); i = i + 1; end end")
                   .arg(kOrders)
                   .arg(d.partners)
                   .arg(store));
        // Steps of 10 from 1 give clients 101, 111, 121 and so on, none of them a supplier. The
        // two record number series start far apart so that they do not collide: client 101 gets
        // 900001 for the prepayment of 50 and 1900001 for the fee of 8. The fee carries the
        // account id that the plain path passes to FeesBookedSql.
        RunAsItStands(c,
                      QStringLiteral(
                          "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                          "if (mod(:i, 5) <> 0) then begin insert into jx_payother (store_no, rec_no, "
                          "client_id, pay_id, ctype, money_m, log_time, remark, operator, trans_flag) values "
                          "(%2, 900000 + :i, 100 + :i, 4, 'C', 50, timestamp '2025-02-01', '', 'b', '0'); "
                          "insert into jx_payother (store_no, rec_no, client_id, pay_id, ctype, money_m, "
                          "log_time, remark, operator, trans_flag) values (%2, 1900000 + :i, 100 + :i, %3, "
                          "'U', 8, timestamp '2025-02-01', '', 'b', '0'); end i = i + 10; end end")
                          .arg(d.partners)
                          .arg(store)
                          .arg(core::G().CHARGEACCOUNTDEFID));
        tx.commit();
    },
    [](BenchData& d) {
        db::Dataset list;
        accounts::RunReceivables(criteria(d), list);
        if (list.recordCount() == 0)
            throw db::DbError(QStringLiteral("empty receivables list"));
    },
    [](BenchData& d) {
        const accounts::ReceivablesCriteria c = criteria(d);
        // Amounts by partner id. The first use of an id inserts zeros, so a partner found by only
        // one of the selects needs no special case, and the selects may return partners in
        // different orders.
        QHash<int, std::array<double, 4>> rows;
        auto read = [&](const core::SqlCondition& sql, int slot, double sign) {
            QSqlQuery q(d.connection->database());
            q.setForwardOnly(true);
            q.prepare(sql.text);
            // The condition's keys carry no colon, but the placeholders are bound with one.
            for (auto it = sql.params.begin(); it != sql.params.end(); ++it)
                q.bindValue(u':' + it.key(), it.value());
            if (!q.exec())
                throw db::DbError(q.lastError(), sql.text);
            // The orders select is read by position, its amount being the third column; the others
            // are found by name. The lookup stands before the loop so that it runs once per select
            // and not once per row.
            const int amount = slot == 0 ? 2 : q.record().indexOf(QStringLiteral("amount"));
            while (q.next())
                rows[q.value(0).toInt()][slot] += sign * q.value(amount).toDouble();
        };
        read(accounts::OpenOrderSql(c), 0, 1);
        read(accounts::PrepaidSql(c), 1, 1);
        // Booked and settled fees share slot 2 with opposite signs, which leaves the net: 8 booked
        // and 3 settled give 5.
        read(accounts::FeesBookedSql(c, core::G().CHARGEACCOUNTDEFID), 2, 1);
        read(accounts::FeesSettledSql(c), 2, -1);
        if (rows.isEmpty())
            throw db::DbError(QStringLiteral("empty receivables list"));
    },
}};

struct Statement {
    std::unique_ptr<accounts::TFM_CompAccount> window;
    // Record number of the plain path's last statement; 0 means that none has been written yet and
    // there is nothing to delete.
    int plainRecNo = 0;
};

// The case's lambdas capture nothing and share their state through this one object.
Statement& statement() {
    static Statement s;
    return s;
}

Registration statementBuild{{
    QStringLiteral("Reconciliation statement of 20 000 rows"),
    [](BenchData& d) {
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        RunAsItStands(
            c,
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, money_m, "
                           "money_s, other_fee, money_no, sts, remark) values (%2, 'ST' || :i, %3, "
                           "iif(mod(:i, 4) = 0, 'C', 'S'), dateadd(mod(:i, 300) minute to timestamp "
                           "'2025-03-01'), 12, 10, 1, 10, '0', ''); i = i + 1; end end")
                .arg(kStatementRows)
                .arg(db::QuoteLiteral(d.storeNo))
                .arg(kStatementClient));
        tx.commit();
        // The window is made and set up here, after the rows are committed, so that its
        // construction stays out of the timed path.
        Statement& s = statement();
        s.window = std::make_unique<accounts::TFM_CompAccount>();
        s.window->FromDateCheck->setChecked(false);
        s.window->ToDateCheck->setChecked(false);
        s.window->Ii_ClientID = kStatementClient;
    },
    [](BenchData& d) {
        Statement& s = statement();
        s.window->BuildStatement(d.storeNo);
        // At least the generated rows: the receivables case, when it ran first, gave the client
        // a few orders of its own.
        if (s.window->TQ_OrderList.recordCount() < kStatementRows)
            throw db::DbError(QStringLiteral("statement rows missing"));
    },
    [](BenchData& d) {
        Statement& s = statement();
        db::Connection& c = *d.connection;
        const QVariantMap p{{QStringLiteral("s"), d.storeNo}, {QStringLiteral("c"), kStatementClient}};
        c.startTransaction();
        // The previous iteration's rows go in the same transaction that writes the new ones, so
        // repeated runs do not pile up statements.
        if (s.plainRecNo)
            c.execSql(QStringLiteral("delete from jx_paylisttemp where rec_no=:r"),
                      {{QStringLiteral("r"), s.plainRecNo}});
        // Cycles through 1000001 to 1001000: 0 gives 1000001, 1000001 gives 1000002, and 1001000
        // leaves remainder 0 and starts again at 1000001.
        s.plainRecNo = 1000000 + (s.plainRecNo % 1000) + 1;
        for (const char* kind : {"S", "C"}) {
            // The sign is pasted in front of each money column, so a 'C' order of 12, 10 and 10
            // enters the statement as -12, -10 and -10.
            const QString sign = QByteArray(kind) == "C" ? QStringLiteral("-") : QString();
            QVariantMap q = p;
            q.insert(QStringLiteral("k"), QLatin1String(kind));
            q.insert(QStringLiteral("r"), s.plainRecNo);
            c.execSql(
                QStringLiteral("insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,resp_no,"
                               "client_ono,ctype,cctype,order_date,pay_id,money_m,money_s,money_no,sts_time,"
                               "remark) select cast(:r as integer),store_no,client_id,order_no,'','',ctype,"
                               "'批销单',order_date,mode_id,") +
                    sign + QStringLiteral("money_m,") + sign + QStringLiteral("money_s,") + sign +
                    QStringLiteral("money_no,current_timestamp,remark from wq_sell where store_no=:s and "
                                   "client_id=:c and ctype=:k"),
                q);
            // The sum has no :r marker, so the record number leaves the map before it is used
            // again.
            q.remove(QStringLiteral("r"));
            c.scalar(
                QStringLiteral("select sum(money_m)+sum(money_s+other_fee)+sum(money_no) from wq_sell where "
                               "store_no=:s and client_id=:c and ctype=:k"),
                q);
        }
        c.commit();
        db::Dataset list;
        list.setSql(accounts::StatementListSql(QStringLiteral("order_date")));
        list.setParams({{QStringLiteral("store_no"), d.storeNo},
                        {QStringLiteral("client_id"), kStatementClient},
                        {QStringLiteral("rec_no"), s.plainRecNo}});
        list.open();
    },
    [] { statement().window.reset(); },
}};

} // namespace
} // namespace bench
