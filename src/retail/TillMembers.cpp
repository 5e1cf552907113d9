/*
 * Finds members for the till, works out and changes their prepaid money, and sets the member
 * discounts of sale lines. A typed text is first sorted into number, mobile or name, and that kind
 * decides the condition searched, the length allowed and whether several hits are refused. Lookups
 * and balances come either from the local database with bound values or from the sharing server as
 * one finished statement with quoted values. A prepaid change keeps a fixed order inside its
 * transaction: take the lock row, read the balance, check it, then book.
 */
#include "retail/TillMembers.h"

#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/RetriedTransaction.h"
#include "db/SqlParams.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace retail {

namespace {

// Ends in "and ", so every use has to append a condition. The ctype test keeps other kinds of
// wq_client rows out of the lookups built on it.
const QString kMemberSelect = QStringLiteral("select * from wq_client where ctype='M' and ");

// "%" and "_" typed into a mobile number are text, not wildcards.
QString likeText(const QString& typed) {
    // The backslash has to be doubled first; done last, it would double the escapes just put
    // before "%" and "_". "5_0%" becomes "%5\_0\%%", which works only in a statement that names
    // the backslash as its escape character.
    QString t = typed;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return u'%' + t + u'%';
}

// Reads the row the dataset stands on, so the caller checks for an empty result and calls first()
// before it.
TillMemberRow rowOf(const db::Dataset& q) {
    TillMemberRow m;
    auto s = [&q](const char* f) { return q.asString(QLatin1String(f)).trimmed(); };
    m.id = q.asInteger(QStringLiteral("id"));
    m.store_no = s("store_no");
    m.member_no = s("member_no");
    m.name = s("name");
    m.contact = s("contact");
    m.phone = s("phone");
    m.cclass = s("cclass");
    m.dg_no = s("dg_no");
    m.member_class = s("member_class");
    m.province = s("province");
    m.station = s("station");
    m.bank = s("bank");
    // A null rate reads as 1, the same as the struct's own default.
    m.ibdiscount = q.isNull(QStringLiteral("ibdiscount")) ? 1.0 : q.asFloat(QStringLiteral("ibdiscount"));
    m.sub_money = q.asFloat(QStringLiteral("sub_money"));
    m.in_date = q.asDateTime(QStringLiteral("in_date"));
    return m;
}

} // namespace

MemberSearchKind MemberSearchKindOf(const QString& Typed) {
    const QString x = Typed.trimmed();
    if (x.isEmpty())
        return MemberSearchKind::Name;
    const char16_t c = x.at(0).unicode();
    // Codes 65 to 122 run from "A" to "z" and include the few signs between "Z" and "a", such as
    // "_". A Chinese character lies above 122 and so leads to a name search, as does a text
    // starting with "-" (45).
    const bool numberLike = (c >= u'0' && c <= u'9') || (c >= 65 && c <= 122);
    if (!numberLike)
        return MemberSearchKind::Name;
    // Just the length and the first character are tested: "1" followed by ten letters is Mobile
    // too, while 12 digits, or 11 digits beginning with "2", are a Number.
    return x.size() == 11 && x.startsWith(u'1') ? MemberSearchKind::Mobile : MemberSearchKind::Number;
}

QString SharedMemberSql(const QString& Typed) {
    const QString x = Typed.trimmed();
    switch (MemberSearchKindOf(x)) {
    case MemberSearchKind::Number:
        return kMemberSelect + QStringLiteral("(member_no = ") + db::QuoteLiteral(x) +
               QStringLiteral(") order by id");
    case MemberSearchKind::Mobile:
        // The pattern is escaped for "like" first and quoted as a literal afterwards, since the
        // quoting has to cover the finished pattern. The doubled backslash in the C++ text is a
        // single one in the statement.
        return kMemberSelect + QStringLiteral("(member_no = ") + db::QuoteLiteral(x) +
               QStringLiteral(" or phone like ") + db::QuoteLiteral(likeText(x)) +
               QStringLiteral(" escape '\\') order by id");
    case MemberSearchKind::Name:
        break;
    }
    // Blank text is classed as Name and would ask for an empty name here; FindMember returns
    // before it gets that far.
    return kMemberSelect + QStringLiteral("name = ") + db::QuoteLiteral(x) + QStringLiteral(" order by id");
}

