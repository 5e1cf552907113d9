// The book lookup as the order windows call it when a code is scanned or typed, on a million
// titles with stock rows in several warehouses and stores.
#include "BenchCase.h"

#include "core/BookLookup.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Takes the book as an order window would, without a window: what was handed over is kept so
// that a lookup that found the wrong book, or none, stops the run.
class RecordingReceiver : public core::IBookReceiver {
public:
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::SalesOrder; }
    QWidget* ReceiverWindow() override { return nullptr; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override {
        (void)Args;
        ++taken;
        lastBookId = Books.value(QStringLiteral("id")).toInt();
    }
    int taken = 0;
    int lastBookId = 0;
};

struct Lookup {
    std::unique_ptr<QSqlQuery> plain;
    int projectRound = 0;
    int plainRound = 0;
};

Lookup& byIsbn() {
    static Lookup l;
    return l;
}
Lookup& bySelfNo() {
    static Lookup l;
    return l;
}
Lookup& byNamePart() {
    static Lookup l;
    return l;
}

// Titles spread over the catalogue, a new one each round so that no path lives off one cached
// page. Titles with ids divisible by 10 have two warehouses here (two candidate rows, the pick
// list): the lookups by code take the title beside them.
int titleOfRound(int round, int titles) {
    int id = 1 + int((quint64(round) * 7919u * 104729u) % quint64(titles));
    if (id % 10 == 0)
        --id;
    return id;
}
QString isbnOf(int id) {
    return QStringLiteral("978") + QString::number(id).rightJustified(10, u'0');
}
QString selfNoOf(int id) {
    return QStringLiteral("5") + QString::number(id).rightJustified(12, u'0');
}

// The name part "名" + id names one title only when no longer id starts with the same digits:
// so one near the end of the catalogue, with one warehouse here.
int namePartTitle(int titles) {
    return (titles - 1) % 10 == 0 ? titles - 2 : titles - 1;
}

void prepare(Lookup& l, BenchData& d, const QString& condition) {
    // The scanning windows find ISBN and own barcode from the one code field.
    core::G().QRY_ISBNANDSELF = QStringLiteral("1");
    l.plain = std::make_unique<QSqlQuery>(d.connection->database());
    l.plain->setForwardOnly(true);
    const QString sql =
        QStringLiteral("select ") + core::BookSelectColumns() +
        QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.store_no=? and b.id=a.book_id "
                       "where b.store_no=? and ") +
        condition;
    if (!l.plain->prepare(sql))
        Fail("prepare failed: %s", qPrintable(sql));
}

int runPlain(QSqlQuery& q, const QString& store, const QVariant& value) {
    q.bindValue(0, store);
    q.bindValue(1, store);
    q.bindValue(2, value);
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
    int found = 0;
    int id = 0;
    while (q.next()) {
        ++found;
        id = q.value(24).toInt(); // b.id
    }
    if (found != 1)
        Fail("plain lookup found %d rows", found);
    return id;
}

void runLookup(BenchData& d, const QString& kind, const QString& code, int expectedId) {
    RecordingReceiver receiver;
    if (core::FindBookByCode(receiver, d.storeNo, nullptr, kind, code) != 1 || receiver.taken != 1 ||
        receiver.lastBookId != expectedId)
        Fail("FindBookByCode missed %s", qPrintable(code));
}

Registration findByIsbn{{
    QStringLiteral("FindBookByCode by ISBN"),
    [](BenchData& d) { prepare(byIsbn(), d, QStringLiteral("b.isbn=?")); },
    [](BenchData& d) {
        const int id = titleOfRound(++byIsbn().projectRound, d.titles);
        runLookup(d, QStringLiteral("ISBN"), isbnOf(id), id);
    },
    [](BenchData& d) {
        const int id = titleOfRound(++byIsbn().plainRound, d.titles);
        if (runPlain(*byIsbn().plain, d.storeNo, isbnOf(id)) != id)
            Fail("plain lookup missed");
    },
    [] { byIsbn() = {}; },
}};

Registration findBySelfNo{{
    QStringLiteral("FindBookByCode by own barcode"),
    [](BenchData& d) { prepare(bySelfNo(), d, QStringLiteral("b.self_no=?")); },
    [](BenchData& d) {
        const int id = titleOfRound(++bySelfNo().projectRound, d.titles);
        runLookup(d, QStringLiteral("ISBN"), selfNoOf(id), id);
    },
    [](BenchData& d) {
        const int id = titleOfRound(++bySelfNo().plainRound, d.titles);
        if (runPlain(*bySelfNo().plain, d.storeNo, selfNoOf(id)) != id)
            Fail("plain lookup missed");
    },
    [] { bySelfNo() = {}; },
}};

// A part of a name: the exact pass finds nothing, the containment pass reads every title. No
// index serves "like '%…%'", so this is reported, not held to a goal.
Registration findByNamePart{{
    QStringLiteral("FindBookByCode by name part"),
    [](BenchData& d) { prepare(byNamePart(), d, QStringLiteral("b.name like ?")); },
    [](BenchData& d) {
        const int id = namePartTitle(d.titles);
        runLookup(d, QStringLiteral("名称"), QStringLiteral("名%1").arg(id), id);
    },
    [](BenchData& d) {
        const int id = namePartTitle(d.titles);
        if (runPlain(*byNamePart().plain, d.storeNo, QStringLiteral("%名%1%").arg(id)) != id)
            Fail("plain lookup missed");
    },
    [] { byNamePart() = {}; },
}};

} // namespace
} // namespace bench
