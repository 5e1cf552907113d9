// The order query's buttons that change or print saved documents: deleting, voiding and
// restoring, statuses and header fields, line upkeep and printing.
#include "stock/BookInFindForm.h"
#include "ui/GuardedConnect.h"

#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/PackLabelOpener.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "orders/Fm_UptOrderDiscount.h"
#include "orders/OrderPrint.h"
#include "printing/FM_PrintOrder.h"
#include "stock/OrderActions.h"
#include "stock/OrderQueryPrint.h"
#include "ui/FormWidgets.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace stock {

// The line grid while the operator types new line numbers: the seq_no column takes input, which
// becomes the row's local value.
class SeqNoEditor : public QIdentityProxyModel {
public:
    // The seq_no column is looked up once, here, so the list must already have its fields when the
    // proxy is made. If the field is missing, the index is negative, no valid cell matches it and
    // no cell gains the editable flag.
    SeqNoEditor(db::ResultList* lines, QObject* parent) : QIdentityProxyModel(parent), lines_(lines) {
        setSourceModel(lines);
        column_ = lines->fieldIndex(QStringLiteral("seq_no"));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The flags of the list stay as they are and only seq_no gains the editable one, so
        // selecting and reading the other columns works as it does without the proxy.
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        return index.column() == column_ ? f | Qt::ItemIsEditable : f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The editor opens on the row's local value. The proxy row serves directly as the list
        // row, because an identity proxy neither sorts nor filters.
        if (role == Qt::EditRole && index.column() == column_)
            return lines_->value(index.row(), column_);
        return QIdentityProxyModel::data(index, role);
    }
    // Takes typed input into the list's local row only; nothing is saved until Btn_UptSeqNoClick
    // runs a second time. Other roles and columns are refused with false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != column_)
            return false;
        bool ok = false;
        // " 12 " is stored as the number 12, while "12a" is stored as that text, which
        // Btn_UptSeqNoClick later quotes in its message.
        const int n = value.toString().trimmed().toInt(&ok);
        // What cannot be a number stays as typed, for the check to name the line.
        lines_->setValue(index.row(), QStringLiteral("seq_no"), ok ? QVariant(n) : value);
        // Emitted by the proxy itself, so that the view redraws the cell with the new value.
        emit dataChanged(index, index);
        return true;
    }

private:
    // Not owned: this is the form's own line list, and it must outlive the proxy.
    db::ResultList* lines_;
    // -1 matches no valid index.
    int column_ = -1;
};

namespace {

// A null value gives an empty string.
QString text(const QVariant& v) {
    return v.toString().trimmed();
}

// True for the kinds that have order lines and are still in force. Line statuses and most header
// fields can be changed for these only.
bool isOrderKind(int kind) {
    return !IsVoucherKind(kind) && !IsVoidedKind(kind);
}

// A refusal derives from DbError, so the handlers need a single catch for both cases: a refusal is
// shown as a plain message, anything else as an error.
void showFailure(const db::DbError& e) {
    if (dynamic_cast<const OrderActionRefused*>(&e))
        ui::ShowMessage(e.text());
    else
        ui::ShowError(e.text());
}

// An order header's new sts_time into its grid row, so that a later action from the same row
// does not take the change for another workstation's.
void takeBackStsTime(db::ResultList& heads, int row, const QVariant& stamped) {
    // A null stamp means there is no new time to take over, and the row keeps the one it was
    // queried with.
    if (!stamped.isNull())
        heads.setValue(row, QStringLiteral("sts_time"), stamped);
}

// Stores the new combo in the form's member and also returns it, so the call can stand inside
// addWidget. The handlers compare the current text with these items, so changing an item's wording
// means changing the comparisons too.
QComboBox* scopeCombo(QWidget* parent, QComboBox*& combo, const char* name, const QStringList& items) {
    ui::NewCombo(parent, combo, name, false);
    combo->addItems(items);
    return combo;
}

} // namespace

