// Routines on prices, order links and headers, costing, counters and print layouts.
#include "admin/MaintenanceRoutines.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "ui/Prompts.h"

#include <QHash>
#include <QSet>

namespace admin {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Gives a fresh map each time, so callers can add their own parameters without affecting one
// another.
QVariantMap StoreParam() {
    return {{QStringLiteral("store_no"), core::G().Gs_StoreNo}};
}

// The current store's book prices, by id (a missing book reads as 0 where they are compared).
QHash<int, double> Prices(db::Connection& c, const QString& sql) {
    // The SQL must select id first and price second, and can name no parameter but :store_no. A
    // null price reads as 0.
    QHash<int, double> prices;
    db::Query q = c.exec(sql, StoreParam());
    while (q.next())
        prices.insert(q.value(0).toInt(), q.value(1).toDouble());
    return prices;
}

const QString kCurrentStorePrices =
    QStringLiteral("select id, price from wq_bookinfo where store_no=:store_no");

// Marks the current store's books of ids with sts '6' on c, in one transaction of its own.
void MarkPriceDiffers(db::Connection& c, const QList<int>& ids, const QString& more = {},
                      const QVariantMap& params = StoreParam()) {
    // The text in more follows the id condition, so it has to begin with " and". A caller whose
    // text names further placeholders passes a full map, because params replaces the default one
    // and does not add to it.
    db::RunInRetriedTransaction(c, [&] {
        ExecForIds(
            c,
            QStringLiteral("update wq_bookinfo set sts='6' where store_no=:store_no and id in ({ids})") +
                more,
            params, ids);
    });
}

// Ids of the other database's rows (id, price) whose price differs from the main database's.
QList<int> DifferingIds(db::Connection& other, const QString& sql) {
    // The main prices are read once into a hash and each row of the other database is looked up
    // there. A book missing from the main database counts as price 0: at 25 in the other one it
    // differs, at 0 it does not. The comparison is exact, without tolerance. The set keeps an id
    // once even if the SQL returns it for several warehouses or stores.
    const QHash<int, double> main = Prices(core::MainDb(), kCurrentStorePrices);
    QSet<int> ids;
    db::Query q = other.exec(sql);
    while (q.next())
        if (q.value(1).toDouble() != main.value(q.value(0).toInt(), 0.0))
            ids.insert(q.value(0).toInt());
    return {ids.begin(), ids.end()};
}

} // namespace

QString LinkCheckName() {
    return u8("检查分发销售关联");
}

// Fills resp_no of distribution lines (ctype 'D', sts '2') with the number of the sale that
// belongs to them. Sales and distributions are both limited to sts_time after the typed date, and
// everything happens in one update.
MaintenanceResult RepairDistributionLinks(const MaintenanceInputs& in) {
    if (in.ClassType.trimmed().isEmpty())
        throw MaintenanceStop{u8("起始日期不能为空")};
    QVariantMap params = StoreParam();
    params.insert(QStringLiteral("since"), RequireTypedDate(in.ClassType, u8("起始日期")));
    // Left open after " and " so that the two variants below can finish it. min() reduces several
    // matching sales to one value, the lowest order number, which a subquery in a set clause
    // needs.
    const QString sales = QStringLiteral(
        "select min(s.order_no) from wq_sellmemo s where s.store_no=d.store_no and s.ctype='S' and "
        "s.book_id=d.book_id and s.sts_time>:since and ");
    // Example for line D100 with 5 copies: sale S7 whose resp_no is D100 wins over the unlinked
    // sale S3 of 5 copies, and S3 is taken when no sale names D100.
    const QString byLink = sales + QStringLiteral("s.resp_no=d.order_no");
    const QString byQuantity = sales + QStringLiteral("coalesce(s.resp_no,'')='' and s.book_num=d.book_num");
    db::Connection& wq = core::MainDb();
    // The same coalesce stands in the set clause and in the where clause. Without the second, a
    // line that finds no sale would have its resp_no overwritten with null. Lines whose resp_no
    // already begins with 04 are left alone; a null one is read as empty and so takes part.
    db::RunInRetriedTransaction(wq, [&] {
        // A sale that names the distribution first; else an unlinked sale of the same quantity.
        wq.execSql(QStringLiteral("update wq_sellmemo d set resp_no=coalesce((") + byLink +
                       QStringLiteral("),(") + byQuantity +
                       QStringLiteral(")) where d.store_no=:store_no and d.ctype='D' and d.sts='2' and ") +
                       core::sql::Substr(QStringLiteral("coalesce(d.resp_no,'')"), QStringLiteral("1"),
                                         QStringLiteral("2")) +
                       QStringLiteral("<>'04' and d.sts_time>:since and coalesce((") + byLink +
                       QStringLiteral("),(") + byQuantity + QStringLiteral(")) is not null"),
                   params);
    });
    return {};
}

