// The retail till: construction, settings, the new sale, totals, a reopened sale, the supervisor
// unlock of discount editing, the customer display and closing.
#include "retail/BookSaleForm.h"
#include "ui/CellEdits.h"
#include "ui/GuardedConnect.h"

#include "core/Convert.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/OperatorPassword.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/TypedNumber.h"
#include "orders/HandlerGuard.h"
#include "orders/OrderFormParts.h"
#include "orders/OrderGridParts.h"
#include "orders/SellLinesModel.h"
#include "orders/TotalsFigures.h"
#include "ui/Dlg_Password.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusTipEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace retail {

using orders::guard;

namespace {

// The default is read as UTF-8 because some defaults are Chinese text. The result is trimmed, so
// callers can compare it directly with values such as "0" or "1".
QString conf(const char* key, const char* defaultValue) {
    return core::GetConfigValue(QLatin1String(key), QString::fromUtf8(defaultValue)).trimmed();
}

QString money(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

// The pattern limits which characters can be typed, not whether they form a number: "1-2" passes
// "[0-9.\-]*". The text therefore still has to be checked when it is read. The validator belongs
// to the parent given, here the box it serves.
QRegularExpressionValidator* allowed(const char* pattern, QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), parent);
}

// The grid's columns in their designed order: field, title.
const QList<std::pair<QString, QString>>& lineColumns() {
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid.
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("publish"), QStringLiteral("出版社")},
        {QStringLiteral("book_name"), QStringLiteral("名称")},
        {QStringLiteral("price"), QStringLiteral("单价")},
        {QStringLiteral("lib_no"), QStringLiteral("仓号")},
        {QStringLiteral("book_num"), QStringLiteral("数量")},
        {QStringLiteral("discount"), QStringLiteral("折扣")},
        {QStringLiteral("money_s"), QStringLiteral("实洋")},
        {QStringLiteral("money_m"), QStringLiteral("码洋")},
        {QStringLiteral("lib_position"), QStringLiteral("货位号")},
        {QStringLiteral("media"), QStringLiteral("介质")},
        {QStringLiteral("in_mode"), QStringLiteral("购销方式")},
    };
    return columns;
}

} // namespace

// The order matters. The widgets and the grid come first, connectHandlers then hooks signals and
// event filters onto them, and FormCreate comes last because opening the lines and filling boxes
// already runs those handlers. FormCreate ends in NewSale, so the window appears with an empty
// sale ready for entry.
TBookSaleForm::TBookSaleForm(const QString& kind, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookSaleForm"));
    setWindowTitle(QStringLiteral("零售"));
    TQ_BookSell.setObjectName(QStringLiteral("TQ_BookSell"));
    TQ_BookSInfo.setObjectName(QStringLiteral("TQ_BookSInfo"));
    buildButtons();
    buildHeader();
    buildLines();
    buildTotals();
    QLabel* img = nullptr;
    // The call sets img, which is why it can be used straight afterwards. HeaderPanel is found by
    // the object name given in buildHeader, so renaming it there would pass a null panel here.
    orders::LayOutOrderWindow(this, img,
                              {AddBtn, SaveBtn, PrintBtn, BTN_MADD, QryHistBtn, Btn_Dmemo, Btn_InputDisc,
                               Btn_OpenBox, Btn_CutP, CloseBtn},
                              findChild<QWidget*>(QStringLiteral("HeaderPanel")), GB_Lines,
                              findChild<QWidget*>(QStringLiteral("TotalsPanel")));
    img->setVisible(false);
    connectHandlers();
    FormCreate(kind);
}

TBookSaleForm::~TBookSaleForm() = default;

// --- construction ---------------------------------------------------------------------------

void TBookSaleForm::buildButtons() {
    // The button is taken as a reference to the member pointer, so the call both creates the
    // button and fills the member. The letter after "&" in a caption becomes its Alt shortcut.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = orders::MakeOrderButton(this, name, caption);
    };
    button(AddBtn, "AddBtn", QStringLiteral("&N新单"));
    button(SaveBtn, "SaveBtn", QStringLiteral("&S保存"));
    button(PrintBtn, "PrintBtn", QStringLiteral("&P打印"));
    button(BTN_MADD, "BTN_MADD", QStringLiteral("&B选书"));
    button(QryHistBtn, "QryHistBtn", QStringLiteral("进销史"));
    button(Btn_Dmemo, "Btn_Dmemo", QStringLiteral("&L删除"));
    button(Btn_InputDisc, "Btn_InputDisc", QStringLiteral("&D折扣权限"));
    button(CloseBtn, "CloseBtn", QStringLiteral("&O退出"));
    button(Btn_OpenBox, "Btn_OpenBox", QStringLiteral("&X开箱"));
    button(Btn_CutP, "Btn_CutP", QStringLiteral("&T切纸"));
    // Starting states only. Btn_InputDisc is shown or hidden by decideRights, and Btn_CutP by
    // FormCreate once the device settings are read.
    PrintBtn->setEnabled(false);
    Btn_InputDisc->setVisible(false);
    Btn_OpenBox->setVisible(false);
    Btn_CutP->setVisible(false);
}

