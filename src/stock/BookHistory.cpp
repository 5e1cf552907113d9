/*
 * Builds the SQL behind a history list of order lines and its totals, and writes back the edits
 * made on such lines. A kind number picks a row of the fixed kind table, and that row decides the
 * ctype, the line table and the header table used by both the queries and the edits.
 * BuildHistorySql turns the criteria into one shared where clause and wraps it twice, once as a
 * sorted list and once as sums; HistorySortKey supplies sort terms that its inner statement can
 * resolve. The edit functions each run in one transaction and, apart from the rental deletion,
 * also stamp the order header, so lines and header change together.
 */
#include "stock/BookHistory.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace stock {

namespace {

// clang-format off
const HistoryKind kKinds[kHistoryKindCount] = {
    {"进货单",       'I', 'P', "BOOKIN_SELE",         "BOOKIN_MODI",        true,  true},
    {"进货退货单",   'B', 'P', "BOOKBACK_SELE",       "BOOKBACK_MODI",      true,  true},
    {"销售退货单",   'C', 'C', "BOOKBACK_SELE",       "BOOKBACK_MODI",      false, true},
    {"销售单",       'S', 'C', "BOOKOUT_SELE",        "BOOKOUT_MODI",       false, true},
    {"报订单",       'X', 'P', "MADEORDER_SELE",      "MADEORDER_MODI",     true,  true},
    {"收订单",       'Y', 'C', "RECEIVEORDER_SELE",   "RECEIVEORDER_MODI",  false, true},
    {"转仓单",       'L', 'P', "TRANSFERSTORE_SELE",  "TRANSFERSTORE_MODI", true,  true},
    {"分发单",       'D', 'C', "BOOKDIST_SELE",       "BOOKDIST_MODI",      false, true},
    {"零售单",       'S', 'M', "BOOKSALE_SELE",       "BOOKOUT_MODI",       false, true},
    {"进报退转废单", 'Z', 'P', "ORDERINCANCEL_SELE",  "",                   true,  true},
    {"销订退分废单", 'Z', 'C', "ORDEROUTCANCEL_SELE", "",                   false, true},
    {"租借单",       'R', 'M', "BOOKRENT_SELE",       "",                   false, false},
    {"分发退货单",   'K', 'C', "BOOKDISTBACK_SELE",   "BOOKDISTBACK_MODI",  false, true},
};
// clang-format on

QString kindCtype(int kind) {
    // ctype is a single Latin-1 letter. Two kinds may share one, such as S for sales and retail,
    // so the letter alone does not identify a kind.
    return QString(QLatin1Char(HistoryKindOf(kind).ctype));
}

// A range bound as a number; anything else names the field.
double number(const QString& text, const QString& field) {
    // Blanks around the number are allowed, " 12.5 " gives 12.5. An empty text would fail here as
    // well, so addRange tests for it before calling.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument((field + QStringLiteral("必须是数字")).toStdString());
    return v;
}

// Both bounds are inclusive and independent: "10" and "20" keep 10 and 20, "10" alone keeps
// everything from 10 up, and two blank texts add no condition. A text that is not a number throws,
// and the field name passed in appears in the message.
void addRange(core::SqlCondition& where, const QString& column, const QString& min, const QString& max,
              const QString& field) {
    if (!min.trimmed().isEmpty()) {
        const QString p = core::NewSqlParamName();
        where += core::SqlCondition{QStringLiteral(" and %1>=:%2").arg(column, p), {{p, number(min, field)}}};
    }
    if (!max.trimmed().isEmpty()) {
        const QString p = core::NewSqlParamName();
        where += core::SqlCondition{QStringLiteral(" and %1<=:%2").arg(column, p), {{p, number(max, field)}}};
    }
}

// A new parameter name is taken for every condition, so the same column can be tested twice in one
// statement, as the from and to dates are, without one value replacing the other. The operator is
// pasted in as SQL text and must be a literal of this code; the value is bound.
core::SqlCondition equals(const QString& column, const QVariant& value,
                          const QString& op = QStringLiteral("=")) {
    const QString p = core::NewSqlParamName();
    return {QStringLiteral(" and %1%2:%3").arg(column, op, p), {{p, value}}};
}

// Text criteria go through the matching mode the user chose for the whole query, unlike equals,
// which compares the full value. The callers test for blank text first.
core::SqlCondition match(const HistoryCriteria& c, const QString& column, const QString& value) {
    return core::BuildMatchCondition(column, value, c.queryType, QStringLiteral("0"));
}

} // namespace

// The kind is the position in kKinds, so rows there may not be reordered or inserted without
// changing the kind constants. The caption, table and ctype helpers all come through here, so a
// number outside the table throws instead of reading past its end.
const HistoryKind& HistoryKindOf(int kind) {
    if (kind < 0 || kind >= kHistoryKindCount)
        throw std::out_of_range("history kind");
    return kKinds[kind];
}

// The captions are stored as UTF-8 bytes; another decoding would garble the Chinese text.
QString HistoryKindCaption(int kind) {
    return QString::fromUtf8(HistoryKindOf(kind).caption);
}

// Lines live in two tables only: purchases, their returns, report orders, transfers and the
// purchase-side cancellations in wq_loadmemo, all other kinds, rentals included, in wq_sellmemo.
// Within a table the ctype separates the kinds.
QString HistoryLineTable(int kind) {
    return HistoryKindOf(kind).purchaseSide ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
}

