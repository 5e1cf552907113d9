/*
 * Runs the book search window: two pages of criteria, a result grid, and actions on the rows
 * found. Criteria gathers the controls, prepareSameBookView adds the duplicate view if asked for,
 * and BitBtn2Click builds the statement, opens it in TQ_BooksFind and starts the count. TQ_BookRow
 * is a copy of the current row that the row actions read, and TQ_BookList a copy of the whole
 * result for printing, so both must be renewed when the result changes. The duplicate view lives
 * in the database and is dropped on closing. Some search fields also serve as input for generating
 * periodical issues.
 */
#include "masterdata/BooksFindForm.h"

#include "core/BookCodes.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/Fm_BookImg.h"
#include "printing/FM_PrintOrder.h"
#include "printing/FM_PrnBarCode.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/ListParts.h"
#include "ui/Prompts.h"
#include "ui/TotalsDisplay.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace masterdata {

namespace {

// The result columns: field and title, in the order the grid shows them.
const ui::GridColumn kColumns[] = {{"id", "书目编号"},
                                   {"name", "名称"},
                                   {"isbn", "ISBN 号"},
                                   {"self_no", "自编号"},
                                   {"publish", "出版社"},
                                   {"price", "定价"},
                                   {"author", "作者"},
                                   {"in_discount", "进货折扣"},
                                   {"discount", "批销折扣"},
                                   {"sale_discount", "零售折扣"},
                                   {"fst_price", "零售会员折扣"},
                                   {"self_class", "自定类别"},
                                   {"book_class", "二级分类"},
                                   {"isbn_class", "ISBN类别"},
                                   {"seq_no", "刊号"},
                                   {"issue_no", "期号"},
                                   {"pub_time", "版次"},
                                   {"pack", "每包册数"},
                                   {"input_time", "录入日期"},
                                   {"remark", "备注"},
                                   {"sts", "状态"},
                                   {"sts_time", "状态时间"},
                                   {"last_uptname", "最后修改"},
                                   {"publish_date", "出版日期"}};

// A ">" / "<" choice beside a date.
QWidget* NewCompare(QWidget* parent, QButtonGroup*& group, const QString& name) {
    // The group belongs to the returned box and is handed back through the reference. Its ids, 0
    // for ">" and 1 for "<", are what Op reads. ">" is checked from the start, so one of the two
    // is chosen at any time.
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    group = new QButtonGroup(box);
    group->setObjectName(name);
    auto* after = new QRadioButton(QStringLiteral(">"), box);
    auto* before = new QRadioButton(QStringLiteral("<"), box);
    after->setChecked(true);
    group->addButton(after, 0);
    group->addButton(before, 1);
    l->addWidget(after);
    l->addWidget(before);
    return box;
}

// Digits only, with the decimal point where allowed.
void NumbersOnly(QLineEdit* e, bool point) {
    // The pattern limits the characters, not the form: "1.2.3" can still be typed. That is why the
    // number is checked again when it is used. A minus sign is kept out.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(point ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), e));
}

// Returns the texts BookFindDate expects; anything but id 1 counts as ">".
QString Op(QButtonGroup* g) {
    return g->checkedId() == 1 ? QStringLiteral("<") : QStringLiteral(">");
}

} // namespace

// The controls must exist before FormCreate fills them. The mode is stored first and decides later
// whether a search enables SelectBtn. The window deletes itself on closing.
TBooksFindForm::TBooksFindForm(const QString& mode, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BooksFindForm"));
    setWindowTitle(QStringLiteral("检索书目"));
    setAttribute(Qt::WA_DeleteOnClose);
    BookLibSel = mode;
    buildControls();
    FormCreate();
    // The count arrives after the search has returned and replaces the provisional figure that
    // showCount put into the label.
    ui::ShowTotalsFrom(CountReader, this, [this](const QVariantMap& totals) {
        Lbl_Count->setText(QStringLiteral("品种数：") + QString::number(totals.value("CNT").toLongLong()));
    });
}

// Covers a window that is destroyed without a close event. After a normal close the view name is
// already empty and this does nothing.
TBooksFindForm::~TBooksFindForm() {
    dropView();
}

