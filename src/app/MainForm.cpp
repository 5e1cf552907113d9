#include "app/MainForm.h"

#include "app/FM_ChangePass.h"
#include "app/FM_QuickRunDisp.h"
#include "app/LoginForm.h"
#include "app/LoginHandOff.h"
#include "app/MainMenu.h"
#include "core/ExternalPrograms.h"
#include "core/GridWindow.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SystemConfig.h"
#include "core/WQdata.h"
#include "ui/Application.h"
#include "ui/ContentFit.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

namespace app {

using namespace core;

TMainForm* MainForm = nullptr;

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QString kCredit = QStringLiteral("Corvex软件 出品");
const QString kPlainCaption = QStringLiteral("Corvex书业管理系统");
const QString kChooseInOrder = QStringLiteral("请选择进货单，调整好排列顺序，再点排列默认。");

// A grid of the active child window and the named layout it is saved under.
struct LayoutTarget {
    QTableView* grid;
    QString layout;
};

// The layouts of a child window by its lower-cased name. With checkConditions the window's
// state must allow a save, else refusal gets the message and nothing is returned.
std::vector<LayoutTarget> layoutTargets(const QString& name, const IGridWindow& w, bool checkConditions,
                                        QString& refusal) {
    auto refuseUnless = [&](bool ok, const QString& text) {
        if (checkConditions && !ok)
            refusal = text;
        return refusal.isEmpty();
    };
    if (name == u"booksellform")
        return {{w.DBGrid1(), ui::COLPOS_BOOKSELL}};
    if (name == u"bookinform")
        return {{w.DBGrid1(), ui::COLPOS_BOOKIN}};
    if (name == u"bookinfindform") {
        if (!refuseUnless(w.KindIndex() == 0, kChooseInOrder))
            return {};
        return {{w.DBGrid1(), ui::COLPOS_BOOKINFIND}, {w.DBGrid2(), ui::COLPOS_BOOKINFINDMEMO}};
    }
    if (name == u"fm_bookhistory") {
        if (!refuseUnless(w.KindIndex() == 0, kChooseInOrder))
            return {};
        return {{w.DBGrid1(), ui::COLPOS_HISTMEMO}};
    }
    if (name == u"libqueryform") {
        if (w.Tag() != -1)
            return {{w.DBGrid1(), ui::COLPOS_LIBUP}};
        if (!refuseUnless(!w.CheckSumTicked(),
                          QStringLiteral("请不要勾选盘点统计，调整好排列顺序，再点排列默认。")))
            return {};
        return {{w.DBGrid1(), ui::COLPOS_LIBUPHISTORY}};
    }
    if (name == u"booksfindform")
        return {{w.DBGrid1(), ui::COLPOS_BOOKSFIND}};
    if (name == u"saleanalyzingform") {
        if (!refuseUnless(w.KindIndex() == 0, kChooseInOrder))
            return {};
        return {{w.DBGrid1(), ui::COLPOS_SALEANALYZING}};
    }
    if (name == u"fm_orderconvert") {
        if (!refuseUnless(w.KindIndex() == 0, QStringLiteral("请选择收订，调整好排列顺序，再点排列默认。")))
            return {};
        return {{w.DBGrid2(), ui::COLPOS_ORDERCONVERT}};
    }
    if (name == u"providerfindform") {
        if (!refuseUnless(w.KindIndex() == 0, QStringLiteral("请选择供应商，调整好排列顺序，再点排列默认。")))
            return {};
        return {{w.DBGrid1(), ui::COLPOS_PROVIDERFIND}};
    }
    return {};
}

// A key pressed with Alt down is a command, never typing; Alt itself and the other modifiers are not.
bool isAltCommand(const QKeyEvent* key) {
    const int k = key->key();
    return key->modifiers().testFlag(Qt::AltModifier) && !key->isAutoRepeat() && k != 0 &&
           k != Qt::Key_unknown && k != Qt::Key_Alt && k != Qt::Key_AltGr && k != Qt::Key_Shift &&
           k != Qt::Key_Control && k != Qt::Key_Meta;
}

QMdiSubWindow* subWindowOf(QWidget* w) {
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Application-wide hook

TApplicationEvents::TApplicationEvents(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ApplicationEvents1"));
    qApp->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents() {
    qApp->removeEventFilter(this);
}

QTableView* TApplicationEvents::GridOf(QObject* receiver) {
    for (QObject* o = receiver; o; o = o->parent()) {
        // A calendar's day table is a table view too, but not a data grid: the wheel turns its month.
        if (qobject_cast<QCalendarWidget*>(o))
            return nullptr;
        if (auto* grid = qobject_cast<QTableView*>(o))
            return grid->parentWidget() && qobject_cast<QCalendarWidget*>(grid->parentWidget()) ? nullptr
                                                                                                : grid;
        // The grid's title row is part of the grid; any other list (a combo box's popup, a
        // list box) keeps its own wheel handling.
        if ((qobject_cast<QAbstractItemView*>(o) && !qobject_cast<QHeaderView*>(o)) ||
            (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()))
            return nullptr;
    }
    return nullptr;
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() == 0)
            return false;
        QTableView* grid = GridOf(watched);
        if (!grid)
            return false;
        const Qt::Key key = wheel->angleDelta().y() < 0 ? Qt::Key_Down : Qt::Key_Up;
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Not a repeat: the press that started holding, on its way to the widget that takes it.
        const bool sameEvent = delivering_ && key->key() == heldKey_ && !key->isAutoRepeat();
        if (!sameEvent) {
            if (swallowHeld(key))
                return true;
            // One press, one action: what an Alt key sends while it is held goes nowhere (swallowHeld),
            // whoever takes the press (an open menu takes its entry's key as a key press).
            if (isAltCommand(key)) {
                hold(key->key());
                delivering_ = true;
            }
        }
        // The working window's own Alt key: pressed here, before the menu bar could see it.
        if (MainForm) {
            if (QWidget* target = MainForm->ChildMnemonicTarget(watched, key)) {
                if (auto* button = qobject_cast<QAbstractButton*>(target))
                    button->click();
                else
                    target->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
        }
        return false;
    }
    case QEvent::Shortcut:
        // A shortcut took the Alt key asked about just before (a dialog's button, a title of the menu
        // bar, an entry's key): no key press follows, so it is held from here.
        if (pressing_ != 0)
            hold(pressing_);
        return false;
    case QEvent::KeyRelease:
        delivering_ = false;
        if (heldKey_ == 0)
            return false;
        if (const auto* key = static_cast<QKeyEvent*>(event); key->key() == Qt::Key_Alt) {
            altUp_ = true;
            if (keyUp_)
                letGo();
        } else if (key->key() == heldKey_) {
            keyUp_ = !key->isAutoRepeat();
            if (keyUp_ && altUp_)
                letGo();
            return true;
        }
        return false;
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        delivering_ = false; // a new event of the keyboard
        // A repeat of a held key: claimed, so that no shortcut takes it, and then dropped as a press.
        if (swallowHeld(key)) {
            event->accept();
            return true;
        }
        pressing_ = isAltCommand(key) ? key->key() : 0;
        // An Alt key of the active working window: claimed as a key press, so that the menu
        // bar's key of the same letter does not take it (or share it by turns).
        if (MainForm && MainForm->ChildMnemonicTarget(watched, key)) {
            event->accept();
            return true;
        }
        // A text box claims Ctrl+Z, Ctrl+Y and the like for its own editing; in a working window
        // the menu's shortcut (结算, 收订, ...) goes first, as the clerks press them from any field.
        if (MainForm && MainForm->IsMenuShortcut(watched, key)) {
            event->ignore();
            return true;
        }
        return false;
    }
    case QEvent::StatusTip:
        if (MainForm)
            MainForm->setPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return false;
    default:
        return false;
    }
}

