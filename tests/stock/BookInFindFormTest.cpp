/*
 * Runs the order query window against documents seeded in the test database and checks what it
 * lists, totals, opens and refuses. A typical test builds a window with form(), chooses a document
 * kind by its row in the kind list, sets criteria and calls BitBtn2Click(); orders() then reads
 * the headers, and select() makes one current so that its lines load or a button can act on it.
 * Rights, settings, the core::G() globals, the prompts queue and the opener hooks are shared
 * state, so tests set them before the step that reads them and often put them back afterwards.
 */
#include "stock/BookInFindForm.h"

#include "core/BookLookup.h"
#include "core/OrderQuery.h"
#include "core/PackLabelOpener.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "stock/MenuWiring.h"
#include "stock/StockFixture.h"
#include "support/ClockBounds.h"
#include "support/TotalsWait.h"
#include "ui/GridLayouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <optional>

using namespace stock;

namespace {

// Seeds one store with a small set of documents whose differences drive the expectations: letters,
// partners, provinces, transfer flags and dates. Changing a figure or adding a document here
// shifts the expected lists and totals in several tests at once.
class BookInFindTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone, so without this
        // check the inserts below would run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        // One store is the starting point; the store test raises this to 2 to bring in the
        // branch-store rule, then lowers it again.
        core::G().Gi_StoreCnt = 1;
        addBook(1, "红楼梦", 30);
        addBook(2, "数学", 10);
        // Partner 101 is of type P and the others of type C, matching the two partner sides of the
        // kinds. 102 and 104 share a province, and 103 has a quote inside its name so that a
        // search for it puts a quote into the criteria.
        client(store_, 101, "P", "新华供应", "北京");
        client(store_, 102, "C", "书店甲", "上海");
        client(store_, 103, "C", "书店'乙", "广州");
        client(store_, 104, "C", "书店丙", "上海");
        // A member rather than a trade partner: the retail sale R001 reaches this row through its
        // client_ono, M001, set further down.
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no,sts,trans_flag,sub_lib,sub_money,"
            "tot_money,ibdiscount) values(:s,201,'M','张三','M001','0','0',0,0,0,1)",
            {{"s", store_}});
        // One timestamp serves the documents and seededDay_, so a run that crosses midnight cannot
        // date them on different days.
        const QDateTime now = QDateTime::currentDateTime();
        seededDay_ = now.date();
        head("wq_loading", store_, "I001", "I", 101, now, 100, 60, 10, 2, "0");
        head("wq_loading", store_, "B001", "B", 101, now, 20, 12, 2, 1, "0");
        head("wq_loading", store_, "X001", "X", 101, now, 10, 6, 1, 1, "0");
        // S001 is the one document here with transfer flag 1, which makes it the whole answer to
        // the "sent" criterion. The last argument is its cost, 100, used by the profit figures.
        head("wq_sell", store_, "S001", "S", 102, now, 200, 160, 20, 1, "1", 100);
        head("wq_sell", store_, "C001", "C", 102, now, 50, 40, 5, 1, "0", 25);
        head("wq_sell", store_, "S002", "S", 103, now, 30, 24, 3, 1, "0");
        // Dated 400 days back, so it stays out of a result until the date boxes are unticked.
        head("wq_sell", store_, "S000", "S", 102, now.addDays(-400), 10, 8, 1, 1, "0");
        // Carries the letter S like the wholesale orders but has client 1. Kind 5 must leave it
        // out and kind 8 must list it alone.
        head("wq_sell", store_, "R001", "S", 1, now, 30, 27, 1, 1, "0");
        head("wq_sell", store_, "Y001", "Y", 104, now, 30, 27, 1, 1, "0");
        WQdb().execSql("update wq_sell set client_ono='M001' where order_no='R001'");
        // The two lines add up to the header of S001: 5 + 15 = 20 books, 50 + 150 = 200 in money_m
        // and 40 + 120 = 160 in money_s.
        line("wq_sellmemo", "S001", 1, 1, 5);
        line("wq_sellmemo", "S001", 2, 2, 15);
        line("wq_loadmemo", "I001", 1, 1, 10);
        WQdb().execSql(
            "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,money_no,"
            "operator,sts_time) values(:s,'P001',101,:d,'P',60,60,0,'系统管理员',:d)",
            {{"s", store_}, {"d", now}});
        // Ties voucher P001 to order I001, which is how a search by paid order finds the voucher.
        WQdb().execSql(
            "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,money_pay,money_no,"
            "ctype) values(:s,'P001',1,'I001',60,60,0,'P')",
            {{"s", store_}});
    }
    // Takes the store as a parameter because some tests need a partner with the same id in a
    // second store.
    void client(const QString& store, int id, const char* type, const QString& name,
                const QString& province) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,province,sts,trans_flag,sub_lib,sub_money,"
            "tot_money,ibdiscount) values(:s,:id,:t,:n,:p,'0','0',0,0,0,1)",
            {{"s", store}, {"id", id}, {"t", QLatin1String(type)}, {"n", name}, {"p", province}});
    }
    // Writes one document header into either order table. The value ms is bound to both money_s
    // and money_no, so no seeded order counts as paid, and cost goes into money_pf. The table name
    // is put into the text because SQL cannot bind a name as a parameter.
    void head(const char* table, const QString& store, const char* no, const char* type, int client,
              const QDateTime& date, double mm, double ms, int books, int recs, const char* sent,
              double cost = 0) {
        WQdb().execSql(
            QStringLiteral("insert into %1(store_no,order_no,ctype,client_id,order_date,money_m,money_s,"
                           "money_no,book_sum,rec_num,money_pf,other_fee,print_num,trans_flag,sts,"
                           "operator,discount) values(:s,:o,:t,:c,:d,:mm,:ms,:ms,:b,:r,:pf,0,0,:tf,'0',"
                           "'系统管理员',1)")
                .arg(QLatin1String(table)),
            {{"s", store},
             {"o", QLatin1String(no)},
             {"t", QLatin1String(type)},
             {"c", client},
             {"d", date},
             {"mm", mm},
             {"ms", ms},
             {"b", books},
             {"r", recs},
             {"pf", cost},
             {"tf", QLatin1String(sent)}});
    }
    // Writes one line at price 10 and discount 0.8, so num = 5 gives money_m 50 and money_s 40. It
    // stores 0 in exch_rate, and the letter S and client 102 whatever the table.
    void line(const char* table, const char* order, int seq, int book, int num) {
        WQdb().execSql(
            QStringLiteral("insert into %1(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,"
                           "book_num,discount,money_m,money_s,exch_rate,lib_no,ctype,client_id,sts) "
                           "values(:s,:o,:q,:b,'书',"
                           "'9787',"
                           "'人民',10,:n,0.8,:n*10,:n*8,0,1,'S',102,'0')")
                .arg(QLatin1String(table)),
            {{"s", store_}, {"o", QLatin1String(order)}, {"q", seq}, {"b", book}, {"n", num}});
    }
    // Sets a right of operator 01 in the own store. The matching clause overwrites an existing
    // row, so a test can switch the same right off and on again without leaving duplicates.
    void setRight(const char* right, bool on) {
        WQdb().execSql(
            "update or insert into wq_operatormemo(id,yourright,cflag,store_no) values('01',:r,:f,:s) "
            "matching(store_no,id,yourright)",
            {{"r", QLatin1String(right)}, {"f", on ? "Y" : "N"}, {"s", store_}});
    }
    void config(const char* name, const char* value) {
        WQdb().execSql("update or insert into wq_configure(name,myvalue) values(:n,:v) matching(name)",
                       {{"n", QLatin1String(name)}, {"v", QLatin1String(value)}});
    }
    // The window's period begins on the day the fixture's documents were written: past midnight that
    // is the day before the one the window opened with.
    std::unique_ptr<TBookInFindForm> form() {
        // The unique_ptr owns the window. With delete-on-close left on, closing it would free it
        // once and the pointer would free it again.
        auto f = std::make_unique<TBookInFindForm>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->DateTimePicker1->setDate(seededDay_);
        return f;
    }
    // The row in the kind list is the kind number itself, the same number that OrderFindKindOf()
    // takes.
    static void pick(TBookInFindForm& f, int kind) { f.LB_ItemSel->setCurrentRow(kind); }
    // Loads the whole result before counting rows, then sorts the numbers, so expected lists are
    // written in alphabetical order and say nothing about the order in the grid.
    static QStringList orders(TBookInFindForm& f) {
        QStringList list;
        db::ResultList& h = f.Headers();
        h.loadAll();
        for (int r = 0; r < h.rowCount(); ++r)
            list << h.asString(r, "order_no");
        list.sort();
        return list;
    }
    // Searches the rows the header list holds at this moment, without calling loadAll() itself;
    // gives -1 when the number is not among them.
    int rowOf(TBookInFindForm& f, const QString& no) {
        db::ResultList& h = f.Headers();
        for (int r = 0; r < h.rowCount(); ++r)
            if (h.asString(r, "order_no") == no)
                return r;
        return -1;
    }
    // Making the row current is what brings up the order's lines and tells the buttons which
    // document to act on. A failed ASSERT here leaves this helper but not the calling test, which
    // goes on with the previous row.
    void select(TBookInFindForm& f, const QString& no) {
        const int r = rowOf(f, no);
        ASSERT_GE(r, 0) << no.toStdString();
        f.DBGrid1()->setCurrentIndex(f.DBGrid1()->model()->index(r, 0));
    }

    QDate seededDay_;
};