// Adds the editing rows to the pages of the query window and connects their buttons. The pages
// must already have a grid layout, and Lbl_Addmesg1 and Lbl_Addmesg2 must exist, as their captions
// are read here.
void TBookInFindForm::buildActionControls(QWidget* page2, QWidget* page3, QWidget* page4) {
    const QStringList scope{QStringLiteral("本单"), QStringLiteral("全部")};
    // page 2: statuses, partner order number, remark, settlement date, invoice number
    auto* g2 = qobject_cast<QGridLayout*>(page2->layout());
    // Counting from the rows already there puts the three new rows below the existing boxes; each
    // takes one grid row across six columns.
    int r = g2->rowCount();
    auto* stsRow = new QHBoxLayout;
    stsRow->addWidget(new QLabel(QStringLiteral("单据状态"), page2));
    stsRow->addWidget(scopeCombo(page2, cb_OrderStsUptType, "cb_OrderStsUptType", scope));
    stsRow->addWidget(ui::NewButton(page2, Btn_SetSts, "Btn_SetSts", QStringLiteral("设置状态"), true));
    stsRow->addSpacing(12);
    stsRow->addWidget(new QLabel(QStringLiteral("明细状态"), page2));
    stsRow->addWidget(scopeCombo(page2, cb_UptType, "cb_UptType",
                                 {QStringLiteral("本单本品"), QStringLiteral("本单全部")}));
    stsRow->addWidget(
        ui::NewButton(page2, Btn_SetMemoSts, "Btn_SetMemoSts", QStringLiteral("设置状态"), true));
    stsRow->addSpacing(12);
    stsRow->addWidget(new QLabel(QStringLiteral("对方单号"), page2));
    stsRow->addWidget(scopeCombo(page2, cb_RespNoUptType, "cb_RespNoUptType", scope));
    stsRow->addWidget(ui::NewButton(page2, Btn_SetRespNo, "Btn_SetRespNo", QStringLiteral("修改"), true));
    stsRow->addStretch();
    g2->addLayout(stsRow, r++, 0, 1, 6);
    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("改备注"), page2));
    remarkRow->addWidget(ui::NewEdit(page2, Et_UptOrderRemark, "Et_UptOrderRemark"), 1);
    remarkRow->addWidget(scopeCombo(page2, cb_RemarkUptType, "cb_RemarkUptType", scope));
    remarkRow->addWidget(
        ui::NewButton(page2, Btn_SetOrderRemark, "Btn_SetOrderRemark", QStringLiteral("修改"), true));
    Lbl_RemarkHint = new QLabel(QStringLiteral("会追加在备注前面，最多4个字"), page2);
    Lbl_RemarkHint->setObjectName(QStringLiteral("Lbl_RemarkHint"));
    // Hidden at first because the scope starts on 本单; cb_RemarkUptTypeChange shows it for 全部.
    Lbl_RemarkHint->hide();
    remarkRow->addWidget(Lbl_RemarkHint);
    remarkRow->addSpacing(12);
    remarkRow->addWidget(new QLabel(QStringLiteral("结算期限"), page2));
    // Starts at today's midnight. The display format shows no time, but the value written to
    // to_date is still a full date and time.
    DT_UptToDate = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), page2);
    DT_UptToDate->setObjectName(QStringLiteral("DT_UptToDate"));
    DT_UptToDate->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    DT_UptToDate->setCalendarPopup(true);
    remarkRow->addWidget(DT_UptToDate);
    remarkRow->addWidget(scopeCombo(page2, cb_ToDateUptType, "cb_ToDateUptType", scope));
    remarkRow->addWidget(
        ui::NewButton(page2, Btn_SetOrderToDate, "Btn_SetOrderToDate", QStringLiteral("修改"), true));
    g2->addLayout(remarkRow, r++, 0, 1, 6);
    auto* payRow = new QHBoxLayout;
    payRow->addWidget(new QLabel(QStringLiteral("收付款单发票号"), page2));
    payRow->addWidget(ui::NewEdit(page2, Et_PayInvoiceNbr, "Et_PayInvoiceNbr"));
    payRow->addWidget(
        ui::NewButton(page2, Btn_UptPayInvoiceNbr, "Btn_UptPayInvoiceNbr", QStringLiteral("修改"), true));
    payRow->addSpacing(12);
    payRow->addWidget(
        ui::NewButton(page2, Btn_SetTransFlag, "Btn_SetTransFlag", QStringLiteral("重置传送状态"), true));
    payRow->addWidget(
        ui::NewButton(page2, Btn_UptOrderDisc, "Btn_UptOrderDisc", QStringLiteral("仅修改单据折扣"), true));
    payRow->addStretch();
    g2->addLayout(payRow, r++, 0, 1, 6);

    // page 3: line numbers and merging
    auto* g3 = qobject_cast<QGridLayout*>(page3->layout());
    auto* seqRow = new QHBoxLayout;
    seqRow->addWidget(scopeCombo(page3, Cb_UptSeqNoType, "Cb_UptSeqNoType",
                                 {QStringLiteral("自动排序"), QStringLiteral("手工修改")}));
    seqRow->addWidget(
        ui::NewButton(page3, Btn_UptSeqNo, "Btn_UptSeqNo", QStringLiteral("修改明细序号"), true));
    seqRow->addWidget(ui::NewButton(page3, Btn_MergeSameBook, "Btn_MergeSameBook",
                                    QStringLiteral("本单合并相同书目"), true));
    seqRow->addStretch();
    g3->addLayout(seqRow, g3->rowCount(), 0, 1, 6);

    // page 4: the three additional-information fields
    auto* g4 = qobject_cast<QGridLayout*>(page4->layout());
    auto* mesgRow = new QHBoxLayout;
    // The addresses of the member pointers are kept, so that the loop can fill in the form's
    // members as it creates the widgets.
    const QList<std::tuple<QComboBox**, const char*, QPushButton**, const char*>> mesg{
        {&cb_AddMesgUptType, "cb_AddMesgUptType", &Btn_SetAddMesg, "Btn_SetAddMesg"},
        {&cb_AddMesgUptType1, "cb_AddMesgUptType1", &Btn_SetAddMesg1, "Btn_SetAddMesg1"},
        {&cb_AddMesgUptType2, "cb_AddMesgUptType2", &Btn_SetAddMesg2, "Btn_SetAddMesg2"}};
    // Two captions are copied from the query labels, so the editing row carries the same wording
    // as the boxes it takes its text from. A later change to those labels does not reach the
    // copies.
    const QStringList mesgCaptions{QStringLiteral("附加信息"), Lbl_Addmesg1->text(), Lbl_Addmesg2->text()};
    for (int i = 0; i < mesg.size(); ++i) {
        const auto& [combo, comboName, button, buttonName] = mesg[i];
        auto* label = new QLabel(mesgCaptions[i], page4);
        label->setObjectName(QStringLiteral("Lbl_UptMesg%1").arg(i));
        mesgRow->addWidget(label);
        mesgRow->addWidget(scopeCombo(page4, *combo, comboName, scope));
        mesgRow->addWidget(ui::NewButton(page4, *button, buttonName, QStringLiteral("修改"), true));
        mesgRow->addSpacing(12);
    }
    mesgRow->addStretch();
    g4->addLayout(mesgRow, g4->rowCount(), 0, 1, 6);

    ui::connectGuarded(Btn_SetSts, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetStsClick);
    ui::connectGuarded(Btn_SetMemoSts, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetMemoStsClick);
    ui::connectGuarded(Btn_SetRespNo, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetRespNoClick);
    ui::connectGuarded(Btn_SetAddMesg, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetAddMesgClick);
    ui::connectGuarded(Btn_SetAddMesg1, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetAddMesg1Click);
    ui::connectGuarded(Btn_SetAddMesg2, &QPushButton::clicked, this, &TBookInFindForm::Btn_SetAddMesg2Click);
    ui::connectGuarded(Btn_SetOrderRemark, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_SetOrderRemarkClick);
    ui::connectGuarded(Btn_SetOrderToDate, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_SetOrderToDateClick);
    ui::connectGuarded(Btn_UptPayInvoiceNbr, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_UptPayInvoiceNbrClick);
    ui::connectGuarded(Btn_SetTransFlag, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_SetTransFlagClick);
    ui::connectGuarded(Btn_UptOrderDisc, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_UptOrderDiscClick);
    ui::connectGuarded(Btn_UptSeqNo, &QPushButton::clicked, this, &TBookInFindForm::Btn_UptSeqNoClick);
    ui::connectGuarded(Btn_MergeSameBook, &QPushButton::clicked, this,
                       &TBookInFindForm::Btn_MergeSameBookClick);
    // Connected after the combo has been filled, so adding its items does not run the handler;
    // Lbl_RemarkHint and Et_UptOrderRemark exist by then.
    ui::connectGuarded(cb_RemarkUptType, &QComboBox::currentIndexChanged, this,
                       &TBookInFindForm::cb_RemarkUptTypeChange);
}

