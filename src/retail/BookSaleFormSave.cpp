// The till's save: the checks and questions before it, the save itself (retail/SaleSave) and what
// follows a committed sale (window state, the sale notice, the receipt).
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/RunState.h"
#include "core/SqlText.h"
#include "core/StoreLibs.h"
#include "core/StoreNumbers.h"
#include "printing/FM_PrintOrder.h"
#include "retail/BookSaleForm.h"
#include "retail/SaleNotice.h"
#include "retail/SaleSave.h"
#include "ui/CellEdits.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

namespace retail {

namespace {

QString money(double v) {
    return QLocale::c().toString(v, 'f', 2);
}

void EmptyClipboard() {
    if (QClipboard* c = QGuiApplication::clipboard())
        c->clear();
}

} // namespace

// Returns false at the first refusal, and SaveBtnClick then stops before anything is booked. The
// plain checks come first, then the password, then the prepaid notice and the final question. It
// is not a pure test: it posts a pending row, settles the prepaid share and refreshes the change
// box, and these stay done if a later step refuses.
bool TBookSaleForm::SaveChecks() {
    const core::RunState& g = core::G();
    // A row still being edited is posted first, so that the checks below and the later sum of
    // money_s work on what the clerk sees in the grid.
    if (TQ_BookSInfo.state() != db::Dataset::State::Browse)
        TQ_BookSInfo.post();
    if (TQ_BookSInfo.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请输入书目记录"));
        return false;
    }
    if (!core::SaveStoreKnown(Is_StoreNo))
        return false;
    if (Ib_PostError) {
        Grid->setFocus();
        return false;
    }
    // Only the calendar day is compared, so a server date equal to Gd_UptOrderDate still passes.
    // Reopened sales skip the test, as do a setting of "0" and a till with Ib_TimeLimt_Right set.
    if (Is_OpType != u"update" && g.SYS_UPTORDERDAYSEL.trimmed() != u"0" && !Ib_TimeLimt_Right &&
        core::GetServerDateTime().date() < g.Gd_UptOrderDate.date()) {
        ui::ShowMessage(QStringLiteral("系统日期不在可允许做单日期范围内!,可查看修改系统日期"));
        return false;
    }
    // The callback gets the name of the field at fault and puts the clerk in that column of the
    // grid.
    if (!core::EditedLinesKeepStoreLibs(TQ_BookSInfo, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}},
                                        stockQuantityField(), [this](const QString& field) {
                                            SelectColumn(field);
                                            Grid->setFocus();
                                        }))
        return false;
    // With no member loaded, any text in the box refuses the save. Past this point the box is
    // therefore either empty or holds the loaded member's number, and SaveBtnClick can pass its
    // text along with Ii_MemberClientID.
    if (memberBoxDiffers()) {
        ui::ShowMessage(QStringLiteral("会员编号不正确"));
        return false;
    }
    const bool preMoney = g.SALEUSEPREMONEY.trimmed() == u"1";
    // With type "0" the balance has to cover the sale: 50.00 shown against a Sum_SPre of 80 is
    // refused. Members whose class equals Is_PreMoneyCclass are exempt. Type "1" is not refused
    // here, since settlePrepaid takes what there is and leaves the rest for cash.
    if (preMoney && Ii_MemberClientID != 0 && Is_PreMoneyType == u"0" &&
        Is_MemberCclass != Is_PreMoneyCclass && Lbl_PreMoney->text().toDouble() < Sum_SPre) {
        ui::ShowMessage(QStringLiteral("预收款不够,请追加预收款!"));
        Et_AddPreMoney->setFocus();
        return false;
    }
    if (Ii_MemberClientID != 0 && Is_SaleUseAlonePass == u"1") {
        // The password must not be pasted from, or left on, the clipboard.
        EmptyClipboard();
        QString typed;
        const bool answered =
            ui::InputQuery(QStringLiteral("密码框"), QStringLiteral("请输入消费密码："), typed, true);
        // Cleared before the answer is looked at, so a cancelled prompt leaves nothing behind
        // either.
        EmptyClipboard();
        if (!answered)
            return false;
        // Tested before the comparison: a member whose stored password is empty would otherwise
        // match an empty entry.
        if (typed.isEmpty()) {
            ui::ShowMessage(QStringLiteral("密码不能为空，若原密码为空，请先去设置密码!"));
            return false;
        }
        if (typed != Is_AlonePass) {
            ui::ShowMessage(QStringLiteral("密码输入不正确!"));
            return false;
        }
    }
    // An empty box or a lone "-" is let through as no amount; other text must be accepted by
    // readNumber. The value read is not used here, the loop only decides whether the save may go
    // on.
    for (QLineEdit* box : {ET_OtherFee, Et_Cash}) {
        const QString t = box->text().trimmed();
        double value = 0;
        if (!t.isEmpty() && t != u"-" &&
            !readNumber(box, box == Et_Cash ? QStringLiteral("收款") : QStringLiteral("其它费用"), value))
            return false;
    }
    // Saved without passing 收款 (Alt+S, the button): the prepaid share is told and taken off 应收
    // here, so the cash typed is weighed against what is left, and the sale is paid once.
    settlePrepaid();
    // Cash short of the amount due is asked about by name, also where the settings book the
    // difference as the other fee; Enter alone (the end of a scan) must not confirm it.
    const std::optional<double> change = cashChange();
    // Calculated after settlePrepaid, which may have lowered the amount due, so the box and the
    // question below show the same figure.
    if (change)
        Et_Change->setText(money(*change));
    // Rounding to whole cents keeps floating point residue from counting as a shortage: -0.004
    // gives 0 and gets the ordinary question, while -0.5 gives -50 and the clerk is asked about
    // 0.50.
    if (change && std::round(*change * 100) < 0) {
        if (!ui::AskYesNoWhileTyping(QStringLiteral("实收比应收少 ") + money(-*change) +
                                         QStringLiteral(" 元，确认保存吗？"),
                                     QStringLiteral("提示")))
            return false;
    } else if (!ui::AskYesNoWhileTyping(QStringLiteral("确认保存吗？"), QStringLiteral("提示"), CT_ISBN)) {
        return false;
    }
    // With shared members another store may have changed the balance since the lookup, so it is
    // read again after the questions, close to the save. Both sides are compared as two-decimal
    // text, the form the label was filled with. A change after this point surfaces as
    // PrepaidBalanceError from the save.
    if (Ii_MemberClientID != 0 && preMoney && g.USESALEMONEYPRESHARE.trimmed() == u"1") {
        const double balance = MemberPreMoney(Member, g.Gs_StoreNo, true);
        if (money(balance) != Lbl_PreMoney->text()) {
            ui::ShowMessage(QStringLiteral("此会员余额已发生变化，最新余额为:") + money(balance) +
                            QStringLiteral(",请在会员编号处回车读取最新数据!"));
            return false;
        }
    }
    return true;
}

