/*
 * Keeps the money records that hang on orders and partners: the automatic voucher of an order,
 * movements in jx_payother, a member's spending total and discount, and the debt computed from
 * them. OrderPaymentAction turns an order's old and new settled state into the operation that
 * SyncOrderPayment then carries out on wq_pay and wq_paymemo. Member changes are written locally
 * first; when USESALEMONEYPRESHARE is "1", a matching statement is queued with afterCommit for the
 * shared server. The functions run several statements without a transaction of their own, so a
 * caller that needs all or nothing must hold one.
 */
#include "core/Payments.h"

#include "core/Convert.h"
#include "core/Counters.h"
#include "core/DateFormat.h"
#include "core/Dialect.h"
#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/OrderKinds.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "ui/Prompts.h"

#include <QHash>
#include <cmath>

namespace core {

namespace {

// An empty text where nothing was given, as the readers of these tables expect.
QString orEmpty(const QString& text) {
    return text.isNull() ? QString::fromLatin1("") : text;
}

// Names the table the order's amounts are read from and the letter its voucher carries as ctype in
// wq_pay.
struct VoucherKind {
    QString orderTable;
    QString voucherKind;
};

// Pairs an order kind with its voucher kind, for instance "I" with "P" and "S" with "G". Blanks
// around the kind are ignored, and a kind outside the map throws, so SyncOrderPayment stops before
// it touches the database.
VoucherKind voucherKindOf(const QString& cType) {
    static const QHash<QString, QString> vouchers{
        {QStringLiteral("I"), QStringLiteral("P")},
        {QStringLiteral("B"), QStringLiteral("Q")},
        {QStringLiteral("S"), QStringLiteral("G")},
        {QStringLiteral("C"), QStringLiteral("H")},
    };
    const QString kind = cType.trimmed();
    // This test must come before kind.front(): an empty kind is not in the map and throws here,
    // while front() on an empty string is undefined.
    if (!vouchers.contains(kind))
        throw db::DbError(QStringLiteral("单据类型 %1 没有自动收付款单").arg(cType));
    return {orderKind(kind.front()).headerTable, vouchers.value(kind)};
}

// The amounts of an order that its voucher carries.
struct OrderMoney {
    int clientId = 0;
    // Taken from the order's mode_id and written to the voucher as pay_id.
    int payId = 0;
    double moneySum = 0; // money_s + other_fee
    double moneyNo = 0;  // still open on the order
};

// Throws when the order row does not exist, so the order must be saved before its voucher is
// inserted or updated. The table name is joined into the text because a name cannot be bound; it
// comes from voucherKindOf, not from input.
OrderMoney readOrderMoney(db::Connection& c, const QString& table, const QString& storeNo,
                          const QString& orderNo) {
    db::Query q = c.exec(QStringLiteral("select client_id,mode_id,money_s,other_fee,money_no from ") + table +
                             QStringLiteral(" where store_no=:store_no and order_no=:order_no"),
                         {{QStringLiteral("store_no"), storeNo}, {QStringLiteral("order_no"), orderNo}});
    if (!q.next())
        throw db::DbError(QStringLiteral("单据 %1 不存在，无法生成收付款单").arg(orderNo));
    OrderMoney money;
    money.clientId = q.value(0).toInt();
    money.payId = q.value(1).toInt();
    money.moneySum = q.value(2).toDouble() + q.value(3).toDouble();
    money.moneyNo = q.value(4).toDouble();
    return money;
}

// Refuses unreadable text with an error instead of passing an invalid time on to the insert.
QDateTime parseLogTime(const QString& text) {
    const QDateTime parsed = ParseDateTimeText(text);
    if (!parsed.isValid())
        throw db::DbError(QStringLiteral("'%1' 不是有效的日期时间").arg(text));
    return parsed;
}

// Money is kept to the cent, halves to the even cent.
double roundCentsEven(double value) {
    // nearbyint follows the current rounding mode, which by default sends halves to even: 0.125
    // becomes 12.5, then 12, giving 0.12, while 0.375 becomes 37.5, then 38, giving 0.38.
    return std::nearbyint(value * 100.0) / 100.0;
}

} // namespace

// Insert draws a new voucher number, whereas update and delete first look the voucher up through
// its wq_paymemo line. An update that finds no voucher does not create one, and an insert does not
// look for an existing one, so the caller must pick the operation from the settled states, as
// OrderPaymentAction does.
void SyncOrderPayment(const QString& StoreNo, const QString& OrderNo, const QString& CType,
                      const QString& OpType) {
    const VoucherKind kind = voucherKindOf(CType);
    const QString op = OpType.trimmed().toLower();
    if (op != u"insert" && op != u"update" && op != u"delete")
        throw db::DbError(QStringLiteral("未知的收付款单操作：") + OpType);
    db::Connection& c = MainDb();

    QString voucherNo;
    // The lookup uses the order's own kind and sts '3', the same two values the insert below puts
    // on the wq_paymemo line. Changing either there would make later updates and deletes miss the
    // voucher.
    if (op != u"insert") {
        const QVariant found =
            c.scalar(QStringLiteral("select order_no from wq_paymemo where store_no=:store_no "
                                    "and sub_order_no=:sub_order_no and ctype=:ctype and sts='3'"),
                     {{QStringLiteral("store_no"), StoreNo},
                      {QStringLiteral("sub_order_no"), OrderNo},
                      {QStringLiteral("ctype"), CType.trimmed()}});
        if (found.isNull())
            return; // nothing to change
        voucherNo = found.toString();
    }

    const QVariantMap keys{{QStringLiteral("store_no"), StoreNo},
                           {QStringLiteral("order_no"), voucherNo},
                           {QStringLiteral("sub_order_no"), OrderNo}};
    // Delete leaves before readOrderMoney, so it also works when the order row has already been
    // removed.
    if (op == u"delete") {
        c.execSql(QStringLiteral("delete from wq_pay where store_no=:store_no and order_no=:order_no"), keys);
        c.execSql(QStringLiteral("delete from wq_paymemo where store_no=:store_no and order_no=:order_no and "
                                 "sub_order_no=:sub_order_no"),
                  keys);
        return;
    }

    const OrderMoney money = readOrderMoney(c, kind.orderTable, StoreNo, OrderNo);
    // The number is drawn only after the order was read, so a missing order throws without using
    // one up.
    if (op == u"insert")
        voucherNo = NewOrderNo(kind.voucherKind);
    // The paid amount is the total less what is still open. With money_s 100, other_fee 5 and
    // money_no 30, money_sum is 105 and money_pay 75; the header stores money_no 0, while the line
    // below keeps the 30.
    QVariantMap header{{QStringLiteral("store_no"), StoreNo},
                       {QStringLiteral("order_no"), voucherNo},
                       {QStringLiteral("client_id"), money.clientId},
                       {QStringLiteral("pay_id"), money.payId},
                       {QStringLiteral("money_sum"), money.moneySum},
                       {QStringLiteral("money_pay"), money.moneySum - money.moneyNo},
                       {QStringLiteral("money_no"), 0.0},
                       {QStringLiteral("operator"), orEmpty(G().Gs_Operator)}};
    QVariantMap line{{QStringLiteral("store_no"), StoreNo},
                     {QStringLiteral("order_no"), voucherNo},
                     {QStringLiteral("sub_order_no"), OrderNo},
                     {QStringLiteral("money_sum"), money.moneySum},
                     {QStringLiteral("money_pay"), money.moneySum - money.moneyNo},
                     {QStringLiteral("money_no"), money.moneyNo}};
    if (op == u"insert") {
        // The header gets the voucher kind but the line gets the order kind: for an "I" order
        // wq_pay holds "P" and wq_paymemo holds "I".
        header.insert(QStringLiteral("ctype"), kind.voucherKind);
        const QString insertHeader = QStringLiteral(
            "insert into wq_pay "
            "(order_no,client_id,order_date,pay_id,money_sum,money_pay,money_no,ctype,rec_num,"
            "operator,print_num,store_no,trans_flag,sts,sts_time,cflag) "
            "values(:order_no,:client_id,:order_date,"
            ":pay_id,:money_sum,:money_pay,:money_no,:ctype,1,:operator,0,:store_no,'0','0',:sts_time,'3')");
        // The header map has no values for :order_date and :sts_time, so both placeholders must go
        // through ReplaceServerTime before the statement runs.
        c.execSql(ReplaceServerTime(ReplaceServerTime(insertHeader, QStringLiteral(":order_date")),
                                    QStringLiteral(":sts_time")),
                  header);
        line.insert(QStringLiteral("ctype"), CType.trimmed());
        c.execSql(QStringLiteral(
                      "insert into wq_paymemo (sub_order_no,money_no,money_sum,money_pay,order_no,seq_no,"
                      "store_no,ctype,trans_flag,sts) values(:sub_order_no,:money_no,:money_sum,"
                      ":money_pay,:order_no,1,:store_no,:ctype,'0','3')"),
                  line);
        return;
    }
    // An update follows the order's partner, pay mode and amounts and stamps operator and
    // sts_time, but leaves the voucher's number, kind and order_date as they were.
    c.execSql(
        ReplaceServerTime(QStringLiteral("update wq_pay set client_id=:client_id,pay_id=:pay_id,"
                                         "money_sum=:money_sum,money_pay=:money_pay,money_no=:money_no,"
                                         "operator=:operator,sts_time=:sts_time where store_no=:store_no "
                                         "and order_no=:order_no"),
                          QStringLiteral(":sts_time")),
        header);
    c.execSql(
        QStringLiteral("update wq_paymemo set money_sum=:money_sum,money_pay=:money_pay,money_no=:money_no "
                       "where store_no=:store_no and order_no=:order_no and sub_order_no=:sub_order_no"),
        line);
}

// Gives the operation for SyncOrderPayment, or an empty text when there is nothing to do; the
// caller must not pass the empty one on, since it is refused there as unknown. Any type other than
// insert or delete is treated as a change: an order that was unsettled and is now settled gives
// "insert", the reverse gives "delete".
QString OrderPaymentAction(const QString& OrderOpType, bool OldSettled, bool NewSettled) {
    const QString op = OrderOpType.trimmed().toLower();
    if (op == u"insert")
        return NewSettled ? QStringLiteral("insert") : QString();
    if (op == u"delete")
        return OldSettled ? QStringLiteral("delete") : QString();
    if (OldSettled && NewSettled)
        return QStringLiteral("update");
    if (OldSettled)
        return QStringLiteral("delete");
    if (NewSettled)
        return QStringLiteral("insert");
    return {};
}

// Two names count as cash without a query. Any other name is looked up among the id 7 rows of
// wq_busclass, where the rounded taxrate serves as a flag: 0.4 rounds to 0 and gives false, 1
// gives true, and a NULL taxrate gives false.
bool IsCashPayMode(const QString& PayModeName) {
    if (PayModeName == u"现金" || PayModeName == u"支票")
        return true;
    const QVariant taxrate =
        MainDb().scalar(QStringLiteral("select taxrate from wq_busclass where id=7 and name=:name"),
                        {{QStringLiteral("name"), orEmpty(PayModeName)}});
    return !taxrate.isNull() && qRound(taxrate.toDouble()) != 0;
}

// Books one movement in jx_payother. For kind "M" the result is the partner's new sum in this
// store, for other kinds it is 0. The amount and time are settled before a record number is drawn,
// so a bad time throws with nothing written.
double AddPayOther(const QString& MemberNo, int ClientId, const QString& OpType, int PayId,
                   const QString& CType, const QString& StoreNo, const QString& Money, const QString& Remark,
                   const QString& LogTime, const std::optional<QString>& Operator) {
    Q_UNUSED(OpType);
    db::Connection& c = MainDb();
    const QString kind = CType.trimmed();
    const bool shared = kind == u"M" && G().USESALEMONEYPRESHARE.trimmed() == u"1";
    const QString insertHead =
        QStringLiteral("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,"
                       "money_m,log_time,remark,operator,trans_flag,member_no) values(");
    // Refused before anything is written: a member's money booked here alone would leave the
    // shared balance wrong.
    if (shared && !MemberSharingOn())
        throw db::DbError(
            QStringLiteral("会员预收款设为多店共享，但会员共享连接未开启（network.ini 的 membshare），"
                           "无法记录会员预收款。"));

    // Two leading minus signs cancel out: "--50" is read as "50", while "-50" stays negative.
    QString moneyText = Money.trimmed();
    if (moneyText.startsWith(QStringLiteral("--")))
        moneyText = moneyText.mid(2);
    const double money = roundCentsEven(StrToFloat(moneyText));
    // One time value serves both the local row and the shared statement, so the two copies agree.
    const QDateTime logTime = LogTime.trimmed().isEmpty() ? GetServerDateTime() : parseLogTime(LogTime);
    const int recNo = NewMaxId(QStringLiteral("PAYOTHER"));

    c.execSql(insertHead +
                  QStringLiteral(":rec_no,:client_id,:pay_id,:ctype,:store_no,:money_m,:log_time,:remark,"
                                 ":operator,'0',:member_no)"),
              {{QStringLiteral("rec_no"), recNo},
               {QStringLiteral("client_id"), ClientId},
               {QStringLiteral("pay_id"), PayId},
               {QStringLiteral("ctype"), kind},
               {QStringLiteral("store_no"), StoreNo},
               {QStringLiteral("money_m"), money},
               {QStringLiteral("log_time"), logTime},
               {QStringLiteral("remark"), orEmpty(Remark)},
               {QStringLiteral("operator"), orEmpty(Operator.value_or(G().Gs_Operator))},
               {QStringLiteral("member_no"), orEmpty(MemberNo)}});

    // The values are appended in the column order of insertHead, so a column added there needs its
    // value both here and in the bound insert above. The amount was already rounded to cents, so
    // printing two decimals loses nothing.
    if (shared) {
        // The server takes the row as a statement; every value is in it, the amount included.
        const QString statement = insertHead + QString::number(recNo) + u',' + QString::number(ClientId) +
                                  u',' + QString::number(PayId) + u',' + db::QuoteLiteral(kind) + u',' +
                                  db::QuoteLiteral(StoreNo) + u',' + QString::number(money, 'f', 2) + u',' +
                                  db::QuoteLiteral(logTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))) +
                                  u',' + db::QuoteLiteral(orEmpty(Remark)) + u',' +
                                  db::QuoteLiteral(orEmpty(Operator.value_or(G().Gs_Operator))) +
                                  QStringLiteral(",'0',") + db::QuoteLiteral(orEmpty(MemberNo)) + u')';
        // The callback keeps its own copies of the values, because it can run after this call has
        // returned and its reference parameters are gone.
        c.afterCommit([statement, MemberNo, money] {
            // The booking is committed here by now. A server that does not take it must not make the
            // caller's save look failed: saved again, it would be booked twice here. The clerk is
            // told what the shared balance lacks instead.
            QString why;
            // A failure can show in two ways, as the Gb_MembError flag after the call or as a
            // thrown DbError; both fill why and so lead to the message.
            try {
                ServerInputBaseInfo(QStringLiteral("M"), QStringLiteral("insert"), statement, 0);
                if (G().Gb_MembError)
                    why = QStringLiteral("服务器拒绝了这笔记录");
            } catch (const db::DbError& e) {
                why = e.text();
            }
            if (!why.isEmpty())
                ui::ShowMessage(QStringLiteral("会员") + MemberNo + QStringLiteral("的预收款") +
                                QString::number(money, 'f', 2) +
                                QStringLiteral("已在本店记账，但没有记入会员共享服务器（") + why +
                                QStringLiteral("），各店看到的共享余额不含这笔款项。请不要重复保存，"
                                               "请管理员在共享服务器上补记。"));
        });
    }

    if (kind != u"M")
        return 0;
    // Read on the same connection as the insert, so the new row is already in the sum. Only this
    // store's rows count, even when the money is shared between stores.
    return c
        .scalar(QStringLiteral("select sum(money_m) from jx_payother where store_no=:store_no and "
                               "client_id=:client_id and ctype='M'"),
                {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}})
        .toDouble();
}

