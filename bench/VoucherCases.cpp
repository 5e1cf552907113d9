// A 500-line voucher through the voucher save path (guarded order updates, header, lines, log in
// one transaction) beside the same statements as plain SQL; and picking all of 10 000 open orders
// into a voucher beside the same walk over plain values.
#include "BenchCase.h"

#include "accounts/VoucherKinds.h"
#include "accounts/VoucherLines.h"
#include "accounts/VoucherSave.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Times saving a voucher and picking open orders into one, each beside plain code that does the
// same work on rows of its own. Set-up makes a customer with open orders. For the save, an untimed
// preparation reopens the orders that the last run settled and, on the project path, picks them
// into fresh lines, which the timed save then writes. The pick case reads its orders once and only
// renews the lines between runs. Each case keeps its datasets in its own static, and teardown
// closes them while the connection is still open.
constexpr int kLines = 500;
constexpr int kPickOrders = 10000;
// The cases' own customers, one for each path: the generated customers have the open orders
// other cases make (the generated two years of orders among them), which the voucher window
// would list too.
constexpr int kProjectClient = 8100001;
constexpr int kPlainClient = 8100002;
constexpr int kPickClient = 8100003;
// The open amount of every order made here. It has to agree with the literal 10 in addOrders, in
// reopen and in the plain voucher lines, or the guarded update finds no row.
constexpr double kOpen = 10;

// Throws on failure, so a DriverTransaction in the caller rolls back as the stack unwinds.
void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql))
        throw db::DbError(q.lastError(), sql);
}

// Pads to six digits, so 7 with prefix VP gives VP000007 and the numbers sort as text in the order
// they were made.
QString orderNoOf(const QString& prefix, int i) {
    return prefix + QString::number(i).rightJustified(6, u'0');
}

// The customer, then Count open S orders of hers in one transaction.
void addOrders(BenchData& d, int client, const QString& prefix, int count) {
    db::Connection& c = *d.connection;
    c.execSql(
        QStringLiteral("insert into wq_client(store_no,id,ctype,name,ibdiscount) values(:s,:id,'C',:n,1)"),
        {{QStringLiteral("s"), d.storeNo},
         {QStringLiteral("id"), client},
         {QStringLiteral("n"), QStringLiteral("收款客户") + prefix}});
    // Starts after the customer has gone through execSql, and covers the orders only: up to 10 000
    // inserts share one commit.
    DriverTransaction tx(c);
    QSqlQuery q(c.database());
    prepare(q,
            QStringLiteral("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_m,money_s,"
                           "money_no,invoice_mno,sts) values(?,?,?,'S',?,12.5,10,10,10,'0')"));
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    // One prepared statement serves all rows; after each exec, addBindValue starts again at the
    // first placeholder.
    for (int i = 1; i <= count; ++i) {
        q.addBindValue(d.storeNo);
        q.addBindValue(orderNoOf(prefix, i));
        q.addBindValue(client);
        // One minute apart, so no two orders share a time: order 1 is at 08:01, and order 10 000
        // falls on 8 January at 06:40.
        q.addBindValue(start.addSecs(i * 60));
        exec(q);
    }
    tx.commit();
}

// Undoes what a save did to the orders by setting the open amount back to 10. The vouchers already
// written stay, and the prefix limits the update to the case's own orders.
void reopen(BenchData& d, int client, const QString& prefix) {
    d.connection->execSql(
        QStringLiteral("update wq_sell set money_no=10 where store_no=:s and client_id=:c and "
                       "order_no starting with :p"),
        {{QStringLiteral("s"), d.storeNo}, {QStringLiteral("c"), client}, {QStringLiteral("p"), prefix}});
}

// Both paths save this kind: the plain statements write the same G as the header's ctype and the
// lines' order_type.
const accounts::VoucherKind& receipt() {
    return *accounts::FindVoucherKind(QStringLiteral("G"));
}

// The picker writes into lines, so it is declared after them and is destroyed before them.
struct Voucher {
    db::Dataset open, lines, header;
    std::unique_ptr<accounts::VoucherLines> picker;
    int plainRound = 0;
};

