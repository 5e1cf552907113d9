/*
 * Builds the data import window and runs one import at a time from its boxes. Choosing a kind sets
 * Is_KindCode, which refills the style list and loads that style's column template into DBGrid2. A
 * run takes its template from that grid, not from the database, so unsaved edits count.
 * Btn_LoadClick makes its checks, opens the workbook, hands the 0-based row range, template and
 * options to DataLoadWork, and puts counts, unmatched rows and any restart row back into the
 * window. Ii_OrderType, Is_OrderKind and Is_PartnerType change together in cb_OrderTypeClick, and
 * Ii_ClientId holds a partner of that type.
 */
#include "retail/FM_DataLoadIn.h"
#include "ui/GuardedConnect.h"

#include "core/BookCodes.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace retail {

namespace {

// Shown in the list for the template stored under the bare kind code; every other style is stored
// under the kind code followed by its own name.
const QString kStandardStyle = QStringLiteral("标准样式");
constexpr int kTemplateNameMax = 52; // wq_prn_dict.name

// One entry of the list 文件格式. cb_FileFormatClick finds it by name and copies pubNo and example
// into the window.
struct FileFormat {
    const char* name;
    const char* pubNo; // nullptr: unchanged
    // Shown in ST_Example together with pubNo; only pubNo is tested, so an example beside a
    // nullptr pubNo would not appear.
    const char* example;
};
const FileFormat kFormats[] = {
    {"标准", "", "例:"},
    {"电子工业", "5053", "例:TP64380"},
    {"清华大学", "302", "例:4324或04324-8"},
    {"人民邮电", "115", "例:7-115-00081-6"},
    {"水利水电", "5084", "例:TP09931或80124-087-1"},
    {"图书馆", "", "7-80536-736-1/T.14"},
    {"高等教育", nullptr, nullptr},
    {"标准书号", nullptr, nullptr},
    {"其它", nullptr, nullptr},
};

// Makes an item without an owner: the caller must pass it to setItem, which takes it over.
// Clearing just the edit flag leaves a read-only cell selectable.
QTableWidgetItem* Cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// The order matters here: widgets first, then the lists from the database, then the signals, then
// the event filter over all inputs built so far, and last a hand-made call of cb_OpTypeClick,
// which needs all of them.
TFM_DataLoadIn::TFM_DataLoadIn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_DataLoadIn"));
    setWindowTitle(QStringLiteral("数据导入"));
    // The window deletes itself once closed, so it has to be created with new, and a plain pointer
    // to it dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* fileBox = new QGroupBox(QStringLiteral("数据文件"), this);
    auto* fg = new QGridLayout(fileBox);
    // The file button sits above the sheet number, not in a column of its own: the box stays
    // narrow enough for a small screen.
    ui::AddField(fg, QStringLiteral("文件名(&F)"), ui::NewEdit(fileBox, Et_FileName, "Et_FileName"), 0, 0, 4);
    fg->addWidget(ui::NewButton(fileBox, Btn_SelFile, "Btn_SelFile", QStringLiteral("选择文件(&W)"), false),
                  0, 5);
    ui::AddField(fg, QStringLiteral("起始行(&B)"), ui::NewEdit(fileBox, Et_BegSeqNo, "Et_BegSeqNo", 9), 1, 0);
    ui::AddField(fg, QStringLiteral("结束行(&E)"), ui::NewEdit(fileBox, Et_MaxRow, "Et_MaxRow", 9), 1, 2);
    ui::AddField(fg, QStringLiteral("表序号(&T)"), ui::NewEdit(fileBox, Et_TabNo, "Et_TabNo", 3), 1, 4);
    ui::AddField(fg, QStringLiteral("导入类型(&K)"), ui::NewCombo(fileBox, cb_OpType, "cb_OpType", true), 2,
                 0);
    ui::AddField(fg, QStringLiteral("样式(&S)"), ui::NewCombo(fileBox, cbx_ModeSel, "cbx_ModeSel", true), 2,
                 2);
    // The style's buttons sit below its list: beside it they made the window wider than a small
    // screen.
    auto* styleButtons = new QHBoxLayout;
    styleButtons->addStretch();
    styleButtons->addWidget(
        ui::NewButton(fileBox, Btn_ModeSave, "Btn_ModeSave", QStringLiteral("样式保存(&V)"), false));
    styleButtons->addWidget(
        ui::NewButton(fileBox, Btn_ModeDel, "Btn_ModeDel", QStringLiteral("样式删除(&D)"), false));
    fg->addLayout(styleButtons, 3, 2, 1, 4);
    Lbl_LibInfo = new QLabel(QStringLiteral("仓号(&H)"), fileBox);
    fg->addWidget(Lbl_LibInfo, 3, 0);
    fg->addWidget(ui::NewCombo(fileBox, cbx_Lib, "cbx_Lib", false), 3, 1);
    // cbx_Lib gets its widget in the call above, so the buddy can be set only now. Without a buddy
    // the label's Alt+H shortcut would lead nowhere.
    Lbl_LibInfo->setBuddy(cbx_Lib);
    // Kinds without a template name are not offered in the list. If the box holds the text of one
    // anyway, FindLoadKind still resolves it and Btn_LoadClick runs MarkPacks.
    for (const LoadKind& k : LoadKinds())
        if (*k.code)
            cb_OpType->addItem(QString::fromUtf8(k.listText));

