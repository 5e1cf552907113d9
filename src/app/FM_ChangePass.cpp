/*
 * Lets the logged-in operator change personal list settings, the password and saved column layouts
 * on three tabs. The constructor builds the pages first, and FormCreate then fills their widgets
 * from configuration values kept under keys that end in the operator id. The layout page edits
 * rows of wq_prn_dict through a dataset, a model and a grid, and Is_ColSelName remembers which
 * layout those rows belong to. Choosing another layout and closing the window both pass through
 * settleLayoutEdits, which may refuse. The password rules stand in a free function that reports
 * its outcome as a value, and the window turns that value into messages and focus changes.
 */
#include "app/FM_ChangePass.h"

#include "core/Convert.h"
#include "core/Dialect.h"
#include "core/OperatorPassword.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "ui/Application.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace app {

using namespace core;

namespace {

const QString kColPosName = QStringLiteral("ITEM_NAME");
const QString kColPosAlign = QStringLiteral("ITEM_ALIGN");

// Joins a setting's name and the operator id without a separator, so "PERSON_BGCOLOR" for operator
// 007 becomes "PERSON_BGCOLOR007". Reading and saving both build their keys here; a change to the
// form would cut operators off from the values they have stored.
QString personKey(const char* key) {
    return QLatin1String(key) + G().Gs_OperatorId;
}

// The column titles are the layout's own; only order, width and alignment are the operator's.
class ReadOnlyColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Without an editor widget the view cannot begin an edit, so the cell stays read-only
        // whatever the model would accept.
        return nullptr;
    }
};

// The alignment words the grid layouts understand, offered in a drop-down.
class AlignPickList : public db::DatasetDelegate {
public:
    using db::DatasetDelegate::DatasetDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        // An editable box can show text that is not in its list. A row holding some other word
        // therefore keeps it on screen, where a fixed list would ignore the setCurrentText call in
        // setEditorData.
        box->setEditable(true);
        box->addItems({QStringLiteral("居左"), QStringLiteral("居中"), QStringLiteral("居右")});
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The cast relies on createEditor making nothing but a QComboBox; the one in
        // writeModelData does too. Trimming lets a value padded with blanks match its list entry.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString().trimmed());
    }

protected:
    bool writeModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Hands back the result of setData, so a value the model refuses is reported to the caller
        // as not written.
        return model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

// ---- the password change ---------------------------------------------------------------------

PasswordChange ChangeOperatorPassword(const QString& oldPass, const QString& newPass,
                                      const QString& newPass2) {
    const QString oldTrimmed = oldPass.trimmed();
    const QString newTrimmed = newPass.trimmed();
    // The tests run in a fixed order and the first that fails decides the answer. A text of blanks
    // counts as empty. With a wrong old password and two different new ones the result is
    // WrongOldPassword, not Mismatch.
    if (oldTrimmed.isEmpty() || newTrimmed.isEmpty() || newPass2.trimmed().isEmpty())
        return PasswordChange::EmptyField;
    const RunState& g = G();
    if (!CheckOperatorPassword(g.Gs_StoreNo, g.Gs_OperatorId, oldTrimmed))
        return PasswordChange::WrongOldPassword;
    // Both sides are compared trimmed, so "abc" and "abc " agree.
    if (newTrimmed != newPass2.trimmed())
        return PasswordChange::Mismatch;
    // Reached after the three tests have passed, so a refused change leaves the stored password as
    // it was.
    SetOperatorPassword(g.Gs_StoreNo, g.Gs_OperatorId, newTrimmed);
    return PasswordChange::Done;
}

// ---- the window ------------------------------------------------------------------------------

