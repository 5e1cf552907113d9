// The rental counter driven as a clerk does: member looked up, codes typed, loans taken back,
// questions answered, and the save's effects read back from the database.
#include "retail/BookRentForm.h"

#include "accounts/Settlement.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/WindowFactory.h"
#include "db/DbError.h"
#include "retail/MenuWiring.h"
#include "retail/RentalWork.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/StoreMirror.h"
#include "support/WindowKeys.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringDecoder>
#include <QTableView>
#include <QTest>
#include <functional>
#include <optional>
#include <string>

using namespace retail;

namespace {

class BookRentFormTest : public test::DbTest {
protected:
    // The counter shown with the keyboard and the member typed into its member box, as the clerk
    // starts a rental.
    static void startFor(TBookRentForm& f, const char* member) {
        test::ShowActive(&f);
        ASSERT_TRUE(test::HasKeyboardSoon(&f));
        f.Et_MemberNo->setFocus();
        test::TypeAndEnter(member);
    }
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("收银员");
        core::G().Gs_Ctype = QStringLiteral("R");
        for (int id = 1; id <= 3; ++id) {
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,name,publish,price) values(:s,:id,:i,:n,'社',:p)",
                {{"s", store_},
                 {"id", id},
                 {"i", QStringLiteral("978711111111%1").arg(id)},
                 {"n", QStringLiteral("租书%1").arg(id)},
                 {"p", 20.0 * id}});
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,:id,1,5)",
                           {{"s", store_}, {"id", id}});
        }
        // Another store's client of the member's id, written first: its deposit is never this store's.
        for (const QString& s : {kOtherStore, store_})
            WQdb().execSql(
                "insert into wq_client(store_no,id,ctype,member_no,name,cclass,tot_money,ibdiscount,"
                "sub_money,in_date,trans_flag) values(:s,70,'M','M070','读者','普通',50,1,0,:d,'0')",
                {{"s", s}, {"d", QDateTime(QDate(2099, 1, 1), QTime(0, 0))}});
        core::SetConfigValue(QStringLiteral("BOOKDAYRENT"), QStringLiteral("0.5"));
    }

    // A second reader of this store, M071, with 50 of deposit.
    void addSecondReader() {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,member_no,name,cclass,tot_money,ibdiscount,sub_money,"
            "in_date,trans_flag) values(:s,71,'M','M071','另一读者','普通',50,1,0,:d,'0')",
            {{"s", store_}, {"d", QDateTime(QDate(2099, 1, 1), QTime(0, 0))}});
    }
    // An open loan of book b lent days ago (by the server's date).
    void addLoan(const QString& orderNo, int seq, int b, int daysAgo) {
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,money_m,money_s,"
            "book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,:o,:q,:b,:i,:n,:p,:p,0,1,1,'6',"
            "dateadd(:d day to current_timestamp),70,'R')",
            {{"s", store_},
             {"o", orderNo},
             {"q", seq},
             {"b", b},
             {"i", QStringLiteral("978711111111%1").arg(b)},
             {"n", QStringLiteral("租书%1").arg(b)},
             {"p", 20.0 * b},
             {"d", -daysAgo}});
    }

    void enter(QWidget* w, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(w, Qt::Key_Return);
    }

    int stock(int b) { return core::GetLibQtyOn(WQdb(), store_, b, 1); }
    // A fee counts the days from a loan's day to the day the counter reads when the code is scanned,
    // both by the server's clock: loans seeded and scanned on one day of it (test::OnOneDay) keep
    // their fees past midnight.
    static QDate serverDay() { return core::GetServerDateTime().date(); }
    QVariant value(const QString& sql) { return WQdb().scalar(sql); }

    // The member's deposit (tot_money) in this store and in the other one.
    std::pair<double, double> deposits() {
        auto of = [&](const QString& s) {
            return WQdb()
                .scalar("select tot_money from wq_client where store_no=:s and id=70", {{"s", s}})
                .toDouble();
        };
        return {of(store_), of(kOtherStore)};
    }

    inline static const QString kOtherStore = QStringLiteral("00001");
    QString store_;
};

TEST_F(BookRentFormTest, ReturnsByCodeAndAllWithTheirFees) {
    std::optional<TBookRentForm> counter;
    test::OnOneDay(serverDay, [&](const QDate&) {
        counter.reset();
        WQdb().execSql("delete from wq_sellmemo");
        prompts->clear();
        addLoan("R1", 1, 1, 3);
        addLoan("R1", 2, 1, 3); // a second copy of the same title
        addLoan("R2", 1, 2, 0);
        TBookRentForm& f = counter.emplace();
        f.show();
        enter(f.Et_MemberNo, QStringLiteral("M070"));
        ASSERT_EQ(f.Ii_MemberClientID, 70);
        EXPECT_EQ(f.Lbl_LoanCount->text(), QStringLiteral("共 3 册"));
        EXPECT_EQ(f.ST_MoneyM->text(), QStringLiteral("80.00"));

        // The exact ISBN of an open loan returns it instead of lending another copy.
        enter(f.CT_ISBN, QStringLiteral("9787111111112"));
        ASSERT_EQ(f.Lines.size(), 1u);
        EXPECT_TRUE(f.Lines[0].isReturn());
        EXPECT_EQ(f.DBGrid1View->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(Qt::red));

        // 全还: the loan already among the lines is skipped, the second copy of a title asks once.
        prompts->answer(ui::Answer::No);
        f.Btn_AllBack->click();
    });
    if (HasFatalFailure())
        return;
    TBookRentForm& f = *counter;
    ASSERT_EQ(f.Lines.size(), 2u);
    // A fee is checked once the run that stands is known: a scan past midnight counts a day more.
    EXPECT_DOUBLE_EQ(f.Lines[0].money_s, 0.5); // lent today: one day
    EXPECT_EQ(f.Lines[1].seq_no, 1);
    EXPECT_DOUBLE_EQ(f.Lines[1].money_s, 1.5); // three days at 0.5
    EXPECT_TRUE(prompts->sawText(QStringLiteral("已选择了此种书目，再选吗？")));
    EXPECT_EQ(f.ST_MoneyS->text(), QStringLiteral("2.00"));
    EXPECT_EQ(f.ST_BookNum->text(), QStringLiteral("0"));

    // A fee typed over is the fee stored; a fee that is no number is refused, naming the box.
    QAbstractItemModel* m = f.DBGrid1View->model();
    EXPECT_FALSE(m->setData(m->index(1, 1), QStringLiteral("1.2.3")));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("“租金”"))) << prompts->lastText().toStdString();
    EXPECT_TRUE(m->setData(m->index(1, 1), QStringLiteral("4")));
    EXPECT_EQ(f.ST_MoneyS->text(), QStringLiteral("4.50"));

    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    f.SaveBtn->click();
    EXPECT_EQ(value("select money_s from wq_sellmemo where order_no='R1' and seq_no=1").toDouble(), 4.0);
    EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1' and seq_no=2").toString(),
              QStringLiteral("6"));
    EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R2'").toString(), QStringLiteral("7"));
    EXPECT_EQ(stock(1), 6);
    EXPECT_EQ(stock(2), 6);
    EXPECT_EQ(value("select count(*) from wq_log where op_type='新增借书单'").toInt(), 0);
    EXPECT_TRUE(f.Lines.empty());
    EXPECT_EQ(f.Ii_MemberClientID, 0);
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

