/*
 * Lays out a banded report in millimetres and then draws it, in two separate passes. The caller
 * fills bands, rows and page settings, then calls prepare, which turns them into placed bands page
 * by page; paint draws those pages without deciding any page break. Both passes size items through
 * itemWidth, itemLines and itemHeight at the report's own dpi, so line breaks found in layout hold
 * on the device. Placed bands share their items with the report, so prepare must run again after
 * rows, items or page settings change.
 */
#include "printing/BandReport.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace printing {

namespace {

constexpr double kMmPerInch = 25.4;

// A paint device of the given resolution, so that QFontMetricsF measures as the printer draws.
const QPaintDevice* MeasureDevice(double dpi) {
    // One tiny image per rounded resolution is kept until the program ends, so the returned
    // pointer stays valid and repeated measuring creates nothing new.
    static QHash<int, QImage*> devices;
    const int key = int(std::lround(dpi));
    auto it = devices.find(key);
    if (it == devices.end()) {
        auto* image = new QImage(1, 1, QImage::Format_RGB32);
        // Images take their resolution in dots per metre: 1200 dpi gives 1200 / 0.0254, rounded to
        // 47244.
        const int dpm = int(std::lround(dpi / 0.0254));
        image->setDotsPerMeterX(dpm);
        image->setDotsPerMeterY(dpm);
        it = devices.insert(key, image);
    }
    return *it;
}

double PxToMm(double px, double dpi) {
    return px * kMmPerInch / dpi;
}
double MmToPx(double mm, double dpi) {
    return mm * dpi / kMmPerInch;
}

// Breaks one word that is wider than the width between characters (grapheme clusters).
QStringList BreakWord(const QString& word, const QFontMetricsF& fm, double widthPx) {
    // Greedy cut: the piece grows cluster by cluster and is cut at the last boundary that still
    // fitted. Five characters of 10 px in a width of 25 px give pieces of two, two and one.
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    int start = 0;
    int lastFit = 0;
    int pos = finder.toNextBoundary();
    while (pos != -1) {
        const double w = fm.horizontalAdvance(word.mid(start, pos - start));
        // Without the second condition a single cluster wider than the width would be cut to
        // nothing again and again; as it stands it is accepted whole and gets a line of its own.
        if (w > widthPx && lastFit > start) {
            out << word.mid(start, lastFit - start);
            start = lastFit;
            continue; // measure the same boundary again from the new start
        }
        lastFit = pos;
        pos = finder.toNextBoundary();
    }
    // The rest after the last cut is never empty for a non-empty word, so the caller can rely on
    // at least one piece.
    if (start < word.size())
        out << word.mid(start);
    return out;
}

} // namespace

PaperChoice PaperByName(const QString& name) {
    struct Paper {
        const char16_t* name;
        QPageSize::PageSizeId id;
        bool printerToo;
    };
    static const Paper papers[] = {
        {u"默认", QPageSize::A4, true},
        {u"A4", QPageSize::A4, true},
        {u"A4Small", QPageSize::A4, true},
        {u"Legal", QPageSize::Legal, true},
        {u"Letter", QPageSize::Letter, true},
        {u"LetterSmall", QPageSize::Letter, true},
        {u"Tabloid", QPageSize::Tabloid, true},
        {u"Ledger", QPageSize::Ledger, true},
        {u"Statement", QPageSize::Statement, true},
        {u"Executive", QPageSize::Executive, true},
        {u"A3", QPageSize::A3, true},
        {u"A5", QPageSize::A5, true},
        {u"B4", QPageSize::JisB4, true},
        {u"B5", QPageSize::JisB5, false},
        {u"Folio", QPageSize::Folio, false},
        {u"Quarto", QPageSize::Quarto, false},
        {u"qr10X14", QPageSize::Imperial10x14, false},
        {u"qr11X17", QPageSize::Tabloid, false},
        {u"Note", QPageSize::Note, false},
        {u"Env9", QPageSize::Envelope9, false},
        {u"Env10", QPageSize::Envelope10, true},
        {u"Env11", QPageSize::Envelope11, true},
        {u"Env12", QPageSize::Envelope12, true},
        {u"Env14", QPageSize::Envelope14, true},
        {u"CSheet", QPageSize::AnsiC, false},
        {u"DSheet", QPageSize::AnsiD, false},
        {u"ESheet", QPageSize::AnsiE, false},
    };
    // A4 is only the size to start from here; the custom flag tells the caller that the name
    // stands for no fixed sheet.
    if (name == u"自定义")
        return {QPageSize(QPageSize::A4), true, true};
    for (const Paper& p : papers)
        if (name == QStringView(p.name))
            return {QPageSize(p.id), false, p.printerToo};
    // Same sheet as 默认, but with printerToo false, so an unknown name does not set the printer's
    // paper.
    return {QPageSize(QPageSize::A4), false, false};
}

