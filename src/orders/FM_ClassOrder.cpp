/*
 * Shows temporary order lines in an editable grid and lets the operator query, type, match, save,
 * delete, convert and print them. The rows live in one dataset, TQ_ClassOrder: openLines() fills
 * it, AddMemo() and AddMemoInDist() append to it, and the grid reads and edits it through
 * ClassOrderModel. Hooks on that dataset recalculate a line when its amounts change and check the
 * discount before a row is posted, whichever way the row came in. Handlers that write first commit
 * an open cell editor, then ask, then pass the dataset to a work function. Filter fields and the
 * chosen client are members that stay set between queries, so sorting by a header simply runs the
 * query again.
 */
#include "orders/FM_ClassOrder.h"

#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "orders/ClassOrderWork.h"
#include "orders/HandlerGuard.h"
#include "orders/OrderFormParts.h"
#include "orders/OrderGridParts.h"
#include "orders/SellLinesModel.h"
#include "printing/FM_PrintOrder.h"
#include "ui/CellEdits.h"
#include "ui/ContentFit.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/ScannerKeys.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orders {

namespace {

// The grid's columns from left to right. The order carries meaning: selectFifthColumn() goes to
// index 4, which is ISBN here, so a column inserted before it would move that target. The case of
// the names is mixed, which is why the model compares field names in upper case.
const QStringList kColumns{
    QStringLiteral("CLASS_NAME"), QStringLiteral("PUBLISH"),    QStringLiteral("BOOK_NAME"),
    QStringLiteral("PRICE"),      QStringLiteral("ISBN"),       QStringLiteral("BOOK_NUM"),
    QStringLiteral("DISCOUNT"),   QStringLiteral("REMARK"),     QStringLiteral("AUTHOR"),
    QStringLiteral("money_m"),    QStringLiteral("money_s"),    QStringLiteral("PUB_TIME"),
    QStringLiteral("STS_TIME"),   QStringLiteral("ORDER_NO"),   QStringLiteral("SEQ_NO"),
    QStringLiteral("STS"),        QStringLiteral("DEPARTMENT"), QStringLiteral("COURSE_NAME"),
    QStringLiteral("COURSE_TYPE")};
// Paired with kColumns by position, for instance index 5 gives BOOK_NUM the caption 数量.
// buildControls() walks both lists up to the length of kColumns, so a column added there needs its
// caption at the same place here.
const QStringList kCaptions{QStringLiteral("单位名称"), QStringLiteral("出版社"), QStringLiteral("书名"),
                            QStringLiteral("单价"),     QStringLiteral("ISBN"),   QStringLiteral("数量"),
                            QStringLiteral("折扣"),     QStringLiteral("备注"),   QStringLiteral("作者"),
                            QStringLiteral("码洋"),     QStringLiteral("实洋"),   QStringLiteral("版次"),
                            QStringLiteral("订单时间"), QStringLiteral("单号"),   QStringLiteral("序号"),
                            QStringLiteral("是否已转"), QStringLiteral("院系"),   QStringLiteral("课程名称"),
                            QStringLiteral("课别")};

// The grid of the lines: colours by match, and the columns the operator may not type in. A line's
// price follows the order lines' one rule; a line that holds a book keeps that book's ISBN, and the
// ISBN cell of a line without one (red) takes the code typed into it as that line's ISBN, for the
// data processing to match later.
class ClassOrderModel : public SellLinesModel {
public:
    using SellLinesModel::SellLinesModel;
    // Answers two roles itself, text colour and whether a cell takes a code, and leaves the others
    // to the base model. Both are worked out from the row's current ids at each call, so a line
    // that gets its book_id changes colour and behaviour at the next repaint.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.isValid()) {
            // An invalid colour means the line is matched; the call then falls through to the base
            // model instead of returning an empty colour.
            const QColor c = TFM_ClassOrder::LineColor(*dataset(), index.row());
            if (c.isValid())
                return c;
        }
        if (role == ui::CellTakesCodeRole)
            return fieldNameAt(index) == u"ISBN" && !holdsBook(index.row());
        return SellLinesModel::data(index, role);
    }
    // Takes the editable flag away from what the base model allows, and adds none. ISBN is the one
    // column decided per row: a line with book_id 0 may have it typed, a line with book_id 57 may
    // not.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = SellLinesModel::flags(index);
        // Spelled in upper case because fieldNameAt() returns upper case; a name added in lower
        // case, such as the money_m of kColumns, would not match.
        static const QStringList fixed{QStringLiteral("STS_TIME"), QStringLiteral("ORDER_NO"),
                                       QStringLiteral("SEQ_NO"), QStringLiteral("MONEY_M"),
                                       QStringLiteral("MONEY_S")};
        const QString name = fieldNameAt(index);
        if (fixed.contains(name) || (name == u"ISBN" && holdsBook(index.row())))
            f &= ~Qt::ItemIsEditable;
        return f;
    }

private:
    // Gives an empty string for an invalid index or a column without a field. An empty name equals
    // neither ISBN nor a fixed column, so callers need no check of their own.
    QString fieldNameAt(const QModelIndex& index) const {
        const int field = index.isValid() ? fieldOfColumn(index.column()) : -1;
        return field >= 0 ? dataset()->fieldName(field).toUpper() : QString();
    }
    // A null book_id converts to 0 and so counts as no book, the same as a stored 0; a dataset
    // without the field answers false.
    bool holdsBook(int row) const {
        const int book = dataset()->fieldIndex(QStringLiteral("book_id"));
        return book >= 0 && dataset()->valueAt(row, book).toInt() != 0;
    }
};

} // namespace

