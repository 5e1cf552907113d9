#pragma once

#include <QString>

namespace core {

// What a row of the change queue jx_uptbooklist tells the other stores (column ctype).
enum class ChangeQueueKind {
    BookChanged,     // "0"
    BookDeleted,     // "1"
    BooksMerged,     // "4": book_id went into repl_book_id
    PartnerChanged,  // "5": book_id holds the partner id
    PartnerDeleted,  // "6"
    RecommendedBook, // "A"
};

// The ctype text of a kind.
QString ChangeQueueKindCode(ChangeQueueKind Kind);
// The kind of a ctype text. "2" is an older caller's word for a changed book and reads as
// BookChanged; any other unknown text throws std::invalid_argument.
ChangeQueueKind ChangeQueueKindFromCode(const QString& Code);

// Queues a change of a book (or partner) for every store of the chain, the own store included,
// so the exchange sends it everywhere. A deletion first drops the book's waiting change and
// delete rows of all stores: the delete supersedes them. ReplBookId is the surviving book of a
// merge, 0 otherwise.
//
// StoreNo is accepted for the callers' sake and not used: every store is queued. Runs on WQdb,
// inside the caller's transaction when one is open; one statement per step, not one per store.
void QueueBookChange(const QString& StoreNo, int BookId, ChangeQueueKind Kind, int ReplBookId = 0);
// The same with the ctype text as given; a deletion ("1") drops the waiting rows first.
void QueueBookChangeCode(const QString& StoreNo, int BookId, const QString& Ctype, int ReplBookId = 0);

} // namespace core
