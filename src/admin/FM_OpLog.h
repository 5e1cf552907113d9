#pragma once

#include "admin/OpLogWork.h"
#include "db/Dataset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace admin {

// "操作日志查询": lists the operation log by date range, type, operator and order number, prints
// the list and deletes entries.
class TFM_OpLog : public QWidget {
    Q_OBJECT
public:
    explicit TFM_OpLog(QWidget* parent = nullptr);

    QString Is_OrderName = QStringLiteral("op_date");
    db::Dataset TQ_OpLog;

    QComboBox* CB_OpName = nullptr;
    QComboBox* CB_OpType = nullptr;
    QLineEdit* Et_OrderNo = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Del = nullptr;
    QCheckBox* cbx_DelAll = nullptr;
    QPushButton* Btn_Quit = nullptr;
    QTableView* DBGrid1 = nullptr;

    // The conditions the boxes give now.
    OpLogCriteria Criteria() const;

    void Btn_QueryClick();
    void DBGrid1TitleClick(int column);
    void Btn_PrintClick();
    void Btn_DelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the list shows was made with these, at this server time: deletes keep to it.
    OpLogCriteria listed_;
    QDateTime listedAt_;
};

} // namespace admin
