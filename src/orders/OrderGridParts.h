#pragma once

// Pieces of the order windows' grids that several windows build the same way.

#include "db/Dataset.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

// A number shown with at least `minDecimals` and at most `maxDecimals` decimals, the way the
// formats "0.00##" show them; an empty value shows nothing.
QString DecimalText(const QVariant& v, int minDecimals, int maxDecimals);

// The display formatter of a grid column in that format.
db::Dataset::DisplayFormatter DecimalFormatter(int minDecimals, int maxDecimals);

// Readable widths for the columns of an order-lines grid: names wide, figures narrow. Columns
// of other fields keep their width.
void SetOrderColumnWidths(QTableView* grid, const db::DatasetModel* model);

// Sample texts (by lower-case field) the order grids are sized for while they are still empty.
const QHash<QString, QString>& OrderColumnSamples();

} // namespace orders
