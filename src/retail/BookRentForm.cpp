/*
 * Runs a rental counter: a member is looked up, the open loans are listed, new loans and returns
 * gather in Lines, and a save hands them to SaveRental, offers a receipt and starts a new order.
 * Enter drives most steps, since eventFilter routes it to the handler of the box that has the
 * focus. The two table models read Lines and NoBackBooks directly, so code that adds or removes
 * entries must reset the matching model and refresh the totals. The save can still refuse through
 * exceptions, whose handlers put fresher figures on the counter and keep the lines.
 */
#include "retail/BookRentForm.h"
#include "ui/CellEdits.h"
#include "ui/GuardedConnect.h"

#include "core/BookLookup.h"
#include "core/Convert.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/SystemConfig.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/TypedNumber.h"
#include "orders/HandlerGuard.h"
#include "retail/RentalReceipt.h"
#include "retail/TillMembers.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusTipEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace retail {

using orders::guard;

namespace {

// Fixed to two decimals without group separators: 1234.5 gives "1234.50".
QString money(double v) {
    return QString::number(v, 'f', 2);
}

// The default is decoded as UTF-8 and the result is trimmed, so a stored "1 " still equals the "1"
// the callers compare with.
QString conf(const char* key, const char* def) {
    return core::GetConfigValue(QLatin1String(key), QString::fromUtf8(def)).trimmed();
}

// A typed amount: a number, or the message naming its box.
bool amountOf(const QString& text, const QString& box, double& value) {
    // Blank text gets its own message, because the callers that allow a blank box test for it
    // before they call. On a refusal value is left untouched.
    const QString problem = text.trimmed().isEmpty() ? QStringLiteral("“%1”的值不能为空").arg(box)
                                                     : db::TypedNumberProblem(text, box, db::MoneyRange());
    if (!problem.isEmpty()) {
        ui::ShowMessage(problem);
        return false;
    }
    value = text.trimmed().toDouble();
    return true;
}

} // namespace

// The current lines: new loans and returns (drawn in red). 租金, 货位号, 仓号 and 备注 can be typed
// over; a rent that is not a number, or a warehouse this store does not have, is refused.
class RentLinesModel : public QAbstractTableModel {
public:
    // The order is that of the titles in headerData, and Count is the number of columns; a new
    // column needs its title, its case in data() and, if it can be typed over, its entries in
    // flags() and setData().
    enum Column { Name, Rent, Position, Publish, Price, Lib, Remark, Count };
    explicit RentLinesModel(TBookRentForm* form) : QAbstractTableModel(form), form_(form) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(form_->Lines.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Count; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* titles[] = {"名称", "租金", "货位号", "出版社", "单价", "仓号", "备注"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < Count)
            return QString::fromUtf8(titles[section]);
        return QAbstractTableModel::headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        // The warehouse cell can be edited only with at least two warehouses and a Gi_UserLibNo
        // that is not above 0. The other editable columns do not depend on this.
        const bool libFixed = core::G().Gi_LibCnt < 2 || core::G().Gi_UserLibNo > 0;
        if (i.column() == Rent || i.column() == Position || i.column() == Remark ||
            (i.column() == Lib && !libFixed))
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override {
        // The form shrinks Lines before it calls reset(), so for a moment an index can lie past
        // the end.
        if (!i.isValid() || i.row() >= int(form_->Lines.size()))
            return {};
        const RentalLine& l = form_->Lines[size_t(i.row())];
        if (role == Qt::ForegroundRole && l.isReturn())
            return QBrush(Qt::red);
        if (role == Qt::TextAlignmentRole && (i.column() == Rent || i.column() == Price))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (i.column()) {
        case Name:
            return l.book_name;
        case Rent:
            // The editor gets up to 12 significant digits, so opening and closing it does not
            // round the rent: 0.375 shows as "0.38" in the cell but is edited as "0.375".
            return role == Qt::EditRole ? QString::number(l.money_s, 'g', 12) : money(l.money_s);
        case Position:
            return l.lib_position;
        case Publish:
            return l.publish;
        case Price:
            return money(l.price);
        case Lib:
            return l.lib_no;
        case Remark:
            return l.remark;
        default:
            return {};
        }
    }
    // Returning false refuses the edit and leaves the line as it was. Rent and warehouse are
    // checked and refused with a message, while position and remark are only cut to 40 and 62
    // characters.
    bool setData(const QModelIndex& i, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !i.isValid())
            return false;
        RentalLine& l = form_->Lines[size_t(i.row())];
        const QString text = value.toString();
        switch (i.column()) {
        case Rent: {
            double v = 0;
            if (!amountOf(text, QStringLiteral("租金"), v))
                return false;
            l.money_s = v;
            break;
        }
        case Position:
            l.lib_position = text.trimmed().left(40);
            break;
        case Lib: {
            // Read as the order windows read it: a warehouse added or deleted since the counter
            // opened counts.
            const QString unknown =
                text.trimmed().isEmpty() ? QStringLiteral("仓号不存在：") : core::UnknownLibText(text);
            // A text here is the reason for the refusal, and the line keeps its old lib_no. An
            // empty cell is caught before the lookup, so toInt() below does not turn it into 0.
            if (!unknown.isEmpty()) {
                ui::ShowMessage(unknown);
                return false;
            }
            l.lib_no = text.trimmed().toInt();
            break;
        }
        case Remark:
            l.remark = text.left(62);
            break;
        default:
            return false;
        }
        emit dataChanged(i, i);
        // The rents are part of the amount due, so the footer is refigured with each accepted
        // edit.
        form_->UpdateTotals();
        return true;
    }
    // The form has already changed Lines when it calls this, so nothing happens between begin and
    // end. A reset clears the view's current cell, which is why callers that need one set it again
    // afterwards.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    // Not owned; the form is the model's QObject parent and deletes it.
    TBookRentForm* form_;
};

