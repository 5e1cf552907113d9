// A warehouse number is one of the own store's warehouses (wq_lib_info of the store) in every cell
// that takes one: 9 typed into it is refused once with "仓号不存在：9" and the line keeps its
// warehouse, even where another store has a warehouse 9; a warehouse of the store typed after it is
// taken and saved. A line that got such a number past the cell (as an order stored before the check
// is loaded) stops its save with a box naming the line, and nothing of it is written.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/StoreLibs.h"
#include "db/DatasetModel.h"
#include "masterdata/BookSelForm.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_DisbtBook.h"
#include "orders/Fm_OrderConvert.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookSaleForm.h"
#include "stock/CheckForm.h"
#include "stock/LibAlertForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A window shown with the keyboard, one line scanned in, and the grid that shows its lines.
struct Scene {
    std::unique_ptr<QWidget> window; // the window opened, or the one that opened front
    QWidget* front = nullptr;        // the window whose lines are typed in
    db::Dataset* data = nullptr;
    QTableView* grid = nullptr;
    db::DatasetModel* model = nullptr;
    QModelIndex cell(const char* field) const {
        return model->index(0, model->columnOfField(QLatin1String(field)));
    }
    QVariant value(const char* field) const {
        return data->valueAt(0, data->fieldIndex(QLatin1String(field)));
    }
};

class StoreWarehouseCellsTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        store_ = core::G().Gs_StoreNo;
        // Another store's warehouses first, 9 among them; the own store has 1 (seed) and 2.
        for (int id : {1, 2, 9})
            WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,'88','')",
                           {{"id", id}, {"n", QStringLiteral("外店%1号仓").arg(id)}});
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')",
                       {{"s", store_}});
        core::G().Gi_LibCnt = 5; // as the login counts them: the warehouse cells are typed in
        core::SetConfigValue(QStringLiteral("NOTPRNSALE"), QStringLiteral("1"));
        test::AddShopBooks(WQdb(), store_, {1, 2});
        test::AddShopPartners(WQdb(), store_);
    }

    // What an earlier case saved is gone: the stock as the fixture left it, no orders, no counts.
    void clearSaved() {
        for (const char* sql :
             {"delete from wq_loading", "delete from wq_loadmemo", "delete from wq_sell",
              "delete from wq_sellmemo", "delete from wq_libup_history",
              "delete from wq_libup where lib_no<>1", "update wq_libup set lib=50, lib_low=0"})
            WQdb().execSql(QLatin1String(sql));
    }

    // Every row of warehouse 9 the database holds: order lines (a transfer's 转出仓 too), stock,
    // counts.
    QString rowsOfNine() {
        QStringList n;
        for (const char* sql :
             {"select count(*) from wq_loadmemo where lib_no=9 or (ctype='L' and tempnumber=9)",
              "select count(*) from wq_sellmemo where lib_no=9",
              "select count(*) from wq_libup where lib_no=9",
              "select count(*) from wq_libup_history where lib_no=9"})
            n << WQdb().scalar(QLatin1String(sql)).toString();
        return n.join(u'/');
    }

    static void findGrid(Scene& s, QWidget* window, db::Dataset* lines) {
        s.front = window;
        s.data = lines;
        for (auto* view : window->findChildren<QTableView*>())
            if (auto* m = qobject_cast<db::DatasetModel*>(view->model()); m && m->dataset() == lines)
                std::tie(s.grid, s.model) = std::pair{view, m};
        ASSERT_NE(s.grid, nullptr) << "no grid shows the lines";
    }
    static void show(Scene& s, QWidget* window, QLineEdit* codeBox, db::Dataset* lines) {
        s.window.reset(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        test::ShowActive(window);
        ASSERT_TRUE(test::HasKeyboardSoon(window));
        codeBox->setFocus();
        test::TypeAndEnter("9787000000001");
        findGrid(s, window, lines);
        ASSERT_EQ(lines->recordCount(), 1);
    }

public:
    template <class Form> Scene orderWindow(const char* kind, const char* partner) {
        Scene s;
        auto* f = new Form(QLatin1String(kind));
        f->cbx_jump->setChecked(false);
        f->CT_Client_ID->setText(QLatin1String(partner));
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        show(s, f, f->CT_ISBN, const_cast<db::Dataset*>(f->LinesModel()->dataset()));
        return s;
    }
    Scene purchase() { return orderWindow<orders::TBookInForm>("I", "7"); }
    Scene purchaseReturn() { return orderWindow<orders::TBookInForm>("B", "7"); }
    Scene supplierOrder() { return orderWindow<orders::TBookInForm>("X", "7"); }
    Scene transfer() { return orderWindow<orders::TBookInForm>("L", "7"); }
    Scene sales() { return orderWindow<orders::TBookSellForm>("S", "1001"); }
    Scene salesReturn() { return orderWindow<orders::TBookSellForm>("C", "1001"); }
    Scene till() {
        Scene s;
        auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
        f->cbx_jump->setChecked(false);
        show(s, f, f->CT_ISBN, &f->TQ_BookSInfo);
        return s;
    }
    Scene stockTaking() {
        Scene s;
        auto* f = new stock::TCheckForm;
        f->cb_QueryType->setCurrentText(QStringLiteral("ISBN"));
        show(s, f, f->CT_ISBN, &f->TQ_Check);
        return s;
    }
    Scene stockAlert() {
        Scene s;
        auto* f = new stock::TLibAlertForm;
        f->PageControl1->setCurrentIndex(0);
        show(s, f, f->CT_ISBN, &f->TQ_LibAlertSet);
        // The book's stock row in warehouse 2, whose limit the line is moved to.
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,2,10,'A1')",
            {{"s", store_}});
        return s;
    }

    // A stock-in of 5 copies shared out: all five allotted to 新华书店 in the distribution window.
    Scene distribution() {
        Scene s;
        core::G().Gs_OperatorId = QStringLiteral("01"); // may distribute
        auto* f = new orders::TBookInForm(QStringLiteral("I"));
        s.window.reset(f);
        f->CT_Client_ID->setText(QStringLiteral("7"));
        f->CT_Client_IDEnter();
        f->CT_ISBN->setText(QStringLiteral("9787000000001"));
        f->CT_ISBNKeyPress();
        auto* m = f->LinesModel();
        EXPECT_TRUE(m->setData(m->index(0, m->columnOfField(QStringLiteral("book_num"))), 5));
        f->Btn_DistClick();
        orders::TFM_DisbtBook* d = f->IFM_DisbtBook;
        if (!d) {
            ADD_FAILURE() << "no distribution window: " << prompts->texts().join(u'|').toStdString();
            return s;
        }
        d->cb_DistType->setCurrentIndex(d->cb_DistType->findText(QStringLiteral("全部客户")));
        d->cb_DistTypeClick();
        EXPECT_TRUE(d->TQ_Lib.locate(QStringLiteral("client_name"), QStringLiteral("新华书店")));
        d->TQ_Lib.setValue(QStringLiteral("book_num"), 5);
        d->TQ_Lib.post();
        d->Btn_ReciveClick();
        test::ShowActive(d);
        EXPECT_TRUE(test::HasKeyboardSoon(d));
        findGrid(s, d, &d->TQ_BookSInfo);
        EXPECT_EQ(d->TQ_BookSInfo.recordCount(), 1);
        return s;
    }

    // The save of each window, every question answered Yes.
    void saveOrder(Scene& s) {
        prompts->answerCautiously();
        for (int i = 0; i < 4; ++i)
            prompts->answer(ui::Answer::Yes);
        s.window->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        prompts->dropAnswers();
    }
    void saveDistribution(Scene& s) {
        prompts->answerCautiously();      // 打印分发列表吗？ No
        prompts->answer(ui::Answer::Yes); // 确认修改收报订/生成分发单据吗？
        static_cast<orders::TFM_DisbtBook*>(s.front)->Btn_SaveClick();
        prompts->dropAnswers();
    }
    void saveCounts(Scene& s) { static_cast<stock::TCheckForm*>(s.window.get())->BTN_Inventory->click(); }
    void saveLimits(Scene& s) {
        prompts->answer(ui::Answer::Yes); // 将改变库存下限，确认此操作吗？
        static_cast<stock::TLibAlertForm*>(s.window.get())->BitBtn1->click();
    }

protected:
    QString store_;
};

using F = StoreWarehouseCellsTest;

struct Cell {
    const char* window;
    Scene (F::*make)();
    const char* field;
    const char* caption; // the cell's title, as the save names it
    void (F::*save)(Scene&);
    const char* savedSql; // the warehouse the save wrote
};

