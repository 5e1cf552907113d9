#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace admin {

// What the maintenance routines read from the backup window when 数据处理 is pressed.
struct MaintenanceInputs {
    QString ProcessData;          // cbb_ProcessData: the routine's name
    QString ClassType;            // cb_ClassType: the one typed value of most routines
    QString QryStr2;              // Et_QryStr2: a second value (start date, warehouse list)
    QString CheckLibNo;           // Et_CheckLibNo: a warehouse number
    QString ServerPort;           // Et_ServerPort: "目的" switches a recalculation to the other database
    bool LibBegIs0 = false;       // cbx_LibBegIs0 库存/期初初始为0
    bool IsCalFstLib = false;     // cbx_IsCalFstLib 计算校验数据
    bool UseOrderConvert = false; // cbx_UseOrderConvert 使用分发转批销
    bool LoadCheckNum = false;    // cbx_LoadCheckNum 盘点数为初始数
    // The second database (wqback_src) as 连接 left it; routines that read it refuse when it is
    // not open.
    db::Connection* Other = nullptr;
};

// How a routine ended normally: the closing message follows unless it says otherwise.
struct MaintenanceResult {
    bool closingMessage = true;
    bool clearProcessData = false; // the routine empties the name box
    QString status;                // what the window's status line says after the run, when not empty
};

// Thrown by a routine that stops early: its transaction is rolled back, the message (when there
// is one) is shown, and no closing message follows.
struct MaintenanceStop {
    QString message;
};

using MaintenanceRoutine = std::function<MaintenanceResult(const MaintenanceInputs&)>;

struct MaintenanceEntry {
    QString name; // the exact text that runs it
    MaintenanceRoutine run;
};

// The routines by name, one row each; a name is matched exactly (letter case, blanks).
const std::vector<MaintenanceEntry>& MaintenanceTable();
const MaintenanceEntry* FindMaintenanceRoutine(const QString& name);

// The initial text of the name box, and the names its list offers.
QString ProcessDataPlaceholder();
QStringList ProcessDataItems();

// 数据处理: runs the named routine and says how it went ("数据处理完毕!" after a normal end,
// "没有此处理类型：" + text for a name no routine answers; the placeholder does nothing).
// Database errors propagate. Returns what the window does with its name box.
MaintenanceResult RunMaintenance(const MaintenanceInputs& inputs);

// ---- helpers the routines share

// A typed date ("2020/1/31", "2020-01-31", with or without a time); nothing when unreadable.
std::optional<QDateTime> ParseTypedDate(const QString& text);
// The typed date, or a stop naming what could not be read.
QDateTime RequireTypedDate(const QString& text, const QString& what);
// A typed whole number, or a stop naming what could not be read.
int RequireTypedInt(const QString& text, const QString& what);
// The other database, open; else a stop that asks for 连接.
db::Connection& RequireOther(const MaintenanceInputs& inputs);

// Runs sql once per slice of ids: its text holds "{ids}" where the list of bound ids goes.
// Keeps one prepared statement (slices are padded to one length).
void ExecForIds(db::Connection& c, const QString& sql, const QVariantMap& params, const QList<int>& ids);

// The publisher-code list "生成出版社" writes into the program folder.
QString PublisherListFileName();

} // namespace admin
