/*
 * Collects the settings for sheets of barcode labels, checks them and sends the result to a
 * printer, a preview or a PDF file. The constructor builds the controls, fills them from the
 * stored settings and binds the grid; after that the user's keys, ticks and double clicks drive
 * the handlers. Button1Click and PrintToPdf meet in RunPrint, where PrepareLabels turns the boxes
 * and the book list into a label table and a layout for OutputLabelSheet. The handlers share
 * TQ_BookInfo, the list in use, which SetBookList switches together with the grid's model.
 * Ib_CheckIsbn carries over from one print to the next, so that ISBNs are not hyphenated twice.
 */
#include "printing/FM_PrnBarCode.h"
#include "ui/GuardedConnect.h"

#include "core/BookCodes.h"
#include "core/Dialect.h"
#include "core/Openers.h"
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "db/Transaction.h"
#include "printing/EanBarcode.h"
#include "printing/PageBuilder.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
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

namespace {

// Holds the factory in a function-local static, built on first use. The reference lets
// SetPrinterFactory swap the value in place, and RunPrint asks for it anew at each print, so a
// swap counts from the next print on.
PrinterFactory& Factory() {
    static PrinterFactory factory = DefaultPrinter;
    return factory;
}

} // namespace

// Hands back the factory that was installed, so a caller can restore it later by passing it in
// again. The setting belongs to the class and not to one window: windows already open use the new
// one too.
TFM_PrnBarCode::PrinterFactory TFM_PrnBarCode::SetPrinterFactory(PrinterFactory Factory_) {
    return std::exchange(Factory(), std::move(Factory_));
}