// An empty name means that the kind has no header, which is so for rentals. Callers must test for
// it before they build a join or an update from the result.
QString HistoryHeaderTable(int kind) {
    const HistoryKind& k = HistoryKindOf(kind);
    if (!k.hasHeader)
        return {};
    return k.purchaseSide ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
}

// Every criterion is optional: a blank text or an unset optional adds no condition. Column
// prefixes are fixed throughout: a is the line, b the partner, c the stock, d the header and e the
// book. The code that later decides which joins the sorting needs reads these prefixes back from
// the text, so a new condition must use them.
HistorySql BuildHistorySql(const HistoryCriteria& c) {
    const HistoryKind& k = HistoryKindOf(c.kind);
    const bool rental = !k.hasHeader;
    // Netting exists for purchases and sales alone; for other kinds the flag is ignored. All later
    // code tests this combined value, not c.withReturns.
    const bool withReturns = c.withReturns && (c.kind == kKindPurchase || c.kind == kKindSales);
    const QString ctype = kindCtype(c.kind);
    const QString back = c.kind == kKindPurchase ? QStringLiteral("B") : QStringLiteral("C");
    const core::RunState& g = core::G();

    // Return lines count against the chosen kind when they are taken along.
    auto signedValue = [&](const QString& col) {
        return withReturns ? QStringLiteral("iif(a.ctype=:h_back,-a.%1,a.%1)").arg(col)
                           : QStringLiteral("a.") + col;
    };
    // On a sales return the sign is turned round. With returns netted, a sale with money_s 100 and
    // exch_rate 70 gives 30, and a return with 40 and 28 gives 28-40=-12, so the two sum to 18.
    const QString profitOwn = c.kind == kKindSalesBack ? QStringLiteral("a.exch_rate-a.money_s")
                                                       : QStringLiteral("a.money_s-a.exch_rate");
    const QString profit =
        withReturns ? QStringLiteral("iif(a.ctype=:h_back,a.exch_rate-a.money_s,a.money_s-a.exch_rate)")
                    : profitOwn;

    QString select = QStringLiteral("select ");
    // Both branches deliver a column named sell_num, so the reader of the list needs no case for
    // the kind.
    select +=
        c.kind == kKindPurchase ? QStringLiteral("a.sell_num,") : QStringLiteral("a.originnumber sell_num,");
    // A rental has no header row to read, so blanks of fixed width, and the line's own sts_time,
    // stand in under the same names. The column set and its order stay equal for all kinds.
    if (rental)
        select += QStringLiteral(
            "cast('' as varchar(60)) orderremark,cast('' as varchar(20)) order_respno,"
            "a.sts_time order_ststime,cast('' as varchar(120)) order_add_mesg,"
            "cast('' as varchar(60)) order_add_mesg1,cast('' as varchar(60)) order_add_mesg2,");
    else
        select += QStringLiteral(
            "d.remark orderremark,d.resp_no order_respno,d.sts_time order_ststime,"
            "d.add_mesg order_add_mesg,d.add_mesg1 order_add_mesg1,d.add_mesg2 order_add_mesg2,");
    // With returns netted, a sale of 5 and a return of 2 show as 5 and -2, so the totals, built
    // from the same expressions, agree with the rows listed.
    select += signedValue(QStringLiteral("money_m")) + QStringLiteral(" money_m,") +
              signedValue(QStringLiteral("money_s")) + QStringLiteral(" money_s,") +
              signedValue(QStringLiteral("book_num")) + QStringLiteral(" book_num,") + profit +
              QStringLiteral(" exch_rate,");
    // sele_sts is a constant '0' on each row, not a stored column, and this is why HistorySortKey
    // gives no key for it.
    select += QStringLiteral(
        "a.resp_no,a.sel_sts,a.in_mode,a.lib_position,a.publish,a.order_no,a.lib_no,a.pack,a.pack_num,a.seq_"
        "no,"
        "a.book_id,a.remark,a.add_mesg,a.isbn,a.book_name,a.price,a.price*a.discount discount_price,c.lib,"
        "a.tempnumber,a.originnumber,a.discount,a.store_no,a.trans_flag,a.client_id,b.name,b.cclass,"
        "b.member_class,b.department,b.ff_man,b.bank,b.bank_name,b.blurb,b.zz_money,b.bank_no,b.busiman,b."
        "money,"
        "b.web,b.dg_no,a.sts,a.sts_time,a.ctype,a.trans_time,cast('0' as char(1)) sele_sts,e.name "
        "lib_bookname,"
        "e.price lib_price,e.self_no,e.author,e.publish_date,e.self_class,e.in_discount,e.pub_time");

    // The inner tables come first and the line table last, because the outer joins appended later
    // refer to a.
    QString bare = QStringLiteral(" from wq_client b,");
    if (!rental)
        bare += HistoryHeaderTable(c.kind) + QStringLiteral(" d,");
    bare += HistoryLineTable(c.kind) + QStringLiteral(" a");
    // With MULTIBOOKIDTYPE "0" the store is part of the match as well as the id; without it one
    // book could match rows of several stores and repeat the line.
    QString bookJoin = QStringLiteral(" LEFT JOIN wq_bookinfo e on a.book_id=e.id");
    if (g.MULTIBOOKIDTYPE == u"0")
        bookJoin += QStringLiteral(" and a.store_no=e.store_no");
    // An outer join, so a line whose book has no stock row in that warehouse is still listed, with
    // an empty stock.
    const QString stockJoin = QStringLiteral(
        " LEFT JOIN wq_libup c on c.store_no=a.store_no and c.book_id=a.book_id and c.lib_no=a.lib_no");
    const QString from = bare + bookJoin + stockJoin;
    // The totals join the book and the stock only for a criterion that asks them: both are outer
    // joins on a key and add no rows.
    const bool asksBook = !c.selfClass.trimmed().isEmpty() || !c.busiClass.trimmed().isEmpty() ||
                          (c.bookId.trimmed().isEmpty() && !c.selfNo.trimmed().isEmpty());
    // This and asksBook must name each criterion that puts a c. or e. column into the where clause
    // below. A new one left out here would make the totals refer to a table they do not join.
    const bool asksStock = !c.libMin.trimmed().isEmpty() || !c.libMax.trimmed().isEmpty();
    const QString totalsFrom = bare + (asksBook ? bookJoin : QString()) + (asksStock ? stockJoin : QString());

    // This text and the store condition after it must stay first and agree word for word with
    // clientJoin below. The shortcut of sorting the lines alone recognises them by comparing the
    // start of the clause.
    core::SqlCondition where{QStringLiteral(" where a.client_id=b.id"), {}};
    if (g.MTICLIENTIDTYPE == u"0")
        where += QStringLiteral(" and a.store_no=b.store_no");
    // h_back is also used in the select expressions, so one bound value serves the sign, the
    // profit and this filter.
    if (withReturns)
        where += core::SqlCondition{QStringLiteral(" and a.ctype in (:h_ctype,:h_back)"),
                                    {{QStringLiteral("h_ctype"), ctype}, {QStringLiteral("h_back"), back}}};
    else
        where +=
            core::SqlCondition{QStringLiteral(" and a.ctype=:h_ctype"), {{QStringLiteral("h_ctype"), ctype}}};
    // headerJoin below repeats this text exactly, since it is cut out again by comparison.
    if (!rental)
        where += QStringLiteral(" and d.store_no=a.store_no and d.order_no=a.order_no");

    // 1-3: store and order numbers.
    if (c.oneStore)
        where += equals(QStringLiteral("a.store_no"), c.storeNo);
    // Several numbers may be given, separated by blanks. simplified() reduces runs of blanks to
    // one, so "A1   A2" gives two list items and no empty one between them.
    const QString orderNo = c.orderNo.trimmed();
    if (orderNo.contains(QLatin1Char(' '))) {
        const core::SqlCondition list = core::BuildQuotedList(orderNo.simplified(), QStringLiteral(" "));
        where += core::SqlCondition{QStringLiteral(" and a.order_no in (") + list.text + QStringLiteral(")"),
                                    list.params};
    } else if (!orderNo.isEmpty()) {
        where += equals(QStringLiteral("a.order_no"), orderNo);
    }
    // These bounds are added to the number or list above, not used in its place, so all of them
    // must hold for a line.
    if (!c.orderNoMin.trimmed().isEmpty())
        where += equals(QStringLiteral("a.order_no"), c.orderNoMin.trimmed(), QStringLiteral(">="));
    if (!c.orderNoMax.trimmed().isEmpty())
        where += equals(QStringLiteral("a.order_no"), c.orderNoMax.trimmed(), QStringLiteral("<="));
    // 4-6: partner or member.
    if (c.kind == kKindRetail) {
        where += QStringLiteral(" and a.client_id=1");
        // Retail lines all belong to client 1, so the member is found by the number on the header.
        // Without a matching mode the number must be equal.
        if (!c.memberNo.trimmed().isEmpty()) {
            if (c.queryType.trimmed().isEmpty())
                where += equals(QStringLiteral("d.client_ono"), c.memberNo.trimmed());
            else
                where += match(c, QStringLiteral("d.client_ono"), c.memberNo);
        }
    } else if (rental) {
        // For a rental an id of 0 or less means no choice, while the other kinds rely on the tick
        // and take the id as it is.
        if (c.clientId > 0)
            where += equals(QStringLiteral("a.client_id"), c.clientId);
    } else if (c.partnerTicked) {
        where += equals(QStringLiteral("a.client_id"), c.clientId);
    }
    // 7-10: unpaid, wholesale, warehouses. The rental lines have no header to ask.
    if (!rental && c.unpaidZero)
        where += QStringLiteral(" and d.money_no=0");
    if (!rental && c.unpaidNotZero)
        where += QStringLiteral(" and d.money_no<>0");
    // Sales and retail share ctype S; client 1 marks the retail lines, so excluding it leaves
    // wholesale.
    if (c.kind == kKindSales && c.wholesaleOnly)
        where += QStringLiteral(" and a.client_id<>1");
    if (c.libNo)
        where += equals(QStringLiteral("a.lib_no"), *c.libNo);
    // On a transfer line lib_no holds one warehouse and tempnumber the one it leaves, so both
    // filters can apply together.
    if (c.kind == kKindTransfer && c.outLibNo)
        where += equals(QStringLiteral("a.tempnumber"), *c.outLibNo);
    // 11-20: the partner's and the book's classes.
    if (!c.clientNameLike.trimmed().isEmpty())
        where += match(c, QStringLiteral("b.name"), c.clientNameLike);
    if (!c.department.trimmed().isEmpty())
        where += equals(QStringLiteral("b.department"), c.department.trimmed());
    if (!c.memberClass.trimmed().isEmpty())
        where += equals(QStringLiteral("b.member_class"), c.memberClass.trimmed());
    if (!c.ffMan.trimmed().isEmpty())
        where += match(c, QStringLiteral("b.ff_man"), c.ffMan);
    if (!c.busiman.trimmed().isEmpty())
        where += match(c, QStringLiteral("b.busiman"), c.busiman);
    if (!c.clientClass.trimmed().isEmpty())
        where += equals(QStringLiteral("b.cclass"), c.clientClass.trimmed());
    if (!c.selfClass.trimmed().isEmpty())
        where += equals(QStringLiteral("e.self_class"), c.selfClass.trimmed());
    if (!c.busiClass.trimmed().isEmpty())
        where += equals(QStringLiteral("e.busi_class"), c.busiClass.trimmed());
    // Several provinces separated by blanks are compared exactly; a single one follows the chosen
    // matching mode.
    const QString province = c.province.trimmed();
    if (province.contains(QLatin1Char(' '))) {
        const core::SqlCondition list = core::BuildQuotedList(province.simplified(), QStringLiteral(" "));
        where += core::SqlCondition{QStringLiteral(" and b.province in (") + list.text + QStringLiteral(")"),
                                    list.params};
    } else if (!province.isEmpty()) {
        where += match(c, QStringLiteral("b.province"), province);
    }
    if (!c.city.trimmed().isEmpty())
        where += equals(QStringLiteral("b.city"), c.city.trimmed());
    if (c.numNotZero)
        where += QStringLiteral(" and a.book_num<>0");
    // Only report and customer orders are compared with their first quantity; for the other kinds
    // the flag has no effect.
    if (c.numNotOrigin && (c.kind == kKindReport || c.kind == kKindCustomerOrder))
        where += QStringLiteral(" and a.book_num<>a.originnumber");
    if (c.packNumNotZero)
        where += QStringLiteral(" and a.pack_num<>0");
    // notStatus only reverses a chosen status. Without one it adds nothing.
    if (c.lineStatus)
        where += equals(QStringLiteral("a.sts"), *c.lineStatus,
                        c.notStatus ? QStringLiteral("<>") : QStringLiteral("="));
    // The period includes its start and excludes its end: 1 March 00:00 to 1 April 00:00 takes all
    // of March, up to the last fraction of a second, and nothing of 1 April.
    if (c.from)
        where += equals(QStringLiteral("a.sts_time"), *c.from, QStringLiteral(">="));
    if (c.to)
        where += equals(QStringLiteral("a.sts_time"), *c.to, QStringLiteral("<"));
    if (!c.inMode.trimmed().isEmpty())
        where += match(c, QStringLiteral("a.in_mode"), c.inMode);
    // 27-31: the book id overrides the book texts.
    if (!c.bookId.trimmed().isEmpty()) {
        // An id that is not a whole number throws, where dropping the condition would list every
        // book.
        bool ok = false;
        const int id = c.bookId.trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument("书目编号必须是数字");
        where += equals(QStringLiteral("a.book_id"), id);
    } else {
        // The ISBN is turned to upper case so that a typed check digit x finds X.
        if (!c.isbn.trimmed().isEmpty())
            where += match(c, QStringLiteral("a.isbn"), c.isbn.toUpper());
        if (!c.name.trimmed().isEmpty())
            where += match(c, QStringLiteral("a.book_name"), c.name);
        if (!c.selfNo.trimmed().isEmpty())
            where += match(c, QStringLiteral("e.self_no"), c.selfNo);
        if (!c.publish.trimmed().isEmpty()) {
            // Excluding a publisher compares the full name, whatever the matching mode is.
            if (c.notPublish)
                where += equals(QStringLiteral("a.publish"), c.publish.trimmed(), QStringLiteral("<>"));
            else
                where += match(c, QStringLiteral("a.publish"), c.publish);
        }
    }
    // Limits the list to partners whose salesman field contains the current operator's name. The
    // field may hold more than that name, hence the wildcard on both sides.
    if (g.ONLYSELFMANORDER == u"1")
        where += core::SqlCondition{
            QStringLiteral(" and b.salesman like :h_man"),
            {{QStringLiteral("h_man"), QLatin1Char('%') + g.Gs_Operator + QLatin1Char('%')}}};
    // A lone * asks for lines without a position, stored either as an empty text or as null, so
    // both are tested.
    const QString pos = c.libPosition.trimmed();
    if (pos == u"*")
        where += QStringLiteral(" and (a.lib_position='' or a.lib_position is null)");
    else if (!pos.isEmpty())
        where += equals(QStringLiteral("a.lib_position"), pos);
    if (!c.respNo.trimmed().isEmpty())
        where += equals(QStringLiteral("a.resp_no"), c.respNo.trimmed());
    if (!rental && !c.operatorName.trimmed().isEmpty())
        where += equals(QStringLiteral("d.operator"), c.operatorName.trimmed());
    if (!rental && !c.salesman.trimmed().isEmpty())
        where += equals(QStringLiteral("d.salesman"), c.salesman.trimmed());
    if (!rental && !c.orderRemark.trimmed().isEmpty())
        where += match(c, QStringLiteral("d.remark"), c.orderRemark);
    // These two phrases are the only values that filter; any other text leaves the remarks
    // unrestricted.
    if (c.remarkFilter == u"备注不为空")
        where += QStringLiteral(" and a.remark<>'' and a.remark is not null");
    else if (c.remarkFilter == u"备注为空")
        where += QStringLiteral(" and (a.remark='' or a.remark is null)");
    // A customer order line keeps the number of its report order in resp_no, so the person is
    // looked up among the operators of report orders, ctype X, in wq_loading. The store is
    // compared even when the list itself is not limited to one store.
    if (c.kind == kKindCustomerOrder && !c.baoMan.trimmed().isEmpty()) {
        core::SqlCondition sub{
            QStringLiteral(" and a.resp_no in (select x.order_no from wq_loading x where x.store_no=:h_bstore"
                           " and x.ctype='X' and x.operator=:h_bman"),
            {{QStringLiteral("h_bstore"), c.storeNo}, {QStringLiteral("h_bman"), c.baoMan.trimmed()}}};
        // The period is applied a second time, to the date of the report order itself. The closing
        // bracket must come after both dates.
        if (c.from)
            sub += equals(QStringLiteral("x.order_date"), *c.from, QStringLiteral(">="));
        if (c.to)
            sub += equals(QStringLiteral("x.order_date"), *c.to, QStringLiteral("<"));
        sub += QStringLiteral(")");
        where += sub;
    }
    // From here on the conditions on d are guarded by the rental test, as a rental statement has
    // no table d and would fail.
    if (!rental && c.modeId)
        where += equals(QStringLiteral("d.mode_id"), *c.modeId);
    if (!rental && c.orderStatus)
        where += equals(QStringLiteral("d.sts"), *c.orderStatus);
    if (!rental && c.kind != kKindRetail && !c.sentMode.trimmed().isEmpty())
        where += equals(QStringLiteral("d.sent_mode"), c.sentMode.trimmed());
    // Rentals have no header date, so their limit is tested on the line's trans_time.
    const QString limitColumn = rental ? QStringLiteral("a.trans_time") : QStringLiteral("d.to_date");
    if (c.limitFrom)
        where += equals(limitColumn, *c.limitFrom, QStringLiteral(">="));
    if (c.limitTo)
        where += equals(limitColumn, *c.limitTo, QStringLiteral("<"));
    // A malformed bound in any of these ranges throws, so no statement is returned at all.
    addRange(where, QStringLiteral("a.discount"), c.discountMin, c.discountMax, QStringLiteral("折扣"));
    addRange(where, QStringLiteral("a.price"), c.priceMin, c.priceMax, QStringLiteral("单价"));
    addRange(where, QStringLiteral("a.book_num"), c.numMin, c.numMax, QStringLiteral("数量"));
    addRange(where, QStringLiteral("a.seq_no"), c.seqMin, c.seqMax, QStringLiteral("序号"));
    // A line without a stock row has a null here and fails either bound, so asking for stock from
    // 0 up leaves it out.
    addRange(where, QStringLiteral("c.lib"), c.libMin, c.libMax, QStringLiteral("库存"));
    if (!c.lineRemark.trimmed().isEmpty())
        where += match(c, QStringLiteral("a.remark"), c.lineRemark);
    if (!c.addMesg.trimmed().isEmpty())
        where += match(c, QStringLiteral("a.add_mesg"), c.addMesg);

    if (withReturns)
        where.params.insert(QStringLiteral("h_back"), back);

    // The lines' keys are sorted on their own, narrow, and the wide columns of the five tables
    // are read for the rows fetched only: sorting every line of the period with all its columns
    // costs seconds. The outer joins keep the sorted keys as the driving stream, in their order;
    // each table is found by the key the inner statement matched, so every row comes once, as in
    // the join it stands for.
    // The list's aliases a sort may name, selected under the same name beside the keys.
    const std::pair<const char*, QString> sortAliases[] = {
        {"orderremark", rental ? QStringLiteral("cast('' as varchar(60))") : QStringLiteral("d.remark")},
        {"order_respno", rental ? QStringLiteral("cast('' as varchar(20))") : QStringLiteral("d.resp_no")},
        {"order_ststime", rental ? QStringLiteral("a.sts_time") : QStringLiteral("d.sts_time")},
        {"order_add_mesg",
         rental ? QStringLiteral("cast('' as varchar(120))") : QStringLiteral("d.add_mesg")},
        {"order_add_mesg1",
         rental ? QStringLiteral("cast('' as varchar(60))") : QStringLiteral("d.add_mesg1")},
        {"order_add_mesg2",
         rental ? QStringLiteral("cast('' as varchar(60))") : QStringLiteral("d.add_mesg2")},
        {"lib_bookname", QStringLiteral("e.name")},
        {"lib_price", QStringLiteral("e.price")}};
    // Lower case makes the searches below independent of how the sort was written.
    const QString sortText = c.orderBy.toLower();
    // The search is by plain text and may find more than needed. That costs an extra outer join on
    // a key and changes no rows.
    bool keysBook = asksBook || sortText.contains(QStringLiteral("e."));
    const bool keysStock = asksStock || sortText.contains(QStringLiteral("c."));
    QString sortColumns;
    // A name contained in another is found too: a sort by order_add_mesg1 also selects
    // order_add_mesg. The additional column does no harm, because the outer statement does not
    // read it.
    for (const auto& [alias, expression] : sortAliases) {
        if (!sortText.contains(QLatin1String(alias)))
            continue;
        sortColumns += u',' + expression + u' ' + QLatin1String(alias);
        keysBook = keysBook || expression.startsWith(QStringLiteral("e."));
    }
    // With partners kept per store, a line has at most one partner and one header, found by their
    // keys: when no condition or sort names them, the lines are sorted alone and the lines
    // without partner or header are left out after the sort, for the rows fetched only.
    const QString clientJoin = QStringLiteral(" where a.client_id=b.id and a.store_no=b.store_no and ");
    const QString headerJoin = QStringLiteral(" and d.store_no=a.store_no and d.order_no=a.order_no");
    QString linesWhere = where.text;
    // Without the store in the partner match the clause starts differently, and the shortcut is
    // not taken.
    bool linesAlone = g.MTICLIENTIDTYPE == u"0" && linesWhere.startsWith(clientJoin);
    if (linesAlone) {
        // The joins to partner and header are removed from a copy. If the test below then finds
        // another use of them, the copy is dropped and where.text is used unchanged.
        linesWhere.replace(0, clientJoin.size(), QStringLiteral(" where "));
        linesWhere.remove(headerJoin);
        // Looks for b or d as a whole prefix: "b.name" and ",d.remark" match, while the b at the
        // end of "lib." does not, as a letter stands before it.
        static const QRegularExpression partnerOrHeader(QStringLiteral("(^|[^A-Za-z0-9_])[bdBD]\\."));
        linesAlone = !(linesWhere + u' ' + sortText + sortColumns).contains(partnerOrHeader);
    }
    // Store, order and sequence number identify a line again outside. The partner's store is
    // carried along too; when the lines are sorted alone it equals the line's store, which the
    // removed join would have required.
    const QString lineKeys = QStringLiteral("select a.store_no k_store,a.order_no k_order,a.seq_no k_seq,") +
                             (linesAlone ? QStringLiteral("a.store_no") : QStringLiteral("b.store_no")) +
                             QStringLiteral(" k_client_store") + sortColumns +
                             (keysBook ? QStringLiteral(",e.store_no k_book_store") : QString());
    // The book and stock joins are placed in the sorted statement only when a condition or the
    // sort reads them.
    const QString keysTables = (keysBook ? bookJoin : QString()) + (keysStock ? stockJoin : QString());
    const QString keysFrom =
        (linesAlone ? QStringLiteral(" from ") + HistoryLineTable(c.kind) + QStringLiteral(" a") : bare) +
        keysTables;
    // The outer statement gives the full tables the same letters as the inner one, so the column
    // list in select fits without change.
    QString joined =
        QStringLiteral(") k LEFT JOIN ") + HistoryLineTable(c.kind) +
        QStringLiteral(" a on a.store_no=k.k_store and a.order_no=k.k_order and a.seq_no=k.k_seq"
                       " LEFT JOIN wq_client b on b.store_no=k.k_client_store and b.id=a.client_id");
    if (!rental)
        joined += QStringLiteral(" LEFT JOIN ") + HistoryHeaderTable(c.kind) +
                  QStringLiteral(" d on d.store_no=a.store_no and d.order_no=a.order_no");
    // If the book was already joined inside, its store is taken from the keys, so the same book
    // row is found again. A null there, for a line without a book row, finds none and leaves the
    // book columns empty.
    joined += keysBook
                  ? QStringLiteral(" LEFT JOIN wq_bookinfo e on e.store_no=k.k_book_store and e.id=a.book_id")
                  : bookJoin;
    joined += stockJoin;
    // Restores the effect of the inner joins that were taken out: a line without partner, or
    // without header where the kind has one, is dropped here.
    if (linesAlone)
        joined += rental ? QStringLiteral(" where b.id is not null")
                         : QStringLiteral(" where b.id is not null and d.order_no is not null");
    // The pieces must stay in this order: columns, opening bracket, keys, conditions, sort, then
    // joined, which begins with the closing bracket. orderBy may not be empty, or the text would
    // read "order by )".
    HistorySql out;
    out.list = core::SqlCondition{select + QStringLiteral(" from (") + lineKeys + keysFrom, {}} +
               core::SqlCondition{linesAlone ? linesWhere : where.text, where.params};
    out.list += QStringLiteral(" order by ") + c.orderBy + joined;
    // The label count divides as decimals and leaves out lines without a pack size, where the
    // division would fail the whole statement.
    // A rental line's fee is its money_s, not price × quantity × discount: the rental 租金 total
    // sums the fees.
    const QString num = signedValue(QStringLiteral("book_num"));
    // Without matching lines the sums come back as null, not 0. money_ds multiplies price,
    // discount and quantity, so 20 × 0.75 × 4 gives 60; label_num turns 25 copies in packs of 10
    // into 2.5.
    const QString totals =
        QStringLiteral(
            "select sum(%1) book_num,sum(%2) money_m,sum(%3) money_s,sum(%5) money_ds,"
            "sum(%4) profit,sum(iif(a.pack_num<>0,cast(%1 as double precision)/a.pack_num,0)) label_num")
            .arg(num, signedValue(QStringLiteral("money_m")), signedValue(QStringLiteral("money_s")), profit,
                 rental ? QStringLiteral("a.money_s") : QStringLiteral("a.price*a.discount*") + num);
    // Uses the original where clause with its joins, not the shortened copy, because here partner
    // and header are joined directly.
    out.totals = core::SqlCondition{totals + totalsFrom, {}} + where;
    return out;
}

