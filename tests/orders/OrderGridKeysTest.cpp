// The lines grids of the order windows and the till, typed into as a clerk does: the keys go to the
// window that has the keyboard, a code is scanned into the code box, figures are typed into cells.
#include "core/RunState.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/FM_ClassOrder.h"
#include "orders/OrderFormParts.h"
#include "orders/SellLinesModel.h"
#include "retail/BookSaleForm.h"
#include "support/DbFixture.h"
#include "support/QtLog.h"
#include "support/WindowKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// One key as the keyboard sends it: to the window that has the keyboard.
void press(Qt::Key key) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key);
}
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        press(*c == '-' ? Qt::Key_Minus : Qt::Key(QTest::asciiToKey(*c)));
}

// The parts of an order window the keys reach.
struct OrderWindow {
    std::unique_ptr<QWidget> window;
    QTableView* grid = nullptr;
    db::DatasetModel* model = nullptr;
    QLineEdit* codeBox = nullptr;
    QCheckBox* jump = nullptr;
    // The order windows' own delegate: Enter keeps a refused cell open and moves on from a taken one.
    bool orderDelegate = true;

    template <class Form> static OrderWindow of(Form* f) {
        return {std::unique_ptr<QWidget>(f), f->Grid, qobject_cast<db::DatasetModel*>(f->Grid->model()),
                f->CT_ISBN, f->cbx_jump};
    }
    // The book and the ISBN of each line, in order.
    QStringList lines() const {
        const db::Dataset& d = *model->dataset();
        QStringList all;
        for (int r = 0; r < d.recordCount(); ++r)
            all << d.valueAt(r, d.fieldIndex(QStringLiteral("book_id"))).toString() + u':' +
                       d.valueAt(r, d.fieldIndex(QStringLiteral("isbn"))).toString().trimmed();
        return all;
    }
    int column(const char* field) const { return model->columnOfField(QLatin1String(field)); }
    QVariant value(const char* field) const { return model->dataset()->value(QLatin1String(field)); }
    QString currentField() const {
        const int field = model->fieldOfColumn(grid->currentIndex().column());
        return field < 0 ? QString() : model->dataset()->fieldName(field).toLower();
    }
};

class OrderGridKeysTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_Operator = QStringLiteral("管理员");
        const QString store = core::G().Gs_StoreNo;
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) values(:s,1,"
            "'9787000000001','','红楼梦','','人民',20,12,1,0.6,1,1,'图书','',0,0)",
            {{"s", store}});
        for (int id : {2, 3, 4})
            WQdb().execSql(
                "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,"
                "discount,in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) "
                "values(:s,:id,"
                ":isbn,'',:n,'','人民',20,12,1,0.6,1,1,'图书','',0,0)",
                {{"s", store}, {"id", id}, {"isbn", QStringLiteral("978700000000%1").arg(id)}, {"n", id}});
        for (int id : {1, 2, 3, 4})
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:id,1,50,'A1')",
                {{"s", store}, {"id", id}});
        core::RunState& g = core::G();
        for (auto [setting, value] :
             {std::pair{&g.Gs_OutUpdatePrice, "1"}, {&g.Gs_InUpdatePrice, "1"}, {&g.BUSI_TYPE, "图书"}})
            settings_.push_back(
                std::make_unique<QScopedValueRollback<QString>>(*setting, QString::fromUtf8(value)));
    }
    void TearDown() override {
        settings_.clear();
        test::DbTest::TearDown();
    }

    // Each window whose lines grid is made by the shared part, with its name.
    static std::vector<std::pair<QString, std::function<OrderWindow()>>> windows() {
        std::vector<std::pair<QString, std::function<OrderWindow()>>> all;
        all.emplace_back(QStringLiteral("零售单"),
                         [] { return OrderWindow::of(new retail::TBookSaleForm(QStringLiteral("S"))); });
        for (const char* kind : {"S", "C", "Y", "D", "K"})
            all.emplace_back(QStringLiteral("sales ") + QLatin1String(kind), [kind] {
                return OrderWindow::of(new orders::TBookSellForm(QLatin1String(kind)));
            });
        for (const char* kind : {"I", "B", "X", "L"})
            all.emplace_back(QStringLiteral("purchase ") + QLatin1String(kind), [kind] {
                return OrderWindow::of(new orders::TBookInForm(QLatin1String(kind)));
            });
        return all;
    }
    // Every grid that edits a line's price: the order grids and the temporary orders' lines.
    static std::vector<std::pair<QString, std::function<OrderWindow()>>> priceGrids() {
        auto all = windows();
        all.emplace_back(QStringLiteral("临时单据处理"), [] {
            OrderWindow w = OrderWindow::of(new orders::TFM_ClassOrder);
            w.orderDelegate = false;
            return w;
        });
        return all;
    }

    // The window shown with the keyboard, one line scanned in.
    static void showWithALine(OrderWindow& w) {
        test::ShowActive(w.window.get());
        ASSERT_TRUE(test::HasKeyboardSoon(w.window.get()));
        w.codeBox->setFocus();
        typeKeys("9787000000001");
        press(Qt::Key_Return);
        ASSERT_EQ(w.model->dataset()->recordCount(), 1);
    }
    // The window shown with a line of book 1 and, below it, a red line (no book) of 5 copies.
    static void showWithARedLine(OrderWindow& w) {
        showWithALine(w);
        if (HasFatalFailure())
            return;
        db::Dataset& lines = *w.model->dataset();
        lines.append();
        lines.setValue(QStringLiteral("book_id"), 0);
        lines.setValue(QStringLiteral("book_name"), QStringLiteral("未建资料的书"));
        lines.setValue(QStringLiteral("book_num"), 5);
        lines.post();
    }
    static void typeIntoCell(OrderWindow& w, const char* field, const char* text) {
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.model->index(0, w.column(field)));
        typeKeys(text);
    }

    // Prices typed into every window (the till, the sales and the purchase side).
    std::vector<std::unique_ptr<QScopedValueRollback<QString>>> settings_;
};

} // namespace

