/*
 * Saves and restores the columns of a grid through an installed layout store, and holds helpers
 * for column widths, the Down key at the end of a dataset and the display of floats. GridColumns
 * hides which of the two list models a grid shows, so saving, loading and fitting share one path.
 * Loading applies the font first because widths are measured with it, then fits the columns
 * without a stored width, replays the stored rows and sets the current cell. A store must be
 * installed before layouts are read, written or deleted; store() throws otherwise.
 */
#include "ui/GridLayouts.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/ResultList.h"
#include "ui/ContentFit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ui {

namespace {

// What a layout reads and sets of a grid's model, whichever of the two list models it shows.
class GridColumns {
public:
    // Takes the model once, so an instance must not be kept across a change of the grid's model.
    explicit GridColumns(QTableView* grid) {
        dataset_ = qobject_cast<db::DatasetModel*>(grid->model());
        results_ = qobject_cast<db::ResultList*>(grid->model());
        if ((!dataset_ || !dataset_->dataset()) && !results_)
            throw std::logic_error("grid layouts need a grid showing a DatasetModel or a ResultList");
        // Exactly one of the two pointers is set from here on; the methods rely on that and test
        // whichever is handier.
        if (results_)
            dataset_ = nullptr;
    }
    QAbstractItemModel& model() const {
        return dataset_ ? static_cast<QAbstractItemModel&>(*dataset_) : *results_;
    }
    // Lower case, so that names compare equal whatever case the database or the stored layout
    // uses; empty when the column shows no field.
    QString fieldOfColumn(int column) const {
        if (results_)
            return column < results_->fieldCount() ? results_->shape().fieldName(column).toLower()
                                                   : QString();
        const int field = dataset_->fieldOfColumn(column);
        return field < 0 ? QString() : dataset_->dataset()->fieldName(field).toLower();
    }
    Qt::Alignment alignment(int column) const {
        return dataset_ ? dataset_->alignment(column) : results_->alignment(column);
    }
    void setAlignment(const QString& field, Qt::Alignment a) const {
        dataset_ ? dataset_->setAlignment(field, a) : results_->setAlignment(field, a);
    }
    void setCaption(const QString& field, const QString& caption) const {
        dataset_ ? dataset_->setCaption(field, caption) : results_->setCaption(field, caption);
    }
    // A dataset has a cursor of its own, which counts here rather than the grid's current cell. A
    // result list has none: the grid's current row is taken, else the first row, or -1 when the
    // list is empty.
    int currentRow(QTableView* grid) const {
        if (dataset_)
            return dataset_->dataset()->currentRow();
        return grid->currentIndex().isValid() ? grid->currentIndex().row()
                                              : (results_->rowCount() > 0 ? 0 : -1);
    }

private:
    db::DatasetModel* dataset_ = nullptr;
    db::ResultList* results_ = nullptr;
};

// These words go into the stored layouts and are compared on loading, so changing one would make
// the rows already stored with it load as left aligned.
const QString kLeft = QStringLiteral("居左");
const QString kCentre = QStringLiteral("居中");
const QString kRight = QStringLiteral("居右");

// Centre is tested before right, and whatever has neither flag counts as left.
QString alignmentWord(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return kCentre;
    if (alignment & Qt::AlignRight)
        return kRight;
    return kLeft;
}

Qt::Alignment alignmentOf(const QString& word) {
    if (word == kCentre)
        return Qt::AlignHCenter;
    if (word == kRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Widens every shown column without a stored width to what its title, rows and sample need
// under the grid's font; the operator's own widths are kept.
void fitColumns(QTableView* grid, const GridColumns& columns, const std::vector<GridColumnRow>& rows,
                const QHash<QString, QString>& samples) {
    QSet<QString> stored;
    for (const GridColumnRow& row : rows)
        stored.insert(row.fieldName.toLower());
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const QString field = columns.fieldOfColumn(column);
        if (header->isSectionHidden(column) || stored.contains(field))
            continue;
        // The samples are looked up by the lower-case field name, so their keys must be lower case
        // too.
        const int needed = FittedColumnWidth(grid, column, samples.value(field));
        if (needed > header->sectionSize(column))
            header->resizeSection(column, needed);
    }
}

// Not owned: nothing here deletes it, so whoever installs a store must keep it alive until another
// one or null is installed.
IGridLayoutStore* installedStore = nullptr;

IGridLayoutStore& store() {
    if (!installedStore)
        throw db::DbError(QStringLiteral("数据库未连接"));
    return *installedStore;
}

// Sky blue of the classic palette, the grids' background unless the operator chose white.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

void applyPersonalSettings(QTableView* grid, const GridLook& look) {
    // A size of 0 or less leaves both fonts as they are, while the background below is set either
    // way.
    if (look.fontSize > 0) {
        QFont font = grid->font();
        font.setPointSize(look.fontSize);
        grid->setFont(font);
        QFont titleFont = grid->horizontalHeader()->font();
        titleFont.setPointSize(look.fontSize);
        grid->horizontalHeader()->setFont(titleFont);
    }
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, look.whiteBackground ? QColor(Qt::white) : kSkyBlue);
    grid->setPalette(palette);
}

void selectFirstColumn(QTableView* grid, const GridColumns& columns) {
    const QAbstractItemModel& model = columns.model();
    const QHeaderView* header = grid->horizontalHeader();
    int column = -1;
    // Walks the visual order, so that after columns were moved the leftmost shown one is found,
    // not the model's first.
    for (int visual = 0; visual < header->count() && column < 0; ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            column = header->logicalIndex(visual);
    const int row = columns.currentRow(grid);
    if (column < 0 || row < 0 || row >= model.rowCount() || !grid->selectionModel())
        return;
    // NoUpdate moves the current cell without changing what is selected.
    grid->selectionModel()->setCurrentIndex(model.index(row, column), QItemSelectionModel::NoUpdate);
}

} // namespace

const std::vector<GridLayoutName>& GridLayoutNames() {
    static const std::vector<GridLayoutName> names = {
        {QStringLiteral("批销单录入"), COLPOS_BOOKSELL},
        {QStringLiteral("进货单录入"), COLPOS_BOOKIN},
        {QStringLiteral("库存查询"), COLPOS_LIBUP},
        {QStringLiteral("单据查询总单列表"), COLPOS_BOOKINFIND},
        {QStringLiteral("单据查询明细列表"), COLPOS_BOOKINFINDMEMO},
        {QStringLiteral("进销收报订史查询"), COLPOS_HISTMEMO},
        {QStringLiteral("盘盈亏历史查询"), COLPOS_LIBUPHISTORY},
        {QStringLiteral("选书"), COLPOS_BOOKSEL},
        {QStringLiteral("转单"), COLPOS_ORDERCONVERT},
        {QStringLiteral("图书查询"), COLPOS_BOOKSFIND},
        {QStringLiteral("客户供应商查询"), COLPOS_PROVIDERFIND},
        {QStringLiteral("图书分析"), COLPOS_SALEANALYZING},
    };
    return names;
}

void SetGridLayoutStore(IGridLayoutStore* store) {
    installedStore = store;
}

// May return null, unlike store(), which throws instead.
IGridLayoutStore* GridLayoutStore() {
    return installedStore;
}

void SaveGridColumns(QTableView* Grid, const QString& LayoutName) {
    const GridColumns columns(Grid);
    const QAbstractItemModel& model = columns.model();
    const QHeaderView& header = *Grid->horizontalHeader();
    std::vector<GridColumnRow> rows;
    for (int position = 0; position < header.count(); ++position) {
        // Columns are written in visual order, so position is the place on screen. A hidden
        // section reports size 0, which LoadGridColumns reads as hidden again.
        const int column = header.logicalIndex(position);
        // A longer title would not fit its column.
        rows.push_back({position, model.headerData(column, Qt::Horizontal).toString().left(30),
                        columns.fieldOfColumn(column), header.sectionSize(column),
                        !header.isSectionHidden(column), alignmentWord(columns.alignment(column))});
    }
    store().WriteLayout(LayoutName, rows);
}

void DeleteGridColumns(const QString& LayoutName) {
    store().DeleteLayout(LayoutName);
}

void LoadGridColumns(QTableView* Grid, const QString& LayoutName, const QHash<QString, QString>& samples) {
    // Must come before any measuring: FittedColumnWidth uses the grid's font for the sample and
    // the header's and view's hints for the rest.
    applyPersonalSettings(Grid, store().Look());
    const GridColumns columns(Grid);
    QHeaderView* header = Grid->horizontalHeader();
    const std::vector<GridColumnRow> rows = store().ReadLayout(LayoutName);
    const int count = header->count();
    fitColumns(Grid, columns, rows, samples);
    QStringList stored;
    for (const GridColumnRow& row : rows)
        stored << row.fieldName.toLower();
    // Read by the column fitter, which skips these fields and compares them in lower case. It is
    // set even when no rows are stored, which clears the list of an earlier layout.
    Grid->setProperty(kStoredLayoutFields, stored);
    // Rows beyond the number of columns are ignored, and a row whose field the grid does not show
    // changes nothing.
    for (int i = 0; i < int(rows.size()) && i < count; ++i) {
        const GridColumnRow& row = rows[size_t(i)];
        // Positions before i are settled by the earlier rows.
        for (int visual = i; visual < count; ++visual) {
            // For columns A, B, C and rows C, A, B, the first pass finds C at 2 and moves it to 0,
            // giving C, A, B; the next searches from 1 and finds A there. This depends on the rows
            // coming in seqNo order.
            const int column = header->logicalIndex(visual);
            if (columns.fieldOfColumn(column) != row.fieldName.toLower())
                continue;
            if (row.itemLen < 1)
                header->hideSection(column);
            else
                header->resizeSection(column, row.itemLen);
            columns.setAlignment(row.fieldName, alignmentOf(row.itemAlign));
            // Without a stored title the column keeps the model's own caption.
            if (!row.itemName.isEmpty())
                columns.setCaption(row.fieldName, row.itemName);
            // A layout saved with more columns may hold a place this grid lacks: with 5 columns,
            // seqNo 7 becomes 4. The search must end after the move, as it has shifted the visual
            // indexes.
            header->moveSection(visual, std::clamp(row.seqNo, 0, count - 1));
            break;
        }
    }
    // Last, because hiding and moving columns decides which one is leftmost.
    selectFirstColumn(Grid, columns);
}

int FittedColumnWidth(QTableView* Grid, int column, const QString& sample) {
    QHeaderView* header = Grid->horizontalHeader();
    // The view's public face of its column hint (the table view keeps its own override protected).
    const QAbstractItemView* view = Grid;
    // The width is the largest of the title's, the rows' and the sample's needs, capped at the
    // end. With a title of 60, rows of 85, a sample of 70 and a frame margin of 3, padding is 2 *
    // (3 + 1) + 8 = 16 and the result is 86, if the cap allows it.
    int width = std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    if (!sample.isEmpty()) {
        // Cell padding as the style draws it: the frame margin on both sides, and a little air.
        const int padding =
            2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 8;
        width = std::max(width, QFontMetrics(Grid->font()).horizontalAdvance(sample) + padding);
    }
    return std::min(width, kWidestFittedColumn);
}

void FitGridColumns(QTableView* Grid, const QString& LayoutName, const QHash<QString, QString>& samples) {
    // The stored rows serve only to tell which columns to leave alone; nothing is moved, hidden or
    // retitled.
    fitColumns(Grid, GridColumns(Grid), store().ReadLayout(LayoutName), samples);
}

void GridStopAtLast(db::Dataset& Query, int& Key) {
    if (Key != Qt::Key_Down)
        return;
    // A trial step shows whether a row follows. At the end Key becomes 0, telling the caller to
    // drop the press; otherwise prior takes the step back and Key stays for the normal handling.
    Query.next();
    if (Query.eof())
        Key = 0;
    else
        Query.prior();
}

void GridStopAtLastEx(db::Dataset& Query, bool& Flag, int& Key) {
    // Flag is false while the cursor is being tried and true again afterwards, also when the step
    // throws, so a failure cannot leave it stuck at false.
    Flag = false;
    try {
        GridStopAtLast(Query, Key);
    } catch (...) {
        Flag = true;
        throw;
    }
    Flag = true;
}

QString FloatDisplayText(const QVariant& value) {
    if (value.isNull())
        return {};
    // A fixed locale keeps the format independent of the system's: 1234.5 shows as 1,234.50
    // everywhere.
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(value.toDouble(), 'f', 2);
}

void SetFloatDisplayFormat(db::Dataset& Dataset) {
    // Call it after opening, as a closed dataset is left untouched.
    if (!Dataset.isOpen())
        return;
    for (int field = 0; field < Dataset.fieldCount(); ++field) {
        // Goes by the field's type, so amounts delivered as integers or text keep their own
        // display.
        const int type = Dataset.fieldType(field).id();
        if (type == QMetaType::Double || type == QMetaType::Float)
            Dataset.setDisplayFormatter(Dataset.fieldName(field), FloatDisplayText);
    }
}

void ResetIme(QWidget*) {}

void OpenDefaultIme(QComboBox*) {}

} // namespace ui
