#pragma once

// The rental receipt: its text for the receipt printer's channels and how each channel gets it.
// It is built from a copy of the lines a save wrote, after the commit, so nothing of the window's
// own state is needed once the save is done.

#include "core/PosDeviceSettings.h"
#include "core/ReceiptOutput.h"
#include "retail/RentalWork.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QWidget;

namespace retail {

// Where a receipt goes: a receipt printer on a serial port, on a parallel port, as a raw job to
// the print system ("USB"), or the print window's page.
enum class RentalReceiptChannel { Serial, Parallel, Usb, Page };
RentalReceiptChannel RentalReceiptChannelOf(const core::PosDeviceSettings& Devices);

struct RentalReceipt {
    // Head: the own company's name, address and phone, PRN_SUBTITLE, store, operator, machine.
    QString title, subtitle, address, phone, storeNo, operatorId, machineNo;
    std::vector<RentalLine> lines; // as saved
    int loans = 0;                 // 总数量
    int kinds = 0;                 // 品种数
    double listValue = 0;          // list value of the new loans
    double due = 0;                // fees to collect
    QString cash, change;          // as typed and shown
    QString orderNo;
    QDateTime time;
    QString tail;          // PRN_TAILSALE
    bool tailHead = false; // POS_PAGETAILHEAD "1": the next receipt's head follows the tail
};

// The head, lines and totals as they are printed; width 30 (57 mm roll) or 40.
QString RentalReceiptHead(const RentalReceipt& R, RentalReceiptChannel Channel, int Width);
QString RentalReceiptLines(const RentalReceipt& R, int Width);
QString RentalReceiptTotals(const RentalReceipt& R, RentalReceiptChannel Channel, int Width);

// The tail on the parallel and USB channels: each piece between ":" signs centred on its own line.
QString RentalTailLines(int Width, const QString& Tail);
// The tail of the serial channel is centred with full-width blanks, as the till's.
using core::CenterPadText;

// The whole text of a text channel (serial: already in the printer's Chinese mode codes, with
// the cut at the end).
QString RentalReceiptText(const RentalReceipt& R, RentalReceiptChannel Channel, int Width);

// Prints the receipt on the workstation's channel. The page channel opens the print window,
// shown when PreviewPage is set, else printed at once. False when a device did not take it (the
// failure has been told through Notices).
bool PrintRentalReceipt(const RentalReceipt& R, const core::PosDeviceSettings& Devices,
                        core::PosPortNotices* Notices, bool PreviewPage, QWidget* Parent);

// The page print of a saved rental: its lines, title "借书单" and header items, into a PDF file
// (tests and callers without a printer) or, with an empty path, to the printer or its preview.
void PrintRentalPage(const RentalReceipt& R, bool Preview, QWidget* Parent, const QString& PdfPath = {});

} // namespace retail
