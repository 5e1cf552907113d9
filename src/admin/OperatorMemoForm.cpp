/*
 * Shows and saves the rights of one operator. The constructor builds five tick lists from
 * RightCodesOf, with each entry carrying its right's code; the first showEvent calls FormShow,
 * which ticks what GrantedRights returns and loads the other settings. From then on the widgets
 * hold the state: AllowAll and the user change the ticks, and BitBtn1Click reads everything back
 * and passes it to SaveRights. Edit1 must hold the operator's id before the dialog is shown.
 */
#include "admin/OperatorMemoForm.h"
#include "ui/GuardedConnect.h"

#include "admin/Operators.h"
#include "core/Lookups.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admin {

namespace {

// What "允许全部" of a list ticks (every entry but the last `keep` ones, which keep their state)
// and the one entry it then unticks.
struct AllowRule {
    RightList list;
    // Counted from the end of the list, so the order of RightCodesOf matters for Modify: of 10
    // entries with keep 2, indexes 0 to 7 are ticked and 8 and 9 are left alone.
    int keep;
    const char* untick; // code, or nullptr
};
// ONLYSALE_INPUT is unticked because it restricts: BitBtn1Click warns that with it the operator
// has only retail and settlement functions.
constexpr AllowRule kAllowRules[] = {
    {RightList::Input, 0, "ONLYSALE_INPUT"}, {RightList::Modify, 2, "INUPDATEPRICE"},
    {RightList::Other, 0, "CLASSCHECK"},     {RightList::Delete, 0, nullptr},
    {RightList::Select, 0, nullptr},
};

constexpr auto kCodeRole = Qt::UserRole;

} // namespace

// The lists stay unticked here, as the operator's id is not known until the caller has filled
// Edit1.
TOperatorMemoForm::TOperatorMemoForm(const QString& storeNo, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OperatorMemoForm"));
    setWindowTitle(QStringLiteral("权限设置"));
    Is_StoreNo = storeNo;

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("用户帐户："), this));
    head->addWidget(ui::NewEdit(this, Edit1, "Edit1"));
    head->addWidget(new QLabel(QStringLiteral("用户名称："), this));
    head->addWidget(ui::NewEdit(this, Edit2, "Edit2"));
    Edit1->setReadOnly(true);
    Edit2->setReadOnly(true);
    head->addStretch();

    // box and allow are references to the member pointers, so each call builds a group and also
    // sets two members; Box() relies on the list ones.
    auto list = [this](RightList which, QListWidget*& box, QRadioButton*& allow, const QString& title,
                       const QString& allowText, const char* boxName, const char* radioName) {
        auto* group = new QGroupBox(title, this);
        box = new QListWidget(group);
        box->setObjectName(QLatin1String(boxName));
        for (const RightCode& r : RightCodesOf(which)) {
            auto* item = new QListWidgetItem(QString::fromUtf8(r.caption), box);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
            // The code is what the lookups compare; the caption is for display only.
            item->setData(kCodeRole, QLatin1String(r.code));
        }
        // The size hints depend on the entries, so this has to follow the loop.
        box->setMinimumWidth(box->sizeHintForColumn(0) + 40);
        // Most of a list in sight: the longest one scrolls only a little.
        box->setMinimumHeight(box->sizeHintForRow(0) * 18 + 2 * box->frameWidth());
        allow = new QRadioButton(allowText, group);
        allow->setObjectName(QLatin1String(radioName));
        auto* layout = new QVBoxLayout(group);
        layout->addWidget(box, 1);
        layout->addWidget(allow);
        // clicked also fires when the button is already on, so the rule can be applied again after
        // ticks were changed by hand; toggled would not. As the only radio button in its group
        // box, it stays on once clicked.
        ui::connectGuarded(allow, &QRadioButton::clicked, this, [this, which] { AllowAll(which); });
        return group;
    };
    const QString all = QStringLiteral("允许全部");
    auto* lists = new QHBoxLayout;
    lists->addWidget(list(RightList::Input, CT_InputBox, RadioButton1, QStringLiteral("录入权限"), all,
                          "CT_InputBox", "RadioButton1"));
    lists->addWidget(list(RightList::Modify, CT_ModifyBox, RadioButton2, QStringLiteral("修改权限"), all,
                          "CT_ModifyBox", "RadioButton2"));
    lists->addWidget(list(RightList::Other, CT_OtherBox, RadioButton3, QStringLiteral("其他权限"),
                          QStringLiteral("允许所有"), "CT_OtherBox", "RadioButton3"));
    lists->addWidget(list(RightList::Delete, CT_DeleteBox, RadioButton4, QStringLiteral("删除权限"), all,
                          "CT_DeleteBox", "RadioButton4"));
    lists->addWidget(list(RightList::Select, CT_SelectBox, RadioButton5, QStringLiteral("查询权限"), all,
                          "CT_SelectBox", "RadioButton5"));

    auto* libs = new QGroupBox(QStringLiteral("所辖仓库"), this);
    libs->setObjectName(QStringLiteral("RG_LibSelType"));
    RG_AllLibs = new QRadioButton(QStringLiteral("全部仓"), libs);
    RG_AllLibs->setObjectName(QStringLiteral("RG_AllLibs"));
    RG_OneLib = new QRadioButton(QStringLiteral("单个仓"), libs);
    RG_OneLib->setObjectName(QStringLiteral("RG_OneLib"));
    // Both buttons have the same parent, so checking one unchecks the other.
    RG_AllLibs->setChecked(true);
    cb_LibList = new QComboBox(libs);
    cb_LibList->setObjectName(QStringLiteral("cb_LibList"));
    cb_LibList->setMinimumContentsLength(12);
    cb_LibList->setEnabled(false);
    auto* libRow = new QHBoxLayout(libs);
    libRow->addWidget(RG_AllLibs);
    libRow->addWidget(RG_OneLib);
    libRow->addWidget(cb_LibList);
    ui::connectGuarded(RG_AllLibs, &QRadioButton::clicked, this, &TOperatorMemoForm::RG_LibSelTypeClick);
    ui::connectGuarded(RG_OneLib, &QRadioButton::clicked, this, &TOperatorMemoForm::RG_LibSelTypeClick);

    auto* extra = new QGridLayout;
    extra->addWidget(libs, 0, 0, 1, 2);
    extra->addWidget(ui::NewCheck(this, cbx_ONLYSELFMANORDER, "cbx_ONLYSELFMANORDER",
                                  QStringLiteral("制单/查询仅限对应客户")),
                     0, 2);
    ui::AddField(extra, QStringLiteral("单据打印独立联系电话:"),
                 ui::NewEdit(this, Et_OperatorTel, "Et_OperatorTel", 60), 1, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&S设置确认"), false));
    buttons->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&O退出"), false));
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TOperatorMemoForm::BitBtn1Click);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* root = new QVBoxLayout(this);
    root->addLayout(head);
    root->addLayout(lists, 1);
    root->addLayout(extra);
    root->addLayout(buttons);
}

