/*
 * Lets a clerk book payments that belong to no order on one tab, and search, change, delete,
 * re-remark and print them on the other. A kind code (C, P, M or U in the tests here) decides
 * labels, partner lists and rights. A search gathers its controls into a PayOtherCriteria, and
 * OpenList turns that into a statement, fills TQ_PayOther and totals it; grid, deletion, remarks
 * and print then work from those rows. A double-click carries a row to the entry tab and sets
 * Ii_RecNo, which makes the next save a change instead of an addition until Btn_ClearClick resets
 * it. After a save the last search is repeated from listed_.
 */
#include "accounts/FM_PayOther.h"
#include "ui/GuardedConnect.h"

#include "accounts/WindowParts.h"
#include "core/BookLookup.h"
#include "core/Counters.h"
#include "core/Lookups.h"
#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DatasetModel.h"
#include "masterdata/PartnerFind.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace accounts {

using orders::guard;

namespace {

// Shown where a change, a deletion or a new remark is tried on a list read from the sharing
// server: those three handlers write nothing then.
const QString kSharedRefusal = QStringLiteral("会员预收款在会员共享服务器上，请新增一笔冲正");
// Shown when a row belongs to another store than the one logged in, and again after a mass
// deletion that had to leave such rows.
const QString kOtherStore = QStringLiteral("在总店不能修改分店数据！");

const QString kDateTimeFormat = QStringLiteral("yyyy年MM月dd日 HH:mm:ss");

// The partner side of a payment: 客户, 供应商 or the own store, which is where a new one starts.
QButtonGroup* partnerRadios(QWidget* parent, QHBoxLayout* row, const char* name) {
    // The order of the texts fixes the button ids: 0 is 客户, 1 is 供应商, 2 is 本店. PartnerKindOf,
    // RG_InUTypeClick and DBGrid1DblClick test these numbers, so reordering the list would book
    // fees to the wrong side.
    return NewSideRadios(parent, row,
                         {{QStringLiteral("客户")}, {QStringLiteral("供应商")}, {QStringLiteral("本店")}}, 2,
                         name);
}

} // namespace

TFM_PayOther::TFM_PayOther(QWidget* parent) : QWidget(parent) {
    // Closing the window deletes the object, so code that keeps a pointer to it needs one that
    // notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TFM_PayOther"));
    setWindowTitle(QStringLiteral("预收预付/其它费用"));
    // BuildControls has to come first: FormCreate fills and sets the controls it makes, and opens
    // the dataset the grid is already bound to.
    BuildControls();
    FormCreate();
}

TFM_PayOther::~TFM_PayOther() = default;

