/*
 * Turns each prompt into a "[caption] text" line on stderr and answers it from the button set
 * alone, without reading any input. Both entry points print through the same helper before they
 * return.
 */
#include "ui/StderrPromptService.h"

#include <cstdio>

namespace ui {

namespace {
void print(const QString& caption, const QString& text) {
    const QByteArray line = (QStringLiteral("[") + caption + QStringLiteral("] ") + text + u'\n').toUtf8();
    // The size is that of the UTF-8 bytes, not of the QString's characters.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

Answer StderrPromptService::ask(const QString& text, const QString& caption, Buttons buttons, Icon) {
    print(caption, text);
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    // Reached by the two button sets that offer Cancel; YesNo has none, hence its No above.
    return Answer::Cancel;
}

std::optional<QString> StderrPromptService::input(const QString& caption, const QString& prompt,
                                                  const QString& defaultValue, bool masked) {
    // A masked box may hold a password: its default never goes to a log.
    print(caption, masked ? prompt : prompt + QStringLiteral(" [") + defaultValue + u']');
    return std::nullopt;
}

} // namespace ui