    auto* orderBox = new QGroupBox(QStringLiteral("导入单据"), this);
    auto* og = new QGridLayout(orderBox);
    ui::AddField(og, QStringLiteral("单据类型(&O)"),
                 ui::NewCombo(orderBox, cb_OrderType, "cb_OrderType", false), 0, 0);
    // The list position is used as the index into OrderImportKinds() by cb_OrderTypeClick, so
    // these entries must not be sorted, filtered or mixed with others.
    for (const OrderImportKind& k : OrderImportKinds())
        cb_OrderType->addItem(QString::fromUtf8(k.listText));
    ui::AddField(og, QStringLiteral("单位名称(&C)"), ui::NewEdit(orderBox, CT_Client_ID, "CT_Client_ID", 40),
                 0, 2);
    og->addWidget(ui::NewCombo(orderBox, CT_Client_Name, "CT_Client_Name", false), 1, 3);
    og->addWidget(ui::NewCheck(orderBox, ClientNameCheck, "ClientNameCheck", QStringLiteral("列表(&U)")), 1,
                  2);
    // Usable only while ClientNameCheck is ticked; ClientNameCheckClick switches it.
    CT_Client_Name->setEnabled(false);
    CT_Client_Name->setMinimumContentsLength(12); // wider pushed the window past a small screen
    ui::AddField(og, QStringLiteral("支付方式(&A)"), ui::NewCombo(orderBox, CT_Mode, "CT_Mode", false), 1, 0);
    ui::AddField(og, QStringLiteral("发货方式(&Q)"),
                 ui::NewCombo(orderBox, cb_SendMode, "cb_SendMode", false), 2, 0);
    ui::AddField(og, QStringLiteral("单位备注"), ui::NewEdit(orderBox, Et_OrderRemark, "Et_OrderRemark", 90),
                 2, 2);

    auto* isbnBox = new QGroupBox(QStringLiteral("书目"), this);
    auto* ig = new QGridLayout(isbnBox);
    ui::AddField(ig, QStringLiteral("文件格式(&M)"),
                 ui::NewCombo(isbnBox, cb_FileFormat, "cb_FileFormat", true), 0, 0);
    ui::AddField(ig, QStringLiteral("版号(&N)"), ui::NewEdit(isbnBox, ET_PubNo, "ET_PubNo", 10), 0, 2);
    ST_Example = new QLabel(QStringLiteral("例:"), isbnBox);
    ST_Example->setObjectName(QStringLiteral("ST_Example"));
    // Under the boxes: the longer examples would widen the window past a small screen.
    ig->addWidget(ST_Example, 4, 1, 1, 3);
    ui::AddField(ig, QStringLiteral("ISBN(&I)"), ui::NewEdit(isbnBox, Et_Isbn, "Et_Isbn", 20), 1, 0);
    ig->addWidget(
        ui::NewButton(isbnBox, Btq_LastChar, "Btq_LastChar", QStringLiteral("查询校验位(&J)"), false), 1, 2);
    ST_LastChar = new QLabel(isbnBox);
    ST_LastChar->setObjectName(QStringLiteral("ST_LastChar"));
    ig->addWidget(ST_LastChar, 1, 3);
    ui::AddField(ig, QStringLiteral("出版社(&P)"), ui::NewCombo(isbnBox, PublishFind, "PublishFind", true), 2,
                 0);
    ui::AddField(ig, QStringLiteral("自定类别(&Z)"), ui::NewCombo(isbnBox, SDFind, "SDFind", true), 2, 2);
    ui::AddField(ig, QStringLiteral("二级分类(&Y)"), ui::NewEdit(isbnBox, Et_BookClass, "Et_BookClass"), 3,
                 0);
    ui::AddField(ig, QStringLiteral("营业类别(&G)"),
                 ui::NewCombo(isbnBox, cb_BusiClass, "cb_BusiClass", false), 3, 2);
    for (const FileFormat& f : kFormats)
        cb_FileFormat->addItem(QString::fromUtf8(f.name));

