/*
 * Lists the operators of one store in a grid and edits the current one in the boxes below it.
 * Is_StoreNo and the search box define the query that OpenList runs on TQ_UserList, whose
 * AfterScroll refills the boxes through ShowCurrentRow. Whether a save adds or updates hangs on
 * one piece of state, the enabled id box, which AddBtnClick opens and ShowCurrentRow closes.
 * Saving and deleting ask MayManageOperators before they write, and reopen the list afterwards.
 */
#include "admin/OperatorForm.h"
#include "ui/GuardedConnect.h"

#include "admin/OperatorMemoForm.h"
#include "admin/Operators.h"
#include "core/Lookups.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

namespace {

constexpr ui::GridColumn kColumns[] = {{"id", "用户帐户"},
                                       {"name", "用户名称"},
                                       {"ibposition", "用户类型"},
                                       {"department", "所在部门"},
                                       {"sts_time", "建立时间"}};

} // namespace

TOperatorForm::TOperatorForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OperatorForm"));
    setWindowTitle(QStringLiteral("人员权限设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();

    // The store has to be set before OpenList binds it, and the boxes have to exist by then, since
    // OpenList fills them.
    Is_StoreNo = core::G().Gs_StoreNo;
    TQ_UserList.AfterScroll = [this](db::Dataset&) { ShowCurrentRow(); };
    OpenList(true);
    if (core::G().Gi_StoreCnt > 1) {
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            Is_StoreNo);
        cb_storeList->setVisible(true);
    }
}

// No tab order is set, so it follows the order in which the widgets are created here. Enter moves
// through the boxes in that order too, so moving a NewEdit call changes how the form is typed
// through.
void TOperatorForm::BuildControls() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, AddBtn, "AddBtn", QStringLiteral("&A增加"), false));
    bar->addWidget(ui::NewButton(this, DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"), false));
    bar->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), true));
    bar->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&R设置权限"), false));
    bar->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&O退出"), false));
    bar->addStretch();
    cb_storeList = new QComboBox(this);
    cb_storeList->setObjectName(QStringLiteral("cb_storeList"));
    cb_storeList->setMinimumContentsLength(16);
    cb_storeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb_storeList->setVisible(false);
    bar->addWidget(cb_storeList);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ui::BindRowListGrid(DBGrid1, &TQ_UserList, kColumns);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    GroupBox1 = new QGroupBox(QStringLiteral("添加用户区"), this);
    auto* form = new QGridLayout(GroupBox1);
    // The widths are the columns' own: a longer text could not be stored.
    ui::AddField(form, QStringLiteral("用户帐号"), ui::NewEdit(GroupBox1, Et_ID, "Et_ID", 10), 0, 0);
    ui::AddField(form, QStringLiteral("用户名称"), ui::NewEdit(GroupBox1, ET_Name, "ET_Name", 12), 0, 2);
    ui::AddField(form, QStringLiteral("密码"), ui::NewEdit(GroupBox1, CT_Password, "CT_Password", 30), 1, 0);
    ui::AddField(form, QStringLiteral("密码确认"), ui::NewEdit(GroupBox1, CT_Inform, "CT_Inform", 30), 1, 2);
    Cb_CType = new QComboBox(GroupBox1);
    Cb_CType->setObjectName(QStringLiteral("Cb_CType"));
    Cb_CType->setEditable(true);
    Cb_CType->setInsertPolicy(QComboBox::NoInsert);
    Cb_CType->addItems({QStringLiteral("总经理"), QStringLiteral("部门经理"), QStringLiteral("业务员"),
                        QStringLiteral("仓管员"), QStringLiteral("操作员")});
    Cb_CType->lineEdit()->setMaxLength(20);
    ui::AddField(form, QStringLiteral("用户类型"), Cb_CType, 2, 0);
    ui::AddField(form, QStringLiteral("所在部门"), ui::NewEdit(GroupBox1, Et_Department, "Et_Department", 20),
                 2, 2);
    ui::AddField(form, QStringLiteral("人名检索"), ui::NewEdit(GroupBox1, Et_QryName, "Et_QryName", 12), 3,
                 0);
    for (QLineEdit* pass : {CT_Password, CT_Inform})
        pass->setEchoMode(QLineEdit::Password);
    Et_ID->setEnabled(false);

    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addWidget(DBGrid1, 1);
    root->addWidget(GroupBox1);

    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, &TOperatorForm::AddBtnClick);
    ui::connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TOperatorForm::DeleteBtnClick);
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, &TOperatorForm::SaveBtnClick);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &TOperatorForm::BitBtn2Click);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Et_QryName, &QLineEdit::textChanged, this, &TOperatorForm::Et_QryNameChange);
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, &TOperatorForm::cb_storeListClick);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Et_ID, ET_Name, Cb_CType, CT_Inform, CT_Password, Et_Department,
                                         Et_QryName, DBGrid1, Cb_CType->lineEdit()})
        w->installEventFilter(this);
    installEventFilter(this);
}

