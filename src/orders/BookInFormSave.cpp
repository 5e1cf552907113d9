// The purchase-side order window: save, loading a saved order, conversion, printing, closing.
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Lookups.h"
#include "core/OpLog.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/StoreLibs.h"
#include "core/StoreNumbers.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/DistGenerate.h"
#include "orders/FM_DisbtBook.h"
#include "orders/HandlerGuard.h"
#include "orders/LineAmounts.h"
#include "orders/OrderAmounts.h"
#include "orders/OrderPrint.h"
#include "orders/PurchaseOrderSave.h"
#include "orders/PurchaseSave.h"
#include "orders/SellLinesModel.h"
#include "ui/CellEdits.h"
#include "ui/GridLayouts.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <cmath>

namespace orders {

namespace {

// Text that does not parse counts as 0, so "12.5" gives 12.5 while an empty field or "abc" gives
// 0. Grouped digits do not parse either: "1,234.50" also comes back as 0.
double numberOf(const QLineEdit* e) {
    bool ok = false;
    const double v = e->text().trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// For messages. The English locale groups thousands, so 1234.5 becomes "1,234.50", a form numberOf
// would read as 0.
QString money(double v) {
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

} // namespace

// A transfer line whose issuing and receiving warehouse are the same would be saved and move
// nothing; the first such line is named with the ways to set its warehouses, and the save stops.
bool TBookInForm::transferLinesMove() {
    const int fTo = TQ_BookInInfo.fieldIndex(QStringLiteral("lib_no"));
    // On a transfer line tempnumber holds the issuing warehouse. During a conversion the same
    // field carries the arrived quantity, so its meaning depends on the kind of order.
    const int fFrom = TQ_BookInInfo.fieldIndex(QStringLiteral("tempnumber"));
    for (int r = 0; r < TQ_BookInInfo.recordCount(); ++r) {
        const int to = TQ_BookInInfo.valueAt(r, fTo).toInt();
        // An empty field reads as 0, so a line with neither warehouse filled in compares equal (0
        // and 0) and stops the save as well.
        if (to != TQ_BookInInfo.valueAt(r, fFrom).toInt())
            continue;
        // The cursor goes to the offending line before the message, so the user returns to the
        // cell that needs changing.
        TQ_BookInInfo.setCurrentRow(r);
        SelectColumn(QStringLiteral("lib_no"));
        Grid->setFocus();
        ui::ShowMessage(
            QStringLiteral("第%1行《%2》的转出仓和转入仓都是%3号仓，这样转仓不移动库存，不能保存。\n"
                           "请在这一行的“转入仓”或“转出仓”列填另一个仓号；或在“仓库”处选“转入仓”或"
                           "“转出仓”和仓库，再按“重置仓号”（改所有行）。")
                .arg(r + 1)
                .arg(TQ_BookInInfo.asString(QStringLiteral("book_name")).trimmed())
                .arg(to));
        return false;
    }
    return true;
}

// Runs the checks in order and returns false at the first one that refuses. The three output
// arguments are filled along the way, so the caller may use them only after a true result. Checks
// that need no answer come before the confirmation; the distribution and the credit limit follow
// it, because they may ask questions of their own.
bool TBookInForm::saveChecks(int& modeId, bool& newSettled, std::shared_ptr<DistGenerate>& distribution) {
    const core::RunState& g = core::G();
    const bool isNew = Is_OpType == u"insert";
    if (!ClientAsShown())
        return false;
    // A transfer, kind L, is exempt because it has no supplier to choose; OpenSavedOrder gives it
    // the fixed client 2.
    if (Is_Ctype != u"L" && (CT_Client_Name->currentText().trimmed().isEmpty() || Ii_ClientID == 0)) {
        ui::ShowMessage(QStringLiteral("供货单位不能为空"));
        CT_Client_ID->setFocus();
        return false;
    }
    if (CT_Mode->currentText().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择支付方式"));
        CT_Mode->setFocus();
        return false;
    }
    if (TQ_BookInInfo.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请输入书目记录"));
        return false;
    }
    if (!core::SaveStoreKnown(Is_StoreNO))
        return false;
    if (Ib_PostError) {
        Grid->setFocus();
        return false;
    }
    if (Is_Ctype == u"L" && !transferLinesMove())
        return false;
    // Pairs of field name and the column caption for it. A transfer adds its issuing warehouse, so
    // both ends of the move are checked; the other kinds have lib_no alone.
    std::vector<std::pair<QString, QString>> libFields{
        {QStringLiteral("lib_no"), Is_Ctype == u"L" ? QStringLiteral("转入仓") : QStringLiteral("仓号")}};
    if (Is_Ctype == u"L")
        libFields.emplace_back(QStringLiteral("tempnumber"), QStringLiteral("转出仓"));
    if (!core::EditedLinesKeepStoreLibs(TQ_BookInInfo, libFields, stockQuantityField(),
                                        [this](const QString& field) {
                                            SelectColumn(field);
                                            Grid->setFocus();
                                        }))
        return false;
    if (!isNew && (Is_Ctype == u"I" || Is_Ctype == u"B") &&
        TQ_BookIn.oldValue(QStringLiteral("money_no")).toDouble() <
            TQ_BookIn.oldValue(QStringLiteral("money_s")).toDouble())
        SetMoneyNoDisp();
    // Applies to new orders alone, so an old order can still be changed. The server's clock
    // decides, and whole dates are compared: a server date equal to Gd_UptOrderDate passes
    // whatever the time of day.
    if (isNew && g.SYS_UPTORDERDAYSEL != u"0" && !Ib_TimeLimt_Right &&
        core::GetServerDateTime().date() < g.Gd_UptOrderDate.date()) {
        ui::ShowMessage(QStringLiteral("系统日期不在可允许做单日期范围内!,可查看修改系统日期"));
        return false;
    }
    modeId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
    if (isNew && Is_Ctype == u"I" && !CT_Allot_no->text().trimmed().isEmpty()) {
        db::Query q = core::MainDb().exec(
            QStringLiteral(
                "select order_no from wq_loading where store_no=:s and client_id=:c and ctype='I' and "
                "resp_no=:r"),
            {{QStringLiteral("s"), Is_StoreNO},
             {QStringLiteral("c"), Ii_ClientID},
             {QStringLiteral("r"), CT_Allot_no->text().trimmed()}});
        if (q.next())
            ui::ShowMessage(QStringLiteral("注意！有相同对方单号,此单可能已录过，请查实。"));
    }
    newSettled = core::IsCashPayMode(CT_Mode->currentText().trimmed());
    if ((Is_Ctype == u"I" || Is_Ctype == u"B") && newSettled &&
        !core::HasRight(g.Gs_StoreNo, QStringLiteral("PAYMONEY_INPUT"), false)) {
        ui::ShowMessage(QStringLiteral("注意！没有付款录入权限，支付方式请选挂帐方式。"));
        return false;
    }
    if (!ui::AskYesNo(QStringLiteral("确认保存吗？")))
        return false;
    // A distribution pending in the distribution window asks its questions and takes its numbers
    // now; it is generated inside this save's transaction, so it stands or falls with the order.
    distribution.reset();
    // With nothing pending the pointer stays null, and SaveBtnClick tests it before each use.
    if (IFM_DisbtBook && IFM_DisbtBook->HasPending())
        distribution = IFM_DisbtBook->PrepareGeneration(true);
    // A limit of 0 or less means that no limit is applied.
    if (Is_Ctype == u"I" && g.USECLIENTLIMT == u"1") {
        const double limit = core::GetClientSubMoney(Is_StoreNO, Ii_ClientID, QStringLiteral("P"));
        if (limit > 0) {
            // An existing order hands over its own number, a new one an empty string. The order's
            // current net amount is added separately below, so its saved amount must not count a
            // second time.
            const double open =
                core::GetClientDebt(QStringLiteral("P"), Ii_ClientID, isNew ? QString() : Is_OrderNO,
                                    Settings.FstOrderCalFlag, Is_StoreNO);
            const double net = Totals().moneyS;
            // With 800 open, a net of 300 and a limit of 1000 the excess is 100 and the user is
            // asked. A net of 200 gives exactly 0 and passes without a question.
            const double excess = open + net - limit;
            if (excess > 0 &&
                !ui::AskYesNo(QStringLiteral("注意：") + CT_Client_Name->currentText() +
                              QStringLiteral("\r\n 此单：") + money(net) + QStringLiteral("\r\n 未收：") +
                              money(open) + QStringLiteral("\r\n 限额：") + money(limit) +
                              QStringLiteral("\r\n 差额：") + money(excess) +
                              QStringLiteral("\r\n继续操作吗？")))
                return false;
        }
    }
    return true;
}

// Saves in a fixed sequence: open edits are settled, saveChecks decides, the input is collected
// from the widgets, and PurchaseOrderSave then goes through number, prepare and save. The later
// steps rely on the earlier ones, so a new check belongs before the input is built and a new input
// field before it is moved into the save object.
void TBookInForm::SaveBtnClick() {
    // The button's enabled state doubles as the lock against saving: afterSave, and loading an
    // order for conversion, disable it, and this test then ends the call at once.
    if (Converting() || !SaveBtn->isEnabled())
        return;
    if (!ui::CommitOpenEdits(this)) {
        Grid->setFocus(); // on the refused cell, told why
        return;
    }
    setFocus(); // a field being edited is stored
    // A line still being edited has to be posted before the checks read the dataset. An Abort from
    // the line check ends the save quietly; other exceptions pass on to the caller.
    if (TQ_BookInInfo.state() != db::Dataset::State::Browse) {
        try {
            TQ_BookInInfo.post();
        } catch (const db::Abort&) {
            Grid->setFocus(); // the line check has said why
            return;
        }
    }
    // The filter comes off before the checks and the save go over the lines, so that they do not
    // work on a filtered view.
    if (cbx_IsFiltered->isChecked()) {
        cbx_IsFiltered->setChecked(false);
        applyFilter();
    }
    int modeId = -1;
    bool newSettled = false;
    std::shared_ptr<DistGenerate> distribution;
    if (!saveChecks(modeId, newSettled, distribution))
        return;
    const bool isNew = Is_OpType == u"insert";
    const core::RunState& g = core::G();
    // Created after the last question of saveChecks, so the wait cursor does not cover those
    // dialogs. It ends with the function, also when an exception leaves it.
    ui::WaitCursor wait;
    if (distribution)
        distribution->number();
    // Lowered for the whole save. Each way out has to raise it again: afterSave does so on
    // success, the two catch blocks on failure.
    Lb_QueryLib = false;
    PurchaseSaveInput in;
    in.kind = Is_Ctype;
    // Anything but "insert" is saved as an update, so isNew is the one distinction passed on.
    in.opType = isNew ? QStringLiteral("insert") : QStringLiteral("update");
    in.storeNo = Is_StoreNO;
    in.clientId = Ii_ClientID;
    in.modeId = modeId;
    in.newSettled = newSettled;
    // The cash amount travels as typed, while the other fee is parsed here and counts as 0 when it
    // is blank or not a number.
    in.cashText = Et_Cash->text();
    in.otherFee = numberOf(Et_OtherFee);
    in.sentMode = cb_SendMode->currentText();
    in.salesman = cbx_man->currentText();
    in.respNo = CT_Allot_no->text().trimmed();
    in.remark = core::StripQuotes(CT_Remark->text().trimmed());
    in.toDate = QDateTime(CT_To_Date->date(), QTime(0, 0));
    in.addSellDisc = If_AddSellDisc;
    in.settings = Settings;
    // Asked for when an existing order is saved with USEORDERINUPTSTS on and IB_DelUptLog still
    // false. afterSave then sets the flag, so a later save of the same order does not ask again.
    in.clearEditMark = !isNew && g.USEORDERINUPTSTS == u"1" && !IB_DelUptLog;
    // Sources of a conversion go with this save; afterSave empties the list so that the next order
    // does not carry them along.
    in.covSources = ITs_CovQuery;
    // The lambda holds its own shared pointer, which keeps the distribution alive until the save
    // has called it. The connection argument is not used here.
    if (distribution)
        in.pendingDistribution = [distribution](db::Connection&) { distribution->write(); };
    // The input is moved into the save object and must not be read after this line.
    PurchaseOrderSave save(TQ_BookIn, TQ_BookInInfo, std::move(in));
    try {
        // Numbering comes first because the window's order numbers are taken from its result, and
        // afterSave shows Is_OrderNO in the title.
        const PurchaseSaveResult& numbers = save.number();
        Is_OrderNO = numbers.orderNo;
        Is_ClientOno = numbers.clientOno;
        // Stamping the lines changes no amount: the totals wait until the header is filled.
        totalsHeld_ = true;
        save.prepare();
    } catch (...) {
        // Both flags go back to normal before the exception travels on; otherwise the window would
        // stay with its totals held.
        Lb_QueryLib = true;
        totalsHeld_ = false;
        throw;
    }
    // The hold on the totals ends before save starts, so afterSave and the new order it may begin
    // work with live totals.
    totalsHeld_ = false;
    try {
        save.save([this, distribution] {
            // The distribution window hears of the success before afterSave runs, because
            // afterSave may open dialogs and replace the order with a new one.
            if (distribution && IFM_DisbtBook)
                IFM_DisbtBook->AfterGenerated();
            afterSave();
        });
    } catch (...) {
        Lb_QueryLib = true;
        throw;
    }
}

// Runs as the callback of a successful save. It settles the flags and buttons for the saved order
// first and leaves the call to NewOrder or PrintBtnClick to the end, since those move the window
// on to the next order.
void TBookInForm::afterSave() {
    const bool isNew = Is_OpType == u"insert";
    ITs_CovQuery.clear();
    setWindowTitle(PurchaseLookOf(Is_Ctype).name + QStringLiteral(" 单号：") + Is_OrderNO);
    // The save was told to clear the edit mark, so the flag now records that none is left to
    // clear.
    if (!isNew && core::G().USEORDERINUPTSTS == u"1")
        IB_DelUptLog = true;
    ui::ShowDoneMessage(QStringLiteral("成功保存记录"));
    Lb_QueryLib = true;
    // The save has moved the stock: the stock figure shows the current line's stock now.
    LineScrolled();
    // With the save button off, SaveBtnClick returns at once, which keeps the finished order from
    // being saved a second time while the print question is open.
    SaveBtn->setEnabled(false);
    SaveBtn2->setEnabled(false);
    BTN_MDel->setEnabled(false);
    BTN_MADD->setEnabled(false);
    PrintBtn->setEnabled(true);
    if (Is_Ctype == u"I" && Settings.PrnInShowMesg != u"1") {
        NewOrder();
        return;
    }
    // PrintBtnClick starts the new order itself after printing, so NewOrder is called here just
    // for the case without printing.
    if (PrintTypePrintsOrders() && ui::AskYesNo(QStringLiteral("打印单据吗？")))
        PrintBtnClick();
    else
        NewOrder();
}

// --- loading a saved order ------------------------------------------------------------------

void TBookInForm::OpenSavedOrder(const QString& orderNo, const QString& opType) {
    const core::RunState& g = core::G();
    TQ_BookIn.close();
    TQ_BookIn.setSql(
        QStringLiteral("select * from wq_loading where store_no=:store_no and order_no=:order_no"));
    TQ_BookIn.setParam(QStringLiteral("store_no"), Is_StoreNO);
    TQ_BookIn.setParam(QStringLiteral("order_no"), orderNo);
    TQ_BookIn.open();
    // Thrown before Is_OpType, Is_OrderNO and the widgets change, although the header dataset has
    // by then been reopened and is empty.
    if (TQ_BookIn.isEmpty())
        throw db::DbError(QStringLiteral("找不到单据 %1").arg(orderNo));
    // A viewed order is treated as an update whose controls are locked further down. The other
    // values of opType, "convert" included, are kept as they are.
    const bool viewing = opType == u"view";
    Is_OpType = viewing ? QStringLiteral("update") : opType;
    Is_OrderNO = orderNo;
    IB_DelUptLog = false;
    const int client = TQ_BookIn.asInteger(QStringLiteral("client_id"));
    Ii_ClientID = Is_Ctype == u"L" ? 2 : client;
    if (Is_Ctype != u"L") {
        CT_Client_ID->setText(QString::number(client));
        db::Query q =
            core::MainDb().exec(QStringLiteral("select name from wq_client where store_no=:s and id=:id"),
                                {{QStringLiteral("s"), g.Gs_StoreNo}, {QStringLiteral("id"), client}});
        // Entries have the form number, dash, name: client 17 called ABC gives "17-ABC". If the
        // client row is missing, the entry is "17-" and the order still opens.
        const QString item =
            QString::number(client) + u'-' + (q.next() ? q.value(0).toString().trimmed() : QString());
        int i = CT_Client_Name->findText(item);
        // A client missing from the list is added, so the selection cannot fall to -1 and lose the
        // order's supplier.
        if (i < 0) {
            CT_Client_Name->addItem(item);
            i = CT_Client_Name->count() - 1;
        }
        CT_Client_Name->setCurrentIndex(i);
    }
    CT_Discount->setText(QString::number(TQ_BookIn.asFloat(QStringLiteral("discount")), 'f', 3));
    // A salesman no longer in the list gives index -1, which leaves the box without a selected
    // entry; the payment and sending modes below behave the same way.
    cbx_man->setCurrentIndex(cbx_man->findText(TQ_BookIn.asString(QStringLiteral("salesman")).trimmed()));
    // An order without this date leaves the date already shown in the field.
    if (!TQ_BookIn.isNull(QStringLiteral("to_date")))
        CT_To_Date->setDate(TQ_BookIn.asDateTime(QStringLiteral("to_date")).date());
    CT_Mode->setCurrentIndex(CT_Mode->findText(
        core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), TQ_BookIn.asInteger(QStringLiteral("mode_id")))));
    CT_Allot_no->setText(TQ_BookIn.asString(QStringLiteral("resp_no")).trimmed());
    CT_Remark->setText(TQ_BookIn.asString(QStringLiteral("remark")).trimmed());
    cb_SendMode->setCurrentIndex(
        cb_SendMode->findText(TQ_BookIn.asString(QStringLiteral("sent_mode")).trimmed()));
    const double fee = TQ_BookIn.asFloat(QStringLiteral("other_fee"));
    // A zero fee is shown as a blank field, which numberOf turns back into 0 on saving.
    Et_OtherFee->setText(fee != 0 ? QString::number(fee, 'f', 2) : QString());
    if (Is_Ctype == u"I")
        SetDiscAndSubS();
    // Held low while the lines are loaded and, for a conversion, rewritten row by row; it is
    // raised again just before the totals are refreshed.
    Lb_QueryLib = false;
    TQ_BookInInfo.close();
    const bool converting = opType == u"convert";
    // A conversion loads just the lines with something outstanding. A line whose book_num has come
    // down to 0 is left out.
    TQ_BookInInfo.setSql(
        PurchaseLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no") +
                         (converting ? QStringLiteral(" and a.book_num>0") : QString())));
    TQ_BookInInfo.setParam(QStringLiteral("store_no"), Is_StoreNO);
    TQ_BookInInfo.setParam(QStringLiteral("order_no"), orderNo);
    TQ_BookInInfo.open();
    Is_ClientOno = TQ_BookIn.asString(QStringLiteral("client_ono"));
    setWindowTitle(PurchaseLookOf(Is_Ctype).name + QStringLiteral(" 单号：") + orderNo);
    if (converting) {
        // The arrived quantity starts as the outstanding one; prices come from the book card.
        // The book cards of the whole order in one query.
        struct Card {
            QVariant name, isbn, publish, price;
        };
        // Keyed by book id, so several lines of the same book share one card.
        QHash<int, Card> cards;
        db::Query q = core::MainDb().exec(
            QStringLiteral("select b.id,b.name,b.isbn,b.publish,b.price,b.in_price from wq_bookinfo b where "
                           "b.store_no=:s and b.id in (select a.book_id from wq_loadmemo a where "
                           "a.store_no=:store_no and a.order_no=:order_no)"),
            {{QStringLiteral("s"), g.Gs_StoreNo},
             {QStringLiteral("store_no"), Is_StoreNO},
             {QStringLiteral("order_no"), orderNo}});
        // Column 4 is price and column 5 in_price: a business of type 图书 takes the first, the
        // others take the second.
        while (q.next())
            cards.insert(q.value(0).toInt(), {q.value(1), q.value(2), q.value(3),
                                              g.BUSI_TYPE != u"图书" ? q.value(5) : q.value(4)});
        for (int r = 0; r < TQ_BookInInfo.recordCount(); ++r) {
            TQ_BookInInfo.setCurrentRow(r);
            // Up while the fields of the line are written one after another, and down again before
            // the post. SetLineAmounts works out the amounts once, after price and quantity are
            // both in place.
            amountsBusy_ = true;
            const auto card = cards.constFind(TQ_BookInInfo.asInteger(QStringLiteral("book_id")));
            // A book without a card keeps the name, ISBN, publisher and price loaded from the
            // order line.
            if (card != cards.constEnd()) {
                TQ_BookInInfo.setValue(QStringLiteral("book_name"), card->name);
                TQ_BookInInfo.setValue(QStringLiteral("isbn"), card->isbn);
                TQ_BookInInfo.setValue(QStringLiteral("publish"), card->publish);
                TQ_BookInInfo.setValue(QStringLiteral("price"), card->price);
            }
            // A line with 30 outstanding starts with tempnumber 30, number_c 0 and amounts for 30
            // copies. The user may then change tempnumber, which Btn_CovInClick reads as the
            // arrived quantity.
            const int outstanding = TQ_BookInInfo.asInteger(QStringLiteral("book_num"));
            TQ_BookInInfo.setValue(QStringLiteral("tempnumber"), outstanding);
            TQ_BookInInfo.setValue(QStringLiteral("number_c"), 0);
            SetLineAmounts(TQ_BookInInfo, outstanding);
            amountsBusy_ = false;
            TQ_BookInInfo.post();
        }
        // These are display values of the conversion, never written back to the X order.
        TQ_BookInInfo.commitUpdates();
        // The loop above leaves the cursor on the last line, so it is put back to the first.
        TQ_BookInInfo.first();
        // The source order must not be saved from this state; Btn_CovIn is the way forward.
        SaveBtn->setEnabled(false);
        SaveBtn2->setEnabled(false);
        // The caption is also a switch: Btn_CovInClick compares it to choose between a purchase
        // and a return, and CloseBtnClick quotes it. Changing the text here without changing that
        // comparison would send the conversion down the other branch.
        Btn_CovIn->setText(QStringLiteral("转进货"));
        Btn_CovIn->setVisible(true);
        Btn_CovIn->setEnabled(true);
        setConversionColumns(true);
    }
    if (viewing) {
        // Looking only: nothing can change, and the order carries no edit mark of ours.
        IB_DelUptLog = true;
        for (QWidget* w : std::initializer_list<QWidget*>{SaveBtn, SaveBtn2, BTN_MDel, BTN_MADD, CT_ISBN,
                                                          Et_BookNum, Btn_UptAll, Btn_ReSetLib})
            w->setEnabled(false);
        // Disabling the buttons does not stop typing in cells, so the grid loses its edit triggers
        // too.
        Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    Lb_QueryLib = true;
    updateTotals();
}

// Loads a sales order into the purchase datasets as the source of a purchase return. The supplier
// is not set from it: Ii_ClientID stays as it was, and Btn_CovInClick insists on one before
// converting.
void TBookInForm::OpenSalesReturnForConversion(const QString& orderNo) {
    TQ_BookIn.close();
    TQ_BookIn.setSql(QStringLiteral("select * from wq_sell where store_no=:store_no and order_no=:order_no"));
    TQ_BookIn.setParam(QStringLiteral("store_no"), Is_StoreNO);
    TQ_BookIn.setParam(QStringLiteral("order_no"), orderNo);
    TQ_BookIn.open();
    if (TQ_BookIn.isEmpty())
        throw db::DbError(QStringLiteral("找不到单据 %1").arg(orderNo));
    // Kind and number of the sales order are kept in their own members, apart from Is_Ctype and
    // Is_OrderNO, and are later handed over as the conversion's source.
    Is_CovSaleKind = TQ_BookIn.asString(QStringLiteral("ctype")).trimmed();
    Is_CovSaleOrderNo = orderNo;
    Lb_QueryLib = false;
    TQ_BookInInfo.close();
    QString sql = PurchaseLinesSql(QStringLiteral("and a.store_no=:store_no and a.order_no=:order_no"));
    // Swaps the table and keeps the alias, so the columns and conditions on a still fit. The match
    // is on the exact text: if PurchaseLinesSql spelled its from clause differently, nothing would
    // be replaced and the purchase lines would be read.
    sql.replace(QStringLiteral("from wq_loadmemo a"), QStringLiteral("from wq_sellmemo a"));
    TQ_BookInInfo.setSql(sql);
    TQ_BookInInfo.setParam(QStringLiteral("store_no"), Is_StoreNO);
    TQ_BookInInfo.setParam(QStringLiteral("order_no"), orderNo);
    TQ_BookInInfo.open();
    Lb_QueryLib = true;
    SaveBtn->setEnabled(false);
    SaveBtn2->setEnabled(false);
    Btn_CovIn->setText(QStringLiteral("转进货退货"));
    Btn_CovIn->setVisible(true);
    Btn_CovIn->setEnabled(true);
    updateTotals();
}

// --- conversion -------------------------------------------------------------------------------

void TBookInForm::Btn_CovInClick() {
    if (!ui::CommitOpenEdits(this)) {
        Grid->setFocus();
        return;
    }
    setFocus();
    if (TQ_BookInInfo.state() != db::Dataset::State::Browse) {
        try {
            TQ_BookInInfo.post();
        } catch (const db::Abort&) {
            Grid->setFocus(); // the line check has said why
            return;
        }
    }
    if (!ClientAsShown())
        return;
    if (CT_Client_Name->currentText().trimmed().isEmpty() || Ii_ClientID == 0) {
        ui::ShowMessage(QStringLiteral("供货单位不能为空"));
        CT_Client_ID->setFocus();
        return;
    }
    // Looks at the status in the loaded header, so it reflects the moment the order was opened.
    if (TQ_BookIn.asString(QStringLiteral("sts")).trimmed() == u"2") {
        ui::ShowMessage(QStringLiteral("已转为过进货单，不能再转。"));
        return;
    }
    if (TQ_BookInInfo.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请输入书目记录"));
        return;
    }
    // Every line of the conversion books its stock anew, a warehouse of the source included.
    if (!core::LinesNameStoreLibs(TQ_BookInInfo, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}},
                                  [this](const QString& field) {
                                      SelectColumn(field);
                                      Grid->setFocus();
                                  }))
        return;
    // Decides the whole direction: true turns an X order into kind I, false turns the loaded sales
    // order into kind B.
    const bool toIn = Btn_CovIn->text() == u"转进货";
    const QString name = toIn ? QStringLiteral("进货单") : QStringLiteral("进货退货单");
    if (!ui::AskYesNo(QStringLiteral("确认转为") + name + QStringLiteral("吗？")))
        return;
    PurchaseConversion conv;
    conv.sourceKind = toIn ? QStringLiteral("X") : Is_CovSaleKind;
    conv.sourceStoreNo = Is_StoreNO;
    conv.sourceOrderNo = toIn ? Is_OrderNO : Is_CovSaleOrderNo;
    conv.targetKind = toIn ? QStringLiteral("I") : QStringLiteral("B");
    conv.storeNo = Is_StoreNO;
    conv.clientId = Ii_ClientID;
    conv.sendMode = cb_SendMode->currentText();
    conv.fee = numberOf(Et_OtherFee);
    conv.modeId = core::GetComboDictKeyId(CT_Mode, QStringLiteral("WQ_BOOKOUT"));
    conv.settled = core::IsCashPayMode(CT_Mode->currentText().trimmed());
    conv.cashText = Et_Cash->text();
    conv.toDate = QDateTime(CT_To_Date->date(), QTime(0, 0));
    conv.respNo = CT_Allot_no->text();
    conv.remark = core::StripQuotes(CT_Remark->text());
    conv.salesman = cbx_man->currentText();
    const db::Dataset& l = TQ_BookInInfo;
    auto f = [&l](const char* n) { return l.fieldIndex(QLatin1String(n)); };
    for (int r = 0; r < l.recordCount(); ++r) {
        ConversionLine c;
        // A line added in this window has no counterpart in the source order, so its source
        // sequence and outstanding quantity are both passed as 0. So are those of all lines of a
        // return.
        const bool loaded = l.rowStatus(r) != db::RowStatus::Inserted;
        c.sourceSeqNo = toIn && loaded ? l.valueAt(r, f("seq_no")).toInt() : 0;
        // The old value is what the order had outstanding when loaded; later edits do not alter
        // it. With 30 outstanding and 35 typed as arrived, outstanding is 30 and quantity 35.
        c.outstanding = toIn && loaded ? l.oldValueAt(r, f("book_num")).toInt() : 0;
        // The arrived quantity sits in tempnumber for a purchase; a return takes book_num
        // directly.
        c.quantity = toIn ? l.valueAt(r, f("tempnumber")).toInt() : l.valueAt(r, f("book_num")).toInt();
        c.bookId = l.valueAt(r, f("book_id")).toInt();
        c.libNo = l.valueAt(r, f("lib_no")).toInt();
        c.libPosition = l.valueAt(r, f("lib_position")).toString();
        c.price = l.valueAt(r, f("price")).toDouble();
        c.discount = l.valueAt(r, f("discount")).toDouble();
        c.exchRate = l.valueAt(r, f("exch_rate")).toDouble();
        c.isbn = l.valueAt(r, f("isbn")).toString();
        c.bookName = l.valueAt(r, f("book_name")).toString();
        c.publish = l.valueAt(r, f("publish")).toString();
        c.remark = l.valueAt(r, f("remark")).toString();
        c.addMesg = l.valueAt(r, f("add_mesg")).toString();
        c.inMode = l.valueAt(r, f("in_mode")).toString();
        c.packNum = l.valueAt(r, f("pack_num")).toInt();
        conv.lines << c;
    }
    ui::WaitCursor wait;
    Lb_QueryLib = false;
    ConversionResult res;
    try {
        res = ConvertPurchaseOrder(conv);
    } catch (...) {
        Lb_QueryLib = true;
        throw;
    }
    // Disabled and hidden so that the same source is not converted twice; this also silences the
    // reminder in CloseBtnClick.
    Btn_CovIn->setEnabled(false);
    Btn_CovIn->setVisible(false);
    // An excess is reported after the conversion has gone through and does not undo it.
    if (!res.excessBooks.isEmpty())
        ui::ShowMessage(QStringLiteral("以下书目实到数量超过报订未到数量，已按实到数量入库：\r\n") +
                        res.excessBooks.join(QStringLiteral("\r\n")));
    ui::ShowDoneMessage(toIn ? QStringLiteral("已经成功转为进货单")
                             : QStringLiteral("已经成功转为进货退货单"));
    Lb_QueryLib = true;
}

