#pragma once

#include <QString>
#include <optional>

namespace masterdata {

// The database work of folding a duplicate record (the merged one) into the record that stays
// (the kept one). Each merge is one transaction on the main connection: every rewrite, the
// stock moves, the optional delete, the change queue and the log entry commit together or not
// at all. Every value is bound; each table is rewritten by one set-based statement.

// A book as the merge window shows it.
struct MergeBookInfo {
    int id = 0;
    QString name;
    QString publish;
    QString isbn;
    double price = 0;
};

// The book of the store with the typed id (trimmed); nothing for an unknown id or a text that
// is not a number.
std::optional<MergeBookInfo> FindMergeBook(const QString& StoreNo, const QString& IdText);

struct BookMergeRequest {
    QString StoreNo;
    int ReplBookId = 0; // the merged book
    int BookId = 0;     // the kept book
    bool DeleteMerged = true;
    // Lines, stock and pictures of the current store only (one store, book ids per store, or
    // costing per store); otherwise those of every store.
    bool CurrentStoreOnly = true;
    // Queue the merge for the other stores (several stores sharing book ids, chain-wide costing).
    bool QueueForStores = false;
    // The change-queue kind of that row: "4" (a merge) for the merge window; the catalogue
    // maintenance queues its folds as "2".
    QString QueueKind = QStringLiteral("4");
    // Whether the merge is written to the operation log (the maintenance routine writes none).
    bool WriteLog = true;
};

// Whether the lines and stock of one store only are rewritten: one store, book ids per store
// (MULTIBOOKIDTYPE "0": another store's book of the same id is another book), or costing per
// store (CAL_MONEYPFUSESTORENO "1").
bool MergeInCurrentStoreOnly(int StoreCnt, const QString& MultiBookIdType,
                             const QString& CalMoneyPfUseStoreNo);

// Folds the merged book into the kept one. The merged book's stock moves to the kept book,
// store by store and warehouse by warehouse, before any stock row is deleted: added to the kept
// book's row of the same store and warehouse, or a new row where the kept book has none. A
// merged book that stays keeps rows of zero, so no copy is counted twice. Purchase and sales
// lines take the kept book's id, name, publisher and ISBN (their prices stay); stock-taking
// lines, cost detail rows and temporary-order lines take its id; pictures and texts move where
// the kept book has none of that kind. With DeleteMerged the merged book, its stock rows and its
// remaining pictures go. Then the queue rows and the log entry. Returns false, with nothing
// written, when either book is not (or no longer) in the store; throws db::DbError, rolled back,
// on a database error.
bool MergeBooks(const BookMergeRequest& Request);

// Whether the partner of the store has the kind ("C" customer, "P" supplier).
bool PartnerHasKind(const QString& StoreNo, int Id, const QString& CType);

struct PartnerMergeRequest {
    QString StoreNo;
    QString CType; // "C" customer, "P" supplier
    int ReplClientId = 0;
    int ClientId = 0;
    bool DeleteMerged = true;
};

// Folds the merged partner into the kept one within the store: the documents and lines of the
// kind (purchase for suppliers, sales for customers), vouchers, prepayments, memos and
// temporary-order lines name the kept partner; with DeleteMerged the merged partner row goes
// (only when it is of the kind); then the log entry. Returns false, with nothing written, when
// either partner is not one of the kind in the store.
bool MergePartners(const PartnerMergeRequest& Request);

// Renames the merged publisher to the kept one in every store's books (marked for sending) and
// lines, and with RenameCodes in the publisher list, then logs it.
void MergePublishers(const QString& ReplPublish, const QString& Publish, bool RenameCodes);

} // namespace masterdata
