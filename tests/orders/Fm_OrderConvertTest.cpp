/*
 * Checks how open order lines are summarised, turned into an order of another kind and marked as
 * used. A test seeds source orders, queries them into TQ_CovMemo, converts the summary into a
 * purchase-side or sales-side form, enters the partner there and saves. Converting just fills the
 * target form; the sources are marked or lowered when that form is saved, so checks on them belong
 * after the save. The forms live in an MDI area held by the fixture, and some tests put two
 * windows in it to see how they share sources or targets.
 */
#include "orders/Fm_OrderConvert.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/TypedNumber.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/OrderConvertQuery.h"
#include "orders/SellLinesModel.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace orders;

namespace {

// Seeds the same books and partners in both stores, offers helpers to write source orders
// directly, and opens the conversion window the way the tests need it.
class OrderConvertTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        // Both stores get identical ids and names. A statement that forgets the store number then
        // returns foreign rows instead of happening to be right.
        for (const QString& s : {store_, other_}) {
            book(s, 11, "9787000000011", QStringLiteral("红楼梦"), 50);
            book(s, 12, "9787000000012", QStringLiteral("水浒传"), 40);
            client(s, 31, "C", QStringLiteral("甲单位"));
            client(s, 32, "C", QStringLiteral("乙's单位"));
            client(s, 41, "P", QStringLiteral("新华书店"));
        }
    }
    // Price and purchase price are the same figure. Order lines written by order() do not use it,
    // as they have a price of their own.
    void book(const QString& s, int id, const QString& isbn, const QString& name, double price) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
            "discount,in_discount,busi_class,self_class,pack,cover,in_mode) values(:s,:id,:isbn,'',:n,'',"
            "'人民',:p,:p,1,0.6,'图书','',10,0,'包销')",
            {{"s", s}, {"id", id}, {"isbn", isbn}, {"n", name}, {"p", price}});
    }
    // Type "C" is a customer and "P" a supplier. The starting balance is 0 and the discount 1.
    void client(const QString& s, int id, const QString& type, const QString& name) {
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,:id,:t,:n,'',1,0,'0')",
                       {{"s", s}, {"id", id}, {"t", type}, {"n", name}});
    }
    // An order of the kind with lines (book, quantity), all open unless sts is given.
    void order(const QString& s, const QString& kind, const QString& orderNo, int clientId,
               const QList<QPair<int, int>>& lines, const QString& remark = {},
               const QString& lineSts = "0") {
        // Kind X is a purchase order and lives in wq_loading and wq_loadmemo; the other kinds
        // share wq_sell and wq_sellmemo and differ by ctype.
        const bool purchase = kind == u"X";
        WQdb().execSql(
            QStringLiteral("insert into ") + (purchase ? "wq_loading" : "wq_sell") +
                "(store_no,order_no,client_id,ctype,sts,operator,order_date,sts_time) values(:s,:o,:c,:k,"
                "'0','管理员',current_timestamp,current_timestamp)",
            {{"s", s}, {"o", orderNo}, {"c", clientId}, {"k", kind}});
        // Lines are numbered from 1 in list order, at a fixed price of 10 and discount 1, so 3
        // copies make 30 in both money columns. The ISBN ends in the book id, which gives book 11
        // the same 9787000000011 that SetUp stores. The header stays open even when lineSts marks
        // the lines.
        int seq = 0;
        for (const auto& [bookId, qty] : lines)
            WQdb().execSql(
                QStringLiteral("insert into ") + (purchase ? "wq_loadmemo" : "wq_sellmemo") +
                    "(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,discount,book_num,"
                    "money_m,money_s,lib_no,client_id,ctype,sts,sts_time,remark) values(:s,:o,:q,:b,'书',"
                    ":isbn,'人民',10,1,:n,:m,:m,1,:c,:k,:st,current_timestamp,:r)",
                {{"s", s},
                 {"o", orderNo},
                 {"q", ++seq},
                 {"b", bookId},
                 {"n", qty},
                 {"m", qty * 10.0},
                 {"c", clientId},
                 {"k", kind},
                 {"st", lineSts},
                 {"r", remark},
                 {"isbn", QStringLiteral("97870000000%1").arg(bookId)}});
    }
    // Returns the first value of the result as an integer, be it a row count, a sum or a single
    // stored quantity.
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }

    // The summary of the filter as (book, quantity) rows in summary order.
    QList<QPair<int, int>> summary(const OrderConvertFilter& f) {
        // Runs the built statement without any window, so the filter logic is tested by itself.
        // Rows come back in the statement's own order, which lets a test check the sorting too.
        const OrderConvertStatements s = BuildOrderConvertStatements(f);
        db::Dataset d;
        d.setSql(s.summary.text);
        for (auto it = s.summary.params.cbegin(); it != s.summary.params.cend(); ++it)
            d.setParam(it.key(), it.value());
        d.open();
        QList<QPair<int, int>> rows;
        for (d.first(); !d.eof(); d.next())
            rows << qMakePair(d.asInteger("book_id"), d.asInteger("book_num"));
        return rows;
    }

    // A conversion window inside an MDI area, as the main window opens it.
    TFm_OrderConvert* openWindow() {
        // Replacing area_ destroys an earlier area with all its windows, so a test that needs two
        // windows adds the second to the existing area itself. Both date limits are switched off
        // so that the order dates do not matter.
        area_ = std::make_unique<QMdiArea>();
        auto* w = new TFm_OrderConvert;
        area_->addSubWindow(w);
        w->FromDateCheck->setChecked(false);
        w->ToDateCheck->setChecked(false);
        return w;
    }
    // The same, listing the open distributions.
    TFm_OrderConvert* openOnDistributions() {
        // setChecked emits no clicked signal, so the handler that switches the source kind is
        // called by hand.
        auto* w = openWindow();
        w->RB_D->setChecked(true);
        w->RG_OrderSelClick();
        return w;
    }
    // With the standard print type nobody is asked to print.
    void saveIn(TBookInForm& f) {
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        f.SaveBtnClick();
    }
    QString saveSell(TBookSellForm& f) {
        // A successful save shows two boxes, the question and then the success message, and the
        // answers are queued in that order. Callers treat an empty order number as a save that did
        // not go through.
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::Ok); // 成功保存记录
        f.SaveBtnClick();
        return f.Is_OrderNO;
    }

    int stockOut(int bookId) {
        // Stock movements are summed and the sign is turned: positive means copies taken out,
        // negative means copies given back. Without any movement the result is 0.
        return -count("select coalesce(sum(lib),0) from wq_libup where store_no=:s and book_id=:b",
                      {{"s", store_}, {"b", bookId}});
    }
    // Opens a saved sales-side order, lets change() edit its lines and saves it.
    void changeSaved(const QString& kind, const QString& orderNo,
                     const std::function<void(TBookSellForm&)>& change) {
        // Uses a new form that loads the order from the database, so the change works on what was
        // saved and not on leftovers in the form that created it.
        TBookSellForm f(kind);
        f.OpenSavedOrder(orderNo, "update");
        change(f);
        saveSell(f);
    }
    static void setQuantity(TBookSellForm& f, int bookId, int quantity) {
        // The edit goes through the grid's model, as typing in the grid would, and not straight
        // into the dataset. The book has to be on the form already, and if it occurs twice the row
        // that locate finds is the one changed.
        ASSERT_TRUE(f.TQ_BookSInfo.locate("book_id", bookId));
        auto* m = f.LinesModel();
        ASSERT_TRUE(
            m->setData(m->index(f.TQ_BookSInfo.currentRow(), m->columnOfField("book_num")), quantity));
    }

    QString store_;
    const QString other_ = QStringLiteral("80002");
    // Owns the windows added to it, which is why tests create them with new and do not delete
    // them. As a member it keeps them alive after the helper that opened them has returned.
    std::unique_ptr<QMdiArea> area_;
};

