// An order saved with a line in warehouse 2, which the warehouses window then deleted (with its stock
// rows, as it does whatever orders name it), reopened for change in its window: the line keeps its
// warehouse; saved unchanged or with a change that moves no stock, it passes; a quantity typed over it
// or its deletion is refused with the way out (give the line a warehouse of the store); moved to a
// warehouse of the store it books there, and no stock row of warehouse 2 comes back.
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "masterdata/StoresAndWarehouses.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookSaleForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>
#include <string_view>

namespace {

// A window holding the reopened order, and what the test reaches in it.
struct Reopened {
    std::unique_ptr<QWidget> window;
    db::Dataset* lines = nullptr;
    QTableView* grid = nullptr;
    db::DatasetModel* model = nullptr;
    QPushButton* deleteLine = nullptr;
    bool reopenedSale = false; // the till asks about the receipt after saving a reopened sale
    QModelIndex cell(const QString& field, int row = 0) const {
        return model->index(row, model->columnOfField(field));
    }
    QVariant value(const QString& field) const { return lines->valueAt(0, lines->fieldIndex(field)); }
};

class DeletedWarehouseTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        store_ = core::G().Gs_StoreNo;
        for (int id : {2, 3})
            WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,:s,'')",
                           {{"id", id}, {"n", QStringLiteral("%1号仓").arg(id)}, {"s", store_}});
        core::G().Gi_LibCnt = 3; // as the login counts them: the warehouse cells are typed in
        core::SetConfigValue(QStringLiteral("NOTPRNSALE"), QStringLiteral("1"));
        test::AddShopBooks(WQdb(), store_, {1});
        test::AddShopPartners(WQdb(), store_);
    }