MemberFindResult FindMember(const QString& Typed, bool Shared) {
    MemberFindResult r;
    const QString x = Typed.trimmed();
    // The result still holds its default status Blank, which lets the caller tell "nothing typed"
    // from "nobody found".
    if (x.isEmpty())
        return r;
    const MemberSearchKind kind = MemberSearchKindOf(x);
    db::Dataset q;
    if (Shared) {
        core::LoadServerRows(q, kMemberSelect + QStringLiteral("id=-1"), SharedMemberSql(x));
    } else {
        QString sql = kMemberSelect;
        QVariantMap params{{QStringLiteral("x"), x}};
        if (kind == MemberSearchKind::Name) {
            sql += QStringLiteral("name = :x");
        } else if (kind == MemberSearchKind::Mobile) {
            // The number has to match whole, the phone only has to contain the typed text, so one
            // text is bound in two forms.
            sql += QStringLiteral("(member_no = :x or phone like :pattern escape '\\')");
            params.insert(QStringLiteral("pattern"), likeText(x));
        } else {
            sql += QStringLiteral("(member_no = :x)");
        }
        // A text longer than the column finds nobody rather than failing.
        const int longest = kind == MemberSearchKind::Name ? 100 : 30;
        // This limit belongs to the local search: a number of 31 characters returns NotFound
        // without a query, while the shared branch sends its text whatever the length.
        if (x.size() > longest) {
            r.status = MemberFindStatus::NotFound;
            return r;
        }
        q.setSql(sql + QStringLiteral(" order by id"));
        q.setParams(params);
        q.open();
    }
    if (q.isEmpty()) {
        r.status = MemberFindStatus::NotFound;
        return r;
    }
    // Several hits for a name or a mobile number are refused and r.row stays at its defaults, so
    // the caller must look at the status before it uses the row.
    if (q.recordCount() > 1 && kind == MemberSearchKind::Name) {
        r.status = MemberFindStatus::SameName;
        return r;
    }
    if (q.recordCount() > 1 && kind == MemberSearchKind::Mobile) {
        r.status = MemberFindStatus::SamePhone;
        return r;
    }
    // Several rows with one member number do reach this point, for instance copies kept by
    // different stores. The order by id makes the lowest id win each time.
    q.first();
    r.status = MemberFindStatus::Found;
    r.row = rowOf(q);
    return r;
}

std::optional<TillMemberRow> MemberByNumber(const QString& MemberNo, bool Shared) {
    const QString no = MemberNo.trimmed();
    // Unlike in FindMember, the length test stands before both branches and so holds for the
    // sharing server too.
    if (no.isEmpty() || no.size() > 30)
        return std::nullopt;
    db::Dataset q;
    if (Shared) {
        core::LoadServerRows(q, kMemberSelect + QStringLiteral("id=-1"),
                             kMemberSelect + QStringLiteral("member_no = ") + db::QuoteLiteral(no) +
                                 QStringLiteral(" order by id"));
    } else {
        q.setSql(kMemberSelect + QStringLiteral("member_no = :no order by id"));
        q.setParams({{QStringLiteral("no"), no}});
        q.open();
    }
    if (q.isEmpty())
        return std::nullopt;
    // With several rows of the same number, the one with the lowest id is taken.
    q.first();
    return rowOf(q);
}

// The sum over no rows is null in SQL and reads as 0, so a member without bookings has a balance
// of 0.
double MemberPreMoney(const TillMemberRow& Member, const QString& StoreNo, bool Shared) {
    if (Shared) {
        // The server's sum is not narrowed by store: StoreNo plays no part here, and bookings of
        // the member number from every store count together.
        const core::ServerDataSet rows = core::ServerDataSet::First(core::ServerGetData(
            QStringLiteral("select sum(money_m) tot_money from jx_payother a where a.member_no=") +
            db::QuoteLiteral(Member.member_no) + QStringLiteral(" and ctype='M'")));
        return rows.value(0, QStringLiteral("tot_money")).toDouble();
    }
    // The member's own row, by its key: a copy of the member kept in another store must not count
    // every booking twice.
    return core::MainDb()
        .scalar(QStringLiteral("select sum(a.money_m) tot_money from jx_payother a,wq_client b where "
                               "a.client_id=b.id and a.store_no=:store_no and a.client_id=:client_id and "
                               "a.ctype='M' and b.store_no=:member_store and b.ctype='M' and "
                               "b.member_no=:member_no"),
                {{QStringLiteral("store_no"), StoreNo},
                 {QStringLiteral("client_id"), Member.id},
                 {QStringLiteral("member_store"), Member.store_no},
                 {QStringLiteral("member_no"), Member.member_no}})
        .toDouble();
}

void LockMemberRow(db::Connection& Db, const QString& StoreNo, const QString& MemberNo) {
    // A write that changes nothing: the engine holds the row for this transaction, and another
    // transaction's write to it (or its commit since this one began) is a conflict here. Two first
    // inserts of one key are a conflict too.
    const QVariantMap key{
        {QStringLiteral("ctype"), QStringLiteral("MEMB%1-%2").arg(StoreNo.trimmed(), MemberNo.trimmed())}};
    // The count of updated rows shows whether the lock row exists; 0 means it must be inserted,
    // and the insert then holds the key. Store "01" and member "A7" give the key "MEMB01-A7". Both
    // parts are trimmed, so a padded number locks the same row as a plain one.
    if (Db.execSql(QStringLiteral("update wq_maxid set max_id=max_id where ctype=:ctype"), key) == 0)
        Db.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,0)"), key);
}