// The order of the steps matters: the dataset gets its hooks before it can hold rows, the controls
// exist before combos are filled, and the store number is set before the client list is read with
// it.
TFM_ClassOrder::TFM_ClassOrder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_ClassOrder"));
    setWindowTitle(QStringLiteral("临时单据处理"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::CloseOnEscape(this); // from a button or a choice too, not only from the watched boxes
    TQ_ClassOrder.setObjectName(QStringLiteral("TQ_ClassOrder"));
    TQ_ClassOrder.setUpdateSql(ClassOrderUpdateSql());
    // Keeps the line's amounts in step with quantity, price and discount, whether they were typed
    // or set by code. The money columns are not in the list, so writing them from within the
    // recalculation does not start another one.
    TQ_ClassOrder.OnFieldChange = [](db::Dataset& d, int field) {
        static const QStringList amounts{QStringLiteral("BOOK_NUM"), QStringLiteral("PRICE"),
                                         QStringLiteral("DISCOUNT")};
        if (amounts.contains(d.fieldName(field).toUpper()))
            RecalcClassOrderLine(d);
    };
    // Runs for typed and appended rows alike. A null discount passes, as do 0, 0.75 and 1; 1.2 or
    // -0.1 throws, which keeps the row from being posted.
    TQ_ClassOrder.BeforePost = [](db::Dataset& d) {
        const QVariant discount = d.value(QStringLiteral("discount"));
        if (!discount.isNull() && (discount.toDouble() > 1.0 || discount.toDouble() < 0)) {
            // Thrown, not shown here: the grid tells a refused figure once its editor has closed.
            throw ClassOrderRefused(QStringLiteral("折扣不能大于1"));
        }
    };
    buildControls();

    core::RunState& g = core::G();
    Is_QryStoreNO = g.Gs_StoreNo;
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
    core::FillComboFromSql(PublishFind, QStringLiteral("select name from wq_publish order by name"),
                           QStringLiteral("name"), -1);
    core::FillComboFromSql(
        CB_DepartMent,
        QStringLiteral("select distinct department from jx_classorder where store_no=:store_no "
                       "and department<>'' order by department"),
        QStringLiteral("department"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    // The full partner list is loaded up front only under this setting. Otherwise the combo starts
    // empty, and CT_Client_IDEnter() passes it to the client search.
    if (g.ORDERALLCLIENT.trimmed() == u"1")
        core::FillClientCombo(ClientNameFind, Is_ClientType, Is_QryStoreNO);
    // findText() gives -1 when the configured name is not among the choices; the first entry,
    // ISBN, is taken then, so that a lookup has a kind to work with.
    const int typeIndex = cb_QueryType->findText(g.DEF_USEBOOKCODE.trimmed());
    cb_QueryType->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
    // Opens the dataset before any query has run, because AddMemo() and AddMemoInDist() append to
    // it without opening it themselves.
    openLines(EmptyClassOrderSql(), {});
}

TFM_ClassOrder::~TFM_ClassOrder() = default;

// Creates the widgets with this window as parent, so Qt deletes them with it, then lays them out
// and connects them. The layouts, the name table and the event filters use the pointers, so each
// widget must be created above those parts.
void TFM_ClassOrder::buildControls() {
    auto label = [this](const QString& t) { return new QLabel(t, this); };
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker2 = new QDateEdit(this);
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    FromDateCheck = new QCheckBox(QStringLiteral("起始日期"), this);
    ToDateCheck = new QCheckBox(QStringLiteral("终止日期"), this);
    OrderNoFind = new QLineEdit(this);
    CT_Client_ID = new QLineEdit(this);
    CT_Client_ID->setMaximumWidth(90);
    ClientNameFind = new QComboBox(this);
    ClientNameFind->setMinimumWidth(180);
    // Stays disabled until the 单位 box is ticked or a client code is entered, as the choice filters
    // the query only while that box is ticked.
    ClientNameFind->setEnabled(false);
    ClientNameCheck = new QCheckBox(QStringLiteral("单位"), this);
    CB_DepartMent = new QComboBox(this);
    CB_DepartMent->setEditable(true);
    PublishFind = new QComboBox(this);
    PublishFind->setEditable(true);
    PublishFind->setMinimumWidth(140);
    AuthorFind = new QLineEdit(this);
    cb_CovType = new QComboBox(this);
    cb_CovType->addItems({QStringLiteral("全部"), QStringLiteral("已转"), QStringLiteral("未转")});
    // Index 2 is 未转, so the first query lists the lines not yet converted. Btn_QueryClick() passes
    // the text and not the index, so a changed wording has to be followed where the filter is
    // read.
    cb_CovType->setCurrentIndex(2);
    cbx_BookNotIn = new QCheckBox(QStringLiteral("书名不准确(红色)"), this);
    cbx_ClientNotIn = new QCheckBox(QStringLiteral("单位名称不准确(绿色)"), this);
    RB_Sell = new QRadioButton(QStringLiteral("客户"), this);
    RB_Buy = new QRadioButton(QStringLiteral("供应商"), this);
    RB_Sell->setChecked(true);
    // The group keeps exactly one of the two radio buttons checked, so the code can ask RB_Buy
    // alone and take the other answer as customer.
    auto* clientType = new QButtonGroup(this);
    clientType->addButton(RB_Sell);
    clientType->addButton(RB_Buy);
    cb_QueryType = new QComboBox(this);
    cb_QueryType->addItems({QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")});
    CT_ISBN = new QLineEdit(this);
    ui::SetScannerBox(this, CT_ISBN);
    CT_ISBN->setMinimumWidth(160);
    cbx_DelAll = new QCheckBox(QStringLiteral("全删"), this);
    cbx_jump = new QCheckBox(QStringLiteral("跳转模式"), this);
    cbx_jump->setChecked(true);
    cbx_AutoInDist = new QCheckBox(QStringLiteral("自动取进货对应分发记录"), this);
    for (auto [w, n] :
         std::initializer_list<std::pair<QWidget*, const char*>>{{DateTimePicker1, "DateTimePicker1"},
                                                                 {DateTimePicker2, "DateTimePicker2"},
                                                                 {FromDateCheck, "FromDateCheck"},
                                                                 {ToDateCheck, "ToDateCheck"},
                                                                 {OrderNoFind, "OrderNoFind"},
                                                                 {CT_Client_ID, "CT_Client_ID"},
                                                                 {ClientNameFind, "ClientNameFind"},
                                                                 {ClientNameCheck, "ClientNameCheck"},
                                                                 {CB_DepartMent, "CB_DepartMent"},
                                                                 {PublishFind, "PublishFind"},
                                                                 {AuthorFind, "AuthorFind"},
                                                                 {cb_CovType, "cb_CovType"},
                                                                 {cbx_BookNotIn, "cbx_BookNotIn"},
                                                                 {cbx_ClientNotIn, "cbx_ClientNotIn"},
                                                                 {RB_Sell, "RB_Sell"},
                                                                 {RB_Buy, "RB_Buy"},
                                                                 {cb_QueryType, "cb_QueryType"},
                                                                 {CT_ISBN, "CT_ISBN"},
                                                                 {cbx_DelAll, "cbx_DelAll"},
                                                                 {cbx_jump, "cbx_jump"},
                                                                 {cbx_AutoInDist, "cbx_AutoInDist"}})
        named(w, n);

    auto button = [this, &named](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        named(b, name);
        // An auto-default button in a dialog is pressed by Enter; Enter has its own meaning in the
        // boxes of this window.
        b->setAutoDefault(false);
        return b;
    };
    Btn_Query = button(QStringLiteral("&Q查询"), "Btn_Query");
    Btn_Save = button(QStringLiteral("&S保存"), "Btn_Save");
    Btn_Print = button(QStringLiteral("&P打印"), "Btn_Print");
    Btn_Process = button(QStringLiteral("数据处理"), "Btn_Process");
    Btn_Convert = button(QStringLiteral("转收订单"), "Btn_Convert");
    Btn_History = button(QStringLiteral("&H进销史"), "Btn_History");
    Btn_Clear = button(QStringLiteral("清除"), "Btn_Clear");
    Btn_SelBook = button(QStringLiteral("&B选书"), "Btn_SelBook");
    Btn_Del = button(QStringLiteral("&L删除"), "Btn_Del");
    Btn_Close = button(QStringLiteral("退出"), "Btn_Close");

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    model_ = new ClassOrderModel(&TQ_ClassOrder, this);
    // The visible fields come before the captions and before the view is bound, so the view meets
    // the model with its columns settled.
    model_->setVisibleFields(kColumns);
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        model_->setCaption(kColumns[i], kCaptions[i]);
    // Enter commits the cell and, once the line took the figure, takes the keyboard to the code box.
    Grid->setItemDelegate(new OrderLinesDelegate(Grid, [this] { CT_ISBN->setFocus(); }));
    model_->bindView(Grid);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setStyleSheet(QStringLiteral("QTableView { background-color: #A6CAF0; }"));
    TQ_ClassOrder.setDisplayFormatter(QStringLiteral("discount"), DecimalFormatter(2, 3));
    for (const char* f : {"price", "money_m", "money_s"})
        TQ_ClassOrder.setDisplayFormatter(QString::fromLatin1(f), DecimalFormatter(2, 2));
    TQ_ClassOrder.setDisplayFormatter(QStringLiteral("sts_time"), [](const QVariant& v) {
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    });

    auto* filters = new QGridLayout;
    filters->addWidget(FromDateCheck, 0, 0);
    filters->addWidget(DateTimePicker1, 0, 1);
    filters->addWidget(ToDateCheck, 0, 2);
    filters->addWidget(DateTimePicker2, 0, 3);
    filters->addWidget(label(QStringLiteral("单号")), 0, 4);
    filters->addWidget(OrderNoFind, 0, 5);
    filters->addWidget(label(QStringLiteral("院系")), 0, 6);
    filters->addWidget(CB_DepartMent, 0, 7);
    filters->addWidget(cb_CovType, 0, 8);
    filters->addWidget(RB_Sell, 1, 0);
    filters->addWidget(RB_Buy, 1, 1);
    filters->addWidget(ClientNameCheck, 1, 2);
    auto* client = new QHBoxLayout;
    client->addWidget(label(QStringLiteral("单位简拼")));
    client->addWidget(CT_Client_ID);
    client->addWidget(ClientNameFind, 1);
    filters->addLayout(client, 1, 3, 1, 3);
    filters->addWidget(label(QStringLiteral("出版社")), 1, 6);
    filters->addWidget(PublishFind, 1, 7);
    ui::FitBoxToTypical(PublishFind, QStringLiteral("出版社"));
    filters->addWidget(label(QStringLiteral("作者")), 2, 0);
    filters->addWidget(AuthorFind, 2, 1);
    filters->addWidget(cbx_BookNotIn, 2, 2, 1, 2);
    filters->addWidget(cbx_ClientNotIn, 2, 4, 1, 2);

    auto* entry = new QHBoxLayout;
    entry->addWidget(cb_QueryType);
    entry->addWidget(CT_ISBN);
    entry->addWidget(cbx_jump);
    entry->addWidget(cbx_AutoInDist);
    entry->addWidget(cbx_DelAll);
    entry->addStretch();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Btn_Query, Btn_Save, Btn_Print, Btn_Process, Btn_Convert, Btn_History, Btn_SelBook,
                           Btn_Del, Btn_Clear, Btn_Close})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addLayout(buttons);
    top->addLayout(filters);
    top->addLayout(entry);
    top->addWidget(Grid, 1);
    resize(1000, 600);

    ui::connectGuarded(Btn_Query, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_QueryClick(); }); });
    ui::connectGuarded(Btn_Save, &QPushButton::clicked, this, [this] { guard([this] { Btn_SaveClick(); }); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_PrintClick(); }); });
    ui::connectGuarded(Btn_Process, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ProcessClick(); }); });
    ui::connectGuarded(Btn_Convert, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ConvertClick(); }); });
    ui::connectGuarded(Btn_History, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_HistoryClick(); }); });
    ui::connectGuarded(Btn_Clear, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ClearClick(); }); });
    ui::connectGuarded(Btn_SelBook, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SelBookClick(); }); });
    ui::connectGuarded(Btn_Del, &QPushButton::clicked, this, [this] { guard([this] { Btn_DelClick(); }); });
    ui::connectGuarded(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    // These connections use clicked, which Qt emits for the user's action and not for
    // setChecked(). ClientTypeClick() and CT_Client_IDEnter() can therefore change ClientNameCheck
    // without running its handler, and have to set the enabled state of the combo themselves.
    ui::connectGuarded(RB_Sell, &QRadioButton::clicked, this,
                       [this] { guard([this] { ClientTypeClick(); }); });
    ui::connectGuarded(RB_Buy, &QRadioButton::clicked, this,
                       [this] { guard([this] { ClientTypeClick(); }); });
    ui::connectGuarded(ClientNameCheck, &QCheckBox::clicked, this,
                       [this] { guard([this] { ClientNameCheckClick(); }); });
    // activated fires on a choice by the user, not when the list is refilled by code, so filling
    // the combo does not set Ii_ClientID.
    ui::connectGuarded(ClientNameFind, &QComboBox::activated, this,
                       [this] { guard([this] { ClientNameFindSelect(); }); });
    ui::connectGuarded(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                       [this](int column) { guard([this, column] { TitleClick(column); }); });
    // eventFilter() has a branch for Enter in each of these five widgets; a widget added to one
    // side needs the other as well.
    for (QWidget* w : std::initializer_list<QWidget*>{CT_ISBN, CT_Client_ID, Grid, OrderNoFind, AuthorFind})
        w->installEventFilter(this);
}

