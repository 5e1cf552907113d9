/*
 * Keeps the rows of one SQL result in memory with a current row, lets callers browse and edit
 * them, and writes the changes back through insert, update and delete statements. Loading builds
 * fields and rows aside and swaps them in at the end; an edit changes the row itself, with
 * editBackup_ holding its last posted values. post either writes the row at once or, with cached
 * updates, enters it in a change log ordered by changeSeq. applyUpdates replays that log in a
 * transaction, but only commitUpdates clears it, so a failed save can be repeated. Cursor movement
 * posts an open edit first and can therefore write and throw.
 */
#include "db/Dataset.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "db/Transaction.h"
#include "db/TypedNumber.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace db {

namespace {

// Firebird's CHAR (SQL_TEXT); the low bit of the type only says whether it may be null.
constexpr int kFirebirdChar = 452;
// VARCHAR gets a length limit as CHAR does, but load trims only CHAR, the type the server pads
// with blanks to its full width.
constexpr int kFirebirdVarchar = 448;
constexpr int kFirebirdSmallint = 500;
constexpr int kFirebirdInteger = 496;
constexpr int kFirebirdBigint = 580;
// The connection's character set is UTF8, in which the driver reports four bytes per character.
constexpr int kBytesPerChar = 4;

// Strips blanks only, not tabs or line ends, since padding consists of blanks. Text without any at
// its end comes back as the same shared string, with nothing copied.
QString rightTrimmed(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return n == text.size() ? text : text.left(n);
}

// Judges the type in which the driver delivers the value, not the storage type: a scaled column
// that arrives as a double is not integral here. coerce chooses its number reader by this and
// sumOf its accumulator.
bool isIntegral(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumeric(QMetaType type) {
    return isIntegral(type) || type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

// What a numeric column holds: by Firebird's storage type where the driver tells it (integers of
// 16, 32 or 64 bits, scaled for numeric and decimal columns), else by the value type.
NumberRange rangeOf(QMetaType type, int sqlType, int scale) {
    // The storage type goes first because a scaled column may be delivered as a double, which says
    // nothing of its limits: a 16-bit column with two decimals ends at 327.67.
    switch (sqlType) {
    case kFirebirdSmallint:
        return ScaledRange(16, scale);
    case kFirebirdInteger:
        return ScaledRange(32, scale);
    case kFirebirdBigint:
        return ScaledRange(64, scale);
    default:
        break;
    }
    // Reached for any other type id, such as a floating column or a column of another driver, so
    // the width has to come from the value type.
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return IntegerRange(16);
    case QMetaType::Int:
    case QMetaType::UInt:
        return IntegerRange(32);
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return IntegerRange(64);
    default:
        return AnyFiniteNumber();
    }
}

// Null equals only null; otherwise the values compare as Qt compares them (numbers by value).
bool sameValue(const QVariant& a, const QVariant& b) {
    // A null number variant still carries its type's default value, so a bare == could take a null
    // quantity for 0. Testing null first keeps clearing a cell and typing 0 two different changes.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

// post compares a row with its backup this way, so a value changed and then typed back counts as
// no change and nothing is written.
bool sameValues(const QList<QVariant>& a, const QList<QVariant>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i]))
            return false;
    return true;
}

QString statementKind(RowStatus kind) {
    switch (kind) {
    case RowStatus::Inserted:
        return QStringLiteral("插入");
    case RowStatus::Modified:
        return QStringLiteral("修改");
    default:
        return QStringLiteral("删除");
    }
}

} // namespace

// Runs update statements for rows of one dataset through its connection, so that they run in
// whichever transaction is open there (Qt's or the connection's own native one, which a statement
// on the driver's handle would not join) and stay prepared there: each statement's parameters are
// resolved to fields once, so applying many lines costs one execute each.
class Dataset::Writer {
public:
    // Takes the update statements once and keeps references to the dataset and its connection, so
    // a Writer must not outlive either. The callers make one for each save and drop it before they
    // commit.
    explicit Writer(const Dataset& dataset)
        : dataset_(dataset), connection_(dataset.connection()), sql_(dataset.effectiveUpdateSql()) {
        if (!connection_.connected())
            throw DbError(QStringLiteral("数据库未连接"));
    }

    // Finds the statement for the kind of change, gathers its parameters from the row's new and
    // old values, and runs it. The kind must be Inserted, Modified or Deleted.
    void write(const QList<QVariant>& values, const QList<QVariant>& old, RowStatus kind) {
        Statement& s = statement(kind);
        QVariantMap bound;
        // The values are bound by name, so a name that occurs more than once in the statement is
        // simply stored again with the same value.
        for (qsizetype i = 0; i < s.params.size(); ++i)
            bound.insert(s.parsed.paramNames[i], s.params[i].of(values, old));
        Query query = connection_.exec(s.text, bound);
        // A key that matches nothing must not pass for a saved row: the throw keeps the caller
        // from reaching its commit. Only a count of exactly 0 is a miss, so a negative count
        // passes. Inserts are not tested.
        if (kind != RowStatus::Inserted && query.numRowsAffected() == 0)
            throw DbError(kind == RowStatus::Modified
                              ? QStringLiteral("要修改的记录在数据库中已不存在或已被他人修改")
                              : QStringLiteral("要删除的记录在数据库中已不存在或已被他人修改"),
                          s.text);
    }

private:
    // Where one statement parameter gets its value: a column of the row as it is now, the same
    // column as it was before, or a query parameter of the dataset, whose value is copied when the
    // statement is compiled.
    struct Param {
        enum Source { New, Old, Query } source;
        int field = -1;
        QVariant value;
        QVariant of(const QList<QVariant>& values, const QList<QVariant>& old) const {
            switch (source) {
            case New:
                return values.at(field);
            case Old:
                // An inserted row has no old values, so an OLD_ parameter in an insert statement
                // becomes null instead of indexing an empty list.
                return old.isEmpty() ? QVariant() : old.at(field);
            case Query:
                break;
            }
            return value;
        }
    };
    // One of the three statements, with params running parallel to parsed.paramNames: entry i of
    // one belongs to entry i of the other.
    struct Statement {
        QString text;
        ParsedSql parsed;
        QList<Param> params;
        bool compiled = false;
    };

