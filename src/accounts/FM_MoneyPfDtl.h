#pragma once

#include "accounts/MoneyPfQueries.h"
#include "db/Dataset.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QPushButton;

namespace printing {
class TFM_PrintOrder;
}

namespace accounts {

// The window "毛利成本详细记录查询": the cost matches behind gross profit, as a detail list, per
// client, per supplier and per purchased title, each with its sums and its print. It only reads.
class TFM_MoneyPfDtl : public QWidget {
    Q_OBJECT
public:
    explicit TFM_MoneyPfDtl(QWidget* parent = nullptr);
    ~TFM_MoneyPfDtl() override;

    db::ResultList TQ_ListMemo;  // the detail list, read as the grid scrolls
    db::TotalsReader Totals;     // the detail list's sums, read beside the window
    db::Dataset TQ_ClientList;   // totals per client
    db::Dataset TQ_ProviderList; // totals per supplier
    db::Dataset FD_LinkList;     // totals per title

    QDateTimeEdit *DTP_BegOut = nullptr, *DTP_EndOut = nullptr, *DTP_BegIn = nullptr, *DTP_EndIn = nullptr;
    QCheckBox *cbx_BegOut = nullptr, *cbx_EndOut = nullptr, *cbx_BegIn = nullptr, *cbx_EndIn = nullptr;
    QLineEdit *Et_OrderNoOut = nullptr, *Et_OrderNOIn = nullptr, *Et_BookID = nullptr;
    QCheckBox* cbx_ClientOut = nullptr;
    QLineEdit* Et_ClientIdOut = nullptr;
    QComboBox* CB_ClientOut = nullptr;
    QCheckBox* cbx_ClientIn = nullptr;
    QLineEdit* Et_ClientIdIn = nullptr;
    QComboBox* cb_ClientIn = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox* cb_storeList = nullptr;
    QCheckBox *cbx_OnlyTot = nullptr, *cbx_OrderBy = nullptr;
    QComboBox *cb_ProviderClass = nullptr, *cb_ClientClass = nullptr;
    QLineEdit *Et_OutBookNum = nullptr, *Et_CName_Simi = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QCheckBox *cbx_LinkBookinfo = nullptr, *cbx_DispClientName = nullptr;
    QComboBox* cb_SeleType = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableView *DBGrid1 = nullptr, *DBGrid2 = nullptr, *DBGrid3 = nullptr, *DBGrid4 = nullptr;
    QLabel* Lbl_Sums[8] = {};
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn1 = nullptr, *BitBtn4 = nullptr;

    QString Is_QryStoreNO;
    int Ii_ClientID_Out = 0, Ii_ClientID_In = 0;
    QString Is_OrderFName = QStringLiteral("seq_no");
    int Is_ClientFName = 1;

    MoneyPfCriteria Criteria() const;
    void BitBtn2Click(); // 查询
    void BitBtn1Click(); // 清除
    void BitBtn3Click(); // 打印
    void BindSumLabels(const QString& view);
    // The print window of the current view, set up but not shown.
    QPointer<printing::TFM_PrintOrder> MakePrintWindow();
    // The sum label texts as shown: 销售码洋 … 进货实洋.
    QStringList SumTexts() const;

private:
    void BuildControls();
    void FormCreate();
    void StoreChanged();
    void PartnerEnter(bool client);
    void PartnerTick(bool client);
    void ShowSums();

    db::Dataset printRows_; // the detail list copied for printing
    QString boundView_ = QStringLiteral("1");
    QVariantMap detailSums_;
};

} // namespace accounts
