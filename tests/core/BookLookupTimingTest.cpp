// Timing of the book lookup on a large catalogue beside the plain bound select. It needs a few
// minutes to fill the catalogue, so it runs only when CORVEX_BOOK_TIMING is set (the number of
// titles, e.g. 1000000).
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <cstdio>

using namespace core;

namespace {

// Counts the books handed over and does nothing else, so that the receiver adds next to nothing to
// the measured time. It has no window, and the sales order kind decides which stock rows the
// lookup considers.
class CountingReceiver : public IBookReceiver {
public:
    BookReceiverKind BookReceiverKindOf() const override { return BookReceiverKind::SalesOrder; }
    QWidget* ReceiverWindow() override { return nullptr; }
    void AddMemo(const db::Dataset&, const BookHandOver&) override { ++taken; }
    int taken = 0;
};

} // namespace

class BookLookupTiming : public test::DbTest {};

TEST_F(BookLookupTiming, LookupBesidePlainSelect) {
    // Gives 0 when the variable is unset or not a number, so both cases skip the test.
    const int titles = qEnvironmentVariableIntValue("CORVEX_BOOK_TIMING");
    if (titles <= 0)
        GTEST_SKIP() << "set CORVEX_BOOK_TIMING to the number of titles";
    const QString store = G().Gs_StoreNo;
    G().QRY_ISBNANDSELF = "1";
    G().BOOKSELDEFORDERBY = DefaultBookOrderBy();
    QElapsedTimer fill;
    fill.start();
    // Titles of the store with stock rows here and in two other stores.
    // Raw text: the block's own variables carry colons; the values are the test's own.
    QSqlQuery fillQuery(WQdb().database());
    // Each title gets two codes of 13 characters built from its id: title 42 has isbn
    // 9780000000042 and self_no 5000000000042. The lambda code() below must build them the same
    // way, or no lookup would match.
    const QString block =
        QStringLiteral(
            "execute block as declare n integer = %1; declare s char(5) = '%2'; declare i integer = 1; "
            "begin while (:i <= :n) do begin "
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,price) values(:s,:i,"
            "'978' || lpad(:i, 10, '0'),'5' || lpad(:i, 12, '0'),'书名' || :i,'SM' || :i,10); "
            "insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:i,1,5); "
            "insert into wq_libup(store_no,book_id,lib_no,lib) values('T0002',:i,1,5); "
            "insert into wq_libup(store_no,book_id,lib_no,lib) values('T0003',:i,1,5); "
            "i = :i + 1; end end")
            .arg(titles)
            .arg(store);
    // One transaction around the whole fill, committed before anything is timed.
    WQdb().startTransaction();
    ASSERT_TRUE(fillQuery.exec(block)) << fillQuery.lastError().text().toStdString();
    fillQuery.finish();
    WQdb().commit();
    // Equality also shows that the table held no books before the fill.
    ASSERT_EQ(WQdb().scalar("select count(*) from wq_bookinfo").toInt(), titles);
    std::printf("sample isbn %s\n",
                qPrintable(WQdb().scalar("select min(isbn) from wq_bookinfo").toString()));
    std::printf("filled %d titles in %.1f s\n", titles, fill.elapsed() / 1000.0);

    const int rounds = 300;
    auto code = [&](int k, bool isbn) {
        // Spreads the lookups over the catalogue instead of walking neighbouring ids, and repeats
        // the same sequence on every run. With 1000000 titles, k=1 gives id 348952 and so isbn
        // 9780000348952. The product passes the int range within a few rounds, hence quint64.
        // Adding 1 keeps ids within 1 to titles.
        const int id = 1 + int((quint64(k) * 7919u * 104729u) % quint64(titles));
        return (isbn ? QStringLiteral("978") : QStringLiteral("5")) +
               QString::number(id).rightJustified(isbn ? 10 : 12, '0');
    };
    auto timeLookup = [&](bool isbn) {
        CountingReceiver receiver;
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < rounds; ++k)
            FindBookByCode(receiver, store, nullptr, "ISBN", code(k, isbn));
        // Each round must hand over exactly one book, otherwise the average would include lookups
        // that missed.
        EXPECT_EQ(receiver.taken, rounds);
        return t.nsecsElapsed() / 1e6 / rounds;
    };
    auto timePlain = [&](const QString& column, bool isbn) {
        QSqlQuery q(WQdb().database());
        // Prepared once and executed in every round with new values. The store condition sits in
        // the join, so the stock rows of the two other stores do not multiply the result, and each
        // title gives one row.
        q.prepare(
            QStringLiteral("select ") + BookSelectColumns() +
            QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.store_no=? and b.id=a.book_id "
                           "where b.store_no=? and b.") +
            column + QStringLiteral("=?"));
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (int k = 0; k < rounds; ++k) {
            q.bindValue(0, store);
            q.bindValue(1, store);
            q.bindValue(2, code(k, isbn));
            q.exec();
            while (q.next())
                ++found;
        }
        EXPECT_EQ(found, rounds);
        return t.nsecsElapsed() / 1e6 / rounds;
    };
    // Warm both paths once.
    timePlain("isbn", true);
    // Both timings use the same codes in the same order, because code() depends only on k and the
    // kind.
    const double lookIsbn = timeLookup(true), plainIsbn = timePlain("isbn", true);
    const double lookSelf = timeLookup(false), plainSelf = timePlain("self_no", false);
    // A ratio above 1 means the lookup takes longer than the plain select.
    std::printf("by ISBN:        lookup %.3f ms, plain %.3f ms, ratio %.2f\n", lookIsbn, plainIsbn,
                lookIsbn / plainIsbn);
    std::printf("by own barcode: lookup %.3f ms, plain %.3f ms, ratio %.2f\n", lookSelf, plainSelf,
                lookSelf / plainSelf);

    CountingReceiver receiver;
    QElapsedTimer t;
    t.start();
    FindBookByCode(receiver, store, nullptr, "名称", QStringLiteral("书名%1").arg(titles / 2)); // exact name
    const double exactName = t.nsecsElapsed() / 1e6;
    // Restarted so that the second figure leaves out the exact search. The next text lacks the
    // first character of the stored names, so equality cannot find it. Its number, titles - 1,
    // followed by a further digit would exceed titles, so it fits one name.
    t.restart();
    G().Gi_LibCnt = 1;
    // A name part found only by the contains pass (a full scan of the titles).
    FindBookByCode(receiver, store, nullptr, "名称", QStringLiteral("名%1").arg(titles - 1));
    std::printf("by name: exact %.1f ms; name part (contains) %.1f ms\n", exactName, t.nsecsElapsed() / 1e6);
}