TEST_F(BookRentFormTest, ALoanNeedsTheDepositThenSavesWithItsNumber) {
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111113")); // list price 60, deposit 50
    ASSERT_EQ(f.Lines.size(), 1u);
    EXPECT_FALSE(f.Lines[0].isReturn());
    EXPECT_EQ(f.ST_BookNum->text(), QStringLiteral("1"));

    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("押金不够,请追加押金!"));
    EXPECT_EQ(f.focusWidget(), f.ET_AddForeGift);

    // A top-up that is no number writes nothing.
    enter(f.ET_AddForeGift, QStringLiteral("1.2.3"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("“追加押金”")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(deposits(), std::make_pair(50.0, 50.0));

    prompts->answer(ui::Answer::Yes); // 确认追加押金吗？
    enter(f.ET_AddForeGift, QStringLiteral("20"));
    EXPECT_EQ(deposits(), std::make_pair(70.0, 50.0));
    EXPECT_EQ(f.Lbl_ForeGift->text(), QStringLiteral("70.00"));

    // Cash that is no number stops before anything is written.
    enter(f.Et_Cash, QStringLiteral("1.2.3"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("“现金”"))) << prompts->lastText().toStdString();
    EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 0);

    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::No);  // 打印单据吗？
    enter(f.Et_Cash, QStringLiteral("10"));
    EXPECT_TRUE(prompts->sawText(QStringLiteral("打印单据吗？")));
    EXPECT_EQ(value("select count(*) from wq_sellmemo where ctype='R' and sts='6' and client_id=70").toInt(),
              1);
    EXPECT_EQ(stock(3), 4);
    EXPECT_EQ(value("select count(*) from wq_log where op_type='新增借书单'").toInt(), 1);
    EXPECT_FALSE(f.PrintBtn->isEnabled());
    EXPECT_TRUE(f.Lines.empty());
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

