#pragma once

#include "db/Dataset.h"
#include "printing/PageBuilder.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace printing {

// The print window (caption "打印窗体"): every order and list of the system prints through it.
//
// How a window prints (the print protocol):
//
//   core::G().Gs_PrnAddQuery = ...;        // optional: " and field_name<>'money_pf'"
//   QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder("SELL", this); // print type
//   prn->TQ_Print = &TQ_SellMemo;          // the open dataset of the rows to print, in print order;
//                                          // or leave it and pass Ps_QueryB "1" below
//   prn->edtHeaderFont->setText(title);    // e.g. GetConfigValue("PRN_ODRTLE" + type + ctype, "批销单")
//   prn->Is_Items = headerLines;           // QStringList: line 0 "单号..., 打印日期:...", 1 "单位名称:...",
//                                          // 3 counts, 4 "总码洋:... 总实洋:...", 5 amount in words,
//                                          // and the "本单备注:" line
//   prn->SetOrderInfo("wq_sell", storeNo, orderNo, "S", "0", operatorName, clientClass, salesman);
//   prn->SetSaleMemberNo(clientOno);       // optional
//   prn->exec();                           // modal: preview, print, adjust; frees itself on close
//   // or print at once without showing it:
//   prn->Btn_NewPrintClick();              // prints, then closes (and frees) itself
//   if (prn) prn->Btn_quitClick();         // harmless when it already closed
//   // or, for tests and callers without dialogs:
//   prn->PrintToPdf(path);                 // writes the pages to a PDF file; counts as a print
//
// Print types: SELL (I, B, S, C, D, K orders), IN (X, Y), CHGLIB (L), SALE (retail
// and rental), MONEY (vouchers), BOOKINFO, CLIENT, LIBUP, or a list's own layout name
// (PRN_ORDERLIST, PRN_ENVCLIST, PRN_LOG, ...). SELL, IN, CHGLIB and SALE are order prints: each
// print of one to a printer or PDF file adds 1 to the header's print_num; a preview does not.
//
// The window never changes what it is handed: it prints copies of the rows and of the header
// lines, so wrapping long names and cutting totals by a style never reach the caller's data. The
// window frees itself when it closes; hold it in a QPointer.
class TFM_PrintOrder : public QDialog {
    Q_OBJECT
public:
    explicit TFM_PrintOrder(const QString& type, QWidget* parent = nullptr);
    ~TFM_PrintOrder() override;

    // --- state of the protocol ---
    QString Is_Type;        // print type given when the window is made
    QString Is_PrnType;     // layout name of the print type
    QString Is_LayoutShown; // layout (or style) whose rows the grid shows
    QString Is_Add_Query;   // extra layout condition from Gs_PrnAddQuery
    bool Ib_PrnOrder = false;
    QString Is_TableName, Is_StoreNo, Is_OrderNo, Is_Ctype;
    QString Is_QueryB = QStringLiteral("0");
    QString Is_Operator;
    QString Is_FFMan;
    QString Is_MemberNo;
    QString Is_ClientClass;
    QStringList Is_Items;
    QString Is_TailMemo, Is_TailAdd;
    bool IB_DirectPrn = false;
    int i_PageCount = 0;

    QPointer<db::Dataset> TQ_Print; // the rows to print (the window's own line query by default)
    db::Dataset TQ_PrnItems;        // the layout rows shown in DBGrid1

    // --- protocol ---
    void SetOrderInfo(const QString& Ps_TableName, const QString& Ps_StoreNO, const QString& Ps_OrderNO,
                      const QString& Ps_Ctype, const QString& Ps_QueryB, const QString& Ps_Operator,
                      const QString& Ps_ClientClass, const QString& Ps_SaleMan);
    void SetSaleMemberNo(const QString& Ps_MemberNo) { Is_MemberNo = Ps_MemberNo; }
    void SetIsCtype(const QString& Ps_Ctype) { Is_Ctype = Ps_Ctype; }
    // The printed title stays the own store's name; the partner class is kept for reference.
    void SetSelfName(const QString& Ps_ClientClass) { Is_ClientClass = Ps_ClientClass; }

