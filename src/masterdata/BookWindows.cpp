#include "masterdata/BookWindows.h"

#include "core/BookLookup.h"
#include "masterdata/BookSelForm.h"
#include "masterdata/BooksForm.h"
#include "ui/Prompts.h"
#include "ui/ScannerKeys.h"

#include <QLineEdit>
#include <QPointer>

namespace masterdata {

TBooksForm* NewBooksForm() {
    auto* BooksForm = new TBooksForm;
    core::showChildWindow(BooksForm);
    return BooksForm;
}

namespace {

QWidget* ShowPickList(QWidget*, const core::BookPickListRequest& Request) {
    QWidget* owner = Request.receiver->ReceiverWindow();
    // The box the codes are scanned into keeps what is typed while the list is open (the code that
    // opened the list may have come from the grid or from a question), else the box it was typed in.
    QLineEdit* scannerBox = owner ? ui::NamedScannerBox(owner) : nullptr;
    QPointer<QWidget> box = scannerBox ? scannerBox : owner ? owner->focusWidget() : nullptr;
    TBookSelForm BookSelForm(*Request.receiver, *Request.books, owner, box);
    BookSelForm.exec();
    // The window the list came from takes the keyboard back, so the clerk's next key lands in it and
    // the lookup of the code that ended the list asks its questions as that window's.
    ui::GiveKeyboardBack(owner);
    // The scanned code is looked up once the lookup that opened the list is over, as a line of its
    // own, not inside this lookup.
    if (auto* edit = qobject_cast<QLineEdit*>(box.data()); edit && BookSelForm.EndedByAScan()) {
        const QString code = edit->text().trimmed();
        edit->clear();
        ui::LookUpWhenFree(edit, code);
    }
    return nullptr;
}

QWidget* OpenBookCard(QWidget*, const core::BookCardRequest& Request) {
    TBooksForm* BooksForm = NewBooksForm();
    if (!Request.addNew) {
        BooksForm->LoadBook(Request.storeNo, Request.bookId);
        BooksForm->SetFMInputOrder(Request.savedTo);
        return BooksForm;
    }
    BooksForm->AddBtnClick();
    if (!BooksForm->IsEditing())
        return BooksForm; // no right to add books: the card said so
    BooksForm->SetFMInputOrder(Request.savedTo);
    const QString& code = Request.code;
    const int length = code.length();
    if (length == 9 || length == 10 || length == 12 || length == 13) {
        BooksForm->CT_ISBN->setText(code);
        BooksForm->CT_ISBNKeyPress();
    } else {
        BooksForm->ct_selfno->setText(code);
        BooksForm->ct_selfnoKeyPress();
    }
    return BooksForm;
}

} // namespace

void InstallBookWindows() {
    core::setOpener<core::BookPickListRequest>(&ShowPickList);
    core::setOpener<core::BookCardRequest>(&OpenBookCard);
}

} // namespace masterdata
