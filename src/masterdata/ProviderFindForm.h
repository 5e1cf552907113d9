#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class DatasetModel;
}
namespace printing {
class TFM_PrintOrder;
}

namespace masterdata {

// The partner query "客户/供应商查询": finds suppliers, customers or members by the criteria
// boxes, lists them, opens one in the partner card, prints the list and changes a member's
// points. Members come from the member-sharing server when USESALEMONEYPRESHARE is "1".
class TProviderFindForm : public QWidget {
    Q_OBJECT
public:
    explicit TProviderFindForm(QWidget* parent = nullptr);
    ~TProviderFindForm() override;

    db::Dataset TQ_ClientFind;

    QButtonGroup* RG_ClientType = nullptr; // 0 供应商, 1 客户, 2 会员
    QRadioButton* RB_Provider = nullptr;
    QRadioButton* RB_Client = nullptr;
    QRadioButton* RB_Member = nullptr;
    QLineEdit* Et_Code = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* Et_Name_jp = nullptr;
    QLineEdit* ProvinceEdit = nullptr;
    QLineEdit* Et_City = nullptr;
    QLineEdit* Et_Contact = nullptr;
    QLineEdit* Et_Tel = nullptr;
    QComboBox* cbx_man = nullptr;
    QComboBox* TypeCombo = nullptr;
    QComboBox* cb_Department = nullptr;
    QComboBox* cb_UserGrade = nullptr;
    QLineEdit* Et_FFMan = nullptr;
    QLineEdit* Et_BusiMan = nullptr;
    QLineEdit* Et_MemberNo = nullptr;
    QLineEdit* Et_BuyMoneyMin = nullptr;
    QLineEdit* Et_BuyMoneyMax = nullptr;
    QComboBox* cb_QueryType = nullptr;
    QComboBox* ComboBox_Order = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox* cb_storeList = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLabel* Label25 = nullptr;

    QPushButton* BitBtn1 = nullptr; // 清除
    QPushButton* BitBtn2 = nullptr; // 查询
    QPushButton* BitBtn4 = nullptr; // 退出
    QPushButton* SelectBtn = nullptr;
    QPushButton* BitBtn3 = nullptr; // 列表打印
    QPushButton* Btn_PreEnv = nullptr;
    QPushButton* Btn_ClearMoney = nullptr;

    int Kind() const;
    void SetKind(int kind); // as a click on the radio group

    void RG_ClientTypeClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn4Click() { close(); }
    void SelectBtnClick();
    void BitBtn3Click();
    void Btn_ClearMoneyClick();
    void Btn_PreEnvClick();

    // The print window prepared for the list (shown modally by BitBtn3Click); null after a
    // refusal.
    QPointer<printing::TFM_PrintOrder> MakeListPrint();
    // The card opened by the last SelectBtnClick.
    QPointer<QWidget> LastCard;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    bool sharedMembers() const;
    bool hasRow() const;

    db::DatasetModel* model_ = nullptr;
    bool sharedQuery_ = false; // the list came from the member-sharing server
};

} // namespace masterdata
