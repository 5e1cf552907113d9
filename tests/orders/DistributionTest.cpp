#include "core/Period.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/DistGenerate.h"
#include "orders/FM_DisbtBook.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/ModalDriver.h"
#include "support/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace orders;

namespace {

class DistributionTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        db().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values(:s,101,'9787000000001','S101','红楼梦','',"
            "'人民',50,30,1,0.6,'图书','',10,0)",
            {{"s", store_}});
        addPartner(7, "P", "新华书店");
        db().execSql("update wq_client set ibdiscount=0.6 where store_no=:s and id=7", {{"s", store_}});
        addPartner(11, "C", "甲书店");
        addPartner(12, "C", "乙学校");
        addPartner(13, "C", "会员丙", "M13");
        addPartner(14, "C", "东城分店", "B1", "分店");
        // the branch store's own stock of the title in its warehouse 1
        db().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,sts,trans_flag) values('B1',101,1,7,'0','0')");
        addCustomerOrder("Y1", 11, 3, "张三");
        addCustomerOrder("Y2", 12, 2, "李四");
        // the branch store's report order of the same number and line, written first
        db().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                     "book_num,discount,client_id,ctype,sts,sts_time) values('B1','X1',1,101,'9787000000001',"
                     "'红楼梦','人民',50,10,0.6,7,'X','0',current_timestamp)");
        db().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,sts,order_date,sts_time) "
                     "values(:s,'X1',7,'X','0',current_timestamp,current_timestamp)",
                     {{"s", store_}});
        db().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                     "book_num,discount,client_id,ctype,sts,sts_time) values(:s,'X1',1,101,'9787000000001',"
                     "'红楼梦','人民',50,10,0.6,7,'X','0',current_timestamp)",
                     {{"s", store_}});
    }
    db::Connection& db() { return core::MainDb(); }
    int count(const QString& sql, const QVariantMap& p = {}) { return db().scalar(sql, p).toInt(); }
    QVariant value(const QString& sql) { return db().scalar(sql, {{"s", store_}}); }

    void addPartner(int id, const char* ctype, const char* name, const char* memberNo = "",
                    const char* cclass = "") {
        db().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts,member_no,"
            "cclass) values(:s,:id,:c,:n,'',1,0,'0',:m,:cc)",
            {{"s", store_}, {"id", id}, {"c", ctype}, {"n", name}, {"m", memberNo}, {"cc", cclass}});
    }
    void addCustomerOrder(const char* orderNo, int client, int qty, const char* salesman, int book = 101) {
        db().execSql(
            "insert into wq_sell(store_no,order_no,client_id,ctype,sts,salesman,order_date,sts_time) "
            "values(:s,:o,:c,'Y','0',:m,current_timestamp,current_timestamp)",
            {{"s", store_}, {"o", orderNo}, {"c", client}, {"m", salesman}});
        db().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
            "book_num,discount,client_id,ctype,sts,sts_time,remark) select :s,:o,1,id,isbn,name,'人民',50,"
            ":q,0.9,:c,'Y','0',current_timestamp,'急' from wq_bookinfo where store_no=:s and id=:b",
            {{"s", store_}, {"o", orderNo}, {"q", qty}, {"c", client}, {"b", book}});
    }
    void addBook(int id, const char* isbn, const char* name) {
        db().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,'',:n,'','人民',50,30,1,0.6,"
            "'图书','',10,0)",
            {{"s", store_}, {"id", id}, {"isbn", isbn}, {"n", name}});
    }
    // Another title with its customer order of 2 copies for 乙学校 (Y3) and its purchase-order line
    // (X2), both listed by no receiver list of 红楼梦.
    void addOtherBook() {
        addBook(102, "9787000000002", "红岩");
        addCustomerOrder("Y3", 12, 2, "李四", 102);
        db().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                     "book_num,discount,client_id,ctype,sts,sts_time) values(:s,'X2',1,102,'9787000000002',"
                     "'红岩','人民',50,10,0.6,7,'X','0',current_timestamp)",
                     {{"s", store_}});
    }
    // The customer-order lines the receiver list shows, by order number.
    static QStringList receiverOrders(TFM_DisbtBook& d) {
        QStringList out;
        for (int r = 0; r < d.TQ_Lib.recordCount(); ++r)
            out << d.TQ_Lib.valueAt(r, d.TQ_Lib.fieldIndex("order_no")).toString().trimmed();
        out.sort();
        return out;
    }
    int yOutstanding(const char* orderNo) {
        return count("select book_num from wq_sellmemo where store_no=:s and order_no=:o and seq_no=1",
                     {{"s", store_}, {"o", orderNo}});
    }
    int stock() {
        return count("select lib from wq_libup where store_no=:s and book_id=101 and lib_no=1",
                     {{"s", store_}});
    }
    int xOutstanding() {
        return value("select book_num from wq_loadmemo where store_no=:s and order_no='X1'").toInt();
    }

    // A new stock-in of 5 copies of the title from the supplier, its distribution window open.
    QPointer<TFM_DisbtBook> openDistribution(TBookInForm& f, int qty = 5,
                                             const char* code = "9787000000001") {
        f.CT_Client_ID->setText("7");
        f.CT_Client_IDEnter();
        f.CT_ISBN->setText(QLatin1String(code));
        f.CT_ISBNKeyPress();
        auto* m = f.LinesModel();
        EXPECT_TRUE(m->setData(m->index(0, m->columnOfField("book_num")), qty));
        f.Btn_DistClick();
        return f.IFM_DisbtBook;
    }
    // Whether the window has gone (it frees itself once closed).
    static bool gone(const QPointer<TFM_DisbtBook>& d) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.isNull();
    }
    // The stock-in dropped and the window closed, its allotted lines left.
    void leave(TBookInForm& f, const QPointer<TFM_DisbtBook>& d) {
        f.TQ_BookInInfo.cancelUpdates();
        if (d->HasPending())
            prompts->answer(ui::Answer::Yes); // 注意!有已分记录,确认退出吗？
        d->btn_QuitClick();
        EXPECT_TRUE(gone(d));
    }
    static void chooseType(TFM_DisbtBook& d, const QString& type) {
        d.cb_DistType->setCurrentIndex(d.cb_DistType->findText(type));
        d.cb_DistTypeClick();
    }
    // The window shown with the keyboard, and the cell under it the last receiver's 数量, where a
    // scanner's code lands once the window opens.
    static void focusLastReceiversCount(TFM_DisbtBook& d) {
        test::ShowActive(&d);
        ASSERT_TRUE(test::HasKeyboardSoon(&d));
        auto* receivers = qobject_cast<db::DatasetModel*>(d.DBGrid1->model());
        ASSERT_NE(receivers, nullptr);
        d.DBGrid1->setFocus();
        d.DBGrid1->setCurrentIndex(
            receivers->index(d.TQ_Lib.recordCount() - 1, receivers->columnOfField("book_num")));
    }
    static void setQty(TFM_DisbtBook& d, const QString& name, int qty) {
        ASSERT_TRUE(d.TQ_Lib.locate("client_name", name)) << name.toStdString();
        d.TQ_Lib.setValue("book_num", qty);
        d.TQ_Lib.post();
    }
    static QStringList receivers(TFM_DisbtBook& d) {
        QStringList out;
        for (int r = 0; r < d.TQ_Lib.recordCount(); ++r)
            out << d.TQ_Lib.valueAt(r, d.TQ_Lib.fieldIndex("client_name")).toString().trimmed() + u'=' +
                       d.TQ_Lib.valueAt(r, d.TQ_Lib.fieldIndex("book_num")).toString();
        out.sort();
        return out;
    }
    static QStringList allotted(TFM_DisbtBook& d) {
        QStringList out;
        const db::Dataset& a = d.TQ_BookSInfo;
        for (int r = 0; r < a.recordCount(); ++r)
            out << QStringLiteral("%1:%2 d%3 lib%4 %5")
                       .arg(a.valueAt(r, a.fieldIndex("client_id")).toInt())
                       .arg(a.valueAt(r, a.fieldIndex("book_num")).toInt())
                       .arg(a.valueAt(r, a.fieldIndex("discount")).toDouble())
                       .arg(a.valueAt(r, a.fieldIndex("lib_no")).toInt())
                       .arg(a.valueAt(r, a.fieldIndex("order_no")).toString().trimmed());
        return out;
    }

    QString store_;
};

