#pragma once

#include "accounts/Settlement.h"
#include "accounts/SettlementReceipt.h"
#include "core/Rights.h"
#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The window "结算单": the settlement of a period in one of four modes, its print, and the
// batch gross-profit costing run. The report itself writes nothing.
class TMonthCheckForm : public QWidget, public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TMonthCheckForm(QWidget* parent = nullptr);
    ~TMonthCheckForm() override;

    db::Dataset TQ_DateCheck; // the result rows, kept in the window only

    QDateEdit* DTP_DBeg = nullptr;
    QTimeEdit* DTP_TBeg = nullptr;
    QDateEdit* DTP_DEnd = nullptr;
    QTimeEdit* DTP_TEnd = nullptr;
    QCheckBox* OperatorCheck = nullptr;
    QComboBox* cb_Operator = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox* cb_storeList = nullptr;
    QComboBox* cb_CalType = nullptr;
    QCheckBox* cbx_class = nullptr;
    QPushButton* BitBtn1 = nullptr; // 开始结算
    QPushButton* BtnPrint = nullptr;
    QPushButton* BitBtn2 = nullptr; // 退出
    QPushButton* Btn_CalMoneyPf = nullptr;
    QPushButton* Btn_NoCalRec = nullptr;
    QLabel* Lbl_NoCalRec = nullptr;
    QLabel* Lbl_LastTime = nullptr;
    QLabel* lbl_ALoneInSign = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Lbl_PreMoney = nullptr;
    QLineEdit* Et_PreMoney = nullptr; // 备用金
    QPushButton* Btn_OpenBox = nullptr;
    QLabel* ST_OpenBoxNum = nullptr;
    QTableView* DBGrid1 = nullptr;

    QString Is_QryStoreNO;
    double If_OtherFee = 0;

    void BitBtn1Click();
    void cb_CalTypeClick();
    void cbx_storeClick();
    void cb_storeListChange();
    void Btn_CalMoneyPfClick();
    void Btn_NoCalRecClick();
    void BtnPrintClick();
    void Btn_OpenBoxClick();
    void Et_PreMoneyEnter();
    int OpenBoxNum() const { return openBoxNum_; }
    const core::PosDeviceSettings& Pos() const { return pos_; }
    // The print window of the last result, set up but not shown (null before any run).
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    // The mode of the last run (empty before any).
    const QString& LastMode() const { return lastMode_; }
    // A retail-only cashier logged in now sees only his own takings; anyone else chooses freely.
    void OperatorChanged() override;

private:
    void BuildControls();
    void FormCreate();
    SettlementCriteria Criteria() const;
    void FillResult(const std::vector<SettlementRow>& rows);

    void decideOperator();    // the modes and the operator condition the logged-in operator may use
    void selectOwnOperator(); // the logged-in operator in the combo, added when not listed
    ReceiptHead Head() const;
    std::vector<SettlementRow> Rows() const;
    void SetOpenBoxNum(int n);
    void PrintReceiptA();
    void PrintReceiptB();
    void PrintReceiptC();

    core::PosDeviceSettings pos_;
    QString prnPort_, boxPort_; // the settlement's printer and drawer ports
    int openBoxNum_ = 0;
    bool onlySale_ = false;
    bool useTPSystem_ = false;
    bool rentMoneyCal_ = false;
    QString lastMode_;
};

} // namespace accounts
