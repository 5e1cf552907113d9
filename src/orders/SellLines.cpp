/*
 * Holds the rules for the lines of a sales-side order: how a new line is priced, how stored lines
 * are loaded and totalled, and how typed search conditions become SQL or a test on a grid row. A
 * book record and a snapshot of the settings, with an optional earlier sale, go into the pricing,
 * which applies its sources in a fixed order of precedence. Totals pass from the figures of each
 * row through LineTally's sums to the displayed values. Search conditions are checked once when
 * made, and both the database lookup and the row test rely on that check. The functions keep no
 * changing state of their own, but several read the global run state at the moment of the call.
 */
#include "orders/SellLines.h"

#include "core/DateFormat.h"
#include "core/NonBookPrice.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/TypedNumber.h"
#include "orders/LineAmounts.h"
#include "orders/OrderGridParts.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

namespace orders {

namespace {

// Trimmed, so that a stored value with stray blanks still equals the plain flags it is compared
// with.
QString conf(const QString& key, const QString& defaultValue) {
    return core::GetConfigValue(key, defaultValue).trimmed();
}

// Used for length limits, where 0 or less makes no sense: with a default of 80, the values "abc",
// "0" and "-5" all give 80.
int confInt(const QString& key, int defaultValue) {
    bool ok = false;
    const int v = conf(key, QString::number(defaultValue)).toInt(&ok);
    return ok && v > 0 ? v : defaultValue;
}

// A column that the query did not select gives empty text instead of an error, so records from
// differently built queries can be read by the same code.
QString text(const db::Dataset& q, const char* field) {
    const QString name = QLatin1String(field);
    return q.hasField(name) ? q.asString(name).trimmed() : QString();
}

// The fallback covers both a missing column and a null. A stored 0 is a real value and is returned
// as 0.
double number(const db::Dataset& q, const char* field, double fallback = 0) {
    const QString name = QLatin1String(field);
    return q.hasField(name) && !q.isNull(name) ? q.asFloat(name) : fallback;
}

} // namespace

// Takes a snapshot: a setting changed later has no effect on an object already read. The kind
// matters only for the two settings read under S and C; for other kinds those fields keep their
// initial values.
SellSettings SellSettings::Read(const QString& kind) {
    SellSettings s;
    s.OnlyUseOrderFilter = conf(QStringLiteral("ONLYUSEORDERFILTER"), QStringLiteral("1"));
    s.NoBookInSellCalPrice = conf(QStringLiteral("USENOBOOKINSELLCALPRICE"), QStringLiteral("0"));
    // The detail settings are read only when the special pricing is on. An empty class list
    // switches it off again, so PriceNewSellLine can rely on the one flag and need not test the
    // list.
    if (s.NoBookInSellCalPrice != u"0") {
        s.NoBookInSellPriceSel = conf(QStringLiteral("NOBOOKINSELLPRICESEL"), QStringLiteral("0"));
        s.NoBookInSellClass = conf(QStringLiteral("NOBOOKINSELLCLASS"), QString());
        bool ok = false;
        const double sell = conf(QStringLiteral("NOBOOKINSELLSELL"), QStringLiteral("1")).toDouble(&ok);
        // Text that is no number gives a factor of 1, which leaves the chosen base price
        // unchanged.
        s.NoBookInSellSell = ok ? sell : 1.0;
        if (s.NoBookInSellClass.isEmpty())
            s.NoBookInSellCalPrice = QStringLiteral("0");
    }
    s.SellDiscGetInDisc = conf(QStringLiteral("SELLDISCGETINDISC"), QStringLiteral("0"));
    s.OnlyAuthed = conf(QStringLiteral("ORDERCOVERTONLYAUTHED"), QStringLiteral("0"));
    s.FstOrderCalFlag = conf(QStringLiteral("ACCOUNT_FSTORDER"), QStringLiteral("0"));
    s.PrnSellAuto = conf(QStringLiteral("PRNSELLAUTO"), QStringLiteral("0"));
    s.SellQryInDisc = conf(QStringLiteral("SELLQRYINDISCOUNT"), QStringLiteral("0"));
    if (kind == u"S")
        s.RmkHead_NoCov = conf(QStringLiteral("RMKHEAD_NOCOV"), QString());
    if (kind == u"C")
        s.QryBackLastNum = conf(QStringLiteral("QRY_BACKLASTNUM"), QStringLiteral("0"));
    s.RmkLenOrder = confInt(QStringLiteral("RMKLEN_ORDER"), 80);
    s.MemoRmkLenOrder = confInt(QStringLiteral("MEMORMKLEN_ORDER"), 60);
    s.InModeLenOrder = confInt(QStringLiteral("INMODELEN_ORDER"), 20);
    return s;
}

// Accepts records from the book card, with id and name, as well as from order lines, with book_id
// and book_name. The card's column wins when both are present.
SellBook SellBook::FromRecord(const db::Dataset& q) {
    SellBook b;
    b.id = q.hasField(QStringLiteral("id")) ? q.asInteger(QStringLiteral("id"))
                                            : q.asInteger(QStringLiteral("book_id"));
    b.isbn = text(q, "isbn");
    b.self_no = text(q, "self_no");
    b.pub_time = text(q, "pub_time");
    b.issue_no = text(q, "issue_no");
    b.pub_no = text(q, "pub_no");
    b.name = q.hasField(QStringLiteral("name")) ? text(q, "name") : text(q, "book_name");
    b.publish = text(q, "publish");
    b.in_mode = text(q, "in_mode");
    b.author = text(q, "author");
    b.self_class = text(q, "self_class");
    b.media = text(q, "media");
    b.busi_class = text(q, "busi_class");
    if (q.hasField(QStringLiteral("publish_date")))
        b.publish_date = q.value(QStringLiteral("publish_date"));
    b.pack = int(number(q, "pack"));
    b.price = number(q, "price");
    b.in_price = number(q, "in_price");
    // A missing or null discount counts as 1, the full price. The usual fallback of 0 would make
    // the book free.
    b.discount = number(q, "discount", 1.0);
    b.in_discount = number(q, "in_discount", 1.0);
    b.libNo = int(number(q, "lib_no"));
    b.libPosition = text(q, "lib_position");
    if (q.hasField(QStringLiteral("lib")))
        b.lib = q.value(QStringLiteral("lib"));
    return b;
}

// Kind C uses the client's last sale whatever the settings say, kind S only when the setting is
// "1", and other kinds not at all. Without a client there is no history to look in.
bool UsesLastSale(const QString& kind, int clientId) {
    if (clientId <= 0)
        return false;
    if (kind == u"C")
        return true;
    return kind == u"S" && core::G().SELLIN_LASTDISCOUNT.trimmed() == u"1";
}

// The search goes through sale lines (ctype S) for returns too, so a return finds the price at
// which the client bought. No row means no earlier sale, and the caller gets nullopt, which
// PriceNewSellLine takes as nothing to apply.
std::optional<LastSale> FindLastSale(const QString& kind, const QString& storeNo, int bookId, int clientId) {
    QString sql =
        QStringLiteral("select price,discount from wq_sellmemo where store_no=:store_no and book_id=:book_id"
                       " and client_id=:client_id and ctype='S'");
    QVariantMap params{{QStringLiteral("store_no"), storeNo},
                       {QStringLiteral("book_id"), bookId},
                       {QStringLiteral("client_id"), clientId}};
    // Only sales are limited to recent history; a return may go back to a sale of any age. The
    // test is against "0", so an empty setting applies the limit as well.
    if (kind == u"S" && core::G().SYS_LASTDISCDAYSEL.trimmed() != u"0") {
        sql += QStringLiteral(" and sts_time>:sts_time");
        params.insert(QStringLiteral("sts_time"), core::G().Gd_LastDiscDate);
    }
    // Newest first, because only the first row is read.
    sql += QStringLiteral(" order by sts_time desc");
    db::Query q = core::MainDb().exec(sql, params);
    if (!q.next())
        return std::nullopt;
    return LastSale{q.value(0).toDouble(), q.value(1).toDouble()};
}

// Blank or unreadable text means no discount, a factor of 1. The sign matters to PriceNewSellLine,
// which may add the value to the purchase discount: "+0.05" gives 0.05 and "-0.05" stays negative.
double HeaderDiscountValue(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    if (t.isEmpty())
        return 1.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 1.0;
}

// Each step may overwrite the one before, so their order is the precedence: card or header
// discount, purchase discount plus header, class price, last sale, and finally the discount handed
// in. Moving a step changes which source wins.
SellPricing PriceNewSellLine(const SellBook& book, const SellSettings& settings, int clientId,
                             const QString& headerDiscountText, const std::optional<LastSale>& lastSale,
                             double handedDiscount) {
    SellPricing p;
    p.price = book.price;
    const double header = HeaderDiscountValue(headerDiscountText);
    // The card's discount is capped at 1, so a card with 1.2 sells at the full price. The header
    // value is taken as typed.
    if (core::G().BOOK_DISCOUNT.trimmed() != u"0")
        p.discount = std::min(book.discount, 1.0);
    else
        p.discount = header;
    // Here the header text is a margin on the purchase discount: 0.6 with "+0.05" gives 0.65, and
    // with "-0.1" gives 0.5. An empty header reads as 1 and fails the test, so it adds nothing;
    // the clamp keeps the result between 0 and 1.
    if (settings.SellDiscGetInDisc == u"1" && clientId > 0 && header < 1)
        p.discount = std::clamp(book.in_discount + header, 0.0, 1.0);
    // The flag also selects the class to test: "1" means self_class, another non-zero value
    // busi_class. For a matching class the price is a base times the factor, so a purchase price
    // of 20 with a factor of 1.5 gives 30.
    if (settings.NoBookInSellCalPrice != u"0") {
        const QString bookClass = settings.NoBookInSellCalPrice == u"1" ? book.self_class : book.busi_class;
        if (core::IsNoBookClass(settings.NoBookInSellClass, bookClass))
            p.price = (settings.NoBookInSellPriceSel == u"0" ? book.in_price : book.price) *
                      settings.NoBookInSellSell;
    }
    // The last discount always replaces the one worked out so far, but the last price only for
    // goods that are not 图书. A book last sold at 30 with 0.7 and now priced 35 is offered at 35
    // with 0.7; other goods go back to 30.
    if (lastSale) {
        p.discount = lastSale->discount;
        if (book.busi_class != u"图书")
            p.price = lastSale->price;
    }
    // Zero stands for no discount handed in, so a discount of exactly 0 cannot be passed this way.
    if (handedDiscount != 0)
        p.discount = handedDiscount;
    return p;
}

// The condition is put directly behind the join, so one that is not empty has to start with its
// own "and" and use the aliases a for the line and b for the book card. The join is an inner one:
// a line whose card no longer exists is not returned.
QString SellLinesSql(const QString& condition) {
    // The stored line keeps its own price, publisher and sale mode: an order opened again shows
    // what was sold, not what the book card says today.
    QString join = QStringLiteral("a.book_id=b.id");
    // With this setting the book id alone does not identify a card, so the store has to match too;
    // without it, a line could appear once for each store that uses the same id.
    if (core::G().MULTIBOOKIDTYPE.trimmed() == u"0")
        join += QStringLiteral(" and b.store_no=a.store_no");
    // The columns lib_no_old and discount_old repeat stored values under a second name, so they
    // stay available after the first has been edited. The card's own seq_no is returned as pub_no
    // because the name seq_no is taken by the line number.
    return QStringLiteral(
               "select a.seq_no,a.publish,a.book_name,a.price,a.lib_no,a.book_num,a.discount,a.tempnumber,"
               "a.originnumber,0 number_c,a.money_m,a.money_s,a.lib_position,a.isbn,b.self_no,b.author,"
               "b.self_class,a.price*a.discount discount_price,a.add_mesg,a.remark,a.in_mode,b.seq_no pub_no,"
               "b.publish_date,b.pub_time,b.media,a.pack_num,a.pack,a.book_id,'0' covstsnum,a.order_no,"
               "a.store_no,a.sts,a.trans_flag,a.trans_time,a.sts_time,a.client_id,a.ctype,a.exch_rate,"
               "a.resp_no,b.issue_no,a.lib_no lib_no_old,a.discount discount_old,b.in_discount "
               "from wq_sellmemo a, wq_bookinfo b where ") +
           join + QLatin1Char(' ') + condition + QStringLiteral(" order by a.seq_no");
}

void SetupSellLines(db::Dataset& lines) {
    lines.setObjectName(QStringLiteral("TQ_BookSInfo"));
    lines.setDisplayFormatter(QStringLiteral("price"), DecimalFormatter(2, 4));
    lines.setDisplayFormatter(QStringLiteral("discount"), DecimalFormatter(2, 6));
    lines.setDisplayFormatter(QStringLiteral("money_m"), DecimalFormatter(2, 2));
    lines.setDisplayFormatter(QStringLiteral("money_s"), DecimalFormatter(2, 2));
    lines.setDisplayFormatter(QStringLiteral("discount_price"), DecimalFormatter(2, 2));
}

// Works through all rows on each call and keeps nothing between calls. A closed dataset is treated
// like one without lines.
SellTotals ComputeSellTotals(const db::Dataset& lines, bool tempNumberIsQuantity) {
    LineTally::Sums sums;
    if (lines.isOpen())
        for (int r = 0; r < lines.recordCount(); ++r)
            LineTally::Count(sums, SellLineFigures(lines, r, tempNumberIsQuantity));
    return SellTotalsOf(sums);
}

// The flag changes only moneyS. For a line with book_num 10 and tempnumber 4, bookNum stays 10 and
// moneyM and storedMoneyS stay as stored, while moneyS is worked out again for 4 copies. A column
// the dataset lacks counts as 0 or empty.
LineFigures SellLineFigures(const db::Dataset& lines, int row, bool tempNumberIsQuantity) {
    const auto at = [&](const char* field) {
        const int f = lines.fieldIndex(QLatin1String(field));
        return f < 0 ? QVariant() : lines.valueAt(row, f);
    };
    LineFigures f;
    f.bookId = at("book_id").toInt();
    f.storeNo = at("store_no").toString().trimmed();
    const int num = at("book_num").toInt();
    const int q = tempNumberIsQuantity ? at("tempnumber").toInt() : num;
    f.bookNum = num;
    f.moneyM = at("money_m").toDouble();
    f.storedMoneyS = at("money_s").toDouble();
    f.moneyS = LineMoneyS(at("price").toDouble(), q, at("discount").toDouble());
    f.seqNo = at("seq_no").toInt();
    return f;
}

// The total to pay uses the recalculated money, but discount sum and average use the stored money,
// since moneyM is stored for the same quantity. With moneyM 200 and stored money 150 the sum is 50
// and the average 0.75. When moneyM is 0 the average keeps its initial value.
SellTotals SellTotalsOf(const LineTally::Sums& sums) {
    SellTotals t;
    t.agg_recnum = sums.rows;
    t.agg_booknum = int(sums.bookNum);
    t.agg_moneym = sums.moneyM;
    t.agg_moneys = sums.moneyS;
    t.agg_discountsum = sums.moneyM - sums.storedMoneyS;
    if (sums.moneyM != 0)
        t.agg_avediscount = sums.storedMoneyS / sums.moneyM;
    t.max_seq_no = sums.maxSeqNo;
    return t;
}

// Reads the part before the first slash: "12/30" gives 12. Empty text, "/30" and text that is no
// whole number give 0.
int WarehouseFigure(const QString& label) {
    const QString first = label.section(u'/', 0, 0).trimmed();
    return first.isEmpty() ? 0 : first.toInt();
}

// Gives the two numbers needed to judge a return. With latestOnly, only the newest sale line and
// the returns after it count: a last sale of 8 followed by returns of 3 gives 8 and 3, whatever
// went before. Otherwise the whole history of this client and book in the store is summed.
SoldReturned FindSoldReturned(const QString& storeNo, int bookId, int clientId, bool latestOnly) {
    const QVariantMap params{{QStringLiteral("store_no"), storeNo},
                             {QStringLiteral("book_id"), bookId},
                             {QStringLiteral("client_id"), clientId}};
    const QString base = QStringLiteral("from wq_sellmemo where store_no=:store_no and book_id=:book_id and "
                                        "client_id=:client_id and ctype=");
    db::Connection& dbc = core::MainDb();
    SoldReturned r;
    if (latestOnly) {
        db::Query q = dbc.exec(QStringLiteral("select book_num,sts_time ") + base +
                                   QStringLiteral("'S' order by sts_time desc"),
                               params);
        if (!q.next())
            return r; // nothing sold: every return is too many
        r.sold = q.value(0).toInt();
        QVariantMap after = params;
        // The time of the sale is the lower limit for the returns, so returns that belong to
        // earlier sales are left out. A sum over no rows is null in SQL and becomes 0 through
        // toInt.
        after.insert(QStringLiteral("sts_time"), q.value(1));
        r.returned = dbc.scalar(QStringLiteral("select sum(book_num) num_sum ") + base +
                                    QStringLiteral("'C' and sts_time>:sts_time"),
                                after)
                         .toInt();
        return r;
    }
    r.sold =
        dbc.scalar(QStringLiteral("select sum(book_num) num_sum ") + base + QStringLiteral("'S'"), params)
            .toInt();
    r.returned =
        dbc.scalar(QStringLiteral("select sum(book_num) num_sum ") + base + QStringLiteral("'C'"), params)
            .toInt();
    return r;
}

// --- 查书指定 ---

namespace {

bool isLikeSign(const QString& sign) {
    return sign == u"包含" || sign == u"左匹配" || sign == u"右匹配";
}

bool isNumberItem(const QString& item) {
    return item == u"单价" || item == u"库存";
}

bool isDateItem(const QString& item) {
    return item == u"录入日期";
}

// The title has two names, book_name in the order lines and name on the book card, hence the flag.
// An unknown item gives an empty name, which MakeQryCondition uses to refuse it.
QString columnOf(const QString& item, bool forFilter) {
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("出版社"), QStringLiteral("publish")},
        {QStringLiteral("ISBN"), QStringLiteral("isbn")},
        {QStringLiteral("自编号"), QStringLiteral("self_no")},
        {QStringLiteral("自定类别"), QStringLiteral("self_class")},
        {QStringLiteral("单价"), QStringLiteral("price")},
        {QStringLiteral("备注"), QStringLiteral("remark")},
        {QStringLiteral("其它信息"), QStringLiteral("add_mesg")},
        {QStringLiteral("购销方式"), QStringLiteral("in_mode")},
        {QStringLiteral("录入日期"), QStringLiteral("input_time")},
        {QStringLiteral("库存"), QStringLiteral("lib")}};
    if (item == u"书名")
        return forFilter ? QStringLiteral("book_name") : QStringLiteral("name");
    for (const auto& [name, column] : columns)
        if (name == item)
            return column;
    return {};
}

