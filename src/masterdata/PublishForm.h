#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace masterdata {

class TPublishFindForm;

// The publisher card "出版社": one row of wq_publish (imprint code, short name, full name,
// class). Its query TQ_PublishFind is the result of the search window "查找", which writes the
// query's statement and opens it; the card shows the current row.
class TPublishForm : public QWidget {
    Q_OBJECT
public:
    explicit TPublishForm(QWidget* parent = nullptr);
    ~TPublishForm() override;

    db::Dataset TQ_PublishFind;

    QLineEdit* CT_Pub_No = nullptr;
    QLineEdit* CT_NAME = nullptr;
    QLineEdit* CT_Full_name = nullptr;
    QComboBox* CT_Pub_Class = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ModifyBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QPointer<TPublishFindForm> PublishFindForm;

    void SetEditState(bool Editing);
    bool IsEditing() const { return editing_; }

    void AddBtnClick();
    void ModifyBtnClick();
    bool SaveBtnClick(); // true when saved
    void DeleteBtnClick();
    void CancelBtnClick();
    void SearchBtnClick();
    void ShowRecord();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool refuse(const QString& text, QWidget* focus, const QString& caption = {});
    bool editing_ = false;
    bool adding_ = false;
};

} // namespace masterdata
