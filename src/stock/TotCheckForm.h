#pragma once

#include "db/Dataset.h"
#include "db/ResultList.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace stock {

struct CheckScope;

// "库存码洋校验": the stock quantity and list value checked against the period's documents, the
// anomaly lists of lines that point to deleted books or disagree in price, the recording of the
// check's figures and a snapshot of every stock row.
class TFM_TotCheck : public QWidget {
    Q_OBJECT
public:
    explicit TFM_TotCheck(QWidget* parent = nullptr);
    ~TFM_TotCheck() override;

    void BitBtn1Click(); // 开始计算
    void BitBtn3Click(); // 记录本次值
    void Btn_RecLibClick();
    void Btn_QueryClick();
    void cbx_storeClick();

    db::Dataset TQ_DateCheck;  // the check's rows, in memory
    db::ResultList TQ_Anomaly; // the chosen anomaly list
    QString Is_QryStoreNO;     // the store the check covers

    QLineEdit *Et_LastLibNum = nullptr, *Et_LastLibMoney = nullptr, *Et_LastDistNum = nullptr,
              *Et_LastDistMoney = nullptr, *Et_BookId = nullptr, *Et_LibNo = nullptr;
    QLabel *LbL_LastRecTime = nullptr, *LbL_LastLibTime = nullptr;
    QDateEdit *DTP_DBeg = nullptr, *DTP_DEnd = nullptr;
    QTimeEdit *DTP_TBeg = nullptr, *DTP_TEnd = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox *cb_storeList = nullptr, *cb_QryType = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn3 = nullptr, *Btn_RecLib = nullptr, *Btn_Query = nullptr,
                *BitBtn2 = nullptr;
    QTableView *DBGrid1 = nullptr, *DBGrid2 = nullptr; // the check, the anomaly list

private:
    void formCreate();
    QDateTime periodStart() const;
    QDateTime periodEnd() const;
    // The scope of the boxes; false (after saying which) when the book or warehouse is no number.
    bool readScope(CheckScope& scope);
    // The four recorded figures; false after naming the box that holds no number.
    bool readRecorded(double (&figures)[4]);
};

} // namespace stock
