/*
 * Reads one sheet of an .xlsx or .xls workbook, row by row and forward only, into cells holding
 * text, a date where there is one, and marks for what could not be shown. Open looks at the first
 * bytes of the file and builds one of two sources. Row pulls from that source until it reaches the
 * row asked for and holds back a row that came too early. The .xlsx source loads sheet list,
 * shared strings and styles first, because cells refer to them, and then streams the sheet.
 * Failures are raised as WorkbookError with a text for the clerk.
 */
#include "retail/Workbook.h"

#include "core/ZipArchive.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>

namespace retail {

namespace {

// Cell returns a reference to this for a column the row does not have, so it has to outlive every
// workbook.
const WorkbookCell kEmptyCell;

QString CannotRead(const QString& path) {
    return QStringLiteral("无法读取数据文件:") + path;
}

QString Damaged(const QString& path) {
    return QStringLiteral("数据文件已损坏:") + path;
}

QString TooLarge(const QString& path) {
    return QStringLiteral("数据文件已损坏（内容超过了工作簿能有的大小）:") + path;
}

// How an .xlsx number format shows a number.
enum class NumberShape { Plain, Percent, Date, Unsupported };

// Built-in formats: 9 and 10 percent, 14-17 and 22 dates, 11 and 48 exponent, 12-13 fractions,
// 18-21 and 45-47 times of day; 0-4, 37-44 and 49 plain numbers or text.
NumberShape BuiltInShape(int id) {
    if (id == 9 || id == 10)
        return NumberShape::Percent;
    // Ids 27 to 36 and 50 to 58 count as dates as well. An id found in none of these lists is
    // Plain.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberShape::Date;
    if (id == 11 || id == 12 || id == 13 || id == 48 || (id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberShape::Unsupported;
    return NumberShape::Plain;
}

// A custom format code read the way the spreadsheet program shows it: quoted literals, escaped
// characters and [colour] brackets aside, it is a date when it names a year, month or day, a
// percent when it holds "%", and a plain number when it holds only digit placeholders.
NumberShape CustomShape(const QString& code) {
    // Collects the lower-cased characters that really format: yyyy"年"m"月" leaves "yyyym" and is a
    // date, [Red]0.00 leaves "0.00" and is plain, and 0.0"d" leaves "0.0", so a quoted letter does
    // not turn a number into a date.
    QString bare;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it stands
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            // A stray "]" must not take the depth below 0, or everything after it would be dropped
            // as if inside brackets.
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            bare += c.toLower();
        }
    }
    // Dates are tested before times, so "yyyy-mm-dd hh:mm" is a date although it also holds "h"
    // and "m".
    if (bare.contains(u'y') || bare.contains(u'd'))
        return NumberShape::Date;
    // "m" without a year or day may be a month or minutes, so such a code is reported as
    // unsupported instead of being guessed at.
    if (bare.contains(u'm') || bare.contains(u'h') || bare.contains(u's') || bare.contains(u'e') ||
        bare.contains(u'?') || bare.contains(u'/'))
        return NumberShape::Unsupported;
    if (bare.contains(u'%'))
        return NumberShape::Percent;
    return NumberShape::Plain;
}

QDate SerialDate(double serial, bool date1904) {
    // Counting from 1899-12-30 makes up for the 29 February 1900 that the spreadsheet calendar
    // wrongly has, so serials from 61 (1900-03-01) on are right. 45292 gives 2024-01-01; in a 1904
    // workbook serial 0 is 1904-01-01.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The fraction is the time of day and is dropped: 45292.75 is still 2024-01-01.
    return base.addDays(static_cast<qint64>(std::floor(serial)));
}

// Sets the date and its text together, the text in one fixed form whatever format the cell itself
// had.
WorkbookCell DateCell(const QDate& date) {
    WorkbookCell cell;
    cell.date = date;
    cell.text = date.toString(QStringLiteral("yyyy/MM/dd"));
    return cell;
}

} // namespace

QString NumberText(double value) {
    // Whole numbers are written without point or exponent, so an article number stored as 12.0
    // reads "12". The bound of 1e18 keeps the cast inside what qint64 can hold.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    // The shortest text that reads back as the same number: 0.1 stays "0.1" and shows no binary
    // tail.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

class Workbook::Source {
public:
    virtual ~Source() = default;
    // The next row the sheet holds, in ascending order; false after the last.
    virtual bool Next(int& rowIndex, std::vector<WorkbookCell>& cells) = 0;

    // The row Workbook::Row has read ahead, with its index; -1 until the first one. It lives in
    // the source so that closing the workbook discards it too.
    int pendingIndex = -1;
    std::vector<WorkbookCell> pending;
    bool exhausted = false;
};

namespace {

// --- .xlsx -------------------------------------------------------------------------------------

// The sheet member as the XML reader pulls it, with a budget of bytes from the last mark (a row
// boundary): past it the read fails, so no stretch of a hostile sheet (a huge cell, a run of
// junk) is ever held whole.
class BudgetDevice final : public QIODevice {
public:
    // The device opens itself because the XML reader needs an open one; the source handed in must
    // already be open for reading.
    explicit BudgetDevice(std::unique_ptr<QIODevice> source) : source_(std::move(source)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Counts from the bytes handed out so far, not from those parsed. The reader fetches ahead, so
    // part of the next row may already lie before the mark.
    void mark() { limit_ = read_ + kMaxRowXml; }
    bool overBudget() const { return over_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // The flag is what later tells a sheet that is too large from one that is damaged, since
        // the reader sees just a failed read in both cases.
        if (read_ >= limit_) {
            over_ = true;
            return -1;
        }
        // A read is cut at the limit, so the budget is never overrun; the next call after that
        // fails.
        const qint64 n = source_->read(data, std::min(maxSize, limit_ - read_));
        if (n > 0)
            read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> source_;
    qint64 read_ = 0;
    qint64 limit_ = kMaxRowXml;
    bool over_ = false;
};

// .xlsx archives go through core::ZipArchive, on the system's minizip. (QuaZip carries its own copy
// of minizip's zip functions under the same names as the one libxlsxwriter uses, so the two cannot
// live in one program: whichever loads first takes the other's calls.)
class XlsxSource final : public Workbook::Source {
public:
    XlsxSource(const QString& path, int sheetIndex) : path_(path), zip_(path) {
        if (!zip_.isOpen())
            throw WorkbookError(CannotRead(path));
        // SheetPath also sets date1904_, and strings and styles follow before the first row,
        // because MakeCell needs all three to turn a raw value into a cell.
        const QString sheetPath = SheetPath(path, sheetIndex);
        ReadSharedStrings();
        ReadStyles();
        // The sheet is pulled as the rows are asked for, never held whole.
        std::unique_ptr<QIODevice> member = zip_.openMember(sheetPath);
        if (!member)
            throw WorkbookError(CannotRead(path));
        // The XML reader keeps a bare pointer to this device, so sheet_ must stay in place while
        // rows are read.
        sheet_ = std::make_unique<BudgetDevice>(std::move(member));
        xml_.setDevice(sheet_.get());
    }
    // The sheet's member is let go before the archive it was opened from is destroyed.
    ~XlsxSource() override { sheet_.reset(); }

    bool Next(int& rowIndex, std::vector<WorkbookCell>& cells) override {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() && xml_.name() == u"row") {
                const QStringView r = xml_.attributes().value(QStringLiteral("r"));
                // The row number is optional in the file; a row without one follows the row before
                // it.
                if (r.isEmpty()) {
                    rowIndex = lastRow_ + 1;
                } else {
                    bool ok = false;
                    // The file counts rows from 1, the callers from 0: "12" becomes 11.
                    rowIndex = r.toInt(&ok) - 1;
                    if (!ok || rowIndex < 0)
                        throw WorkbookError(Damaged(path_));
                }
                // Rows must strictly ascend, because Workbook::Row walks forward and would never
                // find a row that comes late. A repeated number is refused for the same reason.
                if (rowIndex >= kMaxRows || rowIndex <= lastRow_)
                    throw WorkbookError(Damaged(path_));
                lastRow_ = rowIndex;
                ReadRow(cells);
                // Marked once the row has been read to its end, so the next row starts with a full
                // budget.
                sheet_->mark();
                return true;
            }
        }
        // The reader is also "at end" after an error, so a broken sheet has to be told from a
        // finished one before false is returned.
        SheetFailed();
        return false;
    }

private:
    // Raises the error that ended the sheet's XML, if any.
    void SheetFailed() const {
        // Asked first, because running over the budget also leaves an XML error behind and would
        // otherwise be reported as damage.
        if (sheet_->overBudget())
            throw WorkbookError(TooLarge(path_));
        // The XML reader's own words are not for the clerk.
        if (xml_.hasError())
            throw WorkbookError(Damaged(path_));
    }

    // A missing member gives empty data if it is optional and an error if it is required; a member
    // that is there but cannot be read within the cap is an error in both cases.
    QByteArray Entry(const QString& name, bool required) {
        if (!zip_.contains(name)) {
            if (required)
                throw WorkbookError(CannotRead(path_));
            return {};
        }
        bool ok = false;
        QByteArray data = zip_.read(name, &ok, kMaxWholeMember);
        if (!ok)
            throw WorkbookError(Damaged(path_));
        return data;
    }

    QString SheetPath(const QString& path, int sheetIndex) {
        QStringList ids;
        QXmlStreamReader book(Entry(QStringLiteral("xl/workbook.xml"), true));
        while (!book.atEnd()) {
            book.readNext();
            if (!book.isStartElement())
                continue;
            if (book.name() == u"sheet") {
                // The attribute is matched by its local name, so the namespace prefix does not
                // matter, and "sheetId" on the same element is not mistaken for it.
                for (const QXmlStreamAttribute& a : book.attributes())
                    if (a.name() == u"id")
                        ids << a.value().toString();
            } else if (book.name() == u"workbookPr") {
                const QStringView v = book.attributes().value(QStringLiteral("date1904"));
                date1904_ = v == u"1" || v == u"true";
            }
        }
        // Sheets count from 0 in the order the workbook lists them, whatever their file names. The
        // message counts from 1, so index 2 is reported as sheet 3.
        if (sheetIndex < 0 || sheetIndex >= ids.size())
            throw WorkbookError(QStringLiteral("数据文件中没有第") + QString::number(sheetIndex + 1) +
                                QStringLiteral("个表:") + path);
        QXmlStreamReader rels(Entry(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship" &&
                rels.attributes().value(QStringLiteral("Id")) == ids.at(sheetIndex)) {
                // A target beginning with "/" is counted from the archive's root, any other from
                // "xl/": "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                const QString target = rels.attributes().value(QStringLiteral("Target")).toString();
                return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        }
        throw WorkbookError(CannotRead(path));
    }

    // The shared strings are streamed into one pool of characters with the end of each string,
    // so what they take is bounded by the member's cap whatever their number.
    void ReadSharedStrings() {
        const QString name = QStringLiteral("xl/sharedStrings.xml");
        // A workbook without text cells may lack this member, so its absence is no error.
        if (!zip_.contains(name))
            return;
        std::unique_ptr<QIODevice> member = zip_.openMember(name, kMaxSharedStrings);
        if (!member)
            throw WorkbookError(Damaged(path_));
        QXmlStreamReader xml(member.get());
        // "rPh" holds reading aids for a string, whose "t" elements must not be mixed into its
        // text. The "t" parts outside it, such as the runs of a formatted string, are joined.
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"rPh")
                    ++phonetic;
                else if (xml.name() == u"t" && phonetic == 0)
                    pool_ += xml.readElementText();
            } else if (xml.isEndElement()) {
                // Strings are closed here and not at "t", so an empty one still takes its index.
                // "ab", "" and "cde" give the pool "abcde" with ends 2, 2 and 5.
                if (xml.name() == u"si")
                    ends_.push_back(pool_.size());
                else if (xml.name() == u"rPh")
                    --phonetic;
            }
        }
        // Tested before the XML error, since a member cut off at its cap also ends in broken XML.
        if (core::ZipArchive::overCap(*member))
            throw WorkbookError(TooLarge(path_));
        if (xml.hasError())
            throw WorkbookError(Damaged(path_));
    }

    QString SharedString(int i) const {
        if (i < 0 || i >= static_cast<int>(ends_.size()))
            return {};
        // A string starts where the one before it ended: with ends 2, 2 and 5, string 2 runs from
        // 2 to 5. An index outside the list gives empty text.
        const qsizetype begin = i == 0 ? 0 : ends_[i - 1];
        return pool_.mid(begin, ends_[i] - begin);
    }

    void ReadStyles() {
        const QByteArray data = Entry(QStringLiteral("xl/styles.xml"), false);
        // Without styles the list stays empty and MakeCell treats every number as plain.
        if (data.isEmpty())
            return;
        QHash<int, QString> custom;
        QXmlStreamReader xml(data);
        // Other parts of the style sheet hold "xf" elements too, but a cell's style index counts
        // those inside "cellXfs" alone.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                // The format codes stand before "cellXfs" in a style sheet, so the table is filled
                // when the styles look into it.
                if (xml.name() == u"numFmt") {
                    custom.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                  xml.attributes().value(QStringLiteral("formatCode")).toString());
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == u"xf") {
                    const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
                    // A code the file defines itself goes before the built-in meaning of its
                    // number. A built-in format has no code text here and is named by its id, such
                    // as "#18".
                    if (custom.contains(id))
                        styles_.push_back({CustomShape(custom.value(id)), custom.value(id)});
                    else
                        styles_.push_back({BuiltInShape(id), QStringLiteral("#") + QString::number(id)});
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
    }

    // The 0-based column of a cell reference such as "B12"; a reference past column XFD or
    // row 1 048 576, or one that is no reference, marks a damaged file.
    int ColumnOf(QStringView ref) const {
        int column = 0;
        int i = 0;
        for (; i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z'; ++i) {
            // Letters count in base 26 from A = 1: "AB" is 1 * 26 + 2 = 28, returned as column 27.
            // The limit is tested inside the loop so that a long run of letters cannot overflow
            // the number.
            column = column * 26 + (ref[i].unicode() - u'A' + 1);
            if (column > kMaxColumns)
                throw WorkbookError(Damaged(path_));
        }
        bool ok = false;
        // What follows the letters must be a row number within range; it is not compared with the
        // row being read.
        const int row = ref.mid(i).toInt(&ok);
        if (column == 0 || !ok || row < 1 || row > kMaxRows)
            throw WorkbookError(Damaged(path_));
        return column - 1;
    }

    // The cells of the row whose start the reader stands on; a row the file breaks off in is
    // refused, never given half read.
    void ReadRow(std::vector<WorkbookCell>& cells) {
        cells.clear();
        int next = 0;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isEndElement() && xml_.name() == u"row")
                return;
            if (!xml_.isStartElement() || xml_.name() != u"c")
                continue;
            const QXmlStreamAttributes a = xml_.attributes();
            const QStringView ref = a.value(QStringLiteral("r"));
            // A cell without a reference stands right after the one before it.
            const int column = ref.isEmpty() ? next : ColumnOf(ref);
            // ColumnOf has already bounded a given reference; this catches cells without one that
            // run past the last column.
            if (column >= kMaxColumns)
                throw WorkbookError(Damaged(path_));
            const QString type = a.value(QStringLiteral("t")).toString();
            // A cell without a style attribute reads as 0, the first style in the list.
            const int style = a.value(QStringLiteral("s")).toInt();
            QString value;
            QString inline_;
            bool formula = false, hasValue = false;
            while (!xml_.atEnd()) {
                xml_.readNext();
                if (xml_.isEndElement() && xml_.name() == u"c")
                    break;
                if (!xml_.isStartElement())
                    continue;
                if (xml_.name() == u"v") {
                    value = xml_.readElementText();
                    hasValue = true;
                } else if (xml_.name() == u"t") {
                    // Inline text may come in several parts, which are joined.
                    inline_ += xml_.readElementText();
                } else if (xml_.name() == u"f") {
                    formula = true;
                }
            }
            // The file ended inside this cell, so the half-read cell is dropped and the error is
            // raised below the loop.
            if (xml_.atEnd())
                break;
            // Only grown, so cells out of order do not cut the row short. Columns left out stay
            // empty: a row with A and D has four cells.
            if (static_cast<int>(cells.size()) <= column)
                cells.resize(column + 1);
            cells[column] = MakeCell(type, style, value, inline_);
            // Marks a formula whose result was not stored in the file, which would otherwise look
            // like an empty cell. An inline string is left out because its text never stands in
            // "v".
            cells[column].formulaWithoutValue = formula && !hasValue && type != u"inlineStr";
            next = column + 1;
        }
        SheetFailed();
        // The row's end was never reached, so this is damage even if the reader reported no error
        // of its own.
        throw WorkbookError(Damaged(path_));
    }

    WorkbookCell MakeCell(const QString& type, int style, const QString& value,
                          const QString& inlineText) const {
        WorkbookCell cell;
        if (type == u"s") {
            cell.text = SharedString(value.toInt());
        } else if (type == u"inlineStr") {
            cell.text = inlineText;
        } else if (type == u"str" || type == u"e") {
            // A formula's text result and an error value such as "#N/A" are both kept as they are
            // written.
            cell.text = value;
        } else if (type == u"b") {
            cell.text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"d") {
            // The first ten characters are the date of an ISO text, so "2024-01-31T08:00:00" gives
            // 2024-01-31.
            const QDate d = QDate::fromString(value.left(10), Qt::ISODate);
            if (d.isValid())
                cell = DateCell(d);
            else
                cell.text = value;
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                cell.text = value;
                return cell;
            }
            // A style index the style sheet does not have falls back to a plain number instead of
            // failing.
            const StyleShape shape = style >= 0 && style < static_cast<int>(styles_.size())
                                         ? styles_[style]
                                         : StyleShape{NumberShape::Plain, {}};
            switch (shape.shape) {
            case NumberShape::Plain:
                cell.text = NumberText(number);
                break;
            case NumberShape::Percent:
                // Rounding to nine decimals removes the noise of the multiplication: 0.07 * 100 is
                // 7.000000000000001 in binary and would not read "7%".
                cell.text = NumberText(std::round(number * 100 * 1e9) / 1e9) + QStringLiteral("%");
                break;
            case NumberShape::Date:
                cell = DateCell(SerialDate(number, date1904_));
                break;
            case NumberShape::Unsupported:
                cell.text = NumberText(number);
                // The bare number is kept as text and the format is named beside it, so the caller
                // can tell that the sheet shows something else.
                cell.unsupportedFormat = shape.code;
                break;
            }
        }
        return cell;
    }

    struct StyleShape {
        NumberShape shape;
        QString code;
    };

    QString path_;
    core::ZipArchive zip_;
    std::unique_ptr<BudgetDevice> sheet_;
    QXmlStreamReader xml_;
    QString pool_;
    std::vector<qsizetype> ends_;
    // Indexed by a cell's style number, so its order is that of the "xf" elements.
    std::vector<StyleShape> styles_;
    bool date1904_ = false;
    // Starts at -1 so that a first row without a number becomes row 0.
    int lastRow_ = -1;
};

