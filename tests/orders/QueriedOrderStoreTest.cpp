// An order changed from the order query keeps the store it was stored with, in an installation that
// lists a second store (the query's 分店 box is shown, ticked on the own store, while the order
// window's selector stays unfilled with one partner list for every store): the change books its stock
// to the own store, its header and lines keep the store number, and the settlement still shows it. No
// save writes a row of a blank or unlisted store number: the window names it (the guards below the
// windows are held in tests/core).
#include "accounts/Settlement.h"
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookSaleForm.h"
#include "stock/BookInFindForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/StoreMirror.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <memory>

namespace {

class QueriedOrderStoreTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::RunState& g = core::G();
        g.Gs_Operator = QStringLiteral("管理员");
        g.Gs_OperatorId = QStringLiteral("01");
        g.Gs_Ctype = QStringLiteral("S");
        store_ = g.Gs_StoreNo;
        ASSERT_EQ(g.MTICLIENTIDTYPE, QStringLiteral("0")) << "the default: one partner list for every store";
        // A second store is listed, its rows written before the own store's.
        WQdb().execSql("insert into wq_store(store_no,store_name) values(:s,'分店')", {{"s", other_}});
        g.Gi_StoreCnt = 2;
        for (const QString& s : {other_, store_}) {
            test::AddShopBooks(WQdb(), s, {1});
            test::AddShopPartners(WQdb(), s);
        }
        core::SetConfigValue(QStringLiteral("NOTPRNSALE"), QStringLiteral("1"));
    }

    QVariant stockOf(const QString& store) {
        return WQdb().scalar("select lib from wq_libup where store_no=:s and book_id=1 and lib_no=1",
                             {{"s", store}});
    }
    QString lastOrder(const char* table) {
        return WQdb()
            .scalar(QStringLiteral("select max(order_no) from %1").arg(QLatin1String(table)))
            .toString()
            .trimmed();
    }

    // Every row of any store table whose store number is blank or names no store wq_store lists,
    // as "table: count".
    QStringList rowsOfNoStore() {
        QStringList found;
        for (const test::StoreTable& t : test::StoreTables(WQdb()))
            for (const QString& column : t.storeColumns) {
                const int n =
                    WQdb()
                        .scalar(QStringLiteral("select count(*) from %1 where %2 is null or trim(%2)='' or "
                                               "not exists(select 1 from wq_store s where s.store_no=%1.%2)")
                                    .arg(t.name, column))
                        .toInt();
                // Some tables hold a row of no store by design only when a store column is optional
                // and empty there; none of the tables an order writes do.
                if (n > 0)
                    found << QStringLiteral("%1.%2: %3").arg(t.name, column).arg(n);
            }
        return found;
    }

    // A new order of three copies of book 1 on account, typed in its window and saved.
    template <class Form> QString makeOrder(const char* kind, const char* partner, const char* table) {
        {
            auto f = std::make_unique<Form>(QLatin1String(kind));
            f->setAttribute(Qt::WA_DeleteOnClose, false);
            f->cbx_jump->setChecked(false);
            f->CT_Client_ID->setText(QLatin1String(partner));
            f->CT_Client_IDEnter();
            f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
            f->CT_ISBN->setText(QStringLiteral("9787000000001"));
            f->CT_ISBNKeyPress();
            auto* m = f->LinesModel();
            EXPECT_TRUE(m->setData(m->index(0, m->columnOfField(QStringLiteral("book_num"))), 3));
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
            f->SaveBtnClick();
            prompts->dropAnswers();
        }
        return lastOrder(table);
    }

    // The query shown with the keyboard on the kind at row `kind`: Alt+Q lists the orders, Alt+E and
    // No (to change; Yes to view) open the first in its window, which gets the keyboard.
    QWidget* openFromQuery(int kind, const QString& caption, ui::Answer change = ui::Answer::No) {
        query_ = std::make_unique<stock::TBookInFindForm>();
        query_->setAttribute(Qt::WA_DeleteOnClose, false);
        query_->DateTimePicker1->setDate(QDate::currentDate().addDays(-1));
        query_->LB_ItemSel->setCurrentRow(kind);
        test::ShowActive(query_.get());
        EXPECT_TRUE(test::HasKeyboardSoon(query_.get()));
        EXPECT_TRUE(query_->cbx_store->isVisible());
        EXPECT_TRUE(query_->cbx_store->isChecked());
        EXPECT_EQ(query_->cb_storeList->currentText(), store_ + QStringLiteral("-本店"));
        // A button's key clicks it once the event loop runs (as a pressed button shows itself down).
        query_->BitBtn2->setFocus(); // out of the kind list, whose typing search takes letters
        test::PressKey(Qt::Key_Q, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([this] { return query_->editBtn->isEnabled(); }));
        prompts->answer(change); // 若仅查看单据不修改请选:[是]，若可能修改请选:[否]
        test::PressKey(Qt::Key_E, Qt::AltModifier);
        QWidget* w = nullptr;
        if (!QTest::qWaitFor([&] { return (w = stock::FindOpenOrderWindow(caption)) != nullptr; })) {
            ADD_FAILURE() << "no window " << caption.toStdString() << ": "
                          << prompts->texts().join(u'|').toStdString();
            return nullptr;
        }
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        opened_.reset(w);
        test::ShowActive(w);
        EXPECT_TRUE(test::HasKeyboardSoon(w));
        return w;
    }

    // 4 typed over the quantity of the first line, Enter, Alt+S, and Yes to every question.
    void changeToFourAndSave(QWidget* w, db::DatasetModel* lines) {
        QTableView* grid = nullptr;
        for (auto* view : w->findChildren<QTableView*>())
            if (view->model() == lines)
                grid = view;
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        grid->setCurrentIndex(lines->index(0, lines->columnOfField(QStringLiteral("book_num"))));
        test::PressKeys("4");
        test::PressKey(Qt::Key_Return);
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        const qsizetype asked = prompts->texts().size();
        test::PressKey(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->texts().size() > asked; }));
        prompts->dropAnswers();
    }

    QString store_;
    const QString other_ = QStringLiteral("80002");
    std::unique_ptr<stock::TBookInFindForm> query_;
    std::unique_ptr<QWidget> opened_;
};

