// The retail till driven as a cashier does: codes scanned, boxes typed, questions answered.
#include "retail/BookSaleForm.h"
#include "core/Openers.h"

#include "accounts/Settlement.h"
#include "retail/BookRentForm.h"

#include "TillFixture.h"
#include "core/BookLookup.h"
#include "core/Dialect.h"
#include "core/OpLog.h"
#include "core/Password.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WindowFactory.h"
#include "db/TypedNumber.h"
#include "exchange/MembDM.h"
#include "orders/SellLinesModel.h"
#include "retail/MenuWiring.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"
#include "support/ModalBoxes.h"
#include "support/PseudoTerminal.h"
#include "support/StoreMirror.h"
#include "support/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>
#include <optional>
#include <termios.h>

using namespace retail;

namespace {

using BookSaleFormTest = TillFixture;

// Waits until the window has the keyboard (the platform has made it the focus window).
bool hasKeyboardSoon(QWidget* window) {
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

// Runs act on the first message box that opens while it lives, from inside that box's event loop
// once the box has the keyboard; a box act leaves open is closed with Esc.
class OnModalBox {
public:
    explicit OnModalBox(std::function<void(QMessageBox&)> act) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                timer_.stop();
                EXPECT_TRUE(hasKeyboardSoon(box));
                act(*box);
                if (box->isVisible())
                    box->reject();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// One key as the keyboard sends it: to the window that has the focus, through the platform's input
// path (none while no window has the keyboard, as between two windows).
void press(Qt::Key key) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key);
}
// A code as a scanner sends it: its digits and Enter, one key after the other.
void scanKeys(const char* code) {
    for (const char* c = code; *c; ++c)
        press(Qt::Key(QTest::asciiToKey(*c)));
    press(Qt::Key_Return);
}

// Shows the till as the active window with the focus in its code box.
void showAtCodeBox(TBookSaleForm& f) {
    f.show();
    f.activateWindow();
    ASSERT_TRUE(hasKeyboardSoon(&f));
    f.CT_ISBN->setFocus();
}

// A member number typed over what the box holds, and Enter.
void enterMember(TBookSaleForm& f, const char* member) {
    f.Et_MemberNo->setFocus();
    f.Et_MemberNo->selectAll();
    test::PressKeys(member);
    press(Qt::Key_Return);
}

} // namespace

TEST_F(BookSaleFormTest, ScanBuildsLinesWithAmountsAndTotals) {
    addBook(1, "9787000000001", 25.5);
    addBook(2, "", 10, {}, 1, 1, "S0002"); // no ISBN: the line takes the own number
    auto f = open();
    EXPECT_EQ(f->windowTitle(), "零售单 (按保存生成单号)");
    f->CT_Discount->setText("0.8");
    scan(*f, "9787000000001");
    f->cb_QueryType->setCurrentIndex(f->cb_QueryType->findText("自编号"));
    scan(*f, "S0002");
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 2);
    EXPECT_EQ(at(*f, 1, "isbn").toString().trimmed(), "S0002");
    EXPECT_DOUBLE_EQ(at(*f, 0, "money_m").toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(at(*f, 0, "money_s").toDouble(), 20.4);
    EXPECT_EQ(f->CT_ISBN->text(), "");
    EXPECT_EQ(f->Ls_LastCol, "BOOK_NUM");
    EXPECT_EQ(f->ST_LIB->text(), "5");
    setCell(*f, "book_num", 3);
    EXPECT_DOUBLE_EQ(at(*f, 1, "money_s").toDouble(), 24.0);
    EXPECT_EQ(f->CT_money_ZS->text(), "44.40");
    EXPECT_EQ(f->ST_RecNum->text(), "2");
    EXPECT_EQ(f->ST_BookNum->text(), "4");
    f->Et_Cash->setText("50");
    f->Et_CashKeyPress();
    EXPECT_EQ(f->Et_Change->text(), "5.60");

    // An empty cell is refused with its message and the line keeps its value.
    EXPECT_FALSE(setCell(*f, "discount", QVariant()));
    EXPECT_TRUE(prompts->sawText("折扣不能为空"));
    EXPECT_TRUE(f->Ib_PostError);
    f->TQ_BookSInfo.cancel();
    // Deleting the last line leaves the entry at the code box.
    f->Btn_DmemoClick();
    f->Btn_DmemoClick();
    EXPECT_TRUE(f->TQ_BookSInfo.isEmpty());
    EXPECT_EQ(f->CT_money_ZS->text(), "0.00");
}

TEST_F(BookSaleFormTest, RepeatedBookFollowsTheReceiptPrinter) {
    addBook(1, "9787000000001", 10);
    {
        auto f = open(); // parallel printer (the default LPT1)
        scan(*f, "9787000000001");
        prompts->answer(ui::Answer::Yes);
        scan(*f, "9787000000001");
        ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
        EXPECT_EQ(at(*f, 0, "book_num").toInt(), 2);
        EXPECT_EQ(prompts->lastText(), "已选择了此种书目，再选吗？");
        prompts->answer(ui::Answer::No);
        scan(*f, "9787000000001");
        EXPECT_EQ(at(*f, 0, "book_num").toInt(), 2);
        prompts->answer(ui::Answer::Cancel);
        scan(*f, "9787000000001");
        EXPECT_EQ(at(*f, 0, "book_num").toInt(), 2);
        EXPECT_EQ(f->CurrentField(), "book_num");
    }
    core::RegValue("POS_COMPRINTER", "1", "1");
    core::RegValue("POS_PRNPORT", "COM1", "1");
    auto f = open();
    scan(*f, "9787000000001");
    prompts->answer(ui::Answer::Yes);
    scan(*f, "9787000000001");
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 2) << "a serial printer has printed the first line";
}

TEST_F(BookSaleFormTest, UniformDiscountBox) {
    for (int id = 1; id <= 2; ++id)
        addBook(id, QStringLiteral("978700000000%1").arg(id), 10);
    auto f = open();
    scan(*f, "9787000000001");
    scan(*f, "9787000000002");
    auto set = [&](std::vector<double> values) {
        for (int r = 0; r < int(values.size()); ++r) {
            f->TQ_BookSInfo.setCurrentRow(r);
            setCell(*f, "discount", values[r]);
        }
    };
    struct Case {
        const char* box;
        std::vector<double> before;
        ui::Answer answer;
        std::vector<double> after;
    };
    const std::vector<Case> cases{
        {"+0.3", {0.8, 0.6}, ui::Answer::Yes, {1, 0.9}},     {"-0.5", {0.3, 0.6}, ui::Answer::No, {0, 0.1}},
        {"%0.9", {0.8, 0.5}, ui::Answer::Yes, {0.72, 0.45}}, {"1.5", {0.8, 0.5}, ui::Answer::Yes, {1, 1}},
        {"0.7", {0.8, 0.5}, ui::Answer::Cancel, {0.8, 0.5}},
    };
    for (const Case& c : cases) {
        set(c.before);
        f->CT_Discount->setText(c.box);
        prompts->answer(c.answer);
        f->CT_DiscountKeyPress();
        const std::vector<double> got = discounts(*f);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.after[i], 1e-9) << c.box << " line " << i;
    }
    EXPECT_DOUBLE_EQ(at(*f, 0, "money_s").toDouble(), 8.0);

    // Text that is no number: a message naming the box, nothing changed.
    prompts->clear();
    f->CT_Discount->setText("0.5.5");
    f->CT_DiscountKeyPress();
    EXPECT_EQ(prompts->texts(), QStringList{"统一折扣里的“0.5.5”不是有效的数字"});
    EXPECT_NEAR(discounts(*f)[0], 0.8, 1e-9);
    f->Et_BookNum->setText("+");
    f->Et_BookNumKeyPress();
    EXPECT_TRUE(prompts->lastText().startsWith("统一数量里的"));
    f->ET_OtherFee->setText("1-2");
    f->ET_OtherFeeKeyPress();
    EXPECT_TRUE(prompts->lastText().contains("“其它费用”"));
    f->Et_Cash->setText("1.2.3");
    f->Et_CashKeyPress();
    EXPECT_TRUE(prompts->lastText().contains("“收款”"));

    // The uniform quantity.
    f->Et_BookNum->setText("3");
    prompts->answer(ui::Answer::Yes);
    f->Et_BookNumKeyPress();
    EXPECT_EQ(at(*f, 0, "book_num").toInt(), 3);
    EXPECT_EQ(at(*f, 1, "book_num").toInt(), 3);
}

TEST_F(BookSaleFormTest, WholeOrderDiscountOnClosingTheEntry) {
    core::SetConfigValue("SALEMSUMDISCOUNT", "1");
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(8,'100',0.95)");
    WQdb().execSql("insert into wq_busclass(id,name,taxrate) values(8,'200',0.9)");
    addBook(1, "9787000000001", 60);
    addBook(2, "9787000000002", 90);
    auto f = open();
    scan(*f, "9787000000001");
    scan(*f, "9787000000002");
    for (int round = 0; round < 2; ++round) {
        scan(*f, ""); // Enter in the empty code box
        EXPECT_EQ(discounts(*f), (std::vector<double>{0.95, 0.95})) << round;
        EXPECT_EQ(f->CT_money_ZS->text(), "142.50");
    }
}

