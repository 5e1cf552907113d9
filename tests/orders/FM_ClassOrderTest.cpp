/*
 * Runs the class-order window against the test database and checks the rows its query, match,
 * save, convert and delete handlers leave behind. Tests seed their rows with plain SQL through the
 * fixture, so the window's own logic has no part in the starting state. They then query, which
 * fills TQ_ClassOrder, and call the handlers on that list. A handler that asks a question reads
 * its answer from prompts, so the answer has to be queued before the call. Many tests also seed
 * rows under a second store number, which must neither show up nor change.
 */
#include "orders/FM_ClassOrder.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "orders/ClassOrderWork.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QWindow>
#include <functional>

using namespace orders;

namespace {

// Seeds rows for two stores, store_ being the one the window works in and other_ a foreign one.
// The helpers take the store as their first argument so a test can put the same keys in both and
// see whether a statement forgot the store condition.
class ClassOrderTest : public test::DbTest {
protected:
    // The base set-up runs first, so the operator values written here are the ones in force when a
    // window is created.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("张三");
        core::G().Gs_OperatorId = QStringLiteral("01");
    }

    // The sale discount is fixed at 1 and the purchase discount at 0.6. Note the argument order:
    // the price comes before the ISBN.
    void book(const QString& store, int id, const QString& name, double price, const QString& isbn) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,discount,in_discount,"
                       "busi_class,cover) values(:s,:id,:isbn,:n,'人民出版社',:p,1,0.6,'图书',0)",
                       {{"s", store}, {"id", id}, {"isbn", isbn}, {"n", name}, {"p", price}});
    }
    // Type "C" is found while the window matches customers, "P" once its supplier radio is on.
    // Status and transfer flag are both written as '0'.
    void client(const QString& store, int id, const QString& name, const QString& type = "C") {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,sts,trans_flag) values(:s,:id,:t,:n,'0','0')",
            {{"s", store}, {"id", id}, {"t", type}, {"n", name}});
    }
    // A saved temporary line.
    void line(const QString& store, const QString& orderNo, int seq, int bookId, const QString& bookName,
              int classId, const QString& className, int qty, double price, double discount,
              const QString& sts = "0") {
        // A book or class id of 0 stands for a line not matched yet, and sts '0' for one still to
        // be converted, '1' for one already converted. The ISBN is the same dummy text in all
        // lines, so tests tell lines apart by number, sequence and ids.
        WQdb().execSql(
            "insert into "
            "jx_classorder(store_no,order_no,seq_no,book_id,book_name,class_id,class_name,book_num,"
            "price,discount,sts,isbn,publish,sts_time) values(:s,:o,:q,:b,:bn,:c,:cn,:n,:p,:d,:st,'isbn',"
            "'人民出版社',current_timestamp)",
            {{"s", store},
             {"o", orderNo},
             {"q", seq},
             {"b", bookId},
             {"bn", bookName},
             {"c", classId},
             {"cn", className},
             {"n", qty},
             {"p", price},
             {"d", discount},
             {"st", sts}});
    }
    // The unique_ptr owns the window. With WA_DeleteOnClose left on, closing it would delete it a
    // second time, and tests could not read its data after a close.
    std::unique_ptr<TFM_ClassOrder> window() {
        auto w = std::make_unique<TFM_ClassOrder>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // Sets the state filter to 全部 first, so that converted lines are listed beside the open ones.
    void queryAll(TFM_ClassOrder& w) {
        w.cb_CovType->setCurrentText(QStringLiteral("全部"));
        w.Btn_QueryClick();
    }
    // Returns the first value of the result as an integer. Tests use it for a stored id or
    // quantity as well as for row counts.
    int count(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }

    QString store_;
    // Has to differ from the run state's store number, or the rows seeded under it would count as
    // the window's own.
    const QString other_ = QStringLiteral("80002");
};

