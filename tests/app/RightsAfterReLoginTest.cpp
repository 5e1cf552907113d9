// The query, transfer and settlement windows left open across 重新登录: what they took from the
// rights of the operator who opened them is decided again for each operator who logs in after.
#include "accounts/MonthCheckForm.h"
#include "app/MainForm.h"
#include "core/RunState.h"
#include "exchange/Fm_NetTrans.h"
#include "masterdata/BooksFindForm.h"
#include "stock/FM_BookHistory.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <array>
#include <functional>
#include <memory>

namespace {

// Seeds two operators with different rights and one book, then logs in the administrator and
// builds the main window that hosts the child windows under test.
class RightsAfterReLoginTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the inserts below would run on a database that may not be there.
        if (HasFatalFailure())
            return;
        // 李四 may only settle; 王五 is a retail-only cashier who may also query and choose the
        // transfer's ticks.
        addOperator("02", "李四", {"ALLCHECK"});
        addOperator("03", "王五", {"ALLCHECK", "QUERYORDER", "TRANS_SELE", "ONLYSALE_INPUT", "BOOKIN_INPUT"});
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name,price) values(:s,1,'红楼梦',20)",
                       {{"s", core::G().Gs_StoreNo}});
        logIn("01", "管理员");
        form_ = std::make_unique<app::TMainForm>();
    }
    void TearDown() override {
        form_.reset();
        // No event loop runs at this point, so pending deleteLater requests are delivered by hand,
        // before the base class does its own cleaning up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::DbTest::TearDown();
    }

    // Adds one operator row and one wq_operatormemo row per right, with the right's code also used
    // as its name. An empty list gives an operator without rows there.
    void addOperator(const char* id, const char* name, std::initializer_list<const char*> rights) {
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, department) values (:s, :id, :n, '门市')",
            {{"s", core::G().Gs_StoreNo}, {"id", QLatin1String(id)}, {"n", QString::fromUtf8(name)}});
        for (const char* right : rights)
            WQdb().execSql(
                "insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) "
                "values (:s, :id, :code, 'Y', :code)",
                {{"s", core::G().Gs_StoreNo}, {"id", QLatin1String(id)}, {"code", QLatin1String(right)}});
    }
    // Inserts an order of type 'S' at 10:00 on the given day, with money_m and money_s both set to
    // money, so a total can be traced back to its salesman.
    void sell(const char* no, const char* salesman, double money, const QDate& day) {
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,"
            "mode_id,other_fee,money_pf,salesman,order_date) "
            "values(:st,:o,1,'S',1,:m,:m,0,4,0,0,:sm,:d)",
            {{"st", core::G().Gs_StoreNo},
             {"o", QLatin1String(no)},
             {"m", money},
             {"sm", QString::fromUtf8(salesman)},
             {"d", QDateTime(day, QTime(10, 0))}});
    }
    // Changes the run state alone. Windows that are already open are told by LoginDone, which the
    // test calls right after.
    static void logIn(const char* id, const char* name) {
        core::G().Gs_OperatorId = QLatin1String(id);
        core::G().Gs_Operator = QString::fromUtf8(name);
        core::G().Gs_Department = QStringLiteral("门市");
    }

    // Reset in TearDown rather than left to the destructor, which would run after the base class
    // has been torn down.
    std::unique_ptr<app::TMainForm> form_;
};