// Pins the whole kind table, since the window's queries and right checks hang on these values.
// Letters are not unique: S stands for kinds 5 and 8, and Z for 13 and 14, so code must go by the
// kind number and not by the letter.
TEST(OrderFindKinds, TableGivesLetterTablesPartnerAndRight) {
    struct Case {
        int kind;
        const char *letter, *partner, *table, *memo, *right;
    };
    const Case cases[] = {
        {0, "I", "P", "wq_loading", "wq_loadmemo", "BOOKIN_SELE"},
        {1, "B", "P", "wq_loading", "wq_loadmemo", "BOOKBACK_SELE"},
        {2, "P", "P", "wq_pay", "wq_paymemo", "PAYMONEY_SELE"},
        {3, "C", "C", "wq_sell", "wq_sellmemo", "BOOKBACK_SELE"},
        {4, "G", "C", "wq_pay", "wq_paymemo", "RECEIVEMONEY_SELE"},
        {5, "S", "C", "wq_sell", "wq_sellmemo", "BOOKOUT_SELE"},
        {6, "X", "P", "wq_loading", "wq_loadmemo", "MADEORDER_SELE"},
        {7, "Y", "C", "wq_sell", "wq_sellmemo", "RECEIVEORDER_SELE"},
        {8, "S", "", "wq_sell", "wq_sellmemo", "BOOKSALE_SELE"},
        {9, "L", "", "wq_loading", "wq_loadmemo", "TRANSFERSTORE_SELE"},
        {10, "D", "C", "wq_sell", "wq_sellmemo", "BOOKDIST_SELE"},
        {11, "Q", "P", "wq_pay", "wq_paymemo", "PAYMONEY_SELE"},
        {12, "H", "C", "wq_pay", "wq_paymemo", "RECEIVEMONEY_SELE"},
        {13, "Z", "P", "wq_loading", "wq_loadmemo", "ORDERINCANCEL_SELE"},
        {14, "Z", "C", "wq_sell", "wq_sellmemo", "ORDEROUTCANCEL_SELE"},
        {15, "K", "C", "wq_sell", "wq_sellmemo", "BOOKDISTBACK_SELE"},
        {16, "M", "P", "wq_pay", "wq_paymemo", "ININVOICE_SELE"},
        {17, "N", "C", "wq_pay", "wq_paymemo", "OUTINVOICE_SELE"},
    };
    for (const Case& c : cases) {
        const OrderFindKind& k = OrderFindKindOf(c.kind);
        EXPECT_EQ(k.ctype, c.letter) << c.kind;
        EXPECT_EQ(k.partner, c.partner) << c.kind;
        EXPECT_EQ(k.table, c.table) << c.kind;
        EXPECT_EQ(k.memoTable, c.memo) << c.kind;
        EXPECT_EQ(k.right, c.right) << c.kind;
        // Being a voucher kind must agree with the table: the kinds stored in wq_pay are vouchers,
        // the rest are not.
        EXPECT_EQ(IsVoucherKind(c.kind), QString(c.table) == "wq_pay") << c.kind;
    }
    // 18 is one past the last kind, and it must throw rather than read beyond the table.
    EXPECT_THROW(OrderFindKindOf(18), std::out_of_range);
}

