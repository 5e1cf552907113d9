#include "orders/BookSellForm.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/TypedNumber.h"
#include "orders/SellLinesModel.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace orders;

namespace {

class BookSellFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
    }

    void addBook(int id, const QString& isbn, const QString& name, double price, double discount = 1.0,
                 double inDiscount = 0.6, const QString& busiClass = QStringLiteral("图书"), int pack = 0) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,:n,'',:p,:price,:inp,:d,"
            ":ind,:bc,'',:pack,0)",
            {{"s", store_},
             {"id", id},
             {"isbn", isbn},
             {"n", name},
             {"p", QStringLiteral("人民")},
             {"price", price},
             {"inp", price * inDiscount},
             {"d", discount},
             {"ind", inDiscount},
             {"bc", busiClass},
             {"pack", pack}});
    }
    void addStock(int bookId, int libNo, int quantity) {
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,:l,:q,'A-1')",
            {{"s", store_}, {"b", bookId}, {"l", libNo}, {"q", quantity}});
    }
    void addClient(int id, const QString& name, double discount, const QString& cclass = {},
                   const QString& memberNo = {}) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,cclass,member_no,ibdiscount,sts) "
            "values(:s,:id,'C',:n,'',:c,:m,:d,'0')",
            {{"s", store_}, {"id", id}, {"n", name}, {"c", cclass}, {"m", memberNo}, {"d", discount}});
    }
    std::unique_ptr<TBookSellForm> open(const QString& kind) { return std::make_unique<TBookSellForm>(kind); }
    static void enterCode(TBookSellForm& f, const QString& code) {
        f.CT_ISBN->setText(code);
        f.CT_ISBNKeyPress();
    }
    static void choosePartner(TBookSellForm& f, int id) {
        f.CT_Client_ID->setText(QString::number(id));
        f.CT_Client_IDEnter();
    }
    // Types into a cell of the current line as the grid does (the model posts at once).
    static bool setCell(TBookSellForm& f, const QString& field, const QVariant& value) {
        auto* m = f.LinesModel();
        return m->setData(m->index(f.TQ_BookSInfo.currentRow(), m->columnOfField(field)), value);
    }
    static QList<int> seqNos(TBookSellForm& f) {
        QList<int> out;
        const int field = f.TQ_BookSInfo.fieldIndex("seq_no");
        for (int r = 0; r < f.TQ_BookSInfo.recordCount(); ++r)
            out << f.TQ_BookSInfo.valueAt(r, field).toInt();
        return out;
    }
    // A saved order of the kind with lines (book id, quantity, line sts).
    void saveOrder(const QString& kind, const QString& orderNo, int clientId,
                   const QList<std::tuple<int, int, QString>>& lines) {
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,order_date,mode_id,other_fee,rate,money_s,"
            "money_m,money_no,ctype,cflag,remark) values(:s,:o,:c,current_timestamp,1,0,0,0,0,0,:k,'J','')",
            {{"s", store_}, {"o", orderNo}, {"c", clientId}, {"k", kind}});
        int seq = 0;
        for (const auto& [book, num, sts] : lines)
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,discount,"
                "book_num,money_m,money_s,lib_no,client_id,ctype,sts,tempnumber,originnumber,pack_num) "
                "values(:s,:o,:q,:b,'x','书',10,1,:n,10*:n,10*:n,1,:c,:k,:sts,0,0,0)",
                {{"s", store_},
                 {"o", orderNo},
                 {"q", ++seq},
                 {"b", book},
                 {"n", num},
                 {"c", clientId},
                 {"k", kind},
                 {"sts", sts}});
    }

    QString store_;
};

} // namespace

// A sales window left open when another operator logs in follows the operator logged in now.
TEST_F(BookSellFormTest, DateLimitAndPriceEditingFollowTheOperatorLoggedInNow) {
    core::G().SYS_UPTORDERDAYSEL = "1";
    core::G().Gs_OperatorId = "01"; // holds TIMELIMT_INPUT
    core::G().Gs_OutUpdatePrice = "1";
    auto f = open("S");
    ASSERT_TRUE(f->Ib_TimeLimt_Right);
    ASSERT_FALSE(f->LinesModel()->isFieldReadOnly("price"));
    core::G().Gs_OperatorId = "02";
    core::G().Gs_OutUpdatePrice = "0"; // as his login read it from his rights
    f->OperatorChanged();
    EXPECT_FALSE(f->Ib_TimeLimt_Right);
    EXPECT_TRUE(f->LinesModel()->isFieldReadOnly("price"));
}