public:
    // Every question of a save answered Yes, the save pressed.
    void save(Reopened& r) {
        prompts->answerCautiously();
        if (r.reopenedSale) {
            prompts->answer(ui::Answer::Yes); // 确认保存吗？
            prompts->answer(ui::Answer::No);  // 打印单据吗？
        } else {
            for (int i = 0; i < 4; ++i)
                prompts->answer(ui::Answer::Yes);
        }
        r.window->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        prompts->dropAnswers();
    }
    static void setCell(db::DatasetModel* m, int row, const QString& field, const QVariant& v) {
        EXPECT_TRUE(m->setData(m->index(row, m->columnOfField(field)), v)) << field.toStdString();
    }
    static void find(Reopened& r, QWidget* window, db::Dataset* lines, QPushButton* deleteLine) {
        r.window.reset(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        r.lines = lines;
        r.deleteLine = deleteLine;
        for (auto* view : window->findChildren<QTableView*>())
            if (auto* m = qobject_cast<db::DatasetModel*>(view->model()); m && m->dataset() == lines)
                std::tie(r.grid, r.model) = std::pair{view, m};
        ASSERT_NE(r.grid, nullptr) << "no grid shows the lines";
    }

    // The order stored through its window: book 1, 3 copies, in warehouse 2 (a transfer: out of 2
    // into 1); then warehouse 2 deleted as the warehouses window deletes it; then the order reopened.
    template <class Form> Reopened purchaseFamily(const char* kind) {
        {
            Form f{QLatin1String(kind)};
            if (QLatin1String(kind) != u"L") {
                f.CT_Client_ID->setText(QStringLiteral("7"));
                f.CT_Client_IDEnter();
            }
            f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(QStringLiteral("挂帐")));
            f.CT_ISBN->setText(QStringLiteral("9787000000001"));
            f.CT_ISBNKeyPress();
            auto* m = f.LinesModel();
            setCell(m, 0, QStringLiteral("book_num"), 3);
            setCell(m, 0, QLatin1String(kind == std::string_view("L") ? "tempnumber" : "lib_no"), 2);
            Reopened r;
            r.window.reset(&f);
            save(r);
            (void)r.window.release();
        }
        deleteWarehouseTwo();
        return openPurchase<Form>(kind);
    }
    template <class Form> Reopened openPurchase(const char* kind) {
        auto* f = new Form(QLatin1String(kind));
        f->OpenSavedOrder(orderNo("wq_loading", kind), QStringLiteral("update"));
        Reopened r;
        find(r, f, &f->TQ_BookInInfo, f->BTN_MDel);
        return r;
    }
    Reopened sale() {
        {
            orders::TBookSellForm f(QStringLiteral("S"));
            f.CT_Client_ID->setText(QStringLiteral("1001"));
            f.CT_Client_IDEnter();
            f.CT_Mode->setCurrentIndex(f.CT_Mode->findText(QStringLiteral("挂帐")));
            f.CT_ISBN->setText(QStringLiteral("9787000000001"));
            f.CT_ISBNKeyPress();
            setCell(f.LinesModel(), 0, QStringLiteral("book_num"), 3);
            setCell(f.LinesModel(), 0, QStringLiteral("lib_no"), 2);
            Reopened r;
            r.window.reset(&f);
            save(r);
            (void)r.window.release();
        }
        deleteWarehouseTwo();
        return openSale();
    }
    Reopened openSale() {
        auto* f = new orders::TBookSellForm(QStringLiteral("S"));
        f->OpenSavedOrder(orderNo("wq_sell", "S"), QStringLiteral("update"), {});
        Reopened r;
        find(r, f, &f->TQ_BookSInfo, f->BTN_MDel);
        return r;
    }
    Reopened till() {
        {
            retail::TBookSaleForm f(QStringLiteral("S"));
            f.CT_ISBN->setText(QStringLiteral("9787000000001"));
            f.CT_ISBNKeyPress();
            f.TQ_BookSInfo.setValue(QStringLiteral("book_num"), 3);
            f.TQ_BookSInfo.setValue(QStringLiteral("lib_no"), 2);
            f.TQ_BookSInfo.post();
            Reopened r;
            r.window.reset(&f);
            save(r);
            (void)r.window.release();
        }
        deleteWarehouseTwo();
        return openTill();
    }
    Reopened openTill() {
        auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
        f->OpenSavedSale(store_, orderNo("wq_sell", "S"), QStringLiteral("update"));
        Reopened r;
        find(r, f, &f->TQ_BookSInfo, f->Btn_Dmemo);
        r.reopenedSale = true;
        return r;
    }
    Reopened purchase() { return purchaseFamily<orders::TBookInForm>("I"); }
    Reopened transfer() { return purchaseFamily<orders::TBookInForm>("L"); }
    Reopened openPurchase() { return openPurchase<orders::TBookInForm>("I"); }
    Reopened openTransfer() { return openPurchase<orders::TBookInForm>("L"); }

    void deleteWarehouseTwo() {
        ASSERT_EQ(rowsOfTwo(), 1) << "the order did not book into warehouse 2: "
                                  << prompts->texts().join(u'|').toStdString();
        masterdata::StoresAndWarehouses(WQdb()).DeleteLib(store_, 2);
        ASSERT_EQ(rowsOfTwo(), 0);
        prompts->clear();
    }
    QString orderNo(const char* table, const char* kind) {
        return WQdb()
            .scalar(QStringLiteral("select max(order_no) from %1 where store_no=:s and ctype=:k")
                        .arg(QLatin1String(table)),
                    {{"s", store_}, {"k", QLatin1String(kind)}})
            .toString()
            .trimmed();
    }
    // The stored line as warehouse/quantity.
    QString stored(const char* lineTable, const char* libField) {
        return WQdb()
            .scalar(QStringLiteral("select cast(%1 as varchar(5))||'/'||book_num from %2")
                        .arg(QLatin1String(libField), QLatin1String(lineTable)))
            .toString();
    }
    // Every stored line as warehouse/quantity, in line order.
    QStringList storedLines(const char* lineTable, const char* libField) {
        QStringList lines;
        db::Query q = WQdb().exec(QStringLiteral("select %1,book_num from %2 order by seq_no")
                                      .arg(QLatin1String(libField), QLatin1String(lineTable)));
        while (q.next())
            lines << q.value(0).toString().trimmed() + u'/' + q.value(1).toString().trimmed();
        return lines;
    }
    // Book 1 scanned again into the window's code box as a scanner sends it, the question whether to
    // take it once more answered Yes; what the program's boxes said.
    QStringList scanAgain(Reopened& r) {
        test::ProgramBoxes own;
        test::ModalBoxes boxes({[](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
        test::ShowActive(r.window.get());
        EXPECT_TRUE(test::HasKeyboardSoon(r.window.get()));
        auto* code = r.window->findChild<QLineEdit*>(QStringLiteral("CT_ISBN"));
        EXPECT_NE(code, nullptr);
        if (!code)
            return {};
        code->setFocus();
        test::PressKeys("9787000000001");
        test::PressKey(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.lines->recordCount() == 2; })) << "no line was added";
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
        QCoreApplication::processEvents();
        return boxes.texts();
    }
    // Nothing saved: book 1's 50 copies in warehouse 1, warehouse 2 there again.
    void clearSaved() {
        for (const char* sql : {"delete from wq_loading", "delete from wq_loadmemo", "delete from wq_sell",
                                "delete from wq_sellmemo", "delete from wq_libup where lib_no<>1",
                                "update wq_libup set lib=50"})
            WQdb().execSql(QLatin1String(sql));
        WQdb().execSql(
            "update or insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'2号仓',:s,'') "
            "matching(store_no,id)",
            {{"s", store_}});
    }
    int rowsOfTwo() {
        return WQdb()
            .scalar("select count(*) from wq_libup where store_no=:s and lib_no=2", {{"s", store_}})
            .toInt();
    }
    int stock(int lib) {
        return WQdb()
            .scalar("select lib from wq_libup where store_no=:s and book_id=1 and lib_no=:l",
                    {{"s", store_}, {"l", lib}})
            .toInt();
    }

    // The cell typed into as the keyboard sends it, with the program's own boxes answered by Enter;
    // what they said.
    QStringList typeInto(Reopened& r, const QString& field, const char* text, int row = 0) {
        test::ProgramBoxes own;
        test::ModalBoxes boxes({[](QMessageBox&) { test::PressKey(Qt::Key_Return); }});
        test::ShowActive(r.window.get());
        EXPECT_TRUE(test::HasKeyboardSoon(r.window.get()));
        r.grid->setFocus();
        r.grid->setCurrentIndex(r.cell(field, row));
        test::PressKeys(text);
        test::PressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
        QCoreApplication::processEvents();
        return boxes.texts();
    }

protected:
    QString store_;
};

