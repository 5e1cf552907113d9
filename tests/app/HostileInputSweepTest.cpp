// Every window of the registry, opened as the menu opens it, with hostile text pasted into each of
// its text boxes, one kind of text per round: Enter in every box, then the window's query and
// confirm buttons, every question answered as a cautious clerk does. The program must not fall
// over, must tell the clerk in Chinese what is wrong (never pass on a raw database error), must
// leave the tables as they were, and the window must still close with Esc.
#include "WindowSweep.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

using namespace test;

namespace {

struct Hostile {
    const char* name; // for the findings
    QString text;
};

QString withNul() {
    QString s = QStringLiteral("a\tb\rc\nd\x01\x1b[2J");
    s += QChar(0);
    s += QStringLiteral("e");
    return s;
}

const std::vector<Hostile>& hostileTexts() {
    static const std::vector<Hostile> all{
        {"a quote", QStringLiteral("'")},
        {"an injection", QStringLiteral("'; drop table wq_bookinfo; --")},
        {"5000 characters", QString(5000, QChar(u'书'))},
        {"an overflowing number", QStringLiteral("1e999")},
        {"nan", QStringLiteral("nan")},
        {"minus zero", QStringLiteral("-0")},
        {"full-width digits", QStringLiteral("１２３")},
        {"a decimal comma", QStringLiteral("12,5")},
        {"no date", QStringLiteral("2026-13-45")},
        {"control characters and a NUL", withNul()},
        {"emoji", QStringLiteral("📚😀𠀀")},
        {"format directives", QStringLiteral("%s%n%x")},
        {"a path out", QStringLiteral("../../etc/passwd")},
        {"blanks around", QStringLiteral("  12  ")},
    };
    return all;
}

// Texts that only a database or its driver writes: shown to a clerk, they tell him nothing.
const QStringList kRawDatabaseTexts{"SQL error",
                                    "Dynamic SQL",
                                    "arithmetic exception",
                                    "string right truncation",
                                    "conversion error",
                                    "Token unknown",
                                    "numeric value",
                                    "overflow",
                                    "Unable to",
                                    "isc_",
                                    "unsuccessful",
                                    "Statement",
                                    "expression evaluation",
                                    "malformed string",
                                    "Cannot transliterate",
                                    "GDS"};

// A button that looks something up or confirms a choice; never one that stores, removes, prints,
// leaves, or reaches a file.
bool isQueryButton(const QAbstractButton* b) {
    const QString t = b->text();
    static const QStringList asks{"查询", "查找", "检索", "确定"};
    static const QStringList never{"保存", "删除", "打印", "退出", "导出",
                                   "导入", "文件", "浏览", "关闭", "存盘"};
    const auto has = [&](const QStringList& words) {
        return std::any_of(words.begin(), words.end(), [&](const QString& w) { return t.contains(w); });
    };
    return has(asks) && !has(never);
}

// What a clerk can type into: line boxes (also those inside spin, date and editable combo
// boxes) and text areas that are on screen, enabled and writable.
QList<QPointer<QWidget>> textBoxes(QWidget* window) {
    QList<QPointer<QWidget>> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly())
            out << w;
        else if (auto* text = qobject_cast<QTextEdit*>(w); text && !text->isReadOnly())
            out << w;
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly())
            out << w;
    }
    return out;
}

