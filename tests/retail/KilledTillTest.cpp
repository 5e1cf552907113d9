// A till killed while it saves sale after sale for a member: what it committed is whole (the
// sale, its lines, the stock it took, the member's spending), the rest is gone, and it sells on
// after a restart.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "retail/BookSaleForm.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <optional>

using namespace retail;

namespace {

constexpr int kBooks = 8;

QString IsbnOf(int book) {
    return QStringLiteral("97870000000%1").arg(book, 2, 10, QChar(u'0'));
}

// Sells args[2] times one copy of each book to member M001 at the till, printing "saved" once
// each sale has landed.
int SellAtTill(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    core::G().Gs_Ctype = QStringLiteral("S");
    QTextStream out(stdout);
    for (int n = args.value(2).toInt(); n > 0; --n) {
        TBookSaleForm f(QStringLiteral("S"));
        f.Et_MemberNo->setText(QStringLiteral("M001"));
        f.Et_MemberNoKeyPress();
        for (int book = 1; book <= kBooks; ++book) {
            f.CT_ISBN->setText(IsbnOf(book));
            f.CT_ISBNKeyPress();
        }
        test::ScriptedPromptsGuard prompts;
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        f.SaveBtnClick();
        out << "saved\n";
        out.flush();
    }
    return 0;
}
const bool kTillWorker = test::RegisterWorker("till-sales", SellAtTill);

class KilledTillTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        core::SetConfigValue("NOTPRNSALE", "1"); // no receipt
        const QString store = core::G().Gs_StoreNo;
        for (int id = 1; id <= kBooks; ++id) {
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,"
                "sale_discount,fst_price,busi_class,self_class,cover) values(:s,:id,:isbn,:n,'','人民',"
                ":p,6,1,1,'图书','',0)",
                {{"s", store},
                 {"id", id},
                 {"isbn", IsbnOf(id)},
                 {"n", QString("书%1").arg(id)},
                 {"p", 10 + id}});
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) "
                           "values(:s,:b,1,1000,'A1')",
                           {{"s", store}, {"b", id}});
        }
        WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                       "values(:s,30,'M','M001','会员',0.9,0,:e)",
                       {{"s", store}, {"e", QDateTime(QDate(2099, 1, 1), {})}});
    }

    // Runs the till; with a stop point kills it there. Returns how many sales it reported; -1
    // when it could not be killed there.
    int runTill(int sales, const std::optional<test::StopPoint>& stop) {
        QProcess till;
        // The driver talks on stderr; unread, a full pipe would stall the worker.
        till.setStandardErrorFile(tempPath("till.err"));
        const bool killed = runWorkerOnTheFile(
            till,
            [&] {
                test::StartWorker(till, "till-sales", {databasePath(), dir_.path(), QString::number(sales)},
                                  workerEnvironment());
            },
            stop);
        return killed ? static_cast<int>(test::OutputLines(till).count("saved")) : -1;
    }

    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }

    // Every sale whole, the stock and the member's spending those of the sales there.
    void expectWholeSales() {
        EXPECT_EQ(
            count(QString("select count(*) from wq_sell s where (select count(*) from wq_sellmemo m where "
                          "m.store_no=s.store_no and m.order_no=s.order_no)<>%1")
                      .arg(kBooks)),
            0)
            << "a sale without all its lines";
        EXPECT_EQ(count("select count(*) from wq_sellmemo m where not exists (select 1 from wq_sell s where "
                        "m.store_no=s.store_no and m.order_no=s.order_no)"),
                  0)
            << "lines without their sale";
        const int sales = count("select count(*) from wq_sell");
        for (int book = 1; book <= kBooks; ++book)
            EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=:b", {{"b", book}}).toInt(),
                      1000 - sales)
                << "book " << book;
        EXPECT_NEAR(WQdb().scalar("select sub_money from wq_client where member_no='M001'").toDouble(),
                    WQdb().scalar("select coalesce(sum(money_s),0) from wq_sell").toDouble(), 0.001)
            << "the member's spending is not that of the sales there";
    }
};

} // namespace

// Killed at three statements of a sale: its header, a line, the member's spending; each time
// the sales it reported are there whole and no other.
TEST_F(KilledTillTest, KilledTillLeavesWholeSalesAndSellsOnAfterARestart) {
    struct Kill {
        test::StopPoint at; // rows counted from the run's start
        int saved;          // the sales of the run saved before it
    };
    const Kill kills[] = {
        {{"wq_sell", "insert", "1=1", 2}, 1},                            // the second sale's header
        {{"wq_sellmemo", "insert", "1=1", kBooks * 2 + 5}, 2},           // a line of the third
        {{"wq_client", "update", "new.sub_money<>old.sub_money", 2}, 1}, // the second's spending
    };
    int reported = 0;
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.at.table.toStdString());
        const int saved = runTill(1000, k.at);
        if (saved < 0)
            return; // the set-up failure says why; the data tells nothing then
        EXPECT_EQ(saved, k.saved);
        reported += saved;
        EXPECT_EQ(count("select count(*) from wq_sell"), reported) << "a sale landed unreported";
        expectWholeSales();
    }
    const int before = count("select count(*) from wq_sell");
    EXPECT_EQ(runTill(3, std::nullopt), 3);
    EXPECT_EQ(count("select count(*) from wq_sell"), before + 3);
    expectWholeSales();
    EXPECT_GT(count("select count(*) from wq_sell"), 3);
    EXPECT_GT(WQdb().scalar("select sub_money from wq_client where member_no='M001'").toDouble(), 0);
}
