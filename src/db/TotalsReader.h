#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace db {

// Reads the totals of a result (the one row of an aggregate statement, as ReadTotals gives it)
// on a thread of its own, so that counting a million rows never holds the window: the clerk
// scrolls, types and closes while the count runs.
//
// Each read opens a connection of its own from the settings of the connection it is given (a
// Qt connection serves only the thread that opened it) and reads in a read-committed,
// read-only transaction, as the result list does. The totals arrive through ready() on the
// reader's thread; a read that fails reports once through failed(). A newer start, cancel() or
// the reader's end drops the read under way: its result never arrives, and on Firebird the
// engine is told to stop the statement, so the reader's end does not wait for it to finish.
class TotalsReader : public QObject {
    Q_OBJECT
public:
    explicit TotalsReader(QObject* parent = nullptr);
    ~TotalsReader() override; // cancels

    void start(const Connection& connection, const QString& sql, const QVariantMap& params = {});
    // Drops the read under way (nothing more arrives from it) and waits for the reader's
    // threads to end, which a cancelled statement lets them do at once: after it no connection
    // of the reader is open and no statement of it holds a table or a view.
    void cancel();
    bool pending() const { return current_ != nullptr; }
    // A search box may hold more text than its column, as with ResultList: with this set, the
    // engine's truncation error is a search that found nothing (empty totals), not a failure.
    void setTruncationFindsNothing(bool on) { truncationFindsNothing_ = on; }
    // For a step that needs the totals at once (printing, a figure handed on): waits for the
    // read under way, delivers it through ready() or failed() as it would have arrived, and
    // gives the totals (empty when it failed or nothing was read).
    QVariantMap waitForTotals();
    // The totals last delivered; empty before the first.
    const QVariantMap& totals() const { return totals_; }

    // Threads of readers not ended yet, across every reader (for tests).
    static int liveThreads();

signals:
    void ready(const QVariantMap& totals);
    void failed(const QString& message);

private:
    struct Job;
    void finished(const std::shared_ptr<Job>& job);
    void deliver(Job& job);

    std::shared_ptr<Job> current_;
    std::vector<std::shared_ptr<Job>> jobs_; // every read whose thread is not joined yet
    QVariantMap totals_;
    bool truncationFindsNothing_ = false;
};

} // namespace db