TEST_F(OrderConvertTest, SummaryStatementByFilters) {
    // The open customer orders of the own store add up to 3 + 4 = 7 copies of book 11 and 2 of
    // book 12. Y4's 5 copies must stay out because its line is marked, and Y3's 9 because they
    // belong to the other store.
    order(store_, "Y", "Y1", 31, {{11, 3}, {12, 2}});
    order(store_, "Y", "Y2", 32, {{11, 4}}, QStringLiteral("a.O'Neil \"急\""));
    order(store_, "Y", "Y4", 31, {{12, 5}}, {}, "1"); // already ordered from a supplier
    order(other_, "Y", "Y3", 31, {{11, 9}});          // another store
    order(store_, "X", "X1", 41, {{11, 6}});
    order(store_, "D", "D1", 31, {{11, 2}, {12, 1}});
    order(store_, "D", "D2", 32, {{11, 5}});

    struct Case {
        const char* name;
        std::function<void(OrderConvertFilter&)> set;
        QList<QPair<int, int>> rows;
    };
    using R = QList<QPair<int, int>>;
    // Each case changes just the fields it is about. The first changes none, which shows that the
    // default filter means open customer orders.
    const std::vector<Case> cases{
        {"all open customer-order lines of this store", [](OrderConvertFilter&) {}, R{{11, 7}, {12, 2}}},
        {"one customer", [](OrderConvertFilter& f) { f.clientChecked = true, f.clientId = 31; },
         R{{11, 3}, {12, 2}}},
        {"order number", [](OrderConvertFilter& f) { f.orderNo = "Y2"; }, R{{11, 4}}},
        {"remark with a. and quotes",
         [](OrderConvertFilter& f) {
             f.remark = "a.O'Neil \"急\"";
             f.matchMode = "精确查询";
         },
         R{{11, 4}}},
        {"partner name with a quote", [](OrderConvertFilter& f) { f.nameSimi = "乙's"; }, R{{11, 4}}},
        {"injected order number finds nothing", [](OrderConvertFilter& f) { f.orderNo = "x' or '1'='1"; },
         R{}},
        {"isbn not equal",
         [](OrderConvertFilter& f) {
             // The negation applies to the whole ISBN comparison: without book 11, just the 2
             // copies of book 12 remain.
             f.isbn = "9787000000011";
             f.matchMode = "精确查询";
             f.isbnNot = true;
         },
         R{{12, 2}}},
        {"isbn left match",
         [](OrderConvertFilter& f) {
             // These twelve digits begin the ISBNs of both books, so a left match finds both,
             // whereas an exact match would find neither.
             f.isbn = "978700000001";
             f.matchMode = "左匹配";
         },
         R{{11, 7}, {12, 2}}},
        {"purchase orders", [](OrderConvertFilter& f) { f.sourceKind = "X"; }, R{{11, 6}}},
        {"distributions per customer and book", [](OrderConvertFilter& f) { f.sourceKind = "D"; },
         R{{11, 2}, {11, 5}, {12, 1}}},
        {"distributions of one customer, one row per line",
         [](OrderConvertFilter& f) {
             // Ungrouped rows stand for single lines, so their order by 单号 is part of what is
             // compared.
             f.sourceKind = "D";
             f.listNotGroup = true;
             f.clientChecked = true;
             f.clientId = 31;
             f.orderName = "单号";
         },
         R{{11, 2}, {12, 1}}},
        {"distributions grouped, sorted by 购销方式",
         [](OrderConvertFilter& f) {
             // A sort key also has to work with the grouped statement, where the rows are sums and
             // not single lines.
             f.sourceKind = "D";
             f.orderName = "购销方式";
             f.clientChecked = true;
             f.clientId = 32;
         },
         R{{11, 5}}},
    };
    for (const Case& c : cases) {
        OrderConvertFilter f;
        f.orderName = "isbn";
        c.set(f);
        QList<QPair<int, int>> rows = summary(f);
        // Grouped distributions are kept apart by customer, so book 11 appears twice, with 2 and
        // with 5 copies. Sorting by ISBN leaves the order of those two open, so the rows are
        // sorted before the comparison.
        if (f.sourceKind == u"D" && !f.listNotGroup)
            std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// 要书时间 to: the whole last day, its last half second included, and nothing of the next.
TEST_F(OrderConvertTest, DeadlineToTakesTheWholeLastDayOnly) {
    // The two deadlines lie half a second apart, on either side of midnight. A limit cut to
    // 23:59:59 would lose Y1, and one that included the next midnight would add {12, 2}.
    order(store_, "Y", "Y1", 31, {{11, 3}});
    order(store_, "Y", "Y2", 31, {{12, 2}});
    WQdb().execSql("update wq_sell set to_date=iif(order_no='Y1', timestamp '2024-05-31 23:59:59.5', "
                   "timestamp '2024-06-01 00:00:00')");
    OrderConvertFilter f;
    f.orderName = "isbn";
    f.limitEndChecked = true;
    f.limitEnd = core::PeriodEnd(QDate(2024, 5, 31));
    EXPECT_EQ(summary(f), (QList<QPair<int, int>>{{11, 3}}));
}

TEST_F(OrderConvertTest, OnlyAuthedTakesHeadersInTheStatusGiven) {
    order(store_, "Y", "Y1", 31, {{11, 3}});
    order(store_, "Y", "Y2", 32, {{11, 4}});
    WQdb().execSql("update wq_sell set sts='8' where order_no='Y2'");
    OrderConvertFilter f;
    // With onlyAuthed set, the status asked for is the header's: Y2's header is 8 while its line
    // is still '0'. Y1, with a header of '0', drops out.
    f.onlyAuthed = "1";
    f.covertSts = "8";
    EXPECT_EQ(summary(f), (QList<QPair<int, int>>{{11, 4}}));
}

TEST_F(OrderConvertTest, CustomerOrdersIntoANewPurchaseOrderAreMarkedOnceBySave) {
    order(store_, "Y", "Y1", 31, {{11, 3}, {12, 2}});
    order(store_, "Y", "Y2", 32, {{11, 4}});
    auto* w = openWindow();
    w->Btn_QueryClick();
    // Three open lines give two rows, since the 3 and 4 copies of book 11 are added together.
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2);
    // The summary's 数量 is a number of copies: a code's first digits typed there are refused, the
    // row keeps its copies.
    auto* summary = qobject_cast<db::DatasetModel*>(w->DBGrid2->model());
    ASSERT_NE(summary, nullptr);
    const int copies = w->TQ_CovMemo.asInteger("book_num");
    QString refusal;
    // The model refuses the value by throwing. If it accepted it, refusal would stay empty and the
    // text comparison below would fail.
    try {
        summary->setData(summary->index(w->TQ_CovMemo.currentRow(), summary->columnOfField("book_num")),
                         QStringLiteral("978702003"));
    } catch (const db::TypedNumberError& e) {
        refusal = e.text();
    }
    EXPECT_EQ(refusal.toStdString(), "“数量”的值“978702003”超出范围（-999999 至 999999）");
    EXPECT_EQ(w->TQ_CovMemo.asInteger("book_num"), copies);
    w->cb_AddRecType->setCurrentText("新开窗口");
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookIn);
    TBookInForm& x = *w->IFM_BookIn;
    EXPECT_EQ(x.ReadCtype(), "X");
    ASSERT_EQ(x.TQ_BookInInfo.recordCount(), 2);
    EXPECT_FALSE(w->TQ_CovMemo.isOpen()) << "the summary closes after converting all rows";
    // Nothing is marked before the target is saved.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where sts<>'0'"), 0);

    // A second window converts the same lines before the first saves.
    auto* w2 = new TFm_OrderConvert;
    // This window queries while the first target is still unsaved, so the same three lines are
    // still open and end up in both targets.
    area_->addSubWindow(w2);
    w2->FromDateCheck->setChecked(false);
    w2->ToDateCheck->setChecked(false);
    w2->Btn_QueryClick();
    w2->cb_AddRecType->setCurrentText("新开窗口");
    w2->Btn_ConvertClick();
    ASSERT_TRUE(w2->IFM_BookIn);

    // setText alone does not look the partner up; the Enter handler called next does.
    x.CT_Client_ID->setText("41");
    x.CT_Client_IDEnter();
    saveIn(x);
    const QString xNo =
        WQdb().scalar("select max(order_no) from wq_loading where ctype='X'").toString().trimmed();
    ASSERT_FALSE(xNo.isEmpty());
    // All three source lines carry the new order's number, although the target has two rows,
    // because book 11 came from two customer orders.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where sts='1' and resp_no=:x", {{"x", xNo}}), 3);

    // The second target's save finds its sources taken and writes nothing.
    TBookInForm& x2 = *w2->IFM_BookIn;
    x2.CT_Client_ID->setText("41");
    x2.CT_Client_IDEnter();
    prompts->answer(ui::Answer::Yes);
    // The refusal arrives as an exception out of the save. The counts that follow show that no
    // second purchase order was written and that the sources still name the first one.
    EXPECT_THROW(x2.SaveBtnClick(), ConversionSourceRefused);
    EXPECT_EQ(count("select count(*) from wq_loading where ctype='X'"), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where resp_no=:x", {{"x", xNo}}), 3);

    // A new summary finds nothing open.
    w->Btn_QueryClick();
    EXPECT_EQ(w->TQ_CovMemo.recordCount(), 0);
}

TEST_F(OrderConvertTest, PurchaseOrderRowIntoAnOpenStockInWindowTakesTheQuantityOff) {
    order(store_, "X", "X1", 41, {{11, 6}, {12, 2}});
    // This stock-in window is there before the conversion window, so it is the one that 并到最近窗口 has
    // to find.
    auto* open = new TBookInForm("I");
    area_ = std::make_unique<QMdiArea>();
    area_->addSubWindow(open);
    auto* w = new TFm_OrderConvert;
    area_->addSubWindow(w);
    w->FromDateCheck->setChecked(false);
    w->ToDateCheck->setChecked(false);
    w->RB_X->setChecked(true);
    w->RG_OrderSelClick();
    // The target is chosen after the source kind, because switching the source kind also changes
    // the target the list shows.
    w->cb_CovList->setCurrentText("转进货单");
    w->cb_AddRecType->setCurrentText("并到最近窗口");
    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2);
    // The double click converts the current row, so book 11 is made current first and book 12 has
    // to stay in the summary.
    w->TQ_CovMemo.locate("book_id", 11);
    w->DBGrid2DblClick(); // one row
    ASSERT_EQ(w->IFM_BookIn.data(), open);
    EXPECT_EQ(w->TQ_CovMemo.recordCount(), 1) << "the converted row leaves the summary";
    ASSERT_EQ(open->TQ_BookInInfo.recordCount(), 1);
    open->TQ_BookInInfo.first();
    open->TQ_BookInInfo.setValue("book_num", 4); // four of the six arrived
    // The edited quantity has to be posted before the save for the line to hold 4 instead of 6.
    open->TQ_BookInInfo.post();
    open->CT_Client_ID->setText("41");
    open->CT_Client_IDEnter();
    saveIn(*open);
    // The source line keeps what has not arrived, 6 - 4 = 2 copies. It and the untouched line for
    // book 12 hold the purchase order open.
    EXPECT_EQ(count("select book_num from wq_loadmemo where order_no='X1' and seq_no=1"), 2);
    EXPECT_EQ(count("select count(*) from wq_loading where order_no='X1' and sts='0'"), 1) << "still open";
    EXPECT_EQ(count("select sum(lib) from wq_libup where book_id=11 and store_no=:s", {{"s", store_}}), 4);
}

