/*
 * Reads spreadsheet rows for the imports and runs an import's callback on them under one of four
 * ways of writing. RowRunner fetches a row, skips it if blank and hands it to the callback as a
 * SheetRow, whose readers turn cells into checked values and throw BadCell for a bad one. Row by
 * row and batched runs keep the rows before a failure and name the row to restart at; whole-range
 * and read-only runs report nothing written. The outcome gathers in the LoadResult the runner
 * shares with its caller. NewIds supplies ids, and the free functions build statements and
 * messages.
 */
#include "retail/DataLoadRows.h"

#include "core/Dialect.h"
#include "core/SqlText.h"
#include "db/SqlParams.h"
#include "db/Transaction.h"
#include "db/TypedNumber.h"

#include <QDebug>
#include <cmath>

namespace retail::load {

db::Connection& Db() {
    return core::MainDb();
}

// The columns of a table, lower case.
QSet<QString> TableColumns(const QString& table) {
    // The system table holds names in upper case and padded with blanks, hence the raised table
    // name and the trimming. An unknown table gives an empty set.
    QSet<QString> out;
    db::Query q = Db().exec(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                           "where rdb$relation_name=:t"),
                            {{QStringLiteral("t"), table.toUpper()}});
    while (q.next())
        out << q.value(0).toString().trimmed().toLower();
    return out;
}

// The statement with its values written in, for the clerk to read when it failed.
QString ReadableStatement(QString sql, const QVariantMap& params) {
    QStringList keys = params.keys();
    // Longer names are replaced first. With v1 = 5 and v10 = 7, replacing :v1 first would turn
    // :v10 into 50.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& k : keys) {
        const QVariant& v = params.value(k);
        QString text;
        if (v.isNull())
            text = QStringLiteral("null");
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                 v.typeId() == QMetaType::LongLong)
            text = v.toString();
        else if (v.typeId() == QMetaType::QDateTime)
            text = db::QuoteLiteral(v.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
        else
            text = db::QuoteLiteral(v.toString());
        sql.replace(QLatin1Char(':') + k, text);
    }
    return sql;
}

