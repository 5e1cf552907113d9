// Stock of a 500-line order: the movements a save makes (one transaction), and the check that the
// store holds enough before a sale is saved.
#include "BenchCase.h"

#include "core/Stock.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

constexpr int kLines = 500;
// The lines' books: 500 titles from here, every tenth with stock in two warehouses.
constexpr int kFirstBook = 100001;

int bookOf(int line) {
    return kFirstBook + line;
}
// Lines of titles stocked in warehouse 2 take it from there.
int warehouseOf(int line) {
    return bookOf(line) % 10 == 0 ? 2 : 1;
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// What plain SQL does for a movement: the update, and the insert when no row was there.
struct PlainMovement {
    std::unique_ptr<QSqlQuery> update;
    std::unique_ptr<QSqlQuery> insert;
};

PlainMovement& plainMovement() {
    static PlainMovement m;
    return m;
}

// Sold books: each line's stock goes down by 2, committed as a save commits it. Stock may go
// negative over many iterations; nothing refuses that.
Registration updateLib{{
    QStringLiteral("UpdateLib 500 lines in one transaction"),
    [](BenchData& d) {
        PlainMovement& m = plainMovement();
        m.update = std::make_unique<QSqlQuery>(d.connection->database());
        m.insert = std::make_unique<QSqlQuery>(d.connection->database());
    },
    [](BenchData& d) {
        d.connection->startTransaction();
        for (int line = 0; line < kLines; ++line)
            core::UpdateLibOn(*d.connection, d.storeNo, bookOf(line), warehouseOf(line), 2,
                              QStringLiteral("-"), QString());
        d.connection->commit();
    },
    [](BenchData& d) {
        PlainMovement& m = plainMovement();
        DriverTransaction tx(*d.connection);
        // Prepared on every run as the project's statements are: they live as long as the save.
        if (!m.update->prepare(
                QStringLiteral("update wq_libup set sts='2',sts_time=current_timestamp,lib=lib - ? "
                               "where store_no=? and book_id=? and lib_no=?")) ||
            !m.insert->prepare(QStringLiteral(
                "insert into "
                "wq_libup(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,trans_flag,lib_position)"
                " values(?,?,0,?,?,'0',current_timestamp,'1',?)")))
            Fail("prepare failed");
        for (int line = 0; line < kLines; ++line) {
            m.update->bindValue(0, 2);
            m.update->bindValue(1, d.storeNo);
            m.update->bindValue(2, bookOf(line));
            m.update->bindValue(3, warehouseOf(line));
            exec(*m.update);
            if (m.update->numRowsAffected() > 0)
                continue;
            m.insert->bindValue(0, bookOf(line));
            m.insert->bindValue(1, -2);
            m.insert->bindValue(2, d.storeNo);
            m.insert->bindValue(3, warehouseOf(line));
            m.insert->bindValue(4, QString());
            exec(*m.insert);
        }
        tx.commit();
    },
    [] { plainMovement() = {}; },
}};

struct Check {
    std::unique_ptr<db::Dataset> lines;
    std::unique_ptr<QSqlQuery> plain;
    QString plainSql;
};

Check& check() {
    static Check c;
    return c;
}

// A sale of 500 lines (a dataset as the sales window holds it) checked against the store's stock.
Registration checkEnough{{
    QStringLiteral("CheckOrderLibEnough 500 lines"),
    [](BenchData& d) {
        Check& c = check();
        c.lines = std::make_unique<db::Dataset>();
        c.lines->setSql(QStringLiteral(
            "select book_id, lib_no, book_num, tempnumber, '0' covstsnum from wq_sellmemo rows 0"));
        c.lines->open();
        for (int line = 0; line < kLines; ++line) {
            c.lines->append();
            c.lines->setValue(QStringLiteral("book_id"), bookOf(line));
            c.lines->setValue(QStringLiteral("lib_no"), warehouseOf(line));
            c.lines->setValue(QStringLiteral("book_num"), 3);
            c.lines->setValue(QStringLiteral("covstsnum"), QStringLiteral("0"));
            c.lines->post();
        }
        QStringList holders;
        for (int line = 0; line < kLines; ++line)
            holders << QStringLiteral("?");
        c.plainSql =
            QStringLiteral("select book_id,lib_no,lib from wq_libup where store_no=? and book_id in (") +
            holders.join(u',') + u')';
        c.plain = std::make_unique<QSqlQuery>(d.connection->database());
        c.plain->setForwardOnly(true);
        if (!c.plain->prepare(c.plainSql))
            Fail("prepare failed");
    },
    [](BenchData& d) {
        if (core::CheckOrderLibEnough(*check().lines, QStringLiteral("sell"), QStringLiteral("insert"),
                                      QStringLiteral("S"), QStringLiteral("0"), d.storeNo) != u"0")
            Fail("CheckOrderLibEnough found a short book");
    },
    [](BenchData& d) {
        // The same question in plain code: the stock rows of the order's books, each line's
        // quantity against its warehouse's figure.
        QSqlQuery& q = *check().plain;
        q.bindValue(0, d.storeNo);
        for (int line = 0; line < kLines; ++line)
            q.bindValue(line + 1, bookOf(line));
        exec(q);
        QHash<QPair<int, int>, qint64> stock;
        while (q.next())
            stock.insert({q.value(0).toInt(), q.value(1).toInt()}, q.value(2).toLongLong());
        for (int line = 0; line < kLines; ++line)
            if (stock.value({bookOf(line), warehouseOf(line)}) < 3)
                Fail("plain check found a short book");
    },
    [] { check() = {}; },
}};

} // namespace
} // namespace bench