// Gives Escape and Enter their meaning in the watched widgets. Returning true ends the key there,
// so that the widget does not act on it too; other keys and events go on as usual.
bool TFM_ClassOrder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // close() goes through closeEvent(), so Escape asks the same questions as the close button and
    // may leave the window open. WA_DeleteOnClose deletes the window later, from the event loop,
    // so returning from here is still valid.
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // Key_Return is the main key and Key_Enter the one on the number pad; both are accepted.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    if (watched == CT_ISBN) {
        guard([this] { CT_ISBNKeyPress(); });
        return true;
    }
    if (watched == CT_Client_ID) {
        guard([this] { CT_Client_IDEnter(); });
        return true;
    }
    // Closes the entry cycle: a code is found in the box, jump mode moves to the grid, and Enter
    // there returns to the box for the next code.
    if (watched == Grid) {
        CT_ISBN->setFocus();
        return true;
    }
    if (watched == OrderNoFind || watched == AuthorFind) {
        guard([this] { Btn_QueryClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Counts two kinds of unsaved work: rows posted to the dataset but not yet written to the
// database, and a row still being edited or inserted, which updatesPending() alone need not
// report.
bool TFM_ClassOrder::HasUnwrittenEdits() const {
    return TQ_ClassOrder.isOpen() &&
           (TQ_ClassOrder.updatesPending() || TQ_ClassOrder.state() != db::Dataset::State::Browse);
}

// Esc, 退出 and the window's own close all come here: typed lines are not dropped unasked, nor a figure
// still in a cell's editor, which is written first (a refused one keeps the window).
void TFM_ClassOrder::closeEvent(QCloseEvent* event) {
    if (!closingConfirmed_ && !ui::CommitOpenEdits(this)) {
        event->ignore();
        return;
    }
    // Asked after the open editor was committed, so a figure typed a moment ago already counts as
    // unsaved work. Answering no ignores the event and leaves the window and its lines as they
    // are.
    if (!closingConfirmed_ && HasUnwrittenEdits() && !ui::AskYesNo(QStringLiteral("确认退出吗？"))) {
        event->ignore();
        return;
    }
    // Set before the base class handles the event, so a further close event for the same window
    // passes without asking again.
    closingConfirmed_ = true;
    QWidget::closeEvent(event);
}

// Red goes before green: with book_id 0 and class_id 0 a line is red, and it turns green once the
// book is known but the client is not. A null id reads as 0. With both ids set, or without these
// fields in the dataset, the colour is invalid and the grid keeps its normal one.
QColor TFM_ClassOrder::LineColor(const db::Dataset& Lines, int row) {
    const int fBook = Lines.fieldIndex(QStringLiteral("book_id"));
    const int fClient = Lines.fieldIndex(QStringLiteral("class_id"));
    if (fBook < 0 || fClient < 0)
        return {};
    if (Lines.valueAt(row, fBook).toInt() == 0)
        return QColor(Qt::red);
    if (Lines.valueAt(row, fClient).toInt() == 0)
        return QColor(0, 128, 0);
    return {};
}

// Replaces the rows of the grid; queries, header sorting and clearing all come through here. The
// old result is closed before the statement changes, and the parameters are bound after it because
// they belong to the new text.
void TFM_ClassOrder::openLines(const QString& sql, const QVariantMap& params) {
    TQ_ClassOrder.close();
    TQ_ClassOrder.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        TQ_ClassOrder.setParam(it.key(), it.value());
    TQ_ClassOrder.open();
    SetOrderColumnWidths(Grid, model_);
}

// Puts the cursor on the dataset's current row at index 4, counted from 0, which is ISBN in
// kColumns. An empty dataset has no row to go to, so the cursor stays where it is.
void TFM_ClassOrder::selectFifthColumn() {
    if (TQ_ClassOrder.isEmpty())
        return;
    Grid->setCurrentIndex(model_->index(TQ_ClassOrder.currentRow(), 4));
}

// Order number and sequence number together identify a line: order A1 with 3 and order A1 with 4
// are two lines. Only the stored number is trimmed here, so the caller must pass orderNo already
// trimmed.
bool TFM_ClassOrder::listsLine(const QString& orderNo, int seqNo) const {
    const int fOrder = TQ_ClassOrder.fieldIndex(QStringLiteral("order_no"));
    const int fSeq = TQ_ClassOrder.fieldIndex(QStringLiteral("seq_no"));
    for (int row = 0; row < TQ_ClassOrder.recordCount(); ++row)
        if (TQ_ClassOrder.valueAt(row, fOrder).toString().trimmed() == orderNo &&
            TQ_ClassOrder.valueAt(row, fSeq).toInt() == seqNo)
            return true;
    return false;
}

// --- taking books -------------------------------------------------------------------------

void TFM_ClassOrder::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    AddMemo(Books, Args.Quantity, Args.Discount, Args.Remark, Args.ClientId, Args.ClientName, Args.OrderNo);
}

// Appends one book as a new line. The existing rows are first searched for the same book in the
// same store, and the operator is asked once if one is found: yes adds a second line, no adds
// nothing, and cancel also empties the code box and returns to the grid.
void TFM_ClassOrder::AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount,
                             const QString& Ps_Remark, int Pi_ClientID, const QString& Ps_ClientName,
                             const QString& Ps_OrderNo) {
    const QString store = core::G().Gs_StoreNo;
    const int bookId = Qry_Temp.asInteger(QStringLiteral("id"));
    const int fBook = TQ_ClassOrder.fieldIndex(QStringLiteral("book_id"));
    const int fStore = TQ_ClassOrder.fieldIndex(QStringLiteral("store_no"));
    for (int row = 0; row < TQ_ClassOrder.recordCount(); ++row) {
        if (TQ_ClassOrder.valueAt(row, fBook).toInt() != bookId ||
            TQ_ClassOrder.valueAt(row, fStore).toString().trimmed() != store)
            continue;
        const ui::Answer a =
            ui::AskYesNoCancel(QStringLiteral("已选择了此种书目，再选吗？"), QStringLiteral("系统提示"));
        if (a == ui::Answer::No)
            return;
        if (a == ui::Answer::Cancel) {
            CT_ISBN->clear();
            selectFifthColumn();
            return;
        }
        // One match is enough for the question; without leaving the loop, a book listed three
        // times would be asked about three times.
        break;
    }
    const QString isbn = Qry_Temp.asString(QStringLiteral("isbn")).trimmed();
    TQ_ClassOrder.append();
    TQ_ClassOrder.setValue(QStringLiteral("book_id"), bookId);
    // A book without an ISBN is listed under its self_no, so the ISBN cell still shows a code for
    // it.
    TQ_ClassOrder.setValue(QStringLiteral("isbn"),
                           isbn.isEmpty() ? Qry_Temp.asString(QStringLiteral("self_no")) : isbn);
    TQ_ClassOrder.setValue(QStringLiteral("book_name"), Qry_Temp.value(QStringLiteral("name")));
    TQ_ClassOrder.setValue(QStringLiteral("publish"), Qry_Temp.value(QStringLiteral("publish")));
    TQ_ClassOrder.setValue(QStringLiteral("author"), Qry_Temp.value(QStringLiteral("author")));
    TQ_ClassOrder.setValue(QStringLiteral("class_id"), Pi_ClientID);
    TQ_ClassOrder.setValue(QStringLiteral("class_name"), Ps_ClientName);
    // The order number handed over goes into the department column, and order_no is not set here.
    // Btn_PrintClick() relies on this when it looks up a supplier's number by the department
    // value.
    TQ_ClassOrder.setValue(QStringLiteral("department"), Ps_OrderNo);
    TQ_ClassOrder.setValue(QStringLiteral("book_num"), Pi_BookNum);
    TQ_ClassOrder.setValue(QStringLiteral("discount"), Pf_Discount);
    TQ_ClassOrder.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
    TQ_ClassOrder.setValue(QStringLiteral("sts"), QStringLiteral("0"));
    TQ_ClassOrder.setValue(QStringLiteral("remark"), Ps_Remark);
    // Price is the last of the three amounts to be set, so the recalculation it triggers is the
    // first to see quantity, discount and price together.
    TQ_ClassOrder.setValue(QStringLiteral("price"), Qry_Temp.value(QStringLiteral("price")));
    TQ_ClassOrder.setValue(QStringLiteral("store_no"), store);
    // post() runs the BeforePost check, so a discount handed over by another window is held to the
    // range 0 to 1 just like a typed one.
    TQ_ClassOrder.post();
    selectFifthColumn();
}

// Copies the distribution lines (ctype D) of one book in the current store into the list.
// TakeHistoryLine() must have set Pdt_Orderdate before. The join needs a matching client in the
// same store, so a line whose client is not in wq_client does not come along.
void TFM_ClassOrder::AddMemoInDist(int Pi_BookID) {
    const QString store = core::G().Gs_StoreNo;
    db::Dataset TQ_Temp;
    TQ_Temp.setSql(QStringLiteral(
        "select a.name,b.* from wq_client a,wq_sellmemo b where a.store_no=b.store_no and a.id=b.client_id "
        "and b.store_no=:store_no and b.book_id=:book_id and b.ctype='D' and b.sts_time>:sts_time "
        "order by b.order_no,b.seq_no"));
    TQ_Temp.setParam(QStringLiteral("store_no"), store);
    TQ_Temp.setParam(QStringLiteral("book_id"), Pi_BookID);
    // The comparison is strict: with a purchase saved at 09:00, a distribution line of 09:05 is
    // taken, while one of 09:00 or 08:50 is not.
    TQ_Temp.setParam(QStringLiteral("sts_time"), Pdt_Orderdate);
    TQ_Temp.open();
    Grid->setUpdatesEnabled(false);
    // Read once before the loop, so the lines brought by one call share the same time.
    const QDateTime now = QDateTime::currentDateTime();
    for (TQ_Temp.first(); !TQ_Temp.eof(); TQ_Temp.next()) {
        const QString orderNo = TQ_Temp.asString(QStringLiteral("order_no")).trimmed();
        const int seqNo = TQ_Temp.asInteger(QStringLiteral("seq_no"));
        // Makes the call repeatable: taking the same purchase again adds only lines not listed
        // yet. The list is searched as it grows, so a line appended earlier in this loop counts
        // too.
        if (listsLine(orderNo, seqNo))
            continue;
        TQ_ClassOrder.append();
        TQ_ClassOrder.setValue(QStringLiteral("book_id"), Pi_BookID);
        TQ_ClassOrder.setValue(QStringLiteral("class_name"), TQ_Temp.value(QStringLiteral("name")));
        TQ_ClassOrder.setValue(QStringLiteral("class_id"), TQ_Temp.value(QStringLiteral("client_id")));
        TQ_ClassOrder.setValue(QStringLiteral("isbn"), TQ_Temp.value(QStringLiteral("isbn")));
        TQ_ClassOrder.setValue(QStringLiteral("book_name"), TQ_Temp.value(QStringLiteral("book_name")));
        // Unlike AddMemo(), the source line's order and sequence numbers are kept; listsLine()
        // recognises the line by them on the next call.
        TQ_ClassOrder.setValue(QStringLiteral("order_no"), orderNo);
        TQ_ClassOrder.setValue(QStringLiteral("seq_no"), seqNo);
        TQ_ClassOrder.setValue(QStringLiteral("publish"), TQ_Temp.value(QStringLiteral("publish")));
        TQ_ClassOrder.setValue(QStringLiteral("author"), QString());
        TQ_ClassOrder.setValue(QStringLiteral("book_num"), TQ_Temp.value(QStringLiteral("book_num")));
        TQ_ClassOrder.setValue(QStringLiteral("discount"), TQ_Temp.value(QStringLiteral("discount")));
        TQ_ClassOrder.setValue(QStringLiteral("sts_time"), now);
        TQ_ClassOrder.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        TQ_ClassOrder.setValue(QStringLiteral("remark"), TQ_Temp.value(QStringLiteral("add_mesg")));
        TQ_ClassOrder.setValue(QStringLiteral("price"), TQ_Temp.value(QStringLiteral("price")));
        TQ_ClassOrder.setValue(QStringLiteral("store_no"), store);
        TQ_ClassOrder.post();
    }
    Grid->setUpdatesEnabled(true);
}

// Looks up the typed or scanned code by the kind chosen in cb_QueryType. Only a result above 0
// counts as found; otherwise the cursor and the focus are not moved by this handler, and an empty
// box does nothing.
void TFM_ClassOrder::CT_ISBNKeyPress() {
    if (CT_ISBN->text().trimmed().isEmpty())
        return;
    const bool found = ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this](const QString& code) {
        return core::FindBookByCode(*this, core::G().Gs_StoreNo, nullptr, cb_QueryType->currentText(), code) >
               0;
    });
    if (!found)
        return;
    selectFifthColumn();
    // In jump mode the keyboard goes on to the grid, at the cell just selected. Without it this
    // step leaves the focus alone, which suits scanning one code after another.
    if (cbx_jump->isChecked())
        Grid->setFocus();
}

