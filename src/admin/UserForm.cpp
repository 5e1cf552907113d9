/*
 * Builds the system settings window: a tab for the store's own company row in wq_client, and
 * further tabs for stored settings and maintenance statements. Showing a tab loads its stored
 * values into the controls, and showTab then keeps a text snapshot as the baseline for detecting
 * changes. ownSaves pairs seven tabs with their save handlers; those defined here ask for the
 * right, check the input and gather it in a SettingsWrite that is committed once. Saving the
 * company row runs the handlers of the changed tabs first. Key tables name the control, form and
 * check behind most values.
 */
#include "admin/UserForm.h"
#include "ui/GuardedConnect.h"

#include "admin/SettingsPage.h"
#include "admin/SettingsWork.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/NetTransSetOpener.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "core/Workstation.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "ui/Application.h"
#include "ui/ColumnLength.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

using namespace settings;

namespace {

// Serves as the default for both halves of a day limit: selection 0 means no limit, and 0 is also
// the day count.
const QString kOrderLimitDefault = QStringLiteral("0");

// The own company's fields: caption, column and the control that shows it.
struct UnitField {
    // Captions are UTF-8 and are decoded with fromUtf8; column and control names are plain ASCII
    // and go through fromLatin1.
    const char* caption;
    const char* column;
    const char* control;
    const char* dictName; // a list filled from this dictionary; null for a text box
};

// The order matters twice: it is the layout order in buildUnitTab, and loadUnit and SaveBtnClick
// pair entry i with unitFields_[i]. A column added here must also stand in kUnitColumns, or its
// edits would not reach the update statement.
const UnitField kUnitFields[] = {
    {"名称", "NAME", "CT_NAME", nullptr},
    {"类别", "CCLASS", "CT_CLASS", "WQ_UserMode"},
    {"联系人", "CONTACT", "CT_CONTACT", nullptr},
    {"地区", "PROVINCE", "CT_PROVINCE", "WQ_AREA"},
    {"户名", "BANK_NAME", "CT_BANK_NAME", nullptr},
    {"城市", "CITY", "CT_CITY", nullptr},
    {"开户行", "BANK", "CT_BANK", nullptr},
    {"电话", "PHONE", "CT_PHONE", nullptr},
    {"税号", "TAX_NO", "CT_TAX_NO", nullptr},
    {"帐号", "BANK_NO", "CT_BANK_NO", nullptr},
    {"传真", "FAX", "CT_FAX", nullptr},
    {"提货人", "SALESMAN", "ET_SaleMan", nullptr},
    {"到站", "STATION", "CT_Station", nullptr},
    {"邮编", "POSTCODE", "CT_POSTCODE", nullptr},
    {"提货电话", "DG_NO", "ET_DG_No", nullptr},
    {"E_mail", "EMAIL", "CT_EMAIL", nullptr},
    {"网址", "WEB", "CT_WEB", nullptr},
    {"地址", "ADDRESS", "CT_ADDRESS", nullptr},
    {"其它", "BLURB", "DBE_OtherInfo", nullptr},
    {"备注", "REMARK", "CT_REMARK", nullptr},
};

// The columns the own company's modify statement writes, from the row's current values.
const char* const kUnitColumns[] = {
    "name",       "cclass",   "province",   "city",     "phone",     "fax",       "postcode",
    "address",    "contact",  "email",      "web",      "remark",    "money",     "bank",
    "bank_name",  "bank_no",  "tax_no",     "salesman", "station",   "member_no", "member_class",
    "build_date", "dg_no",    "zz_money",   "ff_man",   "blurb",     "in_date",   "seekmark",
    "sts",        "sts_time", "ibdiscount", "name_jp",  "parent_id", "tot_money"};

// One pass over kUnitColumns fills three lists, so update and insert cover the same columns: city
// gives city=:city, city and :city. store_no and id identify the row and stay out of the set list.
// ctype is the literal 'U', the value FormCreate's select filters on, so an inserted row is found
// again on the next load.
db::UpdateSql unitUpdateSql() {
    QStringList sets, columns, values;
    for (const char* c : kUnitColumns) {
        const QString name = QString::fromLatin1(c);
        sets << name + QStringLiteral("=:") + name;
        columns << name;
        values << u':' + name;
    }
    db::UpdateSql sql;
    sql.modifySql = QStringLiteral("update wq_client set ") + sets.join(u',') +
                    QStringLiteral(" where store_no=:OLD_store_no and id=:OLD_id");
    // A store without its own-company row gets one on the first save.
    sql.insertSql = QStringLiteral("insert into wq_client(store_no,id,ctype,") + columns.join(u',') +
                    QStringLiteral(") values(:store_no,:id,'U',") + values.join(u',') + u')';
    return sql;
}

} // namespace

// ---- RadioGroup --------------------------------------------------------------------------------

RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* layout = new QHBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        buttons_ << b;
        layout->addWidget(b);
        // A change of choice toggles two buttons, the old one off and the new one on. Passing on
        // just the "on" half gives one indexChanged for a change.
        ui::connectGuarded(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                emit indexChanged(i);
        });
    }
    layout->addStretch();
}

// Gives -1 while no button is checked; the code that stores the choice turns that into 0.
int RadioGroup::index() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return i;
    return -1;
}

// An index outside the list is ignored and the present choice stays. indexChanged follows only if
// the button's state really changes, so a caller that depends on the index must also set up its
// controls itself.
void RadioGroup::setIndex(int index) {
    if (index >= 0 && index < buttons_.size())
        buttons_[index]->setChecked(true);
}

// The page is a scroll area around a grid, so a long tab stays usable in a small window. The
// caller's tab pointer is set here and serves later as the tab's identity in showTab and ownSaves.
// addTab hands the widget to the tab widget, which then owns it, and the returned Page refers to
// the inner body and its grid.
settings::Page settings::Page::make(QTabWidget* tabs, QWidget*& tab, const char* name,
                                    const QString& caption) {
    tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    tabs->addTab(tab, caption);
    return {body, grid};
}

// The group spans the grid's four columns, which are two pairs of label and control, and uses up
// one row.
RadioGroup* settings::Page::radios(const char* name, const QString& title, const QStringList& items) {
    auto* group = new RadioGroup(title, items, body);
    group->setObjectName(QString::fromLatin1(name));
    grid->addWidget(group, row++, 0, 1, 4);
    return group;
}

// ---- the window --------------------------------------------------------------------------------

TUserForm::TUserForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("系统设置"));
    // Closing destroys the window, so a pointer to it must not be kept past close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, ModifyBtn, "ModifyBtn", QStringLiteral("&U修改"), true));
    bar->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), true));
    bar->addWidget(ui::NewButton(this, CancelBtn, "CancelBtn", QStringLiteral("&C取消"), true));
    bar->addWidget(ui::NewButton(this, ExitBtn, "ExitBtn", QStringLiteral("&O退出"), true));
    bar->addStretch();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    // The build order is the order of the tabs on screen. Each build function sets the tab and
    // control pointers that the show and save handlers use, so all of them must run before
    // FormCreate.
    buildUnitTab();
    buildDialTab();
    buildSystemTab();
    buildPrintTab();
    buildOrderNumTab();
    buildSqlTab();
    buildDiscountTab();
    buildOther1Tab();
    buildOther2Tab();

    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addWidget(PageControl1, 1);

    // The company row has its own 修改, 保存 and 取消 buttons up here; the other tabs carry their own
    // button or save at once.
    ui::connectGuarded(ModifyBtn, &QPushButton::clicked, this, guarded([this] { ModifyBtnClick(); }));
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, guarded([this] { SaveBtnClick(); }));
    ui::connectGuarded(CancelBtn, &QPushButton::clicked, this, guarded([this] { CancelBtnClick(); }));
    ui::connectGuarded(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    // Connected after the tabs are built, since adding the first tab to an empty QTabWidget
    // already emits currentChanged and would start a show handler too early.
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this,
                       [this](int index) { guarded([=, this] { showTab(index); })(); });

    // Runs over the finished widget tree; an input created after this loop would not get the Enter
    // handling.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QDateEdit*>(w) || qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);

    // Wide enough for all nine tabs side by side, low enough for a 1024×768 screen.
    setMinimumSize(840, 560);
    resize(880, 600);
    // Comes last, because it fills combos and switches buttons that the code above creates.
    FormCreate();
}

TUserForm::~TUserForm() = default;

void TUserForm::showTab(int index) {
    // A show handler reloads stored values over what the user typed. While saveChangedTabs brings
    // a tab forward to save it, that reload must not happen, or the edits would be gone before
    // they are stored.
    if (switchingToSave_)
        return;
    QWidget* tab = PageControl1->widget(index);
    if (tab == TabSheet3)
        TabSheet3Show();
    else if (tab == Ts_Sql)
        Ts_SqlShow();
    else if (tab == TS_OrderNum)
        TS_OrderNumShow();
    else if (tab == TS_Print)
        TS_PrintShow();
    else if (tab == TS_Dial)
        TS_DialShow();
    else if (tab == TabSheet4)
        TabSheet4Show();
    else if (tab == TabSheet2)
        TabSheet2Show();
    else if (tab == TabSheet5)
        TabSheet5Show();
    // The baseline is taken after the show handler has filled the controls, so loading does not
    // count as a change. Tabs outside ownSaves, which are the company tab and the maintenance tab,
    // get no baseline here.
    for (const OwnSave& own : ownSaves())
        if (own.tab == tab)
            storedShown_[tab] = shownValues(tab);
}