void TFM_PayOther::BuildControls() {
    PageControl1 = new QTabWidget(this);
    // Entry page.
    auto* entry = new QWidget(this);
    auto* eg = new QGridLayout(entry);
    ui::NewCombo(entry, cb_InKind, "cb_InKind", false);
    auto* inRadios = new QHBoxLayout;
    RG_InUType = partnerRadios(entry, inRadios, "RG_InUType");
    ui::NewEdit(entry, CT_ClientID, "CT_ClientID", 30);
    ui::NewCombo(entry, CT_Client, "CT_Client", false);
    CT_Client->setMinimumContentsLength(18);
    ui::NewEdit(entry, CT_Money, "CT_Money", 14);
    // The pattern only limits which characters can be typed. Text such as "1-2" or "..5" still
    // gets in, so Btn_SaveClick lets PayOtherAmount decide whether it is an amount.
    CT_Money->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), CT_Money));
    ui::NewCombo(entry, CT_Mode, "CT_Mode", false);
    ui::NewDateTime(entry, CT_Date, "CT_Date", kDateTimeFormat);
    ui::NewEdit(entry, CT_Remark, "CT_Remark", 80);
    Lbl_Changing = new QLabel(QStringLiteral("正在修改"), entry);
    Lbl_Changing->setStyleSheet(QStringLiteral("color: red"));
    Lbl_Changing->setVisible(false);
    ui::NewButton(entry, Btn_Save, "Btn_Save", QStringLiteral("保存(&S)"), true);
    ui::NewButton(entry, Btn_Clear, "Btn_Clear", QStringLiteral("清除(&C)"), true);
    ui::AddField(eg, QStringLiteral("类别(&K)"), cb_InKind, 0, 0);
    eg->addLayout(inRadios, 0, 2, 1, 2);
    ui::AddField(eg, QStringLiteral("单位(&D)"), CT_ClientID, 1, 0);
    eg->addWidget(CT_Client, 1, 2, 1, 2);
    Lbl_Money = ui::AddBuddyLabel(eg, QStringLiteral("收款金额"), CT_Money, 2, 0);
    eg->addWidget(CT_Money, 2, 1);
    ui::AddField(eg, QStringLiteral("支付方式"), CT_Mode, 2, 2);
    Lbl_Date = ui::AddBuddyLabel(eg, QStringLiteral("收款日期"), CT_Date, 3, 0);
    eg->addWidget(CT_Date, 3, 1);
    ui::AddField(eg, QStringLiteral("备注(&R)"), CT_Remark, 3, 2);
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(Lbl_Changing);
    entryButtons->addStretch();
    entryButtons->addWidget(Btn_Save);
    entryButtons->addWidget(Btn_Clear);
    eg->addLayout(entryButtons, 4, 0, 1, 4);
    eg->setRowStretch(5, 1);
    PageControl1->addTab(entry, QStringLiteral("录入"));

    // Query page.
    auto* query = new QWidget(this);
    auto* qg = new QGridLayout(query);
    ui::NewCombo(query, cb_QryKind, "cb_QryKind", false);
    auto* qRadios = new QHBoxLayout;
    RG_QUType = partnerRadios(query, qRadios, "RG_QUType");
    ui::NewEdit(query, Et_CName, "Et_CName", 30);
    ui::NewCombo(query, cb_QClient, "cb_QClient", false);
    ui::NewCheck(query, cbx_AllClient, "cbx_AllClient", QStringLiteral("全部单位"));
    ui::NewCheck(query, cbx_Store, "cbx_Store", QStringLiteral("门店"));
    ui::NewCombo(query, cb_StoreList, "cb_StoreList", false);
    ui::NewCheck(query, cbx_From, "cbx_From", QStringLiteral("起始日期"));
    ui::NewDateTime(query, DTP_From, "DTP_From", kDateTimeFormat);
    ui::NewCheck(query, cbx_To, "cbx_To", QStringLiteral("终止日期"));
    ui::NewDateTime(query, DTP_To, "DTP_To", kDateTimeFormat);
    ui::NewEdit(query, Et_CName_Simi, "Et_CName_Simi", 40);
    ui::NewCombo(query, cb_QueryType, "cb_QueryType", false);
    // Btn_QueryClick passes the chosen text itself to the query as matchMode, not its index, so
    // these words are values as well as labels. Rewording one means changing whatever compares it.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配")});
    ui::NewCombo(query, TypeCombo, "TypeCombo", false);
    ui::NewEdit(query, Et_Contact, "Et_Contact", 30);
    ui::NewEdit(query, Et_Station, "Et_Station", 30);
    ui::NewEdit(query, Et_Province, "Et_Province", 30);
    ui::NewEdit(query, Et_MemberClass, "Et_MemberClass", 30);
    ui::NewEdit(query, Et_City, "Et_City", 30);
    ui::NewEdit(query, Et_MoneyMin, "Et_MoneyMin", 14);
    ui::NewEdit(query, Et_MoneyMax, "Et_MoneyMax", 14);
    for (QLineEdit* e : {Et_MoneyMin, Et_MoneyMax})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), e));
    ui::NewCombo(query, combx_modeList, "combx_modeList", false);
    ui::NewEdit(query, Et_QRemark, "Et_QRemark", 80);
    ui::NewCombo(query, cb_Operator, "cb_Operator", false);
    ui::NewCheck(query, cbx_Sum, "cbx_Sum", QStringLiteral("合计"));
    ui::NewCombo(query, ComboBox_Order, "ComboBox_Order", false);
    // As with the match modes, the text is what goes into the criteria as the sort order.
    ComboBox_Order->addItems({QStringLiteral("录入日期"), QStringLiteral("会员编号"), QStringLiteral("金额"),
                              QStringLiteral("名称")});
    ui::NewCombo(query, cb_QryType, "cb_QryType", false);
    // Here the position counts, not the text: index 1 limits the search to members of the own
    // store, and Btn_SetDefaultClick stores the index as the setting. Swapping the two would turn
    // saved defaults round.
    cb_QryType->addItems({QStringLiteral("总分店录入会员"), QStringLiteral("只本店录入会员")});
    ui::NewButton(query, Btn_SetDefault, "Btn_SetDefault", QStringLiteral("默认(&M)"), false);
    ui::NewButton(query, Btn_Query, "Btn_Query", QStringLiteral("检索(&Q)"), true);
    ui::AddField(qg, QStringLiteral("类别"), cb_QryKind, 0, 0);
    qg->addLayout(qRadios, 0, 2, 1, 2);
    qg->addWidget(cbx_AllClient, 0, 4);
    Lbl_QName = ui::AddBuddyLabel(qg, QStringLiteral("单位名称"), Et_CName, 1, 0);
    qg->addWidget(Et_CName, 1, 1);
    qg->addWidget(cb_QClient, 1, 2, 1, 2);
    qg->addWidget(cbx_Store, 1, 4);
    qg->addWidget(cb_StoreList, 1, 5);
    qg->addWidget(cbx_From, 2, 0);
    qg->addWidget(DTP_From, 2, 1);
    qg->addWidget(cbx_To, 2, 2);
    qg->addWidget(DTP_To, 2, 3);
    ui::AddField(qg, QStringLiteral("名称匹配"), Et_CName_Simi, 2, 4);
    qg->addWidget(cb_QueryType, 2, 6);
    ui::AddField(qg, QStringLiteral("会员类别"), TypeCombo, 3, 0);
    ui::AddField(qg, QStringLiteral("联系人"), Et_Contact, 3, 2);
    ui::AddField(qg, QStringLiteral("车站"), Et_Station, 3, 4);
    ui::AddField(qg, QStringLiteral("省份"), Et_Province, 4, 0);
    ui::AddField(qg, QStringLiteral("会员等级"), Et_MemberClass, 4, 2);
    ui::AddField(qg, QStringLiteral("城市"), Et_City, 4, 4);
    ui::AddField(qg, QStringLiteral("金额从"), Et_MoneyMin, 5, 0);
    ui::AddField(qg, QStringLiteral("到"), Et_MoneyMax, 5, 2);
    ui::AddField(qg, QStringLiteral("支付方式"), combx_modeList, 5, 4);
    ui::AddField(qg, QStringLiteral("备注"), Et_QRemark, 6, 0);
    ui::AddField(qg, QStringLiteral("操作员"), cb_Operator, 6, 2);
    ui::AddField(qg, QStringLiteral("排序"), ComboBox_Order, 6, 4);
    qg->addWidget(cbx_Sum, 7, 0);
    qg->addWidget(cb_QryType, 7, 1);
    qg->addWidget(Btn_SetDefault, 7, 2);
    qg->addWidget(Btn_Query, 7, 5);
    PageControl1->addTab(query, QStringLiteral("查询"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Lbl_Sum = new QLabel(QStringLiteral("合计：0.00"), this);
    Lbl_Sum->setObjectName(QStringLiteral("Lbl_Sum"));

    auto* actions = new QHBoxLayout;
    ui::NewButton(this, Button2, "Button2", QStringLiteral("删除(&E)"), true);
    ui::NewCheck(this, cbx_DelAll, "cbx_DelAll", QStringLiteral("全部删除"));
    ui::NewButton(this, Btn_SetRemark, "Btn_SetRemark", QStringLiteral("修改备注(&B)"), true);
    ui::NewEdit(this, Et_NewRemark, "Et_NewRemark", 80);
    // These two radios exclude each other only through their common parent, the window. The
    // partner radios sit on the tab pages and so are not affected. Starting on the single record
    // keeps a remark from going to the whole list unless the clerk asks for it.
    RB_RemarkOne = new QRadioButton(QStringLiteral("选中记录"), this);
    RB_RemarkAll = new QRadioButton(QStringLiteral("列表全部"), this);
    RB_RemarkOne->setChecked(true);
    ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, Btn_History, "Btn_History", QStringLiteral("零售明细(&H)"), true);
    ui::NewCheck(this, cbx_Link, "cbx_Link", QStringLiteral("关联"));
    ui::NewButton(this, Button1, "Button1", QStringLiteral("退出(&X)"), true);
    actions->addWidget(Lbl_Sum);
    actions->addStretch();
    for (QWidget* w :
         std::initializer_list<QWidget*>{Button2, cbx_DelAll, Et_NewRemark, RB_RemarkOne, RB_RemarkAll,
                                         Btn_SetRemark, Btn_History, cbx_Link, Btn_Print, Button1})
        actions->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(actions);

    // The first name of each pair is a field of the statement from BuildPayOtherQuery, the second
    // its heading. OpenList finds five of these columns again by field name to hide or show them,
    // so a renamed field must be changed there too.
    ui::GridColumn columns[] = {
        {"rec_no", "序号"},       {"name", "单位名称"},      {"log_time", "支付日期"},
        {"pay_name", "支付方式"}, {"money_m", "金额"},       {"remark", "备注"},
        {"operator", "操作员"},   {"client_id", "单位编号"}, {"member_no", "会员编号"}};
    ui::BindRowListGrid(DBGrid1, &TQ_PayOther, columns);

    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_QueryClick(); }); });
    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, [this] { guard([this] { Btn_SaveClick(); }); });
    ui::connectGuarded(Btn_Clear, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ClearClick(); }); });
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this,
                       [this] { guard([this] { DBGrid1DblClick(); }); });
    ui::connectGuarded(Button2, &QPushButton::clicked, this, [this] { guard([this] { Button2Click(); }); });
    ui::connectGuarded(Btn_SetRemark, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetRemarkClick(); }); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_PrintClick(); }); });
    ui::connectGuarded(Btn_SetDefault, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SetDefaultClick(); }); });
    ui::connectGuarded(Btn_History, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_HistoryClick(); }); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &QWidget::close);
    // QComboBox emits activated only when the user chooses, not when code sets the index. That is
    // why SetInKind and SetQryKind call the change handlers themselves; with currentIndexChanged
    // those handlers would run twice.
    ui::connectGuarded(cb_InKind, &QComboBox::activated, this,
                       [this] { guard([this] { cb_InKindChange(); }); });
    ui::connectGuarded(cb_QryKind, &QComboBox::activated, this,
                       [this] { guard([this] { cb_QryKindChange(); }); });
    // idClicked likewise stays silent when code calls setChecked. DBGrid1DblClick therefore calls
    // RG_InUTypeClick by hand, while ShowOwnStorePartner relies on the silence to keep the pay
    // mode.
    ui::connectGuarded(RG_InUType, &QButtonGroup::idClicked, this,
                       [this] { guard([this] { RG_InUTypeClick(); }); });
    // Changing the side on the query tab drops the typed name and reloads the list, so a client
    // picked before cannot stay as the filter of a supplier search.
    ui::connectGuarded(RG_QUType, &QButtonGroup::idClicked, this, [this] {
        guard([this] {
            Et_CName->clear();
            FillPartnerCombo(cb_QClient, PartnerKindOf(QStringLiteral("U"), RG_QUType->checkedId()));
        });
    });
    // The payment is booked to Ii_ClientId, not to the text in the list, so a pick has to refresh
    // the id at once.
    ui::connectGuarded(CT_Client, &QComboBox::activated, this, [this] {
        guard([this] {
            Ii_ClientId = core::GetComboItemId(CT_Client, CT_ClientID);
            if (InKind() == u"M")
                Is_MemberNo = CT_ClientID->text();
        });
    });
    TQ_PayOther.AfterScroll = [this](db::Dataset&) { guard([this] { ListScrolled(); }); };
    // Enter moves on by focusNextChild, which follows the tab order. By default Qt takes that
    // order from the creation of the widgets, so moving a line that creates one above can change
    // where Enter leads.
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    keys->watch({CT_Client, CT_Money, CT_Mode, CT_Date, cb_QClient, Et_CName_Simi, Et_Contact, Et_Station,
                 Et_Province, Et_MemberClass, Et_City, Et_MoneyMin, Et_MoneyMax, Et_QRemark, cb_InKind,
                 cb_QryKind});
    keys->onEnter(CT_ClientID, [this] { guard([this] { CT_ClientIDEnter(); }); });
    keys->onEnter(Et_CName, [this] { guard([this] { Et_CNameEnter(); }); });
    // The remark is the last entry field, so Enter there saves instead of moving on. Btn_SaveClick
    // still asks before it writes.
    keys->onEnter(CT_Remark, [this] { guard([this] { Btn_SaveClick(); }); });
    keys->onEnter(DBGrid1, [this] { guard([this] { DBGrid1DblClick(); }); });
}

