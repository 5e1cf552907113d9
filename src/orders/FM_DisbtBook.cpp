// The distribution window: layout, opening, receiver lists, defaults and closing. Allotting,
// editing and generation are in FM_DisbtBookLines.cpp.
#include "orders/FM_DisbtBook.h"

#include "core/BookCodes.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DatasetModel.h"
#include "orders/BookInForm.h"
#include "orders/OrderFormParts.h"
#include "orders/SellLinesModel.h"
#include "ui/CellEdits.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace orders {

namespace {

// Sorts by customer name, then by the time of the order line. It serves three times: as the
// setting's default in FormCreate, as the fallback in buildReceivers for a sort text that is not
// recognised, and as the order behind a click on the 名称 title. The aliases a and b are those of
// kReceiverSelect, and the text has to pass IsKnownOrderBy itself.
const QString kDefaultOrderBy = QStringLiteral("b.name,a.sts_time");

// Columns of the customer-order list a click on a title may sort by.
const QStringList kReceiverColumns{
    QStringLiteral("client_name"), QStringLiteral("book_num"), QStringLiteral("book_name"),
    QStringLiteral("price"),       QStringLiteral("sts_time"), QStringLiteral("publish"),
    QStringLiteral("isbn"),        QStringLiteral("discount"), QStringLiteral("seq_no"),
    QStringLiteral("order_no"),    QStringLiteral("lib_no"),   QStringLiteral("remark"),
    QStringLiteral("add_mesg")};

// The text stops inside its where clause, so buildReceivers can append further conditions, each
// beginning with " and ". Alias a is the order line and b the customer; the sort texts and the
// search columns rely on both letters. The customer is joined on store and id together, and
// because the join is an inner one, an order line whose customer has no card in that store is not
// listed.
const QString kReceiverSelect = QStringLiteral(
    "select b.name client_name,a.tempnumber,a.originnumber,a.sts_time,a.publish,a.price,a.order_no,a.lib_no,"
    "a.pack,a.in_mode,a.seq_no,a.book_id,a.isbn,a.book_name,a.money_m,a.exch_rate,a.lib_position,a.remark,"
    "a.add_mesg,a.resp_no,a.money_s,a.book_num,a.discount,a.store_no,a.sts,a.trans_flag,a.client_id,a.ctype "
    " from wq_sellmemo a,wq_client b where a.store_no=b.store_no and a.client_id=b.id "
    " and a.store_no=:store_no and a.ctype='Y' ");

// Only the columns of a grid's fixed list are editable; a price among them follows the order lines'
// one rule.
class EditableColumnsModel : public SellLinesModel {
public:
    // Keeps no rows of its own: the model works on the dataset passed in, which has to outlive it.
    // An empty list of editable fields makes the whole grid read-only, as with baoModel_.
    EditableColumnsModel(db::Dataset* d, QStringList editable, QObject* parent)
        : SellLinesModel(d, parent), editable_(std::move(editable)) {}
    // Only takes the editable flag away and never grants it, so a cell that SellLinesModel already
    // refuses stays refused even when its field is listed. A column without a field, or a model
    // without a dataset, is read-only. Field names are compared without regard to case, so the
    // lists match however the database spells the column names.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = SellLinesModel::flags(index);
        const int field = fieldOfColumn(index.column());
        if (field < 0 || !dataset() || !editable_.contains(dataset()->fieldName(field), Qt::CaseInsensitive))
            f &= ~Qt::ItemIsEditable;
        return f;
    }

private:
    QStringList editable_;
};

// Selection is by single cell, not by row, because the keyboard work moves from one 数量 cell to the
// next. The object name is the same as the member's name.
QTableView* makeGrid(QWidget* parent, const char* name) {
    auto* g = new QTableView(parent);
    g->setObjectName(QLatin1String(name));
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(false);
    return g;
}

// One list sets both the title texts and the set of fields shown, so a field left out of cols is
// not visible though it stays in the dataset. Field names are plain Latin-1, while the titles are
// Chinese literals and need the UTF-8 conversion.
void captions(db::DatasetModel* m, const QList<std::pair<const char*, const char*>>& cols) {
    QStringList fields;
    for (const auto& [f, c] : cols) {
        fields << QLatin1String(f);
        m->setCaption(QLatin1String(f), QString::fromUtf8(c));
    }
    m->setVisibleFields(fields);
}

} // namespace

// The window is a child of the purchase window, which destroys it in the end, yet Qt::Window gives
// it a frame of its own. WA_DeleteOnClose means that closing destroys the object, so a pointer
// held elsewhere dangles afterwards unless it is guarded. The three steps depend on their order:
// the handlers need the controls, and FormCreate fills the controls and opens datasets whose
// handlers should already be in place.
TFM_DisbtBook::TFM_DisbtBook(TBookInForm* owner) : QWidget(owner, Qt::Window), owner_(owner) {
    setObjectName(QStringLiteral("FM_DisbtBook"));
    setWindowTitle(QStringLiteral("分发窗口"));
    setAttribute(Qt::WA_DeleteOnClose);
    // TQ_BookInfo only points at the purchase window's own dataset. Moving or posting through it
    // therefore acts on the line the purchase window shows, and without an owner it is not set
    // here.
    if (owner_)
        TQ_BookInfo = &owner_->TQ_BookInInfo;
    buildControls();
    connectHandlers();
    FormCreate();
}

TFM_DisbtBook::~TFM_DisbtBook() = default;

