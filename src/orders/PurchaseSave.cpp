/*
 * Saves a purchase-side order, or converts an existing order into a new one, by filling a
 * core::DocumentSave and handing it to the document writer. The side work (stock, source orders,
 * book discounts, payments, log) sits in the effects callback, so it belongs to the same
 * transaction as header and lines and an exception there abandons everything. A save works from
 * datasets its caller has filled and reads their change log, so row statuses and old values must
 * still be intact when the callback runs. A conversion builds its own header and lines from
 * scratch and takes its quantities from the request instead.
 */
#include "orders/PurchaseSave.h"

#include "core/CostMatching.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderLines.h"
#include "core/Payments.h"
#include "core/PreparedSql.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "orders/ConversionSources.h"
#include "orders/LineAmounts.h"
#include "orders/OrderAmounts.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace orders {

namespace {

// Thrown both by the first look at the source's status and by the guarded update that marks a
// sales return converted.
const QString kConvertedTwice = QStringLiteral("已转为过进货单，不能再转。");

// A null number counts as 0, so a line without a stored warehouse or quantity can be compared and
// subtracted like the others.
int intOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

QString reverseOf(const QString& op) {
    return op == u"+" ? QStringLiteral("-") : QStringLiteral("+");
}

// The book-discount write-back of a stock-in: the purchase discount and the sale discount of the
// books of the added and changed lines, in the order's store.
void writeBackBookDiscounts(db::Connection& c, const db::Dataset& lines, const PurchaseSaveOrder& o) {
    const PurchaseSettings& s = o.settings;
    // One of these two settings must be "1" for anything to be written; SellDiscGetInDiscP alone
    // does not start the write-back. This also guarantees that the set list below is never empty.
    if (o.kind != u"I" || (s.SaveInUptInDisc != u"1" && s.InputInDiscSellDisc != u"1"))
        return;
    QStringList sets;
    if (s.SaveInUptInDisc == u"1")
        sets << QStringLiteral("in_discount=:in_discount");
    // The sale discount has two sources: the one entered on the line (InputInDiscSellDisc), which
    // wins, or one derived from the purchase discount (SellDiscGetInDiscP).
    const bool sellDisc = s.InputInDiscSellDisc == u"1" || s.SellDiscGetInDiscP == u"1";
    if (sellDisc)
        sets << QStringLiteral("discount=:discount");
    if (s.NetStoreQrySts == u"1")
        sets << QStringLiteral("trans_flag=case when trans_flag='1' then '2' else trans_flag end")
             << QStringLiteral("sts='5'");
    const QString sql = QStringLiteral("update wq_bookinfo set ") + sets.join(u',') +
                        QStringLiteral(" where store_no=:store_no and id=:id");
    // By book, like the stock: book rows are shared with every workstation saving the same books.
    const int bookField = lines.fieldIndex(QStringLiteral("book_id"));
    std::vector<int> rows(size_t(lines.recordCount()));
    // Row indexes are sorted, not the dataset, so the window's line order stays. A fixed book
    // order lets two saves lock shared rows in the same sequence instead of waiting on each other.
    // The sort is stable, so when a book stands on rows 0 and 2, row 2 is written last and its
    // discount remains.
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return lines.valueAt(a, bookField).toInt() < lines.valueAt(b, bookField).toInt();
    });
    for (const int row : rows) {
        const db::RowStatus st = lines.rowStatus(row);
        if (st != db::RowStatus::Inserted && st != db::RowStatus::Modified)
            continue;
        auto val = [&](const char* f) { return lines.valueAt(row, lines.fieldIndex(QLatin1String(f))); };
        QVariantMap p{{QStringLiteral("store_no"), o.storeNo}, {QStringLiteral("id"), val("book_id")}};
        const QVariant disc = val("discount");
        // Parameters are bound under the same conditions that added their placeholders to the
        // statement; the two must be changed together. A line without a discount is stored as 1.0,
        // the full price.
        if (s.SaveInUptInDisc == u"1")
            p.insert(QStringLiteral("in_discount"), disc.isNull() ? 1.0 : disc.toDouble());
        if (s.InputInDiscSellDisc == u"1") {
            const QVariant sd = val("sell_discount");
            p.insert(QStringLiteral("discount"), sd.isNull() ? 1.0 : sd.toDouble());
        } else if (sellDisc) {
            // The derived sale discount is capped at full price: 0.65 with an addition of 0.10
            // gives 0.75, while 0.95 with 0.10 gives 1.0 and not 1.05.
            p.insert(QStringLiteral("discount"), std::min(1.0, disc.toDouble() + o.addSellDisc));
        }
        c.execSql(sql, p);
    }
}

