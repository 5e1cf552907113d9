// 导入单据: one order of the chosen kind from the rows of a sheet, written whole or not at all.
#include "XlsxSheet.h"
#include "core/RunState.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"
#include "support/DbFixture.h"

using namespace retail;
using test::XCell;

namespace {

// Fixture for the order import. SetUp seeds titles, clients, warehouses and stock; Run turns sheet
// rows into an xlsx file and feeds it through Workbook into DataLoadWork::LoadOrder. The tests
// then look the result up in the tables by store_ and orderNo_, so those two must be those of the
// latest run.
class OrderImportTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        auto exec = [this](const char* sql) { WQdb().execSql(QString::fromUtf8(sql), {{"s", store_}}); };
        // Another store's titles under the same ISBNs and ids: no line may take them.
        exec("insert into wq_bookinfo (store_no,id,isbn,name,price,in_price,publish) "
             "values ('99999',7,'9787111213147','外店数据库',20,12,'外店')");
        // Id 3 exists in the other store only, so an import by book_id 3 shows whether the search
        // keeps to its own store.
        exec("insert into wq_bookinfo (store_no,id,isbn,name,price,in_price,publish) "
             "values ('99999',3,'9787111213154','外店网络',10,6,'外店')");
        // List price and in_price differ on both titles (20 and 12, 10 and 6), so a line's price
        // tells which of the two the import took.
        exec("insert into wq_bookinfo (store_no,id,isbn,name,price,in_price,publish) "
             "values (:s,1,'9787111213147','数据库',20,12,'机械')");
        exec("insert into wq_bookinfo (store_no,id,isbn,name,price,in_price,publish) "
             "values (:s,2,'9787111213154','网络',10,6,'机械')");
        exec("insert into wq_client (store_no,id,ctype,name) values (:s,5,'P','新华发行')");
        exec("insert into wq_client (store_no,id,ctype,name) values (:s,6,'C','三中')");
        // Warehouse 2 is also the client_id expected on an order of kind L, which names no client.
        exec("insert into wq_lib_info (id,lib_name,store_no,remark) values (2,'二号仓',:s,'')");
        // Only title 1 starts with a stock row, 50 copies in warehouse 1; title 2 has none.
        exec("insert into wq_libup (store_no,book_id,lib_no,lib,sts,trans_flag) values (:s,1,1,50,'0','0')");
    }

    // Imports rows as one order and returns LoadOrder's result. It does not empty unmatched_
    // before the call, so a test that counts the rows listed there over several runs clears it
    // itself.
    LoadResult Run(const test::XRows& rows, const std::vector<TemplateItem>& tpl, const OrderImport& order,
                   int libNo = 1) {
        // The counter gives each run its own file (order1.xlsx, order2.xlsx), so no run can read
        // the sheet of an earlier one.
        const QString path = tempPath(QStringLiteral("order%1.xlsx").arg(++files_));
        test::WriteXlsx(path, rows);
        Workbook book;
        book.Open(path, 0);
        LoadOptions o;
        o.StoreNo = store_;
        o.LibNo = libNo;
        o.BookName = false; // the standard search: by ISBN
        DataLoadWork work(book, tpl, o);
        // Emptied first, so that a run which stops cannot leave the previous order's number to be
        // queried by mistake.
        orderNo_.clear();
        // Row 0 is the header. For kSheet's five rows this asks for 1 to 4, its four data rows.
        return work.LoadOrder(1, int(rows.size()) - 1, order, unmatched_, &orderNo_);
    }
    // Builds a template from pairs of field and sheet column, the columns counted from 1. The
    // field name fills both name slots, which is why messages read "book_num(book_num)", and every
    // field gets type C, numbers included.
    static std::vector<TemplateItem> Tpl(std::initializer_list<std::pair<const char*, int>> fields) {
        std::vector<TemplateItem> out;
        int seq = 1;
        for (const auto& [f, col] : fields)
            out.push_back({seq++, QString::fromLatin1(f), QString::fromLatin1(f), col, QStringLiteral("C")});
        return out;
    }
    int Stock(int bookId, int lib = 1) {
        return WQdb()
            .scalar(QStringLiteral("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l"),
                    {{"s", store_}, {"b", bookId}, {"l", lib}})
            .toInt();
    }
    int Count(const QString& sql) { return WQdb().scalar(sql, {{"s", store_}}).toInt(); }
    // Sums headers and lines of both table families, so it is not a number of orders: one order
    // with two lines adds 3. Its use is the comparison with 0, which fails on a header without
    // lines as well as on lines without a header.
    int OrdersWritten() {
        return Count(QStringLiteral("select count(*) from wq_loading where store_no=:s")) +
               Count(QStringLiteral("select count(*) from wq_sell where store_no=:s")) +
               Count(QStringLiteral("select count(*) from wq_loadmemo where store_no=:s")) +
               Count(QStringLiteral("select count(*) from wq_sellmemo where store_no=:s"));
    }

    QString store_, orderNo_;
    std::vector<UnmatchedRow> unmatched_;
    int files_ = 0;
};

