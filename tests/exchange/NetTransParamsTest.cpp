/*
 * These tests pin the connection lines built from a site's settings, the driver settings read back
 * from such lines, and the message that names a missing setting. Each table row gives a site,
 * whether it is the second one, and the exact result. The middle test also feeds lines made by
 * DescConnectionParams into db::mapConnectionParams, so a key that one side renames and the other
 * still expects shows up there.
 */
#include "exchange/NetTransParams.h"
#include "core/Settings.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

using exchange::DescConnectionParams;
using exchange::SiteSettings;

namespace {
// Expected as the last line of each row but the MySQL one, which must not carry it.
const QString kPass = QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
}

TEST(NetTransParams, LinesByKindForBothSites) {
    // Scrambled with the key "0". The rows show who undoes it: the Firebird head row expects this
    // text back unchanged, while SQL Server and Oracle expect s3cret. A password that was typed
    // plainly, such as typed'pw, must come through as it is.
    const QString scrambled = core::EncryptStr(QStringLiteral("s3cret"), QStringLiteral("0"));
    struct Case {
        const char* name;
        SiteSettings site;
        bool second;
        QStringList lines;
    };
    const Case cases[] = {
        {"firebird main ignores the port and keeps the password",
         {"Intrbase", "10.0.0.5", "3050", "jx", "/srv/jxlib", "SYSDBA", scrambled},
         false,
         {"DriverID=FB", "Server=10.0.0.5", "Database=/srv/jxlib", "User_Name=SYSDBA",
          "PASSWORD=" + scrambled, kPass}},
        {"mssql main appends the port and unscrambles",
         {"Mssql", " 10.0.0.6 ", " 1433 ", "jxdb", "", "sa", scrambled},
         false,
         {"DriverID=MSSQL", "Server=10.0.0.6,1433", "Database=jxdb", "User_Name=sa", "PASSWORD=s3cret",
          kPass}},
        {"mssql main with a typed password and no database name",
         {"Mssql", "10.0.0.6", "", " ", "", "sa", "typed'pw"},
         false,
         {"DriverID=MSSQL", "Server=10.0.0.6", "User_Name=sa", "PASSWORD=typed'pw", kPass}},
        {"mysql main: port 3306, character set, no pass-through",
         {"Mysql", "10.0.0.7", "3307", "shop", "", "web", "pw"},
         false,
         {"DriverID=MySQL", "Server=10.0.0.7", "Port=3306", "Database=shop", "CharacterSet=utf8",
          "User_Name=web", "PASSWORD=pw"}},
        {"oracle main: no driver line",
         {"Oracle", "10.0.0.8", "1521", "orcl", "", "scott", scrambled},
         false,
         {"User_Name=scott", "PASSWORD=s3cret", kPass}},
        {"second site firebird",
         {"Intrbase", "10.0.0.9", "", "x", "/srv/second", "SYSDBA", "masterkey"},
         true,
         {"DriverID=FB", "SERVER=10.0.0.9", "DATABASE=/srv/second", "USER_NAME=SYSDBA", "PASSWORD=masterkey",
          kPass}},
        {"second site of any other kind is SQL Server",
         {"Mssql", "10.0.0.10", "", "db2", "", "sa", scrambled},
         true,
         {"DriverID=MSSQL", "SERVER=10.0.0.10", "DATABASE=db2", "USER_NAME=sa", "PASSWORD=s3cret", kPass}},
        {"second site Sybase: no database line",
         {"Sybase", "10.0.0.11", "", "db2", "", "sa", "plain"},
         true,
         {"DriverID=MSSQL", "SERVER=10.0.0.11", "USER_NAME=sa", "PASSWORD=plain", kPass}},
    };
    // Whole lists are compared, so order and the case of the keys count: the head's lines say
    // Server and User_Name, the second site's SERVER and USER_NAME.
    for (const Case& c : cases)
        EXPECT_EQ(DescConnectionParams(c.site, c.second), c.lines) << c.name;
}

TEST(NetTransParams, DriverSettingsOfTheLines) {
    // The lines are written out by hand here, so port 3307 reaches the mapper and must come back
    // unchanged.
    const db::DriverSettings mysql =
        db::mapConnectionParams({"DriverID=MySQL", "Server=127.0.0.1", "Port=3307", "Database=shop",
                                 "CharacterSet=utf8", "User_Name=web", "PASSWORD=pw"});
    EXPECT_EQ(mysql.driver, "QMYSQL");
    EXPECT_EQ(mysql.host, "127.0.0.1");
    EXPECT_EQ(mysql.port, 3307);
    EXPECT_EQ(mysql.databaseName, "shop");
    EXPECT_EQ(mysql.user, "web");
    EXPECT_EQ(mysql.password, "pw");
    // With this option MySQL reports the rows an update matched rather than those it changed, so
    // writing a value that is already there does not count as 0 rows.
    EXPECT_TRUE(mysql.connectOptions.contains("CLIENT_FOUND_ROWS=1"));

    const db::DriverSettings mssql = db::mapConnectionParams(
        DescConnectionParams({"Mssql", "10.0.0.6", "1433", "jxdb", "", "sa", "pw"}, false));
    EXPECT_EQ(mssql.driver, "QODBC");
    EXPECT_EQ(mssql.port, 1433);

    // Oracle gets no DriverID line, so the mapper has nothing to choose a driver by and leaves it
    // empty.
    EXPECT_TRUE(db::mapConnectionParams(DescConnectionParams({"Oracle", "h", "", "", "", "u", "p"}, false))
                    .driver.isEmpty());
}

// The server kinds have no database file: a site of those kinds with its address is complete
// without one, while a Firebird site is not.
TEST(NetTransParams, OnlyAFirebirdSiteNeedsItsFile) {
    struct Case {
        const char* name;
        SiteSettings site;
        bool second;
        const char* missing;
    };
    // An empty expected text means nothing is missing. A file of two blanks counts as not set,
    // while an empty port, user or password is not reported.
    const Case cases[] = {
        {"SQL Server head", {"Mssql", "10.0.0.6", "", "", "", "sa", ""}, false, ""},
        {"MySQL head", {"Mysql", "10.0.0.7", "", "", " ", "web", ""}, false, ""},
        {"SQL Server second site", {"Sybase", "10.0.0.11", "", "", "", "sa", ""}, true, ""},
        {"Firebird head with its file", {"Intrbase", "10.0.0.5", "", "", "/srv/jxlib", "", ""}, false, ""},
        {"Firebird head, the file blank",
         {"Intrbase", "10.0.0.5", "", "", "  ", "", ""},
         false,
         "总店服务器的数据库文件未设置：请在系统设置的“拔号传送”页填写“安装路径”"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange::MissingSiteSetting(c.site, c.second), QString::fromUtf8(c.missing)) << c.name;
}