// The member's open loans (在借列表).
class OpenLoansModel : public QAbstractTableModel {
public:
    // Read-only: neither flags() nor setData() is overridden, and returning a loan goes through
    // the form's ReturnLoan.
    explicit OpenLoansModel(TBookRentForm* form) : QAbstractTableModel(form), form_(form) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(form_->NoBackBooks.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Columns are plain numbers here, so the titles, columnCount, the bound of 8 below and the
        // cases in data() have to change together.
        static const char* titles[] = {"名称",   "租借日期", "出版社", "单价",
                                       "货位号", "仓号",     "ISBN",   "备注"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < 8)
            return QString::fromUtf8(titles[section]);
        return QAbstractTableModel::headerData(section, o, role);
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid() || i.row() >= int(form_->NoBackBooks.size()))
            return {};
        const RentalLine& l = form_->NoBackBooks[size_t(i.row())];
        switch (i.column()) {
        case 0:
            return l.book_name;
        case 1:
            return l.sts_time.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        case 2:
            return l.publish;
        case 3:
            return money(l.price);
        case 4:
            return l.lib_position;
        case 5:
            return l.lib_no;
        case 6:
            return l.isbn;
        case 7:
            return l.remark;
        default:
            return {};
        }
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TBookRentForm* form_;
};

// The order matters: readSettings fills the search combo and switches the prepaid box that buildUi
// creates, and NewOrder reads the device settings loaded by readSettings.
TBookRentForm::TBookRentForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookRentForm"));
    // An accepted close deletes the form, so nothing may use it after the close event has been
    // processed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("租借/还书"));
    buildUi();
    readSettings();
    NewOrder();
    // NewOrder has put its own title on the window; the first order is shown under the plain one.
    setWindowTitle(QStringLiteral("租借/还书"));
}

TBookRentForm::~TBookRentForm() = default;

void TBookRentForm::buildUi() {
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(ui::NewButton(this, AddBtn, "AddBtn", QStringLiteral("&N新单"), false));
    bar->addWidget(ui::NewButton(this, SaveBtn, "SaveBtn", QStringLiteral("&S保存"), false));
    bar->addWidget(ui::NewButton(this, PrintBtn, "PrintBtn", QStringLiteral("&P打印"), false));
    bar->addWidget(ui::NewButton(this, BTN_MADD, "BTN_MADD", QStringLiteral("&B选书"), false));
    bar->addWidget(ui::NewButton(this, Btn_SingleRec, "Btn_SingleRec", QStringLiteral("&D单条"), false));
    bar->addWidget(ui::NewButton(this, Btn_AllBack, "Btn_AllBack", QStringLiteral("&T全还"), false));
    bar->addWidget(ui::NewButton(this, Btn_Dmemo, "Btn_Dmemo", QStringLiteral("&L删除"), false));
    bar->addWidget(ui::NewButton(this, Button1, "Button1", QStringLiteral("&G"), false));
    bar->addWidget(ui::NewButton(this, CloseBtn, "CloseBtn", QStringLiteral("&O退出"), false));
    bar->addStretch();
    root->addLayout(bar);
    // The print button stays off: the receipt is offered by the save itself.
    PrintBtn->setEnabled(false);

    auto* head = new QGridLayout;
    // Takes the member pointer by reference, so one call creates the label, stores it in the form
    // and returns it for AddField to place.
    auto label = [this](QLabel*& l, const char* name) {
        l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(80);
        return l;
    };
    ui::AddField(head, QStringLiteral("会员编号(&V)"), ui::NewEdit(this, Et_MemberNo, "Et_MemberNo", 30), 0,
                 0);
    ui::AddField(head, QStringLiteral("名称"), label(Lbl_Name, "Lbl_Name"), 0, 2);
    ui::AddField(head, QStringLiteral("类别"), label(Lbl_Class, "Lbl_Class"), 0, 4);
    ui::AddField(head, QStringLiteral("押金"), label(Lbl_ForeGift, "Lbl_ForeGift"), 1, 0);
    ui::AddField(head, QStringLiteral("追加押金(&Y)"),
                 ui::NewEdit(this, ET_AddForeGift, "ET_AddForeGift", 14), 1, 2);
    ui::AddField(head, QStringLiteral("剩余预收款"), label(Lbl_PreMoney, "Lbl_PreMoney"), 2, 0);
    ui::AddField(head, QStringLiteral("追加预收款(&K)"),
                 ui::NewEdit(this, Et_AddPreMoney, "Et_AddPreMoney", 14), 2, 2);
    ui::AddField(head, QStringLiteral("检索方式"), ui::NewCombo(this, cb_QueryType, "cb_QueryType", false), 3,
                 0);
    cb_QueryType->addItems({QStringLiteral("ISBN"), QStringLiteral("名称"), QStringLiteral("名称简拼"),
                            QStringLiteral("自编号"), QStringLiteral("期号"), QStringLiteral("刊号")});
    ui::AddField(head, QStringLiteral("书号(&I)"), ui::NewEdit(this, CT_ISBN, "CT_ISBN", 100), 3, 2);
    ui::SetScannerBox(this, CT_ISBN);
    ui::AddField(head, QStringLiteral("库存"), label(ST_LIB, "ST_LIB"), 3, 4);
    // Amounts take digits and "." (top-ups a leading "-" too); a text that still is no number is
    // refused with a message when it is used.
    const QRegularExpression signedAmount(QStringLiteral("-?[0-9.]*"));
    ET_AddForeGift->setValidator(new QRegularExpressionValidator(signedAmount, ET_AddForeGift));
    Et_AddPreMoney->setValidator(new QRegularExpressionValidator(signedAmount, Et_AddPreMoney));
    root->addLayout(head);

    auto* grids = new QHBoxLayout;
    auto* gbLines = new QGroupBox(QStringLiteral("借还书目"), this);
    auto* gl = new QVBoxLayout(gbLines);
    DBGrid1View = new QTableView(gbLines);
    DBGrid1View->setObjectName(QStringLiteral("DBGrid1"));
    // The form is passed both as the data source and as the parent.
    linesModel_ = new RentLinesModel(this);
    DBGrid1View->setModel(linesModel_);
    // A rent or warehouse refused is told once the cell's editor has closed, as in every grid.
    DBGrid1View->setItemDelegate(new db::DatasetDelegate(DBGrid1View));
    DBGrid1View->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1View->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    DBGrid1View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1View->horizontalHeader()->setStretchLastSection(true);
    gl->addWidget(DBGrid1View);
    grids->addWidget(gbLines, 3);

    auto* gbLoans = new QGroupBox(QStringLiteral("在借列表"), this);
    auto* ll = new QVBoxLayout(gbLoans);
    DBGrid2View = new QTableView(gbLoans);
    DBGrid2View->setObjectName(QStringLiteral("DBGrid2"));
    loansModel_ = new OpenLoansModel(this);
    DBGrid2View->setModel(loansModel_);
    DBGrid2View->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2View->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid2View->horizontalHeader()->setStretchLastSection(true);
    ll->addWidget(DBGrid2View);
    Lbl_LoanCount = new QLabel(QStringLiteral("共 0 册"), gbLoans);
    Lbl_LoanCount->setObjectName(QStringLiteral("Lbl_LoanCount"));
    ll->addWidget(Lbl_LoanCount);
    // The count reads the list it counts, whoever fills or empties it (a lookup, a save, a new order).
    connect(loansModel_, &QAbstractItemModel::modelReset, Lbl_LoanCount,
            [this] { Lbl_LoanCount->setText(QStringLiteral("共 %1 册").arg(loansModel_->rowCount())); });
    grids->addWidget(gbLoans, 2);
    root->addLayout(grids, 1);

    auto* foot = new QGridLayout;
    ui::AddField(foot, QStringLiteral("品种数"), label(ST_RecNum, "ST_RecNum"), 0, 0);
    ui::AddField(foot, QStringLiteral("总数量"), label(ST_BookNum, "ST_BookNum"), 0, 2);
    ui::AddField(foot, QStringLiteral("应收"), label(ST_MoneyS, "ST_MoneyS"), 0, 4);
    ui::AddField(foot, QStringLiteral("总码洋"), label(ST_MoneyM, "ST_MoneyM"), 0, 6);
    ui::AddField(foot, QStringLiteral("现金(&C)"), ui::NewEdit(this, Et_Cash, "Et_Cash", 14), 1, 0);
    ui::AddField(foot, QStringLiteral("找赎"), ui::NewEdit(this, Et_Change, "Et_Change", 14), 1, 2);
    Et_Cash->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Et_Cash));
    // The change is only ever set by the program, but the box still takes the focus, so it is
    // among the controls the event filter watches.
    Et_Change->setReadOnly(true);
    root->addLayout(foot);

    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, [this] { guard([this] { AddBtnClick(); }); });
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, [this] { guard([this] { SaveBtnClick(); }); });
    ui::connectGuarded(BTN_MADD, &QPushButton::clicked, this, [this] { guard([this] { BTN_MADDClick(); }); });
    ui::connectGuarded(Btn_SingleRec, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_SingleRecClick(); }); });
    ui::connectGuarded(Btn_AllBack, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_AllBackClick(); }); });
    ui::connectGuarded(Btn_Dmemo, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_DmemoClick(); }); });
    // Alt+G jumps to the lines, or to the code box while there are none.
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] {
        if (Lines.empty())
            CT_ISBN->setFocus();
        else
            DBGrid1View->setFocus();
    });
    ui::connectGuarded(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    ui::connectGuarded(DBGrid2View, &QTableView::doubleClicked, this,
                       [this](const QModelIndex& i) { guard([&] { ReturnLoan(i.row()); }); });
    // textChanged also fires when the program changes the text, so clearing a filled cash box in
    // NewOrder sends an empty amount to the pole display as well.
    ui::connectGuarded(Et_Cash, &QLineEdit::textChanged, this, [this](const QString& t) {
        guard([&] { pole(QStringLiteral("收款"), t.trimmed()); });
    });
    // This has to follow setModel, which gives the view its selection model. Setting another model
    // later would leave this connection on the old selection model.
    ui::connectGuarded(DBGrid1View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this] { guard([this] { showStock(); }); });
    // Enter, Escape and the focus rules in eventFilter apply to these controls only, so a new
    // input box has to be added here and, if Enter should do more than move on, given a branch
    // there.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Et_MemberNo, ET_AddForeGift, Et_AddPreMoney, cb_QueryType, CT_ISBN,
                                         Et_Cash, Et_Change, DBGrid1View, DBGrid2View})
        w->installEventFilter(this);
    // Esc on a control the filter does not watch (a button, the window itself) closes it too.
    ui::CloseOnEscape(this);
}

