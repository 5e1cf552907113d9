#include "core/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

TEST(ZipArchiveTest, ReadsTheMembersOfAWrittenWorkbookAndRefusesWhatIsNotThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "书名", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    core::ZipArchive zip(path);
    ASSERT_TRUE(zip.isOpen());
    EXPECT_TRUE(zip.names().contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    bool ok = false;
    const QByteArray shared = zip.read(QStringLiteral("xl/sharedStrings.xml"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(QString::fromUtf8(shared).contains(QStringLiteral("书名")));
    EXPECT_TRUE(zip.read(QStringLiteral("xl/missing.xml"), &ok).isEmpty());
    EXPECT_FALSE(ok);

    // Not a zip archive at all.
    const QString text = dir.filePath(QStringLiteral("plain.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    f.close();
    EXPECT_FALSE(core::ZipArchive(text).isOpen());
    EXPECT_TRUE(core::ZipArchive(text).names().isEmpty());
}

} // namespace
