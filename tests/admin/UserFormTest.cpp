/*
 * Drives the settings form against a test database and checks what reaches the configuration
 * table, the registry, the cached run state and the user's prompts. A table pairs the parameter
 * tabs with their key lists and save handlers, so that one loop can change the controls, save, and
 * compare what was stored with what was shown. The fixture builds a fresh form per test, and its
 * helpers read the stores directly instead of asking the form. The other tests follow one area
 * each: refusals, the workstation allow list, the own-company row, price lists, the server
 * password, printing, date limits and keyboard editing. Order matters throughout, since showing a
 * tab reloads its controls and can insert default rows.
 */
#include "admin/UserForm.h"
#include "admin/SettingsWork.h"
#include "core/NetTransSetOpener.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/Workstation.h"
#include "db/DbError.h"
#include "exchange/FM_NetTransSet.h"
#include "exchange/MenuWiring.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

using admin::SettingKey;
using admin::TUserForm;

namespace {

// Ties one page to its key list and save handler. Page and handler are pointers to members, so the
// table can be built before a form exists and is applied with form->*tab.page or
// (form->*tab.save)() to whichever form SetUp created.
struct Tab {
    const char* name;
    QWidget* TUserForm::*page;
    std::span<const SettingKey> (*keys)();
    bool (TUserForm::*save)();
};

// Add a row here for a new parameter tab and the two tests that walk the whole table cover it.
// TabSheet1 and Ts_Sql are left out because they have no row of keys and are exercised by tests of
// their own.
const Tab kTabs[] = {
    {"系统参数", &TUserForm::TabSheet3, admin::SystemParamKeys, &TUserForm::Btn_SystemSetClick},
    {"单号设置", &TUserForm::TS_OrderNum, admin::OrderNumKeys, &TUserForm::Btn_OrderHeadClick},
    {"打印参数", &TUserForm::TS_Print, admin::PrintKeys, &TUserForm::Btn_PrintClick},
    {"拔号传送", &TUserForm::TS_Dial, admin::DialKeys, &TUserForm::Btn_DialClick},
    {"价格折扣", &TUserForm::TabSheet4, admin::DiscountKeys, &TUserForm::Btn_DiscountClick},
    {"其它参数1", &TUserForm::TabSheet2, admin::Other1Keys, &TUserForm::Btn_OtherClick},
    {"其它参数2", &TUserForm::TabSheet5, admin::Other2Keys, &TUserForm::Btn_Other2Click},
};

// Counts by probing ids from 0 until button() gives null, so the ids have to run without a gap:
// buttons 0, 1 and 2 give 3. A group without a button 0 gives 0, which changeAll cannot use as a
// modulus.
int radioCount(admin::RadioGroup* group) {
    int n = 0;
    while (group->button(n))
        ++n;
    return n;
}

// Owns the form for the length of one test and offers the helpers that move between tabs, read
// back what was stored, and alter controls in bulk.
class UserFormTest : public test::DbTest {
protected:
    void SetUp() override {
        // The base fixture goes first and the form last, so the form's constructor already finds
        // the prepared database and the operator id.
        DbTest::SetUp();
        core::G().Gs_OperatorId = QStringLiteral("01"); // the administrator, who holds SYSTEM_SET
        form = new TUserForm;
    }
    void TearDown() override {
        // The form goes before the base fixture is torn down, so its destructor still runs with
        // the database set up. If something else has destroyed the form, the QPointer holds null
        // and the delete does nothing.
        delete form.data();
        DbTest::TearDown();
    }

    void show(const Tab& tab) { show(form->*tab.page); }
    // Goes by way of TabSheet1 because QTabWidget reports no change when the requested page is
    // already current. The detour makes sure the page is really entered again, which is what
    // reloads its controls; several tests rely on that to drop unsaved edits.
    void show(QWidget* page) {
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        form->PageControl1->setCurrentWidget(page);
    }

    // Queries the table itself and not a cached copy, so a save that only updated memory would be
    // noticed.
    QVariant stored(const QString& key) {
        return WQdb().scalar(QStringLiteral("select myvalue from wq_configure where name=:name"),
                             {{"name", key}});
    }
    // Picks the place by the key's own store, which lets the table-driven tests compare registry
    // and database keys in one loop.
    QString storedValue(const SettingKey& key) {
        if (key.store == SettingKey::Store::Registry) {
            core::RegistryKey reg;
            reg.open(core::RegistryKey::Access::Read);
            return reg.read(key.name());
        }
        return stored(key.name()).toString();
    }
    // Renders whichever cache member the key points to as text. The last branch uses numberCache
    // without testing it, so call this only for a key whose cached() is true.
    QString cacheText(const SettingKey& key) {
        const core::RunState& g = core::G();
        if (key.textCache)
            return g.*key.textCache;
        if (key.intCache)
            return QString::number(g.*key.intCache);
        return QString::number(g.*key.numberCache);
    }

    // What the configuration holds: every key and the registry file, for "nothing changed".
    QString snapshot() {
        // The sorted query makes two snapshots comparable as plain strings. A registry file that
        // does not exist adds no row, so its creation would show as a difference too. Of the run
        // state only the five fields below are compared; extend that list when a refusal must also
        // protect another cache.
        QStringList rows;
        db::Query q = WQdb().exec(QStringLiteral("select name, myvalue from wq_configure order by name"));
        while (q.next())
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        QFile reg(tempPath(QStringLiteral("registry.ini")));
        if (reg.open(QIODevice::ReadOnly))
            rows << QString::fromUtf8(reg.readAll());
        const core::RunState& g = core::G();
        rows << QString::number(g.FSTLIBDISCOUNT) << QString::number(g.Gi_LibNo) << g.MACHINE_NO
             << QString::number(g.Gi_RentLibNo) << g.USECLIENTLIMT;
        return rows.join(u'\n');
    }

