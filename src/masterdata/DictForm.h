#pragma once

#include "ui/ListParts.h"

#include <QDialog>
#include <QString>

class QToolButton;

namespace masterdata {

class TAddDictForm;

// The list of one dictionary: its entries with number and whether they are system entries,
// adding, changing and deleting them through the entry dialog. The kind is given when
// the window is created.
class TDictForm : public QDialog {
    Q_OBJECT
public:
    explicit TDictForm(const QString& kind, QWidget* parent = nullptr);

    ui::ReportListView* ListView1 = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* ModifyBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* BIconBtn = nullptr;
    QToolButton* ListBtn = nullptr;
    QToolButton* ExitBtn = nullptr;

    QString Is_DictOption; // the kind
    int Ii_Bound = 0;      // entries numbered below it are system entries

    void FormCreate();
    void AddBtnClick();
    void ModifyBtnClick();
    void DeleteBtnClick();
    void BIconBtnClick() { ListView1->setViewStyle(ui::ReportListView::ViewStyle::Icon); }
    void ListBtnClick() { ListView1->setViewStyle(ui::ReportListView::ViewStyle::Report); }
    void ExitBtnClick() { close(); }

    static QString AddModeText(int keyId, int bound);

private:
    void buildControls();
    QStringList rowTexts(int keyId, const QString& word) const;
    // The entry dialog takes this window's caption for its title and its word label.
    void prepareDialog(TAddDictForm& dialog) const;
};

} // namespace masterdata
