// The settlement's period sums over every store read the date indexes, the walk-in sums of one
// store their own index, and the costing its mark: without them a day's sum reads the whole table.
#include "support/DbFixture.h"
#include "support/QueryPlan.h"

#include <QSqlError>
#include <QSqlQuery>
#include <string>

namespace {

class SettlementPlanTest : public test::DbTest {
protected:
    struct Case {
        const char* sql;
        const char* index;
    };
    // Run as it stands: the block's own variables are no parameters.
    void fill(const char* block) {
        QSqlQuery q(WQdb().database());
        ASSERT_TRUE(q.exec(QString::fromUtf8(block))) << q.lastError().text().toStdString();
    }
    // The statistics a database in use has.
    void statistics(std::initializer_list<const char*> indexes) {
        for (const char* index : indexes)
            WQdb().execSql(QStringLiteral("set statistics index ") + QLatin1String(index));
    }
    // Each statement reads its index, and its table `natural` (the whole table) nowhere.
    void expectPlans(std::initializer_list<Case> cases, const char* natural) {
        for (const Case& c : cases) {
            const std::string p = test::QueryPlan(databasePath(), c.sql);
            EXPECT_NE(p.find(c.index), std::string::npos) << c.sql << "\n" << p;
            EXPECT_EQ(p.find(natural), std::string::npos) << c.sql << "\n" << p;
        }
    }
};

} // namespace

TEST_F(SettlementPlanTest, DaySumsReadTheirIndexes) {
    // A year of orders in two stores, a third of them retail, with the statistics a database
    // in use has.
    fill("execute block as declare i integer = 0; begin while (i < 3000) do begin "
         "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, mode_id, money_s) values "
         "(iif(mod(:i, 2) = 0, 'S0001', 'S0002'), 'P' || :i, iif(mod(:i, 3) = 0, 1, 100 + mod(:i, 300)), "
         "iif(mod(:i, 10) = 0, 'C', 'S'), dateadd(:i * 10000 second to timestamp '2025-01-01'), "
         "1 + mod(:i, 5), 10); "
         "insert into wq_pay (store_no, order_no, client_id, ctype, pay_id, money_pay, order_date) values "
         "('S0001', 'P' || :i, 100, 'G', 1 + mod(:i, 5), 10, dateadd(:i * 10000 second to timestamp "
         "'2025-01-01')); i = i + 1; end end");
    statistics({"wq_sell_orderdate_idx", "wq_sell_walkin_idx", "wq_sell_date_idx", "wq_sell_client_idx",
                "wq_pay_orderdate_idx", "wq_pay_client_idx"});
    expectPlans(
        {
            {"select sum(a.money_pay) from wq_pay a where a.ctype=? and a.pay_id=? and "
             "a.order_date between ? and ?",
             "WQ_PAY_ORDERDATE_IDX"},
            {"select sum(a.book_sum), sum(a.money_s) from wq_sell a where a.ctype=? and "
             "a.order_date between ? and ?",
             "WQ_SELL_ORDERDATE_IDX"},
            {"select sum(a.other_fee) from wq_loading a where a.order_date between ? and ?",
             "WQ_LOADING_ORDERDATE_IDX"},
            {"select sum(a.money_s) from wq_sell a where a.client_id=1 and a.ctype=? and a.mode_id=? and "
             "a.order_date between ? and ? and a.store_no=?",
             "WQ_SELL_WALKIN_IDX"},
        },
        "NATURAL");
}

TEST_F(SettlementPlanTest, DayLineSumsOfEveryStoreReadTheTimeIndexes) {
    // A year of lines in two stores, with the statistics a database in use has.
    fill(
        "execute block as declare i integer = 0; begin while (i < 3000) do begin "
        "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, ctype, book_num, money_m, money_s, "
        "client_id, sts_time) values (iif(mod(:i, 2) = 0, 'S0001', 'S0002'), 'P' || :i, 1, mod(:i, 300), "
        "iif(mod(:i, 10) = 0, 'C', 'S'), 1, 10, 8, iif(mod(:i, 3) = 0, 1, 100), "
        "dateadd(:i * 10000 second to timestamp '2025-01-01')); "
        "insert into wq_loadmemo (store_no, order_no, seq_no, book_id, ctype, book_num, money_m, money_s, "
        "sts_time) values (iif(mod(:i, 2) = 0, 'S0001', 'S0002'), 'P' || :i, 1, mod(:i, 300), 'I', 1, 10, 6, "
        "dateadd(:i * 10000 second to timestamp '2025-01-01')); i = i + 1; end end");
    statistics({"wq_sellmemo_time_idx", "wq_sellmemo_ststime_idx", "wq_sellmemo_trans_idx",
                "wq_sellmemo_book_idx", "wq_sellmemo_client_idx", "wq_sellmemo_rent_idx",
                "wq_loadmemo_time_idx", "wq_loadmemo_ststime_idx", "wq_loadmemo_book_idx",
                "wq_loadmemo_client_idx"});
    // The 分类, 类别零售 and 税额 statements with the store tick off.
    expectPlans(
        {
            {"select sum(a.book_num), sum(a.money_m), sum(a.money_s), sum(a.money_m-a.money_s), null from "
             "wq_loadmemo a LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "
             "a.ctype=? and a.sts_time between ? and ? and b.busi_class=?",
             "WQ_LOADMEMO_TIME_IDX"},
            {"select sum(a.book_num), sum(a.money_m), sum(a.money_s), sum(a.money_m-a.money_s), null from "
             "wq_sellmemo a LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "
             "a.ctype=? and a.sts_time between ? and ? and coalesce(b.busi_class,'')<>?",
             "WQ_SELLMEMO_TIME_IDX"},
            {"select b.self_class, sum(a.book_num), sum(a.money_m), sum(a.money_s), sum(a.money_m-a.money_s) "
             "from wq_sellmemo a LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "
             "a.client_id=1 and a.ctype='S' and a.sts_time between ? and ? group by b.self_class order by 3",
             "WQ_SELLMEMO_TIME_IDX"},
            {"select sum(a.money_s) from wq_sellmemo a LEFT JOIN wq_bookinfo b on a.store_no=b.store_no and "
             "a.book_id=b.id where a.ctype='S' and a.sts_time between ? and ? and b.busi_class=?",
             "WQ_SELLMEMO_TIME_IDX"},
        },
        "A NATURAL");
}

