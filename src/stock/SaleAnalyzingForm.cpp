/*
 * Runs the book analysis window, from choosing conditions to turning listed books into an order.
 * The constructor builds and connects the widgets, then formCreate fills them; SetAnalysisKind
 * fits panels and partner boxes to the kind. BitBtn1Click collects AnalysisCriteria, builds the
 * list and totals statements from it, opens TQ_BookLib and starts Totals, whose row reaches
 * showTotals later, so code needing the figures must wait for it. Picked rows go through
 * DBGrid1DblClick to the order window in IFM_Target. Row changes lead to TQ_BookLibAfterScroll,
 * which reads the row's lookups and feeds the popups.
 */
#include "stock/SaleAnalyzingForm.h"
#include "ui/GuardedConnect.h"

#include "core/BookCodes.h"
#include "core/BookLookup.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/Openers.h"
#include "core/OrderLines.h"
#include "core/Period.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "masterdata/BooksForm.h"
#include "orders/BookInForm.h"
#include "orders/BookSellForm.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "stock/AnalysisPopups.h"
#include "stock/FigureLabel.h"
#include "stock/QueryPickers.h"
#include "stock/StockValue.h"
#include "ui/FormKeys.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/TotalsDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace stock {

namespace {

// Stores the new label in the member passed by reference and also returns it, so a label can be
// created in the middle of a totalsGroup list.
QLabel* totalLabel(QWidget* parent, QLabel*& label, const char* name) {
    return NewFigureLabel(parent, label, name, QStringLiteral("0"), 90);
}

// A row of caption/total pairs in a widget of its own, so that a group can be hidden whole.
QWidget* totalsGroup(QWidget* parent, std::initializer_list<std::pair<const char*, QLabel*>> items) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (const auto& [caption, label] : items) {
        l->addWidget(new QLabel(QString::fromUtf8(caption), w));
        // The labels are created as children of the form; moving them under w is what makes hiding
        // the group hide its figures as well.
        label->setParent(w);
        l->addWidget(label);
    }
    return w;
}

// Column captions by field name, in lower case as the list's fields are asked for elsewhere in
// this window. The order here has no effect on the order of the columns.
const QList<QPair<QString, QString>> kCaptions{{"store_no", "店号"},
                                               {"book_id", "书目编号"},
                                               {"publish", "出版社"},
                                               {"book_name", "书名"},
                                               {"isbn", "ISBN"},
                                               {"price", "单价"},
                                               {"lib", "库存"},
                                               {"money_m", "码洋"},
                                               {"money_s", "实洋"},
                                               {"book_num", "数量"},
                                               {"originnumber", "原订数"},
                                               {"ordermoney_sum", "原订码洋"},
                                               {"sell_num", "销售数"},
                                               {"back_num", "退货数"},
                                               {"sub_num", "供应商库存"},
                                               {"insalemoney_sum", "销售码洋"},
                                               {"insalelibmoney_sum", "供应商库存码洋"},
                                               {"insalelibmoneys_sum", "供应商库存实洋"},
                                               {"money_taxs", "税金额"},
                                               {"tax", "应缴金额"},
                                               {"tax_price", "税单价"},
                                               {"money_cost", "成本"},
                                               {"money_pf", "毛利"},
                                               {"self_no", "自编号"},
                                               {"author", "作者"},
                                               {"publish_date", "出版日期"},
                                               {"self_class", "自定类别"},
                                               {"client_name", "单位名称"},
                                               {"discount", "折扣"},
                                               {"record_sel", "是否选中"}};

// The order kinds the listed books can be turned into: the letter, the input right and whether
// the purchase-side window takes them.
struct Conversion {
    // Both the text shown in cb_CovOrder and the key conversionNamed looks for, so a changed
    // caption needs no change elsewhere.
    const char* name;
    // Handed to the constructor of the order window, which is thereby opened for this type of
    // document.
    const char* ctype;
    const char* right;
    // True opens a TBookInForm, false a TBookSellForm. The two returns show why the letter's
    // caption alone is not enough: B belongs to the purchase side and C to the sales side, under
    // the same right.
    bool purchaseSide;
};
constexpr Conversion kConversions[] = {
    {"报订单", "X", "MADEORDER_INPUT", true},     {"进货退货单", "B", "BOOKBACK_INPUT", true},
    {"进货单", "I", "BOOKIN_INPUT", true},        {"批销单", "S", "BOOKOUT_INPUT", false},
    {"批销退货单", "C", "BOOKBACK_INPUT", false}, {"收订单", "Y", "RECEIVEORDER_INPUT", false},
    {"分发单", "D", "BOOKDIST_INPUT", false}};

// Returns a pointer into the constant table, valid for the whole run, or null when the text names
// no conversion. Callers test for null before they use it.
const Conversion* conversionNamed(const QString& name) {
    for (const Conversion& c : kConversions)
        if (name == QString::fromUtf8(c.name))
            return &c;
    return nullptr;
}

} // namespace

