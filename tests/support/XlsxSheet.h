#pragma once

#include <QMap>
#include <QPair>
#include <QString>

namespace test {

// The first sheet of an .xlsx workbook as a reader sees it: cell texts by (row, column), whether
// a cell is a number, the number format of each cell, and the column widths in characters.
struct XlsxSheet {
    struct Cell {
        QString text;
        bool number = false;
        QString numberFormat; // the format code of the cell's style; empty for General
    };
    QMap<QPair<int, int>, Cell> cells; // (row, column), both from 0
    QMap<int, double> widths;          // column -> width

    bool has(int row, int column) const { return cells.contains({row, column}); }
    QString text(int row, int column) const { return cells.value({row, column}).text; }
    int rowCount() const; // one past the last row that holds a cell
};

// Reads the workbook; an unreadable file gives an empty sheet.
XlsxSheet ReadXlsxSheet(const QString& path);

} // namespace test
