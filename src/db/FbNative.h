#pragma once

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

class QSqlDatabase;

// A thin layer over the Firebird client's C interface, for the two things Qt's driver cannot do:
// keep a statement prepared across transactions (its statements belong to the transaction they
// first ran in), and start a transaction with options of our own (its transactions are snapshots
// that wait for locks without limit).
namespace db::fb {

// fbclient's handle type (FB_API_HANDLE); kept here so callers need not include ibase.h.
using Handle = unsigned int;

// The attachment of an open QIBASE connection; 0 for any other driver.
Handle attachmentOf(const QSqlDatabase& database);

// Asks the engine to stop what the attachment is running now; the running call then fails with
// "operation cancelled". Safe from any thread while the attachment is open.
void cancelOperation(Handle attachment);
// From the attachment's own thread: a cancel request still pending no longer fails the calls
// that follow (the statement and the attachment still have to be freed).
void ignoreCancel(Handle attachment);

// A transaction started by the project itself; rolled back unless committed.
class Transaction {
public:
    enum class Kind {
        // Sees what others committed, never writes, and never waits: Firebird counts such a
        // transaction as committed from the start, so it may stay open without holding back the
        // garbage collection.
        ReadCommittedReadOnly,
        // A snapshot for writing that waits for a row lock: at most lockTimeoutSeconds when that
        // is above 0, else until the lock is free.
        Snapshot,
    };
    Transaction(Handle attachment, Kind kind, int lockTimeoutSeconds = 0);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return handle_ != 0; }
    Handle* handle() { return &handle_; }
    qint64 ageMs() const { return started_.elapsed(); }
    qint64 lockTimeoutMs() const { return lockTimeoutMs_; }

private:
    Handle handle_ = 0;
    qint64 lockTimeoutMs_ = 0;
    QElapsedTimer started_;
};

// One natively prepared statement. It may run in any transaction of its attachment; its
// parameters are positional ("?"), bound from QVariants by the types the server describes.
class Statement {
public:
    // Prepares sql (positional parameters); shownSql is what an error names. Throws DbError.
    Statement(Handle attachment, Transaction& transaction, const QString& sql, const QString& shownSql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // A plain select (not "with lock"): the kind the shared read transaction can run.
    bool isPlainSelect() const;
    bool returnsRows() const { return !columns_.empty(); }

    // Binds values (a null QVariant binds SQL null) and runs the statement. Throws DbError.
    void execute(Transaction& transaction, const QVariantList& values);
    // The next row; false after the last. Throws DbError when fetching failed.
    bool fetch();
    void closeCursor();
    bool active() const { return active_; }

    QVariant value(int column) const;
    int indexOf(const QString& column) const;
    QSqlRecord record() const;
    int rowsAffected();

private:
    struct Column;
    QVariant read(int column) const;
    bool lockStillHeld(const intptr_t* status, qint64 waitedMs, qint64 timeoutMs) const;
    void bind(int index, const QVariant& value, Transaction& transaction);

    Handle attachment_ = 0;
    Handle statement_ = 0;
    Handle* transaction_ = nullptr; // the transaction the statement last ran in (blobs are read there)
    int type_ = 0;
    QString shownSql_;
    struct Area;
    struct Described {
        short sqltype; // without the nullable bit
        short scale;
        short subtype;
        short length;
    };
    std::vector<Described> params_; // as the server described them; binding changes the area
    std::unique_ptr<Area> in_;
    std::unique_ptr<Area> out_;
    std::vector<Column> columns_;
    QVariantList row_;
    mutable QSqlRecord shape_; // the columns without values, built on first use
    bool cursorOpen_ = false;
    bool procedureRowPending_ = false;
    bool onRow_ = false;
    bool active_ = false;
};

} // namespace db::fb