TEST_F(SettlementPlanTest, CostingFindsTheUncostedOrdersByTheirMark) {
    // Three thousand sales and purchase returns of two stores, all but every hundredth costed.
    fill("execute block as declare i integer = 0; begin while (i < 3000) do begin "
         "insert into wq_sell (store_no, order_no, client_id, ctype, order_date, cal_flag) values "
         "(iif(mod(:i, 2) = 0, 'S0001', 'S0002'), 'P' || :i, 100, iif(mod(:i, 10) = 0, 'C', 'S'), "
         "dateadd(:i * 10000 second to timestamp '2025-01-01'), iif(mod(:i, 100) = 0, '0', '1')); "
         "insert into wq_loading (store_no, order_no, client_id, ctype, order_date, cal_flag) values "
         "(iif(mod(:i, 2) = 0, 'S0001', 'S0002'), 'P' || :i, 100, iif(mod(:i, 10) = 0, 'B', 'I'), "
         "dateadd(:i * 10000 second to timestamp '2025-01-01'), iif(mod(:i, 100) = 0, null, '1')); "
         "i = i + 1; end end");
    statistics({"wqsellcalflag_idx", "wq_sell_orderdate_idx", "wq_sell_date_idx", "wq_sell_datedesc_idx",
                "wq_loadingcalflag_idx", "wq_loading_orderdate_idx", "wq_loading_date_idx",
                "wq_loading_datedesc_idx"});
    expectPlans(
        {
            {"select count(*) from wq_sell where cal_flag='0' and ctype in ('S','C')", "WQSELLCALFLAG_IDX"},
            {"select a.store_no, a.order_no, a.order_date, a.store_no from wq_sell a where "
             "a.cal_flag='0' and a.ctype in ('S','C') and a.order_date<? order by a.order_date",
             "WQSELLCALFLAG_IDX"},
            {"select a.store_no, a.order_no, a.order_date, a.store_no from wq_loading a where "
             "a.ctype='B' and (a.cal_flag='0' or a.cal_flag='' or a.cal_flag is null) and "
             "a.order_date<? order by a.order_date",
             "WQ_LOADINGCALFLAG_IDX"},
        },
        "NATURAL");
}

TEST_F(SettlementPlanTest, CostingFindsABooksStockInLinesByTheBook) {
    // Three thousand stock-in lines of 300 books over a year: the lines of one book after the
    // opening, in matching order, are found by the book and sorted, not by the store's time index,
    // with the statistics of an installation (taken on empty tables) and with up-to-date ones.
    fill("execute block as declare i integer = 0; begin while (i < 3000) do begin "
         "insert into wq_loadmemo (store_no, order_no, seq_no, book_id, ctype, book_num, sell_num, pay_num, "
         "client_id, sts_time) values ('S0001', 'P' || :i, 1, mod(:i, 300), 'I', 10, 0, 0, 100, "
         "dateadd(:i * 10000 second to timestamp '2025-01-01')); i = i + 1; end end");
    const auto expectByTheBook = [&](const char* statistics) {
        for (const char* tail : {"book_num>(sell_num+pay_num) order by sts_time, order_no, seq_no",
                                 "sell_num>0 order by discount desc, order_no desc, seq_no desc"}) {
            for (const char* supplier : {"", "client_id=? and "}) {
                const std::string sql =
                    std::string("select store_no,order_no,seq_no,book_name,book_num,sell_num,pay_num,price,"
                                "discount,sts_time,client_id from wq_loadmemo where store_no=? and book_id=? "
                                "and ") +
                    supplier + "ctype='I' and sts_time+0>? and " + tail;
                const std::string p = test::QueryPlan(databasePath(), sql.c_str());
                EXPECT_NE(p.find("SORT (WQ_LOADMEMO INDEX (WQ_LOADMEMO_BOOK_IDX))"), std::string::npos)
                    << statistics << "\n"
                    << sql << "\n"
                    << p;
            }
        }
    };
    expectByTheBook("installation's statistics");
    statistics({"wq_loadmemo_time_idx", "wq_loadmemo_ststime_idx", "wq_loadmemo_book_idx",
                "wq_loadmemo_client_idx"});
    expectByTheBook("up-to-date statistics");
}
