/*
 * Runs the sales-side order window: it builds the screen, starts new orders, opens saved ones,
 * shows totals and money due, and routes the keys. The constructor creates the controls, wires
 * them and then lets FormCreate fill them for one kind of order. From there the mode in Is_OpType
 * steers the window: NewOrder brings back insert, while OpenSavedOrder loads header and lines and
 * sets update or convert. Partner lookups share Ii_ClientID and the discount box, and the totals
 * panel is refreshed by updateTotals, which stays quiet while code fills lines. NewOrder and
 * closing both release the edit mark.
 */
#include "orders/BookSellForm.h"
#include "orders/LineAmounts.h"

#include "core/AppPaths.h"
#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "orders/HandlerGuard.h"
#include "orders/OrderFormParts.h"
#include "orders/OrderGridParts.h"
#include "orders/SellLinesModel.h"
#include "ui/Application.h"
#include "ui/CellEdits.h"
#include "ui/GridLayouts.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orders {

namespace {

const QString kCaptionS = QStringLiteral("批销单");

// What differs on screen between the kinds. An empty picture means the kind has none, and
// applyKindLook then hides the image label.
struct KindLook {
    QString kind;
    QString caption;
    QString picture; // below the program folder
    QString lineGroup;
};

// The table is static, so the returned reference stays valid for the life of the program. S must
// stay the first entry, because an unknown kind falls back to it.
const KindLook& lookOf(const QString& kind) {
    static const QList<KindLook> looks{
        {QStringLiteral("S"), kCaptionS, QStringLiteral("bmp/wq_sell.bmp"), QStringLiteral("批销单明细")},
        {QStringLiteral("C"), QStringLiteral("销售退货单"), QStringLiteral("bmp/wq_sellback.bmp"),
         QStringLiteral("销售退货单明细")},
        {QStringLiteral("Y"), QStringLiteral("收订单"), QStringLiteral("bmp/wq_receive.bmp"),
         QStringLiteral("收订单明细")},
        {QStringLiteral("D"), QStringLiteral("分发单"), QString(), QStringLiteral("分发单明细")},
        {QStringLiteral("K"), QStringLiteral("分发退货单"), QString(), QStringLiteral("分发退货单明细")},
    };
    for (const KindLook& l : looks)
        if (l.kind == kind)
            return l;
    return looks.front();
}

// The C locale keeps the decimal point whatever the system language is, and leaves out group
// separators: 1234.5 gives "1234.50".
QString moneyText(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

// "#,###,##0.00"
QString groupedMoney(double v) {
    // QLocale::c() omits group separators by default; clearing its number options brings them
    // back, so 1234.5 gives "1,234.50".
    QLocale l = QLocale::c();
    l.setNumberOptions({});
    return l.toString(v, 'f', 2);
}

} // namespace

// The order matters: the builders create the controls that the layout and connectHandlers take by
// pointer, and FormCreate comes last because it fills those controls and the line model.
TBookSellForm::TBookSellForm(const QString& kind, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookSellForm"));
    setWindowTitle(kCaptionS);
    TQ_BookSell.setObjectName(QStringLiteral("TQ_BookSell"));
    TQ_LibNo.setObjectName(QStringLiteral("TQ_LibNo"));
    buildButtons();
    buildHeader();
    buildLines();
    buildTotals();

    LayOutOrderWindow(this, Img_Kind,
                      {AddBtn, SaveBtn, PrintBtn, BTN_MADD, BTN_MDel, Btn_History, Btn_CovOut, Btn_UptAll,
                       Btn_ReSetLib, CloseBtn},
                      findChild<QWidget*>(QStringLiteral("HeaderPanel")), GB_Lines,
                      findChild<QWidget*>(QStringLiteral("TotalsPanel")));
    connectHandlers();
    FormCreate(kind);
}

TBookSellForm::~TBookSellForm() = default;

// Button clicks run inside guard, except closing, where closeEvent guards its own work. The event
// filter installed at the end brings the keys and focus changes of the listed controls to
// eventFilter; a new input control has to be added there to get the same Enter and Esc behaviour.
void TBookSellForm::connectHandlers() {
    ui::connectGuarded(AddBtn, &QPushButton::clicked, this, [this] { guard([this] { AddBtnClick(); }); });
    ui::connectGuarded(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    ui::connectGuarded(SaveBtn, &QPushButton::clicked, this, [this] { guard([this] { SaveBtnClick(); }); });
    ui::connectGuarded(PrintBtn, &QPushButton::clicked, this, [this] { guard([this] { PrintBtnClick(); }); });
    ui::connectGuarded(Btn_CovOut, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_CovOutClick(); }); });
    ui::connectGuarded(Btn_CalMoneyNoSum, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_CalMoneyNoSumClick(); }); });
    ui::connectGuarded(BTN_MDel, &QPushButton::clicked, this, [this] { guard([this] { BTN_MDelClick(); }); });
    ui::connectGuarded(BTN_MADD, &QPushButton::clicked, this, [this] { guard([this] { BTN_MADDClick(); }); });
    ui::connectGuarded(Btn_History, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_HistoryClick(); }); });
    ui::connectGuarded(Btn_ReSetLib, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_ReSetLibClick(); }); });
    ui::connectGuarded(Btn_UptAll, &QPushButton::clicked, this,
                       [this] { guard([this] { Btn_UptAllClick(); }); });
    ConnectOrderHeader(this);
    ui::connectGuarded(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { GetColPos(); });
    ConnectOrderLinesGrid(this, Grid, model_, TQ_BookSInfo, Ls_LastCol, cbx_LineSele,
                          [this](const QString& field) { guard([&] { QuantityColumnLeft(field); }); });
    for (QWidget* w : std::initializer_list<QWidget*>{
             CT_Client_ID, CT_Client_Name, CT_Mode,      cb_SendMode, cbx_man,   cb_QueryType,
             cb_LibList,   cb_QryItem,     cb_QrySign,   cb_QryStr,   CT_ISBN,   CT_Discount,
             Et_OtherFee,  Et_Cash,        Et_BookNum,   Grid,        CT_Remark, CT_To_Date,
             Et_PackNum,   CT_Allot_no,    cb_storeList, Et_AddMesg,  Et_QryStr, cb_UptType})
        w->installEventFilter(this);
}

