/*
 * Runs a window that writes, finds, marks and deletes memos, with one set of boxes for both entry
 * and search. Selecting a grid row copies it into the boxes, Ii_RecNo and Ii_ClientID; a save then
 * updates that memo, while Ii_RecNo 0 makes it an insert. A search gathers the boxes into a
 * RemarkSearch and opens the statement built from it in TQ_Remark, which feeds the grid. The
 * partner's id is held in Ii_ClientID apart from the text shown, so code that changes one must
 * keep the other in step.
 */
#include "masterdata/RemarkForm.h"

#include "core/Lookups.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "masterdata/Remarks.h"
#include "ui/FormWidgets.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace masterdata {

namespace {
// BuildRemarkSearch spells the same dictionary name inside its SQL, so a change here has to be
// made there too.
const QString kStsDict = QStringLiteral("JX_REMARK_STS");
// Indexed by the radio button ids, so the order must stay that of the buttons made in
// buildControls.
const QString kKinds[] = {QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("U")};
} // namespace

// The controls come first because FormCreate fills them and opens the query that the grid is
// already bound to.
TRemarkForm::TRemarkForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RemarkForm"));
    setWindowTitle(QStringLiteral("备忘录"));
    TQ_Remark.setObjectName(QStringLiteral("TQ_Remark"));
    buildControls();
    FormCreate();
}

TRemarkForm::~TRemarkForm() = default;

