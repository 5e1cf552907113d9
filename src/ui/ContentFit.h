#pragma once

#include <QString>

class QEvent;
class QLineEdit;
class QObject;
class QTableView;
class QWidget;

namespace ui {

// The property of a grid that lists the fields (lower case) whose width the operator's stored
// layout gave; the fitting leaves those columns alone.
inline constexpr char kStoredLayoutFields[] = "storedLayoutFields";

// The property of a child window's frame that holds the size the program opened it at; while
// the frame keeps it, a grid whose search brings more columns than it shows widens the window.
inline constexpr char kOpenedSize[] = "openedSize";

// What a clerk must read whole in a column or box of the kind: a ten-character publisher, a
// common title, a thirteen-digit ISBN, an amount of 99 999.99, a date and time. Empty for other kinds, which
// show what their title and rows need. field is the dataset's field name (any case), caption the
// column's title, typeId the field's QMetaType id (0 when unknown).
QString TypicalText(const QString& field, const QString& caption, int typeId = 0);

// Keeps the grid's columns wide enough for what they show, whenever its rows change or it is
// resized: a column narrower than its title or the typical text of its kind is widened to that;
// a column whose rows need more gets what the grid has to spare beyond its columns. The columns
// of the operator's stored layout (LoadGridColumns) and a column the clerk sized by hand keep
// their width. Idempotent; the fitting stays with the grid until it is destroyed.
void FitColumnsToContent(QTableView* grid);
// The fitting, now, of every shown grid of the window (a window about to be sized to them).
void FitWindowColumnsNow(QWidget* window);

// A search or entry field (a text box or an editable list) of the caption's kind is at least
// wide enough for its typical text.
void FitBoxToTypical(QWidget* field, const QString& caption);

// A box whose text the program sets while the clerk is not in it shows that text from its
// start, not its tail. Idempotent.
void ShowTextFromStart(QLineEdit* box);

// The application's hook: grids and boxes get the two behaviours above when first shown.
void FitContentOnShow(QObject* receiver, const QEvent* event);

} // namespace ui
