/*
 * Edits one customer, supplier or member in a two-tab card and saves it either to the local
 * database or to the member-sharing server. The type letter C, P or M given to the constructor
 * sets the captions, the rights, the checks and the save path. TQ_Provider holds the record:
 * ShowRecord copies it into the boxes, storeBoxes copies them back, and only a save does the
 * latter. mode_ tells whether an add or a change is open and keeps its value until the save has
 * fully succeeded or the user gives up, so a failed save can be repeated. Server calls report
 * failure in two ways, a DbError or the flag Gb_MembError, and both have to be tested after them.
 */
#include "masterdata/ProviderForm.h"

#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Lookups.h"
#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "masterdata/PartnerSave.h"
#include "ui/FormWidgets.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Shown when a member operation needs the server but core::MemberSharingOn() is false. Changing,
// saving and the password change each stop on it before they alter the record.
const QString kShareOff =
    QStringLiteral("会员共享服务器没有设置（network.ini 的 [membshare]），不能读写共享会员资料。");

// Trimmed because the result is compared with Gs_StoreNo and passed on as a key, where padding
// from the column would make equal store numbers differ.
QString storeNoOf(const db::Dataset& d) {
    return d.asString(QStringLiteral("store_no")).trimmed();
}

// Empties the whole system clipboard, so text the user had copied elsewhere is lost too.
void clearClipboard() {
    if (QClipboard* c = QGuiApplication::clipboard())
        c->clear();
}

} // namespace

// The order matters: the dataset must exist before the signals are connected, and the boxes before
// anything can call ShowRecord, which writes through their pointers. FormCreate comes last because
// it renames, fills and disables those controls.
TProviderForm::TProviderForm(const QString& type, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProviderForm"));
    TQ_Provider = new db::Dataset(this);
    TQ_Provider->setObjectName(QStringLiteral("TQ_Provider"));
    TQ_Provider->setSql(QStringLiteral("select * from wq_client where store_no=''"));
    SetPartnerUpdateSql(*TQ_Provider);
    buildControls();
    // Both signals lead to ShowRecord, so the boxes follow the dataset when its content is
    // replaced as well as when another row becomes current.
    ui::connectGuarded(TQ_Provider, &db::Dataset::reset, this, &TProviderForm::ShowRecord);
    ui::connectGuarded(TQ_Provider, &db::Dataset::currentChanged, this, &TProviderForm::ShowRecord);
    FormCreate(type);
}

TProviderForm::~TProviderForm() = default;

// ---------------------------------------------------------------------------------------------
// Controls

void TProviderForm::buildControls() {
    // Builds the toolbar first, then both pages. The pages fill dataControls_ as they create their
    // boxes, which is why the loop over that list stands at the end.
    setWindowTitle(QStringLiteral("供应商"));
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Takes the member pointer by reference, so creating the button and storing it in the class
    // are one step.
    auto button = [&](QToolButton*& b, const char* name, const QString& text) {
        b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        // Tab focus only: a mouse click on a button does not take the focus away from the box
        // being typed in.
        b->setFocusPolicy(Qt::TabFocus);
        bar->addWidget(b);
    };
    button(AddBtn, "AddBtn", QStringLiteral("&A增加"));
    button(ModifyBtn, "ModifyBtn", QStringLiteral("&U修改"));
    button(DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"));
    button(SaveBtn, "SaveBtn", QStringLiteral("&S保存"));
    button(CancelBtn, "CancelBtn", QStringLiteral("&C取消"));
    button(ExitBtn, "ExitBtn", QStringLiteral("&X退出"));
    ui::connectGuarded(AddBtn, &QToolButton::clicked, this, &TProviderForm::AddBtnClick);
    ui::connectGuarded(ModifyBtn, &QToolButton::clicked, this, &TProviderForm::ModifyBtnClick);
    ui::connectGuarded(DeleteBtn, &QToolButton::clicked, this, &TProviderForm::DeleteBtnClick);
    ui::connectGuarded(SaveBtn, &QToolButton::clicked, this, &TProviderForm::SaveBtnClick);
    ui::connectGuarded(CancelBtn, &QToolButton::clicked, this, &TProviderForm::CancelBtnClick);
    ui::connectGuarded(ExitBtn, &QToolButton::clicked, this, &TProviderForm::ExitBtnClick);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = buildBasicTab();
    TabSheet2 = buildDetailTab();
    PageControl1->addTab(TabSheet1, QStringLiteral("基本资料"));
    PageControl1->addTab(TabSheet2, QStringLiteral("详细资料"));
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, &TProviderForm::PageControl1Change);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(PageControl1, 1);

    // Enter moves on in every box; the remark box offers to save.
    for (QWidget* w : dataControls_) {
        // An editable combo receives its keys in its inner line edit, so the filter has to sit
        // there as well, or Enter would never reach eventFilter. For list-only combos lineEdit()
        // is null and the combo itself is enough.
        w->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
}

namespace {
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

// Creates the edit and registers it in dataControls_, which gives it the Enter handling and lets
// SetEditState enable and disable it. A box made without this helper gets neither unless that is
// arranged separately.
QLineEdit* TProviderForm::dataEdit(QWidget* page, QLineEdit*& edit, const char* name, int maxLength) {
    dataControls_ << ui::NewEdit(page, edit, name, maxLength);
    return edit;
}

// The grid has four columns, two pairs of label and box, and r is the current row. Wide boxes such
// as the name start in column 1 and span three columns.
QWidget* TProviderForm::buildBasicTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* g = new QGridLayout(page);
    // Editable, so ShowRecord can show a stored value that is not in the dictionary. NoInsert
    // keeps text typed here out of the list.
    auto combo = [&](QComboBox*& c, const char* name) {
        c = new QComboBox(page);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        dataControls_ << c;
        return c;
    };
    DBEdit1 = new QLineEdit(page);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // The id is assigned by the program and not typed. The box is left out of dataControls_, so
    // SetEditState does not enable it.
    DBEdit1->setEnabled(false);
    DBEdit1->setMaximumWidth(100);

    int r = 0;
    g->addWidget(label(page, QStringLiteral("编号")), r, 0);
    g->addWidget(DBEdit1, r, 1);
    g->addWidget(label(page, QStringLiteral("类别")), r, 2);
    g->addWidget(combo(CT_CLASS, "CT_CLASS"), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("名称")), r, 0);
    g->addWidget(dataEdit(page, CT_NAME, "CT_NAME", 50), r, 1, 1, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("联系人")), r, 0);
    g->addWidget(dataEdit(page, CT_CONTACT, "CT_CONTACT", 50), r, 1);
    g->addWidget(label(page, QStringLiteral("地区")), r, 2);
    g->addWidget(combo(CT_PROVINCE, "CT_PROVINCE"), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("城市")), r, 0);
    g->addWidget(dataEdit(page, CT_CITY, "CT_CITY", 30), r, 1);
    g->addWidget(label(page, QStringLiteral("邮编")), r, 2);
    g->addWidget(dataEdit(page, CT_POSTCODE, "CT_POSTCODE", 10), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("电话")), r, 0);
    g->addWidget(dataEdit(page, CT_PHONE, "CT_PHONE", 50), r, 1);
    g->addWidget(label(page, QStringLiteral("传真")), r, 2);
    g->addWidget(dataEdit(page, CT_FAX, "CT_FAX", 50), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("E_mail")), r, 0);
    g->addWidget(dataEdit(page, CT_EMAIL, "CT_EMAIL", 50), r, 1, 1, 3);
    CT_EMAIL->setToolTip(QStringLiteral("(QQ、MSN)"));
    CT_EMAIL->setPlaceholderText(QStringLiteral("(QQ、MSN)"));
    ++r;
    g->addWidget(label(page, QStringLiteral("地址")), r, 0);
    g->addWidget(dataEdit(page, CT_ADDRESS, "CT_ADDRESS", 100), r, 1, 1, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("到站")), r, 0);
    g->addWidget(dataEdit(page, CT_Station, "CT_Station", 30), r, 1);
    g->addWidget(label(page, QStringLiteral("业务员")), r, 2);
    g->addWidget(dataEdit(page, CT_salesman, "CT_salesman", 50), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("折扣")), r, 0);
    g->addWidget(dataEdit(page, CT_IBDiscount, "CT_IBDiscount", 20), r, 1);
    // This label and the deposit label are kept as members because applyKind rewords them by
    // partner type, and SaveBtnClick uses their current text in its messages.
    Lbl_SubMoney = label(page, QStringLiteral("限额"), "Lbl_SubMoney");
    g->addWidget(Lbl_SubMoney, r, 2);
    g->addWidget(dataEdit(page, CT_MoneyMax, "CT_MoneyMax", 20), r, 3);
    ++r;
    LbL_ForeGift = label(page, QStringLiteral("押金"), "LbL_ForeGift");
    g->addWidget(LbL_ForeGift, r, 0);
    g->addWidget(dataEdit(page, CT_ForeGift, "CT_ForeGift", 20), r, 1);
    // Hidden by default; applyKind shows the pair for members, and for suppliers if the
    // configuration asks for it. A hidden box still takes part in showing, checking and saving.
    LbL_ForeGift->hide();
    CT_ForeGift->hide();
    ++r;
    g->addWidget(label(page, QStringLiteral("备注")), r, 0);
    g->addWidget(dataEdit(page, CT_REMARK, "CT_REMARK", 100), r, 1, 1, 3);
    // The empty row below the last one takes the spare height, so the boxes stay together at the
    // top.
    g->setRowStretch(r + 1, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // Room for about thirty capital letters M in the form's font, so the width grows with the font
    // size.
    CT_NAME->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    return page;
}

