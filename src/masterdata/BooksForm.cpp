/*
 * Shows one book's record on a tabbed card and lets an operator add, change, copy or delete it.
 * Most controls are paired with a database column in bound_, so filling the card and switching
 * fields on or off are loops over that list. The mode (browse, add or change) decides what may be
 * typed and how a save behaves, and each change of mode has to be followed by the field and button
 * state calls. Enter is caught by an event filter and runs a handler for the field, which may look
 * for books already listed. Saving checks the controls, copies them into the dataset row, then
 * hands that row to the save routine; a failed save leaves the card in its editing mode.
 */
#include "masterdata/BooksForm.h"

#include "core/AppPaths.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/Openers.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/TypedNumber.h"
#include "masterdata/BookCover.h"
#include "masterdata/BookSave.h"
#include "masterdata/BooksFindForm.h"
#include "printing/FM_PrnBarCode.h"
#include "ui/FormWidgets.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Reads either kind of bound control through one call, so loops over bound_ need not know the
// type. A widget of another kind gives an empty string, not an error.
QString Text(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

// The counterpart of Text for writing. For a combo box this relies on it being editable:
// setCurrentText then accepts a word that is not in the list, while a fixed list would ignore it
// and keep the old choice.
void SetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
}

// Numbers as the card shows them: shortest form, no exponent for ordinary prices.
QString NumberText(const QVariant& v) {
    if (v.isNull())
        return {};
    // Fifteen significant digits hide binary rounding, so a stored 19.899999999999999 shows as
    // 19.9 and 12.50 as 12.5. Other types go through the plain text form below, trimmed of
    // padding.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

// The grid's column order. buildControls pairs these names with its titles by index, so an entry
// added or moved here needs the same change there.
const QStringList kSameColumns{QStringLiteral("publish"),      QStringLiteral("name"),
                               QStringLiteral("price"),        QStringLiteral("author"),
                               QStringLiteral("isbn"),         QStringLiteral("self_no"),
                               QStringLiteral("publish_date"), QStringLiteral("pub_time"),
                               QStringLiteral("print_time"),   QStringLiteral("remark")};

} // namespace

