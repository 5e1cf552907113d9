/*
 * Checks how an order line is priced, shown, searched for and totalled, first on plain values and
 * then against database rows. Case tables drive the rule tests, where each row names its inputs
 * and the expected result. Settings are read through the shared state core::G(), so the pricing
 * and last-sale rule tests reset it before and after they change it. A typed search condition goes
 * through MakeQryCondition, which accepts or refuses it, then QryLookupCondition, which yields SQL
 * text and parameters for the book query. The database tests insert their own rows and look them
 * up for the current store, several with rows of another store as decoys. The last test replays
 * random edits and compares a running tally with a full count.
 */
#include "orders/SellLines.h"
#include "core/NonBookPrice.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "orders/LineAmounts.h"
#include "orders/PurchaseLines.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <random>

using namespace orders;

TEST(LineAmountsTest, ListValueTakesThePriceToFourDecimalsAndNetValueStaysUnrounded) {
    // The price is rounded before it is multiplied: 12.34567 becomes 12.3457, so three copies give
    // 37.0371, not 37.03701.
    EXPECT_DOUBLE_EQ(LineMoneyM(12.34567, 3), 12.3457 * 3);
    EXPECT_DOUBLE_EQ(LineMoneyS(12.34567, 3, 0.7), 3 * 12.34567 * 0.7);
    // The text is whole packs, then loose copies: 35 at 10 a pack is 3 packs and 5 copies. A pack
    // size of 0 or below cannot divide, so all 7 copies are shown as loose.
    struct Case {
        int quantity, packNum;
        const char* text;
    } cases[] = {
        {35, 10, "3包5册"}, {30, 10, "3包0册"}, {7, 0, "0包7册"}, {7, -1, "0包7册"}, {0, 20, "0包0册"}};
    for (const Case& c : cases)
        EXPECT_EQ(LinePackText(c.quantity, c.packNum), QString::fromUtf8(c.text))
            << c.quantity << "/" << c.packNum;
}