QWidget* TBooksFindForm::buildPage1() {
    auto* page = new QWidget;
    // Labels stand in grid columns 0, 2 and 4 with their fields to the right, in 1, 3 and 5.
    auto* g = new QGridLayout(page);
    g->setVerticalSpacing(4);
    ui::NewEdit(page, NameFind, "NameFind");
    ui::NewCombo(page, PublishFind, "PublishFind", true);
    ui::NewEdit(page, ISBNFind, "ISBNFind");
    ui::NewEdit(page, AuthorFind, "AuthorFind");
    ui::NewCombo(page, BCFind, "BCFind", true);
    ui::NewCombo(page, ISBNClassFind, "ISBNClassFind", true);
    ui::NewCombo(page, SDFind, "SDFind", true);
    ui::NewCombo(page, cb_BookSecClass, "cb_BookSecClass", true);
    ui::NewEdit(page, Et_Name_Jp, "Et_Name_Jp");
    ui::NewEdit(page, Et_SelfNo, "Et_SelfNo");
    ui::NewEdit(page, Et_BookID, "Et_BookID");
    NumbersOnly(Et_BookID, true);
    ui::NewEdit(page, PriceFind_L, "PriceFind_L");
    ui::NewEdit(page, PriceFind_S, "PriceFind_S");
    NumbersOnly(PriceFind_L, true);
    NumbersOnly(PriceFind_S, true);
    ui::NewCombo(page, cb_QueryType, "cb_QueryType", false);
    // The chosen text itself is passed on as the match mode, so these words are more than
    // captions. The first entry has to stay the partial match, because entering the name field
    // selects index 0.
    cb_QueryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                            QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});

    // Four columns of label and field.
    ui::AddField(g, QStringLiteral("名称"), NameFind, 0, 0, 1);
    ui::AddField(g, QStringLiteral("出版社"), PublishFind, 0, 4);
    ui::AddField(g, QStringLiteral("ISBN/ISRC"), ISBNFind, 1, 0);
    ui::AddField(g, QStringLiteral("作者"), AuthorFind, 1, 2);
    ui::AddField(g, QStringLiteral("营业类别"), BCFind, 1, 4);
    ui::AddField(g, QStringLiteral("自定类别"), SDFind, 2, 0);
    ui::AddField(g, QStringLiteral("二级分类"), cb_BookSecClass, 2, 2);
    ui::AddField(g, QStringLiteral("ISBN分类"), ISBNClassFind, 2, 4);
    ui::AddField(g, QStringLiteral("书名简拼"), Et_Name_Jp, 3, 0);
    ui::AddField(g, QStringLiteral("条形/自编码"), Et_SelfNo, 3, 2);
    ui::AddField(g, QStringLiteral("书目编号"), Et_BookID, 3, 4);

    // The two price boxes have a second use: Btn_CreMagzNumClick reads the price from the left one
    // and the retail discount from the right one.
    auto* price = new QHBoxLayout;
    price->addWidget(new QLabel(QStringLiteral(">="), page));
    price->addWidget(PriceFind_L);
    price->addWidget(new QLabel(QStringLiteral("<="), page));
    price->addWidget(PriceFind_S);
    ui::AddBuddyLabel(g, QStringLiteral("定价"), PriceFind_L, 4, 0);
    g->addLayout(price, 4, 1);
    ui::AddField(g, QStringLiteral("匹配方式"), cb_QueryType, 4, 2);
    // FormCreate hides this box and its list when there is only one store.
    cbx_store = new QCheckBox(QStringLiteral("分部"), page);
    cbx_store->setObjectName(QStringLiteral("cbx_store"));
    ui::NewCombo(page, cb_storeList, "cb_storeList", false);
    g->addWidget(cbx_store, 4, 4);
    g->addWidget(cb_storeList, 4, 5);

    // Creates one date criterion: check box at the given column, comparison and date in the next.
    // The members are passed by reference because the widgets are created in here. The date counts
    // only while its box is checked.
    auto dateRow = [&](QCheckBox*& box, const QString& caption, const char* boxName, QButtonGroup*& group,
                       const QString& groupName, QDateEdit*& date, const char* dateName, int row, int col) {
        ui::NewCheck(page, box, boxName, caption);
        ui::NewDate(page, date, dateName, QStringLiteral("yyyy/MM/dd"));
        auto* l = new QHBoxLayout;
        l->addWidget(NewCompare(page, group, groupName));
        l->addWidget(date, 1);
        g->addWidget(box, row, col);
        g->addLayout(l, row, col + 1);
    };
    dateRow(cbx_InputDate, QStringLiteral("录入日期"), "cbx_InputDate", RG_InputDate,
            QStringLiteral("RG_InputDate"), DTP_InputDate, "DTP_InputDate", 5, 0);
    dateRow(cbx_PubDate, QStringLiteral("出版日期"), "cbx_PubDate", RG_PubDate, QStringLiteral("RG_PubDate"),
            DTP_PubDate, "DTP_PubDate", 5, 2);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    // The empty row below the fields takes up spare height, so the fields stay together at the
    // top.
    g->setRowStretch(6, 1);
    return page;
}