// Prepares the one-record query and its update statements, then builds the controls before
// FormCreate, which reads settings and already touches the widgets. The query is not opened here;
// LoadBook or AddBtnClick does that.
TBooksForm::TBooksForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BooksForm"));
    setWindowTitle(QStringLiteral("图书资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::CloseOnEscape(this); // from a button or a choice too, not only from the watched boxes
    TQ_BooksFind.setSql(QStringLiteral("SELECT * FROM wq_bookinfo where store_no=:store_no and id=:id"));
    TQ_BooksFind.setParam(QStringLiteral("store_no"), QString());
    TQ_BooksFind.setParam(QStringLiteral("id"), 0);
    SetBookUpdateSql(TQ_BooksFind);
    buildControls();
    FormCreate();
}

TBooksForm::~TBooksForm() = default;

// Builds the pages in code and fills bound_ on the way. Qt's default tab order is the order of
// creation, so the order of the calls below also decides where focusNextChild goes when Enter is
// pressed.
void TBooksForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, AddBtn, "AddBtn", QStringLiteral("&A增加"), false));
    bar->addWidget(ui::NewButton(this, ModifyBtn, "ModifyBtn", QStringLiteral("&U修改"), false));
    bar->addWidget(ui::NewButton(this, DeleteBtn, "DeleteBtn", QStringLiteral("&D删除"), false));
    bar->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), false));
    bar->addWidget(ui::NewButton(this, CancelBtn, "CancelBtn", QStringLiteral("&C取消"), false));
    bar->addWidget(ui::NewButton(this, SearchBtn, "SearchBtn", QStringLiteral("&F查找"), false));
    bar->addWidget(
        ui::NewButton(this, Btn_CreBarCode, "Btn_CreBarCode", QStringLiteral("&M生成条码"), false));
    bar->addWidget(ui::NewButton(this, Btn_BarCode, "Btn_BarCode", QStringLiteral("&B打印条码"), false));
    bar->addWidget(ui::NewButton(this, Btn_Copy, "Btn_Copy", QStringLiteral("&P复制"), false));
    bar->addWidget(ui::NewButton(this, CloseBtn, "CloseBtn", QStringLiteral("&O退出"), false));
    bar->addStretch();
    root->addLayout(bar);

    PageControl1 = new QTabWidget(this);
    root->addWidget(PageControl1, 1);

    // Page 基本资料: three label/field pairs a row.
    auto* basic = new QWidget;
    auto* grid = new QGridLayout(basic);
    int row = 0, col = 0;
    // Counts in label/field pairs, three to a row, and starts a new row when the next span does
    // not fit. The name has span 2 at col 0: its label takes grid column 0, its field columns 1 to
    // 3, and the publisher follows at column 4.
    auto place = [&](const QString& label, QWidget* w, int span = 1) {
        if (col + span > 3) {
            ++row;
            col = 0;
        }
        ui::AddField(grid, label, w, row, col * 2, span * 2 - 1);
        col += span;
    };
    // Creates, places and binds a text field in one step. Passing an empty column leaves the
    // control out of bound_, and its value must then be loaded and stored by hand.
    auto edit = [&](QLineEdit*& e, const QString& name, const QString& label, const QString& column,
                    int span = 1) {
        e = new QLineEdit(basic);
        e->setObjectName(name);
        place(label, e, span);
        if (!column.isEmpty())
            bound_.emplace_back(e, column);
    };
    auto combo = [&](QComboBox*& c, const QString& name, const QString& label, const QString& column) {
        c = new QComboBox(basic);
        c->setObjectName(name);
        // Editable so that a stored word missing from the dictionary can still be shown, and so
        // that a dictionary number can be typed for SelectDictByNumber to translate. NoInsert
        // keeps typed text from being added to the list.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(8);
        place(label, c);
        if (!column.isEmpty())
            bound_.emplace_back(c, column);
    };
    edit(CT_ISBN, QStringLiteral("CT_ISBN"), QStringLiteral("ISBN/条形码"), QStringLiteral("isbn"));
    edit(ct_selfno, QStringLiteral("ct_selfno"), QStringLiteral("自编码"), QStringLiteral("self_no"));
    // Left unbound because the record keeps the dictionary number while the box shows the word.
    // setIsbnClassFrom and recordFromControls translate between the two.
    combo(CT_ISBN_class, QStringLiteral("CT_ISBN_class"), QStringLiteral("ISBN分类"), {});
    edit(ct_name, QStringLiteral("ct_name"), QStringLiteral("名称"), QStringLiteral("name"), 2);
    combo(ct_publish, QStringLiteral("ct_publish"), QStringLiteral("出版社"), QStringLiteral("publish"));
    edit(ct_price, QStringLiteral("ct_price"), QStringLiteral("售价"), QStringLiteral("price"));
    edit(ct_Inprice, QStringLiteral("ct_Inprice"), QStringLiteral("进货价音像"), QStringLiteral("in_price"));
    edit(CT_pack, QStringLiteral("CT_pack"), QStringLiteral("册数/包"), QStringLiteral("pack"));
    edit(CT_InDiscount, QStringLiteral("CT_InDiscount"), QStringLiteral("进货折扣"),
         QStringLiteral("in_discount"));
    edit(CT_discount, QStringLiteral("CT_discount"), QStringLiteral("批销折扣"), QStringLiteral("discount"));
    edit(DBT_SaleDiscount, QStringLiteral("DBT_SaleDiscount"), QStringLiteral("零售折扣"),
         QStringLiteral("sale_discount"));
    edit(DBT_FstPrice, QStringLiteral("DBT_FstPrice"), QStringLiteral("零售会员折扣"),
         QStringLiteral("fst_price"));
    combo(CT_busi_class, QStringLiteral("CT_busi_class"), QStringLiteral("营业类别"),
          QStringLiteral("busi_class"));
    combo(CT_self_class, QStringLiteral("CT_self_class"), QStringLiteral("自定类别"),
          QStringLiteral("self_class"));
    combo(CT_media, QStringLiteral("CT_media"), QStringLiteral("介质"), QStringLiteral("media"));
    combo(CT_book_size, QStringLiteral("CT_book_size"), QStringLiteral("开本"), QStringLiteral("book_size"));
    combo(CT_BOOK_SET, QStringLiteral("CT_BOOK_SET"), QStringLiteral("装帧"), QStringLiteral("book_set"));
    edit(CT_Author, QStringLiteral("CT_Author"), QStringLiteral("作者"), QStringLiteral("author"));
    edit(CT_TRANSLATOR, QStringLiteral("CT_TRANSLATOR"), QStringLiteral("译者"),
         QStringLiteral("translator"));
    edit(CT_PUB_TIME, QStringLiteral("CT_PUB_TIME"), QStringLiteral("版次"), QStringLiteral("pub_time"));
    edit(CT_PRINT_TIME, QStringLiteral("CT_PRINT_TIME"), QStringLiteral("印次"),
         QStringLiteral("print_time"));
    CT_Publish_Date = new QDateEdit(basic);
    CT_Publish_Date->setObjectName(QStringLiteral("CT_Publish_Date"));
    CT_Publish_Date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    CT_Publish_Date->setCalendarPopup(true);
    place(QStringLiteral("出版日期"), CT_Publish_Date);
    combo(DBCB_BookClass, QStringLiteral("DBCB_BookClass"), QStringLiteral("二级分类"),
          QStringLiteral("book_class"));
    combo(CT_Boot_Type, QStringLiteral("CT_Boot_Type"), QStringLiteral("购销方式"),
          QStringLiteral("in_mode"));
    edit(CT_Remark, QStringLiteral("CT_Remark"), QStringLiteral("备注"), QStringLiteral("remark"), 2);
    edit(ct_fstLib, QStringLiteral("ct_fstLib"), QStringLiteral("期初库存"), QStringLiteral("fst_lib"));
    auto* checks = new QHBoxLayout;
    cbx_InputLib = new QCheckBox(QStringLiteral("录入期初库存"), basic);
    cbx_ContInput = new QCheckBox(QStringLiteral("连续录入"), basic);
    cbx_AutoCreBarCode = new QCheckBox(QStringLiteral("&T生成条码检测"), basic);
    for (QCheckBox* c : {cbx_InputLib, cbx_ContInput, cbx_AutoCreBarCode})
        checks->addWidget(c);
    checks->addStretch();
    // The check boxes take a row of their own across all six grid columns; the empty row after it
    // absorbs spare height so the fields stay together at the top.
    grid->addLayout(checks, ++row, 0, 1, 6);
    grid->setRowStretch(row + 1, 1);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
    PageControl1->addTab(basic, QStringLiteral("基本资料"));

    // Page 详细资料.
    auto* detail = new QWidget;
    auto* dgrid = new QGridLayout(detail);
    int drow = 0;
    // Like edit above, but one field to a row, and every field on this page is bound.
    auto dedit = [&](QLineEdit*& e, const QString& name, const QString& label, const QString& column) {
        e = new QLineEdit(detail);
        e->setObjectName(name);
        ui::AddField(dgrid, label, e, drow++, 0);
        bound_.emplace_back(e, column);
    };
    dedit(CT_PAPER_COUNT, QStringLiteral("CT_PAPER_COUNT"), QStringLiteral("印张"),
          QStringLiteral("paper_count"));
    dedit(CT_PAGE_WORD, QStringLiteral("CT_PAGE_WORD"), QStringLiteral("页数/字数"),
          QStringLiteral("page_word"));
    dedit(CT_PRINT_COUNT, QStringLiteral("CT_PRINT_COUNT"), QStringLiteral("印数"),
          QStringLiteral("print_count"));
    dedit(CT_seri_name, QStringLiteral("CT_seri_name"), QStringLiteral("丛书"), QStringLiteral("seri_name"));
    dedit(CT_seq_no, QStringLiteral("CT_seq_no"), QStringLiteral("刊号"), QStringLiteral("seq_no"));
    dedit(CT_Issue_no, QStringLiteral("CT_Issue_no"), QStringLiteral("期号"), QStringLiteral("issue_no"));
    cbx_UseVaZazeLib = new QCheckBox(QStringLiteral("使用辅助书目库"), detail);
    dgrid->addWidget(cbx_UseVaZazeLib, drow++, 1);
    dgrid->setRowStretch(drow, 1);
    PageControl1->addTab(detail, QStringLiteral("详细资料"));

    // Page 目录/内容.
    auto* texts = new QWidget;
    auto* tl = new QVBoxLayout(texts);
    auto memo = [&](QPlainTextEdit*& m, const QString& name, const QString& label) {
        tl->addWidget(new QLabel(label, texts));
        m = new QPlainTextEdit(texts);
        m->setObjectName(name);
        // Tab leaves the memo instead of typing a tab character, so the keyboard can walk through
        // the page.
        m->setTabChangesFocus(true);
        tl->addWidget(m);
    };
    memo(Memo_list, QStringLiteral("Memo_list"), QStringLiteral("目录"));
    memo(Memo_content, QStringLiteral("Memo_content"), QStringLiteral("内容概要"));
    memo(Memo_Preface, QStringLiteral("Memo_Preface"), QStringLiteral("前言"));
    PageControl1->addTab(texts, QStringLiteral("目录/内容"));

    // Page 封面/图片.
    book_img = new QLabel;
    book_img->setObjectName(QStringLiteral("book_img"));
    book_img->setAlignment(Qt::AlignCenter);
    PageControl1->addTab(book_img, QStringLiteral("封面/图片"));

    // The duplicate list under the pages, hidden until used.
    TQ_SameBookList.setSql(core::sql::NoRows(QStringLiteral("SELECT * FROM wq_bookinfo")));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    sameModel_ = new db::DatasetModel(&TQ_SameBookList, this);
    // The list is for choosing a row; copying or opening the chosen book goes through
    // DBGrid1Choose and Btn_CopyClick.
    sameModel_->setReadOnly(true);
    sameModel_->setVisibleFields(kSameColumns);
    const QStringList titles{QStringLiteral("出版社"),    QStringLiteral("名称"),
                             QStringLiteral("单价"),      QStringLiteral("作者"),
                             QStringLiteral("ISBN/ISRC"), QStringLiteral("自编号/条码"),
                             QStringLiteral("出版日期"),  QStringLiteral("版次"),
                             QStringLiteral("印次"),      QStringLiteral("备注")};
    for (int i = 0; i < kSameColumns.size(); ++i)
        sameModel_->setCaption(kSameColumns[i], titles[i]);
    sameModel_->bindView(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A right click is delivered as a signal, which is used below to hide the list instead of
    // opening a menu.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setMaximumHeight(180);
    DBGrid1->hide();
    root->addWidget(DBGrid1);

    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, &TBooksForm::AddBtnClick);
    ui::connectGuarded(ModifyBtn, &QPushButton::clicked, this, &TBooksForm::ModifyBtnClick);
    ui::connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TBooksForm::DeleteBtnClick);
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    ui::connectGuarded(CancelBtn, &QPushButton::clicked, this, &TBooksForm::CancelBtnClick);
    ui::connectGuarded(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(Btn_CreBarCode, &QPushButton::clicked, this, &TBooksForm::Btn_CreBarCodeClick);
    ui::connectGuarded(Btn_BarCode, &QPushButton::clicked, this, &TBooksForm::Btn_BarCodeClick);
    ui::connectGuarded(Btn_Copy, &QPushButton::clicked, this, &TBooksForm::Btn_CopyClick);
    ui::connectGuarded(SearchBtn, &QPushButton::clicked, this, &TBooksForm::SearchBtnClick);
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, &TBooksForm::DBGrid1Choose);
    ui::connectGuarded(DBGrid1, &QWidget::customContextMenuRequested, this, &TBooksForm::HideSameBookList);
    ui::connectGuarded(cbx_UseVaZazeLib, &QCheckBox::clicked, this, &TBooksForm::cbx_UseVaZazeLibClick);
    // While barcode checking is on, the own code cannot be typed. Switching it off frees the field
    // only during an edit, so a browsed record stays locked.
    ui::connectGuarded(cbx_AutoCreBarCode, &QCheckBox::toggled, this,
                       [this](bool on) { ct_selfno->setEnabled(!on && mode_ != Mode::Browse); });
    // activated fires for a choice by the operator, not for setCurrentText. That matters because
    // FillSecondClass clears the second class box, which would wipe the value showRecord has just
    // put there.
    ui::connectGuarded(CT_self_class, &QComboBox::activated, this, [this] { FillSecondClass(); });
    // Texts and cover are read when their page is opened, so stepping through books on the first
    // page costs no extra queries. The numbers 2 and 3 are tab positions and must follow the
    // addTab order above; showRecord uses the same numbers.
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 2)
            loadTexts();
        else if (page == 3)
            loadCover();
    });

    // Enter moves on (or runs the field's own handler); Esc closes the card or the list.
    for (QWidget* w : findChildren<QWidget*>()) {
        // The editors inside combos and the date picker pass their keys on to them.
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        // The memos and buttons are left out on purpose of the key handling: Enter in a memo has
        // to start a new line, and a button reacts to keys by itself.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w) ||
            qobject_cast<QCheckBox*>(w) || w == DBGrid1)
            w->installEventFilter(this);
    }
}

