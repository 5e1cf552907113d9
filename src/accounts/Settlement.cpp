/*
 * Computes the settlement reports of a period as a list of labelled amounts, optionally narrowed
 * to one store and one operator. Run chooses the report by mode, and the report methods append
 * rows through Add in the order they are shown. rows_ is also working state: RunAll reads back the
 * row just added, RunRetailClass looks up which classes are present and RunTax sums all rows, so
 * moving a call can change figures. Most single sums pass through Scalar, which supplies the
 * shared period, store and operator parameters. SettlementToDataset finally turns the rows into a
 * dataset for display.
 */
#include "accounts/Settlement.h"

#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

namespace accounts {

namespace {

// The voucher kind that pays each order kind.
QString VoucherKind(const QString& kind) {
    // SumPaidByMode uses this to find the payments in wq_pay, which are stored under the voucher's
    // kind and not the order's. Kinds without an entry, such as X, Y and D, give an empty string.
    static const QHash<QString, QString> kinds{{QStringLiteral("I"), QStringLiteral("P")},
                                               {QStringLiteral("B"), QStringLiteral("Q")},
                                               {QStringLiteral("S"), QStringLiteral("G")},
                                               {QStringLiteral("C"), QStringLiteral("H")}};
    return kinds.value(kind);
}

QString KindName(const QString& kind) {
    static const QHash<QString, QString> names{
        {QStringLiteral("X"), QStringLiteral("报订")},     {QStringLiteral("I"), QStringLiteral("进货")},
        {QStringLiteral("B"), QStringLiteral("进货退货")}, {QStringLiteral("Y"), QStringLiteral("收订")},
        {QStringLiteral("S"), QStringLiteral("销售")},     {QStringLiteral("C"), QStringLiteral("销售退货")},
        {QStringLiteral("D"), QStringLiteral("分发")}};
    return names.value(kind);
}

// Any table other than wq_loading is taken for the sales side.
QString LineTable(const QString& headerTable) {
    return headerTable == u"wq_loading" ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
}

const QString kGroupAll = QStringLiteral("全部");
// This text is a row label, the busi_class value bound in queries and the class name whose tax
// rate RunTax looks up. Changing it changes results, not just the display.
const QString kGroupBooks = QStringLiteral("图书");

// A dictionary list in key order: (key_id, key_word).
std::vector<std::pair<int, QString>> DictList(const QString& name) {
    // Words are trimmed so that they compare equal to the trimmed names read from other tables.
    std::vector<std::pair<int, QString>> list;
    db::Query q = core::MainDb().exec(
        QStringLiteral("select key_id, key_word from wq_dict where name=:name order by key_id"),
        {{"name", name}});
    while (q.next())
        list.emplace_back(q.value(0).toInt(), q.value(1).toString().trimmed());
    return list;
}

} // namespace

// st_store and st_op exist only when their filter is set, exactly when StoreCond and OperatorCond
// write the matching placeholder. The two sides have to stay in step.
QVariantMap Settlement::Params() const {
    QVariantMap p{{QStringLiteral("st_from"), c_.from}, {QStringLiteral("st_to"), c_.to}};
    if (c_.storeNo)
        p.insert(QStringLiteral("st_store"), *c_.storeNo);
    if (c_.operatorName)
        p.insert(QStringLiteral("st_op"), *c_.operatorName);
    return p;
}

// The fragment starts with "and", so it must follow an existing condition. Only the value is
// bound; the column is pasted into the text.
QString Settlement::StoreCond(const QString& column) const {
    return c_.storeNo ? QStringLiteral(" and ") + column + QStringLiteral("=:st_store") : QString();
}

// The column varies by table: callers pass operator for vouchers and prepayments, and salesman for
// orders.
QString Settlement::OperatorCond(const QString& column) const {
    return c_.operatorName ? QStringLiteral(" and ") + column + QStringLiteral("=:st_op") : QString();
}

// Adds only those shared parameters whose placeholder occurs in the statement, so callers may
// leave out the period or the operator without passing unused values. A sum over no rows is null
// and comes back as 0.
double Settlement::Scalar(const QString& sql, QVariantMap params) const {
    const QVariantMap common = Params();
    for (auto it = common.begin(); it != common.end(); ++it)
        if (sql.contains(u':' + it.key()))
            params.insert(it.key(), it.value());
    return core::MainDb().scalar(sql, params).toDouble();
}

// Adds up the money received or paid in one pay mode for one order kind, from the vouchers first.
double Settlement::SumPaidByMode(const QString& table, int payId, const QString& kind) const {
    double sum =
        Scalar(QStringLiteral("select sum(a.money_pay) from wq_pay a where a.ctype=:vkind and a.pay_id=:pay "
                              "and a.order_date>=:st_from and a.order_date<:st_to") +
                   StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.operator")),
               {{"vkind", VoucherKind(kind)}, {"pay", payId}});
    // Retail orders, those of client 1, hold their pay mode in the order itself, so they are added
    // from wq_sell. With 300 on vouchers and 200 in retail sales the result is 500.
    if (table == u"wq_sell" && (kind == u"S" || kind == u"C"))
        sum += Scalar(
            QStringLiteral("select sum(a.money_s) from wq_sell a where a.client_id=1 and a.ctype=:kind "
                           "and a.mode_id=:pay and a.order_date>=:st_from and a.order_date<:st_to") +
                StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.salesman")),
            {{"kind", kind}, {"pay", payId}});
    return sum;
}

// The coalesce keeps prepayments without a remark: "null not like ..." is neither true nor false,
// and the row would drop out of the sum.
double Settlement::SumPrepayments(const QString& kind, int payId) const {
    // Prepayments a voucher made are the voucher's money, counted under its own kind.
    return Scalar(
        QStringLiteral("select sum(a.money_m) from jx_payother a where a.ctype=:kind and a.pay_id=:pay "
                       "and a.log_time>=:st_from and a.log_time<:st_to and coalesce(a.remark,'') not like "
                       "'销售收款单%' and coalesce(a.remark,'') not like '进货付款单%' and "
                       "coalesce(a.remark,'') not like '销售退货付款单%' and coalesce(a.remark,'') "
                       "not like '进货退货收款单%'") +
            StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.operator")),
        {{"kind", kind}, {"pay", payId}});
}

// The source selects the table: IN for wq_loading, SELL for all of wq_sell, SALE for its retail
// sales, and anything else for the fees booked in jx_payother. Pay mode 0 means no restriction by
// mode.
double Settlement::SumOtherFees(const QString& source, int payId) const {
    const QString mode = payId != 0 ? QStringLiteral(" and a.mode_id=:pay") : QString();
    QVariantMap p;
    if (payId != 0)
        p.insert(QStringLiteral("pay"), payId);
    // Begins without "and" because it comes first after where in two of the statements; the retail
    // one ends its own conditions with "and" instead.
    const QString period = QStringLiteral(" a.order_date>=:st_from and a.order_date<:st_to") +
                           StoreCond(QStringLiteral("a.store_no")) +
                           OperatorCond(QStringLiteral("a.salesman"));
    if (source == u"IN")
        return Scalar(QStringLiteral("select sum(a.other_fee) from wq_loading a where") + period + mode, p);
    if (source == u"SELL")
        return Scalar(QStringLiteral("select sum(a.other_fee) from wq_sell a where") + period + mode, p);
    if (source == u"SALE")
        return Scalar(
            QStringLiteral("select sum(a.other_fee) from wq_sell a where a.client_id=1 and a.ctype='S' and") +
                period + mode,
            p);
    // A rental return's shortfall is part of the rental fees: it counts beside them, under their
    // conditions, or not at all when they do not count.
    p.insert(QStringLiteral("rs_client"), core::kRentShortfallClient);
    p.insert(QStringLiteral("rs_mark"), core::kRentShortfallRemark);
    // Shortfall rows are excluded here and come back only through SumRentShortfall, so they cannot
    // count twice. The coalesce calls matter under the "not": a null client or remark would
    // otherwise make the test unknown and lose an ordinary fee. No operator filter applies to
    // these fees.
    const double own = Scalar(
        QStringLiteral("select sum(a.money_m) from jx_payother a where a.ctype='U' and a.log_time>=:st_from "
                       "and a.log_time<:st_to") +
            StoreCond(QStringLiteral("a.store_no")) +
            (payId != 0 ? QStringLiteral(" and a.pay_id=:pay") : QString()) +
            QStringLiteral(" and not (coalesce(a.client_id,0)=:rs_client and coalesce(a.remark,'') "
                           "starting with :rs_mark)"),
        p);
    return c_.rentMoneyCal ? own + SumRentShortfall(payId) : own;
}

// Filters by the rental store, whatever store the report is limited to, just as SumRentFees does.
double Settlement::SumRentShortfall(int payId) const {
    QVariantMap p{{QStringLiteral("rent_store"), c_.rentStoreNo},
                  {QStringLiteral("rs_client"), core::kRentShortfallClient},
                  {QStringLiteral("rs_mark"), core::kRentShortfallRemark}};
    if (payId != 0)
        p.insert(QStringLiteral("pay"), payId);
    return Scalar(QStringLiteral("select sum(a.money_m) from jx_payother a where a.store_no=:rent_store and "
                                 "a.ctype='U' and a.client_id=:rs_client and a.remark starting with :rs_mark "
                                 "and a.log_time>=:st_from and a.log_time<:st_to") +
                      (payId != 0 ? QStringLiteral(" and a.pay_id=:pay") : QString()),
                  p);
}

// Mode "0" gives the member money of the period, for the chosen operator if there is one. Any
// other mode gives the running balance, which ignores both the period and the operator.
double Settlement::SumMemberMoney(const QString& mode) const {
    if (mode == u"0")
        return Scalar(
            QStringLiteral("select sum(a.money_m) from jx_payother a where a.ctype='M' and a.log_time "
                           ">=:st_from and a.log_time<:st_to") +
                StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.operator")),
            {});
    // The balance of every member movement so far.
    return Scalar(QStringLiteral("select sum(a.money_m) from jx_payother a where a.ctype='M'") +
                      StoreCond(QStringLiteral("a.store_no")),
                  {});
}

double Settlement::SumRentFees() const {
    return Scalar(
        QStringLiteral("select sum(a.money_s) from wq_sellmemo a where a.store_no=:rent_store and "
                       "a.ctype='R' and a.trans_time>=:st_from and a.trans_time<:st_to and a.money_s<>0"),
        {{"rent_store", c_.rentStoreNo}});
}

// The returned reference points into a vector and may dangle after the next Add. Finish with a
// row, or copy its amount, before adding another.
SettlementRow& Settlement::Add(const QString& className, const QString& typeName, double moneyS) {
    SettlementRow row;
    row.className = className;
    row.typeName = typeName;
    row.moneyS = moneyS;
    rows_.push_back(row);
    return rows_.back();
}

// Progress is capped at 100, so the number of steps need not add up exactly. Step(0) reports the
// current position without moving it.
void Settlement::Step(int by) {
    position_ = std::min(100, position_ + by);
    if (progress_)
        progress_(position_);
}

// The group decides the source: 全部 reads the order headers by order_date, while a book group reads
// the order lines by sts_time, because the book class is known per line only. The operator filter
// applies to the headers alone.
void Settlement::AddOrderKindRow(const QString& table, const QString& kind, const QString& group) {
    const bool all = group == kGroupAll;
    QString sql;
    QVariantMap p{{QStringLiteral("kind"), kind}};
    if (all) {
        sql = QStringLiteral(
                  "select sum(a.book_sum), sum(a.money_m), sum(a.money_s), sum(a.money_m-a.money_s), "
                  "sum(a.money_no) from ") +
              table +
              QStringLiteral(" a where a.ctype=:kind and a.order_date>=:st_from and a.order_date<:st_to") +
              StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.salesman"));
    } else {
        // The null in fifth place keeps both statements at the same column count. The conditions
        // start without "and", since the text returned by AppendBookInfoJoin has to end ready for
        // them.
        sql =
            core::AppendBookInfoJoin(QStringLiteral("select sum(a.book_num), sum(a.money_m), sum(a.money_s), "
                                                    "sum(a.money_m-a.money_s), null from ") +
                                     LineTable(table) + QStringLiteral(" a")) +
            QStringLiteral("a.ctype=:kind and a.sts_time>=:st_from and a.sts_time<:st_to") +
            StoreCond(QStringLiteral("a.store_no")) +
            (group == kGroupBooks ? QStringLiteral(" and b.busi_class=:busi")
                                  : QStringLiteral(" and coalesce(b.busi_class,'')<>:busi"));
        // One bound value serves both groups: equal to it for books, different from it for the
        // rest, where coalesce brings in lines without a class.
        p.insert(QStringLiteral("busi"), kGroupBooks);
    }
    const QVariantMap common = Params();
    for (auto it = common.begin(); it != common.end(); ++it)
        if (sql.contains(u':' + it.key()))
            p.insert(it.key(), it.value());
    db::Query q = core::MainDb().exec(sql, p);
    // Only the X row carries the group name. RunAll adds X first in each group, so the name stands
    // once at the head of its block.
    SettlementRow& row = Add(kind == u"X" ? group : QString(), KindName(kind), 0);
    if (q.next()) {
        row.bookNum = q.value(0).toInt();
        row.moneyM = q.value(1).toDouble();
        row.moneyS = q.value(2).toDouble();
        // A null difference stays null, so a kind with no orders keeps an empty discount, while
        // its other sums become 0.
        row.discount = q.value(3).isNull() ? QVariant() : QVariant(q.value(3).toDouble());
        if (all)
            row.moneyNo = q.value(4).toDouble();
    }
    Step(10);
}

// Works in two ways: with an empty total it adds one row per self_class, otherwise a single row
// labelled with the total.
void Settlement::AddRetailClassRows(const QString& total) {
    // Lines carry no salesman: the operator is the one of their order.
    QString from = QStringLiteral(" from wq_sellmemo a");
    // The join is made only when an operator is chosen, which is also the only case in which the
    // condition on h.salesman is written.
    if (c_.operatorName)
        from += QStringLiteral(" join wq_sell h on h.store_no=a.store_no and h.order_no=a.order_no");
    const bool grouped = total.isEmpty();
    // The null cast stands in for the class column, so both variants read their sums from the same
    // positions. Sorting by column 3 orders the classes by their money_m sum, lowest first.
    const QString sql =
        core::AppendBookInfoJoin(
            QStringLiteral("select ") +
            (grouped ? QStringLiteral("b.self_class,") : QStringLiteral("cast(null as varchar(30)),")) +
            QStringLiteral(" sum(a.book_num), sum(a.money_m), sum(a.money_s), "
                           "sum(a.money_m-a.money_s)") +
            from) +
        QStringLiteral("a.client_id=1 and a.ctype='S' and a.sts_time>=:st_from and a.sts_time<:st_to") +
        StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("h.salesman")) +
        (grouped ? QStringLiteral(" group by b.self_class order by 3") : QString());
    db::Query q = core::MainDb().exec(sql, Params());
    while (q.next()) {
        SettlementRow& row =
            Add(grouped ? q.value(0).toString().trimmed() : total, {}, q.value(3).toDouble());
        row.bookNum = q.value(1).toInt();
        row.moneyM = q.value(2).toDouble();
        row.discount = q.value(4).toDouble();
        // The total row includes the retail other fees, so otherFee_ must have been set before the
        // call with a total.
        if (!grouped)
            row.moneyS += otherFee_;
        Step(5);
    }
}

