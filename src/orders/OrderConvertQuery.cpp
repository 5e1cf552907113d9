/*
 * Turns the conversion window's filters into SQL: a summary select, a select of the single order
 * lines behind it, and optional lists of publishers and partners. The two main selects share one
 * condition, so they cover the same lines. keyColumns() ties them together: the sources select
 * carries those columns after its five fixed ones, LoadSummarySources() joins them into a key per
 * line, and SummaryRowKey() builds the same key from a summary row to find its lines. The filter
 * passed to each step must therefore agree in sourceKind and listNotGroup.
 */
#include "orders/OrderConvertQuery.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QSqlQuery>

namespace orders {

namespace {

bool distribution(const OrderConvertFilter& f) {
    return f.sourceKind == u"D";
}

// The columns a summary row is told apart by, as the source select names them, and as the
// summary shows them.
struct KeyColumn {
    const char* source;
    const char* summary;
};

// These lists mirror the group by clauses built below, less the store, which is fixed, and the
// columns of b, which follow from the book. A column of a or d added to a group by has to be added
// here too, or two summary rows would share one key and both would find the same source lines. The
// order counts as well: it numbers k0, k1 and so on and sets the order of the key's parts.
const QList<KeyColumn>& keyColumns(const OrderConvertFilter& f) {
    static const QList<KeyColumn> byBook{{"a.book_id", "book_id"}, {"a.publish", "publish"}};
    static const QList<KeyColumn> byPartnerAndBook{{"d.name", "name"},
                                                   {"d.member_class", "member_class"},
                                                   {"d.department", "department"},
                                                   {"d.ff_man", "ff_man"},
                                                   {"d.busiman", "busiman"},
                                                   {"a.book_id", "book_id"},
                                                   {"a.isbn", "isbn"},
                                                   {"a.price", "price"},
                                                   {"a.discount", "discount"},
                                                   {"a.book_name", "book_name"},
                                                   {"a.publish", "publish"},
                                                   {"a.lib_no", "lib_no"}};
    static const QList<KeyColumn> byLine{{"a.order_no", "order_no"}, {"a.seq_no", "seq_no"}};
    if (!distribution(f))
        return byBook;
    return f.listNotGroup ? byLine : byPartnerAndBook;
}

// Both sides of a key pass through here so that equal values give equal text: null and blank both
// become empty, outer spaces go, and 15 significant digits hide binary noise, so
// 0.30000000000000004 and 0.3 both give "0.3".
QString keyText(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

// A sort column cannot be bound as a parameter, so the choice is looked up in fixed tables and its
// own text does not enter the SQL; an unknown choice gets the default. For a grouped summary the
// column must be one that is grouped or summed.
QString sortColumn(const OrderConvertFilter& f) {
    const QString& c = f.orderName;
    const QString price = f.inPrice ? QStringLiteral("b.in_price") : QStringLiteral("b.price");
    if (!distribution(f)) {
        static const QHash<QString, QString> yx{{QStringLiteral("出版社"), QStringLiteral("a.publish")},
                                                {QStringLiteral("名称"), QStringLiteral("b.name")},
                                                {QStringLiteral("isbn"), QStringLiteral("b.isbn")},
                                                {QStringLiteral("自编号"), QStringLiteral("b.self_no")},
                                                {QStringLiteral("作者"), QStringLiteral("b.author")},
                                                {QStringLiteral("自定类别"), QStringLiteral("b.self_class")},
                                                {QStringLiteral("购销方式"), QStringLiteral("b.in_mode")},
                                                {QStringLiteral("数量"), QStringLiteral("book_num")}};
        // This column depends on inPrice, so it stays out of the static table, which is filled
        // only once.
        if (c == u"单价")
            return price;
        return yx.value(c, QStringLiteral("a.publish"));
    }
    static const QHash<QString, QString> partner{{QStringLiteral("业务经理"), QStringLiteral("d.busiman")},
                                                 {QStringLiteral("客服"), QStringLiteral("d.ff_man")},
                                                 {QStringLiteral("业务部"), QStringLiteral("d.member_class")},
                                                 {QStringLiteral("事业部"), QStringLiteral("d.department")}};
    if (partner.contains(c))
        return partner.value(c);
    if (!f.listNotGroup) {
        // 购销方式 is neither selected nor grouped here: it sorts like the other line texts.
        static const QHash<QString, QString> grouped{
            {QStringLiteral("名称"), QStringLiteral("a.book_name")},
            {QStringLiteral("单价"), QStringLiteral("a.price")},
            {QStringLiteral("isbn"), QStringLiteral("a.isbn")},
            {QStringLiteral("自编号"), QStringLiteral("b.self_no")},
            {QStringLiteral("作者"), QStringLiteral("b.author")},
            {QStringLiteral("自定类别"), QStringLiteral("b.self_class")},
            {QStringLiteral("数量"), QStringLiteral("book_num")}};
        return grouped.value(c, QStringLiteral("a.publish"));
    }
    static const QHash<QString, QString> lines{
        {QStringLiteral("出版社"), QStringLiteral("a.publish,a.book_num")},
        {QStringLiteral("单价"), QStringLiteral("a.price")},
        {QStringLiteral("数量"), QStringLiteral("a.book_num")},
        {QStringLiteral("单号"), QStringLiteral("a.order_no,a.seq_no")},
        {QStringLiteral("其它信息"), QStringLiteral("a.add_mesg")},
        {QStringLiteral("备注"), QStringLiteral("a.remark")},
        {QStringLiteral("出版社其它信息单价"), QStringLiteral("a.publish,a.add_mesg,a.price")}};
    return lines.value(c, QStringLiteral("a.resp_no,a.originnumber"));
}

} // namespace

// Conditions are gathered in groups, on a for the line, c for the header and d for the partner,
// and those on b are added last. line.text opens without "and" because the joins before it end in
// one; the conditions after it bring their own.
OrderConvertStatements BuildOrderConvertStatements(const OrderConvertFilter& f) {
    const core::RunState& g = core::G();
    const bool dist = distribution(f);
    const bool yx = !dist;
    const bool purchase = f.sourceKind == u"X";
    const QString headerTable = purchase ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    const QString lineTable = purchase ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
    // The header table is joined only when a condition on c may need it. A new header condition
    // must be added to this test as well, or the statement would name an alias missing from its
    // from clause.
    const bool withHeader = f.payModeChecked || f.sendModeChecked || f.limitBeginChecked ||
                            f.limitEndChecked || !f.salesman.trimmed().isEmpty() ||
                            !f.operatorName.trimmed().isEmpty() || f.onlyAuthed.trimmed() == u"1";
    const QString orderTables = (withHeader ? headerTable + QStringLiteral(" c,") : QString()) + lineTable +
                                QStringLiteral(" a ,wq_client d ");
    const QString orderJoins =
        (withHeader ? QStringLiteral(" a.store_no=c.store_no and a.order_no=c.order_no and ") : QString()) +
        QStringLiteral(" a.store_no=d.store_no and a.client_id=d.id and ");
    const QString mode = f.matchMode;

    // Line conditions.
    core::SqlCondition line;
    line.text = QStringLiteral(" a.store_no=:cv_store_no and a.ctype=:cv_ctype");
    line.params = {{QStringLiteral("cv_store_no"), g.Gs_StoreNo}, {QStringLiteral("cv_ctype"), f.sourceKind}};
    auto bind = [](core::SqlCondition& c, const QString& text, const QString& name, const QVariant& value) {
        c.text += text;
        c.params.insert(name, value);
    };
    if (f.clientChecked)
        bind(line, QStringLiteral(" and a.client_id=:cv_client_id"), QStringLiteral("cv_client_id"),
             f.clientId);
    if (!f.orderNo.trimmed().isEmpty())
        bind(line, QStringLiteral(" and a.order_no=:cv_order_no"), QStringLiteral("cv_order_no"),
             f.orderNo.trimmed());
    if (f.fromChecked)
        bind(line, QStringLiteral(" and a.sts_time>=:cv_from"), QStringLiteral("cv_from"), f.from);
    // The upper bound is exclusive: for a period ending on 31 March it is 1 April 00:00, so a line
    // stamped 23:59:59 on the 31st still counts.
    if (f.toChecked)
        bind(line, QStringLiteral(" and a.sts_time<:cv_to"), QStringLiteral("cv_to"), f.to);
    // Adds a text condition in match mode m. A blank value adds nothing unless the mode is 等于空,
    // which needs no value.
    auto match = [&](core::SqlCondition& c, const QString& field, const QString& value, const QString& m,
                     bool negate = false) {
        if (value.trimmed().isEmpty() && m != u"等于空")
            return;
        const core::SqlCondition cond = core::BuildMatchCondition(field, value, m, QStringLiteral("0"));
        // The condition's leading " and " has to go before it is wrapped: " and x=:p" becomes "
        // and not (x=:p)". Its parameters follow through a condition with empty text.
        if (negate)
            c += QStringLiteral(" and not (") + cond.text.mid(QStringLiteral(" and ").size()) + u')' +
                 core::SqlCondition{QString(), cond.params};
        else
            c += cond;
    };
    // For a blank box the shared mode is replaced by an empty one, so that 等于空 does not turn each
    // box left blank into a condition. The partner name has a mode of its own and passes it
    // unchanged.
    match(line, QStringLiteral("a.isbn"), f.isbn.toUpper(), f.isbn.trimmed().isEmpty() ? QString() : mode,
          f.isbnNot);
    match(line, QStringLiteral("a.book_name"), f.bookName, f.bookName.trimmed().isEmpty() ? QString() : mode);
    match(line, QStringLiteral("a.remark"), f.remark, f.remark.trimmed().isEmpty() ? QString() : mode);
    match(line, QStringLiteral("a.add_mesg"), f.addMesg, f.addMesg.trimmed().isEmpty() ? QString() : mode);
    match(line, QStringLiteral("a.in_mode"), f.inMode, f.inMode.trimmed().isEmpty() ? QString() : mode);
    if (dist && !f.respNo.trimmed().isEmpty())
        bind(line, QStringLiteral(" and a.resp_no=:cv_resp_no"), QStringLiteral("cv_resp_no"),
             f.respNo.trimmed());
    if (f.libChecked)
        bind(line, QStringLiteral(" and a.lib_no=:cv_lib_no"), QStringLiteral("cv_lib_no"), f.libId);

    // Header conditions.
    core::SqlCondition header;
    if (f.payModeChecked)
        bind(header, QStringLiteral(" and c.mode_id=:cv_mode_id"), QStringLiteral("cv_mode_id"), f.payModeId);
    if (f.sendModeChecked)
        bind(header, QStringLiteral(" and c.sent_mode=:cv_sent_mode"), QStringLiteral("cv_sent_mode"),
             f.sendMode);
    if (!f.operatorName.trimmed().isEmpty())
        bind(header, QStringLiteral(" and c.operator=:cv_operator"), QStringLiteral("cv_operator"),
             f.operatorName.trimmed());
    if (!f.salesman.trimmed().isEmpty())
        bind(header, QStringLiteral(" and c.salesman=:cv_salesman"), QStringLiteral("cv_salesman"),
             f.salesman.trimmed());
    if (yx && f.onlyAuthed.trimmed() == u"1")
        bind(header, QStringLiteral(" and c.sts=:cv_sts"), QStringLiteral("cv_sts"), f.covertSts.trimmed());
    if (f.limitBeginChecked)
        bind(header, QStringLiteral(" and c.to_date>:cv_limit_begin"), QStringLiteral("cv_limit_begin"),
             f.limitBegin);
    if (f.limitEndChecked)
        bind(header, QStringLiteral(" and c.to_date<:cv_limit_end"), QStringLiteral("cv_limit_end"),
             f.limitEnd);

    // Partner conditions.
    core::SqlCondition partner;
    if (!f.nameSimi.trimmed().isEmpty() || f.nameMode == u"等于空")
        match(partner, QStringLiteral("d.name"), f.nameSimi, f.nameMode);
    if (!f.department.trimmed().isEmpty())
        bind(partner, QStringLiteral(" and d.department=:cv_department"), QStringLiteral("cv_department"),
             f.department.trimmed());
    if (!f.memberClass.trimmed().isEmpty())
        bind(partner, QStringLiteral(" and d.member_class=:cv_member_class"),
             QStringLiteral("cv_member_class"), f.memberClass.trimmed());
    match(partner, QStringLiteral("d.ff_man"), f.ffMan, f.ffMan.trimmed().isEmpty() ? QString() : mode);
    match(partner, QStringLiteral("d.busiman"), f.busiman, f.busiman.trimmed().isEmpty() ? QString() : mode);

    OrderConvertStatements out;
    out.dSeleClient = dist && f.clientChecked;
    // The ticked partner is already picked by client_id in the line conditions, so a distribution
    // drops the other partner filters; for the other kinds they still apply.
    const core::SqlCondition partnerUsed = out.dSeleClient ? core::SqlCondition{} : partner;
    const QString open = QStringLiteral(" and a.sts='0' and a.book_num<>0 ");

    // Lines saved after the summary stay out of it.
    if (yx && f.onlyAuthed.trimmed() == u"1") {
        // This query takes the conditions known so far, without the publisher and book filters.
        // Its result goes into header and so reaches the statements below: with the latest line at
        // 10:15, one stamped 10:20 appears neither in the summary nor among its sources. Null
        // means that no line matched, and no limit is added.
        const core::SqlCondition latest = QStringLiteral("select max(a.sts_time) from ") + orderTables +
                                          QStringLiteral(" where ") + orderJoins + line + header +
                                          partnerUsed + open;
        const QVariant max = core::MainDb().scalar(latest.text, latest.params);
        if (!max.isNull())
            bind(header, QStringLiteral(" and a.sts_time<=:cv_max_time"), QStringLiteral("cv_max_time"),
                 max.toDateTime());
    }

    // The publisher and partner lists read only orderTables, which lacks wq_bookinfo, so they must
    // be built before conditions on b are appended to all. They can therefore name a publisher
    // whose books the class filters below leave out.
    core::SqlCondition all = line + header + partnerUsed + open;
    if (!f.publish.trimmed().isEmpty()) {
        bind(all, QStringLiteral(" and a.publish=:cv_publish "), QStringLiteral("cv_publish"),
             f.publish.trimmed());
    } else {
        out.publishers = QStringLiteral("select a.publish from ") + orderTables + QStringLiteral(" where ") +
                         orderJoins + all + QStringLiteral(" group by a.publish");
    }
    // Built after the publisher condition, so a given publisher already narrows this list.
    if (!f.clientChecked)
        out.clients = QStringLiteral("select d.id,d.name from ") + orderTables + QStringLiteral(" where ") +
                      orderJoins + all + QStringLiteral(" group by d.id,d.name");
    if (!f.selfClass.trimmed().isEmpty())
        bind(all, QStringLiteral(" and b.self_class=:cv_self_class"), QStringLiteral("cv_self_class"),
             f.selfClass.trimmed());
    if (!f.bookClass.trimmed().isEmpty())
        bind(all, QStringLiteral(" and b.book_class=:cv_book_class"), QStringLiteral("cv_book_class"),
             f.bookClass.trimmed());
    match(all, QStringLiteral("b.self_no"), f.selfNo, f.selfNo.trimmed().isEmpty() ? QString() : mode);

    // An inner join: a line whose book is not in wq_bookinfo appears in neither the summary nor
    // the sources.
    const QString from = QStringLiteral(" from wq_bookinfo b,") + orderTables +
                         QStringLiteral(" where a.store_no=b.store_no and a.book_id=b.id and ") + orderJoins;
    QString select, groupBy;
    const QString price = f.inPrice ? QStringLiteral("b.in_price") : QStringLiteral("b.price");
    if (yx) {
        // Sums over partners: 3 copies for one and 5 for another, of the same book and publisher,
        // give one row of 8. Partner and line columns are filled with blanks, zeros or a discount
        // of 1, so the field names of the distribution form exist here too.
        select =
            QStringLiteral("select ") + price +
            QStringLiteral(
                " price,a.store_no,a.book_id,b.isbn,b.self_no,b.name "
                "book_name,a.publish,b.author,b.self_class,"
                "b.book_class,b.in_mode,b.pack,sum(a.book_num) book_num,sum(a.money_m) money_m,"
                "sum(a.money_s) money_s ,' ' name,' ' member_class,' ' department,' ' ff_man,' ' busiman,"
                "' ' remark,' ' add_mesg,' ' in_mode2,' ' order_no,0 seq_no,' ' resp_no,0 originnumber,"
                "' ' lib_position,1 discount,0 lib_no,0 in_discount ");
        groupBy =
            QStringLiteral(" group by ") + price +
            QStringLiteral(",a.store_no,a.book_id,b.isbn,b.name,a.publish,b.self_no,b.author,b.self_class,"
                           "b.book_class,b.pack,b.in_mode,b.in_discount ");
    } else {
        select = QStringLiteral(
            "select "
            "d.name,d.member_class,d.department,d.ff_man,d.busiman,a.discount,a.store_no,a.book_id,a.isbn,"
            "a.lib_no,b.self_no,a.price,a.book_name,a.publish,b.author,b.self_class,b.book_class,b.pack,"
            "b.in_discount,");
        if (f.listNotGroup) {
            select +=
                QStringLiteral("a.book_num,a.money_m,a.money_s,a.remark,a.add_mesg,a.in_mode,a.order_no,"
                               "a.seq_no,a.resp_no,a.originnumber,a.lib_position ");
        } else {
            // Price and discount are grouped, so a partner's 3 copies at 0.7 and 5 copies at 0.65
            // of one book remain two rows.
            select += QStringLiteral("sum(a.book_num) book_num,sum(a.money_m) money_m,sum(a.money_s) money_s,"
                                     "' ' remark,' ' add_mesg,' ' in_mode,' ' order_no,0 seq_no,' ' resp_no,"
                                     "0 originnumber,' ' lib_position ");
            groupBy = QStringLiteral(
                " group by a.store_no,d.name,d.member_class,d.department,d.ff_man,d.busiman,a.book_id,a.isbn,"
                "a.price,a.discount,a.book_name,a.publish,a.lib_no,b.self_no,b.author,b.self_class,b.book_"
                "class,"
                "b.pack,b.in_discount ");
        }
    }
    // The trailing desc applies to the last column only: "a.publish,a.book_num desc" lists
    // publishers ascending and quantities descending within each.
    out.summary = select + from + all + groupBy + QStringLiteral(" order by ") + sortColumn(f) +
                  (f.orderDesc ? QStringLiteral(" desc") : QString());

    // LoadSummarySources() reads these five by position, 0 to 4, and the key columns from 5 on, so
    // their number and order must change in both places together.
    QString sources = QStringLiteral("select a.store_no src_store,a.order_no src_order,a.seq_no "
                                     "src_seq,a.book_id src_book,a.book_num src_qty");
    const QList<KeyColumn>& keys = keyColumns(f);
    for (qsizetype i = 0; i < keys.size(); ++i)
        sources += u',' + QString::fromLatin1(keys[i].source) + QStringLiteral(" k") + QString::number(i);
    out.sources = sources + from + all + QStringLiteral(" order by a.order_no,a.seq_no");
    return out;
}

// The parts are joined with the unit separator, a control character, so that "1" and "23" give
// another key than "12" and "3". Fields are found by name because the summary forms order their
// columns differently.
QString SummaryRowKey(const db::Dataset& Rows, int Row, const OrderConvertFilter& Filter) {
    QStringList parts;
    for (const KeyColumn& k : keyColumns(Filter))
        parts << keyText(Rows.valueAt(Row, Rows.fieldIndex(QString::fromLatin1(k.summary))));
    return parts.join(u'\x1f');
}

// Lines are appended as they are read, so each list keeps the statement's order by order_no and
// seq_no. When no line is found the hash is empty.
QHash<QString, QList<ConversionSourceLine>> LoadSummarySources(const core::SqlCondition& Sources,
                                                               const OrderConvertFilter& Filter) {
    QHash<QString, QList<ConversionSourceLine>> out;
    db::Query q = core::MainDb().lookup(Sources.text, Sources.params);
    const int keys = int(keyColumns(Filter).size());
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < keys; ++i)
            parts << keyText(q.value(5 + i));
        out[parts.join(u'\x1f')].append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                         q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()});
    }
    return out;
}

} // namespace orders
