#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

// Counters and order numbers.
//
// A number is committed in a short transaction of its own before the caller saves the record
// that uses it, so it is never handed out twice, even when the caller's save fails. When the
// caller already has a transaction open on WQdb, the counter works on a second connection to
// the same database (CounterConnection), so that the caller's rollback cannot undo the number
// and the counter's commit cannot commit the caller's work. Numbering may have gaps, never
// duplicates: a concurrent update or a concurrent first insert by another workstation is
// retried.
//
// One rule for callers that hold a transaction: take the number before writing to the counter
// row (or, for NewClientSubNo, to the partner row) in that transaction. The counter connection
// would otherwise wait for a lock that the caller itself holds; it waits at most
// CounterLockTimeoutSeconds() and then fails with a DbError naming the locked counter.

// How long a counter waits for a row that another transaction holds: the machine's registry
// value CounterLockTimeout, in seconds (5 when missing or not a positive number).
int CounterLockTimeoutSeconds();

// The next value of the named counter of wq_maxid (BOOKINFO, CLIENT, REMARK, PAYOTHER, ...);
// a missing counter is created with 1.
int NewMaxId(const QString& CType);
// Reserves Count consecutive values of the counter at once and returns the first; the counter
// then stands at the last. A missing counter starts from 0. Imports that number a whole range
// of rows take their ids this way, so another workstation saving meanwhile never gets one.
int NewMaxIdBlock(const QString& CType, int Count);
// Raises the counter to Value when it stands below it (never lowers it).
void RaiseMaxIdTo(const QString& CType, int Value);

// The counter's current value as text; a missing counter is created with Default, which must be
// a number text (anything else is refused with a DbError). An empty result reads "0".
QString GetMaxId(const QString& CType, const QString& Default);

// Sets the counter to Value (empty counts as "0"), creating it when missing. Committed at once
// like every counter write, so it never waits on or for a caller's transaction.
void SetMaxId(const QString& CType, const QString& Value);

// The PAYOTHER counter of an older database, whose jx_payother rows were numbered from REMARK:
// when PAYOTHER is missing and REMARK is there, PAYOTHER starts at REMARK's value, so new rows
// continue after the old ones. Runs at every start and when the prepayment window opens; a
// database that has PAYOTHER is left alone.
void SeedPayOtherCounter(db::Connection& connection);

// The next serial of an order type (or own-barcode prefix, 7 characters or more) for a date
// part; serials restart at 1 for every new date part.
int NextOrderSeq(const QString& CType, const QString& DatePart);

// A new order number of the type: ORDERHEAD, the per-type head (ORDERHEADSEL "1"), the server
// date by ORDERSEQTYPE and the zero-padded serial; the operator id in front for retail sales
// ("A") when ORDERHEADSEL and USESALEOPERATORORDERNO are "1".
QString NewOrderNo(const QString& CType);

// The partner's next own serial as CLIENTORDERHEAD + id + "-" + serial ("C" customers, "P"
// suppliers); a partner that never had one starts at 1, a missing partner gives serial 0.
QString NewClientSubNo(const QString& StoreNo, int ClientId, const QString& PartnerType);

// The highest seq_no of the order's lines in the line table (wq_loadmemo, wq_sellmemo, ...);
// 0 for an order without lines. Read on WQdb, so a caller's unsaved lines count.
int GetMaxSeqNo(const QString& TableName, const QString& StoreNo, const QString& OrderNo);

// The wq_ordermaxid key that NextOrderSeq counts on for a type and date part.
struct OrderCounterKey {
    QString name;     // ORDERHEAD00, ORDERHEAD01, ORDERHEAD + per-type head, SELFBARCODE, ...
    QString datePart; // the date part, or the barcode prefix for SELFBARCODE
};
OrderCounterKey OrderCounterFor(const QString& CType, const QString& DatePart);

// The allocations themselves, on a given connection that has no transaction open (each runs
// its own and commits it). The routines above call them on WQdb or CounterConnection(); a
// second workstation is simply another connection.
int NewMaxIdOn(db::Connection& connection, const QString& CType);
int NextOrderSeqOn(db::Connection& connection, const OrderCounterKey& key);

// The counters' own connection to the database of WQdb, opened on first need and owned by the
// data module. Whoever must have the database file to itself (restore, logout) closes it.
db::Connection& CounterConnection();
void CloseCounterConnection();

} // namespace core