// Gives two lines and one unmatched row. The first ISBN has hyphens while the stored one has none,
// and the discounts come once as a number and once as text with a percent sign, so both spellings
// must be understood for the totals to fit.
const test::XRows kSheet = {
    {"ISBN", "数量", "折扣", "备注"},    {"978-7-111-21314-7", 3, 75, "加急"}, // 数据库, 20 each
    {"9787111213154", XCell(), XCell()}, // 网络 without a quantity: no line
    {"9787000000000", 4, XCell()},       // unknown: listed, no line
    {"9787111213154", 2, "80%"},         // 网络, 10 each
};

// Runs the same sheet once for each kind against one database, then checks header, lines and
// stock. Orders and stock pile up over the loop, so each round reads only its own order number and
// compares stock as a difference.
TEST_F(OrderImportTest, EachKindWritesItsTablesFlagsAndStockDirection) {
    struct Case {
        const char* kind;
        int client;
        const char* head;
        const char* memo;
        int stockDelta; // on title 1 in warehouse 1
        const char* cflag;
        bool origin;    // originnumber = quantity
        bool transfer;  // tempnumber = the warehouse
        bool noInvoice; // money_no and invoice_mno 0
        int savedClient;
    };
    const Case cases[] = {
        {"I", 5, "wq_loading", "wq_loadmemo", +3, "J", false, false, false, 5},
        {"B", 5, "wq_loading", "wq_loadmemo", -3, "J", false, false, false, 5},
        {"X", 5, "wq_loading", "wq_loadmemo", 0, "A", true, false, false, 5},
        {"L", 0, "wq_loading", "wq_loadmemo", 0, "J", false, true, false, 2},
        {"S", 6, "wq_sell", "wq_sellmemo", -3, "J", false, false, false, 6},
        {"C", 6, "wq_sell", "wq_sellmemo", +3, "J", false, false, false, 6},
        {"Y", 6, "wq_sell", "wq_sellmemo", 0, "B", true, false, true, 6},
        {"D", 6, "wq_sell", "wq_sellmemo", -3, "J", false, false, false, 6},
    };
    const auto tpl = Tpl({{"isbn", 1}, {"book_num", 2}, {"discount", 3}, {"remark", 4}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Emptied for each kind, so that the check for exactly one unmatched row concerns this run
        // alone.
        unmatched_.clear();
        const int before = Stock(1);
        OrderImport order;
        order.kind = QString::fromLatin1(c.kind);
        order.clientId = c.client;
        order.payMode = QStringLiteral("挂帐");
        order.payModeId = 1;
        order.sendMode = QStringLiteral("邮寄");
        // The outer spaces and the apostrophe must both be gone from the saved remark, which is
        // expected as 请尽快.
        order.remark = QStringLiteral(" 请'尽快 ");
        const LoadResult r = Run(kSheet, tpl, order);
        ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
        // Lines written, not rows read: of the four data rows one has no quantity and one an
        // unknown ISBN.
        EXPECT_EQ(r.Written, 2);
        ASSERT_FALSE(orderNo_.isEmpty());
        ASSERT_EQ(unmatched_.size(), 1u);
        EXPECT_EQ(unmatched_[0].isbn, QStringLiteral("9787000000000"));
        EXPECT_EQ(Stock(1) - before, c.stockDelta);

        const QVariantMap key{{"s", store_}, {"o", orderNo_}};
        db::Query h = WQdb().exec(
            QStringLiteral("select client_id,ctype,cflag,book_sum,money_m,money_s,money_no,"
                           "invoice_mno,rec_num,discount,mode_id,sent_mode,remark from ") +
                QString::fromLatin1(c.head) + QStringLiteral(" where store_no=:s and order_no=:o"),
            key);
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).toInt(), c.savedClient);
        EXPECT_EQ(h.value(1).toString().trimmed(), QString::fromLatin1(c.kind));
        EXPECT_EQ(h.value(2).toString().trimmed(), QString::fromLatin1(c.cflag));
        // Copies over both lines, 3 + 2.
        EXPECT_EQ(h.value(3).toInt(), 5);
        EXPECT_DOUBLE_EQ(h.value(4).toDouble(), 80); // 3×20 + 2×10
        EXPECT_DOUBLE_EQ(h.value(5).toDouble(), 61); // 3×20×0.75 + 2×10×0.8
        // money_no and invoice_mno start at the full discounted sum of 61, except for kind Y,
        // where both are 0.
        EXPECT_DOUBLE_EQ(h.value(6).toDouble(), c.noInvoice ? 0 : 61);
        EXPECT_DOUBLE_EQ(h.value(7).toDouble(), c.noInvoice ? 0 : 61);
        EXPECT_EQ(h.value(8).toInt(), 2);
        // The header's discount is that of the whole order, discounted over list money: 61 / 80 =
        // 0.7625.
        EXPECT_NEAR(h.value(9).toDouble(), 61.0 / 80, 1e-9);
        EXPECT_EQ(h.value(10).toInt(), 1);
        EXPECT_EQ(h.value(11).toString().trimmed(), QStringLiteral("邮寄"));
        EXPECT_EQ(h.value(12).toString(), QStringLiteral("请尽快"));
        h.finish();

        db::Query l =
            WQdb().exec(QStringLiteral("select seq_no,book_id,book_num,price,discount,money_s,"
                                       "originnumber,tempnumber,lib_no,remark,client_id,ctype from ") +
                            QString::fromLatin1(c.memo) +
                            QStringLiteral(" where store_no=:s and order_no=:o order by seq_no"),
                        key);
        struct Expect {
            int book, num;
            double price, discount;
            const char* remark;
        } lines[] = {{1, 3, 20, 0.75, "加急"}, {2, 2, 10, 0.8, ""}};
        int seq = 0;
        for (const Expect& e : lines) {
            ASSERT_TRUE(l.next());
            EXPECT_EQ(l.value(0).toInt(), ++seq);
            EXPECT_EQ(l.value(1).toInt(), e.book);
            EXPECT_EQ(l.value(2).toInt(), e.num);
            EXPECT_DOUBLE_EQ(l.value(3).toDouble(), e.price);
            EXPECT_DOUBLE_EQ(l.value(4).toDouble(), e.discount);
            // 3×20×0.75 = 45 and 2×10×0.8 = 16, which add up to the header's 61.
            EXPECT_DOUBLE_EQ(l.value(5).toDouble(), e.num * e.price * e.discount);
            EXPECT_EQ(l.value(6).toInt(), c.origin ? e.num : 0);
            EXPECT_EQ(l.value(7).toInt(), c.transfer ? 1 : 0);
            EXPECT_EQ(l.value(8).toInt(), 1);
            EXPECT_EQ(l.value(9).toString().trimmed(), QString::fromUtf8(e.remark));
            EXPECT_EQ(l.value(10).toInt(), c.savedClient);
            EXPECT_EQ(l.value(11).toString().trimmed(), QString::fromLatin1(c.kind));
        }
        // A third line would mean that the row without quantity or the unknown ISBN got in.
        EXPECT_FALSE(l.next());
    }
    // Credit orders get no automatic voucher.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wq_pay where store_no=:s")), 0);
}

