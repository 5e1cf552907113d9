/*
 * Searches suppliers, customers and members by many optional criteria and lists the hits in one
 * grid that the other buttons work on. The kind switch decides the right asked for, the column
 * order, the captions and whether rows come from the local database or the member-sharing server.
 * A search collects the fields into a PartnerCriteria, has BuildPartnerQuery turn it into a
 * statement, and loads TQ_ClientFind. sharedQuery_ remembers where those rows came from, so
 * opening a card or changing points goes back to the same database. The print windows read that
 * same dataset.
 */
#include "masterdata/ProviderFindForm.h"

#include "core/Dialect.h"
#include "core/Openers.h"
#include "printing/FM_PrnBarCode.h"
#include "printing/FM_Prn_Env.h"

#include "core/Lookups.h"
#include "core/MemberSharing.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "masterdata/BooksForm.h"
#include "masterdata/PartnerFind.h"
#include "masterdata/ProviderForm.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// The partner list's columns, opened with no rows for rows loaded from the server.
QString noClients() {
    return core::sql::NoRows(QStringLiteral("select * from wq_client"));
}

// Field, title; the order is the grid's order before any stored layout.
const ui::GridColumn kColumns[] = {
    {"ID", "编号"},         {"NAME", "全称"},         {"CONTACT", "联系人"},      {"PHONE", "电话"},
    {"IBDISCOUNT", "折扣"}, {"PROVINCE", "地区"},     {"CITY", "城市"},           {"ADDRESS", "地址"},
    {"EMAIL", "邮箱"},      {"CCLASS", "类别"},       {"BANK_NAME", "户名"},      {"BANK", "开户行"},
    {"BANK_NO", "帐号"},    {"BUSIMAN", "业务经理"},  {"FF_MAN", "客服"},         {"MEMBER_NO", "会员编号"},
    {"SUB_MONEY", "积分"},  {"DEPARTMENT", "事业部"}, {"MEMBER_CLASS", "业务部"},
};

} // namespace

// The order matters: the dataset has its statement before buildControls binds the grid to it, and
// FormCreate opens it and fills widgets that buildControls must already have created.
TProviderFindForm::TProviderFindForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProviderFindForm"));
    setWindowTitle(QStringLiteral("客户/供应商查询"));
    TQ_ClientFind.setObjectName(QStringLiteral("TQ_ClientFind"));
    TQ_ClientFind.setSql(noClients());
    buildControls();
    FormCreate();
}

TProviderFindForm::~TProviderFindForm() = default;