bool TApplicationEvents::swallowHeld(const QKeyEvent* key) {
    if (heldKey_ == 0)
        return false;
    if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
        letGo(); // Alt pressed anew: it was let go, wherever that went
        return false;
    }
    if (key->key() != heldKey_)
        return false;
    // A fresh press without Alt is the clerk typing: Alt was let go where this filter could not see
    // it (another window had the keyboard), and the letter must reach the box.
    if (!key->isAutoRepeat() && !(key->modifiers() & Qt::AltModifier)) {
        letGo();
        return false;
    }
    if (key->isAutoRepeat() || !altUp_) {
        keyUp_ = false;
        return true;
    }
    letGo(); // a fresh press: taken as any other
    return false;
}

// ---------------------------------------------------------------------------------------------
// Main window

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ui::applicationTitle());
    // The frame fills the screen; the size also holds where no window manager maximises it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(kSkyBlue);
    // A closing window hands over to the one the clerk used before it, not to the oldest one
    // (the quick-launch window, opened at login).
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(MdiArea);
    buildStatusBar();
    MainForm = this;

    Menus = new TMainMenu(*this);
    MainMenu1 = Menus->MainMenu1();
    buildToolBar();
    ApplicationEvents1 = new TApplicationEvents(this);

    FormCreate();
}

