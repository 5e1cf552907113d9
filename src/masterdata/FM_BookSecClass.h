#pragma once

#include "db/Dataset.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace masterdata {

// "书目二级分类": the own classes on the left, the second-level classes of the chosen one on the
// right (dictionary JX_BOOKCLASS + the own class's key_id), added and changed through the
// dictionary entry dialog.
class TFM_BookSecClass : public QWidget {
    Q_OBJECT
public:
    explicit TFM_BookSecClass(QWidget* parent = nullptr);

    db::Dataset TQ_SelfClass;
    db::Dataset TQ_BookClass;
    QTableView* DBGrid1 = nullptr; // own classes
    QTableView* DBGrid2 = nullptr; // second-level classes
    QPushButton* Btn_Add = nullptr;
    QPushButton* Button1 = nullptr; // 修改
    QPushButton* Btn_Del = nullptr;
    QPushButton* Btn_Quit = nullptr;

    // The dictionary of the chosen own class's second-level classes; empty when none is chosen.
    QString SecondClassDict() const;

    void Btn_AddClick();
    void Button1Click();
    void Btn_DelClick();
    void OpenBookClass();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace masterdata
