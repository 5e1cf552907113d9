#pragma once

#include "printing/PrintTable.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace printing {

// A small band report: title (once), column header (each page), detail (one per row), page
// footer (each page, at its bottom) and summary (once, after the last row). Every length is in
// millimetres from the band's top-left corner; texts are measured with QFontMetricsF at the
// resolution of the device the report is laid out for, so what the builder measures is what the
// printer draws.
enum class BandKind { Title, ColumnHeader, Detail, PageFooter, Summary };

struct ReportItem {
    enum class Kind { Label, DataField, Line, PageNumber };
    Kind kind = Kind::Label;
    QString name;  // component name, for the fixed components the builder moves about
    QString text;  // label text
    QString field; // data field of the printed rows
    double top = 0, left = 0, width = 0, height = 0;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool alignToBand = false; // centred on the band's width
    bool autoSize = false;    // the size follows the text (wrapped at the band's right edge)
    bool stretch = false;     // a data field that grows downwards to show all its lines
};
using ReportItemPtr = std::shared_ptr<ReportItem>;

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 0;
    std::vector<ReportItemPtr> items;
};

// Where one band instance landed on the paper.
struct PlacedBand {
    BandKind kind;
    int row = -1; // detail row, else -1
    double x = 0; // left of the band from the paper's left edge
    double y = 0; // top of the band from the paper's top edge
    double width = 0;
    double height = 0;
    std::vector<ReportItemPtr> items; // the items as they stood when the band was placed
};
struct LaidOutPage {
    std::vector<PlacedBand> bands;
};

// Maps the paper names of the print window to paper sizes; an unknown name (also one typed in
// another case) gives the printer's default, which is A4 here. "printerToo" tells whether the
// name also sets the printer's paper.
struct PaperChoice {
    QPageSize size;
    bool custom = false;
    bool printerToo = false;
};
PaperChoice PaperByName(const QString& name);

// Text lines of a text broken to a width: at spaces first; a word wider than the width breaks
// between characters, never inside one.
QStringList WrapTextToWidth(const QString& text, const QFont& font, double widthMm, double dpi);
double TextLineHeightMm(const QFont& font, double dpi);
double TextWidthMm(const QString& text, const QFont& font, double dpi);

class BandReport {
public:
    explicit BandReport(double dpi = 1200);

    double dpi() const { return dpi_; }
    void setDpi(double dpi) { dpi_ = dpi; }

    // --- page ---
    void setPageSize(const QPageSize& size) { pageSize_ = size; }
    const QPageSize& pageSize() const { return pageSize_; }
    void setOrientation(QPageLayout::Orientation o) { orientation_ = o; }
    QPageLayout::Orientation orientation() const { return orientation_; }
    void setMargins(double left, double top, double right, double bottom);
    double leftMargin() const { return left_; }
    double topMargin() const { return top_; }
    double rightMargin() const { return right_; }
    double bottomMargin() const { return bottom_; }
    void setColumns(int count, double space);
    int columns() const { return columns_; }
    double columnSpace() const { return columnSpace_; }
    QSizeF paperSizeMm() const; // as oriented
    double usableWidth() const; // paper width less the side margins
    QPageLayout pageLayout() const;

    ReportBand& band(BandKind kind);
    const ReportBand& band(BandKind kind) const;
    ReportItemPtr find(const QString& name) const;

    void setRows(const PrintTable* rows) { rows_ = rows; }
    const PrintTable* rows() const { return rows_; }

    // Size of an item as it prints: labels sized to their text, fields grown when stretching.
    double itemHeight(const ReportItem& item, int row, double bandWidth) const;
    double itemWidth(const ReportItem& item, double bandWidth) const;
    QStringList itemLines(const ReportItem& item, int row, double bandWidth) const;

    // Asked when a page starts: true moves the page footer's items into the summary for the
    // rest of the layout (the last page of an order, so the sign line follows its last row).
    std::function<bool(int page)> FooterIntoSummary;
    // Told after the pages went to a printer or file, never after a preview.
    std::function<void()> AfterPrint;

    // Lays out every page; returns the page count.
    int prepare();
    const std::vector<LaidOutPage>& pages() const { return pages_; }
    // Draws the laid-out pages on a printer, PDF writer or preview. The caller has begun the
    // painter on the device; pages after the first are started here.
    void paint(QPainter& painter, QPagedPaintDevice& device) const;
    // The text that the given placed item draws.
    QString itemText(const ReportItem& item, int row, int page) const;

private:
    double bandHeightFor(const ReportBand& band, const std::vector<ReportItemPtr>& items, int row,
                         double width) const;

    double dpi_;
    QPageSize pageSize_{QPageSize::A4};
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    double left_ = 5, top_ = 10, right_ = 5, bottom_ = 10;
    int columns_ = 1;
    double columnSpace_ = 0;
    ReportBand bands_[5];
    const PrintTable* rows_ = nullptr;
    std::vector<LaidOutPage> pages_;
};

} // namespace printing