void TFM_PayOther::FormCreate() {
    const core::RunState& g = core::G();
    core::SeedPayOtherCounter(core::MainDb());
    // The kind's code is stored as item data beside its name. InKind, QryKind and the two setters
    // work with that data, so names can change without touching the logic.
    for (const PayOtherKindInfo& k : PayOtherKinds()) {
        cb_InKind->addItem(k.name, k.code);
        cb_QryKind->addItem(k.name, k.code);
    }
    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 4);
    // findText gives -1 if the dictionary has no 现金, and the box then stands with no mode chosen.
    CT_Mode->setCurrentIndex(CT_Mode->findText(QStringLiteral("现金")));
    core::LoadDictToCombo(combx_modeList, QStringLiteral("WQ_BOOKOUT"), -1);
    core::LoadDictToCombo(TypeCombo, QStringLiteral("WQ_UserMode"), -1);
    core::FillComboFromSql(
        cb_Operator, QStringLiteral("select name from wq_operator where store_no=:store_no order by name"),
        QStringLiteral("name"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    // qBound keeps the stored setting within the two items: "1" gives 1, "7" also gives 1, and
    // "-3" or text that is no number gives 0.
    cb_QryType->setCurrentIndex(
        qBound(0, core::GetConfigValue(QStringLiteral("INPUTMEMBERTYPE"), QStringLiteral("1")).toInt(), 1));
    // With a single store the filter is hidden and unticked, and Btn_QueryClick then sends no
    // store number. With several, the list starts from the store logged in.
    const bool stores = g.Gi_StoreCnt > 1;
    cbx_Store->setVisible(stores);
    cb_StoreList->setVisible(stores);
    cbx_Store->setChecked(stores);
    if (stores)
        core::FillStoreComboFromSql(
            cb_StoreList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
    const QDate today = QDate::currentDate();
    // A new payment is dated now, while the search starts on the whole of today, from 00:00:00 to
    // 23:59:59, for all partners.
    CT_Date->setDateTime(QDateTime::currentDateTime());
    DTP_From->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    DTP_To->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    cbx_From->setChecked(true);
    cbx_To->setChecked(true);
    cbx_AllClient->setChecked(true);
    // Done after the combos are filled, since findData must find the code. Both calls also run the
    // change handlers, which set labels, partner lists and the buttons that depend on the kind.
    SetInKind(QStringLiteral("C"));
    SetQryKind(QStringLiteral("C"));
    // The list's columns, before any query: an empty statement gives them.
    PayOtherCriteria none;
    none.kind = QStringLiteral("C");
    none.noRows = true;
    const PayOtherQuery q = BuildPayOtherQuery(none);
    TQ_PayOther.setSql(q.sql.text);
    TQ_PayOther.setParams(q.sql.params);
    TQ_PayOther.open();
    ui::SetFloatDisplayFormat(TQ_PayOther);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

QString TFM_PayOther::InKind() const {
    return cb_InKind->currentData().toString();
}
QString TFM_PayOther::QryKind() const {
    return cb_QryKind->currentData().toString();
}

// Chooses a kind from code. It does nothing while a saved entry is being changed, because
// cb_InKindChange would wipe the partner of that entry, and nothing for a code the combo does not
// hold.
void TFM_PayOther::SetInKind(const QString& code) {
    if (inKindLocked_)
        return;
    const int i = cb_InKind->findData(code);
    if (i < 0)
        return;
    cb_InKind->setCurrentIndex(i);
    cb_InKindChange();
}

// Needs no lock, unlike SetInKind: a change under way lives on the entry tab, and this touches
// only query controls.
void TFM_PayOther::SetQryKind(const QString& code) {
    const int i = cb_QryKind->findData(code);
    if (i < 0)
        return;
    cb_QryKind->setCurrentIndex(i);
    cb_QryKindChange();
}

// Kind U has no partner side of its own, so the radios decide: 0 gives C, 1 gives P, anything else
// gives U, including the -1 of a group with nothing checked. Other kinds ignore uTypeId and take
// the side from the kind table; an unknown kind gives an empty string.
QString TFM_PayOther::PartnerKindOf(const QString& kind, int uTypeId) const {
    if (kind == u"U")
        return uTypeId == 0 ? QStringLiteral("C") : uTypeId == 1 ? QStringLiteral("P") : QStringLiteral("U");
    const PayOtherKindInfo* k = FindPayOtherKind(kind);
    return k ? k->partnerKind : QString();
}

// The list is filled only when ORDERALLCLIENT is "1" and the side is not M. Otherwise it stays
// empty and the partner is found through the number box, so callers must not count on an entry
// being there. Members are never picked from the list, hence it is disabled for them.
void TFM_PayOther::FillPartnerCombo(QComboBox* combo, const QString& partnerKind) {
    combo->clear();
    if (core::G().ORDERALLCLIENT.trimmed() == u"1" && partnerKind != u"M")
        core::FillClientCombo(combo, partnerKind, core::G().Gs_StoreNo);
    combo->setEnabled(partnerKind != u"M");
}

void TFM_PayOther::cb_InKindChange() {
    const QString kind = InKind();
    const PayOtherKindInfo* k = FindPayOtherKind(kind);
    if (!k)
        return;
    Lbl_Money->setText(k->amountLabel);
    Lbl_Date->setText(k->dateLabel);
    // The partner found under the former kind is dropped, id and member number alike, or a save
    // could book a supplier's payment to a client.
    Ii_ClientId = 0;
    Is_MemberNo.clear();
    CT_ClientID->clear();
    for (QAbstractButton* b : RG_InUType->buttons())
        b->setVisible(kind == u"U");
    // RG_InUTypeClick puts the pay mode on index 3 for the own store, and the line after it sets
    // index 0. So switching to this kind ends on the first mode, while clicking 本店 later ends on
    // the fourth.
    if (kind == u"U") {
        RG_InUType->button(2)->setChecked(true);
        RG_InUTypeClick();
        CT_Mode->setCurrentIndex(0);
        return;
    }
    FillPartnerCombo(CT_Client, k->partnerKind);
    // Only members are put back to 现金 here. For the other kinds that get this far the mode stays
    // as the clerk left it.
    if (kind == u"M")
        CT_Mode->setCurrentIndex(CT_Mode->findText(QStringLiteral("现金")));
}

void TFM_PayOther::RG_InUTypeClick() {
    const int id = RG_InUType->checkedId();
    Ii_ClientId = 0;
    CT_ClientID->clear();
    if (id == 2) {
        // The own store: partner 2 with the first own-store entry.
        FillPartnerCombo(CT_Client, QStringLiteral("U"));
        // FillPartnerCombo may have left the list empty because of ORDERALLCLIENT. The own store
        // must be offered whatever that setting says, so it is loaded directly.
        if (CT_Client->count() == 0)
            core::FillClientCombo(CT_Client, QStringLiteral("U"), core::G().Gs_StoreNo);
        if (CT_Client->count() > 0) {
            CT_Client->setCurrentIndex(0);
            Ii_ClientId = core::GetComboItemId(CT_Client, CT_ClientID);
        } else {
            // With no own-store entry to pick, the fixed id is taken, so that a fee always has a
            // partner to be booked to.
            Ii_ClientId = kOwnStoreClient;
            CT_ClientID->setText(QString::number(kOwnStoreClient));
        }
        // Index 3 exists only with four or more modes. With fewer, the box keeps its mode; setting
        // an index out of range would leave none chosen.
        if (CT_Mode->count() > 3)
            CT_Mode->setCurrentIndex(3);
        return;
    }
    FillPartnerCombo(CT_Client, PartnerKindOf(QStringLiteral("U"), id));
    CT_Mode->setCurrentIndex(0);
}

// Adapts the query tab to its kind but does not search: the grid keeps the rows of the last search
// until the next one. The retail history button and its link box appear for members only, as the
// history is reached from a member's deductions.
void TFM_PayOther::cb_QryKindChange() {
    const QString kind = QryKind();
    Et_CName->clear();
    FillPartnerCombo(cb_QClient, PartnerKindOf(kind, RG_QUType->checkedId()));
    const bool member = kind == u"M";
    Lbl_QName->setText(member ? QStringLiteral("会员编号") : QStringLiteral("单位名称"));
    cb_QClient->setEnabled(!member);
    for (QAbstractButton* b : RG_QUType->buttons())
        b->setVisible(kind == u"U");
    Btn_History->setVisible(member);
    cbx_Link->setVisible(member);
}

// Picks which of two rights applies, the member one for kind M and the other for the rest, and
// checks it for the store logged in. Callers stop at once on false.
bool TFM_PayOther::RightFor(const QString& other, const QString& member, const QString& kind) {
    return core::HasRight(core::G().Gs_StoreNo, kind == u"M" ? member : other, true);
}

// True only for "1". Btn_QueryClick tests the same setting differently for sharedMembers, where
// anything but "0" counts: a value of "2" gives shared members there, yet still reads the local
// database here.
bool TFM_PayOther::SharedServer() const {
    return core::G().USESALEMONEYPRESHARE.trimmed() == u"1";
}

// Also called after a deletion and after a remark change, so it reads the controls afresh each
// time and can stop with a message like any search.
void TFM_PayOther::Btn_QueryClick() {
    const QString kind = QryKind();
    if (!RightFor(QStringLiteral("MONEYPAYPRE_SELE"), QStringLiteral("SALEPAYPRE_SELE"), kind))
        return;
    // The filter comes from the partner list, not from the name box: Et_CName only serves to find
    // an entry for that list. An empty list means id 0, no partner.
    int clientId = 0;
    if (!cb_QClient->currentText().trimmed().isEmpty())
        clientId = core::GetComboItemId(cb_QClient, nullptr);
    // Without 全部单位 a partner must be chosen. Kind U is let through, because its radio side alone
    // already narrows the search.
    if (!cbx_AllClient->isChecked() && clientId <= 0 && kind != u"U") {
        ui::ShowMessage(QStringLiteral("单位不能为空"));
        Et_CName->setFocus();
        return;
    }
    PayOtherCriteria c;
    c.kind = kind;
    c.feePartnerKind = PartnerKindOf(QStringLiteral("U"), RG_QUType->checkedId());
    c.allPartners = cbx_AllClient->isChecked();
    c.clientId = clientId;
    // A text such as "01-name" gives store "01", the part before the first dash. If TextAfterDash
    // finds nothing behind the dash, storeNo stays empty.
    if (cbx_Store->isVisible() && cbx_Store->isChecked())
        c.storeNo = core::TextAfterDash(cb_StoreList->currentText()).isEmpty()
                        ? QString()
                        : cb_StoreList->currentText().section(u'-', 0, 0).trimmed();
    if (cbx_From->isChecked())
        c.from = DTP_From->dateTime();
    // The picker shows whole seconds, so the end is passed through PeriodEnd with that unit rather
    // than used as it stands.
    if (cbx_To->isChecked())
        c.to = core::PeriodEnd(DTP_To->dateTime(), core::PeriodUnit::Second);
    c.nameMatch = Et_CName_Simi->text().trimmed();
    c.matchMode = cb_QueryType->currentText();
    c.cclass = TypeCombo->currentText().trimmed();
    c.contact = Et_Contact->text().trimmed();
    c.station = Et_Station->text().trimmed();
    c.province = Et_Province->text().trimmed();
    c.memberClass = Et_MemberClass->text().trimmed();
    c.city = Et_City->text().trimmed();
    c.moneyMin = Et_MoneyMin->text().trimmed();
    c.moneyMax = Et_MoneyMax->text().trimmed();
    // The id is looked up only when a mode is shown; otherwise payId keeps its default.
    if (!combx_modeList->currentText().trimmed().isEmpty())
        c.payId = core::GetComboDictKeyId(combx_modeList, QStringLiteral("WQ_BOOKOUT"));
    c.remark = Et_QRemark->text().trimmed();
    c.operatorName = cb_Operator->currentText().trimmed();
    c.sum = cbx_Sum->isChecked();
    c.order = ComboBox_Order->currentText();
    c.sharedMembers = core::G().USESALEMONEYPRESHARE.trimmed() != u"0";
    c.onlyOwnStoreMembers = cb_QryType->currentIndex() == 1;
    OpenList(c);
}

// Shows the rows for one set of criteria and refreshes everything derived from them: sum, number
// formats and hidden columns. If the statement cannot be built, it gives the reason and returns
// before touching anything, so the old list and the remembered criteria both stay.
void TFM_PayOther::OpenList(const PayOtherCriteria& c) {
    const PayOtherQuery q = BuildPayOtherQuery(c);
    if (!q.error.isEmpty()) {
        ui::ShowMessage(q.error);
        return;
    }
    // From ShowSavedInList, c is the content of listed_ itself, so this assigns it to itself.
    // Nothing below may reset listed_ while c is still in use.
    listed_ = c;
    ui::WaitCursor wait;
    TQ_PayOther.close();
    // Remembered with the rows, because the kind combo can be moved on without a new search while
    // the rows on show still come from where they came from.
    listFromServer_ = c.kind == u"M" && SharedServer();
    if (listFromServer_) {
        if (!core::MemberSharingOn()) {
            ui::ShowMessage(masterdata::SharingOffMessage());
            return;
        }
        // The local dataset gets the same statement with noRows, which supplies the columns, and
        // the server's rows are loaded into it. The server receives the real statement with its
        // parameters written in.
        PayOtherCriteria empty = c;
        empty.noRows = true;
        const PayOtherQuery e = BuildPayOtherQuery(empty);
        TQ_PayOther.setSql(e.sql.text);
        TQ_PayOther.setParams(e.sql.params);
        core::LoadServerRows(TQ_PayOther, e.sql.text, masterdata::InlineParams(q.sql));
    } else {
        TQ_PayOther.setSql(q.sql.text);
        TQ_PayOther.setParams(q.sql.params);
        TQ_PayOther.open();
    }
    ui::SetFloatDisplayFormat(TQ_PayOther);
    // The sum is taken over the loaded rows, so it always matches the list: 100 and -30.5 show as
    // 69.50. MakePrintWindow prints this same value.
    moneym_sum = 0;
    const int money = TQ_PayOther.fieldIndex(QStringLiteral("money_m"));
    for (int row = 0; row < TQ_PayOther.recordCount(); ++row)
        moneym_sum += TQ_PayOther.valueAt(row, money).toDouble();
    Lbl_Sum->setText(QStringLiteral("合计：") + QString::number(moneym_sum, 'f', 2));
    // The cast is unchecked and holds only as long as BindRowListGrid gives the grid a
    // db::DatasetModel directly. Putting a proxy model between them would break it.
    auto* model = static_cast<db::DatasetModel*>(DBGrid1->model());
    // A summed list merges payments, so number, date, operator, remark and mode of a single one
    // have no meaning there. The next detail list shows the columns again.
    for (const char* field : {"rec_no", "log_time", "operator", "remark", "pay_name"}) {
        const int column = model->columnOfField(QLatin1String(field));
        if (column >= 0)
            DBGrid1->setColumnHidden(column, q.summed);
    }
}

// Checks run before the question, except the pay mode, and each refusal leaves the fields as typed
// so the clerk can correct them. Both a new payment and a changed one end here.
void TFM_PayOther::Btn_SaveClick() {
    const QString kind = InKind();
    if (!RightFor(QStringLiteral("MONEYPAYPRE_INPUT"), QStringLiteral("SALEPAYPRE_INPUT"), kind))
        return;
    // A number typed over the partner found, without Enter, is looked up as Enter would; one
    // refused stops the save, which never books to the partner the box no longer names.
    if (CT_ClientID->isModified() && !LookUpPartner()) {
        CT_ClientID->setFocus();
        return;
    }
    // Kind U is exempt: a fee without a partner falls to the own store further down.
    if (kind != u"U" && (CT_Client->currentText().trimmed().isEmpty() || Ii_ClientId <= 0)) {
        ui::ShowMessage(QStringLiteral("单位不能为空"));
        CT_ClientID->setFocus();
        return;
    }
    if (CT_Money->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("付款金额不能为空"));
        CT_Money->setFocus();
        return;
    }
    QString amount;
    if (!PayOtherAmount(CT_Money->text(), amount)) {
        ui::ShowMessage(Lbl_Money->text().trimmed() + QStringLiteral("请输入数字"));
        CT_Money->setFocus();
        return;
    }
    // The amount as PayOtherAmount returned it goes back into the box, so the clerk confirms the
    // very text that is saved.
    CT_Money->setText(amount);
    if (kind == u"U" && Ii_ClientId <= 0)
        ShowOwnStorePartner();
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？")))
        return;
    // Kinds C and P accept only modes that IsCashPayMode approves. The remark is rewritten after
    // that test, so a refused mode leaves it untouched, and e.remark below picks up the new text
    // from the box.
    if (kind == u"C" || kind == u"P") {
        if (!core::IsCashPayMode(CT_Mode->currentText().trimmed())) {
            ui::ShowMessage(QStringLiteral("支付方式不对!"));
            return;
        }
        CT_Remark->setText(PayOtherSavedRemark(kind, CT_Remark->text()));
    }
    PayOtherEntry e;
    e.kind = kind;
    e.storeNo = core::G().Gs_StoreNo;
    e.clientId = Ii_ClientId;
    e.memberNo = Is_MemberNo;
    e.payId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
    e.money = amount;
    e.logTime = CT_Date->dateTime();
    e.remark = CT_Remark->text();
    // A record number above 0 means a loaded entry is being changed. The amount it had when loaded
    // goes along with the new one. If the record is gone, the message appears and the fields stay
    // in change mode.
    if (Ii_RecNo > 0) {
        if (!ChangePayOtherEntry(Ii_RecNo, e, Is_MoneyBefore)) {
            ui::ShowMessage(QStringLiteral("此记录已被删除，请查询"));
            return;
        }
    } else {
        AddPayOtherEntry(e);
    }
    ui::ShowMessage(QStringLiteral("保存完毕！"));
    // Clearing also ends change mode. Without it, pressing save again would write over the same
    // record instead of adding one.
    Btn_ClearClick();
    ShowSavedInList();
}

void TFM_PayOther::ShowOwnStorePartner() {
    // A fee with no partner, or with a number refused, is booked to the own store: the clerk
    // confirms it seeing 本店, not the refused number over an empty list. The radio is set
    // without its click, which would choose another pay mode than the one the fee is saved with.
    RG_InUType->button(2)->setChecked(true);
    FillPartnerCombo(CT_Client, QStringLiteral("U"));
    core::ShowClient(CT_Client, CT_ClientID, kOwnStoreClient, core::G().Gs_StoreNo);
    Ii_ClientId = kOwnStoreClient;
}

void TFM_PayOther::ShowSavedInList() {
    // The list queried before shows the data as it now stands, the entry just saved included.
    if (listed_)
        OpenList(*listed_);
}

// Collects what identifies a payment for deletion and remarks: store, partner and record number.
// The store is trimmed because callers compare it with the trimmed number of the store logged in.
PayOtherRow TFM_PayOther::RowAt(int row) const {
    PayOtherRow r;
    r.storeNo =
        TQ_PayOther.valueAt(row, TQ_PayOther.fieldIndex(QStringLiteral("store_no"))).toString().trimmed();
    r.clientId = TQ_PayOther.valueAt(row, TQ_PayOther.fieldIndex(QStringLiteral("client_id"))).toInt();
    r.recNo = TQ_PayOther.valueAt(row, TQ_PayOther.fieldIndex(QStringLiteral("rec_no"))).toInt();
    return r;
}

// Loads the current row into the entry tab for changing. The order matters: choosing the kind and
// side clears the partner and may set the pay mode, so the record's own values are written after
// that and the lock is set last.
void TFM_PayOther::DBGrid1DblClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("MONEYPAYPRE_MODI"), true))
        return;
    if (TQ_PayOther.isEmpty())
        return;
    if (ListFromServer()) {
        ui::ShowMessage(kSharedRefusal);
        return;
    }
    const PayOtherRow r = RowAt(TQ_PayOther.currentRow());
    if (r.storeNo != core::G().Gs_StoreNo.trimmed()) {
        ui::ShowMessage(kOtherStore);
        return;
    }
    // The record is read again rather than taken from the grid, which may be old; this also shows
    // whether it has been deleted since. The left join keeps a payment whose partner is not in
    // wq_client, with partner_kind empty.
    db::Query q = core::MainDb().exec(
        QStringLiteral(
            "select a.client_id,a.pay_id,a.ctype,a.money_m,a.log_time,a.remark,a.member_no,b.ctype as "
            "partner_kind from jx_payother a left join wq_client b on b.store_no=a.store_no and "
            "b.id=a.client_id where a.store_no=:store_no and a.rec_no=:rec_no"),
        {{QStringLiteral("store_no"), r.storeNo}, {QStringLiteral("rec_no"), r.recNo}});
    if (!q.next()) {
        ui::ShowMessage(QStringLiteral("此记录已被删除，请查询"));
        return;
    }
    const int clientId = q.value(0).toInt();
    const int payId = q.value(1).toInt();
    const QString kind = q.value(2).toString().trimmed();
    const double money = q.value(3).toDouble();
    const QDateTime logTime = q.value(4).toDateTime();
    const QString remark = q.value(5).toString();
    const QString memberNo = q.value(6).toString().trimmed();
    const QString partnerKind = q.value(7).toString().trimmed();
    // The values are copied out first, as the result is released here, before SetInKind and the
    // radio handler may run statements of their own.
    q.finish();
    // If another entry was already being changed, the lock would make SetInKind return without
    // switching the kind.
    inKindLocked_ = false;
    SetInKind(kind);
    if (kind == u"U") {
        // Partner kOwnStoreClient goes to 本店, a partner of side C to 客户, and anything else to 供应商.
        RG_InUType->button(clientId == kOwnStoreClient ? 2 : partnerKind == u"C" ? 0 : 1)->setChecked(true);
        RG_InUTypeClick();
    }
    CT_Money->setText(QString::number(money, 'f', 2));
    // Takes the text as formatted, so a stored 1234.5 is remembered as "1234.50".
    // ChangePayOtherEntry receives it beside the new amount.
    Is_MoneyBefore = CT_Money->text();
    CT_Mode->setCurrentIndex(CT_Mode->findText(core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), payId)));
    CT_Date->setDateTime(logTime);
    CT_Remark->setText(remark);
    // setText clears the box's modified mark, so saving without touching the number does not look
    // the partner up again. Members show their member number here, others the partner id.
    CT_ClientID->setText(kind == u"M" ? memberNo : QString::number(clientId));
    const QString name = TQ_PayOther.asString(QStringLiteral("name")).trimmed();
    // The list may be empty or lack this partner, so an entry such as "17-name" is added when
    // needed; a combo that cannot be edited can only show texts it holds.
    if (CT_Client->findText(QString::number(clientId) + u'-' + name) < 0)
        CT_Client->addItem(QString::number(clientId) + u'-' + name);
    CT_Client->setCurrentText(QString::number(clientId) + u'-' + name);
    // Set only now, since SetInKind and RG_InUTypeClick above reset the id.
    Ii_ClientId = clientId;
    Is_MemberNo = memberNo;
    Ii_RecNo = r.recNo;
    SetChangeMode(true);
    PageControl1->setCurrentIndex(0);
}

