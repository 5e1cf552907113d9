#pragma once

#include "core/BookLookup.h"
#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace db {
class DatasetModel;
}

namespace masterdata {

// The book card "图书资料": shows, adds, changes and deletes one title of the current store.
// The record lives in TQ_BooksFind (cached, written by SaveBtnClick); the controls show it and
// are copied into it when the book is saved.
class TBooksForm : public QWidget {
    Q_OBJECT
public:
    explicit TBooksForm(QWidget* parent = nullptr);
    ~TBooksForm() override;

    // Settings read at creation.
    QString Is_QryIsbn;
    QString Is_MustUptBookRec;
    QString Is_SelfBarHead;
    QString Is_UseNetStore;
    QString Is_NoBookInSellCalPrice;
    QString Is_NoBookInSellClass;
    QString Is_NoBookInSellPriceSel;
    double If_NoBookInSellSale = 1;
    QString Is_IsbnPos;

    db::Dataset TQ_BooksFind;
    db::Dataset TQ_SameBookList;

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* CT_ISBN = nullptr;
    QLineEdit* ct_selfno = nullptr;
    QLineEdit* ct_name = nullptr;
    QComboBox* ct_publish = nullptr;
    QLineEdit* ct_price = nullptr;
    QLineEdit* ct_Inprice = nullptr;
    QLineEdit* CT_InDiscount = nullptr;
    QLineEdit* CT_discount = nullptr;
    QLineEdit* DBT_SaleDiscount = nullptr;
    QLineEdit* DBT_FstPrice = nullptr;
    QComboBox* CT_busi_class = nullptr;
    QComboBox* CT_self_class = nullptr;
    QComboBox* DBCB_BookClass = nullptr;
    QComboBox* CT_ISBN_class = nullptr;
    QComboBox* CT_media = nullptr;
    QComboBox* CT_book_size = nullptr;
    QComboBox* CT_BOOK_SET = nullptr;
    QComboBox* CT_Boot_Type = nullptr;
    QLineEdit* CT_pack = nullptr;
    QLineEdit* CT_Author = nullptr;
    QLineEdit* CT_TRANSLATOR = nullptr;
    QLineEdit* CT_PUB_TIME = nullptr;
    QLineEdit* CT_PRINT_TIME = nullptr;
    QDateEdit* CT_Publish_Date = nullptr;
    QLineEdit* CT_Remark = nullptr;
    QLineEdit* ct_fstLib = nullptr;
    QLineEdit* CT_PAPER_COUNT = nullptr;
    QLineEdit* CT_PAGE_WORD = nullptr;
    QLineEdit* CT_PRINT_COUNT = nullptr;
    QLineEdit* CT_seri_name = nullptr;
    QLineEdit* CT_seq_no = nullptr;
    QLineEdit* CT_Issue_no = nullptr;
    QCheckBox* cbx_InputLib = nullptr;
    QCheckBox* cbx_ContInput = nullptr;
    QCheckBox* cbx_AutoCreBarCode = nullptr;
    QCheckBox* cbx_UseVaZazeLib = nullptr;
    QPlainTextEdit* Memo_list = nullptr;
    QPlainTextEdit* Memo_content = nullptr;
    QPlainTextEdit* Memo_Preface = nullptr;
    QLabel* book_img = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ModifyBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* Btn_BarCode = nullptr;
    QPushButton* Btn_CreBarCode = nullptr;
    QPushButton* Btn_Copy = nullptr;

    // The window that receives the saved book; it may close meanwhile.
    void SetFMInputOrder(core::IBookReceiver* Receiver);
    core::IBookReceiver* InputOrder() const {
        return LFM_InputOrder && LFM_Window ? LFM_InputOrder : nullptr;
    }

    // Shows one book of a store (OpenBookCard).
    void LoadBook(const QString& StoreNo, int BookId);
    bool IsEditing() const;

    void AddBtnClick();
    void ModifyBtnClick();
    void CancelBtnClick();
    // True when the book was saved.
    bool SaveBtnClick();
    void DeleteBtnClick();
    void CT_ISBNKeyPress();   // Enter in the ISBN field
    void ct_selfnoKeyPress(); // Enter in the own-code field
    void ct_nameKeyPress();   // Enter in the name field
    void ct_InpriceKeyPress();
    void CT_RemarkKeyPress();
    void Btn_CreBarCodeClick();
    void Btn_BarCodeClick(); // the barcode label window for the book shown
    void Btn_CopyClick();
    void DBGrid1Choose();  // Enter or double click in the duplicate list
    void SearchBtnClick(); // the book search, in its card mode
    void cbx_UseVaZazeLibClick();

    void LoadFromBookLib();
    void FillSecondClass();
    void SelectDictByNumber(QComboBox* Combo, const QString& DictName);
    void HideSameBookList();
    void SetFieldsEnabled(bool Enabled);
    void SetButtonsState(bool Editing);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void showRecord();         // controls from the record
    bool recordFromControls(); // the record from the controls; false after a refusal
    // Lists the books the query finds; when there are any, the list takes the focus (true).
    bool showSameBooks(const QString& sql, const QVariantMap& params);
    void copyRowIntoRecord();
    void loadTexts();
    void loadCover();
    void setDateFrom(const QVariant& value);
    void setIsbnClassFrom(const QVariant& keyId);
    void focusAfterIsbn();
    void handBack();
    bool connectBookLib(bool showMissing);

    enum class Mode { Browse, Add, Change };
    Mode mode_ = Mode::Browse;
    std::vector<std::pair<QWidget*, QString>> bound_; // control, column
    db::DatasetModel* sameModel_ = nullptr;
    core::IBookReceiver* LFM_InputOrder = nullptr;
    QPointer<QWidget> LFM_Window;
    bool closing_ = false;
};

} // namespace masterdata