// The buttons of the bottom bar that depend on the kind.
void TBookInFindForm::applyActionButtons() {
    // Has to run whenever the kind changes, since visibility, enabling and a renumbering in
    // progress all depend on it.
    const int kind = Ii_SelOrderType;
    cb_ReCover->setVisible(IsVoidedKind(kind));
    Btn_PrnLabel->setVisible(!IsVoucherKind(kind));
    Btn_UptPayInvoiceNbr->setEnabled(IsVoucherKind(kind));
    Et_PayInvoiceNbr->setEnabled(IsVoucherKind(kind));
    // Another kind leaves renumbering unsaved.
    if (seqEditor_) {
        // The grid gets its real list back before the proxy is deleted, as it may still be showing
        // the proxy. Clearing the pointer matters just as much: while it is set, the next click on
        // Btn_UptSeqNo means save.
        DBGrid2_->setModel(IsVoucherKind(kind) ? &TQ_PayMemo : &TQ_InMemo);
        DBGrid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        delete seqEditor_;
        seqEditor_ = nullptr;
        Btn_UptSeqNo->setText(QStringLiteral("修改明细序号"));
    }
}

// --- deleting, voiding, restoring ------------------------------------------------------------

bool TBookInFindForm::changedSinceQuery(const QString& orderNo, const QString& action) {
    // The query's time is taken once its rows were read: a change logged at that very instant
    // is one the rows do not show.
    db::Query q = core::MainDb().exec(
        QStringLiteral("select op_name,op_date from wq_log where op_type=:t and order_no=:o and op_date>=:d "
                       "order by op_date desc"),
        {{QStringLiteral("t"), core::OpLogType::Modify + OrderFindKindOf(Ii_SelOrderType).caption},
         {QStringLiteral("o"), orderNo},
         {QStringLiteral("d"), Id_QryTime}});
    // The rows come newest first, so reading one is enough: after changes at 10:05 and 10:20 the
    // message names the one at 10:20. A result of true means that the operator has been told and
    // the caller must stop.
    if (!q.next())
        return false;
    ui::ShowMessage(QStringLiteral("注意! ") + orderNo + QStringLiteral(" 此单已由 ") + text(q.value(0)) +
                    QStringLiteral(" 在 ") +
                    q.value(1).toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
                    QStringLiteral(" 做了最新修改,请重新检索再") + action + u'!');
    return true;
}

// The edit mark of another workstation holding the order; true when there is none.
bool TBookInFindForm::passesEditCheck(int kind, const QString& orderNo) {
    // The check is switched on by the value 1 alone; with any other setting, an empty one
    // included, the order passes without a lookup.
    if (core::G().USEORDERINUPTSTS.trimmed() != u"1")
        return true;
    // The mark is found by the kind's caption and the order number; the store is not part of the
    // lookup.
    const QString notice =
        core::GetEditingNotice(core::OpLogType::Editing + OrderFindKindOf(kind).caption, orderNo);
    if (notice.isEmpty())
        return true;
    ui::ShowMessage(notice);
    return false;
}

// Works through rights, date limit and confirmation, then looks for changes made elsewhere, and
// only then deletes. A refusal at any step leaves both the data and the grid as they are.
void TBookInFindForm::DeleteBtnClick() {
    const int kind = Ii_SelOrderType;
    const int row = CurrentRow();
    db::ResultList& heads = Headers();
    if (row < 0 || row >= heads.rowCount())
        return;
    const core::RunState& g = core::G();
    QueriedDocument doc;
    doc.kind = kind;
    doc.storeNo = heads.asString(row, QStringLiteral("store_no")).trimmed();
    doc.orderNo = heads.asString(row, QStringLiteral("order_no")).trimmed();
    // The sts_time as the row knows it goes along with the request. This is why the other actions
    // on this window write their new stamps back into the row.
    doc.stsTime = heads.value(row, QStringLiteral("sts_time"));
    // A transferred order needs this right in addition to the kind's own delete right, which is
    // tested next.
    if (heads.asString(row, QStringLiteral("trans_flag")).trimmed() == u"1" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TRANSORDER_DELE"), true))
        return;
    if (!core::HasRight(g.Gs_StoreNo, DeleteRight(kind), true))
        return;
    // With operator groups switched on, the right to delete the kind is not enough: the order must
    // also come from an operator of the same group.
    if (Is_OperatorGroup == u"1" &&
        !IsSameOperatorGroup(heads.asString(row, QStringLiteral("operator")).trimmed())) {
        ui::ShowMessage(QStringLiteral("你没有权利删除此单!"));
        return;
    }
    // The limit falls away when the setting is 0 or the operator holds TIMELIMT_MODI. The
    // comparison is strict: with a limit of 10 March 00:00, an order dated 9 March 23:59 is
    // refused and one dated exactly 10 March 00:00 passes.
    if (g.SYS_UPTORDERDAYSEL.trimmed() != u"0" &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("TIMELIMT_MODI"), false) &&
        heads.value(row, QStringLiteral("order_date")).toDateTime() < g.Gd_UptOrderDate) {
        ui::ShowMessage(QStringLiteral("此单日期不在可允许删改日期范围内!"));
        return;
    }
    // Asked before the edit mark and the log are read, so a change made while the question stood
    // open is still noticed.
    if (!ui::AskYesNo(QStringLiteral("真的要删除这张单据吗？"), QStringLiteral("提示")))
        return;
    const bool voucher = IsVoucherKind(kind);
    // Both checks search by order number without a store, and they are made only for orders of the
    // current store. Vouchers and other stores' orders go on without them.
    if (!voucher && doc.storeNo == g.Gs_StoreNo) {
        if (!passesEditCheck(kind, doc.orderNo) || changedSinceQuery(doc.orderNo, QStringLiteral("删除")))
            return;
    }
    // For these kinds a cflag of 3 marks a document generated from another one. It is not deleted
    // here; the message sends the operator to the payment mode of the source document.
    if (QList<int>{2, 4, 11, 12}.contains(kind) &&
        heads.asString(row, QStringLiteral("cflag")).trimmed() == u"3") {
        ui::ShowMessage(QStringLiteral("此单为自动生成,请删除或修改对应单据的支付方式为[挂帐]即可."));
        return;
    }
    try {
        if (voucher) {
            DeleteVoucher(doc);
        } else {
            DeleteOptions o;
            // A tick left in a disabled box does not count, so both states are tested.
            o.keepStock = cbx_UnDoLib->isEnabled() && cbx_UnDoLib->isChecked();
            o.clearData = Is_ClearOrderData.trimmed() == u"1";
            // Chooses the store used for costing. If an order of store 002 is deleted while
            // working in store 001, the setting 0, which is also the default, gives 001 and any
            // other value gives 002.
            o.costingStoreNo =
                core::GetConfigValue(QStringLiteral("CAL_MONEYPFUSESTORENO"), QStringLiteral("0"))
                            .trimmed() == u"0"
                    ? g.Gs_StoreNo
                    : doc.storeNo;
            o.useMemberPrepay = g.SALEUSEPREMONEY.trimmed() == u"1";
            DeleteOrder(doc, o);
        }
    } catch (const db::DbError& e) {
        // The row stays in the grid after a failure, so the operator can try again or query anew.
        showFailure(e);
        return;
    }
    // Reached only after a successful deletion.
    BitBtn2Click();
}