// Locks or frees the kind and the partner side, which must not change for a saved record. Turning
// it on expects the caller to have set Ii_RecNo; turning it off zeroes it, so the next save adds a
// record.
void TFM_PayOther::SetChangeMode(bool on) {
    inKindLocked_ = on;
    cb_InKind->setEnabled(!on);
    for (QAbstractButton* b : RG_InUType->buttons())
        b->setEnabled(!on);
    Lbl_Changing->setVisible(on);
    if (!on) {
        Ii_RecNo = 0;
        Is_MoneyBefore.clear();
    }
}

void TFM_PayOther::Button2Click() {
    const QString kind = QryKind();
    if (!core::HasRight(
            core::G().Gs_StoreNo,
            kind == u"U" ? QStringLiteral("MONEYPAYOTHER_DELE") : QStringLiteral("MONEYPAYPRE_DELE"), true))
        return;
    if (TQ_PayOther.isEmpty())
        return;
    if (ListFromServer()) {
        ui::ShowMessage(kSharedRefusal);
        return;
    }
    const QString store = core::G().Gs_StoreNo.trimmed();
    std::vector<PayOtherRow> rows;
    // Takes all rows in the list, not only the selected one. Rows of other stores are not sorted
    // out here: DeletePayOtherRows gets the store number and returns how many it left. A single
    // row is checked before the question instead.
    if (cbx_DelAll->isChecked()) {
        if (!ui::AskYesNo(QStringLiteral("注意!将删除全部列表记录!继续吗?")))
            return;
        for (int row = 0; row < TQ_PayOther.recordCount(); ++row)
            rows.push_back(RowAt(row));
    } else {
        const PayOtherRow r = RowAt(TQ_PayOther.currentRow());
        if (r.storeNo != store) {
            ui::ShowMessage(kOtherStore);
            return;
        }
        if (!ui::AskYesNo(QStringLiteral("确认删除此条记录吗?")))
            return;
        rows.push_back(r);
    }
    const int left = DeletePayOtherRows(store, rows);
    // The list is refreshed before the message, so the clerk reads the count with the remaining
    // rows already in view.
    Btn_QueryClick();
    if (left > 0)
        ui::ShowMessage(QStringLiteral("有 %1 条其它门店的记录没有删除：").arg(left) + kOtherStore);
}