// Compares all book prices of the other database with the current store's and marks the
// differences on both sides. These are two transactions, the other database first, so a failure in
// the second leaves the first one's marks in place.
MaintenanceResult CheckPrices(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    const QList<int> ids = DifferingIds(other, QStringLiteral("select id, price from wq_bookinfo"));
    MarkPriceDiffers(other, ids);
    // The main database marks only books it holds in the default warehouse.
    QVariantMap params = StoreParam();
    // Needed by the extra stock condition below, which names :lib_no besides the store.
    params.insert(QStringLiteral("lib_no"), core::G().Gi_LibNo);
    MarkPriceDiffers(
        core::MainDb(), ids,
        QStringLiteral(" and exists (select 1 from wq_libup u where u.store_no=wq_bookinfo.store_no and "
                       "u.book_id=wq_bookinfo.id and u.lib_no=:lib_no and u.lib<>0)"),
        params);
    return {};
}

// Compares books with a nonzero stock in the other database and sets the marks there, leaving the
// main database unchanged. The join returns a book once per stocked warehouse, and DifferingIds
// reduces that to one id.
MaintenanceResult CheckPricesInStock(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    MarkPriceDiffers(
        other, DifferingIds(other, QStringLiteral("select b.id, b.price from wq_bookinfo b join wq_libup "
                                                  "u on u.store_no=b.store_no and u.book_id=b.id where "
                                                  "u.lib<>0")));
    return {};
}

// Checks prices on order lines instead of on cards: lines of the main database newer than the date
// are held against the other database's current prices, and the books are marked in the main
// database.
MaintenanceResult CheckLinePrices(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    const QDateTime since = RequireTypedDate(in.ClassType, u8("起始日期"));
    const QHash<int, double> stocked = Prices(
        other, QStringLiteral("select b.id, b.price from wq_bookinfo b where b.store_no=:store_no and exists "
                              "(select 1 from wq_libup u where u.store_no=b.store_no and u.book_id=b.id and "
                              "u.lib<>0)"));
    // An asterisk in QryStr2 selects sales lines; anything else selects purchase lines.
    const QString table = in.QryStr2 == u"*" ? QStringLiteral("wq_sellmemo") : QStringLiteral("wq_loadmemo");
    QSet<int> ids;
    db::Query q = core::MainDb().exec(
        QStringLiteral("select distinct book_id, price from %1 where sts_time>:since").arg(table),
        {{QStringLiteral("since"), since}});
    while (q.next()) {
        const int id = q.value(0).toInt();
        // A book the other database does not stock is passed over here, not treated as price 0 as
        // in DifferingIds. With 30 in the other database and lines at 30 and 28, the one deviating
        // line is enough to mark the book, and the set holds it once.
        if (stocked.contains(id) && stocked.value(id) != q.value(1).toDouble())
            ids.insert(id);
    }
    MarkPriceDiffers(core::MainDb(), {ids.begin(), ids.end()});
    return {};
}

// Takes in_price from store 80001 of the other database and writes it to the card with the same id
// in the current store. An id the current store lacks updates no row, so no cards are created. The
// source is read inside the callback, so a repeated transaction starts from its first row again.
MaintenanceResult CopyPurchasePrices(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        db::Query q =
            other.exec(QStringLiteral("select id, in_price from wq_bookinfo where store_no='80001'"));
        while (q.next()) {
            QVariantMap values = StoreParam();
            values.insert(QStringLiteral("id"), q.value(0));
            values.insert(QStringLiteral("in_price"), q.value(1));
            wq.execSql(QStringLiteral(
                           "update wq_bookinfo set in_price=:in_price where store_no=:store_no and id=:id"),
                       values);
        }
    });
    return {};
}