QWidget* TBooksFindForm::buildPage2() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setVerticalSpacing(4);
    // The same three parts as a dateRow of the first page, put together by hand: check box,
    // comparison and date.
    cbx_StsTime = new QCheckBox(QStringLiteral("状态时间"), page);
    cbx_StsTime->setObjectName(QStringLiteral("cbx_StsTime"));
    ui::NewDate(page, DateTimePicker2, "DateTimePicker2", QStringLiteral("yyyy/MM/dd"));
    auto* sts = new QHBoxLayout;
    sts->addWidget(NewCompare(page, RG_StsTime, QStringLiteral("RG_StsTime")));
    sts->addWidget(DateTimePicker2, 1);
    g->addWidget(cbx_StsTime, 0, 0);
    g->addLayout(sts, 0, 1);
    ui::NewCombo(page, cb_InMode, "cb_InMode", true);
    ui::AddField(g, QStringLiteral("购销方式"), cb_InMode, 0, 2);
    ui::NewCombo(page, cb_Media, "cb_Media", true);
    ui::AddField(g, QStringLiteral("介质"), cb_Media, 0, 4);

    ui::NewEdit(page, Et_SeriName, "Et_SeriName");
    ui::NewEdit(page, Et_Translator, "Et_Translator");
    // Criteria passes this text on untrimmed, since blanks alone are a valid search here.
    ui::NewEdit(page, Iss_No, "Iss_No");
    ui::NewEdit(page, Et_SeqNo, "Et_SeqNo");
    ui::AddField(g, QStringLiteral("丛书"), Et_SeriName, 1, 0);
    ui::AddField(g, QStringLiteral("译者"), Et_Translator, 1, 2);
    ui::AddField(g, QStringLiteral("期号"), Iss_No, 1, 4);
    ui::AddField(g, QStringLiteral("刊号"), Et_SeqNo, 2, 0);
    cbx_booksts = new QCheckBox(QStringLiteral("非普通状态"), page);
    cbx_booksts->setObjectName(QStringLiteral("cbx_booksts"));
    g->addWidget(cbx_booksts, 2, 2);
    ui::NewCombo(page, cb_ShowType, "cb_ShowType", false);
    // BuildBooksFindSql compares these exact texts, so a changed caption needs the same change
    // there.
    cb_ShowType->addItems({QStringLiteral("全部"), QStringLiteral("在用目录"), QStringLiteral("不显目录")});
    Btn_ShowType = new QPushButton(QStringLiteral("设置显示"), page);
    Btn_ShowType->setObjectName(QStringLiteral("Btn_ShowType"));
    g->addWidget(cb_ShowType, 2, 3);
    g->addWidget(Btn_ShowType, 2, 4);

    cbx_SameBook = new QCheckBox(QStringLiteral("书目查重"), page);
    cbx_SameBook->setObjectName(QStringLiteral("cbx_SameBook"));
    ui::NewEdit(page, Et_SameNameNum, "Et_SameNameNum");
    // 0 compares whole titles; 4 would treat titles as equal when their first four characters are.
    Et_SameNameNum->setText(QStringLiteral("0"));
    NumbersOnly(Et_SameNameNum, false);
    Et_SameNameNum->setMaxLength(3);
    Et_SameNameNum->setMaximumWidth(60);
    g->addWidget(cbx_SameBook, 3, 0);
    auto* same = new QHBoxLayout;
    same->addWidget(new QLabel(QStringLiteral("相同字数"), page));
    same->addWidget(Et_SameNameNum);
    same->addStretch();
    g->addLayout(same, 3, 1);

    ui::NewCombo(page, cb_MagzNum, "cb_MagzNum", false);
    // The order must match the counts in cb_MagzNumChange. The 12 set below belongs to the first
    // entry, which is the one shown at the start.
    cb_MagzNum->addItems({QStringLiteral("月刊"), QStringLiteral("半月刊"), QStringLiteral("旬刊"),
                          QStringLiteral("周刊"), QStringLiteral("双月刊")});
    ui::NewEdit(page, Et_YearNum, "Et_YearNum");
    Et_YearNum->setText(QStringLiteral("12"));
    NumbersOnly(Et_YearNum, false);
    Et_YearNum->setMaxLength(3);
    Et_YearNum->setMaximumWidth(60);
    cbx_Usemagz2No = new QCheckBox(QStringLiteral("使用2位期号(共为15位)"), page);
    cbx_Usemagz2No->setObjectName(QStringLiteral("cbx_Usemagz2No"));
    cbx_Usemagz2No->setChecked(true);
    Btn_CreMagzNum = new QPushButton(QStringLiteral("生成杂志名录"), page);
    Btn_CreMagzNum->setObjectName(QStringLiteral("Btn_CreMagzNum"));
    auto* magz = new QHBoxLayout;
    magz->addWidget(cb_MagzNum);
    magz->addWidget(new QLabel(QStringLiteral("全年期数"), page));
    magz->addWidget(Et_YearNum);
    magz->addSpacing(12);
    magz->addWidget(cbx_Usemagz2No);
    magz->addWidget(Btn_CreMagzNum);
    magz->addStretch();
    g->addLayout(magz, 4, 0, 1, 6);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    g->setRowStretch(5, 1);
    return page;
}

