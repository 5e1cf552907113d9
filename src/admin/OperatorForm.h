#pragma once

#include "db/Dataset.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace admin {

// "人员权限设置": the operators and rights groups of a store, added, changed and deleted here;
// the rights editor opens from it for the operator shown.
class TOperatorForm : public QWidget {
    Q_OBJECT
public:
    explicit TOperatorForm(QWidget* parent = nullptr);

    QString Is_StoreNo;
    db::Dataset TQ_UserList;

    QTableView* DBGrid1 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* BitBtn2 = nullptr; // &R设置权限
    QPushButton* BitBtn1 = nullptr; // &O退出
    QGroupBox* GroupBox1 = nullptr; // 添加用户区
    QLineEdit* Et_ID = nullptr;
    QLineEdit* CT_Password = nullptr;
    QLineEdit* CT_Inform = nullptr;
    QLineEdit* ET_Name = nullptr;
    QComboBox* Cb_CType = nullptr;
    QLineEdit* Et_Department = nullptr;
    QLineEdit* Et_QryName = nullptr;
    QComboBox* cb_storeList = nullptr;

    void AddBtnClick();
    void SaveBtnClick();
    void DeleteBtnClick();
    void BitBtn2Click();
    void Et_QryNameChange();
    void cb_storeListClick();
    void CT_InformKeyPress();

    // True while a new operator is being entered (the id box is open).
    bool EnteringNew() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OpenList(bool ordered);
    void ShowCurrentRow();
    void PasswordsDiffer();
};

} // namespace admin