// --- creation and showing -----------------------------------------------------------------

void TBookSellForm::FormCreate(const QString& kind) {
    core::RunState& g = core::G();
    CT_Remark->setMaxLength(Settings.RmkLenOrder);
    Is_SamQueryLibPos = QStringLiteral("0");
    Is_Ctype = kind;
    TQ_LibNo.setSql(QStringLiteral("select * from wq_lib_info"));
    TQ_LibNo.open();
    // A default code type that the list does not hold falls back to the first entry.
    const int typeIndex = cb_QueryType->findText(g.DEF_USEBOOKCODE.trimmed());
    cb_QueryType->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
    move(1, 1);
    Lb_QueryLib = true;
    IB_DelUptLog = false;

    // Read takes the kind, so Is_Ctype has to be set before this. The text length limits and the
    // filter button below follow from what it returns.
    Settings = SellSettings::Read(Is_Ctype);
    CT_Remark->setMaxLength(Settings.RmkLenOrder);
    Et_AddMesg->setMaxLength(Settings.RmkLenOrder);
    if (Settings.OnlyUseOrderFilter == u"1")
        Btn_QryAdd->setEnabled(cbx_IsFiltered->isChecked());
    decideTimeLimit();
    // The store selector appears when there is more than one store and the setting allows it.
    // Without it the order stays with the operator's own store, set just below.
    if (g.Gi_StoreCnt > 1 && g.MTICLIENTIDTYPE.trimmed() == u"1") {
        core::FillStoreComboFromSql(
            cb_storeList, QStringLiteral("select id,store_no,store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
        cb_storeList->setVisible(true);
    }
    Is_StoreNo = g.Gs_StoreNo;
    Is_SubStoreNo.clear();
    if (g.ORDERALLCLIENT.trimmed() == u"1")
        core::FillClientCombo(CT_Client_Name, QStringLiteral("C"), Is_StoreNo);

    core::LoadDictToCombo(CT_Mode, QStringLiteral("WQ_BOOKOUT"), 0);
    if (Is_Ctype == u"S" || Is_Ctype == u"C") {
        // The configured default is a dictionary number: "-1" leaves the mode unselected, so the
        // operator has to choose. Otherwise its keyword is searched in the list; when it is not
        // found the first entry is taken, or none if the list is empty.
        const QString defMode =
            core::GetConfigValue(QStringLiteral("DEFMODEIDSELL"), QStringLiteral("1")).trimmed();
        if (defMode == u"-1") {
            CT_Mode->setCurrentIndex(-1);
        } else {
            const int index =
                CT_Mode->findText(core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), defMode.toInt()));
            CT_Mode->setCurrentIndex(index >= 0 ? index : (CT_Mode->count() > 0 ? 0 : -1));
        }
    }
    // Remembered as text so that NewOrder can return to the same starting mode; it is empty when
    // no mode was preselected.
    Is_DefModeName = CT_Mode->currentText();
    core::LoadDictToCombo(cb_SendMode, QStringLiteral("WQ_SENTMODE"), 0);
    core::FillComboFromSql(cbx_man, QStringLiteral("select name from wq_operator where store_no=:store_no"),
                           QStringLiteral("name"), -1, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    cbx_man->setCurrentIndex(cbx_man->findText(g.Gs_Operator));
    ui::ResetIme(CT_Client_ID);
    ui::ResetIme(CT_ISBN);

    // With fewer than two warehouses, or an operator bound to one, there is nothing to choose: the
    // warehouse column is locked and the reset button and warehouse list are not turned on.
    if (g.Gi_LibCnt < 2 || g.Gi_UserLibNo > 0) {
        model_->setFieldReadOnly(QStringLiteral("lib_no"), true);
        OpenGoneLibCells(model_);
    } else {
        Btn_ReSetLib->setVisible(true);
        cb_LibList->setVisible(true);
        // The warehouses of this store only: another store's warehouse of the same name would
        // stand beside it and be looked up as this store's.
        core::FillLibComboFromSql(
            cb_LibList, QStringLiteral("select * from wq_lib_info where store_no=:store_no order by id"),
            g.Gi_LibNo, {{QStringLiteral("store_no"), g.Gs_StoreNo}});
    }
    // The general price rule comes first, since the customer-order case below reopens price along
    // with publisher and book name whatever the rule says. OperatorChanged has to reach the same
    // result for price.
    model_->setFieldReadOnly(QStringLiteral("price"), g.Gs_OutUpdatePrice.trimmed() != u"1");
    if (Is_Ctype == u"Y") {
        for (const char* f : {"publish", "book_name", "price"})
            model_->setFieldReadOnly(QLatin1String(f), false);
    }

    ST_MoneyNo_Sum->clear();
    Is_OpType = QStringLiteral("insert");
    Ii_ClientID = 0;
    Is_ClientOno.clear();
    Is_QryStr = {};
    // No order has an empty number: the key index finds no row at once, where a constant false
    // condition still reads every stored row.
    TQ_BookSell.setSql(QStringLiteral("select * from wq_sell where store_no='' and order_no=''"));
    TQ_BookSell.open();
    openEmptyLines();
    // These columns serve conversions; OpenSavedOrder shows tempnumber and number_c for one, and
    // NewOrder hides them again.
    for (const char* f : {"tempnumber", "number_c", "originnumber"})
        Grid->setColumnHidden(model_->columnOfField(QLatin1String(f)), true);
    // Widths until the operator saves a layout of his own.
    const QList<std::pair<const char*, int>> widths{
        {"seq_no", 40},   {"publish", 80},      {"book_name", 200}, {"price", 65},    {"lib_no", 40},
        {"book_num", 50}, {"discount", 55},     {"tempnumber", 80}, {"number_c", 50}, {"money_m", 75},
        {"money_s", 75},  {"lib_position", 60}, {"isbn", 110},      {"self_no", 80},  {"author", 80}};
    for (const auto& [field, width] : widths)
        Grid->setColumnWidth(model_->columnOfField(QLatin1String(field)), width);
    // Loaded after the default widths so that a saved layout wins over them, and before GetColPos,
    // which must read the final column order.
    ui::LoadGridColumns(Grid, QStringLiteral("COLPOS_BOOKSELL"), OrderColumnSamples());
    GetColPos();
    applyKindLook();
}

void TBookSellForm::applyKindLook() {
    const KindLook& look = lookOf(Is_Ctype);
    setWindowTitle(look.caption);
    if (Is_Ctype == u"S")
        GB_Lines->setTitle(QStringLiteral("批销单明细"));
    else
        GB_Lines->setTitle(look.lineGroup);
    // The picture is optional: with no name in the table or no file on disk the label keeps no
    // pixmap, and the visibility test below hides it.
    const QString picture = look.picture.isEmpty() ? QString() : core::ProgramFolder() + u'/' + look.picture;
    if (!picture.isEmpty() && QFile::exists(picture))
        Img_Kind->setPixmap(QPixmap(picture));
    Img_Kind->setVisible(!Img_Kind->pixmap().isNull());
    if (Is_Ctype == u"C")
        model_->setRedField(QStringLiteral("book_num"));
    if (Is_Ctype == u"Y")
        Lb_ToDate->setText(QStringLiteral("用书时间"));
    if (Is_Ctype == u"S" || Is_Ctype == u"D") {
        cbx_QryLibNum->setVisible(true);
        cbx_QryLibNum->setChecked(
            core::GetConfigValue(QStringLiteral("UNINUMQRYLIB"), QStringLiteral("0")).trimmed() == u"1");
    }
    // The date starts 60 days ahead, so 1 March proposes 30 April. Opening a saved order replaces
    // it when that order has a date.
    CT_To_Date->setDate(QDate::currentDate().addDays(60));
    Ls_LastCol.clear();
}

void TBookSellForm::FormShow() {
    // For an order opened for change the partner number is taken again from the box, which
    // OpenSavedOrder filled before the window was shown.
    if (Is_OpType == u"update")
        Ii_ClientID = CT_Client_ID->text().trimmed().toInt();
    if (QWidget* w = CT_Client_ID; w->isEnabled())
        w->setFocus();
}

void TBookSellForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears, for instance after being restored or
    // hidden; the flag keeps FormShow to the first one, so the focus does not jump later.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Records where the quantity, price, discount and conversion columns now stand on screen. The
// numbers are visual positions, not model columns: dragging price from place 3 to place 1 makes
// Ii_PriceColPos 1. It has to run again after each move, which connectHandlers arranges through
// sectionMoved.
void TBookSellForm::GetColPos() {
    QHeaderView* header = Grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int field = model_->fieldOfColumn(header->logicalIndex(visual));
        // A column with no dataset field behind it has no name to compare.
        if (field < 0)
            continue;
        const QString name = TQ_BookSInfo.fieldName(field).toLower();
        if (name == u"price")
            Ii_PriceColPos = visual;
        else if (name == u"book_num")
            Ii_BookNumColPos = visual;
        else if (name == u"discount")
            Ii_DiscountColPos = visual;
        else if (name == u"tempnumber")
            Ii_TempNumPos = visual;
        else if (name == u"number_c")
            Ii_ErrorNumPos = visual;
    }
}

