// The administration's routines on the own store leave a second store that mirrors the own
// store's rows exactly as it was, and work on the own store as they do alone; the backup of the
// own store copies nothing of the other.
#include "admin/Backup.h"
#include "admin/Maintenance.h"
#include "admin/OperatorForm.h"
#include "admin/Operators.h"
#include "core/Settings.h"

#include "AdminFixture.h"
#include "support/StoreIsolation.h"

namespace {

QDateTime day(int d, int hour = 9) {
    return QDateTime(QDate(2024, 1, d), QTime(hour, 0));
}

class AdminIsolation : public test::StoreIsolation<test::AdminTest> {
public:
    using AdminTest::connectedSecond;
    using AdminTest::prompts;
    using AdminTest::setStock;
    using AdminTest::store_;
    using AdminTest::tempPath;
    using AdminTest::window;
    using AdminTest::window_;
    using AdminTest::WQdb;

    void line(const QString& table, const QString& orderNo, const QString& ctype, int book, int libNo,
              int num, const QDateTime& when, int from = 0, const QString& sts = "0",
              const QString& resp = {}) {
        WQdb().execSql(
            "insert into " + table +
                " (store_no, order_no, seq_no, book_id, isbn, book_name, price, discount, book_num, "
                "money_m, money_s, ctype, client_id, sts_time, lib_no, tempnumber, sts, resp_no, "
                "exch_rate) values (:s, :o, :q, :b, '9787', '书''名', 10, 0.8, :n, :n*10, :n*8, :c, 7, "
                ":d, :l, :t, :sts, :r, 3)",
            {{"s", store_},
             {"o", orderNo},
             {"q", ++seq_},
             {"b", book},
             {"n", num},
             {"c", ctype},
             {"d", when},
             {"l", libNo},
             {"t", from},
             {"sts", sts},
             {"r", resp}});
    }
    // Books with stock and opening stock in two warehouses, partners, orders of every kind with
    // their lines, count lines, vouchers and prepayments of the own store.
    void seed() {
        seq_ = 0;
        caseStart_ = QDateTime::currentDateTime();
        for (int id = 1; id <= 3; ++id) {
            addBook(store_, id, "978730000000" + QString::number(id),
                    {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S" + QString::number(id)}});
            for (int lib : {1, 2})
                WQdb().execSql("insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, "
                               "sts_time, trans_flag) values (:s, :b, :l, :lib, 2, 1, '0', :d, '1')",
                               {{"s", store_}, {"b", id}, {"l", lib}, {"lib", 5 * id + lib}, {"d", day(1)}});
        }
        // Titles for the catalogue routines: ten-digit ISBNs without an own number, a quote in
        // a name, and a title with empty stock rows and no history.
        for (int id : {4, 5})
            addBook(store_, id, "753000000" + QString::number(id),
                    {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", ""}, {"n", "红'楼"}});
        addBook(store_, 6, "9787300000006",
                {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S6"}});
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, 6, 1, 0, 0, 0, '0', :d, '0')",
            {{"s", store_}, {"d", day(1)}});
        // A title with an empty stock row whose only sale the own store drops after the mirror.
        addBook(store_, 7, "9787300000007",
                {{"busi_class", "图书"}, {"self_class", "文学"}, {"self_no", "S7"}});
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, 7, 1, 0, 0, 0, '0', :d, '0')",
            {{"s", store_}, {"d", day(1)}});
        addPartner(WQdb(), store_, 7, "P");
        addPartner(WQdb(), store_, 8, "C");
        addPartner(WQdb(), store_, 9, "M", "M001", 120);
        addOrder("wq_loading", "wq_loadmemo", store_, "P1", "I", 7, {}, day(5), "1");
        addOrder("wq_sell", "wq_sellmemo", store_, "S1", "S", 8, {}, day(9), "1");
        line("wq_loadmemo", "P0", "I", 1, 1, 100, day(1));
        line("wq_loadmemo", "P1", "I", 1, 1, 10, day(5));
        line("wq_loadmemo", "T1", "L", 1, 1, 5, day(6), 2);
        line("wq_loadmemo", "B1", "B", 1, 1, 2, day(7));
        line("wq_sellmemo", "D1", "D", 1, 1, 3, day(8), 0, "2", "S1");
        line("wq_sellmemo", "S1", "S", 1, 1, 3, day(9));
        line("wq_sellmemo", "C1", "C", 1, 1, 1, day(10));
        line("wq_sellmemo", "S2", "S", 2, 1, 2, day(12));
        line("wq_loadmemo", "P7", "I", 7, 1, 1, day(2));
        line("wq_sellmemo", "S3", "S", 7, 1, 1, day(12));
        for (int book : {1, 2})
            WQdb().execSql(
                "insert into wq_libup_history (store_no, book_id, lib_no, lib, lib_low, sts, sts_time, "
                "trans_flag) values (:s, :b, 1, 4, -1, '0', :d, '0')",
                {{"s", store_}, {"b", book}, {"d", day(3)}});
        WQdb().execSql(
            "insert into wq_pay (store_no, order_no, client_id, order_date, ctype, money_pay, sts_time, "
            "trans_flag) values (:s, 'G1', 8, :d, 'G', 20, :d, '1')",
            {{"s", store_}, {"d", day(11)}});
        WQdb().execSql(
            "insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, log_time, member_no, "
            "trans_flag) values (:s, 1, 9, 'M', 50, :d, 'M001', '1')",
            {{"s", store_}, {"d", day(11)}});
    }
    // Once mirrored, the own store moves on: title 5 gets its own number, title 6 loses its
    // stock rows, title 4 gets one and title 7 loses its purchase and sale, while the other store's copies
    // keep what they had. A routine that selects the other store's title of the same id then
    // writes the own one.
    void diverge() {
        const QVariantMap own{{"s", store_}};
        WQdb().execSql("update wq_bookinfo set self_no='S5' where store_no=:s and id=5", own);
        WQdb().execSql("delete from wq_libup where store_no=:s and book_id=6", own);
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, trans_flag) "
            "values (:s, 4, 1, 2, 0, 0, '0', '0')",
            own);
        WQdb().execSql("delete from wq_loadmemo where store_no=:s and book_id=7", own);
        WQdb().execSql("delete from wq_sellmemo where store_no=:s and book_id=7", own);
    }
    // The backup database beside the main one, fresh for each run, holding the own store's rows
    // the routines read there: cards 1, 2 and 8 (2 and 8 at other prices), stock of books 1, 2, 3
    // and 8, a distribution of book 8 to customer 8, a voucher of other fees, members M001 and
    // M002 and purchase prices; and in the main database a count line of book 3 in
    // warehouse 2 whose difference the other database's stock decides.
    db::Connection& other() { return window().wqback_src; }
    void seedBoth() {
        seed();
        window_.reset();
        QFile::remove(tempPath("jxlib000.fdb"));
        db::Connection& o = connectedSecond();
        const QVariantMap own{{"s", store_}};
        for (int id : {1, 2, 8})
            addBook(o, store_, id, "978730000000" + QString::number(id),
                    {{"busi_class", "图书"},
                     {"self_class", "文学"},
                     {"self_no", "S" + QString::number(id)},
                     {"price", id == 1 ? 10.0 : 10.0 + id}});
        o.execSql("update wq_bookinfo set in_price=6.5+id");
        for (auto [book, lib, qty] : {std::tuple{1, 1, 3}, {2, 1, 4}, {3, 2, 7}, {8, 1, 2}})
            o.execSql(
                "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
                "trans_flag) values (:s, :b, :l, :q, 0, 0, '0', :d, '1')",
                {{"s", store_}, {"b", book}, {"l", lib}, {"q", qty}, {"d", day(1)}});
        o.execSql(
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, isbn, book_name, price, "
            "book_num, ctype, client_id, sts_time) values (:s, 'D8', 1, 8, '978', '书', 18, 2, 'D', 8, :d)",
            {{"s", store_}, {"d", day(4)}});
        o.execSql("insert into wq_pay (store_no, order_no, client_id, operator) values (:s, 'F1', 7, '李四')",
                  own);
        for (auto [seqNo, sub, money] : {std::tuple{1, "其它费用", 12.5}, {2, "X1", 99.0}})
            o.execSql(
                "insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_pay, sts_time) "
                "values (:s, 'F1', :q, :sub, :m, :d)",
                {{"s", store_}, {"q", seqNo}, {"sub", sub}, {"m", money}, {"d", day(3)}});
        addPartner(o, store_, 9, "M", "M001", 5);
        addPartner(o, store_, 10, "M", "M002", 7);
        WQdb().execSql(
            "insert into wq_libup_history (store_no, book_id, lib_no, lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, 3, 2, 2, 2, '0', :d, '0')",
            {{"s", store_}, {"d", day(3)}});
    }
    // Once mirrored, the own store moves on in both databases: besides diverge(), it loses its
    // card of book 2 in the main database (its lines stay) and its stock of book 3 in warehouse
    // 2 of the other database goes to 6; the other store keeps what it had.
    void divergeBoth() {
        diverge();
        WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=2", {{"s", store_}});
        other().execSql("update wq_libup set lib=6 where store_no=:s and book_id=3 and lib_no=2",
                        {{"s", store_}});
    }
    // Once mirrored, the own store also sells out book 3 in both warehouses; the other store
    // keeps its copies: a book without stock in the own store is one without stock anywhere.
    void divergeSoldOut() {
        diverge();
        WQdb().execSql("update wq_libup set lib=0 where store_no=:s and book_id=3", {{"s", store_}});
    }
    // The own store's operator 05 with two rights, and two rights of its operator 01 that a new
    // operator copies.
    void seedOperators() {
        seed();
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, pass, sts) values (:s, '05', '王五', '', '0')",
            {{"s", store_}});
        for (auto [id, code, flag] : {std::tuple{"01", "SELL_IN", "Y"},
                                      {"01", "LOAD_IN", "N"},
                                      {"05", "BOOKIN_INPUT", "Y"},
                                      {"05", "OPERATOR_SET", "N"}})
            WQdb().execSql(
                "insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values (:s, "
                ":id, :r, :f, '')",
                {{"s", store_}, {"id", id}, {"r", code}, {"f", flag}});
    }
    // Once mirrored, the own operator 05 loses its granted right (the other store's keeps it).
    void divergeOperators() {
        diverge();
        WQdb().execSql("update wq_operatormemo set cflag='N' where store_no=:s and id='05'", {{"s", store_}});
    }
    // The own store's rows of a database, the stamps of the work under test read alike.
    QStringList ownRows(db::Connection& c) { return test::StoreRows(c, store_, false, caseStart_); }
    // Runs a routine of the maintenance window on the own store.
    // What the collecting database opened again holds of the own store, and whether the other
    // store's rows there are still `others`; the database is let go after.
    QStringList collectedRows(const QStringList& others) {
        QStringList out = test::StoreRows(window().wqback_src, store_, false);
        if (test::StoreRows(window().wqback_src, otherStore()) != others)
            out << "the other store's rows in the target changed";
        window_.reset();
        QFile::remove(tempPath("jxlib000.fdb"));
        return out;
    }
    QStringList maintain(const QString& name, const QString& classType, const QString& second = {}) {
        admin::MaintenanceInputs in;
        in.ProcessData = name;
        in.ClassType = classType;
        in.QryStr2 = second;
        in.CheckLibNo = "1";
        in.Other = &window().wqback_src;
        const admin::MaintenanceEntry* routine = admin::FindMaintenanceRoutine(name);
        if (!routine) {
            ADD_FAILURE() << "no routine " << name.toStdString();
            return {};
        }
        try {
            return {routine->run(in).status};
        } catch (const admin::MaintenanceStop& stop) {
            // A routine that stops before its work leaves the row proving nothing.
            ADD_FAILURE() << name.toStdString() << " stopped: " << stop.message.toStdString();
            return {stop.message};
        }
    }
    int seq_ = 0;
    QDateTime caseStart_;
};