using F = DeletedWarehouseTest;

struct Family {
    const char* window;
    Reopened (F::*reopen)(); // stores the order, deletes warehouse 2, reopens the order
    Reopened (F::*open)();   // reopens it again
    bool discountTyped;      // the discount is typed over (the till's follows the member)
    const char* lineTable;
    const char* libField; // the field naming warehouse 2
    int target;           // the warehouse of the store the line is moved to
    int targetStock;      // book 1's stock there after the move (50 to begin with in warehouse 1)
    int perCopy;          // what a copy of a line in target does to its stock there
};

const Family kFamilies[] = {
    {"进货单", &F::purchase, &F::openPurchase, true, "wq_loadmemo", "lib_no", 1, 53, +1},
    {"转仓单", &F::transfer, &F::openTransfer, true, "wq_loadmemo", "tempnumber", 3, -3, -1},
    {"批销单", &F::sale, &F::openSale, true, "wq_sellmemo", "lib_no", 1, 47, -1},
    {"零售", &F::till, &F::openTill, false, "wq_sellmemo", "lib_no", 1, 47, -1},
};

const QString kQuantityRefused = QStringLiteral(
    "仓号不存在：2，不能改这一行的数量。请把增减的数量另起一行，填本店的仓号；给这一行改填本店的仓号，则整"
    "行的数量都记入那个仓。");

} // namespace

