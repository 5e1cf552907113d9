#pragma once

#include "core/SqlText.h"
#include "orders/LineTally.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace db {
class Dataset;
}

namespace orders {

// The settings of wq_configure that the sales-side order window reads once, when it is created.
struct SellSettings {
    QString OnlyUseOrderFilter = QStringLiteral("1"); // ONLYUSEORDERFILTER
    QString NoBookInSellCalPrice =
        QStringLiteral("0"); // USENOBOOKINSELLCALPRICE ("1" own class, else business class)
    QString NoBookInSellPriceSel =
        QStringLiteral("0");       // NOBOOKINSELLPRICESEL ("0" purchase price, else list price)
    QString NoBookInSellClass;     // NOBOOKINSELLCLASS
    double NoBookInSellSell = 1.0; // NOBOOKINSELLSELL
    QString SellDiscGetInDisc = QStringLiteral("0"); // SELLDISCGETINDISC
    QString OnlyAuthed = QStringLiteral("0");        // ORDERCOVERTONLYAUTHED
    QString FstOrderCalFlag = QStringLiteral("0");   // ACCOUNT_FSTORDER
    QString PrnSellAuto = QStringLiteral("0");       // PRNSELLAUTO
    QString SellQryInDisc = QStringLiteral("0");     // SELLQRYINDISCOUNT
    QString RmkHead_NoCov;                           // RMKHEAD_NOCOV (S only)
    QString QryBackLastNum = QStringLiteral("0");    // QRY_BACKLASTNUM (C only)
    int RmkLenOrder = 80;                            // RMKLEN_ORDER
    int MemoRmkLenOrder = 60;                        // MEMORMKLEN_ORDER
    int InModeLenOrder = 20;                         // INMODELEN_ORDER

    static SellSettings Read(const QString& kind);
};

// What a new line takes from the book handed over (the row of the book lookup, the pick list
// or the stock query): the book card's columns and the stock row's warehouse, shelf and figure.
struct SellBook {
    int id = 0;
    QString isbn, self_no, pub_time, issue_no, pub_no, name, publish, in_mode, author, self_class, media,
        busi_class;
    QVariant publish_date;
    int pack = 0;
    double price = 0, in_price = 0, discount = 1, in_discount = 1;
    int libNo = 0; // 0 when the row has no stock row
    QString libPosition;
    QVariant lib;

    // From the current record of a book query; columns it lacks stay empty.
    static SellBook FromRecord(const db::Dataset& query);
};

// The partner's last sale of a book (its price and discount).
struct LastSale {
    double price = 0;
    double discount = 0;
};

// Whether a new line looks up the partner's last sale: on C always, on S with
// SELLIN_LASTDISCOUNT "1", never on Y, D and K; only with a partner.
bool UsesLastSale(const QString& kind, int clientId);
// The partner's latest S line of the book in the store; with SYS_LASTDISCDAYSEL on only one
// dated after Gd_LastDiscDate (on S; a C line looks back without limit).
std::optional<LastSale> FindLastSale(const QString& kind, const QString& storeNo, int bookId, int clientId);

struct SellPricing {
    double price = 0;
    double discount = 1;
};
// The price and discount of a new line, by the rules in their order (the last that applies
// wins): the book's or the header's discount, the purchase discount plus the partner's offset,
// the price of goods that are not books, the partner's last sale, the discount handed over.
// headerDiscountText is the 统一折扣 box ("1" when blank).
SellPricing PriceNewSellLine(const SellBook& book, const SellSettings& settings, int clientId,
                             const QString& headerDiscountText, const std::optional<LastSale>& lastSale,
                             double handedDiscount);
// The number of the 统一折扣 box: "+0.05" reads 0.05; blank reads 1.
double HeaderDiscountValue(const QString& text);

// The lines query: wq_sellmemo a joined with the book card b, the field list of the window;
// condition is appended after the join ("and 0=1" gives the empty lines of a new order; the
// order query passes "and a.store_no=:store_no and a.order_no=:order_no").
QString SellLinesSql(const QString& condition);
// Aggregates, display formats and the events that keep nothing else of the window.
void SetupSellLines(db::Dataset& lines);

// The order totals over the lines (the aggregates the save copies into the header). The net
// total is Σ price × quantity × discount; while a customer order is converted the quantity is
// the delivered one (tempnumber), the same the lines' amounts use.
struct SellTotals {
    int agg_recnum = 0;
    int agg_booknum = 0;
    double agg_moneym = 0;
    double agg_moneys = 0;
    double agg_discountsum = 0; // Σ money_m − Σ money_s
    QVariant agg_avediscount;   // Σ money_s / Σ money_m; null when Σ money_m is 0
    int max_seq_no = 0;
};
SellTotals ComputeSellTotals(const db::Dataset& lines, bool tempNumberIsQuantity);
// What one line adds to those totals, and its book and store.
LineFigures SellLineFigures(const db::Dataset& lines, int row, bool tempNumberIsQuantity);
// The totals from the sums of the lines' figures.
SellTotals SellTotalsOf(const LineTally::Sums& sums);

// The warehouse figure of a stock label ("12/30/45" reads 12; blank 0).
int WarehouseFigure(const QString& label);

// A sales return against what the partner bought: sold and returned copies of the book.
struct SoldReturned {
    int sold = 0;
    int returned = 0;
};
// With latestOnly: the quantity of the partner's latest S line of the book and what came back
// after it; otherwise every S and every C line of the partner and book.
SoldReturned FindSoldReturned(const QString& storeNo, int bookId, int clientId, bool latestOnly);

// One condition of 查书指定.
struct QryCondition {
    QString item; // 书名, 出版社, ISBN, 自编号, 自定类别, 单价, 备注, 其它信息, 购销方式, 录入日期, 库存
    QString sign; // =, >=, <=, <>, 包含, 左匹配, 右匹配
    QString value; // as typed
    bool forFilter = false;
    QString text; // how the list shows it
};
// Checks and builds a condition; an empty error means it is usable.
QryCondition MakeQryCondition(const QString& item, const QString& sign, const QString& value, bool forFilter,
                              QString& error);
// The book lookup's extra condition: " and ..." with every typed value bound.
core::SqlCondition QryLookupCondition(const QList<QryCondition>& conditions);
// Whether a line of the lines dataset passes every condition (the grid's filter).
bool LineMatches(const db::Dataset& lines, int row, const QList<QryCondition>& conditions);

} // namespace orders
