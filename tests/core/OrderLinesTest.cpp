/*
 * Exercises the operations on an order's lines: changing a whole column at once, copying books
 * from another dataset, marking the source lines of a conversion, closing finished orders and
 * comparing a date with the lock date. Batch edits and copies change the open dataset, whereas
 * marking and closing write to the database, so the tests read the former through the dataset and
 * the latter by query. A copied line carries the traces that marking needs later: covstsnum,
 * tempnumber, resp_no and originnumber. Several tests add rows of store 99999 under the same
 * numbers, to prove that each operation keeps to its own store.
 */
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "support/DbFixture.h"

#include <vector>

using namespace core;

class OrderLinesTest : public test::DbTest {
protected:
    // The store number is read from the global state only after the base set-up has run, and the
    // helpers below use it for their rows and lookups.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = G().Gs_StoreNo;
    }

    // Price, publisher, in_mode and pack are fixed; name and ISBN follow from the book id, so book
    // 101 becomes 书101 with ISBN 978101. The table name is joined into the text because SQL does
    // not accept a table name as a parameter.
    void addLine(const QString& table, const QString& orderNo, int seqNo, int bookId, int bookNum,
                 const QString& ctype, double discount = 1.0, const QString& sts = "0", int libNo = 1) {
        WQdb().execSql(
            "insert into " + table +
                "(store_no,order_no,seq_no,book_id,book_name,book_num,discount,price,ctype,sts,lib_no,"
                "isbn,publish,in_mode,pack) values(:s,:o,:q,:b,:n,:bn,:d,25,:c,:st,:l,:i,'某出版社',"
                "'经销','20')",
            {{"s", store_},
             {"o", orderNo},
             {"q", seqNo},
             {"b", bookId},
             {"n", QString("书%1").arg(bookId)},
             {"bn", bookNum},
             {"d", discount},
             {"c", ctype},
             {"st", sts},
             {"l", libNo},
             {"i", QString("978%1").arg(bookId)}});
    }
    // The header starts with sts '0', the open state that CloseOrderIfDone may turn into '2'.
    void addHeader(const QString& table, const QString& orderNo, const QString& ctype) {
        WQdb().execSql("insert into " + table + "(store_no,order_no,ctype,sts) values(:s,:o,:c,'0')",
                       {{"s", store_}, {"o", orderNo}, {"c", ctype}});
    }
    // An order window's line dataset with the columns that exist only there.
    void openLines(db::Dataset& lines, const QString& table, const QString& orderNo) {
        // covstsnum, lib_no_old and in_discount are not table columns, so the select has to supply
        // them. Without them the copy and marking routines would lack fields they fill or read.
        // Ordering by seq_no makes row numbers predictable for the tests.
        lines.setSql("select a.*, cast('0' as char(1)) covstsnum, a.lib_no lib_no_old, "
                     "cast(0 as double precision) in_discount from " +
                     table + " a where a.store_no=:store_no and a.order_no=:order_no order by a.seq_no");
        lines.setParam("store_no", store_);
        lines.setParam("order_no", orderNo);
        lines.open();
    }
    std::vector<QVariant> column(db::Dataset& lines, const QString& field) {
        std::vector<QVariant> values;
        for (int row = 0; row < lines.recordCount(); ++row)
            values.push_back(lines.valueAt(row, lines.fieldIndex(field)));
        return values;
    }
    // An empty store stands for the fixture's own; a test passes 99999 to look at the other
    // store's row.
    QString sellSts(const QString& orderNo, int seqNo, const QString& store = {}) {
        return WQdb()
            .scalar("select sts from wq_sellmemo where order_no=:o and seq_no=:q and store_no=:s",
                    {{"o", orderNo}, {"q", seqNo}, {"s", store.isEmpty() ? store_ : store}})
            .toString()
            .trimmed();
    }
    // A resp_no that was never set reads as an empty string, which is how the tests recognise a
    // line that has not been marked.
    QString sellResp(const QString& orderNo, int seqNo) {
        return WQdb()
            .scalar("select resp_no from wq_sellmemo where order_no=:o and seq_no=:q and store_no=:s",
                    {{"o", orderNo}, {"q", seqNo}, {"s", store_}})
            .toString();
    }
    QString headerSts(const QString& table, const QString& orderNo, const QString& store = {}) {
        return WQdb()
            .scalar("select sts from " + table + " where order_no=:o and store_no=:s",
                    {{"o", orderNo}, {"s", store.isEmpty() ? store_ : store}})
            .toString()
            .trimmed();
    }

    QString store_;
};

