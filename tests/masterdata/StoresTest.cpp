/*
 * Checks the list window for warehouses and stores, together with its add and change dialog, on a
 * database holding rows of two stores. Each test seeds rows directly, opens the list with LIB_INFO
 * or STORE, selects a row and clicks a button. It then compares three things that must agree: the
 * table, the list and the counters Gi_LibCnt and Gi_StoreCnt. Warehouse numbers repeat between
 * stores, so a warehouse is identified by its store and number together. Seeding has to come
 * before the list is opened if its rows are to be listed. The last two tests cover the search for
 * tables that use a store and the rollback of a failed delete.
 */
#include "core/RunState.h"
#include "db/DbError.h"
#include "masterdata/AddStoreForm.h"
#include "masterdata/LibInfoForm.h"
#include "masterdata/StoresAndWarehouses.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

using namespace masterdata;

namespace {

// Number of the second store. The fixture has no rows for it; tests add what they need.
const QString kOther = QStringLiteral("80002");

class StoresTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        own_ = core::G().Gs_StoreNo;
        // The tests tell the two stores apart by number, so equal or empty numbers would make
        // their checks meaningless. A failed ASSERT here keeps the test body from running.
        ASSERT_FALSE(own_.isEmpty());
        ASSERT_NE(own_, kOther);
    }
    // The type decides what the window manages: LIB_INFO for warehouses, STORE for stores.
    std::unique_ptr<TLibInfoForm> open(const QString& type) { return std::make_unique<TLibInfoForm>(type); }
    // Finds a row by the number in column 1 and gives -1 when there is none. Without a store
    // number the first match wins, so pass one wherever two stores have a warehouse of the same
    // number.
    static int rowOf(const TLibInfoForm& form, const QString& number, const QString& storeNo = {}) {
        for (int r = 0; r < form.ListView1->count(); ++r)
            if (form.ListView1->text(r, 1) == number && (storeNo.isEmpty() || form.RowStoreNo(r) == storeNo))
                return r;
        return -1;
    }
    // Opens the dialog with 增加 or 修改, types over its boxes (a null text leaves a box as it
    // is) and saves; true when the dialog closed saved.
    bool save(QToolButton* button, const QString& number, const QString& name, const QString& remark = {}) {
        bool accepted = false;
        // The click does not return while the dialog is open, so the dialog is filled in from the
        // second callback, which runs in the meantime.
        const bool shown =
            test::DriveModal<TAddStoreForm>([&] { button->click(); },
                                            [&](TAddStoreForm& d) {
                                                auto type = [](QLineEdit* e, const QString& t) {
                                                    // Null and empty differ here: {} leaves the box as
                                                    // it is, while "" empties it. The refusal cases rely
                                                    // on that to test a missing number or name.
                                                    if (t.isNull())
                                                        return;
                                                    e->clear();
                                                    test::TypeText(e, t);
                                                };
                                                type(d.Et_LibNo, number);
                                                type(d.Et_LibName, name);
                                                type(d.Et_Remark, remark);
                                                d.BitBtn1->click();
                                                // The result is read here, while the dialog still
                                                // exists; a refused save leaves it other than
                                                // Accepted.
                                                accepted = d.result() == QDialog::Accepted;
                                            });
        EXPECT_TRUE(shown);
        return accepted;
    }
    // Writes to the table behind the window's back: neither an open list nor Gi_LibCnt learns of
    // the row, so tests set the counter themselves.
    void addLibRow(const QString& storeNo, int id, const QString& name) {
        WQdb().execSql("insert into wq_lib_info(id, lib_name, store_no, remark) values(:id, :n, :s, '')",
                       {{"id", id}, {"n", name}, {"s", storeNo}});
    }
    void addStock(const QString& storeNo, int bookId, int libNo, int quantity) {
        WQdb().execSql("insert into wq_libup(store_no, book_id, lib_no, lib) values(:s, :b, :l, :q)",
                       {{"s", storeNo}, {"b", bookId}, {"l", libNo}, {"q", quantity}});
    }
    int count(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }
    // Returned as a QVariant so that a test can use isNull() to tell that the warehouse is gone.
    QVariant libName(const QString& storeNo, int id) {
        return WQdb().scalar("select lib_name from wq_lib_info where store_no = :s and id = :id",
                             {{"s", storeNo}, {"id", id}});
    }

    QString own_;
};

} // namespace

