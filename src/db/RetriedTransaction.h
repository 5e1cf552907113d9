#pragma once

#include <functional>

namespace db {

class Connection;

// Runs work in a transaction of its own on c and commits it; on a concurrent-write conflict the
// transaction is rolled back and the work runs again after a short random pause, up to attempts
// times. Other failures roll back and propagate. Returns the number of attempts taken. Must not
// be called with a transaction open on c.
int RunInRetriedTransaction(db::Connection& c, const std::function<void()>& work, int attempts = 5);

} // namespace db