// --- .xls --------------------------------------------------------------------------------------

class XlsSource final : public Workbook::Source {
public:
    XlsSource(const QString& path, int sheetIndex) {
        if (freexl_open(QFile::encodeName(path).constData(), &handle_) != FREEXL_OK)
            throw WorkbookError(CannotRead(path));
        unsigned int sheets = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
            throw WorkbookError(CannotRead(path));
        if (sheetIndex < 0 || sheetIndex >= static_cast<int>(sheets))
            throw WorkbookError(QStringLiteral("数据文件中没有第") + QString::number(sheetIndex + 1) +
                                QStringLiteral("个表:") + path);
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheetIndex)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows_, &columns) != FREEXL_OK)
            throw WorkbookError(CannotRead(path));
        columns_ = columns;
    }
    ~XlsSource() override {
        if (handle_)
            freexl_close(handle_);
    }

    bool Next(int& rowIndex, std::vector<WorkbookCell>& cells) override {
        // Every row up to the sheet's height is given, blank ones included, unlike the .xlsx
        // source, which gives those the file holds.
        if (next_ >= rows_)
            return false;
        rowIndex = static_cast<int>(next_);
        // Starts the row at full width with empty cells, so nothing from an earlier row remains
        // and a cell that cannot be read stays empty.
        cells.assign(columns_, WorkbookCell{});
        for (unsigned short c = 0; c < columns_; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle_, next_, c, &v) != FREEXL_OK)
                continue;
            WorkbookCell& cell = cells[c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                cell.text = NumberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // The library gives dates as text; its first ten characters are the day and a time
                // after them is dropped. A text that is no valid date leaves the cell empty.
                const QDate d =
                    QDate::fromString(QString::fromLatin1(v.value.text_value).left(10), Qt::ISODate);
                if (d.isValid())
                    cell = DateCell(d);
                break;
            }
            case FREEXL_CELL_TIME:
                cell.text = QString::fromLatin1(v.value.text_value);
                // A time of day has no date to give, so its text is kept and marked as
                // unsupported, as the .xlsx source does with time formats.
                cell.unsupportedFormat = QStringLiteral("hh:mm:ss");
                break;
            default:
                break;
            }
        }
        ++next_;
        return true;
    }

