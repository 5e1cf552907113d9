#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace core {

// The own store's warehouses (wq_lib_info of G().Gs_StoreNo): the only numbers a line, a stock row
// or a count of this store may name. Nothing is kept between calls: a warehouse added or deleted on
// another workstation counts from the next cell typed, and a save reads them again in its own
// transaction (StoreLibNosOn) before it books stock.

// The warehouse numbers, in order.
std::vector<int> StoreLibNos();
// The store's warehouse numbers, in order, as the connection's open transaction sees them.
std::vector<int> StoreLibNosOn(db::Connection& Db, const QString& StoreNo);
bool IsStoreLib(int libNo);
// The warehouse a new line of a scanned book takes: the operator's fixed warehouse when he has one,
// else the one the book's stock row names, unless that row names none (0) or a warehouse the store
// no longer has (no place to book into or sell from), where the default warehouse stands.
int NewLineLibNo(int stockLibNo);
// "仓号不存在：9" for a value that names none of them; empty for one that does, and for no value
// (an empty warehouse is refused by the lines' own rule).
QString UnknownLibText(const QVariant& libNo);

// Lines that all book anew (counts, a distribution's allotted lines): the first row whose field
// names no warehouse of the store, or -1; the list is read once however many rows there are.
int FirstUnknownLibRow(const db::Dataset& lines, const QString& field);
// A save's last guard over such lines, whatever path put them there (a batch change, a list read
// in): for each field and its caption, the first row naming no warehouse of the store is made
// current, showCell puts the cursor on its cell, "第1行《红岩》的转出仓不存在：9" is shown and false
// given. True when every row names one.
bool LinesNameStoreLibs(db::Dataset& lines, const std::vector<std::pair<QString, QString>>& fieldCaptions,
                        const std::function<void(const QString& field)>& showCell);

// Lines of a stored order, which may stand in a warehouse deleted since they were saved (the
// warehouses window deletes one whatever names it, and its stock rows with it). Such a line keeps
// its warehouse and may be saved again as long as nothing moves stock there: only a number this edit
// typed or chose is refused; a change of the quantity of a line left in such a warehouse, or its
// deletion, is refused with the way out. The stock the line booked there went with the warehouse, so
// moving the line out books nothing there (the stock movements skip undoing it, see
// StockMove::leavesLine) and its whole quantity in the warehouse it goes to: a changed quantity is
// therefore pointed first to a new line of the difference in a warehouse of the store, then to moving
// the line, with what that books; a deletion to moving the line, then deleting it.

// The refusal of the current line when it is posted, for the warehouse field and the quantity that
// moves stock there (empty for an order that moves none); empty when the line may stand.
QString EditedLineLibRefusal(const db::Dataset& lines, const QString& libField, const QString& qtyField);
// The refusal of deleting the current line: empty unless it was stored in a warehouse the store no
// longer has with a quantity.
QString LineDeletionLibRefusal(const db::Dataset& lines, const QString& libField, const QString& qtyField);
// The save's guard over such lines: the first row breaking the rule is named as LinesNameStoreLibs
// names it, with the way out; a line deleted in this edit is named by its title. True when none does.
bool EditedLinesKeepStoreLibs(db::Dataset& lines,
                              const std::vector<std::pair<QString, QString>>& fieldCaptions,
                              const QString& qtyField,
                              const std::function<void(const QString& field)>& showCell);

// The word of a save that found, in its own transaction, a line booking into a warehouse the store no
// longer has (deleted on another workstation since the line was typed); book names the title as the
// clerk knows it (ISBN and name).
QString GoneLibSaveText(const QString& book, int libNo);

} // namespace core
