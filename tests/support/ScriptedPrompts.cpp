/*
 * Answers message and input boxes from one queue, oldest first, so a test must queue its answers
 * in the order the boxes will appear. Each box is recorded in shown_ before its answer is looked
 * up, even one that goes on to fail the test. The guard puts the service in place and hands the
 * earlier one back when it ends.
 */
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace test {

ui::Answer ScriptedPrompts::ask(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon) {
    shown_.push_back({text, caption, buttons});
    // An OK-only box takes a button answer if that is next in the queue, but leaves a queued text
    // for a later input box.
    if (buttons == ui::Buttons::Ok &&
        (answers_.empty() || !std::holds_alternative<ui::Answer>(answers_.front())))
        return ui::Answer::Ok;
    if (answers_.empty() && cautious_)
        return buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Cancel;
    // A text cannot answer a question: the test fails and the text stays at the front of the
    // queue.
    if (answers_.empty() || !std::holds_alternative<ui::Answer>(answers_.front())) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return buttons == ui::Buttons::OkCancel ? ui::Answer::Cancel : ui::Answer::No;
    }
    const ui::Answer a = std::get<ui::Answer>(answers_.front());
    answers_.pop_front();
    return a;
}

ui::Answer ScriptedPrompts::askWhileTyping(const QString& text, const QString& caption, ui::Buttons buttons,
                                           ui::Icon icon, QWidget* typingGoesTo) {
    const ui::Answer a = ask(text, caption, buttons, icon);
    // ask() records the box on every path, so back() is this one.
    shown_.back().whileTyping = true;
    shown_.back().typingGoesTo = typingGoesTo;
    return a;
}

std::optional<QString> ScriptedPrompts::input(const QString& caption, const QString& prompt,
                                              const QString& defaultValue, bool) {
    shown_.push_back({prompt, caption, ui::Buttons::OkCancel});
    if (answers_.empty() && cautious_)
        return std::nullopt;
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    auto a = answers_.front();
    answers_.pop_front();
    if (auto* text = std::get_if<QString>(&a))
        return *text;
    // A queued Ok accepts the default text; another button cancels.
    if (std::get<ui::Answer>(a) == ui::Answer::Ok)
        return defaultValue;
    return std::nullopt;
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

ScriptedPromptsGuard::ScriptedPromptsGuard() {
    auto p = std::make_unique<ScriptedPrompts>();
    prompts_ = p.get();
    previous_ = ui::setPromptService(std::move(p));
}

ScriptedPromptsGuard::~ScriptedPromptsGuard() {
    ui::setPromptService(std::move(previous_));
}

} // namespace test