// Quantities and discounts share the signs + and -, but differ in limits and in what a bare number
// means. It replaces the value in BatchSetFieldValue and BatchSetDiscount, and is a percentage in
// BatchSetQuantity.
TEST_F(OrderLinesTest, BatchEditSyntax) {
    addLine("wq_sellmemo", "S1", 1, 101, 1, "S", 0.95);
    addLine("wq_sellmemo", "S1", 2, 102, 5, "S", 0.6);
    addLine("wq_sellmemo", "S1", 3, 103, 15, "S", 0.8);
    struct Case {
        QString routine; // "value", "quantity", "discount"
        QString text;
        std::vector<double> expected; // book_num or discount of the three lines
    };
    // Starting values are 1, 5, 15 copies and discounts 0.95, 0.6, 0.8. Quantities stop at 0 and
    // discounts stay between 0 and 1: 0.95 + 0.1 gives 1, and 0.6 - 0.7 gives 0. A leading %
    // multiplies the discount, as in 0.95 * 0.9 = 0.855. Halves round to the even number, so 5.5
    // becomes 6 but 16.5 becomes 16.
    const std::vector<Case> cases{
        {"value", "+2", {3, 7, 17}},
        {"value", "-1", {0, 4, 14}},
        {"value", "8", {8, 8, 8}},
        {"value", "999999", {999999, 999999, 999999}}, // the most copies a line takes
        {"quantity", "50", {0, 2, 8}},                 // 0.5 and 2.5 and 7.5 go to the even number
        {"quantity", "+10", {1, 6, 16}},               // 1.1, 5.5, 16.5
        {"quantity", "-50", {0, 2, 8}},                // 0.5, 2.5, 7.5
        {"discount", "+0.1", {1, 0.7, 0.9}},
        {"discount", "-0.7", {0.25, 0, 0.1}},
        {"discount", "%0.9", {0.855, 0.54, 0.72}},
        {"discount", "1.5", {1, 1, 1}},
        {"discount", "0.5", {0.5, 0.5, 0.5}},
        {"discount", "+-0.2", {0.95, 0.6, 0.8}}, // a negative operand counts 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.routine + " " + c.text).toStdString());
        // Opened afresh for each case: the edits stay in the dataset, so every case starts from
        // the stored values again.
        db::Dataset lines;
        openLines(lines, "wq_sellmemo", "S1");
        const QString field = c.routine == "discount" ? "discount" : "book_num";
        if (c.routine == "value")
            BatchSetFieldValue(lines, field, c.text, "0", "0", "S", "insert");
        else if (c.routine == "quantity")
            BatchSetQuantity(lines, field, c.text, "0", "0", "S", "insert");
        else
            BatchSetDiscount(lines, field, c.text);
        const auto values = column(lines, field);
        ASSERT_EQ(values.size(), c.expected.size());
        // The tolerance is needed because products such as 0.95 * 0.9 are not exact in binary
        // floating point.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i].toDouble(), c.expected[i], 1e-9) << "line " << i + 1;
    }

    db::Dataset lines;
    openLines(lines, "wq_sellmemo", "S1");
    // For a text column the input is stored as it stands, quotes included, and is not parsed as a
    // number.
    BatchSetDiscount(lines, "remark", "统一 'x' 备注");
    for (const QVariant& v : column(lines, "remark"))
        EXPECT_EQ(v.toString(), "统一 'x' 备注");
    // A sign followed by something other than a number is refused with an exception instead of
    // counting as 0.
    EXPECT_THROW(BatchSetFieldValue(lines, "book_num", "+x", "0", "0", "S", "insert"), db::TypedNumberError);
}