double TextLineHeightMm(const QFont& font, double dpi) {
    // The height is ascent plus descent without leading, and itemHeight and paint both stack lines
    // at exactly this distance.
    const QFontMetricsF fm(font, MeasureDevice(dpi));
    return PxToMm(fm.height(), dpi);
}

double TextWidthMm(const QString& text, const QFont& font, double dpi) {
    const QFontMetricsF fm(font, MeasureDevice(dpi));
    return PxToMm(fm.horizontalAdvance(text), dpi);
}

QStringList WrapTextToWidth(const QString& text, const QFont& font, double widthMm, double dpi) {
    const QFontMetricsF fm(font, MeasureDevice(dpi));
    const double widthPx = MmToPx(widthMm, dpi) + 0.5; // a hair of slack against rounding
    QStringList lines;
    // Empty paragraphs are kept, so blank lines survive and an empty text still counts as one
    // line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // A width of zero or less turns wrapping off. A paragraph that fits is taken unchanged,
        // repeated spaces included; one that must be wrapped is rebuilt with single spaces.
        if (widthMm <= 0 || fm.horizontalAdvance(paragraph) <= widthPx) {
            lines << paragraph;
            continue;
        }
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= widthPx) {
                line = candidate;
                continue;
            }
            // The word does not fit behind the current line, so that line is finished before the
            // word is tried alone.
            if (!line.isEmpty())
                lines << line;
            line.clear();
            if (fm.horizontalAdvance(word) <= widthPx) {
                line = word;
                continue;
            }
            // The last piece stays open as the current line, so the following words can still join
            // it; the pieces before it are full lines.
            QStringList pieces = BreakWord(word, fm, widthPx);
            line = pieces.takeLast();
            lines << pieces;
        }
        lines << line;
    }
    return lines;
}

BandReport::BandReport(double dpi) : dpi_(dpi) {
    const BandKind kinds[] = {BandKind::Title, BandKind::ColumnHeader, BandKind::Detail, BandKind::PageFooter,
                              BandKind::Summary};
    // The enum value is the index into the array. The kind must be set because a band starts as
    // Detail, which bandHeightFor treats differently from the others.
    for (BandKind k : kinds)
        bands_[int(k)].kind = k;
}