// Finds the discount factor a member's total has earned, from rows whose name holds the threshold
// as text and whose taxrate holds the factor. The last row reached wins, which is the lowest
// factor because of the descending order. With thresholds 1000 for 0.95 and 5000 for 0.9, a total
// of 3000 gives 0.95, and 5000 gives 0.9.
double MemberLevelDiscount(db::Connection& Db, double Discount, double Total) {
    double level = 1;
    db::Query q =
        Db.exec(QStringLiteral("select name,taxrate from wq_busclass where id=3 order by taxrate desc"));
    // The walk does not stop at the first threshold above the total: the list is sorted by
    // discount, not by threshold, and a later row may still be reached.
    while (q.next()) {
        // A name that is not a number leaves ok false, and the row is skipped rather than taken as
        // threshold 0.
        bool ok = false;
        const double threshold = q.value(0).toString().trimmed().toDouble(&ok);
        if (ok && threshold <= Total)
            level = q.value(1).toDouble();
    }
    // The lower factor wins, so a member who already has 0.9 keeps it when the total only earns
    // 0.95. With no threshold reached, level is still 1, which caps the result at 1.
    return Discount < level ? Discount : level;
}

// Adds Amount to the member's spending and stores the factor that MemberLevelDiscount finds. Total
// is used as the caller gives it, not read from sub_money, so it must already include whatever
// should count towards the level. Rows are matched by member number without a store.
void UpdateMemberSpending(const QString& MemberNo, double Discount, double Amount, double Total,
                          db::Connection& Db) {
    const double level = MemberLevelDiscount(Db, Discount, Total);
    Db.execSql(
        QStringLiteral("update wq_client set sub_money=coalesce(sub_money,0)+:amount,ibdiscount=:level "
                       "where member_no=:member_no and ctype='M'"),
        {{QStringLiteral("amount"), Amount},
         {QStringLiteral("level"), level},
         {QStringLiteral("member_no"), orEmpty(MemberNo)}});
    if (G().USESALEMONEYPRESHARE.trimmed() != u"1")
        return;
    // Sends the increase instead of the new local sum, so spending already added on the server by
    // other stores is kept. The factor is written with up to ten significant digits because two
    // decimals would alter a value such as 0.885.
    const QString statement = QStringLiteral("update wq_client set sub_money=sub_money+") +
                              QString::number(Amount, 'f', 2) + QStringLiteral(",ibdiscount=") +
                              QString::number(level, 'g', 10) + QStringLiteral(" where member_no=") +
                              db::QuoteLiteral(orEmpty(MemberNo)) + QStringLiteral(" and ctype='M'");
    // Queued until the commit, so the server is not changed ahead of the local row.
    Db.afterCommit([statement] { ServerExecSql(statement); });
}

