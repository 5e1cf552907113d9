// The fixture of the sweeps over every window of the registry: the administrator logged in on a
// real database, the main window up, and every window opened as the menu opens it, one after the
// other, each handed to the sweep's own checks and then left with Esc.
#pragma once

#include "app/MainForm.h"
#include "app/MainMenu.h"
#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace test {

// The Latin words a Chinese clerk reads as his own: codes, devices, programs.
// The program's own name stands as it is.
inline const QSet<QString> kAllowedLatin{"ISBN", "ISSN",  "ISRC", "ID", "CIP",   "POS", "COM", "USB",
                                         "LPT",  "Excel", "SQL",  "IP", "EMAIL", "QQ",  "MSN", "CORVEX"};

// The Latin words of a text that are not on the allow list; single letters (a column "A",
// an order letter) and mnemonics pass.
inline QStringList englishWords(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&(?=.)")));
    // "E_mail" and "E-mail" are the one word Email.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+(?:[-_][A-Za-z]+)*"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.size() > 1 && !kAllowedLatin.contains(w.toUpper().remove('_').remove('-')))
            found << w;
    }
    return found;
}

// One way the menu opens a window.
struct Opening {
    QString label;                         // menu entry and window class, for the findings
    const app::MenuEntry* entry = nullptr; // nullptr: a window the menu does not name, made directly
    QString windowClass;
};

class WindowSweep : public DbTest {
protected:
    // The checks of one window that is up; `frame` is what the screen shows (the sub-window of a
    // child of the work area, else the window itself). The window may close itself meanwhile.
    using Visit = std::function<void(const QString& label, QWidget* window, QWidget* frame)>;

    void SetUp() override {
        DbTest::SetUp();
        // The administrator, as the login leaves him.
        auto& g = core::G();
        g.Gs_OperatorId = "01";
        g.Gs_Operator =
            WQdb()
                .scalar("select name from wq_operator where store_no=:s and id='01'", {{"s", g.Gs_StoreNo}})
                .toString();
        g.Gs_Department = WQdb()
                              .scalar("select department from wq_operator where store_no=:s and id='01'",
                                      {{"s", g.Gs_StoreNo}})
                              .toString();
        g.Gi_LibCnt = WQdb().scalar("select count(*) from wq_lib_info").toInt();
        g.Gi_StoreCnt = WQdb().scalar("select count(*) from wq_store").toInt();
        form_ = std::make_unique<app::TMainForm>();
        // A 1024x768 screen, whatever the test platform's own screen is.
        form_->setWindowState(Qt::WindowNoState);
        form_->setGeometry(0, 0, 1024, 768);
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DbTest::TearDown();
    }

public:
    // Every entry that opens a window, then every registered window no entry opens.
    static std::vector<Opening> openings() {
        std::vector<Opening> out;
        QSet<QString> reached;
        for (const app::MenuEntry& e : app::MenuEntries()) {
            if (e.window.isEmpty() || e.command || !e.same.isEmpty())
                continue;
            out.push_back({e.item + "/" + e.window + (e.slotValue.isEmpty() ? "" : "(" + e.slotValue + ")"),
                           &e, e.window});
            reached << e.window;
        }
        for (const QString& cls : core::RegisteredWindowClasses())
            if (!reached.contains(cls))
                out.push_back({cls, nullptr, cls});
        return out;
    }

protected:
    // Esc on the window's focus widget, as a clerk leaves it; a window that asks whether to
    // leave is told yes. True when the window is gone.
    bool escapeCloses(QWidget* window, QWidget* frame) {
        QPointer<QWidget> guard(frame);
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        const size_t before = prompts->shown().size();
        prompts->answer(ui::Answer::Yes);
        QTest::keyClick(target, Qt::Key_Escape);
        // The window goes, then its frame follows by a queued call.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const bool asked = prompts->shown().size() > before;
        if (!asked)
            prompts->dropAnswers();
        if (!form_->isVisible()) {
            findings_ << QString("Esc in %1 closes the main window").arg(window->metaObject()->className());
            form_->show();
        }
        return !guard || !guard->isVisible();
    }