TEST(NonBookClassTest, ClassesAreSplitOnBothCommasTrimmedAndMatchedWhole) {
    // Both the listed names and the class asked for are trimmed, and the match is on the whole
    // name, so neither 文具 in 文具盒 nor the reverse is a hit. An empty class stays a miss even where
    // the list has empty pieces, as in "文具,,".
    struct Case {
        const char* list;
        const char* cls;
        bool hit;
    } cases[] = {
        {"文具,音像", "文具", true},
        {"文具，音像", "音像", true},
        {" 文具 ， 音像 ", "音像", true},
        {"文具,音像", "文具盒", false},
        {"文具盒", "文具", false},
        {"文具,,", "", false},
        {"", "文具", false},
        {"文具", " 文具 ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::IsNoBookClass(QString::fromUtf8(c.list), QString::fromUtf8(c.cls)), c.hit)
            << c.list << " / " << c.cls;
}

// The rules of a new line's price and discount, in their order: the last that applies wins.
TEST(SellPricingTest, RulesApplyInTheirOrder) {
    // Each row gives the settings, the partner, the header text and the card figures, then the
    // price and discount they must lead to. Offsets are added to the purchase discount and held
    // within 0 and 1: 0.98 + 0.05 ends at 1, and 0.6 - 0.7 ends at 0. Without a partner the same
    // header text is a plain discount, so "0.05" gives 0.05.
    struct Case {
        const char* name;
        const char* bookDiscountSetting; // BOOK_DISCOUNT
        const char* sellDiscGetInDisc;
        const char* noBookCalPrice; // USENOBOOKINSELLCALPRICE
        const char* noBookPriceSel;
        // 0 stands for no partner chosen.
        int clientId;
        const char* header;
        double bookDiscount, inDiscount;
        const char* busiClass;
        // Empty when there is no earlier sale. For 图书 the last sale hands over its discount alone
        // and the price stays 20; for 音像 its price of 18 is taken as well.
        std::optional<LastSale> last;
        // 0 means no discount was handed over, so the earlier rules decide. The last row sets
        // three rules against each other: the card gives 1, the last sale 0.66, and the handed
        // 0.55 wins.
        double handed;
        double price, discount;
    } cases[] = {
        {"header discount", "0", "0", "0", "0", 0, "0.8", 0.7, 0.6, "图书", {}, 0, 20, 0.8},
        {"blank header is 1", "0", "0", "0", "0", 0, "", 0.7, 0.6, "图书", {}, 0, 20, 1.0},
        {"book card discount", "1", "0", "0", "0", 0, "0.8", 0.7, 0.6, "图书", {}, 0, 20, 0.7},
        {"book card discount above 1 is 1", "1", "0", "0", "0", 0, "0.8", 1.2, 0.6, "图书", {}, 0, 20, 1.0},
        {"offset on the purchase discount",
         "0",
         "1",
         "0",
         "0",
         5,
         "+0.05",
         0.7,
         0.98,
         "图书",
         {},
         0,
         20,
         1.0},
        {"negative offset floors at 0", "0", "1", "0", "0", 5, "-0.7", 0.7, 0.6, "图书", {}, 0, 20, 0.0},
        {"offset needs a partner", "0", "1", "0", "0", 0, "0.05", 0.7, 0.6, "图书", {}, 0, 20, 0.05},
        {"non-book at purchase price", "0", "0", "2", "0", 0, "1", 1, 1, "文具", {}, 0, 12 * 1.1, 1.0},
        {"non-book at list price", "0", "0", "2", "1", 0, "1", 1, 1, "文具", {}, 0, 20 * 1.1, 1.0},
        {"class not in the list keeps its price", "0", "0", "2", "0", 0, "1", 1, 1, "文具盒", {}, 0, 20, 1.0},
        {"last sale of a book: discount only", "0", "0", "0", "0", 5, "0.8", 1, 1, "图书", LastSale{18, 0.66},
         0, 20, 0.66},
        {"last sale of other goods: price too", "0", "0", "0", "0", 5, "0.8", 1, 1, "音像",
         LastSale{18, 0.66}, 0, 18, 0.66},
        {"handed discount beats all", "1", "0", "0", "0", 5, "0.8", 1, 1, "图书", LastSale{18, 0.66}, 0.55,
         20, 0.55},
    };
    for (const Case& c : cases) {
        // Resetting for each case keeps a setting made for one row from reaching the next.
        core::ResetRunState();
        core::G().BOOK_DISCOUNT = QString::fromUtf8(c.bookDiscountSetting);
        SellSettings s;
        s.SellDiscGetInDisc = QString::fromUtf8(c.sellDiscGetInDisc);
        s.NoBookInSellCalPrice = QString::fromUtf8(c.noBookCalPrice);
        s.NoBookInSellPriceSel = QString::fromUtf8(c.noBookPriceSel);
        // The full-width comma is deliberate input here: both names must be found through it. 文具盒
        // is not on the list and keeps its price of 20.
        s.NoBookInSellClass = QStringLiteral("文具，音像");
        // The markup on listed non-book goods: the purchase price of 12 gives 13.2, and the list
        // price of 20 gives 22, depending on NoBookInSellPriceSel.
        s.NoBookInSellSell = 1.1;
        SellBook b;
        b.price = 20;
        b.in_price = 12;
        b.discount = c.bookDiscount;
        b.in_discount = c.inDiscount;
        b.busi_class = QString::fromUtf8(c.busiClass);
        const SellPricing p =
            PriceNewSellLine(b, s, c.clientId, QString::fromUtf8(c.header), c.last, c.handed);
        // Compared with a tolerance because products and sums such as 12 * 1.1 are not exact in
        // binary floating point.
        EXPECT_NEAR(p.price, c.price, 1e-9) << c.name;
        EXPECT_NEAR(p.discount, c.discount, 1e-9) << c.name;
    }
    // The state is global to the test program, so the last case's settings must not stay behind
    // for later tests.
    core::ResetRunState();
}

TEST(SellLastSaleTest, OnlyReturnsAlwaysAndSalesWhenConfigured) {
    core::ResetRunState();
    // With no setting made, a "C" line uses the last sale as soon as there is a partner; an "S"
    // line does not until SELLIN_LASTDISCOUNT is "1".
    EXPECT_TRUE(UsesLastSale(QStringLiteral("C"), 5));
    EXPECT_FALSE(UsesLastSale(QStringLiteral("C"), 0));
    EXPECT_FALSE(UsesLastSale(QStringLiteral("S"), 5));
    core::G().SELLIN_LASTDISCOUNT = QStringLiteral("1");
    EXPECT_TRUE(UsesLastSale(QStringLiteral("S"), 5));
    // The setting is still on here, so these kinds are refused because of the kind itself.
    for (const char* k : {"Y", "D", "K"})
        EXPECT_FALSE(UsesLastSale(QLatin1String(k), 5)) << k;
    core::ResetRunState();
}

TEST(QryConditionTest, RefusalsAndTexts) {
    // Refused rows carry the message, accepted ones the text. A number must be finite and, for 库存,
    // whole and within int range: "nan" would parse as a double, 2.5 has a fraction, and
    // 99999999999 is beyond 32 bits. The date 2024-13-45 looks like a date but has no such month.
    struct Case {
        const char* item;
        const char* sign;
        const char* value;
        // True filters the lines already listed, false looks up books. The same item then maps to
        // another column, book_name against b.name, and each way refuses items that the other may
        // accept: 库存 cannot be filtered, 备注 cannot be looked up.
        bool filter;
        const char* error; // empty: accepted
        const char* text;
    } cases[] = {
        {"书名", "=", "", false, "项目和值不能为空!", ""},
        {"出版社", "包含", "x", false, "选 包含/左匹配/右匹配 时，定位项目只能选 书名/备注/其它信息", ""},
        {"库存", "=", "3", true, "[录入日期]和[库存]无法筛选", ""},
        {"备注", "=", "x", false, "备注/其它信息/购销方式不能做为查询条件，可以筛选", ""},
        {"单价", ">=", "abc", true, "[单价]的值必须是数字", ""},
        {"单价", "<=", "nan", false, "[单价]的值必须是数字", ""},
        {"库存", ">=", "2.5", false, "[库存]的值必须是数字", ""},
        {"库存", "<>", "99999999999", false, "[库存]的值必须是数字", ""},
        {"录入日期", "=", "2024-13-45", false, "[录入日期]的值必须是日期", ""},
        {"录入日期", ">=", "红楼", false, "[录入日期]的值必须是日期", ""},
        {"录入日期", ">=", "2024/03/05", false, "", "b.input_time>='2024/03/05'"},
        {"书名", "包含", "红楼", true, "", "book_name like '%红楼%'"},
        {"书名", "左匹配", "红", false, "", "b.name like '红%'"},
        {"库存", ">=", "3", false, "", "a.lib>=3"},
        {"出版社", "=", "人民", false, "", "b.publish='人民'"},
    };
    for (const Case& c : cases) {
        QString error;
        const QryCondition q = MakeQryCondition(QString::fromUtf8(c.item), QString::fromUtf8(c.sign),
                                                QString::fromUtf8(c.value), c.filter, error);
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.item << c.sign;
        // A refused condition is judged by its message alone; the returned value is not examined.
        if (error.isEmpty()) {
            EXPECT_EQ(q.text, QString::fromUtf8(c.text));
        }
    }
}

TEST(QryConditionTest, LookupConditionBindsTypedValues) {
    QString error;
    const QList<QryCondition> list{
        MakeQryCondition(QStringLiteral("书名"), QStringLiteral("包含"), QStringLiteral("O'Neil"), false,
                         error),
        MakeQryCondition(QStringLiteral("单价"), QStringLiteral("<="), QStringLiteral("30"), false, error)};
    const core::SqlCondition c = QryLookupCondition(list);
    // The typed value must travel as a parameter. Put into the SQL text, the quote in O'Neil would
    // end the string literal early.
    EXPECT_FALSE(c.text.contains(QStringLiteral("O'Neil")));
    // The text starts with " and ", so it can be appended directly to a query that already has a
    // where clause.
    EXPECT_TRUE(c.text.startsWith(QStringLiteral(" and b.name like :")));
    EXPECT_TRUE(c.text.contains(QStringLiteral(" and b.price <= :")));
    // Two entries show that the conditions got different parameter names; with a shared name the
    // map would keep just one value.
    ASSERT_EQ(c.params.size(), 2);
    // The wildcards of 包含 belong to the bound value, not to the SQL text.
    EXPECT_TRUE(c.params.values().contains(QVariant(QStringLiteral("%O'Neil%"))));
    EXPECT_TRUE(c.params.values().contains(QVariant(30.0)));
}

// Adds nothing to its base; it groups the tests that need a database under one suite name.
class SellLinesDbTest : public test::DbTest {};

TEST_F(SellLinesDbTest, LookupConditionRunsAgainstTheBookQuery) {
    const QString store = core::G().Gs_StoreNo;
    // Both names contain O'Neil (the doubled quote is SQL's escape for one), so the price limit of
    // 30 has to tell the book at 25 from the one at 45.
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,1,'1','O''Neil诗集',25)",
                   {{"s", store}});
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values(:s,2,'2','O''Neil文集',45)",
                   {{"s", store}});
    QString error;
    const core::SqlCondition c = QryLookupCondition(
        {MakeQryCondition(QStringLiteral("书名"), QStringLiteral("包含"), QStringLiteral("O'Neil"), false,
                          error),
         MakeQryCondition(QStringLiteral("单价"), QStringLiteral("<="), QStringLiteral("30"), false, error)});
    // The query's own :s shares one map with the lookup's parameters, so the lookup must not use
    // that name itself: the insert would replace its value.
    QVariantMap params = c.params;
    params.insert(QStringLiteral("s"), store);
    EXPECT_EQ(
        WQdb().scalar("select count(*) from wq_bookinfo b where b.store_no=:s" + c.text, params).toInt(), 1);

    // A typed date is bound as a date.
    WQdb().execSql("update wq_bookinfo set input_time=:t where id=1",
                   {{"t", QDateTime(QDate(2024, 3, 4), QTime(23, 0))}});
    WQdb().execSql("update wq_bookinfo set input_time=:t where id=2",
                   {{"t", QDateTime(QDate(2024, 3, 6), QTime(9, 0))}});
    const core::SqlCondition d = QryLookupCondition({MakeQryCondition(
        QStringLiteral("录入日期"), QStringLiteral(">="), QStringLiteral("2024/03/05"), false, error)});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    params = d.params;
    params.insert(QStringLiteral("s"), store);
    // Book 1 was entered on 4 March and book 2 on 6 March, so ">= 2024/03/05" must leave book 2
    // alone.
    EXPECT_EQ(
        WQdb().scalar("select list(b.id) from wq_bookinfo b where b.store_no=:s" + d.text, params).toString(),
        "2");
}