// The order matters: widgets first, then connections, then formCreate, whose setChecked calls rely
// on the connected handlers to enable the date boxes.
TSaleAnalyzingForm::TSaleAnalyzingForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SaleAnalyzingForm"));
    setWindowTitle(QStringLiteral("图书分析"));
    // Closing the window destroys it, so the destructor has to cut the link that an order window
    // made from here still holds to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The totals are counted apart from the list; this hands the finished row to showTotals.
    ui::ShowTotalsFrom(Totals, this, [this](const QVariantMap& totals) { showTotals(totals); });

    LB_ItemSel = new QListWidget(this);
    LB_ItemSel->setObjectName(QStringLiteral("LB_ItemSel"));
    // Entries are added in kind order, so a row number of the list is the kind number and goes to
    // SetAnalysisKind unchanged.
    for (int k = 0; k < kAnalysisKindCount; ++k)
        LB_ItemSel->addItem(AnalysisKindOf(k).name);
    LB_ItemSel->setMaximumWidth(110);

    auto* pages = new QTabWidget(this);
    auto* p1 = new QWidget(pages);
    auto* g = new QGridLayout(p1);
    int r = 0;
    auto* dates = new QHBoxLayout;
    dates->addWidget(ui::NewCheck(p1, FromDateCheck, "FromDateCheck", QStringLiteral("&F起始日期")));
    DateTimePicker1 = new QDateTimeEdit(p1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    dates->addWidget(DateTimePicker1);
    dates->addWidget(ui::NewCheck(p1, ToDateCheck, "ToDateCheck", QStringLiteral("&T终止日期")));
    DateTimePicker2 = new QDateTimeEdit(p1);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    dates->addWidget(DateTimePicker2);
    // The seconds are shown because they count: criteria() ends the period by the second, not by
    // the day.
    for (QDateTimeEdit* e : {DateTimePicker1, DateTimePicker2}) {
        e->setDisplayFormat(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    dates->addStretch();
    g->addLayout(dates, r++, 0, 1, 6);

    auto* partner = new QHBoxLayout;
    partner->addWidget(ui::NewCheck(p1, ClientNameCheck, "ClientNameCheck", QStringLiteral("单位")));
    partner->addWidget(Lbl_Client = new QLabel(QStringLiteral("单位选择"), p1));
    partner->addWidget(ui::NewEdit(p1, CT_Client_ID, "CT_Client_ID", 30));
    CT_Client_ID->setMaximumWidth(90);
    partner->addWidget(ui::NewCombo(p1, CT_Client_Name, "CT_Client_Name", false), 1);
    CT_Client_Name->setMinimumContentsLength(16);
    g->addLayout(partner, r, 0, 1, 4);
    ui::AddField(g, QStringLiteral("单号"), ui::NewEdit(p1, Et_OrderNo, "Et_OrderNo"), r++, 4);

    ui::AddField(g, QStringLiteral("书名"), ui::NewEdit(p1, Et_BookName, "Et_BookName"), r, 0);
    ui::AddField(g, QStringLiteral("查询方式"), ui::NewCombo(p1, cb_QryType, "cb_QryType", false), r, 2);
    ui::AddField(g, QStringLiteral("ISBN"), ui::NewEdit(p1, Et_ISBN, "Et_ISBN"), r++, 4);
    ui::AddField(g, QStringLiteral("出版社"), ui::NewCombo(p1, PublishFind, "PublishFind", true), r, 0);
    ui::AddField(g, QStringLiteral("条形/自编码"), ui::NewEdit(p1, Et_SelfNo, "Et_SelfNo"), r, 2);
    ui::AddField(g, QStringLiteral("书目编号"), ui::NewEdit(p1, Et_BookID, "Et_BookID"), r++, 4);
    ui::AddField(g, QStringLiteral("自定类别"), ui::NewCombo(p1, SDFind, "SDFind", true), r, 0);
    ui::AddField(g, QStringLiteral("二级分类"), ui::NewCombo(p1, cb_BookSecClass, "cb_BookSecClass", true), r,
                 2);
    ui::AddField(g, QStringLiteral("营业类别"), ui::NewCombo(p1, BCFind, "BCFind", true), r++, 4);
    ui::AddField(g, QStringLiteral("购销方式"), ui::NewCombo(p1, cb_BookInMode, "cb_BookInMode", true), r, 0);
    ui::AddField(g, QStringLiteral("ISBN类别"), ui::NewCombo(p1, cb_IsbnClass, "cb_IsbnClass", true), r, 2);
    // Placed by hand instead of through AddField, so that the label is kept in Lbl_ShowType and
    // can be hidden together with its box.
    ui::NewCombo(p1, cb_ShowType, "cb_ShowType", false);
    Lbl_ShowType = ui::AddBuddyLabel(g, QStringLiteral("目录"), cb_ShowType, r, 4);
    g->addWidget(cb_ShowType, r++, 5);
    ui::AddField(g, QStringLiteral("排序"), ui::NewCombo(p1, cb_QueType, "cb_QueType", false), r, 0);
    g->addWidget(ui::NewCheck(p1, cbx_OrderSel, "cbx_OrderSel", QStringLiteral("升序")), r, 2);
    auto* lib = new QHBoxLayout;
    lib->addWidget(Lbl_Lib = new QLabel(QStringLiteral("仓库"), p1));
    lib->addWidget(ui::NewCombo(p1, cbx_Lib, "cbx_Lib", false), 1);
    lib->addWidget(ui::NewCombo(p1, cb_storeList, "cb_storeList", false), 1);
    g->addLayout(lib, r++, 3, 1, 3);
    pages->addTab(p1, QStringLiteral("图书条件"));

    auto* p2 = new QWidget(pages);
    auto* g2 = new QGridLayout(p2);
    r = 0;
    ui::AddField(g2, QStringLiteral("单位名称模糊查询"), ui::NewEdit(p2, Et_CName_Simi, "Et_CName_Simi"), r,
                 0);
    ui::AddField(g2, QStringLiteral("联系人/专业"), ui::NewEdit(p2, Et_Contact, "Et_Contact"), r, 2);
    ui::AddField(g2, QStringLiteral("会员级别/年级"), ui::NewEdit(p2, Et_MemberClass, "Et_MemberClass"), r++,
                 4);
    ui::AddField(g2, QStringLiteral("地区"), ui::NewCombo(p2, CB_Province, "CB_Province", true), r, 0);
    ui::AddField(g2, QStringLiteral("制单员"), ui::NewCombo(p2, cb_Operator, "cb_Operator", true), r, 2);
    ui::AddField(g2, QStringLiteral("业务员"), ui::NewCombo(p2, cbx_man, "cbx_man", true), r++, 4);
    ui::AddField(g2, QStringLiteral("总单状态"), ui::NewCombo(p2, cb_OrderSts, "cb_OrderSts", false), r, 0);
    g2->addWidget(ui::NewCheck(p2, cbx_NotOrderSts, "cbx_NotOrderSts", QStringLiteral("不等")), r, 2);
    g2->addWidget(ui::NewCheck(p2, cbx_MoneyNoZero, "cbx_MoneyNoZero", QStringLiteral("未结款为0")), r, 3);
    g2->addWidget(ui::NewCheck(p2, cbx_MoneyNoNotZero, "cbx_MoneyNoNotZero", QStringLiteral("未结款不为0")),
                  r, 4);
    g2->addWidget(ui::NewCheck(p2, cbx_OnlyWholesale, "cbx_OnlyWholesale", QStringLiteral("仅查批销")), r++,
                  5);
    ui::AddField(g2, QStringLiteral("单据货位号"), ui::NewEdit(p2, Et_OrderPosition, "Et_OrderPosition"), r,
                 0);
    ui::AddField(g2, QStringLiteral("库存货位号"), ui::NewEdit(p2, Et_LibPosition, "Et_LibPosition"), r++, 2);
    pages->addTab(p2, QStringLiteral("单位与单据条件"));

    auto* p3 = new QWidget(pages);
    auto* g3 = new QGridLayout(p3);
    r = 0;
    // Builds a "low 到 high" pair in one cell and sets both members through the references. Names
    // ending in L hold the lower limit and names ending in S the upper one, which is how
    // criteria() reads them.
    auto rangeRow = [&](const QString& caption, QLineEdit*& low, const char* lowName, QLineEdit*& high,
                        const char* highName, int row, int column) {
        auto* h = new QHBoxLayout;
        h->addWidget(ui::NewEdit(p3, low, lowName, 20));
        h->addWidget(new QLabel(QStringLiteral("到"), p3));
        h->addWidget(ui::NewEdit(p3, high, highName, 20));
        auto* box = new QWidget(p3);
        h->setContentsMargins(0, 0, 0, 0);
        box->setLayout(h);
        ui::AddField(g3, caption, box, row, column);
    };
    rangeRow(QStringLiteral("现有库存"), Et_LibL, "Et_LibL", Et_LibS, "Et_LibS", r, 0);
    rangeRow(QStringLiteral("码洋"), Et_MoneyML, "Et_MoneyML", Et_MoneyMS, "Et_MoneyMS", r++, 2);
    rangeRow(QStringLiteral("实洋"), Et_MoneySL, "Et_MoneySL", Et_MoneySS, "Et_MoneySS", r, 0);
    rangeRow(QStringLiteral("数量"), Et_NumL, "Et_NumL", Et_NumS, "Et_NumS", r++, 2);
    rangeRow(QStringLiteral("进货销售数"), Et_SellNumL, "Et_SellNumL", Et_SellNumS, "Et_SellNumS", r, 0);
    rangeRow(QStringLiteral("供应商库存"), Et_SubNumL, "Et_SubNumL", Et_SubNumS, "Et_SubNumS", r++, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(ui::NewCheck(p3, cbx_NotZero, "cbx_NotZero", QStringLiteral("数量不等于0")));
    options->addWidget(ui::NewCheck(p3, cbx_NetReturns, "cbx_NetReturns", QStringLiteral("减退货数")));
    options->addWidget(ui::NewCheck(p3, cbx_ShowTax, "cbx_ShowTax", QStringLiteral("显示税额")));
    options->addWidget(new QLabel(QStringLiteral("显示小数位"), p3));
    options->addWidget(ui::NewEdit(p3, Et_Precision_Num, "Et_Precision_Num", 4));
    Et_Precision_Num->setText(QStringLiteral("8"));
    options->addWidget(ui::NewCheck(p3, cbx_ShowClient, "cbx_ShowClient", QStringLiteral("显示单位列")));
    options->addWidget(ui::NewCheck(p3, cbx_ShowDiscount, "cbx_ShowDiscount", QStringLiteral("显示折扣列")));
    options->addWidget(ui::NewCheck(p3, cbx_NoMoneyS, "cbx_NoMoneyS", QStringLiteral("不打实洋")));
    options->addStretch();
    g3->addLayout(options, r++, 0, 1, 4);
    pages->addTab(p3, QStringLiteral("范围与选项"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ui::NewButton(this, BitBtn1, "BitBtn1", QStringLiteral("&Q查询"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn2, "BitBtn2", QStringLiteral("&P打印"), true));
    buttons->addWidget(ui::NewButton(this, BitBtn3, "BitBtn3", QStringLiteral("&O退出"), true));
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(LB_ItemSel);
    top->addWidget(pages, 1);
    top->addLayout(buttons);

    DBGrid1_ = new QTableView(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setModel(&TQ_BookLib);
    DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1_->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (const auto& [field, caption] : kCaptions)
        TQ_BookLib.setCaption(field, caption);
    for (const char* f :
         {"price", "money_m", "money_s", "ordermoney_sum", "insalemoney_sum", "insalelibmoney_sum",
          "insalelibmoneys_sum", "money_taxs", "tax", "tax_price", "money_cost", "money_pf", "discount"})
        TQ_BookLib.setDisplayFormatter(QLatin1String(f), [](const QVariant& v) {
            // A null stays an empty cell, so that an absent figure can be told from a real zero.
            return v.isNull() ? QString() : GroupedMoneyText(v.toDouble());
        });

    auto* totals = new QHBoxLayout;
    totals->addWidget(totalsGroup(this, {{"品种数", totalLabel(this, ST_KindSum, "ST_KindSum")},
                                         {"总数量", totalLabel(this, ST_BookNum, "ST_BookNum")},
                                         {"总码洋", totalLabel(this, ST_MoneyM, "ST_MoneyM")},
                                         {"总实洋", totalLabel(this, ST_MoneyS, "ST_MoneyS")}}));
    // The group is kept in a member because SetAnalysisKind shows it only for kinds that have
    // ordered figures.
    totals->addWidget(Pnl_Ordered =
                          totalsGroup(this, {{"原订总数量", totalLabel(this, ST_OriginNum, "ST_OriginNum")},
                                             {"原订码洋", totalLabel(this, ST_OriginMoney, "ST_OriginMoney")},
                                             {"未到比率", totalLabel(this, ST_Unarrived, "ST_Unarrived")}}));
    totals->addStretch();
    // The purchase figures, the profit and the tax take a second row: one row cannot hold them all.
    auto* moreTotals = new QHBoxLayout;
    moreTotals->addWidget(
        Pnl_Supplier = totalsGroup(this, {{"销售码洋", totalLabel(this, ST_SaleMoney, "ST_SaleMoney")},
                                          {"供应商库存码洋", totalLabel(this, ST_SubMoneyM, "ST_SubMoneyM")},
                                          {"供应商库存实洋", totalLabel(this, ST_SubMoneyS, "ST_SubMoneyS")},
                                          {"供应商销售实洋:", totalLabel(this, ST_Cost, "ST_Cost")}}));
    moreTotals->addWidget(Pnl_Profit =
                              totalsGroup(this, {{"毛利", totalLabel(this, ST_Profit, "ST_Profit")}}));
    moreTotals->addWidget(Pnl_Tax = totalsGroup(this, {{"税金额", totalLabel(this, ST_Taxs, "ST_Taxs")},
                                                       {"应缴税额", totalLabel(this, ST_Tax, "ST_Tax")}}));
    moreTotals->addWidget(ui::NewButton(this, Btn_TotShow, "Btn_TotShow", QStringLiteral("显示合计"), true));
    moreTotals->addStretch();

    auto* follow = new QHBoxLayout;
    follow->addWidget(new QLabel(QStringLiteral("转单类型"), this));
    follow->addWidget(ui::NewCombo(this, cb_CovOrder, "cb_CovOrder", false));
    follow->addWidget(new QLabel(QStringLiteral("数量"), this));
    follow->addWidget(ui::NewCombo(this, cb_BookNumType, "cb_BookNumType", false));
    follow->addWidget(new QLabel(QStringLiteral("默认数量"), this));
    follow->addWidget(ui::NewEdit(this, Et_DefBookNum, "Et_DefBookNum", 6));
    Et_DefBookNum->setMaximumWidth(60);
    follow->addWidget(new QLabel(QStringLiteral("选择"), this));
    follow->addWidget(ui::NewCombo(this, cb_SelType, "cb_SelType", false));
    follow->addWidget(ui::NewButton(this, Btn_CovOrder, "Btn_CovOrder", QStringLiteral("&Z转单"), true));
    follow->addSpacing(12);
    follow->addWidget(ui::NewCheck(this, cbx_StoreLib, "cbx_StoreLib", QStringLiteral("分店库存")));
    follow->addWidget(ui::NewCheck(this, cbx_AlyInHist, "cbx_AlyInHist", QStringLiteral("关联进销史")));
    follow->addWidget(ui::NewCombo(this, cb_QryTimeSel, "cb_QryTimeSel", true));
    follow->addWidget(ui::NewCombo(this, cb_HistType, "cb_HistType", false));
    follow->addStretch();
    auto* book = new QHBoxLayout;
    book->addWidget(ui::NewButton(this, Btn_BookInfo, "Btn_BookInfo", QStringLiteral("&I书目信息"), true));
    book->addWidget(ui::NewButton(this, Btn_Hist, "Btn_Hist", QStringLiteral("&H进销史"), true));
    book->addWidget(ui::NewButton(this, Btn_ShowType, "Btn_ShowType", QStringLiteral("设为不显"), true));
    book->addWidget(
        ui::NewButton(this, Btn_DispPubDate, "Btn_DispPubDate", QStringLiteral("显示出版日期"), true));
    book->addWidget(ST_PubDate = new QLabel(this));
    ST_PubDate->setObjectName(QStringLiteral("ST_PubDate"));
    ST_PubDate->setVisible(false);
    book->addSpacing(12);
    book->addWidget(new QLabel(QStringLiteral("货位号"), this));
    book->addWidget(ST_LibPosition = new QLabel(this));
    ST_LibPosition->setObjectName(QStringLiteral("ST_LibPosition"));
    ST_LibPosition->setMinimumWidth(80);
    auto* allLibCaption = new QLabel(QStringLiteral("总库存"), this);
    book->addWidget(allLibCaption);
    book->addWidget(ST_AllLib = new QLabel(this));
    ST_AllLib->setObjectName(QStringLiteral("ST_AllLib"));
    ST_AllLib->setMinimumWidth(60);
    // TQ_BookLibAfterScroll tests the same count before it sums the stock, so the figure is read
    // only where it is shown.
    allLibCaption->setVisible(core::G().Gi_LibCnt > 1);
    ST_AllLib->setVisible(core::G().Gi_LibCnt > 1);
    book->addStretch();

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(DBGrid1_, 1);
    root->addLayout(totals);
    root->addLayout(moreTotals);
    root->addLayout(follow);
    root->addLayout(book);

    // Wraps a member function without arguments so that it runs inside orders::guard, as the
    // handlers written out below do by themselves.
    auto guarded = [this](auto handler) {
        return [this, handler] { orders::guard([&] { (this->*handler)(); }); };
    };
    ui::connectGuarded(LB_ItemSel, &QListWidget::currentRowChanged, this,
                       [this](int row) { orders::guard([this, row] { SetAnalysisKind(row); }); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, guarded(&TSaleAnalyzingForm::BitBtn1Click));
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, guarded(&TSaleAnalyzingForm::BitBtn2Click));
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(FromDateCheck, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    ui::connectGuarded(ToDateCheck, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    // Ticking one of the two unpaid conditions clears the other, since both could not hold at
    // once. Clearing sends toggled(false), which these handlers ignore, so they do not call each
    // other in a circle.
    ui::connectGuarded(cbx_MoneyNoZero, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbx_MoneyNoNotZero->setChecked(false);
    });
    for (QCheckBox* b : {cbx_MoneyNoNotZero, cbx_OnlyWholesale})
        ui::connectGuarded(b, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                cbx_MoneyNoZero->setChecked(false);
        });
    // The tax unit price divides by the quantity, so the condition "quantity not 0" follows the
    // tax box, on and off alike. Kinds with ordered figures are left as the operator set them.
    ui::connectGuarded(cbx_ShowTax, &QCheckBox::toggled, this, [this](bool on) {
        if (!AnalysisHasOrdered(Ii_SelOrderType))
            cbx_NotZero->setChecked(on);
    });
    // The tax figures stand in their own panel, shown and hidden on request.
    ui::connectGuarded(Btn_TotShow, &QPushButton::clicked, this, [this] {
        // isHidden() reports the panel's own state; isVisible() would also be false whenever the
        // window itself is not shown. BitBtn1Click puts panel and caption back to the closed
        // state.
        const bool show = Pnl_Tax->isHidden();
        Pnl_Tax->setVisible(show);
        Btn_TotShow->setText(show ? QStringLiteral("隐藏合计") : QStringLiteral("显示合计"));
    });
    // Ticking loads the partners of the current kind's type and store. Unticking forgets the
    // chosen id, so that ticking again later does not bring back an old partner unnoticed.
    ui::connectGuarded(ClientNameCheck, &QCheckBox::toggled, this, [this](bool on) {
        orders::guard([this, on] {
            CT_Client_Name->setEnabled(on);
            if (on)
                core::FillClientCombo(CT_Client_Name, Is_ClientType, Is_StoreNo);
            else
                Ii_Client_id = 0;
        });
    });
    // activated comes from the operator's choice only, so filling the list in code does not change
    // Ii_Client_id.
    ui::connectGuarded(CT_Client_Name, &QComboBox::activated, this, [this] {
        orders::guard([this] { Ii_Client_id = core::GetComboItemId(CT_Client_Name, CT_Client_ID); });
    });
    // A negative id means that the entry could not be resolved; the former warehouse then stays in
    // force.
    ui::connectGuarded(cbx_Lib, &QComboBox::activated, this, [this] {
        const int id = core::GetComboLibId(cbx_Lib, Is_StoreNo);
        if (id >= 0)
            Ii_LibNo = id;
    });
    // The store number is the part before the first hyphen: "01-Main" gives "01". Partner, member
    // and shelf lookups use this store from then on.
    ui::connectGuarded(cb_storeList, &QComboBox::activated, this,
                       [this] { Is_StoreNo = cb_storeList->currentText().section(u'-', 0, 0).trimmed(); });
    // The second class belongs to the chosen first class, so it is reloaded on each change of
    // text, provided second classes are switched on and the text is not blank.
    ui::connectGuarded(SDFind, &QComboBox::currentTextChanged, this, [this] {
        orders::guard([this] {
            if (core::G().USESECONDCLASS == u"1" && !SDFind->currentText().trimmed().isEmpty())
                core::LoadSecondClassCombo(SDFind, cb_BookSecClass);
        });
    });
    ui::connectGuarded(&TQ_BookLib, &db::ResultList::loadFailed, this,
                       [](const QString& m) { ui::ShowError(m); });
    ui::connectGuarded(Btn_CovOrder, &QPushButton::clicked, this,
                       guarded(&TSaleAnalyzingForm::Btn_CovOrderClick));
    ui::connectGuarded(cb_CovOrder, &QComboBox::activated, this, [this] { cb_CovOrderClick(); });
    ui::connectGuarded(cb_BookNumType, &QComboBox::activated, this, [this] { cb_CovOrderClick(); });
    ui::connectGuarded(DBGrid1_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        orders::guard([this, i] { DBGrid1DblClick(i.row()); });
    });
    ui::connectGuarded(cbx_StoreLib, &QCheckBox::clicked, this,
                       guarded(&TSaleAnalyzingForm::cbx_StoreLibClick));
    ui::connectGuarded(cbx_AlyInHist, &QCheckBox::clicked, this,
                       guarded(&TSaleAnalyzingForm::cbx_AlyInHistClick));
    ui::connectGuarded(Btn_DispPubDate, &QPushButton::clicked, this,
                       guarded(&TSaleAnalyzingForm::Btn_DispPubDateClick));
    ui::connectGuarded(Btn_ShowType, &QPushButton::clicked, this,
                       guarded(&TSaleAnalyzingForm::Btn_ShowTypeClick));
    ui::connectGuarded(Btn_BookInfo, &QPushButton::clicked, this, [this] {
        orders::guard([this] {
            const int row = currentRow();
            if (row >= 0)
                core::OpenBookCard(TQ_BookLib.asString(row, QStringLiteral("store_no")).trimmed(),
                                   TQ_BookLib.asInteger(row, QStringLiteral("book_id")));
        });
    });
    // Without a listed book the history opens with book id 0; otherwise it starts on the current
    // row's book.
    ui::connectGuarded(Btn_Hist, &QPushButton::clicked, this, [this] {
        orders::guard([this] {
            const int row = currentRow();
            core::BookHistoryRequest request;
            request.selType = 0;
            request.bookId = row >= 0 ? TQ_BookLib.asInteger(row, QStringLiteral("book_id")) : 0;
            request.run = true;
            core::OpenBookHistory(this, request);
        });
    });
    // Every row change asks for the lookups; they run once the changes of this turn are done,
    // unless the window closed in that turn (closeEvent drops them).
    ui::connectGuarded(DBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // A pending lookup covers later changes too, because it reads the row that is current when
        // it runs. Ib_QueryLib is off while the whole list is converted, which spares the lookups
        // during that pass.
        if (scrollPending_ || !Ib_QueryLib)
            return;
        scrollPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // closeEvent clears the flag, so a timer that was already started finds nothing to do.
            if (!scrollPending_)
                return;
            scrollPending_ = false;
            orders::guard([this] { TQ_BookLibAfterScroll(); });
        });
    });

    // Ranges take digits and a sign; money ranges also a point.
    auto* whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), this);
    // The patterns limit the characters, not their order: "1-2" can still be typed. criteria()
    // therefore converts and checks each number again before a query.
    auto* decimal = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.-]*")), this);
    for (QLineEdit* e :
         {Et_LibL, Et_LibS, Et_NumL, Et_NumS, Et_SellNumL, Et_SellNumS, Et_SubNumL, Et_SubNumS})
        e->setValidator(whole);
    for (QLineEdit* e : {Et_MoneyML, Et_MoneyMS, Et_MoneySL, Et_MoneySS})
        e->setValidator(decimal);
    auto* keys = new ui::FormKeys(this, [this] { focusNextChild(); });
    // Only children that exist now are found, so this has to stay after all input boxes have been
    // created; a box added later would not pass Enter on.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateTimeEdit*>(w) ||
            qobject_cast<QCheckBox*>(w))
            keys->watch(w);
    keys->watch(this);
    for (QWidget* w : {CT_Client_ID, Et_Contact, Et_MemberClass})
        keys->onEnter(w, [this] { orders::guard([this] { CT_Client_IDKeyPress(); }); });
    // The typed text is converted before the focus moves. This handler moves the focus itself, as
    // the general Enter action does for the other boxes.
    keys->onEnter(Et_ISBN, [this] {
        core::ConvertIssnSearchBox(Et_ISBN);
        focusNextChild();
    });
    // Enter in the list takes the row and steps down to the next.
    keys->onEnter(DBGrid1_, [this] {
        // The row is remembered before the conversion, which may show messages, so the step down
        // starts from the row that was taken. On an empty list it is -1: the conversion refuses
        // it, and row + 1 is not below a count of 0.
        const int row = currentRow();
        orders::guard([this, row] { DBGrid1DblClick(row); });
        if (row + 1 < TQ_BookLib.rowCount())
            DBGrid1_->setCurrentIndex(
                TQ_BookLib.index(row + 1, std::max(0, DBGrid1_->currentIndex().column())));
    });
    // Needed for the focus event that eventFilter() waits for; the filter is installed on this box
    // alone.
    Et_BookName->installEventFilter(this);

    orders::guard([this] { formCreate(); });
}

