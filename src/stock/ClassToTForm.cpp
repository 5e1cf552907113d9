/*
 * Lets the clerk choose a document kind, a grouping and filters, then fills a grid with one row
 * per group and puts the sums below it. The constructor builds and connects the controls, and
 * formCreate loads their lists and defaults. An analysis gathers the controls in criteria(), has
 * BuildClassTotalsSql write the statement, opens it in TQ_BookLib, which is also the grid's model,
 * and adds up the loaded groups for showTotals. The handlers share Ii_Kind, Is_ClientType,
 * Is_QryStoreNo and Ii_ClientID, so a change of store or partner type drops the client picked
 * before. A title click runs the analysis anew, while printing copies the rows already opened.
 */
#include "stock/ClassToTForm.h"
#include "ui/GuardedConnect.h"

#include "core/Lookups.h"
#include "core/OrderLines.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "stock/FigureLabel.h"
#include "stock/StockValue.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace stock {

namespace {

// The label comes back twice, as the return value for the layout and through the reference into
// the form's member, which is why the constructor can set ST_Sum's text right after the call.
QLabel* totalLabel(QWidget* parent, QLabel*& label, const char* name) {
    return NewFigureLabel(parent, label, name, QStringLiteral("0.00"), 110);
}

} // namespace

// The order matters: the connections need the pointers filled in by the New... helpers, the key
// loop finds only children that exist by then, and formCreate sets values with the connections
// already live.
TFM_ClassToT::TFM_ClassToT(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_ClassToT"));
    setWindowTitle(QStringLiteral("分类统计分析"));
    // Closing destroys the form, so it has to be created with new, and a plain pointer kept
    // elsewhere dangles once the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);

    LB_ItemSel = new QListWidget(this);
    LB_ItemSel->setObjectName(QStringLiteral("LB_ItemSel"));
    // The row number is the kind itself: LB_ItemSelClick stores it in Ii_Kind and ClassKindOf
    // looks it up again, so the list must stay in table order, unsorted and without gaps.
    for (int k = 0; k < kClassKindCount; ++k)
        LB_ItemSel->addItem(ClassKindOf(k).name);
    LB_ItemSel->setMaximumWidth(110);

    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    ui::AddField(g, QStringLiteral("分类方式"), ui::NewCombo(box, cb_ClassType, "cb_ClassType", false), 0, 0);
    auto* from = new QHBoxLayout;
    from->addWidget(ui::NewCheck(box, FromDateCheck, "FromDateCheck", QStringLiteral("&F起始日期")));
    from->addWidget(ui::NewDate(box, DateTimePicker1, "DateTimePicker1", QStringLiteral("yyyy年MM月dd日")));
    g->addLayout(from, 0, 2, 1, 2);
    auto* to = new QHBoxLayout;
    to->addWidget(ui::NewCheck(box, ToDateCheck, "ToDateCheck", QStringLiteral("&T终止日期")));
    to->addWidget(ui::NewDate(box, DateTimePicker2, "DateTimePicker2", QStringLiteral("yyyy年MM月dd日")));
    g->addLayout(to, 0, 4, 1, 2);

    auto* partner = new QHBoxLayout;
    partner->addWidget(ui::NewCheck(box, ClientNameCheck, "ClientNameCheck", QStringLiteral("&K单位")));
    partner->addWidget(ui::NewEdit(box, CT_Client_ID, "CT_Client_ID", 20));
    CT_Client_ID->setMaximumWidth(80);
    partner->addWidget(ui::NewCombo(box, CT_Client_Name, "CT_Client_Name", false), 1);
    CT_Client_Name->setMinimumContentsLength(16);
    g->addLayout(partner, 1, 0, 1, 4);
    ui::AddField(g, QStringLiteral("操作员"), ui::NewCombo(box, cbx_man, "cbx_man", true), 1, 4);

    ui::AddField(g, QStringLiteral("出版社"), ui::NewCombo(box, PublishFind, "PublishFind", true), 2, 0);
    ui::AddField(g, QStringLiteral("自定类别"), ui::NewCombo(box, SDFind, "SDFind", true), 2, 2);
    ui::AddField(g, QStringLiteral("二级分类"), ui::NewCombo(box, cb_BookSecClass, "cb_BookSecClass", true),
                 2, 4);
    ui::AddField(g, QStringLiteral("营业类别"), ui::NewCombo(box, BCFind, "BCFind", true), 3, 0);
    ui::AddField(g, QStringLiteral("介质"), ui::NewCombo(box, cb_Media, "cb_Media", true), 3, 2);
    auto* store = new QHBoxLayout;
    store->addWidget(ui::NewCheck(box, cbx_store, "cbx_store", QStringLiteral("分店")));
    store->addWidget(ui::NewCombo(box, cb_storeList, "cb_storeList", false), 1);
    g->addLayout(store, 4, 0, 1, 2);
    auto* lib = new QHBoxLayout;
    lib->addWidget(ui::NewCheck(box, cbx_libNo, "cbx_libNo", QStringLiteral("仓库")));
    lib->addWidget(ui::NewCombo(box, cbx_Lib, "cbx_Lib", false), 1);
    g->addLayout(lib, 4, 2, 1, 2);
    g->addWidget(ui::NewCheck(box, cbx_OrderSel, "cbx_OrderSel", QStringLiteral("升序列表")), 4, 4);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&A分析"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&P打印"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&X退出"), true));
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(LB_ItemSel);
    top->addWidget(box, 1);
    top->addLayout(buttons);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&TQ_BookLib);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setMinimumSectionSize(100);
    // key_word has no caption here because its title is the name of the chosen grouping, set at
    // each analysis. Cost and profit have captions even though only some kinds select those
    // columns.
    const QList<QPair<QString, QString>> captions{{"money_msum", "码洋"}, {"money_ssum", "实洋"},
                                                  {"book_sum", "数量"},   {"discount_sum", "折扣"},
                                                  {"money_cost", "成本"}, {"money_pf", "毛利"}};
    for (const auto& [field, caption] : captions)
        TQ_BookLib.setCaption(field, caption);
    // book_sum is left out because it counts copies and needs no money format.
    for (const char* field : {"money_msum", "money_ssum", "discount_sum", "money_cost", "money_pf"})
        TQ_BookLib.setDisplayFormatter(QLatin1String(field),
                                       [](const QVariant& v) { return GroupedMoneyText(v.toDouble()); });

    auto* totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("总码洋"), this));
    totals->addWidget(totalLabel(this, CT_money_ZM, "CT_money_ZM"));
    totals->addWidget(new QLabel(QStringLiteral("总实洋"), this));
    totals->addWidget(totalLabel(this, CT_money_ZS, "CT_money_ZS"));
    totals->addWidget(new QLabel(QStringLiteral("总数量"), this));
    totals->addWidget(totalLabel(this, ST_Sum, "ST_Sum"));
    // The helper starts every figure at 0.00, but this one is a count of copies and is shown as a
    // whole number.
    ST_Sum->setText(QStringLiteral("0"));
    totals->addWidget(Lbl_MoneyCost = new QLabel(QStringLiteral("成本"), this));
    totals->addWidget(totalLabel(this, ST_MoneyCost, "ST_MoneyCost"));
    totals->addWidget(Lbl_MoneyPf = new QLabel(QStringLiteral("毛利"), this));
    totals->addWidget(totalLabel(this, ST_MoneyPf, "ST_MoneyPf"));
    totals->addStretch();

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(DBGrid1, 1);
    root->addLayout(totals);

    ui::connectGuarded(LB_ItemSel, &QListWidget::currentRowChanged, this,
                       [this] { orders::guard([this] { LB_ItemSelClick(); }); });
    // The lambda takes no argument, so the bool sent by clicked is dropped and BitBtn1Click runs
    // with its empty default order, which means the grouping's own sort.
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this,
                       [this] { orders::guard([this] { BitBtn1Click(); }); });
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this,
                       [this] { orders::guard([this] { BitBtn2Click(); }); });
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this](int column) { orders::guard([this, column] { DBGrid1TitleClick(column); }); });
    // toggled also fires when code changes the box, so the date fields follow the setChecked calls
    // in formCreate as well as the clerk.
    ui::connectGuarded(FromDateCheck, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    ui::connectGuarded(ToDateCheck, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    // clicked fires for the clerk's click but not for setChecked, so formCreate can tick the box
    // without running the handler and refilling the operators a second time.
    ui::connectGuarded(cbx_store, &QCheckBox::clicked, this,
                       [this] { orders::guard([this] { cbx_storeClick(); }); });
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this,
                       [this] { orders::guard([this] { cbx_storeClick(); }); });
    // Since this is clicked too, code that unticks the box does not reach ClientNameCheckClick and
    // must itself disable the name list and zero Ii_ClientID, as LB_ItemSelClick and
    // cbx_storeClick do.
    ui::connectGuarded(ClientNameCheck, &QCheckBox::clicked, this,
                       [this] { orders::guard([this] { ClientNameCheckClick(); }); });
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, [this] {
        orders::guard([this] { Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID); });
    });
    // The second-level classes depend on the class chosen here. A blank text skips the reload, so
    // the second list then keeps the entries it had.
    ui::connectGuarded(SDFind, &QComboBox::currentTextChanged, this, [this] {
        orders::guard([this] {
            if (core::G().USESECONDCLASS == u"1" && !SDFind->currentText().trimmed().isEmpty())
                core::LoadSecondClassCombo(SDFind, cb_BookSecClass);
        });
    });
    ui::connectGuarded(&TQ_BookLib, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    // Only the children that exist at this point are found, so a new input control has to be
    // created above this loop to get the same key handling.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w) ||
            qobject_cast<QCheckBox*>(w))
            keys->watch(w);
    keys->watch(this);
    keys->onEnter(CT_Client_ID, [this] { orders::guard([this] { CT_Client_IDKeyPress(); }); });

    orders::guard([this] { formCreate(); });
}

