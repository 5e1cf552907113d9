/*
 * Keeps the kinds of a partner's other payments, builds the query that lists or sums them, and
 * adds, changes, deletes and re-remarks rows of jx_payother. BuildPayOtherQuery only assembles SQL
 * text with its bound parameters, or an error text, and leaves running it to the caller.
 * PayOtherAmount and PayOtherSavedRemark prepare typed values; the writing functions don't call
 * them, so a caller must do so before filling a PayOtherEntry. Changes, deletions and remark
 * updates each run in a transaction of their own on the main connection, while adding is handed to
 * core::AddPayOther.
 */
#include "accounts/PayOtherWork.h"

#include "accounts/VoucherKinds.h"
#include "core/Dialect.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <cmath>

namespace accounts {

// Built on the first call and never changed afterwards, so pointers to its elements stay valid. U
// is the one kind whose third value is empty.
const std::vector<PayOtherKindInfo>& PayOtherKinds() {
    static const std::vector<PayOtherKindInfo> kinds{
        {QStringLiteral("C"), QStringLiteral("预收"), QStringLiteral("C"), QStringLiteral("收款金额"),
         QStringLiteral("收款日期")},
        {QStringLiteral("P"), QStringLiteral("预付"), QStringLiteral("P"), QStringLiteral(" 付款金额"),
         QStringLiteral("付款日期")},
        {QStringLiteral("U"), QStringLiteral("其它费用"), QString(), QStringLiteral("金额"),
         QStringLiteral("支付日期")},
        {QStringLiteral("M"), QStringLiteral("会员预收"), QStringLiteral("M"), QStringLiteral("金额"),
         QStringLiteral("支付日期")},
        {QStringLiteral("E"), QStringLiteral("收发票"), QStringLiteral("P"), QStringLiteral("发票金额"),
         QStringLiteral("收票日期")},
        {QStringLiteral("F"), QStringLiteral("开发票"), QStringLiteral("C"), QStringLiteral(" 发票金额"),
         QStringLiteral("开票日期")},
    };
    return kinds;
}

// Only the code asked for is trimmed, so the table's own codes must stay free of blanks. Null
// means an unknown code.
const PayOtherKindInfo* FindPayOtherKind(const QString& code) {
    for (const PayOtherKindInfo& k : PayOtherKinds())
        if (k.code == code.trimmed())
            return &k;
    return nullptr;
}

namespace {

// Empty or blank text counts as no number, so callers with an optional field must test for empty
// first.
bool number(const QString& text, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// An empty value means no restriction. Column and parameter names are pasted into the SQL, so they
// must be fixed texts; only the value is bound.
void equal(core::SqlCondition& s, const QString& column, const QString& param, const QString& value) {
    if (value.isEmpty())
        return;
    s.text += QStringLiteral(" and ") + column + QStringLiteral("=:") + param;
    s.params.insert(param, value);
}

} // namespace

PayOtherQuery BuildPayOtherQuery(const PayOtherCriteria& c) {
    PayOtherQuery q;
    core::SqlCondition& s = q.sql;
    const bool member = c.kind == u"M";
    // As a subselect rather than a join, this keeps an entry whose pay_id has no dictionary row;
    // its pay_name is then null.
    const QString payName = QStringLiteral(
        "(select key_word from wq_dict d where d.name='WQ_BOOKOUT' and d.key_id=a.pay_id) as pay_name");
    const QString rowColumns =
        QStringLiteral("select a.store_no,a.client_id,a.rec_no,a.pay_id,b.name,b.member_no,"
                       "a.money_m,a.log_time,a.remark,a.operator,") +
        payName;
    // Yields the same column names in the same order as rowColumns, with constants where a sum has
    // no single value, so a reader of the result can treat both alike.
    const QString sumColumns =
        QStringLiteral("select b.store_no,b.id as client_id,0 as rec_no,0 as "
                       "pay_id,b.name,b.member_no,sum(a.money_m) as money_m,"
                       "b.in_date as log_time,'' as remark,'' as operator,'' as pay_name");
    // Each branch ends inside a where clause, which is why every later condition can start with "
    // and ". Kinds other than M ignore c.sum and always list single entries.
    if (!member) {
        s.text =
            rowColumns + QStringLiteral(" from jx_payother a join wq_client b on b.store_no=a.store_no and "
                                        "b.id=a.client_id where a.ctype=:kind");
    } else if (c.sharedMembers) {
        // Shared members are matched by member number alone, so an entry also finds the member's
        // client row in another store.
        q.summed = c.sum;
        s.text = (c.sum ? sumColumns : rowColumns) +
                 QStringLiteral(
                     " from jx_payother a join wq_client b on b.member_no=a.member_no where a.ctype=:kind");
    } else if (c.onlyOwnStoreMembers) {
        q.summed = c.sum;
        s.text = (c.sum ? sumColumns : rowColumns) +
                 QStringLiteral(
                     " from jx_payother a join wq_client b on b.store_no=a.store_no and b.id=a.client_id "
                     "where a.ctype=:kind");
    } else {
        // This last member case joins on the client id only and does not look at c.sum.
        s.text = rowColumns + QStringLiteral(" from jx_payother a join wq_client b on b.id=a.client_id where "
                                             "a.ctype=:kind");
    }
    s.params.insert(QStringLiteral("kind"), c.kind);
    equal(s, QStringLiteral("a.store_no"), QStringLiteral("store_no"), c.storeNo);
    if (member)
        s.text += QStringLiteral(" and b.ctype='M'");
    else if (c.kind == u"U")
        equal(s, QStringLiteral("b.ctype"), QStringLiteral("partner_kind"), c.feePartnerKind);
    // Without a chosen partner the condition stays, so the list does not widen to all partners:
    // with clientId 0, kind U binds kOwnStoreClient and kind C binds 0.
    if (!c.allPartners) {
        s.text += QStringLiteral(" and a.client_id=:client_id");
        s.params.insert(QStringLiteral("client_id"),
                        c.clientId > 0 ? c.clientId : (c.kind == u"U" ? kOwnStoreClient : 0));
    }
    if (c.from) {
        s.text += QStringLiteral(" and a.log_time>=:from_time");
        s.params.insert(QStringLiteral("from_time"), *c.from);
    }
    // The upper end is exclusive: to include the whole of a day, c.to must be the following
    // midnight.
    if (c.to) {
        s.text += QStringLiteral(" and a.log_time<:to_time");
        s.params.insert(QStringLiteral("to_time"), *c.to);
    }
    if (!c.nameMatch.isEmpty())
        s += core::BuildMatchCondition(QStringLiteral("b.name"), c.nameMatch, c.matchMode,
                                       QStringLiteral("0"), QStringLiteral("name_match"));
    equal(s, QStringLiteral("b.cclass"), QStringLiteral("cclass"), c.cclass);
    equal(s, QStringLiteral("b.contact"), QStringLiteral("contact"), c.contact);
    equal(s, QStringLiteral("b.station"), QStringLiteral("station"), c.station);
    equal(s, QStringLiteral("b.province"), QStringLiteral("province"), c.province);
    equal(s, QStringLiteral("b.member_class"), QStringLiteral("member_class"), c.memberClass);
    equal(s, QStringLiteral("b.city"), QStringLiteral("city"), c.city);
    double v = 0;
    const struct {
        const QString& text;
        const char* op;
        const char* param;
        const char* name;
    } bounds[] = {{c.moneyMin, ">=", "money_min", "金额下限"}, {c.moneyMax, "<=", "money_max", "金额上限"}};
    // The limits stand in the where clause, so in a summed query they test each entry before
    // grouping, not the member's total.
    for (const auto& b : bounds) {
        if (b.text.isEmpty())
            continue;
        if (!number(b.text, v)) {
            // Clears the SQL and parameters gathered so far, leaving just the error. b.text refers
            // to the criteria, not to q, so it is still readable afterwards.
            q = {};
            q.error = QString::fromUtf8(b.name) + QStringLiteral("“") + b.text + QStringLiteral("”不是数字");
            return q;
        }
        s.text += QStringLiteral(" and a.money_m") + QLatin1String(b.op) + u':' + QLatin1String(b.param);
        s.params.insert(QLatin1String(b.param), v);
    }
    // 0 is a real pay_id to filter by; only a negative value means any.
    if (c.payId >= 0) {
        s.text += QStringLiteral(" and a.pay_id=:pay_id");
        s.params.insert(QStringLiteral("pay_id"), c.payId);
    }
    if (!c.remark.isEmpty()) {
        s.text += QStringLiteral(" and a.remark like :remark");
        s.params.insert(QStringLiteral("remark"), u'%' + c.remark + u'%');
    }
    equal(s, QStringLiteral("a.operator"), QStringLiteral("operator"), c.operatorName);
    if (c.noRows)
        s.text += QStringLiteral(" and 1=0");
    // Must name every plain column of b in sumColumns; a column added there is needed here too.
    if (q.summed)
        s.text += QStringLiteral(" group by b.store_no,b.id,b.name,b.member_no,b.in_date");
    QString order = c.order;
    // Entry date sorts by a.rec_no in the last branch below, which is not among the grouped
    // columns, so a summed query sorts by member number instead.
    if (q.summed && order == u"录入日期")
        order = QStringLiteral("会员编号");
    // The amount is sorted by position: money_m is the seventh column in both column lists, which
    // covers the single amount and the sum. Inserting a column before it would change the sort.
    if (order == u"会员编号")
        s.text += q.summed ? QStringLiteral(" order by b.member_no")
                           : QStringLiteral(" order by b.member_no,a.rec_no");
    else if (order == u"金额")
        s.text += QStringLiteral(" order by 7");
    else if (order == u"名称")
        s.text += QStringLiteral(" order by b.name");
    else
        s.text += QStringLiteral(" order by a.rec_no");
    if (c.noRows)
        s.text += core::sql::StopAtNoRows();
    return q;
}

// Only kinds C and P are marked, with one leading '*', when the remark passes for a voucher-made
// one; other remarks come back unchanged.
QString PayOtherSavedRemark(const QString& kind, const QString& remark) {
    if ((kind == u"C" || kind == u"P") && IsVoucherMadeRemark(remark))
        return u'*' + remark;
    return remark;
}

// Gives two decimals: " 12.5 " becomes "12.50". The sign is not checked, and normalized keeps its
// old value on failure.
bool PayOtherAmount(const QString& text, QString& normalized) {
    double v = 0;
    if (!number(text, v))
        return false;
    normalized = QString::number(v, 'f', 2);
    return true;
}

// The member number is passed for kind M only; other kinds are identified by the client id. The
// time is cut to whole seconds.
void AddPayOtherEntry(const PayOtherEntry& e) {
    core::AddPayOther(e.kind == u"M" ? e.memberNo : QString(), e.clientId, QStringLiteral("insert"), e.payId,
                      e.kind, e.storeNo, e.money, e.remark,
                      e.logTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

bool ChangePayOtherEntry(int RecNo, const PayOtherEntry& e, const QString& MoneyBefore) {
    db::Connection& c = core::MainDb();
    db::Transaction t(c);
    const int rows = c.execSql(
        QStringLiteral(
            "update jx_payother set client_id=:client_id,pay_id=:pay_id,money_m=:money_m,log_time=:log_time,"
            "remark=:remark where store_no=:store_no and rec_no=:rec_no"),
        {{QStringLiteral("client_id"), e.clientId},
         {QStringLiteral("pay_id"), e.payId},
         {QStringLiteral("money_m"), e.money.toDouble()},
         {QStringLiteral("log_time"), e.logTime},
         {QStringLiteral("remark"), e.remark},
         {QStringLiteral("store_no"), e.storeNo},
         {QStringLiteral("rec_no"), RecNo}});
    // Leaves before the log entry and the commit when the row no longer exists.
    if (rows != 1)
        return false;
    // Keeps the old amount, which the update has overwritten: record 57 with "100.00" before is
    // logged as "57:100.00".
    core::WriteOpLog(core::OpLogType::ChangePrepayment, QString::number(RecNo) + u':' + MoneyBefore);
    t.commit();
    return true;
}

// Returns how many rows were skipped for belonging to another store, not how many were deleted:
// three rows with one foreign give 1. A row already gone from the table is not counted.
int DeletePayOtherRows(const QString& CurrentStore, const std::vector<PayOtherRow>& rows) {
    db::Connection& c = core::MainDb();
    db::Transaction t(c);
    int left = 0;
    for (const PayOtherRow& r : rows) {
        // A row of another store shares its rec_no with a different row of this one.
        if (r.storeNo.trimmed() != CurrentStore.trimmed()) {
            ++left;
            continue;
        }
        c.execSql(
            QStringLiteral("delete from jx_payother where store_no=:store_no and client_id=:client_id and "
                           "rec_no=:rec_no"),
            {{QStringLiteral("store_no"), CurrentStore},
             {QStringLiteral("client_id"), r.clientId},
             {QStringLiteral("rec_no"), r.recNo}});
    }
    t.commit();
    return left;
}

// Uses each row's own store, so unlike DeletePayOtherRows it also changes rows of other stores.
// The remark is stored exactly as given, and an empty one overwrites the old text.
void SetPayOtherRemark(const std::vector<PayOtherRow>& rows, const QString& remark) {
    db::Connection& c = core::MainDb();
    db::Transaction t(c);
    for (const PayOtherRow& r : rows)
        c.execSql(QStringLiteral(
                      "update jx_payother set remark=:remark where store_no=:store_no and rec_no=:rec_no"),
                  {{QStringLiteral("remark"), remark},
                   {QStringLiteral("store_no"), r.storeNo},
                   {QStringLiteral("rec_no"), r.recNo}});
    t.commit();
}

} // namespace accounts
