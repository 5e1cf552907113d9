#include "exchange/MembDM.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "core/Secrets.h"
#include "db/DbError.h"

#include <QNetworkAccessManager>

namespace exchange {

TMembDM* MembDM = nullptr;

TMembDM::TMembDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("MembDM"));
    MembDM = this;
    DataModuleCreate();
    core::SetMemberSharing(this);
}

TMembDM::~TMembDM() {
    if (MembDM == this)
        MembDM = nullptr;
    if (core::MemberSharing() == this)
        core::SetMemberSharing(nullptr);
}

// The REST calls to the sharing server are not built yet; saying so beats pretending that a
// statement ran there.
int TMembDM::ExecSql(const QString& Sql) {
    throw db::DbError(QStringLiteral("会员共享客户端尚未提供，无法访问会员共享服务器。"), Sql);
}

QJsonArray TMembDM::GetData(const QString& Sql) {
    throw db::DbError(QStringLiteral("会员共享客户端尚未提供，无法访问会员共享服务器。"), Sql);
}

void TMembDM::InputBaseInfo(const QString&, const QString&, const QString& Ps_Str, int) {
    throw db::DbError(QStringLiteral("会员共享客户端尚未提供，无法访问会员共享服务器。"), Ps_Str);
}

void TMembDM::DataModuleCreate() {
    // A missing or unreadable network.ini leaves member sharing off, like membshare=0.
    const core::IniFile ini(core::ProgramFolder() + QStringLiteral("network.ini"));
    if (ini.readString(QStringLiteral("network"), QStringLiteral("membshare"), QStringLiteral("0")) != u"1")
        return;
    const QString section = QStringLiteral("membshare");
    MembRestConn_.host = ini.readString(section, QStringLiteral("server name")).trimmed();
    MembRestConn_.port = ini.readString(section, QStringLiteral("server httpport"), QStringLiteral("8080"));
    MembRestConn_.user = core::MembShareUser();
    MembRestConn_.password = ini.readString(section, QStringLiteral("checkcode"));
    network_ = new QNetworkAccessManager(this);
    enabled_ = true;
}

} // namespace exchange
