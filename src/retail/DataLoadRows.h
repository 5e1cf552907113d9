#pragma once

// What every import kind shares: reading a sheet row through the template, the row loop with its
// transactions and error handling, the columns and statements built from a template, and the ids
// a run takes.
#include "core/Counters.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/NumberRange.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"

#include <QDateTime>
#include <QSet>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace retail::load {

// A cell the kind cannot take: the run stops at its row.
struct BadCell {
    QString text;
};

db::Connection& Db();

// The columns of a table, lower case.
QSet<QString> TableColumns(const QString& table);

// The statement with its values written in, for the clerk to read when it failed.
QString ReadableStatement(QString sql, const QVariantMap& params);

QDateTime ParseDateTime(const QString& text);

QString BadCellText(int row, const TemplateItem& item, const QString& text, const QString& why);

// Money and prices a sheet may carry: at most 10 integer digits. A longer figure is a misplaced
// column (an ISBN read as a price) rather than an amount.
db::NumberRange MoneyRange();

// One sheet row as the template's columns see it, with the checks every kind makes of a cell. A
// cell the kind cannot take throws BadCell naming the row, the column and the cell.
class SheetRow {
public:
    SheetRow(const std::vector<WorkbookCell>& cells, int row) : cells_(cells), row_(row) {}

    int index() const { return row_; } // 0-based
    const WorkbookCell& cell(const TemplateItem& t) const;
    // The trimmed text as read, whatever the cell's format (a formula without its value is
    // refused all the same: it has no text to read).
    QString raw(const TemplateItem& t) const;
    // The trimmed text; empty for a column the template lacks. A number in a format that cannot be
    // shown faithfully is refused rather than taken in another form.
    QString text(const TemplateItem* t) const;
    // A whole number within 32 bits; an empty cell (or a column the template lacks) is 0.
    int integer(const TemplateItem* t) const;
    int integerOf(const TemplateItem& t, const QString& s) const;
    // A number of copies or a limit, read by db::ReadBookCount's rule: refused naming the row, the
    // column and the cell as no whole number or as outside the range (a scanned code in the
    // quantity column). count: an empty cell (or a column the template lacks) is 0; countOf
    // refuses an empty text as no whole number.
    int count(const TemplateItem* t) const;
    int countOf(const TemplateItem& t, const QString& s) const;
    // A number of the range; "nan", "inf", a figure outside the range and text are refused
    // naming the row, the column and the cell. Blank text gives no value.
    std::optional<double> decimal(const TemplateItem& t, const QString& s,
                                  const db::NumberRange& range = MoneyRange()) const;
    // A number field of the template: F as it stands, N rounded to a whole number; an empty cell
    // gives whenEmpty. value receives the number for the kind's own use.
    QVariant number(const TemplateItem& t, const QString& s, double whenEmpty, double* value = nullptr) const;
    // A text for a column of at most maxLength characters (0: no limit), refused when longer.
    void checkLength(const TemplateItem& t, const QString& s, int maxLength) const;
    void checkWarehouse(const QSet<int>& warehouses, int libNo) const;
    [[noreturn]] void refuse(const TemplateItem& t, const QString& text, const QString& why) const;

private:
    const std::vector<WorkbookCell>& cells_;
    int row_;
};

// How a run writes the rows it reads.
enum class Writing {
    // Batches of up to kBatch rows per transaction: a failing row is undone alone, the rows
    // before it stay, and the run stops there with the row to start again at. Each row runs
    // under a savepoint of its own.
    RowByRow,
    // The same, but a batch runs under one savepoint, and only a batch that fails is undone and
    // run again row by row to find the failing row. For kinds whose rows have no effect outside
    // the transaction (or undo it through BatchState).
    Batched,
    // One transaction: a failing row undoes the whole range.
    WholeRange,
    // Nothing is written while the rows are read (the kind writes afterwards, all at once).
    ReadOnly,
};

// What a batched kind holds in memory beside the database: taken when a batch starts, put back
// when the batch is undone to be run again row by row.
struct BatchState {
    std::function<void()> save;
    std::function<void()> restore;
};

// The row loop of the imports: reads each row of first..last, hands it to the kind, counts the
// rows the kind wrote (perRow returns true) and keeps the transaction the way of writing asks for.
// The loop ends at the sheet's last row, and rows with nothing in them are passed over. Whatever
// fails in a row, the reader's error at a damaged row included, stops the run there with a
// message naming the row.
class RowRunner {
public:
    static constexpr int kBatch = 1000;
    using PerRow = std::function<bool(const SheetRow&)>;

