// The sales-side window's save, conversion and print hand-over: the operator-facing steps. The
// database work is in SellSave and SellConvert.

#include "core/ChineseText.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/StoreNumbers.h"
#include "orders/BookSellForm.h"
#include "orders/OrderPrint.h"
#include "orders/SellConvert.h"
#include "orders/SellLinesModel.h"
#include "orders/SellSave.h"
#include "ui/CellEdits.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace orders {

namespace {

// "#,###,##0.00"
QString grouped(double v) {
    // The C locale starts with group separators switched off; clearing the number options brings
    // the commas back, so 1234567.5 becomes "1,234,567.50".
    QLocale l = QLocale::c();
    l.setNumberOptions({});
    return l.toString(v, 'f', 2);
}

// "0.00#"
QString discountText(double v) {
    // Three decimals are written first and one trailing zero is dropped: 0.755 stays "0.755", 0.75
    // gives "0.75" and 0.7 gives "0.70", so at least two decimals remain.
    QString s = QLocale::c().toString(v, 'f', 3);
    if (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

// Both labels carry their own colon, so the printing code appends the value directly. The title is
// only a default, which a configured one can replace.
struct PrintTexts {
    QString title, dateLabel, numberLabel;
};

// A kind that matches none of the tests, "S" among them, gets the wholesale texts at the end, so a
// new kind prints as 批销单 until it has its own branch.
PrintTexts printTextsOf(const QString& kind) {
    if (kind == u"C")
        return {QStringLiteral("销售退货单"), QStringLiteral("退货日期："), QStringLiteral("退货单号：")};
    if (kind == u"Y")
        return {QStringLiteral("收订单"), QStringLiteral("收订日期："), QStringLiteral("收订单号：")};
    if (kind == u"D")
        return {QStringLiteral("分发单"), QStringLiteral("分发日期："), QStringLiteral("分发单号：")};
    if (kind == u"K")
        return {QStringLiteral("分发退货单"), QStringLiteral("分发退货日期："),
                QStringLiteral("分发退货单号：")};
    return {QStringLiteral("批销单"), QStringLiteral("销售日期："), QStringLiteral("销售单号：")};
}

// A window flag set for a scope (stock figures paused while the lines are walked, totals counted
// once), restored when the scope ends.
class FlagFor {
public:
    // saved_ takes the flag's value before the body overwrites it. Nested guards on one flag
    // therefore unwind correctly, each putting back what it found.
    FlagFor(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagFor() { flag_ = saved_; }

private:
    // Held by reference, so the flag has to outlive the guard; the uses here pass members of the
    // window.
    bool& flag_;
    bool saved_;
};

// Takes what follows the first dash, so "12-A-B" gives "A-B". A text without a dash is returned
// whole.
QString partnerNameOf(const QComboBox* combo) {
    const QString t = combo->currentText();
    const int dash = t.indexOf(u'-');
    return dash >= 0 ? t.mid(dash + 1) : t;
}

} // namespace

// Carries what the checks found out about the payment mode back to SaveBtnClick, which passes it
// on to the save. It is meaningful only when CheckBeforeSave returned true.
struct TBookSellForm::SaveChecks {
    bool newSettled = false;
};

// Checks 1 to 9 of a save: a message, the focus and false on the first that fails.
bool TBookSellForm::CheckBeforeSave(SaveChecks& checks) {
    core::RunState& g = core::G();
    if (!ui::CommitOpenEdits(this)) {
        Grid->setFocus(); // on the refused cell, told why
        return false;
    }
    SaveBtn->setFocus();
    // A line still being edited is posted first, because the checks and the save read the dataset.
    // A refused post arrives as Abort and ends the save with the focus back in the grid.
    if (TQ_BookSInfo.isOpen() && TQ_BookSInfo.state() != db::Dataset::State::Browse) {
        try {
            TQ_BookSInfo.post();
        } catch (const db::Abort&) {
            Grid->setFocus();
            return false;
        }
    }
    // The filter is lifted before the lines are checked and totalled, so that the lines it hides
    // take part too. The box is unticked first, so applyFilter finds its new state.
    if (cbx_IsFiltered->isChecked()) {
        cbx_IsFiltered->setChecked(false);
        applyFilter();
    }
    if (!ClientAsShown())
        return false;
    // A name in the box is not enough: an id of 0 is refused as well, since the id is what the
    // save books the order under.
    if (CT_Client_Name->currentText().trimmed().isEmpty() || Ii_ClientID == 0) {
        ui::ShowMessage(QStringLiteral("购货单位不能为空"));
        CT_Client_Name->setFocus();
        return false;
    }
    if (CT_Mode->currentText().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择支付方式"));
        CT_Mode->setFocus();
        return false;
    }
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请输入书目记录"));
        return false;
    }
    if (!core::SaveStoreKnown(Is_StoreNo))
        return false;
    if (Ib_PostError) {
        Grid->setFocus();
        return false;
    }
    // Applies to existing orders of kind S or C only, and never refuses the save. With money_s at
    // 100, a money_no of 80 triggers the call and one of 100 does not.
    if (Is_OpType == u"update" && (Is_Ctype == u"S" || Is_Ctype == u"C") &&
        TQ_BookSell.asFloat(QStringLiteral("money_no")) < TQ_BookSell.asFloat(QStringLiteral("money_s")))
        SetMoneyNoDisp();
    // New orders only. The server's date is compared, not the workstation's, and a date equal to
    // the limit passes. The setting "0" or the operator's time-limit right switches the check off.
    if (Is_OpType == u"insert" && g.SYS_UPTORDERDAYSEL.trimmed() != u"0" && !Ib_TimeLimt_Right &&
        core::GetServerDateTime().date() < g.Gd_UptOrderDate.date()) {
        ui::ShowMessage(QStringLiteral("系统日期不在可允许做单日期范围内!,可查看修改系统日期"));
        return false;
    }
    // The callback receives the field at fault and puts the operator on that column.
    if (!core::EditedLinesKeepStoreLibs(TQ_BookSInfo, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}},
                                        stockQuantityField(), [this](const QString& field) {
                                            SelectColumn(field);
                                            Grid->setFocus();
                                        }))
        return false;
    // Settled here means paid at once. Booking that for a partner other than client 1 takes the
    // receipt-entry right; without it the operator is told to choose a credit mode.
    checks.newSettled = core::IsCashPayMode(CT_Mode->currentText().trimmed());
    if (checks.newSettled && Ii_ClientID != 1 && (Is_Ctype == u"S" || Is_Ctype == u"C") &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("RECEIVEMONEY_INPUT"), false)) {
        ui::ShowMessage(QStringLiteral("注意！没有收款录入权限，支付方式请选挂帐方式。"));
        return false;
    }
    // Asked last, so the operator confirms only an order that has passed the other checks.
    // Answering no gives the same false as a failed check.
    return ui::AskYesNo(QStringLiteral("确认保存吗？"));
}

