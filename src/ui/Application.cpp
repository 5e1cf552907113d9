#include "ui/Application.h"

#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "ui/ContentFit.h"
#include "ui/Prompts.h"

#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QTranslator>

namespace ui {

namespace {

// Password boxes show a "*" for every character typed, as the clerks know them.
class ClerkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(new ClerkStyle);
    // Dates in Chinese in every widget (the calendar of a date box names its months and weekdays
    // by the locale), whatever the session's locale is. Numbers stay as the clerks type them:
    // without thousands separators.
    QLocale chinese(QLocale::Chinese, QLocale::China);
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chinese);
    // Qt's own texts (the buttons of the standard dialogs, the file and print dialogs) in the
    // clerks' language, whatever the machine's locale.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    else
        delete qtTexts;
    // A value a grid's line refuses is a refusal about the line being entered: told as its other
    // messages are, so a code scanned meanwhile is kept for the next line.
    db::DatasetDelegate::setRefusalTeller([](std::exception_ptr refusal) {
        try {
            std::rethrow_exception(refusal);
        } catch (const db::Abort&) {
            // A cancelled post has already told the clerk why.
        } catch (const db::DbError& e) {
            ShowLineMessage(e.text());
        } catch (const std::exception& e) {
            ShowLineMessage(QString::fromUtf8(e.what()));
        }
    });
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        if (TakeRestOfAKeyThatClosedABox(*event))
            return true;
        if (event->type() == QEvent::KeyPress && pressFocusedButton(receiver, static_cast<QKeyEvent*>(event)))
            return true;
        FitContentOnShow(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

bool Application::pressFocusedButton(QObject* receiver, const QKeyEvent* key) {
    // Enter presses the focused button in every window, as Space does: the windows move the focus
    // on with Enter in their fields, and without this a focused button took Enter for a move too.
    auto* button = qobject_cast<QPushButton*>(receiver);
    const int k = key->key();
    if (!button || (k != Qt::Key_Return && k != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !button->hasFocus() ||
        !button->isEnabled() || OnlyClickOrLetterAnswers(button->window()))
        return false;
    button->click();
    return true;
}

void ShowCurrentException() {
    try {
        throw;
    } catch (const db::Abort&) {
        // A cancelled operation has already told the user why.
    } catch (const db::DbError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
}

} // namespace ui
