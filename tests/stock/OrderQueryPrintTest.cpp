// The header lines the order query hands the print window, compared as text.
#include "stock/OrderQueryPrint.h"

#include <gtest/gtest.h>

using namespace stock;

namespace {

// Both the document and the list contexts take this fixed time as their current time, so the
// expected print date text stays the same whenever the tests run.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 5, 6));

// Builds a complete document row, then lays the entries of `more` over it, so a case spells out
// just the fields it depends on.
QVariantMap header(const char* ctype, std::initializer_list<std::pair<const char*, QVariant>> more = {}) {
    // The empty `resp_no` and `client_ono` and the zero `rate` and `other_fee` matter: the sale,
    // purchase and transfer cases that keep them expect no text for those fields. Filling one in
    // here would change the expected lines of many cases.
    QVariantMap h{{"order_no", "A0001"},
                  {"ctype", QLatin1String(ctype)},
                  {"order_date", QDateTime(QDate(2026, 12, 1), QTime(9, 0))},
                  {"name", "新华书店"},
                  {"client_ono", ""},
                  {"remark", "备注"},
                  {"sent_mode", "邮寄"},
                  {"resp_no", ""},
                  {"rate", 0},
                  {"rec_num", 2},
                  {"book_sum", 15},
                  {"other_fee", 0},
                  {"money_m", 1234.5},
                  {"money_s", 1000},
                  {"money_no", 1000},
                  {"discount", 0.8126}};
    // `insert` replaces the value of a key that is already there, so an override wins over the
    // default, and keys such as `check_nbr` are simply added. Keys are read as Latin-1, so keep
    // them ASCII.
    for (const auto& [k, v] : more)
        h.insert(QLatin1String(k), v);
    return h;
}

// The print flags, warehouses and contact fields keep their defaults here; cases that need them
// set them on their own copy.
DocumentPrintContext context() {
    DocumentPrintContext c;
    c.payMode = QStringLiteral("挂帐");
    c.now = kNow;
    return c;
}

TEST(OrderQueryPrint, PrintTypesTitlesAndLabels) {
    // In each row the title key is "PRN_ODRTLE" + `single` + `ctype`, for example "PRN_ODRTLE" +
    // "CHGLIB" + "L" for kind 9. The letter alone does not identify a document: kinds 5 and 8 both
    // use "S" but differ in title key and number label.
    struct Case {
        int kind;
        const char* ctype;
        const char* single;
        const char* list;
        const char* titleKey;
        const char* number;
        const char* date;
    } const cases[] = {
        {0, "I", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLI", "进货单号:", "进货日期:"},
        {1, "B", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLB", "退货单号:", "退货日期:"},
        {3, "C", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLC", "退货单号:", "退货日期:"},
        {5, "S", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLS", "销售单号:", "销售日期:"},
        {6, "X", "IN", "PRN_ORDERLIST", "PRN_ODRTLEINX", "报订单号:", "报订日期:"},
        {7, "Y", "IN", "PRN_ORDERLIST", "PRN_ODRTLEINY", "收订单号:", "收订日期:"},
        {8, "S", "SALE", "PRN_ORDERLIST", "PRN_ODRTLESALES", "零售单号:", "销售日期:"},
        {9, "L", "CHGLIB", "PRN_ORDERLIST", "PRN_ODRTLECHGLIBL", "转仓单号:", "转仓日期:"},
        {10, "D", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLD", "分发单号:", "分发日期:"},
        {15, "K", "SELL", "PRN_ORDERLIST", "PRN_ODRTLESELLK", "分发退货单号:", "分发退货日期:"},
        {2, "P", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYP", "付款单号:", "付款日期:"},
        {12, "H", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYH", "付款单号:", "付款日期:"},
        {4, "G", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYG", "收款单号:", "收款日期:"},
        {11, "Q", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYQ", "收款单号:", "收款日期:"},
        {16, "M", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYM", "进货发票单号:", "开票日期:"},
        {17, "N", "MONEY", "PRN_MONEYLIST", "PRN_ODRTLEMONEYN", "销售发票单号:", "开票日期:"},
    };
    for (const Case& c : cases) {
        // `EXPECT_EQ` lets the loop go on after a mismatch, so the trace is what tells which kind
        // a failure belongs to.
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SinglePrintType(c.kind), c.single);
        EXPECT_EQ(ListPrintType(c.kind), c.list);
        EXPECT_EQ(SingleTitleKey(c.kind, QLatin1String(c.ctype)), c.titleKey);
        const auto [number, date] = NumberDateLabels(c.kind, QLatin1String(c.ctype));
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(date, c.date);
    }
    EXPECT_EQ(SingleTitleDefault(9), "转仓单");
    // The list key is built from the list print type and the kind number, not from the type
    // letter: "PRN_ODRTLE" + "PRN_ORDERLIST" + "5".
    EXPECT_EQ(ListTitleKey(5), "PRN_ODRTLEPRN_ORDERLIST5");
    EXPECT_EQ(ListTitleDefault(5), "批销单列表");
}

TEST(OrderQueryPrint, HeaderLinesOfEachKindOfDocument) {
    // The leading space is part of the expected text, as this is appended straight after the
    // document date.
    const QString printed = " 打印日期:2026-12-14 10:05:06";
    struct Case {
        const char* what;
        int kind;
        QVariantMap header;
        DocumentPrintContext ctx;
        QStringList lines;
    };
    // The two flags add the open amount and the average discount to the totals line. The open
    // amount has no thousands separator (1000.00 beside 1,000.00), and the discount 0.8126 is
    // rounded to three decimals, 0.813.
    DocumentPrintContext withFlags = context();
    withFlags.printMoneyNo = true;
    withFlags.printAvgDiscount = true;
    DocumentPrintContext transfer = context();
    // The names are joined with nothing between them, so the trailing spaces here do the
    // separating and the expected line ends in a space. That line takes the place of the partner
    // name.
    transfer.warehouses = {"1:总仓 ", "2:门市 "};
    // The contact is expected together with the sending mode "自提", which also moves the payment
    // method to a line of its own.
    DocumentPrintContext corp = context();
    corp.corpSalesman = "王经理";
    corp.corpPhone = "010-1234";
    // The amount in words comes from `money_s` for trade documents and from `money_pay` for
    // vouchers: the payment totals 300 but spells out 200. Retail has no such line; it shows 1000
    // + 10 = 1,010.00 due and 1234.50 - 1010 = 224.50 allowance. The receipt row has no cheque or
    // invoice keys, yet both labels are still printed with nothing after them.
    const Case cases[] = {
        {"purchase with partner order number",
         0,
         header("I", {{"resp_no", "R-9"}, {"client_ono", "L7"}, {"other_fee", 5}}),
         context(),
         {"进货单号:A0001 进货日期:2026-12-01" + printed, "单位名称:新华书店  单位流水:L7",
          "支付方式:挂帐   发货方式:邮寄", "对方单号:R-9", "品种数:2  总册数:15  其它费用:5.00",
          "总码洋:1,234.50  总实洋:1,000.00", "实洋合计:壹仟元整", "本单备注:备注"}},
        {"sale with open amount, average discount and parcels",
         5,
         header("S", {{"rate", 3}}),
         withFlags,
         {"销售单号:A0001 销售日期:2026-12-01" + printed, "单位名称:新华书店",
          "支付方式:挂帐   发货方式:邮寄  发货件数:3", "品种数:2  总册数:15",
          "总码洋:1,234.50  总实洋:1,000.00  应结款:1000.00  平均折扣:0.813", "实洋合计:壹仟元整",
          "本单备注:备注"}},
        {"order to a supplier collected by ourselves",
         6,
         header("X", {{"sent_mode", "自提"}}),
         corp,
         {"报订单号:A0001 报订日期:2026-12-01" + printed, "单位名称:新华书店", "支付方式:挂帐",
          "发货方式:自提   联系人:王经理  联系电话:010-1234", "品种数:2  总册数:15",
          "总码洋:1,234.50  总实洋:1,000.00", "实洋合计:壹仟元整", "本单备注:备注"}},
        {"transfer lists the warehouses",
         9,
         header("L"),
         transfer,
         {"转仓单号:A0001 转仓日期:2026-12-01" + printed, "1:总仓 2:门市 ", "支付方式:挂帐   发货方式:邮寄",
          "品种数:2  总册数:15", "总码洋:1,234.50  总实洋:1,000.00", "实洋合计:壹仟元整", "本单备注:备注"}},
        {"retail sale with remark and fee",
         8,
         header("S", {{"other_fee", 10}, {"client_ono", "M001"}}),
         context(),
         {"零售单号:A0001    本单备注:备注", "销售日期:2026-12-01" + printed, "品种数:2  总册数:15",
          "总码洋:1,234.50  总实洋:1,000.00", "应收: 1,010.00  折让:224.50"}},
        {"payment voucher",
         2,
         header("P", {{"check_nbr", "C1"},
                      {"invoice_nbr", "F2"},
                      {"money_sum", 300},
                      {"money_no", 100},
                      {"money_pay", 200}}),
         context(),
         {"付款单号:A0001 付款日期:2026-12-01" + printed, "单位名称:新华书店", "支票号:C1   发票号:F2",
          "本单备注:备注", "总金额:300.00  总未付款:100.00  本次付款:200.00", "付款合计:贰佰元整"}},
        {"receipt voucher",
         4,
         header("G", {{"money_sum", 50.5}, {"money_no", 0}, {"money_pay", 50.5}}),
         context(),
         {"收款单号:A0001 收款日期:2026-12-01" + printed, "单位名称:新华书店", "支票号:   发票号:",
          "本单备注:备注", "总金额:50.50  总未收款:0.00  本次收款:50.50", "收款合计:伍拾元伍角整"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole lists are compared, so a missing, extra or reordered line fails, and so does a
        // change in the number of spaces.
        EXPECT_EQ(DocumentHeaderLines(c.kind, c.header, c.ctx), c.lines);
    }
}

TEST(OrderQueryPrint, ALongRemarkIsCutIntoLinesOfTheSetWidth) {
    DocumentPrintContext ctx = context();
    ctx.remarkMax = 10;
    // With its label this remark comes to 9 + 2 = 11 bytes, just over the width of 10, and is
    // still expected in one piece.
    const QStringList shortOne = DocumentHeaderLines(5, header("S", {{"remark", "短"}}), ctx);
    EXPECT_EQ(shortOne.last(), "本单备注:短");
    // "本单备注:" is 9 bytes, each Chinese character 2.
    const QStringList longOne =
        DocumentHeaderLines(5, header("S", {{"remark", "一二三四五六七八九十"}}), ctx);
    // The amount in words is the line right before the remark, so everything after it belongs to
    // the remark.
    const int at = longOne.indexOf("实洋合计:壹仟元整");
    // `indexOf` gives -1 when the line is absent, and `mid(0)` would then take the entire header
    // for the remark, so the test stops here instead.
    ASSERT_GE(at, 0);
    const QStringList remark = longOne.mid(at + 1);
    EXPECT_GT(remark.size(), 1);
    // The exact break points are left open; joining the pieces without a separator shows that no
    // character is lost, repeated or added by the cutting.
    EXPECT_EQ(remark.join(QString()), "本单备注:一二三四五六七八九十");
}

TEST(OrderQueryPrint, ListLines) {
    ListPrintContext c;
    c.now = kNow;
    c.fromTicked = true;
    c.toTicked = true;
    c.from = QDate(2026, 1, 1);
    c.to = QDate(2026, 12, 31);
    // The amounts are ready-made text and appear in the lines exactly as given here.
    c.moneyM = "1,000.00";
    c.moneyS = "800.00";
    c.moneyNo = "100.00";
    c.bookSum = "50";
    // Cost and profit are filled in from the start, so the first check, which expects two lines,
    // also shows that they stay out until `withProfit` is set.
    c.saleCost = "600.00";
    c.moneyPf = "200.00";
    const QString dates = "起始日期:2026-01-01  终止日期:2026-12-31  打印日期:2026-12-14 10:05:06";
    EXPECT_EQ(ListHeaderLines(5, c),
              QStringList({dates, "总码洋:1,000.00  总实洋:800.00   总未付款:100.00   总数量:50"}));
    c.withProfit = true;
    EXPECT_EQ(ListHeaderLines(5, c).last(), "成本:600.00  毛利:200.00");
    // A voucher kind prints only the date line.
    c.withProfit = false;
    // An unticked start date drops its label and date but not the two spaces after it, which is
    // why the expected line begins with blanks.
    c.fromTicked = false;
    EXPECT_EQ(ListHeaderLines(2, c), QStringList({"  终止日期:2026-12-31  打印日期:2026-12-14 10:05:06"}));
}

} // namespace
