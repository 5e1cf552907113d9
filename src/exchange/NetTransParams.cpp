/*
 * Turns a site's stored settings into the parameter lines of a database connection, and words the
 * messages shown when a setting is missing or the site cannot be reached. The functions keep no
 * state and touch no database; they work only from the SiteSettings passed in and a flag choosing
 * the main or the second site. That flag matters throughout, since the two sites differ in the
 * kinds they accept, the parameter names they use and how a missing setting is named.
 */
#include "exchange/NetTransParams.h"

#include "core/Settings.h"

namespace exchange {

namespace {
// Case is ignored here, so the stored "Mssql" counts as a server kind. "Intrbase" and "Mysql" do
// not, which keeps their password as stored and their port out of the address.
bool isServerKind(const QString& kind) {
    const QString k = kind.toUpper();
    return k == u"ORACLE" || k == u"SYBASE" || k == u"MSSQL" || k == u"ODBC";
}
} // namespace

QString SitePassword(const SiteSettings& site) {
    // Both tests must hold: a server kind's password typed in plain text fails the second and
    // falls through unchanged instead of being decrypted into something else.
    if (isServerKind(site.kind) && core::IsScrambledText(site.password))
        return core::DecryptStr(site.password, QStringLiteral("0"));
    return site.password;
}

QStringList DescConnectionParams(const SiteSettings& site, bool secondSite) {
    const QString password = SitePassword(site);
    const QString passThrough = QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    QStringList lines;
    if (secondSite) {
        // The second site knows two drivers only: any kind other than "Intrbase" gets the MSSQL
        // one.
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
    // The port joins the address after a comma, so a server kind with address "srv" and port
    // "1433" yields "srv,1433". A blank port leaves the address alone.
    if (isServerKind(site.kind) && !site.port.trimmed().isEmpty())
        address += QStringLiteral(",") + site.port.trimmed();
    // A kind outside these three gets no DriverID or server line; MissingSiteSetting names such a
    // main-site kind as one that cannot be connected.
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
    // The pass-through mode goes to every main-site kind but Mysql.
    if (site.kind != u"Mysql")
        lines << passThrough;
    return lines;
}

namespace {
QString siteName(bool secondSite) {
    return secondSite ? QStringLiteral("第二站点服务器") : QStringLiteral("总店服务器");
}
} // namespace

QString MissingSiteSetting(const SiteSettings& site, bool secondSite) {
    const QString kind = site.kind.trimmed();
    // The second site is a Firebird or else an SQL Server; the main site only of the kinds with a
    // connection of their own.
    if (!secondSite && !kind.isEmpty() && kind != u"Intrbase" && kind != u"Mssql" && kind != u"Mysql")
        return siteName(false) + QStringLiteral("的数据库类型“") + kind +
               QStringLiteral("”无法连接：请在系统设置的“拔号传送”页选择Intrbase、Mssql或Mysql");
    // Everything missing is named at once, so that one visit to the settings mends it all. The
    // main site is set on the exchange page of the settings window; the second site's keys have
    // no window and are named as stored.
    struct Missing {
        // The main site's message uses act and field, the second site's uses key; what appears in
        // both.
        QString what, key, act, field;
    };
    QList<Missing> missing;
    if (kind.isEmpty())
        missing.append({QStringLiteral("数据库类型"), QStringLiteral("DB2_DATABASETYPE"),
                        QStringLiteral("选择"), QStringLiteral("数据库类型")});
    if (site.address.trimmed().isEmpty())
        missing.append({QStringLiteral("地址"), QStringLiteral("DB2_SERVERIP"), QStringLiteral("填写"),
                        QStringLiteral("服务器IP")});
    // Without a kind the file may yet be needed: it is, once the kind chosen is Intrbase.
    if ((kind.isEmpty() || kind == u"Intrbase") && site.interbasePath.trimmed().isEmpty())
        missing.append(
            {kind.isEmpty() ? QStringLiteral("数据库文件（Intrbase时）") : QStringLiteral("数据库文件"),
             QStringLiteral("DB2_INTERBASEPATH"), QStringLiteral("填写"), QStringLiteral("安装路径")});
    if (missing.isEmpty())
        return {};
    QStringList whats, keys, steps;
    for (const Missing& m : missing) {
        whats << m.what;
        keys << m.key;
        steps << m.act + QStringLiteral("“") + m.field + QStringLiteral("”");
    }
    // For example, a second site of kind "Mssql" with a blank address gives
    // "第二站点服务器的地址未设置（DB2_SERVERIP）".
    return siteName(secondSite) + QStringLiteral("的") + whats.join(u'、') + QStringLiteral("未设置") +
           (secondSite ? QStringLiteral("（") + keys.join(u'、') + QStringLiteral("）")
                       : QStringLiteral("：请在系统设置的“拔号传送”页") + steps.join(u'、'));
}

QString UnreachedSite(const SiteSettings& site, bool secondSite, const QString& engineMessage) {
    QString where = site.address.trimmed();
    // For Intrbase the address alone does not identify the database, so the file path is added in
    // brackets.
    if (site.kind.trimmed() == u"Intrbase")
        where += QStringLiteral("（") + site.interbasePath.trimmed() + QStringLiteral("）");
    return QStringLiteral("连接") + siteName(secondSite) + where + QStringLiteral("失败：") + engineMessage;
}

} // namespace exchange