// A dialog can be shown more than once; shown_ lets only the first time load, so a later one does
// not overwrite ticks that are not yet saved.
void TOperatorMemoForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

QListWidget* TOperatorMemoForm::Box(RightList list) const {
    switch (list) {
    case RightList::Input:
        return CT_InputBox;
    case RightList::Select:
        return CT_SelectBox;
    case RightList::Modify:
        return CT_ModifyBox;
    case RightList::Delete:
        return CT_DeleteBox;
    case RightList::Other:
        // Other leaves the switch for the final return, which also gives a list to a value outside
        // the enum.
        break;
    }
    return CT_OtherBox;
}

// RightCodes tells which list a code belongs to, and that box is then searched for the entry. An
// unknown code counts as not ticked.
bool TOperatorMemoForm::Ticked(const QString& code) const {
    for (const RightCode& r : RightCodes())
        if (code == QLatin1String(r.code)) {
            QListWidget* box = Box(r.list);
            for (int i = 0; i < box->count(); ++i)
                if (box->item(i)->data(kCodeRole).toString() == code)
                    return box->item(i)->checkState() == Qt::Checked;
        }
    return false;
}

void TOperatorMemoForm::SetTicked(const QString& code, bool on) {
    for (QListWidget* box : {CT_InputBox, CT_SelectBox, CT_ModifyBox, CT_DeleteBox, CT_OtherBox})
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->data(kCodeRole).toString() == code)
                box->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QSet<QString> TOperatorMemoForm::TickedCodes() const {
    QSet<QString> codes;
    for (QListWidget* box : {CT_InputBox, CT_SelectBox, CT_ModifyBox, CT_DeleteBox, CT_OtherBox})
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->checkState() == Qt::Checked)
                codes.insert(box->item(i)->data(kCodeRole).toString());
    return codes;
}

