#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Connection;
}

namespace stock {

// --- batch edits over the books of the count list ---

// The items of the batch edit and the book column each sets.
struct BatchItem {
    QString Item;
    QString Column;
    bool Number = false;   // a number, checked before anything is written
    bool Discount = false; // a number of at most 1
};
QStringList BatchItemNames();
// The item of a name; null when the name is not offered.
const BatchItem* FindBatchItem(const QString& Name);

// The value as it is written: a number for a number item. Throws std::invalid_argument with the
// message to show for an unknown item, a value that is no number or a discount above 1.
QVariant CheckBatchValue(const QString& ItemName, const QString& Value);

struct BatchEdit {
    QString StoreNo; // the count's store: the book's store when books are kept per store
    bool BookPerStore = true;
    bool QueueChanges = false; // several stores, or MUSTUPTBOOKREC "2"
    std::vector<int> BookIds;
};

// Sets one column of every listed book to Value (trimmed, bound), and moves a sent book's
// trans_flag from "1" to "2" as it is stored; with QueueChanges every change is queued for the
// other stores. All or nothing. Throws std::invalid_argument with the message to show for an
// unknown item, a value that is no number or a discount above 1, before anything is written.
void BatchUpdateBooks(db::Connection& Db, const BatchEdit& Edit, const QString& ItemName,
                      const QString& Value);

// Sets the status of every listed book of the store (and its server time) and of the store's
// customer-order lines of those books with a positive quantity. All or nothing.
void SetBooksStatus(db::Connection& Db, const QString& StoreNo, const std::vector<int>& BookIds,
                    int StatusKey);

struct BookPlace {
    int BookId = 0;
    int LibNo = 0;
    QString Position;
};
// Writes the listed shelf positions into the stock rows of the store; a book without a stock
// row in that warehouse is left alone. All or nothing.
void SetStockPositions(db::Connection& Db, const QString& StoreNo, const std::vector<BookPlace>& Places);

// --- stock-taking records ---

// Deletes exactly the given count lines (by row_id) of the store StoreNo, only those still of
// status Status when one is given: a list over every store deletes no other store's lines. One
// transaction; returns the number deleted.
int DeleteCountLines(db::Connection& Db, const QString& StoreNo, const std::vector<int>& RowIds,
                     const QString& Status);

// --- stock alert ---

struct LowLimit {
    QString StoreNo;
    int BookId = 0;
    int LibNo = 0;
    int Low = 0;
};
// Writes the low limits in list order (a book listed twice keeps its last limit); a book
// without a stock row in that warehouse stays without one. All or nothing.
void SetLowLimits(db::Connection& Db, const std::vector<LowLimit>& Limits);

} // namespace stock
