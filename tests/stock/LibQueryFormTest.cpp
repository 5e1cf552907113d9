/*
 * Drives the stock query window through its criteria, totals, picking of books and conversion into
 * orders, and the same window opened on stock-taking records. A test fills in the fields, calls
 * BitBtn2Click to run the query, and then reads the dataset, the labels or what the receiver was
 * given. Totals are computed apart from the list, so a test has to wait for them before it reads
 * the labels. Questions to the operator are answered by scripted prompts, with the answer queued
 * before the call that asks. Conversions share one target window through LibConversionTarget,
 * which outlives a single query window.
 */
#include "stock/LibQueryForm.h"

#include "db/Transaction.h"
#include "orders/BookInForm.h"
#include "stock/StockFixture.h"
#include "support/TotalsWait.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace stock;

namespace {

// A window that takes books, recording what it was handed.
class RecordingReceiver : public core::IBookReceiver {
public:
    explicit RecordingReceiver(core::BookReceiverKind kind) : kind_(kind) {}
    core::BookReceiverKind BookReceiverKindOf() const override { return kind_; }
    QWidget* ReceiverWindow() override { return &window_; }
    // Reads the row the dataset stands on at the time of the call, and keeps a copy of the
    // arguments, so the vectors hold one entry per handed-over book, in order.
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override {
        ids.push_back(Books.asInteger("id"));
        libNos.push_back(Books.asInteger("lib_no"));
        args.push_back(Args);
    }
    std::vector<int> ids, libNos;
    std::vector<core::BookHandOver> args;

private:
    core::BookReceiverKind kind_;
    QWidget window_;
};

class LibQueryFormTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        addBook(1, "红楼梦", 30, "文学");
        addBook(2, "O'Brien 诗集", 20, "文学");
        addBook(3, "数学", 10, "科技");
        // Stock of 5 under a limit of 8 is what the stock alert case finds. Zero, negative and
        // second-warehouse rows cover the other criteria.
        addStock(1, 1, 5, 8);
        addStock(2, 1, 0);
        addStock(3, 1, -2);
        addStock(3, 2, 4);
        addStock(99, 1, 7); // no title: never listed
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                       {{"s", core::G().Gs_StoreNo}});
        // A global setting, not a row: with more than one warehouse, selecting everything demands
        // the warehouse criterion first.
        core::G().Gi_LibCnt = 2;
    }
    // Passing true opens the window on the stock-taking records instead of the stock.
    std::unique_ptr<TLibQueryForm> form(bool records = false) {
        auto f = std::make_unique<TLibQueryForm>(records);
        // The unique_ptr owns the window; if closing deleted it too, it would be destroyed twice.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        return f;
    }
    // Lists the loaded rows as "book/warehouse", for example 3/2 for book 3 in warehouse 2. The
    // warehouse is needed because a book has one row in each warehouse that stocks it.
    static QString ids(const TLibQueryForm& f) {
        QStringList v;
        for (int r = 0; r < f.TQ_LibQuery.rowCount(); ++r)
            v << QString::number(f.TQ_LibQuery.asInteger(r, "id")) + u'/' +
                     QString::number(f.TQ_LibQuery.asInteger(r, "lib_no"));
        return v.join(' ');
    }
};