// The order matters: the list needs its statement before FormCreate opens it, and FormCreate looks
// up the boxes that BuildControls has made. Closing the window deletes it, so it has to be created
// with new.
TFM_PrnBarCode::TFM_PrnBarCode(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FM_PrnBarCode"));
    setWindowTitle(QStringLiteral("打印条码"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window's own list: the columns of a stock-in order's list, no rows until one is looked up.
    TQ_OwnBooks.setSql(core::sql::NoRows(
        QStringLiteral("select self_no,isbn,name,publish,print_time,remark from wq_bookinfo")));
    BuildControls();
    FormCreate();
}

TFM_PrnBarCode::~TFM_PrnBarCode() = default;

// Makes one box as a child of the window. The name is more than a label: FormCreate and
// Btn_SetDefClick find the box by comparing it with the names of the stored settings, so renaming
// a box cuts it off from its stored value. The event filter gives the box its Enter and Escape
// handling.
QLineEdit* TFM_PrnBarCode::Box(const QString& name, const QString& text, const char* pattern) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(name);
    // The patterns limit which characters can be typed, not whether they form a number: "1.2.3" or
    // an empty box fits the decimal pattern. The values are therefore parsed again where they are
    // used. A null pattern leaves the box free.
    if (pattern)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
    e->installEventFilter(this);
    return e;
}

// The texts given here are the starting values; FormCreate runs afterwards and overwrites those
// that have a stored setting.
void TFM_PrnBarCode::BuildControls() {
    const char* whole = "[0-9]*";
    const char* decimal = "[0-9.\\-]*";
    Et_BarCode = Box(QStringLiteral("Et_BarCode"), {}, nullptr);
    Et_Isbn = Box(QStringLiteral("Et_Isbn"), {}, nullptr);
    Et_BookName = Box(QStringLiteral("Et_BookName"), {}, nullptr);
    Et_BookNum = Box(QStringLiteral("Et_BookNum"), {}, "[0-9\\-]*");
    Et_OrderNo = Box(QStringLiteral("Et_OrderNo"), {}, nullptr);
    Et_TextLable = Box(QStringLiteral("Et_TextLable"), {}, nullptr);
    Et_BarCodeCnt = Box(QStringLiteral("Et_BarCodeCnt"), QStringLiteral("4"), whole);
    Et_DataBandColumns = Box(QStringLiteral("Et_DataBandColumns"), QStringLiteral("4"), whole);
    Et_AreaHeight = Box(QStringLiteral("Et_AreaHeight"), QStringLiteral("2"), whole);
    Et_PageLeft = Box(QStringLiteral("Et_PageLeft"), QStringLiteral("0.2"), decimal);
    Et_PageTop = Box(QStringLiteral("Et_PageTop"), QStringLiteral("0.2"), decimal);
    Et_LineSpace = Box(QStringLiteral("Et_LineSpace"), QStringLiteral("0.1"), decimal);
    Et_ColumnSpace = Box(QStringLiteral("Et_ColumnSpace"), QStringLiteral("0"), decimal);
    Et_BarWidth = Box(QStringLiteral("Et_BarWidth"), QStringLiteral("0.012"), decimal);
    Et_BarHeight = Box(QStringLiteral("Et_BarHeight"), QStringLiteral("0.4"), decimal);
    Et_BlankRowNum = Box(QStringLiteral("Et_BlankRowNum"), QStringLiteral("0"), whole);
    Et_FontSize = Box(QStringLiteral("Et_FontSize"), QStringLiteral("8"), whole);
    Et_PageHeight = Box(QStringLiteral("Et_PageHeight"), QStringLiteral("11.693"), decimal);
    Et_PageWidth = Box(QStringLiteral("Et_PageWidth"), QStringLiteral("8.268"), decimal);

    auto* root = new QVBoxLayout(this);

    // The book: code, ISBN, title; the list's quantity, a stock-in order and a free text.
    auto* book = new QGridLayout;
    // The fields start in columns 0, 2 and 4, which leaves 1, 3 and 5 to take up the spare width.
    ui::AddField(book, QStringLiteral("条码"), Et_BarCode, 0, 0);
    ui::AddField(book, QStringLiteral("ISBN"), Et_Isbn, 0, 2);
    ui::AddField(book, QStringLiteral("名称"), Et_BookName, 0, 4);
    ui::AddField(book, QStringLiteral("统一数量"), Et_BookNum, 1, 0);
    ui::AddField(book, QStringLiteral("进货单号"), Et_OrderNo, 1, 2);
    ui::AddField(book, QStringLiteral("文字"), Et_TextLable, 1, 4);
    for (int c : {1, 3, 5})
        book->setColumnStretch(c, 1);
    root->addLayout(book);

    auto* listBox = new QGroupBox(QStringLiteral("(双击选中)"), this);
    auto* listLayout = new QVBoxLayout(listBox);
    DBGrid1 = new QTableView(listBox);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // Lets Enter in the grid pick the current book, as a double click does.
    DBGrid1->installEventFilter(this);
    listLayout->addWidget(DBGrid1);
    root->addWidget(listBox, 1);

    // The page: the stored boxes and the blank rows, four pairs a row.
    auto* pageBox = new QGroupBox(QStringLiteral("页面设置"), this);
    auto* page = new QGridLayout(pageBox);
    const std::pair<QString, QLineEdit*> pageBoxes[] = {
        {QStringLiteral("条码个数"), Et_BarCodeCnt}, {QStringLiteral("列数"), Et_DataBandColumns},
        {QStringLiteral("行数"), Et_AreaHeight},     {QStringLiteral("空行数"), Et_BlankRowNum},
        {QStringLiteral("左边距"), Et_PageLeft},     {QStringLiteral("页头"), Et_PageTop},
        {QStringLiteral("行间距"), Et_LineSpace},    {QStringLiteral("列间距"), Et_ColumnSpace},
        {QStringLiteral("条码线宽"), Et_BarWidth},   {QStringLiteral("条码高度"), Et_BarHeight},
        {QStringLiteral("字体大小"), Et_FontSize},   {QStringLiteral("页长"), Et_PageHeight},
        {QStringLiteral("页宽"), Et_PageWidth}};
    int i = 0;
    for (const auto& [caption, edit] : pageBoxes) {
        // Four fields fill a row and each takes two grid columns. Entry 6, Et_LineSpace, gets row
        // 6 / 4 = 1 and column 6 % 4 * 2 = 4; entry 12, Et_PageWidth, starts row 3 at column 0.
        ui::AddField(page, caption, edit, i / 4, i % 4 * 2);
        ++i;
    }
    root->addWidget(pageBox);

    // Sets the starting state before the toggled signals are connected below, so ticking
    // cbx_PrnIsbn here does not run its handler.
    auto tick = [&](QCheckBox*& box, const QString& caption, const QString& name, bool on) {
        box = new QCheckBox(caption, this);
        box->setObjectName(name);
        box->setChecked(on);
        box->installEventFilter(this);
    };
    tick(cbx_BookList, QStringLiteral("打印全部目录列表(条码为空不被打印)"), QStringLiteral("cbx_BookList"),
         false);
    tick(cbx_WholePage, QStringLiteral("整页打印"), QStringLiteral("cbx_WholePage"), false);
    tick(cbx_PrnDirect, QStringLiteral("直接打印"), QStringLiteral("cbx_PrnDirect"), false);
    tick(cbx_PrnIsbn, QStringLiteral("打印ISBN"), QStringLiteral("cbx_PrnIsbn"), true);
    tick(cbx_PrnBookName, QStringLiteral("打印名称"), QStringLiteral("cbx_PrnBookName"), false);
    tick(cbx_PrnRemark, QStringLiteral("打印备注"), QStringLiteral("cbx_PrnRemark"), false);
    auto* ticks = new QGridLayout;
    ticks->addWidget(cbx_BookList, 0, 0, 1, 2);
    ticks->addWidget(cbx_WholePage, 0, 2);
    ticks->addWidget(cbx_PrnDirect, 0, 3);
    ticks->addWidget(cbx_PrnIsbn, 1, 0);
    ticks->addWidget(cbx_PrnBookName, 1, 1);
    ticks->addWidget(cbx_PrnRemark, 1, 2);
    root->addLayout(ticks);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const QString& caption, const QString& name) {
        // The buttons get no event filter: it would turn Enter into a move to the next control and
        // the button would not be pressed.
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(true); // Enter on a focused button presses it
        buttons->addWidget(b);
    };
    buttons->addStretch();
    button(Button1, QStringLiteral("&P打印/预览"), QStringLiteral("Button1"));
    button(Btn_SetDef, QStringLiteral("设为默认"), QStringLiteral("Btn_SetDef"));
    button(Btn_Quit, QStringLiteral("&O返回"), QStringLiteral("Btn_Quit"));
    root->addLayout(buttons);

    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ui::connectGuarded(Btn_SetDef, &QPushButton::clicked, this, [this] { Btn_SetDefClick(); });
    ui::connectGuarded(Btn_Quit, &QPushButton::clicked, this, [this] { Btn_QuitClick(); });
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    // These three use toggled and not clicked, so they also run when code changes a tick. The
    // handlers rely on that to keep the ISBN and remark ticks apart.
    ui::connectGuarded(cbx_PrnBookName, &QCheckBox::toggled, this, [this] { cbx_PrnBookNameClick(); });
    ui::connectGuarded(cbx_PrnRemark, &QCheckBox::toggled, this, [this] { cbx_PrnRemarkClick(); });
    ui::connectGuarded(cbx_PrnIsbn, &QCheckBox::toggled, this, [this] { cbx_PrnIsbnClick(); });

    resize(900, 640);
}