// There is no separate flag. isEnabled() is also false when a parent is disabled, so disabling
// GroupBox1 or the form would turn a pending add into an update.
bool TOperatorForm::EnteringNew() const {
    return Et_ID->isEnabled();
}

// The search is for the whole name: 张 does not find 张三, and an empty box drops the condition and
// lists the whole store. Without ordered, the rows come in whatever order the database returns
// them.
void TOperatorForm::OpenList(bool ordered) {
    ui::WaitCursor wait;
    QString sql = QStringLiteral("select * from wq_operator where store_no=:store_no");
    const QString name = Et_QryName->text().trimmed();
    if (!name.isEmpty())
        sql += QStringLiteral(" and name=:name");
    TQ_UserList.close();
    TQ_UserList.setSql(sql + (ordered ? QStringLiteral(" order by id") : QString()));
    TQ_UserList.setParams({{QStringLiteral("store_no"), Is_StoreNo}});
    if (!name.isEmpty())
        TQ_UserList.setParam(QStringLiteral("name"), name);
    TQ_UserList.open();
    // Called directly as well, so that the boxes are emptied when the query finds no row.
    ShowCurrentRow();
}

// Overwrites whatever is in the boxes, including a half-entered new operator, and closes the id
// box, so that a later save is an update. With the list closed or empty, the fields become empty.
void TOperatorForm::ShowCurrentRow() {
    const bool any = TQ_UserList.isOpen() && !TQ_UserList.isEmpty();
    auto field = [&](const char* name) {
        return any ? TQ_UserList.asString(QLatin1String(name)).trimmed() : QString();
    };
    Et_ID->setText(field("id"));
    ET_Name->setText(field("name"));
    Et_Department->setText(field("department"));
    // The stored password is a hash and is never shown: empty boxes keep it on a save.
    CT_Password->clear();
    CT_Inform->clear();
    // Setting the index to -1 blanks the edit text too, so it must come before setEditText. The
    // text alone carries the type, which need not be one of the listed ones.
    Cb_CType->setCurrentIndex(-1);
    Cb_CType->setEditText(field("ibposition"));
    Et_ID->setEnabled(false);
}

void TOperatorForm::AddBtnClick() {
    for (QLineEdit* e : {Et_ID, ET_Name, Et_Department, CT_Password, CT_Inform})
        e->clear();
    Cb_CType->setCurrentIndex(-1);
    Cb_CType->setEditText(QString());
    // From here on EnteringNew() is true, and nothing is written until the save. The box must be
    // enabled before setFocus, because a disabled widget cannot take the focus.
    Et_ID->setEnabled(true);
    Et_ID->setFocus();
}

void TOperatorForm::PasswordsDiffer() {
    ui::MessageBox(QStringLiteral("密码前后不一致，请重新输入"), QStringLiteral("密码不对啊！"));
    CT_Password->clear();
    CT_Inform->clear();
    CT_Password->setFocus();
}