// Brings a voided order back. The right needed is that of the type the order had before it was
// voided, so it is read from the row and not from the kind selected.
void TBookInFindForm::cb_ReCoverClick() {
    const int kind = Ii_SelOrderType;
    const int row = CurrentRow();
    if (!IsVoidedKind(kind) || row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    // On a voided order cflag holds the earlier type.
    const QString oldType = TQ_BookInFind.asString(row, QStringLiteral("cflag")).trimmed();
    const QString right = RestoreRight(oldType);
    // An empty right means that this type has no restore right, and the action ends there without
    // a rights test.
    if (right.isEmpty() || !core::HasRight(core::G().Gs_StoreNo, right, true))
        return;
    QueriedDocument doc;
    doc.kind = kind;
    doc.storeNo = TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed();
    doc.orderNo = TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed();
    doc.stsTime = TQ_BookInFind.value(row, QStringLiteral("sts_time"));
    try {
        // The message appears only when the result converts to true; a refusal or database error
        // arrives as an exception instead.
        if (const RestoreResult restored = RestoreOrder(doc))
            ui::ShowMessage(RestoredText(restored));
    } catch (const db::DbError& e) {
        showFailure(e);
    }
}

// --- statuses and header fields --------------------------------------------------------------

void TBookInFindForm::Btn_SetStsClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoidedKind(kind))
        return;
    db::ResultList& heads = Headers();
    const int row = CurrentRow();
    if (row < 0 || row >= heads.rowCount())
        return;
    // A negative key covers both an empty choice and a text that is not in the dictionary.
    const int key = core::GetComboDictKeyId(cb_OrderSts, QStringLiteral("WQ_BOOKIN_STS"));
    if (key < 0) {
        ui::ShowMessage(QStringLiteral("没选或选择状态不对"));
        return;
    }
    const QString status = QString::number(key);
    const bool all = cb_OrderStsUptType->currentText() == u"全部";
    // The loop below runs to rowCount, so the complete result has to be loaded first for 全部 to
    // mean the whole query.
    if (all)
        heads.loadAll();
    // Asked once for the whole run. Without this right an order with status 8 keeps it; the answer
    // also goes to SetHeaderStatus, because the row shows only the status known to this window.
    const bool mayChangeAudited =
        core::HasRight(core::G().Gs_StoreNo, QStringLiteral("CHECKEDORDER_MODI"), false);
    const QString table = OrderFindKindOf(kind).table;
    // One loop serves both scopes. With five rows and row 3 current, 全部 handles rows 0 to 4, while
    // 本单 starts at 3 and leaves by the break at the end.
    for (int r = all ? 0 : row; r < heads.rowCount(); ++r) {
        // Moves the grid to the order being handled, so that a message or question visibly belongs
        // to it. The column is kept, with 0 in place of the -1 of a grid without a current cell.
        DBGrid1()->setCurrentIndex(heads.index(r, std::max(0, DBGrid1()->currentIndex().column())));
        // Setting 8 on an order that already has 8 is let through. Stopping here ends the run, but
        // orders handled before this one keep their new status.
        if (!mayChangeAudited && heads.asString(r, QStringLiteral("sts")).trimmed() == u"8" &&
            status != u"8") {
            ui::ShowMessage(QStringLiteral("已核状态不能再修改状态或没有修改权限!"));
            break;
        }
        // Asked for each order even under 全部, and a No ends the whole run instead of skipping one
        // order.
        if (status == u"8" && !ui::AskYesNo(QStringLiteral("确认设为已核状态吗？,设为已核单据将不再能修改!"),
                                            QStringLiteral("提示")))
            break;
        try {
            // The row is updated only after the write has succeeded, with the time returned by it,
            // so grid and database agree up to the order that failed.
            const QDateTime stamped = SetHeaderStatus(
                table, heads.asString(r, QStringLiteral("store_no")).trimmed(),
                heads.asString(r, QStringLiteral("order_no")).trimmed(), status, mayChangeAudited);
            heads.setValue(r, QStringLiteral("sts"), status);
            heads.setValue(r, QStringLiteral("sts_time"), stamped);
            // Not every header list has this column, so its presence is tested first.
            if (heads.fieldIndex(QStringLiteral("last_uptname")) >= 0)
                heads.setValue(r, QStringLiteral("last_uptname"), core::G().Gs_Operator);
        } catch (const db::DbError& e) {
            showFailure(e);
            break;
        }
        if (!all)
            break;
    }
}

// Sets the status of one line or of all lines of the current order. Vouchers and voided orders
// have no part in this and are left alone.
void TBookInFindForm::Btn_SetMemoStsClick() {
    const int kind = Ii_SelOrderType;
    const int key = core::GetComboDictKeyId(cb_BookMemoSts, QStringLiteral("WQ_BOOKINFO_STS"));
    if (key < 0) {
        ui::ShowMessage(QStringLiteral("没选或选择状态不对"));
        return;
    }
    if (!isOrderKind(kind))
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    const QString ctype = TQ_BookInFind.asString(row, QStringLiteral("ctype")).trimmed();
    // Setting lines of types Y and D to status 0 takes a right of its own.
    if (key == 0 && (ctype == u"Y" || ctype == u"D") &&
        !core::HasRight(core::G().Gs_StoreNo, QStringLiteral("ORDERMMSTSNORM_MODI"), true))
        return;
    // -1 stands for all lines of the order and is replaced only when 本单本品 is chosen.
    int seq = -1;
    if (cb_UptType->currentText() == u"本单本品") {
        const QModelIndex line = DBGrid2()->currentIndex();
        if (!line.isValid() || line.row() >= TQ_InMemo.rowCount())
            return;
        // The old number identifies the saved line. While a renumbering is open, seq_no may hold a
        // number that is not in the database yet.
        seq = TQ_InMemo.value(line.row(), QStringLiteral("seq_no_old")).toInt();
    }
    try {
        // Changing lines also stamps the order's header, and the new time has to reach the header
        // row.
        takeBackStsTime(TQ_BookInFind, row,
                        SetLineStatus(OrderFindKindOf(kind).memoTable,
                                      TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed(),
                                      TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed(), seq,
                                      QString::number(key)));
    } catch (const db::DbError& e) {
        showFailure(e);
    }
}

