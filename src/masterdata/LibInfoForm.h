#pragma once

#include "ui/ListParts.h"

#include <QDialog>
#include <QString>

class QToolButton;

namespace masterdata {

// The list of the warehouses ("LIB_INFO") or of the stores of the chain ("STORE"), by the
// type given when the window is created; adds, changes and deletes entries
// through TAddStoreForm and keeps the counts Gi_LibCnt / Gi_StoreCnt in step.
//
// The warehouse list holds the warehouses of every store; each row carries its store, and a
// change or delete acts on that store's warehouse of that number, never on another store's.
class TLibInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TLibInfoForm(const QString& type, QWidget* parent = nullptr);
    ~TLibInfoForm() override;

    ui::ReportListView* ListView1 = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* ModifyBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* BIconBtn = nullptr;
    QToolButton* ListBtn = nullptr;
    QToolButton* ExitBtn = nullptr;

    QString Is_Type; // "LIB_INFO" or "STORE"

    bool IsStore() const { return Is_Type == QStringLiteral("STORE"); }
    // The store of a warehouse row.
    QString RowStoreNo(int row) const { return ListView1->data(row).toString(); }

    void FormCreate();
    void AddBtnClick();
    void ModifyBtnClick();
    void DeleteBtnClick();
    void BIconBtnClick() { ListView1->setViewStyle(ui::ReportListView::ViewStyle::Icon); }
    void ListBtnClick() { ListView1->setViewStyle(ui::ReportListView::ViewStyle::Report); }
    void ExitBtnClick();

private:
    void buildControls();
    void deleteStore(int row);
    void deleteLib(int row);
};

// The window while it exists.
extern TLibInfoForm* LibInfoForm;

} // namespace masterdata
