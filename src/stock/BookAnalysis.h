#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace stock {

// The book analysis (图书分析|排行榜): the order lines of one document kind added up per book over
// a period and ranked, with the stock, the sale of purchases, the ordered-but-missing share of
// customer and report orders and the contained value-added tax.

struct AnalysisKind {
    QString name;
    QString ctype;
    QString partnerType; // "P", "C" or "M" (retail: members)
    QString right;
    QString lineTable, headerTable;
};
constexpr int kAnalysisKindCount = 10;
namespace AnalysisKinds {
constexpr int Purchase = 0, PurchaseReturn = 1, SaleReturn = 2, Sale = 3, OrderOut = 4, OrderIn = 5,
              Transfer = 6, Distribution = 7, Retail = 8, DistributionReturn = 9;
} // namespace AnalysisKinds
const AnalysisKind& AnalysisKindOf(int index);
// Customer and report orders carry the first ordered quantity.
bool AnalysisHasOrdered(int kind);
// Wholesale returns, sales and retail carry a cost and a gross profit.
bool AnalysisHasProfit(int kind);
// Purchases and sales may be netted with their returns.
bool AnalysisCanNetReturns(int kind);

// A range on a sum: either end empty for none.
struct SumRange {
    std::optional<double> low, high;
};

struct AnalysisCriteria {
    int kind = AnalysisKinds::Purchase;
    QString storeNo;
    int libNo = 1;
    QDateTime from, to; // invalid: not limited; to is the first instant after the period
    QString matchMode = QStringLiteral("模糊查询");

    QString orderNos; // one number, or several separated by blanks
    QString memberNo; // retail: the member's number
    int clientId = 0; // other kinds: the ticked partner (0: none)
    bool wholesaleOnly = false;
    std::optional<int> bookId;
    QString operatorName, salesman;
    QString clientNameLike, contact, memberClass, province;
    std::optional<int> orderSts; // the key of the chosen header status
    bool orderStsNot = false;
    enum class Unpaid { Any, Zero, NotZero } unpaid = Unpaid::Any;
    QString publish, bookName, isbn, selfNo, selfClass, bookClass, busiClass, inMode, orderPosition,
        libPosition;
    QString showType; // "在用目录", "不显目录", anything else: every title
    std::optional<int> libLow, libHigh;
    std::optional<int> isbnClass; // the WQ_ISBN key, -1 when the chosen word has none

    bool netOfReturns = false;
    bool showTax = false;
    double taxRate = 0.13;
    bool showClient = false;
    bool showDiscount = false;
    bool nonZeroQuantity = false;
    SumRange moneyM, moneyS, quantity, purchaseSold, supplierStock;

    QString rankBy = QStringLiteral("数量"); // 数量, 实洋, 码洋, 库存, 书名, 出版社, ISBN
    bool ascending = false;
    bool perStoreIds = true;
};

struct AnalysisSql {
    core::SqlCondition list;   // one row per book (and partner, discount)
    core::SqlCondition totals; // the aggregates over those rows, 品种数 first
};
AnalysisSql BuildAnalysisSql(const AnalysisCriteria& c);

// The tax rate of a business class: its rate in the class list 1 (图书 when no class is given),
// 0.13 when the class has no rate.
double AnalysisTaxRate(const QString& busiClass);

// 未到比率: the quantity as a share of the ordered quantity, "25.00%"; "0%" without an ordered total.
QString UnarrivedRatio(double quantity, double ordered);

} // namespace stock