void TBookSaleForm::buildHeader() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    // Returns the new box so that a length limit or validator can be chained onto the call.
    auto edit = [panel](QLineEdit*& e, const char* name, int width) {
        e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(width);
        return e;
    };
    auto label = [panel](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, panel);
        if (name)
            l->setObjectName(QLatin1String(name));
        return l;
    };

    edit(Et_MemberNo, "Et_MemberNo", 110)->setMaxLength(30);
    lbl_MemberName = label(QString(), "lbl_MemberName");
    lbl_MemberName->setMinimumWidth(90);
    lbl_MemberName->setStyleSheet(QStringLiteral("color: blue"));
    Lb_PreMoney = label(QStringLiteral("剩余预收款"), "Lb_PreMoney");
    Lbl_PreMoney = label(QStringLiteral("0.00"), "Lbl_PreMoney");
    Lbl_PreMoney->setMinimumWidth(80);
    Lb_AddPreMoney = label(QStringLiteral("加减预收款&Y"), "Lb_AddPreMoney");
    // Since C++17 the part before the arrow runs before the arguments of setValidator, so
    // Et_AddPreMoney already points at the new box when it is passed as the validator's parent.
    // The same holds for the other boxes built this way.
    edit(Et_AddPreMoney, "Et_AddPreMoney", 70)->setValidator(allowed("[0-9.\\-]*", Et_AddPreMoney));
    // The "&Y" in the label works only through the buddy: Alt+Y then puts the cursor in the top-up
    // box.
    Lb_AddPreMoney->setBuddy(Et_AddPreMoney);
    CT_Mode = new QComboBox(panel);
    CT_Mode->setObjectName(QStringLiteral("CT_Mode"));
    CT_Mode->setEditable(false); // chosen from the list only
    CT_Mode->setMinimumWidth(80);
    edit(CT_Discount, "CT_Discount", 55)->setValidator(allowed("[0-9.+\\-%]*", CT_Discount));
    cb_QueryType = new QComboBox(panel);
    cb_QueryType->setObjectName(QStringLiteral("cb_QueryType"));
    cb_QueryType->setEditable(false);
    cb_QueryType->addItems(orders::OrderBookCodeKinds());
    edit(CT_ISBN, "CT_ISBN", 150);
    ui::SetScannerBox(this, CT_ISBN);
    ST_LIB = label(QStringLiteral("0"), "ST_LIB");
    ST_LIB->setMinimumWidth(70);
    ST_LIB->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    DB_ISBN = label(QString(), "DB_ISBN");
    DB_ISBN->setMinimumWidth(110);
    edit(Et_BookNum, "Et_BookNum", 50)->setValidator(allowed("[0-9+\\-%]*", Et_BookNum));
    edit(CT_Remark, "CT_Remark", 160)->setMaxLength(70);
    cbx_jump = new QCheckBox(QStringLiteral("&J跳转模式"), panel);
    cbx_jump->setObjectName(QStringLiteral("cbx_jump"));
    Button1 = orders::MakeOrderButton(panel, "Button1", QStringLiteral("&G"));
    Button1->setMaximumWidth(30);

    g->addWidget(label(QStringLiteral("会员")), 0, 0);
    g->addLayout(orders::OrderWidgetRow({Et_MemberNo, lbl_MemberName}), 0, 1);
    g->addLayout(orders::OrderWidgetRow({Lb_PreMoney, Lbl_PreMoney, Lb_AddPreMoney, Et_AddPreMoney}), 0, 2);
    g->addWidget(label(QStringLiteral("支付方式")), 0, 3);
    g->addWidget(CT_Mode, 0, 4);
    g->addWidget(label(QStringLiteral("统一折扣")), 0, 5);
    g->addWidget(CT_Discount, 0, 6);
    g->addWidget(label(QStringLiteral("书号")), 1, 0);
    g->addLayout(orders::OrderWidgetRow({cb_QueryType, CT_ISBN}), 1, 1);
    g->addLayout(orders::OrderWidgetRow(
                     {label(QStringLiteral("库存")), ST_LIB, label(QStringLiteral("ISBN")), DB_ISBN}),
                 1, 2);
    g->addWidget(label(QStringLiteral("统一数量")), 1, 3);
    g->addWidget(Et_BookNum, 1, 4);
    g->addLayout(orders::OrderWidgetRow({cbx_jump, Button1}), 1, 5, 1, 2);
    g->addWidget(label(QStringLiteral("备注")), 2, 0);
    g->addWidget(CT_Remark, 2, 1, 1, 6);
    g->setColumnStretch(2, 1);

    // Tab leads from the member to the book code, then to discount, quantity and remark, which
    // differs from the order in which the boxes are created.
    setTabOrder(Et_MemberNo, CT_ISBN);
    setTabOrder(CT_ISBN, CT_Discount);
    setTabOrder(CT_Discount, Et_BookNum);
    setTabOrder(Et_BookNum, CT_Remark);
}

// Sets up the grid, its model and the callbacks of TQ_BookSInfo. This has to be done before
// openLines first opens the dataset, since applyColumnLook works on both the model and the grid.
// After a line is posted the amount due is worked out again by SetMoneyNoDisp; other changes to
// the lines refresh the figures through updateFigures.
void TBookSaleForm::buildLines() {
    Grid = orders::MakeOrderLinesGrid(this, GB_Lines, [this] { guard([this] { GridEnter(); }); });
    GB_Lines->setTitle(QStringLiteral("零售明细"));
    TQ_BookSInfo.setDisplayFormatter(QStringLiteral("price"), orders::DecimalFormatter(2, 4));
    TQ_BookSInfo.setDisplayFormatter(QStringLiteral("discount"), orders::DecimalFormatter(2, 4));
    TQ_BookSInfo.setDisplayFormatter(QStringLiteral("money_m"), orders::DecimalFormatter(2, 2));
    TQ_BookSInfo.setDisplayFormatter(QStringLiteral("money_s"), orders::DecimalFormatter(2, 2));
    model_ = new orders::SellLinesModel(&TQ_BookSInfo, this);
    orders::ShowOrderLineColumns(model_, lineColumns(),
                                 {"publish", "book_name", "price", "money_s", "money_m", "media"});
    model_->bindView(Grid);
    TQ_BookSInfo.OnFieldChange = [this](db::Dataset&, int field) { lineFieldChanged(field); };
    TQ_BookSInfo.BeforePost = [this](db::Dataset&) { beforeLinePost(); };
    orders::ClearRefusalMarkOutOfEdit(TQ_BookSInfo, this, Ib_PostError);
    TQ_BookSInfo.AfterPost = [this](db::Dataset&) { SetMoneyNoDisp(); };
    // Lb_QueryLib is the switch that holds lineScrolled back while OpenSavedSale loads its lines.
    // Without it the work done for a current line would run during the load as well.
    TQ_BookSInfo.AfterScroll = [this](db::Dataset&) {
        if (Lb_QueryLib)
            lineScrolled();
    };
    orders::OnOrderLinesChanged(TQ_BookSInfo, this, [this] { updateFigures(); });
}

void TBookSaleForm::buildTotals() {
    const orders::OrderTotalsRows rows = orders::MakeOrderTotalsRows(this);
    orders::AddOrderFigures(rows, ST_RecNum, nullptr, ST_BookNum, ST_MoneyM, ST_MoneyS, ST_DiscountSum,
                            ST_AveDiscount);
    rows.payment->addWidget(new QLabel(QStringLiteral("其它费用"), rows.panel));
    ET_OtherFee = new QLineEdit(rows.panel);
    ET_OtherFee->setObjectName(QStringLiteral("ET_OtherFee"));
    ET_OtherFee->setMaximumWidth(90);
    ET_OtherFee->setValidator(allowed("[0-9.\\-]*", ET_OtherFee));
    rows.payment->addWidget(ET_OtherFee);
    rows.payment->addWidget(new QLabel(QStringLiteral("应收"), rows.panel));
    CT_money_ZS = orders::MakeTotalsFigure(rows.panel, "CT_money_ZS", orders::WidestMoneyFigure(),
                                           QStringLiteral("red"));
    // updateFigures does not touch this figure. It is written by SetMoneyNoDisp and put back to
    // zero by NewSale.
    CT_money_ZS->setText(QStringLiteral("0.00"));
    rows.payment->addWidget(CT_money_ZS);
    rows.payment->addStretch();
    orders::AddOrderCash(rows, QStringLiteral("收款"), Et_Cash, Et_Change);
    // No minus sign here, unlike 其它费用, where a negative amount can be typed.
    Et_Cash->setValidator(allowed("[0-9.]*", Et_Cash));
}