// Every order grid holds the shared part's delegate, whose Enter commits the cell and moves on as
// the window's Enter does: from 数量 to 折扣, without the view complaining of an editor it does
// not hold.
TEST_F(OrderGridKeysTest, EnterInACellCommitsAndMovesOnInEveryOrderGrid) {
    for (auto& [name, make] : windows()) {
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        EXPECT_NE(dynamic_cast<orders::OrderLinesDelegate*>(w.grid->itemDelegate()), nullptr)
            << "the grid lost its own delegate";
        showWithALine(w);
        if (HasFatalFailure())
            return;
        test::QtLog log;
        typeIntoCell(w, "book_num", "3");
        press(Qt::Key_Return);
        EXPECT_EQ(w.value("book_num").toInt(), 3);
        EXPECT_EQ(w.currentField(), QStringLiteral("discount"));
        QCoreApplication::processEvents(); // a commit the view queued would come now
        EXPECT_FALSE(log.saw(QStringLiteral("does not belong to this view")));
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
    }
}

// A negative price or a figure past any sum of money typed into 单价 is refused in every grid that
// edits a line's price as at the till, once, naming the column, and the line keeps its price; the
// cursor stays in 单价, its editor closed, for the correction. Left with Tab, the refusal is told once
// too and the cursor stays as well.
TEST_F(OrderGridKeysTest, APriceThatIsNoMoneyIsRefusedInEveryOrderGrid) {
    struct Case {
        const char* typed;
        Qt::Key leftWith;
    } cases[] = {{"-5", Qt::Key_Return}, {"99999999999", Qt::Key_Return}, {"-5", Qt::Key_Tab}};
    for (auto& [name, make] : priceGrids()) {
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        showWithALine(w);
        if (HasFatalFailure())
            return;
        const double price = w.value("price").toDouble();
        ASSERT_GT(price, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            const QString refusal =
                QStringLiteral("“单价”的值“%1”超出范围（0 至 9999999999.99）").arg(QLatin1String(c.typed));
            const qsizetype before = prompts->texts().count(refusal);
            typeIntoCell(w, "price", c.typed);
            press(c.leftWith);
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->texts().count(refusal) > before; }))
                << prompts->texts().join(u'|').toStdString();
            QCoreApplication::processEvents();
            EXPECT_EQ(prompts->texts().count(refusal), before + 1) << "told once";
            EXPECT_DOUBLE_EQ(w.value("price").toDouble(), price);
            EXPECT_EQ(w.currentField(), QStringLiteral("price")) << "the cursor moved on";
            EXPECT_EQ(QApplication::focusWidget(), w.grid) << "the refused figure's editor is still open";
        }
        // The grid takes the next figure.
        typeIntoCell(w, "price", "18");
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.value("price").toDouble() == 18; }));
        if (w.orderDelegate) {
            EXPECT_EQ(w.currentField(), QStringLiteral("book_num"));
        }
    }
}

