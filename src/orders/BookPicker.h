#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace core {
class IBookReceiver;
}

namespace orders {

// The book and stock query that the order windows open with "&B选书" lives in the stock
// subsystem, above this one; it installs its opener at start-up. The opener shows the query
// modeless, owned by Owner, with Receiver taking the books it adds and the partner preset for
// its sales history (ClientId 0 for none).
using StockQueryOpener = std::function<void(QWidget* Owner, core::IBookReceiver* Receiver, int ClientId,
                                            const QString& ClientName)>;
void SetStockQueryOpener(StockQueryOpener Opener);
const StockQueryOpener& GetStockQueryOpener();

} // namespace orders