    // Compiles a statement the first time its kind is needed. A dataset without a delete statement
    // can thus still save inserts and modifications; the missing text is reported only when a row
    // of that kind comes up.
    Statement& statement(RowStatus kind) {
        Statement& s = statements_[kind == RowStatus::Inserted ? 0 : kind == RowStatus::Modified ? 1 : 2];
        if (s.compiled)
            return s;
        s.text = kind == RowStatus::Inserted   ? sql_.insertSql
                 : kind == RowStatus::Modified ? sql_.modifySql
                                               : sql_.deleteSql;
        if (s.text.trimmed().isEmpty())
            throw DbError(QStringLiteral("数据集没有设置%1语句，无法保存").arg(statementKind(kind)));
        s.parsed = parseNamedParams(s.text);
        for (const QString& name : s.parsed.paramNames)
            s.params.append(resolve(name, s.text));
        s.compiled = true;
        return s;
    }

    // Tries the whole name as a field, then an OLD_ or NEW_ prefix, then the dataset's query
    // parameters. With a field ID, :ID and :NEW_ID give the new value and :OLD_ID the old one. A
    // column really called OLD_ID wins over the prefix, and a field wins over a query parameter of
    // the same name.
    Param resolve(const QString& name, const QString& text) const {
        int f = dataset_.fieldIndex(name);
        if (f >= 0)
            return {Param::New, f, {}};
        const QString prefix = name.left(4).toUpper();
        if (prefix == u"OLD_" && (f = dataset_.fieldIndex(name.mid(4))) >= 0)
            return {Param::Old, f, {}};
        if (prefix == u"NEW_" && (f = dataset_.fieldIndex(name.mid(4))) >= 0)
            return {Param::New, f, {}};
        // The keys keep the case they were set with, so the map's own lookup could miss one; this
        // loop ignores case as the field lookup does.
        for (auto it = dataset_.params_.constBegin(); it != dataset_.params_.constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return {Param::Query, -1, it.value()};
        throw DbError(QStringLiteral("更新语句的参数 %1 在数据集中没有对应的字段").arg(name), text);
    }

    const Dataset& dataset_;
    const Connection& connection_;
    UpdateSql sql_;
    Statement statements_[3];
};

Dataset::Dataset(QObject* parent) : Dataset(QStringLiteral("WQbase"), parent) {}

Dataset::Dataset(const QString& connectionName, QObject* parent)
    : QObject(parent), connectionName_(connectionName) {}

Dataset::~Dataset() = default;

// The connection is looked up by name at each call rather than remembered, so a dataset can be
// created before its connection is.
Connection& Dataset::connection() const {
    Connection* c = Connection::byName(connectionName_);
    if (!c)
        throw DbError(QStringLiteral("没有名为 %1 的数据库连接").arg(connectionName_));
    return *c;
}

// Ignores case and keeps the spelling first used, so setting "id" after "ID" replaces the value
// instead of adding a second entry. Rows already loaded are not touched; the value counts from the
// next load.
void Dataset::setParam(const QString& name, const QVariant& value) {
    for (auto it = params_.begin(); it != params_.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    params_.insert(name, value);
}

// --- open, close, reload ---

void Dataset::open() {
    // Opening an open dataset keeps its rows and does not run the query again; refresh does that.
    if (isOpen())
        return;
    load(0);
}

// Drops an edit in progress and the change log without posting or asking. The SQL, the parameters
// and the update settings stay, so open can load again.
void Dataset::close() {
    if (!isOpen())
        return;
    // Sent while the old rows and fields are still in place, so views can let go of them; reset
    // follows only when all members agree with each other again.
    emit aboutToReset();
    rows_.clear();
    removed_.clear();
    fields_.clear();
    fieldByName_.clear();
    editBackup_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    state_ = State::Inactive;
    emit reset();
    emit stateChanged(state_);
    emit currentChanged(current_);
}

void Dataset::refresh() {
    requireOpen();
    // Posting comes before the pending test because an open edit is not in the log yet. With
    // cached updates it enters the log here and the refresh is refused; without them it is written
    // now and read back by the load.
    checkBrowseMode();
    if (updatesPending())
        throw DbError(QStringLiteral("数据集有未保存的修改，不能刷新"));
    // Keeps the position, not the record: if rows were added or removed above it, another record
    // may be current afterwards.
    load(current_);
}

void Dataset::load(int keepRow) {
    // Everything is read before the views hear of it, so a failing query leaves the dataset
    // (and any grid on it) as it was.
    QList<int> charFields;
    std::vector<Field> fields;
    std::vector<std::unique_ptr<Row>> rows;
    try {
        // The query lives only inside the try block, so its prepared statement is given back
        // before the signals below, whose receivers may run queries of their own.
        db::Query q = connection().exec(sql_, params_);
        const QSqlRecord record = q.record();
        const int n = record.count();
        fields = fieldsOf(record, charFields);
        while (q.next()) {
            auto row = std::make_unique<Row>();
            row->values.reserve(n);
            for (int i = 0; i < n; ++i)
                row->values.append(q.value(i));
            // "AB" in a CHAR(5) column arrives as "AB" and three blanks, and locate("AB") would
            // miss it untrimmed. Nulls are passed over because toString would turn them into empty
            // strings.
            for (int i : charFields) {
                QVariant& v = row->values[i];
                if (!v.isNull())
                    v = rightTrimmed(v.toString());
            }
            // The position as loaded, by which cancelUpdates puts deleted rows back into their
            // places.
            row->baseOrder = int(rows.size());
            rows.push_back(std::move(row));
        }
    } catch (const DbError& e) {
        // A typed value longer than the column it is compared with (a search box holding a whole
        // page of text): no row can equal or contain it, so the search finds nothing, as the
        // lookups do, instead of showing the engine's truncation error.
        if (!e.isStringTruncation() || !rows.empty())
            throw;
        // fieldsOf only appends to charFields and may have run before the fetch failed, so the
        // list has to be emptied before the columns are described again.
        rows.clear();
        charFields.clear();
        fields = fieldsOf(emptyRecord(), charFields);
    }

    // From here on nothing is read from the database. The fields go in before the rows because
    // takeRows sends reset, after which views may ask for both.
    emit aboutToReset();
    setFields(std::move(fields));
    takeRows(std::move(rows), keepRow);
}

// The columns of the dataset's statement without its rows: run with every parameter null, which no
// value is too long for; only the description is read.
QSqlRecord Dataset::emptyRecord() const {
    QVariantMap nulls = params_;
    // Each null keeps the type of the value it replaces, so the statement is bound with the same
    // parameter types as before.
    for (auto it = nulls.begin(); it != nulls.end(); ++it)
        it.value() = QVariant(it.value().metaType());
    db::Query q = connection().exec(sql_, nulls);
    return q.record();
}

// Describes each column and appends the index of every CHAR column to charFields, which the caller
// may use for trimming.
std::vector<Dataset::Field> Dataset::fieldsOf(const QSqlRecord& record, QList<int>& charFields) {
    const int n = record.count();
    std::vector<Field> fields;
    fields.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QSqlField f = record.field(i);
        // Clearing the low bit makes a nullable CHAR, reported as 453, equal to 452.
        const int sqlType = f.typeID() & ~1;
        const bool text = sqlType == kFirebirdChar || sqlType == kFirebirdVarchar;
        // The length comes in bytes, so 80 means 20 characters; 0 stands for no known limit. The
        // field's precision is handed to rangeOf as the number of decimals.
        fields.push_back({f.name(), f.name().toUpper(), f.metaType(),
                          text && f.length() > 0 ? int(f.length()) / kBytesPerChar : 0,
                          rangeOf(f.metaType(), sqlType, f.precision())});
        if (sqlType == kFirebirdChar)
            charFields.append(i);
    }
    return fields;
}

void Dataset::setFields(std::vector<Field> fields) {
    fields_ = std::move(fields);
    fieldByName_.clear();
    for (int i = int(fields_.size()) - 1; i >= 0; --i)
        fieldByName_.insert(fields_[size_t(i)].key, i); // a repeated name (a join) finds its first column
}

// Fills the dataset from given rows without running its SQL. Short rows are padded with typed
// nulls and surplus values ignored. The values are stored as they come, neither converted nor
// trimmed, so they must already suit the columns in shape.
void Dataset::openRows(const QSqlRecord& shape, const QList<QVariantList>& rows) {
    close();
    QList<int> charFields;
    std::vector<Field> fields = fieldsOf(shape, charFields);
    std::vector<std::unique_ptr<Row>> loaded;
    for (const QVariantList& values : rows) {
        auto row = std::make_unique<Row>();
        for (size_t f = 0; f < fields.size(); ++f)
            row->values.append(f < size_t(values.size()) ? values.at(qsizetype(f))
                                                         : QVariant(fields[f].type));
        row->baseOrder = int(loaded.size());
        loaded.push_back(std::move(row));
    }
    emit aboutToReset();
    setFields(std::move(fields));
    takeRows(std::move(loaded), 0);
}

// Swaps the rows but keeps the fields. Values are matched to fields by column name: unknown
// columns are skipped and fields not named stay null. An open edit is posted first, and the change
// log is then dropped with the old rows. A value coerce refuses throws before the reset, so the
// old rows remain.
void Dataset::replaceRows(const QStringList& columns, const QList<QVariantList>& rows) {
    requireOpen();
    checkBrowseMode();
    QList<int> fieldOf;
    for (const QString& c : columns)
        fieldOf.append(fieldIndex(c));
    std::vector<std::unique_ptr<Row>> loaded;
    for (const QVariantList& values : rows) {
        auto row = std::make_unique<Row>();
        for (int f = 0; f < fieldCount(); ++f)
            row->values.append(QVariant(fields_[size_t(f)].type));
        // Reads only as far as both the names and the values reach. If two columns name the same
        // field, the later value wins.
        for (int c = 0; c < columns.size() && c < values.size(); ++c) {
            const int f = fieldOf.at(c);
            if (f < 0)
                continue;
            QVariant v = values.at(c);
            // Text for a date-time field is read as ISO (yyyy-MM-ddThh:mm:ss) before coerce, which
            // then finds the field's own type and passes it on.
            if (fields_[size_t(f)].type.id() == QMetaType::QDateTime && v.typeId() == QMetaType::QString)
                v = QDateTime::fromString(v.toString(), Qt::ISODate);
            row->values[f] = coerce(f, v);
        }
        row->baseOrder = int(loaded.size());
        loaded.push_back(std::move(row));
    }
    emit aboutToReset();
    takeRows(std::move(loaded), 0);
}

// The common last step of load, openRows and replaceRows. The caller must have sent aboutToReset
// and set the fields. The change log and its numbering start afresh.
void Dataset::takeRows(std::vector<std::unique_ptr<Row>> rows, int keepRow) {
    rows_.assign(std::move(rows));
    removed_.clear();
    editBackup_.clear();
    nextSeq_ = 1;
    // With keepRow 7 and 5 new rows the cursor lands on row 4; a keepRow of -1, left from an empty
    // dataset, becomes row 0 once there are rows.
    current_ = rows_.empty() ? -1 : std::clamp(keepRow, 0, int(rows_.size()) - 1);
    bof_ = current_ <= 0;
    // A single row is at the beginning but not at the end: eof_ comes only from an empty result or
    // from an attempt to move past the last row.
    eof_ = rows_.empty();
    state_ = State::Browse;
    emit reset();
    emit stateChanged(state_);
    emit currentChanged(current_);
    fire(AfterScroll);
}

// --- fields ---

QStringList Dataset::fieldNames() const {
    QStringList names;
    names.reserve(qsizetype(fields_.size()));
    for (const Field& f : fields_)
        names << f.name;
    return names;
}

// Gives -1 for an unknown name and also while the dataset is closed, because the map is empty
// then. The map's keys are upper case, hence the conversion.
int Dataset::fieldIndex(const QString& name) const {
    return fieldByName_.value(name.toUpper(), -1);
}

int Dataset::requireField(const QString& name) const {
    // Checked first so that a closed dataset is reported as closed rather than as lacking the
    // field.
    requireOpen();
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("数据集中没有字段 %1").arg(name), sql_);
    return f;
}

