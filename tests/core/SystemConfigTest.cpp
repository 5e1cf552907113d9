/*
 * Checks the load that fills the cached run state from the settings table wq_configure, storing a
 * default for each key it finds missing. Most tests write rows, call LoadSystemConfig and then
 * compare the cache G() with the raw rows read back by SQL, so a fault in either side shows by
 * itself. The order of the load matters: version and display keys come first, then the upgrade,
 * then the remaining keys, and an exception on the way leaves what was already read in place. Two
 * process-wide settings, the default locale and the upgrade step hook, are changed by some tests
 * and put back after each one. The last test needs no database and covers only the reset of the
 * run state.
 */
#include "core/SystemConfig.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Upgrade.h"
#include "db/DbError.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"

#include <QLocale>
#include <QMap>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace core;

namespace {

// Every key the load reads with the default settings, with the default it stores.
const QList<std::pair<QString, QString>> kDefaults = {
    {"LIBWINSIGN", ""},
    {"PRN_SUBTITLE", ""},
    {"MULTIBOOKIDTYPE", "0"},
    {"MTICLIENTIDTYPE", "0"},
    {"ORDERALLCLIENT", "1"},
    {"LIB_NO", "1"},
    {"ORDERHEAD", ""},
    {"CLIENTORDERHEAD", ""},
    {"ORDERHEADSEL", "0"},
    {"USECLIENTONO", "0"},
    {"USESALEOPERATORORDERNO", "0"},
    {"ORDERSEQTYPE", "0"},
    {"BUSI_TYPE", "图书"},
    {"BOOK_DISCOUNT", "1"},
    {"BOOKSALE_DISCOUNT", "0"},
    {"BOOKSALE_MEMDISCOUNT", "0"},
    {"SELLIN_LASTDISCOUNT", "0"},
    {"SALEUSEPREMONEY", "0"},
    {"QRY_ISBNANDSELF", "1"},
    {"LIB_POSITION", "0"},
    {"BOOK_MEDIA", "0"},
    {"USESECONDCLASS", "0"},
    {"PRN_ORDERTYPE", "0"},
    {"DEF_USEBOOKCODE", "ISBN"},
    {"PROFIT_CAL", "0"},
    {"USECLIENTLIMT", "0"},
    {"FSTLIBDISCOUNT", "1.0"},
    {"PROFCALUSEINDISC", "1"},
    {"BOOKSELDEFORDERBY", "b.name,b.input_time desc,a.lib_no"},
    {"ORDERQRYNEGLIB", "0"},
    {"USE13ISSNCOV8", "0"},
    {"USENOTSHOWCLASS", "0"},
    {"SALEBOOKSELBACK", "0"},
    {"PRNORDERAVGDISC", "0"},
    {"PRNORDERMONEYNO", "0"},
    {"USEBOOKINFOINMODE", "0"},
    {"USELIMTDISKNOLOGIN", "0"},
    {"USESPECTELLMSG", "0"},
    {"USEENTERDIRECTBACK", "0"},
    {"CREORDERISBNUSEIME", "0"},
    {"CREORDERCLIENTUSEIME", "1"},
    {"PRN_ORDERREMARKMAX", "80"},
    {"USESALEMONEYPRESHARE", "0"},
    {"CAL_MONEYPFLASTTIME", "2000/01/01 00:00:01"},
    {"USEMONEYPFDTLCAL", "0"},
    {"CHARGEACCOUNTDEFID", "1"},
    {"USERENTLIBNO", "0"},
    {"USEORDERINUPTSTS", "1"},
    {"DBUSEORACLE8I", "0"},
    {"USECLIENTLABELCHANGE", "0"},
    {"SYS_UPTORDERDAYSEL", "0"},
    {"SYS_LASTDISCDAYSEL", "0"},
};

// Leaving out the time gives midnight, so at(2024, 1, 31) is the very start of that day, which is
// what a lock date given as a plain day has to equal.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

// Reads and writes settings rows beside the cache, so that a test can tell what the load stored
// from what it cached. Derived tests may change the default locale or set an upgrade hook without
// cleaning up, even when an assertion ends them early.
class SystemConfigTest : public test::DbTest {
protected:
    // Both are global to the process. The hooks capture local variables of the test body by
    // reference, so one left set would write to dead variables at the next upgrade, and a German
    // locale would leak into later tests.
    void TearDown() override {
        QLocale::setDefault(savedLocale_);
        SetUpgradeStepHook({});
        test::DbTest::TearDown();
    }

