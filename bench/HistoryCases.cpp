// The trading history on the 2 000 000 generated wholesale lines: the first page of a one-month
// 销售单 history and of one book's history, and the totals of the month.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/ResultList.h"
#include "stock/BookHistory.h"

namespace bench {
namespace {

stock::HistoryCriteria monthOfSales(const BenchData& d) {
    stock::HistoryCriteria c;
    c.kind = stock::kKindSales;
    c.storeNo = d.storeNo;
    c.from = QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0));
    c.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    return c;
}

stock::HistoryCriteria oneBook(const BenchData& d) {
    stock::HistoryCriteria c;
    c.kind = stock::kKindSales;
    c.storeNo = d.storeNo;
    c.bookId = QStringLiteral("7");
    return c;
}

struct State {
    stock::HistorySql sql;
    std::unique_ptr<db::ResultList> list;
    Plain plain;
};
State& state() {
    static State s;
    return s;
}

void setupPage(BenchData& d, const stock::HistoryCriteria& c) {
    GenerateOrders(d);
    State& s = state();
    s.sql = stock::BuildHistorySql(c);
    s.list = std::make_unique<db::ResultList>();
    s.plain = PreparePlain(d, s.sql.list.text, s.sql.list.params);
}

// A month holds many pages; one book holds as many lines as the generated orders gave it (two
// million over the titles), which may be less than a page.
void firstPage(BenchData& d, bool full) {
    State& s = state();
    s.list->open(*d.connection, s.sql.list.text, s.sql.list.params);
    if (full ? s.list->rowCount() != db::ResultList::kDefaultPageSize : s.list->rowCount() == 0)
        Fail("the first page is short");
    s.list->close();
}

Registration monthPage{{
    QStringLiteral("Trading history first page, one month of 销售单"),
    [](BenchData& d) { setupPage(d, monthOfSales(d)); },
    [](BenchData& d) { firstPage(d, true); },
    [](BenchData&) { RunPlain(state().plain, db::ResultList::kDefaultPageSize); },
    [] { state() = {}; },
}};

Registration bookPage{{
    QStringLiteral("Trading history first page, one book's 销售单"),
    [](BenchData& d) { setupPage(d, oneBook(d)); },
    [](BenchData& d) { firstPage(d, false); },
    [](BenchData&) { RunPlain(state().plain, db::ResultList::kDefaultPageSize); },
    [] { state() = {}; },
}};

Registration monthTotals{{
    QStringLiteral("Trading history totals, one month of 销售单"),
    [](BenchData& d) {
        GenerateOrders(d);
        State& s = state();
        s.sql = stock::BuildHistorySql(monthOfSales(d));
        // The same six sums written by hand over the same rows (the label count guarded against
        // lines without a pack size as any hand-written query must be).
        const QString text = s.sql.totals.text;
        s.plain = PreparePlain(
            d,
            QStringLiteral("select sum(a.book_num),sum(a.money_m),sum(a.money_s),"
                           "sum(a.price*a.discount*a.book_num),sum(a.money_s-a.exch_rate),"
                           "sum(iif(a.pack_num<>0,cast(a.book_num as double precision)/a.pack_num,0))") +
                text.mid(text.indexOf(QStringLiteral(" from "))),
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

} // namespace
} // namespace bench