void Dataset::requireOpen() const {
    if (!isOpen())
        throw DbError(QStringLiteral("数据集没有打开"), sql_);
}

// --- navigation ---

void Dataset::scrollTo(int row) {
    // Moves the cursor and nothing more: the caller must have posted any edit, checked the row,
    // and fires AfterScroll itself once the flags are final.
    fire(BeforeScroll);
    const bool moved = row != current_;
    current_ = row;
    // Both flags are cleared unless there are no rows, so first and last set theirs after this
    // call, not before.
    bof_ = eof_ = rows_.empty();
    if (moved)
        emit currentChanged(current_);
}

void Dataset::first() {
    requireOpen();
    checkBrowseMode();
    scrollTo(rows_.empty() ? -1 : 0);
    // Set after scrollTo, which has just reset it.
    bof_ = true;
    fire(AfterScroll);
}

void Dataset::last() {
    requireOpen();
    checkBrowseMode();
    scrollTo(int(rows_.size()) - 1);
    eof_ = true;
    fire(AfterScroll);
}

// On the last row this only sets eof_ and leaves the cursor there, without scroll events. A loop
// that runs until eof_ over 3 rows thus visits 0, 1 and 2, and the third call ends it.
void Dataset::next() {
    requireOpen();
    checkBrowseMode();
    if (current_ + 1 >= int(rows_.size())) {
        eof_ = true;
        return;
    }
    scrollTo(current_ + 1);
    fire(AfterScroll);
}