void TBookSaleForm::connectHandlers() {
    // The handler is copied into the lambda because this helper's parameters are gone by the time
    // the button is clicked. Each click runs inside guard, like the other entry points of the
    // window.
    auto click = [this](QPushButton* b, void (TBookSaleForm::*handler)()) {
        ui::connectGuarded(b, &QPushButton::clicked, this,
                           [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    };
    click(AddBtn, &TBookSaleForm::AddBtnClick);
    click(CloseBtn, &TBookSaleForm::CloseBtnClick);
    click(BTN_MADD, &TBookSaleForm::BTN_MADDClick);
    click(QryHistBtn, &TBookSaleForm::QryHistBtnClick);
    click(Btn_Dmemo, &TBookSaleForm::Btn_DmemoClick);
    click(Btn_InputDisc, &TBookSaleForm::Btn_InputDiscClick);
    click(SaveBtn, &TBookSaleForm::SaveBtnClick);
    click(PrintBtn, &TBookSaleForm::PrintBtnClick);
    click(Btn_OpenBox, &TBookSaleForm::Btn_OpenBoxClick);
    click(Btn_CutP, &TBookSaleForm::Btn_CutPClick);
    // The toolbar has no click signal of its own to connect, so its double click is picked out in
    // eventFilter.
    if (QWidget* toolbar = SaveBtn->parentWidget())
        toolbar->installEventFilter(this);
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Grid->setFocus(); });
    ui::connectGuarded(cbx_jump, &QCheckBox::clicked, this, [this] { CT_ISBN->setFocus(); });
    // textChanged also fires when code changes the box, so clearing a filled 收款 in NewSale sends
    // the empty value to the customer display too.
    ui::connectGuarded(Et_Cash, &QLineEdit::textChanged, this,
                       [this] { guard([this] { Et_CashChange(); }); });
    // textEdited fires for typing only. Code that sets the box with setText, such as
    // OpenSavedSale, has to bring If_OtherFee up to date itself.
    ui::connectGuarded(ET_OtherFee, &QLineEdit::textEdited, this, [this] { If_OtherFee = typedOtherFee(); });
    // This handles leaving the box. Enter is taken earlier by eventFilter, which calls
    // ET_OtherFeeKeyPress, and nothing is done here while the box still has the focus.
    ui::connectGuarded(ET_OtherFee, &QLineEdit::editingFinished, this, [this] {
        if (!ET_OtherFee->hasFocus())
            guard([this] { ET_OtherFeeExit(); });
    });
    // ColumnOf gives the model's column, while the clerk may have dragged it elsewhere. The three
    // positions on screen are therefore read again after each move.
    ui::connectGuarded(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        Ii_PriceColPos = Grid->horizontalHeader()->visualIndex(ColumnOf(QStringLiteral("price")));
        Ii_BookNumColPos = Grid->horizontalHeader()->visualIndex(ColumnOf(QStringLiteral("book_num")));
        Ii_DiscountColPos = Grid->horizontalHeader()->visualIndex(ColumnOf(QStringLiteral("discount")));
    });
    ui::connectGuarded(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                       [this](const QModelIndex& current, const QModelIndex& previous) {
                           // The current index is invalid when no cell is current, for example
                           // after the lines are closed. There is then no field or line to read.
                           if (!current.isValid())
                               return;
                           if (previous.isValid() && previous.row() == current.row() &&
                               previous.column() != current.column() &&
                               TQ_BookSInfo.state() != db::Dataset::State::Browse)
                               guard([this] { TQ_BookSInfo.post(); });
                           // Moving to another cell of the same line posts pending changes first,
                           // so the amounts and the total due follow each cell and not only the
                           // whole line. From here on the new cell counts as the current one.
                           Ls_LastCol = CurrentField().toUpper();
                           // The read-only flag belongs to the whole column, but the permission
                           // belongs to the line, so it is set again on each arrival in the price
                           // column: a line whose uptprice_sts is "0" locks it, and any other
                           // value opens it.
                           if (Ls_LastCol == u"PRICE" && PriceEditing())
                               model_->setFieldReadOnly(
                                   QStringLiteral("price"),
                                   TQ_BookSInfo.asString(QStringLiteral("uptprice_sts")).trimmed() == u"0");
                       });
    for (QWidget* w :
         std::initializer_list<QWidget*>{Et_MemberNo, Et_AddPreMoney, CT_Mode, CT_Discount, cb_QueryType,
                                         CT_ISBN, Et_BookNum, CT_Remark, ET_OtherFee, Et_Cash, Grid})
        w->installEventFilter(this);
}

// Reads the till's settings once, when the form is created. A setting changed later is not seen by
// an open till, except those that NewSale or OpenSavedSale read again, such as SALEDISCOUNT.
void TBookSaleForm::readSettings() {
    Is_NotPrnSale = conf("NOTPRNSALE", "0");
    Is_PrnSaleAuto = conf("PRNSALEAUTO", "0");
    Is_SameShowMsg = conf("SALESAMESHOWMSG", "1");
    Is_SameAutoAdd = conf("SALESAMEAUTOADD", "1");
    conf("PRNSALEDISCOUNT", "0");
    conf("PRNMEMPREMONEY", "0");
    Is_LibWarning = conf("SALELIBWARNING", "0");
    CT_Discount->setText(conf("SALEDISCOUNT", "1.0"));
    bool ok = false;
    const double d = CT_Discount->text().toDouble(&ok);
    com_discount = ok ? d : 1.0;
    Pricing = TillPricingSettings::Read();
    Is_ChangeSave = conf("SALECHANGESAVE", "0");
    Is_SaleUseRound = conf("SALEUSEROUND", "0");
    // Any value other than "0" gives 1, and "0" gives 2. SetMoneyNoDisp hands the result to
    // TillNetTotal, so it has a direct effect on the amount due.
    Ii_SumS_Pre = Is_SaleUseRound != u"0" ? 1 : 2;
    conf("PRN_TAILSALE", "欢迎惠顾!");
    conf("PRN_TAILMAX", "0");
    Is_PreMoneyCclass = conf("SALEPREMONEYCCLASS", "");
    Is_PreMoneyType = conf("SALEPREMONEYTYPE", "0");
    Is_SameClassQuery = conf("SALESAMECLASSQUERY", "0");
    Is_SaleUseAlonePass = conf("SALEUSEALONEPASS", "0");
    Is_SmsSend = conf("SMSUSE_SALESEND", "0");
    Is_NotUseDele = conf("SALENOTUSEDELE", "0");
}

