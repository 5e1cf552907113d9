#pragma once

#include "db/DbError.h"

#include <QHash>
#include <QList>
#include <QString>

namespace db {
class Dataset;
}

namespace orders {

// One source line of a conversion summary: its key and the quantity it had open when the
// summary was made.
struct ConversionSourceLine {
    QString StoreNo;
    QString OrderNo;
    int SeqNo = 0;
    int BookId = 0;
    int Qty = 0;
};

// The source lines behind one row of a summary of the conversion window, as handed to the
// target order window with the copied line. A copied line's tempnumber is the 1-based position
// of its row in the target's list; the lines of the line's book are its sources.
struct ConversionSummary {
    QString SourceKind;   // "Y", "X" or "D"
    qint64 SummaryNo = 0; // which summary of which conversion window, to reuse its position
    QString RowKey;       // which row of it
    QList<ConversionSourceLine> Lines;
};
using ConversionSources = QList<ConversionSummary>;

// A conversion its sources no longer allow (converted meanwhile, lowered below the quantity
// taken); nothing was written.
class ConversionSourceRefused : public db::DbError {
public:
    explicit ConversionSourceRefused(const QString& text) : db::DbError(text) {}
};

// The position (1-based) of the summary row in the list, appended when it is not there yet.
int AddConversionSummary(ConversionSources& Sources, const ConversionSummary& Summary);

// Run by the target order's save, in its transaction, for the lines new in this save (lines
// saved before were settled with their own save, so re-binding a window never settles them
// again):
//  - Y -> X: the source lines of the line's book get sts '1' and resp_no = OrderNo;
//  - D -> S: sts '2' and resp_no = OrderNo; a line that carries resp_no and originnumber marks
//    exactly that distribution line;
//  - X -> I, Y -> D, D -> D: the line's quantity is taken off its source lines in order
//    (each at most the quantity it had when summarised, less what earlier lines of this save
//    took; a quantity beyond that takes nothing), and a customer or purchase order with nothing
//    open left is closed (distribution orders stay open, as with the sales-side conversion).
// Source headers touched get a new sts_time. A source that is no longer open (converted by
// another window, or lowered meanwhile) throws ConversionSourceRefused. Other pairs (a customer
// order into a sale among them) copy their lines and leave the sources as they are.
// Returns, by row, the copies taken off distribution lines (D -> D): the distribution took them
// from stock already, so the new order must not take them again.
QHash<int, int> ApplyConversionSources(db::Dataset& Lines, const ConversionSources& Sources,
                                       const QString& OrderNo, const QString& TargetKind);

} // namespace orders
