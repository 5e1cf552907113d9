/*
 * Exercises core::IniFile on small files written byte for byte into a temporary directory: a UTF-8
 * file with mixed line endings, a GBK file and a path that does not exist. Values are read back
 * through readString with a section, a key and an optional default.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The QFile is closed by its destructor on return, so the bytes are on disk before an IniFile
// opens the path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("network.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

TEST(IniFile, ReadsSectionsAndKeysAsTheProgramWritesThem) {
    QTemporaryDir dir;
    // The byte order mark sits directly before the first bracket, and the line without an equals
    // sign must not stop the later section from being read.
    const QString path = writeFile(dir, "\xEF\xBB\xBF[Network]\r\n"
                                        "Server Name = 192.168.1.5 \r\n"
                                        "datafile=c:\\data\\jxlib\r\n"
                                        "password=\"0123\"\r\n"
                                        "garbage line\r\n"
                                        "[membshare]\nserver httpport=9090\n");
    core::IniFile ini(path);
    ASSERT_TRUE(ini.isLoaded());
    EXPECT_EQ(ini.readString("network", "server name"), "192.168.1.5");
    EXPECT_EQ(ini.readString("NETWORK", "datafile"), "c:\\data\\jxlib") << "backslashes stay";
    EXPECT_EQ(ini.readString("network", "password"), "0123");
    EXPECT_EQ(ini.readString("membshare", "server httpport", "8080"), "9090");
    EXPECT_EQ(ini.readString("membshare", "checkcode", "none"), "none");
    EXPECT_EQ(ini.readString("other", "x", "d"), "d");
}

TEST(IniFile, GbkFileAndMissingFile) {
    QTemporaryDir dir;
    QStringEncoder gbk("GBK");
    const QString path =
        writeFile(dir, "[network]\nuser name=" + QByteArray(gbk.encode(QString("管理员"))) + "\n");
    EXPECT_EQ(core::IniFile(path).readString("network", "user name"), "管理员");
    core::IniFile missing;
    EXPECT_FALSE(missing.load(dir.filePath("none.ini")));
}
