/*
 * Computes the two money amounts and the pack text of an order line; the setters write them into
 * the dataset's current line, using the quantity passed in rather than one read from the line.
 */
#include "orders/LineAmounts.h"

#include "db/Dataset.h"

#include <cmath>

namespace orders {

// The price is rounded to four decimals before multiplying: 12.34567 times 3 gives 37.0371.
double LineMoneyM(double price, int quantity) {
    const double currency = std::round(price * 10000.0) / 10000.0;
    return currency * quantity;
}

double LineMoneyS(double price, int quantity, double discount) {
    return quantity * price * discount;
}

// 25 copies in packs of 10 give 2包5册; the test for zero avoids a division by it.
QString LinePackText(int quantity, int packNum) {
    if (packNum <= 0)
        return QStringLiteral("0包%1册").arg(quantity);
    return QStringLiteral("%1包%2册").arg(quantity / packNum).arg(quantity % packNum);
}

void SetLineAmounts(db::Dataset& lines, int quantity) {
    const double price = lines.asFloat(QStringLiteral("price"));
    const double discount = lines.asFloat(QStringLiteral("discount"));
    lines.setValue(QStringLiteral("money_m"), LineMoneyM(price, quantity));
    lines.setValue(QStringLiteral("money_s"), LineMoneyS(price, quantity, discount));
}

void SetLinePack(db::Dataset& lines, int quantity) {
    lines.setValue(QStringLiteral("pack"),
                   LinePackText(quantity, lines.asInteger(QStringLiteral("pack_num"))));
}

} // namespace orders
