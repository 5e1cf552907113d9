/*
 * Turns the lines of sales or purchase orders into pack labels and prints them. OpenOrderLines
 * loads lines into TQ_Order, either for an opener's request through Apply or for order numbers
 * typed by the user. Btn_CreRecClick works out the labels of those lines and puts them into
 * TQ_BookInfo; ApplyFilter then picks the rows that DBGrid2 shows. Printing, preview and PDF meet
 * in RunPrint, which takes the shown labels only, so processing has to come before printing.
 * LabelListModel holds row numbers into TQ_BookInfo and not copies, so the filter must run again
 * after each change to that table.
 */
#include "printing/FM_PrnLabel.h"
#include "ui/GuardedConnect.h"

#include "core/Openers.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "printing/FM_PrnBarCode.h"
#include "printing/PageBuilder.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace printing {

// Points at the window constructed last. As a QPointer it turns null by itself when that window is
// deleted.
QPointer<TFM_PrnLabel> FM_PrnLabel;

namespace {

// Sits in this file's unnamed namespace, so this window has its own factory: replacing the one of
// the barcode window has no effect here.
PrinterFactory& Factory() {
    static PrinterFactory factory = DefaultPrinter;
    return factory;
}

// The order-line columns, as both the lookup and the openers' statements give them.
const char* const kLineColumns =
    "c.name,a.store_no,a.order_no,a.book_id,a.seq_no,a.isbn,a.book_name,a.book_num,a.pack_num,a.price,"
    "a.publish,a.remark,a.add_mesg,a.in_mode,a.lib_position,b.author,b.pub_time,a.client_id";

// Picks the purchase table for a supplier and the sales table otherwise, both under the alias a,
// so the column list fits either. The inner join drops a line whose client row is missing; the
// left join keeps a line whose book is missing, with no author or pub_time. The spaces at both
// ends let callers join the text to what comes before and after.
QString LinesFrom(bool supplier) {
    return QStringLiteral(" from ") +
           (supplier ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo")) +
           QStringLiteral(" a join wq_client c on a.store_no=c.store_no and a.client_id=c.id "
                          "left join wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id ");
}

// Ties a setting's key to a box of the window and to the value used when none is stored. The box
// is a pointer to member, so it needs a window to be applied to, as in this->*s.box.
struct StoredBox {
    const char* key;
    QLineEdit* TFM_PrnLabel::*box;
    const char* fallback;
};
// FormCreate reads this table and Btn_SetDefClick writes it back, so a new row is both loaded and
// stored without further code. The keys name stored values: changing one loses what was saved
// under it.
const StoredBox kStoredBoxes[] = {
    {"PRNLBL_DEFPACKNUM", &TFM_PrnLabel::Et_PackNum, "50"},
    {"PRNLBL_CNAMEMAX", &TFM_PrnLabel::Et_CNameMax, "18"},
    {"PRNLBL_BNAMEMAX", &TFM_PrnLabel::Et_BnameMax, "13"},
    {"PRNLBL_REMARKMAX", &TFM_PrnLabel::Et_RemarkMax, "0"},
    {"PRNLBL_FONTSIZE", &TFM_PrnLabel::Et_FontSize, "14"},
    {"PRNLBL_BOOKFONTSIZE", &TFM_PrnLabel::Et_BookFontSize, "14"},
    {"PRNLBL_SELFFONTSIZE", &TFM_PrnLabel::Et_SelfFontSize, "14"},
    {"PRNLBL_REMARKFONTSIZE", &TFM_PrnLabel::Et_RemarkFontSize, "13"},
    {"PRNLBL_PAGELEFT", &TFM_PrnLabel::Et_PageLeft, "0.53"},
    {"PRNLBL_PAGETOP", &TFM_PrnLabel::Et_PageTop, "0.0"},
    {"PRNLBL_COLUMNSPACE", &TFM_PrnLabel::Et_ColumnSpace, "0.4"},
    {"PRNLBL_RECTEL", &TFM_PrnLabel::Et_Tel, ""},
};
// The same idea for ticks. There is no fallback per row: FormCreate passes "0" for each of them.
struct StoredFlag {
    const char* key;
    QCheckBox* TFM_PrnLabel::*box;
};
// cbx_OnlySel, cbx_AddList and cbx_SelePrn are not listed, so their state is not kept between
// windows.
const StoredFlag kStoredFlags[] = {{"PRNLBL_SELREMARK", &TFM_PrnLabel::cbx_SelRemark},
                                   {"PRNLBL_SELREMARK2", &TFM_PrnLabel::cbx_SelRemark2},
                                   {"PRNLBL_ODDMERGE", &TFM_PrnLabel::cbx_OddMerge},
                                   {"PRNLBL_ONLYODD", &TFM_PrnLabel::cbx_OnlyOdd},
                                   {"PRNLBL_UPTPACKINFO", &TFM_PrnLabel::cbx_UptPackInfo}};

// A whole number from a box; PrintInputError naming the box otherwise.
int WholeBox(const QLineEdit* box, const QString& caption) {
    // The validator lets signs through in any place, so "3-" can be typed and is caught here, as
    // are an empty box and a number outside the int range. "+50" gives 50, and a negative number
    // passes.
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    if (!ok)
        throw PrintInputError(caption + QStringLiteral("必须是整数"));
    return v;
}

} // namespace

// The labels that show, as a read-only grid.
class LabelListModel : public QAbstractTableModel {
public:
    // The window is the Qt parent, which deletes the model, and also the source of the data.
    explicit LabelListModel(TFM_PrnLabel* window) : QAbstractTableModel(window), window_(window) {}

