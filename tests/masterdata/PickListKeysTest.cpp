// The pick list 请选择书目 as a scanner meets it: a title held in two warehouses opens it in the
// middle of scanning, at the till, the sales order window and the rental counter.
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "masterdata/BookSelForm.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "retail/BookRentForm.h"
#include "retail/BookSaleForm.h"
#include "stock/CheckForm.h"
#include "stock/LibAlertForm.h"
#include "support/DbFixture.h"
#include "support/ModalBoxes.h"
#include "support/ModalDriver.h"
#include "support/WindowKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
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
        for (int id : {1, 2, 3, 4})
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                "discount,in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) "
                "values(:s,:id,"
                ":isbn,'',:n,'','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                {{"s", store}, {"id", id}, {"isbn", QStringLiteral("978700000000%1").arg(id)}, {"n", id}});
        // A periodical, found by its ISSN under the barcode on its cover (977…).
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) values(:s,5,'03178471','',"
            "'期刊','','人民',20,12,1,0.6,1,1,'图书','',0,0)",
            {{"s", store}});
        // Books 1 and 5 are held in both warehouses, books 2 to 4 in the first only.
        for (auto [book, lib] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}})
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,:l,9,'A1')",
                {{"s", store}, {"b", book}, {"l", lib}});
    }
    void TearDown() override {
        core::setOpener<core::BookPickListRequest>({});
        core::setOpener<core::BookCardRequest>({});
        test::DbTest::TearDown();
    }

    static std::vector<int> booksOf(const db::Dataset& lines) {
        std::vector<int> ids;
        for (int r = 0; r < lines.recordCount(); ++r)
            ids.push_back(lines.valueAt(r, lines.fieldIndex(QStringLiteral("book_id"))).toInt());
        return ids;
    }
    // The order windows, their 跳转 unticked: the code box keeps the keyboard, as when scanning on.
    static std::vector<std::pair<QString, std::function<Receiver()>>> orderWindows() {
        return {{QStringLiteral("批销单"),
                 [] {
                     auto* f = new orders::TBookSellForm(QStringLiteral("S"));
                     f->cbx_jump->setChecked(false);
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f] { return booksOf(f->TQ_BookSInfo); }};
                 }},
                {QStringLiteral("进货单"), [] {
                     auto* f = new orders::TBookInForm(QStringLiteral("I"));
                     f->cbx_jump->setChecked(false);
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f] { return booksOf(f->TQ_BookInInfo); }};
                 }}};
    }
    static std::vector<std::pair<QString, std::function<Receiver()>>> receivers() {
        auto books = [](const db::Dataset& lines) { return booksOf(lines); };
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

    // The stock windows and the temporary orders: each takes a line per code and keeps the keyboard in
    // its code box (跳转 unticked).
    static std::vector<std::pair<QString, std::function<Receiver()>>> otherCodeBoxes() {
        return {{QStringLiteral("盘点"),
                 [] {
                     auto* f = new stock::TCheckForm;
                     return Receiver{std::unique_ptr<QWidget>(f), f->findChild<QLineEdit*>("CT_ISBN"),
                                     [f] { return booksOf(f->TQ_Check); }};
                 }},
                {QStringLiteral("库存报警"),
                 [] {
                     auto* f = new stock::TLibAlertForm;
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f] { return booksOf(f->TQ_LibAlertSet); }};
                 }},
                {QStringLiteral("临时单据处理"), [] {
                     auto* f = new orders::TFM_ClassOrder;
                     f->cbx_jump->setChecked(false);
                     return Receiver{std::unique_ptr<QWidget>(f), f->CT_ISBN,
                                     [f] { return booksOf(f->TQ_ClassOrder); }};
                 }}};
    }

    QScopedValueRollback<int> libCount_{core::G().Gi_LibCnt, 2};
    QScopedValueRollback<int> libNo_{core::G().Gi_LibNo, 1};
};

} // namespace