TEST_F(StoresTest, WarehouseListShowsEveryStoreAndAddsToTheCurrentOne) {
    addLibRow(kOther, 1, "一号仓");
    // Two rows exist now, the own store's warehouse 1 and the other store's; the counter is set to
    // match before the window changes it.
    core::G().Gi_LibCnt = 2;
    auto form = open("LIB_INFO");
    // The global LibInfoForm points to the open window and is null again once the window is
    // destroyed, as the end of this test checks.
    EXPECT_EQ(LibInfoForm, form.get());
    EXPECT_EQ(form->windowTitle(), "仓库管理");
    ASSERT_EQ(form->ListView1->count(), 2);
    EXPECT_EQ(form->ListView1->text(0, 0), "一号仓");
    EXPECT_EQ(form->ListView1->text(0, 1), "1");

    // The x does not get into the number, which is saved as 2, and the blanks around the remark
    // are trimmed.
    ASSERT_TRUE(save(form->AddBtn, "2x", "二号仓", "  后院 "));
    EXPECT_EQ(libName(own_, 2).toString(), "二号仓");
    EXPECT_EQ(WQdb().scalar("select remark from wq_lib_info where store_no = :s and id = 2", {{"s", own_}}),
              "后院");
    const int row = rowOf(*form, "2");
    ASSERT_GE(row, 0);
    EXPECT_EQ(form->ListView1->text(row, 0), "二号仓");
    // The list shows both stores, but the new warehouse belongs to the current one.
    EXPECT_EQ(form->RowStoreNo(row), own_);
    EXPECT_EQ(core::G().Gi_LibCnt, 3);
    EXPECT_EQ(count("select count(*) from wq_libup where lib_no = 2"), 0)
        << "a new warehouse has no stock rows";

    // A name another store uses is free here.
    addLibRow(kOther, 5, "门市仓");
    ASSERT_TRUE(save(form->AddBtn, "5", "门市仓"));
    EXPECT_EQ(libName(own_, 5).toString(), "门市仓");

    // Zeroed so that the value after closing can only have been written on exit. The list holds 4
    // rows: the two it opened with plus warehouses 2 and 5. The table holds a fifth, the other
    // store's 门市仓, inserted after the list was loaded, so 4 shows that the list is counted and not
    // the table.
    core::G().Gi_LibCnt = 0;
    form->ExitBtn->click();
    EXPECT_EQ(core::G().Gi_LibCnt, 4) << "the list's count";
    form.reset();
    EXPECT_EQ(LibInfoForm, nullptr);
}

TEST_F(StoresTest, WarehouseDialogRefusals) {
    addLibRow(own_, 3, "三号仓");
    struct Case {
        bool change; // change warehouse 3 instead of adding
        QString number;
        QString name;
        QString message;
        // An empty caption means that the caption is not compared.
        QString caption;
    };
    // The own store has warehouses 1 一号仓 and 3 三号仓. Adding 1 clashes by number, and adding 7 as
    // 一号仓 clashes by name. The letters abc count as no number at all, so they get the same message
    // as an empty box. The last case renames 3 to a name that 1 has; its null number leaves the
    // number box alone.
    const Case cases[] = {
        {false, "", "新仓", "仓号：不能为空", ""},
        {false, "abc", "新仓", "仓号：不能为空", ""},
        {false, "7", "", "仓名：不能为空", ""},
        {false, "0", "新仓", "仓号必须大于零", ""},
        {false, "1", "新仓", "同仓号或同仓名记录已存在，请重新输入!", "提示"},
        {false, "7", "一号仓", "同仓号或同仓名记录已存在，请重新输入!", "提示"},
        {true, {}, "一号仓", "有同名仓库！", ""},
    };
    auto form = open("LIB_INFO");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.number.toStdString());
        prompts->clear();
        if (c.change)
            form->ListView1->selectRow(rowOf(*form, "3", own_));
        EXPECT_FALSE(save(c.change ? form->ModifyBtn : form->AddBtn, c.number, c.name));
        // Exactly one message per attempt: checking stops at the first thing wrong.
        ASSERT_EQ(prompts->shown().size(), 1u);
        EXPECT_EQ(prompts->shown()[0].text, c.message);
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(prompts->shown()[0].caption, c.caption);
        }
    }
    // After all the refusals the table and the list still hold the two warehouses they started
    // with.
    EXPECT_EQ(count("select count(*) from wq_lib_info"), 2);
    EXPECT_EQ(libName(own_, 3).toString(), "三号仓");
    EXPECT_EQ(form->ListView1->count(), 2);
}

