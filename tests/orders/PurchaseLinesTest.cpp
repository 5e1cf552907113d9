/*
 * Prices one fixed book under a table of settings and compares the price and discount that
 * PricePurchaseLine returns with the expected pair. Part of what steers the result is passed as
 * arguments and part is read from the global run state, so the loop sets both before the call.
 * Several rows turn on competing rules at once, so a changed order of the rules shows up as a
 * different number. The question about the last purchase price is counted too, since asking at the
 * wrong time is a failure even when the price is right.
 */
#include "orders/PurchaseLines.h"

#include "core/RunState.h"
#include "support/DbFixture.h"

using namespace orders;

namespace {

class PurchaseLinesTest : public test::NoDbTest {};

// The price and discount of a new line: each rule in its order overrides the ones before.
TEST_F(PurchaseLinesTest, PriceAndDiscountRulesApplyInTheirOrder) {
    // The prices 50 and 30 and the discounts 0.65 and 0.9 all differ, so a result shows which
    // field it came from. No case expects 0.9, so a line that took the book's plain discount would
    // fail.
    SellBook book;
    book.price = 50;
    book.in_price = 30;
    book.in_discount = 0.65;
    book.discount = 0.9;
    book.busi_class = QStringLiteral("文具");
    book.self_class = QStringLiteral("本册");
    struct Case {
        const char* name;
        const char* kind;
        const char* busiType;
        const char* bookDiscount;
        const char* calPrice;   // USENOBOOKINSELLCALPRICE
        const char* priceSel;   // NOBOOKINSELLPRICESEL
        // Matched by whole names against either class of the book: 文具 is found in 文具,玩具 and 本册
        // matches through self_class, but 文具盒 does not count as 文具. In the own-class case 音像 alone
        // would give 30, so the expected 50 proves that the class rule came later.
        const char* classList;  // NOBOOKINSELLCLASS
        const char* musicPrice; // INMUSICINPRICE
        bool inPriceClass;
        const char* header;
        std::optional<LastPurchase> last;
        bool takeLast;
        // 0 means that no discount is handed over; 0.4 replaces even the 0.55 of the last
        // purchase.
        double handed;
        double price, discount;
    } cases[] = {
        {"list price and header discount",
         "I",
         "图书",
         "0",
         "0",
         "0",
         "",
         "0",
         false,
         "0.7",
         {},
         false,
         0,
         50,
         0.7},
        {"empty header discount is 1", "I", "图书", "0", "0", "0", "", "0", false, "", {}, false, 0, 50, 1.0},
        {"purchase price outside books",
         "I",
         "音像",
         "0",
         "0",
         "0",
         "",
         "0",
         false,
         "",
         {},
         false,
         0,
         30,
         1.0},
        {"book's purchase discount",
         "I",
         "图书",
         "1",
         "0",
         "0",
         "",
         "0",
         false,
         "0.7",
         {},
         false,
         0,
         50,
         0.65},
        {"class rule by business class",
         "I",
         "图书",
         "0",
         "2",
         "0",
         "文具,玩具",
         "0",
         false,
         "",
         {},
         false,
         0,
         30,
         1},
        {"class rule by own class, list price",
         "I",
         "音像",
         "0",
         "1",
         "1",
         "本册",
         "0",
         false,
         "",
         {},
         false,
         0,
         50,
         1},
        {"class rule needs an exact class",
         "I",
         "图书",
         "0",
         "2",
         "0",
         "文具盒",
         "0",
         false,
         "",
         {},
         false,
         0,
         50,
         1},
        {"purchase-price class wins over class rule",
         "I",
         "图书",
         "0",
         "2",
         "1",
         "文具",
         "1",
         true,
         "",
         {},
         false,
         0,
         30,
         1},
        {"last purchase discount and asked price taken", "I", "图书", "0", "0", "0", "", "0", false, "0.7",
         LastPurchase{28, 0.55}, true, 0, 28, 0.55},
        {"last purchase price declined", "I", "图书", "0", "0", "0", "", "0", false, "0.7",
         LastPurchase{28, 0.55}, false, 0, 50, 0.55},
        {"return takes last price unasked", "B", "图书", "0", "0", "0", "", "0", false, "0.7",
         LastPurchase{28, 0.55}, false, 0, 28, 0.55},
        {"handed discount last", "B", "图书", "0", "0", "0", "", "0", false, "0.7", LastPurchase{28, 0.55},
         false, 0.4, 28, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::G().BUSI_TYPE = QString::fromUtf8(c.busiType);
        core::G().BOOK_DISCOUNT = QLatin1String(c.bookDiscount);
        PurchaseSettings s;
        s.NoBookInSellCalPrice = QLatin1String(c.calPrice);
        s.NoBookInSellPriceSel = QLatin1String(c.priceSel);
        s.NoBookInSellClass = QString::fromUtf8(c.classList);
        s.InMusicInPrice = QLatin1String(c.musicPrice);
        int asked = 0;
        const PurchasePricing p =
            PricePurchaseLine(book, s, QLatin1String(c.kind), QLatin1String(c.header), c.inPriceClass, c.last,
                              c.handed, [&](const QString& q) {
                                  ++asked;
                                  EXPECT_TRUE(q.contains(QStringLiteral("取上次进货价吗")));
                                  // The answer decides the price only: when declined, the line
                                  // stays at 50 but still takes the discount 0.55.
                                  return c.takeLast;
                              });
        EXPECT_DOUBLE_EQ(p.price, c.price);
        EXPECT_DOUBLE_EQ(p.discount, c.discount);
        // A purchase with a last price asks exactly once; a return takes the 28 without asking.
        EXPECT_EQ(asked, c.last && QLatin1String(c.kind) == QLatin1String("I") ? 1 : 0);
    }
}

} // namespace