// Creates every control, then the four grids with their models. The models are bound to datasets
// that are still closed at this point; FormCreate opens two of them, and the receiver and order
// lists are opened when buildReceivers runs.
void TFM_DisbtBook::buildControls() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(3);

    // The book and the number to distribute.
    auto* book = new QGridLayout;
    // Takes the member pointer by reference, so the same call creates the box and stores it in the
    // member. These boxes show the book's card as SetEditValue reads it and are not typed into.
    auto readOnly = [this](QLineEdit*& e, const char* name, int minWidth) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setMinimumWidth(minWidth);
    };
    readOnly(Et_BookName, "Et_BookName", 220);
    readOnly(Et_Isbn, "Et_Isbn", 120);
    readOnly(Et_Price, "Et_Price", 60);
    readOnly(Et_Publish, "Et_Publish", 120);
    Et_Number = new QLineEdit(this);
    Et_Number->setObjectName(QStringLiteral("Et_Number"));
    Et_Number->setMaximumWidth(70);
    Et_Number->setValidator(nullptr);
    // The label is also the storage of the number still to be distributed: NoDistNum reads it back
    // with toInt. Its text must stay a bare number, since a unit or a separator would make it read
    // as 0.
    lbl_NoDistNum = new QLabel(QStringLiteral("0"), this);
    lbl_NoDistNum->setObjectName(QStringLiteral("lbl_NoDistNum"));
    Lbl_Pack = new QLabel(QStringLiteral("0包0册"), this);
    Lbl_Pack->setObjectName(QStringLiteral("Lbl_Pack"));
    // BookSum reads the total back from this text, so it too must hold nothing but digits.
    ST_Book_Sum = new QLabel(QStringLiteral("0"), this);
    ST_Book_Sum->setObjectName(QStringLiteral("ST_Book_Sum"));
    Lb_Price = new QLabel(QStringLiteral("单价:"), this);
    book->addWidget(new QLabel(QStringLiteral("书名:"), this), 0, 0);
    book->addWidget(Et_BookName, 0, 1, 1, 3);
    book->addWidget(new QLabel(QStringLiteral("ISBN:"), this), 0, 4);
    book->addWidget(Et_Isbn, 0, 5);
    book->addWidget(Lb_Price, 0, 6);
    book->addWidget(Et_Price, 0, 7);
    book->addWidget(new QLabel(QStringLiteral("出版社:"), this), 0, 8);
    book->addWidget(Et_Publish, 0, 9);
    book->addWidget(new QLabel(QStringLiteral("分发数:"), this), 1, 0);
    book->addWidget(Et_Number, 1, 1);
    book->addWidget(new QLabel(QStringLiteral("待分数:"), this), 1, 2);
    book->addWidget(lbl_NoDistNum, 1, 3);
    book->addWidget(new QLabel(QStringLiteral("合计:"), this), 1, 4);
    book->addWidget(ST_Book_Sum, 1, 5);
    book->addWidget(Lbl_Pack, 1, 6, 1, 2);
    top->addLayout(book);

    // Receiver choice and the query.
    auto* choice = new QHBoxLayout;
    cb_DistType = new QComboBox(this);
    cb_DistType->setObjectName(QStringLiteral("cb_DistType"));
    // These texts are keys as well as labels. distType returns the chosen text, buildReceivers and
    // setReceiverColumns compare it with literals, and Btn_SetDefaultClick stores it as a setting.
    // Changing one here without the comparisons would drop that choice into the general customer
    // branch.
    cb_DistType->addItems({QStringLiteral("收订客户"), QStringLiteral("全部客户"), QStringLiteral("会员客户"),
                           QStringLiteral("分店客户")});
    auto box = [this](QCheckBox*& c, const char* name, const QString& text) {
        c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
    };
    box(cbx_DistType, "cbx_DistType", QStringLiteral("存成批销单"));
    box(cbx_SelRemark, "cbx_SelRemark", QStringLiteral("备注"));
    box(cbx_SelAddMesg, "cbx_SelAddMesg", QStringLiteral("其它"));
    box(cbx_SelOtherInfo, "cbx_SelOtherInfo", QStringLiteral("购销"));
    box(cbx_SelDiscount, "cbx_SelDiscount", QStringLiteral("折扣"));
    box(cbx_DispAllOrder, "cbx_DispAllOrder", QStringLiteral("显示全部状态收订记录"));
    box(cbx_DirectBack, "cbx_DirectBack", QStringLiteral("立即返回"));
    box(cbx_BaoOrder, "cbx_BaoOrder", QStringLiteral("修改报订单"));
    // Starts hidden because it applies to 分店客户 alone; setReceiverColumns shows or hides it each
    // time the receiver type is chosen.
    cbx_SelDiscount->setVisible(false);
    choice->addWidget(new QLabel(QStringLiteral("分发对象:"), this));
    choice->addWidget(cb_DistType);
    for (QCheckBox* c : {cbx_DistType, cbx_SelRemark, cbx_SelAddMesg, cbx_SelOtherInfo, cbx_SelDiscount,
                         cbx_DispAllOrder, cbx_DirectBack, cbx_BaoOrder})
        choice->addWidget(c);
    choice->addStretch();
    top->addLayout(choice);

    auto* query = new QHBoxLayout;
    cbQryType = new QComboBox(this);
    cbQryType->setObjectName(QStringLiteral("cbQryType"));
    // buildReceivers reads this choice by its text and only for 收订客户. For the other receiver types
    // the field to search comes from a prefix typed in the text box.
    cbQryType->addItems({QStringLiteral("书名"), QStringLiteral("客户名称"), QStringLiteral("书目编号"),
                         QStringLiteral("地区"), QStringLiteral("城市")});
    Et_QryBookName = new QLineEdit(this);
    Et_QryBookName->setObjectName(QStringLiteral("Et_QryBookName"));
    Et_QryIsbn = new QLineEdit(this);
    Et_QryIsbn->setObjectName(QStringLiteral("Et_QryIsbn"));
    Et_QryIsbn->setMaximumWidth(130);
    ui::SetScannerBox(this, Et_QryIsbn);
    FromDateCheck = new QCheckBox(QStringLiteral("起始日期:"), this);
    FromDateCheck->setObjectName(QStringLiteral("FromDateCheck"));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker1->setCalendarPopup(true);
    cb_SendMode = new QComboBox(this);
    cb_SendMode->setObjectName(QStringLiteral("cb_SendMode"));
    query->addWidget(cbQryType);
    query->addWidget(Et_QryBookName, 1);
    query->addWidget(new QLabel(QStringLiteral("ISBN:"), this));
    query->addWidget(Et_QryIsbn);
    query->addWidget(FromDateCheck);
    query->addWidget(DateTimePicker1);
    query->addWidget(new QLabel(QStringLiteral("发货方式:"), this));
    query->addWidget(cb_SendMode);
    top->addLayout(query);

    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Without this, Enter in a dialog-like window could press a button. Enter has its own
        // meaning here: next receiver, query or next box.
        b->setAutoDefault(false);
    };
    button(Btn_Recive, "Btn_Recive", QStringLiteral("&S选->"));
    button(Button1, "Button1", QStringLiteral("<-&A撤"));
    button(Btn_NextRec, "Btn_NextRec", QStringLiteral("&N下条"));
    button(Btn_beforeRec, "Btn_beforeRec", QStringLiteral("&P上条"));
    button(Btn_Query, "Btn_Query", QStringLiteral("&Q检索"));
    button(Button3, "Button3", QStringLiteral("不选收订"));
    button(Btn_SelBao, "Btn_SelBao", QStringLiteral("&D选择报订"));
    button(Button4, "Button4", QStringLiteral("不选报订记录"));
    button(Button2, "Button2", QStringLiteral("&B删除修改报订记录"));
    button(Btn_UptBookInfo, "Btn_UptBookInfo", QStringLiteral("&U修改图书资料"));
    button(Btn_Print, "Btn_Print", QStringLiteral("打印"));
    button(Btn_SetDefault, "Btn_SetDefault", QStringLiteral("默认"));
    button(Btn_Save, "Btn_Save", QStringLiteral("&C生成分发单"));
    button(btn_Quit, "btn_Quit", QStringLiteral("关闭"));

    // Receivers on the left, allotted lines on the right, the buttons between them.
    DBGrid1 = makeGrid(this, "DBGrid1");
    DBGrid2 = makeGrid(this, "DBGrid2");
    DBGrid3 = makeGrid(this, "DBGrid3");
    DBGrid4 = makeGrid(this, "DBGrid4");
    auto group = [this](const QString& title, QTableView* grid) {
        auto* g = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(grid);
        return g;
    };
    auto* upper = new QHBoxLayout;
    upper->addWidget(group(QStringLiteral("分发对象"), DBGrid1), 3);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {Btn_Recive, Button1, Btn_NextRec, Btn_beforeRec, Btn_Query, Button3})
        middle->addWidget(b);
    middle->addStretch();
    upper->addLayout(middle);
    upper->addWidget(group(QStringLiteral("已分记录"), DBGrid2), 3);
    top->addLayout(upper, 3);

    auto* lower = new QHBoxLayout;
    lower->addWidget(group(QStringLiteral("报订记录"), DBGrid3), 3);
    auto* middle2 = new QVBoxLayout;
    for (QPushButton* b : {Btn_SelBao, Button4, Button2})
        middle2->addWidget(b);
    middle2->addStretch();
    lower->addLayout(middle2);
    lower->addWidget(group(QStringLiteral("修改报订记录"), DBGrid4), 3);
    top->addLayout(lower, 2);

    auto* bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton* b : {Btn_UptBookInfo, Btn_Print, Btn_SetDefault, Btn_Save, btn_Quit})
        bar->addWidget(b);
    top->addLayout(bar);

    // No titles are set for the receiver grid here, because its columns depend on the receiver
    // type; setReceiverColumns sets them once a list has been opened.
    libModel_ = new EditableColumnsModel(&TQ_Lib,
                                         {QStringLiteral("book_num"), QStringLiteral("discount"),
                                          QStringLiteral("remark"), QStringLiteral("add_mesg")},
                                         this);
    // Enter in a receiver's cell first writes what was typed; a figure the cell refuses stays
    // being typed and is no allotment.
    DBGrid1->setItemDelegate(new OrderLinesDelegate(DBGrid1, [this] { ReceiverEnter(); }));
    libModel_->bindView(DBGrid1);
    allotModel_ = new EditableColumnsModel(&TQ_BookSInfo,
                                           {QStringLiteral("book_num"), QStringLiteral("discount"),
                                            QStringLiteral("lib_no"), QStringLiteral("pack_num"),
                                            QStringLiteral("pack"), QStringLiteral("add_mesg"),
                                            QStringLiteral("remark")},
                                           this);
    captions(allotModel_, {{"client_name", "客户名称"},
                           {"book_name", "书名"},
                           {"book_num", "数量"},
                           {"publish", "出版社"},
                           {"price", "单价"},
                           {"discount", "折扣"},
                           {"lib_no", "仓号"},
                           {"pack_num", "册/包"},
                           {"pack", "包+册"},
                           {"add_mesg", "其它信息"},
                           {"remark", "备注"}});
    allotModel_->bindView(DBGrid2);
    // Only 到数 can be edited. It is a second copy of the ordered number, so the figure typed over
    // it leaves 订数 beside it unchanged.
    orderModel_ = new EditableColumnsModel(&TQ_OrderList, {QStringLiteral("order_num")}, this);
    captions(orderModel_, {{"client_name", "供应商名称"},
                           {"book_num", "订数"},
                           {"order_num", "到数"},
                           {"sts_time", "报订日期"},
                           {"order_no", "单号"},
                           {"book_name", "书名"},
                           {"isbn", "ISBN"},
                           {"publish", "出版社"},
                           {"price", "单价"},
                           {"seq_no", "单序号"},
                           {"lib_no", "仓号"}});
    orderModel_->bindView(DBGrid3);
    // The empty list makes the reductions read-only in the grid; rows come and go through the
    // buttons instead.
    baoModel_ = new EditableColumnsModel(&TQ_BaoList, {}, this);
    captions(baoModel_, {{"client_name", "供应商名称"},
                         {"book_name", "书名"},
                         {"book_num", "数量"},
                         {"publish", "出版社"},
                         {"order_no", "单号"},
                         {"sts_time", "下单日期"},
                         {"isbn", "ISBN"},
                         {"price", "单价"},
                         {"seq_no", "单序号"}});
    baoModel_->bindView(DBGrid4);
    resize(1000, 680);
}

