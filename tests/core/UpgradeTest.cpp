// The schema upgrade, run on real databases at the base version 3.2 (as older installations
// shipped them) and at later versions.
#include "core/Upgrade.h"
#include "core/InstallDatabase.h"
#include "core/RunState.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// In ascending order and index for index the list that UpgradeStepTexts returns, which
// ThresholdsAndTargets checks. There is no 6.1: the step after 6.0 goes straight to 6.2. The
// values are compared exactly, so each has to be the same literal as the target of its step.
const std::vector<double> kAllTargets = {3.3, 3.4, 3.5, 3.6, 3.7, 3.8, 3.9, 4.0, 4.1, 4.2, 4.3,
                                         4.4, 4.5, 4.6, 4.7, 4.8, 4.9, 5.0, 5.1, 5.2, 5.3, 5.4,
                                         5.5, 5.6, 5.7, 5.8, 5.9, 6.0, 6.2, 6.3, 6.4, 6.5, 6.6};
const std::vector<double> kFrom60 = {6.2, 6.3, 6.4, 6.5, 6.6};

// A database at the base version, made once per test program.
QString BaseDatabasePath() {
    // Static, so the directory and the file in it last until the program ends, when the directory
    // is removed. It is declared before the path because the initialiser below already uses it.
    static QTemporaryDir dir;
    // The initialiser runs on the first call only; later calls return the stored path of the
    // finished file. If creation throws, the static stays uninitialised and the next call tries
    // again.
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("base32.fdb"));
        core::CreateBaseDatabase(p);
        return p;
    }();
    return path;
}

// Finds a step by exact comparison, so the caller must pass the literal the step was defined with,
// such as 5.69 and not 5.7. The result refers into the given vector: with a temporary vector, copy
// what is needed within the same statement.
const core::UpgradeStepText& stepAt(const std::vector<core::UpgradeStepText>& steps, double threshold) {
    for (const auto& s : steps)
        if (s.threshold == threshold)
            return s;
    // A threshold that matches no step is a mistake in the test itself, so it ends the test
    // instead of handing back an empty step whose comparisons might pass.
    throw std::logic_error("no step at threshold " + std::to_string(threshold));
}

// Fixture for the tests that run the upgrade on a real database. The step hook writes into its two
// vectors, and the catalogue helpers read back what the upgrade left, so a test compares both the
// path taken and the result.
class UpgradeTest : public test::DbTest {
protected:
    // The hook is held outside the fixture and captures its this pointer. Left in place, it would
    // write into a destroyed object when a later test runs an upgrade.
    void TearDown() override {
        core::SetUpgradeStepHook({});
        test::DbTest::TearDown();
    }

    // Replaces the test's database by a copy of the base database, stored at the given version
    // (an empty text removes the key).
    void useBaseDatabase(const QString& storedVersion = QStringLiteral("3.2")) {
        // The connection is closed before its file is replaced and opened again afterwards, so
        // that it works on the copied file and not on the one removed.
        WQdb().close();
        // QFile::copy does not overwrite, so the old file has to go first. A failing ASSERT here
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QFile::remove(databasePath()));
        ASSERT_TRUE(QFile::copy(BaseDatabasePath(), databasePath()));
        // A copied file takes over the permissions of its source; the owner needs write access for
        // the updates that follow.
        QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
        WQdb().open();
        // A null QString counts as empty too, which is how the case without a version in
        // StoredVersionChoosesTheSteps reaches this branch. In both branches only the label
        // changes, the tables remain those of the base version.
        if (storedVersion.isEmpty())
            WQdb().execSql(QStringLiteral("delete from wq_configure where name='WQVERSION'"));
        else
            WQdb().execSql(QStringLiteral("update wq_configure set myvalue=:v where name='WQVERSION'"),
                           {{QStringLiteral("v"), storedVersion}});
    }

    // Records the target of every step that starts, and the version stored when it starts.
    void recordSteps() {
        // Replaces whatever hook was set before. The two vectors grow together, so equal indexes
        // belong to the same step. Nothing is emptied here: a test that runs several upgrades
        // clears targets itself before each one.
        core::SetUpgradeStepHook([this](double target) {
            targets.push_back(target);
            storedAtStart.push_back(version().toStdString());
        });
    }

    // A missing row and a null value both come back as an empty text, so a test that must tell
    // them apart has to query the rows itself.
    QString version() {
        return WQdb()
            .scalar(QStringLiteral("select myvalue from wq_configure where name='WQVERSION'"))
            .toString()
            .trimmed();
    }
    // Firebird keeps unquoted names in upper case, so both names are raised before the lookup. The
    // query selects a constant, which makes a null result mean that no row matched.
    bool hasColumn(const QString& table, const QString& column) {
        return !WQdb()
                    .scalar(QStringLiteral("select 1 from rdb$relation_fields where rdb$relation_name=:t and "
                                           "rdb$field_name=:f"),
                            {{QStringLiteral("t"), table.toUpper()}, {QStringLiteral("f"), column.toUpper()}})
                    .isNull();
    }
    // The catalogue and its name column are identifiers, which cannot be bound as parameters, so
    // they are put into the text and must be literals of the test. Only the object's name is
    // bound, in upper case as the catalogue holds it.
    bool has(const char* catalog, const char* nameColumn, const QString& name) {
        return !WQdb()
                    .scalar(QStringLiteral("select 1 from %1 where %2=:n")
                                .arg(QString::fromLatin1(catalog), QString::fromLatin1(nameColumn)),
                            {{QStringLiteral("n"), name.toUpper()}})
                    .isNull();
    }
    bool hasIndex(const QString& name) { return has("rdb$indices", "rdb$index_name", name); }
    // Collects the first column of every row in the order the query gives, so queries with several
    // rows need an order by. Trimming removes the padding of fixed-length columns. A null turns
    // into an empty text, which is why some queries wrap their column in coalesce.
    Strings column(const QString& sql) {
        Strings values;
        db::Query q = WQdb().exec(sql);
        while (q.next())
            values.push_back(q.value(0).toString().trimmed().toStdString());
        return values;
    }

    // Targets of the steps started since the vector was last cleared; empty after an upgrade means
    // that no step ran, provided recordSteps was called before.
    std::vector<double> targets;
    // One entry per entry of targets, read from the database at that moment, so it shows whether
    // the previous step had already stored its version.
    Strings storedAtStart;
};