void TProviderFindForm::buildControls() {
    auto* kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("RG_ClientType"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    RG_ClientType = new QButtonGroup(this);
    RB_Provider = new QRadioButton(QStringLiteral("供应商"), kinds);
    RB_Client = new QRadioButton(QStringLiteral("客户"), kinds);
    RB_Member = new QRadioButton(QStringLiteral("会员"), kinds);
    // The ids 0, 1 and 2 given here are what Kind() returns. The tables of rights and print titles
    // are indexed by them, so adding or reordering a button means changing those tables too.
    int index = 0;
    for (QRadioButton* b : {RB_Provider, RB_Client, RB_Member}) {
        RG_ClientType->addButton(b, index++);
        kindsLayout->addWidget(b);
    }
    RB_Provider->setChecked(true);
    // idClicked comes only from a user's click, not from setChecked, which is why SetKind and
    // FormCreate call the handler themselves.
    ui::connectGuarded(RG_ClientType, &QButtonGroup::idClicked, this, [this] { RG_ClientTypeClick(); });

    auto* g = new QGridLayout;
    int r = 0, col = 0;
    // Places four label and field pairs per row, each pair taking two grid columns. The sixth
    // call, for example, runs with r = 1 and col = 1, so its pair starts at grid column 2 of the
    // second row.
    auto add = [&](const QString& text, QWidget* w) {
        ui::AddField(g, text, w, r, col * 2, 1, Qt::AlignRight);
        if (++col == 4) {
            col = 0;
            ++r;
        }
    };
    add(QStringLiteral("编号"), ui::NewEdit(this, Et_Code, "Et_Code"));
    add(QStringLiteral("名称"), ui::NewEdit(this, NameEdit, "NameEdit"));
    add(QStringLiteral("名称简拼"), ui::NewEdit(this, Et_Name_jp, "Et_Name_jp"));
    add(QStringLiteral("地区"), ui::NewEdit(this, ProvinceEdit, "ProvinceEdit"));
    add(QStringLiteral("城市"), ui::NewEdit(this, Et_City, "Et_City"));
    add(QStringLiteral("联系人"), ui::NewEdit(this, Et_Contact, "Et_Contact"));
    add(QStringLiteral("电话"), ui::NewEdit(this, Et_Tel, "Et_Tel"));
    add(QStringLiteral("业务员"), ui::NewCombo(this, cbx_man, "cbx_man", true));
    add(QStringLiteral("类别"), ui::NewCombo(this, TypeCombo, "TypeCombo", true));
    add(QStringLiteral("事业部"), ui::NewCombo(this, cb_Department, "cb_Department", true));
    add(QStringLiteral("业务部"), ui::NewCombo(this, cb_UserGrade, "cb_UserGrade", true));
    add(QStringLiteral("客服"), ui::NewEdit(this, Et_FFMan, "Et_FFMan"));
    add(QStringLiteral("业务经理"), ui::NewEdit(this, Et_BusiMan, "Et_BusiMan"));
    add(QStringLiteral("会员编号"), ui::NewEdit(this, Et_MemberNo, "Et_MemberNo"));
    add(QStringLiteral("购书金额>="), ui::NewEdit(this, Et_BuyMoneyMin, "Et_BuyMoneyMin"));
    add(QStringLiteral("购书金额<="), ui::NewEdit(this, Et_BuyMoneyMax, "Et_BuyMoneyMax"));
    add(QStringLiteral("查询方式"), ui::NewCombo(this, cb_QueryType, "cb_QueryType", false));
    add(QStringLiteral("排序"), ui::NewCombo(this, ComboBox_Order, "ComboBox_Order", false));
    cbx_store = new QCheckBox(QStringLiteral("分部"), this);
    cbx_store->setObjectName(QStringLiteral("cbx_store"));
    ui::NewCombo(this, cb_storeList, "cb_storeList", false);
    // The store pair takes the next free place: 18 fields went in before it, so r = 4 and col = 2,
    // which puts the box in grid column 4 and the list in column 5.
    g->addWidget(cbx_store, r, col * 2, Qt::AlignRight);
    g->addWidget(cb_storeList, r, col * 2 + 1);
    // Only the odd columns, which hold the fields, share the spare width; the label columns keep
    // their natural size.
    for (int c = 1; c < 8; c += 2)
        g->setColumnStretch(c, 1);

    // Amounts: digits, sign and point only.
    for (QLineEdit* e : {Et_BuyMoneyMin, Et_BuyMoneyMax})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), e));
    // The search hands over the chosen text, not its index, so rewording an entry changes what
    // BuildPartnerQuery receives. The same goes for the sort list below.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});
    // Starts with no mode chosen; BitBtn2Click then sends an empty matchMode.
    cb_QueryType->setCurrentIndex(-1);
    ComboBox_Order->addItems({QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("编号"),
                              QStringLiteral("地区"), QStringLiteral("会员类别"),
                              QStringLiteral("购书金额")});
    ComboBox_Order->setCurrentIndex(3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&Q查询"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&C清除"), true));
    buttons->addWidget(ui::NewButton(this, SelectBtn, "SelectBtn", QStringLiteral("选中"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("列表打印"), true));
    buttons->addWidget(ui::NewButton(this, Btn_PreEnv, "Btn_PreEnv", QStringLiteral("打印信封"), true));
    buttons->addWidget(
        ui::NewButton(this, Btn_ClearMoney, "Btn_ClearMoney", QStringLiteral("修改会员积分"), true));
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("&O退出"), true));
    // Stays disabled until a search returns at least one row.
    SelectBtn->setEnabled(false);
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, &TProviderFindForm::BitBtn2Click);
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TProviderFindForm::BitBtn1Click);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &TProviderFindForm::BitBtn4Click);
    ui::connectGuarded(SelectBtn, &QPushButton::clicked, this, &TProviderFindForm::SelectBtnClick);
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &TProviderFindForm::BitBtn3Click);
    ui::connectGuarded(Btn_ClearMoney, &QPushButton::clicked, this, &TProviderFindForm::Btn_ClearMoneyClick);
    ui::connectGuarded(Btn_PreEnv, &QPushButton::clicked, this, &TProviderFindForm::Btn_PreEnvClick);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    model_ = ui::BindRowListGrid(DBGrid1, &TQ_ClientFind, kColumns);
    // A double click takes the same path as the button, including its check for a current row.
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, [this] { SelectBtnClick(); });
    Label25 = new QLabel(this);
    Label25->setObjectName(QStringLiteral("Label25"));

    auto* top = new QHBoxLayout;
    top->addWidget(kinds);
    top->addWidget(Label25);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid1, 1);
}