TEST_F(BookSaleFormTest, MemberLookupRepricesAndWarns) {
    // Book 1 of two other stores at other members' prices: one written before this store's books, one
    // after (the last row read would win), neither counts here.
    auto otherStoresBook = [this](const char* store) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price,fst_price) values(:s,1,'x','别店书',"
            "10,0.3)",
            {{"s", QString::fromLatin1(store)}});
    };
    otherStoresBook("00000");
    addBook(1, "9787000000001", 10, {}, 1, 0.7);
    addBook(2, "9787000000002", 10, {}, 1, 1.2);
    otherStoresBook("99999");
    addMember(30, "M001", 0.9);
    addMember(31, "M002", 0.85, QDateTime::currentDateTime().addDays(-1));
    auto f = open();
    scan(*f, "9787000000001");
    scan(*f, "9787000000002");
    // The uniform question with the member's discount.
    f->Et_MemberNo->setText("M001");
    prompts->answer(ui::Answer::Yes);
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(f->lbl_MemberName->text(), "会员30");
    EXPECT_EQ(f->Ii_MemberClientID, 30);
    EXPECT_EQ(discounts(*f), (std::vector<double>{0.9, 0.9}));
    // An expired member is loaded with the warning.
    f->Et_MemberNo->setText("M002");
    prompts->answer(ui::Answer::Ok); // the warning
    prompts->answer(ui::Answer::Cancel);
    f->Et_MemberNoKeyPress();
    EXPECT_TRUE(prompts->sawText("注意!会员身份已到期!"));
    EXPECT_EQ(f->Ii_MemberClientID, 31);
    // Nobody: the message, no member.
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    f->Et_MemberNo->setText("M404");
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(prompts->lastText(), "没有此编号的会员");
    EXPECT_EQ(f->Ii_MemberClientID, 0);

    // Members take the book's fst_price; above 1 gives 1.
    core::G().BOOKSALE_MEMDISCOUNT = "1";
    auto g = open();
    EXPECT_EQ(g->Pricing.BookSaleMemDiscount, "1");
    scan(*g, "9787000000001");
    scan(*g, "9787000000002");
    g->Et_MemberNo->setText("M001");
    g->Et_MemberNoKeyPress();
    EXPECT_EQ(discounts(*g), (std::vector<double>{0.7, 1.0}));
    prompts->answer(ui::Answer::Yes);
    scan(*g, "9787000000001");
    EXPECT_EQ(at(*g, 0, "book_num").toInt(), 2);
    EXPECT_EQ(discounts(*g), (std::vector<double>{0.7, 1.0}));
}

// The member's name goes with the member whichever way the member is removed: the box emptied and
// Enter or Tab, a number of no member, a name or a mobile number two members share.
TEST_F(BookSaleFormTest, TheRemovedMembersNameGoesWithHer) {
    addMember(30, "M001", 0.9);
    addMember(31, "M002", 0.9);
    addMember(32, "M003", 0.9);
    WQdb().execSql("update wq_client set name='#twin',phone='13900001111' where id in (31,32)");
    struct Case {
        const char* typed;
        Qt::Key key;
    } cases[] = {
        {"", Qt::Key_Return},  {"", Qt::Key_Tab},         {"M404", Qt::Key_Return},
        {"M404", Qt::Key_Tab}, {"#twin", Qt::Key_Return}, {"13900001111", Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.typed << "' key " << c.key);
        prompts->clear();
        auto f = open();
        showAtCodeBox(*f);
        enterMember(*f, "M001");
        ASSERT_EQ(f->lbl_MemberName->text(), "会员30");
        f->Et_MemberNo->setFocus();
        f->Et_MemberNo->selectAll();
        press(Qt::Key_Delete);
        test::PressKeys(c.typed);
        press(c.key);
        EXPECT_EQ(f->Ii_MemberClientID, 0);
        EXPECT_EQ(f->lbl_MemberName->text(), "");
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

TEST_F(BookSaleFormTest, DiscountOnDiscountAsksOnce) {
    core::SetConfigValue("SALEDISCONDISC", "1");
    addBook(1, "9787000000001", 10, {}, 0.8);
    addMember(30, "M001", 0.5);
    auto f = open();
    f->CT_Discount->setText("0.9");
    scan(*f, "9787000000001");
    EXPECT_NEAR(discounts(*f)[0], 0.9, 1e-9);
    f->Et_MemberNo->setText("M001");
    prompts->answer(ui::Answer::Yes);
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(prompts->shown().back().text, "统一在现有折扣上再打折吗？");
    EXPECT_NEAR(discounts(*f)[0], 0.45, 1e-9);
    addBook(2, "9787000000002", 10, {}, 0.8);
    scan(*f, "9787000000002");
    EXPECT_NEAR(discounts(*f)[1], 0.4, 1e-9) << "the book's sale discount times the member's";
}

// A top-up books the member loaded, and only while the box still holds that member's number; a
// withdrawal is at most this store's balance (another store's money of the member is inserted
// first and does not count), refused naming the balance, with nothing written.
TEST_F(BookSaleFormTest, ATopUpBooksTheLoadedMemberWithinItsBalance) {
    core::G().SALEUSEPREMONEY = "1";
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(800,30,1,'M','99999',100,'M001')");
    addMember(30, "M001", 1);
    addMember(31, "M002", 1);
    auto f = open();
    f->Et_MemberNo->setText("M001");
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(f->Lbl_PreMoney->text(), "0.00");
    auto topUp = [&](const char* amount) {
        prompts->clear();
        f->Et_AddPreMoney->setText(amount);
        prompts->answer(ui::Answer::Yes); // 确认加减预收款吗？
        f->Et_AddPreMoneyKeyPress();
    };
    auto booked = [&] {
        return WQdb().scalar("select count(*) from jx_payother where store_no=:s", {{"s", store_}}).toInt();
    };
    f->Et_AddPreMoney->setText("-5");
    prompts->answer(ui::Answer::Yes);
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(prompts->lastText(), "预收款不够,当前余额为:0.00");
    EXPECT_EQ(booked(), 0);
    EXPECT_EQ(f->Lbl_PreMoney->text(), "0.00");

    f->Et_MemberNo->setText("M002"); // typed over, without Enter
    f->Et_AddPreMoney->setText("100");
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(prompts->lastText(), "会员编号不正确");
    EXPECT_EQ(booked(), 0);

    f->Et_MemberNo->setText("M001");
    topUp("100");
    topUp("-100");
    EXPECT_EQ(f->Lbl_PreMoney->text(), "0.00");
    EXPECT_EQ(WQdb()
                  .scalar("select count(*) from jx_payother where store_no=:s and client_id=30 and "
                          "member_no='M001'",
                          {{"s", store_}})
                  .toInt(),
              2);
    f->Et_AddPreMoney->setText("-0.01");
    prompts->answer(ui::Answer::Yes);
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(prompts->lastText(), "预收款不够,当前余额为:0.00");
    EXPECT_EQ(booked(), 2);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_m from jx_payother where rec_no=800").toDouble(), 100);
}

TEST_F(BookSaleFormTest, PrepaidTopUpAndNotice) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYTYPE", "1");
    addBook(1, "9787000000001", 50);
    addMember(30, "M001", 1);
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,50,'M001')",
                   {{"s", store_}});
    auto f = open();
    f->Et_MemberNo->setText("M001");
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(f->Lbl_PreMoney->text(), "50.00");
    f->Et_AddPreMoney->setText("-20");
    prompts->answer(ui::Answer::Yes);
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(f->Lbl_PreMoney->text(), "30.00");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_m from jx_payother where rec_no<>900").toDouble(), -20);
    EXPECT_EQ(WQdb().scalar("select member_no from jx_payother where rec_no<>900").toString(), "M001");
    f->Et_AddPreMoney->setText("abc");
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(prompts->lastText(), "“加减预收款”的值“abc”不是有效的数字");
    f->Et_AddPreMoney->setText("9787200400001"); // a book scanned into the box
    f->Et_AddPreMoneyKeyPress();
    EXPECT_TRUE(prompts->lastText().startsWith("“加减预收款”的值“9787200400001”超出范围"))
        << prompts->lastText().toStdString();
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 2);

    scan(*f, "9787000000001");
    scan(*f, "");
    EXPECT_TRUE(prompts->lastText().contains("实际应收:20.00")) << prompts->lastText().toStdString();
    EXPECT_EQ(f->CT_money_ZS->text(), "20.00");
    f->Et_Cash->setText("20");
    f->Et_CashKeyPress();
    EXPECT_EQ(f->Et_Change->text(), "0.00");
}