// The checks run before anything is written, and a failed one leaves the typed text in place,
// except that differing passwords are cleared. With an empty list and no add begun, the id is
// empty and its check stops the save.
void TOperatorForm::SaveBtnClick() {
    if (!MayManageOperators(OperatorAction::Save))
        return;
    OperatorFields op;
    op.storeNo = Is_StoreNo;
    op.id = Et_ID->text().trimmed();
    op.name = ET_Name->text().trimmed();
    op.position = Cb_CType->currentText().trimmed();
    op.department = Et_Department->text().trimmed();
    const QString password = CT_Password->text().trimmed();
    const QString confirm = CT_Inform->text().trimmed();
    const bool isNew = EnteringNew();
    if (op.id.isEmpty()) {
        ui::ShowMessage(QStringLiteral("用户帐号不能为空"));
        return;
    }
    if (op.name.isEmpty()) {
        ui::ShowMessage(QStringLiteral("用户名称不能为空"));
        return;
    }
    // An existing operator saved with both boxes empty keeps his password.
    if (isNew || !password.isEmpty() || !confirm.isEmpty()) {
        // For an existing operator, one filled box means a change of password, so both are
        // required: '' with abc stops here, abc with '' at the next check, abc with abd at the
        // comparison.
        if (password.isEmpty()) {
            ui::ShowMessage(QStringLiteral("你还没有输入密码呢！"));
            return;
        }
        if (confirm.isEmpty()) {
            ui::ShowMessage(QStringLiteral("你还没有确认密码呢！"));
            return;
        }
        if (password != confirm) {
            PasswordsDiffer();
            return;
        }
    }
    op.password = password;
    {
        ui::WaitCursor wait;
        if (isNew) {
            // Only a new id can collide; for an existing operator the box is locked. The return
            // leaves the id box open, so the user can correct the id and save again.
            if (OperatorExists(op.storeNo, op.id)) {
                ui::ShowMessage(QStringLiteral("此用户工号已存在!"));
                Et_ID->setFocus();
                return;
            }
            AddOperator(op, core::G().Gs_StoreNo);
        } else {
            UpdateOperator(op);
        }
    }
    Et_ID->setEnabled(false);
    OpenList(false);
    // Reopening loses the place in the list, so the saved operator is looked up again by id.
    TQ_UserList.locate(QStringLiteral("id"), op.id);
}

void TOperatorForm::DeleteBtnClick() {
    if (!TQ_UserList.isOpen() || TQ_UserList.isEmpty())
        return;
    if (!MayManageOperators(OperatorAction::Delete))
        return;
    if (ui::prompts().ask(QStringLiteral("确认删除此条记录吗?"), QStringLiteral("系统信息"),
                          ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
        return;
    // Taken from the grid's row and not from Et_ID, which may hold the id of a new operator being
    // typed. Trimming lets the comparison with 01 hold for a space-padded value.
    const QString id = TQ_UserList.asString(QStringLiteral("id")).trimmed();
    if (id == u"01") {
        ui::ShowMessage(QStringLiteral("这是系统管理员，不能删除"));
        return;
    }
    {
        ui::WaitCursor wait;
        DeleteOperator(Is_StoreNo, id);
    }
    OpenList(false);
}

void TOperatorForm::BitBtn2Click() {
    if (!MayManageOperators(OperatorAction::EditRights))
        return;
    if (!TQ_UserList.isOpen() || TQ_UserList.isEmpty())
        return;
    // The store goes in with the constructor and the two texts before exec(), because the dialog
    // reads its data when first shown. exec() blocks, so the dialog can live on the stack.
    TOperatorMemoForm OperatorMemoForm(Is_StoreNo, this);
    OperatorMemoForm.Edit1->setText(Et_ID->text());
    OperatorMemoForm.Edit2->setText(ET_Name->text());
    OperatorMemoForm.exec();
}

void TOperatorForm::Et_QryNameChange() {
    OpenList(true);
}

void TOperatorForm::cb_storeListClick() {
    // The store number is the entry's text up to the first hyphen: 02-East gives 02. With a single
    // store the box was never made visible, and the store of the run state is used.
    Is_StoreNo = !cb_storeList->isHidden() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
    OpenList(false);
}

void TOperatorForm::CT_InformKeyPress() {
    if (CT_Password->text().trimmed() != CT_Inform->text().trimmed())
        PasswordsDiffer();
    else
        SaveBtn->setFocus();
}

// Returning true swallows the key, so the widget never sees it. Enter in Et_QryName or DBGrid1 is
// let through, as are keys other than Escape and Enter.
bool TOperatorForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // Tested before the general case, as Enter here compares the two passwords instead of just
    // moving on.
    if (watched == CT_Inform) {
        CT_InformKeyPress();
        return true;
    }
    if (watched == Et_ID || watched == ET_Name || watched == Cb_CType || watched == Cb_CType->lineEdit() ||
        watched == CT_Password || watched == Et_Department) {
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace admin