TEST_F(OrderConvertTest, MergingWithoutAnOpenWindowOfTheKindIsRefused) {
    order(store_, "Y", "Y1", 31, {{11, 3}});
    area_ = std::make_unique<QMdiArea>();
    area_->addSubWindow(new TBookInForm("I")); // an open window of another kind does not qualify
    auto* w = new TFm_OrderConvert;
    area_->addSubWindow(w);
    w->FromDateCheck->setChecked(false);
    w->ToDateCheck->setChecked(false);
    w->Btn_QueryClick();
    w->cb_AddRecType->setCurrentText("并到最近窗口");
    // No target was chosen, so the default for customer orders applies, a purchase order. The open
    // window is a stock-in of the same form class, which shows that the kind decides and not the
    // class.
    w->Btn_ConvertClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有要归并的窗口!"));
    EXPECT_FALSE(w->IFM_BookIn);
    // After a refusal the summary stays as it was, so the clerk can choose another way and convert
    // again.
    EXPECT_EQ(w->TQ_CovMemo.recordCount(), 1);
}

TEST_F(OrderConvertTest, DistributionsIntoAWholesaleOrderNeedOneCustomerAndMarkTheirLines) {
    order(store_, "D", "D1", 31, {{11, 2}, {12, 1}});
    order(store_, "D", "D2", 32, {{11, 5}});
    auto* w = openOnDistributions();
    EXPECT_EQ(w->cb_CovList->currentText(), QStringLiteral("转销售单"));
    w->Btn_QueryClick();
    // The list now mixes customers 31 and 32, and a wholesale order has one customer, so the
    // conversion must stop here.
    w->Btn_ConvertClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("分发转批销单，必须选中客户查询!"));

    w->CT_Client_ID->setText("31");
    w->CT_Client_IDEnter();
    // Choosing the customer is not enough by itself. The list has to be queried again so that it
    // holds that customer's lines alone, here the two of D1.
    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2);
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& s = *w->IFM_BookSell;
    EXPECT_EQ(s.Ii_ClientID, 31);
    const QString sNo = saveSell(s);
    ASSERT_FALSE(sNo.isEmpty());
    // Used distribution lines get status '2' and the number of the wholesale order. D2 belongs to
    // the other customer and stays open.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='D1' and sts='2' and resp_no=:s",
                    {{"s", sNo}}),
              2);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='D2' and sts='0'"), 1);
    // The distribution took the stock; the wholesale order made of it takes none.
    EXPECT_EQ(count("select count(*) from wq_libup where store_no=:s and lib<>0", {{"s", store_}}), 0);
}

