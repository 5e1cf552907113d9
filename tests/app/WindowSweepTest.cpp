// Every window of the registry, opened as the menu opens it, checked against the rules every
// window keeps: it opens without a message, each Alt key does one thing, the texts a clerk
// reads are Chinese, no column title is cut off, it fits a 1024x768 screen and Esc closes it.
#include "WindowSweep.h"

#include "admin/OperatorMemoForm.h"
#include "app/AboutForm.h"
#include "app/Fm_Network.h"
#include "app/LoginForm.h"
#include "masterdata/AddDictForm.h"
#include "masterdata/AddStoreForm.h"
#include "orders/Fm_UptOrderDiscount.h"
#include "printing/FM_PrintOrder.h"
#include "printing/FM_PrnBarCode.h"
#include "printing/FM_PrnLabel.h"
#include "printing/FM_Prn_Env.h"
#include "ui/Dlg_Password.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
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

// The window's search button (查询), when it has one that is up and enabled.
QAbstractButton* queryButton(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (QString(b->text()).remove(QRegularExpression("\\(&.\\)|&.")) == "查询" && b->isVisible() &&
            b->isEnabled())
            return b;
    return nullptr;
}

// What a window manager's title bar adds to a window of its own.
constexpr int kTitleBar = 30;

// A row of what a clerk types and reads every day; a column or box of the kind shows it whole.
const QString kPublisher = QStringLiteral("外语教学与研究出版社");
const QString kIsbn = QStringLiteral("9787020002207");
const QString kAmount = QStringLiteral("99,999.99");

// The typical text of a column by its title; empty for other kinds.
QString typicalForColumn(const QString& title) {
    if (title.contains("出版社"))
        return kPublisher;
    if (title.contains("ISBN"))
        return kIsbn;
    for (const char* amount : {"码洋", "实洋", "金额", "定价", "单价"})
        if (title.contains(QString::fromUtf8(amount)))
            return kAmount;
    return {};
}

// The label that names a box: its buddy, else the label just left of it on the same line.
QString boxCaption(QLineEdit* box, QWidget* window) {
    QString best;
    int nearest = 80;
    const QRect at(box->mapTo(window, QPoint(0, 0)), box->size());
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == box)
            return label->text();
        if (!label->isVisibleTo(window))
            continue;
        const QRect l(label->mapTo(window, QPoint(0, 0)), label->size());
        const int gap = at.left() - l.right();
        if (gap >= 0 && gap < nearest && std::abs(l.center().y() - at.center().y()) < at.height() / 2) {
            nearest = gap;
            best = label->text();
        }
    }
    return best;
}

// The typical text of a box by its caption or name; empty for other kinds.
QString typicalForBox(const QString& caption, const QString& name) {
    const QString c = QString(caption).remove('&').remove(':').remove(u'：').trimmed();
    if (c == "ISBN" || c == "ISBN号" || c == "书号" || name.compare("CT_ISBN", Qt::CaseInsensitive) == 0 ||
        name.compare("Et_ISBN", Qt::CaseInsensitive) == 0)
        return kIsbn;
    if (c == "出版社")
        return kPublisher;
    for (const char* amount : {"码洋", "实洋", "金额", "定价", "单价"})
        if (c == QString::fromUtf8(amount))
            return kAmount;
    return {};
}