TEST_F(BookSaleFormTest, SupervisorUnlock) {
    // Operator 09 holds the right in another store only (written first): not here.
    WQdb().execSql("insert into wq_operatormemo(store_no,id,yourright,cflag) "
                   "values('00001','09','UPDATEDISCOUNT','Y')");
    auto addOperator = [&](const char* id, const QString& pass, bool right) {
        WQdb().execSql(
            "insert into wq_operator(store_no,id,name,pass,department) values(:s,:id,'主管',:p,'')",
            {{"s", store_}, {"id", QString::fromLatin1(id)}, {"p", pass}});
        if (right)
            WQdb().execSql("insert into wq_operatormemo(store_no,id,yourright,cflag) "
                           "values(:s,:id,'UPDATEDISCOUNT','Y')",
                           {{"s", store_}, {"id", QString::fromLatin1(id)}});
    };
    addOperator("07", core::HashPassword("secret"), true);
    addOperator("08", "plain", true);
    addOperator("09", core::HashPassword("secret"), false);
    auto f = open();
    EXPECT_FALSE(f->CT_Discount->isEnabled()) << "no discount right";
    EXPECT_FALSE(f->Btn_InputDisc->isHidden());
    EXPECT_FALSE(f->UnlockDiscount("07", "wrong"));
    EXPECT_EQ(prompts->lastText(), "07工号或密码不对!");
    EXPECT_FALSE(f->UnlockDiscount("01' or '1'='1", "x' or '1'='1"));
    EXPECT_FALSE(f->UnlockDiscount("09", "secret"));
    EXPECT_EQ(prompts->lastText(), "09没有零售修改折扣权限!");
    EXPECT_FALSE(f->CT_Discount->isEnabled());
    EXPECT_TRUE(f->UnlockDiscount("08", "plain"));
    EXPECT_NE(WQdb().scalar("select pass from wq_operator where id='08'").toString(), "plain")
        << "an old plain password is hashed once it has matched";
    EXPECT_TRUE(f->UnlockDiscount("07", "secret"));
    EXPECT_TRUE(f->CT_Discount->isEnabled());
    EXPECT_EQ(f->Btn_InputDisc->text(), "&D取消折扣权限");
    f->Btn_InputDiscClick(); // locks again
    EXPECT_FALSE(f->CT_Discount->isEnabled());
    EXPECT_EQ(f->Btn_InputDisc->text(), "&D折扣权限检验");
}

// A till left open by an operator with the discount right serves the next one by his own rights
// (重新登录 keeps it open).
TEST_F(BookSaleFormTest, DiscountEditingFollowsTheOperatorLoggedInNow) {
    core::G().Gs_OperatorId = "01"; // holds UPDATEDISCOUNT
    auto f = open();
    ASSERT_TRUE(f->CT_Discount->isEnabled());
    for (const auto& [id, may] : {std::pair{"02", false}, std::pair{"01", true}}) {
        SCOPED_TRACE(id);
        core::G().Gs_OperatorId = id;
        f->OperatorChanged();
        EXPECT_EQ(f->CT_Discount->isEnabled(), may);
        EXPECT_EQ(f->Btn_InputDisc->isHidden(), may);
        EXPECT_EQ(f->Btn_InputDisc->text(), "&D折扣权限");
        EXPECT_EQ(f->LinesModel()->isFieldReadOnly("discount"), !may) << "the discount column of the lines";
    }
}

TEST_F(BookSaleFormTest, ClosingAndNumberAtTheFirstBook) {
    addBook(1, "9787000000001", 10);
    {
        auto f = open();
        scan(*f, "9787000000001");
        prompts->answer(ui::Answer::No);
        EXPECT_FALSE(f->close());
        EXPECT_EQ(prompts->lastText(), "确认退出吗？");
        prompts->answer(ui::Answer::Yes);
        EXPECT_TRUE(f->close());
    }
    core::SetConfigValue("SALENOTUSEDELE", "1");
    auto f = open();
    EXPECT_FALSE(f->AddBtn->isEnabled());
    EXPECT_EQ(f->windowTitle(), "零售单 (选书立即生成单号)");
    scan(*f, "9787000000001");
    EXPECT_FALSE(f->Btn_Dmemo->isEnabled());
    EXPECT_TRUE(f->windowTitle().startsWith("生成零售单号：")) << f->windowTitle().toStdString();
    EXPECT_FALSE(f->Is_OrderNO.isEmpty());
    EXPECT_FALSE(f->close());
    EXPECT_EQ(prompts->lastText(), "已有选书记录,必须保存后才能退出!,数量若有错误,可以改为0");
    f->TQ_BookSInfo.cancelUpdates();
    EXPECT_TRUE(f->close());
}

TEST_F(BookSaleFormTest, ReopenedSaleKeepsItsPricesAndDeletedTitles) {
    addBook(1, "9787000000001", 30);
    addMember(30, "M001", 0.8);
    for (auto [no, fee] : std::vector<std::pair<const char*, double>>{{"A0001", 0.05}, {"A0002", 0.04}}) {
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,client_ono,order_date,mode_id,other_fee,"
            "discount,ctype,remark) values(:s,:o,1,'M001',current_timestamp,1,:f,0.8,'S','门市')",
            {{"s", store_}, {"o", QString::fromLatin1(no)}, {"f", fee}});
        for (auto [seq, book] : std::vector<std::pair<int, int>>{{1, 1}, {2, 99}}) // 99: deleted since
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,"
                "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,exch_rate) values(:s,:o,:q,"
                ":b,'x','旧书',25,0.8,1,25,20,1,1,'S','0',12)",
                {{"s", store_}, {"o", QString::fromLatin1(no)}, {"q", seq}, {"b", book}});
    }
    QWidget* opened = nullptr;
    core::SetTillOpener([&](QWidget*, const core::TillRequest& r) -> QWidget* {
        auto* till = new TBookSaleForm(QStringLiteral("S"));
        till->OpenSavedSale(r.storeNo, r.orderNo, r.opType);
        opened = till;
        return till;
    });
    QWidget* w = core::OpenTill(nullptr, store_, "A0001", "view");
    ASSERT_EQ(w, opened);
    auto* f = qobject_cast<TBookSaleForm*>(w);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 2);
    EXPECT_DOUBLE_EQ(at(*f, 0, "price").toDouble(), 25) << "the price it was sold at";
    EXPECT_DOUBLE_EQ(at(*f, 1, "exch_rate").toDouble(), 12);
    EXPECT_EQ(f->Et_MemberNo->text(), "M001");
    EXPECT_EQ(f->Ii_MemberClientID, 30);
    EXPECT_EQ(f->CT_Remark->text(), "门市");
    EXPECT_EQ(f->ET_OtherFee->text(), "0.05");
    EXPECT_EQ(f->CT_money_ZS->text(), "40.05");
    EXPECT_FALSE(f->SaveBtn->isEnabled());
    EXPECT_EQ(f->Is_OpType, "update");
    EXPECT_TRUE(prompts->texts().isEmpty()) << "no re-pricing question before the lines";
    delete f;

    auto* g = qobject_cast<TBookSaleForm*>(core::OpenTill(nullptr, store_, "A0002", "update"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->ET_OtherFee->text(), "");
    EXPECT_TRUE(g->SaveBtn->isEnabled());
    delete g;

    core::SetTillOpener(nullptr);
    EXPECT_EQ(core::OpenTill(nullptr, store_, "A0001", "view"), nullptr);
    EXPECT_EQ(prompts->lastText(), "零售窗口不可用");
}

TEST_F(BookSaleFormTest, HistoryHandOvers) {
    addBook(1, "9787000000001", 10);
    addMember(30, "M001", 1);
    addMember(31, "M002", 1);
    WQdb().execSql("update wq_client set contact='甲',station='站',province='省',member_class='A',bank='行'");
    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,client_ono,order_date,ctype,rec_num) "
                   "values(:s,'A9',1,'M002',current_timestamp,'S',4)",
                   {{"s", store_}});
    auto f = open();
    // The till alone, without the stock subsystem's history window.
    core::SetBookHistoryOpener({});
    f->QryHistBtnClick();
    EXPECT_EQ(prompts->lastText(), "图书交易历史窗口不可用");

    std::vector<core::BookHistoryRequest> requests;
    core::SetBookHistoryOpener([&](QWidget*, const core::BookHistoryRequest& r) -> QWidget* {
        requests.push_back(r);
        return nullptr;
    });
    scan(*f, "9787000000001");
    f->QryHistBtnClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].selType, 8);
    EXPECT_EQ(requests[0].bookId, 1);
    EXPECT_EQ(requests[0].bookName, "书1");
    EXPECT_EQ(requests[0].isbn, "9787000000001");
    EXPECT_FALSE(requests[0].run);
    EXPECT_EQ(requests[0].receiver, f.get());

    core::SetConfigValue("SALESAMECLASSQUERY", "1");
    auto g = open();
    g->Et_MemberNo->setText("M001");
    g->Et_MemberNoKeyPress();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].memberNo, "M002");
    EXPECT_EQ(requests[1].selType, 8);
    EXPECT_TRUE(requests[1].selBookNum && requests[1].selDiscount && requests[1].run);
    core::SetBookHistoryOpener(nullptr);
}