TEST_F(BookSellFormTest, EachKindHasItsLook) {
    core::SetConfigValue("DEFMODEIDSELL", "-1");
    core::SetConfigValue("UNINUMQRYLIB", "1");
    struct Case {
        const char* kind;
        const char* caption;
        const char* group;
        const char* toDate;
        bool stockCheck;
        bool red;
        bool emptyPayMode;
    } cases[] = {
        {"S", "批销单", "批销单明细", "结算期限", true, false, true},
        {"C", "销售退货单", "销售退货单明细", "结算期限", false, true, true},
        {"Y", "收订单", "收订单明细", "用书时间", false, false, false},
        {"D", "分发单", "分发单明细", "结算期限", true, false, false},
        {"K", "分发退货单", "分发退货单明细", "结算期限", false, false, false},
    };
    for (const Case& c : cases) {
        const QDate before = QDate::currentDate();
        auto f = open(QLatin1String(c.kind));
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(f->ReadCtype(), QLatin1String(c.kind));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f->GB_Lines->title(), QString::fromUtf8(c.group));
        EXPECT_EQ(f->Lb_ToDate->text(), QString::fromUtf8(c.toDate));
        EXPECT_EQ(!f->cbx_QryLibNum->isHidden(), c.stockCheck);
        EXPECT_EQ(f->cbx_QryLibNum->isChecked(), c.stockCheck);
        EXPECT_EQ(f->CT_Mode->currentText().isEmpty(), c.emptyPayMode);
        const QVariant colour =
            f->LinesModel()->headerData(f->ColumnOf("book_num"), Qt::Horizontal, Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid(), c.red);
        // A new order: no partner, insert mode, save on, print off, conversion hidden.
        EXPECT_EQ(f->Ii_ClientID, 0);
        EXPECT_TRUE(f->CT_Client_ID->text().isEmpty());
        EXPECT_EQ(f->Is_OpType, "insert");
        EXPECT_EQ(f->Is_StoreNo, store_);
        EXPECT_TRUE(f->SaveBtn->isEnabled());
        EXPECT_FALSE(f->PrintBtn->isEnabled());
        EXPECT_TRUE(f->Btn_CovOut->isHidden());
        EXPECT_TRUE(test::DayTakenBetween(f->CT_To_Date->date(), before, QDate::currentDate(), 60));
        // Publisher, name and price can be typed on customer orders only.
        EXPECT_EQ(f->LinesModel()->isFieldReadOnly("book_name"), QLatin1String(c.kind) != u"Y");
    }
}

TEST_F(BookSellFormTest, PartnerEntryTakesDiscountAndBranchStore) {
    // Another store's partner of the id, first: a branch store at another discount there.
    WQdb().execSql(
        "insert into wq_client(store_no,id,ctype,name,name_jp,cclass,member_no,ibdiscount,sts,ff_man) "
        "values('80009',1001,'C','新华书店','','分店','80003',0.5,'0','别人')");
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    addClient(1002, QStringLiteral("二分店"), 0.9, QStringLiteral("分店"), QStringLiteral("80002"));
    auto d = open("D");
    choosePartner(*d, 1002);
    EXPECT_EQ(d->Ii_ClientID, 1002);
    EXPECT_EQ(d->CT_Discount->text(), "0.9");
    EXPECT_EQ(d->Is_SubStoreNo, "80002");
    choosePartner(*d, 1001);
    EXPECT_EQ(d->CT_Discount->text(), "0.75");
    EXPECT_TRUE(d->Is_SubStoreNo.isEmpty());
    EXPECT_TRUE(d->Is_SaleMan.isEmpty());

    core::SetConfigValue("SELLDISCGETINDISC", "1");
    auto s = open("S");
    s->Is_SubStoreNo = "keep";
    choosePartner(*s, 1002);
    EXPECT_EQ(s->CT_Discount->text(), "+0.9");
    EXPECT_EQ(s->Is_SubStoreNo, "keep"); // only distributions know branch stores
    choosePartner(*s, 4711);             // no such partner
    EXPECT_EQ(s->Ii_ClientID, 0);
    EXPECT_TRUE(prompts->sawText("不存在此客户"));
}