    // Gives every control of the table another value than it shows, valid for its checks.
    void changeAll(std::span<const SettingKey> keys) {
        // Counts the keys from 1 so that neighbouring boxes get different values and a save that
        // mixes up two of them is caught.
        int n = 0;
        for (const SettingKey& key : keys) {
            QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(key.control));
            // A fatal assertion leaves only this helper, not the test that called it, so after a
            // missing control the test goes on with the remaining keys unchanged.
            ASSERT_NE(w, nullptr) << key.key;
            ++n;
            switch (key.form) {
            case SettingKey::Form::Flag:
            case SettingKey::Form::InvertedFlag: {
                // The static casts in this switch trust the key's form to match the widget's
                // class; a key declared with the wrong form would be cast to the wrong type.
                auto* box = static_cast<QCheckBox*>(w);
                box->setChecked(!box->isChecked());
                break;
            }
            case SettingKey::Form::Text:
            case SettingKey::Form::Typed: {
                auto* edit = static_cast<QLineEdit*>(w);
                // The remainder keeps plain text at two characters, short enough for narrow
                // columns: the 12th key gets Q2. A whole number is not shortened, so the same
                // position would give 3 + 12 = 15.
                QString value = QStringLiteral("Q") + QString::number(n % 10);
                // Values have to pass the tab's own checks. The two no-book price ratios may not
                // be below 1 and get 1.5, while the discounts may not exceed 1, so the other
                // numbers get 0.85.
                if (key.check == SettingKey::Check::Whole)
                    value = QString::number(3 + n);
                else if (key.check == SettingKey::Check::StoreLib)
                    value = QStringLiteral("1"); // the store's one warehouse
                else if (key.check == SettingKey::Check::Number)
                    value =
                        qstrcmp(key.key, "NOBOOKINSELLSALE") == 0 || qstrcmp(key.key, "NOBOOKINSELLSELL") == 0
                            ? QStringLiteral("1.5")
                            : QStringLiteral("0.85");
                edit->setText(value);
                break;
            }
            case SettingKey::Form::Index:
                if (auto* group = qobject_cast<admin::RadioGroup*>(w)) {
                    // Steps to the next button and wraps round: index 2 of 3 becomes (2 + 1) % 3 =
                    // 0.
                    group->setIndex((group->index() + 1) % radioCount(group));
                } else {
                    // A combo box with nothing selected has index -1 and so moves to 0. With a
                    // single entry the index stays 0, which the first test would report as a key
                    // it did not change.
                    auto* combo = static_cast<QComboBox*>(w);
                    combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
                }
                break;
            case SettingKey::Form::Choice: {
                auto* combo = static_cast<QComboBox*>(w);
                // An editable box accepts text outside its list, so a fixed port name will do.
                // Otherwise the last entry is taken, which is a change only as long as the box was
                // not already showing it.
                if (combo->isEditable())
                    combo->setCurrentText(QStringLiteral("COM3"));
                else
                    combo->setCurrentIndex(combo->count() - 1);
                break;
            }
            }
        }
    }

    QPointer<TUserForm> form;
};

// Takes each tab through a full round: remove its rows, show it and expect defaults, change and
// save, compare store and cache, then change again without saving and expect the saved values
// back.
TEST_F(UserFormTest, EveryTabInsertsItsDefaultsSavesEveryKeyWithItsCacheAndReloads) {
    for (const Tab& tab : kTabs) {
        SCOPED_TRACE(tab.name);
        // Only database keys are removed, so showing the tab has to put their rows back with the
        // default values.
        for (const SettingKey& key : tab.keys())
            if (key.store == SettingKey::Store::Config)
                WQdb().execSql(QStringLiteral("delete from wq_configure where name=:name"),
                               {{"name", key.name()}});
        show(tab);
        for (const SettingKey& key : tab.keys()) {
            EXPECT_EQ(storedValue(key), key.defaultValue()) << key.key;
            // Store and control may differ for an empty default: the store holds the empty text
            // while the control shows the key's blankAs text in its place.
            EXPECT_EQ(form->ControlValue(key), key.blankAs && key.defaultValue().isEmpty()
                                                   ? QString::fromUtf8(key.blankAs)
                                                   : key.defaultValue())
                << key.key;
        }

        changeAll(tab.keys());
        // States the tabs refuse without: a chosen order state.
        form->cb_UpOrderSts->setCurrentIndex(0);
        form->cb_OrderSts->setCurrentIndex(0);
        // Filled after the two state boxes are set, so that it holds exactly what the save will
        // see. ControlValue gives the controls' content in the form it is stored in.
        std::map<QString, QString> expected;
        for (const SettingKey& key : tab.keys())
            expected[key.name()] = form->ControlValue(key);
        ASSERT_TRUE((form->*tab.save)()) << prompts->lastText().toStdString();
        for (const SettingKey& key : tab.keys()) {
            // Guards the test itself. If a value still equalled its default, the comparison with
            // the store would pass even for a save that wrote nothing.
            EXPECT_NE(expected[key.name()], key.defaultValue()) << key.key << " was not changed by the test";
            EXPECT_EQ(storedValue(key), expected[key.name()]) << key.key;
            if (key.cached()) {
                // Numeric caches are compared as numbers turned back into text, so spelling does
                // not matter: a box holding 1.50 and a cached 1.5 both come out as 1.5.
                EXPECT_EQ(cacheText(key), key.numberCache ? QString::number(expected[key.name()].toDouble())
                                                          : expected[key.name()])
                    << key.key;
            }
        }

        // An edit left without 确定 gives way to the stored values at the next showing.
        changeAll(tab.keys());
        // Entering the tab again is what triggers the reload; reading the controls without it
        // would return the edits just made.
        show(tab);
        for (const SettingKey& key : tab.keys())
            EXPECT_EQ(form->ControlValue(key), expected[key.name()]) << key.key;
    }
}