// The matches of changed discounts of a costed stock-in follow the new discount.
void recostChangedDiscounts(const db::Dataset& lines, const PurchaseSaveOrder& o) {
    const core::RunState& g = core::G();
    if (o.isNew || o.kind != u"I" || g.USEMONEYPFDTLCAL != u"1" || g.PROFIT_CAL == u"0")
        return;
    // Goes on when the order's loaded date lies before the last costing time, or when the partner
    // changed whatever the date.
    if (!(o.loadedOrderDate < g.Gd_MoneyPfLastTime) && !o.partnerChanged)
        return;
    const int fDisc = lines.fieldIndex(QStringLiteral("discount"));
    const int fOld = lines.fieldIndex(QStringLiteral("discount_old"));
    const int fSeq = lines.fieldIndex(QStringLiteral("seq_no"));
    for (int row = 0; row < lines.recordCount(); ++row) {
        if (lines.rowStatus(row) != db::RowStatus::Modified)
            continue;
        const double d = lines.valueAt(row, fDisc).toDouble();
        // Discounts are doubles, so a difference below 1e-9 counts as no change and the line's
        // matches are left alone.
        if (std::abs(d - lines.valueAt(row, fOld).toDouble()) < 1e-9)
            continue;
        // The partner is passed on only when it changed; otherwise the argument is 0.
        core::UpdateMoneyPfMemo(o.storeNo, o.orderNo, lines.valueAt(row, fSeq).toInt(), d,
                                o.partnerChanged ? o.clientId : 0, o.kind);
    }
}

} // namespace

