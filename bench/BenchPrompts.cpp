/*
 * Answers prompts with nobody at the screen, by the set of buttons first and the wording second,
 * and collects the texts until takeTexts hands them over and empties the list.
 */
#include "BenchPrompts.h"

#include <cstdio>
#include <utility>

namespace bench {

ui::Answer BenchPrompts::ask(const QString& text, const QString& caption, ui::Buttons buttons,
                             ui::Icon icon) {
    (void)caption;
    (void)icon;
    texts_ << text;
    const bool expected = text == u"确认保存吗？" || text == u"成功保存记录" || text == u"打印单据吗？";
    if (!expected)
        std::fprintf(stderr, "prompt: %s\n", qPrintable(text));
    // Only questions with Yes and No look at the wording: a text containing 打印 gets No, any other
    // Yes.
    switch (buttons) {
    case ui::Buttons::Ok:
    case ui::Buttons::OkCancel:
        return ui::Answer::Ok;
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel:
        return text.contains(u"打印") ? ui::Answer::No : ui::Answer::Yes;
    }
    return ui::Answer::Ok;
}

std::optional<QString> BenchPrompts::input(const QString& caption, const QString& prompt,
                                           const QString& defaultValue, bool masked) {
    (void)caption;
    (void)defaultValue;
    (void)masked;
    texts_ << prompt;
    std::fprintf(stderr, "input box: %s\n", qPrintable(prompt));
    // No value, whatever default was offered.
    return std::nullopt;
}

QStringList BenchPrompts::takeTexts() {
    return std::exchange(texts_, {});
}

} // namespace bench