namespace {

// A pole display on a pseudo-terminal.
class TillDisplayTest : public BookSaleFormTest {
protected:
    void SetUp() override {
        BookSaleFormTest::SetUp();
        ASSERT_TRUE(display_.isOpen());
        core::RegValue("POS_DEVICE_COM4", display_.slavePath(), "1");
        core::RegValue("POS_CUSTLED", "1", "1");
        core::RegValue("POS_CUSTLEDPORT", "COM4", "1");
        core::RegValue("POS_WRITETIMEOUT", "300", "1");
    }
    QByteArray received() { return display_.received(); }
    test::PseudoTerminal display_;
};

} // namespace

TEST_F(TillDisplayTest, DisplayGetsPriceTotalCashAndChange) {
    addBook(1, "9787000000001", 12.5);
    auto f = open();
    scan(*f, "9787000000001");
    EXPECT_EQ(received(), core::PosCommandBytes("单价", "12.50"));
    scan(*f, "");
    EXPECT_EQ(received(), core::PosCommandBytes("总计", "12.50"));
    f->Et_Cash->setText("20");
    received();
    f->Et_CashKeyPress();
    EXPECT_EQ(received(), core::PosCommandBytes("找零", "7.50"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(TillDisplayTest, DisplayThatNeverReadsIsToldOnceAndNotWaitedFor) {
    addBook(1, "9787000000001", 12.5);
    addBook(2, "9787000000002", 10);
    // The display stops taking bytes, as one switched off on its line does.
    ASSERT_EQ(tcflow(display_.slave(), TCOOFF), 0);
    auto f = open();
    scan(*f, "9787000000001");
    EXPECT_EQ(prompts->texts().size(), 1);
    // The display takes bytes again: a command still sent to it would now arrive, however long
    // this machine takes over the sale.
    ASSERT_EQ(tcflow(display_.slave(), TCOON), 0);
    received();
    scan(*f, "9787000000002");
    scan(*f, "");
    EXPECT_TRUE(received().isEmpty()) << "later commands leave the display told dead alone";
    EXPECT_EQ(prompts->texts().size(), 1);
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 2);
}

TEST_F(BookSaleFormTest, MenuWiringRegistersTheTillAndItsOpener) {
    core::SetTillOpener(nullptr);
    core::SetWindowFactory("TBookSaleForm", {});
    retail::RegisterMenuWindows();
    const core::WindowFactory make = core::FindWindowFactory("TBookSaleForm");
    ASSERT_TRUE(make);
    std::unique_ptr<QWidget> w(make());
    EXPECT_TRUE(qobject_cast<TBookSaleForm*>(w.get()));
    EXPECT_EQ(w->windowTitle(), "零售单 (按保存生成单号)");

    WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,order_date,mode_id,other_fee,ctype) "
                   "values(:s,'A0007',1,current_timestamp,1,0,'S')",
                   {{"s", store_}});
    core::setChildWindowShower([](QWidget*) {});
    std::unique_ptr<QWidget> till(core::OpenTill(nullptr, store_, "A0007", "update"));
    core::setChildWindowShower({});
    auto* f = qobject_cast<TBookSaleForm*>(till.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Is_OpType, "update");
    EXPECT_EQ(f->windowTitle(), "零售单(修改)：A0007");
    core::SetTillOpener(nullptr);
}

namespace {

class SharedTillTest : public BookSaleFormTest {
protected:
    void SetUp() override {
        BookSaleFormTest::SetUp();
        shared_ = std::make_unique<SharedMembers>(tempPath("server.fdb"));
        server_ = &shared_->server;
    }
    void TearDown() override {
        shared_.reset();
        BookSaleFormTest::TearDown();
    }
    std::unique_ptr<SharedMembers> shared_;
    test::MembShareServer* server_ = nullptr;
};

} // namespace

TEST_F(SharedTillTest, SharedMemberToppedUpShowsTheSharedBalance) {
    server_->database().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,"
                                "in_date) values('80009',30,'M','M001','远方会员',0.85,0,'2099-01-01')");
    server_->database().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,"
                                "member_no) values(1,30,1,'M','80009',50,'M001')");
    auto f = open();
    f->Et_MemberNo->setText("M001");
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(f->lbl_MemberName->text(), "远方会员");
    EXPECT_EQ(f->Lbl_PreMoney->text(), "50.00");
    f->Et_AddPreMoney->setText("20");
    prompts->answer(ui::Answer::Yes);
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(f->Lbl_PreMoney->text(), "70.00") << "the shared balance, not this database's 20";
    EXPECT_DOUBLE_EQ(server_->database().scalar("select sum(money_m) from jx_payother").toDouble(), 70);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother").toDouble(), 20);
    for (const QString& sql : server_->statements())
        EXPECT_FALSE(test::MembShareServer::OutsideQuotes(sql).contains("M001")) << sql.toStdString();
}

TEST_F(BookSaleFormTest, KeyboardDrivesTheEntry) {
    addBook(1, "9787000000001", 10);
    auto f = open();
    f->show();
    QApplication::setActiveWindow(f.get());
    f->cbx_jump->setChecked(false);
    f->CT_ISBN->setFocus();
    QTest::keyClicks(f->CT_ISBN, "9787000000001");
    QTest::keyClick(f->CT_ISBN, Qt::Key_Return);
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    EXPECT_EQ(f->CT_ISBN->text(), "");
    QTest::keyClick(f->Grid, Qt::Key_Down); // no empty line below the last
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    QTest::keyClick(f->CT_ISBN, Qt::Key_Return); // the empty code box closes the entry
    EXPECT_EQ(QApplication::focusWidget(), f->Et_Cash);
    QTest::keyClicks(f->Et_Cash, "20");
    prompts->answer(ui::Answer::No); // Enter in the cash box saves: not yet
    QTest::keyClick(f->Et_Cash, Qt::Key_Return);
    EXPECT_EQ(f->Et_Change->text(), "10.00");
    EXPECT_EQ(prompts->lastText(), "确认保存吗？");
    QTest::keyClicks(f->cb_QueryType, "x"); // chosen from the list only
    EXPECT_EQ(f->cb_QueryType->currentText(), "ISBN");
    prompts->answer(ui::Answer::Yes); // 确认退出吗？
    QTest::keyClick(f->Et_Cash, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

// A box shown in the middle of scanning (the repeat scan's question, the stock warning) is open
// when the next code comes in at scanner speed, its keys going to the focused window as a scanner
// sends them: Enter and Space answer nothing, Y does; then the next code's book is sold.
TEST_F(BookSaleFormTest, ACodeScannedWhileABoxIsOpenIsKept) {
    addBook(1, "9787000000001", 10);
    addBook(2, "9787000000002", 20);
    struct Case {
        const char* sameShowMsg;
        const char* libWarning;
        int stock;       // of book 1
        int scansBefore; // of book 1, before the scan that opens the box
        const char* box;
    } cases[] = {{"1", "0", 1, 1, "已选择了此种书目，再选吗？"},
                 {"0", "1", 1, 1, "注意！库存不够"},  // the repeat scan raises the line to 2
                 {"0", "1", 0, 0, "注意！库存不够"}}; // the first scan takes the stock below 0
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " after " << c.scansBefore << " scans");
        WQdb().execSql("update wq_libup set lib=:l where book_id=1", {{"l", c.stock}});
        auto f = open();
        f->Is_SameShowMsg = c.sameShowMsg;
        f->Is_LibWarning = c.libWarning;
        showAtCodeBox(*f);
        auto scripted = ui::setPromptService(nullptr); // the program's own boxes, driven by keys
        for (int i = 0; i < c.scansBefore; ++i)
            scanKeys("9787000000001");
        bool openAfterEnter = false;
        QString shown;
        {
            OnModalBox answer([&](QMessageBox& box) {
                shown = box.text();
                scanKeys("9787000000002");
                press(Qt::Key_Space);
                openAfterEnter = box.isVisible();
                press(Qt::Key_Y);
            });
            scanKeys("9787000000001");
        }
        ui::setPromptService(std::move(scripted));
        EXPECT_EQ(shown, c.box);
        EXPECT_TRUE(openAfterEnter) << "Enter or Space answered the box";
        EXPECT_EQ(at(*f, 0, "book_num").toInt(), c.scansBefore + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->TQ_BookSInfo.recordCount() == 2; }))
            << "the code was lost";
        EXPECT_EQ(at(*f, 1, "book_id").toInt(), 2);
        EXPECT_EQ(f->CT_ISBN->text(), "");
    }

    auto f = open();
    // A code that finds nothing stays in the box, selected for correcting.
    scan(*f, "9787999999999");
    EXPECT_EQ(f->CT_ISBN->text(), "9787999999999");
    EXPECT_EQ(f->CT_ISBN->selectedText(), "9787999999999");
}

