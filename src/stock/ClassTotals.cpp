/*
 * Writes the SQL that totals one document kind, or the stock, per category. ClassKindOf and
 * ClassGroupings supply the tables, document type and group key, and BuildClassTotalsSql joins
 * them with the filters into a grouped statement and one for the grand totals, which share their
 * parameters. Stock and header groupings are totalled in a single select, while order lines are
 * first totalled per book and only then joined to their titles. The column order set by sums() and
 * profitColumns() is part of the contract, because sort clauses name columns by position.
 */
#include "stock/ClassTotals.h"

#include "core/Dialect.h"

#include <QStringList>

namespace stock {

namespace {

// ClassKindOf copies these into its table on its first call, so it must not be called from another
// file's static initialisers, when they may not be set up yet.
const QString kLoadLines = QStringLiteral("wq_loadmemo"), kLoadHeaders = QStringLiteral("wq_loading");
const QString kSellLines = QStringLiteral("wq_sellmemo"), kSellHeaders = QStringLiteral("wq_sell");

// The sums of a level, without the key: 码洋, 实洋, 数量, 折扣.
QString sums(int kind, GroupLevel level) {
    // Stock rows hold copies, and their price comes from the title. With 10 copies at 20.00 and an
    // in_discount of 0.7 the four sums are 200, 140, 10 and 60.
    if (kind == kClassKindStock)
        return QStringLiteral("sum(a.lib*b.price) money_msum, sum(a.lib*b.price*b.in_discount) money_ssum,"
                              " sum(a.lib) book_sum, sum(a.lib*b.price*(1-b.in_discount)) discount_sum");
    // Documents carry their amounts already, so nothing is multiplied. Only the quantity column
    // differs, book_sum on a header and book_num on a line.
    return QStringLiteral("sum(a.money_m) money_msum, sum(a.money_s) money_ssum, sum(a.%1) book_sum,"
                          " sum(a.money_m-a.money_s) discount_sum")
        .arg(level == GroupLevel::Headers ? QStringLiteral("book_sum") : QStringLiteral("book_num"));
}

// Cost and gross profit: lines hold the matched cost in exch_rate, headers in money_pf. A sales
// return's figures are turned round so that it lowers the totals it is added to.
QString profitColumns(int kind, GroupLevel level) {
    // Kinds without profit add nothing to the select list. The other results begin with a comma
    // because they are appended straight to sums().
    if (!ClassKindHasProfit(kind))
        return {};
    const QString cost =
        level == GroupLevel::Headers ? QStringLiteral("a.money_pf") : QStringLiteral("a.exch_rate");
    // For a sale of 100 with a cost of 70 this yields a cost of 70 and a profit of 30.
    if (kind == 3)
        return QStringLiteral(", sum(%1) money_cost, sum(a.money_s-%1) money_pf").arg(cost);
    return QStringLiteral(", -sum(%1) money_cost, -sum(a.money_s+%1) money_pf").arg(cost);
}

} // namespace

// 2 and 3 are positions in the table of ClassKindOf, 批销退货单 and 销售单; moving rows there means
// changing them here and in profitColumns.
bool ClassKindHasProfit(int kind) {
    return kind == 2 || kind == 3;
}

// An index outside the table is clamped, so -1 gives the first kind and 99 the last. The stock row
// has no type, partner, header table or right, and callers test for it before using those.
const ClassKind& ClassKindOf(int index) {
    static const ClassKind kinds[kClassKindCount] = {
        {QStringLiteral("进货单"), QStringLiteral("I"), QStringLiteral("P"), kLoadLines, kLoadHeaders,
         QStringLiteral("BOOKIN_SELE")},
        {QStringLiteral("进货退货单"), QStringLiteral("B"), QStringLiteral("P"), kLoadLines, kLoadHeaders,
         QStringLiteral("BOOKBACK_SELE")},
        {QStringLiteral("批销退货单"), QStringLiteral("C"), QStringLiteral("C"), kSellLines, kSellHeaders,
         QStringLiteral("BOOKBACK_SELE")},
        {QStringLiteral("销售单"), QStringLiteral("S"), QStringLiteral("C"), kSellLines, kSellHeaders,
         QStringLiteral("BOOKOUT_SELE")},
        {QStringLiteral("报订单"), QStringLiteral("X"), QStringLiteral("P"), kLoadLines, kLoadHeaders,
         QStringLiteral("MADEORDER_SELE")},
        {QStringLiteral("收订单"), QStringLiteral("Y"), QStringLiteral("C"), kSellLines, kSellHeaders,
         QStringLiteral("RECEIVEORDER_SELE")},
        {QStringLiteral("转仓单"), QStringLiteral("L"), QStringLiteral("P"), kLoadLines, kLoadHeaders,
         QStringLiteral("TRANSFERSTORE_SELE")},
        {QStringLiteral("分发单"), QStringLiteral("D"), QStringLiteral("C"), kSellLines, kSellHeaders,
         QStringLiteral("BOOKDIST_SELE")},
        {QStringLiteral("库存"), {}, {}, QStringLiteral("wq_libup"), {}, {}},
    };
    return kinds[std::clamp(index, 0, kClassKindCount - 1)];
}

QList<Grouping> ClassGroupings(const QString& extraField1Name, const QString& extraField2Name) {
    using L = GroupLevel;
    // The prefix of a key matters: "b." marks a column of the title and "a." one of the row
    // itself, and BuildClassTotalsSql picks the shape of its statement by it. The flags after the
    // level are date part, shelf position and ISBN class, in that order.
    QList<Grouping> g{
        {QStringLiteral("自定义类别"), QStringLiteral("b.self_class")},
        {QStringLiteral("ISBN类别"), QStringLiteral("b.isbn_class"), L::Lines, false, false, true},
        {QStringLiteral("营业类别"), QStringLiteral("b.busi_class")},
        {QStringLiteral("介质类别"), QStringLiteral("b.media")},
        {QStringLiteral("出版社"), QStringLiteral("b.publish")},
        {QStringLiteral("二级分类"), QStringLiteral("b.book_class")},
        {QStringLiteral("货位号"), QStringLiteral("a.lib_position"), L::Lines, false, true},
        {QStringLiteral("操作员"), QStringLiteral("a.operator"), L::Headers},
        {extraField1Name, QStringLiteral("a.add_mesg1"), L::Headers},
        {extraField2Name, QStringLiteral("a.add_mesg2"), L::Headers},
    };
    for (const auto& [name, part] :
         {std::pair{"按天统计", "day"}, {"按月统计", "month"}, {"按年统计", "year"}})
        g.append({QString::fromUtf8(name),
                  core::sql::DatePart(QLatin1String(part), QStringLiteral("a.sts_time")), L::Lines, true});
    return g;
}

// The number is a position in the select list. Periods sort by key_word, the first column, and so
// run in time order; other groupings put the largest money_ssum, the third column, on top.
QString DefaultClassOrder(const Grouping& g) {
    return g.datePart ? QStringLiteral("1") : QStringLiteral("3 desc");
}

// Returns no statement for the stock with a header grouping, as stock rows have no order header.
// c.order is put into the text as it stands, so it must be a finished sort clause such as "2
// desc".
std::optional<ClassTotalsSql> BuildClassTotalsSql(const ClassTotalsCriteria& c) {
    const bool stock = c.kind == kClassKindStock;
    const GroupLevel level = c.grouping.level;
    if (stock && level == GroupLevel::Headers)
        return std::nullopt;
    const ClassKind& kind = ClassKindOf(c.kind);
    const bool headers = level == GroupLevel::Headers;

    QString source;
    if (headers) {
        source = QStringLiteral(" from ") + kind.headerTable + QStringLiteral(" a");
    } else {
        // The shelf position of the stock needs its title for the stock sums; the order lines keep
        // the title join too, so that the title boxes narrow them as they do every other grouping.
        source = QStringLiteral(" from ") + kind.lineTable +
                 (stock && c.grouping.shelf ? QStringLiteral(" a join") : QStringLiteral(" a left join")) +
                 QStringLiteral(" wq_bookinfo b on a.book_id=b.id") +
                 (c.perStoreIds ? QStringLiteral(" and a.store_no=b.store_no") : QString());
    }

    // Conditions on the rows themselves, and the title boxes on the joined title.
    QStringList where, titleWhere;
    QVariantMap params;
    // Adds a condition together with its parameter, so that no placeholder is left without a
    // value. Each name may be used once only, since the map keeps one value per name.
    auto add = [&](const QString& text, const QString& name, const QVariant& value) {
        where << text;
        params.insert(name, value);
    };
    if (c.ofStore)
        add(QStringLiteral("a.store_no=:store_no"), QStringLiteral("store_no"), c.storeNo);
    if (!stock)
        add(QStringLiteral("a.ctype=:ctype"), QStringLiteral("ctype"), kind.ctype);
    if (c.libNo != 0 && !headers) // headers carry no warehouse
        add(QStringLiteral("a.lib_no=:lib_no"), QStringLiteral("lib_no"), c.libNo);
    // The stock is a present state, so period, client and operator do not narrow it.
    if (!stock) {
        const QString date = headers ? QStringLiteral("a.order_date") : QStringLiteral("a.sts_time");
        // The start is included and the end excluded, so c.to has to be the first moment after the
        // period. An invalid date leaves that side open.
        if (c.from.isValid())
            add(date + QStringLiteral(">=:date_from"), QStringLiteral("date_from"), c.from);
        if (c.to.isValid())
            add(date + QStringLiteral("<:date_to"), QStringLiteral("date_to"), c.to);
        if (c.clientId != 0)
            add(QStringLiteral("a.client_id=:client_id"), QStringLiteral("client_id"), c.clientId);
        if (!c.operatorName.trimmed().isEmpty()) {
            // Lines carry no operator: theirs is their order's.
            add(headers ? QStringLiteral("a.operator=:operator")
                        : QStringLiteral("exists (select 1 from %1 h where h.store_no=a.store_no"
                                         " and h.order_no=a.order_no and h.operator=:operator)")
                              .arg(kind.headerTable),
                QStringLiteral("operator"), c.operatorName.trimmed());
        }
    }
    if (!headers) {
        // Each name serves as the title's column and as the placeholder, giving for example
        // b.publish=:publish. Header statements join no title, so the boxes are left out for them.
        const std::pair<const QString&, const char*> titleBoxes[] = {{c.publish, "publish"},
                                                                     {c.selfClass, "self_class"},
                                                                     {c.bookClass, "book_class"},
                                                                     {c.busiClass, "busi_class"},
                                                                     {c.media, "media"}};
        for (const auto& [value, column] : titleBoxes) {
            if (!value.trimmed().isEmpty()) {
                titleWhere << QStringLiteral("b.%1=:%1").arg(QLatin1String(column));
                params.insert(QLatin1String(column), value.trimmed());
            }
        }
    }
    auto whereOf = [](const QStringList& conditions) {
        return conditions.isEmpty() ? QString()
                                    : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    };
    const QString order =
        QStringLiteral(" order by ") + (c.order.isEmpty() ? DefaultClassOrder(c.grouping) : c.order);
    const QString columns = sums(c.kind, level) + profitColumns(c.kind, level);
    ClassTotalsSql sql;
    sql.grouped.params = params;
    sql.totals.params = params;

    // One level of grouping is enough here, so row and title conditions go into the same where
    // clause; for headers the title list is empty.
    if (stock || headers) {
        const QString conditions = whereOf(where + titleWhere);
        sql.grouped.text = QStringLiteral("select ") + c.grouping.key + QStringLiteral(" key_word, ") +
                           columns + source + conditions + QStringLiteral(" group by ") + c.grouping.key +
                           order;
        sql.totals.text = QStringLiteral("select ") + columns + source + conditions;
        return sql;
    }

    // Order lines: totalled per book (and per key, when the key is the line's own) first, then
    // the title joins the totals, one lookup per book rather than one per line.
    const bool titleKey = c.grouping.key.startsWith(QStringLiteral("b."));
    const QString lineKey = titleKey ? QString() : QStringLiteral(", ") + c.grouping.key;
    // Three lines of one book with 2, 3 and 5 copies become a single row of 10 before the title is
    // looked up. store_no stays in the group because the join below may need it.
    const QString perBook = QStringLiteral("select a.store_no, a.book_id") +
                            (titleKey ? QString() : lineKey + QStringLiteral(" k")) + QStringLiteral(", ") +
                            columns + QStringLiteral(" from ") + kind.lineTable + QStringLiteral(" a") +
                            whereOf(where) + QStringLiteral(" group by a.store_no, a.book_id") + lineKey;
    // The outer sums repeat the inner names in the same order, so field names and sort positions
    // are the same for every kind.
    QString totalled = QStringLiteral("sum(t.money_msum) money_msum, sum(t.money_ssum) money_ssum,"
                                      " sum(t.book_sum) book_sum, sum(t.discount_sum) discount_sum");
    if (ClassKindHasProfit(c.kind))
        totalled += QStringLiteral(", sum(t.money_cost) money_cost, sum(t.money_pf) money_pf");
    // The left join keeps books without a title row, which end up under an empty key. A title
    // condition removes them, as a null never equals the value asked for. Where ids count per
    // store, joining on the id alone would match other stores' titles and multiply the sums.
    const QString joined = QStringLiteral(" from (") + perBook +
                           QStringLiteral(") t left join wq_bookinfo b on b.id=t.book_id") +
                           (c.perStoreIds ? QStringLiteral(" and b.store_no=t.store_no") : QString()) +
                           whereOf(titleWhere);
    // Outside the inner select the row's own key is known only as t.k, because the alias a ends
    // with the brackets.
    const QString key = titleKey ? c.grouping.key : QStringLiteral("t.k");
    sql.grouped.text = QStringLiteral("select ") + key + QStringLiteral(" key_word, ") + totalled + joined +
                       QStringLiteral(" group by ") + key + order;
    sql.totals.text = QStringLiteral("select ") + totalled + joined;
    return sql;
}

} // namespace stock
