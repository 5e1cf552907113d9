#pragma once

#include "ui/Prompts.h"

namespace ui {

// A prompt service for runs without anyone at the screen (automation, tests of the built
// program): every text goes to stderr and nothing blocks. Questions get their safe answer
// (No, Cancel), input boxes are cancelled, message boxes are acknowledged.
class StderrPromptService final : public PromptService {
public:
    Answer ask(const QString& text, const QString& caption, Buttons buttons, Icon icon) override;
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultValue,
                                 bool masked) override;
};

} // namespace ui
