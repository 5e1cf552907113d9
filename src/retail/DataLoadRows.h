#pragma once

// What every import kind shares: reading a sheet row through the template, the row loop with its
// transactions and error handling, the columns and statements built from a template, and the ids
// a run takes.
#include "core/Counters.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "retail/DataLoadWork.h"
#include "retail/Workbook.h"

#include <QDateTime>
#include <QSet>
#include <QVariantMap>
#include <functional>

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

// One sheet row as the template's columns see it, with the checks every kind makes of a cell. A
// cell the kind cannot take throws BadCell naming the row, the column and the cell.
class SheetRow {
public:
    SheetRow(const Workbook& book, int row) : book_(book), row_(row) {}

    int index() const { return row_; } // 0-based
    const WorkbookCell& cell(const TemplateItem& t) const { return book_.Cell(t.item_len - 1); }
    // The trimmed text as read, whatever the cell's format.
    QString raw(const TemplateItem& t) const { return cell(t).text.trimmed(); }
    // The trimmed text; empty for a column the template lacks. A number in a format that cannot be
    // shown faithfully is refused rather than taken in another form.
    QString text(const TemplateItem* t) const {
        if (!t)
            return {};
        const WorkbookCell& c = cell(*t);
        if (!c.unsupportedFormat.isEmpty())
            refuse(*t, c.text,
                   QStringLiteral("的单元格格式(") + c.unsupportedFormat + QStringLiteral(")不能导入"));
        return c.text.trimmed();
    }
    // A whole number; an empty cell (or a column the template lacks) is 0.
    int integer(const TemplateItem* t) const {
        const QString s = text(t);
        return s.isEmpty() ? 0 : integerOf(*t, s);
    }
    int integerOf(const TemplateItem& t, const QString& s) const {
        bool ok = false;
        const int v = s.toInt(&ok);
        if (!ok)
            refuse(t, s, QStringLiteral("不是整数"));
        return v;
    }
    // A number field of the template: F as it stands, N rounded to a whole number; an empty cell
    // gives whenEmpty. value receives the number for the kind's own use.
    QVariant number(const TemplateItem& t, const QString& s, double whenEmpty,
                    double* value = nullptr) const {
        bool ok = true;
        const double d = s.isEmpty() ? whenEmpty : s.toDouble(&ok);
        if (!ok)
            refuse(t, s, QStringLiteral("不是数字"));
        if (value)
            *value = d;
        return t.item_type == u"N" ? QVariant(qint64(std::llround(d))) : QVariant(d);
    }
    void checkWarehouse(const QSet<int>& warehouses, int libNo) const {
        if (!warehouses.contains(libNo))
            throw BadCell{QStringLiteral("第") + QString::number(row_ + 1) + QStringLiteral("行的仓号") +
                          QString::number(libNo) + QStringLiteral("不是本店的仓库")};
    }
    [[noreturn]] void refuse(const TemplateItem& t, const QString& text, const QString& why) const {
        throw BadCell{BadCellText(row_, t, text, why)};
    }

private:
    const Workbook& book_;
    int row_;
};

// How a run writes the rows it reads.
enum class Writing {
    // Batches of up to kBatch rows per transaction, a savepoint per row: a failing row is undone
    // alone, the rows before it stay, and the run stops there with the row to start again at.
    RowByRow,
    // One transaction: a failing row undoes the whole range.
    WholeRange,
    // Nothing is written while the rows are read (the kind writes afterwards, all at once).
    ReadOnly,
};

// The row loop of the imports: reads each row of first..last, hands it to the kind, counts the
// rows the kind wrote (perRow returns true) and keeps the transaction the way of writing asks for.
// A failing row stops the run with its message in the result.
class RowRunner {
public:
    static constexpr int kBatch = 1000;

    // nothingWritten: the whole-range and read-only kinds' words for "nothing of the run stays".
    RowRunner(Workbook& book, LoadResult& result, Writing writing, QString nothingWritten = {})
        : book_(book), r_(result), writing_(writing), nothingWritten_(std::move(nothingWritten)) {}