// Runs once, from the constructor, so a changed setting or rent bracket takes effect only in a
// counter opened afterwards.
void TBookRentForm::readSettings() {
    core::RunState& g = core::G();
    Is_Cclass = conf("RENTNOTCHKCCLASS", "");
    FeeRules.dayRent = core::StrToFloat(conf("BOOKDAYRENT", "0.5"));
    FeeRules.calDays = conf("CALRENTDAYS", "1").toInt();
    Is_UsePreMoney = conf("RENTUSEPREMONEY", "0");
    Is_PrnSaleAuto = conf("PRNSALEAUTO", "0");
    // Read directly and not through conf(), so spaces around the receipt's closing text are kept.
    Is_TailSale = core::GetConfigValue(QStringLiteral("PRN_TAILSALE"), QStringLiteral("欢迎惠顾!"));
    Devices = core::PosDeviceSettings::Read();
    if (Devices.PosDisplay == u"1") {
        setStyleSheet(QStringLiteral("TBookRentForm { background: silver; }"));
        move(20, 0);
    }
    Et_AddPreMoney->setEnabled(Is_UsePreMoney == u"1");
    FeeRules.brackets = LoadRentBrackets(core::MainDb());
    // findText gives -1 for a search type the combo does not offer; the first entry, ISBN, is then
    // chosen.
    const int kind = cb_QueryType->findText(g.DEF_USEBOOKCODE);
    cb_QueryType->setCurrentIndex(kind < 0 ? 0 : kind);
}

// Empties the counter for the next member. It runs at opening, from the new-order button and after
// a successful save, and asks nothing itself: AddBtnClick does the asking.
void TBookRentForm::NewOrder() {
    setWindowTitle(QStringLiteral("租借书单 (按保存生成单号)"));
    SaveBtn->setEnabled(true);
    PrintBtn->setEnabled(false);
    Et_MemberNo->clear();
    // The member of the saved order is gone: typed again, the number is looked up afresh.
    Is_MemberNo_Last.clear();
    lookedUp_.clear();
    Lbl_Name->clear();
    CT_ISBN->clear();
    Et_Cash->clear();
    // With PosDisplay "1" the change of the order just saved stays on screen into the next one.
    if (Devices.PosDisplay != u"1")
        Et_Change->clear();
    Ii_MemberClientID = 0;
    Member = RentalMember();
    Btn_Dmemo->setEnabled(true);
    BTN_MADD->setEnabled(true);
    Lines.clear();
    NoBackBooks.clear();
    linesModel_->reset();
    loansModel_->reset();
    ST_LIB->setText(QStringLiteral("0"));
    // Must be zero before UpdateTotals below, which adds it to the value shown in 总码洋.
    sum_M_Rent = 0;
    If_SubMoney = 0;
    // 1.0 is the same neutral value that a failed member lookup sets.
    If_MemDiscount = 1.0;
    If_PreMoney = 0;
    ET_AddForeGift->clear();
    Et_AddPreMoney->clear();
    Lbl_ForeGift->setText(QStringLiteral("0.00"));
    Lbl_PreMoney->setText(QStringLiteral("0.00"));
    UpdateTotals();
    // A device that failed is tried again with the next order, as at the till.
    notices_.clear();
    Et_MemberNo->setFocus();
}

