// The composition root: the application object, start-up, then the message loop.
#include "core/Startup.h"
#include "ui/Application.h"
#include "ui/StderrPromptService.h"

#include <cstdio>

int main(int argc, char** argv) {
    ui::Application app(argc, argv);

    // CORVEX_NONINTERACTIVE=1: runs with nobody at the screen print every message box to
    // stderr and take its safe answer instead of waiting for a click.
    if (qEnvironmentVariable("CORVEX_NONINTERACTIVE") == u"1")
        ui::setPromptService(std::make_unique<ui::StderrPromptService>());

    core::StartupModules modules;
    if (const std::optional<int> exitCode = core::RunStartup(modules))
        return *exitCode;

    // CORVEX_EXIT_AFTER_LOGIN=1: a test and automation hook that ends the program with exit
    // code 0 once start-up has reached the login hand-off, instead of running the message loop.
    if (qEnvironmentVariable("CORVEX_EXIT_AFTER_LOGIN") == u"1") {
        std::fputs("login hand-off\n", stderr);
        return 0;
    }
    return app.exec();
}
