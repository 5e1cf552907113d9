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
    [](BenchData& d) {
        setupPage(d, monthOfSales(d));
        // The fastest statement of these rows: the month's line keys sorted alone, the line, its
        // partner, header, title and stock row read for the rows fetched. The columns are the
        // window's.
        State& s = state();
        const QString text = s.sql.list.text;
        const stock::HistoryCriteria c = monthOfSales(d);
        s.plain = PreparePlain(
            d,
            text.left(text.indexOf(QStringLiteral(" from ("))) +
                QStringLiteral(
                    " from (select a.store_no k_store, a.order_no k_order, a.seq_no k_seq from wq_sellmemo a "
                    "where a.store_no=:s and a.ctype='S' and a.sts_time>=:f and a.sts_time<=:t order by "
                    "a.order_no desc, a.seq_no) k left join wq_sellmemo a on a.store_no=k.k_store and "
                    "a.order_no=k.k_order and a.seq_no=k.k_seq left join wq_client b on "
                    "b.store_no=a.store_no "
                    "and b.id=a.client_id left join wq_sell d on d.store_no=a.store_no and "
                    "d.order_no=a.order_no left join wq_bookinfo e on e.store_no=a.store_no and "
                    "e.id=a.book_id "
                    "left join wq_libup c on c.store_no=a.store_no and c.book_id=a.book_id and "
                    "c.lib_no=a.lib_no"),
            {{QStringLiteral("s"), d.storeNo},
             {QStringLiteral("f"), *c.from},
             {QStringLiteral("t"), *c.to},
             {QStringLiteral("h_back"), QStringLiteral("C")}});
    },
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
