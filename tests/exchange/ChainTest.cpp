// A branch's day sent to its head store, the runs stopped at many points and the flags of every
// kind of row set back by hand: the runs after them leave the head store with what one run
// without a stop leaves.
#include "core/RunState.h"
#include "core/Stock.h"
#include "exchange/BookExchange.h"
#include "exchange/ClientExchange.h"
#include "exchange/Fm_NetTrans.h"
#include "exchange/OrderExchange.h"
#include "exchange/StockExchange.h"
#include "stock/StockTaking.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"

#include <stdexcept>

using exchange::TransContext;

namespace {

const QString kCentre = QStringLiteral("00009");

// Thrown by the row callback in run() to break the upload at a chosen row. It derives from
// std::runtime_error, so a handler for std::exception meets it too; run() therefore expects a stop
// either as Killed or as a TransAbort.
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

// The branch is the fixture's own database and the head store a second one that newHead() makes.
// day() fills the branch, run() sends what waits, setFlagsBack() makes it wait again, and
// figures() turns a site into text that can be compared. run() needs a head, so newHead() comes
// before it.
class ChainTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // The store number is read only after the base SetUp has run; all the SQL here is bound to
        // this copy.
        own_ = core::G().Gs_StoreNo;
        core::G().Gi_LibNo = 1;
    }
    void TearDown() override {
        // The head's database lies under tempPath(), so it is let go before the base class tears
        // the fixture down.
        head_.reset();
        test::DbTest::TearDown();
    }
    // A head store that has yesterday's stock of this store, as sent.
    void newHead(const QString& file) {
        // The new site is built before the assignment destroys the old one, so both exist for a
        // moment and each call needs its own file name. Whatever is wanted from the old head must
        // be read before this.
        head_ = test::PeerSite::Firebird(tempPath(file), kCentre);
        for (int book = 1; book <= 4; ++book)
            for (int lib : {1, 2})
                head_->db().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag) "
                                    "values(:s,:b,:l,10,'0')",
                                    {{"s", own_}, {"b", book}, {"l", lib}});
    }
    void exec(const QString& sql, const QVariantMap& p = {}) {
        QVariantMap values = p;
        // The name s belongs to this helper: a value a caller passes under it is replaced by the
        // branch's number.
        values.insert("s", own_);
        WQdb().execSql(sql, values);
    }
    // The day at the branch: new titles and partners, sales, stock-ins, vouchers, memos,
    // prepayments, and the stock they move, a stock-taking of warehouse 2 at the end.
    void day() {
        for (int book = 1; book <= 4; ++book)
            for (int lib : {1, 2})
                exec("insert into wq_libup(store_no,book_id,lib_no,lib,trans_flag,sts_time) "
                     "values(:s,:b,:l,10,'1',"
                     "timestamp '2026-12-14 18:00:00')",
                     {{"b", book}, {"l", lib}});
        for (int id = 1; id <= 6; ++id)
            exec("insert into wq_bookinfo(store_no,id,name,price,discount,in_discount,trans_flag,sts_time) "
                 "values(:s,:id,:n,20,1,0.6,'0',current_timestamp)",
                 {{"id", id}, {"n", QStringLiteral("书%1").arg(id)}});
        for (int id = 30; id <= 33; ++id)
            exec("insert into wq_client(store_no,id,ctype,name,trans_flag,sts_time) values(:s,:id,'C',:n,'0',"
                 "current_timestamp)",
                 {{"id", id}, {"n", QStringLiteral("客户%1").arg(id)}});
        int order = 0;
        // Sales and stock-ins share one counter, giving S1 to S5 and then I6 to I8, and the
        // counter also sets the minute, 09:01 to 09:08. Each line is one copy at 20 × 0.7 = 14, so
        // the order's money is 14 times its lines.
        const auto addOrder = [&](bool sale, int client, int lines) {
            const QString no = QStringLiteral("%1%2").arg(sale ? "S" : "I").arg(++order);
            const QString head = sale ? "wq_sell" : "wq_loading";
            const QString memo = sale ? "wq_sellmemo" : "wq_loadmemo";
            exec("insert into " + head +
                     "(store_no,order_no,client_id,ctype,order_date,money_s,money_no,rec_num,sts,trans_flag) "
                     "values(:s,:o,:c,:k,dateadd(:n minute to timestamp '2026-12-15 "
                     "09:00:00'),:m,:m,:r,'0','0')",
                 {{"o", no},
                  {"c", client},
                  {"k", sale ? "S" : "I"},
                  {"n", order},
                  {"m", 14 * lines},
                  {"r", lines}});
            for (int seq = 1; seq <= lines; ++seq) {
                const int book = 1 + (order + seq) % 4;
                exec("insert into " + memo +
                         "(store_no,order_no,seq_no,book_id,book_name,book_num,price,discount,lib_no,ctype) "
                         "values(:s,:o,:q,:b,'书',1,20,0.7,1,:k)",
                     {{"o", no}, {"q", seq}, {"b", book}, {"k", sale ? "S" : "I"}});
                // The order rows are written by plain SQL, so the stock is moved here. Over the
                // day, books 1 and 2 come out even, book 3 loses two copies and book 4 loses one.
                core::UpdateLibOn(WQdb(), own_, book, 1, 1, sale ? "-" : "+", {});
            }
            return no;
        };
        QStringList sales;
        // The five sales have 1, 2, 3, 1 and 2 lines for clients 30, 31, 32, 33 and 30: nine
        // lines, 126 in money.
        for (int i = 0; i < 5; ++i)
            sales << addOrder(true, 30 + i % 4, 1 + i % 3);
        for (int i = 0; i < 3; ++i)
            addOrder(false, 5, 2);
        // Two vouchers settle the first sales; their orders here are settled with them.
        for (int v = 0; v < 2; ++v) {
            const QString no = QStringLiteral("P%1").arg(v + 1);
            exec("insert into "
                 "wq_pay(store_no,order_no,client_id,ctype,money_pay,rec_num,order_date,trans_flag) "
                 "values(:s,:o,30,'S',14,1,dateadd(:v minute to timestamp '2026-12-15 12:00:00'),'0')",
                 {{"o", no}, {"v", v}});
            exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_pay,money_no,"
                 "trans_flag) values(:s,:o,1,:sub,'S',14,0,'0')",
                 {{"o", no}, {"sub", sales[v]}});
            // With S1 and S2 at nothing owed, the unpaid money of the day's sales is 42 + 14 + 28
            // = 84, which figures() compares through sum(money_no).
            exec("update wq_sell set money_no=0 where store_no=:s and order_no=:sub", {{"sub", sales[v]}});
        }
        for (int rec = 1; rec <= 3; ++rec) {
            exec("insert into wq_remark(store_no,rec_no,client_id,title,content,sts_time,trans_flag) "
                 "values(:s,:r,30,'标题','内容',current_timestamp,'0')",
                 {{"r", rec}});
            // The amounts are 100, 200 and 300, so the sum is 600, and a prepayment taken twice
            // shows in both the sum and the count.
            exec("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,remark,trans_flag) "
                 "values(:s,:r,30,1,'S',:m,'预收','0')",
                 {{"r", rec}, {"m", 100 * rec}});
        }
        // The orders move warehouse 1 only; this step is what gives warehouse 2 something to do
        // after its opening rows.
        stock::EndRequest end;
        end.StoreNo = own_;
        end.Operator = QStringLiteral("01");
        end.Scope = stock::ZeroScope::ByLib;
        end.LibNo = 2;
        stock::EndStockTaking(WQdb(), end);
    }
    // One run of the branch's upload, stopped at the given row written there (0: not stopped).
    void run(int stopAt) {
        TransContext ctx;
        ctx.sides = {&WQdb(), &head_->db(), &WQdb(), &head_->db()};
        ctx.ownStore = own_;
        // Batches are kept small because the stops come after 2 to 9 rows, so that a stopped run
        // can already have committed some of its work.
        ctx.rowsPerCommit = 2;
        int rows = 0;
        ctx.rowWritten = [&] {
            // The count starts at nothing in every run and takes in all steps together. It matches
            // once only: if the upload goes on writing after the throw, later rows pass. With 0 it
            // never matches, since the first row counts as 1.
            if (++rows == stopAt)
                throw Killed();
        };
        exchange::BookOptions books;
        exchange::ClientOptions partners;
        exchange::OrderOptions orders;
        orders.centreNo = kCentre;
        QString step;
        try {
            // The step is named before its calls, so the handlers below can record where the stop
            // fell.
            step = "titles";
            for (const char* mode : {"0", "2"})
                exchange::TransBookInfo(ctx, books, own_, mode);
            step = "partners";
            for (const char* mode : {"0", "2"})
                exchange::TransClient(ctx, partners, own_, mode);
            step = "orders";
            exchange::TransOrder(ctx, orders, own_, 0);
            exchange::TransOrder(ctx, orders, own_, 1);
            exchange::TransPay(ctx, own_);
            step = "memos";
            exchange::TransRemark(ctx, own_, "0");
            step = "prepayments";
            exchange::TransPreMoney(ctx, own_);
            step = "stock";
            for (const char* mode : {"0", "2"})
                exchange::TransStock(ctx, own_, mode);
        } catch (const Killed&) {
            stoppedIn_ << step;
            return;
        } catch (const exchange::TransAbort&) {
            // A stop inside an order's or a partner's transaction ends the run this way.
            if (stopAt == 0 || rows < stopAt)
                throw;
            stoppedIn_ << step;
            return;
        }
        // Getting here with the row reached would mean that the upload swallowed the stop. The
        // assertion leaves run() only, not the test that called it.
        ASSERT_TRUE(stopAt == 0 || rows < stopAt) << "stopped at " << stopAt;
    }
    // Every count, sum of money and stock figure of this store at a site.
    QString figures(db::Connection& c) {
        QStringList out;
        for (const char* table : {"wq_bookinfo", "wq_client", "wq_sell", "wq_sellmemo", "wq_loading",
                                  "wq_loadmemo", "wq_pay", "wq_paymemo", "wq_remark", "jx_payother"})
            out << QString::fromLatin1(table) + u'=' +
                       c.scalar(QStringLiteral("select count(*) from %1 where store_no=:s").arg(table),
                                {{"s", own_}})
                           .toString();
        for (const char* sum : {"sum(money_s) from wq_sell", "sum(money_no) from wq_sell",
                                "sum(book_num) from wq_sellmemo", "sum(book_num) from wq_loadmemo",
                                "sum(money_pay) from wq_pay", "sum(money_m) from jx_payother"})
            out << QString::fromLatin1(sum) + u'=' +
                       QString::number(
                           c.scalar(QStringLiteral("select ") + sum + " where store_no=:s", {{"s", own_}})
                               .toDouble());
        // LIST does not sort by itself, so the inner select fixes the order; otherwise equal stock
        // could give different text.
        out << c.scalar("select list(book_id || '/' || lib_no || '=' || lib, ' ') from (select "
                        "book_id,lib_no,lib "
                        "from wq_libup where store_no=:s order by book_id,lib_no)",
                        {{"s", own_}})
                   .toString();
        return out.join(u'\n');
    }
    // Every kind of row sent today waits again, as if its flag had been lost.
    void setFlagsBack() {
        for (const char* table :
             {"wq_bookinfo", "wq_client", "wq_sell", "wq_loading", "wq_pay", "wq_remark", "jx_payother"})
            exec(QStringLiteral("update %1 set trans_flag='0' where store_no=:s and trans_flag='1'")
                     .arg(table));
        // Partners below 30 are not from day(), whose own are 30 to 33; they go back to sent, as
        // the test set them at its start.
        exec("update wq_client set trans_flag='1' where store_no=:s and id<30");
        // Stock rows wait as changed, not as new, and whatever their flag was; run() picks them up
        // in its pass with mode 2.
        exec("update wq_libup set trans_flag='2' where store_no=:s");
    }

    QString own_;
    std::unique_ptr<test::PeerSite> head_;
    QStringList stoppedIn_; // the step of each stopped run
};

} // namespace

