/*
 * Publishes the one data module through a global pointer and lends its grid layout store to the
 * grids; the constructor installs both and the destructor withdraws them.
 */
#include "core/WQdata.h"

#include "db/DbError.h"

#include "core/AppPaths.h"
#include "core/Secrets.h"

namespace core {

TWQdata* WQdata = nullptr;

db::Connection& MainDb() {
    if (!WQdata)
        throw db::DbError(QStringLiteral("数据库未连接"));
    return WQdata->WQdb;
}

TWQdata::TWQdata(QObject* parent) : QObject(parent) {
    WQdata = this;
    ui::SetGridLayoutStore(&GridLayouts);

    VaZazeLib.params() = {QStringLiteral("DriverID=FB"),
                          QStringLiteral("DATABASE=") + ProgramFolder() + QStringLiteral("booklib/jxbooklib"),
                          QStringLiteral("USER_NAME=SYSDBA"),
                          QStringLiteral("PASSWORD=") + DefaultDbPassword(),
                          QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")};
}

TWQdata::~TWQdata() {
    // Each global is cleared only while it still points at this instance, so a module created
    // later keeps its own.
    if (WQdata == this)
        WQdata = nullptr;
    if (ui::GridLayoutStore() == &GridLayouts)
        ui::SetGridLayoutStore(nullptr);
}

} // namespace core
