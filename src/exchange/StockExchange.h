#pragma once

#include "exchange/TransContext.h"

#include <vector>

namespace exchange {

// Stock rows (wq_libup): mode "0" sends the store's new rows, "2" its changed ones (to jx_libup
// in publisher mode); "3" takes one warehouse of another store from the other site, the
// argument being store + "-" + that warehouse, into the warehouse the counter LIBUP + argument
// names.
void TransStock(const TransContext& ctx, const QString& store, const QString& mode);
// The queue of book and partner changes (jx_uptbooklist) and the book id counter.
void TransBookChangeList(const TransContext& ctx);
// Publisher mode: the store's sales lines of the publisher's titles into jx_totdata.
void TransSaleTotals(const TransContext& ctx, const QString& store, const QString& flag);

// The time, in the other site's clock, from which the download of a copy warehouse (argument as
// for mode "3") reads, before it looks back a little: the oldest time a copy changed here came
// with, of those the other site still holds; else the newest time a copy came with; empty when
// there is none, or a copy never kept its time (all is read).
QString StockDownloadStart(const TransContext& ctx, const QString& argument);
// The head store `store`'s current stock of the titles, in every warehouse here that receives a
// warehouse of its stock (the LIBUP counters), in the transaction open on this store's side: what a
// number that turns into the head's copy takes. A figure newer than the copies that warehouse came
// with is left to its download, which brings it; where the head holds none, its figure here is 0.
void TakeHeadStock(const TransContext& ctx, const QString& store, const std::vector<int>& books);
// Moves a time text by whole seconds, keeping its fraction.
QString ShiftTimeText(const QString& text, int seconds);

} // namespace exchange