// Works out what the current operator may do. It sets Is_UptDiscount but leaves the discount
// column alone, so applyColumnLook has to run afterwards: OperatorChanged calls it directly, and
// FormCreate reaches it through openLines.
void TBookSaleForm::decideRights() {
    const core::RunState& g = core::G();
    Ib_TimeLimt_Right = g.SYS_UPTORDERDAYSEL.trimmed() != u"0" &&
                        core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_INPUT"), false);
    // A supervisor's unlock served the operator who asked for it; the next one starts locked.
    const bool mayDiscount = core::HasRight(g.Gs_StoreNo, QStringLiteral("UPDATEDISCOUNT"), false);
    Is_UptDiscount = mayDiscount ? QStringLiteral("1") : QStringLiteral("0");
    CT_Discount->setEnabled(mayDiscount);
    Btn_InputDisc->setText(QStringLiteral("&D折扣权限"));
    // The unlock button is offered only to an operator who lacks the right himself.
    Btn_InputDisc->setVisible(!mayDiscount);
    const bool preMoney = g.SALEUSEPREMONEY.trimmed() == u"1";
    Lb_PreMoney->setVisible(preMoney);
    Lbl_PreMoney->setVisible(preMoney);
    // The top-up needs both prepaid money in use at the store and the operator's own right.
    // Without the first, the right is not even looked up.
    const bool topUp = preMoney && core::HasRight(g.Gs_StoreNo, QStringLiteral("SALEPAYPRE_INPUT"), false);
    Lb_AddPreMoney->setVisible(topUp);
    Et_AddPreMoney->setVisible(topUp);
    Et_AddPreMoney->setEnabled(topUp);
}

// The order counts: applyColumnLook locks or opens the discount column from the Is_UptDiscount
// that decideRights has just set.
void TBookSaleForm::OperatorChanged() {
    decideRights();
    applyColumnLook();
}

// Runs once from the constructor. Devices must be read before Receipt, which is built from it, and
// settings and rights before openLines, whose applyColumnLook depends on them.
void TBookSaleForm::FormCreate(const QString& kind) {
    core::RunState& g = core::G();
    Devices = core::PosDeviceSettings::Read();
    Btn_CutP->setVisible(Devices.IB_UseComPrinter);
    Receipt = ReceiptSettings::Read(Devices);
    if (Devices.PosDisplay == u"1") {
        setStyleSheet(QStringLiteral("QWidget#BookSaleForm { background: silver; }"));
        move(20, 0);
    }
    // findText returns -1 for a code kind that is not in the list; the first entry is then used,
    // so the box is not left without a choice.
    const int typeIndex = cb_QueryType->findText(g.DEF_USEBOOKCODE.trimmed());
    cb_QueryType->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
    readSettings();
    Lb_QueryLib = true;
    Ib_DelUptLog = false;
    decideRights();

    ui::ResetIme(CT_ISBN);
    // Where SALENOTUSEDELE is "1" a sale cannot be dropped for a new one, so the button is off.
    // CanClose holds the same rule for leaving the till.
    AddBtn->setEnabled(Is_NotUseDele != u"1");

    If_PreMoney = 0;
    Ii_MemberClientID = 0;
    // A blank kind stands for "S". Is_Ctype is later passed to ClearEditingLog together with the
    // order number.
    Is_Ctype = kind.trimmed().isEmpty() ? QStringLiteral("S") : kind.trimmed();
    Is_OpType = QStringLiteral("insert");
    Is_StoreNo = g.Gs_StoreNo;
    Ls_LastCol.clear();
    TQ_BookSell.setSql(QStringLiteral("select * from wq_sell where store_no='' and order_no=''"));
    TQ_BookSell.open();
    openLines(QString(), QString());

    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 0);
    // 挂帐 is taken out of the till's payment modes. The default is looked up only afterwards,
    // because removing an entry shifts the indexes behind it.
    const int credit = CT_Mode->findText(QStringLiteral("挂帐"));
    if (credit >= 0)
        CT_Mode->removeItem(credit);
    CT_Mode->setCurrentIndex(CT_Mode->findText(QStringLiteral("现金")));
    IB_Saving = false;
    // These are starting widths. They are set before LoadGridColumns so that they do not overwrite
    // the layout it loads. in_mode is missing because applyColumnLook sets its width when the
    // column is shown.
    const QList<std::pair<const char*, int>> widths{
        {"publish", 110}, {"book_name", 300}, {"price", 70},   {"lib_no", 40},       {"book_num", 50},
        {"discount", 55}, {"money_s", 80},    {"money_m", 80}, {"lib_position", 65}, {"media", 64}};
    for (const auto& [field, width] : widths)
        Grid->setColumnWidth(ColumnOf(QLatin1String(field)), width);
    ui::LoadGridColumns(Grid, QStringLiteral("COLPOS_BOOKSALE"));
    NewSale();
}

// Loads the lines of one sale, or none for a new one. NewSale and OpenSavedSale both come through
// here, so the column rules are applied afresh for each sale.
void TBookSaleForm::openLines(const QString& storeNo, const QString& orderNo) {
    // Opening again resets the grid's columns: the widths and order the clerk sees stay.
    const QByteArray columns = TQ_BookSInfo.isOpen() ? Grid->horizontalHeader()->saveState() : QByteArray();
    // The select reads some columns twice: lib_no_old and discount_old start out equal to lib_no
    // and discount, while uptprice_sts and msumdisc_sts are both loaded from the line's sts.
    // Leaving an alias out would break code that asks for it by name, as the price lock does with
    // uptprice_sts.
    TQ_BookSInfo.close();
    // The line keeps the price it was sold at; a title deleted since still shows its line.
    const QString select = core::AppendBookInfoJoin(QStringLiteral(
        "select a.tempnumber,b.seq_no as pub_no,b.issue_no,b.media,b.self_no,b.self_class,b.publish,"
        "b.in_mode,a.order_no,a.lib_no,a.lib_no as lib_no_old,a.pack,a.seq_no,a.book_id,a.isbn,a.book_name,"
        "a.exch_rate,a.lib_position,a.price,a.money_m,a.money_s,a.book_num,a.discount,a.discount as "
        "discount_old,a.store_no,a.sts,a.sts_time,a.trans_flag,a.client_id,a.ctype,a.sts as uptprice_sts,"
        "a.sts as msumdisc_sts from wq_sellmemo a"));
    // The added text begins with a bare condition, so what AppendBookInfoJoin returns must already
    // end where a condition can follow.
    TQ_BookSInfo.setSql(select +
                        QStringLiteral("a.store_no=:store_no and a.order_no=:order_no order by a.seq_no"));
    // A new sale has no number: the key finds no row at once.
    TQ_BookSInfo.setParams({{QStringLiteral("store_no"), storeNo}, {QStringLiteral("order_no"), orderNo}});
    TQ_BookSInfo.open();
    // The saved state is empty on the first opening, when there is no earlier layout to keep.
    if (!columns.isEmpty())
        Grid->horizontalHeader()->restoreState(columns);
    // Comes after restoreState because the restored header state also holds which columns are
    // hidden. Running it earlier would let the old state undo the current settings.
    applyColumnLook();
}