TEST_F(BookSellFormTest, LinesKeepTotalsAndNumbersThroughAddEditAndDelete) {
    for (int i = 1; i <= 4; ++i)
        addBook(i, QStringLiteral("97870000000%1").arg(i), QStringLiteral("书%1").arg(i), 10.0 * i);
    addStock(2, 1, 8);
    auto f = open("S");
    f->CT_Discount->setText("0.8");
    for (int i = 1; i <= 4; ++i)
        enterCode(*f, QStringLiteral("97870000000%1").arg(i));
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 4);
    EXPECT_EQ(seqNos(*f), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(f->CurrentField(), "book_num");
    EXPECT_TRUE(f->CT_ISBN->text().isEmpty());

    // Quantities typed into the grid: 1, 2, 3, 4 copies at 10, 20, 30, 40, discount 0.8.
    for (int r = 0; r < 4; ++r) {
        f->TQ_BookSInfo.setCurrentRow(r);
        ASSERT_TRUE(setCell(*f, "book_num", r + 1));
    }
    EXPECT_EQ(f->ST_RecNum->text(), "4");
    EXPECT_EQ(f->ST_BookNum->text(), "10");
    EXPECT_EQ(f->ST_MoneyM->text(), "300.00");
    EXPECT_EQ(f->ST_MoneyS->text(), "240.00");
    EXPECT_EQ(f->ST_DiscountSum->text(), "60.00");
    EXPECT_EQ(f->ST_AveDiscount->text(), "0.80");

    // A discount edit recomputes the line at once.
    f->TQ_BookSInfo.setCurrentRow(3);
    ASSERT_TRUE(setCell(*f, "discount", 0.5));
    EXPECT_DOUBLE_EQ(f->TQ_BookSInfo.asFloat("money_s"), 80.0);
    EXPECT_EQ(f->ST_MoneyS->text(), "192.00");
    // A discount above 1 is refused and marks the post error.
    EXPECT_FALSE(setCell(*f, "discount", 1.5));
    EXPECT_TRUE(f->Ib_PostError);
    f->TQ_BookSInfo.cancel();
    ASSERT_TRUE(setCell(*f, "discount", 0.5));
    EXPECT_FALSE(f->Ib_PostError);
    // An emptied quantity is refused.
    EXPECT_FALSE(setCell(*f, "book_num", QString()));
    EXPECT_EQ(prompts->lastText(), "数量不能为空");
    f->TQ_BookSInfo.cancel();

    // The stock of the current line: book 2 has 8 copies in warehouse 1.
    f->TQ_BookSInfo.setCurrentRow(1);
    EXPECT_EQ(f->ST_LIB->text(), "8");

    // Deleting line 2 of 4 in a new order renumbers the rest.
    prompts->answer(ui::Answer::Yes);
    f->BTN_MDelClick();
    EXPECT_EQ(seqNos(*f), QList<int>({1, 2, 3}));
    EXPECT_EQ(f->ST_RecNum->text(), "3");
    EXPECT_EQ(f->ST_BookNum->text(), "8");
    EXPECT_EQ(f->ST_MoneyM->text(), "260.00");
    EXPECT_EQ(f->ST_MoneyS->text(), "160.00");
    // No: nothing goes.
    prompts->answer(ui::Answer::No);
    f->BTN_MDelClick();
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 3);

    // A new order owes its whole net total; the change is counted from the cash.
    f->SetMoneyNoDisp();
    EXPECT_EQ(f->ST_MoneyNo->text(), "160.00");
    f->Et_Cash->setText("200");
    f->SetMoneyNoDisp();
    EXPECT_EQ(f->Et_Change->text(), "40.00");
}

TEST_F(BookSellFormTest, TheSameBookTwiceIsAsked) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    auto f = open("S");
    enterCode(*f, "9787000000001");
    struct Case {
        ui::Answer answer;
        int lines;
        bool codeCleared; // Cancel clears the code box; Yes leaves it to the lookup
    } cases[] = {{ui::Answer::No, 1, false}, {ui::Answer::Cancel, 1, true}, {ui::Answer::Yes, 2, false}};
    for (const Case& c : cases) {
        prompts->answer(c.answer);
        f->CT_ISBN->setText("9787000000001");
        f->AddMemo(f->TQ_BookSInfo, 0, 0, {}, {}); // the line itself carries the book's columns
        EXPECT_EQ(f->TQ_BookSInfo.recordCount(), c.lines);
        EXPECT_EQ(f->CT_ISBN->text().isEmpty(), c.codeCleared);
        EXPECT_EQ(prompts->lastText(), "已选择了此种书目，再选吗？");
    }
}

TEST_F(BookSellFormTest, AReturnTakesThePartnersLastSaleAndWarnsAboutTooManyCopies) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    saveOrder("S", "S0001", 1001, {{1, 5, "0"}});
    WQdb().execSql("update wq_sellmemo set discount=0.66 where order_no='S0001'");
    auto c = open("C");
    choosePartner(*c, 1001);
    enterCode(*c, "9787000000001");
    ASSERT_EQ(c->TQ_BookSInfo.recordCount(), 1);
    EXPECT_DOUBLE_EQ(c->TQ_BookSInfo.asFloat("discount"), 0.66);
    ASSERT_TRUE(setCell(*c, "book_num", 7));
    c->QuantityColumnLeft("book_num");
    EXPECT_EQ(prompts->lastText(), "注意！退货数量不准确。售：5  退：0  余：5");
}

