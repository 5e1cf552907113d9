// The operators, settings and backup windows left open by the administrator when a clerk logs in:
// each writing action asks for the right of the operator logged in now.
#include "admin/OperatorForm.h"
#include "admin/OperatorMemoForm.h"
#include "admin/TFM_Backup.h"
#include "admin/UserForm.h"

#include "AdminFixture.h"
#include "core/RunState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace {

class RightsAfterReLoginTest : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        WQdb().execSql("insert into wq_operator (store_no, id, name, pass, department) values (:s, '02', "
                       "'李四', 'pw', '门市')",
                       {{"s", store_}});
        for (const auto& [code, caption] : kRights)
            grant("01", code, "Y", caption);
        refuseTheClerk();
        addBook(store_, 1, "9787300000001");
        setStock(store_, 1, 1, 5);
    }

    static constexpr std::pair<const char*, const char*> kRights[] = {
        {"OPERATOR_SET", "人员权限"}, {"SYSTEM_SET", "系统设置"}, {"BACKUPDATA", "备份数据"}};

    void refuseTheClerk() {
        for (const auto& [code, caption] : kRights)
            grant("02", code, "N", caption);
    }
    void grant(const QString& id, const QString& code, const QString& flag, const QString& caption) {
        WQdb().execSql("delete from wq_operatormemo where store_no=:s and id=:id and yourright=:code",
                       {{"s", store_}, {"id", id}, {"code", code}});
        WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values (:s, "
                       ":id, :code, :flag, :caption)",
                       {{"s", store_}, {"id", id}, {"code", code}, {"flag", flag}, {"caption", caption}});
    }
    static void logIn(const QString& id) {
        core::G().Gs_OperatorId = id;
        core::G().Gs_Department = id == u"01" ? QStringLiteral("系统管理") : QStringLiteral("门市");
    }

    // What the actions below may write: operators, rights, settings and stock.
    QString snapshot() {
        QStringList rows;
        for (const char* sql :
             {"select store_no||id||name||coalesce(pass,'') from wq_operator order by store_no, id",
              "select store_no||id||yourright||cflag from wq_operatormemo order by store_no, id, yourright",
              "select name||'='||coalesce(myvalue,'') from wq_configure order by name",
              "select store_no||'/'||book_id||'/'||lib_no||'/'||lib from wq_libup order by store_no, "
              "book_id, "
              "lib_no"}) {
            db::Query q = WQdb().exec(QString::fromLatin1(sql));
            while (q.next())
                rows << q.value(0).toString();
        }
        return rows.join(u'\n');
    }
};

TEST_F(RightsAfterReLoginTest, AWindowLeftOpenWritesNothingForAClerkWithoutItsRight) {
    // Each window is made while the administrator is logged in; the action runs for whoever is
    // logged in when it is pressed.
    std::unique_ptr<admin::TOperatorForm> operators;
    std::unique_ptr<admin::TUserForm> settings;
    std::unique_ptr<admin::TOperatorMemoForm> editor;
    auto operatorForm = [&]() -> admin::TOperatorForm& {
        if (!operators)
            operators = std::make_unique<admin::TOperatorForm>();
        return *operators;
    };
    auto settingsForm = [&]() -> admin::TUserForm& {
        if (!settings)
            settings = std::make_unique<admin::TUserForm>();
        return *settings;
    };
    struct Case {
        const char* window;
        const char* right; // its caption, as the refusal names it
        const char* action;
        std::function<void()> run;
        std::function<void()> open = {};
    };
    const Case cases[] = {
        {"人员权限", "人员权限", "保存 a new operator",
         [&] {
             admin::TOperatorForm& w = operatorForm();
             w.AddBtnClick();
             w.Et_ID->setText("09");
             w.ET_Name->setText("赵九");
             w.CT_Password->setText("pw9");
             w.CT_Inform->setText("pw9");
             w.SaveBtnClick();
         }},
        {"人员权限", "人员权限", "权限 保存",
         [&] {
             editor->SetTicked("BOOKOUT_INPUT", true);
             prompts->answer(ui::Answer::Yes);
             editor->BitBtn1Click();
         },
         [&] {
             editor = std::make_unique<admin::TOperatorMemoForm>(store_);
             editor->Edit1->setText("02");
             editor->FormShow();
         }},
        {"系统设置", "系统设置", "单号设置 确定",
         [&] {
             admin::TUserForm& w = settingsForm();
             auto* box = w.control<QCheckBox>("cbx_UseclientOno");
             box->setChecked(!box->isChecked());
             w.Btn_OrderHeadClick();
         }},
        {"系统设置", "系统设置", "执行SQL",
         [&] {
             admin::TUserForm& w = settingsForm();
             w.Memo_Sql->setPlainText("update wq_libup set lib=99");
             w.Btn_ExecSqlClick();
         }},
        {"备份/恢复", "备份数据", "数据处理",
         [&] {
             window().cbb_ProcessData->setEditText("期初库存替换现在库存");
             window().Btn_SpecClick();
         }},
        {"备份/恢复", "备份数据", "设为默认",
         [&] {
             window().Et_SetupPath->setText("data/elsewhere");
             window().Btn_DefaultClick();
         }},
        // Last: the administrator's run removes the clerk.
        {"人员权限", "人员权限", "删除",
         [&] {
             admin::TOperatorForm& w = operatorForm();
             ASSERT_TRUE(w.TQ_UserList.locate("id", "02"));
             prompts->answer(ui::Answer::Yes);
             w.DeleteBtnClick();
         }},
    };
    logIn("01");
    operatorForm();
    settingsForm();
    window();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " / " + c.action);
        refuseTheClerk(); // an earlier case's administrator may have saved the clerk's rights
        logIn("01");
        prompts->clear();
        if (c.open)
            c.open(); // the administrator opens the window
        const QString before = snapshot();
        logIn("02");
        c.run();
        EXPECT_EQ(
            prompts->texts(),
            QStringList{QStringLiteral("对不起，你没有[%1]这个权限！").arg(QString::fromUtf8(c.right))});
        EXPECT_EQ(snapshot(), before);
        prompts->dropAnswers();

        // The same action for the administrator writes: the refusal above was what stopped it.
        logIn("01");
        prompts->clear();
        c.run();
        prompts->dropAnswers();
        EXPECT_NE(snapshot(), before);
    }
}

} // namespace