// Signs other than the three match words are SQL operators already and go into the statement
// unchanged.
QString sqlSign(const QString& sign) {
    return isLikeSign(sign) ? QStringLiteral("like") : sign;
}

// The last return stands for 右匹配 without testing for it, so call this only after isLikeSign has
// accepted the sign. For the value 红 the three signs give %红%, 红% and %红.
QString likePattern(const QString& sign, const QString& value) {
    if (sign == u"包含")
        return QLatin1Char('%') + value + QLatin1Char('%');
    if (sign == u"左匹配")
        return value + QLatin1Char('%');
    return QLatin1Char('%') + value;
}

// A day typed without a time stands for the whole of it: cards are stamped at any moment of the
// day, so "=" takes the day's first instant up to the next midnight and every other sign compares
// against the side of the day it names. Empty for a sign that names no side.
QString wholeDayCondition(const QString& column, const QString& sign, const QDate& day, QVariantMap& params) {
    enum Bound { Start, End };
    struct Side {
        const char* sign;
        const char* compare;
        Bound bound;
    };
    // "=" is ">=" the start and "<" the end; "<>" is "<" the start or ">=" the end.
    static const Side sides[] = {{"=", ">=", Start}, {"=", "<", End},  {">=", ">=", Start},
                                 {"<=", "<", End},   {">", ">=", End}, {"<", "<", Start},
                                 {"<>", "<", Start}, {"<>", ">=", End}};
    QStringList terms;
    for (const Side& side : sides) {
        if (sign != QLatin1String(side.sign))
            continue;
        // Each bound gets a new name because "=" and "<>" need two values for one column, and the
        // map is shared with the other conditions of the lookup.
        const QString param = core::NewSqlParamName();
        params.insert(param, side.bound == Start ? core::PeriodStart(day) : core::PeriodEnd(day));
        terms << column + u' ' + QLatin1String(side.compare) + QStringLiteral(" :") + param;
    }
    if (terms.isEmpty())
        return {};
    // The two halves of "<>" exclude each other, so they need "or". The brackets keep that "or"
    // from reaching into the conditions joined before and after it.
    const QString joined = terms.join(sign == u"<>" ? QStringLiteral(" or ") : QStringLiteral(" and "));
    return QStringLiteral(" and ") + (terms.size() > 1 ? u'(' + joined + u')' : joined);
}

} // namespace