void TFM_ClassOrder::Btn_SelBookClick() {
    core::openWindow(this, core::StockQueryRequest{.receiver = this});
}

void TFM_ClassOrder::Btn_HistoryClick() {
    core::BookHistoryRequest request;
    request.receiver = this;
    core::OpenBookHistory(this, request);
}

// A purchase line with 自动取进货对应分发记录 brings the distribution lines saved after it; any
// other line comes as a book through AddMemo, from its own date on.
bool TFM_ClassOrder::TakeHistoryLine(const core::HistoryLine& Line) {
    // Both members are set before the branch, since AddMemoInDist() takes Pdt_Orderdate as its
    // lower limit instead of a parameter.
    Is_AutoInDist = Line.AutoInDist ? QStringLiteral("1") : QStringLiteral("0");
    Pdt_Orderdate = Line.StsTime;
    // False tells the caller that the line was not taken here and still has to be handed over as a
    // book.
    if (!Line.AutoInDist)
        return false;
    AddMemoInDist(Line.BookId);
    return true;
}

// --- query --------------------------------------------------------------------------------

void TFM_ClassOrder::Btn_QueryClick() {
    // Gathers the controls into one filter. Dates and client are passed together with their check
    // boxes, so an unticked box can leave its value out without clearing it on screen.
    ClassOrderFilter f;
    f.fromChecked = FromDateCheck->isChecked();
    f.from = core::PeriodStart(DateTimePicker1->date());
    f.toChecked = ToDateCheck->isChecked();
    f.to = core::PeriodEnd(DateTimePicker2->date());
    f.department = CB_DepartMent->currentText();
    f.orderNo = OrderNoFind->text();
    f.clientChecked = ClientNameCheck->isChecked();
    // Set by choosing in the combo or by entering a client code, and back to 0 when the client
    // type is switched under the full-list setting.
    f.clientId = Ii_ClientID;
    f.bookNotIn = cbx_BookNotIn->isChecked();
    f.clientNotIn = cbx_ClientNotIn->isChecked();
    f.author = AuthorFind->text();
    f.publish = PublishFind->currentText();
    f.covType = cb_CovType->currentText();
    ui::WaitCursor wait;
    // The sort member holds text such as "price asc "; trimming it and taking the part before the
    // first space gives "price". It is empty until a header was clicked, and then an empty name is
    // passed.
    const core::SqlCondition q = ClassOrderQuery(f, Is_OrderFName.trimmed().section(u' ', 0, 0));
    openLines(q.text, q.params);
}