TEST_F(BookSellFormTest, ConvertedDistributionLinesCannotBeDeleted) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addBook(2, "9787000000002", QStringLiteral("水浒"), 30);
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    saveOrder("D", "D0001", 1001, {{1, 5, "2"}, {2, 3, "0"}});
    auto d = open("D");
    d->OpenSavedOrder("D0001", "update");
    ASSERT_EQ(d->TQ_BookSInfo.recordCount(), 2);
    EXPECT_EQ(d->Ii_ClientID, 1001);
    d->TQ_BookSInfo.setCurrentRow(0);
    EXPECT_TRUE(d->LinesModel()->isFieldReadOnly("book_num")); // converted: its quantity stays
    prompts->answer(ui::Answer::Yes);
    d->BTN_MDelClick();
    EXPECT_EQ(prompts->lastText(), "此条分发单记录为已转，不能删除!");
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 2);
    d->TQ_BookSInfo.setCurrentRow(1);
    EXPECT_FALSE(d->LinesModel()->isFieldReadOnly("book_num"));
    prompts->answer(ui::Answer::Yes);
    d->BTN_MDelClick();
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 1);
    EXPECT_EQ(d->TQ_BookSInfo.deletedCount(), 1);
    EXPECT_EQ(seqNos(*d), QList<int>({1})); // a changed order keeps its numbers
}

TEST_F(BookSellFormTest, BatchEditsChangeEveryLine) {
    for (int i = 1; i <= 3; ++i)
        addBook(i, QStringLiteral("97870000000%1").arg(i), QStringLiteral("书%1").arg(i), 10);
    auto f = open("K");
    for (int i = 1; i <= 3; ++i)
        enterCode(*f, QStringLiteral("97870000000%1").arg(i));
    f->Et_BookNum->setText("4");
    prompts->answer(ui::Answer::Yes);
    f->Et_BookNumEnter();
    EXPECT_EQ(f->ST_BookNum->text(), "12");
    f->Et_BookNum->setText("+2");
    prompts->answer(ui::Answer::Yes);
    f->Et_BookNumEnter();
    EXPECT_EQ(f->ST_BookNum->text(), "18");
    f->Et_BookNum->setText("50%");
    prompts->answer(ui::Answer::Yes);
    f->Et_BookNumEnter();
    EXPECT_EQ(f->ST_BookNum->text(), "9");
    EXPECT_EQ(f->ST_MoneyM->text(), "90.00");

    f->CT_Discount->setText("1.5");
    prompts->answer(ui::Answer::Yes);
    f->CT_DiscountEnter();
    EXPECT_EQ(prompts->lastText(), "折扣不能大于1");
    f->CT_Discount->setText("0.7");
    prompts->answer(ui::Answer::Yes);
    f->CT_DiscountEnter();
    EXPECT_EQ(f->ST_MoneyS->text(), "63.00");
    EXPECT_TRUE(f->Lb_QueryLib); // stock queries are on again

    f->cb_UptType->setCurrentText(QStringLiteral("备注"));
    f->Et_AddMesg->setText(QStringLiteral(" 加急 "));
    prompts->answer(ui::Answer::Yes);
    f->Btn_UptAllClick();
    EXPECT_EQ(prompts->lastText(), "统一修改备注吗？");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f->TQ_BookSInfo.valueAt(r, f->TQ_BookSInfo.fieldIndex("remark")).toString(),
                  QStringLiteral("加急"));
}