// 进货单 and 批销单, each made in its window (3 copies), opened from the query and changed to 4:
// the stock moves by one in the own store only, the header and lines keep the store, and nothing of
// no store is written.
TEST_F(QueriedOrderStoreTest, AnOrderChangedFromTheQueryKeepsItsStoreAndBooksItsStockThere) {
    struct Case {
        const char* name;
        int kind; // row of the query's kind list
        bool purchase;
        const char* header;
        const char* lines;
        int stockAfterMaking, stockAfterChange;
    };
    const Case cases[] = {{"进货单", 0, true, "wq_loading", "wq_loadmemo", 53, 54},
                          {"批销单", 5, false, "wq_sell", "wq_sellmemo", 47, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WQdb().execSql("update wq_libup set lib=50");
        const QString no = c.purchase ? makeOrder<orders::TBookInForm>("I", "7", c.header)
                                      : makeOrder<orders::TBookSellForm>("S", "1001", c.header);
        ASSERT_FALSE(no.isEmpty()) << prompts->texts().join(u'|').toStdString();
        ASSERT_EQ(stockOf(store_).toInt(), c.stockAfterMaking);
        QWidget* w =
            openFromQuery(c.kind, QStringLiteral("修改%1 单号：%2").arg(QString::fromUtf8(c.name), no));
        ASSERT_NE(w, nullptr);
        db::DatasetModel* lines =
            c.purchase ? static_cast<db::DatasetModel*>(qobject_cast<orders::TBookInForm*>(w)->LinesModel())
                       : qobject_cast<orders::TBookSellForm*>(w)->LinesModel();
        changeToFourAndSave(w, lines);
        const QVariantMap key{{"s", store_}, {"o", no}};
        EXPECT_EQ(WQdb()
                      .scalar(QStringLiteral("select book_num from %1 where store_no=:s and order_no=:o")
                                  .arg(QLatin1String(c.lines)),
                              key)
                      .toInt(),
                  4);
        EXPECT_EQ(WQdb()
                      .scalar(QStringLiteral("select book_sum from %1 where store_no=:s and order_no=:o")
                                  .arg(QLatin1String(c.header)),
                              key)
                      .toInt(),
                  4);
        EXPECT_EQ(stockOf(store_).toInt(), c.stockAfterChange);
        EXPECT_EQ(stockOf(other_).toInt(), 50);
        EXPECT_EQ(rowsOfNoStore(), QStringList());
        opened_.reset();
        query_.reset();
    }
}

// Where partners are kept per store the order window lists the stores: opened from the query (here to
// view, which goes the same way) it shows
// the order's own store and is fixed there. Where it lists none, choosing from it keeps the order's
// store instead of a blank one.
TEST_F(QueriedOrderStoreTest, TheOrderWindowsStoreSelectorKeepsTheOrdersStore) {
    const QString in = makeOrder<orders::TBookInForm>("I", "7", "wq_loading");
    const QString sell = makeOrder<orders::TBookSellForm>("S", "1001", "wq_sell");
    for (const char* perStore : {"1", "0"}) {
        SCOPED_TRACE(std::string("MTICLIENTIDTYPE ") + perStore);
        core::G().MTICLIENTIDTYPE = QLatin1String(perStore);
        const bool listed = perStore == std::string("1");
        {
            auto* w = qobject_cast<orders::TBookInForm*>(
                openFromQuery(0, QStringLiteral("修改进货单 单号：") + in, ui::Answer::Yes));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->cb_storeList->currentText(), listed ? store_ + QStringLiteral("-本店") : QString());
            EXPECT_FALSE(w->cb_storeList->isEnabled());
            w->cb_storeListClick();
            EXPECT_EQ(w->Is_StoreNO, store_);
            opened_.reset();
        }
        {
            auto* w = qobject_cast<orders::TBookSellForm*>(
                openFromQuery(5, QStringLiteral("修改批销单 单号：") + sell, ui::Answer::Yes));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->cb_storeList->currentText(), listed ? store_ + QStringLiteral("-本店") : QString());
            EXPECT_FALSE(w->cb_storeList->isEnabled());
            w->cb_storeListClick();
            EXPECT_EQ(w->Is_StoreNo, store_);
            opened_.reset();
        }
        query_.reset();
    }
    core::G().MTICLIENTIDTYPE = QStringLiteral("0");
}

