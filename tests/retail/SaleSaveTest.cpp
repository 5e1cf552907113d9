// Saving retail sales at the till: new and reopened sales, the prepaid booking, stock, cost,
// member spending, the log, and what a failure leaves behind.
#include "TillFixture.h"

#include "core/DocumentWriter.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "retail/SaleSave.h"
#include "retail/TillMembers.h"
#include "support/Workers.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <latch>
#include <thread>

using namespace retail;

namespace {

class SaleSaveTest : public TillFixture {
protected:
    void SetUp() override {
        TillFixture::SetUp();
        core::SetConfigValue("NOTPRNSALE", "1"); // a new sale is not printed here
        addBook(1, "9787000000001", 20);
        addBook(2, "9787000000002", 30);
        addMember(30, "M001", 0.9);
        addMember(31, "M002", 1);
        // The store's second warehouse, which lines are moved to.
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                       {{"s", core::G().Gs_StoreNo}});
    }
    int stock(int book, int lib) {
        return WQdb()
            .scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                    {{"s", store_}, {"b", book}, {"l", lib}})
            .toInt();
    }
    double spent(const char* member) {
        return WQdb()
            .scalar("select sub_money from wq_client where member_no=:m", {{"m", member}})
            .toDouble();
    }
    void setLine(TBookSaleForm& f, int row, const char* field, const QVariant& v) {
        f.TQ_BookSInfo.setCurrentRow(row);
        f.TQ_BookSInfo.edit();
        f.TQ_BookSInfo.setValue(QLatin1String(field), v);
        f.TQ_BookSInfo.post();
    }
    void loadMember(TBookSaleForm& f, const char* no) {
        f.Et_MemberNo->setText(QLatin1String(no));
        f.Et_MemberNoKeyPress();
    }
    // Answers the save question and saves.
    void save(TBookSaleForm& f) {
        prompts->answer(ui::Answer::Yes);
        f.SaveBtnClick();
    }
    // A reopened sale asks about the receipt after the save: none here.
    void saveReopened(TBookSaleForm& f) {
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::No);
        f.SaveBtnClick();
    }
    // A saved sale of book 1 (3 copies, warehouse 1) and book 2 (1 copy) to member M001.
    QString savedSale() {
        core::SetConfigValue("NOTPRNSALE", "0");
        core::SetConfigValue("PRNSALEAUTO", "0");
        auto f = open();
        core::SetConfigValue("NOTPRNSALE", "1");
        loadMember(*f, "M001");
        scan(*f, "9787000000001");
        scan(*f, "9787000000002");
        setLine(*f, 0, "book_num", 3);
        f->SetMoneyNoDisp();
        // Where her money pays what it can, she is told of its share first.
        if (core::G().SALEUSEPREMONEY == u"1" && core::GetConfigValue("SALEPREMONEYTYPE", "0") == u"1" &&
            f->Lbl_PreMoney->text().toDouble() > 0)
            prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::No); // no receipt
        f->SaveBtnClick();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        return WQdb().scalar("select max(order_no) from wq_sell").toString();
    }
    std::unique_ptr<TBookSaleForm> reopen(const QString& no) {
        auto f = open();
        f->OpenSavedSale(store_, no, "update");
        return f;
    }
    void addStockIn(int book, int quantity) {
        WQdb().execSql(
            "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,ctype,book_num,sell_num,"
            "pay_num,price,discount,sts_time,client_id,lib_no,exch_rate) values(:s,:o,1,:b,'书','I',:q,0,0,"
            "10,0.5,current_timestamp,9,1,0)",
            {{"s", store_}, {"o", QStringLiteral("IN%1").arg(book)}, {"b", book}, {"q", quantity}});
    }
    QStringList snapshot() {
        QStringList out;
        for (const char* sql :
             {"select count(*)||'/'||coalesce(sum(money_s),0)||'/'||coalesce(sum(money_pf),0)||'/'||"
              "coalesce(max(remark),'') from wq_sell",
              "select count(*)||'/'||coalesce(sum(book_num),0)||'/'||coalesce(sum(exch_rate),0)||'/'||"
              "coalesce(sum(lib_no),0) from wq_sellmemo",
              "select coalesce(sum(lib),0)||'/'||count(*) from wq_libup",
              "select count(*)||'/'||coalesce(sum(money_m),0) from jx_payother",
              "select coalesce(sum(sub_money),0)||'/'||coalesce(sum(ibdiscount),0) from wq_client",
              "select count(*) from wq_log",
              "select coalesce(sum(sell_num),0)||'/'||coalesce(sum(exch_rate),0) from wq_loadmemo"})
            out << WQdb().scalar(QLatin1String(sql)).toString();
        return out;
    }
    void failOn(const QString& table, const QString& event) {
        WQdb().execSql("create exception e_injected 'injected failure'");
        WQdb().execSql(
            QStringLiteral("create trigger t_injected for %1 before %2 as begin exception e_injected; end")
                .arg(table, event));
    }
    void stopFailing() {
        WQdb().execSql("drop trigger t_injected");
        WQdb().execSql("drop exception e_injected");
    }
};

} // namespace