TEST_F(ClassOrderTest, MatchesBooksAndPartnersByExactNameInTheOwnStoreOnly) {
    // The apostrophe and double quotes would break a statement that pasted the name into its text,
    // and exact matching has to keep them unchanged.
    const QString quotedBook = QStringLiteral("O'Reilly \"C\" 入门");
    const QString quotedClient = QStringLiteral("张三's 书店");
    book(store_, 11, quotedBook, 25.5, "9787111111111");
    book(other_, 12, QStringLiteral("他店之书"), 10, "9787222222222");
    client(store_, 31, quotedClient);
    client(store_, 32, QStringLiteral("供应商甲"), "P");
    client(other_, 33, QStringLiteral("他店客户"));
    line(store_, "T1", 1, 0, quotedBook, 0, quotedClient, 2, 25.5, 1);
    line(store_, "T1", 2, 0, quotedBook, 0, QStringLiteral("供应商甲"), 1, 26, 1); // price differs
    line(store_, "T1", 3, 0, QStringLiteral("他店之书"), 0, QStringLiteral("他店客户"), 1, 10, 1);

    auto w = window();
    queryAll(*w);
    ASSERT_EQ(w->TQ_ClassOrder.recordCount(), 3);
    prompts->answer(ui::Answer::Yes); // 确认数据处理吗？
    w->Btn_ProcessClick();

    struct Case {
        int seq;
        int bookId;
        int classId;
    };
    for (const Case& c : {Case{1, 11, 31}, Case{2, 0, 0}, Case{3, 0, 0}}) {
        // Reads the table instead of the window's list, which proves that processing wrote the
        // ids.
        db::Query q =
            WQdb().exec("select book_id,class_id from jx_classorder where store_no=:s and order_no='T1' "
                        "and seq_no=:q",
                        {{"s", store_}, {"q", c.seq}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.bookId) << "line " << c.seq;
        EXPECT_EQ(q.value(1).toInt(), c.classId) << "line " << c.seq;
    }
    // Unmatched books show red; matched book but no partner would show green.
    EXPECT_EQ(TFM_ClassOrder::LineColor(w->TQ_ClassOrder, 1), QColor(Qt::red));
    EXPECT_FALSE(TFM_ClassOrder::LineColor(w->TQ_ClassOrder, 0).isValid());

    // The supplier radio matches suppliers.
    w->RB_Buy->setChecked(true);
    // setChecked emits no clicked signal, so the click handler is called by hand to switch the
    // window to suppliers.
    w->ClientTypeClick();
    prompts->answer(ui::Answer::Yes);
    w->Btn_ProcessClick();
    EXPECT_EQ(count("select class_id from jx_classorder where order_no='T1' and seq_no=2"), 32);
}

TEST_F(ClassOrderTest, QueryBindsTypedFiltersAndStaysInTheOwnStore) {
    line(store_, "T1", 1, 1, QStringLiteral("书一"), 5, QStringLiteral("单位"), 1, 10, 1);
    line(store_, "T2", 1, 2, QStringLiteral("书二"), 5, QStringLiteral("单位"), 1, 10, 1, "1");
    line(other_, "T1", 1, 3, QStringLiteral("他店书"), 5, QStringLiteral("单位"), 1, 10, 1);
    // Doubled apostrophes are SQL escapes: the stored values are a.O'Neil and 院系'一.
    WQdb().execSql("update jx_classorder set author='a.O''Neil', department='院系''一' where order_no='T2'");

    auto w = window();
    struct Case {
        QString covType, orderNo, author, department;
        int rows;
    };
    // The state filter splits the two own lines into T1, open, and T2, converted. The author
    // filter accepts a part of the name, as a.O'N finds a.O'Neil. The last case must be taken as
    // one literal order number, which no line has; read as SQL, its or-condition would return
    // rows.
    for (const Case& c :
         {Case{"全部", "", "", "", 2}, Case{"未转", "", "", "", 1}, Case{"已转", "", "", "", 1},
          Case{"全部", "T1", "", "", 1}, Case{"全部", "", "a.O'N", "", 1},
          Case{"全部", "", "a.", "院系'一", 1}, Case{"全部", "x' or '1'='1", "", "", 0}}) {
        // All four filters are set in each pass, so none is left over from the case before.
        w->cb_CovType->setCurrentText(c.covType);
        w->OrderNoFind->setText(c.orderNo);
        w->AuthorFind->setText(c.author);
        w->CB_DepartMent->setCurrentText(c.department);
        w->Btn_QueryClick();
        EXPECT_EQ(w->TQ_ClassOrder.recordCount(), c.rows)
            << c.covType.toStdString() << "/" << c.orderNo.toStdString() << "/" << c.author.toStdString();
    }
}

// Adds the same book twice and saves once. Both lines must share one non-empty temporary number
// and be numbered 1 and 2.
TEST_F(ClassOrderTest, SaveNumbersNewLinesUnderOneTemporaryNumber) {
    book(store_, 11, QStringLiteral("书一"), 20, "9787111111111");
    auto w = window();
    db::Dataset books;
    books.setSql("select id,isbn,self_no,name,publish,author,price from wq_bookinfo where store_no=:s");
    books.setParam("s", store_);
    books.open();
    w->AddMemo(books, 3, 0.8, "备注", 0, QStringLiteral("某单位"), QString());
    // The second add of a book already listed asks first, and the answer has to be waiting. Yes
    // keeps it as a separate line instead of dropping it.
    prompts->answer(ui::Answer::Yes); // 已选择了此种书目，再选吗？
    w->AddMemo(books, 1, 1.0, "", 0, QStringLiteral("某单位"), QString());
    // The current record is the line just added: 20 * 1 copy * 1.0 = 20. The first line would give
    // 20 * 3 * 0.8 = 48.
    EXPECT_DOUBLE_EQ(w->TQ_ClassOrder.asFloat("money_s"), 20.0);
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    w->Btn_SaveClick();
    EXPECT_TRUE(prompts->sawText(QStringLiteral("保存完毕!")));
    db::Query q = WQdb().exec("select order_no,seq_no,discount from jx_classorder order by seq_no");
    // Holds the number of the first line read, which the second is then compared with. The number
    // itself is generated, so the test can only demand that it is not empty.
    QString number;
    for (int seq = 1; seq <= 2; ++seq) {
        ASSERT_TRUE(q.next());
        if (seq == 1)
            number = q.value(0).toString();
        EXPECT_EQ(q.value(0).toString(), number);
        EXPECT_EQ(q.value(1).toInt(), seq);
    }
    EXPECT_FALSE(number.isEmpty());
    EXPECT_FALSE(q.next());
}

// A purchase taken from the trading history with 自动取进货对应分发记录 brings the own store's
// distribution lines of its book saved after it: one stamped at the purchase's own instant was
// there before it and stays out, one half a second later comes; taken twice, each line comes once.
// Another store's distribution of the book, written first, never comes.
TEST_F(ClassOrderTest, APurchaseBringsTheDistributionsSavedAfterIt) {
    const QDateTime bought(QDate(2024, 3, 1), QTime(10, 0));
    // Client 31 exists in both stores under different names, so a name looked up by id alone could
    // come out as 分店单位 instead of 甲.
    client(other_, 31, QStringLiteral("分店单位"));
    client(store_, 31, QStringLiteral("甲"));
    client(store_, 32, QStringLiteral("乙"));
    // Writes a distribution line without an order header. The time is a parameter because the
    // tested rule depends on it down to the half second.
    auto distribution = [&](const QString& store, const QString& orderNo, int seq, int bookId, int clientId,
                            const QDateTime& at) {
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,book_num,"
            "discount,ctype,client_id,sts,sts_time) values(:s,:o,:q,:b,'isbn','书一',20,2,0.7,'D',:c,"
            "'0',:t)",
            {{"s", store}, {"o", orderNo}, {"q", seq}, {"b", bookId}, {"c", clientId}, {"t", at}});
    };
    distribution(other_, "D9", 1, 11, 31, bought.addDays(1));
    distribution(store_, "D1", 1, 11, 31, bought.addMSecs(-500));
    distribution(store_, "D2", 1, 11, 31, bought);
    distribution(store_, "D3", 1, 11, 32, bought.addMSecs(500));
    distribution(store_, "D4", 1, 11, 31, bought.addDays(1));
    distribution(store_, "D4", 2, 12, 31, bought.addDays(1)); // another book

    auto w = window();
    core::HistoryLine purchase;
    purchase.BookId = 11;
    purchase.StsTime = bought;
    purchase.AutoInDist = true;
    EXPECT_TRUE(w->TakeHistoryLine(purchase));
    // The repeat still reports success although it adds nothing, so the return value does not tell
    // whether lines were added.
    EXPECT_TRUE(w->TakeHistoryLine(purchase));
    QStringList listed;
    // Order numbers are trimmed so that padding from the database column does not enter the
    // comparison.
    for (int r = 0; r < w->TQ_ClassOrder.recordCount(); ++r)
        listed << w->TQ_ClassOrder.valueAt(r, w->TQ_ClassOrder.fieldIndex("order_no")).toString().trimmed() +
                      "/" + w->TQ_ClassOrder.valueAt(r, w->TQ_ClassOrder.fieldIndex("class_name")).toString();
    // The order counts too: D3, half a second after the purchase, comes before D4, a day after it.
    EXPECT_EQ(listed.join(u',').toStdString(), "D3/乙,D4/甲");
}