TEST_F(UserFormTest, ToolbarSaveStoresTheShownChangesOfEveryTabOrStopsAtTheTabThatRefuses) {
    // Every tab changed without its 确定, another tab in front: 保存 stores them all.
    form->ModifyBtnClick();
    // One map for all tabs, unlike the previous test, because a single click has to store
    // everything. It assumes key names are unique across tabs; with a shared name the later tab's
    // value would replace the earlier one.
    std::map<QString, QString> expected;
    for (const Tab& tab : kTabs) {
        show(tab);
        changeAll(tab.keys());
        form->cb_UpOrderSts->setCurrentIndex(0);
        form->cb_OrderSts->setCurrentIndex(0);
        for (const SettingKey& key : tab.keys())
            expected[key.name()] = form->ControlValue(key);
    }
    show(form->TabSheet1);
    form->SaveBtn->click();
    // A disabled save button is the sign that the save went through, as the refusal further down
    // leaves it enabled. The prompt is printed because it names the reason when a tab refuses.
    EXPECT_FALSE(form->SaveBtn->isEnabled()) << prompts->lastText().toStdString();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    for (const Tab& tab : kTabs) {
        SCOPED_TRACE(tab.name);
        for (const SettingKey& key : tab.keys())
            EXPECT_EQ(storedValue(key), expected[key.name()]) << key.key;
    }

    // A refusing tab stops the save in front, its changes still shown; the tabs after it wait.
    form->ModifyBtnClick();
    // Two tabs are edited, one with a value that must be refused and one with a valid change, to
    // show that the refusal of the first holds back the second as well.
    show(form->TabSheet3);
    auto* cost = form->control<QLineEdit>("Et_FstLibDiscount");
    cost->setText(QStringLiteral("1.5"));
    show(form->TabSheet2);
    auto* clear = form->control<QCheckBox>("cbx_ClearOrderData");
    clear->setChecked(!clear->isChecked());
    const QString clearWanted = clear->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Taken after the tabs were shown, since showing a tab can insert default rows; from here on
    // only the save could alter the configuration.
    const QString before = snapshot();
    prompts->clear();
    form->SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("期初库存成本折扣不能大于1"));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
    EXPECT_EQ(cost->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    EXPECT_EQ(snapshot(), before);

    // With the one bad value corrected, the next click has to store both this tab and the change
    // that was waiting on TabSheet2, without either being entered again.
    cost->setText(QStringLiteral("0.5"));
    form->SaveBtn->click();
    EXPECT_FALSE(form->SaveBtn->isEnabled()) << prompts->lastText().toStdString();
    EXPECT_EQ(stored(QStringLiteral("CLEARORDERDATA")).toString(), clearWanted);
    EXPECT_EQ(stored(QStringLiteral("FSTLIBDISCOUNT")).toString(), QStringLiteral("0.5"));
}

