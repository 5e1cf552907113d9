#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The programs the main window starts that are no part of this system. Each is looked up by
// the names of the Linux programs that play its part, on PATH, and started detached from its
// absolute path; when none is installed the user is told which to install.
enum class ExternalTool { Notepad, Calculator, HelpViewer, WindowActivator };

// The Linux programs that can stand in for the tool, in order of preference.
QStringList ExternalToolCandidates(ExternalTool tool);
// The absolute path of the first candidate found on PATH; empty when none is installed.
QString FindExternalTool(ExternalTool tool);

// Starts a program detached; shows a message and returns false when it cannot be started.
bool StartExternalProgram(const QString& absolutePath, const QStringList& arguments,
                          const QString& workingFolder = {});

// 记事本 and 计算器.
void RunNotepad();
void RunCalculator();
// 帮助: program folder + "help/jx_help.chm" in a help viewer; nothing when the file is missing.
void RunHelpFile();
// 设置时间格式: the date-format applet has no counterpart here; says so.
void RunDateFormatApplet();

// The separate transfer program of 数据传送: a running copy (its window is titled
// "Corvex软件连锁数据交换") is brought to the front when the desktop lets us find it; else
// program folder + "diZevuDodiz.exe" is started with the operator id as its one argument, or
// "传送模块程序文件不存在!" is shown.
void RunTransferProgram(const QString& operatorId);

} // namespace core