TEST_F(OrderLinesTest, QuantityAboveStockIsAskedForAgain) {
    addLine("wq_sellmemo", "S1", 1, 101, 1, "S");
    addLine("wq_sellmemo", "S1", 2, 102, 5, "S");
    addLine("wq_sellmemo", "S1", 3, 103, 2, "S", 1.0, "0", 2);
    // Stock is looked up by store, book and warehouse together. Book 102 has 4 copies here, and
    // the 100 in store 99999 must not count. Book 103 has 50 copies, but in warehouse 1, while its
    // line draws on warehouse 2.
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,101,1,10)", {{"s", store_}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,102,1,4)", {{"s", store_}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values('99999',102,1,100)");
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,103,1,50)", {{"s", store_}});

    db::Dataset lines;
    openLines(lines, "wq_sellmemo", "S1");
    prompts->answer(ui::Answer::Ok); // takes the proposed stock
    prompts->answerInput("3");       // book 103 has nothing in its own warehouse 2
    BatchSetFieldValue(lines, "book_num", "+2", "0", "1", "S", "insert");
    const auto values = column(lines, "book_num");
    EXPECT_EQ(values[0].toInt(), 3);
    EXPECT_EQ(values[1].toInt(), 4);
    // The typed 3 is accepted although the stock is 0, and no third prompt follows.
    EXPECT_EQ(values[2].toInt(), 3);
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].caption, "统一数量");
    EXPECT_EQ(prompts->shown()[0].text, "书102 需:7 现有库存:4 请输入数量");
    EXPECT_EQ(prompts->shown()[1].text, "书103 需:4 现有库存:0 请输入数量");
}

// 统一数量 takes a number of copies: a scanned code (an EAN-8, an ISBN's first digits), a sum or a
// percentage that takes a line past the range, or such a figure answered to the stock question, is
// refused naming the range and what was typed, and no line changes, not even those before it.
TEST_F(OrderLinesTest, ABatchBeyondTheCopiesALineTakesChangesNoLine) {
    addLine("wq_sellmemo", "S1", 1, 101, 1, "S");
    addLine("wq_sellmemo", "S1", 2, 102, 5, "S");
    addLine("wq_sellmemo", "S1", 3, 103, 1000, "S");
    for (auto [book, lib] : {std::pair{101, 100}, {102, 100}, {103, 4}})
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:b,1,:l)",
                       {{"s", store_}, {"b", book}, {"l", lib}});
    const char* range = "超出范围（-999999 至 999999）";
    struct Case {
        const char* routine; // "value" or "quantity"
        const char* text;    // as the routine gets it (without the "%")
        const char* stockCheck;
        const char* answer; // to the stock question, when it is asked
        // The message repeats the input as the operator typed it, so the quantity cases show the %
        // that the routine itself is not given.
        QString refusal;
    } cases[] = {
        {"value", "12345678", "0", nullptr, QString("“统一数量”的值“12345678”") + range},
        {"value", "978702003", "0", nullptr, QString("“统一数量”的值“978702003”") + range},
        {"value", "-9787020033430", "0", nullptr, QString("“统一数量”的值“-9787020033430”") + range},
        {"value", "+999999", "0", nullptr, QString("“统一数量”的值“+999999”") + range},
        {"quantity", "200000", "0", nullptr, QString("“统一数量”的值“200000%”") + range},
        {"quantity", "-200000", "0", nullptr, QString("“统一数量”的值“-200000%”") + range},
        {"value", "+2", "1", "978702003", QString("“数量”的值“978702003”") + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " " + c.text);
        db::Dataset lines;
        openLines(lines, "wq_sellmemo", "S1");
        // An answer is queued only for the case that reaches the stock question.
        if (c.answer)
            prompts->answerInput(QString::fromUtf8(c.answer));
        // Stays empty when nothing is thrown, so a call that succeeds fails the comparison below.
        QString refusal;
        try {
            if (QString(c.routine) == "value")
                BatchSetFieldValue(lines, "book_num", c.text, "0", c.stockCheck, "S", "insert");
            else
                BatchSetQuantity(lines, "book_num", c.text, "0", c.stockCheck, "S", "insert");
        } catch (const db::TypedNumberError& e) {
            refusal = e.text();
        }
        EXPECT_EQ(refusal.toStdString(), c.refusal.toStdString());
        std::vector<int> held;
        for (const QVariant& v : column(lines, "book_num"))
            held.push_back(v.toInt());
        EXPECT_EQ(held, (std::vector<int>{1, 5, 1000}));
        // Equal values alone would not show that a line had been edited and put back; no line may
        // be left pending either.
        EXPECT_FALSE(lines.updatesPending());
    }
}