void UpdateMemberSpending(const QString& MemberNo, double Discount, double Amount, double Total) {
    UpdateMemberSpending(MemberNo, Discount, Amount, Total, MainDb());
}

// Adds to the spending on Db alone: the discount stays as it is and nothing is queued for the
// shared server.
void UpdateMemberSpending(const QString& MemberNo, double Amount, db::Connection& Db) {
    Db.execSql(QStringLiteral("update wq_client set sub_money=coalesce(sub_money,0)+:amount "
                              "where member_no=:member_no and ctype='M'"),
               {{QStringLiteral("amount"), Amount}, {QStringLiteral("member_no"), orEmpty(MemberNo)}});
}

// Adds up what is open on the partner's orders, then takes off open returns and recorded
// movements: 500 open, 80 in returns and 120 in movements give 300. The result is negative when
// returns and movements exceed the open orders. Kind "C" reads the sales side and any other value
// the purchase side; Mode "0" leaves out the opening kind.
double GetClientDebt(const QString& Kind, int ClientId, const QString& ExceptOrderNo, const QString& Mode,
                     const QString& StoreNo) {
    const bool sales = Kind.trimmed() == u"C";
    const QString table = sales ? QStringLiteral("wq_sell") : QStringLiteral("wq_loading");
    const QString main = sales ? QStringLiteral("'S'") : QStringLiteral("'I'");
    const QString back = sales ? QStringLiteral("'C'") : QStringLiteral("'B'");
    const QString opening = sales ? QStringLiteral("'F'") : QStringLiteral("'E'");
    const bool withOpening = Mode.trimmed() != u"0";
    const bool except = !ExceptOrderNo.trimmed().isEmpty();

    // The kind letters are the program's own; partner, store and order number are bound.
    QString openKinds = QStringLiteral("ctype=") + main;
    if (withOpening)
        openKinds =
            QStringLiteral("(") + openKinds + QStringLiteral(" or ctype=") + opening + QStringLiteral(")");
    // The exception applies to the main and opening kinds but not to returns. The brackets around
    // the "or" above matter: without them "and" would bind to the opening kind alone, and the
    // excepted order would still be counted.
    QString openCase = openKinds;
    if (except)
        openCase += QStringLiteral(" and order_no<>:except_no");
    QVariantMap params{{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}};
    // Bound only when the text contains :except_no, so parameters and placeholders stay in step.
    if (except)
        params.insert(QStringLiteral("except_no"), ExceptOrderNo);

    db::Connection& c = MainDb();
    // The filter uses openKinds, so the excepted order is still read, but its case yields 0.
    // Skipping rows with money_no 0 does not change either sum.
    db::Query q =
        c.exec(QStringLiteral("select sum(case when ") + openCase +
                   QStringLiteral(" then money_no else 0 end),sum(case when ctype=") + back +
                   QStringLiteral(" then money_no else 0 end) from ") + table +
                   QStringLiteral(" where store_no=:store_no and client_id=:client_id and money_no<>0 "
                                  "and (") +
                   openKinds + QStringLiteral(" or ctype=") + back + QStringLiteral(")"),
               params);
    double open = 0;
    double returns = 0;
    if (q.next()) {
        open = q.value(0).toDouble();
        returns = q.value(1).toDouble();
    }
    // All movement kinds except 'U' count here, whichever side Kind selects; a positive money_m
    // lowers the debt and a negative one raises it.
    const double movements =
        c.scalar(QStringLiteral("select sum(money_m) from jx_payother where store_no=:store_no and "
                                "client_id=:client_id and ctype<>'U'"),
                 {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}})
            .toDouble();
    return open - returns - movements;
}

// Reads the stored running total, the column UpdateMemberSpending raises for kind "M", rather than
// summing any movements. A NULL total reads as 0.
double GetClientSubMoney(const QString& StoreNo, int ClientId, const QString& CType) {
    return MainDb()
        .scalar(
            QStringLiteral("select sub_money from wq_client where store_no=:store_no and id=:client_id and "
                           "ctype=:ctype"),
            {{QStringLiteral("store_no"), StoreNo},
             {QStringLiteral("client_id"), ClientId},
             {QStringLiteral("ctype"), CType.trimmed()}})
        .toDouble();
}

} // namespace core