// Unchanged, or with its discount typed over (no stock moves), the order saves as it stands; its line
// stays in warehouse 2 and no stock row of 2 comes back.
TEST_F(DeletedWarehouseTest, AnOrderInADeletedWarehouseSavesUnchangedAndWithChangesThatMoveNoStock) {
    for (const Family& fam : kFamilies) {
        for (const bool discount : {false, true}) {
            if (discount && !fam.discountTyped)
                continue;
            SCOPED_TRACE(std::string(fam.window) + (discount ? " discount" : " unchanged"));
            clearSaved();
            Reopened r = (this->*fam.reopen)();
            if (!r.grid)
                return;
            if (discount) {
                EXPECT_TRUE(typeInto(r, QStringLiteral("discount"), "0.5").isEmpty());
            }
            save(r);
            EXPECT_FALSE(prompts->texts().join(u'|').contains(u"不存在"))
                << prompts->texts().join(u'|').toStdString();
            EXPECT_EQ(stored(fam.lineTable, fam.libField), QStringLiteral("2/3"));
            if (discount) {
                EXPECT_EQ(
                    WQdb()
                        .scalar(QStringLiteral("select discount from %1").arg(QLatin1String(fam.lineTable)))
                        .toDouble(),
                    0.5);
            }
            EXPECT_EQ(rowsOfTwo(), 0) << "a stock row of the deleted warehouse came back";
        }
    }
}

// A quantity typed over the line would move copies in warehouse 2: refused at the cell with the way
// out, and nothing of it saved; deleting the line would too: refused. Given a warehouse of the store,
// the line books its copies there, and warehouse 2 gets no stock row back.
TEST_F(DeletedWarehouseTest, AQuantityOrADeletionIsRefusedWithTheWayOutAndAMovedLineBooksOnlyWhereItGoes) {
    for (const Family& fam : kFamilies) {
        SCOPED_TRACE(fam.window);
        clearSaved();
        Reopened r = (this->*fam.reopen)();
        if (!r.grid)
            return;
        EXPECT_EQ(typeInto(r, QStringLiteral("book_num"), "4"), QStringList{kQuantityRefused});
        save(r);
        EXPECT_EQ(stored(fam.lineTable, fam.libField), QStringLiteral("2/3"));
        EXPECT_EQ(rowsOfTwo(), 0) << "a stock row of the deleted warehouse came back";
        r = (this->*fam.open)(); // the saved order shows no more after its save
        if (!r.grid)
            return;

        prompts->clear();
        prompts->answer(ui::Answer::Yes); // 真的要删除这条书目信息吗 (the till asks nothing)
        r.deleteLine->click();
        prompts->dropAnswers();
        EXPECT_TRUE(prompts->texts().contains(
            QStringLiteral("仓号不存在：2，不能删除这一行。请先给这一行填本店的仓号并保存。")))
            << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(r.lines->recordCount(), 1) << "the line was deleted";

        EXPECT_EQ(typeInto(r, QLatin1String(fam.libField), QByteArray::number(fam.target).constData()),
                  QStringList());
        EXPECT_EQ(r.value(QLatin1String(fam.libField)).toInt(), fam.target);
        prompts->clear();
        save(r);
        EXPECT_EQ(stored(fam.lineTable, fam.libField), QStringLiteral("%1/3").arg(fam.target))
            << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(stock(fam.target), fam.targetStock);
        EXPECT_EQ(rowsOfTwo(), 0) << "moving the line out brought a stock row of the deleted warehouse back";
    }
}

