// A refused cell in the windows that keep a refusal mark (`Ib_PostError`: the 进货单 and 批销单
// families and the till): the line is put back as it was, and the refusal leaves nothing behind that
// keeps the save from running. Typed as a clerk does, the keys going to the window that has the
// keyboard; the order read back from the database.
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/SellLinesModel.h"
#include "orders/ShopFloor.h"
#include "retail/BookSaleForm.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

namespace {

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key, modifiers);
}
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c)
        press(Qt::Key(QTest::asciiToKey(*c)));
}

// A window of the table: its lines, its grid, and the tables its save writes.
struct Keeper {
    std::unique_ptr<QWidget> window;
    QTableView* grid = nullptr;
    db::DatasetModel* model = nullptr;
    QLineEdit* codeBox = nullptr;
    QString header, memo;
    std::function<void()> save; // the clerk's save key

    db::Dataset& lines() const { return *model->dataset(); }
    double discount() const { return lines().asFloat(QStringLiteral("discount")); }
};

class RefusalMarkTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::RunState& g = core::G();
        g.Gs_Operator = QStringLiteral("管理员");
        store_ = g.Gs_StoreNo;
        core::SetConfigValue(QStringLiteral("NOTPRNSALE"), QStringLiteral("1")); // the till prints nothing
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,price,in_price,discount,"
            "in_discount,sale_discount,fst_price,busi_class,self_class,pack,cover) values(:s,1,"
            "'9787000000001','','红楼梦','','人民',20,12,0.9,0.6,0.9,1,'图书','',0,0)",
            {{"s", store_}});
        WQdb().execSql(
            "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,1,1,50,'A1')",
            {{"s", store_}});
        WQdb().execSql("insert into wq_lib_info(store_no,id,lib_name,remark) values(:s,2,'二号仓','')",
                       {{"s", store_}});
        test::AddShopPartners(WQdb(), store_);
    }

    // An order window with its partner and a pay mode chosen; Alt+S (&S保存) saves.
    template <class Form>
    static Keeper order(Form* f, const char* partner, const char* header, const char* memo) {
        Keeper k{std::unique_ptr<QWidget>(f), f->Grid, f->LinesModel(), f->CT_ISBN, QLatin1String(header),
                 QLatin1String(memo),         {}};
        f->cbx_jump->setChecked(false);
        f->CT_Client_ID->setText(QLatin1String(partner));
        f->CT_Client_IDEnter();
        f->CT_Mode->setCurrentIndex(f->CT_Mode->findText(QStringLiteral("挂帐")));
        k.save = [] { press(Qt::Key_S, Qt::AltModifier); };
        return k;
    }
    // The 进货单 family's window of the kind given, for the supplier 7.
    static Keeper purchase(const char* kind) {
        return order(new orders::TBookInForm(QLatin1String(kind)), "7", "wq_loading", "wq_loadmemo");
    }
    // The 批销单 family's window of the kind given, for the customer 1001.
    static Keeper sale(const char* kind) {
        return order(new orders::TBookSellForm(QLatin1String(kind)), "1001", "wq_sell", "wq_sellmemo");
    }
    // The till: the cash typed and Enter in its box settles the sale.
    static Keeper till() {
        auto* f = new retail::TBookSaleForm(QStringLiteral("S"));
        Keeper k{
            std::unique_ptr<QWidget>(f), f->Grid, f->LinesModel(), f->CT_ISBN, "wq_sell", "wq_sellmemo", {}};
        f->cbx_jump->setChecked(false);
        k.save = [f] {
            f->Et_Cash->setFocus();
            typeKeys("100");
            press(Qt::Key_Return);
        };
        return k;
    }

    // A cell of the line typed into and left with Enter.
    static void typeIntoCell(Keeper& k, const char* field, const char* text) {
        k.grid->setFocus();
        k.grid->setCurrentIndex(k.model->index(0, k.model->columnOfField(QLatin1String(field))));
        typeKeys(text);
        press(Qt::Key_Return);
    }

    int headers(const Keeper& k) {
        return WQdb().scalar(QStringLiteral("select count(*) from %1").arg(k.header)).toInt();
    }

    QString store_;
};

} // namespace