// Opens four windows as the administrator, then logs in 王五, 李四 and 王五 again and compares what the
// windows allow after each login. The second turn of 王五 shows that limits lifted for 李四 come back
// and that the closed history window does not reopen.
TEST_F(RightsAfterReLoginTest, TheWindowsDecideAgainForTheOperatorLoggedInNow) {
    // Made while the administrator, who holds every right but is no retail-only cashier, is
    // logged in.
    QPointer<stock::TFM_BookHistory> history = new stock::TFM_BookHistory;
    form_->ShowChildWindow(history);
    auto* transfer = new exchange::TFm_NetTrans;
    form_->ShowChildWindow(transfer);
    QPointer<accounts::TMonthCheckForm> settle = new accounts::TMonthCheckForm;
    form_->ShowChildWindow(settle);
    ASSERT_FALSE(settle.isNull());
    // The retail takings of both on the day the settlement window opened with.
    sell("R1", "李四", 80, settle->DTP_DBeg->date());
    sell("R2", "王五", 45, settle->DTP_DBeg->date());
    auto* books = new masterdata::TBooksFindForm(QStringLiteral("UseBookQuery"));
    form_->ShowChildWindow(books);
    books->NameFind->setText(QStringLiteral("红楼梦"));
    ASSERT_TRUE(books->BitBtn2Click());
    auto* booksGrid = books->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    ASSERT_NE(booksGrid, nullptr);

    // One entry per observed property: state reads it from the open window at the time of the
    // call, and after holds the expected text for the login with the same index in logins.
    struct Case {
        const char* window;
        const char* right;
        std::function<QString()> state;
        // After 王五, who holds the right, logs in; after 李四, who lacks it; after 王五 again.
        std::array<const char*, 3> after;
    };
    const Case cases[] = {
        {"进销收报订历史查询",
         "QUERYORDER",
         [&] { return history ? QStringLiteral("open") : QStringLiteral("closed"); },
         {"open", "closed", "closed"}}, // once closed, it stays closed
        {"数据传送 选项",
         "TRANS_SELE",
         [&] {
             // A bool is formatted as 1 or 0, which gives texts such as "ticks 1, default 1".
             const bool ticks = transfer->cbx_sell->isEnabled(),
                        setDefault = transfer->Btn_SetDef->isEnabled();
             return QStringLiteral("ticks %1, default %2").arg(ticks).arg(setDefault);
         },
         {"ticks 1, default 1", "ticks 0, default 0", "ticks 1, default 1"}},
        {"结算 方式与业务员",
         "ONLYSALE_INPUT",
         [&] {
             return QStringLiteral("%1 modes, %2")
                 .arg(settle->cb_CalType->count())
                 .arg(settle->OperatorCheck->isEnabled()
                          ? QStringLiteral("any operator")
                          : QStringLiteral("only ") + settle->cb_Operator->currentText());
         },
         {"2 modes, only 王五", "4 modes, any operator", "2 modes, only 王五"}},
        // The retail takings of the day with the operator condition cleared as far as he may.
        {"结算 零售收款",
         "ONLYSALE_INPUT",
         [&] {
             // For 李四 the box is enabled and gets cleared, so both sales count: 80 + 45 = 125. For
             // 王五 it is disabled and his own name stays selected, which leaves 45.
             if (settle->OperatorCheck->isEnabled())
                 settle->OperatorCheck->setChecked(false);
             settle->cb_CalType->setCurrentText(accounts::kModeRetail);
             // The query is run again on each pass, so the figure is one fetched under the
             // operator logged in now.
             settle->BitBtn1->click();
             // A successful locate leaves the cursor on the sales row, and MONEY_S below is read
             // from there. Without such a row the text matches no expectation and the case fails.
             if (!settle->TQ_DateCheck.locate(QStringLiteral("CLASSNAME"), QStringLiteral("销售")))
                 return QStringLiteral("no sales");
             return QStringLiteral("销售 ") +
                    QString::number(settle->TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")));
         },
         {"销售 45", "销售 125", "销售 45"}},
        {"图书查询 进货折扣",
         "BOOKIN_INPUT",
         [&] {
             // The grid is asked by column number, so this relies on the field having the same
             // position in the result set as in the grid.
             const int column = books->TQ_BooksFind.fieldIndex(QStringLiteral("in_discount"));
             return booksGrid->isColumnHidden(column) ? QStringLiteral("hidden") : QStringLiteral("shown");
         },
         {"shown", "hidden", "shown"}},
    };
    const std::pair<const char*, const char*> logins[] = {{"03", "王五"}, {"02", "李四"}, {"03", "王五"}};
    for (size_t step = 0; step < std::size(logins); ++step) {
        const auto& [id, name] = logins[step];
        logIn(id, name);
        form_->LoginDone();
        // A window closed by LoginDone may be deleted through a posted event. Delivering it here
        // makes the history pointer null before the cases look at it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Two of the cases dereference settle, so the test has to stop here if that window is
        // gone.
        ASSERT_FALSE(settle.isNull()) << "both may settle";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + " " + c.right + " after " + name);
            EXPECT_EQ(c.state(), QString::fromUtf8(c.after[step]));
        }
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << "the windows are judged without a word";
}

} // namespace
