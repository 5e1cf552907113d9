// What a scanner's keys do in a grid of a window a scanner types into: the keys go to the window that
// has the keyboard, as a scanner sends them.
#include "ui/ScannerKeys.h"
#include "support/ModalBoxes.h"
#include "support/WindowKeys.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(ScannedCode, TheShapesOfBookAndPeriodicalCodes) {
    const struct {
        const char* text;
        bool code;
    } cases[] = {{"9787020024759", true},
                 {"7536600011", true},
                 {"754420559X", true},
                 {"0317847X", true},
                 {"12345678", true},
                 {"036000291452", true},
                 {"977031784700103", true},
                 {"978702002475900003", true},
                 {"1234567", false},
                 {"97870200247", false},
                 {"978702002475", true},
                 {"97870200247590", false},
                 {"978702002475X", false},
                 {"X754420559", false},
                 {"12.5", false},
                 {"-999999", false},
                 {"", false},
                 {"9787 020024759", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::IsScannedCode(QString::fromLatin1(c.text)), c.code) << c.text;
}

namespace {

// A window with a code box whose Enter looks the code up (and empties the box) and a grid of two
// lines of two cells: 数量, which takes typing, and a fixed ISBN.
struct Window {
    QWidget window;
    QLineEdit* codeBox = new QLineEdit(&window);
    QTableView* grid = new QTableView(&window);
    QStandardItemModel model{2, 2};
    QStringList lookedUp;
    explicit Window(bool scanner) {
        auto* v = new QVBoxLayout(&window);
        v->addWidget(codeBox);
        v->addWidget(grid);
        for (int row : {0, 1}) {
            model.setItem(row, 0, new QStandardItem(QString::number(3 - row)));
            auto* isbn = new QStandardItem(QStringLiteral("978700000000%1").arg(row + 1));
            isbn->setEditable(false);
            model.setItem(row, 1, isbn);
        }
        grid->setModel(&model);
        grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
        QObject::connect(codeBox, &QLineEdit::returnPressed, codeBox, [this] {
            lookedUp << codeBox->text();
            codeBox->clear();
        });
        if (scanner)
            ui::SetScannerBox(&window, codeBox);
    }
    QString cell(int column) const { return model.item(0, column)->text(); }
};

} // namespace

// Typed into a cell of a scanner window's grid, a code is looked up in the window's code box as the
// next line and the cell keeps what it held, whether the cell takes typing or not; a number of another
// shape is the cell's. In a window that names no scanner box, and in a dialog over the scanner's
// window, the grid is left to its own ways.
TEST(ScannerGrid, ACodeTypedIntoTheGridIsTheNextLookupNeverACellsValue) {
    const struct {
        const char* typed;
        int column;
        bool scanner;
        const char* cell;     // what the cell holds after
        const char* lookedUp; // what the code box looked up, if anything
    } cases[] = {
        {"9787000000002", 0, true, "3", "9787000000002"},
        {"12345678", 0, true, "3", "12345678"},
        {"754420559X", 0, true, "3", "754420559X"},
        {"9787000000002", 1, true, "9787000000001", "9787000000002"},
        {"5", 0, true, "5", nullptr},
        {"1234567", 0, true, "1234567", nullptr},
        {"9787000000002", 0, false, "9787000000002", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " column " + std::to_string(c.column) +
                     (c.scanner ? " scanner" : " plain"));
        Window w(c.scanner);
        test::ShowActive(&w.window);
        ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.model.index(0, c.column));
        test::TypeAndEnter(c.typed);
        if (c.lookedUp) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lookedUp.isEmpty(); })) << "the code was lost";
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(w.cell(0), c.column == 0 ? QString::fromLatin1(c.cell) : QStringLiteral("3"));
        EXPECT_EQ(w.cell(1), c.column == 1 ? QString::fromLatin1(c.cell) : QStringLiteral("9787000000001"));
        EXPECT_EQ(w.lookedUp, c.lookedUp ? QStringList{QString::fromLatin1(c.lookedUp)} : QStringList());
        EXPECT_EQ(w.grid->currentIndex().row(), 0) << "the typing moved the current line";
        EXPECT_EQ(w.grid->indexWidget(w.grid->currentIndex()), nullptr) << "the cell's editor stayed open";
    }
    // The pick list's grid, a dialog the scanner's window owns, keeps its Enter.
    Window w(true);
    test::ShowActive(&w.window);
    ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
    QDialog pickList(&w.window);
    auto* rows = new QTableView(&pickList);
    QStandardItemModel listed(1, 1);
    rows->setModel(&listed);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bool enterReachedTheList = false;
    QObject::connect(rows, &QAbstractItemView::activated, [&] { enterReachedTheList = true; });
    test::ShowActive(&pickList);
    ASSERT_TRUE(test::HasKeyboardSoon(&pickList));
    rows->setFocus();
    rows->setCurrentIndex(listed.index(0, 0));
    test::TypeAndEnter("9787000000002");
    QCoreApplication::processEvents();
    EXPECT_TRUE(enterReachedTheList);
    EXPECT_EQ(w.lookedUp, QStringList());
}