// The counterpart of next: on row 0, or with no rows, it only sets bof_.
void Dataset::prior() {
    requireOpen();
    checkBrowseMode();
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    scrollTo(current_ - 1);
    fire(AfterScroll);
}

void Dataset::setCurrentRow(int row) {
    requireOpen();
    if (row < 0 || row >= int(rows_.size()))
        throw DbError(QStringLiteral("记录号 %1 超出范围").arg(row + 1));
    // Returns before the post below, so choosing the row being edited again leaves its edit open.
    if (row == current_)
        return;
    checkBrowseMode();
    scrollTo(row);
    fire(AfterScroll);
}

// Searches from the first row, whatever the current one is, and stops at the first match; without
// a match the cursor stays. The value is converted to the field's type first, so the text "12"
// finds the integer 12. An open edit is posted even if nothing is found.
bool Dataset::locate(const QString& field, const QVariant& value) {
    const int f = requireField(field);
    checkBrowseMode();
    QVariant wanted;
    try {
        wanted = coerce(f, value);
    } catch (const DbError&) {
        return false; // a value the field cannot hold matches no row
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (sameValue(rows_[i]->values.at(f), wanted)) {
            scrollTo(int(i));
            fire(AfterScroll);
            return true;
        }
    }
    return false;
}

// --- values ---

QVariant Dataset::value(int field) const {
    requireOpen();
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(field), sql_);
    // With no current record the answer is a null of the field's type rather than an error.
    const Row* r = currentRecord();
    return r ? r->values.at(field) : QVariant(fields_[size_t(field)].type);
}

