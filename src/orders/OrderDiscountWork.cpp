/*
 * Changes the discounts of an order already stored and carries the result into its net value, open
 * amounts, cost detail and log. The order kind selects a header and line table pair; the refusal
 * check reads the stored header row and compares that pair before any editing. While lines are
 * edited their amounts are recalculated one line at a time. The save then derives the header from
 * the lines and hands both datasets to one document write. The UPDATE texts are built apart from
 * the save and find their rows by the :OLD_ key values.
 */
#include "orders/OrderDiscountWork.h"

#include "core/CostMatching.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"

#include <QLocale>
#include <cmath>

namespace orders {

namespace {

// Trimming lets a padded column value equal a one-letter literal; a null value becomes an empty
// text.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// The same three kinds stand in the CASE of RediscountHeaderSql. The two lists must agree, or the
// amounts shown after a save differ from the stored row.
bool keepsNoOpenAmount(const QString& kind) {
    return kind == u"X" || kind == u"L" || kind == u"Y";
}

} // namespace

// An unlisted kind gives three empty names. RediscountRefusal relies on this: an empty header name
// never equals a table name it has accepted.
DiscountTables DiscountTablesOf(const QString& Kind) {
    const QString k = Kind.trimmed();
    if (k == u"I" || k == u"B" || k == u"X" || k == u"L")
        return {QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo"),
                QStringLiteral("UPTLOADDISCOUNT_MODI")};
    if (k == u"S" || k == u"C" || k == u"Y" || k == u"D" || k == u"K")
        return {QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo"),
                QStringLiteral("UPTSELLDISCOUNT_MODI")};
    return {};
}

// One read of the header feeds all the checks, and the first that fails gives the message. Kind is
// assigned only once a row is found, so the two earlier returns leave the caller's value alone.
QString RediscountRefusal(const QString& HeaderTable, const QString& OrderNo, QString& Kind) {
    core::RunState& g = core::G();
    // The table name is one of the two of DiscountTablesOf, never typed.
    if (HeaderTable != u"wq_loading" && HeaderTable != u"wq_sell")
        return QStringLiteral("没有此单号!");
    db::Query q = core::MainDb().exec(
        QStringLiteral("select ctype,sts,operator,money_s,other_fee,money_no,invoice_mno from ") +
            HeaderTable + QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
        {{QStringLiteral("store_no"), g.Gs_StoreNo}, {QStringLiteral("order_no"), OrderNo.trimmed()}});
    if (!q.next())
        return QStringLiteral("没有此单号!");
    Kind = text(q.value(0));
    if (Kind == u"Z")
        return QStringLiteral("已作废的单据不能修改折扣!");
    // Refuses unlisted kinds and a kind found in the other side's table: S in wq_loading maps to
    // wq_sell, which differs.
    if (DiscountTablesOf(Kind).header != HeaderTable)
        return QStringLiteral("此单不能修改折扣!");
    if (text(q.value(1)) == u"8")
        return QStringLiteral("已核状态单据不能再修改!");
    // Operator id 01 is exempt, and for it the setting is not even read. Without the setting the
    // default 0 lets anyone change the order.
    if (g.Gs_OperatorId.trimmed() != u"01" &&
        core::GetConfigValue(QStringLiteral("USEUPTORDERONLYBYSELF"), QStringLiteral("0")).trimmed() ==
            u"1" &&
        text(q.value(2)) != g.Gs_Operator.trimmed())
        return QStringLiteral("操作员不对，不能修改!");
    if (g.USEORDERINUPTSTS.trimmed() == u"1") {
        const QString notice =
            core::GetEditingNotice(core::EditingMark(Kind, QStringLiteral("0")), OrderNo.trimmed());
        if (!notice.isEmpty())
            return notice;
    }
    // Unsettled means both open amounts still equal net value plus fee. With 80 net and a fee of
    // 5, an open amount of 85 passes; after 30 is paid it is 55 and the order is refused. The
    // 0.001 absorbs floating-point noise. X, L and Y hold 0 there and would fail this test, so
    // they skip it.
    if (!keepsNoOpenAmount(Kind)) {
        const double total = q.value(3).toDouble() + q.value(4).toDouble();
        if (std::fabs(q.value(5).toDouble() - total) > 0.001)
            return QStringLiteral("此单已做过收付款单！");
        if (std::fabs(q.value(6).toDouble() - total) > 0.001)
            return QStringLiteral("此单已开过发票单！");
    }
    return {};
}

// With 100 stored as net value, 60 open and a new net value of 90, the open amount becomes 60 + 90
// - 100 = 50. The text ends in "and", so the appended time condition must follow directly.
db::UpdateSql RediscountHeaderSql(const QString& HeaderTable) {
    db::UpdateSql s;
    // The amounts move from the row as stored (SET reads the values before the update), so a
    // payment booked by another workstation meanwhile is never overwritten.
    s.modifySql =
        QStringLiteral("update ") + HeaderTable +
        QStringLiteral(" set discount=:discount,money_s=:money_s,"
                       "money_no=case when ctype in ('X','L','Y') then 0 else money_no+:money_s-money_s end,"
                       "invoice_mno=case when ctype in ('X','L','Y') then 0 else "
                       "invoice_mno+:money_s-money_s end,"
                       "sts_time=:sts_time,last_uptname=:last_uptname "
                       "where store_no=:OLD_store_no and order_no=:OLD_order_no and ") +
        core::StsTimeUnchangedCondition();
    return s;
}

// There is no sts_time condition here: a change made elsewhere is detected on the header alone. A
// trans_flag other than '1', null included, is kept.
db::UpdateSql RediscountLineSql(const QString& LineTable) {
    db::UpdateSql s;
    s.modifySql =
        QStringLiteral("update ") + LineTable +
        QStringLiteral(" set money_s=:money_s,discount=:discount,add_mesg=:add_mesg,"
                       "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                       "where store_no=:OLD_store_no and order_no=:OLD_order_no and seq_no=:OLD_seq_no");
    return s;
}

// The discount is a factor, not a percentage: 10 copies at 25 with 0.8 give money_m 250 and
// money_s 200.
void RecalcDiscountLine(db::Dataset& Lines) {
    const double qty = Lines.asFloat(QStringLiteral("book_num"));
    const double price = Lines.asFloat(QStringLiteral("price"));
    Lines.setValue(QStringLiteral("money_m"), qty * price);
    Lines.setValue(QStringLiteral("money_s"), qty * price * Lines.asFloat(QStringLiteral("discount")));
}

void SaveRediscount(db::Dataset& Header, db::Dataset& Lines, const QString& LineTable) {
    // A line still in edit must be posted first, since the totals and the row statuses used below
    // are taken from the lines.
    if (Lines.state() != db::Dataset::State::Browse)
        Lines.post();
    const core::OrderLineTotals totals = core::orderLineTotals(Lines);
    const QString kind = text(Header.value(QStringLiteral("ctype")));
    const QString orderNo = text(Header.value(QStringLiteral("order_no")));
    const QString store = text(Header.value(QStringLiteral("store_no")));
    // The average discount as the window shows it ("0.000") is what the header keeps.
    const double average = totals.moneyM != 0 && totals.avgDiscount.isValid()
                               ? QLocale::c().toString(totals.avgDiscount.toDouble(), 'f', 3).toDouble()
                               : 0.0;
    // The net value comes from the line totals, not from the rounded average: 200 net on 300 list
    // stores 0.667, and 300 x 0.667 would give 200.1.
    Header.setValue(QStringLiteral("money_s"), totals.moneyS);
    Header.setValue(QStringLiteral("discount"), average);
    // The new time makes a copy of this header loaded earlier elsewhere fail its unchanged
    // condition.
    Header.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
    Header.setValue(QStringLiteral("last_uptname"), core::G().Gs_Operator);
    // What the window shows until the order is read again; the statement works from the row.
    const double fee = Header.asFloat(QStringLiteral("other_fee"));
    // RediscountRefusal admits only orders whose open amount equals net value plus fee, so the new
    // open amount is the new net value plus the same fee.
    Header.setValue(QStringLiteral("money_no"), keepsNoOpenAmount(kind) ? 0.0 : totals.moneyS + fee);
    Header.setValue(QStringLiteral("invoice_mno"), keepsNoOpenAmount(kind) ? 0.0 : totals.moneyS + fee);
    Header.post();

    const bool purchase = LineTable == u"wq_loadmemo";
    core::DocumentSave save;
    save.header = &Header;
    save.lines = &Lines;
    save.headerCheck.table = purchase ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    // The write may be retried, so this can run more than once; it only reads the datasets. They
    // are captured by reference and outlive the write, which ends before this function returns.
    save.effects = [&, kind, orderNo, store, purchase](db::Connection&) {
        const int fSeq = Lines.fieldIndex(QStringLiteral("seq_no"));
        const int fDiscount = Lines.fieldIndex(QStringLiteral("discount"));
        // Lines whose status is not Modified keep their cost detail rows as they are.
        for (int row = 0; row < Lines.recordCount(); ++row) {
            if (Lines.rowStatus(row) != db::RowStatus::Modified)
                continue;
            // A stock-in line is the purchase side of its matches; a return to the supplier is
            // matched like a sale, so its rows name it on the other side, as B.
            core::UpdateMoneyPfMemo(store, orderNo, Lines.valueAt(row, fSeq).toInt(),
                                    Lines.valueAt(row, fDiscount).toDouble(), 0,
                                    purchase && kind != u"B" ? QStringLiteral("I") : kind);
        }
        core::WriteOpLog(core::OpLogType::ChangeDiscount, orderNo);
        core::ClearEditingLog(kind, orderNo, QStringLiteral("0"));
    };
    try {
        core::DocumentWriter().write(save);
    } catch (...) {
        // Only the header is put back, because its values were set here. The lines hold the
        // clerk's own discounts and stay pending for another try. The rethrow keeps the exception
        // type for the caller.
        Header.cancelUpdates();
        throw;
    }
}

} // namespace orders
