// The till's pricing rules over the parameter lists of a real database.
#include "retail/TillPricing.h"

#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"

using namespace retail;

namespace {

// Gives the pricing tests a way to fill the lists in wq_busclass that the pricing functions read
// their rates and thresholds from.
class TillPricingTest : public test::DbTest {
protected:
    // The id picks the list and the name is the key within it, so one class can stand in several
    // lists with unrelated rates. Values are bound, which lets a name such as it's go in
    // unescaped.
    void list(int id, const QString& name, double rate) {
        WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(:id,:n,:r)",
                       {{"id", id}, {"n", name}, {"r", rate}});
    }
};

// The purchase price is 60% of the list price, so the default 20 gives 12 and a test can tell
// which of the two was used. busi_class differs from the self_class values in use, so a match on
// one is never mistaken for a match on the other.
TillBook book(const QString& cls, double saleDiscount = 0.9, double fst = 1, double price = 20) {
    TillBook b;
    b.price = price;
    b.in_price = price * 0.6;
    b.sale_discount = saleDiscount;
    b.fst_price = fst;
    b.self_class = cls;
    b.busi_class = QStringLiteral("图书");
    return b;
}

} // namespace

TEST_F(TillPricingTest, ClassListsBindTheirClassAndReadTheirRates) {
    list(2, "文学", 1.5);
    list(2, "童书", 0.8);
    list(2, "it's", 0.7);
    // Only 文学 has a row in list 5 and only 童书 in list 9, while list 14 holds both at different
    // rates. A function reading the wrong one of these lists would answer wrongly below.
    list(5, "文学", 1);
    list(9, "童书", 0.5);
    list(14, "童书", 1);
    list(14, "文学", 0.5);
    EXPECT_EQ(GetClassRate(2, "文学"), 1.0) << "a rate above 1 counts as 1";
    EXPECT_EQ(GetClassRate(2, "童书"), 0.8);
    EXPECT_EQ(GetClassRate(2, "it's"), 0.7) << "a quote is part of the name";
    // -1 means that the list has no such row, which callers must tell apart from a real rate.
    EXPECT_EQ(GetClassRate(2, "没有"), -1.0);
    // The whole text is compared as a name. Were it pasted into the SQL, the condition would match
    // rows and return a rate instead of -1.
    EXPECT_EQ(GetClassRate(2, "' or '1'='1"), -1.0);
    EXPECT_TRUE(IsClassPriceEditable("文学", false, false));
    EXPECT_FALSE(IsClassPriceEditable("童书", false, false));
    EXPECT_TRUE(IsClassPriceEditable("童书", true, true)) << "a reopened sale for the price right";
    EXPECT_FALSE(IsClassPriceEditable("童书", true, false));
    EXPECT_TRUE(IsClassOrderSumEligible("童书"));
    EXPECT_FALSE(IsClassOrderSumEligible("文学"));
    // In list 14 the class at rate 1 is capped and the class at 0.5 is not.
    EXPECT_TRUE(IsClassMemberCapped("童书"));
    EXPECT_FALSE(IsClassMemberCapped("文学")) << "only a rate of 1 exempts";
}

// In list 8 the name is an amount written as text and the rate is the discount earned from that
// amount on. Rows are walked from the highest rate down, each threshold reached replaces the
// result, and the first one not reached ends the walk. So 150 passes 100, takes 0.95 and stops at
// 200.
TEST_F(TillPricingTest, WholeOrderDiscountWalksByRateAndStops) {
    list(8, "100", 0.95);
    list(8, "200", 0.9);
    for (auto [amount, expected] : std::vector<std::pair<double, double>>{{50, 1}, {150, 0.95}, {250, 0.9}})
        EXPECT_DOUBLE_EQ(GetOrderSumDiscount(amount), expected) << amount;
    // The walk order is now 300, 100, 200, following the rates 0.97, 0.95, 0.9. An amount of 250
    // fails at the first row and keeps the starting value of 1, although it exceeds the other two
    // thresholds.
    list(8, "300", 0.97);
    for (double amount : {50.0, 150.0, 250.0})
        EXPECT_DOUBLE_EQ(GetOrderSumDiscount(amount), 1.0) << amount << ": the 300 row sorts first and stops";
    // 350 reaches all three thresholds, so the last row visited decides.
    EXPECT_DOUBLE_EQ(GetOrderSumDiscount(350), 0.9);
}