// The boxes that need 系统设置 follow the operator logged in now when the purchase window hears of
// a new login.
TEST_F(DistributionTest, SettingBoxesFollowTheOperatorLoggedInNow) {
    core::SetConfigValue("DISTCRESELLLOCK", "1");
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f); // "01" holds every right
    ASSERT_TRUE(d);
    const auto offered = [&] {
        return QList<bool>{d->cbx_DistType->isEnabled(), d->cbx_SelRemark->isEnabled(),
                           d->cbx_SelDiscount->isEnabled()};
    };
    EXPECT_EQ(offered(), (QList<bool>{true, true, true}));
    core::G().Gs_OperatorId = "02"; // no rights at all
    f.OperatorChanged();
    EXPECT_EQ(offered(), (QList<bool>{false, false, false}));
    core::G().Gs_OperatorId = "01";
    f.OperatorChanged();
    EXPECT_EQ(offered(), (QList<bool>{true, true, true}));
}

// Each receiver type lists its receivers, and allotting turns the typed quantities into lines:
// customer orders keep their order, discount and the purchase line's warehouse; plain customers
// get discount 1 (a branch store the purchase discount with "折扣"), the default warehouse, and
// the own company (id 2) counts in the total but gets no line.
TEST_F(DistributionTest, AllotsAmongTheReceiversOfEachType) {
    struct Case {
        const char* type;
        QStringList listed; // name=starting quantity
        QList<std::pair<const char*, int>> typed;
        bool discountBox;
        QStringList lines;
        int reductions;
    } cases[] = {
        {"收订客户", {"乙学校=2", "甲书店=3"}, {}, false, {"12:2 d0.9 lib1 Y2", "11:3 d0.9 lib1 Y1"}, 2},
        {"全部客户",
         {"东城分店=0", "乙学校=0", "会员丙=0", "本店=0", "甲书店=0"},
         {{"本店", 1}, {"会员丙", 4}},
         false,
         {"13:4 d1 lib1 "},
         0},
        {"会员客户", {"东城分店=0", "会员丙=0", "本店=0"}, {{"会员丙", 5}}, true, {"13:5 d1 lib1 "}, 0},
        {"分店客户", {"东城分店=0", "本店=0"}, {{"东城分店", 5}}, true, {"14:5 d0.6 lib1 "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Et_BookName->text(), "红楼梦");
        EXPECT_EQ(d->Et_Number->text(), "5");
        chooseType(*d, c.type);
        EXPECT_EQ(receivers(*d), c.listed);
        EXPECT_EQ(d->cbx_SelDiscount->isHidden(), QString(c.type) != u"分店客户"); // 折扣 only for branches
        for (const auto& [name, qty] : c.typed)
            setQty(*d, name, qty);
        d->cbx_SelDiscount->setChecked(c.discountBox);
        d->Btn_ReciveClick();
        EXPECT_EQ(allotted(*d), c.lines);
        EXPECT_EQ(d->TQ_BaoList.recordCount(), c.reductions);
        EXPECT_EQ(d->NoDistNum(), 0);
        if (QString(c.type) == u"分店客户") {
            ASSERT_TRUE(d->TQ_Lib.locate("client_name", "东城分店"));
            EXPECT_EQ(d->TQ_Lib.asInteger("lib"), 7); // the branch's warehouse 1
        }
        f.TQ_BookInInfo.cancelUpdates();
    }
}

// Enter in a receiver's 数量 writes the figure first: one the cell refuses (a code scanned there) is
// told and allots nothing, though Enter on the last receiver allots; the corrected figure does.
TEST_F(DistributionTest, ARefusedReceiverQuantityAllotsNothing) {
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f);
    ASSERT_TRUE(d);
    chooseType(*d, "收订客户");
    test::ShowActive(d);
    ASSERT_TRUE(test::HasKeyboardSoon(d));
    const int last = d->TQ_Lib.recordCount() - 1;
    const int kept = d->TQ_Lib.valueAt(last, d->TQ_Lib.fieldIndex("book_num")).toInt();
    auto* receivers = qobject_cast<db::DatasetModel*>(d->DBGrid1->model());
    ASSERT_NE(receivers, nullptr);
    d->DBGrid1->setFocus();
    d->DBGrid1->setCurrentIndex(receivers->index(last, receivers->columnOfField("book_num")));
    const QString refusal = QStringLiteral("“数量”的值“978702003”超出范围（-999999 至 999999）");
    test::TypeAndEnter("978702003");
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->sawText(refusal); }))
        << prompts->texts().join(u'|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 0) << "the refused Enter allotted the figure kept";
    EXPECT_FALSE(prompts->sawText("分发数量与待分数不符!"));
    EXPECT_EQ(d->TQ_Lib.valueAt(last, d->TQ_Lib.fieldIndex("book_num")).toInt(), kept);
    test::TypeAndEnter(QByteArray::number(kept).constData());
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->TQ_BookSInfo.recordCount() == 2; }));
    f.TQ_BookInInfo.cancelUpdates();
    prompts->answer(ui::Answer::Yes); // 注意!有已分记录,确认退出吗？
    d->btn_QuitClick();
    EXPECT_TRUE(gone(d));
}

// A code of another title scanned into the receiver grid (the grid has the keyboard once the window
// opens) runs no query: the window says so and keeps its title's receivers, and the clerk's Enter
// after it allots nothing against the other title's customer order.
TEST_F(DistributionTest, AScanOfAnotherTitleIntoTheReceiversAllotsNothingAgainstItsOrder) {
    addOtherBook();
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 2); // as many as 红岩's order holds
    ASSERT_TRUE(d);
    chooseType(*d, "收订客户");
    ASSERT_NO_FATAL_FAILURE(focusLastReceiversCount(*d));
    test::TypeAndEnter("9787000000002");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return prompts->sawText("扫描的书号 9787000000002 不是正在分发的《红楼梦》，没有检索。");
    })) << prompts->texts().join(u'|').toStdString();
    test::PressKey(Qt::Key_Return); // the clerk's Enter on the last receiver: &S选->
    QCoreApplication::processEvents();
    EXPECT_EQ(receiverOrders(*d), (QStringList{"Y1", "Y2"}));
    EXPECT_EQ(d->Et_QryIsbn->text(), QString());
    EXPECT_FALSE(allotted(*d).join(u'|').contains("Y3")) << allotted(*d).join(u'|').toStdString();
    EXPECT_TRUE(prompts->sawText("分发数量与待分数不符!"));
    leave(f, d);
}