    // Opens one way, hands the window to `visit` (a modal one from inside its own loop), leaves
    // it with Esc and leaves nothing open behind it.
    void sweep(const Opening& o, const Visit& visit) {
        prompts->clear();
        const QList<QMdiSubWindow*> subsBefore = form_->MdiArea->subWindowList();
        const QWidgetList topsBefore = QApplication::topLevelWidgets();
        bool modalSeen = false;

        // A modal window runs its own loop: it is checked and left from inside it.
        // It probes until one shows: a window may run the event loop while it is being built,
        // before its own loop starts.
        QTimer modalProbe;
        modalProbe.setInterval(5);
        QObject::connect(&modalProbe, &QTimer::timeout, [&] {
            QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            modalProbe.stop();
            modalSeen = true;
            checkOpenedQuietly(o.label);
            visit(o.label, modal, modal);
            if (modal && modal->isVisible() && !escapeCloses(modal, modal)) {
                findings_ << o.label + ": Esc leaves it open";
                modal->close();
            }
        });
        modalProbe.start();

        try {
            if (o.entry) {
                form_->Menus->Run(*o.entry);
            } else {
                const core::WindowFactory factory = core::FindWindowFactory(o.windowClass);
                if (QWidget* w = factory())
                    form_->ShowChildWindow(w);
            }
        } catch (const std::exception& e) {
            findings_ << o.label + ": throws " + QString::fromUtf8(e.what());
            return;
        }
        QCoreApplication::processEvents();
        if (modalSeen)
            return;
        modalProbe.stop();

        QPointer<QWidget> window;
        QPointer<QWidget> frame;
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (!subsBefore.contains(sub)) {
                frame = sub;
                window = sub->widget();
            }
        if (!window)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!topsBefore.contains(top) && top->isVisible())
                    window = frame = top;
        if (!window) {
            findings_ << o.label + ": no window came up" +
                             (prompts->shown().empty() ? QString() : " (" + prompts->lastText() + ")");
            return;
        }
        checkOpenedQuietly(o.label);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame.data()))
            form_->MdiArea->setActiveSubWindow(sub);
        window->activateWindow();
        QCoreApplication::processEvents();
        // The frame places its window when its pending layout runs: run it before measuring.
        QTest::qWait(20);
        visit(o.label, window, frame);
        if (!window || !frame || !frame->isVisible())
            return;
        const QWidget* focus = window->focusWidget();
        const QString on =
            focus ? QString(" (Esc on %1 %2)").arg(focus->metaObject()->className(), focus->objectName())
                  : QString(" (Esc on the window)");
        if (!escapeCloses(window, frame)) {
            findings_ << o.label + ": Esc leaves it open" + on;
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void checkOpenedQuietly(const QString& label) {
        for (const auto& shown : prompts->shown())
            findings_ << label + ": says \"" + shown.text + "\" on opening";
        prompts->clear();
    }

    // Fails with the findings that do not begin with one of `open`, and with each of `open` no
    // finding shows any more: the list of open findings only shrinks.
    void expectOnlyOpenFindings(const QStringList& open) const {
        QStringList fresh;
        for (const QString& f : findings_)
            if (std::none_of(open.begin(), open.end(), [&](const QString& k) { return f.startsWith(k); }))
                fresh << f;
        EXPECT_TRUE(fresh.isEmpty()) << fresh.join("\n").toStdString();
        for (const QString& o : open)
            EXPECT_TRUE(std::any_of(findings_.begin(), findings_.end(),
                                    [&](const QString& f) { return f.startsWith(o); }))
                << o.toStdString() << " is mended: take it off the open findings";
    }

    std::unique_ptr<app::TMainForm> form_;
    QStringList findings_;
};

} // namespace test