QString Dataset::asString(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

// A plain date becomes the start of that day in local time, and null becomes an invalid QDateTime.
QDateTime Dataset::asDateTime(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

// The value the row had before its pending changes. For a field loaded as 5, posted as 6 in the
// log and now being edited to 7, this is 5. A row without logged changes answers from the edit
// backup while being edited, and an inserted row has only null to offer.
QVariant Dataset::oldValue(const QString& field) const {
    const int f = requireField(field);
    const Row* r = currentRecord();
    if (!r || r->status == RowStatus::Inserted)
        return QVariant(fields_[size_t(f)].type);
    if (r->status == RowStatus::Modified)
        return r->old.at(f);
    return state_ == State::Edit ? editBackup_.at(f) : r->values.at(f);
}

QVariant Dataset::oldValueAt(int row, int field) const {
    const Row* r = rows_.at(size_t(row)).get();
    if (r->status == RowStatus::Inserted)
        return QVariant(fields_.at(size_t(field)).type);
    if (r->status == RowStatus::Modified)
        return r->old.at(field);
    // Only the current row can have an edit open, so the backup belongs to it alone; every other
    // row's values are posted ones.
    return row == current_ && state_ == State::Edit ? editBackup_.at(field) : r->values.at(field);
}

RowStatus Dataset::rowStatus() const {
    const Row* r = currentRecord();
    return r ? r->status : RowStatus::Unchanged;
}

// Turns a value into the field's own type or throws. setValue, replaceRows and locate all pass
// through here. Null becomes a null of the field's type, and a field of unknown type takes the
// value unchanged.
QVariant Dataset::coerce(int field, const QVariant& value) const {
    const QMetaType type = fields_[size_t(field)].type;
    if (!value.isValid() || value.isNull())
        return QVariant(type);
    if (!type.isValid())
        return value;
    if (type.id() == QMetaType::QString)
        return value.toString();
    const Field& f = fields_[size_t(field)];
    if (isNumeric(type)) {
        // Typed text and computed numbers alike go through the one reading of numbers: nothing that
        // is not a finite number of the column's range reaches a row, so "nan" never becomes a
        // price and an ISBN in a quantity cell never wraps around to another quantity.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text.trimmed().isEmpty())
                return QVariant(type); // a cleared number box means no value
            // The result is dereferenced without a test, so blank text has to have returned above.
            QVariant number = isIntegral(type) ? QVariant(*ReadTypedInteger(text, f.name, f.range))
                                               : QVariant(*ReadTypedNumber(text, f.name, f.range));
            if (number.convert(type))
                return number;
        } else {
            // A value that cannot be read as a number skips the range check and is left to the
            // general conversion at the end.
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok) {
                // Works on a copy, so the field's own range keeps its whole-number rule for typed
                // text: 2.6 typed into an integer column is held to that rule, while a computed
                // 2.6 is checked for size only.
                NumberRange range = f.range;
                range.integer = false; // a computed fraction is rounded into a whole column as before
                CheckNumber(d, f.name, range);
            }
        }
    }
    // Comes after the range check on purpose: a double for a double column needs no conversion,
    // but it must not skip the check that stops "nan".
    if (value.metaType() == type)
        return value;
    // A failed convert spoils the variant it works on, so it runs on a copy and the message can
    // still show the original value.
    QVariant converted = value;
    if (!converted.convert(type))
        throw DbError(
            QStringLiteral("“%1”不是字段 %2 的有效值").arg(value.toString(), fields_[size_t(field)].name));
    return converted;
}

void Dataset::setValue(int field, const QVariant& value) {
    requireOpen();
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(field), sql_);
    // Converted before an edit starts, so a refused value leaves the dataset in browse state.
    const QVariant v = coerce(field, value);
    // On an empty dataset edit appends a record, so there is a current record by the time the slot
    // is taken below.
    if (state_ == State::Browse)
        edit();
    QVariant& slot = currentRecord()->values[field];
    // An equal value sends no signal and calls no handler. This also ends the recursion when an
    // OnFieldChange handler sets fields that set each other: it stops as soon as the values
    // settle.
    if (sameValue(slot, v) && slot.typeId() == v.typeId())
        return;
    slot = v;
    emit rowChanged(current_);
    if (OnFieldChange)
        OnFieldChange(*this, field);
}

// The field need not exist yet: the formatter is kept under the upper-case name and matched when a
// value is shown, so it can be set before opening and survives a reload.
void Dataset::setDisplayFormatter(const QString& field, DisplayFormatter formatter) {
    formatters_.insert(field.toUpper(), std::move(formatter));
}

QString Dataset::displayText(int row, int field) const {
    return formatValue(field, rows_.at(size_t(row))->values.at(field));
}

