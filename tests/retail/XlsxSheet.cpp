#include "XlsxSheet.h"

#include <QFile>
#include <QHash>
#include <stdexcept>
#include <xlsxwriter.h>

namespace test {

void WriteXlsx(const QString& path, const XRows& rows, const XRows& secondSheet) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw std::runtime_error("cannot create the test workbook");
    QHash<QByteArray, lxw_format*> formats;
    auto format = [&](const char* code) -> lxw_format* {
        if (!code)
            return nullptr;
        lxw_format*& f = formats[QByteArray(code)];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, code);
        }
        return f;
    };
    auto fill = [&](const XRows& sheetRows) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (size_t r = 0; r < sheetRows.size(); ++r) {
            for (size_t c = 0; c < sheetRows[r].size(); ++c) {
                const XCell& cell = sheetRows[r][c];
                if (!cell.value.isValid())
                    continue;
                if (cell.value.typeId() == QMetaType::QDate) {
                    const QDate d = cell.value.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, r, c, &dt, format(cell.format));
                } else if (cell.value.typeId() == QMetaType::Double) {
                    worksheet_write_number(sheet, r, c, cell.value.toDouble(), format(cell.format));
                } else {
                    worksheet_write_string(sheet, r, c, cell.value.toString().toUtf8().constData(), nullptr);
                }
            }
        }
    };
    fill(rows);
    if (!secondSheet.empty())
        fill(secondSheet);
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write the test workbook");
}

} // namespace test
