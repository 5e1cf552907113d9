// Member routines: members brought over from the second database, the deductions of members'
// prepaid money re-created, retail sales added to members' points.
#include "admin/MaintenanceRoutines.h"

#include "core/Counters.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"

#include <QHash>
#include <cmath>
#include <vector>

namespace admin {

namespace {

const QString kStore = QStringLiteral("store_no");

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Retail sales to the walk-in client after this day count for the member deductions.
QDateTime deductionStart() {
    // Midnight at the start of 25 February 2021. The queries compare with >, so sales later on the
    // 25th itself already count.
    return QDateTime(QDate(2021, 2, 25), QTime(0, 0));
}

// Fixed notation with two decimals, for example -12.5 becomes "-12.50"; the payment rows take
// their amount as text.
QString moneyText(double value) {
    return QString::number(value, 'f', 2);
}

// The current store's members by member number.
QHash<QString, int> storeMembers(db::Connection& wq, const QString& store) {
    // Keys are trimmed because the numbers looked up here are trimmed as well; padding from the
    // database would otherwise hide a match. If two rows share a number, the one read last is
    // kept.
    QHash<QString, int> members;
    db::Query q =
        wq.exec(QStringLiteral("select member_no,id from wq_client where store_no=:store_no and ctype='M'"),
                {{kStore, store}});
    while (q.next())
        members.insert(q.value(0).toString().trimmed(), q.value(1).toInt());
    return members;
}

} // namespace

// Reads all members of the second database into memory first, then writes them in one transaction
// on the main database. A repeated transaction therefore works from the list and does not need the
// source cursor again. Amounts are added to known members, so each further run adds them once
// more.
MaintenanceResult ImportMembers(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    struct Member {
        QVariantMap values;
        QString memberNo;
        double subMoney = 0;
    };
    std::vector<Member> members;
    db::Query src = other.exec(QStringLiteral("select * from wq_client where ctype='M'"));
    while (src.next()) {
        Member m;
        for (const char* f : {"name", "cclass", "province", "city", "phone", "postcode", "address",
                              "member_no", "sub_money", "ibdiscount", "name_jp"})
            m.values.insert(QLatin1String(f), src.value(QLatin1String(f)));
        // The trimmed number serves for matching, while values keeps member_no as it was read, and
        // that is what a new row gets.
        m.memberNo = src.value(QStringLiteral("member_no")).toString().trimmed();
        m.subMoney = src.value(QStringLiteral("sub_money")).toDouble();
        members.push_back(std::move(m));
    }
    src.finish();

    const QString store = core::G().Gs_StoreNo;
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        QHash<QString, int> known = storeMembers(wq, store);
        for (const Member& m : members) {
            // A known member gains the amount and keeps its other fields: 50 here and 30 in the
            // source make 80, and a null balance counts as 0. The search covers the current
            // store's members, so one known in another store is inserted here as new.
            if (const auto it = known.constFind(m.memberNo); it != known.constEnd()) {
                wq.execSql(
                    QStringLiteral("update wq_client set sub_money=coalesce(sub_money,0)+:add where "
                                   "store_no=:store_no and id=:id and ctype='M'"),
                    {{QStringLiteral("add"), m.subMoney}, {kStore, store}, {QStringLiteral("id"), *it}});
                continue;
            }
            // Each new member takes its number from the counter at once, so a partner added
            // meanwhile on another workstation never gets the same id.
            const int id = core::NewMaxId(QStringLiteral("CLIENT"));
            // A copy, because the list must stay unchanged in case the transaction runs again and
            // needs a different id.
            QVariantMap values = m.values;
            values.insert(QStringLiteral("id"), id);
            values.insert(kStore, store);
            wq.execSql(QStringLiteral(
                           "insert into wq_client(id,name,cclass,province,city,phone,postcode,address,"
                           "member_no,sub_money,ibdiscount,name_jp,store_no,ctype) values(:id,:name,:cclass,"
                           ":province,:city,:phone,:postcode,:address,:member_no,:sub_money,:ibdiscount,"
                           ":name_jp,:store_no,'M')"),
                       values);
            // Makes a number that occurs twice in the source end up in one row: with 20 and then
            // 15, the first inserts 20 and the second raises it to 35.
            known.insert(m.memberNo, id);
        }
    });
    return {};
}

