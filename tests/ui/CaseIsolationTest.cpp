// The test entry's isolation of cases (support/CaseIsolation.h): each case below leaves one piece of
// program-wide state behind. Run by CaseIsolationTest in a process of their own, in their order:
// each must fail naming what it left, and the last must find everything as it was.
#include "app/MainForm.h"
#include "core/DateFormat.h"
#include "core/RunState.h"
#include "support/ScriptedPrompts.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DISABLED_LeftBehind, ExitRequest) {
    QCoreApplication::exit(3);
}
TEST(DISABLED_LeftBehind, Timer) {
    QTimer::singleShot(60000, [] { QCoreApplication::exit(4); });
}
TEST(DISABLED_LeftBehind, Window) {
    (new QWidget)->show();
}
TEST(DISABLED_LeftBehind, Global) {
    static app::TMainForm* const dangling = reinterpret_cast<app::TMainForm*>(0x10);
    app::MainForm = dangling;
}
TEST(DISABLED_LeftBehind, PromptService) {
    static_cast<void>(ui::setPromptService(std::make_unique<test::ScriptedPrompts>()).release());
}
TEST(DISABLED_LeftBehind, WaitCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
TEST(DISABLED_LeftBehind, StateTheProgramChanges) {
    core::G().Gs_StoreNo = QStringLiteral("80009");
    core::SetShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    qputenv("CORVEX_EXIT_AFTER_LOGIN", "1");
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
}
// A window closed during the case and deleted on close, as the program's own windows are: nothing
// left behind, but it must be gone before the next case (no event loop ran to delete it).
TEST(DISABLED_LeftBehind, WindowTheProgramClosed) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("closed during the case"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->close();
}
TEST(DISABLED_LeftBehind, NothingLeftOver) {
    // Before any event loop of this case could delete it.
    for (const QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName().toStdString(), "closed during the case");
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7) << "no exit request ends the loop at once";
    EXPECT_EQ(core::G().Gs_StoreNo, QString());
    EXPECT_EQ(core::ShortDateFormat(), QStringLiteral("yyyy/MM/dd"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("CORVEX_EXIT_AFTER_LOGIN"));
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(app::MainForm, nullptr);
    EXPECT_EQ(dynamic_cast<test::ScriptedPrompts*>(&ui::prompts()), nullptr);
    for (const QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

TEST(CaseIsolationTest, EachLeftoverFailsItsCaseAndIsPutBack) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All of them, in their order, whatever shard or order this run has.
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHUFFLE", "GTEST_FILTER"})
        env.remove(QString::fromLatin1(name));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=DISABLED_LeftBehind.*")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAll());

    // The output of one case, from its start to its result.
    const auto caseOutput = [&](const char* name) {
        const QString start = QStringLiteral("[ RUN      ] DISABLED_LeftBehind.") + QLatin1String(name);
        const qsizetype from = out.indexOf(start);
        const qsizetype to =
            out.indexOf(QRegularExpression(QStringLiteral("\\[ +(OK|FAILED) +\\] DISABLED_LeftBehind\\.") +
                                           QLatin1String(name)),
                        from);
        return from < 0 || to < 0 ? QString() : out.mid(from, out.indexOf(u'\n', to) - from);
    };
    const struct {
        const char* name;
        const char* left;
    } leaks[] = {
        {"ExitRequest", "a pending exit request"},
        {"Timer", "a running timer (60000 ms) of QSingleShotTimer"},
        {"Window", "a visible window: QWidget"},
        {"Global", "app::MainForm changed"},
        {"PromptService", "the prompt service replaced"},
        {"WaitCursor", "an override (wait) cursor"},
    };
    for (const auto& leak : leaks) {
        SCOPED_TRACE(leak.name);
        const QString text = caseOutput(leak.name);
        EXPECT_TRUE(
            text.contains(QStringLiteral("FAILED  ] DISABLED_LeftBehind.") + QLatin1String(leak.name)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(leak.left))) << text.toStdString();
    }
    // What the program changes as it works is put back without a word.
    for (const char* name : {"StateTheProgramChanges", "WindowTheProgramClosed"})
        EXPECT_TRUE(caseOutput(name).contains(QStringLiteral("[       OK ]")))
            << caseOutput(name).toStdString();
    EXPECT_TRUE(caseOutput("NothingLeftOver").contains(QStringLiteral("[       OK ]")))
        << caseOutput("NothingLeftOver").toStdString();
}