// Creates the widgets first, then connects them, and installs the key filter last, because the
// filter is given only to widgets that exist by then.
void TBooksFindForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildPage1(), QStringLiteral("1"));
    PageControl1->addTab(buildPage2(), QStringLiteral("2"));
    // The pages take no more height than they need, so the grid, added with a stretch, gets the
    // rest.
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    root->addWidget(PageControl1);

    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&Q查询"), false));
    bar->addWidget(ui::NewButton(this, SelectBtn, "SelectBtn", QStringLiteral("&S选中"), false));
    bar->addWidget(ui::NewButton(this, BitBtn5, "BitBtn5", QStringLiteral("&P打印"), false));
    bar->addWidget(ui::NewButton(this, Button1, "Button1", QStringLiteral("&B打印条码"), false));
    bar->addWidget(ui::NewButton(this, Btn_img, "Btn_img", QStringLiteral("&I图片处理"), false));
    bar->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&C清除"), false));
    bar->addWidget(ui::NewButton(this, BitBtn4, "BitBtn4", QStringLiteral("&O退出"), false));
    bar->addStretch();
    root->addLayout(bar);

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model has to be set before the selection model is connected further down, as setting a
    // model gives the view a new selection model.
    DBGrid1_->setModel(&TQ_BooksFind);
    for (auto [name, title] : kColumns)
        TQ_BooksFind.setCaption(QString::fromLatin1(name), QString::fromUtf8(title));
    DBGrid1_->verticalHeader()->setDefaultSectionSize(DBGrid1_->fontMetrics().height() + 6);
    root->addWidget(DBGrid1_, 1);

    auto* foot = new QHBoxLayout;
    ui::NewCombo(this, cb_OrderBy, "cb_OrderBy", false);
    cb_OrderBy->addItems(BookFindSortEntries());
    auto* sortLabel = new QLabel(QStringLiteral("排序："), this);
    sortLabel->setBuddy(cb_OrderBy);
    foot->addWidget(sortLabel);
    foot->addWidget(cb_OrderBy);
    Lbl_Count = new QLabel(QStringLiteral("品种数：0"), this);
    Lbl_Count->setObjectName(QStringLiteral("Lbl_Count"));
    foot->addSpacing(20);
    foot->addWidget(Lbl_Count);
    foot->addStretch();
    root->addLayout(foot);

    // The lambda drops the result of the search, which only the key handling needs.
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, &TBooksFindForm::BitBtn1Click);
    ui::connectGuarded(BitBtn5, &QPushButton::clicked, this, &TBooksFindForm::BitBtn5Click);
    ui::connectGuarded(BitBtn4, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(SelectBtn, &QPushButton::clicked, this, &TBooksFindForm::SelectBtnClick);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, &TBooksFindForm::Button1Click);
    ui::connectGuarded(Btn_img, &QPushButton::clicked, this, &TBooksFindForm::Btn_imgClick);
    ui::connectGuarded(Btn_CreMagzNum, &QPushButton::clicked, this, &TBooksFindForm::Btn_CreMagzNumClick);
    ui::connectGuarded(Btn_ShowType, &QPushButton::clicked, this, &TBooksFindForm::Btn_ShowTypeClick);
    ui::connectGuarded(cb_MagzNum, &QComboBox::activated, this, [this] { cb_MagzNumChange(); });
    // activated comes only from a choice by the user, so filling or clearing the combos in code
    // does not reload the second-level classes.
    ui::connectGuarded(SDFind, &QComboBox::activated, this, [this] { FillSecondClass(); });
    ui::connectGuarded(cb_InMode, &QComboBox::activated, this, [this] { FillSecondClass(); });
    // A double click goes straight to the handler and works even while SelectBtn is disabled; the
    // handler checks for a row itself.
    ui::connectGuarded(DBGrid1_, &QTableView::doubleClicked, this, &TBooksFindForm::SelectBtnClick);
    ui::connectGuarded(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       &TBooksFindForm::currentRowChanged);
    TQ_BooksFind.setTruncationFindsNothing(true);
    CountReader.setTruncationFindsNothing(true);
    ui::connectGuarded(&TQ_BooksFind, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
    // Entering the name field is a search for a part of the name.
    ui::connectGuarded(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal reports focus changes of the whole application, so the widget is compared.
        // Since every entry into the name field resets the mode, another mode has to be picked
        // after the name is typed; Enter in the mode combo then starts the search.
        if (now == NameFind)
            cb_QueryType->setCurrentIndex(0);
    });

    for (QWidget* w : findChildren<QWidget*>()) {
        // The inner edit of an editable combo or a date field is passed over, because the outer
        // widget is watched and one Enter should be handled once.
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w) ||
            qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || w == DBGrid1_)
            w->installEventFilter(this);
    }
    // Esc on a control the filter does not watch (a button, the window itself) closes it too.
    ui::CloseOnEscape(this);
}

void TBooksFindForm::FormCreate() {
    // Presets everything that depends on settings, rights and the dictionaries.
    const core::RunState& g = core::G();
    // The dates are only suggestions: their boxes are unchecked at the start, so none of them
    // limits the first search.
    DTP_InputDate->setDate(QDate::currentDate().addDays(-1));
    DTP_PubDate->setDate(QDate::currentDate().addDays(-180));
    DateTimePicker2->setDate(QDate::currentDate());
    const bool stores = g.Gi_StoreCnt > 1;
    // With several stores the box starts checked and the current store's number is handed to the
    // list, so a search is limited to one store until the clerk unchecks it.
    if (stores) {
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
        cbx_store->setChecked(true);
    }
    cbx_store->setVisible(stores);
    cb_storeList->setVisible(stores);
    core::FillComboFromSql(PublishFind,
                           QStringLiteral("select name from wq_publish group by name order by name"),
                           QStringLiteral("name"), -1);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    core::LoadDictToCombo(ISBNClassFind, QStringLiteral("WQ_ISBN"), -1);
    core::LoadDictToCombo(BCFind, QStringLiteral("WQ_BUSI_CLASS"), -1);
    core::LoadDictToCombo(cb_Media, QStringLiteral("WQ_MEDIA"), -1);
    core::LoadDictToCombo(cb_InMode, QStringLiteral("JX_BOOKINMODE"), -1);
    // Index -1 leaves the text empty, and an empty text is an unused criterion. Without this a
    // filled combo could bring its first entry into every search.
    for (QComboBox* c : {PublishFind, SDFind, ISBNClassFind, BCFind, cb_Media, cb_InMode, cb_BookSecClass})
        c->setCurrentIndex(-1);
    // A setting that is not among the entries gives -1 and an empty text, for which
    // BookFindSortColumn falls back to the book id.
    cb_OrderBy->setCurrentIndex(BookFindSortEntries().indexOf(g.DEF_USEBOOKCODE));
    decideHiddenFields();
    ui::ResetIme(NameFind);
    ui::OpenDefaultIme(PublishFind);
    // Without this setting the controls are hidden and Criteria leaves ShowType empty, so hidden
    // books are listed too.
    const bool showType = g.USENOTSHOWCLASS == QLatin1String("1");
    cb_ShowType->setVisible(showType);
    Btn_ShowType->setVisible(showType);
    cb_ShowType->setCurrentText(showType ? QStringLiteral("在用目录") : QStringLiteral("全部"));
    // The duplicate view groups by a part of the name with SQL Server's text functions.
    cbx_SameBook->setEnabled(g.Gs_DbType == QLatin1String("Mssql"));
    cb_BookSecClass->setEnabled(g.USESECONDCLASS == QLatin1String("1"));
    // Only a search can enable it, and only in the mode BitBtn2Click tests for.
    SelectBtn->setEnabled(false);
    // 25.5 is shown as 25.50, and a missing price stays blank instead of showing as 0.00.
    TQ_BooksFind.setDisplayFormatter(QStringLiteral("price"), [](const QVariant& v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
    });
    PageControl1->setCurrentIndex(0);
    NameFind->setFocus();
}