// Decides which columns are shown and which can be edited, from the global settings and
// Is_UptDiscount. It can be called repeatedly, and must be after either of them changes.
void TBookSaleForm::applyColumnLook() {
    const core::RunState& g = core::G();
    const int inMode = ColumnOf(QStringLiteral("in_mode"));
    Grid->setColumnHidden(inMode, g.USEBOOKINFOINMODE.trimmed() != u"1");
    if (g.USEBOOKINFOINMODE.trimmed() == u"1")
        Grid->setColumnWidth(inMode, 64);
    // The warehouse can be chosen only where there are at least two and the user is not tied to
    // one. With Gi_LibCnt 3 and Gi_UserLibNo 0 the column is open; with Gi_UserLibNo 2 it is
    // locked.
    const bool oneLib = g.Gi_LibCnt < 2 || g.Gi_UserLibNo > 0;
    model_->setFieldReadOnly(QStringLiteral("lib_no"), oneLib);
    if (oneLib)
        orders::OpenGoneLibCells(model_);
    // This is the general rule for the column: open only for 图书 with Gs_OutUpdatePrice "1". The
    // grid's currentChanged handler may then change the flag for the line being entered.
    model_->setFieldReadOnly(QStringLiteral("price"),
                             !(g.BUSI_TYPE.trimmed() == u"图书" && g.Gs_OutUpdatePrice.trimmed() == u"1"));
    // Only 图书 ties the column to the discount right. For other business types the flag is left as
    // it is, and UnlockDiscount and Btn_InputDiscClick make the same distinction.
    if (g.BUSI_TYPE.trimmed() == u"图书")
        model_->setFieldReadOnly(QStringLiteral("discount"), Is_UptDiscount == u"0");
    // A discount is never negative; a book's never above 1 ("8" typed for "0.8" would sell at eight
    // times the price), and no line's so large that its amount leaves what a money box holds.
    model_->setFieldRange(QStringLiteral("discount"),
                          {0.0, g.BUSI_TYPE.trimmed() == u"图书" ? 1.0 : db::MoneyRange().high, false});
    Grid->setColumnHidden(ColumnOf(QStringLiteral("media")), g.BOOK_MEDIA.trimmed() != u"1");
    Grid->setColumnHidden(ColumnOf(QStringLiteral("lib_position")), g.LIB_POSITION.trimmed() != u"1");
}

// --- a new sale -----------------------------------------------------------------------------

void TBookSaleForm::NewSale() {
    // Puts every box and amount of the previous sale back to its start without asking; the
    // question belongs to AddBtnClick. The edit mark is dealt with first, while Is_OpType and
    // Is_OrderNO still name the old sale, since clearEditMark needs the order number.
    core::RunState& g = core::G();
    setWindowTitle(Is_NotUseDele == u"1" ? QStringLiteral("零售单 (选书立即生成单号)")
                                         : QStringLiteral("零售单 (按保存生成单号)"));
    CT_ISBN->setFocus();
    // Before the save button comes back: a sale only viewed here (save disabled) leaves the edit
    // mark of the workstation that has it open for change.
    if (Is_OpType == u"update")
        clearEditMark();
    SaveBtn->setEnabled(true);
    PrintBtn->setEnabled(false);
    Et_MemberNo->clear();
    // Cleared together with the box, so the focus-out check in eventFilter sees no difference and
    // does not look up an empty number.
    memberLookedUp_.clear();
    lbl_MemberName->clear();
    Ii_MemberClientID = 0;
    Member = {};
    Is_MemberCclass.clear();
    Is_Tel.clear();
    Is_Contact.clear();
    // Read from the setting again, so a discount typed for the last customer does not carry over
    // to the next.
    CT_Discount->setText(conf("SALEDISCOUNT", "1.0"));
    ET_OtherFee->clear();
    CT_Remark->clear();
    CT_ISBN->clear();
    Et_Cash->clear();
    prepaidSettledFor_.clear();
    // With a customer display in use, 找零 keeps the last sale's change on screen after the new sale
    // has begun.
    if (!Devices.Ib_UsePosLed)
        Et_Change->clear();
    Btn_Dmemo->setEnabled(true);
    BTN_MADD->setEnabled(true);
    Is_OpType = QStringLiteral("insert");
    // The order number may be dropped only now that clearEditMark has used it.
    Is_OrderNO.clear();
    Is_StoreNo = g.Gs_StoreNo;
    TQ_BookSell.close();
    TQ_BookSell.open();
    openLines(QString(), QString());
    ST_LIB->setText(QStringLiteral("0"));
    DB_ISBN->clear();
    // Has to be reset by hand, as the updateFigures call at the end covers the other totals but
    // not this one.
    CT_money_ZS->setText(QStringLiteral("0.00"));
    if (g.SALEUSEPREMONEY.trimmed() == u"1") {
        Lbl_PreMoney->setText(QStringLiteral("0.00"));
        Et_AddPreMoney->clear();
    }
    If_PreMoney = 0;
    // Having no value is different from a balance of 0 here, so the optional is emptied and not
    // set to zero.
    preMoneyBeforeSale_.reset();
    Sum_SPre = 0;
    sum_Self_M = 0;
    If_OtherFee = 0;
    If_MemDiscount = 1.0;
    If_SubMoney = 0;
    CT_Mode->setCurrentIndex(CT_Mode->findText(QStringLiteral("现金")));
    IB_Saving = false;
    // A device that failed is tried again with the next sale.
    notices_.clear();
    updateFigures();
}

// Removes the mark that the sale is being edited. It does nothing if the mark was already removed,
// if saving is disabled because the sale is only viewed, or if the store does not use such marks.
void TBookSaleForm::clearEditMark() {
    if (Ib_DelUptLog || !SaveBtn->isEnabled() || core::G().USEORDERINUPTSTS.trimmed() != u"1")
        return;
    core::ClearEditingLog(Is_Ctype, Is_OrderNO, QStringLiteral("1"));
    // Set only after the call has returned, so that a removal ended by an exception is tried again
    // when the till closes.
    Ib_DelUptLog = true;
}