// The maker is in the operator's group when the maker's id begins with the operator's id. So 01
// covers 0102 and 010203, while 0102 covers neither its parent 01 nor its sibling 0103.
TEST(OrderFindKinds, OperatorGroups) {
    struct Case {
        const char *maker, *op;
        bool same;
    };
    const Case cases[] = {{"010203", "0102", true},    {"0102", "0102", true}, {"0103", "0102", false},
                          {"01", "0102", false},       {"0102", "01", true},   {"010203", "01", true},
                          {"010203", "010204", false}, {"0203", "01", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SameOperatorGroup(c.maker, c.op), c.same) << c.maker << " " << c.op;
}

// Runs each criterion in a fresh window, so no box set by one case leaks into the next. A case
// lists the kind, the boxes to set and the sorted order numbers expected.
TEST_F(BookInFindTest, CriteriaSelectTheDocuments) {
    struct Case {
        const char* name;
        int kind;
        std::function<void(TBookInFindForm&)> set;
        QStringList expected;
    };
    // Several cases lean on particular seeds. Two provinces separated by a space form a list,
    // while the single character 广 matches part of 广州 and finds S002 through partner 103. Text
    // containing quotes must stay a plain value: the query still runs, and finds either the
    // partner whose name has the quote or nothing.
    const QList<Case> cases{
        {"stock-in", 0, {}, {"I001"}},
        {"stock-in with returns",
         0,
         [](TBookInFindForm& f) { f.cbx_WithBackOrder->setChecked(true); },
         {"B001", "I001"}},
        {"wholesale, not retail", 5, {}, {"S001", "S002"}},
        {"retail only", 8, {}, {"R001"}},
        {"wholesale with returns",
         5,
         [](TBookInFindForm& f) { f.cbx_WithBackOrder->setChecked(true); },
         {"C001", "S001", "S002"}},
        {"sales returns", 3, {}, {"C001"}},
        {"payment vouchers", 2, {}, {"P001"}},
        {"vouchers paying an order",
         2,
         [](TBookInFindForm& f) { f.Et_QryPayOrder->setText("I001"); },
         {"P001"}},
        {"sent", 5, [](TBookInFindForm& f) { f.cb_TransFlag->setCurrentText("已传"); }, {"S001"}},
        {"any other transfer text is sent",
         5,
         [](TBookInFindForm& f) { f.cb_TransFlag->setCurrentText("x"); },
         {"S001"}},
        {"not sent", 5, [](TBookInFindForm& f) { f.cb_TransFlag->setCurrentText("未传"); }, {"S002"}},
        {"province list", 5, [](TBookInFindForm& f) { f.ProvinceEdit->setText("上海 北京"); }, {"S001"}},
        {"province by match", 5, [](TBookInFindForm& f) { f.ProvinceEdit->setText("广"); }, {"S002"}},
        {"quote in partner name", 5, [](TBookInFindForm& f) { f.Et_CName_Simi->setText("店'乙"); }, {"S002"}},
        {"quote in order number", 5, [](TBookInFindForm& f) { f.OrderNoFind->setText("x' or '1'='1"); }, {}},
        {"quote in remark", 5, [](TBookInFindForm& f) { f.Et_Remark->setText("'"); }, {}},
        {"quote in other boxes",
         5,
         [](TBookInFindForm& f) {
             // Puts a lone quote into six boxes at once; the query has to succeed and come back
             // empty rather than fail on the text.
             for (QLineEdit* e :
                  {f.Et_FFMan, f.Et_TaxNo, f.Et_RespNO, f.Et_ClientOno, f.Et_OrderNoMin, f.Et_AddMesg})
                 e->setText("'");
             f.cbx_QryAddMesg->setChecked(true);
         },
         {}},
        {"order number range",
         5,
         [](TBookInFindForm& f) {
             // The same number at both ends shows that the range includes its bounds: S001 is
             // found and S002 is not.
             f.Et_OrderNoMin->setText("S001");
             f.Et_OrderNoMax->setText("S001");
         },
         {"S001"}},
        {"dates include the old order when unticked",
         5,
         [](TBookInFindForm& f) {
             // With both date boxes off the period no longer applies, so S000 from 400 days ago
             // joins the two current orders.
             f.FromDateCheck->setChecked(false);
             f.ToDateCheck->setChecked(false);
         },
         {"S000", "S001", "S002"}},
        {"paid", 5, [](TBookInFindForm& f) { f.cb_MoneyNo->setCurrentText("已结款"); }, {}},
    };
    for (const Case& c : cases) {
        auto f = form();
        pick(*f, c.kind);
        // Calling an empty std::function throws, and the cases without criteria leave it empty.
        if (c.set)
            c.set(*f);
        ASSERT_TRUE(f->BitBtn2Click()) << c.name;
        EXPECT_EQ(orders(*f), c.expected) << c.name;
        // The totals arrive after the query has returned, so the labels may be read only once this
        // wait has succeeded.
        ASSERT_TRUE(test::WaitForTotals(f->Totals)) << c.name;
        EXPECT_EQ(f->ST_OrderNum->text().toInt(), c.expected.size()) << c.name;
    }
}

// Uses S001, S002 and the return C001 together. Returns are stored as positive figures and must be
// subtracted in the sums for books, money and cost.
TEST_F(BookInFindTest, ReturnsNetInTheTotalsAndProfitIsShown) {
    auto f = form();
    pick(*f, 5);
    f->cbx_WithBackOrder->setChecked(true);
    ASSERT_TRUE(f->BitBtn2Click());
    ASSERT_TRUE(test::WaitForTotals(f->Totals));
    EXPECT_EQ(f->ST_BookSum->text(), "18");     // 20 + 3 - 5
    EXPECT_EQ(f->ST_MoneyS->text(), "144.00");  // 160 + 24 - 40
    EXPECT_EQ(f->ST_SaleCost->text(), "75.00"); // 100 - 25
    // Per order this is 160 - 100, 24 - 0 and 40 - 25. Taking the return as negative would give
    // 144 - 75 = 69 instead of 99.
    EXPECT_EQ(f->ST_MoneyPf->text(), "99.00");  // the profit is not signed: 60 + 24 + 15
    const int c = rowOf(*f, "C001");
    // The list itself shows the return as negative, although head() stored 40 and 5 for it.
    EXPECT_DOUBLE_EQ(f->TQ_BookInFind.asFloat(c, "money_s"), -40);
    EXPECT_DOUBLE_EQ(f->TQ_BookInFind.asFloat(c, "book_sum"), -5);
}

TEST_F(BookInFindTest, LinesFollowTheCurrentOrderAndKind8ShowsTheMember) {
    auto f = form();
    pick(*f, 5);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "S001");
    EXPECT_EQ(f->TQ_InMemo.rowCount(), 2);
    EXPECT_EQ(f->TQ_InMemo.asInteger(1, "book_num"), 15);
    // line() stored 0 in exch_rate, so 40 is worked out by the query: 5 books at 8 each, with
    // nothing taken off for cost.
    EXPECT_DOUBLE_EQ(f->TQ_InMemo.asFloat(0, "exch_rate"), 40); // the line's profit: money_s - cost
    // The tick reverses the line order. The test runs the query and selects the order again before
    // it looks, and then the line with seq_no 2 comes first.
    f->cbx_MemoOrderSel->setChecked(true);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "S001");
    EXPECT_EQ(f->TQ_InMemo.asInteger(0, "seq_no"), 2);
    pick(*f, 8);
    ASSERT_TRUE(f->BitBtn2Click());
    // The member's name comes from R001's client_ono, M001, and not from its client id, which is
    // 1.
    select(*f, "R001");
    EXPECT_EQ(f->Lbl_MemberName->text(), "会员名称:张三");
    pick(*f, 2);
    ASSERT_TRUE(f->BitBtn2Click());
    // Vouchers keep their lines in a different result list, so the lower grid must switch its
    // model. No select() is needed here: the query leaves a voucher current with its lines loaded.
    EXPECT_EQ(f->DBGrid2()->model(), &f->TQ_PayMemo);
    EXPECT_EQ(f->TQ_PayMemo.asString(0, "sub_order_no"), "I001");
    EXPECT_EQ(f->TQ_PayMemo.headerData(f->TQ_PayMemo.fieldIndex("money_pay"), Qt::Horizontal).toString(),
              "本次付款");
}