// Adds the sales of one class with the tax contained in them; the rate goes into moneyM and the
// tax into discount.
void Settlement::AddTaxRow(const QString& busiClass, double rate) {
    const bool unclassed = busiClass == u"未归类";
    // Unclassed covers lines with no class and those whose class is not in the dictionary. The
    // test for non-null key words is essential: a single null in the list would keep "not in" from
    // ever being true.
    const QString sql =
        // On store and id whatever MULTIBOOKIDTYPE says: each line meets its own store's record once.
        core::AppendBookInfoJoin(QStringLiteral("select sum(a.money_s) from wq_sellmemo a"), true) +
        QStringLiteral("a.ctype='S' and a.sts_time>=:st_from and a.sts_time<:st_to") +
        StoreCond(QStringLiteral("a.store_no")) +
        (unclassed ? QStringLiteral(
                         " and (b.busi_class is null or b.busi_class not in (select key_word from wq_dict "
                         "where name='WQ_BUSI_CLASS' and key_word is not null))")
                   : QStringLiteral(" and b.busi_class=:busi"));
    QVariantMap p;
    if (!unclassed)
        p.insert(QStringLiteral("busi"), busiClass);
    // The rate of tax contained in a gross amount.
    const double amount = Scalar(sql, p);
    SettlementRow& row = Add(busiClass, {}, amount);
    row.moneyM = rate;
    // At a rate of 0.13 a gross amount of 113 contains 0.13 * 113 / 1.13 = 13 of tax.
    row.discount = rate * amount / (1 + rate);
    Step(5);
}

