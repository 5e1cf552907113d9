// The pick list 请选择书目 as a scanner meets it: a title held in two warehouses opens it in the
// middle of scanning, at the till, the sales order window and the rental counter.
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "masterdata/BookSelForm.h"
#include "masterdata/BookWindows.h"
#include "orders/BookSellForm.h"
#include "retail/BookRentForm.h"
#include "retail/BookSaleForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs act once, inside the pick list's own event loop, as soon as the list has the keyboard.
class OnPickList {
public:
    explicit OnPickList(std::function<void(masterdata::TBookSelForm&)> act) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
            auto* list = qobject_cast<masterdata::TBookSelForm*>(QApplication::activeModalWidget());
            if (!list)
                return;
            timer_.stop();
            opened = true;
            EXPECT_TRUE(test::HasKeyboardSoon(list));
            QPointer<masterdata::TBookSelForm> kept = list;
            act(*list);
            if (kept && kept->isVisible())
                kept->reject();
        });
        timer_.start();
    }
    bool opened = false;

private:
    QTimer timer_;
};

// A receiving window: shown, its code box, and the books of its lines in order.
struct Receiver {
    std::unique_ptr<QWidget> window;
    QLineEdit* codeBox = nullptr;
    std::function<std::vector<int>()> books;
};

class PickListKeysTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        masterdata::InstallBookWindows();
        core::G().Gs_Operator = QStringLiteral("管理员");
        const QString store = core::G().Gs_StoreNo;
        WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no) values(2,'二号仓',:s)", {{"s", store}});
        for (int id : {1, 2})
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                "discount,in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) "
                "values(:s,:id,"
                ":isbn,'',:n,'','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                {{"s", store}, {"id", id}, {"isbn", QStringLiteral("978700000000%1").arg(id)}, {"n", id}});
        // Book 1 is held in both warehouses, book 2 in the first only.
        for (auto [book, lib] : {std::pair{1, 1}, {1, 2}, {2, 1}})
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,:l,9,'A1')",
                {{"s", store}, {"b", book}, {"l", lib}});
    }
    void TearDown() override {
        core::setOpener<core::BookPickListRequest>({});
        core::setOpener<core::BookCardRequest>({});
        test::DbTest::TearDown();
    }

    static std::vector<std::pair<QString, std::function<Receiver()>>> receivers() {
        auto books = [](const db::Dataset& lines) {
            std::vector<int> ids;
            for (int r = 0; r < lines.recordCount(); ++r)
                ids.push_back(lines.valueAt(r, lines.fieldIndex(QStringLiteral("book_id"))).toInt());
            return ids;
        };
        return {{QStringLiteral("零售单"),
                 [books] {
                     auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f, books] { return books(f->TQ_BookSInfo); }};
                 }},
                {QStringLiteral("批销单"),
                 [books] {
                     auto* f = new orders::TBookSellForm(QStringLiteral("S"));
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f, books] { return books(f->TQ_BookSInfo); }};
                 }},
                {QStringLiteral("租书"), [] {
                     auto* f = new retail::TBookRentForm;
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN, [f] {
                                         std::vector<int> ids;
                                         for (const auto& l : f->Lines)
                                             ids.push_back(l.book_id);
                                         return ids;
                                     }};
                 }}};
    }

    QScopedValueRollback<int> libCount_{core::G().Gi_LibCnt, 2};
    QScopedValueRollback<int> libNo_{core::G().Gi_LibNo, 1};
};

} // namespace

// The list opens with the keyboard on its rows; the next code scanned while it is open waits in the
// code box, and its Enter picks the current row. Enter in the code box then takes the waiting code
// as the next line.
TEST_F(PickListKeysTest, TheNextScanPicksAndWaitsForTheNextLine) {
    for (auto& [name, make] : receivers()) {
        SCOPED_TRACE(name.toStdString());
        Receiver r = make();
        test::ShowActive(r.window.get());
        ASSERT_TRUE(test::HasKeyboardSoon(r.window.get()));
        r.codeBox->setFocus();
        bool rowsHadKeyboard = false;
        bool closedByEnter = false;
        OnPickList pick([&](masterdata::TBookSelForm& list) {
            rowsHadKeyboard = QApplication::focusWidget() == list.DBGrid1;
            test::TypeAndEnter("9787000000002");
            closedByEnter = !list.isVisible();
        });
        test::TypeAndEnter("9787000000001");
        ASSERT_TRUE(pick.opened) << "no pick list";
        EXPECT_TRUE(rowsHadKeyboard);
        EXPECT_TRUE(closedByEnter) << "Enter picked nothing";
        EXPECT_EQ(r.books(), std::vector<int>{1});
        EXPECT_EQ(r.codeBox->text(), QStringLiteral("9787000000002")) << "the scan was lost";
        ASSERT_TRUE(test::HasKeyboardSoon(r.window.get()));
        r.codeBox->setFocus();
        test::PressKey(Qt::Key_Return);
        EXPECT_EQ(r.books(), (std::vector<int>{1, 2}));
    }
}
