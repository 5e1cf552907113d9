/*
 * Turns the criteria of a stock query into the text and bound values of two statements, the list
 * and its totals; it runs neither. Small helpers each give a piece of condition ending in the same
 * joining word, so pieces can be added in any order and the last joint is cut off at the end.
 * BuildLibQuerySql assembles them in one of three shapes: stock or stock-taking lines joined to
 * titles, sums of stock-taking lines from a derived table, or a walk through the titles. In each
 * shape a is the stock side and b the title, which the column lists, the conditions and the sort
 * orders rely on. Typed text that is not a number ends the build with std::invalid_argument.
 */
#include "stock/LibQuery.h"

#include <stdexcept>

namespace stock {

namespace {

using core::SqlCondition;

// Each piece of condition ends with exactly this text; whereText and the chop calls below remove
// it by its length.
const QString kAnd = QStringLiteral("   and ");

// The stock mode's rows in the order of the grid's columns, the columns the grid hides last.
const char* const kStockColumns =
    "b.publish, b.name, b.isbn, b.self_no, b.price, a.store_no, a.lib_no, a.lib, a.lib_low, a.lib_position,"
    " a.sts_time, b.author, b.in_discount, b.discount, b.sale_discount, b.fst_price, b.in_price, b.id,"
    " b.self_class, b.book_class, b.publish_date, b.in_mode, b.pub_time, b.seq_no pub_no, b.issue_no, b.pack,"
    " a.lib*b.price money_m, a.lib*b.price*b.in_discount money_s, b.trans_flag, b.busi_class, b.media, "
    "b.input_time, a.sts";
// The sums of a stock-taking statistic have no position, time, status, operator or line.
const char* const kSumColumns =
    "b.publish, b.name, b.isbn, b.self_no, b.price, a.store_no, a.lib_no, a.lib, a.lib_low, b.author,"
    " b.in_discount, b.discount, b.sale_discount, b.fst_price, b.in_price, b.id, b.self_class, b.book_class,"
    " b.publish_date, b.in_mode, b.pub_time, b.seq_no pub_no, b.issue_no, b.pack, a.lib*b.price money_m,"
    " a.lib*b.price*b.in_discount money_s, b.trans_flag, b.busi_class, b.media, b.input_time";

// The names do not match the list's: the list's money_s is worked out with in_discount and
// corresponds to money_ds here, while money_s here uses cost_price. In the statistic count(*)
// counts the summed groups, not the lines behind them.
const char* const kTotals =
    "count(*) kind_sum, sum(a.lib) book_num, sum(a.lib*b.price) money_m, sum(a.lib*b.cost_price) money_s,"
    " sum(a.lib*b.price*b.in_discount) money_ds, sum(a.lib*b.in_price) money_ds_nobook, sum(a.lib_low) "
    "number0,"
    " sum(a.lib*b.price*b.discount) money_ds_sell, sum(a.lib*b.price*b.sale_discount) money_ds_sale";
// Begins with a comma because it is appended to kTotals. It is used for stock-taking records only,
// where lib_low holds the surplus or shortage and not a limit.
const char* const kRecordTotals = ", sum(a.lib_low*b.price) money_m0, sum(a.lib_low*b.cost_price) money_s0,"
                                  " sum(a.lib_low*b.price*b.in_discount) money_ds0";

// Callers leave out blank boxes, so blank text here is an error too. " 12.5 " gives 12.5, while
// "12,5" throws with the field's name in the message.
double number(const QString& text, const QString& field) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("%1必须是数字").arg(field).toStdString());
    return v;
}

// "12.0" is refused as well as "abc", and so is a number too large for an int, such as 3000000000.
int whole(const QString& text, const QString& field) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("%1必须是整数").arg(field).toStdString());
    return v;
}

// "column op :p   and " with the value bound.
SqlCondition compare(const QString& column, const QString& op, const QVariant& value) {
    // A new name for each value lets one column be bound twice in a statement, as the lower and
    // upper price are, without one value replacing the other.
    const QString p = core::NewSqlParamName();
    SqlCondition c;
    c.text = column + op + QLatin1Char(':') + p + kAnd;
    c.params.insert(p, value);
    return c;
}