// The 批销单 changed from the query still shows in the settlement of the own store: 4 copies, 80.00
// sold on account and as much receivable.
TEST_F(QueriedOrderStoreTest, TheSettlementStillShowsAChangedSaleOnAccount) {
    const QString no = makeOrder<orders::TBookSellForm>("S", "1001", "wq_sell");
    ASSERT_FALSE(no.isEmpty());
    QWidget* w = openFromQuery(5, QStringLiteral("修改批销单 单号：") + no);
    ASSERT_NE(w, nullptr);
    changeToFourAndSave(w, qobject_cast<orders::TBookSellForm*>(w)->LinesModel());
    accounts::SettlementCriteria c;
    c.from = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    c.to = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
    c.storeNo = store_;
    c.rentStoreNo = store_;
    std::optional<accounts::SettlementRow> sale;
    for (const accounts::SettlementRow& r : accounts::Settlement(c).Run())
        if (r.typeName == u"销售")
            sale = r;
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->bookNum, 4);
    EXPECT_DOUBLE_EQ(sale->moneyS, 80);
    EXPECT_DOUBLE_EQ(sale->moneyNo.toDouble(), 80);
}

// The till's sale reopened from the query (零售单) and changed keeps the own store too.
TEST_F(QueriedOrderStoreTest, ATillSaleChangedFromTheQueryKeepsItsStore) {
    {
        auto till = std::make_unique<retail::TBookSaleForm>(QStringLiteral("S"));
        till->setAttribute(Qt::WA_DeleteOnClose, false);
        till->CT_ISBN->setText(QStringLiteral("9787000000001"));
        till->CT_ISBNKeyPress();
        prompts->answer(ui::Answer::Yes);
        till->SaveBtnClick();
        prompts->dropAnswers();
    }
    const QString no = lastOrder("wq_sell");
    ASSERT_FALSE(no.isEmpty()) << prompts->texts().join(u'|').toStdString();
    ASSERT_EQ(stockOf(store_).toInt(), 49);
    core::SetTillOpener([](QWidget*, const core::TillRequest& r) -> QWidget* {
        auto* till = new retail::TBookSaleForm(QStringLiteral("S"));
        till->OpenSavedSale(r.storeNo, r.orderNo, r.opType);
        return till;
    });
    QWidget* w = openFromQuery(8, QStringLiteral("修改零售单 单号：") + no);
    core::SetTillOpener({});
    ASSERT_NE(w, nullptr);
    auto* till = qobject_cast<retail::TBookSaleForm*>(w);
    ASSERT_NE(till, nullptr);
    till->TQ_BookSInfo.setValue(QStringLiteral("book_num"), 2);
    till->TQ_BookSInfo.post();
    prompts->answer(ui::Answer::Yes);
    prompts->answerCautiously();
    till->SaveBtnClick();
    prompts->dropAnswers();
    EXPECT_EQ(WQdb()
                  .scalar("select book_num from wq_sellmemo where store_no=:s and order_no=:o",
                          {{"s", store_}, {"o", no}})
                  .toInt(),
              2);
    EXPECT_EQ(stockOf(store_).toInt(), 48);
    EXPECT_EQ(stockOf(other_).toInt(), 50);
    EXPECT_EQ(rowsOfNoStore(), QStringList());
}