// The steps build on each other: operator 07 is refused, is then granted the right, and the same
// order goes through. The last run changes only the client.
TEST_F(OrderImportTest, CashSalesNeedTheReceiptRightAndGetTheirVoucher) {
    OrderImport order;
    order.kind = QStringLiteral("S");
    order.clientId = 6;
    order.payMode = QStringLiteral("现金");
    order.payModeId = 4;
    const auto tpl = Tpl({{"isbn", 1}, {"book_num", 2}, {"discount", 3}});
    // This operator has no row in wq_operatormemo yet, so the first run meets the missing right.
    core::G().Gs_OperatorId = QStringLiteral("07");
    LoadResult r = Run(kSheet, tpl, order);
    EXPECT_EQ(r.Message, QStringLiteral("注意！没有收款录入权限，支付方式请选挂帐方式。"));
    EXPECT_EQ(OrdersWritten(), 0);
    WQdb().execSql(
        "insert into wq_operatormemo (store_no,id,yourright,cflag) values (:s,'07','RECEIVEMONEY_INPUT','Y')",
        {{"s", store_}});
    r = Run(kSheet, tpl, order);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    // Due 60 days after the order date, both by the server's clock.
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select datediff(day from order_date to to_date) from wq_sell where "
                                         "store_no=:s and order_no=:o"),
                          {{"s", store_}, {"o", orderNo_}})
                  .toInt(),
              60);
    // Nothing stays open on a cash sale, where the credit sale of the same rows carries 61.
    EXPECT_DOUBLE_EQ(
        WQdb()
            .scalar(QStringLiteral("select money_no from wq_sell where store_no=:s and order_no=:o"),
                    {{"s", store_}, {"o", orderNo_}})
            .toDouble(),
        0);
    // The voucher is tied to the sale through sub_order_no of its line in wq_paymemo; exactly one
    // such line may exist.
    EXPECT_EQ(
        WQdb()
            .scalar(QStringLiteral("select count(*) from wq_paymemo m join wq_pay p on p.store_no=m.store_no "
                                   "and p.order_no=m.order_no where m.store_no=:s and m.sub_order_no=:o and "
                                   "p.ctype='G' and p.cflag='3'"),
                    {{"s", store_}, {"o", orderNo_}})
            .toInt(),
        1);
    // The walk-in customer's cash order is paid at the till: it gets no voucher.
    const int vouchers = Count(QStringLiteral("select count(*) from wq_pay where store_no=:s"));
    order.clientId = 1;
    r = Run(kSheet, tpl, order);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    EXPECT_EQ(
        WQdb()
            .scalar(QStringLiteral("select count(*) from wq_paymemo where store_no=:s and sub_order_no=:o"),
                    {{"s", store_}, {"o", orderNo_}})
            .toInt(),
        0);
    // The check above finds only a voucher linked to this order; the unchanged total also rules
    // out one written without a link.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wq_pay where store_no=:s")), vouchers);
}