// A customer number typed over the one found, without Enter, as the keyboard sends it: the query
// lists that customer's distributions, and a conversion into a wholesale order never carries the
// customer the list was queried for once the box names another; the order takes the customer the box
// shows, under its id.
TEST_F(OrderConvertTest, DistributionsGoToTheCustomerTheBoxShows) {
    order(store_, "D", "D1", 31, {{11, 2}, {12, 1}});
    order(store_, "D", "D2", 32, {{11, 5}});
    auto* w = openOnDistributions();
    // Retype works through real key events, so the area has to be shown and have the focus before
    // the first key is sent.
    area_->show();
    QApplication::setActiveWindow(area_.get());
    ASSERT_TRUE(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == area_->windowHandle(); }));
    test::Retype(w->CT_Client_ID, "31", true);
    // The last argument says whether Enter follows the text. Without it the box already reads 32
    // while the customer looked up is still 31, and the query has to catch up.
    test::Retype(w->CT_Client_ID, "32", false);
    w->Btn_QueryClick();
    EXPECT_EQ(w->Ii_ClientID, 32);
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 1);

    test::Retype(w->CT_Client_ID, "31", false); // after the query: the list is 32's
    // Box and list disagree now: the box says 31, but the rows are customer 32's. Converting would
    // put one customer's books on another's order, so it is refused like a missing customer.
    w->Btn_ConvertClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("分发转批销单，必须选中客户查询!"));
    EXPECT_FALSE(w->IFM_BookSell);

    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2);
    // Typing over the box is no reason to refuse as long as it names the customer the list was
    // queried for.
    test::Retype(w->CT_Client_ID, "31", false); // the same customer typed again
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& s = *w->IFM_BookSell;
    EXPECT_EQ(s.Ii_ClientID, 31);
    EXPECT_EQ(s.CT_Client_ID->text(), "31");
    ASSERT_FALSE(saveSell(s).isEmpty());
    EXPECT_EQ(count("select count(*) from wq_sell where ctype='S' and client_id=31 and store_no=:s",
                    {{"s", store_}}),
              1);
}

