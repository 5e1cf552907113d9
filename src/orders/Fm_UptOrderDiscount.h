#pragma once

#include "db/Dataset.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

// "修改单据折扣": changes only the discounts (and the extra text) of the lines of a saved order
// and brings the header's net value, open amounts and average discount in line with them. It
// moves no stock and writes no payment.
class TFm_UptOrderDiscount : public QWidget {
    Q_OBJECT
public:
    explicit TFm_UptOrderDiscount(QWidget* parent = nullptr);
    ~TFm_UptOrderDiscount() override;

    // The order query's "仅修改单据折扣" for an order of the kind (I, B, X, L, S, C, Y, D, K):
    // checks the right and the order (audited, another operator's, held, paid, invoiced,
    // voided: refused with a message), then opens the window on it owned by Owner, with the
    // edit mark written when USEORDERINUPTSTS is "1". Null when refused.
    static TFm_UptOrderDiscount* OpenForOrder(QWidget* Owner, const QString& Kind, const QString& OrderNo);

    QString Is_TableName; // wq_loading or wq_sell
    QString Is_TableMemo; // wq_loadmemo or wq_sellmemo
    QLabel* Label_OrderType = nullptr;
    QLineEdit* Et_OrderNo = nullptr;
    QLineEdit* CT_Discount = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Close = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* ST_RecNum = nullptr;
    QLabel* ST_BookNum = nullptr;
    QLabel* ST_MoneyM = nullptr;
    QLabel* ST_MoneyS = nullptr;
    QLabel* ST_DiscountSum = nullptr;
    QLabel* ST_AveDiscount = nullptr;

    db::Dataset TQ_BookSell;  // the header
    db::Dataset TQ_BookSInfo; // the lines

    // Opens the order of the current store; "没有此单号!" leaves the lines closed.
    void QryOrderMemo(const QString& Ps_OrderNo);
    // Enter in the order-number box: the opener's checks for the new number, its edit mark,
    // and the previous order's mark cleared.
    void Et_OrderNoEnter();
    void CT_DiscountEnter();
    void Btn_SaveClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void updateTotals();
    void writeEditMark();
    void clearEditMark();

    db::DatasetModel* model_ = nullptr;
    QString markedKind_; // the order whose edit mark this window wrote
    QString markedOrderNo_;
};

} // namespace orders