TEST_F(BookRentFormTest, LookupDropsLinesAndRefusals) {
    TBookRentForm f;
    f.show();
    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请输入书目记录"));
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    ASSERT_EQ(f.Lines.size(), 1u);
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    EXPECT_TRUE(f.Lines.empty());
    enter(f.Et_MemberNo, QStringLiteral("M999"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有此编号的会员"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("会员编号不正确"));
    // Closing with lines asks first; No keeps the window.
    prompts->answer(ui::Answer::No);
    QTest::keyClick(f.CT_ISBN, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(prompts->sawText(QStringLiteral("确认退出吗？")));
}

TEST_F(BookRentFormTest, MenuKeysAndCaptions) {
    retail::RegisterMenuWindows();
    const core::WindowFactory make = core::FindWindowFactory(QStringLiteral("TBookRentForm"));
    ASSERT_TRUE(make);
    QPointer<QWidget> w = make();
    ASSERT_TRUE(qobject_cast<TBookRentForm*>(w.data()));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("租借/还书"));
    QSet<int> keys;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        const QKeySequence k = QKeySequence::mnemonic(b->text());
        ASSERT_FALSE(k.isEmpty()) << b->objectName().toStdString();
        EXPECT_FALSE(keys.contains(k[0].toCombined())) << b->text().toStdString();
        keys.insert(k[0].toCombined());
    }
    for (QLabel* l : w->findChildren<QLabel*>()) {
        const QKeySequence k = QKeySequence::mnemonic(l->text());
        if (k.isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(k[0].toCombined())) << l->text().toStdString();
        keys.insert(k[0].toCombined());
    }
    // Esc closes an empty counter at once; it frees itself.
    auto* f = static_cast<TBookRentForm*>(w.data());
    QTest::keyClick(f->Et_MemberNo, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

} // namespace

// A customer display that cannot be opened is told once per order: the next order tries it again.
TEST_F(BookRentFormTest, DeadDisplayIsToldOncePerOrder) {
    core::RegValue(QStringLiteral("POS_CUSTLED"), QStringLiteral("1"), QStringLiteral("1"));
    core::RegValue(QStringLiteral("POS_CUSTLEDPORT"), QStringLiteral("COM7"), QStringLiteral("1"));
    core::RegValue(QStringLiteral("POS_DEVICE_COM7"), tempPath(QStringLiteral("no-dir/ttyS6")),
                   QStringLiteral("1"));
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    enter(f.CT_ISBN, QStringLiteral("9787111111112"));
    ASSERT_EQ(f.Lines.size(), 2u);
    EXPECT_EQ(prompts->texts().count(QStringLiteral("打开端口错误!")), 1);

    prompts->answer(ui::Answer::Yes); // 确认操作新单吗？
    f.AddBtnClick();
    EXPECT_TRUE(f.Lines.empty());
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    EXPECT_EQ(prompts->texts().count(QStringLiteral("打开端口错误!")), 2);
}

namespace {

// A second member sharing the phone 13800001111 with a third: that number finds two members.
class RentLookupTest : public BookRentFormTest {
protected:
    void SetUp() override {
        BookRentFormTest::SetUp();
        for (int id : {71, 72})
            WQdb().execSql(
                "insert into wq_client(store_no,id,ctype,member_no,name,phone,cclass,tot_money,"
                "ibdiscount,sub_money,in_date,trans_flag) values(:s,:id,'M',:no,'读者','13800001111',"
                "'普通',500,1,0,:d,'0')",
                {{"s", store_},
                 {"id", id},
                 {"no", QStringLiteral("M0%1").arg(id)},
                 {"d", QDateTime(QDate(2099, 1, 1), QTime(0, 0))}});
    }
};

} // namespace

// After a lookup that finds no one member, no member stays selected: a loan is not saved for the
// member looked up before.
TEST_F(RentLookupTest, AnAmbiguousLookupLeavesNoMemberSelected) {
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M071"));
    ASSERT_EQ(f.Ii_MemberClientID, 71);
    enter(f.Et_MemberNo, QStringLiteral("13800001111"));
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("有相同手机号码会员，请先去会员查询窗口通过手机号码查询确定对应会员编号."));
    EXPECT_EQ(f.Ii_MemberClientID, 0);
    EXPECT_EQ(f.Lbl_PreMoney->text(), QStringLiteral("0.00"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    ASSERT_EQ(f.Lines.size(), 1u);
    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("会员编号不正确"));
    EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(stock(1), 5);
}

// A withdrawal of prepaid money is at most the member's balance in this store (another store's
// money of the member, inserted first, does not count): refused naming the balance, nothing written.
TEST_F(BookRentFormTest, AWithdrawalIsAtMostThePrepaidBalance) {
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(800,70,4,'M','99999',100,'M070')");
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    ASSERT_EQ(f.Ii_MemberClientID, 70);
    auto withdraw = [&](const QString& amount) {
        prompts->answer(ui::Answer::Yes); // 确认追加预收款吗？
        enter(f.Et_AddPreMoney, amount);
    };
    withdraw(QStringLiteral("-5"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("预收款不够,当前余额为:0.00"));
    EXPECT_EQ(value("select count(*) from jx_payother").toInt(), 1);
    withdraw(QStringLiteral("10"));
    withdraw(QStringLiteral("-10.01"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("预收款不够,当前余额为:10.00"));
    EXPECT_EQ(f.Lbl_PreMoney->text(), QStringLiteral("10.00"));
    withdraw(QStringLiteral("-10"));
    EXPECT_EQ(f.Lbl_PreMoney->text(), QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(value("select sum(money_m) from jx_payother where store_no<>'99999'").toDouble(), 0);
    EXPECT_EQ(value("select count(*) from jx_payother").toInt(), 3);
}

// With the prepaid money in use a fee is paid once, the way the counter shows it: cash typed pays
// it (找赎 is reckoned from it) and the prepaid money stays, however little it holds; no cash takes
// it from the prepaid money, which must cover it. Cash short of the fee leaves the rest to the
// prepaid money, which must cover that rest only, and 找赎 counts it as paid: nothing is short.
// Keys as the clerk types them.
TEST_F(BookRentFormTest, AFeeIsPaidOnceInCashOrFromThePrepaidMoney) {
    core::SetConfigValue(QStringLiteral("RENTUSEPREMONEY"), QStringLiteral("1"));
    struct Case {
        const char* cash;
        double balance;
        const char* said;   // the last message
        double after;       // the prepaid money after it
        const char* sts;    // the loan's state after it
        const char* change; // 找赎 shown, "" when no cash is typed
    } cases[] = {
        {"5", 10, "确认保存吗？", 10, "7", "3.50"},
        {"", 10, "确认保存吗？", 8.5, "7", ""},
        {"2", 1, "确认保存吗？", 1, "7", "0.50"},
        {"", 1, "预收款不够,请追加预收款!当前余额为:1.00", 1, "6", ""},
        // Cash short of the fee: the prepaid money pays the rest, and must cover it.
        {"1", 10, "确认保存吗？", 9.5, "7", "0.00"},
        {"1", 1, "确认保存吗？", 0.5, "7", "0.00"},
        {"0", 10, "确认保存吗？", 8.5, "7", "0.00"},
        {"1", 0.2, "预收款不够,请追加预收款!当前余额为:0.20", 0.2, "6", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cash ") + c.cash + " balance " + std::to_string(c.balance));
        std::optional<TBookRentForm> counter;
        // 找赎 as the clerk reads it when the save asks (the counter starts the next order after).
        QString changeShown;
        test::OnOneDay(serverDay, [&](const QDate&) {
            counter.reset();
            WQdb().execSql("delete from jx_payother");
            WQdb().execSql("delete from wq_sellmemo");
            addLoan("R1", 1, 1, 3); // a fee of 1.50
            WQdb().execSql(
                "insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                "values(800,70,4,'M',:s,:m,'M070')",
                {{"s", store_}, {"m", c.balance}});
            prompts->clear();
            TBookRentForm& f = counter.emplace();
            QObject::connect(f.Et_Change, &QLineEdit::textChanged, &f, [&](const QString& t) {
                if (!t.isEmpty())
                    changeShown = t;
            });
            ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
            ASSERT_TRUE(f.CT_ISBN->hasFocus());
            test::TypeAndEnter("9787111111111");
        });
        if (HasFatalFailure())
            return;
        TBookRentForm& f = *counter;
        ASSERT_EQ(f.ST_MoneyS->text(), QStringLiteral("1.50"));
        f.Et_Cash->setFocus();
        if (c.sts == std::string("7"))
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
        test::TypeAndEnter(c.cash);
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.said));
        EXPECT_EQ(changeShown, QString::fromUtf8(c.change));
        EXPECT_DOUBLE_EQ(RentalPrepaid(store_, 70), c.after);
        EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1'").toString(),
                  QString::fromUtf8(c.sts));
        EXPECT_EQ(value("select count(*) from jx_payother where ctype='U'").toInt(), 0) << "nothing short";
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// The warehouse column takes this store's warehouses only: another store's warehouse number
// (written first) is refused, naming it.
TEST_F(BookRentFormTest, AnotherStoresWarehouseIsNoWarehouseHere) {
    for (const auto& [s, lib] : {std::pair{kOtherStore, 7}, std::pair{store_, 2}})
        WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,:id,'仓','')",
                       {{"s", s}, {"id", lib}});
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111111"));
    ASSERT_EQ(f.Lines.size(), 1u);
    QAbstractItemModel* m = f.DBGrid1View->model();
    const QModelIndex lib = m->index(0, 5);
    ASSERT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("仓号"));
    EXPECT_FALSE(m->setData(lib, QStringLiteral("7")));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("仓号不存在：7"));
    EXPECT_TRUE(m->setData(lib, QStringLiteral("2")));
    EXPECT_EQ(f.Lines[0].lib_no, 2);
}

// The counter reads the warehouses as the order windows do, at every cell and at the save: warehouse
// 4, added in the table after the counter opened (as another workstation adds one), is taken; deleted
// so after the line took it, the save names the line with the way out and writes nothing, and 4 typed
// again is refused. A save that meets the deletion only in its own transaction books nothing either;
// a loan out of a warehouse deleted since comes back to the default warehouse.
TEST_F(BookRentFormTest, AWarehouseAddedOrDeletedSinceTheCounterOpenedCounts) {
    const QScopedValueRollback<int> twoWarehouses(core::G().Gi_LibCnt, 2); // 仓号 can be typed into
    const auto typeLib = [](TBookRentForm& f, const char* text) {
        auto scripted = ui::setPromptService(nullptr); // the program's own boxes
        QStringList told;
        {
            test::ModalBoxes boxes({[](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
            EXPECT_TRUE(test::HasKeyboardSoon(&f));
            f.DBGrid1View->setFocus();
            f.DBGrid1View->setCurrentIndex(f.DBGrid1View->model()->index(0, 5));
            test::PressKeys(text);
            test::PressKey(Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
            QCoreApplication::processEvents();
            told = boxes.texts();
        }
        ui::setPromptService(std::move(scripted));
        return told;
    };
    const auto fourWritten = [this] {
        return value(
                   "select (select count(*) from wq_sellmemo where lib_no=4)+(select count(*) from wq_libup "
                   "where lib_no=4) from rdb$database")
            .toInt();
    };
    TBookRentForm f;
    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    test::TypeAndEnter("9787111111111");
    ASSERT_EQ(f.Lines.size(), 1u);
    WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,4,'四仓','')",
                   {{"s", store_}});
    EXPECT_EQ(typeLib(f, "4"), QStringList()) << "a warehouse added since the counter opened was refused";
    EXPECT_EQ(f.Lines[0].lib_no, 4);

    WQdb().execSql("delete from wq_lib_info where store_no=:s and id=4", {{"s", store_}});
    prompts->clear();
    f.SaveBtn->click();
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("第1行《租书1》的仓号不存在：4。请给这一行填本店的仓号。")});
    EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(fourWritten(), 0);
    EXPECT_EQ(typeLib(f, "4"), QStringList{QStringLiteral("仓号不存在：4")})
        << "a warehouse deleted since the counter opened was taken";
    EXPECT_EQ(typeLib(f, "1"), QStringList());
    EXPECT_EQ(f.Lines[0].lib_no, 1);

    // Deleted between the counter's check and the save's transaction.
    RentalSaveRequest request;
    request.storeNo = store_;
    request.member = f.Member;
    request.lines = f.Lines;
    request.lines[0].lib_no = 4;
    try {
        SaveRental(request);
        ADD_FAILURE() << "the loan was booked out of the deleted warehouse";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("书目“租书1”的仓号不存在：4，没有保存。请给这一行填本店的仓号。"));
    }
    EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(fourWritten(), 0);

    // A loan out of warehouse 4, deleted since: its return comes back to warehouse 1.
    TBookRentForm back;
    addLoan("R1", 1, 2, 0);
    WQdb().execSql("update wq_sellmemo set lib_no=4 where order_no='R1'");
    ASSERT_NO_FATAL_FAILURE(startFor(back, "M070"));
    test::TypeAndEnter("9787111111112");
    ASSERT_EQ(back.Lines.size(), 1u);
    ASSERT_TRUE(back.Lines[0].isReturn());
    EXPECT_EQ(back.Lines[0].lib_no, 1);
    prompts->clear();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    back.SaveBtn->click();
    EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1'").toString().trimmed(),
              QStringLiteral("7"))
        << prompts->texts().join(u'|').toStdString();
    EXPECT_EQ(stock(2), 6);
    EXPECT_EQ(value("select count(*) from wq_libup where lib_no=4").toInt(), 0);
}