namespace {
// The discount column of each trade, shown only to an operator who may enter that trade.
const std::pair<const char*, const char*> kDiscountRights[] = {
    {"BOOKIN_INPUT", "in_discount"}, {"BOOKOUT_INPUT", "discount"}, {"BOOKSALE_INPUT", "sale_discount"}};
} // namespace

void TBooksFindForm::decideHiddenFields() {
    // Only the list of names is renewed here. The grid follows in arrangeColumns at the first
    // search and in OperatorChanged afterwards.
    hiddenFields_.clear();
    for (auto [right, field] : kDiscountRights)
        if (!core::HasRight(core::G().Gs_StoreNo, QString::fromLatin1(right), false))
            hiddenFields_ << QString::fromLatin1(field);
}

void TBooksFindForm::OperatorChanged() {
    // The old list has to be saved before decideHiddenFields overwrites it, since the comparison
    // below needs both.
    const QStringList before = hiddenFields_;
    decideHiddenFields();
    if (!layoutApplied_) // the first search lays the columns out
        return;
    // Only the columns the rights hid are shown again; the clerk's own header changes stay.
    for (const auto& rightAndField : kDiscountRights) {
        const QString name = QString::fromLatin1(rightAndField.second);
        const int column = TQ_BooksFind.fieldIndex(name);
        if (column < 0)
            continue;
        // A column is hidden if the new operator lacks the right, and shown if only the former
        // operator's rights hid it. One that neither rule touches, such as a column the clerk hid
        // in the header, stays as it is.
        if (hiddenFields_.contains(name))
            DBGrid1_->setColumnHidden(column, true);
        else if (before.contains(name))
            DBGrid1_->setColumnHidden(column, false);
    }
}

// Only reads the controls and settings. The name of the duplicate view is not filled in here;
// prepareSameBookView adds it.
BookFindCriteria TBooksFindForm::Criteria() const {
    const core::RunState& g = core::G();
    BookFindCriteria c;
    c.MatchMode = cb_QueryType->currentText();
    c.Name = NameFind->text();
    c.Publish = PublishFind->currentText();
    c.Isbn = ISBNFind->text();
    c.Author = AuthorFind->text();
    c.BusiClass = BCFind->currentText();
    c.IsbnClass = ISBNClassFind->currentText();
    c.PriceFrom = PriceFind_L->text();
    c.PriceTo = PriceFind_S->text();
    c.SelfClass = SDFind->currentText();
    c.NameJp = Et_Name_Jp->text();
    c.SelfNo = Et_SelfNo->text();
    // The combo may still hold a text while the setting is off, so the setting decides and not the
    // control.
    if (g.USESECONDCLASS == QLatin1String("1"))
        c.BookClass = cb_BookSecClass->currentText();
    c.BookId = Et_BookID->text();
    // Entry and status dates take in the whole chosen day; the publication date excludes it. The
    // bound is where a day begins or ends: "after" counts from it, "before" stops short of it.
    auto bound = [](const QString& op, const QDate& day, bool wholeDay) {
        const bool after = op == QLatin1String(">");
        // For 5 March as an entry date, ">" starts where that day begins and "<" runs to where it
        // ends. As a publication date the two are swapped: ">" starts where the day ends and "<"
        // stops where it begins.
        return BookFindDate{op, after == wholeDay ? core::PeriodStart(day) : core::PeriodEnd(day)};
    };
    if (cbx_InputDate->isChecked())
        c.InputDate = bound(Op(RG_InputDate), DTP_InputDate->date(), true);
    if (cbx_PubDate->isChecked())
        c.PubDate = bound(Op(RG_PubDate), DTP_PubDate->date(), false);
    if (cbx_StsTime->isChecked())
        c.StsTime = bound(Op(RG_StsTime), DateTimePicker2->date(), true);
    c.InMode = cb_InMode->currentText();
    c.SeriName = Et_SeriName->text();
    c.Translator = Et_Translator->text();
    c.IssueNo = Iss_No->text();
    c.SeqNo = Et_SeqNo->text();
    c.Media = cb_Media->currentText();
    c.NonNormalSts = cbx_booksts->isChecked();
    if (g.USENOTSHOWCLASS == QLatin1String("1"))
        c.ShowType = cb_ShowType->currentText();
    // The list entries begin with the store number followed by a dash, so "3-..." gives "3".
    if (g.Gi_StoreCnt > 1 && cbx_store->isChecked())
        c.StoreNo = cb_storeList->currentText().section(QLatin1Char('-'), 0, 0).trimmed();
    c.SortText = cb_OrderBy->currentText();
    return c;
}