// The partner's balance is read now, in the order's store: the figure the window showed may be
// older than payments and orders booked since.
bool TBookSellForm::CheckCreditLimit() {
    // Only new orders of kinds S and Y are held against the limit; for others, or with the setting
    // off, the method answers true without reading any balance.
    if (core::G().USECLIENTLIMT.trimmed() != u"1" || Is_OpType != u"insert" ||
        (Is_Ctype != u"S" && Is_Ctype != u"Y"))
        return true;
    const double limit = core::GetClientSubMoney(Is_StoreNo, Ii_ClientID, QStringLiteral("C"));
    // Zero or a negative figure means that no limit is set for the partner, not that nothing may
    // be owed.
    if (limit <= 0)
        return true;
    const double unpaid = core::GetClientDebt(QStringLiteral("C"), Ii_ClientID, QString(),
                                              Settings.FstOrderCalFlag, Is_StoreNo);
    const double net = Totals().agg_moneys;
    // With 900 unpaid, a limit of 1000 and an order of 200, the difference is 100 and the question
    // appears. An order of 100 gives exactly 0 and passes silently.
    const double difference = unpaid + net - limit;
    if (difference <= 0)
        return true;
    // Going over the limit is a warning, not a block: yes lets the save go on, no stops it before
    // anything is written.
    return ui::AskYesNo(QStringLiteral("注意：") + partnerNameOf(CT_Client_Name) + QStringLiteral("\r\n") +
                        QStringLiteral(" 此单：") + grouped(net) + QStringLiteral("\r\n") +
                        QStringLiteral(" 未收：") + grouped(unpaid) + QStringLiteral("\r\n") +
                        QStringLiteral(" 限额：") + grouped(limit) + QStringLiteral("\r\n") +
                        QStringLiteral(" 差额：") + grouped(difference) + QStringLiteral("\r\n") +
                        QStringLiteral("继续操作吗？"));
}

