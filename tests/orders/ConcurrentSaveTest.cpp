#include "WorkstationBooks.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/BookSellForm.h"
#include "support/DbFixture.h"
#include "support/Workers.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <iostream>

using namespace orders;

namespace {

// A workstation of its own process saving sales through the sale window: args are the database
// file, the program folder, a file whose appearance starts the saves (so every workstation saves
// at the same moment), then one order per argument, its books comma-separated in line order (one
// copy each). Prints "ready" once connected, then "saved <ms>" per save that landed, "refused <ms> <text>"
// per refusal. A refused order is saved again from the same window, as its message asks, up to saves times in
// all.
int SaveSales(const QStringList& args, int saves) {
    QTextStream out(stdout);
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args.value(2)))
        QThread::msleep(2);
    for (const QString& order : args.mid(3)) {
        TBookSellForm f(QStringLiteral("S"));
        f.CT_Client_ID->setText(QStringLiteral("5"));
        f.CT_Client_IDEnter();
        f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(QStringLiteral("挂帐")));
        for (const QString& book : order.split(u',')) {
            db::Dataset row;
            row.setSql(QStringLiteral(
                "select b.*, w.lib_no, w.lib_position, w.lib from wq_bookinfo b left join wq_libup w on "
                "w.store_no=b.store_no and w.book_id=b.id and w.lib_no=1 where b.store_no=:s and b.id=:id"));
            row.setParam(QStringLiteral("s"), core::G().Gs_StoreNo);
            row.setParam(QStringLiteral("id"), book.toInt());
            row.open();
            f.AddMemo(row, 1, 0, {}, {});
        }
        for (int save = 1; save <= saves; ++save) {
            test::ScriptedPromptsGuard prompts; // answers a refused save never asked for go with it
            prompts->answer(ui::Answer::Yes);   // 确认保存吗？
            prompts->answer(ui::Answer::Ok);    // 成功保存记录
            prompts->answer(ui::Answer::No);    // print?
            QElapsedTimer clock;
            clock.start();
            bool refused = false;
            try {
                f.SaveBtnClick();
                out << (f.Is_OrderNO.isEmpty() ? "unsaved " : "saved ") << clock.elapsed() << '\n';
            } catch (const db::DbError& e) {
                out << "refused " << clock.elapsed() << ' ' << e.text().simplified() << '\n';
                refused = true;
            }
            out.flush();
            if (!refused)
                break;
        }
    }
    return 0;
}
const bool kSaleWorker =
    test::RegisterWorker("sales", [](const QStringList& args) { return SaveSales(args, 1); });
const bool kResavingSaleWorker =
    test::RegisterWorker("sales-saved-again", [](const QStringList& args) { return SaveSales(args, 5); });

class ConcurrentSaveTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        if (HasFatalFailure())
            return;
        test::AddWorkstationBooks(WQdb(), core::G().Gs_StoreNo, 24);
    }

    struct Outcome {
        QList<qint64> savedMs;
        QStringList refusals;
    };

    // Runs one workstation process per order list at the same moment and gathers what each save did.
    Outcome runWorkstations(const std::vector<QStringList>& orders, const QString& worker = "sales") {
        Outcome outcome;
        const QStringList shared = test::SharedEmbeddedFirebird(tempPath("fb"));
        EXPECT_FALSE(shared.isEmpty()) << "no installed Firebird to share the file with";
        if (shared.isEmpty())
            return outcome;
        WQdb().close(); // the file goes to the workstations meanwhile
        const QString go = tempPath("go");
        std::vector<std::unique_ptr<QProcess>> workers;
        QList<QProcess*> all;
        for (size_t i = 0; i < orders.size(); ++i) {
            workers.push_back(std::make_unique<QProcess>());
            all << workers.back().get();
        }
        {
            // Every workstation is killed and reaped, whatever failed, before the file is opened here.
            test::Reaper reaper(all);
            for (size_t i = 0; i < orders.size(); ++i)
                test::StartWorker(*workers[i], worker,
                                  QStringList{databasePath(), dir_.path(), go} + orders[i],
                                  shared + QStringList{"CORVEX_REGISTRY=" + tempPath("registry.ini")});
            for (auto& w : workers)
                EXPECT_TRUE(test::WaitForLine(*w, "ready")) << "set-up: a workstation never connected";
            QFile(go).open(QIODevice::WriteOnly);
            EXPECT_TRUE(test::WaitForEvents(all, [&] {
                return std::all_of(all.begin(), all.end(),
                                   [](QProcess* p) { return p->state() == QProcess::NotRunning; });
            })) << "a workstation hung";
            for (auto& w : workers) {
                EXPECT_TRUE(w->exitStatus() == QProcess::NormalExit && w->exitCode() == 0)
                    << w->readAllStandardError().toStdString();
                for (const QByteArray& line : w->readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> words = line.split(' ');
                    if (words.value(0) == "saved")
                        outcome.savedMs << words.value(1).toLongLong();
                    else if (!line.trimmed().isEmpty())
                        outcome.refusals << QString::fromUtf8(line);
                }
            }
            if (!reaper.reap()) {
                ADD_FAILURE() << "a workstation did not end: its database file is left alone";
                return outcome;
            }
        }
        WQdb().open();
        return outcome;
    }
    int stockOf(int book) {
        return WQdb().scalar("select lib from wq_libup where book_id=:b", {{"b", book}}).toInt();
    }
};

