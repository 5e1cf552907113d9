// The keys that close the box refusing a figure typed into a grid's cell, in the windows whose
// refusals are of each kind: the rental counter's (a plain message), the temporary orders' and a
// purchase order's (told as a line message, a scanner's Enter leaves it open). Sent as the keyboard
// sends them, to the window that has the keyboard.
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "orders/BookInForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookRentForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>

namespace {

// A window shown with the keyboard and one line in it, and the cell a refused figure is typed into.
struct Scene {
    std::unique_ptr<QWidget> window;
    QLineEdit* codeBox = nullptr;
    QTableView* grid = nullptr;
    int column = -1;
    std::function<QString()> held; // what the line holds in that cell
};

class RefusalKeysTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        store_ = core::G().Gs_StoreNo;
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                       "discount,in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) "
                       "values(:s,1,'9787000000001','','红岩','','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                       {{"s", store_}});
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,1,50,'A1')",
            {{"s", store_}});
        WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,2,'二号仓','')",
                       {{"s", store_}});
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,ibdiscount,tot_money,sts) "
                       "values(:s,7,'P','人民社','',0.6,0,'0')",
                       {{"s", store_}});
        test::AddShopMember(WQdb(), store_);
        core::SetConfigValue(QStringLiteral("BOOKDAYRENT"), QStringLiteral("0.5"));
    }

    // The window shown with the keyboard in the box named, the text typed there with its Enter.
    static void showAndType(QWidget* window, QLineEdit* box, const char* text) {
        window->setAttribute(Qt::WA_DeleteOnClose, false); // a close the test did not want is seen
        test::ShowActive(window);
        ASSERT_TRUE(test::HasKeyboardSoon(window));
        box->setFocus();
        test::TypeAndEnter(text);
    }

public:
    // A loan of the book for member M070; the cell is its warehouse (仓号).
    Scene rentalCounter() {
        core::G().Gi_LibCnt = 2; // the warehouse is chosen per line where the store has more than one
        auto* f = new retail::TBookRentForm;
        Scene s;
        s.window.reset(f);
        showAndType(f, f->Et_MemberNo, "M070");
        f->CT_ISBN->setFocus();
        test::TypeAndEnter("9787000000001");
        s.codeBox = f->CT_ISBN;
        s.grid = f->DBGrid1View;
        s.column = 5;
        s.held = [f] { return f->Lines.empty() ? QString() : QString::number(f->Lines[0].lib_no); };
        return s;
    }
    // A line of the book; the cell is its discount.
    template <class Form> static Scene discountOf(Form* f, db::Dataset& lines) {
        Scene s;
        s.window.reset(f);
        f->cbx_jump->setChecked(false); // the code box keeps the keyboard, as when scanning on
        showAndType(f, f->CT_ISBN, "9787000000001");
        s.codeBox = f->CT_ISBN;
        s.grid = f->Grid;
        auto* model = qobject_cast<db::DatasetModel*>(f->Grid->model());
        s.column = model ? model->columnOfField(QStringLiteral("discount")) : -1;
        s.held = [&lines] {
            return lines.isEmpty()
                       ? QString()
                       : QString::number(lines.valueAt(0, lines.fieldIndex("discount")).toDouble());
        };
        return s;
    }
    Scene temporaryOrders() {
        auto* f = new orders::TFM_ClassOrder;
        return discountOf(f, f->TQ_ClassOrder);
    }
    Scene purchase() {
        auto* f = new orders::TBookInForm(QStringLiteral("I"));
        f->CT_Client_ID->setText(QStringLiteral("7"));
        f->CT_Client_IDEnter();
        return discountOf(f, f->TQ_BookInInfo);
    }

protected:
    QString store_;
};

} // namespace

// A refused figure typed into a cell and left with Enter gives one box, which closes on Y and on Esc,
// and on Enter where no scanner's Enter must leave it open. The key it closed on stays with it: held
// a moment (its repeats) and let go once the window has the keyboard again, it neither starts an edit
// of the cell, nor moves the cursor off it, nor closes the window; the line keeps what it held, and
// the correction typed next (no click) is taken into the cell, with no further box.
TEST_F(RefusalKeysTest, ARefusalClosesOnYAndEscAndItsKeyReachesNoCell) {
    using F = RefusalKeysTest;
    const struct {
        Scene (F::*make)();
        const char* typed;
        const char* refusal;
        const char* correction;
        bool enterCloses;
    } windows[] = {
        {&F::rentalCounter, "9", "仓号不存在：9", "2", true},
        {&F::temporaryOrders, "1.5", "折扣不能大于1", "0.5", false},
        {&F::purchase, "1.5", "折扣不能大于1", "0.5", false},
    };
    for (const auto& c : windows) {
        for (const Qt::Key key : {Qt::Key_Y, Qt::Key_Escape, Qt::Key_Return}) {
            Scene s = (this->*c.make)();
            SCOPED_TRACE(s.window->windowTitle().toStdString() + " closed with " +
                         QKeySequence(key).toString().toStdString());
            if (HasFatalFailure())
                return;
            ASSERT_GE(s.column, 0);
            const QString held = s.held();
            ASSERT_FALSE(held.isEmpty()) << "no line";
            const QModelIndex cell = s.grid->model()->index(0, s.column);
            bool closed = false;
            QString heldAfterRefusal;
            QWidget* focusBefore = nullptr;
            QWidget* focusAfter = nullptr;
            QModelIndex currentBefore, currentAfter;
            QStringList told;
            {
                test::ProgramBoxes boxes;
                test::ModalBoxes answer({[&](QMessageBox& box) {
                                             test::ReleaseKey(Qt::Key_Return); // the figure's Enter
                                             test::PressKeyDown(key);
                                             closed = !box.isVisible();
                                             if (!closed) {
                                                 test::ReleaseKey(key);
                                                 test::PressKey(Qt::Key_Y);
                                             }
                                         },
                                         [](QMessageBox&) { test::PressKey(Qt::Key_Y); }});
                s.grid->setFocus();
                s.grid->setCurrentIndex(cell);
                test::PressKeys(c.typed);
                test::PressKeyDown(Qt::Key_Return); // let go once the refusal is up
                EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.texts().isEmpty(); })) << "no refusal";
                ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
                QCoreApplication::processEvents(); // what the refusal's box left queued comes now
                heldAfterRefusal = s.held();
                ASSERT_TRUE(test::HasKeyboardSoon(s.window.get()));
                focusBefore = QApplication::focusWidget();
                currentBefore = s.grid->currentIndex();
                if (closed) {
                    test::RepeatKey(key);
                    test::ReleaseKey(key);
                }
                focusAfter = QApplication::focusWidget();
                currentAfter = s.grid->currentIndex();
                test::PressKeys(c.correction);
                test::PressKey(Qt::Key_Return);
                QCoreApplication::processEvents();
                told = answer.texts();
            }
            EXPECT_EQ(closed, key != Qt::Key_Return || c.enterCloses);
            EXPECT_EQ(told, QStringList{QString::fromUtf8(c.refusal)}) << told.join(u'|').toStdString();
            EXPECT_EQ(heldAfterRefusal, held) << "the refused figure stayed in the line";
            EXPECT_TRUE(s.window->isVisible()) << "the key closed the window";
            EXPECT_EQ(focusAfter, focusBefore) << "the key moved the keyboard on";
            EXPECT_EQ(currentAfter, currentBefore) << "the key moved the grid's cursor";
            EXPECT_EQ(s.codeBox->text(), QString());
            EXPECT_EQ(s.held(), QString::fromLatin1(c.correction)) << "the correction was not taken";
        }
    }
}