// A typed day is the whole day: cards entered at any moment of it are on the day, the last
// moment of the day before and the next midnight are not; a typed time is compared as typed.
TEST_F(SellLinesDbTest, ATypedEntryDayStandsForTheWholeDay) {
    const QString store = core::G().Gs_StoreNo;
    // Ids 1 to 5 follow this order: just before the day, its first moment, its morning, its last
    // half second, and the next midnight. Each boundary thus has a row on either side.
    const QDateTime entered[] = {
        QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59, 500)), QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
        QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 500)),
        QDateTime(QDate(2024, 3, 6), QTime(0, 0))};
    int id = 0;
    for (const QDateTime& t : entered) {
        ++id;
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,input_time) "
                       "values(:s,:id,:i,'书',1,:t)",
                       {{"s", store}, {"id", id}, {"i", QString::number(id)}, {"t", t}});
    }
    // For a bare day, "=" covers midnight up to but not including the next midnight, "<=" reaches
    // to that same end, and ">" starts there, giving 5. A typed midnight is a moment, not a day:
    // "> 2024/03/05 00:00:00" drops just the row at that moment and gives 3,4,5.
    struct Case {
        const char* sign;
        const char* value;
        const char* ids;
    } cases[] = {
        {"=", "2024/03/05", "2,3,4"},
        {">=", "2024/03/05", "2,3,4,5"},
        {"<=", "2024-3-5", "1,2,3,4"},
        {">", "2024/03/05", "5"},
        {"<", "2024/03/05", "1"},
        {"<>", "2024/03/05", "1,5"},
        {"=", "2024/03/05 09:00:00", "3"},
        {"<=", "2024/03/05 09:00:00", "1,2,3"},
        {">", "2024/03/05 00:00:00", "3,4,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sign) + " " + c.value);
        QString error;
        const core::SqlCondition d =
            QryLookupCondition({MakeQryCondition(QStringLiteral("录入日期"), QString::fromUtf8(c.sign),
                                                 QString::fromUtf8(c.value), false, error)});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QVariantMap params = d.params;
        params.insert(QStringLiteral("s"), store);
        // The inner query sorts by id before list() joins the ids, because the aggregate promises
        // no order of its own and the result is compared as one string.
        EXPECT_EQ(
            WQdb()
                .scalar("select list(id, ',') from (select b.id from wq_bookinfo b where b.store_no=:s" +
                            d.text + " order by b.id)",
                        params)
                .toString(),
            QString::fromUtf8(c.ids));
    }
}

