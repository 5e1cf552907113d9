#include "WorkstationBooks.h"
#include "core/AppPaths.h"
#include "core/Counters.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "orders/BookSellForm.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <optional>

using namespace orders;

// A workstation killed in the middle of saving: what it committed stays whole, what it had not
// committed is gone without a trace, and the next start carries on from there.

namespace {

// Saves args[2] sales of books 1..args[3] (one copy each) through the sale window, one after
// the other, printing "saved <order number>" once each has landed.
int SaveSalesUntilKilled(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    QTextStream out(stdout);
    const int orders = args.value(2).toInt(), lines = args.value(3).toInt();
    for (int n = 0; n < orders; ++n) {
        TBookSellForm f(QStringLiteral("S"));
        f.CT_Client_ID->setText(QStringLiteral("5"));
        f.CT_Client_IDEnter();
        f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(QStringLiteral("挂帐")));
        for (int book = 1; book <= lines; ++book) {
            db::Dataset row;
            row.setSql(QStringLiteral(
                "select b.*, w.lib_no, w.lib_position, w.lib from wq_bookinfo b left join wq_libup w on "
                "w.store_no=b.store_no and w.book_id=b.id and w.lib_no=1 where b.store_no=:s and b.id=:id"));
            row.setParam(QStringLiteral("s"), core::G().Gs_StoreNo);
            row.setParam(QStringLiteral("id"), book);
            row.open();
            f.AddMemo(row, 1, 0, {}, {});
        }
        test::ScriptedPromptsGuard prompts;
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        prompts->answer(ui::Answer::Ok);  // 成功保存记录
        prompts->answer(ui::Answer::No);  // print?
        try {
            f.SaveBtnClick();
        } catch (const db::DbError& e) {
            out << "refused " << e.text().simplified() << '\n';
            return 3;
        }
        out << (f.Is_OrderNO.isEmpty() ? QStringLiteral("unsaved") : QStringLiteral("saved ") + f.Is_OrderNO)
            << '\n';
        out.flush();
    }
    return 0;
}
const bool kSalesWorker = test::RegisterWorker("sales-until-killed", SaveSalesUntilKilled);

// Draws args[2] sales order numbers, printing "no <number>" for each as soon as it is handed out.
int DrawNumbersUntilKilled(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    QTextStream out(stdout);
    for (int n = args.value(2).toInt(); n > 0; --n) {
        out << "no " << core::NewOrderNo(QStringLiteral("S")) << '\n';
        out.flush();
    }
    return 0;
}
const bool kNumbersWorker = test::RegisterWorker("numbers-until-killed", DrawNumbersUntilKilled);

constexpr int kBooks = 24;

class KilledSaveTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        test::AddWorkstationBooks(WQdb(), core::G().Gs_StoreNo, kBooks);
    }

    // Runs the worker on the database file; with a stop point kills it there. Returns the lines
    // it printed; false in killed when it could not be killed there.
    QStringList runWorker(const QString& worker, const QStringList& args,
                          const std::optional<test::StopPoint>& stop, bool* killed = nullptr) {
        QProcess process;
        // The driver talks on stderr; unread, a full pipe would stall the worker.
        process.setStandardErrorFile(tempPath("worker.err"));
        const bool stopped = runWorkerOnTheFile(
            process,
            [&] {
                test::StartWorker(process, worker, QStringList{databasePath(), dir_.path()} + args,
                                  workerEnvironment());
            },
            stop);
        if (killed)
            *killed = stopped;
        return test::OutputLines(process);
    }

    static QStringList wordsAfter(const QStringList& lines, const QString& prefix) {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix + u' '))
                out << l.mid(prefix.size() + 1).trimmed();
        return out;
    }

    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }

    // Every sale in the database is whole (header, all its lines, its stock), and stock moved for
    // saved lines only.
    void expectWholeSales(int linesPerSale) {
        EXPECT_EQ(count("select count(*) from wq_sell s where not exists (select 1 from wq_sellmemo m "
                        "where m.store_no=s.store_no and m.order_no=s.order_no)"),
                  0)
            << "a header without lines";
        EXPECT_EQ(count("select count(*) from wq_sellmemo m where not exists (select 1 from wq_sell s "
                        "where m.store_no=s.store_no and m.order_no=s.order_no)"),
                  0)
            << "lines without a header";
        EXPECT_EQ(count("select count(*) from wq_sell s where s.rec_num<>(select count(*) from wq_sellmemo m "
                        "where m.store_no=s.store_no and m.order_no=s.order_no)"),
                  0)
            << "a header counting other lines than it has";
        const int sales = count("select count(*) from wq_sell");
        EXPECT_EQ(count("select count(*) from wq_sellmemo"), sales * linesPerSale);
        for (int book = 1; book <= kBooks; ++book) {
            const int sold = book <= linesPerSale ? sales : 0;
            EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=:b", {{"b", book}}).toInt(),
                      1000 - sold)
                << "book " << book;
        }
    }
};

} // namespace