// --- partner and money ----------------------------------------------------------------------

void TBookSellForm::SetDiscAndSubS() {
    // Reads the partner by store and number, so both Is_StoreNo and Ii_ClientID must be set first.
    // It overwrites the discount box, and callers that want another discount there must write it
    // afterwards.
    db::Query q = core::MainDb().exec(
        QStringLiteral(
            "select ff_man,cclass,member_no,ibdiscount from wq_client where store_no=:store_no and id=:id"),
        {{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("id"), Ii_ClientID}});
    // With no such partner the discount, class and salesman keep their former values.
    if (!q.next())
        return;
    // A NULL discount empties the box, while a stored 0 shows as "0".
    CT_Discount->setText(q.value(3).isNull() ? QString() : QString::number(q.value(3).toDouble()));
    Is_Cclass = q.value(1).toString().trimmed();
    Is_SaleMan = q.value(0).toString().trimmed();
    // Distributions alone use the sub-store, and it is filled just for a partner classed as a
    // branch; another partner clears it, so the previous branch number does not linger.
    if (Is_Ctype == u"D")
        Is_SubStoreNo = Is_Cclass == u"分店" ? q.value(2).toString().trimmed() : QString();
}

void TBookSellForm::cb_storeListClick() {
    // Only a store the selector lists is taken (see TBookInForm::cb_storeListClick).
    if (cb_storeList->currentIndex() < 0)
        return;
    // The entries start with the store number before a dash, so "002-East" gives "002".
    const QString no = cb_storeList->currentText().section(u'-', 0, 0).trimmed();
    if (!no.isEmpty())
        Is_StoreNo = no;
}

