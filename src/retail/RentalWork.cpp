#include "retail/RentalWork.h"

#include "core/Counters.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "retail/TillMembers.h"

#include <algorithm>
#include <cmath>

namespace retail {

namespace {

const QString kMemberSelect =
    QStringLiteral("select id,member_no,name,cclass,tot_money,ibdiscount,sub_money,in_date from wq_client "
                   "where ctype='M' and store_no=:store_no and ");

// "%" and "_" typed into a mobile number are text, not wildcards.
QString likePattern(const QString& typed) {
    QString t = typed;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

double toCents(double x) {
    // The nudge keeps a sum such as 1.005 built from binary fractions on the side it is written.
    return std::round(x * 100 + (x >= 0 ? 1e-7 : -1e-7)) / 100;
}

// The counter's money is cash (the pay mode that carries the rental fees in the settlement).
constexpr int kRentPayId = 4;

const QString kLoanColumns = QStringLiteral(
    "store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,money_m,money_s,book_num,lib_no,"
    "lib_position,remark,sts,sts_time");

// The deposit read with what the member holds once this save's returns and loans are written (its
// own rows are in the sum), in one statement; the class is the member's as stored.
void checkDeposit(db::Connection& Db, const RentalSaveRequest& Request) {
    db::Query q =
        Db.exec(QStringLiteral("select c.tot_money,c.cclass,(select sum(m.money_m) from wq_sellmemo m "
                               "where m.store_no=c.store_no and m.ctype='R' and "
                               "m.client_id=c.id and m.sts='6') from wq_client c "
                               "where c.store_no=:store_no and c.id=:id"),
                {{QStringLiteral("store_no"), Request.storeNo}, {QStringLiteral("id"), Request.member.id}});
    if (!q.next())
        return; // the member's row is gone: the spending update below finds nothing either
    const double deposit = q.value(0).toDouble();
    if (DepositFallsShort(true, deposit, q.value(2).toDouble(), q.value(1).toString(), Request.exemptClass))
        throw RentalDepositError(RentalStopMessage(RentalStop::Deposit), deposit);
}

// What the member's lock is taken by (see LockMemberRow): the member number, which the till's
// prepaid bookings take too; a member found by name without one by its id, in a form a number
// typed at the counter hardly takes (and if one did, two members' saves would only wait for each
// other).
QString memberLockKey(const RentalMember& Member) {
    const QString number = Member.member_no.trimmed();
    return number.isEmpty() ? QStringLiteral("#%1").arg(Member.id) : number;
}

} // namespace

std::vector<RentBracket> LoadRentBrackets(db::Connection& Db) {
    std::vector<RentBracket> out;
    db::Query q =
        Db.exec(QStringLiteral("select name,taxrate from wq_busclass where id=12 order by taxrate"));
    while (q.next()) {
        bool ok = false;
        const double bound = q.value(0).toString().trimmed().toDouble(&ok);
        if (ok)
            out.push_back({bound, q.value(1).toDouble()});
    }
    return out;
}

int RentDays(const QDateTime& Loaned, const QDateTime& Returned) {
    const qint64 days = Loaned.date().daysTo(Returned.date());
    return days < 1 ? 1 : int(days);
}

double RentFee(const RentFeeRules& Rules, double Price, const QDateTime& Loaned, const QDateTime& Returned) {
    const int days = RentDays(Loaned, Returned);
    if (Rules.memberClass != QStringLiteral("A类"))
        return days * Rules.dayRent;
    double rate = 50.0;
    for (const RentBracket& b : Rules.brackets) {
        if (b.bound > Price) {
            rate = b.rate;
            break;
        }
    }
    return rate * (days > Rules.calDays ? days : Rules.calDays);
}

RentalTotals ComputeRentalTotals(const std::vector<RentalLine>& Lines) {
    RentalTotals t;
    for (const RentalLine& l : Lines) {
        if (!l.isReturn()) {
            ++t.loans;
            t.listValue += l.money_m;
        } else {
            t.returnValue += l.money_m;
        }
        t.fees += l.money_s;
    }
    t.due = toCents(t.fees);
    return t;
}

double RentalHeldAfter(double OutValue, const RentalTotals& Totals) {
    return toCents(OutValue - Totals.returnValue + Totals.listValue);
}

bool DepositFallsShort(bool Lends, double Deposit, double HeldAfter, const QString& MemberClass,
                       const QString& ExemptClass) {
    const QString exempt = ExemptClass.trimmed();
    if (!Lends || (!exempt.isEmpty() && MemberClass.trimmed() == exempt))
        return false;
    return toCents(Deposit) < toCents(HeldAfter);
}

RentalMemberFind FindRentalMember(const QString& Typed, const QString& StoreNo) {
    RentalMemberFind r;
    const QString x = Typed.trimmed();
    if (x.isEmpty())
        return r;
    const MemberSearchKind kind = MemberSearchKindOf(x);
    QString sql = kMemberSelect;
    QVariantMap params{{QStringLiteral("x"), x}, {QStringLiteral("store_no"), StoreNo}};
    if (kind == MemberSearchKind::Name) {
        sql += QStringLiteral("name=:x");
    } else if (kind == MemberSearchKind::Mobile) {
        sql += QStringLiteral("(member_no=:x or phone like :pattern escape '\\')");
        params.insert(QStringLiteral("pattern"), likePattern(x));
    } else {
        sql += QStringLiteral("member_no=:x");
    }
    db::Query q = core::MainDb().lookup(sql + QStringLiteral(" order by id"), params);
    std::vector<RentalMember> found;
    while (q.next()) {
        RentalMember m;
        m.id = q.value(0).toInt();
        m.member_no = q.value(1).toString().trimmed();
        m.name = q.value(2).toString().trimmed();
        m.cclass = q.value(3).toString().trimmed();
        m.deposit = q.value(4).toDouble();
        m.ibdiscount = q.value(5).isNull() ? 1.0 : q.value(5).toDouble();
        m.sub_money = q.value(6).toDouble();
        m.in_date = q.value(7).toDateTime();
        found.push_back(m);
    }
    if (found.empty()) {
        r.status = RentalMemberStatus::NotFound;
    } else if (found.size() > 1 && kind == MemberSearchKind::Name) {
        r.status = RentalMemberStatus::SameName;
    } else if (found.size() > 1 && kind == MemberSearchKind::Mobile) {
        r.status = RentalMemberStatus::SamePhone;
    } else {
        r.status = RentalMemberStatus::Found;
        r.member = found.front();
    }
    return r;
}

std::vector<RentalLine> OpenLoans(const QString& StoreNo, int ClientId) {
    std::vector<RentalLine> out;
    db::Query q =
        core::MainDb().exec(QStringLiteral("select ") + kLoanColumns +
                                QStringLiteral(" from wq_sellmemo where store_no=:store_no and "
                                               "ctype='R' and client_id=:client_id and sts='6' "
                                               "order by sts_time,order_no,seq_no"),
                            {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}});
    while (q.next()) {
        RentalLine l;
        l.store_no = q.value(0).toString().trimmed();
        l.order_no = q.value(1).toString().trimmed();
        l.seq_no = q.value(2).toInt();
        l.book_id = q.value(3).toInt();
        l.isbn = q.value(4).toString().trimmed();
        l.book_name = q.value(5).toString();
        l.publish = q.value(6).toString();
        l.price = q.value(7).toDouble();
        l.money_m = q.value(8).toDouble();
        l.money_s = q.value(9).toDouble();
        l.book_num = q.value(10).toInt();
        l.lib_no = q.value(11).toInt();
        l.lib_position = q.value(12).toString();
        l.remark = q.value(13).toString();
        l.sts = q.value(14).toString().trimmed();
        l.sts_time = q.value(15).toDateTime();
        out.push_back(l);
    }
    return out;
}

double RentalPrepaid(const QString& StoreNo, int ClientId) {
    return toCents(
        core::MainDb()
            .scalar(QStringLiteral("select sum(money_m) from jx_payother where store_no=:store_no and "
                                   "client_id=:client_id and ctype='M'"),
                    {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("client_id"), ClientId}})
            .toDouble());
}

