#pragma once

#include "db/Dataset.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class DatasetModel;
}

namespace masterdata {

// The memo window "备忘录": customer-relation notes about a partner with a handling status. The
// same boxes enter a memo and serve as search criteria. One window at a time.
class TRemarkForm : public QWidget {
    Q_OBJECT
public:
    explicit TRemarkForm(QWidget* parent = nullptr);
    ~TRemarkForm() override;

    db::Dataset TQ_Remark;

    QButtonGroup* RG_ClientType = nullptr; // 客户, 供应商, 会员, 本店
    QLineEdit* CT_Client_ID = nullptr;
    QLabel* LbL_CTypeName = nullptr;
    QComboBox* CT_Client_Name = nullptr;
    QLineEdit* Et_Title = nullptr;
    QLineEdit* Et_RemarkMan = nullptr;
    QPlainTextEdit* MM_Content = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* FromDateCheck = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* ToDateCheck = nullptr;
    QCheckBox* cbx_SelClient = nullptr;
    QCheckBox* cbx_AllDisp = nullptr;
    QCheckBox* cbx_store = nullptr;
    QComboBox* cb_storeList = nullptr;
    QComboBox* cb_RemarkSts = nullptr;
    QTableView* CT_Grid = nullptr;
    QLabel* Label25 = nullptr;

    QPushButton* AddBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* BitBtn1 = nullptr; // 退出
    QPushButton* Btn_Query = nullptr;
    QPushButton* Btn_SetSts = nullptr;
    QPushButton* Btn_Clear = nullptr;

    QString Is_Ctype = QStringLiteral("C");
    int Ii_ClientID = 2;
    int Ii_RecNo = 0;
    QString Is_QryStoreNO;

    void RG_ClientTypeClick();
    void CT_Client_IDKeyPress(); // Enter in the partner box
    // Looks up the partner (member) code as it stands; false when a code typed was refused, which
    // leaves no partner.
    bool LookUpPartner();
    void CT_Client_NameClick();
    void AddBtnClick();
    void SaveBtnClick();
    void DeleteBtnClick();
    void Btn_QueryClick();
    void Btn_SetStsClick();
    void cbx_storeClick();
    void TQ_RemarkAfterScroll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    bool hasRow() const;

    db::DatasetModel* model_ = nullptr;
};

} // namespace masterdata
