#include "ui/Application.h"

#include "db/DbError.h"
#include "ui/Prompts.h"

#include <QLibraryInfo>
#include <QProxyStyle>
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
    // Qt's own texts (the buttons of the standard dialogs, the file and print dialogs) in the
    // clerks' language, whatever the machine's locale.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    else
        delete qtTexts;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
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