QString Dataset::formatValue(int field, const QVariant& v) const {
    const auto it = formatters_.constFind(fields_.at(size_t(field)).key);
    // A formatter is given nulls too and decides how they look. An empty one counts as none and
    // leaves the default text.
    if (it != formatters_.constEnd() && *it)
        return (*it)(v);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    case QMetaType::QByteArray:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

// --- editing ---

void Dataset::setState(State state) {
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

// Does more than check: it posts an edit in progress, so a caller may fire events, write to the
// database and get an exception here. When it returns normally, that edit has been settled.
void Dataset::checkBrowseMode() {
    if (state_ == State::Edit || state_ == State::Insert)
        post();
}

// Saves the row's values as the backup that post compares with and cancel restores. With no rows
// it adds one instead, which leads to Insert state rather than Edit.
void Dataset::edit() {
    requireOpen();
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (rows_.empty()) {
        append();
        return;
    }
    editBackup_ = currentRecord()->values;
    setState(State::Edit);
}

void Dataset::append() {
    addRecord(-1);
}

// Puts the new record before the current one. On an empty dataset current_ is -1, which addRecord
// takes as a request to append.
void Dataset::insert() {
    addRecord(current_);
}

// Adds a record of typed nulls at the given row, or at the end when row is negative, and makes it
// current. The end is worked out only after the post and the BeforeScroll handlers have run.
void Dataset::addRecord(int row) {
    requireOpen();
    checkBrowseMode();
    fire(BeforeScroll);
    if (row < 0)
        row = int(rows_.size());
    auto record = std::make_unique<Row>();
    record->values.reserve(fieldCount());
    for (const Field& f : fields_)
        record->values.append(QVariant(f.type));
    // The record is Inserted but has no changeSeq yet, so it stays out of the change log until it
    // is posted.
    record->status = RowStatus::Inserted;
    // Where the cursor returns if the new record is cancelled.
    returnRow_ = current_;
    emit rowAboutToBeInserted(row);
    rows_.insert(size_t(row), std::move(record));
    emit rowInserted(row);
    current_ = row;
    bof_ = eof_ = false;
    // The state must be Insert before OnNewRecord fires, so that defaults set by the handler go
    // straight into the new record instead of starting an edit.
    setState(State::Insert);
    emit currentChanged(current_);
    try {
        fire(OnNewRecord);
    } catch (...) {
        // A handler that fails must not leave a half-filled record behind, so the record is
        // removed and the cursor put back before the exception goes on.
        discardEdit();
        throw;
    }
    fire(AfterScroll);
}

// Leaves Edit by restoring the backup and Insert by removing the new record, and does nothing in
// browse state. It fires no scroll events; cancel adds them where the cursor moves.
void Dataset::discardEdit() {
    if (state_ == State::Edit) {
        currentRecord()->values = editBackup_;
        editBackup_.clear();
        setState(State::Browse);
        emit rowChanged(current_);
    } else if (state_ == State::Insert) {
        const int row = current_;
        emit rowAboutToBeRemoved(row);
        rows_.take(size_t(row));
        emit rowRemoved(row);
        // The row that was current before the insert is back at its old position.
        current_ = rows_.empty() ? -1 : std::clamp(returnRow_, 0, int(rows_.size()) - 1);
        bof_ = eof_ = rows_.empty();
        setState(State::Browse);
        emit currentChanged(current_);
    }
}

// Enters a row in the change log and keeps the values from before its first change. A field loaded
// as 5 and posted as 6, then 7, keeps 5 in old, so one update goes from 5 to 7. An inserted row
// that is changed again stays Inserted. changeSeq is given once, so the row keeps its place in the
// log.
void Dataset::markChanged(Row& row, RowStatus status, const QList<QVariant>& before) {
    if (row.changeSeq == 0)
        row.changeSeq = nextSeq_++;
    if (row.status == RowStatus::Unchanged) {
        row.status = status;
        if (status != RowStatus::Inserted)
            row.old = before;
    } else if (status == RowStatus::Deleted) {
        row.status = RowStatus::Deleted; // a modified row keeps the values it was loaded with
    }
}

// Writes a single row in its own Transaction. If the statement fails, the exception passes over
// the commit, and the callers have not yet changed the row's status or place.
void Dataset::writeNow(const QList<QVariant>& values, const QList<QVariant>& old, RowStatus kind) {
    Connection& c = connection();
    Transaction transaction(c);
    {
        Writer writer(*this);
        writer.write(values, old, kind);
    }
    transaction.commit();
}

// Settles the open edit; in browse state it does nothing. If a handler, the length check or the
// write throws, state and backup are still in place, so the user can correct the row or cancel.
void Dataset::post() {
    requireOpen();
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    fire(BeforePost);
    Row& r = *currentRecord();
    const bool inserting = state_ == State::Insert;
    // A new record counts as changed even if nothing was filled in. An edit without a difference
    // is neither written nor logged, though BeforePost and AfterPost still fire.
    const bool changed = inserting || !sameValues(r.values, editBackup_);
    if (changed) {
        checkLengths(r);
        if (cachedUpdates_) {
            markChanged(r, inserting ? RowStatus::Inserted : RowStatus::Modified, editBackup_);
        } else {
            writeNow(r.values, editBackup_, inserting ? RowStatus::Inserted : RowStatus::Modified);
            // The database now holds the row, so a newly inserted one must not count as Inserted
            // any longer; a later delete has to reach the database.
            r.status = RowStatus::Unchanged;
        }
    }
    editBackup_.clear();
    setState(State::Browse);
    emit rowChanged(current_);
    fire(AfterPost);
}

// 0 means no limit is known: the field is not a text column, does not exist, or the dataset is
// closed.
int Dataset::maxLength(const QString& field) const {
    const int f = fieldIndex(field);
    return f < 0 ? 0 : fields_[size_t(f)].maxChars;
}

// A text longer than its column is refused here, with the field and its limit, rather than by
// the database at the save with a truncation error nobody can act on.
void Dataset::checkLengths(const Row& row) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        const QVariant& v = row.values.at(qsizetype(i));
        if (f.maxChars > 0 && !v.isNull() && v.toString().size() > f.maxChars)
            throw DbError(QStringLiteral("%1 最多只能输入 %2 个字符，现在是 %3 个")
                              .arg(f.name)
                              .arg(f.maxChars)
                              .arg(v.toString().size()),
                          sql_);
    }
}