// Turns the other database's fee lines from before the date into payment rows of type 'U' in the
// main one. Partner and operator come from the payment header, amount, order number and time from
// the line.
MaintenanceResult CopyEarlierOtherFees(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    if (in.ClassType.trimmed().isEmpty())
        throw MaintenanceStop{u8("日期不能为空")};
    QVariantMap params = StoreParam();
    params.insert(QStringLiteral("before"), RequireTypedDate(in.ClassType, u8("日期")));
    params.insert(QStringLiteral("sub"), u8("其它费用"));
    db::Connection& wq = core::MainDb();
    const QString store = core::G().Gs_StoreNo;
    db::RunInRetriedTransaction(wq, [&] {
        db::Query q = other.exec(
            QStringLiteral(
                "select p.client_id, p.operator, m.money_pay, m.order_no, m.sts_time from wq_paymemo m "
                "join wq_pay p on p.store_no=m.store_no and p.order_no=m.order_no where "
                "m.store_no=:store_no and m.sts_time<:before and m.sub_order_no=:sub order by m.sts_time"),
            params);
        // The sign is reversed, so a line of 35.5 is posted as "-35.50". The line's own time is
        // passed on, so the posting does not depend on the hour of the run, and the sort above
        // makes the rows arrive in time order.
        while (q.next())
            core::AddPayOther(QString(), q.value(0).toInt(), QString(), core::G().CHARGEACCOUNTDEFID,
                              QStringLiteral("U"), store, QString::number(-q.value(2).toDouble(), 'f', 2),
                              q.value(3).toString(),
                              q.value(4).toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                              q.value(1).toString());
    });
    return {};
}

// Adds to one print layout the columns that the other database has and the main one lacks. Columns
// are matched by field_name within the layout name; those already present keep their settings,
// even where the other database differs.
MaintenanceResult CopyPrintColumns(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    const QString name = in.ClassType.trimmed();
    if (name.isEmpty())
        throw MaintenanceStop{u8("打印项目名称不能为空")};
    const QVariantMap key{{QStringLiteral("name"), name}};
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // Built inside the callback, so a repeated transaction does not take columns for present
        // that were rolled back.
        QSet<QString> present;
        db::Query have = wq.exec(QStringLiteral("select field_name from wq_prn_dict where name=:name"), key);
        while (have.next())
            present.insert(have.value(0).toString());
        have.finish();
        db::Query q =
            other.exec(QStringLiteral("select name, seq_no, item_name, field_name, item_len, item_type, "
                                      "item_align from wq_prn_dict where name=:name order by seq_no"),
                       key);
        while (q.next()) {
            // The sequence number is copied as it is, without renumbering, so a new column takes
            // the place it has in the source layout.
            if (present.contains(q.value(3).toString()))
                continue;
            wq.execSql(
                QStringLiteral("insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, "
                               "item_type, item_align) values (:name, :seq_no, :item_name, :field_name, "
                               ":item_len, :item_type, :item_align)"),
                {{QStringLiteral("name"), q.value(0)},
                 {QStringLiteral("seq_no"), q.value(1)},
                 {QStringLiteral("item_name"), q.value(2)},
                 {QStringLiteral("field_name"), q.value(3)},
                 {QStringLiteral("item_len"), q.value(4)},
                 {QStringLiteral("item_type"), q.value(5)},
                 {QStringLiteral("item_align"), q.value(6)}});
            // Guards against a field listed twice in the source: if the main layout has A and the
            // source has A, B, B, a single B is inserted, the one with the lower seq_no.
            present.insert(q.value(3).toString());
        }
    });
    return {};
}

// Touches ISBNs of exactly ten characters that begin with 7, turning 750001234x into 750001234X.
// The last condition keeps rows that are already upper case from being rewritten. There is no
// store condition, so the cards of all stores are covered.
MaintenanceResult UpperCaseIsbnX(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(QStringLiteral("update wq_bookinfo set isbn=upper(isbn) where ") +
                   core::sql::CharLength(QStringLiteral("isbn")) + QStringLiteral("=10 and ") +
                   core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
                   QStringLiteral("='7' and upper(isbn)<>isbn"));
    });
    return {};
}

