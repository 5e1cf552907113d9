#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Dataset;
}

namespace masterdata {

// The update statements of the book card's record: insert, and a modify that finds no row when
// another workstation saved the book since it was loaded (sts_time compared null-safely).
void SetBookUpdateSql(db::Dataset& Book);

// What a save writes besides the record.
struct BookSaveExtras {
    int OpeningLibNo = 1;     // the warehouse of a new book's opening stock (Gi_LibNo)
    bool QueueChange = false; // a changed book is queued for the other stores
    // The texts 目录, 内容概要, 前言 (btype "1", "2", "3"); an empty one leaves a stored text alone.
    QStringList Texts;
};

// Writes the posted record of Book (an insert or a change) in one transaction with its opening
// stock (new book) or its change-queue rows (changed book) and its texts, then commits the
// record's change log. Any failure rolls everything back, leaves the change log as it was and
// throws: a db::DbError, or BookChangedElsewhere when another workstation saved the book since
// it was loaded.
void SaveBookRecord(db::Dataset& Book, const BookSaveExtras& Extras);

struct BookChangedElsewhere {
    QString Operator; // who saved it last; empty when the book is gone
};

// Deletes a book of a store in one transaction: the book row, its stock rows (only this store's
// when book ids are per store, MULTIBOOKIDTYPE "0"; every store's with shared ids), its
// stock-taking lines, the log entry, the delete queued for the other stores, and the online
// store's own delete row when UseNetStore. Throws and rolls back on any failure.
void DeleteBookRecord(const QString& StoreNo, int BookId, const QString& Isbn, bool UseNetStore);

// The texts of a book as the card shows them ("1" 目录, "2" 内容概要, "3" 前言).
QString LoadBookText(const QString& StoreNo, int BookId, const QString& BType);

} // namespace masterdata
