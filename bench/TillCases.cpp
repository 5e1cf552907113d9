// The retail till: a member found by mobile number among a hundred thousand members, and a code
// scanned into a till that already shows 200 lines, on a million titles.
#include "BenchCase.h"
#include "BenchTitles.h"

#include "core/BookLookup.h"
#include "db/DbError.h"
#include "db/SqlParams.h"
#include "retail/BookSaleForm.h"
#include "retail/TillMembers.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Times two retail lookups, each as the project's own call and as a bare query over the same rows.
// Set-up writes the rows and prepares the plain query, both paths then draw their next target from
// one round counter, and teardown drops the held objects before it deletes the rows. What the
// steps share sits in statics, because the lambdas capture nothing and teardown is given no
// BenchData. Every run checks its result, so a lookup that misses fails the case instead of giving
// a fast time.
constexpr int kMembers = 100000;
constexpr int kFirstMemberId = 5000001;

// Must build the same text as the '13' || lpad(:i, 9, '0') in addMembers: 7920 gives 13000007920.
QString mobileOf(int i) {
    return QStringLiteral("13") + QString::number(i).rightJustified(9, u'0');
}

struct MemberLookup {
    std::unique_ptr<QSqlQuery> plain;
    int round = 0;
};
MemberLookup& members() {
    static MemberLookup m;
    return m;
}

// Spreads the rounds over the members: round 1 gives 7920, round 13 gives 102947 % 100000 + 1 =
// 2948. 7919 shares no factor with 100000, so 100000 rounds in a row meet each member once. The
// 64-bit product keeps high rounds from overflowing an int.
int memberOfRound(int round) {
    return 1 + int((quint64(round) * 7919u) % quint64(kMembers));
}

void addMembers(BenchData& d) {
    db::Connection& c = *d.connection;
    DriverTransaction tx(c);
    // The bench's own numbers and store, spliced as the data generator does.
    const QString block =
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into wq_client (store_no, id, ctype, name, member_no, phone, ibdiscount, "
                       "sub_money) values (%2, %3 + :i, 'M', '会员' || :i, 'V' || :i, "
                       "'13' || lpad(:i, 9, '0'), 0.95, 0); i = i + 1; end end")
            .arg(kMembers)
            .arg(db::QuoteLiteral(d.storeNo))
            .arg(kFirstMemberId);
    // Executed directly, not prepared with binds: the :i in the block is its own loop variable,
    // which Qt would otherwise take for a named placeholder.
    RunAsItStands(c, block);
    tx.commit();
    // Refreshes the index's selectivity once the members are committed, so the optimiser plans
    // with them and not with the figures from before the load.
    c.execSql(QStringLiteral("set statistics index wq_client_memberno_idx"));
}

// The block numbers members from kFirstMemberId + 1, so the strict comparison still covers the
// first one.
void removeMembers(BenchData& d) {
    d.connection->execSql(QStringLiteral("delete from wq_client where ctype='M' and id>:first"),
                          {{QStringLiteral("first"), kFirstMemberId}});
}

BenchData* g_data = nullptr;

Registration memberByMobile{{
    QStringLiteral("Till member by mobile number"),
    [](BenchData& d) {
        // Set before the insert, so teardown can clear up even when a later step of the set-up
        // throws.
        g_data = &d;
        addMembers(d);
        members().plain = std::make_unique<QSqlQuery>(d.connection->database());
        members().plain->setForwardOnly(true);
        // The numbers in member_no start with 'V', so a mobile number matches through phone alone.
        // It is as long as the stored phone, so the pattern can fit one member only.
        const QString sql = QStringLiteral("select * from wq_client where ctype='M' and (member_no = ? or "
                                           "phone like ? escape '\\') order by id");
        if (!members().plain->prepare(sql))
            Fail("prepare failed: %s", qPrintable(sql));
    },
    [](BenchData&) {
        // The counter runs on across repetitions and across both paths, so successive lookups ask
        // for different members.
        const int i = memberOfRound(++members().round);
        const retail::MemberFindResult r = retail::FindMember(mobileOf(i), false);
        if (r.status != retail::MemberFindStatus::Found || r.row.id != kFirstMemberId + i)
            Fail("member lookup missed %d", i);
    },
    [](BenchData&) {
        const int i = memberOfRound(++members().round);
        QSqlQuery& q = *members().plain;
        q.bindValue(0, mobileOf(i));
        q.bindValue(1, u'%' + mobileOf(i) + u'%');
        if (!q.exec())
            throw db::DbError(q.lastError(), q.lastQuery());
        // Reads to the end, so the time includes fetching and a second match would be noticed.
        int found = 0;
        while (q.next())
            ++found;
        if (found != 1)
            Fail("plain member lookup found %d", found);
    },
    [] {
        // Releases the prepared query while the connection is still open; left in the static, it
        // would live until the program exits.
        members() = {};
        if (g_data)
            removeMembers(*g_data);
    },
}};

