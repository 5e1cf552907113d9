/*
 * Shows the entries of one dictionary kind in a list and lets the user add, change or delete them.
 * The constructor builds the window, then FormCreate loads the system-entry bound and the rows
 * through Dictionaries. Adding and changing go through TAddDictForm, whose saved number and word
 * are put straight into the list, while deleting calls Dictionaries itself. After a successful
 * edit just the row concerned is touched, so the list is not read again.
 */
#include "masterdata/DictForm.h"

#include "core/WQdata.h"
#include "masterdata/AddDictForm.h"
#include "masterdata/Dictionaries.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

TDictForm::TDictForm(const QString& kind, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DictForm"));
    setWindowTitle(QStringLiteral("类别"));
    // Must be set before FormCreate, which uses the kind for the bound, the rows and the caption.
    Is_DictOption = kind;
    buildControls();
    FormCreate();
}

void TDictForm::buildControls() {
    // ListView1 starts as null, so the controls have to be built before the columns are set.
    ui::BuildListWindow(this);
    ListView1->setColumns(
        {{QStringLiteral("类别名"), 200}, {QStringLiteral("编号"), 100}, {QStringLiteral("添加方式"), 150}});
    resize(500, 360);
}

// With a bound of 5, entry 4 is shown as a system entry and entry 5 as a user-defined one.
QString TDictForm::AddModeText(int keyId, int bound) {
    return keyId < bound ? QStringLiteral("系统") : QStringLiteral("自定义");
}

// The order here is the column order: ModifyBtnClick and DeleteBtnClick read the word back from
// column 0 and the number from column 1.
QStringList TDictForm::rowTexts(int keyId, const QString& word) const {
    return {word, QString::number(keyId), AddModeText(keyId, Ii_Bound)};
}

void TDictForm::FormCreate() {
    ui::WaitCursor wait;
    Dictionaries dict(core::MainDb());
    // The bound has to be read before the rows are added, because rowTexts compares each number
    // with it.
    Ii_Bound = dict.Bound(Is_DictOption);
    ListView1->clear();
    for (const DictEntry& e : dict.Entries(Is_DictOption))
        ListView1->addItem(rowTexts(e.key_id, e.key_word));
    setWindowTitle(DictCaption(Is_DictOption));
}

void TDictForm::prepareDialog(TAddDictForm& dialog) const {
    dialog.SetCaption(windowTitle());
}

void TDictForm::AddBtnClick() {
    TAddDictForm dialog(Is_DictOption, this);
    prepareDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int row = ListView1->addItem(rowTexts(dialog.SavedKeyId, dialog.SavedKeyWord));
    ListView1->selectRow(row);
}

void TDictForm::ModifyBtnClick() {
    const int row = ListView1->selectedRow();
    if (row < 0) {
        ui::ShowMessage(QStringLiteral("请选择一种类型进行修改！"));
        return;
    }
    const QString word = ListView1->text(row, 0);
    const QString number = ListView1->text(row, 1);
    if (number.toInt() < Ii_Bound) {
        ui::ShowMessage(QStringLiteral("系统分类，不能修改"));
        return;
    }
    if (IsProtectedPayMode(Is_DictOption, word)) {
        ui::ShowMessage(QStringLiteral("现金或支票方式，不能修改"));
        return;
    }
    TAddDictForm dialog(Is_DictOption, this);
    prepareDialog(dialog);
    dialog.Et_KeyID->setText(number);
    dialog.Et_KeyWord->setText(word);
    dialog.Is_KeyID_Old = number;
    dialog.Is_KeyWord_Old = word;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The row keeps its place even when its number changed; the order by number returns with the
    // next FormCreate.
    ListView1->setItem(row, rowTexts(dialog.SavedKeyId, dialog.SavedKeyWord));
}

void TDictForm::DeleteBtnClick() {
    const int row = ListView1->selectedRow();
    if (row < 0) {
        ui::ShowMessage(QStringLiteral("请选择一个用户类型！"));
        return;
    }
    const QString word = ListView1->text(row, 0);
    const int number = ListView1->text(row, 1).toInt();
    // Refusals come first: asking to confirm what cannot be done only to refuse it misleads.
    if (number < Ii_Bound) {
        ui::ShowMessage(QStringLiteral("系统分类，不能删除"));
        return;
    }
    if (IsProtectedPayMode(Is_DictOption, word)) {
        ui::ShowMessage(QStringLiteral("现金或支票方式，不能删除"));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("真的想删除此记录吗？"), QStringLiteral("注意")))
        return;
    {
        // The row leaves the list after DeleteEntry has returned, so an exception from the
        // database work leaves it visible.
        ui::WaitCursor wait;
        Dictionaries(core::MainDb()).DeleteEntry(Is_DictOption, number, word);
    }
    ListView1->removeItem(row);
}

} // namespace masterdata
