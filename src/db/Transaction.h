#pragma once

#include "db/Connection.h"

namespace db {

// Scope of one unit of work. Starts a transaction on the connection unless the caller already
// has one open, in which case the work joins it and the caller decides commit or rollback.
// A transaction this guard started is rolled back unless commit() was reached.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool ownsTransaction() const { return owns_; }

private:
    Connection& connection_;
    bool owns_ = false;
    bool done_ = false;
};

} // namespace db
