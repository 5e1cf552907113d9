/*
 * Builds the partner analysis query, which totals sales, purchases or orders per client, and sorts
 * the rows it returns. BuildAnalysisSql picks the tables, sums and filters from the criteria,
 * while the two entry tables turn the chosen entry into an order kind letter and a history list
 * number. Whatever the entry, the query yields the same column names, and AnalysisSortField maps a
 * sort caption to one of them. SortDatasetRows then reorders a loaded dataset in memory, without
 * running the query again.
 */
#include "masterdata/ClientAnalysis.h"

#include "core/Dialect.h"
#include "db/Dataset.h"

#include <algorithm>

namespace masterdata {

QString AnalysisOrderType(int entry) {
    static const char* const types[] = {"I", "S", "X", "Y", "D", "S"};
    return QLatin1String(types[std::clamp(entry, 0, 5)]);
}

// The result is a position, counted from 0, in the list named below: entry 1 gives 3, 销售单, and
// entry 5 gives 8, 零售单. The order must stay in step with AnalysisOrderType, because both are
// indexed by the same entry.
int HistoryKindOf(int entry) {
    // The history lists 进货单, 进货退货单, 销售退货单, 销售单, 报订单, 收订单, 转仓单, 分发单, 零售单, ...
    static const int kinds[] = {0, 3, 4, 5, 7, 8};
    return kinds[std::clamp(entry, 0, 5)];
}

namespace {

// These columns must all appear in kGroupBy as well, since the select list mixes them with sums. A
// column added here alone makes the statement invalid.
const QString kPartnerColumns = QStringLiteral(
    "a.id,a.name,a.member_no,a.phone,a.province,a.member_class,a.department,a.ff_man,a.busiman,a.dg_no");
// store_no is grouped although it is not selected: the joins match on store_no and id together, so
// equal ids in two stores are different partners and must not be merged.
const QString kGroupBy = QStringLiteral(
    " group by a.store_no,a.id,a.name,a.member_no,a.phone,a.province,a.member_class,a.department,a.ff_man,"
    "a.busiman,a.dg_no ");

// Writes the aggregate expressions over the order table, which has the alias b in every form of
// the query.
struct SumWriter {
    bool firebird;
    QString ofKind(const QString& type, const QString& expr) const {
        if (firebird)
            return QStringLiteral("sum(iif(b.ctype='%1',%2,0))").arg(type, expr);
        return QStringLiteral("sum(case when b.ctype='%1' then %2 else 0 end)").arg(type, expr);
    }
    // Firebird gets a cast, so that the summed quantity comes back as a plain integer.
    QString count(const QString& type, const QString& expr) const {
        const QString s = ofKind(type, expr);
        return firebird ? QStringLiteral("cast(") + s + QStringLiteral(" as integer)") : s;
    }
    // A sum that comes to 0 and takes its type from a real column. It fills the slots a form has
    // no figure for, so the outer query can subtract them like the others.
    static QString zero(const QString& column) { return QStringLiteral("sum(b.%1-b.%1)").arg(column); }
};

// The value travels as a parameter and not as SQL text. Each condition asks for its own name,
// because all of them end up in one statement, where two values under one name would collide.
core::SqlCondition bind(const QString& before, const QVariant& value) {
    const QString name = core::NewSqlParamName();
    core::SqlCondition c;
    c.text = before + u':' + name;
    c.params.insert(name, value);
    return c;
}

} // namespace

// Chooses one of five forms, and the order of the tests matters: the line forms must come before
// the header forms, which would otherwise take Purchase and Distribution too. Purchase with
// specialView but without profitCal falls through to the headers. Each form fills all ten sums and
// starts the from clause; the shared filters, the grouping and the outer query follow.
core::SqlCondition BuildAnalysisSql(const AnalysisCriteria& c) {
    const SumWriter s{c.firebird};
    const QString type = AnalysisOrderType(c.entry);
    const bool lines = c.specialView;
    // The ten sums in one fixed order, whatever the form.
    struct Sums {
        QString m, backM, s, backS, no, backNo, cost, backCost, num, backNum;
    } sums;
    core::SqlCondition from;
    // The line forms clear this flag, because the common period filter further down reads
    // order_date.
    bool periodOnOrderDate = true;
    bool headerFilters = true; // status and dispatch exist on the order headers only

    if (c.profitCal && lines && c.entry == Purchase) {
        // The supplier's copies still in stock, from the purchase lines.
        sums = {s.ofKind("I", "b.money_m"),
                s.ofKind("B", "b.money_m"),
                s.ofKind("I", "b.money_s"),
                s.ofKind("B", "b.money_s"),
                s.ofKind("I", "(b.book_num-b.sell_num-b.pay_num)*b.price"),
                s.ofKind("B", "(b.book_num-b.sell_num-b.pay_num)*b.price*b.discount"),
                SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),
                s.count("I", "b.book_num"),
                s.count("B", "b.book_num")};
        from += QStringLiteral(
            " from wq_client a,wq_loadmemo b where a.store_no=b.store_no and a.id=b.client_id");
        from += bind(QStringLiteral(" and a.store_no="), c.storeNo);
        from += QStringLiteral(" and (b.ctype='I' or b.ctype='B')");
        periodOnOrderDate = false;
        headerFilters = false;
    } else if (lines && (c.entry == OrderOut || c.entry == OrderIn || c.entry == Distribution)) {
        // Ordered copies not yet arrived, or distributions not yet converted, from the lines.
        const QString table =
            c.entry == OrderOut ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
        sums = {s.ofKind(type, "b.money_m"), SumWriter::zero("money_m"),
                s.ofKind(type, "b.money_s"), SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),  SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),  SumWriter::zero("money_m"),
                s.count(type, "b.book_num"), "cast(" + SumWriter::zero("book_num") + " as integer)"};
        from += QStringLiteral(" from wq_client a,") + table +
                QStringLiteral(" b where a.store_no=b.store_no and a.id=b.client_id and a.id<>1");
        from += bind(QStringLiteral(" and a.store_no="), c.storeNo);
        from += QStringLiteral(" and b.ctype='") + type + u'\'';
        // The period runs on the line's sts_time here. The upper bound is exclusive, so a line
        // stamped exactly c.to is left out.
        if (c.from)
            from += bind(QStringLiteral(" and b.sts_time>="), *c.from);
        if (c.to)
            from += bind(QStringLiteral(" and b.sts_time<"), *c.to);
        from += QStringLiteral(" and b.book_num<>0");
        if (c.entry == Distribution)
            from += QStringLiteral(" and b.sts='0'");
        periodOnOrderDate = false;
        headerFilters = false;
    } else if (c.entry == Retail) {
        // Retail orders of the walk-in customer, matched to members by their number.
        sums = {s.ofKind("S", "b.money_m"),        SumWriter::zero("money_m"),
                s.ofKind("S", "b.money_s"),        SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),        SumWriter::zero("money_m"),
                QStringLiteral("sum(b.money_pf)"), SumWriter::zero("money_m"),
                s.count("S", "b.book_sum"),        "cast(" + SumWriter::zero("book_sum") + " as integer)"};
        from += QStringLiteral(" from wq_client a,wq_sell b where ");
        // With several stores the join is on the member number alone, so a purchase in one store
        // finds a member registered in another. A ticked store limits the orders, not the member's
        // copy. Without the "not exists" test, an order of 100 from a member with copies in two
        // stores would show as two rows of 100.
        if (c.storeCount > 1) {
            from += QStringLiteral("a.member_no=b.client_ono");
            if (c.storeTicked)
                from += bind(QStringLiteral(" and b.store_no="), c.storeNo);
            from += QStringLiteral(" and b.client_id=1 and b.ctype='S' and a.ctype='M'");
            // A member known in several stores is counted once: by its copy of the lowest store
            // and id.
            from += QStringLiteral(
                " and not exists (select 1 from wq_client c where c.ctype='M' and c.member_no=a.member_no"
                " and (c.store_no<a.store_no or (c.store_no=a.store_no and c.id<a.id)))");
        } else {
            from += QStringLiteral("a.store_no=b.store_no and a.member_no=b.client_ono");
            from += bind(QStringLiteral(" and b.store_no="), c.storeNo);
            from += QStringLiteral(" and b.client_id=1 and b.ctype='S' and a.ctype='M'");
        }
    } else if (c.entry == Purchase || c.entry == Wholesale || c.entry == Distribution) {
        // The return kind is B for purchases and C for wholesale; for distributions distBack
        // chooses between K and C.
        const QString back = c.entry == Purchase ? QStringLiteral("B")
                             : c.entry == Distribution
                                 ? (c.distBack ? QStringLiteral("K") : QStringLiteral("C"))
                                 : QStringLiteral("C");
        const QString table = c.entry == Purchase ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
        // Must stay the same condition as margins below: the profit formulas read the cost slots,
        // which hold zeros otherwise.
        const bool costs = c.profitCal && c.entry == Wholesale;
        sums = {s.ofKind(type, "b.money_m"),
                s.ofKind(back, "b.money_m"),
                s.ofKind(type, "b.money_s"),
                s.ofKind(back, "b.money_s"),
                s.ofKind(type, "b.money_no"),
                s.ofKind(back, "b.money_no"),
                costs ? s.ofKind("S", "b.money_pf") : SumWriter::zero("money_m"),
                costs ? s.ofKind("C", "b.money_pf") : SumWriter::zero("money_m"),
                s.count(type, "b.book_sum"),
                s.count(back, "b.book_sum")};
        from += QStringLiteral(" from wq_client a,") + table +
                QStringLiteral(" b where a.store_no=b.store_no and a.id=b.client_id");
        from += bind(QStringLiteral(" and a.store_no="), c.storeNo);
        // Distributions admit both C and K whichever one is summed as the return, so a client
        // having only the other kind still appears, with zeros.
        if (c.entry == Purchase)
            from += QStringLiteral(" and (b.ctype='I' or b.ctype='B')");
        else if (c.entry == Wholesale)
            from += QStringLiteral(" and b.client_id<>1 and (b.ctype='S' or b.ctype='C')");
        else
            from += QStringLiteral(" and (b.ctype='D' or b.ctype='C' or b.ctype='K')");
    } else {
        // Purchase and customer orders: no return kind.
        const QString table = c.entry == OrderOut ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
        sums = {s.ofKind(type, "b.money_m"), SumWriter::zero("money_m"),
                s.ofKind(type, "b.money_s"), SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),  SumWriter::zero("money_m"),
                SumWriter::zero("money_m"),  SumWriter::zero("money_m"),
                s.count(type, "b.book_sum"), "cast(" + SumWriter::zero("book_sum") + " as integer)"};
        from += QStringLiteral(" from wq_client a,") + table +
                QStringLiteral(" b where a.store_no=b.store_no and a.id=b.client_id");
        from += bind(QStringLiteral(" and a.store_no="), c.storeNo);
        from += QStringLiteral(" and a.id<>1 and b.ctype='") + type + u'\'';
    }
    // Several forms write the cast around the zero quantity directly, without asking for the
    // dialect. It is taken out again here for databases other than Firebird.
    if (!c.firebird) {
        for (QString* q : {&sums.num, &sums.backNum})
            q->replace(QStringLiteral("cast("), QString()).replace(QStringLiteral(" as integer)"), QString());
    }
    if (periodOnOrderDate) {
        if (c.from)
            from += bind(QStringLiteral(" and b.order_date>="), *c.from);
        if (c.to)
            from += bind(QStringLiteral(" and b.order_date<"), *c.to);
    }

    if (!c.province.isEmpty()) {
        // Several provinces separated by spaces must each match in full, while a single entry
        // matches any province containing it.
        if (c.province.contains(u' ')) {
            const core::SqlCondition list = core::BuildQuotedList(c.province, QStringLiteral(" "));
            from += QStringLiteral(" and a.province in (") + list + QStringLiteral(")");
        } else {
            from += bind(QStringLiteral(" and a.province like "), QString(u'%' + c.province + u'%'));
        }
    }
    const QString fuzzy = QStringLiteral("模糊查询");
    if (!c.name.isEmpty())
        from += core::BuildMatchCondition(QStringLiteral("a.name"), c.name, fuzzy, QStringLiteral("0"));
    // Department and member class are compared for equality, unlike the name and the two staff
    // fields, which go through the match builder.
    if (!c.department.isEmpty())
        from += bind(QStringLiteral(" and a.department="), c.department);
    if (!c.memberClass.isEmpty())
        from += bind(QStringLiteral(" and a.member_class="), c.memberClass);
    if (!c.ffMan.isEmpty())
        from += core::BuildMatchCondition(QStringLiteral("a.ff_man"), c.ffMan, fuzzy, QStringLiteral("0"));
    if (!c.busiMan.isEmpty())
        from += core::BuildMatchCondition(QStringLiteral("a.busiman"), c.busiMan, fuzzy, QStringLiteral("0"));
    // The query keeps all its columns but returns no row, which gives a grid its layout without
    // loading data.
    if (c.emptyResult)
        from += QStringLiteral(" and 1=0");
    if (headerFilters) {
        if (!c.stsId.isEmpty())
            from += bind(QStringLiteral(" and b.sts="), c.stsId);
        if (!c.sentMode.isEmpty())
            from += bind(QStringLiteral(" and b.sent_mode="), c.sentMode);
    }

    // The sums are joined by position with fixed aliases. The outer query and AnalysisSortField
    // rely on these names, so a renamed alias must be changed there too.
    const QString inner =
        QStringLiteral("select ") + kPartnerColumns + u',' + sums.m + QStringLiteral(" tmoney_m,") +
        sums.backM + QStringLiteral(" tbackmoney_m,") + sums.s + QStringLiteral(" tmoney_s,") + sums.backS +
        QStringLiteral(" tbackmoney_s,") + sums.no + QStringLiteral(" tmoney_no,") + sums.backNo +
        QStringLiteral(" tbackmoney_no,") + sums.cost + QStringLiteral(" tmoney_cost,") + sums.backCost +
        QStringLiteral(" tbackmoney_cost,") + sums.num + QStringLiteral(" tbook_num,") + sums.backNum +
        QStringLiteral(" tbackbook_num");
    const bool margins = c.profitCal && c.entry == Wholesale;
    // The cast gives the empty profit columns a numeric type on Firebird.
    const QString none =
        c.firebird ? QStringLiteral("cast(null as double precision)") : QStringLiteral("null");
    // The differences need an outer query because a select list cannot refer to its own aliases.
    // With sales 1000, returns 100, unpaid 250 and unpaid returns 50, tsubmoneypay is 900 - 200 =
    // 700.
    QString outer = QStringLiteral(
        "select t.*, t.tmoney_m-t.tbackmoney_m tsubmoney_m, t.tmoney_s-t.tbackmoney_s tsubmoney_s,"
        " t.tmoney_no-t.tbackmoney_no tsubmoney_no,"
        " (t.tmoney_s-t.tbackmoney_s)-(t.tmoney_no-t.tbackmoney_no) tsubmoneypay,");
    // The formulas expect the cost of returns as a negative number. Sales 1000 at cost 700 and
    // returns 100 at cost -70 give profits of 300 and -30, a net cost of 630 and a net profit of
    // 270, which equals 900 - 630.
    if (margins)
        outer += QStringLiteral(
            " t.tmoney_s-t.tmoney_cost tmoney_pf, -(t.tbackmoney_s+t.tbackmoney_cost) tbackmoney_pf,"
            " t.tmoney_cost+t.tbackmoney_cost tsubmoney_cost,"
            " (t.tmoney_s-t.tmoney_cost)-(t.tbackmoney_s+t.tbackmoney_cost) tsubmoney_pf,");
    else
        outer +=
            QStringLiteral(" %1 tmoney_pf, %1 tbackmoney_pf, %1 tsubmoney_cost, %1 tsubmoney_pf,").arg(none);
    outer += QStringLiteral(" t.tbook_num-t.tbackbook_num tsubbook_num from (");

    core::SqlCondition sql;
    sql += outer + inner;
    sql += from;
    // The grouping closes the inner query, so any further condition must be added to from before
    // this point.
    sql += kGroupBy + QStringLiteral(") t");
    if (c.emptyResult)
        sql += core::sql::StopAtNoRows(c.firebird);
    return sql;
}

