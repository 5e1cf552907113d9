#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QPushButton;

namespace app {

// The quick-launch window: a borderless child window whose four left buttons each show one
// panel of buttons that run the main window's actions (so rights and hand-over values are the
// menu's). It is dragged by its body, as it has no title bar.
class TFM_QuickRunDisp : public QWidget {
    Q_OBJECT
public:
    // actionByName gives the main window's action of that name (nullptr when there is none).
    TFM_QuickRunDisp(const QString& mainCaption, const std::function<QAction*(const QString&)>& actionByName,
                     QWidget* parent = nullptr);
    ~TFM_QuickRunDisp() override;

    QLabel* Label1 = nullptr;
    QPushButton* Btn_Left1 = nullptr;
    QPushButton* Btn_Left2 = nullptr;
    QPushButton* Btn_Left3 = nullptr;
    QPushButton* Btn_Left4 = nullptr;
    QPushButton* Btn_Left5 = nullptr;
    QWidget* Panel1 = nullptr; // 订退转分
    QWidget* Panel2 = nullptr; // 基本资料
    QWidget* Panel3 = nullptr; // 进销管理
    QWidget* Panel4 = nullptr; // 统计分析

    void ShowPanel(QWidget* panel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* makePanel(const QString& name, const QStringList& actions,
                       const std::function<QAction*(const QString&)>& actionByName);
    QPoint dragOffset_;
};

// The one quick-launch window while it exists.
extern TFM_QuickRunDisp* FM_QuickRunDisp;

} // namespace app
