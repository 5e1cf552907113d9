// The totals rows of both order windows at 1024×768: every caption and figure fully shown with the
// figures of a large order, in a child window of the main window's size at its default size.
#include "core/RunState.h"
#include "db/Connection.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class OrderTotalsLayoutTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        const QString s = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        db::Connection& db = core::MainDb();
        db.execSql("insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                   "discount,in_discount,busi_class,self_class,pack,cover) values(:s,101,'9787000000001','',"
                   "'中国大百科全书','','人民',12345.67,7407.40,0.75,0.6,'图书','',10,0)",
                   {{"s", s}});
        db.execSql("insert into wq_libup(store_no,book_id,lib_no,lib) values(:s,101,1,123456)", {{"s", s}});
    }

    // Lays the window out as the main window shows it, its figures set, and checks every label of
    // its totals row against the room it got.
    static void expectTotalsFit(QWidget* form, const std::function<void()>& fill) {
        QMdiArea area; // the main window's client area at 1024×768, below menu and toolbar
        area.resize(1024, 680);
        area.show();
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->show();
        fill();
        QCoreApplication::processEvents();
        auto* panel = form->findChild<QWidget*>(QStringLiteral("TotalsPanel"));
        ASSERT_TRUE(panel);
        EXPECT_LE(sub->geometry().right(), area.width()) << "the window fits the screen at its default size";
        EXPECT_LE(panel->geometry().right(), form->width());
        int checked = 0;
        for (QLabel* l : panel->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(panel) || l->text().isEmpty())
                continue;
            ++checked;
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString() << " is cut";
            EXPECT_LE(l->geometry().right(), panel->width()) << l->text().toStdString();
        }
        EXPECT_GE(checked, 12);
        area.removeSubWindow(form);
    }
};

TEST_F(OrderTotalsLayoutTest, SalesOrderShowsEveryFigure) {
    auto* f = new orders::TBookSellForm(QStringLiteral("S"));
    expectTotalsFit(f, [f] {
        f->CT_ISBN->setText("9787000000001");
        f->CT_ISBNKeyPress();
        auto* m = f->LinesModel();
        ASSERT_TRUE(m->setData(m->index(0, m->columnOfField("book_num")), 100));
        ASSERT_EQ(f->ST_MoneyM->text(), "1234567.00");
        f->Et_OtherFee->setText("100");
        f->SetMoneyNoDisp(); // 应结款 shows
        f->ST_MoneyNo_Sum->setText("1,234,567.89");
    });
    delete f;
}

TEST_F(OrderTotalsLayoutTest, PurchaseOrderShowsEveryFigure) {
    auto* f = new orders::TBookInForm(QStringLiteral("I"));
    expectTotalsFit(f, [f] {
        f->CT_ISBN->setText("9787000000001");
        f->CT_ISBNKeyPress();
        auto* m = f->LinesModel();
        ASSERT_TRUE(m->setData(m->index(0, m->columnOfField("book_num")), 100));
        ASSERT_EQ(f->ST_MoneyM->text(), "1,234,567.00");
        f->Et_OtherFee->setText("100");
        f->SetMoneyNoDisp(); // 应结款 shows
    });
    delete f;
}

} // namespace