Voucher& voucher() {
    static Voucher v;
    return v;
}

// Loads the client's open orders and sets up empty lines with a new picker. Each dataset is closed
// before it gets its SQL, since a former run may have left it open. The header stays closed here
// and is handed to the save in that state.
void openLines(BenchData& d, Voucher& v, int client) {
    accounts::OpenOrderFilter f;
    f.storeNo = d.storeNo;
    f.clientId = client;
    const accounts::OpenOrderQuery q = accounts::BuildOpenOrdersSql(receipt(), f);
    v.open.close();
    v.open.setSql(q.sql.text);
    v.open.setParams(q.sql.params);
    v.open.open();
    v.lines.close();
    v.lines.setSql(accounts::VoucherLinesSql());
    v.lines.open();
    v.header.close();
    v.picker = std::make_unique<accounts::VoucherLines>(receipt(), v.lines);
}

Registration voucherSave{{
    QStringLiteral("Save a 500-line G voucher"),
    [](BenchData& d) {
        // A customer and a set of orders for each path, so neither path settles or locks the
        // orders of the other.
        addOrders(d, kProjectClient, QStringLiteral("VP"), kLines);
        addOrders(d, kPlainClient, QStringLiteral("VQ"), kLines);
    },
    [](BenchData& d) {
        Voucher& v = voucher();
        accounts::VoucherSaveInput in;
        in.storeNo = d.storeNo;
        in.clientId = kProjectClient;
        // The same pay_id that the plain header insert spells as 4.
        in.payId = 4;
        in.operatorName = core::G().Gs_Operator;
        in.voucherDate = QDateTime::currentDateTime();
        // Saves the lines that the preparation picked. They are used up by one save, so every run
        // needs a new preparation.
        accounts::VoucherSave(receipt(), v.header, v.lines, in).run();
    },
    [](BenchData& d) {
        // A new number for every run, such as PLAINV00000001, because the vouchers of earlier runs
        // stay in the tables.
        const QString orderNo =
            QStringLiteral("PLAINV%1").arg(++voucher().plainRound, 8, 10, QLatin1Char('0'));
        db::Connection& c = *d.connection;
        DriverTransaction tx(c);
        QSqlQuery order(c.database());
        // The guard lets the update through only while the open amount is what the voucher
        // expects, within 0.001: 10.0005 still matches 10, 9.5 does not and leaves the row count
        // at 0.
        prepare(order, QStringLiteral("update wq_sell set money_no=? where store_no=? and order_no=? and "
                                      "abs(money_no-?)<=0.001"));
        QSqlQuery header(c.database());
        prepare(header,
                QStringLiteral("insert into wq_pay(order_no,client_id,order_date,remark,pay_id,check_nbr,"
                               "invoice_nbr,money_sum,money_pay,money_no,ctype,rec_num,operator,print_num,"
                               "store_no,trans_flag,sts,sts_time) values(?,?,current_timestamp,'',4,'','',"
                               "?,?,0,'G',?,?,0,?,'0','0',current_timestamp)"));
        header.addBindValue(orderNo);
        header.addBindValue(kPlainClient);
        // 500 lines of 10 make 5000, bound once for money_sum and once for money_pay.
        header.addBindValue(kLines * kOpen);
        header.addBindValue(kLines * kOpen);
        header.addBindValue(kLines);
        header.addBindValue(core::G().Gs_Operator);
        header.addBindValue(d.storeNo);
        exec(header);
        QSqlQuery line(c.database());
        prepare(line,
                QStringLiteral("insert into wq_paymemo(order_no,seq_no,store_no,sub_order_no,money_sum,"
                               "money_pay,money_no,ctype,trans_flag,sts,sts_time,order_type) values(?,?,?,?,"
                               "10,10,0,'S','0','0',current_timestamp,'G')"));
        for (int i = 1; i <= kLines; ++i) {
            const QString sub = orderNoOf(QStringLiteral("VQ"), i);
            order.addBindValue(0.0);
            order.addBindValue(d.storeNo);
            order.addBindValue(sub);
            order.addBindValue(kOpen);
            exec(order);
            // No row means that the order is missing or its amount has changed. The throw drops
            // the whole voucher, header included, through the transaction's destructor.
            if (order.numRowsAffected() != 1)
                Fail("plain order update found no row");
            line.addBindValue(orderNo);
            line.addBindValue(i);
            line.addBindValue(d.storeNo);
            line.addBindValue(sub);
            exec(line);
        }
        QSqlQuery log(c.database());
        prepare(log, QStringLiteral(
                         "insert into wq_log(op_type,order_no,op_name,op_date) values('新增销售收款单',?,?,"
                         "current_timestamp)"));
        log.addBindValue(orderNo);
        log.addBindValue(core::G().Gs_Operator);
        exec(log);
        tx.commit();
    },
    [] {
        // The picker goes first, as it works on the lines closed next.
        voucher().picker.reset();
        for (db::Dataset* ds : {&voucher().open, &voucher().lines, &voucher().header})
            ds->close();
    },
    [](BenchData& d) {
        // Must come before openLines, which lists open orders only: after a save the orders would
        // be missing from the list and the count below would fail.
        reopen(d, kProjectClient, QStringLiteral("VP"));
        Voucher& v = voucher();
        openLines(d, v, kProjectClient);
        v.picker->pickAll(v.open, 0);
        if (v.lines.recordCount() != kLines)
            Fail("the voucher has %d lines", v.lines.recordCount());
    },
    [](BenchData& d) { reopen(d, kPlainClient, QStringLiteral("VQ")); },
}};

