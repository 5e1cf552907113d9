#pragma once

#include "db/Dataset.h"
#include "printing/Envelopes.h"
#include "printing/PrintFonts.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace printing {

// "打印信封": the current partner of the partner query's list printed onto an envelope, a parcel
// form or an express form at fixed millimetre positions on the current printer, or the whole
// list handed to the print window as an address list.
class TFM_Prn_Env : public QWidget {
    Q_OBJECT
public:
    // The partner list stays the query's; this window reads it and follows its current row.
    explicit TFM_Prn_Env(db::Dataset& clients, QWidget* parent = nullptr);
    ~TFM_Prn_Env() override;

    // The printer envelopes print on (the current one); tests install one that writes a PDF file.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static PrinterFactory SetPrinterFactory(PrinterFactory factory);

    QPointer<db::Dataset> TQ_ClientFind;
    int Ii_XPointPerMM = 0;
    int Ii_YPointPerMM = 0;
    FontChoice PrintFontChoice; // the font of the sample edtStreet

    QTableView* DBGrid1 = nullptr;
    QCheckBox* cbx_PrnContact = nullptr;
    QCheckBox* cbx_selfAddr = nullptr;
    QLineEdit* Et_SelfAddr = nullptr;
    QButtonGroup* RG_PrnType = nullptr;
    QButtonGroup* RG_EnvSize = nullptr;
    QLineEdit* Et_HeadLen = nullptr;
    QLineEdit* Et_LeftWidth = nullptr;
    QLineEdit* Et_InObj = nullptr;
    QLineEdit* Et_ObjValue = nullptr;
    QLineEdit* Et_SignName = nullptr;
    QLineEdit* edtStreet = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_SelFont = nullptr;
    QPushButton* Btn_SetConf = nullptr;
    QPushButton* Btn_BatPrn = nullptr;
    QPushButton* Button3 = nullptr;

    // What 打印 would print now; false (after a message naming the box) when a margin is no
    // whole number.
    bool MakeInput(EnvelopeInput& input);
    bool Btn_PrintClick();
    void Btn_SelFontClick();
    void Btn_SetConfClick();
    void Btn_BatPrnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void applyFont();
};

} // namespace printing