// Connects the buttons and the dataset events, and installs this window as key filter on two grids
// and five boxes. A box added to the window gets the Enter handling of eventFilter only if it is
// added to the list at the end.
void TFM_DisbtBook::connectHandlers() {
    ui::connectGuarded(Btn_Recive, &QPushButton::clicked, this, [this] { Btn_ReciveClick(); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ui::connectGuarded(Btn_NextRec, &QPushButton::clicked, this, [this] { Btn_NextRecClick(); });
    ui::connectGuarded(Btn_beforeRec, &QPushButton::clicked, this, [this] { Btn_beforeRecClick(); });
    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this, [this] { Btn_QueryClick(); });
    ui::connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    ui::connectGuarded(Btn_SelBao, &QPushButton::clicked, this, [this] { Btn_SelBaoClick(); });
    ui::connectGuarded(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    ui::connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ui::connectGuarded(Btn_UptBookInfo, &QPushButton::clicked, this, [this] { Btn_UptBookInfoClick(); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this, [this] { Btn_PrintClick(); });
    ui::connectGuarded(Btn_SetDefault, &QPushButton::clicked, this, [this] { Btn_SetDefaultClick(); });
    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, [this] { Btn_SaveClick(); });
    ui::connectGuarded(btn_Quit, &QPushButton::clicked, this, [this] { btn_QuitClick(); });
    // The activated signal comes only from a choice the user makes. Setting the index in
    // FormCreate therefore runs no query, which matters because no book or store has been handed
    // over by then.
    ui::connectGuarded(cb_DistType, &QComboBox::activated, this, [this](int) { cb_DistTypeClick(); });
    ui::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this](int column) { ReceiverTitleClick(column); });
    // The purchase orders below follow the receiver on the current row, so every move in the list
    // can cost a query. Code that walks through TQ_Lib by changing the current row triggers it
    // too, which is why CalcTotals reads with valueAt and moves only when it has to write.
    TQ_Lib.AfterScroll = [this](db::Dataset&) { loadOrderList(); };
    TQ_BookSInfo.BeforePost = [this](db::Dataset&) { allottedBeforePost(); };
    TQ_BookSInfo.AfterPost = [this](db::Dataset&) { allottedAfterPost(); };
    TQ_BookSInfo.OnFieldChange = [this](db::Dataset&, int field) { allottedFieldChanged(field); };
    for (QWidget* w :
         {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(DBGrid2), static_cast<QWidget*>(Et_BookName),
          static_cast<QWidget*>(Et_Isbn), static_cast<QWidget*>(Et_Publish),
          static_cast<QWidget*>(Et_QryBookName), static_cast<QWidget*>(Et_QryIsbn)})
        w->installEventFilter(this);
}