TEST_F(OrderConvertTest, DistributionRowShowsTheCustomersOrderedCopiesOfThePeriodInTheOwnStore) {
    const QDate today = QDate::currentDate();
    // Another store's customer order of the same book and customer, first: not this store's.
    order(other_, "Y", "Y0", 31, {{11, 16}});
    // The quantities are powers of two, so the sum tells which orders were counted. 3 can only be
    // 1 + 2; Y3 in the sum would make 7, Y4 would make 11 and the other store's order 19.
    order(store_, "Y", "Y1", 31, {{11, 1}});
    order(store_, "Y", "Y2", 31, {{11, 2}});
    order(store_, "Y", "Y3", 31, {{11, 4}});
    order(store_, "Y", "Y4", 31, {{11, 8}});
    order(store_, "D", "D1", 31, {{11, 2}});
    // Every line on the day the period names, the distribution's too: written by the clock, it could
    // fall on the next day past midnight.
    const QDateTime start = core::PeriodStart(today);
    // Y1 and Y2 mark the first instant and the last half second of the day. Y3 lies just before it
    // and Y4 exactly at its end, so both must stay out.
    for (const auto& [no, at] : QList<QPair<QString, QDateTime>>{{"Y1", start},
                                                                 {"Y2", start.addDays(1).addMSecs(-500)},
                                                                 {"Y3", start.addMSecs(-500)},
                                                                 {"Y4", start.addDays(1)},
                                                                 {"D1", start.addSecs(12 * 3600)}})
        WQdb().execSql("update wq_sellmemo set sts_time=:t where order_no=:o", {{"t", at}, {"o", no}});
    auto* w = openOnDistributions();
    w->CT_Client_ID->setText("31");
    w->CT_Client_IDEnter();
    w->FromDateCheck->setChecked(true);
    // Both pickers get the same day, so the period has to reach from its midnight up to, but not
    // including, the next.
    w->DateTimePicker1->setDate(today);
    w->ToDateCheck->setChecked(true);
    w->DateTimePicker2->setDate(today);
    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 1);
    EXPECT_EQ(w->ST_OrderNum->text(), "3");
}