double RentalPrepaidShare(bool UsePreMoney, std::optional<double> Cash, double Due) {
    if (!UsePreMoney)
        return 0;
    if (!Cash)
        return toCents(Due);
    return *Cash >= Due ? 0 : toCents(Due - *Cash);
}

QString RentalChange(bool UsePreMoney, std::optional<double> Cash, double Due) {
    if (!Cash)
        return {};
    return QString::number(toCents(*Cash + RentalPrepaidShare(UsePreMoney, Cash, Due) - Due), 'f', 2);
}

double RentalShortfall(bool UsePreMoney, std::optional<double> Cash, double Due) {
    if (!Cash)
        return 0;
    const double unpaid = toCents(Due - *Cash - RentalPrepaidShare(UsePreMoney, Cash, Due));
    return unpaid > 0 ? unpaid : 0;
}

RentalStop CheckRentalSave(const RentalCheckInput& In) {
    if (!In.hasLines)
        return RentalStop::NoLines;
    if (In.memberId == 0)
        return In.typedMemberNo.trimmed().isEmpty() ? RentalStop::NoMember : RentalStop::BadMemberNo;
    if (DepositFallsShort(In.totals.loans > 0, In.deposit, RentalHeldAfter(In.outValue, In.totals),
                          In.memberClass, In.exemptClass))
        return RentalStop::Deposit;
    const double share = RentalPrepaidShare(In.usePreMoney, In.cash, In.totals.due);
    if (share > 0 && In.prepaid < share)
        return RentalStop::Prepaid;
    return RentalStop::None;
}