bool TBooksFindForm::prepareSameBookView(BookFindCriteria& c) {
    // The box is enabled only on SQL Server, so on other databases no view is ever asked for here.
    if (!cbx_SameBook->isEnabled() || !cbx_SameBook->isChecked())
        return true;
    if (Et_SameNameNum->text().trimmed().isEmpty())
        Et_SameNameNum->setText(QStringLiteral("0"));
    const int n = Et_SameNameNum->text().trimmed().toInt();
    const QString statement = SameBookViewSql(n);
    // The view is kept while the statement stays the same, so repeating a search or changing other
    // criteria does not create it again. A new number of characters changes the statement and
    // replaces the view.
    if (Is_ViewName.isEmpty() || statement != Is_ViewQuery) {
        dropView();
        Is_ViewName = core::CreateTempView(QStringLiteral("jxv_chkbooksame"), statement, QStringLiteral("1"));
        // Stored only after the view was created. If creating it throws, the name is still empty
        // and the next search tries again.
        Is_ViewQuery = statement;
    }
    c.SameBookView = Is_ViewName;
    c.SameNameNum = n;
    return true;
}

// Returns false when the search was not run, because of a wrong number or the clerk's refusal; the
// Enter handling then leaves the focus where it is. The result and grid shown before stay
// untouched in these cases.
bool TBooksFindForm::BitBtn2Click() {
    BookFindCriteria c = Criteria();
    core::SqlCondition sql;
    try {
        // The wait cursor ends with this block, before a message or the question is shown.
        ui::WaitCursor wait;
        prepareSameBookView(c);
        sql = BuildBooksFindSql(c);
    } catch (const std::invalid_argument& e) {
        ui::ShowMessage(QString::fromStdString(e.what()));
        return false;
    }
    // Asked only after prepareSameBookView, so that a duplicate check counts as a condition.
    if (!HasBookFindCondition(c) &&
        !ui::AskYesNo(QStringLiteral("最好选择一些查询条件，否则如果记录多，查询时间会较长，继续吗？")))
        return false;
    {
        ui::WaitCursor wait;
        // Only the first page is read here; the grid reads on as the clerk scrolls. Each search
        // binds its own parameters, so nothing of an earlier search of many words stays behind.
        TQ_BooksFind.open(core::MainDb(), sql.text, sql.params);
        // Kept for showCount, which derives its count from it. It is set after the open, so a
        // failed open does not replace the statement of the former search.
        LastSearch = sql;
        // The copied list belongs to the former search and is made anew by copyWholeList when it
        // is needed.
        TQ_BookList.close();
    }
    // The old value decides the branch below, while the member is set already so that
    // OperatorChanged works on the grid from now on.
    const bool firstLayout = !layoutApplied_;
    layoutApplied_ = true;
    if (firstLayout) {
        // The header keeps its order and hidden columns over later searches (and the operator's
        // changes to them), so they are set once.
        arrangeColumns();
        // Under the operator's grid font: the operator's stored widths, other columns fit their
        // titles and first rows.
        ui::LoadGridColumns(DBGrid1_, ui::COLPOS_BOOKSFIND);
    } else {
        // The new rows may be wider than the last ones: columns without a stored width follow.
        ui::FitGridColumns(DBGrid1_, ui::COLPOS_BOOKSFIND);
    }
    // Selecting the first row gives the row actions a book without a click.
    if (TQ_BooksFind.rowCount() > 0)
        DBGrid1_->selectRow(0);
    // Called directly as well, because an empty result need not report a new current row, and
    // TQ_BookRow would then keep a book of the former search.
    currentRowChanged();
    showCount();
    // In any other mode the button stays disabled, as FormCreate left it.
    if (BookLibSel == QLatin1String("UseBookQuery"))
        SelectBtn->setEnabled(TQ_BooksFind.rowCount() > 0);
    return true;
}

// The grid shows the listed columns in their order; the other fields of the select stay hidden.
void TBooksFindForm::arrangeColumns() {
    QHeaderView* header = DBGrid1_->horizontalHeader();
    int visual = 0;
    for (auto [name, title] : kColumns) {
        const int column = TQ_BooksFind.fieldIndex(QString::fromLatin1(name));
        if (column < 0)
            continue;
        // Each listed field moves to the next free place from the left, so those already placed do
        // not shift. A field missing from the result is passed over without using up a place.
        header->moveSection(header->visualIndex(column), visual++);
    }
    for (int f = 0; f < TQ_BooksFind.fieldCount(); ++f) {
        // Databases differ in the case of the field names they report, while kColumns and
        // hiddenFields_ are in lower case.
        const QString name = TQ_BooksFind.shape().fieldName(f).toLower();
        const bool listed =
            std::any_of(std::begin(kColumns), std::end(kColumns),
                        [&](const ui::GridColumn& c) { return name == QLatin1String(c.field); });
        // Hides both the fields without a title in kColumns, such as store_no and cover, and the
        // discounts the operator may not see. Hidden fields can still be read by the row actions.
        DBGrid1_->setColumnHidden(f, !listed || hiddenFields_.contains(name));
    }
}

void TBooksFindForm::currentRowChanged() {
    // Keeps TQ_BookRow in step with the grid in three states: one row for a current book, open
    // without rows when nothing is current, and closed when there is no result. The row actions
    // therefore test both isOpen and isEmpty.
    const int row = DBGrid1_->currentIndex().row();
    if (row >= 0 && row < TQ_BooksFind.loadedCount())
        TQ_BooksFind.copyRows(TQ_BookRow, {row});
    else if (TQ_BooksFind.isOpen())
        TQ_BooksFind.copyRows(TQ_BookRow, {});
    else
        TQ_BookRow.close();
}

