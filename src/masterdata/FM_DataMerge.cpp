/*
 * Builds a window with three tabs that fold one book, partner or publisher into another, and
 * carries each merge from input to final message. For books and partners, Enter in a number field
 * reaches eventFilter, which runs the lookup and stores the id found in a member, where 0 means
 * nothing chosen. The OK handlers work from those ids, while publishers are taken as typed names.
 * Each handler checks its input, announces the merge, asks, and calls the merge function under a
 * wait cursor. A merge that succeeds clears its fields, so the next one starts from new input.
 */
#include "masterdata/FM_DataMerge.h"

#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "masterdata/DataMerge.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>
#include <tuple>

namespace masterdata {

namespace {

// The line break of the notice before a book merge.
const QString kLineBreak = QStringLiteral("\n");

// Fixed notation with two decimals, so 12.5 shows as "12.50". This is for display only: the price
// check before a merge compares the unrounded doubles kept in replPrice_ and price_.
QString priceText(double price) {
    return QString::number(price, 'f', 2);
}

// The text can be selected with the mouse, so a title or ISBN can be copied out. The minimum width
// keeps the value columns from collapsing while the labels are still empty.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(160);
    return l;
}

// These buttons are left out of the constructor's event filter list. Enter on them therefore
// presses the button instead of moving the focus on.
QPushButton* okButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QStringLiteral("确定"), parent);
    b->setObjectName(QLatin1String(name));
    // Enter on the focused button presses it, as in a dialog.
    b->setAutoDefault(true);
    return b;
}

// The message of a merge that failed: the transaction was rolled back.
void showMergeFailure(const db::DbError& e) {
    ui::ShowError(QStringLiteral("合并没有完成，所有资料保持原样。\n") + e.text());
}

} // namespace

// The order of the steps matters. The page builders create the fields, so they run before the
// filter loop, which would otherwise call installEventFilter on null pointers. FormCreate comes
// last because it fills the partner combos and may lock a checkbox of the book page.
TFM_DataMerge::TFM_DataMerge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_DataMerge"));
    setWindowTitle(QStringLiteral("资料合并"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildBookPage(), QStringLiteral("书目"));
    PageControl1->addTab(buildClientPage(), QStringLiteral("客户/供应商"));
    PageControl1->addTab(buildPublishPage(), QStringLiteral("出版社"));

    Btn_Quit = new QPushButton(QStringLiteral("&O退出"), this);
    Btn_Quit->setObjectName(QStringLiteral("Btn_Quit"));
    Btn_Quit->setAutoDefault(true);
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context Escape closes the window when the focus is on it or on one of its
    // children, and leaves other windows of the program alone.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    ui::connectGuarded(esc, &QShortcut::activated, this, &QWidget::close);

    // Enter moves on (after the lookup an id field makes).
    for (QWidget* w : {static_cast<QWidget*>(Et_ReplBookID), static_cast<QWidget*>(Et_BooKID),
                       static_cast<QWidget*>(cbx_DelBookInfo), static_cast<QWidget*>(cbx_DispSellMemo),
                       static_cast<QWidget*>(cbx_OnlyQryDist), static_cast<QWidget*>(RB_Client),
                       static_cast<QWidget*>(RB_Provider), static_cast<QWidget*>(CT_ReplClient_ID),
                       static_cast<QWidget*>(CT_ReplClient_Name), static_cast<QWidget*>(CT_Client_ID),
                       static_cast<QWidget*>(CT_Client_Name), static_cast<QWidget*>(cbx_DelClient),
                       static_cast<QWidget*>(Et_ReplPublish), static_cast<QWidget*>(Et_Publish),
                       static_cast<QWidget*>(cbx_Publish)})
        w->installEventFilter(this);

    resize(660, 560);
    FormCreate();
}

TFM_DataMerge::~TFM_DataMerge() = default;

// ---------------------------------------------------------------------------------------------
// Pages

