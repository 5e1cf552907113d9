#pragma once

#include "db/Dataset.h"
#include "printing/BarcodeLabels.h"
#include "printing/LabelSheetOutput.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QPrinter;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace printing {

// The barcode label window "打印条码": sheets of EAN-13 labels, either many copies of one code
// or, with "打印全部目录列表(条码为空不被打印)", print_time copies of every listed book with a
// code. It has no menu entry; the book card and the book search open it (see the openers below).
class TFM_PrnBarCode : public QWidget {
    Q_OBJECT
public:
    explicit TFM_PrnBarCode(QWidget* parent = nullptr);
    ~TFM_PrnBarCode() override;

    // The book list shown in DBGrid1: the window's own (empty until a stock-in order is looked
    // up) or one handed over by an opener, which stays the opener's. Columns used: publish,
    // name, isbn, self_no, print_time, remark.
    QPointer<db::Dataset> TQ_BookInfo;
    db::Dataset TQ_OwnBooks;
    // Replaces the list (and the grid's data); null goes back to the window's own list.
    void SetBookList(db::Dataset* List);

    bool Ib_CheckIsbn = false; // the list's ISBNs have been hyphenated once

    // --- protocol of the openers ---
    QLineEdit* Et_BarCode = nullptr;
    QLineEdit* Et_Isbn = nullptr;
    QCheckBox* cbx_BookList = nullptr;

    // --- other controls ---
    QTableView* DBGrid1 = nullptr;
    QLineEdit *Et_BookName = nullptr, *Et_BookNum = nullptr, *Et_OrderNo = nullptr, *Et_TextLable = nullptr;
    QLineEdit *Et_BarCodeCnt = nullptr, *Et_DataBandColumns = nullptr, *Et_AreaHeight = nullptr;
    QLineEdit *Et_PageLeft = nullptr, *Et_PageTop = nullptr, *Et_LineSpace = nullptr,
              *Et_ColumnSpace = nullptr;
    QLineEdit *Et_BarWidth = nullptr, *Et_BarHeight = nullptr, *Et_BlankRowNum = nullptr,
              *Et_FontSize = nullptr;
    QLineEdit *Et_PageHeight = nullptr, *Et_PageWidth = nullptr;
    QCheckBox *cbx_WholePage = nullptr, *cbx_PrnDirect = nullptr, *cbx_PrnIsbn = nullptr,
              *cbx_PrnBookName = nullptr, *cbx_PrnRemark = nullptr;
    QPushButton *Button1 = nullptr, *Btn_SetDef = nullptr, *Btn_Quit = nullptr;

    // --- handlers ---
    void Button1Click(); // print (直接打印) or preview
    void Btn_SetDefClick();
    void Btn_QuitClick() { close(); }
    void Et_BarCodeKeyPress(); // Enter in Et_BarCode, Et_Isbn or Et_BookName
    void DBGrid1DblClick();
    void Et_BookNumKeyPress();
    void Et_OrderNoKeyPress();
    void cbx_PrnBookNameClick();
    void cbx_PrnRemarkClick();
    void cbx_PrnIsbnClick();
    void SaveBarConfValue(const QString& Name, const QString& Value) {
        printing::SaveBarConfValue(Name, Value);
    }

    // The print list of the next print, after the same checks as a print (false after a
    // message). Fills Labels and the page layout.
    bool PrepareLabels(PrintTable& Labels, LabelLayout& Layout);
    // Prints to a PDF file without any dialog, as a print would.
    bool PrintToPdf(const QString& Path);

    // The printer of a direct print; by default the system's default printer, without a dialog.
    // Tests install one that writes a PDF file. Returns the previous factory.
    using PrinterFactory = printing::PrinterFactory;
    static PrinterFactory SetPrinterFactory(PrinterFactory Factory);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RunPrint(LabelOutput output, const QString& pdfPath = {});
    void BuildControls();
    void FormCreate();
    QLineEdit* Box(const QString& name, const QString& text, const char* pattern);

    db::DatasetModel* model_ = nullptr;
};

// --- openers ---
// From the book card: a new window with the book's barcode in Et_BarCode and its ISBN, hyphenated
// when it is a group-7 ISBN-10, in Et_Isbn; list printing is switched off. Shown as a working
// window of the main window.
TFM_PrnBarCode* OpenBarcodeWindow(const QString& BarCode, const QString& Isbn);
// From the book search: a new window whose book list is the search's result (rows of
// wq_bookinfo with at least publish, name, isbn, self_no, print_time and remark). The list stays
// the search's: the window never frees it, falls back to its own list if the search closes
// first, and never writes it to the database; quantities typed and ISBNs hyphenated for the
// labels stay in its cached rows.
TFM_PrnBarCode* OpenBarcodeWindow(db::Dataset& BookList);

} // namespace printing