// A book whose only stock row was left in a warehouse the store does not have (another store's
// number 7) is lent from the default warehouse: the line never takes a number no save may write.
TEST_F(BookRentFormTest, AStockRowInAnotherStoresWarehouseLendsFromTheDefault) {
    WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,7,'仓','')",
                   {{"s", kOtherStore}});
    WQdb().execSql("update wq_libup set lib_no=7 where store_no=:s and book_id=2", {{"s", store_}});
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    enter(f.CT_ISBN, QStringLiteral("9787111111112"));
    ASSERT_EQ(f.Lines.size(), 1u);
    EXPECT_EQ(f.Lines[0].lib_no, core::G().Gi_LibNo);
    EXPECT_NE(f.Lines[0].lib_no, 7);
}

// A rent or a warehouse the counter's lines refuse, typed into its cell and left with Enter, Tab or a
// click on another cell, with the program's own boxes: told once, after the cell's editor has closed;
// the line keeps what it held, the cursor stays on the refused cell after Enter and Tab (the
// correction is typed straight into it), and the correction is taken.
TEST_F(BookRentFormTest, ARefusedCellIsToldOnceAndItsCorrectionTaken) {
    WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,2,'二仓','')",
                   {{"s", store_}});
    const QScopedValueRollback<int> twoWarehouses(core::G().Gi_LibCnt, 2); // 仓号 can be typed into
    const struct {
        int column;
        const char* typed;
        const char* refusal; // how it begins
        const char* correction;
        std::function<QString(const RentalLine&)> held;
    } cells[] = {
        {1, "12345678901234", "“租金”的值“12345678901234”", "2",
         [](const RentalLine& l) { return QString::number(l.money_s); }},
        {5, "9", "仓号不存在：9", "2", [](const RentalLine& l) { return QString::number(l.lib_no); }},
    };
    enum class Leave { Enter, Tab, Click };
    for (const auto& c : cells) {
        for (const Leave leave : {Leave::Enter, Leave::Tab, Leave::Click}) {
            SCOPED_TRACE(std::string(c.typed) + " left with " + std::to_string(int(leave)));
            TBookRentForm f;
            ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
            test::TypeAndEnter("9787111111111");
            ASSERT_EQ(f.Lines.size(), 1u);
            const QString before = c.held(f.Lines[0]);
            QTableView* grid = f.DBGrid1View;
            const QModelIndex cell = grid->model()->index(0, c.column);
            const auto click = [grid](const QModelIndex& at) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            };
            auto scripted = ui::setPromptService(nullptr); // the program's own boxes
            QStringList told;
            QString afterRefusal;
            {
                const test::ModalBoxes::Act yes = [](QMessageBox&) { test::PressKey(Qt::Key_Y); };
                test::ModalBoxes boxes({yes, yes, yes});
                grid->setFocus();
                grid->setCurrentIndex(cell);
                test::PressKeys(c.typed);
                if (leave == Leave::Click)
                    click(grid->model()->index(0, 0));
                else
                    test::PressKey(leave == Leave::Enter ? Qt::Key_Return : Qt::Key_Tab);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); })) << "no refusal";
                EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
                QCoreApplication::processEvents();
                afterRefusal = c.held(f.Lines[0]);
                EXPECT_TRUE(test::HasKeyboardSoon(&f));
                if (leave == Leave::Click) {
                    click(cell);
                } else {
                    EXPECT_EQ(grid->currentIndex(), cell) << "the cursor left the refused cell";
                    EXPECT_EQ(QApplication::focusWidget(), grid) << "an editor is still open";
                }
                test::PressKeys(c.correction);
                test::PressKey(Qt::Key_Return);
                QCoreApplication::processEvents();
                told = boxes.texts();
            }
            ui::setPromptService(std::move(scripted));
            ASSERT_FALSE(told.isEmpty());
            EXPECT_TRUE(told.first().startsWith(QString::fromUtf8(c.refusal))) << told.first().toStdString();
            EXPECT_EQ(told.size(), 1) << "told more than once: " << told.join(u'|').toStdString();
            EXPECT_EQ(afterRefusal, before);
            EXPECT_EQ(c.held(f.Lines[0]), QString::fromLatin1(c.correction))
                << "the correction was not taken";
        }
    }
}