QWidget* TFM_DataMerge::buildBookPage() {
    // The window is only the first parent of the page; addTab moves it into the tab widget, which
    // owns it from then on.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TS_Book"));

    // Both books in one grid, so their captions and values line up; the title has a row of its
    // own, wrapped when long.
    auto* books = new QGroupBox(page);
    auto* g = new QGridLayout(books);
    int row = 0;
    // Adds the four grid rows of one book and stores the new widgets through the references to the
    // member pointers. It advances the shared row counter itself: the first call fills rows 0 to
    // 3, the spacer takes row 4 and the second call fills rows 5 to 8.
    auto book = [&](const QString& caption, QLineEdit*& edit, const char* editName, QLabel*& name,
                    const char* nameName, QLabel*& publish, const char* publishName, QLabel*& price,
                    const char* priceName, QLabel*& isbn, const char* isbnName) {
        edit = new QLineEdit(books);
        edit->setObjectName(QLatin1String(editName));
        edit->setMaxLength(20);
        edit->setMaximumWidth(160);
        name = valueLabel(books, nameName);
        name->setWordWrap(true);
        publish = valueLabel(books, publishName);
        price = valueLabel(books, priceName);
        isbn = valueLabel(books, isbnName);
        g->addWidget(new QLabel(caption, books), row, 0);
        g->addWidget(edit, row, 1);
        ++row;
        g->addWidget(new QLabel(QStringLiteral("书名："), books), row, 0);
        // The title spans columns 1 to 3, since the publisher and ISBN row below needs all four
        // columns.
        g->addWidget(name, row, 1, 1, 3);
        ++row;
        g->addWidget(new QLabel(QStringLiteral("出版社："), books), row, 0);
        g->addWidget(publish, row, 1);
        g->addWidget(new QLabel(QStringLiteral("ISBN："), books), row, 2);
        g->addWidget(isbn, row, 3);
        ++row;
        g->addWidget(new QLabel(QStringLiteral("单价："), books), row, 0);
        g->addWidget(price, row, 1);
        ++row;
    };
    book(QStringLiteral("被合并书目编号："), Et_ReplBookID, "Et_ReplBookID", lbl_ReplName, "lbl_ReplName",
         lbl_ReplPublish, "lbl_ReplPublish", lbl_ReplPrice, "lbl_ReplPrice", lbl_ReplIsbn, "lbl_ReplIsbn");
    // The post-increment gives the gap a row of its own; without it the second book would start in
    // the spacer row.
    g->setRowMinimumHeight(row++, 12);
    book(QStringLiteral("合并书目编号："), Et_BooKID, "Et_BooKID", lbl_Name, "lbl_Name", Lbl_Publish,
         "Lbl_Publish", lbl_Price, "lbl_Price", Lbl_Isbn, "Lbl_Isbn");
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(books);

    cbx_DelBookInfo = new QCheckBox(QStringLiteral("合并后删除被合并书目记录"), page);
    cbx_DelBookInfo->setObjectName(QStringLiteral("cbx_DelBookInfo"));
    // Deleting the merged record is the default. FormCreate ticks the box again and locks it when
    // there are several stores.
    cbx_DelBookInfo->setChecked(true);
    cbx_DispSellMemo = new QCheckBox(QStringLiteral("显示被合并书目的销售/分发明细"), page);
    cbx_DispSellMemo->setObjectName(QStringLiteral("cbx_DispSellMemo"));
    cbx_OnlyQryDist = new QCheckBox(QStringLiteral("仅查分发"), page);
    cbx_OnlyQryDist->setObjectName(QStringLiteral("cbx_OnlyQryDist"));
    Btn_BookInfo = okButton(page, "Btn_BookInfo");
    auto* options = new QHBoxLayout;
    options->addWidget(cbx_DelBookInfo);
    options->addWidget(cbx_DispSellMemo);
    options->addWidget(cbx_OnlyQryDist);
    options->addStretch();
    options->addWidget(Btn_BookInfo);
    layout->addLayout(options);

    TQ_DispSellMemo = new db::Dataset(this);
    TQ_DispSellMemo->setObjectName(QStringLiteral("TQ_DispSellMemo"));
    DBGrid1 = new QTableView(page);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model sits between the dataset and the grid, so opening or closing TQ_DispSellMemo is
    // all that showSellMemo and clearBooks need to do to fill or empty the list.
    auto* model = new db::DatasetModel(TQ_DispSellMemo, this);
    model->setReadOnly(true);
    // These names match the columns selected in showSellMemo. Fields and captions are paired by
    // position in the loop below, so both lists must keep the same length and order.
    const QStringList fields{QStringLiteral("NAME"), QStringLiteral("STS_TIME"), QStringLiteral("ORDER_NO"),
                             QStringLiteral("CTYPE"), QStringLiteral("BOOK_NUM")};
    const QStringList captions{QStringLiteral("单位名称"), QStringLiteral("下单日期"), QStringLiteral("单号"),
                               QStringLiteral("单类型"), QStringLiteral("数量")};
    model->setVisibleFields(fields);
    for (int i = 0; i < fields.size(); ++i)
        model->setCaption(fields[i], captions[i]);
    model->bindView(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The grid takes the focus by click only, which keeps it out of the Tab order and therefore
    // also out of the focusNextChild calls that Enter makes.
    DBGrid1->setFocusPolicy(Qt::ClickFocus);
    // Starts hidden to agree with cbx_DispSellMemo, which is created unticked;
    // cbx_DispSellMemoClick shows it.
    DBGrid1->hide();
    layout->addWidget(DBGrid1, 1);
    // Takes up the free height while the grid is hidden, so that the fields stay at the top of the
    // page.
    layout->addStretch();

    ui::connectGuarded(cbx_DispSellMemo, &QCheckBox::toggled, this, &TFM_DataMerge::cbx_DispSellMemoClick);
    // This option changes the SQL text, so the list is queried again, but only while it is on
    // show. Otherwise the new setting is picked up the next time showSellMemo runs.
    ui::connectGuarded(cbx_OnlyQryDist, &QCheckBox::toggled, this, [this] {
        if (cbx_DispSellMemo->isChecked())
            showSellMemo();
    });
    ui::connectGuarded(Btn_BookInfo, &QPushButton::clicked, this, &TFM_DataMerge::Btn_BookInfoClick);
    return page;
}

// The kind chosen at the top decides which partners both rows below look up. Each row pairs a
// number field with a combo of names, and both of them set the same id member.
QWidget* TFM_DataMerge::buildClientPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TS_Client"));
    auto* kind = new QGroupBox(page);
    kind->setObjectName(QStringLiteral("RG_ClientType"));
    RB_Client = new QRadioButton(QStringLiteral("客户"), kind);
    RB_Client->setObjectName(QStringLiteral("RB_Client"));
    RB_Provider = new QRadioButton(QStringLiteral("供应商"), kind);
    RB_Provider->setObjectName(QStringLiteral("RB_Provider"));
    // Agrees with Is_Ctype, which starts as "C". The signal connected below reports user clicks
    // only, so ticking the button in code does not run RG_ClientTypeClick.
    RB_Client->setChecked(true);
    auto* group = new QButtonGroup(kind);
    // The button ids arrive as Index in RG_ClientTypeClick, where 1 selects suppliers; they must
    // change together.
    group->addButton(RB_Client, 0);
    group->addButton(RB_Provider, 1);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(RB_Client);
    kindLayout->addWidget(RB_Provider);
    kindLayout->addStretch();
    ui::connectGuarded(group, &QButtonGroup::idClicked, this, &TFM_DataMerge::RG_ClientTypeClick);

    // Creates one number and name pair through the references to the member pointers and returns
    // its row layout, which the form layout then takes over.
    auto partner = [&](QLineEdit*& id, const char* idName, QComboBox*& combo, const char* comboName) {
        id = new QLineEdit(page);
        id->setObjectName(QLatin1String(idName));
        id->setMaxLength(30);
        id->setMaximumWidth(120);
        combo = new QComboBox(page);
        combo->setObjectName(QLatin1String(comboName));
        combo->setMinimumWidth(300);
        // Sizes the combo by its minimum contents length rather than its longest entry, so a long
        // partner name does not widen the window.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        auto* row = new QHBoxLayout;
        row->addWidget(id);
        row->addWidget(combo, 1);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("被合并单位编号："),
                 partner(CT_ReplClient_ID, "CT_ReplClient_ID", CT_ReplClient_Name, "CT_ReplClient_Name"));
    form->addRow(QStringLiteral("合并单位编号："),
                 partner(CT_Client_ID, "CT_Client_ID", CT_Client_Name, "CT_Client_Name"));

    cbx_DelClient = new QCheckBox(QStringLiteral("合并后删除被合并单位记录"), page);
    cbx_DelClient->setObjectName(QStringLiteral("cbx_DelClient"));
    cbx_DelClient->setChecked(true);
    Btn_Client = okButton(page, "Btn_Client");
    auto* options = new QHBoxLayout;
    options->addWidget(cbx_DelClient);
    options->addStretch();
    options->addWidget(Btn_Client);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(kind);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addStretch();

    // The activated signal is sent when the user picks an entry, even the current one, and not
    // when code fills or clears the combo. Refilling in fillClientCombos therefore cannot change
    // the partner ids by this path.
    ui::connectGuarded(CT_ReplClient_Name, &QComboBox::activated, this,
                       &TFM_DataMerge::CT_ReplClient_NameChange);
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, &TFM_DataMerge::CT_Client_NameChange);
    ui::connectGuarded(Btn_Client, &QPushButton::clicked, this, &TFM_DataMerge::Btn_ClientClick);
    return page;
}

