#pragma once

#include "printing/BandReport.h"
#include "printing/PrintTable.h"

#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace printing {

// Where a sheet of labels goes: the preview window, the printer without a dialog, or a PDF file.
enum class LabelOutput { Preview, Printer, Pdf };

// The printer of a direct print. Windows keep one each so that a test can install a printer
// writing a PDF file.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// The system's default printer at high resolution; null on a machine without one.
std::unique_ptr<QPrinter> DefaultPrinter();

// One sheet of labels, as the package label and the barcode windows hand it over.
struct LabelSheet {
    // Lays out the bands; called once the resolution of the output is known.
    std::function<void(BandReport&)> build;
    const PrintTable* rows = nullptr;
    // A printer dialog comes first (print and preview); cancelling it prints nothing.
    bool choosePrinter = false;
    // The preview opens fitted to the page width rather than at full size.
    bool previewFitsWidth = false;
};

// Lays the sheet out at the resolution of the output and previews, prints or writes it. False,
// after a message, when there is no printer, the printer cannot start or the dialog is cancelled.
bool OutputLabelSheet(QWidget* owner, LabelOutput output, const LabelSheet& sheet,
                      const PrinterFactory& printerFactory, const QString& pdfPath = {});

} // namespace printing