TFM_ChangePass::TFM_ChangePass(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_ChangePass"));
    setWindowTitle(QStringLiteral("个人设置"));
    setAttribute(Qt::WA_DeleteOnClose);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs must be added in the order of the Page enum, since its values 0, 1 and 2 are used
    // as tab indexes. FormCreate selects PersonPage that way.
    PageControl1->addTab(buildPersonPage(), QStringLiteral("个人设置"));
    PageControl1->addTab(buildPasswordPage(), QStringLiteral("修改密码"));
    PageControl1->addTab(buildLayoutPage(), QStringLiteral("排列设置"));
    Button2 = new QPushButton(QStringLiteral("返回"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::connectGuarded(Button2, &QPushButton::clicked, this, &TFM_ChangePass::Button2Click);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);

    // Comes last because it writes into widgets that the three build functions create.
    FormCreate();
}

TFM_ChangePass::~TFM_ChangePass() {
    // The grid's model refers to TQ_PrnItems, which goes before the child widgets do.
    DBGrid2->setModel(nullptr);
    // The destructor body runs before the members are destroyed, and QWidget deletes its remaining
    // children later still. This is therefore the last place where the model can go while its
    // dataset is still alive.
    delete PrnItemsModel;
}

QWidget* TFM_ChangePass::buildPersonPage() {
    // The page has no parent here; addTab in the constructor gives it one, and with it an owner.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    cb_ImeList = new QComboBox(page);
    cb_ImeList->setObjectName(QStringLiteral("cb_ImeList"));
    cb_BgColor = new QComboBox(page);
    cb_BgColor->setObjectName(QStringLiteral("cb_BgColor"));
    cb_BgColor->addItems({QStringLiteral("蓝色"), QStringLiteral("白色")});
    Et_FontSize = new QLineEdit(page);
    Et_FontSize->setObjectName(QStringLiteral("Et_FontSize"));
    // The pattern lets digits through and also an empty box, which Btn_PersonConfClick replaces
    // with a size of its own. A sign or a decimal point cannot be typed.
    Et_FontSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Et_FontSize));
    Btn_PersonConf = new QPushButton(QStringLiteral("确定"), page);
    Btn_PersonConf->setObjectName(QStringLiteral("Btn_PersonConf"));

    // A choice from the lists only: typed letters would jump to other entries.
    cb_ImeList->installEventFilter(this);
    cb_BgColor->installEventFilter(this);

    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("默认输入法"), cb_ImeList);
    form->addRow(QStringLiteral("列表背景色"), cb_BgColor);
    form->addRow(QStringLiteral("列表字体大小"), Et_FontSize);
    form->addRow(Btn_PersonConf);
    ui::connectGuarded(Btn_PersonConf, &QPushButton::clicked, this, &TFM_ChangePass::Btn_PersonConfClick);
    return page;
}

QWidget* TFM_ChangePass::buildPasswordPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    Lbl_ID = new QLabel(page);
    Lbl_ID->setObjectName(QStringLiteral("Lbl_ID"));
    // Creates the three password boxes alike, so that none of them can miss the masked echo.
    auto masked = [page](const char* name) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    LE_OldPass = masked("LE_OldPass");
    LE_NewPass = masked("LE_NewPass");
    LE_NewPass2 = masked("LE_NewPass2");
    Btn_Ok = new QPushButton(QStringLiteral("确定"), page);
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));

    auto* form = new QFormLayout(page);
    form->addRow(Lbl_ID);
    form->addRow(QStringLiteral("原密码"), LE_OldPass);
    form->addRow(QStringLiteral("新密码"), LE_NewPass);
    form->addRow(QStringLiteral("新密码确认"), LE_NewPass2);
    form->addRow(Btn_Ok);
    ui::connectGuarded(Btn_Ok, &QPushButton::clicked, this, &TFM_ChangePass::Btn_OkClick);
    // Enter moves through the three boxes and, in the last, changes the password.
    ui::connectGuarded(LE_OldPass, &QLineEdit::returnPressed, LE_NewPass, qOverload<>(&QWidget::setFocus));
    // Each box passes the focus on without checking its text; the checks wait for Btn_OkClick,
    // which the last box shares with the button.
    ui::connectGuarded(LE_NewPass, &QLineEdit::returnPressed, LE_NewPass2, qOverload<>(&QWidget::setFocus));
    ui::connectGuarded(LE_NewPass2, &QLineEdit::returnPressed, this, &TFM_ChangePass::Btn_OkClick);
    return page;
}

