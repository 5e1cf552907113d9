#pragma once

#include <QString>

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

// From the first call on, a code typed into a grid of a window that names a scanner box (its
// characters, then Enter) never becomes a cell's value: the cell keeps what it held, its editor
// closes, and the code is looked up in the window's box (LookUpWhenFree).
void WatchScannerGrids();

} // namespace ui