// The clerk's own queries may list customer-order lines of other titles (an ISBN typed into the
// query box, a title's word matching several): an order taken under another title record of the
// same book. Such a line gets the window's copies only after a question naming both titles, by
// &S选->, by Enter on the last receiver or by &D选择报订: No allots nothing, Yes allots it as a line of
// the window's title that serves that order line, and its purchase-order line is lowered.
TEST_F(DistributionTest, ACustomerOrderLineOfAnotherTitleIsAllottedOnlyAfterTheClerksYes) {
    addOtherBook();
    const QString question = QStringLiteral("收订单 Y3 第 1 条是《红岩》，把《红楼梦》分给它吗？");
    const std::pair<const char*, std::function<void(TFM_DisbtBook&)>> ways[] = {
        {"&S选->", [](TFM_DisbtBook& d) { d.Btn_Recive->click(); }},
        {"Enter",
         [](TFM_DisbtBook& d) {
             auto* receivers = qobject_cast<db::DatasetModel*>(d.DBGrid1->model());
             d.DBGrid1->setFocus();
             d.DBGrid1->setCurrentIndex(receivers->index(0, receivers->columnOfField("book_num")));
             test::PressKey(Qt::Key_Return);
         }},
        {"&D选择报订", [](TFM_DisbtBook& d) { d.Btn_SelBao->click(); }}};
    for (const auto& [way, allot] : ways) {
        for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
            const bool yes = answer == ui::Answer::Yes;
            SCOPED_TRACE(std::string(way) + (yes ? " Yes" : " No"));
            TBookInForm f(QStringLiteral("I"));
            QPointer<TFM_DisbtBook> d = openDistribution(f, 2);
            ASSERT_TRUE(d);
            chooseType(*d, "收订客户");
            test::ShowActive(d);
            ASSERT_TRUE(test::HasKeyboardSoon(d));
            d->Et_QryIsbn->setFocus();
            test::TypeAndEnter("9787000000002"); // typed (or scanned) into the query box itself: the query
            ASSERT_EQ(receiverOrders(*d), QStringList{"Y3"});
            ASSERT_GT(d->TQ_OrderList.recordCount(), 0) << "红岩's purchase-order line";
            prompts->clear();
            prompts->answer(answer);
            allot(*d);
            EXPECT_EQ(prompts->texts(), QStringList{question});
            const bool allots = yes && way != std::string("&D选择报订");
            EXPECT_EQ(allotted(*d), allots ? QStringList{"12:2 d0.9 lib1 Y3"} : QStringList());
            EXPECT_EQ(d->NoDistNum(), allots ? 0 : 2);
            if (allots) {
                EXPECT_EQ(d->TQ_BookSInfo.asInteger("book_id"), 101);
                EXPECT_EQ(d->TQ_BookSInfo.asString("book_name"), "红楼梦");
                EXPECT_EQ(d->TQ_BookSInfo.asInteger("y_book_id"), 102) << "the title the order line orders";
            }
            ASSERT_EQ(d->TQ_BaoList.recordCount(), yes ? 1 : 0);
            if (yes) {
                EXPECT_EQ(d->TQ_BaoList.asString("order_no").trimmed(), "X2");
                EXPECT_EQ(d->TQ_BaoList.asInteger("book_id"), 102) << "the purchase-order line's own title";
                EXPECT_EQ(d->TQ_BaoList.asInteger("book_num"), 2);
            }
            leave(f, d);
        }
    }

    // 红 matches both titles: 7 copies against 3 + 2 of 红楼梦 and 2 of 红岩. The question comes for
    // 红岩's line alone; No allots none of the three, Yes all of them.
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        const bool yes = answer == ui::Answer::Yes;
        SCOPED_TRACE(yes ? "红 Yes" : "红 No");
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f, 7);
        ASSERT_TRUE(d);
        chooseType(*d, "收订客户");
        d->cbQryType->setCurrentText("书名");
        d->Et_QryBookName->setText("红");
        d->Btn_QueryClick();
        ASSERT_EQ(receiverOrders(*d), (QStringList{"Y1", "Y2", "Y3"}));
        prompts->clear();
        prompts->answer(answer);
        d->Btn_ReciveClick();
        EXPECT_EQ(prompts->texts(), QStringList{question});
        if (!yes) {
            EXPECT_EQ(d->TQ_Lib.asString("order_no").trimmed(), "Y3") << "the question stood on its line";
        }
        QStringList lines = allotted(*d);
        lines.sort();
        const QStringList all{"11:3 d0.9 lib1 Y1", "12:2 d0.9 lib1 Y2", "12:2 d0.9 lib1 Y3"};
        EXPECT_EQ(lines, yes ? all : QStringList());
        leave(f, d);
    }
}

// A line of another title allotted after the clerk's Yes is served as the window's own, generated from
// the window or with the stock-in's save: its customer-order line is lowered and its order closed, its
// purchase-order line lowered, the new order's line is of the window's title and says which order it
// serves, and the window's title leaves the stock. The branch store's lines of the same numbers, written
// first, and the title's own customer orders are untouched.
TEST_F(DistributionTest, ALineOfAnotherTitleAllottedAfterYesIsServed) {
    db().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,book_num,"
        "discount,client_id,ctype,sts,sts_time) values('B1','Y3',1,102,'9787000000002','红岩','人民',"
        "50,2,0.9,12,'Y','0',current_timestamp)");
    db().execSql("insert into wq_loadmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,"
                 "book_num,discount,client_id,ctype,sts,sts_time) values('B1','X2',1,102,'9787000000002',"
                 "'红岩','人民',50,10,0.6,7,'X','0',current_timestamp)");
    addOtherBook();                             // Y3 and X2 of 红岩
    addCustomerOrder("Y5", 11, 2, "张三", 102); // a second order of 红岩
    const struct {
        const char* way;
        const char* order;
        const char* other; // the other 红岩 order, left out while it is listed
        int stockChange;   // the stock-in brings its copies
        std::function<void(TBookInForm&, TFM_DisbtBook&)> save;
    } cases[] = {
        {"&C生成分发单", "Y3", "Y5", -2,
         [this](TBookInForm&, TFM_DisbtBook& d) {
             prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
             prompts->answer(ui::Answer::No);  // 打印分发列表吗？
             d.Btn_SaveClick();
         }},
        {"the stock-in's save", "Y5", "Y3", 0,
         [this](TBookInForm& f, TFM_DisbtBook&) {
             f.CT_Mode->setCurrentIndex(f.CT_Mode->findText("挂帐"));
             prompts->answer(ui::Answer::Yes); // 确认保存吗？
             prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
             prompts->answer(ui::Answer::No);  // 打印分发列表吗？
             f.SaveBtnClick();
         }},
    };
    int xLeft = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f, 2);
        ASSERT_TRUE(d);
        chooseType(*d, "收订客户");
        d->cbQryType->setCurrentText("书名");
        d->Et_QryBookName->setText("红岩");
        d->Btn_QueryClick();
        if (d->TQ_Lib.locate("order_no", QLatin1String(c.other))) { // not yet served
            d->TQ_Lib.setValue("book_num", 0);
            d->TQ_Lib.post();
        }
        ASSERT_TRUE(d->TQ_Lib.locate("order_no", QLatin1String(c.order)));
        prompts->answer(ui::Answer::Yes); // 收订单 … 是《红岩》，把《红楼梦》分给它吗？
        d->Btn_ReciveClick();
        ASSERT_EQ(d->TQ_BookSInfo.recordCount(), 1) << prompts->texts().join(u'|').toStdString();
        const int before = stock();
        c.save(f, *d);
        EXPECT_TRUE(gone(d)) << prompts->texts().join(u'|').toStdString();
        xLeft -= 2;
        EXPECT_EQ(yOutstanding(c.order), 0);
        EXPECT_EQ(
            value(QStringLiteral("select sts from wq_sell where store_no=:s and order_no='%1'").arg(c.order))
                .toString()
                .trimmed(),
            "2");
        EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='D' and resp_no=:o and "
                        "originnumber=1 and book_id=101 and book_num=2",
                        {{"s", store_}, {"o", c.order}}),
                  1);
        EXPECT_EQ(value("select book_num from wq_loadmemo where store_no=:s and order_no='X2'").toInt(),
                  xLeft);
        EXPECT_EQ(stock(), before + c.stockChange);
        EXPECT_EQ(yOutstanding("Y1"), 3);
        EXPECT_EQ(yOutstanding("Y2"), 2);
        EXPECT_EQ(count("select book_num from wq_sellmemo where store_no='B1' and order_no='Y3'"), 2);
        EXPECT_EQ(count("select book_num from wq_loadmemo where store_no='B1' and order_no='X2'"), 10);
        EXPECT_EQ(count("select book_num from wq_loadmemo where store_no='B1' and order_no='X1'"), 10);
    }
    EXPECT_EQ(yOutstanding("Y3"), 0);
    EXPECT_EQ(yOutstanding("Y5"), 0);
}