TEST_F(OrderLinesTest, ChangedDistributionOrderKeepsConvertedQuantities) {
    addLine("wq_sellmemo", "D1", 1, 101, 1, "D", 1.0, "2");
    addLine("wq_sellmemo", "D1", 2, 102, 5, "D");
    db::Dataset lines;
    openLines(lines, "wq_sellmemo", "D1");
    BatchSetFieldValue(lines, "book_num", "9", "0", "0", "D", "update");
    EXPECT_EQ(column(lines, "book_num")[0].toInt(), 1);
    EXPECT_EQ(column(lines, "book_num")[1].toInt(), 9);
    BatchSetFieldValue(lines, "book_num", "9", "0", "0", "D", "insert");
    EXPECT_EQ(column(lines, "book_num")[0].toInt(), 9);
}

TEST_F(OrderLinesTest, CopyIntoAnOrderWithLinesNumbersAfterThem) {
    // The source lines lie in warehouse 1, so a 2 in the copied lines can only come from this
    // global.
    G().Gi_LibNo = 2;
    addLine("wq_loadmemo", "X1", 1, 900, 1, "X");
    // The gap between 1 and 4 shows that numbering continues from the highest sequence number: the
    // copies get 5, 6 and 7, whereas counting lines would start at 3.
    addLine("wq_loadmemo", "X1", 4, 901, 1, "X");
    addLine("wq_sellmemo", "Y1", 1, 101, 2, "Y");
    addLine("wq_sellmemo", "Y1", 2, 102, 3, "Y");
    addLine("wq_sellmemo", "Y2", 1, 103, 4, "Y");
    db::Dataset summary;
    // Grouped by book, the summary has no discount, warehouse or source line number, so the copy
    // has to supply these itself.
    summary.setSql(
        "select book_id,max(book_name) book_name,sum(book_num) book_num,max(price) price,max(isbn) isbn,"
        "max(publish) publish,max(in_mode) in_mode,max(pack) pack from wq_sellmemo where ctype='Y' "
        "group by book_id order by book_id");
    summary.open();
    db::Dataset lines;
    openLines(lines, "wq_loadmemo", "X1");
    // The final 0 copies all rows of the summary; the 1 used further down copies just the current
    // row.
    CopyBooksToOrder(summary, lines, "2", "", "Y", "X", 0);

    ASSERT_EQ(lines.recordCount(), 5);
    const std::vector<int> seq{1, 4, 5, 6, 7};
    const std::vector<int> books{900, 901, 101, 102, 103};
    const std::vector<int> nums{1, 1, 2, 3, 4};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(lines.valueAt(row, lines.fieldIndex("seq_no")).toInt(), seq[row]);
        EXPECT_EQ(lines.valueAt(row, lines.fieldIndex("book_id")).toInt(), books[row]);
        EXPECT_EQ(lines.valueAt(row, lines.fieldIndex("book_num")).toInt(), nums[row]);
    }
    for (int row = 2; row < 5; ++row) {
        SCOPED_TRACE(row);
        const auto v = [&](const char* f) { return lines.valueAt(row, lines.fieldIndex(f)); };
        // The summary offers no discount, so the copies start at full price.
        EXPECT_EQ(v("discount").toDouble(), 1.0);
        EXPECT_EQ(v("lib_no").toInt(), 2);
        EXPECT_EQ(v("lib_no_old").toInt(), 2);
        // Y to X is a conversion that marks its sources. covstsnum 1 tells MarkConvertedLines to
        // follow this line up, and tempnumber keeps the conversion's number, here the "2" passed
        // in.
        EXPECT_EQ(v("covstsnum").toString(), "1");
        EXPECT_EQ(v("tempnumber").toInt(), 2);
        EXPECT_EQ(v("originnumber").toInt(), 0);
        // The pack text '20' of the source ends up as the number 20.
        EXPECT_EQ(v("pack_num").toInt(), 20);
        EXPECT_EQ(v("exch_rate").toDouble(), 0.0);
        EXPECT_EQ(v("price").toDouble(), 25.0);
        EXPECT_EQ(v("in_mode").toString(), "经销");
        EXPECT_EQ(v("store_no").toString().trimmed(), store_);
        EXPECT_EQ(v("trans_flag").toString(), "0");
    }

    // One row more, of a book already listed: No copies nothing, Yes copies it after the rest.
    summary.first();
    // Book 101 was copied in the first call, so taking it again needs the operator's consent.
    prompts->answer(ui::Answer::No);
    CopyBooksToOrder(summary, lines, "2", "", "Y", "X", 1);
    EXPECT_EQ(lines.recordCount(), 5);
    EXPECT_EQ(prompts->lastText(), "已选择了此种书目，再选吗？");
    prompts->answer(ui::Answer::Yes);
    CopyBooksToOrder(summary, lines, "3", "转自收订", "K", "X", 1);
    ASSERT_EQ(lines.recordCount(), 6);
    lines.last();
    EXPECT_EQ(lines.asInteger("seq_no"), 8);
    EXPECT_EQ(lines.asString("covstsnum"), "0"); // a pair that marks nothing
    EXPECT_EQ(lines.asString("remark"), "转自收订");
}

