// The operators window and the rights editor, driven as the administrator uses them.
#include "admin/OperatorForm.h"
#include "admin/OperatorMemoForm.h"
#include "admin/RightCodes.h"
#include "core/OperatorPassword.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace admin;

namespace {

// Database test with operator 01 logged in at the current store. The helpers write their rows by
// plain SQL instead of through the forms, so a fault in a form cannot spoil the starting state it
// is tested against.
class OperatorFormTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Read after the base SetUp, so it holds the store number that is current once the fixture
        // is ready. Tests compare against this copy.
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_OperatorId = QStringLiteral("01");
        core::G().Gs_Operator = QStringLiteral("系统管理员");
    }

    int count(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }
    // The table name is pasted in with arg because an SQL parameter cannot stand for an
    // identifier; store and id are bound. Both are needed, as the same id may exist in several
    // stores.
    int rows(const QString& table, const QString& store, const QString& id) {
        return count(QStringLiteral("select count(*) from %1 where store_no=:s and id=:id").arg(table),
                     {{"s", store}, {"id", id}});
    }
    // The row id is fixed at 2, and a test that needs a second store calls this once.
    void addStore(const QString& storeNo) {
        WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (2, :s, '分店', '')",
                       {{"s", storeNo}});
    }
    // Stores the password exactly as given, unhashed, and adds no rights rows. An operator made
    // here therefore starts with an empty rights table, unlike one saved through the form, who
    // receives a copy of the administrator's codes.
    void addOperator(const QString& store, const QString& id, const QString& name, const QString& department,
                     const QString& pass = QStringLiteral("pw")) {
        WQdb().execSql(
            "insert into wq_operator (store_no, id, name, pass, department) values (:s,:id,:n,:p,:d)",
            {{"s", store}, {"id", id}, {"n", name}, {"p", pass}, {"d", department}});
    }
    // Grants OPERATOR_SET in this store. Tests that log in as somebody other than 01 need it
    // before that operator can save in the rights editor.
    void allowOperators(const QString& id) {
        WQdb().execSql(
            "insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values (:s, :id, "
            "'OPERATOR_SET', 'Y', '人员权限')",
            {{"s", store_}, {"id", id}});
    }
    static void Type(TOperatorForm& w, const QString& id, const QString& name, const QString& pass,
                     const QString& confirm) {
        // setText works on a disabled line edit too, so without this test the helper could change
        // an id that a user cannot type over.
        if (w.Et_ID->isEnabled())
            w.Et_ID->setText(id);
        w.ET_Name->setText(name);
        w.CT_Password->setText(pass);
        w.CT_Inform->setText(confirm);
    }
    // The rights editor for the id of the store, shown (filled) but not run modally.
    std::unique_ptr<TOperatorMemoForm> Editor(const QString& store, const QString& id) {
        // The id has to be in Edit1 before FormShow, which fills the dialog for that operator. The
        // caller owns the dialog, and letting it go out of scope closes the editing session.
        auto dlg = std::make_unique<TOperatorMemoForm>(store);
        dlg->Edit1->setText(id);
        dlg->FormShow();
        return dlg;
    }

    QString store_;
};