// A blank value adds no condition. What BuildMatchCondition returns has to end like kAnd, since
// whereText cuts that many characters if this piece comes last.
void match(SqlCondition& into, const QString& column, const QString& value, const QString& mode) {
    if (!value.trimmed().isEmpty())
        into += core::BuildMatchCondition(column, value, mode, QStringLiteral("1"));
}

// Unlike match, the value is compared without its outer blanks; a blank one adds nothing.
void equal(SqlCondition& into, const QString& column, const QString& value) {
    if (!value.trimmed().isEmpty())
        into += compare(column, QStringLiteral("="), value.trimmed());
}

// All conditions here are on b, so they fit the outer statement in each of its shapes, the
// statistic included.
SqlCondition bookConditions(const LibQueryCriteria& c) {
    SqlCondition b;
    match(b, QStringLiteral("b.name"), c.Name, c.MatchMode);
    match(b, QStringLiteral("b.name_jp"), c.NameJp.toUpper(), c.MatchMode);
    // An ISBN typed with a small x as its check character is compared with the capital X.
    match(b, QStringLiteral("b.isbn"), c.Isbn.toUpper(), c.MatchMode);
    match(b, QStringLiteral("b.self_no"), c.SelfNo, c.MatchMode);
    match(b, QStringLiteral("b.publish"), c.Publish, c.MatchMode);
    match(b, QStringLiteral("b.author"), c.Author, c.MatchMode);
    if (!c.BookId.trimmed().isEmpty())
        b += compare(QStringLiteral("b.id"), QStringLiteral(" ="),
                     whole(c.BookId, QStringLiteral("书目编号")));
    equal(b, QStringLiteral("b.self_class"), c.SelfClass);
    equal(b, QStringLiteral("b.book_class"), c.BookClass);
    equal(b, QStringLiteral("b.media"), c.Media);
    equal(b, QStringLiteral("b.busi_class"), c.BusiClass);
    equal(b, QStringLiteral("b.in_mode"), c.InMode);
    // Class 0 is a real choice; only a negative key means no class was chosen.
    if (c.IsbnClassKey >= 0)
        b += compare(QStringLiteral("b.isbn_class"), QStringLiteral("="), c.IsbnClassKey);
    // Any other ShowType adds no condition and lists both kinds. A title whose cover is null fails
    // both tests, as SQL comparisons with null are not true.
    if (c.ShowType == u"在用目录")
        b += QStringLiteral("b.cover<>-1") + kAnd;
    else if (c.ShowType == u"不显目录")
        b += QStringLiteral("b.cover=-1") + kAnd;
    if (!c.PriceFrom.trimmed().isEmpty())
        b += compare(QStringLiteral("b.price"), QStringLiteral(">="),
                     number(c.PriceFrom, QStringLiteral("定价")));
    if (!c.PriceTo.trimmed().isEmpty())
        b += compare(QStringLiteral("b.price"), QStringLiteral("<="),
                     number(c.PriceTo, QStringLiteral("定价")));
    if (c.NonNormalSts)
        b += QStringLiteral("b.sts<>'0'") + kAnd;
    // The publishing date excludes the given value and the input date below includes it. Only ">"
    // is recognised; any other Op counts as the lower side, and the operator text itself does not
    // enter the statement.
    if (c.PubDate)
        b += compare(QStringLiteral("b.publish_date"),
                     c.PubDate->Op == u">" ? QStringLiteral(">") : QStringLiteral("<"), c.PubDate->Value);
    if (c.InputDate)
        b += compare(QStringLiteral("b.input_time"),
                     c.InputDate->Op == u">" ? QStringLiteral(">=") : QStringLiteral("<="),
                     c.InputDate->Value);
    return b;
}