TEST_F(ClassOrderTest, ConvertsOpenLinesIntoOneCustomerOrderPerPartnerOnce) {
    line(store_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 10, 0.8);
    line(store_, "T1", 2, 12, QStringLiteral("书二"), 32, QStringLiteral("乙"), 1, 30, 1);
    line(store_, "T1", 3, 13, QStringLiteral("书三"), 31, QStringLiteral("甲"), 4, 5, 0.5);
    line(store_, "T1", 4, 14, QStringLiteral("书四"), 31, QStringLiteral("甲"), 9, 9, 1, "1"); // converted
    auto w = window();
    w->Is_OrderFName = QStringLiteral("seq_no asc "); // lines are numbered in list order
    queryAll(*w);
    ASSERT_EQ(w->TQ_ClassOrder.recordCount(), 4);
    prompts->answer(ui::Answer::Yes); // 确认转单吗？
    w->Btn_ConvertClick();
    EXPECT_TRUE(prompts->sawText(QStringLiteral("转单完毕!")));

    // Header type 'Y' marks a customer order, and one is expected for each of the two partners
    // with open lines.
    EXPECT_EQ(count("select count(*) from wq_sell where ctype='Y'"), 2);
    db::Query h =
        WQdb().exec("select client_id,rec_num,book_sum,money_m,money_s,money_no,invoice_mno,cflag,sts "
                    "from wq_sell where ctype='Y' order by client_id");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 31);
    EXPECT_EQ(h.value(1).toInt(), 2);
    EXPECT_EQ(h.value(2).toInt(), 6);
    EXPECT_DOUBLE_EQ(h.value(3).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(h.value(4).toDouble(), 26.0); // 2*10*0.8 + 4*5*0.5: each line keeps its discount
    EXPECT_DOUBLE_EQ(h.value(5).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 0.0);
    EXPECT_EQ(h.value(7).toString().trimmed(), "B");
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 32);
    db::Query l =
        WQdb().exec("select m.seq_no,m.book_id,m.discount,m.client_id from wq_sellmemo m join wq_sell s "
                    "on s.store_no=m.store_no and s.order_no=m.order_no where s.client_id=31 "
                    "order by m.seq_no");
    for (auto [seq, bookId, discount] : {std::tuple{1, 11, 0.8}, std::tuple{2, 13, 0.5}}) {
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toInt(), seq);
        EXPECT_EQ(l.value(1).toInt(), bookId);
        EXPECT_DOUBLE_EQ(l.value(2).toDouble(), discount);
    }
    EXPECT_FALSE(l.next()) << "the converted line 4 is not converted again";
    // Three lines marked by this run plus the one seeded as converted.
    EXPECT_EQ(count("select count(*) from jx_classorder where sts='1'"), 4);

    // Again: nothing open is left.
    prompts->clear();
    prompts->answer(ui::Answer::Yes);
    w->Btn_ConvertClick();
    EXPECT_TRUE(prompts->sawText(QStringLiteral("没有未转的临时单据!")));
    // Still two orders: the marks set by the first run keep a repeated conversion from creating
    // the same orders again.
    EXPECT_EQ(count("select count(*) from wq_sell where ctype='Y'"), 2);
}