// The titles of the first n columns a clerk sees in the grid, left to right.
QStringList firstShownTitles(QTableView* grid, int n) {
    QStringList titles;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count() && titles.size() < n; ++visual) {
        // Columns can be moved, so the place on screen and the column number in the model differ.
        // Walking by place and mapping back gives the titles as displayed, and hidden columns are
        // skipped without counting towards n.
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    }
    return titles;
}

TEST_F(BookInFindTest, LineGridOpensOnTheLinesOwnFiguresAndAStoredLayoutWins) {
    // The fixture has no document of letter L and no lines for B001, so both are added here, with
    // one line apiece to match the row count checked below.
    head("wq_loading", store_, "L001", "L", 101, QDateTime::currentDateTime(), 40, 40, 4, 1, "0");
    line("wq_loadmemo", "B001", 1, 1, 3);
    line("wq_loadmemo", "L001", 1, 2, 4);
    const QStringList figures{"书号", "ISBN", "书名", "单价", "数量", "折扣", "码洋", "实洋"};
    struct Case {
        int kind;
        const char* order;
        QStringList first;
    };
    // Both kinds open with the same eight columns and differ in what follows: one store-room
    // column for a return, two for a transfer between stores.
    const Case cases[] = {
        {1, "B001", figures + QStringList{"仓号"}},
        {9, "L001", figures + QStringList{"转入仓", "转出仓"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        auto f = form();
        pick(*f, c.kind);
        ASSERT_TRUE(f->BitBtn2Click());
        select(*f, QLatin1String(c.order));
        ASSERT_EQ(f->TQ_InMemo.rowCount(), 1);
        EXPECT_EQ(firstShownTitles(f->DBGrid2(), int(c.first.size())), c.first);
        // Leaving for a voucher's lines and coming back arranges the fresh header again.
        pick(*f, 2);
        // The voucher query puts another model into the lower grid, which resets its header; the
        // default arrangement must be applied again on the way back, not just the first time.
        ASSERT_TRUE(f->BitBtn2Click());
        pick(*f, c.kind);
        ASSERT_TRUE(f->BitBtn2Click());
        select(*f, QLatin1String(c.order));
        EXPECT_EQ(firstShownTitles(f->DBGrid2(), int(c.first.size())), c.first);
    }

    // The clerk's own arrangement, once stored, is what the grid opens with.
    {
        // This comes after the loop above because a stored layout would override the defaults
        // checked there. The block also destroys the window before the next one is opened to read
        // the layout.
        auto f = form();
        pick(*f, 1);
        ASSERT_TRUE(f->BitBtn2Click());
        select(*f, "B001");
        QHeaderView* header = f->DBGrid2()->horizontalHeader();
        // fieldIndex() gives the model's column number while moveSection() expects places on
        // screen, hence the conversion through visualIndex().
        header->moveSection(header->visualIndex(f->TQ_InMemo.fieldIndex("author")), 0);
        ui::SaveGridColumns(f->DBGrid2(), ui::COLPOS_BOOKINFINDMEMO);
    }
    auto f = form();
    pick(*f, 1);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "B001");
    // The author column now leads and the former first column has moved to second place.
    EXPECT_EQ(firstShownTitles(f->DBGrid2(), 2), (QStringList{"作者", "书号"}));
}

TEST_F(BookInFindTest, EveryHeaderAndLineTitleSorts) {
    // Two kinds, each with and without returns, cover both order tables and both shapes of the
    // query, because a field that sorts in one may not be accepted in another.
    for (int kind : {0, 5}) {
        for (bool back : {false, true}) {
            auto f = form();
            pick(*f, kind);
            f->cbx_WithBackOrder->setChecked(back);
            ASSERT_TRUE(f->BitBtn2Click());
            const QStringList heads = f->TQ_BookInFind.fieldNames();
            for (const QString& field : heads) {
                f->SortHeaders(field);
                // A sort that went wrong would show up as a prompt or as an empty list, so both
                // are checked after every field.
                EXPECT_EQ(prompts->shown().size(), 0u) << kind << " " << field.toStdString();
                EXPECT_FALSE(orders(*f).isEmpty()) << field.toStdString();
            }
            select(*f, kind == 0 ? "I001" : "S001");
            for (const QString& field : f->TQ_InMemo.fieldNames()) {
                f->SortLines(field);
                EXPECT_EQ(prompts->shown().size(), 0u) << field.toStdString();
                EXPECT_GT(f->TQ_InMemo.rowCount(), 0) << field.toStdString();
            }
        }
    }
    auto f = form();
    pick(*f, 5);
    ASSERT_TRUE(f->BitBtn2Click());
    f->SortHeaders("order_no");
    // The sort field is kept with its table alias: a for the order header and b for the partner,
    // whose name is not a column the order itself supplies.
    EXPECT_EQ(f->Is_OrderFName, "a.order_no");
    f->SortHeaders("name");
    EXPECT_EQ(f->Is_OrderFName, "b.name");
}

TEST_F(BookInFindTest, RightsStoresAndTimeLimit) {
    {
        // Without the right for this kind the query is refused with a message and BitBtn2Click()
        // returns false. The right is restored at the end of the block because the later queries
        // use kind 5 too.
        setRight("BOOKOUT_SELE", false);
        auto f = form();
        pick(*f, 5);
        EXPECT_FALSE(f->BitBtn2Click());
        EXPECT_TRUE(prompts->lastText().startsWith("对不起，你没有")) << prompts->lastText().toStdString();
        setRight("BOOKOUT_SELE", true);
    }
    // Two stores: unticking 分店 lists every store's documents, under the branch-store right.
    core::G().Gi_StoreCnt = 2;
    WQdb().execSql("insert into wq_store(id,store_no,store_name) values(92,'T2','二店')");
    // The second store gets a partner with the same id 102 on purpose, so that an id alone does
    // not tell the two stores apart.
    client("T2", 102, "C", "二店客户", "上海");
    head("wq_sell", "T2", "S901", "S", 102, QDateTime::currentDateTime(), 10, 8, 1, 1, "0");
    {
        auto f = form();
        pick(*f, 5);
        ASSERT_TRUE(f->BitBtn2Click());
        EXPECT_EQ(orders(*f), QStringList({"S001", "S002"}));
        f->cbx_store->setChecked(false);
        ASSERT_TRUE(f->BitBtn2Click());
        EXPECT_EQ(orders(*f), QStringList({"S001", "S002", "S901"}));
        // The box for the own store is still unticked, so the next run needs this right and is
        // refused.
        setRight("SUBSTOREDATA_SELE", false);
        prompts->clear();
        EXPECT_FALSE(f->BitBtn2Click());
        EXPECT_EQ(prompts->shown().size(), 1u);
        EXPECT_EQ(orders(*f), QStringList({"S001", "S002", "S901"})); // the former result stays
        // A partner kept per store keeps the query to the own store: no right is asked.
        core::G().MTICLIENTIDTYPE = "0";
        f->ClientNameCheck->setChecked(true);
        // Partner 102 exists in both stores. Were the query not held to the own store, S901 would
        // match this id and be listed.
        f->Ii_ClientID = 102;
        prompts->clear();
        ASSERT_TRUE(f->BitBtn2Click());
        EXPECT_TRUE(prompts->shown().empty());
        for (const QString& no : orders(*f))
            EXPECT_NE(no, "S901");
        // Nothing found: nothing to change, delete or set.
        f->OrderNoFind->setText("NONE");
        ASSERT_TRUE(f->BitBtn2Click());
        EXPECT_TRUE(orders(*f).isEmpty());
        EXPECT_FALSE(f->editBtn->isEnabled());
        EXPECT_FALSE(f->DeleteBtn->isEnabled());
        EXPECT_FALSE(f->Btn_SetSts->isEnabled());
        // The partner criterion is about to be dropped, which makes the query span both stores
        // again, so the right must be back before the next run.
        setRight("SUBSTOREDATA_SELE", true);
        f->OrderNoFind->clear();
        f->ClientNameCheck->setChecked(false);
        ASSERT_TRUE(f->BitBtn2Click());
        EXPECT_TRUE(f->DeleteBtn->isEnabled());
        EXPECT_TRUE(f->Btn_SetSts->isEnabled());
    }
    core::G().Gi_StoreCnt = 1;
    // The time limit needs the from box on a day not before the lock date: the day before the one the
    // window opened with.
    auto f = form();
    core::G().SYS_UPTORDERDAYSEL = "1";
    // Places the lock date one day before the window's from date. The first run therefore lies
    // within the permitted period even without the right.
    core::G().Gd_UptOrderDate = QDateTime(f->DateTimePicker1->date().addDays(-1), QTime(0, 0));
    setRight("TIMELIMT_SELE", false);
    pick(*f, 5);
    EXPECT_TRUE(f->BitBtn2Click());
    // Without a from date the period has no lower bound and reaches back past the lock date, so
    // the same query is now refused.
    f->FromDateCheck->setChecked(false);
    EXPECT_FALSE(f->BitBtn2Click());
    EXPECT_EQ(prompts->lastText(), "查询日期段不在允许查询日期范围内，请重设查询日期或权限");
    core::G().SYS_UPTORDERDAYSEL = "0";
}

TEST_F(BookInFindTest, SwitchingKindsClearsOrKeepsThePartner) {
    auto f = form();
    f->CT_Client_ID->setText("101");
    // setText() does not send returnPressed, so the signal is raised by hand to start the partner
    // lookup, which ticks the box and stores the id.
    emit f->CT_Client_ID->returnPressed();
    EXPECT_TRUE(f->ClientNameCheck->isChecked());
    EXPECT_EQ(f->Ii_ClientID, 101);
    // Kind 6 also takes partners of type P, so 101 remains valid and narrows the result to X001.
    // Moving to kind 3, which takes type C, has to drop it, or the query would look for a supplier
    // among customers.
    pick(*f, 6); // supplier side too: kept
    EXPECT_TRUE(f->ClientNameCheck->isChecked());
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_EQ(orders(*f), QStringList({"X001"}));
    pick(*f, 3); // customers: cleared
    EXPECT_FALSE(f->ClientNameCheck->isChecked());
    EXPECT_EQ(f->Ii_ClientID, 0);
    // An unknown number must end in a message, not in a criterion with no partner behind it.
    f->CT_Client_ID->setText("999");
    emit f->CT_Client_ID->returnPressed();
    EXPECT_EQ(prompts->lastText(), "不存在此客户");
    pick(*f, 8); // retail: no partner at all
    EXPECT_FALSE(f->ClientNameCheck->isEnabled());
}

TEST_F(BookInFindTest, TheHookOpensTheRequestedKind) {
    // With no opener set, the request must end in a message. Registering the menu windows then
    // fills the hook for the rest of the test.
    core::SetOrderQueryOpener({});
    core::OpenOrderQuery(nullptr, {});
    EXPECT_EQ(prompts->lastText(), "单据查询窗口不可用");
    stock::RegisterMenuWindows();
    core::OrderQueryRequest r;
    r.itemSel = 2;
    r.run = true;
    // The window runs its query as it opens, over the day it opens on: the voucher is dated again
    // right before, and both are of one day.
    std::unique_ptr<QWidget> w;
    test::OnOneDay([] { return QDate::currentDate(); },
                   [&](const QDate&) {
                       WQdb().execSql("update wq_pay set order_date=:d,sts_time=:d where order_no='P001'",
                                      {{"d", QDateTime::currentDateTime()}});
                       w.reset(core::OpenOrderQuery(nullptr, r));
                   });
    auto* f = qobject_cast<TBookInFindForm*>(w.get());
    ASSERT_NE(f, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A voucher request binds the upper grid to the voucher list, not to the order list used by
    // the other kinds.
    EXPECT_EQ(f->DBGrid1()->model(), &f->TQ_Pay);
    EXPECT_EQ(orders(*f), QStringList({"P001"}));
    core::OrderQueryRequest one;
    one.itemSel = 5;
    one.run = true;
    // S000 is 400 days old, so the number alone would not find it; the request also has to untick
    // the dates before the query runs.
    one.orderNo = "S000";
    one.datesUnticked = true;
    std::unique_ptr<QWidget> w2(core::OpenOrderQuery(nullptr, one));
    w2->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(orders(*qobject_cast<TBookInFindForm*>(w2.get())), QStringList({"S000"}));
    core::SetOrderQueryOpener({});
}

// Tries to open an order from the list under different conditions and checks whether a window
// appears and which message is shown. Each case changes the database or the globals first, and the
// end of the loop puts them back.
TEST_F(BookInFindTest, OpeningChecks) {
    struct Case {
        const char* name;
        int kind;
        const char* order;
        std::function<void()> before;
        // The answer queued for the question whether to view: Yes opens for viewing, No for
        // changing, Cancel gives up. It is left empty where the refusal must come before the
        // question is asked.
        std::optional<ui::Answer> answer;
        QString message; // empty: the window opens
    };
    const QList<Case> cases{
        {"sent order without the right, even to view",
         5,
         "S001",
         [this] { setRight("TRANSORDER_MODI", false); },
         {},
         "对不起，你没有"},
        {"audited order viewed",
         5,
         "S002",
         [this] { WQdb().execSql("update wq_sell set sts='8' where order_no='S002'"); },
         ui::Answer::Yes,
         {}},
        {"audited order not changed", 5, "S002",
         [this] { WQdb().execSql("update wq_sell set sts='8' where order_no='S002'"); }, ui::Answer::No,
         "已核状态单据不能再修改!"},
        {"another operator's order, self-only rule",
         5,
         "S002",
         [this] {
             WQdb().execSql("update wq_sell set operator='别人' where order_no='S002'");
             config("USEUPTORDERONLYBYSELF", "1");
             // Operator 0102 is given both the query and the change right, so that the refusal can
             // come from the self-only rule and not from a missing right.
             for (const char* right : {"BOOKOUT_SELE", "BOOKOUT_MODI"})
                 WQdb().execSql(
                     "insert into wq_operatormemo(id,yourright,cflag,store_no) values('0102',:r,'Y',:s)",
                     {{"r", QLatin1String(right)}, {"s", store_}});
             core::G().Gs_OperatorId = "0102";
         },
         {},
         "操作员不对，不能修改!"},
        {"administrator exempt from self-only",
         5,
         "S002",
         [this] {
             // The same foreign order and the same rule as in the case before, but the session
             // stays with operator 01, who is let through.
             WQdb().execSql("update wq_sell set operator='别人' where order_no='S002'");
             config("USEUPTORDERONLYBYSELF", "1");
         },
         ui::Answer::Yes,
         {}},
        {"another operator's edit mark", 5, "S002",
         [this] {
             core::G().USEORDERINUPTSTS = "1";
             // A log row of this type marks the order as being edited by someone else. Choosing to
             // change it must then produce a warning naming that person.
             WQdb().execSql(
                 "insert into wq_log(op_type,order_no,op_name,op_date) values('在改批销单','S002','别人',"
                 "current_timestamp)");
         },
         ui::Answer::No, "注意! 此单正被 [别人]"},
        {"voided kind", 14, nullptr, {}, {}, "对不起，你没有"},
        {"cancel", 5, "S002", {}, ui::Answer::Cancel, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            if (c.before)
                c.before();
            // Kind 14 lists sales documents of letter Z and the fixture has none, so S002 is
            // turned into one for this case.
            if (QString(c.name) == "voided kind")
                WQdb().execSql("update wq_sell set ctype='Z',cflag='S' where order_no='S002'");
            auto f = form();
            pick(*f, c.kind);
            ASSERT_TRUE(f->BitBtn2Click());
            if (c.order)
                select(*f, c.order);
            else
                f->DBGrid1()->setCurrentIndex(f->DBGrid1()->model()->index(0, 0));
            if (c.answer)
                prompts->answer(*c.answer);
            // Messages are cleared right before the click, so lastText() below can come from the
            // opening alone.
            prompts->clear();
            f->editBtnClick();
            const QString caption = QStringLiteral("修改批销单 单号：") + c.order;
            QWidget* opened = FindOpenOrderWindow(caption);
            if (c.message.isEmpty()) {
                ASSERT_NE(opened, nullptr);
                auto* sell = qobject_cast<orders::TBookSellForm*>(opened);
                ASSERT_NE(sell, nullptr);
                EXPECT_FALSE(sell->SaveBtn->isEnabled()); // viewing only
                // The opened window is not owned by the query window's pointer. Left alive, it
                // would be found under the same caption by a later case on this order.
                delete opened;
            } else {
                EXPECT_EQ(opened, nullptr);
                // A dash stands for a case that opens nothing and whose message is not checked.
                if (c.message != "-") {
                    EXPECT_TRUE(prompts->lastText().startsWith(c.message))
                        << prompts->lastText().toStdString();
                }
            }
            // A queued answer that was not used would mean the question never came, and it would
            // be taken by a prompt in the next case.
            EXPECT_EQ(prompts->pendingAnswers(), 0u);
        }
        // Back to the fixture's state for the next case.
        WQdb().execSql(
            "update wq_sell set sts='0',ctype='S',cflag=null,operator='系统管理员' where order_no='S002'");
        WQdb().execSql("delete from wq_log");
        WQdb().execSql("delete from wq_operatormemo where id='0102'");
        config("USEUPTORDERONLYBYSELF", "0");
        core::G().USEORDERINUPTSTS = "1";
        setRight("TRANSORDER_MODI", true);
        core::G().Gs_OperatorId = "01";
    }
}

TEST_F(BookInFindTest, ChangingWritesTheMarkAndASecondOpeningComesForward) {
    // Turns edit marks on, so opening an order for changing must write a row into wq_log.
    core::G().USEORDERINUPTSTS = "1";
    auto f = form();
    pick(*f, 0);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "I001");
    prompts->answer(ui::Answer::No);
    f->editBtnClick();
    QWidget* w = FindOpenOrderWindow("修改进货单 单号：I001");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(qobject_cast<orders::TBookInForm*>(w)->SaveBtn->isEnabled());
    // The mark is written when the change window opens, which is what lets another operator be
    // warned about it.
    EXPECT_EQ(scalarInt("select count(*) from wq_log where op_type='在改进货单' and order_no='I001'"), 1);
    prompts->clear();
    f->editBtnClick(); // no question: the open window comes forward
    EXPECT_EQ(prompts->lastText(), "注意!，已有打开此单修改窗口,同一单据同时只能打开一个修改窗口");
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    delete w;
    // A purchase order opened for viewing cannot save.
    pick(*f, 6);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "X001");
    prompts->answer(ui::Answer::Yes);
    f->editBtnClick();
    auto* x = qobject_cast<orders::TBookInForm*>(FindOpenOrderWindow("修改报订单 单号：X001"));
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->SaveBtn->isEnabled());
    delete x;
    // A voucher is never opened.
    pick(*f, 2);
    ASSERT_TRUE(f->BitBtn2Click());
    f->editBtnClick();
    EXPECT_TRUE(prompts->lastText().startsWith("收付款单或发票单不能修改"));
}