// One allotment of a receiver row lowers its purchase-order line once, by the count allotted, whichever
// way the clerk gets there: &D选择报订 before or after &S选-> or Enter on the last receiver, chosen twice,
// the count changed between, the allotted line's 数量 typed anew, the allotment taken back and made
// again, or the row allotted again after its count changed. The question about another title is asked
// once for the row while its reduction or allotment stands; taken back, it is asked anew. A reduction
// chosen for one row is no other row's. Generated, the purchase-order line holds what it held less what
// was allotted; the branch store's line of the same number, written first, keeps its 10.
// A reduction the clerk chose (&D选择报订) stays until he deletes it: taking its allotment back leaves
// it, and the receiver's next allotment takes it, with 修改报订单 ticked or not; one 修改报订单 added
// goes with its allotment. A customer-order line without an order number is a receiver like any.
TEST_F(DistributionTest, OneAllotmentOfAReceiverLowersItsPurchaseOrderLineOnceAndAsksOnce) {
    addOtherBook(); // 乙学校's Y3 of 红岩 (2 copies), its purchase-order line X2 (10)
    // 会员丙's customer-order line of 红楼梦 that carries no order number; listed only where a case
    // gives it copies.
    addCustomerOrder("", 13, 0, "王五");
    enum class Receivers { Title, OtherTitle, NoOrderNumber };
    using Step = std::function<void(TFM_DisbtBook&)>;
    const Step choose = [](TFM_DisbtBook& d) { d.Btn_SelBao->click(); };
    const Step allot = [](TFM_DisbtBook& d) { d.Btn_Recive->click(); };
    const Step enter = [](TFM_DisbtBook& d) {
        ASSERT_NO_FATAL_FAILURE(focusLastReceiversCount(d));
        test::PressKey(Qt::Key_Return);
    };
    const auto recount = [](const char* name, int qty, int number) -> Step { // and the number to distribute
        return [name, qty, number](TFM_DisbtBook& d) {
            setQty(d, QString::fromUtf8(name), qty);
            d.Et_Number->setText(QString::number(number));
        };
    };
    const auto onRow = [](const char* name) -> Step {
        return [name](TFM_DisbtBook& d) {
            ASSERT_TRUE(d.TQ_Lib.locate("client_name", QString::fromUtf8(name)));
        };
    };
    const Step takeBack = [](TFM_DisbtBook& d) { d.Button1->click(); }; // <-&A撤
    const Step allottedOne = [](TFM_DisbtBook& d) {                     // 1 typed into the line's 数量
        test::ShowActive(&d);
        ASSERT_TRUE(test::HasKeyboardSoon(&d));
        auto* lines = qobject_cast<db::DatasetModel*>(d.DBGrid2->model());
        ASSERT_NE(lines, nullptr);
        d.DBGrid2->setFocus();
        d.DBGrid2->setCurrentIndex(lines->index(0, lines->columnOfField("book_num")));
        test::TypeAndEnter("1");
        QCoreApplication::processEvents();
    };
    const auto T = Receivers::Title;
    const auto O = Receivers::OtherTitle;
    const auto N = Receivers::NoOrderNumber;
    const struct {
        const char* name;
        Receivers receivers; // 红楼梦's Y1 and Y2; 红岩's Y3 listed by its ISBN; 会员丙's line alone
        QList<Step> steps;
        int asked; // 收订单 Y3 第 1 条是《红岩》… asked
        QStringList reductions;
        int x1, x2;           // the purchase-order lines after generating
        int again = 0;        // 已分发了此种书目,继续分发吗？ asked, answered Yes
        bool ticked = true;   // 修改报订单
        bool allotted = true; // allotted lines left to generate
    } cases[] = {
        {"&D选择报订, &S选->", O, {choose, allot}, 1, {"X2:2"}, 10, 8},
        {"&D选择报订, Enter", O, {choose, enter}, 1, {"X2:2"}, 10, 8},
        {"&D选择报订 twice, &S选->", O, {choose, choose, allot}, 1, {"X2:2"}, 10, 8},
        {"&S选->, &D选择报订", O, {allot, choose}, 1, {"X2:2"}, 10, 8},
        {"&D选择报订, count 1, &S选->", O, {choose, recount("乙学校", 1, 1), allot}, 1, {"X2:1"}, 10, 9},
        {"&S选->, 数量 1", O, {allot, allottedOne}, 1, {"X2:1"}, 10, 9},
        {"&S选->, <-&A撤, &D选择报订, &S选->", O, {allot, takeBack, choose, allot}, 2, {"X2:2"}, 10, 8},
        {"&S选->, count 1, &S选-> again",
         O,
         {allot, recount("乙学校", 1, 1), allot},
         1,
         {"X2:1", "X2:2"},
         10,
         7,
         1},
        {"乙学校 &D选择报订, &S选->", T, {onRow("乙学校"), choose, allot}, 0, {"X1:2", "X1:3"}, 5, 10},
        {"乙学校 &D选择报订, count 1, Enter",
         T,
         {onRow("乙学校"), choose, recount("乙学校", 1, 4), enter},
         0,
         {"X1:1", "X1:3"},
         6,
         10},
        // 修改报订单 unticked: only the clerk's choice lowers the purchase order, once per allotment.
        {"unticked: &D选择报订, &S选->", O, {choose, allot}, 1, {"X2:2"}, 10, 8, 0, false},
        {"unticked: &S选->, &D选择报订", O, {allot, choose}, 1, {"X2:2"}, 10, 8, 0, false},
        {"unticked: &D选择报订 twice, &S选->", O, {choose, choose, allot}, 1, {"X2:2"}, 10, 8, 0, false},
        {"unticked: &D选择报订, &S选->, <-&A撤, &S选->",
         O,
         {choose, allot, takeBack, allot},
         1,
         {"X2:2"},
         10,
         8,
         0,
         false},
        {"unticked: &S选->, &D选择报订, <-&A撤, &S选->",
         O,
         {allot, choose, takeBack, allot},
         1,
         {"X2:2"},
         10,
         8,
         0,
         false},
        {"unticked: &D选择报订, &S选->, <-&A撤",
         O,
         {choose, allot, takeBack},
         1,
         {"X2:2"},
         10,
         8,
         0,
         false,
         false},
        {"unticked: &S选->", O, {allot}, 1, {}, 10, 10, 0, false},
        // The reduction 修改报订单 added, once the clerk chose its line, is his.
        {"&S选->, &D选择报订, <-&A撤, &S选->", O, {allot, choose, takeBack, allot}, 1, {"X2:2"}, 10, 8},
        {"&D选择报订, &S选->, <-&A撤", O, {choose, allot, takeBack}, 1, {"X2:2"}, 10, 8, 0, true, false},
        // A customer-order line without an order number.
        {"no number: &D选择报订, &S选->", N, {choose, allot}, 0, {"X1:2"}, 8, 10},
        {"no number: &S选->, &D选择报订", N, {allot, choose}, 0, {"X1:2"}, 8, 10},
        {"no number: &D选择报订, Enter", N, {choose, enter}, 0, {"X1:2"}, 8, 10},
        {"no number, unticked: &D选择报订, &S选->, <-&A撤, &S选->",
         N,
         {choose, allot, takeBack, allot},
         0,
         {"X1:2"},
         8,
         10,
         0,
         false},
        {"no number, unticked: &D选择报订, &S选->", N, {choose, allot}, 0, {"X1:2"}, 8, 10, 0, false},
    };
    const QString question = QStringLiteral("收订单 Y3 第 1 条是《红岩》，把《红楼梦》分给它吗？");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execSql("update wq_loadmemo set book_num=10 where store_no=:s", {{"s", store_}});
        db().execSql(c.receivers == N ? "update wq_sellmemo set book_num=case order_no when '' then 2 else 0 "
                                        "end where store_no=:s and ctype='Y'"
                                      : "update wq_sellmemo set book_num=case order_no when 'Y1' then 3 "
                                        "when '' then 0 else 2 end where store_no=:s and ctype='Y'",
                     {{"s", store_}});
        db().execSql("update wq_sell set sts='0' where store_no=:s and ctype='Y'", {{"s", store_}});
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f, c.receivers == T ? 5 : 2);
        ASSERT_TRUE(d);
        chooseType(*d, "收订客户");
        if (c.receivers == O) {
            d->Et_QryIsbn->setText("9787000000002");
            d->Btn_QueryClick();
            ASSERT_EQ(receiverOrders(*d), QStringList{"Y3"});
        } else if (c.receivers == N) {
            ASSERT_EQ(receiverOrders(*d), QStringList{""});
        }
        if (!c.ticked) {
            d->cbx_BaoOrder->click();
            ASSERT_FALSE(d->cbx_BaoOrder->isChecked());
        }
        prompts->clear();
        prompts->dropAnswers(); // a case that allotted nothing was asked nothing about printing
        // One Yes to spare: a question asked once more must not be what keeps a second reduction out.
        for (int i = 0; i <= c.asked + c.again; ++i)
            prompts->answer(ui::Answer::Yes);
        for (const Step& step : c.steps)
            ASSERT_NO_FATAL_FAILURE(step(*d));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->TQ_BookSInfo.isEmpty() != c.allotted; }));
        EXPECT_EQ(prompts->texts().count(question), c.asked) << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(prompts->texts().count("已分发了此种书目,继续分发吗？"), c.again);
        QStringList reductions;
        for (int r = 0; r < d->TQ_BaoList.recordCount(); ++r)
            reductions
                << d->TQ_BaoList.valueAt(r, d->TQ_BaoList.fieldIndex("order_no")).toString().trimmed() +
                       u':' + d->TQ_BaoList.valueAt(r, d->TQ_BaoList.fieldIndex("book_num")).toString();
        reductions.sort();
        EXPECT_EQ(reductions, c.reductions) << reductions.join(u' ').toStdString();
        prompts->dropAnswers();
        prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
        prompts->answer(ui::Answer::No);  // 打印分发列表吗？
        d->Btn_SaveClick();
        EXPECT_TRUE(gone(d)) << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(xOutstanding(), c.x1);
        EXPECT_EQ(value("select book_num from wq_loadmemo where store_no=:s and order_no='X2'").toInt(),
                  c.x2);
        EXPECT_EQ(count("select book_num from wq_loadmemo where store_no='B1' and order_no='X1'"), 10);
    }
}