// Fills the lists and sets the starting state. The stored column layout is loaded last, after
// RG_ClientTypeClick has placed the columns for the starting kind, so that the stored layout is
// applied on top of that placement.
void TProviderFindForm::FormCreate() {
    core::LoadDictToCombo(TypeCombo, QStringLiteral("WQ_UserMode"), -1);
    core::LoadDictToCombo(cb_UserGrade, QStringLiteral("WQ_USERGRADE"), -1);
    core::LoadDictToCombo(cb_Department, QStringLiteral("JX_DEPARTMENT"), -1);
    for (QComboBox* c : {TypeCombo, cb_UserGrade, cb_Department})
        c->setCurrentIndex(-1);
    core::FillStoreCombo(cb_storeList);
    // With a single store the box is both hidden and unchecked, so the search adds no store
    // condition. With several it starts checked, and searches are limited to the store shown in
    // the list.
    const bool stores = core::G().Gi_StoreCnt > 1;
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    cbx_store->setChecked(stores);
    core::FillComboFromSql(cbx_man, QStringLiteral("select name from wq_operator where store_no=:store_no"),
                           QStringLiteral("name"), -1, {{QStringLiteral("store_no"), core::G().Gs_StoreNo}});
    cbx_man->setCurrentIndex(-1);
    // The operator's name is written after the index was reset to -1, because that reset clears
    // the edit text. The locked box is only for display: in this mode the search takes the
    // operator from the run state, not from here.
    if (core::G().ONLYSELFMANORDER == u"1") {
        cbx_man->setEditText(core::G().Gs_Operator);
        cbx_man->setEnabled(false);
    }
    // Opens with no rows, so the grid has an open dataset from the start and hasRow() answers
    // false until a search finds something.
    TQ_ClientFind.open();
    RG_ClientTypeClick();
    ui::LoadGridColumns(DBGrid1, ui::COLPOS_PROVIDERFIND);
}

// checkedId() is -1 when no button is checked; raising it to 0 keeps the result usable as an array
// index.
int TProviderFindForm::Kind() const {
    return std::max(0, RG_ClientType->checkedId());
}

// Kind must be 0, 1 or 2, since button() returns null for any other id.
void TProviderFindForm::SetKind(int kind) {
    RG_ClientType->button(kind)->setChecked(true);
    RG_ClientTypeClick();
}

