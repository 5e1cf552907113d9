/*
 * Fills a block of titles that one bench case owns and clears it away again. Writing sends one
 * server-side loop, so a large count still costs a single statement, and each title shares its
 * transaction with its stock row. Clearing goes by id range, so a case must pass the same firstId
 * and count both times.
 */
#include "BenchTitles.h"

#include "db/SqlParams.h"

namespace bench {

void AddOwnTitles(BenchData& d, const OwnTitles& t) {
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    // The bench's own numbers and texts, spliced as the data generator does.
    const QString block =
        QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= %1) do begin "
            "insert into wq_bookinfo (store_no, id, isbn, self_no, name, name_jp, publish, price, in_price, "
            "discount, in_discount, busi_class, self_class, pack, cover) values (%2, %3 + :i, "
            "%4 || lpad(:i, 9, '0'), %5 || lpad(:i, 12, '0'), %6 || :i, %7 || :i, '人民', "
            "mod(:i, 90) + 10, (mod(:i, 90) + 10) * 0.6, 1, 0.6, '图书', '', 10, 0); "
            "insert into wq_libup (store_no, book_id, lib_no, lib, lib_low, lib_position, sts, trans_flag) "
            "values (%2, %3 + :i, 1, 100000, 0, 'T-1', '0', '0'); i = i + 1; end end")
            .arg(t.count)
            .arg(db::QuoteLiteral(d.storeNo))
            .arg(t.firstId - 1)
            .arg(db::QuoteLiteral(t.isbnPrefix), db::QuoteLiteral(t.selfPrefix), db::QuoteLiteral(t.name),
                 db::QuoteLiteral(t.initials));
    RunAsItStands(c, block);
    tx.commit();
}

void RemoveOwnTitles(BenchData& d, const OwnTitles& t) {
    // Both ends belong to the range: firstId 900 and count 50 give 900 to 949, while count 0 gives
    // 900 to 899 and matches no row.
    const QVariantMap range{{QStringLiteral("first"), t.firstId}, {QStringLiteral("last"), t.id(t.count)}};
    d.connection->execSql(QStringLiteral("delete from wq_libup where book_id between :first and :last"),
                          range);
    d.connection->execSql(QStringLiteral("delete from wq_bookinfo where id between :first and :last"), range);
}

} // namespace bench