// Loads the saved defaults under the same keys that Btn_SetDefaultClick writes, so a key changed
// in one place has to be changed in the other. It then opens the allotted lines and the
// reductions, but no receiver list: that needs the book and store which OpenFromPurchase supplies.
void TFM_DisbtBook::FormCreate() {
    const core::RunState& g = core::G();
    Is_Cal = QStringLiteral("0");
    Is_OrderFName = core::GetConfigValue(QStringLiteral("DIST_ORDERBYNAME"), kDefaultOrderBy);
    const QString type = core::GetConfigValue(QStringLiteral("DIST_CLIENTTYPE"), QStringLiteral("收订客户"));
    // A stored type that is no longer among the items gives -1 from findText; the first item,
    // 收订客户, is taken then, so that distType does not return an empty text.
    const int t = cb_DistType->findText(type.trimmed());
    cb_DistType->setCurrentIndex(t < 0 ? 0 : t);
    cbx_DistType->setChecked(core::GetConfigFlag(QStringLiteral("DIST_SAVETYPE"), QStringLiteral("0")));
    cbx_SelRemark->setChecked(core::GetConfigFlag(QStringLiteral("DIST_SELREMARK"), QStringLiteral("1")));
    cbx_SelAddMesg->setChecked(core::GetConfigFlag(QStringLiteral("DIST_SELADDMESG"), QStringLiteral("0")));
    cbx_SelOtherInfo->setChecked(
        core::GetConfigFlag(QStringLiteral("DIST_SELOTHERINFO"), QStringLiteral("1")));
    cbx_SelDiscount->setChecked(core::GetConfigFlag(QStringLiteral("DIST_SELDISCOUNT"), QStringLiteral("0")));
    cbx_DispAllOrder->setChecked(
        core::GetConfigFlag(QStringLiteral("DIST_DISPALLORDER"), QStringLiteral("0")));
    FromDateCheck->setChecked(core::GetConfigFlag(QStringLiteral("DIST_FROMDATECHECK"), QStringLiteral("1")));
    OperatorChanged();
    // The query starts 90 days back, and only while FromDateCheck is ticked. This date is not
    // among the saved defaults, so each new window counts from the current day.
    DateTimePicker1->setDate(QDate::currentDate().addDays(-90));
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    if (g.BUSI_TYPE != u"图书")
        Lb_Price->setText(QStringLiteral("售价:"));
    openAllotted();
    openReductions();
}

// Only enables or disables; the ticks stay as they were loaded. An operator with the SYSTEM_SET
// right can change all three boxes. One without it can still change cbx_DistType unless
// DISTCRESELLLOCK is "1", but not the remark or discount boxes.
void TFM_DisbtBook::OperatorChanged() {
    const bool systemSet = core::HasRight(core::G().Gs_StoreNo, QStringLiteral("SYSTEM_SET"), false);
    cbx_DistType->setEnabled(
        systemSet || core::GetConfigValue(QStringLiteral("DISTCRESELLLOCK"), QStringLiteral("0")) != u"1");
    cbx_SelRemark->setEnabled(systemSet);
    cbx_SelDiscount->setEnabled(systemSet);
}

QString DistAllottedLinesSql() {
    // dist_id ties a line to the purchase-order reduction added with it; y_num is the
    // customer-order line's outstanding quantity as read, y_book_id the title that line orders
    // (another than the line's own only when the clerk allowed it). None is ever written.
    return core::sql::NoRows(QStringLiteral(
        "select a.tempnumber,a.originnumber,a.order_no,a.lib_no,a.pack,a.pack_num,a.seq_no,a.book_id,a.isbn,"
        "a.price,a.exch_rate,a.lib_position,a.publish,a.in_mode,a.remark,a.add_mesg,a.resp_no,a.book_name,"
        "a.money_m,a.money_s,a.book_num,a.discount,a.store_no,a.sts,a.sts_time,a.trans_flag,a.client_id,"
        "a.ctype,b.name client_name,cast(0 as integer) y_num,cast(0 as integer) y_book_id,"
        "cast(0 as integer) dist_id from wq_sellmemo a,"
        "wq_client b where a.store_no=b.store_no and a.client_id=b.id"));
}

// The columns come from DistAllottedLinesSql, and the dataset is meant to begin without rows:
// HasPending takes any row in it for an allotment that is not yet saved. Calling this again
// discards the rows collected so far.
void TFM_DisbtBook::openAllotted() {
    TQ_BookSInfo.close();
    TQ_BookSInfo.setSql(DistAllottedLinesSql());
    TQ_BookSInfo.open();
}

// Gives the reductions the same start as the allotted lines; x_num repeats the ordered number next
// to book_num, so one can change while the other keeps the figure that was read.
void TFM_DisbtBook::openReductions() {
    // dist_id ties a reduction to the allotment it lowers the purchase order for; chosen marks one
    // the clerk chose himself, which outlives taking that allotment back. Neither is written.
    TQ_BaoList.close();
    TQ_BaoList.setSql(core::sql::NoRows(QStringLiteral(
        "select b.name client_name,a.book_name,a.book_num,a.publish,a.order_no,a.sts_time,a.isbn,a.price,"
        "a.seq_no,a.store_no,a.book_id,a.book_num x_num,cast(0 as integer) dist_id,"
        "cast(0 as integer) chosen from wq_loadmemo a,"
        "wq_client b where a.store_no=b.store_no and a.client_id=b.id")));
    TQ_BaoList.open();
}