// Runs the same entry twice, once for the logged-in store and once for a store picked from the
// list. The new operator must land in the shown store, with a hashed password and one ungranted
// row for each code the administrator has.
TEST_F(OperatorFormTest, NewOperatorGoesToTheShownStoreWithHashAndUngrantedRightsOfAdmin) {
    // Counted in the logged-in store for both cases, as the administrator's rows there are the
    // pattern for the copy. The check above zero keeps the later comparisons from passing on two
    // empty sets.
    const int adminCodes = rows(QStringLiteral("wq_operatormemo"), store_, QStringLiteral("01"));
    ASSERT_GT(adminCodes, 0);
    struct Case {
        const char* what;
        bool otherStore;
        const char* id;
    };
    const QString other = QStringLiteral("80002");
    addStore(other);
    for (const Case& c : {Case{"own store", false, "05"}, Case{"other store", true, "06"}}) {
        SCOPED_TRACE(c.what);
        // Set before the form is constructed, because the store list's visibility is checked
        // straight afterwards.
        core::G().Gi_StoreCnt = 2;
        TOperatorForm w;
        ASSERT_TRUE(w.cb_storeList->isVisibleTo(&w));
        const QString target = c.otherStore ? other : store_;
        if (c.otherStore) {
            // The entries begin with the store number, hence the prefix match. setCurrentIndex
            // does not emit activated as a user's choice would, so the handler is called by hand
            // on the next line.
            w.cb_storeList->setCurrentIndex(w.cb_storeList->findText(other, Qt::MatchStartsWith));
            w.cb_storeListClick();
        }
        ASSERT_EQ(w.Is_StoreNo, target);
        w.AddBtnClick();
        ASSERT_TRUE(w.EnteringNew());
        // The password has blanks around it and the confirmation has none. The save succeeds only
        // if both are trimmed before they are compared, and the trimmed text is what must check
        // out afterwards.
        Type(w, QLatin1String(c.id), QStringLiteral("王五"), QStringLiteral(" s3cret "),
             QStringLiteral("s3cret"));
        w.Cb_CType->setCurrentText(QStringLiteral("业务员"));
        w.SaveBtnClick();
        EXPECT_FALSE(w.EnteringNew());
        EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();

        EXPECT_EQ(rows(QStringLiteral("wq_operator"), target, QLatin1String(c.id)), 1);
        const QString stored = WQdb()
                                   .scalar("select pass from wq_operator where store_no=:s and id=:id",
                                           {{"s", target}, {"id", c.id}})
                                   .toString();
        EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
        EXPECT_TRUE(core::CheckOperatorPassword(target, QLatin1String(c.id), QStringLiteral("s3cret")));
        // This counts the rows that are ungranted and named, the next check counts all rows. Both
        // must equal adminCodes, so no copied row can carry a Y or lack its name.
        EXPECT_EQ(count("select count(*) from wq_operatormemo where store_no=:s and id=:id and cflag='N' and "
                        "rightname is not null and rightname<>''",
                        {{"s", target}, {"id", c.id}}),
                  adminCodes);
        EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), target, QLatin1String(c.id)), adminCodes);
        // After the save the list stands on the new operator. The id is trimmed so that column
        // padding does not matter.
        EXPECT_EQ(w.TQ_UserList.asString("id").trimmed(), QLatin1String(c.id));
        EXPECT_TRUE(w.CT_Password->text().isEmpty()) << "a stored password is never shown";
    }
}

// The operator's row and the copied rights must be written as one unit: when the copy fails, the
// error leaves SaveBtnClick and the operator's own row is gone as well.
TEST_F(OperatorFormTest, AFailingRightsCopyLeavesNoOperator) {
    WQdb().execSql("create exception no_copy 'copy refused'");
    // Fires for id 09 alone, and on the rights table, so inserting the operator himself is not
    // what fails.
    WQdb().execSql("create trigger t_no_copy for wq_operatormemo before insert as begin "
                   "if (new.id='09') then exception no_copy; end");
    TOperatorForm w;
    w.AddBtnClick();
    Type(w, "09", "赵六", "pw", "pw");
    EXPECT_THROW(w.SaveBtnClick(), db::DbError);
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "09"), 0);
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "09"), 0);
}

// The rights editor can be used while the operator is still being entered, which leaves rights
// rows without an operator row. The first save must keep those rows instead of laying the
// administrator's ungranted copy over them; that would turn BOOKOUT_INPUT back to N.
TEST_F(OperatorFormTest, RightsSetBeforeTheFirstSaveSurviveIt) {
    TOperatorForm w;
    w.AddBtnClick();
    Type(w, "07", "钱七", "pw", "pw");
    {
        auto editor = Editor(store_, "07");
        editor->SetTicked("BOOKOUT_INPUT", true);
        // Queued ahead of the click, because the question is asked and answered inside
        // BitBtn1Click.
        prompts->answer(ui::Answer::Yes);
        editor->BitBtn1Click();
    }
    w.SaveBtnClick();
    // The one prompt is the editor's question, so saving the operator raised none of its own.
    EXPECT_TRUE(prompts->shown().size() == 1) << prompts->lastText().toStdString();
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "07"), 1);
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "07"), 112);
    EXPECT_EQ(WQdb()
                  .scalar("select cflag from wq_operatormemo where store_no=:s and id='07' and "
                          "yourright='BOOKOUT_INPUT'",
                          {{"s", store_}})
                  .toString(),
              "Y");
}