TEST_F(LibQueryFormTest, CriteriaBindWhatIsTypedAndTotalsCoverTheWholeList) {
    // Each case starts from a fresh window, so criteria do not pile up. The rows may be given in
    // any order, as both sides are sorted before they are compared.
    struct Case {
        const char* what;
        std::function<void(TLibQueryForm&)> set;
        QString rows;
    };
    const std::vector<Case> cases{
        {"a quote in the name", [](TLibQueryForm& f) { f.NameFind->setText("O'Brien"); }, "2/1"},
        {"price from -5", [](TLibQueryForm& f) { f.PriceFind_L->setText("-5"); }, "3/1 2/1 1/1 3/2"},
        {"stock not zero", [](TLibQueryForm& f) { f.cbx_NoZero->setChecked(true); }, "3/1 1/1 3/2"},
        {"stock alert (negative stock under limit 0 too)",
         [](TLibQueryForm& f) { f.cbx_lowlib->setChecked(true); }, "1/1 3/1"},
        {"warehouse 2",
         [](TLibQueryForm& f) {
             f.cbx_libNo->setChecked(true);
             f.Ii_LibNo = 2;
         },
         "3/2"},
        {"a store item without a dash",
         [](TLibQueryForm& f) {
             // The item without a dash yields an empty list, although the name 红 alone would match
             // book 1.
             f.cbx_store->setChecked(true);
             f.cb_storeList->addItem("总店");
             f.cb_storeList->setCurrentText("总店");
             f.NameFind->setText("红");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = form();
        f->ComboBox_Order->setCurrentText("定价");
        c.set(*f);
        ASSERT_TRUE(f->BitBtn2Click());
        // The labels are filled after the query has returned; read earlier, the number of titles
        // could not be compared with the rows.
        ASSERT_TRUE(test::WaitForTotals(f->Totals));
        QStringList got = ids(*f).split(' ', Qt::SkipEmptyParts),
                    want = c.rows.split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(got.size(), f->Lbl_KindSum->text().toInt());
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
    }
    // Every case above sets a criterion, so the question about an unrestricted query must not have
    // come up.
    EXPECT_TRUE(prompts->shown().empty());

    // Without criteria the operator is asked first; No runs nothing.
    auto f = form();
    prompts->answer(ui::Answer::No);
    EXPECT_FALSE(f->BitBtn2Click());
    EXPECT_EQ(prompts->lastText(), "最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？");
    EXPECT_FALSE(f->TQ_LibQuery.isOpen());
    prompts->answer(ui::Answer::Yes);
    ASSERT_TRUE(f->BitBtn2Click());
    ASSERT_TRUE(test::WaitForTotals(f->Totals));
    EXPECT_EQ(f->Lbl_KindSum->text(), "4");
    EXPECT_EQ(f->Lbl_Number->text(), "7");          // 5 + 0 - 2 + 4
    EXPECT_EQ(f->Lbl_MMSum->text(), "170.00");      // 150 + 0 - 20 + 40
    EXPECT_EQ(f->Lbl_InDisc_Sum->text(), "102.00"); // at 0.6

    // A number field that holds no number is named and nothing runs.
    f->Et_LibL->setValidator(nullptr);
    f->Et_LibL->setText("x");
    EXPECT_FALSE(f->BitBtn2Click());
    EXPECT_EQ(prompts->lastText(), "现有库存必须是整数");
}

// Every kind of receiver gets the hand-over of its own AddMemo, picked one by one or all at once.
TEST_F(LibQueryFormTest, PickedRowsReachTheOpenerWithItsHandOver) {
    using K = core::BookReceiverKind;
    for (K kind : {K::PurchaseOrder, K::SalesOrder, K::Till, K::RentalCounter, K::TemporaryOrders,
                   K::StockTaking, K::StockAlert}) {
        SCOPED_TRACE(int(kind));
        // Declared before the window, and so destroyed after it: the window keeps a pointer to the
        // receiver.
        RecordingReceiver receiver(kind);
        auto f = form();
        f->SetParentReceiver(&receiver);
        f->NameFind->setText("红楼梦");
        ASSERT_TRUE(f->BitBtn2Click());
        f->AddToParent();
        // The second hand-over has 选取库存数 ticked. The two order kinds then receive the stock of
        // book 1, which is 5, while the other kinds keep the quantity of their traits.
        f->cbx_SelLib->setChecked(true);
        f->AddToParent();
        ASSERT_EQ(receiver.ids, (std::vector<int>{1, 1}));
        const core::BookHandOver expected = core::BookReceiverTraitsOf(kind).HandOver;
        const bool order = kind == K::PurchaseOrder || kind == K::SalesOrder;
        EXPECT_EQ(receiver.args[0].Quantity, expected.Quantity);
        EXPECT_EQ(receiver.args[1].Quantity, order ? 5 : expected.Quantity); // 选取库存数
        EXPECT_EQ(receiver.args[0].Discount, expected.Discount);
        EXPECT_EQ(receiver.args[0].Rent, expected.Rent);
        EXPECT_EQ(receiver.args[0].RentStatus, expected.RentStatus);
    }
    // A window opened from the menu has nobody to hand to.
    auto f = form();
    f->NameFind->setText("红楼梦");
    ASSERT_TRUE(f->BitBtn2Click());
    f->AddToParent();
    // With no receiver this ends silently, even though several warehouses exist and no warehouse
    // was chosen.
    f->Btn_SelAllClick();
    EXPECT_TRUE(prompts->shown().empty());
}

// A code scanned into the list is searched for at once, as though typed into ISBN号 and 查询 pressed,
// in the stock query and in it opened as 选书: the list shows that book, the next scan the next one,
// the keyboard stays in the list, and the scanner's Enter hands nothing over.
TEST_F(LibQueryFormTest, ACodeScannedIntoTheListIsSearchedFor) {
    for (const bool picker : {false, true}) {
        SCOPED_TRACE(picker ? "选书" : "库存查询");
        RecordingReceiver receiver(core::BookReceiverKind::PurchaseOrder);
        auto f = form();
        if (picker)
            f->SetParentReceiver(&receiver);
        // The codes arrive as key presses, so the window has to be shown and hold the keyboard
        // before anything is typed.
        test::ShowActive(f.get());
        ASSERT_TRUE(test::HasKeyboardSoon(f.get()));
        f->DBGrid1()->setFocus();
        for (const auto& [code, rows] :
             {std::pair{"9787000000001", "1/1"}, std::pair{"9787000000002", "2/1"}}) {
            test::TypeAndEnter(code);
            // The list may change only after the key events, hence the wait. The copy rows = rows
            // is needed because C++17 does not let a lambda capture a structured binding directly.
            EXPECT_TRUE(QTest::qWaitFor([&, rows = rows] { return ids(*f) == QLatin1String(rows); }))
                << "listed: " << ids(*f).toStdString();
            // The second scan must replace the first code in the field; appended to it, it would
            // find nothing.
            EXPECT_EQ(f->ISBNFind->text(), QLatin1String(code));
            EXPECT_TRUE(f->DBGrid1()->hasFocus()) << "the keyboard left the list";
        }
        EXPECT_TRUE(receiver.ids.empty());
        EXPECT_TRUE(prompts->shown().empty());
    }
}

TEST_F(LibQueryFormTest, SelectAllReadsTheWholeListAndAsksAbove300) {
    {
        // Titles and stock are committed together before the window runs its query. Numbers 100 to
        // 399 make exactly 300 books, the largest count that is taken without a question.
        db::Transaction t(WQdb());
        for (int i = 100; i < 400; ++i) {
            addBook(i, QStringLiteral("批量%1").arg(i));
            addStock(i, 1, 1);
        }
        t.commit();
    }
    RecordingReceiver receiver(core::BookReceiverKind::StockTaking);
    auto f = form();
    f->SetParentReceiver(&receiver);
    // A page far smaller than the result: the grid holds 50 rows, yet selecting all must deliver
    // 300, so the remaining pages have to be read along the way.
    f->TQ_LibQuery.setPageSize(50);
    f->NameFind->setText("批量");
    ASSERT_TRUE(f->BitBtn2Click());
    // Several warehouses need the warehouse criterion first.
    f->Btn_SelAllClick();
    EXPECT_EQ(prompts->lastText(), "多仓可能会选有各仓的相同书目,先选中仓库后检索,再全选.");
    EXPECT_TRUE(receiver.ids.empty());
    f->cbx_libNo->setChecked(true);
    f->Ii_LibNo = 1;
    // The criterion takes effect with a new query, not by ticking the box after the list was
    // filled.
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_EQ(f->TQ_LibQuery.rowCount(), 50);
    prompts->clear();
    f->Btn_SelAllClick(); // 300 rows: no question
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_EQ(receiver.ids.size(), 300u);

    // Book 301 crosses the limit. No leaves the receiver at 300, and Yes adds the whole list
    // again: 300 + 301 = 601.
    addBook(400, "批量400");
    addStock(400, 1, 1);
    ASSERT_TRUE(f->BitBtn2Click());
    prompts->answer(ui::Answer::No);
    f->Btn_SelAllClick();
    EXPECT_EQ(prompts->lastText(), "记录数超过300,没选错?全选继续吗？");
    EXPECT_EQ(receiver.ids.size(), 300u);
    prompts->answer(ui::Answer::Yes);
    f->Btn_SelAllClick();
    EXPECT_EQ(receiver.ids.size(), 601u);
}

TEST_F(LibQueryFormTest, ConversionsAddToTheHeldOrderWindowOrMakeANewOne) {
    auto a = form();
    auto b = form();
    // Both windows list book 3, which is stocked in two warehouses, so a conversion yields two
    // lines.
    for (auto* f : {a.get(), b.get()}) {
        f->NameFind->setText("数学");
        ASSERT_TRUE(f->BitBtn2Click());
    }
    a->cb_CovOrder->setCurrentText("转进货退货单");
    a->Btn_CovOrderClick();
    // The QPointer turns null when the order window is deleted, so a closed window cannot be
    // mistaken for an open one.
    QPointer<orders::TBookInForm> first = qobject_cast<orders::TBookInForm*>(LibConversionTarget().data());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ReadCtype(), "B");
    EXPECT_TRUE(a->IB_FMC_Close);
    ASSERT_EQ(first->TQ_BookInInfo.recordCount(), 2);
    EXPECT_EQ(first->TQ_BookInInfo.valueAt(0, first->TQ_BookInInfo.fieldIndex("book_num")).toInt(), -2);

    // Another query window converts into a window of its own, which the reference now holds.
    b->Btn_CovOrderClick();
    QPointer<orders::TBookInForm> second = qobject_cast<orders::TBookInForm*>(LibConversionTarget().data());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->ReadCtype(), "X");
    EXPECT_EQ(second->TQ_BookInInfo.valueAt(0, second->TQ_BookInInfo.fieldIndex("book_num")).toInt(), 0);

    // That window closes: the first query window, whose flag is still set, gets a new window.
    prompts->answer(ui::Answer::Yes);
    // Closing with this attribute posts a deferred deletion, which no event loop is running to
    // handle. Sending those events by hand destroys the window now, so that the reference and b's
    // flag can be checked.
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b->IB_FMC_Close);
    EXPECT_TRUE(a->IB_FMC_Close);
    // The flag of a is still set while the window last referred to is gone. A new window is made
    // instead of going back to the first one, which is still open.
    a->Btn_CovOrderClick();
    auto* third = qobject_cast<orders::TBookInForm*>(LibConversionTarget().data());
    ASSERT_TRUE(third);
    EXPECT_NE(third, first.data());
    EXPECT_EQ(third->TQ_BookInInfo.recordCount(), 2);
    // While it is open, a further conversion adds to it.
    a->Btn_CovOrderClick();
    EXPECT_EQ(LibConversionTarget().data(), third);
    EXPECT_EQ(third->TQ_BookInInfo.recordCount(), 4);
    // These order windows belong to no unique_ptr, so the test closes them itself, with a Yes
    // queued for each closing question.
    for (QWidget* w : {static_cast<QWidget*>(third), static_cast<QWidget*>(first.data())}) {
        prompts->answer(ui::Answer::Yes);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class LibRecordsTest : public LibQueryFormTest {
protected:
    // Writes one stock-taking record: the count goes into lib and the surplus into lib_low. The
    // time is counted back from the server's clock, so daysAgo = 30 puts a line before the period
    // the window opens with.
    void addLine(int book, int lib, int counted, int surplus, const QString& sts, const QString& position,
                 int daysAgo = 0) {
        WQdb().execSql(
            "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,lib_position,"
            "operator,trans_flag) values(:s,:b,:l,:c,:d,:sts,dateadd(:days day to current_timestamp),"
            ":p,'管理员','0')",
            {{"s", store_},
             {"b", book},
             {"l", lib},
             {"c", counted},
             {"d", surplus},
             {"sts", sts},
             {"p", position},
             {"days", -daysAgo}});
    }
};

TEST_F(LibRecordsTest, StatisticsSumPerBookAndWarehouseWithinThePeriod) {
    // Book 1 has surpluses of 2 and −2, which cancel out. Book 3 lies on another shelf, and the
    // quote in A'1 checks that the shelf is matched as typed.
    addLine(1, 1, 3, 2, "9", "A'1");
    addLine(1, 1, 2, -2, "9", "A'1");
    addLine(2, 1, 4, 4, "9", "A'1");
    addLine(3, 1, 1, 1, "9", "B");
    addLine(2, 1, 9, 9, "9", "A'1", 30); // before the period
    auto f = form(true);
    EXPECT_EQ(f->Tag(), -1);
    f->Et_LibPosition->setText("A'1");
    f->cb_QueryType->setCurrentText("精确查询");
    f->cbx_CheckSum->setChecked(true);
    EXPECT_TRUE(f->CheckSumTicked());
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_EQ(f->TQ_LibQuery.rowCount(), 2);
    // Lines from different shelves may be summed into one row, so the shelf is not a column of the
    // statistics.
    EXPECT_EQ(f->TQ_LibQuery.fieldIndex("lib_position"), -1);
    // Applied line by line, the condition would keep both lines of book 1, as neither is 0. Book 2
    // remains with a count and a surplus of 4, worth 4 × 20 = 80.00.
    f->cbx_NoZero->setChecked(true); // 盈亏不等于0 on the sums: book 1 sums to 0
    ASSERT_TRUE(f->BitBtn2Click());
    EXPECT_EQ(ids(*f), "2/1");
    ASSERT_TRUE(test::WaitForTotals(f->Totals));
    EXPECT_EQ(f->Lbl_Number->text(), "4");
    EXPECT_EQ(f->Lbl_Number0->text(), "4");
    EXPECT_EQ(f->lbl_MoneyM0->text(), "80.00");
    EXPECT_TRUE(f->Is_ViewName.isEmpty());
}

// A record's time leads the list and its figures come before the publisher, in view beside the
// book whatever the publisher's name takes.
TEST_F(LibRecordsTest, TheTimeOfARecordLeadsTheList) {
    addLine(1, 1, 3, 2, "9", "A");
    auto f = form(true);
    ASSERT_TRUE(f->BitBtn2Click());
    const QHeaderView* header = f->DBGrid1()->horizontalHeader();
    QStringList titles;
    // Walks the columns as they appear on screen. A visual position has to be translated into the
    // model's column, since the two differ once columns are moved, and hidden columns are passed
    // over.
    for (int visual = 0; visual < header->count() && titles.size() < 10; ++visual)
        if (const int column = header->logicalIndex(visual); !header->isSectionHidden(column))
            titles << f->DBGrid1()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"盘点时间", "名称", "ISBN", "自编号", "单价", "仓库", "盘点数", "盘盈亏数",
                                   "货位号", "出版社"}));
}