TEST_F(ClassOrderTest, ConversionRefusesUnmatchedLinesAndWritesNothing) {
    line(store_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 10, 1);
    line(store_, "T1", 2, 0, QStringLiteral("未知书"), 31, QStringLiteral("甲"), 1, 10, 1);
    line(store_, "T1", 3, 12, QStringLiteral("书二"), 0, QStringLiteral("未知单位"), 1, 10, 1);
    auto w = window();
    queryAll(*w);
    prompts->answer(ui::Answer::Yes);
    w->Btn_ConvertClick();
    // The refusal tells the clerk where to look: 第2行 is the line whose book id is 0.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("第2行")));
    EXPECT_EQ(count("select count(*) from wq_sell"), 0);
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 0);
    EXPECT_EQ(count("select count(*) from jx_classorder where sts='1'"), 0);
}

TEST_F(ClassOrderTest, ConversionNeedsTheCustomerOrderRight) {
    WQdb().execSql("update wq_operatormemo set cflag='N' where id='01' and yourright='RECEIVEORDER_INPUT'");
    core::G().Gs_OperatorId = QStringLiteral("02");
    line(store_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 10, 1);
    auto w = window();
    queryAll(*w);
    // No answer is queued, because the refusal has to come without the clerk confirming anything.
    w->Btn_ConvertClick();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("RECEIVEORDER_INPUT")) ||
                prompts->lastText().contains(QStringLiteral("权限")));
    EXPECT_EQ(count("select count(*) from wq_sell"), 0);
}