TMainForm::~TMainForm() {
    // Children first, while the main window they may refer to still exists.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        delete sub;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setMinimumWidth(i == 0 ? 200 : 80);
        StatusPanels[i] = panel;
        statusBar()->addWidget(panel, i == 0 ? 1 : 0);
    }
    StatusPanels[4]->setText(kCredit);
}

void TMainForm::buildToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer); // the buttons sit at the right
    for (const char* name : {"Act_Sale", "Act_Sell", "Act_In", "Act_QryOrder", "Act_Libup", "Act_Check"})
        ToolBar1->addAction(Action(QString::fromLatin1(name)));
    ToolButton8 = new QToolButton(ToolBar1);
    ToolButton8->setObjectName(QStringLiteral("ToolButton8"));
    ToolButton8->setText(QStringLiteral("显示快捷"));
    ToolButton8->setToolTip(QStringLiteral("显示快捷窗口"));
    ToolButton8->setStatusTip(QStringLiteral("显示快捷窗口"));
    ui::connectGuarded(ToolButton8, &QToolButton::clicked, this, &TMainForm::ToolButton8Click);
    ToolBar1->addWidget(ToolButton8);
    ToolBar1->addAction(Action(QStringLiteral("Act_Quit")));
}

void TMainForm::FormCreate() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        G().Gs_ScreenWidth = QString::number(screen->geometry().width());

    // The main window is made after the connection opens; the shared settings it caches are
    // what every window created from its menu reads. A failure there (a broken stored value, a
    // failed upgrade step) is shown and the window still comes up, as a failed creation
    // handler does in the toolkit's forms.
    try {
        LoadSystemConfig();
    } catch (...) {
        ui::ShowCurrentException();
    }
    RefreshFromRunState();
}

void TMainForm::RefreshFromRunState() {
    const RunState& g = G();
    setWindowTitle(loggedIn_ ? LoginLogic::MainCaption() : kPlainCaption);
    if (loggedIn_)
        setPanelText(1, LoginLogic::OperatorPanelText());
    QString mark;
    if (g.Gs_NetType == u"network")
        mark = QStringLiteral("网络");
    else if (!g.Gs_DefaultDbPath)
        mark = QStringLiteral("*");
    setPanelText(2, mark);
    setPanelText(3, g.LIBWINSIGN);
}

void TMainForm::LoginStarted() {
    loggedIn_ = false;
    RefreshFromRunState();
}

void TMainForm::LoginDone() {
    loggedIn_ = true;
    ApplyMenuRights(MainMenu1);
    OperatorChanged();
    RefreshFromRunState();
}

void TMainForm::OperatorChanged() {
    QList<QPointer<QWidget>> windows;
    for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::StackingOrder))
        if (sub->widget())
            windows << sub->widget();
    // Dialogs and windows standing on their own (ShowChildWindow) are children of the frame.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible())
            windows << w;
    // A window that refuses to close (it asks about its unsaved document, the till while it may
    // not be left) stays for its document but is of no use to an operator who may not open it:
    // it is disabled until an operator who may use it logs in.
    static const char* const kLockedOut = "lockedOutByLogin";
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        if (!Menus->MayKeep(w)) {
            QMdiSubWindow* sub = subWindowOf(w);
            const bool closed = sub ? sub->close() : w->close();
            if (!closed && w) {
                w->setEnabled(false);
                w->setProperty(kLockedOut, true);
            }
            continue;
        }
        if (w->property(kLockedOut).toBool()) {
            w->setProperty(kLockedOut, QVariant());
            w->setEnabled(true);
        }
        if (auto* rights = dynamic_cast<IOperatorRights*>(w.data()))
            rights->OperatorChanged();
    }
}

