/*
 * Holds the table of order kinds, which tells the database tables and the stock effect of each,
 * and works out the totals of a line dataset. Lookups by code go through findOrderKind, and the
 * stock signs are derived from StockEffect instead of being stored. The lists are function-local
 * statics built on first use and not changed afterwards, so pointers and references into them stay
 * valid while the program runs.
 */
#include "core/OrderKinds.h"

#include "db/Dataset.h"

#include <stdexcept>

namespace core {

namespace {

const QString kLoading = QStringLiteral("wq_loading");
const QString kLoadMemo = QStringLiteral("wq_loadmemo");
const QString kSell = QStringLiteral("wq_sell");
const QString kSellMemo = QStringLiteral("wq_sellmemo");

} // namespace

// A transfer counts as "+" because lib_no is its receiving warehouse; the issue from tempnumber is
// not covered by this sign.
QString OrderKind::stockOp() const {
    switch (stockEffect) {
    case StockEffect::Add:
    case StockEffect::Transfer:
        return QStringLiteral("+");
    case StockEffect::Subtract:
        return QStringLiteral("-");
    default:
        // Rental and Voided end here along with None, so movesStock() is false for a loan although
        // its lines have a stock effect of their own.
        return {};
    }
}

QString OrderKind::reverseOp() const {
    const QString op = stockOp();
    // Without this test the comparison below would turn an empty sign into "+", and undoing a kind
    // that moves no stock would add some.
    if (op.isEmpty())
        return {};
    return op == u"+" ? QStringLiteral("-") : QStringLiteral("+");
}

const std::vector<OrderKind>& orderKinds() {
    // The values follow the order of OrderKind's fields. E and F have no line table, R has no
    // header table and Z has neither, so check for an empty name before building a statement from
    // one.
    static const std::vector<OrderKind> kinds{
        {u'I', QStringLiteral("进货单"), OrderSide::Purchase, kLoading, kLoadMemo, StockEffect::Add},
        {u'B', QStringLiteral("进货退货单"), OrderSide::Purchase, kLoading, kLoadMemo, StockEffect::Subtract},
        {u'X', QStringLiteral("报订单"), OrderSide::Purchase, kLoading, kLoadMemo, StockEffect::None},
        {u'L', QStringLiteral("转仓单"), OrderSide::Purchase, kLoading, kLoadMemo, StockEffect::Transfer},
        {u'E', QStringLiteral("期初进货单"), OrderSide::Purchase, kLoading, QString(), StockEffect::None},
        {u'S', QStringLiteral("批销单"), OrderSide::Sales, kSell, kSellMemo, StockEffect::Subtract},
        {u'C', QStringLiteral("销售退货单"), OrderSide::Sales, kSell, kSellMemo, StockEffect::Add},
        {u'Y', QStringLiteral("收订单"), OrderSide::Sales, kSell, kSellMemo, StockEffect::None},
        {u'D', QStringLiteral("分发单"), OrderSide::Sales, kSell, kSellMemo, StockEffect::Subtract},
        {u'K', QStringLiteral("分发退货单"), OrderSide::Sales, kSell, kSellMemo, StockEffect::Add},
        {u'F', QStringLiteral("期初批销单"), OrderSide::Sales, kSell, QString(), StockEffect::None},
        {u'R', QStringLiteral("借书单"), OrderSide::Sales, QString(), kSellMemo, StockEffect::Rental},
        // A voided order stays in the tables of its former kind (kept in the header's cflag).
        {u'Z', QStringLiteral("废单"), OrderSide::Both, QString(), QString(), StockEffect::Voided},
    };
    return kinds;
}

// The match is exact, so a lower-case 's' finds nothing. The pointer leads into the static list
// and must not be deleted.
const OrderKind* findOrderKind(QChar code) {
    for (const OrderKind& k : orderKinds())
        if (k.code == code)
            return &k;
    return nullptr;
}

const OrderKind& orderKind(QChar code) {
    if (const OrderKind* k = findOrderKind(code))
        return *k;
    throw std::invalid_argument("unknown order kind '" + QString(code).toStdString() + "'");
}

QString headerTableOf(OrderSide side) {
    if (side == OrderSide::Purchase)
        return kLoading;
    if (side == OrderSide::Sales)
        return kSell;
    // Both does not tell which pair the voided order lies in; that follows from its former kind,
    // so the side alone cannot name a table.
    throw std::invalid_argument("a voided order has no table pair of its own");
}

QString lineTableOf(OrderSide side) {
    if (side == OrderSide::Purchase)
        return kLoadMemo;
    if (side == OrderSide::Sales)
        return kSellMemo;
    throw std::invalid_argument("a voided order has no table pair of its own");
}

const QStringList& orderLineDatasetOnlyColumns() {
    static const QStringList columns{
        QStringLiteral("covstsnum"),      QStringLiteral("lib_no_old0"),   QStringLiteral("lib_no_old"),
        QStringLiteral("discount_old"),   QStringLiteral("sell_discount"), QStringLiteral("uptprice_sts"),
        QStringLiteral("tax_rate"),       QStringLiteral("in_discount"),   QStringLiteral("number_c"),
        QStringLiteral("discount_price"), QStringLiteral("media"),         QStringLiteral("publish_date"),
        QStringLiteral("pub_no"),         QStringLiteral("pub_time"),      QStringLiteral("issue_no"),
        QStringLiteral("author"),         QStringLiteral("self_class"),    QStringLiteral("self_no"),
    };
    return columns;
}

// These expressions are only text here; orderLineTotals works out the same totals in code, so a
// change to one needs the same change in the other.
const std::vector<OrderLineAggregate>& orderLineAggregates() {
    static const std::vector<OrderLineAggregate> aggregates{
        {QStringLiteral("agg_recnum"), QStringLiteral("count(*)")},
        {QStringLiteral("agg_booknum"), QStringLiteral("sum(book_num)")},
        {QStringLiteral("agg_moneym"), QStringLiteral("sum(money_m)")},
        {QStringLiteral("agg_moneys"), QStringLiteral("sum(price*book_num*discount)")},
        {QStringLiteral("agg_discountsum"), QStringLiteral("sum(money_m)-sum(money_s)")},
        {QStringLiteral("agg_avediscount"), QStringLiteral("sum(money_s)/sum(money_m)")},
        {QStringLiteral("max_seq_no"), QStringLiteral("max(seq_no)")},
    };
    return aggregates;
}

OrderLineTotals orderLineTotals(const db::Dataset& lines) {
    OrderLineTotals t;
    if (!lines.isOpen())
        return t;
    const auto field = [&](const char* name) { return lines.fieldIndex(QString::fromLatin1(name)); };
    const int price = field("price"), bookNum = field("book_num"), discount = field("discount");
    const int moneyM = field("money_m"), moneyS = field("money_s"), seqNo = field("seq_no");
    // A column the dataset lacks reads as an invalid QVariant, which converts to 0, so its total
    // stays 0.
    const auto at = [&](int row, int f) { return f < 0 ? QVariant() : lines.valueAt(row, f); };
    // Kept apart from t.moneyS, which is worked out anew from price, quantity and discount; the
    // two differ when the stored money_s is not exactly that product.
    double storedMoneyS = 0;
    for (int row = 0; row < lines.recordCount(); ++row) {
        ++t.recNum;
        t.bookNum += at(row, bookNum).toLongLong();
        t.moneyM += at(row, moneyM).toDouble();
        storedMoneyS += at(row, moneyS).toDouble();
        t.moneyS += at(row, price).toDouble() * at(row, bookNum).toDouble() * at(row, discount).toDouble();
        t.maxSeqNo = std::max(t.maxSeqNo, at(row, seqNo).toInt());
    }
    // Both figures rest on the stored money_s: lines with money_m 30 and 20 and money_s 24 and 18
    // give a discountSum of 8 and an avgDiscount of 42/50 = 0.84.
    t.discountSum = t.moneyM - storedMoneyS;
    if (t.moneyM != 0)
        t.avgDiscount = storedMoneyS / t.moneyM;
    return t;
}

} // namespace core