namespace {
// Makes the sign explicit for the setting under which the box holds an offset: "5" becomes "+5",
// while "-5" and "+5" stay as they are, so repeated calls add nothing.
void prefixPartnerOffset(QLineEdit* discount) {
    const QString t = discount->text().trimmed();
    if (!t.startsWith(u'-') && !t.startsWith(u'+'))
        discount->setText(QLatin1Char('+') + t);
}
} // namespace

void TBookSellForm::CT_Client_IDEnter() {
    LookUpClient();
    focusNextChild();
}

// Resolves the typed text within the order's store and keeps the number found in Ii_ClientID, 0 or
// less meaning none. An empty box counts as success, so an order without a partner is not refused
// here.
bool TBookSellForm::LookUpClient() {
    const QString code = CT_Client_ID->text().trimmed();
    // Marks the present text as looked up. ClientAsShown tests this flag, and Qt raises it again
    // as soon as the user types; setText also lowers it, so a number filled in by code is not
    // looked up twice.
    CT_Client_ID->setModified(false);
    Ii_ClientID = core::FindClient(code, CT_Client_Name, QStringLiteral("C"), Is_StoreNo, CT_Discount);
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    // Has to follow SetDiscAndSubS, which may have just put an unsigned discount in the box.
    if (Settings.SellDiscGetInDisc == u"1")
        prefixPartnerOffset(CT_Discount);
    // The debt shown belonged to the former partner; it stays blank until asked for again.
    ST_MoneyNo_Sum->clear();
    return Ii_ClientID > 0 || code.isEmpty();
}

bool TBookSellForm::ClientAsShown() {
    // A number typed over the partner found, without Enter, is looked up as Enter would: no save
    // takes the partner the box no longer names.
    if (!CT_Client_ID->isModified() || LookUpClient())
        return true;
    CT_Client_ID->setFocus();
    return false;
}

// Choosing from the list does what the number box does, but takes the number from the chosen entry
// instead of searching for it.
void TBookSellForm::CT_Client_NameSelect() {
    Ii_ClientID = core::GetComboItemId(CT_Client_Name, CT_Client_ID);
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    if (Settings.SellDiscGetInDisc == u"1")
        prefixPartnerOffset(CT_Discount);
    ST_MoneyNo_Sum->clear();
}

// The debt is worked out on request and not with each partner change; without a partner there is
// nothing to ask for.
void TBookSellForm::Btn_CalMoneyNoSumClick() {
    if (Ii_ClientID <= 0)
        return;
    const double debt = core::GetClientDebt(QStringLiteral("C"), Ii_ClientID, QString(),
                                            Settings.FstOrderCalFlag, Is_StoreNo);
    ST_MoneyNo_Sum->setText(moneyText(debt));
}

SellTotals TBookSellForm::Totals() const {
    return ComputeSellTotals(TQ_BookSInfo, UsesTempNumber());
}

SellTotals TBookSellForm::ShownTotals() const {
    // The tally keeps both sets of sums: index 1 is for the delivered quantity of a converted
    // customer order, index 0 for the ordinary quantity.
    return SellTotalsOf(tally_->sums(UsesTempNumber() ? 1 : 0));
}

void TBookSellForm::updateTotals() {
    // Code that fills a line or walks every line updates once at its end.
    if (amountsBusy_ || batchRunning_)
        return;
    const SellTotals t = ShownTotals();
    ST_RecNum->setText(QString::number(t.agg_recnum));
    ST_BookNum->setText(QString::number(t.agg_booknum));
    ST_MoneyM->setText(moneyText(t.agg_moneym));
    ST_MoneyS->setText(moneyText(t.agg_moneys));
    ST_DiscountSum->setText(moneyText(t.agg_discountsum));
    // The average can be null, and is then shown as blank and not as zero. Otherwise three
    // decimals are printed and one trailing zero is dropped: 0.750 shows "0.75", 0.755 stays, and
    // 0.700 shows "0.70".
    if (t.agg_avediscount.isNull()) {
        ST_AveDiscount->clear();
    } else {
        // "0.00#"
        QString s = QLocale::c().toString(t.agg_avediscount.toDouble(), 'f', 3);
        if (s.endsWith(u'0'))
            s.chop(1);
        ST_AveDiscount->setText(s);
    }
}

