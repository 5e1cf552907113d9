#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTableView;

namespace printing {

// The pack-list picker "打印打包单": lines of the printed order picked, one at a time, into a list
// of their own. The print window hands it its print rows; the picked list lives as long as the
// picker and is written nowhere.
class TFM_PrnPack : public QWidget {
    Q_OBJECT
public:
    explicit TFM_PrnPack(QWidget* owner);

    QPointer<db::Dataset> TQ_BookMemoList; // the print window's rows
    db::Dataset TQ_BookSelList;            // the picked lines (never applied)
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
    QPushButton* Btn_Sel = nullptr;
    QPushButton* Btn_UnSel = nullptr;
    QPushButton* Btn_Quit = nullptr;

    void SetSource(db::Dataset& rows);
    void Btn_SelClick();   // 选中
    void Btn_UnSelClick(); // 不选
};

} // namespace printing