// Works with differences between stored and current values. The quantity keeps its own sign beside
// op: a stock-in line lowered from 10 to 7 gives "+" with -3, so a consumer must apply both and
// not take qty as positive.
std::vector<PurchaseStockMove> PurchaseStockMoves(const db::Dataset& lines, const QString& kind, bool isNew) {
    std::vector<PurchaseStockMove> moves;
    // An X order moves no stock, so it gets an empty list, as does any kind not named here.
    if (kind != u"I" && kind != u"B" && kind != u"L")
        return moves;
    const QString sign = kind == u"B" ? QStringLiteral("-") : QStringLiteral("+");
    const QString reverse = reverseOf(sign);
    const bool transfer = kind == u"L";
    // Zero movements are dropped here, so a line where only the remark or the price changed asks
    // for no stock work.
    auto add = [&](int book, int lib, int qty, const QString& op, const QString& pos, bool leaves = false) {
        if (qty != 0)
            moves.push_back({book, lib, qty, op, pos, leaves});
    };
    const int fBook = lines.fieldIndex(QStringLiteral("book_id"));
    const int fLib = lines.fieldIndex(QStringLiteral("lib_no"));
    const int fNum = lines.fieldIndex(QStringLiteral("book_num"));
    const int fTemp = lines.fieldIndex(QStringLiteral("tempnumber"));
    const int fOrigin = lines.fieldIndex(QStringLiteral("originnumber"));
    const int fPos = lines.fieldIndex(QStringLiteral("lib_position"));
    for (int row = 0; row < lines.recordCount(); ++row) {
        const db::RowStatus st = lines.rowStatus(row);
        if (st == db::RowStatus::Unchanged)
            continue;
        const int book = intOf(lines.valueAt(row, fBook));
        const int lib = intOf(lines.valueAt(row, fLib));
        const int qty = intOf(lines.valueAt(row, fNum));
        const QString pos = lines.valueAt(row, fPos).toString();
        // In an order saved for the first time even a Modified row has nothing in stock yet, so
        // its whole quantity counts, not the difference from its old value.
        const bool changed = st == db::RowStatus::Modified && !isNew;
        int q = qty;
        if (changed) {
            // With another warehouse the stored quantity is undone in full and the new one booked
            // in full: a stock-in of 10 in warehouse 1 changed to 8 in warehouse 2 gives "-" 10 on
            // 1 and "+" 8 on 2. In the same warehouse only the difference moves, "+" with -2.
            const int oldLib = intOf(lines.oldValueAt(row, fLib));
            const int oldQty = intOf(lines.oldValueAt(row, fNum));
            if (oldLib != lib)
                add(book, oldLib, oldQty, reverse, QString(), true);
            else
                q = qty - oldQty;
        }
        add(book, lib, q, sign, pos);
        if (transfer) {
            // p: what the stored line last took out of its issuing warehouse
            const int p = changed ? intOf(lines.oldValueAt(row, fOrigin)) : 0;
            const int issuing = intOf(lines.valueAt(row, fTemp));
            const int oldIssuing = changed ? intOf(lines.oldValueAt(row, fTemp)) : issuing;
            // What still has to leave the issuing warehouse: if 10 went out before, a new quantity
            // of 12 takes 2 more, and 7 gives r = -3, which under "-" puts 3 back.
            int r = qty - p;
            // When the issuing warehouse changed, what was taken goes back to the old one and the
            // new one supplies the full quantity. With p = 0 nothing was taken, so there is
            // nothing to return and r already equals qty.
            if (p > 0 && oldIssuing != issuing) {
                add(book, oldIssuing, p, QStringLiteral("+"), QString(), true);
                r = qty;
            }
            add(book, issuing, r, QStringLiteral("-"), QString());
        }
    }
    // Deleted lines of a new order never reached stock, so only a stored order has them undone.
    if (!isNew) {
        for (int i = 0; i < lines.deletedCount(); ++i) {
            const int book = intOf(lines.deletedValue(i, QStringLiteral("book_id")));
            // The kind's usual sign with a negated quantity reverses the line: deleting 5 gives
            // "+" with -5 for a stock-in and "-" with -5 for B.
            add(book, intOf(lines.deletedValue(i, QStringLiteral("lib_no"))),
                -intOf(lines.deletedValue(i, QStringLiteral("book_num"))), sign, QString());
            // The issuing warehouse gets back originnumber, the quantity that really left it,
            // rather than the line's book_num.
            if (transfer)
                add(book, intOf(lines.deletedValue(i, QStringLiteral("tempnumber"))),
                    -intOf(lines.deletedValue(i, QStringLiteral("originnumber"))), QStringLiteral("-"),
                    QString());
        }
    }
    return moves;
}

