#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

namespace test {

// One cell of a test workbook: a text, a number or a QDate, with an optional number format.
struct XCell {
    XCell() = default;
    XCell(const char* text) : value(QString::fromUtf8(text)) {}
    XCell(const QString& text) : value(text) {}
    XCell(double number, const char* fmt = nullptr) : value(number), format(fmt) {}
    XCell(int number) : value(double(number)) {}
    XCell(const QDate& date) : value(date), format("yyyy/mm/dd") {}
    QVariant value; // invalid: no cell
    const char* format = nullptr;
};
using XRows = std::vector<std::vector<XCell>>;

// Writes the rows (row 0 = sheet row 1) as the first sheet of an .xlsx through libxlsxwriter.
void WriteXlsx(const QString& path, const XRows& rows, const XRows& secondSheet = {});

} // namespace test