// Writes the text of the query box Et_RespNO into the current document or all documents found. An
// empty box is passed on as an empty value.
void TBookInFindForm::Btn_SetRespNoClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoidedKind(kind))
        return;
    // The listed kinds belong to the paying side and the others to the receiving side, each with
    // its own right.
    const QString right = QList<int>{0, 1, 2, 6, 9, 11, 16}.contains(kind)
                              ? QStringLiteral("PAYMONEY_MODI")
                              : QStringLiteral("RECEIVEMONEY_MODI");
    if (!core::HasRight(core::G().Gs_StoreNo, right, true))
        return;
    db::ResultList& heads = Headers();
    const int row = CurrentRow();
    if (row < 0 || row >= heads.rowCount())
        return;
    // The same button serves both sorts of document: vouchers keep the number in invoice_nbr,
    // orders in resp_no.
    const QString field = IsVoucherKind(kind) ? QStringLiteral("invoice_nbr") : QStringLiteral("resp_no");
    const bool all = cb_RespNoUptType->currentText() == u"全部";
    if (all)
        heads.loadAll();
    const QString value = Et_RespNO->text().trimmed();
    for (int r = all ? 0 : row; r < heads.rowCount(); ++r) {
        try {
            const HeaderFieldWrite w = UpdateHeaderField(
                OrderFindKindOf(kind).table, heads.asString(r, QStringLiteral("store_no")).trimmed(),
                heads.asString(r, QStringLiteral("order_no")).trimmed(), field, value, false);
            // The grid shows the value that the write returned, not the text as typed. After a
            // failure the earlier rows stay changed and the rest are not tried.
            heads.setValue(r, field, w.value);
            takeBackStsTime(heads, r, w.stsTime);
        } catch (const db::DbError& e) {
            showFailure(e);
            break;
        }
        if (!all)
            break;
    }
}

// The one path for the header edits of pages 2 and 4. FieldCode selects column, right and scope
// box together: 0, 1 and 2 are the additional texts, 3 the remark, 4 the invoice number and 5 the
// settlement date. A code that does not fit the kind, such as 4 on a sales order, leaves the
// column empty and nothing is written.
void TBookInFindForm::UpdateOrderHeaderField(const QString& FieldCode, const QString& Value) {
    const int kind = Ii_SelOrderType;
    const bool voucher = QList<int>{2, 4, 16, 17}.contains(kind);
    const bool order = isOrderKind(kind);
    QString field, right;
    QComboBox* scope = nullptr;
    if (order && FieldCode == u"0") {
        field = QStringLiteral("add_mesg"), right = QStringLiteral("ORDERADDMESG_MODI"),
        scope = cb_AddMesgUptType;
    } else if (order && FieldCode == u"1") {
        field = QStringLiteral("add_mesg1"), right = QStringLiteral("ORDERADDMESG1_MODI"),
        scope = cb_AddMesgUptType1;
    } else if (order && FieldCode == u"2") {
        field = QStringLiteral("add_mesg2"), right = QStringLiteral("ORDERADDMESG2_MODI"),
        scope = cb_AddMesgUptType2;
    } else if ((order || voucher) && FieldCode == u"3") {
        field = QStringLiteral("remark"), right = QStringLiteral("ORDERADDMESG_MODI"),
        scope = cb_RemarkUptType;
    } else if (order && FieldCode == u"5") {
        field = QStringLiteral("to_date"), right = QStringLiteral("ORDERADDMESG_MODI"),
        scope = cb_ToDateUptType;
    } else if (voucher && FieldCode == u"4") {
        // The invoice number of a voucher is the paying or receiving side's, as 修改 on page 2.
        field = QStringLiteral("invoice_nbr");
        // Of the four voucher kinds, 2 and 16 need the paying right, 4 and 17 the receiving right.
        right =
            kind == 2 || kind == 16 ? QStringLiteral("PAYMONEY_MODI") : QStringLiteral("RECEIVEMONEY_MODI");
    }
    // A field the kind does not have fails the rights test, as no operator holds this right.
    if (!core::HasRight(core::G().Gs_StoreNo, right.isEmpty() ? QStringLiteral("ORDERCANCEL_MODI") : right,
                        true) ||
        field.isEmpty())
        return;
    // The invoice number has no scope box, so the pointer is null for it and only the current row
    // is changed.
    const bool all = scope && scope->currentText() == u"全部";
    db::ResultList& heads = Headers();
    const int row = CurrentRow();
    if (row < 0 || row >= heads.rowCount())
        return;
    if (all)
        heads.loadAll();
    // Over the whole list a remark is put in front of what each document already has; for a single
    // document it replaces the old remark.
    const bool prepend = field == u"remark" && all;
    // The date is taken straight from the picker, so it travels as a date and not as text. The
    // Value argument is not used for this column.
    const QVariant value = field == u"to_date" ? QVariant(DT_UptToDate->dateTime()) : QVariant(Value);
    for (int r = all ? 0 : row; r < heads.rowCount(); ++r) {
        try {
            const HeaderFieldWrite w = stock::UpdateHeaderField(
                OrderFindKindOf(kind).table, heads.asString(r, QStringLiteral("store_no")).trimmed(),
                heads.asString(r, QStringLiteral("order_no")).trimmed(), field, value, prepend);
            // A header list without the column is not touched; the database has the new value all
            // the same. For a remark put in front, the returned value is the combined text.
            if (heads.fieldIndex(field) >= 0)
                heads.setValue(r, field, w.value);
            takeBackStsTime(heads, r, w.stsTime);
        } catch (const db::DbError& e) {
            showFailure(e);
            break;
        }
        if (!all)
            break;
    }
}