// Shows what is still due, and the change when cash has been entered. It counts the lines afresh
// through Totals, so it does not depend on the panel being up to date. Without lines it leaves the
// labels untouched.
void TBookSellForm::SetMoneyNoDisp() {
    if (TQ_BookSInfo.isEmpty())
        return;
    Lb_MoneyNo->setVisible(true);
    ST_MoneyNo->setVisible(true);
    const double fee = Et_OtherFee->text().trimmed().toDouble();
    const double net = Totals().agg_moneys;
    double due = net + fee;
    // A stored order may have been paid in part, so its payment is taken off the new amount.
    // Customer orders are left out of this.
    if (Is_OpType != u"insert" && Is_Ctype != u"Y" && TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty()) {
        // Paid is the stored total less the stored open amount. With goods 100, fee 5 and 30 open,
        // 75 was paid; if the lines now come to 120 and the fee is still 5, 125 - 75 leaves 50
        // due.
        const double paid = TQ_BookSell.asFloat(QStringLiteral("money_s")) +
                            TQ_BookSell.asFloat(QStringLiteral("other_fee")) -
                            TQ_BookSell.asFloat(QStringLiteral("money_no"));
        due -= paid;
    }
    ST_MoneyNo->setText(groupedMoney(due));
    if (!Et_Cash->text().trimmed().isEmpty()) {
        const double cash = Et_Cash->text().trimmed().toDouble();
        // Cash 200 with fee 5 and net 120.50 gives 74.50. Rounding to cents removes the binary
        // remainders of the subtractions before the text is made.
        Et_Change->setText(groupedMoney(std::round(((cash - fee) - net) * 100.0) / 100.0));
    }
}

void TBookSellForm::Et_OtherFeeExit() {
    SetMoneyNoDisp();
}

void TBookSellForm::Et_OtherFeeEnter() {
    // Without cash there is no change to work out, so Enter just moves on to the cash box.
    if (!Et_Cash->text().trimmed().isEmpty())
        SetMoneyNoDisp();
    Et_Cash->setFocus();
}

// Enter in the cash box finishes the order: it shows the change, makes sure the payment mode fits,
// and saves. An empty box does nothing, and a disabled save button stops it after the figures are
// shown.
void TBookSellForm::Et_CashEnter() {
    if (Et_Cash->text().trimmed().isEmpty())
        return;
    SetMoneyNoDisp();
    if (!SaveBtn->isEnabled())
        return;
    const QString mode = CT_Mode->currentText().trimmed();
    // Cash was handed over, so the mode must be cash or cheque. Yes picks cash and No picks
    // cheque; there is no answer that abandons the save. If the list lacks the chosen word, the
    // mode stays as it was.
    if (mode != u"现金" && mode != u"支票") {
        const bool cash = ui::AskYesNo(QStringLiteral("出货方式没有选为现金或支票，改为现金吗？"));
        const int index = CT_Mode->findText(cash ? QStringLiteral("现金") : QStringLiteral("支票"));
        if (index >= 0)
            CT_Mode->setCurrentIndex(index);
    }
    // Goes through the button so that the save runs in the same guarded handler as a mouse click.
    SaveBtn->click();
}

// --- new order, closing ---------------------------------------------------------------------

void TBookSellForm::AddBtnClick() {
    // The question is asked when there are lines to lose; an empty order is replaced at once.
    if (!TQ_BookSInfo.isEmpty() && !ui::AskYesNo(QStringLiteral("确认操作新单吗？")))
        return;
    NewOrder();
}

// Removes the mark that shows a saved order as being edited. It applies to orders opened for
// change while the setting is on, and IB_DelUptLog makes it happen once per opened order; a view
// sets that flag beforehand, so it removes nothing.
void TBookSellForm::clearEditMark() {
    if (!IB_DelUptLog && Is_OpType == u"update" && core::G().USEORDERINUPTSTS.trimmed() == u"1") {
        // Set before the call, so a failure in clearing the log does not lead to a second try on
        // close.
        IB_DelUptLog = true;
        const QString orderNo = TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty()
                                    ? TQ_BookSell.asString(QStringLiteral("order_no"))
                                    : Is_OrderNO;
        core::ClearEditingLog(Is_Ctype, orderNo.trimmed(), QStringLiteral("0"));
    }
}