    // nothingWritten: the whole-range and read-only kinds' words for "nothing of the run stays".
    RowRunner(Workbook& book, LoadResult& result, Writing writing, QString nothingWritten = {})
        : book_(book), r_(result), writing_(writing), nothingWritten_(std::move(nothingWritten)) {}

    void Run(int first, int last, const PerRow& perRow);

    // The statement the row is about to run, shown (with its values written in) when it fails.
    void Statement(const QString& sql, const QVariantMap& params) {
        statementSql_ = sql;
        statementParams_ = params;
    }
    QString failText;      // the message of a failing statement, when the kind words it itself
    BatchState batchState; // for Writing::Batched

private:
    // The row's cells, or null past the sheet's last row; the reader's errors pass through.
    const std::vector<WorkbookCell>* Read(int row);
    // Reads the row into cells (null past the sheet's end); false when the file breaks there and
    // the run has stopped at it.
    bool ReadOrStop(db::Connection& c, int row, const std::vector<WorkbookCell>*& cells);
    bool RunOne(int row, const std::vector<WorkbookCell>& cells, const PerRow& perRow);
    void RunRowByRow(int first, int last, const PerRow& perRow);
    void RunBatched(int first, int last, const PerRow& perRow);
    void RunWholeRange(int first, int last, const PerRow& perRow);
    void RunReadOnly(int first, int last, const PerRow& perRow);
    // Reads and hands over every row; a failure stops the result with nothing of the run kept
    // (and throws Stopped for the whole-range kind's transaction).
    void ReadAll(int first, int last, const PerRow& perRow);
    struct Stopped {};
    // The message for the failure in flight (called inside a catch block) at the row.
    QString FailureText(int row);
    // Runs the row under a savepoint of its own; false (the result stopped at the row) when it
    // failed.
    bool RunUnderSavepoint(db::Connection& c, int row, const std::vector<WorkbookCell>& cells,
                           const PerRow& perRow);
    // The rows before the row stay; it is where a new run starts.
    void StopAt(db::Connection& c, int row, const QString& text);
    // Nothing of the run stays, so no restart row is set: the whole range is imported again.
    void StopAll(const QString& text);

    Workbook& book_;
    LoadResult& r_;
    Writing writing_;
    QString nothingWritten_;
    QString statementSql_;
    QVariantMap statementParams_;
};

// The template's columns of the fields named, in that order; null where the template has none.
std::vector<const TemplateItem*> ColumnsOf(const std::vector<TemplateItem>& items,
                                           std::initializer_list<const char*> fields);

// The refusal of a template field the kind cannot write.
QString FieldRefused(const TemplateItem& t, const QString& what);

// The insert of the columns, their values bound as :v0, :v1, ... in that order, then the fixed
// columns with their SQL values.
QString InsertSql(const QString& table, QStringList columns,
                  std::initializer_list<std::pair<const char*, const char*>> fixed = {});

// A search box ticked for a column the template lacks, in the order name, ISBN, own number;
// empty when every ticked box has its column.
QString MissingSearchColumn(const LoadOptions& o, const TemplateItem* name, const TemplateItem* isbn,
                            const TemplateItem* selfNo);

QSet<int> StoreWarehouses(const QString& store);

// The rows listed during a row-by-row run stand only up to a failed row: its own part was undone.
void KeepListedBeforeFailure(std::vector<UnmatchedRow>& listed, const LoadResult& r,
                             std::vector<UnmatchedRow>& unmatched);

// The ids of the rows a run inserts: the sheet's own, the counter raised past the highest once the
// run is over, or ranges reserved from the counter as rows come (a block at a time, never more
// than the rows left to read), so an end row far past the sheet reserves nothing extra.
class NewIds {
public:
    NewIds(const QString& counter, bool fromSheet, int last)
        : counter_(counter), fromSheet_(fromSheet), last_(last) {}
    // The id of the sheet row (0-based) about to be inserted.
    int id(int sheetId, int row);
    // A row took the id (a sheet id also when it named a row already there).
    void taken(int id);
    void finish() const;

private:
    QString counter_;
    bool fromSheet_;
    int last_;
    int next_ = 0, blockEnd_ = 0; // the reserved range: next_ .. blockEnd_ - 1
    int highest_ = 0;
};

LoadResult Refused(const QString& text, LoadResult r = {});

} // namespace retail::load
