#pragma once

#include <QString>
#include <functional>
#include <qnamespace.h>

class QLineEdit;
class QWidget;

namespace ui {

// Whether the text has the shape of what a scanner reads off a book or periodical: the digits of an
// EAN-8 or ISSN (8), an ISBN-10 (10), a UPC (12), an EAN-13 (13) or an EAN-13 with its add-on (15 or
// 18); an ISSN or ISBN-10 may end in X. No number of copies, price or discount has that shape.
bool IsScannedCode(const QString& text);

// The box named for the scanner's codes (SetScannerBox) by the nearest widget from `at` up to its
// window, or null. A dialog the window owns is a window of its own and names none.
QLineEdit* NamedScannerBox(const QWidget* at);
// The box the widget itself names (SetScannerBox), or null.
QLineEdit* ScannerBoxNamedBy(const QWidget* at);
void NameScannerBox(QWidget* window, QLineEdit* box);

// A code that arrived where its box could not take it (a question or message asked while typing, the
// pick list, a cell of the window's grid). It waits behind the codes that came before it and is looked
// up in its box, as though typed there with its Enter, once the work that was running when it came is
// over and no other box is open: codes typed into a chain of questions stay apart and are looked up
// in the order scanned once the chain is answered. A box gone or hidden by then takes none.
void LookUpWhenFree(QLineEdit* box, const QString& code);

// A code a lookup took no book for (declined at a question, or not found) comes back into its box for
// correcting, as the box's text. It is no typing begun there: a code waiting for the box that is
// looked up and taken after it leaves the box empty (LookUpWhenFree).
void GiveCodeBack(QLineEdit* box, const QString& code);

// A box whose own Enter looks nothing up (a query window's criterion, where Enter moves on) names how
// a code waiting for it is looked up instead (LookUpWhenFree): the code is handed to `lookUp`, not
// typed into the box with an Enter. Named once; it goes with the box.
void LookUpCodesWith(QLineEdit* box, std::function<void(const QString&)> lookUp);

// The role under which a model of a scanner window's grid says that a cell takes a code typed into it
// as its own value (true): the ISBN of a line that holds no book yet, typed in by hand. A code typed
// into any other cell is the next lookup (WatchScannerGrids).
inline constexpr int CellTakesCodeRole = Qt::UserRole + 0x5C0;

// From the first call on, a code typed into a grid of a window that names a scanner box (its
// characters, then Enter) never becomes a cell's value, unless the cell takes codes
// (CellTakesCodeRole): the cell keeps what it held, its editor closes, and the code is looked up in the
// window's box (LookUpWhenFree).
void WatchScannerGrids();

} // namespace ui
