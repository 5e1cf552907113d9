// The order query on 200 000 wholesale orders with 2 000 000 lines: the first page of a one-year
// query of kind 批销单, its totals, and the lines of a 500-line order.
#include "BenchCase.h"
#include "SellOrders.h"

#include "db/DbError.h"
#include "db/ResultList.h"
#include "stock/OrderFind.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kOrders = 200000;
constexpr int kLinesPerOrder = 10;
const QString kBigOrder = QStringLiteral("BIG500");

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

bool& generated() {
    static bool done = false;
    return done;
}

} // namespace

Plain PreparePlain(BenchData& d, const QString& text, const QVariantMap& params) {
    Plain p;
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QRegularExpressionMatchIterator it = name.globalMatch(text);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        for (auto v = params.begin(); v != params.end(); ++v)
            if (v.key().compare(n, Qt::CaseInsensitive) == 0)
                p.values << v.value();
    }
    p.query = std::make_unique<QSqlQuery>(d.connection->database());
    p.query->setForwardOnly(true);
    if (!p.query->prepare(QString(text).replace(name, QStringLiteral("?"))))
        qFatal("prepare failed: %s", qPrintable(p.query->lastError().text()));
    return p;
}

void RunPlain(Plain& p, int rows) {
    for (int i = 0; i < p.values.size(); ++i)
        p.query->bindValue(i, p.values.at(i));
    exec(*p.query);
    int n = 0;
    QVariantList row;
    while ((rows < 0 || n < rows) && p.query->next()) {
        row.clear();
        for (int c = 0; c < p.query->record().count(); ++c)
            row << p.query->value(c);
        ++n;
    }
    p.query->finish();
}

// Orders over the last two years, ten lines each (dated as their order), made server-side in one
// transaction; one order of 500 lines besides.
void GenerateSellOrders(BenchData& d) {
    if (generated())
        return;
    generated() = true;
    db::Connection& c = *d.connection;
    c.startTransaction();
    const QString store = db::QuoteLiteral(d.storeNo);
    // The block's own variables carry a colon, which named parameters would take for theirs.
    QSqlQuery block(c.database());
    const QString text =
        QStringLiteral(
            "execute block as declare i integer = 1; declare j integer; declare o varchar(20); "
            "begin while (i <= %1) do begin o = 'Q' || lpad(:i, 9, '0'); "
            "insert into wq_sell (store_no, order_no, ctype, client_id, order_date, money_m, money_s, "
            "money_no, money_pf, book_sum, rec_num, other_fee, print_num, trans_flag, sts, operator, "
            "discount) values (%2, :o, 'S', 101 + mod(:i, 4), dateadd(-mod(:i, 730) day to "
            "current_timestamp), 100, 80, 80, 50, %3, %3, 0, 0, '0', '0', '管理员', 0.8); "
            "j = 1; while (j <= %3) do begin "
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, isbn, publish, "
            "price, book_num, discount, money_m, money_s, exch_rate, lib_no, ctype, client_id, sts, "
            "sts_time, pack_num) values (%2, :o, :j, mod(:i * 7 + :j, %4) + 1, '书名', '978', '人民', 10, 1, "
            "0.8, 10, 8, 5, 1, 'S', 101, '0', dateadd(-mod(:i, 730) day to current_timestamp), 10); "
            "j = j + 1; end i = i + 1; end "
            "insert into wq_sell (store_no, order_no, ctype, client_id, order_date, money_m, money_s, "
            "money_no, book_sum, rec_num, print_num, trans_flag, sts, operator, discount) values "
            "(%2, '%5', 'S', 101, current_timestamp, 5000, 4000, 4000, 500, 500, 0, '0', '0', '管理员', "
            "0.8); "
            "j = 1; while (j <= 500) do begin "
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_name, isbn, publish, "
            "price, book_num, discount, money_m, money_s, exch_rate, lib_no, ctype, client_id, sts) "
            "values (%2, '%5', :j, :j, '书名', '978', '人民', 10, 1, 0.8, 10, 8, 5, 1, 'S', 101, '0'); "
            "j = j + 1; end end")
            .arg(kOrders)
            .arg(store)
            .arg(kLinesPerOrder)
            .arg(d.titles)
            .arg(kBigOrder);
    if (!block.exec(text))
        throw db::DbError(block.lastError(), text);
    c.commit();
    c.execSql(QStringLiteral("set statistics index wq_sell_date_idx"));
    c.execSql(QStringLiteral("set statistics index wq_sellmemo_ststime_idx"));
    c.execSql(QStringLiteral("set statistics index wq_sellmemo_book_idx"));
}