// Runs the checks, gathers the input, saves, then brings the window up to date and goes on to
// printing or the next order. Every early return lies before SellOrderSave runs, so leaving that
// way saves no order.
void TBookSellForm::SaveBtnClick() {
    core::RunState& g = core::G();
    // A disabled button stops clicks but not a direct call of this method, so the state is tested
    // here as well. The button is disabled after a save, which keeps the same order from being
    // saved twice.
    if (!SaveBtn->isEnabled())
        return;
    SaveChecks checks;
    if (!CheckBeforeSave(checks))
        return;
    // Anything other than "update" counts as new, and in.opType is set from this, so the save
    // receives only "insert" or "update".
    const bool isNew = Is_OpType != u"update";

    SellSaveResult result;
    {
        // Holds until the block closes or a return leaves it. The block must end before the
        // LineScrolled call further down, which is to show the current stock again.
        FlagFor paused(Lb_QueryLib, false);
        if (g.ORDERQRYNEGLIB.trimmed() == u"1" && isNew && (Is_Ctype == u"S" || Is_Ctype == u"D") &&
            core::CheckOrderLibEnough(TQ_BookSInfo, QStringLiteral("sell"), Is_OpType, Is_Ctype,
                                      QStringLiteral("0"), Is_StoreNo) == u"1") {
            Grid->selectRow(TQ_BookSInfo.currentRow());
            // The guard restores the flag only on return, which is too late for the LineScrolled
            // call on the next line, so it is switched on by hand.
            Lb_QueryLib = true;
            LineScrolled();
            ui::ShowMessage(QStringLiteral("此书目库存不够"));
            Grid->setFocus();
            return;
        }

        SellSaveInput in;
        in.kind = Is_Ctype;
        in.opType = isNew ? QStringLiteral("insert") : QStringLiteral("update");
        in.storeNo = Is_StoreNo;
        in.clientId = Ii_ClientID;
        in.newSettled = checks.newSettled;
        // Needs all four: an existing order, kind Y, OnlyAuthed at "1", and a status of "0" before
        // the present edits, which is why oldValue is read and not the current value.
        in.writeOriginNumber = !isNew && Is_Ctype == u"Y" && Settings.OnlyAuthed == u"1" &&
                               TQ_BookSell.oldValue(QStringLiteral("sts")).toString().trimmed() == u"0";
        const QString mode = CT_Mode->currentText().trimmed();
        // Client 1 stands for walk-in sales. Cash and cheque stay as chosen; any other mode
        // becomes cash and counts as settled, whatever the checks found. This has to come before
        // modeId is looked up, because the lookup reads the box.
        if (Ii_ClientID == 1 && mode != u"现金" && mode != u"支票") {
            // The till settles walk-in sales in cash; the open amount follows 现金 as it does there.
            CT_Mode->setCurrentIndex(CT_Mode->findText(QStringLiteral("现金")));
            in.newSettled = true;
        }
        in.modeId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
        // An empty box is filled with "0", which the printing code later leaves off the slip. Text
        // that is not a whole number also yields 0 from toInt.
        if (Et_PackNum->text().trimmed().isEmpty())
            Et_PackNum->setText(QStringLiteral("0"));
        Ii_PackNum = Et_PackNum->text().trimmed().toInt();
        if (!CheckCreditLimit())
            return;
        // The mode the order had before this edit is classified in the same way as the new one, so
        // the save knows both the former and the present settlement. A new order has no former
        // mode.
        if (!isNew)
            in.oldSettled = core::IsCashPayMode(core::GetDictKeyWord(
                QStringLiteral("WQ_BOOKOUT"), TQ_BookSell.oldValue(QStringLiteral("mode_id")).toInt()));

        // Taken once, before the save starts walking the lines, so that the figures handed over
        // all come from one count.
        const SellTotals t = Totals();
        in.cashText = Et_Cash->text();
        in.otherFee = Et_OtherFee->text().trimmed().toDouble();
        in.packNum = Ii_PackNum;
        in.sentMode = cb_SendMode->currentText();
        in.salesman = cbx_man->currentText();
        in.respNo = CT_Allot_no->text().trimmed();
        in.remark = core::StripQuotes(CT_Remark->text().trimmed());
        in.toDate = CT_To_Date->date().startOfDay();
        in.covSources = ITs_CovQuery;
        in.recNum = t.agg_recnum;
        in.bookSum = t.agg_booknum;
        in.moneyM = t.agg_moneym;
        in.moneyS = t.agg_moneys;
        // The average is read from the label, so the order gets the discount as displayed. With a
        // list-price total of 0 there is no meaningful average, and 0 is passed instead.
        in.discount = t.agg_moneym != 0 ? ST_AveDiscount->text().toDouble() : 0.0;

        // The totals are taken: the stamping of every line need not count them again.
        FlagFor totalsWait(batchRunning_, true);
        // An exception from run() skips all the window updates below, while both guards still
        // restore their flags.
        SellOrderSave save(TQ_BookSell, TQ_BookSInfo, in);
        result = save.run();
    }

    // PrintBtnClick takes both numbers from these members, so they must be set before any printing
    // starts.
    Is_OrderNO = result.orderNo;
    Is_ClientOno = result.clientOno;
    // These sources went into the save as covSources. They are cleared so that a later save does
    // not hand them over a second time.
    ITs_CovQuery.clear();
    updateTotals();
    // The save has moved the stock: the figure beside the code shows the current line's stock now.
    LineScrolled();
    setWindowTitle(result.logText + QStringLiteral(" 单号：") + Is_OrderNO);
    if (!isNew && g.USEORDERINUPTSTS.trimmed() == u"1")
        IB_DelUptLog = true; // cleared with the save
    ui::ShowDoneMessage(QStringLiteral("成功保存记录"));
    SaveBtn->setEnabled(false);
    BTN_MDel->setEnabled(false);
    BTN_MADD->setEnabled(false);
    PrintBtn->setEnabled(true);

    // The order is saved: a print that fails is told and changes nothing of it.
    if (Settings.PrnSellAuto.trimmed() != u"0") {
        // PrintBtnClick calls NewOrder itself once it has printed, so this method calls it
        // directly only when nothing is to be printed.
        PrintBtnClick();
    } else if (PrintTypePrintsOrders() && ui::AskYesNo(QStringLiteral("打印单据吗？"))) {
        PrintBtnClick();
    } else {
        NewOrder();
    }
}