TSaleAnalyzingForm::~TSaleAnalyzingForm() {
    // The order window made from here stays open, with nobody to tell when it closes.
    if (auto* in = qobject_cast<orders::TBookInForm*>(IFM_Target.data()); in && in->IFM_CovertOrder == this)
        in->IFM_CovertOrder = nullptr;
    // The target is of one type or the other, and the cast gives null for the wrong type or a
    // target already gone. Comparing with this leaves alone a window that meanwhile points to
    // another form.
    if (auto* sell = qobject_cast<orders::TBookSellForm*>(IFM_Target.data());
        sell && sell->IFM_CovertOrder == this)
        sell->IFM_CovertOrder = nullptr;
}

// Sets the starting state from the run state. Choice lists whose text serves as a condition are
// filled first and emptied of their choice afterwards, so that a new window limits nothing by
// them.
void TSaleAnalyzingForm::formCreate() {
    const core::RunState& g = core::G();
    Is_StoreNo = g.Gs_StoreNo;
    Ii_LibNo = g.Gi_LibNo;
    const QDate today = QDate::currentDate();
    // The period starts 30 days back at midnight and runs to the last second of today. On the 31st
    // of a month, that is the 1st at 00:00:00 to the 31st at 23:59:59.
    DateTimePicker1->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0, 0)));
    DateTimePicker2->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    FromDateCheck->setChecked(true);
    ToDateCheck->setChecked(true);
    // The same texts in the same order as TextMatchModes(). The chosen text itself goes into the
    // criteria, so the wording matters and not the index.
    cb_QryType->addItems({QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
                          QStringLiteral("右匹配"), QStringLiteral("等于空"), QStringLiteral("不包含")});
    // BuildAnalysisSql receives the chosen text as rankBy, so an entry cannot be reworded here
    // alone.
    cb_QueType->addItems({QStringLiteral("数量"), QStringLiteral("实洋"), QStringLiteral("码洋"),
                          QStringLiteral("库存"), QStringLiteral("书名"), QStringLiteral("出版社"),
                          QStringLiteral("ISBN")});
    cb_ShowType->addItems({QStringLiteral("全部"), QStringLiteral("在用目录"), QStringLiteral("不显目录")});
    // This choice also decides whether the condition is used at all: criteria() passes the
    // catalogue state only when the box is not hidden.
    cb_ShowType->setVisible(g.USENOTSHOWCLASS == u"1");
    Lbl_ShowType->setVisible(g.USENOTSHOWCLASS == u"1");
    Btn_ShowType->setVisible(g.USENOTSHOWCLASS == u"1");
    for (const Conversion& c : kConversions)
        cb_CovOrder->addItem(QString::fromUtf8(c.name));
    // DBGrid1DblClick compares the last two texts literally. The first needs no test there,
    // because the quantity is already 0 at that point.
    cb_BookNumType->addItems(
        {QStringLiteral("数量取0"), QStringLiteral("取列表数量"), QStringLiteral("取库存")});
    // Btn_CovOrderClick tests for 全选; with any other entry it opens the order window and leaves
    // the rows to be picked one at a time.
    cb_SelType->addItems({QStringLiteral("全选"), QStringLiteral("单选")});
    Et_DefBookNum->setText(QStringLiteral("0"));
    cb_QryTimeSel->addItems({QStringLiteral("一个月"), QStringLiteral("三个月"), QStringLiteral("半年"),
                             QStringLiteral("一年"), QStringLiteral("全部")});
    cb_QryTimeSel->setCurrentText(QStringLiteral("半年"));
    cb_HistType->addItems(HistoryKindNames());
    cbx_StoreLib->setVisible(g.Gi_StoreCnt > 1);
    core::LoadDictToCombo(CB_Province, QStringLiteral("WQ_AREA"), -1);
    const QVariantMap store{{QStringLiteral("s"), Is_StoreNo}};
    for (QComboBox* c : {cb_Operator, cbx_man})
        core::FillComboFromSql(c,
                               QStringLiteral("select name from wq_operator where store_no=:s order by id"),
                               QStringLiteral("name"), -1, store);
    FillPublishers(PublishFind);
    core::LoadDictToCombo(cb_IsbnClass, QStringLiteral("WQ_ISBN"), -1);
    core::LoadDictToCombo(SDFind, QStringLiteral("WQ_BOOKSELF"), -1);
    core::LoadDictToCombo(BCFind, QStringLiteral("WQ_BUSI_CLASS"), -1);
    core::LoadDictToCombo(cb_BookInMode, QStringLiteral("JX_BOOKINMODE"), -1);
    core::LoadDictToCombo(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"), -1);
    // Loading may leave an entry chosen, and criteria() would take its text for a condition. Index
    // -1 clears that, also for the second class, which stays empty until a first class is chosen.
    for (QComboBox* c : {CB_Province, cb_Operator, cbx_man, PublishFind, cb_IsbnClass, SDFind, BCFind,
                         cb_BookInMode, cb_OrderSts, cb_BookSecClass})
        c->setCurrentIndex(-1);
    core::FillLibComboFromSql(
        cbx_Lib, QStringLiteral("select id, lib_name from wq_lib_info where store_no=:s order by id"),
        g.Gi_LibNo, store);
    const bool stores = g.Gi_StoreCnt > 1;
    cb_storeList->setVisible(stores);
    if (stores)
        core::FillStoreCombo(cb_storeList, g.Gs_StoreNo);
    cbx_Lib->setVisible(g.Gi_LibCnt > 1);
    Lbl_Lib->setVisible(g.Gi_LibCnt > 1 || stores);
    // The partner list stays locked until ClientNameCheck is ticked, whose handler both enables
    // and fills it.
    CT_Client_Name->setEnabled(false);
    Pnl_Tax->setVisible(false);
    Btn_TotShow->setVisible(false);
    SetAnalysisKind(0);
    // The kind has just been applied; without the block, selecting the row would send the same
    // number to SetAnalysisKind once more.
    LB_ItemSel->blockSignals(true);
    LB_ItemSel->setCurrentRow(0);
    LB_ItemSel->blockSignals(false);
}