// The operator group rule reads the maker's id from the own store's operator of that name:
// another store's operator of the name, in the group and met first, lets nothing through.
TEST_F(BookInFindTest, OperatorGroupTakesTheOwnStoresOperatorOfTheMakersName) {
    // The session operator is 01. Id 0102 from the other store begins with 01 and would pass the
    // group rule; the own store's id 03 does not, so the change must be refused.
    WQdb().execSql("insert into wq_operator(store_no,id,name) values('80009','0102','别人')");
    WQdb().execSql("insert into wq_operator(store_no,id,name) values(:s,'03','别人')", {{"s", store_}});
    WQdb().execSql("update wq_sell set operator='别人' where order_no='S002'");
    config("OPERATORGROUP", "1");
    auto f = form();
    pick(*f, 5);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "S002");
    prompts->clear();
    f->editBtnClick();
    // The list holds exactly one message, which shows that the refusal comes before the question
    // about viewing.
    EXPECT_EQ(prompts->texts(), QStringList{"你没有权利修改此单!"});
    EXPECT_EQ(FindOpenOrderWindow("修改批销单 单号：S002"), nullptr);
    // Deleting follows the same group rule, and the count below confirms that the order is still
    // there.
    f->DeleteBtnClick();
    EXPECT_EQ(prompts->lastText(), "你没有权利删除此单!");
    EXPECT_EQ(scalarInt("select count(*) from wq_sell where order_no='S002'"), 1);
}