TEST_F(BookSellFormTest, FilterConditionsHideLinesAndLookupConditionsAreBound) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addBook(2, "9787000000002", QStringLiteral("水浒传"), 20);
    addBook(3, "9787000000003", QStringLiteral("红岩"), 20);
    auto f = open("S");
    for (int i = 1; i <= 2; ++i)
        enterCode(*f, QStringLiteral("978700000000%1").arg(i));
    // A lookup condition: only books of price 20 are found.
    f->cb_QryItem->setCurrentText(QStringLiteral("单价"));
    f->cb_QrySign->setCurrentText(QStringLiteral("="));
    f->Et_QryStr->setText("20");
    f->Btn_QryAdd->setEnabled(true);
    f->Btn_QryAddClick();
    EXPECT_TRUE(f->Is_QryStr.text.startsWith(" and b.price = :"));
    f->cb_QueryType->setCurrentText(QStringLiteral("名称"));
    f->CT_ISBN->setText(QStringLiteral("红岩"));
    f->CT_ISBNKeyPress();
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 3);
    // Filtering the grid: the condition now hides the line of price 30.
    f->cbx_IsFiltered->setChecked(true);
    f->cbx_IsFilteredClick();
    EXPECT_TRUE(f->Is_QryStr.isEmpty());
    EXPECT_TRUE(f->Grid->isRowHidden(0));
    EXPECT_FALSE(f->Grid->isRowHidden(1));
    // Unticking with conditions asks whether to clear them.
    f->cbx_IsFiltered->setChecked(false);
    prompts->answer(ui::Answer::Yes);
    f->cbx_IsFilteredClick();
    EXPECT_FALSE(f->Grid->isRowHidden(0));
    EXPECT_EQ(f->cb_QryStr->count(), 0);
}

TEST_F(BookSellFormTest, NewOrderStartsAfreshAndTheClipboardGetsTheTotals) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    auto f = open("S");
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 2));
    f->SetClip();
    EXPECT_EQ(QApplication::clipboard()->text(), "总码洋:60.00 总实洋:60.00 总数量:2");
    prompts->answer(ui::Answer::No);
    f->AddBtnClick();
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    prompts->answer(ui::Answer::Yes);
    f->AddBtnClick();
    EXPECT_EQ(f->TQ_BookSInfo.recordCount(), 0);
    EXPECT_EQ(f->windowTitle(), "批销单 (按保存生成单号)") << "the kind's own name, not 销售单";
    EXPECT_EQ(f->ST_MoneyM->text(), "0.00");
}

// A clerk's run with the keyboard only: partner, code and Enter, quantity, next book.
TEST_F(BookSellFormTest, KeyboardRun) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addBook(2, "9787000000002", QStringLiteral("水浒传"), 20);
    addStock(1, 1, 2);
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    auto f = open("S");
    f->show();
    QApplication::setActiveWindow(f.get());
    f->CT_Client_ID->setFocus();

    QTest::keyClicks(f->CT_Client_ID, "1001");
    QTest::keyClick(f->CT_Client_ID, Qt::Key_Return);
    EXPECT_EQ(f->Ii_ClientID, 1001);
    EXPECT_EQ(f->CT_Discount->text(), "0.75");

    f->CT_ISBN->setFocus();
    QTest::keyClicks(f->CT_ISBN, "9787000000001");
    QTest::keyClick(f->CT_ISBN, Qt::Key_Return);
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    EXPECT_TRUE(f->Grid->hasFocus());
    EXPECT_EQ(f->CurrentField(), "book_num");

    // Typing a digit opens the cell; Enter stores it and moves to the discount.
    QTest::keyClicks(f->Grid, "3");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, f->Grid);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f->TQ_BookSInfo.asInteger("book_num"), 3);
    EXPECT_EQ(f->CurrentField(), "discount");
    EXPECT_EQ(prompts->lastText(), "注意!此书库存不够"); // 2 in stock
    EXPECT_EQ(f->ST_MoneyS->text(), "67.50");
    // Enter in the discount goes back to the code (跳转模式).
    QTest::keyClick(f->Grid, Qt::Key_Return);
    EXPECT_TRUE(f->CT_ISBN->hasFocus());

    QTest::keyClicks(f->CT_ISBN, "9787000000002");
    QTest::keyClick(f->CT_ISBN, Qt::Key_Return);
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 2);
    QTest::keyClicks(f->Grid, "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f->ST_BookNum->text(), "5");
    EXPECT_EQ(f->ST_MoneyM->text(), "130.00");
    EXPECT_EQ(f->ST_MoneyS->text(), "97.50");

    // Esc closes; with lines it asks first.
    prompts->answer(ui::Answer::No);
    QTest::keyClick(f->CT_ISBN, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(prompts->lastText(), "确认退出吗？");
}

// An order of another store (opened by the order query after SetStoreNO) finds that store's
// books, shows that store's stock and checks a batch quantity against it.
TEST_F(BookSellFormTest, OneStorePerWindow) {
    const QString other = QStringLiteral("80002");
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,name,price,discount,in_discount,busi_class,cover) "
        "values(:s,7,'9787000000007','他店之书',10,1,0.6,'图书',0)",
        {{"s", other}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,7,1,5)", {{"s", other}});
    auto own = open("S");
    prompts->answer(ui::Answer::No); // not a book of this store: no card either
    enterCode(*own, "9787000000007");
    EXPECT_EQ(own->TQ_BookSInfo.recordCount(), 0);
    EXPECT_EQ(prompts->lastText(), "此书资料库里没有，增加资料吗？");

    prompts->clear();
    auto f = open("S");
    f->SetStoreNO(other);
    enterCode(*f, "9787000000007");
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1);
    EXPECT_EQ(f->TQ_BookSInfo.asString("store_no").trimmed(), other);
    EXPECT_EQ(f->ST_LIB->text(), "5");
    f->LineScrolled();
    EXPECT_EQ(f->ST_LIB->text(), "5");

    // The duplicate check looks at the order's store too.
    prompts->answer(ui::Answer::No);
    enterCode(*f, "9787000000007");
    EXPECT_EQ(prompts->lastText(), "已选择了此种书目，再选吗？");

    // 统一数量 with 检测库存: 8 wanted, 5 in that store; the clerk takes the 5.
    f->cbx_QryLibNum->setChecked(true);
    f->Et_BookNum->setText("8");
    prompts->answer(ui::Answer::Yes);
    prompts->answerInput("5");
    f->Et_BookNumEnter();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("现有库存:5")));
    EXPECT_EQ(f->TQ_BookSInfo.asInteger("book_num"), 5);
    EXPECT_EQ(f->ST_MoneyM->text(), "50.00");
}