// Puts each stored value into the box whose name matches it, ignoring case. A stored name without
// a box is passed over, and a box without a stored value keeps the text from BuildControls.
void TFM_PrnBarCode::FormCreate() {
    const QHash<QString, QString> stored = LoadBarConf();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        for (QLineEdit* e : findChildren<QLineEdit*>())
            if (e->objectName().compare(it.key(), Qt::CaseInsensitive) == 0)
                e->setText(it.value());
    // Opened before it is bound, so that the grid starts on an open list with its columns and no
    // rows.
    TQ_OwnBooks.open();
    SetBookList(nullptr);
}

// Switches the list and rebuilds the grid's model on it. It is used at the start, by the opener,
// after a stock-in lookup and when a list handed over is destroyed.
void TFM_PrnBarCode::SetBookList(db::Dataset* List) {
    // The old list must stop reporting to this window. Otherwise its later destruction would
    // switch the window back to its own list while another one is showing. A list that is already
    // gone has cleared the QPointer, so there is nothing to disconnect.
    if (TQ_BookInfo && TQ_BookInfo != &TQ_OwnBooks)
        disconnect(TQ_BookInfo, &QObject::destroyed, this, nullptr);
    TQ_BookInfo = List ? List : &TQ_OwnBooks;
    // A list from outside can be destroyed while the window is open; falling back to the own list
    // keeps the grid and the handlers on a live dataset. The own list is a member and needs no
    // such watch.
    if (TQ_BookInfo != &TQ_OwnBooks)
        ui::connectGuarded(TQ_BookInfo.data(), &QObject::destroyed, this, [this] { SetBookList(nullptr); });

    // The model belongs to one list, so a new list needs a new model. On the first call model_ is
    // null and the delete does nothing.
    delete model_;
    model_ = new db::DatasetModel(TQ_BookInfo, this);
    model_->setVisibleFields({QStringLiteral("publish"), QStringLiteral("name"), QStringLiteral("isbn"),
                              QStringLiteral("self_no"), QStringLiteral("print_time"),
                              QStringLiteral("remark")});
    model_->setCaption(QStringLiteral("publish"), QStringLiteral("出版社"));
    model_->setCaption(QStringLiteral("name"), QStringLiteral("名称"));
    model_->setCaption(QStringLiteral("isbn"), QStringLiteral("ISBN"));
    model_->setCaption(QStringLiteral("self_no"), QStringLiteral("条形码"));
    model_->setCaption(QStringLiteral("print_time"), QStringLiteral("数量"));
    model_->setCaption(QStringLiteral("remark"), QStringLiteral("备注"));
    model_->bindView(DBGrid1);
    // Typing or the edit key starts editing a cell. Double click is left out because it picks the
    // book for the boxes above.
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->resizeColumnsToContents();
}

