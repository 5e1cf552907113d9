#pragma once

#include <QAbstractItemView>
#include <QString>
#include <span>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

namespace ui {

// The boxes of the entry and search windows. Each takes the member it fills and the object name
// the tests and the stored layouts find it by, and returns the new widget so it can go straight
// into a layout.

// A text box; maxLength 0 leaves the length free.
QLineEdit* NewEdit(QWidget* parent, QLineEdit*& edit, const char* name, int maxLength = 0);
// A search criterion's list: editable ones accept typed text without adding it to the list; the
// box is wide enough for eight characters whatever it holds.
QComboBox* NewCombo(QWidget* parent, QComboBox*& combo, const char* name, bool editable);
// A date with a calendar to pick from, shown in format.
QDateEdit* NewDate(QWidget* parent, QDateEdit*& date, const char* name, const QString& format);
// The same for a date with a time of day.
QDateTimeEdit* NewDateTime(QWidget* parent, QDateTimeEdit*& edit, const char* name, const QString& format);
QCheckBox* NewCheck(QWidget* parent, QCheckBox*& box, const char* name, const QString& text);
// A push button; autoDefault lets Enter on the focused button press it.
QPushButton* NewButton(QWidget* parent, QPushButton*& button, const char* name, const QString& text,
                       bool autoDefault);

// A caption at (row, column) of the grid whose mnemonic and click lead to buddy.
QLabel* AddBuddyLabel(QGridLayout* grid, const QString& caption, QWidget* buddy, int row, int column,
                      Qt::Alignment alignment = {});
// The caption at (row, column) and its field beside it, across columnSpan grid columns.
void AddField(QGridLayout* grid, const QString& caption, QWidget* field, int row, int column,
              int columnSpan = 1, Qt::Alignment captionAlignment = {});

// Esc that no control of the window took for itself (a button, a choice, a tab bar) closes the
// window; a control that handles Esc (an open cell editor, a list that hides) keeps it.
void CloseOnEscape(QWidget* window);

// A grid column: the dataset's field and its title.
struct GridColumn {
    const char* field;
    const char* title; // UTF-8
};

// Binds a grid that lists whole rows to read and pick from: rows are selected whole (one at a
// time unless told otherwise), nothing is edited in place, and exactly these fields show, in this
// order, under their titles. The model belongs to the grid.
db::DatasetModel* BindRowListGrid(QTableView* grid, db::Dataset* dataset, std::span<const GridColumn> columns,
                                  QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection);
// The same with a model of the caller's own (one that draws rows in colours, say); the grid
// takes it over.
db::DatasetModel* BindRowListGrid(QTableView* grid, db::DatasetModel* model,
                                  std::span<const GridColumn> columns,
                                  QAbstractItemView::SelectionMode mode = QAbstractItemView::SingleSelection);

} // namespace ui