// Reads the settings once, when the card is created, and shapes the first page by them. Settings
// changed later have no effect on this card's stored copies.
void TBooksForm::FormCreate() {
    CT_Publish_Date->setDate(QDate::currentDate().addDays(-180));
    const core::RunState& g = core::G();
    Is_NoBookInSellCalPrice =
        core::GetConfigValue(QStringLiteral("USENOBOOKINSELLCALPRICE"), QStringLiteral("0"));
    // Settings for working out a sale price from the purchase price in ct_InpriceKeyPress. A
    // factor that is not a number becomes 1, and an empty class list turns the calculation off,
    // since no class could match.
    if (Is_NoBookInSellCalPrice != QLatin1String("0")) {
        bool ok = false;
        If_NoBookInSellSale =
            core::GetConfigValue(QStringLiteral("NOBOOKINSELLSALE"), QStringLiteral("1")).toDouble(&ok);
        if (!ok)
            If_NoBookInSellSale = 1;
        Is_NoBookInSellPriceSel =
            core::GetConfigValue(QStringLiteral("NOBOOKINSELLPRICESEL"), QStringLiteral("0"));
        Is_NoBookInSellClass = core::GetConfigValue(QStringLiteral("NOBOOKINSELLCLASS"), QString());
        if (Is_NoBookInSellClass.trimmed().isEmpty())
            Is_NoBookInSellCalPrice = QStringLiteral("0");
    }
    const bool second = g.USESECONDCLASS == QLatin1String("1");
    // Hides the second class together with its label. The label is found as the layout item just
    // before the field, so this depends on the label being added to the grid directly ahead of its
    // field.
    for (QWidget* w : {static_cast<QWidget*>(DBCB_BookClass)}) {
        w->setVisible(second);
        if (auto* l = qobject_cast<QGridLayout*>(w->parentWidget()->layout())) {
            const int i = l->indexOf(w);
            if (i > 0)
                l->itemAt(i - 1)->widget()->setVisible(second);
        }
    }
    Is_SelfBarHead = core::GetConfigValue(QStringLiteral("SELFBARHEAD"), QStringLiteral("5"));
    Is_MustUptBookRec = core::GetConfigValue(QStringLiteral("MUSTUPTBOOKREC"), QStringLiteral("0"));
    // SaveBtnClick tests this setting for "2" alone, and "1" is turned into "0" here, so both
    // leave the queueing of changes to the number of stores.
    if (Is_MustUptBookRec == QLatin1String("1"))
        Is_MustUptBookRec = QStringLiteral("0");
    Is_QryIsbn = core::GetConfigValue(QStringLiteral("QRY_ISBN"), QStringLiteral("1"));
    Is_IsbnPos = core::GetConfigValue(QStringLiteral("IPT_ISBNPOS"), QStringLiteral("0"));
    if (Is_IsbnPos == QLatin1String("1")) {
        // The own code stands before the ISBN on the first row.
        auto* l = qobject_cast<QGridLayout*>(CT_ISBN->parentWidget()->layout());
        // Both labels are looked up before anything moves, because adding a widget to the grid
        // again takes it out of its old place and shifts the indexes. Re-adding each label right
        // before its field keeps the pairs adjacent, which the lookup for CT_Boot_Type further
        // down relies on.
        auto* isbnLabel = l->itemAt(l->indexOf(CT_ISBN) - 1)->widget();
        auto* selfLabel = l->itemAt(l->indexOf(ct_selfno) - 1)->widget();
        l->addWidget(selfLabel, 0, 0);
        l->addWidget(ct_selfno, 0, 1);
        l->addWidget(isbnLabel, 0, 2);
        l->addWidget(CT_ISBN, 0, 3);
        // Moving widgets in the grid does not change the tab order, so it is set to match the new
        // positions.
        setTabOrder(ct_selfno, CT_ISBN);
    }
    // With any other setting the publisher list stays empty and the name has to be typed or come
    // from the ISBN.
    if (core::GetConfigValue(QStringLiteral("BOOKALLPUBLISH"), QStringLiteral("1")) == QLatin1String("1"))
        core::FillComboFromSql(ct_publish,
                               QStringLiteral("select name from wq_publish group by name order by name"),
                               QStringLiteral("name"), -1);
    core::LoadDictToCombo(CT_busi_class, QStringLiteral("WQ_BUSI_CLASS"), 0);
    core::LoadDictToCombo(CT_self_class, QStringLiteral("WQ_BOOKSELF"), 0);
    core::LoadDictToCombo(CT_ISBN_class, QStringLiteral("WQ_ISBN"), 0);
    core::LoadDictToCombo(CT_media, QStringLiteral("WQ_MEDIA"), 0);
    core::LoadDictToCombo(CT_book_size, QStringLiteral("WQ_BOOKSIZE"), 0);
    core::LoadDictToCombo(CT_BOOK_SET, QStringLiteral("WQ_BOOKCOVER"), 0);
    Is_UseNetStore = core::GetConfigValue(QStringLiteral("USENETSTORE"), QStringLiteral("0"));
    const bool inMode = g.USEBOOKINFOINMODE == QLatin1String("1");
    // The field stays in bound_ even when hidden, so it is still filled and saved with the record;
    // its dictionary is loaded only when it is shown.
    CT_Boot_Type->setVisible(inMode);
    if (auto* l = qobject_cast<QGridLayout*>(CT_Boot_Type->parentWidget()->layout()))
        l->itemAt(l->indexOf(CT_Boot_Type) - 1)->widget()->setVisible(inMode);
    if (inMode)
        core::LoadDictToCombo(CT_Boot_Type, QStringLiteral("JX_BOOKINMODE"), 0);
    // The box shows whether the library could really be opened, not merely what the setting says.
    if (core::GetConfigValue(QStringLiteral("USEVAZAZELIB"), QStringLiteral("0")) == QLatin1String("1"))
        cbx_UseVaZazeLib->setChecked(connectBookLib(true));
    // The card starts in browse state with nothing loaded, so only the buttons for adding,
    // changing, deleting and searching are enabled among those SetButtonsState controls.
    SetFieldsEnabled(false);
    SetButtonsState(false);
}

// Opens the auxiliary book library beside the program and tells whether its file is there. The
// connection belongs to the shared data module, so a second card finds it open and leaves its
// parameters alone.
bool TBooksForm::connectBookLib(bool showMissing) {
    const QString path = core::ProgramFolder() + QStringLiteral("/booklib/jxbooklib");
    db::Connection& lib = core::WQdata->VaZazeLib;
    if (!QFile::exists(path)) {
        if (showMissing)
            ui::ShowMessage(QStringLiteral("注意!辅助书目库文件不存在"));
        // The setting is switched off along with the refusal, so the next card does not try again
        // and repeat the message.
        core::SetConfigValue(QStringLiteral("USEVAZAZELIB"), QStringLiteral("0"));
        return false;
    }
    if (!lib.connected()) {
        lib.params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                        QStringLiteral("USER_NAME=SYSDBA"),
                        QStringLiteral("password=") +
                            db::paramListValue(core::MainDb().params(), QStringLiteral("password"))};
        lib.open();
    }
    return true;
}

// Connected to clicked and not to toggled, so correcting the tick below does not call this handler
// a second time. The setting is stored as "1" only after the library has been reached.
void TBooksForm::cbx_UseVaZazeLibClick() {
    if (cbx_UseVaZazeLib->isChecked()) {
        const bool ok = connectBookLib(true);
        cbx_UseVaZazeLib->setChecked(ok);
        if (ok)
            core::SetConfigValue(QStringLiteral("USEVAZAZELIB"), QStringLiteral("1"));
    } else {
        core::SetConfigValue(QStringLiteral("USEVAZAZELIB"), QStringLiteral("0"));
    }
}

// Registers the window that wants to hear about the next saved book, or clears it with null.
// AddBtnClick clears it, so a caller that wants the result must register after the add has begun.
void TBooksForm::SetFMInputOrder(core::IBookReceiver* Receiver) {
    LFM_InputOrder = Receiver;
    LFM_Window = Receiver ? Receiver->ReceiverWindow() : nullptr;
}

bool TBooksForm::IsEditing() const {
    return mode_ != Mode::Browse;
}

// Locks or frees the bound fields, then the controls that are not in bound_. The second class is
// left out of the loop and handled separately, as it may be typed only when the second class
// setting is on.
void TBooksForm::SetFieldsEnabled(bool Enabled) {
    for (auto& [w, column] : bound_)
        if (w != DBCB_BookClass)
            w->setEnabled(Enabled);
    CT_ISBN_class->setEnabled(Enabled);
    CT_Publish_Date->setEnabled(Enabled);
    if (core::G().USESECONDCLASS == QLatin1String("1"))
        DBCB_BookClass->setEnabled(Enabled);
    for (QPlainTextEdit* m : {Memo_list, Memo_content, Memo_Preface})
        m->setReadOnly(!Enabled);
    // Must come after the loop, which has just enabled the own code along with the other bound
    // fields.
    if (Enabled && cbx_AutoCreBarCode->isChecked())
        ct_selfno->setEnabled(false);
}

