#pragma once

namespace masterdata {

class TBooksForm;

// Installs the openers of the book card and the pick list into core; called with the menu
// wiring at start-up.
void InstallBookWindows();

// A new book card, shown as a working window (the instance variable BooksForm of the card).
TBooksForm* NewBooksForm();

} // namespace masterdata
