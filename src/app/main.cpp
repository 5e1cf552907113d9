// The composition root: the application object, the menu's windows, start-up, then the message
// loop.
#include "app/MenuWindows.h"
#include "app/Startup.h"
#include "db/TimeZone.h"
#include "ui/Application.h"
#include "ui/StderrPromptService.h"

int main(int argc, char** argv) {
    db::UseCachedTimeZone();
    ui::Application app(argc, argv);

    // CORVEX_NONINTERACTIVE=1: runs with nobody at the screen print every message box to
    // stderr and take its safe answer instead of waiting for a click.
    if (qEnvironmentVariable("CORVEX_NONINTERACTIVE") == u"1")
        ui::setPromptService(std::make_unique<ui::StderrPromptService>());

    app::RegisterMenuWindows();

    // CORVEX_EXIT_AFTER_LOGIN=1: a test and automation hook; start-up shows the login window,
    // writes "login hand-off" to stderr and ends with exit code 0 instead of waiting there.
    app::StartupModules modules;
    if (const std::optional<int> exitCode = app::RunStartup(modules))
        return *exitCode;
    return app.exec();
}