// Checks the code in Et_BarCode whichever of the three boxes had the focus, and on success
// replaces the text of Et_Isbn with the ISBN from the check. A refused code leaves Et_Isbn as it
// was and puts the focus back on the code.
void TFM_PrnBarCode::Et_BarCodeKeyPress() {
    const BarcodeEntry entry = CheckBookBarcode(Et_BarCode->text());
    switch (entry.result) {
    case BarcodeEntry::Result::NotStandard:
        ui::ShowMessage(QStringLiteral("不是标准的条形码!"));
        Et_BarCode->setFocus();
        return;
    case BarcodeEntry::Result::WrongCheckDigit:
        ui::ShowMessage(QStringLiteral("条形码不正确!"));
        Et_BarCode->setFocus();
        return;
    case BarcodeEntry::Result::Ok:
        Et_Isbn->setText(entry.Isbn);
        break;
    }
}

// Copies the current row into the boxes for a print of a single code. Without a list or a current
// row it does nothing.
void TFM_PrnBarCode::DBGrid1DblClick() {
    db::Dataset* list = TQ_BookInfo;
    if (!list || !list->isOpen() || list->isEmpty() || list->currentRow() < 0)
        return;
    Et_BarCode->setText(list->asString(QStringLiteral("self_no")).trimmed());
    const QString isbn = list->asString(QStringLiteral("isbn")).trimmed();
    // While Ib_CheckIsbn is false the ISBN is formatted for the box alone; the row in the list is
    // not written here.
    Et_Isbn->setText(Ib_CheckIsbn ? isbn : core::FormatIsbn10(isbn));
    Et_BookName->setText(list->asString(QStringLiteral("name")).trimmed());
}

