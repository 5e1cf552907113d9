#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class QComboBox;
class QTableView;
class QWidget;

namespace db {
class Dataset;
}

namespace ui {

// The names of the stored grid layouts (the operator id follows them in wq_prn_dict).
inline const QString COLPOS_BOOKSELL = QStringLiteral("COLPOS_BOOKSELL");
inline const QString COLPOS_BOOKIN = QStringLiteral("COLPOS_BOOKIN");
inline const QString COLPOS_LIBUP = QStringLiteral("COLPOS_LIBUP");
inline const QString COLPOS_BOOKINFIND = QStringLiteral("COLPOS_BOOKINFIND");
inline const QString COLPOS_BOOKINFINDMEMO = QStringLiteral("COLPOS_BOOKINFINDMEMO");
inline const QString COLPOS_HISTMEMO = QStringLiteral("COLPOS_HISTMEMO");
inline const QString COLPOS_LIBUPHISTORY = QStringLiteral("COLPOS_LIBUPHISTORY");
inline const QString COLPOS_BOOKSEL = QStringLiteral("COLPOS_BOOKSEL");
inline const QString COLPOS_ORDERCONVERT = QStringLiteral("COLPOS_ORDERCONVERT");
inline const QString COLPOS_BOOKSFIND = QStringLiteral("COLPOS_BOOKSFIND");
inline const QString COLPOS_PROVIDERFIND = QStringLiteral("COLPOS_PROVIDERFIND");
inline const QString COLPOS_SALEANALYZING = QStringLiteral("COLPOS_SALEANALYZING");

// Every layout with the title the personal-settings window lists it by, in its order.
struct GridLayoutName {
    QString caption;
    QString name;
};
const std::vector<GridLayoutName>& GridLayoutNames();

// One stored column of a layout.
struct GridColumnRow {
    int seqNo = 0;
    QString itemName;
    QString fieldName; // lower case
    int itemLen = 0;   // below 1: hidden
    bool visible = true;
    QString itemAlign; // "居左", "居中", "居右"
};

// The operator's look of every grid.
struct GridLook {
    int fontSize = 0; // 0: the grid keeps its font size
    bool whiteBackground = false;
};

// Where the layouts are kept. The widgets here know nothing of the database: the data module
// installs the store (wq_prn_dict, per operator) when it is created.
class IGridLayoutStore {
public:
    virtual ~IGridLayoutStore() = default;
    // The rows of the operator's layout, by seq_no.
    virtual std::vector<GridColumnRow> ReadLayout(const QString& LayoutName) = 0;
    // Stores the rows in one transaction (the caller's when it has one open); rows of fields
    // not among them stay.
    virtual void WriteLayout(const QString& LayoutName, const std::vector<GridColumnRow>& Rows) = 0;
    virtual void DeleteLayout(const QString& LayoutName) = 0;
    virtual GridLook Look() = 0;
};
// The installed store; nullptr uninstalls. Without one the layout routines throw db::DbError.
void SetGridLayoutStore(IGridLayoutStore* store);
IGridLayoutStore* GridLayoutStore();

// Column layouts of the data grids, kept per operator as rows of wq_prn_dict named after the
// grid's COLPOS_ name followed by the operator id: one row per column with its position, title,
// field (lower case), width in pixels (below 1: hidden), visibility flag and alignment word
// ("居左", "居中", "居右").
//
// The grid is a QTableView showing a db::DatasetModel (bindView); the column order is the order
// on screen. Apply a layout once the dataset is open, when the grid has its columns; refresh()
// and a close and reopen of the same query keep the arrangement (a query with a different
// number of columns starts the header afresh).

// Stores every column of the grid under LayoutName + the operator id, in one transaction (the
// caller's when it has one open). Rows of fields the grid no longer shows stay.
void SaveGridColumns(QTableView* Grid, const QString& LayoutName);

// Applies the operator's grid font size and background, then the stored layout LayoutName + the
// operator id: width, alignment, title and position of each column found among the grid's
// columns, a width below 1 hiding it. Columns without a row keep what the window gave them, but
// at least what their title and rows need under the grid's font (FittedColumnWidth, with the
// sample text samples gives the field, lower case: what a grid that opens empty will show).
// Rows of fields the grid lacks are ignored. Ends on the first column.
void LoadGridColumns(QTableView* Grid, const QString& LayoutName,
                     const QHash<QString, QString>& samples = {});

// The width a column needs for its title, its rows and sample under the grid's own font, at
// most kWidestFittedColumn: a long remark must not push every other column off the screen.
inline constexpr int kWidestFittedColumn = 360;
int FittedColumnWidth(QTableView* Grid, int column, const QString& sample = {});
// The widening LoadGridColumns does, again: for a list whose rows a new search replaced.
void FitGridColumns(QTableView* Grid, const QString& LayoutName, const QHash<QString, QString>& samples = {});

// Drops the operator's stored layout LayoutName: the grid shows the window's own arrangement
// the next time it opens.
void DeleteGridColumns(const QString& LayoutName);

// For the Down key (Key == Qt::Key_Down) in a grid's key handler: on the last record of the grid's
// dataset Key becomes 0, so the handler swallows it and no empty record is appended; elsewhere
// Key is left alone and the record stays current. Other keys are left alone.
void GridStopAtLast(db::Dataset& Query, int& Key);
// The same, with Flag false while the dataset is probed and true afterwards, so that the
// window's row-change handler that watches Flag ignores the probe.
void GridStopAtLastEx(db::Dataset& Query, bool& Flag, int& Key);

// Every float field of the open dataset shows as money with grouping: 1234567.5 as
// "1,234,567.50" (the format "##,###,###,##0.00"); null shows empty.
void SetFloatDisplayFormat(db::Dataset& Dataset);
// The text of that format for one value.
QString FloatDisplayText(const QVariant& value);

// Input-method choices of the edits and combos. The settings behind them (CREORDERISBNUSEIME,
// the registry value DEF_IMESEL, the operator's PERSON_IMESEL) keep their stored values for the
// settings windows; on Linux a program cannot pick an input method per widget (IBus or Fcitx
// decide for the whole session and switch on the user's hot key), so these change nothing.
void ResetIme(QWidget* Edit);
void OpenDefaultIme(QComboBox* Combo);

} // namespace ui
