#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace exchange {

// Ends a run quietly after a routine has written its own failure lines to the memo; the
// window writes the exception's text as a last line.
class TransAbort : public std::runtime_error {
public:
    explicit TransAbort(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The connections one copy step works on, as the exchange window has them assigned: the source
// side (read, then flagged) and the destination side swap between upload and download, the
// local and remote ones never do.
struct TransSides {
    db::Connection* source = nullptr; // TQ_Temp, Qry_Trans
    db::Connection* desc = nullptr;   // TQ_Desc
    db::Connection* local = nullptr;  // TQ_Local, TQ_Store: this store's database
    db::Connection* remote = nullptr; // TQ_TempDesc: the other site
};

// A row of the other site's change queue a pass named and left unapplied, by its key and time.
struct NamedChange {
    QVariantMap key;
    QString time;
};

// What the per-table routines need of the window: the sides, the options and the memo.
struct TransContext {
    TransSides sides;
    QString ownStore;      // Gs_StoreNo
    QString publisher;     // Is_TransPublish: publisher mode when not empty
    QString downOrderBook; // Is_DownOrderBook
    std::function<void(const QString&)> report;
    // Rows written at the destination per transaction (their flags at the source follow in one).
    int rowsPerCommit = 500;
    // Called after each row written at the destination, before its flag: where a test changes
    // the source under a running copy or stops it.
    std::function<void()> rowWritten;
    // The orders a pass of this click named as clashes with the other site and left unsent: no
    // later pass of the click sends them another way. Null: none are kept track of.
    QSet<QString>* heldOrders = nullptr;
    // The titles and partners of this store's own a pass of this click named as clashes with the
    // other site's of their numbers: each is named once a click. Null: once a pass.
    QSet<QString>* namedClashes = nullptr;
    // The head's corrections, deletions and merges of titles, and its changes of partners, this store
    // keeps as its own that a pass of this click named: settled at the click's end, once its report stands,
    // so that a click that dies names them again. Null: settled with their batch.
    std::vector<NamedChange>* namedChanges = nullptr;
    // The titles a pass of this click took for the head's copies on weak evidence: named in one line at
    // the click's end. Null: each is named at once.
    QSet<int>* weakTitleCopies = nullptr;
    // The head's title card as its change download writes it (Is_DownBookInDisc, Is_DownBookInPrice):
    // "0" keeps this store's purchase discount (price). Read by every pass that may turn a kept
    // number into the head's copy.
    QString downBookInDisc = QStringLiteral("1");
    QString downBookInPrice = QStringLiteral("1");
};

} // namespace exchange
