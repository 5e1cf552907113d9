#pragma once

#include <QObject>
#include <QPair>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>

class QLineEdit;
class QListView;
class QStandardItemModel;
class QTableView;
class QToolBar;
class QToolButton;

namespace masterdata {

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

// Enter in the edit moves the focus to the next control instead of reaching the dialog's
// default button, as the entry dialogs expect.
void EnterMovesFocus(QLineEdit* edit);

// An edit that takes digits only, at most maxDigits of them: every other key is dropped.
void AcceptDigitsOnly(QLineEdit* edit, int maxDigits);

} // namespace masterdata