QWidget* TFM_ChangePass::buildLayoutPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    cb_OpType = new QComboBox(page);
    cb_OpType->setObjectName(QStringLiteral("cb_OpType"));
    for (const ui::GridLayoutName& l : ui::GridLayoutNames())
        cb_OpType->addItem(l.caption);
    // Adding items makes the combo box select the first one. Clearing that keeps the box in step
    // with the dataset, which stays closed until the operator picks a layout.
    cb_OpType->setCurrentIndex(-1);

    TQ_PrnItems.setObjectName(QStringLiteral("TQ_PrnItems"));
    // Of the three statements only the middle one is given, an update of the four columns shown in
    // the grid. NAME and FIELD_NAME serve to find the row and are not assigned, so an edit cannot
    // move a row to another layout or another operator.
    TQ_PrnItems.setUpdateSql({{},
                              QStringLiteral("update wq_prn_dict set \n"
                                             " seq_no = :seq_no,\n"
                                             " item_name = :item_name,\n"
                                             " item_align = :item_align,\n"
                                             " item_len = :item_len \n"
                                             " where name= :old_name and field_name=:old_field_name"),
                              {}});
    DBGrid2 = new QTableView(page);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    PrnItemsModel = new db::DatasetModel(&TQ_PrnItems, this);
    // FIELD_NAME stays out of view: the operator arranges the titles, the fields are the window's.
    PrnItemsModel->setVisibleFields(
        {QStringLiteral("SEQ_NO"), kColPosName, QStringLiteral("ITEM_LEN"), kColPosAlign});
    PrnItemsModel->setCaption(QStringLiteral("SEQ_NO"), QStringLiteral("序号"));
    PrnItemsModel->setCaption(kColPosName, QStringLiteral("列名"));
    PrnItemsModel->setCaption(QStringLiteral("ITEM_LEN"), QStringLiteral("显示宽度"));
    PrnItemsModel->setCaption(kColPosAlign, QStringLiteral("位置"));
    PrnItemsModel->bindView(DBGrid2);
    // The column numbers are positions in the list given to setVisibleFields: 0 SEQ_NO, 1
    // ITEM_NAME, 2 ITEM_LEN, 3 ITEM_ALIGN. Reordering that list means changing the numbers here
    // and below as well.
    DBGrid2->setItemDelegateForColumn(1, new ReadOnlyColumn(DBGrid2));
    DBGrid2->setItemDelegateForColumn(3, new AlignPickList(DBGrid2));

    Btn_ModeSave = new QPushButton(QStringLiteral("&F排列默认保存"), page);
    Btn_ModeSave->setObjectName(QStringLiteral("Btn_ModeSave"));
    Btn_ModeDel = new QPushButton(QStringLiteral("&E排列默认撤销"), page);
    Btn_ModeDel->setObjectName(QStringLiteral("Btn_ModeDel"));
    auto* note = new QLabel(
        QStringLiteral("注意：显示宽度设为0或-1为隐藏，有些项目宽度为-1，是因为设置特意设为隐藏。"), page);
    note->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("列表所在窗口:"), page));
    top->addWidget(cb_OpType, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Btn_ModeSave);
    buttons->addWidget(Btn_ModeDel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(DBGrid2, 1);
    layout->addLayout(buttons);
    layout->addWidget(note);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // cb_OpTypeChange can put the old entry back without calling itself again.
    ui::connectGuarded(cb_OpType, &QComboBox::activated, this, &TFM_ChangePass::cb_OpTypeChange);
    ui::connectGuarded(Btn_ModeSave, &QPushButton::clicked, this, &TFM_ChangePass::Btn_ModeSaveClick);
    ui::connectGuarded(Btn_ModeDel, &QPushButton::clicked, this, &TFM_ChangePass::Btn_ModeDelClick);
    return page;
}

