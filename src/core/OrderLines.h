#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace db {
class Dataset;
}

namespace core {

// Shared routines on the lines of an order window (its cached line dataset) and on saved order
// lines. Those that write saved rows run on WQdb in the caller's transaction.

// Appends rows of Source to the order's Lines: every row from the first (SingleRow 0), or only
// the current row (SingleRow != 0; when Lines already lists that book, "已选择了此种书目，再选吗？"
// and No copies nothing). Copied lines are numbered after the highest seq_no already in Lines.
// Mode "LIBCOVORDER" (quantity 0) and "LIBCOVBACK" (quantity = the stock row's lib) copy stock
// rows (id, name, lib_no, lib); any other Mode is the conversion index k as text and copies a
// conversion summary (book_id, book_name, book_num, pack), with tempnumber k; for ("D", "S")
// the source line's warehouse, discount, remark, add_mesg, in_discount, lib_position and key
// (resp_no, originnumber), covstsnum "1"; for ("Y", "X") the default warehouse, covstsnum "1";
// other pairs the default warehouse, covstsnum "0". A non-empty Remark replaces the remark.
void CopyBooksToOrder(db::Dataset& Source, db::Dataset& Lines, const QString& Mode, const QString& Remark,
                      const QString& SourceKind, const QString& TargetKind, int SingleRow);

// Sets a whole-number column on every line from the operator's text: "+n" adds, "-n"
// subtracts, anything else sets n. With StockCheck "1" a value above the line's stock (current
// store, its warehouse) is asked for again in the box "统一数量", proposing the stock. On a
// changed distribution order (OrderKind "D", OpType "update") the quantity of lines already
// converted (sts not "0") stays. NumberMode is not used (whole numbers).
// StoreNo is the order's store whose stock is checked; empty means the current store.
// The typed number and every line's new quantity are numbers of copies (db::ReadBookCount): one
// outside their range refuses the batch naming the typed text, and no line changes.
void BatchSetFieldValue(db::Dataset& Lines, const QString& FieldName, const QString& Value,
                        const QString& NumberMode, const QString& StockCheck, const QString& OrderKind,
                        const QString& OpType, const QString& StoreNo = {});

// The same as a percentage (the text without its "%"): "+n" adds n% of the value, "-n"
// subtracts it, a plain n sets n% of it; rounded to whole numbers, halves to the even one. A line
// that would leave the range of a number of copies refuses the batch as above.
void BatchSetQuantity(db::Dataset& Lines, const QString& FieldName, const QString& Value,
                      const QString& NumberMode, const QString& StockCheck, const QString& OrderKind,
                      const QString& OpType, const QString& StoreNo = {});

// Sets FieldName on every line to Value; for "discount" the text may start with "+" (add, at
// most 1), "-" (subtract, at least 0) or "%" (multiply), the number held to 0..1.
void BatchSetDiscount(db::Dataset& Lines, const QString& FieldName, const QVariant& Value);

// A source line of a conversion, as the conversion window hands it over with the summary.
struct ConvertedSourceLine {
    QString StoreNo;
    QString OrderNo;
    int SeqNo = 0;
    int BookId = 0;
};
// Entry k - 1 holds the source lines of conversion summary k (the lines' tempnumber).
using ConvertedSources = QList<QList<ConvertedSourceLine>>;

// After the order OrderNo of TargetKind is saved, marks the source lines of its lines whose
// covstsnum is not "0": for an "X" order (from customer orders) sts "1", for an "S" order
// (from distribution orders) sts "2", both with resp_no = OrderNo. A line's sources are the
// entries of Sources[tempnumber - 1] of the line's book; an S line that carries resp_no and
// originnumber marks exactly that line of the current store. Only open source lines (sts "0")
// are marked, so no source is converted twice.
void MarkConvertedLines(db::Dataset& Lines, const ConvertedSources& Sources, const QString& OrderNo,
                        const QString& TargetKind);

// Closes (sts "2", 此单已转, sts_time stamped) a customer order (Kind "C": Y in wq_sell) or
// purchase order (Kind "P": X in wq_loading) once none of its open lines has a quantity above 0.
// On a customer order a line forwarded to a purchase order (sts "1") counts as open.
void CloseOrderIfDone(const QString& StoreNo, const QString& OrderNo, const QString& Kind);

// True when the period may be queried: the from-date is ticked and falls on or after the day of
// the order-lock date Gd_UptOrderDate. ToChecked and ToDate do not matter.
bool IsDateLocked(bool FromChecked, bool ToChecked, const QDateTime& FromDate, const QDateTime& ToDate);

} // namespace core