using Case = test::IsolationCase<AdminIsolation>;
using F = AdminIsolation;

// A routine of the maintenance window, named as the operator types it, with its two values.
#define ROUTINE(id, name, classType, second)                                                                 \
    Case {                                                                                                   \
#id, &F::seed, [](F & f) { return f.maintain(QStringLiteral(name), classType, second); },            \
                                                                                               &F::diverge   \
    }

// A routine that deletes books without stock: the own store's book 3 has none left.
#define ROUTINE_SOLD_OUT(id, name, classType, second)                                                        \
    Case {                                                                                                   \
#id, &F::seed,                                                                                       \
            [](F & f) { return f.maintain(QStringLiteral(name), classType, second); }, &F::divergeSoldOut    \
    }

// A routine that reads or writes the other database by store as well: both databases are
// mirrored and watched.
#define ROUTINE_BOTH(id, routine, typed, typed2)                                                             \
    Case {                                                                                                   \
        .name = #id, .seed = &F::seedBoth,                                                                   \
        .act = [](F& f) { return f.maintain(QStringLiteral(routine), typed, typed2); },                      \
        .afterMirror = &F::divergeBoth, .second = [](F& f) -> db::Connection& { return f.other(); }          \
    }

// A routine that reads the other database whole, every store's rows, by design: only the main
// database is mirrored; what it wrote there of the own store is what it read.
#define ROUTINE_READS_OTHER(id, routine, typed, typed2)                                                      \
    Case {                                                                                                   \
        .name = #id, .seed = &F::seedBoth,                                                                   \
        .act =                                                                                               \
            [](F& f) { return f.maintain(QStringLiteral(routine), typed, typed2) + f.ownRows(f.other()); },  \
        .afterMirror = &F::divergeBoth                                                                       \
    }