TFM_ClassToT::~TFM_ClassToT() = default;

// Loads the lists and sets the starting state. Is_QryStoreNo is set first because the operator
// query below already binds it.
void TFM_ClassToT::formCreate() {
    const core::RunState& g = core::G();
    Is_QryStoreNo = g.Gs_StoreNo;
    const QDate today = QDate::currentDate();
    // The default period reaches back 30 days from today: opened on 31 March, it runs from 1 March
    // to 31 March.
    DateTimePicker1->setDate(today.addDays(-30));
    DateTimePicker2->setDate(today);
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    // With a single store both controls are hidden and the box stays unticked; criteria() reads
    // the hidden box as a limit to Is_QryStoreNo, so the analysis does not spread over all stores.
    const bool stores = g.Gi_StoreCnt > 1;
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    if (stores) {
        core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
        cbx_store->setChecked(true);
    }
    core::FillLibComboFromSql(
        cbx_Lib, QStringLiteral("select id, lib_name from wq_lib_info where store_no=:s order by id"),
        g.Gi_LibNo, {{QStringLiteral("s"), g.Gs_StoreNo}});
    // With fewer than two warehouses there is nothing to choose, and criteria() ignores the box
    // while it is hidden.
    cbx_libNo->setVisible(g.Gi_LibCnt >= 2);
    cbx_Lib->setVisible(g.Gi_LibCnt >= 2);
    core::FillComboFromSql(cbx_man,
                           QStringLiteral("select name from wq_operator where store_no=:s order by id"),
                           QStringLiteral("name"), -1, {{QStringLiteral("s"), Is_QryStoreNo}});
    core::FillComboFromSql(PublishFind,
                           QStringLiteral("select name from wq_publish group by name order by name"),
                           QStringLiteral("name"), -1);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    core::LoadDictToCombo(BCFind, QStringLiteral("WQ_BUSI_CLASS"), -1);
    core::LoadDictToCombo(cb_Media, QStringLiteral("WQ_MEDIA"), -1);
    // Index -1 leaves the filter lists without a selection. BuildClassTotalsSql adds no condition
    // for a blank text, so a fresh form filters by none of them.
    for (QComboBox* c : {cbx_man, PublishFind, SDFind, BCFind, cb_Media, cb_BookSecClass})
        c->setCurrentIndex(-1);
    CT_Client_Name->setEnabled(false);

    // The two configured names label the groupings on the order headers' extra fields; the second
    // argument of each call is the name to fall back on.
    groupings_ = ClassGroupings(
        core::GetConfigValue(QStringLiteral("ORDERADDMESG1DISPNAME"), QStringLiteral("总单附加信息1")),
        core::GetConfigValue(QStringLiteral("ORDERADDMESG2DISPNAME"), QStringLiteral("总单附加信息2")));
    // The combo position is used as the index into groupings_, so both must keep the same order.
    for (const Grouping& grouping : groupings_)
        cb_ClassType->addItem(grouping.name);
    cb_ClassType->setCurrentIndex(0);

    // Row 3 matches the initial Ii_Kind. The signal is held back because this is no change of
    // kind, and showProfit is called directly instead.
    LB_ItemSel->blockSignals(true);
    LB_ItemSel->setCurrentRow(3);
    LB_ItemSel->blockSignals(false);
    showProfit();
}