TEST_F(UserFormTest, EveryRefusalLeavesSettingsRegistryAndCachesAsTheyWere) {
    // One refusal: the page to show, the edit that spoils it, the handler to call and the exact
    // message expected. The edit is a std::function because the rows mix closures that capture
    // with lambdas that do not.
    struct Case {
        const char* what;
        QWidget* TUserForm::*page;
        std::function<void(TUserForm&)> edit;
        bool (TUserForm::*save)();
        QString message;
    };
    auto text = [](const char* name, const char* value) {
        // The closure copies only the two pointers. That is enough because the rows pass string
        // literals, which outlive the closures.
        return [=](TUserForm& f) { f.control<QLineEdit>(name)->setText(QString::fromUtf8(value)); };
    };
    const Case cases[] = {
        {"成本折扣大于1", &TUserForm::TabSheet3, text("Et_FstLibDiscount", "1.5"),
         &TUserForm::Btn_SystemSetClick, QStringLiteral("期初库存成本折扣不能大于1")},
        {"成本折扣不是数", &TUserForm::TabSheet3, text("Et_FstLibDiscount", "nan"),
         &TUserForm::Btn_SystemSetClick, QStringLiteral("无进货史毛利计算及检查使用平均进货折扣必须是数字")},
        {"仓号", &TUserForm::TabSheet3, [](TUserForm& f) { f.cb_lib->setCurrentIndex(-1); },
         &TUserForm::Btn_SystemSetClick, QStringLiteral("仓号设置不对!")},
        {"天数", &TUserForm::TabSheet3,
         [](TUserForm& f) {
             // changeAll has just moved this group on by one, so the edit sets the choice that
             // uses the day count. 1e5 reads as a floating-point number but is not a whole number
             // written in digits.
             f.RG_UptOrderSel->setIndex(1);
             f.Et_UptOrderDay->setText(QStringLiteral("1e5"));
         },
         &TUserForm::Btn_SystemSetClick, QStringLiteral("查询/制单/改单时限的天数必须是数字")},
        {"折行字数", &TUserForm::TS_Print, text("Et_PrnOrderRemarkMax", "abc"), &TUserForm::Btn_PrintClick,
         QStringLiteral("单据总单备注打印折行字数必须是数字")},
        {"小票宽度", &TUserForm::TS_Print, text("Et_FixPrnWidth", "12a"), &TUserForm::Btn_PrintClick,
         QStringLiteral("小票固定打印宽度必须是数字")},
        {"上传状态", &TUserForm::TS_Dial,
         [](TUserForm& f) {
             // The tick is set outright because changeAll has just flipped it, and the missing
             // order state is refused only together with this option.
             f.control<QCheckBox>("cbx_UpOrderOnlyAuthed")->setChecked(true);
             f.cb_UpOrderSts->setCurrentIndex(-1);
         },
         &TUserForm::Btn_DialClick, QStringLiteral("没选或选择状态不对")},
        {"零售折扣", &TUserForm::TabSheet4, text("Et_SaleDiscount", "1.01"), &TUserForm::Btn_DiscountClick,
         QStringLiteral("零售默认折扣不能大于1")},
        {"零售折扣inf", &TUserForm::TabSheet4, text("Et_SaleDiscount", "inf"), &TUserForm::Btn_DiscountClick,
         QStringLiteral("零售统一默认折扣必须是数字")},
        {"租金", &TUserForm::TabSheet4, text("Et_DayRent", "1,5"), &TUserForm::Btn_DiscountClick,
         QStringLiteral("租书每天每本租金[非A类会员]必须是数字")},
        {"租书仓号", &TUserForm::TabSheet4, text("Et_RentLibNo", "9"), &TUserForm::Btn_DiscountClick,
         QStringLiteral("仓号不存在：9")},
        {"转单状态", &TUserForm::TabSheet2,
         [](TUserForm& f) {
             f.control<QCheckBox>("cbx_OrderCovertOnlyAuthed")->setChecked(true);
             f.cb_OrderSts->setCurrentIndex(-1);
         },
         &TUserForm::Btn_OtherClick, QStringLiteral("没选或选择状态不对")},
        {"零售比例", &TUserForm::TabSheet5, text("Et_NoBookInSellSale", "0.9"), &TUserForm::Btn_Other2Click,
         QStringLiteral("零售单价设定比例不能小于1")},
        {"批销比例", &TUserForm::TabSheet5, text("Et_NoBookInSellSell", "0.9"), &TUserForm::Btn_Other2Click,
         QStringLiteral("批销单价设定比例不能小于1")},
        {"比例不是数", &TUserForm::TabSheet5, text("Et_NoBookInSellSell", "."), &TUserForm::Btn_Other2Click,
         QStringLiteral("批销单价设定比例必须是数字")},
        {"类别为空", &TUserForm::TabSheet5,
         [](TUserForm& f) {
             // An empty class name is refused only when the price is taken by the set ratio, so
             // the group is put on that choice before the box is cleared.
             f.control<admin::RadioGroup>("RG_UseNoBookInSellCalPrice")->setIndex(1);
             f.control<QLineEdit>("Et_NoBookInSellClass")->clear();
         },
         &TUserForm::Btn_Other2Click, QStringLiteral("使用按设定比例取单价，类别名称不能为空")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One form serves all the cases. Entering the page again reloads the stored values and so
        // removes the bad input left by the case before.
        show(form->*c.page);
        // Every other box of the tab is changed too: a refusal writes none of them.
        for (const Tab& tab : kTabs)
            if (tab.page == c.page) {
                // The bulk change and the valid order states come before the case's own edit. In
                // the other order they would overwrite it; this way exactly one thing is wrong and
                // the message must come from it.
                changeAll(tab.keys());
                form->cb_UpOrderSts->setCurrentIndex(0);
                form->cb_OrderSts->setCurrentIndex(0);
            }
        c.edit(*form);
        // Taken after the page was shown, so default rows inserted by the showing do not count as
        // a change made by the refused save.
        const QString before = snapshot();
        // Clearing the prompts keeps a message from an earlier case from satisfying the comparison
        // below.
        prompts->clear();
        EXPECT_FALSE((form->*c.save)());
        EXPECT_EQ(prompts->lastText(), c.message);
        EXPECT_EQ(snapshot(), before);
    }
}

// Builds up one allow list step by step, so each part starts from the list and switches the part
// before left behind; moving a part changes what the later ones test.
TEST_F(UserFormTest, AllowListSavesTrimmedDistinctLinesAndNeverLocksThisWorkstationOut) {
    const QString own = core::GetMachineCode();
    show(form->Ts_Sql);

    // An empty list leaves exactly this workstation.
    form->Memo_Sql->setPlainText(QStringLiteral("  \n\n"));
    form->Btn_SaveListClick();
    EXPECT_TRUE(prompts->sawText(QStringLiteral("注意，列表为空，将设置为至少本机能够登录")));
    EXPECT_EQ(admin::AllowListNames(), QStringList{own});

    // Five lines go in and three names come out: the padding of the first B机 is trimmed, the blank
    // line dropped, and the second B机 merged with the first.
    form->Memo_Sql->setPlainText(QStringLiteral(" B机 \n\nA机\nB机\n") + own);
    form->Btn_SaveListClick();
    QStringList expected{QStringLiteral("A机"), QStringLiteral("B机"), own};
    // The place of this machine's code in the order depends on the machine, so the expected list
    // is sorted here instead of being written out in order.
    expected.sort();
    EXPECT_EQ(admin::AllowListNames(), expected);
    EXPECT_EQ(form->Memo_Sql->toPlainText(), QString());

    // A failure after the list was set to 0 keeps the list as it was.
    EXPECT_THROW(admin::SaveAllowList({QStringLiteral("C机"), QString(40, u'x')}), db::DbError);
    // C机 is an acceptable name and stands before the overlong one, so its absence shows that the
    // list is replaced as a whole or not at all.
    EXPECT_EQ(admin::AllowListNames(), expected);

    // The restriction is refused while this code is missing, accepted once it is listed.
    admin::SaveAllowList({QStringLiteral("A机")});
    // click() ticks the box and runs its handler, unlike a plain look at the state. On refusal the
    // handler has to take the tick back, so that the box agrees with the stored 0.
    form->cbx_LimtLogin->click();
    EXPECT_FALSE(form->cbx_LimtLogin->isChecked());
    EXPECT_EQ(stored(QStringLiteral("USELIMTDISKNOLOGIN")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(prompts->lastText().contains(own));
    admin::SaveAllowList({QStringLiteral("A机"), own});
    form->cbx_LimtLogin->click();
    EXPECT_TRUE(form->cbx_LimtLogin->isChecked());
    EXPECT_EQ(stored(QStringLiteral("USELIMTDISKNOLOGIN")).toString(), QStringLiteral("1"));

    // Under the restriction: a list without this code is refused, and so is switching the code to
    // carry the machine number, or a new machine number, while only the plain code is listed.
    prompts->clear();
    form->Memo_Sql->setPlainText(QStringLiteral("A机"));
    form->Btn_SaveListClick();
    EXPECT_TRUE(prompts->lastText().contains(own));
    // Still the two names saved just above; had the refused list been written, there would be one.
    EXPECT_EQ(admin::AllowListNames().size(), 2);

    // Set straight in the run state, without a save, so that turning the switch on would change
    // the login code to one starting with 7: that is not yet listed.
    core::G().MACHINE_NO = QStringLiteral("7");
    form->cbx_UseLoginMachineNo->click();
    EXPECT_FALSE(form->cbx_UseLoginMachineNo->isChecked());
    EXPECT_EQ(stored(QStringLiteral("USELOGINMACHINENO")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("7:")));

    // NextLoginCode gives the code that would apply with the switch on and machine number 7.
    // Listing it next to the plain code keeps this workstation admitted both before and after the
    // switch.
    admin::SaveAllowList({own, admin::NextLoginCode(true, QStringLiteral("7"))});
    form->cbx_UseLoginMachineNo->click();
    EXPECT_EQ(stored(QStringLiteral("USELOGINMACHINENO")).toString(), QStringLiteral("1"));

    show(form->TabSheet3);
    prompts->clear();
    // The code now carries the number, so 8 would turn it into one that is not listed. The refusal
    // must leave the cached number at 7 as well.
    form->control<QLineEdit>("LET_MachineNo")->setText(QStringLiteral("8"));
    EXPECT_FALSE(form->Btn_SystemSetClick());
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("8:")));
    EXPECT_EQ(core::G().MACHINE_NO, QStringLiteral("7"));
}

TEST_F(UserFormTest, OwnCompanyEditsSavesCancelsAndCreatesAMissingRow) {
    // Queries anew on each call, so the checks see what the database holds and not what the edit
    // box shows.
    auto name = [&] {
        return WQdb()
            .scalar(QStringLiteral("select name from wq_client where store_no=:s and ctype='U'"),
                    {{"s", core::G().Gs_StoreNo}})
            .toString()
            .trimmed();
    };
    auto* ctName = form->control<QLineEdit>("CT_NAME");
    EXPECT_FALSE(ctName->isEnabled());
    form->ModifyBtnClick();
    ctName->setText(QStringLiteral("新华书店"));
    ASSERT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(name(), QStringLiteral("新华书店"));
    EXPECT_FALSE(ctName->isEnabled());

    form->ModifyBtnClick();
    ctName->setText(QStringLiteral("不要的名字"));
    // Cancelling has to bring back the stored name, not merely lock the box with the discarded
    // text in it.
    form->CancelBtnClick();
    EXPECT_EQ(ctName->text(), QStringLiteral("新华书店"));

    // A database error rolls back and keeps the fields locked.
    form->ModifyBtnClick();
    // QLineEdit cuts text to its maximum length, so without this the 500 characters would not
    // reach the database and there would be no error to test.
    ctName->setMaxLength(1000);
    ctName->setText(QString(500, u'坏'));
    EXPECT_FALSE(form->SaveBtnClick());
    EXPECT_FALSE(ctName->isEnabled());
    EXPECT_EQ(name(), QStringLiteral("新华书店"));
    form->CancelBtnClick();
    EXPECT_EQ(ctName->text(), QStringLiteral("新华书店"));

    WQdb().execSql(QStringLiteral("delete from wq_client where ctype='U' and store_no=:s"),
                   {{"s", core::G().Gs_StoreNo}});
    // Reads again after the row was deleted, so the form knows there is none and the following
    // save has to insert instead of update.
    form->CancelBtnClick();
    form->ModifyBtnClick();
    ctName->setText(QStringLiteral("分店"));
    ASSERT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(name(), QStringLiteral("分店"));
    // The inserted row must have been given a real id; a null would convert to 0 and fail here.
    EXPECT_GT(WQdb()
                  .scalar(QStringLiteral("select id from wq_client where store_no=:s and ctype='U'"),
                          {{"s", core::G().Gs_StoreNo}})
                  .toInt(),
              0);
}

// Another store's own-company row of the same id, stored before this store's, is neither shown
// nor written.
TEST_F(UserFormTest, OwnCompanyIsThisStoresRowAlone) {
    const QString own = core::G().Gs_StoreNo;
    // The id is read before the row is deleted, because both rows inserted below have to share it;
    // only the store number then tells them apart.
    const QVariant id = WQdb().scalar(
        QStringLiteral("select id from wq_client where store_no=:s and ctype='U'"), {{"s", own}});
    ASSERT_FALSE(id.isNull());
    WQdb().execSql(QStringLiteral("delete from wq_client where store_no=:s and ctype='U'"), {{"s", own}});
    // The other store's row goes in first, so a lookup by id alone would be likely to meet it
    // before this store's.
    for (const auto& [store, name] :
         {std::pair{QStringLiteral("80009"), QStringLiteral("别店")}, std::pair{own, QStringLiteral("本店")}})
        WQdb().execSql(QStringLiteral("insert into wq_client(store_no,id,ctype,name,name_jp,sts) "
                                      "values(:s,:id,'U',:n,'','0')"),
                       {{"s", store}, {"id", id}, {"n", name}});
    form->CancelBtnClick(); // reads the row again
    auto* ctName = form->control<QLineEdit>("CT_NAME");
    EXPECT_EQ(ctName->text(), QStringLiteral("本店"));
    form->ModifyBtnClick();
    ctName->setText(QStringLiteral("新华书店"));
    ASSERT_TRUE(form->SaveBtnClick());
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select name from wq_client where store_no='80009' and ctype='U'"))
                  .toString()
                  .trimmed(),
              QStringLiteral("别店"));
}