// Add, change, delete and search are available exactly when save, cancel and barcode creation are
// not. HideSameBookList reads the save button as its sign that an edit is going on. Copy is hidden
// here in both cases; showSameBooks brings it back with the list.
void TBooksForm::SetButtonsState(bool Editing) {
    for (QPushButton* b : {AddBtn, ModifyBtn, DeleteBtn, SearchBtn})
        b->setEnabled(!Editing);
    for (QPushButton* b : {SaveBtn, CancelBtn, Btn_CreBarCode})
        b->setEnabled(Editing);
    Btn_Copy->hide();
}

// A missing or unreadable date leaves the picker as it was, because a date picker has no empty
// state to show.
void TBooksForm::setDateFrom(const QVariant& value) {
    const QDateTime d = value.toDateTime();
    if (d.isValid())
        CT_Publish_Date->setDate(d.date());
}

// Turns the stored number into the dictionary's word. A null in the record counts as number 0.
void TBooksForm::setIsbnClassFrom(const QVariant& keyId) {
    CT_ISBN_class->setCurrentText(core::GetDictKeyWord(QStringLiteral("WQ_ISBN"), keyId.toInt()));
}

// Refills every control from the current row, or blanks them when there is none. It changes
// neither the mode nor what is enabled, so callers follow it with SetFieldsEnabled and
// SetButtonsState where the mode has changed.
void TBooksForm::showRecord() {
    const bool has = TQ_BooksFind.isOpen() && !TQ_BooksFind.isEmpty();
    for (auto& [w, column] : bound_)
        SetText(w, has ? NumberText(TQ_BooksFind.value(column)) : QString());
    if (has) {
        setDateFrom(TQ_BooksFind.value(QStringLiteral("publish_date")));
        setIsbnClassFrom(TQ_BooksFind.value(QStringLiteral("isbn_class")));
    } else {
        CT_ISBN_class->setCurrentText(QString());
    }
    // Cleared for every record so the texts and cover of the previous book cannot remain beside
    // the new one. If one of those pages is in front it is read again at once, since no page
    // change will come to trigger it.
    for (QPlainTextEdit* m : {Memo_list, Memo_content, Memo_Preface})
        m->clear();
    book_img->clear();
    if (PageControl1->currentIndex() == 2)
        loadTexts();
    else if (PageControl1->currentIndex() == 3)
        loadCover();
}

// Loads a book by its store and id and puts the card in browse mode. Whatever the card held is
// replaced without a question, an entry in progress included.
void TBooksForm::LoadBook(const QString& StoreNo, int BookId) {
    TQ_BooksFind.close();
    TQ_BooksFind.setParam(QStringLiteral("store_no"), StoreNo);
    TQ_BooksFind.setParam(QStringLiteral("id"), BookId);
    TQ_BooksFind.open();
    mode_ = Mode::Browse;
    showRecord();
    SetFieldsEnabled(false);
    SetButtonsState(false);
}

// Starts a new record. The order matters: values to carry over are read while the old book is
// still open, then the dataset is reopened and given an empty row, the card is blanked by
// showRecord, and only then are the defaults written into the controls.
void TBooksForm::AddBtnClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_INPUT"), true))
        return;
    try {
        HideSameBookList();
        cbx_AutoCreBarCode->setChecked(false);
        SetFMInputOrder(nullptr);
        // Carrying over needs a book in browse mode. That is the case after a save with continuous
        // entry on, so a run of similar books keeps its classes; a cancelled new entry leaves no
        // row and falls back to the defaults.
        const bool shown = TQ_BooksFind.isOpen() && !TQ_BooksFind.isEmpty() && mode_ == Mode::Browse;
        // Classes, publisher and discounts of the book shown carry over to the new one.
        QVariantMap carry;
        if (shown)
            for (const char* f : {"self_class", "busi_class", "book_class", "media", "book_size", "book_set",
                                  "publish", "discount", "sale_discount", "in_discount", "fst_price"})
                carry.insert(QString::fromLatin1(f), TQ_BooksFind.value(QString::fromLatin1(f)));
        TQ_BooksFind.close();
        TQ_BooksFind.setParam(QStringLiteral("store_no"), QString());
        TQ_BooksFind.setParam(QStringLiteral("id"), 0);
        TQ_BooksFind.open();
        TQ_BooksFind.append();
        mode_ = Mode::Add;
        showRecord();
        auto firstOf = [](QComboBox* c) { return c->count() > 0 ? c->itemText(0) : QString(); };
        const std::pair<QComboBox*, const char*> classes[] = {
            {CT_self_class, "self_class"}, {CT_busi_class, "busi_class"}, {DBCB_BookClass, "book_class"},
            {CT_media, "media"},           {CT_book_size, "book_size"},   {CT_BOOK_SET, "book_set"}};
        // A class that is blank in the book before takes the first entry of its list, and stays
        // blank if that list is empty.
        for (auto [c, f] : classes) {
            const QString v = carry.value(QString::fromLatin1(f)).toString().trimmed();
            c->setCurrentText(v.isEmpty() ? firstOf(c) : v);
        }
        if (shown) {
            ct_publish->setCurrentText(carry.value(QStringLiteral("publish")).toString().trimmed());
            CT_discount->setText(NumberText(carry.value(QStringLiteral("discount"))));
            DBT_SaleDiscount->setText(NumberText(carry.value(QStringLiteral("sale_discount"))));
            CT_InDiscount->setText(NumberText(carry.value(QStringLiteral("in_discount"))));
            DBT_FstPrice->setText(NumberText(carry.value(QStringLiteral("fst_price"))));
        } else {
            CT_pack->setText(QStringLiteral("50"));
        }
        CT_ISBN_class->setCurrentIndex(CT_ISBN_class->count() > 0 ? 0 : -1);
        // The picker would otherwise keep the date of the book shown before, because the new row's
        // empty date does not change it.
        CT_Publish_Date->setDate(QDate::currentDate().addDays(-60));
        SetFieldsEnabled(true);
        SetButtonsState(true);
        PageControl1->setCurrentIndex(0);
        (Is_IsbnPos == QLatin1String("0") ? static_cast<QWidget*>(CT_ISBN) : ct_selfno)->setFocus();
    } catch (const std::exception&) {
        // Any failure on the way returns the card to an empty browse state rather than leaving
        // fields open for typing with no row behind them. The exception ends here and is not
        // passed on.
        TQ_BooksFind.close();
        mode_ = Mode::Browse;
        SetFieldsEnabled(false);
        SetButtonsState(false);
    }
}

// Switches the loaded book to editing. The dataset itself is not put in edit state yet;
// recordFromControls does that at save time, so typing changes the controls alone until then.
void TBooksForm::ModifyBtnClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_MODI"), true))
        return;
    if (!TQ_BooksFind.isOpen() || TQ_BooksFind.isEmpty()) {
        ui::MessageBox(QStringLiteral("请首先选择你想修改的书目"), QStringLiteral("提示"));
        return;
    }
    mode_ = Mode::Change;
    SetFieldsEnabled(true);
    SetButtonsState(true);
    ct_fstLib->setEnabled(false); // opening stock only comes with a new book
    PageControl1->setCurrentIndex(0);
    (Is_IsbnPos == QLatin1String("0") ? static_cast<QWidget*>(ct_selfno) : CT_ISBN)->setFocus();
}

// Undoes an entry in two steps. cancel drops a row still being edited, while cancelUpdates drops
// one that recordFromControls has already posted but that a failed save did not write. showRecord
// then puts the stored values back in the controls.
void TBooksForm::CancelBtnClick() {
    if (TQ_BooksFind.isOpen()) {
        if (TQ_BooksFind.state() != db::Dataset::State::Browse)
            TQ_BooksFind.cancel();
        TQ_BooksFind.cancelUpdates();
    }
    mode_ = Mode::Browse;
    HideSameBookList();
    showRecord();
    SetFieldsEnabled(false);
    SetButtonsState(false);
    // With continuous entry ticked, cancelling goes straight on to a fresh record; the box has to
    // be unticked to get back to browsing.
    if (cbx_ContInput->isChecked())
        AddBtnClick();
}

// Keeps the order of the first fields: ISBN, own code, name by default, or own code, ISBN, name
// when the setting puts the own code first. ct_selfnoKeyPress holds the other half of the rule.
void TBooksForm::focusAfterIsbn() {
    (Is_IsbnPos == QLatin1String("0") ? static_cast<QWidget*>(ct_selfno) : ct_name)->setFocus();
}

