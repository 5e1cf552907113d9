// The order query on 200 000 wholesale orders with 2 000 000 lines: the first page of a one-year
// query of kind 批销单, its totals, and the lines of a 500-line order.
#include "BenchCase.h"
#include "BenchOrders.h"

#include "db/ResultList.h"
#include "stock/OrderFind.h"

#include <memory>

namespace bench {
namespace {

// Times three reads of the order query, each beside a plain statement for the same rows: the first
// page, the totals, and the lines of one big order. All three start from the SQL built here for
// kind 5, with a period from midnight one year ago to 23:59:59 today, so both end days count in
// full. The cases share one State, which each setup fills and each cleanup resets, so they have to
// run one after the other.
stock::OrderFindSql yearQuery(BenchData& d) {
    stock::OrderFindCriteria c;
    c.kind = 5;
    c.storeNo = d.storeNo;
    c.from = QDateTime(QDate::currentDate().addYears(-1), QTime(0, 0));
    c.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    return stock::BuildOrderFindSql(c);
}

// Holds what a setup hands to the callbacks. The totals case leaves list and key unset; only the
// lines case fills key.
struct State {
    stock::OrderFindSql sql;
    std::unique_ptr<db::ResultList> list;
    Plain plain;
    QVariantMap key;
};
// Created on first use. Assigning {} to the result in a cleanup destroys the list and replaces the
// prepared plain statement.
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
        // The fastest statement of these rows: the store's headers of the year read backwards
        // along the descending date index, each partner by its key.
        s.plain = PreparePlain(
            d,
            QStringLiteral(
                "select a.cal_flag, a.money_m, a.money_s, a.money_no, a.invoice_mno, a.money_pf sale_cost, "
                "a.book_sum, a.rec_num, a.other_fee, a.money_s-a.money_pf money_pf, a.resp_no, a.sent_mode, "
                "a.client_id, a.cflag, a.order_no, a.client_ono, a.ctype, a.order_date, a.print_num, "
                "a.operator, "
                "a.salesman, b.name, b.cclass, a.to_date, a.discount, a.mode_id, a.remark, a.add_mesg, "
                "a.add_mesg1, a.add_mesg2, a.rate, a.sts, a.sts_time, a.trans_flag, a.trans_time, "
                "a.last_uptname, a.store_no, b.member_class, b.department, b.ff_man, b.bank, b.bank_name, "
                "b.blurb, b.zz_money, b.bank_no, b.tax_no, b.money, b.web, b.dg_no from wq_sell a join "
                "wq_client b on b.store_no=a.store_no and b.id=a.client_id where a.store_no=:s and "
                "a.ctype='S' and a.client_id<>1 and a.order_date>=:f and a.order_date<=:t order by "
                "a.order_date desc"),
            {{QStringLiteral("s"), d.storeNo},
             {QStringLiteral("f"), s.sql.list.params.value(QStringLiteral("pr_Date1"))},
             {QStringLiteral("t"), s.sql.list.params.value(QStringLiteral("pr_Date2"))}});
    },
    [](BenchData& d) {
        // Opening the list already reads the first page, so a full page must be there right away.
        // It is closed at the end of each round so that the next one opens it anew.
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
        // Cuts the tables and conditions out of the built totals statement: from the first " from
        // wq_sell a" up to the last closing bracket, which ends the inner select. It depends on
        // that exact spelling and on no bracket following the inner select, so a change in the
        // builder's text must be carried over here.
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
        // Both sides use the same parameters, since the plain statement keeps the conditions
        // unchanged.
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
        // The names must match the parameters within sql.lines; the same key serves the list and
        // the plain statement.
        s.key = {{QStringLiteral("pr_store_no"), d.storeNo}, {QStringLiteral("pr_order"), kBenchBigOrder}};
        s.plain = PreparePlain(d, s.sql.lines, s.key);
    },
    [](BenchData& d) {
        State& s = state();
        s.list->open(*d.connection, s.sql.lines, s.key);
        // Opening alone reads one page, so the count is checked only after loadAll() has fetched
        // the remaining rows. Without it the result would depend on the page size.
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