// Cost and profit are shown only for the kinds that have them and only if PROFIT_CAL is not "0".
// BitBtn1Click applies the same test when it sets totalsWithProfit_, so the two have to change
// together.
void TFM_ClassToT::showProfit() {
    const bool shown = ClassKindHasProfit(Ii_Kind) && core::G().PROFIT_CAL != u"0";
    for (QWidget* w : {static_cast<QWidget*>(Lbl_MoneyCost), static_cast<QWidget*>(ST_MoneyCost),
                       static_cast<QWidget*>(Lbl_MoneyPf), static_cast<QWidget*>(ST_MoneyPf)})
        w->setVisible(shown);
}

// Switches the kind without querying: the grid keeps its rows until the next analysis. Row -1,
// meaning no selection, and a repeat of the current kind are ignored.
void TFM_ClassToT::LB_ItemSelClick() {
    const int index = LB_ItemSel->currentRow();
    if (index < 0 || index == Ii_Kind)
        return;
    Ii_Kind = index;
    const ClassKind& kind = ClassKindOf(index);
    showProfit();
    // The stock has no partner type, so Is_ClientType stays as it was. Going from 销售单 (C) to 库存
    // and back to 销售单 therefore keeps the chosen client, while going to 进货单 (P) drops it.
    if (kind.partnerType.isEmpty() || kind.partnerType == Is_ClientType)
        return;
    Is_ClientType = kind.partnerType;
    // An unticked box needs no reset, because unticking it has already zeroed Ii_ClientID.
    if (ClientNameCheck->isChecked()) {
        CT_Client_Name->clear();
        ClientNameCheck->setChecked(false);
        CT_Client_Name->setEnabled(false);
        Ii_ClientID = 0;
    }
}