TEST_F(OrderImportTest, DiscountCellsReadAlikeAndPricesFollowTheSearch) {
    struct Case {
        XCell cell;
        double discount;
    };
    // 75 is divided by 100 and 7.5 by 10, 0.6 is taken as it stands, and an empty cell means no
    // reduction.
    const Case cases[] = {{75, 0.75}, {"75%", 0.75}, {7.5, 0.75}, {0.6, 0.6}, {XCell(), 1.0}};
    OrderImport order;
    // The kind is left at OrderImport's default, whose lines are read from wq_loadmemo below.
    order.clientId = 5;
    for (const Case& c : cases) {
        // The header has a single cell although three columns are read: fields are found by the
        // template's column number, not by the header text.
        const LoadResult r = Run({{"ISBN"}, {"9787111213147", 1, c.cell}},
                                 Tpl({{"isbn", 1}, {"book_num", 2}, {"discount", 3}}), order);
        ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
        EXPECT_DOUBLE_EQ(WQdb()
                             .scalar(QStringLiteral("select discount from wq_loadmemo where store_no=:s and "
                                                    "order_no=:o"),
                                     {{"s", store_}, {"o", orderNo_}})
                             .toDouble(),
                         c.discount);
    }
    // Without a discount column the discount is 1; 检索进货价 takes in_price, also as the price match.
    order.inPrice = true;
    LoadResult r =
        Run({{"ISBN"}, {"9787111213147", 1, 12}}, Tpl({{"isbn", 1}, {"book_num", 2}, {"price", 3}}), order);
    ASSERT_FALSE(r.Stopped) << r.Message.toStdString();
    // Folds two columns into one figure: price 12 and discount 1 give 12×10 + 1 = 121, while the
    // list price would give 201.
    EXPECT_DOUBLE_EQ(
        WQdb()
            .scalar(QStringLiteral("select price*10+discount from wq_loadmemo where store_no=:s and "
                                   "order_no=:o"),
                    {{"s", store_}, {"o", orderNo_}})
            .toDouble(),
        121);
    order.inPrice = false;
    // The same sheet again, its 12 now compared with the list price.
    r = Run({{"ISBN"}, {"9787111213147", 1, 12}}, Tpl({{"isbn", 1}, {"book_num", 2}, {"price", 3}}), order);
    EXPECT_TRUE(r.Stopped); // list price 20 is not 12: not found, no line
    EXPECT_EQ(r.Message, QStringLiteral("没有一条相符记录"));
}