// Another store's own-company row under the same id and its warehouses, inserted first, are
// neither shown here nor written by this store's save.
TEST_F(UserFormTest, AnotherStoresCompanyAndWarehousesAreNeitherShownNorWritten) {
    const QString own = core::G().Gs_StoreNo;
    WQdb().execSql(QStringLiteral("delete from wq_client where ctype='U'"));
    WQdb().execSql(
        QStringLiteral("insert into wq_client(store_no,id,ctype,name) values('B0009',900,'U','分店公司')"));
    WQdb().execSql(
        QStringLiteral("insert into wq_client(store_no,id,ctype,name) values(:s,900,'U','本店公司')"),
        {{"s", own}});
    WQdb().execSql(
        QStringLiteral("insert into wq_lib_info(store_no,id,lib_name) values('B0009',9,'分店仓')"));
    // A second form is built because the fixture's own was constructed before these rows existed;
    // this one reads them from the start.
    TUserForm f;
    auto* ctName = f.control<QLineEdit>("CT_NAME");
    EXPECT_EQ(ctName->text(), QStringLiteral("本店公司"));
    EXPECT_EQ(f.TQ_Provider.recordCount(), 1);
    // The warehouse list is checked after construction and again once its tab has been shown, so
    // that a fill at either moment is covered.
    EXPECT_EQ(f.cb_lib->findText(QStringLiteral("分店仓"), Qt::MatchContains), -1);
    f.PageControl1->setCurrentWidget(f.TabSheet3);
    EXPECT_EQ(f.cb_lib->findText(QStringLiteral("分店仓"), Qt::MatchContains), -1);
    f.ModifyBtnClick();
    ctName->setText(QStringLiteral("新华书店"));
    ASSERT_TRUE(f.SaveBtnClick());
    // Joins the rows as store:name with commas and counts the pieces. Two pieces mean the save
    // updated this store's row; a third would be an extra insert. The names used here must not
    // contain a comma themselves.
    EXPECT_EQ(
        WQdb()
            .scalar(QStringLiteral("select list(trim(store_no)||':'||name) from wq_client where ctype='U'"))
            .toString()
            .split(u',')
            .size(),
        2);
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select name from wq_client where store_no='B0009' and ctype='U'"))
                  .toString(),
              QStringLiteral("分店公司"));
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select name from wq_client where store_no=:s and ctype='U'"),
                          {{"s", own}})
                  .toString(),
              QStringLiteral("新华书店"));
}