// 临时单据处理: a discount past 1 or below 0 typed into 折扣 and ended by Enter or Tab is refused
// once with the window's message; the line keeps its discount (no refused figure left waiting for
// the next post), the view is handed no editor it no longer holds, and the grid takes the next figure.
TEST_F(OrderGridKeysTest, ADiscountPastOneIsRefusedOnceInTheTemporaryOrders) {
    OrderWindow w = OrderWindow::of(new orders::TFM_ClassOrder);
    showWithALine(w);
    if (HasFatalFailure())
        return;
    const db::Dataset& lines = *w.model->dataset();
    const double discount = w.value("discount").toDouble();
    const QString refusal = QStringLiteral("折扣不能大于1");
    const struct {
        const char* typed;
        Qt::Key leftWith;
    } cases[] = {{"1.5", Qt::Key_Return}, {"-0.5", Qt::Key_Return}, {"1.5", Qt::Key_Tab}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        test::QtLog log;
        const qsizetype before = prompts->texts().count(refusal);
        typeIntoCell(w, "discount", c.typed);
        press(c.leftWith);
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->texts().count(refusal) > before; }))
            << prompts->texts().join(u'|').toStdString();
        QCoreApplication::processEvents(); // a commit the view queued would come now
        EXPECT_EQ(prompts->texts().count(refusal), before + 1) << "told once";
        EXPECT_DOUBLE_EQ(w.value("discount").toDouble(), discount);
        EXPECT_EQ(lines.state(), db::Dataset::State::Browse) << "the refused figure waits in the line";
        EXPECT_FALSE(log.saw(QStringLiteral("does not belong to this view")));
    }
    const double next = discount == 0.75 ? 0.8 : 0.75;
    typeIntoCell(w, "discount", next == 0.75 ? "0.75" : "0.8");
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.value("discount").toDouble() == next; }));
    EXPECT_EQ(lines.state(), db::Dataset::State::Browse);
    EXPECT_EQ(prompts->texts().count(refusal), qsizetype(std::size(cases)))
        << prompts->texts().join(u'|').toStdString();
}

// A code scanned into a cell of a line, whichever the cell (数量, 单价, ISBN), is no value of that
// cell in any order grid: the line keeps its copies, price and book's ISBN, nothing is refused, and
// the code is the next line. In the 批销单, whose 跳转 is
// ticked, the scan after a line lands in 数量 by itself, as at the counter.
TEST_F(OrderGridKeysTest, ACodeScannedIntoACellIsTheNextLineInEveryOrderGrid) {
    for (auto& [name, make] : priceGrids()) {
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        showWithALine(w);
        if (HasFatalFailure())
            return;
        const bool scannedIn = name == QStringLiteral("sales S");
        if (scannedIn) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.grid->hasFocus(); })) << "跳转 left the keyboard";
            ASSERT_EQ(w.currentField(), QStringLiteral("book_num"));
        }
        const db::Dataset& lines = *w.model->dataset();
        const auto first = [&](const char* field) { return lines.valueAt(0, lines.fieldIndex(field)); };
        const QVariant copies = first("book_num");
        const QVariant price = first("price");
        const qsizetype told = prompts->texts().size();
        QStringList expected = w.lines();
        int book = 1;
        for (const char* cell : {"book_num", "price", "isbn"}) {
            if (w.column(cell) < 0)
                continue;
            SCOPED_TRACE(cell);
            ++book;
            const QByteArray code = QStringLiteral("978700000000%1").arg(book).toLatin1();
            if (scannedIn && book == 2)
                typeKeys(code.constData());
            else
                typeIntoCell(w, cell, code.constData());
            press(Qt::Key_Return);
            expected << QStringLiteral("%1:%2").arg(book).arg(QLatin1String(code));
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.lines().size() == expected.size(); }))
                << "the code was lost";
            EXPECT_EQ(w.lines(), expected);
            EXPECT_EQ(first("book_num"), copies);
            EXPECT_EQ(first("price"), price);
            EXPECT_EQ(w.codeBox->text(), QString());
        }
        EXPECT_EQ(prompts->texts().mid(told), QStringList());
    }
}