// The partner's last sale is this store's latest one; with the day limit on, only a sale after
// the limit counts, not one at its very moment.
TEST_F(SellLinesDbTest, TheLastSaleIsTheStoresLatestAfterTheLimit) {
    const QString store = core::G().Gs_StoreNo;
    // Book 7 and partner 9 are fixed, so the sales differ by store, order, price and time alone.
    auto sale = [&](const QString& storeNo, const char* order, double price, const QDateTime& when) {
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,client_id,ctype,"
                       "price,discount,sts_time) values(:s,:o,1,7,1,9,'S',:p,0.8,:t)",
                       {{"s", storeNo}, {"o", order}, {"p", price}, {"t", when}});
    };
    const QDateTime limit(QDate(2026, 2, 1), QTime(0, 0));
    sale("B9", "S9", 99, limit.addDays(5)); // another store's, later and first
    sale(store, "S1", 10, limit.addDays(-31));
    sale(store, "S2", 20, limit);
    core::G().SYS_LASTDISCDAYSEL = QStringLiteral("0");
    // S9 is newest and was inserted first, so a search that ignored the store would return 99
    // whichever of the two it went by. S2 at 20 is this store's latest.
    const std::optional<LastSale> latest = FindLastSale(QStringLiteral("S"), store, 7, 9);
    // Must stop the test when nothing was found, since the next check dereferences the optional.
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->price, 20);
    core::G().SYS_LASTDISCDAYSEL = QStringLiteral("1");
    core::G().Gd_LastDiscDate = limit;
    // S2 lies exactly on the limit and S1 is 31 days before it, so this store has nothing left; S9
    // is after the limit but belongs to B9.
    EXPECT_FALSE(FindLastSale(QStringLiteral("S"), store, 7, 9));
}