// The condition is returned even when it is refused, so the caller has to look at error, which is
// empty on success. Each refusal returns before the SQL text is set. The forFilter flag decides
// which items are allowed: some exist only in the order lines, others only in the lookup.
QryCondition MakeQryCondition(const QString& item, const QString& sign, const QString& value, bool forFilter,
                              QString& error) {
    QryCondition c{item.trimmed(), sign.trimmed(), value.trimmed(), forFilter, {}};
    error.clear();
    if (c.item.isEmpty() || c.value.isEmpty() || c.sign.isEmpty()) {
        error = QStringLiteral("项目和值不能为空!");
        return c;
    }
    if (isLikeSign(c.sign) && c.item != u"书名" && c.item != u"备注" && c.item != u"其它信息") {
        error = QStringLiteral("选 包含/左匹配/右匹配 时，定位项目只能选 书名/备注/其它信息");
        return c;
    }
    if (forFilter && (c.item == u"录入日期" || c.item == u"库存")) {
        error = QStringLiteral("[录入日期]和[库存]无法筛选");
        return c;
    }
    if (!forFilter && (c.item == u"备注" || c.item == u"其它信息" || c.item == u"购销方式")) {
        error = QStringLiteral("备注/其它信息/购销方式不能做为查询条件，可以筛选");
        return c;
    }
    QString column = columnOf(c.item, forFilter);
    if (column.isEmpty()) {
        error = QStringLiteral("项目和值不能为空!");
        return c;
    }
    // A value the column cannot hold is refused here, naming the item, instead of failing the
    // lookup in the engine.
    if (isNumberItem(c.item)) {
        // Stock must be a whole number within 32 bits, while a price may be any finite number. The
        // detailed problem text is used only as a yes or no; the user sees the shorter message.
        const db::NumberRange range = c.item == u"库存" ? db::IntegerRange(32) : db::AnyFiniteNumber();
        if (!db::TypedNumberProblem(c.value, c.item, range).isEmpty()) {
            error = QStringLiteral("[%1]的值必须是数字").arg(c.item);
            return c;
        }
    }
    if (isDateItem(c.item) && !core::ParseDateTimeText(c.value).isValid()) {
        error = QStringLiteral("[%1]的值必须是日期").arg(c.item);
        return c;
    }
    // The lookup reads stock from the table with alias a and the rest from the book card b, so its
    // columns need a prefix. The grid filter works on plain field names.
    if (!forFilter)
        column = (c.item == u"库存" ? QStringLiteral("a.") : QStringLiteral("b.")) + column;
    if (isLikeSign(c.sign))
        c.text = column + QStringLiteral(" like '") + likePattern(c.sign, c.value) + QLatin1Char('\'');
    else if (isNumberItem(c.item))
        c.text = column + c.sign + c.value;
    else
        c.text = column + c.sign + QLatin1Char('\'') + c.value + QLatin1Char('\'');
    return c;
}