    // Replaces the set of shown rows. The numbers index TQ_BookInfo, so they go stale as soon as a
    // row is removed there. The begin and end calls make the view drop its old indexes and read
    // again.
    void reset(std::vector<int> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Translates a grid row into a row of TQ_BookInfo. With rows_ = {0, 3, 5}, row 1 gives 3,
    // while row 3 or -1 gives -1, which callers take as "no row".
    int sourceRow(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : -1; }
    const std::vector<int>& rows() const { return rows_; }

    // A table has no child rows, so a valid parent gets 0, as Qt expects from a flat model; the
    // same holds for columnCount.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::size(kColumns));
    }
    // Reads the text from the window's table on each request; nothing is cached here.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return window_->TQ_BookInfo.text(sourceRow(index.row()),
                                         QString::fromLatin1(kColumns[index.column()].field));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Numbers the shown rows from 1, whatever their place in the unfiltered table.
        if (orientation == Qt::Vertical)
            return section + 1;
        return QString::fromUtf8(kColumns[section].title);
    }

private:
    // The order here is the order on screen, and data and headerData both index this table by
    // column. The first entry is the field name in TQ_BookInfo, the second the heading.
    static constexpr ui::GridColumn kColumns[] = {{"name", "客户"},
                                                  {"sub_name", "客户(续)"},
                                                  {"book_name", "书名"},
                                                  {"sub_book_name", "书名(续)"},
                                                  {"price", "定价"},
                                                  {"book_num", "数量"},
                                                  {"pack_num", "本包册数"},
                                                  {"pack_odd", "尾包册数"},
                                                  {"seq_no", "包号"},
                                                  {"pack_tot", "件数"},
                                                  {"pack_fmt", "包装"},
                                                  {"isbn", "ISBN"},
                                                  {"publish", "出版社"},
                                                  {"add_mesg", "备注"},
                                                  {"sub_add_mesg", "备注(续)"}};
    TFM_PrnLabel* window_;
    std::vector<int> rows_;
};

// Returns the previous factory so that the caller can put it back; the new one applies to all
// windows of this class.
TFM_PrnLabel::PrinterFactory TFM_PrnLabel::SetPrinterFactory(PrinterFactory Factory_) {
    return std::exchange(Factory(), std::move(Factory_));
}

// The label table has to exist before the controls, whose model reads it, and the controls before
// FormCreate, which fills them. Closing deletes the window, so it must be created with new.
TFM_PrnLabel::TFM_PrnLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_PrnLabel"));
    setWindowTitle(QStringLiteral("打印标签"));
    setAttribute(Qt::WA_DeleteOnClose);
    FM_PrnLabel = this;
    TQ_BookInfo = NewPackLabelList();
    TQ_Order.setConnectionName(QStringLiteral("WQbase"));
    // Keeps the client name in step with the order line the user is on. The lambda uses
    // Et_ClientName, which does not exist yet at this point; it is made below, before any order is
    // opened. The test avoids reading a name when there is no current row.
    TQ_Order.AfterScroll = [this](db::Dataset& d) {
        if (!d.isEmpty() && d.currentRow() >= 0)
            Et_ClientName->setText(d.asString(QStringLiteral("name")).trimmed());
    };
    BuildControls();
    FormCreate();
}

TFM_PrnLabel::~TFM_PrnLabel() = default;