// Every column, table, index, generator and trigger the upgrade adds, by step.
const std::pair<const char*, const char*> kUpgradeColumns[] = {
    {"wq_bookinfo", "sale_discount"},
    {"wq_sell", "cal_flag"},
    {"wq_sell", "resp_no"},
    {"jx_paylisttemp", "rec_no"},
    {"jx_paylisttemp", "resp_no"},
    {"jx_paylisttemp", "client_ono"},
    {"jx_paylisttemp", "remark"},
    {"wq_bookimg", "trans_flag"},
    {"wq_bookimg", "trans_time"},
    {"wq_loadmemo", "pack_num"},
    {"wq_loadmemo", "pay_num"},
    {"wq_sellmemo", "pack_num"},
    {"wq_sellmemo", "pay_num"},
    {"wq_bookinfo", "in_mode"},
    {"wq_sellmemo", "in_mode"},
    {"wq_loadmemo", "in_mode"},
    {"wq_loadmemo", "sel_sts"},
    {"wq_sellmemo", "sel_sts"},
    {"wq_sellmemo", "add_mesg"},
    {"wq_loadmemo", "add_mesg"},
    {"wq_sellmemo", "resp_no"},
    {"wq_loadmemo", "resp_no"},
    {"wq_loading", "salesman"},
    {"wq_sell", "salesman"},
    {"jx_uptbooklist", "repl_book_id"},
    {"wq_operatormemo", "rightname"},
    {"jx_payother", "operator"},
    {"jx_classorder", "discount"},
    {"wq_bookinfo", "last_uptname"},
    {"wq_loading", "last_uptname"},
    {"wq_sell", "last_uptname"},
    {"wq_pay", "last_uptname"},
    {"wq_loading", "add_mesg"},
    {"wq_sell", "add_mesg"},
    {"wq_loading", "add_mesg1"},
    {"wq_loading", "add_mesg2"},
    {"wq_sell", "add_mesg1"},
    {"wq_sell", "add_mesg2"},
    {"jx_payother", "member_no"},
    {"wq_loading", "cal_flag"},
    {"jx_moneypfmemo", "book_name"},
    {"wq_paymemo", "order_type"},
    {"wq_loading", "invoice_mno"},
    {"wq_sell", "invoice_mno"},
    {"wq_client", "department"},
    {"wq_client", "busiman"},
};
// Upper and lower case are mixed as the statements write them; hasIndex raises the names before it
// looks them up.
const char* const kUpgradeIndexes[] = {
    "JX_PAYOTHERLOGTIME_IDX",
    "JX_PAYOTHERREMARK_IDX",
    "JX_PAYOTHERPAYID_IDX",
    "WQSELLCALFLAG_IDX",
    "WQ_BOOKIMGTRANSFLAG_IDX",
    "jxclassorder_idx",
    "WQLOG_OPDATE_IDX",
    "WQLOG_ORDERNO_IDX",
    "jxmoneypfmemoin_idx",
    "jxmoneypfmemoout_idx",
    "jx_moneypfmemoorderdatein_idx",
    "jx_moneypfmemoorderdateout_idx",
    "jxmoneypfmemoseqno_idx",
    "jxmoneypfmemobookid_idx",
    "JX_PAYOTHERMEMBERNO_IDX",
    "WQ_LOADINGCALFLAG_IDX",
    "JX_MONEYPFBOOKNAME_IDX",
    "WQ_PAYSTSTIME_IDX",
    "JX_PAYLISTTEMP_RECNO_IDX", // on a column a step adds, created after the steps
};

TEST_F(UpgradeTest, FromTheBaseVersionEveryStepRunsAndStoresItsVersion) {
    useBaseDatabase();
    // Checked first, because finding a column after the upgrade proves nothing if the base
    // database already had it.
    for (const auto& [table, column] : kUpgradeColumns)
        ASSERT_FALSE(hasColumn(table, column)) << table << "." << column << " is not in the base";
    recordSteps();
    // Queued before the call, since the question comes up in the middle of the upgrade, at step
    // 4.3. Cancel leaves the existing codes as they are.
    prompts->answer(ui::Answer::Cancel);

    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));

    EXPECT_EQ(version(), QStringLiteral("6.6"));
    EXPECT_EQ(targets, kAllTargets);
    // Each step starts from the version the previous one stored.
    Strings expectedStored{"3.2"};
    // Stops one short of the end: the last target, 6.6, is stored by the last step and no step
    // starts from it. With the leading 3.2 this gives 33 entries for 33 steps.
    for (size_t i = 0; i + 1 < kAllTargets.size(); ++i)
        expectedStored.push_back(core::VersionText(kAllTargets[i]).toStdString());
    EXPECT_EQ(storedAtStart, expectedStored);
    // Entry 0 is the base version, so entry 8 belongs to kAllTargets[7], which is 4.0. Its text is
    // 4 and not 4.0, and code that compares stored versions as text has to expect that.
    EXPECT_EQ(expectedStored[8], "4"); // written as the shortest decimal text

    for (const auto& [table, column] : kUpgradeColumns)
        EXPECT_TRUE(hasColumn(table, column)) << table << "." << column;
    for (const char* index : kUpgradeIndexes)
        EXPECT_TRUE(hasIndex(index)) << index;
    EXPECT_TRUE(has("rdb$relations", "rdb$relation_name", QStringLiteral("jx_classorder")));
    EXPECT_TRUE(has("rdb$generators", "rdb$generator_name", QStringLiteral("GEN_JX_MONEYPFMEMO_ID")));
    EXPECT_TRUE(has("rdb$triggers", "rdb$trigger_name", QStringLiteral("jx_moneypfmemo_bi")));
    // For these three columns the declared length counts, not their mere presence, so it is read
    // from the field definition behind each column. Sorting by the composed text gives the fixed
    // order expected below.
    EXPECT_EQ(
        column(QStringLiteral(
            "select lower(trim(rf.rdb$relation_name)) || '.' || lower(trim(rf.rdb$field_name)) || ':' || "
            "f.rdb$character_length from rdb$relation_fields rf join rdb$fields f on "
            "f.rdb$field_name = rf.rdb$field_source where (rf.rdb$relation_name = 'JX_PAYLISTTEMP' and "
            "rf.rdb$field_name = 'ORDER_NO') or (rf.rdb$relation_name in ('WQ_LOADING', 'WQ_SELL') and "
            "rf.rdb$field_name = 'REMARK') order by 1")),
        (Strings{"jx_paylisttemp.order_no:90", "wq_loading.remark:90", "wq_sell.remark:90"}));

    // The ISBN question came once, as the operator sees it.
    ASSERT_EQ(prompts->shown().size(), 1u);
    // Index 0 exists because the ASSERT before it has already ended the test if no prompt or more
    // than one was shown.
    EXPECT_EQ(prompts->shown()[0].caption, QStringLiteral("系统提示"));
    EXPECT_EQ(prompts->shown()[0].buttons, ui::Buttons::YesNoCancel);
}