// Builds the statement again from item, sign and value with bound parameters and does not use the
// condition's ready text. Each piece starts with " and ", so the result can follow an existing
// where clause, and an empty list adds nothing.
core::SqlCondition QryLookupCondition(const QList<QryCondition>& conditions) {
    core::SqlCondition out;
    for (const QryCondition& c : conditions) {
        // Texts of the lines only (remark, extra text, sale mode) can filter the grid but find
        // no book.
        if (c.item == u"备注" || c.item == u"其它信息" || c.item == u"购销方式")
            continue;
        const QString column =
            (c.item == u"库存" ? QStringLiteral("a.") : QStringLiteral("b.")) + columnOf(c.item, false);
        // A colon shows that a time was typed, and then the exact moment is compared. Without one
        // the whole day is meant; if the sign names no side of the day, the empty answer leads on
        // to the plain comparison below.
        if (isDateItem(c.item) && !c.value.contains(u':')) {
            const QString day =
                wholeDayCondition(column, c.sign, core::ParseDateTimeText(c.value).date(), out.params);
            if (!day.isEmpty()) {
                out.text += day;
                continue;
            }
        }
        const QString param = core::NewSqlParamName();
        out.text += QStringLiteral(" and ") + column + QLatin1Char(' ') + sqlSign(c.sign) +
                    QStringLiteral(" :") + param;
        // The value is bound in the type of its column, so numbers and times are compared as such
        // and not as text.
        if (isLikeSign(c.sign))
            out.params.insert(param, likePattern(c.sign, c.value));
        else if (isNumberItem(c.item))
            out.params.insert(param, c.value.toDouble());
        else if (isDateItem(c.item))
            out.params.insert(param, core::ParseDateTimeText(c.value));
        else
            out.params.insert(param, c.value);
    }
    return out;
}