// Call this after any change to Lines or sum_M_Rent: the labels, the save and the receipt all use
// the Totals figured here and do not add up the lines themselves.
void TBookRentForm::UpdateTotals() {
    Totals = ComputeRentalTotals(Lines);
    // 品种数 counts the lines on screen; 总码洋 is what the member holds once they are saved (the
    // books out at the lookup, no lines yet), the value the deposit must cover.
    iI_Book_Sum = int(Lines.size());
    ST_RecNum->setText(QString::number(iI_Book_Sum));
    // Counts the loans only, whereas the number above it counts every line, returns included.
    ST_BookNum->setText(QString::number(Totals.loans));
    ST_MoneyS->setText(money(Totals.due));
    // The English locale groups thousands, so 1234.5 appears as "1,234.50", unlike the amounts
    // that money() formats.
    ST_MoneyM->setText(QLocale(QLocale::English).toString(RentalHeldAfter(sum_M_Rent, Totals), 'f', 2));
}

// Does nothing when the pole display is switched off, so callers need not check. notices_ is
// shared with the receipt printing and is emptied by NewOrder.
void TBookRentForm::pole(const QString& Command, const QString& Value) {
    if (Devices.Ib_UsePosLed)
        core::PosDeviceOutput(Command, Devices.Is_PosLedPort, Value, &notices_);
}

// Looks up the typed text and makes the result the counter's member. It is run by Enter and also
// by eventFilter when the focus leaves the box. A blank text changes nothing on the counter, a
// failed lookup deselects the member, and a found one loads the prepaid balance and the open
// loans.
void TBookRentForm::Et_MemberNoKeyPress() {
    const QString typed = Et_MemberNo->text().trimmed();
    // Remembered before the lookup: a message box takes the focus off the member box, and
    // eventFilter would otherwise look the same number up again. It also keeps a refused number
    // from being reported once more when the clerk moves on.
    lookedUp_ = typed;
    const RentalMemberFind f = FindRentalMember(typed, core::G().Gs_StoreNo);
    if (f.status == RentalMemberStatus::Blank)
        return;
    // An amount typed (or refused) for the member before is not booked for the one looked up now.
    ET_AddForeGift->clear();
    Et_AddPreMoney->clear();
    if (f.status != RentalMemberStatus::Found) {
        // No member stays selected: loans saved now would go to the one looked up before.
        Ii_MemberClientID = 0;
        Member = RentalMember();
        Is_MemberNo_Last.clear();
        If_SubMoney = 0;
        If_PreMoney = 0;
        If_MemDiscount = 1.0;
        Lbl_PreMoney->setText(QStringLiteral("0.00"));
    }
    if (f.status == RentalMemberStatus::NotFound) {
        ui::ShowMessage(QStringLiteral("没有此编号的会员"));
        return;
    }
    if (f.status == RentalMemberStatus::SamePhone) {
        ui::ShowMessage(
            QStringLiteral("有相同手机号码会员，请先去会员查询窗口通过手机号码查询确定对应会员编号."));
        return;
    }
    if (f.status == RentalMemberStatus::SameName) {
        ui::ShowMessage(QStringLiteral("此名称有同名会员，请先去会员查询窗口通过姓名查询对应会员编号."));
        return;
    }
    Member = f.member;
    // The box takes the member's own number, which can differ from what was typed. It then equals
    // Is_MemberNo_Last, so leaving the box does not start another lookup.
    Et_MemberNo->setText(Member.member_no);
    Is_MemberNo_Last = Member.member_no;
    Lbl_Name->setText(Member.name);
    Lbl_Class->setText(Member.cclass);
    Lbl_ForeGift->setText(money(Member.deposit));
    If_MemDiscount = Member.ibdiscount;
    // Has to be set before the prepaid top-up can be booked and before reloadOpenLoans, which
    // selects the loans by this id.
    Ii_MemberClientID = Member.id;
    If_SubMoney = Member.sub_money;
    FeeRules.memberClass = Member.cclass;
    // An expired membership only warns; the lookup goes on and the member can still be served.
    if (Member.in_date.isValid() && core::GetServerDateTime() > Member.in_date)
        ui::ShowMessage(QStringLiteral("注意!会员身份已到期!"));
    If_PreMoney = RentalPrepaid(core::G().Gs_StoreNo, Member.id);
    Lbl_PreMoney->setText(money(If_PreMoney));
    reloadOpenLoans();
    // A lookup starts the member's order afresh: lines entered before it are dropped.
    Lines.clear();
    linesModel_->reset();
    // reloadOpenLoans has figured the totals with the previous lines still in place, so they are
    // figured again without them.
    UpdateTotals();
    CT_ISBN->setFocus();
}

// Reads the member's loans again and sums their money_m into sum_M_Rent. Used by the lookup and
// after a save refused because the loans or the deposit had changed; Lines is not touched, so the
// clerk's entries survive such a refusal.
void TBookRentForm::reloadOpenLoans() {
    NoBackBooks = OpenLoans(core::G().Gs_StoreNo, Ii_MemberClientID);
    sum_M_Rent = 0;
    for (const RentalLine& l : NoBackBooks)
        sum_M_Rent += l.money_m;
    // Needs the new sum_M_Rent, so it comes after the loop.
    UpdateTotals();
    loansModel_->reset();
    if (!NoBackBooks.empty())
        DBGrid2View->selectRow(0);
}

