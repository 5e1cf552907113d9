#include "support/RecordReads.h"

#include "db/Connection.h"
#include "db/Dataset.h"

namespace test {

namespace {

// Each read runs in a transaction of its own, so each sees a new snapshot of the figures (reads
// outside a transaction share one that lives on).
qint64 readsSoFar(db::Connection& c) {
    c.startTransaction();
    const qint64 reads =
        c.scalar(QStringLiteral(
                     "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a join "
                     "mon$record_stats r on r.mon$stat_id = a.mon$stat_id where a.mon$attachment_id = "
                     "current_connection"))
            .toLongLong();
    c.commit();
    return reads;
}

} // namespace

qint64 RecordReads(db::Connection& c, const std::function<void()>& work) {
    // What reading the figures itself adds, so that a statement reading nothing counts 0.
    const qint64 first = readsSoFar(c);
    const qint64 own = readsSoFar(c) - first;
    work(); // the first run reads the system tables that describe what it uses
    const qint64 before = readsSoFar(c);
    work();
    return readsSoFar(c) - before - own;
}

qint64 RecordReadsToOpen(db::Connection& c, db::Dataset& list, const QString& sql,
                         const QVariantMap& params) {
    list.setSql(sql);
    list.setParams(params);
    return RecordReads(c, [&] {
        list.close();
        list.open();
    });
}

} // namespace test
