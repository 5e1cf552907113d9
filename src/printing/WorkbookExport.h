#pragma once

#include "printing/PageBuilder.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace printing {

// The partner whose address block a workbook shows: the printed rows' current partner.
struct ExportPartner {
    QString storeNo;
    QVariant clientId;
};

// Writes what the print window would print as a one-sheet workbook (.xlsx): the own store's data
// and bank lines when asked for, the title, the header lines, the partner's address block, the
// column captions of the visible layout and one row per printed row, typed by the layout's
// item_type (N whole numbers, F numbers shown "0.00", D dates as text), and who exported it.
//
// The sheet is written to a temporary file beside the target and renamed over it once complete:
// a value that does not convert (PrintInputError naming the column, row and value) or a write
// failure (PrintInputError with the writer's reason) leaves no file behind and an existing file
// of that name as it was. Rows are streamed, so memory does not grow with the rows.
void ExportWorkbook(const PrintJob& job, const QString& path, const ExportPartner& partner,
                    const QString& operatorName);

// The file an export goes to by default: the documents folder's jxdoc, the title and the day.
QString DefaultExportPath(const QString& title, const QDate& day);

} // namespace printing