QStringList TFM_ChangePass::InstalledInputMethods() {
    // The names come from the plugin files themselves. If the folder does not exist, entryList
    // returns nothing and the combo box stays empty.
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforminputcontexts"));
    QStringList names;
    for (QString file :
         plugins.entryList({QStringLiteral("lib*platforminputcontextplugin.so")}, QDir::Files, QDir::Name)) {
        // Cuts the fixed parts off both ends: "libibusplatforminputcontextplugin.so" loses "lib"
        // in front and 29 characters behind, which leaves "ibus". The name filter above guarantees
        // that both parts are there.
        file.remove(0, 3);
        file.chop(int(qstrlen("platforminputcontextplugin.so")));
        names << file;
    }
    return names;
}

void TFM_ChangePass::FormCreate() {
    cb_ImeList->addItems(InstalledInputMethods());
    // The stored value is a position in the list, not a name, so it has a meaning only together
    // with the sorted order that InstalledInputMethods returns. The colour below is likewise a
    // position, 0 for the first entry and 1 for the second.
    cb_ImeList->setCurrentIndex(StrToInt(GetConfigValue(personKey("PERSON_IMESEL"), QStringLiteral("0"))));
    cb_BgColor->setCurrentIndex(StrToInt(GetConfigValue(personKey("PERSON_BGCOLOR"), QStringLiteral("0"))));
    Et_FontSize->setText(GetConfigValue(personKey("PERSON_FONTSIZE"), QStringLiteral("10")));
    Lbl_ID->setText(G().Gs_OperatorId);
    PageControl1->setCurrentIndex(PersonPage);
}

void TFM_ChangePass::Btn_PersonConfClick() {
    QString fontSize = Et_FontSize->text().trimmed();
    // An emptied box is saved as 12, whereas an operator who has never saved a size is shown 10 by
    // FormCreate.
    if (fontSize.isEmpty())
        fontSize = QStringLiteral("12");
    const int size = StrToInt(fontSize);
    const int color = cb_BgColor->currentIndex();
    const int ime = cb_ImeList->currentIndex();

    // Each setting goes both to the stored configuration, for later sessions, and to the run
    // state, for code that reads it in this one. The two copies must get the same value.
    SetConfigValue(personKey("PERSON_BGCOLOR"), QString::number(color));
    G().PERSON_BGCOLOR = color;
    SetConfigValue(personKey("PERSON_FONTSIZE"), fontSize);
    G().PERSON_FONTSIZE = size;
    SetConfigValue(personKey("PERSON_IMESEL"), QString::number(ime));
    G().PERSON_IMESEL = ime;
}

void TFM_ChangePass::Btn_OkClick() {
    // The three refusals return with the window open and put the focus where typing should resume,
    // except that an empty field leaves the boxes untouched. Only Done goes on to close the
    // window.
    switch (ChangeOperatorPassword(LE_OldPass->text(), LE_NewPass->text(), LE_NewPass2->text())) {
    case PasswordChange::EmptyField:
        ui::ShowMessage(QStringLiteral("各项密码录入均不能为空"));
        return;
    case PasswordChange::WrongOldPassword:
        ui::ShowMessage(QStringLiteral("原密码输入有误！"));
        LE_OldPass->clear();
        LE_OldPass->setFocus();
        return;
    case PasswordChange::Mismatch:
        ui::ShowMessage(QStringLiteral("新密码前后输入不一致！"));
        LE_NewPass->clear();
        LE_NewPass2->clear();
        LE_NewPass->setFocus();
        return;
    case PasswordChange::Done:
        break;
    }
    // Closing can still be refused by unsaved edits on the layout page; the password has been
    // changed by then all the same.
    closeForm();
}

