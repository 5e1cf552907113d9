#pragma once

#include "ui/Prompts.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <variant>

namespace test {

// A prompt service for tests: records every text shown and answers from a queue the test
// fills. A prompt with no queued answer fails the test and never blocks: messages with only
// an OK button need no answer; questions and input boxes do.
class ScriptedPrompts final : public ui::PromptService {
public:
    struct Shown {
        QString text;
        QString caption;
        ui::Buttons buttons;
        bool whileTyping = false;        // asked so that only a click or Y/N answers it
        QWidget* typingGoesTo = nullptr; // where keys typed meanwhile go
    };

    void answer(ui::Answer a) { answers_.push_back(a); }
    void answerInput(const QString& text) { answers_.push_back(text); }
    void cancelInput() { answers_.push_back(ui::Answer::Cancel); }
    // Forgets the answers no prompt took (one queued in case a window asks).
    void dropAnswers() { answers_.clear(); }
    // From now on a question with no queued answer is answered as a cautious clerk does (No, or
    // Cancel where the box has it) and an input box with none is cancelled, instead of failing.
    void answerCautiously() { cautious_ = true; }

    ui::Answer ask(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override;
    ui::Answer askWhileTyping(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon,
                              QWidget* typingGoesTo) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override;

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString lastText() const { return shown_.empty() ? QString() : shown_.back().text; }
    bool sawText(const QString& text) const { return texts().contains(text); }
    size_t pendingAnswers() const { return answers_.size(); }
    void clear() { shown_.clear(); }

private:
    std::deque<std::variant<ui::Answer, QString>> answers_;
    std::vector<Shown> shown_;
    bool cautious_ = false;
};

// Installs a ScriptedPrompts for the lifetime of the guard and restores the previous service.
class ScriptedPromptsGuard {
public:
    ScriptedPromptsGuard();
    ~ScriptedPromptsGuard();
    ScriptedPrompts& operator*() { return *prompts_; }
    ScriptedPrompts* operator->() { return prompts_; }

private:
    ScriptedPrompts* prompts_;
    std::unique_ptr<ui::PromptService> previous_;
};

} // namespace test
