/*
 * Adds or changes either a store or a warehouse, with one set of fields serving both. The mode
 * picks the labels, digit limits and column lengths when the controls are built, and later which
 * save routine runs. Within each routine a marker for the old record separates adding from
 * changing: an empty Is_StoreNo_Old for stores, -1 in Op_LibNo for warehouses. The opener must
 * therefore set that marker before the save button is pressed. Both routines look for clashes
 * before they write, and return false with the dialog still open when they find one.
 */
#include "masterdata/AddStoreForm.h"
#include "ui/ColumnLength.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "masterdata/StoresAndWarehouses.h"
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
// Column sizes: store_no char(5), wq_libup.lib_no smallint, lib_name varchar(30),
// store_name varchar(50), remark varchar(100).
constexpr int kStoreNoDigits = 5;
// Four digits reach 9999 at most, which a smallint (up to 32767) holds; a fifth digit could go
// past it.
constexpr int kLibNoDigits = 4;
constexpr int kLibNameLength = 30;
constexpr int kStoreNameLength = 50;
constexpr int kRemarkLength = 100;
} // namespace

// Is_LibStoreNo starts as this store's own number. Changing a warehouse uses whatever it holds at
// that time, while adding one sets it again.
TAddStoreForm::TAddStoreForm(const QString& type, QWidget* parent) : QDialog(parent), Is_Type(type) {
    setObjectName(QStringLiteral("AddStoreForm"));
    Is_LibStoreNo = core::G().Gs_StoreNo.trimmed();
    buildControls();
}

TAddStoreForm::~TAddStoreForm() = default;

void TAddStoreForm::buildControls() {
    const bool store = IsStore();
    setWindowTitle(store ? QStringLiteral("增加门市/分店") : QStringLiteral("增加仓库"));
    Lb_LibNo = new QLabel(store ? QStringLiteral("系统编号") : QStringLiteral("仓号："), this);
    Lb_LibName = new QLabel(store ? QStringLiteral("门市/分店名称") : QStringLiteral("仓名："), this);
    auto* remarkLabel = new QLabel(QStringLiteral("备注："), this);
    Et_LibNo = new QLineEdit(this);
    Et_LibNo->setObjectName(QStringLiteral("Et_LibNo"));
    ui::AcceptDigitsOnly(Et_LibNo, store ? kStoreNoDigits : kLibNoDigits);
    Et_LibName = new QLineEdit(this);
    Et_LibName->setObjectName(QStringLiteral("Et_LibName"));
    ui::SetMaxLengthFromColumn(Et_LibName, store ? QStringLiteral("wq_store") : QStringLiteral("wq_lib_info"),
                               store ? QStringLiteral("store_name") : QStringLiteral("lib_name"),
                               store ? kStoreNameLength : kLibNameLength);
    Et_Remark = new QLineEdit(this);
    Et_Remark->setObjectName(QStringLiteral("Et_Remark"));
    ui::SetMaxLengthFromColumn(Et_Remark, store ? QStringLiteral("wq_store") : QStringLiteral("wq_lib_info"),
                               QStringLiteral("remark"), kRemarkLength);
    for (QLineEdit* edit : {Et_LibNo, Et_LibName, Et_Remark})
        ui::EnterMovesFocus(edit);
    auto* form = new QFormLayout;
    form->addRow(Lb_LibNo, Et_LibNo);
    form->addRow(Lb_LibName, Et_LibName);
    form->addRow(remarkLabel, Et_Remark);
    ui::BuildEntryDialog(this, form);
}

void TAddStoreForm::BitBtn1Click() {
    // The message is built from the label, so it names the field in the wording of the current
    // mode.
    if (Et_LibNo->text().trimmed().isEmpty()) {
        ui::ShowMessage(Lb_LibNo->text() + QStringLiteral("不能为空"));
        Et_LibNo->setFocus();
        return;
    }
    if (Et_LibName->text().trimmed().isEmpty()) {
        ui::ShowMessage(Lb_LibName->text() + QStringLiteral("不能为空"));
        Et_LibName->setFocus();
        return;
    }
    // The dialog closes only after a routine reports success, so a refusal leaves the typed text
    // in place for correction.
    if (IsStore() ? saveStore() : saveLib())
        accept();
}