// Three codes scanned back to back with 跳转 ticked: after each found title the grid takes the
// keyboard on the line, and the next code, typed wherever the keyboard is, is a line of its own with
// its own book's ISBN, in every window a scanner types into whose lines grid takes typing.
TEST_F(OrderGridKeysTest, ThreeCodesScannedBackToBackWithJumpAreThreeLines) {
    for (auto& [name, make] : priceGrids()) {
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        w.jump->setChecked(true);
        test::ShowActive(w.window.get());
        ASSERT_TRUE(test::HasKeyboardSoon(w.window.get()));
        w.codeBox->setFocus();
        for (const char* code : {"9787000000001", "9787000000002", "9787000000003"})
            test::TypeAndEnter(code);
        const QStringList expected{"1:9787000000001", "2:9787000000002", "3:9787000000003"};
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.lines().size() == expected.size(); }))
            << "a code was lost";
        EXPECT_EQ(w.lines(), expected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.grid->hasFocus(); })) << "跳转 left the keyboard";
        EXPECT_EQ(prompts->texts(), QStringList());
    }
}

// 临时单据处理: a line that holds a book keeps that book's ISBN whatever is typed over it; a line the
// library has no book for (red) takes the ISBN typed.
TEST_F(OrderGridKeysTest, ALineThatHoldsABookKeepsItsIsbnInTheTemporaryOrders) {
    OrderWindow w = OrderWindow::of(new orders::TFM_ClassOrder);
    showWithARedLine(w);
    if (HasFatalFailure())
        return;
    db::Dataset& lines = *w.model->dataset();
    for (int row : {0, 1}) {
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.model->index(row, w.column("isbn")));
        typeKeys("abc");
        press(Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    const auto isbn = [&](int row) {
        return lines.valueAt(row, lines.fieldIndex(QStringLiteral("isbn"))).toString();
    };
    EXPECT_EQ(isbn(0).trimmed(), QStringLiteral("9787000000001"));
    EXPECT_EQ(isbn(1).trimmed(), QStringLiteral("abc"));
}

// 临时单据处理: a code typed into the ISBN cell of a line without a book (red) and ended by Enter is that
// line's ISBN, its copies kept, no line added and nothing said, whether the library has the book or
// not; typed into another cell of the red line, it is the next line and the red line keeps its ISBN.
TEST_F(OrderGridKeysTest, ACodeTypedIntoARedLinesIsbnIsThatLinesIsbn) {
    const struct {
        const char* cell;
        const char* typed;
        const char* isbn; // the red line's ISBN after
        const char* next; // the line the code added, if any
    } cases[] = {{"isbn", "9787000000002", "9787000000002", nullptr},
                 {"isbn", "9787999999999", "9787999999999", nullptr},
                 {"isbn", "754420559X", "754420559X", nullptr},
                 {"book_num", "9787000000003", "", "3:9787000000003"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.typed);
        OrderWindow w = OrderWindow::of(new orders::TFM_ClassOrder);
        showWithARedLine(w);
        if (HasFatalFailure())
            return;
        const db::Dataset& lines = *w.model->dataset();
        QStringList expected{"1:9787000000001", QStringLiteral("0:") + QLatin1String(c.isbn)};
        if (c.next)
            expected << QLatin1String(c.next);
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.model->index(1, w.column(c.cell)));
        test::TypeAndEnter(c.typed);
        if (c.next) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.lines().size() == 3; })) << "the code was lost";
        } else {
            QCoreApplication::processEvents(); // a lookup the Enter queued would come now
        }
        EXPECT_EQ(w.lines(), expected);
        EXPECT_EQ(lines.valueAt(1, lines.fieldIndex(QStringLiteral("book_num"))).toInt(), 5);
        EXPECT_EQ(w.codeBox->text(), QString());
        EXPECT_EQ(prompts->texts(), QStringList());
    }
}