TEST_F(TillPricingTest, DiscountOfANewLineByPrecedence) {
    list(2, "文学", 0.85);
    list(2, "高价", 1.5);
    list(16, "文学", 0.75);
    list(14, "童书", 1);
    list(2, "童书", 0.95);
    // One row of the precedence table. box is the discount as typed at the till, and a handed
    // value of 0 means that no discount was handed over.
    struct Case {
        const char* name;
        TillBook book;
        TillPricingSettings s;
        TillMember member;
        QString box;
        double handed;
        double expected;
    };
    TillPricingSettings base;
    // Each variant is a copy with one more setting filled in. Those copied from self or capExempt
    // keep what was set before, so the order of these statements matters.
    TillPricingSettings bySale = base;
    bySale.BookSaleDiscount = "1";
    TillPricingSettings memFst = base;
    memFst.BookSaleMemDiscount = "1";
    TillPricingSettings self = base;
    self.SelfDiscount = "1";
    TillPricingSettings selfMem = self;
    selfMem.MebSelfDiscount = "1";
    TillPricingSettings capExempt = self;
    capExempt.UseSelfNoMebDisc = "1";
    TillPricingSettings capExemptButVip = capExempt;
    capExemptButVip.SelfMCclass = "金卡";
    TillPricingSettings onDisc = base;
    onDisc.DiscountOnDisc = "1";
    const TillMember none;
    const TillMember member{true, "普通"};
    const TillMember vip{true, "金卡"};
    // Where rules meet, the numbers show which one won. 童书 has a class rate of 0.95, which a
    // member's cap lowers to the box's 0.9 unless the class is exempt. Discount on discount
    // multiplies box and book, 0.9 * 0.8 = 0.72. In the last case the member's class rate would
    // give 0.75, yet the handed 0.66 is returned.
    const std::vector<Case> cases{
        {"the box", book("文学"), base, none, "0.9", 0, 0.9},
        {"a blank box reads 1", book("文学"), base, none, "", 0, 1},
        {"the book's sale discount", book("文学", 0.8), bySale, none, "0.9", 0, 0.8},
        {"member: the book's fst_price", book("文学", 0.8, 0.7), memFst, member, "0.9", 0, 0.7},
        {"member: fst_price above 1 gives 1", book("文学", 0.8, 1.2), memFst, member, "0.9", 0, 1},
        {"no member: fst_price unused", book("文学", 0.8, 0.7), memFst, none, "0.9", 0, 0.9},
        {"own class rate", book("文学"), self, none, "0.9", 0, 0.85},
        {"own class rate above 1 counts 1", book("高价"), self, none, "0.9", 0, 1},
        {"class without a row keeps the base", book("其它"), self, none, "0.9", 0, 0.9},
        {"member class rate capped by the box", book("文学"), selfMem, member, "0.7", 0, 0.7},
        {"member class rate under the box", book("文学"), selfMem, member, "0.8", 0, 0.75},
        {"member cap", book("童书"), self, member, "0.9", 0, 0.9},
        {"member cap: exempt class", book("童书"), capExempt, member, "0.9", 0, 0.95},
        {"member cap: never exempt class of member", book("童书"), capExemptButVip, vip, "0.9", 0, 0.9},
        {"member cap: other member class stays exempt", book("童书"), capExemptButVip, member, "0.9", 0,
         0.95},
        {"no member: no cap", book("童书"), self, none, "0.9", 0, 0.95},
        {"discount on discount", book("文学", 0.8), onDisc, member, "0.9", 0, 0.72},
        {"discount on discount needs a member", book("文学", 0.8), onDisc, none, "0.9", 0, 0.9},
        {"a handed-over discount wins", book("文学", 0.8), selfMem, member, "0.9", 0.66, 0.66},
    };
    // A tolerance is needed because products such as 0.9 * 0.8 are not exact in binary.
    for (const Case& c : cases)
        EXPECT_NEAR(TillLineDiscount(c.book, c.s, c.member, c.box, c.handed), c.expected, 1e-9) << c.name;
    // Text after the number is refused instead of being cut off to 0.9, whereas a blank box counts
    // as 1.
    EXPECT_THROW(TillLineDiscount(book("文学"), base, none, "0.9x", 0), std::invalid_argument);
}