// Discounts, prices and amounts go through the one reading of typed numbers: a scanned code, a
// negative or an absurd figure is refused naming its place, and a book's discount is at most 1. The
// price cell (editable with Gs_OutUpdatePrice "1") takes what a money box takes.
TEST_F(BookSaleFormTest, AbsurdNumbersAreRefusedNamingTheirPlace) {
    addBook(1, "9787000000001", 20);
    core::G().Gs_OutUpdatePrice = "1";
    for (const char* busiType : {"图书", "音像"}) {
        SCOPED_TRACE(busiType);
        core::G().BUSI_TYPE = QString::fromUtf8(busiType);
        auto f = open();
        scan(*f, "9787000000001");
        const bool book = core::G().BUSI_TYPE == u"图书";
        struct Cell {
            const char* field;
            QVariant typed;
            bool taken;
        };
        const Cell cells[] = {
            {"discount", QStringLiteral("8"), !book},
            {"discount", 8.0, !book},
            {"discount", QStringLiteral("-5"), false},
            {"discount", QStringLiteral("1e20"), false},
            {"discount", QStringLiteral("9787200400001"), false},
            {"discount", QStringLiteral("0.8"), true},
            {"price", QStringLiteral("9787200400001"), false},
            {"price", 9787200400001.0, false},
            {"price", QStringLiteral("-0.01"), false},
            {"price", QStringLiteral("9999999999.99"), true},
            {"price", QStringLiteral("0"), true},
        };
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.typed.toString().toStdString());
            const QString field = QString::fromLatin1(c.field);
            const QString caption = field == u"price" ? QStringLiteral("“单价”") : QStringLiteral("“折扣”");
            setCell(*f, field, 0.5);
            try {
                setCell(*f, field, c.typed);
                EXPECT_TRUE(c.taken) << "taken";
                EXPECT_DOUBLE_EQ(at(*f, 0, c.field).toDouble(), c.typed.toDouble());
            } catch (const db::TypedNumberError& e) {
                EXPECT_FALSE(c.taken) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(caption)) << e.text().toStdString();
                EXPECT_DOUBLE_EQ(at(*f, 0, c.field).toDouble(), 0.5);
            }
        }
    }
    core::G().Gs_OutUpdatePrice = "0";
    core::G().BUSI_TYPE = QStringLiteral("图书");

    // A code scanned into the other fee or the cash box: refused, naming the box, nothing saved.
    core::SetConfigValue("NOTPRNSALE", "1");
    auto f = open();
    scan(*f, "9787000000001");
    f->ET_OtherFee->setText("9787200400001");
    f->ET_OtherFeeKeyPress();
    EXPECT_TRUE(prompts->lastText().contains("“其它费用”")) << prompts->lastText().toStdString();
    f->SaveBtnClick();
    EXPECT_TRUE(prompts->lastText().contains("“其它费用”")) << prompts->lastText().toStdString();
    f->ET_OtherFee->clear();
    f->Et_Cash->setText("9787200400001");
    f->SaveBtnClick();
    EXPECT_TRUE(prompts->lastText().contains("“收款”")) << prompts->lastText().toStdString();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 0);
    f->Et_Cash->setText("9999999999.99");
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    f->SaveBtnClick();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1) << "ten integer digits are taken";
}

// A figure refused in a cell, typed with keys: the cell keeps what the line holds and the clerk is
// told why, each time; the refusal leaves the grid taking the next cell's edit.
TEST_F(BookSaleFormTest, ARefusedCellSaysWhyEachTimeAndTheNextEditIsTaken) {
    addBook(1, "9787000000001", 20);
    core::G().Gs_OutUpdatePrice = "1";
    auto f = open();
    showAtCodeBox(*f);
    scanKeys("9787000000001");
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    f->Grid->setFocus();
    auto typeInto = [&](const char* field, const char* text) {
        const int column = f->LinesModel()->columnOfField(QString::fromLatin1(field));
        f->Grid->setCurrentIndex(f->LinesModel()->index(0, column));
        for (const char* c = text; *c; ++c)
            press(*c == '-' ? Qt::Key_Minus : Qt::Key(QTest::asciiToKey(*c)));
        press(Qt::Key_Return);
    };
    const QString refusal = QStringLiteral("“单价”的值“-5”超出范围（0 至 9999999999.99）");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        typeInto("price", "-5");
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->texts().count(refusal) == attempt; }))
            << prompts->texts().join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(at(*f, 0, "price").toDouble(), 20);
        // The cell's editor, still open for a correction, shows what the line holds.
        if (auto* editor = qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget())) {
            EXPECT_DOUBLE_EQ(editor->value(), 20);
        }
    }
    typeInto("book_num", "3");
    EXPECT_EQ(at(*f, 0, "book_num").toInt(), 3);
    EXPECT_DOUBLE_EQ(at(*f, 0, "money_s").toDouble(), 60);
    core::G().Gs_OutUpdatePrice = "0";
    prompts->answer(ui::Answer::Yes); // 确认退出吗？
    f->close();
}

// Cash short of the amount due is named in the save's question, which Enter alone does not answer;
// a change left in its box from the previous customer is no part of this sale.
TEST_F(BookSaleFormTest, ShortCashIsAskedAboutAndAnOldChangeIsNoFee) {
    core::SetConfigValue("NOTPRNSALE", "1");
    addBook(1, "9787000000001", 25.5);
    auto f = open();
    scan(*f, "9787000000001");
    f->Et_Cash->setText("20");
    f->Et_CashKeyPress();
    EXPECT_EQ(f->Et_Change->text(), "-5.50");
    prompts->answer(ui::Answer::No);
    f->SaveBtnClick();
    ASSERT_FALSE(prompts->shown().empty());
    EXPECT_EQ(prompts->shown().back().text, "实收比应收少 5.50 元，确认保存吗？");
    EXPECT_TRUE(prompts->shown().back().whileTyping);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 0);

    // Booked as the other fee, the shortfall is still named in a question only Y answers.
    f->Is_ChangeSave = "1";
    prompts->answer(ui::Answer::Yes);
    f->SaveBtnClick();
    EXPECT_EQ(prompts->shown().back().text, "实收比应收少 5.50 元，确认保存吗？");
    EXPECT_TRUE(prompts->shown().back().whileTyping);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select other_fee from wq_sell").toDouble(), -5.5);

    // The next customer pays the exact amount without typing cash; the box still shows the last
    // change (as with a customer display).
    f->Et_Change->setText("-5.50");
    scan(*f, "9787000000001");
    prompts->answer(ui::Answer::Yes);
    f->SaveBtnClick();
    EXPECT_EQ(prompts->shown().back().text, "确认保存吗？");
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell where other_fee=0").toInt(), 1);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 2);
}

// Enter in the cash box saves; a short payment is asked about first, and the keys as the keyboard
// sends them (a second Enter, Space) do not answer the question: only Y saves. So also where the
// shortfall is booked as the other fee (零售找赎负值自动存为其它费用).
TEST_F(BookSaleFormTest, AShortPaymentIsSavedOnlyByY) {
    core::SetConfigValue("NOTPRNSALE", "1");
    addBook(1, "9787000000001", 25.5);
    for (const char* changeSave : {"0", "1"}) {
        SCOPED_TRACE(changeSave);
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
        auto f = open();
        f->Is_ChangeSave = changeSave;
        showAtCodeBox(*f);
        auto scripted = ui::setPromptService(nullptr);
        scanKeys("9787000000001");
        f->Et_Cash->setFocus();
        int savedWhileOpen = -1;
        QString question;
        {
            OnModalBox answer([&](QMessageBox& box) {
                question = box.text();
                press(Qt::Key_Return);
                press(Qt::Key_Space);
                savedWhileOpen = box.isVisible() ? WQdb().scalar("select count(*) from wq_sell").toInt() : 1;
                press(Qt::Key_Y);
            });
            scanKeys("20");
        }
        ui::setPromptService(std::move(scripted));
        EXPECT_EQ(question, "实收比应收少 5.50 元，确认保存吗？");
        EXPECT_EQ(savedWhileOpen, 0) << "Enter or Space saved the short-paid sale";
        EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sell").toDouble(), 25.5);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select other_fee from wq_sell").toDouble(),
                         *changeSave == '1' ? -5.5 : 0);
    }
}

// A save that fails after its question (here the sale's number is taken meanwhile) leaves nothing
// changed: saved again, the shortfall is still booked as the other fee, not as a full payment.
TEST_F(BookSaleFormTest, ASaveRunAgainAfterAFailedOneKeepsTheShortfall) {
    core::SetConfigValue("NOTPRNSALE", "1");
    addBook(1, "9787000000001", 25.5);
    auto f = open();
    f->Is_NotUseDele = "1"; // the number is drawn at the first line
    f->Is_ChangeSave = "1";
    scan(*f, "9787000000001");
    const QString no = f->Is_OrderNO;
    ASSERT_FALSE(no.isEmpty());
    WQdb().execSql("insert into wq_sell(store_no,order_no,ctype,client_id,money_s) values(:s,:o,'S',1,0)",
                   {{"s", store_}, {"o", no}});
    f->Et_Cash->setText("20");
    prompts->answer(ui::Answer::Yes); // 实收比应收少 5.50 元，确认保存吗？
    f->SaveBtn->click();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1) << "the first save failed";
    WQdb().execSql("delete from wq_sell");
    prompts->clear();
    prompts->answer(ui::Answer::Yes);
    f->SaveBtn->click();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell where order_no=:o", {{"o", no}}).toInt(), 1);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select other_fee from wq_sell").toDouble(), -5.5);
}