    auto* checks = new QGroupBox(QStringLiteral("选项"), this);
    auto* cg = new QGridLayout(checks);
    // Running number of the check boxes, three to a row: box 7 goes to row 7 / 3 = 2, column 7 % 3
    // = 1.
    int n = 0;
    auto check = [&](QCheckBox*& box, const char* name, const char* text, bool on) {
        cg->addWidget(ui::NewCheck(checks, box, name, QString::fromUtf8(text)), n / 3, n % 3);
        box->setChecked(on);
        ++n;
    };
    // The starting states repeat the defaults of LoadOptions and should change together with them.
    // cbx_QryInPrice is the exception: it goes into OrderImport::inPrice, not into LoadOptions.
    check(cbx_QueryBookLib, "cbx_QueryBookLib", "检索书目库", true);
    check(cbx_IsbnName, "cbx_IsbnName", "检索ISBN", true);
    check(cbx_BookName, "cbx_BookName", "检索书名", true);
    check(cbx_SelfNoName, "cbx_SelfNoName", "检索自编号", false);
    check(cbx_LoadCheck, "cbx_LoadCheck", "校验", true);
    check(cbx_QueryClient, "cbx_QueryClient", "检索客户/供应商库", true);
    check(cbx_NoneLastChar, "cbx_NoneLastChar", "书目数据不带检验码", false);
    check(cbx_alllib, "cbx_alllib", "库存清零", false);
    check(cbx_addLib, "cbx_addLib", "库存追加", false);
    check(cbx_NoIsbn, "cbx_NoIsbn", "ISBN为空不导入", false);
    check(cbx_AutoCreSelfNo, "cbx_AutoCreSelfNo", "生成自编号", false);
    check(cbx_QryInPrice, "cbx_QryInPrice", "检索进货价", false);
    check(cbx_IsbnQryPublish, "cbx_IsbnQryPublish", "按ISBN查询出版社", false);
    auto* types = new QHBoxLayout;
    RG_Supplier = new QRadioButton(QStringLiteral("供应商"), checks);
    RG_Customer = new QRadioButton(QStringLiteral("客户"), checks);
    RG_Member = new QRadioButton(QStringLiteral("会员"), checks);
    // One button is checked from the start and the group is exclusive, so ClientType() finds one
    // answer.
    RG_Supplier->setChecked(true);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {RG_Supplier, RG_Customer, RG_Member}) {
        group->addButton(b);
        types->addWidget(b);
    }
    // n is 13 here: the last box sits in row 12 / 3 = 4 and the radio buttons take row 13 / 3 + 1
    // = 5, across all three columns.
    cg->addLayout(types, n / 3 + 1, 0, 1, 3);

    // The column template of the next run. Its cells stay editable, and a changed column number
    // takes effect at once; Btn_ModeSave is needed only to keep it for later.
    DBGrid2 = new QTableWidget(0, 3, this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("栏目"), QStringLiteral("列数")});
    DBGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    // Rows of the last run whose title was not found, for reading only.
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("行数"), QStringLiteral("ISBN"), QStringLiteral("书名")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    auto* lists = new QHBoxLayout;
    auto* tplBox = new QVBoxLayout;
    tplBox->addWidget(new QLabel(QStringLiteral("导入样式"), this));
    tplBox->addWidget(DBGrid2, 1);
    auto* missBox = new QVBoxLayout;
    missBox->addWidget(new QLabel(QStringLiteral("未检索到书目列表"), this));
    missBox->addWidget(DBGrid1, 1);
    lists->addLayout(tplBox, 1);
    lists->addLayout(missBox, 1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("导入记录数:"), this));
    st_BookRec = new QLabel(QStringLiteral("0"), this);
    st_BookRec->setObjectName(QStringLiteral("st_BookRec"));
    bar->addWidget(st_BookRec);
    bar->addWidget(new QLabel(QStringLiteral("更新库存数:"), this));
    ST_UptLibRec = new QLabel(QStringLiteral("0"), this);
    ST_UptLibRec->setObjectName(QStringLiteral("ST_UptLibRec"));
    bar->addWidget(ST_UptLibRec);
    auto* err = new QLabel(QStringLiteral("错误提示(&R)"), this);
    bar->addWidget(err);
    bar->addWidget(ui::NewEdit(this, Et_QryText, "Et_QryText"), 1);
    Et_QryText->setReadOnly(true);
    err->setBuddy(Et_QryText);
    bar->addWidget(ui::NewButton(this, Btn_Load, "Btn_Load", QStringLiteral("数据生成(&L)"), true));
    bar->addWidget(ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("退出(&X)"), true));

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(fileBox);
    left->addWidget(checks);
    top->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(isbnBox);
    right->addWidget(orderBox);
    top->addLayout(right, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(lists, 1);
    root->addLayout(bar);

    // The default file lies in the clerk's own folder.
    Et_FileName->setText(QDir::homePath() + QStringLiteral("/jxdoc/jxdata.xls"));
    // Row and sheet numbers in these boxes count from 1, as a spreadsheet shows them;
    // Btn_LoadClick subtracts 1 before it uses them.
    Et_BegSeqNo->setText(QStringLiteral("2"));
    Et_MaxRow->setText(QStringLiteral("5"));
    Et_TabNo->setText(QStringLiteral("1"));

    const core::RunState& g = core::G();
    core::FillComboFromSql(PublishFind, QStringLiteral("select name from wq_publish order by name"),
                           QStringLiteral("name"), -1);
    // Filling the list may leave an entry current. Taking the choice back keeps Options() from
    // passing a publisher the clerk did not pick; the same goes for SDFind below.
    PublishFind->setCurrentIndex(-1);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    SDFind->setCurrentIndex(-1);
    // Only this store's warehouses can take stock.
    core::FillLibComboFromSql(
        cbx_Lib, QStringLiteral("select id,lib_name from wq_lib_info where store_no=:s order by id"),
        g.Gi_LibNo, {{QStringLiteral("s"), g.Gs_StoreNo}});
    core::LoadDictToCombo(cb_BusiClass, QStringLiteral("WQ_BUSI_CLASS"), 0);
    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 0);
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    // Ii_LibNo, not the combo, is what a run uses. It starts with the current warehouse and
    // changes when the clerk picks another in cbx_Lib, so it also holds when the combo is hidden
    // below.
    Ii_LibNo = g.Gi_LibNo;
    if (g.Gi_LibCnt < 2) {
        Lbl_LibInfo->hide();
        cbx_Lib->hide();
    }

    // QComboBox::activated reports a choice by the user, not setCurrentIndex from code. Code that
    // changes an index must therefore call the handler itself, as cb_OpTypeClick and
    // Btn_ModeDelClick do.
    ui::connectGuarded(cb_OpType, &QComboBox::activated, this, &TFM_DataLoadIn::cb_OpTypeClick);
    ui::connectGuarded(cbx_ModeSel, &QComboBox::activated, this, &TFM_DataLoadIn::cbx_ModeSelClick);
    ui::connectGuarded(Btn_ModeSave, &QPushButton::clicked, this, &TFM_DataLoadIn::Btn_ModeSaveClick);
    ui::connectGuarded(Btn_ModeDel, &QPushButton::clicked, this, &TFM_DataLoadIn::Btn_ModeDelClick);
    ui::connectGuarded(Btq_LastChar, &QPushButton::clicked, this, &TFM_DataLoadIn::Btq_LastCharClick);
    ui::connectGuarded(cb_FileFormat, &QComboBox::activated, this, &TFM_DataLoadIn::cb_FileFormatClick);
    ui::connectGuarded(cbx_Lib, &QComboBox::activated, this, &TFM_DataLoadIn::cbx_LibClick);
    ui::connectGuarded(Btn_SelFile, &QPushButton::clicked, this, &TFM_DataLoadIn::Btn_SelFileClick);
    ui::connectGuarded(cb_OrderType, &QComboBox::activated, this, &TFM_DataLoadIn::cb_OrderTypeClick);
    // toggled, unlike clicked, also fires on setChecked from code. cb_OrderTypeClick relies on
    // this: unticking the box there disables CT_Client_Name through the handler.
    ui::connectGuarded(ClientNameCheck, &QCheckBox::toggled, this, &TFM_DataLoadIn::ClientNameCheckClick);
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, &TFM_DataLoadIn::CT_Client_NameClick);
    ui::connectGuarded(Btn_Load, &QPushButton::clicked, this, &TFM_DataLoadIn::Btn_LoadClick);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    // The search is recursive, so the inner line edits of editable combos get the filter as well.
    // An input created after this loop would not react to Enter as the others do.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);
    // The window filters its own keys too, which catches an Escape that a child without the
    // filter, such as a button, passes up.
    installEventFilter(this);

    // No signal has fired yet, so the first kind's styles and template are loaded by hand.
    cb_OpTypeClick();
}