// Entry point from the purchase window. The order matters: the store is set before SetEditValue
// looks the book up in it, SetEditValue sets i_BookID before the receivers are filtered by it, and
// the old book query is cleared before cb_DistTypeClick builds the list, or the new book would be
// shown under the previous book's search. Without an owner it does nothing.
void TFM_DisbtBook::OpenFromPurchase() {
    if (!owner_)
        return;
    // While the purchase window is converting, purchase orders cannot be reduced from here: the
    // tick is cleared, and both it and the choosing button are disabled.
    if (owner_->Converting()) {
        cbx_BaoOrder->setChecked(false);
        cbx_BaoOrder->setEnabled(false);
        Btn_SelBao->setEnabled(false);
    } else {
        cbx_BaoOrder->setChecked(true);
    }
    // A purchase line still being edited is posted first, so that SetEditValue reads the number
    // just typed.
    if (TQ_BookInfo && TQ_BookInfo->state() != db::Dataset::State::Browse)
        TQ_BookInfo->post();
    SetStoreNo(owner_->Is_StoreNO);
    forgetBookQuery();
    SetEditValue();
    cbx_DirectBack->setChecked(owner_->cbx_DirectDist->isChecked());
    cb_DistTypeClick();
    showNormal();
    raise();
    activateWindow();
    DBGrid1->setFocus();
}

// Takes the number from the current purchase line but the title, ISBN, publisher and price from
// the book's card in the current store. Nothing happens when the purchase window has no line.
void TFM_DisbtBook::SetEditValue() {
    if (!TQ_BookInfo || !TQ_BookInfo->isOpen() || TQ_BookInfo->isEmpty())
        return;
    // During a conversion the number to distribute is the line's tempnumber, otherwise its
    // book_num. It fills both 分发数 and 待分数, since nothing has been allotted at this point: a line
    // of 50 shows 50 and 50.
    const int number = owner_ && owner_->Converting() ? TQ_BookInfo->asInteger(QStringLiteral("tempnumber"))
                                                      : TQ_BookInfo->asInteger(QStringLiteral("book_num"));
    Et_Number->setText(QString::number(number));
    lbl_NoDistNum->setText(QString::number(number));
    const int id = TQ_BookInfo->asInteger(QStringLiteral("book_id"));
    db::Query q = core::MainDb().exec(
        QStringLiteral(
            "select id,name,isbn,publish,price,in_price from wq_bookinfo where store_no=:s and id=:id"),
        {{QStringLiteral("s"), Is_StoreNo}, {QStringLiteral("id"), id}});
    if (!q.next()) {
        ui::ShowMessage(QStringLiteral("书目编号:") + QString::number(id) + QStringLiteral(",此书已被删除!"));
        return;
    }
    i_BookID = q.value(0).toInt();
    Et_BookName->setText(q.value(1).toString().trimmed());
    Et_Isbn->setText(q.value(2).toString().trimmed());
    Et_Publish->setText(q.value(3).toString().trimmed());
    Et_Price->setText(QString::number(q.value(4).toDouble(), 'f', 2));
}

// Answers false for a text that yields no ISBN form, and also while no book is set. Otherwise it
// looks up every card with one of the forms and compares ids.
bool TFM_DisbtBook::IsBookCode(const QString& code) const {
    // The book's code may be stored as another form of the same ISBN than the scanner sends: the
    // question is which book the code finds, not whether the texts look alike.
    const QStringList forms = core::IsbnForms(code);
    if (forms.isEmpty() || i_BookID == 0)
        return false;
    // With ids shared by all stores a card filed under another store is the same book, as the
    // purchase window's scan finds it.
    core::SqlCondition sql;
    // The statement grows with the number of forms, and each form is bound under its own name. Two
    // forms give "isbn in (:code0,:code1)" with the parameters code0 and code1. The list cannot be
    // empty here because of the check above.
    sql += QStringLiteral("select id from wq_bookinfo where ");
    if (core::G().MULTIBOOKIDTYPE.trimmed() == u"0") {
        sql += QStringLiteral("store_no=:store_no and ");
        sql.params.insert(QStringLiteral("store_no"), Is_StoreNo);
    }
    sql += QStringLiteral("isbn in (");
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const QString name = QStringLiteral("code%1").arg(i);
        sql += (i ? QStringLiteral(",:") : QStringLiteral(":")) + name;
        sql.params.insert(name, forms[i]);
    }
    sql += QStringLiteral(")");
    db::Query q = core::MainDb().exec(sql.text, sql.params);
    // Several cards may carry the same ISBN, so all the rows found are tried and one with the
    // current book's id is enough.
    while (q.next())
        if (q.value(0).toInt() == i_BookID)
            return true;
    return false;
}

// An empty result means that there is nothing to ask. Only 收订客户 rows carry a title of their own,
// and they can differ from the current book because a search by book name or ISBN is not limited
// to it. The row is passed in and read with valueAt, so the current row does not move.
QString TFM_DisbtBook::AnotherTitleQuestion(int row) const {
    if (shownType_ != u"收订客户" || row < 0 || row >= TQ_Lib.recordCount())
        return {};
    const auto at = [&](const char* f) { return TQ_Lib.valueAt(row, TQ_Lib.fieldIndex(QLatin1String(f))); };
    if (at("book_id").toInt() == i_BookID)
        return {};
    // The two titles go into one arg call, which replaces %3 and %4 in a single pass. With
    // separate calls, a title that itself contains "%4" would be filled in by the next one.
    return QStringLiteral("收订单 %1 第 %2 条是《%3》，把《%4》分给它吗？")
        .arg(at("order_no").toString().trimmed())
        .arg(at("seq_no").toInt())
        .arg(at("book_name").toString().trimmed(), Et_BookName->text().trimmed());
}

// Clears what was asked about the previous book. Text starting with "1*" or "2*" is kept, because
// buildReceivers reads it as a customer name or a province, which still applies when the book
// changes.
void TFM_DisbtBook::forgetBookQuery() {
    Et_QryIsbn->clear();
    const QString q = Et_QryBookName->text();
    if (!q.startsWith(QStringLiteral("1*")) && !q.startsWith(QStringLiteral("2*")))
        Et_QryBookName->clear();
}