TEST_F(OrderConvertTest, CustomerOrdersIntoADistributionLowerTheirLinesAndClose) {
    order(store_, "Y", "Y1", 31, {{11, 3}});
    auto* w = openWindow();
    w->cb_CovList->setCurrentText("转分发单");
    w->Btn_QueryClick();
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& d = *w->IFM_BookSell;
    EXPECT_EQ(d.ReadCtype(), "D");
    d.CT_Client_ID->setText("31");
    d.CT_Client_IDEnter();
    saveSell(d);
    // A distribution uses up the quantity owed: 3 - 3 leaves 0 on the line. With nothing left on
    // any of its lines, the order's header goes to status '2'.
    EXPECT_EQ(count("select book_num from wq_sellmemo where order_no='Y1' and seq_no=1"), 0);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='Y1' and sts='2'"), 1);
}

// A customer order copied into a sale stays as it was: only 收订 → 转报订单 and 分发 → 转销售单
// mark their sources, every other pair copies.
TEST_F(OrderConvertTest, CustomerOrdersIntoASaleLeaveTheirLinesOpen) {
    order(store_, "Y", "Y1", 31, {{11, 3}, {12, 2}});
    auto* w = openWindow();
    w->cb_CovList->setCurrentText("转销售单");
    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2);
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& s = *w->IFM_BookSell;
    EXPECT_EQ(s.ReadCtype(), "S");
    s.CT_Client_ID->setText("31");
    s.CT_Client_IDEnter();
    const QString sNo = saveSell(s);
    ASSERT_FALSE(sNo.isEmpty()) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(count("select sum(book_num) from wq_sellmemo where order_no=:s", {{"s", sNo}}), 5);
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no='Y1' and sts='0' and "
                    "coalesce(resp_no,'')='' and book_num=case seq_no when 1 then 3 else 2 end"),
              2);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='Y1' and sts='0'"), 1);
    // A new summary still lists both.
    w->Btn_QueryClick();
    EXPECT_EQ(w->TQ_CovMemo.recordCount(), 2);
}

