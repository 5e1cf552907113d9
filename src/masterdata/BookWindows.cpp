#include "masterdata/BookWindows.h"

#include "masterdata/BookSelForm.h"
#include "masterdata/BooksForm.h"

#include <QLineEdit>

namespace masterdata {

void BookWindows::ShowPickList(core::IBookReceiver& Receiver, db::Dataset& Books) {
    TBookSelForm BookSelForm(Receiver, Books, Receiver.ReceiverWindow());
    BookSelForm.exec();
}

TBooksForm* NewBooksForm() {
    auto* BooksForm = new TBooksForm;
    ShowChildWindow(BooksForm);
    return BooksForm;
}

void BookWindows::OpenNewBookCard(const QString& Code, core::IBookReceiver* SavedTo) {
    TBooksForm* BooksForm = NewBooksForm();
    BooksForm->AddBtnClick();
    if (!BooksForm->IsEditing())
        return; // no right to add books: the card said so
    BooksForm->SetFMInputOrder(SavedTo);
    const int length = Code.length();
    if (length == 9 || length == 10 || length == 12 || length == 13) {
        BooksForm->CT_ISBN->setText(Code);
        BooksForm->CT_ISBNKeyPress();
    } else {
        BooksForm->ct_selfno->setText(Code);
        BooksForm->ct_selfnoKeyPress();
    }
}

void BookWindows::OpenBookCard(const QString& StoreNo, int BookId) {
    NewBooksForm()->LoadBook(StoreNo, BookId);
}

void BookWindows::OpenBookCardFor(const QString& StoreNo, int BookId, core::IBookReceiver* SavedTo) {
    TBooksForm* BooksForm = NewBooksForm();
    BooksForm->LoadBook(StoreNo, BookId);
    BooksForm->SetFMInputOrder(SavedTo);
}

void InstallBookWindows() {
    static BookWindows windows;
    core::SetBookWindows(&windows);
}

} // namespace masterdata