// The package labels of a queried order print its own lines, each with the own store's partner
// of its id; another store's order of that number and its partner of that id, written first,
// add nothing.
TEST_F(BookInFindTest, PackLabelsTakeTheOrdersLinesWithTheOwnStoresPartner) {
    const QString other = QStringLiteral("80009");
    // The seeded lines and partner are removed and written again after the other store's rows. A
    // query that forgot the store and took the first match would then pick up the wrong ones.
    WQdb().execSql("delete from wq_sellmemo");
    WQdb().execSql("delete from wq_client where store_no=:s and id=102", {{"s", store_}});
    client(other, 102, "C", "别店客户", "上海");
    // Same order number, sequence and client id as the own store's line, but with 99 books, so a
    // mix-up would show in the rows compared at the end.
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,book_num,"
        "discount,money_m,money_s,exch_rate,lib_no,ctype,client_id,sts) values(:s,'S001',1,1,'别店的书',"
        "'9787','人民',10,99,0.8,990,792,0,1,'S',102,'0')",
        {{"s", other}});
    client(store_, 102, "C", "书店甲", "上海");
    line("wq_sellmemo", "S001", 1, 1, 5);
    line("wq_sellmemo", "S001", 2, 2, 15);
    core::PackLabelRequest seen;
    // Keeps the registered opener so it can be put back; the replacement just records the request
    // and opens nothing.
    const auto kept = core::detail::openerSlot<core::PackLabelRequest>();
    core::SetPackLabelOpener([&](QWidget*, const core::PackLabelRequest& r) -> QWidget* {
        seen = r;
        return nullptr;
    });
    auto f = form();
    pick(*f, 5);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "S001");
    f->Btn_PrnLabelClick();
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would otherwise keep a lambda that refers to dead local variables.
    core::SetPackLabelOpener(kept);
    ASSERT_FALSE(seen.sql.isEmpty());
    QStringList rows;
    // Runs the request's own SQL with its parameters, so the check covers the rows the labels
    // would be printed from.
    db::Query q = WQdb().exec(seen.sql, seen.params);
    while (q.next())
        rows << q.value("name").toString().trimmed() + u'|' + q.value("seq_no").toString() + u'|' +
                    q.value("book_num").toString();
    EXPECT_EQ(rows, QStringList({"书店甲|1|5", "书店甲|2|15"}));
}