// A loan taken back by its code shows the book's stock beside it, as a new loan does.
TEST_F(BookRentFormTest, AReturnShowsTheBooksStock) {
    addLoan("R1", 1, 2, 1);
    WQdb().execSql("update wq_libup set lib=6 where book_id=2");
    TBookRentForm f;
    f.show();
    enter(f.Et_MemberNo, QStringLiteral("M070"));
    EXPECT_EQ(f.ST_LIB->text(), QStringLiteral("0"));
    enter(f.CT_ISBN, QStringLiteral("9787111111112"));
    ASSERT_EQ(f.Lines.size(), 1u);
    ASSERT_TRUE(f.Lines[0].isReturn());
    EXPECT_EQ(f.ST_LIB->text(), QStringLiteral("6"));
    enter(f.CT_ISBN, QStringLiteral("9787111111113"));
    EXPECT_EQ(f.ST_LIB->text(), QStringLiteral("5")) << "a new loan as before";
}

// Alt+K (追加预收款) straight after a member number typed over the loaded one: the number is looked
// up on the way out and the cursor stays in 追加预收款, so the amount is booked, not looked up as a
// book. A top-up for a number no member was found under books nothing and says why.
TEST_F(BookRentFormTest, AltKAfterAMemberNumberTopsUpThatMember) {
    core::SetConfigValue(QStringLiteral("RENTUSEPREMONEY"), QStringLiteral("1"));
    addSecondReader();
    TBookRentForm f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == f.windowHandle(); }));
    auto keys = [](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QGuiApplication::focusWindow(), *c);
    };
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
    };
    f.Et_MemberNo->setFocus();
    keys("M070");
    press(Qt::Key_Return);
    ASSERT_EQ(f.Ii_MemberClientID, 70);
    f.Et_MemberNo->setFocus();
    f.Et_MemberNo->selectAll();
    keys("M071");
    press(Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(f.Ii_MemberClientID, 71);
    EXPECT_EQ(QApplication::focusWidget(), f.Et_AddPreMoney);
    keys("30");
    prompts->answer(ui::Answer::Yes); // 确认追加预收款吗？
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(value("select sum(money_m) from jx_payother where client_id=71").toDouble(), 30);
    EXPECT_EQ(f.Lbl_PreMoney->text(), QStringLiteral("30.00"));

    f.Et_MemberNo->setFocus();
    f.Et_MemberNo->selectAll();
    keys("M404");
    press(Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有此编号的会员"));
    press(Qt::Key_K, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), f.Et_AddPreMoney);
    keys("20");
    press(Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("会员编号不正确"));
    EXPECT_EQ(value("select count(*) from jx_payother").toInt(), 1);
}

// The counter's questions in the middle of scanning take only a click or Y / N, never a scanner's
// Enter: cash short of the fee (no prepaid money in use) is named and saved only by Y, the receipt
// is not answered by Enter, and a code scanned into the exit question keeps the counter open with
// the code kept. Keys and boxes as the program shows them.
TEST_F(BookRentFormTest, TheCountersQuestionsTakeOnlyAClickOrYN) {
    // Closing deletes the counter: held by a guard that sees it go.
    QPointer<TBookRentForm> counter;
    test::OnOneDay(serverDay, [&](const QDate&) {
        delete counter;
        WQdb().execSql("delete from wq_sellmemo");
        addLoan("R1", 1, 1, 3); // a fee of 1.50
        counter = new TBookRentForm;
        ASSERT_NO_FATAL_FAILURE(startFor(*counter, "M070"));
        test::TypeAndEnter("9787111111111"); // the return
        test::TypeAndEnter("9787111111112"); // a loan of book 2 at no rent
    });
    if (HasFatalFailure()) {
        delete counter;
        return;
    }
    TBookRentForm& f = *counter;
    ASSERT_EQ(f.Lines.size(), 2u);
    ASSERT_EQ(f.ST_MoneyS->text(), QStringLiteral("1.50"));
    auto scripted = ui::setPromptService(nullptr); // the program's own boxes
    std::vector<bool> openAfterEnter;
    int savedBeforeY = -1;
    auto saved = [&] { return value("select count(*) from wq_sellmemo where order_no<>'R1'").toInt(); };
    QStringList asked;
    {
        test::ModalBoxes boxes({[&](QMessageBox& box) {
                                    test::PressKey(Qt::Key_Return);
                                    test::PressKey(Qt::Key_Space);
                                    openAfterEnter.push_back(box.isVisible());
                                    savedBeforeY = saved();
                                    test::PressKey(Qt::Key_Y);
                                },
                                [&](QMessageBox& box) {
                                    test::PressKey(Qt::Key_Return);
                                    openAfterEnter.push_back(box.isVisible());
                                    test::PressKey(Qt::Key_N);
                                }});
        f.Et_Cash->setFocus();
        test::TypeAndEnter("1");
        asked = boxes.texts();
    }
    EXPECT_EQ(asked, QStringList({QStringLiteral("实收比应收少 0.50 元，确认保存吗？"),
                                  QStringLiteral("打印单据吗？")}));
    EXPECT_EQ(savedBeforeY, 0) << "Enter or Space saved the short-paid fee";
    EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1'").toString(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(value("select money_s from wq_sellmemo where order_no='R1'").toDouble(), 1.5);
    EXPECT_EQ(saved(), 1);

    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    test::TypeAndEnter("9787111111113");
    ASSERT_EQ(f.Lines.size(), 1u);
    // Closing the counter (Esc) and a new rental (Alt+N) both drop the line. The code scanned into
    // either is the next line once it is answered.
    asked.clear();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* code;
    } asks[] = {{Qt::Key_Escape, {}, "9787111111111"}, {Qt::Key_N, Qt::AltModifier, "9787111111112"}};
    size_t lines = f.Lines.size();
    for (const auto& [key, modifiers, code] : asks) {
        f.CT_ISBN->clear();
        f.CT_ISBN->setFocus();
        test::ModalBoxes boxes({[&](QMessageBox& box) {
            test::PressKeys(code); // a scanner's code and Enter
            test::PressKey(Qt::Key_Return);
            openAfterEnter.push_back(box.isVisible());
            test::PressKey(Qt::Key_N);
        }});
        test::PressKey(key, modifiers);
        // Alt+N clicks 新单 once its press is shown: the question comes after.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }));
        asked << boxes.texts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(counter.isNull()) << "the scanner's Enter closed the counter";
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.Lines.size() == lines + 1; })) << "the scan was lost";
        lines = f.Lines.size();
        EXPECT_EQ(f.Lines.back().book_id, code[12] - '0');
        EXPECT_EQ(f.CT_ISBN->text(), QString());
    }
    ui::setPromptService(std::move(scripted));
    EXPECT_EQ(asked, QStringList({QStringLiteral("确认退出吗？"), QStringLiteral("确认操作新单吗？")}));
    EXPECT_EQ(openAfterEnter, std::vector<bool>(4, true));
    delete counter;
}