// Uses the input right, not the deletion or change right. Only the change to the whole list asks
// first. The new remark is trimmed, and an empty box passes an empty remark.
void TFM_PayOther::Btn_SetRemarkClick() {
    if (!RightFor(QStringLiteral("MONEYPAYPRE_INPUT"), QStringLiteral("SALEPAYPRE_INPUT"), QryKind()))
        return;
    if (TQ_PayOther.isEmpty())
        return;
    if (ListFromServer()) {
        ui::ShowMessage(kSharedRefusal);
        return;
    }
    std::vector<PayOtherRow> rows;
    if (RB_RemarkAll->isChecked()) {
        if (!ui::AskYesNo(QStringLiteral("注意！是修改列表全部记录备注，继续吗？")))
            return;
        for (int row = 0; row < TQ_PayOther.recordCount(); ++row)
            rows.push_back(RowAt(row));
    } else {
        rows.push_back(RowAt(TQ_PayOther.currentRow()));
    }
    SetPayOtherRemark(rows, Et_NewRemark->text().trimmed());
    Btn_QueryClick();
}

// Prints the dataset behind the grid as it was last loaded, with the period line and the sum. The
// window is returned without being shown; Btn_PrintClick hands it to ExecPrint.
QPointer<printing::TFM_PrintOrder> TFM_PayOther::MakePrintWindow() {
    QPointer<printing::TFM_PrintOrder> prn =
        NewListPrint(this, QStringLiteral("PRN_PAYOTHER"), &TQ_PayOther,
                     cb_QryKind->currentText() + QStringLiteral("款列表"));
    prn->Is_Items = {PrintDateLine(), QStringLiteral("合计：") + QString::number(moneym_sum, 'f', 2)};
    return prn;
}