// Runs in a fixed order: commit open edits, SaveChecks, work out the totals, write, then update
// the window and print. A successful save disables SaveBtn, so calling this again for the same
// sale returns at once.
void TBookSaleForm::SaveBtnClick() {
    if (!SaveBtn->isEnabled() || IB_Saving)
        return;
    if (!ui::CommitOpenEdits(this)) {
        Grid->setFocus(); // on the refused cell, told why
        return;
    }
    setFocus(); // a pending cell edit is posted first
    if (!SaveChecks())
        return;
    Lb_QueryLib = false;
    IB_Saving = true;
    const core::RunState& g = core::G();
    const bool reopened = Is_OpType == u"update";
    // Any failure until the sale is committed leaves the till as it was before the click: nothing
    // was written, and saving again books the sale once.
    auto unsaved = qScopeGuard([this] {
        IB_Saving = false;
        Lb_QueryLib = true;
        // If_OtherFee is overwritten below and may then include the cash difference. prepaidRest
        // and prepaidKey add it to the amount due, so a retry has to start from the typed fee
        // again.
        If_OtherFee = typedOtherFee();
    });
    // Rounded to cents so that the residue of adding many doubles does not reach the totals:
    // 19.999999 becomes 20.00. Both Sum_SPre and the other fee are derived from this n.
    const double n = std::round(TQ_BookSInfo.sum(QStringLiteral("money_s")).toDouble() * 100.0) / 100.0;
    Sum_SPre = TillNetTotal(n, Ii_SumS_Pre);
    // Only this sale's cash and change count: a customer display keeps the previous customer's
    // change in its box.
    const std::optional<double> change = cashChange();
    If_OtherFee = SaleOtherFee(ET_OtherFee->text(), change ? money(*change) : QString(),
                               Is_ChangeSave == u"1", Is_SaleUseRound == u"1", reopened, n, Sum_SPre);

    SaleSaveInput in;
    in.opType = Is_OpType;
    in.kind = Is_Ctype;
    // A reopened sale stays with the store it was loaded for, while a new one belongs to the store
    // the till runs as. In both cases the order number that counts afterwards is the one returned
    // in saved.orderNo.
    in.storeNo = reopened ? Is_StoreNo : g.Gs_StoreNo;
    in.orderNo = reopened ? QString() : Is_OrderNO;
    in.modeId = core::GetDictKeyId(QStringLiteral("WQ_BOOKOUT"), CT_Mode->currentText());
    in.remark = core::StripQuotes(CT_Remark->text().trimmed());
    in.discount = ST_AveDiscount->text().isEmpty() ? 0 : ST_AveDiscount->text().toDouble();
    in.otherFee = If_OtherFee;
    in.sumSPre = Sum_SPre;
    in.memberNo = Et_MemberNo->text().trimmed();
    in.memberClientId = Ii_MemberClientID;
    in.memberStore = Member.store_no;
    in.subMoney = If_SubMoney;
    in.memDiscount = If_MemDiscount;
    in.memberCclass = Is_MemberCclass;
    in.preMoneyShown = Lbl_PreMoney->text().toDouble();
    in.preMoneyType = Is_PreMoneyType;
    in.preMoneyCclass = Is_PreMoneyCclass;

    SaleSaveResult saved;
    try {
        saved = SaleSave(TQ_BookSell, TQ_BookSInfo, in).run();
    } catch (const PrepaidBalanceError& e) {
        // Another till spent the member's money meanwhile: the till shows what is left and keeps
        // the sale for the cashier to settle anew.
        If_PreMoney = e.balance();
        // The new label text also changes prepaidKey, so the next save no longer counts as
        // settled: if the prepaid share still applies, settlePrepaid announces it again and
        // recalculates the amount due.
        Lbl_PreMoney->setText(money(e.balance()));
        ui::ShowMessage(e.text());
        if (Et_AddPreMoney->isEnabled())
            Et_AddPreMoney->setFocus();
        else
            Et_MemberNo->setFocus();
        return;
    }
    // Dismissed directly after the commit. Left armed, the guard would put back the typed fee on
    // return, although the booked fee is still needed for the notice and the receipt.
    unsaved.dismiss();
    Is_OrderNO = saved.orderNo;
    If_PreMoney = saved.preMoney;
    // The receipt names the balance the sale started from; the till shows what is left.
    preMoneyBeforeSale_ = Lbl_PreMoney->text();
    // Must come after preMoneyBeforeSale_ is taken from the same label. With 100.00 shown and 70
    // returned by the save, the receipt can still name 100.00 while the till shows 70.00.
    if (Ii_MemberClientID != 0 && g.SALEUSEPREMONEY.trimmed() == u"1")
        Lbl_PreMoney->setText(money(If_PreMoney));
    if (reopened && g.USEORDERINUPTSTS.trimmed() == u"1")
        Ib_DelUptLog = true;
    setWindowTitle(saved.logText + QStringLiteral(" 单号：") + saved.orderNo);
    Lb_QueryLib = true;
    SaveBtn->setEnabled(false);
    Btn_Dmemo->setEnabled(false);
    BTN_MADD->setEnabled(false);
    PrintBtn->setEnabled(true);

    // Nothing after the commit can undo the sale: the notice and the receipt only report.
    if (!reopened && Is_SmsSend == u"1" && !in.memberNo.isEmpty() && Sum_SPre > 0) {
        Is_SmsPhone = NoticePhone(Is_Tel, in.memberNo, Is_Contact);
        if (!Is_SmsPhone.isEmpty())
            StartSaleNotice(SaleNoticeValues{Is_SmsPhone, lbl_MemberName->text(), Sum_SPre + If_OtherFee,
                                             If_PreMoney, SaleNoticeSettings::Read()});
    } else {
        // Cleared so that the phone of an earlier sale's member does not stay behind for a sale
        // without a notice.
        Is_SmsPhone.clear();
    }

    // With this setting on, a new sale goes straight to the next one and only a reopened sale is
    // offered for printing. PrintBtnClick ends with NewSale itself, so the branches that print
    // must not call it again.
    if (Is_NotPrnSale != u"0") {
        if (!reopened)
            NewSale();
        else if (ui::AskYesNoWhileTyping(QStringLiteral("打印单据吗？"), QStringLiteral("提示"), CT_ISBN))
            PrintBtnClick();
        else
            NewSale();
        return;
    }
    if (Is_PrnSaleAuto != u"0" ||
        ui::AskYesNoWhileTyping(QStringLiteral("打印单据吗？"), QStringLiteral("提示"), CT_ISBN))
        PrintBtnClick();
    else
        NewSale();
}

} // namespace retail