TFM_DataLoadIn::~TFM_DataLoadIn() = default;

// Gives the inputs form-like keys: Escape closes the window, Enter runs the field's action, if it
// has one, and moves on to the next field. Returning true swallows the key, so the widget itself
// does not see it.
bool TFM_DataLoadIn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        // Deletion on close is deferred to the event loop, so the object still exists when this
        // function returns.
        close();
        return true;
    }
    // Because Enter is swallowed, an editable combo does not get to emit activated for typed text;
    // that is why cb_OpType, or its line edit when that has the focus, is handled here. Enter on
    // the window itself is left alone.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != this) {
        if (watched == Et_Isbn)
            Btq_LastCharClick();
        else if (watched == CT_Client_ID || watched == Et_BookClass || watched == Et_OrderRemark ||
                 watched == Et_QryText)
            CT_Client_IDKeyPress();
        else if (watched == cb_OpType || watched == cb_OpType->lineEdit())
            cb_OpTypeClick();
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Switches the window to the kind named in the box. Text that names no kind, or a kind without a
// template, changes nothing: Is_KindCode, the style list and the grid keep their former state.
void TFM_DataLoadIn::cb_OpTypeClick() {
    const LoadKind* kind = FindLoadKind(cb_OpType->currentText().trimmed());
    if (!kind || !*kind->code)
        return;
    Is_KindCode = QString::fromLatin1(kind->code);
    cbx_ModeSel->clear();
    // The standard style must be entry 0: Btn_ModeDelClick keeps that entry and goes back to it
    // after a deletion.
    cbx_ModeSel->addItem(kStandardStyle);
    cbx_ModeSel->addItems(StyleNamesOf(Is_KindCode));
    cbx_ModeSel->setCurrentIndex(0);
    cbx_ModeSelClick();
    // With ORDERALLCLIENT set to 1 the partner list is filled as soon as the order kind is chosen,
    // before ClientNameCheck is ticked. A missing setting counts as 0.
    if (Is_KindCode == u"DATALOADORDER" &&
        core::GetConfigValue(QStringLiteral("ORDERALLCLIENT"), QStringLiteral("0")) == u"1")
        core::FillClientCombo(CT_Client_Name, Is_PartnerType, core::G().Gs_StoreNo);
}