// With one warehouse left the 仓号 column is closed, yet a line still in the deleted warehouse can
// be given the one left, the way out its refusals name; a line of the store's warehouse stays closed.
TEST_F(DeletedWarehouseTest, WithOneWarehouseLeftALineInTheDeletedOneCanStillBeMoved) {
    for (const Family& fam : kFamilies) {
        if (std::string_view(fam.libField) != "lib_no")
            continue; // a transfer always has two warehouses to name
        SCOPED_TRACE(fam.window);
        clearSaved();
        core::G().Gi_LibCnt = 3;
        (void)(this->*fam.reopen)();
        WQdb().execSql("delete from wq_lib_info where store_no=:s and id=3", {{"s", store_}});
        core::G().Gi_LibCnt = 1; // as the next login counts them
        Reopened r = (this->*fam.open)();
        if (!r.grid)
            return;
        EXPECT_TRUE(r.model->flags(r.cell(QStringLiteral("lib_no"))) & Qt::ItemIsEditable);
        EXPECT_EQ(typeInto(r, QStringLiteral("lib_no"), "1"), QStringList());
        EXPECT_EQ(r.value(QStringLiteral("lib_no")).toInt(), 1);
        EXPECT_FALSE(r.model->flags(r.cell(QStringLiteral("lib_no"))) & Qt::ItemIsEditable)
            << "a line of the store's one warehouse is open to another";
        prompts->clear();
        save(r);
        EXPECT_EQ(stored(fam.lineTable, "lib_no"), QStringLiteral("1/3"))
            << prompts->texts().join(u'|').toStdString();
        EXPECT_EQ(stock(1), fam.targetStock);
        EXPECT_EQ(rowsOfTwo(), 0);
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(3,'3号仓',:s,'')",
                       {{"s", store_}});
    }
}

// A line of 3 in the deleted warehouse corrected to 4 each way the refusal names, walked with keys.
// The difference as a new line in a warehouse of the store books the one copy more there and leaves
// the stored line as it was; the line moved there with its new quantity books all 4 there. Each
// figure is the hand sum: 50 in warehouse 1 to begin with (a transfer's 3 already moved in), the
// target's figure before, and what a copy does there.
TEST_F(DeletedWarehouseTest, AQuantityCorrectedEitherWayTheRefusalNamesBooksWhatItSays) {
    for (const Family& fam : kFamilies) {
        for (const bool difference : {true, false}) {
            SCOPED_TRACE(std::string(fam.window) + (difference ? " difference line" : " line moved"));
            clearSaved();
            Reopened r = (this->*fam.reopen)();
            if (!r.grid)
                return;
            const int target = stock(fam.target), intoOne = stock(1);
            const bool transfer = std::string_view(fam.libField) == "tempnumber";
            const QByteArray targetText = QByteArray::number(fam.target);
            EXPECT_EQ(typeInto(r, QStringLiteral("book_num"), "4"), QStringList{kQuantityRefused});
            int copies = 4;
            if (difference) {
                // The till puts a copy more of a book on its line, not on one it cannot change: it
                // asks nothing and gives the copy a line of its own.
                EXPECT_EQ(scanAgain(r), r.reopenedSale
                                            ? QStringList()
                                            : QStringList{QStringLiteral("已选择了此种书目，再选吗？")});
                if (r.lines->recordCount() != 2)
                    return;
                EXPECT_EQ(typeInto(r, QLatin1String(fam.libField), targetText.constData(), 1), QStringList());
                EXPECT_EQ(typeInto(r, QStringLiteral("book_num"), "1", 1), QStringList());
                copies = 1;
            } else {
                EXPECT_EQ(typeInto(r, QLatin1String(fam.libField), targetText.constData()), QStringList());
                EXPECT_EQ(typeInto(r, QStringLiteral("book_num"), "4"), QStringList());
            }
            prompts->clear();
            save(r);
            EXPECT_EQ(storedLines(fam.lineTable, fam.libField),
                      difference
                          ? (QStringList{QStringLiteral("2/3"), QStringLiteral("%1/1").arg(fam.target)})
                          : QStringList{QStringLiteral("%1/4").arg(fam.target)})
                << prompts->texts().join(u'|').toStdString();
            EXPECT_EQ(stock(fam.target), target + fam.perCopy * copies);
            if (transfer) {
                EXPECT_EQ(stock(1), intoOne + 1) << "warehouse 1 takes in one copy more";
            }
            EXPECT_EQ(rowsOfTwo(), 0) << "a stock row of the deleted warehouse came back";
        }
    }
}