// A database installed before an index or a trigger joined the installation's schema gets it at
// the next start, even when its version needs no step.
TEST_F(UpgradeTest, ACurrentDatabaseGetsTheIndexesAndTriggersItLacks) {
    // The fixture's own database is already at 6.6, so useBaseDatabase is not called. A trigger
    // and four indexes are removed by hand to imitate an older installation, among them one that
    // the upgrade creates after its steps and one that is descending.
    WQdb().execSql(QStringLiteral("drop trigger wq_libup_bu_mark"));
    WQdb().execSql(QStringLiteral("drop index wq_bookinfo_publish_idx"));
    WQdb().execSql(QStringLiteral("drop index wq_remark_date_idx"));
    WQdb().execSql(QStringLiteral("drop index jx_paylisttemp_recno_idx"));
    WQdb().execSql(QStringLiteral("drop index wq_sell_datedesc_idx"));
    // Checked last against an older index script, as an installation of an earlier release is.
    WQdb().execSql(QStringLiteral("delete from wq_configure where name='IDXSCRIPTSUM'"));
    // The row is deleted and inserted instead of updated, so the old mark is there whether or not
    // the database had one before.
    WQdb().execSql(QStringLiteral("insert into wq_configure(name,myvalue) values('IDXSCRIPTSUM','older')"));
    // Makes sure the drop took effect; otherwise the checks after the upgrade could pass without
    // anything having been created.
    ASSERT_FALSE(hasIndex(QStringLiteral("wq_bookinfo_publish_idx")));
    recordSteps();

    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));

    // The missing objects must come from the check that follows the mark, not from a step run
    // again.
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(hasIndex(QStringLiteral("wq_bookinfo_publish_idx")));
    EXPECT_TRUE(hasIndex(QStringLiteral("wq_remark_date_idx")));
    EXPECT_TRUE(hasIndex(QStringLiteral("jx_paylisttemp_recno_idx")));
    EXPECT_TRUE(hasIndex(QStringLiteral("wq_sell_datedesc_idx"))) << "a descending index of the script";
    EXPECT_TRUE(has("rdb$triggers", "rdb$trigger_name", QStringLiteral("wq_libup_bu_mark")));
    // The result is 1 only if a single row holds a new mark. An old mark left in place gives 0,
    // and a second row beside the replaced one gives 2.
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select count(*) from wq_configure where name='IDXSCRIPTSUM' and "
                                         "myvalue<>'older'"))
                  .toInt(),
              1);
}

// A start on a current database checked against this index script reads no catalogue: an index
// dropped by hand since is not looked for (a database that never had the check is checked once).
TEST_F(UpgradeTest, ACheckedCurrentDatabaseIsNotCheckedAgain) {
    // Without a mark the next start has to make the full check and store its result, which puts
    // the database into the checked state this test needs, whatever the fixture did before.
    WQdb().execSql(QStringLiteral("delete from wq_configure where name='IDXSCRIPTSUM'"));
    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));
    ASSERT_TRUE(hasIndex(QStringLiteral("wq_remark_date_idx")));
    // Dropped after the check, so the stored mark still matches the script although the index is
    // gone.
    WQdb().execSql(QStringLiteral("drop index wq_remark_date_idx"));
    recordSteps();

    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));

    EXPECT_TRUE(targets.empty());
    // The index that stays missing is the evidence: had the second start looked at the catalogue,
    // it would have been created again.
    EXPECT_FALSE(hasIndex(QStringLiteral("wq_remark_date_idx")));
}

// An installation made from an earlier seed, where the card pay mode was not settled at once,
// has it settled at once after the next start; once only, so a value the installation sets
// afterwards (or had set before) stays.
TEST_F(UpgradeTest, TheCardPayModeOfAnEarlierSeedIsSettledAtOnceOnce) {
    // Both the id and the name are in the condition, so the row is read and changed only while it
    // is still the card mode under that id.
    const QString card = QStringLiteral("select taxrate from wq_busclass where id=7 and name='刷卡'");
    EXPECT_DOUBLE_EQ(WQdb().scalar(card).toDouble(), 1); // a fresh installation
    const struct {
        const char* name;
        double stored; // the row as the installation holds it, before the start
        double after;
    } cases[] = {{"the earlier seed's value", 0, 1}, {"a value of the installation's own", 0.5, 0.5}};
    for (const auto& c : cases) {
        // Removing this key makes the database look as if no seed correction had been made, so the
        // next start considers all of them again.
        WQdb().execSql(QStringLiteral("delete from wq_configure where name='SEEDFIXES'"));
        WQdb().execSql(QStringLiteral("update wq_busclass set taxrate=:t where id=7 and name='刷卡'"),
                       {{"t", c.stored}});
        EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));
        // A stored 0 is taken for the earlier seed's value and becomes 1; 0.5 can only be the
        // installation's own choice and stays.
        EXPECT_DOUBLE_EQ(WQdb().scalar(card).toDouble(), c.after) << c.name;
        // Set to 0 by hand afterwards: the next start keeps it.
        WQdb().execSql(QStringLiteral("update wq_busclass set taxrate=0 where id=7 and name='刷卡'"));
        // The key was stored by the start before, so this one leaves the 0 alone even though it
        // equals the value that was corrected in the first case.
        core::UpgradeDatabase();
        EXPECT_DOUBLE_EQ(WQdb().scalar(card).toDouble(), 0) << c.name;
    }
    // The other pay modes are untouched.
    EXPECT_EQ(
        WQdb()
            .scalar(QStringLiteral("select count(*) from wq_busclass where id in (7,15) and taxrate<>0"))
            .toInt(),
        2);
}