// Fits the grid to the chosen kind without touching the loaded rows. It can run repeatedly for the
// same kind: columns already in place are moved onto themselves.
void TProviderFindForm::RG_ClientTypeClick() {
    const bool member = Kind() == 2;
    Btn_ClearMoney->setVisible(member);
    QHeaderView* header = DBGrid1->horizontalHeader();
    const int memberNo = model_->columnOfField(QStringLiteral("MEMBER_NO"));
    const int points = model_->columnOfField(QStringLiteral("SUB_MONEY"));
    if (memberNo >= 0 && points >= 0) {
        // In this order each column lands on its place whichever way the switch goes.
        if (member) {
            // moveSection takes visual positions while columnOfField gives model columns, hence
            // the visualIndex call. It is looked up afresh for the second move because the first
            // one may have shifted that column.
            header->moveSection(header->visualIndex(memberNo), 2);
            header->moveSection(header->visualIndex(points), 3);
        } else {
            // Example with the default order: in member view the number is at 2 and the points at
            // 3. Moving the points to 16 leaves the number at 2, and moving that to 15 restores
            // both. Done the other way round, the points leaving position 2 for 16 would pull the
            // number back from 15 to 14.
            header->moveSection(header->visualIndex(points), 16);
            header->moveSection(header->visualIndex(memberNo), 15);
        }
        DBGrid1->setColumnHidden(points, !member);
    }
    // The kind's letter is part of the setting's key, so each kind can have its own captions and
    // they must be read again at every switch. The texts passed along are the titles from
    // kColumns.
    if (core::G().USECLIENTLABELCHANGE == u"1") {
        const QString prefix = QStringLiteral("CLILBL") + PartnerKindLetter(Kind()) + u'_';
        model_->setCaption(QStringLiteral("BANK_NO"),
                           core::GetConfigValue(prefix + QStringLiteral("BANKNO"), QStringLiteral("帐号")));
        model_->setCaption(QStringLiteral("BANK"),
                           core::GetConfigValue(prefix + QStringLiteral("BANK"), QStringLiteral("开户行")));
        model_->setCaption(QStringLiteral("BANK_NAME"),
                           core::GetConfigValue(prefix + QStringLiteral("BANKNAME"), QStringLiteral("户名")));
    }
}

// Tells where the next search will look, judged by the switch as it stands now. For rows already
// loaded use sharedQuery_ instead, as the switch may have been moved since.
bool TProviderFindForm::sharedMembers() const {
    return Kind() == 2 && core::G().USESALEMONEYPRESHARE == u"1";
}

bool TProviderFindForm::hasRow() const {
    return TQ_ClientFind.isOpen() && !TQ_ClientFind.isEmpty() && TQ_ClientFind.currentRow() >= 0;
}