void TMainForm::setPanelText(int panel, const QString& text) {
    StatusPanels.at(size_t(panel))->setText(text);
}

QString TMainForm::panelText(int panel) const {
    return StatusPanels.at(size_t(panel))->text();
}

QAction* TMainForm::Action(const QString& name) const {
    return Menus ? Menus->Action(name) : nullptr;
}

QAction* TMainForm::MenuItem(const QString& item) const {
    return Menus ? Menus->Item(item) : nullptr;
}

bool TMainForm::event(QEvent* event) {
    // Hints go to panel 0 (see TApplicationEvents); the status bar's own message line would
    // cover the panels.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    try {
        if (!HasRight(G().Gs_StoreNo, QStringLiteral("ONLYSALE_INPUT"), false) &&
            GetConfigValue(QStringLiteral("USEQUICKSHOWFORM"), QStringLiteral("1")) == u"1")
            ToolButton8Click();
    } catch (...) {
        ui::ShowCurrentException();
    }
}

void TMainForm::ShowChildWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return;
    }
    // A window that asks to stand on its own (the stock check on a customer-display station, the
    // till's settlement) is shown as a normal window instead of inside the work area.
    if (window->property("ownWindow").toBool()) {
        window->setParent(this, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return;
    }
    const QString base = window->objectName();
    if (!base.isEmpty()) {
        QStringList taken;
        for (QMdiSubWindow* sub : MdiArea->subWindowList())
            if (sub->widget())
                taken << sub->widget()->objectName();
        QString name = base;
        for (int n = 1; taken.contains(name); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        window->setObjectName(name);
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = MdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself (Esc, its 退出 button) takes its frame with it. Queued: when the
    // frame itself is closing, it is gone before the call would arrive, and the call is dropped.
    ui::connectGuarded(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    // The keys go on to the window that comes to the front, not to no widget at all.
    ui::connectGuarded(window, &QObject::destroyed, this, &TMainForm::focusAfterClose, Qt::QueuedConnection);
    sub->show();
    sizeToContent(sub);
    MdiArea->setActiveSubWindow(sub);
}

namespace {
// The rows a list shows at least when the work area has room for them.
constexpr int kRowsAtLeast = 20;
} // namespace

void TMainForm::sizeToContent(QMdiSubWindow* sub) const {
    // Maximised (as the window before it was) it already has the whole work area.
    if (sub->isMaximized() || !sub->widget())
        return;
    QWidget* window = sub->widget();
    ui::FitWindowColumnsNow(window);
    // The grids ask for the width of their columns and the height of the rows they hold; the
    // window grows by what the neediest grid lacks, within the work area.
    QSize grow(0, 0);
    for (const QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisibleTo(window) || !grid->model())
            continue;
        const int frames = 2 * grid->frameWidth();
        const QHeaderView* rows = grid->verticalHeader();
        const int rowsWidth = rows->isVisible() ? rows->width() : 0;
        const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        const int columns = grid->horizontalHeader()->length();
        const bool allColumns = rowsWidth + columns + frames + scrollBar <= grid->width();
        grow.setWidth(std::max(grow.width(), rowsWidth + columns + frames + scrollBar - grid->width()));
        // The rows it holds; a list still empty gets room for the page of rows its search or
        // its calculation brings.
        if (grid->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) {
            const QHeaderView* titles = grid->horizontalHeader();
            const int rowsHeight = std::max(rows->length(), kRowsAtLeast * rows->defaultSectionSize());
            const int height = (titles->isVisible() ? titles->height() : 0) + rowsHeight + frames +
                               (allColumns ? 0 : scrollBar);
            grow.setHeight(std::max(grow.height(), height - grid->height()));
        }
    }
    const QSize area = MdiArea->viewport()->size();
    const QSize size =
        (sub->size() + grow.expandedTo(QSize(0, 0))).boundedTo(area).expandedTo(sub->minimumSizeHint());
    if (size != sub->size())
        sub->resize(size);
    // Within the work area, as far as its size allows.
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), area.width() - size.width())));
    at.setY(std::max(0, std::min(at.y(), area.height() - size.height())));
    if (at != sub->pos())
        sub->move(at);
    sub->setProperty(ui::kOpenedSize, sub->size());
}

