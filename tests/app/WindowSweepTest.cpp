// Every window of the registry, opened as the menu opens it, checked against the rules every
// window keeps: it opens without a message, each Alt key does one thing, the texts a clerk
// reads are Chinese, no column title is cut off, it fits a 1024x768 screen and Esc closes it.
#include "WindowSweep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

using namespace test;

namespace {

// The letter of a caption's mnemonic, upper case; empty when it has none.
QString mnemonicOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty())
        return {};
    return QKeySequence(key[0].key()).toString();
}

// The tab pages, innermost first, that hold the widget inside the window: two controls can
// both be on screen only when one's chain ends the other's.
QList<QWidget*> pageChain(QWidget* w, QWidget* window) {
    QList<QWidget*> chain;
    for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        if (stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
            chain << p;
    }
    return chain;
}

// Shown inside the window: hidden neither by itself nor by a parent other than a tab page that
// is simply not the current one.
bool shownIn(QWidget* w, QWidget* window) {
    for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        const bool page = stack && qobject_cast<QTabWidget*>(stack->parentWidget());
        if (p->isHidden() && !page)
            return false;
    }
    return true;
}

struct Mnemonic {
    QString letter;
    QString caption;
    QList<QWidget*> chain;
};

bool onScreenTogether(const Mnemonic& a, const Mnemonic& b) {
    const QList<QWidget*>& shorter = a.chain.size() <= b.chain.size() ? a.chain : b.chain;
    const QList<QWidget*>& longer = a.chain.size() <= b.chain.size() ? b.chain : a.chain;
    return longer.mid(longer.size() - shorter.size()) == shorter;
}

// The section width a header needs for its title (a protected virtual of the header).
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};

class WindowSweepTest : public test::WindowSweep {
protected:
    // Runs the checks on a window that is up; `frame` is what the screen shows (the sub-window
    // of a child of the work area, else the window itself).
    void inspect(const QString& label, QWidget* window, QWidget* frame) {
        const auto finding = [&](const QString& what) { findings_ << label + ": " + what; };
        // CORVEX_SWEEP_SHOTS=<folder> keeps a picture of every window, to look at as a clerk.
        if (const QString shots = qEnvironmentVariable("CORVEX_SWEEP_SHOTS"); !shots.isEmpty())
            frame->grab().save(QDir(shots).filePath(QString(label).replace('/', '_') + ".png"));

        // Alt keys.
        std::vector<Mnemonic> keys;
        const auto add = [&](QWidget* owner, const QString& caption) {
            const QString letter = mnemonicOf(caption);
            if (!letter.isEmpty())
                keys.push_back({letter, caption, pageChain(owner, window)});
        };
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!shownIn(w, window) || !w->isEnabled())
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                add(b, b->text());
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                add(l, l->text());
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                add(g, g->title());
            else if (auto* t = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < t->count(); ++i)
                    if (t->isTabVisible(i) && t->isTabEnabled(i))
                        add(t, t->tabText(i));
            } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
                for (QAction* a : m->actions())
                    if (a->isVisible() && a->isEnabled())
                        add(m, a->text());
            }
        }
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t j = i + 1; j < keys.size(); ++j)
                if (keys[i].letter == keys[j].letter && onScreenTogether(keys[i], keys[j]))
                    finding(QString("Alt+%1 on both \"%2\" and \"%3\"")
                                .arg(keys[i].letter, keys[i].caption, keys[j].caption));

        // Chinese texts.
        const auto english = [&](const QString& where, const QString& text) {
            if (const QStringList words = englishWords(text); !words.isEmpty())
                finding(QString("English in %1 \"%2\"").arg(where, text));
        };
        english("the title", window->windowTitle());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!shownIn(w, window))
                continue;
            english("a tooltip", w->toolTip());
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                english("a button", b->text());
            else if (auto* l = qobject_cast<QLabel*>(w);
                     l && l->textFormat() != Qt::RichText &&
                     !l->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
                english("a label", l->text());
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                english("a group", g->title());
            else if (auto* t = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < t->count(); ++i)
                    english("a tab", t->tabText(i));
            } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
                for (QAction* a : m->actions())
                    english("a menu", a->text());
            }
        }

        // Column titles.
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            QHeaderView* header = nullptr;
            if (auto* table = qobject_cast<QTableView*>(view))
                header = table->horizontalHeader();
            else if (auto* tree = qobject_cast<QTreeView*>(view))
                header = tree->header();
            if (!header || !shownIn(view, window) || header->isHidden() || !view->model())
                continue;
            for (int logical = 0; logical < header->count(); ++logical) {
                if (header->isSectionHidden(logical))
                    continue;
                const QString title = view->model()->headerData(logical, Qt::Horizontal).toString();
                english("a column title", title);
                const int needed = (header->*(&HeaderAccess::sectionSizeFromContents))(logical).width();
                const bool lastStretches =
                    header->stretchLastSection() && header->visualIndex(logical) == header->count() - 1;
                if (!title.isEmpty() && header->sectionSize(logical) < needed && !lastStretches)
                    finding(QString("column \"%1\" of %2 is %3 wide, its title needs %4")
                                .arg(title, view->objectName())
                                .arg(header->sectionSize(logical))
                                .arg(needed));
            }
        }

        // The screen, and room for the layout within it.
        const QSize least = window->minimumSizeHint();
        if (window->width() < least.width() || window->height() < least.height())
            finding(QString("squeezed to %1x%2 below the %3x%4 its layout needs")
                        .arg(window->width())
                        .arg(window->height())
                        .arg(least.width())
                        .arg(least.height()));
        const QSize size = frame->frameGeometry().size();
        if (size.width() > 1024 || size.height() > 768)
            finding(QString("%1x%2 does not fit 1024x768 (its least size %3x%4)")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(frame->minimumSizeHint().width())
                        .arg(frame->minimumSizeHint().height()));
    }
};

} // namespace

// Findings still open, by their beginning. The sweep fails when one no longer shows, so the list
// only shrinks.
const QStringList kOpenFindings{};

TEST_F(WindowSweepTest, EveryWindowKeepsTheRulesOfAWindow) {
    const std::vector<Opening> all = openings();
    for (const Opening& o : all) {
        SCOPED_TRACE(o.label.toStdString());
        sweep(o, [this](const QString& label, QWidget* window, QWidget* frame) {
            inspect(label, window, frame);
        });
    }
    EXPECT_GT(all.size(), 40u) << "the whole menu is swept";
    expectOnlyOpenFindings(kOpenFindings);
}