void Settlement::RunAll() {
    AddOrderKindRow(QStringLiteral("wq_loading"), QStringLiteral("X"), kGroupAll);
    AddOrderKindRow(QStringLiteral("wq_loading"), QStringLiteral("I"), kGroupAll);
    AddOrderKindRow(QStringLiteral("wq_loading"), QStringLiteral("B"), kGroupAll);
    AddOrderKindRow(QStringLiteral("wq_sell"), QStringLiteral("Y"), kGroupAll);
    AddOrderKindRow(QStringLiteral("wq_sell"), QStringLiteral("S"), kGroupAll);
    // Takes the amount from the row just added, so this line has to stay directly after the S row;
    // the same holds for net and the C row. Net is needed further down for the gross profit.
    const double sold = rows_.back().moneyS;
    AddOrderKindRow(QStringLiteral("wq_sell"), QStringLiteral("C"), kGroupAll);
    const double net = sold - rows_.back().moneyS;
    AddOrderKindRow(QStringLiteral("wq_sell"), QStringLiteral("D"), kGroupAll);

    // Maps a pay mode's name to its key. If a word occurs twice, the higher key remains, as the
    // list arrives in key order.
    QHash<QString, int> payKeys;
    for (const auto& [key, word] : DictList(QStringLiteral("WQ_BOOKOUT")))
        payKeys.insert(word, key);
    QStringList modes;
    {
        // 现金 and 支票 are listed even when their taxrate is 0; other modes need a taxrate other than
        // 0.
        db::Query q = core::MainDb().exec(QStringLiteral(
            "select name from wq_busclass where id=7 and (taxrate<>0 or name in ('现金','支票')) "
            "order by name"));
        while (q.next())
            modes << q.value(0).toString().trimmed();
    }
    for (const QString& mode : modes) {
        // An unknown mode gets -1 rather than 0, because 0 would make SumOtherFees drop its mode
        // condition and sum the fees of all modes.
        const int k = payKeys.value(mode, -1);
        // Each mode starts at 60 again and ends at 80, so the position does not depend on how many
        // modes there are.
        position_ = 60;
        Step(0);
        // b collects the mode's balance, adding what comes in and subtracting what goes out. Sales
        // 500, returns 50, purchases 200, purchase returns 30, prepayments received 100 and made
        // 40, and fees 10 give 500 - 50 - 200 + 30 + 100 - 40 + 10 = 350.
        double b = Add({}, QStringLiteral("销售收取") + mode,
                       SumPaidByMode(QStringLiteral("wq_sell"), k, QStringLiteral("S")))
                       .moneyS;
        b -= Add({}, QStringLiteral("销售退货支付") + mode,
                 SumPaidByMode(QStringLiteral("wq_sell"), k, QStringLiteral("C")))
                 .moneyS;
        b -= Add({}, QStringLiteral("进货支付") + mode,
                 SumPaidByMode(QStringLiteral("wq_loading"), k, QStringLiteral("I")))
                 .moneyS;
        Step(10);
        b += Add({}, QStringLiteral("进货退货收取") + mode,
                 SumPaidByMode(QStringLiteral("wq_loading"), k, QStringLiteral("B")))
                 .moneyS;
        // Rental fees are not split by pay mode; the whole sum goes to the mode with key 4, and so
        // do the other fees of retail sales below.
        if (k == 4 && c_.rentMoneyCal)
            b += Add({}, QStringLiteral("租书租金"), SumRentFees()).moneyS;
        b += Add({}, QStringLiteral("预收") + mode, SumPrepayments(QStringLiteral("C"), k)).moneyS;
        b -= Add({}, QStringLiteral("预付") + mode, SumPrepayments(QStringLiteral("P"), k)).moneyS;
        Step(10);
        double fees = SumOtherFees(QStringLiteral("OTHER"), k);
        if (k == 4)
            fees += SumOtherFees(QStringLiteral("SALE"), 0);
        b += Add({}, QStringLiteral("其它费用") + mode, fees).moneyS;
        Add({}, mode + QStringLiteral("余额"), b);
    }
    Add({}, QStringLiteral("会员预收款"), SumMemberMoney(QStringLiteral("0")));
    if (c_.profitCal) {
        const double cost =
            Scalar(QStringLiteral("select sum(a.money_pf) from wq_sell a where a.ctype in ('S','C') "
                                  "and a.order_date>=:st_from and a.order_date<:st_to") +
                       StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.salesman")),
                   {});
        Add({}, QStringLiteral("销售成本"), cost);
        Add({}, QStringLiteral("毛利"), net - cost);
    }
    // Here the fees are summed over all pay modes, independently of the per-mode rows above. The
    // fees on sales orders are left out when useTPSystem is set.
    double fees = SumOtherFees(QStringLiteral("IN"), 0) + SumOtherFees(QStringLiteral("OTHER"), 0);
    if (!c_.useTPSystem)
        fees += SumOtherFees(QStringLiteral("SELL"), 0);
    Add({}, QStringLiteral("其它费用"), fees);
    if (c_.byClass)
        for (const QString& group : {kGroupBooks, QStringLiteral("非图书")})
            for (const char* kind : {"X", "I", "B", "Y", "S", "C"}) {
                const QString k = QLatin1String(kind);
                AddOrderKindRow(k == u"X" || k == u"I" || k == u"B" ? QStringLiteral("wq_loading")
                                                                    : QStringLiteral("wq_sell"),
                                k, group);
            }
}