// --- printing ---------------------------------------------------------------------------------

void TBookInForm::PrintBtnClick() {
    const core::RunState& g = core::G();
    const PurchasePrintTitle t = PurchasePrintTitleOf(Is_Ctype);
    if (!PrintTypePrintsOrders()) {
        ui::ShowMessage(
            QStringLiteral("打印类型为“标准单”，进货类单据不在此窗口打印；请在系统设置的“打印类型”中选择"
                           "“自定义单”或“分类打印”。"));
        return;
    }
    // Without a loaded header there is no order to print, and the window is left as it is.
    if (TQ_BookIn.isEmpty())
        return;
    PurchasePrintInfo info;
    info.kind = Is_Ctype;
    info.orderNo = Is_OrderNO;
    // Date, operator and money_no are read from the stored row, whereas the client, modes, remark
    // and totals below come from the window. If no row is found, these three keep their defaults.
    db::Query h = core::MainDb().exec(
        QStringLiteral(
            "select order_date,operator,money_no from wq_loading where store_no=:s and order_no=:o"),
        {{QStringLiteral("s"), Is_StoreNO}, {QStringLiteral("o"), Is_OrderNO}});
    QString operatorName;
    if (h.next()) {
        info.orderDate = h.value(0).toDateTime();
        operatorName = h.value(1).toString().trimmed();
        info.moneyNo = h.value(2).toDouble();
    }
    info.now = QDateTime::currentDateTime();
    info.partnerText = CT_Client_Name->currentText();
    info.clientOno = Is_ClientOno.trimmed();
    info.payMode = CT_Mode->currentText();
    info.sendMode = cb_SendMode->currentText();
    info.respNo = CT_Allot_no->text();
    info.feeText = Et_OtherFee->text();
    const core::OrderLineTotals tot = Totals();
    info.recNum = tot.recNum;
    info.bookSum = int(tot.bookNum);
    info.moneyM = tot.moneyM;
    info.moneyS = tot.moneyS;
    info.remark = CT_Remark->text().trimmed();
    // Each warehouse becomes number, colon, name and a trailing space, such as "1:Main ".
    for (int r = 0; r < TQ_LibNo.recordCount(); ++r)
        info.warehouses
            << TQ_LibNo.valueAt(r, TQ_LibNo.fieldIndex(QStringLiteral("id"))).toString() + u':' +
                   TQ_LibNo.valueAt(r, TQ_LibNo.fieldIndex(QStringLiteral("lib_name"))).toString().trimmed() +
                   u' ';
    // The company data are optional: with the module absent, its dataset closed or empty, both
    // fields stay blank and printing goes on.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen() && !core::WQdata->TQ_Corp.isEmpty()) {
        info.corpSalesman = core::WQdata->TQ_Corp.asString(QStringLiteral("salesman")).trimmed();
        info.corpPhone = core::WQdata->TQ_Corp.asString(QStringLiteral("dg_no")).trimmed();
    }
    info.printMoneyNo = g.PRNORDERMONEYNO == u"1";
    // A setting of 0 or below falls back to 80.
    info.remarkMax = g.PRN_ORDERREMARKMAX > 0 ? g.PRN_ORDERREMARKMAX : 80;
    OrderPrintJob job;
    job.formOption = t.formOption;
    job.tableName = QStringLiteral("wq_loading");
    job.storeNo = Is_StoreNO;
    job.orderNo = Is_OrderNO;
    job.kind = Is_Ctype;
    job.operatorName = operatorName;
    // The window's own lines are handed over for print type 1 alone. This is a plain pointer to
    // the member dataset, so the lines must stay loaded until PrintSavedOrder returns; NewOrder
    // therefore comes after it.
    job.lines = g.PRN_ORDERTYPE == 1 ? &TQ_BookInInfo : nullptr;
    // A title configured for this form and order kind wins; the built-in one is the default.
    job.title = core::GetConfigValue(QStringLiteral("PRN_ODRTLE") + t.formOption + Is_Ctype, t.title);
    job.items = PurchasePrintHeaderLines(info);
    Lb_QueryLib = false;
    PrintSavedOrder(this, job);
    Lb_QueryLib = true;
    NewOrder();
}