QWidget* TMainForm::ActiveChild() const {
    QMdiSubWindow* sub = MdiArea->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

void TMainForm::ToolButton8Click() {
    if (QMdiSubWindow* sub = subWindowOf(FM_QuickRunDisp); sub && !sub->isHidden()) {
        if (MdiArea->currentSubWindow() == sub)
            sub->close();
        else
            MdiArea->setActiveSubWindow(sub);
        return;
    }
    auto* quick = new TFM_QuickRunDisp(windowTitle(), [this](const QString& name) { return Action(name); });
    QMdiSubWindow* sub = MdiArea->addSubWindow(quick, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The panel stays a panel: maximised (as the window closing before it was) it would cover
    // the working windows behind it.
    connect(sub, &QMdiSubWindow::windowStateChanged, sub, [sub](Qt::WindowStates, Qt::WindowStates now) {
        if (now & Qt::WindowMaximized)
            QTimer::singleShot(0, sub, [sub] { sub->showNormal(); });
    });
    ui::connectGuarded(quick, &QObject::destroyed, this, &TMainForm::focusAfterClose, Qt::QueuedConnection);
    sub->show();
    if (sub->isMaximized())
        sub->showNormal();
    // A window opens no larger than a 1024x768 screen, whatever its layout would like.
    if (const QSize fitting = sub->size().boundedTo(QSize(1024, 768)); fitting != sub->size())
        sub->resize(fitting);
    MdiArea->setActiveSubWindow(sub);
}

void TMainForm::focusAfterClose() {
    if (const QWidget* focus = QApplication::focusWidget(); focus && focus->isVisible())
        return;
    QMdiSubWindow* next = MdiArea->activeSubWindow();
    if (!next) {
        const QList<QMdiSubWindow*> stack = MdiArea->subWindowList(QMdiArea::StackingOrder);
        for (auto it = stack.crbegin(); it != stack.crend() && !next; ++it)
            if ((*it)->isVisible() && (*it)->widget())
                next = *it;
    }
    if (next) {
        MdiArea->setActiveSubWindow(next);
        QWidget* window = next->widget();
        QWidget* target = window->focusWidget();
        if (!target || !target->isVisible() || !target->isEnabled()) {
            target = window; // its first field, or the window itself
            for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
                if (window->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                    (w->focusPolicy() & Qt::TabFocus)) {
                    target = w;
                    break;
                }
        }
        target->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget())
            return;
    }
    // No working window left: the main window takes the keys, so its menu answers the Alt keys.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void TMainForm::N34Click() {
    MdiArea->tileSubWindows();
}

void TMainForm::N36Click() {
    MdiArea->cascadeSubWindows();
}

void TMainForm::N39Click() {
    closeAllChildren();
}

bool TMainForm::closeAllChildren() {
    // The stacking order lists the bottom window first: the last of the child list. The quick
    // launch panel goes last, and only when every working window went: a window that asked and
    // heard 否 keeps the program running, and the clerk keeps the panel too.
    const QPointer<QMdiSubWindow> quick = subWindowOf(FM_QuickRunDisp);
    bool allClosed = true;
    for (const QPointer<QMdiSubWindow> sub : MdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (sub && sub != quick && !sub->close())
            allClosed = false;
    }
    if (allClosed && quick)
        allClosed = quick->close();
    return allClosed;
}

void TMainForm::N50Click() {
    QWidget* child = ActiveChild();
    auto* window = dynamic_cast<IGridWindow*>(child);
    if (!window)
        return;
    QString refusal;
    const auto targets = layoutTargets(child->objectName().toLower(), *window, true, refusal);
    if (!refusal.isEmpty()) {
        ui::ShowMessage(refusal);
        return;
    }
    for (const LayoutTarget& t : targets)
        if (t.grid)
            ui::SaveGridColumns(t.grid, t.layout);
}

void TMainForm::N51Click() {
    QWidget* child = ActiveChild();
    if (!child)
        return;
    if (auto* window = dynamic_cast<IGridWindow*>(child)) {
        QString unused;
        for (const LayoutTarget& t : layoutTargets(child->objectName().toLower(), *window, false, unused))
            ui::DeleteGridColumns(t.layout);
    }
    ui::ShowMessage(QStringLiteral("排列默认已撤销，请重新打开当前窗口查看"));
}

void TMainForm::N37Click() {
    QWidget* child = ActiveChild();
    auto* window = dynamic_cast<IGridWindow*>(child);
    if (!window)
        return;
    // Contained, not equal: later instances carry a suffix.
    const QString name = child->objectName().toUpper();
    for (const char* target :
         {"BOOKINFORM", "BOOKSELLFORM", "FM_BOOKHISTORY", "BOOKINFINDFORM", "SALEANALYZINGFORM"}) {
        if (name.contains(QLatin1String(target))) {
            window->SetClip();
            return;
        }
    }
}

void TMainForm::N43Click() {
    if (GetConfigValue(QStringLiteral("TRANS_USEDATASNAP"), QStringLiteral("0")) == u"0")
        Menus->OpenWindow(QStringLiteral("TFm_NetTrans"), OpenMode::Single);
    else
        RunTransferProgram(G().Gs_OperatorId);
}

void TMainForm::N59Click() {
    RunDateFormatApplet();
}

void TMainForm::N63Click() {
    RunHelpFile();
}

void TMainForm::N67Click() {
    if (auto* form =
            qobject_cast<TFM_ChangePass*>(Menus->OpenWindow(QStringLiteral("TFM_ChangePass"), OpenMode::New)))
        form->PageControl1->setCurrentIndex(TFM_ChangePass::LayoutPage);
}

void TMainForm::N70Click() {
    RunNotepad();
}

void TMainForm::N86Click() {
    RunCalculator();
}

bool TMainForm::IsMenuShortcut(QObject* receiver, const QKeyEvent* key) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !MdiArea->isAncestorOf(widget) || key->key() == Qt::Key_unknown)
        return false;
    const QKeySequence pressed(key->keyCombination());
    QList<QAction*> actions = MainMenu1->findChildren<QAction*>();
    actions += Menus->ActionList1()->findChildren<QAction*>();
    return std::any_of(actions.cbegin(), actions.cend(), [&](const QAction* action) {
        return action->isEnabled() && action->shortcut() == pressed;
    });
}