namespace {

stock::OrderFindSql yearQuery(BenchData& d) {
    stock::OrderFindCriteria c;
    c.kind = 5;
    c.storeNo = d.storeNo;
    c.from = QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0));
    c.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    return stock::BuildOrderFindSql(c);
}

struct State {
    stock::OrderFindSql sql;
    std::unique_ptr<db::ResultList> list;
    Plain plain;
    QVariantMap key;
};
State& state() {
    static State s;
    return s;
}

Registration firstPage{{
    QStringLiteral("Order query first page, one year of 批销单"),
    [](BenchData& d) {
        GenerateSellOrders(d);
        State& s = state();
        s.sql = yearQuery(d);
        s.list = std::make_unique<db::ResultList>();
        s.plain = PreparePlain(d, s.sql.list.text, s.sql.list.params);
    },
    [](BenchData& d) {
        State& s = state();
        s.list->open(*d.connection, s.sql.list.text, s.sql.list.params);
        if (s.list->rowCount() != db::ResultList::kDefaultPageSize)
            qFatal("the first page is short");
        s.list->close();
    },
    [](BenchData&) { RunPlain(state().plain, db::ResultList::kDefaultPageSize); },
    [] { state() = {}; },
}};

Registration totals{{
    QStringLiteral("Order query totals, one year of 批销单"),
    [](BenchData& d) {
        GenerateSellOrders(d);
        State& s = state();
        s.sql = yearQuery(d);
        // The plain aggregate over the same rows, without the list's columns.
        const QString text = s.sql.totals.text;
        const QString where = text.mid(text.indexOf(QStringLiteral(" from wq_sell a")));
        s.plain =
            PreparePlain(d,
                         QStringLiteral("select count(*), sum(a.book_sum), sum(a.money_m), sum(a.money_s), "
                                        "sum(a.money_no), sum(a.money_pf), sum(a.money_s-a.money_pf), "
                                        "sum(a.rec_num), sum(a.other_fee)") +
                             where.left(where.lastIndexOf(u')')),
                         s.sql.totals.params);
    },
    [](BenchData& d) {
        const State& s = state();
        if (db::ReadTotals(*d.connection, s.sql.totals.text, s.sql.totals.params).isEmpty())
            qFatal("no totals");
    },
    [](BenchData&) { RunPlain(state().plain, 1); },
    [] { state() = {}; },
}};

Registration lines{{
    QStringLiteral("Order query lines of a 500-line order"),
    [](BenchData& d) {
        GenerateSellOrders(d);
        State& s = state();
        s.sql = yearQuery(d);
        s.list = std::make_unique<db::ResultList>();
        s.key = {{QStringLiteral("pr_store_no"), d.storeNo}, {QStringLiteral("pr_order"), kBigOrder}};
        s.plain = PreparePlain(d, s.sql.lines, s.key);
    },
    [](BenchData& d) {
        State& s = state();
        s.list->open(*d.connection, s.sql.lines, s.key);
        s.list->loadAll();
        if (s.list->rowCount() != 500)
            qFatal("the order is short");
        s.list->close();
    },
    [](BenchData&) { RunPlain(state().plain, -1); },
    [] { state() = {}; },
}};

} // namespace
} // namespace bench