// Only cancelling a new record moves the cursor, so only that case fires the scroll events.
void Dataset::cancel() {
    requireOpen();
    if (state_ == State::Insert) {
        fire(BeforeScroll);
        discardEdit();
        fire(AfterScroll);
    } else {
        discardEdit();
    }
}

// Deletes the current record, or merely cancels it when it is a new one not yet posted. Both
// Before events fire ahead of any change, so a handler can stop the deletion by throwing.
void Dataset::remove() {
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (rows_.empty())
        throw DbError(QStringLiteral("数据集为空，没有可删除的记录"), sql_);
    fire(BeforeDelete);
    fire(BeforeScroll);
    const int row = current_;
    Row& r = *rows_[size_t(row)];
    // An edit in progress goes with the record; the database knows only the posted values.
    const QList<QVariant> posted = state_ == State::Edit ? editBackup_ : r.values;
    // The database goes first: if the delete fails, the row and any edit on it are still as they
    // were. The posted values serve as new and old, so :ID and :OLD_ID bind the same value.
    if (!cachedUpdates_)
        writeNow(posted, posted, RowStatus::Deleted);
    // The posted values go back into the row before it is logged, because markChanged below takes
    // them as the old values to delete by.
    if (state_ == State::Edit) {
        r.values = editBackup_;
        editBackup_.clear();
        setState(State::Browse);
    }
    emit rowAboutToBeRemoved(row);
    std::unique_ptr<Row> taken = rows_.take(size_t(row));
    // A row inserted since the last commit never reached the database: it just goes.
    if (cachedUpdates_ && taken->status != RowStatus::Inserted) {
        markChanged(*taken, RowStatus::Deleted, taken->values);
        removed_.push_back(std::move(taken));
    }
    emit rowRemoved(row);
    // The following row moves up and becomes current: of 3 rows, removing row 1 leaves the cursor
    // on 1, while removing row 2 puts it on 1, the new last row.
    current_ = rows_.empty() ? -1 : std::min(row, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    emit currentChanged(current_);
    fire(AfterDelete);
    fire(AfterScroll);
}

// --- change log ---

bool Dataset::updatesPending() const {
    // Counts posted changes only; an edit still open has no changeSeq yet, which is why refresh
    // posts before asking.
    if (!removed_.empty())
        return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const auto& r) { return r->changeSeq != 0; });
}

// Reads the values the row was loaded with, not those of a later modification. The index runs in
// the order of deletion.
QVariant Dataset::deletedValue(int index, const QString& field) const {
    const int f = requireField(field);
    return removed_.at(size_t(index))->old.at(f);
}

// Takes back everything since the last load or commitUpdates, in memory only: inserted rows go,
// deleted ones return, modified ones get their old values.
void Dataset::cancelUpdates() {
    requireOpen();
    discardEdit();
    emit aboutToReset();
    std::vector<std::unique_ptr<Row>>& rows = rows_.contiguous();
    std::erase_if(rows, [](const auto& r) { return r->changeSeq != 0 && r->status == RowStatus::Inserted; });
    const bool restoreDeleted = !removed_.empty();
    for (auto& r : removed_)
        rows.push_back(std::move(r));
    removed_.clear();
    for (auto& r : rows) {
        // A row that was modified and then deleted also kept its first values in old, so both
        // kinds are restored in the same way.
        if (r->status == RowStatus::Modified || r->status == RowStatus::Deleted)
            r->values = r->old;
        r->status = RowStatus::Unchanged;
        r->old.clear();
        r->changeSeq = 0;
    }
    // Loaded rows never change places, so their order only needs mending where deleted rows
    // come back.
    if (restoreDeleted)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a->baseOrder < b->baseOrder; });
    current_ = rows_.empty() ? -1 : std::clamp(current_, 0, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    emit reset();
    emit currentChanged(current_);
}

// Accepts the rows as they now stand by emptying the change log; it writes nothing itself. Call it
// only once the changes are in the database, since afterwards applyUpdates has nothing left to
// send for them.
void Dataset::commitUpdates() {
    requireOpen();
    checkBrowseMode();
    removed_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& r = *rows_[i];
        r.status = RowStatus::Unchanged;
        r.old.clear();
        r.changeSeq = 0;
        // Accepted inserts and deletions have shifted the rows, so the present order becomes the
        // one a later cancelUpdates restores.
        r.baseOrder = int(i);
    }
}

// --- writing back ---

void Dataset::setUpdateSql(const UpdateSql& sql) {
    // Given statements and a table name exclude each other: effectiveUpdateSql prefers the table
    // whenever one is set, so each setter clears what the other left.
    updateSql_ = sql;
    updateTable_.clear();
    updateKeys_.clear();
}

// keyFields must name at least one field, because the where clause of update and delete is built
// from these alone.
void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields) {
    updateSql_ = {};
    updateTable_ = table;
    updateKeys_ = keyFields;
}

