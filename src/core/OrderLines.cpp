/*
 * Fills and edits the line dataset of an order window and updates the orders its lines came from.
 * CopyBooksToOrder appends lines and leaves a trace of their source in covstsnum, tempnumber,
 * resp_no and originnumber; MarkConvertedLines follows that trace once the new order's number is
 * known, and CloseOrderIfDone closes an order that has no open line left. The two batch setters
 * for quantities share setQuantities, which settles every new value before it writes the first,
 * while BatchSetDiscount writes row by row. All three put the current row back afterwards.
 */
#include "core/OrderLines.h"

#include "core/Convert.h"
#include "core/Dialect.h"
#include "core/OrderKinds.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "ui/Prompts.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace core {

namespace {

// Copies a column when both sides have it: the two sides' line datasets differ in the book
// columns they carry.
void copyIfPresent(const db::Dataset& source, const QString& from, db::Dataset& lines, const QString& to) {
    if (source.hasField(from) && lines.hasField(to))
        lines.setValue(to, source.value(from));
}

// The counterpart of copyIfPresent for fixed values: a field this side's dataset lacks is skipped
// without an error.
void setIfPresent(db::Dataset& lines, const QString& field, const QVariant& value) {
    if (lines.hasField(field))
        lines.setValue(field, value);
}

int highestSeqNo(const db::Dataset& lines) {
    const int field = lines.fieldIndex(QStringLiteral("seq_no"));
    int highest = 0;
    for (int row = 0; row < lines.recordCount(); ++row)
        highest = std::max(highest, lines.valueAt(row, field).toInt());
    // A line deleted in the window still holds its number until the save removes it.
    for (int i = 0; i < lines.deletedCount(); ++i)
        highest = std::max(highest, lines.deletedValue(i, QStringLiteral("seq_no")).toInt());
    return highest;
}

// Ids are compared as integers, so a number matches the same number held as text. Only the visible
// rows count; a line deleted in the window does not.
bool listsBook(const db::Dataset& lines, const QVariant& bookId) {
    const int field = lines.fieldIndex(QStringLiteral("book_id"));
    for (int row = 0; row < lines.recordCount(); ++row)
        if (lines.valueAt(row, field).toInt() == bookId.toInt())
            return true;
    return false;
}

void copyOneRow(const db::Dataset& source, db::Dataset& lines, const QString& mode, const QString& remark,
                const QString& pair, int seqNo, const QDateTime& now) {
    // The two stock modes read stock rows, whose columns are id, name, lib_no and lib. Any other
    // mode means order lines as the source, and mode itself is then a number, stored in tempnumber
    // further down.
    const bool stockRows = mode == u"LIBCOVORDER" || mode == u"LIBCOVBACK";
    lines.append();
    lines.setValue(QStringLiteral("seq_no"), seqNo);
    lines.setValue(QStringLiteral("store_no"), G().Gs_StoreNo);
    lines.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
    lines.setValue(QStringLiteral("sts"), QStringLiteral("0"));
    lines.setValue(QStringLiteral("sts_time"), now);
    // A starting value of no discount; only the D>S branch below can replace it with the source
    // line's own.
    lines.setValue(QStringLiteral("discount"), 1.0);
    if (stockRows) {
        lines.setValue(QStringLiteral("book_id"), source.value(QStringLiteral("id")));
        lines.setValue(QStringLiteral("book_name"), source.value(QStringLiteral("name")));
        lines.setValue(QStringLiteral("lib_no"), source.value(QStringLiteral("lib_no")));
        // LIBCOVBACK takes the whole stock of the row as the quantity, LIBCOVORDER starts at 0.
        // Here tempnumber repeats the quantity and is no source index; covstsnum is not set in
        // this branch, and MarkConvertedLines skips lines where it is empty or "0".
        const QVariant quantity = mode == u"LIBCOVBACK" ? source.value(QStringLiteral("lib")) : QVariant(0);
        lines.setValue(QStringLiteral("book_num"), quantity);
        lines.setValue(QStringLiteral("tempnumber"), quantity);
    } else {
        lines.setValue(QStringLiteral("book_id"), source.value(QStringLiteral("book_id")));
        lines.setValue(QStringLiteral("book_name"), source.value(QStringLiteral("book_name")));
        lines.setValue(QStringLiteral("book_num"), source.value(QStringLiteral("book_num")));
        // The mode number is the 1-based position in the Sources list that MarkConvertedLines
        // gets, so the caller must number its copying runs in the order in which it fills that
        // list.
        lines.setValue(QStringLiteral("tempnumber"), StrToInt(mode));
        setIfPresent(lines, QStringLiteral("originnumber"), 0);
        if (source.hasField(QStringLiteral("pack")))
            setIfPresent(lines, QStringLiteral("pack_num"),
                         source.value(QStringLiteral("pack")).toString().toInt());
        // A distribution order turned into a sale keeps its warehouse and terms, and each line
        // names its exact source: resp_no holds the source order number and originnumber, set to 0
        // above, the source seq_no. MarkConvertedLines then needs no Sources entry for it.
        if (pair == u"D>S") {
            lines.setValue(QStringLiteral("lib_no"), source.value(QStringLiteral("lib_no")));
            setIfPresent(lines, QStringLiteral("lib_no_old"), source.value(QStringLiteral("lib_no")));
            setIfPresent(lines, QStringLiteral("covstsnum"), QStringLiteral("1"));
            for (const char* field : {"remark", "add_mesg", "discount", "in_discount", "lib_position"})
                copyIfPresent(source, QString::fromLatin1(field), lines, QString::fromLatin1(field));
            setIfPresent(lines, QStringLiteral("resp_no"),
                         source.value(QStringLiteral("order_no")).toString().trimmed());
            setIfPresent(lines, QStringLiteral("originnumber"), source.value(QStringLiteral("seq_no")));
        } else {
            // All other pairs take the warehouse from Gi_LibNo. Only Y>X gets covstsnum "1", which
            // has its source lines marked later; the rest get "0" and are passed over.
            lines.setValue(QStringLiteral("lib_no"), G().Gi_LibNo);
            setIfPresent(lines, QStringLiteral("lib_no_old"), G().Gi_LibNo);
            setIfPresent(lines, QStringLiteral("covstsnum"),
                         pair == u"Y>X" ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    lines.setValue(QStringLiteral("exch_rate"), 0.0);
    for (const char* field : {"price", "isbn", "self_no", "author", "publish", "in_mode"})
        copyIfPresent(source, QString::fromLatin1(field), lines, QString::fromLatin1(field));
    // Comes last so that the caller's remark replaces the one a D>S line copied from its source;
    // an empty remark leaves that one in place.
    if (!remark.isEmpty())
        setIfPresent(lines, QStringLiteral("remark"), remark);
    lines.post();
}

// The operator's text split into its sign and the number after it.
struct SignedText {
    QChar op; // '+', '-' or '=' (set)
    QString number;
};

// "+5" gives '+' and "5", while "12" gives '=' and "12". A leading minus is thus an instruction to
// subtract and not the sign of a negative number. The rest of the text is not checked here;
// requiredNumber and requiredCount do that.
SignedText splitSign(const QString& text, const QString& operators) {
    const QString t = text.trimmed();
    if (!t.isEmpty() && operators.contains(t.front()))
        return {t.front(), t.mid(1)};
    return {QLatin1Char('='), t};
}

// The number after the sign of a batch box; a sign alone is no number either.
double requiredNumber(const QString& text, const QString& field) {
    if (const std::optional<double> n = db::ReadTypedNumber(text, field))
        return *n;
    throw db::TypedNumberError(field, text, QStringLiteral("“%1”的值不能为空").arg(field));
}

// A number of copies typed: text is the number, typed the whole box (a sign and all), which the
// refusal names.
qint64 requiredCount(const QString& text, const QString& field, const QString& typed) {
    if (const std::optional<qint64> n = db::ReadBookCount(text, field, typed))
        return *n;
    throw db::TypedNumberError(field, typed, QStringLiteral("“%1”的值不能为空").arg(field));
}

// Stock of the lines' books in the order's store, by (book, warehouse), read in one statement
// per few hundred books rather than one per line.
QHash<QPair<int, int>, int> stockOfLines(const db::Dataset& lines, const QString& storeNo) {
    const int bookField = lines.fieldIndex(QStringLiteral("book_id"));
    QSet<int> seen;
    QList<int> books;
    for (int row = 0; row < lines.recordCount(); ++row) {
        const int id = lines.valueAt(row, bookField).toInt();
        // Several lines may hold the same book; the set makes sure each id is bound only once.
        if (!seen.contains(id)) {
            seen.insert(id);
            books << id;
        }
    }
    QHash<QPair<int, int>, int> stock;
    // Limits the length of the IN list and the number of bound values per statement: 1200
    // different books take three statements, for 500, 500 and 200 of them.
    constexpr int kChunk = 500;
    for (qsizetype start = 0; start < books.size(); start += kChunk) {
        QStringList names;
        // An empty store number stands for the current store. The map is built anew for each
        // chunk, as the names start again at b0.
        QVariantMap params{{QStringLiteral("store_no"), storeNo.isEmpty() ? G().Gs_StoreNo : storeNo}};
        for (qsizetype i = start; i < std::min(books.size(), start + kChunk); ++i) {
            const QString name = QStringLiteral("b%1").arg(i - start);
            names << u':' + name;
            params.insert(name, books[i]);
        }
        db::Query q =
            MainDb().exec(QStringLiteral("select book_id,lib_no,lib from wq_libup where store_no=:store_no "
                                         "and book_id in (") +
                              names.join(u',') + u')',
                          params);
        // A book without a row for a warehouse gets no entry, which setQuantities reads as a stock
        // of 0.
        while (q.next())
            stock.insert({q.value(0).toInt(), q.value(1).toInt()}, q.value(2).toInt());
    }
    return stock;
}

// Sets every line's quantity to newValue of what it holds. Every new quantity is a number of copies,
// checked, answered and refused (naming the typed text) before the first line changes, so a refused
// batch leaves every line as it was.
void setQuantities(db::Dataset& lines, const QString& fieldName, const QString& stockCheck,
                   const QString& orderKind, const QString& opType, const QString& storeNo,
                   const QString& typed, const std::function<double(int)>& newValue) {
    if (!lines.isOpen() || lines.isEmpty())
        return;
    // A changed distribution order keeps the quantities of the lines it has already converted.
    const bool keepConverted = fieldName.compare(QStringLiteral("book_num"), Qt::CaseInsensitive) == 0 &&
                               orderKind.trimmed() == u"D" && opType.trimmed() == u"update";
    const bool check = stockCheck.trimmed() == u"1";
    // With the check off no stock is read at all, and the empty hash is not consulted.
    const QHash<QPair<int, int>, int> stock =
        check ? stockOfLines(lines, storeNo) : QHash<QPair<int, int>, int>();
    const int field = lines.fieldIndex(fieldName);
    // Values are gathered here first and written in a second loop, because both the range check
    // and the operator's answer can end the batch with an exception.
    std::vector<std::pair<int, qint64>> changes; // row, new quantity
    for (int row = 0; row < lines.recordCount(); ++row) {
        if (keepConverted &&
            lines.valueAt(row, lines.fieldIndex(QStringLiteral("sts"))).toString().trimmed() != u"0")
            continue;
        // Worked out wide, so a sum past the range is refused rather than wrapped around into
        // another quantity.
        qint64 value = db::CheckBookCount(newValue(lines.valueAt(row, field).toInt()),
                                          QStringLiteral("统一数量"), typed);
        if (check) {
            const int have =
                stock.value({lines.valueAt(row, lines.fieldIndex(QStringLiteral("book_id"))).toInt(),
                             lines.valueAt(row, lines.fieldIndex(QStringLiteral("lib_no"))).toInt()},
                            0);
            // Each line is compared on its own with the stock of its book and warehouse. If 10 are
            // wanted and 6 are there, the box proposes 6; the answer replaces the 10 and is not
            // compared with the stock again.
            if (have < value) {
                const QString answer = ui::InputBox(
                    QStringLiteral("统一数量"),
                    lines.valueAt(row, lines.fieldIndex(QStringLiteral("book_name"))).toString() +
                        QStringLiteral(" 需:") + QString::number(value) + QStringLiteral(" 现有库存:") +
                        QString::number(have) + QStringLiteral(" 请输入数量"),
                    QString::number(have));
                value = requiredCount(answer, QStringLiteral("数量"), answer);
            }
        }
        changes.emplace_back(row, value);
    }
    const int keep = lines.currentRow();
    // The row numbers date from the first loop, so they hold only as long as posting a line
    // neither moves nor hides rows.
    for (const auto& [row, value] : changes) {
        lines.setCurrentRow(row);
        lines.setValue(fieldName, value);
        lines.post();
    }
    if (keep >= 0 && keep < lines.recordCount())
        lines.setCurrentRow(keep);
}

} // namespace

void CopyBooksToOrder(db::Dataset& Source, db::Dataset& Lines, const QString& Mode, const QString& Remark,
                      const QString& SourceKind, const QString& TargetKind, int SingleRow) {
    // The target is opened when needed, whereas a closed or empty source just ends the call with
    // nothing copied.
    if (!Lines.isOpen())
        Lines.open();
    if (!Source.isOpen() || Source.isEmpty())
        return;
    const QString mode = Mode.trimmed();
    const bool stockRows = mode == u"LIBCOVORDER" || mode == u"LIBCOVBACK";
    const QString pair = SourceKind.trimmed() + u'>' + TargetKind.trimmed();
    // Read once, so all lines of this call carry the same sts_time.
    const QDateTime now = GetServerDateTime();
    int seqNo = highestSeqNo(Lines);
    // A nonzero SingleRow copies only the source's current row, and asks first when the book is
    // already listed; "no" leaves the lines unchanged.
    if (SingleRow != 0) {
        const QVariant bookId = Source.value(stockRows ? QStringLiteral("id") : QStringLiteral("book_id"));
        if (listsBook(Lines, bookId) &&
            !ui::AskYesNo(QStringLiteral("已选择了此种书目，再选吗？"), QStringLiteral("系统提示")))
            return;
        copyOneRow(Source, Lines, mode, Remark, pair, seqNo + 1, now);
        return;
    }
    // The whole source is copied without asking about books already listed. The walk leaves
    // Source's cursor at its end, and the numbers run on from the highest one: after 7 come 8, 9
    // and so on.
    for (Source.first(); !Source.eof(); Source.next())
        copyOneRow(Source, Lines, mode, Remark, pair, ++seqNo, now);
}

// Value is a number of copies with an optional sign: on a line holding 10, "+5" gives 15, "-3"
// gives 7 and "4" gives 4. NumberMode has no effect, as the sign alone picks the operation.
void BatchSetFieldValue(db::Dataset& Lines, const QString& FieldName, const QString& Value,
                        const QString& NumberMode, const QString& StockCheck, const QString& OrderKind,
                        const QString& OpType, const QString& StoreNo) {
    Q_UNUSED(NumberMode);
    const SignedText text = splitSign(Value, QStringLiteral("+-"));
    const QString typed = Value.trimmed();
    // Read before setQuantities looks at the dataset, so a text without a number throws even when
    // there are no lines.
    const qint64 n = requiredCount(text.number, QStringLiteral("统一数量"), typed);
    setQuantities(Lines, FieldName, StockCheck, OrderKind, OpType, StoreNo, typed,
                  [&](int current) -> double {
                      if (text.op == u'+')
                          return double(current) + double(n);
                      if (text.op == u'-')
                          return double(current) - double(n);
                      return double(n);
                  });
}

// Value is a percentage of what each line holds: on 40 copies "25" gives 10, "+25" gives 50 and
// "-25" gives 30.
void BatchSetQuantity(db::Dataset& Lines, const QString& FieldName, const QString& Value,
                      const QString& NumberMode, const QString& StockCheck, const QString& OrderKind,
                      const QString& OpType, const QString& StoreNo) {
    Q_UNUSED(NumberMode);
    const SignedText text = splitSign(Value, QStringLiteral("+-"));
    const double percent = requiredNumber(text.number, QStringLiteral("统一数量"));
    // The percentage is no number of copies; what it makes of each line is.
    const QString typed = Value.trimmed() + u'%';
    setQuantities(Lines, FieldName, StockCheck, OrderKind, OpType, StoreNo, typed,
                  [&](int current) -> double {
                      const double part = current * percent / 100.0;
                      double result = part;
                      if (text.op == u'+')
                          result = current + part;
                      else if (text.op == u'-')
                          result = current - part;
                      // Copies are whole, so the result is rounded. In the default rounding mode a
                      // half goes to the even neighbour: 50 percent of 5 is 2.5 and gives 2, 50
                      // percent of 7 is 3.5 and gives 4.
                      return std::nearbyint(result);
                  });
}

void BatchSetDiscount(db::Dataset& Lines, const QString& FieldName, const QVariant& Value) {
    if (!Lines.isOpen() || Lines.isEmpty())
        return;
    // Only the field "discount", in any letter case, has its value read as an operation; another
    // field gets Value unchanged on every line.
    const bool discount = FieldName.compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0;
    SignedText text;
    double n = 0;
    if (discount) {
        text = splitSign(Value.toString(), QStringLiteral("+-%"));
        // The number is a fraction and is limited to 0 to 1 before use, so a typed "85" counts as
        // 1.0 and not as 0.85.
        n = std::clamp(requiredNumber(text.number, QStringLiteral("折扣")), 0.0, 1.0);
    }
    const int keep = Lines.currentRow();
    for (int row = 0; row < Lines.recordCount(); ++row) {
        Lines.setCurrentRow(row);
        if (!discount) {
            Lines.setValue(FieldName, Value);
        } else {
            const double current = Lines.asFloat(FieldName);
            // On a line at 0.8, "+0.1" gives 0.9, "-0.1" gives 0.7, "%0.5" gives 0.4 and a plain
            // "0.75" gives 0.75. The limits keep "+0.5" at 1.0 and "-0.9" at 0.
            double result = n;
            if (text.op == u'+')
                result = std::min(current + n, 1.0);
            else if (text.op == u'-')
                result = std::max(current - n, 0.0);
            else if (text.op == u'%')
                result = current * n;
            Lines.setValue(FieldName, result);
        }
        Lines.post();
    }
    if (keep >= 0 && keep < Lines.recordCount())
        Lines.setCurrentRow(keep);
}

void MarkConvertedLines(db::Dataset& Lines, const ConvertedSources& Sources, const QString& OrderNo,
                        const QString& TargetKind) {
    // X marks its source lines '1' (ordered from a supplier) and S marks them '2' (converted).
    // Another target kind throws before any statement runs.
    const QString target = TargetKind.trimmed();
    QString mark;
    if (target == u"X")
        mark = QStringLiteral("1");
    else if (target == u"S")
        mark = QStringLiteral("2");
    else
        throw db::DbError(QStringLiteral("单据类型 %1 没有转单来源可标记").arg(TargetKind));
    // A dataset without covstsnum carries no trace of a conversion, so there is nothing to mark.
    if (!Lines.isOpen() || !Lines.hasField(QStringLiteral("covstsnum")))
        return;

    db::Connection& c = MainDb();
    // Prepared once and run for each source line. The condition sts='0' lets the first mark stand:
    // a line marked earlier keeps its sts and resp_no, and running this again changes nothing.
    // Asking for book_id as well as seq_no leaves a line alone that now holds another book.
    PreparedSql update(
        c, QStringLiteral("update wq_sellmemo set sts=:mark,resp_no=:resp_no where store_no=:store_no "
                          "and order_no=:order_no and seq_no=:seq_no and book_id=:book_id and sts='0'"));
    auto markSource = [&](const QString& storeNo, const QString& orderNo, int seqNo, int bookId) {
        update.exec({{QStringLiteral("mark"), mark},
                     {QStringLiteral("resp_no"), OrderNo},
                     {QStringLiteral("store_no"), storeNo},
                     {QStringLiteral("order_no"), orderNo},
                     {QStringLiteral("seq_no"), seqNo},
                     {QStringLiteral("book_id"), bookId}});
    };

    const int covField = Lines.fieldIndex(QStringLiteral("covstsnum"));
    const int bookField = Lines.fieldIndex(QStringLiteral("book_id"));
    const int indexField = Lines.fieldIndex(QStringLiteral("tempnumber"));
    const int respField = Lines.fieldIndex(QStringLiteral("resp_no"));
    const int originField = Lines.fieldIndex(QStringLiteral("originnumber"));
    for (int row = 0; row < Lines.recordCount(); ++row) {
        const QString cov = Lines.valueAt(row, covField).toString().trimmed();
        if (cov.isEmpty() || cov == u"0")
            continue;
        const int bookId = Lines.valueAt(row, bookField).toInt();
        const QString respNo =
            respField >= 0 ? Lines.valueAt(row, respField).toString().trimmed() : QString();
        // Such a line names its source itself, as copyOneRow set it up for D>S, and the source is
        // looked for in the current store. The Sources list is not consulted for it.
        if (mark == u"2" && !respNo.isEmpty() && originField >= 0) {
            markSource(G().Gs_StoreNo, respNo, Lines.valueAt(row, originField).toInt(), bookId);
            continue;
        }
        const int index = Lines.valueAt(row, indexField).toInt();
        // The index counts from 1, so 2 means Sources[1]. Earlier rows have already run their
        // updates when this throws, so undoing them rests with the caller's transaction.
        if (index < 1 || index > Sources.size())
            throw db::DbError(QStringLiteral("第 %1 行的转单来源缺失，无法标记来源单据").arg(row + 1));
        // One entry can list several source lines; every one with this line's book is marked with
        // the new order's number.
        for (const ConvertedSourceLine& source : Sources[index - 1])
            if (source.BookId == bookId)
                markSource(source.StoreNo, source.OrderNo, source.SeqNo, bookId);
    }
}

void CloseOrderIfDone(const QString& StoreNo, const QString& OrderNo, const QString& Kind) {
    // "C" closes a customer order, "P" a purchase order.
    QChar code;
    if (Kind.trimmed() == u"C")
        code = u'Y';
    else if (Kind.trimmed() == u"P")
        code = u'X';
    else
        throw db::DbError(QStringLiteral("未知的订单种类：") + Kind);
    // Y and X both have a header and a line table, so neither name used below is empty.
    const OrderKind& kind = orderKind(code);
    // A customer-order line forwarded to a purchase order (sts '1') still owes the customer its
    // copies, so it keeps the order open as much as an untouched line does.
    const QString open = code == u'Y' ? QStringLiteral("m.sts in ('0','1')") : QStringLiteral("m.sts='0'");
    // The lines are tested within the update itself, so no separate read is needed. Only a header
    // with sts '0' matches, which leaves audited and already closed orders as they are. Lines at
    // '2', '2' and '1' keep a Y order open but let an X order close; lines of 0 copies hold up
    // neither, and an order without lines closes too.
    MainDb().execSql(
        QStringLiteral("update ") + kind.headerTable + QStringLiteral(" set sts='2',sts_time=") +
            sql::ServerClock() +
            QStringLiteral(" where store_no=:store_no and order_no=:order_no and ctype=:ctype "
                           "and sts='0' and not exists (select 1 from ") +
            kind.lineTable +
            QStringLiteral(" m where m.store_no=:store_no and m.order_no=:order_no and m.ctype=:ctype and ") +
            open + QStringLiteral(" and m.book_num>0)"),
        {{QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("order_no"), OrderNo},
         {QStringLiteral("ctype"), QString(code)}});
}

// Only the start of the range decides, and only its day counts: with Gd_UptOrderDate on the 10th,
// a start on the 10th at any hour is locked and one on the 9th is not. An unticked start gives
// false whatever the other values are.
bool IsDateLocked(bool FromChecked, bool ToChecked, const QDateTime& FromDate, const QDateTime& ToDate) {
    Q_UNUSED(ToChecked);
    Q_UNUSED(ToDate);
    return FromChecked && FromDate.date() >= G().Gd_UptOrderDate.date();
}

} // namespace core
