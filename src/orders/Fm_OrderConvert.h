#pragma once

#include "core/GridWindow.h"
#include "db/Dataset.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/ConversionSources.h"
#include "orders/OrderConvertQuery.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace db {
class DatasetModel;
}

namespace orders {

// "收/报订单汇总转报订单": summarises the open lines of customer orders (Y), purchase orders (X) or
// distributions (D) and turns the summary into lines of a new or open order window. The copied
// lines travel with the keys of their source lines, which the target's save settles in its own
// transaction.
class TFm_OrderConvert : public QWidget, public core::IGridWindow {
    Q_OBJECT
public:
    explicit TFm_OrderConvert(QWidget* parent = nullptr);
    ~TFm_OrderConvert() override;

    // --- choices above the pages ---
    QRadioButton* RB_Y = nullptr; // 收订
    QRadioButton* RB_X = nullptr; // 报订
    QRadioButton* RB_D = nullptr; // 分发
    QButtonGroup* RG_OrderSel = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* ToDateCheck = nullptr;
    QDateEdit* DateTimePicker3 = nullptr;
    QCheckBox* cbx_Limtbeg = nullptr;
    QDateEdit* DateTimePicker4 = nullptr;
    QCheckBox* cbx_LimtEnd = nullptr;
    QComboBox* cb_CovList = nullptr;
    QComboBox* cb_AddRecType = nullptr;
    QTabWidget* Pages = nullptr;
    // --- page 1 ---
    QComboBox* PublishFind = nullptr;
    QCheckBox* ClientNameCheck = nullptr;
    QLineEdit* CT_Client_ID = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QLineEdit* Et_CName_Simi = nullptr;
    QComboBox* CB_NameQryType = nullptr;
    QLineEdit* Et_FFMan = nullptr;
    QLineEdit* Et_Busiman = nullptr;
    QComboBox* cb_MemberClass = nullptr;
    QComboBox* cb_Department = nullptr;
    QComboBox* cb_OrderName = nullptr;
    QCheckBox* cbx_OrderDesc = nullptr;
    QCheckBox* cbx_ListNotGroup = nullptr;
    // --- page 2 ---
    QLineEdit* ISBNFind = nullptr;
    QCheckBox* cbx_NotSts = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QLineEdit* Et_OrderRemark = nullptr;
    QLineEdit* Et_AddMesg = nullptr;
    QLineEdit* Et_OrderNo = nullptr;
    QLineEdit* Et_RespNo = nullptr;
    QLineEdit* Et_InMode = nullptr;
    QLineEdit* Et_BookName = nullptr;
    // --- page 3 ---
    QComboBox* cb_Operator = nullptr;
    QCheckBox* cbx_PayMode = nullptr;
    QComboBox* Cb_PayMode = nullptr;
    QComboBox* SDFind = nullptr;
    QLineEdit* Et_SelfNo = nullptr;
    QCheckBox* cbx_SendMode = nullptr;
    QComboBox* cb_SendMode = nullptr;
    QCheckBox* cbx_libNo = nullptr;
    QComboBox* cbx_Lib = nullptr;
    QComboBox* cbx_man = nullptr;
    QLineEdit* Et_BookClass = nullptr;
    QPushButton* Btn_SetDefault = nullptr;
    // --- buttons, grid, totals ---
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_Convert = nullptr;
    QPushButton* Btn_Del = nullptr;
    QPushButton* Btn_Print = nullptr;
    QPushButton* Btn_Close = nullptr;
    QTableView* DBGrid2 = nullptr;
    QLabel* ST_Lib = nullptr;
    QLabel* ST_RecNum = nullptr;
    QLabel* ST_OrderNum = nullptr;
    QLabel* Lb_OrderNum = nullptr;
    QLabel* Money_S_Sum = nullptr;
    QLabel* Money_M_Sum = nullptr;
    QLabel* BookNum_Sum = nullptr;

    db::Dataset TQ_CovMemo; // the summary

    QString Is_QryStoreNo;
    QString Is_Ctype = QStringLiteral("Y");
    QString Is_ClientType = QStringLiteral("C");
    QString Is_RmkHead_Cov;
    QString Is_OnlyAuthed = QStringLiteral("0");
    QString Is_CovertSts = QStringLiteral("0");
    int Ii_ClientID = 0;
    int Ii_DblClk = 0;
    bool Ib_QueryLib = true;
    bool Ib_DSeleClient = false;
    // The target windows bound by the first conversion; later ones go there while they are open.
    QPointer<TBookInForm> IFM_BookIn;
    QPointer<TBookSellForm> IFM_BookSell;
    bool IB_FMC_Close() const { return IFM_BookIn || IFM_BookSell; }

    void RG_OrderSelClick();
    void Btn_QueryClick();
    void Btn_ConvertClick();
    void DBGrid2DblClick();
    void Btn_DelClick();
    void Btn_PrintClick();
    void Btn_SetDefaultClick();
    void CT_Client_IDEnter();
    // Looks up the partner code as it stands; false when a code typed was refused (no partner).
    bool LookUpClient();
    void CT_Client_NameSelect();
    void cb_CovListChange();
    // The stock and, for distributions, the customer orders not yet arrived of the current row.
    void ShowRowStock();

    // The filters as the controls hold them.
    OrderConvertFilter Filter() const;

    // IGridWindow
    QTableView* DBGrid1() const override { return DBGrid2; }
    int KindIndex() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setColumns();
    void updateTotals();
    void fillCombos();
    QWidget* findTarget(const QString& targetKind, bool purchaseSide);
    void showInHost(QWidget* window);

    db::DatasetModel* model_ = nullptr;
    OrderConvertFilter lastFilter_;
    QHash<QString, QList<ConversionSourceLine>> sources_;
    qint64 summaryNo_ = 0;
    bool layoutLoaded_ = false;
};

} // namespace orders