// The quantity conditions: on the lines, or on their sums in the statistic.
SqlCondition quantityConditions(const LibQueryCriteria& c, const QString& lib, const QString& low) {
    // The same two columns mean other things in stock-taking records, so an error must name the
    // box as that mode calls it.
    const QString libName = c.Records ? QStringLiteral("盘点库存") : QStringLiteral("现有库存");
    const QString lowName = c.Records ? QStringLiteral("盘盈亏数") : QStringLiteral("库存下限");
    SqlCondition q;
    // In stock mode this drops lines with no stock; in stock-taking records it drops lines without
    // a difference, even if the counted stock is 0.
    if (c.NoZero)
        q += (c.Records ? low : lib) + QStringLiteral("<>0") + kAnd;
    // On sums the bound applies to the whole group: with a lower bound of 5, lines of 3 and 4 pass
    // together as 7, though neither would pass alone.
    if (!c.LibFrom.trimmed().isEmpty())
        q += compare(lib, QStringLiteral(">="), whole(c.LibFrom, libName));
    if (!c.LibTo.trimmed().isEmpty())
        q += compare(lib, QStringLiteral("<="), whole(c.LibTo, libName));
    if (!c.LowFrom.trimmed().isEmpty())
        q += compare(low, QStringLiteral(">="), whole(c.LowFrom, lowName));
    if (!c.LowTo.trimmed().isEmpty())
        q += compare(low, QStringLiteral("<="), whole(c.LowTo, lowName));
    return q;
}

// The other stock conditions (position, warehouse, dates, the records' own), on the lines.
SqlCondition placeConditions(const LibQueryCriteria& c) {
    SqlCondition s;
    match(s, QStringLiteral("a.lib_position"), c.LibPosition, c.MatchMode);
    // Left out for records, where lib_low is a difference and comparing stock with it would mean
    // nothing.
    if (c.LowLib && !c.Records)
        s += QStringLiteral("a.lib<a.lib_low") + kAnd;
    if (c.LibNo)
        s += compare(QStringLiteral("a.lib_no"), QStringLiteral("="), *c.LibNo);
    if (c.ChgFrom)
        s += compare(QStringLiteral("a.sts_time"), QStringLiteral(">="), *c.ChgFrom);
    // The start is included and the end is not, so ranges that follow one another share no line.
    if (c.ChgTo)
        s += compare(QStringLiteral("a.sts_time"), QStringLiteral("<"), *c.ChgTo);
    if (c.Records) {
        if (!c.Operator.trimmed().isEmpty())
            s += compare(QStringLiteral("a.operator"), QStringLiteral("="), c.Operator.trimmed());
        const QString sts = RecTypeStatus(c.RecType);
        // The value is one of the two fixed codes of RecTypeStatus, not typed text, so it can
        // stand in the statement unbound.
        if (!sts.isEmpty())
            s += QStringLiteral("a.sts='%1'").arg(sts) + kAnd;
        // The period is applied to records without asking whether it is set, so both ends must be
        // filled in by the caller.
        s += compare(QStringLiteral("a.sts_time"), QStringLiteral(">="), c.PeriodFrom);
        s += compare(QStringLiteral("a.sts_time"), QStringLiteral("<"), c.PeriodTo);
    }
    return s;
}

// Without a store item the condition is empty and all stores are listed. Only the part before the
// first "-" counts: "01-A-B" gives "01".
SqlCondition storeCondition(const LibQueryCriteria& c) {
    SqlCondition s;
    if (c.StoreItem) {
        const qsizetype dash = c.StoreItem->indexOf(u'-');
        // An item without "-" names no store: the list stays empty.
        s = compare(QStringLiteral("a.store_no"), QStringLiteral("="),
                    dash < 0 ? QString() : c.StoreItem->left(dash).trimmed());
    }
    return s;
}

// Joined conditions without the last "   and ".
QString whereText(const QString& text) {
    // Cuts seven characters without looking at them, so a text that does not end with kAnd would
    // lose part of its last condition.
    return text.isEmpty() ? QString() : text.left(text.size() - kAnd.size());
}

} // namespace

// An empty result means no restriction: placeConditions then lists records of either status.
QString RecTypeStatus(const QString& RecType) {
    if (RecType == kRecCurrent)
        return QStringLiteral("9");
    if (RecType == kRecHistory)
        return QStringLiteral("0");
    return {};
}

// TITLE_SUM is there only when the totals were asked to count titles; without it the answer is
// false. With 100 titles, 49 stock rows give 98 < 100 and true, 50 give false. KIND_SUM counts
// stock rows, so a title in two warehouses counts twice.
bool FewTitlesStocked(const QVariantMap& totals) {
    const QVariant titles = totals.value(QStringLiteral("TITLE_SUM"));
    return !titles.isNull() &&
           2 * totals.value(QStringLiteral("KIND_SUM")).toLongLong() < titles.toLongLong();
}