// The stock lists of an earlier seed print the publisher 32 mm wide after the next start, unless
// the installation chose its own width.
TEST_F(UpgradeTest, TheStockListsOfAnEarlierSeedPrintWholePublisherNames) {
    // Joins the three widths into one text, so a single comparison covers them. The inner query is
    // sorted to keep the order of the parts stable. PRN_SELL serves as a control: it is not
    // changed by the test and has to stay at 22.
    const QString widths = QStringLiteral(
        "select list(trim(name)||'='||item_len, ' ') from (select name, item_len from wq_prn_dict where "
        "field_name='publish' and name in ('PRN_LIBUP','PRN_LIBUPSUM','PRN_SELL') order by name)");
    EXPECT_EQ(WQdb().scalar(widths).toString(), "PRN_LIBUP=32 PRN_LIBUPSUM=32 PRN_SELL=22"); // fresh
    const struct {
        const char* name;
        // The width both stock lists are set to before the start. Only 24, the earlier seed's
        // value, leads to a change.
        int stored;
        const char* after;
    } cases[] = {{"the earlier seed's width", 24, "PRN_LIBUP=32 PRN_LIBUPSUM=32 PRN_SELL=22"},
                 {"a width of the installation's own", 20, "PRN_LIBUP=20 PRN_LIBUPSUM=20 PRN_SELL=22"}};
    for (const auto& c : cases) {
        // The key counts the corrections already made. With 1 the card pay mode counts as settled
        // and the width is still due, so this correction is tested by itself.
        WQdb().execSql(QStringLiteral("update wq_configure set myvalue='1' where name='SEEDFIXES'"));
        WQdb().execSql(QStringLiteral("update wq_prn_dict set item_len=:w where field_name='publish' and "
                                      "name in ('PRN_LIBUP','PRN_LIBUPSUM')"),
                       {{"w", c.stored}});
        EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));
        // From 24 both lists go to 32, while 20 is kept because it differs from the seed's old
        // value.
        EXPECT_EQ(WQdb().scalar(widths).toString(), QLatin1String(c.after)) << c.name;
    }
}

// Runs the same base schema under different stored versions and checks which steps start, what
// version remains and which objects exist afterwards.
TEST_F(UpgradeTest, StoredVersionChoosesTheSteps) {
    struct Case {
        QString stored; // empty: no WQVERSION key, read as 1.1
        std::vector<double> steps;
        QString after;
    };
    // 6.1 lies below the threshold 6.19 of the step to 6.2, so it needs the same five steps as
    // 6.0. 6.6 is above the last threshold, 6.59, and needs none. 7.0 is newer than every step and
    // must not be taken back to 6.6.
    const Case cases[] = {
        {QStringLiteral("6.0"), kFrom60, QStringLiteral("6.6")},
        {QStringLiteral("6.1"), kFrom60, QStringLiteral("6.6")},
        {QStringLiteral("6.6"), {}, QStringLiteral("6.6")},
        {QStringLiteral("7.0"), {}, QStringLiteral("7.0")},
        {QString(), kAllTargets, QStringLiteral("6.6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // A new copy for each case, as the columns added in one case would otherwise still be
        // there in the next.
        useBaseDatabase(c.stored);
        // Only this vector is cleared, so storedAtStart keeps growing over the cases and is not
        // compared in this test.
        targets.clear();
        recordSteps();
        // Only the case without a version passes through step 4.3, which asks about the codes; the
        // other cases start above it.
        if (c.stored.isEmpty())
            prompts->answer(ui::Answer::Cancel);

        EXPECT_EQ(core::UpgradeDatabase(), c.after);

        EXPECT_EQ(targets, c.steps);
        EXPECT_EQ(version(), c.after); // "7.0" is left exactly as it was
        // The version, the mark of the index script the database was checked against and the
        // count of seed corrections made.
        EXPECT_EQ(WQdb().scalar(QStringLiteral("select count(*) from wq_configure")).toInt(), 4);
        // Whenever a case has steps, the five from 6.2 to 6.6 are among them, so the objects they
        // add must exist. For 6.6 and 7.0 they must be missing: the base tables merely carry that
        // version as a label, and no step has touched them.
        const bool ranFrom60 = !c.steps.empty();
        EXPECT_EQ(hasColumn(QStringLiteral("wq_paymemo"), QStringLiteral("order_type")), ranFrom60);
        EXPECT_EQ(hasColumn(QStringLiteral("wq_client"), QStringLiteral("busiman")), ranFrom60);
        EXPECT_EQ(hasIndex(QStringLiteral("WQ_PAYSTSTIME_IDX")), ranFrom60);
        // Steps below 6.0 ran only for the database without a version.
        EXPECT_EQ(hasColumn(QStringLiteral("wq_loading"), QStringLiteral("cal_flag")), c.stored.isEmpty());
    }

    // A version that cannot be read is an error, not a reason to run every step again.
    for (const QString& stored : {QStringLiteral("6,6"), QStringLiteral("abc")}) {
        useBaseDatabase(stored);
        // The hook set in the last case is still active, so an empty vector after the exception
        // shows that no step had begun.
        targets.clear();
        EXPECT_THROW(core::UpgradeDatabase(), db::DbError) << stored.toStdString();
        EXPECT_TRUE(targets.empty());
        // The unreadable text is kept as it was and not replaced by a default, so the next start
        // meets the same error.
        EXPECT_EQ(version(), stored);
    }
}

// Interrupts one upgrade twice, first between two steps and then inside one, and lets the third
// run finish. The amounts are chosen so that a conversion applied twice, or skipped, gives a
// different number.
TEST_F(UpgradeTest, AnInterruptedUpgradeResumesWithoutApplyingDataTwice) {
    useBaseDatabase();
    db::Connection& db = WQdb();
    // Turns costing on, so that step 3.6 also marks the converted orders with cal_flag 1.
    // ObjectsLeftByAnInterruptedStepCountAsDone covers the case without this row.
    db.exec(QStringLiteral("insert into wq_configure(name,myvalue) values('PROFIT_CAL','1')"));
    // Before 3.6 money_pf and exch_rate hold the profit.
    db.exec(QStringLiteral(
        "insert into wq_sell(store_no,order_no,ctype,money_s,money_pf) values('80001','S1','S',100,30)"));
    // A return: its cost is the sum of amount and profit, 50 + 10 = 60, where a sale takes the
    // difference, 100 - 30 = 70.
    db.exec(QStringLiteral(
        "insert into wq_sell(store_no,order_no,ctype,money_s,money_pf) values('80001','C1','C',50,10)"));
    // The item rows carry the same amounts but keep the profit in exch_rate, which has its own
    // pair of update statements in step 3.6.
    db.exec(QStringLiteral("insert into wq_sellmemo(store_no,order_no,seq_no,ctype,money_s,exch_rate) "
                           "values('80001','S1',1,'S',100,30)"));
    db.exec(QStringLiteral("insert into wq_sellmemo(store_no,order_no,seq_no,ctype,money_s,exch_rate) "
                           "values('80001','C1',1,'C',50,10)"));
    // Step 5.3 copies remark into the new operator column of 12 characters: this one is cut.
    db.exec(QStringLiteral("insert into jx_payother(store_no,rec_no,ctype,remark) "
                           "values('80001',1,'M','a remark too long for it')"));
    // One line per order and item row, with the cost as a whole number and then the flag. Item
    // rows get a fixed dash and a null flag shows as a dash too, since a null would make the whole
    // concatenated text null.
    const auto costs = [&] {
        return column(
            QStringLiteral("select 'sell ' || order_no || ' ' || cast(money_pf as integer) || ' ' || "
                           "coalesce(cal_flag,'-') from wq_sell union all select 'memo ' || "
                           "order_no || ' ' || cast(exch_rate as integer) || ' -' from wq_sellmemo "
                           "order by 1"));
    };

    // A failure before step 4.4 starts: everything up to 4.3 is done and stored.
    core::SetUpgradeStepHook([](double target) {
        // The hook runs before the work of the step, so throwing here leaves 4.4 entirely undone.
        // The exact comparison works because the target is the same literal.
        if (target == 4.4)
            throw std::runtime_error("interrupted");
    });
    // Only this first run passes step 4.3. The later runs resume above it and need no answer.
    prompts->answer(ui::Answer::Cancel);
    EXPECT_THROW(core::UpgradeDatabase(), std::runtime_error);
    EXPECT_EQ(version(), QStringLiteral("4.3"));
    // The sale has become 70 and the return 60. The return is still positive because the step that
    // negates it, 4.4, has not run.
    EXPECT_EQ(costs(), (Strings{"memo C1 60 -", "memo S1 70 -", "sell C1 60 1", "sell S1 70 1"}));

    // A failure inside step 5.3, after its column was added (the database refuses the row
    // update): the row changes roll back with the version, the column stays.
    core::SetUpgradeStepHook({});
    db.exec(QStringLiteral("create exception e_upgrade_test 'refused'"));
    // The trigger refuses updates of rows but not changes of the table, so step 5.3 can add its
    // column and then fails when it fills it.
    db.exec(QStringLiteral("create trigger t_upgrade_test for jx_payother before update as "
                           "begin exception e_upgrade_test; end"));
    // This run carries on from 4.3, completes the steps from 4.4 to 5.2 and stops in 5.3 with the
    // database's error.
    EXPECT_THROW(core::UpgradeDatabase(), db::DbError);
    EXPECT_EQ(version(), QStringLiteral("5.2"));
    EXPECT_TRUE(hasColumn(QStringLiteral("jx_payother"), QStringLiteral("operator")));
    // The null is spelled out through coalesce, because the helper would otherwise return an empty
    // text for it and hide the difference between an unfilled and an emptied column.
    EXPECT_EQ(column(QStringLiteral("select coalesce(operator,'(null)') from jx_payother")),
              Strings{"(null)"});
    // Step 4.4 has turned the return's 60 into -60 in wq_sell. The item row stays at 60, as the
    // negation applies to the orders only.
    EXPECT_EQ(costs(), (Strings{"memo C1 60 -", "memo S1 70 -", "sell C1 -60 1", "sell S1 70 1"}));

    db.exec(QStringLiteral("drop trigger t_upgrade_test"));
    // Starts again at 5.3, where the operator column already exists from the failed run. That has
    // to count as done, or the upgrade could not get past this step.
    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));
    EXPECT_EQ(version(), QStringLiteral("6.6"));
    // Converted to costs once (3.6), returns negated once (4.4).
    EXPECT_EQ(costs(), (Strings{"memo C1 60 -", "memo S1 70 -", "sell C1 -60 1", "sell S1 70 1"}));
    // The first twelve characters of the remark, spaces included, fill the column exactly; a value
    // too long is shortened instead of failing the step.
    EXPECT_EQ(column(QStringLiteral("select operator from jx_payother")), Strings{"a remark too"});
}

