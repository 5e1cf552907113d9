/*
 * Reconciles recorded stock with what the documents say it should be, and builds the queries that
 * look for lines behind a difference. RunStockCheck starts from the base figures, adds the signed
 * movements, takes off unconverted distributions and compares the result with the present stock.
 * Its figures come from header tables for a check over all books and from line tables for a single
 * book. RecordCheckValues and SnapshotStock store the state and time of a check through the
 * configuration values, while AnomalySql only returns text and parameters for its caller to run.
 */
#include "stock/StockCheck.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/RetriedTransaction.h"
#include "stock/StockValue.h"

#include <QHash>

namespace stock {

namespace {

// Decides the table pair as well as the side: these two kinds are read from wq_loading and
// wq_loadmemo, every other kind from wq_sell and wq_sellmemo.
bool isPurchaseSide(QChar kind) {
    return kind == u'I' || kind == u'B';
}

// Any kind without a case of its own, u'0' included, is labelled 盘点.
QString kindName(QChar kind) {
    switch (kind.unicode()) {
    case u'I':
        return QStringLiteral("进货");
    case u'B':
        return QStringLiteral("进货退货");
    case u'S':
        return QStringLiteral("销售");
    case u'C':
        return QStringLiteral("销售退货");
    case u'K':
        return QStringLiteral("分发退货");
    default:
        return QStringLiteral("盘点");
    }
}

// The book (and warehouse) of the scope on a table's columns, prefixed by alias.
QString bookCondition(const CheckScope& scope, QVariantMap& params, const QString& alias = {}) {
    // Book id 0 means all books, and then the warehouse is ignored too: lib_no narrows a query
    // only together with a book.
    if (scope.bookId == 0)
        return {};
    params.insert(QStringLiteral("book_id"), scope.bookId);
    QString text = QStringLiteral(" and %1book_id=:book_id").arg(alias);
    if (scope.libNo != 0) {
        params.insert(QStringLiteral("lib_no"), scope.libNo);
        text += QStringLiteral(" and %1lib_no=:lib_no").arg(alias);
    }
    return text;
}

// Adds the placeholder and its value together, so the text must go into the same statement that is
// given params. With ofStore set the condition is added even for an empty storeNo.
QString storeCondition(bool ofStore, const QString& storeNo, QVariantMap& params, const QString& alias = {}) {
    if (!ofStore)
        return {};
    params.insert(QStringLiteral("store_no"), storeNo);
    return QStringLiteral(" and %1store_no=:store_no").arg(alias);
}

CheckRow sumRow(const QString& name, const QString& sql, const QVariantMap& params) {
    db::Query q = core::MainDb().exec(sql, params);
    CheckRow row{name};
    if (q.next()) {
        row.quantity = q.value(0).toDouble();
        row.value = q.value(1).toDouble();
    }
    return row;
}

// Computes a + sign * b for quantity and value alike, so -1 subtracts b and 1 adds it.
CheckRow combined(const QString& name, const CheckRow& a, const CheckRow& b, double sign) {
    return {name, a.quantity + sign * b.quantity, a.value + sign * b.value};
}

// The movement rows of every book from the order headers: one statement per header table, each
// kind summed apart, so a check over every store reads each table once.
QHash<QChar, CheckRow> headerKindRows(const CheckScope& scope, const QDateTime& from, const QDateTime& to) {
    QHash<QChar, CheckRow> rows;
    // Each group must stay on one side, because the table is chosen from its first letter alone.
    for (const QString& kinds : {QStringLiteral("IB"), QStringLiteral("SCK")}) {
        QVariantMap params{{QStringLiteral("date_from"), from}, {QStringLiteral("date_to"), to}};
        QStringList sums, listed;
        for (const QChar k : kinds) {
            // Without an else branch, rows of other kinds give NULL, which sum skips. Each kind
            // therefore adds two columns, in the order of its letter in the group.
            sums << QStringLiteral("sum(case when ctype='%1' then book_sum end),"
                                   "sum(case when ctype='%1' then money_m end)")
                        .arg(k);
            listed << QStringLiteral("'%1'").arg(k);
        }
        const QString table =
            isPurchaseSide(kinds.front()) ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
        db::Query q =
            core::MainDb().exec(QStringLiteral("select ") + sums.join(u',') + QStringLiteral(" from ") +
                                    table + QStringLiteral(" where ctype in (") + listed.join(u',') +
                                    QStringLiteral(") and order_date>=:date_from and order_date<:date_to") +
                                    storeCondition(scope.movementsOfStore, scope.storeNo, params),
                                params);
        const bool found = q.next();
        for (int i = 0; i < kinds.size(); ++i) {
            CheckRow row{kindName(kinds[i])};
            if (found) {
                // Kind i owns columns 2i and 2i+1: in "SCK", C has i = 1 and reads columns 2 and
                // 3.
                row.quantity = q.value(2 * i).toDouble();
                row.value = q.value(2 * i + 1).toDouble();
            }
            // Inserted even when no row was fetched, so RunStockCheck finds a named row for each
            // of its five kinds.
            rows.insert(kinds[i], row);
        }
    }
    return rows;
}

} // namespace

// The period includes from and excludes to, so adjoining periods don't count a document twice.
// Which date is compared depends on the scope: order_date of the headers for all books, sts_time
// of the lines for one book.
CheckRow KindRow(QChar kind, const CheckScope& scope, const QDateTime& from, const QDateTime& to) {
    QVariantMap params{{QStringLiteral("date_from"), from}, {QStringLiteral("date_to"), to}};
    const QString store = storeCondition(scope.movementsOfStore, scope.storeNo, params);
    if (kind == u'0') {
        // Stocktaking changes carry a quantity only; the constant 0 fills the value column sumRow
        // expects.
        return sumRow(kindName(kind),
                      QStringLiteral("select sum(lib), 0 from wq_libup_history"
                                     " where sts_time>=:date_from and sts_time<:date_to") +
                          store + bookCondition(scope, params),
                      params);
    }
    params.insert(QStringLiteral("ctype"), QString(kind));
    if (scope.bookId == 0) {
        const QString table = isPurchaseSide(kind) ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
        return sumRow(
            kindName(kind),
            QStringLiteral("select sum(book_sum), sum(money_m) from ") + table +
                QStringLiteral(" where ctype=:ctype and order_date>=:date_from and order_date<:date_to") +
                store,
            params);
    }
    const QString table =
        isPurchaseSide(kind) ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
    return sumRow(kindName(kind),
                  QStringLiteral("select sum(book_num), sum(money_m) from ") + table +
                      QStringLiteral(" where ctype=:ctype and sts_time>=:date_from and sts_time<:date_to") +
                      store + bookCondition(scope, params),
                  params);
}

// Returns 12 rows for all books and 13 for one book, as the 盘点 row shifts those after it. Example
// in quantities: base 100 and 10 undistributed give 110; purchases 50, purchase returns 5, sales
// 30, sale returns 2 and distribution returns 1 give a movement of 18; less 8 unconverted the net
// is 10, so 120 is expected, and a present stock of 118 leaves a difference of 2.
QList<CheckRow> RunStockCheck(const CheckBase& base, const CheckScope& scope, const QDateTime& from,
                              const QDateTime& to) {
    QList<CheckRow> rows;
    const CheckRow lastStock{QStringLiteral("上次库存"), base.libNum, base.libMoney};
    const CheckRow lastDist{QStringLiteral("上次分发未转"), base.distNum, base.distMoney};
    rows << lastStock << lastDist;
    // Distributions open at the base had already left the stock, so they are added back here;
    // those still open are subtracted again below, where they count whatever their date.
    const CheckRow start = combined({}, lastStock, lastDist, 1);
    if (scope.bookId != 0)
        rows << KindRow(u'0', scope, from, to); // shown beside the movements, not part of them

    CheckRow movement;
    // Sales and purchase returns take books out; sale returns and distribution returns bring them in.
    static constexpr std::pair<char16_t, double> kMovements[] = {
        {u'I', 1}, {u'B', -1}, {u'S', -1}, {u'C', 1}, {u'K', 1}};
    const QHash<QChar, CheckRow> fromHeaders =
        scope.bookId == 0 ? headerKindRows(scope, from, to) : QHash<QChar, CheckRow>();
    for (const auto& [kind, sign] : kMovements) {
        const CheckRow row =
            scope.bookId == 0 ? fromHeaders.value(QChar(kind)) : KindRow(QChar(kind), scope, from, to);
        rows << row;
        movement = combined({}, movement, row, sign);
    }

    // Distributions not yet converted count whatever their date: their books have left the
    // stock without a sale yet.
    QVariantMap params;
    const CheckRow unconverted =
        sumRow(QStringLiteral("已分未转"),
               QStringLiteral("select sum(book_num), sum(money_m) from wq_sellmemo"
                              " where ctype='D' and sts='0' and book_num<>0") +
                   storeCondition(scope.stockOfStore, scope.storeNo, params) + bookCondition(scope, params),
               params);
    rows << unconverted;
    const CheckRow net = combined(QStringLiteral("进出合计"), movement, unconverted, -1);
    rows << net;
    const CheckRow expected = combined(QStringLiteral("计算库存"), start, net, 1);
    rows << expected;

    params.clear();
    // When ids are joined per store, the store must match as well: if two stores use the same id,
    // joining on id alone would count a stock row once for each matching book.
    const bool perStoreIds = core::G().MULTIBOOKIDTYPE.trimmed() == u"0";
    // Values the stock at the book's present price, not at the price of any document. The inner
    // join leaves stock without a book record out of both sums.
    const CheckRow actual = sumRow(
        QStringLiteral("现有库存"),
        QStringLiteral(
            "select sum(a.lib), sum(a.lib*b.price) from wq_libup a join wq_bookinfo b on a.book_id=b.id") +
            (perStoreIds ? QStringLiteral(" and a.store_no=b.store_no") : QString()) +
            QStringLiteral(" where a.lib<>0") +
            storeCondition(scope.stockOfStore, scope.storeNo, params, QStringLiteral("a.")) +
            bookCondition(scope, params, QStringLiteral("a.")),
        params);
    // Positive when the calculation expects more than the stock holds, negative when the stock
    // holds more.
    rows << actual << combined(QStringLiteral("差额"), expected, actual, -1);
    return rows;
}

// All four values are plain strings, so a swapped pair compiles unnoticed; the stock figures come
// before the distribution figures. They are written in one transaction with their time, so that
// the base of a later check stays consistent.
QString RecordCheckValues(const QString& libNum, const QString& libMoney, const QString& distNum,
                          const QString& distMoney) {
    QString recorded;
    db::RunInRetriedTransaction(core::MainDb(), [&] {
        // Set inside the body, so if the body runs again the returned text still matches the time
        // stored last.
        recorded = RecordedTimeText(core::GetServerDateTime());
        core::SetConfigValue(StockCheckKeys::LastRecordTime, recorded);
        core::SetConfigValue(StockCheckKeys::LastDistNum, distNum);
        core::SetConfigValue(StockCheckKeys::LastDistMoney, distMoney);
        core::SetConfigValue(StockCheckKeys::LastLibNum, libNum);
        core::SetConfigValue(StockCheckKeys::LastLibMoney, libMoney);
    });
    return recorded;
}

QString SnapshotStock() {
    QString recorded;
    db::Connection& c = core::MainDb();
    db::RunInRetriedTransaction(c, [&] {
        // The null test is needed because NULL<>0 isn't true in SQL; rows already at 0 are left
        // untouched.
        c.execSql(QStringLiteral("update wq_libup set recal_lib=0 where recal_lib<>0 or recal_lib is null"));
        c.execSql(QStringLiteral("update wq_libup set fst_lib=0 where fst_lib<>0 or fst_lib is null"));
        // Must follow the two resets, since it skips rows without stock: a row with lib 0 and an
        // old fst_lib of 7 is brought to 0 only by the reset.
        c.execSql(QStringLiteral("update wq_libup set fst_lib=lib, recal_lib=lib where lib<>0"));
        recorded = RecordedTimeText(core::GetServerDateTime());
        core::SetConfigValue(StockCheckKeys::LastSnapshotTime, recorded);
    });
    return recorded;
}

// Listed in the order in which AnomalySql handles the kinds; keep both in step when adding one.
QStringList AnomalyNames() {
    return {QStringLiteral("进货单据被删书目"), QStringLiteral("销售单据被删书目"),
            QStringLiteral("进货单据/书目单价不等"), QStringLiteral("销售单据/书目单价不等"),
            QStringLiteral("进货/销售单据单价不等")};
}

core::SqlCondition AnomalySql(Anomaly kind, const QDateTime& from, const QDateTime& to) {
    core::SqlCondition s;
    s.params = {{QStringLiteral("date_from"), from}, {QStringLiteral("date_to"), to}};
    // arg replaces both occurrences of %1, so one call puts the table alias on both bounds.
    const QString period = QStringLiteral(" %1.sts_time>:date_from and %1.sts_time<:date_to");
    switch (kind) {
    case Anomaly::PurchaseLinesOfDeletedBooks:
    case Anomaly::SaleLinesOfDeletedBooks:
        // The left join keeps lines without a matching book, and a.id is null then selects just
        // those.
        s.text = QStringLiteral("select b.order_no, b.book_id from %1 b left join wq_bookinfo a"
                                " on a.store_no=b.store_no and a.id=b.book_id where a.id is null and")
                     .arg(kind == Anomaly::PurchaseLinesOfDeletedBooks ? QStringLiteral("wq_loadmemo")
                                                                       : QStringLiteral("wq_sellmemo")) +
                 period.arg(QLatin1Char('b'));
        break;
    case Anomaly::PurchaseLinePriceDiffers:
    case Anomaly::SaleLinePriceDiffers: {
        const bool purchase = kind == Anomaly::PurchaseLinePriceDiffers;
        // The excluded ctype depends on the table: X for purchase lines, Y for sale lines. A NULL
        // price on either side makes the comparison untrue, so such lines aren't listed.
        s.text = QStringLiteral("select b.order_no, b.book_id, b.ctype from %1 b join wq_bookinfo a"
                                " on a.store_no=b.store_no and a.id=b.book_id where b.ctype<>'%2' and")
                     .arg(purchase ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo"),
                          purchase ? QStringLiteral("X") : QStringLiteral("Y")) +
                 period.arg(QLatin1Char('b')) + QStringLiteral(" and a.price<>b.price order by b.sts_time");
        break;
    }
    case Anomaly::PurchaseAndSalePriceDiffer:
        // Yields one row per differing pair: two purchase lines and three sale lines of a book can
        // give six rows. The period limits the purchase lines only; the sale line may have any
        // date.
        s.text =
            QStringLiteral("select a.order_no, b.order_no as sell_order_no, a.book_id, a.price as in_price,"
                           " b.price as sell_price from wq_loadmemo a join wq_sellmemo b"
                           " on b.store_no=a.store_no and b.book_id=a.book_id"
                           " where a.ctype<>'X' and b.ctype<>'Y' and") +
            period.arg(QLatin1Char('a')) + QStringLiteral(" and a.price<>b.price");
        break;
    }
    return s;
}

} // namespace stock