QWidget* TFM_DataMerge::buildPublishPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TS_Publish"));
    // Stores the new field through the reference and also returns it, so that it can be created
    // inside the addRow call.
    auto edit = [&](QLineEdit*& e, const char* name) {
        e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        // Books keep at most 20 characters of a publisher's name.
        e->setMaxLength(20);
        e->setMaximumWidth(260);
        return e;
    };
    auto* form = new QFormLayout;
    // Publishers have no number or lookup here; the merge works on the two names as typed.
    form->addRow(QStringLiteral("被合并出版社："), edit(Et_ReplPublish, "Et_ReplPublish"));
    form->addRow(QStringLiteral("合并出版社："), edit(Et_Publish, "Et_Publish"));
    cbx_Publish = new QCheckBox(QStringLiteral("同时修改版号版别资料"), page);
    cbx_Publish->setObjectName(QStringLiteral("cbx_Publish"));
    cbx_Publish->setChecked(true);
    Btn_ReplPublish = okButton(page, "Btn_ReplPublish");
    auto* options = new QHBoxLayout;
    options->addWidget(cbx_Publish);
    options->addStretch();
    options->addWidget(Btn_ReplPublish);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addStretch();
    ui::connectGuarded(Btn_ReplPublish, &QPushButton::clicked, this, &TFM_DataMerge::Btn_ReplPublishClick);
    return page;
}