TEST_F(OrderLinesTest, CopyStockRowsForReturnAndOrder) {
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,name,price,isbn,publish) values(:s,7,'库存书',30,'9787',"
        "'社')",
        {{"s", store_}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,7,3,6)", {{"s", store_}});
    db::Dataset stock;
    // The stock rows name their fields id, name and lib, where order lines have book_id, book_name
    // and book_num. The copy has to translate between them in both stock modes.
    stock.setSql(
        "select b.id,b.name,b.price,b.isbn,b.publish,a.lib_no,a.lib from wq_libup a join wq_bookinfo b on "
        "b.store_no=a.store_no and b.id=a.book_id where a.store_no=:s");
    stock.setParam("s", store_);
    stock.open();
    for (const QString& mode : {QStringLiteral("LIBCOVBACK"), QStringLiteral("LIBCOVORDER")}) {
        SCOPED_TRACE(mode.toStdString());
        db::Dataset lines;
        // The previous pass left its copied line in its own dataset, so B1 is empty again and
        // numbering starts at 1.
        openLines(lines, "wq_loadmemo", "B1");
        CopyBooksToOrder(stock, lines, mode, "", "", mode == "LIBCOVBACK" ? "B" : "X", 0);
        ASSERT_EQ(lines.recordCount(), 1);
        EXPECT_EQ(lines.asInteger("seq_no"), 1);
        EXPECT_EQ(lines.asInteger("book_id"), 7);
        EXPECT_EQ(lines.asString("book_name"), "库存书");
        EXPECT_EQ(lines.asInteger("lib_no"), 3);
        // A return starts with the whole stock of 6 copies, while an order starts at 0 for the
        // operator to fill in. The warehouse is that of the stock row in both modes.
        EXPECT_EQ(lines.asInteger("book_num"), mode == "LIBCOVBACK" ? 6 : 0);
        EXPECT_EQ(lines.asInteger("tempnumber"), mode == "LIBCOVBACK" ? 6 : 0);
        EXPECT_EQ(lines.asString("isbn"), "9787");
    }
}

