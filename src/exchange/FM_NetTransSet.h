#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace exchange {

// "数据传送参数设置": which head store this database exchanges with and how book, client and
// supplier ids map between the two sites.
class TFM_NetTransSet : public QWidget {
    Q_OBJECT
public:
    explicit TFM_NetTransSet(QWidget* parent = nullptr);
    ~TFM_NetTransSet() override;

    QLineEdit* Et_CenterNo = nullptr;
    QLineEdit* Et_LocalFstBookID = nullptr;
    QLineEdit* Et_FstBookID = nullptr;
    QLineEdit* Et_ClientRID = nullptr;
    QLineEdit* Et_ProviderRID = nullptr;
    QLineEdit* Et_ClientLID = nullptr;
    QLineEdit* Et_ProviderLID = nullptr;
    QLineEdit* Et_OrderHead = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* cbx_DownOrderBook = nullptr;
    QLabel* LbL_BookMaxID = nullptr;
    QLabel* LbL_SetMaxID = nullptr;
    QPushButton* Button1 = nullptr; // 确定
    QPushButton* Button2 = nullptr; // 退出

    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void FormCreate();
};

} // namespace exchange
