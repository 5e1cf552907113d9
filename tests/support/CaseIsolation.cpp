#include "support/CaseIsolation.h"

#include "app/FM_QuickRunDisp.h"
#include "app/Fm_Network.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/WelcomeForm.h"
#include "core/AppPaths.h"
#include "core/DateFormat.h"
#include "core/MemberSharing.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "exchange/MembDM.h"
#include "masterdata/Fm_BookImg.h"
#include "masterdata/LibInfoForm.h"
#include "printing/FM_PrnLabel.h"
#include "support/ScriptedPrompts.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

// Qt's table of hooks for tools that follow object lifetimes (exported by QtCore, declared in its
// private qhooks_p.h): entry 2 holds the Qt version, entries 3 and 4 are called with every QObject
// made and destroyed.
QT_BEGIN_NAMESPACE
extern Q_CORE_EXPORT quintptr qtHookData[];
QT_END_NAMESPACE

namespace test {

namespace {

// --- The objects made during a case on the main thread and still alive --------------------

constexpr int kHookQtVersion = 2;
constexpr int kHookAddObject = 3;
constexpr int kHookRemoveObject = 4;
using ObjectHook = void (*)(QObject*);

// Never destroyed: Qt's own objects are destroyed at exit after every static of ours.
std::mutex& objectsLock = *new std::mutex;
std::unordered_set<QObject*>& objectsOfTheCase = *new std::unordered_set<QObject*>;
std::thread::id mainThread;
ObjectHook previousAdd = nullptr;
ObjectHook previousRemove = nullptr;

void objectMade(QObject* o) {
    if (std::this_thread::get_id() == mainThread) {
        std::lock_guard hold(objectsLock);
        objectsOfTheCase.insert(o);
    }
    if (previousAdd)
        previousAdd(o);
}

void objectGone(QObject* o) {
    {
        std::lock_guard hold(objectsLock);
        objectsOfTheCase.erase(o);
    }
    if (previousRemove)
        previousRemove(o);
}

bool followObjects() {
    if (qtHookData[kHookQtVersion] != QT_VERSION)
        return false; // another Qt than the one built against: its table may differ
    mainThread = std::this_thread::get_id();
    previousAdd = reinterpret_cast<ObjectHook>(qtHookData[kHookAddObject]);
    previousRemove = reinterpret_cast<ObjectHook>(qtHookData[kHookRemoveObject]);
    qtHookData[kHookAddObject] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[kHookRemoveObject] = reinterpret_cast<quintptr>(&objectGone);
    return true;
}

std::vector<QObject*> aliveObjectsOfTheCase() {
    std::lock_guard hold(objectsLock);
    return {objectsOfTheCase.begin(), objectsOfTheCase.end()};
}

QString describe(const QObject* o) {
    QString text = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(o->objectName());
    if (const auto* w = qobject_cast<const QWidget*>(o); w && !w->windowTitle().isEmpty())
        text += QStringLiteral(" (%1)").arg(w->windowTitle());
    return text;
}

// --- The environment -------------------------------------------------------------------------

std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

void restoreEnvironment(const std::map<std::string, std::string>& before) {
    const auto now = environmentNow();
    for (const auto& [name, value] : now)
        if (!before.count(name))
            ::unsetenv(name.c_str());
    for (const auto& [name, value] : before) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != value)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

// --- Exit requests ---------------------------------------------------------------------------

// QCoreApplication::exit() (and quit()) outside the application's own loop leaves a request that
// every later loop obeys at once: a dialog's exec() returns before it shows, until the next
// QCoreApplication::exec() clears it. A loop of our own that ends at once tells.
bool exitRequestPending() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() == -1;
}

void clearExitRequest() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// --- Globals that hold a window or data module while it lives --------------------------------

struct Global {
    const char* name;
    std::function<const void*()> read;
    std::function<void(const void*)> write;
};

template <typename T> Global raw(const char* name, T*& slot) {
    return {name, [&slot] { return static_cast<const void*>(slot); },
            [&slot](const void* v) { slot = static_cast<T*>(const_cast<void*>(v)); }};
}

template <typename T> Global guarded(const char* name, QPointer<T>& slot) {
    return {name, [&slot] { return static_cast<const void*>(slot.data()); },
            [&slot](const void* v) { slot = static_cast<T*>(const_cast<void*>(v)); }};
}

const std::vector<Global>& globals() {
    static const std::vector<Global> all{
        raw("app::MainForm", app::MainForm),
        raw("app::LoginForm", app::LoginForm),
        raw("app::WelcomeForm", app::WelcomeForm),
        raw("app::Fm_Network", app::Fm_Network),
        raw("app::FM_QuickRunDisp", app::FM_QuickRunDisp),
        raw("core::WQdata", core::WQdata),
        raw("exchange::MembDM", exchange::MembDM),
        raw("masterdata::LibInfoForm", masterdata::LibInfoForm),
        guarded("masterdata::Fm_BookImg", masterdata::Fm_BookImg),
        guarded("printing::FM_PrnLabel", printing::FM_PrnLabel),
        {"the member-sharing client",
         [] { return static_cast<const void*>(core::MemberSharingClientInstalled()); },
         [](const void* v) {
             core::SetMemberSharingClient(static_cast<core::MemberSharingClient*>(const_cast<void*>(v)));
         }},
        {"the grid layout store", [] { return static_cast<const void*>(ui::GridLayoutStore()); },
         [](const void* v) {
             ui::SetGridLayoutStore(static_cast<ui::IGridLayoutStore*>(const_cast<void*>(v)));
         }},
    };
    return all;
}

// --- The listener ----------------------------------------------------------------------------

class CaseIsolation final : public ::testing::EmptyTestEventListener {
public:
    explicit CaseIsolation(bool followingObjects) : followingObjects_(followingObjects) {
        builtInPrompts_ = &ui::prompts();
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        runState_ = core::G();
        programFolder_ = core::ProgramFolder();
        registryFile_ = core::RegistryFilePath();
        dateFormat_ = core::ShortDateFormat();
        environment_ = environmentNow();
        workingFolder_ = QDir::currentPath();
        for (int a = 0; a < Qt::AA_AttributeCount; ++a)
            attributes_[a] = QCoreApplication::testAttribute(static_cast<Qt::ApplicationAttribute>(a));
        quitOnLastWindowClosed_ = QGuiApplication::quitOnLastWindowClosed();
        font_ = QApplication::font();
        palette_ = QApplication::palette();
        styleSheet_ = qApp->styleSheet();
        windowsBefore_.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                windowsBefore_.insert(w);
        globalsBefore_.clear();
        for (const Global& g : globals())
            globalsBefore_.push_back(g.read());
        std::lock_guard hold(objectsLock);
        objectsOfTheCase.clear();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        QStringList left; // what the case left behind, each a fault

        // Whatever runs from here on belongs to no case: a question it asks is answered as a
        // cautious clerk does, and told, instead of waiting for a screen nobody watches.
        QStringList lateTexts;
        {
            ScriptedPromptsGuard late;
            late->answerCautiously();
            putBackWindows(left);
            stopTimers(left);
            // A window the program closed during the case (deleted on close) waits for an event
            // loop to die; a case that runs none leaves it alive, and on a desktop without a
            // window manager it stays the active window: the next case's keys and focus would go
            // to it. Its deletion is due now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (exitRequestPending()) {
                left << QStringLiteral(
                    "a pending exit request (QCoreApplication::exit or quit outside a running "
                    "loop, or a timer that called it after the case's loop ended)");
                clearExitRequest();
            }
            lateTexts = late->texts();
        }
        for (const QString& text : lateTexts)
            left << QStringLiteral("a prompt shown after the case ended: \"%1\"").arg(text);

