#include "exchange/NetTransParams.h"

#include "core/Settings.h"

namespace exchange {

namespace {
bool isServerKind(const QString& kind) {
    const QString k = kind.toUpper();
    return k == u"ORACLE" || k == u"SYBASE" || k == u"MSSQL" || k == u"ODBC";
}
} // namespace

QString SitePassword(const SiteSettings& site) {
    if (isServerKind(site.kind) && core::IsScrambledText(site.password))
        return core::DecryptStr(site.password, QStringLiteral("0"));
    return site.password;
}

QStringList DescConnectionParams(const SiteSettings& site, bool secondSite) {
    const QString password = SitePassword(site);
    const QString passThrough = QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    QStringList lines;
    if (secondSite) {
        const bool firebird = site.kind == u"Intrbase";
        lines << (firebird ? QStringLiteral("DriverID=FB") : QStringLiteral("DriverID=MSSQL"));
        lines << QStringLiteral("SERVER=") + site.address;
        if (firebird)
            lines << QStringLiteral("DATABASE=") + site.interbasePath;
        else if (site.kind == u"Mssql" && !site.databaseName.trimmed().isEmpty())
            lines << QStringLiteral("DATABASE=") + site.databaseName;
        lines << QStringLiteral("USER_NAME=") + site.user << QStringLiteral("PASSWORD=") + password
              << passThrough;
        return lines;
    }
    QString address = site.address.trimmed();
    if (isServerKind(site.kind) && !site.port.trimmed().isEmpty())
        address += QStringLiteral(",") + site.port.trimmed();
    if (site.kind == u"Intrbase") {
        lines << QStringLiteral("DriverID=FB") << QStringLiteral("Server=") + address
              << QStringLiteral("Database=") + site.interbasePath;
    } else if (site.kind == u"Mssql") {
        lines << QStringLiteral("DriverID=MSSQL") << QStringLiteral("Server=") + address;
        if (!site.databaseName.trimmed().isEmpty())
            lines << QStringLiteral("Database=") + site.databaseName;
    } else if (site.kind == u"Mysql") {
        lines << QStringLiteral("DriverID=MySQL") << QStringLiteral("Server=") + address
              << QStringLiteral("Port=3306");
        if (!site.databaseName.trimmed().isEmpty())
            lines << QStringLiteral("Database=") + site.databaseName;
        lines << QStringLiteral("CharacterSet=utf8");
    }
    lines << QStringLiteral("User_Name=") + site.user << QStringLiteral("PASSWORD=") + password;
    if (site.kind != u"Mysql")
        lines << passThrough;
    return lines;
}

} // namespace exchange