void TRemarkForm::buildControls() {
    auto* kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("RG_ClientType"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    RG_ClientType = new QButtonGroup(this);
    int i = 0;
    // The buttons get ids 0 to 3 in this order; RG_ClientTypeClick uses the id as index into
    // kKinds, so 会员 (2) gives "M".
    for (const char* text : {"客户", "供应商", "会员", "本店"}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), kinds);
        RG_ClientType->addButton(b, i++);
        kindsLayout->addWidget(b);
    }
    RG_ClientType->button(0)->setChecked(true);
    ui::connectGuarded(RG_ClientType, &QButtonGroup::idClicked, this, [this] { RG_ClientTypeClick(); });

    CT_Client_Name = new QComboBox(this);
    CT_Client_Name->setObjectName(QStringLiteral("CT_Client_Name"));
    CT_Client_Name->setMinimumContentsLength(16);
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the boxes
    // from a row does not run the handler.
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, [this] { CT_Client_NameClick(); });
    cb_storeList = new QComboBox(this);
    cb_storeList->setObjectName(QStringLiteral("cb_storeList"));
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this, [this] { cbx_storeClick(); });
    cb_RemarkSts = new QComboBox(this);
    cb_RemarkSts->setObjectName(QStringLiteral("cb_RemarkSts"));
    MM_Content = new QPlainTextEdit(this);
    MM_Content->setObjectName(QStringLiteral("MM_Content"));
    // A multi-line editor would otherwise take Tab as text and hold the keyboard focus.
    MM_Content->setTabChangesFocus(true);
    MM_Content->setMaximumHeight(fontMetrics().lineSpacing() * 4 + 12);
    LbL_CTypeName = new QLabel(QStringLiteral("相关单位"), this);
    LbL_CTypeName->setObjectName(QStringLiteral("LbL_CTypeName"));

    auto* g = new QGridLayout;
    int r = 0;
    g->addWidget(kinds, r, 0, 1, 4);
    g->addWidget(ui::NewCheck(this, cbx_AllDisp, "cbx_AllDisp", QStringLiteral("全部显示")), r, 4);
    g->addWidget(ui::NewCheck(this, cbx_store, "cbx_store", QStringLiteral("分店")), r, 5);
    g->addWidget(cb_storeList, r, 6, 1, 2);
    ++r;
    g->addWidget(LbL_CTypeName, r, 0);
    g->addWidget(ui::NewEdit(this, CT_Client_ID, "CT_Client_ID", 30), r, 1);
    g->addWidget(CT_Client_Name, r, 2, 1, 3);
    g->addWidget(ui::NewCheck(this, cbx_SelClient, "cbx_SelClient", QStringLiteral("只查此单位")), r, 5);
    g->addWidget(new QLabel(QStringLiteral("处理状态"), this), r, 6);
    g->addWidget(cb_RemarkSts, r, 7);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("标题"), this), r, 0);
    g->addWidget(ui::NewEdit(this, Et_Title, "Et_Title", 50), r, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("留言人"), this), r, 5);
    g->addWidget(ui::NewEdit(this, Et_RemarkMan, "Et_RemarkMan", 20), r, 6, 1, 2);
    ++r;
    g->addWidget(new QLabel(QStringLiteral("内容"), this), r, 0, Qt::AlignTop);
    g->addWidget(MM_Content, r, 1, 1, 7);
    ++r;
    g->addWidget(ui::NewCheck(this, FromDateCheck, "FromDateCheck", QStringLiteral("起始日期")), r, 0);
    g->addWidget(ui::NewDate(this, DateTimePicker1, "DateTimePicker1", QStringLiteral("yyyy-MM-dd")), r, 1);
    g->addWidget(ui::NewCheck(this, ToDateCheck, "ToDateCheck", QStringLiteral("终止日期")), r, 2);
    g->addWidget(ui::NewDate(this, DateTimePicker2, "DateTimePicker2", QStringLiteral("yyyy-MM-dd")), r, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(7, 1);
    ui::connectGuarded(cbx_store, &QCheckBox::clicked, this, [this] { cbx_storeClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(this, AddBtn, "AddBtn", QStringLiteral("&A新增"), true));
    buttons->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), true));
    buttons->addWidget(ui::NewButton(this, DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"), true));
    buttons->addWidget(ui::NewButton(this, Btn_Query, "Btn_Query", QStringLiteral("&Q检索"), true));
    buttons->addWidget(ui::NewButton(this, Btn_SetSts, "Btn_SetSts", QStringLiteral("设置状态"), true));
    buttons->addWidget(ui::NewButton(this, Btn_Clear, "Btn_Clear", QStringLiteral("&C清除"), true));
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&O退出"), true));
    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, &TRemarkForm::AddBtnClick);
    // Clearing and starting a new memo are the same act: both empty the boxes and set Ii_RecNo to
    // 0.
    ui::connectGuarded(Btn_Clear, &QPushButton::clicked, this, &TRemarkForm::AddBtnClick);
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, &TRemarkForm::SaveBtnClick);
    ui::connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TRemarkForm::DeleteBtnClick);
    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this, &TRemarkForm::Btn_QueryClick);
    ui::connectGuarded(Btn_SetSts, &QPushButton::clicked, this, &TRemarkForm::Btn_SetStsClick);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    CT_Grid = new QTableView(this);
    CT_Grid->setObjectName(QStringLiteral("CT_Grid"));
    const ui::GridColumn columns[] = {
        {"NAME", "单位名称"},      {"TITLE", "标题"},        {"MARKMAN", "留言人"},   {"REMARKDATE", "时间"},
        {"MEMBER_NO", "会员编号"}, {"STS_DICT", "处理状态"}, {"STS_TIME", "状态时间"}};
    model_ = ui::BindRowListGrid(CT_Grid, &TQ_Remark, columns);
    // Moving to another row loads it into the boxes, which replaces whatever was typed there.
    ui::connectGuarded(&TQ_Remark, &db::Dataset::currentChanged, this, [this] { TQ_RemarkAfterScroll(); });
    Label25 = new QLabel(this);
    Label25->setObjectName(QStringLiteral("Label25"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addWidget(CT_Grid, 1);
    layout->addWidget(Label25);

    // Enter in these three boxes goes through eventFilter first; in the partner box it starts the
    // look-up.
    for (QWidget* w : {static_cast<QWidget*>(CT_Client_ID), static_cast<QWidget*>(Et_Title),
                       static_cast<QWidget*>(Et_RemarkMan)})
        w->installEventFilter(this);
}

// Sets the starting state: customers as the kind, no partner, no memo being edited, and a search
// period ending today.
void TRemarkForm::FormCreate() {
    Is_Ctype = QStringLiteral("C");
    core::FillClientCombo(CT_Client_Name, Is_Ctype, core::G().Gs_StoreNo);
    const QDate today = QDate::currentDate();
    // With today 31 March the period starts on 1 March, so both ends together cover 31 days.
    DateTimePicker1->setDate(today.addDays(-30));
    DateTimePicker2->setDate(today);
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    cbx_AllDisp->setChecked(true);
    // Partner 2 stands for no partner chosen, as in RemarkText; 0 is used when a look-up or a
    // change of kind has left none.
    Ii_ClientID = 2;
    Ii_RecNo = 0;
    Is_QryStoreNO = core::G().Gs_StoreNo;
    core::LoadDictToCombo(cb_RemarkSts, kStsDict, -1);
    // No selected status means any status to a search, and makes Btn_SetStsClick refuse.
    cb_RemarkSts->setCurrentIndex(-1);
    const bool stores = core::G().Gi_StoreCnt > 1;
    if (stores)
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            core::G().Gs_StoreNo);
    // With a single store both controls are hidden, and Btn_QueryClick takes the hidden box as a
    // limit to the own store.
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    cbx_store->setChecked(stores);
    // The grid shows its columns before the first search.
    RemarkSearch none;
    // With only noRows set the builder binds no values, so no parameters need to be set before
    // opening.
    none.noRows = true;
    TQ_Remark.setSql(BuildRemarkSearch(none).text);
    TQ_Remark.open();
}