// Turns a grid column into a term that the inner statement of BuildHistorySql can sort by. "lib"
// gives "c.lib", "book_name" gives "a.book_name", and "lib_price" stays bare because it is an
// alias. A blank field gives an empty result, which the caller must not use as a sort. The prefix
// also decides which tables are joined before sorting, so a b. term prevents sorting the lines
// alone.
QString HistorySortKey(const QString& field) {
    const QString f = field.trimmed().toLower();
    if (f == u"sele_sts" || f.isEmpty())
        return {};
    if (f == u"name" || f == u"member_class" || f == u"department" || f == u"ff_man" || f == u"busiman")
        return QStringLiteral("b.") + f;
    if (f == u"lib")
        return QStringLiteral("c.lib");
    // The grid shows the status as a word, but the sort goes by the stored key.
    if (f == u"sts_dict")
        return QStringLiteral("a.sts");
    if (f == u"self_no" || f == u"author" || f == u"self_class" || f == u"publish_date" ||
        f == u"in_discount")
        return QStringLiteral("e.") + f;
    // A computed column that is not among the selected aliases, so its expression has to be
    // repeated.
    if (f == u"discount_price")
        return QStringLiteral("a.price*a.discount");
    // The header columns sort by their header source; they are aliased in the list.
    if (f == u"orderremark" || f == u"order_respno" || f == u"order_ststime" || f == u"order_add_mesg" ||
        f == u"order_add_mesg1" || f == u"order_add_mesg2" || f == u"lib_bookname" || f == u"lib_price")
        return f;
    return QStringLiteral("a.") + f;
}