// All conditions have to hold, so an empty list matches each row. A condition whose column the
// dataset lacks is passed over and does not hide the line.
bool LineMatches(const db::Dataset& lines, int row, const QList<QryCondition>& conditions) {
    for (const QryCondition& c : conditions) {
        const int field = lines.fieldIndex(columnOf(c.item, true));
        if (field < 0)
            continue;
        const QVariant v = lines.valueAt(row, field);
        int cmp = 0;
        // The match words are tested directly on the trimmed text, with upper and lower case kept
        // apart, and need no comparison result.
        if (isLikeSign(c.sign)) {
            const QString s = v.toString().trimmed();
            const bool hit = c.sign == u"包含"     ? s.contains(c.value)
                             : c.sign == u"左匹配" ? s.startsWith(c.value)
                                                   : s.endsWith(c.value);
            if (!hit)
                return false;
            continue;
        }
        // Compared as numbers because text order would be wrong: "9" sorts after "10" as text but
        // is the smaller price.
        if (isNumberItem(c.item)) {
            const double a = v.toDouble(), b = c.value.toDouble();
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            cmp = QString::compare(v.toString().trimmed(), c.value);
        }
        const bool ok = c.sign == u"="    ? cmp == 0
                        : c.sign == u">=" ? cmp >= 0
                        : c.sign == u"<=" ? cmp <= 0
                        : c.sign == u"<>" ? cmp != 0
                                          : true;
        if (!ok)
            return false;
    }
    return true;
}

} // namespace orders