// Takes over letter and partner type of the chosen order kind. Choosing the same kind again
// returns early and so keeps the partner already entered.
void TFM_DataLoadIn::cb_OrderTypeClick() {
    const int index = cb_OrderType->currentIndex();
    if (index < 0 || index == Ii_OrderType)
        return;
    const OrderImportKind& k = OrderImportKinds()[size_t(index)];
    const QString partnerType = QString::fromLatin1(k.partnerType);
    Ii_OrderType = index;
    Is_OrderKind = QString::fromLatin1(k.kind);
    // The name list holds partners of the old type, so it is emptied and switched off; ticking the
    // box again is what can refill it for the new type.
    if (partnerType != Is_PartnerType && ClientNameCheck->isChecked()) {
        CT_Client_Name->clear();
        CT_Client_Name->setCurrentIndex(-1);
        ClientNameCheck->setChecked(false);
    }
    // A partner of the other side cannot stay chosen for the new kind.
    if (partnerType != Is_PartnerType) {
        Ii_ClientId = 0;
        CT_Client_ID->clear();
    }
    // Set last, because both tests above compare the new type with the former one.
    Is_PartnerType = partnerType;
}

// Refills the list on each tick when ORDERALLCLIENT is 1, so it matches the partner type of the
// moment.
void TFM_DataLoadIn::ClientNameCheckClick() {
    const bool on = ClientNameCheck->isChecked();
    CT_Client_Name->setEnabled(on);
    if (on && core::GetConfigValue(QStringLiteral("ORDERALLCLIENT"), QStringLiteral("0")) == u"1")
        core::FillClientCombo(CT_Client_Name, Is_PartnerType, core::G().Gs_StoreNo);
}

void TFM_DataLoadIn::CT_Client_IDKeyPress() {
    LookUpClient();
}

// Looks the typed code up and stores the partner in Ii_ClientId. False means a code was typed but
// no partner found; an empty box is not a failure here, and whether an order may go without a
// partner is left to OrderImportRefusal.
bool TFM_DataLoadIn::LookUpClient() {
    const QString code = CT_Client_ID->text().trimmed();
    // Marks the text as looked up, so Btn_LoadClick asks again only after further typing. This
    // holds for a code that was not found too: the next run then passes on the Ii_ClientId stored
    // below.
    CT_Client_ID->setModified(false);
    Ii_ClientId = core::FindClient(code, CT_Client_Name, Is_PartnerType, core::G().Gs_StoreNo, nullptr);
    return Ii_ClientId > 0 || code.isEmpty();
}

void TFM_DataLoadIn::CT_Client_NameClick() {
    try {
        Ii_ClientId = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    } catch (const std::invalid_argument&) {
        // Without a usable entry the partner is reset to none; otherwise the order would go to the
        // one chosen before.
        Ii_ClientId = 0;
    }
}

// Turns the style into the stored template name: for DATALOADBOOK the standard style reads
// DATALOADBOOK, and a style called A reads DATALOADBOOKA.
void TFM_DataLoadIn::cbx_ModeSelClick() {
    const QString style = cbx_ModeSel->currentText().trimmed();
    ShowTemplate(LoadTemplate(style == kStandardStyle ? Is_KindCode : Is_KindCode + style));
}

// Fills the grid from a template. Field name and item type have no column of their own, so they
// travel as hidden data on the sequence cell, where GridTemplate() picks them up; replacing that
// item without its data would lose the field.
void TFM_DataLoadIn::ShowTemplate(const std::vector<TemplateItem>& items) {
    DBGrid2->setRowCount(0);
    DBGrid2->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const TemplateItem& t = items[r];
        auto* seq = Cell(QString::number(t.seq_no), true);
        seq->setData(Qt::UserRole, t.field_name);
        seq->setData(Qt::UserRole + 1, t.item_type);
        DBGrid2->setItem(r, 0, seq);
        DBGrid2->setItem(r, 1, Cell(t.item_name, true));
        DBGrid2->setItem(r, 2, Cell(QString::number(t.item_len), true));
    }
}

// The reverse of ShowTemplate, which must have set all three cells of each row, since item() gives
// nullptr for an unset one. Text that is no number becomes 0, and a column number of 0 means the
// field is not imported: clearing 列数 switches a field off.
std::vector<TemplateItem> TFM_DataLoadIn::GridTemplate() const {
    std::vector<TemplateItem> out;
    for (int r = 0; r < DBGrid2->rowCount(); ++r) {
        const QTableWidgetItem* seq = DBGrid2->item(r, 0);
        out.push_back({seq->text().trimmed().toInt(), DBGrid2->item(r, 1)->text().trimmed(),
                       seq->data(Qt::UserRole).toString(), DBGrid2->item(r, 2)->text().trimmed().toInt(),
                       seq->data(Qt::UserRole + 1).toString()});
    }
    return out;
}