void TFM_PayOther::Btn_PrintClick() {
    ExecPrint(MakePrintWindow());
}

// Stores the choice that FormCreate reads back the next time the window is opened.
void TFM_PayOther::Btn_SetDefaultClick() {
    core::SetConfigValue(QStringLiteral("INPUTMEMBERTYPE"), QString::number(cb_QryType->currentIndex()));
}

void TFM_PayOther::Btn_HistoryClick() {
    if (TQ_PayOther.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请检索，选中零售扣费记录"));
        return;
    }
    const QString remark = TQ_PayOther.asString(QStringLiteral("remark")).trimmed();
    // Only a deduction leads to a sale: the amount must be negative and the remark must hold the
    // order number. A row of -35.00 with a number opens the history, while 200.00 or an empty
    // remark gives the message.
    if (TQ_PayOther.asFloat(QStringLiteral("money_m")) >= 0 || remark.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选中零售扣费记录：金额为负，备注里有相关零售单号"));
        return;
    }
    core::BookHistoryRequest request;
    request.selType = 8;
    request.orderNo = remark;
    request.useStartDate = false;
    request.run = true;
    // The present history window is handed in and the result kept, so that ListScrolled can follow
    // the rows and closeEvent can close it.
    history_ = core::OpenBookHistory(this, request, history_);
}

