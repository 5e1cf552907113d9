// A costing run killed in the middle: every sale is either costed whole (its claim, line costs,
// total, matched copies and detail rows) or not at all, and the run started again ends exactly
// where a run never interrupted ends.
#include "accounts/Costing.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <optional>

using namespace accounts;

namespace {

constexpr int kSales = 400;
constexpr int kBooks = 10;
const QDateTime kEnd(QDate(2026, 3, 2), QTime(0, 0));

// Runs the costing of all sales before kEnd on args[0], first in first out by stock-in time,
// with detail rows; prints "done <sales costed>".
int RunCostingWorker(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    core::G().PROFIT_CAL = QStringLiteral("2");
    core::G().USEMONEYPFDTLCAL = QStringLiteral("1");
    core::G().Gi_StoreCnt = 1;
    const CostingResult r = RunCosting({kEnd, std::nullopt});
    QTextStream(stdout) << "done " << r.sales << '\n';
    return 0;
}
const bool kCostingWorker = test::RegisterWorker("costing", RunCostingWorker);

class KilledCostingTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString store = core::G().Gs_StoreNo;
        WQdb().startTransaction();
        // Four stock-ins of 30 copies per book at rising discounts, so which copies a sale takes
        // decides its cost; the sales ask for more than there is, so the last are costed at the
        // fallback discount.
        for (int book = 1; book <= kBooks; ++book)
            for (int k = 1; k <= 4; ++k)
                WQdb().execSql(
                    "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,"
                    "book_num,sell_num,pay_num,ctype,client_id,sts_time,exch_rate) values(:s,:o,1,:b,"
                    "'书',20,:d,30,0,0,'I',6,:t,0)",
                    {{"s", store},
                     {"o", QString("IN%1-%2").arg(book).arg(k)},
                     {"b", book},
                     {"d", 0.4 + 0.1 * k},
                     {"t", QDateTime(QDate(2025, 1, k), QTime(8, 0))}});
        for (int n = 0; n < kSales; ++n) {
            const QString no = QString("S%1").arg(n, 5, 10, QChar('0'));
            const QDateTime date = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(60 * n);
            WQdb().execSql(
                "insert into wq_sell(store_no,order_no,client_id,ctype,order_date,cal_flag,money_pf) "
                "values(:s,:o,5,'S',:d,'0',0)",
                {{"s", store}, {"o", no}, {"d", date}});
            for (int seq = 1; seq <= 4; ++seq)
                WQdb().execSql(
                    "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                    "discount,ctype,client_id,sts_time,exch_rate) values(:s,:o,:q,:b,'书',:n,30,0.8,'S',"
                    "5,:d,0)",
                    {{"s", store},
                     {"o", no},
                     {"q", seq},
                     {"b", (n + seq) % kBooks + 1},
                     {"n", (n * seq) % 3 + 1},
                     {"d", date}});
        }
        WQdb().commit();
    }

    // Runs the costing on the database file; with a stop point (on the test's own database)
    // kills it there. Returns what the costing printed; false in killed when it could not be
    // killed there.
    QString runCosting(const QString& database, const std::optional<test::StopPoint>& stop,
                       bool* killed = nullptr) {
        QProcess costing;
        // The driver talks on stderr; unread, a full pipe would stall the worker.
        costing.setStandardErrorFile(tempPath("costing.err"));
        const bool stopped = runWorkerOnTheFile(
            costing,
            [&] {
                test::StartWorker(costing, "costing", {database, dir_.path()}, workerEnvironment());
            },
            stop);
        if (killed)
            *killed = stopped;
        return QString::fromUtf8(costing.readAllStandardOutput()).trimmed();
    }

    static double sum(db::Connection& c, const QString& sql) { return c.scalar(sql).toDouble(); }

    // What a costing leaves behind, to compare a run with another: every sale's flag and total,
    // the copies taken from each stock-in line, and the detail rows.
    static QStringList outcome(db::Connection& c) {
        QStringList out;
        db::Query q = c.exec("select order_no, cal_flag, money_pf from wq_sell order by order_no");
        while (q.next())
            out << q.value(0).toString().trimmed() + u' ' + q.value(1).toString().trimmed() + u' ' +
                       QString::number(q.value(2).toDouble(), 'f', 2);
        q = c.exec("select order_no, sell_num, exch_rate from wq_loadmemo order by order_no");
        while (q.next())
            out << q.value(0).toString().trimmed() + u' ' + q.value(1).toString() + u' ' +
                       QString::number(q.value(2).toDouble(), 'f', 2);
        q = c.exec("select out_order_no, out_seq_no, in_order_no, sum(in_book_num) from jx_moneypfmemo "
                   "group by out_order_no, out_seq_no, in_order_no order by 1, 2, 3");
        while (q.next())
            out << QStringLiteral("detail ") + q.value(0).toString().trimmed() + u' ' +
                       q.value(1).toString() + u' ' + q.value(2).toString().trimmed() + u' ' +
                       q.value(3).toString();
        return out;
    }

    // A costed sale carries its whole costing, an uncosted one none of it.
    void expectWholeCostings() {
        db::Connection& c = WQdb();
        EXPECT_EQ(
            c.scalar("select count(*) from wq_sell s where abs(s.money_pf - (select sum(m.exch_rate) from "
                     "wq_sellmemo m where m.store_no=s.store_no and m.order_no=s.order_no)) > 0.001")
                .toInt(),
            0)
            << "a sale whose total is not the sum of its line costs";
        EXPECT_EQ(c.scalar("select count(*) from wq_sell s where s.cal_flag='0' and (s.money_pf<>0 or exists "
                           "(select 1 from jx_moneypfmemo d where d.out_order_no=s.order_no))")
                      .toInt(),
                  0)
            << "an uncosted sale with costing of its own";
        EXPECT_DOUBLE_EQ(
            sum(c, "select sum(m.book_num) from wq_sellmemo m join wq_sell s on s.store_no=m.store_no "
                   "and s.order_no=m.order_no where s.cal_flag='1'"),
            sum(c, "select sum(out_book_num) from jx_moneypfmemo"))
            << "detail rows for other copies than the costed sales sold";
        EXPECT_DOUBLE_EQ(sum(c, "select sum(sell_num) from wq_loadmemo"),
                         sum(c, "select sum(in_book_num) from jx_moneypfmemo where in_order_no<>''"))
            << "copies taken from stock-ins without their detail rows";
    }
};

} // namespace