// LibQueryOrderBy compares these texts literally, so an item changed here must be changed there,
// or the list silently loses its order.
QStringList LibQueryOrderItems(bool Records) {
    QStringList items{
        QStringLiteral("名称"),     QStringLiteral("出版社"),     QStringLiteral("ISBN"),
        QStringLiteral("自编号"),   QStringLiteral("定价"),       QStringLiteral("书目编号"),
        QStringLiteral("ISBN类别"), QStringLiteral("自定义类别"), QStringLiteral("书目录入日期"),
        QStringLiteral("货位号"),   QStringLiteral("自增"),       QStringLiteral("出版社单价")};
    if (Records)
        items << QStringLiteral("盘点数") << QStringLiteral("盘点日期");
    else
        items << QStringLiteral("库存") << QStringLiteral("库存变动日期");
    return items;
}

// Maps a sort item to fixed columns, so the text chosen does not itself reach the statement. An
// item unknown in the current mode gives an empty text, and the list is then read without an
// order.
QString LibQueryOrderBy(const QString& OrderText, bool Records, bool CheckSum) {
    static const QList<QPair<QString, QString>> common{
        {QStringLiteral("名称"), QStringLiteral("b.name")},
        {QStringLiteral("出版社"), QStringLiteral("b.publish")},
        {QStringLiteral("出版社单价"), QStringLiteral("b.publish,b.price")},
        {QStringLiteral("ISBN"), QStringLiteral("b.isbn")},
        {QStringLiteral("自编号"), QStringLiteral("b.self_no")},
        {QStringLiteral("书目编号"), QStringLiteral("a.book_id")},
        {QStringLiteral("定价"), QStringLiteral("b.price")},
        {QStringLiteral("ISBN类别"), QStringLiteral("b.isbn_class")},
        {QStringLiteral("自定义类别"), QStringLiteral("b.self_class")},
        {QStringLiteral("书目录入日期"), QStringLiteral("b.input_time")},
    };
    for (const auto& [item, order] : common)
        if (OrderText == item)
            return order;
    // The sums of the statistic have no position, time or line identity.
    if (CheckSum && Records)
        return OrderText == u"盘点数" ? QStringLiteral("a.lib") : QString();
    if (OrderText == u"货位号")
        return QStringLiteral("a.lib_position,a.sts_time");
    if (OrderText == u"自增")
        return QStringLiteral("a.row_id");
    // Both modes sort by the same columns but under their own item names, so an item left over
    // from the other mode sorts nothing.
    if (!Records && OrderText == u"库存")
        return QStringLiteral("a.lib");
    if (!Records && OrderText == u"库存变动日期")
        return QStringLiteral("a.sts_time");
    if (Records && OrderText == u"盘点数")
        return QStringLiteral("a.lib");
    if (Records && OrderText == u"盘点日期")
        return QStringLiteral("a.sts_time");
    return {};
}