// An empty sale is replaced without a question; only lines that would be lost need a confirmation.
void TBookSaleForm::AddBtnClick() {
    if (!TQ_BookSInfo.isEmpty() &&
        !ui::AskYesNoWhileTyping(QStringLiteral("确认操作新单吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    NewSale();
}

// --- reopening a saved sale -----------------------------------------------------------------

void TBookSaleForm::OpenSavedSale(const QString& StoreNo, const QString& OrderNo, const QString& OpType) {
    // Brings a stored sale back for viewing or change. The header is read first; if no row is
    // found, the clerk is told and the boxes, the lines and the order number stay as they were.
    TQ_BookSell.close();
    TQ_BookSell.setSql(
        QStringLiteral("select * from wq_sell where store_no = :store_no and order_no = :order_no"));
    TQ_BookSell.setParams({{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("order_no"), OrderNo}});
    TQ_BookSell.open();
    if (TQ_BookSell.isEmpty()) {
        ui::ShowMessage(QStringLiteral("没有此单号!"));
        return;
    }
    // A sale stored without a discount is shown with 1.0, that is, at full price.
    const QVariant discount = TQ_BookSell.value(QStringLiteral("discount"));
    CT_Discount->setText(orders::DecimalText(discount.isNull() ? QVariant(1.0) : discount, 2, 3));
    // The stored number is turned into its dictionary text and looked up in the list. A mode that
    // is not in the list, such as the removed 挂帐, leaves the current choice standing.
    const int mode = CT_Mode->findText(
        core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), TQ_BookSell.asInteger(QStringLiteral("mode_id"))));
    if (mode >= 0)
        CT_Mode->setCurrentIndex(mode);
    // The member comes before the lines, so the lookup asks no re-pricing question.
    Et_MemberNo->setText(TQ_BookSell.asString(QStringLiteral("client_ono")).trimmed());
    if (!Et_MemberNo->text().isEmpty())
        Et_MemberNoKeyPress();
    CT_Remark->setText(TQ_BookSell.asString(QStringLiteral("remark")).trimmed());
    Is_OpType = QStringLiteral("update");
    // The reopened sale may have its own edit mark, so clearEditMark has to be allowed to run
    // again.
    Ib_DelUptLog = false;
    SetSelfUptPrice(conf("SELFUPTPRICE", "0"));
    Is_StoreNo = StoreNo;
    Is_OrderNO = OrderNo;
    // Held off only while the lines load; lineScrolled is then called once at the end of this
    // method for the line that is current.
    Lb_QueryLib = false;
    openLines(StoreNo, OrderNo);
    Lb_QueryLib = true;
    setWindowTitle(QStringLiteral("零售单") +
                   (OpType == u"view" ? QStringLiteral("(查看)：") : QStringLiteral("(修改)：")) + OrderNo);
    // The disabled button is also the sign for "view only": clearEditMark leaves the mark alone,
    // and Enter in 收款 does not save.
    SaveBtn->setEnabled(OpType != u"view");
    const double fee = TQ_BookSell.asFloat(QStringLiteral("other_fee"));
    // A fee smaller than 0.05 either way is treated as none: 0.04 leaves the box as it is, while
    // -2.5 is shown as "-2.50".
    if (std::fabs(fee) >= 0.05) {
        ET_OtherFee->setText(money(fee));
        If_OtherFee = fee;
    }
    // SetMoneyNoDisp reads the fee back from its box, so the text must already be there when it
    // runs.
    SetMoneyNoDisp();
    if (!TQ_BookSInfo.isEmpty())
        lineScrolled();
}

// --- totals ---------------------------------------------------------------------------------

void TBookSaleForm::updateFigures() {
    // Refreshes the counts and sums from the lines without changing any of them. With 码洋 100 and
    // 实洋 85 the discount sum is 15.00 and the average discount 0.850. When 码洋 is 0 the average
    // stays blank, which avoids a division by zero. A closed dataset gives zeros.
    const bool open = TQ_BookSInfo.isOpen();
    const double m = open ? TQ_BookSInfo.sum(QStringLiteral("money_m")).toDouble() : 0;
    const double s = open ? TQ_BookSInfo.sum(QStringLiteral("money_s")).toDouble() : 0;
    ST_RecNum->setText(QString::number(open ? TQ_BookSInfo.recordCount() : 0));
    ST_BookNum->setText(QString::number(open ? TQ_BookSInfo.sum(QStringLiteral("book_num")).toInt() : 0));
    ST_MoneyM->setText(money(m));
    ST_MoneyS->setText(money(s));
    ST_DiscountSum->setText(money(m - s));
    ST_AveDiscount->setText(m != 0 ? QLocale::c().toString(s / m, 'f', 3) : QString());
    // Called while a row is being removed too, when the current row may already be gone.
    const int row = open ? TQ_BookSInfo.currentRow() : -1;
    DB_ISBN->setText(
        row >= 0 && row < TQ_BookSInfo.recordCount()
            ? TQ_BookSInfo.valueAt(row, TQ_BookSInfo.fieldIndex(QStringLiteral("isbn"))).toString().trimmed()
            : QString());
}

// Text that is not a number yet, such as an empty box or a lone "-", counts as 0. No message is
// shown, so this can run on each keystroke; readNumber does the checking that tells the clerk.
double TBookSaleForm::typedOtherFee() const {
    bool ok = false;
    const double fee = ET_OtherFee->text().trimmed().toDouble(&ok);
    return ok ? fee : 0;
}

// Works out the amount due, in a fixed order: fee and net total first, then whether the prepaid
// share still holds, then the figure, then the change. With lines netting 85.00 and a fee of 5,
// Sum_SPre stays 85.00 and 应收 shows 90.00, unless a settled prepaid share lowers it.
void TBookSaleForm::SetMoneyNoDisp() {
    If_OtherFee = typedOtherFee();
    const double n = TQ_BookSInfo.isOpen() ? TQ_BookSInfo.sum(QStringLiteral("money_s")).toDouble() : 0;
    Sum_SPre = TillNetTotal(n, Ii_SumS_Pre);
    // The prepaid share told for this very amount and balance stays taken off 应收; any other
    // amount is told afresh before cash is asked.
    const bool settled = prepaidShareApplies() && prepaidSettledFor_ == prepaidKey();
    if (!settled)
        prepaidSettledFor_.clear();
    CT_money_ZS->setText(money(settled ? prepaidRest() : Sum_SPre + If_OtherFee));
    // Must follow the line that writes CT_money_ZS, because cashChange reads the amount due from
    // that label in one of its cases. Without a usable cash figure 找零 keeps its old text.
    if (const std::optional<double> change = cashChange())
        Et_Change->setText(money(*change));
    updateFigures();
}

// Checks a typed amount and tells the clerk what is wrong with it. value is written only on
// success. On refusal the cursor goes back to the box with its text selected, so the next key
// replaces it. The callers deal with an empty box beforehand.
bool TBookSaleForm::readNumber(QLineEdit* box, const QString& boxName, double& value) {
    const QString t = box->text().trimmed();
    const QString problem = db::TypedNumberProblem(t, boxName, db::MoneyRange());
    if (problem.isEmpty()) {
        value = t.toDouble();
        return true;
    }
    ui::ShowMessage(problem);
    box->setFocus();
    box->selectAll();
    return false;
}

// Enter in 其它费用. An empty box or a lone "-" means no fee and passes without a message; a bad
// number keeps the cursor here.
void TBookSaleForm::ET_OtherFeeKeyPress() {
    const QString t = ET_OtherFee->text().trimmed();
    double v = 0;
    if (!t.isEmpty() && t != u"-" && !readNumber(ET_OtherFee, QStringLiteral("其它费用"), v))
        return;
    if (!Et_Cash->text().trimmed().isEmpty())
        SetMoneyNoDisp();
    // This does more than move the cursor: leaving the box can bring ET_OtherFeeExit, which
    // refigures the total, and entering 收款 makes eventFilter call settlePrepaid.
    Et_Cash->setFocus();
}

// A refused number returns before the totals are refigured, and readNumber has by then put the
// cursor back into the box.
void TBookSaleForm::ET_OtherFeeExit() {
    const QString t = ET_OtherFee->text().trimmed();
    double v = 0;
    if (!t.isEmpty() && t != u"-" && !readNumber(ET_OtherFee, QStringLiteral("其它费用"), v))
        return;
    SetMoneyNoDisp();
}

// Mirrors the cash to the customer display as it is typed, key by key. Reading and checking the
// amount waits for Enter.
void TBookSaleForm::Et_CashChange() {
    display(QStringLiteral("收款"), Et_Cash->text().trimmed());
}

// No value means that there is no usable cash figure, which is not the same as change of 0. With
// cash 100, a fee of 5 and Sum_SPre 85 the change is 10; with cash 80 it is -10, the amount still
// missing.
std::optional<double> TBookSaleForm::cashChange() const {
    const QString t = Et_Cash->text().trimmed();
    if (t.isEmpty() || !db::TypedNumberProblem(t, QStringLiteral("收款"), db::MoneyRange()).isEmpty())
        return std::nullopt;
    const double cash = t.toDouble();
    // A member paying partly from prepaid money pays in cash what the amount due shows.
    if (Ii_MemberClientID > 0 && core::G().SALEUSEPREMONEY.trimmed() == u"1" && Is_PreMoneyType == u"1")
        return cash - CT_money_ZS->text().toDouble();
    // Not If_OtherFee: a save that failed after booking the shortfall as the fee left it there.
    return cash - typedOtherFee() - Sum_SPre;
}

// Shows the change on screen and on the customer display. An empty box is passed over without a
// message, because eventFilter lets Enter in an empty 收款 go on to saving.
void TBookSaleForm::Et_CashKeyPress() {
    const QString t = Et_Cash->text().trimmed();
    if (t.isEmpty())
        return;
    // cash serves only the check and its message. The change itself comes from cashChange, so it
    // follows the same rule as in SetMoneyNoDisp.
    double cash = 0;
    if (!readNumber(Et_Cash, QStringLiteral("收款"), cash))
        return;
    Et_Change->setText(money(cashChange().value_or(0)));
    display(QStringLiteral("找零"), Et_Change->text());
}

// --- the customer display -------------------------------------------------------------------

void TBookSaleForm::display(const QString& command, const QString& value) {
    // A display that failed once is left alone: the clerk has been told, and every later book
    // would otherwise wait for it.
    if (!Devices.Ib_UsePosLed || notices_.reported(Devices.Is_PosLedPort))
        return;
    // notices_ goes along so that a failure of this port is remembered for the check above.
    // NewSale clears it, which gives the device another chance.
    core::PosDeviceOutput(command, Devices.Is_PosLedPort, value, &notices_);
}

// --- the supervisor unlock ------------------------------------------------------------------

bool TBookSaleForm::UnlockDiscount(const QString& OperatorId, const QString& Password) {
    // Opens discount editing on the word of a second operator. He must pass the password check
    // first and then hold UPDATEDISCOUNT himself. Until both succeed nothing in the form changes,
    // and each refusal has its own message.
    const QString store = core::G().Gs_StoreNo;
    if (!core::CheckOperatorPassword(store, OperatorId, Password)) {
        ui::ShowMessage(OperatorId + QStringLiteral("工号或密码不对!"));
        return false;
    }
    // The right of the operator who typed his number, not of his group.
    const QVariant right = core::MainDb().scalar(
        QStringLiteral("select 1 from wq_operatormemo where store_no=:store_no and id=:id and "
                       "yourright='UPDATEDISCOUNT' and cflag='Y'"),
        {{QStringLiteral("store_no"), store}, {QStringLiteral("id"), OperatorId}});
    // The query yields 1 when the right is on record and no value when no row matches.
    if (right.isNull()) {
        ui::ShowMessage(OperatorId + QStringLiteral("没有零售修改折扣权限!"));
        return false;
    }
    // The caption also serves as the state: Btn_InputDiscClick compares it to know that the unlock
    // is on. The two texts must stay identical.
    Btn_InputDisc->setText(QStringLiteral("&D取消折扣权限"));
    // NewSale does not reset this, so the unlock lasts over further sales until the button is
    // clicked again or OperatorChanged runs decideRights.
    Is_UptDiscount = QStringLiteral("1");
    CT_Discount->setEnabled(true);
    if (core::G().BUSI_TYPE.trimmed() == u"图书")
        model_->setFieldReadOnly(QStringLiteral("discount"), false);
    return true;
}

// One button for both directions. Taking the unlock back needs no password; granting it goes
// through the dialog and UnlockDiscount. Any caption other than the cancel text leads to the
// dialog.
void TBookSaleForm::Btn_InputDiscClick() {
    if (Btn_InputDisc->text() == u"&D取消折扣权限") {
        Is_UptDiscount = QStringLiteral("0");
        CT_Discount->setEnabled(false);
        if (core::G().BUSI_TYPE.trimmed() == u"图书")
            model_->setFieldReadOnly(QStringLiteral("discount"), true);
        Btn_InputDisc->setText(QStringLiteral("&D折扣权限检验"));
        return;
    }
    ui::TDlg_Password dialog(this);
    // A cancelled dialog leaves the lock as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    UnlockDiscount(dialog.Et_ID->text().trimmed(), dialog.Et_Password->text().trimmed());
}

// --- clipboard and closing ------------------------------------------------------------------

void TBookSaleForm::SetClip() {
    // Takes the figures as shown, for example "总码洋:100.00 总实洋:85.00 总数量:3". It must therefore run
    // before NewSale sets them back to zero.
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookNum->text());
}