// The order of calls is fixed: classes with sales come first, then the dictionary's remaining
// classes at 0, then the other fees and last the total that includes them.
void Settlement::RunRetailClass() {
    AddRetailClassRows({});
    // Remembers the classes already listed, so that a class with sales gets no second row at 0 and
    // a word repeated in the dictionary is added once.
    QSet<QString> shown;
    for (const SettlementRow& row : rows_)
        shown.insert(row.className);
    for (const auto& [key, word] : DictList(QStringLiteral("WQ_BOOKSELF")))
        if (!shown.contains(word)) {
            Add(word, {}, 0).discount = 0.0;
            shown.insert(word);
        }
    otherFee_ = SumOtherFees(QStringLiteral("SALE"), 0);
    Add(QStringLiteral("其它费用"), {}, otherFee_);
    AddRetailClassRows(QStringLiteral("合计"));
}

// The sales row gives the whole, the mode rows split it up, and r gathers the grand total from the
// sales row and the extra income below.
void Settlement::RunRetail() {
    const QString sql = QStringLiteral("select sum(a.book_sum), sum(a.money_m), sum(a.money_s), "
                                       "sum(a.money_m)-sum(a.money_s) from wq_sell a where a.client_id=1 and "
                                       "a.ctype='S' and a.order_date>=:st_from and a.order_date<:st_to") +
                        StoreCond(QStringLiteral("a.store_no")) + OperatorCond(QStringLiteral("a.salesman"));
    // Runs the common statement with an optional extra condition and returns the new row. As with
    // Add, the reference holds only until another row is added.
    auto read = [&](const QString& className, const QString& extra, QVariantMap p) -> SettlementRow& {
        const QVariantMap common = Params();
        for (auto it = common.begin(); it != common.end(); ++it)
            p.insert(it.key(), it.value());
        db::Query q = core::MainDb().exec(sql + extra, p);
        SettlementRow& row = Add(className, {}, 0);
        if (q.next()) {
            row.bookNum = q.value(0).toInt();
            row.moneyM = q.value(1).toDouble();
            row.moneyS = q.value(2).toDouble();
            row.discount = q.value(3).toDouble();
        }
        return row;
    };
    double r = read(QStringLiteral("销售"), {}, {}).moneyS;
    Step(10);
    QHash<QString, int> payKeys;
    for (const auto& [key, word] : DictList(QStringLiteral("WQ_BOOKOUT")))
        payKeys.insert(word, key);
    QStringList modes;
    {
        db::Query q = core::MainDb().exec(
            QStringLiteral("select name from wq_busclass where id=15 and taxrate=1 order by name"));
        while (q.next())
            modes << q.value(0).toString().trimmed();
    }
    for (const QString& mode : modes) {
        // Without a key there is nothing to filter by, so the mode is skipped here, whereas RunAll
        // still lists it.
        if (!payKeys.contains(mode))
            continue;
        const int k = payKeys.value(mode);
        // A mode row shows its sales plus its retail fees, for example 600 + 15 = 615. It is not
        // added to r, since r already holds the sales and later takes the fees over all modes.
        SettlementRow& row = read(mode, QStringLiteral(" and a.mode_id=:pay"), {{QStringLiteral("pay"), k}});
        row.moneyS += SumOtherFees(QStringLiteral("SALE"), k);
        Step(5);
    }
    if (c_.rentMoneyCal) {
        r += Add(QStringLiteral("租书租金"), {}, SumRentFees()).moneyS;
        // The balance of all member money; the period's member money follows below and counts once.
        Add(QStringLiteral("会员预收余额"), {}, SumMemberMoney(QStringLiteral("1")));
    }
    r += Add(QStringLiteral("会员预收款"), {}, SumMemberMoney(QStringLiteral("0"))).moneyS;
    r += Add(QStringLiteral("零售其它费用"), {}, SumOtherFees(QStringLiteral("SALE"), 0)).moneyS;
    // The store's own fees get a row only when they are not 0. With rentMoneyCal set they include
    // the rental shortfall.
    const double own = SumOtherFees(QStringLiteral("OTHER"), 0);
    if (own != 0)
        r += Add(QStringLiteral("本店其它费用"), {}, own).moneyS;
    Add(QStringLiteral("合计"), {}, r);
}