struct TillScan {
    std::unique_ptr<retail::TBookSaleForm> till;
    std::unique_ptr<QSqlQuery> plain;
    BenchData* data = nullptr;
    int round = 0;
};
TillScan& scan() {
    static TillScan s;
    return s;
}

// The till's own titles among the million, found by codes of their own.
const OwnTitles kTillTitles{.firstId = 7000001,
                            .count = 5000,
                            .isbnPrefix = QStringLiteral("9791"),
                            .selfPrefix = QStringLiteral("6"),
                            .name = QStringLiteral("收银书"),
                            .initials = QStringLiteral("SYS")};

// The number of one of the titles beside the first 200 (which fill the till).
int titleOfRound(int round) {
    // Range 201 to 5000: round 1 gives 201 + 7919 % 4800 = 3320. Titles 1 to 200 are left out, so
    // a scan brings a title that the till does not show yet.
    return 201 + int((quint64(round) * 7919u) % quint64(kTillTitles.count - 200));
}

Registration scanIntoTill{{
    QStringLiteral("Till scan with 200 lines shown"),
    [](BenchData& d) {
        TillScan& s = scan();
        s.data = &d;
        AddOwnTitles(d, kTillTitles);
        s.till = std::make_unique<retail::TBookSaleForm>(QStringLiteral("S"));
        s.till->show();
        // Fills the till through the same handler that the timed scan calls, one distinct title
        // per line.
        for (int i = 1; i <= 200; ++i) {
            s.till->CT_ISBN->setText(kTillTitles.isbn(i));
            s.till->CT_ISBNKeyPress();
        }
        if (s.till->TQ_BookSInfo.recordCount() != 200)
            Fail("the till holds %d lines, not 200", int(s.till->TQ_BookSInfo.recordCount()));
        s.plain = std::make_unique<QSqlQuery>(d.connection->database());
        s.plain->setForwardOnly(true);
        // The left join keeps a title without stock and gives one row per stock row otherwise. The
        // store number is bound twice, first for the stock and then for the title.
        const QString sql = QStringLiteral("select ") + core::BookSelectColumns() +
                            QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.store_no=? and "
                                           "b.id=a.book_id where b.store_no=? and b.isbn=?");
        if (!s.plain->prepare(sql))
            Fail("prepare failed: %s", qPrintable(sql));
    },
    [](BenchData&) {
        TillScan& s = scan();
        s.till->CT_ISBN->setText(kTillTitles.isbn(titleOfRound(++s.round)));
        s.till->CT_ISBNKeyPress();
        // Relies on the preparation having brought the till back to 200 lines before this scan.
        if (s.till->TQ_BookSInfo.recordCount() != 201)
            Fail("the scan added no line");
    },
    [](BenchData& d) {
        TillScan& s = scan();
        QSqlQuery& q = *s.plain;
        q.bindValue(0, d.storeNo);
        q.bindValue(1, d.storeNo);
        q.bindValue(2, kTillTitles.isbn(titleOfRound(++s.round)));
        if (!q.exec())
            throw db::DbError(q.lastError(), q.lastQuery());
        int found = 0;
        while (q.next())
            ++found;
        if (found != 1)
            Fail("plain scan found %d", found);
    },
    [] {
        // Copied out first, since the reset below clears the pointer along with the till and the
        // query.
        BenchData* d = scan().data;
        scan() = {};
        if (d)
            RemoveOwnTitles(*d, kTillTitles);
    },
    [](BenchData&) {
        // Back to 200 lines before each scan.
        TillScan& s = scan();
        // Does nothing before the first scan. Afterwards it moves to the last line before each
        // click, until 200 remain.
        while (s.till->TQ_BookSInfo.recordCount() > 200) {
            s.till->TQ_BookSInfo.last();
            s.till->Btn_DmemoClick();
        }
    },
}};

} // namespace
} // namespace bench