QString TFM_DisbtBook::distType() const {
    return cb_DistType->currentText().trimmed();
}

bool TFM_DisbtBook::IsKnownOrderBy(const QString& orderBy) {
    // Built once, at the first call, from the columns a title click can sort by, so a column added
    // to that list is accepted here as well. The customer name is the exception: it belongs to
    // table b and is entered as b.name.
    static const QSet<QString> known = [] {
        QSet<QString> s{QStringLiteral("b.name")};
        for (const QString& c : kReceiverColumns)
            if (c != u"client_name")
                s.insert(QStringLiteral("a.") + c);
        return s;
    }();
    const QStringList parts = orderBy.split(u',');
    if (orderBy.trimmed().isEmpty())
        return false;
    for (const QString& part : parts) {
        const QStringList words = part.trimmed().toLower().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2 || !known.contains(words[0]))
            return false;
        if (words.size() == 2 && words[1] != u"asc" && words[1] != u"desc")
            return false;
    }
    return true;
}

// The list is built first, because the titles and the column widths set afterwards refer to the
// fields and rows of the newly opened dataset.
void TFM_DisbtBook::cb_DistTypeClick() {
    buildReceivers(false);
    setReceiverColumns();
}

void TFM_DisbtBook::Btn_QueryClick() {
    buildReceivers(true);
}

// Builds the receiver list for the chosen type and opens it. 收订客户 gives one row per customer-order
// line, so a customer can appear several times; the other types give one row per customer with a
// quantity of 0 to fill in. fromQuery tells the query button from a choice of type or a sort, and
// only the customer types look at it. Figures typed into the previous list are gone afterwards.
void TFM_DisbtBook::buildReceivers(bool fromQuery) {
    const core::RunState& g = core::G();
    ui::WaitCursor wait;
    const QString type = distType();
    const QString text = Et_QryBookName->text().trimmed();
    core::SqlCondition sql;
    sql.params.insert(QStringLiteral("store_no"), Is_StoreNo);
    if (type == u"收订客户") {
        const QString book = QStringLiteral(" and a.book_id=:book_id");
        const QString status = QStringLiteral(" and (a.sts ='0' or a.sts='1')");
        // Lines of every status are listed when the clerk ticks cbx_DispAllOrder, or when
        // USESPECTELLMSG is anything but "0". Otherwise only status 0 and 1 are.
        const bool statusFilter = g.USESPECTELLMSG.trimmed() == u"0" && !cbx_DispAllOrder->isChecked();
        sql += kReceiverSelect;
        // With both search boxes empty the list is limited to the book being distributed. A search
        // by ISBN or book name lifts that limit, so lines of other titles can turn up;
        // AnotherTitleQuestion exists for them.
        if (text.isEmpty() && Et_QryIsbn->text().trimmed().isEmpty())
            sql += book;
        sql += QStringLiteral(" and a.book_num<>0");
        if (statusFilter)
            sql += status;
        if (!text.isEmpty()) {
            const QString kind = cbQryType->currentText();
            QString column = QStringLiteral("a.book_name");
            if (kind == u"客户名称")
                column = QStringLiteral("b.name");
            else if (kind == u"地区")
                column = QStringLiteral("b.province");
            else if (kind == u"城市")
                column = QStringLiteral("b.city");
            const bool byBook = column == u"a.book_name";
            // A customer name, region or city says nothing about the book, so the limit to the
            // current book is put back for these searches.
            if (!byBook)
                sql += book;
            sql += QStringLiteral(" and (") +
                   core::BuildMultiLike(text, QStringLiteral(" "), column,
                                        byBook ? QStringLiteral("0") : QStringLiteral("1")) +
                   QStringLiteral(")");
            if (byBook && statusFilter)
                sql += status;
        }
        if (!Et_QryIsbn->text().trimmed().isEmpty()) {
            // The typed text may stand anywhere in the stored code, so the last few digits are
            // enough to find a line.
            sql += QStringLiteral(" and a.isbn like :isbn");
            sql.params.insert(QStringLiteral("isbn"), u'%' + Et_QryIsbn->text().trimmed() + u'%');
        }
        if (FromDateCheck->isChecked()) {
            sql += QStringLiteral(" and a.sts_time>=:from_date");
            sql.params.insert(QStringLiteral("from_date"), core::PeriodStart(DateTimePicker1->date()));
        }
        // Checked at each build and not just when the setting is loaded, because the text goes
        // straight into the statement. The default also replaces the member, so
        // Btn_SetDefaultClick would then save the default and not the refused text.
        if (!IsKnownOrderBy(Is_OrderFName))
            Is_OrderFName = kDefaultOrderBy;
        sql += QStringLiteral(" order by ") + Is_OrderFName;
        sql.params.insert(QStringLiteral("book_id"), i_BookID);
    } else if (type == u"分店客户") {
        // The conditions on stock number and book stand in the join and not in the where clause. A
        // branch without a stock row for this book therefore still appears, with an empty 库存; in
        // the where clause they would remove it. The branch's member_no is matched with the store
        // number of the stock row.
        sql += QStringLiteral(
            "select a.name client_name,a.id client_id,a.id-a.id book_num,a.id discount,b.lib "
            " from wq_client a left join wq_libup b on a.member_no=b.store_no and b.book_id=:book_id "
            " and b.lib_no=1 where a.store_no=:store_no and (a.ctype='U' or a.cclass='分店') order by a.id");
        sql.params.insert(QStringLiteral("book_id"), i_BookID);
    } else {
        // id-id yields an integer 0 under the name book_num, so every customer starts with no
        // copies and the grid has a numeric field to edit. These rows have no book_id, which is
        // why loadOrderList tests for the field before reading it.
        sql +=
            QStringLiteral("select name client_name,id client_id,id-id book_num,id discount from wq_client "
                           "where store_no=:store_no and ");
        if (type == u"会员客户")
            sql += fromQuery ? QStringLiteral("id<>1 and (member_no<>'' or ctype='U')")
                             : QStringLiteral("id<>1 and ((ctype='C' and member_no<>'') or ctype='U')");
        else
            sql += QStringLiteral("id<>1 and (ctype='C' or ctype='U')");
        bool filtered = false;
        // The first two characters choose the column: "1*" the customer name, "2*" the province,
        // "3*" the city. "2*" followed by two words separated by a space searches the province for
        // those words. Text without such a prefix, or a prefix with nothing after it, filters
        // nothing.
        if (type == u"全部客户" || type == u"会员客户") {
            QString column;
            if (text.startsWith(QStringLiteral("1*")))
                column = QStringLiteral("name");
            else if (text.startsWith(QStringLiteral("2*")))
                column = QStringLiteral("province");
            else if (text.startsWith(QStringLiteral("3*")))
                column = QStringLiteral("city");
            const QString words = text.mid(2).trimmed();
            if (!column.isEmpty() && !words.isEmpty()) {
                sql += QStringLiteral(" and (") +
                       core::BuildMultiLike(words, QStringLiteral(" "), column, QStringLiteral("1")) +
                       QStringLiteral(")");
                filtered = true;
            }
        }
        if (!fromQuery || type != u"全部客户" || filtered)
            sql += QStringLiteral(" order by name");
    }
    TQ_Lib.close();
    TQ_Lib.setSql(sql.text);
    TQ_Lib.setParams(sql.params);
    // Set before opening, so that figures posted in the list are held in the dataset and not sent
    // to the customers' order lines at once. CalcTotals posts here on every Enter.
    TQ_Lib.setCachedUpdates(true);
    TQ_Lib.open();
    // Remembers which type the rows belong to, for the methods that read them later; the combo box
    // only says what is selected now. It is set after the open, so the order list is closed and
    // loaded again below, in case a scroll during the open filled it under the former type.
    shownType_ = type;
    TQ_OrderList.close();
    loadOrderList();
    CalcTotals();
}