// The window's title stored under another form of its ISBN (ISBN-10, hyphenated) is the title a
// scanner's EAN-13 finds: scanned into the receiver grid it is no stray code, and the query lists the
// title's own customer orders, whose lines carry the code as the card holds it.
TEST_F(DistributionTest, TheWindowsTitleStoredAsAnotherFormOfItsIsbnIsKnownByItsScan) {
    // Another store's title of the same id under another title's code: that code is
    // not the window's title here.
    db().execSql(
        "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
        "in_discount,busi_class,self_class,pack,cover) values('B1',101,'9787000000002','','红岩','','人民',"
        "50,30,1,0.6,'图书','',10,0)");
    for (const char* stored : {"9787536600010", "7536600011", "7-5366-0001-1", "978-7-5366-0001-0"}) {
        SCOPED_TRACE(stored);
        db().execSql("update wq_bookinfo set isbn=:i where store_no=:s and id=101",
                     {{"i", stored}, {"s", store_}});
        db().execSql("update wq_sellmemo set isbn=:i where store_no=:s and book_id=101",
                     {{"i", stored}, {"s", store_}});
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f, 5, stored);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Et_Isbn->text(), QLatin1String(stored));
        chooseType(*d, "收订客户");
        ASSERT_NO_FATAL_FAILURE(focusLastReceiversCount(*d));
        prompts->clear();
        test::TypeAndEnter("9787536600010");
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->Et_QryIsbn->text() == QLatin1String(stored); }))
            << d->Et_QryIsbn->text().toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->texts(), QStringList());
        EXPECT_EQ(receiverOrders(*d), (QStringList{"Y1", "Y2"}));
        EXPECT_TRUE(d->IsBookCode("9787536600010"));
        EXPECT_FALSE(d->IsBookCode("9787000000002")) << "another title's code";
        leave(f, d);
    }
}

// With book ids shared by all stores (MULTIBOOKIDTYPE other than "0") a card of the window's title
// filed under another store is the title, as the purchase window's scan finds it: its code scanned
// into the receivers lists the title's customer orders. With ids per store that card is another
// store's book of the same number, and its code runs no query. Another store's card of another id
// is never the title.
TEST_F(DistributionTest, ACardOfTheTitleFiledUnderAnotherStoreIsTheTitleWhenIdsAreShared) {
    // The other store's cards, written before: 101 under another code, and a book of its own.
    for (const auto& [id, isbn] : {std::pair{101, "9787500000017"}, std::pair{105, "9787500000024"}})
        db().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,busi_class,self_class,pack,cover) values('B1',:id,:isbn,'','红楼梦','','人民',50,30,"
            "1,0.6,'图书','',10,0)",
            {{"id", id}, {"isbn", isbn}});
    const QString refusal = QStringLiteral("扫描的书号 %1 不是正在分发的《红楼梦》，没有检索。");
    const struct {
        const char* idType;
        const char* code;
        bool title;
    } cases[] = {
        {"0", "9787500000017", false}, {"0", "9787500000024", false}, {"1", "9787500000017", true},
        {"1", "9787500000024", false}, {"1", "9787000000001", true}, // its own card still
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("MULTIBOOKIDTYPE ") + c.idType + " " + c.code);
        core::G().MULTIBOOKIDTYPE = QLatin1String(c.idType);
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->i_BookID, 101);
        chooseType(*d, "收订客户");
        ASSERT_NO_FATAL_FAILURE(focusLastReceiversCount(*d));
        prompts->clear();
        test::TypeAndEnter(c.code);
        QCoreApplication::processEvents();
        EXPECT_EQ(d->IsBookCode(QLatin1String(c.code)), c.title);
        if (c.title) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return d->Et_QryIsbn->text() == u"9787000000001"; }))
                << d->Et_QryIsbn->text().toStdString();
            EXPECT_EQ(prompts->texts(), QStringList());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->sawText(refusal.arg(QLatin1String(c.code))); }))
                << prompts->texts().join(u'|').toStdString();
        }
        EXPECT_EQ(receiverOrders(*d), (QStringList{"Y1", "Y2"}));
        leave(f, d);
    }
}

// The query box's text goes with the title it was typed for: the window taken on to the next
// purchase line (N下条) or opened again on it (&D分发) lists that line's title's customer orders.
TEST_F(DistributionTest, AQueryOfOneTitleIsNotTheReceiversOfTheNext) {
    addOtherBook();
    addBook(103, "9787000000003", "骆驼祥子");
    addCustomerOrder("Y4", 11, 2, "张三", 103);
    const std::pair<const char*, std::function<void(TBookInForm&, TFM_DisbtBook&)>> ways[] = {
        {"N下条", [](TBookInForm&, TFM_DisbtBook& d) { d.Btn_NextRec->click(); }},
        {"&D分发", [](TBookInForm& f, TFM_DisbtBook&) {
             f.TQ_BookInInfo.next();
             f.Btn_DistClick();
         }}};
    for (const auto& [way, toNext] : ways) {
        SCOPED_TRACE(way);
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f); // the line of 红楼梦
        ASSERT_TRUE(d);
        f.CT_ISBN->setText("9787000000003");
        f.CT_ISBNKeyPress();
        f.TQ_BookInInfo.first();
        f.Btn_DistClick();
        ASSERT_EQ(d->Et_BookName->text(), "红楼梦");
        chooseType(*d, "收订客户");
        d->Et_QryIsbn->setText("9787000000002");
        d->Btn_QueryClick();
        ASSERT_EQ(receiverOrders(*d), QStringList{"Y3"});
        toNext(f, *d);
        EXPECT_EQ(d->Et_BookName->text(), "骆驼祥子");
        EXPECT_EQ(receiverOrders(*d), QStringList{"Y4"});
        EXPECT_EQ(d->Et_QryIsbn->text(), QString());
        leave(f, d);
    }
}