// In every window that keeps a refusal mark, 折扣 1.5 + Enter is refused once and the line keeps its
// discount; the save key then asks "确认保存吗？", and Y saves the order with that line.
TEST_F(RefusalMarkTest, TheSaveRunsAfterARefusedCell) {
    const QScopedValueRollback<QString> mayDiscount(core::G().Gs_OperatorId, QStringLiteral("01"));
    const QString saved = QStringLiteral("成功保存记录");
    struct Case {
        const char* name;
        std::function<Keeper()> make;
        const char* refusal;
        QStringList asked; // by the save
        std::function<void(Keeper&)> prepare = nullptr;
    } cases[] = {
        {"进货单", [] { return purchase("I"); }, "折扣不能大于1", {"确认保存吗？", saved}},
        {"进货退货单", [] { return purchase("B"); }, "折扣不能大于1", {"确认保存吗？", saved}},
        {"报订单", [] { return purchase("X"); }, "折扣不能大于1", {"确认保存吗？", saved}},
        {"转仓单",
         [] { return purchase("L"); },
         "折扣不能大于1",
         {"确认保存吗？", saved},
         [](Keeper& k) { typeIntoCell(k, "tempnumber", "2"); }}, // 转出仓 2, 转入仓 1
        {"批销单", [] { return sale("S"); }, "折扣必须在0到1之间", {"确认保存吗？", saved}},
        {"销售退货单", [] { return sale("C"); }, "折扣必须在0到1之间", {"确认保存吗？", saved}},
        {"收订单", [] { return sale("Y"); }, "折扣必须在0到1之间", {"确认保存吗？", saved}},
        {"分发单", [] { return sale("D"); }, "折扣必须在0到1之间", {"确认保存吗？", saved}},
        {"分发退货单", [] { return sale("K"); }, "折扣必须在0到1之间", {"确认保存吗？", saved}},
        {"零售单", [] { return till(); }, "“折扣”的值“1.5”超出范围（0 至 1）", {"确认保存吗？"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"wq_loadmemo", "wq_loading", "wq_sellmemo", "wq_sell"}) // the case before's
            WQdb().exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        Keeper k = c.make();
        test::ShowAndScan(k.window.get(), k.codeBox);
        ASSERT_EQ(k.lines().recordCount(), 1);
        if (c.prepare)
            c.prepare(k);
        const double discount = k.discount();

        prompts->clear();
        typeIntoCell(k, "discount", "1.5");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts->texts().isEmpty(); })) << "no refusal";
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_DOUBLE_EQ(k.discount(), discount);
        EXPECT_EQ(k.lines().state(), db::Dataset::State::Browse);

        prompts->clear();
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        k.save();
        EXPECT_TRUE(QTest::qWaitFor([&] { return headers(k) == 1; })) << "the order was not saved";
        EXPECT_EQ(prompts->texts(), c.asked);
        EXPECT_EQ(WQdb().scalar(QStringLiteral("select count(*) from %1").arg(k.memo)).toInt(), 1);
        EXPECT_DOUBLE_EQ(WQdb().scalar(QStringLiteral("select discount from %1").arg(k.memo)).toDouble(),
                         discount);
        prompts->dropAnswers();
        prompts->answerCautiously(); // a question at the close
        k.window.reset();
    }
}

// The line check itself refusing a line (an emptied price: no cell a clerk types into gives the till
// one) and the line put back as it was, as the grid puts back a refused line: the save runs, in each
// window class that keeps the mark.
TEST_F(RefusalMarkTest, ALinePutBackAfterItsCheckRefusedItKeepsNoSaveBack) {
    struct Case {
        const char* name;
        std::function<Keeper()> make;
        const char* refusal;
    } cases[] = {
        {"进货单", [] { return purchase("I"); }, "单价不能为空"},
        {"批销单", [] { return sale("S"); }, "单价不能为空"},
        {"零售单", [] { return till(); }, "单价不能为空"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keeper k = c.make();
        test::ShowAndScan(k.window.get(), k.codeBox);
        ASSERT_EQ(k.lines().recordCount(), 1);
        const int before = headers(k);

        prompts->clear();
        db::Dataset& lines = k.lines();
        lines.edit();
        lines.setValue(QStringLiteral("price"), QVariant());
        EXPECT_THROW(lines.post(), db::Abort);
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.refusal)});
        lines.cancel();

        prompts->clear();
        prompts->answer(ui::Answer::Yes); // 确认保存吗？
        k.save();
        EXPECT_TRUE(QTest::qWaitFor([&] { return headers(k) == before + 1; })) << "the order was not saved";
        EXPECT_EQ(prompts->texts().value(0), QStringLiteral("确认保存吗？"));
        prompts->dropAnswers();
        prompts->answerCautiously(); // a question at the close
        k.window.reset();
    }
}