// Runs for the tick box and for a choice in the store list alike, and moves everything that
// depends on the store along with Is_QryStoreNo.
void TFM_ClassToT::cbx_storeClick() {
    // The store number is the part of the entry before the first hyphen, so "02-东店" gives "02". An
    // unticked box goes back to the store logged in to.
    Is_QryStoreNo = cbx_store->isChecked() ? cb_storeList->currentText().section(u'-', 0, 0).trimmed()
                                           : core::G().Gs_StoreNo;
    // The client list was filled for the previous store, so the choice is dropped; ticking the box
    // again fills the list for the new one.
    ClientNameCheck->setChecked(false);
    CT_Client_Name->setEnabled(false);
    CT_Client_Name->setCurrentIndex(-1);
    Ii_ClientID = 0;
    core::FillComboFromSql(cbx_man,
                           QStringLiteral("select name from wq_operator where store_no=:s order by id"),
                           QStringLiteral("name"), -1, {{QStringLiteral("s"), Is_QryStoreNo}});
}

// The list is read at each tick, because the partner type and the store may have changed since the
// last time. Unticking zeroes the id, which criteria() passes on as no client condition.
void TFM_ClassToT::ClientNameCheckClick() {
    const bool on = ClientNameCheck->isChecked();
    CT_Client_Name->setEnabled(on);
    if (on)
        core::FillClientCombo(CT_Client_Name, Is_ClientType, Is_QryStoreNo);
    else
        Ii_ClientID = 0;
}

// Enter in the code box ticks the client filter by itself, so the client found takes effect
// without a further click. FindClient searches with the current partner type and store.
void TFM_ClassToT::CT_Client_IDKeyPress() {
    ClientNameCheck->setChecked(true);
    CT_Client_Name->setEnabled(true);
    Ii_ClientID = core::FindClient(CT_Client_ID->text().trimmed(), CT_Client_Name, Is_ClientType,
                                   Is_QryStoreNo, nullptr);
}