// A new sale to a member who pays part from prepaid money, from two warehouses.
TEST_F(SaleSaveTest, NewSaleWithMemberPrepaidAndTwoWarehouses) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYTYPE", "1");
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,30,'M001')",
                   {{"s", store_}});
    auto f = open();
    loadMember(*f, "M001");
    ASSERT_EQ(f->Lbl_PreMoney->text(), "30.00");
    scan(*f, "9787000000001");
    scan(*f, "9787000000002");
    // Book 2 leaves from the second warehouse (stock there only now, so the scan asks nothing).
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,2,2,7,'B1')",
                   {{"s", store_}});
    setLine(*f, 0, "book_num", 2);
    setLine(*f, 1, "lib_no", 2);
    f->SetMoneyNoDisp();
    const double n = f->TQ_BookSInfo.sum("money_s").toDouble();
    ASSERT_GT(n, 30);
    f->CT_Remark->setText("门'市");
    prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
    save(*f);
    EXPECT_TRUE(prompts->texts().contains("确认保存吗？"));

    const QString no = WQdb().scalar("select max(order_no) from wq_sell").toString();
    ASSERT_FALSE(no.isEmpty());
    db::Query h =
        WQdb().exec("select client_id,ctype,rate,book_sum,rec_num,money_s,money_no,money_pf,client_ono,"
                    "remark,operator,salesman,print_num,order_date,to_date from wq_sell where order_no=:o",
                    {{"o", no}});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 1);
    EXPECT_EQ(h.value(1).toString().trimmed(), "S");
    EXPECT_EQ(h.value(2).toInt(), 12);
    EXPECT_EQ(h.value(3).toInt(), 3);
    EXPECT_EQ(h.value(4).toInt(), 2);
    EXPECT_NEAR(h.value(5).toDouble(), n, 0.001);
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 0);
    EXPECT_DOUBLE_EQ(h.value(7).toDouble(), 0);
    EXPECT_EQ(h.value(8).toString().trimmed(), "M001");
    EXPECT_EQ(h.value(9).toString().trimmed(), "门市") << "quotes are dropped";
    EXPECT_EQ(h.value(10).toString().trimmed(), "收银员");
    EXPECT_EQ(h.value(11).toString().trimmed(), "收银员");
    EXPECT_FALSE(h.value(13).isNull());
    EXPECT_FALSE(h.value(14).isNull());

    db::Query l = WQdb().exec("select seq_no,book_id,lib_no,book_num,trans_flag,client_id,exch_rate,sts_time "
                              "from wq_sellmemo where order_no=:o order by seq_no",
                              {{"o", no}});
    std::vector<std::array<int, 4>> lines;
    while (l.next()) {
        lines.push_back({l.value(0).toInt(), l.value(1).toInt(), l.value(2).toInt(), l.value(3).toInt()});
        EXPECT_EQ(l.value(4).toString().trimmed(), "0");
        EXPECT_EQ(l.value(5).toInt(), 1);
        EXPECT_DOUBLE_EQ(l.value(6).toDouble(), 0);
        EXPECT_FALSE(l.value(7).isNull());
    }
    EXPECT_EQ(lines, (std::vector<std::array<int, 4>>{{1, 1, 1, 2}, {2, 2, 2, 1}}));
    EXPECT_EQ(stock(1, 1), 3);
    EXPECT_EQ(stock(2, 1), 5);
    EXPECT_EQ(stock(2, 2), 6);

    // The whole balance pays, the rest is paid at the counter.
    db::Query p = WQdb().exec("select money_m,remark,client_id,ctype from jx_payother where rec_no<>900");
    ASSERT_TRUE(p.next());
    EXPECT_DOUBLE_EQ(p.value(0).toDouble(), -30);
    EXPECT_EQ(p.value(1).toString().trimmed(), no);
    EXPECT_EQ(p.value(2).toInt(), 30);
    EXPECT_FALSE(p.next());

    EXPECT_NEAR(spent("M001"), n, 0.001);
    EXPECT_EQ(
        WQdb()
            .scalar("select count(*) from wq_log where order_no=:o and op_type='新增零售单'", {{"o", no}})
            .toInt(),
        1);
    EXPECT_TRUE(f->TQ_BookSInfo.isEmpty()) << "a new sale follows";
}

TEST_F(SaleSaveTest, RefusalsWriteNothing) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYCCLASS", "免扣");
    auto f = open();
    const QStringList before = snapshot();
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "请输入书目记录");

    f->Et_MemberNo->setText("M404");
    scan(*f, "9787000000001");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "会员编号不正确");

    // 追加再扣 without enough prepaid money.
    prompts->answer(ui::Answer::Cancel); // the discounts stay as they are
    loadMember(*f, "M001");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "预收款不够,请追加预收款!");

    // The spending password.
    core::G().SALEUSEPREMONEY = "0";
    f->Is_SaleUseAlonePass = "1";
    f->Is_AlonePass = "secret";
    prompts->answerInput("");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "密码不能为空，若原密码为空，请先去设置密码!");
    prompts->answerInput("wrong");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "密码输入不正确!");
    prompts->answerInput("secret");
    prompts->answer(ui::Answer::No);
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "确认保存吗？");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    EXPECT_FALSE(f->IB_Saving);
}