namespace retail {

// Collects the figures for the receipt from the grid, the boxes and the totals. After a save it
// has to be called before NewSale moves the till on, as PrintBtnClick does.
ReceiptSale TBookSaleForm::receiptSale() const {
    ReceiptSale v;
    const int fName = TQ_BookSInfo.fieldIndex(QStringLiteral("book_name"));
    const int fIsbn = TQ_BookSInfo.fieldIndex(QStringLiteral("isbn"));
    const int fPrice = TQ_BookSInfo.fieldIndex(QStringLiteral("price"));
    const int fNum = TQ_BookSInfo.fieldIndex(QStringLiteral("book_num"));
    const int fDisc = TQ_BookSInfo.fieldIndex(QStringLiteral("discount"));
    const int fS = TQ_BookSInfo.fieldIndex(QStringLiteral("money_s"));
    const int fM = TQ_BookSInfo.fieldIndex(QStringLiteral("money_m"));
    for (int r = 0; r < TQ_BookSInfo.recordCount(); ++r) {
        // The values are matched to the line's members by position, so their order here must
        // follow the declaration of the line type.
        v.lines.append({TQ_BookSInfo.valueAt(r, fName).toString().trimmed(),
                        TQ_BookSInfo.valueAt(r, fIsbn).toString().trimmed(),
                        TQ_BookSInfo.valueAt(r, fPrice).toDouble(),
                        TQ_BookSInfo.valueAt(r, fNum).toLongLong(), TQ_BookSInfo.valueAt(r, fDisc).toDouble(),
                        TQ_BookSInfo.valueAt(r, fS).toDouble()});
        v.bookSum += TQ_BookSInfo.valueAt(r, fNum).toLongLong();
        v.listTotal += TQ_BookSInfo.valueAt(r, fM).toDouble();
    }
    v.recNum = TQ_BookSInfo.recordCount();
    v.sumSPre = Sum_SPre;
    v.otherFee = If_OtherFee;
    v.cashText = Et_Cash->text();
    // The change box can still hold the previous customer's change, so its text counts only when
    // cash was typed for this sale.
    v.changeText = Et_Cash->text().trimmed().isEmpty() ? QString() : Et_Change->text();
    v.orderNo = Is_OrderNO;
    v.printedAt = QDateTime::currentDateTime();
    if (!Et_MemberNo->text().trimmed().isEmpty() && Ii_MemberClientID != 0) {
        v.memberNo = Et_MemberNo->text().trimmed();
        // A new sale adds its own amount to the total loaded at lookup: 200 with a sale of 50 and
        // a fee of 5 gives 255. A reopened sale shows the loaded total unchanged.
        v.points = Is_OpType == u"update" ? If_SubMoney : If_SubMoney + Sum_SPre + If_OtherFee;
        // Without a balance kept from a save, the label itself is used.
        v.preMoneyShownText = preMoneyBeforeSale_.value_or(Lbl_PreMoney->text());
        v.preMoney = If_PreMoney;
    }
    return v;
}

// Sends just the newest line, for printers that print while the sale is being entered. The empty
// check also protects lines.last(), which needs at least one line.
void TBookSaleForm::PrintNewLine() {
    if (!Devices.SerialReceiptPrinter() || TQ_BookSInfo.isEmpty())
        return;
    const ReceiptSale sale = receiptSale();
    ReceiptChannels(Receipt).PrintLine(sale.lines.last(), &notices_);
}

void TBookSaleForm::PrintBtnClick() {
    Lb_QueryLib = false;
    const ReceiptSale sale = receiptSale();
    const ReceiptChannels channels(Receipt);
    const bool serial = channels.channel() == ReceiptChannels::Channel::Serial;
    // The last line is passed separately only for the serial channel, and null when there are no
    // lines. The pointer refers into sale, which therefore has to outlive the call.
    const bool printed =
        channels.Print(sale, serial && !sale.lines.isEmpty() ? &sale.lines.last() : nullptr, &notices_,
                       [] { ui::ShowMessage(QStringLiteral("确定后开始打印第二遍小票")); });
    // When the receipt channels report that they printed nothing, the sale goes through the print
    // window instead. This happens before NewSale, because the window reads the current datasets
    // and boxes.
    if (!printed)
        printWindow();
    Lb_QueryLib = true;
    NewSale();
}

void TBookSaleForm::printWindow() {
    core::RunState& g = core::G();
    const ReceiptSale sale = receiptSale();
    // A QPointer turns null if the window is deleted. The automatic path relies on this to test
    // whether the window still exists after printing before it closes it.
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(QStringLiteral("SALE"), this);
    prn->TQ_Print = &TQ_BookSInfo;
    const QString remark = TQ_BookSell.asString(QStringLiteral("remark")).trimmed();
    QStringList items;
    items << QStringLiteral("零售单号：") + Is_OrderNO +
                 (remark.isEmpty() ? QString() : QStringLiteral("    本单备注:") + remark);
    items << QStringLiteral("零售日期：") +
                 TQ_BookSell.asDateTime(QStringLiteral("order_date")).toString(QStringLiteral("yyyy-MM-dd")) +
                 QStringLiteral(" 打印日期:") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    items << QStringLiteral("品种数:") + QString::number(sale.recNum) + QStringLiteral("  总册数:") +
                 QString::number(sale.bookSum);
    items << QStringLiteral("总码洋:") + money(sale.listTotal) + QStringLiteral("  总实洋:") +
                 money(Sum_SPre);
    // The reduction is the list total less what is charged, fee included: 100 list, 85 net and a
    // fee of 5 print as 10.00.
    items << QStringLiteral("  应收:") + CT_money_ZS->text() + QStringLiteral("  折让:") +
                 money(sale.listTotal - Sum_SPre - If_OtherFee);
    const QString cash = Et_Cash->text().trimmed();
    const QString change = sale.changeText.trimmed();
    // With no cash typed, the money_s stored with the sale is shown as paid, and a missing change
    // prints as 0.00.
    items << QStringLiteral("付款:") +
                 (cash.isEmpty() ? money(TQ_BookSell.asFloat(QStringLiteral("money_s"))) : cash) +
                 (change.isEmpty() ? QStringLiteral("  找赎:0.00") : QStringLiteral("  找 赎:") + change);
    if (!sale.memberNo.isEmpty()) {
        items << QStringLiteral("会员编号: ") + sale.memberNo + QStringLiteral("  积分: ") +
                     money(sale.points);
        if (Receipt.printPreMoney) {
            // The same figures as the receipt printer's member block, one per header line.
            const QStringList block =
                ReceiptChannels(Receipt).MemberBlock(sale).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            // Starts at 1 to leave out the first line of the block. Ideographic spaces become
            // plain ones so that trimmed() and the header layout work on ordinary blanks; the copy
            // is needed because replace changes the string in place.
            for (int i = 1; i < block.size(); ++i)
                items << QString(block[i]).replace(QChar(0x3000), u' ').trimmed();
        }
    }
    prn->Is_Items = items;
    prn->edtHeaderFont->setText(QStringLiteral("零售单"));
    prn->SetOrderInfo(QStringLiteral("wq_sell"), g.Gs_StoreNo, Is_OrderNO, Is_Ctype,
                      g.PRN_ORDERTYPE == 2 ? QStringLiteral("1") : QStringLiteral("0"),
                      TQ_BookSell.asString(QStringLiteral("operator")).trimmed(), QString(), QString());
    prn->SetSaleMemberNo(TQ_BookSell.asString(QStringLiteral("client_ono")).trimmed());
    if (Is_PrnSaleAuto != u"0") {
        prn->Btn_NewPrintClick();
        if (prn)
            prn->Btn_quitClick();
    } else {
        prn->exec();
    }
}

void TBookSaleForm::ToolBar1DblClick() {
    if (Devices.Ib_UseMoneyBox)
        Btn_OpenBox->setVisible(true);
}

// The button hides itself again after use, so opening the drawer once more takes another double
// click on the toolbar.
void TBookSaleForm::Btn_OpenBoxClick() {
    ReceiptChannels(Receipt).OpenDrawer(&notices_);
    Btn_OpenBox->setVisible(false);
}

void TBookSaleForm::Btn_CutPClick() {
    ReceiptChannels(Receipt).Cut(&notices_);
}

} // namespace retail