// Leads to closeEvent, like Escape in eventFilter, so the checks and the question are in one
// place.
void TBookSaleForm::CloseBtnClick() {
    close();
}

// Open cell editors are committed first, because a figure still being typed may belong to the
// lines tested next. A sale without lines closes without a question.
bool TBookSaleForm::CanClose() {
    if (!ui::CommitOpenEdits(this))
        return false; // a figure still in a cell's editor was refused: told, and the till stays
    if (TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty()) {
        // Where lines may not be dropped, a new sale with lines must be saved first. A reopened
        // sale already has its number and only gets the question below.
        if (Is_NotUseDele == u"1" && Is_OpType == u"insert") {
            ui::ShowMessage(QStringLiteral("已有选书记录,必须保存后才能退出!,数量若有错误,可以改为0"));
            return false;
        }
        // A scanner's Enter must not answer it and drop the lines with the till.
        if (!ui::AskYesNoWhileTyping(QStringLiteral("确认退出吗？"), QStringLiteral("提示"), CT_ISBN))
            return false;
    }
    return true;
}

void TBookSaleForm::closeEvent(QCloseEvent* event) {
    // Starts as false, so the window stays open if CanClose does not run to its end inside guard.
    bool ok = false;
    guard([&] { ok = closingConfirmed_ || CanClose(); });
    if (!ok) {
        event->ignore();
        return;
    }
    // Remembered so that a further close event does not ask the clerk a second time.
    closingConfirmed_ = true;
    // Has a guard of its own, apart from the closing check, so that trouble with the edit mark is
    // handled there and the close can still be accepted.
    if (Is_OpType == u"update")
        guard([this] { clearEditMark(); });
    event->accept();
}