// Viewing a sale and starting a new one leaves the edit mark another workstation holds; a sale this
// till opened for change has its own mark removed.
TEST_F(BookSaleFormTest, OnlyASaleOpenedForChangeRemovesItsEditMark) {
    core::G().USEORDERINUPTSTS = "1";
    core::SetConfigValue("NOTPRNSALE", "1");
    addBook(1, "9787000000001", 10);
    {
        auto f = open();
        scan(*f, "9787000000001");
        prompts->answer(ui::Answer::Yes);
        f->SaveBtnClick();
    }
    const QString no = WQdb().scalar("select max(order_no) from wq_sell").toString().trimmed();
    auto marks = [&] {
        return WQdb()
            .scalar("select count(*) from wq_log where order_no=:o and op_type=:t",
                    {{"o", no}, {"t", core::EditingMark("S", "1")}})
            .toInt();
    };
    core::WriteOpLog(core::EditingMark("S", "1"), no);
    ASSERT_EQ(marks(), 1);
    auto f = open();
    f->OpenSavedSale(store_, no, "view");
    prompts->answer(ui::Answer::Yes); // 确认操作新单吗？
    f->AddBtnClick();
    EXPECT_EQ(marks(), 1) << "only viewed here";
    f->OpenSavedSale(store_, no, "update");
    prompts->answer(ui::Answer::Yes);
    f->AddBtnClick();
    EXPECT_EQ(marks(), 0);
}

// A top-up typed for a number no member was found under books nothing and says why.
TEST_F(BookSaleFormTest, ATopUpForANumberOfNoMemberIsToldAndBooksNothing) {
    core::G().SALEUSEPREMONEY = "1";
    addMember(30, "M001", 1);
    auto f = open();
    f->Et_MemberNo->setText("M404");
    f->Et_MemberNoKeyPress();
    EXPECT_EQ(prompts->lastText(), "没有此编号的会员");
    f->Et_AddPreMoney->setText("50");
    f->Et_AddPreMoneyKeyPress();
    EXPECT_EQ(prompts->lastText(), "会员编号不正确");
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 0);
    // Without a number the box only moves on, as before.
    f->Et_MemberNo->clear();
    prompts->clear();
    f->Et_AddPreMoneyKeyPress();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 0);
}

// The stock shown for the current line is this store's, whatever another store holds of the book.
TEST_F(BookSaleFormTest, TheStockShownForALineIsThisStoresOwn) {
    WQdb().execSql(
        "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values('80009',1,1,99,'Z9')");
    addBook(1, "9787000000001", 10);
    addBook(2, "9787000000002", 20);
    auto f = open();
    scan(*f, "9787000000001");
    scan(*f, "9787000000002");
    f->TQ_BookSInfo.setCurrentRow(0);
    EXPECT_EQ(f->ST_LIB->text(), "5");
}

namespace {

// The prepaid money pays what it can (差额另付): a member holding Balance buys one title of 25.20,
// scanned as a scanner sends it, and the clerk reaches the cash the way Way says.
class PrepaidShareTest : public TillFixture {
protected:
    enum class Way { EnterInCodeBox, ClickOnCash, TabToCash, AltS, ClickOnCashThenAltS };

    void SetUp() override {
        TillFixture::SetUp();
        core::G().SALEUSEPREMONEY = "1";
        core::SetConfigValue("SALEPREMONEYTYPE", "1");
        core::SetConfigValue("NOTPRNSALE", "1");
        addBook(1, "9787000000001", 25.2);
        addMember(30, "M001", 1);
        addMember(31, "M002", 1);
    }
    // Money put in before the day (no booking time of the day).
    void topUp(double amount, int id = 30, const char* member = "M001") {
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values((select coalesce(max(rec_no),0)+1 from jx_payother),:id,1,'M',:s,:m,:no)",
                       {{"s", store_}, {"m", amount}, {"id", id}, {"no", member}});
    }
    double balance(const char* member = "M001") {
        return WQdb()
            .scalar("select coalesce(sum(money_m),0) from jx_payother where member_no=:no", {{"no", member}})
            .toDouble();
    }
    // 其它费用 clicked, then Tab to 收款 beside it (Tab from the code box stays in the lines' grid).
    static void tabToCash(TBookSaleForm& f) {
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                          f.ET_OtherFee->mapTo(&f, f.ET_OtherFee->rect().center()));
        test::PressKey(Qt::Key_Tab);
    }
    // The member typed in, the title scanned, the cash reached and typed, the sale saved.
    // The notice of the prepaid share comes first when the member holds money (notice). What 应收
    // shows and the notices told when the cash is reached, before any is typed, are kept.
    void sell(TBookSaleForm& f, Way way, const char* cash, const char* member = "M001", bool notice = true) {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(test::HasKeyboardSoon(&f));
        f.Et_MemberNo->setFocus();
        test::PressKeys(member);
        test::PressKey(Qt::Key_Return);
        ASSERT_TRUE(f.CT_ISBN->hasFocus());
        test::PressKeys("9787000000001");
        test::PressKey(Qt::Key_Return);
        ASSERT_EQ(f.TQ_BookSInfo.recordCount(), 1);
        if (notice)
            prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
        prompts->answer(ui::Answer::Yes);    // 确认保存吗？
        switch (way) {
        case Way::EnterInCodeBox:
            test::PressKey(Qt::Key_Return);
            break;
        case Way::ClickOnCash:
        case Way::ClickOnCashThenAltS:
            QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                              f.Et_Cash->mapTo(&f, f.Et_Cash->rect().center()));
            break;
        case Way::TabToCash:
            tabToCash(f);
            break;
        case Way::AltS:
            break;
        }
        if (way != Way::AltS) {
            ASSERT_TRUE(f.Et_Cash->hasFocus());
            dueAtCash_ = f.CT_money_ZS->text();
            noticesAtCash_ = prompts->texts().filter("实际应收:").size();
            test::PressKeys(cash);
        }
        if (way == Way::EnterInCodeBox || way == Way::ClickOnCash || way == Way::TabToCash)
            test::PressKey(Qt::Key_Return);
        else {
            // The button's key clicks it as a press of the button does, once its press is shown.
            test::PressKey(Qt::Key_S, Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([this] { return prompts->sawText(QStringLiteral("确认保存吗？")); }));
        }
    }

    QString dueAtCash_;
    qsizetype noticesAtCash_ = 0;
};

} // namespace

