#include "db/RetriedTransaction.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QRandomGenerator>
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

int RunInRetriedTransaction(db::Connection& c, const std::function<void()>& work, int attempts) {
    if (c.inTransaction())
        throw std::logic_error("RunInRetriedTransaction needs a connection without an open transaction");
    for (int attempt = 1;; ++attempt) {
        c.startTransaction();
        try {
            work();
            c.commit();
            return attempt;
        } catch (const db::DbError& e) {
            rollbackQuietly(c);
            if (attempt >= attempts || !IsConcurrentWriteConflict(e))
                throw;
        } catch (...) {
            rollbackQuietly(c);
            throw;
        }
        pauseBeforeRetry(attempt);
    }
}

} // namespace db
