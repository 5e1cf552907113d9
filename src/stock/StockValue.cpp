/*
 * Works out the stock's real value from a recorded opening and the sums of later order headers.
 * ReadOpening supplies figures for a new opening and RecordOpening stores the chosen texts with
 * the server time. StockMovements sums the headers dated after a given time, and NetMovement folds
 * its four rows into one figure by their position, so the two must agree on the order of the rows.
 */
#include "stock/StockValue.h"

#include "core/Dialect.h"
#include "core/OpLog.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/RetriedTransaction.h"

#include <QLocale>

namespace stock {

namespace {

// Used both to write and to parse recorded times; with another format, texts already stored would
// read as invalid. It keeps whole seconds on a 24-hour clock.
const QString kTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

double sumOf(const db::Query& q, int column) {
    return q.value(column).toDouble(); // an empty sum (null) counts 0
}

} // namespace

QString RecordedTimeText(const QDateTime& time) {
    return time.toString(kTimeFormat);
}

QDateTime RecordedTime(const QString& text) {
    return QDateTime::fromString(text.trimmed(), kTimeFormat);
}

QString MoneyText(double value) {
    return QString::number(value, 'f', 2);
}

QString GroupedMoneyText(double value) {
    return QLocale(QLocale::C).toString(value, 'f', 2);
}

// The two sources differ only in the table and the status condition. Ten copies at a price of 20
// with a purchase discount of 0.6 give 200 and 120, and a uniform discount of 0.65 gives 130.
// Several open counts of one book add up.
StockOpening ReadOpening(OpeningSource source, const QString& storeNo, double uniformDiscount) {
    const bool counts = source == OpeningSource::OpenCounts;
    const QString sql =
        QStringLiteral(
            "select sum(b.lib*a.price), sum(b.lib*a.price*a.in_discount) from wq_bookinfo a join ") +
        (counts ? QStringLiteral("wq_libup_history") : QStringLiteral("wq_libup")) +
        QStringLiteral(
            " b on b.store_no=a.store_no and b.book_id=a.id where b.store_no=:store_no and b.lib<>0") +
        (counts ? QStringLiteral(" and b.sts='9'") : QString());
    db::Query q = core::MainDb().exec(sql, {{QStringLiteral("store_no"), storeNo}});
    StockOpening o;
    // A sum over no rows still returns one row, with nulls that become 0.
    if (q.next()) {
        o.listValue = sumOf(q, 0);
        o.byPurchaseDiscount = sumOf(q, 1);
    }
    o.byUniformDiscount = o.listValue * uniformDiscount;
    return o;
}

// Both bounds are exclusive. An invalid until leaves the period open at its end, and its parameter
// is then not bound either.
QList<ValueRow> StockMovements(const QString& storeNo, const QDateTime& after, const QDateTime& until) {
    QVariantMap params{{QStringLiteral("store_no"), storeNo}, {QStringLiteral("after"), after}};
    QString period = QStringLiteral(" where store_no=:store_no and order_date>:after");
    if (until.isValid()) {
        period += QStringLiteral(" and order_date<:until");
        params.insert(QStringLiteral("until"), until);
    }
    // One statement per header table, each kind summed apart; the date index of the headers
    // (store, order date) serves both.
    auto pair = [&](const QString& table, const QString& column, const QString& first,
                    const QString& second) {
        // A case without else gives null for the other kind, which sum ignores, so one pass over
        // the table yields two separate totals.
        const QString sql = QStringLiteral("select sum(case when ctype='%3' then %2 end),"
                                           " sum(case when ctype='%4' then %2 end) from %1")
                                .arg(table, column, first, second) +
                            period + QStringLiteral(" and ctype in ('%1','%2')").arg(first, second);
        db::Query q = core::MainDb().exec(sql, params);
        return q.next() ? std::pair{sumOf(q, 0), sumOf(q, 1)} : std::pair{0.0, 0.0};
    };
    const auto [in, inReturn] = pair(QStringLiteral("wq_loading"), QStringLiteral("money_s"),
                                     QStringLiteral("I"), QStringLiteral("B"));
    const auto [sale, saleReturn] =
        pair(QStringLiteral("wq_sell"), QStringLiteral("money_pf"), QStringLiteral("S"), QStringLiteral("C"));
    // The purchase row has to stay first, since NetMovement adds the row at index 0 and subtracts
    // the rest.
    return {{QStringLiteral("进货实洋"), in},
            {QStringLiteral("进退实洋"), inReturn},
            {QStringLiteral("销售成本"), sale},
            {QStringLiteral("销退成本"), saleReturn}};
}

// Rows of 1000, 50, 600 and -30 give 1000 - 50 - 600 + 30 = 380. An empty list gives 0.
double NetMovement(const QList<ValueRow>& movements) {
    double net = 0;
    for (int i = 0; i < movements.size(); ++i)
        net += i == 0 ? movements[i].amount : -movements[i].amount;
    return net;
}

QString RecordOpening(const QString& listValueText, const QString& realValueText, bool byPurchaseDiscount) {
    QString recorded;
    db::RunInRetriedTransaction(core::MainDb(), [&] {
        // Set afresh on each attempt, so the text returned is the one stored by the attempt that
        // succeeded.
        recorded = RecordedTimeText(core::GetServerDateTime());
        core::SetConfigValue(StockValueKeys::OpeningListValue, listValueText);
        core::SetConfigValue(StockValueKeys::OpeningRealValue, realValueText);
        core::SetConfigValue(StockValueKeys::OpeningTime, recorded);
        core::SetConfigValue(StockValueKeys::OpeningByPurchaseDiscount,
                             byPurchaseDiscount ? QStringLiteral("1") : QStringLiteral("0"));
        core::WriteOpLog(core::OpLogType::RecordOpeningValue, realValueText);
    });
    return recorded;
}

void RecordStockValue(const QString& valueText) {
    core::WriteOpLog(core::OpLogType::RecordStockValue, valueText);
}

// The dataset is closed first so that the same one can be used again for another kind or to show
// newly added records.
void OpenValueRecords(db::Dataset& log, const QString& opType) {
    log.close();
    log.setSql(QStringLiteral("select op_date, order_no, op_name from wq_log where op_type=:op_type"
                              " order by op_date desc"));
    log.setParam(QStringLiteral("op_type"), opType);
    log.open();
}

} // namespace stock
