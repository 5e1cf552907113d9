#pragma once

#include "core/PackLabelOpener.h"
#include "db/Dataset.h"
#include "printing/LabelSheetOutput.h"
#include "printing/PackLabels.h"
#include "printing/PrintTable.h"

#include <QPointer>
#include <QWidget>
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

class LabelListModel;

// "打印标签": the lines of one or more orders turned into one label per parcel, listed and printed
// in one of eight built-in label styles.
class TFM_PrnLabel : public QWidget {
    Q_OBJECT
public:
    explicit TFM_PrnLabel(QWidget* parent = nullptr);
    ~TFM_PrnLabel() override;

    // The order lines (cached; edits in the grid feed the labels and are never saved).
    db::Dataset TQ_Order;
    // The labels, all of them; the filter of cb_PackType decides which show and print.
    PrintTable TQ_BookInfo;
    // The labels that show and print now, in order.
    PrintTable VisibleLabels() const;
    int VisibleLabelCount() const;

    bool Ib_DirectPrn = false;

    // --- protocol of the openers ---
    QLineEdit* Et_ClientName = nullptr;
    QComboBox* cb_OrderType = nullptr; // "客户", "供应商"
    QLineEdit* Et_QryOrder = nullptr;
    void SetSelfName(const QString& Ps_ClientClass);
    // Opens TQ_Order on a statement returning the label window's line columns.
    void OpenOrderLines(const QString& Sql, const QVariantMap& Params);
    // Sets the window to an opener's request.
    void Apply(const core::PackLabelRequest& Request);

    // --- stored controls ---
    QLineEdit *Et_PackNum = nullptr, *Et_CNameMax = nullptr, *Et_BnameMax = nullptr, *Et_RemarkMax = nullptr;
    QLineEdit *Et_FontSize = nullptr, *Et_BookFontSize = nullptr, *Et_SelfFontSize = nullptr,
              *Et_RemarkFontSize = nullptr;
    QLineEdit *Et_PageLeft = nullptr, *Et_PageTop = nullptr, *Et_ColumnSpace = nullptr, *Et_Tel = nullptr;
    QComboBox* cb_LabelModeSel = nullptr;
    QCheckBox *cbx_SelRemark = nullptr, *cbx_SelRemark2 = nullptr, *cbx_OddMerge = nullptr,
              *cbx_OnlyOdd = nullptr, *cbx_UptPackInfo = nullptr;
    // --- other controls ---
    QComboBox* cbx_title = nullptr;
    QCheckBox *cbx_OnlySel = nullptr, *cbx_AddList = nullptr, *cbx_SelePrn = nullptr;
    QComboBox* cb_PackType = nullptr; // 全部显示, 只显整包, 只显尾包
    QLabel *LbL_RecNum = nullptr, *lbl_OddSum = nullptr;
    QTableView *DBGrid1 = nullptr, *DBGrid2 = nullptr;
    QPushButton *Btn_CreRec = nullptr, *Btn_Preview = nullptr, *Btn_Print = nullptr, *Btn_SetDef = nullptr,
                *Btn_DelList = nullptr, *Btn_Quit = nullptr;

    // --- handlers ---
    void Et_QryOrderKeyPress(); // Enter in 单号: the order lookup
    bool Btn_CreRecClick();     // 处理; false (after a message) when nothing could be built
    bool Btn_PreviewClick();
    bool Btn_PrintClick();
    void Btn_SetDefClick();
    void Btn_DelListClick();
    void cb_PackTypeClick();
    // Prints the visible labels to a PDF file without any dialog, as a print would.
    bool PrintToPdf(const QString& Path);
    // The label sheet as the boxes set it; false after a message naming a box that is no number.
    bool MakeLayout(PackLabelLayout& Layout);

    // The printer of a direct print (the default printer); tests install one writing a PDF file.
    using PrinterFactory = printing::PrinterFactory;
    static PrinterFactory SetPrinterFactory(PrinterFactory Factory);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RunPrint(LabelOutput output, const QString& pdfPath = {});
    void BuildControls();
    void FormCreate();
    void ShowCounts(int oddSum);
    void ApplyFilter(); // shows the labels the chosen filter lets through
    LabelOrderLine CurrentLine() const;

    db::DatasetModel* orderModel_ = nullptr;
    LabelListModel* labelModel_ = nullptr;
    int filter_ = 0; // 0 all, 1 whole parcels, 2 odd parcels
    int oddSum_ = 0;
};

// The open label window, cleared when it is destroyed.
extern QPointer<TFM_PrnLabel> FM_PrnLabel;

// The opener the order query and the trading history reach through core::OpenPackLabels.
TFM_PrnLabel* OpenPackLabelWindow(QWidget* Owner, const core::PackLabelRequest& Request);
// Installs it (called once at start-up).
void RegisterOpeners();

} // namespace printing