// Two empty password boxes on an existing operator mean that the password stays. The same boxes
// left empty for a new operator are refused, as the bad input cases show.
TEST_F(OperatorFormTest, ExistingOperatorSavedWithEmptyBoxesKeepsHisPassword) {
    addOperator(store_, "02", "张三", "部门", QStringLiteral("old"));
    TOperatorForm w;
    // Moving the list to a row also fills the edit boxes from it, so the form now edits 02.
    ASSERT_TRUE(w.TQ_UserList.locate("id", "02"));
    EXPECT_TRUE(w.CT_Password->text().isEmpty());
    EXPECT_TRUE(w.CT_Inform->text().isEmpty());
    w.ET_Name->setText(QStringLiteral("张三丰"));
    w.SaveBtnClick();
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();
    EXPECT_EQ(WQdb()
                  .scalar("select name from wq_operator where store_no=:s and id='02'", {{"s", store_}})
                  .toString(),
              QStringLiteral("张三丰"));
    // addOperator leaves sts_time out of its insert, so a value here shows that the save stamped
    // the row.
    EXPECT_FALSE(
        WQdb()
            .scalar("select sts_time from wq_operator where store_no=:s and id='02'", {{"s", store_}})
            .isNull());
    // The old password is still accepted, so the empty boxes were not stored as a new, empty one.
    EXPECT_TRUE(core::CheckOperatorPassword(store_, "02", "old"));

    // A typed new password replaces it, hashed.
    ASSERT_TRUE(w.TQ_UserList.locate("id", "02"));
    w.CT_Password->setText("n3w-pass");
    w.CT_Inform->setText("n3w-pass");
    w.SaveBtnClick();
    // Read before any check: a check would replace a plain stored password by its hash.
    const QString stored =
        WQdb()
            .scalar("select pass from wq_operator where store_no=:s and id='02'", {{"s", store_}})
            .toString();
    EXPECT_FALSE(stored.contains("n3w-pass")) << "the typed password is never stored";
    EXPECT_TRUE(core::CheckOperatorPassword(store_, "02", "n3w-pass"));
    EXPECT_FALSE(core::CheckOperatorPassword(store_, "02", "old"));
}

// Each case breaks one rule and expects that rule's own message. The counts afterwards show that
// neither an operator nor any rights for 08 were written.
TEST_F(OperatorFormTest, BadInputIsNamedAndNothingIsWritten) {
    addOperator(store_, "02", "张三", "部门");
    struct Case {
        const char* id;
        const char* name;
        const char* pass;
        const char* confirm;
        const char* says;
    };
    // A name of two blanks counts as empty. The last case is complete and consistent, and fails
    // only because 02 was added above.
    const Case cases[] = {
        {"", "甲", "pw", "pw", "用户帐号不能为空"},
        {"08", "  ", "pw", "pw", "用户名称不能为空"},
        {"08", "甲", "", "pw", "你还没有输入密码呢！"},
        {"08", "甲", "pw", "", "你还没有确认密码呢！"},
        {"08", "甲", "pw", "px", "密码前后不一致，请重新输入"},
        {"02", "甲", "pw", "pw", "此用户工号已存在!"},
    };
    // Already includes 02, so the duplicate case must leave the number as it is too.
    const int before = count("select count(*) from wq_operator");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Without clearing, a case that raised no prompt could be judged by the message of the
        // case before it.
        prompts->clear();
        TOperatorForm w;
        w.AddBtnClick();
        Type(w, QString::fromUtf8(c.id), QString::fromUtf8(c.name), QLatin1String(c.pass),
             QLatin1String(c.confirm));
        w.SaveBtnClick();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.says));
        EXPECT_EQ(count("select count(*) from wq_operator"), before);
        EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "08"), 0);
    }
}

TEST_F(OperatorFormTest, AdministratorIsNotDeletableOthersGoWithTheirRights) {
    addOperator(store_, "02", "张三", "部门");
    WQdb().execSql(
        "insert into wq_operatormemo (store_no,id,yourright,cflag) values (:s,'02','BOOKIN_INPUT','Y')",
        {{"s", store_}});
    TOperatorForm w;
    ASSERT_TRUE(w.TQ_UserList.locate("id", "01"));
    // With a Yes waiting, the administrator's row can survive only through the refusal and not
    // through an unanswered question.
    prompts->answer(ui::Answer::Yes);
    w.DeleteBtnClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("这是系统管理员，不能删除"));
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "01"), 1);

    // The delete acts on the row the list stands on, so 02 is located again before each click.
    ASSERT_TRUE(w.TQ_UserList.locate("id", "02"));
    prompts->answer(ui::Answer::No);
    w.DeleteBtnClick();
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "02"), 1);
    ASSERT_TRUE(w.TQ_UserList.locate("id", "02"));
    prompts->answer(ui::Answer::Yes);
    w.DeleteBtnClick();
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "02"), 0);
    // The right inserted at the start has to go with the operator; otherwise a later operator
    // given the id 02 would find it waiting.
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "02"), 0);
}

