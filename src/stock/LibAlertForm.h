#pragma once

#include "core/BookLookup.h"
#include "db/Dataset.h"
#include "db/ResultList.h"
#include "ui/CodeBox.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace db {
class DatasetModel;
}

namespace stock {

// The stock alert "库存报警": low limits of stock rows are set on the first page, the stock rows
// below their limit are listed on the second, read again each time it is shown.
class TLibAlertForm : public QWidget, public core::IBookReceiver {
    Q_OBJECT
public:
    explicit TLibAlertForm(QWidget* parent = nullptr);
    ~TLibAlertForm() override;

    db::Dataset TQ_LibAlertSet;     // the books whose limits are set, in memory
    db::ResultList TQ_LibAlertList; // the rows in alert

    void AddMemo(const db::Dataset& Qry_Temp);
    void CT_ISBNKeyPress();
    void Btn_SelBookClick();
    void Btn_SetLowClick(); // 统一下限
    void BitBtn1Click();    // 设置确认
    void ReadAlertList();

    // IBookReceiver
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::StockAlert; }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;

    QTabWidget* PageControl1 = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QLineEdit* Et_LibLow = nullptr;
    QPushButton *Btn_SelBook = nullptr, *Btn_SetLow = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QTableView* DBGrid1 = nullptr; // the setting list
    QTableView* DBGrid2 = nullptr; // the alert list

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openEmptyList();
    db::DatasetModel* model_ = nullptr;
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
};

} // namespace stock