TEST_F(LibRecordsTest, DeletingTakesTheConfirmedLinesOnly) {
    addLine(1, 1, 3, 2, "9", "A");
    addLine(1, 1, 2, -2, "9", "A");
    addLine(2, 1, 4, 4, "0", "A");
    auto f = form(true);
    f->ComboBox_Order->setCurrentText("自增");
    // The record type the window opens with lists the two lines with status 9 and leaves out the
    // one with status 0.
    ASSERT_TRUE(f->BitBtn2Click()); // 当前盘点记录
    ASSERT_EQ(f->TQ_LibQuery.rowCount(), 2);
    // The two rows share book, warehouse and shelf, so a deletion by those fields would take both.
    // The table must go from 3 lines to 2.
    f->DBGrid1()->selectRow(0);
    prompts->answer(ui::Answer::Yes);
    f->Btn_DelCheckRecClick();
    EXPECT_EQ(prompts->texts(), (QStringList{"确认删除此条盘点记录吗?", "删除完毕!,请重新检索"}));
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history"), 2); // its sibling of the same book stays

    f->cb_CheckRecType->setCurrentText(kRecAll);
    ASSERT_TRUE(f->BitBtn2Click());
    ASSERT_EQ(f->TQ_LibQuery.rowCount(), 2);
    f->cbx_DelAll->setChecked(true);
    // Drops the texts of the first deletion, so that the first one recorded below is the warning
    // for the whole list.
    prompts->clear();
    prompts->answer(ui::Answer::Yes);
    f->Btn_DelCheckRecClick();
    EXPECT_EQ(prompts->texts().first(), "注意!将删除当前列表全部盘点记录!继续吗?");
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history"), 0);
}