// The wider form of the routine above, for any length and first character. A null isbn fails the
// comparison and is not touched.
MaintenanceResult UpperCaseIsbn(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(QStringLiteral("update wq_bookinfo set isbn=upper(isbn) where upper(isbn)<>isbn"));
    });
    return {};
}

// Puts the costing back to its starting state: used quantities on purchase lines, the cal_flag of
// orders, the result table and the time of the last run. It calculates nothing itself; the closing
// message sends the user to the settlement window for that. The resets belong in one transaction,
// because cleared flags beside old quantities would give a mixed state.
MaintenanceResult ResetCosting(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    const QString last = QStringLiteral("2000/1/1 00:00:01");
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(QStringLiteral("update wq_loadmemo set sell_num=0, pay_num=0 where ctype='I' and "
                                  "(sell_num<>0 or pay_num<>0)"));
        wq.execSql(
            QStringLiteral("update wq_sell set cal_flag='0' where ctype in ('S','C') and cal_flag<>'0'"));
        // The null test is spelled out because a comparison of null with '0' is never true, and
        // such orders would be missed.
        wq.execSql(QStringLiteral("update wq_loading set cal_flag='0' where ctype='B' and (cal_flag<>'0' or "
                                  "cal_flag is null)"));
        // Firebird has no truncate table statement, so the rows are deleted there instead.
        wq.execSql(core::sql::IsFirebird() ? QStringLiteral("delete from jx_moneypfmemo")
                                           : QStringLiteral("truncate table jx_moneypfmemo"));
        core::SetConfigValue(QStringLiteral("CAL_MONEYPFLASTTIME"), last);
    });
    // Keeps the value in memory equal to the stored text, one second after midnight on 1 January
    // 2000. It is set after the transaction, so a failed reset leaves the running program with its
    // former time.
    core::G().Gd_MoneyPfLastTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1));
    ui::ShowMessage(u8("请到结算窗口点击 计算毛利 按钮即可!"));
    return {};
}

// Copies in the opposite direction to the other copying routines: the sales headers of all stores
// go from the main database into the other one. A single transaction there means that a failed
// insert leaves none of them behind.
MaintenanceResult CopySalesHeaders(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    static const QStringList columns{
        QStringLiteral("order_no"),  QStringLiteral("client_id"),  QStringLiteral("order_date"),
        QStringLiteral("mode_id"),   QStringLiteral("other_fee"),  QStringLiteral("rate"),
        QStringLiteral("to_date"),   QStringLiteral("discount"),   QStringLiteral("remark"),
        QStringLiteral("book_sum"),  QStringLiteral("money_s"),    QStringLiteral("money_m"),
        QStringLiteral("money_no"),  QStringLiteral("rec_num"),    QStringLiteral("print_num"),
        QStringLiteral("operator"),  QStringLiteral("sts"),        QStringLiteral("sts_time"),
        QStringLiteral("ctype"),     QStringLiteral("trans_flag"), QStringLiteral("trans_time"),
        QStringLiteral("store_no"),  QStringLiteral("money_pf"),   QStringLiteral("client_ono"),
        QStringLiteral("sent_mode"), QStringLiteral("cflag"),      QStringLiteral("cal_flag"),
        QStringLiteral("resp_no")};
    // The one list yields the column names and the placeholders, as in (order_no,client_id,...)
    // values (:order_no,:client_id,...). The join puts a colon before each name but the first,
    // whose colon stands in the opening text.
    const QString insert = QStringLiteral("insert into wq_sell (") + columns.join(u',') +
                           QStringLiteral(") values (:") + columns.join(QStringLiteral(",:")) + u')';
    db::RunInRetriedTransaction(other, [&] {
        db::Query q = core::MainDb().exec(QStringLiteral("select ") + columns.join(u',') +
                                          QStringLiteral(" from wq_sell"));
        while (q.next()) {
            QVariantMap values;
            // Works by position: the select uses the same list, so value i belongs to columns[i].
            // A column added to the list is carried through all the statements without further
            // change.
            for (int i = 0; i < columns.size(); ++i)
                values.insert(columns[i], q.value(i));
            other.execSql(insert, values);
        }
    });
    return {};
}