// --- closing ----------------------------------------------------------------------------------

void TBookInForm::CloseBtnClick() {
    // A reminder and no obstacle: closing continues either way. isHidden tells whether the button
    // itself was hidden, while isVisible would also depend on its parents being shown.
    if (!Btn_CovIn->isHidden() && Btn_CovIn->isEnabled() && !TQ_BookInInfo.isEmpty())
        ui::ShowMessage(QStringLiteral("注意!还没有") + Btn_CovIn->text() + u'!');
    close();
}

void TBookInForm::closeEvent(QCloseEvent* event) {
    // A figure still in a cell's editor is written first; a refused one keeps the window.
    if (!closingConfirmed_ && !ui::CommitOpenEdits(this)) {
        event->ignore();
        return;
    }
    // Asked when lines are present, so an empty window closes without a question.
    if (!closingConfirmed_ && TQ_BookInInfo.isOpen() && !TQ_BookInInfo.isEmpty() &&
        !ui::AskYesNo(QStringLiteral("确认退出吗？"))) {
        event->ignore();
        return;
    }
    // Set once the user has agreed, so another close event neither commits edits nor asks again.
    // The column layout and the edit mark follow after this point, because a refused close must
    // leave the order marked as being edited.
    closingConfirmed_ = true;
    guard([this] {
        ui::SaveGridColumns(Grid, ui::COLPOS_BOOKIN);
        clearEditMark();
    });
    // Set by property name, so this text has to match the name that window uses.
    if (IFM_CovertOrder)
        IFM_CovertOrder->setProperty("IB_FMC_Close", false);
    if (IFM_BookHistory)
        IFM_BookHistory->close();
    if (IFM_DisbtBook)
        IFM_DisbtBook->close();
    event->accept();
}

} // namespace orders