// However the clerk reaches the cash or the save, the sale's 25.20 is taken once: the prepaid money
// pays what it can, told and taken off 应收 before any cash, and the cash pays what is left (the
// change is reckoned from that). Money taken = the prepaid booked + the cash kept.
TEST_F(PrepaidShareTest, ASaleIsPaidOnceHoweverTheCashIsReached) {
    struct Case {
        Way way;
        double balance;
        const char* cash;
        const char* rest;   // 实际应收 told
        const char* change; // 找赎 shown, "" when no cash is typed
        double booked;      // taken from the prepaid money
    } cases[] = {
        {Way::EnterInCodeBox, 59.5, "30", "0.00", "30.00", 25.2},
        {Way::ClickOnCash, 59.5, "30", "0.00", "30.00", 25.2},
        {Way::ClickOnCash, 10, "20", "15.20", "4.80", 10},
        {Way::TabToCash, 10, "20", "15.20", "4.80", 10},
        {Way::AltS, 10, "", "15.20", "", 10},
        {Way::ClickOnCashThenAltS, 59.5, "30", "0.00", "30.00", 25.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "way " << int(c.way) << " balance " << c.balance);
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
        topUp(c.balance);
        prompts->clear();
        auto f = open();
        QString changeShown;
        // The change as the clerk reads it when the save asks (the till starts the next sale after).
        QObject::connect(f->Et_Change, &QLineEdit::textChanged, f.get(), [&](const QString& t) {
            if (!t.isEmpty())
                changeShown = t;
        });
        sell(*f, c.way, c.cash);
        const QStringList notices = prompts->texts().filter("实际应收:");
        ASSERT_EQ(notices.size(), 1) << prompts->texts().join('|').toStdString();
        EXPECT_TRUE(notices[0].contains(QStringLiteral("实际应收:") + c.rest)) << notices[0].toStdString();
        if (c.way != Way::AltS) {
            EXPECT_EQ(noticesAtCash_, 1) << "the share is told before any cash is typed";
            EXPECT_EQ(dueAtCash_, c.rest) << "应收 before any cash is typed";
        }
        EXPECT_EQ(prompts->lastText(), "确认保存吗？");
        if (*c.cash) {
            EXPECT_EQ(changeShown, c.change);
        }
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sell").toDouble(), 25.2);
        const double booked = c.balance - balance();
        EXPECT_NEAR(booked, c.booked, 0.001);
        const double cashKept =
            *c.cash ? QString(c.cash).toDouble() - QString(c.change).toDouble() : QString(c.rest).toDouble();
        EXPECT_NEAR(booked + cashKept, 25.2, 0.001) << "the sale's money taken once";
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// The member removed once the prepaid share was told takes the share along: 应收 is the whole amount
// due again before any cash, whichever way the member goes (the box emptied and Enter or Tab, a
// number of no member), no share is told at the cash, and the sale is the cash's alone. Another
// member looked up instead is told his own share at the cash.
TEST_F(PrepaidShareTest, TheMembersShareGoesWithTheMember) {
    topUp(10);
    topUp(5, 31, "M002");
    struct Case {
        const char* typed; // over M001 in the member box
        Qt::Key key;
        const char* told;   // 实际应收 told at the cash, "" for none
        const char* change; // 找赎 for 30 in cash
        const char* member; // the sale's member, nullptr when not saved
        double m001, m002;  // the prepaid money left
    } cases[] = {
        {"", Qt::Key_Return, "", "4.80", "", 10, 5},
        {"", Qt::Key_Tab, "", "4.80", "", 10, 5},
        {"M404", Qt::Key_Return, "", "4.80", nullptr, 10, 5}, // 会员编号不正确 at the save
        {"M002", Qt::Key_Return, "20.20", "9.80", "M002", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed '" << c.typed << "' key " << c.key);
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("delete from wq_sell");
        prompts->clear();
        auto f = open();
        QString changeShown;
        QObject::connect(f->Et_Change, &QLineEdit::textChanged, f.get(), [&](const QString& t) {
            if (!t.isEmpty())
                changeShown = t;
        });
        f->show();
        f->activateWindow();
        ASSERT_TRUE(test::HasKeyboardSoon(f.get()));
        f->Et_MemberNo->setFocus();
        test::TypeAndEnter("M001");
        test::TypeAndEnter("9787000000001");
        prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收:15.20
        test::PressKey(Qt::Key_Return);
        ASSERT_TRUE(f->Et_Cash->hasFocus());
        ASSERT_EQ(f->CT_money_ZS->text(), "15.20");

        f->Et_MemberNo->setFocus();
        f->Et_MemberNo->selectAll();
        test::PressKey(Qt::Key_Delete);
        if (*c.told) {
            prompts->answer(ui::Answer::Cancel); // the lines' discounts stay as they are
            prompts->answer(ui::Answer::Ok);     // M002's share
        }
        test::PressKeys(c.typed);
        test::PressKey(c.key);
        EXPECT_EQ(f->CT_money_ZS->text(), "25.20") << "应收 once the member is gone";
        QTest::mouseClick(f->windowHandle(), Qt::LeftButton, {},
                          f->Et_Cash->mapTo(f.get(), f->Et_Cash->rect().center()));
        ASSERT_TRUE(f->Et_Cash->hasFocus());
        const QStringList notices = prompts->texts().filter("实际应收:");
        ASSERT_EQ(notices.size(), *c.told ? 2 : 1) << prompts->texts().join('|').toStdString();
        if (*c.told) {
            EXPECT_TRUE(notices[1].contains(QStringLiteral("实际应收:") + c.told))
                << notices[1].toStdString();
        }
        EXPECT_EQ(f->CT_money_ZS->text(), *c.told ? c.told : "25.20");
        if (c.member)
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
        test::TypeAndEnter("30");
        EXPECT_EQ(changeShown, c.change);
        if (c.member) {
            EXPECT_EQ(WQdb().scalar("select coalesce(client_ono,'') from wq_sell").toString(), c.member);
            EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sell").toDouble(), 25.2);
        } else {
            EXPECT_EQ(prompts->lastText(), "会员编号不正确");
            EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 0);
        }
        EXPECT_NEAR(balance("M001"), c.m001, 0.001);
        EXPECT_NEAR(balance("M002"), c.m002, 0.001);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    }
}

// The till's questions asked at the end of a sale take only a click or Y / N, never Enter (a
// scanner's): the prepaid top-up, the save and the receipt. Keys and boxes as the program shows them.
TEST_F(BookSaleFormTest, TheTillsQuestionsTakeOnlyAClickOrYN) {
    core::G().SALEUSEPREMONEY = "1";
    core::SetConfigValue("SALEPREMONEYTYPE", "0"); // the whole sale from the prepaid money
    core::SetConfigValue("SALEPREMONEYCCLASS", "免扣");
    core::SetConfigValue("NOTPRNSALE", "0");
    core::SetConfigValue("PRNSALEAUTO", "0");
    addBook(1, "9787000000001", 25.2);
    addMember(30, "M001", 1);
    allowTopUps();
    auto f = open();
    showAtCodeBox(*f);
    enterMember(*f, "M001");
    ASSERT_EQ(f->Ii_MemberClientID, 30);
    auto scripted = ui::setPromptService(nullptr); // the program's own boxes
    std::vector<bool> openAfterEnter;
    auto enterThen = [&](Qt::Key answer) {
        return [&openAfterEnter, answer](QMessageBox& box) {
            press(Qt::Key_Return);
            openAfterEnter.push_back(box.isVisible());
            press(answer);
        };
    };
    QStringList asked;
    {
        test::ModalBoxes boxes({enterThen(Qt::Key_Y), enterThen(Qt::Key_Y), enterThen(Qt::Key_N)});
        f->Et_AddPreMoney->setFocus();
        scanKeys("100");
        ASSERT_EQ(f->Lbl_PreMoney->text(), "100.00");
        f->CT_ISBN->setFocus();
        scanKeys("9787000000001");
        f->Et_Cash->setFocus();
        press(Qt::Key_Return);
        asked = boxes.texts();
    }
    ui::setPromptService(std::move(scripted));
    EXPECT_EQ(asked, QStringList({"确认加减预收款吗？", "确认保存吗？", "打印单据吗？"}));
    EXPECT_EQ(openAfterEnter, std::vector<bool>(3, true));
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
    EXPECT_NEAR(WQdb().scalar("select sum(money_m) from jx_payother").toDouble(), 74.8, 0.001);
}

// A code scanned while the till asks whether to drop its lines (closing it, or a new sale) answers
// nothing: the question stays until Y or N, the lines stay, and the code is the next line.
TEST_F(BookSaleFormTest, AScanIntoAQuestionThatDropsTheLinesKeepsThem) {
    addBook(1, "9787000000001", 25.2);
    addBook(2, "9787000000002", 30);
    const struct {
        Qt::Key button;
        const char* question;
    } cases[] = {{Qt::Key_O, "确认退出吗？"}, {Qt::Key_N, "确认操作新单吗？"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        auto f = open();
        showAtCodeBox(*f);
        scanKeys("9787000000001");
        ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
        f->CT_ISBN->setFocus();
        auto scripted = ui::setPromptService(nullptr); // the program's own boxes
        bool openAfterEnter = false;
        QStringList asked;
        {
            test::ModalBoxes boxes({[&](QMessageBox& box) {
                scanKeys("9787000000002");
                openAfterEnter = box.isVisible();
                press(Qt::Key_N);
            }});
            // The button's key clicks it once its press is shown: the question comes after.
            test::PressKey(c.button, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }));
            asked = boxes.texts();
        }
        ui::setPromptService(std::move(scripted));
        EXPECT_EQ(asked, QStringList{c.question});
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->TQ_BookSInfo.recordCount() == 2; }))
            << "the code was lost";
        EXPECT_EQ(at(*f, 1, "book_id").toInt(), 2);
        EXPECT_EQ(f->CT_ISBN->text(), "");
        prompts->answer(ui::Answer::Yes); // 确认退出吗？
        f->close();
    }
}

// An amount refused in 加减预收款 does not stay there for the next member looked up.
TEST_F(BookSaleFormTest, ARefusedTopUpIsNotKeptForTheNextMember) {
    core::G().SALEUSEPREMONEY = "1";
    addMember(30, "M001", 1);
    addMember(31, "M002", 1);
    allowTopUps();
    auto f = open();
    showAtCodeBox(*f);
    enterMember(*f, "M001");
    f->Et_AddPreMoney->setFocus();
    prompts->answer(ui::Answer::Yes); // 确认加减预收款吗？
    test::PressKeys("-5");
    press(Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), "预收款不够,当前余额为:0.00");
    enterMember(*f, "M002");
    ASSERT_EQ(f->Ii_MemberClientID, 31);
    EXPECT_EQ(f->Et_AddPreMoney->text(), "");
    f->Et_AddPreMoney->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 0);
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}