// Runs a duplicate query and shows its rows. True means the list now has the keyboard, so the
// caller must return without moving the focus; false means nothing was found and entry goes on.
bool TBooksForm::showSameBooks(const QString& sql, const QVariantMap& params) {
    TQ_SameBookList.close();
    TQ_SameBookList.setSql(sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        TQ_SameBookList.setParam(it.key(), it.value());
    TQ_SameBookList.open();
    if (TQ_SameBookList.isEmpty())
        return false;
    DBGrid1->show();
    Btn_Copy->show();
    DBGrid1->setFocus();
    return true;
}

// Runs on Enter in the ISBN field: checks the code, derives a related code where the own code is
// empty, fills in the publisher, looks for the same ISBN in this store and finally asks the book
// library. A wrong code returns early, which leaves the cursor in the field to correct it.
void TBooksForm::CT_ISBNKeyPress() {
    QString code = CT_ISBN->text().trimmed().toUpper();
    CT_ISBN->setText(code);
    // Only complete codes of these two forms are checked here. Shop barcodes, serials and
    // shortened codes pass through, as they do not follow this pattern.
    const bool isbn10 = code.startsWith(QLatin1Char('7')) && code.length() == 10;
    const bool ean13 = code.startsWith(QLatin1String("9787")) && code.length() == 13;
    try {
        if ((isbn10 || ean13) && core::IsbnChecksumError(code)) {
            ui::ShowMessage(QStringLiteral("ISBN不正确"));
            return;
        }
    } catch (const std::invalid_argument&) {
        ui::ShowMessage(QStringLiteral("ISBN不正确"));
        return;
    }
    // An own code already entered is never overwritten, and nothing is derived when the own code
    // comes first, because the operator has then passed that field already.
    const bool convert = ct_selfno->text().trimmed().isEmpty() && Is_IsbnPos == QLatin1String("0");
    if (convert && code.startsWith(QLatin1String("977")) && code.length() >= 13) {
        const QString issn = core::PeriodicalBarcodeToIssn(code);
        // The setting decides where the ISSN goes: with "0" it becomes the own code and the
        // barcode stays in the ISBN field, otherwise it replaces the barcode. In the second case
        // code is updated too, so the publisher and duplicate lookups below use what the field
        // shows.
        if (core::G().USE13ISSNCOV8 == QLatin1String("0")) {
            ct_selfno->setText(issn);
        } else {
            CT_ISBN->setText(issn);
            code = issn;
        }
    } else if (convert &&
               ((code.startsWith(QLatin1Char('7')) && (code.length() == 9 || code.length() == 10)) ||
                (code.startsWith(QLatin1String("9787")) && code.length() == 12))) {
        try {
            // Nine characters are an ISBN typed without its check digit. It is completed first and
            // written back, so that the duplicate query compares the full code.
            if (code.length() == 9) {
                code += core::IsbnCheckDigit(code);
                CT_ISBN->setText(code);
            }
            // The own code is the 13-digit form. For a ten-character ISBN beginning 712345678 the
            // old check digit is dropped and the body becomes 978712345678, to which a new check
            // digit is added; a twelve-digit code is already such a body.
            const QString body = code.length() == 12 ? code : QStringLiteral("978") + code.left(9);
            ct_selfno->setText(body + core::IsbnCheckDigit(body));
        } catch (const std::invalid_argument&) {
            ui::ShowMessage(QStringLiteral("ISBN不正确"));
            return;
        }
    }
    if (!code.isEmpty()) {
        const QString pub = core::GetIsbnPublisherCode(code);
        // "-1" means no publisher part could be taken from the code, and the publisher is left
        // alone. Otherwise min() reduces several names under one number to a single value, and a
        // number without a name empties the box.
        if (pub != QLatin1String("-1")) {
            const QVariant name =
                core::MainDb().scalar(QStringLiteral("select min(name) from wq_publish where pub_no=:pub_no"),
                                      {{QStringLiteral("pub_no"), pub}});
            ct_publish->setCurrentText(name.toString().trimmed());
        }
    }
    if (Is_QryIsbn == QLatin1String("1")) {
        if (showSameBooks(
                QStringLiteral("SELECT * FROM wq_bookinfo WHERE store_no=:store_no and isbn = :isbn"),
                {{QStringLiteral("store_no"), core::G().Gs_StoreNo}, {QStringLiteral("isbn"), code}}))
            return;
    }
    // Reached only when no duplicate was listed, so data from the library does not overwrite the
    // card while the operator is choosing from the list.
    if (cbx_UseVaZazeLib->isChecked())
        LoadFromBookLib();
    focusAfterIsbn();
}

// Enter in the own code: the same duplicate search by own code, skipped when it is empty, then the
// book library, which is still looked up by the ISBN field.
void TBooksForm::ct_selfnoKeyPress() {
    const QString self = ct_selfno->text().trimmed();
    if (!self.isEmpty() && Is_QryIsbn == QLatin1String("1")) {
        if (showSameBooks(
                QStringLiteral("SELECT * FROM wq_bookinfo WHERE store_no=:store_no and self_no = :self_no"),
                {{QStringLiteral("store_no"), core::G().Gs_StoreNo}, {QStringLiteral("self_no"), self}}))
            return;
    }
    if (cbx_UseVaZazeLib->isChecked())
        LoadFromBookLib();
    (Is_IsbnPos == QLatin1String("1") ? static_cast<QWidget*>(CT_ISBN) : ct_name)->setFocus();
}

// Enter in the name lists books of this store that have both the same name and the same ISBN; a
// shared name alone is not reported. This search does not depend on the duplicate query setting.
void TBooksForm::ct_nameKeyPress() {
    QString sql = QStringLiteral(
        "SELECT * FROM wq_bookinfo WHERE store_no=:store_no and name = :Ls_name and isbn = :isbn");
    QVariantMap p{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                  {QStringLiteral("Ls_name"), ct_name->text()},
                  {QStringLiteral("isbn"), CT_ISBN->text()}};
    // The record being changed would match itself, so its own id is left out.
    if (mode_ == Mode::Change) {
        sql += QStringLiteral(" and id <> :book_id");
        p.insert(QStringLiteral("book_id"), TQ_BooksFind.value(QStringLiteral("id")));
    }
    if (showSameBooks(sql, p))
        return;
    focusNextChild();
}

// Enter in the purchase price can work out the sale price. The setting "1" looks at the own class,
// any other value except "0" at the business class. With a factor of 1.5 a purchase price of 20
// gives 30. Whatever the outcome, the cursor goes on to the author.
void TBooksForm::ct_InpriceKeyPress() {
    if (Is_NoBookInSellCalPrice != QLatin1String("0") && Is_NoBookInSellPriceSel == QLatin1String("0")) {
        const QString cls = Is_NoBookInSellCalPrice == QLatin1String("1") ? CT_self_class->currentText()
                                                                          : CT_busi_class->currentText();
        bool ok = false;
        const double inPrice = ct_Inprice->text().trimmed().toDouble(&ok);
        // The configured classes are one string and the class is looked for inside it, so a class
        // also matches when it is part of a longer name there. The empty test is needed because
        // every string contains the empty one.
        if (!cls.isEmpty() && Is_NoBookInSellClass.contains(cls) && ok)
            ct_price->setText(QString::number(inPrice * If_NoBookInSellSale, 'g', 15));
    }
    CT_Author->setFocus();
}

// The remark is normally the last field typed, so Enter offers to save. When opening stock is
// being entered the cursor moves on instead, since that field comes after the remark.
void TBooksForm::CT_RemarkKeyPress() {
    if (cbx_InputLib->isChecked()) {
        focusNextChild();
        return;
    }
    if (ui::AskYesNo(QStringLiteral("现在就保存吗？"), QStringLiteral("系统提示")))
        SaveBtnClick();
}

// Closing the query before hiding the grid means its current row is gone afterwards; callers take
// what they need from the list first.
void TBooksForm::HideSameBookList() {
    TQ_SameBookList.close();
    DBGrid1->hide();
    Btn_Copy->hide();
    if (SaveBtn->isEnabled())
        ct_name->setFocus();
}

// Takes the listed book over into the open record and shows it. Columns are matched by name, and
// those the record lacks are skipped. It does nothing unless the list has a row and the card's
// dataset is open.
void TBooksForm::copyRowIntoRecord() {
    if (!TQ_SameBookList.isOpen() || TQ_SameBookList.isEmpty() || !TQ_BooksFind.isOpen())
        return;
    // Every column of the listed row, then what the card's own fields show.
    for (const QString& f : TQ_SameBookList.fieldNames())
        if (TQ_BooksFind.hasField(f))
            TQ_BooksFind.setValue(f, TQ_SameBookList.value(f));
    // Opening stock belongs to the listed book and is not taken over; it is reset before the loop
    // below copies the record into the controls.
    TQ_BooksFind.setValue(QStringLiteral("fst_lib"), 0);
    for (auto& [w, column] : bound_)
        SetText(w, NumberText(TQ_BooksFind.value(column)));
    setDateFrom(TQ_SameBookList.value(QStringLiteral("publish_date")));
    setIsbnClassFrom(TQ_SameBookList.value(QStringLiteral("isbn_class")));
    ct_fstLib->setEnabled(true);
}

void TBooksForm::Btn_CopyClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_INPUT"), true))
        return;
    copyRowIntoRecord();
    HideSameBookList();
}

