#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "db/Dataset.h"
#include "ui/CodeBox.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

// "临时单据处理": book demand collected per partner before it is an order (jx_classorder), matched
// to books and partners by name, saved under a temporary number and turned into customer orders.
// Everything it reads and writes belongs to the current store.
class TFM_ClassOrder : public QWidget, public core::IGridWindow, public core::IBookReceiver {
    Q_OBJECT
public:
    explicit TFM_ClassOrder(QWidget* parent = nullptr);
    ~TFM_ClassOrder() override;

    // --- filters ---
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* ToDateCheck = nullptr;
    QLineEdit* OrderNoFind = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* ClientNameFind = nullptr;
    QCheckBox* ClientNameCheck = nullptr;
    QComboBox* CB_DepartMent = nullptr;
    QComboBox* PublishFind = nullptr;
    QLineEdit* AuthorFind = nullptr;
    QComboBox* cb_CovType = nullptr;
    QCheckBox* cbx_BookNotIn = nullptr;
    QCheckBox* cbx_ClientNotIn = nullptr;
    QRadioButton* RB_Sell = nullptr;
    QRadioButton* RB_Buy = nullptr;
    // --- entry ---
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QCheckBox* cbx_DelAll = nullptr;
    QCheckBox* cbx_jump = nullptr;
    QCheckBox* cbx_AutoInDist = nullptr;
    // --- buttons ---
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_Close = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Process = nullptr;
    QPushButton* Btn_Convert = nullptr;
    QPushButton* Btn_History = nullptr;
    QPushButton* Btn_Clear = nullptr;
    QPushButton* Btn_SelBook = nullptr;
    QPushButton* Btn_Del = nullptr;
    QTableView* Grid = nullptr;

    db::Dataset TQ_ClassOrder; // the lines
    db::Dataset TQ_BookSInfo;  // the book lookup's candidate rows

    QString Is_OrderFName = QStringLiteral("department asc ");
    QString Is_ClientType = QStringLiteral("C");
    QString Is_QryStoreNO;
    int Ii_ClientID = 0;
    // Set by the trading history before it hands a book over: "1" takes the book's distribution
    // lines saved after Pdt_Orderdate instead of one line.
    QString Is_AutoInDist = QStringLiteral("0");
    QDateTime Pdt_Orderdate;

    // One line for the book on the current row of Qry_Temp (the lookup's row shape).
    void AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount, const QString& Ps_Remark,
                 int Pi_ClientID, const QString& Ps_ClientName, const QString& Ps_OrderNo);
    // The distribution lines of the book in this store saved after Pdt_Orderdate, each once.
    void AddMemoInDist(int Pi_BookID);

    void Btn_QueryClick();
    void Btn_SaveClick();
    void Btn_DelClick();
    void Btn_ClearClick();
    void Btn_ProcessClick();
    void Btn_ConvertClick();
    void Btn_PrintClick();
    void Btn_HistoryClick();
    void Btn_SelBookClick();
    void CT_ISBNKeyPress();
    void CT_Client_IDEnter();
    void ClientNameFindSelect();
    void ClientNameCheckClick();
    void ClientTypeClick();
    void TitleClick(int column);

    // The grid colour of a line: red without a book, else green without a partner.
    static QColor LineColor(const db::Dataset& Lines, int row);

    // IGridWindow
    QTableView* DBGrid1() const override { return Grid; }
    // IBookReceiver
    core::BookReceiverKind BookReceiverKindOf() const override {
        return core::BookReceiverKind::TemporaryOrders;
    }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;
    bool TakeHistoryLine(const core::HistoryLine& Line) override;

    // Lines added, changed or deleted here that no save has written yet.
    bool HasUnwrittenEdits() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void openLines(const QString& sql, const QVariantMap& params);
    void selectFifthColumn();
    bool listsLine(const QString& orderNo, int seqNo) const;

    db::DatasetModel* model_ = nullptr;
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
    bool closingConfirmed_ = false;
};

} // namespace orders
