// What a window starts beside itself (the count of its list, the lookups of the row it moved to)
// ends with its close, not with its deletion: a window deleted on close goes only when the event
// loop next turns, and its work would run on past the close, on a database that may be gone.
#include "stock/BookInFindForm.h"
#include "stock/FM_BookHistory.h"
#include "stock/LibQueryForm.h"
#include "stock/SaleAnalyzingForm.h"

#include "core/BookLookup.h"
#include "stock/BookHistory.h"
#include "stock/StockFixture.h"
#include "support/TotalsWait.h"
#include "ui/TotalsDisplay.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using namespace stock;

class WindowCloseTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        addBook(1, "红楼梦", 30);
        addStock(1, 1, 4);
        for (const char* table : {"wq_loadmemo", "wq_sellmemo"})
            WQdb().execSql(QStringLiteral("insert into %1(store_no,order_no,seq_no,book_id,book_name,price,"
                                          "discount,book_num,money_m,money_s,lib_no,client_id,ctype,sts,"
                                          "sts_time) values(:s,'A1',1,1,'红楼梦',30,0.6,2,60,36,1,10,:c,'0',"
                                          "current_timestamp)")
                               .arg(QLatin1String(table)),
                           {{"s", store_}, {"c", QLatin1String(table) == u"wq_loadmemo" ? "I" : "S"}});
    }

    // Turns the event loop until everything posted before this call has been handled.
    static void handlePostedEvents() {
        bool reached = false;
        QMetaObject::invokeMethod(
            qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }));
    }
};

// A window that keeps itself open when asked to close.
class StayingWindow : public QWidget {
public:
    db::TotalsReader Totals;

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(WindowCloseTest, ACountingWindowsCloseEndsItsCount) {
    struct Window {
        const char* what;
        // Opens the window and starts its list, which starts the count; gives the window and its reader.
        std::function<std::pair<QWidget*, db::TotalsReader*>()> open;
        bool closes;
    };
    const Window windows[] = {
        {"the history, handed a book to run",
         [] {
             core::BookHistoryRequest r;
             r.selType = kKindPurchase;
             r.bookId = 1;
             r.run = true;
             auto* w = qobject_cast<TFM_BookHistory*>(OpenBookHistoryWindow(nullptr, r));
             return std::pair<QWidget*, db::TotalsReader*>(w, w ? &w->Totals : nullptr);
         },
         true},
        {"the stock query",
         [] {
             auto* w = new TLibQueryForm(false);
             w->show();
             w->NameFind->setText("红楼梦");
             EXPECT_TRUE(w->BitBtn2Click());
             return std::pair<QWidget*, db::TotalsReader*>(w, &w->Totals);
         },
         true},
        {"the order-line query",
         [] {
             auto* w = new TBookInFindForm;
             w->show();
             EXPECT_TRUE(w->BitBtn2Click());
             return std::pair<QWidget*, db::TotalsReader*>(w, &w->Totals);
         },
         true},
        {"the sales analysis",
         [] {
             auto* w = new TSaleAnalyzingForm;
             w->show();
             w->FromDateCheck->setChecked(false);
             w->BitBtn1->click();
             return std::pair<QWidget*, db::TotalsReader*>(w, &w->Totals);
         },
         true},
        {"a window refusing its close",
         [this] {
             auto* w = new StayingWindow;
             w->setAttribute(Qt::WA_DeleteOnClose);
             ui::ShowTotalsFrom(w->Totals, w, [](const QVariantMap&) {});
             w->show();
             w->Totals.start(WQdb(), "select count(*) n from wq_bookinfo");
             return std::pair<QWidget*, db::TotalsReader*>(w, &w->Totals);
         },
         false},
    };
    for (const Window& c : windows) {
        SCOPED_TRACE(c.what);
        auto [window, reader] = c.open();
        ASSERT_NE(window, nullptr);
        QPointer<QWidget> kept = window;
        ASSERT_TRUE(reader->pending()) << "the list is counted beside the window";
        window->close();
        if (c.closes) {
            EXPECT_FALSE(reader->pending());
            EXPECT_EQ(db::TotalsReader::liveThreads(), 0) << "the count's thread outlives the close";
        } else {
            EXPECT_TRUE(reader->pending()) << "a window still open counts on";
            EXPECT_TRUE(test::WaitForTotals(*reader));
            EXPECT_EQ(reader->totals().value("N").toInt(), 1);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window;
        }
        handlePostedEvents(); // the windows deleted on close go
        EXPECT_TRUE(kept.isNull());
        EXPECT_TRUE(prompts->shown().empty()) << prompts->texts().join("|").toStdString();
    }
}

// Moving to a row asks for its lookups once the changes of the turn are done; a close in that
// turn drops them.
TEST_F(WindowCloseTest, TheSalesAnalysisLooksNothingUpAfterItsClose) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closed in the turn" : "left open");
        TSaleAnalyzingForm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.FromDateCheck->setChecked(false);
        w.BitBtn1->click();
        ASSERT_TRUE(test::WaitForTotals(w.Totals));
        auto* grid = w.findChild<QTableView*>("DBGrid1");
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->model()->rowCount(), 0);
        // From no row (whose lookups find nothing) to the book's row.
        grid->setCurrentIndex(QModelIndex());
        handlePostedEvents();
        w.ST_LibPosition->clear();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        if (closes)
            w.close();
        handlePostedEvents();
        EXPECT_EQ(w.ST_LibPosition->text(), closes ? "" : "A-1");
    }
}

} // namespace
