/*
 * Builds the SQL text and bound values for the gross-profit window over the match records in
 * jx_moneypfmemo, where in_ columns hold the purchase side and out_ columns the sale side. Small
 * helpers turn the criteria into fragments starting with " and ", and each public builder appends
 * them to a statement that already has a where clause. The detail list and its sums share one
 * from/where builder, so they cover the same records. The purchase view starts from the purchase
 * lines instead and joins the summed matches to them. CheckMoneyPfCriteria has to run first,
 * because the builders convert typed numbers without testing the conversion.
 */
#include "accounts/MoneyPfQueries.h"

#include "core/Dialect.h"

namespace accounts {

namespace {

// Surrounding blanks are ignored, but an empty text is not a number and gives false, so callers
// test for emptiness first. " 12 " passes; "12.5" and "12a" fail.
bool IsWhole(const QString& text) {
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// The fragment starts with " and ", so it can only follow an existing condition. That is why
// statements without a fixed condition of their own carry "where 1=1".
core::SqlCondition Term(const QString& text, const QString& name, const QVariant& value) {
    return core::SqlCondition{QStringLiteral(" and ") + text, {{name, value}}};
}

// The sale store: always with the 分店 tick, otherwise while a client is chosen or there is
// only one store.
bool SaleStoreApplies(const MoneyPfCriteria& c) {
    // A client id is only meaningful together with its store number, so a chosen client forces the
    // store condition. With several stores, no tick and no client, the result is false and sales
    // of all stores are covered.
    return c.storeTick || c.clientOut || !c.storeTickShown;
}

// Conditions common to the views on the match records m.
core::SqlCondition Common(const MoneyPfCriteria& c) {
    // Each period end is optional and independent. The lower end is included and the upper end
    // excluded: an outTo of 1 May 00:00:00 keeps a sale of 30 April 23:59:59 and drops one at
    // midnight.
    core::SqlCondition w;
    if (SaleStoreApplies(c))
        w += Term(QStringLiteral("m.out_store_no=:mp_store"), QStringLiteral("mp_store"), c.queryStore);
    if (c.inFrom)
        w += Term(QStringLiteral("m.in_order_date>=:mp_in_from"), QStringLiteral("mp_in_from"), *c.inFrom);
    if (c.inTo)
        w += Term(QStringLiteral("m.in_order_date<:mp_in_to"), QStringLiteral("mp_in_to"), *c.inTo);
    if (c.outFrom)
        w +=
            Term(QStringLiteral("m.out_order_date>=:mp_out_from"), QStringLiteral("mp_out_from"), *c.outFrom);
    if (c.outTo)
        w += Term(QStringLiteral("m.out_order_date<:mp_out_to"), QStringLiteral("mp_out_to"), *c.outTo);
    return w;
}

// Partner ids are matched together with the store on their own side of the record. The store is
// bound under names of its own, mp_pstore and mp_cstore, so these conditions can stand in one
// statement with mp_store from Common.
core::SqlCondition PartnerTicks(const MoneyPfCriteria& c) {
    core::SqlCondition w;
    if (c.supplier)
        w += core::SqlCondition{
            QStringLiteral(" and m.in_store_no=:mp_pstore and m.in_client_id=:mp_supplier"),
            {{QStringLiteral("mp_pstore"), c.queryStore}, {QStringLiteral("mp_supplier"), *c.supplier}}};
    if (c.clientOut)
        w += core::SqlCondition{
            QStringLiteral(" and m.out_store_no=:mp_cstore and m.out_client_id=:mp_client"),
            {{QStringLiteral("mp_cstore"), c.queryStore}, {QStringLiteral("mp_client"), *c.clientOut}}};
    return w;
}

// A blank name normally means no condition. The mode 等于空 is the exception: it needs no typed text,
// so it must get past the blank test.
core::SqlCondition NameMatch(const MoneyPfCriteria& c, const QString& field, const QString& param) {
    if (c.nameMatch.trimmed().isEmpty() && c.matchMode != u"等于空")
        return {};
    return core::BuildMatchCondition(field, c.nameMatch, c.matchMode, QStringLiteral("0"), param);
}

// Cost uses the quantity sold at the purchase price, not the quantity bought. With 3 sold at 20
// and discount 0.8, bought at 20 and discount 0.6, the list value is 60, the sale 48, the cost 36
// and the profit 12. The column order must match the tail of MoneyPfDetailFields.
const QString kDerived = QStringLiteral(
    "m.out_book_num*m.out_price out_money_m, m.out_book_num*m.out_price*m.out_discount out_money_s, "
    "m.out_book_num*m.in_price*m.in_discount out_money_cost, "
    "m.out_book_num*(m.out_price*m.out_discount-m.in_price*m.in_discount) out_money_pf, "
    "m.in_book_num*m.in_price in_money_m, m.in_book_num*m.in_price*m.in_discount in_money_s");

// These names make up the first 23 columns of the detail select, and their order decides the sort
// positions. A field added here enters both the select and MoneyPfDetailFields.
const QStringList kRecordFields{
    QStringLiteral("seq_no"),         QStringLiteral("book_id"),      QStringLiteral("book_name"),
    QStringLiteral("in_store_no"),    QStringLiteral("in_order_no"),  QStringLiteral("in_seq_no"),
    QStringLiteral("in_order_date"),  QStringLiteral("in_ctype"),     QStringLiteral("in_book_num"),
    QStringLiteral("in_price"),       QStringLiteral("in_discount"),  QStringLiteral("in_client_id"),
    QStringLiteral("out_store_no"),   QStringLiteral("out_order_no"), QStringLiteral("out_seq_no"),
    QStringLiteral("out_order_date"), QStringLiteral("out_ctype"),    QStringLiteral("out_book_num"),
    QStringLiteral("out_price"),      QStringLiteral("out_discount"), QStringLiteral("out_client_id"),
    QStringLiteral("cal_time"),       QStringLiteral("upt_date")};

// The records of the detail list; joined to the catalogue and the clients only for the list,
// since the sums read nothing of them.
core::SqlCondition DetailFromWhere(const MoneyPfCriteria& c, bool joins) {
    // Left joins keep a match record even when its catalogue entry or client is gone. The
    // catalogue is looked up in the purchase store, the client in the sale store.
    core::SqlCondition s;
    s.text = QStringLiteral(" from jx_moneypfmemo m");
    if (joins && c.linkBookInfo)
        s.text += QStringLiteral(" left join wq_bookinfo b on b.store_no=m.in_store_no and b.id=m.book_id");
    if (joins && c.clientName)
        s.text +=
            QStringLiteral(" left join wq_client c on c.store_no=m.out_store_no and c.id=m.out_client_id");
    s.text += QStringLiteral(" where 1=1");
    // A sale order number finds its records whatever the periods and the store.
    if (!c.outOrderNo.trimmed().isEmpty())
        s += Term(QStringLiteral("m.out_order_no=:mp_out_no"), QStringLiteral("mp_out_no"),
                  c.outOrderNo.trimmed());
    else
        s += Common(c);
    // Unlike the sale order number, the purchase order number and the book number only narrow the
    // selection; the periods and the store stay in force.
    if (!c.inOrderNo.trimmed().isEmpty())
        s += Term(QStringLiteral("m.in_order_no=:mp_in_no"), QStringLiteral("mp_in_no"),
                  c.inOrderNo.trimmed());
    if (!c.bookId.trimmed().isEmpty())
        s +=
            Term(QStringLiteral("m.book_id=:mp_book"), QStringLiteral("mp_book"), c.bookId.trimmed().toInt());
    // The partner ticks apply even when a sale order number has switched off Common, so a ticked
    // client or supplier still limits that order's records.
    s += PartnerTicks(c);
    return s;
}

} // namespace

// Blank texts pass, since they mean that no condition was given. The order numbers are not checked
// because they are bound as text. The book number is tested first, so its message wins when both
// values are bad.
QString CheckMoneyPfCriteria(const MoneyPfCriteria& c) {
    if (!c.bookId.trimmed().isEmpty() && !IsWhole(c.bookId))
        return QStringLiteral("书目编号“%1”不是有效的数字").arg(c.bookId.trimmed());
    if (!c.outBookNum.trimmed().isEmpty() && !IsWhole(c.outBookNum))
        return QStringLiteral("销售数“%1”不是有效的数字").arg(c.outBookNum.trimmed());
    return {};
}

// The list is built once, on the first call. After the 23 record fields come isbn (24), publish
// (25), client_name (26) and the six computed amounts (27 to 32), in the same order as
// MoneyPfDetailSql selects them.
const QStringList& MoneyPfDetailFields() {
    static const QStringList fields = [] {
        QStringList f = kRecordFields;
        f << QStringLiteral("isbn") << QStringLiteral("publish") << QStringLiteral("client_name")
          << QStringLiteral("out_money_m") << QStringLiteral("out_money_s")
          << QStringLiteral("out_money_cost") << QStringLiteral("out_money_pf")
          << QStringLiteral("in_money_m") << QStringLiteral("in_money_s");
        return f;
    }();
    return fields;
}

core::SqlCondition MoneyPfDetailSql(const MoneyPfCriteria& c) {
    QString select = QStringLiteral("select ");
    for (const QString& f : kRecordFields)
        select += QStringLiteral("m.") + f + QStringLiteral(", ");
    // When a join is left out, typed empty columns take its place. The number and order of columns
    // then never change, which the sort by position depends on.
    select += c.linkBookInfo
                  ? QStringLiteral("b.isbn, b.publish, ")
                  : QStringLiteral("cast('' as varchar(20)) isbn, cast('' as varchar(40)) publish, ");
    select += c.clientName ? QStringLiteral("c.name client_name, ")
                           : QStringLiteral("cast('' as varchar(80)) client_name, ");
    select += kDerived;
    core::SqlCondition s = select + DetailFromWhere(c, true);
    // The false condition leaves the statement valid with all its columns, so the caller still
    // gets the fields of an empty list.
    if (c.onlyTotals)
        s += QStringLiteral(" and 0=1"); // the totals alone: the list stays empty
    // Sorting goes by the list's own field, by its position: nothing typed reaches the text.
    const qsizetype pos = MoneyPfDetailFields().indexOf(c.orderField.toLower());
    // An unknown field gives -1 and falls back to column 1, seq_no. A known one is shifted from a
    // zero-based index to a one-based position: isbn has index 23 and sorts as "order by 24". The
    // list is in lower case, hence the toLower before the lookup.
    s += QStringLiteral(" order by ") + QString::number(pos < 0 ? 1 : pos + 1) +
         (c.descending ? QStringLiteral(" desc") : QString());
    if (c.onlyTotals)
        s += core::sql::StopAtNoRows();
    return s;
}

// There is no grouping, so exactly one row comes back; when no record matches, its sums are null
// rather than zero. onlyTotals has no effect here, so the totals remain available while the list
// is kept empty.
core::SqlCondition MoneyPfDetailSumSql(const MoneyPfCriteria& c) {
    return QStringLiteral(
               "select sum(m.out_book_num*m.out_price) out_money_m, "
               "sum(m.out_book_num*m.out_price*m.out_discount) out_money_s, "
               "sum(m.out_book_num*m.in_price*m.in_discount) out_money_cost, "
               "sum(m.out_book_num*(m.out_price*m.out_discount-m.in_price*m.in_discount)) out_money_pf, "
               "sum(m.in_book_num) in_book_num, sum(m.out_book_num) out_book_num, "
               "sum(m.in_book_num*m.in_price) in_money_m, sum(m.in_book_num*m.in_price*m.in_discount) "
               "in_money_s") +
           DetailFromWhere(c, false);
}

// The inner join with ctype='C' leaves out sales whose partner is missing or of another type, so
// these totals can be lower than the sums of the detail list for the same criteria.
core::SqlCondition MoneyPfClientSql(const MoneyPfCriteria& c) {
    core::SqlCondition s{
        QStringLiteral(
            "select c.id, c.name, sum(m.out_book_num*m.out_price) out_money_m, "
            "sum(m.out_book_num*m.out_price*m.out_discount) out_money_s, "
            "sum(m.out_book_num*m.in_price*m.in_discount) out_money_cost, "
            "sum(m.out_book_num*(m.out_price*m.out_discount-m.in_price*m.in_discount)) out_money_pf, "
            "sum(m.out_book_num) out_book_num from jx_moneypfmemo m join wq_client c on "
            "c.store_no=m.out_store_no "
            "and c.id=m.out_client_id and c.ctype='C' where 1=1"),
        {}};
    s += PartnerTicks(c);
    s += Common(c);
    s += NameMatch(c, QStringLiteral("c.name"), QStringLiteral("mp_name"));
    // The position goes into the text as a number, so it is held to the seven selected columns. 6
    // sorts by gross profit; 0 or 9 falls back to 1, the client id.
    const int pos = c.clientSortPos >= 1 && c.clientSortPos <= 7 ? c.clientSortPos : 1;
    s += QStringLiteral(" group by c.id, c.name order by ") + QString::number(pos) +
         (c.descending ? QStringLiteral(" desc") : QString());
    return s;
}

// Matches are summed per purchase line before the join. Joined directly, a purchase line of 10
// copies with two matched sales would appear twice and count as 20 bought.
core::SqlCondition MoneyPfPurchaseSql(const MoneyPfCriteria& c, bool perTitle) {
    using core::sql::IfNull;
    using core::sql::Iif;
    // The matches of each purchase line, from sales whose client passes the conditions.
    core::SqlCondition matches{
        QStringLiteral(
            "select m.in_store_no, m.in_order_no, m.in_seq_no, sum(m.out_price*m.out_book_num) out_m, "
            "sum(m.out_price*m.out_book_num*m.out_discount) out_s, "
            "sum(m.in_price*m.out_book_num*m.in_discount) cost, sum(m.out_book_num) out_n "
            "from jx_moneypfmemo m join wq_client c on c.store_no=m.out_store_no and "
            "c.id=m.out_client_id where 1=1"),
        {}};
    matches += Common(c);
    if (!c.clientClass.isEmpty())
        matches += Term(QStringLiteral("c.cclass=:mp_cclass"), QStringLiteral("mp_cclass"), c.clientClass);
    if (c.clientOut)
        matches += core::SqlCondition{
            QStringLiteral(" and m.out_store_no=:mp_cstore and m.out_client_id=:mp_client"),
            {{QStringLiteral("mp_cstore"), c.queryStore}, {QStringLiteral("mp_client"), *c.clientOut}}};
    // These three columns are also the join key of x below, so a purchase line meets at most one x
    // row and its own quantities are not multiplied.
    matches += QStringLiteral(" group by m.in_store_no, m.in_order_no, m.in_seq_no");

    const QString isIn = QStringLiteral("a.ctype='I'");
    // Lines of type 'I' count as positive and the other admitted type, 'B', as negative: 10 copies
    // on an 'I' line and 2 on a 'B' line give 8.
    auto signedSum = [&](const QString& column) {
        return QStringLiteral("sum(") + Iif(isIn, column, QStringLiteral("-") + column) + u')';
    };
    // A purchase line without matches has nulls in x. Without IfNull, a group with no sales at all
    // would sum to null and make the differences built on it null too.
    const QString outN = QStringLiteral("sum(") + IfNull(QStringLiteral("x.out_n")) + u')';
    const QString outS = QStringLiteral("sum(") + IfNull(QStringLiteral("x.out_s")) + u')';
    const QString cost = QStringLiteral("sum(") + IfNull(QStringLiteral("x.cost")) + u')';
    // The same text serves the select list and the group by, so the two cannot drift apart.
    const QString group =
        perTitle ? QStringLiteral("a.book_name, a.isbn, a.publish, a.price") : QStringLiteral("p.name");
    core::SqlCondition s = QStringLiteral("select ") + group + QStringLiteral(", ") +
                           signedSum(QStringLiteral("a.book_num")) + QStringLiteral(" in_book_num, ") + outN +
                           QStringLiteral(" out_book_num, ") + signedSum(QStringLiteral("a.book_num")) +
                           u'-' + outN + QStringLiteral(" sub_book_num, ") +
                           signedSum(QStringLiteral("a.money_m")) + QStringLiteral(" in_money_m, ") +
                           signedSum(QStringLiteral("a.money_s")) + QStringLiteral(" in_money_s, sum(") +
                           IfNull(QStringLiteral("x.out_m")) + QStringLiteral(") out_money_m, ") + outS +
                           QStringLiteral(" out_money_s, ") + cost + QStringLiteral(" out_money_cost, ") +
                           outS + u'-' + cost + QStringLiteral(" out_money_pf, ") +
                           (perTitle ? QStringLiteral("a.book_id") : QStringLiteral("p.id")) +
                           QStringLiteral(" from wq_loadmemo a join wq_client p on p.store_no=a.store_no and "
                                          "p.id=a.client_id left join (") +
                           matches +
                           QStringLiteral(") x on x.in_store_no=a.store_no and x.in_order_no=a.order_no and "
                                          "x.in_seq_no=a.seq_no where a.ctype in ('I','B')");
    // A chosen client does not bring in the store here, unlike in SaleStoreApplies: this condition
    // concerns the purchase lines, while the client only limits the matches.
    if (c.storeTick || !c.storeTickShown)
        s += Term(QStringLiteral("a.store_no=:mp_lstore"), QStringLiteral("mp_lstore"), c.queryStore);
    if (!c.providerClass.isEmpty())
        s += Term(QStringLiteral("p.cclass=:mp_pclass"), QStringLiteral("mp_pclass"), c.providerClass);
    if (c.supplier)
        s += core::SqlCondition{
            QStringLiteral(" and a.store_no=:mp_sstore and a.client_id=:mp_sid"),
            {{QStringLiteral("mp_sstore"), c.queryStore}, {QStringLiteral("mp_sid"), *c.supplier}}};
    // The purchase period is applied again to the purchase lines themselves. Inside the matches it
    // only limits what is joined, and the left join would still let through lines of other
    // periods.
    if (c.inFrom)
        s += Term(QStringLiteral("a.sts_time>=:mp_lfrom"), QStringLiteral("mp_lfrom"), *c.inFrom);
    if (c.inTo)
        s += Term(QStringLiteral("a.sts_time<:mp_lto"), QStringLiteral("mp_lto"), *c.inTo);
    if (!perTitle)
        s += NameMatch(c, QStringLiteral("p.name"), QStringLiteral("mp_pname"));
    // The id joins the grouping so that two suppliers of the same name, or two titles with equal
    // details, stay in separate rows.
    s += QStringLiteral(" group by ") + group +
         (perTitle ? QStringLiteral(", a.book_id") : QStringLiteral(", p.id"));
    // The limit concerns the quantity sold per group, so it must be a having condition on the
    // aggregate. It is strict: with 5 typed, a group with 5 sold is dropped and one with 6 stays.
    if (!c.outBookNum.trimmed().isEmpty())
        s += core::SqlCondition{QStringLiteral(" having ") + outN + QStringLiteral(">:mp_outnum"),
                                {{QStringLiteral("mp_outnum"), c.outBookNum.trimmed().toInt()}}};
    return s;
}

} // namespace accounts