// Five hundred books handed over one by one into a shown grid (a stock-query hand-over of a
// large list): the shown grid holds every line and the totals are right at the end. How fast lines
// are added as the order grows is the benchmark's ("Fill a sales window").
TEST_F(BookSellFormTest, FiveHundredLinesIntoAShownGrid) {
    WQdb().startTransaction();
    for (int i = 1; i <= 500; ++i)
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price,discount,in_discount,busi_class,cover) "
            "values(:s,:id,:isbn,:n,10,1,0.6,'图书',0)",
            {{"s", store_}, {"id", i}, {"isbn", QString::number(9787000000000LL + i)}, {"n", "书"}});
    WQdb().commit();
    db::Dataset books;
    books.setSql("select b.*, 0 lib_no, 0 lib from wq_bookinfo b where b.store_no=:s order by b.id");
    books.setParam("s", store_);
    books.open();
    auto f = open("S");
    f->show();
    for (books.first(); !books.eof(); books.next())
        f->AddMemo(books, 2, 0, {}, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(f->Grid->model()->rowCount(), 500);
    EXPECT_EQ(f->ST_RecNum->text(), "500");
    EXPECT_EQ(f->ST_BookNum->text(), "1000");
    EXPECT_EQ(f->ST_MoneyM->text(), "10000.00");
}

// The edit mark that the order query writes when it opens an order for change goes once the
// window is done with the order; an order only looked at keeps whatever marks others hold.
TEST_F(BookSellFormTest, EditMarkGoesWithTheOrderOpenedForChange) {
    core::G().USEORDERINUPTSTS = "1";
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    saveOrder("S", "S0001", 1, {{1, 2, "0"}});
    const QString mark = core::EditingMark("S", "0");
    auto marks = [&] {
        return WQdb()
            .scalar("select count(*) from wq_log where op_type=:t and order_no='S0001'", {{"t", mark}})
            .toInt();
    };
    core::WriteOpLog(mark, "S0001");
    ASSERT_EQ(marks(), 1);

    auto view = open("S");
    view->OpenSavedOrder("S0001", "view");
    EXPECT_FALSE(view->SaveBtn->isEnabled());
    EXPECT_FALSE(view->CT_ISBN->isEnabled());
    prompts->answer(ui::Answer::Yes);
    view->close();
    EXPECT_EQ(prompts->lastText(), "确认退出吗？");
    EXPECT_EQ(marks(), 1);

    auto change = open("S");
    change->OpenSavedOrder("S0001", "update");
    EXPECT_EQ(change->windowTitle(), "批销单 单号：S0001");
    EXPECT_EQ(change->ST_MoneyM->text(), "20.00");
    // A fully paid order that now asks for more owes only the difference.
    WQdb().execSql("update wq_sell set money_s=20, money_no=0 where order_no='S0001'");
    change->TQ_BookSell.refresh();
    ASSERT_TRUE(setCell(*change, "book_num", 3));
    change->SetMoneyNoDisp();
    EXPECT_EQ(change->ST_MoneyNo->text(), "10.00");
    prompts->answer(ui::Answer::Yes);
    change->AddBtnClick();
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(change->Is_OpType, "insert");
}

