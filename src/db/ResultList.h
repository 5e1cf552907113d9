#pragma once

#include "db/Connection.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {

class Dataset;

// A read-only query result shown in a grid, read page by page as the grid scrolls: a list over
// a million stock rows costs one page until the clerk scrolls. The cursor stays open on the
// connection's shared read-committed, read-only read transaction, which waits for nothing and
// holds back no garbage collection. Opened inside a transaction of the caller, whose end would
// close the cursor, the result is read at once.
//
// Loaded rows may carry a local mark and local values (a changed quantity shown beside the
// stored rows); neither is ever written back. Totals over the whole result come from their own
// aggregate statement (ReadTotals, or TotalsReader beside the window), never from the loaded rows.
class ResultList : public QAbstractTableModel {
    Q_OBJECT
public:
    using DisplayFormatter = std::function<QString(const QVariant&)>;
    static constexpr int kDefaultPageSize = 200;
    // The role under which data() gives a row's local mark.
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit ResultList(QObject* parent = nullptr);
    ~ResultList() override;

    void setPageSize(int rows) { pageSize_ = rows > 0 ? rows : kDefaultPageSize; }
    int pageSize() const { return pageSize_; }

    // Runs the select and loads its first page; the rows of the former result are dropped. A
    // failing statement throws DbError and leaves the former result as it was.
    void open(const Connection& connection, const QString& sql, const QVariantMap& params = {});
    void close();
    // A search box may hold more text than its column: with this set, the engine's truncation
    // error opens an empty result with the statement's columns instead of being thrown.
    void setTruncationFindsNothing(bool on) { truncationFindsNothing_ = on; }
    bool isOpen() const { return open_; }
    // Every row of the result is loaded.
    bool atEnd() const { return !query_.has_value(); }
    int loadedCount() const { return int(rows_.size()); }
    // Loads the next page; false when there was nothing more to load.
    bool loadNextPage();
    // Loads every row not loaded yet (for work over the whole list: pick all, delete all).
    void loadAll();

    // --- fields and values of loaded rows ---
    const QSqlRecord& shape() const { return shape_; }
    int fieldCount() const { return shape_.count(); }
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when missing
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QString asString(int row, const QString& field) const { return value(row, field).toString(); }
    int asInteger(int row, const QString& field) const { return value(row, field).toInt(); }
    double asFloat(int row, const QString& field) const { return value(row, field).toDouble(); }

    // A local value for one field of a loaded row, shown in place of the stored one.
    void setValue(int row, const QString& field, const QVariant& value);
    // A local mark of a loaded row (0: none).
    void setMark(int row, int mark);
    int mark(int row) const;

    // An in-memory dataset with this result's fields, holding the given loaded rows (their
    // local values included), for routines that read a current record.
    void copyRows(Dataset& target, const std::vector<int>& rows) const;

    // --- display ---
    void setCaption(const QString& field, const QString& caption);
    void setDisplayFormatter(const QString& field, DisplayFormatter formatter);
    // The horizontal alignment of a field's cells; without one numbers align right, the rest left.
    void setAlignment(const QString& field, Qt::Alignment alignment);
    Qt::Alignment alignment(int column) const; // horizontal part, as set (0 when none is set)
    QString displayText(int row, int field) const;
    // How a value would show in a field's cells, whether or not a row holds it.
    QString formatValue(int field, const QVariant& value) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Reading a further page as the grid scrolled failed; the list keeps what it had loaded.
    void loadFailed(const QString& message);

private:
    struct Row {
        QVariantList values;
        int mark = 0;
    };
    // Reads up to count rows of the open cursor; closes it after the last row.
    void openResult(const Connection& connection, const QString& sql, const QVariantMap& params);
    std::vector<Row> readRows(Query& query, int count, bool& finished) const;

    std::optional<Query> query_;
    QSqlRecord shape_;
    QList<int> charFields_; // CHAR columns come back blank-padded
    QHash<QString, int> fieldByName_;
    std::vector<Row> rows_;
    QHash<QString, QString> captions_; // upper-case field name -> caption
    QHash<QString, DisplayFormatter> formatters_;
    QHash<QString, Qt::Alignment> alignments_; // upper-case field name -> horizontal alignment
    int pageSize_ = kDefaultPageSize;
    bool open_ = false;
    bool truncationFindsNothing_ = false;
};

// The one row of an aggregate statement, by upper-case column name; empty when it gives no row.
QVariantMap ReadTotals(const Connection& connection, const QString& sql, const QVariantMap& params = {});

} // namespace db