TEST_F(OrderLinesTest, MarkingCustomerOrderLinesAndClosingTheirOrders) {
    // Another store's customer and purchase orders of the same numbers, written first, with lines
    // still open.
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,discount,price,"
        "ctype,sts,lib_no) values('99999','Y1',1,101,'书101',2,1,25,'Y','0',1)");
    WQdb().execSql("insert into wq_loading(store_no,order_no,ctype,sts) values('99999','X9','X','0')");
    WQdb().execSql(
        "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,discount,price,"
        "ctype,sts,lib_no) values('99999','X9',1,101,'书101',5,1,25,'X','0',1)");
    addHeader("wq_sell", "Y1", "Y");
    // The apostrophe in the order number would break any statement that pasted it in unquoted.
    addHeader("wq_sell", "Y'2", "Y");
    addLine("wq_sellmemo", "Y1", 1, 101, 2, "Y");
    addLine("wq_sellmemo", "Y1", 2, 102, 3, "Y");
    addLine("wq_sellmemo", "Y1", 3, 104, 0, "Y"); // nothing left to order
    addLine("wq_sellmemo", "Y'2", 1, 101, 1, "Y");
    addLine("wq_sellmemo", "Y'2", 2, 103, 4, "Y");
    addLine("wq_sellmemo", "Y'2", 3, 102, 1, "Y", 1.0, "1"); // ordered before
    // The outer list has one entry per conversion, and tempnumber selects the entry counting from
    // 1. A source line is named by store, order, sequence number and book.
    const ConvertedSources sources{
        {{store_, "Y1", 1, 101},
         {store_, "Y1", 2, 102},
         {store_, "Y'2", 1, 101},
         {store_, "Y'2", 2, 103},
         {store_, "Y'2", 3, 102}},
    };
    // The X order kept the lines of books 101 and 102 (103 was removed in the window) and one
    // line the operator typed himself.
    addLine("wq_loadmemo", "X9", 1, 101, 3, "X");
    addLine("wq_loadmemo", "X9", 2, 102, 3, "X");
    addLine("wq_loadmemo", "X9", 3, 103, 1, "X");
    db::Dataset lines;
    openLines(lines, "wq_loadmemo", "X9");
    // Rows 0 and 1 are books 101 and 102. Row 2 keeps covstsnum 0, so its book 103 counts as typed
    // by hand although the conversion had offered that book too.
    for (int row = 0; row < 2; ++row) {
        lines.setCurrentRow(row);
        lines.setValue("covstsnum", "1");
        lines.setValue("tempnumber", 1);
        lines.post();
    }

    MarkConvertedLines(lines, sources, "X9", "X");
    EXPECT_EQ(sellSts("Y1", 1), "1");
    EXPECT_EQ(sellSts("Y1", 1, "99999"), "0") << "the other store's line was marked";
    EXPECT_EQ(sellResp("Y1", 1), "X9");
    EXPECT_EQ(sellSts("Y1", 2), "1");
    // Book 101 was gathered from two orders into one line, so both of its source lines are marked.
    // Book 103 no longer has a converted line, so its source stays open for a later order.
    EXPECT_EQ(sellSts("Y'2", 1), "1");
    EXPECT_EQ(sellSts("Y'2", 2), "0");
    EXPECT_EQ(sellResp("Y'2", 3), "") << "a line ordered before is not marked again";

    // Lines ordered from a supplier still owe the customer their copies: the orders stay open
    // until nothing is left to deliver.
    CloseOrderIfDone(store_, "Y1", "C");
    CloseOrderIfDone(store_, "Y'2", "C");
    EXPECT_EQ(headerSts("wq_sell", "Y1"), "0");
    EXPECT_EQ(headerSts("wq_sell", "Y'2"), "0");
    WQdb().execSql("update wq_sellmemo set book_num=0 where order_no='Y''2' and seq_no=2");
    CloseOrderIfDone(store_, "Y'2", "C");
    EXPECT_EQ(headerSts("wq_sell", "Y'2"), "0");
    WQdb().execSql("update wq_sellmemo set book_num=0 where order_no in ('Y1','Y''2')");
    CloseOrderIfDone(store_, "Y1", "C");
    CloseOrderIfDone(store_, "Y'2", "C");
    // Customer orders close on quantities: once each line is at 0 the header goes to 2, whatever
    // sts the lines have.
    EXPECT_EQ(headerSts("wq_sell", "Y1"), "2");
    EXPECT_EQ(headerSts("wq_sell", "Y'2"), "2");

    // Purchase orders close the same way, by their own store's lines only.
    addHeader("wq_loading", "X9", "X");
    CloseOrderIfDone(store_, "X9", "P");
    EXPECT_EQ(headerSts("wq_loading", "X9"), "0");
    // Purchase orders close on the lines' sts instead; the quantities 3, 3 and 1 are still there.
    // The line of store 99999 stays at '0' and must not hold this order open.
    WQdb().execSql("update wq_loadmemo set sts='1' where order_no='X9' and store_no=:s", {{"s", store_}});
    CloseOrderIfDone(store_, "X9", "P");
    EXPECT_EQ(headerSts("wq_loading", "X9"), "2");
    EXPECT_EQ(headerSts("wq_loading", "X9", "99999"), "0") << "the other store's order was closed";

    lines.first();
    // sources has a single entry, so conversion 2 cannot be found. Marking throws instead of
    // leaving the source lines silently unmarked.
    lines.setValue("tempnumber", 2); // a conversion whose sources were not handed over
    lines.post();
    EXPECT_THROW(MarkConvertedLines(lines, sources, "X9", "X"), db::DbError);
}