UpdateSql Dataset::effectiveUpdateSql() const {
    // For table T with fields ID and NAME and key ID, the update reads "update T set ID = :ID,
    // NAME = :NAME where ID = :OLD_ID". Matching on the old key lets the key itself be changed.
    // Changes others made to non-key columns do not keep the row from matching.
    if (updateTable_.isEmpty())
        return updateSql_;
    // The field list is known only once the dataset is open, so the statements are made here.
    QStringList names, values, sets, keys;
    for (const Field& f : fields_) {
        names << f.name;
        values << u':' + f.name;
        sets << f.name + QStringLiteral(" = :") + f.name;
    }
    for (const QString& k : updateKeys_)
        keys << k + QStringLiteral(" = :OLD_") + k;
    const QString where = QStringLiteral(" where ") + keys.join(QStringLiteral(" and "));
    return {QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(updateTable_, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
            QStringLiteral("update %1 set %2").arg(updateTable_, sets.join(QStringLiteral(", "))) + where,
            QStringLiteral("delete from %1").arg(updateTable_) + where};
}

// Sends the change log to the database in one Transaction. The log is left as it is, also on
// success, so the caller must follow with commitUpdates once the data is committed; a second call
// before that would send the same changes again.
void Dataset::applyUpdates() {
    requireOpen();
    checkBrowseMode();
    std::vector<const Row*> log;
    for (const auto& r : rows_)
        if (r->changeSeq != 0)
            log.push_back(r.get());
    for (const auto& r : removed_)
        log.push_back(r.get());
    if (log.empty())
        return;
    // Replays the rows in the order they were first changed, with deleted rows among the others.
    // Deleting a record and then adding one with the same key therefore reaches the database in
    // that order.
    std::sort(log.begin(), log.end(), [](const Row* a, const Row* b) { return a->changeSeq < b->changeSeq; });

    Connection& c = connection();
    Transaction transaction(c);
    {
        Writer writer(*this);
        for (const Row* r : log)
            writer.write(r->values, r->old, r->status);
    }
    transaction.commit();
}

// Saves several datasets as one unit, in the order given, so a dataset whose rows others refer to
// belongs before them. All must share one connection, which is tested before anything is written.
void ApplyUpdatesInTransaction(std::initializer_list<Dataset*> datasets) {
    if (datasets.size() == 0)
        return;
    Connection& c = (*datasets.begin())->connection();
    for (const Dataset* d : datasets)
        if (&d->connection() != &c)
            throw DbError(QStringLiteral("一起保存的数据集必须使用同一个数据库连接"));
    Transaction transaction(c);
    for (Dataset* d : datasets)
        d->applyUpdates();
    // Clearing the logs waits for the real commit, which may be that of a caller's outer
    // transaction; a rollback drops these actions and the logs stay for another try. The dataset
    // may be destroyed in the meantime, hence the QPointer.
    for (Dataset* d : datasets)
        c.afterCommit([d = QPointer<Dataset>(d)] {
            if (d)
                d->commitUpdates();
        });
    transaction.commit();
}

// --- aggregates ---

const QList<QVariant>* Dataset::postedValues(int row) const {
    // Totals follow posted values: a new record not yet posted gives nullptr and is left out, and
    // a row being edited counts with its backup until it is posted.
    if (row == current_) {
        if (state_ == State::Insert)
            return nullptr;
        if (state_ == State::Edit)
            return &editBackup_;
    }
    return &rows_[size_t(row)]->values;
}

// Skips nulls, so 2, null and 3 give 5; with no value at all the result is null rather than 0.
// Whole-number columns are added up as 64-bit integers, because a double loses exactness above
// 2^53.
QVariant Dataset::sumOf(int field) const {
    const bool integral = isIntegral(fields_[size_t(field)].type);
    qlonglong wholeSum = 0;
    double sum = 0;
    bool any = false;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const QList<QVariant>* values = postedValues(i);
        if (!values)
            continue;
        const QVariant& v = values->at(field);
        if (v.isNull())
            continue;
        any = true;
        if (integral)
            wholeSum += v.toLongLong();
        else
            sum += v.toDouble();
    }
    if (!any)
        return {};
    return integral ? QVariant(wholeSum) : QVariant(sum);
}

QVariant Dataset::sum(const QString& field) const {
    return sumOf(requireField(field));
}

// Accepts sum(A) or sum(A)/sum(B), with any case and spacing, and rejects everything else. The
// field names are not looked up until the aggregate is read, so it can be defined before the
// dataset opens. A name already in use, whatever its case, is redefined.
void Dataset::addAggregate(const QString& name, const QString& expression) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*sum\s*\(\s*(\w+)\s*\)\s*(?:/\s*sum\s*\(\s*(\w+)\s*\)\s*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(expression);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("不支持的汇总表达式：%1").arg(expression));
    // Without a divisor the second capture is empty, by which aggregate recognises a plain sum.
    Aggregate a{name, m.captured(1), m.captured(2)};
    for (Aggregate& existing : aggregates_) {
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0) {
            existing = a;
            return;
        }
    }
    aggregates_.push_back(a);
}

// Computed afresh at each call from the posted values; a closed dataset gives null.
QVariant Dataset::aggregate(const QString& name) const {
    const auto it = std::find_if(aggregates_.begin(), aggregates_.end(), [&](const Aggregate& a) {
        return a.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == aggregates_.end())
        throw DbError(QStringLiteral("数据集中没有汇总 %1").arg(name));
    if (!isOpen())
        return {};
    const QVariant numerator = sum(it->numerator);
    if (it->denominator.isEmpty())
        return numerator;
    const QVariant denominator = sum(it->denominator);
    // A quotient without a usable divisor is null, not an error. Otherwise sums of 300 and 12 give
    // 25, as a double even when both columns hold whole numbers.
    if (numerator.isNull() || denominator.isNull() || denominator.toDouble() == 0)
        return {};
    return numerator.toDouble() / denominator.toDouble();
}

} // namespace db