// A double click or Enter on a listed book asks what to do with it: Yes copies it into the current
// entry, No opens that book itself for changing, Cancel leaves the list as it is.
void TBooksForm::DBGrid1Choose() {
    if (!TQ_SameBookList.isOpen() || TQ_SameBookList.isEmpty())
        return;
    const ui::Answer a =
        ui::prompts().ask(QStringLiteral("新增复制此条记录吗?[Yes:新增|No:修改|Cancel:取消]"),
                          QStringLiteral("系统信息"), ui::Buttons::YesNoCancel, ui::Icon::Question);
    if (a == ui::Answer::Yes) {
        Btn_CopyClick();
    } else if (a == ui::Answer::No) {
        // The right is checked before the entry in progress is dropped, so a refusal leaves both
        // the card and the list untouched.
        if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_MODI"), true))
            return;
        // The key is read while the list is open. Closing the card's dataset then discards the
        // entry being typed, and the listed book takes its place in change mode.
        const QString store = TQ_SameBookList.asString(QStringLiteral("store_no")).trimmed();
        const int id = TQ_SameBookList.asInteger(QStringLiteral("id"));
        TQ_BooksFind.close();
        TQ_BooksFind.setParam(QStringLiteral("store_no"), store);
        TQ_BooksFind.setParam(QStringLiteral("id"), id);
        TQ_BooksFind.open();
        mode_ = Mode::Change;
        showRecord();
        SetFieldsEnabled(true);
        SetButtonsState(true);
        ct_fstLib->setEnabled(false);
        HideSameBookList();
    }
}

// Lets the operator type a dictionary number in place of its word. A number the dictionary does
// not know keeps the cursor in the box; text that is not a number is taken as typed and the cursor
// moves on.
void TBooksForm::SelectDictByNumber(QComboBox* Combo, const QString& DictName) {
    bool isNumber = false;
    const int key = Combo->currentText().trimmed().toInt(&isNumber);
    if (isNumber) {
        const QString word = core::GetDictKeyWord(DictName, key);
        if (word.isEmpty())
            return;
        Combo->setCurrentText(word);
    }
    focusNextChild();
}

// Each own class has a second class dictionary of its own, named by joining its number to a fixed
// prefix: class number 12 uses JX_BOOKCLASS12. The old list is cleared first, as its words belong
// to another class. An empty own class leaves the list as it was.
void TBooksForm::FillSecondClass() {
    if (core::G().USESECONDCLASS != QLatin1String("1"))
        return;
    const QString self = CT_self_class->currentText().trimmed();
    if (self.isEmpty())
        return;
    const int key = core::GetDictKeyId(QStringLiteral("WQ_BOOKSELF"), self);
    DBCB_BookClass->clear();
    core::LoadDictToCombo(DBCB_BookClass, QStringLiteral("JX_BOOKCLASS") + QString::number(key), 0);
}

// Fills name, publisher, author, price and date from the first row the library has for the ISBN,
// replacing what those fields held. With no ISBN, no open library or no such row, it returns
// silently and typing goes on.
void TBooksForm::LoadFromBookLib() {
    const QString isbn = CT_ISBN->text().trimmed();
    if (isbn.isEmpty() || !core::WQdata->VaZazeLib.connected())
        return;
    db::Query q = core::WQdata->VaZazeLib.exec(QStringLiteral("select * from jx_basbooklib where isbn=:isbn"),
                                               {{QStringLiteral("isbn"), isbn}});
    if (!q.next())
        return;
    const QSqlRecord r = q.record();
    ct_name->setText(r.value(QStringLiteral("name")).toString().trimmed());
    ct_publish->setCurrentText(r.value(QStringLiteral("publish")).toString().trimmed());
    CT_Author->setText(r.value(QStringLiteral("author")).toString().trimmed());
    ct_price->setText(NumberText(r.value(QStringLiteral("price"))));
    setDateFrom(r.value(QStringLiteral("publish_date")));
    ct_fstLib->setText(QStringLiteral("0"));
    ct_fstLib->setEnabled(true);
}

// Makes a barcode for goods without one from the dictionary numbers of the chosen classes and a
// running number. Each class must be a known word; the first that is not stops the work before a
// number is drawn.
void TBooksForm::Btn_CreBarCodeClick() {
    if (!CT_ISBN->text().isEmpty() &&
        !ui::AskYesNo(QStringLiteral("已有ISBN/条形码，继续生成条码吗?"), QStringLiteral("提示")))
        return;
    // Pads to two places so each class keeps a fixed position in the code: 3 becomes 03. A longer
    // number is not cut.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const int busi = core::GetDictKeyId(QStringLiteral("WQ_BUSI_CLASS"), CT_busi_class->currentText());
    if (busi == -1) {
        ui::ShowMessage(QStringLiteral("营业类别不准确!"));
        return;
    }
    const int self = core::GetDictKeyId(QStringLiteral("WQ_BOOKSELF"), CT_self_class->currentText());
    if (self == -1) {
        ui::ShowMessage(QStringLiteral("自定类别不准确!"));
        return;
    }
    // Stays 0 when second classes are not used, which keeps its two places in the code filled with
    // 00.
    int second = 0;
    if (core::G().USESECONDCLASS == QLatin1String("1")) {
        second = core::GetDictKeyId(QStringLiteral("JX_BOOKCLASS") + QString::number(self),
                                    DBCB_BookClass->currentText());
        if (second == -1) {
            ui::ShowMessage(QStringLiteral("二级类别不准确!"));
            return;
        }
    }
    const int media = core::GetDictKeyId(QStringLiteral("WQ_MEDIA"), CT_media->currentText());
    if (media == -1) {
        ui::ShowMessage(QStringLiteral("介质类别不准确!"));
        return;
    }
    // Head 5, business class 1, own class 3, no second class and medium 2 give 51030002; serial 17
    // then makes the body 510300020017, twelve digits before the check digit. That length depends
    // on a one-digit head and business class, two-digit numbers for the others and a serial below
    // 10000.
    const QString prefix = Is_SelfBarHead + QString::number(busi) + two(self) + two(second) + two(media);
    const int serial = core::NextOrderSeq(prefix, prefix);
    const QString body = prefix + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
    CT_ISBN->setText(body + core::IsbnCheckDigit(body));
    // Ticking the box locks the own code and makes SaveBtnClick check that the new code is not
    // already in use in this store.
    cbx_AutoCreBarCode->setChecked(true);
}