TEST_F(ChainTest, RunsStoppedAtTenPointsAndLostFlagsEndLikeOneWholeRun) {
    // This must come before day(), so that only the partners added there are waiting.
    WQdb().execSql("update wq_client set trans_flag='1'");
    day();
    newHead("whole.fdb");
    run(0);
    const QString whole = figures(head_->db());
    // Comparing with the branch first makes sure that the yardstick is itself right, not just
    // repeatable.
    ASSERT_EQ(whole, figures(WQdb())) << "one whole run takes the day";

    // The same day again to a head store of yesterday's state, everything waiting as before.
    setFlagsBack();
    newHead("stopped.fdb");
    for (int stop : {2, 5, 3, 7, 6, 4, 9, 5, 8, 6, 8}) {
        SCOPED_TRACE(stop);
        run(stop);
        // After the fifth stop everything waits again, so the later runs meet rows that the head
        // already has.
        if (stoppedIn_.size() == 5)
            setFlagsBack();
    }
    // A run that ends without reaching its stop records nothing, so this count must equal the
    // number of stops listed above.
    ASSERT_EQ(stoppedIn_.size(), 11);
    // Where each stop falls depends on the number of rows in day(); after a change there, the
    // stops may have to be chosen anew to reach all six steps.
    for (const char* step : {"titles", "partners", "orders", "memos", "prepayments", "stock"})
        EXPECT_TRUE(stoppedIn_.contains(step)) << step << ": " << stoppedIn_.join(u',').toStdString();
    // The last run sends the whole day once more over what the stopped runs left, so a row added
    // twice would show in the figures.
    setFlagsBack();
    run(0);
    EXPECT_EQ(figures(head_->db()).toStdString(), whole.toStdString());
    for (const char* table : {"wq_bookinfo", "wq_sell", "wq_loading", "wq_pay", "wq_remark", "jx_payother"})
        EXPECT_EQ(WQdb()
                      .scalar(QStringLiteral("select count(*) from %1 where store_no=:s and trans_flag<>'1'")
                                  .arg(table),
                              {{"s", own_}})
                      .toInt(),
                  0)
            << table;
}