TEST_F(UserFormTest, ParameterListsFillFromDictionariesBoundTheirValuesAndKeepChangesOnFailure) {
    show(form->TabSheet4);
    EXPECT_EQ(WQdb()
                  .scalar(QStringLiteral("select count(*) from wq_prn_dict where name='CONF_PRCDISCOUNT'"))
                  .toInt(),
              13);
    // Moving the record is not enough here: the scroll handler is called by hand so that the item
    // grid switches to the chosen list. A failed assertion leaves only this lambda.
    auto goToList = [&](int id) {
        ASSERT_TRUE(form->TQ_ItemSel.locate(QStringLiteral("seq_no"), id)) << id;
        form->TQ_ItemSelAfterScroll();
    };
    auto rate = [&](int id, const QString& name) {
        return WQdb()
            .scalar(QStringLiteral("select taxrate from wq_busclass where id=:id and name=:name"),
                    {{"id", id}, {"name", name}})
            .toDouble();
    };

    goToList(7);
    EXPECT_EQ(rate(7, QStringLiteral("现金")), 1.0);
    EXPECT_EQ(rate(7, QStringLiteral("支票")), 1.0);
    EXPECT_EQ(rate(7, QStringLiteral("挂帐")), 0.0);
    // List 7 has a fixed set of names: deleting is disabled, and with no insert statement a new
    // row could not be stored.
    EXPECT_FALSE(form->Btn_ItemDelete->isEnabled());
    EXPECT_TRUE(form->TQ_ItemList.updateSql().insertSql.isEmpty());
    EXPECT_NE(form->DBGD_ItemList->itemDelegateForColumn(0), nullptr);

    // The permitted rate depends on the list: 2.5 is stored in list 12, while further down list 2
    // rejects 1.2 as soon as the row is posted.
    goToList(12);
    form->TQ_ItemList.append();
    form->TQ_ItemList.setValue(QStringLiteral("name"), QStringLiteral("10"));
    form->TQ_ItemList.setValue(QStringLiteral("taxrate"), 2.5);
    form->Btn_ItemSaveClick();
    EXPECT_EQ(rate(12, QStringLiteral("10")), 2.5);

    goToList(2);
    form->TQ_ItemList.edit();
    form->TQ_ItemList.setValue(QStringLiteral("taxrate"), 1.2);
    EXPECT_THROW(form->TQ_ItemList.post(), db::DbError);
    // The rejected row is still being edited, so it has to be dropped before another one can be
    // appended.
    form->TQ_ItemList.cancel();

    // A name already in the list rolls back and the grid keeps its changes.
    form->TQ_ItemList.append();
    form->TQ_ItemList.setValue(QStringLiteral("name"), QStringLiteral("不区分"));
    form->TQ_ItemList.setValue(QStringLiteral("taxrate"), 0.5);
    // Posting only places the row among the pending changes. The clash with the existing name
    // comes up when the save writes them, and the changes must still be pending afterwards so the
    // user can correct them.
    form->TQ_ItemList.post();
    EXPECT_THROW(form->Btn_ItemSaveClick(), db::DbError);
    EXPECT_TRUE(form->TQ_ItemList.updatesPending());

    // The save walks every switch: the dictionary lists are all filled, each key follows its row.
    WQdb().execSql(
        QStringLiteral("update wq_prn_dict set item_len=1 where name='CONF_PRCDISCOUNT' and seq_no=5"));
    // The row was changed by SQL behind the form's back; without a refresh the form would go on
    // working with the old value.
    form->TQ_ItemSel.refresh();
    // Two books with a first price of 5 give the member-discount save something to reset to 1,
    // which the count of other prices then proves.
    for (int id : {9001, 9002})
        WQdb().execSql(
            QStringLiteral("insert into wq_bookinfo(store_no,id,name,fst_price) values(:s,:id,'书',5)"),
            {{"s", core::G().Gs_StoreNo}, {"id", id}});
    form->control<QCheckBox>("cbx_MemberDiscount")->setChecked(true);
    ASSERT_TRUE(form->Btn_DiscountClick());
    for (int id : {2, 4, 5, 9, 10, 14, 15, 16})
        EXPECT_GT(WQdb()
                      .scalar(QStringLiteral("select count(*) from wq_busclass where id=:id"), {{"id", id}})
                      .toInt(),
                  0)
            << id;
    EXPECT_EQ(stored(QStringLiteral("SELFUPTPRICE")).toString(), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("SALESUMSUBPAY")).toString(), QStringLiteral("0"));
    const QString normalised = QStringLiteral("select count(*) from wq_bookinfo where fst_price<>1");
    EXPECT_EQ(WQdb().scalar(normalised).toInt(), 0);
    EXPECT_EQ(stored(QStringLiteral("BOOKSALE_MEMDISCOUNT_FST")).toString(), QStringLiteral("1"));
    // Only the first ticked save normalises.
    WQdb().execSql(QStringLiteral("update wq_bookinfo set fst_price=5"));
    // All prices are 5 again, and the stored marker tells the form that the reset has been done.
    // Equal counts mean that this second save touched no book.
    ASSERT_TRUE(form->Btn_DiscountClick());
    EXPECT_EQ(WQdb().scalar(QStringLiteral("select count(*) from wq_bookinfo where fst_price=5")).toInt(),
              WQdb().scalar(QStringLiteral("select count(*) from wq_bookinfo")).toInt());
}