// --- keys -----------------------------------------------------------------------------------

bool TBookSaleForm::eventFilter(QObject* watched, QEvent* event) {
    // Shows the search hint in the status bar while the code box has the cursor and removes it
    // afterwards. The event is not consumed, since the box needs its focus events too.
    if (watched == CT_ISBN && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QStatusTipEvent tip(event->type() == QEvent::FocusIn
                                ? QStringLiteral("可直接任意输入书号、书名、书名简拼进行检索")
                                : QString());
        QCoreApplication::sendEvent(this, &tip);
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == SaveBtn->parentWidget()) {
        guard([this] { ToolBar1DblClick(); });
        return true;
    }
    // 收款 reached by a click, its key or Tab asks for cash as Enter in an empty code box does:
    // after the member's prepaid share is told and taken off 应收.
    if (watched == Et_Cash && event->type() == QEvent::FocusIn)
        guard([this] { settlePrepaid(); });
    if (watched == Et_MemberNo && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // A number typed over the loaded member's is looked up whenever the box loses the keyboard,
        // and any number when the clerk moves on in the till (Alt+Y to 加减预收款 straight away): a
        // member found leaves the cursor where the clerk sent it, not in 书号 as after Enter, and
        // the top-up then books the member the box names. A number of no member is told once and
        // keeps the cursor in the box.
        const QPointer<QWidget> next = QApplication::focusWidget();
        // The focus may have gone to another window or nowhere, in which case this is false. next
        // is a QPointer because the lookup below can show messages and the widget might be gone
        // afterwards, which is why it is tested again before it gets the focus.
        const bool movesOn = next && next != Et_MemberNo && isAncestorOf(next);
        // Comparing with memberLookedUp_ keeps a number from being looked up again each time the
        // box is left, including one that named no member.
        if (Et_MemberNo->text().trimmed() != memberLookedUp_ && (Ii_MemberClientID > 0 || movesOn)) {
            guard([this] { Et_MemberNoKeyPress(); });
            if (movesOn && next && Ii_MemberClientID != 0)
                next->setFocus(Qt::OtherFocusReason);
        }
    }
    // Everything from here on deals with key presses only; the focus cases above end here and are
    // passed on as usual.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Works from every box that is watched, and asks the same questions as the close button.
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // The search kind and the pay mode are chosen from their lists only.
    if (qobject_cast<QComboBox*>(watched) && !enter && !key->text().isEmpty() &&
        key->text().front().isPrint())
        return true;
    if (watched == Grid) {
        // k is passed by reference and set to 0 by GridStopAtLastEx when the key must go no
        // further. Returning true then keeps the grid from handling it.
        if (key->key() == Qt::Key_Down) {
            int k = key->key();
            guard([&] { ui::GridStopAtLastEx(TQ_BookSInfo, Lb_QueryLib, k); });
            return k == 0;
        }
        // Ctrl+Delete is swallowed, so the grid does not get to act on it.
        if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier)
            return true;
        if (enter) {
            guard([this] { GridEnter(); });
            return true;
        }
        // Other keys go on to the grid, for moving about and typing in cells.
        return false;
    }
    // Ordinary typing goes to the box itself. Only Enter has a meaning of its own in each box,
    // chosen below.
    if (!enter)
        return false;
    if (watched == CT_ISBN)
        guard([this] { CT_ISBNKeyPress(); });
    else if (watched == CT_Discount)
        guard([this] { CT_DiscountKeyPress(); });
    else if (watched == Et_BookNum)
        guard([this] { Et_BookNumKeyPress(); });
    else if (watched == ET_OtherFee)
        guard([this] { ET_OtherFeeKeyPress(); });
    else if (watched == Et_Cash)
        guard([this] {
            Et_CashKeyPress();
            bool number = false;
            Et_Cash->text().trimmed().toDouble(&number);
            if (SaveBtn->isEnabled() && (number || Et_Cash->text().trimmed().isEmpty()))
                SaveBtnClick();
        });
    else if (watched == Et_MemberNo)
        guard([this] { Et_MemberNoKeyPress(); });
    else if (watched == Et_AddPreMoney)
        guard([this] { Et_AddPreMoneyKeyPress(); });
    else if (watched == CT_Remark)
        CT_ISBN->setFocus();
    else
        focusNextChild();
    // Enter ends here for the watched boxes. The widget does not see it, so a QLineEdit does not
    // also emit editingFinished for the same key.
    return true;
}

} // namespace retail
