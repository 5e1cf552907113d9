#pragma once

#include "core/GridWindow.h"
#include "core/Rights.h"
#include "db/Dataset.h"
#include "db/ResultList.h"
#include "db/TotalsReader.h"
#include "masterdata/BooksFind.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace masterdata {

// The book search "检索书目": lists the catalogue by any combination of criteria on two pages,
// opens a listed book's card, prints the list and its barcodes, opens the picture window,
// generates a periodical's issues, checks for duplicate titles and toggles whether a book shows
// in lists. BookLibSel is "UseBookQuery" (main menu) or "BooksForm" (book card), given when the
// window is created.
class TBooksFindForm : public QWidget, public core::IGridWindow, public core::IOperatorRights {
    Q_OBJECT
public:
    explicit TBooksFindForm(const QString& mode, QWidget* parent = nullptr);
    ~TBooksFindForm() override;

    // The discount columns of the trades the operator logged in now may not enter are hidden.
    void OperatorChanged() override;

    QString BookLibSel;
    QString Is_ViewName;  // the duplicate-title view in use, empty when none
    QString Is_ViewQuery; // the statement it was made from

    // The result, read page by page as the grid scrolls; nothing in it is ever written.
    db::ResultList TQ_BooksFind;
    // The grid's current row, copied out of the result for the routines that read a record (the
    // book card, the show toggle, the picture window); empty when nothing is listed.
    db::Dataset TQ_BookRow;
    // The whole result, read in full only for whole-list work (printing, the barcode window).
    db::Dataset TQ_BookList;
    // The statement and parameters of the last search run.
    core::SqlCondition LastSearch;
    // Counts a result longer than its first page, off the window's thread.
    db::TotalsReader CountReader;

    QTabWidget* PageControl1 = nullptr;
    // Page "1".
    QLineEdit* NameFind = nullptr;
    QComboBox* PublishFind = nullptr;
    QLineEdit* ISBNFind = nullptr;
    QLineEdit* AuthorFind = nullptr;
    QComboBox* BCFind = nullptr;
    QComboBox* ISBNClassFind = nullptr;
    QLineEdit* PriceFind_L = nullptr;
    QLineEdit* PriceFind_S = nullptr;
    QCheckBox* cbx_InputDate = nullptr;
    QButtonGroup* RG_InputDate = nullptr; // 0 ">", 1 "<"
    QDateEdit* DTP_InputDate = nullptr;
    QComboBox* SDFind = nullptr;
    QLineEdit* Et_Name_Jp = nullptr;
    QLineEdit* Et_SelfNo = nullptr;
    QComboBox* cb_BookSecClass = nullptr;
    QCheckBox* cbx_PubDate = nullptr;
    QButtonGroup* RG_PubDate = nullptr;
    QDateEdit* DTP_PubDate = nullptr;
    QLineEdit* Et_BookID = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox* cb_storeList = nullptr;
    // Page "2".
    QCheckBox* cbx_StsTime = nullptr;
    QButtonGroup* RG_StsTime = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QComboBox* cb_InMode = nullptr;
    QLineEdit* Et_SeriName = nullptr;
    QLineEdit* Et_Translator = nullptr;
    QLineEdit* Iss_No = nullptr;
    QLineEdit* Et_SeqNo = nullptr;
    QComboBox* cb_Media = nullptr;
    QCheckBox* cbx_booksts = nullptr;
    QComboBox* cb_ShowType = nullptr;
    QPushButton* Btn_ShowType = nullptr;
    QCheckBox* cbx_SameBook = nullptr;
    QLineEdit* Et_SameNameNum = nullptr;
    QComboBox* cb_MagzNum = nullptr;
    QLineEdit* Et_YearNum = nullptr;
    QCheckBox* cbx_Usemagz2No = nullptr;
    QPushButton* Btn_CreMagzNum = nullptr;
    // Buttons, grid, sort and count.
    QPushButton* BitBtn2 = nullptr; // 查询
    QPushButton* BitBtn5 = nullptr; // 打印
    QPushButton* BitBtn1 = nullptr; // 清除
    QPushButton* BitBtn4 = nullptr; // 退出
    QPushButton* SelectBtn = nullptr;
    QPushButton* Button1 = nullptr; // 打印条码
    QPushButton* Btn_img = nullptr;
    QTableView* DBGrid1() const override { return DBGrid1_; }
    QComboBox* cb_OrderBy = nullptr;
    QLabel* Lbl_Count = nullptr;

    // The criteria as the controls hold them.
    BookFindCriteria Criteria() const;

    // Runs the search; false when it was not run (a refusal or a No to the question).
    bool BitBtn2Click();
    void BitBtn1Click(); // 清除
    void BitBtn5Click(); // 打印
    void Button1Click(); // 打印条码
    void Btn_imgClick();
    void SelectBtnClick(); // also a double click and Enter in the grid
    void Btn_CreMagzNumClick();
    void Btn_ShowTypeClick();
    void cb_MagzNumChange();
    void ISBNFindEnter();
    void FillSecondClass();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildPage1();
    QWidget* buildPage2();
    void FormCreate();
    void decideHiddenFields();
    void arrangeColumns();
    void currentRowChanged();
    void showCount();
    // Reads every row of the result into TQ_BookList.
    void copyWholeList();
    void dropView();
    bool prepareSameBookView(BookFindCriteria& c);

    QTableView* DBGrid1_ = nullptr;
    QStringList hiddenFields_; // columns the operator's rights keep hidden
    bool layoutApplied_ = false;
};

} // namespace masterdata