// Creates the controls, lays them out and connects them. The member pointers are filled by the
// ui::New helpers, so each control must be made before the lines that place it.
void TFM_PrnLabel::BuildControls() {
    // Limits the characters only; WholeBox decides later whether they make a number.
    auto whole = [](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-]*")), e));
    };
    auto decimal = [](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), e));
    };
    ui::NewEdit(this, Et_ClientName, "Et_ClientName", 200);
    ui::NewCombo(this, cb_OrderType, "cb_OrderType", false);
    // The order and the text both count: Apply selects by index, 0 for the sales side and 1 for
    // the purchase side, while the lookup compares the text with 供应商.
    cb_OrderType->addItems({QStringLiteral("客户"), QStringLiteral("供应商")});
    ui::NewEdit(this, Et_QryOrder, "Et_QryOrder");
    ui::NewCombo(this, cbx_title, "cbx_title", false);
    // Hidden, yet in use: its text is the title that Btn_CreRecClick puts into the label options.
    cbx_title->setVisible(false);

    ui::NewEdit(this, Et_PackNum, "Et_PackNum", 8);
    ui::NewEdit(this, Et_CNameMax, "Et_CNameMax", 4);
    ui::NewEdit(this, Et_BnameMax, "Et_BnameMax", 4);
    ui::NewEdit(this, Et_RemarkMax, "Et_RemarkMax", 4);
    ui::NewEdit(this, Et_FontSize, "Et_FontSize", 4);
    ui::NewEdit(this, Et_BookFontSize, "Et_BookFontSize", 4);
    ui::NewEdit(this, Et_SelfFontSize, "Et_SelfFontSize", 4);
    ui::NewEdit(this, Et_RemarkFontSize, "Et_RemarkFontSize", 4);
    for (QLineEdit* e : {Et_PackNum, Et_CNameMax, Et_BnameMax, Et_RemarkMax, Et_FontSize, Et_BookFontSize,
                         Et_SelfFontSize, Et_RemarkFontSize})
        whole(e);
    ui::NewEdit(this, Et_PageLeft, "Et_PageLeft", 10);
    ui::NewEdit(this, Et_PageTop, "Et_PageTop", 10);
    ui::NewEdit(this, Et_ColumnSpace, "Et_ColumnSpace", 10);
    decimal(Et_ColumnSpace);
    ui::NewEdit(this, Et_Tel, "Et_Tel", 100);
    ui::NewCombo(this, cb_LabelModeSel, "cb_LabelModeSel", false);
    // The text of the chosen style is what gets stored and what MakeLayout compares, so the styles
    // are told apart by name and not by position.
    cb_LabelModeSel->addItems(LabelStyles());
    ui::NewCombo(this, cb_PackType, "cb_PackType", false);
    // The positions are the filter numbers of ApplyFilter: 0 shows all labels, 1 full packs, 2 odd
    // packs.
    cb_PackType->addItems(
        {QStringLiteral("全部显示"), QStringLiteral("只显整包"), QStringLiteral("只显尾包")});

    ui::NewCheck(this, cbx_SelRemark, "cbx_SelRemark", QStringLiteral("打印其它信息"));
    ui::NewCheck(this, cbx_SelRemark2, "cbx_SelRemark2", QStringLiteral("备注"));
    ui::NewCheck(this, cbx_OddMerge, "cbx_OddMerge", QStringLiteral("零头拼包"));
    ui::NewCheck(this, cbx_OnlyOdd, "cbx_OnlyOdd", QStringLiteral("只要尾包"));
    ui::NewCheck(this, cbx_UptPackInfo, "cbx_UptPackInfo", QStringLiteral("处理时每包册数更新到图书资料"));
    ui::NewCheck(this, cbx_OnlySel, "cbx_OnlySel", QStringLiteral("仅处理选中记录"));
    ui::NewCheck(this, cbx_AddList, "cbx_AddList", QStringLiteral("追加"));
    ui::NewCheck(this, cbx_SelePrn, "cbx_SelePrn", QStringLiteral("选择打印机"));

    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    ui::AddField(top, QStringLiteral("单号:"), Et_QryOrder, 0, 0);
    ui::AddField(top, QStringLiteral("类型"), cb_OrderType, 0, 2);
    ui::AddField(top, QStringLiteral("单位名称"), Et_ClientName, 0, 4);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(5, 2);
    root->addLayout(top);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->installEventFilter(this);
    root->addWidget(DBGrid1, 2);

    auto* settings = new QGroupBox(QStringLiteral("标签设置"), this);
    auto* g = new QGridLayout(settings);
    const std::pair<QString, QWidget*> fields[] = {{QStringLiteral("若每包册数为0,默认取值:"), Et_PackNum},
                                                   {QStringLiteral("客户折行"), Et_CNameMax},
                                                   {QStringLiteral("书名折行"), Et_BnameMax},
                                                   {QStringLiteral("备注折行"), Et_RemarkMax},
                                                   {QStringLiteral("客户大小"), Et_FontSize},
                                                   {QStringLiteral("书名大小"), Et_BookFontSize},
                                                   {QStringLiteral("本店大小"), Et_SelfFontSize},
                                                   {QStringLiteral("备注大小"), Et_RemarkFontSize},
                                                   {QStringLiteral("左边距"), Et_PageLeft},
                                                   {QStringLiteral("页头"), Et_PageTop},
                                                   {QStringLiteral("列间距"), Et_ColumnSpace},
                                                   {QStringLiteral("标签样式"), cb_LabelModeSel},
                                                   {QStringLiteral("页尾备注"), Et_Tel},
                                                   {QStringLiteral("显示"), cb_PackType}};
    int i = 0;
    for (const auto& [caption, w] : fields) {
        // Four fields to a row, two grid columns each: entry 13, cb_PackType, gets row 13 / 4 = 3
        // and column 13 % 4 * 2 = 2.
        ui::AddField(g, caption, w, i / 4, i % 4 * 2);
        ++i;
    }
    const QCheckBox* ticks[] = {cbx_SelRemark, cbx_SelRemark2, cbx_OddMerge, cbx_OnlyOdd,
                                cbx_OnlySel,   cbx_AddList,    cbx_SelePrn,  cbx_UptPackInfo};
    auto* tickRow = new QHBoxLayout;
    for (const QCheckBox* t : ticks)
        tickRow->addWidget(const_cast<QCheckBox*>(t));
    tickRow->addStretch();
    // The 14 fields above take rows 0 to 3, so the ticks go into row 4 across all eight columns. A
    // 17th field would land in this row too, and the ticks would have to move down.
    g->addLayout(tickRow, 4, 0, 1, 8);
    root->addWidget(settings);

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // The labels are results: they change by processing again or by deleting, not by typing.
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->installEventFilter(this);
    labelModel_ = new LabelListModel(this);
    DBGrid2->setModel(labelModel_);
    root->addWidget(DBGrid2, 2);

    auto* buttons = new QHBoxLayout;
    LbL_RecNum = new QLabel(QStringLiteral("0"), this);
    LbL_RecNum->setObjectName(QStringLiteral("LbL_RecNum"));
    lbl_OddSum = new QLabel(QStringLiteral("0"), this);
    lbl_OddSum->setObjectName(QStringLiteral("lbl_OddSum"));
    buttons->addWidget(new QLabel(QStringLiteral("标签数："), this));
    buttons->addWidget(LbL_RecNum);
    buttons->addWidget(new QLabel(QStringLiteral("尾数合计："), this));
    buttons->addWidget(lbl_OddSum);
    buttons->addStretch();
    buttons->addWidget(ui::NewButton(this, Btn_CreRec, "Btn_CreRec", QStringLiteral("&S处理"), true));
    buttons->addWidget(ui::NewButton(this, Btn_DelList, "Btn_DelList", QStringLiteral("删除"), true));
    buttons->addWidget(ui::NewButton(this, Btn_Preview, "Btn_Preview", QStringLiteral("&W打印预览"), true));
    buttons->addWidget(ui::NewButton(this, Btn_Print, "Btn_Print", QStringLiteral("&P直接打印"), true));
    buttons->addWidget(ui::NewButton(this, Btn_SetDef, "Btn_SetDef", QStringLiteral("设为默认"), true));
    buttons->addWidget(ui::NewButton(this, Btn_Quit, "Btn_Quit", QStringLiteral("&O返回"), true));
    root->addLayout(buttons);

    // Must come after the last box is made, since it covers just the boxes that exist now. The
    // buttons are left out so that Enter can press them.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    ui::connectGuarded(Btn_CreRec, &QPushButton::clicked, this, [this] { Btn_CreRecClick(); });
    ui::connectGuarded(Btn_DelList, &QPushButton::clicked, this, [this] { Btn_DelListClick(); });
    ui::connectGuarded(Btn_Preview, &QPushButton::clicked, this, [this] { Btn_PreviewClick(); });
    ui::connectGuarded(Btn_Print, &QPushButton::clicked, this, [this] { Btn_PrintClick(); });
    ui::connectGuarded(Btn_SetDef, &QPushButton::clicked, this, [this] { Btn_SetDefClick(); });
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, &QWidget::close);
    // The activated signal comes from a choice by the user and not from setting the index in code.
    // That matters because the handler overwrites Et_Tel.
    ui::connectGuarded(cb_PackType, &QComboBox::activated, this, [this] { cb_PackTypeClick(); });
    resize(1000, 700);
}