QDateTime ParseDateTime(const QString& text) {
    // The first format that fits the whole text wins. A date without a time becomes midnight, and
    // a text that fits none gives an invalid QDateTime, which the caller has to test for.
    static const char* formats[] = {"yyyy/M/d h:mm:ss", "yyyy-M-d h:mm:ss", "yyyy/M/d", "yyyy-M-d",
                                    "yyyy.M.d"};
    for (const char* f : formats) {
        const QDateTime d = QDateTime::fromString(text.trimmed(), QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QString BadCellText(int row, const TemplateItem& item, const QString& text, const QString& why) {
    return QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行") + item.item_name +
           QStringLiteral("(") + item.field_name + QStringLiteral(")的内容\"") + text + QStringLiteral("\"") +
           why;
}

// The template's columns of the fields named, in that order; null where the template has none.
std::vector<const TemplateItem*> ColumnsOf(const std::vector<TemplateItem>& items,
                                           std::initializer_list<const char*> fields) {
    std::vector<const TemplateItem*> out(fields.size(), nullptr);
    for (const TemplateItem& t : items) {
        int k = 0;
        for (const char* f : fields) {
            // If the template names a field twice, the later item wins. The pointers lead into
            // items, so that vector must outlive them unchanged.
            if (t.field_name == QLatin1String(f))
                out[k] = &t;
            ++k;
        }
    }
    return out;
}

// The refusal of a template field the kind cannot write.
QString FieldRefused(const TemplateItem& t, const QString& what) {
    return QStringLiteral("模板中的字段") + t.field_name + QStringLiteral("(") + t.item_name +
           QStringLiteral(")不能导入") + what;
}

// The insert of the columns, their values bound as :v0, :v1, ... in that order, then the fixed
// columns with their SQL values.
QString InsertSql(const QString& table, QStringList columns,
                  std::initializer_list<std::pair<const char*, const char*>> fixed) {
    // The bound columns are numbered before the fixed ones are added, so the latter take no :v
    // number. Columns a and b with the fixed pair c, 0 give "(a,b,c) values (:v0,:v1,0)".
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values << QStringLiteral(":v%1").arg(i);
    for (const auto& [column, value] : fixed) {
        columns << QLatin1String(column);
        values << QLatin1String(value);
    }
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(u',') +
           QStringLiteral(") values (") + values.join(u',') + QStringLiteral(")");
}

// A search box ticked for a column the template lacks, in the order name, ISBN, own number;
// empty when every ticked box has its column.
QString MissingSearchColumn(const LoadOptions& o, const TemplateItem* name, const TemplateItem* isbn,
                            const TemplateItem* selfNo) {
    const std::pair<bool, const TemplateItem*> boxes[] = {
        {o.BookName, name}, {o.IsbnName, isbn}, {o.SelfNoName, selfNo}};
    const char* words[] = {"书名", "ISBN", "自编号"};
    for (int i = 0; i < 3; ++i)
        if (boxes[i].first && !boxes[i].second) {
            const QString x = QString::fromUtf8(words[i]);
            return QStringLiteral("选上了：检索") + x + QStringLiteral("，") + x +
                   QStringLiteral("列数不能为0");
        }
    return {};
}

QSet<int> StoreWarehouses(const QString& store) {
    QSet<int> out;
    db::Query q = Db().exec(QStringLiteral("select id from wq_lib_info where store_no=:s"),
                            {{QStringLiteral("s"), store}});
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// The rows listed during a row-by-row run stand only up to a failed row: its own part was undone.
void KeepListedBeforeFailure(std::vector<UnmatchedRow>& listed, const LoadResult& r,
                             std::vector<UnmatchedRow>& unmatched) {
    // row counts from 0 but FailedRow from 1. With FailedRow 8 the rows 0 to 6 are kept; row 7 is
    // the failed one and will be listed again by the next run. The kept entries are moved out of
    // listed.
    for (UnmatchedRow& u : listed)
        if (!r.Stopped || u.row + 1 < r.FailedRow)
            unmatched.push_back(std::move(u));
}

LoadResult Refused(const QString& text, LoadResult r) {
    r.Stopped = true;
    r.Message = text;
    return r;
}

db::NumberRange MoneyRange() {
    return {-9999999999.99, 9999999999.99, false};
}

namespace {
const WorkbookCell kNoCell;

QString RowText(int row) {
    return QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行");
}
} // namespace

// item_len holds the column number counted from 1: 3 reads cells_[2]. A column of 0, or one beyond
// the end of a short row, reads as an empty cell.
const WorkbookCell& SheetRow::cell(const TemplateItem& t) const {
    const int column = t.item_len - 1;
    return column >= 0 && column < static_cast<int>(cells_.size()) ? cells_[column] : kNoCell;
}

// Refuses a formula saved without its result, which would otherwise pass for an empty cell. The
// cell format is not checked here; text adds that.
QString SheetRow::raw(const TemplateItem& t) const {
    const WorkbookCell& c = cell(t);
    if (c.formulaWithoutValue)
        refuse(t, QString(), QStringLiteral("是没有计算结果的公式，请在电子表格程序中计算并保存后再导入"));
    return c.text.trimmed();
}

QString SheetRow::text(const TemplateItem* t) const {
    if (!t)
        return {};
    const WorkbookCell& c = cell(*t);
    if (!c.unsupportedFormat.isEmpty())
        refuse(*t, c.text,
               QStringLiteral("的单元格格式(") + c.unsupportedFormat + QStringLiteral(")不能导入"));
    return raw(*t);
}

int SheetRow::integer(const TemplateItem* t) const {
    const QString s = text(t);
    return s.isEmpty() ? 0 : integerOf(*t, s);
}

// Blank text is tested separately because the dereference below needs a value. The 32-bit range
// keeps the cast from losing digits.
int SheetRow::integerOf(const TemplateItem& t, const QString& s) const {
    const QString problem = db::TypedNumberProblem(s, t.item_name, db::IntegerRange(32));
    if (!problem.isEmpty() || s.trimmed().isEmpty())
        refuse(t, s, QStringLiteral("不是整数"));
    return static_cast<int>(*db::ReadTypedInteger(s, t.item_name));
}

int SheetRow::count(const TemplateItem* t) const {
    const QString s = text(t);
    return s.isEmpty() ? 0 : countOf(*t, s);
}

// A failed read is sorted into one of two messages: a whole number gets the allowed range, while
// 2.5 or a word is called not a whole number. No return is needed at the end, because refuse
// always throws.
int SheetRow::countOf(const TemplateItem& t, const QString& s) const {
    try {
        if (const std::optional<qint64> n = db::ReadBookCount(s, t.item_name))
            return static_cast<int>(*n);
    } catch (const db::TypedNumberError&) {
        // A whole number, but more copies than any line holds, reads apart from what is none.
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        const db::NumberRange range = db::BookCountRange();
        if (ok && std::isfinite(v) && v == std::trunc(v))
            refuse(t, s, QStringLiteral("超出范围(%1至%2)").arg(qint64(range.low)).arg(qint64(range.high)));
    }
    refuse(t, s, QStringLiteral("不是整数"));
}

std::optional<double> SheetRow::decimal(const TemplateItem& t, const QString& s,
                                        const db::NumberRange& range) const {
    if (db::TypedNumberProblem(s, t.item_name, range).isEmpty())
        return db::ReadTypedNumber(s, t.item_name, range);
    // A finite number outside the range reads apart from one that is no number at all.
    bool ok = false;
    // Under MoneyRange 99999999999 is reported as out of range, while 12x does not convert and is
    // reported as no number.
    const double v = s.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v))
        refuse(t, s, QStringLiteral("超出范围(%1至%2)").arg(range.low, 0, 'f', 2).arg(range.high, 0, 'f', 2));
    refuse(t, s, QStringLiteral("不是数字"));
}

// Item type N gives a rounded integer, the others a double; an empty text gives whenEmpty. The
// range is tested before rounding, so the result still fits the column. Halves round away from
// zero: 2.5 becomes 3 and -2.5 becomes -3. value, if given, receives the number before rounding.
QVariant SheetRow::number(const TemplateItem& t, const QString& s, double whenEmpty, double* value) const {
    const bool whole = t.item_type == u"N";
    // A whole-number field keeps to what its integer column holds; rounding as before.
    const db::NumberRange range = whole ? db::NumberRange{-2147483648.0, 2147483647.0, false} : MoneyRange();
    const double d = s.isEmpty() ? whenEmpty : *decimal(t, s, range);
    if (value)
        *value = d;
    return whole ? QVariant(qint64(std::llround(d))) : QVariant(d);
}

// A maxLength of 0 or less means no limit. The message quotes just the first 20 characters.
void SheetRow::checkLength(const TemplateItem& t, const QString& s, int maxLength) const {
    if (maxLength > 0 && s.size() > maxLength)
        refuse(t, s.left(20) + QStringLiteral("…"),
               QStringLiteral("有%1个字，超过了该栏能存的%2个字").arg(s.size()).arg(maxLength));
}

void SheetRow::checkWarehouse(const QSet<int>& warehouses, int libNo) const {
    if (!warehouses.contains(libNo))
        throw BadCell{RowText(row_) + QStringLiteral("的仓号") + QString::number(libNo) +
                      QStringLiteral("不是本店的仓库")};
}

void SheetRow::refuse(const TemplateItem& t, const QString& text, const QString& why) const {
    throw BadCell{BadCellText(row_, t, text, why)};
}

namespace {

// A row with no cells at all counts as blank too.
bool Blank(const std::vector<WorkbookCell>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const WorkbookCell& c) { return c.isBlank(); });
}

} // namespace

