#pragma once

#include "db/Dataset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace stock {

// "库存实洋计算": the stock's real value from a recorded opening plus the movements since, the
// recording of that opening, a log of recorded values, and the switch that limits gross-profit
// costing to purchases after the opening.
class TFM_LibTotCal : public QWidget {
    Q_OBJECT
public:
    explicit TFM_LibTotCal(QWidget* parent = nullptr);
    ~TFM_LibTotCal() override;

    void Btn_CalLibMMClick(); // 读取期初库存实洋
    void Btn_RecClick();      // 记录期初
    void Btn_CalMoneyClick(); // 计算库存实洋
    void Btn_CalTimeMsClick();
    void Btn_RecMsClick();
    void Btn_QueryClick();
    void cb_SelTypeChange();
    void Btn_SetConfClick();

    db::Dataset TQ_DateCheck; // the rows of the last calculation, in memory
    db::Dataset TQ_Log;       // the recorded values
    int Ii_CalTimeMs = 0;     // 1 while the at-a-date calculation runs

    QRadioButton *rb_InDisc = nullptr, *rb_AvgDisc = nullptr;
    QLineEdit* Et_AvgDisc = nullptr;
    QComboBox *cb_CalType = nullptr, *cb_SelType = nullptr;
    QLabel *ST_FstLibMM = nullptr, *ST_FstLibMS = nullptr, *ST_LibMS_InDisc = nullptr,
           *ST_LibMS_AvgDisc = nullptr;
    QLabel *LbL_LastRecTime = nullptr, *ST_OrderMS = nullptr, *ST_LibMS = nullptr, *ST_TimeLibMs = nullptr;
    QDateEdit* CT_To_Date = nullptr;
    QCheckBox* cbx_CalMoneyPfUseFstTime = nullptr;
    QPushButton *Btn_CalLibMM = nullptr, *Btn_Rec = nullptr, *Btn_CalMoney = nullptr,
                *Btn_CalTimeMs = nullptr, *Btn_RecMs = nullptr, *Btn_Query = nullptr, *Btn_SetConf = nullptr,
                *Btn_Quit = nullptr;
    QTableView *DBGrid1 = nullptr, *DBGrid2 = nullptr; // the calculation, the log

private:
    void formCreate();
    // Lists the movements and returns 进出实洋 over the period up to until (invalid: up to now);
    // false when the recorded opening is no number.
    bool calculate(const QDateTime& until, double& net, double& value);
    db::DatasetModel* logModel_ = nullptr;
};

} // namespace stock