QWidget* TProviderForm::buildDetailTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* g = new QGridLayout(page);
    auto listCombo = [&](QComboBox*& c, const char* name) {
        // Chosen from the list only: no typed keys.
        c = new QComboBox(page);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        dataControls_ << c;
        return c;
    };

    int r = 0;
    g->addWidget(label(page, QStringLiteral("会员编号")), r, 0);
    g->addWidget(dataEdit(page, CT_Member_No, "CT_Member_No", 30), r, 1);
    Label_MemberClass = label(page, QStringLiteral("业务部"), "Label_MemberClass");
    g->addWidget(Label_MemberClass, r, 2);
    g->addWidget(listCombo(CT_Member_Class, "CT_Member_Class"), r, 3);
    ++r;
    lbl_AlonePass = label(page, QStringLiteral("客户编号"), "lbl_AlonePass");
    g->addWidget(lbl_AlonePass, r, 0);
    g->addWidget(dataEdit(page, CT_dg_no, "CT_dg_no", 30), r, 1);
    LbL_Limt0 = label(page, QStringLiteral("会员期限"), "LbL_Limt0");
    g->addWidget(LbL_Limt0, r, 2);
    g->addWidget(ui::NewDate(page, DT_In_Date, "DT_In_Date", QStringLiteral("yyyy/MM/dd")), r, 3);
    DT_In_Date->setDate(QDate(2040, 1, 1));
    LbL_Limt0->hide();
    DT_In_Date->hide();
    ++r;
    g->addWidget(label(page, QStringLiteral("成立日期")), r, 0);
    g->addWidget(ui::NewDate(page, CT_Build_Date, "CT_Build_Date", QStringLiteral("yyyy/MM/dd")), r, 1);
    dataControls_ << CT_Build_Date;
    Label_ZZMoney = label(page, QStringLiteral("注册资金"), "Label_ZZMoney");
    g->addWidget(Label_ZZMoney, r, 2);
    g->addWidget(dataEdit(page, CT_zz_money, "CT_zz_money", 30), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("客服")), r, 0);
    g->addWidget(dataEdit(page, CT_ff_man, "CT_ff_man", 30), r, 1);
    g->addWidget(label(page, QStringLiteral("税号")), r, 2);
    g->addWidget(dataEdit(page, CT_TAX_NO, "CT_TAX_NO", 30), r, 3);
    ++r;
    Label_Bank = label(page, QStringLiteral("开户行"), "Label_Bank");
    g->addWidget(Label_Bank, r, 0);
    g->addWidget(dataEdit(page, CT_BANK, "CT_BANK", 50), r, 1);
    Label_BankName = label(page, QStringLiteral("户名"), "Label_BankName");
    g->addWidget(Label_BankName, r, 2);
    g->addWidget(dataEdit(page, CT_BANK_NAME, "CT_BANK_NAME", 50), r, 3);
    ++r;
    Label_BankNO = label(page, QStringLiteral("帐号"), "Label_BankNO");
    g->addWidget(Label_BankNO, r, 0);
    g->addWidget(dataEdit(page, CT_BANK_NO, "CT_BANK_NO", 50), r, 1);
    Label_Web = label(page, QStringLiteral("网址"), "Label_Web");
    g->addWidget(Label_Web, r, 2);
    g->addWidget(dataEdit(page, CT_WEB, "CT_WEB", 50), r, 3);
    ++r;
    g->addWidget(label(page, QStringLiteral("事业部")), r, 0);
    g->addWidget(listCombo(cb_Department, "cb_Department"), r, 1);
    g->addWidget(label(page, QStringLiteral("业务经理")), r, 2);
    g->addWidget(dataEdit(page, CT_BUSIMAN, "CT_BUSIMAN", 50), r, 3);
    ++r;
    Label_Money = label(page, QStringLiteral("备用"), "Label_Money");
    g->addWidget(Label_Money, r, 0);
    // Not entered in dataControls_, so the loop in buildControls does not reach it and the Enter
    // filter is installed here by hand.
    ui::NewEdit(page, CT_Money, "CT_Money", 50)->installEventFilter(this);
    g->addWidget(CT_Money, r, 1);
    Btn_UptPass = new QToolButton(page);
    Btn_UptPass->setObjectName(QStringLiteral("Btn_UptPass"));
    Btn_UptPass->setText(QStringLiteral("修改密码"));
    Btn_UptPass->hide();
    // Stays hidden and disabled until ShowUptPassBtn finds a stored member whose consumption
    // password may be changed.
    Btn_UptPass->setEnabled(false);
    ui::connectGuarded(Btn_UptPass, &QToolButton::clicked, this, &TProviderForm::Btn_UptPassClick);
    g->addWidget(Btn_UptPass, r, 3, Qt::AlignLeft);
    ++r;
    Label_Blurb = label(page, QStringLiteral("企业简介"), "Label_Blurb");
    g->addWidget(Label_Blurb, r, 0);
    g->addWidget(dataEdit(page, CT_blurb, "CT_blurb", 100), r, 1, 1, 3);
    g->setRowStretch(r + 1, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // Like CT_Money, this box is outside dataControls_ and needs its own filter for Enter to move
    // on.
    DT_In_Date->installEventFilter(this);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Creation

void TProviderForm::FormCreate(const QString& type) {
    // applyKind must run before the configured labels, which overwrite some of its texts, and
    // before SetEditState, which depends on the password setting it reads. Is_StoreNo starts as
    // the local store and may be replaced by the shared store number at the end.
    Is_StoreNo = core::G().Gs_StoreNo;
    Is_Type = type;
    applyKind();
    if (core::G().USECLIENTLABELCHANGE == u"1")
        applyLabelSettings();
    loadLists();
    // Read only with more than one store, because the queueing decisions that use it ask for
    // Gi_StoreCnt > 1 as well.
    if (core::G().Gi_StoreCnt > 1)
        Is_DownClientType = core::GetConfigValue(QStringLiteral("DOWNCLIENTTYPELOG"), QStringLiteral("0"));
    SetEditState(false);
    PageControl1->setCurrentIndex(0);
    if (core::G().USESALEMONEYPRESHARE == u"1")
        readSharedStoreNo();
}

void TProviderForm::applyKind() {
    // Each branch changes only what differs from the defaults set while building the pages. An
    // unknown letter leaves the supplier caption and the hidden boxes as they are.
    if (Is_Type == u"C") {
        setWindowTitle(QStringLiteral("客户"));
    } else if (Is_Type == u"P") {
        setWindowTitle(QStringLiteral("供应商"));
        // For suppliers the deposit box is reused for points: the label changes, but the value
        // still goes to the column tot_money.
        if (core::GetConfigValue(QStringLiteral("SELLDISCGETINDISCP"), QStringLiteral("0")) == u"1") {
            LbL_ForeGift->setText(QStringLiteral("点数"));
            LbL_ForeGift->show();
            CT_ForeGift->show();
        }
    } else if (Is_Type == u"M") {
        setWindowTitle(QStringLiteral("会员"));
        Lbl_SubMoney->setText(QStringLiteral("购书金额"));
        LbL_ForeGift->show();
        CT_ForeGift->show();
        // Read for members only; for the other types the password handling stays off, since every
        // place that tests this value tests the type too.
        Is_SaleUseAlonePass = core::GetConfigValue(QStringLiteral("SALEUSEALONEPASS"), QStringLiteral("0"));
        if (Is_SaleUseAlonePass == u"1") {
            lbl_AlonePass->setText(QStringLiteral("消费密码"));
            CT_dg_no->setEchoMode(QLineEdit::Password);
        }
        LbL_Limt0->show();
        DT_In_Date->show();
    }
}

void TProviderForm::applyLabelSettings() {
    // The key is this prefix plus the word from the table: for type C the word BANK gives
    // CLILBLC_BANK. An unknown type has no prefix and would look up plain BANK.
    const QString prefix = Is_Type == u"C"   ? QStringLiteral("CLILBLC_")
                           : Is_Type == u"P" ? QStringLiteral("CLILBLP_")
                           : Is_Type == u"M" ? QStringLiteral("CLILBLM_")
                                             : QString();
    // The last column applies when a key is not configured, and it can differ from the text given
    // while building. Just switching the label setting on thus turns "业务部" into "会员级别" and "客户编号"
    // into "登记编号".
    const struct {
        QLabel* label;
        const char* word;
        QString defaultText;
    } labels[] = {
        {Label_MemberClass, "MEMBERCLASS", QStringLiteral("会员级别")},
        {Label_BankNO, "BANKNO", QStringLiteral("帐号")},
        {Label_BankName, "BANKNAME", QStringLiteral("户名")},
        {Label_Bank, "BANK", QStringLiteral("开户行")},
        {Label_ZZMoney, "ZZMONEY", QStringLiteral("注册资金")},
        {Label_Blurb, "BLURB", QStringLiteral("企业简介")},
        {Label_Web, "WEB", QStringLiteral("网址")},
        {Label_Money, "MONEY", QStringLiteral("备用")},
        {lbl_AlonePass, "ALONEPASS", QStringLiteral("登记编号")},
    };
    for (const auto& l : labels)
        l.label->setText(core::GetConfigValue(prefix + QLatin1String(l.word), l.defaultText));
}

void TProviderForm::loadLists() {
    core::LoadDictToDBCombo(CT_CLASS, QStringLiteral("WQ_UserMode"), -1);
    core::LoadDictToDBCombo(CT_PROVINCE, QStringLiteral("WQ_AREA"), -1);
    core::LoadDictToDBCombo(CT_Member_Class, QStringLiteral("WQ_USERGRADE"), 0);
    core::LoadDictToDBCombo(cb_Department, QStringLiteral("JX_DEPARTMENT"), 0);
    // Starts both editable combos without a choice, so an untouched form does not suggest the
    // first dictionary entry.
    CT_CLASS->setCurrentIndex(-1);
    CT_PROVINCE->setCurrentIndex(-1);
}

bool TProviderForm::SharedMembers() const {
    // Decides between the two save paths, and also whether a change needs a server lookup first
    // and whether deletion is refused here.
    return Is_Type == u"M" && core::G().USESALEMONEYPRESHARE == u"1";
}

void TProviderForm::readSharedStoreNo() {
    // Quiet when the server is not set up, because this also runs while the form is being created.
    // The user is told on the first attempt to change or save a shared member.
    if (!core::MemberSharingOn())
        return;
    try {
        const QString storeNo = SharedStoreNo();
        // An empty answer keeps the number already held. saveShared notices that it still equals
        // the local store and asks again before inserting.
        if (!storeNo.isEmpty())
            Is_StoreNo = storeNo;
    } catch (const db::DbError& e) {
        // Shown and not passed on, so an unreachable server does not stop the form from being
        // constructed.
        ui::ShowError(e.text());
    }
}

void TProviderForm::ShowUptPassBtn() {
    // Belongs after the partner has been loaded into TQ_Provider. It remembers the record's store,
    // which the shared update statement uses as a key, and the member number as stored, against
    // which a later save detects a renumbering.
    if (TQ_Provider->isOpen() && !TQ_Provider->isEmpty()) {
        Is_StoreNo = storeNoOf(*TQ_Provider);
        Is_MemberNoOld = TQ_Provider->asString(QStringLiteral("member_no")).trimmed();
    }
    if (Is_Type == u"M" && Is_SaleUseAlonePass == u"1") {
        CT_dg_no->setEnabled(false);
        // The password statements find the member by store and id, so a record without a positive
        // id gets no button.
        if (hasPartner() && TQ_Provider->asInteger(QStringLiteral("id")) > 0) {
            Btn_UptPass->setEnabled(true);
            Btn_UptPass->show();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Showing and editing

std::vector<TProviderForm::TextBox> TProviderForm::textBoxes() const {
    // The one table that ties text boxes to columns, read in both directions by ShowRecord and
    // storeBoxes. A new plain text column needs an entry here; numbers, combos and dates are
    // handled separately because they need conversion. It is built on each call from the current
    // pointers, so it is valid only after buildControls.
    return {
        {CT_NAME, "name"},           {CT_CONTACT, "contact"},   {CT_CITY, "city"},
        {CT_PHONE, "phone"},         {CT_FAX, "fax"},           {CT_POSTCODE, "postcode"},
        {CT_EMAIL, "email"},         {CT_ADDRESS, "address"},   {CT_REMARK, "remark"},
        {CT_Station, "station"},     {CT_salesman, "salesman"}, {CT_dg_no, "dg_no"},
        {CT_zz_money, "zz_money"},   {CT_ff_man, "ff_man"},     {CT_blurb, "blurb"},
        {CT_Member_No, "member_no"}, {CT_TAX_NO, "tax_no"},     {CT_BANK, "bank"},
        {CT_BANK_NAME, "bank_name"}, {CT_BANK_NO, "bank_no"},   {CT_WEB, "web"},
        {CT_Money, "money"},         {CT_BUSIMAN, "busiman"},
    };
}

void TProviderForm::ShowRecord() {
    // A closed or empty dataset counts as no record, and the text and number boxes are then
    // emptied. This lets the callers use it after a cancel or a delete without testing first.
    const bool has = TQ_Provider->isOpen() && !TQ_Provider->isEmpty();
    auto value = [&](const char* field) {
        return has ? TQ_Provider->asString(QLatin1String(field)).trimmed() : QString();
    };
    DBEdit1->setText(value("id"));
    for (const TextBox& e : textBoxes())
        e.edit->setText(value(e.field));
    // Numbers show as plain decimals; an empty box stays empty.
    auto numberText = [&](const char* field) {
        // Null stays distinct from zero on screen: null gives an empty box, a stored 0 gives "0".
        if (!has || TQ_Provider->isNull(QLatin1String(field)))
            return QString();
        // Fifteen significant digits hide binary rounding: a sum of 0.1 and 0.2 shows as 0.3, and
        // 1234567.5 shows unchanged. From 1e15 upwards this format would switch to an exponent.
        return QString::number(TQ_Provider->asFloat(QLatin1String(field)), 'g', 15);
    };
    CT_IBDiscount->setText(numberText("ibdiscount"));
    // The column names do not follow the box names: CT_MoneyMax belongs to sub_money and
    // CT_ForeGift to tot_money. storeBoxes must keep the same pairs.
    CT_MoneyMax->setText(numberText("sub_money"));
    CT_ForeGift->setText(numberText("tot_money"));
    CT_CLASS->setCurrentText(value("cclass"));
    CT_PROVINCE->setCurrentText(value("province"));
    auto choose = [](QComboBox* c, const QString& text) {
        if (text.isEmpty())
            return;
        int i = c->findText(text);
        // A list-only combo cannot display text that is not in its list. A value missing from the
        // dictionary is therefore appended and selected; otherwise the old selection would stay
        // and the next save would write it into this record.
        if (i < 0) {
            c->addItem(text);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    };
    choose(CT_Member_Class, value("member_class"));
    choose(cb_Department, value("department"));
}

void TProviderForm::storeBoxes() {
    db::Dataset& d = *TQ_Provider;
    for (const TextBox& e : textBoxes())
        d.setValue(QLatin1String(e.field), e.edit->text().trimmed());
    d.setValue(QStringLiteral("cclass"), CT_CLASS->currentText().trimmed());
    d.setValue(QStringLiteral("province"), CT_PROVINCE->currentText().trimmed());
    d.setValue(QStringLiteral("member_class"), CT_Member_Class->currentText().trimmed());
    d.setValue(QStringLiteral("department"), cb_Department->currentText().trimmed());
    d.setValue(QStringLiteral("ibdiscount"), CT_IBDiscount->text().trimmed().toDouble());
    d.setValue(QStringLiteral("sub_money"), CT_MoneyMax->text().trimmed().toDouble());
    d.setValue(QStringLiteral("tot_money"), CT_ForeGift->text().trimmed().toDouble());
}

void TProviderForm::SetEditState(bool Editing) {
    // Touches widgets only and leaves mode_ alone. SaveBtnClick relies on that: it locks the boxes
    // while saving and can still tell an add from a change if it has to unlock them.
    for (QWidget* w : dataControls_)
        w->setEnabled(Editing);
    // The consumption password is set through its prompts only.
    if (Is_Type == u"M" && Is_SaleUseAlonePass == u"1")
        CT_dg_no->setEnabled(false);
    AddBtn->setEnabled(!Editing);
    ModifyBtn->setEnabled(!Editing);
    DeleteBtn->setEnabled(!Editing);
    SaveBtn->setEnabled(Editing);
    CancelBtn->setEnabled(Editing);
}

bool TProviderForm::hasPartner() const {
    return TQ_Provider->isOpen() && !TQ_Provider->isEmpty();
}

bool TProviderForm::CheckModifyRight() {
    // Also guards deletion. Any type other than P and M falls under the client right.
    const QString right = Is_Type == u"P"   ? QStringLiteral("PROVIDER_MODI")
                          : Is_Type == u"M" ? QStringLiteral("MEMBER_MODI")
                                            : QStringLiteral("CLIENT_MODI");
    return core::HasRight(core::G().Gs_StoreNo, right, true);
}

void TProviderForm::focusOn(int tab, QWidget* widget) {
    // The tab is switched before the focus is set. While adding, switching to the detail tab runs
    // PageControl1Change, which puts the focus on its own first box; setting the focus last makes
    // the requested box win.
    PageControl1->setCurrentIndex(tab);
    widget->setFocus();
}

void TProviderForm::AddBtnClick() {
    // Members have no separate right for adding: they fall under CLIENT_INPUT, although changing
    // them needs MEMBER_MODI.
    const QString right = Is_Type == u"P" ? QStringLiteral("PROVIDER_INPUT") : QStringLiteral("CLIENT_INPUT");
    if (!core::HasRight(core::G().Gs_StoreNo, right, true))
        return;
    try {
        TQ_Provider->open();
        SetEditState(true);
        PageControl1->setCurrentIndex(0);
        CT_NAME->setFocus();
        TQ_Provider->append();
        // Proposes a founding date sixty days back: on 31 March 2023 it would be 30 January 2023.
        CT_Build_Date->setDate(QDate::currentDate().addDays(-60));
        // Set only after the dataset has accepted the new row, so a failure before this point
        // cannot leave the form claiming an open add.
        mode_ = Mode::Adding;
        // The flag belongs to the member saved before this one and must not carry over to the new
        // record.
        sharedIdUnknown_ = false;
    } catch (const db::DbError&) {
        // The form returns to a plain browsing state with the dataset closed, and the error
        // travels on to the caller for reporting.
        TQ_Provider->close();
        SetEditState(false);
        mode_ = Mode::Browse;
        throw;
    }
    // The new row has no stored password to change; SaveBtnClick asks for its first one.
    Btn_UptPass->hide();
}

void TProviderForm::ModifyBtnClick() {
    if (!CheckModifyRight() || !hasPartner())
        return;
    // Customers and suppliers can be changed only by the store that owns them. Members are exempt
    // from this test.
    if (Is_Type != u"M" && storeNoOf(*TQ_Provider) != core::G().Gs_StoreNo) {
        ui::ShowMessage(QStringLiteral("不能修改分店的客户/供应商资料!"));
        return;
    }
    if (SharedMembers()) {
        // A member created here got its id on the server: a change needs it back first.
        if (!core::MemberSharingOn()) {
            ui::ShowError(kShareOff);
            return;
        }
        // The id is looked up by member number when this form inserted the member itself, or when
        // the record holds no positive id. With a known id the server is not asked here.
        if (sharedIdUnknown_ || TQ_Provider->asInteger(QStringLiteral("id")) <= 0) {
            const QString memberNo = TQ_Provider->asString(QStringLiteral("member_no")).trimmed();
            SharedMember m;
            try {
                m = FindSharedMember(memberNo);
            } catch (const db::DbError& e) {
                ui::ShowError(e.text());
                return;
            }
            // The lookup can fail without an exception. This test comes before m.found, so a
            // failed call is not reported as a missing member.
            if (core::G().Gb_MembError)
                return;
            if (!m.found) {
                ui::ShowMessage(
                    QStringLiteral("会员共享服务器上没有会员编号为[%1]的会员，不能修改。").arg(memberNo));
                return;
            }
            // Id and store number are the keys of the later update. Posting and committing them at
            // once makes them part of the unchanged record, so a cancelled edit keeps them and the
            // lookup does not count as a user change.
            TQ_Provider->setValue(QStringLiteral("id"), m.id);
            TQ_Provider->setValue(QStringLiteral("store_no"), m.storeNo);
            TQ_Provider->post();
            TQ_Provider->commitUpdates();
            // Must follow the server's record, because saveShared builds the update statement from
            // Is_StoreNo and not from the dataset.
            Is_StoreNo = m.storeNo;
            sharedIdUnknown_ = false;
            ShowRecord();
        }
    }
    try {
        SetEditState(true);
        PageControl1->setCurrentIndex(0);
        CT_NAME->setFocus();
        TQ_Provider->edit();
        mode_ = Mode::Modifying;
    } catch (const db::DbError&) {
        SetEditState(false);
        TQ_Provider->close();
        mode_ = Mode::Browse;
        throw;
    }
}

void TProviderForm::CancelBtnClick() {
    if (TQ_Provider->isOpen()) {
        // Both calls are needed. cancel() drops an edit still open, while cancelUpdates() drops
        // changes already posted into the cache, which is where a failed save leaves them.
        TQ_Provider->cancel();
        TQ_Provider->cancelUpdates();
    }
    mode_ = Mode::Browse;
    SetEditState(false);
    // The boxes still hold what was typed, so they are refilled from the restored record.
    ShowRecord();
}

void TProviderForm::TabSheet2Show() {
    if (Is_Type == u"M") {
        LbL_Limt0->show();
        DT_In_Date->show();
        Lbl_SubMoney->setText(QStringLiteral("购书金额"));
    }
}

void TProviderForm::PageControl1Change(int index) {
    // Index 1 is the detail tab, following the order of the addTab calls; reordering the tabs
    // would need a change here and in the focusOn calls.
    if (index != 1)
        return;
    TabSheet2Show();
    // Only an add moves the cursor: to the member number, which members must have, or to the bank
    // account for the other types.
    if (mode_ == Mode::Adding)
        (Is_Type == u"M" ? CT_Member_No : CT_BANK_NO)->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Passwords

std::optional<QString> TProviderForm::askPassword(const QString& prompt) {
    // Nothing typed here may linger on the clipboard.
    clearClipboard();
    QString value;
    const bool ok = ui::InputQuery(QStringLiteral("密码框"), prompt, value, true);
    clearClipboard();
    if (!ok)
        return std::nullopt;
    // No value means the prompt was cancelled, an empty string means it was confirmed without
    // input; the callers here treat both alike through value_or. Outer spaces are not part of a
    // password, in entry and in confirmation alike.
    return value.trimmed();
}

void TProviderForm::Btn_UptPassClick() {
    if (!hasPartner())
        return;
    // A user with this right goes straight to the new password. The others must first enter the
    // one ShowRecord put into the box, which was trimmed just as the typed text is.
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("MEMBERALONEPASS_MODI"), false)) {
        const QString old = askPassword(QStringLiteral("请输入[原]消费密码：")).value_or(QString());
        if (old != CT_dg_no->text()) {
            ui::ShowMessage(QStringLiteral("原密码输入不正确!"));
            return;
        }
    }
    const QString first = askPassword(QStringLiteral("请输入新消费密码：")).value_or(QString());
    if (first.isEmpty()) {
        ui::ShowMessage(QStringLiteral("密码不能为空!"));
        return;
    }
    const QString second = askPassword(QStringLiteral("请再输入一次新消费密码：")).value_or(QString());
    if (first != second) {
        ui::ShowMessage(QStringLiteral("密码输入不一致!"));
        return;
    }
    const QString storeNo = storeNoOf(*TQ_Provider);
    const int id = TQ_Provider->asInteger(QStringLiteral("id"));
    if (core::G().USESALEMONEYPRESHARE != u"0") {
        if (!core::MemberSharingOn()) {
            ui::ShowError(kShareOff);
            return;
        }
        try {
            core::ServerExecSql(ConsumptionPasswordSql(first, storeNo, id));
        } catch (const db::DbError& e) {
            ui::ShowError(e.text());
            return;
        }
        // A failure told only by the flag ends here, before the card's record takes over a
        // password the server did not accept.
        if (core::G().Gb_MembError)
            return;
    } else {
        SetConsumptionPasswordLocal(first, storeNo, id);
    }
    // The stored password is the new one now: the card's record follows without a pending change.
    const bool wasEditing = TQ_Provider->state() != db::Dataset::State::Browse;
    TQ_Provider->setValue(QStringLiteral("dg_no"), first);
    if (!wasEditing) {
        TQ_Provider->post();
        TQ_Provider->commitUpdates();
    }
    // The box has to follow too, because storeBoxes writes every text box back: with the old text
    // in it, the next save would restore the old password.
    CT_dg_no->setText(first);
    ui::ShowMessage(QStringLiteral("修改密码完毕！"));
}

// ---------------------------------------------------------------------------------------------
// Save

bool TProviderForm::checkNumber(QLineEdit* edit, const QString& label, double* value) {
    // An empty box is accepted and leaves *value untouched, so the caller's initial value acts as
    // the default. A refused entry is reported under the label passed in, and the cursor goes back
    // to that box.
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return true;
    // "nan" and "inf" read as numbers in Qt; the one reading of typed numbers refuses them.
    if (db::TypedNumberProblem(text, label).isEmpty())
        *value = text.toDouble();
    else {
        ui::ShowMessage(QStringLiteral("[%1]必须是数字，现在是“%2”。").arg(label, text));
        // Tab 0 is fixed here, so only boxes on the first tab can be checked with this method.
        focusOn(0, edit);
        return false;
    }
    return true;
}

void TProviderForm::backToEditing() {
    // Used after a save failed past the point of posting. The row is then in the cache and the
    // dataset is browsing, so edit() reopens that same row and no second one is appended. mode_ is
    // untouched, and the next save repeats the same kind of operation.
    SetEditState(true);
    if (TQ_Provider->isOpen() && !TQ_Provider->isEmpty() &&
        TQ_Provider->state() == db::Dataset::State::Browse)
        TQ_Provider->edit();
}

void TProviderForm::SaveBtnClick() {
    // Steps 1 to 5 only check and ask: each return there leaves the dataset as it was and the
    // boxes open for correction. From step 7 on the record itself is changed.
    if (mode_ == Mode::Browse || !TQ_Provider->isOpen())
        return;
    // 1. New or change.
    const bool isChange = mode_ == Mode::Modifying;
    // Taken before anything is written; -1 marks a new record, which has no id yet.
    const int changeId = isChange ? TQ_Provider->asInteger(QStringLiteral("id")) : -1;

    // 2. Name.
    if (CT_NAME->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("名称不能为空"));
        focusOn(0, CT_NAME);
        return;
    }
    // 3. Discount, and the two amounts that go into statements as numbers.
    double discount = 1.0, amount = 0;
    if (!checkNumber(CT_IBDiscount, QStringLiteral("折扣"), &discount))
        return;
    // The discount is a factor: 0.85 passes, while 85 typed as a percentage is refused. An empty
    // box counts as 1.0 and passes.
    if (discount > 1) {
        ui::ShowMessage(QStringLiteral("折扣不能大于1"));
        focusOn(0, CT_IBDiscount);
        return;
    }
    // Only the validity matters here, so one variable serves both; the values are read again in
    // storeBoxes. The labels come from the screen, because their wording depends on type and
    // configuration.
    if (!checkNumber(CT_MoneyMax, Lbl_SubMoney->text(), &amount) ||
        !checkNumber(CT_ForeGift, LbL_ForeGift->text(), &amount))
        return;

    // 4. Member number, unique among all members of every store.
    const bool shared = SharedMembers();
    if (shared && !core::MemberSharingOn()) {
        ui::ShowError(kShareOff);
        return;
    }
    const QString memberNo = CT_Member_No->text().trimmed();
    if (Is_Type == u"M") {
        if (memberNo.isEmpty()) {
            ui::ShowMessage(QStringLiteral("会员编号不能为空"));
            focusOn(1, CT_Member_No);
            return;
        }
        bool inUse = false;
        try {
            inUse = MemberNoInUse(memberNo, changeId, shared);
        } catch (const db::DbError& e) {
            // A local database error goes on to the caller, whereas a server error is shown here
            // and just ends this attempt, with the input still in place.
            if (!shared)
                throw;
            ui::ShowError(e.text());
            return;
        }
        // Without the server's answer a clash cannot be ruled out.
        if (shared && core::G().Gb_MembError)
            return;
        if (inUse) {
            ui::ShowMessage(QStringLiteral("已有此会员编号！"));
            focusOn(1, CT_Member_No);
            return;
        }
    }
    // 5. Consumption password of a new member.
    if (!isChange && Is_Type == u"M" && Is_SaleUseAlonePass == u"1") {
        const QString first = askPassword(QStringLiteral("请输入消费密码：")).value_or(QString());
        if (first.isEmpty()) {
            ui::ShowMessage(QStringLiteral("密码不能为空!"));
            return;
        }
        const QString second = askPassword(QStringLiteral("请再输入一次消费密码：")).value_or(QString());
        if (first != second) {
            ui::ShowMessage(QStringLiteral("密码输入不一致！，请重新点保存输入。"));
            return;
        }
        CT_dg_no->setText(first);
    }
    // 6. Clean-up of the boxes.
    CT_NAME->setText(core::StripQuotes(CT_NAME->text().trimmed()));
    for (QLineEdit* e : {CT_CONTACT, CT_CITY, CT_ADDRESS, CT_POSTCODE, CT_PHONE})
        e->setText(core::StripQuotes(e->text()));
    CT_Member_No->setText(memberNo);
    // Makes the default from step 3 explicit: without it storeBoxes would turn an empty discount
    // into 0 instead of 1.
    if (CT_IBDiscount->text().trimmed().isEmpty())
        CT_IBDiscount->setText(QStringLiteral("1.0"));
    if (CT_ForeGift->text().trimmed().isEmpty())
        CT_ForeGift->setText(QStringLiteral("0"));
    if (CT_MoneyMax->text().trimmed().isEmpty())
        CT_MoneyMax->setText(QStringLiteral("0"));

    // 7. Into the record.
    SetEditState(false);
    db::Dataset& d = *TQ_Provider;
    // Must precede storeBoxes, which carries the box into ff_man, and it replaces anything typed
    // there. The shared record is stored under Is_StoreNo, so this column carries the number of
    // the store that entered the member.
    if (shared && !isChange)
        CT_ff_man->setText(core::G().Gs_StoreNo);
    storeBoxes();
    // The date boxes carry no time of day, so midnight is stored with them.
    d.setValue(QStringLiteral("build_date"), QDateTime(CT_Build_Date->date(), QTime(0, 0)));
    d.setValue(QStringLiteral("in_date"), QDateTime(DT_In_Date->date(), QTime(0, 0)));
    d.setValue(QStringLiteral("ctype"), Is_Type);
    // 8. Keys and marks.
    const QString nameJp = core::GetPinyinInitials(CT_NAME->text()).trimmed();
    d.setValue(QStringLiteral("name_jp"), nameJp);
    if (!isChange) {
        // Only a new record gets its store and starting marks here; a change leaves store_no as it
        // was, so editing cannot move a partner to another store.
        d.setValue(QStringLiteral("store_no"), core::G().Gs_StoreNo);
        d.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        d.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        // A save that failed keeps the number it already took.
        if (!shared && d.isNull(QStringLiteral("id")))
            d.setValue(QStringLiteral("id"), core::NewMaxId(QStringLiteral("CLIENT")));
    } else if (d.asString(QStringLiteral("trans_flag")).trimmed() == u"1") {
        // Only "1" moves on to "2". A record still at "0" stays at "0" when changed, and one
        // already at "2" stays there.
        d.setValue(QStringLiteral("trans_flag"), QStringLiteral("2"));
    }
    // 9. Posted into the cache.
    d.post();

    if (shared) {
        // saveShared has already told the user or seen the error flag, and has reopened the
        // record, so nothing is left to do but stop.
        if (!saveShared(isChange, changeId))
            return;
    } else {
        // Collects what has to happen together with the record. Old and new member number are
        // passed only for a changed member; other saves leave them at their defaults.
        PartnerFollowUp f;
        if (Is_Type == u"M" && isChange) {
            f.memberNoOld = Is_MemberNoOld;
            f.memberNoNew = memberNo;
        }
        // Read from the record after the post, so a new partner's freshly assigned id and store
        // number are included.
        f.id = d.asInteger(QStringLiteral("id"));
        f.partnerStoreNo = storeNoOf(d);
        // Queued only for changes and only with several stores: members always, customers when
        // Is_DownClientType is "1", suppliers never.
        f.queue = isChange && core::G().Gi_StoreCnt > 1 &&
                  (Is_Type == u"M" || (Is_Type == u"C" && Is_DownClientType == u"1"));
        try {
            SavePartnerLocal(d, f);
        } catch (...) {
            // Nothing was written; what was typed stays for another try.
            backToEditing();
            throw;
        }
    }
    // 12. Saved.
    if (Is_Type == u"M")
        Is_MemberNoOld = memberNo;
    // Reached only after the chosen path has succeeded. For a member the number just saved has
    // become the old one by now, so a further change compares against it.
    mode_ = Mode::Browse;
    ShowRecord();
}

// Sends the already posted record to the server, then renames the prepayment records if the number
// changed, and commits the local cache last. Each false return has gone through backToEditing, so
// the caller must not reopen the record again.
bool TProviderForm::saveShared(bool isChange, int id) {
    db::Dataset& d = *TQ_Provider;
    const QString memberNo = d.asString(QStringLiteral("member_no")).trimmed();
    try {
        // If the number still equals the local store, the read at creation may have failed or
        // returned nothing, so it is tried once more before the insert statement is built with it.
        if (!isChange && Is_StoreNo == core::G().Gs_StoreNo)
            readSharedStoreNo();
        const QString sql = isChange ? SharedMemberUpdateSql(d, Is_StoreNo, id)
                                     : SharedMemberInsertSql(d, Is_Type, Is_StoreNo);
        // An insert passes 0 as id because none exists yet; the server assigns it.
        core::ServerInputBaseInfo(Is_Type, isChange ? QStringLiteral("update") : QStringLiteral("insert"),
                                  sql, isChange ? id : 0);
    } catch (const db::DbError& e) {
        ui::ShowError(e.text());
        backToEditing();
        return false;
    }
    // The call can return normally and still have failed; without this test an unsaved member
    // would be committed locally as saved.
    if (core::G().Gb_MembError) {
        backToEditing();
        return false;
    }
    // The member is on the server now; a failed rename is said and repeated by the next save.
    if (isChange && !Is_MemberNoOld.isEmpty() && Is_MemberNoOld != memberNo) {
        // Changing number 1001 to 1002, for example, moves the prepayment records of 1001 and logs
        // "1001:1002". If that fails, the caller never reaches the line that sets Is_MemberNoOld,
        // so it stays 1001. The next save then sees the difference again and repeats the rename,
        // after sending the member update once more.
        const QString notDone =
            QStringLiteral(
                "会员资料已保存到共享服务器，但原会员编号[%1]的预收款记录还没有改为新编号，请再点保存。")
                .arg(Is_MemberNoOld);
        try {
            core::ServerExecSql(PayOtherRenameSql(Is_MemberNoOld, memberNo));
            // Logged only when the rename raised no error flag, so the log does not record a
            // renumbering that failed.
            if (!core::G().Gb_MembError)
                core::WriteServerOpLog(core::OpLogType::ChangeMemberNo, Is_MemberNoOld + u':' + memberNo);
        } catch (const db::DbError& e) {
            ui::ShowError(e.text() + u'\n' + notDone);
            backToEditing();
            return false;
        }
        if (core::G().Gb_MembError) {
            ui::ShowMessage(notDone);
            backToEditing();
            return false;
        }
    }
    if (!isChange) {
        // The server chose the id; it is read back by member number before any change.
        d.setValue(QStringLiteral("id"), QVariant());
        d.setValue(QStringLiteral("store_no"), Is_StoreNo);
        d.post();
        sharedIdUnknown_ = true;
    }
    // The server holds the data now, so the posted row stops being a pending change; left pending,
    // a later cancelUpdates() would throw it away on screen.
    d.commitUpdates();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Delete

void TProviderForm::DeleteBtnClick() {
    // Needs the same right as a change. Shared members are turned away next, before the question
    // is asked.
    if (!CheckModifyRight() || !hasPartner())
        return;
    if (SharedMembers()) {
        ui::ShowMessage(QStringLiteral("请登录网络库删除会员记录!"));
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("真的想删除记录吗?"), QStringLiteral("系统信息")))
        return;
    // Store and id are read before remove(), because the current row is gone afterwards while the
    // delete still needs both keys.
    const QString storeNo = storeNoOf(*TQ_Provider);
    const int id = TQ_Provider->asInteger(QStringLiteral("id"));
    // A partner still referred to by documents, vouchers or prepayments is kept, and the message
    // names the kind that has to be removed first.
    switch (FindPartnerUse(Is_Type, storeNo, id)) {
    case PartnerUse::Documents:
        ui::ShowMessage(QStringLiteral("有对应的进销存借单据，不能删除。请把对应的单据删除后再做此操作。"));
        return;
    case PartnerUse::Vouchers:
        ui::ShowMessage(QStringLiteral("有对应的收付款单据，不能删除。请把对应的单据删除后再做此操作。"));
        return;
    case PartnerUse::Prepayments:
        ui::ShowMessage(QStringLiteral("有对应的预收预付款记录，不能删除。请把对应的记录删除后再做此操作。"));
        return;
    case PartnerUse::None:
        break;
    }
    // The same rule as for queueing a change, with the added condition of a positive id.
    const bool queue = core::G().Gi_StoreCnt > 1 && id > 0 &&
                       (Is_Type == u"M" || (Is_Type == u"C" && Is_DownClientType == u"1"));
    try {
        // remove() only takes the row out of the cache; DeletePartnerLocal then writes the
        // deletion. Closing and opening afterwards reads the dataset afresh.
        TQ_Provider->remove();
        DeletePartnerLocal(*TQ_Provider, queue, id, storeNo);
        TQ_Provider->close();
        TQ_Provider->open();
    } catch (const db::DbError&) {
        // Brings the removed row back into the cache, so after a failure the card still matches
        // the database.
        TQ_Provider->cancelUpdates();
        ui::ShowMessage(QStringLiteral("你不能正确删除记录"));
        return;
    }
    Btn_UptPass->hide();
    ShowRecord();
}

// ---------------------------------------------------------------------------------------------
// Keys and closing

bool TProviderForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only an Enter without modifiers is handled here; any other key goes on to the box and,
        // if the box ignores it, to keyPressEvent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            if (watched == CT_REMARK) {
                if (ui::AskYesNo(QStringLiteral("现在就保存吗？"), QStringLiteral("系统提示")))
                    SaveBtnClick();
                // Returning true swallows the key whatever the answer was. Otherwise it could
                // travel on to keyPressEvent and move the focus as well.
                return true;
            }
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TProviderForm::keyPressEvent(QKeyEvent* event) {
    // Escape goes through close(), so an open edit still gets the question in closeEvent.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Catches Enter from widgets without the filter and from those that passed it on, so it moves
    // the focus there too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TProviderForm::closeEvent(QCloseEvent* event) {
    // With no add or change open there is nothing to lose, and the window closes without a
    // question.
    if (mode_ == Mode::Browse) {
        event->accept();
        return;
    }
    if (ui::AskYesNo(QStringLiteral("是不是保存对记录的更改"), QStringLiteral("系统信息"))) {
        // Yes keeps the window open in either case. A new record is saved at once, and the user
        // closes again afterwards; for a change only a reminder appears and the user saves it
        // himself.
        if (mode_ == Mode::Adding)
            SaveBtnClick();
        else
            ui::ShowMessage(QStringLiteral("把内容存了再退出吧.这样安全点！"));
        event->ignore();
        return;
    }
    if (TQ_Provider->isOpen()) {
        // No discards everything, including a row that an earlier failed save had already posted
        // into the cache.
        TQ_Provider->cancel();
        TQ_Provider->cancelUpdates();
        TQ_Provider->close();
    }
    // With the mode reset, closing the form again does not repeat the question.
    mode_ = Mode::Browse;
    event->accept();
}

} // namespace masterdata