TEST_F(UpgradeTest, ObjectsLeftByAnInterruptedStepCountAsDone) {
    // With 3.5 stored, the first step to run is 3.6, which then meets a column and an index that
    // are already there.
    useBaseDatabase(QStringLiteral("3.5"));
    db::Connection& db = WQdb();
    // What steps 3.6 and 5.7 may have created before a crash: part of a column list, an index,
    // a table with its generator but no trigger yet.
    db.exec(QStringLiteral("alter table wq_sell add cal_flag varchar(1) default '0'"));
    // Uses the same name and column as the step's own statement, so running that statement again
    // would fail in the database.
    db.exec(QStringLiteral("CREATE INDEX WQSELLCALFLAG_IDX ON wq_sell(cal_flag)"));
    // Taken from the step's real texts, so the leftovers match what the step would have created.
    // On Firebird the list begins with the table, the generator and the trigger, in that order.
    const QStringList moneyPf = stepAt(core::UpgradeStepTexts(), 5.69).schema;
    db.exec(moneyPf[0]); // the table
    db.exec(moneyPf[1]); // its generator
    // Step 3.6 turns the profit of 30 into a cost of 100 - 30 = 70. The flag keeps its default of
    // 0, so the query further down, which joins the two, reads 700.
    db.exec(QStringLiteral(
        "insert into wq_sell(store_no,order_no,ctype,money_s,money_pf) values('80001','S1','S',100,30)"));
    prompts->answer(ui::Answer::Cancel);

    EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));

    // The statement adds cal_flag and resp_no together. Finding resp_no shows that the columns are
    // handled one by one and that an existing one does not cause the rest to be skipped.
    EXPECT_TRUE(hasColumn(QStringLiteral("wq_sell"), QStringLiteral("resp_no")));
    // A later step adds this column to the table that was created by hand, so the table has to be
    // usable for the steps after 5.7 as well.
    EXPECT_TRUE(hasColumn(QStringLiteral("jx_moneypfmemo"), QStringLiteral("book_name")));
    EXPECT_TRUE(hasIndex(QStringLiteral("jxmoneypfmemobookid_idx")));
    // No PROFIT_CAL row: costing is off, so the order holds its cost but is not marked costed.
    EXPECT_EQ(column(QStringLiteral("select cast(money_pf as integer) || cal_flag from wq_sell")),
              Strings{"700"});
    // No seq_no is given, so the number has to come from the trigger. The value 1 read back shows
    // that the missing trigger was created and draws from the generator that was already there.
    db.exec(QStringLiteral("insert into jx_moneypfmemo(book_id) values(7)"));
    EXPECT_EQ(column(QStringLiteral("select seq_no from jx_moneypfmemo")), Strings{"1"});
}

