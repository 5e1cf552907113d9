#pragma once

#include "core/BookLookup.h"
#include "core/GridWindow.h"
#include "core/Rights.h"
#include "db/Dataset.h"
#include "ui/CodeBox.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace stock {

// Stock-taking "盘点": books are collected into a count list (by code, from the stock query or
// from the trading history), counted per warehouse and saved as open count lines; ending the
// stock-taking zeroes a chosen part of the stock and sets every counted book to its count. The
// same list carries batch edits of the listed books' data, status and shelf positions.
class TCheckForm : public QWidget,
                   public core::IGridWindow,
                   public core::IBookReceiver,
                   public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TCheckForm(QWidget* parent = nullptr);
    ~TCheckForm() override;

    // --- window state ---
    QString Is_StoreNo;
    QString Ls_LastCol;
    QString Is_AppendFlag;
    QString Is_QryStr;

    db::Dataset TQ_Check; // the count list, in memory only

    // --- operations other windows call ---
    void AddMemo(const db::Dataset& Qry_Temp);
    void AddMemo1(int Pi_BookID, int Pi_LibNo, const QString& Ps_LibPosition);
    void CT_ISBNKeyPress();

    // --- buttons ---
    void BTN_SelBookClick();   // &L选书
    void BTN_HistClick();      // &H进销史
    void BTN_InventoryClick(); // &S盘点保存
    void BTN_StartClick();     // &I开始盘点 / &I结束盘点
    void Btn_ReSetLibClick();  // 统一仓号
    void Btn_UnitPosiClick();  // 统一货位
    void BTN_DelClick();       // &D删除
    void BTN_ClearClick();     // &C清除
    void BTN_MPriceClick();    // 批量修改资料
    void Btn_SetStsClick();    // 设置状态
    void Btn_UptPosiClick();   // 修改货位
    void cbb_ProcessDataChange();
    void cb_BatItemSelChange();

    // IGridWindow
    QTableView* DBGrid1() const override { return Grid; }
    // IBookReceiver
    core::BookReceiverKind BookReceiverKindOf() const override { return core::BookReceiverKind::StockTaking; }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;
    void BookSaved(const core::SavedBook& Book) override;
    bool TakeHistoryLine(const core::HistoryLine& Line) override;
    // IOperatorRights: the stock-taking buttons follow the operator logged in now.
    void OperatorChanged() override;

    // --- controls ---
    QLineEdit* CT_ISBN = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QCheckBox* cbx_QryLibHist = nullptr;
    QTableView* Grid = nullptr;
    QPushButton *BTN_SelBook = nullptr, *BTN_Hist = nullptr, *BTN_Inventory = nullptr, *BTN_Start = nullptr,
                *BTN_Del = nullptr, *BTN_Clear = nullptr, *BTN_Close = nullptr;
    QComboBox *cbb_ProcessData = nullptr, *cb_ClassType = nullptr, *CB_LibNO = nullptr;
    QLabel *Lbl_ClassType = nullptr, *Lbl_LibNO = nullptr;
    QPushButton* Btn_ReSetLib = nullptr;
    QComboBox* cb_LibList = nullptr;
    QLineEdit* Et_LibPosition = nullptr;
    QPushButton *Btn_UnitPosi = nullptr, *Btn_UptPosi = nullptr;
    QLineEdit* CT_PRICE = nullptr;
    QComboBox* cb_BatItemSel = nullptr;
    QPushButton* BTN_MPrice = nullptr;
    QComboBox* cb_BooKSts = nullptr;
    QPushButton* Btn_SetSts = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void openEmptyList();
    void appendRow(QVariantMap values);
    // Whether the store has an open count line of the book in the warehouse.
    bool hasOpenLine(int bookId, int libNo) const;
    // Gives the first row of each book and warehouse without an open count line its stock as 库存
    // and every other row 0, where a row's warehouse or the rows above it changed; a count the clerk
    // did not type goes with it.
    void restateStock();
    void fieldChanged(int field);
    // Reads the store's stock-taking as this window now offers it and sets the caption to match.
    void showStartCaption();
    std::vector<int> listedBookIds() const;

    db::DatasetModel* model_ = nullptr;
    ui::CodeBoxLookup codeLookup_; // the code box's lookup while it runs
    // The stock-taking as this window offered its ending, with the lines it saved itself since:
    // the ending goes through only over exactly these.
    std::vector<int> shownLines_;
    int lastLineShown_ = 0;
    bool restatePending_ = false; // a row's warehouse changed: 库存 is read again once it is posted
    bool restating_ = false;
    bool holdBackRestate_ = false; // every row's warehouse is being set: read once at the end
};

} // namespace stock