// Adds one row for each class in the dictionary, one for unclassed sales and a total.
void Settlement::RunTax() {
    const QVariant book = core::MainDb().scalar(
        QStringLiteral("select taxrate from wq_busclass where id=1 and name=:name"), {{"name", kGroupBooks}});
    // The books' rate doubles as the default for classes without a rate of their own and for
    // unclassed sales; 0.13 applies only when the books have none either.
    const double d = book.isNull() ? 0.13 : book.toDouble();
    QHash<QString, double> rates;
    {
        db::Query q = core::MainDb().exec(QStringLiteral("select name, taxrate from wq_busclass where id=1"));
        while (q.next())
            rates.insert(q.value(0).toString().trimmed(), q.value(1).toDouble());
    }
    for (const auto& [key, word] : DictList(QStringLiteral("WQ_BUSI_CLASS")))
        AddTaxRow(word, rates.value(word, d));
    AddTaxRow(QStringLiteral("未归类"), d);
    // The tax has to be summed row by row because the rates differ: 113 at 0.13 and 106 at 0.06
    // give an amount of 219 and a tax of 13 + 6 = 19. The total row is added after the loop, so it
    // does not count itself.
    double amount = 0, tax = 0;
    for (const SettlementRow& row : rows_) {
        amount += row.moneyS;
        tax += row.discount.toDouble();
    }
    Add(QStringLiteral("合计"), {}, amount).discount = tax;
}