// Brings the window back to an empty order of the same kind and store, undoing what a view or
// conversion locked or showed.
void TBookSellForm::NewOrder() {
    // The kind's own caption, as the window opened with (批销单, not 销售单); D and K keep theirs.
    if (Is_Ctype == u"S" || Is_Ctype == u"C" || Is_Ctype == u"Y")
        setWindowTitle(lookOf(Is_Ctype).caption + QStringLiteral(" (按保存生成单号)"));
    CT_Client_ID->setFocus();
    ITs_CovQuery.clear();
    SaveBtn->setEnabled(true);
    PrintBtn->setEnabled(false);
    for (QLineEdit* e :
         {CT_Client_ID, CT_Discount, CT_Remark, CT_ISBN, Et_Cash, Et_Change, Et_OtherFee, Et_PackNum})
        e->clear();
    CT_Client_Name->setCurrentIndex(-1);
    Ii_ClientID = 0;
    Is_SubStoreNo.clear();
    Is_ClientOno.clear();
    CT_Mode->setCurrentIndex(CT_Mode->findText(Is_DefModeName));
    BTN_MDel->setEnabled(true);
    BTN_MADD->setEnabled(true);
    Et_BookNum->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{CT_ISBN, Btn_UptAll, Btn_ReSetLib})
        w->setEnabled(true);
    // Undoes the read-only state of a viewed order; the quantity column, locked by a conversion,
    // is released separately below.
    model_->setReadOnly(false);
    openEmptyLines();
    // Must come before Is_OpType becomes insert: clearEditMark acts on update orders, and it still
    // reads the old order number from TQ_BookSell.
    clearEditMark();
    Is_OpType = QStringLiteral("insert");
    model_->setFieldReadOnly(QStringLiteral("book_num"), false);
    ST_LIB->setText(QStringLiteral("0"));
    ST_MoneyNo->setText(QStringLiteral("0.00"));
    ST_MoneyNo_Sum->clear();
    if (Btn_CovOut->isVisible()) {
        Btn_CovOut->setVisible(false);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("tempnumber")), true);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("number_c")), true);
    }
    // Cleared before the totals are refreshed, because UsesTempNumber reads it to choose which
    // quantity is summed.
    Is_Cov_FromCtype.clear();
    updateTotals();
}

void TBookSellForm::CloseBtnClick() {
    close();
}

void TBookSellForm::closeEvent(QCloseEvent* event) {
    // A figure still in a cell's editor is written first; a refused one keeps the window.
    if (!closingConfirmed_ && !ui::CommitOpenEdits(this)) {
        event->ignore();
        return;
    }
    // A window without lines closes without a question. Both refusals leave the event ignored,
    // which keeps the window open.
    if (!closingConfirmed_ && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty() &&
        !ui::AskYesNo(QStringLiteral("确认退出吗？"))) {
        event->ignore();
        return;
    }
    // Later close events skip the cell check and the question, so the operator is asked once.
    closingConfirmed_ = true;
    // The mark belongs to an order that could be saved; a viewed or converted one has the save
    // button disabled.
    if (SaveBtn->isEnabled())
        guard([this] { clearEditMark(); });
    ITs_CovQuery.clear();
    event->accept();
}

// --- saved orders -----------------------------------------------------------------------------

