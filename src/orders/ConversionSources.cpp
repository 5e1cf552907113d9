/*
 * Settles the source order lines behind a converted document: depending on the kinds of source and
 * target it marks them as converted or takes quantities off them, then stamps the source headers
 * and lets finished orders be closed. AddConversionSummary collects the sources and hands out
 * positions counted from 1; ApplyConversionSources later reads such a position from a line's
 * tempnumber to find its sources. The second function opens no transaction of its own, so it has
 * to run inside the caller's, where a throw undoes the updates already made.
 */
#include "orders/ConversionSources.h"

#include "core/Dialect.h"
#include "core/OrderLines.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace orders {

namespace {

// Gives an empty string for null, so a missing value and a blank one are handled alike below.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

const QString kRefused = QStringLiteral("来源单据第%1行（单号%2）已转过或数量已变，请重新检索后再转单!");

} // namespace

// Two rows are the same when number, kind and row key all agree; the stored entry then stays as it
// is and the new Summary is not merged into it. Entries are only appended, so positions handed out
// earlier stay valid. The first entry gets 1, which leaves 0 to mean "no summary".
int AddConversionSummary(ConversionSources& Sources, const ConversionSummary& Summary) {
    for (qsizetype i = 0; i < Sources.size(); ++i)
        if (Sources[i].SummaryNo == Summary.SummaryNo && Sources[i].SourceKind == Summary.SourceKind &&
            Sources[i].RowKey == Summary.RowKey)
            return int(i + 1);
    Sources.append(Summary);
    return int(Sources.size());
}