        if (&ui::prompts() != builtInPrompts_) {
            left << QStringLiteral("the prompt service replaced");
            (void)ui::setPromptService(nullptr).release(); // its owner may still refer to it
            builtInPrompts_ = &ui::prompts();
        }
        if (QApplication::overrideCursor()) {
            left << QStringLiteral("an override (wait) cursor");
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
        const std::vector<Global>& all = globals();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].read() != globalsBefore_[i]) {
                left << QStringLiteral("%1 changed (%2 at the start)")
                            .arg(QString::fromLatin1(all[i].name),
                                 globalsBefore_[i] ? QStringLiteral("set") : QStringLiteral("empty"));
                all[i].write(globalsBefore_[i]);
            }

        // What the program itself changes as it works: put back as found.
        core::G() = runState_;
        if (core::ProgramFolder() != programFolder_)
            core::SetProgramFolder(programFolder_);
        if (core::RegistryFilePath() != registryFile_)
            core::SetRegistryFilePath(registryFile_);
        core::SetShortDateFormat(dateFormat_);
        restoreEnvironment(environment_);
        if (QDir::currentPath() != workingFolder_)
            QDir::setCurrent(workingFolder_);
        for (int a = 0; a < Qt::AA_AttributeCount; ++a) {
            const auto attribute = static_cast<Qt::ApplicationAttribute>(a);
            if (QCoreApplication::testAttribute(attribute) != attributes_[a])
                QCoreApplication::setAttribute(attribute, attributes_[a]);
        }
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
        if (QApplication::font() != font_)
            QApplication::setFont(font_);
        if (QApplication::palette() != palette_)
            QApplication::setPalette(palette_);
        if (qApp->styleSheet() != styleSheet_)
            qApp->setStyleSheet(styleSheet_);