TEST_F(BookInFindTest, RetailSalesOpenInTheTill) {
    auto f = form();
    pick(*f, 8);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "R001");
    // Retail sales go through the till hook. With the hook empty the answered question must lead
    // to a message instead of a window.
    core::SetTillOpener({});
    prompts->answer(ui::Answer::Yes);
    f->editBtnClick();
    EXPECT_EQ(prompts->lastText(), "零售窗口不可用");
    QString seen;
    // Returned by the opener below and deleted at the end, so the test can check that the title
    // was set on this very widget.
    auto* till = new QWidget;
    core::SetTillOpener([&](QWidget*, const core::TillRequest& r) -> QWidget* {
        seen = r.storeNo + "/" + r.orderNo + "/" + r.opType;
        return till;
    });
    prompts->answer(ui::Answer::No);
    f->editBtnClick();
    // The hook is emptied before the checks, as the lambda refers to variables that end with this
    // test.
    core::SetTillOpener({});
    EXPECT_EQ(seen, store_.trimmed() + "/R001/update");
    EXPECT_EQ(till->windowTitle(), "修改零售单 单号：R001");
    delete till;
}

TEST_F(BookInFindTest, ConversionsOpenTheirTargets) {
    struct Case {
        int kind;
        const char* order;
        const char* item;
        // Null where the target is a stock-in window, which has no such button to check; a sales
        // window turning up there fails the test.
        const char* button; // the conversion button's text
    };
    const Case cases[] = {{0, "I001", "转销售单", "转批销"},
                          {3, "C001", "转进货退货单", nullptr},
                          {7, "Y001", "转分发单", "转分发"},
                          {6, "X001", "转进货单", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto f = form();
        pick(*f, c.kind);
        ASSERT_TRUE(f->BitBtn2Click());
        select(*f, c.order);
        f->cbx_convert->setChecked(true);
        f->cb_covList->setCurrentText(c.item);
        // The new window's caption is not known beforehand, so it is found by comparing the
        // top-level windows before and after the click and keeping a new one of either order type.
        const QWidgetList before = QApplication::topLevelWidgets();
        f->editBtnClick();
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!before.contains(t) &&
                (qobject_cast<orders::TBookSellForm*>(t) || qobject_cast<orders::TBookInForm*>(t)))
                w = t;
        ASSERT_NE(w, nullptr) << prompts->lastText().toStdString();
        // A conversion creates a new document, so its window must not carry the title used for
        // changing an existing one.
        EXPECT_FALSE(w->windowTitle().startsWith("修改"));
        if (auto* sell = qobject_cast<orders::TBookSellForm*>(w)) {
            ASSERT_NE(c.button, nullptr);
            EXPECT_EQ(sell->Btn_CovOut->text(), c.button);
            EXPECT_TRUE(sell->Btn_CovOut->isVisibleTo(sell));
        }
        delete w;
    }
    // A converted customer order (sts 2) is not converted again.
    WQdb().execSql("update wq_sell set sts='2' where order_no='Y001'");
    auto f = form();
    pick(*f, 7);
    ASSERT_TRUE(f->BitBtn2Click());
    select(*f, "Y001");
    f->cbx_convert->setChecked(true);
    f->editBtnClick();
    EXPECT_EQ(prompts->lastText(), "此单已转");
}

} // namespace
