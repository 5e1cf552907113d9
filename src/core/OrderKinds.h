#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Dataset;
}

namespace core {

// Which pair of tables an order kind lives in.
enum class OrderSide {
    Purchase, // wq_loading / wq_loadmemo
    Sales,    // wq_sell / wq_sellmemo
    Both,     // a voided order keeps its table pair
};

// What a saved order of the kind does to stock, line by line.
enum class StockEffect {
    None,     // no movement (orders to suppliers, customer orders, opening balances)
    Add,      // + book_num in lib_no
    Subtract, // - book_num in lib_no
    Transfer, // + book_num in lib_no (receiving), - book_num in tempnumber (issuing)
    Rental,   // - on loan, + on return
    Voided,   // depends on print_num: 9999 voids without reversing stock
};

struct OrderKind {
    QChar code;
    QString caption; // the kind name of captions, log entries and print titles
    OrderSide side;
    QString headerTable; // empty when the kind has no header (rental lines)
    QString lineTable;   // empty when the kind has no lines (opening balances)
    StockEffect stockEffect;

    // The UpdateLib sign of a saved line in lib_no ("+", "-"), empty when the kind moves no
    // stock there on a save; reverseOp undoes it.
    QString stockOp() const;
    QString reverseOp() const;
    bool movesStock() const { return !stockOp().isEmpty(); }
};

// The thirteen kinds I B X L E S C Y D K F R Z, in that order.
const std::vector<OrderKind>& orderKinds();
// The kind of a code; an unknown code throws std::invalid_argument.
const OrderKind& orderKind(QChar code);
const OrderKind* findOrderKind(QChar code); // nullptr when unknown

QString headerTableOf(OrderSide side); // Purchase or Sales
QString lineTableOf(OrderSide side);

// Header sts codes (wq_loading, wq_sell); others are keys of the dictionary WQ_BOOKIN_STS.
namespace HeaderSts {
inline constexpr char16_t Open = u'0';      // saved, open: the column default of every new header
inline constexpr char16_t Converted = u'2'; // converted or closed 此单已转
inline constexpr char16_t Audited = u'8';   // audited 已核; opening it for change needs CHECKEDORDER_MODI
} // namespace HeaderSts

// Line sts codes (wq_loadmemo, wq_sellmemo); others are keys of the dictionary WQ_BOOKINFO_STS.
namespace LineSts {
inline constexpr char16_t Open = u'0';
inline constexpr char16_t Ordered = u'1'; // a customer-order line ordered from a supplier; resp_no = X order
inline constexpr char16_t Converted = u'2'; // a Y or D line converted into another order
inline constexpr char16_t OnLoan = u'6';    // rental line on loan
inline constexpr char16_t Returned = u'7';  // rental line returned
} // namespace LineSts

// Exchange state trans_flag of rows of all four tables.
namespace TransFlag {
inline constexpr char16_t NotSent = u'0'; // the column default
inline constexpr char16_t Sent = u'1';
inline constexpr char16_t ChangedAfterSending = u'2';
} // namespace TransFlag

// print_num of a header voided without reversing its stock (删单不变库存).
inline constexpr int kVoidedKeepStockPrintNum = 9999;

// Columns the order windows keep in their line datasets but never store.
const QStringList& orderLineDatasetOnlyColumns();

// The totals that the line datasets of the order windows carry and the header takes.
struct OrderLineAggregate {
    QString name;       // agg_recnum, agg_booknum, ...
    QString expression; // as the windows describe it
};
const std::vector<OrderLineAggregate>& orderLineAggregates();

// Those totals worked out from the visible rows of a line dataset; a row without a value in a
// field adds nothing. avgDiscount is null when the list value is 0, maxSeqNo 0 without lines.
struct OrderLineTotals {
    int recNum = 0;         // agg_recnum     count(*)
    qint64 bookNum = 0;     // agg_booknum    sum(book_num)
    double moneyM = 0;      // agg_moneym     sum(money_m)
    double moneyS = 0;      // agg_moneys     sum(price*book_num*discount)
    double discountSum = 0; // agg_discountsum sum(money_m)-sum(money_s)
    QVariant avgDiscount;   // agg_avediscount sum(money_s)/sum(money_m)
    int maxSeqNo = 0;       // max_seq_no     max(seq_no)
};
OrderLineTotals orderLineTotals(const db::Dataset& lines);

} // namespace core
