/*
 * Pins down the table of order kinds, the database columns the orders rely on, and the arithmetic
 * of line totals. The kinds are compared entry by entry with a literal table, by position as well
 * as by content. The table tests then read the system catalog and insert minimal rows to see which
 * defaults the database fills in. The totals test needs no stored rows: it fills an empty dataset
 * in memory.
 */
#include "core/OrderKinds.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"

#include <QSet>
#include <stdexcept>

using namespace core;

TEST(OrderKindsTest, TheThirteenKinds) {
    // An empty header or lines means the kind names no such table, and an empty op means it does
    // not move stock.
    struct Case {
        char code;
        const char* caption;
        OrderSide side;
        const char* header;
        const char* lines;
        StockEffect effect;
        const char* op;
    };
    // The row order matters, since row i is compared with element i of orderKinds().
    const Case cases[] = {
        {'I', "进货单", OrderSide::Purchase, "wq_loading", "wq_loadmemo", StockEffect::Add, "+"},
        {'B', "进货退货单", OrderSide::Purchase, "wq_loading", "wq_loadmemo", StockEffect::Subtract, "-"},
        {'X', "报订单", OrderSide::Purchase, "wq_loading", "wq_loadmemo", StockEffect::None, ""},
        {'L', "转仓单", OrderSide::Purchase, "wq_loading", "wq_loadmemo", StockEffect::Transfer, "+"},
        {'E', "期初进货单", OrderSide::Purchase, "wq_loading", "", StockEffect::None, ""},
        {'S', "批销单", OrderSide::Sales, "wq_sell", "wq_sellmemo", StockEffect::Subtract, "-"},
        {'C', "销售退货单", OrderSide::Sales, "wq_sell", "wq_sellmemo", StockEffect::Add, "+"},
        {'Y', "收订单", OrderSide::Sales, "wq_sell", "wq_sellmemo", StockEffect::None, ""},
        {'D', "分发单", OrderSide::Sales, "wq_sell", "wq_sellmemo", StockEffect::Subtract, "-"},
        {'K', "分发退货单", OrderSide::Sales, "wq_sell", "wq_sellmemo", StockEffect::Add, "+"},
        {'F', "期初批销单", OrderSide::Sales, "wq_sell", "", StockEffect::None, ""},
        {'R', "借书单", OrderSide::Sales, "", "wq_sellmemo", StockEffect::Rental, ""},
        {'Z', "废单", OrderSide::Both, "", "", StockEffect::Voided, ""},
    };
    // Has to stop the test on a mismatch, because the loop uses i as an index into orderKinds().
    ASSERT_EQ(orderKinds().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.code);
        const OrderKind& k = orderKind(QChar(c.code));
        // Comparing addresses proves two things at once: the lookup returns the table's own
        // element rather than a copy, and that element stands at the expected position.
        EXPECT_EQ(&k, &orderKinds()[i]) << "the table keeps the order I B X L E S C Y D K F R Z";
        EXPECT_EQ(k.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(k.side, c.side);
        EXPECT_EQ(k.headerTable, QString(c.header));
        EXPECT_EQ(k.lineTable, QString(c.lines));
        EXPECT_EQ(k.stockEffect, c.effect);
        EXPECT_EQ(k.stockOp(), QString(c.op));
        // A kind moves stock exactly when its operator is not empty. The transfer kind L therefore
        // counts as moving stock, with + as its operator and - as its reverse.
        EXPECT_EQ(k.movesStock(), QString(c.op) != "");
        if (k.movesStock()) {
            EXPECT_EQ(k.reverseOp(), QString(c.op) == "+" ? "-" : "+");
        }
        // Two kinds are left out. Z belongs to both sides, for which headerTableOf throws, and R
        // is on the sales side but has no header table, so comparing it with the sales header
        // would fail.
        if (c.side != OrderSide::Both && !k.headerTable.isEmpty()) {
            EXPECT_EQ(headerTableOf(k.side), k.headerTable);
        }
    }
    // The two lookups differ on an unknown code: findOrderKind returns null for the caller to
    // test, orderKind throws.
    EXPECT_EQ(findOrderKind(u'A'), nullptr);
    EXPECT_THROW(orderKind(u'A'), std::invalid_argument);
    EXPECT_THROW(headerTableOf(OrderSide::Both), std::invalid_argument);
}

class OrderTablesTest : public test::DbTest {};