TEST_F(UserFormTest, ServerPasswordIsScrambledForTheKindsThatReadItSo) {
    show(form->TS_Dial);
    auto* kind = form->control<QComboBox>("CBX_DatabaseType");
    struct Case {
        const char* kind;
        bool scrambled;
    };
    // The same password goes through the kinds in turn, with the tab shown again after each save,
    // so both directions are checked: what is stored and what is displayed from it.
    for (const Case& c : {Case{"Mssql", true}, Case{"Oracle", true}, Case{"Mysql", false}}) {
        SCOPED_TRACE(c.kind);
        kind->setCurrentText(QString::fromLatin1(c.kind));
        form->Et_UserPass->setText(QStringLiteral("秘密pw1"));
        ASSERT_TRUE(form->Btn_DialClick());
        const QString value = stored(QStringLiteral("USERPASS")).toString();
        EXPECT_EQ(core::IsScrambledText(value), c.scrambled);
        EXPECT_EQ(c.scrambled ? core::DecryptStr(value, QStringLiteral("0")) : value,
                  QStringLiteral("秘密pw1"));
        // Emptying the box first ensures that the text seen after the reload comes from the store
        // and is not left over from typing.
        form->Et_UserPass->clear();
        show(form->TS_Dial);
        EXPECT_EQ(form->Et_UserPass->text(), QStringLiteral("秘密pw1"));
    }
    // An older plain value is shown as it stands; the Firebird kind takes the built-in login.
    core::SetConfigValue(QStringLiteral("USERPASS"), QStringLiteral("plain"));
    kind->setCurrentText(QStringLiteral("Odbc"));
    // Showing the tab reloads the kind as well, so it has to be stored; otherwise the previously
    // saved Mysql would come back.
    core::SetConfigValue(QStringLiteral("DATABASETYPE"), QStringLiteral("Odbc"));
    show(form->TS_Dial);
    EXPECT_EQ(form->Et_UserPass->text(), QStringLiteral("plain"));
    kind->setCurrentText(QStringLiteral("Intrbase"));
    // A user name is typed on purpose, to show that the save replaces it for this kind and does
    // not merely fill an empty box.
    form->control<QLineEdit>("Et_UserName")->setText(QStringLiteral("someone"));
    ASSERT_TRUE(form->Btn_DialClick());
    EXPECT_EQ(stored(QStringLiteral("USERNAME")).toString(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(stored(QStringLiteral("USERPASS")).toString(), core::DefaultDbPassword());
}

TEST_F(UserFormTest, PrintTabExclusionsOlderDoubleReceiptAndUnknownPrinter) {
    show(form->TS_Print);
    auto* notPrint = form->control<QCheckBox>("cbx_NotPrnSale");
    auto* autoPrint = form->control<QCheckBox>("cbx_PrnSaleAuto");
    // The two options exclude each other but may both be off. Ticking automatic printing clears
    // the first box, ticking the first again clears automatic printing, and one more click leaves
    // neither.
    notPrint->click();
    autoPrint->click();
    EXPECT_FALSE(notPrint->isChecked());
    notPrint->click();
    EXPECT_FALSE(autoPrint->isChecked());
    notPrint->click();
    EXPECT_FALSE(notPrint->isChecked() || autoPrint->isChecked());

    show(form->TabSheet4);
    auto* otherFee = form->control<QCheckBox>("cbx_otherfee");
    auto* round = form->control<QCheckBox>("cbx_SaleUseRound");
    otherFee->click();
    round->click();
    EXPECT_FALSE(otherFee->isChecked());

    // Only the older entry is set, and the tab has to take its tick from there. The save then
    // writes it under POS_PRNDOUBLE, which is read back below by passing * as the second argument.
    core::RegValue(QStringLiteral("PRNPAGEDOUBLE"), QStringLiteral("1"), QStringLiteral("1"));
    show(form->TS_Print);
    EXPECT_TRUE(form->control<QCheckBox>("cbx_PrnPageDouble")->isChecked());
    // An unknown printer draws a warning but does not stop the save: the name is stored as typed
    // and the handler still returns true.
    form->control<QComboBox>("cb_Printers")->setCurrentText(QStringLiteral("没有这台打印机"));
    form->control<QLineEdit>("Et_PrnOrderRemarkMax")->clear();
    ASSERT_TRUE(form->Btn_PrintClick());
    EXPECT_TRUE(prompts->sawText(QStringLiteral("选择的打印机不对，请重新选择打印机")));
    EXPECT_EQ(core::RegValue(QStringLiteral("POS_PRNTERINDEX"), QStringLiteral("*"), QStringLiteral("0")),
              QStringLiteral("没有这台打印机"));
    EXPECT_EQ(core::RegValue(QStringLiteral("POS_PRNDOUBLE"), QStringLiteral("*"), QStringLiteral("0")),
              QStringLiteral("1"));
    // The box was left empty, and instead of an empty text or a refusal the default of 80 goes to
    // both the table and the cache.
    EXPECT_EQ(stored(QStringLiteral("PRN_ORDERREMARKMAX")).toString(), QStringLiteral("80"));
    EXPECT_EQ(core::G().PRN_ORDERREMARKMAX, 80);
}

TEST_F(UserFormTest, DateLimitsStoreDaysOrTheChosenDate) {
    // With the stored date gone and the date choice selected, showing the tab has to supply a day
    // itself.
    WQdb().execSql(QStringLiteral("delete from wq_configure where name='SYS_UPTORDERDAYDATE'"));
    core::SetConfigValue(QStringLiteral("SYS_UPTORDERDAYSEL"), QStringLiteral("2"));
    // The day is taken before the tab is shown and again after, so a run across midnight still
    // passes: a date stored just before twelve matches the first bound, one stored just after
    // matches the second.
    const QDate before = QDate::currentDate();
    show(form->TabSheet3);
    const QDate storedDay = QDate::fromString(stored(QStringLiteral("SYS_UPTORDERDAYDATE")).toString(),
                                              QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(test::DayTakenBetween(storedDay, before, QDate::currentDate()))
        << "the day the tab was shown";
    EXPECT_EQ(form->DTP_UptOrderDay->date(), storedDay);
    form->DTP_UptOrderDay->setDate(QDate(2026, 3, 9));
    ASSERT_TRUE(form->Btn_SystemSetClick());
    EXPECT_EQ(stored(QStringLiteral("SYS_UPTORDERDAYDATE")).toString(), QStringLiteral("20260309"));

    show(form->TabSheet5);
    form->RG_LastDiscDaySel->setIndex(1);
    // The blanks around the number are dropped before storing, and an empty box is stored as 0 and
    // not refused.
    form->Et_LastDiscDay->setText(QStringLiteral(" 30 "));
    ASSERT_TRUE(form->Btn_Other2Click());
    EXPECT_EQ(stored(QStringLiteral("SYS_LASTDISCDAYSEL")).toString(), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("SYS_LASTDISCDAYDATE")).toString(), QStringLiteral("30"));
    form->Et_LastDiscDay->clear();
    ASSERT_TRUE(form->Btn_Other2Click());
    EXPECT_EQ(stored(QStringLiteral("SYS_LASTDISCDAYDATE")).toString(), QStringLiteral("0"));
}

// 传送参数设置 opens the exchange subsystem's window beside the parameters, through the opener
// the exchange installs; without it the clerk is told.
TEST_F(UserFormTest, TransferSettingsOpenThroughTheExchangeOpener) {
    // Removes any installed opener, so that the first click meets the case without one whatever
    // ran before this test.
    core::setOpener<core::NetTransSetRequest>({});
    form->Btn_NetTransSetClick();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("传送参数设置窗口不可用"));

    exchange::RegisterMenuWindows();
    form->Btn_NetTransSetClick();
    // Taken out again before the assertions, because a failing ASSERT ends the test at once and
    // would otherwise leave the opener in place for later tests.
    core::setOpener<core::NetTransSetRequest>({});
    // Searching the form's children proves who owns the window, and isWindow() that it still
    // stands on its own beside the form. Being deleted on close, it does not pile up under the
    // form when opened repeatedly.
    const auto opened = form->findChildren<exchange::TFM_NetTransSet*>();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0]->isWindow());
    EXPECT_TRUE(opened[0]->isVisible());
    EXPECT_TRUE(opened[0]->testAttribute(Qt::WA_DeleteOnClose));
}

} // namespace