// Loads the stored defaults into the boxes and ticks, then the own store's name into the title
// list.
void TFM_PrnLabel::FormCreate() {
    for (const StoredBox& s : kStoredBoxes)
        (this->*s.box)
            ->setText(core::GetConfigValue(QString::fromLatin1(s.key), QString::fromLatin1(s.fallback)));
    // A stored style that is not in the list selects none.
    cb_LabelModeSel->setCurrentIndex(LabelStyles().indexOf(
        core::GetConfigValue(QStringLiteral("PRNLBL_LABELMODESEL"), QStringLiteral("标准样式"))));
    for (const StoredFlag& f : kStoredFlags)
        (this->*f.box)->setChecked(core::GetConfigFlag(QString::fromLatin1(f.key), QStringLiteral("0")));
    // Without a row for the own store an empty title is added, so index 0 exists in either case.
    const PrintTable corp = CorpRow();
    cbx_title->addItem(corp.rowCount() ? corp.value(0, QStringLiteral("name")).toString().trimmed()
                                       : QString());
    cbx_title->setCurrentIndex(0);
}

void TFM_PrnLabel::SetSelfName(const QString&) {
    // The title list holds the own store's name only: it stays whatever the partner's class.
    cbx_title->setCurrentIndex(0);
}

// Loads order lines for both Apply and the typed lookup. The statement must return the fields of
// kLineColumns, since the grid and CurrentLine read them by name.
void TFM_PrnLabel::OpenOrderLines(const QString& Sql, const QVariantMap& Params) {
    TQ_Order.close();
    TQ_Order.setSql(Sql);
    TQ_Order.setParams(Params);
    TQ_Order.open();
    // The model is bound to the TQ_Order object and not to one result, so it is built on the first
    // load and serves the later ones.
    if (!orderModel_) {
        orderModel_ = new db::DatasetModel(&TQ_Order, this);
        const ui::GridColumn columns[] = {
            {"name", "单位名称"},     {"order_no", "单号"},     {"seq_no", "序号"},       {"isbn", "ISBN"},
            {"book_name", "书名"},    {"book_num", "数量"},     {"pack_num", "每包册数"}, {"price", "定价"},
            {"publish", "出版社"},    {"author", "作者"},       {"pub_time", "版次"},     {"remark", "备注"},
            {"add_mesg", "其它信息"}, {"lib_position", "库位"}, {"in_mode", "购销方式"}};
        QStringList visible;
        // One pass sets the heading and collects the field, so the visible columns follow the
        // order of the table above.
        for (const auto& c : columns) {
            visible << QString::fromLatin1(c.field);
            orderModel_->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
        }
        orderModel_->setVisibleFields(visible);
        orderModel_->bindView(DBGrid1);
    }
    DBGrid1->resizeColumnsToContents();
    if (!TQ_Order.isEmpty())
        TQ_Order.first();
}