// Another store's operator of the same id, inserted first, keeps his row and rights whatever is
// added, edited, granted or deleted here; the rights editor and the copy of the administrator's
// rights read this store's rows only.
TEST_F(OperatorFormTest, AnotherStoresOperatorOfTheSameIdIsLeftAlone) {
    const QString branch = QStringLiteral("80009");
    addOperator(branch, "07", "分店七", "门市");
    // A granted code under the same id 07. If the editor ignored the store, it would show
    // BOOKIN_INPUT ticked for this store's 07.
    WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values "
                   "(:s, '07', 'BOOKIN_INPUT', 'Y', '进货录入')",
                   {{"s", branch}});
    // A code found under the branch's 01 alone. A copy that ignored the store would pick it up and
    // give the new 07 one row more than this store's administrator has.
    WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values "
                   "(:s, '01', 'ONLY_THERE', 'Y', '分店权限')",
                   {{"s", branch}});
    // Joins each code with its flag into one text, here BOOKIN_INPUTY and ONLY_THEREY. Comparing
    // it before and after catches an added row, a removed row and a changed flag in one step.
    const QString branchRows = QStringLiteral("select list(yourright||cflag) from wq_operatormemo where "
                                              "store_no=:s");
    const QString before = WQdb().scalar(branchRows, {{"s", branch}}).toString();
    // Queries afresh on each call, as it is compared once after the edit and again after the
    // delete.
    auto branchName = [&] {
        return WQdb()
            .scalar("select name from wq_operator where store_no=:s and id='07'", {{"s", branch}})
            .toString();
    };

    TOperatorForm w;
    w.AddBtnClick();
    Type(w, "07", "本店七", "pw", "pw");
    w.SaveBtnClick();
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "07"),
              rows(QStringLiteral("wq_operatormemo"), store_, "01"));

    ASSERT_TRUE(w.TQ_UserList.locate("id", "07"));
    w.ET_Name->setText(QStringLiteral("本店七改"));
    w.SaveBtnClick();
    EXPECT_EQ(branchName(), QStringLiteral("分店七"));

    {
        auto editor = Editor(store_, "07");
        // This store's 07 holds copied rows, all ungranted, so a tick could come only from the
        // branch's row.
        EXPECT_FALSE(editor->Ticked("BOOKIN_INPUT"));
        editor->SetTicked("BOOKOUT_INPUT", true);
        prompts->answer(ui::Answer::Yes);
        editor->BitBtn1Click();
    }
    ASSERT_TRUE(w.TQ_UserList.locate("id", "07"));
    prompts->answer(ui::Answer::Yes);
    w.DeleteBtnClick();
    EXPECT_EQ(rows(QStringLiteral("wq_operator"), store_, "07"), 0);
    EXPECT_EQ(branchName(), QStringLiteral("分店七"));
    EXPECT_EQ(WQdb().scalar(branchRows, {{"s", branch}}).toString(), before);
}

// The list follows the box as its text changes, with no button. One character of a two-character
// name finds nothing, the whole name finds 02 and fills the boxes, and clearing the box brings
// back both operators.
TEST_F(OperatorFormTest, NameFilterFindsWholeNamesOnly) {
    addOperator(store_, "02", "张三", "部门");
    TOperatorForm w;
    w.Et_QryName->setText(QStringLiteral("张"));
    EXPECT_TRUE(w.TQ_UserList.isEmpty());
    w.Et_QryName->setText(QStringLiteral("张三"));
    ASSERT_EQ(w.TQ_UserList.recordCount(), 1);
    EXPECT_EQ(w.Et_ID->text(), "02");
    w.Et_QryName->clear();
    EXPECT_EQ(w.TQ_UserList.recordCount(), 2);
}

// --- the rights editor ---