// A saved order shows its own partner, discount, fee and lines, whatever the partner's discount is
// now and whatever another store holds under the order's number and the partner's id.
TEST_F(BookSellFormTest, ASavedOrderShowsItsOwnDiscountAndFee) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price) "
                   "values('80009',1,'9787000000001','红楼梦','他店社',30)");
    WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,cclass,ff_man,ibdiscount,sts) "
                   "values('80009',7,'C','他店客户','','他店类','他店业务员',1,'0')");
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,client_id,order_date,mode_id,other_fee,rate,money_s,"
        "money_m,money_no,ctype,cflag,remark,discount) "
        "values('80009','S0007',7,current_timestamp,1,9,0,50,50,0,'S','J','',0.9)");
    addClient(7, QStringLiteral("书店甲"), 0.75);
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,discount,"
                   "book_num,money_m,money_s,lib_no,client_id,ctype,sts,tempnumber,originnumber,pack_num) "
                   "values('80009','S0007',1,1,'x','书',10,1,5,50,50,1,7,'S','0',0,0,0)");
    saveOrder("S", "S0007", 7, {{1, 2, "0"}});
    WQdb().execSql("update wq_sell set discount=0.6 where store_no=:s and order_no='S0007'", {{"s", store_}});
    auto f = open("S");
    f->OpenSavedOrder("S0007", "update");
    EXPECT_EQ(f->CT_Client_Name->currentText(), "7-书店甲");
    EXPECT_EQ(f->Is_SaleMan, "");
    EXPECT_EQ(f->Is_Cclass, "");
    ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 1) << "another store's line of the number was loaded";
    EXPECT_EQ(f->TQ_BookSInfo.asInteger("book_num"), 2);
    EXPECT_EQ(f->CT_Discount->text(), "0.60");
    EXPECT_EQ(f->Et_OtherFee->text(), "") << "no fee";
    WQdb().execSql("update wq_sell set discount=0.625,other_fee=3.5 where store_no=:s and order_no='S0007'",
                   {{"s", store_}});
    auto g = open("S");
    g->OpenSavedOrder("S0007", "update");
    EXPECT_EQ(g->CT_Discount->text(), "0.625");
    EXPECT_EQ(g->Et_OtherFee->text(), "3.50");
}

// The clerk's keys go wherever the keyboard focus is, as on a real keyboard, and the stock warning
// is a real box closed with Enter. After code, quantity and Enter the discount is current; a
// further Enter goes back to the code with 跳转模式 ticked, and to the quantity of the next line
// without it.
TEST_F(BookSellFormTest, EnterAfterTheDiscountMovesOn) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addBook(2, "9787000000002", QStringLiteral("水浒传"), 20);
    addStock(1, 1, 2);
    addStock(2, 1, 20);
    auto scripted = ui::setPromptService(nullptr); // the program's own boxes
    auto type = [](const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); };
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    for (const bool jump : {true, false}) {
        SCOPED_TRACE(jump);
        auto f = open("S");
        f->show();
        QApplication::setActiveWindow(f.get());
        f->cbx_jump->setChecked(jump);
        f->CT_ISBN->setFocus();
        for (const char* code : {"9787000000001", "9787000000002"}) {
            type(code);
            enter();
            EXPECT_EQ(f->Grid->hasFocus(), jump) << "跳转模式 takes the grid to the quantity";
            f->CT_ISBN->setFocus();
        }
        ASSERT_EQ(f->TQ_BookSInfo.recordCount(), 2);
        f->TQ_BookSInfo.first();
        f->SelectColumn("book_num");
        f->Grid->setFocus();
        type("3");
        QString warning;
        EXPECT_TRUE(test::DriveModal<QMessageBox>(enter, [&](QMessageBox& box) {
            warning = box.text();
            QTest::keyClick(&box, Qt::Key_Return);
        }));
        EXPECT_EQ(warning, "注意!此书库存不够"); // 2 in stock
        QCoreApplication::processEvents();
        EXPECT_EQ(f->TQ_BookSInfo.asInteger("book_num"), 3);
        EXPECT_TRUE(f->Grid->hasFocus());
        EXPECT_EQ(f->CurrentField(), "discount");
        enter();
        if (jump) {
            EXPECT_TRUE(f->CT_ISBN->hasFocus()) << "跳转模式: back to the code for the next book";
        } else {
            EXPECT_TRUE(f->Grid->hasFocus());
            EXPECT_EQ(f->TQ_BookSInfo.recNo(), 2);
            EXPECT_EQ(f->CurrentField(), "book_num");
        }
    }
    ui::setPromptService(std::move(scripted));
}

