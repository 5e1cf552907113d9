#pragma once

#include "admin/RightCodes.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace admin {

// "权限设置": one operator's (or rights group's) rights, bound warehouse, own-clients switch and
// print telephone. The opener names the store when it creates it and fills
// Edit1 (id) and Edit2 (name) before showing it.
class TOperatorMemoForm : public QDialog {
    Q_OBJECT
public:
    explicit TOperatorMemoForm(const QString& storeNo, QWidget* parent = nullptr);

    QString Is_StoreNo;

    QLineEdit* Edit1 = nullptr;     // 用户帐户
    QLineEdit* Edit2 = nullptr;     // 用户名称
    QPushButton* BitBtn1 = nullptr; // &S设置确认
    QPushButton* BitBtn2 = nullptr; // &O退出
    QListWidget* CT_InputBox = nullptr;
    QListWidget* CT_SelectBox = nullptr;
    QListWidget* CT_ModifyBox = nullptr;
    QListWidget* CT_DeleteBox = nullptr;
    QListWidget* CT_OtherBox = nullptr;
    QRadioButton* RadioButton1 = nullptr; // 录入权限
    QRadioButton* RadioButton2 = nullptr; // 修改权限
    QRadioButton* RadioButton3 = nullptr; // 其他权限
    QRadioButton* RadioButton4 = nullptr; // 删除权限
    QRadioButton* RadioButton5 = nullptr; // 查询权限
    QRadioButton* RG_AllLibs = nullptr;   // 所辖仓库: 全部仓
    QRadioButton* RG_OneLib = nullptr;    // 所辖仓库: 单个仓
    QComboBox* cb_LibList = nullptr;
    QCheckBox* cbx_ONLYSELFMANORDER = nullptr;
    QLineEdit* Et_OperatorTel = nullptr;

    void FormShow();
    void AllowAll(RightList list);
    void RG_LibSelTypeClick();
    void BitBtn1Click();

    // The list box of a list, and whether the code's entry is ticked.
    QListWidget* Box(RightList list) const;
    bool Ticked(const QString& code) const;
    void SetTicked(const QString& code, bool on);
    QSet<QString> TickedCodes() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};

} // namespace admin