// A line of a count at a given moment, of a given store.
class CountPeriodTest : public LibRecordsTest {
protected:
    // Takes an exact moment, unlike addLine, so that lines can be put on either side of a
    // midnight. The surplus is 0, and the count serves to tell the lines apart.
    void countAt(const QString& storeNo, int book, int counted, const QDateTime& when) {
        WQdb().execSql(
            "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,lib_position,"
            "operator,trans_flag) values(:s,:b,1,:c,0,'9',:t,'A','管理员','0')",
            {{"s", storeNo}, {"b", book}, {"c", counted}, {"t", when}});
    }
    static QDateTime on(int day, const QTime& time) { return QDateTime(QDate(2024, 3, day), time); }
    int lines(const QString& storeNo) {
        return scalarInt("select count(*) from wq_libup_history where store_no=:s", {{"s", storeNo}});
    }
};

// The period of the records is whole days: from the first instant of its first day up to the
// next midnight after its last.
TEST_F(CountPeriodTest, TheRecordsPeriodTakesItsFirstAndLastDayWhole) {
    // The counts 1 to 4 name the lines. 2 and 3 lie on the first and last instants of the period;
    // 1 ends half a second before it, and 4 falls on the midnight that closes it.
    countAt(store_, 1, 1, on(4, QTime(23, 59, 59, 500)));
    countAt(store_, 1, 2, on(5, QTime(0, 0)));
    countAt(store_, 1, 3, on(6, QTime(23, 59, 59, 500)));
    countAt(store_, 1, 4, on(7, QTime(0, 0)));
    auto f = form(true);
    f->cb_CheckRecType->setCurrentText(kRecAll);
    f->DateTimePicker2->setDate(QDate(2024, 3, 5));
    f->DateTimePicker3->setDate(QDate(2024, 3, 6));
    ASSERT_TRUE(f->BitBtn2Click());
    QStringList counted;
    for (int r = 0; r < f->TQ_LibQuery.rowCount(); ++r)
        counted << QString::number(f->TQ_LibQuery.asInteger(r, "lib"));
    counted.sort();
    EXPECT_EQ(counted.join(','), "2,3");
}