// A failure at any step inside the save leaves the database as it was and the till holding the
// sale; saving again books it once.
TEST_F(SaleSaveTest, AFailureAtAnyStepLeavesNothingBehind) {
    core::G().PROFIT_CAL = "1";
    core::G().SALEUSEPREMONEY = "1";
    core::G().USEORDERINUPTSTS = "1";
    core::SetConfigValue("SALEPREMONEYTYPE", "1");
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,1000,'M001')",
                   {{"s", store_}});
    addStockIn(1, 50);
    struct Case {
        const char* step;
        const char* table;
        const char* event;
        bool reopened;
    } cases[] = {
        {"stock", "wq_libup", "update", false},     {"booking", "jx_payother", "insert", false},
        {"spending", "wq_client", "update", false}, {"log", "wq_log", "insert", false},
        {"cost", "wq_loadmemo", "update", true},    {"edit mark", "wq_log", "delete", true},
    };
    const QString costed = savedSale();
    WQdb().execSql("update wq_sell set cal_flag='1' where order_no=:o", {{"o", costed}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::unique_ptr<TBookSaleForm> f;
        int quantity = 0;
        if (c.reopened) {
            // The order query marks a sale opened for change; the save removes the mark.
            core::WriteOpLog(core::EditingMark("S", "1"), costed);
            f = reopen(costed);
            quantity = f->TQ_BookSInfo.valueAt(0, f->TQ_BookSInfo.fieldIndex("book_num")).toInt() + 1;
            setLine(*f, 0, "book_num", quantity);
        } else {
            f = open();
            loadMember(*f, "M001");
            scan(*f, "9787000000001");
        }
        f->SetMoneyNoDisp();
        const QStringList before = snapshot();
        failOn(QLatin1String(c.table), QLatin1String(c.event));
        if (!c.reopened)
            prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        prompts->answer(ui::Answer::Yes);
        EXPECT_THROW(f->SaveBtnClick(), db::DbError);
        stopFailing();
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(f->IB_Saving);
        EXPECT_TRUE(f->SaveBtn->isEnabled());
        EXPECT_TRUE(f->TQ_BookSInfo.updatesPending());

        const int sales = WQdb().scalar("select count(*) from wq_sell").toInt();
        const int bookings = WQdb().scalar("select count(*) from jx_payother").toInt();
        if (c.reopened)
            saveReopened(*f);
        else
            save(*f);
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), sales + (c.reopened ? 0 : 1));
        EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), bookings + (c.reopened ? 0 : 1));
        if (c.reopened) {
            EXPECT_EQ(WQdb()
                          .scalar("select book_num from wq_sellmemo where order_no=:o and seq_no=1",
                                  {{"o", costed}})
                          .toInt(),
                      quantity);
        }
    }
}

// A failure before the save has begun (here the pay mode cannot be read) leaves the till as it was
// before the click: nothing written, and the next click saves the sale.
TEST_F(SaleSaveTest, AFailureBeforeTheSaveBeginsLeavesTheTillAbleToSave) {
    auto f = open();
    scan(*f, "9787000000001");
    const QStringList before = snapshot();
    WQdb().execSql("drop index wq_dict_word_uidx");
    WQdb().execSql("alter table wq_dict alter column key_word to key_word_gone");
    prompts->answer(ui::Answer::Yes);
    EXPECT_THROW(f->SaveBtnClick(), db::DbError);
    WQdb().execSql("alter table wq_dict alter column key_word_gone to key_word");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(f->IB_Saving);
    EXPECT_TRUE(f->Lb_QueryLib);
    save(*f);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
    EXPECT_EQ(WQdb().scalar("select mode_id from wq_sell").toInt(),
              core::GetDictKeyId(QStringLiteral("WQ_BOOKOUT"), QStringLiteral("现金")));
}

namespace {

// Answers every question Yes but the print question, noting what the till shows of the member's
// prepaid money while it is open.
class AtPrintQuestion final : public ui::PromptService {
public:
    explicit AtPrintQuestion(const QLabel& balance) : balance_(balance) {}
    ui::Answer ask(const QString& text, const QString&, ui::Buttons, ui::Icon) override {
        if (text != u"打印单据吗？")
            return ui::Answer::Yes;
        shown = balance_.text();
        return ui::Answer::No;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString shown;

private:
    const QLabel& balance_;
};

} // namespace

// After a prepaid sale the till, holding the sale, shows what is left of the member's money.
TEST_F(SaleSaveTest, AfterAPrepaidSaleTheTillShowsTheBalanceLeft) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYTYPE", "1");
    core::SetConfigValue("NOTPRNSALE", "0");
    core::SetConfigValue("PRNSALEAUTO", "0");
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,200,'M001')",
                   {{"s", store_}});
    auto f = open();
    loadMember(*f, "M001");
    scan(*f, "9787000000001"); // 20 at the member's 0.9
    ASSERT_EQ(f->Lbl_PreMoney->text(), "200.00");
    auto service = std::make_unique<AtPrintQuestion>(*f->Lbl_PreMoney);
    AtPrintQuestion& seen = *service;
    auto scripted = ui::setPromptService(std::move(service));
    f->SaveBtnClick();
    const QString shown = seen.shown;
    ui::setPromptService(std::move(scripted));
    EXPECT_EQ(shown, "182.00");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where member_no='M001'").toDouble(),
                     182);
}

namespace {

// Members shared through the member-sharing server: the server holds the member and every store's
// prepaid bookings.
class SharedPrepaidSaveTest : public SaleSaveTest {
protected:
    void SetUp() override {
        SaleSaveTest::SetUp();
        shared_ = std::make_unique<SharedMembers>(tempPath("server.fdb"));
        server_ = &shared_->server;
        core::SetConfigValue("SALEPREMONEYTYPE", "1"); // the balance pays what it can
        server_->database().execSql(
            "insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
            "values('80009',30,'M','M001','共享会员',1,0,'2099-01-01')");
        // Topped up at the server's store and at another one.
        server_->database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                    "member_no) values(1,30,1,'M','80009',30,'M001')");
        server_->database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                    "member_no) values(2,30,1,'M','80002',20,'M001')");
    }
    void TearDown() override {
        shared_.reset();
        SaleSaveTest::TearDown();
    }
    // The member's balance as the server holds it, and as another store's till reads it.
    double serverBalance() {
        return server_->database()
            .scalar("select coalesce(sum(money_m),0) from jx_payother where member_no='M001' and ctype='M'")
            .toDouble();
    }
    double balanceSeenByATill() {
        TillMemberRow member;
        member.id = 30;
        member.member_no = "M001";
        return MemberPreMoney(member, "80002", true);
    }
    int serverBookingsOf(const QString& orderNo) {
        return server_->database()
            .scalar("select count(*) from jx_payother where remark=:o", {{"o", orderNo}})
            .toInt();
    }
    std::unique_ptr<SharedMembers> shared_;
    test::MembShareServer* server_ = nullptr;
};

} // namespace