// The same for the supplier's last purchase price of a stock-in line.
TEST_F(SellLinesDbTest, TheLastPurchaseIsTheStoresLatestAfterTheLimit) {
    const QString store = core::G().Gs_StoreNo;
    core::G().BUSI_TYPE = QStringLiteral("图书");
    core::G().SELLIN_LASTDISCOUNT = QStringLiteral("1");
    // Writes to wq_loadmemo with ctype 'I', the stock-in counterpart of the sales rows, again for
    // book 7 and partner 9.
    auto purchase = [&](const QString& storeNo, const char* order, double price, const QDateTime& when) {
        WQdb().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_num,client_id,ctype,"
                       "price,discount,sts_time) values(:s,:o,1,7,1,9,'I',:p,0.6,:t)",
                       {{"s", storeNo}, {"o", order}, {"p", price}, {"t", when}});
    };
    const QDateTime limit(QDate(2026, 2, 1), QTime(0, 0));
    purchase("B9", "I9", 99, limit.addDays(5)); // another store's, later and first
    purchase(store, "I1", 10, limit.addDays(-31));
    purchase(store, "I2", 20, limit);
    core::G().SYS_LASTDISCDAYSEL = QStringLiteral("0");
    const std::optional<LastPurchase> latest = FindLastPurchase(QStringLiteral("I"), store, 7, 9);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->price, 20);
    core::G().SYS_LASTDISCDAYSEL = QStringLiteral("1");
    core::G().Gd_LastDiscDate = limit;
    // I2 sits at the limit itself and so does not count, and I9, though later, is another store's.
    EXPECT_FALSE(FindLastPurchase(QStringLiteral("I"), store, 7, 9));
}