// 全部删除 takes the lines of the store chosen under 分部, whose list is shown, and no other's.
TEST_F(CountPeriodTest, DeletingAllTakesTheChosenStoresLines) {
    const QString branch = QStringLiteral("00002");
    countAt(store_, 1, 5, QDateTime::currentDateTime().addSecs(-60)); // the own store's, first
    // The branch gets its own title for book 1, as titles are held per store and a row without one
    // is not listed.
    addBook(1, "红楼梦", 30, "文学", "图书", "人民", branch);
    countAt(branch, 1, 6, QDateTime::currentDateTime().addSecs(-60));
    countAt(branch, 1, 7, QDateTime::currentDateTime().addSecs(-30));
    auto f = form(true);
    f->cb_CheckRecType->setCurrentText(kRecAll);
    f->cbx_store->setChecked(true);
    // The item carries the store number in front of the dash, which picks the branch's records.
    f->cb_storeList->addItem(branch + "-分店");
    f->cb_storeList->setCurrentText(branch + "-分店");
    ASSERT_TRUE(f->BitBtn2Click());
    ASSERT_EQ(f->TQ_LibQuery.rowCount(), 2);
    f->cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    f->Btn_DelCheckRecClick();
    EXPECT_EQ(prompts->lastText(), "删除完毕!,请重新检索");
    // Both counts are needed: the branch's lines must be gone, and the own store's line for the
    // same book and warehouse must still be there.
    EXPECT_EQ(lines(branch), 0);
    EXPECT_EQ(lines(store_), 1);
}

} // namespace
