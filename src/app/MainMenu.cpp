/*
 * Turns a static table of menu rows into the main window's menu bar and a parallel set of named
 * actions, with one route for running both. The signal handlers hold references into that table,
 * so a click reaches Run with its row. Run follows a borrowed row, checks the operator's right,
 * then calls a main-window command or has OpenWindow reuse or create a window, writing the shared
 * run state just before creation. Window factories must be registered before the menu object is
 * constructed, because enabling is decided then. The rights pass addresses entries by position, so
 * table order matters.
 */
#include "app/MainMenu.h"

#include "app/MainForm.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "ui/GuardedConnect.h"

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace app {

using namespace core;

namespace {

// Reads one row of the menu table: where the entry sits, what it checks, what it hands over
// and what it opens.
struct E {
    // The row being filled. Each setter writes into it and returns the builder, so a table line
    // reads as one chain.
    MenuEntry e;
    // The literals in the table become QString by Qt's UTF-8 conversion, so the source has to stay
    // UTF-8 for the captions to survive. An empty handler means that no action can find the row by
    // handler name.
    E(const QString& parent, const QString& item, const QString& caption, const QString& handler) {
        e.parent = parent;
        e.item = item;
        e.caption = caption;
        e.handler = handler;
    }
    E& key(const QString& k) {
        e.shortcut = k;
        return *this;
    }
    // Without a call to this the right stays empty, and Allowed then lets everyone run the entry.
    E& right(const QString& code, RightRule rule = RightRule::Plain) {
        e.right = code;
        e.rule = rule;
        return *this;
    }
    // A row has room for one slot and one value: a second call among ctype, formOption and
    // bookFindMode would replace the first.
    E& ctype(const QString& v) { return slot(Slot::Ctype, v); }
    E& formOption(const QString& v) { return slot(Slot::FormOption, v); }
    E& bookFindMode(const QString& v) { return slot(Slot::BookFindMode, v); }
    E& opens(const QString& window, OpenMode how) {
        e.window = window;
        e.how = how;
        return *this;
    }
    E& titled(const QString& caption) {
        e.windowCaption = caption;
        return *this;
    }
    // needsWindow shares the field that opens() fills, but Run calls the command before it looks
    // at the window. Here the class name only makes wired() disable the entry when that class has
    // no factory, and lets MayKeep match windows of the class.
    E& runs(void (TMainForm::*command)(), const QString& needsWindow = {}) {
        e.command = command;
        e.window = needsWindow;
        return *this;
    }
    // The row borrows right, slot, window and command from the named item; Run and wired() both
    // jump there and ignore what this row holds itself.
    E& as(const QString& item) {
        e.same = item;
        return *this;
    }
    E& hide() {
        e.hidden = true;
        return *this;
    }
    E& submenu() {
        e.submenu = true;
        return *this;
    }
    // Implicit on purpose of use: the initializer list in buildEntries takes MenuEntry values, and
    // this conversion ends each chain.
    operator MenuEntry() const { return e; }

private:
    E& slot(Slot s, const QString& v) {
        e.slot = s;
        e.slotValue = v;
        return *this;
    }
};

// A dictionary entry: Gs_FormOption := kind, then the dictionary window, modally.
E dict(const QString& parent, const QString& item, const QString& caption, const QString& kind) {
    // The handler name is derived from the item, so "N79" gives "N79Click". All these rows share
    // one window class and differ only in the kind left in the FormOption slot.
    return E(parent, item, caption, item + QStringLiteral("Click"))
        .formOption(kind)
        .opens(QStringLiteral("TDictForm"), OpenMode::Modal);
}

// Short names that keep the table rows on one line. ByCaption stands for OpenMode::Caption.
constexpr auto New = OpenMode::New;
constexpr auto Single = OpenMode::Single;
constexpr auto Modal = OpenMode::Modal;
constexpr auto ByCaption = OpenMode::Caption;

// Row order is binding. A submenu row must come before the rows that name it as parent, since
// build() looks the parent up and uses it at once. ApplyMenuRights counts positions, hidden rows
// included: places 0 and 3 of NFst7, 1 of NFst8, and 4 and 5 of NFst11. Where two rows share a
// handler name, EntryByHandler takes the earlier one. Item and handler numbers often differ (N74
// carries "N61Click"), so look up by the right field.
std::vector<MenuEntry> buildEntries() {
    using F = TMainForm;
    // clang-format off
    return {
        // 资料录入
        E("NFst1", "N2", "图书(&B)", "N2Click").key("Ctrl+F").opens("TBooksForm", New),
        E("NFst1", "N3", "供应商", "N3Click").formOption("P").opens("TProviderForm", New),
        E("NFst1", "N9", "客户", "N9Click").key("Ctrl+B").formOption("C").opens("TProviderForm", New),
        E("NFst1", "N76", "会员", "N76Click").formOption("M").opens("TProviderForm", New),
        E("NFst1", "N8", "出版社", "N8Click").opens("TPublishForm", Single),
        E("NFst1", "N10", "仓库", "N10Click").formOption("LIB_INFO").opens("TLibInfoForm", Modal),
        E("NFst1", "N68", "门市/分店", "N68Click").formOption("STORE").opens("TLibInfoForm", Modal),
        E("NFst1", "M_ClientClass", "客户类别", {}).submenu(),
        dict("M_ClientClass", "N79", "客户类别", "WQ_UserMode"),
        dict("M_ClientClass", "N87", "业务部", "WQ_USERGRADE"),
        dict("M_ClientClass", "N47", "事业部", "JX_DEPARTMENT"),
        E("NFst1", "M_BusiClass", "营业类别", {}).submenu(),
        dict("M_BusiClass", "N18", "营业类别", "WQ_BUSI_CLASS"),
        dict("M_BusiClass", "N19", "单据状态", "WQ_BOOKIN_STS"),
        dict("M_BusiClass", "N20", "发货方式", "WQ_SENTMODE"),
        dict("M_BusiClass", "N21", "支付方式", "WQ_BOOKOUT"),
        dict("M_BusiClass", "N22", "地区类别", "WQ_AREA"),
        dict("M_BusiClass", "N95", "备忘处理状态", "JX_REMARK_STS"),
        dict("M_BusiClass", "N110", "单据附加信息1", "ORDER_ADDMESG1"),
        dict("M_BusiClass", "N210", "单据附加信息2", "ORDER_ADDMESG2"),
        E("NFst1", "M_BookClass", "图书分类", {}).submenu(),
        dict("M_BookClass", "N13", "经营类别", "WQ_BUSI_CLASS"),
        dict("M_BookClass", "ISBN1", "ISBN分类", "WQ_ISBN"),
        dict("M_BookClass", "N14", "图书装帧", "WQ_BOOKCOVER"),
        dict("M_BookClass", "N15", "图书开本", "WQ_BOOKSIZE"),
        dict("M_BookClass", "N16", "征订期号", "WQ_ISSUE"),
        dict("M_BookClass", "N17", "自定类别", "WQ_BOOKSELF"),
        dict("M_BookClass", "N49", "介质分类", "WQ_MEDIA"),
        dict("M_BookClass", "M_BookSts", "图书状态", "WQ_BOOKINFO_STS"),
        E("M_BookClass", "N88", "二级分类", "N88Click").opens("TFM_BookSecClass", New),
        dict("M_BookClass", "N96", "购销方式", "JX_BOOKINMODE"),
        E("NFst1", "N26", "资料合并", "N26Click").right("DATAMERGE").opens("TFM_DataMerge", New),
        // 进货管理
        E("NFst2", "N_LoadIn", "进货", "N_LoadInClick").key("Ctrl+Alt+J").right("BOOKIN_INPUT").ctype("I").opens("TBookInForm", New),
        E("NFst2", "N_LoadBack", "进货退货", "N_LoadBackClick").right("BOOKBACK_INPUT").ctype("B").opens("TBookInForm", New),
        E("NFst2", "N_LoadDing", "报订", "N_LoadDingClick").key("Ctrl+H").right("MADEORDER_INPUT").ctype("X").opens("TBookInForm", New),
        E("NFst2", "N78", "转单处理", "N78Click").opens("TFm_OrderConvert", New),
        // 出货管理
        E("NFst3", "N_Sell", "批销", "N_SellClick").key("Ctrl+S").right("BOOKOUT_INPUT").ctype("S").opens("TBookSellForm", New),
        E("NFst3", "N_Sale", "零售", "N_SaleClick").key("Ctrl+L").right("BOOKSALE_INPUT").ctype("S").opens("TBookSaleForm", OpenMode::SaleTill),
        E("NFst3", "N_SellBack", "销售退货", "N_SellBackClick").right("BOOKBACK_INPUT").ctype("C").opens("TBookSellForm", New),
        E("NFst3", "N_SellDing", "收订", "N_SellDingClick").key("Ctrl+Y").right("RECEIVEORDER_INPUT").ctype("Y").opens("TBookSellForm", New),
        E("NFst3", "N_Dist", "分发", "N_DistClick").right("BOOKDIST_INPUT").ctype("D").opens("TBookSellForm", New),
        E("NFst3", "N_DistBack", "分发退货", "N_DistBackClick").right("BOOKDISTBACK_INPUT").ctype("K").opens("TBookSellForm", New),
        E("NFst3", "N_DataLoad", "数据导入", "N_DataLoadClick").opens("TFM_DataLoadIn", New),
        E("NFst3", "N91", "租借/还书", "N91Click").right("BOOKRENT_INPUT").ctype("R").opens("TBookRentForm", New),
        E("NFst3", "N24", "临时单据处理", "N24Click").ctype("Y").opens("TFM_ClassOrder", New),
        // 仓库管理
        E("NFst4", "N74", "库存查询", "N61Click").key("Ctrl+K").ctype("0").opens("TLibQueryForm", New).titled("书目/库存查询"),
        E("NFst4", "N84", "盘点", "N55Click").right("COUNT_LIB").opens("TCheckForm", New),
        E("NFst4", "N55", "盘盈亏历史查询", "N74Click").ctype("-1").opens("TLibQueryForm", New).titled("盘盈亏历史查询"),
        E("NFst4", "N83", "转仓", "N84Click").right("TRANSFERSTORE_INPUT", RightRule::AdminAfter).ctype("L").opens("TBookInForm", New),
        E("NFst4", "N61", "库存报警", "N69Click").opens("TLibAlertForm", New),
        E("NFst4", "N89", "库存实洋计算", "N89Click").opens("TFM_LibTotCal", New).hide(),
        E("NFst4", "N90", "库存码洋检查", "N90Click").right("QUERYORDER").opens("TFM_TotCheck", New),
        // 网络数据交换
        E("NFst5", "N43", "数据传送", "N43Click").runs(&F::N43Click, "TFm_NetTrans"),
        E("NFst5", "MNetStoreTrans", "网上书店数据传送", "MNetStoreTransClick").opens("TFm_NetOrder", Single),
        // 帐务管理
        E("NFst6", "N30", "结算", "N62Click").key("Ctrl+Z").right("ALLCHECK").opens("TMonthCheckForm", New),
        E("NFst6", "N29", "进货付款单", "N29Click").right("PAYMONEY_INPUT").ctype("P").opens("TPayForm", ByCaption),
        E("NFst6", "N28", "销售收款单", "N30Click").right("RECEIVEMONEY_INPUT").ctype("G").opens("TPayForm", ByCaption),
        E("NFst6", "N4", "应收应付款查询", "N4Click").ctype("P").opens("TFM_Account", ByCaption),
        E("NFst6", "N32", "预收预付/其它费用", "N32Click").ctype("P").opens("TFM_PayOther", ByCaption),
        E("NFst6", "N81", "对帐", "N81Click").opens("TFM_CompAccount", New),
        E("NFst6", "N93", "期初单据", "N93Click").opens("TFM_FstOrder", New),
        E("NFst6", "N35", "毛利成本详细查询", "N35Click").right("MONEYPFDTL_SELE").opens("TFM_MoneyPfDtl", New),
        E("NFst6", "N45", "进货发票单", "N45Click").right("ININVOICE_INPUT").ctype("M").opens("TPayForm", ByCaption),
        E("NFst6", "N46", "销售发票单", "N46Click").right("OUTINVOICE_INPUT").ctype("N").opens("TPayForm", ByCaption),
        // 查询分析
        E("NFst7", "N25", "单据查询", "N31Click").key("Ctrl+D").right("QUERYORDER").opens("TBookInFindForm", New),
        E("NFst7", "N31", "图书查询", "N83Click").bookFindMode("UseBookQuery").opens("TBooksFindForm", New),
        E("NFst7", "N33", "客户/供应商/会员查询", "N33Click").opens("TProviderFindForm", New),
        E("NFst7", "M_Log", "操作日志查询", "N75Click").right("BROW_LOG", RightRule::AdminFirst).opens("TFM_OpLog", New),
        E("NFst7", "N53", "进销收报订史查询", "N53Click").opens("TFM_BookHistory", New),
        E("NFst7", "N56", "客户/供应商/会员分析|排行榜", "N56Click").opens("TClient_AForm", New),
        E("NFst7", "N77", "图书分析|排行榜", "N77Click").right("QUERYORDER").opens("TSaleAnalyzingForm", New),
        E("NFst7", "N85", "分类统计分析", "N85Click").right("QUERYORDER").opens("TFM_ClassToT", New),
        // 系统维护
        E("NFst8", "N58", "系统设置", "N58Click").right("SYSTEM_SET").opens("TUserForm", Single),
        E("NFst8", "M_DataBakup", "备份/恢复", "M_DataBakupClick").right("BACKUPDATA").opens("TFM_Backup", Single),
        E("NFst8", "N5", "备份", "N52Click").opens("TFM_ChangePass", New).hide(),
        E("NFst8", "N41", "人员权限", "N41Click").right("OPERATOR_SET", RightRule::AdminAfter).opens("TOperatorForm", Single),
        E("NFst8", "NReLogin", "重新登陆", "NReLoginClick").runs(&F::NReLoginClick),
        E("NFst8", "N52", "个人设置", "N52Click").opens("TFM_ChangePass", New),
        E("NFst8", "N59", "设置时间格式", "N59Click").runs(&F::N59Click).hide(),
        E("NFst8", "N75", "客户关系管理/备忘录", "N5Click").opens("TRemarkForm", Single),
        E("NFst8", "N70", "记事本", "N70Click").key("Ctrl+Alt+N").runs(&F::N70Click),
        E("NFst8", "N86", "计算器", "N86Click").key("Ctrl+Alt+C").runs(&F::N86Click),
        E("NFst8", "N37", "合计复制粘帖版", "N37Click").runs(&F::N37Click),
        // 窗口
        E("Menu_window", "N34", "水平平铺", "N34Click").runs(&F::N34Click),
        E("Menu_window", "N36", "层叠", "N36Click").runs(&F::N36Click),
        E("Menu_window", "N39", "关闭所有窗口", "N39Click").runs(&F::N39Click),
        // 列表排列
        E("N48", "N50", "当前列表排列默认", "N50Click").runs(&F::N50Click),
        E("N48", "N51", "当前列表排列默认撤销", "N51Click").runs(&F::N51Click),
        E("N48", "N67", "列表项目显示隐藏设置", "N67Click").runs(&F::N67Click, "TFM_ChangePass"),
        // 帮助
        E("NFst10", "N63", "帮助", "N63Click").runs(&F::N63Click),
        E("NFst10", "N38", "网上帮助", "N38Click").opens("TFm_JxInetHelp", New),
        E("NFst10", "N64", "关于", "N64Click").opens("TAboutForm", Modal),
        // 零售 (the retail-only operator's menu)
        E("NFst11", "N1", "零售", "N_SaleClick").key("Ctrl+L").as("N_Sale"),
        E("NFst11", "N23", "结算", "N62Click").key("Ctrl+Z").as("N30"),
        E("NFst11", "N42", "修改密码", "N52Click").opens("TFM_ChangePass", New),
        E("NFst11", "N40", "重新登录", "NReLoginClick").runs(&F::NReLoginClick),
        E("NFst11", "N54", "拔号上网", {}).hide(),
        E("NFst11", "N57", "数据传送", "N43Click").runs(&F::N43Click, "TFm_NetTrans").hide(),
        // 退出系统, an entry of the menu bar itself
        E({}, "N82", "&Q退出系统", "N82Click").runs(&F::N82Click),
    };
    // clang-format on
}

// The property naming the menu entry that opened a window.
constexpr const char* kOpenedBy = "openedByMenuEntry";

// The order kind of an order window, which decides its menu entry.
QString KindOf(const QWidget* window) {
    // Any other window type gives an empty string, which MayKeep takes as "no kind to narrow by".
    if (const auto* sell = qobject_cast<const orders::TBookSellForm*>(window))
        return sell->ReadCtype();
    if (const auto* in = qobject_cast<const orders::TBookInForm*>(window))
        return in->ReadCtype();
    return {};
}

// Handles both homes a window can have: inside the MDI area, where its parent is the QMdiSubWindow
// wrapper, or standing alone.
void bringToFront(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        // Activating a minimized child does not restore it, so it is brought back to normal size
        // first.
        if (sub->isMinimized())
            sub->showNormal();
        sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// ApplyMenuRights uses the index in this list as the position on the bar: NFst1 is 0, Menu_window
// 8, NFst11 11. Inserting or moving a row shifts which menus are hidden, so both places must
// change together. N82 is listed last because its action is added after all the menus, at position
// 12.
const std::vector<TopMenu>& TopMenus() {
    static const std::vector<TopMenu> tops{
        {QStringLiteral("NFst1"), QStringLiteral("&1资料录入")},
        {QStringLiteral("NFst2"), QStringLiteral("&2进货管理")},
        {QStringLiteral("NFst3"), QStringLiteral("&3出货管理")},
        {QStringLiteral("NFst4"), QStringLiteral("&4仓库管理")},
        {QStringLiteral("NFst5"), QStringLiteral("&5网络数据交换")},
        {QStringLiteral("NFst6"), QStringLiteral("&6帐务管理")},
        {QStringLiteral("NFst7"), QStringLiteral("&7查询分析")},
        {QStringLiteral("NFst8"), QStringLiteral("&8系统维护")},
        {QStringLiteral("Menu_window"), QStringLiteral("&9窗口")},
        {QStringLiteral("N48"), QStringLiteral("列表排列")},
        {QStringLiteral("NFst10"), QStringLiteral("&H帮助")},
        {QStringLiteral("NFst11"), QStringLiteral("&1零售")},
        {QStringLiteral("N82"), QStringLiteral("&Q退出系统")},
    };
    return tops;
}

// Built on first use and constant afterwards, so pointers and references to its elements stay
// valid while the menu runs. Entry, EntryByHandler and the click handlers rely on that.
const std::vector<MenuEntry>& MenuEntries() {
    static const std::vector<MenuEntry> entries = buildEntries();
    return entries;
}

// Each handler is a key for EntryByHandler, not a function to call: "N61Click" leads to the row of
// item N74, whose right, slot and window the action then uses.
const std::vector<ActionDef>& ActionDefs() {
    static const std::vector<ActionDef> defs{
        {"Act_Sale", "零售", "N_SaleClick"},
        {"Act_Sell", "批销", "N_SellClick"},
        {"Act_QryOrder", "单据查询", "N31Click"},
        {"Act_Libup", "库存查询", "N61Click"},
        {"Act_Check", "结算", "N62Click"},
        {"Act_In", "进货", "N_LoadInClick"},
        {"Act_Quit", "退出系统", "N82Click"},
        {"Act_BookInfo", "图书", "N2Click"},
        {"Act_Client", "客户", "N9Click"},
        {"Act_Provider", "供应商", "N3Click"},
        {"Act_Member", "会员", "N76Click"},
        {"Act_InBack", "进货退货", "N_LoadBackClick"},
        {"Act_OutBack", "销售退货", "N_SellBackClick"},
        {"Act_OrderIn", "收订", "N_SellDingClick"},
        {"Act_OrderOut", "报订", "N_LoadDingClick"},
        {"Act_Dist", "分发", "N_DistClick"},
        {"Act_Convert", "转单处理", "N78Click"},
        {"Act_ChgLib", "转仓", "N84Click"},
        {"Act_QryBook", "图书查询", "N83Click"},
        {"Act_QryClient", "单位查询", "N33Click"},
        {"Act_QryHist", "进销订史", "N53Click"},
        {"Act_AnyBook", "图书分析", "N77Click"},
        {"Act_AnyClass", "分类统计", "N85Click"},
        {"Act_Account", "应收应付", "N4Click"},
        {"Act_AnyClient", "客户分析", "N56Click"},
    };
    return defs;
}

// The menu object is a child of the main window and is destroyed with it. Factories registered
// after this point do not enable an entry, as build() asks for them once.
TMainMenu::TMainMenu(TMainForm& form)
    : QObject(&form), form_(form), bar_(form.menuBar()), actionList_(new QObject(this)) {
    setObjectName(QStringLiteral("Menus"));
    bar_->setObjectName(QStringLiteral("MainMenu1"));
    actionList_->setObjectName(QStringLiteral("ActionList1"));
    build();
}

// Actions are found by object name among the children of actionList_; an unknown name gives
// nullptr.
QAction* TMainMenu::Action(const QString& name) const {
    return actionList_->findChild<QAction*>(name);
}

// Returns a pointer into the static table, or nullptr. An empty name matches no row, which MayKeep
// relies on for windows that carry no opener.
const MenuEntry* TMainMenu::Entry(const QString& item) const {
    for (const MenuEntry& e : MenuEntries())
        if (e.item == item)
            return &e;
    return nullptr;
}

// Borrowed rows are skipped so that the row holding the real right and window is found:
// "N_SaleClick" gives N_Sale, not N1, which merely repeats it.
const MenuEntry* TMainMenu::EntryByHandler(const QString& handler) const {
    for (const MenuEntry& e : MenuEntries())
        if (e.handler == handler && e.same.isEmpty())
            return &e;
    return nullptr;
}

// Tells whether an entry can do its work. A borrowed row is judged by its target, so N1 is enabled
// exactly when N_Sale is, that is, when TBookSaleForm has a factory. A row that names no window
// passes, being a pure command or a caption without action.
bool TMainMenu::wired(const MenuEntry& entry) const {
    if (!entry.same.isEmpty()) {
        const MenuEntry* same = Entry(entry.same);
        return same && wired(*same);
    }
    return entry.window.isEmpty() || FindWindowFactory(entry.window) != nullptr;
}

// Menus come first so that every parent exists before the rows are added; the actions come last
// and take their behaviour from the rows.
void TMainMenu::build() {
    for (const TopMenu& top : TopMenus()) {
        if (top.item == u"N82")
            continue; // an entry of the bar itself, made with the entries
        QMenu* menu = bar_->addMenu(top.caption);
        menu->setObjectName(top.item);
        menu->menuAction()->setObjectName(top.item);
        // The menu and its action are both kept under the item name, so Menu() and Item() each
        // find the top entry.
        menus_.insert(top.item, menu);
        items_.insert(top.item, menu->menuAction());
    }
    // The retail-only menu starts hidden; ApplyMenuRights shows it once the operator is known.
    menus_.value(QStringLiteral("NFst11"))->menuAction()->setVisible(false);

    for (const MenuEntry& e : MenuEntries()) {
        QAction* action = nullptr;
        if (e.submenu) {
            // Registering the submenu in menus_ is what allows the following rows to name it as
            // their parent.
            QMenu* sub = menus_.value(e.parent)->addMenu(e.caption);
            sub->setObjectName(e.item);
            menus_.insert(e.item, sub);
            action = sub->menuAction();
        } else {
            // An entry without a parent goes straight onto the bar, behind the top menus added
            // above.
            action = e.parent.isEmpty() ? bar_->addAction(e.caption)
                                        : menus_.value(e.parent)->addAction(e.caption);
            if (!e.shortcut.isEmpty())
                action->setShortcut(QKeySequence(e.shortcut));
            // The handler keeps a reference to the row, not a copy; that outlives the loop because
            // the row belongs to the static table. Rows with no command, window or borrowed item,
            // such as N54, get no handler.
            if (e.command || !e.window.isEmpty() || !e.same.isEmpty())
                ui::connectGuarded(action, &QAction::triggered, this, [this, &e] { Run(e); });
            // Submenus do not pass through here and stay enabled even if everything inside them is
            // disabled.
            action->setEnabled(wired(e));
        }
        action->setObjectName(e.item);
        // Sets only the initial state from the table. ApplyMenuRights may later show a row hidden
        // here, as it does with N54 and N57.
        action->setVisible(!e.hidden);
        items_.insert(e.item, action);
    }

    // The window menu lists the open child windows below its own entries.
    QMenu* windowMenu = menus_.value(QStringLiteral("Menu_window"));
    windowMenu->addSeparator();
    // The list is rebuilt each time the menu is about to open, so opening, closing or retitling a
    // child needs no bookkeeping here.
    ui::connectGuarded(windowMenu, &QMenu::aboutToShow, this, &TMainMenu::fillWindowList);

    for (const ActionDef& def : ActionDefs()) {
        // The action list is the parent, which both owns the action and makes it findable through
        // Action().
        auto* action = new QAction(def.caption, actionList_);
        action->setObjectName(def.name);
        if (const MenuEntry* target = EntryByHandler(def.handler)) {
            action->setEnabled(wired(*target));
            // The action runs the same row as the menu entry, so rights, slot and opening mode
            // cannot differ between the two.
            ui::connectGuarded(action, &QAction::triggered, this, [this, target] { Run(*target); });
        }
    }
}

// Replaces the child window entries below the separator with a fresh set.
void TMainMenu::fillWindowList() {
    // Deleting a QAction also takes it out of the menu. The list must be cleared afterwards, or
    // the next opening would delete the same pointers again.
    qDeleteAll(windowListActions_);
    windowListActions_.clear();
    QMenu* windowMenu = menus_.value(QStringLiteral("Menu_window"));
    // The current subwindow, unlike the active one, is still reported when the application itself
    // is not active.
    QMdiSubWindow* current = form_.MdiArea->currentSubWindow();
    int n = 0;
    for (QMdiSubWindow* sub : form_.MdiArea->subWindowList()) {
        // The number is filled in before the title, so a title that contains "%1" is inserted as
        // it stands. The third window, titled "X", becomes "&3 X", with 3 as its access key.
        QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == current);
        // The guarded pointer turns null if the child is destroyed while its entry still exists,
        // and the click then does nothing.
        ui::connectGuarded(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                form_.MdiArea->setActiveSubWindow(sub);
        });
        windowListActions_.append(a);
    }
}

// The order of steps matters: borrowed row, right, command, then slot and window. A refused entry
// therefore leaves the shared slots and the open windows untouched.
void TMainMenu::Run(const MenuEntry& entry) {
    if (!entry.same.isEmpty()) {
        // The target's own right is checked in the nested call, so N1 asks for BOOKSALE_INPUT
        // although its own row names no right.
        if (const MenuEntry* same = Entry(entry.same))
            Run(*same);
        return;
    }
    // With the message switched on, HasRight tells the operator about a refusal, so nothing more
    // is said here.
    if (!Allowed(entry, true))
        return;
    if (entry.command) {
        (form_.*entry.command)();
        return;
    }
    if (entry.window.isEmpty())
        return;

    // SaleTill is settled here because OpenWindow has no case for it and would treat it as New.
    // The setting is read on every click; when absent it counts as "0", giving a new window each
    // time.
    OpenMode how = entry.how;
    if (how == OpenMode::SaleTill)
        how = GetConfigValue(QStringLiteral("JXRUNONLYSALE"), QStringLiteral("0")) == u"1" ? OpenMode::Single
                                                                                           : OpenMode::New;
    // Passed on as a callback instead of being run here: bringing back an existing window must not
    // overwrite the global values. Clicking N29 while its payment window is open leaves Gs_Ctype
    // as it was.
    auto assignSlot = [&entry] {
        switch (entry.slot) {
        case Slot::None:
            break;
        case Slot::Ctype:
            G().Gs_Ctype = entry.slotValue;
            break;
        case Slot::FormOption:
            G().Gs_FormOption = entry.slotValue;
            break;
        case Slot::BookFindMode:
            G().Gs_BookFindMode = entry.slotValue;
            break;
        }
    };
    // The entry's caption matters only to OpenMode::Caption, which searches for it; OpenWindow
    // does not set it as a title.
    QWidget* window = OpenWindow(entry.window, how, entry.caption, assignSlot);
    // Null means no factory, a factory that returned nothing, or a modal dialog already closed and
    // deleted, so there is no window left to mark.
    if (!window)
        return;
    // Gives windows of one class different titles: N74 and N55 both open TLibQueryForm.
    if (!entry.windowCaption.isEmpty())
        window->setWindowTitle(entry.windowCaption);
    // MayKeep reads this mark later. A reused window is marked again, so the entry used last
    // decides.
    window->setProperty(kOpenedBy, entry.item);
}

// Store and operator are read from the run state on each call, so a new login takes effect without
// rebuilding the menu.
bool TMainMenu::Allowed(const MenuEntry& entry, bool showMsg) const {
    if (entry.right.isEmpty())
        return true;
    const QString& store = G().Gs_StoreNo;
    const bool admin = G().Gs_OperatorId == u"01";
    switch (entry.rule) {
    case RightRule::Plain:
        return HasRight(store, entry.right, showMsg);
    case RightRule::AdminAfter:
        // The order of the operands is the rule: HasRight runs first, so "01" lacking the right
        // still sees the message when showMsg is set, and then continues.
        return HasRight(store, entry.right, showMsg) || admin;
    case RightRule::AdminFirst:
        // For "01" the short circuit skips HasRight, and with it any message.
        return admin || HasRight(store, entry.right, showMsg);
    }
    // Reached only if rule holds a value outside the enumeration; the answer is then a refusal.
    return false;
}

// Asks without messages, since it judges windows already open and not a click. The entry that
// opened the window is the best evidence; its class and kind serve only when that mark is absent.
bool TMainMenu::MayKeep(const QWidget* window) const {
    if (const MenuEntry* opener = Entry(window->property(kOpenedBy).toString()))
        return Allowed(*opener, false);
    // Opened from another window (a conversion, a reopened sale): judged by the entries that
    // open its class, narrowed to its kind where the window has one.
    const QString windowClass =
        QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    // The table names classes without a namespace, so the comparison uses the last part:
    // "orders::TBookInForm" becomes "TBookInForm".
    std::vector<const MenuEntry*> entries;
    for (const MenuEntry& e : MenuEntries())
        if (e.window == windowClass && e.same.isEmpty())
            entries.push_back(&e);
    // TBookInForm is opened by N_LoadIn, N_LoadBack, N_LoadDing and N83. A window of kind "X" is
    // narrowed to N_LoadDing, so only MADEORDER_INPUT counts. Without this step the right to any
    // one of the four would do.
    if (const QString kind = KindOf(window); !kind.isEmpty()) {
        std::vector<const MenuEntry*> ofKind;
        for (const MenuEntry* e : entries)
            if (e->slot == Slot::Ctype && e->slotValue == kind)
                ofKind.push_back(e);
        // A kind that no entry hands over keeps the wider list of the class.
        if (!ofKind.empty())
            entries = ofKind;
    }
    // One permitted entry is enough, and a class that no entry names is kept without a right.
    return entries.empty() || std::any_of(entries.cbegin(), entries.cend(),
                                          [this](const MenuEntry* e) { return Allowed(*e, false); });
}

// Reuse is tried first, then beforeCreate, then the factory, then showing. New has no branch of
// its own: it is what remains when no other mode applies.
QWidget* TMainMenu::OpenWindow(const QString& windowClass, OpenMode how, const QString& caption,
                               const std::function<void()>& beforeCreate) {
    const WindowFactory factory = FindWindowFactory(windowClass);
    if (!factory)
        return nullptr;

    if (how == OpenMode::Single) {
        // The stored QPointer becomes null when the window is destroyed, so a stale record reads
        // as "none" and a new instance replaces it. The key is the class, shared by every entry
        // that opens it as Single.
        if (QWidget* existing = singles_.value(windowClass)) {
            bringToFront(existing);
            return existing;
        }
    } else if (how == OpenMode::Caption) {
        // Creation order walked backwards finds the newest match first. Only the title is
        // compared, not the class, so the four TPayForm entries each find their own window as long
        // as its title equals the entry's caption.
        const QList<QMdiSubWindow*> children = form_.MdiArea->subWindowList(QMdiArea::CreationOrder);
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if ((*it)->widget() && (*it)->widget()->windowTitle() == caption) {
                bringToFront((*it)->widget());
                return (*it)->widget();
            }
        }
    }

    // This must stay after the reuse branches and before the factory: a reused window skips it,
    // and a new one finds the slot already set while it is being constructed.
    if (beforeCreate)
        beforeCreate();
    QWidget* window = factory();
    if (!window)
        return nullptr;

    if (how == OpenMode::Modal) {
        // The dialog may delete itself while exec() runs. The guard then holds null, and the
        // delete below does nothing instead of freeing it twice.
        QPointer<QWidget> guard(window);
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            // The flags are passed along because setParent without them would drop the window type
            // and embed the dialog in the main window.
            dialog->setParent(&form_, dialog->windowFlags() | Qt::Dialog);
            dialog->exec();
        } else {
            // A modal entry whose window is not a dialog still blocks the rest of the program.
            window->setParent(&form_, Qt::Dialog);
            // show() returns at once, so unlike the dialog case the window is still alive and is
            // returned; Run can then set its title and mark.
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            return window;
        }
        delete guard.data();
        return nullptr;
    }

    // Modal windows have returned by now; the rest are handed to the main window to show.
    form_.ShowChildWindow(window);
    // Only Single records the instance, so a till opened as New is not found by a later Single
    // call.
    if (how == OpenMode::Single)
        singles_.insert(windowClass, window);
    return window;
}

