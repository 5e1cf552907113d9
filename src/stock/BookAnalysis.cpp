/*
 * Turns the criteria of the book analysis into two SQL statements, one for the list of books and
 * one for its totals, and answers small questions about the line kinds. BuildAnalysisSql first
 * sums the document lines per book, price and warehouse, then joins the title and stock rows to
 * the sums. Conditions on lines, on groups and on title or stock are gathered apart, since they
 * belong in different places of the statement. Both statements are built around the same grouped
 * query and the same outer conditions, so the totals cover the rows of the list. Nothing is
 * executed here except the tax rate lookup.
 */
#include "stock/BookAnalysis.h"

#include "core/Dialect.h"
#include "core/WQdata.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace stock {

namespace {

// AnalysisKindOf copies these into its table on its first call, so it must not be called from a
// static initialiser of another file, where they may not be constructed yet.
const QString kLoadLines = QStringLiteral("wq_loadmemo"), kLoadHeaders = QStringLiteral("wq_loading");
const QString kSellLines = QStringLiteral("wq_sellmemo"), kSellHeaders = QStringLiteral("wq_sell");

QString number(double v) {
    return QString::number(v, 'g', 15);
}

// The conditions of one statement, each joined with " and ", their values bound.
class Conditions {
public:
    // Parameters share one map, so a name used twice keeps the later value. Each condition added
    // to the same object needs its own parameter names.
    void add(const QString& text, const QVariantMap& params = {}) {
        texts_ << text;
        for (auto it = params.begin(); it != params.end(); ++it)
            sql_.params.insert(it.key(), it.value());
    }
    void add(const core::SqlCondition& c) {
        if (c.isEmpty())
            return;
        // The condition may come with its own "and" at either end, which would double the one
        // joined() puts in: "and a.isbn=:x" becomes "a.isbn=:x". The match is on lower case.
        texts_ << c.text.trimmed().remove(QRegularExpression(QStringLiteral("^and\\s+|\\s+and$")));
        for (auto it = c.params.begin(); it != c.params.end(); ++it)
            sql_.params.insert(it.key(), it.value());
    }
    // A match condition of the window's match box on a column, when there is text.
    void match(const QString& column, const QString& value, const QString& mode) {
        if (!value.trimmed().isEmpty())
            add(core::BuildMatchCondition(column, value, mode, QStringLiteral("0")));
    }
    // A blank value means no restriction, not a search for blank. The value is bound trimmed; name
    // is the parameter's name and is independent of the column's.
    void equals(const QString& column, const QString& value, const QString& name) {
        if (!value.trimmed().isEmpty())
            add(column + QStringLiteral("=:") + name, {{name, value.trimmed()}});
    }
    // Both ends are inclusive and either may be missing. With the name money_m the parameters
    // become :money_m_low and :money_m_high.
    void range(const QString& expr, const SumRange& r, const QString& name) {
        if (r.low)
            add(expr + QStringLiteral(">=:") + name + QStringLiteral("_low"),
                {{name + QStringLiteral("_low"), *r.low}});
        if (r.high)
            add(expr + QStringLiteral("<=:") + name + QStringLiteral("_high"),
                {{name + QStringLiteral("_high"), *r.high}});
    }
    bool isEmpty() const { return texts_.isEmpty(); }
    // Without conditions the text is empty, keyword included, so the result can be put into a
    // statement unconditionally. The keyword has to bring its own surrounding spaces, as in "
    // where ".
    core::SqlCondition joined(const QString& keyword) const {
        core::SqlCondition s = sql_;
        s.text = texts_.isEmpty() ? QString() : keyword + texts_.join(QStringLiteral(" and "));
        return s;
    }

private:
    QStringList texts_;
    core::SqlCondition sql_;
};

} // namespace