// The same sales costed without a break on a copy, and on the database itself killed twice and
// run again to its end: both end with the same totals, copies and detail rows.
TEST_F(KilledCostingTest, KilledRunsCostWholeSalesAndARunAgainEndsAsAnUnbrokenOne) {
    WQdb().close();
    const QString unbroken = tempPath("unbroken.fdb");
    ASSERT_TRUE(QFile::copy(databasePath(), unbroken));
    WQdb().open();
    EXPECT_EQ(runCosting(unbroken, std::nullopt), QString("done %1").arg(kSales));
    db::Connection reference("unbroken");
    reference.params() = test::EmbeddedParams(unbroken);
    reference.open();
    const QStringList expected = outcome(reference);
    // The sales ask for more than the stock-ins hold: every copy is taken, the rest costed apart.
    EXPECT_DOUBLE_EQ(sum(reference, "select sum(sell_num) from wq_loadmemo"), 4 * 30 * kBooks);
    EXPECT_GT(sum(reference, "select count(*) from jx_moneypfmemo where in_order_no=''"), 0);
    reference.close();

    // Sales are costed in the order of their time, S00000 first, one transaction each.
    struct Kill {
        test::StopPoint at;
        int costed; // the sales costed before it
    };
    const Kill kills[] = {
        // at the claim, the first statement of sale 60's costing
        {{"wq_sell", "update", "new.order_no='S00060' and new.cal_flag='1' and old.cal_flag='0'"}, 60},
        // at the cost of the third line of sale 200, two lines' copies taken from stock-ins
        {{"wq_sellmemo", "update", "new.order_no='S00200' and new.seq_no=3"}, 200},
    };
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.costed);
        bool killed = false;
        runCosting(databasePath(), k.at, &killed);
        if (!killed)
            return; // the set-up failure says why; the data tells nothing then
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell where cal_flag='1'").toInt(), k.costed);
        expectWholeCostings();
    }
    EXPECT_TRUE(runCosting(databasePath(), std::nullopt).startsWith("done "));
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell where cal_flag='0'").toInt(), 0);
    expectWholeCostings();
    EXPECT_EQ(outcome(WQdb()), expected);
}