// --- edits -------------------------------------------------------------------------------------

namespace {

// The header of every order whose lines an edit changed: an order window holding it then
// refuses to write its own copy back.
void stampHeader(db::Connection& conn, int kind, const QString& storeNo, const QString& orderNo) {
    // Call this inside the transaction that changes the lines, so that no other session sees
    // changed lines under an old stamp.
    const QString header = HistoryHeaderTable(kind);
    if (header.isEmpty())
        return;
    conn.execSql(
        core::ReplaceServerTime(QStringLiteral("update ") + header +
                                    QStringLiteral(" set sts_time=:now where store_no=:s and order_no=:o"),
                                QStringLiteral(":now")),
        {{QStringLiteral("s"), storeNo}, {QStringLiteral("o"), orderNo}});
}

} // namespace

// Sets status, remark or both on the lines the scope reaches and returns how many lines changed,
// customer order lines included. An unset optional leaves its column as it is, while a remark that
// is set but empty clears the stored one.
int UpdateHistoryRemark(db::Connection& conn, int kind, const HistoryRow& line, EditScope scope,
                        bool bySelection, std::optional<QString> status, std::optional<QString> remark) {
    const bool rental = !HistoryKindOf(kind).hasHeader;
    // A rental line's sts is its loan state: only its remark changes.
    if (rental)
        status.reset();
    // Starting with trans_time keeps the statement valid when neither status nor remark follows,
    // and lets each later part begin with a comma.
    QString set = QStringLiteral(" set trans_time=:now");
    QVariantMap params{{QStringLiteral("s"), line.storeNo}, {QStringLiteral("o"), line.orderNo}};
    if (status) {
        set += QStringLiteral(",sts=:sts");
        params.insert(QStringLiteral("sts"), *status);
    }
    if (remark) {
        set += QStringLiteral(",remark=:rmk");
        params.insert(QStringLiteral("rmk"), *remark);
    }
    const QString table = HistoryLineTable(kind);
    db::Transaction tx(conn);
    int changed = 0;
    // The set text is shared by both tables, so the map passed in must hold sts and rmk whenever
    // they are set, besides the names in the condition. The server's clock is used, so times from
    // different workstations stay comparable.
    auto run = [&](const QString& tableName, const QString& cond, QVariantMap p) {
        return conn.execSql(core::ReplaceServerTime(QStringLiteral("update ") + tableName + set +
                                                        QStringLiteral(" where ") + cond,
                                                    QStringLiteral(":now")),
                            p);
    };
    QVariantMap p = params;
    p.insert(QStringLiteral("c"), line.ctype);
    // The widest scope is tested first: for a whole order the selection makes no difference.
    // Otherwise a selection changes one line by its sequence number, and without it all lines of
    // the order with the same book change.
    if (scope == EditScope::WholeOrder) {
        changed += run(table, QStringLiteral("store_no=:s and order_no=:o and ctype=:c"), p);
    } else if (bySelection) {
        p.insert(QStringLiteral("q"), line.seqNo);
        changed += run(table, QStringLiteral("store_no=:s and order_no=:o and seq_no=:q and ctype=:c"), p);
    } else {
        // The lines of a report order carry ctype X, whatever the ctype of the row the edit
        // started from.
        if (scope == EditScope::ReportOrder)
            p.insert(QStringLiteral("c"), QStringLiteral("X"));
        p.insert(QStringLiteral("b"), line.bookId);
        changed += run(table, QStringLiteral("store_no=:s and order_no=:o and book_id=:b and ctype=:c"), p);
    }
    stampHeader(conn, kind, line.storeNo, line.orderNo);
    if (scope == EditScope::ReportOrder) {
        // The customer orders placed through this report order, for the same book.
        QVariantMap y = params;
        // Built from the common parameters, not from p, since this condition names its ctype
        // directly and uses no :c or :q.
        y.insert(QStringLiteral("b"), line.bookId);
        const QString cond = QStringLiteral("store_no=:s and book_id=:b and ctype='Y' and resp_no=:o");
        // The order numbers are read to the end before the update runs on the same connection.
        // distinct gives each order once, so its header is stamped once however many lines it has.
        auto orders = conn.exec(QStringLiteral("select distinct order_no from wq_sellmemo where ") + cond, y);
        QStringList touched;
        while (orders.next())
            touched << orders.value(0).toString();
        changed += run(QStringLiteral("wq_sellmemo"), cond, y);
        for (const QString& o : touched)
            stampHeader(conn, kKindCustomerOrder, line.storeNo, o);
    }
    tx.commit();
    return changed;
}

