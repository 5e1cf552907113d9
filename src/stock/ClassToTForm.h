#pragma once

#include "db/ResultList.h"
#include "stock/ClassTotals.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace stock {

// "分类统计分析": the lines (or headers) of one document kind, or the stock, totalled per
// category over a period, with the grand totals, and handed to the print window.
class TFM_ClassToT : public QWidget {
    Q_OBJECT
public:
    explicit TFM_ClassToT(QWidget* parent = nullptr);
    ~TFM_ClassToT() override;

    void LB_ItemSelClick();
    // The analysis; order is the sort clause of a title click (empty: the grouping's default).
    void BitBtn1Click(const QString& order = {});
    void DBGrid1TitleClick(int column);
    void BitBtn2Click(); // 打印
    void cbx_storeClick();
    void ClientNameCheckClick();
    void CT_Client_IDKeyPress();

    db::ResultList TQ_BookLib;
    int Ii_Kind = 3;
    QString Is_QryStoreNo;
    int Ii_ClientID = 0;
    QString Is_ClientType = QStringLiteral("C");

    QListWidget* LB_ItemSel = nullptr;
    QComboBox *cb_ClassType = nullptr, *cb_storeList = nullptr, *cbx_Lib = nullptr, *cbx_man = nullptr,
              *CT_Client_Name = nullptr, *PublishFind = nullptr, *SDFind = nullptr,
              *cb_BookSecClass = nullptr, *BCFind = nullptr, *cb_Media = nullptr;
    QCheckBox *FromDateCheck = nullptr, *ToDateCheck = nullptr, *cbx_store = nullptr, *cbx_libNo = nullptr,
              *ClientNameCheck = nullptr, *cbx_OrderSel = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QLabel *CT_money_ZM = nullptr, *CT_money_ZS = nullptr, *ST_Sum = nullptr, *ST_MoneyCost = nullptr,
           *ST_MoneyPf = nullptr, *Lbl_MoneyCost = nullptr, *Lbl_MoneyPf = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QTableView* DBGrid1 = nullptr;

private:
    void formCreate();
    void showProfit();
    ClassTotalsCriteria criteria(const QString& order) const;
    void showTotals(const QVariantMap& totals);
    QList<Grouping> groupings_;
    bool totalsWithProfit_ = false; // the kind counted shows its cost and profit
    QHash<int, QString> isbnWords_; // WQ_ISBN key → word, for the ISBN class groups
};

} // namespace stock
