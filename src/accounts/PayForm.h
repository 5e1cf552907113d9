#pragma once

#include "accounts/VoucherLines.h"
#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

struct VoucherKind;

// The voucher window "进货付款单" / "销售收款单" / "进货发票单" / "销售发票单": one voucher of a
// partner that settles a chosen set of its open orders, fully or in part, and may use up its
// prepaid balance and settle its other fees. The kind (P, G, M, N) is fixed when it is created.
class TPayForm : public QWidget {
    Q_OBJECT
public:
    explicit TPayForm(const QString& kind, QWidget* parent = nullptr);
    ~TPayForm() override;

    const VoucherKind& Kind() const { return kind_; }

    db::Dataset TQ_left;  // the partner's open orders
    db::Dataset TQ_right; // the voucher lines
    db::Dataset TQ_pay;   // the header
    VoucherLines& Lines() { return *lines_; }

    QLineEdit* CT_ClientID = nullptr;
    QComboBox* CT_Client = nullptr;
    QComboBox* CT_PayMode = nullptr;
    QDateTimeEdit* DTP_PayDate = nullptr;
    QComboBox* cbx_man = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLineEdit* Et_CheckNbr = nullptr;
    QLineEdit* Et_InvoiceNbr = nullptr;
    QLineEdit* Et_MoneyPay = nullptr;
    QLineEdit* Et_PreMoneyTot = nullptr;
    QLineEdit* Et_PayOtherTot = nullptr;
    QLineEdit* Et_SubPreMoney = nullptr;
    QLineEdit* Et_SubPayother = nullptr;
    QLabel* Lbl_OrderNoCaption = nullptr;
    QLabel* Lbl_OrderNo = nullptr;
    QLabel* Lbl_MoneySSum = nullptr;
    QLabel* Lbl_MoneyPaySum = nullptr;
    QLabel* Lbl_MoneyNoSum = nullptr;
    QLabel* Lbl_MoneyMSum = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Et_QryInvoiceOrderNo = nullptr;
    QComboBox* cb_CompMoney = nullptr;
    QLineEdit* Et_MoneyComp = nullptr;
    QComboBox* cb_CompInvoice = nullptr;
    QLineEdit* Et_InvoiceComp = nullptr;
    QLineEdit* Et_QryRemark = nullptr;
    QComboBox* cb_OrderSts = nullptr;
    QPushButton* Btn_SubQuery = nullptr;

    QTableView* DBGrid1 = nullptr;       // open orders
    QTableView* DBGrid2 = nullptr;       // lines
    QPushButton* SpeedButton1 = nullptr; // pick
    QPushButton* Btn_All = nullptr;
    QPushButton* SpeedButton2 = nullptr; // delete a line
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    int Ii_ClientId = 0;
    QString Is_OrderNo;     // the saved voucher's number
    QString Is_ClientClass; // G: the partner's class, for printing

    // --- handlers ---
    void CT_ClientIDEnter();
    // Looks up the partner code as it stands, with its open orders; false when a code typed was
    // refused, which leaves no partner.
    bool LookUpPartner();
    void CT_ClientChange();
    void LoadOpenOrders(const QString& StoreNo, int ClientId);
    void SpeedButton1Click();
    void Btn_AllClick();
    void SpeedButton2Click();
    void DeductionsExit();
    void AddBtnClick();
    void BtnPrintClick();
    void BtnNewClick();
    void SearchBtnClick();
    void Btn_SubQueryClick();
    void ExitBtnClick() { close(); }

    // The print window set up for the saved voucher, not yet shown; null (after a message) when
    // the print type prints nothing.
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetUpKind();
    void FormCreate();
    void RefreshTotals();
    void ClearPartner();
    // The number in a money box (0 when empty); false after naming the box when it holds none.
    bool MoneyOf(QLineEdit* box, const QString& name, double& value);
    OpenOrderFilter Filter() const;

    const VoucherKind& kind_;
    std::unique_ptr<VoucherLines> lines_;
    int lastLoadedClient_ = -1;
    bool saved_ = false;
};

} // namespace accounts
