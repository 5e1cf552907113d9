#pragma once

#include <functional>

namespace db {

class Connection;

// Runs work in a transaction of its own on c and commits it; on a concurrent-write conflict the
// transaction is rolled back and the work runs again after a short random pause, up to attempts
// times. Other failures roll back and propagate. Returns the number of attempts taken. Must not
// be called with a transaction open on c.
//
// With lockTimeoutSeconds above 0 each attempt waits for a row another transaction holds at most
// that long (Connection::startTransactionWithLockTimeout) and the time-out counts as a conflict:
// the attempt gives way and starts over instead of waiting without end; conflicts are then retried
// for at least that long, however many attempts it takes.
int RunInRetriedTransaction(db::Connection& c, const std::function<void()>& work, int attempts = 5,
                            int lockTimeoutSeconds = 0);

} // namespace db
