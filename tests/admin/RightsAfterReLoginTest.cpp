// The operators, settings and backup windows left open by the administrator when a clerk logs in:
// each writing action asks for the right of the operator logged in now.
#include "admin/OperatorForm.h"
#include "admin/OperatorMemoForm.h"
#include "admin/SettingKeys.h"
#include "admin/SettingsWork.h"
#include "admin/TFM_Backup.h"
#include "admin/UserForm.h"

#include "AdminFixture.h"
#include "core/NetTransSetOpener.h"
#include "core/RunState.h"
#include "core/Workstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace {

// Drives a table of window actions, each pressed twice on the same prepared window: first as
// operator 02, whose rights are flagged N, then as operator 01, whose rights are flagged Y.
// snapshot() flattens the state the actions can change into one string, so 02's press must leave
// it equal and 01's must alter it. The cases share one database, one set of windows and one prompt
// recorder and run in table order, so what one case's second press writes is the starting state of
// the next.
class RightsAfterReLoginTest : public test::AdminTest {
protected:
    // The base set-up comes first because the rows below are written through its WQdb() under its
    // store_. Operator 02 and the three rights of both operators are added here, then one book
    // with a stock of 5 for the actions that copy books or change stock.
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

    // Code and caption of each right. The code is the key in wq_operatormemo; the caption is also
    // what the refusal message shows, so it has to match the right column of the cases.
    static constexpr std::pair<const char*, const char*> kRights[] = {
        {"OPERATOR_SET", "人员权限"}, {"SYSTEM_SET", "系统设置"}, {"BACKUPDATA", "备份数据"}};

    // Can be repeated at will, since grant() replaces a row instead of adding one.
    void refuseTheClerk() {
        for (const auto& [code, caption] : kRights)
            grant("02", code, "N", caption);
    }
    void grant(const QString& id, const QString& code, const QString& flag, const QString& caption) {
        // Deleting first leaves one row per store, operator and right, however often the flag is
        // set again; the loop of the test resets the clerk's flags before each case.
        WQdb().execSql("delete from wq_operatormemo where store_no=:s and id=:id and yourright=:code",
                       {{"s", store_}, {"id", id}, {"code", code}});
        WQdb().execSql("insert into wq_operatormemo (store_no, id, yourright, cflag, rightname) values (:s, "
                       ":id, :code, :flag, :caption)",
                       {{"s", store_}, {"id", id}, {"code", code}, {"flag", flag}, {"caption", caption}});
    }
    static void logIn(const QString& id) {
        // Only the two globals change: no login window runs and no open window is told, which is
        // the situation under test.
        core::G().Gs_OperatorId = id;
        core::G().Gs_Department = id == u"01" ? QStringLiteral("系统管理") : QStringLiteral("门市");
    }

    // What the actions below may write: operators, rights, settings (the registry file too), the
    // own company, the parameter lists, stock, the second database's connection and books, and
    // the server backup's file.
    QString snapshot() {
        QStringList rows;
        // Each query has a fixed order, so two snapshots of the same rows compare equal. The
        // nullable columns go through coalesce because in SQL a null operand makes the whole
        // concatenation null, and a change elsewhere in that row would then not show.
        for (const char* sql :
             {"select store_no||id||name||coalesce(pass,'') from wq_operator order by store_no, id",
              "select store_no||id||yourright||cflag from wq_operatormemo order by store_no, id, yourright",
              "select name||'='||coalesce(myvalue,'') from wq_configure order by name",
              "select store_no||'/'||book_id||'/'||lib_no||'/'||lib from wq_libup order by store_no, "
              "book_id, "
              "lib_no",
              "select store_no||coalesce(name,'') from wq_client where ctype='U' order by store_no",
              "select id||'/'||name||'/'||coalesce(taxrate,0) from wq_busclass order by id, name"}) {
            db::Query q = WQdb().exec(QString::fromLatin1(sql));
            while (q.next())
                rows << q.value(0).toString();
        }
        QFile registry(tempPath(QStringLiteral("registry.ini")));
        if (registry.open(QIODevice::ReadOnly))
            rows << QString::fromUtf8(registry.readAll());
        // window_ is tested directly, so taking a snapshot before the backup window exists is
        // harmless. The count needs an open connection, hence the fixed text otherwise; going from
        // that text to a number is itself a visible change.
        const bool connected = window_ && window_->wqback_src.connected();
        rows << QStringLiteral("second: ") +
                    (connected ? window_->wqback_src.scalar("select count(*) from wq_bookinfo").toString()
                               : QStringLiteral("not connected"));
        rows << QStringLiteral("server backup: %1").arg(QFile::exists(tempPath(kServerBackup)));
        // Opening the transfer settings leaves no row or file here, so a counter stands in for the
        // write.
        rows << QStringLiteral("transfer settings opened: %1").arg(transferSettingsOpened_);
        return rows.join(u'\n');
    }