    // An empty configuration but for what the connection and the upgrade need.
    void clearSettings() {
        // Only the table is emptied. The cached run state keeps its values until the next load, so
        // a test sees a change in G() only for keys that load has reached.
        WQdb().execSql("delete from wq_configure where name not in ('STORE_NO','WQVERSION')");
    }
    // Values are gathered into a list per name, so a key inserted twice shows as a list of two
    // instead of one row hiding the other.
    QMap<QString, QStringList> allSettings() {
        QMap<QString, QStringList> rows;
        // The coalesce makes a null look like empty text here, which is why the defaults test
        // counts nulls with a query of its own. Ordering by value as well keeps the lists
        // comparable between two calls.
        db::Query q = WQdb().exec("select name, coalesce(myvalue,'') from wq_configure order by 1, 2");
        while (q.next())
            rows[q.value(0).toString()] << q.value(1).toString();
        return rows;
    }
    // A key with no row gives an empty list, while a key stored as empty text gives a list holding
    // one empty string. Tests rely on this to tell a key not yet read from one whose default is
    // empty.
    QStringList stored(const QString& name) { return allSettings().value(name); }

    // The table name is put into the text because SQL cannot bind an identifier; the values are
    // bound, so a store number containing quotes goes in unchanged.
    void addOrder(const QString& table, const QString& storeNo, const QString& orderNo, const QString& ctype,
                  const QDateTime& date) {
        WQdb().execSql(QStringLiteral("insert into %1 (store_no, order_no, ctype, order_date) "
                                      "values (:s, :o, :c, :d)")
                           .arg(table),
                       {{"s", storeNo}, {"o", orderNo}, {"c", ctype}, {"d", date}});
    }