// Switches the window to another kind: it closes the list, stores the kind's letters and fits the
// panels and input boxes. It runs no query, so the list stays empty until the next BitBtn1Click.
void TSaleAnalyzingForm::SetAnalysisKind(int index) {
    // A negative row means that nothing is selected in the list. Choosing the current kind again
    // returns here too, and so keeps the open list.
    if (index < 0 || index == Ii_SelOrderType)
        return;
    // The listed figures belong to the former kind. Closing the list keeps them from being
    // converted into an order under the new one.
    TQ_BookLib.close();
    const bool profitOn = core::G().PROFIT_CAL != u"0";
    const AnalysisKind& kind = AnalysisKindOf(index);
    // Kept for the comparison below: a chosen partner survives the change only when both kinds
    // deal with the same type of partner.
    const QString oldType = Is_ClientType;
    Ii_SelOrderType = index;
    Is_SelOrderType = kind.ctype;
    Is_ClientType = kind.partnerType;
    Pnl_Ordered->setVisible(AnalysisHasOrdered(index));
    Pnl_Profit->setVisible(AnalysisHasProfit(index) && profitOn);
    // What was sold and what is left of a purchase are shown for the purchase kind only, and only
    // while profit is calculated.
    const bool supplier = index == AnalysisKinds::Purchase && profitOn;
    Pnl_Supplier->setVisible(supplier);
    // criteria() reads these boxes only while they are enabled, so text left in them does not
    // limit another kind.
    for (QLineEdit* e : {Et_SellNumL, Et_SellNumS, Et_SubNumL, Et_SubNumS})
        e->setEnabled(supplier);
    const bool retail = index == AnalysisKinds::Retail;
    // Retail works with a member number typed into CT_Client_ID, not with a partner id. The
    // partner box is therefore cleared and locked, and the id is set to 0.
    if (retail) {
        CT_Client_Name->clear();
        CT_Client_Name->setEnabled(false);
        CT_Client_ID->clear();
        ClientNameCheck->setChecked(false);
        ClientNameCheck->setEnabled(false);
        Lbl_Client->setText(QStringLiteral("会员编号"));
        Ii_Client_id = 0;
    } else {
        ClientNameCheck->setEnabled(true);
        Lbl_Client->setText(QStringLiteral("单位选择"));
        if (oldType != Is_ClientType) {
            CT_Client_Name->clear();
            CT_Client_ID->clear();
            ClientNameCheck->setChecked(false);
            Ii_Client_id = 0;
        }
    }
    // Retail sales are never netted: their returns would be the wholesale returns.
    const bool canNet = AnalysisCanNetReturns(index);
    cbx_NetReturns->setVisible(canNet);
    // A hidden box is still read by criteria(), so it has to be cleared or the next query would go
    // on subtracting returns.
    if (!canNet)
        cbx_NetReturns->setChecked(false);
}