// Sorts by running the query again with the clicked field, using the filters as they stand now.
// The field stays remembered, so later presses of the query button keep the sort; a second click
// on the same header sorts ascending again.
void TFM_ClassOrder::TitleClick(int column) {
    const int field = model_->fieldOfColumn(column);
    if (field < 0)
        return;
    Is_OrderFName = TQ_ClassOrder.fieldName(field).toLower() + QStringLiteral(" asc ");
    Btn_QueryClick();
}

// The type chosen here, P for suppliers and C for customers, also decides how client codes are
// searched and which type is handed to the name matching.
void TFM_ClassOrder::ClientTypeClick() {
    Is_ClientType = RB_Buy->isChecked() ? QStringLiteral("P") : QStringLiteral("C");
    if (core::G().ORDERALLCLIENT.trimmed() != u"1")
        return;
    // The previous choice belongs to the other type's list, so code, id and tick are reset
    // together; a kept Ii_ClientID would filter by a partner the combo no longer shows.
    CT_Client_ID->clear();
    core::FillClientCombo(ClientNameFind, Is_ClientType, Is_QryStoreNO);
    Ii_ClientID = 0;
    ClientNameCheck->setChecked(false);
    ClientNameFind->setEnabled(false);
}

void TFM_ClassOrder::ClientNameCheckClick() {
    const bool on = ClientNameCheck->isChecked();
    ClientNameFind->setEnabled(on);
    // Fills the list only when it is still empty, so ticking the box again keeps the entries and
    // the choice already there.
    if (on && core::G().ORDERALLCLIENT.trimmed() == u"1" && ClientNameFind->count() == 0)
        core::FillClientCombo(ClientNameFind, Is_ClientType, Is_QryStoreNO);
}