QString RentalStopMessage(RentalStop Stop, double Balance) {
    switch (Stop) {
    case RentalStop::NoLines:
        return QStringLiteral("请输入书目记录");
    case RentalStop::BadMemberNo:
        return QStringLiteral("会员编号不正确");
    case RentalStop::NoMember:
        return QStringLiteral("请选择会员");
    case RentalStop::Deposit:
        return QStringLiteral("押金不够,请追加押金!");
    case RentalStop::Prepaid:
        // Named as the till names a balance that does not cover a withdrawal.
        return QStringLiteral("预收款不够,请追加预收款!当前余额为:") + QString::number(Balance, 'f', 2);
    case RentalStop::None:
        break;
    }
    return {};
}

RentalSaveResult SaveRental(const RentalSaveRequest& Request) {
    RentalSaveResult result;
    const RentalTotals totals = ComputeRentalTotals(Request.lines);
    // The number is drawn before the transaction, and only for new loans; a failed save leaves a
    // gap in the numbering, never a number used twice.
    if (totals.loans > 0)
        result.orderNo = core::NewOrderNo(QStringLiteral("R"));

    db::Connection& db = core::MainDb();
    const QString memberNo = Request.member.member_no.trimmed();
    db::RunInRetriedTransaction(db, [&] {
        result.loans.clear();
        result.returns = 0;
        // The warehouses as this transaction sees them: one deleted on another workstation since
        // the lines were made gets no copy booked into it.
        const std::vector<int> libs = core::StoreLibNosOn(db, Request.storeNo);
        for (const RentalLine& l : Request.lines)
            if (l.book_num != 0 && !std::binary_search(libs.begin(), libs.end(), l.lib_no))
                throw db::DbError(core::GoneLibSaveText(l.book_name, l.lib_no));
        for (const RentalLine& l : Request.lines) {
            if (!l.isReturn())
                continue;
            // Only a loan still out is booked: a second counter that took the same book back
            // meanwhile finds the row returned and the save stops here.
            const int n = db.execSql(
                QStringLiteral("update wq_sellmemo set money_s=:money_s,sts='7',trans_time=current_timestamp "
                               "where store_no=:store_no and order_no=:order_no and seq_no=:seq_no and "
                               "ctype='R' and sts='6'"),
                {{QStringLiteral("money_s"), l.money_s},
                 {QStringLiteral("store_no"), l.store_no},
                 {QStringLiteral("order_no"), l.order_no},
                 {QStringLiteral("seq_no"), l.seq_no}});
            if (n != 1)
                throw RentalLoanGoneError(
                    QStringLiteral("《%1》已不在借出状态（可能已在别处还书），本次保存未写入。")
                        .arg(l.book_name.trimmed()));
            core::UpdateLibOn(db, l.store_no, l.book_id, l.lib_no, 1, QStringLiteral("+"), QString());
            ++result.returns;
        }

        int seq = 0;
        for (const RentalLine& l : Request.lines) {
            if (l.isReturn())
                continue;
            RentalLine w = l;
            w.store_no = Request.storeNo;
            w.order_no = result.orderNo;
            w.seq_no = ++seq;
            w.sts = kRentSts;
            db.execSql(
                QStringLiteral(
                    "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                    "money_m,money_s,book_num,discount,exch_rate,lib_no,lib_position,remark,sts,sts_time,"
                    "trans_flag,client_id,ctype) "
                    "values(:store_no,:order_no,:seq_no,:book_id,:isbn,:book_name,"
                    ":publish,:price,:money_m,:money_s,:book_num,1.0,0,:lib_no,:lib_position,:remark,'6',"
                    "current_timestamp,'0',:client_id,'R')"),
                {{QStringLiteral("store_no"), w.store_no},
                 {QStringLiteral("order_no"), w.order_no},
                 {QStringLiteral("seq_no"), w.seq_no},
                 {QStringLiteral("book_id"), w.book_id},
                 {QStringLiteral("isbn"), w.isbn},
                 {QStringLiteral("book_name"), w.book_name},
                 {QStringLiteral("publish"), w.publish},
                 {QStringLiteral("price"), w.price},
                 {QStringLiteral("money_m"), w.money_m},
                 {QStringLiteral("money_s"), w.money_s},
                 {QStringLiteral("book_num"), w.book_num},
                 {QStringLiteral("lib_no"), w.lib_no},
                 {QStringLiteral("lib_position"), w.lib_position},
                 {QStringLiteral("remark"), w.remark},
                 {QStringLiteral("client_id"), Request.member.id}});
            if (w.book_num != 0)
                core::UpdateLibOn(db, Request.storeNo, w.book_id, w.lib_no, w.book_num, QStringLiteral("-"),
                                  QString());
            result.loans.push_back(w);
        }
        // Two counters lending to one member at once (or a deposit changed meanwhile) are put in
        // order by the member's lock, taken before the deposit is read whatever the save writes
        // besides: the one that commits second meets a conflict there, starts over, and this check
        // then counts the other's loans.
        const double share = RentalPrepaidShare(Request.usePreMoney, Request.cash, totals.due);
        if (totals.loans > 0 || share != 0)
            LockMemberRow(db, Request.storeNo, memberLockKey(Request.member));
        if (totals.loans > 0)
            checkDeposit(db, Request);

        // Members who paid cash are not charged a second time: the prepaid money pays only what
        // the cash left, and only when the counter is set to use it.
        if (share != 0) {
            // Read again under the member's lock: another counter or till may have spent the money
            // shown since the member was looked up.
            const double balance = RentalPrepaid(Request.storeNo, Request.member.id);
            if (balance < share)
                throw PrepaidBalanceError(RentalStopMessage(RentalStop::Prepaid, balance), balance);
            core::AddPayOther(Request.member.member_no, Request.member.id, QStringLiteral("insert"),
                              kRentPayId, QStringLiteral("M"), Request.storeNo,
                              QString::number(-share, 'f', 2), Request.operatorName, QString());
        }
        // The fee rows keep the whole fee; what the clerk agreed to take less is booked against it
        // where the settlement counts the store's own fees, as the till books its shortfall.
        const double shortfall = RentalShortfall(Request.usePreMoney, Request.cash, totals.due);
        if (shortfall > 0)
            core::AddPayOther(QString(), core::kRentShortfallClient, QStringLiteral("insert"), kRentPayId,
                              QStringLiteral("U"), Request.storeNo, QString::number(-shortfall, 'f', 2),
                              core::kRentShortfallRemark + memberNo +
                                  (result.orderNo.isEmpty() ? QString() : u' ' + result.orderNo),
                              QString(), Request.operatorName);

        if (totals.loans == 0)
            return;
        if (!memberNo.isEmpty()) {
            // Added, not set: a till sale saved since the lookup keeps its share. The level is the
            // one the loaded spending plus these fees reach; the change stays in this database.
            core::UpdateMemberSpending(memberNo, totals.fees, db);
            const double level = core::MemberLevelDiscount(db, Request.member.ibdiscount,
                                                           Request.member.sub_money + totals.fees);
            db.execSql(QStringLiteral("update wq_client set ibdiscount=:level where member_no=:member_no and "
                                      "ctype='M'"),
                       {{QStringLiteral("level"), level}, {QStringLiteral("member_no"), memberNo}});
        }
        core::WriteOpLog(core::OpLogType::Add + core::OpLogType::KindLoan, result.orderNo);
    });
    return result;
}

} // namespace retail