// Fills the window from an opener's request. A ready statement wins over the order number; with
// neither, only the name, type and title are set and no lines are loaded.
void TFM_PrnLabel::Apply(const core::PackLabelRequest& r) {
    Et_ClientName->setText(r.clientName);
    cb_OrderType->setCurrentIndex(r.salesSide ? 0 : 1);
    SetSelfName(r.clientClass);
    Et_QryOrder->setText(r.orderNo);
    if (!r.sql.isEmpty()) {
        OpenOrderLines(r.sql, r.params);
        return;
    }
    if (r.orderNo.trimmed().isEmpty())
        return;
    // An empty store number means the current store.
    const QString store = r.storeNo.isEmpty() ? core::G().Gs_StoreNo : r.storeNo;
    // The sales side reads the sales table, hence the negation: LinesFrom expects true for a
    // supplier. Unlike the typed lookup, this one also narrows the lines by ctype.
    OpenOrderLines(
        QStringLiteral("select ") + QString::fromLatin1(kLineColumns) + LinesFrom(!r.salesSide) +
            QStringLiteral("where a.store_no=:store_no and a.order_no=:order_no and a.ctype=:ctype "
                           "order by a.seq_no"),
        {{QStringLiteral("store_no"), store},
         {QStringLiteral("order_no"), r.orderNo.trimmed()},
         {QStringLiteral("ctype"), r.orderKind}});
}

// Looks up one order, or several separated by spaces, in the current store. The type box decides
// between the sales and the purchase table.
void TFM_PrnLabel::Et_QryOrderKeyPress() {
    const QString typed = Et_QryOrder->text().trimmed();
    if (typed.isEmpty())
        return;
    ui::WaitCursor wait;
    QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo}};
    QString orders;
    // Typing "A01 A02" gives an "in (...)" condition built by BuildQuotedList, whose parameters
    // are added to the store number; "A01" alone gives a plain comparison with one parameter.
    if (typed.contains(u' ')) {
        const core::SqlCondition list = core::BuildQuotedList(typed, QStringLiteral(" "));
        orders = QStringLiteral("a.order_no in (") + list.text + u')';
        params.insert(list.params);
    } else {
        orders = QStringLiteral("a.order_no=:order_no");
        params.insert(QStringLiteral("order_no"), typed);
    }
    // Sorted by order first, because several orders may come back and their lines should stay
    // together.
    OpenOrderLines(QStringLiteral("select ") + QString::fromLatin1(kLineColumns) +
                       LinesFrom(cb_OrderType->currentText() == u"供应商") +
                       QStringLiteral("where a.store_no=:store_no and ") + orders +
                       QStringLiteral(" order by a.order_no,a.seq_no"),
                   params);
    if (!TQ_Order.isEmpty()) {
        TQ_Order.first();
        Et_ClientName->setText(TQ_Order.asString(QStringLiteral("name")).trimmed());
    }
    // Labels from an earlier order are dropped unless the user wants to add to them. The filter
    // has to run after the clearing, as the grid would otherwise keep numbers of rows that are
    // gone.
    if (!cbx_AddList->isChecked()) {
        TQ_BookInfo.clearRows();
        ApplyFilter();
        ShowCounts(0);
    }
}

