/*
 * Works out a partner's balances by summing movement rows at the moment of the call; no stored
 * total is read. The sums run on core::MainDb(), so they see the transaction open there, and the
 * locked variant depends on this: it takes its row lock first and then hands over to the plain
 * sum. A time range becomes extra SQL conditions plus bound values.
 */
#include "accounts/Balances.h"

#include "accounts/VoucherKinds.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"

#include <QVariantMap>

namespace accounts {

namespace {

// The range's conditions on a time column, with their values.
QString rangeText(const BalanceRange& range, const QString& column, QVariantMap& params) {
    // The text starts with " and ", so it fits only behind an existing where clause. Both ends are
    // inclusive, and an open range gives an empty text and leaves params alone.
    QString text;
    if (range.from.isValid()) {
        text += QStringLiteral(" and ") + column + QStringLiteral(">=:range_from");
        params.insert(QStringLiteral("range_from"), range.from);
    }
    if (range.to.isValid()) {
        text += QStringLiteral(" and ") + column + QStringLiteral("<=:range_to");
        params.insert(QStringLiteral("range_to"), range.to);
    }
    return text;
}

} // namespace

double PrepaidBalance(const QString& StoreNo, int ClientId, const QString& Kind, const BalanceRange& Range) {
    QVariantMap params{{QStringLiteral("store_no"), StoreNo},
                       {QStringLiteral("client_id"), ClientId},
                       {QStringLiteral("ctype"), Kind.trimmed()}};
    const QString sql = QStringLiteral("select sum(money_m) from jx_payother where store_no=:store_no and "
                                       "client_id=:client_id and ctype=:ctype") +
                        rangeText(Range, QStringLiteral("log_time"), params);
    return core::MainDb().scalar(sql, params).toDouble();
}

double LockedPrepaidBalance(const QString& StoreNo, int ClientId, const QString& Kind) {
    db::Connection& c = core::MainDb();
    const QVariantMap key{{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}};
    // The partner's row of this store; a partner listed from another store has its row there, and
    // every workstation then takes the row of the first store holding it.
    if (c.scalar(
             QStringLiteral("select id from wq_client where store_no=:store_no and id=:client_id with lock"),
             key)
            .isNull())
        c.scalar(QStringLiteral(
                     "select first 1 id from wq_client where id=:client_id order by store_no with lock"),
                 {{QStringLiteral("client_id"), ClientId}});
    // Read after the lock, since a sum taken before the wait could be out of date when it ends.
    // The lock ignores Kind, so spending a partner's C and P balances also queues on one row.
    return PrepaidBalance(StoreNo, ClientId, Kind);
}

double OtherFeeBalance(const QString& StoreNo, int ClientId, const BalanceRange& Range) {
    db::Connection& c = core::MainDb();
    QVariantMap fees{{QStringLiteral("store_no"), StoreNo},
                     {QStringLiteral("client_id"), ClientId},
                     {QStringLiteral("pay_id"), core::G().CHARGEACCOUNTDEFID}};
    const double booked =
        c.scalar(QStringLiteral("select sum(money_m) from jx_payother where store_no=:store_no and "
                                "client_id=:client_id and ctype='U' and pay_id=:pay_id") +
                     rangeText(Range, QStringLiteral("log_time"), fees),
                 fees)
            .toDouble();
    QVariantMap lines{{QStringLiteral("store_no"), StoreNo},
                      {QStringLiteral("client_id"), ClientId},
                      {QStringLiteral("fee_line"), OtherFeeLine()}};
    const double settled =
        c.scalar(QStringLiteral(
                     "select sum(m.money_pay) from wq_pay p join wq_paymemo m on m.store_no=p.store_no "
                     "and m.order_no=p.order_no where p.store_no=:store_no and p.client_id=:client_id "
                     "and m.sub_order_no=:fee_line") +
                     rangeText(Range, QStringLiteral("p.sts_time"), lines),
                 lines)
            .toDouble();
    // Fees of 300 with 120 settled leave 180. With a range the result can be negative: 300 booked
    // in March and settled in April gives -300 for April alone.
    return booked - settled;
}

} // namespace accounts
