#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace core {

// Stock per store, book and warehouse (wq_libup). Every change of stock goes through the
// movements below: one update of the row, and an insert when no row exists yet. Stock may go
// negative; nothing here refuses a movement.
//
// Op is "+" (add Qty), "-" (subtract Qty) or "" (set the figure to Qty); any other value throws
// std::invalid_argument. Every value is bound. The routines without a connection argument work
// on the main connection WQdb; all of them join the transaction open on their connection, so a
// document save moves its stock atomically with the document.

// A movement of the current stock: an update marks the row sts '2' and, when it had been sent
// (trans_flag '1'), changed for the exchange ('2'); a row waiting to go ('0', '2') or a copy of
// another site's stock ('3') keeps its mark. A created row gets sts '0' and trans_flag '0', or
// '1' when it holds 0. With Op "+" a non-blank Position (trimmed, quotes stripped) becomes the
// row's shelf position; a created row always takes Position as passed.
void UpdateLib(const QString& StoreNo, int BookId, int LibNo, int Qty, const QString& Op,
               const QString& Position);
void UpdateLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                 const QString& Op, const QString& Position);
// The created row of UpdateLibOn, for a book that cannot have a stock row yet (one inserted in
// the same transaction): the update that would find nothing is not run.
void CreateLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                 const QString& Op, const QString& Position);

// One movement of a document's save.
struct StockMove {
    QString storeNo;
    int bookId = 0;
    int libNo = 0;
    int qty = 0;
    QString op;
    QString position;
    // The undoing of what a stored line booked in the warehouse it is moved out of. Where the store
    // no longer has that warehouse, its stock rows went with it: there is nothing to undo, and a
    // row booked there would bring the deleted warehouse back.
    bool leavesLine = false;
};

// Runs a save's movements through UpdateLibOn in one order whatever the order of its lines: by
// store, book and warehouse (movements of one row keep the order given). Two workstations saving
// the same books in other line orders then take the stock rows in the same order and one waits
// for the other, instead of each holding a row the other needs. Movements of 0 are left out.
// The own store's warehouses are read in the caller's transaction first: a movement into one the
// store no longer has (deleted on another workstation since the line was typed) throws
// db::DbError with GoneLibSaveText, unless it undoes a line moved out of it (leavesLine), which is
// left out.
void ApplyStockMoves(db::Connection& Db, std::vector<StockMove> moves);

// A movement of the opening stock fst_lib; lib, sts and the position of an existing row stay.
// A created row gets lib 0, sts '1', trans_flag '0' and Position.
void UpdateFstLib(const QString& StoreNo, int BookId, int LibNo, int Qty, const QString& Op,
                  const QString& Position);
void UpdateFstLibOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo, int Qty,
                    const QString& Op, const QString& Position);

// The exchange's movement on another site's database (Target). DbType ("Intrbase", "Oracle",
// anything else is SQL Server) chooses the clock expression. sts is never changed, the exchange
// mark changes as UpdateLib's does; a created row gets sts '0', trans_flag '0' and no shelf
// position. Runs in Target's open transaction, if any.
void UpdateLibByQuery(const QString& DbType, db::Connection& Target, const QString& StoreNo, int BookId,
                      int LibNo, int Qty, const QString& Op, const QString& Position);

// The stock of a book in one warehouse of the store, or in all of them with LibNo -99; 0 when
// there is no row.
constexpr int kAllWarehouses = -99;
int GetLibQty(const QString& StoreNo, int BookId, int LibNo);
int GetLibQtyOn(db::Connection& Db, const QString& StoreNo, int BookId, int LibNo);

// Whether an unsaved order asks for more than StoreNo holds: "1" short, "0" enough. The
// quantities of every line of the same book and warehouse are added up, wherever the lines
// stand. The quantity column is tempnumber for Mode "selltrans" with SourceFlag "1", else
// book_num; for Mode "sell" on kind "S" the lines whose covstsnum is not "0" (taken over from
// another order, which moves no stock) are left out. When short, LineQuery is left on the last
// line of the first short book and warehouse (first in line order). OpType is not used.
QString CheckOrderLibEnough(db::Dataset& LineQuery, const QString& Mode, const QString& OpType,
                            const QString& OrderKind, const QString& SourceFlag, const QString& StoreNo);

// The stock figure beside an order line: Label becomes warehouse figure (Mode "0"; other modes
// keep Label's text as the first figure), then "/" store figure when there are several
// warehouses, then "/" branch-store figure (BranchStoreNo not empty) and "/" all-stores figure
// when there are several stores. Returns the shelf position of the warehouse row (Mode "0").
QString ShowBookLibQty(const QString& StoreNo, int BookId, int LibNo, const QString& BranchStoreNo,
                       QString& Label, const QString& Mode);

} // namespace core