// The number passed by this and the following handlers is the FieldCode of UpdateOrderHeaderField,
// which does the rights test, so none is made here.
void TBookInFindForm::Btn_SetAddMesgClick() {
    UpdateOrderHeaderField(QStringLiteral("0"), Et_AddMesg->text().trimmed());
}
void TBookInFindForm::Btn_SetAddMesg1Click() {
    UpdateOrderHeaderField(QStringLiteral("1"), cb_Addmesg1->currentText().trimmed());
}
void TBookInFindForm::Btn_SetAddMesg2Click() {
    UpdateOrderHeaderField(QStringLiteral("2"), cb_Addmesg2->currentText().trimmed());
}
void TBookInFindForm::Btn_SetOrderRemarkClick() {
    UpdateOrderHeaderField(QStringLiteral("3"), Et_UptOrderRemark->text().trimmed());
}
void TBookInFindForm::Btn_SetOrderToDateClick() {
    UpdateOrderHeaderField(QStringLiteral("5"),
                           DT_UptToDate->dateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}
void TBookInFindForm::Btn_UptPayInvoiceNbrClick() {
    UpdateOrderHeaderField(QStringLiteral("4"), Et_PayInvoiceNbr->text().trimmed());
}

// Switches the remark box between replacing one remark and prefixing many.
void TBookInFindForm::cb_RemarkUptTypeChange() {
    const bool all = cb_RemarkUptType->currentText() == u"全部";
    Lbl_RemarkHint->setVisible(all);
    if (all) {
        // Reducing the length cuts a longer text, so "请尽快发货" would leave "请尽快发" in the box.
        // Clearing it keeps such a remainder from being put in front of all the remarks.
        Et_UptOrderRemark->setMaxLength(4);
        Et_UptOrderRemark->clear();
    } else {
        // 32767 is the normal limit of a line edit, so this lifts the restriction again.
        Et_UptOrderRemark->setMaxLength(32767);
    }
}

// Resets the current document only; there is no scope box for this action.
void TBookInFindForm::Btn_SetTransFlagClick() {
    if (!ui::AskYesNo(QStringLiteral("确认重置此单传送状态为未传吗？"), QStringLiteral("提示")))
        return;
    db::ResultList& heads = Headers();
    const int row = CurrentRow();
    if (row < 0 || row >= heads.rowCount())
        return;
    try {
        takeBackStsTime(heads, row,
                        ResetTransferFlag(OrderFindKindOf(Ii_SelOrderType).table,
                                          heads.asString(row, QStringLiteral("store_no")).trimmed(),
                                          heads.asString(row, QStringLiteral("order_no")).trimmed()));
        // Set only after the write has succeeded. DeleteBtnClick reads this value from the row, so
        // deleting the order from here no longer asks for the right that transferred orders need.
        heads.setValue(row, QStringLiteral("trans_flag"), QStringLiteral("0"));
    } catch (const db::DbError& e) {
        showFailure(e);
    }
}

// --- lines -----------------------------------------------------------------------------------

void TBookInFindForm::Btn_UptSeqNoClick() {
    // Works in two clicks, told apart by seqEditor_: the first numbers the lines or opens them for
    // typing, the second checks and saves. The tests up to the edit mark run on both clicks, so an
    // order taken up by another workstation in between is not saved.
    const int kind = Ii_SelOrderType;
    if (IsVoucherKind(kind))
        return;
    if (!core::HasRight(core::G().Gs_StoreNo, OrderFindModifyRight(kind), true))
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    const QString store = TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed();
    const QString orderNo = TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed();
    if (!passesEditCheck(kind, orderNo))
        return;
    // All lines have to be in memory, because numbering and checking cover the whole order and not
    // just the rows shown so far.
    TQ_InMemo.loadAll();
    if (!seqEditor_) {
        if (Cb_UptSeqNoType->currentText() == u"手工修改") {
            seqEditor_ = new SeqNoEditor(&TQ_InMemo, this);
            DBGrid2_->setModel(seqEditor_);
            // The grid is otherwise read-only; these triggers let the operator start typing a
            // number directly on a cell.
            DBGrid2_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
        } else {
            // Numbers the lines from 1 in the order of the list: 3, 7, 9 become 1, 2, 3. The old
            // numbers stay in seq_no_old, where the save finds them.
            for (int r = 0; r < TQ_InMemo.rowCount(); ++r)
                TQ_InMemo.setValue(r, QStringLiteral("seq_no"), r + 1);
            seqEditor_ = new SeqNoEditor(&TQ_InMemo, this); // marks the waiting state only
        }
        // The caption tells the operator that a second click is due; until then the database still
        // has the old numbers.
        Btn_UptSeqNo->setText(QStringLiteral("保存序号"));
        return;
    }
    // Each pair holds the new number first and the old one second, for unchanged lines too.
    QList<SeqPair> pairs;
    QString bad;
    // Stops at the first entry that is not a number, so the operator gets one message at a time.
    for (int r = 0; r < TQ_InMemo.rowCount() && bad.isEmpty(); ++r) {
        bool ok = false;
        const int n = TQ_InMemo.value(r, QStringLiteral("seq_no")).toString().trimmed().toInt(&ok);
        const int old = TQ_InMemo.value(r, QStringLiteral("seq_no_old")).toInt();
        if (!ok)
            bad = QStringLiteral("原序号 %1 的新序号“%2”不是数字!")
                      .arg(old)
                      .arg(TQ_InMemo.value(r, QStringLiteral("seq_no")).toString());
        // The 0 is only a filler for an unreadable entry. In that case bad is set, and the pairs
        // are neither checked nor saved.
        pairs.append({ok ? n : 0, old});
    }
    // Checks the numbers as a set, which makes sense only once all of them have been read. An
    // empty text means no objection.
    if (bad.isEmpty())
        bad = CheckNewLineNumbers(pairs);
    if (!bad.isEmpty()) {
        ui::ShowMessage(bad);
        return; // the numbers stay open for correction
    }
    try {
        // The old numbers tell which saved line gets which new number, so they must still be those
        // of the database.
        takeBackStsTime(TQ_BookInFind, row,
                        RenumberLines(OrderFindKindOf(kind).memoTable, store, orderNo, pairs));
    } catch (const db::DbError& e) {
        // The editor stays open after a failure: the typed numbers are kept and the next click
        // tries to save again.
        showFailure(e);
        return;
    }
    // The grid leaves the proxy before the proxy is deleted, and the cleared pointer makes the
    // next click a first click again.
    DBGrid2_->setModel(&TQ_InMemo);
    DBGrid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    delete seqEditor_;
    seqEditor_ = nullptr;
    Btn_UptSeqNo->setText(QStringLiteral("修改明细序号"));
    // Read again so that seq_no_old matches the saved numbers; with the former ones, a later line
    // status or renumbering would address the wrong lines.
    reloadLines();
}

// Joins the lines of the current order that have the same book. The lists on screen are not read
// again, so the closing message asks for a new query.
void TBookInFindForm::Btn_MergeSameBookClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoucherKind(kind))
        return;
    if (!core::HasRight(core::G().Gs_StoreNo, OrderFindModifyRight(kind), true))
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    const QString orderNo = TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed();
    if (!passesEditCheck(kind, orderNo))
        return;
    try {
        // Starts out null, so if the merge hands back no time, the row's sts_time is left alone.
        QVariant stamped;
        MergeSameBooks(OrderFindKindOf(kind).table, OrderFindKindOf(kind).memoTable,
                       TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed(), orderNo, &stamped);
        takeBackStsTime(TQ_BookInFind, row, stamped);
    } catch (const db::DbError& e) {
        showFailure(e);
        return;
    }
    ui::ShowMessage(
        QStringLiteral("注意，已经合并完毕，请重新查询。如果需要重新生成明细序号，点下面[修改明细序号]按钮，"
                       "再点[保存序号]即可"));
}

