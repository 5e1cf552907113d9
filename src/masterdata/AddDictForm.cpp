/*
 * Takes the number and word of one dictionary entry and saves them through Dictionaries as a new
 * entry or as a change to an existing one. Is_KeyID_Old decides which, so the opener has to set it
 * and Is_KeyWord_Old before the save button is pressed. A save runs from field checks that need no
 * database, through the lookups, to the rename question and then the write. The first check that
 * fails ends the attempt with nothing written.
 */
#include "masterdata/AddDictForm.h"
#include "ui/ColumnLength.h"

#include "core/WQdata.h"
#include "masterdata/Dictionaries.h"
#include "ui/ListParts.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {
// key_id is an integer; nine digits always fit.
constexpr int kKeyIdDigits = 9;
// key_word is varchar(30), and so is the parameter rows' name.
constexpr int kKeyWordLength = 30;
} // namespace

TAddDictForm::TAddDictForm(const QString& kind, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddDictForm"));
    Is_DictOption = kind;
    buildControls();
}

void TAddDictForm::buildControls() {
    Lb_KeyID = new QLabel(QStringLiteral("编号："), this);
    Lb_KeyWord = new QLabel(QStringLiteral("用户类别："), this);
    Et_KeyID = new QLineEdit(this);
    Et_KeyID->setObjectName(QStringLiteral("Et_KeyID"));
    ui::AcceptDigitsOnly(Et_KeyID, kKeyIdDigits);
    Et_KeyWord = new QLineEdit(this);
    Et_KeyWord->setObjectName(QStringLiteral("Et_KeyWord"));
    ui::SetMaxLengthFromColumn(Et_KeyWord, QStringLiteral("wq_dict"), QStringLiteral("key_word"),
                               kKeyWordLength);
    ui::EnterMovesFocus(Et_KeyID);
    ui::EnterMovesFocus(Et_KeyWord);
    auto* form = new QFormLayout;
    form->addRow(Lb_KeyID, Et_KeyID);
    form->addRow(Lb_KeyWord, Et_KeyWord);
    ui::BuildEntryDialog(this, form);
}

void TAddDictForm::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    Lb_KeyWord->setText(caption);
}

// Shows the message first and then moves the focus, so the cursor is in the field once the message
// is gone. It does not end the save itself: callers must return right after it.
bool TAddDictForm::refuse(const QString& text, QLineEdit* field) {
    ui::ShowMessage(text);
    field->setFocus();
    return false;
}

void TAddDictForm::BitBtn1Click() {
    const QString numberText = Et_KeyID->text().trimmed();
    const QString word = Et_KeyWord->text().trimmed();
    // Has to come before the conversion below, because toInt() turns an empty text into 0, which
    // would then be checked as if it had been typed.
    if (numberText.isEmpty()) {
        refuse(QStringLiteral("编号不能为空"), Et_KeyID);
        return;
    }
    if (word.isEmpty()) {
        refuse(QStringLiteral("类别不能为空"), Et_KeyWord);
        return;
    }
    const int number = numberText.toInt();
    // Book status numbers keep to one digit: 9 passes, 10 is refused.
    if (Is_DictOption == QStringLiteral("WQ_BOOKINFO_STS") && number > 9) {
        refuse(QStringLiteral("图书状态编号不能大于9!"), Et_KeyID);
        return;
    }
    Dictionaries dict(core::MainDb());
    const int bound = dict.Bound(Is_DictOption);
    // The bound itself is allowed. With a bound of 10, 9 is refused and 10 goes on.
    if (number < bound) {
        refuse(QStringLiteral("请输入") + QString::number(bound) + QStringLiteral("以上的数字"), Et_KeyID);
        return;
    }
    // Holds a value for a change and none for a new entry. Both lookups below get it, and the
    // ChangeEntry branch may dereference it because that branch runs under the same condition.
    const std::optional<int> oldKeyId =
        IsNewEntry() ? std::nullopt : std::optional<int>(Is_KeyID_Old.toInt());
    if (dict.NumberTaken(Is_DictOption, number, oldKeyId)) {
        refuse(QStringLiteral("已有相同编号记录存在，请重新输入!"), Et_KeyID);
        return;
    }
    if (dict.WordTaken(Is_DictOption, word, oldKeyId)) {
        refuse(QStringLiteral("已有相同类别名称记录存在，请重新输入!"), Et_KeyWord);
        return;
    }

    // The question comes before any write, so the entry, its parameter rows and the books are
    // changed together or not at all.
    bool renameInCatalogue = false;
    // A change of the number alone, say 3 to 5 with the same word, asks nothing, nor does a kind
    // without a catalogue column.
    if (!IsNewEntry() && word != Is_KeyWord_Old && !CatalogueColumn(Is_DictOption).isEmpty())
        renameInCatalogue = ui::AskYesNo(CatalogueRenameQuestion(Is_DictOption));

    {
        ui::WaitCursor wait;
        if (IsNewEntry())
            dict.AddEntry(Is_DictOption, number, word);
        else
            dict.ChangeEntry(Is_DictOption, *oldKeyId, Is_KeyWord_Old, number, word, renameInCatalogue);
    }
    SavedKeyId = number;
    SavedKeyWord = word;
    accept();
}

} // namespace masterdata