    // Built with the fixture, before the test body runs, so it holds the default locale as it was
    // before the test could change it.
    QLocale savedLocale_;
};

TEST_F(SystemConfigTest, EmptyConfigurationGetsEveryDefaultExactlyOnce) {
    clearSettings();
    LoadSystemConfig();

    const auto rows = allSettings();
    // Comparing with a list of exactly one value catches a missing row, a wrong default and a
    // duplicate row at once.
    for (const auto& [key, defaultValue] : kDefaults)
        EXPECT_EQ(rows.value(key), QStringList{defaultValue}) << key.toStdString();
    // The map counts distinct names. The four added to the table of defaults are the rows named in
    // the message, so a new key read by the load must also be entered in kDefaults.
    EXPECT_EQ(rows.size(), kDefaults.size() + 4)
        << "STORE_NO, WQVERSION, the index check's mark, the seed corrections' count and the keys read, "
           "nothing else";
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_configure where myvalue is null").toInt(), 0)
        << "an empty default is stored as empty text";

    LoadSystemConfig();
    EXPECT_EQ(allSettings(), rows) << "a second load inserts and changes nothing";

    // Where the stored default differs from the initial value, the cache takes the default.
    const RunState& g = G();
    EXPECT_EQ(g.BOOK_DISCOUNT, "1");
    EXPECT_EQ(g.QRY_ISBNANDSELF, "1");
    EXPECT_EQ(g.PROFIT_CAL, "0");
    EXPECT_EQ(g.PROFCALUSEINDISC, "1");
    EXPECT_EQ(g.USEENTERDIRECTBACK, "0");
    EXPECT_EQ(g.BOOKSELDEFORDERBY, "b.name,b.input_time desc,a.lib_no");
    EXPECT_EQ(g.Gd_MoneyPfLastTime, at(2000, 1, 1, 0, 0, 1));
    EXPECT_EQ(g.FSTLIBDISCOUNT, 1.0);
    EXPECT_EQ(g.PRN_ORDERREMARKMAX, 80);
    EXPECT_EQ(g.MACHINE_NO, "");
    // The machine number is kept through RegValue and not in wq_configure, so it needs its own
    // check.
    EXPECT_EQ(RegValue("MACHINE_NO", "*", "0"), "") << "an empty machine number is not written";
    EXPECT_EQ(g.Gd_UptOrderDate, ZeroDateTime());
}

TEST_F(SystemConfigTest, StoredValuesReachTheCacheOnReload) {
    LoadSystemConfig();
    struct Case {
        QString key, value;
        // A function instead of a value, because the cache must be read after the load and the
        // cases are built before it.
        std::function<QString()> cached;
        QString expected;
    };
    RunState& g = G();
    const Case cases[] = {
        {"PRN_SUBTITLE", "  分店  ", [&] { return g.PRN_SUBTITLE; }, "分店"},
        {"MULTIBOOKIDTYPE", "1", [&] { return g.MULTIBOOKIDTYPE; }, "1"},
        {"LIB_NO", " 3", [&] { return QString::number(g.Gi_LibNo); }, "3"},
        {"ORDERSEQTYPE", "2", [&] { return QString::number(g.ORDERSEQTYPE); }, "2"},
        {"BUSI_TYPE", "音像", [&] { return g.BUSI_TYPE; }, "音像"},
        {"PRN_ORDERTYPE", "1", [&] { return QString::number(g.PRN_ORDERTYPE); }, "1"},
        {"PROFIT_CAL", "2", [&] { return g.PROFIT_CAL; }, "2"},
        {"FSTLIBDISCOUNT", "0.85", [&] { return QString::number(g.FSTLIBDISCOUNT); }, "0.85"},
        {"BOOKSELDEFORDERBY", "b.isbn", [&] { return g.BOOKSELDEFORDERBY; }, "b.isbn"},
        {"PRN_ORDERREMARKMAX", "120", [&] { return QString::number(g.PRN_ORDERREMARKMAX); }, "120"},
        {"CAL_MONEYPFLASTTIME", "2023/07/08 09:10:11",
         [&] { return g.Gd_MoneyPfLastTime.toString("yyyy-MM-dd hh:mm:ss"); }, "2023-07-08 09:10:11"},
        {"CHARGEACCOUNTDEFID", "4", [&] { return QString::number(g.CHARGEACCOUNTDEFID); }, "4"},
        {"USERENTLIBNO", "2", [&] { return QString::number(g.Gi_RentLibNo); }, "2"},
        {"USECLIENTLABELCHANGE", "1", [&] { return g.USECLIENTLABELCHANGE; }, "1"},
    };
    for (const auto& c : cases)
        SetConfigValue(c.key, c.value);
    // 35 characters, 26 letters and 9 digits. Cut to 30, the letters and 1234 remain.
    RegValue("MACHINE_NO", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789", "1");

    LoadSystemConfig();
    for (const auto& c : cases) {
        EXPECT_EQ(c.cached(), c.expected) << c.key.toStdString();
        EXPECT_EQ(stored(c.key), QStringList{c.value}) << c.key.toStdString() << " stays as written";
    }
    EXPECT_EQ(g.MACHINE_NO, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234") << "cut to 30 characters";
}

// The load writes the cache key by key and undoes nothing when it throws. ORDERALLCLIENT is read
// between MULTIBOOKIDTYPE and LIB_NO, so its default is stored; ORDERHEAD and CLIENTORDERHEAD come
// after LIB_NO and are not reached.
TEST_F(SystemConfigTest, ValueThatDoesNotConvertStopsTheLoadAtItsKey) {
    clearSettings();
    SetConfigValue("MULTIBOOKIDTYPE", "1"); // read before LIB_NO
    SetConfigValue("LIB_NO", "二");
    SetConfigValue("ORDERHEAD", "HX"); // read after it
    EXPECT_THROW(LoadSystemConfig(), std::invalid_argument);
    EXPECT_EQ(G().MULTIBOOKIDTYPE, "1");
    EXPECT_EQ(G().Gi_LibNo, 1);
    EXPECT_EQ(G().ORDERHEAD, "") << "later variables keep their values";
    EXPECT_EQ(stored("ORDERALLCLIENT"), QStringList{"1"}) << "keys read before the fault are kept";
    EXPECT_TRUE(stored("CLIENTORDERHEAD").isEmpty()) << "nothing after the fault is read";

    struct Case {
        QString key, value;
    };
    // Text that is no number, text that is no date, a date with month 13, and an empty number: the
    // last shows that empty text is refused and not replaced by the default 80.
    const Case faults[] = {{"FSTLIBDISCOUNT", "abc"},
                           {"CAL_MONEYPFLASTTIME", "gestern"},
                           {"CAL_MONEYPFLASTTIME", "2023/13/01 00:00:00"},
                           {"PRN_ORDERREMARKMAX", ""}};
    // LIB_NO must be mended first, or each later load would stop there and the cases would pass
    // for the wrong reason. The clean load also stores a default for each key, which the loop then
    // puts back after each fault.
    SetConfigValue("LIB_NO", "1");
    LoadSystemConfig();
    for (const auto& f : faults) {
        SCOPED_TRACE(f.key.toStdString() + "=" + f.value.toStdString());
        const QString before = stored(f.key).value(0);
        SetConfigValue(f.key, f.value);
        EXPECT_THROW(LoadSystemConfig(), std::invalid_argument);
        SetConfigValue(f.key, before);
    }
    EXPECT_NO_THROW(LoadSystemConfig());
}

// Selector 1 counts days back from the store's latest order, 2 takes a fixed yyyyMMdd date, and 0
// leaves the cached date alone. L2 and L3 are dated later than the orders that count, so taking a
// voided order or another store's would change the results.
TEST_F(SystemConfigTest, LockDatesForBothModes) {
    const QString own = G().Gs_StoreNo;
    addOrder("wq_loading", own, "L1", "I", at(2024, 3, 10, 10, 0));
    addOrder("wq_loading", own, "L2", "Z", at(2024, 5, 1)); // voided
    addOrder("wq_loading", "OTHER", "L3", "I", at(2024, 6, 1));
    addOrder("wq_sell", own, "S1", "S", at(2024, 3, 1, 8, 0));
    // A date no case can produce, so finding it afterwards proves that the load did not assign the
    // field.
    const QDateTime untouched = at(2011, 11, 11);

    struct Case {
        QString uptSel, uptDate, lastSel, lastDate;
        bool laterSale; // a sale after the latest purchase-side order
        QDateTime upt, last;
    };
    // The latest order is L1, 10 March 10:00, or S2, 2 April 12:00, when the later sale is added.
    // Thirty days back from L1 is 9 February 10:00, ten days back is 29 February as 2024 is a leap
    // year, and seven days back from S2 is 26 March 12:00. The time of day is kept.
    const Case cases[] = {
        {"1", "30", "0", "", false, at(2024, 2, 9, 10, 0), untouched},
        {"0", "", "1", "7", true, untouched, at(2024, 3, 26, 12, 0)},
        {"1", "0", "1", "10", false, at(2024, 3, 10, 10, 0), at(2024, 2, 29, 10, 0)},
        {"2", "20240131", "2", "20230615", false, at(2024, 1, 31), at(2023, 6, 15)},
        {"1", "30", "2", "20230615", true, at(2024, 3, 3, 12, 0), at(2023, 6, 15)},
        {"0", "", "0", "", false, untouched, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QString("upt %1/%2, last %3/%4").arg(c.uptSel, c.uptDate, c.lastSel, c.lastDate).toStdString());
        SetConfigValue("SYS_UPTORDERDAYSEL", c.uptSel);
        SetConfigValue("SYS_UPTORDERDAYDATE", c.uptDate);
        SetConfigValue("SYS_LASTDISCDAYSEL", c.lastSel);
        SetConfigValue("SYS_LASTDISCDAYDATE", c.lastDate);
        // Removes the sale an earlier case may have added, so each case starts from the same four
        // orders.
        WQdb().execSql("delete from wq_sell where order_no='S2'");
        if (c.laterSale)
            addOrder("wq_sell", own, "S2", "S", at(2024, 4, 2, 12, 0));
        // Set again for each case, since a date computed by the case before would otherwise remain
        // where selector 0 assigns nothing.
        G().Gd_UptOrderDate = untouched;
        G().Gd_LastDiscDate = untouched;

        LoadSystemConfig();
        EXPECT_EQ(G().Gd_UptOrderDate, c.upt);
        EXPECT_EQ(G().Gd_LastDiscDate, c.last);
        EXPECT_EQ(G().SYS_UPTORDERDAYSEL, c.uptSel);
        EXPECT_EQ(G().SYS_LASTDISCDAYSEL, c.lastSel);
    }
}

TEST_F(SystemConfigTest, LockDatesWithoutOrdersOrStoredDates) {
    SetConfigValue("SYS_UPTORDERDAYSEL", "1");
    SetConfigValue("SYS_LASTDISCDAYSEL", "1");
    LoadSystemConfig();
    EXPECT_EQ(G().Gd_UptOrderDate, ZeroDateTime()) << "no orders: the zero date locks nothing";
    EXPECT_EQ(G().Gd_LastDiscDate, ZeroDateTime());
    EXPECT_EQ(stored("SYS_UPTORDERDAYDATE"), QStringList{"0"});

    // Drops the day count "0" the first load stored, so that selector 2 also meets a missing date.
    // The selectors go with it and are set again.
    clearSettings();
    SetConfigValue("SYS_UPTORDERDAYSEL", "2");
    SetConfigValue("SYS_LASTDISCDAYSEL", "2");
    // Today by the server's clock, read around the load.
    const auto serverDay = [this] { return WQdb().scalar("select current_date from rdb$database").toDate(); };
    // Reading the server's day on both sides lets the check hold when midnight passes during the
    // load.
    const QDate before = serverDay();
    LoadSystemConfig();
    const QDate after = serverDay();
    // With no date stored, selector 2 takes today at midnight and stores it, so the cached date
    // and the yyyyMMdd row must agree.
    for (const auto& [name, lock] : {std::pair{"SYS_UPTORDERDAYDATE", G().Gd_UptOrderDate},
                                     std::pair{"SYS_LASTDISCDAYDATE", G().Gd_LastDiscDate}}) {
        EXPECT_TRUE(test::DayTakenBetween(lock.date(), before, after)) << name;
        EXPECT_EQ(lock.time(), QTime(0, 0)) << name;
        EXPECT_EQ(stored(name), QStringList{lock.date().toString("yyyyMMdd")}) << name;
    }
}

TEST_F(SystemConfigTest, BusinessClassesOfListOneSeededOnce) {
    const auto listOne = [&] {
        QStringList rows;
        db::Query q = WQdb().exec("select name, taxrate from wq_busclass where id=1 order by name");
        while (q.next())
            rows << q.value(0).toString() + "=" + QString::number(q.value(1).toDouble());
        return rows;
    };
    WQdb().execSql("delete from wq_busclass where id=1");
    LoadSystemConfig();
    // The second load must find the two rows and add none, or the list would show each class
    // twice.
    LoadSystemConfig();
    EXPECT_EQ(listOne(), (QStringList{"图书=0.13", "音像=0.17"}));

    WQdb().execSql("delete from wq_busclass where id=1");
    // One row of another name is enough to stop the seeding: it depends on list 1 being empty, not
    // on which classes are there.
    WQdb().execSql("insert into wq_busclass (id, name, taxrate) values (1, '期刊', 0.09)");
    LoadSystemConfig();
    EXPECT_EQ(listOne(), QStringList{"期刊=0.09"}) << "a list that has rows is left alone";
}

TEST_F(SystemConfigTest, VersionAndNumbersReadTheSameUnderACommaLocale) {
    // In German the comma is the decimal sign and the dot groups digits, so a conversion by locale
    // alone could misread 6.6 or 1.0.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QList<double> steps;
    SetUpgradeStepHook([&](double target) { steps << target; });
    SetConfigValue("WQVERSION", "6.6");

    LoadSystemConfig();
    EXPECT_EQ(G().WQVERSION, "6.6");
    EXPECT_EQ(stored("WQVERSION"), QStringList{"6.6"});
    EXPECT_TRUE(steps.isEmpty()) << "6.6 is current: no upgrade step runs";
    EXPECT_EQ(G().FSTLIBDISCOUNT, 1.0) << "the built-in default \"1.0\" reads on a comma machine";
    EXPECT_EQ(G().Gd_MoneyPfLastTime, at(2000, 1, 1, 0, 0, 1));

    SetConfigValue("FSTLIBDISCOUNT", "0,75");
    LoadSystemConfig();
    EXPECT_EQ(G().FSTLIBDISCOUNT, 0.75) << "a value written with the machine's separator";

    // An older database is brought up, and the cached version follows the stored one.
    SetConfigValue("WQVERSION", "6.0");
    // This hook only records the targets and returns, so the steps run through and the stored
    // version ends at 6.6.
    LoadSystemConfig();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_GT(steps.first(), 6.0) << "6.0 read as six, not sixty";
    EXPECT_EQ(stored("WQVERSION"), QStringList{"6.6"});
    EXPECT_EQ(G().WQVERSION, "6.6");
}

TEST_F(SystemConfigTest, UpgradeRunsAfterTheVersionAndBeforeEveryOtherKey) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clearSettings();
    SetConfigValue("WQVERSION", "6.0");
    QList<double> steps;
    SetUpgradeStepHook([&](double target) {
        steps << target;
        // Throwing at the first step breaks the load in the middle of the upgrade, so whatever is
        // stored or cached by then was handled before it.
        throw db::DbError("upgrade interrupted");
    });

    EXPECT_THROW(LoadSystemConfig(), db::DbError);
    ASSERT_EQ(steps.size(), 1);
    EXPECT_LT(steps[0], 6.6);
    // The version is cached before the upgrade starts and still shows the old number when a step
    // fails.
    EXPECT_EQ(G().WQVERSION, "6.0");
    EXPECT_EQ(stored("LIBWINSIGN"), QStringList{""}) << "the display keys are read before the upgrade";
    EXPECT_TRUE(stored("PRN_SUBTITLE").isEmpty()) << "no other key is read when the upgrade fails";
}

// Slashes and dashes are both accepted whatever separator the locale uses. Parts left out count as
// zero: "2023-07-08 9:10" has no seconds, and "2023/7/8" means midnight.
TEST_F(SystemConfigTest, CostingTimeFollowsTheLocaleDateSeparator) {
    struct Case {
        QLocale locale;
        QString stored;
        QDateTime expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::Swedish, QLocale::Sweden), "2023/07/08 09:10:11", at(2023, 7, 8, 9, 10, 11)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2023-07-08 09:10:11", at(2023, 7, 8, 9, 10, 11)},
        {QLocale(QLocale::German, QLocale::Germany), "2023-07-08 9:10", at(2023, 7, 8, 9, 10)},
        {QLocale(QLocale::Chinese, QLocale::China), "2023/7/8", at(2023, 7, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.stored.toStdString());
        QLocale::setDefault(c.locale);
        SetConfigValue("CAL_MONEYPFLASTTIME", c.stored);
        LoadSystemConfig();
        EXPECT_EQ(G().Gd_MoneyPfLastTime, c.expected);
    }
}

TEST_F(SystemConfigTest, OwnCompanyOfTheStoreInForce) {
    // Spliced into a statement, these quotes would end the literal early and break the query.
    const QString other = "9'9'9";
    WQdb().execSql("insert into wq_client (store_no, id, ctype, name, sts, trans_flag, sub_lib, sub_money, "
                   "tot_money, ibdiscount) values (:s, 3, 'U', '他店', '0', '0', 0, 0, 0, 1.0)",
                   {{"s", other}});
    LoadSystemConfig();
    // A reference to the shared dataset, which the load fills anew; after the second load the same
    // reference shows the other store's company.
    db::Dataset& corp = WQdata->TQ_Corp;
    ASSERT_TRUE(corp.isOpen());
    ASSERT_EQ(corp.recordCount(), 1);
    EXPECT_EQ(corp.asString("name").trimmed(), "本店");

    // A store number with quotes is bound, never spliced, here and in the lock-date queries.
    SetConfigValue("SYS_UPTORDERDAYSEL", "1");
    addOrder("wq_sell", other, "S9", "S", at(2024, 2, 2));
    G().Gs_StoreNo = other;
    LoadSystemConfig();
    ASSERT_EQ(corp.recordCount(), 1);
    EXPECT_EQ(corp.asString("name").trimmed(), "他店");
    // No day count was set, so it defaults to 0 and the lock date is the date of the other store's
    // only order.
    EXPECT_EQ(G().Gd_UptOrderDate, at(2024, 2, 2));
}

TEST(RunStateTest, ResetRestoresTheInitialValues) {
    RunState& g = G();
    g.WQVERSION = "6.6";
    g.Gs_Ctype = "S";
    g.Gi_LibNo = 4;
    g.PROFIT_CAL = "0";
    g.USEENTERDIRECTBACK = "0";
    g.FSTLIBDISCOUNT = 0.5;
    g.CAL_LIBMONEYLASTTIME = "x";
    g.Gd_UptOrderDate = at(2024, 1, 1);
    g.Gb_MembError = true;
    g.Gs_NetType = "network";

    // The reset works on the same object, so the reference taken before it stays valid and shows
    // the new values.
    ResetRunState();
    EXPECT_EQ(g.WQVERSION, "2.0");
    EXPECT_EQ(g.Gs_Ctype, "Init");
    EXPECT_EQ(g.Gi_LibNo, 1);
    // The initial value is "1" although the default stored by a load is "0", so a reset state
    // differs from a freshly loaded one. USEENTERDIRECTBACK differs in the same way.
    EXPECT_EQ(g.PROFIT_CAL, "1");
    EXPECT_EQ(g.USEENTERDIRECTBACK, "1");
    EXPECT_EQ(g.FSTLIBDISCOUNT, 1.0);
    EXPECT_EQ(g.CAL_LIBMONEYLASTTIME, "2000/01/01 00:00:00");
    EXPECT_EQ(g.CAL_MONEYPFUSEFSTTIME, "0");
    EXPECT_EQ(g.Gd_UptOrderDate, ZeroDateTime());
    // The zero date must lie before real order dates, as it stands for no lock at all.
    EXPECT_LT(g.Gd_UptOrderDate, at(1900, 1, 1));
    EXPECT_FALSE(g.Gb_MembError);
    EXPECT_EQ(g.Gs_NetType, "local");
    EXPECT_EQ(g.Gs_DbType, "Intrbase");
}