// Copies the current row of TQ_Order into a plain struct. The caller positions the dataset first;
// there is no check here that a current row exists.
LabelOrderLine TFM_PrnLabel::CurrentLine() const {
    const db::Dataset& q = TQ_Order;
    auto s = [&](const char* f) { return q.asString(QString::fromLatin1(f)); };
    auto n = [&](const char* f) { return q.value(QString::fromLatin1(f)).toInt(); };
    LabelOrderLine l;
    l.name = s("name").trimmed();
    // Trimmed because it may serve as the key of the pack update in Btn_CreRecClick.
    l.store_no = s("store_no").trimmed();
    l.order_no = s("order_no");
    l.client_id = n("client_id");
    l.book_id = n("book_id");
    l.seq_no = n("seq_no");
    l.isbn = s("isbn");
    l.book_name = s("book_name");
    l.book_num = n("book_num");
    l.pack_num = n("pack_num");
    l.price = q.value(QStringLiteral("price")).toDouble();
    l.publish = s("publish");
    l.remark = s("remark");
    l.add_mesg = s("add_mesg");
    l.in_mode = s("in_mode");
    l.lib_position = s("lib_position");
    l.author = s("author");
    l.pub_time = s("pub_time");
    return l;
}

// Works in stages: read the options, work out the labels in memory, update the book data, and only
// then change the label list. A false return comes after a message and before the last stage, so
// the labels already in the list stay as they were.
bool TFM_PrnLabel::Btn_CreRecClick() {
    LabelOptions o;
    try {
        o.clientWidth = WholeBox(Et_CNameMax, QStringLiteral("客户折行"));
        o.bookWidth = WholeBox(Et_BnameMax, QStringLiteral("书名折行"));
        o.remarkWidth = WholeBox(Et_RemarkMax, QStringLiteral("备注折行"));
        o.defaultPackNum = WholeBox(Et_PackNum, QStringLiteral("若每包册数为0,默认取值"));
    } catch (const PrintInputError& e) {
        ui::ShowMessage(e.text());
        return false;
    }
    o.style = cb_LabelModeSel->currentText();
    o.oddMerge = cbx_OddMerge->isChecked();
    o.onlyOdd = cbx_OnlyOdd->isChecked();
    o.withAddMesg = cbx_SelRemark->isChecked();
    o.withRemark = cbx_SelRemark2->isChecked();
    o.title = cbx_title->currentText();
    // Taken before the loop moves through TQ_Order, whose AfterScroll writes to this box.
    o.clientName = Et_ClientName->text();
    o.useClientName = cbx_OnlySel->isChecked();

    // Every line is worked out first: a line that cannot be packed stops the run with nothing added.
    std::vector<LabelRow> rows;
    // The updates are gathered during the loop and written after it, so a line that stops the run
    // has changed no book.
    struct PackUpdate {
        QString store;
        int bookId, pack;
    };
    std::vector<PackUpdate> updates;
    int oddSum = 0;
    // Stays true for a run over all the lines; a run from the selected line sets it below.
    bool reachedEnd = true;
    if (TQ_Order.isOpen() && !TQ_Order.isEmpty()) {
        const bool onlySel = cbx_OnlySel->isChecked();
        // With cbx_OnlySel the run starts at the current row and ends after the first line that
        // has a quantity; otherwise it starts at 0. The clamp turns a missing current row, -1,
        // into 0, and its upper bound is valid because the dataset is not empty.
        int row = onlySel ? std::clamp(TQ_Order.currentRow(), 0, TQ_Order.recordCount() - 1) : 0;
        const bool shared = core::G().MULTIBOOKIDTYPE != u"0";
        try {
            for (; row < TQ_Order.recordCount(); ++row) {
                // CurrentLine reads the current row, so the dataset has to move along with the
                // loop.
                TQ_Order.setCurrentRow(row);
                const LabelOrderLine line = CurrentLine();
                if (line.book_num == 0)
                    continue;
                // Throws PrintInputError for a line it cannot pack; the catch below then ends the
                // whole run.
                const LineLabels labels = LabelsOfLine(line, o);
                oddSum += labels.odd;
                rows.insert(rows.end(), labels.rows.begin(), labels.rows.end());
                // A line without a pack size of its own does not touch the book, so neither 0 nor
                // the default from Et_PackNum ends up in the book data.
                if (cbx_UptPackInfo->isChecked() && line.pack_num > 0)
                    // Per-store ids name the line's own store's book; shared ids the current store's.
                    updates.push_back(
                        {shared ? core::G().Gs_StoreNo : line.store_no, line.book_id, line.pack_num});
                if (onlySel) {
                    // With five lines, processing row 4 gives 5 >= 5 and the cursor goes back to
                    // the first line; after row 2 it stays where it is.
                    reachedEnd = row + 1 >= TQ_Order.recordCount();
                    break;
                }
            }
        } catch (const PrintInputError& e) {
            // Leaves the cursor on the line that failed, so the user can see which one the message
            // is about.
            TQ_Order.setCurrentRow(row);
            ui::ShowMessage(e.text());
            return false;
        }
        if (reachedEnd)
            TQ_Order.first();
    }
    if (!updates.empty()) {
        try {
            // One transaction for all the books: a failure part of the way does not commit the
            // earlier ones. If a book occurs on several lines, the last line's pack size is the
            // one that remains.
            db::Transaction t(core::MainDb());
            for (const PackUpdate& u : updates)
                core::MainDb().execSql(
                    QStringLiteral("update wq_bookinfo set pack=:pack where store_no=:store_no and id=:id"),
                    {{QStringLiteral("pack"), u.pack},
                     {QStringLiteral("store_no"), u.store},
                     {QStringLiteral("id"), u.bookId}});
            t.commit();
        } catch (const db::DbError& e) {
            ui::ShowError(QStringLiteral("每包册数更新到图书资料失败：") + e.text());
            return false;
        }
    }
    // From here on nothing is refused, so the old labels can go. With cbx_AddList ticked the new
    // ones are placed after them.
    if (!cbx_AddList->isChecked())
        TQ_BookInfo.clearRows();
    for (const LabelRow& r : rows)
        AppendLabel(TQ_BookInfo, r);
    // The table has changed, so the grid's row numbers must be built again before anything reads
    // them.
    ApplyFilter();
    ShowCounts(oddSum);
    return true;
}