// A routine that reads the main database whole by design and the other database by store: only
// the other database is mirrored; what it wrote in the main database is what it read.
#define ROUTINE_ON_OTHER(id, routine, typed, typed2)                                                         \
    Case {                                                                                                   \
        .name = #id, .seed = &F::seedBoth,                                                                   \
        .act =                                                                                               \
            [](F& f) { return f.maintain(QStringLiteral(routine), typed, typed2) + f.ownRows(f.WQdb()); },   \
        .afterMirror = &F::divergeBoth, .site = [](F& f) -> db::Connection& { return f.other(); }            \
    }

// A routine that works on every store of the main database by design: the other store's rows
// change too, the own store's must come out as they do alone.
#define ROUTINE_EVERY_STORE(id, routine, typed, typed2, ...)                                                 \
    Case {                                                                                                   \
        .name = #id, .seed = &F::seed,                                                                       \
        .act = [](F& f) { return f.maintain(QStringLiteral(routine), typed, typed2); },                      \
        .afterMirror =                                                                                       \
            [](F& f) {                                                                                       \
                f.diverge();                                                                                 \
                __VA_ARGS__;                                                                                 \
            },                                                                                               \
        .everyStore = true                                                                                   \
    }

const Case kCases[] = {
    // The backup of the own store into a target that holds the other store's rows already (a
    // collecting database; copied there first, when the main database has them): what the target
    // holds of the own store, and whether the other's stayed as they were. (The operators go
    // whole, every store's, so their group is left out here.)
    {"Backup", &F::seed,
     [](F& f) {
         db::Connection& target = f.connectedSecond();
         admin::BackupOptions o;
         o.groups = {admin::BackupGroup::BookInfo,     admin::BackupGroup::Libup,
                     admin::BackupGroup::LibupHistory, admin::BackupGroup::Client,
                     admin::BackupGroup::Loading,      admin::BackupGroup::Order,
                     admin::BackupGroup::Pay,          admin::BackupGroup::PayOther};
         o.storeNo = f.otherStore();
         admin::BackupData(f.WQdb(), target, o, {});
         const QStringList others = test::StoreRows(target, f.otherStore());
         // What the other store writes after its own backup waits for its next one: a row of every
         // table the backup copies, later than all it holds.
         const QVariantMap other{{"o", f.otherStore()}};
         const std::pair<const char*, const char*> late[] = {
             {"insert into wq_bookinfo (store_no, id, isbn, name, price, sts) values (:o, 99, '9787', "
              "'新书', 9, '0')",
              "delete from wq_bookinfo where store_no=:o and id=99"},
             {"insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
              "trans_flag) "
              "values (:o, 99, 1, 1, 0, 0, '0', dateadd(1 day to current_timestamp), '0')",
              "delete from wq_libup where store_no=:o and book_id=99"},
             {"insert into wq_client (store_no, id, ctype, name, sts, trans_flag) values (:o, 99, 'C', "
              "'新单位', "
              "'0', '0')",
              "delete from wq_client where store_no=:o and id=99"},
             {"insert into wq_loading (store_no, order_no, client_id, order_date, ctype, sts, sts_time) "
              "values "
              "(:o, 'P99', 7, dateadd(1 day to current_timestamp), 'I', '0', dateadd(1 day to "
              "current_timestamp))",
              "delete from wq_loading where store_no=:o and order_no='P99'"},
             {"insert into wq_loadmemo (store_no, order_no, seq_no, book_id, book_num, ctype, sts_time) "
              "values "
              "(:o, 'P99', 1, 99, 1, 'I', dateadd(1 day to current_timestamp))",
              "delete from wq_loadmemo where store_no=:o and order_no='P99'"},
             {"insert into wq_sell (store_no, order_no, client_id, order_date, ctype, sts, sts_time) values "
              "(:o, 'S99', 8, dateadd(1 day to current_timestamp), 'S', '0', dateadd(1 day to "
              "current_timestamp))",
              "delete from wq_sell where store_no=:o and order_no='S99'"},
             {"insert into wq_sellmemo (store_no, order_no, seq_no, book_id, book_num, ctype, client_id, "
              "sts_time) "
              "values (:o, 'S99', 1, 99, 1, 'S', 8, dateadd(1 day to current_timestamp))",
              "delete from wq_sellmemo where store_no=:o and order_no='S99'"},
             {"insert into wq_pay (store_no, order_no, client_id, order_date, ctype, money_pay, sts_time) "
              "values "
              "(:o, 'G99', 8, current_timestamp, 'G', 5, dateadd(1 day to current_timestamp))",
              "delete from wq_pay where store_no=:o and order_no='G99'"},
             {"insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_sum, money_pay, "
              "money_no, "
              "ctype, trans_flag, sts) values (:o, 'G99', 1, 'S99', 5, 5, 0, 'G', '0', '0')",
              "delete from wq_paymemo where store_no=:o and order_no='G99'"},
             {"insert into jx_payother (store_no, rec_no, client_id, ctype, money_m, log_time, member_no, "
              "trans_flag) values (:o, 99, 9, 'M', 5, dateadd(1 day to current_timestamp), 'M001', '0')",
              "delete from jx_payother where store_no=:o and rec_no=99"}};
         for (const auto& [write, remove] : late)
             f.WQdb().execSql(write, other);
         o.storeNo = f.store_;
         admin::BackupData(f.WQdb(), target, o, {});
         QStringList copied = test::StoreRows(target, f.store_, false);
         EXPECT_EQ(test::StoreRows(target, f.otherStore()), others)
             << "the own store's backup wrote the other store's rows";
         for (const auto& [write, remove] : late)
             f.WQdb().execSql(remove, other);
         f.window_.reset();
         QFile::remove(f.tempPath("jxlib000.fdb"));
         return copied;
     }},
    // The split into a collecting database that holds the other store's cards, unsent, its
    // highest id among them, which the own store no longer has: the counter of cards there
    // follows the own store's, and the other store's cards stay as they were.
    {"SplitToCollectingDatabase", &F::seed,
     [](F& f) {
         db::Connection& target = f.connectedSecond();
         target.execSql("insert into wq_configure (name, myvalue) values ('TRANS_TMPMODE', '1')");
         admin::BackupOptions o;
         o.groups = {admin::BackupGroup::BookInfo};
         o.storeNo = f.otherStore();
         admin::BackupData(f.WQdb(), target, o, {});
         target.execSql("update wq_bookinfo set trans_flag='0'");
         const QStringList others = test::StoreRows(target, f.otherStore());
         EXPECT_TRUE(admin::SplitToCollectingDatabase(f.WQdb(), target, f.store_, {}))
             << "the target is no collecting database";
         if (!f.window().Btn_ConnectClick())
             return QStringList{"the target did not open again"};
         // The counter first: the rows after it let the collecting database go.
         QStringList out{
             f.window().wqback_src.scalar("select max_id from wq_maxid where ctype='BOOKINFO'").toString()};
         return out << f.collectedRows(others);
     },
     [](F& f) {
         f.diverge();
         f.WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=7", {{"s", f.store_}});
     }},
    // The maintenance routines that work on the own store.
    // The split into a collecting database that holds the own store's cards already, cards 1 and 2
    // there older than here: the own store listed its change of card 1, another store one of its
    // card 2. Only the own store's listed change is taken over.
    {"SplitTakesTheOwnListedCardChanges", &F::seed,
     [](F& f) {
         db::Connection& target = f.connectedSecond();
         target.execSql("insert into wq_configure (name, myvalue) values ('TRANS_TMPMODE', '1')");
         admin::BackupOptions o;
         o.groups = {admin::BackupGroup::BookInfo};
         for (const QString& store : {f.otherStore(), f.store_}) {
             o.storeNo = store;
             admin::BackupData(f.WQdb(), target, o, {});
         }
         target.execSql("update wq_bookinfo set name='旧名' where store_no=:s and id in (1, 2)",
                        {{"s", f.store_}});
         const QStringList others = test::StoreRows(target, f.otherStore());
         EXPECT_TRUE(admin::SplitToCollectingDatabase(f.WQdb(), target, f.store_, {}))
             << "the target is no collecting database";
         if (!f.window().Btn_ConnectClick())
             return QStringList{"the target did not open again"};
         return f.collectedRows(others);
     },
     [](F& f) {
         const auto list = [&f](const QString& store, int book) {
             f.WQdb().execSql("insert into jx_uptbooklist (store_no, book_id, ctype, trans_flag) "
                              "values (:s, :b, '0', '0')",
                              {{"s", store}, {"b", book}});
         };
         list(f.store_, 1);
         // The other store's change only where there is another store (the runs beside one).
         if (f.WQdb()
                 .scalar("select count(*) from wq_bookinfo where store_no=:o", {{"o", f.otherStore()}})
                 .toInt())
             list(f.otherStore(), 2);
     }},
    {"ClearSentOrders", &F::seed,
     [](F& f) {
         core::SetConfigValue("CLEARALLTRANSORDER", "1");
         core::SetConfigValue("CLEARTRANSORDERDAYS", "0");
         f.prompts->answer(ui::Answer::Yes);
         return f.maintain(QStringLiteral("清除已传单据"), "", "");
     },
     &F::diverge},
    // The link of a distribution to its sale: the own store's distribution lost its link and its
    // sale, the other store's sale of the same number would fit it.
    {"RepairDistributionLinks", &F::seed,
     [](F& f) { return f.maintain(QStringLiteral("检查分发销售关联"), "2024/01/01", ""); },
     [](F& f) {
         f.diverge();
         f.WQdb().execSql("update wq_sellmemo set resp_no='' where store_no=:s and order_no='D1'",
                          {{"s", f.store_}});
         f.WQdb().execSql("delete from wq_sellmemo where store_no=:s and order_no='S1'", {{"s", f.store_}});
         // The other store's D1 names a sale the repair would not choose: it stays as it is.
         f.WQdb().execSql("update wq_sellmemo set resp_no='X9' where store_no<>:s and order_no='D1'",
                          {{"s", f.store_}});
     }},
    ROUTINE(MakePublisherList, "生成出版社", "", ""),
    ROUTINE(MergeDuplicateBooks, "按ISBN单价出版社合并书目", "", ""),
    ROUTINE(ConvertIsbn13To10, "转换ISBN:13位转10位", "", ""),
    ROUTINE(AddIsbnCheckDigits, "生成书目校验位", "", ""),
    ROUTINE(ConvertIsbn10To13, "转换ISBN:10位转13位", "", ""),
    ROUTINE(ConvertIsbnToSelfNo, "转换ISBN到自编号:10转13", "", ""),
    ROUTINE(ConvertLineIsbn13To10, "单据转换ISBN:13转10", "", ""),
    ROUTINE(StripBookNameQuotes, "处理书名引号", "", ""),
    ROUTINE(MakeIsbn, "生成isbn", "", ""),
    ROUTINE(ZeroStockByBusiClass, "按图书营业类别库存清零", "图书", ""),
    ROUTINE(ZeroStockBySelfClass, "按图书自定类别库存清零", "文学", ""),
    ROUTINE(ZeroStockByPublisher, "按图书出版社库存清零", "人民出版社", ""),
    ROUTINE(SetIsbnClassFromSelfClass, "修改isbn类别", "", ""),
    ROUTINE(SetInDiscountFromPurchases, "修改图书进货折扣", "", ""),
    ROUTINE(RebuildMemberDeductions, "重算会员预收扣费记录", "", ""),
    ROUTINE(AddMemberPoints, "重算会员积分", "2024/01/01", ""),
    ROUTINE_SOLD_OUT(DeleteZeroStockBooksByDate, "按日期删除零库存书目", "2030/01/01", ""),
    ROUTINE_SOLD_OUT(DeleteUnusedBooksByDate, "按日期删除无进销史无库存书目", "2030/01/01", ""),
    // Ids 2 to 3, the own store's card 3 gone already (its stock rows stay), the other store's
    // kept: the other store's card of id 3 must not take the own store's stock rows of book 3.
    {"DeleteBooksByRange", &F::seed,
     [](F& f) {
         const QStringList said = f.maintain(QStringLiteral("按范围删除书目"), "2-3", "");
         // The deletion is queued for every store, as it must be; the rest of theirs stays.
         f.WQdb().execSql("delete from jx_uptbooklist where store_no<>:s", {{"s", f.store_}});
         return said;
     },
     [](F& f) {
         f.diverge();
         f.WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=3", {{"s", f.store_}});
     }},
    ROUTINE_SOLD_OUT(DeleteBooksWithoutStock, "按库存为0删除书目", "", ""),
    ROUTINE_BOTH(RestoreBooks, "检查书目", "1", ""),
    ROUTINE_BOTH(RestoreBooksOfDistribution, "按分发单检查书目", "8", ""),
    // The other store also sold book 8, whose card it lacks: only the own store's lines name the
    // cards restored for it.
    Case{.name = "RestoreBooksOfHistory",
         .seed = &F::seedBoth,
         .act = [](F& f) { return f.maintain(QStringLiteral("按进销史检查书目"), "*", ""); },
         .afterMirror =
             [](F& f) {
                 f.divergeBoth();
                 f.WQdb().execSql(
                     "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, isbn, book_name, price, "
                     "book_num, ctype, client_id, sts_time) select distinct store_no, 'S8', 1, 8, '978', "
                     "'书', "
                     "18, 1, 'S', 8, current_timestamp from wq_sellmemo where store_no<>:s",
                     {{"s", f.store_}});
             },
         .second = [](F& f) -> db::Connection& { return f.other(); }},
    ROUTINE(AddMissingStockRows, "检查库存记录", "", ""),
    ROUTINE_READS_OTHER(CheckPrices, "检查单价", "", ""),
    ROUTINE_READS_OTHER(CheckPricesInStock, "比对有库存单价", "", ""),
    ROUTINE_ON_OTHER(CheckLinePrices, "比对进出单据单价", "2024/01/01", "*"),
    ROUTINE_READS_OTHER(CopyPurchasePrices, "同步进货价", "", ""),
    ROUTINE_BOTH(CopyEarlierOtherFees, "同步以前其它费用", "2024/01/04", ""),
    ROUTINE(UpperCaseIsbnX, "转换ISBN小写x为大写X", "", ""),
    ROUTINE(UpperCaseIsbn, "转换ISBN小写为大写", "", ""),
    ROUTINE(MergeLocalStock, "合并本地库存", "2", ""),
    ROUTINE(RecalculateStock, "重算库存", "2024/01/02", ""),
    ROUTINE(RecalculateDefaultWarehouse, "重算库存1", "2024/01/02", ""),
    ROUTINE(RecalculateBySupplierOrder, "按供应商单号重算库存", "P1", "2024/01/02"),
    ROUTINE(RecalculateByCustomerOrder, "按客户单号重算库存", "S1", "2024/01/02"),
    ROUTINE(RecalculateBySupplier, "按供应商编号重算库存", "7", "2024/01/02"),
    ROUTINE(RecalculateByCustomer, "按客户编号重算库存", "8", "2024/01/02"),
    ROUTINE(RecalculateByCounts, "按盘点记录重算库存", "2024/01/01", ""),
    ROUTINE(CheckStockIntoOpening, "检验库存", "2024/01/02", ""),
    ROUTINE_ON_OTHER(RecalculateCountDifferences, "重算盈亏", "", ""),
    ROUTINE(ResetCosting, "重算毛利", "2024/01/01", ""),
    ROUTINE(RestoreStockFromCounts, "盈亏数恢复库存", "2024/01/01", "1, 2"),
    ROUTINE(SubtractOpeningStock, "清除期初库存", "", ""),
    ROUTINE_READS_OTHER(CopySalesHeaders, "复制总单", "", ""),
    ROUTINE(RenumberHeaderlessPurchases, "重新生成总单abcd", "", ""),
    ROUTINE(ReplaceStockByOpening, "期初库存替换现在库存", "", ""),
    ROUTINE_READS_OTHER(ImportMembers, "生成会员资料", "", ""),
    ROUTINE_BOTH(ReplaceOpeningFromOther, "替换期初记录", "", ""),
    ROUTINE_BOTH(MergeOtherStock, "合并库存", "", ""),
    // Another branch's warehouse 1 into the own default warehouse: the branch is named, the
    // mirror of the own store is not; what the branch keeps is what it read.
    {"MergeBranchStock",
     [](F& f) {
         f.seed();
         for (int id : {1, 2})
             f.setStock("80007", id, 1, 4 * id);
     },
     [](F& f) {
         return f.maintain(QStringLiteral("合并分店库存"), "80007", "") +
                test::StoreRows(f.WQdb(), "80007", false, f.caseStart_);
     },
     &F::diverge},
    // The operators of the own store.
    {"OperatorExists", &F::seedOperators,
     [](F& f) {
         return QStringList{admin::OperatorExists(f.store_, "05") ? "05" : "",
                            admin::OperatorExists(f.store_, "07") ? "07" : ""};
     },
     [](F& f) {
         f.divergeOperators();
         f.WQdb().execSql("update wq_operator set id='07' where store_no=:s and id='05'", {{"s", f.store_}});
     }},
    // The operators window lists the own store's operators.
    {"OperatorList", &F::seedOperators,
     [](F&) {
         admin::TOperatorForm w;
         QStringList shown;
         const int id = w.TQ_UserList.fieldIndex("id");
         const int name = w.TQ_UserList.fieldIndex("name");
         for (int row = 0; row < w.TQ_UserList.recordCount(); ++row)
             shown << w.TQ_UserList.valueAt(row, id).toString().trimmed() + u':' +
                          w.TQ_UserList.valueAt(row, name).toString().trimmed();
         return shown;
     },
     [](F& f) {
         f.divergeOperators();
         f.WQdb().execSql("delete from wq_operator where store_no=:s and id='05'", {{"s", f.store_}});
     }},
    {"AddOperator", &F::seedOperators,
     [](F& f) {
         admin::AddOperator({f.store_, "06", "赵六", "pw", "", ""}, f.store_);
         // The salted hash differs from run to run.
         f.WQdb().execSql("update wq_operator set pass='' where id='06'");
         return QStringList{};
     },
     [](F& f) {
         f.divergeOperators();
         f.WQdb().execSql("delete from wq_operatormemo where store_no=:s and id='01' and yourright='LOAD_IN'",
                          {{"s", f.store_}});
     }},
    {"UpdateOperator", &F::seedOperators,
     [](F& f) {
         admin::UpdateOperator({f.store_, "05", "王五一", "", "店长", "门市"});
         return QStringList{};
     },
     &F::divergeOperators},
    {"DeleteOperator", &F::seedOperators,
     [](F& f) {
         admin::DeleteOperator(f.store_, "05");
         return QStringList{};
     },
     &F::divergeOperators},
    {"GrantedRights", &F::seedOperators,
     [](F& f) {
         QStringList codes = admin::GrantedRights(f.store_, "05").values();
         codes.sort();
         return codes;
     },
     &F::divergeOperators},
    {"SaveRights", &F::seedOperators,
     [](F& f) {
         admin::SaveRights(f.store_, "05", {}, {"OPERATOR_SET"});
         return QStringList{};
     },
     &F::divergeOperators},
    // Routines on every store of the database by design; the own store's header of S1 goes (the
    // other store's stays), its P1 header names another partner.
    // The own store's lines of S1 and P1 are numbered above the other store's: a header is built
    // from the first line of its own store's order.
    ROUTINE_EVERY_STORE(
        RebuildMissingHeaders, "重新生成总单", "", "",
        f.WQdb().execSql("delete from wq_sell where store_no=:s and order_no='S1'", {{"s", f.store_}}),
        f.WQdb().execSql("update wq_sellmemo set seq_no=seq_no+100 where store_no=:s and order_no='S1'",
                         {{"s", f.store_}})),
    ROUTINE_EVERY_STORE(RebuildPurchaseHeaders, "重新生成总单1", "", "",
                        f.WQdb().execSql("delete from wq_loading"),
                        f.WQdb().execSql("update wq_loadmemo set seq_no=seq_no+100 where store_no=:s and "
                                         "order_no='P1'",
                                         {{"s", f.store_}})),
    ROUTINE_EVERY_STORE(
        CopyHeaderValuesToLines, "同步数据", "", "",
        f.WQdb().execSql("delete from wq_sell where store_no=:s and order_no='S1'", {{"s", f.store_}}),
        f.WQdb().execSql("update wq_loading set client_id=8 where store_no=:s", {{"s", f.store_}})),
    ROUTINE_EVERY_STORE(
        StripLineNameQuotes, "处理单据引号", "", "",
        f.WQdb().execSql("update wq_loadmemo set book_name='别''名' where store_no=:s and order_no='P1'",
                         {{"s", f.store_}})),
};

STORE_ISOLATION_SWEEP(AdminIsolation, AdminStoreIsolationTest, kCases);

} // namespace