// Runs step 4.3 once for each answer on the same set of books and compares every code afterwards,
// so a code that must stay unchanged is checked as closely as one that is converted.
TEST_F(UpgradeTest, IsbnQuestionChoosesTheBooksConverted) {
    // The id is unique only together with the store: ids 1 and 5 occur in both stores, so an
    // update by id alone would change the wrong book.
    struct Book {
        const char* store;
        int id;
        const char* isbn;
        const char* entered;
    };
    // Each row probes one condition. The second and third codes have ten characters and begin with
    // 7 but contain separators, the fourth has thirteen characters with them, the fifth is already
    // converted, and the sixth begins with 5. The last has X as its check digit and was entered
    // exactly on the boundary date.
    const Book books[] = {
        {"80001", 1, "7536600011", "2008-05-01"},    {"80002", 1, "7111111117", "2006-03-01"},
        {"80001", 2, "7-5366-001", "2008-05-01"},    {"80001", 3, "7.53660001", "2008-05-01"},
        {"80001", 4, "7-5366-0001-1", "2008-05-01"}, {"80001", 5, "9781234567897", "2008-05-01"},
        {"80002", 5, "7302040060", "2008-05-01"},    {"80001", 6, "5536600011", "2008-05-01"},
        {"80001", 7, "753660001X", "2007-01-01"},
    };
    // In the order of the query, by store and then by id. It is the full result for Cancel; the
    // other answers differ from it only in the converted codes.
    const Strings unchanged = {"80001 1 7536600011",    "80001 2 7-5366-001",    "80001 3 7.53660001",
                               "80001 4 7-5366-0001-1", "80001 5 9781234567897", "80001 6 5536600011",
                               "80001 7 753660001X",    "80002 1 7111111117",    "80002 5 7302040060"};
    struct Case {
        ui::Answer answer;
        Strings isbns;
    };
    // A conversion puts 978 in front, drops the old check digit and computes a new one. For
    // 7302040060 the weighted sum of 978730204006 is 86, so the new digit is 4. The codes
    // 7536600011 and 753660001X differ only in the check digit and therefore give the same result.
    const Case cases[] = {
        {ui::Answer::Cancel, unchanged},
        // Only books entered after the first of January 2007; a code with separators never.
        {ui::Answer::No,
         {"80001 1 9787536600010", "80001 2 7-5366-001", "80001 3 7.53660001", "80001 4 7-5366-0001-1",
          "80001 5 9781234567897", "80001 6 5536600011", "80001 7 753660001X", "80002 1 7111111117",
          "80002 5 9787302040064"}},
        {ui::Answer::Yes,
         {"80001 1 9787536600010", "80001 2 7-5366-001", "80001 3 7.53660001", "80001 4 7-5366-0001-1",
          "80001 5 9781234567897", "80001 6 5536600011", "80001 7 9787536600010", "80002 1 9787111111115",
          "80002 5 9787302040064"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Stored at 4.2, so step 4.3 with its question is the first to run. The new copy also lets
        // every case insert the same books.
        useBaseDatabase(QStringLiteral("4.2"));
        for (const Book& b : books)
            WQdb().exec(
                QStringLiteral(
                    "insert into wq_bookinfo(store_no,id,isbn,input_time) values(:s,:id,:isbn,:t)"),
                {{QStringLiteral("s"), QString::fromLatin1(b.store)},
                 {QStringLiteral("id"), b.id},
                 {QStringLiteral("isbn"), QString::fromLatin1(b.isbn)},
                 {QStringLiteral("t"),
                  QDateTime(QDate::fromString(QString::fromLatin1(b.entered), Qt::ISODate), QTime(0, 0))}});
        // Forgets the prompts of the previous case, so that the count of one below refers to this
        // run alone.
        prompts->clear();
        prompts->answer(c.answer);

        EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6")); // Cancel too counts the step done

        EXPECT_EQ(column(QStringLiteral("select store_no || ' ' || id || ' ' || isbn from wq_bookinfo "
                                        "order by store_no, id")),
                  c.isbns);
        // A single question covers all the books, however many are converted; the ASSERT also
        // protects the index in the next check.
        ASSERT_EQ(prompts->shown().size(), 1u);
        EXPECT_EQ(
            prompts->shown()[0].text,
            QStringLiteral("注意!\r\n"
                           "选：Yes,会把系统中所有书目资料的ISBN升级到13位，请耐心等候!\r\n"
                           "选：No,只处理2007年后录入的书目资料的ISBN\r\n"
                           "选：Cancel,系统不马上处理已有isbn，可以再去备份恢复窗口处理isbn。\r\n"
                           "在备份恢复窗口，选数据处理按钮下方下拉条:转换ISBN:10位转13位,再点数据处理，\r\n"
                           "可选录入日期或出版日期，即处理2007年以后的，清空则为处理全部记录的isbn"));
    }
}

// Creates a complete new database without queueing an answer: an installation has to reach the
// current version without a question to anybody.
TEST_F(UpgradeTest, InstallerAnswersTheIsbnQuestionWithoutAsking) {
    const QString path = tempPath(QStringLiteral("new.fdb"));
    core::CreateInstallationDatabase(path);
    EXPECT_TRUE(prompts->shown().empty());
    // A connection under its own name, because the shared one belongs to the test's database and
    // must not be redirected to the new file.
    db::Connection c(QStringLiteral("upgrade_new_install"));
    // The parameters are set before the connection is opened, since they say which file it opens.
    c.params() = test::EmbeddedParams(path);
    c.open();
    EXPECT_EQ(c.scalar(QStringLiteral("select myvalue from wq_configure where name='WQVERSION'")).toString(),
              QStringLiteral("6.6"));
}

// ---- statement texts per database kind (SQL Server is never run here) -----------------------

class UpgradeTexts : public test::NoDbTest {};

TEST_F(UpgradeTexts, ThresholdsAndTargets) {
    const auto steps = core::UpgradeStepTexts();
    // Each threshold lies 0.01 below the target at the same index, 3.29 for 3.3 and 6.19 for 6.2.
    // A stored version equal to a target is thus clearly above its own threshold and below the
    // next one, whatever the rounding of the decimal number.
    const double thresholds[] = {3.29, 3.39, 3.49, 3.59, 3.69, 3.79, 3.89, 3.99, 4.09, 4.19, 4.29,
                                 4.39, 4.49, 4.59, 4.69, 4.79, 4.89, 4.99, 5.09, 5.19, 5.29, 5.39,
                                 5.49, 5.59, 5.69, 5.79, 5.89, 5.99, 6.19, 6.29, 6.39, 6.49, 6.59};
    // An ASSERT, because the loop uses the index of steps in the two other lists, and a longer
    // list would read past their ends.
    ASSERT_EQ(steps.size(), std::size(thresholds));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].threshold, thresholds[i]);
        EXPECT_EQ(steps[i].target, kAllTargets[i]);
    }
    // The step to 3.5 has no statements of either kind and only moves the stored version on, so an
    // empty step must remain valid.
    EXPECT_TRUE(stepAt(steps, 3.49).schema.isEmpty() && stepAt(steps, 3.49).data.isEmpty());
}

