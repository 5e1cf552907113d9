/*
 * Runs the list window for either warehouses or stores, with Is_Type choosing the columns, the
 * query and the delete path. The constructor builds the controls and then loads the rows. After
 * that the button handlers edit the database through TAddStoreForm or StoresAndWarehouses and
 * patch the list in place, without loading it again. Each successful add or delete also moves the
 * matching counter in core::G(), and the exit button sets that counter from the rows. A warehouse
 * row carries its store number as row data, because the number in the list alone does not say
 * which store's warehouse is meant.
 */
#include "masterdata/LibInfoForm.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "masterdata/AddStoreForm.h"
#include "masterdata/StoresAndWarehouses.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

TLibInfoForm* LibInfoForm = nullptr;

namespace {
// List columns: name, number, remark and, for warehouses, their store.
constexpr int kNameColumn = 0;
constexpr int kNumberColumn = 1;
constexpr int kRemarkColumn = 2;
} // namespace

TLibInfoForm::TLibInfoForm(const QString& type, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LibInfoForm"));
    // Is_Type must be set before buildControls and FormCreate run, since both ask IsStore() which
    // kind of list this is.
    Is_Type = type;
    buildControls();
    LibInfoForm = this;
    FormCreate();
}

TLibInfoForm::~TLibInfoForm() {
    // Another window may have put itself into LibInfoForm since, so the pointer is cleared only
    // while it still names this one.
    if (LibInfoForm == this)
        LibInfoForm = nullptr;
}

void TLibInfoForm::buildControls() {
    // The shared builder must run first: the code below already uses ListView1.
    ui::BuildListWindow(this);
    if (IsStore()) {
        setWindowTitle(QStringLiteral("门市/分店管理"));
        ListView1->setColumns({{QStringLiteral("门市/分店名称"), 200},
                               {QStringLiteral("系统编号"), 100},
                               {QStringLiteral("备注"), 200}});
    } else {
        setWindowTitle(QStringLiteral("仓库管理"));
        // The list holds every store's warehouses, so it says whose each one is.
        ListView1->setColumns({{QStringLiteral("仓库名称"), 200},
                               {QStringLiteral("仓号"), 100},
                               {QStringLiteral("备注"), 200},
                               {QStringLiteral("门市/分店"), 100}});
    }
    resize(640, 380);
}

void TLibInfoForm::FormCreate() {
    ui::WaitCursor wait;
    StoresAndWarehouses data(core::MainDb());
    ListView1->clear();
    if (IsStore()) {
        for (const StoreRow& s : data.Stores())
            ListView1->addItem({s.store_name, s.store_no, s.remark});
    } else {
        // The second argument is the row data that RowStoreNo reads back when a warehouse is
        // changed or deleted.
        for (const LibRow& l : data.Warehouses())
            ListView1->addItem({l.lib_name, QString::number(l.id), l.remark, l.store_no}, l.store_no);
    }
}

void TLibInfoForm::AddBtnClick() {
    TAddStoreForm dialog(Is_Type, this);
    // A new entry has no number yet; ModifyBtnClick puts the row's own warehouse number here
    // instead.
    dialog.Op_LibNo = -1;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The Saved fields are read only after the dialog was accepted, and they fill the new row
    // without a new query.
    if (IsStore()) {
        ListView1->addItem({dialog.SavedName, dialog.SavedNo, dialog.SavedRemark});
        ++core::G().Gi_StoreCnt;
    } else {
        ListView1->addItem({dialog.SavedName, dialog.SavedNo, dialog.SavedRemark, dialog.Is_LibStoreNo},
                           dialog.Is_LibStoreNo);
        ++core::G().Gi_LibCnt;
    }
}

void TLibInfoForm::ModifyBtnClick() {
    const int row = ListView1->selectedRow();
    if (row < 0) {
        ui::ShowMessage(QStringLiteral("请选择一条记录进行修改！"));
        return;
    }
    TAddStoreForm dialog(Is_Type, this);
    const QString number = ListView1->text(row, kNumberColumn);
    dialog.Et_LibName->setText(ListView1->text(row, kNameColumn));
    dialog.Et_LibNo->setText(number);
    dialog.Et_Remark->setText(ListView1->text(row, kRemarkColumn));
    if (IsStore()) {
        // A store's number stays editable, so the old one is handed over separately from the text
        // in the number box.
        dialog.Is_StoreNo_Old = number;
    } else {
        dialog.Op_LibNo = number.toInt();
        dialog.Is_LibStoreNo = RowStoreNo(row);
        // Warehouse number and store together identify the record, so the number box is locked
        // during a change.
        dialog.Et_LibNo->setEnabled(false);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    ListView1->setItem(row, {dialog.SavedName, dialog.SavedNo, dialog.SavedRemark});
}

void TLibInfoForm::DeleteBtnClick() {
    const int row = ListView1->selectedRow();
    if (row < 0) {
        ui::ShowMessage(QStringLiteral("请选择一条记录！"));
        return;
    }
    IsStore() ? deleteStore(row) : deleteLib(row);
}

// The question comes first, then the refusal of the store or warehouse that must stay, as the
// clerks know it.
void TLibInfoForm::deleteStore(int row) {
    const QString number = ListView1->text(row, kNumberColumn);
    if (!ui::AskYesNo(QStringLiteral("真的想删除此条记录吗？"), QStringLiteral("提示")))
        return;
    if (number == core::G().Gs_StoreNo.trimmed()) {
        ui::ShowMessage(QStringLiteral("此店本地默认，不能删除！"));
        return;
    }
    {
        // The inner block ends the wait cursor before the counter and the list are updated.
        ui::WaitCursor wait;
        StoresAndWarehouses(core::MainDb()).DeleteStore(number);
    }
    --core::G().Gi_StoreCnt;
    ListView1->removeItem(row);
}

void TLibInfoForm::deleteLib(int row) {
    const int number = ListView1->text(row, kNumberColumn).toInt();
    const QString storeNo = RowStoreNo(row);
    StoresAndWarehouses libs(core::MainDb());
    // The contents are read before the question, because the counts are part of its text.
    const LibContents contents = libs.Contents(storeNo, number);
    // The question names what goes with the warehouse, so nothing is lost unseen.
    QString question = QStringLiteral("真的想删除此仓库吗？对应此仓库存记录也将全部删掉!");
    if (contents.stockRows > 0)
        question += QStringLiteral("\n此仓库现有库存记录%1条，库存数量合计%2。")
                        .arg(contents.stockRows)
                        .arg(contents.stockQuantity);
    if (contents.hasOrderLines)
        question += QStringLiteral("\n单据明细中还有此仓库的记录，单据保留不删。");
    if (!ui::AskYesNo(question, QStringLiteral("提示")))
        return;
    // The test goes by the number alone, so it holds for warehouse 1 of whichever store the row
    // belongs to.
    if (number == 1) {
        ui::ShowMessage(QStringLiteral("一号仓为本地默认仓库，不能删除！"));
        return;
    }
    {
        ui::WaitCursor wait;
        libs.DeleteLib(storeNo, number);
    }
    --core::G().Gi_LibCnt;
    ListView1->removeItem(row);
}

// The counter is taken from the rows shown: a list with 3 stores sets Gi_StoreCnt to 3, whatever
// the single steps had added up to.
void TLibInfoForm::ExitBtnClick() {
    if (IsStore())
        core::G().Gi_StoreCnt = ListView1->count();
    else
        core::G().Gi_LibCnt = ListView1->count();
    close();
}

} // namespace masterdata
