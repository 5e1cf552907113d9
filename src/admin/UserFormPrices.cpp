/*
 * Fills the price tab with setting controls and two linked grids, then loads, checks and stores
 * them. The left grid's current row in TQ_ItemSel picks a parameter list: its seq_no goes through
 * TQ_ItemSelAfterScroll to openItemList, which queries TQ_ItemList again and adapts its SQL,
 * captions, editors and delete button. currentList_ is the state they share, read by the dataset
 * hooks when a list row is created or posted. buildDiscountTab has to run first, because the later
 * methods use the models and delegates it creates. Settings and switches are stored together by
 * Btn_DiscountClick, while rows of the right grid have their own save.
 */
#include "admin/SettingsPage.h"
#include "admin/SettingsWork.h"
#include "admin/UserForm.h"
#include "core/Dialect.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "ui/GuardedConnect.h"

#include <QDoubleSpinBox>
#include <QHash>
#include <QHeaderView>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>

// The tab 价格折扣 of the settings window: its settings, the switches of the parameter lists and
// the lists themselves.

namespace admin {

using namespace settings;

namespace {

// The value editor of a parameter list: a bounded number where the list holds factors.
class ListValueDelegate : public db::DatasetDelegate {
public:
    using db::DatasetDelegate::DatasetDelegate;
    // Set by openItemList for the list on show, because one delegate serves all lists; it is read
    // when an editor is created.
    bool bounded = true;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QDoubleSpinBox(parent);
        box->setDecimals(4);
        // The spin box clamps to this range and rounds to four decimals, so a stored 1.5 in a
        // bounded list opens in the editor as 1.0, and 0.12346 as 0.1235.
        box->setRange(bounded ? 0.0 : -1e9, bounded ? 1.0 : 1e9);
        box->setSingleStep(0.01);
        return box;
    }
    // A null value reads as 0 here, so accepting the editor unchanged writes 0 rather than null.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QDoubleSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toDouble());
    }

protected:
    bool writeModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        return model->setData(index, static_cast<QDoubleSpinBox*>(editor)->value(), Qt::EditRole);
    }
};

// A column shown but not edited.
class NoEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor returned the view cannot start editing, whatever flags the model reports for
    // the cell.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
};

// The switch value of a price parameter: 0 or 1.
class SwitchDelegate : public db::DatasetDelegate {
public:
    using db::DatasetDelegate::DatasetDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QSpinBox(parent);
        // Anything outside 0 and 1 is clamped when loaded: a stored 5 appears as 1, a null as 0.
        box->setRange(0, 1);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt());
    }

protected:
    bool writeModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        return model->setData(index, static_cast<QSpinBox*>(editor)->value(), Qt::EditRole);
    }
};

} // namespace