// Starts each report from an empty list at position 0 and ends at 100, whatever steps the report
// took. The progress function may be empty.
std::vector<SettlementRow> Settlement::Run(const std::function<void(int)>& progress) {
    rows_.clear();
    progress_ = progress;
    position_ = 0;
    Step(0);
    // The criteria's modes are the only ones; an operator limited to retail never reaches 全部.
    if (c_.mode == kModeRetailClass)
        RunRetailClass();
    else if (c_.mode == kModeRetail)
        RunRetail();
    else if (c_.mode == kModeTax) {
        c_.operatorName.reset(); // the tax contained in sales is the store's, whoever sold
        RunTax();
    } else
        RunAll();
    position_ = 100;
    Step(0);
    // Hands the rows over without copying them. What remains in rows_ is unspecified, and the
    // clear at the start makes a further call possible.
    return std::move(rows_);
}

void SettlementToDataset(const std::vector<SettlementRow>& rows, db::Dataset& list) {
    QSqlRecord shape;
    // Values are matched to fields by position, so this order must be the same as in the value
    // lists built below.
    const std::pair<const char*, QMetaType::Type> fields[] = {
        {"CLASSNAME", QMetaType::QString}, {"TYPENAME", QMetaType::QString}, {"BOOK_NUM", QMetaType::Int},
        {"MONEY_M", QMetaType::Double},    {"MONEY_S", QMetaType::Double},   {"DISCOUNT", QMetaType::Double},
        {"MONEY_NO", QMetaType::Double}};
    for (const auto& [name, type] : fields)
        shape.append(QSqlField(QLatin1String(name), QMetaType(type)));
    QList<QVariantList> values;
    values.reserve(qsizetype(rows.size()));
    for (const SettlementRow& r : rows)
        values.append({r.className, r.typeName, r.bookNum, r.moneyM, r.moneyS, r.discount, r.moneyNo});
    list.close();
    list.openRows(shape, values);
}

} // namespace accounts
