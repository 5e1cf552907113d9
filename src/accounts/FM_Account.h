/*
 * Declares a search window whose controls, dataset and handlers are public, so other code can set
 * a control and call the matching handler directly. The widget pointers start null and are filled
 * during construction; the window owns the widgets, so callers must not delete them.
 */
#pragma once

#include "accounts/Receivables.h"
#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The window "应收应付款查询": per partner, what customers still owe or what is still owed to
// suppliers: open orders, opening balances, prepaid money and other fees. It only reads.
class TFM_Account : public QWidget {
    Q_OBJECT
public:
    explicit TFM_Account(QWidget* parent = nullptr);
    ~TFM_Account() override;

    // Holds the rows of the last query. Grid, totals line and print window all read this one
    // dataset.
    db::Dataset TQ_Pay;

    QRadioButton* RB_Sell = nullptr;
    QRadioButton* RB_Buy = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QCheckBox* ClientNameCheck = nullptr;
    QComboBox* ClientNameFind = nullptr;
    QLabel* Lbl_Store = nullptr;
    QComboBox* cb_storeList = nullptr;
    QCheckBox* cbx_From = nullptr;
    QDateTimeEdit* DTP_From = nullptr;
    QCheckBox* cbx_To = nullptr;
    QDateTimeEdit* DTP_To = nullptr;
    QLineEdit* Et_NameMatch = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QComboBox* cb_Department = nullptr;
    QComboBox* cb_MemberClass = nullptr;
    QLineEdit* Et_FFMan = nullptr;
    QLineEdit* Et_Busiman = nullptr;
    QComboBox* cb_Sort = nullptr;
    QCheckBox* cbx_Asc = nullptr;
    QCheckBox* cbx_MoneyPre = nullptr;
    QCheckBox* cbx_OtherFee = nullptr;
    QCheckBox* cbx_FstOrder = nullptr;
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_SetDefault = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Quit = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* Lbl_Sums = nullptr;

    // The partner chosen by code or by name, 0 for none. Criteria uses it only while
    // ClientNameCheck is ticked.
    int Ii_ClientId = 0;

    ReceivablesCriteria Criteria() const;
    void SideChanged();
    void CT_Client_IDEnter();
    void ClientNameCheckClick();
    void Btn_QueryClick();
    void Btn_SetDefaultClick();
    // Prepares the print window without running it; Btn_PrintClick passes the result to ExecPrint.
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    void Btn_PrintClick();
    QString StoreNo() const;
    QString Side() const;

private:
    void BuildControls();
    void FormCreate();
    void ShowColumns();
    void ShowSums();
};

} // namespace accounts