    void Run(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        switch (writing_) {
        case Writing::RowByRow:
            RunRowByRow(first, last, perRow);
            break;
        case Writing::WholeRange:
            RunWholeRange(first, last, perRow);
            break;
        case Writing::ReadOnly:
            try {
                for (int row = first; row <= last; ++row)
                    Read(row, perRow);
            } catch (const BadCell& e) {
                StopAll(e.text + QStringLiteral("，") + nothingWritten_);
            }
            break;
        }
    }

    QString statement; // the statement of the row being written, readable
    QString failText;  // the message of a failing statement, when the kind words it itself

private:
    void Read(int row, const std::function<bool(const SheetRow&)>& perRow) {
        book_.Row(row);
        if (perRow(SheetRow(book_, row)))
            ++r_.Written;
    }

    void RunRowByRow(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        db::Connection& c = Db();
        int inBatch = 0;
        c.startTransaction();
        try {
            for (int row = first; row <= last; ++row) {
                c.execSql(QStringLiteral("savepoint import_row"));
                statement.clear();
                failText.clear();
                try {
                    Read(row, perRow);
                } catch (const BadCell& e) {
                    StopAt(c, row, e.text);
                    return;
                } catch (const db::DbError& e) {
                    StopAt(c, row,
                           (failText.isEmpty()
                                ? QStringLiteral("出错:行数:") + QString::number(row + 1) +
                                      QStringLiteral(" :") + (statement.isEmpty() ? e.sql() : statement)
                                : failText) +
                               QStringLiteral("\n") + e.text());
                    r_.Statement = statement.isEmpty() ? e.sql() : statement;
                    return;
                }
                if (++inBatch == kBatch) {
                    c.commit();
                    c.startTransaction();
                    inBatch = 0;
                }
            }
            c.commit();
        } catch (...) {
            if (c.inTransaction())
                c.rollback();
            throw;
        }
    }

    void RunWholeRange(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        db::Connection& c = Db();
        int row = first;
        c.startTransaction();
        try {
            for (; row <= last; ++row)
                Read(row, perRow);
            c.commit();
        } catch (const BadCell& e) {
            c.rollback();
            StopAll(e.text + QStringLiteral("，") + nothingWritten_);
        } catch (const db::DbError& e) {
            c.rollback();
            StopAll(QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行导入出错，") +
                    nothingWritten_ + QStringLiteral(":") + e.text());
        } catch (...) {
            c.rollback();
            throw;
        }
    }

    // The failing row alone is undone; the rows before it stay and it is where a new run starts.
    void StopAt(db::Connection& c, int row, const QString& text) {
        c.execSql(QStringLiteral("rollback to savepoint import_row"));
        c.commit();
        r_.Stopped = true;
        r_.FailedRow = row + 1;
        r_.Message = text;
    }
    // Nothing of the run stays, so no restart row is set: the whole range is imported again.
    void StopAll(const QString& text) {
        r_.Stopped = true;
        r_.Written = 0;
        r_.Message = text;
    }

    Workbook& book_;
    LoadResult& r_;
    Writing writing_;
    QString nothingWritten_;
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
// run is over, or a range reserved before the first row.
class NewIds {
public:
    NewIds(const QString& counter, bool fromSheet, int rows)
        : counter_(counter), fromSheet_(fromSheet),
          next_(fromSheet ? 0 : core::NewMaxIdBlock(counter, rows)) {}
    int id(int sheetId) const { return fromSheet_ ? sheetId : next_; }
    // A row took the id (a sheet id also when it named a row already there).
    void taken(int id) {
        if (fromSheet_)
            highest_ = std::max(highest_, id);
        else
            ++next_;
    }
    void finish() const {
        if (highest_ > 0)
            core::RaiseMaxIdTo(counter_, highest_);
    }

private:
    QString counter_;
    bool fromSheet_;
    int next_;
    int highest_ = 0;
};

LoadResult Refused(const QString& text, LoadResult r = {});

} // namespace retail::load