void SavePurchaseOrder(db::Dataset& header, db::Dataset& lines, const PurchaseSaveOrder& o,
                       const std::function<void()>& afterCommit) {
    core::DocumentSave save;
    save.header = &header;
    save.lines = &lines;
    // Only a save names a table for the header check; the conversion, whose header is always
    // freshly appended, sets none.
    save.headerCheck.table = QStringLiteral("wq_loading");
    save.afterCommit = afterCommit;
    // The writer may repeat the transaction after a conflict, so the movements are derived anew
    // inside the callback. Capturing by reference is sound because write() below runs it before
    // this function returns.
    save.effects = [&header, &lines, &o](db::Connection& c) {
        (void)header;
        if (!o.covSources.isEmpty())
            ApplyConversionSources(lines, o.covSources, o.orderNo, o.kind);
        recostChangedDiscounts(lines, o);
        std::vector<core::StockMove> moves;
        // PurchaseStockMoves knows only warehouses, so the store is added to each movement here.
        for (const PurchaseStockMove& m : PurchaseStockMoves(lines, o.kind, o.isNew))
            moves.push_back({o.storeNo, m.bookId, m.libNo, m.qty, m.op, m.position, m.leavesLine});
        core::ApplyStockMoves(c, std::move(moves));
        if (o.pendingDistribution)
            o.pendingDistribution(c);
        writeBackBookDiscounts(c, lines, o);
        core::WriteOpLog((o.isNew ? core::OpLogType::Add : core::OpLogType::Modify) +
                             PurchaseLookOf(o.kind).name,
                         o.orderNo);
        if (o.kind == u"I" || o.kind == u"B") {
            const QString action = core::OrderPaymentAction(
                o.isNew ? QStringLiteral("insert") : QStringLiteral("update"), o.oldSettled, o.newSettled);
            if (!action.isEmpty())
                core::SyncOrderPayment(o.storeNo, o.orderNo, o.kind, action);
        }
        if (o.clearEditMark)
            core::ClearEditingLog(o.kind, o.orderNo, QStringLiteral("0"));
    };
    core::DocumentWriter().write(save);
}

namespace {

// Used with a NoRows query, this opens a dataset that has the table's columns but no rows, so each
// row appended later is written as an insert.
db::Dataset* scratch(db::Dataset& d, const QString& sql, const db::UpdateSql& u) {
    d.setSql(sql);
    d.setUpdateSql(u);
    d.open();
    return &d;
}

} // namespace

