// Finding members at the till, here and on the member-sharing server, and their prepaid money.
#include "retail/TillMembers.h"

#include "core/RunState.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"

#include <memory>

using namespace retail;

namespace {

// Fills whichever database it is given, so the local and the server lookups run on identical
// members. The rows differ only in id, type, number, name and phone; the expected results in
// findCases depend on them, so change both together.
void addMembers(db::Connection& c, const QString& store) {
    struct Row {
        int id;
        const char* ctype;
        const char* no;
        const char* name;
        const char* phone;
    };
    const Row rows[] = {
        {30, "M", "M001", "张三", "13800001111"},
        {31, "M", "13900002222", "李四", ""},
        {32, "M", "M003", "王五", "0571-13900002222"}, // holds the mobile number of member 31
        {33, "M", "M004", "赵六", "13700003333"},
        {34, "M", "M005", "赵六", "13700004444"}, // the same name twice
        {35, "M", "M006", "孙七", "13600005555"},
        {36, "M", "M007", "周八", "13600005555"}, // the same phone twice
        {37, "C", "M008", "分店", "13500006666"}, // a customer: never a member
    };
    for (const Row& r : rows)
        c.execSql("insert into wq_client(store_no,id,ctype,member_no,name,phone,ibdiscount,sub_money,in_date,"
                  "trans_flag) values(:s,:id,:t,:no,:n,:p,0.9,100,:d,'0')",
                  {{"s", store},
                   {"id", r.id},
                   {"t", QString::fromLatin1(r.ctype)},
                   {"no", QString::fromUtf8(r.no)},
                   {"n", QString::fromUtf8(r.name)},
                   {"p", QString::fromUtf8(r.phone)},
                   {"d", QDateTime(QDate(2030, 1, 1), QTime(0, 0))}});
}

// The id is compared only when the status is Found; the other entries carry 0.
struct FindCase {
    const char* typed;
    MemberFindStatus status;
    int id; // of the member found
};

// One table serves both lookup paths, which must therefore agree. Found needs a single match:
// 13900002222 is the number of member 31 and also sits inside the phone 0571-13900002222 of member
// 32, so it gives SamePhone instead of picking one of them.
const std::vector<FindCase>& findCases() {
    static const std::vector<FindCase> cases{
        {"M001", MemberFindStatus::Found, 30},
        {" M001 ", MemberFindStatus::Found, 30},
        {"13800001111", MemberFindStatus::Found, 30},    // by phone
        {"13900002222", MemberFindStatus::SamePhone, 0}, // a number and a phone
        {"13600005555", MemberFindStatus::SamePhone, 0},
        {"张三", MemberFindStatus::Found, 30},
        {"赵六", MemberFindStatus::SameName, 0},
        {"M008", MemberFindStatus::NotFound, 0}, // a customer with that number
        {"13500006666", MemberFindStatus::NotFound, 0},
        {"3800001111", MemberFindStatus::NotFound, 0}, // digits but no mobile form: number only
        {"m001x", MemberFindStatus::NotFound, 0},
        {"'", MemberFindStatus::NotFound, 0},
        {"%", MemberFindStatus::NotFound, 0},
        {"' or '1'='1", MemberFindStatus::NotFound, 0},
        {"1%%%%%%%%%%", MemberFindStatus::NotFound, 0}, // % is text, not a wildcard
        {"1__________", MemberFindStatus::NotFound, 0},
        {"", MemberFindStatus::Blank, 0},
    };
    return cases;
}

// Expects addMembers to have filled the database that the flag selects. The checks don't stop at a
// failure, and the typed text is printed with it to show which entry went wrong.
void runFindCases(bool shared) {
    for (const FindCase& c : findCases()) {
        const MemberFindResult r = FindMember(QString::fromUtf8(c.typed), shared);
        EXPECT_EQ(int(r.status), int(c.status)) << c.typed;
        if (c.status == MemberFindStatus::Found) {
            EXPECT_EQ(r.row.id, c.id) << c.typed;
        }
    }
}

// Adds nothing to the base; it gives the tests a suite name of their own.
class TillMembersTest : public test::DbTest {};

} // namespace

