#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}
namespace printing {
class TFM_PrintOrder;
}

namespace masterdata {

// The partner analysis "客户分析": per partner, the totals of one document kind over a period
// (list and net values, open amounts, quantities, costs and margins), sorted in the window, with
// footer totals; prints the list.
class TClient_AForm : public QWidget {
    Q_OBJECT
public:
    explicit TClient_AForm(QWidget* parent = nullptr);
    ~TClient_AForm() override;

    db::Dataset TQ_Client;

    QListWidget* LB_ItemSel = nullptr;
    QDateEdit* FromDate = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateEdit* ToDate = nullptr;
    QCheckBox* ToDateCheck = nullptr;
    QComboBox* CB_Province = nullptr;
    QLineEdit* Et_CName_Simi = nullptr;
    QComboBox* cb_OrderSts = nullptr;
    QComboBox* cb_SendList = nullptr;
    QComboBox* cb_MemberClass = nullptr;
    QComboBox* cb_Department = nullptr;
    QLineEdit* Et_FFMan = nullptr;
    QLineEdit* Et_BusiMan = nullptr;
    QComboBox* cb_storeList = nullptr;
    QCheckBox* cbx_store = nullptr;
    QCheckBox* cbx_NoComeList = nullptr;
    QCheckBox* cbx_DistBack = nullptr;
    QComboBox* cb_Order = nullptr;
    QCheckBox* cbx_OrderSel = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* LbL_Footer = nullptr;

    QPushButton* BitBtn5 = nullptr; // 查询
    QPushButton* BitBtn3 = nullptr; // 打印
    QPushButton* Btn_History = nullptr;
    QPushButton* BitBtn4 = nullptr; // 退出

    QString Is_SelOrderType = QStringLiteral("S");
    QString Is_QryStoreNo;
    QString Ii_StsID;
    int Ii_MemberNoColPos = 21;

    void LB_ItemSelClick();
    void cb_storeListClick();
    void cbx_NoComeListClick();
    void cbx_DistBackClick();
    void BitBtn5Click();
    void BitBtn3Click();
    void Btn_HistoryClick();
    void BitBtn4Click() { close(); }

    // The footer totals of the list.
    double Money_M_Sum() const;
    double Money_S_Sum() const;
    double Money_NO_Sum() const;
    double Money_Pay_Sum() const;

    QPointer<printing::TFM_PrintOrder> MakeListPrint();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void setColumnVisible(int position, bool visible);
    void setColumnTitle(int position, const QString& title);
    void showFooter();

    db::DatasetModel* model_ = nullptr;
};

} // namespace masterdata
