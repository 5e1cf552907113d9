/*
 * Launches helper programs for the main window by turning a tool kind into candidate names,
 * searching PATH for them and starting the first hit as a detached process. Notepad, calculator
 * and help pass through runTool, which tells the user what to install when the search fails, while
 * StartExternalProgram reports a failed start. The transfer program takes its own path: an open
 * window is raised first, and only when that fails is the program file run, directly or through
 * wine.
 */
#include "core/ExternalPrograms.h"

#include "core/AppPaths.h"
#include "core/DetachedProcess.h"
#include "ui/Prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace core {

namespace {

const QString kTransferTitle = QStringLiteral("Corvex软件连锁数据交换");

// Lists the names in the order FindExternalTool tries them, since both use the same candidate
// list. WindowActivator gets an empty text: its caller treats a missing wmctrl as a plain false
// and shows nothing.
QString missingToolText(ExternalTool tool) {
    const QString names = ExternalToolCandidates(tool).join(QStringLiteral("、"));
    switch (tool) {
    case ExternalTool::Notepad:
        return QStringLiteral("没有找到记事本程序，请安装以下文本编辑器之一：") + names;
    case ExternalTool::Calculator:
        return QStringLiteral("没有找到计算器程序，请安装以下计算器之一：") + names;
    case ExternalTool::HelpViewer:
        return QStringLiteral("没有找到帮助文件查看程序，请安装以下程序之一：") + names;
    case ExternalTool::WindowActivator:
        break;
    }
    return {};
}

void runTool(ExternalTool tool, const QStringList& arguments = {}) {
    const QString path = FindExternalTool(tool);
    if (path.isEmpty()) {
        ui::ShowMessage(missingToolText(tool));
        return;
    }
    StartExternalProgram(path, arguments);
}

// The transfer program runs as a process of its own; its window is found by its title through
// wmctrl, where the desktop has it.
bool activateTransferWindow() {
    const QString wmctrl = FindExternalTool(ExternalTool::WindowActivator);
    if (wmctrl.isEmpty())
        return false;
    // wmctrl -a exits with a nonzero code when no window title matches, so only a normal exit with
    // code 0 counts as raised. The wait blocks the caller for up to 3000 ms; a timeout or a failed
    // start also gives false, and RunTransferProgram then goes on to start the program.
    QProcess p;
    p.start(wmctrl, {QStringLiteral("-a"), kTransferTitle});
    return p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QStringList ExternalToolCandidates(ExternalTool tool) {
    switch (tool) {
    case ExternalTool::Notepad:
        return {QStringLiteral("gnome-text-editor"),
                QStringLiteral("gedit"),
                QStringLiteral("mousepad"),
                QStringLiteral("kwrite"),
                QStringLiteral("kate"),
                QStringLiteral("xed"),
                QStringLiteral("pluma"),
                QStringLiteral("featherpad"),
                QStringLiteral("leafpad")};
    case ExternalTool::Calculator:
        return {QStringLiteral("gnome-calculator"), QStringLiteral("galculator"),    QStringLiteral("kcalc"),
                QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
    case ExternalTool::HelpViewer:
        return {QStringLiteral("xchm"), QStringLiteral("kchmviewer"), QStringLiteral("xdg-open")};
    case ExternalTool::WindowActivator:
        return {QStringLiteral("wmctrl")};
    }
    return {};
}

QString FindExternalTool(ExternalTool tool) {
    for (const QString& name : ExternalToolCandidates(tool)) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool StartExternalProgram(const QString& absolutePath, const QStringList& arguments,
                          const QString& workingFolder) {
    if (StartDetachedProcess(absolutePath, arguments, workingFolder))
        return true;
    ui::ShowMessage(QStringLiteral("程序启动失败：") + absolutePath);
    return false;
}

void RunNotepad() {
    runTool(ExternalTool::Notepad);
}

void RunCalculator() {
    runTool(ExternalTool::Calculator);
}

void RunHelpFile() {
    const QString file = ProgramFolder() + QStringLiteral("help/jx_help.chm");
    // Checked before the viewer is looked up, so a missing help file never leads to the request to
    // install a viewer.
    if (!QFile::exists(file))
        return;
    runTool(ExternalTool::HelpViewer, {file});
}

void RunDateFormatApplet() {
    ui::ShowMessage(QStringLiteral("本系统在此平台上没有设置时间格式的程序，请用桌面的区域设置。"));
}

void RunTransferProgram(const QString& operatorId) {
    // Has to come first, so that a copy whose window is found is not started a second time.
    if (activateTransferWindow())
        return;
    const QString program = ProgramFolder() + QStringLiteral("diZevuDodiz.exe");
    if (!QFile::exists(program)) {
        ui::ShowMessage(QStringLiteral("传送模块程序文件不存在!"));
        return;
    }
    // A native build of the transfer program (or a script) under that name runs directly; a
    // Windows build needs wine.
    if (QFileInfo(program).isExecutable()) {
        StartExternalProgram(program, {operatorId}, ProgramFolder());
        return;
    }
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty()) {
        ui::ShowMessage(QStringLiteral("传送模块程序需要 wine 才能运行，请安装 wine。"));
        return;
    }
    // Under wine the program path becomes the first argument and the operator id the second; the
    // working folder is the same as in the direct start.
    StartExternalProgram(wine, {program, operatorId}, ProgramFolder());
}

} // namespace core