void TFM_ClassOrder::ClientNameFindSelect() {
    Ii_ClientID = core::GetComboItemId(ClientNameFind, CT_Client_ID);
}

// Entering a code implies filtering by client, so the box is ticked for the operator. Without that
// the found id would be stored but the query would be told not to use it.
void TFM_ClassOrder::CT_Client_IDEnter() {
    ClientNameCheck->setChecked(true);
    ClientNameFind->setEnabled(true);
    Ii_ClientID = core::FindClient(CT_Client_ID->text().trimmed(), ClientNameFind, Is_ClientType,
                                   Is_QryStoreNO, nullptr);
}

// --- writing ------------------------------------------------------------------------------

void TFM_ClassOrder::Btn_ProcessClick() {
    // The open editor is written before the names are matched, so a name just typed takes part. A
    // refused figure stops here, before the question is asked.
    if (TQ_ClassOrder.isEmpty() || !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("确认数据处理吗？")))
        return;
    ui::WaitCursor wait;
    MatchClassOrderNames(TQ_ClassOrder, Is_ClientType);
    // The row colours depend on the book and client ids, so the whole visible grid is repainted
    // and not just the current cell.
    Grid->viewport()->update();
}

void TFM_ClassOrder::Btn_SaveClick() {
    if (TQ_ClassOrder.isEmpty() || !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？")))
        return;
    {
        // The wait cursor lives only in this inner block, so it is gone before the closing message
        // appears. If saving throws, that message is not reached.
        ui::WaitCursor wait;
        SaveClassOrder(TQ_ClassOrder);
    }
    ui::ShowDoneMessage(QStringLiteral("保存完毕!"));
}

void TFM_ClassOrder::Btn_DelClick() {
    if (TQ_ClassOrder.isEmpty())
        return;
    if (!ui::AskYesNo(QStringLiteral("确认删除吗？")))
        return;
    try {
        // The second argument tells whether the whole list or a narrower choice is to be deleted,
        // as the operator ticked it.
        DeleteClassOrderLines(TQ_ClassOrder, cbx_DelAll->isChecked());
    } catch (const ClassOrderRefused& e) {
        ui::ShowMessage(e.text());
        return;
    }
    // Re-reads the rows only after 全删 and only when nothing is pending, because lines not yet
    // written exist in memory alone and a new read could not bring them back.
    if (cbx_DelAll->isChecked() && !TQ_ClassOrder.updatesPending())
        TQ_ClassOrder.refresh();
}

// Discards the pending changes, then opens the empty query again, so the grid keeps its columns
// and can take new lines at once. The question comes only when there are pending lines; answering
// no leaves them.
void TFM_ClassOrder::Btn_ClearClick() {
    if (TQ_ClassOrder.updatesPending() && !ui::AskYesNo(QStringLiteral("还有未保存的明细，确认清除吗？")))
        return;
    TQ_ClassOrder.cancelUpdates();
    openLines(EmptyClassOrderSql(), {});
}

void TFM_ClassOrder::Btn_ConvertClick() {
    if (TQ_ClassOrder.isEmpty())
        return;
    // The right is checked first, and the condition stops there when it is lacking, so a user
    // without it does not have the open editor committed by this button.
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("RECEIVEORDER_INPUT"), true) ||
        !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("确认转单吗？")))
        return;
    // A refusal is shown with its own text and ends the handler, so the done message appears only
    // after a conversion that went through.
    try {
        ui::WaitCursor wait;
        ConvertClassOrderToY(TQ_ClassOrder);
    } catch (const ClassOrderRefused& e) {
        ui::ShowMessage(e.text());
        return;
    }
    ui::ShowDoneMessage(QStringLiteral("转单完毕!"));
}