// Stores the grid as it stands under the style in the box. A new name creates a style, a known one
// is updated.
void TFM_DataLoadIn::Btn_ModeSaveClick() {
    const QString style = cbx_ModeSel->currentText().trimmed();
    if (style.isEmpty()) {
        ui::ShowMessage(QStringLiteral("样式名称不能为空"));
        return;
    }
    const bool standard = style == kStandardStyle;
    const QString name = standard ? Is_KindCode : Is_KindCode + style;
    // The limit covers kind code and style together. DATALOADORDER takes 13 of the 52 characters,
    // which leaves 39 for the style, and that is the figure the message gives.
    if (name.size() > kTemplateNameMax) {
        ui::ShowMessage(QStringLiteral("样式名称太长，最多") +
                        QString::number(kTemplateNameMax - Is_KindCode.size()) + QStringLiteral("个字"));
        return;
    }
    const std::vector<TemplateItem> items = GridTemplate();
    db::Connection& c = core::MainDb();
    bool created = false;
    ui::WaitCursor wait;
    // created is assigned, not accumulated, so if the body runs more than once the last run
    // decides.
    db::RunInRetriedTransaction(c, [&] { created = SaveTemplate(c, name, items); });
    // Only a new style of the clerk's own is added to the list; the standard style already stands
    // there as entry 0.
    if (created && !standard && cbx_ModeSel->findText(style) < 0)
        cbx_ModeSel->addItem(style);
}

void TFM_DataLoadIn::Btn_ModeDelClick() {
    const QString style = cbx_ModeSel->currentText().trimmed();
    if (style == kStandardStyle) {
        ui::ShowMessage(QStringLiteral("标准样式不能删除"));
        return;
    }
    db::Connection& c = core::MainDb();
    db::RunInRetriedTransaction(c, [&] {
        c.execSql(QStringLiteral("delete from wq_prn_dict where name=:n"),
                  {{QStringLiteral("n"), Is_KindCode + style}});
    });
    // Entry 0, the standard style, stays in the list, and -1 means the typed name was not listed.
    // The standard template is then loaded by hand, since setting the index does not trigger
    // activated.
    const int index = cbx_ModeSel->findText(style);
    if (index > 0)
        cbx_ModeSel->removeItem(index);
    cbx_ModeSel->setCurrentIndex(0);
    cbx_ModeSelClick();
}

void TFM_DataLoadIn::Btq_LastCharClick() {
    const QString isbn = Et_Isbn->text().trimmed();
    // A ten-digit ISBN has nine digits before its check digit, so shorter text cannot give one.
    // Longer text that IsbnCheckDigit refuses is reported by the catch below.
    if (isbn.size() < 9) {
        ui::ShowMessage(QStringLiteral("ISBN输入不对"));
        Et_Isbn->setFocus();
        return;
    }
    try {
        ST_LastChar->setText(core::IsbnCheckDigit(isbn));
    } catch (const std::invalid_argument&) {
        ui::ShowMessage(QStringLiteral("ISBN输入不对，只能是数字"));
        Et_Isbn->setFocus();
    }
}

// An entry with a pubNo fills ET_PubNo and the example and leaves the publisher alone: 清华大学 sets
// 302. An entry with nullptr, such as 高等教育, leaves both of those as they were and clears the
// publisher instead.
void TFM_DataLoadIn::cb_FileFormatClick() {
    const QString text = cb_FileFormat->currentText();
    for (const FileFormat& f : kFormats) {
        if (text != QString::fromUtf8(f.name))
            continue;
        if (f.pubNo) {
            ET_PubNo->setText(QString::fromUtf8(f.pubNo));
            ST_Example->setText(QString::fromUtf8(f.example));
            return;
        }
        break;
    }
    // Reached by entries without a pubNo and by text that matches no entry. A publisher may be
    // typed as well as picked, so both the index and the text are cleared.
    PublishFind->setCurrentIndex(-1);
    PublishFind->setEditText(QString());
}

void TFM_DataLoadIn::cbx_LibClick() {
    // A negative number is refused later by Btn_LoadClick, for the book and the two count kinds.
    Ii_LibNo = core::GetComboLibId(cbx_Lib);
}

void TFM_DataLoadIn::Btn_SelFileClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), Et_FileName->text(),
                                     QStringLiteral("Excel工作簿 (*.xls *.xlsx);;所有文件 (*)"));
    // A cancelled dialog gives an empty path and leaves the former file name in place.
    if (!path.isEmpty())
        Et_FileName->setText(path);
}

QString TFM_DataLoadIn::ClientType() const {
    if (RG_Customer->isChecked())
        return QStringLiteral("C");
    if (RG_Member->isChecked())
        return QStringLiteral("M");
    return QStringLiteral("P");
}