// A sales order the conversion opened in the work area leaves with its frame when the clerk
// closes it with O退出.
TEST_F(OrderConvertTest, AnOrderOpenedByTheConversionClosesWithItsFrame) {
    order(store_, "D", "D1", 31, {{11, 2}});
    auto* w = openOnDistributions();
    w->CT_Client_ID->setText("31");
    w->CT_Client_IDEnter();
    w->Btn_QueryClick();
    w->Btn_ConvertClick();
    // A QPointer turns null when the form is destroyed, so the test can watch for that. A plain
    // pointer would be left dangling.
    QPointer<TBookSellForm> sell = w->IFM_BookSell.data();
    ASSERT_TRUE(sell);
    ASSERT_EQ(area_->subWindowList().size(), 2);
    prompts->answer(ui::Answer::Yes); // 确认退出吗？
    sell->CloseBtn->click();
    // The form and its frame may go in a later round of the event loop, so the test waits until
    // both are gone and just the conversion window's frame remains.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sell && area_->subWindowList().size() == 1; }))
        << "left frames: " << area_->subWindowList().size();
    ASSERT_EQ(area_->subWindowList().size(), 1);
    EXPECT_EQ(area_->subWindowList().front()->widget(), w);
}

// Lines from the grouped distribution summary name a distribution of theirs once saved. The
// wholesale order holds their copies from then on: a change or deletion in it gives them back to
// stock (the marked distribution lines give none back).
TEST_F(OrderConvertTest, WholesaleLinesFromTheGroupedSummaryHoldTheirCopiesOnce) {
    order(store_, "D", "D1", 31, {{11, 2}, {12, 1}});
    order(store_, "D", "D2", 31, {{11, 3}});
    auto* w = openOnDistributions();
    ASSERT_FALSE(w->cbx_ListNotGroup->isChecked());
    w->CT_Client_ID->setText("31");
    w->CT_Client_IDEnter();
    w->Btn_QueryClick();
    ASSERT_EQ(w->TQ_CovMemo.recordCount(), 2); // book 11 grouped over D1 and D2
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    const QString sNo = saveSell(*w->IFM_BookSell);
    ASSERT_FALSE(sNo.isEmpty());
    // Book 11's row stands for 2 copies of D1 and 3 of D2, but a line has room for one source
    // number. Either of the two is accepted.
    EXPECT_EQ(
        count("select count(*) from wq_sellmemo where order_no=:s and resp_no in ('D1','D2')", {{"s", sNo}}),
        2);
    // order() writes no stock movements, so 0 means that the wholesale order added none of its
    // own.
    EXPECT_EQ(stockOut(11), 0);

    changeSaved("S", sNo, [](TBookSellForm& f) { setQuantity(f, 11, 1); });
    EXPECT_EQ(count("select book_num from wq_sellmemo where order_no=:s and book_id=11", {{"s", sNo}}), 1);
    EXPECT_EQ(stockOut(11), -4) << "5 (2 of D1, 3 of D2) -> 1 gives four copies back";
    changeSaved("S", sNo, [](TBookSellForm& f) {
        ASSERT_TRUE(f.TQ_BookSInfo.locate("book_id", 12));
        f.TQ_BookSInfo.remove();
    });
    // The deleted line is gone from the order while book 11's line remains, so the copy given back
    // belongs to book 12 alone.
    EXPECT_EQ(count("select count(*) from wq_sellmemo where order_no=:s", {{"s", sNo}}), 1);
    EXPECT_EQ(stockOut(12), -1) << "a deleted line gives its copy back";
}