// Enter on an empty box means that scanning is finished: the total goes to the pole display and
// the cursor to the cash box. Otherwise the code is tried as a return first and as a new loan
// second.
void TBookRentForm::CT_ISBNKeyPress() {
    const QString code = CT_ISBN->text().trimmed();
    if (code.isEmpty()) {
        pole(QStringLiteral("总计"), money(Totals.due));
        Et_Change->clear();
        Et_Cash->setFocus();
        return;
    }
    // Emptied before the search, so the next scan starts in a clean box even if a window or
    // question opens meanwhile.
    CT_ISBN->clear();
    if (code.size() > 1) {
        // A code that equals the isbn of an open loan brings that book back, whichever search type
        // is selected. One-character codes skip this and go straight to the book search.
        for (size_t i = 0; i < NoBackBooks.size(); ++i) {
            if (NoBackBooks[i].isbn == code) {
                ReturnLoan(int(i));
                return;
            }
        }
    }
    core::FindBookByCode(*this, core::G().Gs_StoreNo, nullptr, cb_QueryType->currentText(), code);
    CT_ISBN->setFocus();
}

// A loan is identified by store, order and sequence number together. The book alone would not do,
// since a member can have two copies of it out.
bool TBookRentForm::lineOf(const RentalLine& Loan) const {
    return std::any_of(Lines.begin(), Lines.end(), [&](const RentalLine& l) {
        return l.isReturn() && l.store_no == Loan.store_no && l.order_no == Loan.order_no &&
               l.seq_no == Loan.seq_no;
    });
}

// Adds a return line for one open loan, with the fee reckoned up to now. NoBackBooks keeps the
// loan, so a line deleted by mistake can be added again. A row out of range or a loan already
// among the lines is ignored.
void TBookRentForm::ReturnLoan(int Row) {
    if (Row < 0 || Row >= int(NoBackBooks.size()))
        return;
    const RentalLine& loan = NoBackBooks[size_t(Row)];
    if (lineOf(loan))
        return;
    FeeRules.memberClass = Lbl_Class->text();
    // A copy is changed; the entry in the open list keeps its own sts, warehouse and amounts.
    RentalLine back = loan;
    back.sts = kBackSts;
    // The copy comes back to where it left, unless the store no longer has that warehouse (its
    // stock went with it): then to the default one, shown in the line's 仓号.
    if (!core::IsStoreLib(back.lib_no))
        back.lib_no = core::G().Gi_LibNo;
    // The end of the rental is taken from the server's clock and not from the workstation's, so
    // the fee does not depend on which counter takes the book back.
    back.money_s = RentFee(FeeRules, loan.price, loan.sts_time, core::GetServerDateTime());
    // Cleared first: a code scanned while the line's question is open is kept.
    CT_ISBN->clear();
    // addLine does not report whether the clerk refused a repeated book; only the grown list
    // tells.
    const size_t before = Lines.size();
    addLine(back, loan.price);
    if (Lines.size() > before)
        showStockOf(back.book_id, back.lib_no);
    CT_ISBN->setFocus();
}

// Also reached by Enter in the open-loans grid. Without a current row the first loan is taken.
void TBookRentForm::Btn_SingleRecClick() {
    if (NoBackBooks.empty())
        return;
    const QModelIndex i = DBGrid2View->currentIndex();
    ReturnLoan(i.isValid() ? i.row() : 0);
}

// ReturnLoan takes nothing out of NoBackBooks, so the indexes stay valid during the loop. Loans
// already among the lines are skipped there, so only the remaining ones are added.
void TBookRentForm::Btn_AllBackClick() {
    for (int i = 0; i < int(NoBackBooks.size()); ++i)
        ReturnLoan(i);
}

// Builds a new loan line from the book's current record, with the rent and remark taken from Args.
// store_no is left empty here, and addLine fills in the current store.
void TBookRentForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    RentalLine l;
    l.book_id = Books.asInteger(QStringLiteral("id"));
    l.isbn = Books.asString(QStringLiteral("isbn")).trimmed();
    l.self_no = Books.asString(QStringLiteral("self_no")).trimmed();
    // A book without an isbn is carried under its self_no, so the line still has a code.
    if (l.isbn.isEmpty())
        l.isbn = l.self_no;
    l.issue_no = Books.asString(QStringLiteral("issue_no"));
    l.pub_no = Books.asString(QStringLiteral("pub_no"));
    l.media = Books.asString(QStringLiteral("media"));
    l.book_name = Books.asString(QStringLiteral("name"));
    l.publish = Books.asString(QStringLiteral("publish"));
    // The list price also becomes money_m, the field reloadOpenLoans adds up as the value of the
    // books a member holds; what the member pays is money_s.
    l.price = l.money_m = Books.asFloat(QStringLiteral("price"));
    l.money_s = Args.Rent;
    l.remark = Args.Remark;
    l.sts = kRentSts;
    l.lib_no = core::NewLineLibNo(Books.asInteger(QStringLiteral("lib_no")));
    l.lib_position = Books.asString(QStringLiteral("lib_position"));
    // The stock figure the search has already read is handed on, which spares showStockOf one
    // query.
    const int lib = Books.asInteger(QStringLiteral("lib"));
    addLine(l, l.price);
    showStockOf(l.book_id, l.lib_no, lib);
}

// Shows the stock in one warehouse and, when there are several, the stock in all of them after a
// slash: 3 here and 12 in total give "3/12", while a store with one warehouse shows "3". Without
// InLib the first figure is queried.
void TBookRentForm::showStockOf(int BookId, int LibNo, std::optional<int> InLib) {
    const core::RunState& g = core::G();
    QString text = QString::number(InLib ? *InLib : core::GetLibQty(g.Gs_StoreNo, BookId, LibNo));
    if (g.Gi_LibCnt > 1)
        text +=
            QLatin1Char('/') + QString::number(core::GetLibQty(g.Gs_StoreNo, BookId, core::kAllWarehouses));
    ST_LIB->setText(text);
}