// Gives the books of the list one common print_time, after a question. An empty box or an empty
// list is passed over without a message.
void TFM_PrnBarCode::Et_BookNumKeyPress() {
    const QString text = Et_BookNum->text().trimmed();
    db::Dataset* list = TQ_BookInfo;
    if (text.isEmpty() || !list || !list->isOpen() || list->isEmpty())
        return;
    bool ok = false;
    // The box accepts digits and minus signs in any order, so "5-" can be typed but fails here, as
    // does a number too large for an int.
    const int n = text.toInt(&ok);
    if (!ok) {
        ui::ShowMessage(QStringLiteral("统一数量必须是整数!"));
        Et_BookNum->setFocus();
        return;
    }
    if (!ui::AskYesNo(QStringLiteral("统一修改数量？"), QStringLiteral("提示")))
        return;
    // The field to fill is passed by name: here it is print_time, the number of labels per book.
    core::BatchSetDiscount(*list, QStringLiteral("print_time"), n);
}

// Loads the lines of a stock-in order of the current store into the window's own list and shows
// that list.
void TFM_PrnBarCode::Et_OrderNoKeyPress() {
    const QString orderNo = Et_OrderNo->text().trimmed();
    if (orderNo.isEmpty())
        return;
    cbx_WholePage->setChecked(true);
    // The stock-in lines go into this window's own list: a list handed over by the book search
    // stays the search's result.
    ui::WaitCursor wait;
    OpenStockInList(TQ_OwnBooks, core::G().Gs_StoreNo, orderNo);
    // Null selects the own list just filled. This also ends the watch on a list handed over
    // earlier and builds a fresh model for the new rows.
    SetBookList(nullptr);
}

// Printing titles switches to the whole list, whole pages and two columns. Unticking returns at
// once and leaves those settings as they are.
void TFM_PrnBarCode::cbx_PrnBookNameClick() {
    if (!cbx_PrnBookName->isChecked())
        return;
    cbx_BookList->setChecked(true);
    cbx_WholePage->setChecked(true);
    Et_DataBandColumns->setText(QStringLiteral("2"));
}

// Remarks and ISBN exclude each other. Unticking cbx_PrnIsbn fires its own handler, which does
// nothing for an unticked box, so the two handlers do not chase each other.
void TFM_PrnBarCode::cbx_PrnRemarkClick() {
    if (!cbx_PrnRemark->isChecked())
        return;
    Et_TextLable->clear();
    cbx_PrnIsbn->setChecked(false);
    cbx_BookList->setChecked(true);
    cbx_WholePage->setChecked(true);
}

// The other half of the pair: ticking ISBN unticks the remark, whose handler then returns at once.
// Both may be off, but not both on.
void TFM_PrnBarCode::cbx_PrnIsbnClick() {
    if (cbx_PrnIsbn->isChecked())
        cbx_PrnRemark->setChecked(false);
}

void TFM_PrnBarCode::Btn_SetDefClick() {
    // Every stored box must hold a number that fits its column; nothing is stored otherwise.
    std::vector<std::pair<QString, QString>> values;
    // First pass: reads and checks the boxes without touching the database. A setting name that
    // has no box here is skipped.
    for (const QString& name : BarConfNames()) {
        QLineEdit* e = nullptr;
        for (QLineEdit* c : findChildren<QLineEdit*>())
            if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
                e = c;
        if (!e)
            continue;
        const QString text = e->text().trimmed();
        bool ok = false;
        text.toDouble(&ok);
        // The sign and the point count towards the eight characters: "11.693" has six and passes,
        // "0.0123456" has nine and is refused. An empty box fails the conversion.
        if (!ok || text.size() > 8) {
            ui::ShowMessage(QStringLiteral("请输入不超过8位的数字!"));
            e->setFocus();
            e->selectAll();
            return;
        }
        values.emplace_back(name, text);
    }
    // Second pass: the values are written in one transaction, committed after the last of them.
    db::Transaction t(core::MainDb());
    for (const auto& [name, value] : values)
        SaveBarConfValue(name, value);
    t.commit();
}