// With the start date ticked the customer orders taken from that day's first instant on are
// listed; one taken the instant before is not.
TEST_F(DistributionTest, TheStartDateListsTheOrdersFromItsFirstInstant) {
    const QDate from = QDate::currentDate().addDays(-90);
    const struct {
        const char* order;
        QDateTime taken;
    } orders[] = {{"Y5", core::PeriodStart(from)}, {"Y6", core::PeriodStart(from).addSecs(-1)}};
    for (const auto& o : orders) {
        addCustomerOrder(o.order, 11, 1, "张三");
        db().execSql("update wq_sellmemo set sts_time=:t where store_no=:s and order_no=:o",
                     {{"t", o.taken}, {"s", store_}, {"o", o.order}});
    }
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f);
    ASSERT_TRUE(d);
    d->FromDateCheck->setChecked(true);
    d->DateTimePicker1->setDate(from);
    chooseType(*d, "收订客户");
    EXPECT_EQ(receiverOrders(*d), (QStringList{"Y1", "Y2", "Y5"}));
    leave(f, d);
}

// Quantities that do not add up to the number to distribute are refused; lowering the number
// to their sum allows a partial distribution, and removing a line gives its copies back together
// with the purchase-order reduction added for it.
TEST_F(DistributionTest, RefusesAMismatchAndRemovesALineWithItsReduction) {
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 6);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    EXPECT_TRUE(prompts->sawText("分发数量与待分数不符!"));
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 0);
    d->Et_Number->setText("5");
    d->Btn_ReciveClick();
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 2);
    EXPECT_EQ(d->TQ_BaoList.recordCount(), 2);
    EXPECT_EQ(d->NoDistNum(), 1);
    d->TQ_BookSInfo.first();
    d->Button1Click();
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 1);
    EXPECT_EQ(d->TQ_BaoList.recordCount(), 1);
    EXPECT_EQ(d->NoDistNum(), 1 + 2); // 乙学校's 2 copies are back
    prompts->answer(ui::Answer::Yes); // 已分发了此种书目,继续分发吗？
    d->Et_Number->setText("5");
    d->Btn_ReciveClick();
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 3);
    f.TQ_BookInInfo.cancelUpdates();
    prompts->answer(ui::Answer::Yes); // 注意!有已分记录,确认退出吗？
    d->btn_QuitClick();
    EXPECT_TRUE(gone(d));
}

// The distribution window's questions take no scanner's Enter: a code scanned while it asks to leave
// its allotted lines, to allot the title again or to give its copies to another title's order line
// answers nothing, and waits in its ISBN box.
TEST_F(DistributionTest, AScanAnswersNoneOfItsQuestions) {
    addOtherBook();
    const auto allotted = [](TFM_DisbtBook& d) { d.Btn_ReciveClick(); };
    const auto anotherTitle = [](TFM_DisbtBook& d) {
        d.Et_Number->setText("2");
        d.Et_QryIsbn->setText("9787000000002");
        d.Btn_QueryClick(); // 红岩's order Y3
        d.Et_QryIsbn->clear();
    };
    const struct {
        const char* question;
        const char* button;
        std::function<void(TFM_DisbtBook&)> before;
        int lines; // allotted before the question, and after it
    } cases[] = {{"注意!有已分记录,确认退出吗？", "btn_Quit", allotted, 2},
                 {"已分发了此种书目,继续分发吗？", "Btn_Recive", allotted, 2},
                 {"收订单 Y3 第 1 条是《红岩》，把《红楼梦》分给它吗？", "Btn_Recive", anotherTitle, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f);
        ASSERT_TRUE(d);
        c.before(*d);
        ASSERT_EQ(d->TQ_BookSInfo.recordCount(), c.lines);
        test::ShowActive(d);
        ASSERT_TRUE(test::HasKeyboardSoon(d));
        d->Et_QryIsbn->setFocus();
        bool openAfterEnter = false;
        QStringList asked;
        {
            auto scripted = ui::setPromptService(nullptr); // the program's own boxes
            test::ModalBoxes boxes({[&](QMessageBox& box) {
                test::PressKeys("9787000000001");
                test::PressKey(Qt::Key_Return);
                openAfterEnter = box.isVisible();
                test::PressKey(Qt::Key_N);
            }});
            d->findChild<QPushButton*>(QLatin1String(c.button))->click();
            asked = boxes.texts();
            ui::setPromptService(std::move(scripted));
        }
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.question)});
        EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
        ASSERT_FALSE(gone(d)) << "the scanner's Enter closed the window";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->TQ_BookSInfo.recordCount(), c.lines);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->Et_QryIsbn->text() == QStringLiteral("9787000000001"); }))
            << "the scan was lost";
        EXPECT_EQ(count("select count(*) from wq_sellmemo where ctype='D'"), 0);
        leave(f, d);
    }
}

// Saving the stock-in with a distribution pending asks the distribution's questions the moment
// 确认保存吗？ has closed, before the window manager gave the keyboard back (no window has it then):
// they are the stock-in window's questions, and a scan answers neither 确认修改收报订/生成分发单据吗？
// nor 打印分发列表吗？, nor closes the save's message; the order and its distribution are saved once.
// The three codes stay apart: once the save is over each is a line of the stock-in, in their order.
TEST_F(DistributionTest, AScanAnswersNoQuestionOfTheStockInSave) {
    for (int id : {102, 103, 104})
        db().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
            "discount,in_discount,busi_class,self_class,pack,cover) values(:s,:id,:isbn,'',:n,'','人民',"
            "50,30,1,0.6,'图书','',10,0)",
            {{"s", store_},
             {"id", id},
             {"isbn", QStringLiteral("9787000000%1").arg(id - 100, 3, 10, QLatin1Char('0'))},
             {"n", id}});
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    f.CT_Mode->setCurrentIndex(f.CT_Mode->findText("挂帐"));
    test::ShowActive(&f);
    ASSERT_TRUE(test::HasKeyboardSoon(&f));
    f.CT_ISBN->setFocus();
    std::vector<bool> openAfterEnter;
    const auto scanThen = [&openAfterEnter](const char* code, Qt::Key answer) {
        return [&openAfterEnter, code, answer](QMessageBox& box) {
            test::PressKeys(code);
            test::PressKey(Qt::Key_Return);
            openAfterEnter.push_back(box.isVisible());
            test::PressKey(answer);
        };
    };
    QStringList asked;
    bool printWindowOpened = false;
    {
        auto scripted = ui::setPromptService(nullptr); // the program's own boxes
        test::ModalBoxes boxes({[](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); },
                                scanThen("9787000000002", Qt::Key_Y), scanThen("9787000000003", Qt::Key_N),
                                scanThen("9787000000004", Qt::Key_Y)});
        // A scan that answered 打印分发列表吗？ opens the print window: closed here, so the case fails
        // instead of waiting on it.
        QTimer printWindow;
        QObject::connect(&printWindow, &QTimer::timeout, [&printWindowOpened] {
            if (auto* prn = qobject_cast<printing::TFM_PrintOrder*>(QApplication::activeModalWidget())) {
                printWindowOpened = true;
                prn->reject();
            }
        });
        printWindow.start(0);
        f.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        asked = boxes.texts();
        ui::setPromptService(std::move(scripted));
    }
    EXPECT_FALSE(printWindowOpened) << "a scan answered 打印分发列表吗？";
    EXPECT_EQ(asked, (QStringList{"确认保存吗？", "确认修改收报订/生成分发单据吗？", "打印分发列表吗？",
                                  "成功保存记录"}))
        << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(openAfterEnter, (std::vector<bool>{true, true, true})) << "the scanner's Enter answered a box";
    EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and ctype='I'", {{"s", store_}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 2);
    EXPECT_TRUE(gone(d));
    const auto books = [&f] {
        QList<int> ids;
        for (int r = 0; r < f.TQ_BookInInfo.recordCount(); ++r)
            ids << f.TQ_BookInInfo.valueAt(r, f.TQ_BookInInfo.fieldIndex("book_id")).toInt();
        return ids;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return books().size() == 3; })) << "a scan was lost";
    EXPECT_EQ(books(), (QList<int>{102, 103, 104})) << "the new order's lines";
    EXPECT_EQ(f.CT_ISBN->text(), QString());
}