TEST_F(OperatorFormTest, AllowAllTicksItsListButTheExceptions) {
    struct Case {
        RightList list;
        std::vector<const char*> unticked; // after "允许全部" on an empty dialog
    };
    const Case cases[] = {
        {RightList::Input, {"ONLYSALE_INPUT"}},
        {RightList::Modify, {"INUPDATEPRICE", "UPTSELLDISCOUNT_MODI", "MONEYPAYPRE_MODI"}},
        {RightList::Other, {"CLASSCHECK"}},
        {RightList::Delete, {}},
        {RightList::Select, {}},
    };
    // He has no rights rows, so each editor opened below starts with nothing ticked, and a fresh
    // one per case keeps ticks from carrying over.
    addOperator(store_, "02", "张三", "部门");
    for (const Case& c : cases) {
        auto editor = Editor(store_, "02");
        editor->AllowAll(c.list);
        // Goes through the codes of every list, so a tick set outside the chosen list fails too.
        // For Modify, 33 codes less 3 exceptions leaves 30 ticked, and the other 79 of the 112
        // must stay clear.
        for (const RightCode& r : RightCodes()) {
            const bool expected =
                r.list == c.list && std::find_if(c.unticked.begin(), c.unticked.end(), [&](const char* u) {
                                        // Compares the characters; == on two const char pointers
                                        // would compare addresses.
                                        return qstrcmp(u, r.code) == 0;
                                    }) == c.unticked.end();
            EXPECT_EQ(editor->Ticked(QLatin1String(r.code)), expected) << r.code;
        }
    }
    // The last two of 修改权限 keep a tick they had.
    auto editor = Editor(store_, "02");
    // From an empty dialog, a box left alone looks the same as a box cleared. Ticking it first
    // tells the two apart.
    editor->SetTicked("MONEYPAYPRE_MODI", true);
    editor->AllowAll(RightList::Modify);
    EXPECT_TRUE(editor->Ticked("MONEYPAYPRE_MODI"));
    // Pins the table's size, which other tests here repeat as the literal 112. Adding a code means
    // changing those numbers as well.
    EXPECT_EQ(RightCodes().size(), 112u);
    EXPECT_EQ(RightCodesOf(RightList::Modify).size(), 33u);
}

// Saves twice, granting BOOKOUT_INPUT in the first round and withdrawing it in the second. The row
// count stays at 112, so the second save replaces the first one's rows instead of adding to them.
TEST_F(OperatorFormTest, SavingWritesAll112RowsOnceAndHasRightFollowsAtOnce) {
    addOperator(store_, "02", "张三", "门市");
    allowOperators("02"); // he edits his own rights
    core::G().Gs_OperatorId = QStringLiteral("02");
    core::G().Gs_Department = QStringLiteral("门市");
    for (int round = 0; round < 2; ++round) {
        auto editor = Editor(store_, "02");
        editor->SetTicked("BOOKOUT_INPUT", round == 0);
        // The blanks must be gone both from the running state and from the stored setting. The
        // setting's key ends in the operator's id, giving PRN_OPERATORTEL02.
        editor->Et_OperatorTel->setText(" 020-888 ");
        prompts->answer(ui::Answer::Yes);
        editor->BitBtn1Click();
        EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "02"), 112);
        EXPECT_EQ(count("select count(*) from wq_operatormemo where store_no=:s and id='02' and "
                        "(rightname is null or rightname='')",
                        {{"s", store_}}),
                  0);
        // Asked in the same session right after the save, so the answer may not come from rights
        // remembered earlier: true in round 0, false in round 1.
        EXPECT_EQ(core::HasRight(store_, "BOOKOUT_INPUT", false), round == 0);
    }
    EXPECT_EQ(core::G().PRN_OPERATORTEL, "020-888");
    EXPECT_EQ(core::GetConfigValue("PRN_OPERATORTEL02", "x"), "020-888");
}

// A group is itself an operator row, here G1, and a member belongs to it by having the group's
// name as his department. 03 has no rights rows of his own, so the right he gains must come from
// G1's.
TEST_F(OperatorFormTest, AGroupsRightsReachItsMembers) {
    addOperator(store_, "G1", "零售组", "分组");
    addOperator(store_, "03", "李四", "零售组");
    allowOperators("G1"); // a member edits his group's rights
    core::G().Gs_OperatorId = QStringLiteral("03");
    core::G().Gs_Department = QStringLiteral("零售组");
    // Shows that the right is absent beforehand, so the final check can be credited to the save.
    EXPECT_FALSE(core::HasRight(store_, "BOOKSALE_INPUT", false));
    auto editor = Editor(store_, "G1");
    editor->SetTicked("BOOKSALE_INPUT", true);
    prompts->answer(ui::Answer::Yes);
    editor->BitBtn1Click();
    EXPECT_TRUE(core::HasRight(store_, "BOOKSALE_INPUT", false));
}

