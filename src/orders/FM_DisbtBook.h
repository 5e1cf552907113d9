#pragma once

#include "core/BookLookup.h"
#include "db/Dataset.h"
#include "orders/DistGenerate.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

class TBookInForm;

// The statement of the allotted lines (no rows: the window appends them), whose columns the list
// layout names.
QString DistAllottedLinesSql();

// The distribution window ("分发窗口"): shares the copies arriving on the purchase window's
// current line among receivers (customers waiting on customer orders, any customers, members or
// branch stores) as allotted lines, with optional reductions of the purchase-order lines they
// were ordered on; "&C生成分发单" turns them into one order per receiver (DistGenerate). Owned by
// the purchase window that opened it (its IFM_DisbtBook). Nothing is written before generation.
class TFM_DisbtBook : public QWidget, public core::IBookReceiver {
    Q_OBJECT
public:
    explicit TFM_DisbtBook(TBookInForm* owner);
    ~TFM_DisbtBook() override;

    // --- fields ---
    QString Is_StoreNo;
    QString Is_OrderFName;
    QString Is_Cal = QStringLiteral("0");
    int i_BookID = 0;
    db::Dataset* TQ_BookInfo = nullptr; // the purchase window's lines

    // --- lists ---
    db::Dataset TQ_Lib;       // receivers
    db::Dataset TQ_BookSInfo; // allotted lines
    db::Dataset TQ_OrderList; // purchase-order lines of the current customer-order line
    db::Dataset TQ_BaoList;   // purchase-order reductions
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
    QTableView* DBGrid3 = nullptr;
    QTableView* DBGrid4 = nullptr;

    // --- controls ---
    QLineEdit* Et_BookName = nullptr;
    QLineEdit* Et_Isbn = nullptr;
    QLabel* Lb_Price = nullptr;
    QLineEdit* Et_Price = nullptr;
    QLineEdit* Et_Publish = nullptr;
    QLineEdit* Et_Number = nullptr;
    QLabel* lbl_NoDistNum = nullptr;
    QLabel* Lbl_Pack = nullptr;
    QLabel* ST_Book_Sum = nullptr;
    QComboBox* cb_DistType = nullptr;
    QCheckBox* cbx_DistType = nullptr;
    QCheckBox* cbx_SelRemark = nullptr;
    QCheckBox* cbx_SelAddMesg = nullptr;
    QCheckBox* cbx_SelOtherInfo = nullptr;
    QCheckBox* cbx_SelDiscount = nullptr;
    QCheckBox* cbx_DispAllOrder = nullptr;
    QCheckBox* cbx_DirectBack = nullptr;
    QCheckBox* cbx_BaoOrder = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QLineEdit* Et_QryBookName = nullptr;
    QComboBox* cbQryType = nullptr;
    QLineEdit* Et_QryIsbn = nullptr;
    QComboBox* cb_SendMode = nullptr;

    QPushButton* Btn_Recive = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Btn_NextRec = nullptr;
    QPushButton* Btn_beforeRec = nullptr;
    QPushButton* Btn_Query = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Btn_SelBao = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Btn_UptBookInfo = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_SetDefault = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* btn_Quit = nullptr;

    // --- interface ---
    void SetStoreNo(const QString& Ps_StoreNo) { Is_StoreNo = Ps_StoreNo; }
    void SetEditValue();
    void cb_DistTypeClick();
    void SetDbridList(const QString& Ps_BookName, const QString& Ps_Isbn, const QString& Ps_Publish,
                      const QString& Ps_Price, const QString& Ps_Pack);
    // What the purchase window's "&D分发" does on every opening.
    void OpenFromPurchase();

    // --- handlers ---
    void Btn_ReciveClick();
    void Button1Click();
    void Btn_NextRecClick();
    void Btn_beforeRecClick();
    void Btn_QueryClick();
    void Button3Click();
    void Btn_SelBaoClick();
    void Button4Click();
    void Button2Click();
    void Btn_UptBookInfoClick();
    void Btn_PrintClick();
    void Btn_SetDefaultClick();
    void Btn_SaveClick();
    void btn_QuitClick();
    void ReceiverTitleClick(int column);

    // Allotted lines or reductions wait for generation.
    bool HasPending() const;
    // The questions and the stock check of the generation (nothing written). Null when nothing
    // is to be generated this time. The caller numbers it (DistGenerate::number) once its own
    // questions are answered, then writes it. WithArrival: a stock-in saved in the same
    // transaction brings copies first, so the stock is checked only there, after them.
    std::shared_ptr<DistGenerate> PrepareGeneration(bool WithArrival = false);
    // After the generation committed: print question, lists closed, window closed.
    void AfterGenerated();

    // The sums shown: quantities typed in the receiver list, and what is left to distribute.
    int BookSum() const;
    int NoDistNum() const;

    // IBookReceiver: the card hands a saved book back.
    core::BookReceiverKind BookReceiverKindOf() const override {
        return core::BookReceiverKind::Distribution;
    }
    QWidget* ReceiverWindow() override { return this; }
    void AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) override;
    void BookSaved(const core::SavedBook& Book) override;

    // Whether a code names the window's book: the book the code finds in the store (as scanned, or
    // the same ISBN as ISBN-10 or EAN-13, with or without hyphens) is the window's.
    bool IsBookCode(const QString& code) const;
    // The question to ask before the receiver row gets the window's copies: a customer-order line
    // of another title, which the clerk's by-name query may list (an order taken under another
    // title record of the same book); empty for a row of the window's title.
    QString AnotherTitleQuestion(int row) const;

    // Whether a stored sort text may be used: a comma list of known receiver columns.
    static bool IsKnownOrderBy(const QString& orderBy);

    // The boxes that need 系统设置 follow the operator logged in now (after 重新登录 too).
    void OperatorChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void FormCreate();
    void openAllotted();
    void openReductions();
    // The query texts that name a book go with the book the window leaves.
    void forgetBookQuery();
    void buildReceivers(bool fromQuery);
    void setReceiverColumns();
    void loadOrderList();
    void CalcTotals();
    void ReceiverEnter();
    void addReductionForCurrent(int distId);
    // Fills the reduction at row (a new one when row is below 0) from the current purchase-order line;
    // chosen: the clerk chose it (&D选择报订), so taking the allotment back leaves it.
    void putReduction(int row, int qty, int distId, bool chosen);
    // A receiver row as the window's title sees it, stable across list rebuilds: the customer-order
    // line, or the customer.
    QString receiverKey(int row) const;
    // The allotment the receiver keyed so is on (receiverDist_); 0 for none.
    int receiverDistOf(const QString& key) const;
    // The number of a reduction chosen for the receiver row and not yet allotted; 0 for none.
    int pendingDistOf(int row) const;
    // The receiver row's reduction chosen or its allotment made after the clerk's Yes still stands.
    bool allowedBefore(int row) const;
    void allottedAfterPost();
    void printList(const QString& title);
    QString distType() const;
    DistInput generationInput() const;
    void allottedBeforePost();
    void allottedFieldChanged(int field);

    TBookInForm* owner_ = nullptr;
    db::DatasetModel* libModel_ = nullptr;
    db::DatasetModel* allotModel_ = nullptr;
    db::DatasetModel* orderModel_ = nullptr;
    db::DatasetModel* baoModel_ = nullptr;
    QString shownType_;
    int nextDistId_ = 0;
    // The allotment a receiver (receiverKey) is on: the one its chosen reduction waits for, or the
    // last one made for it.
    QHash<QString, int> receiverDist_;
    bool closeAsked_ = false;
    bool generated_ = false;
};

} // namespace orders