// Writes one text column on a single line or on all lines of the order and returns the number of
// lines changed. The header is stamped even when that number is 0.
int UpdateHistoryField(db::Connection& conn, int kind, const HistoryRow& line, bool wholeOrder,
                       const QString& field, const QString& value) {
    // The field name becomes part of the statement and cannot be bound, so just these two columns
    // are accepted. The value is bound.
    if (field != u"add_mesg" && field != u"in_mode")
        throw std::invalid_argument("field");
    QVariantMap p{{QStringLiteral("v"), value},
                  {QStringLiteral("s"), line.storeNo},
                  {QStringLiteral("o"), line.orderNo},
                  {QStringLiteral("c"), line.ctype}};
    QString cond = QStringLiteral(" where store_no=:s and order_no=:o and ctype=:c");
    if (!wholeOrder) {
        // The book is compared along with the sequence number, so a line that meanwhile holds
        // another book is left alone.
        cond += QStringLiteral(" and book_id=:b and seq_no=:q");
        p.insert(QStringLiteral("b"), line.bookId);
        p.insert(QStringLiteral("q"), line.seqNo);
    }
    db::Transaction tx(conn);
    const int changed = conn.execSql(QStringLiteral("update ") + HistoryLineTable(kind) +
                                         QStringLiteral(" set ") + field + QStringLiteral("=:v") + cond,
                                     p);
    stampHeader(conn, kind, line.storeNo, line.orderNo);
    tx.commit();
    return changed;
}