private:
    const void* handle_ = nullptr;
    unsigned int rows_ = 0;
    unsigned int next_ = 0;
    unsigned short columns_ = 0;
};

} // namespace

// Constructor and destructor are defined here, where Source is a complete type, as the owning
// pointer needs that to delete it.
Workbook::Workbook() = default;
Workbook::~Workbook() = default;

void Workbook::Open(const QString& path, int sheetIndex) {
    // Closed first, so that after a failed Open no rows of the earlier workbook can be read.
    Close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(CannotRead(path));
    // The content decides which source is used, not the file's extension, so a renamed workbook
    // still opens.
    const QByteArray magic = f.read(8);
    f.close();
    if (magic.startsWith("PK\x03\x04"))
        source_ = std::make_unique<XlsxSource>(path, sheetIndex);
    else if (magic.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        source_ = std::make_unique<XlsSource>(path, sheetIndex);
    else
        throw WorkbookError(QStringLiteral("数据文件不是Excel工作簿(.xls或.xlsx):") + path);
}

void Workbook::Close() {
    source_.reset();
    row_.clear();
    rowIndex_ = -1;
}

// The returned row is the workbook's own buffer and is overwritten by the next Row or Close, so
// callers copy what they want to keep.
const std::vector<WorkbookCell>& Workbook::Row(int rowIndex) {
    // Cleared first, so a row the sheet leaves out, or one past its end, comes back empty.
    row_.clear();
    rowIndex_ = rowIndex;
    if (!source_)
        return row_;
    Source& s = *source_;
    // If the sheet holds rows 0 and 4, asking for 2 reads row 4, keeps it pending and returns an
    // empty row; asking for 4 then takes it without reading on.
    while (!s.exhausted && s.pendingIndex < rowIndex) {
        if (!s.Next(s.pendingIndex, s.pending))
            s.exhausted = true;
    }
    // The cells are moved out, so a row can be taken once: asking for it again, or for an earlier
    // one, gives an empty row.
    if (!s.exhausted && s.pendingIndex == rowIndex)
        row_ = std::move(s.pending), s.pending.clear();
    return row_;
}

bool Workbook::AtEnd() const {
    // Becomes true when a row beyond the last one has been asked for, so it is still false right
    // after the last row was taken.
    return !source_ || source_->exhausted;
}

const WorkbookCell& Workbook::Cell(int column) const {
    // Rows end at their last stored cell, so a column past that is normal and reads as an empty
    // cell.
    if (column < 0 || column >= static_cast<int>(row_.size()))
        return kEmptyCell;
    return row_[column];
}

} // namespace retail
