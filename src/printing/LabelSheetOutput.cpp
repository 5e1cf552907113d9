/*
 * Lays out a label sheet as a band report and sends it to a printer, a PDF file or a preview.
 * OutputLabelSheet first settles the device, because its resolution decides how the report is
 * measured, then has the sheet build the bands, adds the rows and prepares the pages. All three
 * ways end in Render, which paints those pages.
 */
#include "printing/LabelSheetOutput.h"

#include "printing/PageBuilder.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

namespace printing {

namespace {

// The error type is the one OutputLabelSheet catches and shows to the user.
void Render(const BandReport& report, QPagedPaintDevice& device) {
    QPainter painter(&device);
    if (!painter.isActive())
        throw PrintInputError(QStringLiteral("打印机不能开始打印"));
    report.paint(painter, device);
}

void Preview(QWidget* owner, QPrinter& printer, const BandReport& report, bool fitsWidth) {
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        // Sheets that do not ask for the page width open at 100 percent.
        if (fitsWidth)
            view->setZoomMode(QPrintPreviewWidget::FitToWidth);
        else
            view->setZoomFactor(1.0);
    }
    // Capturing the report by reference is sound because exec blocks until the dialog closes, and
    // the report lives in the caller throughout.
    ui::connectGuarded(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                       [&report](QPrinter* p) { Render(report, *p); });
    dialog.exec();
}

} // namespace

// Returns null without a default printer; OutputLabelSheet then shows its message.
std::unique_ptr<QPrinter> DefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// Returns false when no printer is found, the user cancels the printer choice or the output raises
// a PrintInputError. After a preview, true means only that it was shown, not that anything was
// printed.
bool OutputLabelSheet(QWidget* owner, LabelOutput output, const LabelSheet& sheet,
                      const PrinterFactory& printerFactory, const QString& pdfPath) {
    std::unique_ptr<QPrinter> printer;
    double dpi = 1200;
    if (output == LabelOutput::Printer) {
        printer = printerFactory ? printerFactory() : nullptr;
        if (!printer) {
            ui::ShowMessage(QStringLiteral("没有可用的打印机!"));
            return false;
        }
    } else if (output == LabelOutput::Preview) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    // For PDF output there is no printer, so the choice is skipped; a preview does offer it.
    if (printer && sheet.choosePrinter) {
        QPrintDialog dialog(printer.get(), owner);
        dialog.setWindowTitle(QStringLiteral("选择打印机"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Read after the dialog, as another printer may have another resolution. PDF output keeps
    // 1200.
    if (printer)
        dpi = printer->resolution();
    BandReport report(dpi);
    // The order matters: bands first, then rows, and prepare last, as it lays out what the others
    // supplied.
    sheet.build(report);
    report.setRows(sheet.rows);
    report.prepare();
    try {
        switch (output) {
        case LabelOutput::Pdf: {
            QPdfWriter writer(pdfPath);
            writer.setResolution(int(dpi));
            writer.setPageLayout(report.pageLayout());
            writer.setCreator(QStringLiteral("Corvex"));
            Render(report, writer);
            break;
        }
        case LabelOutput::Printer:
            // Set before Render opens the painter. Full-page mode follows the layout, which
            // carries a mode of its own and would otherwise override it.
            printer->setPageLayout(report.pageLayout());
            printer->setFullPage(true);
            Render(report, *printer);
            break;
        case LabelOutput::Preview:
            printer->setPageLayout(report.pageLayout());
            printer->setFullPage(true);
            Preview(owner, *printer, report, sheet.previewFitsWidth);
            break;
        }
    } catch (const PrintInputError& e) {
        ui::ShowError(e.text());
        return false;
    }
    return true;
}

} // namespace printing
