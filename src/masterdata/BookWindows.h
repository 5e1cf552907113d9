#pragma once

#include "core/BookLookup.h"

namespace masterdata {

class TBooksForm;

// The book card and the pick list as the book lookup in core reaches them.
class BookWindows : public core::IBookWindows {
public:
    void ShowPickList(core::IBookReceiver& Receiver, db::Dataset& Books) override;
    void OpenNewBookCard(const QString& Code, core::IBookReceiver* SavedTo) override;
    void OpenBookCard(const QString& StoreNo, int BookId) override;
    void OpenBookCardFor(const QString& StoreNo, int BookId, core::IBookReceiver* SavedTo) override;
};

// Installs the book windows into core; called with the menu wiring at start-up.
void InstallBookWindows();

// A new book card, shown as a working window (the instance variable BooksForm of the card).
TBooksForm* NewBooksForm();

} // namespace masterdata