void TBookSellForm::OpenSavedOrder(const QString& orderNo, const QString& opType, const QString& covCaption) {
    // Loads header and lines by the same key, store plus number, so Is_StoreNo must already be the
    // order's store. The rest fills the controls from the header, and the parts for view and
    // convert then adjust what may be edited.
    const QVariantMap key{{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("order_no"), orderNo}};
    // Held false while the order is loaded and its lines are filled, and turned on again before
    // LineScrolled handles the first line.
    Lb_QueryLib = false;
    TQ_BookSell.close();
    TQ_BookSell.setSql(
        QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no"));
    for (auto it = key.begin(); it != key.end(); ++it)
        TQ_BookSell.setParam(it.key(), it.value());
    TQ_BookSell.open();
    TQ_BookSInfo.close();
    // A conversion takes only the lines still to deliver.
    TQ_BookSInfo.setSql(
        SellLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no") +
                     (opType == u"convert" ? QStringLiteral(" and a.book_num>0") : QString())));
    for (auto it = key.begin(); it != key.end(); ++it)
        TQ_BookSInfo.setParam(it.key(), it.value());
    TQ_BookSInfo.open();

    Is_OrderNO = orderNo;
    // A view is kept as update, so other code sees a stored order; what sets it apart is the
    // disabled save button, the read-only lines and the edit flag.
    Is_OpType = opType == u"view" ? QStringLiteral("update") : opType;
    IB_DelUptLog = false;
    Is_ClientOno = TQ_BookSell.asString(QStringLiteral("client_ono")).trimmed();
    Ii_ClientID = TQ_BookSell.asInteger(QStringLiteral("client_id"));
    CT_Client_ID->setText(QString::number(Ii_ClientID));
    const QString name =
        core::MainDb()
            .scalar(QStringLiteral("select name from wq_client where store_no=:store_no and id=:id"),
                    {{QStringLiteral("store_no"), Is_StoreNo}, {QStringLiteral("id"), Ii_ClientID}})
            .toString()
            .trimmed();
    // Matches the number-dash-name form of the list. A partner missing from it is added, since
    // otherwise findText gives -1 and the box would show nobody.
    const QString item = QStringLiteral("%1-%2").arg(Ii_ClientID).arg(name);
    if (CT_Client_Name->findText(item) < 0)
        CT_Client_Name->addItem(item);
    CT_Client_Name->setCurrentIndex(CT_Client_Name->findText(item));
    // Called before the order's discount is written, because it puts the partner's current
    // discount in the same box.
    if (Ii_ClientID > 0)
        SetDiscAndSubS();
    // The order's own discount, not the partner's current one; "0.00#".
    QString discount = QLocale::c().toString(TQ_BookSell.asFloat(QStringLiteral("discount")), 'f', 3);
    if (discount.endsWith(u'0'))
        discount.chop(1);
    CT_Discount->setText(discount);
    // The shipping mode is stored as a dictionary number and has to be turned into its keyword
    // first; the send mode below is stored as text and is searched directly. A value not in the
    // list leaves the box unselected.
    CT_Mode->setCurrentIndex(CT_Mode->findText(core::GetDictKeyWord(
        QStringLiteral("WQ_BOOKOUT"), TQ_BookSell.asInteger(QStringLiteral("mode_id")))));
    CT_Remark->setText(TQ_BookSell.asString(QStringLiteral("remark")).trimmed());
    if (!TQ_BookSell.isNull(QStringLiteral("to_date")))
        CT_To_Date->setDate(TQ_BookSell.asDateTime(QStringLiteral("to_date")).date());
    const double otherFee = TQ_BookSell.asFloat(QStringLiteral("other_fee"));
    // A zero fee is shown as an empty box, which SetMoneyNoDisp reads back as 0.
    Et_OtherFee->setText(otherFee != 0 ? QLocale::c().toString(otherFee, 'f', 2) : QString());
    cb_SendMode->setCurrentIndex(
        cb_SendMode->findText(TQ_BookSell.asString(QStringLiteral("sent_mode")).trimmed()));
    if (TQ_BookSell.hasField(QStringLiteral("salesman")))
        cbx_man->setCurrentIndex(
            cbx_man->findText(TQ_BookSell.asString(QStringLiteral("salesman")).trimmed()));
    Et_PackNum->setText(QString::number(TQ_BookSell.asInteger(QStringLiteral("rate"))));
    if (TQ_BookSell.hasField(QStringLiteral("resp_no")))
        CT_Allot_no->setText(TQ_BookSell.asString(QStringLiteral("resp_no")).trimmed());
    setWindowTitle(lookOf(Is_Ctype).caption + QStringLiteral(" 单号：") + orderNo);

    // A conversion is not saved through this button; it has Btn_CovOut, shown further down.
    SaveBtn->setEnabled(opType == u"update");
    PrintBtn->setEnabled(true);
    if (opType == u"view") {
        // Looking only: nothing can change, and the order carries no edit mark of ours.
        IB_DelUptLog = true;
        model_->setReadOnly(true);
        for (QWidget* w : std::initializer_list<QWidget*>{BTN_MDel, BTN_MADD, CT_ISBN, Et_BookNum, Btn_UptAll,
                                                          Btn_ReSetLib})
            w->setEnabled(false);
    }
    if (opType == u"convert") {
        // Set before updateTotals below: for a Y order it switches the totals to the delivered
        // quantity, for a D order it does not.
        Is_Cov_FromCtype = Is_Ctype;
        Btn_CovOut->setText(covCaption);
        Btn_CovOut->setVisible(true);
        // The outstanding quantity is the reference for a conversion, so it is locked and the
        // operator edits tempnumber instead.
        model_->setFieldReadOnly(QStringLiteral("book_num"), true);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("tempnumber")), false);
        Grid->setColumnHidden(model_->columnOfField(QStringLiteral("number_c")), false);
        // The delivered quantity starts as the whole outstanding quantity of each line; name,
        // ISBN, publisher and price come from the book card, as the order may be old.
        struct Card {
            QVariant name, isbn, publish, price;
        };
        // All cards of the order are fetched in one query and kept by book number, sparing a query
        // per line in the loop below.
        QHash<int, Card> cards;
        db::Query q = core::MainDb().exec(
            QStringLiteral("select b.id,b.name,b.isbn,b.publish,b.price from wq_bookinfo b where "
                           "b.store_no=:s and b.id in (select a.book_id from wq_sellmemo a where "
                           "a.store_no=:store_no and a.order_no=:order_no)"),
            {{QStringLiteral("s"), core::G().Gs_StoreNo},
             {QStringLiteral("store_no"), Is_StoreNo},
             {QStringLiteral("order_no"), orderNo}});
        while (q.next())
            cards.insert(q.value(0).toInt(), {q.value(1), q.value(2), q.value(3), q.value(4)});
        // While this is set updateTotals returns at once, so the panel is not redrawn for each
        // value written; the call after the loop does it once.
        amountsBusy_ = true;
        for (int r = 0; r < TQ_BookSInfo.recordCount(); ++r) {
            TQ_BookSInfo.setCurrentRow(r);
            const auto card = cards.constFind(TQ_BookSInfo.asInteger(QStringLiteral("book_id")));
            // A line whose book has no card keeps the name, ISBN, publisher and price stored with
            // the order.
            if (card != cards.constEnd()) {
                TQ_BookSInfo.setValue(QStringLiteral("book_name"), card->name);
                TQ_BookSInfo.setValue(QStringLiteral("isbn"), card->isbn);
                TQ_BookSInfo.setValue(QStringLiteral("publish"), card->publish);
                TQ_BookSInfo.setValue(QStringLiteral("price"), card->price);
            }
            // A line with 8 still outstanding starts with 8 to deliver, and its amounts are worked
            // out for 8 at the price just set. SetLineAmounts must therefore follow the price.
            const int outstanding = TQ_BookSInfo.asInteger(QStringLiteral("book_num"));
            TQ_BookSInfo.setValue(QStringLiteral("tempnumber"), outstanding);
            SetLineAmounts(TQ_BookSInfo, outstanding);
            TQ_BookSInfo.post();
        }
        amountsBusy_ = false;
        // The loop leaves the last line current; LineScrolled below should describe the first.
        TQ_BookSInfo.first();
    }
    Lb_QueryLib = true;
    updateTotals();
    if (!TQ_BookSInfo.isEmpty())
        LineScrolled();
}

