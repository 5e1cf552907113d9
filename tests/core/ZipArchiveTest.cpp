/*
 * Exercises the zip reader on workbooks that libxlsxwriter has just written, so the members are
 * real compressed XML. The tests look members up by name, read them whole or through a device, and
 * set limits on their inflated size. Each workbook must be closed before the archive opens it,
 * because closing is what writes the file.
 */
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
    // A string cell's text goes to the shared strings member, not to the sheet, which is why that
    // member is read below.
    worksheet_write_string(sheet, 0, 0, "书名", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    core::ZipArchive zip(path);
    ASSERT_TRUE(zip.isOpen());
    EXPECT_TRUE(zip.contains(QStringLiteral("xl/workbook.xml")));
    // Member names are matched with regard to case.
    EXPECT_FALSE(zip.contains(QStringLiteral("xl/Workbook.xml")));
    EXPECT_TRUE(zip.names().contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    bool ok = false;
    const QByteArray shared = zip.read(QStringLiteral("xl/sharedStrings.xml"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(QString::fromUtf8(shared).contains(QStringLiteral("书名")));
    // The flag is still true from the read before, so this also shows that a failed read sets it
    // to false.
    EXPECT_TRUE(zip.read(QStringLiteral("xl/missing.xml"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(zip.openMember(QStringLiteral("xl/missing.xml")), nullptr);

    // Not a zip archive at all.
    const QString text = dir.filePath(QStringLiteral("plain.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing flushes the text to disk before the archive looks at it.
    f.close();
    EXPECT_FALSE(core::ZipArchive(text).isOpen());
    EXPECT_TRUE(core::ZipArchive(text).names().isEmpty());
}

// A member read through its device in small pieces comes out whole, and the archive serves the
// next member once the device is gone.
TEST(ZipArchiveTest, AMemberStreamsInPiecesAndTheArchiveServesTheNextOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // Three thousand rows make the sheet's XML long enough for the size check below.
    for (int r = 0; r < 3000; ++r)
        worksheet_write_number(sheet, r, 0, r * 7, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const QString member = QStringLiteral("xl/worksheets/sheet1.xml");
    core::ZipArchive zip(path);
    bool ok = false;
    const QByteArray whole = zip.read(member, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(whole.size(), 50000) << "large enough to need many pieces";
    {
        std::unique_ptr<QIODevice> device = zip.openMember(member);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->isSequential());
        QByteArray pieces;
        // An odd size keeps the pieces off round block boundaries; a member above 50000 bytes
        // takes at least 51 reads.
        char buffer[997];
        qint64 n = 0;
        while ((n = device->read(buffer, sizeof buffer)) > 0)
            pieces.append(buffer, n);
        // Zero is the normal end of the member; a read error would give -1.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(pieces, whole);
    }
    EXPECT_TRUE(QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), &ok)).contains(u"sheet"));
    EXPECT_TRUE(ok);
}

// A cap on what a member may inflate to: a member above it is refused whole (read) or stops at
// the cap (the device), the archive still serving the next member; a member within it reads.
TEST(ZipArchiveTest, AMemberAboveItsCapIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capped.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < 3000; ++r)
        worksheet_write_number(sheet, r, 0, r, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const QString member = QStringLiteral("xl/worksheets/sheet1.xml");
    core::ZipArchive zip(path);
    bool ok = false;
    const qint64 size = zip.read(member, &ok).size();
    ASSERT_TRUE(ok);
    // The cap is inclusive: one byte less than the member's size refuses it, the exact size lets
    // it through.
    EXPECT_TRUE(zip.read(member, &ok, size - 1).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(zip.read(member, &ok, size).size(), size);
    EXPECT_TRUE(ok);
    {
        std::unique_ptr<QIODevice> device = zip.openMember(member, 10000);
        ASSERT_NE(device, nullptr);
        QByteArray got;
        char buffer[4096];
        qint64 n = 0;
        while ((n = device->read(buffer, sizeof buffer)) > 0)
            got.append(buffer, n);
        // Going over the cap ends the loop with -1, not 0, so a cut member cannot pass for a
        // complete one.
        EXPECT_EQ(n, -1);
        // The data handed out may pass the cap by no more than one buffer: 10000 + 4096 = 14096
        // bytes.
        EXPECT_LE(got.size(), 10000 + qint64(sizeof buffer));
        // The read result alone does not name the cause; overCap tells that the cap stopped the
        // device.
        EXPECT_TRUE(core::ZipArchive::overCap(*device));
    }
    // Reading another member shows that the stopped device left the archive usable.
    EXPECT_TRUE(QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), &ok)).contains(u"sheet"));
}

} // namespace