// Works on the text alone, so it runs without the database fixture.
TEST(MemberSearchKind, ByTheFirstCharacterAndTheMobileForm) {
    EXPECT_EQ(MemberSearchKindOf("13800001111"), MemberSearchKind::Mobile);
    // The mobile form needs both the leading 1 and eleven digits: this one starts with 2, and the
    // next has only ten digits, so both are searched as numbers.
    EXPECT_EQ(MemberSearchKindOf("23800001111"), MemberSearchKind::Number);
    EXPECT_EQ(MemberSearchKindOf("1380000111"), MemberSearchKind::Number);
    EXPECT_EQ(MemberSearchKindOf("abc"), MemberSearchKind::Number);
    EXPECT_EQ(MemberSearchKindOf("Zed"), MemberSearchKind::Number);
    // A first character that is neither an ASCII letter nor a digit, here a Chinese character or a
    // quote, leads to the search by name.
    EXPECT_EQ(MemberSearchKindOf("张三"), MemberSearchKind::Name);
    EXPECT_EQ(MemberSearchKindOf("'x"), MemberSearchKind::Name);
}

TEST_F(TillMembersTest, LocalLookupByNumberMobileAndName) {
    addMembers(WQdb(), core::G().Gs_StoreNo);
    runFindCases(false);
    // The table compares only status and id, so one member's fields are read back as well.
    const MemberFindResult r = FindMember("M001", false);
    EXPECT_EQ(r.row.name, "张三");
    EXPECT_DOUBLE_EQ(r.row.ibdiscount, 0.9);
    EXPECT_EQ(r.row.in_date.date(), QDate(2030, 1, 1));
}

TEST_F(TillMembersTest, PrepaidBalanceAndGroupPurchasesAreBound) {
    const QString store = core::G().Gs_StoreNo;
    // The member kept in another store too, with money there: inserted first, neither counts here.
    WQdb().execSql(
        "insert into wq_client(store_no,id,ctype,member_no,name) values('99999',30,'M','M001','张三')");
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(1,30,1,'M','99999',1000,'M001')");
    addMembers(WQdb(), store);
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(1,30,1,'M',:s,50,'M001')",
                   {{"s", store}});
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(2,30,1,'M',:s,-20,'M001')",
                   {{"s", store}});
    // Same member and store but another ctype: this 99 must stay out of the balance.
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(3,30,1,'C',:s,99,'M001')",
                   {{"s", store}});
    const TillMemberRow m = FindMember("M001", false).row;
    // 50 - 20 = 30. Counting the row of type C would give 129, and the other store's row would add
    // 1000.
    EXPECT_DOUBLE_EQ(MemberPreMoney(m, store, false), 30);

    // A group: same contact, station, province, class and bank. Member 35 bought more titles.
    WQdb().execSql("update wq_client set contact='甲',station='站',province='省',member_class='A',bank='行' "
                   "where id in (30,33,35)");
    // Ties a sale to its member through client_ono, with client_id fixed at 1; the titles go into
    // rec_num.
    auto sale = [&](const char* no, const char* member, int titles, int daysAgo) {
        WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,client_ono,order_date,ctype,rec_num) "
                       "values(:s,:o,1,:m,:d,'S',:n)",
                       {{"s", store},
                        {"o", QString::fromLatin1(no)},
                        {"m", QString::fromLatin1(member)},
                        {"d", QDateTime::currentDateTime().addDays(-daysAgo)},
                        {"n", titles}});
    };
    // Read from the clock once and used both for A6's date and for the query, so that A6 lies
    // exactly on the boundary.
    const QDateTime since = QDateTime::currentDateTime().addDays(-30);
    // Member 35 kept in another store too, with a sale there: written first, neither counts here.
    WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,contact,station,province,"
                   "member_class,bank) values('99999',35,'M','M006','孙七','甲','站','省','A','行')");
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,client_ono,order_date,ctype,rec_num) "
                   "values('99999','B1',1,'M006',current_timestamp,'S',10)");
    // Within the period M004 has 3 + 3 = 6 titles in two sales and M006 has 5 in one, so the
    // largest single sale does not decide. Letting in A4, A6 or B1 would lift M006 to 14, 10 or 15
    // titles.
    sale("A1", "M004", 3, 2);
    sale("A2", "M006", 5, 3);
    sale("A3", "M004", 3, 4);
    sale("A4", "M006", 9, 40); // too old
    sale("A5", "M001", 50, 1); // the member himself
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,client_ono,order_date,ctype,rec_num) "
                   "values(:s,'A6',1,'M006',:d,'S',5)",
                   {{"s", store}, {"d", since}}); // at the start of the period: not after it
    // Looked up again because the earlier row was read before the update filled in the group
    // columns.
    const TillMemberRow fresh = FindMember("M001", false).row;
    EXPECT_EQ(GroupTopMember(fresh, store, since), "M004");
    TillMemberRow lonely = fresh;
    // Pasted into the SQL text, this contact would turn the condition into one that holds for
    // other members. Bound as a value, it is just a contact that nobody shares.
    lonely.contact = "' or '1'='1";
    EXPECT_EQ(GroupTopMember(lonely, store, QDateTime::currentDateTime().addDays(-30)), "");
}

