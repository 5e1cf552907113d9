/*
 * Carries a purchase order from the edited datasets to the database. number() fixes the order
 * number and remembers the loaded state, prepare() stamps lines and header with it, and save()
 * hands both datasets with a PurchaseSaveOrder to SavePurchaseOrder. run() does it all in one
 * call; a caller that needs the number or the stamped rows earlier can call number() or prepare()
 * first and then save(). The members result_, oldSettled_, loadedClient_ and loadedDate_ link the
 * steps, so nothing may use them before number() has run.
 */
#include "orders/PurchaseOrderSave.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OrderKinds.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "orders/OrderAmounts.h"
#include "orders/PurchaseSave.h"

#include <cmath>
#include <utility>

namespace orders {

// Header and lines are held by reference and are changed by the save, so both must outlive this
// object. The input is moved in and belongs to it.
PurchaseOrderSave::PurchaseOrderSave(db::Dataset& header, db::Dataset& lines, PurchaseSaveInput input)
    : header_(header), lines_(lines), in_(std::move(input)) {}

// Does its work once and then returns the stored result, so asking for the number before the save
// does not use up a second one.
const PurchaseSaveResult& PurchaseOrderSave::number() {
    if (numbered_)
        return result_;
    const core::RunState& g = core::G();
    if (isNew()) {
        // A header left over from a save that failed is dropped: the order gets a fresh number.
        header_.cancelUpdates();
        result_.orderNo = core::NewOrderNo(in_.kind);
        result_.clientOno.clear();
        if (g.USECLIENTONO == u"1" && (in_.kind == u"I" || in_.kind == u"B"))
            result_.clientOno = core::NewClientSubNo(g.Gs_StoreNo, in_.clientId, QStringLiteral("P"));
    } else {
        // Old values are read, not current ones: the user may already have changed partner or
        // payment mode, and the later steps need to compare with what was loaded.
        result_.orderNo = header_.oldValue(QStringLiteral("order_no")).toString().trimmed();
        result_.clientOno = header_.oldValue(QStringLiteral("client_ono")).toString();
        oldSettled_ = core::IsCashPayMode(core::GetDictKeyWord(
            QStringLiteral("WQ_BOOKOUT"), header_.oldValue(QStringLiteral("mode_id")).toInt()));
        loadedDate_ = header_.oldValue(QStringLiteral("order_date")).toDateTime();
        loadedClient_ = header_.oldValue(QStringLiteral("client_id")).toInt();
    }
    numbered_ = true;
    return result_;
}

// number() has to come first, because both later steps use the order number and, for an existing
// order, the loaded partner or settlement state. Call it once per object: for a new order
// setHeaderValues appends a header row each time.
void PurchaseOrderSave::prepare() {
    number();
    const QDateTime now = QDateTime::currentDateTime();
    stampLines(now);
    setHeaderValues(now);
    prepared_ = true;
}

void PurchaseOrderSave::stampLines(const QDateTime& now) {
    const bool fresh = isNew();
    const QDateTime serverNow = core::GetServerDateTime();
    // The partner is stored on each line as well, so a changed partner means rewriting lines the
    // user never touched.
    const bool partnerChanged = !fresh && loadedClient_ != in_.clientId;
    // Added lines continue after the highest stored number: if that is 7, they become 8 and 9.
    // Existing lines keep theirs, since the update statements find them by it.
    int n = fresh ? 0 : core::GetMaxSeqNo(QStringLiteral("wq_loadmemo"), in_.storeNo, result_.orderNo);
    const QVariant orderDate = fresh ? QVariant() : header_.value(QStringLiteral("order_date"));
    // The fields are found once, not per line.
    db::Dataset& d = lines_;
    // A missing field throws with its name here, before any row has been stamped.
    auto field = [&d](const char* name) {
        const int f = d.fieldIndex(QLatin1String(name));
        if (f < 0)
            throw db::DbError(QStringLiteral("数据集中没有字段 %1").arg(QLatin1String(name)), d.sql());
        return f;
    };
    const int fClient = field("client_id"), fSeq = field("seq_no"), fCtype = field("ctype"),
              fOrder = field("order_no"), fStore = field("store_no"), fTransFlag = field("trans_flag"),
              fTransTime = field("trans_time"), fStsTime = field("sts_time"), fOrigin = field("originnumber"),
              fNum = field("book_num");
    const QString& kind = in_.kind;
    int seq = 0;
    for (int r = 0; r < d.recordCount(); ++r) {
        d.setCurrentRow(r);
        // Read before the first setValue, so the tests below refer to what the user did to the
        // line and not to this stamping.
        const db::RowStatus st = d.rowStatus();
        if (fresh) {
            d.setValue(fClient, in_.clientId);
            d.setValue(fSeq, ++seq);
            d.setValue(fCtype, kind);
            d.setValue(fOrder, result_.orderNo);
            d.setValue(fStore, in_.storeNo);
            d.setValue(fTransFlag, QStringLiteral("0"));
            d.setValue(fTransTime, now);
            d.setValue(fStsTime, serverNow);
            d.setValue(fOrigin, (kind == u"X" || kind == u"L") ? d.value(fNum) : QVariant(0));
            d.post();
            continue;
        }
        if (st == db::RowStatus::Unchanged && !partnerChanged)
            continue;
        d.setValue(fClient, in_.clientId);
        d.setValue(fCtype, kind);
        d.setValue(fOrder, result_.orderNo);
        // This must stay ahead of the branch for inserted lines, which sets the flag back to "0".
        if (d.value(fTransFlag).toString().trimmed() == u"1")
            d.setValue(fTransFlag, QStringLiteral("2"));
        if (st == db::RowStatus::Inserted) {
            d.setValue(fStore, in_.storeNo);
            d.setValue(fSeq, ++n);
            d.setValue(fTransFlag, QStringLiteral("0"));
            d.setValue(fTransTime, now);
            // A line added later gets the order's date instead of today's, so it ranks with its
            // order when FindLastPurchase sorts by sts_time.
            d.setValue(fStsTime, orderDate);
        }
        // the stock moves read the stored originnumber from the change log (its old value)
        if ((kind == u"X" && st == db::RowStatus::Inserted) || kind == u"L")
            d.setValue(fOrigin, d.value(fNum));
        d.post();
    }
}

void PurchaseOrderSave::setHeaderValues(const QDateTime& now) {
    const bool fresh = isNew();
    const core::OrderLineTotals t = core::orderLineTotals(lines_);
    // The open amounts are based on the line total plus the other fee: 450 and 20 give 470.
    // money_s below stores the 450 alone.
    const double total = t.moneyS + in_.otherFee;
    const QString& operatorName = core::G().Gs_Operator;
    db::Dataset& h = header_;
    OpenAmounts m; // X and L owe nothing
    if (in_.kind == u"I" || in_.kind == u"B") {
        m = fresh ? NewOrderOpenAmounts(total, in_.newSettled, in_.cashText)
                  : ChangedOrderOpenAmounts(total, oldSettled_, in_.newSettled,
                                            h.oldValue(QStringLiteral("money_s")).toDouble(),
                                            h.oldValue(QStringLiteral("other_fee")).toDouble(),
                                            h.oldValue(QStringLiteral("money_no")).toDouble(),
                                            h.oldValue(QStringLiteral("invoice_mno")).toDouble());
        // the modify statement works the amounts out again from the row as stored
        h.setParam(QStringLiteral("Pr_OrderTotal"), total);
        // Is 1 only when this save turns an unsettled order into a settled one; an order that was
        // settled before passes 0.
        h.setParam(QStringLiteral("Pr_ZeroIfUnpaid"), in_.newSettled && !oldSettled_ ? 1 : 0);
    }
    if (fresh) {
        h.append();
        h.setValue(QStringLiteral("store_no"), in_.storeNo);
        h.setValue(QStringLiteral("client_ono"), result_.clientOno);
        h.setValue(QStringLiteral("operator"), operatorName);
        h.setValue(QStringLiteral("print_num"), 0);
    } else {
        h.setValue(QStringLiteral("last_uptname"), operatorName);
        // The new time makes copies loaded earlier elsewhere fail the sts_time condition of the
        // modify statement.
        h.setValue(QStringLiteral("sts_time"), now);
    }
    h.setValue(QStringLiteral("order_no"), result_.orderNo);
    h.setValue(QStringLiteral("client_id"), in_.clientId);
    h.setValue(QStringLiteral("salesman"), in_.salesman);
    h.setValue(QStringLiteral("mode_id"), in_.modeId);
    h.setValue(QStringLiteral("sent_mode"), in_.sentMode);
    h.setValue(QStringLiteral("other_fee"), in_.otherFee);
    h.setValue(QStringLiteral("rate"), 0);
    h.setValue(QStringLiteral("to_date"), in_.toDate);
    // Rounded to three decimals: 0.78549 becomes 0.785. With a money_m of 0 there is no meaningful
    // average, so 0 is stored.
    h.setValue(QStringLiteral("discount"),
               t.moneyM != 0 ? std::round(t.avgDiscount.toDouble() * 1000.0) / 1000.0 : 0.0);
    h.setValue(QStringLiteral("resp_no"), in_.respNo);
    h.setValue(QStringLiteral("remark"), in_.remark);
    h.setValue(QStringLiteral("book_sum"), t.bookNum);
    h.setValue(QStringLiteral("money_no"), m.money_no);
    h.setValue(QStringLiteral("invoice_mno"), m.invoice_mno);
    h.setValue(QStringLiteral("money_m"), t.moneyM);
    h.setValue(QStringLiteral("money_s"), t.moneyS);
    h.setValue(QStringLiteral("rec_num"), t.recNum);
    h.setValue(QStringLiteral("ctype"), in_.kind);
    h.setValue(QStringLiteral("cflag"), in_.kind == u"X" ? QStringLiteral("A") : QStringLiteral("J"));
    h.post();
}

void PurchaseOrderSave::save(const std::function<void()>& afterCommit) {
    if (!prepared_)
        prepare();
    PurchaseSaveOrder o;
    o.kind = in_.kind;
    o.isNew = isNew();
    o.storeNo = in_.storeNo;
    o.orderNo = result_.orderNo;
    o.clientId = in_.clientId;
    // The same test as in stampLines, so the save and the stamped lines agree on whether the
    // partner changed.
    o.partnerChanged = !isNew() && loadedClient_ != in_.clientId;
    o.addSellDisc = in_.addSellDisc;
    o.settings = in_.settings;
    o.oldSettled = oldSettled_;
    o.newSettled = in_.newSettled;
    o.loadedOrderDate = loadedDate_;
    o.clearEditMark = in_.clearEditMark;
    o.covSources = in_.covSources;
    o.pendingDistribution = in_.pendingDistribution;
    // An empty afterCommit is replaced by a function that does nothing, because calling an empty
    // std::function throws.
    SavePurchaseOrder(
        header_, lines_, o, afterCommit ? afterCommit : [] {});
}

PurchaseSaveResult PurchaseOrderSave::run(const std::function<void()>& afterCommit) {
    prepare();
    save(afterCommit);
    return result_;
}

} // namespace orders
