/*
 * Runs the window in which a payment, receipt or invoice voucher is made out against a partner's
 * open orders. The kind fixed at construction decides captions, statements and whether deductions
 * are allowed. TQ_left holds the open orders, TQ_right the lines picked from them and TQ_pay the
 * voucher header. Choosing a partner leads to LoadOpenOrders, which also drops lines picked for
 * another partner; picks, removals and deductions go through lines_, with RefreshTotals after
 * them. AddBtnClick saves through VoucherSave and sets saved_, which blocks further changes to the
 * lines from the buttons until BtnNewClick starts afresh.
 */
#include "accounts/PayForm.h"
#include "ui/GuardedConnect.h"

#include "accounts/Balances.h"
#include "accounts/KindColoredModel.h"
#include "accounts/VoucherKinds.h"
#include "accounts/VoucherSave.h"
#include "accounts/WindowParts.h"
#include "core/ChineseText.h"
#include "core/Lookups.h"
#include "core/OrderQuery.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "orders/HandlerGuard.h"
#include "printing/FM_PrintOrder.h"
#include "ui/FormWidgets.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace accounts {

using orders::guard;

namespace {

// The captions of a kind: partner, pay mode, date, open list, lines, order number and line date.
struct KindTexts {
    // The pointers refer to string literals, so a KindTexts can be returned and copied freely. The
    // bytes are UTF-8 and have to pass through QString::fromUtf8 before they are shown.
    const char* partner;
    const char* mode;
    const char* date;
    const char* openList;
    const char* lines;
    const char* orderNo;
    const char* lineDate;
    // Names the voucher of the paired kind, not of this one: a G window filters by the invoice
    // number, an N window by the receipt number. Btn_SubQueryClick searches with pairedKind
    // accordingly.
    const char* voucherNoFilter;
    const char* numberLabel; // printed before the number
};

KindTexts textsOf(const QString& code) {
    if (code == u"G")
        return {"购货单位", "收款方式", "收款日期",     "单位欠款单据", "本次收款条目",
                "出货单号", "出货日期", "销售发票单号", "收款单号:"};
    if (code == u"M")
        return {"供货单位", "支付方式", "开票日期",     "未开票单据",   "已选单据",
                "进货单号", "进货日期", "进货付款单号", "进货发票单号:"};
    if (code == u"N")
        return {"购货单位", "收款方式", "开票日期",     "未开票单据",   "已选单据",
                "出货单号", "出货日期", "批销收款单号", "销售发票单号:"};
    // P, and with it any code not handled above.
    return {"供货单位", "支付方式", "付款日期",     "未付清进货单目", "本次付款单目",
            "进货单号", "进货日期", "进货发票单号", "付款单号:"};
}

QString money(double v) {
    // Amounts below half a cent are shown as plain zero; -0.004 would otherwise come out as -0.00.
    // AddBtnClick compares box texts with "0.00", so the zero has to look the same everywhere.
    return QString::number(std::fabs(v) < 0.005 ? 0.0 : v, 'f', 2);
}

// Creates the box and also returns it, so that the caller can go on with setReadOnly in the same
// statement. The validator limits only the characters: 1-2 can be typed, and MoneyOf is what
// refuses it.
QLineEdit* moneyBox(QWidget* parent, QLineEdit*& box, const char* name) {
    ui::NewEdit(parent, box, name, 14);
    // Digits, "-" and "." only.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), box));
    box->setText(QStringLiteral("0.00"));
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

// The window enters P, G, M and N vouchers; anything else handed over opens a 进货付款单.
const VoucherKind& enteredKind(const QString& code) {
    // Q and H are refused even though the kind list may know them. The fallback is dereferenced
    // without a test, so P must always be in that list.
    const VoucherKind* k = FindVoucherKind(code);
    return k && k->code != u"Q" && k->code != u"H" ? *k : *FindVoucherKind(QStringLiteral("P"));
}

TPayForm::TPayForm(const QString& kind, QWidget* parent) : QWidget(parent), kind_(enteredKind(kind)) {
    // Closing deletes the window, so it has to be created with new, and whoever keeps a pointer to
    // it should keep a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TPayForm"));
    // The order of these steps matters: the callbacks set in SetUpKind use lines_, SetUpKind
    // configures the controls made by BuildControls, and FormCreate opens the datasets whose
    // statements SetUpKind has set.
    lines_ = std::make_unique<VoucherLines>(kind_, TQ_right);
    BuildControls();
    SetUpKind();
    FormCreate();
}

TPayForm::~TPayForm() = default;

void TPayForm::BuildControls() {
    const KindTexts t = textsOf(kind_.code);
    auto* head = new QGridLayout;
    ui::NewEdit(this, CT_ClientID, "CT_ClientID", 20);
    ui::NewCombo(this, CT_Client, "CT_Client", false);
    CT_Client->setMinimumContentsLength(18);
    ui::NewCombo(this, CT_PayMode, "CT_PayMode", false);
    ui::NewDateTime(this, DTP_PayDate, "DTP_PayDate", QStringLiteral("yyyy年MM月dd日 HH:mm"));
    ui::NewCombo(this, cbx_man, "cbx_man", false);
    ui::NewEdit(this, CT_Remark, "CT_Remark", 40);
    ui::NewEdit(this, Et_CheckNbr, "Et_CheckNbr", 30);
    ui::NewEdit(this, Et_InvoiceNbr, "Et_InvoiceNbr", 30);
    moneyBox(this, Et_MoneyPay, "Et_MoneyPay");
    // The two balances are only shown here; LoadOpenOrders fills them for the partner. What is to
    // be deducted goes into the Et_Sub boxes.
    moneyBox(this, Et_PreMoneyTot, "Et_PreMoneyTot")->setReadOnly(true);
    moneyBox(this, Et_PayOtherTot, "Et_PayOtherTot")->setReadOnly(true);
    moneyBox(this, Et_SubPreMoney, "Et_SubPreMoney");
    moneyBox(this, Et_SubPayother, "Et_SubPayother");

    auto* partnerRow = new QHBoxLayout;
    partnerRow->addWidget(CT_ClientID);
    partnerRow->addWidget(CT_Client, 1);
    ui::AddBuddyLabel(head, QString::fromUtf8(t.partner) + QStringLiteral("(&D)"), CT_ClientID, 0, 0);
    head->addLayout(partnerRow, 0, 1, 1, 3);
    ui::AddField(head, QString::fromUtf8(t.mode) + QStringLiteral("(&M)"), CT_PayMode, 0, 4);
    ui::AddField(head, QString::fromUtf8(t.date), DTP_PayDate, 0, 6);
    ui::AddField(head, QStringLiteral("支票号"), Et_CheckNbr, 1, 0);
    ui::AddField(head, QStringLiteral("发票号"), Et_InvoiceNbr, 1, 2);
    ui::AddField(head, QStringLiteral("业务员"), cbx_man, 1, 4);
    ui::AddField(head, QStringLiteral("本单备注(&R)"), CT_Remark, 1, 6);
    ui::AddField(
        head, kind_.invoice() ? QStringLiteral("本次预计总开票(&T)") : QStringLiteral("本次预计总付款(&T)"),
        Et_MoneyPay, 2, 0);
    const QString pre = kind_.partnerSide == u"P" ? QStringLiteral("预付款") : QStringLiteral("预收款");
    ui::AddField(head, pre, Et_PreMoneyTot, 2, 2);
    ui::AddField(head, QStringLiteral("扣除") + pre + QStringLiteral("(&K)"), Et_SubPreMoney, 2, 4);
    ui::AddField(head, QStringLiteral("其它费用余额"), Et_PayOtherTot, 3, 2);
    ui::AddField(head, QStringLiteral("其它费用(&O)"), Et_SubPayother, 3, 4);
    Lbl_OrderNoCaption = new QLabel(QString::fromUtf8(t.numberLabel), this);
    Lbl_OrderNo = new QLabel(this);
    Lbl_OrderNo->setObjectName(QStringLiteral("Lbl_OrderNo"));
    head->addWidget(Lbl_OrderNoCaption, 3, 6);
    head->addWidget(Lbl_OrderNo, 3, 7);

    // The open list and its filters.
    PageControl1 = new QTabWidget(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PageControl1->addTab(DBGrid1, QString::fromUtf8(t.openList));
    auto* filters = new QWidget(this);
    auto* fg = new QGridLayout(filters);
    ui::NewEdit(filters, Et_QryInvoiceOrderNo, "Et_QryInvoiceOrderNo", 20);
    ui::NewCombo(filters, cb_CompMoney, "cb_CompMoney", false);
    ui::NewCombo(filters, cb_CompInvoice, "cb_CompInvoice", false);
    // Filter passes these texts on as the comparison operators themselves, so they are data and
    // not just captions.
    for (QComboBox* c : {cb_CompMoney, cb_CompInvoice})
        c->addItems({QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")});
    ui::NewEdit(filters, Et_MoneyComp, "Et_MoneyComp", 6);
    ui::NewEdit(filters, Et_InvoiceComp, "Et_InvoiceComp", 6);
    ui::NewEdit(filters, Et_QryRemark, "Et_QryRemark", 40);
    ui::NewCombo(filters, cb_OrderSts, "cb_OrderSts", false);
    ui::NewButton(filters, Btn_SubQuery, "Btn_SubQuery", QStringLiteral("查询(&Q)"), true);
    ui::AddField(fg, QString::fromUtf8(t.voucherNoFilter), Et_QryInvoiceOrderNo, 0, 0);
    ui::AddField(fg, QStringLiteral("未付款"), cb_CompMoney, 0, 2);
    fg->addWidget(Et_MoneyComp, 0, 4);
    ui::AddField(fg, QStringLiteral("未开票"), cb_CompInvoice, 1, 2);
    fg->addWidget(Et_InvoiceComp, 1, 4);
    ui::AddField(fg, QStringLiteral("备注"), Et_QryRemark, 1, 0);
    ui::AddField(fg, QStringLiteral("状态"), cb_OrderSts, 2, 0);
    fg->addWidget(Btn_SubQuery, 2, 4);
    fg->setRowStretch(3, 1);
    PageControl1->addTab(filters, QStringLiteral("查询条件"));

    auto* pickButtons = new QVBoxLayout;
    ui::NewButton(this, SpeedButton1, "SpeedButton1", QStringLiteral("选入(&I)"), false);
    ui::NewButton(this, Btn_All, "Btn_All", QStringLiteral("全(&A)"), false);
    ui::NewButton(this, SpeedButton2, "SpeedButton2", QStringLiteral("删行(&L)"), false);
    pickButtons->addStretch();
    pickButtons->addWidget(SpeedButton1);
    pickButtons->addWidget(Btn_All);
    pickButtons->addWidget(SpeedButton2);
    pickButtons->addStretch();

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    auto* linesBox = new QGroupBox(QString::fromUtf8(t.lines), this);
    auto* lb = new QVBoxLayout(linesBox);
    lb->addWidget(DBGrid2);
    // Two totals a row: four in one line would push the window past a small screen.
    auto* totals = new QGridLayout;
    int totalCount = 0;
    // Places one total by counting the calls: the third call finds totalCount at 2 and goes to row
    // 1, columns 0 and 1; the fourth goes to row 1, columns 2 and 3. The label pointer is taken by
    // reference because the member itself is set here.
    auto total = [this, totals, &totalCount](QLabel*& label, const char* name, const QString& caption) {
        label = new QLabel(QStringLiteral("0.00"), this);
        label->setObjectName(QLatin1String(name));
        const int row = totalCount / 2, column = totalCount % 2 * 2;
        totals->addWidget(new QLabel(caption, this), row, column);
        totals->addWidget(label, row, column + 1);
        ++totalCount;
    };
    total(Lbl_MoneySSum, "Lbl_MoneySSum", QStringLiteral("总实洋合计:"));
    total(Lbl_MoneyPaySum, "Lbl_MoneyPaySum",
          kind_.invoice() ? QStringLiteral("开票合计:") : QStringLiteral("实付款合计:"));
    total(Lbl_MoneyNoSum, "Lbl_MoneyNoSum",
          kind_.invoice() ? QStringLiteral("未开票合计:") : QStringLiteral("未付款合计:"));
    total(Lbl_MoneyMSum, "Lbl_MoneyMSum", QStringLiteral("总码洋合计:"));
    totals->setColumnStretch(1, 1);
    totals->setColumnStretch(3, 1);
    lb->addLayout(totals);

    auto* middle = new QHBoxLayout;
    middle->addWidget(PageControl1, 1);
    middle->addLayout(pickButtons);
    middle->addWidget(linesBox, 1);

    auto* buttons = new QHBoxLayout;
    ui::NewButton(this, BtnSave, "BtnSave", QStringLiteral("保存(&S)"), true);
    ui::NewButton(this, BtnPrint, "BtnPrint", QStringLiteral("打印(&P)"), true);
    ui::NewButton(this, BtnNew, "BtnNew", QStringLiteral("新单(&N)"), true);
    ui::NewButton(this, SearchBtn, "SearchBtn", QStringLiteral("查找(&F)"), true);
    ui::NewButton(this, ExitBtn, "ExitBtn", QStringLiteral("退出(&X)"), true);
    buttons->addStretch();
    for (QPushButton* b : {BtnSave, BtnPrint, BtnNew, SearchBtn, ExitBtn})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // QComboBox emits activated only for a choice made by the user. The setCurrentIndex calls in
    // ClearPartner and BtnNewClick therefore don't come back into CT_ClientChange.
    ui::connectGuarded(CT_Client, &QComboBox::activated, this,
                       [this] { guard([this] { CT_ClientChange(); }); });
    ui::connectGuarded(SpeedButton1, &QPushButton::clicked, this,
                       [this] { guard([this] { SpeedButton1Click(); }); });
    ui::connectGuarded(Btn_All, &QPushButton::clicked, this, [this] { guard([this] { Btn_AllClick(); }); });
    ui::connectGuarded(SpeedButton2, &QPushButton::clicked, this,
                       [this] { guard([this] { SpeedButton2Click(); }); });
    ui::connectGuarded(DBGrid1, &QTableView::doubleClicked, this,
                       [this] { guard([this] { SpeedButton1Click(); }); });
    // This covers leaving the box with Tab or the mouse. Enter is taken by eventFilter, which
    // calls DeductionsExit itself, so the same amounts may be applied twice in a row.
    for (QLineEdit* box : {Et_SubPreMoney, Et_SubPayother})
        ui::connectGuarded(box, &QLineEdit::editingFinished, this,
                           [this] { guard([this] { DeductionsExit(); }); });
    ui::connectGuarded(BtnSave, &QPushButton::clicked, this, [this] { guard([this] { AddBtnClick(); }); });
    ui::connectGuarded(BtnPrint, &QPushButton::clicked, this, [this] { guard([this] { BtnPrintClick(); }); });
    ui::connectGuarded(BtnNew, &QPushButton::clicked, this, [this] { guard([this] { BtnNewClick(); }); });
    ui::connectGuarded(SearchBtn, &QPushButton::clicked, this,
                       [this] { guard([this] { SearchBtnClick(); }); });
    ui::connectGuarded(Btn_SubQuery, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SubQueryClick(); }); });
    ui::connectGuarded(ExitBtn, &QPushButton::clicked, this, &TPayForm::ExitBtnClick);
    // Enter moves through the form by way of eventFilter, so a new input control has to be added
    // to this list to take part.
    for (QWidget* w : std::initializer_list<QWidget*>{
             CT_ClientID,    CT_Client,    CT_PayMode,    DTP_PayDate,          cbx_man,
             CT_Remark,      Et_CheckNbr,  Et_InvoiceNbr, Et_MoneyPay,          Et_SubPreMoney,
             Et_SubPayother, DBGrid1,      DBGrid2,       Et_QryInvoiceOrderNo, Et_MoneyComp,
             Et_InvoiceComp, Et_QryRemark, cb_OrderSts,   cb_CompMoney,         cb_CompInvoice})
        w->installEventFilter(this);
    // Esc on a control the filter does not watch (a button, the window itself) closes it too.
    ui::CloseOnEscape(this);
}

void TPayForm::SetUpKind() {
    const KindTexts t = textsOf(kind_.code);
    setWindowTitle(kind_.caption);
    // An invoice settles no money, so it takes no deductions; DeductionsExit returns at once for
    // these kinds as well.
    Et_SubPreMoney->setEnabled(!kind_.invoice());
    Et_SubPayother->setEnabled(!kind_.invoice());

    // No partner yet: the statement of partner 0, which has no orders, gives the columns.
    const OpenOrderQuery none = BuildOpenOrdersSql(kind_, {});
    TQ_left.setSql(none.sql.text);
    TQ_left.setParams(none.sql.params);
    TQ_right.setSql(VoucherLinesSql());
    TQ_pay.setSql(VoucherSave::HeaderSql());

    // The grid is the parent of its model, so the two go away together.
    auto* left = new KindColoredModel(&TQ_left, kind_.returnKind, QString(), DBGrid1);
    const QList<QPair<const char*, QString>> leftColumns{
        {"order_no", QString::fromUtf8(t.orderNo)}, {"ctype", QStringLiteral("类型")},
        {"client_ono", QStringLiteral("单位流水")}, {"order_date", QString::fromUtf8(t.lineDate)},
        {"money_m", QStringLiteral("码洋")},        {"money_s", QStringLiteral("实洋")},
        {"money_no", QStringLiteral("未付款")},     {"invoice_mno", QStringLiteral("未开票")},
        {"resp_no", QStringLiteral("负责人单号")},  {"remark", QStringLiteral("备注")}};
    QStringList fields;
    for (const auto& [field, caption] : leftColumns) {
        fields << QLatin1String(field);
        left->setCaption(QLatin1String(field), caption);
    }
    left->setVisibleFields(fields);
    left->setReadOnly(true);
    left->bindView(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no cell editor in the way, a double click or Enter on an open order is free to pick it.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* right = new KindColoredModel(&TQ_right, kind_.returnKind, QStringLiteral("money_pay"), DBGrid2);
    // The amount typed and what it leaves open come right after the order, in view beside the
    // open list; the order's figures and date follow.
    const QList<QPair<const char*, QString>> rightColumns{
        {"sub_order_no", QString::fromUtf8(t.orderNo)},
        {"money_pay", kind_.invoice() ? QStringLiteral("本次开票") : QStringLiteral("本次付款")},
        {"money_cno", kind_.invoice() ? QStringLiteral("未开票") : QStringLiteral("未付款")},
        {"money_sum", QStringLiteral("本单实洋")},
        {"money_m", QStringLiteral("本单码洋")},
        {"order_date", QString::fromUtf8(t.lineDate)}};
    fields.clear();
    for (const auto& [field, caption] : rightColumns) {
        fields << QLatin1String(field);
        right->setCaption(QLatin1String(field), caption);
    }
    right->setVisibleFields(fields);
    right->bindView(DBGrid2);
    // These triggers include the change of the current cell, so when eventFilter moves down a line
    // on Enter, the next amount is open for typing at once.
    DBGrid2->setEditTriggers(QAbstractItemView::AllEditTriggers);

    // A typed amount: the line's remaining amount follows, the sums are counted again.
    TQ_right.OnFieldChange = [this](db::Dataset& d, int field) {
        // Only a changed payment is answered. The remaining amount written in return is a field
        // change too, and without this test it would set off another round.
        if (d.fieldName(field).compare(QLatin1String("money_pay"), Qt::CaseInsensitive) == 0)
            lines_->updateRemaining();
    };
    // The sums are counted on post and not at each field change, so the totals follow once the
    // line is complete.
    TQ_right.AfterPost = [this](db::Dataset&) {
        lines_->recount();
        RefreshTotals();
    };
}

void TPayForm::FormCreate() {
    const core::RunState& g = core::G();
    // A setting that is no number reads as 0 and is raised to 1. AddBtnClick cuts the remark to
    // this same length again.
    CT_Remark->setMaxLength(
        qMax(1, core::GetConfigValue(QStringLiteral("RMKLEN_PAYORDER"), QStringLiteral("40")).toInt()));
    core::FillComboFromSql(
        cbx_man, QStringLiteral("select name from wq_operator where store_no=:store_no order by name"),
        QStringLiteral("name"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    // The logged-in operator may be missing from this store's list; he is added so that he can be
    // preselected and his name reaches the voucher.
    if (cbx_man->findText(g.Gs_Operator) < 0 && !g.Gs_Operator.isEmpty())
        cbx_man->addItem(g.Gs_Operator);
    cbx_man->setCurrentIndex(cbx_man->findText(g.Gs_Operator));
    core::LoadDictToCombo(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"), -1);
    core::LoadDictToCombo(CT_PayMode, QStringLiteral("WQ_BOOKOUT"), 3);
    const QString mode = core::GetConfigValue(QStringLiteral("DEFMODEIDPAY"), QStringLiteral("4")).trimmed();
    // A setting of -1 means no default: the user has to choose, because AddBtnClick refuses a
    // voucher without a pay mode.
    if (mode == u"-1") {
        CT_PayMode->setCurrentIndex(-1);
    } else {
        // The setting holds a dictionary key while the combo holds words, hence the way through
        // the dictionary. A key without an entry falls back to 现金.
        QString word = core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), mode.toInt());
        if (word.isEmpty())
            word = QStringLiteral("现金");
        CT_PayMode->setCurrentIndex(CT_PayMode->findText(word));
    }
    DTP_PayDate->setDateTime(QDateTime::currentDateTime());
    // Without this setting the list is not filled in advance, and a partner is found by typing the
    // number.
    if (g.ORDERALLCLIENT.trimmed() == u"1")
        core::FillClientCombo(CT_Client, kind_.partnerSide, g.Gs_StoreNo);
    TQ_left.open();
    TQ_right.open();
    TQ_pay.open();
    ui::SetFloatDisplayFormat(TQ_left);
    ui::SetFloatDisplayFormat(TQ_right);
    ui::LoadGridColumns(DBGrid1, QStringLiteral("COLPOS_PAYLEFT"));
    ui::LoadGridColumns(DBGrid2, QStringLiteral("COLPOS_PAYRIGHT"));
    // The column layout just loaded may hide the unpaid amount, which a P voucher has to show.
    // This must therefore stay after LoadGridColumns.
    if (kind_.code == u"P") {
        // The cast is unchecked and relies on SetUpKind having bound a model derived from
        // DatasetModel.
        const int column =
            static_cast<db::DatasetModel*>(DBGrid1->model())->columnOfField(QStringLiteral("money_no"));
        if (column >= 0)
            DBGrid1->setColumnHidden(column, false);
    }
    // Columns fit their contents, judged by the rows near the top: a partner may have thousands
    // of open orders, and measuring every one would hold up each pick.
    for (QTableView* grid : {DBGrid1, DBGrid2}) {
        // The precision is the number of rows measured for a column's width, so here it is 100
        // however long the list is.
        grid->horizontalHeader()->setResizeContentsPrecision(100);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    BtnPrint->setEnabled(false);
    Lbl_OrderNoCaption->setVisible(false);
    Lbl_OrderNo->setVisible(false);
}

// Reads an amount box. Blank counts as 0 and succeeds; text such as 1-2, which the validator lets
// in, is reported under the given name, gets the focus and returns false, and the caller has to
// stop there.
bool TPayForm::MoneyOf(QLineEdit* box, const QString& name, double& value) {
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    if (!ok) {
        ui::ShowMessage(name + QStringLiteral("请输入数字"));
        box->setFocus();
    }
    return ok;
}

// Only shows the sums lines_ holds and counts nothing. Code that reopens TQ_right has to call
// recount first, or the old totals stay on the screen.
void TPayForm::RefreshTotals() {
    Lbl_MoneySSum->setText(money(lines_->moneySumTotal()));
    Lbl_MoneyPaySum->setText(money(lines_->moneyPayTotal()));
    Lbl_MoneyNoSum->setText(money(lines_->moneyNoTotal()));
    Lbl_MoneyMSum->setText(money(lines_->moneyMTotal()));
}

OpenOrderFilter TPayForm::Filter() const {
    // The partner and store are not set here; LoadOpenOrders adds them, as it may be loading a
    // partner other than the current one.
    OpenOrderFilter f;
    f.voucherNo = Et_QryInvoiceOrderNo->text();
    f.compMoneyOp = cb_CompMoney->currentText();
    f.compMoney = Et_MoneyComp->text();
    f.compInvoiceOp = cb_CompInvoice->currentText();
    f.compInvoice = Et_InvoiceComp->text();
    f.remark = Et_QryRemark->text();
    // With no status chosen stsKeyId keeps its default, instead of a key looked up for blank text.
    if (cb_OrderSts->currentIndex() >= 0 && !cb_OrderSts->currentText().trimmed().isEmpty())
        f.stsKeyId = core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"));
    return f;
}

void TPayForm::LoadOpenOrders(const QString& StoreNo, int ClientId) {
    OpenOrderFilter f = Filter();
    f.storeNo = StoreNo;
    f.clientId = ClientId;
    const OpenOrderQuery q = BuildOpenOrdersSql(kind_, f);
    if (!q.error.isEmpty()) {
        ui::ShowMessage(q.error);
        return;
    }
    ui::WaitCursor wait;
    // Searching again for the same partner keeps the lines already picked, so a voucher can be
    // gathered over several searches. Another partner's lines can't stay: TQ_right is reopened,
    // and recount brings the sums into line with it.
    if (ClientId != lastLoadedClient_) {
        TQ_right.close();
        TQ_right.open();
        lines_->recount();
    }
    lastLoadedClient_ = ClientId;
    TQ_left.close();
    TQ_left.setSql(q.sql.text);
    TQ_left.setParams(q.sql.params);
    TQ_left.open();
    // Needed after each opening of TQ_left, not just the first in FormCreate.
    ui::SetFloatDisplayFormat(TQ_left);
    // Read afresh on each load, also for the same partner, since vouchers may have used up part of
    // the balance meanwhile.
    Et_PreMoneyTot->setText(money(PrepaidBalance(StoreNo, ClientId, kind_.partnerSide)));
    Et_PayOtherTot->setText(money(OtherFeeBalance(StoreNo, ClientId)));
    // Only a G voucher needs the class: MakePrintWindow prints it as the issuing name.
    if (kind_.code == u"G")
        Is_ClientClass =
            core::MainDb()
                .scalar(QStringLiteral("select cclass from wq_client where store_no=:store_no and id=:id"),
                        {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("id"), ClientId}})
                .toString()
                .trimmed();
    RefreshTotals();
}

void TPayForm::ClearPartner() {
    Ii_ClientId = 0;
    CT_ClientID->clear();
    CT_Client->setCurrentIndex(-1);
    // Partner 0 has no orders, so this empties the open list, and being a change of partner it
    // drops the picked lines as well.
    LoadOpenOrders(core::G().Gs_StoreNo, 0);
}

bool TPayForm::LookUpPartner() {
    const QString code = CT_ClientID->text().trimmed();
    // Marks the number as dealt with before the search, so that AddBtnClick won't look it up a
    // second time.
    CT_ClientID->setModified(false);
    const int id = core::FindClient(code, CT_Client, kind_.partnerSide, core::G().Gs_StoreNo, nullptr);
    if (id <= 0) {
        // A number refused leaves no partner behind, nor the orders picked for the one before.
        Ii_ClientId = 0;
        LoadOpenOrders(core::G().Gs_StoreNo, 0);
        // A blank number is no error, just no partner, and returns true. AddBtnClick then goes on
        // to its own message about the missing partner, whereas after a refused number it stops at
        // once.
        return code.isEmpty();
    }
    Ii_ClientId = id;
    // The box takes the id found in place of what was typed. setText also leaves it unmodified, so
    // saving sees nothing left to look up.
    CT_ClientID->setText(QString::number(id));
    LoadOpenOrders(core::G().Gs_StoreNo, id);
    return true;
}

void TPayForm::CT_ClientIDEnter() {
    if (!LookUpPartner() || Ii_ClientId <= 0)
        return;
    // On past the partner list, which shows the partner found: dropped down it would only cover
    // the window.
    focusNextChild();
    // focusNextChild counts as a Tab, so eventFilter has already queued the drop-down of the
    // partner list. Moving on before the event loop runs prevents it: the queued call finds the
    // list without focus and does nothing.
    if (CT_Client->hasFocus())
        focusNextChild();
}

void TPayForm::CT_ClientChange() {
    // A blank entry is a choice as well and means no partner, so the open orders and picked lines
    // go too.
    if (CT_Client->currentText().trimmed().isEmpty()) {
        ClearPartner();
        return;
    }
    const int id = core::GetComboItemId(CT_Client, CT_ClientID);
    if (id <= 0)
        return;
    Ii_ClientId = id;
    LoadOpenOrders(core::G().Gs_StoreNo, id);
}

void TPayForm::SpeedButton1Click() {
    // A saved voucher takes no further lines; BtnNewClick has to clear saved_ first.
    if (saved_ || TQ_left.isEmpty())
        return;
    // A blank planned total is passed on as 0; one that is no number stops the pick.
    double planned = 0;
    if (!MoneyOf(Et_MoneyPay, QStringLiteral("本次预计总额"), planned))
        return;
    lines_->pick(TQ_left, planned);
    RefreshTotals();
}

void TPayForm::Btn_AllClick() {
    if (saved_ || TQ_left.isEmpty())
        return;
    double planned = 0;
    if (!MoneyOf(Et_MoneyPay, QStringLiteral("本次预计总额"), planned))
        return;
    ui::WaitCursor wait;
    // The grids hear of the picks once, when they are all made: told row by row, ten thousand
    // picks cost the grids more than the picks themselves.
    emit TQ_right.aboutToReset();
    {
        // The blockers hold back Qt signals only. OnFieldChange and AfterPost are plain callbacks
        // and are not silenced by them. The inner scope has to end before the emits below, which
        // would otherwise be blocked too.
        const QSignalBlocker quietLines(TQ_right);
        const QSignalBlocker quietOrders(TQ_left);
        lines_->pickAll(TQ_left, planned);
    }
    // Closes the aboutToReset sent above. The two belong together: a model told only of the first
    // would wait for a reset that never comes.
    emit TQ_right.reset();
    // TQ_left was silent as well, so its grid is told where the current row stands now.
    emit TQ_left.currentChanged(TQ_left.currentRow());
    RefreshTotals();
}

void TPayForm::SpeedButton2Click() {
    if (saved_)
        return;
    // Taking out a deduction line also sets its box to zero. Otherwise the old amount would still
    // stand there, and the next DeductionsExit would hand it to setDeductions again.
    const auto role = lines_->removeCurrent();
    if (role == VoucherLines::LineRole::Prepayment)
        Et_SubPreMoney->setText(QStringLiteral("0.00"));
    else if (role == VoucherLines::LineRole::Fee)
        Et_SubPayother->setText(QStringLiteral("0.00"));
    RefreshTotals();
}

void TPayForm::DeductionsExit() {
    if (saved_ || kind_.invoice())
        return;
    // A blank box is written out as 0.00, the text AddBtnClick takes to mean no deduction.
    for (QLineEdit* box : {Et_SubPreMoney, Et_SubPayother})
        if (box->text().trimmed().isEmpty())
            box->setText(QStringLiteral("0.00"));
    double pre = 0, fee = 0;
    // The first bad amount ends the test, so the user gets one message at a time and neither
    // deduction is applied.
    if (!MoneyOf(Et_SubPreMoney, QStringLiteral("扣除预收预付款"), pre) ||
        !MoneyOf(Et_SubPayother, QStringLiteral("其它费用"), fee))
        return;
    // Both amounts are handed over together, whichever box was left, so the lines always match
    // both boxes.
    lines_->setDeductions(pre, fee);
    RefreshTotals();
}

void TPayForm::AddBtnClick() {
    if (saved_)
        return;
    const core::RunState& g = core::G();
    // A number typed over the partner found, without Enter, is looked up as Enter would: another
    // partner comes with its own open orders, so the lines picked for the one before go.
    if (CT_ClientID->isModified() && !LookUpPartner()) {
        CT_ClientID->setFocus();
        return;
    }
    if (CT_Client->currentText().trimmed().isEmpty() || Ii_ClientId <= 0) {
        ui::ShowMessage(QStringLiteral("单位不能为空"));
        CT_ClientID->setFocus();
        return;
    }
    if (CT_PayMode->currentText().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择支付方式"));
        CT_PayMode->setFocus();
        return;
    }
    if (TQ_right.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择单据"));
        return;
    }
    // All three boxes are read again, because an amount can be typed and saved without its box
    // having been accepted before.
    double planned = 0, pre = 0, fee = 0;
    if (!MoneyOf(Et_MoneyPay, QStringLiteral("本次预计总额"), planned) ||
        !MoneyOf(Et_SubPreMoney, QStringLiteral("扣除预收预付款"), pre) ||
        !MoneyOf(Et_SubPayother, QStringLiteral("其它费用"), fee))
        return;
    // The balance is read from the database again, as it may have shrunk since the partner was
    // loaded. The 0.001 absorbs rounding: with 100.00 available, 100.00 passes (100 is not below
    // 99.999) and 100.01 is refused (100 is below 100.009).
    if (!kind_.invoice() && Et_SubPreMoney->text().trimmed() != u"0.00" &&
        PrepaidBalance(g.Gs_StoreNo, Ii_ClientId, kind_.partnerSide) < pre - 0.001) {
        ui::ShowMessage(PrepaymentShortMessage());
        return;
    }
    // Asked last, so nobody confirms a voucher that a check would then turn down.
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？")))
        return;

    VoucherSaveInput in;
    in.storeNo = g.Gs_StoreNo;
    in.clientId = Ii_ClientId;
    in.payId = core::GetComboDictKeyId(CT_PayMode, QStringLiteral("WQ_BOOKOUT"));
    // The box limits typing, but the cut makes sure of the length after trimming.
    in.remark = CT_Remark->text().trimmed().left(CT_Remark->maxLength());
    in.checkNbr = Et_CheckNbr->text().trimmed();
    in.invoiceNbr = Et_InvoiceNbr->text().trimmed();
    in.operatorName = cbx_man->currentText().trimmed();
    in.voucherDate = DTP_PayDate->dateTime();
    VoucherSaveResult result;
    {
        // The wait cursor ends with this scope, before the messages below ask for an answer.
        ui::WaitCursor wait;
        // If saving throws, nothing below is reached: saved_ stays false, and the voucher remains
        // on the screen to be corrected or saved again.
        result = VoucherSave(kind_, TQ_pay, TQ_right, in).run();
    }
    saved_ = true;
    Is_OrderNo = result.orderNo;
    // VoucherSave is given TQ_right itself, so the totals are taken from the lines as it leaves
    // them. The printed sums come from these labels.
    lines_->recount();
    RefreshTotals();
    Lbl_OrderNo->setText(result.orderNo);
    Lbl_OrderNoCaption->setVisible(true);
    Lbl_OrderNo->setVisible(true);
    BtnSave->setEnabled(false);
    BtnPrint->setEnabled(true);
    // What is left of the planned total waits for the next voucher.
    if (Et_MoneyPay->text().trimmed() != u"0.00" && planned > result.moneyPay)
        Et_MoneyPay->setText(money(planned - result.moneyPay));
    else
        Et_MoneyPay->setText(QStringLiteral("0.00"));
    // Declining to print starts a new voucher at once. After printing the saved one stays on the
    // screen until 新单 is pressed.
    ui::ShowMessage(QStringLiteral("成功生成") + kind_.caption);
    // Only the custom print type prints a voucher: with any other nobody is asked to.
    if (core::G().PRN_ORDERTYPE == 1 && ui::AskYesNo(QStringLiteral("打印单据吗？")))
        BtnPrintClick();
    else
        BtnNewClick();
}

// Builds the printout from the saved header in TQ_pay, the lines in TQ_right and the total labels.
// Returns null when the print type is another one, which it reports, or when nothing has been
// saved, which it doesn't.
QPointer<printing::TFM_PrintOrder> TPayForm::MakePrintWindow() {
    const core::RunState& g = core::G();
    if (g.PRN_ORDERTYPE != 1) {
        ui::ShowMessage(
            QStringLiteral("打印类型不是自定义单，单据不打印。要打印单据，请在系统设置的“打印类型”中选择"
                           "自定义单。"));
        return {};
    }
    if (!saved_ || TQ_pay.isEmpty())
        return {};
    const KindTexts t = textsOf(kind_.code);
    // Receiving or paying: the customer kinds G and N print 收, the supplier kinds P and M print 付.
    const QString side =
        kind_.code == u"G" || kind_.code == u"N" ? QStringLiteral("收") : QStringLiteral("付");
    QPointer<printing::TFM_PrintOrder> prn =
        NewListPrint(this, QStringLiteral("MONEY"), &TQ_right, kind_.caption);
    // The class was read in LoadOpenOrders; when it is blank the print window keeps its own name.
    if (kind_.code == u"G" && !Is_ClientClass.isEmpty())
        prn->SetSelfName(Is_ClientClass);
    QStringList items;
    // The voucher date is the saved sts_time, not the date box, which can still be changed after
    // saving. The check number, invoice number and remark below come from TQ_pay for the same
    // reason.
    items << QString::fromUtf8(t.numberLabel) + Is_OrderNo + u' ' + QString::fromUtf8(t.date) + u':' +
                 TQ_pay.asDateTime(QStringLiteral("sts_time")).toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral(" 打印日期:") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    items << QStringLiteral("单位名称:") + core::TextAfterDash(CT_Client->currentText());
    items << QStringLiteral("支票号:") + TQ_pay.asString(QStringLiteral("check_nbr")).trimmed() +
                 QStringLiteral("   发票号:") + TQ_pay.asString(QStringLiteral("invoice_nbr")).trimmed();
    items << QStringLiteral("本单备注:") + TQ_pay.asString(QStringLiteral("remark")).trimmed();
    // The amounts are taken from the labels, which is why AddBtnClick refreshes them before
    // offering to print.
    items << QStringLiteral("总金额:") + Lbl_MoneySSum->text() + QStringLiteral("  总未") + side +
                 QStringLiteral("款:") + Lbl_MoneyNoSum->text() + QStringLiteral("  本次") + side +
                 QStringLiteral("款:") + Lbl_MoneyPaySum->text();
    // The total in Chinese words is taken from the header's money_pay, not added up from the
    // lines.
    items << side + QStringLiteral("款合计:") +
                 core::MoneyToChinese(TQ_pay.asFloat(QStringLiteral("money_pay")));
    prn->Is_Items = items;
    return prn;
}

void TPayForm::BtnPrintClick() {
    ExecPrint(MakePrintWindow());
}

void TPayForm::BtnNewClick() {
    TQ_left.close();
    // The statement of the last search stays in place with its filters; partner 0 makes it come
    // back empty, and the next LoadOpenOrders replaces it.
    TQ_left.setParam(QStringLiteral("client_id"), 0);
    TQ_left.open();
    TQ_right.close();
    TQ_right.open();
    TQ_pay.close();
    TQ_pay.open();
    // The reopened TQ_right doesn't change the sums by itself; without this the RefreshTotals
    // below would show those of the former voucher.
    lines_->recount();
    // Et_MoneyPay is left out on purpose of the flow: AddBtnClick has just put the rest of the
    // planned total there for this next voucher.
    for (QLineEdit* box : {Et_PreMoneyTot, Et_PayOtherTot, Et_SubPreMoney, Et_SubPayother})
        box->setText(QStringLiteral("0.00"));
    for (QLineEdit* box : {CT_Remark, CT_ClientID, Et_CheckNbr, Et_InvoiceNbr, Et_QryInvoiceOrderNo,
                           Et_MoneyComp, Et_InvoiceComp, Et_QryRemark})
        box->clear();
    cb_OrderSts->setCurrentIndex(-1);
    CT_Client->setCurrentIndex(-1);
    if (CT_PayMode->count() > 3)
        CT_PayMode->setCurrentIndex(3);
    Ii_ClientId = 0;
    // No partner has the number -1, so the next load counts as a change of partner, even for the
    // one just settled.
    lastLoadedClient_ = -1;
    Is_OrderNo.clear();
    saved_ = false;
    BtnSave->setEnabled(true);
    BtnPrint->setEnabled(false);
    Lbl_OrderNoCaption->setVisible(false);
    Lbl_OrderNo->setVisible(false);
    RefreshTotals();
    CT_ClientID->setFocus();
}

void TPayForm::SearchBtnClick() {
    core::OrderQueryRequest request;
    request.itemSel = kind_.orderQueryItem;
    request.run = false;
    core::OpenOrderQuery(this, request);
}

void TPayForm::Btn_SubQueryClick() {
    const QString number = Et_QryInvoiceOrderNo->text().trimmed();
    // With a number given, the partner is taken from that voucher, whoever is selected at the
    // moment. The voucher searched for is of the paired kind, the one named in the filter's
    // caption.
    if (!number.isEmpty()) {
        db::Query q =
            core::MainDb().exec(QStringLiteral("select client_id from wq_pay where store_no=:store_no and "
                                               "order_no=:order_no and ctype=:ctype"),
                                {{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                                 {QStringLiteral("order_no"), number},
                                 {QStringLiteral("ctype"), kind_.pairedKind}});
        if (!q.next()) {
            ui::ShowMessage(QStringLiteral("没有此") +
                            QString::fromUtf8(textsOf(kind_.code).voucherNoFilter) + QStringLiteral("!"));
            return;
        }
        CT_ClientID->setText(QString::number(q.value(0).toInt()));
        // Ends the query before FindClient and LoadOpenOrders run their own on the same database.
        q.finish();
        const int id = core::FindClient(CT_ClientID->text(), CT_Client, kind_.partnerSide,
                                        core::G().Gs_StoreNo, nullptr);
        if (id <= 0)
            return;
        Ii_ClientId = id;
        // The number is still in its box, so Filter passes it along and the list is narrowed by
        // it.
        LoadOpenOrders(core::G().Gs_StoreNo, id);
        return;
    }
    // Without a number the filters apply to the current partner, whose picked lines stay. With no
    // partner there is nothing to search.
    if (Ii_ClientId > 0)
        LoadOpenOrders(core::G().Gs_StoreNo, Ii_ClientId);
}

// Gives the keyboard its way through the form: Enter does what suits the control and moves on, and
// Esc closes. Returning true keeps the key from the control itself, so an edit box doesn't act on
// Enter a second time.
bool TPayForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CT_Client && event->type() == QEvent::FocusIn) {
        // Entering the partner list by keyboard drops it down.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A mouse click is left out because it opens the list by itself.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            QTimer::singleShot(0, CT_Client, [combo = QPointer<QComboBox>(CT_Client)] {
                // Runs once the focus change is over, and only if the list still has the focus;
                // CT_ClientIDEnter may have passed over it in the meantime.
                if (combo && combo->hasFocus())
                    combo->showPopup();
            });
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Esc in the lines grid is not taken here but passed on, as amounts are edited there.
    if (key == Qt::Key_Escape && watched != DBGrid2) {
        close();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    if (watched == CT_ClientID) {
        guard([this] { CT_ClientIDEnter(); });
        return true;
    }
    if (watched == DBGrid1) {
        guard([this] { SpeedButton1Click(); });
        return true;
    }
    if (watched == DBGrid2) {
        // Enter moves down to the next line's amount; the last line stays the last.
        const QModelIndex at = DBGrid2->currentIndex();
        // The column is kept, so Enter runs down the amounts from line to line.
        if (at.isValid() && at.row() + 1 < DBGrid2->model()->rowCount())
            DBGrid2->setCurrentIndex(DBGrid2->model()->index(at.row() + 1, at.column()));
        return true;
    }
    if (watched == Et_MoneyPay || watched == Et_SubPreMoney || watched == Et_SubPayother) {
        // Applied before moving on, so the lines and totals already show the deductions when the
        // next box is reached.
        guard([this] { DeductionsExit(); });
        focusNextChild();
        return true;
    }
    if (watched == CT_Remark) {
        // The remark ends the header, so Enter jumps straight to the open orders, where a further
        // Enter picks.
        DBGrid1->setFocus();
        return true;
    }
    if (watched == Et_QryInvoiceOrderNo || watched == Et_MoneyComp || watched == Et_InvoiceComp ||
        watched == Et_QryRemark) {
        guard([this] { Btn_SubQueryClick(); });
        return true;
    }
    // The other controls, such as the date and the combos, simply pass the focus on.
    focusNextChild();
    return true;
}

} // namespace accounts