// A member number typed and left with Alt+Y (加减预收款) is looked up on the way out: on a fresh till,
// over a member loaded before and on a new sale for the member of the last one. The amount then
// typed in the box books the member the number names; a number of no member is told once and
// books nothing. Another store's member of the same number, written first, keeps its money.
TEST_F(BookSaleFormTest, AltYAfterAMemberNumberTopsUpThatMember) {
    core::G().SALEUSEPREMONEY = "1";
    const QString other = QStringLiteral("80009");
    WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                   "values(:s,30,'M','M001','别店会员',1,0,:e)",
                   {{"s", other}, {"e", QDateTime(QDate(2099, 1, 1), {})}});
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(800,30,1,'M',:s,100,'M001')",
                   {{"s", other}});
    addMember(30, "M001", 1);
    addMember(31, "M002", 1);
    WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                   "values(900,30,1,'M',:s,12.5,'M001')",
                   {{"s", store_}});
    allowTopUps();
    auto balance = [&](int id, const char* no) {
        return WQdb()
            .scalar("select coalesce(sum(money_m),0) from jx_payother where store_no=:s and client_id=:id "
                    "and member_no=:no and ctype='M'",
                    {{"s", store_}, {"id", id}, {"no", QLatin1String(no)}})
            .toDouble();
    };
    const QStringList otherBefore = test::StoreRows(WQdb(), other);
    auto f = open();
    showAtCodeBox(*f);
    auto typeMember = [&](const char* member) {
        f->Et_MemberNo->setFocus();
        f->Et_MemberNo->selectAll();
        test::PressKeys(member);
        test::PressKey(Qt::Key_Y, Qt::AltModifier);
    };
    auto topUp = [&](const char* amount) {
        ASSERT_EQ(QApplication::focusWidget(), f->Et_AddPreMoney);
        prompts->answer(ui::Answer::Yes); // 确认加减预收款吗？
        test::TypeAndEnter(amount);
        EXPECT_EQ(prompts->pendingAnswers(), 0u) << prompts->texts().join(" | ").toStdString();
    };

    typeMember("M404");
    EXPECT_EQ(prompts->lastText(), "没有此编号的会员");
    EXPECT_EQ(QApplication::focusWidget(), f->Et_MemberNo);
    prompts->clear();
    test::PressKey(Qt::Key_Y, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), f->Et_AddPreMoney);
    test::TypeAndEnter("50");
    EXPECT_EQ(prompts->texts(), QStringList{"会员编号不正确"});
    prompts->clear();

    typeMember("M001");
    topUp("30");
    EXPECT_EQ(f->Ii_MemberClientID, 30);
    EXPECT_EQ(f->Lbl_PreMoney->text(), "42.50");
    EXPECT_DOUBLE_EQ(balance(30, "M001"), 42.5);

    typeMember("M002");
    topUp("5");
    EXPECT_EQ(f->Ii_MemberClientID, 31);
    EXPECT_EQ(f->Lbl_PreMoney->text(), "5.00");

    // 新单 by its key: the button is clicked once its press is shown.
    test::PressKey(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Ii_MemberClientID == 0; }));
    typeMember("M002");
    topUp("1");
    EXPECT_EQ(f->Lbl_PreMoney->text(), "6.00");

    EXPECT_DOUBLE_EQ(balance(31, "M002"), 6);
    EXPECT_DOUBLE_EQ(balance(30, "M001"), 42.5);
    EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother where store_no=:s", {{"s", store_}}).toInt(),
              4);
    EXPECT_EQ(f->CT_ISBN->text(), "") << "no amount typed into the code box";
    EXPECT_FALSE(prompts->sawText("会员编号不正确"));
    EXPECT_EQ(test::StoreRows(WQdb(), other), otherBefore);
}

// A number typed over the loaded member's is looked up when the keyboard leaves the till for another
// window, so the till never holds one member's number beside another's discount; a number typed
// with no member loaded waits for the clerk's return. A popup menu over the box is no leaving.
TEST_F(BookSaleFormTest, ANumberTypedOverTheMembersIsLookedUpWhenTheKeyboardLeaves) {
    addMember(30, "M001", 0.9);
    addMember(31, "M002", 0.8);
    struct Case {
        const char* loaded; // entered with Enter first, or none
        int after;          // the member loaded once the other window has the keyboard
    };
    for (const Case& c : {Case{"M001", 31}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.loaded ? c.loaded : "no member");
        prompts->clear();
        auto f = open();
        showAtCodeBox(*f);
        if (c.loaded)
            enterMember(*f, c.loaded);
        const int before = f->Ii_MemberClientID;
        f->Et_MemberNo->setFocus();
        f->Et_MemberNo->selectAll();
        test::PressKeys("M002");
        {
            QMenu menu;
            menu.addAction(QStringLiteral("复制"));
            menu.popup(f->Et_MemberNo->mapToGlobal(QPoint(2, 2)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
            EXPECT_EQ(f->Ii_MemberClientID, before) << "looked up under a popup menu";
            menu.close();
        }
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(hasKeyboardSoon(&other));
        EXPECT_EQ(f->Ii_MemberClientID, c.after);
        EXPECT_EQ(f->Et_MemberNo->text(), "M002");
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(" | ").toStdString();
    }
}

// A day at the till and the rental counter, keys as the clerk types them: members' sales reached by
// Enter, by a click on 收款 and by Alt+S, then a rental fee short-paid in cash whose rest comes from
// the prepaid money. Every balance and sale is the hand sum, and the day's settlement is the cash
// the drawer holds.
TEST_F(PrepaidShareTest, ATillDayIsTheHandSum) {
    core::SetConfigValue("RENTUSEPREMONEY", "1");
    core::SetConfigValue("BOOKDAYRENT", "0.5");
    topUp(59.5);
    topUp(10, 31, "M002");
    struct Sale {
        const char* member;
        Way way;
        const char* cash;
        const char* change; // 找赎 shown when cash is typed
        double prepaid;     // taken from the member's money
        double cashKept;    // what the drawer keeps
    } sales[] = {
        {"M001", Way::EnterInCodeBox, "30", "30.00", 25.2, 0},
        {"M002", Way::ClickOnCash, "20", "4.80", 10, 15.2},
        {"M001", Way::AltS, "", "", 25.2, 0},
        {"M002", Way::AltS, "", "", 0, 25.2}, // nothing left: all in cash
    };
    std::map<std::string, double> balances{{"M001", 59.5}, {"M002", 10}};
    double drawer = 0;
    const QDate firstDay = QDate::currentDate();
    for (const Sale& c : sales) {
        SCOPED_TRACE(testing::Message() << c.member << " way " << int(c.way));
        const int before = WQdb().scalar("select count(*) from wq_sell").toInt();
        prompts->clear();
        auto f = open();
        QString changeShown;
        QObject::connect(f->Et_Change, &QLineEdit::textChanged, f.get(), [&](const QString& t) {
            if (!t.isEmpty())
                changeShown = t;
        });
        sell(*f, c.way, c.cash, c.member, balances[c.member] > 0);
        ASSERT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), before + 1);
        EXPECT_DOUBLE_EQ(WQdb()
                             .scalar("select money_s from wq_sell where order_no=(select max(order_no) "
                                     "from wq_sell)")
                             .toDouble(),
                         25.2);
        if (*c.cash) {
            EXPECT_EQ(changeShown, c.change);
        }
        balances[c.member] -= c.prepaid;
        drawer += c.cashKept;
        for (const auto& [member, left] : balances)
            EXPECT_NEAR(balance(member.c_str()), left, 0.001) << member;
    }

    // M001 brings back a book lent three days ago: a fee of 1.50, 1.00 paid in cash. The fee counts
    // the days from the loan's day to the scan's by the server's clock: both on one day of it.
    {
        std::optional<TBookRentForm> counter;
        test::OnOneDay(
            [] { return core::GetServerDateTime().date(); },
            [&](const QDate&) {
                counter.reset();
                WQdb().execSql("delete from wq_sellmemo where order_no='R1' and ctype='R'");
                WQdb().execSql(
                    "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,"
                    "money_m,money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,'R1',1,1,"
                    "'9787000000001','书1',25.2,25.2,0,1,1,'6',dateadd(-3 day to current_timestamp),30,'R')",
                    {{"s", store_}});
                TBookRentForm& r = counter.emplace();
                test::ShowActive(&r);
                ASSERT_TRUE(test::HasKeyboardSoon(&r));
                r.Et_MemberNo->setFocus();
                test::TypeAndEnter("M001");
                test::TypeAndEnter("9787000000001");
            });
        if (HasFatalFailure())
            return;
        TBookRentForm& r = *counter;
        ASSERT_EQ(r.ST_MoneyS->text(), "1.50");
        r.Et_Cash->setFocus();
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        test::TypeAndEnter("1");
    }
    balances["M001"] -= 0.5;
    drawer += 1;
    for (const auto& [member, left] : balances)
        EXPECT_NEAR(balance(member.c_str()), left, 0.001) << member;
    EXPECT_EQ(WQdb().scalar("select sts from wq_sellmemo where order_no='R1'").toString(), "7");
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sellmemo where order_no='R1'").toDouble(), 1.5);

    // The day the till and the counter worked on; two days when they worked across midnight.
    accounts::SettlementCriteria day;
    day.from = QDateTime(firstDay, QTime(0, 0));
    day.to = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    day.storeNo = store_;
    day.rentStoreNo = store_;
    day.mode = accounts::kModeRetail;
    day.rentMoneyCal = true;
    const std::vector<accounts::SettlementRow> rows = accounts::Settlement(day).Run();
    auto row = [&](const char* name) {
        for (const accounts::SettlementRow& r : rows)
            if (r.className == QString::fromUtf8(name))
                return r.moneyS;
        ADD_FAILURE() << "no row " << name;
        return 0.0;
    };
    EXPECT_NEAR(row("销售"), 4 * 25.2, 0.001);
    EXPECT_NEAR(row("租书租金"), 1.5, 0.001);
    EXPECT_NEAR(row("会员预收款"), -(25.2 + 10 + 25.2 + 0.5), 0.001);
    EXPECT_NEAR(row("合计"), drawer, 0.001) << "the settlement is the cash taken";
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
}