TEST_F(SellLinesDbTest, SoldAndReturnedCountThePartnersLines) {
    const QString store = core::G().Gs_StoreNo;
    // An empty storeNo means the current store, so that just the decoy lines need to name one.
    auto line = [&](const char* order, const char* ctype, int num, const char* when,
                    const QString& storeNo = {}) {
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,client_id,ctype,sts_time) "
            "values(:s,:o,1,7,:n,9,:c,:t)",
            {{"s", storeNo.isEmpty() ? store : storeNo},
             {"o", order},
             {"n", num},
             {"c", ctype},
             {"t", QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd hh:mm:ss")}});
    };
    // Another store's lines of the same book and partner, first: never counted here.
    line("S8", "S", 100, "2026-03-01 10:00:00", "B9");
    line("C8", "C", 50, "2026-03-02 10:00:00", "B9");
    line("S1", "S", 10, "2026-01-01 10:00:00");
    line("C1", "C", 3, "2026-01-05 10:00:00");
    line("S2", "S", 4, "2026-02-01 10:00:00");
    line("C2", "C", 1, "2026-02-03 10:00:00");
    line("C3", "C", 2, "2026-02-01 10:00:00"); // at the very moment of the latest sale: not after it
    // With false every line of the store counts: 10 + 4 sold, 3 + 1 + 2 returned.
    const SoldReturned all = FindSoldReturned(store, 7, 9, false);
    EXPECT_EQ(all.sold, 14);
    EXPECT_EQ(all.returned, 6);
    // With true the count starts at the latest sale, S2: 4 sold, and of the returns just C2, which
    // came after it. C1 is earlier and C3 has the same time as S2.
    const SoldReturned latest = FindSoldReturned(store, 7, 9, true);
    EXPECT_EQ(latest.sold, 4);
    EXPECT_EQ(latest.returned, 1);
    // The figure is the part before the first slash; a null string gives 0.
    EXPECT_EQ(WarehouseFigure(QStringLiteral("12/30/45")), 12);
    EXPECT_EQ(WarehouseFigure(QString()), 0);
}

// The totals a window keeps line by line are those counted over every line, whatever happens to
// the lines: lines added, changed, deleted, an added line given up, the delivered-copies rule
// switched, the lines reloaded. The book index knows exactly the books the lines hold.
TEST_F(SellLinesDbTest, TallyKeptLineByLineMatchesCountingEveryLine) {
    // The query returns no rows (where 1=0) and serves to give the dataset its columns and their
    // types; all lines are then added in memory.
    db::Dataset lines;
    lines.setSql(
        "select cast(0 as integer) book_id, cast('' as varchar(4)) store_no, "
        "cast(0 as integer) book_num, cast(0 as integer) tempnumber, cast(0 as double precision) price, "
        "cast(0 as double precision) discount, cast(0 as double precision) money_m, "
        "cast(0 as double precision) money_s, cast(0 as integer) seq_no from rdb$database where 1=0");
    lines.open();
    // The tally is attached while the dataset is empty, so it has to follow each later change. The
    // callback gives one row's figures under a mode, where non-zero means the delivered-copies
    // rule, the same flag ComputeSellTotals takes.
    LineTally tally(
        lines, [](const db::Dataset& l, int row, int mode) { return SellLineFigures(l, row, mode != 0); });
    // A fixed seed repeats the same steps on each run, so the step number in a failure message can
    // be reached again.
    std::mt19937 random(25);
    // Gives 0 to n - 1. n must not be 0, which is why the branches that pick a row run only when
    // there are lines.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Fills the current row with values that agree with each other: tempnumber lies between 0 and
    // the copies ordered, and both amounts follow from price, copies and discount. seq_no is
    // random from 1 to 200, so changing or deleting a line can lower the highest number, and
    // duplicates of it can occur.
    auto fill = [&] {
        lines.setValue("book_id", 1 + pick(30));
        lines.setValue("store_no", pick(4) == 0 ? "B" : "A");
        const int num = 1 + pick(9);
        const double price = 5 + pick(400) / 4.0;
        const double discount = 0.5 + pick(50) / 100.0;
        lines.setValue("book_num", num);
        lines.setValue("tempnumber", pick(num + 1));
        lines.setValue("price", price);
        lines.setValue("discount", discount);
        lines.setValue("money_m", price * num);
        lines.setValue("money_s", price * num * discount);
        lines.setValue("seq_no", 1 + pick(200));
    };
    int seq = 0;
    for (int step = 0; step < 600; ++step) {
        const int op = pick(20);
        // Half the draws add a line, so the list grows over the run; an empty list also comes
        // here, as the other operations need a row.
        if (op < 10 || lines.recordCount() == 0) { // a new line at the end
            lines.append();
            fill();
            // Replaces the random number from fill, so lines added at the end are numbered
            // upwards.
            lines.setValue("seq_no", ++seq);
            lines.post();
        } else if (op < 14) { // a changed line
            lines.setCurrentRow(pick(lines.recordCount()));
            fill();
            lines.post();
        } else if (op < 16) { // a deleted line
            lines.setCurrentRow(pick(lines.recordCount()));
            lines.remove();
        } else if (op < 17) { // a line given up while typed
            // The values typed before the cancel must leave no trace in the sums.
            lines.append();
            fill();
            lines.cancel();
        } else if (op < 18) { // a line being typed counts as typed so far
            lines.append();
            fill();
            const int mode = pick(2);
            // Asks for the sums between append and post: the unposted row has to be counted
            // already, and must not be counted twice once it is posted.
            const SellTotals t = SellTotalsOf(tally.sums(mode));
            EXPECT_EQ(t.agg_recnum, ComputeSellTotals(lines, mode != 0).agg_recnum);
            lines.post();
        } else if (op < 19) { // a line put between others
            // A line put in the middle shifts the rows after it, so figures kept by row number
            // would otherwise end up with the wrong lines.
            lines.setCurrentRow(pick(lines.recordCount()));
            lines.insert();
            fill();
            lines.post();
        } else { // reloaded: the same rows again
            // The rows are copied out first, values in the same order as the column names, because
            // replaceRows then overwrites the dataset they come from.
            QList<QVariantList> rows;
            QStringList columns;
            for (int f = 0; f < lines.fieldCount(); ++f)
                columns << lines.fieldName(f);
            for (int r = 0; r < lines.recordCount(); ++r) {
                QVariantList values;
                for (int f = 0; f < lines.fieldCount(); ++f)
                    values << lines.valueAt(r, f);
                rows << values;
            }
            lines.replaceRows(columns, rows);
        }
        // The mode is drawn anew at each step, so the tally has to answer correctly right after a
        // switch in either direction.
        const int mode = pick(2);
        const SellTotals kept = SellTotalsOf(tally.sums(mode));
        const SellTotals counted = ComputeSellTotals(lines, mode != 0);
        ASSERT_EQ(kept.agg_recnum, counted.agg_recnum) << "step " << step;
        ASSERT_EQ(kept.agg_booknum, counted.agg_booknum) << "step " << step;
        // Adding and subtracting line by line gathers rounding differences that a fresh sum does
        // not have, hence the tolerance; the whole numbers around it must match exactly.
        ASSERT_NEAR(kept.agg_moneym, counted.agg_moneym, 1e-6) << "step " << step;
        ASSERT_NEAR(kept.agg_moneys, counted.agg_moneys, 1e-6) << "step " << step;
        ASSERT_NEAR(kept.agg_discountsum, counted.agg_discountsum, 1e-6) << "step " << step;
        ASSERT_EQ(kept.max_seq_no, counted.max_seq_no) << "step " << step;
        // Draws from the same books and stores as fill, so both held and absent pairs come up. The
        // plain scan is the reference: a book counts as held only together with its store, and the
        // mode must make no difference.
        const int book = 1 + pick(30);
        const QString store = pick(2) ? "A" : "B";
        bool held = false;
        for (int r = 0; r < lines.recordCount() && !held; ++r)
            held = lines.valueAt(r, lines.fieldIndex("book_id")).toInt() == book &&
                   lines.valueAt(r, lines.fieldIndex("store_no")).toString() == store;
        ASSERT_EQ(tally.holdsBook(book, store, mode), held) << "step " << step;
    }
}
