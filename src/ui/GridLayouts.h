#pragma once

#include <QString>
#include <QVariant>

class QComboBox;
class QTableView;
class QWidget;

namespace db {
class Dataset;
}

namespace ui {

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
// columns, a width below 1 hiding it. Columns without a row keep what the window gave them;
// rows of fields the grid lacks are ignored. Ends on the first column.
void LoadGridColumns(QTableView* Grid, const QString& LayoutName);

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