void TFM_ChangePass::cb_OpTypeChange() {
    const int index = cb_OpType->currentIndex();
    // The index is also used for GridLayoutNames, which works because buildLayoutPage filled the
    // box from that list in the same order.
    if (index < 0 || index >= int(ui::GridLayoutNames().size()))
        return;
    // Must come before openLayout, which closes the dataset and with it the edits still waiting
    // there.
    if (!settleLayoutEdits()) {
        // The edited layout stays on screen, and so does its name in the list.
        for (int i = 0; i < int(ui::GridLayoutNames().size()); ++i)
            if (ui::GridLayoutNames()[size_t(i)].name == Is_ColSelName)
                cb_OpType->setCurrentIndex(i);
        return;
    }
    openLayout(ui::GridLayoutNames()[size_t(index)].name);
}

void TFM_ChangePass::openLayout(const QString& layoutName) {
    TQ_PrnItems.close();
    TQ_PrnItems.setSql(QStringLiteral("select * from wq_prn_dict where name=:name order by seq_no"));
    // An operator's rows are stored under the layout name followed directly by the operator id, so
    // layout "Sale" of operator 007 is read as "Sale007".
    TQ_PrnItems.setParam(QStringLiteral("name"), layoutName + G().Gs_OperatorId);
    TQ_PrnItems.open();
    // Set after the open has succeeded, so the name does not run ahead of the rows when the query
    // throws. Btn_ModeDelClick and the way back in cb_OpTypeChange depend on it.
    Is_ColSelName = layoutName;
}

void TFM_ChangePass::Btn_ModeSaveClick() {
    // Before a layout has been chosen there is nothing to save. An exception is left to pass,
    // because settleLayoutEdits learns from it that the save failed.
    if (TQ_PrnItems.isOpen())
        ApplyUpdatesInTrans(TQ_PrnItems);
}

void TFM_ChangePass::Btn_ModeDelClick() {
    // The name is empty until a layout has been opened, and then there are no rows to delete.
    if (!Is_ColSelName.isEmpty()) {
        ui::DeleteGridColumns(Is_ColSelName);
        // The rows just deleted must not stay in the grid to be saved back.
        openLayout(Is_ColSelName);
    }
    ui::ShowMessage(QStringLiteral("排列默认已撤销，请重新打开当前窗口查看"));
}

bool TFM_ChangePass::settleLayoutEdits() {
    if (!TQ_PrnItems.isOpen())
        return true;
    // The row being edited is posted before updatesPending is asked, so that a change not yet
    // posted is counted in the question to the user.
    if (TQ_PrnItems.state() == db::Dataset::State::Edit || TQ_PrnItems.state() == db::Dataset::State::Insert)
        TQ_PrnItems.post();
    if (!TQ_PrnItems.updatesPending())
        return true;
    switch (ui::AskYesNoCancel(QStringLiteral("排列设置已修改，是否保存？"))) {
    case ui::Answer::Yes:
        // A save that fails keeps the window and its edits, after saying why.
        try {
            Btn_ModeSaveClick();
        } catch (...) {
            // Has to be called inside the handler, since the exception is current only while the
            // handler runs. Returning false then stops the close or the change of layout.
            ui::ShowCurrentException();
            return false;
        }
        return true;
    case ui::Answer::No:
        TQ_PrnItems.cancelUpdates();
        return true;
    default:
        // Any answer but yes or no means stay: the edits remain pending and the caller must not go
        // on.
        return false;
    }
}

void TFM_ChangePass::keyPressEvent(QKeyEvent* event) {
    // Esc together with a modifier such as Shift is passed on and does not close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeForm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFM_ChangePass::closeEvent(QCloseEvent* event) {
    // The button, Esc and a finished password change all arrive here through closeForm, so the
    // question about unsaved edits is asked in one place. Ignoring the event keeps the window
    // open, and WA_DeleteOnClose then does not free it.
    if (!settleLayoutEdits()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFM_ChangePass::closeForm() {
    // Inside an MDI area the parent is the frame, and closing the frame asks this widget to close
    // first, so closeEvent can still refuse.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

bool TFM_ChangePass::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == cb_ImeList || watched == cb_BgColor)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Letters, digits and the space bar carry printable text and are swallowed. Arrow keys
        // have no text and Enter gives a control character, so both still reach the combo box.
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