// Compares, per member number, the retail total since the start day with the sum of the member's
// money rows, then posts negative rows through AddPayOther. All figures are read before the first
// posting, so rows written for one member cannot alter the balance used for another.
MaintenanceResult RebuildMemberDeductions(const MaintenanceInputs&) {
    const QString store = core::G().Gs_StoreNo;
    db::Connection& wq = core::MainDb();
    const QVariantMap since{{kStore, store}, {QStringLiteral("since"), deductionStart()}};
    db::RunInRetriedTransaction(wq, [&] {
        struct Total {
            QString memberNo;
            double total;
        };
        std::vector<Total> totals;
        // The amount limit applies to each sale before summing, so zero and negative sales do not
        // enter the total. Retail sales carry the member number in client_ono, as client_id is 1
        // for all of them.
        db::Query t =
            wq.exec(QStringLiteral("select client_ono,sum(money_s+other_fee) money_sum from wq_sell where "
                                   "store_no=:store_no and ctype='S' and client_id=1 and order_date>:since "
                                   "and client_ono<>'' and money_s+other_fee>0.01 group by client_ono"),
                    since);
        while (t.next())
            totals.push_back({t.value(0).toString().trimmed(), t.value(1).toDouble()});
        t.finish();
        // Leaves the callback alone; the routine still ends normally with nothing posted.
        if (totals.empty())
            return;

        const QHash<QString, int> members = storeMembers(wq, store);
        struct Balance {
            int count = 0;
            double sum = 0;
        };
        QHash<QString, Balance> balances; // of every store's money rows of a member number
        // The count is kept beside the sum to tell a member without any money rows from one whose
        // rows add up to zero.
        db::Query b = wq.exec(
            QStringLiteral("select b.member_no,count(*),sum(a.money_m) from jx_payother a,wq_client b "
                           "where a.store_no=b.store_no and a.client_id=b.id and a.ctype='M' "
                           "group by b.member_no"));
        while (b.next())
            balances.insert(b.value(0).toString().trimmed(), {b.value(1).toInt(), b.value(2).toDouble()});
        b.finish();
        struct Order {
            QString orderNo;
            double money;
        };
        QHash<QString, std::vector<Order>> orders; // store 80001's retail orders by member number
        db::Query o = wq.exec(
            QStringLiteral("select client_ono,order_no,money_s+other_fee money_sum from wq_sell where "
                           "store_no='80001' and ctype='S' and client_id=1 and order_date>:since and "
                           "money_s+other_fee>0.1 and client_ono<>'' order by order_date"),
            since);
        while (o.next())
            orders[o.value(0).toString().trimmed()].push_back(
                {o.value(1).toString().trimmed(), o.value(2).toDouble()});
        o.finish();

        for (const Total& total : totals) {
            // A number missing from the hash yields count 0 and is skipped: there is no prepaid
            // money to deduct from.
            const Balance balance = balances.value(total.memberNo);
            if (balance.count == 0)
                continue;
            // Balances span all stores but members just the current one, so a number without a
            // member row here goes on with id 0.
            const int memberId = members.value(total.memberNo, 0);
            // A balance that covers the total is charged order by order: with 200 against orders
            // of 100 and 50, rows of -100.00 and -50.00 are posted. A smaller balance is used up
            // in one row: with 120 against 150, a single -120.00.
            if (balance.sum >= total.total) {
                for (const Order& order : orders.value(total.memberNo))
                    core::AddPayOther(total.memberNo, memberId, QString(), 4, QStringLiteral("M"), store,
                                      moneyText(-order.money), u8("检查生成") + order.orderNo, QString());
            } else if (std::fabs(balance.sum) > 0.001) {
                // The opposite of the balance brings it to zero from either side, so -20 is posted
                // as 20.00. The 0.001 tolerance keeps rounding remnants from producing rows of
                // 0.00.
                core::AddPayOther(total.memberNo, memberId, QString(), 4, QStringLiteral("M"), store,
                                  moneyText(-balance.sum), u8("检查生成"), QString());
            }
        }
    });
    return {};
}

// Does the whole update in one merge, so no list of members is held in memory. A sale stamped
// exactly at the typed date is left out, and a following period has to start where the last one
// ended or sales count twice.
MaintenanceResult AddMemberPoints(const MaintenanceInputs& in) {
    const QDateTime since = RequireTypedDate(in.ClassType, u8("起始日期"));
    db::Connection& wq = core::MainDb();
    // Every store's member rows of a number take that number's retail total: raised, not
    // recomputed, as a run over a new period adds that period.
    db::RunInRetriedTransaction(wq, [&] {
        // Grouping gives one source row per number, which merge needs so that no target row is
        // matched twice. Sales of 40 and 60 raise 300 to 400; a null balance becomes 100. Members
        // without sales are not matched and stay as they are.
        wq.execSql(QStringLiteral(
                       "merge into wq_client c using (select client_ono,sum(money_s+other_fee) money_sum "
                       "from wq_sell where ctype='S' and client_id=1 and order_date>:since and "
                       "client_ono<>'' group by client_ono) s on c.ctype='M' and c.member_no=s.client_ono "
                       "when matched then update set sub_money=coalesce(c.sub_money,0)+"
                       "coalesce(s.money_sum,0)"),
                   {{QStringLiteral("since"), since}});
    });
    return {};
}

} // namespace admin
