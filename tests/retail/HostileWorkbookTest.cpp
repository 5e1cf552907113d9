// Hostile workbooks read in a worker process under a memory limit: a cell reference far past the
// last column, a row past the last one, a zip bomb in the shared strings and a sheet whose one
// cell inflates to gigabytes are refused as damaged files with a Chinese message, and the reader
// stays within its bound instead of exhausting the memory.
#include "XlsxSheet.h"
#include "retail/Workbook.h"
#include "support/Workers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace retail;

namespace {

// What the reader may take above what the process holds when it starts.
constexpr qint64 kHeadroom = qint64(1) << 30;

qint64 AddressSpaceNow() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Reads every row of the workbook args[0] under the memory limit; prints "refused <message>" or
// "read <rows>".
int ReadWorkbook(const QStringList& args) {
    QTextStream out(stdout);
    const qint64 now = AddressSpaceNow();
    if (now <= 0)
        return 2;
    const rlimit limit{rlim_t(now + kHeadroom), rlim_t(now + kHeadroom)};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    try {
        Workbook book;
        book.Open(args.value(0), 0);
        int rows = 0;
        for (int row = 0; row < kMaxRows; ++row) {
            book.Row(row);
            if (book.AtEnd())
                break;
            ++rows;
        }
        out << "read " << rows << '\n';
    } catch (const WorkbookError& e) {
        out << "refused " << e.text() << '\n';
    }
    return 0;
}
const bool kReadWorker = test::RegisterWorker("read-workbook", ReadWorkbook);

// Puts count pieces through put, then the tail.
void Repeat(const test::XlsxPut& put, const QByteArray& head, const QByteArray& piece, qint64 bytes,
            const QByteArray& tail) {
    put(head);
    QByteArray block;
    while (block.size() < (1 << 20))
        block += piece;
    for (qint64 n = 0; n < bytes; n += block.size())
        put(block);
    put(tail);
}

const QByteArray kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";

} // namespace

TEST(HostileWorkbookTest, HostileWorkbooksAreRefusedWithinAMemoryBound) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
    } cases[] = {
        {"a cell past column XFD",
         [](const QString& path) {
             test::RewriteXlsxMember(path, test::kFirstSheet,
                                     [](const QByteArray& old, const test::XlsxPut& put) {
                                         put(QByteArray(old).replace("r=\"B2\"", "r=\"ZZZZZZ2\""));
                                     });
         }},
        {"a row past row 1048576",
         [](const QString& path) {
             test::RewriteXlsxMember(path, test::kFirstSheet,
                                     [](const QByteArray& old, const test::XlsxPut& put) {
                                         put(QByteArray(old)
                                                 .replace("<row r=\"2\"", "<row r=\"2000000\"")
                                                 .replace("r=\"A2\"", "r=\"A2000000\"")
                                                 .replace("r=\"B2\"", "r=\"B2000000\""));
                                     });
         }},
        {"shared strings inflating to 1.5 GB",
         [](const QString& path) {
             test::RewriteXlsxMember(
                 path, "xl/sharedStrings.xml", [](const QByteArray&, const test::XlsxPut& put) {
                     Repeat(put,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">",
                            "<si><t>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</t></si>",
                            qint64(1536) << 20, "</sst>");
                 });
         }},
        {"one cell inflating to 1.5 GB",
         [](const QString& path) {
             test::RewriteXlsxMember(
                 path, test::kFirstSheet, [](const QByteArray&, const test::XlsxPut& put) {
                     Repeat(put, kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>", "a",
                            qint64(1536) << 20, "</t></is></c></row></sheetData></worksheet>");
                 });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        QFile::remove(path);
        test::WriteXlsx(path, {{"ISBN", "书名"}, {"9787111213147", "数据库"}});
        c.damage(path);
        QProcess worker;
        worker.setStandardErrorFile(dir.filePath(QStringLiteral("worker.err")));
        test::StartWorker(worker, "read-workbook", {path});
        ASSERT_TRUE(worker.waitForFinished(120000));
        const QString out = QString::fromUtf8(worker.readAllStandardOutput()).trimmed();
        EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(worker.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("refused 数据文件已损坏"))) << out.toStdString();
    }

    // The same workbook undamaged reads whole in the same bound.
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    test::WriteXlsx(good, {{"ISBN", "书名"}, {"9787111213147", "数据库"}});
    QProcess worker;
    test::StartWorker(worker, "read-workbook", {good});
    ASSERT_TRUE(worker.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(worker.readAllStandardOutput()).trimmed(), "read 2");
}