// The single way into Lines for loans and returns alike. Line is taken by value because its empty
// store_no is filled in before it is stored.
void TBookRentForm::addLine(RentalLine Line, double Price) {
    // The reset and the new current row below can fire currentRowChanged, and showStock would then
    // query stock that the caller shows itself. Both ways out have to switch the flag on again, or
    // moving through the lines would no longer update the stock.
    Lb_QueryLib = false;
    const QString store = core::G().Gs_StoreNo;
    // A repeated book is one with the same book_id and store. An empty store_no counts as the
    // current store, since new loans arrive without one.
    const bool same = std::any_of(Lines.begin(), Lines.end(), [&](const RentalLine& l) {
        return (l.store_no.isEmpty() ? store : l.store_no) == store && l.book_id == Line.book_id;
    });
    // Asked in the middle of scanning: the next code's digits and Enter must not answer it.
    if (same && !ui::AskYesNoWhileTyping(QStringLiteral("已选择了此种书目，再选吗？"),
                                         QStringLiteral("系统提示"), CT_ISBN)) {
        Lb_QueryLib = true;
        CT_ISBN->setFocus();
        return;
    }
    if (Line.store_no.isEmpty())
        Line.store_no = store;
    Lines.push_back(Line);
    // The view learns of the new row only through this reset, so it has to come before the new
    // line is made current.
    linesModel_->reset();
    UpdateTotals();
    DBGrid1View->setCurrentIndex(linesModel_->index(int(Lines.size()) - 1, 0));
    Lb_QueryLib = true;
    // The customer sees the book's list price here, not the rent.
    pole(QStringLiteral("单价"), money(Price));
}

// Follows the current row of the lines grid and reads both figures afresh. The test on the row
// count covers an index that outlived its line.
void TBookRentForm::showStock() {
    const QModelIndex i = DBGrid1View->currentIndex();
    if (!Lb_QueryLib || !i.isValid() || i.row() >= int(Lines.size()))
        return;
    const RentalLine& l = Lines[size_t(i.row())];
    const QString store = core::G().Gs_StoreNo;
    ST_LIB->setText(QString::number(core::GetLibQty(store, l.book_id, l.lib_no)) + QLatin1Char('/') +
                    QString::number(core::GetLibQty(store, l.book_id, core::kAllWarehouses)));
}

// Removes the line from the counter only; nothing in the database changes, and the loan behind a
// return line stays in the open list.
void TBookRentForm::Btn_DmemoClick() {
    const QModelIndex i = DBGrid1View->currentIndex();
    if (!i.isValid() || i.row() >= int(Lines.size()))
        return;
    Lines.erase(Lines.begin() + i.row());
    linesModel_->reset();
    UpdateTotals();
    // The reset has made i invalid as an index, but its row number can still be read. The line
    // that moved up is selected, or the last one: after row 2 of three lines is deleted, qMin(2,
    // 1) selects row 1.
    if (!Lines.empty())
        DBGrid1View->setCurrentIndex(linesModel_->index(qMin(i.row(), int(Lines.size()) - 1), 0));
}