// A figure past the copies a line takes, and no code, typed into 数量 is refused in every grid that
// has one, as 单价 is, naming the column and all the digits typed (not the nine a 32-bit editor
// keeps), and the line and the order's totals keep what they held. In the 批销单, whose 跳转 is
// ticked, the keyboard is in 数量 after a line by itself.
TEST_F(OrderGridKeysTest, ACountPastTheRangeIsRefusedWholeInEveryOrderGrid) {
    auto totals = [](const OrderWindow& w) {
        QStringList shown;
        for (const char* name : {"ST_BookNum", "ST_MoneyM", "ST_MoneyS"})
            if (auto* figure = w.window->findChild<QLabel*>(QLatin1String(name)))
                shown << figure->text();
        return shown;
    };
    for (auto& [name, make] : priceGrids()) {
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        showWithALine(w);
        if (HasFatalFailure())
            return;
        const bool scannedIn = name == QStringLiteral("sales S");
        if (scannedIn) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.grid->hasFocus(); })) << "跳转 left the keyboard";
            ASSERT_EQ(w.currentField(), QStringLiteral("book_num"));
        } else {
            typeIntoCell(w, "book_num", "3");
            press(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.value("book_num").toInt() == 3; }));
        }
        if (w.orderDelegate) {
            EXPECT_EQ(totals(w).size(), 3) << "the window's totals are not where they were";
        }
        const int copies = w.value("book_num").toInt();
        const QStringList before = totals(w);
        const double moneyM = w.value("money_m").toDouble();
        const qsizetype refused = prompts->texts().size();
        if (scannedIn)
            typeKeys("99999999999");
        else
            typeIntoCell(w, "book_num", "99999999999");
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->texts().size() > refused; })) << "no refusal";
        QCoreApplication::processEvents();
        const QStringList told = prompts->texts().mid(refused);
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told[0].toStdString(), "“数量”的值“99999999999”超出范围（-999999 至 999999）");
        EXPECT_EQ(w.model->dataset()->recordCount(), 1);
        EXPECT_EQ(w.value("book_num").toInt(), copies);
        EXPECT_DOUBLE_EQ(w.value("money_m").toDouble(), moneyM);
        EXPECT_EQ(totals(w), before);
    }
}

// 统一数量 takes a number of copies in the till and in both order windows: a scanned code (an EAN-8,
// an EAN-13) or a percentage that takes a line past the range is refused after the question, naming the
// range and all that was typed, and the line and the totals keep what they held.
TEST_F(OrderGridKeysTest, AUniformQuantityBeyondTheRangeChangesNoLine) {
    const QString range = QStringLiteral("超出范围（-999999 至 999999）");
    for (auto& [name, make] : windows()) {
        if (name != u"零售单" && name != u"sales S" && name != u"purchase I")
            continue;
        SCOPED_TRACE(name.toStdString());
        OrderWindow w = make();
        showWithALine(w);
        if (HasFatalFailure())
            return;
        typeIntoCell(w, "book_num", "1000");
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.value("book_num").toInt() == 1000; }));
        const double moneyM = w.value("money_m").toDouble();
        auto* box = w.window->findChild<QLineEdit*>(QStringLiteral("Et_BookNum"));
        ASSERT_NE(box, nullptr);
        for (const char* typed : {"12345678", "9787020033430", "200000%"}) {
            SCOPED_TRACE(typed);
            box->setFocus();
            box->clear();
            typeKeys(typed);
            ASSERT_EQ(box->text(), QLatin1String(typed));
            const qsizetype before = prompts->texts().size();
            prompts->answer(ui::Answer::Yes); // 统一修改数量？
            press(Qt::Key_Return);
            const QString refusal = QStringLiteral("“统一数量”的值“%1”").arg(QLatin1String(typed)) + range;
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompts->texts().contains(refusal); }))
                << prompts->texts().mid(before).join(u'|').toStdString();
            EXPECT_EQ(prompts->texts().value(before), QStringLiteral("统一修改数量？"));
            EXPECT_EQ(w.value("book_num").toInt(), 1000);
            EXPECT_DOUBLE_EQ(w.value("money_m").toDouble(), moneyM);
        }
    }
}