// Reads the layout first, then fills Labels from the list or from the single code. Each false
// return follows a message, so callers show none of their own. After false the output arguments
// may be partly filled and should not be used.
bool TFM_PrnBarCode::PrepareLabels(PrintTable& Labels, LabelLayout& l) {
    try {
        // Whole numbers go through the same parser as the others, and the cast drops a fraction:
        // 2.5 would become 2.
        auto whole = [](QLineEdit* e, const QString& caption) { return int(BoxNumber(e->text(), caption)); };
        auto number = [](QLineEdit* e, const QString& caption) { return BoxNumber(e->text(), caption); };
        l.PageWidth = number(Et_PageWidth, QStringLiteral("页宽"));
        l.PageHeight = number(Et_PageHeight, QStringLiteral("页长"));
        l.PageLeft = number(Et_PageLeft, QStringLiteral("左边距"));
        l.PageTop = number(Et_PageTop, QStringLiteral("页头"));
        l.LineSpace = number(Et_LineSpace, QStringLiteral("行间距"));
        l.ColumnSpace = number(Et_ColumnSpace, QStringLiteral("列间距"));
        l.BarWidth = number(Et_BarWidth, QStringLiteral("条码线宽"));
        l.BarHeight = number(Et_BarHeight, QStringLiteral("条码高度"));
        l.Columns = whole(Et_DataBandColumns, QStringLiteral("列数"));
        l.AreaRows = whole(Et_AreaHeight, QStringLiteral("行数"));
        l.BlankRows = whole(Et_BlankRowNum, QStringLiteral("空行数"));
        l.FontSize = whole(Et_FontSize, QStringLiteral("字体大小"));
        // Sizes that leave no paper, no bar or no column would print nothing sensible.
        const std::pair<double, QString> positive[] = {{l.PageWidth, QStringLiteral("页宽")},
                                                       {l.PageHeight, QStringLiteral("页长")},
                                                       {l.BarWidth, QStringLiteral("条码线宽")},
                                                       {l.BarHeight, QStringLiteral("条码高度")},
                                                       {double(l.Columns), QStringLiteral("列数")}};
        // Checked after the cast, so a column count of 0.5 has become 0 and is refused. Margins,
        // spacings and blank rows are not in this table because zero is normal for them; the
        // column spacing starts at 0. The throw lands in the same catch as a box that is not a
        // number.
        for (const auto& [v, caption] : positive)
            if (v <= 0)
                throw PrintInputError(caption + QStringLiteral("必须大于0"));
    } catch (const PrintInputError& e) {
        ui::ShowMessage(e.text());
        return false;
    }
    l.WholePage = cbx_WholePage->isChecked();
    l.PrintName = cbx_PrnBookName->isChecked();
    l.PrintIsbn = cbx_PrnIsbn->isChecked();
    l.PrintRemark = cbx_PrnRemark->isChecked();
    l.TextLabel = Et_TextLable->text();

    if (cbx_BookList->isChecked()) {
        db::Dataset* list = TQ_BookInfo;
        if (!list || !list->isOpen() || list->isEmpty()) {
            ui::ShowMessage(QStringLiteral("书目列表不能为空,请先检索出相应书目!"));
            return false;
        }
        // Hyphenating changes the list's rows, so it is asked for when ISBNs are to be printed and
        // it has not been done yet.
        const bool hyphenate = l.PrintIsbn && !Ib_CheckIsbn;
        QStringList skipped;
        Labels = ListLabels(*list, hyphenate, l.PrintRemark, &skipped);
        // Set before the checks below, because ListLabels has been through the list even if no
        // label comes out of it.
        if (hyphenate)
            Ib_CheckIsbn = true;
        // This message informs and does not stop the print. It names at most 20 books: with 25
        // skipped it shows 20 lines and then the dots.
        if (!skipped.isEmpty())
            ui::ShowMessage(QStringLiteral("以下书目的条码不是标准的EAN-13条码,不被打印:\n") +
                            skipped.mid(0, 20).join(u'\n') +
                            (skipped.size() > 20 ? QStringLiteral("\n……") : QString()));
        if (Labels.rowCount() == 0) {
            ui::ShowMessage(QStringLiteral("书目列表中没有可打印的条码!"));
            return false;
        }
        return true;
    }
    const QString code = Et_BarCode->text().trimmed();
    if (code.isEmpty()) {
        ui::ShowMessage(QStringLiteral("条码不能为空!"));
        Et_BarCode->setFocus();
        return false;
    }
    // The encoded result is not kept; the call serves as a test before the code goes into the
    // table.
    if (!EncodeEan13(code)) {
        ui::ShowMessage(QStringLiteral("不是标准的条形码!"));
        Et_BarCode->setFocus();
        return false;
    }
    // Read for a single code only, since labels from the list take their number from print_time.
    int copies = 0;
    try {
        copies = int(BoxNumber(Et_BarCodeCnt->text(), QStringLiteral("条码个数")));
    } catch (const PrintInputError& e) {
        ui::ShowMessage(e.text());
        return false;
    }
    Labels = NewLabelList();
    AppendLabels(Labels, code, Et_Isbn->text(), Et_BookName->text(), copies);
    return true;
}