// Every run here must end without an order. The table counts and the stock are checked after the
// whole series, so a leftover of any earlier refusal shows up there too.
TEST_F(OrderImportTest, RefusalsAndFailuresWriteNothing) {
    const auto tpl = Tpl({{"isbn", 1}, {"book_num", 2}});
    OrderImport order;
    order.kind = QStringLiteral("S");
    order.clientId = 0;
    EXPECT_EQ(Run(kSheet, tpl, order).Message, QStringLiteral("单位不能为空"));
    order.clientId = 6;
    // A quantity of 0 is treated like an empty cell: neither row becomes a line, and an order
    // without lines is refused.
    EXPECT_EQ(Run({{"ISBN"}, {"9787111213147", 0}, {"9787111213154", XCell()}}, tpl, order).Message,
              QStringLiteral("没有一条相符记录"));
    // A title id only another store has is no title here.
    EXPECT_EQ(Run({{"编号"}, {3, 1}}, Tpl({{"book_id", 1}, {"book_num", 2}}), order).Message,
              QStringLiteral("没有一条相符记录"));
    ASSERT_EQ(unmatched_.size(), 1u);
    // With no ISBN in the sheet, the unmatched row is identified by the id it asked for.
    EXPECT_EQ(unmatched_[0].name, QStringLiteral("书目编号:3"));
    // A quantity that is no whole number, after a good row: the message names the row, nothing is written.
    LoadResult r = Run({{"ISBN"}, {"9787111213147", 2}, {"9787111213154", "二"}}, tpl, order);
    EXPECT_TRUE(r.Stopped);
    // Rows are named as a spreadsheet shows them, the header being row 1, so the second data row
    // is row 3.
    EXPECT_TRUE(r.Message.contains(QStringLiteral("第3行"))) << r.Message.toStdString();
    // The position is given in the message only; FailedRow stays 0 for this kind of stop.
    EXPECT_EQ(r.FailedRow, 0);
    // Discounts and prices read as typed numbers: "nan", infinities, a figure of more than 10
    // digits or a negative discount, or a text longer than the line's column, stop the import
    // naming row and column; so does a quantity beyond the copies a line takes (an EAN-8, an
    // ISBN's first digits), which would move the stock by it.
    struct Bad {
        XCell price, discount, remark;
        const char* says;
        // Last and with a default, so that the cases about other columns can leave the quantity
        // out.
        XCell num = 1;
    } bad[] = {
        {20, 75, "", "第3行book_num(book_num)的内容\"12345678\"超出范围(-999999至999999)", 12345678},
        {20, 75, "", "第3行book_num(book_num)的内容\"978702003\"超出范围(-999999至999999)", "978702003"},
        {20, 75, "", "第3行book_num(book_num)的内容\"-1000000\"超出范围(-999999至999999)", -1000000},
        {20, "nan", "", "第3行discount(discount)的内容\"nan\"不是折扣"},
        {20, "-inf", "", "第3行discount(discount)的内容\"-inf\"不是折扣"},
        {20, 1e20, "", "第3行discount(discount)的内容\"100000000000000000000\"不是折扣"},
        // A supplier's "20 off": taken, it would book the line at -20 times its price.
        {20, -20, "", "第3行discount(discount)的内容\"-20\"不是折扣"},
        {20, "-20%", "", "第3行discount(discount)的内容\"-20%\"不是折扣"},
        {"inf", 75, "", "第3行price(price)的内容\"inf\"不是数字"},
        {9787200400001.0, 75, "", "第3行price(price)的内容\"9787200400001\"超出范围"},
        {20, 75, QString(300, u'注'), "第3行remark(remark)的内容"},
    };
    const auto priced = Tpl({{"isbn", 1}, {"book_num", 2}, {"price", 3}, {"discount", 4}, {"remark", 5}});
    for (const Bad& b : bad) {
        // A good row comes first, so the bad one is always row 3 and the refusal has to discard a
        // line already accepted.
        r = Run(
            {{"ISBN"}, {"9787111213147", 2, 20, 75}, {"9787111213147", b.num, b.price, b.discount, b.remark}},
            priced, order);
        EXPECT_TRUE(r.Stopped);
        // Compared by its beginning, because the case with the 300-character remark gives only the
        // part before the content.
        EXPECT_TRUE(r.Message.startsWith(QString::fromUtf8(b.says))) << r.Message.toStdString();
    }
    // A field no order line takes stops before any row.
    r = Run(kSheet, Tpl({{"isbn", 1}, {"book_num", 2}, {"money_s", 3}}), order);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("money_s"))) << r.Message.toStdString();
    EXPECT_EQ(OrdersWritten(), 0);
    EXPECT_EQ(Stock(1), 50);

    // The stock step fails on the second title: header, lines and the first title's stock go too.
    WQdb().execSql(QStringLiteral("create exception e_no_stock 'stock refused'"));
    // Fires for title 2 alone, on insert as well as update, since that title has no stock row yet.
    // Title 1 comes earlier in the sheet.
    WQdb().execSql(QStringLiteral("create trigger t_no_stock for wq_libup before insert or update as begin "
                                  "if (new.book_id = 2) then exception e_no_stock; end"));
    r = Run(kSheet, tpl, order);
    EXPECT_TRUE(r.Stopped);
    // The database's own error text must reach the caller inside the message.
    EXPECT_TRUE(r.Message.contains(QStringLiteral("stock refused"))) << r.Message.toStdString();
    EXPECT_EQ(OrdersWritten(), 0);
    EXPECT_EQ(Stock(1), 50);
}

} // namespace