// Looks up the number typed in CT_Client_ID. For retail it only shows the member's name as a
// confirmation; for other kinds it finds the partner and keeps the id for the query.
void TSaleAnalyzingForm::CT_Client_IDKeyPress() {
    const QString text = CT_Client_ID->text().trimmed();
    if (Ii_SelOrderType == AnalysisKinds::Retail) {
        // The found name is not a condition: criteria() takes the member number from the box,
        // whether or not it was looked up here.
        const QVariant name = core::MainDb().scalar(
            QStringLiteral("select name from wq_client where store_no=:s and member_no=:m and ctype='M'"),
            {{QStringLiteral("s"), Is_StoreNo}, {QStringLiteral("m"), text}});
        CT_Client_Name->clear();
        if (name.isNull()) {
            ui::ShowMessage(QStringLiteral("没有此编号的会员"));
            return;
        }
        CT_Client_Name->addItem(name.toString().trimmed());
        return;
    }
    // This has to come before the search. Ticking the box fires its handler, which refills
    // CT_Client_Name and would overwrite the partner that FindClient puts there.
    ClientNameCheck->setChecked(true);
    Ii_Client_id = core::FindClient(text, CT_Client_Name, Is_ClientType, Is_StoreNo, nullptr);
}

// Copies the window into one AnalysisCriteria, or returns nothing once a typed number has been
// refused with a message. Conditions not set keep the struct's defaults.
std::optional<AnalysisCriteria> TSaleAnalyzingForm::criteria() {
    const core::RunState& g = core::G();
    AnalysisCriteria c;
    c.kind = Ii_SelOrderType;
    c.storeNo = Is_StoreNo;
    c.libNo = Ii_LibNo;
    if (FromDateCheck->isChecked())
        c.from = DateTimePicker1->dateTime();
    // The end is passed as the first instant after the period: 23:59:59 becomes midnight of the
    // next day, so the whole last second still belongs to the period.
    if (ToDateCheck->isChecked())
        c.to = core::PeriodEnd(DateTimePicker2->dateTime(), core::PeriodUnit::Second);
    c.matchMode = cb_QryType->currentText();
    c.orderNos = Et_OrderNo->text();
    // Retail filters by the typed member number. Other kinds filter by partner id, and only while
    // the box is ticked, so a name left in the list has no effect.
    if (Ii_SelOrderType == AnalysisKinds::Retail)
        c.memberNo = CT_Client_ID->text().trimmed();
    else if (ClientNameCheck->isChecked())
        c.clientId = Ii_Client_id;
    c.wholesaleOnly = cbx_OnlyWholesale->isChecked();

    // Every typed number is checked before anything runs, naming its box.
    bool ok = true;
    // An empty box gives no value, meaning no limit, which differs from a typed 0. After the first
    // refusal ok is false and later calls return at once, so the operator gets one message and the
    // focus stays on the first wrong box.
    auto whole = [&](QLineEdit* e, const char* name) -> std::optional<int> {
        const QString t = e->text().trimmed();
        if (!ok || t.isEmpty())
            return std::nullopt;
        bool good = false;
        // toInt also refuses a number beyond the int range, such as 3000000000, so it is reported
        // instead of being cut down.
        const int v = t.toInt(&good);
        if (!good) {
            ui::ShowMessage(QStringLiteral("%1必须是整数").arg(QString::fromUtf8(name)));
            e->setFocus();
            ok = false;
            return std::nullopt;
        }
        return v;
    };
    auto decimal = [&](QLineEdit* e, const char* name) -> std::optional<double> {
        const QString t = e->text().trimmed();
        if (!ok || t.isEmpty())
            return std::nullopt;
        bool good = false;
        const double v = t.toDouble(&good);
        if (!good || !std::isfinite(v)) {
            ui::ShowMessage(QStringLiteral("%1必须是数字").arg(QString::fromUtf8(name)));
            e->setFocus();
            ok = false;
            return std::nullopt;
        }
        return v;
    };
    // This box has no validator, so letters can reach the check here, unlike in the range boxes.
    c.bookId = whole(Et_BookID, "书目编号");
    c.libLow = whole(Et_LibL, "现有库存");
    c.libHigh = whole(Et_LibS, "现有库存");
    // Values in braces are evaluated from left to right, so the lower limit is checked, and
    // reported, before the upper one.
    c.moneyM = {decimal(Et_MoneyML, "码洋"), decimal(Et_MoneyMS, "码洋")};
    c.moneyS = {decimal(Et_MoneySL, "实洋"), decimal(Et_MoneySS, "实洋")};
    c.quantity = {decimal(Et_NumL, "数量"), decimal(Et_NumS, "数量")};
    // Disabled for kinds without supplier figures. Reading them anyway could stop a query because
    // of a box the operator cannot correct.
    if (Et_SellNumL->isEnabled()) {
        c.purchaseSold = {decimal(Et_SellNumL, "进货销售数"), decimal(Et_SellNumS, "进货销售数")};
        c.supplierStock = {decimal(Et_SubNumL, "供应商库存"), decimal(Et_SubNumS, "供应商库存")};
    }
    // Tested once after all numbers are read; the remaining conditions are texts and choices that
    // cannot be refused.
    if (!ok)
        return std::nullopt;

    c.operatorName = cb_Operator->currentText();
    c.salesman = cbx_man->currentText();
    c.clientNameLike = Et_CName_Simi->text();
    c.contact = Et_Contact->text();
    c.memberClass = Et_MemberClass->text();
    c.province = CB_Province->currentText();
    // The key is looked up only for a chosen status, and "not equal" is read only along with it,
    // because by itself it would have nothing to negate.
    if (!cb_OrderSts->currentText().trimmed().isEmpty()) {
        c.orderSts = core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"));
        c.orderStsNot = cbx_NotOrderSts->isChecked();
    }
    if (cbx_MoneyNoZero->isChecked())
        c.unpaid = AnalysisCriteria::Unpaid::Zero;
    else if (cbx_MoneyNoNotZero->isChecked())
        c.unpaid = AnalysisCriteria::Unpaid::NotZero;
    c.publish = PublishFind->currentText();
    c.bookName = Et_BookName->text();
    c.isbn = Et_ISBN->text();
    c.selfNo = Et_SelfNo->text();
    c.selfClass = SDFind->currentText();
    c.bookClass = cb_BookSecClass->currentText();
    c.busiClass = BCFind->currentText();
    c.inMode = cb_BookInMode->currentText();
    c.orderPosition = Et_OrderPosition->text();
    c.libPosition = Et_LibPosition->text();
    // isHidden() and not isVisible(): while another tab is in front this box is not visible, yet
    // its choice must still count.
    if (!cb_ShowType->isHidden())
        c.showType = cb_ShowType->currentText();
    if (!cb_IsbnClass->currentText().trimmed().isEmpty())
        c.isbnClass = core::GetComboDictKeyId(cb_IsbnClass, QStringLiteral("WQ_ISBN"));
    c.netOfReturns = cbx_NetReturns->isChecked();
    c.showTax = cbx_ShowTax->isChecked();
    c.showClient = cbx_ShowClient->isChecked();
    c.showDiscount = cbx_ShowDiscount->isChecked();
    c.nonZeroQuantity = cbx_NotZero->isChecked();
    c.rankBy = cb_QueType->currentText();
    c.ascending = cbx_OrderSel->isChecked();
    // With the setting "0" a book id is unique only within its store. DBGrid1DblClick follows the
    // same rule by joining on the store as well.
    c.perStoreIds = g.MULTIBOOKIDTYPE.trimmed() == u"0";
    return c;
}