// Runs on scrolling, so unlike Btn_HistoryClick it passes over unsuitable rows without a message.
// It never opens the first history window: that takes the button, and afterwards the ticked link
// box keeps it in step with the row.
void TFM_PayOther::ListScrolled() {
    if (!history_ || !cbx_Link->isChecked() || QryKind() != u"M" || TQ_PayOther.isEmpty())
        return;
    const QString remark = TQ_PayOther.asString(QStringLiteral("remark")).trimmed();
    if (TQ_PayOther.asFloat(QStringLiteral("money_m")) >= 0 || remark.isEmpty())
        return;
    core::BookHistoryRequest request;
    request.selType = 8;
    request.orderNo = remark;
    request.useStartDate = false;
    request.run = true;
    core::OpenBookHistory(this, request, history_);
}

// Empties the entry but keeps kind and date, so several payments can be typed in a row.
void TFM_PayOther::Btn_ClearClick() {
    CT_ClientID->clear();
    CT_Client->setCurrentIndex(-1);
    CT_Money->clear();
    CT_Remark->clear();
    Ii_ClientId = 0;
    Is_MemberNo.clear();
    SetChangeMode(false);
    // Has to follow the reset of Ii_ClientId: with 本店 checked, this call fills the own store in
    // again, and a later reset would lose it.
    if (InKind() == u"U")
        RG_InUTypeClick();
    CT_ClientID->setFocus();
}

