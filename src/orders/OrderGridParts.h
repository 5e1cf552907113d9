#pragma once

// Pieces of the order windows' grids that several windows build the same way.

class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

// Readable widths for the columns of an order-lines grid: names wide, figures narrow. Columns
// of other fields keep their width.
void SetOrderColumnWidths(QTableView* grid, const db::DatasetModel* model);

} // namespace orders
