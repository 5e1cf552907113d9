// The order query on 200 000 wholesale orders with 2 000 000 lines: the first page of a one-year
// query of kind 批销单, its totals, and the lines of a 500-line order.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/ResultList.h"
#include "stock/OrderFind.h"

#include <memory>

namespace bench {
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
        GenerateOrders(d);
        State& s = state();
        s.sql = yearQuery(d);
        s.list = std::make_unique<db::ResultList>();
        s.plain = PreparePlain(d, s.sql.list.text, s.sql.list.params);
    },
    [](BenchData& d) {
        State& s = state();
        s.list->open(*d.connection, s.sql.list.text, s.sql.list.params);
        if (s.list->rowCount() != db::ResultList::kDefaultPageSize)
            Fail("the first page is short");
        s.list->close();
    },
    [](BenchData&) { RunPlain(state().plain, db::ResultList::kDefaultPageSize); },
    [] { state() = {}; },
}};

Registration totals{{
    QStringLiteral("Order query totals, one year of 批销单"),
    [](BenchData& d) {
        GenerateOrders(d);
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
            Fail("no totals");
    },
    [](BenchData&) { RunPlain(state().plain, 1); },
    [] { state() = {}; },
}};

Registration lines{{
    QStringLiteral("Order query lines of a 500-line order"),
    [](BenchData& d) {
        GenerateOrders(d);
        State& s = state();
        s.sql = yearQuery(d);
        s.list = std::make_unique<db::ResultList>();
        s.key = {{QStringLiteral("pr_store_no"), d.storeNo}, {QStringLiteral("pr_order"), kBenchBigOrder}};
        s.plain = PreparePlain(d, s.sql.lines, s.key);
    },
    [](BenchData& d) {
        State& s = state();
        s.list->open(*d.connection, s.sql.lines, s.key);
        s.list->loadAll();
        if (s.list->rowCount() != 500)
            Fail("the order is short");
        s.list->close();
    },
    [](BenchData&) { RunPlain(state().plain, -1); },
    [] { state() = {}; },
}};

} // namespace
} // namespace bench