// Checks the right, collects the criteria, builds the statement and loads the rows. Every early
// return comes before the dataset is touched, so a refused or cancelled search leaves the previous
// result and sharedQuery_ as they were.
void TProviderFindForm::BitBtn2Click() {
    static const char* const rights[] = {"PROVIDER_SELE", "CLIENT_SELE", "MEMBER_SELE"};
    if (!core::HasRight(core::G().Gs_StoreNo, QLatin1String(rights[Kind()]), true))
        return;
    PartnerCriteria c;
    c.kind = Kind();
    c.code = Et_Code->text().trimmed();
    c.name = NameEdit->text().trimmed();
    c.nameJp = Et_Name_jp->text().trimmed();
    c.province = ProvinceEdit->text().trimmed();
    c.city = Et_City->text().trimmed();
    c.contact = Et_Contact->text().trimmed();
    c.phone = Et_Tel->text().trimmed();
    // Only one of the two salesman criteria is filled: the operator's own name when the setting
    // restricts the list to it, otherwise whatever was chosen or typed.
    if (core::G().ONLYSELFMANORDER == u"1")
        c.ownSalesman = core::G().Gs_Operator.trimmed();
    else
        c.salesman = cbx_man->currentText().trimmed();
    c.cclass = TypeCombo->currentText().trimmed();
    c.department = cb_Department->currentText().trimmed();
    c.memberClass = cb_UserGrade->currentText().trimmed();
    c.ffMan = Et_FFMan->text().trimmed();
    c.busiMan = Et_BusiMan->text().trimmed();
    c.memberNo = Et_MemberNo->text().trimmed();
    c.buyMoneyMin = Et_BuyMoneyMin->text().trimmed();
    c.buyMoneyMax = Et_BuyMoneyMax->text().trimmed();
    c.matchMode = cb_QueryType->currentIndex() >= 0 ? cb_QueryType->currentText() : QString();
    c.order = ComboBox_Order->currentText();
    // isHidden() reports only an explicit hide, as done for a single store, whereas isVisible()
    // would also be false while the window itself is not shown. The store number is the part
    // before the first dash; an entry without a dash is taken whole.
    if (!cbx_store->isHidden() && cbx_store->isChecked())
        c.storeNo = cb_storeList->currentText().section(u'-', 0, 0).trimmed();

    const PartnerQuery q = BuildPartnerQuery(c);
    if (!q.error.isEmpty()) {
        ui::ShowMessage(q.error);
        return;
    }
    // Without any condition the whole partner table of that kind may be read, so the user has to
    // confirm.
    if (!q.hasConditions &&
        !ui::AskYesNo(QStringLiteral("最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？")))
        return;
    if (sharedMembers() && !core::MemberSharingOn()) {
        ui::ShowError(SharingOffMessage());
        return;
    }
    {
        // Lives in its own block so that the wait cursor is gone before the messages below appear.
        ui::WaitCursor wait;
        if (sharedMembers()) {
            // The server takes statements as text, so the parameters are written into it; the
            // local branch binds them. The flag is set only after the load has returned, so a load
            // that throws does not change it.
            core::LoadServerRows(TQ_ClientFind, noClients(), InlineParams(q.sql));
            sharedQuery_ = true;
        } else {
            TQ_ClientFind.close();
            TQ_ClientFind.setSql(q.sql.text);
            TQ_ClientFind.setParams(q.sql.params);
            TQ_ClientFind.open();
            sharedQuery_ = false;
        }
    }
    const int n = TQ_ClientFind.recordCount();
    // The new rows may be wider than the last ones: columns without a stored width follow them.
    ui::FitGridColumns(DBGrid1, ui::COLPOS_PROVIDERFIND);
    Label25->setText(QStringLiteral("共 %1 条记录").arg(n));
    SelectBtn->setEnabled(n > 0);
    if (n == 0)
        ui::ShowMessage(QStringLiteral("没有相符条件记录！"));
    else
        DBGrid1->setFocus();
}

void TProviderFindForm::BitBtn1Click() {
    NameEdit->clear();
    ProvinceEdit->clear();
    TypeCombo->setCurrentIndex(-1);
    TypeCombo->setEditText(QString());
}

// Opens the card for the current row. The row is read again in full into the card's own dataset,
// so that editing there does not work on the list's dataset.
void TProviderFindForm::SelectBtnClick() {
    if (!hasRow())
        return;
    const QString ctype = TQ_ClientFind.asString(QStringLiteral("ctype")).trimmed();
    const QString storeNo = TQ_ClientFind.asString(QStringLiteral("store_no")).trimmed();
    const int id = TQ_ClientFind.asInteger(QStringLiteral("id"));
    const QVariant buildDate = TQ_ClientFind.value(QStringLiteral("build_date"));
    const QVariant inDate = TQ_ClientFind.value(QStringLiteral("in_date"));
    // Store, id and kind together pick the partner. The parameters are kept apart from the text so
    // that one statement serves both branches: inlined for the server, bound locally.
    core::SqlCondition stmt;
    stmt.text =
        QStringLiteral("select * from wq_client where store_no=:store_no and id = :id and ctype=:ctype");
    stmt.params = {
        {QStringLiteral("store_no"), storeNo}, {QStringLiteral("id"), id}, {QStringLiteral("ctype"), ctype}};

    // Until the card is shown this method has to free it, so a failed load deletes it and passes
    // the error on.
    auto* card = new TProviderForm(ctype);
    try {
        // Asks where the listed row came from, not sharedMembers(): after a member search on the
        // server the user may have switched to another kind with the old rows still listed.
        if (sharedQuery_) {
            core::LoadServerRows(*card->TQ_Provider, noClients(), InlineParams(stmt));
        } else {
            card->TQ_Provider->close();
            card->TQ_Provider->setSql(stmt.text);
            card->TQ_Provider->setParams(stmt.params);
            card->TQ_Provider->open();
        }
    } catch (...) {
        delete card;
        throw;
    }
    // An empty or unreadable date leaves the card's date field at the value it already has.
    if (buildDate.toDateTime().isValid())
        card->CT_Build_Date->setDate(buildDate.toDate());
    if (inDate.toDateTime().isValid())
        card->DT_In_Date->setDate(inDate.toDate());
    LastCard = card;
    core::showChildWindow(card);
    card->ShowUptPassBtn();
}