// Runs the query: rights and period first, then the tax question, then the criteria, and only then
// the statements. Each refusal returns before TQ_BookLib is touched, so the former list and its
// totals stay on screen.
void TSaleAnalyzingForm::BitBtn1Click() {
    const core::RunState& g = core::G();
    if (!core::HasRight(g.Gs_StoreNo, AnalysisKindOf(Ii_SelOrderType).right, true))
        return;
    // The period is checked only when the setting is not "0" and the operator lacks the right to
    // go beyond it. As used here, a false result from IsDateLocked is what refuses the query.
    if (g.SYS_UPTORDERDAYSEL != u"0" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_SELE"), false) &&
        !core::IsDateLocked(FromDateCheck->isChecked(), ToDateCheck->isChecked(), DateTimePicker1->dateTime(),
                            DateTimePicker2->dateTime())) {
        ui::ShowMessage(QStringLiteral("查询日期段不在允许查询日期范围内，请重设查询日期或权限"));
        return;
    }
    // The toggled handler normally ticks the quantity condition, but the operator can untick it
    // again. Declining the question ends the query, since the tax unit price would have to divide
    // by zero quantities.
    if (cbx_ShowTax->isChecked() && !AnalysisHasOrdered(Ii_SelOrderType) && !cbx_NotZero->isChecked()) {
        if (!ui::AskYesNo(QStringLiteral(
                "因为要计算税单价,税金额要除以数量,所以系统需选上数量不等于0的查询条件,继续吗?")))
            return;
        cbx_NotZero->setChecked(true);
    }
    std::optional<AnalysisCriteria> c = criteria();
    if (!c)
        return;
    // The rate depends on the business class, so it is fetched after criteria() has read that
    // class and before the statements are built with it.
    if (c->showTax)
        c->taxRate = AnalysisTaxRate(c->busiClass);
    // Both statements come from the same criteria, which keeps the totals in step with the listed
    // rows.
    const AnalysisSql sql = BuildAnalysisSql(*c);
    db::Connection& conn = core::MainDb();
    TQ_BookLib.open(conn, sql.list.text, sql.list.params);
    // The saved column layout can be applied only once the list has columns, so it waits for the
    // first open. Later queries leave it alone and keep the widths changed in the meantime.
    if (!laidOut_) {
        ui::LoadGridColumns(DBGrid1_, ui::COLPOS_SALEANALYZING);
        laidOut_ = true;
    }
    // The field may be absent from the list, and its index is then negative; there is no column to
    // hide in that case.
    const int clientColumn = TQ_BookLib.fieldIndex(QStringLiteral("client_name"));
    if (clientColumn >= 0)
        DBGrid1_->setColumnHidden(clientColumn, !cbx_ShowClient->isChecked());
    if (c->showTax && Et_Precision_Num->text().trimmed().isEmpty())
        Et_Precision_Num->setText(QStringLiteral("8"));
    // The button appears only for a query with tax. The panel starts closed each time, which is
    // why its caption goes back to "show".
    Btn_TotShow->setVisible(c->showTax);
    Btn_TotShow->setText(QStringLiteral("显示合计"));
    Pnl_Tax->setVisible(false);
    // A long list is counted beside the window; the figures of the former list go meanwhile.
    for (QLabel* l :
         {ST_KindSum, ST_BookNum, ST_MoneyM, ST_MoneyS, ST_OriginNum, ST_OriginMoney, ST_Unarrived,
          ST_SaleMoney, ST_SubMoneyM, ST_SubMoneyS, ST_Cost, ST_Profit, ST_Taxs, ST_Tax})
        l->clear();
    // The call does not deliver the figures itself; the labels stay empty until showTotals runs.
    // SetClip and BitBtn2Click therefore call waitForTotals() before they read them.
    Totals.start(conn, sql.totals.text, sql.totals.params);
}

