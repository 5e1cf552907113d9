#pragma once

#include "db/Dataset.h"
#include "orders/SellLines.h"

#include <QDateTime>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Dataset;
}

namespace orders {

// The purchase-side order lines (I, B, X, L): the settings the window reads once, the lines
// query, the price and discount rules of a new line, the line checks, the header's money and the
// print header. Nothing here touches a widget, so the rules can be read and tested alone. The
// book row, the line amounts and the 查书指定 conditions are the ones the sales side uses.

struct PurchaseSettings {
    QString FstOrderCalFlag = QStringLiteral("0");      // ACCOUNT_FSTORDER
    QString OnlyUseOrderFilter = QStringLiteral("1");   // ONLYUSEORDERFILTER
    QString NoBookInSellCalPrice = QStringLiteral("0"); // USENOBOOKINSELLCALPRICE
    QString NoBookInSellPriceSel = QStringLiteral("0"); // NOBOOKINSELLPRICESEL
    QString NoBookInSellClass;                          // NOBOOKINSELLCLASS
    QString InMusicInPrice = QStringLiteral("0");       // INMUSICINPRICE
    QString PrnInShowMesg = QStringLiteral("0");        // PRNINSHOWMESG
    QString SaveInUptInDisc = QStringLiteral("0");      // USESAVEINUPTINDISC
    QString SellDiscGetInDiscP = QStringLiteral("0");   // SELLDISCGETINDISCP
    QString NetStoreQrySts = QStringLiteral("0");       // NETSTORE_QRYSTS
    QString InputInDiscSellDisc = QStringLiteral("0");  // INPUTINDISCSELLDISC
    int RmkLenOrder = 80;                               // RMKLEN_ORDER
    int MemoRmkLenOrder = 60;                           // MEMORMKLEN_ORDER
    int InModeLenOrder = 20;                            // INMODELEN_ORDER

    static PurchaseSettings Read();
};

// The kind's name ("进货单", ...), the caption of a new order and the look of the window.
struct PurchaseKindLook {
    QString kind;
    QString name;       // captions, log entries, print titles
    QString caption;    // window caption
    QString picture;    // below the program folder; empty for none
    QString lineGroup;  // title of the lines box
    QString distButton; // caption of Btn_Dist
    QString toDateLabel;
    bool quantityRed = false;
    bool partnerFixed = false; // L: partner 2, partner controls disabled
};
const PurchaseKindLook& PurchaseLookOf(const QString& kind);

// The lines query of the window: wq_loadmemo a with the book card b; condition follows the
// join ("and 0=1" for a new order, "and a.store_no=:store_no and a.order_no=:order_no" for a
// loaded one).
QString PurchaseLinesSql(const QString& condition);
// Display formats of the lines.
void SetupPurchaseLines(db::Dataset& lines);
// What one purchase line adds to the order's totals (core::orderLineTotals), its book and store.
LineFigures PurchaseLineFigures(const db::Dataset& lines, int row);
// The line statements and the header statements (the modify guarded by the loaded sts_time).
db::UpdateSql PurchaseLineUpdateSql();
// kind I and B: a changed header works its open amounts out from the row as it stands (the
// shared rule of OrderAmounts, parameters :Pr_OrderTotal and :Pr_ZeroIfUnpaid); X and L owe nothing.
db::UpdateSql PurchaseHeaderUpdateSql(const QString& kind);

// The last stock-in of a book from a supplier, when the window looks for one: a partner,
// BUSI_TYPE "图书", and a B window or an I window with SELLIN_LASTDISCOUNT "1".
struct LastPurchase {
    double price = 0;
    double discount = 1;
};
bool UsesLastPurchase(const QString& kind, int clientId);
std::optional<LastPurchase> FindLastPurchase(const QString& kind, const QString& storeNo, int bookId,
                                             int clientId);
// The business class is entered at purchase price (wq_busclass list 10).
bool GetInPriceClassFlag(const QString& busiClass);

struct PurchasePricing {
    double price = 0;
    double discount = 1;
    QVariant sellDiscount;      // set on I windows with INPUTINDISCSELLDISC "1"
    bool checkPrice = false;    // uptprice_sts '1': the operator should look at the price
    bool tookLastPrice = false; // the last purchase price replaced the book's
};
// The price and discount of a new line by the rules in their order (each later rule that applies
// wins): the price by BUSI_TYPE, the class rule for goods that are not books, the purchase-price
// classes, the discount by BOOK_DISCOUNT, the last purchase (asking through askLastPrice on I
// windows when its price differs from the book's), the discount handed over.
PurchasePricing PricePurchaseLine(const SellBook& book, const PurchaseSettings& settings, const QString& kind,
                                  const QString& headerDiscountText, bool inPriceClass,
                                  const std::optional<LastPurchase>& last, double handedDiscount,
                                  const std::function<bool(const QString&)>& askLastPrice);
// The text of that question.
QString LastPriceQuestion(double inPrice, double lastPrice);

// The check of a line being stored; empty when it may be stored.
QString CheckPurchaseLine(const db::Dataset& lines);

// The header lines of a printed order (Is_Items) and its title and labels.
struct PurchasePrintInfo {
    QString kind;
    QString orderNo;
    QDateTime orderDate;
    QDateTime now;
    QString partnerText; // the partner combo's text, "id-name"
    QString clientOno;
    QString payMode, sendMode;
    QString respNo;
    QString feeText;
    int recNum = 0;
    int bookSum = 0;
    double moneyM = 0, moneyS = 0, moneyNo = 0;
    QString remark;
    QStringList warehouses;          // L: "id:name " per warehouse
    QString corpSalesman, corpPhone; // own company, for X orders fetched by the supplier
    bool printMoneyNo = false;       // PRNORDERMONEYNO
    int remarkMax = 80;              // PRN_ORDERREMARKMAX
};
struct PurchasePrintTitle {
    QString title, dateLabel, numberLabel, formOption;
};
PurchasePrintTitle PurchasePrintTitleOf(const QString& kind);
QStringList PurchasePrintHeaderLines(const PurchasePrintInfo& info);

} // namespace orders