// The store number stays text from the field to the database call, so leading zeros survive: "001"
// and "1" are different numbers here, and going from one to the other counts as a change of
// number.
bool TAddStoreForm::saveStore() {
    const QString number = Et_LibNo->text().trimmed();
    const QString name = Et_LibName->text().trimmed();
    const QString remark = Et_Remark->text().trimmed();
    StoresAndWarehouses stores(core::MainDb());
    if (!Is_StoreNo_Old.isEmpty()) {
        // The old number goes along with the name so that the store being changed can be told from
        // others; an add passes an empty one.
        if (stores.StoreNameTaken(name, Is_StoreNo_Old)) {
            ui::ShowMessage(QStringLiteral("已有相同名称门市/分店！"));
            Et_LibName->setFocus();
            return false;
        }
        // Runs just for a new number, since StoreNoTaken gets no old number to leave out and a
        // store keeping its number would be matched with itself.
        if (number != Is_StoreNo_Old) {
            if (stores.StoreNoTaken(number)) {
                ui::ShowMessage(QStringLiteral("已有相同编号门市/分店！"));
                Et_LibNo->setFocus();
                return false;
            }
            // Only the store row would take the new number; the rows of the store elsewhere would
            // be left belonging to a store that no longer exists.
            const QStringList tables = stores.TablesHoldingStore(Is_StoreNo_Old);
            // A single table with rows of the store is enough to refuse. The message lists the
            // tables found, so the user can see what holds the number.
            if (!tables.isEmpty()) {
                ui::ShowMessage(QStringLiteral("系统编号为") + Is_StoreNo_Old +
                                QStringLiteral("的门市/分店在以下数据表中还有记录，不能修改系统编号：") +
                                tables.join(QStringLiteral("、")));
                Et_LibNo->setFocus();
                return false;
            }
        }
        ui::WaitCursor wait;
        stores.ChangeStore(Is_StoreNo_Old, number, name, remark);
    } else {
        // A clash of name or number gives the same message here, and the focus goes to the number
        // in either case.
        if (stores.StoreNameTaken(name, QString()) || stores.StoreNoTaken(number)) {
            ui::MessageBox(QStringLiteral("相同系统编号或相同名称记录已存在，请重新输入!"),
                           QStringLiteral("提示"));
            Et_LibNo->setFocus();
            return false;
        }
        ui::WaitCursor wait;
        stores.AddStore(number, name, remark);
    }
    SavedNo = number;
    SavedName = name;
    SavedRemark = remark;
    return true;
}

bool TAddStoreForm::saveLib() {
    // A warehouse being changed keeps its number: it comes from Op_LibNo, and the number field is
    // not converted.
    const int number = Op_LibNo == -1 ? Et_LibNo->text().trimmed().toInt() : Op_LibNo;
    const QString name = Et_LibName->text();
    const QString remark = Et_Remark->text().trimmed();
    // Stops entries such as "0" or "000", and also a text that toInt() cannot convert, which
    // yields 0.
    if (number <= 0) {
        ui::ShowMessage(QStringLiteral("仓号必须大于零"));
        Et_LibNo->setFocus();
        return false;
    }
    StoresAndWarehouses libs(core::MainDb());
    if (Op_LibNo == -1) {
        // A new warehouse belongs to the store the program runs as, read again at the moment of
        // saving.
        Is_LibStoreNo = core::G().Gs_StoreNo.trimmed();
        if (libs.LibExists(Is_LibStoreNo, number, name)) {
            ui::MessageBox(QStringLiteral("同仓号或同仓名记录已存在，请重新输入!"), QStringLiteral("提示"));
            Et_LibNo->setFocus();
            return false;
        }
        ui::WaitCursor wait;
        libs.AddLib(Is_LibStoreNo, number, name, remark);
    } else {
        // The number is passed as well, to tell the warehouse being changed from others of that
        // store with the same name.
        if (libs.LibNameTaken(Is_LibStoreNo, name, number)) {
            ui::ShowMessage(QStringLiteral("有同名仓库！"));
            Et_LibName->setFocus();
            return false;
        }
        ui::WaitCursor wait;
        libs.ChangeLib(Is_LibStoreNo, number, name, remark);
    }
    // Made from the integer, so leading zeros are dropped: "007" is handed back as "7", unlike a
    // store number, which is returned as typed apart from outer blanks.
    SavedNo = QString::number(number);
    SavedName = name;
    SavedRemark = remark;
    return true;
}

} // namespace masterdata