// A sale paid from the shared prepaid money takes exactly its prepaid part off the shared balance,
// once: a save that fails takes nothing, and saving the same sale again takes it a single time.
TEST_F(SharedPrepaidSaveTest, ASaleTakesItsPrepaidPartOffTheSharedBalanceOnce) {
    struct Case {
        const char* what;
        const char* isbn;
        int copies;
        double balanceBefore;
        double prepaidPart; // what the balance pays; the rest is paid at the counter
    } cases[] = {
        {"the balance covers the sale", "9787000000002", 1, 50, 30}, // 30 of 50
        {"the balance pays part", "9787000000001", 2, 20, 20},       // 20 of 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_DOUBLE_EQ(serverBalance(), c.balanceBefore);
        auto f = open();
        loadMember(*f, "M001");
        ASSERT_EQ(f->Ii_MemberClientID, 30);
        ASSERT_EQ(f->Lbl_PreMoney->text(), QString::number(c.balanceBefore, 'f', 2));
        scan(*f, QLatin1String(c.isbn));
        setLine(*f, 0, "book_num", c.copies);
        f->SetMoneyNoDisp();

        // The save fails inside its transaction after the booking was made: the server hears
        // nothing of it.
        const qsizetype statementsBefore = server_->statements().size();
        failOn("wq_log", "insert");
        prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        prompts->answer(ui::Answer::Yes);
        EXPECT_THROW(f->SaveBtnClick(), db::DbError);
        stopFailing();
        EXPECT_DOUBLE_EQ(serverBalance(), c.balanceBefore);
        EXPECT_DOUBLE_EQ(balanceSeenByATill(), c.balanceBefore);
        for (qsizetype i = statementsBefore; i < server_->statements().size(); ++i)
            EXPECT_FALSE(server_->statements().at(i).contains("insert into jx_payother", Qt::CaseInsensitive))
                << server_->statements().at(i).toStdString();

        // Saved again, the sale books its prepaid part once, here and on the server.
        save(*f);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        const QString no = WQdb().scalar("select max(order_no) from wq_sell").toString();
        ASSERT_FALSE(no.isEmpty());
        EXPECT_EQ(serverBookingsOf(no), 1);
        EXPECT_DOUBLE_EQ(server_->database()
                             .scalar("select money_m from jx_payother where remark=:o", {{"o", no}})
                             .toDouble(),
                         -c.prepaidPart);
        EXPECT_DOUBLE_EQ(
            WQdb().scalar("select sum(money_m) from jx_payother where remark=:o", {{"o", no}}).toDouble(),
            -c.prepaidPart);
        EXPECT_DOUBLE_EQ(serverBalance(), c.balanceBefore - c.prepaidPart);
        EXPECT_DOUBLE_EQ(balanceSeenByATill(), c.balanceBefore - c.prepaidPart);
        auto next = open();
        loadMember(*next, "M001");
        EXPECT_EQ(next->Lbl_PreMoney->text(), QString::number(c.balanceBefore - c.prepaidPart, 'f', 2));
    }
}

// Reopened sales: only what changed moves stock, cost and spending.
TEST_F(SaleSaveTest, ReopenedSales) {
    const QString no = savedSale();
    ASSERT_EQ(stock(1, 1), 2);
    ASSERT_EQ(stock(2, 1), 4);
    const double first = spent("M001");
    ASSERT_GT(first, 0);
    const QVariantMap key{{"o", no}};

    // Only the remark: the stored totals stay (a figure changed meanwhile survives).
    WQdb().execSql("update wq_sell set book_sum=book_sum+100 where order_no=:o", key);
    {
        auto f = reopen(no);
        f->CT_Remark->setText("改备注");
        saveReopened(*f);
    }
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where order_no=:o", key).toString().trimmed(),
              "改备注");
    EXPECT_EQ(WQdb().scalar("select book_sum from wq_sell where order_no=:o", key).toInt(), 104);
    EXPECT_NEAR(WQdb().scalar("select money_s from wq_sell where order_no=:o", key).toDouble(), first, 0.001);
    EXPECT_EQ(stock(1, 1), 2);
    EXPECT_EQ(stock(2, 1), 4);

    // Warehouse 1 -> 2 and quantity 3 -> 5; the second line deleted.
    WQdb().execSql("update wq_sellmemo set trans_flag='1' where order_no=:o", key);
    {
        auto f = reopen(no);
        setLine(*f, 0, "lib_no", 2);
        setLine(*f, 0, "book_num", 5);
        f->TQ_BookSInfo.setCurrentRow(1);
        f->TQ_BookSInfo.remove();
        f->SetMoneyNoDisp();
        saveReopened(*f);
    }
    EXPECT_EQ(stock(1, 1), 5) << "+3 back to warehouse 1";
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1 and lib_no=2").toInt(), -5);
    EXPECT_EQ(stock(2, 1), 5) << "the deleted line's copy comes back";
    db::Query l =
        WQdb().exec("select count(*),max(trans_flag),max(book_num) from wq_sellmemo where order_no=:o", key);
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toInt(), 1);
    EXPECT_EQ(l.value(1).toString().trimmed(), "2");
    EXPECT_EQ(l.value(2).toInt(), 5);
    const double now = WQdb().scalar("select money_s from wq_sell where order_no=:o", key).toDouble();
    EXPECT_NEAR(spent("M001"), now, 0.001) << "spending follows the changed amount";

    // The member changed: the old one gives back the sale, the new one gets it.
    {
        auto f = reopen(no);
        prompts->answer(ui::Answer::Cancel); // the line discounts stay
        loadMember(*f, "M002");
        saveReopened(*f);
    }
    EXPECT_NEAR(spent("M001"), 0, 0.001);
    EXPECT_NEAR(spent("M002"), now, 0.001);
    // The member removed.
    {
        auto f = reopen(no);
        f->Et_MemberNo->clear();
        f->Et_MemberNoKeyPress();
        saveReopened(*f);
    }
    EXPECT_NEAR(spent("M002"), 0, 0.001);
    EXPECT_EQ(WQdb().scalar("select client_ono from wq_sell where order_no=:o", key).toString().trimmed(),
              "");
}