// The first figure counts the labels in the table, including those the filter hides; the second is
// the sum handed in by the caller.
void TFM_PrnLabel::ShowCounts(int oddSum) {
    oddSum_ = oddSum;
    LbL_RecNum->setText(QString::number(TQ_BookInfo.rowCount()));
    lbl_OddSum->setText(QString::number(oddSum_));
}

// Copies the rows the filter lets through, in grid order, into a new table for printing. Value and
// text are both carried over, and the fields follow LabelListFields, so the copy has the same
// shape as the source.
PrintTable TFM_PrnLabel::VisibleLabels() const {
    PrintTable out = NewPackLabelList();
    for (int r : labelModel_->rows()) {
        QVariantList values;
        QStringList texts;
        for (const QString& f : LabelListFields()) {
            values << TQ_BookInfo.value(r, f);
            texts << TQ_BookInfo.text(r, f);
        }
        out.appendRow(values, texts);
    }
    return out;
}

// Can be smaller than the number in LbL_RecNum, which ignores the filter.
int TFM_PrnLabel::VisibleLabelCount() const {
    return int(labelModel_->rows().size());
}

// Choosing 只显整包, index 1, writes "2" into Et_Tel, replacing what was typed there, and then
// filters. With no selection the index is -1; max turns it into 0 and the box gets "1".
void TFM_PrnLabel::cb_PackTypeClick() {
    // The filter's number goes into the page-foot box, as the window always did.
    Et_Tel->setText(QString::number(std::max(0, cb_PackType->currentIndex()) + 1));
    ApplyFilter();
}

// Rebuilds the list of shown rows from pack_odd, where 0 marks a full pack. With values 0, 0 and
// 7, filter 1 shows rows 0 and 1, filter 2 shows row 2, and filter 0 shows all three. It has to be
// called after each change to TQ_BookInfo.
void TFM_PrnLabel::ApplyFilter() {
    filter_ = std::max(0, cb_PackType->currentIndex());
    std::vector<int> rows;
    for (int r = 0; r < TQ_BookInfo.rowCount(); ++r) {
        const int odd = TQ_BookInfo.value(r, QStringLiteral("pack_odd")).toInt();
        if (filter_ == 0 || (filter_ == 1 && odd == 0) || (filter_ == 2 && odd > 0))
            rows.push_back(r);
    }
    labelModel_->reset(std::move(rows));
    DBGrid2->resizeColumnsToContents();
}

void TFM_PrnLabel::Btn_DelListClick() {
    // Both positions are read before the removal: the grid row to restore the selection, the
    // source row to delete. With nothing selected the row is -1 and sourceRow returns -1 as well.
    const int at = DBGrid2->currentIndex().row();
    const int source = labelModel_->sourceRow(at);
    if (source < 0)
        return;
    TQ_BookInfo.removeRow(source);
    ApplyFilter();
    LbL_RecNum->setText(QString::number(TQ_BookInfo.rowCount()));
    // The reset in ApplyFilter has dropped the selection. The label that moved up is selected, or
    // the last one if the end was deleted: deleting row 4 of five selects row 3. Repeated deletes
    // thus need no new click.
    if (labelModel_->rowCount() > 0)
        DBGrid2->setCurrentIndex(labelModel_->index(std::min(at, labelModel_->rowCount() - 1), 0));
}

// Stores the boxes as typed, together with the style and the ticks, in one transaction. Numbers
// are not checked here but when they are used, by WholeBox and BoxNumber.
void TFM_PrnLabel::Btn_SetDefClick() {
    db::Transaction t(core::MainDb());
    for (const StoredBox& s : kStoredBoxes)
        core::SetConfigValue(QString::fromLatin1(s.key), (this->*s.box)->text());
    core::SetConfigValue(QStringLiteral("PRNLBL_LABELMODESEL"), cb_LabelModeSel->currentText());
    for (const StoredFlag& f : kStoredFlags)
        core::SetConfigFlag(QString::fromLatin1(f.key), (this->*f.box)->isChecked());
    t.commit();
}

