/*
 * Turns the criteria of an order query into SQL text with bound values: the list, its totals and
 * the lines of one document. BuildOrderFindSql sends the kind to the voucher or the order builder,
 * which takes table and type letter from the kinds list. Each builder gathers from, joins and
 * filters in one condition and puts it into both list and totals, so the two cover the same rows.
 * The sort functions search the same column lists the select is made of, so a sort uses the
 * expression shown. Nothing is run here and no state is kept between calls.
 */
#include "stock/OrderFind.h"

#include "core/Dialect.h"
#include "core/RunState.h"

#include <QList>
#include <QPair>
#include <stdexcept>

namespace stock {

namespace {

using Column = QPair<QString, QString>; // expression, name

// Header and line table of each document family. Orders join the client table to the first; the
// second supplies the lines of the chosen document.
const QString kLoading = QStringLiteral("wq_loading"), kLoadMemo = QStringLiteral("wq_loadmemo");
const QString kSell = QStringLiteral("wq_sell"), kSellMemo = QStringLiteral("wq_sellmemo");
const QString kPay = QStringLiteral("wq_pay"), kPayMemo = QStringLiteral("wq_paymemo");

// A kind is found by its position, so each row's first number must equal its index and new kinds
// go at the end. The type letter alone does not identify a kind: S stands for both 5 and 8, which
// buildOrders separates by client, and Z occurs in two tables.
const QList<OrderFindKind>& kinds() {
    static const QList<OrderFindKind> list{
        {0, "进货单", "I", "P", kLoading, kLoadMemo, "BOOKIN_SELE", "BOOKIN_MODI"},
        {1, "进货退货单", "B", "P", kLoading, kLoadMemo, "BOOKBACK_SELE", "BOOKBACK_MODI"},
        {2, "进货付款单", "P", "P", kPay, kPayMemo, "PAYMONEY_SELE", "ORDERCANCEL_MODI"},
        {3, "销售退货单", "C", "C", kSell, kSellMemo, "BOOKBACK_SELE", "BOOKBACK_MODI"},
        {4, "销售收款单", "G", "C", kPay, kPayMemo, "RECEIVEMONEY_SELE", "ORDERCANCEL_MODI"},
        {5, "批销单", "S", "C", kSell, kSellMemo, "BOOKOUT_SELE", "BOOKOUT_MODI"},
        {6, "报订单", "X", "P", kLoading, kLoadMemo, "MADEORDER_SELE", "MADEORDER_MODI"},
        {7, "收订单", "Y", "C", kSell, kSellMemo, "RECEIVEORDER_SELE", "RECEIVEORDER_MODI"},
        {8, "零售单", "S", "", kSell, kSellMemo, "BOOKSALE_SELE", "BOOKOUT_MODI"},
        {9, "转仓单", "L", "", kLoading, kLoadMemo, "TRANSFERSTORE_SELE", "TRANSFERSTORE_MODI"},
        {10, "分发单", "D", "C", kSell, kSellMemo, "BOOKDIST_SELE", "BOOKDIST_MODI"},
        {11, "进货退货收款单", "Q", "P", kPay, kPayMemo, "PAYMONEY_SELE", "ORDERCANCEL_MODI"},
        {12, "销售退货付款单", "H", "C", kPay, kPayMemo, "RECEIVEMONEY_SELE", "ORDERCANCEL_MODI"},
        {13, "进报退转废单", "Z", "P", kLoading, kLoadMemo, "ORDERINCANCEL_SELE", "ORDERCANCEL_MODI"},
        {14, "销订退分废单", "Z", "C", kSell, kSellMemo, "ORDEROUTCANCEL_SELE", "ORDERCANCEL_MODI"},
        {15, "分发退货单", "K", "C", kSell, kSellMemo, "BOOKDISTBACK_SELE", "BOOKDISTBACK_MODI"},
        {16, "进货发票单", "M", "P", kPay, kPayMemo, "ININVOICE_SELE", "ORDERCANCEL_MODI"},
        {17, "销售发票单", "N", "C", kPay, kPayMemo, "OUTINVOICE_SELE", "ORDERCANCEL_MODI"},
    };
    return list;
}

// The amounts that 带退货单 takes negated on the returns.
const QStringList kSignedAmounts{"money_m",  "money_s",  "money_no", "invoice_mno",
                                 "money_pf", "book_sum", "rec_num",  "other_fee"};

// Names must stay unique in this list: the totals wrap the whole select as a subquery and sum by
// name, and expressionOf returns the first match.
QList<Column> headerColumns(int kind, bool withBack, const QString& table) {
    const QString letter = OrderFindKindOf(kind).ctype;
    QList<Column> cols;
    // Only wq_sell is asked for its cal_flag; for other tables sts goes out under that name, so
    // the result has the same columns for each kind.
    cols.append(Column{table == kSell ? QStringLiteral("a.cal_flag") : QStringLiteral("a.sts"), "cal_flag"});
    for (const QString& f : kSignedAmounts) {
        // The raw cost goes out as sale_cost because the name money_pf is taken by the profit
        // below.
        const QString name = f == u"money_pf" ? QStringLiteral("sale_cost") : f;
        const QString expr =
            withBack ? core::sql::Iif("a.ctype='" + letter + "'", "a." + f, "-a." + f) : "a." + f;
        cols.append(Column{expr, name});
    }
    // money_pf holds the cost; the list shows the profit under its name.
    cols.append(
        {kind == 3 ? QStringLiteral("-(a.money_s+a.money_pf)") : QStringLiteral("a.money_s-a.money_pf"),
         "money_pf"});
    for (const char* f : {"resp_no", "sent_mode", "client_id", "cflag", "order_no", "client_ono", "ctype",
                          "order_date", "print_num", "operator", "salesman"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    cols.append(Column{"b.name", "name"});
    cols.append(Column{"b.cclass", "cclass"});
    for (const char* f : {"to_date", "discount", "mode_id", "remark", "add_mesg", "add_mesg1", "add_mesg2",
                          "rate", "sts", "sts_time", "trans_flag", "trans_time", "last_uptname", "store_no"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    for (const char* f : {"member_class", "department", "ff_man", "bank", "bank_name", "blurb", "zz_money",
                          "bank_no", "tax_no", "money", "web", "dg_no"})
        cols.append(Column{QStringLiteral("b.") + QLatin1String(f), QLatin1String(f)});
    return cols;
}

// Used for both the voucher list and its totals, which sum money_sum, money_pay and money_no by
// these names; removing one of the three breaks the totals statement.
QList<Column> voucherColumns() {
    QList<Column> cols;
    for (const char* f : {"operator", "pay_id", "store_no", "client_id", "cflag", "order_no", "ctype",
                          "order_date", "remark"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    cols.append(Column{"b.name", "name"});
    cols.append(Column{"b.cclass", "cclass"});
    for (const char* f : {"money_sum", "money_pay", "money_no", "check_nbr", "invoice_nbr", "last_uptname",
                          "rec_num", "print_num", "sts", "sts_time", "trans_flag", "trans_time"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    for (const char* f : {"member_class", "department", "ff_man", "bank", "bank_name", "blurb", "zz_money",
                          "bank_no", "tax_no", "money", "web", "dg_no"})
        cols.append(Column{QStringLiteral("b.") + QLatin1String(f), QLatin1String(f)});
    return cols;
}

QList<Column> lineColumns(int kind) {
    QList<Column> cols{{"a.seq_no", "seq_no_old"},
                       {"b.id", "id"},
                       {"b.name", "lib_bookname"},
                       {"b.price", "lib_price"},
                       {"b.self_class", "self_class"},
                       {"b.self_no", "self_no"},
                       {"b.author", "author"},
                       {"b.publish_date", "publish_date"},
                       {"b.media", "media"},
                       {"b.pub_time", "pub_time"},
                       {"b.issue_no", "issue_no"},
                       {"b.seq_no", "pub_no"},
                       {"b.discount", "sell_discount"},
                       {"b.in_discount", "in_discount"}};
    for (const char* f : {"book_id", "publish", "isbn", "book_name", "price", "money_m", "money_s"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    cols.append(Column{"a.price*a.discount", "discount_price"});
    cols.append(Column{"a.pack", "pack"});
    cols.append(Column{"a.pack_num", "pack_num"});
    cols.append(Column{"a.lib_no", "lib_no"});
    cols.append(Column{"a.lib_no", "lib_no_old"});
    cols.append(Column{"a.seq_no", "seq_no"});
    cols.append(Column{"a.book_num", "book_num"});
    cols.append(Column{"a.discount", "discount"});
    cols.append(Column{"a.discount", "discount_old"});
    for (const char* f : {"lib_position", "in_mode", "add_mesg", "resp_no"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    // exch_rate holds the line's cost; the list shows the line's profit under its name.
    cols.append(
        {kind == 3 ? QStringLiteral("-(a.money_s+a.exch_rate)") : QStringLiteral("a.money_s-a.exch_rate"),
         "exch_rate"});
    for (const char* f : {"store_no", "order_no", "sts", "sts_time", "trans_flag", "trans_time"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    // The line status a second time under its own name, independent of the sts column above.
    cols.append(Column{"a.sts", "uptprice_sts"});
    for (const char* f : {"remark", "client_id", "ctype"})
        cols.append(Column{QStringLiteral("a.") + QLatin1String(f), QLatin1String(f)});
    return cols;
}

// Adds an alias only where the name differs from the column: a.sts named sts stays "a.sts", while
// a.sts named cal_flag becomes "a.sts cal_flag".
QString selectList(const QList<Column>& cols) {
    QStringList parts;
    for (const auto& [expr, name] : cols)
        parts << (expr == "a." + name || expr == "b." + name ? expr : expr + u' ' + name);
    return parts.join(u',');
}

// Ignores case and returns either an expression from the list or an empty string, never the text
// passed in; an unknown field therefore cannot reach an order by clause.
QString expressionOf(const QList<Column>& cols, const QString& field) {
    for (const auto& [expr, name] : cols)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return expr;
    return {};
}

// A blank value means no filter. The text starts with " and ", so the condition must already hold
// a where with at least one term, and each param name may be used for only one value in a
// statement.
void addEqual(core::SqlCondition& w, const QString& field, const QString& value, const QString& param) {
    if (value.trimmed().isEmpty())
        return;
    w += core::SqlCondition{" and " + field + "=:" + param, {{param, value.trimmed()}}};
}

// As addEqual, but the comparison depends on the mode; the value is passed on untrimmed, only the
// blank test trims it.
void addMatch(core::SqlCondition& w, const QString& field, const QString& value, const QString& mode,
              const QString& param) {
    if (value.trimmed().isEmpty())
        return;
    w += core::BuildMatchCondition(field, value, mode, QStringLiteral("0"), param);
}

// The range is half open: from is included, to is not. With from 1 May 00:00 and to 2 May 00:00, a
// document of 1 May 23:59 is found and one of 2 May 00:00 is not.
void addDates(core::SqlCondition& w, const OrderFindCriteria& c) {
    if (c.fromTicked)
        w += core::SqlCondition{QStringLiteral(" and a.order_date>=:pr_Date1"), {{"pr_Date1", c.from}}};
    if (c.toTicked)
        w += core::SqlCondition{QStringLiteral(" and a.order_date<:pr_Date2"), {{"pr_Date2", c.to}}};
}

// Filters shared by orders and vouchers; they rely on both builders giving wq_client the alias b.
void addPartnerConditions(core::SqlCondition& w, const OrderFindCriteria& c) {
    addEqual(w, "b.department", c.department, "p_department");
    addEqual(w, "b.member_class", c.memberClass, "p_member_class");
    addMatch(w, "b.ff_man", c.ffMan, c.matchMode, "p_ff_man");
    addMatch(w, "b.tax_no", c.taxNo, c.matchMode, "p_tax_no");
}

// Several provinces separated by blanks become an in list of exact names, a single one follows the
// match mode. Trimming comes first, so a trailing blank does not turn one province into a list.
void addProvince(core::SqlCondition& w, const OrderFindCriteria& c) {
    const QString p = c.province.trimmed();
    if (p.isEmpty())
        return;
    if (p.contains(u' ')) {
        const core::SqlCondition list =
            core::BuildQuotedList(p, QStringLiteral(" "), QStringLiteral("p_province"));
        w += " and b.province in (" + list + ")";
    } else {
        addMatch(w, "b.province", p, c.matchMode, "p_province");
    }
}

OrderFindSql buildOrders(const OrderFindCriteria& c) {
    const OrderFindKind& k = OrderFindKindOf(c.kind);
    // Other kinds ignore the flag, so their amounts keep their sign and only their own type is
    // read.
    const bool withBack = c.withBack && (c.kind == 0 || c.kind == 5);
    const QList<Column> cols = headerColumns(c.kind, withBack, k.table);
    QString type = "a.ctype='" + k.ctype + "'";
    if (withBack)
        type = c.kind == 0 ? QStringLiteral("(a.ctype='I' or a.ctype='B')")
                           : QStringLiteral("(a.ctype='S' or a.ctype='C')");
    // With shared clients the client is joined by id alone; otherwise an id counts only within its
    // store, and leaving out the store term would match same-numbered clients of other stores.
    core::SqlCondition w{" from " + k.table + " a, wq_client b where " +
                             (c.sharedClients ? QString() : QStringLiteral("a.store_no = b.store_no and ")) +
                             "a.client_id=b.id and " + type,
                         {}};
    if (OrderFindKeepsToItsStore(c))
        w += core::SqlCondition{QStringLiteral(" and a.store_no=:p_store"), {{"p_store", c.storeNo}}};
    // Retail and wholesale are both type S in wq_sell; client 1 marks retail. When kind 5 includes
    // returns, this term keeps client 1's returns out as well.
    if (c.kind == 8)
        w += QStringLiteral(" and a.client_id=1");
    else if (c.kind == 5)
        w += QStringLiteral(" and a.client_id<>1");
    addEqual(w, "a.order_no", c.orderNo, "p_order_no");
    // Both ends of the number range are included, and either may be left blank.
    if (!c.orderNoMin.trimmed().isEmpty())
        w += core::SqlCondition{" and a.order_no>=:p_order_min", {{"p_order_min", c.orderNoMin.trimmed()}}};
    if (!c.orderNoMax.trimmed().isEmpty())
        w += core::SqlCondition{" and a.order_no<=:p_order_max", {{"p_order_max", c.orderNoMax.trimmed()}}};
    // The partner choice is ignored for kind 8, already fixed to client 1, and for kind 9, which
    // has no partner type.
    if (c.partnerTicked && c.kind != 8 && c.kind != 9)
        w += core::SqlCondition{" and a.client_id=:p_client", {{"p_client", c.clientId}}};
    addEqual(w, "a.resp_no", c.respNo, "p_resp_no");
    // A negative id means nothing chosen; 0 is a real status and does filter.
    if (c.stsKeyId >= 0)
        w += core::SqlCondition{" and a.sts=:p_sts", {{"p_sts", QString::number(c.stsKeyId)}}};
    // Any text other than 未传 selects the transferred documents; only a blank one leaves the flag
    // unfiltered.
    if (!c.transFlag.trimmed().isEmpty())
        w += c.transFlag.trimmed() == u"未传" ? QStringLiteral(" and a.trans_flag= '0'")
                                              : QStringLiteral(" and a.trans_flag= '1'");
    if (c.modeKeyId >= 0)
        w += core::SqlCondition{" and a.mode_id=:p_mode", {{"p_mode", c.modeKeyId}}};
    addEqual(w, "a.sent_mode", c.sentMode, "p_sent_mode");
    addEqual(w, "a.operator", c.operatorName, "p_operator");
    addEqual(w, "a.salesman", c.salesman, "p_salesman");
    addDates(w, c);
    // The partner's own number is searched only for these kinds, and compared exactly when no
    // match mode is set.
    if (QList<int>{0, 1, 3, 5, 8}.contains(c.kind) && !c.clientOno.trimmed().isEmpty()) {
        if (c.matchMode.trimmed().isEmpty())
            addEqual(w, "a.client_ono", c.clientOno, "p_client_ono");
        else
            addMatch(w, "a.client_ono", c.clientOno, c.matchMode, "p_client_ono");
    }
    addPartnerConditions(w, c);
    addEqual(w, "b.cclass", c.clientClass, "p_cclass");
    addMatch(w, "b.name", c.clientName, c.matchMode, "p_name");
    if (c.qryAddMesg)
        addMatch(w, "a.add_mesg", c.addMesg, c.matchMode, "p_add_mesg");
    addEqual(w, "a.add_mesg1", c.addMesg1, "p_add_mesg1");
    addEqual(w, "a.add_mesg2", c.addMesg2, "p_add_mesg2");
    addProvince(w, c);
    // Finds the name anywhere in the client's salesman text, so a client listing several salesmen
    // is found for each of them.
    if (!c.onlySelfMan.isEmpty())
        w += core::SqlCondition{" and b.salesman like :p_self_man",
                                {{"p_self_man", "%" + c.onlySelfMan + "%"}}};
    // A text that is neither of the two adds no filter; the settlement and invoice choices below
    // work the same way.
    if (c.isPrint == u"未打印")
        w += QStringLiteral(" and a.print_num=0");
    else if (c.isPrint == u"已打印")
        w += QStringLiteral(" and a.print_num<>0");
    // Tests for not zero rather than above zero, so a negative open amount counts as unsettled
    // too.
    if (c.moneyNo == u"未结款")
        w += QStringLiteral(" and a.money_no<>0");
    else if (c.moneyNo == u"已结款")
        w += QStringLiteral(" and a.money_no=0");
    if (c.otherFeeNotZero)
        w += QStringLiteral(" and a.other_fee<>0");
    if (c.netOrder && c.kind == 7)
        w += QStringLiteral(" and a.cflag='A'");
    if (c.isInvoice == u"未开票")
        w += QStringLiteral(" and a.invoice_mno<>0");
    else if (c.isInvoice == u"已开票")
        w += QStringLiteral(" and a.invoice_mno=0");
    if (!c.remark.trimmed().isEmpty())
        w += core::SqlCondition{" and a.remark like :p_remark",
                                {{"p_remark", "%" + c.remark.trimmed() + "%"}}};

    OrderFindSql sql;
    // orderBy and orderSeq are pasted in as SQL, not bound, and nothing is put between them:
    // orderBy must be a valid expression, and a direction in orderSeq must bring its own leading
    // blank.
    sql.list = "select " + selectList(cols) + w + " order by " + c.orderBy + c.orderSeq;
    // Summing over the list's own select makes the totals follow its signs and computed columns;
    // x.money_pf is therefore the profit and x.sale_cost the cost.
    sql.totals = "select count(*) order_num, sum(x.book_sum) agg_booksum, sum(x.money_m) agg_moneym, "
                 "sum(x.money_s) agg_moneys, sum(x.money_no) agg_moneyno, sum(x.sale_cost) agg_salecost, "
                 "sum(x.money_pf) agg_moneypf, sum(x.rec_num) agg_recnum, sum(x.other_fee) agg_otherfee from "
                 "(select " +
                 selectList(cols) + w + ") x";
    // The condition is appended without a where or and, so the text returned by AppendBookInfoJoin
    // must end ready for one. Store and order number are left as named parameters to be bound for
    // each document.
    const QString lineSelect =
        core::AppendBookInfoJoin(selectList(lineColumns(c.kind)) + " from " + k.memoTable + " a") +
        QStringLiteral(" a.store_no= :pr_store_no and a.order_no =:pr_order");
    // The same line select without its leading select, the two number columns and the sort.
    sql.queryMemoTmp = lineSelect;
    sql.lines = "select a.tempnumber,a.originnumber," + lineSelect +
                (c.memoBySelfClass ? QStringLiteral(" order by b.self_class,b.self_no")
                                   : QStringLiteral(" order by a.seq_no")) +
                c.memoSeq;
    return sql;
}

// Vouchers reuse some order criteria for other columns: modeKeyId filters pay_id, clientOno the
// check number and respNo the invoice number. The client is joined by store and id here whatever
// sharedClients says.
OrderFindSql buildVouchers(const OrderFindCriteria& c) {
    const OrderFindKind& k = OrderFindKindOf(c.kind);
    // Searching by a paid order needs the voucher lines joined in; without it the statement stays
    // on header and client.
    const bool byPaidOrder = !c.payOrder.trimmed().isEmpty();
    core::SqlCondition w{QStringLiteral(" from wq_pay a,wq_client b") +
                             (byPaidOrder ? QStringLiteral(",wq_paymemo c") : QString()) +
                             " where a.store_no = b.store_no and a.client_id = b.id and a.ctype='" + k.ctype +
                             "'",
                         {}};
    if (byPaidOrder)
        w += core::SqlCondition{
            " and c.store_no=a.store_no and c.order_no=a.order_no and c.sub_order_no=:p_sub_order",
            {{"p_sub_order", c.payOrder.trimmed()}}};
    if (OrderFindKeepsToItsStore(c))
        w += core::SqlCondition{QStringLiteral(" and a.store_no=:p_store"), {{"p_store", c.storeNo}}};
    addEqual(w, "a.order_no", c.orderNo, "p_order_no");
    if (c.partnerTicked)
        w += core::SqlCondition{" and a.client_id=:p_client", {{"p_client", c.clientId}}};
    if (c.stsKeyId >= 0)
        w += core::SqlCondition{" and a.sts=:p_sts", {{"p_sts", QString::number(c.stsKeyId)}}};
    if (c.modeKeyId >= 0)
        w += core::SqlCondition{" and a.pay_id=:p_mode", {{"p_mode", c.modeKeyId}}};
    addDates(w, c);
    addEqual(w, "a.operator", c.operatorName, "p_operator");
    addMatch(w, "b.name", c.clientName, c.matchMode, "p_name");
    addProvince(w, c);
    addPartnerConditions(w, c);
    addEqual(w, "a.check_nbr", c.clientOno, "p_check_nbr");
    addEqual(w, "a.invoice_nbr", c.respNo, "p_invoice_nbr");

    OrderFindSql sql;
    // A voucher with two lines for the same paid order comes out of the join twice. Distinct folds
    // it into one, in the totals as well: a voucher of 500 would otherwise count as 1000.
    const QString distinct = byPaidOrder ? QStringLiteral("distinct ") : QString();
    // The newest voucher comes first; orderBy and orderSeq are not used for vouchers.
    sql.list = "select " + distinct + selectList(voucherColumns()) + w + " order by order_date desc";
    sql.totals = "select count(*) order_num, sum(x.money_sum) agg_moneym, sum(x.money_pay) agg_moneys, "
                 "sum(x.money_no) agg_moneyno from (select " +
                 distinct + selectList(voucherColumns()) + w + ") x";
    // The paid order's date and list value, for the voucher's printed lines.
    const QString paid = QList<int>{2, 11, 16}.contains(c.kind) ? kLoading : kSell;
    // The left join keeps a voucher line whose order is not in the table; its order_date and
    // money_m are then null.
    sql.lines =
        QStringLiteral("select a.sub_order_no,a.money_no,a.money_sum,a.money_pay,a.order_no,a.seq_no,"
                       "a.store_no,a.ctype,a.trans_flag,a.sts,p.order_date,p.money_m from wq_paymemo a "
                       "left join ") +
        paid +
        QStringLiteral(" p on p.store_no=a.store_no and p.order_no=a.sub_order_no where "
                       "a.store_no =:pr_store_no and a.order_no=:pr_order order by a.seq_no");
    return sql;
}

} // namespace

// Throws on an unknown number. The guard trusts kOrderFindKindCount, which must match the number
// of rows in kinds(). The reference stays valid because the list is static.
const OrderFindKind& OrderFindKindOf(int no) {
    if (no < 0 || no >= kOrderFindKindCount)
        throw std::out_of_range("order query kind");
    return kinds()[no];
}

// Unlike OrderFindKindOf this does not throw: an unknown kind gets the ORDERCANCEL_MODI right.
QString OrderFindModifyRight(int no) {
    return no >= 0 && no < kOrderFindKindCount ? kinds()[no].modifyRight : QStringLiteral("ORDERCANCEL_MODI");
}

// Orders are also held to the store when a partner is ticked and clients are not shared, because
// the client number then means a client of that store only; without this, client 25 of another
// store would match as well.
bool OrderFindKeepsToItsStore(const OrderFindCriteria& c) {
    if (IsVoucherKind(c.kind))
        return c.storeTicked;
    return c.storeLimited || (!c.sharedClients && c.partnerTicked);
}

// Exactly the kinds whose rows in kinds() use wq_pay; a new voucher kind must be added in both
// places, or its query is built with order columns.
bool IsVoucherKind(int no) {
    return no == 2 || no == 4 || no == 11 || no == 12 || no == 16 || no == 17;
}

bool IsVoidedKind(int no) {
    return no == 13 || no == 14;
}

// Tests the range itself, so the sort functions return an empty string for an unknown kind instead
// of throwing.
bool IsSortableKind(int no) {
    return no >= 0 && no < kOrderFindKindCount && !IsVoucherKind(no) && !IsVoidedKind(no);
}

// An unknown kind is not a voucher, so it goes to buildOrders and throws there.
OrderFindSql BuildOrderFindSql(const OrderFindCriteria& c) {
    return IsVoucherKind(c.kind) ? buildVouchers(c) : buildOrders(c);
}

// Empty means the column cannot be sorted in SQL. sale_cost is refused although the list has it.
// withBack is limited to kinds 0 and 5 as in buildOrders, so amounts sort as shown: a return of 30
// sorts as -30.
QString HeaderSortExpression(int kind, const QString& field, bool withBack) {
    const QString f = field.toLower();
    if (!IsSortableKind(kind) || f == u"sts_dict" || f == u"mode_dict" || f == u"sale_cost")
        return {};
    const OrderFindKind& k = OrderFindKindOf(kind);
    return expressionOf(headerColumns(kind, withBack && (kind == 0 || kind == 5), k.table), f);
}

// These two are put before the column list when the line query is built, so lineColumns does not
// know them.
QString LineSortExpression(int kind, const QString& field) {
    if (!IsSortableKind(kind))
        return {};
    const QString f = field.toLower();
    if (f == u"tempnumber" || f == u"originnumber")
        return "a." + f;
    return expressionOf(lineColumns(kind), f);
}

// True when Operator equals the start of Maker, with lengths of 2, 4 or 6 only. Maker 010203
// matches operators 01, 0102 and 010203, but not 0103. The order of arguments matters: Maker 0102
// with operator 010203 is false, and so are two equal names of another length, or two empty ones.
bool SameOperatorGroup(const QString& Maker, const QString& Operator) {
    const qsizetype m = Maker.size(), o = Operator.size();
    if (m < o)
        return false;
    if (m == 6 && (o == 6 || o == 4 || o == 2))
        return Maker.left(o) == Operator;
    if (m == 4 && (o == 4 || o == 2))
        return Maker.left(o) == Operator;
    if (m == 2 && o == 2)
        return Maker == Operator;
    return false;
}

} // namespace stock
