#pragma once

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QObject>
#include <QPair>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

class QLineEdit;
class QListView;
class QStandardItemModel;
class QTableView;

namespace ui {

// The list of the small master-data windows: one row per entry with a few text columns, shown
// either as a report (a read-only grid, whole rows selected) or as large icons naming the
// entries. Both views share the model and the selection, so switching keeps the chosen row.
class ReportListView : public QStackedWidget {
    Q_OBJECT
public:
    enum class ViewStyle { Report, Icon };

    explicit ReportListView(QWidget* parent = nullptr);

    // Column captions and widths in pixels (0 leaves the width to the view).
    void setColumns(const QList<QPair<QString, int>>& columns);

    int count() const;
    // Appends a row and returns its index; data rides along with the row for the window's use.
    int addItem(const QStringList& texts, const QVariant& data = {});
    void setItem(int row, const QStringList& texts);
    QString text(int row, int column) const;
    QVariant data(int row) const;
    void removeItem(int row);
    void clear();

    // The chosen row, -1 when none is chosen.
    int selectedRow() const;
    void selectRow(int row);

    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const;

    QTableView* reportView() const { return report_; }
    QListView* iconView() const { return icons_; }

private:
    QStandardItemModel* model_;
    QTableView* report_;
    QListView* icons_;
};

// The tool bar of these windows: 增加, 修改, 删除, 图标, 列表, 退出.
struct ListToolButtons {
    QToolButton* AddBtn = nullptr;
    QToolButton* ModifyBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* BIconBtn = nullptr;
    QToolButton* ListBtn = nullptr;
    QToolButton* ExitBtn = nullptr;
};
QToolBar* MakeListToolBar(QWidget* parent, ListToolButtons& buttons);

// Lays out a list window: the tool bar above the list, each button wired to the window's
// handler of the same name. W has the members AddBtn … ExitBtn and ListView1 and the handlers
// AddBtnClick … ExitBtnClick; the window sets the list's columns afterwards.
template <class W> void BuildListWindow(W* window) {
    ListToolButtons buttons;
    QToolBar* bar = MakeListToolBar(window, buttons);
    window->AddBtn = buttons.AddBtn;
    window->ModifyBtn = buttons.ModifyBtn;
    window->DeleteBtn = buttons.DeleteBtn;
    window->BIconBtn = buttons.BIconBtn;
    window->ListBtn = buttons.ListBtn;
    window->ExitBtn = buttons.ExitBtn;
    window->ListView1 = new ReportListView(window);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(bar);
    layout->addWidget(window->ListView1, 1);
    QObject::connect(window->AddBtn, &QToolButton::clicked, window, &W::AddBtnClick);
    QObject::connect(window->ModifyBtn, &QToolButton::clicked, window, &W::ModifyBtnClick);
    QObject::connect(window->DeleteBtn, &QToolButton::clicked, window, &W::DeleteBtnClick);
    QObject::connect(window->BIconBtn, &QToolButton::clicked, window, &W::BIconBtnClick);
    QObject::connect(window->ListBtn, &QToolButton::clicked, window, &W::ListBtnClick);
    QObject::connect(window->ExitBtn, &QToolButton::clicked, window, &W::ExitBtnClick);
}

// Lays out an entry dialog: its form above the buttons 保存 (BitBtn1, wired to BitBtn1Click)
// and 取消 (CancelBtn, which rejects the dialog).
template <class D> void BuildEntryDialog(D* dialog, QFormLayout* form) {
    dialog->BitBtn1 = new QPushButton(QStringLiteral("保存"), dialog);
    dialog->BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    dialog->CancelBtn = new QPushButton(QStringLiteral("取消"), dialog);
    dialog->CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dialog->BitBtn1);
    buttons->addWidget(dialog->CancelBtn);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addLayout(buttons);
    QObject::connect(dialog->BitBtn1, &QPushButton::clicked, dialog, &D::BitBtn1Click);
    QObject::connect(dialog->CancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Enter in the edit moves the focus to the next control instead of reaching the dialog's
// default button, as the entry dialogs expect.
void EnterMovesFocus(QLineEdit* edit);

// An edit that takes digits only, at most maxDigits of them: every other key is dropped.
void AcceptDigitsOnly(QLineEdit* edit, int maxDigits);

} // namespace ui