// A window whose order names a blank or unlisted store refuses its save with a word and writes
// nothing: the purchase, sales and till windows alike.
TEST_F(QueriedOrderStoreTest, ASaveOfNoStoreIsRefusedByName) {
    struct Case {
        const char* window;
        const char* store;
        const char* told;
    };
    const Case cases[] = {
        {"进货单", "", "本单的店号为空，不能保存。"},
        {"进货单", "80077", "本单的店号不存在：80077，不能保存。"},
        {"批销单", "", "本单的店号为空，不能保存。"},
        {"批销单", "80077", "本单的店号不存在：80077，不能保存。"},
        {"零售", "", "本单的店号为空，不能保存。"},
    };
    const QStringList before = test::StoreRows(WQdb(), store_);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " '" + c.store + "'");
        prompts->clear();
        prompts->answerCautiously();
        const QString store = QLatin1String(c.store);
        std::unique_ptr<QWidget> w;
        if (c.window == std::string("进货单") || c.window == std::string("批销单")) {
            const bool purchase = c.window == std::string("进货单");
            auto save = [&](auto* f) {
                w.reset(f);
                f->CT_Client_ID->setText(purchase ? QStringLiteral("7") : QStringLiteral("1001"));
                f->CT_Client_IDEnter();
                f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
                f->CT_ISBN->setText(QStringLiteral("9787000000001"));
                f->CT_ISBNKeyPress();
                f->SetStoreNO(store);
                prompts->answer(ui::Answer::Yes);
                f->SaveBtnClick();
            };
            if (purchase)
                save(new orders::TBookInForm(QStringLiteral("I")));
            else
                save(new orders::TBookSellForm(QStringLiteral("S")));
        } else {
            auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
            w.reset(f);
            f->CT_ISBN->setText(QStringLiteral("9787000000001"));
            f->CT_ISBNKeyPress();
            f->Is_StoreNo = store;
            prompts->answer(ui::Answer::Yes);
            f->SaveBtnClick();
        }
        prompts->dropAnswers();
        EXPECT_TRUE(prompts->sawText(QString::fromUtf8(c.told))) << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(test::RowsDiff(before, test::StoreRows(WQdb(), store_)), QString());
        EXPECT_EQ(rowsOfNoStore(), QStringList());
    }
}

} // namespace