// Opens the discount dialog for the current order. It needs the order number and type only, since
// it loads the order itself.
void TBookInFindForm::Btn_UptOrderDiscClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoucherKind(kind))
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    // The dialog loads the order of that number in the current store.
    if (TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed() != core::G().Gs_StoreNo) {
        // The message gives the way round for a branch order: delete it completely at head office,
        // reset its transfer state in the branch and send it again.
        ui::ShowMessage(
            QStringLiteral("暂不允许修改分店单据,可在总店删除此单(注意要彻底删除,即若转为废单也须删除),"
                           "在分店设置此单为未传(单据查询窗口页面2有重置传送状态按钮),重传即可"));
        return;
    }
    const QString ctype = TQ_BookInFind.asString(row, QStringLiteral("ctype")).trimmed();
    const QString orderNo = TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed();
    orders::TFm_UptOrderDiscount* w = nullptr;
    try {
        // A voided order is named by its old type, which the dialog refuses with its message.
        w = orders::TFm_UptOrderDiscount::OpenForOrder(
            this, IsVoidedKind(kind) ? TQ_BookInFind.asString(row, QStringLiteral("cflag")).trimmed() : ctype,
            orderNo);
    } catch (const db::DbError& e) {
        showFailure(e);
        return;
    }
    // Without a window there is nothing to show; the operator has had any message from the dialog
    // by then.
    if (!w)
        return;
    w->Label_OrderType->setText(OrderFindKindOf(kind).caption + QStringLiteral("单号"));
    // The dialog is not modal: show returns at once and the window deletes itself on closing, so
    // the pointer is not kept.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

// --- printing --------------------------------------------------------------------------------

QStringList TBookInFindForm::SingleDocumentItems(int row) const {
    // Gathers the header row, the print settings and the extras that some kinds need, and leaves
    // the wording to DocumentHeaderLines.
    const int kind = Ii_SelOrderType;
    const db::ResultList& heads = IsVoucherKind(kind) ? TQ_Pay : TQ_BookInFind;
    // Keys are lower-cased so that lookups such as mode_id work however the database spells the
    // column. If two columns have the same name, the later one wins.
    QVariantMap header;
    for (int f = 0; f < heads.fieldCount(); ++f)
        header.insert(heads.shape().fieldName(f).toLower(), heads.value(row, f));
    DocumentPrintContext ctx;
    ctx.now = QDateTime::currentDateTime();
    const core::RunState& g = core::G();
    ctx.printMoneyNo = g.PRNORDERMONEYNO.trimmed() == u"1";
    ctx.printAvgDiscount = g.PRNORDERAVGDISC.trimmed() == u"1";
    // A setting of 0 or less means 80 characters; a setting of 50 is used as it is.
    ctx.remarkMax = g.PRN_ORDERREMARKMAX > 0 ? g.PRN_ORDERREMARKMAX : 80;
    // Header lists without a mode_id column get an empty payment text.
    ctx.payMode = heads.fieldIndex(QStringLiteral("mode_id")) >= 0
                      ? modeWords_.value(header.value(QStringLiteral("mode_id")).toInt())
                      : QString();
    // For this kind the warehouses of the order's own store are listed, not those of the current
    // store. An id 1 named 总仓 becomes "1:总仓 ", with the blank separating it from the next.
    if (kind == 9) {
        db::Query q = core::MainDb().exec(
            QStringLiteral("select id,lib_name from wq_lib_info where store_no=:s order by id"),
            {{QStringLiteral("s"), header.value(QStringLiteral("store_no")).toString().trimmed()}});
        while (q.next())
            ctx.warehouses << q.value(0).toString().trimmed() + u':' + q.value(1).toString().trimmed() + u' ';
    }
    // The company record is used only if the data module exists and its table is open with at
    // least one row; otherwise these two entries keep their initial values.
    if (kind == 6 && core::WQdata && core::WQdata->TQ_Corp.isOpen() && !core::WQdata->TQ_Corp.isEmpty()) {
        ctx.corpSalesman = core::WQdata->TQ_Corp.asString(QStringLiteral("salesman")).trimmed();
        ctx.corpPhone = core::WQdata->TQ_Corp.asString(QStringLiteral("dg_no")).trimmed();
    }
    return DocumentHeaderLines(kind, header, ctx);
}

// The amounts are read from the labels on the window, so the caller must see to it that the totals
// have arrived; BitBtn3Click waits for them first.
QStringList TBookInFindForm::ListItems() const {
    const int kind = Ii_SelOrderType;
    ListPrintContext ctx;
    ctx.fromTicked = FromDateCheck->isChecked();
    ctx.toTicked = ToDateCheck->isChecked();
    ctx.from = DateTimePicker1->date();
    ctx.to = DateTimePicker2->date();
    ctx.now = QDateTime::currentDateTime();
    ctx.moneyM = ST_MoneyM->text();
    ctx.moneyS = ST_MoneyS->text();
    ctx.moneyNo = ST_MoneyNo->text();
    ctx.bookSum = ST_BookSum->text();
    // Cost and profit are printed only if the box is ticked, profit calculation is switched on and
    // the kind is 3, 5 or 8.
    ctx.withProfit = cbx_PrnMoneyPf->isChecked() && core::G().PROFIT_CAL.trimmed() != u"0" &&
                     (kind == 3 || kind == 5 || kind == 8);
    ctx.saleCost = ST_SaleCost->text();
    ctx.moneyPf = ST_MoneyPf->text();
    return ListHeaderLines(kind, ctx);
}

// Checks that there is a document to print and that it is not voided; printDocument makes the
// remaining checks.
void TBookInFindForm::Btn_PrnSingleClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoidedKind(kind)) {
        ui::ShowMessage(QStringLiteral("废单恢复了才能打印"));
        return;
    }
    db::ResultList& heads = Headers();
    const int row = CurrentRow();
    if (row < 0 || row >= heads.rowCount()) {
        ui::ShowMessage(QStringLiteral("请选择记录"));
        return;
    }
    printDocument(row);
}

