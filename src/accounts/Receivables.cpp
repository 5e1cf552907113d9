/*
 * Lists what is still open between the store and its customers or suppliers, one row per partner.
 * OpenOrderSql yields the base rows from unsettled orders; PrepaidSql, FeesBookedSql and
 * FeesSettledSql each yield one amount per partner through the common frame of partnerSum.
 * RunReceivables opens the first in the dataset, merges the others into it by partner id and
 * computes the row totals last, because they depend on the merged amounts. Condition fragments
 * begin with "and", so a fragment can only follow a where clause that already holds a condition.
 */
#include "accounts/Receivables.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QHash>

namespace accounts {

namespace {

// Used in select lists and in group by alike, so that no selected partner column is left
// ungrouped. A column added here must also be added to partnerFields in RunReceivables, or
// appended rows would lack it.
const QString kPartnerFields = QStringLiteral("c.member_class,c.department,c.ff_man,c.busiman,c.dg_no");

// The partner conditions every statement shares, on wq_client as c.
core::SqlCondition partnerConditions(const ReceivablesCriteria& c) {
    // Blank boxes contribute nothing, so empty criteria leave the statement open to all partners.
    // Everything refers to alias c, which the calling statement has to provide.
    core::SqlCondition w;
    if (!c.nameMatch.trimmed().isEmpty())
        w += core::BuildMatchCondition(QStringLiteral("c.name"), c.nameMatch, c.matchMode,
                                       QStringLiteral("0"));
    // Department and member class must be equal to the given text, while name, ff_man and busiman
    // follow the match mode they share.
    if (!c.department.trimmed().isEmpty())
        w += core::SqlCondition{QStringLiteral(" and c.department=:rc_department"),
                                {{QStringLiteral("rc_department"), c.department.trimmed()}}};
    if (!c.memberClass.trimmed().isEmpty())
        w += core::SqlCondition{QStringLiteral(" and c.member_class=:rc_member_class"),
                                {{QStringLiteral("rc_member_class"), c.memberClass.trimmed()}}};
    if (!c.ffMan.trimmed().isEmpty())
        w += core::BuildMatchCondition(QStringLiteral("c.ff_man"), c.ffMan, c.matchMode, QStringLiteral("0"));
    if (!c.busiman.trimmed().isEmpty())
        w += core::BuildMatchCondition(QStringLiteral("c.busiman"), c.busiman, c.matchMode,
                                       QStringLiteral("0"));
    return w;
}

// The chosen partner and the date range on a source's own columns.
core::SqlCondition sourceConditions(const ReceivablesCriteria& c, const QString& clientColumn,
                                    const QString& dateColumn) {
    // Both bounds are strict: from 8:00 to 17:00 takes a row at 8:01 or 16:59, but not one at
    // exactly 8:00 or 17:00. The column names become part of the statement text, so callers pass
    // literals; only the values are bound.
    core::SqlCondition w;
    if (c.clientId != 0)
        w += core::SqlCondition{QStringLiteral(" and ") + clientColumn + QStringLiteral("=:rc_client_id"),
                                {{QStringLiteral("rc_client_id"), c.clientId}}};
    if (c.from)
        w += core::SqlCondition{QStringLiteral(" and ") + dateColumn + QStringLiteral(">:rc_from"),
                                {{QStringLiteral("rc_from"), *c.from}}};
    if (c.to)
        w += core::SqlCondition{QStringLiteral(" and ") + dateColumn + QStringLiteral("<:rc_to"),
                                {{QStringLiteral("rc_to"), *c.to}}};
    return w;
}

// The cast gives the placeholder columns a floating type. A bare 0 would make them integer
// columns, although RunReceivables later writes amounts with cents into some of them.
QString zero() {
    return QStringLiteral("cast(0 as ") + core::sql::FloatType() + u')';
}

// Turns the per-kind rows of t into columns: with rows S 300 and C 50 for a partner, the S column
// sums 300+0 and the C column 0+50. A kind that was not selected gives 0.
QString kindSum(const QString& kind) {
    return QStringLiteral("sum(") +
           core::sql::Iif(QStringLiteral("t.ctype='") + kind + u'\'', QStringLiteral("t.money_sum"),
                          QStringLiteral("0")) +
           u')';
}

// A per-partner sum over a source joined to wq_client as c.
core::SqlCondition partnerSum(const QString& amount, const QString& fromWhere, const ReceivablesCriteria& c,
                              const core::SqlCondition& conditions) {
    // The frame binds rc_store_no and rc_side itself, so fromWhere has to use exactly these names.
    // It must also end inside a where clause, because the conditions are appended to it directly.
    core::SqlCondition s{QStringLiteral("select c.id,c.name,") + kPartnerFields + QStringLiteral(",sum(") +
                             amount + QStringLiteral(") as amount") + fromWhere,
                         {{QStringLiteral("rc_store_no"), c.storeNo}, {QStringLiteral("rc_side"), c.side}}};
    s += conditions;
    s += partnerConditions(c);
    // Partners whose movements cancel out, say 100 and -100, are dropped here, so the merge does
    // not append a row for them.
    s += QStringLiteral(" group by c.id,c.name,") + kPartnerFields + QStringLiteral(" having sum(") + amount +
         QStringLiteral(")<>0");
    return s;
}

} // namespace

core::SqlCondition OpenOrderSql(const ReceivablesCriteria& c) {
    // Any side other than P is handled as customers.
    const bool customers = c.side != u"P";
    const QString table = customers ? QStringLiteral("wq_sell") : QStringLiteral("wq_loading");
    const QString main = customers ? QStringLiteral("S") : QStringLiteral("I");
    const QString back = customers ? QStringLiteral("C") : QStringLiteral("B");
    const QString fst = customers ? QStringLiteral("F") : QStringLiteral("E");
    // Customers with opening orders included give 'S','C','F'; suppliers without them give
    // 'I','B'. When the opening kind is left out, its column is still selected and comes out as 0.
    QString kinds = u'\'' + main + QStringLiteral("','") + back + u'\'';
    if (c.fstOrder)
        kinds += QStringLiteral(",'") + fst + u'\'';
    // Summing by partner and kind before the join leaves at most three rows per partner to be
    // joined to wq_client, instead of one for each order.
    core::SqlCondition inner{
        QStringLiteral("select store_no,client_id,ctype,sum(money_no) as money_sum from ") + table +
            QStringLiteral(" where store_no=:rc_store_no and money_no<>0 and ctype in (") + kinds + u')',
        {{QStringLiteral("rc_store_no"), c.storeNo}}};
    // Client 1 is the partner whose sales the settlement counts as retail, and it is kept out of
    // the customers' list.
    if (customers)
        inner += QStringLiteral(" and client_id<>1");
    inner += sourceConditions(c, QStringLiteral("client_id"), QStringLiteral("order_date"));
    inner += QStringLiteral(" group by store_no,client_id,ctype");

    // pre_money, other_fee and tsubmoney_no are only placeholders here. They give the dataset its
    // fields, which RunReceivables fills after the other statements have run.
    core::SqlCondition s{
        QStringLiteral("select c.id,c.name,") + kindSum(main) + QStringLiteral(" as tmoney_no,") +
            kindSum(back) + QStringLiteral(" as tbackmoney_no,") + zero() + QStringLiteral(" as pre_money,") +
            zero() + QStringLiteral(" as other_fee,") + kindSum(fst) + QStringLiteral(" as fst_moneyno,") +
            zero() + QStringLiteral(" as tsubmoney_no,") + kPartnerFields + QStringLiteral(" from ("),
        {}};
    s += inner;
    // The condition 1=1 is there so that partnerConditions can append its "and" fragments even
    // though the outer query has no filter of its own.
    s += QStringLiteral(") t join wq_client c on c.store_no=t.store_no and c.id=t.client_id where 1=1");
    s += partnerConditions(c);
    s += QStringLiteral(" group by c.store_no,c.name,c.id,") + kPartnerFields;
    // The sort choice is translated into one of four fixed columns, so its text never enters the
    // statement. An unknown choice sorts by the open order amount.
    QString order = QStringLiteral("tmoney_no");
    if (c.sortBy == u"编号")
        order = QStringLiteral("c.id");
    else if (c.sortBy == u"名称")
        order = QStringLiteral("c.name");
    else if (c.sortBy == u"退货未结款")
        order = QStringLiteral("tbackmoney_no");
    s += QStringLiteral(" order by ") + order + (c.ascending ? QString() : QStringLiteral(" desc"));
    return s;
}

// The side is tested twice, on the movement and on the partner: C takes customers' prepayments, P
// those made to suppliers.
core::SqlCondition PrepaidSql(const ReceivablesCriteria& c) {
    return partnerSum(
        QStringLiteral("p.money_m"),
        QStringLiteral(" from jx_payother p join wq_client c on c.store_no=p.store_no and "
                       "c.id=p.client_id where p.store_no=:rc_store_no and p.ctype=:rc_side and "
                       "p.client_id<>1 and c.ctype=:rc_side"),
        c, sourceConditions(c, QStringLiteral("p.client_id"), QStringLiteral("p.log_time")));
}

// Only fees booked under the given pay mode count as owed. This is the plus part of other_fee;
// FeesSettledSql supplies the minus part.
core::SqlCondition FeesBookedSql(const ReceivablesCriteria& c, int feePayId) {
    core::SqlCondition w{QStringLiteral(" and p.pay_id=:rc_fee_pay_id"),
                         {{QStringLiteral("rc_fee_pay_id"), feePayId}}};
    w += sourceConditions(c, QStringLiteral("p.client_id"), QStringLiteral("p.log_time"));
    return partnerSum(QStringLiteral("p.money_m"),
                      QStringLiteral(" from jx_payother p join wq_client c on c.store_no=p.store_no and "
                                     "c.id=p.client_id where p.store_no=:rc_store_no and p.ctype='U' and "
                                     "p.client_id<>1 and c.ctype=:rc_side"),
                      c, w);
}

// Finds voucher lines that settled fees rather than an order: they carry 其它费用 in place of the
// order number. The period is tested on the voucher's date, not on the date the fee was booked.
core::SqlCondition FeesSettledSql(const ReceivablesCriteria& c) {
    return partnerSum(QStringLiteral("m.money_pay"),
                      QStringLiteral(" from wq_pay p join wq_paymemo m on m.store_no=p.store_no and "
                                     "m.order_no=p.order_no join wq_client c on c.store_no=p.store_no and "
                                     "c.id=p.client_id where p.store_no=:rc_store_no and "
                                     "m.sub_order_no='其它费用' and c.ctype=:rc_side"),
                      c, sourceConditions(c, QStringLiteral("p.client_id"), QStringLiteral("p.order_date")));
}

void RunReceivables(const ReceivablesCriteria& c, db::Dataset& list) {
    const core::SqlCondition open = OpenOrderSql(c);
    list.close();
    list.setSql(open.text);
    list.setParams(open.params);
    list.open();
    // The map holds row positions, so the list must not be sorted or lose rows until the merges
    // are done.
    QHash<int, int> rowOf; // partner id -> row of the list
    const int idField = list.fieldIndex(QStringLiteral("id"));
    for (int r = 0; r < list.recordCount(); ++r)
        rowOf.insert(list.valueAt(r, idField).toInt(), r);
    const QStringList partnerFields{QStringLiteral("name"),       QStringLiteral("member_class"),
                                    QStringLiteral("department"), QStringLiteral("ff_man"),
                                    QStringLiteral("busiman"),    QStringLiteral("dg_no")};
    // Adds sign * amount of each result row to the field of the partner's row, appending the
    // partner with every other amount 0 when the list lacks it.
    auto merge = [&](const core::SqlCondition& sql, const QString& field, double sign) {
        db::Query q = core::MainDb().exec(sql.text, sql.params);
        while (q.next()) {
            const int id = q.value(QStringLiteral("id")).toInt();
            auto it = rowOf.constFind(id);
            if (it == rowOf.constEnd()) {
                list.last();
                list.append();
                list.setValue(QStringLiteral("id"), id);
                for (const QString& f : partnerFields)
                    list.setValue(f, q.value(f));
                // The amounts must start at 0 because the merge adds to what the field already
                // holds, and only one of them is filled by the current statement.
                for (const char* f : {"tmoney_no", "tbackmoney_no", "pre_money", "other_fee", "fst_moneyno"})
                    list.setValue(QLatin1String(f), 0.0);
                list.post();
                // Registering the new row lets later statements find it: a partner with no orders,
                // 100 booked and 30 settled is appended with 100 and then brought down to 70.
                it = rowOf.insert(id, list.currentRow());
            } else {
                list.setCurrentRow(*it);
            }
            list.setValue(field, list.asFloat(field) + sign * q.value(QStringLiteral("amount")).toDouble());
            list.post();
        }
    };
    if (c.preMoney)
        merge(PrepaidSql(c), QStringLiteral("pre_money"), 1);
    if (c.otherFee) {
        merge(FeesBookedSql(c, core::G().CHARGEACCOUNTDEFID), QStringLiteral("other_fee"), 1);
        merge(FeesSettledSql(c), QStringLiteral("other_fee"), -1);
    }
    // The order matters, as the formula below goes by index: open orders minus returns minus
    // prepayments plus opening orders plus fees. For example 1000 - 100 - 200 + 50 + 30 = 780.
    const int f[] = {
        list.fieldIndex(QStringLiteral("tmoney_no")), list.fieldIndex(QStringLiteral("tbackmoney_no")),
        list.fieldIndex(QStringLiteral("pre_money")), list.fieldIndex(QStringLiteral("fst_moneyno")),
        list.fieldIndex(QStringLiteral("other_fee"))};
    const int sub = list.fieldIndex(QStringLiteral("tsubmoney_no"));
    for (int r = 0; r < list.recordCount(); ++r) {
        const double v = list.valueAt(r, f[0]).toDouble() - list.valueAt(r, f[1]).toDouble() -
                         list.valueAt(r, f[2]).toDouble() + list.valueAt(r, f[3]).toDouble() +
                         list.valueAt(r, f[4]).toDouble();
        // qFuzzyCompare is unreliable when one side is 0, hence the shift of both by 1. Rows whose
        // total already agrees are not written.
        if (!qFuzzyCompare(1.0 + v, 1.0 + list.valueAt(r, sub).toDouble())) {
            list.setCurrentRow(r);
            list.setValue(sub, v);
            list.post();
        }
    }
    list.commitUpdates();
    list.first();
}

} // namespace accounts