// Generation as wholesale orders settled at once: one order per receiver in the order of the
// allotted lines, customer-order lines lowered and their orders closed, stock taken, an automatic
// receipt and a log row per order, partner serials, the salesman of the customer order, and the
// purchase-order line lowered once by what was distributed.
TEST_F(DistributionTest, GeneratesOneOrderPerReceiverWithItsEffects) {
    db().execSql("delete from wq_dict where name='WQ_BOOKOUT' and key_word='现金'");
    db().execSql("update wq_dict set key_word='现金' where name='WQ_BOOKOUT' and key_id=1");
    core::G().USECLIENTONO = QStringLiteral("1");
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->cbx_DistType->setChecked(true); // 存成批销单
    d->Btn_ReciveClick();              // 乙学校 2, 甲书店 3
    chooseType(*d, "全部客户");
    setQty(*d, "会员丙", 4);
    setQty(*d, "甲书店", 1);
    d->Et_Number->setText("5");
    prompts->answer(ui::Answer::Yes); // 已分发了此种书目,继续分发吗？
    d->Btn_ReciveClick();
    ASSERT_EQ(d->TQ_BookSInfo.recordCount(), 4);
    const int before = stock();
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    prompts->answer(ui::Answer::No);  // 打印分发列表吗？
    d->Btn_SaveClick();
    EXPECT_TRUE(gone(d)); // the window closes after generating

    db::Query q =
        db().exec("select client_id,book_sum,rec_num,money_m,money_s,money_no,invoice_mno,discount,"
                  "salesman,client_ono,cflag,sts,mode_id from wq_sell where store_no=:s and ctype='S' "
                  "order by order_no",
                  {{"s", store_}});
    QStringList headers;
    while (q.next())
        headers << QStringLiteral("%1 n%2 r%3 m%4 s%5 no%6 inv%7 d%8 %9 ono:%10 %11 %12 %13")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toDouble())
                       .arg(q.value(4).toDouble())
                       .arg(q.value(5).toDouble())
                       .arg(q.value(6).toDouble())
                       .arg(q.value(7).toDouble())
                       .arg(q.value(8).toString().trimmed())
                       .arg(!q.value(9).toString().trimmed().isEmpty())
                       .arg(q.value(10).toString().trimmed(), q.value(11).toString().trimmed())
                       .arg(q.value(12).toInt());
    EXPECT_EQ(headers.join(" | ").toStdString(),
              (QStringList{"12 n2 r1 m100 s90 no0 inv90 d0.9 李四 ono:1 J 0 1",
                           "11 n4 r2 m200 s185 no0 inv185 d0.925 张三 ono:1 J 0 1",
                           "13 n4 r1 m200 s200 no0 inv200 d1  ono:1 J 0 1"})
                  .join(" | ")
                  .toStdString());
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='S' and resp_no='Y1'",
                    {{"s", store_}}),
              1);
    EXPECT_EQ(count("select max(seq_no) from wq_sellmemo where store_no=:s and ctype='S' and client_id=11",
                    {{"s", store_}}),
              2);
    EXPECT_EQ(yOutstanding("Y1"), 0);
    EXPECT_EQ(yOutstanding("Y2"), 0);
    EXPECT_EQ(value("select sts from wq_sell where store_no=:s and order_no='Y1'").toString().trimmed(), "2");
    EXPECT_EQ(stock(), before - 10);
    EXPECT_EQ(xOutstanding(), 10 - 5);
    EXPECT_EQ(count("select book_num from wq_loadmemo where store_no='B1' and order_no='X1'"), 10);
    EXPECT_EQ(count("select count(*) from wq_paymemo where store_no=:s", {{"s", store_}}), 3);
    EXPECT_EQ(count("select count(*) from wq_log where op_type='新增批销单*'"), 3);
}

// A failure at the last header rolls the whole generation back: no order, no line, stock, the
// customer and purchase orders and the log as before; after the cause is gone the same window
// generates once.
TEST_F(DistributionTest, FailureAtTheLastHeaderLeavesNothingAndARetryBooksOnce) {
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    const int before = stock();
    db().execSql("create exception e_dist_test 'injected failure'");
    db().execSql("create trigger t_dist_test for wq_sell before insert as begin if (new.client_id=11) then "
                 "exception e_dist_test; end");
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    EXPECT_THROW(d->Btn_SaveClick(), db::DbError);
    ASSERT_TRUE(d);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 0);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='D'", {{"s", store_}}), 0);
    EXPECT_EQ(yOutstanding("Y1"), 3);
    EXPECT_EQ(yOutstanding("Y2"), 2);
    EXPECT_EQ(stock(), before);
    EXPECT_EQ(xOutstanding(), 10);
    EXPECT_EQ(count("select count(*) from wq_log where op_type='新增分发单*'"), 0);

    db().execSql("drop trigger t_dist_test");
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    prompts->answer(ui::Answer::No);  // 打印分发列表吗？
    d->Btn_SaveClick();
    EXPECT_TRUE(gone(d));
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 2);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='D'", {{"s", store_}}), 2);
    EXPECT_EQ(yOutstanding("Y1"), 0);
    EXPECT_EQ(yOutstanding("Y2"), 0);
    EXPECT_EQ(stock(), before - 5);
    EXPECT_EQ(xOutstanding(), 5);
    EXPECT_EQ(count("select count(*) from wq_paymemo where store_no=:s", {{"s", store_}}),
              0); // D: no receipt
}

// A distribution pending when the stock-in is saved is generated inside the save: answering No
// to the save's credit question leaves neither the stock-in nor the distribution; saving again
// stores both, the arriving copies going in and out of stock together.
TEST_F(DistributionTest, PendingDistributionIsPartOfThePurchaseSave) {
    core::G().USECLIENTLIMT = QStringLiteral("1");
    db().execSql("update wq_client set sub_money=1 where store_no=:s and id=7", {{"s", store_}});
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    f.CT_Mode->setCurrentIndex(f.CT_Mode->findText("挂帐"));
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    prompts->answer(ui::Answer::No);  // the credit-limit question
    f.SaveBtnClick();
    EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and ctype='I'", {{"s", store_}}), 0);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 0);
    EXPECT_EQ(yOutstanding("Y1"), 3);
    EXPECT_EQ(stock(), 0);
    ASSERT_TRUE(d);

    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    prompts->answer(ui::Answer::Yes); // the credit-limit question
    prompts->answer(ui::Answer::No);  // 打印分发列表吗？
    f.SaveBtnClick();
    EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and ctype='I'", {{"s", store_}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 2);
    EXPECT_EQ(yOutstanding("Y1"), 0);
    EXPECT_EQ(yOutstanding("Y2"), 0);
    EXPECT_EQ(stock(), 0); // 5 in, 5 out
    EXPECT_EQ(xOutstanding(), 5);
    EXPECT_TRUE(gone(d));
}