// A cell whose model says it takes codes (CellTakesCodeRole) keeps a code typed into it as its value,
// and nothing is looked up; in the line below, whose cell says nothing, the code is the next lookup.
TEST(ScannerGrid, ACellThatTakesCodesKeepsTheCodeTypedIntoIt) {
    Window w(true);
    w.model.item(0, 0)->setData(true, ui::CellTakesCodeRole);
    test::ShowActive(&w.window);
    ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model.index(0, 0));
    test::TypeAndEnter("9787000000002");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cell(0), QStringLiteral("9787000000002"));
    EXPECT_EQ(w.lookedUp, QStringList());
    w.grid->setCurrentIndex(w.model.index(1, 0));
    test::TypeAndEnter("9787000000003");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lookedUp.isEmpty(); })) << "the code was lost";
    EXPECT_EQ(w.lookedUp, QStringList{QStringLiteral("9787000000003")});
    EXPECT_EQ(w.model.item(1, 0)->text(), QStringLiteral("2"));
}

// A code waiting for the box is looked up there once it is free; once it is taken, what the clerk had
// begun to type in the box comes back, a code a lookup gave back there (declined, not found) does not.
TEST(ScannerGrid, AWaitingCodeTakenLeavesWhatWasBegunNotWhatWasGivenBack) {
    const struct {
        const char* held;
        bool givenBack;
        const char* after;
    } cases[] = {
        {"97870", false, "97870"}, {"9787000000001", true, ""}, {"9787000000001", false, "9787000000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + (c.givenBack ? " given back" : " typed"));
        Window w(true);
        test::ShowActive(&w.window);
        ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
        if (c.givenBack)
            ui::GiveCodeBack(w.codeBox, QLatin1String(c.held));
        else
            w.codeBox->setText(QLatin1String(c.held));
        ui::LookUpWhenFree(w.codeBox, QStringLiteral("9787000000002"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lookedUp.isEmpty(); })) << "the code was lost";
        EXPECT_EQ(w.lookedUp, QStringList{QStringLiteral("9787000000002")});
        EXPECT_EQ(w.codeBox->text(), QLatin1String(c.after));
    }
}

// A box whose Enter looks nothing up names its own lookup: a code typed into the grid is handed to it
// as scanned, the box's Enter is not pressed, and the keyboard stays in the grid.
TEST(ScannerGrid, ABoxWithItsOwnLookupIsHandedTheCode) {
    Window w(true);
    QStringList handed;
    ui::LookUpCodesWith(w.codeBox, [&](const QString& code) { handed << code; });
    test::ShowActive(&w.window);
    ASSERT_TRUE(test::HasKeyboardSoon(&w.window));
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model.index(0, 0));
    test::TypeAndEnter("9787000000002");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); })) << "the code was lost";
    EXPECT_EQ(handed, QStringList{QStringLiteral("9787000000002")});
    EXPECT_EQ(w.lookedUp, QStringList());
    EXPECT_EQ(w.cell(0), QStringLiteral("3"));
    EXPECT_TRUE(w.grid->hasFocus());
}