void RowRunner::Run(int first, int last, const PerRow& perRow) {
    switch (writing_) {
    case Writing::RowByRow:
        RunRowByRow(first, last, perRow);
        break;
    case Writing::Batched:
        RunBatched(first, last, perRow);
        break;
    case Writing::WholeRange:
        RunWholeRange(first, last, perRow);
        break;
    case Writing::ReadOnly:
        RunReadOnly(first, last, perRow);
        break;
    }
}

// Null means the sheet has ended. An empty row before the end is returned as it is, so that a gap
// in the sheet does not end the run.
const std::vector<WorkbookCell>* RowRunner::Read(int row) {
    const std::vector<WorkbookCell>& cells = book_.Row(row);
    if (cells.empty() && book_.AtEnd())
        return nullptr;
    return &cells;
}

// Has three outcomes: false after a failed read, with the stop already recorded; true with null
// cells at the end of the sheet; true with cells for a row to run.
bool RowRunner::ReadOrStop(db::Connection& c, int row, const std::vector<WorkbookCell>*& cells) {
    try {
        cells = Read(row);
        return true;
    } catch (...) {
        // The rows read before stand: the row the file breaks at is where a new run starts.
        StopAt(c, row, FailureText(row));
        return false;
    }
}

// The statement and text of the previous row are cleared first, or a failure here could be
// reported with them. Written counts only rows for which the callback returns true.
bool RowRunner::RunOne(int row, const std::vector<WorkbookCell>& cells, const PerRow& perRow) {
    statementSql_.clear();
    statementParams_.clear();
    failText.clear();
    const bool wrote = perRow(SheetRow(cells, row));
    if (wrote)
        ++r_.Written;
    return wrote;
}