// A result read to its end counts its own rows; a longer one is counted by its own statement on
// a thread of its own, while the clerk already works with the first rows.
void TBooksFindForm::showCount() {
    if (TQ_BooksFind.atEnd()) {
        Lbl_Count->setText(QStringLiteral("品种数：") + QString::number(TQ_BooksFind.loadedCount()));
        return;
    }
    // With 50 rows read so far the label shows "50+" until the reader delivers the full number.
    Lbl_Count->setText(QStringLiteral("品种数：") + QString::number(TQ_BooksFind.loadedCount()) +
                       QStringLiteral("+"));
    const core::SqlCondition count = BooksFindCountSql(LastSearch);
    CountReader.start(core::MainDb(), count.text, count.params);
}

void TBooksFindForm::copyWholeList() {
    ui::WaitCursor wait;
    // Has to come before the rows are numbered, as loadedCount covers only what has been read so
    // far.
    TQ_BooksFind.loadAll();
    std::vector<int> rows(size_t(TQ_BooksFind.loadedCount()));
    // Fills in 0, 1, 2 and so on, so the copy takes every row in the order of the grid.
    std::iota(rows.begin(), rows.end(), 0);
    TQ_BooksFind.copyRows(TQ_BookList, rows);
}

void TBooksFindForm::BitBtn1Click() {
    // Only the fields named in this method are reset. The store, the match mode, the sort order
    // and the whole second page keep their values and still apply to the next search; the grid
    // keeps its rows.
    for (QLineEdit* e : {NameFind, ISBNFind, Et_SelfNo, PriceFind_L, PriceFind_S, AuthorFind})
        e->clear();
    for (QComboBox* c : {PublishFind, SDFind, ISBNClassFind, BCFind})
        c->setCurrentIndex(-1);
    cbx_InputDate->setChecked(false);
    cbx_PubDate->setChecked(false);
}

void TBooksFindForm::SelectBtnClick() {
    if (!TQ_BookRow.isOpen() || TQ_BookRow.isEmpty())
        return;
    // The store goes along with the id because the result may hold books of several stores. Each
    // call opens a new card.
    NewBooksForm()->LoadBook(TQ_BookRow.asString(QStringLiteral("store_no")).trimmed(),
                             TQ_BookRow.asInteger(QStringLiteral("id")));
}