void BandReport::setMargins(double left, double top, double right, double bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void BandReport::setColumns(int count, double space) {
    // A count below one becomes one and a negative gap becomes zero, so neighbouring columns are
    // never pulled into each other.
    columns_ = std::max(1, count);
    columnSpace_ = std::max(0.0, space);
}

QSizeF BandReport::paperSizeMm() const {
    QSizeF s = pageSize_.size(QPageSize::Millimeter);
    // Turns the sheet as QPageLayout does for the device: A4 of 210 × 297 becomes 297 × 210.
    if (orientation_ == QPageLayout::Landscape)
        s.transpose();
    return s;
}

double BandReport::usableWidth() const {
    return paperSizeMm().width() - left_ - right_;
}

QPageLayout BandReport::pageLayout() const {
    // The report places everything itself from the paper's edge, so the device gets no margins.
    return QPageLayout(pageSize_, orientation_, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

ReportBand& BandReport::band(BandKind kind) {
    return bands_[int(kind)];
}
const ReportBand& BandReport::band(BandKind kind) const {
    return bands_[int(kind)];
}

// Returns the first match in band order, or null. The item is shared, not copied: a change made
// through the pointer also shows on pages already laid out.
ReportItemPtr BandReport::find(const QString& name) const {
    for (const ReportBand& b : bands_)
        for (const ReportItemPtr& item : b.items)
            if (item->name == name)
                return item;
    return nullptr;
}

QString BandReport::itemText(const ReportItem& item, int row, int page) const {
    switch (item.kind) {
    case ReportItem::Kind::Label:
        return item.text;
    case ReportItem::Kind::DataField:
        // Without a table the field is empty. Bands other than detail ask with row -1.
        return rows_ ? rows_->text(row, item.field) : QString();
    case ReportItem::Kind::PageNumber:
        return page > 0 ? QString::number(page) : QStringLiteral("0");
    case ReportItem::Kind::Line:
        break;
    }
    return {};
}

double BandReport::itemWidth(const ReportItem& item, double bandWidth) const {
    if (item.kind == ReportItem::Kind::DataField && item.width <= 0)
        return std::max(1.0, bandWidth - item.left); // a field sized to its text takes the rest of the band
    if (item.kind != ReportItem::Kind::Label || !item.autoSize)
        return item.width;
    // A centred label may use the whole band because its left is ignored; otherwise only the space
    // right of its left remains, at least 1 mm so that wrapping stays on.
    const double avail = item.alignToBand ? bandWidth : std::max(1.0, bandWidth - item.left);
    double w = 0;
    // The widest wrapped line is the width, so paint centres the text as it really breaks and not
    // the space it was allowed.
    for (const QString& line : WrapTextToWidth(item.text, item.font, avail, dpi_))
        w = std::max(w, TextWidthMm(line, item.font, dpi_));
    return w;
}

QStringList BandReport::itemLines(const ReportItem& item, int row, double bandWidth) const {
    // The fixed page 1 matters only for page numbers, and paint fetches those through itemText
    // with the real page.
    const QString text = itemText(item, row, 1);
    if (item.kind == ReportItem::Kind::Label && item.autoSize) {
        const double avail = item.alignToBand ? bandWidth : std::max(1.0, bandWidth - item.left);
        return WrapTextToWidth(text, item.font, avail, dpi_);
    }
    return WrapTextToWidth(text, item.font, itemWidth(item, bandWidth), dpi_);
}

double BandReport::itemHeight(const ReportItem& item, int row, double bandWidth) const {
    if (item.kind == ReportItem::Kind::Line || item.kind == ReportItem::Kind::PageNumber)
        return item.height;
    if (item.kind == ReportItem::Kind::Label && item.autoSize)
        return itemLines(item, row, bandWidth).size() * TextLineHeightMm(item.font, dpi_);
    // A stretching field never shrinks below its designed height; one that does not stretch keeps
    // that height, and paint leaves out the lines beyond it.
    if (item.kind == ReportItem::Kind::DataField && item.stretch)
        return std::max(item.height,
                        itemLines(item, row, bandWidth).size() * TextLineHeightMm(item.font, dpi_));
    return item.height;
}

double BandReport::bandHeightFor(const ReportBand& band, const std::vector<ReportItemPtr>& items, int row,
                                 double width) const {
    // A band keeps its designed height; items that grow (stretching fields, labels placed below
    // the design) push its bottom down.
    double h = band.height;
    double grow = 0;
    for (const ReportItemPtr& item : items) {
        const double ih = itemHeight(*item, row, width);
        // Growth is the largest single excess, not a sum, and is added to the band, so the space
        // designed below the field remains. A 5 mm field needing 12 mm in a 10 mm band makes the
        // band 17 mm.
        if (item->kind == ReportItem::Kind::DataField && item->stretch)
            grow = std::max(grow, ih - item->height);
        else if (band.kind != BandKind::Detail)
            h = std::max(h, item->top + ih);
    }
    return h + grow;
}

int BandReport::prepare() {
    // Starting from no pages lets the same report be laid out repeatedly.
    pages_.clear();
    const QSizeF paper = paperSizeMm();
    const double contentTop = top_;
    const double contentBottom = paper.height() - bottom_;
    const double fullWidth = usableWidth();
    // The gaps between columns come off first: 200 mm with three columns and 4 mm gaps gives (200
    // - 8) / 3 = 64 mm each.
    const double colWidth = columns_ > 1 ? (fullWidth - columnSpace_ * (columns_ - 1)) / columns_ : fullWidth;

    const ReportBand& title = band(BandKind::Title);
    const ReportBand& header = band(BandKind::ColumnHeader);
    const ReportBand& detail = band(BandKind::Detail);
    const ReportBand& footer = band(BandKind::PageFooter);
    const ReportBand& summary = band(BandKind::Summary);

    // Once set, this stays set for the rest of the layout, and later pages get no footer of their
    // own.
    bool merged = false;
    double y = 0, colTop = 0;
    int column = 0;
    // Evaluated anew at each test because startPage may set merged, which frees the footer's
    // space.
    auto footerHeight = [&] { return merged ? 0.0 : footer.height; };
    auto place = [&](const ReportBand& b, const std::vector<ReportItemPtr>& items, int row, double x,
                     double width, double h) {
        pages_.back().bands.push_back({b.kind, row, left_ + x, y, width, h, items});
        y += h;
    };
    auto startPage = [&] {
        // The footer of the page being left must be placed before the new page is asked about,
        // since merged still describes the old page here.
        if (!pages_.empty() && !merged)
            pages_.back().bands.push_back({BandKind::PageFooter, -1, left_, contentBottom - footer.height,
                                           fullWidth, footer.height, footer.items});
        pages_.emplace_back();
        const int pageNo = int(pages_.size());
        if (!merged && FooterIntoSummary && FooterIntoSummary(pageNo))
            merged = true;
        y = contentTop;
        if (pageNo == 1 && (title.height > 0 || !title.items.empty()))
            place(title, title.items, -1, 0, fullWidth, bandHeightFor(title, title.items, -1, fullWidth));
        if (!header.items.empty() || header.height > 0)
            place(header, header.items, -1, 0, fullWidth, bandHeightFor(header, header.items, -1, fullWidth));
        // Marks the top of the free area; y above this value means that something already stands
        // on the page.
        colTop = y;
        column = 0;
    };

    startPage();
    const int rowCount = rows_ ? rows_->rowCount() : 0;
    // Several columns fill across, like a sheet of address labels: one row of labels, then the next.
    double rowHeight = 0;
    for (int r = 0; r < rowCount; ++r) {
        const double h = bandHeightFor(detail, detail.items, r, colWidth);
        // A break is tested only in the first column, so a row of labels is not split between
        // pages. On a page still empty the row is placed even if it is too high, since a new page
        // would give it no more room.
        if (column == 0 && y + h > contentBottom - footerHeight() && y > colTop)
            startPage();
        const double rowTop = y;
        place(detail, detail.items, r, column * (colWidth + columnSpace_), colWidth, h);
        rowHeight = std::max(rowHeight, h);
        // The last row closes its line even when columns remain free, so the summary starts below
        // it and not beside it.
        if (++column < columns_ && r + 1 < rowCount) {
            y = rowTop; // the next label stands beside this one
        } else {
            // The next line starts below the tallest label of this one.
            y = rowTop + rowHeight;
            column = 0;
            rowHeight = 0;
        }
    }
    auto summaryItems = [&] {
        std::vector<ReportItemPtr> items = summary.items;
        // The footer's items keep their own tops, now counted from the top of the summary.
        if (merged)
            items.insert(items.end(), footer.items.begin(), footer.items.end());
        return items;
    };
    auto summaryHeight = [&] {
        ReportBand b = summary;
        // Both sets of items share one band, so it takes the larger of the two designed heights.
        if (merged)
            b.height = std::max(summary.height, footer.height);
        return bandHeightFor(b, summaryItems(), -1, fullWidth);
    };
    // startPage may merge the footer at this very point, so items and height are worked out again
    // for the placing below.
    if (y + summaryHeight() > contentBottom - footerHeight() && y > colTop)
        startPage();
    place(summary, summaryItems(), -1, 0, fullWidth, summaryHeight());
    // startPage closes only the pages before a new one, so the last page gets its footer here.
    if (!merged)
        pages_.back().bands.push_back({BandKind::PageFooter, -1, left_, contentBottom - footer.height,
                                       fullWidth, footer.height, footer.items});
    return int(pages_.size());
}

void BandReport::paint(QPainter& painter, QPagedPaintDevice& device) const {
    // Positions are converted with the device's resolution, while line breaks and line heights
    // come from the report's dpi, so a coarse preview breaks texts where the layout did.
    const double dpi = device.logicalDpiY();
    auto px = [&](double mm) { return MmToPx(mm, dpi); };
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (p > 0)
            device.newPage();
        const int pageNo = int(p) + 1;
        for (const PlacedBand& placed : pages_[p].bands) {
            for (const ReportItemPtr& itemPtr : placed.items) {
                const ReportItem& item = *itemPtr;
                const double w = itemWidth(item, placed.width);
                double left = item.left;
                if (item.alignToBand)
                    left = (placed.width - w) / 2;
                const double x = placed.x + left;
                const double y = placed.y + item.top;
                if (item.kind == ReportItem::Kind::Line) {
                    if (w <= 0)
                        continue;
                    // At least one pixel, or thin rules would vanish on a coarse device: 0.1 mm at
                    // 96 dpi is only 0.38 px.
                    const double h = std::max(px(item.height), 1.0);
                    painter.fillRect(QRectF(px(x), px(y), px(w), h), Qt::black);
                    continue;
                }
                // Tying the font to the device makes its point size resolve at that device's
                // resolution.
                const QFont font(item.font, &device);
                painter.setFont(font);
                painter.setPen(Qt::black);
                QStringList lines;
                if (item.kind == ReportItem::Kind::PageNumber)
                    lines << itemText(item, placed.row, pageNo);
                else
                    lines = itemLines(item, placed.row, placed.width);
                const double lineH = TextLineHeightMm(item.font, dpi_);
                const double maxH = itemHeight(item, placed.row, placed.width);
                // Only the horizontal part is used; lines are stacked from the item's top.
                Qt::Alignment align = item.alignment & Qt::AlignHorizontal_Mask;
                for (int i = 0; i < lines.size(); ++i) {
                    // The first line is drawn even if it is higher than the item, and 0.01 mm
                    // absorbs rounding. With 4 mm lines in a 10 mm field two lines print, as the
                    // third would need 12 mm.
                    if (i > 0 && (i + 1) * lineH > maxH + 0.01)
                        break; // a field that does not stretch shows what fits
                    // Not clipping keeps the ends of letters when the device measures a text
                    // slightly wider than the layout did.
                    painter.drawText(QRectF(px(x), px(y + i * lineH), px(std::max(w, 0.1)), px(lineH)),
                                     int(align | Qt::AlignTop | Qt::TextDontClip), lines[i]);
                }
            }
        }
    }
}

} // namespace printing