TEST_F(SaleSaveTest, CostOfACostedSaleEvenWhenCostedAfterItWasOpened) {
    core::G().PROFIT_CAL = "1";
    addStockIn(1, 50);
    for (bool costedLater : {false, true}) {
        SCOPED_TRACE(costedLater ? "costed after opening" : "costed before");
        // Another store's line of the same number and sequence, written first: its cost stays.
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                       "discount,money_s,ctype,client_id,lib_no,exch_rate) values('99999','-',1,1,'别店书',7,"
                       "10,1,70,'S',1,1,3)");
        const QString no = savedSale();
        const QVariantMap key{{"o", no}, {"s", store_}};
        WQdb().execSql("update wq_sellmemo set order_no=:o where store_no='99999' and order_no='-'",
                       {{"o", no}});
        if (!costedLater)
            WQdb().execSql("update wq_sell set cal_flag='1' where order_no=:o", {{"o", no}});
        auto f = reopen(no);
        if (costedLater) {
            // The costing run of another workstation: the mark only, sts_time untouched.
            WQdb().execSql("update wq_sell set cal_flag='1' where order_no=:o", {{"o", no}});
            WQdb().execSql(
                "update wq_sellmemo set exch_rate=7 where store_no=:s and order_no=:o and seq_no=1", key);
        }
        setLine(*f, 0, "book_num", 5); // 3 -> 5: two more copies costed
        f->SetMoneyNoDisp();
        saveReopened(*f);
        // Two copies at purchase price 10 x 0.5.
        EXPECT_NEAR(WQdb().scalar("select money_pf from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                    10, 0.001);
        EXPECT_NEAR(
            WQdb()
                .scalar("select exch_rate from wq_sellmemo where store_no=:s and order_no=:o and seq_no=1",
                        key)
                .toDouble(),
            costedLater ? 17 : 10, 0.001)
            << "the costing run's figure is kept and raised";
        EXPECT_DOUBLE_EQ(
            WQdb()
                .scalar("select exch_rate from wq_sellmemo where store_no='99999' and order_no=:o",
                        {{"o", no}})
                .toDouble(),
            3);
    }
}

TEST_F(SaleSaveTest, AChangeMadeElsewhereIsRefused) {
    const QString no = savedSale();
    auto f = reopen(no);
    WQdb().execSql("update wq_sell set remark='别处',last_uptname='店长',sts_time=current_timestamp+1 where "
                   "order_no=:o",
                   {{"o", no}});
    setLine(*f, 0, "book_num", 9);
    prompts->answer(ui::Answer::Yes);
    try {
        f->SaveBtnClick();
        ADD_FAILURE() << "saved over another workstation's change";
    } catch (const core::DocumentChangedError& e) {
        EXPECT_TRUE(e.text().contains("店长")) << e.text().toStdString();
    }
    EXPECT_EQ(stock(1, 1), 2);
    EXPECT_FALSE(f->IB_Saving);
}

TEST_F(SaleSaveTest, SecondEnterDuringASaveDoesNothing) {
    auto f = open();
    scan(*f, "9787000000001");
    f->IB_Saving = true;
    f->SaveBtnClick();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 0);
}

TEST(SaleAmounts, OtherFeeAndPrepaidBooking) {
    struct Fee {
        const char* name;
        QString typed, change;
        bool changeSave, round, reopened;
        double n, sumSPre, expected;
    } fees[] = {
        {"typed", "2.5", "", false, false, false, 10, 10, 2.5},
        {"rounding goes into the fee", "", "", false, true, false, 17.34, 17.3, -0.04},
        {"short change kept", "", "-5.00", true, false, false, 50, 50, -5},
        {"change ignored without the setting", "", "-5.00", false, false, false, 50, 50, 0},
        {"a typed fee wins over the change", "1", "-5.00", true, false, false, 50, 50, 1},
        {"reopened drops a small fee", "0.04", "", false, true, true, 17.34, 17.3, -0.04},
        {"not a number", "abc", "", false, false, false, 10, 10, 0},
    };
    for (const Fee& c : fees)
        EXPECT_NEAR(SaleOtherFee(c.typed, c.change, c.changeSave, c.round, c.reopened, c.n, c.sumSPre),
                    c.expected, 1e-9)
            << c.name;

    struct Booking {
        const char* name;
        QString type;
        bool exempt;
        double balance, sumSPre, otherFee, expected;
    } bookings[] = {
        {"part of the sale", "1", false, 30, 50, 0, -30},
        {"the whole sale", "1", false, 80, 50, 0, -50},
        {"the whole sale with its fee", "1", false, 80, 50, 2, -52},
        {"no balance", "1", false, 0, 50, 0, 0},
        {"a return books nothing", "1", false, 80, -10, 0, 0},
        {"追加再扣 leaves out the fee", "0", false, 80, 50, 2, -50},
        {"追加再扣 of a return pays back", "0", false, 80, -10, 0, 10},
        {"the spared class", "0", true, 80, 50, 0, 0},
    };
    for (const Booking& c : bookings)
        EXPECT_DOUBLE_EQ(SaleSave::PrepaidAmount(c.type, c.exempt, c.balance, c.sumSPre, c.otherFee),
                         c.expected)
            << c.name;
}