ConversionResult ConvertPurchaseOrder(const PurchaseConversion& conv) {
    const core::RunState& g = core::G();
    const PurchaseKindLook& look = PurchaseLookOf(conv.targetKind);
    ConversionResult result;
    // Numbers first, in their own short transactions: a failure later leaves only a gap.
    result.orderNo = core::NewOrderNo(conv.targetKind);
    QString clientOno;
    // Only a stock-in, and only with USECLIENTONO on, draws a partner number; otherwise client_ono
    // is stored empty.
    if (conv.targetKind == u"I" && g.USECLIENTONO == u"1")
        clientOno = core::NewClientSubNo(conv.storeNo, conv.clientId, QStringLiteral("P"));
    // Two clocks are used: sts_time takes the server's time, trans_time that of the workstation.
    const QDateTime serverNow = core::GetServerDateTime();
    const QDateTime now = QDateTime::currentDateTime();

    db::Dataset header, lines;
    scratch(header, core::sql::NoRows(QStringLiteral("select * from wq_loading")),
            PurchaseHeaderUpdateSql(conv.targetKind));
    scratch(lines, core::sql::NoRows(QStringLiteral("select * from wq_loadmemo")), PurchaseLineUpdateSql());

    double moneyM = 0, moneyS = 0;
    int bookSum = 0, seq = 0;
    for (const ConversionLine& l : conv.lines) {
        if (l.quantity == 0)
            continue;
        lines.append();
        lines.setValue(QStringLiteral("order_no"), result.orderNo);
        lines.setValue(QStringLiteral("store_no"), conv.storeNo);
        lines.setValue(QStringLiteral("seq_no"), ++seq);
        lines.setValue(QStringLiteral("lib_no"), l.libNo);
        lines.setValue(QStringLiteral("lib_position"), l.libPosition);
        lines.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        lines.setValue(QStringLiteral("trans_time"), now);
        lines.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        lines.setValue(QStringLiteral("sts_time"), serverNow);
        lines.setValue(QStringLiteral("book_num"), l.quantity);
        const double m = LineMoneyM(l.price, l.quantity);
        const double s = LineMoneyS(l.price, l.quantity, l.discount);
        lines.setValue(QStringLiteral("money_m"), m);
        lines.setValue(QStringLiteral("money_s"), s);
        // These two fields hold the issuing warehouse and the quantity taken from it for
        // transfers; a converted order has neither.
        lines.setValue(QStringLiteral("tempnumber"), 0);
        lines.setValue(QStringLiteral("originnumber"), 0);
        lines.setValue(QStringLiteral("discount"), l.discount);
        lines.setValue(QStringLiteral("exch_rate"), l.exchRate);
        lines.setValue(QStringLiteral("price"), l.price);
        lines.setValue(QStringLiteral("book_id"), l.bookId);
        lines.setValue(QStringLiteral("isbn"), l.isbn);
        lines.setValue(QStringLiteral("book_name"), l.bookName);
        lines.setValue(QStringLiteral("publish"), l.publish);
        lines.setValue(QStringLiteral("remark"), l.remark);
        lines.setValue(QStringLiteral("add_mesg"), l.addMesg);
        lines.setValue(QStringLiteral("in_mode"), l.inMode);
        lines.setValue(QStringLiteral("pack_num"), l.packNum);
        lines.setValue(QStringLiteral("pack"), LinePackText(l.quantity, l.packNum));
        lines.setValue(QStringLiteral("client_id"), conv.clientId);
        lines.setValue(QStringLiteral("ctype"), conv.targetKind);
        lines.post();
        // The header totals add up the very amounts stored on the lines, so header and lines
        // agree.
        moneyM += m;
        moneyS += s;
        bookSum += l.quantity;
        // Only lines that come from the source order can exceed it; a line added in the window has
        // sourceSeqNo 0. With 5 outstanding and 8 arrived the book is reported, not refused.
        if (conv.sourceKind == u"X" && l.sourceSeqNo > 0 && l.quantity > l.outstanding)
            result.excessBooks << l.bookName;
    }
    result.lineCount = seq;
    const double total = moneyS + conv.fee;
    header.append();
    header.setValue(QStringLiteral("order_no"), result.orderNo);
    header.setValue(QStringLiteral("client_ono"), clientOno);
    header.setValue(QStringLiteral("client_id"), conv.clientId);
    header.setValue(QStringLiteral("sent_mode"), conv.sendMode);
    header.setValue(QStringLiteral("other_fee"), conv.fee);
    header.setValue(QStringLiteral("mode_id"), conv.modeId);
    header.setValue(QStringLiteral("rate"), 12);
    header.setValue(QStringLiteral("to_date"), conv.toDate);
    // The header's discount is the average weighted by amount, without the fee: 65 paid on 100
    // gives 0.65. The test avoids dividing by zero when all prices are 0.
    header.setValue(QStringLiteral("discount"), moneyM != 0 ? QVariant(moneyS / moneyM) : QVariant(0.0));
    header.setValue(QStringLiteral("resp_no"), conv.respNo.trimmed());
    header.setValue(QStringLiteral("remark"), conv.remark.trimmed());
    header.setValue(QStringLiteral("book_sum"), bookSum);
    header.setValue(QStringLiteral("money_m"), moneyM);
    header.setValue(QStringLiteral("money_s"), moneyS);
    header.setValue(QStringLiteral("invoice_mno"), total);
    header.setValue(QStringLiteral("money_no"),
                    NewOrderOpenAmounts(total, conv.settled, conv.cashText).money_no);
    header.setValue(QStringLiteral("rec_num"), seq);
    header.setValue(QStringLiteral("print_num"), 0);
    header.setValue(QStringLiteral("operator"), g.Gs_Operator);
    header.setValue(QStringLiteral("salesman"), conv.salesman);
    header.setValue(QStringLiteral("store_no"), conv.storeNo);
    header.setValue(QStringLiteral("ctype"), conv.targetKind);
    header.post();

    core::DocumentSave save;
    save.header = &header;
    save.lines = &lines;
    save.effects = [&](db::Connection& c) {
        // The source again, inside the transaction: another window may have converted it.
        const bool fromSale = conv.sourceKind != u"X";
        // Every source kind other than X is looked up in the sales table, so a new kind kept
        // elsewhere needs its own branch here.
        const QString sourceTable = fromSale ? QStringLiteral("wq_sell") : QStringLiteral("wq_loading");
        const QVariantMap key{{QStringLiteral("store_no"), conv.sourceStoreNo},
                              {QStringLiteral("order_no"), conv.sourceOrderNo}};
        db::Query q = c.exec(QStringLiteral("select sts from ") + sourceTable +
                                 QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                             key);
        // A source that no longer exists is refused with the same message as one already
        // converted. Trimming keeps padding around the status from hiding the "2".
        if (!q.next() || q.value(0).toString().trimmed() == u"2")
            throw db::DbError(kConvertedTwice);
        const QString sign = conv.targetKind == u"I" ? QStringLiteral("+") : QStringLiteral("-");
        std::vector<core::StockMove> moves;
        // Stock moves by the full quantity, including lines added in the window and books above
        // the outstanding number; only the lowering of the source is limited.
        for (const ConversionLine& l : conv.lines)
            moves.push_back({conv.storeNo, l.bookId, l.libNo, l.quantity, sign, l.libPosition});
        core::ApplyStockMoves(c, std::move(moves));
        if (!fromSale) {
            // The condition book_num>=:qty makes check and subtraction one step. If 3 are to be
            // taken but another window has left only 2, no row matches and the count below is 0.
            core::PreparedSql lower(
                c,
                QStringLiteral("update wq_loadmemo set book_num=book_num-:qty where store_no=:store_no and "
                               "order_no=:order_no and seq_no=:seq_no and book_num>=:qty"));
            for (const ConversionLine& l : conv.lines) {
                // At most the outstanding quantity is taken off: with 5 outstanding, 8 arrived
                // takes 5 and leaves 0, while 3 arrived leaves 2.
                const int taken = std::min(l.quantity, l.outstanding);
                // A line added in the window, or one with nothing outstanding, has no source
                // quantity to lower.
                if (l.sourceSeqNo <= 0 || taken <= 0)
                    continue;
                QVariantMap p = key;
                p.insert(QStringLiteral("seq_no"), l.sourceSeqNo);
                p.insert(QStringLiteral("qty"), taken);
                const int n = lower.execRows(p);
                // Anything but exactly one changed row means the source line is gone or holds less
                // than was loaded, so the whole conversion is given up and the operator is told to
                // reopen the order.
                if (n != 1)
                    throw db::DbError(
                        QStringLiteral("报订单 %1 的《%2》已被其他窗口或工作站转过，请重新打开此单。")
                            .arg(conv.sourceOrderNo, l.bookName));
            }
            c.execSql(
                QStringLiteral("update wq_loading set sts_time=current_timestamp where store_no=:store_no "
                               "and order_no=:order_no"),
                key);
            // Must follow the lowering above, since whether the order is done depends on the
            // quantities left on its lines.
            core::CloseOrderIfDone(conv.sourceStoreNo, conv.sourceOrderNo, QStringLiteral("P"));
        } else {
            QVariantMap p = key;
            p.insert(QStringLiteral("resp_no"), result.orderNo);
            // The status is tested again in the update itself, because another workstation may
            // convert the return between the read above and this point. A null status counts as
            // not converted.
            const int n = c.execSql(
                QStringLiteral("update wq_sell set sts='2',resp_no=:resp_no,sts_time=current_timestamp "
                               "where store_no=:store_no and order_no=:order_no and "
                               "(sts is null or sts<>'2')"),
                p);
            if (n != 1)
                throw db::DbError(kConvertedTwice);
        }
        core::WriteOpLog(core::OpLogType::Add + look.name, result.orderNo);
        // An unsettled order gets no payment here; a settled one is always an "insert", as the
        // order is new.
        if (conv.settled)
            core::SyncOrderPayment(conv.storeNo, result.orderNo, conv.targetKind, QStringLiteral("insert"));
    };
    // The callback runs within this call. If it throws, no result is returned, though the numbers
    // drawn above stay used.
    core::DocumentWriter().write(save);
    return result;
}

} // namespace orders