double ChangePrepaid(db::Connection& Db, const QString& StoreNo, const QString& MemberNo, double Amount,
                     const std::function<double()>& Balance, const std::function<void()>& Book) {
    double after = 0;
    // The body can run again from the start after a conflict, so Balance and Book must not rely on
    // anything left by an earlier run. The variable after is set anew in each run.
    db::RunInRetriedTransaction(Db, [&] {
        LockMemberRow(Db, StoreNo, MemberNo);
        const double balance = Balance();
        // Rounding to cents comes before the test, so that a binary remainder such as -0.00000001
        // becomes 0 and does not refuse a withdrawal of the full balance.
        after = std::round((balance + Amount) * 100) / 100;
        // Only withdrawals are tested. Taking 20 from 10 is refused, but paying 20 into a balance
        // of -50 is booked and leaves -30. The throw stands before Book, so a refusal comes before
        // the booking is written.
        if (Amount < 0 && after < 0)
            throw PrepaidBalanceError(
                QStringLiteral("预收款不够,当前余额为:") + QLocale::c().toString(balance, 'f', 2), balance);
        Book();
    });
    return after;
}

QString GroupTopMember(const TillMemberRow& Member, const QString& StoreNo, const QDateTime& Since) {
    // Since itself is excluded, and so is the member asked about. Group columns are compared by
    // equality, so a member with a null in one of them never matches.
    db::Query q = core::MainDb().exec(
        QStringLiteral("select b.member_no,sum(a.rec_num) from wq_sell a,wq_client b where "
                       "a.store_no=b.store_no and a.client_ono=b.member_no and a.store_no=:store_no and "
                       "a.client_id=1 and a.order_date>:order_date and a.ctype='S' and b.ctype='M' and "
                       "b.member_no<>:member_no and b.contact=:contact and b.station=:station and "
                       "b.province=:province and b.member_class=:member_class and b.bank=:bank "
                       "group by b.member_no order by 2 desc"),
        {{QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("order_date"), Since},
         {QStringLiteral("member_no"), Member.member_no},
         {QStringLiteral("contact"), Member.contact},
         {QStringLiteral("station"), Member.station},
         {QStringLiteral("province"), Member.province},
         {QStringLiteral("member_class"), Member.member_class},
         {QStringLiteral("bank"), Member.bank}});
    // The rows come sorted by titles sold, highest first, so the first is the answer; between
    // members with equal sums the statement sets no order.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void ApplyMemberBookDiscounts(db::Dataset& Lines, const QString& StoreNo) {
    if (!Lines.isOpen() || Lines.isEmpty())
        return;
    const int fBook = Lines.fieldIndex(QStringLiteral("book_id"));
    QList<int> ids;
    for (int r = 0; r < Lines.recordCount(); ++r)
        ids << Lines.valueAt(r, fBook).toInt();
    // Sorting brings equal ids together for unique(), so a book on several lines is asked for
    // once: 5, 3, 5 becomes 3, 5.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    QHash<int, double> fst;
    // The ids are asked for in groups of 200 to keep each statement's parameter list short; 450
    // ids take three statements of 200, 200 and 50.
    const int chunk = 200;
    for (int from = 0; from < ids.size(); from += chunk) {
        QStringList marks;
        QVariantMap params{{QStringLiteral("store_no"), StoreNo}};
        for (int i = from; i < std::min<int>(from + chunk, ids.size()); ++i) {
            // Names start again at id0 in each group, matching the fresh parameter map of that
            // statement.
            const QString name = QStringLiteral("id%1").arg(i - from);
            marks << u':' + name;
            params.insert(name, ids.at(i));
        }
        db::Query q = core::MainDb().exec(QStringLiteral("select id,fst_price from wq_bookinfo where "
                                                         "store_no=:store_no and id in (") +
                                              marks.join(u',') + u')',
                                          params);
        while (q.next())
            fst.insert(q.value(0).toInt(), q.value(1).isNull() ? 1.0 : q.value(1).toDouble());
    }
    const int keep = Lines.currentRow();
    for (int r = 0; r < Lines.recordCount(); ++r) {
        Lines.setCurrentRow(r);
        // A book not found in this store is missing from fst and falls back to 1. The rate is then
        // held between 0 and 1: 1.2 becomes 1 and -0.1 becomes 0.
        double d = fst.value(Lines.asInteger(QStringLiteral("book_id")), 1.0);
        d = d > 1 ? 1.0 : (d < 0 ? 0.0 : d);
        Lines.setValue(QStringLiteral("discount"), d);
        Lines.post();
    }
    // Setting the discounts moved the current row, so the line the user stood on is put back if
    // there was one.
    if (keep >= 0 && keep < Lines.recordCount())
        Lines.setCurrentRow(keep);
}

} // namespace retail