// Loads the order to be converted into the window's own datasets and readies the convert button.
// Kind "I" is read from the stock-in tables, any other kind from the sales tables.
void TBookSellForm::OpenConvertSource(const QString& Ps_FromCtype, const QString& Ps_StoreNO,
                                      const QString& Ps_OrderNO) {
    const bool stockIn = Ps_FromCtype == u"I";
    if (Ps_StoreNO != core::G().Gs_StoreNo)
        SetStoreNO(Ps_StoreNO);
    // Off while both datasets are reopened, so that no stock is looked up for rows in passing. It
    // is switched on again below, before LineScrolled shows the first line's figure.
    Lb_QueryLib = false;
    TQ_BookSell.close();
    TQ_BookSell.setSql(
        stockIn ? QStringLiteral("select * from wq_loading where store_no=:store_no and order_no=:order_no")
                : QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no"));
    TQ_BookSell.setParam(QStringLiteral("store_no"), Ps_StoreNO);
    TQ_BookSell.setParam(QStringLiteral("order_no"), Ps_OrderNO);
    TQ_BookSell.open();
    TQ_BookSInfo.close();
    QString linesSql = SellLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no"));
    // The alias a is kept, so the rest of the statement still fits the other table. The
    // replacement depends on this exact wording in SellLinesSql: if the text there changes, the
    // query stays on wq_sellmemo.
    if (stockIn)
        linesSql.replace(QStringLiteral("from wq_sellmemo a"), QStringLiteral("from wq_loadmemo a"));
    TQ_BookSInfo.setSql(linesSql);
    TQ_BookSInfo.setParam(QStringLiteral("store_no"), Ps_StoreNO);
    TQ_BookSInfo.setParam(QStringLiteral("order_no"), Ps_OrderNO);
    TQ_BookSInfo.open();
    // Btn_CovOutClick reads this kind back to tell the conversion where the lines come from.
    Is_Cov_FromCtype = Ps_FromCtype;
    Is_OrderNO = Ps_OrderNO;
    // The loaded order is a source only: saving is closed and converting is the way on.
    SaveBtn->setEnabled(false);
    // The caption also carries the target kind. Btn_CovOutClick compares it with 转分发, so a changed
    // wording must be changed there too.
    Btn_CovOut->setText(Is_Ctype == u"D" ? QStringLiteral("转分发") : QStringLiteral("转批销"));
    Btn_CovOut->setVisible(true);
    Btn_CovOut->setEnabled(true);
    CT_Remark->setText(TQ_BookSell.asString(QStringLiteral("remark")).trimmed());
    Lb_QueryLib = true;
    updateTotals();
    if (!TQ_BookSInfo.isEmpty())
        LineScrolled();
}

// Follows the opening steps of a save, then hands source and target to ConvertSellOrder. The
// window's client, payment mode and delivery fields describe the new order, while the loaded
// header names the source.
void TBookSellForm::Btn_CovOutClick() {
    core::RunState& g = core::G();
    if (!ui::CommitOpenEdits(this)) {
        Grid->setFocus();
        return;
    }
    Btn_CovOut->setFocus();
    if (TQ_BookSInfo.isOpen() && TQ_BookSInfo.state() != db::Dataset::State::Browse) {
        try {
            TQ_BookSInfo.post();
        } catch (const db::Abort&) {
            Grid->setFocus();
            return;
        }
    }
    if (!ClientAsShown())
        return;
    if (CT_Client_Name->currentText().trimmed().isEmpty() || Ii_ClientID == 0) {
        ui::ShowMessage(QStringLiteral("购货单位不能为空"));
        CT_Client_Name->setFocus();
        return;
    }
    // Status "2" marks a source that has already been converted, which is refused here before any
    // question is asked.
    if (TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty() &&
        TQ_BookSell.asString(QStringLiteral("sts")).trimmed() == u"2") {
        ui::ShowMessage(QStringLiteral("已转为过销售/分发单，不能再转。"));
        return;
    }
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请输入书目记录"));
        return;
    }
    // Every line of the conversion books its stock anew, a warehouse of the source included.
    if (!core::LinesNameStoreLibs(TQ_BookSInfo, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}},
                                  [this](const QString& field) {
                                      SelectColumn(field);
                                      Grid->setFocus();
                                  }))
        return;
    const QString caption = Btn_CovOut->text();
    if (!ui::AskYesNo(QStringLiteral("确认") + caption + QStringLiteral("单吗？")))
        return;
    // Only sources of kinds Y and D count as partial; the stock check receives this as "1", and
    // "0" for other kinds.
    const bool partial = Is_Cov_FromCtype == u"Y" || Is_Cov_FromCtype == u"D";

    SellConvertResult result;
    {
        FlagFor paused(Lb_QueryLib, false);
        // The operation is passed as "insert" whatever the window's own mode is, because a
        // conversion creates a new order.
        if (g.ORDERQRYNEGLIB.trimmed() == u"1" &&
            core::CheckOrderLibEnough(TQ_BookSInfo, QStringLiteral("selltrans"), QStringLiteral("insert"),
                                      Is_Ctype, partial ? QStringLiteral("1") : QStringLiteral("0"),
                                      Is_StoreNo) == u"1") {
            Lb_QueryLib = true;
            Grid->selectRow(TQ_BookSInfo.currentRow());
            LineScrolled();
            ui::ShowMessage(QStringLiteral("此书目库存不够"));
            Grid->setFocus();
            return;
        }
        SellConvertInput in;
        in.sourceKind = Is_Cov_FromCtype;
        // The source's key is read from the loaded header, not from the window's store, since the
        // two can differ: the new order goes to Is_StoreNo.
        in.sourceStore = TQ_BookSell.asString(QStringLiteral("store_no")).trimmed();
        in.sourceOrderNo = TQ_BookSell.asString(QStringLiteral("order_no")).trimmed();
        in.targetKind = caption == u"转分发" ? QStringLiteral("D") : QStringLiteral("S");
        in.storeNo = Is_StoreNo;
        in.clientId = Ii_ClientID;
        in.modeId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
        in.settled = core::IsCashPayMode(CT_Mode->currentText().trimmed());
        in.cashText = Et_Cash->text();
        in.otherFee = Et_OtherFee->text().trimmed().toDouble();
        in.sentMode = cb_SendMode->currentText();
        in.salesman = cbx_man->currentText();
        in.toDate = CT_To_Date->date().startOfDay();
        in.remark = core::StripQuotes(CT_Remark->text().trimmed());
        try {
            // A refusal is shown and leaves the button in place, so the operator can correct the
            // order and try again. Other exceptions pass through to the caller.
            result = ConvertSellOrder(TQ_BookSInfo, in);
        } catch (const ConversionRefused& e) {
            ui::ShowMessage(e.text());
            return;
        }
    }
    // Taken away after a success, so that a second click cannot convert the same source again.
    Btn_CovOut->setEnabled(false);
    Btn_CovOut->setVisible(false);
    ui::ShowMessage(ConversionDoneText(Is_Cov_FromCtype,
                                       caption == u"转分发" ? QStringLiteral("D") : QStringLiteral("S")) +
                    QStringLiteral("，单号：") + result.orderNo);
}