TEST_F(StoresTest, WarehouseChangeActsOnTheChosenStoresRowOnly) {
    // Both stores get the same number and name, so a change that looked at the number alone would
    // hit both rows.
    addLibRow(own_, 3, "三号仓");
    addLibRow(kOther, 3, "三号仓");
    auto form = open("LIB_INFO");

    // The number box is fixed on a change; the own name is no duplicate.
    form->ListView1->selectRow(rowOf(*form, "3", kOther));
    bool numberLocked = false;
    // The dialog is driven directly because save() does not let a test look at its boxes. Nothing
    // is saved in this pass.
    test::DriveModal<TAddStoreForm>([&] { form->ModifyBtn->click(); },
                                    [&](TAddStoreForm& d) {
                                        numberLocked = !d.Et_LibNo->isEnabled();
                                        EXPECT_EQ(d.Et_LibName->text(), "三号仓");
                                        EXPECT_EQ(d.windowTitle(), "增加仓库");
                                    });
    EXPECT_TRUE(numberLocked);
    ASSERT_TRUE(save(form->ModifyBtn, {}, "三号仓", "只改备注"));
    // The row is not selected again: the selection survives a save, so this acts on the other
    // store's warehouse as before.
    ASSERT_TRUE(save(form->ModifyBtn, {}, "分店三号仓", "改名"));
    EXPECT_EQ(libName(kOther, 3).toString(), "分店三号仓");
    EXPECT_EQ(libName(own_, 3).toString(), "三号仓");
    const int row = rowOf(*form, "3", kOther);
    EXPECT_EQ(form->ListView1->text(row, 0), "分店三号仓");
    EXPECT_EQ(form->ListView1->text(row, 2), "改名");
    EXPECT_EQ(form->ListView1->text(rowOf(*form, "3", own_), 0), "三号仓");
}

TEST_F(StoresTest, WarehouseDeleteNamesItsStockAndRemovesOnlyThatWarehouse) {
    addLibRow(own_, 3, "三号仓");
    addLibRow(kOther, 3, "三号仓");
    // Warehouse 3 of the own store has 2 stock rows with 10 + 5 = 15 books, the figures the
    // question must name. The 7 in warehouse 1 and the 4 in the other store must neither be
    // counted nor deleted.
    addStock(own_, 1, 3, 10);
    addStock(own_, 2, 3, 5);
    addStock(own_, 1, 1, 7);
    addStock(kOther, 1, 3, 4);
    // An order line that names the warehouse makes the question mention documents too.
    WQdb().execSql("insert into wq_sellmemo(store_no, order_no, seq_no, book_id, lib_no) "
                   "values(:s, 'S1', 1, 1, 3)",
                   {{"s", own_}});
    core::G().Gi_LibCnt = 3;
    auto form = open("LIB_INFO");

    // Warehouse 1: the question, then the refusal; No ends it without one.
    form->ListView1->selectRow(rowOf(*form, "1", own_));
    // Even after Yes the default warehouse is refused, so two messages appear; after No there is
    // just the question.
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->texts()[0].startsWith("真的想删除此仓库吗？"));
    EXPECT_EQ(prompts->texts()[1], "一号仓为本地默认仓库，不能删除！");
    prompts->clear();
    prompts->answer(ui::Answer::No);
    form->DeleteBtn->click();
    EXPECT_EQ(prompts->texts().size(), 1);
    EXPECT_FALSE(libName(own_, 1).isNull());

    // The question names the stock rows that go with it; No keeps everything.
    prompts->clear();
    form->ListView1->selectRow(rowOf(*form, "3", own_));
    prompts->answer(ui::Answer::No);
    form->DeleteBtn->click();
    ASSERT_EQ(prompts->shown().size(), 1u);
    const QString question = prompts->shown()[0].text;
    EXPECT_TRUE(question.startsWith("真的想删除此仓库吗？对应此仓库存记录也将全部删掉!"));
    EXPECT_TRUE(question.contains("库存记录2条")) << question.toStdString();
    EXPECT_TRUE(question.contains("15")) << question.toStdString();
    EXPECT_TRUE(question.contains("单据")) << question.toStdString();
    EXPECT_EQ(prompts->shown()[0].caption, "提示");
    EXPECT_EQ(count("select count(*) from wq_libup"), 4);

    // The row is still selected after No, so the same warehouse is asked about again and now goes
    // with its stock.
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_TRUE(libName(own_, 3).isNull());
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s and lib_no = 3", {{"s", own_}}), 0);
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s and lib_no = 1", {{"s", own_}}), 1);
    // The other store's warehouse 3 and its stock are untouched; the order line stays.
    EXPECT_EQ(libName(kOther, 3).toString(), "三号仓");
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s", {{"s", kOther}}), 1);
    EXPECT_EQ(count("select count(*) from wq_sellmemo"), 1);
    // Three warehouses less one; the list loses the own row while the other store's warehouse 3
    // stays in it.
    EXPECT_EQ(core::G().Gi_LibCnt, 2);
    EXPECT_EQ(rowOf(*form, "3", own_), -1);
    EXPECT_GE(rowOf(*form, "3", kOther), 0);

    // The other store's warehouse goes with its own stock rows only; an empty one is asked plainly.
    prompts->clear();
    form->ListView1->selectRow(rowOf(*form, "3", kOther));
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_TRUE(libName(kOther, 3).isNull());
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s", {{"s", kOther}}), 0);
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s", {{"s", own_}}), 1);

    prompts->clear();
    // With nothing selected both buttons only show a message. No dialog opens, so the clicks need
    // no driver.
    form->ListView1->reportView()->clearSelection();
    form->DeleteBtn->click();
    form->ModifyBtn->click();
    EXPECT_EQ(prompts->texts(), (QStringList{"请选择一条记录！", "请选择一条记录进行修改！"}));
}