// Compares the statements letter by letter for selected steps where the database kinds differ,
// which needs no server of that kind.
TEST_F(UpgradeTexts, FirebirdAndSqlServerTexts) {
    struct Case {
        QString dbType;
        double threshold;
        QStringList schema;
        // An empty list means that the conversion is not compared for this case, not that the step
        // has none.
        QStringList conversion;
    };
    // Firebird repeats add before each column, SQL Server names it once, and Oracle puts the
    // column in parentheses. The types differ as well, such as TIMESTAMP against datetime. The
    // blank after INDEXGRP belongs to the expected text, since the comparison is exact.
    const Case cases[] = {
        {"Intrbase", 3.29, {"alter table wq_bookinfo add sale_discount DOUBLE PRECISION default 1.0"}, {}},
        {"Mssql", 3.29, {"alter table wq_bookinfo add sale_discount float default 1.0"}, {}},
        {"Mssql",
         3.39,
         {"alter table jx_paylisttemp alter column order_no varchar(90)",
          "CREATE INDEX JX_PAYOTHERLOGTIME_IDX ON jx_payother(log_time)",
          "CREATE INDEX JX_PAYOTHERREMARK_IDX ON jx_payother(remark)",
          "CREATE INDEX JX_PAYOTHERPAYID_IDX ON jx_payother(pay_id)"},
         {}},
        {"Intrbase",
         3.59,
         {"alter table wq_sell add cal_flag varchar(1) default '0',add resp_no varchar(20)",
          "CREATE INDEX WQSELLCALFLAG_IDX ON wq_sell(cal_flag)"},
         {"update wq_sell set money_pf=money_s-money_pf,cal_flag='1' where ctype='S'",
          "update wq_sell set money_pf=money_s+money_pf,cal_flag='1' where ctype='C'",
          "update wq_sellmemo set exch_rate=money_s-exch_rate where ctype='S'",
          "update wq_sellmemo set exch_rate=money_s+exch_rate where ctype='C'"}},
        {"Mssql",
         3.59,
         {"alter table wq_sell add cal_flag varchar(1) default '0',resp_no varchar(20)",
          "CREATE INDEX WQSELLCALFLAG_IDX ON wq_sell(cal_flag)"},
         {}},
        {"Intrbase",
         3.99,
         {"alter table wq_bookimg add trans_flag char(1) default '0',add trans_time TIMESTAMP",
          "CREATE INDEX WQ_BOOKIMGTRANSFLAG_IDX ON wq_bookimg(trans_flag)"},
         {}},
        {"Mssql",
         3.99,
         {"alter table wq_bookimg add trans_flag varchar(1) default '0',trans_time datetime",
          "CREATE INDEX WQ_BOOKIMGTRANSFLAG_IDX ON wq_bookimg(trans_flag)"},
         {}},
        {"Intrbase",
         4.29,
         {},
         {"select store_no,id,isbn from wq_bookinfo where char_length(isbn)=10 and substr(isbn,1,1)='7' "
          "order by id",
          "update wq_bookinfo set isbn=:isbn where store_no=:store_no and id=:id"}},
        {"Mssql",
         4.29,
         {},
         {"select store_no,id,isbn from wq_bookinfo where len(isbn)=10 and substring(isbn,1,1)='7' order by "
          "id",
          "update wq_bookinfo set isbn=:isbn where store_no=:store_no and id=:id"}},
        {"Mssql",
         4.49,
         {"alter table wq_loadmemo add sel_sts integer default 0",
          "alter table wq_sellmemo add sel_sts integer default 0"},
         {}},
        {"Oracle",
         4.49,
         {"alter table wq_loadmemo add sel_sts integer default 0",
          "alter table wq_sellmemo add(sel_sts number(8,0) default 0)"},
         {}},
        {"Intrbase",
         4.99,
         {"create index WQLOG_OPDATE_IDX on wq_log (op_date)",
          "create index WQLOG_ORDERNO_IDX on wq_log (order_no)"},
         {}},
        {"Mssql",
         4.99,
         {"create index WQLOG_OPDATE_IDX on wq_log (op_date) on INDEXGRP ",
          "create index WQLOG_ORDERNO_IDX on wq_log (order_no) on INDEXGRP "},
         {}},
        {"Mssql",
         5.79,
         {"alter table wq_loading add add_mesg1 varchar(60),add_mesg2 varchar(60)",
          "alter table wq_sell add add_mesg1 varchar(60),add_mesg2 varchar(60)"},
         {}},
        {"Mssql",
         6.29,
         {"alter table wq_loading add invoice_mno float default 0.0",
          "alter table wq_sell add invoice_mno float default 0.0"},
         {}},
        {"Mssql", 6.59, {"CREATE INDEX WQ_PAYSTSTIME_IDX ON wq_pay (sts_time) on INDEXGRP "}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbType.toStdString() + " " + std::to_string(c.threshold));
        // The texts are built for the kind set at the moment of the call, so it has to be assigned
        // before UpgradeStepTexts and the list fetched anew for each case.
        core::G().Gs_DbType = c.dbType;
        const auto steps = core::UpgradeStepTexts();
        const core::UpgradeStepText& step = stepAt(steps, c.threshold);
        EXPECT_EQ(step.schema, c.schema);
        // Without this condition a case that gives only its schema would demand that the step has
        // no conversion at all.
        if (!c.conversion.isEmpty()) {
            EXPECT_EQ(step.conversion, c.conversion);
        }
    }
}

