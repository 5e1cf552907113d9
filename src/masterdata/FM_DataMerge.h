#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace db {
class Dataset;
class DatasetModel;
} // namespace db

namespace masterdata {

// 资料合并: folds a duplicate book, partner or publisher (the merged record) into the record
// that stays (the kept record). The window asks and checks; the database work is in DataMerge.h.
class TFM_DataMerge : public QWidget {
    Q_OBJECT
public:
    explicit TFM_DataMerge(QWidget* parent = nullptr);
    ~TFM_DataMerge() override;

    QTabWidget* PageControl1 = nullptr;
    QPushButton* Btn_Quit = nullptr;

    // --- page 书目 ---
    QLineEdit* Et_ReplBookID = nullptr;
    QLineEdit* Et_BooKID = nullptr;
    QLabel* lbl_ReplName = nullptr;
    QLabel* lbl_ReplPublish = nullptr;
    QLabel* lbl_ReplPrice = nullptr;
    QLabel* lbl_ReplIsbn = nullptr;
    QLabel* lbl_Name = nullptr;
    QLabel* Lbl_Publish = nullptr;
    QLabel* lbl_Price = nullptr;
    QLabel* Lbl_Isbn = nullptr;
    QCheckBox* cbx_DelBookInfo = nullptr;
    QCheckBox* cbx_DispSellMemo = nullptr;
    QCheckBox* cbx_OnlyQryDist = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* Btn_BookInfo = nullptr;
    db::Dataset* TQ_DispSellMemo = nullptr;

    // --- page 客户/供应商 ---
    QRadioButton* RB_Client = nullptr;   // 客户
    QRadioButton* RB_Provider = nullptr; // 供应商
    QLineEdit* CT_ReplClient_ID = nullptr;
    QComboBox* CT_ReplClient_Name = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QCheckBox* cbx_DelClient = nullptr;
    QPushButton* Btn_Client = nullptr;

    // --- page 出版社 ---
    QLineEdit* Et_ReplPublish = nullptr;
    QLineEdit* Et_Publish = nullptr;
    QCheckBox* cbx_Publish = nullptr;
    QPushButton* Btn_ReplPublish = nullptr;

    // --- state ---
    int Ii_ReplClientID = 0;
    int Ii_ClientID = 0;
    int Ii_ReplBookID = 0;
    int Ii_BookID = 0;
    QString Is_Ctype = QStringLiteral("C");

    void FormCreate();
    // Enter in the book id fields.
    void Et_ReplBookIDKeyPress();
    void Et_BooKIDKeyPress();
    void cbx_DispSellMemoClick();
    void Btn_BookInfoClick();
    // Choosing 客户 (0) or 供应商 (1).
    void RG_ClientTypeClick(int Index);
    // Enter in the partner id fields, a choice in the partner combos.
    void CT_ReplClient_IDKeyPress();
    void CT_Client_IDKeyPress();
    // Looks up the partner code of the box as it stands into id; false when a code typed was
    // refused, which leaves no partner.
    bool LookUpClient(QLineEdit* code, QComboBox* names, int& id);
    void CT_ReplClient_NameChange();
    void CT_Client_NameChange();
    void Btn_ClientClick();
    void Btn_ReplPublishClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBookPage();
    QWidget* buildClientPage();
    QWidget* buildPublishPage();
    void showSellMemo();
    void clearBooks();
    void clearClients();
    void fillClientCombos();

    double replPrice_ = 0;
    double price_ = 0;
};

} // namespace masterdata