// The rights rows and the settings saved with them succeed or fail together. An error partway must
// leave no rows behind and the setting as it was.
TEST_F(OperatorFormTest, AFailureInTheSaveChangesNothing) {
    addOperator(store_, "02", "张三", "部门");
    core::SetConfigValue("USERLIBNO02", "0");
    // The 60th code of the table fails to insert.
    const QString sixtieth = QLatin1String(RightCodes()[59].code);
    WQdb().execSql("create exception no_right 'right refused'");
    WQdb().execSql(QStringLiteral("create trigger t_no_right for wq_operatormemo before insert as begin "
                                  "if (new.yourright='%1') then exception no_right; end")
                       .arg(sixtieth));
    auto editor = Editor(store_, "02");
    editor->AllowAll(RightList::Select);
    editor->cbx_ONLYSELFMANORDER->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    prompts->answer(ui::Answer::Yes);
    EXPECT_THROW(editor->BitBtn1Click(), db::DbError);
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "02"), 0);
    EXPECT_EQ(core::GetConfigValue("ONLYSELFMANORDER02", "x"), "0");
}

TEST_F(OperatorFormTest, TheWarehouseIsTheEditedStoresOne) {
    const QString other = QStringLiteral("80002");
    addStore(other);
    WQdb().execSql("insert into wq_lib_info (id, lib_name, store_no, remark) values (7, '一号仓', :s, '')",
                   {{"s", other}});
    WQdb().execSql("insert into wq_lib_info (id, lib_name, store_no, remark) values (8, '二号仓', :s, '')",
                   {{"s", other}});
    addOperator(other, "02", "张三", "部门");
    // The session's count of 3 differs from the two warehouses of the edited store, so a list of
    // two must have been read for that store.
    core::G().Gi_LibCnt = 3;
    auto editor = Editor(other, "02");
    ASSERT_EQ(editor->cb_LibList->count(), 2);
    EXPECT_FALSE(editor->cb_LibList->isEnabled());
    // click sends the button's clicked signal as a user's press does, which setChecked would not.
    editor->RG_OneLib->click();
    EXPECT_TRUE(editor->cb_LibList->isEnabled());
    editor->cb_LibList->setCurrentText(QStringLiteral("一号仓"));
    prompts->answer(ui::Answer::Yes);
    editor->BitBtn1Click();
    // The setting holds the warehouse's id, 7, and not the name picked in the list.
    EXPECT_EQ(core::GetConfigValue("USERLIBNO02", "x"), "7");
    // Shown again, the bound warehouse is chosen.
    EXPECT_EQ(Editor(other, "02")->cb_LibList->currentText(), QStringLiteral("一号仓"));
}

// Choosing the single-warehouse option without a valid warehouse stops the save even after a Yes,
// and the ticked right is not written.
TEST_F(OperatorFormTest, SingleWarehouseWithoutAChoiceIsRefused) {
    addOperator(store_, "02", "张三", "部门");
    core::G().Gi_LibCnt = 1;
    auto editor = Editor(store_, "02");
    editor->RG_OneLib->click();
    editor->SetTicked("BOOKIN_INPUT", true);
    prompts->answer(ui::Answer::Yes);
    editor->BitBtn1Click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("所选仓不对！"));
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "02"), 0);

    // A No to the question writes nothing either.
    editor->RG_AllLibs->click();
    prompts->answer(ui::Answer::No);
    editor->BitBtn1Click();
    EXPECT_EQ(rows(QStringLiteral("wq_operatormemo"), store_, "02"), 0);
}

} // namespace

namespace {

// Enter in the confirmation box compares the passwords before any save. A mismatch is reported and
// empties both boxes; a match raises no prompt and moves the focus to the save button.
TEST_F(OperatorFormTest, EnterInTheConfirmationChecksThePasswords) {
    TOperatorForm w;
    w.show();
    // Qt reports a focus widget only within the active window, so the last check depends on this
    // and on the show before it.
    QApplication::setActiveWindow(&w);
    w.AddBtnClick();
    w.CT_Password->setText("pw");
    w.CT_Inform->setText("px");
    QTest::keyClick(w.CT_Inform, Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("密码前后不一致，请重新输入"));
    EXPECT_TRUE(w.CT_Password->text().isEmpty());
    EXPECT_TRUE(w.CT_Inform->text().isEmpty());
    w.CT_Password->setText("pw");
    w.CT_Inform->setText("pw");
    QTest::keyClick(w.CT_Inform, Qt::Key_Return);
    // Still the one prompt from the mismatch, so the matching pair added none.
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), w.SaveBtn);
}

} // namespace