// With the stock check on (ORDERQRYNEGLIB "1") a stock-in distributes the copies it brings: the
// check runs in the save's transaction, after the arrival is booked. Asking for more than that
// refuses the whole save, stock-in included.
TEST_F(DistributionTest, StockCheckCountsTheCopiesTheStockInBrings) {
    core::G().ORDERQRYNEGLIB = QStringLiteral("1");
    {
        TBookInForm f(QStringLiteral("I"));
        QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
        ASSERT_TRUE(d);
        d->Btn_ReciveClick();             // 甲书店 3, 乙学校 2
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
        prompts->answer(ui::Answer::No);  // 打印分发列表吗？
        f.SaveBtnClick();
        EXPECT_FALSE(prompts->sawText("此书目库存不够")) << prompts->texts().join("|").toStdString();
        EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and ctype='I'", {{"s", store_}}),
                  1);
        EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 2);
        EXPECT_EQ(stock(), 0); // 5 in, 5 out
    }
    // One copy short (the warehouse stood at -1 before 5 arrive): nothing is saved, the window
    // keeps its lines for another try.
    addCustomerOrder("Y3", 11, 3, "张三");
    addCustomerOrder("Y4", 12, 2, "李四");
    db().execSql("update wq_libup set lib=-1 where store_no=:s and book_id=101 and lib_no=1",
                 {{"s", store_}});
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    ASSERT_EQ(d->TQ_BookSInfo.recordCount(), 2);
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
    try {
        f.SaveBtnClick();
        ADD_FAILURE() << "distributed a copy the store does not have";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith("此书目库存不够")) << e.text().toStdString();
    }
    EXPECT_EQ(count("select count(*) from wq_loading where store_no=:s and ctype='I'", {{"s", store_}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sell where store_no=:s and ctype='D'", {{"s", store_}}), 2);
    EXPECT_EQ(stock(), -1);
    EXPECT_EQ(yOutstanding("Y3"), 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 2);
}

// Two allotted lines serving one customer-order line lower it by what it still owes, no more.
TEST_F(DistributionTest, ACustomerOrderLineIsLoweredByNoMoreThanItOwes) {
    DistInput in;
    in.storeNo = store_;
    in.kind = QStringLiteral("D");
    for (int q : {2, 2}) {
        DistLine l;
        l.clientId = 11;
        l.clientName = QStringLiteral("甲书店");
        l.bookId = 101;
        l.isbn = QStringLiteral("9787000000001");
        l.bookName = QStringLiteral("红楼梦");
        l.publish = QStringLiteral("人民");
        l.price = 50;
        l.discount = 0.9;
        l.bookNum = q;
        l.moneyM = 50.0 * q;
        l.moneyS = 45.0 * q;
        l.sourceStoreNo = store_;
        l.sourceOrderNo = QStringLiteral("Y1");
        l.sourceSeqNo = 1;
        l.sourceOutstanding = 3;
        in.lines << l;
    }
    const int before = stock();
    DistGenerate(in).run();
    EXPECT_EQ(yOutstanding("Y1"), 0);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='D' and resp_no='Y1'",
                    {{"s", store_}}),
              2);
    EXPECT_EQ(stock(), before - 4);
}

// Generation serves no line and lowers no purchase-order line of another title than the allotted
// line's, whatever the lines handed to it say (as read before, or owing nothing): it is refused whole,
// unless the allotment read that other title on the order line (the clerk allotted it knowingly) and
// the line still orders it.
TEST_F(DistributionTest, GenerationServesNoOrderLineOfAnotherTitle) {
    // The branch store's customer-order line of the same number, of 红楼梦, written first.
    db().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,publish,price,book_num,"
        "discount,client_id,ctype,sts,sts_time) values('B1','Y3',1,101,'9787000000001','红楼梦','人民',"
        "50,2,0.9,12,'Y','0',current_timestamp)");
    addOtherBook();
    DistLine line;
    line.clientId = 12;
    line.clientName = QStringLiteral("乙学校");
    line.bookId = 101;
    line.isbn = QStringLiteral("9787000000001");
    line.bookName = QStringLiteral("红楼梦");
    line.price = 50;
    line.discount = 0.9;
    line.bookNum = 2;
    line.moneyM = 100;
    line.moneyS = 90;
    DistReduction reduction;
    reduction.storeNo = store_;
    reduction.orderNo = QStringLiteral("X2");
    reduction.seqNo = 1;
    reduction.bookId = 101;
    reduction.bookNum = 2;
    reduction.outstanding = 10;
    reduction.bookName = QStringLiteral("红楼梦");
    // sourceBook: the title the allotment read on the order line (0: the line's own title); only the
    // window's question sets it to another title, and only that title's line is served then.
    const struct {
        const char* name;
        const char* order;
        int outstanding;
        bool reduce;
        int sourceBook;
        const char* refusal; // none: served
    } cases[] = {
        {"owing", "Y3", 2, false, 0, "收订单 Y3 第 1 条不是《红楼梦》的收订，不能分给它。"},
        {"owing nothing as read", "Y3", 0, false, 0, "收订单 Y3 第 1 条不是《红楼梦》的收订，不能分给它。"},
        {"purchase-order line", "Y2", 2, true, 0,
         "报订单 X2 的《红楼梦》已被其他窗口或工作站改过，请重新检索后再分发。"},
        {"read as a title the line does not order", "Y3", 2, false, 103,
         "收订单 Y3 第 1 条不是《红楼梦》的收订，不能分给它。"},
        {"read as the other title it orders", "Y3", 2, false, 102, nullptr},
    };
    const int before = stock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DistInput in;
        in.storeNo = store_;
        DistLine l = line;
        l.sourceStoreNo = store_;
        l.sourceOrderNo = QLatin1String(c.order);
        l.sourceSeqNo = 1;
        l.sourceOutstanding = c.outstanding;
        l.sourceBookId = c.sourceBook;
        in.lines << l;
        if (c.reduce)
            in.reductions << reduction;
        if (!c.refusal) {
            DistGenerate(in).run();
            EXPECT_EQ(yOutstanding("Y3"), 0);
            EXPECT_EQ(
                count("select count(*) from wq_sellmemo where store_no=:s and ctype='D' and resp_no='Y3' "
                      "and book_id=101",
                      {{"s", store_}}),
                1);
            EXPECT_EQ(stock(), before - 2);
            EXPECT_EQ(count("select book_num from wq_sellmemo where store_no='B1' and order_no='Y3'"), 2);
            EXPECT_EQ(yOutstanding("Y2"), 2);
            continue;
        }
        try {
            DistGenerate(in).run();
            ADD_FAILURE() << "generated";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
        EXPECT_EQ(yOutstanding("Y3"), 2);
        EXPECT_EQ(yOutstanding("Y2"), 2);
        EXPECT_EQ(count("select book_num from wq_sellmemo where store_no='B1' and order_no='Y3'"), 2);
        EXPECT_EQ(value("select book_num from wq_loadmemo where store_no=:s and order_no='X2'").toInt(), 10);
        EXPECT_EQ(count("select count(*) from wq_sellmemo where store_no=:s and ctype='D'", {{"s", store_}}),
                  0);
        EXPECT_EQ(stock(), before);
    }
}

// The allotted lines print through the print window with their title and date line.
TEST_F(DistributionTest, PrintsTheAllottedLinesToPdf) {
    const char* items[][3] = {
        {"client_name", "客户名称", "20"}, {"book_name", "书名", "20"}, {"book_num", "数量", "8"}};
    int seq = 0;
    db().execSql("delete from wq_prn_dict where name='PRN_BMEMODIST'"); // the operator's own layout
    for (const auto& it : items)
        db().execSql(
            "insert into wq_prn_dict(name,seq_no,item_name,field_name,item_len,item_type,item_align) "
            "values('PRN_BMEMODIST',:q,:n,:f,:l,'C','居左')",
            {{"q", ++seq}, {"n", it[1]}, {"f", it[0]}, {"l", QString(it[2]).toInt()}});
    const QString pdf = tempPath("dist.pdf");
    auto previous = printing::TFM_PrintOrder::SetPrinterChooser([pdf](QWidget*) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    TBookInForm f(QStringLiteral("I"));
    QPointer<TFM_DisbtBook> d = openDistribution(f, 5);
    ASSERT_TRUE(d);
    d->Btn_ReciveClick();
    const bool shown = test::DriveModal<printing::TFM_PrintOrder>(
        [&] { d->Btn_PrintClick(); }, [](printing::TFM_PrintOrder& prn) { prn.Btn_NewPrint->click(); });
    printing::TFM_PrintOrder::SetPrinterChooser(previous);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(d->Btn_Print->isEnabled());
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("分发列表(生成单前历史)")) << text.toStdString();
    EXPECT_TRUE(text.contains("甲书店")) << text.toStdString();
    EXPECT_TRUE(text.contains("打印日期:")) << text.toStdString();
    f.TQ_BookInInfo.cancelUpdates();
}

// A stored sort text goes into the statement only as a list of known receiver columns.
TEST(DistributionSort, StoredSortMustNameKnownColumns) {
    struct Case {
        const char* text;
        bool known;
    } cases[] = {{"b.name,a.sts_time", true},
                 {"a.book_num desc", true},
                 {"a.order_no, b.name asc", true},
                 {"", false},
                 {"a.sts_time;delete from wq_sell", false},
                 {"a.nosuch", false},
                 {"(select 1 from rdb$database)", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TFM_DisbtBook::IsKnownOrderBy(c.text), c.known) << c.text;
}

} // namespace