namespace {

class SharedMembersTest : public test::DbTest {
protected:
    // The server and its network settings are in place before the client is created.
    void SetUp() override {
        test::DbTest::SetUp();
        server_ =
            std::make_unique<test::MembShareServer>(tempPath("server.fdb"), "80009", "mfptmbvnok", "k9");
        server_->writeNetworkIni(2);
        dm_ = std::make_unique<exchange::TMembDM>();
        core::G().USESALEMONEYPRESHARE = "1";
    }
    // Undoes SetUp in reverse. The explicit resets matter because fixture members are otherwise
    // destroyed only after TearDown has returned, when the base has already cleaned up.
    void TearDown() override {
        dm_.reset();
        server_.reset();
        test::DbTest::TearDown();
    }
    std::unique_ptr<test::MembShareServer> server_;
    std::unique_ptr<exchange::TMembDM> dm_;
};

} // namespace

// Members are put only into the server's database, and the SQL it received is then inspected with
// the quoted literals taken out.
TEST_F(SharedMembersTest, LookupRunsOnTheServerWithValuesOnlyInsideQuotes) {
    addMembers(server_->database(), "80009");
    runFindCases(true);
    // With no recorded statements the loop below would pass without checking anything.
    ASSERT_FALSE(server_->statements().isEmpty());
    for (const QString& sql : server_->statements()) {
        const QString bare = test::MembShareServer::OutsideQuotes(sql);
        // The fragments come from the typed numbers, the mobile number and the entry with quotes;
        // a colon left over would be a placeholder that was not replaced by its value.
        EXPECT_FALSE(bare.contains("M00") || bare.contains("1380") || bare.contains(" or '") ||
                     bare.contains(":"))
            << sql.toStdString();
    }
    EXPECT_TRUE(FindMember("M001", false).status == MemberFindStatus::NotFound) << "nothing here locally";

    server_->database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                "member_no) values(1,30,1,'M','80001',70,'M001')");
    // Another store and another client_id, but the same member number: the shared balance goes by
    // the number, so 70 - 25 = 45.
    server_->database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                "member_no) values(2,99,1,'M','80002',-25,'M001')");
    const TillMemberRow m = FindMember("M001", true).row;
    EXPECT_DOUBLE_EQ(MemberPreMoney(m, core::G().Gs_StoreNo, true), 45) << "every store's rows of the member";
}

// The member's lock is a row keyed by the member's store and number, made when missing: a member
// kept only on the sharing server (no row of it here) is locked as well, and another member, or the
// same number of another store, does not wait for it.
TEST_F(TillMembersTest, TheMemberLockIsKeyedByStoreAndNumber) {
    // A second connection to the same database is needed, since a transaction does not wait for
    // its own locks.
    db::Connection other(QStringLiteral("other workstation"));
    other.params() = test::EmbeddedParams(databasePath());
    other.open();
    // The lock lasts as long as this transaction, so it stays open until the loop is done.
    WQdb().startTransaction();
    LockMemberRow(WQdb(), "00001", "M900");
    // The first case repeats the held key; the others change the number or the store alone,
    // showing that both belong to the key.
    struct Case {
        const char* store;
        const char* no;
        bool waits;
    } cases[] = {{"00001", "M900", true}, {"00001", "M901", false}, {"00002", "M900", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.no);
        // The limited wait turns a held lock into an error that can be caught, where an unlimited
        // one would hang the test.
        other.startTransactionWithLockTimeout(1);
        bool waited = false;
        try {
            LockMemberRow(other, c.store, c.no);
        } catch (const db::DbError& e) {
            waited = db::IsConcurrentWriteConflict(e);
        }
        // Ends the attempt whether or not it got the lock, so no lock or new lock row carries over
        // into the next case.
        other.rollback();
        EXPECT_EQ(waited, c.waits);
    }
    WQdb().rollback();
}
