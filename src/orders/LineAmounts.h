#pragma once

#include <QString>

namespace db {
class Dataset;
}

namespace orders {

// The amounts of one order line, the same on the purchase and the sales side. A price counts as
// money with four decimals when the list value is taken; the net value stays unrounded, so the
// header's net total (a sum of price × quantity × discount) equals the sum of the lines.

// price (to four decimals) × quantity
double LineMoneyM(double price, int quantity);
// quantity × price × discount, unrounded
double LineMoneyS(double price, int quantity, double discount);
// "3包5册" for 35 copies in packages of 10; "0包35册" when the package size is 0 or less.
QString LinePackText(int quantity, int packNum);

// Sets money_m and money_s of the current line of an order-line dataset from its price,
// discount and the working quantity given (the quantity, or the arrived / delivered quantity
// while an order is converted).
void SetLineAmounts(db::Dataset& lines, int quantity);
// Sets pack of the current line from its pack_num and the working quantity.
void SetLinePack(db::Dataset& lines, int quantity);

} // namespace orders