// The order is the order in which saveChangedTabs stores the tabs. The tab pointers are read at
// the time of the call, so the table is useful only once the tabs are built. A new tab with its
// own save needs a row here and a larger array size.
std::array<TUserForm::OwnSave, 7> TUserForm::ownSaves() const {
    return {{{TS_Dial, &TUserForm::Btn_DialClick},
             {TabSheet3, &TUserForm::Btn_SystemSetClick},
             {TS_Print, &TUserForm::Btn_PrintClick},
             {TS_OrderNum, &TUserForm::Btn_OrderHeadClick},
             {TabSheet4, &TUserForm::Btn_DiscountClick},
             {TabSheet2, &TUserForm::Btn_OtherClick},
             {TabSheet5, &TUserForm::Btn_Other2Click}}};
}

// The save buttons come through here instead of calling their handler directly, so that a
// successful save also renews the baseline. A tab without an entry in ownSaves gives false.
bool TUserForm::saveTab(QWidget* tab) {
    for (const OwnSave& own : ownSaves()) {
        if (own.tab != tab)
            continue;
        if (!(this->*own.save)())
            return false;
        // A handler may have filled or corrected controls while saving, for instance blank boxes
        // that get their default. The new snapshot takes these in, so the tab counts as unchanged
        // afterwards.
        storedShown_[tab] = shownValues(tab);
        return true;
    }
    return false;
}

// Joins the state of the tab's inputs into one text, to be compared with an earlier one. Both
// texts must come from the same set of widgets in the same order, so inputs must not be added
// between the snapshot and the comparison.
QString TUserForm::shownValues(QWidget* tab) const {
    QStringList values;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        bool inGrid = false; // a cell editor belongs to its grid's own saving
        for (QWidget* p = w->parentWidget(); p && p != tab && !inGrid; p = p->parentWidget())
            inGrid = qobject_cast<QAbstractItemView*>(p) != nullptr;
        if (inGrid)
            continue;
        // The line edit inside an editable combo or a date box is found here too, so its text is
        // counted twice. That does no harm, because the baseline counts it the same way.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            values << edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            values << flagText(button->isChecked());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            values << combo->currentText();
        else if (auto* date = qobject_cast<QDateTimeEdit*>(w))
            values << date->dateTime().toString(Qt::ISODate);
    }
    return values.join(u'\n');
}

// The discount tab also counts as changed while its item dataset has a row in edit or posted rows
// not yet applied, as shownValues skips grids. A tab that was not shown has no baseline and counts
// as unchanged, so its unfilled controls are not written over the stored settings.
bool TUserForm::tabChanged(QWidget* tab) const {
    if (tab == TabSheet4 && TQ_ItemSel.isOpen() &&
        (TQ_ItemSel.state() != db::Dataset::State::Browse || TQ_ItemSel.updatesPending()))
        return true;
    const auto stored = storedShown_.constFind(tab);
    return stored != storedShown_.constEnd() && *stored != shownValues(tab);
}

// Saves the changed tabs one after another, each brought forward first so that a message or the
// focus refers to what the user sees. The first failure ends the run with that tab in front; tabs
// saved before it stay saved. When all succeed, the tab the user started from comes back.
bool TUserForm::saveChangedTabs() {
    QWidget* const current = PageControl1->currentWidget();
    auto bringForward = [this](QWidget* tab) {
        // The rollback object restores the flag on leaving the lambda, also by an exception; a
        // flag left set would keep showTab from loading tabs.
        const QScopedValueRollback keep(switchingToSave_, true);
        PageControl1->setCurrentWidget(tab);
    };
    for (const OwnSave& own : ownSaves()) {
        if (!tabChanged(own.tab))
            continue;
        bringForward(own.tab);
        if (!saveTab(own.tab))
            return false;
    }
    bringForward(current);
    return true;
}

void TUserForm::keyPressEvent(QKeyEvent* event) {
    // Escape goes through close, the same way as the 退出 button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter moves on from a field, as the clerks are used to; buttons, grids and the statement box
// keep Enter for themselves.
bool TUserForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // With the list of a combo open, Enter has to pick the entry, so the key goes on to
            // the combo. Otherwise the focus moves on and the key is consumed by returning true.
            if (!(combo && combo->view() && combo->view()->isVisible())) {
                focusNextChild();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUserForm::closeEvent(QCloseEvent* event) {
    // Closes without asking or saving; edits still in the controls go with the window.
    event->accept();
}

namespace {

// Every writing action of the window changes the system's settings: all need SYSTEM_SET.
constexpr core::ActionRight<TUserForm::Action> kActionRights[] = {
    {TUserForm::Action::SaveUnit, "SYSTEM_SET"},     {TUserForm::Action::SystemParams, "SYSTEM_SET"},
    {TUserForm::Action::OrderNumbers, "SYSTEM_SET"}, {TUserForm::Action::Print, "SYSTEM_SET"},
    {TUserForm::Action::Dial, "SYSTEM_SET"},         {TUserForm::Action::TransferSettings, "SYSTEM_SET"},
    {TUserForm::Action::Other, "SYSTEM_SET"},        {TUserForm::Action::Other2, "SYSTEM_SET"},
    {TUserForm::Action::Discount, "SYSTEM_SET"},     {TUserForm::Action::ItemSave, "SYSTEM_SET"},
    {TUserForm::Action::ExecSql, "SYSTEM_SET"},      {TUserForm::Action::SaveAllowList, "SYSTEM_SET"},
    {TUserForm::Action::LimitLogin, "SYSTEM_SET"},   {TUserForm::Action::LoginMachineNo, "SYSTEM_SET"}};

} // namespace

// The right is asked for at the moment of the action, for the current store. The writing handlers
// call this before they read or change anything, and a new Action needs its own row in
// kActionRights.
bool TUserForm::may(Action action) const {
    return core::HasRight(core::G().Gs_StoreNo, core::RightOf(kActionRights, action), true);
}

// The result is false by design, so a check can show its message, place the focus and leave its
// handler in a single return statement.
bool TUserForm::refuse(const QString& text, QWidget* focus) {
    ui::ShowMessage(text);
    if (focus) {
        PageControl1->setCurrentWidget(PageControl1->currentWidget());
        focus->setFocus();
    }
    return false;
}

// ---- key tables ---------------------------------------------------------------------------------

void TUserForm::setControl(const SettingKey& key, const QString& value) {
    // Controls are found by object name, so the name in a key table must match the one given in
    // the build function. A key without a control is passed over here, while ControlValue needs
    // the control to exist.
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(key.control));
    if (!w)
        return;
    // The casts rely on the key's form fitting the widget: a check box for the two flag forms, a
    // line edit for Text and Typed, a RadioGroup or combo for Index, a combo for Choice.
    switch (key.form) {
    case SettingKey::Form::Flag:
        static_cast<QCheckBox*>(w)->setChecked(value == u"1");
        break;
    case SettingKey::Form::InvertedFlag:
        // The box shows the opposite of the setting: a stored "0" ticks it, and ControlValue turns
        // the tick back into "0".
        static_cast<QCheckBox*>(w)->setChecked(value == u"0");
        break;
    case SettingKey::Form::Text:
    case SettingKey::Form::Typed:
        static_cast<QLineEdit*>(w)->setText(value);
        break;
    case SettingKey::Form::Index:
        // A stored text that is not a number becomes 0 through toInt and so picks the first entry.
        if (auto* group = qobject_cast<RadioGroup*>(w))
            group->setIndex(value.trimmed().toInt());
        else
            static_cast<QComboBox*>(w)->setCurrentIndex(value.trimmed().toInt());
        break;
    case SettingKey::Form::Choice: {
        auto* combo = static_cast<QComboBox*>(w);
        const QString text = value.trimmed();
        if (combo->isEditable()) {
            // An editable combo can show a text that is not in its list, so nothing has to be
            // added to it.
            combo->setCurrentText(text);
        } else {
            // A stored text the list does not offer stays what it is rather than becoming another.
            if (combo->findText(text) < 0 && !text.isEmpty())
                combo->addItem(text);
            combo->setCurrentIndex(combo->findText(text));
        }
        break;
    }
    }
}

// The reverse of setControl: turns the control's state into the text to be stored. The forms must
// mirror each other, or saving an untouched tab would change its settings.
QString TUserForm::ControlValue(const SettingKey& key) const {
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(key.control));
    switch (key.form) {
    case SettingKey::Form::Flag:
        return flagText(static_cast<QCheckBox*>(w)->isChecked());
    case SettingKey::Form::InvertedFlag:
        return flagText(!static_cast<QCheckBox*>(w)->isChecked());
    case SettingKey::Form::Text:
    case SettingKey::Form::Typed: {
        const QString typed = static_cast<QLineEdit*>(w)->text();
        // Text is stored trimmed and Typed exactly as entered, blanks included. In both forms a
        // box with nothing but blanks gives blankAs if the key has one.
        const QString text = key.form == SettingKey::Form::Text ? typed.trimmed() : typed;
        if (key.blankAs && text.trimmed().isEmpty())
            return QString::fromUtf8(key.blankAs);
        return text;
    }
    case SettingKey::Form::Index: {
        const int index = qobject_cast<RadioGroup*>(w) ? static_cast<RadioGroup*>(w)->index()
                                                       : static_cast<QComboBox*>(w)->currentIndex();
        // With nothing selected the index is -1, which is stored as 0, the first entry.
        return QString::number(std::max(index, 0));
    }
    case SettingKey::Form::Choice:
        return static_cast<QComboBox*>(w)->currentText().trimmed();
    }
    return {};
}

// Used by the show handlers; the lists of fixed combos must exist before the call so that an index
// can be selected.
void TUserForm::LoadKeys(std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys)
        setControl(key, ReadSetting(key));
}