void TOperatorMemoForm::FormShow() {
    ui::WaitCursor wait;
    const QString id = Edit1->text().trimmed();
    const OperatorSettings settings = ReadOperatorSettings(id);
    // A libId above 0 binds the operator to that warehouse; 0 or less means all of them.
    // setChecked does not emit clicked, so RG_LibSelTypeClick does not run and the combo box has
    // to be enabled here.
    RG_OneLib->setChecked(settings.libId > 0);
    RG_AllLibs->setChecked(settings.libId <= 0);
    cb_LibList->setEnabled(settings.libId > 0);
    cb_LibList->clear();
    if (core::G().Gi_LibCnt > 1) {
        // The warehouses of the store whose operator is edited: a name is unique only there.
        db::Query q = core::MainDb().exec(
            QStringLiteral("select id,lib_name from wq_lib_info where store_no=:store_no order by id"),
            {{QStringLiteral("store_no"), Is_StoreNo}});
        int chosen = -1;
        while (q.next()) {
            cb_LibList->addItem(q.value(1).toString().trimmed());
            if (q.value(0).toInt() == settings.libId)
                chosen = cb_LibList->count() - 1;
        }
        // chosen is still -1 when the bound warehouse is not among the store's. It must be set
        // even then: Qt selects the first entry added to an empty combo box, which would show a
        // warehouse nobody chose.
        cb_LibList->setCurrentIndex(chosen);
    }
    cbx_ONLYSELFMANORDER->setChecked(settings.onlySelfManOrder);
    Et_OperatorTel->setText(settings.telephone);
    const QSet<QString> granted = GrantedRights(Is_StoreNo, id);
    // Goes through every known right and not just the granted ones, so that the others are
    // unticked.
    for (const RightCode& r : RightCodes())
        SetTicked(QLatin1String(r.code), granted.contains(QLatin1String(r.code)));
}

void TOperatorMemoForm::AllowAll(RightList list) {
    for (const AllowRule& rule : kAllowRules) {
        if (rule.list != list)
            continue;
        QListWidget* box = Box(list);
        // With no more entries than keep, the bound is zero or negative and nothing is ticked.
        for (int i = 0; i < box->count() - rule.keep; ++i)
            box->item(i)->setCheckState(Qt::Checked);
        // Has to come after the loop, which may have ticked this very entry.
        if (rule.untick)
            SetTicked(QLatin1String(rule.untick), false);
    }
}

void TOperatorMemoForm::RG_LibSelTypeClick() {
    cb_LibList->setEnabled(RG_OneLib->isChecked());
}

// Nothing is stored until the checks and questions have been passed; a No to one of them leaves
// the dialog as it is. After a save the dialog stays open too.
void TOperatorMemoForm::BitBtn1Click() {
    if (!MayManageOperators(OperatorAction::SaveRights))
        return;
    const QString id = Edit1->text().trimmed();
    if (id.isEmpty()) {
        ui::ShowMessage(QStringLiteral("用户帐号不能为空"));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？"), QStringLiteral("确认")))
        return;
    if (Ticked(QStringLiteral("ONLYSALE_INPUT")) &&
        !ui::AskYesNo(QStringLiteral("注意!若选中'只限零售'权限,此操作员将只有零售和结算功能,继续吗?"),
                      QStringLiteral("确认")))
        return;
    if (cbx_ONLYSELFMANORDER->isChecked() &&
        !ui::AskYesNo(
            QStringLiteral(
                "注意!若选中'制单/查询仅限对应客户',此操作员将只能操作对应的单位业务！可以到客户资料中业"
                "务员项查看。继续吗？"),
            QStringLiteral("确认")))
        return;
    OperatorSettings settings;
    if (RG_OneLib->isChecked()) {
        // With no entry selected the result is -1 without asking GetComboLibId, and the next test
        // stops the save. When 全部仓 is chosen, libId keeps the default of OperatorSettings.
        settings.libId = cb_LibList->currentIndex() < 0 ? -1 : core::GetComboLibId(cb_LibList, Is_StoreNo);
        if (settings.libId < 0) {
            ui::ShowMessage(QStringLiteral("所选仓不对！"));
            return;
        }
    }
    settings.onlySelfManOrder = cbx_ONLYSELFMANORDER->isChecked();
    settings.telephone = Et_OperatorTel->text().trimmed();
    ui::WaitCursor wait;
    // TickedCodes is the full set of ticks, not the changes since FormShow.
    SaveRights(Is_StoreNo, id, settings, TickedCodes());
}

} // namespace admin
