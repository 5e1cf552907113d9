#pragma once

#include "printing/PrintLayouts.h"
#include "printing/PrintSettings.h"
#include "printing/PrintTable.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace printing {

class TFM_PrnPrev;

// A box that must hold a number and does not stops the build; the text says which box.
class PrintInputError : public std::runtime_error {
public:
    explicit PrintInputError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Everything one build of a page reads: the print window's state and boxes at the moment of the
// preview or print, the visible layout rows and a copy of the rows to print. Nothing here points
// back at the caller's data: the header lines and rows are copies, so the style edits of the
// header lines and the wrapping of long texts never reach the caller or a later build.
struct PrintJob {
    QString Is_Type;
    QString Is_PrnType;
    bool Ib_PrnOrder = false;
    QString Is_TableName, Is_StoreNo, Is_OrderNo, Is_Ctype;
    QString Is_Operator; // who made the order
    QString Is_FFMan;    // its salesman
    QString Is_MemberNo;
    QStringList Is_Items; // header lines
    QString Is_TailMemo, Is_TailAdd;
    QString StyleName = kStandardStyle; // cbx_ModeSel
    QString HeaderTitle;                // edtHeaderFont
    QString SelfName;                   // the title list: the own store's name
    PrintSettings Settings;
    std::vector<PrnItem> Layout; // visible rows, in order
    PrintTable Rows;

    // Running state of the builder (millimetres).
    double If_TopPos = 0;
    double if_LineLen = 0;
    double If_LineHeight = 0;
    double LastHeight = 0;

    QFont TitleFont() const { return PrintFont(Settings.TitleFont); }
    QFont BodyFont() const { return PrintFont(Settings.BodyFont); }
};

// Reads a box as a number: empty counts as 0 where the builder allows it (allowEmpty), else
// PrintInputError naming the box.
double BoxNumber(const QString& text, const QString& caption, bool allowEmpty = false);

// The own company of the current store: the data module's row when loaded, else read here.
PrintTable CorpRow();

// Lays out the report page from the job: paper, margins, header, detail band, footer.
void BuildPrintPage(PrintJob& job, TFM_PrnPrev& page);
// Sets Is_TailMemo and Is_TailAdd from the first row's order type.
void LoadTailMemo(PrintJob& job);
QString BuildSignLine(const PrintJob& job, const QString& printType);
void AddOwnStoreBlock(PrintJob& job, TFM_PrnPrev& page);
void AddClientBlock(PrintJob& job, TFM_PrnPrev& page, const QString& storeNo, const QVariant& clientId);
void AddTailLines(PrintJob& job, TFM_PrnPrev& page, bool ticket);

// Detail bands.
void AddColumnDetail(PrintJob& job, TFM_PrnPrev& page);
void AddSlipDetail(PrintJob& job, TFM_PrnPrev& page);
void AddAddressDetail(PrintJob& job, TFM_PrnPrev& page);
// Breaks long names and remarks of the job's rows (its own copy) for the wrapping data fields.
void WrapLongFields(PrintJob& job);
QString SplitTextAt(const QString& text, int n);
int SafeCutPos(const QString& text, int n);

} // namespace printing