// Stops at the first bad value, with the message and the focus on its control. A blank box passes,
// so a caller that needs a value must test for it separately.
bool TUserForm::checkNumbers(std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys) {
        if (key.check == SettingKey::Check::None)
            continue;
        const QString text = ControlValue(key);
        if (text.trimmed().isEmpty())
            continue;
        // StoreLib is a whole number with one more test: 0 passes without a lookup, and another
        // number must be a warehouse of the store. The parsed value may be dereferenced below
        // because a StoreLib text that does not parse has already been refused.
        const bool whole = key.check == SettingKey::Check::Whole || key.check == SettingKey::Check::StoreLib;
        const bool ok = whole ? ParseWhole(text).has_value() : ParseNumber(text).has_value();
        if (!ok)
            return refuse(QStringLiteral("%1必须是数字").arg(QString::fromUtf8(key.caption)),
                          findChild<QWidget*>(QString::fromLatin1(key.control)));
        // A warehouse the store does not have holds no stock to rent out.
        if (key.check == SettingKey::Check::StoreLib && *ParseWhole(text) != 0 &&
            !core::IsStoreLib(*ParseWhole(text)))
            return refuse(core::UnknownLibText(text), findChild<QWidget*>(QString::fromLatin1(key.control)));
    }
    return true;
}

// Gathers the values into write without committing, so a handler can add further settings and
// store them together.
void TUserForm::collect(std::span<const SettingKey> keys, SettingsWrite& write) const {
    for (const SettingKey& key : keys)
        write.set(key, ControlValue(key));
}

// ---- 单位信息 -----------------------------------------------------------------------------------

void TUserForm::buildUnitTab() {
    Page page = Page::make(PageControl1, TabSheet1, "TabSheet1", QStringLiteral("单位信息"));
    // Takes the values 0 and 2, since a field fills two grid columns, label and control. 名称 goes
    // to the left and 类别 to the right of the first row, and then the next row begins.
    int column = 0;
    for (const UnitField& f : kUnitFields) {
        QWidget* control = nullptr;
        if (f.dictName) {
            QComboBox* combo = nullptr;
            ui::NewCombo(page.body, combo, f.control, true);
            control = combo;
        } else {
            QLineEdit* edit = nullptr;
            ui::NewEdit(page.body, edit, f.control);
            ui::SetMaxLengthFromColumn(edit, QStringLiteral("wq_client"), QString::fromLatin1(f.column), 100);
            control = edit;
        }
        // Appended in table order, which is what the pairing by index in loadUnit and SaveBtnClick
        // depends on.
        unitFields_ << control;
        const bool wide = qstrcmp(f.column, "ADDRESS") == 0 || qstrcmp(f.column, "BLURB") == 0 ||
                          qstrcmp(f.column, "REMARK") == 0;
        // A wide field needs a whole row. 网址 stands alone on the left, so 地址 after it first moves
        // to a new row instead of landing in the right half.
        if (wide && column != 0) {
            ++page.row;
            column = 0;
        }
        ui::AddField(page.grid, QString::fromUtf8(f.caption), control, page.row, column, wide ? 3 : 1);
        // The hint takes the row below the field; the step to the next row further down then moves
        // past the hint as well.
        if (qstrcmp(f.column, "BLURB") == 0) {
            ++page.row;
            page.grid->addWidget(new QLabel(QStringLiteral("(此项若有，会打印在单头)"), page.body), page.row,
                                 1, 1, 3);
        }
        if (wide || column == 2) {
            ++page.row;
            column = 0;
        } else {
            column = 2;
        }
    }
    page.grid->setRowStretch(page.row + 1, 1);
    // The loop kept the combos in a local pointer, so the two that FormCreate fills are looked up
    // by name.
    CT_CLASS = findChild<QComboBox*>(QStringLiteral("CT_CLASS"));
    CT_PROVINCE = findChild<QComboBox*>(QStringLiteral("CT_PROVINCE"));
}

// The lists are filled before loadUnit puts the stored texts into the combos. The select and
// update statements are set once here; loadUnit just binds the store number and reopens the
// dataset. The tab starts locked until 修改 is pressed.
void TUserForm::FormCreate() {
    core::LoadDictToDBCombo(CT_CLASS, QStringLiteral("WQ_UserMode"), -1);
    core::LoadDictToDBCombo(CT_PROVINCE, QStringLiteral("WQ_AREA"), -1);
    TQ_Provider.setSql(QStringLiteral("select * from wq_client where store_no=:store_no and ctype='U'"));
    TQ_Provider.setUpdateSql(unitUpdateSql());
    loadUnit();
    SetUnitFieldsEnabled(false);
    PageControl1->setCurrentWidget(TabSheet1);
}

// Closes and reopens the dataset, so the fields show the row as the database has it now. Without a
// row the fields are blanked. This also serves CancelBtnClick, to put back what was stored.
void TUserForm::loadUnit() {
    TQ_Provider.close();
    TQ_Provider.setParam(QStringLiteral("store_no"), core::G().Gs_StoreNo);
    TQ_Provider.open();
    const bool has = !TQ_Provider.isEmpty();
    for (int i = 0; i < int(std::size(kUnitFields)); ++i) {
        const QString value =
            has ? TQ_Provider.asString(QString::fromLatin1(kUnitFields[i].column)).trimmed() : QString();
        if (auto* edit = qobject_cast<QLineEdit*>(unitFields_[i]))
            edit->setText(value);
        else
            static_cast<QComboBox*>(unitFields_[i])->setCurrentText(value);
    }
}

// Two states exist: locked, with 修改 available, and editing, with 保存 and 取消 available. ModifyBtn
// gets the opposite of the others.
void TUserForm::SetUnitFieldsEnabled(bool enabled) {
    for (QWidget* w : unitFields_)
        w->setEnabled(enabled);
    SaveBtn->setEnabled(enabled);
    CancelBtn->setEnabled(enabled);
    ModifyBtn->setEnabled(!enabled);
}

void TUserForm::ModifyBtnClick() {
    PageControl1->setCurrentWidget(TabSheet1);
    // A store without a company row starts an insert with the two columns the select filters on.
    // The id is left for SaveBtnClick, so an insert that is cancelled uses up no number. The
    // dataset is put into insert or edit here because SaveBtnClick sets its values.
    if (TQ_Provider.isEmpty()) {
        TQ_Provider.append();
        TQ_Provider.setValue(QStringLiteral("store_no"), core::G().Gs_StoreNo);
        TQ_Provider.setValue(QStringLiteral("ctype"), QStringLiteral("U"));
    } else {
        TQ_Provider.edit();
    }
    SetUnitFieldsEnabled(true);
    unitFields_.first()->setFocus();
}

// Runs in a fixed order: the right, the changed tabs, then the company row. If a tab refuses, the
// company row stays in edit and nothing of it is written, so the user can correct the tab and
// press 保存 again.
bool TUserForm::SaveBtnClick() {
    if (!may(Action::SaveUnit))
        return false;
    // A tab's changes go with the own company's: nothing shown as changed stays unstored.
    if (!saveChangedTabs())
        return false;
    SetUnitFieldsEnabled(false);
    try {
        for (int i = 0; i < int(std::size(kUnitFields)); ++i) {
            QWidget* w = unitFields_[i];
            const QString text = qobject_cast<QLineEdit*>(w) ? static_cast<QLineEdit*>(w)->text()
                                                             : static_cast<QComboBox*>(w)->currentText();
            TQ_Provider.setValue(QString::fromLatin1(kUnitFields[i].column), text.trimmed());
        }
        // A number is drawn only for a new row that has no id yet; an existing row keeps its own.
        if (TQ_Provider.state() == db::Dataset::State::Insert && TQ_Provider.isNull(QStringLiteral("id")))
            TQ_Provider.setValue(QStringLiteral("id"), core::NewMaxId(QStringLiteral("CLIENT")));
        // post closes the edit of the row in the dataset, and ApplyUpdatesInTrans then sends the
        // posted change to the database. A database error in either step ends in the handler
        // below.
        TQ_Provider.post();
        core::ApplyUpdatesInTrans(TQ_Provider);
    } catch (const db::DbError& e) {
        // The fields stay locked; 取消 brings the stored row back.
        CancelBtn->setEnabled(true);
        ui::ShowError(e.text());
        return false;
    }
    // Print headers and receipts read the own company from the data module's copy.
    if (core::WQdata && !core::WQdata->TQ_Corp.sql().isEmpty()) {
        core::WQdata->TQ_Corp.close();
        core::WQdata->TQ_Corp.open();
    }
    ModifyBtn->setFocus();
    return true;
}

void TUserForm::CancelBtnClick() {
    // cancel drops a row still in edit, and cancelUpdates drops one that was posted but not
    // applied, as after a failed save. Both are needed before loadUnit reads the stored row again.
    if (TQ_Provider.state() != db::Dataset::State::Browse)
        TQ_Provider.cancel();
    TQ_Provider.cancelUpdates();
    loadUnit();
    SetUnitFieldsEnabled(false);
    ModifyBtn->setFocus();
}

// ---- 系统参数 -----------------------------------------------------------------------------------