// Must be called while an exception is being handled, since it rethrows that exception to sort it
// by type; without one the program would terminate. For a database error it also fills
// r_.Statement, preferring the statement the row noted, with its values, to the one the error
// carries.
QString RowRunner::FailureText(int row) {
    const QString at = QStringLiteral("出错:行数:") + QString::number(row + 1) + QStringLiteral(" :");
    try {
        throw;
    } catch (const BadCell& e) {
        return e.text;
    } catch (const WorkbookError& e) {
        return at + e.text();
    } catch (const db::DbError& e) {
        const QString statement =
            statementSql_.isEmpty() ? e.sql() : ReadableStatement(statementSql_, statementParams_);
        r_.Statement = statement;
        return (failText.isEmpty() ? at + statement : failText) + QStringLiteral("\n") + e.text();
    } catch (const std::exception& e) {
        // Not a text for the clerk: it goes to the log, the clerk learns where the run stopped.
        qWarning() << "import row" << row + 1 << "failed:" << e.what();
    } catch (...) {
        qWarning() << "import row" << row + 1 << "failed";
    }
    return at + QStringLiteral("导入这一行时出错");
}

bool RowRunner::RunUnderSavepoint(db::Connection& c, int row, const std::vector<WorkbookCell>& cells,
                                  const PerRow& perRow) {
    // Each row sets the savepoint anew under the same name. On failure the rollback has to come
    // before StopAt, which commits: in the other order the half-done writes of the failed row
    // would be kept.
    c.execSql(QStringLiteral("savepoint import_row"));
    try {
        RunOne(row, cells, perRow);
        return true;
    } catch (...) {
        const QString text = FailureText(row);
        c.execSql(QStringLiteral("rollback to savepoint import_row"));
        StopAt(c, row, text);
        return false;
    }
}

void RowRunner::RunRowByRow(int first, int last, const PerRow& perRow) {
    db::Connection& c = Db();
    int inBatch = 0;
    // An error thrown on undoes the rows since the last commit; a stop commits the rows before it.
    db::Transaction work(c);
    for (int row = first; row <= last; ++row) {
        const std::vector<WorkbookCell>* cells = nullptr;
        if (!ReadOrStop(c, row, cells))
            return;
        if (!cells)
            break;
        if (Blank(*cells))
            continue;
        if (!RunUnderSavepoint(c, row, *cells, perRow))
            return;
        // Rows the callback skipped count here as well; blank ones do not.
        if (++inBatch == kBatch) {
            c.commit();
            c.startTransaction();
            inBatch = 0;
        }
    }
    work.commit();
}

// Runs up to kBatch rows under one savepoint and falls back to single rows only when one fails. If
// row 12 of a batch of rows 10 to 12 fails, all three are undone, 10 and 11 are written again, and
// 12 fails under its own savepoint, which ends the run with FailedRow 13. The callback can
// therefore see a row twice, and state it keeps outside the database has to allow for that or be
// rewound through batchState.
void RowRunner::RunBatched(int first, int last, const PerRow& perRow) {
    db::Connection& c = Db();
    // The rows of the batch as read: the sheet is read once, forwards, so a batch run again
    // row by row takes its rows from here.
    std::vector<std::pair<int, std::vector<WorkbookCell>>> batch;
    batch.reserve(kBatch);
    db::Transaction work(c);
    int row = first;
    bool sheetEnded = false;
    while (row <= last && !sheetEnded) {
        batch.clear();
        const LoadResult before = r_;
        if (batchState.save)
            batchState.save();
        c.execSql(QStringLiteral("savepoint import_batch"));
        bool failed = false;
        for (; row <= last && static_cast<int>(batch.size()) < kBatch; ++row) {
            const std::vector<WorkbookCell>* cells = nullptr;
            if (!ReadOrStop(c, row, cells))
                return;
            if (!cells) {
                sheetEnded = true;
                break;
            }
            if (Blank(*cells))
                continue;
            // Copied before it runs, so the failing row is part of the batch that is run again.
            batch.emplace_back(row, *cells);
            try {
                RunOne(row, batch.back().second, perRow);
            } catch (...) {
                failed = true;
                // Moves past the failed row, which is already in batch. If it succeeds the second
                // time, the outer loop carries on with the row after it.
                ++row;
                break;
            }
        }
        if (failed) {
            // The batch is undone and run again a row at a time, which stops at the row that
            // fails with the rows before it kept.
            c.execSql(QStringLiteral("rollback to savepoint import_batch"));
            r_ = before;
            if (batchState.restore)
                batchState.restore();
            for (const auto& [index, cells] : batch)
                if (!RunUnderSavepoint(c, index, cells, perRow))
                    return;
        }
        c.commit();
        c.startTransaction();
    }
    work.commit();
}