// The list opens with the keyboard on its rows; the next code scanned while it is open goes to the
// code box, and its Enter picks the current row, closes the list and takes the code as the next line.
// A periodical's barcode the lookup turned into its ISSN is not left in the box for the next code.
TEST_F(PickListKeysTest, TheNextScanPicksAndWaitsForTheNextLine) {
    const struct {
        const char* code;
        int book;
    } firsts[] = {{"9787000000001", 1}, {"9770317847001", 5}};
    for (auto& [name, make] : receivers())
        for (const auto& first : firsts) {
            SCOPED_TRACE(name.toStdString() + " " + first.code);
            const QScopedValueRollback<QString> issn(core::G().USE13ISSNCOV8, QStringLiteral("1"));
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
            test::TypeAndEnter(first.code);
            ASSERT_TRUE(pick.opened) << "no pick list";
            EXPECT_TRUE(rowsHadKeyboard);
            EXPECT_TRUE(closedByEnter) << "Enter picked nothing";
            EXPECT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 2; })) << "the scan was lost";
            EXPECT_EQ(r.books(), (std::vector<int>{first.book, 2}));
            EXPECT_EQ(r.codeBox->text(), QString());
        }
}

// Three titles scanned back to back into an order window, the first held in two warehouses: the list
// opens for it, and the second code's Enter picks its current row, closes the list and takes that
// code as the next line; the third is a line of its own. After a pick by the clerk the list stays
// open, and the scan's Enter then picks nothing more. One code is one line. A title scanned again
// asks whether to take it again, and the next scan neither answers that nor is lost.
TEST_F(PickListKeysTest, ThreeScansBackToBackAreThreeLinesInTheOrderWindows) {
    // As an installation has it: a pick does not close the list by itself.
    const QScopedValueRollback<QString> enterBack(core::G().USEENTERDIRECTBACK, QStringLiteral("0"));
    for (auto& [name, make] : orderWindows()) {
        for (const bool clerkPicks : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (clerkPicks ? " after the clerk's pick" : " back to back"));
            Receiver r = make();
            test::ShowActive(r.window.get());
            ASSERT_TRUE(test::HasKeyboardSoon(r.window.get()));
            r.codeBox->setFocus();
            bool openAfterPick = false;
            OnPickList pick([&](masterdata::TBookSelForm& list) {
                if (clerkPicks) {
                    test::PressKey(Qt::Key_Return);
                    openAfterPick = list.isVisible();
                }
                test::TypeAndEnter("9787000000002");
            });
            test::TypeAndEnter("9787000000001");
            ASSERT_TRUE(pick.opened) << "no pick list";
            if (clerkPicks) {
                EXPECT_TRUE(openAfterPick) << "the list closed after a pick";
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 2; })) << "the second code was lost";
            test::TypeAndEnter("9787000000003");
            EXPECT_EQ(r.books(), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(r.codeBox->text(), QString());

            // Book 3 again: the question takes no scanner's Enter; N keeps the lines, and the code
            // scanned into it is the next line.
            bool openAfterEnter = false;
            QStringList asked;
            {
                auto scripted = ui::setPromptService(nullptr); // the program's own boxes
                test::ModalBoxes boxes({[&](QMessageBox& box) {
                    test::TypeAndEnter("9787000000004");
                    openAfterEnter = box.isVisible();
                    test::PressKey(Qt::Key_N);
                }});
                test::TypeAndEnter("9787000000003");
                EXPECT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 4; })) << "the scan was lost";
                asked = boxes.texts();
                ui::setPromptService(std::move(scripted));
            }
            EXPECT_EQ(asked, QStringList{QStringLiteral("已选择了此种书目，再选吗？")});
            EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
            EXPECT_EQ(r.books(), (std::vector<int>{1, 2, 3, 4}));
            EXPECT_FALSE(r.codeBox->text().contains(QStringLiteral("9787000000004"))) << "the code stayed";
        }
    }
}

