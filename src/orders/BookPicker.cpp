/*
 * Holds the one process-wide stock-query opener, empty until set and replaced by each later set.
 */
#include "orders/BookPicker.h"

namespace orders {

namespace {
StockQueryOpener& opener() {
    static StockQueryOpener o;
    return o;
}
} // namespace

void SetStockQueryOpener(StockQueryOpener Opener) {
    opener() = std::move(Opener);
}

const StockQueryOpener& GetStockQueryOpener() {
    return opener();
}

} // namespace orders