// Removes one rental line and, if its copy is still out, puts that copy back into stock. Returns
// false when the line no longer exists; in that case nothing is committed.
bool DeleteRentalLine(db::Connection& conn, const HistoryRow& line) {
    const QVariantMap key{{QStringLiteral("s"), line.storeNo},
                          {QStringLiteral("o"), line.orderNo},
                          {QStringLiteral("q"), line.seqNo}};
    // The transaction must begin before the read: "with lock" holds the row until the transaction
    // ends, so another session cannot return the copy between this read and the delete.
    db::Transaction tx(conn);
    // The stored line, not the grid's copy: one returned meanwhile must not go back twice.
    auto q = conn.exec(QStringLiteral("select sts,book_id,lib_no from wq_sellmemo where store_no=:s and "
                                      "order_no=:o and seq_no=:q and ctype='R' with lock"),
                       key);
    if (!q.next())
        return false;
    // Trimmed because a fixed-width column comes back padded with blanks, which would make the
    // comparison fail.
    const QString sts = q.value(0).toString().trimmed();
    const int bookId = q.value(1).toInt();
    int libNo = q.value(2).toInt();
    // The copy comes back as a return brings it: to the default warehouse when the store no longer
    // has the one it left (its stock went with it, and a row there would bring it back).
    if (sts == u"6" && line.storeNo == core::G().Gs_StoreNo) {
        // binary_search needs the warehouse numbers in ascending order. The fallback is limited to
        // the store this program runs for; a line of another store keeps its own number.
        const std::vector<int> libs = core::StoreLibNosOn(conn, line.storeNo);
        if (!std::binary_search(libs.begin(), libs.end(), libNo))
            libNo = core::G().Gi_LibNo;
    }
    // One copy per rental line goes back, and only in status 6. Any other status deletes the line
    // without touching the stock.
    if (sts == u"6")
        core::UpdateLibOn(conn, line.storeNo, bookId, libNo, 1, QStringLiteral("+"), QString());
    const int deleted = conn.execSql(
        QStringLiteral(
            "delete from wq_sellmemo where store_no=:s and order_no=:o and seq_no=:q and ctype='R'"),
        key);
    // Leaves before the commit, so the increase in stock is not committed without the deletion
    // that justifies it.
    if (deleted != 1)
        return false;
    tx.commit();
    return true;
}

} // namespace stock