// Reads the sizes and margins, then adds the texts that some styles need. It returns false after a
// message if a box holds no number.
bool TFM_PrnLabel::MakeLayout(PackLabelLayout& l) {
    try {
        l.clientSize = WholeBox(Et_FontSize, QStringLiteral("客户大小"));
        l.bookSize = WholeBox(Et_BookFontSize, QStringLiteral("书名大小"));
        l.selfSize = WholeBox(Et_SelfFontSize, QStringLiteral("本店大小"));
        l.remarkSize = WholeBox(Et_RemarkFontSize, QStringLiteral("备注大小"));
        l.pageLeft = BoxNumber(Et_PageLeft->text(), QStringLiteral("左边距"));
        l.pageTop = BoxNumber(Et_PageTop->text(), QStringLiteral("页头"));
        l.columnSpace = BoxNumber(Et_ColumnSpace->text(), QStringLiteral("列间距"));
    } catch (const PrintInputError& e) {
        ui::ShowMessage(e.text());
        return false;
    }
    l.style = cb_LabelModeSel->currentText();
    const PrintTable corp = CorpRow();
    // Gives an empty text if there is no row for the own store, so the styles below still get
    // their fixed words.
    auto own = [&](const char* f) {
        return corp.rowCount() ? corp.value(0, QString::fromLatin1(f)).toString().trimmed() : QString();
    };
    // Styles 1 and 5 carry the store's address and postcode plus the text from Et_Tel, style 2 its
    // phone number, and style 4 a text derived from the client name. Other styles leave these
    // fields at their defaults. The names must match those of LabelStyles.
    if (l.style == u"样式1" || l.style == u"样式5") {
        l.tel = own("address") + QStringLiteral(" 邮编: ") + own("postcode");
        l.tel1 = Et_Tel->text();
    } else if (l.style == u"样式2") {
        l.tel = QStringLiteral("投诉电话: ") + own("phone");
    } else if (l.style == u"样式4") {
        l.nameChar = LabelNameChar(Et_ClientName->text());
    }
    return true;
}

// Used by print, preview and PDF alike. The layout and the label table are locals that the sheet
// only refers to, so OutputLabelSheet has to finish with them before this returns.
bool TFM_PrnLabel::RunPrint(LabelOutput output, const QString& pdfPath) {
    PackLabelLayout layout;
    if (!MakeLayout(layout))
        return false;
    // Takes the filtered rows: a full list can still give nothing to print if the filter hides all
    // of it.
    const PrintTable labels = VisibleLabels();
    if (labels.rowCount() == 0) {
        ui::ShowMessage(QStringLiteral("没有可打印的标签,请先处理!"));
        return false;
    }
    LabelSheet sheet;
    sheet.build = [&layout](BandReport& report) { BuildPackLabelReport(report, layout); };
    sheet.rows = &labels;
    sheet.choosePrinter = cbx_SelePrn->isChecked();
    return OutputLabelSheet(this, output, sheet, Factory(), pdfPath);
}

// Also serves the direct print, told apart by Ib_DirectPrn. The flag is cleared before printing
// starts, so a print that is refused does not send the next preview to the printer.
bool TFM_PrnLabel::Btn_PreviewClick() {
    const bool direct = Ib_DirectPrn;
    Ib_DirectPrn = false;
    return RunPrint(direct ? LabelOutput::Printer : LabelOutput::Preview);
}

// Raises the flag for one call; Btn_PreviewClick takes it down again.
bool TFM_PrnLabel::Btn_PrintClick() {
    Ib_DirectPrn = true;
    return Btn_PreviewClick();
}

// Applies the same checks and the same filter as a print and returns false when they stop it.
bool TFM_PrnLabel::PrintToPdf(const QString& Path) {
    return RunPrint(LabelOutput::Pdf, Path);
}

// Watches the boxes and both grids. Enter in Et_QryOrder starts the lookup, in other boxes it
// moves to the next control, and Escape closes the window.
bool TFM_PrnLabel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // Enter in a grid is left to the grid itself; unlike in the barcode window it picks nothing.
    if (watched == DBGrid1 || watched == DBGrid2)
        return QWidget::eventFilter(watched, event);
    if (watched == Et_QryOrder)
        Et_QryOrderKeyPress();
    else
        focusNextChild();
    return true;
}

// Covers Escape from controls that have no event filter, such as the buttons, ticks and combos.
void TFM_PrnLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Opens the window for a request from elsewhere. It gets no Qt parent: the owner's destruction
// closes it through the connection, and with w as context that connection ends if the label window
// goes first. The request is applied after showing, so lookups happen in a visible window. The
// pointer is valid until the window closes.
TFM_PrnLabel* OpenPackLabelWindow(QWidget* Owner, const core::PackLabelRequest& Request) {
    auto* w = new TFM_PrnLabel;
    if (Owner)
        ui::connectGuarded(Owner, &QObject::destroyed, w, [w] { w->close(); });
    core::showChildWindow(w);
    w->Apply(Request);
    return w;
}

// Hands the opener to core as a function pointer, so core code can open this window without
// depending on the printing code. It has to run before the first such request.
void RegisterOpeners() {
    core::SetPackLabelOpener(&OpenPackLabelWindow);
}

} // namespace printing
