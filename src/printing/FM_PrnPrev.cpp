/*
 * Builds one printout as a band report and sends it to a PDF file, a printer or an on-screen
 * preview. Page builders first set paper, margins, order data and page count, then add labels and
 * column captions to the bands of QuickRep1, and call Prepare before anything is drawn. Every
 * output goes through Render, which paints the prepared pages and, for a real print, calls the
 * report's AfterPrint hook. That hook leads to the order's print counter in the database when the
 * pages belong to an order.
 */
#include "printing/FM_PrnPrev.h"
#include "ui/GuardedConnect.h"

#include "core/WQdata.h"
#include "printing/PrintFonts.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

namespace printing {

namespace {

// Only the size is set; the font's other properties stay at the defaults of FontChoice. The size
// travels as text, so 11 becomes "11".
QFont DesignFont(double points) {
    FontChoice choice;
    choice.size = QString::number(points);
    return PrintFont(choice);
}

// Positions and sizes are millimetres within the band. The label gets no text here; the
// constructor sets it only for QRL_JXMark, the others take theirs through the member pointers.
ReportItemPtr MakeLabel(const QString& name, double top, double left, double width, double height,
                        double points, Qt::Alignment align) {
    auto item = std::make_shared<ReportItem>();
    item->kind = ReportItem::Kind::Label;
    item->name = name;
    item->top = top;
    item->left = left;
    item->width = width;
    item->height = height;
    item->font = DesignFont(points);
    item->alignment = align;
    item->autoSize = true;
    return item;
}

} // namespace

TFM_PrnPrev::TFM_PrnPrev(double dpi, QObject* parent) : QObject(parent), QuickRep1(dpi) {
    setObjectName(QStringLiteral("FM_PrnPrev"));
    // The margin members already hold their in-class defaults at this point, so the report starts
    // with the same margins as the fields.
    QuickRep1.setMargins(Ii_LeftMargin, Ii_TopMargin, Ii_RightMargin, Ii_BottomMargin);
    QuickRep1.band(BandKind::Title).height = 10.58;
    QuickRep1.band(BandKind::ColumnHeader).height = 8.04;
    QuickRep1.band(BandKind::Detail).height = 6.99;
    QuickRep1.band(BandKind::PageFooter).height = 12.70;
    QuickRep1.band(BandKind::Summary).height = 15.66;

    // The page number is right-aligned in a box of fixed width, so it grows to the left and its
    // end stays put: 165.95 + 19.26 = 185.21 mm, about 1 mm before QRL_PageCount at 186.27.
    // Automatic sizing is therefore switched off for it.
    QRExpr1 = MakeLabel(QStringLiteral("QRExpr1"), 7.41, 165.95, 19.26, 4.23, 11, Qt::AlignRight);
    QRExpr1->kind = ReportItem::Kind::PageNumber;
    QRExpr1->autoSize = false;
    QRL_PageCount = MakeLabel(QStringLiteral("QRL_PageCount"), 7.41, 186.27, 2.12, 4.23, 11, Qt::AlignLeft);
    QRL_PageFoot = MakeLabel(QStringLiteral("QRL_PageFoot"), 1.69, 9.31, 23.07, 3.81, 10, Qt::AlignLeft);
    QRL_TailMemo = MakeLabel(QStringLiteral("QRL_TailMemo"), 7.41, 88.48, 23.07, 3.81, 10, Qt::AlignHCenter);
    QRL_TailMemo->alignToBand = true;
    QRS_FootLine = std::make_shared<ReportItem>();
    QRS_FootLine->kind = ReportItem::Kind::Line;
    QRS_FootLine->name = QStringLiteral("QRS_FootLine");
    QRS_FootLine->left = 1.85;
    QRS_FootLine->width = 196.06;
    QRS_FootLine->height = 0.26;
    auto& footer = QuickRep1.band(BandKind::PageFooter).items;
    // The band and the members share the same items, so a text or font set later through a member
    // pointer shows up in the printed footer.
    footer = {QRExpr1, QRL_PageCount, QRL_PageFoot, QRL_TailMemo, QRS_FootLine};

    QRL_JXMark = MakeLabel(QStringLiteral("QRL_JXMark"), 11.43, 0.64, 0, 3, 8, Qt::AlignLeft);
    QRL_JXMark->text = QStringLiteral("Corvex软件:");
    QuickRep1.band(BandKind::Summary).items.push_back(QRL_JXMark);

    // QuickRep1StartPage: the last page of a longer printout takes the footer right under its
    // last row, unless the footer keeps its place at the bottom.
    QuickRep1.FooterIntoSummary = [this](int page) {
        // With three pages only page 3 returns true; a single page returns false, as does every
        // page when the footer is fixed. The members are read when the report asks, so
        // FMP_SetPageCount may come after construction but must precede that question.
        return !iB_FootFixPos && iI_PageCount > 1 && page == iI_PageCount;
    };
    // Both hooks capture this, which is sound because the report is a member and cannot outlive
    // the object.
    QuickRep1.AfterPrint = [this] { QuickRep1AfterPrint(); };
}

TFM_PrnPrev::~TFM_PrnPrev() = default;

// The label is measured before it joins a band, so the height is returned, and stored in the item,
// even when Ps_BandPos names no band. Callers can use it to place the next line below this one.
double TFM_PrnPrev::FMF_AddLabel(double Pf_Top, double Pf_Left, const QFont& font, const QString& Ps_Item,
                                 const QString& Ps_Pos, const QString& Ps_BandPos, ReportItemPtr* added) {
    auto item = std::make_shared<ReportItem>();
    item->kind = ReportItem::Kind::Label;
    item->text = Ps_Item;
    item->font = font;
    item->autoSize = true;
    item->top = Pf_Top;
    item->alignment = Qt::AlignLeft;
    if (Ps_Pos == u"0")
        item->left = Pf_Left;
    else if (Ps_Pos == u"1")
        item->alignToBand = true;
    // The caller shares the item rather than getting a copy, so it also sees the height set below.
    if (added)
        *added = item;
    const double height = QuickRep1.itemHeight(*item, -1, QuickRep1.usableWidth());
    item->height = height;
    if (Ps_BandPos == u"0")
        QuickRep1.band(BandKind::Title).items.push_back(item);
    else if (Ps_BandPos == u"1")
        QuickRep1.band(BandKind::PageFooter).items.push_back(item);
    else if (Ps_BandPos == u"2")
        QuickRep1.band(BandKind::Summary).items.push_back(item);
    return height;
}

// Returns the caption's height in millimetres, which grows with the wrapping: a caption that
// breaks into two lines takes twice the line height of its font. Captions can thus differ in
// height within one header row.
double TFM_PrnPrev::FMF_AddColumnName(double Pf_Top, double Pf_Left, double Pf_Width, const QFont& font,
                                      const QString& Ps_Item) {
    auto item = std::make_shared<ReportItem>();
    item->top = Pf_Top;
    item->left = Pf_Left;
    item->width = Pf_Width;
    item->font = font;
    const QString trimmed = Ps_Item.trimmed();
    // Only a number column at the very left edge is left-aligned; the same caption further right
    // is centred. Blanks around the caption are ignored for this test but kept in the printed
    // text.
    item->alignment =
        Pf_Left == 0 && (trimmed == u"序号" || trimmed == u"编号") ? Qt::AlignLeft : Qt::AlignHCenter;
    // A fixed-width caption that wraps inside its column.
    item->kind = ReportItem::Kind::Label;
    item->autoSize = false;
    item->text = Ps_Item;
    const QStringList lines = WrapTextToWidth(Ps_Item, font, Pf_Width, QuickRep1.dpi());
    item->height = lines.size() * TextLineHeightMm(font, QuickRep1.dpi());
    QuickRep1.band(BandKind::ColumnHeader).items.push_back(item);
    return item->height;
}

// Custom paper takes If_PageWidth and If_PageLen as they are now, so set them before this call.
// ExactMatch keeps a size that is merely close to a standard one from being replaced by it.
void TFM_PrnPrev::FMP_SetPageType(const QString& Ps_PageSize) {
    const PaperChoice paper = PaperByName(Ps_PageSize);
    Ib_PrinterPaper = paper.printerToo;
    if (paper.custom)
        QuickRep1.setPageSize(QPageSize(QSizeF(If_PageWidth, If_PageLen), QPageSize::Millimeter,
                                        QStringLiteral("自定义"), QPageSize::ExactMatch));
    else
        QuickRep1.setPageSize(paper.size);
}

void TFM_PrnPrev::FMP_SetMargin(int Pi_LeftMargin, int Pi_TopMargin, int Pi_RightMargin,
                                int Pi_BottomMargin) {
    Ii_LeftMargin = Pi_LeftMargin;
    Ii_TopMargin = Pi_TopMargin;
    Ii_RightMargin = Pi_RightMargin;
    Ii_BottomMargin = Pi_BottomMargin;
    // The report keeps its own margins, so changing the Ii_ members alone has no effect on the
    // pages.
    QuickRep1.setMargins(Pi_LeftMargin, Pi_TopMargin, Pi_RightMargin, Pi_BottomMargin);
}

void TFM_PrnPrev::FMP_SetOrderInfo(const QString& Ps_TableName, const QString& Ps_StoreNo,
                                   const QString& Ps_OrderNo, const QString& Ps_Ctype, bool Pb_PrnOrder) {
    Is_TableName = Ps_TableName;
    Is_StoreNo = Ps_StoreNo;
    Is_OrderNo = Ps_OrderNo;
    Is_Ctype = Ps_Ctype;
    Ib_PrnOrder = Pb_PrnOrder;
}

void TFM_PrnPrev::FMP_SetPageCount(int Pi_PageCount, bool Pb_FixPos) {
    iI_PageCount = Pi_PageCount;
    iB_FootFixPos = Pb_FixPos;
}

// The moved items land after those already in the summary and keep their offsets from the band's
// top. The summary only ever grows to fit them: with the constructor's heights, 15.66 against
// 12.70, it stays at 15.66. A second call finds the footer empty and moves nothing.
void TFM_PrnPrev::ChangeBand() {
    auto& footer = QuickRep1.band(BandKind::PageFooter).items;
    auto& summary = QuickRep1.band(BandKind::Summary).items;
    summary.insert(summary.end(), footer.begin(), footer.end());
    footer.clear();
    ReportBand& s = QuickRep1.band(BandKind::Summary);
    s.height = std::max(s.height, QuickRep1.band(BandKind::PageFooter).height);
}

// A device that cannot start throws before anything is counted. The painter is ended first, so the
// output is closed by the time the counter rises.
void TFM_PrnPrev::Render(QPagedPaintDevice& device, bool countAsPrint) {
    QPainter painter(&device);
    if (!painter.isActive())
        throw std::runtime_error("打印机不能开始打印");
    QuickRep1.paint(painter, device);
    painter.end();
    if (countAsPrint && QuickRep1.AfterPrint)
        QuickRep1.AfterPrint();
}

void TFM_PrnPrev::PrintToPdf(const QString& path) {
    QPdfWriter writer(path);
    // The file uses the resolution the texts were measured at, so line breaks and heights fit.
    // Resolution and layout must be set before Render opens the painter, which starts the first
    // page.
    writer.setResolution(int(QuickRep1.dpi()));
    writer.setPageLayout(QuickRep1.pageLayout());
    writer.setCreator(QStringLiteral("Corvex"));
    Render(writer, true);
}

void TFM_PrnPrev::SetupPrinter(QPrinter& printer) const {
    // When the paper name is not meant for the printer, its own paper setting stays.
    if (Ib_PrinterPaper)
        printer.setPageSize(QuickRep1.pageSize());
    printer.setPageOrientation(QuickRep1.orientation());
    // The report applies its margins itself, so the printer must start at the paper's edge.
    // Full-page mode comes first because zero margins below the printer's minimum are refused
    // without it.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TFM_PrnPrev::Preview(QPrinter& printer, QWidget* parent) {
    SetupPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Maximised and zoomed to the page width; without a window manager the size is set by hand.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // Connected before exec, since the dialog asks for its pages while it is being shown. It asks
    // again when the user prints, and both requests draw the same prepared pages.
    ui::connectGuarded(&dialog, &QPrintPreviewDialog::paintRequested, this, &TFM_PrnPrev::OnPaintRequested);
    dialog.exec();
}

void TFM_PrnPrev::OnPaintRequested(QPrinter* printer) {
    // The preview draws through a recording engine; only pages that go to a printer or a file
    // count as printed.
    const bool preview = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    Render(*printer, !preview);
}

// Ib_PrnOrder is false until FMP_SetOrderInfo sets it, so printouts without an order leave the
// database alone.
void TFM_PrnPrev::QuickRep1AfterPrint() {
    if (Ib_PrnOrder)
        RaisePrintCounter();
}

// Adds one per printout, however many pages it has. A counter that is still NULL becomes 1, and
// keys that match no order change nothing.
void TFM_PrnPrev::RaisePrintCounter() {
    static const QStringList tables = {QStringLiteral("wq_sell"), QStringLiteral("wq_loading"),
                                       QStringLiteral("wq_pay")};
    // A table name cannot be a bound value and goes into the SQL as text, so only names from the
    // fixed list get through. Blanks and case do not matter: " WQ_Sell " is taken as wq_sell.
    const QString table = Is_TableName.trimmed().toLower();
    if (!tables.contains(table))
        return; // not an order header: nothing to count
    core::MainDb().execSql(
        QStringLiteral("update %1 set print_num = coalesce(print_num,0) + 1 where store_no=:store_no and "
                       "order_no=:order_no and ctype=:ctype")
            .arg(table),
        {{QStringLiteral("store_no"), Is_StoreNo},
         {QStringLiteral("order_no"), Is_OrderNo},
         {QStringLiteral("ctype"), Is_Ctype}});
}

} // namespace printing
