#include "db/RetriedTransaction.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace db {

namespace {

void rollbackQuietly(db::Connection& c) {
    try {
        c.rollback();
    } catch (const db::DbError&) {
        // The failure that led here is the one worth reporting.
    }
}

// Pauses grow with the attempt and are random, so two workstations that met once do not meet
// again in step.
void pauseBeforeRetry(int attempt) {
    const int upper = 40 * attempt + 40;
    std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(10, upper)));
}

} // namespace

int RunInRetriedTransaction(db::Connection& c, const std::function<void()>& work, int attempts,
                            int lockTimeoutSeconds) {
    if (c.inTransaction())
        throw std::logic_error("RunInRetriedTransaction needs a connection without an open transaction");
    // Under a lock timeout, conflicts are also retried for as long as that timeout: several
    // workstations saving the same books meet one conflict after another, each one short, and
    // none of them is a reason to give up.
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetMs = qint64(std::max(0, lockTimeoutSeconds)) * 1000;
    for (int attempt = 1;; ++attempt) {
        if (lockTimeoutSeconds > 0)
            c.startTransactionWithLockTimeout(lockTimeoutSeconds);
        else
            c.startTransaction();
        try {
            work();
            c.commit();
            return attempt;
        } catch (const db::DbError& e) {
            rollbackQuietly(c);
            if (!IsConcurrentWriteConflict(e) || (attempt >= attempts && clock.elapsed() >= budgetMs))
                throw;
        } catch (...) {
            rollbackQuietly(c);
            throw;
        }
        pauseBeforeRetry(std::min(attempt, std::max(attempts, 1)));
    }
}

} // namespace db