// Takes a snapshot of the controls for BuildClassTotalsSql. Whatever is switched off keeps a
// neutral value there: 0 for an id, an invalid date for a bound, a blank text for a box.
ClassTotalsCriteria TFM_ClassToT::criteria(const QString& order) const {
    const core::RunState& g = core::G();
    ClassTotalsCriteria c;
    c.kind = Ii_Kind;
    // Without a selection the index is -1, which is raised to 0 and so takes the first grouping.
    c.grouping = groupings_.value(std::max(0, cb_ClassType->currentIndex()));
    c.storeNo = Is_QryStoreNo;
    // isHidden tells whether the control itself was hidden, whereas isVisible would also be false
    // while the whole window is not yet shown.
    c.ofStore = cbx_store->isHidden() || cbx_store->isChecked();
    // A negative lookup result becomes 0, and 0 means every warehouse.
    if (cbx_libNo->isChecked() && !cbx_libNo->isHidden())
        c.libNo = std::max(0, core::GetComboLibId(cbx_Lib, Is_QryStoreNo));
    if (FromDateCheck->isChecked())
        c.from = core::PeriodStart(DateTimePicker1->date());
    if (ToDateCheck->isChecked())
        c.to = core::PeriodEnd(DateTimePicker2->date());
    // A ticked box with no client picked still passes 0 and so does not narrow the result.
    if (ClientNameCheck->isChecked())
        c.clientId = Ii_ClientID;
    c.operatorName = cbx_man->currentText();
    c.publish = PublishFind->currentText();
    c.selfClass = SDFind->currentText();
    c.bookClass = cb_BookSecClass->currentText();
    c.busiClass = BCFind->currentText();
    c.media = cb_Media->currentText();
    // When this holds, a book id identifies a title only together with its store, and the title
    // join has to compare store_no as well.
    c.perStoreIds = g.MULTIBOOKIDTYPE.trimmed() == u"0";
    c.order = order;
    return c;
}

// Checks rights and period, opens the grouped statement and sums its groups. Each early return
// comes before TQ_BookLib is touched, so a refused analysis leaves the former rows and totals
// standing.
void TFM_ClassToT::BitBtn1Click(const QString& order) {
    const core::RunState& g = core::G();
    const bool stock = Ii_Kind == kClassKindStock;
    // The stock has neither a right in the kind table nor a date condition in its statement, so
    // both checks apply to documents only.
    if (!stock) {
        if (!core::HasRight(g.Gs_StoreNo, ClassKindOf(Ii_Kind).right, true))
            return;
        // The period is checked unless SYS_UPTORDERDAYSEL is "0" or the operator holds
        // TIMELIMT_SELE. The times stretch it over whole days, and a false answer from
        // IsDateLocked is the one that refuses the query.
        if (g.SYS_UPTORDERDAYSEL != u"0" &&
            !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_SELE"), false) &&
            !core::IsDateLocked(FromDateCheck->isChecked(), ToDateCheck->isChecked(),
                                QDateTime(DateTimePicker1->date(), QTime(0, 0)),
                                QDateTime(DateTimePicker2->date(), QTime(23, 59, 59)))) {
            ui::ShowMessage(QStringLiteral("查询日期段不在允许查询日期范围内，请重设查询日期或权限"));
            return;
        }
    }
    const ClassTotalsCriteria c = criteria(order);
    const std::optional<ClassTotalsSql> sql = BuildClassTotalsSql(c);
    if (!sql)
        return; // a header grouping over the stock: nothing to total, the grid keeps its rows
    db::Connection& conn = core::MainDb();
    // The words are read the first time an ISBN grouping is analysed and then kept for the life of
    // the form.
    if (c.grouping.isbnClass && isbnWords_.isEmpty()) {
        db::Query q = conn.exec(QStringLiteral("select key_id, key_word from wq_dict where name='WQ_ISBN'"));
        while (q.next())
            isbnWords_.insert(q.value(0).toInt(), q.value(1).toString().trimmed());
    }
    // The statement returns the class key, and the word is put in only for display. A missing key
    // stays empty and an unknown one shows as it is. Other groupings install an empty formatter,
    // or the ISBN one would go on translating their keys.
    TQ_BookLib.setDisplayFormatter(
        QStringLiteral("key_word"),
        c.grouping.isbnClass ? db::ResultList::DisplayFormatter([this](const QVariant& v) {
            return v.isNull() ? QString() : isbnWords_.value(v.toInt(), v.toString());
        })
                             : db::ResultList::DisplayFormatter());
    TQ_BookLib.setCaption(QStringLiteral("key_word"), c.grouping.name);
    TQ_BookLib.open(conn, sql->grouped.text, sql->grouped.params);
    DBGrid1->resizeColumnsToContents();

    // The totals are the sums of the groups: the grouping has read every row before its first
    // group comes, so the groups are all loaded and summed rather than read a second time.
    totalsWithProfit_ = ClassKindHasProfit(Ii_Kind) && g.PROFIT_CAL != u"0";
    // Every group must be loaded before the loop below, since rowCount covers only what has been
    // fetched and the sums would come out short.
    TQ_BookLib.loadAll();
    const QStringList summed{QStringLiteral("MONEY_MSUM"), QStringLiteral("MONEY_SSUM"),
                             QStringLiteral("BOOK_SUM"), QStringLiteral("MONEY_COST"),
                             QStringLiteral("MONEY_PF")};
    QVariantMap totals;
    for (const QString& name : summed) {
        // Kinds without profit select no cost or profit column; such a field is skipped and
        // showTotals reads it as 0.
        const int field = TQ_BookLib.fieldIndex(name);
        if (field < 0)
            continue;
        double sum = 0;
        for (int r = 0; r < TQ_BookLib.rowCount(); ++r)
            sum += TQ_BookLib.value(r, field).toDouble();
        totals.insert(name, sum);
    }
    showTotals(totals);
}