// Another workstation changes the stock row the sale takes from while the save holds its booking:
// the save starts over, booking the prepaid part again, and only the attempt that commits reaches
// the server.
TEST_F(SharedPrepaidSaveTest, ASaveStartedOverSendsItsBookingOnce) {
    auto f = open();
    loadMember(*f, "M001");
    scan(*f, "9787000000002"); // 30 of the balance of 50
    f->SetMoneyNoDisp();
    auto drawn = [this] {
        return WQdb().scalar("select max_id from wq_maxid where ctype='PAYOTHER'").toInt();
    };
    const int drawnBefore = drawn();

    std::latch rowHeld(1), saveDone(1);
    QString otherError;
    const QStringList params = WQdb().params();
    const QString store = store_;
    test::MarkArrivals(WQdb(), "wq_libup", "update", "new.book_id=2");
    std::thread other([&] {
        try {
            db::Connection c(QStringLiteral("OTHER_WORKSTATION")), arrivals(QStringLiteral("ARRIVALS"));
            c.params() = params;
            c.open();
            arrivals.params() = params;
            arrivals.open();
            test::HoldWithoutArriving(c);
            c.startTransaction();
            c.execSql("update wq_libup set lib=lib+1 where store_no=:s and book_id=2 and lib_no=1",
                      {{"s", store}});
            rowHeld.count_down();
            // Commits once the save waits on the row.
            if (!test::WaitForArrivals(arrivals, 1))
                otherError = QStringLiteral("the save never came to the stock row");
            c.commit();
            saveDone.wait(); // the connection goes while the test's thread waits for this one
        } catch (const db::DbError& e) {
            otherError = e.text();
            rowHeld.count_down();
        }
    });
    rowHeld.wait();
    prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
    prompts->answer(ui::Answer::Yes);
    try {
        f->SaveBtnClick();
    } catch (const db::DbError& e) {
        ADD_FAILURE() << e.text().toStdString();
    }
    saveDone.count_down();
    other.join();
    ASSERT_TRUE(otherError.isEmpty()) << otherError.toStdString();

    const QString no = WQdb().scalar("select max(order_no) from wq_sell").toString();
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(drawn() - drawnBefore, 2) << "the booking was made by two attempts";
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother where remark=:o", {{"o", no}}).toInt(), 1);
    EXPECT_EQ(serverBookingsOf(no), 1);
    EXPECT_DOUBLE_EQ(serverBalance(), 20);
    EXPECT_EQ(stock(2, 1), 5) << "the other workstation's change and the sale both stand";
}

// The sale is committed before the server hears of its booking. A server that then refuses it or
// answers nonsense must not make the till treat the sale as unsaved (saved again, it would be
// booked twice here): the till moves on and the cashier learns what the shared balance lacks.
TEST_F(SharedPrepaidSaveTest, AServerThatMissesTheBookingNeverMakesTheSaleLookUnsaved) {
    struct Case {
        const char* what;
        std::function<void(test::MembShareServer&)> fail;
    } cases[] = {
        {"refused", [](test::MembShareServer& s) { s.failNext("InputBaseInfo", 500); }},
        {"unreadable reply", [](test::MembShareServer& s) { s.answerNext("InputBaseInfo", "not json"); }},
    };
    int sales = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = open();
        loadMember(*f, "M001");
        scan(*f, "9787000000002"); // 30, all from the balance of 50
        f->SetMoneyNoDisp();
        c.fail(*server_);
        prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        prompts->answer(ui::Answer::Yes);
        EXPECT_NO_THROW(f->SaveBtnClick());
        ++sales;
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), sales);
        EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother where money_m=-30").toInt(), sales);
        EXPECT_TRUE(f->TQ_BookSInfo.isEmpty()) << "the till moved on to a new sale";
        EXPECT_FALSE(f->IB_Saving);
        EXPECT_TRUE(prompts->lastText().contains("M001的预收款-30.00已在本店记账，但没有记入会员共享服务器"))
            << prompts->lastText().toStdString();
        EXPECT_DOUBLE_EQ(serverBalance(), 50) << "the server never took the booking";
    }
}

// A reopened sale moved to another member. The old member is read by number alone: another member
// whose phone holds that number must not make it "ambiguous" and cost the old member a discount.
TEST_F(SaleSaveTest, AReopenedSaleMovedToAnotherMemberKeepsBothMembersLevels) {
    for (const auto& [threshold, rate] : {std::pair{"500", 0.95}, {"1000", 0.9}})
        WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(3,:n,:r)",
                       {{"n", QString::fromLatin1(threshold)}, {"r", rate}});
    const QString no = savedSale();
    const double s = WQdb().scalar("select money_s from wq_sell where order_no=:o", {{"o", no}}).toDouble();
    ASSERT_NEAR(s, 81, 0.001); // 3 x 20 and 30, at 0.9
    // The sale belongs to a member numbered like a mobile; another member has that number as phone.
    addMember(40, "13800000001", 0.92); // above the 1000 level: her total decides
    addMember(41, "M041", 0.95);
    WQdb().execSql("update wq_client set sub_money=1200 where id=40");
    WQdb().execSql("update wq_client set phone='13800000001' where id=41");
    WQdb().execSql("update wq_client set sub_money=950 where id=31"); // M002
    WQdb().execSql("update wq_sell set client_ono='13800000001' where order_no=:o", {{"o", no}});
    auto ibdiscount = [this](int id) {
        return WQdb().scalar("select ibdiscount from wq_client where id=:id", {{"id", id}}).toDouble();
    };
    {
        auto f = reopen(no);
        EXPECT_EQ(f->Ii_MemberClientID, 0) << "the lookup of the number is ambiguous";
        prompts->answer(ui::Answer::Cancel); // the line discounts stay
        loadMember(*f, "M002");
        saveReopened(*f);
    }
    EXPECT_NEAR(WQdb().scalar("select sub_money from wq_client where id=40").toDouble(), 1200 - s, 0.001);
    EXPECT_DOUBLE_EQ(ibdiscount(40), 0.9) << "the old member's 1200 less the sale keeps the 1000 level";
    EXPECT_NEAR(spent("M002"), 950 + s, 0.001);
    EXPECT_DOUBLE_EQ(ibdiscount(31), 0.9) << "the new member reaches the 1000 level";
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=41").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ibdiscount(41), 0.95);

    // The member removed: M002 gives the sale back and keeps the level reached.
    {
        auto f = reopen(no);
        f->Et_MemberNo->clear();
        f->Et_MemberNoKeyPress();
        saveReopened(*f);
    }
    EXPECT_NEAR(spent("M002"), 950, 0.001);
    EXPECT_DOUBLE_EQ(ibdiscount(31), 0.9);
}