// Copies the boxes at the moment of the run, so the work needs no widgets and later clicks do not
// affect it. The warehouse comes from Ii_LibNo, as the combo may be hidden.
LoadOptions TFM_DataLoadIn::Options() const {
    LoadOptions o;
    o.StoreNo = core::G().Gs_StoreNo;
    o.LibNo = Ii_LibNo;
    o.QueryBookLib = cbx_QueryBookLib->isChecked();
    o.IsbnName = cbx_IsbnName->isChecked();
    o.BookName = cbx_BookName->isChecked();
    o.SelfNoName = cbx_SelfNoName->isChecked();
    o.LoadCheck = cbx_LoadCheck->isChecked();
    o.QueryClient = cbx_QueryClient->isChecked();
    o.NoneLastChar = cbx_NoneLastChar->isChecked();
    o.AllLib = cbx_alllib->isChecked();
    o.AddLib = cbx_addLib->isChecked();
    o.NoIsbn = cbx_NoIsbn->isChecked();
    o.AutoCreSelfNo = cbx_AutoCreSelfNo->isChecked();
    o.IsbnQryPublish = cbx_IsbnQryPublish->isChecked();
    o.FileFormat = cb_FileFormat->currentText().trimmed();
    o.PubNo = ET_PubNo->text().trimmed();
    o.PublishFind = PublishFind->currentText().trimmed();
    o.SdFind = SDFind->currentText().trimmed();
    o.BookClass = Et_BookClass->text().trimmed();
    o.BusiClass = cb_BusiClass->currentText().trimmed();
    o.ClientType = ClientType();
    return o;
}

void TFM_DataLoadIn::ShowUnmatched() {
    DBGrid1->setRowCount(static_cast<int>(Unmatched.size()));
    for (int r = 0; r < static_cast<int>(Unmatched.size()); ++r) {
        // This number is the sheet row minus 1, so sheet row 7 shows as 6, while
        // LoadResult::FailedRow is the sheet row itself.
        DBGrid1->setItem(r, 0, Cell(QString::number(Unmatched[r].row), false));
        DBGrid1->setItem(r, 1, Cell(Unmatched[r].isbn, false));
        DBGrid1->setItem(r, 2, Cell(Unmatched[r].name, false));
    }
}