// A member found leads straight to the amount, past the disabled partner list. Otherwise the id
// decides, not the return value, because LookUpPartner also returns true for an empty box, and
// then the focus should stay.
void TFM_PayOther::CT_ClientIDEnter() {
    if (LookUpPartner() && InKind() == u"M")
        CT_Money->setFocus();
    else if (Ii_ClientId > 0)
        focusNextChild();
}

// Turns the typed number into Ii_ClientId and Is_MemberNo, for Enter and for a save after typing.
// False means the number was refused.
bool TFM_PayOther::LookUpPartner() {
    const QString kind = InKind();
    const QString code = CT_ClientID->text().trimmed();
    // Cleared before the search, so a number already refused is not looked up again at the next
    // save. That save then finds Ii_ClientId at 0 and treats the entry as having no partner.
    CT_ClientID->setModified(false);
    // A number refused leaves no partner behind: the save must not take the one found before.
    Ii_ClientId = 0;
    Is_MemberNo.clear();
    if (kind == u"M") {
        const QString sql =
            QStringLiteral("select id,name,member_no from wq_client where ctype='M' and member_no=");
        int id = 0;
        QString name, memberNo;
        // The server takes a finished statement, so the number is quoted into the text, and no
        // store is named. The local search binds the number and is limited to the store logged in.
        if (SharedServer()) {
            const core::ServerDataSet d =
                core::ServerDataSet::First(core::ServerGetData(sql + db::QuoteLiteral(code)));
            if (!d.isEmpty()) {
                id = d.value(0, QStringLiteral("id")).toInt();
                name = d.value(0, QStringLiteral("name")).toString().trimmed();
                memberNo = d.value(0, QStringLiteral("member_no")).toString().trimmed();
            }
        } else {
            db::Query q = core::MainDb().lookup(
                sql + QStringLiteral(":member_no and store_no=:store_no"),
                {{QStringLiteral("member_no"), code}, {QStringLiteral("store_no"), core::G().Gs_StoreNo}});
            if (q.next()) {
                id = q.value(0).toInt();
                name = q.value(1).toString().trimmed();
                memberNo = q.value(2).toString().trimmed();
            }
        }
        // Emptied before the result is checked, so after a refusal the list no longer shows the
        // member found before.
        CT_Client->clear();
        if (id <= 0) {
            ui::ShowMessage(QStringLiteral("没有此会员编号!"));
            return false;
        }
        CT_Client->addItem(QString::number(id) + u'-' + name);
        CT_Client->setCurrentIndex(0);
        Ii_ClientId = id;
        Is_MemberNo = memberNo;
        return true;
    }
    const int id = core::FindClient(code, CT_Client, PartnerKindOf(kind, RG_InUType->checkedId()),
                                    core::G().Gs_StoreNo, nullptr);
    if (id > 0) {
        Ii_ClientId = id;
        // The typed code is replaced by the id found, so the box names the partner that will be
        // booked. setText also leaves the modified mark off.
        CT_ClientID->setText(QString::number(id));
    }
    // An empty box is no refusal: it names no partner.
    return id > 0 || code.isEmpty();
}

// Finds the partner for the search and leaves it in cb_QClient, which is where Btn_QueryClick
// looks. Without a match the focus stays for another try.
void TFM_PayOther::Et_CNameEnter() {
    const QString kind = QryKind();
    const QString code = Et_CName->text().trimmed();
    const QString partnerKind = PartnerKindOf(kind, RG_QUType->checkedId());
    if (core::FindClient(code, cb_QClient, partnerKind, core::G().Gs_StoreNo, nullptr) > 0)
        focusNextChild();
}

// The history window follows this list, so it is closed along with it, before the base class
// handles the event.
void TFM_PayOther::closeEvent(QCloseEvent* event) {
    if (history_)
        history_->close();
    QWidget::closeEvent(event);
}

} // namespace accounts
