// The workbook reader: cells as the clerk sees them, from .xlsx and .xls alike.
#include "retail/Workbook.h"
#include "XlsxSheet.h"
#include "support/DbFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace retail;
using test::XCell;

namespace {

// This .xls lies ready-made in the source tree, because WriteXlsx can only produce .xlsx.
QString FixtureXls() {
    return test::TestSourceDir() + QStringLiteral("/retail/data/sheet.xls");
}

// The sheet of data/make_sheet_xls.py, written as .xlsx.
test::XRows SameSheet() {
    // The rows mix numbers, texts, dates and percentages, then leave two rows empty and start the
    // last one with a blank cell, so that gaps in both directions are covered.
    return {
        {"ISBN", "书名", "定价", "出版日期", "折扣", "备注"},
        {9787111213147.0, "数据库系统", 45.5, QDate(2024, 3, 1), XCell(0.75, "0%"),
         "'; drop table wq_bookinfo;--"},
        {"7-80536-736-1/T.14", "图书馆学", 12, QDate(1999, 12, 31), XCell(0.6, "0%"), XCell()},
        {7040123456.0, "高等数学", 0.125, 2024, XCell(1.0, "0%"), "100%"},
        {},
        {},
        {XCell(), "末行"},
    };
}

// Row() selects the row that Cell() then reads, so it has to come first. The workbook stays on
// that row afterwards, which lets a test go on to look at a cell's date.
QStringList Texts(Workbook& book, int row, int columns = 6) {
    QStringList out;
    book.Row(row);
    for (int c = 0; c < columns; ++c)
        out << book.Cell(c).text;
    return out;
}

} // namespace

TEST(WorkbookTest, XlsxAndXlsGiveTheSameTexts) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("sheet.xlsx"));
    test::WriteXlsx(xlsx, SameSheet(), {{"second"}});
    Workbook a, b;
    a.Open(xlsx, 0);
    b.Open(FixtureXls(), 0);
    // The sheet's rows are numbered 0 to 6, so 7 also compares how both formats answer just past
    // the end.
    for (int row = 0; row <= 7; ++row) {
        QStringList ta = Texts(a, row), tb = Texts(b, row);
        // Only the .xlsx knows the percent format.
        if (row >= 1 && row <= 3) {
            EXPECT_TRUE(ta[4].endsWith(u'%')) << row;
            // The percent texts are blanked on both sides so that the other five columns can still
            // be compared.
            ta[4].clear();
            tb[4].clear();
        }
        EXPECT_EQ(ta, tb) << "row " << row;
    }
    // The loop left this workbook beyond its last row. Opening it again starts over, and the rows
    // asked for from here on only ascend.
    a.Open(xlsx, 0);
    const QStringList row2 = Texts(a, 1);
    EXPECT_EQ(row2, (QStringList{"9787111213147", "数据库系统", "45.5", "2024/03/01", "75%",
                                 "'; drop table wq_bookinfo;--"}));
    // Still row 1, the last one selected by Texts().
    ASSERT_TRUE(a.Cell(3).date.has_value());
    EXPECT_EQ(*a.Cell(3).date, QDate(2024, 3, 1));
    EXPECT_EQ(Texts(a, 3), (QStringList{"7040123456", "高等数学", "0.125", "2024", "100%", "100%"}));
    EXPECT_FALSE(a.Cell(3).date.has_value()); // a year typed as a number is no date
    EXPECT_EQ(Texts(a, 4), QStringList(6, QString()));
    EXPECT_EQ(Texts(a, 6), (QStringList{"", "末行", "", "", "", ""}));
    EXPECT_EQ(Texts(a, 40), QStringList(6, QString())); // beyond the last row

    Workbook c;
    c.Open(FixtureXls(), 1);
    EXPECT_EQ(Texts(c, 0, 1), QStringList{"second"});
    c.Open(xlsx, 1);
    EXPECT_EQ(Texts(c, 0, 1), QStringList{"second"});
}

// Row numbers start at 0, so 1 to 4 are the sheet's second to fifth rows. The empty row has no
// cells in the file and must still come back as a blank, or r4 would move up into its place.
TEST(WorkbookTest, RowsTwoToFiveAreReadInOrderAndSkippedRowsAreEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    test::WriteXlsx(path, {{"r1"}, {"r2"}, {}, {"r4"}, {"r5"}, {"r6"}});
    Workbook book;
    book.Open(path, 0);
    QStringList read;
    for (int row = 1; row <= 4; ++row)
        read << Texts(book, row, 1);
    EXPECT_EQ(read, (QStringList{"r2", "", "r4", "r5"}));
}

TEST(WorkbookTest, FormatsThatCannotBeShownAreMarkedAndBadFilesRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fmt.xlsx"));
    test::WriteXlsx(path, {{XCell(12345.678, "0.00E+00"), XCell(0.5, "hh:mm"), XCell(1234.5, "#,##0.00"),
                            XCell(1e20), XCell(-3.0)}});
    Workbook book;
    book.Open(path, 0);
    book.Row(0);
    // The scientific and the time format are reported as unsupported. The thousands format is
    // accepted, but its text comes without the separator or padded decimals: 1234.5, not 1,234.50.
    EXPECT_FALSE(book.Cell(0).unsupportedFormat.isEmpty());
    EXPECT_FALSE(book.Cell(1).unsupportedFormat.isEmpty());
    EXPECT_TRUE(book.Cell(2).unsupportedFormat.isEmpty());
    EXPECT_EQ(book.Cell(2).text, "1234.5");
    // Large whole numbers are written out in full, with no exponent.
    EXPECT_EQ(book.Cell(3).text, "100000000000000000000");
    EXPECT_EQ(book.Cell(4).text, "-3");

    // The file has a single sheet, so index 3 does not exist.
    EXPECT_THROW(book.Open(path, 3), WorkbookError);
    const QString junk = dir.filePath(QStringLiteral("junk.xls"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing flushes the bytes to disk, so that Open() meets the junk content and not an empty
    // file.
    f.close();
    EXPECT_THROW(book.Open(junk, 0), WorkbookError);
    EXPECT_THROW(book.Open(dir.filePath(QStringLiteral("missing.xlsx")), 0), WorkbookError);
}