// Fills the labels from the single totals row, whose names are in upper case. A figure the row
// does not contain reads as 0, so panels hidden for the kind may be filled as well.
void TSaleAnalyzingForm::showTotals(const QVariantMap& t) {
    auto money = [&](const char* f) { return GroupedMoneyText(t.value(QLatin1String(f)).toDouble()); };
    ST_KindSum->setText(QString::number(t.value(QStringLiteral("KINDS")).toLongLong()));
    ST_BookNum->setText(QString::number(t.value(QStringLiteral("BOOK_NUM")).toLongLong()));
    ST_MoneyM->setText(money("MONEY_M"));
    ST_MoneyS->setText(money("MONEY_S"));
    ST_OriginNum->setText(QString::number(t.value(QStringLiteral("ORIGINNUMBER")).toLongLong()));
    ST_OriginMoney->setText(money("ORDERMONEY_SUM"));
    // Takes the listed quantity first and the ordered quantity second; swapping them would turn
    // the ratio around.
    ST_Unarrived->setText(UnarrivedRatio(t.value(QStringLiteral("BOOK_NUM")).toDouble(),
                                         t.value(QStringLiteral("ORIGINNUMBER")).toDouble()));
    ST_SaleMoney->setText(money("INSALEMONEY_SUM"));
    ST_SubMoneyM->setText(money("INSALELIBMONEY_SUM"));
    ST_SubMoneyS->setText(money("INSALELIBMONEYS_SUM"));
    ST_Cost->setText(money("MONEY_COST"));
    ST_Profit->setText(money("MONEY_PF"));
    ST_Taxs->setText(money("MONEY_TAXS"));
    ST_Tax->setText(money("TAX"));
}

void TSaleAnalyzingForm::SetClip() {
    // A new query empties the labels, so copying before the totals are in would put captions
    // without figures on the clipboard.
    Totals.waitForTotals();
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookNum->text());
}

// Prints the analysis in steps: name the fields to leave out, run the query again, load all its
// rows, copy them, wait for the totals and then open the print window on the copy.
void TSaleAnalyzingForm::BitBtn2Click() {
    const core::RunState& g = core::G();
    core::RunState& state = core::G();
    QString title = QStringLiteral("图书分析——") + AnalysisKindOf(Ii_SelOrderType).name;
    if (!SDFind->currentText().trimmed().isEmpty())
        title += QStringLiteral("(") + SDFind->currentText().trimmed() + QStringLiteral(")");
    const bool profitOn = g.PROFIT_CAL != u"0";
    // Collects conditions on field_name, one group per kind of figure that does not apply. A
    // purchase analysis with profit on and the tax box unticked keeps sell_num and sub_num but
    // drops money_taxs, tax and tax_price.
    QString excluded;
    if (!profitOn || Ii_SelOrderType != AnalysisKinds::Purchase)
        excluded += QStringLiteral(" and field_name<>'sell_num' and field_name<>'sub_num' and "
                                   "field_name<>'insalemoney_sum' and field_name<>'insalelibmoney_sum'");
    if (profitOn && !AnalysisHasProfit(Ii_SelOrderType))
        excluded += QStringLiteral(" and field_name<>'money_pf'");
    if (!AnalysisHasOrdered(Ii_SelOrderType))
        excluded += QStringLiteral(" and field_name<>'originnumber' and field_name<>'ordermoney_sum'");
    if (!cbx_ShowTax->isChecked())
        excluded +=
            QStringLiteral(" and field_name<>'money_taxs' and field_name<>'tax' and field_name<>'tax_price'");
    state.Gs_PrnAddQuery = excluded;

    // The list is read again, whole, for the page.
    BitBtn1Click();
    if (!TQ_BookLib.isOpen())
        return;
    // The list is read in portions while the operator scrolls. The row count below is complete
    // only after this call, and without it the page would end early.
    TQ_BookLib.loadAll();
    std::vector<int> rows(size_t(TQ_BookLib.rowCount()));
    for (int r = 0; r < int(rows.size()); ++r)
        rows[size_t(r)] = r;
    // The print window works on this local copy through a pointer, so the copy has to live until
    // exec() has returned.
    db::Dataset printed;
    TQ_BookLib.copyRows(printed, rows);
    QString dates;
    if (FromDateCheck->isChecked())
        dates = QStringLiteral("起始日期：") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (ToDateCheck->isChecked())
        dates +=
            QStringLiteral("  终止日期：") + DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    Totals.waitForTotals(); // the printout carries them
    QString sums = QStringLiteral("品种数:") + ST_KindSum->text() + QStringLiteral("  总数量:") +
                   ST_BookNum->text() + QStringLiteral("  总码洋:") + ST_MoneyM->text();
    // cbx_NoMoneyS drops the net total from the sums line; the list and the labels in the window
    // keep it.
    if (!cbx_NoMoneyS->isChecked())
        sums += QStringLiteral("  总实洋:") + ST_MoneyS->text();
    // exec() runs an event loop in which this form, the parent, could be destroyed and take the
    // print window along. The QPointer is then null, and deleting null does nothing.
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("ALY_BOOKNUM"), this);
    prn->TQ_Print = &printed;
    prn->edtHeaderFont->setText(title);
    // The three heading items are, in this order, the printing time, the period and the sums. The
    // period item stays in place, though empty, when neither date is ticked.
    prn->Is_Items = QStringList{QStringLiteral("打印日期：") + QDateTime::currentDateTime().toString(
                                                                   QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                dates, sums};
    prn->exec();
    delete prn.data();
    state.Gs_PrnAddQuery.clear();
}

// Gives the selected row, the first row when none is selected, or -1 when the list is empty.
// Callers therefore test for a negative result only, and a list without a selection acts on its
// first book.
int TSaleAnalyzingForm::currentRow() const {
    const QModelIndex i = DBGrid1_->currentIndex();
    if (i.isValid() && i.row() < TQ_BookLib.rowCount())
        return i.row();
    return TQ_BookLib.rowCount() > 0 ? 0 : -1;
}

void TSaleAnalyzingForm::cb_CovOrderClick() {
    if (const Conversion* c = conversionNamed(cb_CovOrder->currentText()))
        Ib_BookInFormSel = c->purchaseSide;
}

// Opens an order window of the chosen type, or goes on with the open one, and with 全选 puts every
// listed book into it. An open target is kept even if another type has been chosen since.
void TSaleAnalyzingForm::Btn_CovOrderClick() {
    const Conversion* conversion = conversionNamed(cb_CovOrder->currentText());
    if (!conversion)
        return;
    if (!core::HasRight(core::G().Gs_StoreNo, QLatin1String(conversion->right), true))
        return;
    // The default quantity is checked here once, before a window opens, so that a wrong entry does
    // not raise its message for each row. The test asks whether there is a value; 0 passes.
    if (!TQ_BookLib.isOpen() || TQ_BookLib.rowCount() == 0 || !defaultQuantity())
        return;
    Ib_BookInFormSel = conversion->purchaseSide;
    // The open target takes every pick until it closes; then the next conversion makes another.
    if (!IFM_Target || !IB_FMC_Close) {
        // In this form IB_FMC_Close is true while the target accepts books: it is set when the
        // window is made, and DBGrid1DblClick refuses rows without it.
        QWidget* target = nullptr;
        if (Ib_BookInFormSel) {
            auto* in = new orders::TBookInForm(QLatin1String(conversion->ctype));
            // Tells the order window which form it was made from; the destructor clears this link
            // if the analysis closes first.
            in->IFM_CovertOrder = this;
            // Stays false while the rows are being added and is set to true at the end of this
            // function, for both window types.
            in->Lb_QueryLib = false;
            target = in;
        } else {
            auto* sell = new orders::TBookSellForm(QLatin1String(conversion->ctype));
            sell->IFM_CovertOrder = this;
            sell->Lb_QueryLib = false;
            target = sell;
        }
        IFM_Target = target;
        IB_FMC_Close = true;
        core::showChildWindow(target);
    }
    if (cb_SelType->currentText() == u"全选") {
        // Switches off this form's own row lookups for the pass; both the row-change handler and
        // TQ_BookLibAfterScroll test the flag.
        Ib_QueryLib = false;
        TQ_BookLib.loadAll();
        // IFM_Target is tested on each round because adding a book can show a message, and the
        // order window may be gone when that returns.
        for (int r = 0; r < TQ_BookLib.rowCount() && IFM_Target; ++r)
            DBGrid1DblClick(r);
        Ib_QueryLib = true;
    }
    if (auto* in = qobject_cast<orders::TBookInForm*>(IFM_Target.data()))
        in->Lb_QueryLib = true;
    else if (auto* sell = qobject_cast<orders::TBookSellForm*>(IFM_Target.data()))
        sell->Lb_QueryLib = true;
}