// --- printing -----------------------------------------------------------------------------

void TFM_ClassOrder::Btn_PrintClick() {
    if (TQ_ClassOrder.isEmpty())
        return;
    core::RunState& g = core::G();
    QStringList items;
    if (!ClientNameFind->currentText().trimmed().isEmpty() && ClientNameCheck->isChecked())
        items << QStringLiteral("单位名称:") + core::TextAfterDash(ClientNameFind->currentText());
    // The heading takes its order number and department from the first row only, whatever orders
    // the rows below it belong to.
    const int first = 0;
    const QString orderNo = TQ_ClassOrder.valueAt(first, TQ_ClassOrder.fieldIndex(QStringLiteral("order_no")))
                                .toString()
                                .trimmed();
    if (!orderNo.isEmpty()) {
        QString line = QStringLiteral("单号:") + orderNo + QStringLiteral("   ");
        const QString department =
            TQ_ClassOrder.valueAt(first, TQ_ClassOrder.fieldIndex(QStringLiteral("department")))
                .toString()
                .trimmed();
        // With suppliers chosen, the department column is read as a purchase order number, the way
        // AddMemo() stores it. It finds resp_no in wq_loading for the same store; when the result
        // is blank, the heading simply goes without that part.
        if (RB_Buy->isChecked() && !department.isEmpty()) {
            const QString respNo =
                core::MainDb()
                    .scalar(QStringLiteral("select resp_no from wq_loading where store_no=:store_no and "
                                           "order_no=:order_no"),
                            {{QStringLiteral("store_no"), g.Gs_StoreNo},
                             {QStringLiteral("order_no"), department}})
                    .toString()
                    .trimmed();
            if (!respNo.isEmpty())
                line += QStringLiteral("对方单号:") + respNo;
        }
        items << line;
    }
    items << QStringLiteral("*打印日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("CLASSORDER"), this);
    // The dialog gets a pointer to the live dataset, not a copy, so it prints the rows in the
    // grid's order, including lines not saved yet. exec() runs while this window still owns the
    // dataset.
    prn->TQ_Print = &TQ_ClassOrder;
    // The title is read from configuration under the joined key PRN_ODRTLECLASSORDER, with 临时单据
    // given as the default.
    prn->edtHeaderFont->setText(core::GetConfigValue(
        QStringLiteral("PRN_ODRTLE") + QStringLiteral("CLASSORDER"), QStringLiteral("临时单据")));
    prn->Is_Items = items;
    prn->exec();
}

} // namespace orders