// Sets the starting state once all pages exist. Is_Ctype has to be set before fillClientCombos,
// which reads it to decide which partners to list.
void TFM_DataMerge::FormCreate() {
    Ii_ReplClientID = Ii_ClientID = Ii_ReplBookID = Ii_BookID = 0;
    Is_Ctype = QStringLiteral("C");
    fillClientCombos();
    // With several stores the merged book always goes: its stock and lines have left it in
    // every store the merge reaches.
    if (core::G().Gi_StoreCnt > 1) {
        cbx_DelBookInfo->setChecked(true);
        // Disabled as well as ticked, so the user cannot turn it off. clearBooks leaves this
        // checkbox alone, and the lock therefore lasts as long as the window.
        cbx_DelBookInfo->setEnabled(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Books

void TFM_DataMerge::Et_ReplBookIDKeyPress() {
    // Looks the number up in the current store. The id and price are kept beside the labels
    // because Btn_BookInfoClick merges by id and compares prices as numbers.
    const std::optional<MergeBookInfo> book = FindMergeBook(core::G().Gs_StoreNo, Et_ReplBookID->text());
    if (!book) {
        lbl_ReplName->clear();
        lbl_ReplPublish->clear();
        lbl_ReplPrice->clear();
        lbl_ReplIsbn->clear();
        // A failed lookup must also drop the book found earlier. With the id at 0
        // Btn_BookInfoClick refuses to go on, so a merge cannot use a book whose details are no
        // longer shown.
        Ii_ReplBookID = 0;
        replPrice_ = 0;
        TQ_DispSellMemo->close();
        ui::ShowMessage(QStringLiteral("没有此书目编号对应书目"));
        // The focus stays in the field with the text selected, so the next number typed replaces
        // the refused one.
        Et_ReplBookID->selectAll();
        return;
    }
    lbl_ReplName->setText(book->name);
    lbl_ReplPublish->setText(book->publish);
    lbl_ReplPrice->setText(priceText(book->price));
    lbl_ReplIsbn->setText(book->isbn);
    Ii_ReplBookID = book->id;
    replPrice_ = book->price;
    // The list belongs to the merged book, so it follows a new choice at once. Ii_ReplBookID has
    // to be set before this call, because showSellMemo reads it.
    if (cbx_DispSellMemo->isChecked())
        showSellMemo();
    Et_BooKID->setFocus();
}

// Works like Et_ReplBookIDKeyPress for the kept book, but leaves the sales list alone, since that
// shows lines of the merged book only.
void TFM_DataMerge::Et_BooKIDKeyPress() {
    const std::optional<MergeBookInfo> book = FindMergeBook(core::G().Gs_StoreNo, Et_BooKID->text());
    if (!book) {
        lbl_Name->clear();
        Lbl_Publish->clear();
        lbl_Price->clear();
        Lbl_Isbn->clear();
        // As for the merged book, 0 marks the choice as missing and blocks the merge until a
        // lookup succeeds.
        Ii_BookID = 0;
        price_ = 0;
        ui::ShowMessage(QStringLiteral("没有此书目编号对应书目"));
        Et_BooKID->selectAll();
        return;
    }
    lbl_Name->setText(book->name);
    Lbl_Publish->setText(book->publish);
    lbl_Price->setText(priceText(book->price));
    Lbl_Isbn->setText(book->isbn);
    Ii_BookID = book->id;
    price_ = book->price;
    focusNextChild();
}

// Queries the sale and distribution lines of the merged book in the current store, newest first.
// The old result is closed before the id is checked, so with no book chosen the grid ends up empty
// instead of showing the previous book's lines.
void TFM_DataMerge::showSellMemo() {
    TQ_DispSellMemo->close();
    if (Ii_ReplBookID == 0)
        return;
    // The inner join matches store and client id, so a line without a matching partner row does
    // not appear. The optional type condition is a fixed text, while the store and book go in as
    // parameters.
    TQ_DispSellMemo->setSql(
        QStringLiteral(
            "select a.name,b.sts_time,b.order_no,b.ctype,b.book_num from wq_client a ,wq_sellmemo b "
            "where a.store_no=b.store_no and a.id=b.client_id  and a.store_no=:store_no and "
            "b.book_id=:book_id") +
        (cbx_OnlyQryDist->isChecked() ? QStringLiteral(" and b.ctype='D'") : QString()) +
        QStringLiteral(" order by b.sts_time desc,b.ctype"));
    TQ_DispSellMemo->setParam(QStringLiteral("store_no"), core::G().Gs_StoreNo);
    TQ_DispSellMemo->setParam(QStringLiteral("book_id"), Ii_ReplBookID);
    ui::WaitCursor wait;
    TQ_DispSellMemo->open();
    // Has to follow open, since the widths are taken from the rows just loaded.
    DBGrid1->resizeColumnsToContents();
}

// Ticking the box loads the list afresh, because Et_ReplBookIDKeyPress does not query while it is
// hidden. Unticking only hides the grid.
void TFM_DataMerge::cbx_DispSellMemoClick() {
    DBGrid1->setVisible(cbx_DispSellMemo->isChecked());
    if (cbx_DispSellMemo->isChecked())
        showSellMemo();
}

// Resets ids, prices, fields, labels and list together. The merged book may have been deleted by
// then, so its id must not survive into another merge; pressing OK again then asks for books.
void TFM_DataMerge::clearBooks() {
    Ii_ReplBookID = Ii_BookID = 0;
    replPrice_ = price_ = 0;
    for (QLineEdit* e : {Et_ReplBookID, Et_BooKID})
        e->clear();
    for (QLabel* l : {lbl_ReplName, lbl_ReplPublish, lbl_ReplPrice, lbl_ReplIsbn, lbl_Name, Lbl_Publish,
                      lbl_Price, Lbl_Isbn})
        l->clear();
    TQ_DispSellMemo->close();
}

// The checks run from cheap to final: both books chosen, not the same one, equal prices, the right
// to delete books, and then the user's consent. Nothing is written before MergeBooks, so each
// early return leaves the data as it was.
void TFM_DataMerge::Btn_BookInfoClick() {
    const core::RunState& g = core::G();
    const QString calUseStoreNo =
        core::GetConfigValue(QStringLiteral("CAL_MONEYPFUSESTORENO"), QStringLiteral("0"));
    if (Ii_ReplBookID == 0 || Ii_BookID == 0) {
        ui::ShowMessage(QStringLiteral("请选择书目"));
        (Ii_ReplBookID == 0 ? Et_ReplBookID : Et_BooKID)->setFocus();
        return;
    }
    if (Ii_ReplBookID == Ii_BookID) {
        ui::ShowMessage(QStringLiteral("合并书目和被合并书目不能一样"));
        Et_BooKID->setFocus();
        return;
    }
    // qFuzzyCompare works with a relative tolerance and is unsuitable when one value is 0, so both
    // prices are shifted by 1. Two prices of 0 compare as 1 and 1 and pass; 25.00 and 25.50
    // compare as 26 and 26.5 and stop the merge.
    if (!qFuzzyCompare(1.0 + replPrice_, 1.0 + price_)) {
        ui::ShowMessage(QStringLiteral("注意,单价不一样,不能合并"));
        return;
    }
    // The right is asked for whether or not cbx_DelBookInfo is ticked, so a merge that keeps the
    // old record needs it too.
    if (!core::HasRight(g.Gs_StoreNo, QStringLiteral("BOOKINFO_DELE"), false)) {
        ui::ShowMessage(QStringLiteral("没有删除书目的权限!"));
        return;
    }
    // Names both titles first, so the user can see the direction of the merge before the question
    // that follows.
    ui::ShowMessage(QStringLiteral("注意!将把") + kLineBreak + QStringLiteral("【") + lbl_ReplName->text() +
                    QStringLiteral("】") + kLineBreak + QStringLiteral("合并到") + kLineBreak +
                    QStringLiteral("【") + lbl_Name->text() + QStringLiteral("】"));
    if (!ui::AskYesNo(QStringLiteral("注意!将把单据明细[单价不会修改]中对应资料修改及库存合并，继续吗？")))
        return;

    BookMergeRequest request;
    request.StoreNo = g.Gs_StoreNo;
    request.ReplBookId = Ii_ReplBookID;
    request.BookId = Ii_BookID;
    request.DeleteMerged = cbx_DelBookInfo->isChecked();
    // The scope depends on the store count, the book id setting and the configuration value read
    // above, and is decided before the request is sent.
    request.CurrentStoreOnly = MergeInCurrentStoreOnly(g.Gi_StoreCnt, g.MULTIBOOKIDTYPE, calUseStoreNo);
    // Queuing is for merges that reach beyond this store. With three stores it is true unless
    // CurrentStoreOnly is set; with one store it is false either way.
    request.QueueForStores = g.Gi_StoreCnt > 1 && !request.CurrentStoreOnly;
    // There are three outcomes: a database error is reported in the handler, false means the book
    // was not found, and true means done. The first two return with the fields still filled, so
    // the user can correct them or try again.
    bool merged = false;
    try {
        ui::WaitCursor wait;
        merged = MergeBooks(request);
    } catch (const db::DbError& e) {
        showMergeFailure(e);
        return;
    }
    if (!merged) {
        ui::ShowMessage(QStringLiteral("没有此书目编号对应书目"));
        return;
    }
    ui::ShowMessage(QStringLiteral("执行完毕!"));
    clearBooks();
    Et_ReplBookID->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Partners

void TFM_DataMerge::fillClientCombos() {
    // Both combos are emptied first, so names of the previous kind cannot remain. Unless
    // ORDERALLCLIENT is "1" they are not filled here, and a partner is then found through its
    // number.
    CT_ReplClient_Name->clear();
    CT_Client_Name->clear();
    if (core::G().ORDERALLCLIENT != u"1")
        return;
    core::FillClientCombo(CT_ReplClient_Name, Is_Ctype, core::G().Gs_StoreNo);
    core::FillClientCombo(CT_Client_Name, Is_Ctype, core::G().Gs_StoreNo);
}

// Drops both ids along with the texts, so that Btn_ClientClick cannot go on with a partner that is
// no longer shown, and then rebuilds the name lists for the current kind.
void TFM_DataMerge::clearClients() {
    Ii_ReplClientID = Ii_ClientID = 0;
    CT_ReplClient_ID->clear();
    CT_Client_ID->clear();
    fillClientCombos();
}

void TFM_DataMerge::RG_ClientTypeClick(int Index) {
    // The kind must change before clearClients, which refills the combos by Is_Ctype. Partners
    // chosen under the other kind are dropped, as a merge takes two of the same kind.
    Is_Ctype = Index == 1 ? QStringLiteral("P") : QStringLiteral("C");
    clearClients();
}

void TFM_DataMerge::CT_ReplClient_IDKeyPress() {
    // LookUpClient also returns true for an empty box, so the id is tested as well; the focus
    // moves on only when a partner was really found.
    if (LookUpClient(CT_ReplClient_ID, CT_ReplClient_Name, Ii_ReplClientID) && Ii_ReplClientID > 0)
        CT_Client_ID->setFocus();
}

void TFM_DataMerge::CT_Client_IDKeyPress() {
    if (LookUpClient(CT_Client_ID, CT_Client_Name, Ii_ClientID) && Ii_ClientID > 0)
        cbx_DelClient->setFocus();
}

bool TFM_DataMerge::LookUpClient(QLineEdit* code, QComboBox* names, int& id) {
    const QString typed = code->text().trimmed();
    // Marks the text as looked up, whatever the result. Btn_ClientClick uses this flag to tell a
    // number typed since the last lookup from one already handled; typing sets it again.
    code->setModified(false);
    id = core::FindClient(typed, names, Is_Ctype, core::G().Gs_StoreNo, nullptr);
    // An empty box counts as accepted, not refused. The callers then deal with the missing partner
    // themselves, through their own test of the id.
    return id > 0 || typed.isEmpty();
}

namespace {
// Turns the exception for an entry without a usable id into 0, the value the rest of the window
// reads as no partner chosen.
int comboId(QComboBox* combo, QLineEdit* edit) {
    try {
        return core::GetComboItemId(combo, edit);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}
} // namespace

void TFM_DataMerge::CT_ReplClient_NameChange() {
    // A choice from the list replaces the id directly, without LookUpClient. The number field is
    // passed along with the combo so both stay tied to one partner.
    Ii_ReplClientID = comboId(CT_ReplClient_Name, CT_ReplClient_ID);
}

void TFM_DataMerge::CT_Client_NameChange() {
    Ii_ClientID = comboId(CT_Client_Name, CT_Client_ID);
}

// Checks the right to modify the chosen kind, settles typed numbers, then requires two different
// partners of that kind and the user's consent before MergePartners runs.
void TFM_DataMerge::Btn_ClientClick() {
    const core::RunState& g = core::G();
    const bool supplier = Is_Ctype == u"P";
    if (!core::HasRight(g.Gs_StoreNo,
                        supplier ? QStringLiteral("PROVIDER_MODI") : QStringLiteral("CLIENT_MODI"), false)) {
        ui::ShowMessage(QStringLiteral("没有修改客户或供应商的权限!"));
        return;
    }
    // A number typed over a partner found, without Enter, is looked up as Enter would: the merge
    // never takes a partner its box no longer names.
    for (auto [code, names, id] : {std::tuple{CT_ReplClient_ID, CT_ReplClient_Name, &Ii_ReplClientID},
                                   std::tuple{CT_Client_ID, CT_Client_Name, &Ii_ClientID}})
        if (code->isModified() && !LookUpClient(code, names, *id)) {
            // The number was refused, so the merge stops here with the cursor in the box to
            // correct.
            code->setFocus();
            return;
        }
    // Catches boxes left empty, which pass the loop above because LookUpClient does not treat them
    // as refused.
    if (Ii_ReplClientID == 0 || Ii_ClientID == 0) {
        ui::ShowMessage(QStringLiteral("请选择单位"));
        (Ii_ReplClientID == 0 ? CT_ReplClient_ID : CT_Client_ID)->setFocus();
        return;
    }
    if (Ii_ReplClientID == Ii_ClientID) {
        ui::ShowMessage(QStringLiteral("合并单位和被合并单位不能一样"));
        CT_Client_ID->setFocus();
        return;
    }
    // A partner of another kind (chosen through a list of all partners) stays out of the merge.
    const QString kindName = supplier ? QStringLiteral("供应商") : QStringLiteral("客户");
    // Both partners are tested, since either one may have come from the wider list.
    if (!PartnerHasKind(g.Gs_StoreNo, Ii_ReplClientID, Is_Ctype) ||
        !PartnerHasKind(g.Gs_StoreNo, Ii_ClientID, Is_Ctype)) {
        ui::ShowMessage(QStringLiteral("只能合并同一类的单位：所选单位不是") + kindName +
                        QStringLiteral("。"));
        return;
    }
    ui::ShowMessage(QStringLiteral("注意!将把【") + CT_ReplClient_Name->currentText() +
                    QStringLiteral("】 合并到【") + CT_Client_Name->currentText() + QStringLiteral("】"));
    if (!ui::AskYesNo(QStringLiteral("注意!将把单位/单据中对应资料修改，继续吗？")))
        return;

    PartnerMergeRequest request;
    request.StoreNo = g.Gs_StoreNo;
    request.CType = Is_Ctype;
    request.ReplClientId = Ii_ReplClientID;
    request.ClientId = Ii_ClientID;
    request.DeleteMerged = cbx_DelClient->isChecked();
    bool merged = false;
    try {
        ui::WaitCursor wait;
        merged = MergePartners(request);
    } catch (const db::DbError& e) {
        showMergeFailure(e);
        return;
    }
    // A false result gets the same message as the check of the kinds above, and the choices stay
    // in place.
    if (!merged) {
        ui::ShowMessage(QStringLiteral("只能合并同一类的单位：所选单位不是") + kindName +
                        QStringLiteral("。"));
        return;
    }
    ui::ShowMessage(QStringLiteral("执行完毕!"));
    // Refills the combos too, so the lists no longer rest on the partners as they were before the
    // merge.
    clearClients();
    CT_ReplClient_ID->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Publishers

void TFM_DataMerge::Btn_ReplPublishClick() {
    // Trimming comes before both checks: a name of blanks counts as empty, and " ABC" and "ABC"
    // count as the same publisher. The trimmed names are also what the merge receives.
    const QString repl = Et_ReplPublish->text().trimmed();
    const QString kept = Et_Publish->text().trimmed();
    if (repl.isEmpty() || kept.isEmpty()) {
        ui::ShowMessage(QStringLiteral("出版社不能为空"));
        (repl.isEmpty() ? Et_ReplPublish : Et_Publish)->setFocus();
        return;
    }
    // The comparison is exact and case-sensitive, so two spellings that differ only in case can be
    // merged into one.
    if (repl == kept) {
        ui::ShowMessage(QStringLiteral("合并资料和被合并资料不能一样"));
        Et_Publish->setFocus();
        return;
    }
    ui::ShowMessage(QStringLiteral("注意!将把【") + repl + QStringLiteral("】 合并到【") + kept +
                    QStringLiteral("】"));
    if (!ui::AskYesNo(QStringLiteral("注意!将把所有书目/单据明细中对应出版社修改，继续吗？")))
        return;
    try {
        ui::WaitCursor wait;
        // Returns no result to test, so a call that does not throw is reported as done. The tick
        // decides whether the publisher code records are changed as well.
        MergePublishers(repl, kept, cbx_Publish->isChecked());
    } catch (const db::DbError& e) {
        showMergeFailure(e);
        return;
    }
    ui::ShowMessage(QStringLiteral("执行完毕!"));
    Et_ReplPublish->clear();
    Et_Publish->clear();
    Et_ReplPublish->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TFM_DataMerge::eventFilter(QObject* watched, QEvent* event) {
    // Gives plain Enter its meaning in the fields registered by the constructor. Other events, and
    // Enter with a modifier, go on to the base class untouched.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    // The four number fields run their lookup, which moves the focus itself and can hold it back
    // after a failure. The other registered widgets simply pass it to the next one.
    if (watched == Et_ReplBookID)
        Et_ReplBookIDKeyPress();
    else if (watched == Et_BooKID)
        Et_BooKIDKeyPress();
    else if (watched == CT_ReplClient_ID)
        CT_ReplClient_IDKeyPress();
    else if (watched == CT_Client_ID)
        CT_Client_IDKeyPress();
    else
        focusNextChild();
    // The key is used up here, so the field does not act on the same Enter a second time.
    return true;
}

} // namespace masterdata
