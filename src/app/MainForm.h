#pragma once

#include <QMainWindow>
#include <array>

class QAction;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QTableView;
class QToolBar;
class QToolButton;

namespace core {
class IGridWindow;
}

namespace app {

class TMainMenu;

// The application-wide hook: a wheel notch over a data grid (any QTableView) becomes one Down
// (wheel turned towards the user) or Up key press posted to that grid, so the wheel moves the
// current row rather than scrolling the view; an Alt key does one thing per press in every window,
// dialog and menu, however long it is held; and every status tip of the program goes to the main
// window's hint panel.
class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject* parent = nullptr);
    ~TApplicationEvents() override;

    // The data grid that a wheel event sent to this widget belongs to, if any.
    static QTableView* GridOf(QObject* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key event belongs to the Alt key taken last (heldKey_) and goes nowhere.
    bool swallowHeld(const QKeyEvent* key);
    // A fresh press of an Alt key: from now on the rest of it goes nowhere.
    void hold(int key) { letGo(), heldKey_ = key; }
    void letGo() { heldKey_ = pressing_ = 0, keyUp_ = altUp_ = delivering_ = false; }

    // The key of the last Alt press: one press, one action, wherever the press went (a working
    // window's key, a dialog's button, a title of the menu bar, an entry of an open menu). Held down,
    // the keyboard repeats it, and by then the keyboard may be in another window (the one the press
    // opened, the menu it opened, or the one left when the press closed its own), whose keys or the
    // menu bar's (退出系统, 帮助) would take it. Its presses go nowhere while Alt stays down: a
    // platform that cannot pair a repeat's release with its press reports both as new. Once Alt is
    // up, only its repeats and its release.
    int heldKey_ = 0;
    bool keyUp_ = false; // its last event was a release
    bool altUp_ = false; // Alt has been let go since
    // An Alt key asked about before it is pressed: a shortcut takes such a press without a key press
    // event, so the shortcut is where it is held.
    int pressing_ = 0;
    // The press that started holding is still on its way: one press reaches this filter at every step
    // (the window, the widget with the keyboard, each parent a widget leaves the key to).
    bool delivering_ = false;
};

// The program's frame: working windows are children of its MDI area; the menu and toolbar open
// them; the status bar carries five panels (0 hint, 1 operator, 2 connection mark, 3 database
// label, 4 credit).
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    TMainMenu* Menus = nullptr;
    TApplicationEvents* ApplicationEvents1 = nullptr;
    std::array<QLabel*, 5> StatusPanels{};

    void setPanelText(int panel, const QString& text);

    // The caption and the operator, connection and database panels as the run-time state says;
    // the dialogs that change that state (login, connection window) return, then this runs.
    void RefreshFromRunState();
    // Before the login window: the caption drops the logged-in operator's details.
    void LoginStarted();
    // After a login: the menu entries the operator's rights allow, the open child windows
    // judged for him (OperatorChanged), then the refresh.
    void LoginDone();
    // The child windows left open by the previous operator: those the operator logged in now
    // could not open from the menu close (each through its own close, so unsaved work is asked
    // about); the others decide again what they decided from rights when they were made.
    void OperatorChanged();
    QString panelText(int panel) const;

    // An action of ActionList1 ("Act_Sale", ...), or nullptr.
    QAction* Action(const QString& name) const;
    // A menu entry by its component name ("N_Sell", "NFst7", ...), or nullptr.
    QAction* MenuItem(const QString& item) const;

    // Shows a new working window: a dialog as a window of its own, anything else as an MDI
    // child freed when closed. A second instance of a window gets its name with a suffix
    // ("BookSellForm_1"), so the name-based commands below tell the instances apart.
    void ShowChildWindow(QWidget* window);
    // Whether the key, sent to the receiver, is the shortcut of an enabled menu entry or action
    // and the receiver sits in a child window.
    bool IsMenuShortcut(QObject* receiver, const QKeyEvent* key) const;
    // The button or labelled field of the active child window that answers the Alt key sent to
    // the receiver, when the receiver sits in that window; else nullptr. The child's keys go
    // before the menu bar's (&Q退出系统, &H帮助).
    QWidget* ChildMnemonicTarget(QObject* receiver, const QKeyEvent* key) const;
    // The active child window (the current one of the MDI area), or nullptr.
    QWidget* ActiveChild() const;

    // Handlers of the menu, toolbar and window menu.
    void FormShow();
    void ToolButton8Click();
    void N34Click(); // 水平平铺
    void N36Click(); // 层叠
    void N39Click(); // 关闭所有窗口
    void N50Click(); // 当前列表排列默认
    void N51Click(); // 当前列表排列默认撤销
    void N37Click(); // 合计复制粘帖版
    void N43Click(); // 数据传送
    void N59Click(); // 设置时间格式
    void N63Click(); // 帮助
    void N67Click(); // 列表项目显示隐藏设置
    void N70Click(); // 记事本
    void N86Click(); // 计算器
    void N82Click(); // 退出系统
    void NReLoginClick();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildToolBar();
    void buildStatusBar();
    // After a child window closed: the keys go to the window now in front (where its focus
    // was), or to the main window when none is left.
    void focusAfterClose();
    // A new child window's size: what its grids' columns and rows need, within the work area.
    void sizeToContent(QMdiSubWindow* sub) const;
    // Closes the child windows, the last in the list first; false when one of them stays.
    bool closeAllChildren();

    bool shown_ = false;
    bool loggedIn_ = false;
};

// The one main window, set while it exists.
extern TMainForm* MainForm;

} // namespace app