TEST_F(StoresTest, StoreAddChangeAndDeleteKeepTheCountInStep) {
    core::G().Gi_StoreCnt = 1;
    auto form = open("STORE");
    EXPECT_EQ(form->windowTitle(), "门市/分店管理");
    ASSERT_EQ(form->ListView1->count(), 1);
    EXPECT_EQ(form->ListView1->text(0, 1), own_);

    // Blanks around the number and the name are trimmed. The quotes in the name and the remark
    // must reach the table unchanged, which they do as bound values.
    ASSERT_TRUE(save(form->AddBtn, " 80002", " O'Brien's 店 ", "a' or '1'='1"));
    EXPECT_EQ(WQdb().scalar("select store_name from wq_store where store_no = '80002'"), "O'Brien's 店");
    EXPECT_EQ(WQdb().scalar("select remark from wq_store where store_no = '80002'"), "a' or '1'='1");
    EXPECT_EQ(core::G().Gi_StoreCnt, 2);
    ASSERT_EQ(form->ListView1->count(), 2);
    EXPECT_EQ(form->ListView1->text(1, 0), "O'Brien's 店");

    // A store with no rows anywhere may take a new number and name.
    form->ListView1->selectRow(rowOf(*form, "80002"));
    // The number is the key of the row, so the check wants one row under 80003 and none under
    // 80002; the list row is rewritten in its place.
    ASSERT_TRUE(save(form->ModifyBtn, "80003", "二店"));
    EXPECT_EQ(count("select count(*) from wq_store where store_no = '80003' and store_name = '二店'"), 1);
    EXPECT_EQ(count("select count(*) from wq_store where store_no = '80002'"), 0);
    EXPECT_EQ(form->ListView1->text(1, 1), "80003");
    EXPECT_EQ(form->ListView1->text(1, 0), "二店");

    // The current store: the question, then the refusal; another one is asked and goes.
    prompts->clear();
    form->ListView1->selectRow(rowOf(*form, own_));
    // As with warehouse 1, the refusal comes after the question, even when the answer is Yes.
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_EQ(prompts->texts(), (QStringList{"真的想删除此条记录吗？", "此店本地默认，不能删除！"}));
    EXPECT_EQ(count("select count(*) from wq_store where store_no = :s", {{"s", own_}}), 1);
    form->ListView1->selectRow(rowOf(*form, "80003"));
    prompts->answer(ui::Answer::Yes);
    form->DeleteBtn->click();
    EXPECT_EQ(prompts->shown().back().text, "真的想删除此条记录吗？");
    EXPECT_EQ(count("select count(*) from wq_store"), 1);
    // The counter went from 1 to 2 with the add and is back at 1; closing the window must leave it
    // there.
    EXPECT_EQ(core::G().Gi_StoreCnt, 1);
    EXPECT_EQ(form->ListView1->count(), 1);
    form->ExitBtn->click();
    EXPECT_EQ(core::G().Gi_StoreCnt, 1);
}