void TUserForm::buildSystemTab() {
    Page page = Page::make(PageControl1, TabSheet3, "TabSheet3", QStringLiteral("系统参数"));
    RG_UptOrderSel = page.radios("RG_UptOrderSel", QStringLiteral("查询/制单/改单时限"),
                                 {QStringLiteral("不限定"), QStringLiteral("最近单据日期前--->"),
                                  QStringLiteral("指定日期前------>")});
    Et_UptOrderDay = page.edit("Et_UptOrderDay", QStringLiteral("天数"), 6);
    // The filter limits the characters, not the form: "3-0" can be typed, and checkDayLimit is
    // what refuses it.
    setDigitsFilter(Et_UptOrderDay, QStringLiteral("[0-9-]*"));
    ui::NewDate(page.body, DTP_UptOrderDay, "DTP_UptOrderDay", QStringLiteral("yyyy/MM/dd"));
    // Shown until loadDayLimit finds a stored date that is valid.
    DTP_UptOrderDay->setDate(QDate(2006, 1, 1));
    ui::AddField(page.grid, QStringLiteral("日期"), DTP_UptOrderDay, page.row++, 2);
    // The day count belongs to choice 1 and the date to choice 2, so just the box that
    // writeDayLimit will read is open for input.
    ui::connectGuarded(RG_UptOrderSel, &RadioGroup::indexChanged, this, [this](int i) {
        Et_UptOrderDay->setEnabled(i == 1);
        DTP_UptOrderDay->setEnabled(i == 2);
    });

    // These combos start empty, as their entries come from the database; TabSheet3Show fills them
    // each time the tab is shown.
    const QStringList none;
    page.combo("CB_DefBookCode", QStringLiteral("默认使用图书编码："),
               {QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")},
               false);
    page.combo("cb_busitype", QStringLiteral("营业类别："),
               {QStringLiteral("图书"), QStringLiteral("音像"), QStringLiteral("进出口")}, false, 2);
    page.edit("LET_MachineNo", QStringLiteral("机号:"), 4);
    page.edit("LET_LIBWINSIGN", QStringLiteral("库标识:"), 0, 2);
    page.combo("cb_ProfitCal", QStringLiteral("货源结算和毛利计算方式:"),
               {QStringLiteral("手工计算"), QStringLiteral("最低折扣"), QStringLiteral("先进先出")}, false);
    page.combo("cb_SellQryInDiscount", QStringLiteral("做销售单时是否检查进货折扣:"),
               {QStringLiteral("不检查"), QStringLiteral("提示")}, false, 2);
    cb_lib = page.combo("cb_lib", QStringLiteral("默认本地仓号:"), none, false);
    cb_DefModeIDLoad =
        page.combo("cb_DefModeIDLoad", QStringLiteral("进货制单默认支付方式:"), none, false, 2);
    cb_DefModeIDSell = page.combo("cb_DefModeIDSell", QStringLiteral("批销制单默认支付方式:"), none, false);
    cb_DefModeIDPay =
        page.combo("cb_DefModeIDPay", QStringLiteral("收付款制单默认支付方式:"), none, false, 2);
    page.checks({{"cbx_libposition", "使用货位号:"},
                 {"cbx_BookMedia", "使用介质:"},
                 {"cbx_ProfCalUseInDiscount", "无进货史毛利计算及检查使用书目进货折扣:"},
                 {"cbx_SaveInUptInDisc", "保存进货单同时修改图书资料进货折扣"}});
    auto* fst = page.edit("Et_FstLibDiscount", QStringLiteral("无进货史毛利计算及检查使用平均进货折扣:"), 10);
    setDigitsFilter(fst, QStringLiteral("[0-9.]*"));
    page.okButton(Btn_SystemSet, "Btn_SystemSet");
    auto* profCal = control<QCheckBox>("cbx_ProfCalUseInDiscount");
    // The average discount is the alternative to the discount of the book record, so its box is
    // closed while the record's own is in use.
    ui::connectGuarded(profCal, &QCheckBox::toggled, fst, [fst](bool on) { fst->setEnabled(!on); });
    // Calls saveTab rather than Btn_SystemSetClick, so that the baseline of the tab is renewed
    // after the save.
    ui::connectGuarded(Btn_SystemSet, &QPushButton::clicked, this, guarded([this] { saveTab(TabSheet3); }));
}

void TUserForm::loadDayLimit(RadioGroup* group, QLineEdit* days, QDateEdit* date, const char* selKey,
                             const char* dateKey) {
    // Reads a pair of settings in which the first decides the meaning of the second. With
    // selection "1" the second is a day count such as "30"; with "2" it is a date such as
    // "20240131". With another selection the second is not read at all.
    const QString sel = core::GetConfigValue(QString::fromLatin1(selKey), kOrderLimitDefault).trimmed();
    group->setIndex(sel.toInt());
    // Set here as well as in the indexChanged handler, because setIndex sends no signal when the
    // choice is already the stored one.
    days->setEnabled(sel == u"1");
    date->setEnabled(sel == u"2");
    if (sel == u"1") {
        days->setText(core::GetConfigValue(QString::fromLatin1(dateKey), kOrderLimitDefault));
    } else if (sel == u"2") {
        const QString stored = core::GetConfigValue(
            QString::fromLatin1(dateKey), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        const QDate d = QDate::fromString(stored.trimmed(), QStringLiteral("yyyyMMdd"));
        // A stored text that is not a yyyyMMdd date leaves the date box as it was.
        if (d.isValid())
            date->setDate(d);
    }
}

bool TUserForm::checkDayLimit(RadioGroup* group, QLineEdit* days, const QString& caption) {
    // The count matters only for choice 1. A blank box passes, because writeDayLimit stores it as
    // 0.
    if (group->index() == 1 && !days->text().trimmed().isEmpty() && !ParseWhole(days->text()))
        return refuse(QStringLiteral("%1必须是数字").arg(caption), days);
    return true;
}

// The counterpart of loadDayLimit. Choice 1 with " 30 " stores "1" and "30", choice 2 on 31
// January 2024 stores "2" and "20240131", and choice 0 or no choice stores "0" and "0". Both
// settings are written each time, so a count cannot be left standing beside the date selection.
// checkDayLimit has to run first, since the count is taken here without a test.
void TUserForm::writeDayLimit(RadioGroup* group, QLineEdit* days, QDateEdit* date, const char* selKey,
                              const char* dateKey, SettingsWrite& write) const {
    const int sel = std::max(group->index(), 0);
    QString value = QStringLiteral("0");
    if (sel == 1 && !days->text().trimmed().isEmpty())
        value = days->text().trimmed();
    else if (sel == 2)
        value = date->date().toString(QStringLiteral("yyyyMMdd"));
    write.setConfig(QString::fromLatin1(selKey), QString::number(sel));
    write.setConfig(QString::fromLatin1(dateKey), value);
}

void TUserForm::fillPayModeCombo(QComboBox* combo, const char* key) {
    combo->clear();
    // The dictionary's entries come first and the prompt entry last; the test for "-1" below finds
    // it by that position.
    core::LoadDictToCombo(combo, QStringLiteral("WQ_BOOKOUT"), -1);
    combo->addItem(QStringLiteral("不默认,提示"));
    const QString stored =
        core::GetConfigValue(QString::fromLatin1(key),
                             qstrcmp(key, "DEFMODEIDPAY") == 0 ? QStringLiteral("4") : QStringLiteral("1"))
            .trimmed();
    // "-1" stands for no default. It is no dictionary id, so it is handled before the lookup.
    if (stored == u"-1") {
        combo->setCurrentIndex(combo->count() - 1);
        return;
    }
    // The setting holds a dictionary id and the combo shows words, so the id is turned into its
    // word and the word is searched for. An id without a matching entry falls back to the first
    // one.
    const QString word = core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), stored.toInt());
    const int at = word.isEmpty() ? -1 : combo->findText(word.trimmed());
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

QString TUserForm::payModeValue(QComboBox* combo) const {
    // The text must equal the entry added by fillPayModeCombo; otherwise the choice would be
    // looked up in the dictionary as an ordinary pay mode.
    if (combo->currentText() == u"不默认,提示")
        return QStringLiteral("-1");
    return QString::number(core::GetComboDictKeyId(combo, QStringLiteral("WQ_BOOKOUT")));
}

void TUserForm::TabSheet3Show() {
    loadDayLimit(RG_UptOrderSel, Et_UptOrderDay, DTP_UptOrderDay, "SYS_UPTORDERDAYSEL",
                 "SYS_UPTORDERDAYDATE");
    LoadKeys(SystemParamKeys());
    // Emptied before it is filled, as the tab can be shown many times. The list is limited to the
    // current store, and the session's Gi_LibNo is handed over along with it.
    cb_lib->clear();
    core::FillLibComboFromSql(cb_lib,
                              QStringLiteral("select id, lib_name from wq_lib_info where store_no=:store_no"),
                              core::G().Gi_LibNo, {{QStringLiteral("store_no"), core::G().Gs_StoreNo}});
    fillPayModeCombo(cb_DefModeIDLoad, "DEFMODEIDLOAD");
    fillPayModeCombo(cb_DefModeIDSell, "DEFMODEIDSELL");
    fillPayModeCombo(cb_DefModeIDPay, "DEFMODEIDPAY");
}

// All refusals come before the SettingsWrite, so a rejected value leaves the stored settings as
// they were. The session's warehouse number is changed after the commit, so it does not run ahead
// of what is stored.
bool TUserForm::Btn_SystemSetClick() {
    if (!may(Action::SystemParams))
        return false;
    if (!checkDayLimit(RG_UptOrderSel, Et_UptOrderDay, QStringLiteral("查询/制单/改单时限的天数")))
        return false;
    if (!checkNumbers(SystemParamKeys()))
        return false;
    auto* fst = control<QLineEdit>("Et_FstLibDiscount");
    // A blank box passes, 0.65 and 1 pass, 1.2 is refused. The text must already have parsed in
    // checkNumbers, because the result is dereferenced without a further test.
    if (!fst->text().trimmed().isEmpty() && *ParseNumber(fst->text()) > 1)
        return refuse(QStringLiteral("期初库存成本折扣不能大于1"), fst);
    // A negative id means that the shown text is no warehouse of the list.
    const int libId = core::GetComboLibId(cb_lib);
    if (libId < 0)
        return refuse(QStringLiteral("仓号设置不对!"), cb_lib);
    // A new machine number changes the login code while the code carries it: the workstation
    // must still be on the allow list under the new one.
    const QString machineNo = control<QLineEdit>("LET_MachineNo")->text().trimmed();
    if (machineNo != core::G().MACHINE_NO.trimmed()) {
        const bool useMachineNo =
            core::GetConfigFlag(QStringLiteral("USELOGINMACHINENO"), QStringLiteral("0"));
        const bool limit = core::GetConfigFlag(QStringLiteral("USELIMTDISKNOLOGIN"), QStringLiteral("0"));
        // While the login code does not carry the machine number, a new number cannot change the
        // code, and the test is not needed.
        if (useMachineNo)
            if (const auto code = LockedOutCode(limit, useMachineNo, machineNo))
                return refuse(LockOutMessage(*code), control<QLineEdit>("LET_MachineNo"));
    }

    // Choosing 提示 also ticks the option that keeps the book record's purchase discount up to date.
    // This has to happen before collect, which reads the controls as they stand.
    if (control<QComboBox>("cb_SellQryInDiscount")->currentIndex() == 1) {
        control<QCheckBox>("cbx_SaveInUptInDisc")->setChecked(true);
        ui::ShowMessage(QStringLiteral("注意!，如果是第一次选择:销售检查进货折扣，请确定后，去备份窗口。\n"
                                       "处理类型选择[修改图书进货折扣]，然后再点[数据处理]按钮\n"
                                       "会把进货单明细里的进货折扣修改到图书资料里的进货折扣。"));
    }
    SettingsWrite write;
    writeDayLimit(RG_UptOrderSel, Et_UptOrderDay, DTP_UptOrderDay, "SYS_UPTORDERDAYSEL",
                  "SYS_UPTORDERDAYDATE", write);
    collect(SystemParamKeys(), write);
    write.setConfig(QStringLiteral("LIB_NO"), QString::number(libId));
    write.setConfig(QStringLiteral("DEFMODEIDLOAD"), payModeValue(cb_DefModeIDLoad));
    write.setConfig(QStringLiteral("DEFMODEIDSELL"), payModeValue(cb_DefModeIDSell));
    write.setConfig(QStringLiteral("DEFMODEIDPAY"), payModeValue(cb_DefModeIDPay));
    write.commit();
    // The running session goes on with the new warehouse without a new login.
    core::G().Gi_LibNo = libId;
    return true;
}

// ---- 系统维护 -----------------------------------------------------------------------------------

void TUserForm::buildSqlTab() {
    Page page = Page::make(PageControl1, Ts_Sql, "Ts_Sql", QStringLiteral("系统维护"));
    page.grid->addWidget(new QLabel(QStringLiteral("维护语句："), page.body), page.row++, 0, 1, 4);
    Memo_Sql = new QPlainTextEdit(page.body);
    Memo_Sql->setObjectName(QStringLiteral("Memo_Sql"));
    page.grid->addWidget(Memo_Sql, page.row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(page.body, Btn_ExecSql, "Btn_ExecSql", QStringLiteral("执行"), true));
    buttons->addWidget(ui::NewButton(page.body, Btn_Clean, "Btn_Clean", QStringLiteral("清除"), true));
    buttons->addWidget(
        ui::NewButton(page.body, Btn_AllowList, "Btn_AllowList", QStringLiteral("允许登录列表"), true));
    buttons->addWidget(
        ui::NewButton(page.body, Btn_SaveList, "Btn_SaveList", QStringLiteral("保存列表"), true));
    buttons->addStretch();
    page.grid->addLayout(buttons, page.row++, 0, 1, 4);
    cbx_LimtLogin = page.check("cbx_LimtLogin", QStringLiteral("限制登录"));
    cbx_UseLoginMachineNo = page.check("cbx_UseLoginMachineNo", QStringLiteral("登录标识使用机号"), 2);
    // Row 1 holds the statement box, below its label in row 0, so the box takes the spare height.
    page.grid->setRowStretch(1, 1);

    ui::connectGuarded(Btn_ExecSql, &QPushButton::clicked, this, guarded([this] { Btn_ExecSqlClick(); }));
    ui::connectGuarded(Btn_Clean, &QPushButton::clicked, Memo_Sql, &QPlainTextEdit::clear);
    ui::connectGuarded(Btn_AllowList, &QPushButton::clicked, this, guarded([this] { Btn_AllowListClick(); }));
    ui::connectGuarded(Btn_SaveList, &QPushButton::clicked, this, guarded([this] { Btn_SaveListClick(); }));
    // Uses clicked instead of toggled for both login boxes: setChecked from code does not emit
    // clicked, so filling the boxes or taking a refused click back does not start the handlers
    // again.
    ui::connectGuarded(cbx_LimtLogin, &QCheckBox::clicked, this, guarded([this] { cbx_LimtLoginClick(); }));
    ui::connectGuarded(cbx_UseLoginMachineNo, &QCheckBox::clicked, this,
                       guarded([this] { cbx_UseLoginMachineNoClick(); }));
}

void TUserForm::setLoginBoxesQuietly(bool limit, bool useMachineNo) {
    cbx_LimtLogin->setChecked(limit);
    cbx_UseLoginMachineNo->setChecked(useMachineNo);
}

// Shows the stored state. The two boxes are stored at the moment of the click, which is why this
// tab has no entry in ownSaves.
void TUserForm::Ts_SqlShow() {
    setLoginBoxesQuietly(core::GetConfigFlag(QStringLiteral("USELIMTDISKNOLOGIN"), QStringLiteral("0")),
                         core::GetConfigFlag(QStringLiteral("USELOGINMACHINENO"), QStringLiteral("0")));
}

void TUserForm::Btn_ExecSqlClick() {
    if (!may(Action::ExecSql))
        return;
    {
        // The inner block ends the wait cursor before the message opens. If the run throws, the
        // message and the clearing are skipped and the text stays in the box.
        ui::WaitCursor wait;
        RunMaintenanceStatements(Memo_Sql->toPlainText().split(u'\n'));
    }
    ui::ShowMessage(QStringLiteral("执行完毕!"));
    Memo_Sql->clear();
}

void TUserForm::Btn_AllowListClick() {
    // The list goes into the same box as the statements and replaces what was typed there;
    // Btn_SaveListClick later reads it back from the box.
    Memo_Sql->clear();
    Memo_Sql->setPlainText(AllowListNames().join(u'\n'));
}

void TUserForm::Btn_SaveListClick() {
    if (!may(Action::SaveAllowList))
        return;
    // One name per line: the lines are trimmed first and the empty ones removed afterwards, so a
    // line of blanks goes too. "A1 ", "" and " B2" leave A1 and B2.
    QStringList lines = Memo_Sql->toPlainText().split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    // An empty list gets this machine's own code, and the box shows it, so the user sees what is
    // about to be stored.
    if (lines.isEmpty()) {
        ui::ShowMessage(QStringLiteral("注意，列表为空，将设置为至少本机能够登录"));
        lines << core::GetMachineCode();
        Memo_Sql->setPlainText(lines.first());
    }
    // While the login limit is on, a list without this workstation's own code is refused and the
    // stored one stays. The code is worked out from the stored options, not from the boxes. With
    // the limit off, the list is accepted as it is.
    if (core::GetConfigFlag(QStringLiteral("USELIMTDISKNOLOGIN"), QStringLiteral("0"))) {
        const QString own =
            NextLoginCode(core::GetConfigFlag(QStringLiteral("USELOGINMACHINENO"), QStringLiteral("0")),
                          core::G().MACHINE_NO);
        if (!lines.contains(own)) {
            refuse(LockOutMessage(own), Memo_Sql);
            return;
        }
    }
    SaveAllowList(lines);
    ui::ShowMessage(QStringLiteral("执行完毕!"));
    Memo_Sql->clear();
}

void TUserForm::cbx_LimtLoginClick() {
    // The box has already changed when clicked arrives, so this is the wanted state and its
    // opposite is the one to restore on a refusal.
    const bool limit = cbx_LimtLogin->isChecked();
    if (!may(Action::LimitLogin)) {
        cbx_LimtLogin->setChecked(!limit);
        return;
    }
    const bool useMachineNo = core::GetConfigFlag(QStringLiteral("USELOGINMACHINENO"), QStringLiteral("0"));
    // LockedOutCode gives a code when the new state would shut out this workstation. The box is
    // put back before the message, so it does not show a state that was not stored.
    if (const auto code = LockedOutCode(limit, useMachineNo, core::G().MACHINE_NO)) {
        cbx_LimtLogin->setChecked(!limit);
        refuse(LockOutMessage(*code), cbx_LimtLogin);
        return;
    }
    core::SetConfigFlag(QStringLiteral("USELIMTDISKNOLOGIN"), limit);
    // The session keeps its own copy of the flag, which has to follow the stored one.
    core::G().USELIMTDISKNOLOGIN = flagText(limit);
}

void TUserForm::cbx_UseLoginMachineNoClick() {
    const bool useMachineNo = cbx_UseLoginMachineNo->isChecked();
    if (!may(Action::LoginMachineNo)) {
        cbx_UseLoginMachineNo->setChecked(!useMachineNo);
        return;
    }
    // The limit is read from the stored setting, as this click changes just the other option.
    const bool limit = core::GetConfigFlag(QStringLiteral("USELIMTDISKNOLOGIN"), QStringLiteral("0"));
    if (const auto code = LockedOutCode(limit, useMachineNo, core::G().MACHINE_NO)) {
        cbx_UseLoginMachineNo->setChecked(!useMachineNo);
        refuse(LockOutMessage(*code), cbx_UseLoginMachineNo);
        return;
    }
    core::SetConfigFlag(QStringLiteral("USELOGINMACHINENO"), useMachineNo);
    // The option is already stored at this point; the message merely reminds the user that the
    // machine number is still blank.
    if (useMachineNo && core::G().MACHINE_NO.trimmed().isEmpty())
        ui::ShowMessage(QStringLiteral("请去系统参数窗口设置机号(方便记忆和区分各机最好)"));
}

// ---- 单号设置 -----------------------------------------------------------------------------------

void TUserForm::buildOrderNumTab() {
    Page page = Page::make(PageControl1, TS_OrderNum, "TS_OrderNum", QStringLiteral("单号设置"));
    page.edit("LE_OrderHead", QStringLiteral("全部单号首位"), 2);
    page.edit("LE_SelfBarHead", QStringLiteral("自编条码首位"), 2, 2);
    page.checks({{"cbx_OrderHead", "默认现有单号设置"},
                 {"cbx_UseclientOno", "使用客户/供应商流水单号"},
                 {"cbx_UseSaleOperatorOrderNo", "零售使用操作员唯一流水单号"}});
    page.edit("LE_ClientOrderHead", QStringLiteral("单位流水首位"), 2);
    page.newRow();
    page.radios(
        "RG_OrderSeqType", QStringLiteral("单号流水选择"),
        {QStringLiteral("按天"), QStringLiteral("按月"), QStringLiteral("按年"), QStringLiteral("仅流水")});
    for (const char* text : {"进货单/进货退货单/报订单共用流水号",
                             "批销单/零售单/批销退货单/收订单共用流水号", "进货付款单/销售收款单共用流水号"})
        page.grid->addWidget(new QLabel(QString::fromUtf8(text), page.body), page.row++, 0, 1, 4);
    // The position decides the control name: 进货单 is LE_OrderHead1 and 销售发票单 is LE_OrderHead17. A
    // new entry belongs at the end, since one in the middle would move the later captions to other
    // controls, and the key table finds controls by name.
    const char* const heads[] = {"进货单",     "进货退货单", "报订单", "转仓单",     "批销单",
                                 "批销退货单", "收订单",     "零售单", "进货付款单", "销售收款单",
                                 "分发单",     "分发退货单", "租书单", "期初进货单", "期初批销单",
                                 "进货发票单", "销售发票单"};
    for (int i = 0; i < int(std::size(heads)); ++i) {
        const QByteArray name = "LE_OrderHead" + QByteArray::number(i + 1);
        QLineEdit* e = nullptr;
        ui::NewEdit(page.body, e, name.constData(), 2);
        // Even positions go to the left half and odd ones to the right, with the row advanced
        // after the right half.
        ui::AddField(page.grid, QString::fromUtf8(heads[i]), e, page.row, (i % 2) * 2);
        if (i % 2 == 1)
            ++page.row;
    }
    page.okButton(Btn_OrderHead, "Btn_OrderHead");
    ui::connectGuarded(Btn_OrderHead, &QPushButton::clicked, this, guarded([this] { saveTab(TS_OrderNum); }));
}

void TUserForm::TS_OrderNumShow() {
    LoadKeys(OrderNumKeys());
}

// The number heads are stored as ControlValue gives them; this handler makes no number check.
bool TUserForm::Btn_OrderHeadClick() {
    if (!may(Action::OrderNumbers))
        return false;
    SettingsWrite write;
    collect(OrderNumKeys(), write);
    write.commit();
    return true;
}

// ---- 打印参数 -----------------------------------------------------------------------------------

void TUserForm::buildPrintTab() {
    Page page = Page::make(PageControl1, TS_Print, "TS_Print", QStringLiteral("打印参数"));
    page.radios("RG_PrnOrderType", QStringLiteral("打印类型"),
                {QStringLiteral("标准单"), QStringLiteral("自定义单"), QStringLiteral("分类打印")});
    page.grid->addWidget(new QLabel(QStringLiteral("打印单据页尾备注"), page.body), page.row++, 0, 1, 4);
    page.edit("Et_PrnTailSell", QStringLiteral("批销单"), 100);
    page.edit("Et_PrnTailSale", QStringLiteral("零售单"), 100, 2);
    page.edit("Et_PrnTailOrde", QStringLiteral("报订单"), 100);
    page.edit("Et_PrnTailBack", QStringLiteral("退货单"), 100, 2);
    page.edit("Et_PrnTailRecv", QStringLiteral("收订单"), 100);
    page.newRow();
    page.grid->addWidget(new QLabel(QStringLiteral("打印单据页尾签名(各项用:隔开)"), page.body), page.row++,
                         0, 1, 4);
    page.edit("Et_PrnMarkSell", QStringLiteral("进/出货单"), 100);
    page.edit("Et_PrnMarkIn", QStringLiteral("收/报订单"), 100, 2);
    page.edit("Et_PrnMarkMoney", QStringLiteral("收/付款单"), 100);
    page.edit("Et_PrnMarkOther", QStringLiteral("其它表/单"), 100, 2);
    page.edit("Et_RmkHead_Cov", QStringLiteral("分发单转批销单明细备注头:"), 10);
    page.edit("Et_RmkHead_NoCov", QStringLiteral("非分发单转批销单明细备注头:"), 10, 2);
    setDigitsFilter(page.edit("Et_PrnOrderRemarkMax", QStringLiteral("单据总单备注打印折行字数:"), 6),
                    QStringLiteral("[0-9-]*"));
    page.newRow();
    page.checks({{"cbx_PrnInShowMesg", "进货单保存提示打印"},
                 {"cbx_PrnSaleDiscount", "小票打印折扣"},
                 {"cbx_PrnMemPreMoney", "小票打印预收款余额"},
                 {"cbx_NotPrnSale", "零售不打印"},
                 {"cbx_PrnSaleAuto", "零售自动打印"},
                 {"cbx_PrnSellAuto", "批发自动打印"},
                 {"cbx_PrnOrderAvgDisc", "单据打印平均折扣"},
                 {"cbx_PrnOrderMoneyNo", "单据打印未结款"}});
    page.grid->addWidget(new QLabel(QStringLiteral("本机零售设备"), page.body), page.row++, 0, 1, 4);
    page.checks({{"cbx_PosPrinter", "零售直送打印端口"},
                 {"cbx_CustLed", "使用顾客显示屏"},
                 {"cbx_MoneyBox", "使用钱箱"},
                 {"cbx_PosDisplay", "使用黑白小显示器"},
                 {"cbx_PrnPageSize57", "微打57纸宽"},
                 {"cbx_PrnPageDouble", "小票打印两遍"},
                 {"cbx_PrnPageTailHead", "小票追打单头"}});
    // Ports are kept as typed: the device layer maps the old port names and also takes a device path.
    page.combo("cb_PosPrnPort", QStringLiteral("打印端口"),
               {QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("USB"), QStringLiteral("USB1"),
                QStringLiteral("COM1"), QStringLiteral("COM2")},
               true);
    // Left empty here; TS_PrintShow fills it with the printers present on this machine.
    page.combo("cb_Printers", QStringLiteral("小票打印机"), {}, true, 2);
    page.combo(
        "cb_PosLedPort", QStringLiteral("顾显端口"),
        {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")},
        true);
    page.combo("cb_LedDrvType", QStringLiteral("顾显驱动方式"),
               {QStringLiteral("打印驱动"), QStringLiteral("顾显驱动")}, false, 2);
    setDigitsFilter(page.edit("Et_FixPrnWidth", QStringLiteral("小票固定打印宽度"), 6),
                    QStringLiteral("[0-9]*"));
    page.okButton(Btn_Print, "Btn_Print");

    auto* notPrint = control<QCheckBox>("cbx_NotPrnSale");
    auto* autoPrint = control<QCheckBox>("cbx_PrnSaleAuto");
    // 零售不打印 and 零售自动打印 exclude each other, so ticking one clears the other. clicked comes from the
    // user and not from setChecked, so the two handlers do not call each other and loading stored
    // values does not disturb either box.
    ui::connectGuarded(notPrint, &QCheckBox::clicked, autoPrint, [autoPrint](bool on) {
        if (on)
            autoPrint->setChecked(false);
    });
    ui::connectGuarded(autoPrint, &QCheckBox::clicked, notPrint, [notPrint](bool on) {
        if (on)
            notPrint->setChecked(false);
    });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this, guarded([this] { saveTab(TS_Print); }));
}

void TUserForm::TS_PrintShow() {
    auto* printers = control<QComboBox>("cb_Printers");
    // The list is filled before LoadKeys, because adding entries to an empty combo selects the
    // first one and would override a text set earlier.
    printers->clear();
    printers->addItems(QPrinterInfo::availablePrinterNames());
    LoadKeys(PrintKeys());
    // Older workstations kept the receipt's second copy under another name.
    if (core::RegValue(QStringLiteral("PRNPAGEDOUBLE"), QStringLiteral("0"), QStringLiteral("0")) == u"1")
        control<QCheckBox>("cbx_PrnPageDouble")->setChecked(true);
}

bool TUserForm::Btn_PrintClick() {
    if (!may(Action::Print))
        return false;
    if (!checkNumbers(PrintKeys()))
        return false;
    auto* remarkMax = control<QLineEdit>("Et_PrnOrderRemarkMax");
    // The default is put into the box itself, before collect, so the user sees the value that is
    // stored.
    if (remarkMax->text().trimmed().isEmpty())
        remarkMax->setText(QStringLiteral("80"));
    auto* printers = control<QComboBox>("cb_Printers");
    const QString printer = printers->currentText().trimmed();
    // A printer missing from the list brings up a message but does not stop the save, so a name
    // typed by hand can be kept.
    if (!printer.isEmpty() && printers->findText(printer) < 0)
        ui::ShowMessage(QStringLiteral("选择的打印机不对，请重新选择打印机"));
    SettingsWrite write;
    collect(PrintKeys(), write);
    write.commit();
    return true;
}

// ---- 拔号传送 -----------------------------------------------------------------------------------

void TUserForm::buildDialTab() {
    Page page = Page::make(PageControl1, TS_Dial, "TS_Dial", QStringLiteral("拔号传送"));
    page.edit("Et_ServerIP", QStringLiteral("服务器IP："), 100);
    page.edit("Et_ServerPort", QStringLiteral("端口号："), 10, 2);
    page.combo("CBX_DatabaseType", QStringLiteral("数据库类型："),
               {QStringLiteral("Intrbase"), QStringLiteral("Mssql"), QStringLiteral("Sybase"),
                QStringLiteral("Oracle"), QStringLiteral("Mysql"), QStringLiteral("Odbc")},
               false);
    page.edit("Et_DatabaseName", QStringLiteral("数据库名称："), 100, 2);
    page.edit("Et_UserName", QStringLiteral("用户名称："), 100);
    Et_UserPass = page.edit("Et_UserPass", QStringLiteral("密码："), 100, 2);
    Et_UserPass->setEchoMode(QLineEdit::Password);
    page.edit("Et_SetupPath", QStringLiteral("安装路径:"), 255);
    setDigitsFilter(page.edit("Et_UpDescLibNo", QStringLiteral("上传单据转单时加总店仓库存指定仓号："), 6, 2),
                    QStringLiteral("[0-9-]*"));
    page.checks({{"cbx_UpOrderBToC", "分店进货退货单上传至总店直接转为总店相关单据"},
                 {"cbx_UpCovOrderType", "分店进货退货单上传至总店转为总店分发退货单"},
                 {"cbx_AddMemberMoneyS", "上传分店零售单时自动累加总店同一会员编号的购书金额"},
                 {"cbx_GetLibPosition", "上传单据转单时取总店货位号"},
                 {"cbx_UpBookSToC", "分店录入书目上传时转为总店书目"},
                 {"cbx_DownDistToIn", "下取分发单转进货单"},
                 {"cbx_DownAddDeftLibNo", "下取分发转进货单时加默认仓库存"},
                 {"cbx_UpOrderOnlyAuthed", "只上传单据状态为设定状态的单据"}});
    cb_UpOrderSts = page.combo("cb_UpOrderSts", QStringLiteral("单据状态"), {}, false);
    page.newRow();
    // Settings of the dial-up line that no longer exists; kept so their stored values go through.
    for (auto [name, text] : {std::pair{"cbx_autoconnect", "自动拔号"}, std::pair{"cbx_hangup", "自动挂断"},
                              std::pair{"Cbx_LineType", "拔号"}})
        page.check(name, QString::fromUtf8(text))->hide();
    page.edit("Et_DialTime", QString(), 6)->hide();
    page.newRow();
    auto* bar = new QHBoxLayout;
    bar->addWidget(
        ui::NewButton(page.body, Btn_NetTransSet, "Btn_NetTransSet", QStringLiteral("传送参数设置"), true));
    bar->addStretch();
    page.grid->addLayout(bar, page.row++, 0, 1, 4);
    page.okButton(Btn_Dial, "Btn_Dial");
    // The hidden day-time box has no caption of its own to show.
    for (QLabel* label : page.body->findChildren<QLabel*>())
        if (label->buddy() && label->buddy()->isHidden())
            label->hide();
    ui::connectGuarded(Btn_Dial, &QPushButton::clicked, this, guarded([this] { saveTab(TS_Dial); }));
    ui::connectGuarded(Btn_NetTransSet, &QPushButton::clicked, this,
                       guarded([this] { Btn_NetTransSetClick(); }));
}

// The exchange reads the password of these server kinds through the descrambler.
bool TUserForm::dialUsesScrambledPassword() const {
    // The names must match the entries given to the combo in buildDialTab. Intrbase and Mysql are
    // not among them, so for these two the password is passed through as it is.
    const QString kind = control<QComboBox>("CBX_DatabaseType")->currentText().trimmed();
    return kind == u"Mssql" || kind == u"Sybase" || kind == u"Oracle" || kind == u"Odbc";
}

void TUserForm::TS_DialShow() {
    // Goes first, because dialUsesScrambledPassword below reads the database type from its combo,
    // which has to show the stored one by then.
    LoadKeys(DialKeys());
    cb_UpOrderSts->clear();
    core::LoadDictToCombo(cb_UpOrderSts, QStringLiteral("WQ_BOOKIN_STS"), -1);
    const QString sts = core::GetConfigValue(QStringLiteral("TRANS_UPORDERONLYSTS"), QStringLiteral("0"));
    // The setting holds an id, while the list shows words. Without a match findText gives -1 and
    // the combo shows no choice, which Btn_DialClick refuses if the status option is ticked.
    cb_UpOrderSts->setCurrentIndex(cb_UpOrderSts->findText(
        core::GetDictKeyWord(QStringLiteral("WQ_BOOKIN_STS"), sts.toInt()).trimmed()));
    QString pass = core::GetConfigValue(QStringLiteral("USERPASS"), core::DefaultDbPassword());
    if (dialUsesScrambledPassword() && core::IsScrambledText(pass)) {
        try {
            pass = core::DecryptStr(pass, QStringLiteral("0"));
        } catch (const std::exception&) {
            // Not readable as scrambled after all: shown as stored.
        }
    }
    Et_UserPass->setText(pass);
}

bool TUserForm::Btn_DialClick() {
    if (!may(Action::Dial))
        return false;
    if (!checkNumbers(DialKeys()))
        return false;
    const bool onlyAuthed = control<QCheckBox>("cbx_UpOrderOnlyAuthed")->isChecked();
    const int sts = core::GetComboDictKeyId(cb_UpOrderSts, QStringLiteral("WQ_BOOKIN_STS"));
    // A missing status matters only while the option that uses it is ticked; otherwise the combo
    // may stay empty.
    if (onlyAuthed && sts < 0)
        return refuse(QStringLiteral("没选或选择状态不对"), cb_UpOrderSts);
    // For this type the user name and password are fixed. They are written into the controls
    // before collect, so what is stored and what is shown agree.
    if (control<QComboBox>("CBX_DatabaseType")->currentText().trimmed() == u"Intrbase") {
        control<QLineEdit>("Et_UserName")->setText(QStringLiteral("SYSDBA"));
        Et_UserPass->setText(core::DefaultDbPassword());
    }
    SettingsWrite write;
    collect(DialKeys(), write);
    // With the option off, the status stored earlier is left alone and appears again the next time
    // the tab is shown.
    if (onlyAuthed)
        write.setConfig(QStringLiteral("TRANS_UPORDERONLYSTS"), QString::number(sts));
    const QString pass = Et_UserPass->text();
    // The password form must follow the database type chosen now. It is the reverse of the reading
    // in TS_DialShow, where the same test decides whether the stored text is decrypted.
    write.setConfig(QStringLiteral("USERPASS"),
                    dialUsesScrambledPassword() ? core::EncryptStr(pass, QStringLiteral("0")) : pass);
    write.commit();
    return true;
}

void TUserForm::Btn_NetTransSetClick() {
    if (!may(Action::TransferSettings))
        return;
    core::openWindow(this, core::NetTransSetRequest{});
}

// ---- 其它参数1 / 2 ------------------------------------------------------------------------------

void TUserForm::buildOther1Tab() {
    Page page = Page::make(PageControl1, TabSheet2, "TabSheet2", QStringLiteral("其它参数1"));
    // Input methods are the desktop session's business here; the stored choice is only carried.
    cb_ImeList = page.combo("cb_ImeList", QStringLiteral("默认输入法："), {}, false);
    // Since the combo is disabled, the index set by TabSheet2Show is the one Btn_OtherClick writes
    // back.
    cb_ImeList->setEnabled(false);
    page.newRow();
    page.checks({{"cbx_isbn", "ISBN/自编号唯一"},
                 {"cbx_QryIsbnASelf", "同时检索ISBN和自编号"},
                 {"cbx_ClearOrderData", "删单立即从库中删除，不转为废单"},
                 {"cbx_OperatorGroup", "操作员工号分组权限(会对修改单据权限有影响,一般不选)"},
                 {"cbx_OrderAllClient", "进销存自动取全部单位记录"},
                 {"cbx_Ipt_ISBNPOS", "图书资料录入窗口自编码位置在前"},
                 {"cbx_AllPUblish", "图书录入/查询自动取全部出版社记录"},
                 {"cbx_SecClass", "书目使用二级分类"},
                 {"cbx_UseNotShowBook", "使用书目不显示功能"},
                 {"cbx_SaleBookSelBack", "零售列表选书选中不立即返回"},
                 {"cbx_QuickShowForm", "默认显示快捷窗口"},
                 {"cbx_SaleSameShowMsg", "零售时碰到同样书目提示"},
                 {"cbx_SaleSameAutoAdd", "零售时碰到同样书目数量自动累加"},
                 {"cbx_UniNumQryLib", "批销统一数量时检测库存"},
                 {"cbx_UseNetStore", "使用网上书店"},
                 {"cbx_UseBookInfoInMode", "使用图书资料购销方式"},
                 {"cbx_UseUptOrderOnlyBySelf", "操作员只能修改自己做的单"},
                 {"cbx_OrderCovertOnlyAuthed", "转单窗口只处理单据状态为设定状态的单据"},
                 {"cbx_UseSpecTellMsg", "使用特定回告系统"},
                 {"cbx_UseEnterDirectBack", "做单选书列表回车直接返回"},
                 {"cbx_SaleSameClassQuery", "零售时同班销售记录搜索"},
                 {"cbx_UseOrderInUptSts", "使用单据正在修改状态检查"},
                 {"cbx_Use13IssnCov8", "杂志13或15位条码自动转8位"},
                 {"cbx_InputInDiscSellDisc", "做进货单时同时录入批销折扣"},
                 {"cbx_OrderQryNegLib", "保存单据时检查是否会产生负库存"},
                 {"cbx_BackLastNum", "批销退货只检查上次发货数量"},
                 {"cbx_SaveSellSubMemPreMoney", "保存单时自动扣除所属学生的预收款"},
                 {"cbx_DistCreSellLock", "进货分发窗口[生成批销单]开关锁定"},
                 {"cbx_OnlyUseOrderFilter", "做单窗口查书指定仅使用筛选功能"}});
    page.check("cbx_SellDispInDisc", QStringLiteral("销售窗口显示进货折扣"))->hide();
    page.newRow();
    cb_OrderSts = page.combo("cb_OrderSts", QStringLiteral("单据状态"), {}, false);
    page.newRow();
    page.edit("Et_SalePremoneyNotChkCclass", QStringLiteral("零售不检查预收款的会员类别[追加再扣]："), 100);
    page.newRow();
    page.edit("Et_RentNotChkCclass", QStringLiteral("租书不检查押金的会员类别："), 100);
    page.okButton(Btn_Other, "Btn_Other");
    ui::connectGuarded(Btn_Other, &QPushButton::clicked, this, guarded([this] { saveTab(TabSheet2); }));
}

void TUserForm::TabSheet2Show() {
    LoadKeys(Other1Keys());
    const int ime =
        core::RegValue(QStringLiteral("DEF_IMESEL"), QStringLiteral("0"), QStringLiteral("0")).toInt();
    cb_ImeList->clear();
    // The entries are plain numbers, just enough to hold the stored index: a stored 3 gives 0 to 3
    // with 3 selected, and saving writes 3 again. A negative value is taken as 0.
    for (int i = 0; i <= std::max(ime, 0); ++i)
        cb_ImeList->addItem(QString::number(i));
    cb_ImeList->setCurrentIndex(std::max(ime, 0));
    cb_OrderSts->clear();
    core::LoadDictToCombo(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"), -1);
    const QString sts = core::GetConfigValue(QStringLiteral("ORDERCOVERTONLYSTS"), QStringLiteral("0"));
    // An id without a matching word leaves the combo without a choice, which the save refuses only
    // while the status option is ticked.
    cb_OrderSts->setCurrentIndex(
        cb_OrderSts->findText(core::GetDictKeyWord(QStringLiteral("WQ_BOOKIN_STS"), sts.toInt()).trimmed()));
}

bool TUserForm::Btn_OtherClick() {
    if (!may(Action::Other))
        return false;
    const bool onlyAuthed = control<QCheckBox>("cbx_OrderCovertOnlyAuthed")->isChecked();
    const int sts = core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"));
    // Tested before the SettingsWrite is filled, so a refusal stores nothing of this tab.
    if (onlyAuthed && sts < 0)
        return refuse(QStringLiteral("没选或选择状态不对"), cb_OrderSts);
    SettingsWrite write;
    // Kept in the registry, unlike the status below it, which goes to the configuration.
    write.setRegistry(QStringLiteral("DEF_IMESEL"), QString::number(std::max(cb_ImeList->currentIndex(), 0)));
    collect(Other1Keys(), write);
    if (onlyAuthed)
        write.setConfig(QStringLiteral("ORDERCOVERTONLYSTS"), QString::number(sts));
    write.commit();
    return true;
}

void TUserForm::buildOther2Tab() {
    Page page = Page::make(PageControl1, TabSheet5, "TabSheet5", QStringLiteral("其它参数2"));
    page.checks({{"cbx_SellDiscGetInDiscP", "批销折扣在进货折扣上加设定点数[点数录在供应商资料中点数项中]"},
                 {"cbx_SellDiscGetInDisc", "批销折扣在进货折扣上加设定点数[点数录在客户资料中折扣项中]"},
                 {"cbx_SaleNotUseDele", "零售制单禁用删除按钮[选书后退出必须保存，错误数量改0]"},
                 {"cbx_JxRunOnlySale", "一机同时只能打开一个零售窗口"},
                 {"cbx_SaleLibWarning", "零售制单库存不足时提示"},
                 {"cbx_CreOrderIsbnUseIme", "各做单窗口ISBN输入项使用默认输入法"},
                 {"cbx_CreOrderClientUseIme", "各做单窗口单位查询项使用默认输入法"}});
    page.check("cbx_JxRunOnlyInst", QStringLiteral("本机只限同时登录运行一个Corvex实例"))->hide();
    page.newRow();
    RG_LastDiscDaySel = page.radios("RG_LastDiscDaySel", QStringLiteral("进销取上次折扣检测日期"),
                                    {QStringLiteral("不限定"), QStringLiteral("最近单据日期前----->"),
                                     QStringLiteral("指定日期后--------->")});
    Et_LastDiscDay = page.edit("Et_LastDiscDay", QStringLiteral("天数"), 6);
    setDigitsFilter(Et_LastDiscDay, QStringLiteral("[0-9-]*"));
    ui::NewDate(page.body, DTP_LastDiscDay, "DTP_LastDiscDay", QStringLiteral("yyyy/MM/dd"));
    DTP_LastDiscDay->setDate(QDate(2006, 1, 1));
    ui::AddField(page.grid, QStringLiteral("日期"), DTP_LastDiscDay, page.row++, 2);
    // As on the system tab, the choice opens the one box whose value will be stored.
    ui::connectGuarded(RG_LastDiscDaySel, &RadioGroup::indexChanged, this, [this](int i) {
        Et_LastDiscDay->setEnabled(i == 1);
        DTP_LastDiscDay->setEnabled(i == 2);
    });
    page.radios("RG_UseNoBookInSellCalPrice", QStringLiteral("非图书类（如文具类）销售按比例取单价"),
                {QStringLiteral("不使用"), QStringLiteral("自定类别"), QStringLiteral("营业类别")});
    page.radios("RG_NoBookInSellPriceSel", QStringLiteral("图书资料上进货基准价"),
                {QStringLiteral("取进货价音像"), QStringLiteral("取单价")});
    page.edit("Et_NoBookInSellClass", QStringLiteral("类别名称（多个类别用逗号分开)"), 1000);
    page.newRow();
    setDigitsFilter(page.edit("Et_NoBookInSellSale", QStringLiteral("零售单价设定比例"), 10),
                    QStringLiteral("[0-9.]*"));
    setDigitsFilter(page.edit("Et_NoBookInSellSell", QStringLiteral("批销单价设定比例"), 10, 2),
                    QStringLiteral("[0-9.]*"));
    page.grid->addWidget(new QLabel(QStringLiteral("(如:进1元,售1.5元,就设1.5)"), page.body), page.row++, 0,
                         1, 4);
    page.edit("Et_OrderAddmesg1Disp", QStringLiteral("总单附加信息1显示名称:"), 30);
    page.edit("Et_OrderAddmesg2Disp", QStringLiteral("总单附加信息2显示名称:"), 30, 2);
    page.okButton(Btn_Other2, "Btn_Other2");
    ui::connectGuarded(Btn_Other2, &QPushButton::clicked, this, guarded([this] { saveTab(TabSheet5); }));
}

void TUserForm::TabSheet5Show() {
    LoadKeys(Other2Keys());
    loadDayLimit(RG_LastDiscDaySel, Et_LastDiscDay, DTP_LastDiscDay, "SYS_LASTDISCDAYSEL",
                 "SYS_LASTDISCDAYDATE");
}

// The checks run first, then blank boxes are given their defaults, then the values are collected.
// Filling the defaults before the checks would change the boxes even when the save is refused.
bool TUserForm::Btn_Other2Click() {
    if (!may(Action::Other2))
        return false;
    if (!checkDayLimit(RG_LastDiscDaySel, Et_LastDiscDay, QStringLiteral("进销取上次折扣检测日期的天数")))
        return false;
    if (!checkNumbers(Other2Keys()))
        return false;
    for (auto [name, message] : {std::pair{"Et_NoBookInSellSale", "零售单价设定比例不能小于1"},
                                 std::pair{"Et_NoBookInSellSell", "批销单价设定比例不能小于1"}}) {
        auto* box = control<QLineEdit>(name);
        // The figures multiply a purchase price: 1.5 passes, as does exactly 1, while 0.9 is
        // refused. A blank box is not tested here.
        if (!box->text().trimmed().isEmpty() && *ParseNumber(box->text()) < 1)
            return refuse(QString::fromUtf8(message), box);
    }
    // Choice 0 is 不使用; the other two work by category and need at least one name.
    if (control<RadioGroup>("RG_UseNoBookInSellCalPrice")->index() > 0 &&
        control<QLineEdit>("Et_NoBookInSellClass")->text().trimmed().isEmpty())
        return refuse(QStringLiteral("使用按设定比例取单价，类别名称不能为空"),
                      control<QLineEdit>("Et_NoBookInSellClass"));
    // Empty boxes show what is stored for them.
    for (const SettingKey& key : Other2Keys())
        if (key.blankAs)
            if (auto* box = control<QLineEdit>(key.control); box && box->text().trimmed().isEmpty())
                box->setText(QString::fromUtf8(key.blankAs));
    SettingsWrite write;
    collect(Other2Keys(), write);
    // The day limit is two settings built from three controls, so it does not fit the key table
    // and is added to the same write, to be committed with the rest.
    writeDayLimit(RG_LastDiscDaySel, Et_LastDiscDay, DTP_LastDiscDay, "SYS_LASTDISCDAYSEL",
                  "SYS_LASTDISCDAYDATE", write);
    write.commit();
    return true;
}

} // namespace admin