TEST_F(TillPricingTest, NonBookPriceMatchesWholeClassNames) {
    TillPricingSettings s;
    s.NoBookInSellCalPrice = "1";
    // Several class names are separated by commas, and each is compared as a whole.
    s.NoBookInSellClass = "文具,礼品";
    s.NoBookInSellSell = 1.5;
    TillBook b = book("文具");
    EXPECT_DOUBLE_EQ(TillLinePrice(b, s), 12 * 1.5) << "purchase price times the ratio";
    s.NoBookInSellPriceSel = "1";
    EXPECT_DOUBLE_EQ(TillLinePrice(b, s), 20 * 1.5) << "list price times the ratio";
    // 文具盒 starts with the listed 文具, so a plain substring search would wrongly apply the ratio.
    // Without a match the list price of 20 stays.
    b.self_class = "文具盒";
    EXPECT_DOUBLE_EQ(TillLinePrice(b, s), 20) << "a class that only contains a listed name";
    s.NoBookInSellCalPrice = "2"; // business class
    // self_class is still the unlisted 文具盒, so 20 * 1.5 = 30 can only come from the business
    // class.
    b.busi_class = "礼品";
    EXPECT_DOUBLE_EQ(TillLinePrice(b, s), 30);
}

TEST_F(TillPricingTest, WholeOrderAmountIsTheListValueOfTheLinesTakingPart) {
    list(8, "100", 0.95);
    list(8, "200", 0.9);
    db::Dataset lines;
    // The condition 1=0 yields no rows. The query only gives the dataset its columns and their
    // types, and the lines are appended below.
    lines.setSql("select cast(0 as double precision) money_m, cast(1 as double precision) discount, "
                 "cast('1' as char(1)) msumdisc_sts from rdb$database where 1=0");
    lines.open();
    for (auto [m, sts] : std::vector<std::pair<double, const char*>>{{120, "1"}, {60, "0"}, {40, "1"}}) {
        lines.append();
        lines.setValue("money_m", m);
        lines.setValue("discount", 1.0);
        lines.setValue("msumdisc_sts", sts);
        lines.post();
    }
    // With false every line counts, 120 + 60 + 40 = 220. With true only lines whose msumdisc_sts
    // is 1 count, 120 + 40 = 160.
    EXPECT_DOUBLE_EQ(OrderSumAmount(lines, false), 220);
    EXPECT_DOUBLE_EQ(OrderSumAmount(lines, true), 160);
    for (int round = 0; round < 2; ++round) { // closing the entry again changes nothing
        // 160 reaches the 100 step but not the 200 step, so the two flagged lines get 0.95 and the
        // middle one keeps 1.
        ApplyOrderSumDiscount(lines, true);
        EXPECT_DOUBLE_EQ(lines.valueAt(0, lines.fieldIndex("discount")).toDouble(), 0.95);
        EXPECT_DOUBLE_EQ(lines.valueAt(1, lines.fieldIndex("discount")).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(lines.valueAt(2, lines.fieldIndex("discount")).toDouble(), 0.95);
    }
    // 220 earns 0.9 for all three lines, replacing the 0.95 from before instead of multiplying it.
    // The second round matters here: an amount taken after discount would be 198, miss the 200
    // step and fall back to 0.95.
    for (int round = 0; round < 2; ++round) {
        ApplyOrderSumDiscount(lines, false);
        for (int r = 0; r < 3; ++r)
            EXPECT_DOUBLE_EQ(lines.valueAt(r, lines.fieldIndex("discount")).toDouble(), 0.9);
    }
}

// The second argument is the number of decimals, and halves go up. 2.675 is stored slightly below
// its decimal value, so rounding the raw double would give 2.67 instead of 2.68.
TEST(TillTotals, RoundingOfTheNetTotal) {
    EXPECT_DOUBLE_EQ(TillNetTotal(12.34 + 5.00, 1), 17.3);
    EXPECT_DOUBLE_EQ(TillNetTotal(12.34 + 5.00, 2), 17.34);
    EXPECT_DOUBLE_EQ(TillNetTotal(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(TillNetTotal(0.05, 1), 0.1);
}