// A price switch edited in its cell with the keys (F2, the arrow, Enter) is stored as the editor
// shows it, both ways.
TEST_F(UserFormTest, APriceSwitchEditedInItsCellIsStoredAsShown) {
    show(form->TabSheet4);
    test::ShowActive(form);
    // The keys below are sent to the window that has the focus, so the test cannot go on until the
    // form really holds the keyboard.
    ASSERT_TRUE(test::HasKeyboardSoon(form));
    // Hides the fixture's stored(key) inside this test and reads the switch's database row, not
    // the form's data set.
    auto stored = [&] {
        return WQdb()
            .scalar(
                QStringLiteral("select item_len from wq_prn_dict where name='CONF_PRCDISCOUNT' and seq_no=5"))
            .toInt();
    };
    ASSERT_EQ(stored(), 0);
    // The second round depends on the first: Up takes the switch from 0 to 1, then Down takes it
    // from 1 back to 0.
    for (const auto& [key, expected] : {std::pair{Qt::Key_Up, 1}, {Qt::Key_Down, 0}}) {
        SCOPED_TRACE(expected);
        // The row is looked up again in each round, since the save at the end of the round before
        // may have moved the current record.
        ASSERT_TRUE(form->TQ_ItemSel.locate(QStringLiteral("seq_no"), 5));
        form->DBGrid1->setFocus();
        form->DBGrid1->setCurrentIndex(form->DBGrid1->model()->index(form->TQ_ItemSel.currentRow(), 1));
        QWindow* keys = QGuiApplication::focusWindow();
        ASSERT_NE(keys, nullptr);
        // Keys go to the window and not to a named widget, so Qt passes them to whatever has the
        // focus: F2 reaches the grid and opens the editor, and the following keys reach that
        // editor.
        QTest::keyClick(keys, Qt::Key_F2);
        QTest::keyClick(keys, key);
        QTest::keyClick(keys, Qt::Key_Return);
        // The edited value may reach the data set only after further events have run, so wait for
        // it; saving earlier could store the old value.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->TQ_ItemSel.value(QStringLiteral("item_len")).toInt() == expected; }));
        ASSERT_TRUE(form->Btn_DiscountClick());
        EXPECT_EQ(stored(), expected);
    }
}