// The caption must match exactly; any other text, an empty one included, sorts by tsubmoney_m, the
// net of tmoney_m after returns.
QString AnalysisSortField(const QString& orderText) {
    static const struct {
        const char* text;
        const char* field;
    } fields[] = {
        {"编号", "id"},
        {"名称", "name"},
        {"会员编号", "member_no"},
        {"电话", "phone"},
        {"地区", "province"},
        {"码洋", "tmoney_m"},
        {"退货码洋", "tbackmoney_m"},
        {"实洋", "tmoney_s"},
        {"退货实洋", "tbackmoney_s"},
        {"未结款", "tmoney_no"},
        {"退货未结款", "tbackmoney_no"},
        {"业务经理", "busiman"},
        {"客服", "ff_man"},
        {"业务部", "member_class"},
        {"事业部", "department"},
    };
    for (const auto& f : fields)
        if (orderText == QString::fromUtf8(f.text))
            return QLatin1String(f.field);
    return QStringLiteral("tsubmoney_m");
}

// Copies all rows out, sorts the copy and puts it back under the same field names. A closed
// dataset or an unknown field leaves everything as it was.
void SortDatasetRows(db::Dataset& dataset, const QString& field, bool ascending) {
    const int f = dataset.fieldIndex(field);
    if (!dataset.isOpen() || f < 0)
        return;
    QList<QVariantList> rows;
    for (int r = 0; r < dataset.recordCount(); ++r) {
        QVariantList values;
        for (int i = 0; i < dataset.fieldCount(); ++i)
            values << dataset.valueAt(r, i);
        rows << values;
    }
    // Decided once from the column's type. As text "10" would come before "9", so number columns
    // are compared as doubles.
    const bool numeric = [&] {
        const int id = dataset.fieldType(f).id();
        return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double ||
               id == QMetaType::Float || id == QMetaType::Short || id == QMetaType::UInt;
    }();
    // Nulls rank below every value, and two nulls count as equal, as a strict ordering for the
    // sort requires. They therefore come first when ascending and last when descending.
    auto less = [&](const QVariantList& x, const QVariantList& y) {
        const QVariant& a = x.at(f);
        const QVariant& b = y.at(f);
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        if (numeric)
            return a.toDouble() < b.toDouble();
        return a.toString().trimmed().compare(b.toString().trimmed()) < 0;
    };
    // Descending swaps the arguments instead of reversing the result, so rows with equal keys keep
    // their earlier order in both directions. Sorting by name and then by province leaves the
    // names ordered within each province.
    if (ascending)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const QVariantList& x, const QVariantList& y) { return less(y, x); });
    dataset.replaceRows(dataset.fieldNames(), rows);
}

} // namespace masterdata
