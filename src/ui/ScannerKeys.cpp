#include "ui/ScannerKeys.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <deque>

namespace ui {

namespace {

// Names, on a window a scanner types into, the box its codes go to.
const char* const kScannerBox = "ui_scannerBox";
// On a code box: the code a lookup gave back into it (GiveCodeBack).
const char* const kGivenBack = "ui_givenBack";

// How a box whose Enter looks nothing up has its waiting codes looked up (LookUpCodesWith).
class CodeLookup : public QObject {
public:
    CodeLookup(QLineEdit* box, std::function<void(const QString&)> lookUp)
        : QObject(box), lookUp(std::move(lookUp)) {}
    static CodeLookup* of(const QLineEdit* box) {
        for (QObject* child : box->children())
            if (auto* lookup = dynamic_cast<CodeLookup*>(child))
                return lookup;
        return nullptr;
    }
    const std::function<void(const QString&)> lookUp;
};

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

// The codes waiting for their lookup, oldest first (see LookUpWhenFree).
class WaitingCodes : public QObject {
public:
    static WaitingCodes& instance() {
        static auto* codes = new WaitingCodes(qApp);
        return *codes;
    }

    void add(QLineEdit* box, const QString& code) {
        codes_.push_back({box, code, loopLevel()});
        timer_.start(0);
    }

private:
    explicit WaitingCodes(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { lookUpNext(); });
    }

    struct Code {
        QPointer<QLineEdit> box;
        QString code;
        int level; // the event loop the work ran in when the code came
    };

    void lookUpNext() {
        if (lookingUp_)
            return; // the lookup running starts the next one when it is over
        while (!codes_.empty() && (!codes_.front().box || !codes_.front().box->isVisible()))
            codes_.pop_front();
        if (codes_.empty())
            return;
        const QWidget* modal = QApplication::activeModalWidget();
        if (loopLevel() > codes_.front().level || (modal && !modal->isAncestorOf(codes_.front().box))) {
            // A box is still open, or the work the code came in is still on the way (its next
            // question, its save): the code waits for it.
            timer_.start(kRetryMs);
            return;
        }
        const Code next = codes_.front();
        codes_.pop_front();
        struct Next {
            WaitingCodes& codes;
            ~Next() {
                if (!codes.codes_.empty())
                    codes.timer_.start(0);
            }
        } andThen{*this};
        const QScopedValueRollback busy(lookingUp_, true);
        QLineEdit* box = next.box.data();
        if (const CodeLookup* own = CodeLookup::of(box)) {
            own->lookUp(next.code);
            return;
        }
        // What the clerk had begun to type there comes back once the code is taken; a code a lookup
        // gave back there does not: the code taken now replaced it.
        const QString held = box->text();
        const bool begun = held != box->property(kGivenBack).toString();
        box->setText(next.code);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        if (begun && next.box && next.box->text().isEmpty())
            next.box->setText(held);
    }

    static constexpr int kRetryMs = 20;
    std::deque<Code> codes_;
    QTimer timer_;
    bool lookingUp_ = false;
};

QAbstractItemView* viewOf(QWidget* w) {
    for (QWidget* at = w; at; at = at->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(at))
            return view;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// The characters typed into a scanner window's grid since the last key that was none (see
// WatchScannerGrids): the grid itself or the editor of its cell.
class GridScanKeys : public QObject {
public:
    GridScanKeys() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            typed_.clear();
            return false;
        }
        // Only as the keyboard sends it, to the widget with the focus: a view hands the key that
        // opens a cell's editor on to that editor, and a key nobody takes goes up to the parents.
        if (event->type() != QEvent::KeyPress || !event->spontaneous() ||
            watched != QApplication::focusWidget())
            return false;
        QAbstractItemView* view = viewOf(static_cast<QWidget*>(watched));
        QLineEdit* box = view ? NamedScannerBox(view) : nullptr;
        if (!box) {
            typed_.clear();
            return false;
        }
        if (view != view_) {
            view_ = view;
            typed_.clear();
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString code = std::exchange(typed_, QString());
            const QModelIndex at = view->currentIndex();
            if (!plain || !IsScannedCode(code) || at.data(CellTakesCodeRole).toBool())
                return false;
            // The cell keeps what it held: its editor closes without writing.
            if (QWidget* editor = at.isValid() ? view->indexWidget(at) : nullptr)
                emit view->itemDelegateForIndex(at)->closeEditor(editor, QAbstractItemDelegate::NoHint);
            LookUpWhenFree(box, code);
            return true;
        }
        if (isModifierKey(key->key()))
            return false;
        const QString text = key->text();
        if (!plain || text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) {
            typed_.clear();
            return false;
        }
        typed_ += text;
        // A character no cell takes (the grid itself has the keyboard on a cell it may not write)
        // would only move the current line by what it starts with.
        const QModelIndex at = view->currentIndex();
        return watched == view && !((view->editTriggers() & QAbstractItemView::AnyKeyPressed) &&
                                    at.isValid() && (at.flags() & Qt::ItemIsEditable));
    }

private:
    QPointer<QAbstractItemView> view_;
    QString typed_;
};

} // namespace

bool IsScannedCode(const QString& text) {
    static const QList<qsizetype> lengths{8, 10, 12, 13, 15, 18};
    if (!lengths.contains(text.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool checkX =
            i + 1 == text.size() && (text.size() == 8 || text.size() == 10) && (c == u'X' || c == u'x');
        if (!(c >= u'0' && c <= u'9') && !checkX)
            return false;
    }
    return true;
}

QLineEdit* ScannerBoxNamedBy(const QWidget* at) {
    auto* edit = qobject_cast<QLineEdit*>(at->property(kScannerBox).value<QObject*>());
    return edit && at->isAncestorOf(edit) ? edit : nullptr;
}

QLineEdit* NamedScannerBox(const QWidget* at) {
    for (; at; at = at->parentWidget()) {
        if (at->property(kScannerBox).isValid())
            return ScannerBoxNamedBy(at);
        if (at->isWindow())
            break;
    }
    return nullptr;
}

void NameScannerBox(QWidget* window, QLineEdit* box) {
    window->setProperty(kScannerBox, QVariant::fromValue(static_cast<QObject*>(box)));
}

void LookUpWhenFree(QLineEdit* box, const QString& code) {
    if (box && !code.isEmpty())
        WaitingCodes::instance().add(box, code);
}

void GiveCodeBack(QLineEdit* box, const QString& code) {
    box->setText(code);
    box->setProperty(kGivenBack, code);
}

void LookUpCodesWith(QLineEdit* box, std::function<void(const QString&)> lookUp) {
    delete CodeLookup::of(box);
    new CodeLookup(box, std::move(lookUp));
}

void WatchScannerGrids() {
    static GridScanKeys* keys = new GridScanKeys;
    Q_UNUSED(keys);
}

} // namespace ui