TEST_F(OrderLinesTest, MarkingDistributionLinesTakesExactlyTheSourceLine) {
    // Both lines of D1 hold the same book and quantity, so only the sequence number can tell them
    // apart.
    addLine("wq_sellmemo", "D1", 1, 101, 2, "D");
    addLine("wq_sellmemo", "D1", 2, 101, 2, "D");
    addLine("wq_sellmemo", "D2", 1, 102, 2, "D");
    addLine("wq_sellmemo", "D2", 2, 103, 2, "D");
    // This line already belongs to sale S0. It is still copied below, and marking must leave its
    // resp_no alone.
    WQdb().execSql("update wq_sellmemo set sts='2', resp_no='S0' where order_no='D2' and seq_no=2");
    db::Dataset summary;
    summary.setSql("select * from wq_sellmemo where order_no in ('D1','D2') and seq_no=2 order by order_no");
    summary.open();
    db::Dataset lines;
    openLines(lines, "wq_sellmemo", "S5");
    CopyBooksToOrder(summary, lines, "1", "分发转", "D", "S", 0);
    ASSERT_EQ(lines.recordCount(), 2);
    lines.first();
    // In this conversion each line remembers its own source: resp_no holds the order and
    // originnumber the sequence number.
    EXPECT_EQ(lines.asString("resp_no"), "D1");
    EXPECT_EQ(lines.asInteger("originnumber"), 2);
    EXPECT_EQ(lines.asString("covstsnum"), "1");

    MarkConvertedLines(lines, {}, "S5", "S");
    EXPECT_EQ(sellSts("D1", 1), "0");
    EXPECT_EQ(sellSts("D1", 2), "2");
    EXPECT_EQ(sellResp("D1", 2), "S5");
    EXPECT_EQ(sellResp("D2", 2), "S0") << "a line delivered by another sale stays with it";
}

TEST_F(OrderLinesTest, IsDateLockedComparesDaysWithTheLockDate) {
    // The time of 15:00 is there to be ignored: a start at midnight of the same day already counts
    // as reaching the lock date.
    G().Gd_UptOrderDate = QDateTime(QDate(2026, 5, 10), QTime(15, 0));
    struct Case {
        bool fromChecked;
        QDateTime from;
        bool result;
    };
    // The result is true when the start date is checked and its day is the lock day or later. One
    // minute before midnight on May 9 is still false, and an unchecked start gives false even for
    // June. The end date is fixed in 2020 and does not change these results.
    const std::vector<Case> cases{
        {false, QDateTime(QDate(2026, 6, 1), QTime(0, 0)), false},
        {true, QDateTime(QDate(2026, 5, 10), QTime(0, 0)), true},
        {true, QDateTime(QDate(2026, 5, 9), QTime(23, 59)), false},
        {true, QDateTime(QDate(2026, 6, 1), QTime(0, 0)), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateLocked(c.fromChecked, true, c.from, QDateTime(QDate(2020, 1, 1), QTime(0, 0))),
                  c.result)
            << c.from.toString().toStdString();
}