QWidget* TMainForm::ChildMnemonicTarget(QObject* receiver, const QKeyEvent* key) const {
    if (key->modifiers() != Qt::AltModifier || key->key() == Qt::Key_unknown || key->key() == Qt::Key_Alt)
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(receiver);
    const QMdiSubWindow* sub = MdiArea->activeSubWindow();
    if (!widget || !sub || !sub->widget())
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    // With the keys on the main window itself, the key of 退出系统 would end the program at once
    // while every query window has it as 查询: a working window that has the key takes it.
    const QAction* quit = MainMenu1->findChild<QAction*>(QStringLiteral("N82"));
    const bool mainWindowsOwn = widget == this || widget == MdiArea || widget == MdiArea->viewport();
    if (!sub->isAncestorOf(widget) &&
        !(mainWindowsOwn && quit && QKeySequence::mnemonic(quit->text()) == pressed))
        return nullptr;
    for (QWidget* w : sub->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        QString text;
        if (const auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (const auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            text = label->text();
        if (!text.isEmpty() && QKeySequence::mnemonic(text) == pressed) {
            if (const auto* label = qobject_cast<QLabel*>(w))
                return label->buddy()->isEnabled() ? label->buddy() : nullptr;
            return w;
        }
    }
    return nullptr;
}

void TMainForm::N82Click() {
    close();
}

void TMainForm::NReLoginClick() {
    if (RunLogin(*this))
        return;
    // Giving up the login ends the program.
    close();
    QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The child windows ask their own questions; a child that stays keeps the program running.
    if (!closeAllChildren()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace app