// Guards the handlers that read the current row: the dataset must be open, hold rows and have a
// current one.
bool TRemarkForm::hasRow() const {
    return TQ_Remark.isOpen() && !TQ_Remark.isEmpty() && TQ_Remark.currentRow() >= 0;
}

// Switches the partner controls to the kind clicked. Customers and suppliers are picked from a
// refilled list; for the other two kinds the list is emptied and disabled and the code box is
// cleared.
void TRemarkForm::RG_ClientTypeClick() {
    // checkedId gives -1 when no button is checked; the lower bound turns that into index 0,
    // customers.
    const int index = std::max(0, RG_ClientType->checkedId());
    Is_Ctype = kKinds[index];
    // The partner of the kind before is not one of this kind: none is chosen until looked up.
    Ii_ClientID = 0;
    if (Is_Ctype == u"C" || Is_Ctype == u"P") {
        CT_Client_Name->setEnabled(true);
        core::FillClientCombo(CT_Client_Name, Is_Ctype, core::G().Gs_StoreNo);
        LbL_CTypeName->setText(QStringLiteral("相关单位"));
    } else {
        CT_Client_Name->clear();
        CT_Client_Name->setEnabled(false);
        CT_Client_ID->clear();
        LbL_CTypeName->setText(QStringLiteral("会员编号"));
    }
}

// The focus stays in the box when the code was refused or was empty, since Ii_ClientID is then not
// above 0. For a member it jumps straight to the title.
void TRemarkForm::CT_Client_IDKeyPress() {
    if (!LookUpPartner() || Ii_ClientID <= 0)
        return;
    if (Is_Ctype == u"M")
        Et_Title->setFocus();
    else
        focusNextChild();
}

bool TRemarkForm::LookUpPartner() {
    const QString text = CT_Client_ID->text().trimmed();
    // The flag is cleared before the outcome is known. After a refused number a second save
    // therefore skips the look-up, finds Ii_ClientID 0 and files the memo under partner 2.
    CT_Client_ID->setModified(false);
    // A number refused leaves no partner behind: the remark goes to none (the own store), never
    // to the one found before.
    Ii_ClientID = 0;
    if (Is_Ctype == u"M") {
        CT_Client_Name->clear();
        // An empty box is no refusal: it returns true with Ii_ClientID left at 0, which a save
        // turns into 2.
        if (text.isEmpty())
            return true;
        const MemberFound m = FindMemberByNo(text, core::G().Gs_StoreNo);
        if (!m.found) {
            ui::ShowMessage(QStringLiteral("没有此编号的会员"));
            return false;
        }
        // The single entry has the form id-name, such as "57-Name", the same form
        // TQ_RemarkAfterScroll builds for a row.
        CT_Client_Name->addItem(QString::number(m.id) + u'-' + m.name);
        CT_Client_Name->setCurrentIndex(0);
        Ii_ClientID = m.id;
        return true;
    }
    Ii_ClientID = core::FindClient(text, CT_Client_Name, Is_Ctype, core::G().Gs_StoreNo, CT_Client_ID);
    // An id above 0 means a partner was found. Without one, only an empty code passes, so a save
    // with a wrong code stops.
    return Ii_ClientID > 0 || text.isEmpty();
}

void TRemarkForm::CT_Client_NameClick() {
    try {
        Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    } catch (const std::invalid_argument&) {
        // An entry from which no id can be read counts as no partner instead of failing the click.
        Ii_ClientID = 2;
    }
}

