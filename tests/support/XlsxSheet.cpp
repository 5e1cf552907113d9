/*
 * Turns a workbook's zipped XML into cells and column widths that tests can look up. The shared
 * strings and the styles are read before the sheet, because a cell holds only indexes into them
 * and is resolved as soon as it is met. Each pass streams its entry once.
 */
#include "support/XlsxSheet.h"

#include "core/ZipArchive.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

namespace test {

namespace {

// "B12" -> (11, 1)
QPair<int, int> position(const QString& ref) {
    // Letters count in base 26 with A as 1, so "AB12" gives 1 * 26 + 2 = 28 and returns (11, 27).
    int column = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        column = column * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, column - 1};
}

} // namespace

// Gaps count too: cells in rows 0 and 4 alone give 5, and no cells give 0.
int XlsxSheet::rowCount() const {
    int rows = 0;
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
        rows = std::max(rows, it.key().first + 1);
    return rows;
}

XlsxSheet ReadXlsxSheet(const QString& path) {
    XlsxSheet sheet;
    const core::ZipArchive zip(path);
    if (!zip.isOpen())
        return sheet;
    auto entry = [&](const QString& name) { return zip.read(name); };

    QStringList shared;
    QXmlStreamReader s(entry(QStringLiteral("xl/sharedStrings.xml")));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"si")
            shared << s.readElementText(QXmlStreamReader::IncludeChildElements);

    // Styles: the number format of each cell style.
    QMap<int, QString> formats{{2, QStringLiteral("0.00")}};
    // The position in this list is the style index a cell refers to, so every xf in cellXfs must
    // be added in file order.
    QList<int> styleFormats;
    QXmlStreamReader st(entry(QStringLiteral("xl/styles.xml")));
    // xf elements also occur in cellStyleXfs; taking those in would shift the indexes.
    bool inCellXfs = false;
    while (!st.atEnd()) {
        const auto token = st.readNext();
        if (token == QXmlStreamReader::StartElement && st.name() == u"numFmt")
            formats[st.attributes().value(QStringLiteral("numFmtId")).toInt()] =
                st.attributes().value(QStringLiteral("formatCode")).toString();
        if (token == QXmlStreamReader::StartElement && st.name() == u"cellXfs")
            inCellXfs = true;
        if (token == QXmlStreamReader::EndElement && st.name() == u"cellXfs")
            inCellXfs = false;
        if (token == QXmlStreamReader::StartElement && inCellXfs && st.name() == u"xf")
            styleFormats << st.attributes().value(QStringLiteral("numFmtId")).toInt();
    }

    QXmlStreamReader x(entry(QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"col") {
            const int min = x.attributes().value(QStringLiteral("min")).toInt(),
                      max = x.attributes().value(QStringLiteral("max")).toInt();
            // One col element covers a range counted from 1: min 2 and max 4 set widths 1 to 3.
            for (int c = min; c <= max; ++c)
                sheet.widths[c - 1] = x.attributes().value(QStringLiteral("width")).toDouble();
        } else if (x.name() == u"c") {
            const auto pos = position(x.attributes().value(QStringLiteral("r")).toString());
            const QString type = x.attributes().value(QStringLiteral("t")).toString();
            const int style = x.attributes().value(QStringLiteral("s")).toInt();
            XlsxSheet::Cell cell;
            // Style index to format id to code: an id of 2 gives "0.00", an id without an entry
            // gives an empty string.
            cell.numberFormat = formats.value(styleFormats.value(style));
            // A cell without v or is keeps its empty text and is no number, but is still stored.
            while (!(x.isEndElement() && x.name() == u"c") && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && (x.name() == u"v" || x.name() == u"is")) {
                    const QString value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    cell.number = type.isEmpty() || type == u"n";
                    cell.text = type == u"s" ? shared.value(value.toInt()) : value;
                }
            }
            sheet.cells[pos] = cell;
        }
    }
    return sheet;
}

} // namespace test