// Creates the controls before the lookups by object name near the end, which would otherwise find
// nothing, and sets the SQL and hooks of both datasets without opening them; opening is left to
// TabSheet4Show and openItemList.
void TUserForm::buildDiscountTab() {
    Page page = Page::make(PageControl1, TabSheet4, "TabSheet4", QStringLiteral("价格折扣"));
    page.checks({{"cbx_UseClientLimt", "使用限额"},
                 {"cbx_Discount", "批销使用图书折扣"},
                 {"cbx_SILASTDISCOUNT", "进货/批销取上一次进/销折扣"},
                 {"cbx_saleDiscount", "零售使用图书折扣"},
                 {"cbx_MemberDiscount", "零售会员使用图书折扣"},
                 {"cbx_UseSaleMoneyPreShare", "零售预收款连锁共享"},
                 {"cbx_SaleUsePreMOney", "零售会员使用预收付款"},
                 {"cbx_SaleUseAlonePass", "零售会员单独使用消费密码"},
                 {"cbx_RentUsePreMOney", "租书会员使用预收款"},
                 {"cbx_dis_m", "使用图书进货折扣计算库存实洋"},
                 {"cbx_otherfee", "零售找赊负值自动存为其它费用"},
                 {"cbx_SaleUseRound", "零售应收金额分值自动四舍五入"},
                 {"cbx_RentMoneyCal", "租书租金参与结算"},
                 {"cbx_SaleDiscOnDisc", "零售会员使用折上折"},
                 {"cbx_MoneyPfDtl_Cal", "毛利成本计算使用详细记录"}});
    // Hidden but still created, so a lookup by object name finds it.
    page.check("cbx_SaleRoundOtherFee", QStringLiteral("零售四舍五入差额计入其它费用"))->hide();
    page.newRow();
    // The pattern limits the characters, not the form: "1.2.3" matches it too, which is why
    // Btn_DiscountClick still runs checkNumbers.
    setDigitsFilter(page.edit("Et_SaleDiscount", QStringLiteral("零售统一默认折扣："), 10),
                    QStringLiteral("[0-9.]*"));
    setDigitsFilter(page.edit("Et_DayRent", QStringLiteral("租书每天每本租金[非A类会员]："), 10, 2),
                    QStringLiteral("[0-9.]*"));
    setDigitsFilter(page.edit("Et_RentCalDays", QStringLiteral("租书计算基本天数："), 6),
                    QStringLiteral("[0-9]*"));
    setDigitsFilter(page.edit("Et_RentLibNo", QStringLiteral("租书使用指定仓号："), 6, 2),
                    QStringLiteral("[0-9]*"));
    page.combo("cb_SalePreMoneyType", QStringLiteral("预收款不足时"),
               {QStringLiteral("追加再扣"), QStringLiteral("差额另付")}, false);
    page.newRow();

    DBGrid1 = new QTableView(page.body);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGD_ItemList = new QTableView(page.body);
    DBGD_ItemList->setObjectName(QStringLiteral("DBGD_ItemList"));
    for (QTableView* grid : {DBGrid1, DBGD_ItemList}) {
        grid->setMinimumHeight(200);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    }
    page.grid->addWidget(DBGrid1, page.row, 0, 1, 2);
    page.grid->addWidget(DBGD_ItemList, page.row++, 2, 1, 2);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(
        ui::NewButton(page.body, Btn_ItemSave, "Btn_ItemSave", QStringLiteral("保存"), true));
    listButtons->addWidget(
        ui::NewButton(page.body, Btn_ItemDelete, "Btn_ItemDelete", QStringLiteral("删除"), true));
    page.grid->addLayout(listButtons, page.row++, 2, 1, 2);
    page.okButton(Btn_Discount, "Btn_Discount");

    TQ_ItemSel.setSql(
        QStringLiteral("select * from wq_prn_dict where name='CONF_PRCDISCOUNT' order by seq_no"));
    db::UpdateSql switchSql;
    // Only item_len is written back. The row is found by its old name and seq_no, and there is no
    // insert or delete statement because the set of switches is not edited here.
    switchSql.modifySql = QStringLiteral(
        "update wq_prn_dict set item_len = :item_len where name=:old_name and seq_no=:old_seq_no");
    TQ_ItemSel.setUpdateSql(switchSql);
    TQ_ItemSel.AfterScroll = [this](db::Dataset&) { TQ_ItemSelAfterScroll(); };
    itemSelModel_ = new db::DatasetModel(&TQ_ItemSel, DBGrid1);
    itemSelModel_->setVisibleFields({QStringLiteral("item_name"), QStringLiteral("item_len")});
    itemSelModel_->setCaption(QStringLiteral("item_name"), QStringLiteral("类别选项"));
    itemSelModel_->setCaption(QStringLiteral("item_len"), QStringLiteral("是否使用"));
    itemSelModel_->bindView(DBGrid1);
    DBGrid1->setItemDelegateForColumn(0, new NoEditDelegate(DBGrid1));
    DBGrid1->setItemDelegateForColumn(1, new SwitchDelegate(DBGrid1));

    TQ_ItemList.setSql(QStringLiteral("select * from wq_busclass where id=:list_id order by name"));
    TQ_ItemList.OnNewRecord = [this](db::Dataset& d) { d.setValue(QStringLiteral("id"), currentList_); };
    TQ_ItemList.BeforePost = [this](db::Dataset& d) {
        const QString name = d.asString(QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            throw db::DbError(QStringLiteral("名称不能为空"));
        if (name.size() > 30)
            throw db::DbError(QStringLiteral("名称太长，最多30个字"));
        if (d.isNull(QStringLiteral("taxrate")))
            throw db::DbError(QStringLiteral("数值不能为空"));
        const double value = d.value(QStringLiteral("taxrate")).toDouble();
        if (ParamListBounded(currentList_) && (value < 0 || value > 1))
            throw db::DbError(QStringLiteral("数值必须在0到1之间"));
    };
    itemListModel_ = new db::DatasetModel(&TQ_ItemList, DBGD_ItemList);
    itemListModel_->setVisibleFields({QStringLiteral("name"), QStringLiteral("taxrate")});
    itemListModel_->bindView(DBGD_ItemList);
    DBGD_ItemList->setItemDelegateForColumn(1, new ListValueDelegate(DBGD_ItemList));
    // Only created here; openItemList puts it on the name column for lists with fixed names. The
    // grid is its parent and deletes it, as setting a delegate does not transfer ownership.
    nameLocked_ = new NoEditDelegate(DBGD_ItemList);
    DBGD_ItemList->installEventFilter(this);

    auto* otherFee = control<QCheckBox>("cbx_otherfee");
    auto* round = control<QCheckBox>("cbx_SaleUseRound");
    // At most one of the two boxes stays ticked, though both may be off. clicked is emitted for
    // the user's action and not for setChecked, so clearing the partner does not call back, and
    // loading values from code does not trigger this either.
    ui::connectGuarded(otherFee, &QCheckBox::clicked, round, [round](bool on) {
        if (on)
            round->setChecked(false);
    });
    ui::connectGuarded(round, &QCheckBox::clicked, otherFee, [otherFee](bool on) {
        if (on)
            otherFee->setChecked(false);
    });
    ui::connectGuarded(Btn_Discount, &QPushButton::clicked, this, guarded([this] { saveTab(TabSheet4); }));
    ui::connectGuarded(Btn_ItemSave, &QPushButton::clicked, this, guarded([this] { Btn_ItemSaveClick(); }));
    ui::connectGuarded(Btn_ItemDelete, &QPushButton::clicked, this,
                       guarded([this] { Btn_ItemDeleteClick(); }));
}

// TQ_ItemSel is opened only after EnsurePriceParamItems, so the query sees the rows as that call
// leaves them. The closing call loads the right grid without relying on open() to fire
// AfterScroll.
void TUserForm::TabSheet4Show() {
    LoadKeys(DiscountKeys());
    TQ_ItemSel.close();
    EnsurePriceParamItems();
    TQ_ItemSel.open();
    DBGrid1->resizeColumnsToContents();
    TQ_ItemSelAfterScroll();
}

// Switches the right grid to another list. List 2 gets insert, update and delete; list 7 gets only
// an update of taxrate, a locked name column and a disabled delete button. currentList_ is set
// first because the dataset hooks depend on it, and the list is filled before the query runs so
// that new default rows appear at once.
void TUserForm::openItemList(int listId) {
    currentList_ = listId;
    TQ_ItemList.close();
    FillParamListIfEmpty(listId);
    TQ_ItemList.setParam(QStringLiteral("list_id"), listId);
    db::UpdateSql sql;
    const bool fixedNames = listId == 7 || listId == 15; // they follow the pay modes of the dictionary
    if (!fixedNames) {
        sql.insertSql =
            QStringLiteral("insert into wq_busclass(id,name,taxrate) values(:list_id,:name,:taxrate)");
        sql.deleteSql = QStringLiteral("delete from wq_busclass where id=:list_id and name=:old_name");
        // Matching on the old name makes renaming possible: changing A to B in list 2 sets name to
        // B where id is 2 and name is A.
        sql.modifySql = QStringLiteral(
            "update wq_busclass set name=:name,taxrate=:taxrate where id=:list_id and name=:old_name");
    } else {
        sql.modifySql =
            QStringLiteral("update wq_busclass set taxrate=:taxrate where id=:list_id and name=:old_name");
    }
    TQ_ItemList.setUpdateSql(sql);
    TQ_ItemList.open();

    static const QHash<int, std::pair<const char*, const char*>> captions{
        {1, {"营业类别", "税率"}},  {2, {"自定类别", "折扣"}},  {3, {"额度", "折扣"}},
        {4, {"自定类别", "是否"}},  {5, {"自定类别", "是否"}},  {7, {"支付方式", "是否"}},
        {8, {"额度", "折扣"}},      {9, {"自定类别", "是否"}},  {10, {"营业类别", "是否"}},
        {12, {"单价", "租金"}},     {14, {"自定类别", "是否"}}, {15, {"支付方式", "是否"}},
        {16, {"自定类别", "折扣"}}, {17, {"客户类别", "题头"}}};
    // Numbers without an entry, such as 6 or 11, get the neutral pair of captions.
    const auto caption = captions.value(listId, {"名称", "数值"});
    itemListModel_->setCaption(QStringLiteral("name"), QString::fromUtf8(caption.first));
    itemListModel_->setCaption(QStringLiteral("taxrate"), QString::fromUtf8(caption.second));
    // The cast is valid only while column 1 holds the ListValueDelegate installed by
    // buildDiscountTab; replace both together.
    static_cast<ListValueDelegate*>(DBGD_ItemList->itemDelegateForColumn(1))->bounded =
        ParamListBounded(listId);
    Btn_ItemDelete->setEnabled(listId != 1 && !fixedNames);
    // Passing nullptr removes the lock left by a previous list, so the grid's general delegate
    // edits names again.
    DBGD_ItemList->setItemDelegateForColumn(0, fixedNames ? nameLocked_ : nullptr);
    DBGD_ItemList->resizeColumnsToContents();
}

// With a closed or empty TQ_ItemSel there is no seq_no to follow, so the right grid is left as it
// is.
void TUserForm::TQ_ItemSelAfterScroll() {
    if (!TQ_ItemSel.isOpen() || TQ_ItemSel.isEmpty())
        return;
    openItemList(TQ_ItemSel.asInteger(QStringLiteral("seq_no")));
}

// A row still being edited is posted first, otherwise its values would miss the update. If
// BeforePost throws, nothing is applied.
void TUserForm::Btn_ItemSaveClick() {
    if (!may(Action::ItemSave))
        return;
    if (TQ_ItemList.state() != db::Dataset::State::Browse)
        TQ_ItemList.post();
    core::ApplyUpdatesInTrans(TQ_ItemList);
}

// Tests the button's state as well, so a call that does not come from the button also respects the
// lists whose rows must stay.
void TUserForm::Btn_ItemDeleteClick() {
    if (!Btn_ItemDelete->isEnabled() || !TQ_ItemList.isOpen() || TQ_ItemList.isEmpty())
        return;
    TQ_ItemList.remove();
}

// Returns false when a right or an input check refuses, before anything is posted or written.
bool TUserForm::Btn_DiscountClick() {
    if (!may(Action::Discount))
        return false;
    if (!checkNumbers(DiscountKeys()))
        return false;
    auto* saleDiscount = control<QLineEdit>("Et_SaleDiscount");
    // The dereference counts on checkNumbers having just refused text that is no number. An empty
    // box is allowed, 0.85 and 1 pass, 1.2 is refused.
    if (!saleDiscount->text().trimmed().isEmpty() && *ParseNumber(saleDiscount->text()) > 1)
        return refuse(QStringLiteral("零售默认折扣不能大于1"), saleDiscount);
    // Posting now puts the switch being edited among the updates, and the loop below then reads
    // its new value.
    if (TQ_ItemSel.state() != db::Dataset::State::Browse)
        TQ_ItemSel.post();
    const bool memberDiscount = control<QCheckBox>("cbx_MemberDiscount")->isChecked();
    SettingsWrite write;
    collect(DiscountKeys(), write);
    // The switch rows and the settings derived from them are written inside one commit, so they
    // stay in step. The lambda captures locals by reference and must therefore run before this
    // method returns.
    write.commit([&] {
        if (memberDiscount)
            NormaliseMemberDiscountsOnce();
        db::ApplyUpdatesInTransaction({&TQ_ItemSel});
        // Every switch's key follows its row, and every dictionary-based list is filled.
        for (int row = 0; row < TQ_ItemSel.recordCount(); ++row) {
            const int seqNo =
                TQ_ItemSel.valueAt(row, TQ_ItemSel.fieldIndex(QStringLiteral("seq_no"))).toInt();
            const QString field = TQ_ItemSel.valueAt(row, TQ_ItemSel.fieldIndex(QStringLiteral("field_name")))
                                      .toString()
                                      .trimmed();
            const QVariant value = TQ_ItemSel.valueAt(row, TQ_ItemSel.fieldIndex(QStringLiteral("item_len")));
            // For a row with seq_no 12 and item_len 1, "1" is stored under the key named in
            // field_name, then list 12 is filled if empty. A null item_len is stored as "0".
            core::SetConfigValue(field, QString::number(value.toInt()));
            FillParamListIfEmpty(seqNo);
        }
    });
    if (!TQ_ItemSel.isEmpty())
        TQ_ItemSel.last();
    // Called explicitly so that the list is reloaded even if the cursor was already on the last
    // row.
    TQ_ItemSelAfterScroll();
    return true;
}

} // namespace admin