QString booksText(const QList<int>& books) {
    QStringList out;
    for (int b : books)
        out << QString::number(b);
    return out.join(u',');
}

} // namespace

// Two workstations saving the same twelve books at the same moment, one in the opposite line order
// of the other: the stock rows are taken in one order, so one save waits for the other rather than
// each holding a row the other needs, and both land. Every save that landed took the stock rows by
// book, as a trigger of this copy of the database records within the save's own transaction.
TEST_F(ConcurrentSaveTest, OppositeLineOrdersBothLandTakingTheStockRowsInOneOrder) {
    WQdb().execSql("create table corvex_test_taken (tx bigint, book integer, n bigint)");
    WQdb().execSql("create sequence corvex_test_taken_n");
    WQdb().execSql("create trigger corvex_test_taken for wq_libup active after update position 32767 as "
                   "begin insert into corvex_test_taken (tx, book, n) "
                   "values (current_transaction, new.book_id, gen_id(corvex_test_taken_n, 1)); end");
    QList<int> up, down;
    for (int b = 1; b <= 12; ++b) {
        up << b;
        down.prepend(b);
    }
    const QStringList a(3, booksText(up)), b(3, booksText(down));
    const Outcome o = runWorkstations({a, b});
    EXPECT_TRUE(o.refusals.isEmpty()) << o.refusals.join("\n").toStdString();
    ASSERT_EQ(o.savedMs.size(), 6);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 6);
    for (int book = 1; book <= 12; ++book)
        EXPECT_EQ(stockOf(book), 1000 - 6) << "book " << book;
    QHash<qint64, QList<int>> taken; // by the transaction of the save that landed
    for (db::Query q = WQdb().exec("select tx, book from corvex_test_taken order by n"); q.next();)
        taken[q.value(0).toLongLong()] << q.value(1).toInt();
    EXPECT_EQ(taken.size(), 6);
    for (const QList<int>& books : std::as_const(taken))
        EXPECT_EQ(books, up) << "a save took the stock rows in its lines' order";
}

// Four workstations, ten orders each of twelve lines drawn from 24 shared books in each one's own
// order: every order lands and every copy is taken from stock exactly once. How many saves wait out
// the lock patience depends on how busy the machine is; such a save is refused whole, with the
// words that ask for another try, and lands when saved again from the same window.
TEST_F(ConcurrentSaveTest, FourWorkstationsTenOrdersEachFromSharedBooks) {
    QRandomGenerator random(47);
    std::vector<QStringList> orders(4);
    QHash<int, int> taken;
    for (QStringList& list : orders)
        for (int n = 0; n < 10; ++n) {
            QList<int> books;
            for (int b = 1; b <= 24; ++b)
                books << b;
            std::shuffle(books.begin(), books.end(), random);
            books = books.mid(0, 12);
            for (int b : books)
                ++taken[b];
            list << booksText(books);
        }
    const Outcome o = runWorkstations(orders, "sales-saved-again");
    for (const QString& refusal : o.refusals)
        EXPECT_TRUE(refusal.startsWith("refused ") &&
                    refusal.contains("其他工作站正在保存用到同一数据的单据") &&
                    refusal.contains("请稍后再保存一次"))
            << refusal.toStdString();
    ASSERT_EQ(o.savedMs.size(), 40);
    const qint64 slowest = *std::max_element(o.savedMs.begin(), o.savedMs.end());
    std::cout << "4 workstations x 10 orders of 12 lines: slowest save " << slowest << " ms, "
              << o.refusals.size() << " saves refused and saved again\n";
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 40);
    for (int book = 1; book <= 24; ++book)
        EXPECT_EQ(stockOf(book), 1000 - taken.value(book)) << "book " << book;
}