    // The same name is typed into Et_SetupPath by the server backup case and looked up under the
    // temporary path by snapshot(); the two have to agree.
    static inline const QString kServerBackup = QStringLiteral("full.fbk");
    int transferSettingsOpened_ = 0;
};

// Turns the first switch of a settings tab: its save then has something to write.
void TurnFirstSwitch(admin::TUserForm& w, std::span<const admin::SettingKey> keys) {
    // Flag and InvertedFlag keys are both edited through a check box, so either will do. The box
    // is flipped rather than set, which makes a difference whatever value was stored.
    for (const admin::SettingKey& key : keys)
        if (key.form == admin::SettingKey::Form::Flag || key.form == admin::SettingKey::Form::InvertedFlag) {
            auto* box = w.control<QCheckBox>(key.control);
            box->setChecked(!box->isChecked());
            return;
        }
    // Without this failure a tab with no check box would go on to a save that has nothing new to
    // write.
    ADD_FAILURE() << "a tab without a switch";
}

TEST_F(RightsAfterReLoginTest, AWindowLeftOpenWritesNothingForAClerkWithoutItsRight) {
    // Each window is made while the administrator is logged in; the action runs for whoever is
    // logged in when it is pressed.
    std::unique_ptr<admin::TOperatorForm> operators;
    std::unique_ptr<admin::TUserForm> settings;
    std::unique_ptr<admin::TOperatorMemoForm> editor;
    // Makes the window on the first call and hands back the same one afterwards, so the cases work
    // on a window that was built under the administrator.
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
    // run is called twice, by the clerk and then by the administrator, while open is called once
    // before both. A case without preparation leaves open empty, and the loop tests for that.
    struct Case {
        const char* window;
        const char* right; // its caption, as the refusal names it
        const char* action;
        std::function<void()> run;
        std::function<void()> open = {};
    };
    // Counts the clerk's presses too, so the two never write the same value: the company name case
    // uses 1 and 2, the item case 3 and 4 (names 13 and 14), the list case 5 and 6.
    int runs = 0; // each run of an action writes a value of its own
    // A settings tab's 确定, the tab shown by the administrator (which stores its defaults) with
    // its first switch turned.
    auto tab = [&](const char* action, QWidget* admin::TUserForm::*page,
                   std::span<const admin::SettingKey> (*keys)(), bool (admin::TUserForm::*save)()) {
        // page, keys and save are captured by value because they are parameters of tab and gone
        // when it returns; settingsForm lives as long as the test body and may be captured by
        // reference.
        return Case{"系统设置", "系统设置", action, [&settingsForm, save] { (settingsForm().*save)(); },
                    [&settingsForm, page, keys] {
                        admin::TUserForm& w = settingsForm();
                        // Going through another page first makes the next line a real page change
                        // even when the wanted tab is already current; Qt signals no change for
                        // the page already shown.
                        w.PageControl1->setCurrentWidget(w.TabSheet1);
                        w.PageControl1->setCurrentWidget(w.*page);
                        TurnFirstSwitch(w, keys());
                    }};
    };
    const QString second = makeSecond();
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
             // The tick and the answer are set before the click, since the confirmation is asked
             // while the click runs. A refused clerk never reaches that question, so the answer
             // stays queued until the loop drops it.
             editor->SetTicked("BOOKOUT_INPUT", true);
             prompts->answer(ui::Answer::Yes);
             editor->BitBtn1Click();
         },
         [&] {
             // Unlike the other windows, the editor is made anew in its own case, still under the
             // administrator, and loaded with operator 02's rights.
             editor = std::make_unique<admin::TOperatorMemoForm>(store_);
             editor->Edit1->setText("02");
             editor->FormShow();
         }},
        {"系统设置", "系统设置", "保存 (单位信息)",
         [&] {
             admin::TUserForm& w = settingsForm();
             w.ModifyBtnClick();
             w.control<QLineEdit>("CT_NAME")->setText(QStringLiteral("新华书店%1").arg(++runs));
             w.SaveBtnClick();
         }},
        tab("系统参数", &admin::TUserForm::TabSheet3, admin::SystemParamKeys,
            &admin::TUserForm::Btn_SystemSetClick),
        tab("打印", &admin::TUserForm::TS_Print, admin::PrintKeys, &admin::TUserForm::Btn_PrintClick),
        tab("拨号", &admin::TUserForm::TS_Dial, admin::DialKeys, &admin::TUserForm::Btn_DialClick),
        tab("其它", &admin::TUserForm::TabSheet2, admin::Other1Keys, &admin::TUserForm::Btn_OtherClick),
        tab("其它2", &admin::TUserForm::TabSheet5, admin::Other2Keys, &admin::TUserForm::Btn_Other2Click),
        tab("折扣", &admin::TUserForm::TabSheet4, admin::DiscountKeys, &admin::TUserForm::Btn_DiscountClick),
        {"系统设置", "系统设置", "项目保存",
         [&] {
             admin::TUserForm& w = settingsForm();
             w.TQ_ItemList.append();
             w.TQ_ItemList.setValue(QStringLiteral("name"), QString::number(10 + ++runs));
             w.TQ_ItemList.setValue(QStringLiteral("taxrate"), 2.5);
             w.TQ_ItemList.post();
             w.Btn_ItemSaveClick();
         },
         [&] {
             admin::TUserForm& w = settingsForm();
             w.PageControl1->setCurrentWidget(w.TabSheet4);
             // A failed ASSERT_TRUE leaves only this lambda; the loop still goes on to press the
             // button.
             ASSERT_TRUE(w.TQ_ItemSel.locate(QStringLiteral("seq_no"), 12));
             w.TQ_ItemSelAfterScroll();
         }},
        // The login boxes, each allowed by the list to be switched on.
        {"系统设置", "系统设置", "登录使用机号", [&] { settingsForm().cbx_UseLoginMachineNo->click(); },
         [&] {
             // The list and the page set here also serve the next case, 限制登录, which has no
             // preparation of its own.
             admin::SaveAllowList({core::GetMachineCode(), admin::NextLoginCode(true, core::G().MACHINE_NO)});
             settingsForm().PageControl1->setCurrentWidget(settingsForm().Ts_Sql);
         }},
        {"系统设置", "系统设置", "限制登录", [&] { settingsForm().cbx_LimtLogin->click(); }},
        {"系统设置", "系统设置", "保存列表",
         [&] {
             admin::TUserForm& w = settingsForm();
             // Only the first line differs between presses; this machine's code and the login code
             // stay in the list.
             w.Memo_Sql->setPlainText(QStringLiteral("A%1机\n").arg(++runs) + core::GetMachineCode() + u'\n' +
                                      admin::NextLoginCode(true, core::G().MACHINE_NO));
             w.Btn_SaveListClick();
         }},
        {"系统设置", "系统设置", "传送参数设置",
         [&] {
             // Returning nullptr keeps a real window from opening; only the request is counted.
             core::setOpener<core::NetTransSetRequest>([&](QWidget*, const core::NetTransSetRequest&) {
                 ++transferSettingsOpened_;
                 return nullptr;
             });
             settingsForm().Btn_NetTransSetClick();
             // The opener is registered outside this test object and its lambda refers to the
             // object, so it is taken out again before the test can end.
             core::setOpener<core::NetTransSetRequest>({});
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
             // Changes the stock row made in SetUp, whose snapshot line ends in /99 afterwards.
             // Later cases start from that stock.
             w.Memo_Sql->setPlainText("update wq_libup set lib=99");
             w.Btn_ExecSqlClick();
         }},
        {"备份/恢复", "备份数据", "临时备份", [&] { window().Btn_TempBackClick(); },
         [&] { window().Et_SetupPath->setText(second); }},
        {"备份/恢复", "备份数据", "连接", [&] { window().Btn_ConnectClick(); },
         [&] { window().wqback_src.close(); }},
        {"备份/恢复", "备份数据", "备份",
         [&] {
             // Relies on the connection that the administrator's press in the case before left
             // open: the copied books show in the snapshot only while wqback_src is connected.
             window().cbx_BookInfo->setChecked(true);
             window().Btn_BakupClick();
         }},
        {"备份/恢复", "备份数据", "服务器备份",
         [&] {
             window().Et_SetupPath->setText(kServerBackup);
             window().Btn_InterbaseClick();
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
    // All three windows are built now, under operator 01. Built later, they could be made under
    // the clerk, and the test would no longer cover a window left open.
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
        // Taken after the preparation, so that what opening a window or tab stores is not counted
        // against the clerk. The same value is the yardstick for both presses.
        const QString before = snapshot();
        logIn("02");
        c.run();
        // The whole list is compared, so a confirmation shown before the refusal fails too: the
        // right has to be asked for first. For 删除 the single text is 对不起，你没有[人员权限]这个权限！
        EXPECT_EQ(
            prompts->texts(),
            QStringList{QStringLiteral("对不起，你没有[%1]这个权限！").arg(QString::fromUtf8(c.right))});
        EXPECT_EQ(snapshot(), before);
        // Removes a Yes the refused press did not use, so the administrator's press finds just the
        // one it queues itself.
        prompts->dropAnswers();

        // The same action for the administrator writes: the refusal above was what stopped it.
        logIn("01");
        prompts->clear();
        c.run();
        prompts->dropAnswers();
        // Also guards the snapshot: a new case whose effect snapshot() does not record fails here,
        // and needs a row added there.
        EXPECT_NE(snapshot(), before);
    }
}

} // namespace
