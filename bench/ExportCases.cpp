// Saving a printed list of 100 000 rows of 10 columns as a workbook, beside libxlsxwriter writing
// the same cells from memory in constant-memory mode.
#include "BenchCase.h"

#include "printing/WorkbookExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <stdexcept>
#include <xlsxwriter.h>

namespace bench {
namespace {

// Times two ways of turning one prepared list into an .xlsx file. setupExport fills g_export with
// a print job and, in the same loop, a text copy of its cells; projectExport hands the job to
// printing::ExportWorkbook, while plainExport writes the copy through libxlsxwriter. Both save
// into the temporary folder held by g_export under different file names, so neither overwrites the
// other. Setup has to run first, because both dereference g_export unchecked, and the last entry
// of exportList frees it.
constexpr int kRows = 100000;

// Held together so that one reset frees the rows and also removes the folder with the workbooks in
// it.
struct ExportData {
    QTemporaryDir dir;
    printing::PrintJob job;
    std::vector<std::array<QString, 10>> texts; // the plain path's cells, as text
};
std::unique_ptr<ExportData> g_export;

// Ten columns: a whole number, two money columns, a date and six texts.
void setupExport(BenchData&) {
    g_export = std::make_unique<ExportData>();
    printing::PrintJob& job = g_export->job;
    job.Is_Type = QStringLiteral("BOOKLIST");
    job.HeaderTitle = QStringLiteral("书目列表");
    job.Is_Items = {QStringLiteral("打印日期:2030-01-02")};
    const char* const fields[10] = {"book_num",  "price",   "money_s", "pub_date",     "isbn",
                                    "book_name", "publish", "author",  "lib_position", "remark"};
    const char* const types[10] = {"N", "F", "F", "D", "C", "C", "C", "C", "C", "C"};
    for (int c = 0; c < 10; ++c) {
        // The field name is given twice; plainExport takes its captions from item_name, so its
        // header row shows names such as book_num.
        job.Layout.push_back({{},
                              c + 1,
                              QString::fromLatin1(fields[c]),
                              QString::fromLatin1(fields[c]),
                              20,
                              QString::fromLatin1(types[c]),
                              {}});
        job.Rows.addField(QString::fromLatin1(fields[c]));
    }
    g_export->texts.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) {
        // i starts at 1, so the first row is dated 2030-01-02 and row 365 wraps round to
        // 2030-01-01.
        const QDate day = QDate(2030, 1, 1).addDays(i % 365);
        // The order must follow fields and types above, as values carry no names. Row 50 starts
        // with 1, 60 and 36.
        const QVariantList values{i % 50 + 1,
                                  double(i % 90 + 10),
                                  (i % 90 + 10) * 0.6,
                                  day,
                                  QStringLiteral("978%1").arg(i, 10, 10, QLatin1Char('0')),
                                  QStringLiteral("书名%1").arg(i),
                                  QStringLiteral("人民出版社"),
                                  QStringLiteral("作者%1").arg(i % 1000),
                                  QStringLiteral("A-%1").arg(i % 50),
                                  QStringLiteral("备注")};
        QStringList texts;
        std::array<QString, 10> plain;
        for (int c = 0; c < 10; ++c) {
            // Column 3 is the date and gets a fixed pattern; the others take QVariant's text,
            // which plainExport parses back to numbers for columns 0 to 2.
            texts << (c == 3 ? day.toString(QStringLiteral("yyyy-MM-dd")) : values[c].toString());
            plain[size_t(c)] = texts.last();
        }
        job.Rows.appendRow(values, texts);
        g_export->texts.push_back(plain);
    }
}

void projectExport(BenchData& d) {
    printing::ExportWorkbook(g_export->job, g_export->dir.filePath(QStringLiteral("project.xlsx")),
                             {d.storeNo, QVariant()}, QStringLiteral("管理员"));
}

// The same cells written straight from memory: numbers as numbers ("0.00" for money), the rest
// as strings, with the title, header line, captions and widths.
void plainExport(BenchData&) {
    const QByteArray path = g_export->dir.filePath(QStringLiteral("plain.xlsx")).toLocal8Bit();
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is started, so the rows below must be written
    // strictly from top to bottom.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "0.00");
    worksheet_write_string(sheet, 0, 0, "书目列表", nullptr);
    worksheet_write_string(sheet, 2, 0, "打印日期:2030-01-02", nullptr);
    const printing::PrintJob& job = g_export->job;
    for (int c = 0; c < 10; ++c) {
        worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), 20 * 3 + 80, nullptr);
        worksheet_write_string(sheet, 4, lxw_col_t(c), job.Layout[size_t(c)].item_name.toUtf8().constData(),
                               nullptr);
    }
    // Rows count from 0 and the captions are in row 4. After the loop row is 100005, which stays
    // blank, and the closing line goes to 100006.
    lxw_row_t row = 5;
    for (const auto& cells : g_export->texts) {
        worksheet_write_number(sheet, row, 0, cells[0].toDouble(), nullptr);
        worksheet_write_number(sheet, row, 1, cells[1].toDouble(), money);
        worksheet_write_number(sheet, row, 2, cells[2].toDouble(), money);
        for (int c = 3; c < 10; ++c)
            worksheet_write_string(sheet, row, lxw_col_t(c), cells[size_t(c)].toUtf8().constData(), nullptr);
        ++row;
    }
    worksheet_write_string(sheet, row + 1, 0, "导出人:管理员", nullptr);
    // The file is assembled and the workbook freed here, so this result is where a failed save
    // shows.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
}

Registration exportList{{
    QStringLiteral("Export 100 000 printed rows of 10 columns to a workbook"),
    setupExport,
    projectExport,
    plainExport,
    [] { g_export.reset(); },
}};

} // namespace
} // namespace bench