// The installation database carries every column the order windows write, with the defaults
// that let a header inserted without sts and trans_flag read as open and not yet sent.
TEST_F(OrderTablesTest, InstallationTablesHoldTheOrderColumns) {
    // One list serves both header tables, so a column added for purchases has to exist for sales
    // too; the line list below works the same way.
    const QStringList headerColumns{
        "store_no",   "order_no",     "client_id",   "order_date", "mode_id",   "sent_mode", "other_fee",
        "rate",       "to_date",      "discount",    "resp_no",    "remark",    "book_sum",  "money_m",
        "money_s",    "money_no",     "invoice_mno", "money_pf",   "rec_num",   "print_num", "operator",
        "salesman",   "ctype",        "cflag",       "client_ono", "sts",       "sts_time",  "trans_flag",
        "trans_time", "last_uptname", "add_mesg",    "add_mesg1",  "add_mesg2", "cal_flag"};
    const QStringList lineColumns{
        "store_no",   "order_no",     "seq_no",     "book_id",    "isbn",    "book_name", "publish",
        "price",      "discount",     "book_num",   "money_m",    "money_s", "lib_no",    "lib_position",
        "tempnumber", "originnumber", "exch_rate",  "sell_num",   "pay_num", "pack",      "pack_num",
        "sts",        "sts_time",     "trans_flag", "trans_time", "remark",  "in_mode",   "add_mesg",
        "client_id",  "ctype",        "resp_no",    "sel_sts"};
    // The catalog keeps unquoted names in upper case and pads them with blanks. The table name is
    // therefore raised before the query, and the column names are trimmed and lowered to match the
    // lists above.
    const auto columnsOf = [&](const QString& table) {
        db::Query q =
            WQdb().exec("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name=:t",
                        {{"t", table.toUpper()}});
        QSet<QString> names;
        while (q.next())
            names.insert(q.value(0).toString().toLower());
        return names;
    };
    for (const QString& table : {QString("wq_loading"), QString("wq_sell")}) {
        const QSet<QString> have = columnsOf(table);
        for (const QString& c : headerColumns)
            EXPECT_TRUE(have.contains(c)) << table.toStdString() << "." << c.toStdString();
    }
    for (const QString& table : {QString("wq_loadmemo"), QString("wq_sellmemo")}) {
        const QSet<QString> have = columnsOf(table);
        for (const QString& c : lineColumns)
            EXPECT_TRUE(have.contains(c)) << table.toStdString() << "." << c.toStdString();
    }

    // Rows written without sts and trans_flag take '0'.
    WQdb().execSql("insert into wq_loading(store_no,order_no,ctype) values('00001','T1','I')");
    // Only the key columns and ctype are given, so whatever else is read back below comes from the
    // database.
    WQdb().execSql("insert into wq_sell(store_no,order_no,ctype) values('00001','T1','S')");
    WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no) values('00001','T1',1)");
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no) values('00001','T1',1)");
    for (const QString& table :
         {QString("wq_loading"), QString("wq_sell"), QString("wq_loadmemo"), QString("wq_sellmemo")}) {
        db::Query q = WQdb().exec("select sts,trans_flag from " + table + " where order_no='T1'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), "0") << table.toStdString();
        EXPECT_EQ(q.value(1).toString().trimmed(), "0") << table.toStdString();
    }
    // Further columns that the inserts left out: an omitted amount has to read as zero and
    // cal_flag as '0'.
    db::Query q = WQdb().exec("select invoice_mno,cal_flag from wq_sell where order_no='T1'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 0.0);
    EXPECT_EQ(q.value(1).toString().trimmed(), "0");
    q = WQdb().exec("select pay_num,pack_num,sel_sts,sell_num from wq_loadmemo where order_no='T1'");
    ASSERT_TRUE(q.next());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.value(i).toInt(), 0) << i;
}

TEST_F(OrderTablesTest, LineTotals) {
    db::Dataset lines;
    // The condition 1=0 fetches no rows but still gives the dataset its columns, so lines can be
    // appended without touching the table.
    lines.setSql("select seq_no,price,discount,book_num,money_m,money_s from wq_sellmemo where 1=0");
    lines.open();
    OrderLineTotals t = orderLineTotals(lines);
    EXPECT_EQ(t.recNum, 0);
    // With no lines there is no list amount to divide by, so the average is null rather than 0 or
    // 1.
    EXPECT_TRUE(t.avgDiscount.isNull());
    const struct {
        int seq;
        double price, discount;
        int num;
    } rows[] = {{1, 10.0, 0.8, 3}, {4, 20.0, 0.5, 2}, {2, 5.0, 1.0, 1}};
    for (const auto& r : rows) {
        lines.append();
        lines.setValue("seq_no", r.seq);
        lines.setValue("price", r.price);
        lines.setValue("discount", r.discount);
        lines.setValue("book_num", r.num);
        lines.setValue("money_m", r.price * r.num);
        lines.setValue("money_s", r.price * r.num * r.discount);
        lines.post();
    }
    t = orderLineTotals(lines);
    EXPECT_EQ(t.recNum, 3);
    EXPECT_EQ(t.bookNum, 6);
    // List amounts are 30 + 40 + 5 = 75 and discounted amounts 24 + 20 + 5 = 49, which leaves 26
    // as the discount sum.
    EXPECT_DOUBLE_EQ(t.moneyM, 75.0);
    EXPECT_DOUBLE_EQ(t.moneyS, 49.0);
    EXPECT_DOUBLE_EQ(t.discountSum, 26.0);
    // The average is weighted by amount: 49 / 75 is about 0.653, whereas the plain mean of 0.8,
    // 0.5 and 1.0 would be about 0.767.
    EXPECT_DOUBLE_EQ(t.avgDiscount.toDouble(), 49.0 / 75.0);
    EXPECT_EQ(t.maxSeqNo, 4);
    EXPECT_EQ(orderLineAggregates().size(), 7u);
    // covstsnum is missing from the line columns checked against the database above; it lives in
    // the dataset only.
    EXPECT_TRUE(orderLineDatasetOnlyColumns().contains("covstsnum"));
}