// Returns true once the document has been handed to printing, false when it was held back with a
// message. The row must be valid and should be the current one: the header is read from it, while
// Lines() takes no row.
bool TBookInFindForm::printDocument(int row) {
    const int kind = Ii_SelOrderType;
    const bool voucher = IsVoucherKind(kind);
    db::ResultList& heads = Headers();
    const core::RunState& g = core::G();
    const QString store = heads.asString(row, QStringLiteral("store_no")).trimmed();
    const QString orderNo = heads.asString(row, QStringLiteral("order_no")).trimmed();
    const QString ctype = heads.asString(row, QStringLiteral("ctype")).trimmed();
    // Stops a printout of outdated figures. As with deleting, the log is searched by number only,
    // and so just for orders of the current store.
    if (!voucher && store == g.Gs_StoreNo && changedSinceQuery(orderNo, QStringLiteral("打印")))
        return false;
    // Kind 8 is exempt from this setting and prints under any print type.
    if (!orders::PrintTypePrintsOrders() && kind != 8) {
        ui::ShowMessage(
            QStringLiteral("打印类型为“标准单”，单据不在此窗口打印；请在系统设置的“打印类型”中选择"
                           "“自定义单”或“分类打印”。"));
        return false;
    }
    db::ResultList& lines = Lines();
    // Without this a long order might be printed with only the lines loaded so far.
    lines.loadAll();
    db::Dataset rows;
    std::vector<int> all(size_t(lines.rowCount()));
    for (int r = 0; r < lines.rowCount(); ++r)
        all[size_t(r)] = r;
    // The index list is simply 0, 1, 2 and so on, so the copy has all lines in their present
    // order, apart from the list behind the grid.
    lines.copyRows(rows, all);
    orders::OrderPrintJob job;
    job.formOption = SinglePrintType(kind);
    job.tableName = OrderFindKindOf(kind).table;
    job.storeNo = store;
    job.orderNo = orderNo;
    job.kind = ctype;
    job.operatorName = heads.asString(row, QStringLiteral("operator")).trimmed();
    // Kinds 2 and 11 are left without a partner class even when the column exists.
    if (!(kind == 2 || kind == 11) && heads.fieldIndex(QStringLiteral("cclass")) >= 0)
        job.clientClass = heads.asString(row, QStringLiteral("cclass")).trimmed();
    if (QList<int>{3, 5, 7, 8, 10, 15}.contains(kind) && heads.fieldIndex(QStringLiteral("ff_man")) >= 0)
        job.salesman = heads.asString(row, QStringLiteral("ff_man")).trimmed();
    if (kind == 8)
        job.memberNo = heads.asString(row, QStringLiteral("client_ono")).trimmed();
    // Only a pointer is handed over, so the copy has to live until PrintSavedOrder has returned.
    job.lines = &rows;
    job.title = core::GetConfigValue(SingleTitleKey(kind, ctype), SingleTitleDefault(kind));
    job.items = SingleDocumentItems(row);
    orders::PrintSavedOrder(this, job);
    return true;
}

// Prints the list of documents found, as opposed to the single document of Btn_PrnSingleClick.
void TBookInFindForm::BitBtn3Click() {
    const int kind = Ii_SelOrderType;
    db::ResultList& heads = Headers();
    if (CurrentRow() < 0 || heads.rowCount() == 0) {
        ui::ShowMessage(IsVoucherKind(kind) ? QStringLiteral("请选择记录") : QStringLiteral("请检索记录"));
        return;
    }
    core::RunState& g = core::G();
    const QString type = ListPrintType(kind);
    // Puts a condition into the shared run state that leaves the profit and cost columns out of
    // the printed fields. It is set before the print window is created.
    if (!(g.PROFIT_CAL.trimmed() != u"0" && (kind == 3 || kind == 5 || kind == 8)))
        g.Gs_PrnAddQuery = QStringLiteral(" and field_name<>'money_pf' and field_name<>'sale_cost'");
    // The printout covers the whole query, not just the rows scrolled into view.
    heads.loadAll();
    db::Dataset rows;
    std::vector<int> all(size_t(heads.rowCount()));
    for (int r = 0; r < heads.rowCount(); ++r)
        all[size_t(r)] = r;
    heads.copyRows(rows, all);
    // The window is a child of this form and runs its own event loop, so it could be destroyed
    // along with the form meanwhile. The guarded pointer is then null, and the delete below does
    // nothing.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(type, this);
    prn->SetIsCtype(QString::number(kind));
    // Points to the local copy, which stays valid because exec returns only when the window is
    // closed.
    prn->TQ_Print = &rows;
    prn->edtHeaderFont->setText(core::GetConfigValue(ListTitleKey(kind), ListTitleDefault(kind)));
    Totals.waitForTotals(); // the printout carries them
    // Has to follow the wait, as the texts are taken from the totals on the window at this moment.
    prn->Is_Items = ListItems();
    prn->exec();
    delete prn.data();
}

// Describes the current order for the label window and hands over a query for its lines, without
// running it here.
void TBookInFindForm::Btn_PrnLabelClick() {
    const int kind = Ii_SelOrderType;
    if (IsVoucherKind(kind))
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= TQ_BookInFind.rowCount())
        return;
    const OrderFindKind& k = OrderFindKindOf(kind);
    core::PackLabelRequest request;
    request.clientName = TQ_BookInFind.asString(row, QStringLiteral("name")).trimmed();
    // The listed kinds count as the purchase side; all others are labelled as sales.
    request.salesSide = !QList<int>{0, 1, 6, 9, 13}.contains(kind);
    request.clientClass = TQ_BookInFind.asString(row, QStringLiteral("cclass")).trimmed();
    request.orderNo = TQ_BookInFind.asString(row, QStringLiteral("order_no")).trimmed();
    // Only the table name is joined into the text, and it comes from the kind table; the values go
    // in as parameters. Lines whose partner is not in wq_client drop out, while lines whose book
    // is missing from wq_bookinfo stay, with empty author and publication time. The left join
    // binds before the comma, so its condition may name a and b but not c.
    request.sql =
        QStringLiteral(
            "select c.name,a.store_no,a.order_no,a.client_id,a.book_id,a.seq_no,a.isbn,a.book_name,"
            "a.book_num,a.pack_num,a.price,a.publish,a.remark,a.add_mesg,a.in_mode,a.lib_position,"
            "b.author,b.pub_time from wq_client c,") +
        k.memoTable +
        QStringLiteral(" a left join wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id where "
                       "a.store_no=c.store_no and a.client_id=c.id and a.store_no=:store_no and "
                       "a.order_no=:order_no and a.ctype=:ctype order by a.seq_no");
    // The names must match the placeholders in the text above. The type narrows the lines further
    // than store and number alone.
    request.params = {
        {QStringLiteral("store_no"), TQ_BookInFind.asString(row, QStringLiteral("store_no")).trimmed()},
        {QStringLiteral("order_no"), request.orderNo},
        {QStringLiteral("ctype"), TQ_BookInFind.asString(row, QStringLiteral("ctype")).trimmed()}};
    core::OpenPackLabels(this, request);
}

} // namespace stock
