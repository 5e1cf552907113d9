/*
 * Runs a select and serves its rows to a Qt view as a table model. Opening reads the first page
 * and, while rows may remain, keeps the running query in query_; further pages come from it, and
 * an empty query_ is what marks the list as complete. Rows are read before the view is told of
 * them, so a failed read leaves the model consistent. Captions, formatters and alignments are kept
 * by upper-case field name, apart from the rows, so they outlast a reopening, while marks and
 * local values go with the rows.
 */
#include "db/ResultList.h"

#include "db/Dataset.h"
#include "db/DbError.h"

#include <QSqlField>
#include <algorithm>
#include <climits>

namespace db {

namespace {

constexpr int kFirebirdChar = 452; // SQL_TEXT; the low bit only says whether it may be null

// Strips trailing blanks only: "AB  " becomes "AB", while " AB" keeps its leading blank.
QString rightTrimmed(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return n == text.size() ? text : text.left(n);
}

// Judges by the type held, not the content, so a string of digits is not a number here.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

ResultList::ResultList(QObject* parent) : QAbstractTableModel(parent) {}

ResultList::~ResultList() = default;

// Reads on from the query's current position, using shape_ and charFields_, which must already
// describe that query. finished turns true only when next() finds no row: a result of exactly 200
// rows read with a count of 200 leaves it false, and the end shows on the following call.
std::vector<ResultList::Row> ResultList::readRows(Query& query, int count, bool& finished) const {
    std::vector<Row> rows;
    // count may be INT_MAX when everything is wanted, so the space reserved up front is capped at
    // one page.
    rows.reserve(size_t(std::min(count, pageSize_)));
    const int n = shape_.count();
    finished = false;
    while (int(rows.size()) < count) {
        if (!query.next()) {
            finished = true;
            break;
        }
        Row row;
        row.values.reserve(n);
        for (int i = 0; i < n; ++i)
            row.values.append(query.value(i));
        for (int i : charFields_) {
            QVariant& v = row.values[i];
            // A null is left alone, since toString() would turn it into an empty string and lose
            // the difference.
            if (!v.isNull())
                v = rightTrimmed(v.toString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ResultList::open(const Connection& connection, const QString& sql, const QVariantMap& params) {
    try {
        openResult(connection, sql, params);
    } catch (const DbError& e) {
        if (!truncationFindsNothing_ || !e.isStringTruncation())
            throw;
        // No row can equal or contain a value longer than its column: the result is empty, with
        // the columns of the statement run with every parameter null (no value is too long for).
        QVariantMap nulls = params;
        for (auto it = nulls.begin(); it != nulls.end(); ++it)
            *it = QVariant();
        Query shapeOnly = connection.exec(sql, nulls);
        beginResetModel();
        shape_ = shapeOnly.record();
        charFields_.clear();
        rows_.clear();
        fieldByName_.clear();
        // Runs from last to first so that the first of several columns with the same name wins:
        // with ID at 0 and 3, 3 is stored and then overwritten by 0.
        for (int i = shape_.count() - 1; i >= 0; --i)
            fieldByName_.insert(shape_.fieldName(i).toUpper(), i);
        // No row of shapeOnly is read; with query_ empty, atEnd() is true and the view asks for no
        // further page.
        query_.reset();
        open_ = true;
        endResetModel();
    }
}

void ResultList::openResult(const Connection& connection, const QString& sql, const QVariantMap& params) {
    Query query = connection.exec(sql, params);
    // Everything of the new result is in hand before the grid hears of it, so a failure keeps
    // the former list.
    QSqlRecord shape = query.record();
    QList<int> charFields;
    for (int i = 0; i < shape.count(); ++i)
        if ((shape.field(i).typeID() & ~1) == kFirebirdChar)
            charFields.append(i);
    // readRows works from the members, so the new shape must be in place before it runs. The
    // locals now hold the former one, which the catch block swaps back.
    std::swap(shape_, shape);
    std::swap(charFields_, charFields);
    bool finished = false;
    std::vector<Row> rows;
    try {
        // The cursor of a caller's transaction closes with it: read it all now.
        rows = readRows(query, connection.inTransaction() ? INT_MAX : pageSize_, finished);
    } catch (...) {
        std::swap(shape_, shape);
        std::swap(charFields_, charFields);
        throw;
    }
    beginResetModel();
    rows_ = std::move(rows);
    fieldByName_.clear();
    for (int i = shape_.count() - 1; i >= 0; --i)
        fieldByName_.insert(shape_.fieldName(i).toUpper(), i);
    query_.reset();
    // Kept only while rows may remain; a finished query ends with this function.
    if (!finished)
        query_.emplace(std::move(query));
    open_ = true;
    endResetModel();
}

// The shape and the field names stay, so columnCount() and fieldIndex() still answer for the last
// result.
void ResultList::close() {
    beginResetModel();
    query_.reset();
    rows_.clear();
    open_ = false;
    endResetModel();
}

bool ResultList::loadNextPage() {
    if (!query_)
        return false;
    bool finished = false;
    std::vector<Row> rows = readRows(*query_, pageSize_, finished);
    if (finished)
        query_.reset(); // gives the statement and the read transaction back
    // Reached when the previous page ended exactly on the last row: the query is closed by now and
    // no empty insert is announced.
    if (rows.empty())
        return false;
    const int first = int(rows_.size());
    // Qt wants the last row inclusive: with 200 rows held and 50 read, the range is 200 to 249.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    for (Row& r : rows)
        rows_.push_back(std::move(r));
    endInsertRows();
    return true;
}

// Takes the rest in one read and clears query_ before telling the view, so the loop body runs at
// most once. Rows are only appended, so marks and local values already set stay.
void ResultList::loadAll() {
    while (query_) {
        bool finished = false;
        std::vector<Row> rows = readRows(*query_, INT_MAX, finished);
        query_.reset();
        if (rows.empty())
            return;
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        for (Row& r : rows)
            rows_.push_back(std::move(r));
        endInsertRows();
    }
}

QStringList ResultList::fieldNames() const {
    QStringList names;
    for (int i = 0; i < shape_.count(); ++i)
        names << shape_.fieldName(i);
    return names;
}

int ResultList::fieldIndex(const QString& name) const {
    return fieldByName_.value(name.toUpper(), -1);
}

// Out of range gives an invalid QVariant, which asString() and asInteger() turn into an empty
// string and 0. An unknown field name arrives as -1 and ends the same way.
QVariant ResultList::value(int row, int field) const {
    if (row < 0 || row >= int(rows_.size()) || field < 0 || field >= shape_.count())
        return {};
    return rows_[size_t(row)].values.at(field);
}

QVariant ResultList::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}

void ResultList::setValue(int row, const QString& field, const QVariant& value) {
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(rows_.size()) || f < 0)
        return;
    rows_[size_t(row)].values[f] = value;
    emit dataChanged(index(row, f), index(row, f));
}

void ResultList::setMark(int row, int mark) {
    if (row < 0 || row >= int(rows_.size()))
        return;
    rows_[size_t(row)].mark = mark;
    // The mark belongs to the whole row, so all its columns are announced, with only the mark's
    // role as changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {MarkRole});
}

int ResultList::mark(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].mark : 0;
}

// Rows follow the order given: an index listed twice is copied twice, one out of range is skipped,
// and marks are not carried over.
void ResultList::copyRows(Dataset& target, const std::vector<int>& rows) const {
    QList<QVariantList> values;
    for (int r : rows)
        if (r >= 0 && r < int(rows_.size()))
            values.append(rows_[size_t(r)].values);
    target.openRows(shape_, values);
}

void ResultList::setCaption(const QString& field, const QString& caption) {
    // Stored even when the current result lacks the field, so a caption may be set before opening.
    captions_.insert(field.toUpper(), caption);
    const int f = fieldIndex(field);
    if (f >= 0)
        emit headerDataChanged(Qt::Horizontal, f, f);
}

void ResultList::setDisplayFormatter(const QString& field, DisplayFormatter formatter) {
    formatters_.insert(field.toUpper(), std::move(formatter));
}

void ResultList::setAlignment(const QString& field, Qt::Alignment alignment) {
    // Vertical bits are dropped because data() adds its own centring; passing 0 brings back the
    // default by value type.
    alignments_.insert(field.toUpper(), alignment & Qt::AlignHorizontal_Mask);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1),
                         {Qt::TextAlignmentRole});
}

Qt::Alignment ResultList::alignment(int column) const {
    if (column < 0 || column >= shape_.count())
        return {};
    return alignments_.value(shape_.fieldName(column).toUpper());
}

QString ResultList::displayText(int row, int field) const {
    return formatValue(field, value(row, field));
}

QString ResultList::formatValue(int field, const QVariant& v) const {
    auto it = formatters_.find(shape_.fieldName(field).toUpper());
    // The formatter comes before the null check, so it receives nulls too and can give them a
    // text. An empty function falls through to the default forms.
    if (it != formatters_.end() && *it)
        return (*it)(v);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

int ResultList::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent must get 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shape_.count();
}

QVariant ResultList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = alignment(index.column());
        if (!a)
            a = isNumber(value(index.row(), index.column())) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant(a | Qt::AlignVCenter);
    }
    case MarkRole:
        return rows_[size_t(index.row())].mark;
    default:
        return {};
    }
}

QVariant ResultList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= shape_.count())
        return {};
    const QString name = shape_.fieldName(section);
    return captions_.value(name.toUpper(), name);
}

bool ResultList::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && query_.has_value();
}

void ResultList::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    // Called by the grid as it scrolls, where an exception has nowhere to go: the list stops
    // growing and says why.
    try {
        loadNextPage();
    } catch (const DbError& e) {
        // Makes canFetchMore() false, so the view does not keep asking for the page that failed.
        query_.reset();
        emit loadFailed(e.text());
    }
}

// Reads the first row only. A total that is null still gets its key, so a missing key means there
// was no row or no such column; of two columns with the same name, the later one wins.
QVariantMap ReadTotals(const Connection& connection, const QString& sql, const QVariantMap& params) {
    Query q = connection.exec(sql, params);
    QVariantMap totals;
    if (!q.next())
        return totals;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        totals.insert(r.fieldName(i).toUpper(), q.value(i));
    return totals;
}

} // namespace db