TEST_F(StoresTest, StoreDialogRefusals) {
    WQdb().execSql("insert into wq_store(store_no, store_name, remark) values('80002', '二店', '')");
    WQdb().execSql("insert into wq_store(store_no, store_name, remark) values('80003', '三店', '')");
    // Store 80003 gets a customer and a stock row, which tie it to its number; 80002 has no such
    // rows.
    WQdb().execSql("insert into wq_client(store_no, id, ctype, name) values('80003', 9, 'C', '三店客户')");
    addStock("80003", 1, 1, 2);
    struct Case {
        // Also decides which button is used: change when a number is given, add when it is empty.
        QString change; // number of the store changed; empty adds one
        QString number;
        QString name;
        QString message;
    };
    // A name of one blank counts as empty. Adding reports a taken number or name with one shared
    // message, while changing has a message for each. In the last case 80009 is free, but rows in
    // wq_libup and wq_client still carry 80003, so the number may not change and the message lists
    // both tables.
    const Case cases[] = {
        {"", "", "新店", "系统编号不能为空"},
        {"", "80009", " ", "门市/分店名称不能为空"},
        {"", "80002", "新店", "相同系统编号或相同名称记录已存在，请重新输入!"},
        {"", "80009", "二店", "相同系统编号或相同名称记录已存在，请重新输入!"},
        {"80002", "80002", "三店", "已有相同名称门市/分店！"},
        {"80002", "80003", "二店", "已有相同编号门市/分店！"},
        {"80003", "80009", "三店",
         "系统编号为80003的门市/分店在以下数据表中还有记录，不能修改系统编号：wq_libup、wq_client"},
    };
    auto form = open("STORE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        prompts->clear();
        if (!c.change.isEmpty())
            form->ListView1->selectRow(rowOf(*form, c.change));
        EXPECT_FALSE(save(c.change.isEmpty() ? form->AddBtn : form->ModifyBtn, c.number, c.name));
        // All messages are joined before comparing, so an unexpected second one fails the case
        // too.
        EXPECT_EQ(prompts->texts().join('|').toStdString(), c.message.toStdString());
    }
    EXPECT_EQ(count("select count(*) from wq_store"), 3);
    EXPECT_EQ(count("select count(*) from wq_store where store_no = '80003' and store_name = '三店'"), 1);
    // Renaming the store that holds rows is fine while its number stays.
    form->ListView1->selectRow(rowOf(*form, "80003"));
    ASSERT_TRUE(save(form->ModifyBtn, "80003", "三号店"));
    EXPECT_EQ(count("select count(*) from wq_store where store_no = '80003' and store_name = '三号店'"), 1);
}

// This lookup gives the table names that the refusal to renumber a store reports. It must find a
// store under whatever column a table keeps it in.
TEST_F(StoresTest, TablesHoldingStoreFindsEveryKindOfRow) {
    StoresAndWarehouses stores(WQdb());
    const QStringList own = stores.TablesHoldingStore(own_);
    for (const char* table : {"wq_lib_info", "wq_client", "wq_operator", "wq_operatormemo", "wq_configure"})
        EXPECT_TRUE(own.contains(table)) << table;
    EXPECT_TRUE(stores.TablesHoldingStore(kOther).isEmpty());
    // This table holds the store in out_store_no rather than store_no, so a lookup limited to the
    // usual column would miss it.
    WQdb().execSql("insert into jx_moneypfmemo(seq_no, out_store_no) values(1, :s)", {{"s", kOther}});
    EXPECT_EQ(stores.TablesHoldingStore(kOther), QStringList{"jx_moneypfmemo"});
}

// A warehouse delete is one transaction: when removing its stock fails, the warehouse stays too,
// in the database and in the list.
TEST_F(StoresTest, WarehouseDeleteRollsBackAsAWhole) {
    addLibRow(own_, 3, "三号仓");
    addStock(own_, 1, 3, 10);
    // The trigger makes every delete from wq_libup fail, which stops the warehouse delete partway.
    // Both objects are Firebird statements run on the test database.
    WQdb().execSql("create exception e_keep_stock 'stock rows are kept'");
    WQdb().execSql(
        "create trigger t_keep_stock for wq_libup before delete as begin exception e_keep_stock; end");
    core::G().Gi_LibCnt = 2;
    auto form = open("LIB_INFO");
    form->ListView1->selectRow(rowOf(*form, "3", own_));
    prompts->answer(ui::Answer::Yes);
    // The handler is called directly instead of through click(), because Qt does not support
    // exceptions passing through its signal delivery.
    EXPECT_THROW(form->DeleteBtnClick(), db::DbError);
    EXPECT_EQ(libName(own_, 3).toString(), "三号仓");
    EXPECT_EQ(count("select count(*) from wq_libup where store_no = :s and lib_no = 3", {{"s", own_}}), 1);
    // The counter and the list must not change before the delete has succeeded, or they would be
    // out of step with the restored rows.
    EXPECT_EQ(core::G().Gi_LibCnt, 2);
    EXPECT_GE(rowOf(*form, "3", own_), 0);
}