// ReadAll records the failure and throws Stopped; work then goes out of scope without a commit.
void RowRunner::RunWholeRange(int first, int last, const PerRow& perRow) {
    db::Connection& c = Db();
    db::Transaction work(c);
    try {
        ReadAll(first, last, perRow);
        work.commit();
    } catch (const Stopped&) {
        // Nothing of the range stays: the guard undoes it.
    }
}

void RowRunner::RunReadOnly(int first, int last, const PerRow& perRow) {
    ReadAll(first, last, perRow);
}

void RowRunner::ReadAll(int first, int last, const PerRow& perRow) {
    // Declared outside the try so that the handlers can name the row. A BadCell text is used
    // without a prefix because it names its row itself.
    int row = first;
    try {
        for (; row <= last; ++row) {
            const std::vector<WorkbookCell>* cells = Read(row);
            if (!cells)
                break;
            if (!Blank(*cells))
                RunOne(row, *cells, perRow);
        }
        return;
    } catch (const BadCell& e) {
        StopAll(e.text + QStringLiteral("，") + nothingWritten_);
    } catch (const db::DbError& e) {
        StopAll(RowText(row) + QStringLiteral("导入出错，") + nothingWritten_ + QStringLiteral(":") +
                e.text());
    } catch (...) {
        StopAll(RowText(row) + QStringLiteral("导入出错，") + nothingWritten_ + QStringLiteral(":") +
                FailureText(row));
    }
    // Thrown on for the whole-range kind to undo its transaction.
    if (writing_ == Writing::WholeRange)
        throw Stopped{};
}

// The commit keeps the rows before the failed one, so whatever that row wrote must be undone
// already. FailedRow counts from 1, as the sheet shows it.
void RowRunner::StopAt(db::Connection& c, int row, const QString& text) {
    c.commit();
    r_.Stopped = true;
    r_.FailedRow = row + 1;
    r_.Message = text;
}

// FailedRow is left alone, as nothing was kept and the whole range has to be run again.
void RowRunner::StopAll(const QString& text) {
    r_.Stopped = true;
    r_.Written = 0;
    r_.Message = text;
}

// Numbers are fetched in blocks no larger than the rows still to come. With last_ 9 and row 7 the
// count is 3; if the block starts at 41, it covers 41 to 43 and blockEnd_ is 44. The 64-bit
// subtraction keeps a very large last_ from overflowing. The same number is returned until taken
// is called, so each used id must be reported there.
int NewIds::id(int sheetId, int row) {
    if (fromSheet_)
        return sheetId;
    if (next_ >= blockEnd_) {
        const int count = static_cast<int>(std::min<qint64>(RowRunner::kBatch, qint64(last_) - row + 1));
        next_ = core::NewMaxIdBlock(counter_, std::max(1, count));
        blockEnd_ = next_ + std::max(1, count);
    }
    return next_;
}

void NewIds::taken(int id) {
    if (fromSheet_)
        highest_ = std::max(highest_, id);
    else
        ++next_;
}

// Lifts the counter to the highest id taken from the sheet, so that numbers drawn later do not
// meet it. Drawn ids leave highest_ untouched, as their block has already moved the counter.
void NewIds::finish() const {
    if (highest_ > 0)
        core::RaiseMaxIdTo(counter_, highest_);
}

} // namespace retail::load