TEST_F(ClassOrderTest, DeleteRemovesSavedLinesOfTheOwnStore) {
    line(store_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 10, 1);
    line(store_, "T1", 2, 12, QStringLiteral("书二"), 31, QStringLiteral("甲"), 2, 10, 1);
    line(other_, "T1", 1, 12, QStringLiteral("书二"), 31, QStringLiteral("甲"), 2, 10, 1);
    auto w = window();
    queryAll(*w);
    // Without cbx_DelAll the deletion concerns the current record, so one is selected before the
    // button handler runs.
    w->TQ_ClassOrder.first();
    prompts->answer(ui::Answer::Yes);
    w->Btn_DelClick();
    EXPECT_EQ(count("select count(*) from jx_classorder where store_no=:s", {{"s", store_}}), 1);
    w->cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    w->Btn_DelClick();
    EXPECT_EQ(count("select count(*) from jx_classorder where store_no=:s", {{"s", store_}}), 0);
    // The foreign line has the same order number and sequence as a deleted one, so it survives
    // only if the deletion is limited by store.
    EXPECT_EQ(count("select count(*) from jx_classorder where store_no=:s", {{"s", other_}}), 1);
}

// A 数量 typed into a saved line and not written yet: Esc, 退出 and the window's own close ask before
// the window goes; No keeps the window and the figure typed, Yes closes it and writes nothing. With
// nothing unwritten (as loaded, or once saved) Esc closes at once.
TEST_F(ClassOrderTest, ClosingAsksBeforeDroppingUnwrittenEdits) {
    line(other_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 28, 1);
    line(store_, "T1", 1, 11, QStringLiteral("书一"), 31, QStringLiteral("甲"), 2, 28, 1);
    // Reads the quantity from the table, which still says 2 while the window already shows the 5
    // typed.
    const auto stored = [this](const QString& store) {
        return count("select book_num from jx_classorder where store_no=:s and order_no='T1'",
                     {{"s", store}});
    };
    // The Esc entry ignores its argument because the key goes to whichever window has the focus.
    // The last entry needs a window that has been shown, since windowHandle() is null until the
    // native window exists.
    const std::pair<const char*, std::function<void(TFM_ClassOrder&)>> ways[] = {
        {"Esc", [](TFM_ClassOrder&) { test::PressKey(Qt::Key_Escape); }},
        {"退出", [](TFM_ClassOrder& w) { w.Btn_Close->click(); }},
        {"the window's close", [](TFM_ClassOrder& w) { w.windowHandle()->close(); }}};
    // The window shown with its line, 5 typed into 数量 and ended by Enter.
    const auto typedFive = [this](TFM_ClassOrder& w) {
        // An ASSERT inside this lambda leaves just the lambda. Callers therefore check
        // HasFatalFailure() before going on with a window that may not be ready.
        queryAll(w);
        test::ShowActive(&w);
        ASSERT_TRUE(test::HasKeyboardSoon(&w));
        auto* model = qobject_cast<db::DatasetModel*>(w.Grid->model());
        ASSERT_NE(model, nullptr);
        w.Grid->setFocus();
        w.Grid->setCurrentIndex(model->index(0, model->columnOfField("book_num")));
        test::TypeAndEnter("5");
        // Typed keys pass through the event loop, so the value is waited for. The amount follows
        // the quantity: 5 * 28 = 140.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.TQ_ClassOrder.asInteger("book_num") == 5; }));
        ASSERT_DOUBLE_EQ(w.TQ_ClassOrder.asFloat("money_m"), 140.0);
    };
    // Three ways with two answers make six passes, each on a new window. None of them writes, so
    // each starts again from the stored quantity 2.
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
            const bool yes = answer == ui::Answer::Yes;
            SCOPED_TRACE(yes ? "Yes" : "No");
            auto w = window();
            typedFive(*w);
            if (HasFatalFailure())
                return;
            // Drops the texts collected so far, so that the later comparison sees just the
            // question asked on closing, and sees it once.
            prompts->clear();
            prompts->answer(answer); // 确认退出吗？
            close(*w);
            // For Yes this waits until the window is hidden. For No it is true at once, so the
            // pending events are run next and the visibility is checked again, to catch a close
            // that comes late.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->isVisible() != yes; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确认退出吗？")});
            EXPECT_EQ(w->isVisible(), !yes);
            EXPECT_EQ(w->TQ_ClassOrder.asInteger("book_num"), 5) << "the figure typed";
            EXPECT_EQ(stored(store_), 2);
            EXPECT_EQ(stored(other_), 2);
        }
    }

    SCOPED_TRACE("nothing unwritten");
    // The saved pass comes second because it leaves 5 in the table. In the first pass the line is
    // just loaded, with nothing typed.
    for (const bool saved : {false, true}) {
        auto w = window();
        if (saved) {
            typedFive(*w);
            if (HasFatalFailure())
                return;
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
            w->Btn_Save->click();
            ASSERT_EQ(stored(store_), 5);
        } else {
            queryAll(*w);
            test::ShowActive(w.get());
            ASSERT_TRUE(test::HasKeyboardSoon(w.get()));
        }
        prompts->clear();
        test::PressKey(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); })) << (saved ? "saved" : "as loaded");
        EXPECT_EQ(prompts->texts(), QStringList());
    }
    EXPECT_EQ(stored(other_), 2);
}

} // namespace
