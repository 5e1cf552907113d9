#pragma once

#include "ui/Prompts.h"

#include <QStringList>

namespace bench {

// The operator of the benchmark: confirms what a save asks (Yes), declines printing (No),
// acknowledges messages, and keeps every text so that a case can tell a save that went through
// from one that was refused. Texts other than the expected confirmations go to stderr as well.
class BenchPrompts final : public ui::PromptService {
public:
    ui::Answer ask(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override;

    // The texts shown since the last call, and forgets them.
    QStringList takeTexts();

private:
    QStringList texts_;
};

// The service main() installed.
BenchPrompts& Prompts();
void SetPrompts(BenchPrompts* prompts);

} // namespace bench
