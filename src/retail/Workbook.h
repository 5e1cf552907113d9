#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace retail {

// A workbook that cannot be read (missing sheet, damaged file, unknown kind of file). The text
// is the message shown to the clerk.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// One cell as the clerk sees it in the spreadsheet program:
// - a whole number in full digits, never in exponent form (a numeric ISBN stays 9787...);
// - another number in its shortest decimal form;
// - a percent-formatted number of an .xlsx as "75%" (an .xls carries no formats: "0.75");
// - a date as "yyyy/mm/dd", with date set as well;
// - an empty or missing cell "".
// A number in a format we cannot show faithfully (exponent, fraction, time of day) keeps its
// format code in unsupportedFormat and the importer refuses the cell. A formula saved without
// its computed value (a program that does not calculate wrote the file) has formulaWithoutValue
// set and no text: the importer refuses it rather than reading it as empty.
struct WorkbookCell {
    QString text;
    std::optional<QDate> date;
    QString unsupportedFormat;
    bool formulaWithoutValue = false;

    // Nothing at all in the cell.
    bool isBlank() const { return text.trimmed().isEmpty() && !formulaWithoutValue; }
};

// Reads one worksheet of an .xlsx (core::ZipArchive and a streaming XML reader: only the shared strings
// and the current row are held) or an .xls (freexl), row after row in ascending order.
//
// A damaged file raises WorkbookError at the row where it breaks, never a half-read row. What a
// hostile file can make the reader hold is bounded: a cell reference past the last column (XFD)
// or row (1 048 576) a spreadsheet program has, a member inflating past its cap (a zip bomb), a
// row or a shared-string table larger than a workbook can be, are all taken as a damaged file.
class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Opens the sheet (0-based) of the file; the kind is told by the file's first bytes.
    void Open(const QString& path, int sheetIndex);
    void Close();
    // The cells of the row (0-based index); rows must be asked for in ascending order. A row the
    // sheet lacks is empty. Column is 0-based.
    const std::vector<WorkbookCell>& Row(int rowIndex);
    // The cell of the current row; a column beyond the row is an empty cell.
    const WorkbookCell& Cell(int column) const;
    // True once a row was asked for at or past which the sheet holds none: every later row is
    // empty too.
    bool AtEnd() const;

    class Source;

private:
    std::unique_ptr<Source> source_;
    std::vector<WorkbookCell> row_;
    int rowIndex_ = -1;
};

// Shared by both readers: the text of a number with the rules above.
QString NumberText(double value);

// The caps of the .xlsx reader. A member read whole (workbook, relations, styles) may inflate to
// kMaxWholeMember bytes, the shared strings to kMaxSharedStrings bytes of XML (they are streamed);
// the sheet is streamed, and the XML of one row (or between two rows) may take kMaxRowXml bytes.
constexpr qint64 kMaxWholeMember = qint64(32) << 20;
constexpr qint64 kMaxSharedStrings = qint64(128) << 20;
constexpr qint64 kMaxRowXml = qint64(64) << 20;
constexpr int kMaxColumns = 16384; // A .. XFD
constexpr int kMaxRows = 1048576;

} // namespace retail