void TBooksFindForm::BitBtn5Click() {
    // The dialog is a child of this window and is destroyed with it if the window goes while exec
    // runs. The guarded pointer is then null, and deleting null does nothing.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("BOOKINFO"), this);
    copyWholeList();
    // The dialog gets a pointer to the member, not a list of its own, so the copy has to be
    // complete before exec.
    prn->TQ_Print = &TQ_BookList;
    prn->edtHeaderFont->setText(QStringLiteral("书目信息"));
    prn->Is_Items = QStringList{QStringLiteral("打印日期:") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    prn->exec();
    delete prn.data();
}

void TBooksFindForm::Button1Click() {
    // The barcode window lists the search's rows; it copes with this window closing first.
    copyWholeList();
    printing::OpenBarcodeWindow(TQ_BookList);
}

void TBooksFindForm::Btn_imgClick() {
    // The picture window is given this form, so there must be a current book before it opens.
    if (!TQ_BookRow.isOpen() || TQ_BookRow.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择书目"));
        return;
    }
    ShowBookImgWindow(this);
}

void TBooksFindForm::cb_MagzNumChange() {
    // Issues per year in the order of the combo's entries, from 12 for the first, 月刊, to 6 for the
    // last, 双月刊. The number only fills the edit, where the clerk can still change it.
    static const int counts[] = {12, 24, 36, 48, 6};
    const int i = cb_MagzNum->currentIndex();
    if (i >= 0 && i < 5)
        Et_YearNum->setText(QString::number(counts[i]));
}

void TBooksFindForm::Btn_CreMagzNumClick() {
    // The input comes from the search fields of the first page, as the message below explains. All
    // five have to be filled; each number is then checked on its own, so the focus can go to the
    // wrong one.
    const QString name = NameFind->text().trimmed();
    const QString code = Et_SelfNo->text().trimmed();
    const QString publish = PublishFind->currentText().trimmed();
    const QString price = PriceFind_L->text().trimmed();
    const QString discount = PriceFind_S->text().trimmed();
    if (name.isEmpty() || code.isEmpty() || publish.isEmpty() || price.isEmpty() || discount.isEmpty()) {
        ui::ShowMessage(
            QStringLiteral("请输入杂志名称/13位条形码/出版社/单价/零售折扣\r\n均输入在相应查询项中!,"
                           "单价输在>=右边,折扣输在<=右边"));
        return;
    }
    MagazineIssueRequest request;
    bool priceOk = false, discountOk = false;
    request.Price = price.toDouble(&priceOk);
    request.SaleDiscount = discount.toDouble(&discountOk);
    if (!priceOk) {
        ui::ShowMessage(QStringLiteral("单价不是有效的数字"));
        PriceFind_L->setFocus();
        return;
    }
    if (!discountOk) {
        ui::ShowMessage(QStringLiteral("零售折扣不是有效的数字"));
        PriceFind_S->setFocus();
        return;
    }
    // The discount is a fraction of the price: 0.85 is accepted, 85 is not, and 1 is the full
    // price.
    if (request.SaleDiscount > 1) {
        ui::ShowMessage(QStringLiteral("零售折扣不能大于1"));
        PriceFind_S->setFocus();
        return;
    }
    // An empty count is shown as 0 and then refused by the test below, so the clerk sees what was
    // taken.
    if (Et_YearNum->text().trimmed().isEmpty())
        Et_YearNum->setText(QStringLiteral("0"));
    request.Count = Et_YearNum->text().trimmed().toInt();
    if (request.Count == 0) {
        ui::ShowMessage(QStringLiteral("全年期数不能为0"));
        Et_YearNum->setFocus();
        return;
    }
    request.Name = name;
    request.Barcode = code;
    request.Publish = publish;
    request.TwoDigitCode = cbx_Usemagz2No->isChecked();
    // Only std::invalid_argument is read as a wrong barcode. Other errors, such as those of the
    // database, leave this method without the closing message.
    try {
        ui::WaitCursor wait;
        // Issues already in the catalogue are skipped without an error, so running this again for
        // the same year adds only the missing ones.
        CreateMagazineIssues(request, core::G().Gi_LibNo);
    } catch (const std::invalid_argument&) {
        ui::ShowMessage(QStringLiteral("条形码不正确"));
        Et_SelfNo->setFocus();
        return;
    }
    ui::ShowMessage(QStringLiteral("杂志名录生成完毕!"));
}

void TBooksFindForm::Btn_ShowTypeClick() {
    // The row is noted before the question is asked, and the new state is written back to that
    // row.
    const int row = DBGrid1_->currentIndex().row();
    if (!TQ_BookRow.isOpen() || TQ_BookRow.isEmpty() || row < 0)
        return;
    if (!ui::AskYesNo(QStringLiteral("确认修改此书目显示状态吗？"), QStringLiteral("提示")))
        return;
    // The change is committed when this returns. If it throws, the grid is not touched and keeps
    // showing the stored state.
    const int cover = ToggleBookShowState(TQ_BookRow.asString(QStringLiteral("store_no")).trimmed(),
                                          TQ_BookRow.asInteger(QStringLiteral("id")),
                                          TQ_BookRow.asInteger(QStringLiteral("cover")));
    // The listed row follows, so a second toggle turns the book back.
    TQ_BooksFind.setValue(row, QStringLiteral("cover"), cover);
    // TQ_BookRow is a copy and does not follow the grid by itself. Without this the next toggle
    // would pass the old cover and set the same state again.
    currentRowChanged();
}

void TBooksFindForm::ISBNFindEnter() {
    // Reached from Enter in the ISBN field, before the criteria are read. The query button
    // searches for the text as it stands.
    if (core::G().USE13ISSNCOV8 == QLatin1String("1"))
        ISBNFind->setText(core::EanToIssn(ISBNFind->text()));
}

void TBooksFindForm::FillSecondClass() {
    // The list depends on the class chosen in SDFind. The selection is emptied afterwards, so the
    // new list adds no criterion until the clerk picks an entry.
    core::LoadSecondClassCombo(SDFind, cb_BookSecClass);
    cb_BookSecClass->setCurrentIndex(-1);
}

void TBooksFindForm::dropView() {
    if (Is_ViewName.isEmpty())
        return;
    CountReader.cancel(); // a count still reading the view would keep it from being dropped
    // The members are emptied before the drop is tried, so a failure is not repeated and the next
    // duplicate check creates a new view.
    const QString name = Is_ViewName;
    Is_ViewName.clear();
    Is_ViewQuery.clear();
    // The destructor calls this too, and an exception leaving a destructor would end the program.
    try {
        core::CreateTempView(name, QString(), QStringLiteral("0"));
    } catch (const db::DbError&) {
        // A view left behind does no harm: its number is never handed out again.
    }
}

void TBooksFindForm::closeEvent(QCloseEvent* event) {
    // Everything that may still read through the duplicate view is stopped or closed before the
    // view is dropped.
    CountReader.cancel();
    TQ_BooksFind.close();
    TQ_BookRow.close();
    TQ_BookList.close();
    dropView();
    event->accept();
}

bool TBooksFindForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the handling of a key here, false hands it to the widget. Only key
    // presses matter; everything else goes on to the base class.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        // While a combo's list is open, Esc belongs to the list and must not close the window.
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
            return false;
        // Deleting on close is deferred to the event loop, so the object is still there for the
        // return.
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    if (watched == DBGrid1_) {
        // Enter in the grid does the same as a double click.
        SelectBtnClick();
        return true;
    }
    // Enter in an open list only picks the entry; a second Enter starts the search.
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
        return false;
    // Number fields move on; the other criteria run the search at once.
    if (watched == PriceFind_L || watched == PriceFind_S || watched == Et_BookID || watched == Et_YearNum ||
        watched == Et_SameNameNum) {
        focusNextChild();
        return true;
    }
    // The text has to be converted before BitBtn2Click below reads it.
    if (watched == ISBNFind)
        ISBNFindEnter();
    if (qobject_cast<QCheckBox*>(watched) || qobject_cast<QRadioButton*>(watched) ||
        qobject_cast<QDateEdit*>(watched)) {
        focusNextChild();
        return true;
    }
    // These two combos belong to the buttons beside them and so move on; Enter in the other combos
    // starts a search.
    if (watched == cb_MagzNum || watched == cb_ShowType) {
        focusNextChild();
        return true;
    }
    // With rows found the focus goes to the grid, where the first row is selected, so a further
    // Enter opens that book. Otherwise it stays in the field for a correction.
    if (BitBtn2Click() && TQ_BooksFind.rowCount() > 0)
        DBGrid1_->setFocus();
    return true;
}

} // namespace masterdata