    // --- operations ---
    void FormShow();
    void Btn_PrnPrevClick();
    void Btn_NewPrintClick();
    void Btn_quitClick();
    void Btn_setDefaultClick();
    void Btn_ModeSaveClick();
    void Btn_ModeDelClick();
    void cbx_ModeSelClick();
    void cbx_SaleSmallClick();
    void btnHeaderFontClick();
    void cb_PageTypeChange() { UpdatePageSizeEdits(); }
    // Export to a workbook file.
    bool Btn_SaveFileClick(); // true when the file was written
    void Btn_SelFileClick();
    void Btn_OpenDircClick();
    void FormActivate();
    void Btn_PrnPackClick();
    // The file dialog of 选择文件; tests install one that answers at once.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser SetFileChooser(FileChooser chooser);
    void UpdatePageSizeEdits();
    // Builds the page and writes it to a PDF file without any dialog. False (after a message)
    // when a box holds no number.
    bool PrintToPdf(const QString& path);
    // The job a preview or print would build now (copies of rows and header lines).
    PrintJob MakeJob();
    // The window's own line query (Ps_QueryB "1"), opened when the window shows or prints.
    void LoadOrderLines();

    // The printer of a direct print; the default takes the system's default printer (the print
    // dialog only where none is set up), tests install one that writes a PDF file. Returns the
    // previous chooser.
    using PrinterChooser = std::function<std::unique_ptr<QPrinter>(QWidget* parent)>;
    static PrinterChooser SetPrinterChooser(PrinterChooser chooser);

    PrintSettings ReadControls() const;
    void WriteControls(const PrintSettings& s);

    // --- controls ---
    QTableView* DBGrid1 = nullptr;
    QComboBox* cb_PageType = nullptr;
    QLineEdit *Et_PageLen = nullptr, *Et_PageWidth = nullptr, *Et_LeftWidth = nullptr,
              *Et_RightWidth = nullptr;
    QLineEdit *Et_HeadLen = nullptr, *Et_PageFoot = nullptr, *Et_LineLen = nullptr, *Et_PageNumLeft = nullptr;
    QLineEdit *Et_SecColPos = nullptr, *et_LineHeight = nullptr, *Et_LineMaxLen = nullptr,
              *Et_RemarkMaxLen = nullptr;
    QLabel* lbl_SecColPos = nullptr;
    QCheckBox *cbx_PrnDirect = nullptr, *cbx_FootFixPos = nullptr, *cbx_PrnTitle = nullptr,
              *cbx_PrnLine = nullptr;
    QCheckBox *cbx_MutiColumn = nullptr, *cbx_PrnAccountInfo = nullptr, *cbx_SaveSelfInfo = nullptr;
    QCheckBox *cbx_ProcLine = nullptr, *cbx_NotAddr = nullptr, *cbx_SaleSmall = nullptr;
    QComboBox *cbx_title = nullptr, *cb_printType = nullptr, *cb_FontSel = nullptr, *cbx_ModeSel = nullptr;
    QLineEdit *edtHeaderFont = nullptr, *Et_FontTest = nullptr;
    QPushButton *btnHeaderFont = nullptr, *Btn_ModeSave = nullptr, *Btn_ModeDel = nullptr;
    QPushButton *Btn_PrnPrev = nullptr, *Btn_NewPrint = nullptr, *Btn_setDefault = nullptr,
                *Btn_quit = nullptr;
    QLineEdit* Et_PathFile = nullptr;
    QPushButton *Btn_SelFile = nullptr, *Btn_SaveFile = nullptr, *Btn_OpenDirc = nullptr,
                *Btn_PrnPack = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Output { Preview, Printer, Pdf };
    bool RunPrint(Output output, const QString& pdfPath = QString());
    void BuildControls();
    void FormCreate(const QString& type);
    void FillStyleList();
    void SelectStyle(const QString& name);
    void LoadStyle();

    db::Dataset TQ_OrderLines; // the window's own line query
    db::DatasetModel* model_ = nullptr;
    FontChoice titleFont_, bodyFont_;
    bool linesLoaded_ = false;
    bool keepPathOnActivation_ = false; // the activation that follows closing 选择文件's dialog
};

} // namespace printing
