#pragma once

#include <QDateTime>
#include <QString>

namespace core {

// Cost of sold copies, matched against the store's stock-in lines (wq_loadmemo, kind "I").
//
// Each stock-in line counts the copies matched to sales (sell_num) and returned to the
// supplier (pay_num); it has copies to give while book_num > sell_num + pay_num. PROFIT_CAL
// "1" takes the lowest purchase discount first, "2" the oldest line first; giving copies back
// runs the other way. With USEMONEYPFDTLCAL "1" every match is also written to jx_moneypfmemo.
// The settlement limits CAL_MONEYPFUSEFSTTIME, CAL_LIBMONEYLASTTIME and
// CAL_MONEYPFNOTINCLLIBNO are read from wq_configure on every call, so one sale always costs
// the same however the program was used before.
//
// All of it runs on WQdb in the caller's transaction (none of its own), so a failed save
// leaves no cost behind. Another workstation that took the same copies in the meantime makes
// the update of sell_num or pay_num find no row: that raises an update-conflict error, which
// the save's retry handles like any other conflict. Callers call these only while PROFIT_CAL
// is "1" or "2".

// Matches Qty copies of a sale (CType "S"; a negative Qty gives copies back) or a customer
// return (any other CType: Qty copies come back, a negative Qty takes them again). Raises the
// matched lines' sell_num and exch_rate (by T x Price x Discount of the sale) and returns the
// cost of the quantity at purchase price x purchase discount, each match rounded to cents;
// negative when copies come back. A remainder that finds no line is costed at the book's own
// in_discount (PROFCALUSEINDISC "1") or FSTLIBDISCOUNT. Qty 0 does nothing and returns 0.
double MatchSaleCost(const QString& StoreNo, const QString& BookName, int BookId, int Qty, double Price,
                     double Discount, const QString& CType, const QString& OutStoreNo,
                     const QString& OutOrderNo, int OutSeqNo, const QDateTime& OutOrderDate, int OutClientId);

// Books Qty copies returned to the supplier OutClientId against that supplier's own stock-in
// lines, oldest first: raises their pay_num (exch_rate stays). Detail rows as above.
void MatchReturnCost(const QString& StoreNo, const QString& BookName, int BookId, int Qty, double Price,
                     double Discount, const QString& CType, const QString& OutStoreNo,
                     const QString& OutOrderNo, int OutSeqNo, const QDateTime& OutOrderDate, int OutClientId);

// Brings the detail rows of a costed line in step with its new discount (and partner, when
// ClientId > 0): Kind "I" for a stock-in line (in_ columns), any other for a line matched
// against stock-ins, a sale, customer return or return to the supplier (out_ columns).
// upt_date takes the server time. Missing rows are simply not changed.
void UpdateMoneyPfMemo(const QString& StoreNo, const QString& OrderNo, int SeqNo, double Discount,
                       int ClientId, const QString& Kind);

} // namespace core
