#include "db/Transaction.h"

namespace db {

Transaction::Transaction(Connection& connection) : connection_(connection) {
    if (!connection_.inTransaction()) {
        connection_.startTransaction();
        owns_ = true;
    }
}

Transaction::~Transaction() {
    if (owns_ && !done_ && connection_.inTransaction()) {
        try {
            connection_.rollback();
        } catch (...) {
            // Nothing sensible to do in a destructor; the connection reports it next time.
        }
    }
}

void Transaction::commit() {
    if (owns_ && !done_)
        connection_.commit();
    done_ = true;
}

void Transaction::rollback() {
    if (owns_ && !done_)
        connection_.rollback();
    done_ = true;
}

} // namespace db
