#pragma once

#include "db/DatasetRows.h"
#include "db/NumberRange.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace db {

class Connection;

// Where a row stands against the database since it was loaded or last committed.
enum class RowStatus { Unchanged, Inserted, Modified, Deleted };

// The statements that write a dataset's changes back. In each, ":name" (or ":NEW_name") is
// the row's current value of field name, ":OLD_name" its value as loaded; any other parameter
// takes the dataset's query parameter of that name. Names match without regard to case.
struct UpdateSql {
    QString insertSql;
    QString modifySql;
    QString deleteSql;
};

// A query result held wholly in memory with a current record, edits kept in a change log and
// written back later through update statements, and sums over its rows: the cached dataset
// that every window keeps its header and lines in.
//
// Positions: recNo() counts from 1 as the toolkit's RecNo does (0 when empty); currentRow()
// and the row arguments of the views count from 0. Deleted rows are gone from the visible
// rows at once and wait in the change log until the changes are committed.
//
// Events are plain function members (BeforePost, AfterScroll, ...). An event that throws
// (db::Abort for a validation that has already shown its message) cancels the operation it
// guards: the record stays as it was and the exception reaches the caller.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(Dataset&)>;
    using DisplayFormatter = std::function<QString(const QVariant&)>;

    explicit Dataset(QObject* parent = nullptr);
    explicit Dataset(const QString& connectionName, QObject* parent = nullptr);
    ~Dataset() override;

    // --- connection and query ---
    // The connection is looked up by name when the dataset needs it (default "WQbase").
    void setConnectionName(const QString& name) { connectionName_ = name; }
    const QString& connectionName() const { return connectionName_; }
    Connection& connection() const; // throws DbError when no connection has that name

    void setSql(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    // Replaces a parameter of the same name in any letter case.
    void setParam(const QString& name, const QVariant& value);
    const QVariantMap& params() const { return params_; }
    // Every parameter at once, the previous ones dropped.
    void setParams(const QVariantMap& params) { params_ = params; }

    void open();  // loads every row; a no-op when open
    void close(); // drops rows, fields and change log
    bool isOpen() const { return state_ != State::Inactive; }
    // Reloads from the database, staying on the same position as far as the rows reach. Throws
    // when changes are pending: reloading would drop them unseen.
    void refresh();
    // Replaces the rows of the open dataset with rows read elsewhere (a peer's answer): each
    // row's values stand in the order of columns, matched to the fields by name without regard
    // to case; fields the columns lack stay null, columns the fields lack are ignored. Values
    // are stored as their field's type (ISO text for date-times). The rows count as loaded.
    void replaceRows(const QStringList& columns, const QList<QVariantList>& rows);
    // Opens the dataset without a statement: the fields of shape, the given rows (values in
    // field order) as loaded.
    void openRows(const QSqlRecord& shape, const QList<QVariantList>& rows);

    // With cached updates (the default) changes wait in the change log for applyUpdates().
    // Without, each post and delete writes its row at once through the update statements (in
    // the caller's transaction when one is open) and the row counts as saved.
    void setCachedUpdates(bool on) { cachedUpdates_ = on; }
    bool cachedUpdates() const { return cachedUpdates_; }

    // --- fields (known once open) ---
    int fieldCount() const { return int(fields_.size()); }
    QStringList fieldNames() const;
    QString fieldName(int field) const { return fields_.at(field).name; }
    QMetaType fieldType(int field) const { return fields_.at(field).type; }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when missing
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // --- navigation ---
    // Moving with an edit pending posts it first; a failed post leaves the position alone.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recNo() const { return current_ + 1; }
    void setRecNo(int recNo) { setCurrentRow(recNo - 1); }
    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    int recordCount() const { return int(rows_.size()); } // the visible rows, a row being inserted included
    bool isEmpty() const { return rows_.empty(); }
    // Moves to the first row whose field equals the value (compared as the field's type).
    bool locate(const QString& field, const QVariant& value);

    // --- values of the current record (null on an empty dataset) ---
    // An unknown field name throws DbError naming it.
    QVariant value(const QString& field) const { return value(requireField(field)); }
    QVariant value(int field) const;
    QString asString(const QString& field) const;
    int asInteger(const QString& field) const { return value(field).toInt(); }
    double asFloat(const QString& field) const { return value(field).toDouble(); }
    QDateTime asDateTime(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    // The value before the changes not yet committed (loaded or last committed); null for a
    // row inserted since.
    QVariant oldValue(const QString& field) const;
    // Starts an edit on a browsed record (an insert on an empty dataset). The value is stored
    // as the field's type; text that does not convert throws DbError.
    void setValue(const QString& field, const QVariant& value) { setValue(requireField(field), value); }
    void setValue(int field, const QVariant& value);

    // Any row, for views.
    QVariant valueAt(int row, int field) const { return rows_.at(size_t(row))->values.at(field); }
    RowStatus rowStatus(int row) const { return rows_.at(size_t(row))->status; }
    RowStatus rowStatus() const; // of the current record
    // The value of any row before the changes not yet committed, as oldValue() gives it for the
    // current record; null for a row inserted since.
    QVariant oldValueAt(int row, int field) const;

    // How a field's value shows as text in a grid; a field without a formatter shows the value
    // plainly (dates as yyyy/MM/dd, binary data as "(BLOB)").
    void setDisplayFormatter(const QString& field, DisplayFormatter formatter);
    QString displayText(int row, int field) const;
    // How a value would show in a field's cells, whether or not a row holds it.
    QString formatValue(int field, const QVariant& value) const;

    // --- editing ---
    State state() const { return state_; }
    void append(); // a new record after the last one, current, in Insert state
    void insert(); // a new record before the current one
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current record

    // --- change log ---
    bool updatesPending() const;
    // Deleted rows waiting in the change log, with their values as loaded.
    int deletedCount() const { return int(removed_.size()); }
    QVariant deletedValue(int index, const QString& field) const;
    // Back to the rows as loaded or last committed, in their order then.
    void cancelUpdates();
    // The changes count as saved: old values become the current ones, deleted rows go.
    void commitUpdates();

    // --- writing back ---
    void setUpdateSql(const UpdateSql& sql);
    const UpdateSql& updateSql() const { return updateSql_; }
    // Generates the statements for a dataset over one table: insert every field, modify every
    // field, and find the row by the old values of the key fields.
    void setUpdateTable(const QString& table, const QStringList& keyFields);
    // Runs the change log in the order the rows were first changed, on the dataset's
    // connection, joining the caller's transaction when one is open. A modify or delete that
    // finds no row throws DbError, as does any database error. The log stays as it was: the
    // caller commits it (commitUpdates) once its transaction has committed.
    void applyUpdates();

    // --- aggregates over the visible posted rows (the record being edited counts as it was
    // before the edit); null when no row has a value ---
    QVariant sum(const QString& field) const;
    // "sum(f)" or "sum(a)/sum(b)"; a ratio with a null or zero denominator is null.
    void addAggregate(const QString& name, const QString& expression);
    QVariant aggregate(const QString& name) const;

    // --- events ---
    Event BeforePost;
    Event AfterPost;
    Event BeforeDelete;
    Event AfterDelete;
    Event OnNewRecord; // fills the defaults of a new record
    Event BeforeScroll;
    Event AfterScroll;
    // A value of the current record changed through setValue (the field's OnChange): the field's
    // index. Handlers may set other fields of the same record.
    std::function<void(Dataset&, int)> OnFieldChange;

signals:
    void aboutToReset();
    void reset(); // opened, closed, reloaded or changes cancelled: everything may differ
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Rows first..last changed at once (a save stamping its lines): said once for all of them.
    void rowsChanged(int first, int last);
    void currentChanged(int row);
    void stateChanged(db::Dataset::State state);

private:
    struct Field {
        QString name;
        QString key; // upper case, for lookups
        QMetaType type;
        int maxChars = 0; // text columns: the most characters the column holds; 0 when unknown
        NumberRange range = AnyFiniteNumber(); // numeric columns: the values the column holds
    };
    struct Row {
        QList<QVariant> values;
        QList<QVariant> old; // filled when the row is first changed
        RowStatus status = RowStatus::Unchanged;
        quint64 changeSeq = 0; // order of the first change since the last commit
        int baseOrder = 0;     // position in the last committed state
    };
    struct Aggregate {
        QString name;
        QString numerator;
        QString denominator; // empty for a plain sum
    };
    class Writer;

    int requireField(const QString& name) const;
    static std::vector<Field> fieldsOf(const QSqlRecord& record, QList<int>& charFields);
    void setFields(std::vector<Field> fields);
    void requireOpen() const;
    Row* currentRecord() const { return current_ >= 0 ? rows_[size_t(current_)].get() : nullptr; }
    void checkBrowseMode();
    void setState(State state);
    void load(int keepRow);
    void takeRows(std::vector<std::unique_ptr<Row>> rows, int keepRow);
    void scrollTo(int row);
    void addRecord(int row);
    void discardEdit();
    QVariant coerce(int field, const QVariant& value) const;
    QSqlRecord emptyRecord() const;
    void checkLengths(const Row& row) const;
    // The longest text a field may hold; 0 when unlimited or unknown.
public:
    int maxLength(const QString& field) const;

private:
    const QList<QVariant>* postedValues(int row) const;
    QVariant sumOf(int field) const;
    void markChanged(Row& row, RowStatus status, const QList<QVariant>& before);
    void writeNow(const QList<QVariant>& values, const QList<QVariant>& old, RowStatus kind);
    UpdateSql effectiveUpdateSql() const;
    void fire(const Event& event) {
        if (event)
            event(*this);
    }

    QString connectionName_;
    QString sql_;
    QVariantMap params_;
    bool cachedUpdates_ = true;

    std::vector<Field> fields_;
    QHash<QString, int> fieldByName_;             // upper-case name -> index
    QHash<QString, DisplayFormatter> formatters_; // upper-case field name -> formatter

    // Deleting a run of rows, in the middle as at the top, costs the same per row however many
    // rows there are (see DatasetRows).
    DatasetRows<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<Row>> removed_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = State::Inactive;
    QList<QVariant> editBackup_; // the record before the pending edit
    int returnRow_ = -1;         // where a cancelled insert goes back to
    quint64 nextSeq_ = 1;

    UpdateSql updateSql_;
    QString updateTable_;
    QStringList updateKeys_;
    std::vector<Aggregate> aggregates_;
};

// Applies the datasets in order in one transaction on their connection, then commits the
// change logs once that transaction commits. When the caller has a transaction open, the
// work joins it and the logs are committed when the caller commits; a rollback keeps them.
// On failure the transaction is rolled back (when it is this routine's own), every change
// log stays as it was and the error is re-thrown.
void ApplyUpdatesInTransaction(std::initializer_list<Dataset*> datasets);

} // namespace db