// --- pick all ---------------------------------------------------------------------------------

struct Plain {
    QString orderNo;
    double open;
};

// Holds a Voucher of its own, apart from the save case's, and the same orders as plain values for
// the other path.
struct Pick {
    Voucher v;
    std::vector<Plain> rows;
};

Pick& pick() {
    static Pick p;
    return p;
}

Registration pickAll{{
    QStringLiteral("Pick all of 10 000 open orders"),
    [](BenchData& d) {
        addOrders(d, kPickClient, QStringLiteral("PK"), kPickOrders);
        openLines(d, pick().v, kPickClient);
        // Copies the order numbers out before timing starts, so the plain path touches no dataset.
        // The amount is not read, as addOrders gives every order the same one.
        for (int row = 0; row < pick().v.open.recordCount(); ++row)
            pick().rows.push_back({pick().v.open.valueAt(row, 1).toString(), kOpen});
    },
    [](BenchData&) {
        // The open orders are those read in set-up, so the time covers the picking and not the
        // query.
        Pick& p = pick();
        p.v.picker->pickAll(p.v.open, 0);
        if (p.v.lines.recordCount() != kPickOrders)
            Fail("picked %d orders", p.v.lines.recordCount());
    },
    [](BenchData&) {
        // The same walk over plain values: a set of picked numbers and a running sum.
        QSet<QString> picked;
        std::vector<Plain> lines;
        double sum = 0;
        for (const Plain& r : pick().rows) {
            // The order numbers are distinct, so nothing is skipped here; the lookup is made
            // because its cost belongs to the walk.
            if (picked.contains(r.orderNo))
                continue;
            picked.insert(r.orderNo);
            lines.push_back(r);
            sum += r.open;
        }
        // Checks the sum as well, which keeps the addition in use; 10 000 orders of 10 give 100
        // 000.
        if (int(lines.size()) != kPickOrders || sum <= 0)
            Fail("plain pick went wrong");
    },
    [] {
        pick().v.picker.reset();
        pick().v.open.close();
        pick().v.lines.close();
        pick().rows.clear();
    },
    [](BenchData& d) {
        Pick& p = pick();
        // Reopening empties the lines of the last run. Without it they would add to the next
        // count, which has to be exactly 10 000.
        p.v.lines.close();
        p.v.lines.open();
        p.v.picker = std::make_unique<accounts::VoucherLines>(receipt(), p.v.lines);
        (void)d;
    },
}};

} // namespace
} // namespace bench