// --- 查帐, clipboard, status hints ----------------------------------------------------------

void TBookSellForm::SetClip() {
    // Copies the figures as the labels show them, so the text agrees with the panel down to the
    // rounding.
    QApplication::clipboard()->setText(QStringLiteral("总码洋:") + ST_MoneyM->text() +
                                       QStringLiteral(" 总实洋:") + ST_MoneyS->text() +
                                       QStringLiteral(" 总数量:") + ST_BookNum->text());
}

void TBookSellForm::setStatusHint(const QString& text) {
    // sendEvent delivers at once, so the event may live on the stack. Qt passes a status tip up
    // the chain of parents, where a main window shows it in its status bar; an empty text clears
    // it.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(this, &tip);
}

// --- keys -----------------------------------------------------------------------------------

bool TBookSellForm::eventFilter(QObject* watched, QEvent* event) {
    // Focus changes are observed here and then passed on, while a key press ends here: true
    // swallows it, false lets the control handle it.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (w == CT_Client_ID)
            setStatusHint(QStringLiteral("可直接任意输入客户编号、名称、名称简拼进行检索"));
        else if (w == CT_ISBN)
            setStatusHint(QStringLiteral("可直接任意输入书号、书名、书名简拼进行检索"));
        else if (w == Grid && TQ_BookSInfo.isOpen() && TQ_BookSInfo.isEmpty())
            QMetaObject::invokeMethod(CT_ISBN, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut) {
        if (w == CT_Client_ID || w == CT_ISBN)
            setStatusHint(QString());
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Stays false unless filterKey completes and says otherwise, so an interrupted handler
        // leaves the key to the control.
        bool handled = false;
        guard([&] { handled = filterKey(w, key->key() | int(key->modifiers()), key->text()); });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

// Decides one key press for one control; true means the control must not see it. Keys that are not
// Enter pass through, apart from Esc, the blocked grid keys and typing into lists.
bool TBookSellForm::filterKey(QWidget* w, int keyAndMods, const QString& text) {
    // Key and modifiers arrive in one number. Stripping the modifiers also lets the keypad's Enter
    // match, as it carries the keypad modifier.
    const int key = keyAndMods & ~int(Qt::KeyboardModifierMask);
    const bool ctrl = keyAndMods & Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape && w != Grid) {
        close();
        return true;
    }
    if (w == Grid) {
        if (key == Qt::Key_Down && TQ_BookSInfo.isOpen() &&
            TQ_BookSInfo.recNo() >= TQ_BookSInfo.recordCount())
            return true; // no empty line below the last
        if (key == Qt::Key_Delete && ctrl)
            return true; // lines go only through &L删除
        if (enter) {
            GridEnter();
            return true;
        }
        if (key == Qt::Key_Escape) { // an open cell editor keeps its own Esc
            close();
            return true;
        }
        return false;
    }
    // The lists take their items from the list only: a typed character does not pick one.
    if (!enter && qobject_cast<QComboBox*>(w) && !text.isEmpty() && text.front().isPrint())
        return true;
    // From here on just Enter is left. Boxes with an action of their own run it; in the others
    // Enter moves to the next control, as Tab would.
    if (!enter)
        return false;
    if (w == CT_Client_ID) {
        CT_Client_IDEnter();
    } else if (w == CT_ISBN) {
        CT_ISBNKeyPress();
    } else if (w == CT_Discount) {
        CT_DiscountEnter();
    } else if (w == Et_OtherFee) {
        Et_OtherFeeEnter();
    } else if (w == Et_Cash) {
        Et_CashEnter();
    } else if (w == Et_BookNum) {
        Et_BookNumEnter();
    } else if (w == CT_Allot_no) {
        CT_ISBN->setFocus();
    } else {
        focusNextChild();
    }
    return true;
}

void TBookSellForm::decideTimeLimit() {
    const core::RunState& g = core::G();
    // A setting of "0" denies the right to everyone, before the operator's own rights are asked.
    // Otherwise the operator needs the named right in the current store.
    Ib_TimeLimt_Right = g.SYS_UPTORDERDAYSEL.trimmed() != u"0" &&
                        core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_INPUT"), false);
}

// Repeats the two decisions of FormCreate that depend on the operator, since the login may change
// while the window is open. Price stays open for customer orders whatever the setting, as it was
// at creation.
void TBookSellForm::OperatorChanged() {
    decideTimeLimit();
    const core::RunState& g = core::G();
    model_->setFieldReadOnly(QStringLiteral("price"),
                             Is_Ctype != u"Y" && g.Gs_OutUpdatePrice.trimmed() != u"1");
}

} // namespace orders