// A lookup that finds two members leaves none loaded, and a number typed over the loaded member's
// is not saved with that member's id, discount and money.
TEST_F(SaleSaveTest, NoSaleForAMemberTheBoxDoesNotHold) {
    addMember(40, "M040", 0.8);
    addMember(41, "M041", 0.8);
    WQdb().execSql("update wq_client set phone='13900000009' where id in (40,41)");
    auto f = open();
    loadMember(*f, "M001");
    ASSERT_EQ(f->Ii_MemberClientID, 30);
    scan(*f, "9787000000001");
    const QStringList before = snapshot();

    prompts->clear();
    loadMember(*f, "13900000009");
    EXPECT_EQ(prompts->lastText(), "有相同手机号码会员，请先去会员查询窗口通过手机号码查询确定对应会员编号.");
    EXPECT_EQ(f->Ii_MemberClientID, 0);
    EXPECT_DOUBLE_EQ(f->If_MemDiscount, 1.0);
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "会员编号不正确");

    // M001 loaded again, then another number typed without a lookup.
    prompts->answer(ui::Answer::Cancel); // the line discounts stay
    loadMember(*f, "M001");
    f->Et_MemberNo->setText("M002");
    f->SaveBtnClick();
    EXPECT_EQ(prompts->lastText(), "会员编号不正确");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(f->IB_Saving);
}

// The member's prepaid money is read again, under her lock, when the sale is saved: money another
// till spent since she was loaded is not spent twice, in either prepaid mode.
TEST_F(SaleSaveTest, PrepaidMoneySpentElsewhereSinceTheLookupIsNotSpentAgain) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYCCLASS", "免扣"); // members without a class pay from the balance
    struct Case {
        const char* mode;
        const char* refusal;
        bool savesWithWhatIsLeft; // 差额另付 takes what is left, the rest paid at the counter
    } cases[] = {
        {"0", "预收款不够,请追加预收款!", false},
        {"1", "此会员余额已发生变化，最新余额为:40.00,请在会员编号处回车读取最新数据!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(900,30,1,'M',:s,100,'M001')",
                       {{"s", store_}});
        core::SetConfigValue("SALEPREMONEYTYPE", c.mode);
        auto f = open();
        loadMember(*f, "M001");
        ASSERT_EQ(f->Lbl_PreMoney->text(), "100.00");
        scan(*f, "9787000000002");
        setLine(*f, 0, "book_num", 2); // 54.00
        f->SetMoneyNoDisp();
        // Another till sells her 60.00 meanwhile.
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(901,30,1,'M',:s,-60,'M001')",
                       {{"s", store_}});
        const QStringList before = snapshot();
        prompts->clear();
        if (c.savesWithWhatIsLeft)
            prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        save(*f);
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(f->Lbl_PreMoney->text(), "40.00");
        EXPECT_FALSE(f->IB_Saving);
        EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 1);

        prompts->clear();
        if (c.savesWithWhatIsLeft) {
            prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收 (told again: the balance changed)
            save(*f);
        } else
            f->SaveBtnClick(); // refused before the question
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), c.savesWithWhatIsLeft ? 1 : 0);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother").toDouble(),
                         c.savesWithWhatIsLeft ? 0 : 40);
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
    }
}

// A caller that names no store of the member (the till always does) still books from the
// member's balance, read from the member's row of its id and number, not from a balance of 0: also
// where another store keeps a member of the same number under another id, written first.
TEST_F(SaleSaveTest, ASaveThatNamesNoStoreOfTheMemberReadsTheMembersBalance) {
    core::G().SALEUSEPREMONEY = "1";
    for (const bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst);
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
        if (otherFirst) {
            WQdb().execSql("delete from wq_client where id=30");
            WQdb().execSql(
                "insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                "values('99999',99,'M','M001','别店会员',1,0,'2099-01-01')");
            addMember(30, "M001", 0.9);
        }
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(900,30,1,'M',:s,100,'M001')",
                       {{"s", store_}});
        auto f = open();
        loadMember(*f, "M001");
        ASSERT_EQ(f->Ii_MemberClientID, 30);
        scan(*f, "9787000000001"); // 18.00
        f->SetMoneyNoDisp();
        SaleSaveInput in;
        in.storeNo = store_;
        in.modeId = 1;
        in.sumSPre = f->TQ_BookSInfo.sum("money_s").toDouble();
        in.memberNo = "M001";
        in.memberClientId = 30;
        in.preMoneyShown = 100;
        in.preMoneyType = "1";
        const SaleSaveResult saved = SaleSave(f->TQ_BookSell, f->TQ_BookSInfo, in).run();
        EXPECT_TRUE(saved.booked);
        EXPECT_DOUBLE_EQ(saved.preMoney, 82);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother").toDouble(), 82);
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
    }
}