// The name and the quantity are shown for every type. The order-line fields exist only in the 收订客户
// query and the stock only in the 分店客户 query, so the extra columns must match what buildReceivers
// selects for the type.
void TFM_DisbtBook::setReceiverColumns() {
    const QString type = distType();
    QList<std::pair<const char*, const char*>> cols{{"client_name", "名称"}, {"book_num", "数量"}};
    if (type == u"收订客户")
        cols << std::pair{"book_name", "书名"} << std::pair{"price", "单价"}
             << std::pair{"sts_time", "收订日期"} << std::pair{"publish", "出版社"}
             << std::pair{"isbn", "ISBN"} << std::pair{"discount", "折扣"} << std::pair{"seq_no", "单序号"}
             << std::pair{"order_no", "单号"} << std::pair{"lib_no", "仓号"} << std::pair{"remark", "备注"}
             << std::pair{"add_mesg", "其它信息"};
    if (type == u"分店客户")
        cols << std::pair{"lib", "库存"};
    captions(libModel_, cols);
    cbx_SelDiscount->setVisible(type == u"分店客户");
    DBGrid1->resizeColumnsToContents();
}

// Sorts in the database by rebuilding the list, so quantities typed but not yet taken over are
// read afresh. Only order lines can be sorted this way. A click on 单价 gives "a.price", one on 名称
// gives the default order, and a second click on the same title does not reverse it.
void TFM_DisbtBook::ReceiverTitleClick(int column) {
    if (shownType_ != u"收订客户")
        return;
    const int field = libModel_->fieldOfColumn(column);
    if (field < 0)
        return;
    const QString name = TQ_Lib.fieldName(field).toLower();
    if (!kReceiverColumns.contains(name))
        return;
    Is_OrderFName = name == u"client_name" ? kDefaultOrderBy : QStringLiteral("a.") + name;
    buildReceivers(false);
}

// Shows the purchase-order lines for the title of the current customer-order line. That title is
// taken from the row and not from i_BookID, since the row may be for another book.
void TFM_DisbtBook::loadOrderList() {
    if (shownType_ != u"收订客户" || !TQ_Lib.isOpen() || TQ_Lib.isEmpty() ||
        !TQ_Lib.hasField(QStringLiteral("book_id")) || TQ_Lib.isNull(QStringLiteral("book_id"))) {
        // When there is nothing to look up, an order list that is still closed is opened with the
        // same columns so that the grid has its titles; one already open is left alone.
        // buildReceivers closes it beforehand to force this.
        if (!TQ_OrderList.isOpen()) {
            TQ_OrderList.setSql(core::sql::NoRows(QStringLiteral(
                "select b.name client_name,a.client_id,a.order_no,a.book_num,a.book_num order_num,a.store_no,"
                "a.seq_no,a.book_id,a.book_name,a.isbn,a.publish,a.price,a.sts_time,a.lib_no from "
                "wq_loadmemo a,"
                "wq_client b")));
            TQ_OrderList.open();
        }
        return;
    }
    core::SqlCondition sql;
    sql += QStringLiteral(
        "select b.name client_name,a.client_id,a.order_no,a.book_num,a.book_num order_num,a.store_no,"
        "a.seq_no,a.book_id,a.book_name,a.isbn,a.publish,a.price,a.sts_time,a.lib_no from wq_loadmemo "
        "a,wq_client b "
        "where a.store_no=b.store_no and a.client_id=b.id and a.ctype='X' and a.store_no=:store_no");
    sql.params.insert(QStringLiteral("store_no"), Is_StoreNo);
    const QString resp = TQ_Lib.asString(QStringLiteral("resp_no")).trimmed();
    // A customer-order line that names a purchase order in resp_no sees the lines of that order
    // alone. With an empty resp_no, every purchase order of the store for the title is listed.
    if (!resp.isEmpty()) {
        sql += QStringLiteral(" and a.order_no=:order_no");
        sql.params.insert(QStringLiteral("order_no"), resp);
    }
    sql += QStringLiteral(" and a.book_id=:book_id and a.book_num>0");
    sql.params.insert(QStringLiteral("book_id"), TQ_Lib.asInteger(QStringLiteral("book_id")));
    if (!cbx_DispAllOrder->isChecked())
        sql += QStringLiteral(" and (a.sts ='0' or a.sts='1')");
    TQ_OrderList.close();
    TQ_OrderList.setSql(sql.text);
    TQ_OrderList.setParams(sql.params);
    TQ_OrderList.open();
    DBGrid3->resizeColumnsToContents();
}

