#pragma once

#include "printing/BandReport.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace printing {

// The report page of one preview or print: the band report QuickRep1 with its fixed page-footer
// components, the paper and margins the page builder chose, and the order whose print counter
// rises each time the pages go to a printer or a PDF file (never for the preview on screen).
class TFM_PrnPrev : public QObject {
    Q_OBJECT
public:
    // dpi: the resolution of the device the pages go to; texts are measured at it.
    explicit TFM_PrnPrev(double dpi = 1200, QObject* parent = nullptr);
    ~TFM_PrnPrev() override;

    BandReport QuickRep1;
    // Fixed components of the page footer and the summary's mark line.
    ReportItemPtr QRExpr1, QRL_PageCount, QRL_PageFoot, QRL_TailMemo, QRS_FootLine, QRL_JXMark;

    QString Is_TableName, Is_StoreNo, Is_OrderNo, Is_Ctype;
    bool Ib_PrnOrder = false;
    int iI_PageCount = 0;
    bool iB_FootFixPos = false;
    int Ii_LeftMargin = 5, Ii_TopMargin = 10, Ii_RightMargin = 5, Ii_BottomMargin = 10;
    double If_PageLen = 297, If_PageWidth = 210; // paper of "自定义"
    bool Ib_PrinterPaper = true;                 // the paper name also sets the printer's paper

    // Ps_BandPos "0" title, "1" page footer, "2" summary; any other adds the label to no band.
    // Ps_Pos "0" places it at Pf_Left, "1" centres it on the band, else at the band's left.
    // Returns the label's height in millimetres.
    double FMF_AddLabel(double Pf_Top, double Pf_Left, const QFont& font, const QString& Ps_Item,
                        const QString& Ps_Pos, const QString& Ps_BandPos, ReportItemPtr* added = nullptr);
    double FMF_AddColumnName(double Pf_Top, double Pf_Left, double Pf_Width, const QFont& font,
                             const QString& Ps_Item);
    void FMP_SetPageType(const QString& Ps_PageSize);
    void FMP_SetMargin(int Pi_LeftMargin, int Pi_TopMargin, int Pi_RightMargin, int Pi_BottomMargin);
    void FMP_SetOrderInfo(const QString& Ps_TableName, const QString& Ps_StoreNo, const QString& Ps_OrderNo,
                          const QString& Ps_Ctype, bool Pb_PrnOrder);
    void FMP_SetPageCount(int Pi_PageCount, bool Pb_FixPos);
    // Moves every component of the page footer into the summary band, in their order.
    void ChangeBand();

    // Lays the pages out; the page count.
    int Prepare() { return QuickRep1.prepare(); }
    // Draws the prepared pages on the device. countAsPrint: the pages go to paper or a file,
    // so an order's print counter rises (QuickRep1AfterPrint).
    void Render(QPagedPaintDevice& device, bool countAsPrint);
    // Prints to a PDF file without any dialog; counts as a print.
    void PrintToPdf(const QString& path);
    // Sets a printer's paper, orientation and resolution for these pages.
    void SetupPrinter(QPrinter& printer) const;
    // Shows the preview on the printer (modal); printing from it counts, looking does not.
    void Preview(QPrinter& printer, QWidget* parent);
    // The preview's paint request: draws the pages, counting them only when they go to paper.
    void OnPaintRequested(QPrinter* printer);
    void QuickRep1AfterPrint();

private:
    // Is_StoreNo etc. go in as bound values; the table is one of the three header tables.
    void RaisePrintCounter();
};

} // namespace printing