// Builds the slip from the header dataset plus a few fields still on the screen, prints it, and
// then clears the way for the next order. The two early returns leave the window as it is.
void TBookSellForm::PrintBtnClick() {
    const core::RunState& g = core::G();
    const PrintTexts texts = printTextsOf(Is_Ctype);
    if (!PrintTypePrintsOrders()) {
        ui::ShowMessage(
            QStringLiteral("打印类型为标准单，单据不打印。要打印单据，请在系统设置的“打印类型”中选择"
                           "自定义单或分类打印。"));
        return;
    }
    if (!TQ_BookSell.isOpen() || TQ_BookSell.isEmpty())
        return;
    OrderPrintJob job;
    job.formOption = Is_Ctype == u"Y" ? QStringLiteral("IN") : QStringLiteral("SELL");
    job.tableName = QStringLiteral("wq_sell");
    job.storeNo = Is_StoreNo;
    job.orderNo = Is_OrderNO;
    job.kind = Is_Ctype;
    db::Dataset& h = TQ_BookSell;
    job.operatorName = h.asString(QStringLiteral("operator")).trimmed();
    job.clientClass = Is_Cclass;
    job.salesman = Is_SaleMan;
    job.memberNo = h.asString(QStringLiteral("client_ono")).trimmed();
    // The job only borrows the dataset, which stays the window's. For other order types it
    // receives a null pointer instead of lines.
    job.lines = g.PRN_ORDERTYPE == 1 ? &TQ_BookSInfo : nullptr;
    // The key is made up of the form option and the kind: "S" looks up PRN_ODRTLESELLS and "Y"
    // looks up PRN_ODRTLEINY. The built-in title is passed as the default.
    job.title = core::GetConfigValue(QStringLiteral("PRN_ODRTLE") + job.formOption + Is_Ctype, texts.title);
    job.printAtOnce = Settings.PrnSellAuto.trimmed() != u"0";

    // The entries are added in a fixed order: number and dates, partner, modes, counts, money,
    // amount in words, remark.
    QStringList items;
    items << texts.numberLabel + Is_OrderNO + u' ' + texts.dateLabel +
                 h.asDateTime(QStringLiteral("order_date")).toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral(" 打印日期:") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString partner = QStringLiteral("单位名称:") + partnerNameOf(CT_Client_Name);
    if (!Is_ClientOno.isEmpty())
        partner += QStringLiteral("  单位流水:") + Is_ClientOno;
    items << partner;
    QString modes = QStringLiteral("支付方式:") + CT_Mode->currentText() + QStringLiteral("   发货方式:") +
                    cb_SendMode->currentText();
    // A package count of "0" is left off like an empty one, since saving turns an empty box into
    // "0".
    if (Et_PackNum->text().trimmed() != u"0" && !Et_PackNum->text().trimmed().isEmpty())
        modes += QStringLiteral("   发货件数:") + Et_PackNum->text().trimmed();
    items << modes;
    QString counts = QStringLiteral("品种数:") + QString::number(h.asInteger(QStringLiteral("rec_num"))) +
                     QStringLiteral("  总册数:") + QString::number(h.asInteger(QStringLiteral("book_sum")));
    if (!Et_OtherFee->text().trimmed().isEmpty())
        counts += QStringLiteral("  其它费用:") + Et_OtherFee->text().trimmed();
    items << counts;
    QString money = QStringLiteral("总码洋:") + grouped(h.asFloat(QStringLiteral("money_m"))) +
                    QStringLiteral("  总实洋:") + grouped(h.asFloat(QStringLiteral("money_s")));
    // Unlike the two totals before it, this figure goes through the plain C locale and has no
    // thousands separators: 1234.5 prints as "1234.50", not "1,234.50".
    if (g.PRNORDERMONEYNO.trimmed() == u"1")
        money += QStringLiteral("  应结款:") +
                 QLocale::c().toString(h.asFloat(QStringLiteral("money_no")), 'f', 2);
    if (g.PRNORDERAVGDISC.trimmed() == u"1")
        money += QStringLiteral("  平均折扣:") + discountText(h.asFloat(QStringLiteral("discount")));
    items << money;
    items << QStringLiteral("实洋合计:") + core::MoneyToChinese(h.asFloat(QStringLiteral("money_s")));
    const QString remark = h.asString(QStringLiteral("remark")).trimmed();
    // A setting of 0 or less falls back to 80, so the splitting below always has a positive width.
    const int remarkMax = g.PRN_ORDERREMARKMAX > 0 ? g.PRN_ORDERREMARKMAX : 80;
    // The test is strict: at a maximum of 80, a remark of 79 characters stays one entry and one of
    // 80 goes through the splitting. An empty remark still prints its label.
    if (remark.size() < remarkMax) {
        items << QStringLiteral("本单备注:") + remark;
    } else {
        const QStringList pieces = core::SplitTextByWidth(remark, remarkMax);
        // Only the first piece carries the label; the others follow as plain continuation entries.
        for (int i = 0; i < pieces.size(); ++i)
            items << (i == 0 ? QStringLiteral("本单备注:") : QString()) + pieces.at(i);
    }
    job.items = items;
    PrintSavedOrder(this, job);
    // Must come after the printing, because job.lines may point at this window's own line dataset.
    NewOrder();
}

} // namespace orders