// After a save the stock figure beside the code shows the current line's stock as the save left
// it; a new order shows 0.
TEST_F(BookSellFormTest, StockFigureFollowsTheSave) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    addStock(1, 1, 20);
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    core::SetConfigValue("PRNSELLAUTO", "1");
    core::G().PRN_ORDERTYPE = 0; // the print step only says so: the saved order stays shown
    auto f = open("S");
    choosePartner(*f, 1001);
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 3));
    EXPECT_TRUE(f->ST_LIB->text().startsWith("20")) << f->ST_LIB->text().toStdString();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    f->SaveBtnClick();
    ASSERT_TRUE(prompts->sawText("成功保存记录"));
    EXPECT_TRUE(f->ST_LIB->text().startsWith("17")) << f->ST_LIB->text().toStdString();
    f->NewOrder();
    EXPECT_EQ(f->ST_LIB->text(), "0");
}

// Numbers that are not numbers, typed into a sale line: each is refused naming its column and the
// line keeps its value; a quantity that would take the stock past what its column holds is
// refused by the save in the clerk's words, with nothing written.
TEST_F(BookSellFormTest, HostileNumbersInLinesNeverReachAStoredRow) {
    addBook(1, "9787000000001", QStringLiteral("红楼梦"), 30);
    // A stock so far below zero that the largest quantity a line takes leaves what the column holds.
    addStock(1, 1, -2147000000);
    addClient(1001, QStringLiteral("新华书店"), 0.75);
    auto f = open("S");
    choosePartner(*f, 1001);
    enterCode(*f, "9787000000001");
    ASSERT_TRUE(setCell(*f, "book_num", 3));
    ASSERT_TRUE(setCell(*f, "discount", 0.5));

    const struct {
        const char* field;
        const char* caption;
        QStringList refused;
    } columns[] = {
        {"price", "单价", {"nan", "inf", "-inf", "infinity", "abc", "1,5", "1e400"}},
        {"discount", "折扣", {"nan", "NaN", "inf", "-inf", "abc", "1,5"}},
        {"book_num",
         "数量",
         {"nan", "inf", "9787000000001", "99999999999", "2147483648", "1000000", "-1000000", "1e20", "abc",
          "1,5", "2.5"}},
    };
    for (const auto& c : columns) {
        const QVariant before = f->TQ_BookSInfo.value(c.field);
        for (const QString& text : c.refused) {
            SCOPED_TRACE(std::string(c.field) + " " + text.toStdString());
            try {
                setCell(*f, c.field, text);
                ADD_FAILURE() << "accepted";
            } catch (const db::TypedNumberError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("“%1”").arg(QString::fromUtf8(c.caption))))
                    << e.text().toStdString();
            }
            EXPECT_EQ(f->TQ_BookSInfo.value(c.field), before);
            EXPECT_EQ(f->TQ_BookSInfo.state(), db::Dataset::State::Browse);
        }
    }
    EXPECT_DOUBLE_EQ(f->TQ_BookSInfo.asFloat("money_s"), 45.0) << "3 at 30, discount 0.5";

    // The largest quantity a line takes is taken, but the stock cannot lose it.
    ASSERT_TRUE(setCell(*f, "book_num", "999999"));
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    QString refusal;
    try {
        f->SaveBtnClick();
    } catch (const db::DbError& e) {
        refusal = e.text();
    }
    if (refusal.isEmpty())
        refusal = prompts->lastText();
    EXPECT_TRUE(refusal.startsWith("库存数量超出范围")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("红楼梦")) << refusal.toStdString();
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 0);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sellmemo").toInt(), 0);
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1").toInt(), -2147000000);

    // Put right, the same window saves.
    ASSERT_TRUE(setCell(*f, "book_num", 3));
    prompts->answer(ui::Answer::Yes);
    prompts->answer(ui::Answer::Ok); // 成功保存记录
    f->SaveBtnClick();
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1").toInt(), -2147000003);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_s from wq_sellmemo").toDouble(), 45.0);
}

// With several warehouses the warehouse list holds this store's own, not another store's.
TEST_F(BookSellFormTest, TheWarehouseListHoldsThisStoresWarehousesOnly) {
    WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name) values('80009',7,'他店仓')");
    WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name) values(:s,7,'本店仓')", {{"s", store_}});
    const int libCount = core::G().Gi_LibCnt;
    core::G().Gi_LibCnt = 2;
    auto f = open("S");
    core::G().Gi_LibCnt = libCount;
    EXPECT_GE(f->cb_LibList->findText("本店仓"), 0);
    EXPECT_EQ(f->cb_LibList->findText("他店仓"), -1);
}
