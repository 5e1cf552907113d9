// Filling a sales window line by line, as a scanner or the pick list does: 5 000 lines beside
// 500 on the same window. Adding a line must not cost more as the order grows (the duplicate
// check and the totals used to go over every line): the ratio stays at most 12 for ten times
// the lines.
#include "BenchCase.h"
#include "BenchPrompts.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "orders/BookSellForm.h"

#include <QApplication>
#include <QLineEdit>
#include <memory>

namespace bench {
namespace {

constexpr int kLong = 5000;
constexpr int kShort = 500;
constexpr int kCustomer = 101; // a generated customer
constexpr int kFirstBook = 600001;

struct Fill {
    std::unique_ptr<db::Dataset> books;
    std::unique_ptr<orders::TBookSellForm> form;
};

Fill& fill() {
    static Fill f;
    return f;
}

void newWindow() {
    Fill& f = fill();
    f.form.reset();
    f.form = std::make_unique<orders::TBookSellForm>(QStringLiteral("S"));
    f.form->CT_Client_ID->setText(QString::number(kCustomer));
    f.form->CT_Client_IDEnter();
    QApplication::processEvents();
    Prompts().takeTexts();
}

void addLines(int count) {
    Fill& f = fill();
    int added = 0;
    for (f.books->first(); !f.books->eof() && added < count; f.books->next(), ++added)
        f.form->AddMemo(*f.books, 1, 0, {}, {});
    if (f.form->TQ_BookSInfo.recordCount() != count)
        Fail("the window holds %d lines, not %d", f.form->TQ_BookSInfo.recordCount(), count);
    Prompts().takeTexts();
}

Registration sellFill{{
    QStringLiteral("Fill a sales window: 5000 lines beside 500 (ratio at most 12)"),
    [](BenchData& d) {
        auto books = std::make_unique<db::Dataset>();
        books->setSql(QStringLiteral("select ") + core::BookSelectColumns() +
                      QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.store_no=:s and "
                                     "b.id=a.book_id and a.lib_no=1 where b.store_no=:s and b.id between "
                                     ":first and :last order by b.id"));
        books->setParam(QStringLiteral("s"), d.storeNo);
        books->setParam(QStringLiteral("first"), kFirstBook);
        books->setParam(QStringLiteral("last"), kFirstBook + kLong - 1);
        books->open();
        if (books->recordCount() != kLong)
            Fail("the generated titles do not reach %d", kFirstBook + kLong - 1);
        fill().books = std::move(books);
    },
    [](BenchData&) { addLines(kLong); },
    [](BenchData&) { addLines(kShort); },
    [] { fill() = {}; },
    [](BenchData&) { newWindow(); },
    [](BenchData&) { newWindow(); },
}};

} // namespace
} // namespace bench