// Adds up 数量 over all receivers and shows the total and its split into packs. A figure still being
// edited is posted first, because the sum reads the stored values and would miss it.
void TFM_DisbtBook::CalcTotals() {
    if (!TQ_Lib.isOpen())
        return;
    if (TQ_Lib.state() != db::Dataset::State::Browse)
        TQ_Lib.post();
    const int keep = TQ_Lib.currentRow();
    int sum = 0;
    const int f = TQ_Lib.fieldIndex(QStringLiteral("book_num"));
    for (int r = 0; r < TQ_Lib.recordCount(); ++r) {
        // An emptied quantity cell is turned into 0, so that code reading the list later meets a
        // number. Writing needs the row to be current, hence the move, and the original row is
        // restored after the loop.
        if (TQ_Lib.valueAt(r, f).isNull()) {
            TQ_Lib.setCurrentRow(r);
            TQ_Lib.setValue(f, 0);
            TQ_Lib.post();
        }
        sum += TQ_Lib.valueAt(r, f).toInt();
    }
    // Moves back only if the loop really moved, since setting the row can reload the purchase
    // orders below.
    if (keep >= 0 && keep < TQ_Lib.recordCount() && TQ_Lib.currentRow() != keep)
        TQ_Lib.setCurrentRow(keep);
    ST_Book_Sum->setText(QString::number(sum));
    const int pack = TQ_BookInfo && TQ_BookInfo->isOpen() && !TQ_BookInfo->isEmpty()
                         ? TQ_BookInfo->asInteger(QStringLiteral("pack_num"))
                         : 0;
    // With a total of 53 and 20 copies to a pack this shows 2包13册. A pack size of 0, or no
    // purchase line at all, would mean dividing by zero, so everything is then shown as loose
    // copies: 0包53册.
    Lbl_Pack->setText(pack > 0 ? QString::number(sum / pack) + QStringLiteral("包") +
                                     QString::number(sum % pack) + QStringLiteral("册")
                               : QStringLiteral("0包") + QString::number(sum) + QStringLiteral("册"));
}

int TFM_DisbtBook::BookSum() const {
    return ST_Book_Sum->text().toInt();
}

int TFM_DisbtBook::NoDistNum() const {
    return lbl_NoDistNum->text().toInt();
}

// Either list is enough: a reduction the clerk chose himself can remain after its allotment has
// been taken back, and it would be lost with the window as well.
bool TFM_DisbtBook::HasPending() const {
    return (TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty()) ||
           (TQ_BaoList.isOpen() && !TQ_BaoList.isEmpty());
}

// Stores the current settings for the next window. cbx_DirectBack and cbx_BaoOrder are left out
// because OpenFromPurchase sets them from the purchase window each time. The sort order saved is
// the one from the last click on a title.
void TFM_DisbtBook::Btn_SetDefaultClick() {
    core::SetConfigFlag(QStringLiteral("DIST_SAVETYPE"), cbx_DistType->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_SELREMARK"), cbx_SelRemark->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_SELADDMESG"), cbx_SelAddMesg->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_SELOTHERINFO"), cbx_SelOtherInfo->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_SELDISCOUNT"), cbx_SelDiscount->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_DISPALLORDER"), cbx_DispAllOrder->isChecked());
    core::SetConfigFlag(QStringLiteral("DIST_FROMDATECHECK"), FromDateCheck->isChecked());
    core::SetConfigValue(QStringLiteral("DIST_CLIENTTYPE"), distType());
    core::SetConfigValue(QStringLiteral("DIST_ORDERBYNAME"), Is_OrderFName);
}

// The open cell is committed before HasPending is asked, and a refused figure ends the method
// without a question. The clerk is asked only if there are allotments or reductions to lose.
void TFM_DisbtBook::btn_QuitClick() {
    // A figure still in a cell's editor is written first; a refused one keeps the window.
    if (!ui::CommitOpenEdits(this) ||
        (HasPending() && !ui::AskYesNo(QStringLiteral("注意!有已分记录,确认退出吗？"))))
        return;
    closeAsked_ = true;
    close();
}

void TFM_DisbtBook::closeEvent(QCloseEvent* event) {
    event->accept();
}

// Enter in the receivers: on to the next receiver's 数量; after the last one, S选->.
void TFM_DisbtBook::ReceiverEnter() {
    // Posts the figure in the current row and refreshes the totals before the row changes.
    CalcTotals();
    if (TQ_Lib.isEmpty())
        return;
    // With three receivers, Enter on row 0 or 1 moves down; on row 2 the test 3 < 3 fails and the
    // allotment runs. Typing figures and pressing Enter thus works through the whole list without
    // the mouse.
    if (TQ_Lib.currentRow() + 1 < TQ_Lib.recordCount()) {
        TQ_Lib.next();
        // The column is looked up by field, as its position depends on the columns shown; column 0
        // serves if 数量 is not among them.
        const int col = libModel_->columnOfField(QStringLiteral("book_num"));
        DBGrid1->setCurrentIndex(libModel_->index(TQ_Lib.currentRow(), col < 0 ? 0 : col));
    } else {
        Btn_ReciveClick();
    }
}

// Handles keys for the widgets registered in connectHandlers. Returning true swallows the key, so
// the widget itself never sees it. Enter in a receiver's cell editor does not come through here,
// because the editor has the focus and not the grid; the grid's delegate calls ReceiverEnter for
// that case.
bool TFM_DisbtBook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == DBGrid1) {
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ReceiverEnter();
            return true;
        }
    } else if (watched == DBGrid2) {
        int k = key->key();
        if (k == Qt::Key_Down && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty() &&
            TQ_BookSInfo.currentRow() + 1 >= TQ_BookSInfo.recordCount())
            return true; // no empty line below the last
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A code scanned into the grid or into a question of this window comes here from the program,
        // not the keyboard: it was meant for a book's window, and one of another book is no query
        // here, whose list would no longer be the book's receivers.
        if (watched == Et_QryIsbn && !key->spontaneous()) {
            // An event the program sends is not spontaneous, while a real key press is. Typing an
            // ISBN and pressing Enter therefore still searches for any book, and only a code
            // delivered by the program is held against the current one.
            const QString code = Et_QryIsbn->text().trimmed();
            if (!IsBookCode(code)) {
                Et_QryIsbn->clear();
                ui::ShowLineMessage(QStringLiteral("扫描的书号 %1 不是正在分发的《%2》，没有检索。")
                                        .arg(code, Et_BookName->text().trimmed()));
                return true;
            }
            // The book's own lines carry its code as the card holds it, not as it was scanned.
            Et_QryIsbn->setText(Et_Isbn->text().trimmed());
        }
        if (watched == Et_QryBookName || watched == Et_QryIsbn) {
            Btn_QueryClick();
            return true;
        }
        // In the remaining boxes, which show the book's title, ISBN and publisher, Enter just
        // moves on to the next control.
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orders
