#pragma once

#include "core/WindowFactory.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace app {

class TMainForm;

// How a menu entry opens its window.
enum class OpenMode {
    None,    // the entry runs a command of the main window
    New,     // a new instance on every click
    Single,  // one instance, held until it is destroyed; later clicks bring it back
    Modal,   // a new dialog shown modally and freed afterwards
    Caption, // the newest open child window with the entry's caption, else a new one
    SaleTill // the retail till: Single when JXRUNONLYSALE is "1", else New
};

// Who may run an entry that names a right.
enum class RightRule {
    Plain,      // the right, or the refusal message and nothing more
    AdminAfter, // the right is asked first (with its message); "01" goes on all the same
    AdminFirst  // "01" goes on without asking; others need the right
};

// The hand-over slot an entry assigns just before it creates its window.
enum class Slot { None, Ctype, FormOption, BookFindMode };

// One entry of the main menu. Its window is named by class; the class's factory comes from the
// window registry (core/WindowFactory.h), and an entry whose window has no factory yet stays visible but
// disabled.
struct MenuEntry {
    QString parent;  // the top menu or submenu holding it; empty for an entry of the menu bar
    QString item;    // component name, e.g. "N_Sell"
    QString caption; // for OpenMode::Caption also the caption searched among the child windows
    QString shortcut;
    QString handler; // the handler it runs, e.g. "N_SellClick"; actions name their handler
    QString right;
    RightRule rule = RightRule::Plain;
    Slot slot = Slot::None;
    QString slotValue;
    QString window; // window class it opens, or that its command needs
    OpenMode how = OpenMode::None;
    QString windowCaption; // caption given to the window once created
    void (TMainForm::*command)() = nullptr;
    QString same;        // the entry whose handling this one repeats (menu 零售 of the till operator)
    bool hidden = false; // hidden in the design
    bool submenu = false;
};

// The top menus in order, as {item, caption}; the rights address them by position.
struct TopMenu {
    QString item;
    QString caption;
};
const std::vector<TopMenu>& TopMenus();
const std::vector<MenuEntry>& MenuEntries();

// The actions of ActionList1: {name, caption, handler}.
struct ActionDef {
    QString name;
    QString caption;
    QString handler;
};
const std::vector<ActionDef>& ActionDefs();

// Hides or shows the main-menu entries that depend on rights; run once per login.
void ApplyMenuRights(QMenuBar* menu);

// Builds MainMenu1 and ActionList1 on the main window and runs every entry the same way: the
// right (HasRight with its message, then the "01" rules), the hand-over slot just before the
// window is created, then the opening mode.
class TMainMenu : public QObject {
    Q_OBJECT
public:
    explicit TMainMenu(TMainForm& form);

    QMenuBar* MainMenu1() const { return bar_; }
    QObject* ActionList1() const { return actionList_; }

    QAction* Item(const QString& item) const { return items_.value(item); }
    QMenu* Menu(const QString& item) const { return menus_.value(item); }
    QAction* Action(const QString& name) const;
    const MenuEntry* Entry(const QString& item) const;
    const MenuEntry* EntryByHandler(const QString& handler) const;

    // The shared handler of every entry and action.
    void Run(const MenuEntry& entry);
    // Whether the operator logged in now may run the entry; with showMsg a refusal is said as
    // HasRight says it.
    bool Allowed(const MenuEntry& entry, bool showMsg) const;
    // Whether the operator logged in now could open this child window from the menu: by the
    // entry that opened it, else by the entries of its class (of its kind, for an order window).
    // A window no entry opens needs no right.
    bool MayKeep(const QWidget* window) const;
    // Opens a window of the class in the given mode; beforeCreate runs only when a new instance
    // is about to be made. Returns the window shown (nullptr for a modal one, which is gone, or
    // when the class has no factory).
    QWidget* OpenWindow(const QString& windowClass, OpenMode how, const QString& caption = {},
                        const std::function<void()>& beforeCreate = {});

private:
    void build();
    void fillWindowList();
    bool wired(const MenuEntry& entry) const;

    TMainForm& form_;
    QMenuBar* bar_;
    QObject* actionList_;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QPointer<QWidget>> singles_; // the global form variables of single windows
    QList<QAction*> windowListActions_;
};

} // namespace app