// Prepares the print window for the rows now in the list and returns it without running it. The
// result is null when the print right is missing. The window gets a pointer to this form's
// dataset, not a copy, so it depends on the form staying alive.
QPointer<printing::TFM_PrintOrder> TProviderFindForm::MakeListPrint() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("PRN_CLIENT"), true))
        return {};
    static const char* const titles[] = {"供应商信息", "客户信息", "会员信息"};
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("CLIENT"), this);
    prn->TQ_Print = &TQ_ClientFind;
    prn->edtHeaderFont->setText(QString::fromUtf8(titles[Kind()]));
    prn->Is_Items = {QStringLiteral("打印日期:") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    return prn;
}

void TProviderFindForm::BitBtn3Click() {
    if (QPointer<printing::TFM_PrintOrder> prn = MakeListPrint())
        prn->exec();
}

// Asks for the right, a current row, a confirmation and the new value, in that order, and writes
// only when all of them are given.
void TProviderFindForm::Btn_ClearMoneyClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("MEMBERTOTMONEY_MODI"), true))
        return;
    if (!hasRow()) {
        ui::ShowMessage(QStringLiteral("请先选择一个会员！"));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("确认修改此会员的积分吗？")))
        return;
    PointsChange c;
    c.storeNo = TQ_ClientFind.asString(QStringLiteral("store_no")).trimmed();
    c.id = TQ_ClientFind.asInteger(QStringLiteral("id"));
    c.memberNo = TQ_ClientFind.asString(QStringLiteral("member_no")).trimmed();
    c.oldValue = TQ_ClientFind.asFloat(QStringLiteral("sub_money"));
    // The change is queued for other stores only when there is more than one store and the row
    // itself is a member; the row's own kind counts here, not the switch.
    c.queue = core::G().Gi_StoreCnt > 1 && TQ_ClientFind.asString(QStringLiteral("ctype")).trimmed() == u"M";
    QString answer = PointsText(c.oldValue);
    if (!ui::InputQuery(QStringLiteral("提示"), QStringLiteral("请输入此会员的积分:"), answer))
        return;
    // "nan" and "inf" are no points: they would go into the row and the shared statement.
    const bool ok =
        !answer.trimmed().isEmpty() && db::TypedNumberProblem(answer, QStringLiteral("积分")).isEmpty();
    c.newValue = answer.trimmed().toDouble();
    if (!ok) {
        ui::ShowMessage(QStringLiteral("积分必须是数字，没有修改。"));
        return;
    }
    // Rows loaded from the server are changed there, the others locally. Sharing is checked again
    // because it may have ended since the search.
    if (sharedQuery_) {
        if (!core::MemberSharingOn()) {
            ui::ShowError(SharingOffMessage());
            return;
        }
        ChangeMemberPointsShared(c);
    } else {
        ChangeMemberPointsLocal(c);
    }
}

// Sees only keys the focused child has left unhandled. Enter opens the current partner when the
// grid has the focus and otherwise moves to the next field, as Tab does.
void TProviderFindForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (DBGrid1->hasFocus())
            SelectBtnClick();
        else
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The envelope window prints the current partner of this list and follows it as it moves.
void TProviderFindForm::Btn_PreEnvClick() {
    if (!TQ_ClientFind.isOpen() || TQ_ClientFind.isEmpty())
        return;
    // Envelopes start at the first listed partner, whichever row was current before.
    TQ_ClientFind.first();
    core::showChildWindow(new printing::TFM_Prn_Env(TQ_ClientFind, this));
}

} // namespace masterdata
