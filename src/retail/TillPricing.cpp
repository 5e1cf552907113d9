/*
 * Works out the price and discount of a new sale line, the discount of a whole order and the
 * rounded net total. The switches are read once into TillPricingSettings and handed to the pricing
 * functions, while class rates are looked up in wq_busclass on each call, so a changed rate counts
 * at once but a changed switch needs another Read. TillLineDiscount runs its rules in a fixed
 * order and passes the running value through ApplyClassRules. The whole-order functions work on
 * the lines already in the dataset, first summing and then writing.
 */
#include "retail/TillPricing.h"

#include "core/ChineseText.h"
#include "core/Convert.h"
#include "core/NonBookPrice.h"
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"

#include <algorithm>

namespace retail {

namespace {

QString conf(const char* key, const char* defaultValue) {
    return core::GetConfigValue(QLatin1String(key), QString::fromUtf8(defaultValue)).trimmed();
}

// Null both when the list has no row for the class and when the row's rate is null; the callers
// treat the two alike.
QVariant classRate(int id, const QString& cls) {
    return core::MainDb().scalar(
        QStringLiteral("select taxrate from wq_busclass where id=:id and name=:name"),
        {{QStringLiteral("id"), id}, {QStringLiteral("name"), cls.trimmed()}});
}

// A missing column and a null value both give the fallback, so a book dataset need not carry every
// pricing field.
double number(const db::Dataset& q, const char* field, double fallback) {
    const QString name = QLatin1String(field);
    return q.hasField(name) && !q.isNull(name) ? q.asFloat(name) : fallback;
}

QString text(const db::Dataset& q, const char* field) {
    const QString name = QLatin1String(field);
    return q.hasField(name) ? q.asString(name).trimmed() : QString();
}

} // namespace

TillPricingSettings TillPricingSettings::Read() {
    TillPricingSettings s;
    s.SelfDiscount = conf("SALESELFDISCOUNT", "0");
    s.MebSelfDiscount = conf("SALEMEBSELFDISCOUNT", "0");
    s.DiscountOnDisc = conf("SALEDISCONDISC", "0");
    s.MSumDiscount = conf("SALEMSUMDISCOUNT", "0");
    // Forced to "0" while the whole-order discount is off, so the dependent switch can never be on
    // alone.
    s.MSumSelfDiscount = s.MSumDiscount == u"1" ? conf("SALEMSUMSELF", "0") : QStringLiteral("0");
    s.UseSelfNoMebDisc = conf("SALESELFNOMEMBER", "0");
    s.SelfMCclass = conf("SALESELFMEMCCLASS", "");
    s.NoBookInSellCalPrice = conf("USENOBOOKINSELLCALPRICE", "0");
    if (s.NoBookInSellCalPrice != u"0") {
        s.NoBookInSellPriceSel = conf("NOBOOKINSELLPRICESEL", "0");
        s.NoBookInSellClass = conf("NOBOOKINSELLCLASS", "");
        bool ok = false;
        const double sell = conf("NOBOOKINSELLSALE", "1").toDouble(&ok);
        // A factor that is not a number counts as 1 and leaves the chosen price as it is.
        s.NoBookInSellSell = ok ? sell : 1.0;
        // With no class named there is nothing to match, so the rule is turned off here and
        // TillLinePrice returns the book's price at its first test.
        if (s.NoBookInSellClass.isEmpty())
            s.NoBookInSellCalPrice = QStringLiteral("0");
    }
    s.BookSaleDiscount = core::G().BOOKSALE_DISCOUNT.trimmed();
    s.BookSaleMemDiscount = core::G().BOOKSALE_MEMDISCOUNT.trimmed();
    return s;
}

double GetClassRate(int Id, const QString& Class) {
    const QVariant rate = classRate(Id, Class);
    if (rate.isNull())
        return -1;
    // The -1 above has to stay distinct from a rate of 0, which is a real rate. A rate outside 0
    // to 1 means full price: 85 counts as 1, not as 0.85.
    const double r = rate.toDouble();
    return r < 0 || r > 1 ? 1.0 : r;
}

bool IsClassPriceEditable(const QString& Class, bool OutUpdatePrice, bool Reopened) {
    if (OutUpdatePrice && Reopened)
        return true;
    const QVariant rate = classRate(5, Class);
    // A class without a row and a class with rate 0 are both closed to price changes.
    return !rate.isNull() && rate.toDouble() != 0;
}

bool IsClassOrderSumEligible(const QString& Class) {
    const QVariant rate = classRate(9, Class);
    return !rate.isNull() && rate.toDouble() != 0;
}

bool IsClassMemberCapped(const QString& Class) {
    return !core::MainDb()
                .scalar(QStringLiteral("select 1 from wq_busclass where id=14 and name=:name and taxrate=1"),
                        {{QStringLiteral("name"), Class.trimmed()}})
                .isNull();
}

double GetOrderSumDiscount(double Amount) {
    double result = 1;
    // With thresholds 100 at 0.95 and 500 at 0.9, an amount of 600 passes both and gets 0.9, 300
    // stops at the second and keeps 0.95, and 50 gets 1. The walk follows the rate, so thresholds
    // must rise as rates fall: with 500 at 0.95 and 100 at 0.9, an amount of 300 stops at the
    // first row and gets 1.
    db::Query q = core::MainDb().exec(
        QStringLiteral("select name,taxrate from wq_busclass where id=8 order by taxrate desc"));
    while (q.next()) {
        bool ok = false;
        const double threshold = q.value(0).toString().trimmed().toDouble(&ok);
        // A threshold that is not a number ends the walk as well, so rows with lower rates behind
        // it are not reached.
        if (!ok || threshold > Amount)
            break;
        result = q.value(1).toDouble();
    }
    return result;
}

// Takes the record the dataset stands on. Absent prices become 0 and absent rates 1.
TillBook TillBook::FromRecord(const db::Dataset& Books) {
    TillBook b;
    b.price = number(Books, "price", 0);
    b.in_price = number(Books, "in_price", 0);
    b.sale_discount = number(Books, "sale_discount", 1);
    b.fst_price = number(Books, "fst_price", 1);
    b.self_class = text(Books, "self_class");
    b.busi_class = text(Books, "busi_class");
    return b;
}

double DiscountBoxValue(const QString& Text) {
    const QString t = Text.trimmed();
    return t.isEmpty() ? 1.0 : core::StrToFloat(t);
}

double TillLinePrice(const TillBook& Book, const TillPricingSettings& S) {
    if (S.NoBookInSellCalPrice == u"0")
        return Book.price;
    // "1" matches the rule against the book's own class, any other value that is not "0" against
    // its business class.
    const QString cls = S.NoBookInSellCalPrice == u"1" ? Book.self_class : Book.busi_class;
    if (!core::IsNoBookClass(S.NoBookInSellClass, cls))
        return Book.price;
    // With the selector at "0", a purchase price of 20 and a factor of 1.5 give 30; any other
    // selector multiplies the book's price instead.
    return (S.NoBookInSellPriceSel != u"0" ? Book.price : Book.in_price) * S.NoBookInSellSell;
}

double ApplyClassRules(double Discount, const QString& SelfClass, const TillPricingSettings& S,
                       const TillMember& Member, double Cap) {
    double d = Discount;
    const double own = GetClassRate(2, SelfClass);
    // -1 means the class has no rate and the discount handed in stays; a rate of 0 does replace
    // it.
    if (own >= 0)
        d = own;
    // Member rate and cap need a loaded member, so for other customers the number in the box does
    // not limit the class rate.
    if (!Member.loaded)
        return d;
    if (S.MebSelfDiscount == u"1") {
        const double member = GetClassRate(16, SelfClass);
        if (member >= 0)
            d = member;
    }
    // A class of list 14 keeps its rate for members, unless the member's class is the one that
    // is never exempt.
    const bool exempt = S.UseSelfNoMebDisc == u"1" && IsClassMemberCapped(SelfClass) &&
                        !(Member.cclass.trimmed() == S.SelfMCclass && !S.SelfMCclass.isEmpty());
    // The cap only lowers: a class rate of 0.9 with 0.8 in the box gives 0.8, while 0.7 stays 0.7.
    if (!exempt && d > Cap)
        d = Cap;
    return d;
}

double TillLineDiscount(const TillBook& Book, const TillPricingSettings& S, const TillMember& Member,
                        const QString& DiscountBox, double Handed) {
    const double box = DiscountBoxValue(DiscountBox);
    double d = S.BookSaleDiscount == u"1" ? Book.sale_discount : box;
    if (Member.loaded && S.BookSaleMemDiscount == u"1")
        d = Book.fst_price <= 1 ? Book.fst_price : 1.0;
    if (S.SelfDiscount == u"1")
        d = ApplyClassRules(d, Book.self_class, S, Member, box);
    // This replaces the result of the class rules rather than multiplying it: a sale discount of
    // 0.9 with 0.8 in the box gives 0.72. A blank box reads as 1 elsewhere but skips this rule,
    // whereas a typed "1" applies it and gives 0.9.
    if (S.DiscountOnDisc == u"1" && Member.loaded && !DiscountBox.trimmed().isEmpty())
        d = Book.sale_discount * box;
    // 0 stands for "nothing handed over", so a discount of 0 cannot be passed this way.
    if (Handed != 0)
        d = Handed;
    return d;
}

double OrderSumAmount(const db::Dataset& Lines, bool OnlyEligible) {
    if (!Lines.isOpen())
        return 0;
    const int fM = Lines.fieldIndex(QStringLiteral("money_m"));
    const int fSts = Lines.fieldIndex(QStringLiteral("msumdisc_sts"));
    double amount = 0;
    for (int r = 0; r < Lines.recordCount(); ++r)
        if (!OnlyEligible || Lines.valueAt(r, fSts).toString().trimmed() == u"1")
            amount += Lines.valueAt(r, fM).toDouble();
    return amount;
}

void ApplyOrderSumDiscount(db::Dataset& Lines, bool OnlyEligible) {
    if (!Lines.isOpen() || Lines.isEmpty())
        return;
    // The amount is summed and its discount fixed before the first line is written, so all lines
    // taking part get the same rate.
    const double discount = GetOrderSumDiscount(OrderSumAmount(Lines, OnlyEligible));
    const int row = Lines.currentRow();
    if (!OnlyEligible) {
        core::BatchSetDiscount(Lines, QStringLiteral("discount"), discount);
    } else {
        const int fSts = Lines.fieldIndex(QStringLiteral("msumdisc_sts"));
        for (int r = 0; r < Lines.recordCount(); ++r) {
            // A line not marked "1" was left out of the amount and keeps the discount it has.
            if (Lines.valueAt(r, fSts).toString().trimmed() != u"1")
                continue;
            Lines.setCurrentRow(r);
            Lines.setValue(QStringLiteral("discount"), discount);
            Lines.post();
        }
    }
    // The loop moved the current row; it is put back, held to the last row in case the old
    // position lies beyond it.
    Lines.setCurrentRow(std::min(row, Lines.recordCount() - 1));
}

double TillNetTotal(double SumMoneyS, int Decimals) {
    // The sum is brought to cents first and that result is rounded further: 12.468 becomes 12.47,
    // and with one decimal 12.5.
    const double n = core::RoundFloat(2, SumMoneyS);
    return Decimals == 2 ? n : core::RoundFloat(Decimals, n);
}

} // namespace retail