// Reads the default quantity box. Blank is written back as 0, and a text that is not a whole
// number gives a message and no value, so callers can tell a refusal from a quantity of 0.
std::optional<int> TSaleAnalyzingForm::defaultQuantity() {
    if (Et_DefBookNum->text().trimmed().isEmpty())
        Et_DefBookNum->setText(QStringLiteral("0"));
    bool ok = false;
    const int quantity = Et_DefBookNum->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::ShowMessage(QStringLiteral("默认数量必须是整数"));
        Et_DefBookNum->setFocus();
        return std::nullopt;
    }
    return quantity;
}

// Adds one listed book to the open order window. Without a target, or with a row outside the list,
// it does nothing, which makes a double click harmless before any conversion has been started.
void TSaleAnalyzingForm::DBGrid1DblClick(int row) {
    if (!IFM_Target || !IB_FMC_Close || row < 0 || row >= TQ_BookLib.rowCount())
        return;
    const core::RunState& g = core::G();
    // Only the id is taken from the list. The book is read again with the columns of
    // BookSelectColumns, since AddMemo expects a dataset and not a list row.
    const int bookId = TQ_BookLib.asInteger(row, QStringLiteral("book_id"));
    QString sql = QStringLiteral("select ") + core::BookSelectColumns() +
                  QStringLiteral(" from wq_bookinfo b left join wq_libup a on a.book_id=b.id");
    // When ids repeat from store to store, the id alone would join the stock of other stores'
    // books, so the store has to match as well.
    if (g.MULTIBOOKIDTYPE.trimmed() == u"0")
        sql += QStringLiteral(" and a.store_no=b.store_no");
    sql += QStringLiteral(" where a.store_no=:s and b.id=:id");
    db::Dataset book;
    book.setSql(sql);
    book.setParams({{QStringLiteral("s"), g.Gs_StoreNo}, {QStringLiteral("id"), bookId}});
    book.open();
    if (book.isEmpty()) {
        ui::ShowMessage(QStringLiteral("此书已被删除!"));
        return;
    }
    // Read again for each pick, because the operator may change the box between two double clicks.
    const std::optional<int> fixed = defaultQuantity();
    if (!fixed)
        return;
    int quantity = *fixed;
    // A typed quantity wins over the source list. With 5 typed, each book gets 5; with 0 and
    // 取列表数量, a row listing 12 gets 12; with 数量取0 it stays 0.
    if (quantity == 0) {
        const QString source = cb_BookNumType->currentText();
        if (source == u"取列表数量")
            quantity = TQ_BookLib.asInteger(row, QStringLiteral("book_num"));
        else if (source == u"取库存")
            quantity = TQ_BookLib.asInteger(row, QStringLiteral("lib"));
    }
    if (auto* in = qobject_cast<orders::TBookInForm*>(IFM_Target.data()))
        in->AddMemo(book, quantity, 0, QString(), QString());
    else if (auto* sell = qobject_cast<orders::TBookSellForm*>(IFM_Target.data()))
        sell->AddMemo(book, quantity, 0, QString(), QString());
}

// Reads what the window shows about the current book: shelf, total stock, popups and publishing
// date. Besides row changes, the popup and date switches call it, so that they show the current
// book without waiting for a move.
void TSaleAnalyzingForm::TQ_BookLibAfterScroll() {
    const int row = currentRow();
    if (!Ib_QueryLib || row < 0)
        return;
    const int bookId = TQ_BookLib.asInteger(row, QStringLiteral("book_id"));
    // Id 0 stands for a row without a book, for which there is nothing to look up.
    if (bookId == 0)
        return;
    const core::RunState& g = core::G();
    db::Connection& c = core::MainDb();
    // No matching stock row gives an empty text, which also removes the former book's shelf from
    // the label.
    ST_LibPosition->setText(
        c.scalar(QStringLiteral(
                     "select lib_position from wq_libup where store_no=:s and book_id=:b and lib_no=:l"),
                 {{QStringLiteral("s"), Is_StoreNo},
                  {QStringLiteral("b"), bookId},
                  {QStringLiteral("l"), Ii_LibNo}})
            .toString()
            .trimmed());
    if (g.Gi_LibCnt > 1)
        ST_AllLib->setText(
            QString::number(c.scalar(QStringLiteral("select sum(lib) from wq_libup where book_id=:b"),
                                     {{QStringLiteral("b"), bookId}})
                                .toLongLong()));
    // The cast gives null when the popup was never opened or is gone, so an unticked or missing
    // popup costs no query.
    if (auto* storeLib = qobject_cast<TFM_StoreLib*>(IFM_StoreLib.data());
        storeLib && cbx_StoreLib->isChecked())
        storeLib->ShowBook(bookId);
    if (auto* hist = qobject_cast<TFM_AlyInHist*>(IFM_AlyInHist.data()); hist && cbx_AlyInHist->isChecked())
        hist->ShowBook(bookId, HistoryKindLetter(cb_HistType->currentText()), Id_QryTime);
    if (ST_PubDate->isVisible()) {
        const QVariant date =
            c.scalar(QStringLiteral("select publish_date from wq_bookinfo where store_no=:s and id=:b"),
                     {{QStringLiteral("s"), g.Gs_StoreNo}, {QStringLiteral("b"), bookId}});
        if (!date.isNull())
            ST_PubDate->setText(QStringLiteral("出版日期：") +
                                date.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// Opens or closes the stock popup with its box. It is connected to clicked, so ticking the box
// from code would not open anything.
void TSaleAnalyzingForm::cbx_StoreLibClick() {
    if (!cbx_StoreLib->isChecked()) {
        if (IFM_StoreLib)
            IFM_StoreLib->close();
        return;
    }
    if (!IFM_StoreLib)
        IFM_StoreLib = new TFM_StoreLib(this);
    IFM_StoreLib->show();
    // Showing the popup does not change the row, so the current book has to be passed on
    // explicitly.
    TQ_BookLibAfterScroll();
}

void TSaleAnalyzingForm::cbx_AlyInHistClick() {
    if (!cbx_AlyInHist->isChecked()) {
        if (IFM_AlyInHist)
            IFM_AlyInHist->close();
        return;
    }
    // Checked before the popup is made. The days are then subtracted from the server's time, so 30
    // starts the history 30 days before now; 全部 leaves the start invalid, and a typed 0 starts it
    // at the present moment.
    const std::optional<int> days = HistoryPeriodDays(cb_QryTimeSel->currentText());
    if (!days) {
        ui::ShowMessage(QStringLiteral("进销史时段必须是天数"));
        // setChecked() sends no clicked signal, so this does not run the handler a second time.
        cbx_AlyInHist->setChecked(false);
        return;
    }
    // The period is fixed when the box is ticked; 全部 has none.
    Id_QryTime = *days == 0 && cb_QryTimeSel->currentText().trimmed() == u"全部"
                     ? QDateTime()
                     : core::GetServerDateTime().addDays(-*days);
    if (!IFM_AlyInHist)
        IFM_AlyInHist = new TFM_AlyInHist(this);
    IFM_AlyInHist->show();
    TQ_BookLibAfterScroll();
}

void TSaleAnalyzingForm::Btn_DispPubDateClick() {
    const bool show = !ST_PubDate->isVisible();
    // The label must be visible before the lookup below, because TQ_BookLibAfterScroll reads the
    // date only for a visible label.
    ST_PubDate->setVisible(show);
    Btn_DispPubDate->setText(show ? QStringLiteral("隐藏出版日期") : QStringLiteral("显示出版日期"));
    if (show)
        TQ_BookLibAfterScroll();
}

void TSaleAnalyzingForm::Btn_ShowTypeClick() {
    const int row = currentRow();
    if (row < 0)
        return;
    // The change goes straight to the catalogue and this window offers no way to take it back, so
    // it is confirmed first.
    if (!ui::AskYesNo(QStringLiteral("确认修改此书目为不显示状态吗？"), QStringLiteral("提示")))
        return;
    // Only the catalogue is updated; the list is not read again, so the book stays in it until the
    // next query.
    core::MainDb().execSql(QStringLiteral("update wq_bookinfo set cover=-1 where store_no=:s and id=:id"),
                           {{QStringLiteral("s"), core::G().Gs_StoreNo},
                            {QStringLiteral("id"), TQ_BookLib.asInteger(row, QStringLiteral("book_id"))}});
}

void TSaleAnalyzingForm::closeEvent(QCloseEvent* event) {
    scrollPending_ = false; // the row's lookups are no longer wanted
    QWidget::closeEvent(event);
}

bool TSaleAnalyzingForm::eventFilter(QObject* watched, QEvent* event) {
    // A name is looked for in part: entering the name box switches the match to 模糊查询.
    if (event->type() == QEvent::FocusIn && watched == Et_BookName)
        cb_QryType->setCurrentText(QStringLiteral("模糊查询"));
    // The focus event is only observed. Passing it on lets the name box take the focus as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace stock
