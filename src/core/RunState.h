#pragma once

#include <QString>

namespace core {

// Run-time state of the program: the current store, the connection kind and type, the
// operator and the cached settings. One object, so tests can reset it in one call.
struct RunState {
    QString Gs_StoreNo;
    QString Gs_NetType;                             // "local" or "network"; empty until read
    QString Gs_DbType = QStringLiteral("Intrbase"); // "Intrbase" = Firebird, "Mssql" = SQL Server
    QString Gs_Operator;
    QString Gs_OperatorId;
    QString Gs_Department;
};

RunState& G();
void ResetRunState();

} // namespace core
