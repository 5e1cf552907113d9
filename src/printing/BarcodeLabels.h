#pragma once

#include "printing/BandReport.h"
#include "printing/PrintTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {
class Dataset;
}

namespace printing {

// What a barcode typed into the label window is worth: only a 13-digit code of the Chinese
// group ("9787...") with a right EAN-13 check digit is taken; its ISBN-10 (the nine digits after
// "978" and their own check character) is then shown hyphenated.
struct BarcodeEntry {
    enum class Result { Ok, NotStandard, WrongCheckDigit };
    Result result = Result::NotStandard;
    QString Isbn; // hyphenated ISBN-10 when Ok
};
BarcodeEntry CheckBookBarcode(const QString& code);

// --- stored settings (rows "PRN_BARCONF" of wq_prn_dict: field_name the control's name in
// capitals, item_align its text) ---
const QStringList& BarConfNames();
// field_name in capitals -> stored text, for every PRN_BARCONF row.
QHash<QString, QString> LoadBarConf();
// Stores one value: the row is updated, or created when the database has none yet, so "设为默认"
// also works on a new database. Runs in the caller's transaction when one is open.
void SaveBarConfValue(const QString& Name, const QString& Value);

// --- the print list: one row per label, fields self_no (the code), isbn (the text under it) and
// name (the title) ---
PrintTable NewLabelList();
void AppendLabels(PrintTable& list, const QString& code, const QString& text, const QString& name,
                  int copies);

// The labels of every listed book whose code is not empty and whose print_time (copies) is not
// 0: print_time rows each, with the book's isbn under the code, or its remark when useRemark.
// With hyphenate the isbn column of those books is first replaced by its hyphenated form in the
// list itself (the list is a cached result that is never written back). Codes that cannot print
// as EAN-13 are left out and named in skipped ("name (code)").
PrintTable ListLabels(db::Dataset& books, bool hyphenate, bool useRemark, QStringList* skipped = nullptr);

// The list of a stock-in order's lines of the store, in line order, with the line's quantity
// as print_time. The typed number is bound.
void OpenStockInList(db::Dataset& list, const QString& storeNo, const QString& orderNo);

// The page of labels, in inches as the window's boxes hold them.
struct LabelLayout {
    double PageWidth = 8.268, PageHeight = 11.693;
    double PageLeft = 0.2, PageTop = 0.2;
    double LineSpace = 0.1, ColumnSpace = 0;
    double BarWidth = 0.012, BarHeight = 0.4;
    int Columns = 4;
    int AreaRows = 2;  // label rows per page unless WholePage
    int BlankRows = 0; // empty label rows above the first printed one
    int FontSize = 8;  // of a remark under the code
    bool WholePage = false;
    bool PrintName = false;
    bool PrintIsbn = true;
    bool PrintRemark = false;
    QString TextLabel; // free text under the code

    // Height of one label row: the barcode, 0.2 inch for the text under it, and the spacing.
    double bandHeight() const { return BarHeight + 0.2 + LineSpace; }
};

// Lays the page out on the report: paper, margins, columns and the label band with the
// barcode "EANBarCode1", the data text "DT_Isbn" and, unless names are printed, the text
// "Text_Isbn". The report then only needs its rows.
void BuildLabelReport(BandReport& report, const LabelLayout& layout);

} // namespace printing