// Gives purchase lines whose order has no header a new order number, one per partner. If partner 7
// has such lines under two old numbers, they all end up under the same new one. Headers are not
// created here; RebuildMissingHeaders can do that afterwards.
MaintenanceResult RenumberHeaderlessPurchases(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    // Shared by the select and the update. It refers to the lines by their full table name, so
    // both statements must use wq_loadmemo without an alias.
    const QString headerless = QStringLiteral("store_no=:store_no and not exists (select 1 from wq_loading h "
                                              "where h.store_no=wq_loadmemo.store_no and "
                                              "h.order_no=wq_loadmemo.order_no)");
    db::RunInRetriedTransaction(wq, [&] {
        QList<int> partners;
        // Lines without a partner are excluded because the update finds its lines by client_id,
        // and an equals comparison never matches null.
        db::Query q = wq.exec(QStringLiteral("select distinct client_id from wq_loadmemo where ") +
                                  headerless + QStringLiteral(" and client_id is not null"),
                              StoreParam());
        while (q.next())
            partners << q.value(0).toInt();
        // The partner list is complete and the cursor closed before the updates change the rows it
        // was reading.
        q.finish();
        for (int partner : partners) {
            QVariantMap values = StoreParam();
            values.insert(QStringLiteral("client_id"), partner);
            values.insert(QStringLiteral("order_no"), core::NewOrderNo(QStringLiteral("I")));
            try {
                wq.execSql(QStringLiteral(
                               "update wq_loadmemo set order_no=:order_no where client_id=:client_id and ") +
                               headerless,
                           values);
            } catch (const db::DbError& e) {
                // Throwing out of the callback abandons the whole transaction, so partners
                // renumbered earlier in the loop are undone too. The message's promise that
                // nothing was changed depends on this.
                throw MaintenanceStop{u8("供应商%1的明细重新编号失败，什么也没有改：").arg(partner) +
                                      e.text()};
            }
        }
    });
    return {};
}

namespace {

// Headers for orders of lines: the first line (lowest seq_no) gives partner, kind and time, the
// lines of that partner give the sums. onlyMissing leaves orders with a header and rental lines
// out; otherwise every order with a number gets one (lines without a number make no order) and
// an existing header stops the run.
void InsertHeaders(const QString& headers, const QString& lines, bool onlyMissing) {
    const auto kept = [&](const char* alias) {
        return onlyMissing ? QStringLiteral(" and %1.ctype<>'R'").arg(QLatin1String(alias)) : QString();
    };
    // Builds one subquery per header value over the lines sharing store, order number and partner
    // with the first line f. With lines of 10 and 20 for partner 5 and 7 for partner 6, and
    // partner 5 first, the header gets 30. coalesce turns a sum of nothing but nulls into 0.
    const auto sum = [&](const QString& expr) {
        return QStringLiteral(
                   "(select coalesce(%1,0) from %2 a where a.store_no=f.store_no and a.order_no=f.order_no "
                   "and a.client_id=f.client_id")
                   .arg(expr, lines) +
               kept("a") + u')';
    };
    // The select list must stay in the order of the column list, as values are assigned by
    // position. The five sums fill book_sum, money_s, money_m, money_no and rec_num, so money_no
    // repeats the money_s total. The rest are starting values: discount 1, fees and print count 0,
    // sts and trans_flag '0', and to_date 20 after the line's time.
    QString sql =
        QStringLiteral(
            "insert into %1 (order_no, client_id, order_date, mode_id, other_fee, rate, to_date, discount, "
            "remark, book_sum, money_s, money_m, money_no, rec_num, print_num, operator, sts, sts_time, "
            "ctype, trans_flag, store_no, money_pf, client_ono) select f.order_no, f.client_id, "
            "f.sts_time, 1, 0, 0, f.sts_time+20, 1, '', ")
            .arg(headers) +
        sum(QStringLiteral("sum(a.book_num)")) + u',' + sum(QStringLiteral("sum(a.money_s)")) + u',' +
        sum(QStringLiteral("sum(a.money_m)")) + u',' + sum(QStringLiteral("sum(a.money_s)")) + u',' +
        sum(QStringLiteral("count(*)")) +
        QStringLiteral(", 0, :operator, '0', f.sts_time, f.ctype, '0', f.store_no, 0, '' from %1 f where "
                       "f.seq_no=(select min(x.seq_no) from %1 x where x.store_no=f.store_no and "
                       "x.order_no=f.order_no")
            .arg(lines) +
        kept("x") + u')' + kept("f");
    // Skipping orders that have a header lets this mode be repeated without harm to existing ones.
    // In the other mode the trim test also drops null numbers, since a comparison with null is not
    // true.
    if (onlyMissing)
        sql += QStringLiteral(" and not exists (select 1 from %1 h where h.store_no=f.store_no and "
                              "h.order_no=f.order_no)")
                   .arg(headers);
    else
        sql += QStringLiteral(" and trim(f.order_no)<>''");
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(sql, {{QStringLiteral("operator"), core::G().Gs_Operator}});
    });
}

} // namespace