const Cell kCells[] = {
    {"进货单", &F::purchase, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_loadmemo"},
    {"进货退货单", &F::purchaseReturn, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_loadmemo"},
    {"报订单", &F::supplierOrder, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_loadmemo"},
    {"转仓单", &F::transfer, "lib_no", "转入仓", &F::saveOrder, "select lib_no from wq_loadmemo"},
    {"转仓单", &F::transfer, "tempnumber", "转出仓", &F::saveOrder, "select tempnumber from wq_loadmemo"},
    {"批销单", &F::sales, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_sellmemo"},
    {"销售退货单", &F::salesReturn, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_sellmemo"},
    {"零售", &F::till, "lib_no", "仓号", &F::saveOrder, "select lib_no from wq_sellmemo"},
    {"分发", &F::distribution, "lib_no", "仓号", &F::saveDistribution,
     "select lib_no from wq_sellmemo where client_id=1001"},
    {"盘点", &F::stockTaking, "LIB_NO", "仓号", &F::saveCounts, "select lib_no from wq_libup_history"},
    {"库存报警", &F::stockAlert, "LIB_NO", "仓号", &F::saveLimits,
     "select lib_no from wq_libup where book_id=1 and lib_low=7"},
};

} // namespace

// 9 typed into the cell and Enter: one box, the line keeps its warehouse; 2 typed then is taken,
// and the save writes warehouse 2 and nothing of 9.
TEST_F(StoreWarehouseCellsTest, ANumberNoneOfTheStoresWarehousesIsRefusedInEveryWarehouseCell) {
    for (const Cell& c : kCells) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field);
        clearSaved();
        Scene s = (this->*c.make)();
        if (HasFailure() && !s.grid)
            return;
        if (c.save == &F::saveLimits) {
            s.data->setValue(QStringLiteral("LIB_LOW"), 7);
            s.data->post();
        }
        const QModelIndex cell = s.cell(c.field);
        ASSERT_TRUE(cell.isValid());
        ASSERT_TRUE(s.model->flags(cell) & Qt::ItemIsEditable) << "the warehouse is not typed in";
        const QVariant held = s.value(c.field);
        QStringList told;
        {
            test::ProgramBoxes boxes;
            test::ModalBoxes answer({[](QMessageBox&) { test::PressKey(Qt::Key_Y); },
                                     [](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
            s.grid->setFocus();
            s.grid->setCurrentIndex(cell);
            test::PressKeys("9");
            test::PressKey(Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.texts().isEmpty(); })) << "taken without a word";
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
            QCoreApplication::processEvents();
            told = answer.texts();
        }
        EXPECT_EQ(told, QStringList{QStringLiteral("仓号不存在：9")});
        EXPECT_EQ(s.value(c.field), held) << "the line took warehouse 9";

        ASSERT_TRUE(test::HasKeyboardSoon(s.front));
        s.grid->setFocus();
        s.grid->setCurrentIndex(cell);
        test::PressKeys("2");
        test::PressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(s.value(c.field).toInt(), 2) << "the store's own warehouse 2 was not taken";
        prompts->clear();
        (this->*c.save)(s);
        EXPECT_EQ(WQdb().scalar(QLatin1String(c.savedSql)).toInt(), 2)
            << "not saved: " << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(rowsOfNine(), QStringLiteral("0/0/0/0"));
    }
}

// A line holding 9 however it got there (here past the line check, as a line of an order stored
// before it): the save names the line and the cell, puts the cursor there and writes nothing.
TEST_F(StoreWarehouseCellsTest, ASaveWritesNoLineOfAWarehouseTheStoreDoesNotHave) {
    for (const Cell& c : kCells) {
        if (c.save == &F::saveLimits)
            continue; // a limit only changes a stock row that is there: none of 9 is
        SCOPED_TRACE(std::string(c.window) + " " + c.field);
        clearSaved();
        Scene s = (this->*c.make)();
        if (HasFailure() && !s.grid)
            return;
        const QString headers = WQdb()
                                    .scalar("select (select count(*) from wq_loading)+(select count(*) "
                                            "from wq_sell)+(select count(*) from wq_libup_history) "
                                            "from rdb$database")
                                    .toString();
        {
            auto check = std::exchange(s.data->BeforePost, nullptr);
            s.data->setValue(QLatin1String(c.field), 9);
            s.data->post();
            s.data->BeforePost = std::move(check);
        }
        s.grid->setCurrentIndex(s.model->index(0, s.cell(c.field).column() == 0 ? 1 : 0));
        prompts->clear();
        (this->*c.save)(s);
        EXPECT_EQ(prompts->texts().value(0),
                  QStringLiteral("第1行《1》的%1不存在：9").arg(QString::fromUtf8(c.caption)))
            << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(rowsOfNine(), QStringLiteral("0/0/0/0"));
        EXPECT_EQ(WQdb()
                      .scalar("select (select count(*) from wq_loading)+(select count(*) from wq_sell)+"
                              "(select count(*) from wq_libup_history) from rdb$database")
                      .toString(),
                  headers);
        EXPECT_EQ(s.grid->currentIndex(), s.cell(c.field)) << "the cursor is not on the line's warehouse";
        EXPECT_EQ(s.data->recordCount(), 1) << "the line is gone";
    }
}

// The warehouses are read from the database at every cell and every save, never kept from the
// window's opening: warehouse 4, added directly in the table after the window opened (as another
// workstation adds one), is taken; deleted so after the line took it, the save names the line and
// writes nothing of 4, and 4 typed again is refused.
TEST_F(StoreWarehouseCellsTest, AWarehouseAddedOrDeletedElsewhereCountsInEveryCellAndSave) {
    const auto typeInto = [](Scene& s, const QModelIndex& cell, const char* text) {
        test::ProgramBoxes boxes;
        test::ModalBoxes answer({[](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
        EXPECT_TRUE(test::HasKeyboardSoon(s.front));
        s.grid->setFocus();
        s.grid->setCurrentIndex(cell);
        test::PressKeys(text);
        test::PressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
        QCoreApplication::processEvents();
        return answer.texts();
    };
    const auto rowsOfFour = [this] {
        QStringList n;
        for (const char* sql :
             {"select count(*) from wq_loadmemo where lib_no=4 or (ctype='L' and tempnumber=4)",
              "select count(*) from wq_sellmemo where lib_no=4",
              "select count(*) from wq_libup where lib_no=4",
              "select count(*) from wq_libup_history where lib_no=4"})
            n << WQdb().scalar(QLatin1String(sql)).toString();
        return n.join(u'/');
    };
    for (const Cell& c : kCells) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field);
        clearSaved();
        Scene s = (this->*c.make)();
        if (HasFailure() && !s.grid)
            return;
        if (c.save == &F::saveLimits) {
            s.data->setValue(QStringLiteral("LIB_LOW"), 7);
            s.data->post();
        }
        const QModelIndex cell = s.cell(c.field);
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(4,'四号仓',:s,'')",
                       {{"s", store_}});
        EXPECT_EQ(typeInto(s, cell, "4"), QStringList())
            << "a warehouse added since the window opened was refused";
        EXPECT_EQ(s.value(c.field).toInt(), 4);

        WQdb().execSql("delete from wq_lib_info where id=4 and store_no=:s", {{"s", store_}});
        if (c.save != &F::saveLimits) { // a limit only changes a stock row that is there: none of 4 is
            prompts->clear();
            (this->*c.save)(s);
            EXPECT_EQ(prompts->texts().value(0),
                      QStringLiteral("第1行《1》的%1不存在：4").arg(QString::fromUtf8(c.caption)))
                << prompts->texts().join(u'|').toStdString();
            EXPECT_EQ(rowsOfFour(), QStringLiteral("0/0/0/0"));
        }
        EXPECT_EQ(typeInto(s, cell, "2"), QStringList());
        EXPECT_EQ(typeInto(s, cell, "4"), QStringList{QStringLiteral("仓号不存在：4")})
            << "a warehouse deleted since the window opened was taken";
        EXPECT_EQ(s.value(c.field).toInt(), 2);
    }
}

namespace {

class NoPicks : public core::IBookReceiver {
public:
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::Till; }
    QWidget* ReceiverWindow() override { return nullptr; }
    void AddMemo(const db::Dataset&, const core::BookHandOver&) override { ADD_FAILURE() << "picked"; }
};

QStringList items(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Every box that offers the warehouses (an order window's 重置仓号 box, the pick list's, the
// conversion's) offers the store's own, the default first: another store's warehouse 1, listed
// before them, would be taken by number or name for the own store's.
TEST_F(StoreWarehouseCellsTest, TheWarehouseBoxesOfferOnlyTheStoresWarehouses) {
    const QStringList own{QStringLiteral("一号仓"), QStringLiteral("二号仓")};
    orders::TBookInForm purchase(QStringLiteral("I"));
    EXPECT_EQ(items(purchase.cb_LibList), own);
    orders::TBookSellForm sales(QStringLiteral("S"));
    EXPECT_EQ(items(sales.cb_LibList), own);
    orders::TFm_OrderConvert conversion;
    EXPECT_EQ(items(conversion.cbx_Lib), own);
    db::Dataset books;
    books.setSql(QStringLiteral("select b.*, w.lib_no, w.lib from wq_bookinfo b join wq_libup w on "
                                "w.store_no=b.store_no and w.book_id=b.id where b.store_no=:s"));
    books.setParam(QStringLiteral("s"), store_);
    books.open();
    NoPicks receiver;
    masterdata::TBookSelForm list(receiver, books);
    EXPECT_EQ(items(list.cbx_Lib), own);
    EXPECT_EQ(list.cbx_Lib->currentText(), QStringLiteral("一号仓"));

    // 重置仓号 gives every line the warehouse chosen, by its number in the store.
    purchase.CT_Client_ID->setText(QStringLiteral("7"));
    purchase.CT_Client_IDEnter();
    purchase.CT_ISBN->setText(QStringLiteral("9787000000001"));
    purchase.CT_ISBNKeyPress();
    purchase.cb_LibList->setCurrentIndex(1);
    purchase.Btn_ReSetLibClick();
    EXPECT_EQ(purchase.TQ_BookInInfo.asInteger(QStringLiteral("lib_no")), 2);
    purchase.TQ_BookInInfo.cancelUpdates();
}