// On a fresh counter a member number typed and left with Alt+K is looked up: the amount then typed
// tops up that member. An amount a member was refused does not stay for the next member.
TEST_F(BookRentFormTest, ATopUpGoesToTheMemberTypedAndARefusedOneIsNotKept) {
    core::SetConfigValue(QStringLiteral("RENTUSEPREMONEY"), QStringLiteral("1"));
    addSecondReader();
    TBookRentForm f;
    test::ShowActive(&f);
    ASSERT_TRUE(test::HasKeyboardSoon(&f));
    f.Et_MemberNo->setFocus();
    test::PressKeys("M071");
    test::PressKey(Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(f.Ii_MemberClientID, 71);
    ASSERT_EQ(QApplication::focusWidget(), f.Et_AddPreMoney);
    prompts->answer(ui::Answer::Yes); // 确认追加预收款吗？
    test::TypeAndEnter("30");
    EXPECT_DOUBLE_EQ(value("select sum(money_m) from jx_payother where client_id=71").toDouble(), 30);
    EXPECT_FALSE(prompts->sawText(QStringLiteral("会员编号不正确")));

    // M070 holds nothing: her withdrawal is refused, and the amount is gone once M071 is loaded.
    f.Et_MemberNo->setFocus();
    f.Et_MemberNo->selectAll();
    test::TypeAndEnter("M070");
    f.Et_AddPreMoney->setFocus();
    prompts->answer(ui::Answer::Yes);
    test::TypeAndEnter("-5");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("预收款不够,当前余额为:0.00"));
    f.Et_MemberNo->setFocus();
    f.Et_MemberNo->selectAll();
    test::TypeAndEnter("M071");
    EXPECT_EQ(f.Et_AddPreMoney->text(), QString());
    f.Et_AddPreMoney->setFocus();
    test::PressKey(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(value("select sum(money_m) from jx_payother").toDouble(), 30);
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

// The deposit is checked for every member but those of the class RENTNOTCHKCCLASS names; left empty
// (its default) it names none, so a member without a class is checked too. A book of 60.00 lent on a
// deposit of 50.00, keys as the clerk types them.
TEST_F(BookRentFormTest, OnlyTheClassTheSettingNamesSkipsTheDepositCheck) {
    struct Case {
        const char* setting; // RENTNOTCHKCCLASS; nullptr: never set
        const char* cclass;  // the member's 类别; nullptr: none stored
        bool lent;
    } cases[] = {
        {nullptr, nullptr, false}, {"", nullptr, false},    {"", "", false},        {"", "普通", false},
        {"免检", nullptr, false},  {"免检", "普通", false}, {"免检", "免检", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << (c.setting ? c.setting : "unset") << ", class "
                                        << (c.cclass ? c.cclass : "none"));
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("update wq_libup set lib=5");
        WQdb().execSql("delete from wq_configure where name='RENTNOTCHKCCLASS'");
        if (c.setting)
            core::SetConfigValue(QStringLiteral("RENTNOTCHKCCLASS"), QString::fromUtf8(c.setting));
        WQdb().execSql("update wq_client set cclass=:c where store_no=:s and id=70",
                       {{"c", c.cclass ? QVariant(QString::fromUtf8(c.cclass))
                                       : QVariant(QMetaType::fromType<QString>())},
                        {"s", store_}});
        prompts->clear();
        TBookRentForm f;
        ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
        test::TypeAndEnter("9787111111113");
        ASSERT_EQ(f.Lines.size(), 1u);
        f.Et_Cash->setFocus();
        if (c.lent) {
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
            prompts->answer(ui::Answer::No);  // 打印单据吗？
        }
        test::PressKey(Qt::Key_Return);
        EXPECT_EQ(prompts->sawText(QStringLiteral("押金不够,请追加押金!")), !c.lent);
        EXPECT_EQ(value("select count(*) from wq_sellmemo where client_id=70 and sts='6'").toInt(),
                  c.lent ? 1 : 0);
        EXPECT_EQ(stock(3), c.lent ? 4 : 5);
        if (!c.lent) {
            EXPECT_EQ(QApplication::focusWidget(), f.ET_AddForeGift);
        }
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// 找赎 is this cash's change however the save is reached, on the counter and on its receipt: Enter in
// 现金, a click on 保存, or Alt+S after the cash is typed. A fee of 1.50 and a loan, 5 in cash.
TEST_F(BookRentFormTest, TheChangeIsReckonedOnEverySavePath) {
    core::SetConfigValue(QStringLiteral("PRNSALEAUTO"), QStringLiteral("1")); // printed at once
    const QString printer = tempPath(QStringLiteral("lpt1"));
    core::RegValue(QStringLiteral("POS_COMPRINTER"), QStringLiteral("1"), QStringLiteral("1"));
    core::RegValue(QStringLiteral("POS_PRNPORT"), QStringLiteral("LPT1"), QStringLiteral("1"));
    core::RegValue(QStringLiteral("POS_DEVICE_LPT1"), printer, QStringLiteral("1"));
    enum class Way { EnterInCash, ClickOnSave, AltS };
    for (Way way : {Way::EnterInCash, Way::ClickOnSave, Way::AltS}) {
        SCOPED_TRACE(int(way));
        std::optional<TBookRentForm> counter;
        test::OnOneDay(serverDay, [&](const QDate&) {
            counter.reset();
            WQdb().execSql("delete from wq_sellmemo");
            addLoan("R1", 1, 1, 3);
            QFile(printer).open(QIODevice::WriteOnly | QIODevice::Truncate);
            prompts->clear();
            ASSERT_NO_FATAL_FAILURE(startFor(counter.emplace(), "M070"));
            test::TypeAndEnter("9787111111111"); // the return, 1.50
            test::TypeAndEnter("9787111111112"); // a loan of 40.00 at no rent
        });
        if (HasFatalFailure())
            return;
        TBookRentForm& f = *counter;
        ASSERT_EQ(f.Lines.size(), 2u);
        f.Et_Cash->setFocus();
        test::PressKeys("5");
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        switch (way) {
        case Way::EnterInCash:
            test::PressKey(Qt::Key_Return);
            break;
        case Way::ClickOnSave:
            QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                              f.SaveBtn->mapTo(&f, f.SaveBtn->rect().center()));
            break;
        case Way::AltS:
            test::PressKey(Qt::Key_S, Qt::AltModifier);
            break;
        }
        // The button's key clicks it once its press is shown: the save comes after.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lines.empty(); }));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认保存吗？")});
        EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1'").toString(), QStringLiteral("7"));
        EXPECT_EQ(value("select count(*) from wq_sellmemo where order_no<>'R1' and sts='6'").toInt(), 1);
        QFile file(printer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString receipt = QStringDecoder("GBK").decode(file.readAll());
        EXPECT_TRUE(receipt.contains(QStringLiteral("付款:　5　找赎:　3.50"))) << receipt.toStdString();
    }
}

// A save empties the counter, and what it reads is the emptied state: no loans listed for the member
// who is gone and their count 共 0 册, no lines and no totals.
TEST_F(BookRentFormTest, ASavedRentalLeavesTheCounterReadingEmpty) {
    addLoan("R1", 1, 1, 3);
    addLoan("R1", 2, 3, 3);
    TBookRentForm f;
    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    ASSERT_EQ(f.Lbl_LoanCount->text(), QStringLiteral("共 2 册"));
    test::TypeAndEnter("9787111111111"); // one loan back, 1.50
    ASSERT_EQ(f.Lines.size(), 1u);
    f.Et_Cash->setFocus();
    test::PressKeys("5");
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    test::PressKey(Qt::Key_Return);
    ASSERT_EQ(value("select sts from wq_sellmemo where order_no='R1' and seq_no=1").toString(),
              QStringLiteral("7"));
    EXPECT_EQ(f.DBGrid2View->model()->rowCount(), 0);
    EXPECT_EQ(f.Lbl_LoanCount->text(), QStringLiteral("共 0 册"));
    EXPECT_EQ(f.DBGrid1View->model()->rowCount(), 0);
    EXPECT_EQ(f.ST_RecNum->text(), QStringLiteral("0"));
    EXPECT_EQ(f.ST_BookNum->text(), QStringLiteral("0"));
    EXPECT_EQ(f.ST_MoneyS->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.ST_MoneyM->text(), QStringLiteral("0.00"));
}

// After a saved rental the counter starts afresh: the same member typed again and left with Alt+K is
// looked up, and the amount then typed tops that member up.
TEST_F(BookRentFormTest, TheMemberOfTheLastRentalTypedAgainIsLookedUp) {
    core::SetConfigValue(QStringLiteral("RENTUSEPREMONEY"), QStringLiteral("1"));
    TBookRentForm f;
    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    test::TypeAndEnter("9787111111111"); // a loan of 20.00
    f.Et_Cash->setFocus();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::No);  // 打印单据吗？
    test::PressKey(Qt::Key_Return);
    ASSERT_EQ(value("select count(*) from wq_sellmemo where client_id=70 and sts='6'").toInt(), 1);
    ASSERT_EQ(f.Ii_MemberClientID, 0);
    ASSERT_EQ(QApplication::focusWidget(), f.Et_MemberNo);
    test::PressKeys("M070");
    test::PressKey(Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(f.Ii_MemberClientID, 70);
    ASSERT_EQ(QApplication::focusWidget(), f.Et_AddPreMoney);
    prompts->answer(ui::Answer::Yes); // 确认追加预收款吗？
    test::TypeAndEnter("30");
    EXPECT_FALSE(prompts->sawText(QStringLiteral("会员编号不正确")));
    EXPECT_DOUBLE_EQ(RentalPrepaid(store_, 70), 30);
    EXPECT_EQ(f.Lbl_PreMoney->text(), QStringLiteral("30.00"));
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

// Cash short of the fees and confirmed with Y is the money the day's settlement counts: the loans
// keep their whole fees and the shortfall is the store's own negative fee in cash, so 零售's 合计 and
// 全部's 现金余额 are the cash taken. Another store's shortfall, written first, stays its own and out.
TEST_F(BookRentFormTest, AShortPaidFeeIsTheCashTakenInTheDaysSettlement) {
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,log_time,remark) "
                   "values(700,2,4,'U',:o,-5,current_timestamp,'租借少收:M070')",
                   {{"o", kOtherStore}});
    const QStringList otherBefore = test::StoreRows(WQdb(), kOtherStore);
    struct Case {
        const char* cash;
        const char* asked;
        double taken; // the cash the drawer keeps
    } cases[] = {
        {"2", "实收比应收少 1.00 元，确认保存吗？", 2},
        {"0", "实收比应收少 3.00 元，确认保存吗？", 0},
        {"5", "确认保存吗？", 3},
        {"", "确认保存吗？", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cash ") + c.cash);
        WQdb().execSql("delete from jx_payother where store_no=:s", {{"s", store_}});
        std::optional<TBookRentForm> counter;
        const QDate firstDay = test::OnOneDay(serverDay, [&](const QDate&) {
            counter.reset();
            WQdb().execSql("delete from wq_sellmemo");
            addLoan("R1", 1, 1, 3); // a fee of 1.50
            addLoan("R1", 2, 2, 3); // and another
            prompts->clear();
            ASSERT_NO_FATAL_FAILURE(startFor(counter.emplace(), "M070"));
            test::TypeAndEnter("9787111111111");
            test::TypeAndEnter("9787111111112");
        });
        if (HasFatalFailure())
            return;
        TBookRentForm& f = *counter;
        ASSERT_EQ(f.ST_MoneyS->text(), QStringLiteral("3.00"));
        f.Et_Cash->setFocus();
        prompts->answer(ui::Answer::Yes);
        test::TypeAndEnter(c.cash);
        const QDate lastDay = serverDay();
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.asked)});
        EXPECT_EQ(value("select count(*) from wq_sellmemo where sts='7'").toInt(), 2);
        EXPECT_DOUBLE_EQ(value("select sum(money_s) from wq_sellmemo").toDouble(), 3);

        // The day the counter worked on; two days when it worked across midnight.
        accounts::SettlementCriteria day;
        day.from = QDateTime(firstDay, QTime(0, 0));
        day.to = QDateTime(lastDay.addDays(1), QTime(0, 0));
        day.storeNo = store_;
        day.rentStoreNo = store_;
        day.rentMoneyCal = true;
        auto money = [&](const QString& mode, const char* name) {
            day.mode = mode;
            for (const accounts::SettlementRow& r : accounts::Settlement(day).Run())
                if ((mode == accounts::kModeAll ? r.typeName : r.className) == QString::fromUtf8(name))
                    return r.moneyS;
            ADD_FAILURE() << "no row " << name;
            return 0.0;
        };
        EXPECT_NEAR(money(accounts::kModeRetail, "租书租金"), 3, 0.001);
        EXPECT_NEAR(money(accounts::kModeRetail, "合计"), c.taken, 0.001);
        EXPECT_NEAR(money(accounts::kModeAll, "现金余额"), c.taken, 0.001);
        EXPECT_EQ(test::StoreRows(WQdb(), kOtherStore), otherBefore);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// The deposit covers the books the member already has out as well as the new loans, whichever way
// the save is reached: M070 (deposit 50.00) holds a book of 20.00; a loan of 40.00 is stopped, and
// saved once the book out is taken back in the same order.
TEST_F(BookRentFormTest, TheDepositCoversTheBooksAlreadyOutOnEverySavePath) {
    enum class Way { EnterInCash, ClickOnSave, AltS };
    for (Way way : {Way::EnterInCash, Way::ClickOnSave, Way::AltS}) {
        SCOPED_TRACE(int(way));
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("update wq_libup set lib=5");
        addLoan("R1", 1, 1, 3);
        prompts->clear();
        TBookRentForm f;
        ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
        test::TypeAndEnter("9787111111112"); // a loan of 40.00
        ASSERT_EQ(f.Lines.size(), 1u);
        auto save = [&] {
            switch (way) {
            case Way::EnterInCash:
                f.Et_Cash->setFocus();
                test::PressKey(Qt::Key_Return);
                break;
            case Way::ClickOnSave:
                QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                                  f.SaveBtn->mapTo(&f, f.SaveBtn->rect().center()));
                break;
            case Way::AltS:
                test::PressKey(Qt::Key_S, Qt::AltModifier);
                break;
            }
        };
        save();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return prompts->sawText(QStringLiteral("押金不够,请追加押金!")); }));
        EXPECT_EQ(QApplication::focusWidget(), f.ET_AddForeGift);
        EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 1);
        EXPECT_EQ(stock(2), 5);

        f.CT_ISBN->setFocus();
        test::TypeAndEnter("9787111111111"); // the book out comes back
        ASSERT_EQ(f.Lines.size(), 2u);
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        prompts->answer(ui::Answer::No);  // 打印单据吗？
        save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lines.empty(); }));
        EXPECT_EQ(value("select sts from wq_sellmemo where order_no='R1'").toString(), QStringLiteral("7"));
        EXPECT_EQ(
            value("select count(*) from wq_sellmemo where client_id=70 and sts='6' and book_id=2").toInt(),
            1);
        EXPECT_EQ(stock(2), 4);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// A loan made at another counter after the lookup counts too: the save reads what the member holds