// Costed reopened sales: the stored cal_flag of this store's sale decides, and a deleted line gives
// its cost back.
TEST_F(SaleSaveTest, CostOfReopenedSalesFollowsThisStoresCalFlag) {
    core::G().PROFIT_CAL = "1";
    addStockIn(1, 50);
    // Another store's sale of the same number is costed; this one is not. It is written before this
    // store's sale (and given its number once that is drawn), so a read without the store term meets
    // it first.
    WQdb().execSql("insert into wq_sell(store_no,order_no,ctype,client_id,cal_flag,money_pf) "
                   "values('99999','-','S',1,'1',0)");
    const QString no = savedSale();
    const QVariantMap key{{"o", no}};
    WQdb().execSql("update wq_sell set order_no=:o where store_no='99999'", key);
    {
        auto f = reopen(no);
        setLine(*f, 0, "book_num", 4);
        f->SetMoneyNoDisp();
        saveReopened(*f);
    }
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_pf) from wq_sell").toDouble(), 0);
    EXPECT_EQ(WQdb().scalar("select sell_num from wq_loadmemo").toInt(), 0);

    // Costed as a costing run does (4 copies matched at 10 x 0.5), then the line deleted.
    WQdb().execSql("update wq_sell set cal_flag='1',money_pf=20 where store_no=:s and order_no=:o",
                   {{"s", store_}, {"o", no}});
    WQdb().execSql("update wq_sellmemo set exch_rate=20 where order_no=:o and seq_no=1", key);
    WQdb().execSql("update wq_loadmemo set sell_num=4");
    {
        auto f = reopen(no);
        f->TQ_BookSInfo.setCurrentRow(0);
        f->TQ_BookSInfo.remove();
        f->SetMoneyNoDisp();
        saveReopened(*f);
    }
    EXPECT_NEAR(WQdb()
                    .scalar("select money_pf from wq_sell where store_no=:s and order_no=:o",
                            {{"s", store_}, {"o", no}})
                    .toDouble(),
                0, 0.001)
        << "the deleted copies' cost is taken off";
    EXPECT_EQ(WQdb().scalar("select sell_num from wq_loadmemo").toInt(), 0);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_pf from wq_sell where store_no='99999'").toDouble(), 0);
}

// A reopened sale changes and deletes its own header and lines only: another store's sale of the
// same number (written first, with the same change time) keeps its header and both its lines.
TEST_F(SaleSaveTest, AReopenedSaleLeavesAnotherStoresSaleOfItsNumberAlone) {
    WQdb().execSql("insert into wq_sell(store_no,order_no,ctype,client_id,money_s,remark) "
                   "values('99999','-','S',1,77,'别店')");
    for (int seq = 1; seq <= 2; ++seq)
        WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price,"
                       "discount,money_s,ctype,client_id,lib_no) values('99999','-',:q,:q,'别店书',7,10,1,70,"
                       "'S',1,1)",
                       {{"q", seq}});
    const QString no = savedSale();
    const QVariantMap key{{"o", no}, {"s", store_}};
    WQdb().execSql("update wq_sell set order_no=:o,sts_time=(select sts_time from wq_sell where store_no=:s "
                   "and order_no=:o) where store_no='99999'",
                   key);
    WQdb().execSql("update wq_sellmemo set order_no=:o where store_no='99999'", {{"o", no}});
    auto otherStore = [this] {
        QStringList rows;
        db::Query q = WQdb().exec("select seq_no,book_num,money_s from wq_sellmemo where store_no='99999' "
                                  "order by seq_no");
        while (q.next())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toDouble());
        rows << WQdb().scalar("select remark from wq_sell where store_no='99999'").toString().trimmed();
        rows << WQdb().scalar("select money_s from wq_sell where store_no='99999'").toString();
        return rows.join(u'|');
    };
    const QString before = otherStore();
    {
        auto f = reopen(no);
        setLine(*f, 0, "book_num", 4);
        f->TQ_BookSInfo.setCurrentRow(1);
        f->TQ_BookSInfo.remove();
        f->SetMoneyNoDisp();
        saveReopened(*f);
        // The window shows its own sale as stored, not the other store's of that number.
        EXPECT_EQ(f->TQ_BookSell.value("store_no").toString().trimmed(), store_);
        EXPECT_NE(f->TQ_BookSell.value("remark").toString().trimmed(), QStringLiteral("别店"));
    }
    EXPECT_EQ(
        WQdb().scalar("select count(*) from wq_sellmemo where store_no=:s and order_no=:o", key).toInt(), 1);
    EXPECT_EQ(
        WQdb()
            .scalar("select book_num from wq_sellmemo where store_no=:s and order_no=:o and seq_no=1", key)
            .toInt(),
        4);
    EXPECT_EQ(otherStore(), before);
}

// With cost details kept per match, a re-discounted line of a sale older than the last costing run
// brings its detail rows to the new discount; a sale newer than that run is left to the next run.
TEST_F(SaleSaveTest, ReDiscountedLinesOfSalesCostedBefore) {
    core::G().PROFIT_CAL = "1";
    core::G().USEMONEYPFDTLCAL = "1";
    const QString no = savedSale();
    const QDateTime sold =
        WQdb().scalar("select order_date from wq_sell where order_no=:o", {{"o", no}}).toDateTime();
    for (const auto& [lastRun, follows] :
         {std::pair{sold.addSecs(3600), true}, {sold.addSecs(-3600), false}}) {
        SCOPED_TRACE(follows ? "sold before the last run" : "sold after it");
        WQdb().execSql("delete from jx_moneypfmemo");
        WQdb().execSql("insert into jx_moneypfmemo(seq_no,book_id,out_store_no,out_order_no,out_seq_no,"
                       "out_discount) values(1,1,:s,:o,1,0.9)",
                       {{"s", store_}, {"o", no}});
        WQdb().execSql("insert into jx_moneypfmemo(seq_no,book_id,out_store_no,out_order_no,out_seq_no,"
                       "out_discount) values(2,1,'99999',:o,1,0.9)",
                       {{"o", no}});
        core::G().Gd_MoneyPfLastTime = lastRun;
        auto f = reopen(no);
        setLine(*f, 0, "discount", follows ? 0.5 : 0.6);
        f->SetMoneyNoDisp();
        saveReopened(*f);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select out_discount from jx_moneypfmemo where seq_no=1").toDouble(),
                         follows ? 0.5 : 0.9);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select out_discount from jx_moneypfmemo where seq_no=2").toDouble(),
                         0.9)
            << "another store's detail row";
    }
}
