#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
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
    // A formula saved without its computed value, as a program that does not calculate writes it.
    static XCell Formula(const char* formula) {
        XCell c(formula);
        c.formula = true;
        return c;
    }
    QVariant value; // invalid: no cell
    const char* format = nullptr;
    bool formula = false;
};
using XRows = std::vector<std::vector<XCell>>;

// Writes the rows (row 0 = sheet row 1) as the first sheet of an .xlsx through libxlsxwriter.
void WriteXlsx(const QString& path, const XRows& rows, const XRows& secondSheet = {});

// Writes a member of the workbook anew, as a damaged or hostile file has it: write receives the
// member's present content and a sink to put the new content through piece by piece (so a
// member of gigabytes is never held). Other members are copied as they are.
using XlsxPut = std::function<void(const QByteArray&)>;
void RewriteXlsxMember(const QString& path, const QString& member,
                       const std::function<void(const QByteArray& old, const XlsxPut& put)>& write);

// The first sheet's member of workbooks written by WriteXlsx.
inline const char* kFirstSheet = "xl/worksheets/sheet1.xml";

} // namespace test