// A workstation saving sale after sale is killed five times at different statements of a save;
// each time the sales it reported saved are there whole and no other, nothing is half there, and
// the stock matches the lines. Started again, it saves on with fresh numbers, every sale whole.
TEST_F(KilledSaveTest, SalesKilledMidSaveLeaveOnlyWholeSales) {
    const int lines = 20;
    struct Kill {
        test::StopPoint at; // rows counted from the run's start
        int saved;          // the sales of the run saved before it
    };
    const Kill kills[] = {
        {{"wq_sell", "insert", "1=1", 2}, 1},       // the second sale's header
        {{"wq_ordermaxid", "update", "1=1", 2}, 1}, // drawing the second sale's number
        {{"wq_sellmemo", "insert", "1=1", 41}, 2},  // the third sale's first line
        {{"wq_sellmemo", "insert", "1=1", 40}, 1},  // the second sale's last line
        {{"wq_libup", "update", "1=1", 27}, 1},     // the stock of the second sale's seventh line
    };
    QStringList reported;
    for (const Kill& k : kills) {
        bool killed = false;
        const QStringList out =
            runWorker("sales-until-killed", {"1000", QString::number(lines)}, k.at, &killed);
        SCOPED_TRACE(out.join(" | ").toStdString());
        if (!killed)
            return; // the set-up failure says why; the data tells nothing then
        const QStringList saved = wordsAfter(out, "saved");
        EXPECT_EQ(saved.size(), k.saved);
        reported += saved;
        EXPECT_EQ(count("select count(*) from wq_sell"), reported.size()) << "a sale landed unreported";
        for (const QString& no : reported)
            EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell where order_no=:o", {{"o", no}}).toInt(), 1)
                << no.toStdString();
        expectWholeSales(lines);
    }
    const int before = count("select count(*) from wq_sell");
    const QStringList after =
        wordsAfter(runWorker("sales-until-killed", {"3", QString::number(lines)}, std::nullopt), "saved");
    ASSERT_EQ(after.size(), 3);
    for (const QString& no : after)
        EXPECT_FALSE(reported.contains(no)) << "number handed out again: " << no.toStdString();
    EXPECT_EQ(count("select count(*) from wq_sell"), before + 3);
    expectWholeSales(lines);
}

// A workstation drawing order numbers is killed three times while its counter's update is in
// flight; no number it was handed is ever handed out again, neither to it after a restart nor to
// another workstation.
TEST_F(KilledSaveTest, KilledWhileNumberingNeverHandsANumberOutTwice) {
    QStringList drawn;
    for (int nth : {30, 3, 45}) {
        bool killed = false;
        const QStringList out = runWorker("numbers-until-killed", {"100000"},
                                          test::StopPoint{"wq_ordermaxid", "update", "1=1", nth}, &killed);
        if (!killed)
            return; // the set-up failure says why
        const QStringList numbers = wordsAfter(out, "no");
        // The first number of a day inserts the counter's row rather than updating it.
        ASSERT_GE(numbers.size(), nth - 1);
        ASSERT_LE(numbers.size(), nth);
        drawn += numbers;
    }
    drawn += core::NewOrderNo(QStringLiteral("S"));
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()).size(), drawn.size())
        << drawn.join(' ').toStdString();
}