// The map is searched by exact spelling, so these upper-case names must match the ones
// BitBtn1Click inserts.
void TFM_ClassToT::showTotals(const QVariantMap& totals) {
    auto money = [&](const char* field) {
        return GroupedMoneyText(totals.value(QLatin1String(field)).toDouble());
    };
    CT_money_ZM->setText(money("MONEY_MSUM"));
    CT_money_ZS->setText(money("MONEY_SSUM"));
    ST_Sum->setText(QString::number(totals.value(QStringLiteral("BOOK_SUM")).toLongLong()));
    // totalsWithProfit_ belongs to the analysis just run, so figures without profit show 0.00
    // here.
    ST_MoneyCost->setText(totalsWithProfit_ ? money("MONEY_COST") : QStringLiteral("0.00"));
    ST_MoneyPf->setText(totalsWithProfit_ ? money("MONEY_PF") : QStringLiteral("0.00"));
}

// Sorting is a new analysis with the controls as they are now, rights check included, and not a
// reordering of the rows on screen.
void TFM_ClassToT::DBGrid1TitleClick(int column) {
    if (!TQ_BookLib.isOpen() || column < 0 || column >= TQ_BookLib.fieldCount())
        return;
    // SQL counts the selected columns from 1 and the grid from 0: a click on column 1 with the
    // ascending box unticked gives "2 desc", the money_msum column.
    BitBtn1Click(QString::number(column + 1) +
                 (cbx_OrderSel->isChecked() ? QStringLiteral(" asc") : QStringLiteral(" desc")));
}

// Prints what the last analysis put in the grid and does nothing before the first one.
void TFM_ClassToT::BitBtn2Click() {
    if (!TQ_BookLib.isOpen())
        return;
    // Rows are copied by number, so all of them have to be loaded before the list of numbers is
    // made.
    TQ_BookLib.loadAll();
    std::vector<int> rows(size_t(TQ_BookLib.rowCount()));
    for (int r = 0; r < int(rows.size()); ++r)
        rows[size_t(r)] = r;
    db::Dataset printed;
    TQ_BookLib.copyRows(printed, rows);
    QStringList items{QStringLiteral("打印日期：") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    if (FromDateCheck->isChecked())
        items << QStringLiteral("起始日期：") +
                     DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (ToDateCheck->isChecked())
        items << QStringLiteral("终止日期：") +
                     DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    items << QStringLiteral("总码洋：") + CT_money_ZM->text() + QStringLiteral("  总实洋：") +
                 CT_money_ZS->text();
    // exec runs its own event loop, in which this form may be closed and take the window down as
    // its child. The QPointer then turns null, and the delete below does nothing instead of
    // freeing it twice.
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("ALY_CLASSTOT"), this);
    // The print window only points at the local copy, which therefore has to outlive exec.
    prn->TQ_Print = &printed;
    prn->edtHeaderFont->setText(QStringLiteral("分类统计——") + ClassKindOf(Ii_Kind).name);
    prn->Is_Items = items;
    prn->exec();
    delete prn.data();
}

} // namespace stock