// Checks from cheap to costly, each refusal with its own message: boxes, the order's partner and
// pay mode, file, kind, rights, row range, workbook, warehouse. The import itself starts only
// after all of them have passed.
void TFM_DataLoadIn::Btn_LoadClick() {
    const QString file = Et_FileName->text().trimmed();
    if (file.isEmpty()) {
        ui::ShowMessage(QStringLiteral("文件名不能为空"));
        return;
    }
    if (Et_BegSeqNo->text().trimmed().isEmpty() || Et_MaxRow->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("起始行序或导入行数不能为空"));
        return;
    }
    const QString kindText = cb_OpType->currentText().trimmed();
    const LoadKind* kind = FindLoadKind(kindText);
    OrderImport order;
    if (kind && QLatin1String(kind->code) == u"DATALOADORDER") {
        // The order's own checks come before the file is looked at. A number typed over the
        // partner found, without Enter, is looked up as Enter would: the order never goes to the
        // partner the box no longer names.
        if (CT_Client_ID->isModified() && !LookUpClient()) {
            CT_Client_ID->setFocus();
            return;
        }
        order.kind = Is_OrderKind;
        order.clientId = Ii_ClientId;
        order.payMode = CT_Mode->currentText().trimmed();
        order.payModeId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
        order.sendMode = cb_SendMode->currentText();
        order.remark = Et_OrderRemark->text();
        order.inPrice = cbx_QryInPrice->isChecked();
        // The refusal comes back as its message text, and the focus below depends on comparing
        // that text. Rewording 单位不能为空 in OrderImportRefusal means changing it here too.
        const QString refused = OrderImportRefusal(order, core::G().Gs_StoreNo);
        if (!refused.isEmpty()) {
            ui::ShowMessage(refused);
            if (refused == u"单位不能为空")
                CT_Client_ID->setFocus();
            return;
        }
    }
    // Removes the failing statement of an earlier run, so what the box shows afterwards belongs to
    // this one.
    Et_QryText->clear();
    if (!QFileInfo(file).isFile()) {
        ui::ShowMessage(QStringLiteral("数据文件不存在"));
        return;
    }
    // An unknown kind is refused only here; the order block above tests kind for itself. From here
    // on it can be dereferenced.
    if (!kind) {
        ui::ShowMessage(QStringLiteral("导入类型不对:") + kindText);
        return;
    }
    const QString code = QString::fromLatin1(kind->code);
    // The codes this window can run. The chain of calls below ends in a plain else that deletes
    // books, so a code added here without a branch of its own would run DeleteBooks.
    static const QStringList built{
        "DATALOADBOOK",     "DATALOADCLIENT",  "DATALOADMPREMONEY", "DATALOADDELEBOOK", "DATALOADLIBUPHIS",
        "DATALOADLIBUPCHK", "DATALOADDISTCHK", "DATALOADCLASS",     "DATALOADORDER",    ""};
    if (!built.contains(code)) {
        ui::ShowMessage(kindText + QStringLiteral("在本系统中不能使用"));
        return;
    }
    // The order import has no right of its own: the order kind's right decides.
    if (*kind->right && !core::HasRight(core::G().Gs_StoreNo, QString::fromLatin1(kind->right), true))
        return;
    // An order import needs the right of the order kind it writes.
    if (code == u"DATALOADORDER" &&
        !core::HasRight(core::G().Gs_StoreNo,
                        QString::fromLatin1(OrderImportKinds()[size_t(std::max(0, Ii_OrderType))].right),
                        true))
        return;
    if (Et_TabNo->text().trimmed().isEmpty())
        Et_TabNo->setText(QStringLiteral("1"));
    // toInt gives 0 for text that is no number, so the flags are needed to tell it apart. Rows 2
    // to 5 become first 1 and last 4, both included, which makes four rows; a 0 typed as start
    // becomes -1 and is refused.
    bool ok1 = false, ok2 = false, ok3 = false;
    const int sheet = Et_TabNo->text().trimmed().toInt(&ok1) - 1;
    const int first = Et_BegSeqNo->text().trimmed().toInt(&ok2) - 1;
    const int last = Et_MaxRow->text().trimmed().toInt(&ok3) - 1;
    if (!ok1 || !ok2 || !ok3 || sheet < 0 || first < 0) {
        ui::ShowMessage(QStringLiteral("起始行、结束行和表序号必须是正整数"));
        return;
    }
    // This also catches a negative last, since first is at least 0 by now.
    if (last < first) {
        ui::ShowMessage(QStringLiteral("起始行不能大于结束行!"));
        return;
    }
    ui::WaitCursor wait;
    try {
        book_.Open(file, sheet);
    } catch (const WorkbookError& e) {
        ui::ShowMessage(e.text());
        return;
    }
    if ((code == u"DATALOADBOOK" || code == u"DATALOADLIBUPHIS" || code == u"DATALOADLIBUPCHK") &&
        Ii_LibNo < 0) {
        ui::ShowMessage(QStringLiteral("仓号不对，请重新选择仓库"));
        return;
    }
    // The work keeps a reference to book_ but its own copies of template and options, so the
    // workbook must stay open until the run has returned.
    DataLoadWork work(book_, GridTemplate(), Options());
    st_BookRec->setText(QStringLiteral("0"));
    ST_UptLibRec->setText(QStringLiteral("0"));
    LoadResult r;
    if (code.isEmpty())
        r = work.MarkPacks(first, last);
    else if (code == u"DATALOADBOOK")
        r = work.LoadBooks(first, last, Unmatched);
    else if (code == u"DATALOADCLIENT")
        r = work.LoadClients(first, last);
    else if (code == u"DATALOADMPREMONEY")
        r = work.LoadPreMoney(first, last, Unmatched);
    else if (code == u"DATALOADLIBUPHIS" || code == u"DATALOADLIBUPCHK") {
        // Both count kinds share one method and differ in check and in the log's name. The log
        // lies beside the data file and is appended to, so it can hold rows of earlier runs.
        const bool check = code == u"DATALOADLIBUPCHK";
        const QString log = QFileInfo(file).dir().filePath(check ? QStringLiteral("校验库存导入异常记录.txt")
                                                                 : QStringLiteral("盘点导入异常记录.txt"));
        r = work.LoadCounts(first, last, check, log, Unmatched);
    } else if (code == u"DATALOADCLASS")
        r = work.LoadClassOrders(first, last);
    else if (code == u"DATALOADDISTCHK")
        r = work.LoadDistCheck(first, last, Unmatched);
    else if (code == u"DATALOADORDER") {
        // Emptied first, so that a run that writes no order does not leave the number of an
        // earlier one.
        LastOrderNo.clear();
        r = work.LoadOrder(first, last, order, Unmatched, &LastOrderNo);
    } else
        r = work.DeleteBooks(first, last, Unmatched);
    book_.Close();
    // Zeroing the stock is done once: a restart must not zero the rows already imported.
    if (r.StockZeroed)
        cbx_alllib->setChecked(false);
    // Shown for a stopped run too, because the row-by-row kinds keep the rows written before the
    // failure.
    st_BookRec->setText(QString::number(r.Written));
    ST_UptLibRec->setText(QString::number(r.LibUpdated));
    ShowUnmatched();
    if (!r.Stopped)
        return;
    if (!r.Statement.isEmpty())
        Et_QryText->setText(r.Statement);
    // Prepares the restart: FailedRow already counts from 1, while last needs its 1 back. If rows
    // 2 to 500 stop at row 120, the boxes then read 120 and 500, and pressing the button again
    // goes on from there. FailedRow 0 means the run stopped before any row, so the range stays.
    if (r.FailedRow > 0) {
        Et_BegSeqNo->setText(QString::number(r.FailedRow));
        Et_MaxRow->setText(QString::number(last + 1));
        Et_QryText->setText(r.Statement);
    }
    ui::ShowMessage(r.Message);
}

} // namespace retail
