#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
}

namespace accounts {

// A period of movements; an invalid end leaves that side open.
struct BalanceRange {
    QDateTime from;
    QDateTime to;
};

// The partner's prepaid balance in the store: the sum of money_m of its jx_payother rows of the
// kind (C customer, P supplier, M member), within the range by log_time when given. Read on
// WQdb, so inside a caller's transaction it sees that transaction's rows.
double PrepaidBalance(const QString& StoreNo, int ClientId, const QString& Kind,
                      const BalanceRange& Range = {});

// The same balance, read inside the caller's transaction after taking the partner's wq_client row
// under a lock for the rest of that transaction. Every save that spends the balance takes the
// lock first, so a second one waits for the first; when the first commits, the second meets an
// update conflict and is saved again, reading the balance the first left.
double LockedPrepaidBalance(const QString& StoreNo, int ClientId, const QString& Kind);

// The partner's other fees still open in the store: its kind U rows booked under the pay mode
// CHARGEACCOUNTDEFID, less the fee lines ("其它费用") of its vouchers in the store of any kind.
// The range limits the rows by log_time and the vouchers by their voucher date (wq_pay.sts_time).
double OtherFeeBalance(const QString& StoreNo, int ClientId, const BalanceRange& Range = {});

} // namespace accounts