QHash<int, int> ApplyConversionSources(db::Dataset& Lines, const ConversionSources& Sources,
                                       const QString& OrderNo, const QString& TargetKind) {
    QHash<int, int> fromDistribution;
    if (!Lines.isOpen())
        return fromDistribution;
    const QString target = TargetKind.trimmed();
    db::Connection& c = core::MainDb();
    const QString clock = core::sql::ServerClock();
    auto field = [&](const char* name) { return Lines.fieldIndex(QString::fromLatin1(name)); };
    const int fBook = field("book_id"), fQty = field("book_num"), fIndex = field("tempnumber"),
              fCov = field("covstsnum"), fResp = field("resp_no"), fOrigin = field("originnumber");
    // Without a book or a quantity column nothing can be settled. The other columns are optional
    // and read as 0 or empty when they are absent.
    if (fBook < 0 || fQty < 0)
        return fromDistribution;

    // These three updates repeat the state the source must still be in: same book, sts '0' and,
    // for a lowering, enough copies left. A row count other than 1 therefore means that the source
    // has changed since it was summarised.
    core::PreparedSql markSell(c,
                               QStringLiteral("update wq_sellmemo set sts=:mark,resp_no=:resp_no where "
                                              "store_no=:store_no and order_no=:order_no and seq_no=:seq_no "
                                              "and book_id=:book_id and sts='0'"));
    core::PreparedSql lowerSell(c,
                                QStringLiteral("update wq_sellmemo set book_num=book_num-:qty where "
                                               "store_no=:store_no and order_no=:order_no and seq_no=:seq_no "
                                               "and book_id=:book_id and sts='0' and book_num>=:qty"));
    core::PreparedSql lowerLoad(c,
                                QStringLiteral("update wq_loadmemo set book_num=book_num-:qty where "
                                               "store_no=:store_no and order_no=:order_no and seq_no=:seq_no "
                                               "and book_id=:book_id and sts='0' and book_num>=:qty"));
    struct Touched {
        QString storeNo, orderNo, kind;
        bool lowered = false; // quantities taken off: the order may be done
    };
    QList<Touched> touched;
    QSet<QString> seen;
    // Records each source order once, however many of its lines are used. The lowered flag can go
    // from false to true but not back, so one lowered line is enough to have the order checked for
    // closing.
    auto touch = [&](const QString& store, const QString& order, const QString& kind, bool lowered) {
        // The separator keeps store "1" with order "23" apart from store "12" with order "3".
        const QString key = store + u'\x1f' + order;
        if (!seen.contains(key)) {
            seen.insert(key);
            touched.append({store, order, kind, lowered});
        } else if (lowered) {
            for (Touched& t : touched)
                if (t.storeNo == store && t.orderNo == order)
                    t.lowered = true;
        }
    };
    QSet<QString> marked;     // source lines marked by an earlier line of this save
    QHash<QString, int> used; // quantities taken off by earlier lines of this save
    auto sourceKey = [](const QString& store, const QString& order, int seq) {
        return store + u'\x1f' + order + u'\x1f' + QString::number(seq);
    };
    // Two new lines can lead to the same source line. The second update would find sts no longer
    // '0', change no row and be refused as if another window had converted it, so repeats within
    // this save are skipped.
    auto mark = [&](const QString& sts, const QString& store, const QString& order, int seq, int book) {
        if (marked.contains(sourceKey(store, order, seq)))
            return;
        marked.insert(sourceKey(store, order, seq));
        if (markSell.execRows({{QStringLiteral("mark"), sts},
                               {QStringLiteral("resp_no"), OrderNo},
                               {QStringLiteral("store_no"), store},
                               {QStringLiteral("order_no"), order},
                               {QStringLiteral("seq_no"), seq},
                               {QStringLiteral("book_id"), book}}) != 1)
            throw ConversionSourceRefused(kRefused.arg(seq).arg(order));
    };

    for (int row = 0; row < Lines.recordCount(); ++row) {
        if (Lines.rowStatus(row) != db::RowStatus::Inserted)
            continue;
        const int book = Lines.valueAt(row, fBook).toInt();
        const int index = fIndex >= 0 ? Lines.valueAt(row, fIndex).toInt() : 0;
        // A tempnumber outside 1..size gives no summary, so such a line leaves the sources alone
        // unless it names its source itself.
        const ConversionSummary* summary =
            index >= 1 && index <= Sources.size() ? &Sources[index - 1] : nullptr;
        const QString cov = fCov >= 0 ? text(Lines.valueAt(row, fCov)) : QString();
        const QString resp = fResp >= 0 ? text(Lines.valueAt(row, fResp)) : QString();
        const int origin = fOrigin >= 0 ? Lines.valueAt(row, fOrigin).toInt() : 0;
        // A distribution line handed over one by one names its source itself.
        if (target == u"S" && !cov.isEmpty() && cov != u"0" && !resp.isEmpty() && origin > 0 &&
            (!summary || summary->SourceKind == u"D")) {
            // Here resp_no is the distribution order and originnumber its line number. The line
            // carries no source store, so the current one is used.
            mark(QStringLiteral("2"), core::G().Gs_StoreNo, resp, origin, book);
            touch(core::G().Gs_StoreNo, resp, QStringLiteral("D"), false);
            continue;
        }
        if (!summary)
            continue;
        const QString pair = summary->SourceKind + u'>' + target;
        // These pairs settle a source line as a whole: it is marked whatever quantity the new line
        // has.
        if (pair == u"Y>X" || pair == u"D>S") {
            const QString sts = pair == u"Y>X" ? QStringLiteral("1") : QStringLiteral("2");
            for (const ConversionSourceLine& s : summary->Lines)
                if (s.BookId == book) {
                    mark(sts, s.StoreNo, s.OrderNo, s.SeqNo, book);
                    touch(s.StoreNo, s.OrderNo, summary->SourceKind, false);
                }
            continue;
        }
        if (pair != u"X>I" && pair != u"Y>D" && pair != u"D>D")
            continue;
        // The quantity is spread over the sources in list order. A line of 50 against sources of
        // 30 and 40 takes 30 and then 20; a later line for the same book and sources skips the
        // first and finds 20 left in the second.
        int remaining = Lines.valueAt(row, fQty).toInt();
        core::PreparedSql& lower = summary->SourceKind == u"X" ? lowerLoad : lowerSell;
        for (const ConversionSourceLine& s : summary->Lines) {
            if (remaining <= 0)
                break;
            const QString key = sourceKey(s.StoreNo, s.OrderNo, s.SeqNo);
            // value() gives 0 for a source not used yet, so the full summarised quantity is
            // available to the first line.
            const int left = s.Qty - used.value(key);
            if (s.BookId != book || left <= 0)
                continue;
            const int take = std::min(remaining, left);
            used[key] += take;
            // The copies are subtracted in the database and not written as a new total, and the
            // condition book_num>=:qty keeps the result from going below zero.
            if (lower.execRows({{QStringLiteral("qty"), take},
                                {QStringLiteral("store_no"), s.StoreNo},
                                {QStringLiteral("order_no"), s.OrderNo},
                                {QStringLiteral("seq_no"), s.SeqNo},
                                {QStringLiteral("book_id"), book}}) != 1)
                throw ConversionSourceRefused(kRefused.arg(s.SeqNo).arg(s.OrderNo));
            remaining -= take;
            // Adds up over the sources, since one row can draw on several distribution lines.
            if (pair == u"D>D")
                fromDistribution[row] += take;
            touch(s.StoreNo, s.OrderNo, summary->SourceKind, true);
        }
    }

    if (touched.isEmpty())
        return fromDistribution;
    core::PreparedSql stampSell(c, QStringLiteral("update wq_sell set sts_time=") + clock +
                                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
    core::PreparedSql stampLoad(c, QStringLiteral("update wq_loading set sts_time=") + clock +
                                       QStringLiteral(" where store_no=:store_no and order_no=:order_no"));
    // Comes after all the lines, so that CloseOrderIfDone sees the final quantities and each
    // header is stamped once.
    for (const Touched& t : touched) {
        const QVariantMap key{{QStringLiteral("store_no"), t.storeNo},
                              {QStringLiteral("order_no"), t.orderNo}};
        (t.kind == u"X" ? stampLoad : stampSell).exec(key);
        // Orders whose lines were only marked had no quantity taken off, so they are stamped but
        // not checked for closing.
        if (!t.lowered)
            continue;
        if (t.kind == u"Y")
            core::CloseOrderIfDone(t.storeNo, t.orderNo, QStringLiteral("C"));
        else if (t.kind == u"X")
            core::CloseOrderIfDone(t.storeNo, t.orderNo, QStringLiteral("P"));
    }
    return fromDistribution;
}

} // namespace orders