// The position in the table is the kind's number, so the order must agree with the AnalysisKinds
// constants. An index out of range is clamped: -1 gives the first kind. 销售单 and 零售单 share the
// letter S and both tables; BuildAnalysisSql tells them apart by the client.
const AnalysisKind& AnalysisKindOf(int index) {
    static const AnalysisKind kinds[kAnalysisKindCount] = {
        {QStringLiteral("进货单"), QStringLiteral("I"), QStringLiteral("P"), QStringLiteral("BOOKIN_SELE"),
         kLoadLines, kLoadHeaders},
        {QStringLiteral("进货退货单"), QStringLiteral("B"), QStringLiteral("P"),
         QStringLiteral("BOOKBACK_SELE"), kLoadLines, kLoadHeaders},
        {QStringLiteral("批销退货单"), QStringLiteral("C"), QStringLiteral("C"),
         QStringLiteral("BOOKBACK_SELE"), kSellLines, kSellHeaders},
        {QStringLiteral("销售单"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("BOOKOUT_SELE"),
         kSellLines, kSellHeaders},
        {QStringLiteral("报订单"), QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("MADEORDER_SELE"),
         kLoadLines, kLoadHeaders},
        {QStringLiteral("收订单"), QStringLiteral("Y"), QStringLiteral("C"),
         QStringLiteral("RECEIVEORDER_SELE"), kSellLines, kSellHeaders},
        {QStringLiteral("转仓单"), QStringLiteral("L"), QStringLiteral("P"),
         QStringLiteral("TRANSFERSTORE_SELE"), kLoadLines, kLoadHeaders},
        {QStringLiteral("分发单"), QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("BOOKDIST_SELE"),
         kSellLines, kSellHeaders},
        {QStringLiteral("零售单"), QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("BOOKSALE_SELE"),
         kSellLines, kSellHeaders},
        {QStringLiteral("分发退货单"), QStringLiteral("K"), QStringLiteral("C"),
         QStringLiteral("BOOKDISTBACK_SELE"), kSellLines, kSellHeaders},
    };
    return kinds[std::clamp(index, 0, kAnalysisKindCount - 1)];
}

// For these kinds the tax columns are worked out from the ordered quantity times price instead of
// the line's money.
bool AnalysisHasOrdered(int kind) {
    return kind == AnalysisKinds::OrderOut || kind == AnalysisKinds::OrderIn;
}

bool AnalysisHasProfit(int kind) {
    return kind == AnalysisKinds::SaleReturn || kind == AnalysisKinds::Sale || kind == AnalysisKinds::Retail;
}

// For the other kinds BuildAnalysisSql ignores the wish to net returns.
bool AnalysisCanNetReturns(int kind) {
    return kind == AnalysisKinds::Purchase || kind == AnalysisKinds::Sale;
}

// A blank class is looked up as 图书. A result that converts to 0, such as a null rate, gives 0.13.
double AnalysisTaxRate(const QString& busiClass) {
    const QString name = busiClass.trimmed().isEmpty() ? QStringLiteral("图书") : busiClass.trimmed();
    const double rate =
        core::MainDb()
            .scalar(QStringLiteral("select taxrate from wq_busclass where id=1 and name=:name"),
                    {{QStringLiteral("name"), name}})
            .toDouble();
    return rate == 0 ? 0.13 : rate;
}

// The number is padded to five characters with zeros: 3 of 40 gives "07.50%", 5 of 40 gives
// "12.50%". An ordered quantity of 0 is answered before the division.
QString UnarrivedRatio(double quantity, double ordered) {
    if (ordered == 0)
        return QStringLiteral("0%");
    return QString::number(quantity / ordered * 100, 'f', 2).rightJustified(5, u'0') + QStringLiteral("%");
}

// Builds from the inside out: the select list and joins of the grouping, its where and having
// conditions, the removal of repeated sums, and last the outer query that adds title, stock and
// order.
AnalysisSql BuildAnalysisSql(const AnalysisCriteria& c) {
    const AnalysisKind& kind = AnalysisKindOf(c.kind);
    const bool retail = c.kind == AnalysisKinds::Retail;
    const bool purchase = c.kind == AnalysisKinds::Purchase;
    const bool ordered = AnalysisHasOrdered(c.kind);
    const bool net = c.netOfReturns && AnalysisCanNetReturns(c.kind);
    // Used when netting, which is limited to purchases and sales: B is the return of a purchase, C
    // that of a sale.
    const QString returnType = purchase ? QStringLiteral("B") : QStringLiteral("C");
    const bool showClient = c.showClient && !retail;

    // The partner table joins only when a condition or column needs it. A new condition on an e.
    // column must be added here, or the statement names a table it does not have.
    const bool partnerJoined = !c.clientNameLike.trimmed().isEmpty() || !c.contact.trimmed().isEmpty() ||
                               !c.memberClass.trimmed().isEmpty() || !c.province.trimmed().isEmpty() ||
                               c.showClient;
    // The same rule for the d. columns of the document header. Retail also needs the header
    // whenever the partner is joined, because the member number that links the two stands there;
    // hence this comes after partnerJoined.
    const bool headerJoined = (retail && !c.memberNo.trimmed().isEmpty()) ||
                              c.unpaid != AnalysisCriteria::Unpaid::Any || !c.salesman.trimmed().isEmpty() ||
                              !c.operatorName.trimmed().isEmpty() || c.orderSts.has_value() ||
                              (retail && partnerJoined);

    // --- select list ---
    auto netSum = [&](const QString& column) {
        if (!net)
            return QStringLiteral("sum(a.%1)").arg(column);
        // Return lines enter the sum with their sign turned: a line of 10 and a return line of 3
        // give 7.
        return QStringLiteral("sum(%1)").arg(core::sql::Iif(QStringLiteral("a.ctype='%1'").arg(returnType),
                                                            QStringLiteral("-a.") + column,
                                                            QStringLiteral("a.") + column));
    };
    // The texts are read after the grouping, from one line of each group (below).
    QStringList columns{QStringLiteral("a.store_no"),
                        QStringLiteral("a.book_id"),
                        QStringLiteral("a.price"),
                        QStringLiteral("a.lib_no"),
                        netSum(QStringLiteral("money_m")) + QStringLiteral(" money_m"),
                        netSum(QStringLiteral("money_s")) + QStringLiteral(" money_s"),
                        netSum(QStringLiteral("book_num")) + QStringLiteral(" book_num"),
                        QStringLiteral("sum(a.originnumber) originnumber"),
                        QStringLiteral("sum(a.originnumber*a.price) ordermoney_sum")};
    if (purchase) {
        // The parentheses do double duty: they are those of the call in "sum%1", and they keep the
        // difference together where it is multiplied by the price. With 20 in book_num, 12 in
        // sell_num and 3 in pay_num the rest is 5.
        const QString left = QStringLiteral("(a.book_num-a.sell_num-a.pay_num)");
        columns << QStringLiteral("sum(a.sell_num) sell_num") << QStringLiteral("sum(a.pay_num) back_num")
                << QStringLiteral("sum%1 sub_num").arg(left)
                << QStringLiteral("sum(a.sell_num*a.price) insalemoney_sum")
                << QStringLiteral("sum(%1*a.price) insalelibmoney_sum").arg(left)
                << QStringLiteral("sum(%1*a.price*a.discount) insalelibmoneys_sum").arg(left);
    } else {
        // The other kinds fill the same column names, because the outer list and the totals name
        // them whatever the kind is. The repeated sums are folded together further down.
        for (const char* name : {"sell_num", "back_num", "sub_num"})
            columns << QStringLiteral("sum(a.tempnumber) ") + QLatin1String(name);
        for (const char* name : {"insalemoney_sum", "insalelibmoney_sum", "insalelibmoneys_sum"})
            columns << QStringLiteral("sum(a.money_s) ") + QLatin1String(name);
    }
    if (c.showTax) {
        // The amounts include the tax. At a rate of 0.13 a sum of 113 gives 113/1.13 = 100 before
        // tax and 100*0.13 = 13 of tax; with 10 copies the price before tax is 10.
        const QString rate = number(c.taxRate), onePlus = number(1 + c.taxRate);
        const QString value =
            ordered ? QStringLiteral("sum(a.originnumber*a.price)") : QStringLiteral("sum(a.money_s)");
        const QString count =
            ordered ? QStringLiteral("sum(a.originnumber)") : QStringLiteral("sum(a.book_num)");
        // A zero quantity that the ranges let through must not fail the whole list.
        columns << QStringLiteral("%1/%2 money_taxs").arg(value, onePlus)
                << QStringLiteral("%1/%2*%3 tax").arg(value, onePlus, rate)
                << QStringLiteral("%1/(%2*nullif(%3,0)) tax_price").arg(value, onePlus, count);
    } else {
        // Without tax the three names must still exist for the outer list, so they carry the plain
        // money sum.
        columns << QStringLiteral("sum(a.money_s) money_taxs") << QStringLiteral("sum(a.money_s) tax")
                << QStringLiteral("sum(a.money_s) tax_price");
    }
    // With 80 in money_s and 50 in exch_rate, a sale gives 80-50 = 30, while a purchase or a sales
    // return gives -(80+50) = -130.
    columns << QStringLiteral("sum(a.exch_rate) money_cost")
            << (purchase || c.kind == AnalysisKinds::SaleReturn
                    ? QStringLiteral("-sum(a.money_s+a.exch_rate) money_pf")
                    : QStringLiteral("sum(a.money_s-a.exch_rate) money_pf"));
    if (showClient)
        columns << QStringLiteral("e.name client_name");
    if (c.showDiscount)
        columns << QStringLiteral("a.discount");

    // --- source ---
    QStringList tables;
    // The tables form a comma list, so each one added here needs its link among the where
    // conditions below; without it every line would pair with every row of that table.
    if (partnerJoined)
        tables << QStringLiteral("wq_client e");
    if (headerJoined)
        tables << kind.headerTable + QStringLiteral(" d");
    tables << kind.lineTable + QStringLiteral(" a");

    // The lines are totalled per book first; the title and the stock row join the totals, one
    // lookup per book instead of one per line. Both depend on the book and warehouse only (the
    // warehouse is fixed), so their conditions give the same rows either side of the totalling.
    Conditions where, bookWhere;
    // Outside retail the line itself names the partner by client_id. Retail lines all carry client
    // 1, so there the partner is found through the member number of the header.
    if (partnerJoined && !retail)
        where.add(QStringLiteral("a.store_no=e.store_no and a.client_id=e.id"));
    if (headerJoined) {
        where.add(QStringLiteral("d.store_no=a.store_no and d.order_no=a.order_no"));
        if (retail && partnerJoined)
            where.add(QStringLiteral("d.store_no=e.store_no and d.client_ono=e.member_no"));
    }
    // When netting, the return lines have to be let in as well, or the sign change in netSum would
    // have nothing to act on.
    if (net)
        where.add(QStringLiteral("a.ctype in (:ctype, :return_ctype)"),
                  {{QStringLiteral("ctype"), kind.ctype}, {QStringLiteral("return_ctype"), returnType}});
    else
        where.add(QStringLiteral("a.ctype=:ctype"), {{QStringLiteral("ctype"), kind.ctype}});

    // The period includes from and excludes to. To cover the whole of 31 January, to has to be 1
    // February 00:00.
    if (c.from.isValid())
        where.add(QStringLiteral("a.sts_time>=:pd_low_Date"), {{QStringLiteral("pd_low_Date"), c.from}});
    if (c.to.isValid())
        where.add(QStringLiteral("a.sts_time<:pd_high_Date"), {{QStringLiteral("pd_high_Date"), c.to}});
    where.add(QStringLiteral("a.store_no=:store_no and a.lib_no=:lib_no"),
              {{QStringLiteral("store_no"), c.storeNo}, {QStringLiteral("lib_no"), c.libNo}});
    const QString orders = c.orderNos.trimmed();
    // Tested after trimming, so a space at either end does not make a single number a list. "A1
    // A2" becomes an in (...) of two numbers, "A1" a plain comparison.
    if (orders.contains(u' ')) {
        const core::SqlCondition list = core::BuildQuotedList(orders, QStringLiteral(" "));
        where.add(core::SqlCondition{QStringLiteral("a.order_no in (") + list.text + QStringLiteral(")"),
                                     list.params});
    } else {
        where.equals(QStringLiteral("a.order_no"), orders, QStringLiteral("order_no"));
    }
    // Client 1 marks the retail lines; a chosen partner is not looked at for retail. For the other
    // kinds a clientId of 0 means no restriction.
    if (retail) {
        where.add(QStringLiteral("a.client_id=1"));
        where.equals(QStringLiteral("d.client_ono"), c.memberNo, QStringLiteral("member_no"));
    } else if (c.clientId != 0) {
        where.add(QStringLiteral("a.client_id=:client_id"), {{QStringLiteral("client_id"), c.clientId}});
    }
    // Leaves out the retail lines, which have the same ctype as the sales.
    if (c.kind == AnalysisKinds::Sale && c.wholesaleOnly)
        where.add(QStringLiteral("a.client_id<>1"));
    if (c.bookId)
        where.add(QStringLiteral("a.book_id=:book_id"), {{QStringLiteral("book_id"), *c.bookId}});
    where.equals(QStringLiteral("d.operator"), c.operatorName, QStringLiteral("operator"));
    where.equals(QStringLiteral("d.salesman"), c.salesman, QStringLiteral("salesman"));
    where.match(QStringLiteral("e.name"), c.clientNameLike, c.matchMode);
    where.equals(QStringLiteral("e.contact"), c.contact, QStringLiteral("contact"));
    where.equals(QStringLiteral("e.member_class"), c.memberClass, QStringLiteral("member_class"));
    const QString province = c.province.trimmed();
    // Several provinces are compared exactly, while a single one follows the match mode of the
    // window.
    if (province.contains(u' ')) {
        const core::SqlCondition list = core::BuildQuotedList(province, QStringLiteral(" "));
        where.add(core::SqlCondition{QStringLiteral("e.province in (") + list.text + QStringLiteral(")"),
                                     list.params});
    } else {
        where.match(QStringLiteral("e.province"), province, c.matchMode);
    }
    if (c.orderSts)
        where.add(QStringLiteral("d.sts") + (c.orderStsNot ? QStringLiteral("<>") : QStringLiteral("=")) +
                      QStringLiteral(":order_sts"),
                  {{QStringLiteral("order_sts"), QString::number(*c.orderSts)}});
    if (c.unpaid == AnalysisCriteria::Unpaid::Zero)
        where.add(QStringLiteral("d.money_no=0"));
    else if (c.unpaid == AnalysisCriteria::Unpaid::NotZero)
        where.add(QStringLiteral("d.money_no<>0"));
    where.match(QStringLiteral("a.publish"), c.publish, c.matchMode);
    where.match(QStringLiteral("a.book_name"), c.bookName, c.matchMode);
    where.match(QStringLiteral("a.isbn"), c.isbn, c.matchMode);
    // Conditions on b. and c. columns go to bookWhere, since those tables are joined outside the
    // grouping. Adding even one also switches off ranking the groups alone, see rankedFirst.
    bookWhere.match(QStringLiteral("b.self_no"), c.selfNo, c.matchMode);
    bookWhere.equals(QStringLiteral("b.self_class"), c.selfClass, QStringLiteral("self_class"));
    bookWhere.equals(QStringLiteral("b.book_class"), c.bookClass, QStringLiteral("book_class"));
    bookWhere.equals(QStringLiteral("b.busi_class"), c.busiClass, QStringLiteral("busi_class"));
    where.equals(QStringLiteral("a.in_mode"), c.inMode, QStringLiteral("in_mode"));
    where.match(QStringLiteral("a.lib_position"), c.orderPosition, c.matchMode);
    // A book without a title row has a null cover, which fails both comparisons, so either choice
    // leaves it out. Any other showType adds no condition and keeps it.
    if (c.showType == u"在用目录")
        bookWhere.add(QStringLiteral("b.cover<>-1"));
    else if (c.showType == u"不显目录")
        bookWhere.add(QStringLiteral("b.cover=-1"));
    bookWhere.match(QStringLiteral("c.lib_position"), c.libPosition, c.matchMode);
    // A missing stock row gives a null here, not 0, so even a lower bound of 0 drops the books
    // that have no stock row.
    if (c.libLow)
        bookWhere.add(QStringLiteral("c.lib>=:lib_low"), {{QStringLiteral("lib_low"), *c.libLow}});
    if (c.libHigh)
        bookWhere.add(QStringLiteral("c.lib<=:lib_high"), {{QStringLiteral("lib_high"), *c.libHigh}});
    if (c.isbnClass)
        bookWhere.add(QStringLiteral("b.isbn_class=:isbn_class"),
                      {{QStringLiteral("isbn_class"), *c.isbnClass}});

    // Grouped by the texts as well, as the lines say them, but only narrow columns leave the
    // grouping: every line of a group carries the same texts, so one line's key stands for them
    // and the texts are read by it for the rows shown, after the ranking. Carried into the ranking
    // sort, three wide texts of each of several hundred thousand groups cost most of the time.
    QString keys = QStringLiteral("a.store_no, a.book_id, a.price, a.lib_no");
    // Columns selected outside an aggregate must also be grouping keys, so the two optional ones
    // are added under the same flags as in the select list.
    if (showClient)
        keys += QStringLiteral(", e.name");
    if (c.showDiscount)
        keys += QStringLiteral(", a.discount");
    // If lines of one book carry two different titles they form two groups. That is what lets a
    // single line give the texts for its whole group.
    keys += QStringLiteral(", a.book_name, a.publish, a.isbn");

    // These test the sums of a group, not single lines: two lines of 6 and 7 pass a quantity range
    // of 10 to 20 with their 13.
    Conditions having;
    if (c.nonZeroQuantity)
        having.add(QStringLiteral("sum(a.book_num)<>0"));
    // The ordered quantity is the divisor of tax_price for order kinds, so groups where it sums to
    // 0 are left out when tax is shown.
    if (ordered && c.showTax)
        having.add(QStringLiteral("sum(a.originnumber)<>0"));
    having.range(QStringLiteral("sum(a.money_m)"), c.moneyM, QStringLiteral("money_m"));
    having.range(QStringLiteral("sum(a.money_s)"), c.moneyS, QStringLiteral("money_s"));
    having.range(QStringLiteral("sum(a.book_num)"), c.quantity, QStringLiteral("book_num"));
    if (purchase) {
        having.range(QStringLiteral("sum(a.sell_num)"), c.purchaseSold, QStringLiteral("sell_num"));
        having.range(QStringLiteral("sum(a.book_num)-sum(a.sell_num)"), c.supplierStock,
                     QStringLiteral("sub_num"));
    }

    // The smallest record key of the group picks the line whose texts are read later. Being an
    // aggregate it needs no place among the keys, and not being a sum it passes the folding below
    // untouched.
    columns << QStringLiteral("min(a.rdb$db_key) line_key");
    // Several columns are the same sum (a sale's 售出, 退回 and 剩余 are all its tempnumber): the
    // grouping works each sum out once, and the rows name it again under the other names.
    QStringList groupedColumns;
    QHash<QString, QString> sameSum; // a column's name -> the name its sum is grouped under
    {
        QHash<QString, QString> nameOfSum;
        for (const QString& column : columns) {
            // The name is what follows the last space, so an expression may contain spaces but a
            // name may not. A bare column such as a.price has no space and is kept as it is.
            const qsizetype space = column.lastIndexOf(u' ');
            const QString expression = column.left(space), name = column.mid(space + 1);
            if (space > 0 && expression.startsWith(QStringLiteral("sum("))) {
                const auto found = nameOfSum.constFind(expression);
                if (found != nameOfSum.constEnd()) {
                    // The first name of a sum stays and later ones point to it. For a sale,
                    // sell_num is kept while back_num and sub_num are both recorded as sell_num.
                    sameSum.insert(name, *found);
                    continue;
                }
                nameOfSum.insert(expression, name);
            }
            groupedColumns << column;
        }
    }
    // Hides the folding from the reader of the rows: back_num of a sale becomes "t.sell_num
    // back_num", a column that was kept becomes simply "t.money_m".
    auto grouped = [&](const QString& name) {
        const auto found = sameSum.constFind(name);
        return found == sameSum.constEnd() ? QStringLiteral("t.") + name
                                           : QStringLiteral("t.%1 %2").arg(*found, name);
    };
    // Used as a derived table by both the list and the totals. The line conditions apply before
    // the grouping and the ranges after it.
    const core::SqlCondition totalled =
        QStringLiteral("select ") + groupedColumns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
        tables.join(QStringLiteral(", ")) + where.joined(QStringLiteral(" where ")) +
        QStringLiteral(" group by ") + keys + having.joined(QStringLiteral(" having "));

    // The ranking: the column numbers of the list below, and the names of the grouped rows for
    // the numbers the grouping gives (the texts and the stock are read after it).
    struct Rank {
        // position counts from 1 in the shown list: seven columns precede money_m, which makes it
        // 8, money_s 9 and book_num 10. names is empty where the value is joined after the
        // grouping. The three names given are the first sums in the select list, so the folding
        // never removes them.
        QString position, names;
    };
    static const QHash<QString, Rank> rankColumns{
        {QStringLiteral("数量"), {QStringLiteral("10"), QStringLiteral("book_num")}},
        {QStringLiteral("实洋"), {QStringLiteral("9"), QStringLiteral("money_s")}},
        {QStringLiteral("码洋"), {QStringLiteral("8"), QStringLiteral("money_m")}},
        {QStringLiteral("库存"), {QStringLiteral("7"), QString()}},
        {QStringLiteral("书名"), {QStringLiteral("4"), QString()}},
        {QStringLiteral("出版社"), {QStringLiteral("3, 4"), QString()}},
        {QStringLiteral("ISBN"), {QStringLiteral("5"), QString()}}};
    // An unknown or blank ranking falls back to the quantity.
    const Rank rank = rankColumns.value(c.rankBy.trimmed(), rankColumns.value(QStringLiteral("数量")));
    // Without a condition on the title or the stock row, and ranked by a number of the grouping,
    // the groups are ranked alone and the texts, title and stock row are read for them in that
    // order afterwards, only for the rows fetched.
    const bool rankedFirst = bookWhere.isEmpty() && !rank.names.isEmpty();
    // The partner comes before the ranking, so books are ranked within each partner, and the
    // discount settles ties. With both shown, the quantity ranking reads "order by t.client_name,
    // 10 desc, t.discount". The prefix is that of the derived table the order is applied to.
    auto orderOf = [&](const QString& columnsText, const QString& prefix) {
        QString order = QStringLiteral(" order by ");
        if (showClient)
            order += prefix + QStringLiteral("client_name, ");
        order += columnsText + (c.ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
        if (c.showDiscount)
            order += QStringLiteral(", ") + prefix + QStringLiteral("discount");
        return order;
    };
    // The order is fixed, because rankColumns refers to these columns by number. The optional
    // columns go to the end, where they shift none of those numbers.
    QStringList shown{QStringLiteral("t.store_no"),  QStringLiteral("t.book_id"), QStringLiteral("x.publish"),
                      QStringLiteral("x.book_name"), QStringLiteral("x.isbn"),    QStringLiteral("t.price"),
                      QStringLiteral("c.lib")};
    for (const char* f : {"money_m", "money_s", "book_num", "originnumber", "ordermoney_sum", "sell_num",
                          "back_num", "sub_num", "insalemoney_sum", "insalelibmoney_sum",
                          "insalelibmoneys_sum", "money_taxs", "tax", "tax_price", "money_cost", "money_pf"})
        shown << grouped(QLatin1String(f));
    shown << QStringLiteral("b.self_no") << QStringLiteral("b.author") << QStringLiteral("b.publish_date")
          << QStringLiteral("b.self_class");
    if (showClient)
        shown << QStringLiteral("t.client_name");
    if (c.showDiscount)
        shown << QStringLiteral("t.discount");
    shown << QStringLiteral("0 record_sel");
    // The totals need neither the texts nor the title's columns, only the same rows.
    auto joinedTo = [&](const core::SqlCondition& groups, bool texts) {
        // The left joins keep a group that has no title or stock row, unless a condition in
        // bookWhere rejects it. With perStoreIds a book id is matched together with its store, so
        // that the title of another store with the same id is not taken.
        return QStringLiteral("select ") +
               (texts ? shown.join(QStringLiteral(", ")) : QStringLiteral("t.*")) +
               QStringLiteral(" from (") + groups + QStringLiteral(") t") +
               (texts ? QStringLiteral(" left join ") + kind.lineTable +
                            QStringLiteral(" x on x.rdb$db_key=t.line_key")
                      : QString()) +
               QStringLiteral(" left join wq_bookinfo b on b.id=t.book_id") +
               (c.perStoreIds ? QStringLiteral(" and b.store_no=t.store_no") : QString()) +
               QStringLiteral(" left join wq_libup c on c.store_no=t.store_no and c.book_id=t.book_id and "
                              "c.lib_no=t.lib_no") +
               bookWhere.joined(QStringLiteral(" where "));
    };
    AnalysisSql sql;
    // Ranked first, the order by goes inside the derived table and uses column names. Otherwise it
    // follows the joins, where the numbers refer to the shown columns.
    if (rankedFirst)
        sql.list = joinedTo(QStringLiteral("select g.* from (") + totalled + QStringLiteral(") g") +
                                orderOf(rank.names, QStringLiteral("g.")),
                            true);
    else
        sql.list = joinedTo(totalled, true) + orderOf(rank.position, QStringLiteral("t."));
    // The totals sum each grouped sum once as well, and name it as the rows do.
    QStringList sums, totals;
    for (const char* f :
         {"money_m", "money_s", "book_num", "originnumber", "ordermoney_sum", "insalemoney_sum",
          "insalelibmoney_sum", "insalelibmoneys_sum", "money_cost", "money_pf", "money_taxs", "tax"}) {
        // A folded name is summed through the one that was kept. For a sale without netting or
        // tax, insalemoney_sum, money_taxs and tax all lead to money_s, which is summed once and
        // then given out under each name.
        const QString name = QLatin1String(f), source = sameSum.value(name, name);
        const QString sum = QStringLiteral("sum(%1) %1").arg(source);
        if (!sums.contains(sum))
            sums << sum;
        totals << grouped(name);
    }
    // kinds counts groups, not distinct books: one book at two prices counts as 2. When no group
    // remains, the count is 0 and the sums are null.
    sql.totals = QStringLiteral("select t.kinds, ") + totals.join(QStringLiteral(", ")) +
                 QStringLiteral(" from (select count(*) kinds, ") + sums.join(QStringLiteral(", ")) +
                 QStringLiteral(" from (") + joinedTo(totalled, false) + QStringLiteral(") r) t");
    return sql;
}

} // namespace stock