// Checks the numeric fields, then moves the controls into the dataset row and posts it. Nothing
// reaches the database here except where numbers are drawn; SaveBookRecord does the writing. False
// means a field was refused, the operator has been told and the row was not touched.
bool TBooksForm::recordFromControls() {
    // Numbers first: a field that is not a number is named, nothing is written.
    struct Num {
        QLineEdit* edit;
        const char* label;
        db::NumberRange range;
    };
    // The opening stock is a number of copies, as an imported title's stock is.
    const Num numbers[] = {{ct_price, "售价", db::AnyFiniteNumber()},
                           {ct_Inprice, "进货价音像", db::AnyFiniteNumber()},
                           {CT_InDiscount, "进货折扣", db::AnyFiniteNumber()},
                           {CT_discount, "批销折扣", db::AnyFiniteNumber()},
                           {DBT_SaleDiscount, "零售折扣", db::AnyFiniteNumber()},
                           {DBT_FstPrice, "零售会员折扣", db::AnyFiniteNumber()},
                           {CT_pack, "册数/包", db::IntegerRange(32)},
                           {CT_PRINT_TIME, "印次", db::IntegerRange(32)},
                           {ct_fstLib, "期初库存", db::BookCountRange()}};
    for (const Num& n : numbers) {
        // "nan", "inf" and numbers beyond the column are refused here with the rest.
        const QString problem = db::TypedNumberProblem(n.edit->text(), QString::fromUtf8(n.label), n.range);
        if (!problem.isEmpty()) {
            // An out-of-range message is shown as it came because it says more; every other
            // problem is reduced to the field's name and "not a valid number".
            ui::ShowMessage(problem.contains(QStringLiteral("超出范围"))
                                ? problem
                                : QString::fromUtf8(n.label) + QStringLiteral("不是有效的数字"));
            PageControl1->setCurrentIndex(0);
            n.edit->setFocus();
            return false;
        }
    }
    // Discounts above 1.
    const std::pair<QLineEdit*, const char*> discounts[] = {{CT_InDiscount, "进货折扣不能大于1"},
                                                            {CT_discount, "批销折扣不能大于1"},
                                                            {DBT_SaleDiscount, "零售折扣不能大于1"},
                                                            {DBT_FstPrice, "零售会员折扣不能大于1"}};
    for (auto [e, message] : discounts) {
        // A discount is a factor, so 0.85 is accepted while 85 typed as a percentage is refused.
        // An empty field passes and is stored as 1 below.
        const QString t = e->text().trimmed();
        if (!t.isEmpty() && t.toDouble() > 1) {
            ui::ShowMessage(QString::fromUtf8(message));
            e->setFocus();
            return false;
        }
    }

    const core::RunState& g = core::G();
    const bool isNew = mode_ == Mode::Add;
    db::Dataset& r = TQ_BooksFind;
    // A new row is still open from append, but a loaded book, or an entry whose earlier save
    // failed after the post, is in browse state and must be reopened before values can be set.
    if (r.state() == db::Dataset::State::Browse)
        r.edit();
    auto text = [](QWidget* w) { return core::StripQuotes(Text(w).trimmed()); };
    // An empty field takes the given default in place of zero: 1 for the discounts, meaning no
    // reduction, and the sale price for the purchase price.
    auto number = [](QLineEdit* e, double empty) {
        const QString t = e->text().trimmed();
        return t.isEmpty() ? QVariant(empty) : QVariant(t.toDouble());
    };
    r.setValue(QStringLiteral("isbn"), text(CT_ISBN).toUpper());
    // Finds each control's column in bound_, so the names stay in one place. These are the freely
    // typed fields and lose their quotes; the group after this one is only trimmed. A control
    // missing from both groups has to be set by a line of its own.
    for (QWidget* w : {static_cast<QWidget*>(ct_name), static_cast<QWidget*>(ct_publish),
                       static_cast<QWidget*>(ct_selfno), static_cast<QWidget*>(CT_Author),
                       static_cast<QWidget*>(CT_TRANSLATOR), static_cast<QWidget*>(CT_Remark),
                       static_cast<QWidget*>(CT_Issue_no), static_cast<QWidget*>(CT_seq_no)})
        for (auto& [b, column] : bound_)
            if (b == w)
                r.setValue(column, text(w));
    for (QWidget* w : {static_cast<QWidget*>(CT_busi_class), static_cast<QWidget*>(CT_self_class),
                       static_cast<QWidget*>(DBCB_BookClass), static_cast<QWidget*>(CT_media),
                       static_cast<QWidget*>(CT_book_size), static_cast<QWidget*>(CT_BOOK_SET),
                       static_cast<QWidget*>(CT_Boot_Type), static_cast<QWidget*>(CT_PUB_TIME),
                       static_cast<QWidget*>(CT_PAPER_COUNT), static_cast<QWidget*>(CT_PAGE_WORD),
                       static_cast<QWidget*>(CT_PRINT_COUNT), static_cast<QWidget*>(CT_seri_name)})
        for (auto& [b, column] : bound_)
            if (b == w)
                r.setValue(column, Text(w).trimmed());
    const double price = ct_price->text().trimmed().toDouble();
    r.setValue(QStringLiteral("price"), price);
    r.setValue(QStringLiteral("in_price"), number(ct_Inprice, price));
    r.setValue(QStringLiteral("in_discount"), number(CT_InDiscount, 1));
    r.setValue(QStringLiteral("discount"), number(CT_discount, 1));
    r.setValue(QStringLiteral("sale_discount"), number(DBT_SaleDiscount, 1));
    r.setValue(QStringLiteral("fst_price"), number(DBT_FstPrice, 1));
    r.setValue(QStringLiteral("pack"), CT_pack->text().trimmed().toInt());
    const QString printTime = CT_PRINT_TIME->text().trimmed();
    // An empty printing number is stored as 1, the first printing.
    r.setValue(QStringLiteral("print_time"), printTime.isEmpty() ? 1 : printTime.toInt());
    // Opening stock is written for new books only; in change mode the field is locked and the
    // column keeps its value.
    if (isNew)
        r.setValue(QStringLiteral("fst_lib"), ct_fstLib->text().trimmed().toInt());
    // A number is drawn only while the row has none, so saving again after a failure uses the id
    // already drawn.
    if (isNew && r.asInteger(QStringLiteral("id")) == 0)
        r.setValue(QStringLiteral("id"), core::NewMaxId(QStringLiteral("BOOKINFO")));
    const int isbnClass = core::GetDictKeyId(QStringLiteral("WQ_ISBN"), CT_ISBN_class->currentText());
    // An unknown class word gives a negative number and is stored as 0 rather than refused.
    r.setValue(QStringLiteral("isbn_class"), isbnClass < 0 ? 0 : isbnClass);
    r.setValue(QStringLiteral("publish_date"), QDateTime(CT_Publish_Date->date(), QTime(0, 0)));
    r.setValue(QStringLiteral("cover"), 0);
    if (isNew) {
        r.setValue(QStringLiteral("store_no"), g.Gs_StoreNo);
        r.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
        r.setValue(QStringLiteral("trans_time"), QDateTime::currentDateTime());
        r.setValue(QStringLiteral("cost_price"), price);
    } else if (r.asString(QStringLiteral("trans_flag")).trimmed() == QLatin1String("1")) {
        // Of the existing flags only "1" changes, to "2"; a record with another value keeps it
        // when it is saved again.
        r.setValue(QStringLiteral("trans_flag"), QStringLiteral("2"));
    }
    // Every save stamps the time and the operator, so another workstation's later save of the
    // same loaded book notices this one.
    r.setValue(QStringLiteral("sts_time"), core::GetServerDateTime());
    r.setValue(QStringLiteral("last_uptname"), g.Gs_Operator);
    // Derived from the name on every save, so the search by initials keeps up when the name
    // changes.
    r.setValue(QStringLiteral("name_jp"), core::GetPinyinInitials(ct_name->text().trimmed()));
    // Ends the editing of the row in memory. From here cancelUpdates, not cancel, takes the
    // changes back.
    r.post();
    return true;
}

// Runs the checks, fills the row, writes it and returns the card to browse mode. True means the
// book was stored. On false the mode and the typed values remain, so the operator can correct the
// entry and save again.
bool TBooksForm::SaveBtnClick() {
    // Brings the first page forward before the checks, because the fields they put the cursor in
    // are on it.
    PageControl1->setCurrentIndex(0);
    auto refuse = [this](const QString& message, QWidget* focus) {
        ui::ShowMessage(message);
        if (focus)
            focus->setFocus();
        return false;
    };
    if (ct_name->text().trimmed().isEmpty())
        return refuse(QStringLiteral("书名不能为空"), ct_name);
    if (CT_ISBN->text().trimmed().isEmpty() && ct_selfno->text().trimmed().isEmpty())
        return refuse(QStringLiteral("ISBN和自编码不能同时为空"), ct_selfno);
    // The code checked is the ISBN, or the own code when that is empty, and it is compared with
    // both columns, since another book may hold the same code in either one. Without the tick
    // duplicates are not checked at save.
    if (cbx_AutoCreBarCode->isChecked()) {
        const QString code =
            CT_ISBN->text().trimmed().isEmpty() ? ct_selfno->text().trimmed() : CT_ISBN->text().trimmed();
        QString sql = QStringLiteral(
            "select count(*) from wq_bookinfo WHERE store_no=:store_no and (isbn = :code or self_no=:code)");
        QVariantMap p{{QStringLiteral("store_no"), core::G().Gs_StoreNo}, {QStringLiteral("code"), code}};
        if (mode_ != Mode::Add) {
            // A book already stored would count itself, so its id is left out.
            sql += QStringLiteral(" and id<>:id");
            p.insert(QStringLiteral("id"), TQ_BooksFind.value(QStringLiteral("id")));
        }
        if (core::MainDb().scalar(sql, p).toInt() > 0)
            return refuse(QStringLiteral("此生成的ISBN条形码已有，请重新生成条码！"), nullptr);
    }
    if (ct_publish->currentText().isEmpty())
        return refuse(QStringLiteral("出版社不能为空"), ct_publish);
    if (ct_price->text().isEmpty())
        return refuse(QStringLiteral("定价不能为空"), ct_price);
    if (CT_self_class->currentText().isEmpty())
        return refuse(QStringLiteral("自定类别不能为空"), CT_self_class);
    if (CT_ISBN_class->currentText().isEmpty())
        return refuse(QStringLiteral("ISBN分类不能为空"), CT_ISBN_class);
    // Comes after the other checks because it is the step that changes the dataset row.
    if (!recordFromControls())
        return false;

    const core::RunState& g = core::G();
    BookSaveExtras extras;
    extras.OpeningLibNo = g.Gi_LibNo;
    // Queues the change when there is more than one store, or when the setting demands it even for
    // a single one.
    extras.QueueChange = g.Gi_StoreCnt > 1 || Is_MustUptBookRec == QLatin1String("2");
    // The same order in which loadTexts reads the kinds "1", "2" and "3".
    for (QPlainTextEdit* m : {Memo_list, Memo_content, Memo_Preface})
        extras.Texts << m->toPlainText();
    try {
        // Lives inside the try block, so the normal cursor is back before a catch block shows its
        // message.
        ui::WaitCursor wait;
        SaveBookRecord(TQ_BooksFind, extras);
    } catch (const BookChangedElsewhere& e) {
        // The entry stays as typed; the operator decides what to do with it.
        ui::ShowMessage(
            e.Operator.isEmpty()
                ? QStringLiteral("此书目已被其他工作站删除，不能保存修改。")
                : QStringLiteral("此书目已被 %1 修改，不能保存你的修改。请取消后重新打开此书目再修改。")
                      .arg(e.Operator));
        return false;
    } catch (const db::DbError& e) {
        ui::ShowError(QStringLiteral("保存书目失败，输入的内容仍保留，可以修改后再保存。\n") + e.text());
        return false;
    }

    // Copied now because showRecord and a following AddBtnClick refill the very controls these
    // values come from.
    const core::SavedBook saved{TQ_BooksFind.asInteger(QStringLiteral("id")),
                                CT_ISBN->text().trimmed(),
                                ct_selfno->text().trimmed(),
                                ct_name->text().trimmed(),
                                ct_publish->currentText().trimmed(),
                                ct_price->text().trimmed(),
                                CT_pack->text().trimmed()};
    mode_ = Mode::Browse;
    showRecord();
    SetFieldsEnabled(false);
    SetButtonsState(false);
    // The field or button that had the keyboard is disabled now; the keyboard stays with the
    // card (Alt+A starts the next book) instead of going nowhere until a mouse click.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    if (cbx_ContInput->isChecked())
        AddBtnClick();
    if (core::IBookReceiver* receiver = InputOrder()) {
        // The registration is cleared before the call, so one registration reports one book. The
        // receiver gets its own copy of the values and is told before the card closes.
        SetFMInputOrder(nullptr);
        receiver->BookSaved(saved);
        close();
    }
    return true;
}