// Pastes the text as a clerk would: a box with a validator or a mask takes what it allows.
void paste(QWidget* box, const QString& text) {
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->selectAll();
        line->insert(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(box)) {
        edit->selectAll();
        edit->insertPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->selectAll();
        plain->insertPlainText(text);
    }
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// One case per way the menu opens a window (its place in openings()), so that the sweep spreads over
// the shards of the test program.
class HostileInputSweepTest : public WindowSweep, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        WindowSweep::SetUp();
        prompts->answerCautiously();
        for (const QString& table : kWatchedTables)
            counts_ << count(table);
    }

    qint64 count(const QString& table) { return WQdb().scalar("select count(*) from " + table).toLongLong(); }

    // Types the text into every box of the window, presses Enter in each, then its query buttons.
    void attack(const QString& label, QWidget* window, const Hostile& h) {
        QPointer<QWidget> alive(window);
        under_ = window;
        // A window a button or Enter opens on top (a chooser, a file dialog) is cancelled, as the
        // clerk would; the window under attack itself stays.
        QTimer watchdog;
        watchdog.setInterval(5);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == under_)
                return;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        watchdog.start();
        // The boxes and buttons on screen now.
        const auto typeIntoShown = [&] {
            const QList<QPointer<QWidget>> boxes = textBoxes(window);
            for (const QPointer<QWidget>& box : boxes)
                if (alive && box && box->isVisible() && box->isEnabled()) {
                    paste(box, h.text);
                    settle();
                }
            for (const QPointer<QWidget>& box : boxes)
                if (alive && box && box->isVisible() && box->isEnabled()) {
                    QTest::keyClick(box, Qt::Key_Return);
                    settle();
                }
            QList<QPointer<QAbstractButton>> buttons;
            if (alive)
                for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                    if (isQueryButton(b))
                        buttons << b;
            for (const QPointer<QAbstractButton>& b : buttons)
                if (alive && b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    settle();
                }
        };
        try {
            typeIntoShown();
            // Then each further page of every tab box, as the clerk turns to it.
            QList<QPointer<QTabWidget>> tabBoxes;
            if (alive)
                for (QTabWidget* t : window->findChildren<QTabWidget*>())
                    tabBoxes << t;
            for (const QPointer<QTabWidget>& tabs : tabBoxes) {
                const int typed = tabs ? tabs->currentIndex() : -1;
                for (int page = 0; alive && tabs && page < tabs->count(); ++page)
                    if (tabs->isVisible() && page != typed && tabs->isTabEnabled(page) &&
                        tabs->isTabVisible(page)) {
                        tabs->setCurrentIndex(page);
                        settle();
                        typeIntoShown();
                    }
            }
        } catch (const std::exception& e) {
            findings_ << label + " with " + h.name + ": throws " + QString::fromUtf8(e.what());
        }
        watchdog.stop();
        judgeMessages(label, h);
        for (int i = 0; i < kWatchedTables.size(); ++i)
            try {
                if (const qint64 now = count(kWatchedTables[i]); now != counts_[i]) {
                    findings_ << QString("%1 with %2: %3 holds %4 rows, not %5")
                                     .arg(label, h.name, kWatchedTables[i])
                                     .arg(now)
                                     .arg(counts_[i]);
                    counts_[i] = now;
                }
            } catch (const std::exception& e) {
                findings_ << label + " with " + h.name + ": " + kWatchedTables[i] + " is gone (" +
                                 QString::fromUtf8(e.what()) + ")";
            }
    }

    // Every message the window gave must be the program's own, in Chinese.
    void judgeMessages(const QString& label, const Hostile& h) {
        for (const auto& shown : prompts->shown()) {
            QString text = shown.text;
            // What the clerk typed may be quoted back, whole or cut.
            static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
            text.remove(h.text).remove(h.text.trimmed()).remove(quoted);
            const auto raw =
                std::find_if(kRawDatabaseTexts.begin(), kRawDatabaseTexts.end(),
                             [&](const QString& r) { return text.contains(r, Qt::CaseInsensitive); });
            if (raw != kRawDatabaseTexts.end() || !englishWords(text).isEmpty())
                findings_ << label + " with " + h.name + ": says \"" + shown.text.left(300) + "\"";
        }
        prompts->clear();
    }

    const QStringList kWatchedTables{"wq_bookinfo", "wq_operator", "wq_store", "wq_lib_info", "wq_client"};
    QList<qint64> counts_;
    QPointer<QWidget> under_;
};

} // namespace

// Findings still open, by their beginning. The sweep fails when one no longer shows, so the list
// only shrinks.
const QStringList kOpenHostileFindings{};

TEST_P(HostileInputSweepTest, EveryWindowWithstandsHostileText) {
    const std::vector<Opening> all = openings();
    ASSERT_LT(GetParam(), all.size()) << "the menu changed while the program ran";
    const Opening& o = all[GetParam()];
    for (const Hostile& h : hostileTexts()) {
        SCOPED_TRACE((o.label + " with " + h.name).toStdString());
        sweep(o, [&](const QString& label, QWidget* window, QWidget*) { attack(label, window, h); });
        judgeMessages(o.label, h);
        ASSERT_TRUE(form_->isVisible()) << "the main window is still up";
    }
    // This window's open findings: each names the window first.
    QStringList open;
    for (const QString& f : kOpenHostileFindings)
        if (f.startsWith(o.label + " with "))
            open << f;
    expectOnlyOpenFindings(open);
}

// A case per window, named by its place and class (the labels are Chinese; a case's name is not).
INSTANTIATE_TEST_SUITE_P(
    EveryWindow, HostileInputSweepTest, testing::Range<size_t>(0, WindowSweep::openings().size()),
    [](const testing::TestParamInfo<size_t>& info) {
        QString cls = WindowSweep::openings().at(info.param).windowClass;
        cls.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return QStringLiteral("%1_%2").arg(info.param, 3, 10, QLatin1Char('0')).arg(cls).toStdString();
    });

// The whole menu is swept, and every open finding names a window of it (each case checks its own).
TEST(HostileInputSweep, TheWholeMenuIsSwept) {
    const std::vector<Opening> all = WindowSweep::openings();
    EXPECT_GT(all.size(), 40u);
    for (const QString& f : kOpenHostileFindings)
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Opening& o) {
            return f.startsWith(o.label);
        })) << f.toStdString();
}