namespace {

// Counts every action on the bar, hidden ones too, so positions stay the same whatever the rights
// have switched off. Beyond the end it gives nullptr.
QAction* topEntry(QMenuBar* bar, int position) {
    const QList<QAction*> entries = bar->actions();
    return position < entries.size() ? entries.at(position) : nullptr;
}

// A top entry without a menu, such as N82, gives nullptr, as does a position past the end.
QAction* subEntry(QMenuBar* bar, int top, int position) {
    QAction* topAction = topEntry(bar, top);
    if (!topAction || !topAction->menu())
        return nullptr;
    const QList<QAction*> entries = topAction->menu()->actions();
    return position < entries.size() ? entries.at(position) : nullptr;
}

// Accepts the nullptr that the two lookups return, so a missing position is passed over quietly.
void setVisible(QAction* action, bool visible) {
    if (action)
        action->setVisible(visible);
}

} // namespace

// Changes only what is seen; Run checks the right again on each click. Positions follow TopMenus
// for the bar and the row order of buildEntries within a menu.
void ApplyMenuRights(QMenuBar* menu) {
    const QString& store = G().Gs_StoreNo;

    // The full menus and the retail-only menu are switched both ways, so an operator with full
    // rights who logs in after a retail-only one in the same run gets the full menu back.
    const bool retailOnly =
        G().Gs_OperatorId != u"01" && HasRight(store, QStringLiteral("ONLYSALE_INPUT"), false);
    // Positions 8 (windows) and 12 (exit) are left out, so both kinds of operator keep them.
    for (int top : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        setVisible(topEntry(menu, top), !retailOnly);
    // The exact opposite of the line above, so the full menus and the retail menu are not shown
    // together.
    setVisible(topEntry(menu, 11), retailOnly);
    // A filled-in CENTERNO matters only for a retail-only operator; for others the two entries are
    // hidden again.
    const bool headStore = retailOnly && !GetConfigValue(QStringLiteral("CENTERNO"), QString()).isEmpty();
    // Places 4 and 5 of the retail menu are N54 and N57, which the table hides at the start.
    setVisible(subEntry(menu, 11, 4), headStore);
    setVisible(subEntry(menu, 11, 5), headStore);

    // Places 3 and 0 of NFst7 are M_Log and N25, and place 1 of NFst8 is M_DataBakup. Other
    // entries that name QUERYORDER, such as N77 and N85, stay visible and are refused on the
    // click.
    setVisible(subEntry(menu, 6, 3), HasRight(store, QStringLiteral("BROW_LOG"), false));
    setVisible(subEntry(menu, 6, 0), HasRight(store, QStringLiteral("QUERYORDER"), false));
    setVisible(subEntry(menu, 7, 1), HasRight(store, QStringLiteral("BACKUPDATA"), false));
}

} // namespace app