// Besides the two buttons, a save and the deletion of the last row end here. The kind, the dates
// and the store choice are kept, as they belong to the search.
void TRemarkForm::AddBtnClick() {
    Et_Title->clear();
    Et_RemarkMan->clear();
    MM_Content->clear();
    CT_Client_ID->clear();
    CT_Client_Name->setCurrentIndex(-1);
    cb_RemarkSts->setCurrentIndex(-1);
    cbx_SelClient->setChecked(false);
    Ii_ClientID = 2;
    // This makes the next save an insert even though the grid may still have a current row.
    Ii_RecNo = 0;
    Et_Title->setFocus();
}

// Checks the texts, settles the partner, then inserts or updates. Nothing is written until both
// the title and the writer are filled and a typed code has been accepted.
void TRemarkForm::SaveBtnClick() {
    RemarkText t;
    t.title = Et_Title->text().trimmed();
    t.markman = Et_RemarkMan->text().trimmed();
    t.content = MM_Content->toPlainText();
    if (t.title.isEmpty() || t.markman.isEmpty()) {
        ui::ShowMessage(QStringLiteral("标题和留言人不能为空"));
        (t.title.isEmpty() ? Et_Title : Et_RemarkMan)->setFocus();
        return;
    }
    // A number typed over the partner found, without Enter, is looked up as Enter would; one
    // refused stops the save.
    if (CT_Client_ID->isModified() && !LookUpPartner()) {
        CT_Client_ID->setFocus();
        return;
    }
    // 0 is left by a change of kind or a look-up without result; the table gets 2 instead.
    t.clientId = Ii_ClientID == 0 ? 2 : Ii_ClientID;
    // Both tests are needed. After clearing, a row may still be current while Ii_RecNo is 0; after
    // a search that found nothing, Ii_RecNo may still hold the number of an earlier row.
    const bool isNew = Ii_RecNo <= 0 || !hasRow();
    // A memo being changed keeps the store it was written in, which may differ from the own one
    // when other stores were searched. The store is also half of the key UpdateRemark looks for.
    const QString store =
        isNew ? core::G().Gs_StoreNo : TQ_Remark.asString(QStringLiteral("store_no")).trimmed();
    // A memo with no partner, or with a number refused, goes to the own store: the boxes show it
    // while the clerk is told of the save, not the refused number over an empty list.
    if (t.clientId == 2) {
        core::ShowClient(CT_Client_Name, CT_Client_ID, 2, store);
        Ii_ClientID = 2;
    }
    if (isNew) {
        InsertRemark(t, store);
        ui::ShowMessage(QStringLiteral("保存完毕"));
    } else {
        UpdateRemark(t, store, TQ_Remark.asInteger(QStringLiteral("rec_no")));
        ui::ShowMessage(QStringLiteral("修改完毕!注意看修改后内容,请重新按检索按钮."));
    }
    // The grid is not read again here, so a changed row shows its old texts until the next search;
    // the message above tells the clerk so.
    AddBtnClick();
}

void TRemarkForm::DeleteBtnClick() {
    if (!hasRow())
        return;
    if (!ui::AskYesNo(QStringLiteral("真的想删除记录吗?"), QStringLiteral("系统信息")))
        return;
    // The key is read from the current row, so this has to come before the row is removed from the
    // dataset.
    DeleteRemark(TQ_Remark.asString(QStringLiteral("store_no")).trimmed(),
                 TQ_Remark.asInteger(QStringLiteral("rec_no")));
    // The table row is already deleted; these steps take it out of the open result as well, so the
    // count is right without a new search.
    TQ_Remark.remove();
    TQ_Remark.commitUpdates();
    Label25->setText(QStringLiteral("共 %1 条").arg(TQ_Remark.recordCount()));
    // TQ_RemarkAfterScroll leaves the boxes alone when there is no row, so the deleted memo's
    // texts have to be cleared here.
    if (TQ_Remark.isEmpty())
        AddBtnClick();
}