// The one path to every output. The sheet refers to the local table and layout without owning
// them, so OutputLabelSheet has to be done with both before this method returns.
bool TFM_PrnBarCode::RunPrint(LabelOutput output, const QString& pdfPath) {
    PrintTable labels;
    LabelLayout layout;
    if (!PrepareLabels(labels, layout))
        return false;
    LabelSheet sheet;
    sheet.build = [&layout](BandReport& report) { BuildLabelReport(report, layout); };
    sheet.rows = &labels;
    sheet.previewFitsWidth = true;
    return OutputLabelSheet(this, output, sheet, Factory(), pdfPath);
}

void TFM_PrnBarCode::Button1Click() {
    RunPrint(cbx_PrnDirect->isChecked() ? LabelOutput::Printer : LabelOutput::Preview);
}

// Runs the same checks as the button, so input that would stop a print makes this return false as
// well.
bool TFM_PrnBarCode::PrintToPdf(const QString& Path) {
    return RunPrint(LabelOutput::Pdf, Path);
}

// Sees the events of the boxes, the ticks and the grid before they do. Enter acts or moves on,
// Escape closes the window, and other keys go their normal way.
bool TFM_PrnBarCode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // Handled ahead of the boxes so that Enter picks the row and does not reach the grid.
    if (watched == DBGrid1) {
        DBGrid1DblClick();
        return true;
    }
    if (watched == Et_BarCode || watched == Et_Isbn || watched == Et_BookName)
        Et_BarCodeKeyPress();
    else if (watched == Et_BookNum)
        Et_BookNumKeyPress();
    else if (watched == Et_OrderNo)
        Et_OrderNoKeyPress();
    else
        focusNextChild();
    // Reports Enter as handled, so the control that had the focus does not act on it again.
    return true;
}

// Catches Escape when the focus is on a control without the event filter, such as a button.
void TFM_PrnBarCode::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// The boxes are set after the constructor, which loads the stored settings. The caller gets a
// plain pointer that is valid until the window closes, because closing deletes it.
TFM_PrnBarCode* OpenBarcodeWindow(const QString& BarCode, const QString& Isbn) {
    auto* w = new TFM_PrnBarCode;
    w->Et_BarCode->setText(BarCode.trimmed());
    w->Et_Isbn->setText(core::FormatIsbn10(Isbn.trimmed()));
    w->cbx_BookList->setEnabled(false);
    core::showChildWindow(w);
    return w;
}

// The list is passed on by address and watched by SetBookList, so the caller may destroy it before
// the window closes.
TFM_PrnBarCode* OpenBarcodeWindow(db::Dataset& BookList) {
    auto* w = new TFM_PrnBarCode;
    w->SetBookList(&BookList);
    core::showChildWindow(w);
    return w;
}

} // namespace printing