// The width a line edit has for its text.
int textRoom(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins m = box->textMargins();
    return r.width() - m.left() - m.right() - 4; // the box's own horizontal margin, both sides
}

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

        // Typical content shows whole: every column of a kind is wide enough for its text.
        for (QTableView* view : window->findChildren<QTableView*>()) {
            QHeaderView* header = view->horizontalHeader();
            if (!shownIn(view, window) || header->isHidden() || !view->model())
                continue;
            const int cellPadding =
                2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            for (int logical = 0; logical < header->count(); ++logical) {
                const QString title = view->model()->headerData(logical, Qt::Horizontal).toString();
                const QString typical = typicalForColumn(title);
                if (header->isSectionHidden(logical) || typical.isEmpty())
                    continue;
                const int needed = QFontMetrics(view->font()).horizontalAdvance(typical) + cellPadding;
                if (header->sectionSize(logical) < needed)
                    finding(QString("column \"%1\" of %2 is %3 wide, \"%4\" needs %5")
                                .arg(title, view->objectName())
                                .arg(header->sectionSize(logical))
                                .arg(typical)
                                .arg(needed));
            }
        }
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (!shownIn(box, window) || !box->parentWidget() ||
                qobject_cast<QAbstractItemView*>(box->parentWidget()->parentWidget()))
                continue;
            const QString typical = typicalForBox(boxCaption(box, window), box->objectName());
            if (!typical.isEmpty() && textRoom(box) < box->fontMetrics().horizontalAdvance(typical))
                finding(QString("box %1 is %2 wide, \"%3\" needs %4")
                            .arg(box->objectName())
                            .arg(textRoom(box))
                            .arg(typical)
                            .arg(box->fontMetrics().horizontalAdvance(typical)));
            // Text the window put there shows from its start.
            if (!box->hasFocus() && box->cursorPosition() != 0 && box->echoMode() == QLineEdit::Normal &&
                box->fontMetrics().horizontalAdvance(box->text()) > textRoom(box))
                finding(QString("box %1 shows the tail of \"%2\"").arg(box->objectName(), box->text()));
        }

        // A child window of the work area opens within it, showing its rows and columns while the
        // work area has room for them.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
            const QRect area = sub->mdiArea()->viewport()->rect();
            if (!area.contains(sub->geometry()) && sub->minimumSizeHint().width() <= area.width() &&
                sub->minimumSizeHint().height() <= area.height())
                finding(QString("opens at %1,%2 %3x%4, beyond the %5x%6 work area")
                            .arg(sub->x())
                            .arg(sub->y())
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(area.width())
                            .arg(area.height()));
            for (QTableView* view : window->findChildren<QTableView*>()) {
                if (!shownIn(view, window) || !view->model())
                    continue;
                const int rows = view->model()->rowCount();
                const int shown = view->verticalHeader()->visualIndexAt(view->viewport()->height() - 1);
                if (rows > 0 && shown >= 0 && shown + 1 < rows && sub->height() < area.height())
                    finding(QString("%1 shows %2 of its %3 rows in a %4 px high window; the work area has %5")
                                .arg(view->objectName())
                                .arg(shown + 1)
                                .arg(rows)
                                .arg(sub->height())
                                .arg(area.height()));
                if (view->horizontalHeader()->length() > view->viewport()->width() &&
                    sub->width() < area.width())
                    finding(
                        QString(
                            "%1 keeps columns off to the right in a %2 px wide window; the work area has %3")
                            .arg(view->objectName())
                            .arg(sub->width())
                            .arg(area.width()));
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
        QSize size = frame->frameGeometry().size();
        if (frame->isWindow() && frame->frameGeometry() == frame->geometry())
            size.rheight() += kTitleBar; // the offscreen screen draws no title bar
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
        // Each window at its own default widths: a window that keeps its layout when it closes
        // would hand it to the next window of the same layout.
        WQdb().execSql("delete from wq_prn_dict where name starting with 'COLPOS_'");
        sweep(o, [this](const QString& label, QWidget* window, QWidget* frame) {
            inspect(label, window, frame);
            // A list shows its columns once it has searched: the search, then the same checks.
            QPointer<QWidget> guard(window);
            if (QAbstractButton* query = queryButton(window)) {
                prompts->answerCautiously(); // a search may ask, or say it found nothing
                query->click();
                QTest::qWait(50);
                prompts->dropAnswers();
                prompts->clear();
                if (guard && guard->isVisible())
                    inspect(label + " after 查询", window, frame);
            }
        });
    }
    EXPECT_GT(all.size(), 40u) << "the whole menu is swept";
    expectOnlyOpenFindings(kOpenFindings);
}

// The dialogs and windows of their own that no menu entry opens: a button of another window
// (the print window of every list and order, the dictionaries' add boxes, the label printing)
// or the start-up (login, connection, password). Each fits a 1024x768 screen with its title bar.
TEST_F(WindowSweepTest, EveryDialogFitsTheScreen) {
    db::Dataset clients;
    clients.setSql("select * from wq_client where 1 = 0");
    clients.open();
    const std::vector<std::pair<QString, std::function<QWidget*()>>> dialogs{
        {"打印窗体", [] { return new printing::TFM_PrintOrder("SALE"); }},
        {"打印信封", [&] { return new printing::TFM_Prn_Env(clients); }},
        {"条码打印", [] { return new printing::TFM_PrnBarCode; }},
        {"标签打印", [] { return new printing::TFM_PrnLabel; }},
        {"关于", [] { return new app::TAboutForm; }},
        {"登录", [] { return new app::TLoginForm; }},
        {"连接", [] { return new app::TFm_Network; }},
        {"密码", [] { return new ui::TDlg_Password; }},
        {"操作员权限", [] { return new admin::TOperatorMemoForm(core::G().Gs_StoreNo); }},
        {"增加库房", [] { return new masterdata::TAddStoreForm("S"); }},
        {"增加分类", [] { return new masterdata::TAddDictForm("BOOKSECCLASS"); }},
        {"修改折扣", [] { return new orders::TFm_UptOrderDiscount; }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> dialog(make());
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QCoreApplication::processEvents();
        // At least what its layout needs, whatever the test screen gave it.
        const QSize size = dialog->frameGeometry().size().expandedTo(dialog->minimumSizeHint());
        EXPECT_LE(size.width(), 1024) << name.toStdString();
        EXPECT_LE(size.height() + kTitleBar, 768)
            << name.toStdString() << " is " << size.height() << " px high";
        dialog->hide();
    }
    prompts->clear();
}