        if (!left.isEmpty())
            ADD_FAILURE() << "the case left behind (now put back):\n  "
                          << left.join(QStringLiteral("\n  ")).toStdString();
    }

private:
    // A window the case showed and left visible: hidden, so that it neither takes the keys nor
    // counts as open in the next case.
    void putBackWindows(QStringList& left) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !windowsBefore_.contains(w)) {
                left << QStringLiteral("a visible window: ") + describe(w);
                w->hide();
            }
    }

    // A timer still running on an object made during the case would fire in a later case.
    void stopTimers(QStringList& left) {
        if (!followingObjects_)
            return;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (QObject* o : aliveObjectsOfTheCase()) {
            // Timers scheduled through QTimer, and those of the program's own objects; Qt's
            // process-wide caches made on first use (the pixmap cache's flush) live on.
            const char* cls = o->metaObject()->className();
            if (cls[0] == 'Q' && !qobject_cast<QTimer*>(o) && qstrcmp(cls, "QSingleShotTimer") != 0)
                continue;
            const auto timers = dispatcher->registeredTimers(o);
            if (timers.isEmpty())
                continue;
            QStringList intervals;
            for (const auto& t : timers)
                intervals << QString::number(t.interval) + QStringLiteral(" ms");
            left << QStringLiteral("a running timer (%1) of %2").arg(intervals.join(u", "), describe(o));
            if (qstrcmp(cls, "QSingleShotTimer") == 0)
                delete o; // QTimer::singleShot's own object, which nobody else refers to
            else if (auto* timer = qobject_cast<QTimer*>(o))
                timer->stop();
            else
                dispatcher->unregisterTimers(o);
        }
    }

    const bool followingObjects_;
    const ui::PromptService* builtInPrompts_ = nullptr;
    core::RunState runState_;
    QString programFolder_;
    QString registryFile_;
    QString dateFormat_;
    std::map<std::string, std::string> environment_;
    QString workingFolder_;
    bool attributes_[Qt::AA_AttributeCount] = {};
    bool quitOnLastWindowClosed_ = true;
    QFont font_;
    QPalette palette_;
    QString styleSheet_;
    QSet<QWidget*> windowsBefore_;
    std::vector<const void*> globalsBefore_;
};

} // namespace

void InstallCaseIsolation() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseIsolation(followObjects()));
}

} // namespace test