// The same three codes back to back in the other windows with a code box: the second, scanned while
// the list is open for the first, is looked up once the list has closed instead of being glued to
// the first code and lost; the third is a lookup of its own. One code, one line, the box empty after.
// 盘点 hands the keyboard to the new line's 盘点数: a code scanned there is no count but the next
// line, and the line keeps its count.
TEST_F(PickListKeysTest, ThreeScansBackToBackAreThreeLookupsInTheOtherCodeBoxes) {
    for (auto& [name, make] : otherCodeBoxes()) {
        SCOPED_TRACE(name.toStdString());
        Receiver r = make();
        ASSERT_NE(r.codeBox, nullptr);
        test::ShowActive(r.window.get());
        ASSERT_TRUE(test::HasKeyboardSoon(r.window.get()));
        r.codeBox->setFocus();
        OnPickList pick([&](masterdata::TBookSelForm&) { test::TypeAndEnter("9787000000002"); });
        test::TypeAndEnter("9787000000001");
        ASSERT_TRUE(pick.opened) << "no pick list";
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 2; })) << "the second code was lost";
        EXPECT_EQ(r.books(), (std::vector<int>{1, 2}));
        EXPECT_EQ(r.codeBox->text(), QString());
        if (auto* check = qobject_cast<stock::TCheckForm*>(r.window.get())) {
            auto* grid = check->findChild<QTableView*>("Grid");
            ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }))
                << "the count did not take the keys";
            ASSERT_EQ(check->TQ_Check.currentRow(), 1);
        }
        const qsizetype told = prompts->texts().size();
        test::TypeAndEnter("9787000000003");
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 3; })) << "the third code was lost";
        EXPECT_EQ(r.books(), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(r.codeBox->text(), QString());
        EXPECT_EQ(prompts->texts().mid(told), QStringList());
        if (auto* check = qobject_cast<stock::TCheckForm*>(r.window.get())) {
            const db::Dataset& counts = check->TQ_Check;
            EXPECT_EQ(counts.valueAt(1, counts.fieldIndex(QStringLiteral("LIB_LOW"))).toInt(), 9)
                << "the count took the code";
        }
    }
}

// The code that ends the list is looked up once the list has closed, before the window manager gave
// the keyboard back to the window (no window has it then): the lookup's questions, a title already
// among the lines or a code the library lacks, are still the window's. The next scan answers neither
// and is the next line once it is answered No; no other line is added, no book card opened.
TEST_F(PickListKeysTest, TheLookupAfterTheListAsksAsItsWindow) {
    const struct {
        const char* code;
        const char* question;
    } cases[] = {{"9787000000002", "已选择了此种书目，再选吗？"},
                 {"9787999999999", "此书资料库里没有，增加资料吗？"}};
    for (auto& [name, make] : orderWindows()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(name.toStdString() + " " + c.question);
            Receiver r = make();
            test::ShowActive(r.window.get());
            ASSERT_TRUE(test::HasKeyboardSoon(r.window.get()));
            r.codeBox->setFocus();
            test::TypeAndEnter("9787000000002");
            ASSERT_EQ(r.books(), std::vector<int>{2});
            bool openAfterEnter = false;
            QStringList asked;
            {
                auto scripted = ui::setPromptService(nullptr); // the program's own boxes
                test::ModalBoxes boxes({[&](QMessageBox& box) {
                    test::TypeAndEnter("9787000000003");
                    openAfterEnter = box.isVisible();
                    test::PressKey(Qt::Key_N);
                }});
                OnPickList pick([&](masterdata::TBookSelForm&) { test::TypeAndEnter(c.code); });
                test::TypeAndEnter("9787000000001");
                EXPECT_TRUE(pick.opened) << "no pick list";
                EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.actsLeft() == 0; }));
                asked = boxes.texts();
                ui::setPromptService(std::move(scripted));
            }
            EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.question)});
            EXPECT_TRUE(openAfterEnter) << "the scanner's Enter answered the question";
            EXPECT_TRUE(QTest::qWaitFor([&] { return r.books().size() == 3; })) << "the scan was lost";
            EXPECT_EQ(r.books(), (std::vector<int>{2, 1, 3}));
            EXPECT_FALSE(r.codeBox->text().contains(QStringLiteral("9787000000003"))) << "the code stayed";
            EXPECT_EQ(test::TheOpenWindow<masterdata::TBooksForm>(), nullptr) << "a book card opened";
        }
    }
}
