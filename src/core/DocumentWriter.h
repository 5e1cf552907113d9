#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace core {

// A header that another workstation changed (or deleted) since this one loaded it: its modify
// statement, guarded by the loaded sts_time, found no row. The text names who changed it.
class DocumentChangedError : public db::DbError {
public:
    explicit DocumentChangedError(const QString& text) : db::DbError(text) {}
};

// The condition of a modify statement that finds the row only while its sts_time is still the
// loaded one, nulls equal: append it with " and " to the key condition. Firebird keeps the time to
// 1/10 000 s, while both read paths (Qt's driver and our own statements) hand over whole
// milliseconds, cut off; so the stored time counts as unchanged while it lies within the loaded
// millisecond. Every check of a loaded sts_time (order headers, book card, conversions) uses it.
QString StsTimeUnchangedCondition(const QString& column = QStringLiteral("sts_time"),
                                  const QString& param = QStringLiteral("OLD_sts_time"));

// A row that another workstation's unfinished save holds, met while writing a document. busy names
// the row in the clerk's words ("书目“…”在 1 号仓的库存"); the text stays the engine's, so the
// conflict is recognised and retried like any other.
class RowBusyError : public db::DbError {
public:
    RowBusyError(const db::DbError& cause, const QString& busy)
        : db::DbError(cause.text(), cause.sql()), busy_(busy) {}
    const QString& busy() const { return busy_; }

private:
    QString busy_;
};

// The refusal of a save that could not have its rows within its attempts: what was busy, and that
// nothing was written. Thrown by DocumentWriter in place of the engine's conflict text.
class SaveBusyError : public db::DbError {
public:
    explicit SaveBusyError(const QString& text) : db::DbError(text) {}
};

// Which header row a save changes, for naming who changed it meanwhile.
struct HeaderChangeCheck {
    QString table; // wq_loading, wq_sell, ...; empty: no check
    QString storeNoField = QStringLiteral("store_no");
    QString orderNoField = QStringLiteral("order_no");
    // Who changed it: the first of these columns that holds a name.
    QStringList operatorFields{QStringLiteral("last_uptname"), QStringLiteral("operator")};
};

// One document to write. The datasets carry their update statements; their change logs are what
// gets written. effects runs in the same transaction after header and lines: the stock, cost,
// payment, source marks, change queue and log of the save, computed from the datasets (it may run
// more than once when the save is retried, so it keeps nothing of its own between runs).
// afterCommit runs once the data is in the database and the datasets show the saved state.
struct DocumentSave {
    db::Dataset* header = nullptr; // may be null for lines without a header (rental lines)
    db::Dataset* lines = nullptr;  // may be null for headers without lines (opening balances)
    std::function<void(db::Connection&)> effects;
    std::function<void()> afterCommit;
    HeaderChangeCheck headerCheck;
};

// The refusal text of a save whose rows stayed busy through every attempt, naming what was busy.
QString SaveBusyText(const db::DbError& e);

// Writes business documents atomically: header, lines and effects in one transaction on the
// datasets' connection; then commit, the datasets' commitUpdates, the after-commit action.
//
// A failure rolls everything back and leaves the datasets' change logs as they were, so the
// operator can save again and the document is booked once. A conflict with another workstation
// writing at the same moment (db::IsConcurrentWriteConflict) starts the whole save over after a short
// random pause, up to the attempts given, before the error reaches the operator. A header
// changed elsewhere since it was loaded throws DocumentChangedError.
//
// When the connection already has a transaction open, the document joins it: nothing is
// committed or retried here, and the datasets take the saved state (and afterCommit runs) when
// that transaction commits. Saves that write several documents at once run them inside
// db::RunInRetriedTransaction (db/RetriedTransaction.h).
class DocumentWriter {
public:
    // How long one attempt waits for a row another workstation's save holds: a save holds its rows
    // well under a second, so a longer wait means something else holds them, and the attempt gives
    // way (retried after a growing random pause) rather than waiting without end.
    static constexpr int kSaveLockTimeoutSeconds = 3;

    explicit DocumentWriter(int attempts = 5) : attempts_(attempts) {}

    void write(const DocumentSave& save);

    // How many attempts the last write took (1 without a conflict).
    int lastAttempts() const { return lastAttempts_; }

private:
    int attempts_;
    int lastAttempts_ = 0;
};

} // namespace core