TEST_F(UpgradeTexts, NewTablesOnSqlServer) {
    core::G().Gs_DbType = QStringLiteral("Mssql");
    const auto steps = core::UpgradeStepTexts();
    const QStringList classOrder = stepAt(steps, 4.89).schema;
    // Ends the test before the two statements are indexed if the table or its index is missing
    // from the list.
    ASSERT_EQ(classOrder.size(), 2);
    // Only the beginning and the end of the long statement are compared; a change to the columns
    // between them is not noticed here.
    EXPECT_TRUE(
        classOrder[0].startsWith(QStringLiteral("create table jx_classorder (department varchar(50), ")));
    EXPECT_TRUE(classOrder[0].endsWith(QStringLiteral("ctype char(1) default '0', sts_time datetime)")));
    EXPECT_EQ(classOrder[1],
              QStringLiteral("create unique index jxclassorder_idx on jx_classorder (store_no, "
                             "order_no, seq_no) on INDEXGRP "));

    // No generator or trigger: the key is an identity column.
    const QStringList moneyPf = stepAt(steps, 5.69).schema;
    // The table and its six indexes. Firebird has nine entries because the generator and the
    // trigger come between them, so the same index sits two places further on there.
    ASSERT_EQ(moneyPf.size(), 7);
    EXPECT_TRUE(moneyPf[0].startsWith(
        QStringLiteral("create table jx_moneypfmemo (seq_no int IDENTITY(1,1) NOT NULL, "
                       "book_id integer, in_store_no char(5), ")));
    EXPECT_TRUE(moneyPf[0].endsWith(QStringLiteral("cal_time datetime, upt_date datetime null)")));
    // Together with the next check this makes sure that no Firebird type name was left
    // untranslated. The search is case-sensitive and covers the lower-case spelling only.
    EXPECT_FALSE(moneyPf[0].contains(QStringLiteral("timestamp")));
    EXPECT_FALSE(moneyPf[0].contains(QStringLiteral("double precision")));
    EXPECT_TRUE(moneyPf[0].contains(QStringLiteral("in_price float, in_discount float")));
    EXPECT_EQ(moneyPf[1], QStringLiteral("create index jxmoneypfmemoin_idx on jx_moneypfmemo (in_store_no, "
                                         "in_order_no, in_seq_no) on INDEXGRP "));
    EXPECT_EQ(
        moneyPf[6],
        QStringLiteral("create index jxmoneypfmemobookid_idx on jx_moneypfmemo (book_id) on INDEXGRP "));

    // The kind is switched back and the texts are fetched again; the list obtained for SQL Server
    // does not change with it.
    core::G().Gs_DbType = QStringLiteral("Intrbase");
    const QStringList fbMoneyPf = stepAt(core::UpgradeStepTexts(), 5.69).schema;
    ASSERT_EQ(fbMoneyPf.size(), 9);
    EXPECT_EQ(fbMoneyPf[1], QStringLiteral("CREATE GENERATOR GEN_JX_MONEYPFMEMO_ID"));
    EXPECT_TRUE(fbMoneyPf[2].startsWith(
        QStringLiteral("create or alter trigger jx_moneypfmemo_bi for jx_moneypfmemo")));
}

} // namespace

// A current database whose version row was lost (deleted, nulled, or replaced by the "1.1" the
// settings load inserts for a missing row) takes its version from its schema: no data step runs
// again, and one version row remains.
TEST_F(UpgradeTest, ALostVersionOfACurrentDatabaseRepeatsNoDataStep) {
    // Three ways to lose the version: no row, a row with null, and a row with the default text.
    // They are told apart from a base database by the tables alone, since that one can also be
    // without a version and then needs every step.
    const QString lose[] = {
        QStringLiteral("delete from wq_configure where name='WQVERSION'"),
        QStringLiteral("update wq_configure set myvalue=null where name='WQVERSION'"),
        QStringLiteral("update wq_configure set myvalue='1.1' where name='WQVERSION'"),
    };
    db::Connection& db = WQdb();
    // With costing on, a repeated step 3.6 would also set the flag, so the run is tested under the
    // setting in which it does the most.
    db.exec(QStringLiteral("insert into wq_configure(name,myvalue) values('PROFIT_CAL','1')"));
    // The two discounts differ from each other and from the column's default of 1.0, so a value
    // written again by a step would show in either case.
    db.exec(QStringLiteral(
        "insert into wq_bookinfo(store_no,id,discount,sale_discount) values('80001',1,0.7,0.85)"));
    // Already converted: 70 is the cost. If step 3.6 ran once more it would compute 100 - 70 = 30,
    // and the comparison would fail.
    db.exec(QStringLiteral("insert into wq_sell(store_no,order_no,ctype,money_s,money_pf,cal_flag) "
                           "values('80001','S1','S',100,70,'1')"));
    const auto data = [&] {
        return column(QStringLiteral(
            "select 'book ' || sale_discount from wq_bookinfo union all "
            "select 'sell ' || cast(money_pf as integer) || ' ' || cal_flag from wq_sell order by 1"));
    };
    // Taken once before the loop, so the data is compared with its state before the first loss and
    // a slow drift over the three runs would be found too.
    const Strings before = data();
    // No new database is needed between the statements, because each upgrade puts the version row
    // back before the next statement removes or changes it.
    for (const QString& statement : lose) {
        SCOPED_TRACE(statement.toStdString());
        db.exec(statement);
        targets.clear();
        recordSteps();
        EXPECT_EQ(core::UpgradeDatabase(), QStringLiteral("6.6"));
        EXPECT_TRUE(targets.empty());
        EXPECT_EQ(data(), before);
        // Comparing the whole list, not a single value, also rules out a second row, which an
        // insert beside the null or the default row would leave behind.
        EXPECT_EQ(column(QStringLiteral("select myvalue from wq_configure where name='WQVERSION'")),
                  Strings{"6.6"});
    }
}