// A distribution converted into another distribution hands its copies over: the stock moves once.
TEST_F(OrderConvertTest, DistributionIntoADistributionTakesNoStockAgain) {
    order(store_, "D", "D1", 31, {{11, 3}});
    auto* w = openOnDistributions();
    w->cb_CovList->setCurrentText("转分发单");
    // No customer is chosen before converting here, unlike for a wholesale order. The target even
    // gets customer 32 although the source was for 31.
    w->Btn_QueryClick();
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& d = *w->IFM_BookSell;
    EXPECT_EQ(d.ReadCtype(), "D");
    d.CT_Client_ID->setText("32");
    d.CT_Client_IDEnter();
    const QString dNo = saveSell(d);
    ASSERT_FALSE(dNo.isEmpty());
    // The source line drops from 3 to 0 and the new one holds the 3 copies, so the total
    // distributed is unchanged and no stock has to move.
    EXPECT_EQ(count("select book_num from wq_sellmemo where order_no='D1' and seq_no=1"), 0);
    EXPECT_EQ(count("select book_num from wq_sellmemo where order_no=:d", {{"d", dNo}}), 3);
    EXPECT_EQ(stockOut(11), 0);
}

// A partner typed by its code before the first search is shown by name, and the wholesale order
// made from the distributions takes it.
TEST_F(OrderConvertTest, PartnerTypedBeforeTheFirstSearchKeepsItsName) {
    core::G().ORDERALLCLIENT = QStringLiteral("1"); // the partner list is filled by the search only
    order(store_, "D", "D1", 31, {{11, 2}});
    auto* w = openOnDistributions();
    w->CT_Client_ID->setText("31");
    w->CT_Client_IDEnter();
    // The name box shows code and name joined by a dash, although no search has filled the partner
    // list yet.
    EXPECT_EQ(w->CT_Client_Name->currentText(), QStringLiteral("31-甲单位"));
    w->Btn_QueryClick();
    w->Btn_ConvertClick();
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& s = *w->IFM_BookSell;
    EXPECT_TRUE(s.CT_Client_Name->currentText().contains(QStringLiteral("甲单位")));
    const QString sNo = saveSell(s);
    // The wholesale form must have received the customer with the conversion, since nothing is
    // typed into it here. Otherwise the save would complain about an empty partner.
    EXPECT_FALSE(prompts->sawText("购货单位不能为空"));
    EXPECT_EQ(count("select count(*) from wq_sell where order_no=:s and client_id=31", {{"s", sNo}}), 1);
}

// The same customer-order line reaches the distribution window twice (two searches, both rows
// converted): each later line takes only what the earlier ones left of it.
TEST_F(OrderConvertTest, LinesOfOneSaveShareTheQuantityTheirSourceOwes) {
    order(store_, "Y", "Y1", 31, {{11, 3}});
    auto* w = openWindow();
    w->cb_CovList->setCurrentText("转分发单");
    // Nothing is saved between the passes, so the line is still open and is listed again. Both
    // conversions add to the same sales form, which ends up with two rows from one source line.
    for (int pass = 0; pass < 2; ++pass) {
        w->Btn_QueryClick();
        ASSERT_EQ(w->TQ_CovMemo.recordCount(), 1);
        w->Btn_ConvertClick();
    }
    ASSERT_TRUE(w->IFM_BookSell);
    TBookSellForm& d = *w->IFM_BookSell;
    ASSERT_EQ(d.TQ_BookSInfo.recordCount(), 2);
    auto* m = d.LinesModel();
    // The two rows now ask for 2 + 2 = 4 copies while their common source owes 3.
    for (int row = 0; row < 2; ++row)
        ASSERT_TRUE(m->setData(m->index(row, m->columnOfField("book_num")), 2));
    d.CT_Client_ID->setText("31");
    d.CT_Client_IDEnter();
    const QString dNo = saveSell(d);
    ASSERT_FALSE(dNo.isEmpty()) << prompts->texts().join("|").toStdString();
    // The distribution keeps all 4 copies. The first line takes 2 off the source and the second
    // just the 1 left, so the source ends at 0 and not at -1, and its order is closed.
    EXPECT_EQ(count("select coalesce(sum(book_num),0) from wq_sellmemo where order_no=:d", {{"d", dNo}}), 4);
    EXPECT_EQ(count("select book_num from wq_sellmemo where order_no='Y1' and seq_no=1"), 0);
    EXPECT_EQ(count("select count(*) from wq_sell where order_no='Y1' and sts='2'"), 1);
}

} // namespace
