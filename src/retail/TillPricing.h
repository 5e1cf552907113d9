#pragma once

// The till's prices and discounts, apart from its widgets: the parameter lists of wq_busclass
// that hold class rates and whole-order discounts, the discount a new line gets, the uniform
// discount box and the totals. The lookups bind every value.

#include <QString>
#include <optional>

namespace db {
class Dataset;
}

namespace retail {

// The pricing switches the till reads from wq_configure when it is created.
struct TillPricingSettings {
    QString SelfDiscount = QStringLiteral("0");         // SALESELFDISCOUNT
    QString MebSelfDiscount = QStringLiteral("0");      // SALEMEBSELFDISCOUNT
    QString DiscountOnDisc = QStringLiteral("0");       // SALEDISCONDISC
    QString UseSelfNoMebDisc = QStringLiteral("0");     // SALESELFNOMEMBER
    QString SelfMCclass;                                // SALESELFMEMCCLASS
    QString MSumDiscount = QStringLiteral("0");         // SALEMSUMDISCOUNT
    QString MSumSelfDiscount = QStringLiteral("0");     // SALEMSUMSELF (only with SALEMSUMDISCOUNT "1")
    QString NoBookInSellCalPrice = QStringLiteral("0"); // USENOBOOKINSELLCALPRICE ("1" own class)
    QString NoBookInSellPriceSel = QStringLiteral("0"); // NOBOOKINSELLPRICESEL ("0" purchase price)
    QString NoBookInSellClass;                          // NOBOOKINSELLCLASS
    double NoBookInSellSell = 1.0;                      // NOBOOKINSELLSALE
    // The cached start-up switches BOOKSALE_DISCOUNT and BOOKSALE_MEMDISCOUNT.
    QString BookSaleDiscount = QStringLiteral("0");
    QString BookSaleMemDiscount = QStringLiteral("0");

    static TillPricingSettings Read();
};

// --- the parameter lists ---

// The rate of list Id for a class: -1 without a row; a rate below 0 or above 1 counts as 1.
double GetClassRate(int Id, const QString& Class);
// Whether the till may change a line's price: always on a reopened sale for an operator with
// the price right, else when list 5 has a non-zero rate for the class.
bool IsClassPriceEditable(const QString& Class, bool OutUpdatePrice, bool Reopened);
// Whether the class takes part in the whole-order discount (list 9, non-zero rate).
bool IsClassOrderSumEligible(const QString& Class);
// Whether the class is exempt from the member cap (a list 14 row with rate 1).
bool IsClassMemberCapped(const QString& Class);
// The whole-order discount of an amount: list 8 walked by rate, highest first; each row whose
// threshold is at most the amount sets the result, the first that is not stops the walk.
double GetOrderSumDiscount(double Amount);

// --- a new line ---

// What a new line takes from the book handed over.
struct TillBook {
    double price = 0;
    double in_price = 0;
    double sale_discount = 1;
    double fst_price = 1;
    QString self_class;
    QString busi_class;

    static TillBook FromRecord(const db::Dataset& Books);
};

// The member as far as pricing cares.
struct TillMember {
    bool loaded = false;
    QString cclass; // Is_MemberCclass
};

// The number in the uniform discount box; blank reads 1. A text that is not a number raises
// std::invalid_argument.
double DiscountBoxValue(const QString& Text);

// The price of a new line: the book's, or by the rule for goods that are not books.
double TillLinePrice(const TillBook& Book, const TillPricingSettings& S);

// The class rules of a line (own-class rate, member rate, member cap) applied to Discount, with
// Cap the number in the uniform discount box; a class without its row keeps Discount.
double ApplyClassRules(double Discount, const QString& SelfClass, const TillPricingSettings& S,
                       const TillMember& Member, double Cap);

// The discount of a new line, each rule overriding the one before when it applies: the base
// (the book's sale discount or the box), the member's book discount, the class rules, the
// member's discount on the book's, and last a discount handed over (not 0).
double TillLineDiscount(const TillBook& Book, const TillPricingSettings& S, const TillMember& Member,
                        const QString& DiscountBox, double Handed);

// --- the whole order ---

// The amount compared with list 8: the list value of the lines that take part (all lines, or
// with OnlyEligible only those whose msumdisc_sts is "1").
double OrderSumAmount(const db::Dataset& Lines, bool OnlyEligible);
// Sets every taking part line's discount to the whole-order discount of that amount.
void ApplyOrderSumDiscount(db::Dataset& Lines, bool OnlyEligible);

// Net total after the till's rounding: 2 decimals, or Decimals when SALEUSEROUND asks for 1.
double TillNetTotal(double SumMoneyS, int Decimals);

} // namespace retail