// and stops, and the counter then shows that loan and the value the member would hold.
TEST_F(BookRentFormTest, ALoanMadeElsewhereSinceTheLookupCounts) {
    TBookRentForm f;
    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    addLoan("R9", 1, 1, 0);              // 20.00, at the other counter
    test::TypeAndEnter("9787111111112"); // 40.00: within the deposit of 50.00 as the lookup saw it
    f.Et_Cash->setFocus();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    test::PressKey(Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("押金不够,请追加押金!"));
    EXPECT_EQ(QApplication::focusWidget(), f.ET_AddForeGift);
    EXPECT_EQ(value("select count(*) from wq_sellmemo").toInt(), 1);
    EXPECT_EQ(stock(2), 5);
    EXPECT_EQ(f.Lines.size(), 1u);
    EXPECT_EQ(f.Lbl_LoanCount->text(), QStringLiteral("共 1 册"));
    EXPECT_EQ(f.ST_MoneyM->text(), QStringLiteral("60.00"));
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

// 品种数 counts the lines on screen and 总码洋 is what the member holds once they are saved, both
// kept as lines come, go, and are dropped by a lookup.
TEST_F(BookRentFormTest, TheTotalsFollowTheLines) {
    addLoan("R1", 1, 1, 3); // 20.00 out
    TBookRentForm f;
    ASSERT_NO_FATAL_FAILURE(startFor(f, "M070"));
    auto shown = [&] { return std::make_pair(f.ST_RecNum->text(), f.ST_MoneyM->text()); };
    using Shown = std::pair<QString, QString>;
    EXPECT_EQ(shown(), Shown("0", "20.00"));
    test::TypeAndEnter("9787111111112"); // lent, 40.00
    EXPECT_EQ(shown(), Shown("1", "60.00"));
    test::TypeAndEnter("9787111111111"); // taken back
    EXPECT_EQ(shown(), Shown("2", "40.00"));
    test::PressKey(Qt::Key_L, Qt::AltModifier); // the return goes again
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lines.size() == 1; }));
    EXPECT_EQ(shown(), Shown("1", "60.00"));
    f.Et_MemberNo->setFocus();
    test::PressKey(Qt::Key_Return); // looked up again: the lines are dropped
    EXPECT_TRUE(f.Lines.empty());
    EXPECT_EQ(shown(), Shown("0", "20.00"));
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}
