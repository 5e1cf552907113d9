#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace masterdata {

class TPublishForm;

// The publisher search "查找" of the publisher card: its criteria become the card's query, whose
// rows it lists; choosing one brings the card forward on that row.
class TPublishFindForm : public QDialog {
    Q_OBJECT
public:
    explicit TPublishFindForm(TPublishForm* Card);

    QLineEdit* NameEdit = nullptr;
    QLineEdit* Pub_No = nullptr;
    QLineEdit* Full_Name = nullptr;
    QCheckBox* TypeCheck = nullptr;
    QComboBox* TypeCombo = nullptr;
    QPushButton* BitBtn1 = nullptr; // 清除
    QPushButton* BitBtn2 = nullptr; // 查询
    QTableView* DBGrid1 = nullptr;
    QPushButton* SelectBtn = nullptr;
    QPushButton* BitBtn4 = nullptr; // 退出

    bool BitBtn2Click(); // false when the card is editing and the search was not run
    void BitBtn1Click();
    void SelectBtnClick();

protected:
    void done(int result) override;

private:
    QPointer<TPublishForm> card_;
};

} // namespace masterdata