// Deletes the loaded book after up to three questions: the general one, one if documents refer to
// the book and one if stock remains. Any No ends it with nothing deleted.
void TBooksForm::DeleteBtnClick() {
    if (!core::HasRight(core::G().Gs_StoreNo, QStringLiteral("BOOKINFO_DELE"), true))
        return;
    if (mode_ != Mode::Browse || !TQ_BooksFind.isOpen() || TQ_BooksFind.isEmpty())
        return;
    if (!ui::AskYesNo(QStringLiteral("真的想删除记录吗?"), QStringLiteral("系统信息")))
        return;
    const QString store = TQ_BooksFind.asString(QStringLiteral("store_no")).trimmed();
    const int id = TQ_BooksFind.asInteger(QStringLiteral("id"));
    const QString isbn = TQ_BooksFind.asString(QStringLiteral("isbn")).trimmed();
    try {
        db::Connection& wq = core::MainDb();
        const QVariantMap key{{QStringLiteral("store_no"), store}, {QStringLiteral("book_id"), id}};
        // Purchase and sales lines are added together, since one of either kind is enough to ask
        // again.
        const int lines =
            wq.scalar(
                  QStringLiteral(
                      "select count(*) from wq_loadmemo where store_no = :store_no and book_id = :book_id"),
                  key)
                .toInt() +
            wq.scalar(
                  QStringLiteral(
                      "select count(*) from wq_sellmemo where store_no = :store_no and book_id = :book_id"),
                  key)
                .toInt();
        if (lines > 0 &&
            !ui::AskYesNo(QStringLiteral("此书有相关对应单据(删除书目不会对原有单据发生影响),确认删除吗?"),
                          QStringLiteral("系统信息")))
            return;
        // Sums the stock over all of the store's rows for the book. With no rows the sum is null,
        // which counts as 0 and asks nothing.
        if (wq.scalar(QStringLiteral("select sum(lib) lib_sum from wq_libup where store_no = :store_no and "
                                     "book_id = :book_id"),
                      key)
                    .toInt() > 0 &&
            !ui::AskYesNo(QStringLiteral("此书还有库存,确认删除吗?"), QStringLiteral("系统信息")))
            return;
        DeleteBookRecord(store, id, isbn, Is_UseNetStore == QLatin1String("1"));
    } catch (const db::DbError&) {
        ui::MessageBox(QStringLiteral("你不能正确删除记录!\n请和技术人员联系"), QStringLiteral("系统信息"),
                       ui::Icon::Error);
        return;
    }
    // With the dataset closed, showRecord finds no record and blanks the card.
    TQ_BooksFind.close();
    showRecord();
    CT_ISBN_class->setCurrentText(QString());
}

void TBooksForm::Btn_BarCodeClick() {
    printing::OpenBarcodeWindow(ct_selfno->text().trimmed(), CT_ISBN->text().trimmed());
}

void TBooksForm::SearchBtnClick() {
    core::showChildWindow(new TBooksFindForm(QStringLiteral("BooksForm")));
}

// Reads the three texts by their kind. A new record is skipped because it has no stored texts yet,
// and reading would replace what has been typed.
void TBooksForm::loadTexts() {
    if (!TQ_BooksFind.isOpen() || TQ_BooksFind.isEmpty() || mode_ == Mode::Add)
        return;
    // The book's own store: the card may show another store's book found by the search.
    const QString store = TQ_BooksFind.asString(QStringLiteral("store_no")).trimmed();
    const int id = TQ_BooksFind.asInteger(QStringLiteral("id"));
    Memo_list->setPlainText(LoadBookText(store, id, QStringLiteral("1")));
    Memo_content->setPlainText(LoadBookText(store, id, QStringLiteral("2")));
    Memo_Preface->setPlainText(LoadBookText(store, id, QStringLiteral("3")));
}

// Shows the stored cover, or an empty page when there is none or the data is not a readable
// picture.
void TBooksForm::loadCover() {
    book_img->clear();
    if (!TQ_BooksFind.isOpen() || TQ_BooksFind.isEmpty() || mode_ == Mode::Add)
        return;
    const QByteArray v = LoadBookCover(TQ_BooksFind.asString(QStringLiteral("store_no")).trimmed(),
                                       TQ_BooksFind.asInteger(QStringLiteral("id")));
    QPixmap pixmap;
    // The picture must fit both the label and 600 by 400 and keeps its proportions: in a label of
    // 500 by 300 a square picture is shown at 300 by 300.
    if (!v.isEmpty() && pixmap.loadFromData(v))
        book_img->setPixmap(pixmap.scaled(book_img->size().boundedTo(QSize(600, 400)), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
}

// Asks about an entry in progress before the card goes. Yes saves a new book at once, but for a
// changed one just reminds the operator to check and save it. No drops the entry and lets the card
// close.
void TBooksForm::closeEvent(QCloseEvent* event) {
    if (IsEditing()) {
        if (ui::AskYesNo(QStringLiteral("是不是保存对记录的更改"), QStringLiteral("系统信息"))) {
            if (mode_ == Mode::Add)
                SaveBtnClick();
            else
                ui::ShowMessage(QStringLiteral("请确认内容是否保存！"));
            // After a Yes the card stays while it is still editing or on screen, so a refused save
            // or the reminder does not lose the typed values.
            if (IsEditing() || isVisible()) {
                event->ignore();
                return;
            }
        } else {
            // Both steps are needed, since the row may be in edit or already posted by a failed
            // save.
            TQ_BooksFind.cancel();
            TQ_BooksFind.cancelUpdates();
            mode_ = Mode::Browse;
        }
    }
    TQ_BooksFind.close();
    event->accept();
}

// Sees key presses before the watched control does. True means the key has been dealt with and the
// control must not see it; false lets the control handle it.
bool TBooksForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == DBGrid1) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGrid1Choose();
            return true;
        }
        // Esc in the duplicate list closes the list alone; in the other watched fields it closes
        // the card.
        if (key == Qt::Key_Escape) {
            HideSameBookList();
            return true;
        }
        // Arrow keys and the rest go on to the grid so that rows can be walked.
        return false;
    }
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    if (watched == CT_ISBN)
        CT_ISBNKeyPress();
    else if (watched == ct_selfno)
        ct_selfnoKeyPress();
    else if (watched == ct_name)
        ct_nameKeyPress();
    else if (watched == ct_Inprice)
        ct_InpriceKeyPress();
    else if (watched == CT_Remark)
        CT_RemarkKeyPress();
    else if (watched == CT_self_class) {
        // The word must be in place before the second list is filled, because FillSecondClass
        // looks the class up by the box's text.
        SelectDictByNumber(CT_self_class, QStringLiteral("WQ_BOOKSELF"));
        FillSecondClass();
    } else if (watched == CT_busi_class)
        SelectDictByNumber(CT_busi_class, QStringLiteral("WQ_BUSI_CLASS"));
    else if (watched == CT_media)
        SelectDictByNumber(CT_media, QStringLiteral("WQ_MEDIA"));
    else if (watched == CT_book_size)
        SelectDictByNumber(CT_book_size, QStringLiteral("WQ_BOOKSIZE"));
    else if (watched == CT_BOOK_SET)
        SelectDictByNumber(CT_BOOK_SET, QStringLiteral("WQ_BOOKCOVER"));
    else if (watched == CT_ISBN_class)
        SelectDictByNumber(CT_ISBN_class, QStringLiteral("WQ_ISBN"));
    else if (watched == DBCB_BookClass)
        CT_ISBN_class->setFocus();
    else
        focusNextChild();
    // Enter is used up in every case, even where a handler left the cursor in its field after a
    // refusal.
    return true;
}

} // namespace masterdata