LibQuerySql BuildLibQuerySql(const LibQueryCriteria& c) {
    const SqlCondition books = bookConditions(c);
    // CheckSum counts only together with Records; in stock mode it is ignored.
    const bool sums = c.Records && c.CheckSum;
    SqlCondition from;
    SqlCondition stockWhere; // conditions on a in the outer statement
    if (sums) {
        // The sums come from a derived table with bound values: nothing typed becomes DDL, and
        // nothing stays behind in the database when a window ends abnormally.
        const SqlCondition inner = storeCondition(c) + placeConditions(c);
        // Bounds on quantities go into "having" because the sums exist only after grouping; store,
        // place and period go into the inner "where" and choose the lines that are summed.
        const SqlCondition having =
            quantityConditions(c, QStringLiteral("sum(lib)"), QStringLiteral("sum(lib_low)"));
        from += QStringLiteral(" from (select store_no,book_id,lib_no,sum(lib) lib,sum(lib_low) lib_low"
                               " from wq_libup_history a");
        // Only the text is shortened; the bound values are carried along unchanged.
        if (!inner.isEmpty())
            from += QStringLiteral(" where ") + SqlCondition{whereText(inner.text), inner.params};
        from += QStringLiteral(" group by store_no,book_id,lib_no");
        if (!having.isEmpty())
            from += QStringLiteral(" having ") + SqlCondition{whereText(having.text), having.params};
        from += QStringLiteral(") a");
    } else {
        from += c.Records ? QStringLiteral(" from wq_libup_history a") : QStringLiteral(" from wq_libup a");
        stockWhere = storeCondition(c) +
                     quantityConditions(c, QStringLiteral("a.lib"), QStringLiteral("a.lib_low")) +
                     placeConditions(c);
    }
    // Used only to see whether anything besides the store was asked for; its text and values go
    // into no statement.
    const SqlCondition withoutStore =
        books + quantityConditions(c, QStringLiteral("a.lib"), QStringLiteral("a.lib_low")) +
        placeConditions(c);
    const QString order = LibQueryOrderBy(c.OrderText, c.Records, c.CheckSum);
    const SqlCondition store = storeCondition(c);
    // The whole stock of one store by name: walking the name index and reading each title's
    // stock rows by their key shows the first page at once, where joining every stock row of
    // the store to its title sorts them all first. The walk pays only when most titles have
    // stock (otherwise it passes many titles for each row it shows), which the store's last
    // totals tell. The store condition in the where clause keeps exactly the rows of the join.
    const bool walkable = !c.Records && withoutStore.isEmpty() && !store.isEmpty() && order == u"b.name";
    const bool titleWalk = walkable && !c.FewTitlesStocked;
    // With books kept per store the id alone does not identify a title, so the store has to agree
    // too.
    from += QStringLiteral(" join wq_bookinfo b on b.id=a.book_id");
    if (c.BookPerStore)
        from += QStringLiteral(" and b.store_no=a.store_no");
    // In the statistic stockWhere is empty, as those conditions already stand inside the derived
    // table; only the title conditions are left out here.
    const SqlCondition conditions = books + stockWhere;
    SqlCondition whereOnly;
    if (!conditions.isEmpty())
        whereOnly = QStringLiteral(" where ") + SqlCondition{whereText(conditions.text), conditions.params};
    const SqlCondition where = from + whereOnly;
    SqlCondition listFrom = where;
    if (titleWalk) {
        // The store is bound a second time under a new name, since whereOnly brings its own.
        // params.first() is that value: a walk requires a store condition, and that condition
        // binds exactly one.
        listFrom = SqlCondition{QStringLiteral(" from wq_bookinfo b left join wq_libup a on "), {}} +
                   compare(QStringLiteral("a.store_no"), QStringLiteral("="), store.params.first());
        listFrom.text.chop(kAnd.size());
        listFrom += QStringLiteral(" and a.book_id=b.id");
        if (c.BookPerStore)
            listFrom += QStringLiteral(" and a.store_no=b.store_no");
        // The left join also yields titles without stock, with nulls in a; the store condition in
        // here removes them.
        listFrom += whereOnly;
    }

    QString columns = QString::fromLatin1(sums ? kSumColumns : kStockColumns);
    // The statistic has neither column, since its groups span several operators and lines.
    if (c.Records && !sums)
        columns += QStringLiteral(", a.operator, a.row_id");
    LibQuerySql out;
    out.List = QStringLiteral("select ") + columns + listFrom;
    if (!order.isEmpty())
        out.List += QStringLiteral(" order by ") + order;
    out.Totals.text = QStringLiteral("select ") + QString::fromLatin1(kTotals) +
                      (c.Records ? QString::fromLatin1(kRecordTotals) : QString());
    // Asked for whenever a walk is possible, even if this call does not use it, so that the next
    // totals can turn the walk on or off as the share of stocked titles changes.
    if (walkable) {
        // The titles a walk passes: the catalogue (the store's own with books kept per store).
        SqlCondition titles{QStringLiteral(", (select count(*) from wq_bookinfo t"), {}};
        if (c.BookPerStore) {
            titles += QStringLiteral(" where ") +
                      compare(QStringLiteral("t.store_no"), QStringLiteral("="), store.params.first());
            titles.text.chop(kAnd.size());
        }
        out.Totals += titles + QStringLiteral(") title_sum");
    }
    // The totals keep the plain join even when the list walks the titles; both cover the same
    // rows.
    out.Totals += where;
    // Records always carry their period, so they count as restricted; in stock mode a store alone
    // does not.
    out.HasCondition = c.Records || !withoutStore.isEmpty();
    out.TitleWalk = titleWalk;
    out.CountsTitles = walkable;
    return out;
}

} // namespace stock