// Enter books the deposit at once, not with the order, so starting a new order afterwards does not
// undo it. The box accepts a leading minus sign, and such an amount lowers the deposit.
void TBookRentForm::ET_AddForeGiftKeyPress() {
    const QString text = ET_AddForeGift->text().trimmed();
    if (text.isEmpty() || Ii_MemberClientID == 0)
        return;
    double add = 0;
    if (!amountOf(text, QStringLiteral("追加押金"), add))
        return;
    if (!ui::AskYesNoWhileTyping(QStringLiteral("确认追加押金吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    // The amount is added inside the statement, so a change made at another counter is not
    // overwritten. coalesce makes a missing deposit count as 0, where adding to null would give
    // null.
    core::MainDb().execSql(
        QStringLiteral(
            "update wq_client set tot_money=coalesce(tot_money,0)+:Add_Money where store_no=:s and id=:id"),
        {{QStringLiteral("Add_Money"), add},
         {QStringLiteral("s"), core::G().Gs_StoreNo},
         {QStringLiteral("id"), Ii_MemberClientID}});
    // The member's copy is raised by the same amount without reading the row again; the save check
    // uses this figure.
    Member.deposit += add;
    Lbl_ForeGift->setText(money(Member.deposit));
    ET_AddForeGift->clear();
    Et_Cash->setFocus();
}

// Like the deposit, the prepaid top-up is booked on Enter and not with the order.
void TBookRentForm::Et_AddPreMoneyKeyPress() {
    const QString text = Et_AddPreMoney->text().trimmed();
    if (!text.isEmpty() && Ii_MemberClientID == 0 && !Et_MemberNo->text().trimmed().isEmpty()) {
        // Typed for a number no member was found under: nothing is booked, and the clerk hears why.
        ui::ShowMessage(QStringLiteral("会员编号不正确"));
        Et_MemberNo->setFocus();
        return;
    }
    if (text.isEmpty() || Ii_MemberClientID == 0)
        return;
    double add = 0;
    if (!amountOf(text, QStringLiteral("追加预收款"), add))
        return;
    if (!ui::AskYesNoWhileTyping(QStringLiteral("确认追加预收款吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    const QString store = core::G().Gs_StoreNo;
    try {
        // ChangePrepaid gets one callback that reads the member's balance and one that records the
        // payment, and its result becomes the balance on the counter.
        If_PreMoney = ChangePrepaid(
            core::MainDb(), store, Member.member_no, add,
            [&] { return RentalPrepaid(store, Ii_MemberClientID); },
            [&] {
                core::AddPayOther(Member.member_no, Ii_MemberClientID, QStringLiteral("insert"), 4,
                                  QStringLiteral("M"), store, text, core::G().Gs_Operator, QString());
            });
    } catch (const PrepaidBalanceError& e) {
        // The exception carries the balance, so the counter shows it without another query. The
        // typed amount stays in the box for the clerk to correct.
        If_PreMoney = e.balance();
        Lbl_PreMoney->setText(money(If_PreMoney));
        ui::ShowMessage(e.text());
        return;
    }
    Lbl_PreMoney->setText(money(If_PreMoney));
    Et_AddPreMoney->clear();
    Et_Cash->setFocus();
}

// Enter in the cash box shows the change and goes straight on to the save. An empty box is allowed
// and leaves it to the checks there how the fee is paid.
void TBookRentForm::Et_CashKeyPress() {
    const QString cash = Et_Cash->text().trimmed();
    if (!cash.isEmpty()) {
        double paid = 0;
        if (!amountOf(cash, QStringLiteral("现金"), paid))
            return;
        // The save figures the change again, but the pole display has to show it before the clerk
        // is asked to confirm.
        Et_Change->setText(RentalChange(Is_UsePreMoney == u"1", paid, Totals.due));
        pole(QStringLiteral("找零"), Et_Change->text().trimmed());
    }
    if (SaveBtn->isEnabled())
        SaveBtnClick();
}

// Goes from open edits through the checks and the question to SaveRental. Up to that call nothing
// is written, and each early return leaves the lines and boxes for the clerk to correct.
void TBookRentForm::SaveBtnClick() {
    // A rent or warehouse still in a cell's editor has to reach Lines first, or the totals and the
    // saved lines would miss it.
    if (!ui::CommitOpenEdits(this)) {
        DBGrid1View->setFocus(); // on the refused cell, told why
        return;
    }
    // Taking the focus off the member box lets eventFilter look up a number that was typed over,
    // so the checks below see the member the box names.
    SaveBtn->setFocus();
    UpdateTotals();
    RentalCheckInput in;
    in.hasLines = !Lines.empty();
    in.typedMemberNo = Et_MemberNo->text();
    in.memberId = Ii_MemberClientID;
    in.memberClass = Lbl_Class->text();
    in.deposit = Member.deposit;
    in.prepaid = If_PreMoney;
    in.exemptClass = Is_Cclass;
    // A fee is paid once: cash typed pays it (找赎 is reckoned from it), and the prepaid money in use
    // pays what the cash leaves, all of it when no cash is typed.
    const QString cash = Et_Cash->text().trimmed();
    double paid = 0;
    if (!cash.isEmpty() && !amountOf(cash, QStringLiteral("现金"), paid))
        return;
    in.usePreMoney = Is_UsePreMoney == u"1";
    if (!cash.isEmpty())
        in.cash = paid;
    in.totals = Totals;
    // The value of the books already out, which the deposit has to cover together with the new
    // loans.
    in.outValue = sum_M_Rent;
    // Whichever way the save is reached (the button, Alt+S, Enter in 现金), 找赎 and the receipt
    // show this cash's change; what the cash leaves unpaid comes from the prepaid money in use.
    Et_Change->setText(RentalChange(in.usePreMoney, in.cash, Totals.due));
    // Runs ahead of the payment checks and the question, because a line without a valid warehouse
    // cannot be booked whatever is paid.
    if (!linesNameStoreLibs())
        return;
    const RentalStop stop = CheckRentalSave(in);
    if (stop != RentalStop::None) {
        ui::ShowMessage(RentalStopMessage(stop, If_PreMoney));
        // The cursor goes to the box where the clerk can remove the obstacle; other stops have no
        // such box.
        if (stop == RentalStop::Deposit)
            ET_AddForeGift->setFocus();
        else if (stop == RentalStop::Prepaid)
            Et_AddPreMoney->setFocus();
        return;
    }
    // Cash short of the fees that nothing else pays is named, and Enter (a scanner's) does not
    // confirm it, as at the till.
    const double unpaid = RentalShortfall(in.usePreMoney, in.cash, Totals.due);
    // For fees of 10 and cash of 7.5, a shortfall of 2.5 would be asked about as "实收比应收少 2.50
    // 元，确认保存吗？".
    const QString question =
        unpaid > 0 ? QStringLiteral("实收比应收少 ") + money(unpaid) + QStringLiteral(" 元，确认保存吗？")
                   : QStringLiteral("确认保存吗？");
    if (!ui::AskYesNoWhileTyping(question, QStringLiteral("提示"), CT_ISBN))
        return;

    RentalSaveRequest request;
    request.storeNo = core::G().Gs_StoreNo;
    request.exemptClass = Is_Cclass;
    request.member = Member;
    // The discount and sub_money sent are the ones the form holds, which a lookup sets together
    // with Member.
    request.member.ibdiscount = If_MemDiscount;
    request.member.sub_money = If_SubMoney;
    request.lines = Lines;
    request.usePreMoney = in.usePreMoney;
    request.cash = in.cash;
    request.operatorName = core::G().Gs_Operator;
    RentalSaveResult saved;
    try {
        // Each refusal caught below returns before NewOrder, so the lines stay and the clerk can
        // save again after correcting them.
        saved = SaveRental(request);
    } catch (const RentalLoanGoneError& e) {
        // The list is read again to show what is still out. Lines is kept, so a return line for a
        // vanished loan has to be deleted by the clerk.
        ui::ShowMessage(e.text());
        reloadOpenLoans();
        return;
    } catch (const PrepaidBalanceError& e) {
        If_PreMoney = e.balance();
        Lbl_PreMoney->setText(money(If_PreMoney));
        ui::ShowMessage(e.text());
        Et_AddPreMoney->setFocus();
        return;
    } catch (const RentalDepositError& e) {
        // Lent to elsewhere, or the deposit changed, since the lookup: the counter shows it as it is.
        Member.deposit = e.deposit();
        Lbl_ForeGift->setText(money(Member.deposit));
        reloadOpenLoans();
        ui::ShowMessage(e.text());
        ET_AddForeGift->setFocus();
        return;
    }
    Is_OrderNO = saved.orderNo;
    // An order of returns alone has no saved loans and prints no receipt. Printing has to come
    // before NewOrder, which empties the lines, totals and cash box that the receipt reads.
    if (!saved.loans.empty())
        printReceipt(saved);
    NewOrder();
}

// Every line books a copy out of (a loan) or back into (a return) its warehouse: one the store no
// longer has (deleted since the line was made, perhaps on another workstation) is named with the
// way out, the cursor on its cell.
bool TBookRentForm::linesNameStoreLibs() {
    // Read once for all the lines. binary_search below relies on the numbers being in ascending
    // order.
    const std::vector<int> libs = core::StoreLibNos();
    for (size_t r = 0; r < Lines.size(); ++r) {
        const RentalLine& l = Lines[r];
        if (std::binary_search(libs.begin(), libs.end(), l.lib_no))
            continue;
        // The cell is made current before the message, so the clerk can type the new number as
        // soon as it is closed.
        DBGrid1View->setCurrentIndex(linesModel_->index(int(r), RentLinesModel::Lib));
        DBGrid1View->setFocus();
        ui::ShowMessage(QStringLiteral("第%1行《%2》的仓号不存在：%3。请给这一行填本店的仓号。")
                            .arg(r + 1)
                            .arg(l.book_name.trimmed())
                            .arg(l.lib_no));
        return false;
    }
    return true;
}

// Collects the receipt from the save's result, the form's totals and the texts of the cash and
// change boxes. It must not run once the next order has begun.
void TBookRentForm::printReceipt(const RentalSaveResult& Saved) {
    // "0" asks first; any other setting goes on to print without a question.
    if (Is_PrnSaleAuto == u"0" &&
        !ui::AskYesNoWhileTyping(QStringLiteral("打印单据吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    const core::RunState& g = core::G();
    RentalReceipt r;
    // The own company heads the receipt (loaded at start-up for the current store).
    const db::Dataset* corp = core::WQdata ? &core::WQdata->TQ_Corp : nullptr;
    // With the company data absent, closed or empty, the receipt is printed without name, address
    // and phone.
    if (corp && corp->isOpen() && !corp->isEmpty()) {
        r.title = corp->asString(QStringLiteral("name")).trimmed();
        r.address = corp->asString(QStringLiteral("address")).trimmed();
        r.phone = corp->asString(QStringLiteral("phone")).trimmed();
    }
    r.subtitle = g.PRN_SUBTITLE;
    r.storeNo = g.Gs_StoreNo;
    r.operatorId = g.Gs_OperatorId;
    r.machineNo = g.MACHINE_NO;
    // A copy of what was written: the window is about to start a new order.
    r.lines = Saved.loans;
    // The returns are appended from the counter's lines, so on the receipt they follow the loans.
    for (const RentalLine& l : Lines)
        if (l.isReturn())
            r.lines.push_back(l);
    r.loans = Totals.loans;
    r.kinds = iI_Book_Sum;
    r.listValue = Totals.listValue;
    r.due = Totals.due;
    r.cash = Et_Cash->text();
    r.change = Et_Change->text();
    r.orderNo = Saved.orderNo;
    r.time = core::GetServerDateTime();
    r.tail = Is_TailSale;
    r.tailHead = Devices.Is_PosPageTailHead == u"1";
    PrintRentalReceipt(r, Devices, &notices_, Is_PrnSaleAuto == u"0", this);
}

// Only an order with lines is worth a question; an empty counter is cleared at once.
void TBookRentForm::AddBtnClick() {
    if (!Lines.empty() &&
        !ui::AskYesNoWhileTyping(QStringLiteral("确认操作新单吗？"), QStringLiteral("提示"), CT_ISBN))
        return;
    NewOrder();
}

void TBookRentForm::BTN_MADDClick() {
    // The form passes itself as the receiver, so the stock window works for this counter.
    core::openWindow(this, core::StockQueryRequest{.receiver = this});
}

// Reached by the close button, by Escape and by the window system alike, so this is where unsaved
// lines are protected.
void TBookRentForm::closeEvent(QCloseEvent* event) {
    // A figure still in a cell's editor is written first; a refused one keeps the counter.
    if (!closingConfirmed_ && !ui::CommitOpenEdits(this)) {
        event->ignore();
        return;
    }
    // Without lines there is nothing to lose and no question is asked. ok turns true inside the
    // guard only on a yes, so a question that fails keeps the window open.
    bool ok = closingConfirmed_ || Lines.empty();
    if (!ok)
        // A scanner's Enter must not answer it and close the counter over its lines.
        guard([&] {
            ok = ui::AskYesNoWhileTyping(QStringLiteral("确认退出吗？"), QStringLiteral("提示"), CT_ISBN);
        });
    if (!ok) {
        event->ignore();
        return;
    }
    // A further close event then neither commits edits nor asks a second time.
    closingConfirmed_ = true;
    event->accept();
}

// Handles the keys and focus changes of the watched controls. Returning true consumes an event,
// and returning false lets the control process it as usual.
bool TBookRentForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CT_ISBN && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Shows the search hint while the code box has the focus; the empty tip on leaving takes
        // it away.
        QStatusTipEvent tip(event->type() == QEvent::FocusIn
                                ? QStringLiteral("可直接任意输入书号、书名、书名简拼进行检索")
                                : QString());
        QCoreApplication::sendEvent(this, &tip);
    }
    if (watched == Et_MemberNo && event->type() == QEvent::FocusOut) {
        // A number typed over the loaded member's, or any number on a counter without a member
        // when the clerk moves on in the counter, is looked up on the way out, the cursor going
        // where the clerk sent it (Alt+K to 追加预收款), not to 书号 as after Enter: the top-up then
        // books the member the box names.
        const QString typed = Et_MemberNo->text().trimmed();
        // The lookup can open message boxes, during which the widget may be deleted; the QPointer
        // then becomes null and the test after the lookup skips it.
        const QPointer<QWidget> next = QApplication::focusWidget();
        const bool movesOn = next && next != Et_MemberNo && isAncestorOf(next);
        if (typed != Is_MemberNo_Last && typed != lookedUp_ &&
            (Ii_MemberClientID != 0 || (movesOn && !typed.isEmpty()))) {
            guard([this] { Et_MemberNoKeyPress(); });
            if (movesOn && next)
                next->setFocus(Qt::OtherFocusReason);
        }
    }
    // An empty grid offers nothing to edit, so the focus is passed on to the code box.
    if (watched == DBGrid1View && event->type() == QEvent::FocusIn && Lines.empty())
        CT_ISBN->setFocus();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->key() == Qt::Key_Escape) {
        // closeEvent still asks when there are lines, so Escape alone does not discard them.
        close();
        return true;
    }
    // Printable keys are swallowed so that a code scanned while the combo has the focus does not
    // switch the search type. Arrow keys carry no text and still change it.
    if (watched == cb_QueryType && !enter && !key->text().isEmpty() && key->text().front().isPrint())
        return true;
    if (watched == DBGrid2View) {
        if (enter) {
            guard([this] { Btn_SingleRecClick(); });
            return true;
        }
        return false;
    }
    if (watched == DBGrid1View) {
        // Down stops at the last line instead of appending a blank one.
        if (key->key() == Qt::Key_Down && DBGrid1View->currentIndex().row() >= int(Lines.size()) - 1)
            return true;
        // Enter leads back to scanning and does not open the cell's editor.
        if (enter) {
            CT_ISBN->setFocus();
            return true;
        }
        return false;
    }
    if (!enter)
        return false;
    // Each box has its own step. The search combo and the change box have none, so Enter there
    // only moves to the next control.
    if (watched == Et_MemberNo)
        guard([this] { Et_MemberNoKeyPress(); });
    else if (watched == CT_ISBN)
        guard([this] { CT_ISBNKeyPress(); });
    else if (watched == ET_AddForeGift)
        guard([this] { ET_AddForeGiftKeyPress(); });
    else if (watched == Et_AddPreMoney)
        guard([this] { Et_AddPreMoneyKeyPress(); });
    else if (watched == Et_Cash)
        guard([this] { Et_CashKeyPress(); });
    else
        focusNextChild();
    return true;
}

} // namespace retail