// An asterisk in ClassType means purchase orders, anything else sales orders. Either way
// InsertHeaders runs in the mode that fills gaps, so existing headers keep their values.
MaintenanceResult RebuildMissingHeaders(const MaintenanceInputs& in) {
    const bool purchases = in.ClassType == u"*";
    InsertHeaders(purchases ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell"),
                  purchases ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo"), true);
    return {};
}

MaintenanceResult RebuildPurchaseHeaders(const MaintenanceInputs&) {
    // Lines without an order number are counted per store and left alone; the count goes to the
    // status line, not into a box of the window, whose texts steer other routines.
    const int unnumbered =
        core::MainDb()
            .scalar(QStringLiteral("select count(*) from (select store_no from wq_loadmemo where "
                                   "coalesce(trim(order_no),'')='' group by store_no)"))
            .toInt();
    // Unlike RebuildMissingHeaders this includes rental lines and does not pass over orders that
    // have a header, so the header table must hold none of the orders being rebuilt.
    InsertHeaders(QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo"), false);
    MaintenanceResult result;
    if (unnumbered > 0)
        result.status = u8("%1张单据没有单号，没有生成总单").arg(unnumbered);
    return result;
}

// The reverse of InsertHeaders: here the header is the source, and the lines of purchases and
// sales in all stores are brought into line with it.
MaintenanceResult CopyHeaderValuesToLines(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        for (const auto& [headers, lines] :
             {std::pair{QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo")},
              std::pair{QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo")}}) {
            // Builds a subquery that fetches one column from the header of line m, found by store
            // and order number together, since a number alone need not be unique across stores.
            const auto header = [&](const char* column) {
                return QStringLiteral(
                           "(select h.%1 from %2 h where h.store_no=m.store_no and h.order_no=m.order_no)")
                    .arg(QLatin1String(column), headers);
            };
            // Two columns change their name on the way: the line's sts_time comes from order_date
            // and its trans_time from to_date. The exists condition protects lines without a
            // header, whose subqueries would return null and wipe all four values.
            wq.execSql(QStringLiteral("update ") + lines + QStringLiteral(" m set client_id=") +
                       header("client_id") + QStringLiteral(", ctype=") + header("ctype") +
                       QStringLiteral(", sts_time=") + header("order_date") +
                       QStringLiteral(", trans_time=") + header("to_date") +
                       QStringLiteral(" where exists (select 1 from ") + headers +
                       QStringLiteral(" h where h.store_no=m.store_no and h.order_no=m.order_no)"));
        }
    });
    return {};
}

// Sets each counter to the highest number in use, upwards or downwards: with 512 as the highest
// id, a counter at 480 or at 900 becomes 512. ImportMembers draws from CLIENT, so a counter below
// the highest id could hand out a number already taken. An empty table gives 0, and a counter
// without a row in wq_maxid is not created.
MaintenanceResult ResetCounters(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // The counters number rows of every store of the database.
        for (const auto& [counter, source] :
             {std::pair{QStringLiteral("BOOKINFO"),
                        QStringLiteral("select coalesce(max(id),0) from wq_bookinfo")},
              std::pair{QStringLiteral("CLIENT"),
                        QStringLiteral("select coalesce(max(id),0) from wq_client")},
              std::pair{QStringLiteral("PAYOTHER"),
                        QStringLiteral("select coalesce(max(rec_no),0) from jx_payother")}})
            wq.execSql(QStringLiteral("update wq_maxid set max_id=(") + source +
                           QStringLiteral(") where ctype=:ctype"),
                       {{QStringLiteral("ctype"), counter}});
    });
    return {};
}

} // namespace admin
