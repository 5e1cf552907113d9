#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace db {
class Dataset;
}

namespace core {

// The own store's warehouses (wq_lib_info of G().Gs_StoreNo): the only numbers a line, a stock row
// or a count of this store may name. Read once and kept in the run-time state; a number the kept
// list lacks is read afresh once before it is refused, so a warehouse added on another workstation
// is taken without a restart, and a refusal costs one query, a number taken none.

// The warehouse numbers, in order.
const std::vector<int>& StoreLibNos();
bool IsStoreLib(int libNo);
// The warehouse a new line of a scanned book takes: the operator's fixed warehouse when he has one,
// else the one the book's stock row names, unless that row names none (0) or a warehouse the store
// no longer has (no place to book into or sell from), where the default warehouse stands.
int NewLineLibNo(int stockLibNo);
// "仓号不存在：9" for a value that names none of them; empty for one that does, and for no value
// (an empty warehouse is refused by the lines' own rule).
QString UnknownLibText(const QVariant& libNo);
// The first row of the lines whose field names no warehouse of the store, or -1; the list is read
// afresh at most once however many rows name none.
int FirstUnknownLibRow(const db::Dataset& lines, const QString& field);
// A save's last guard, whatever path put the lines there (a batch change, an order loaded as it was
// stored): for each field and its caption, the first row naming no warehouse of the store is made
// current, showCell puts the cursor on its cell, "第1行《红岩》的转出仓不存在：9" is shown and false
// given. True when every row names one.
bool LinesNameStoreLibs(db::Dataset& lines, const std::vector<std::pair<QString, QString>>& fieldCaptions,
                        const std::function<void(const QString& field)>& showCell);
// The kept list is dropped: the warehouses window calls it after adding or deleting one.
void ForgetStoreLibs();

} // namespace core