// Collects only the criteria that are switched on or filled; a field left at its default adds no
// condition. Selecting a row fills the same boxes, so its title, writer and content narrow the
// next search unless they are cleared first.
void TRemarkForm::Btn_QueryClick() {
    RemarkSearch s;
    // isHidden tells whether the box itself was hidden, whether or not the window is on screen.
    // When the box is shown but not ticked, every store is searched.
    if (cbx_store->isHidden() || cbx_store->isChecked())
        s.storeNo = Is_QryStoreNO;
    // The code matters only when the search is limited to this partner, so a wrong one is no
    // obstacle otherwise.
    if (cbx_SelClient->isChecked() && CT_Client_ID->isModified() && !LookUpPartner())
        return;
    if (cbx_SelClient->isChecked() && Ii_ClientID > 0)
        s.clientId = Ii_ClientID;
    // The kind is a condition on the partner's row, so unticking this box also leaves out memos
    // whose partner row is missing.
    if (!cbx_AllDisp->isChecked())
        s.ctype = Is_Ctype;
    if (FromDateCheck->isChecked())
        s.from = core::PeriodStart(DateTimePicker1->date());
    if (ToDateCheck->isChecked())
        s.to = core::PeriodEnd(DateTimePicker2->date());
    s.markman = Et_RemarkMan->text().trimmed();
    s.title = Et_Title->text().trimmed();
    s.content = MM_Content->toPlainText().trimmed();
    if (cb_RemarkSts->currentIndex() >= 0)
        s.status = core::GetComboDictKeyId(cb_RemarkSts, kStsDict);
    const core::SqlCondition sql = BuildRemarkSearch(s);
    {
        ui::WaitCursor wait;
        TQ_Remark.close();
        TQ_Remark.setSql(sql.text);
        TQ_Remark.setParams(sql.params);
        TQ_Remark.open();
    }
    Label25->setText(QStringLiteral("共 %1 条").arg(TQ_Remark.recordCount()));
}

// Writes the chosen status to the current memo at once, without a save. The open result is not
// touched, so the grid shows the new word after the next search.
void TRemarkForm::Btn_SetStsClick() {
    if (!hasRow())
        return;
    // -1 marks that nothing is selected; key 0 is accepted as a status.
    const int key = cb_RemarkSts->currentIndex() >= 0 ? core::GetComboDictKeyId(cb_RemarkSts, kStsDict) : -1;
    if (key < 0) {
        ui::ShowMessage(QStringLiteral("没选或选择状态不对"));
        return;
    }
    SetRemarkStatus(TQ_Remark.asString(QStringLiteral("store_no")).trimmed(),
                    TQ_Remark.asInteger(QStringLiteral("rec_no")), key);
}

// Keeps the store number for the next search, the part before the first dash: "003-East" gives
// "003". The partner limit is dropped because BuildRemarkSearch matches partners by store and id
// together, so the same id in another store is another partner.
void TRemarkForm::cbx_storeClick() {
    Is_QryStoreNO = cbx_store->isChecked() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
    cbx_SelClient->setChecked(false);
    CT_Client_Name->setCurrentIndex(-1);
}

// Copies the current row into the boxes and remembers its number and partner, which turns the next
// save into an update. Without a row it changes nothing.
void TRemarkForm::TQ_RemarkAfterScroll() {
    if (!hasRow())
        return;
    Et_Title->setText(TQ_Remark.asString(QStringLiteral("title")).trimmed());
    Et_RemarkMan->setText(TQ_Remark.asString(QStringLiteral("markman")).trimmed());
    MM_Content->setPlainText(TQ_Remark.asString(QStringLiteral("content")));
    CT_Client_Name->setEditText(QString());
    const QString name = TQ_Remark.asString(QStringLiteral("name")).trimmed();
    const int clientId = TQ_Remark.asInteger(QStringLiteral("client_id"));
    const QString item = QString::number(clientId) + u'-' + name;
    int index = CT_Client_Name->findText(item);
    // A partner not in the list, such as one of another kind, is added so that it can be shown. A
    // memo whose partner row is missing has no name and leaves the list without a selection.
    if (index < 0 && !name.isEmpty()) {
        CT_Client_Name->addItem(item);
        index = CT_Client_Name->count() - 1;
    }
    CT_Client_Name->setCurrentIndex(index);
    Ii_RecNo = TQ_Remark.asInteger(QStringLiteral("rec_no"));
    // Members are shown by their number, others by id. setText also resets the modified flag, so a
    // save of the unchanged code uses Ii_ClientID without a look-up.
    CT_Client_ID->setText(TQ_Remark.asString(QStringLiteral("ctype")).trimmed() == u"M"
                              ? TQ_Remark.asString(QStringLiteral("member_no")).trimmed()
                              : QString::number(clientId));
    Ii_ClientID = clientId;
}

bool TRemarkForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == CT_Client_ID)
                CT_Client_IDKeyPress();
            else
                focusNextChild();
            // The key is consumed here; passed on, it could reach keyPressEvent and move the focus
            // a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape closes the window. Enter that a child did not use acts like Tab, except in the grid,
// where the focus stays.
void TRemarkForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!CT_Grid->hasFocus())
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace masterdata
