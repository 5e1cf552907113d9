// The purchase-side order window: its lines (adding a book, line rules, keys, batch edits,
// 查书指定).
#include "core/BookLookup.h"
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/HandlerGuard.h"
#include "orders/LineAmounts.h"
#include "orders/LineTally.h"
#include "orders/SellLinesModel.h"
#include "ui/CellEdits.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <functional>

namespace orders {

namespace {

// Holds a flag for a scope and puts the previous value back.
class FlagScope {
public:
    // The old value is read in the initialiser list, before the body overwrites the flag. Scopes
    // on the same flag can nest, since each puts back what it found rather than a fixed value.
    FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    // Runs on early returns and exceptions too, so a cancelled or refused edit can't leave the
    // window's flags stuck.
    ~FlagScope() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

// Runs an action when the scope ends.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> f) : f_(std::move(f)) {}
    // Runs on every way out of the scope, exceptions included. The action itself must not throw,
    // because an exception leaving a destructor ends the program.
    ~ScopeExit() { f_(); }

private:
    std::function<void()> f_;
};

} // namespace

int TBookInForm::ColumnOf(const QString& field) const {
    return model_->columnOfField(field);
}

// The field under the grid's cursor in lower case, as GridEnter compares it; empty when no cell is
// current or the column has no field.
QString TBookInForm::CurrentField() const {
    const QModelIndex current = Grid->currentIndex();
    const int field = current.isValid() ? model_->fieldOfColumn(current.column()) : -1;
    return field >= 0 ? TQ_BookInInfo.fieldName(field).toLower() : QString();
}

// Moves the grid's cursor within the dataset's current line and remembers the column's title in
// Ls_LastCol. An unknown field or an order without lines leaves both as they were.
void TBookInForm::SelectColumn(const QString& field) {
    const int column = ColumnOf(field);
    if (column < 0 || TQ_BookInInfo.isEmpty())
        return;
    Grid->setCurrentIndex(model_->index(TQ_BookInInfo.currentRow(), column));
    Ls_LastCol = model_->headerData(column, Qt::Horizontal).toString();
}

// The quantity that amounts and packs are worked out from. With book_num 10 and tempnumber 4, a
// conversion counts 4 and any other order counts 10, because outside conversions tempnumber is no
// quantity.
int TBookInForm::workingQuantity() const {
    return Converting() ? TQ_BookInInfo.asInteger(QStringLiteral("tempnumber"))
                        : TQ_BookInInfo.asInteger(QStringLiteral("book_num"));
}

// --- adding a book --------------------------------------------------------------------------

void TBookInForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    AddMemo(Books, Args.Quantity, Args.Discount, Args.Remark, Args.ExtraText);
}

void TBookInForm::SetLookupCode(const QString& Code) {
    ui::ShowLookupCode(CT_ISBN, codeLookup_, Code);
}

// Handles a saved book as if its code had been typed. The query type is switched first because
// CT_ISBNKeyPress reads it for the lookup; if both codes are blank, the lookup ends without doing
// anything.
void TBookInForm::BookSaved(const core::SavedBook& Book) {
    const bool byIsbn = !Book.Isbn.trimmed().isEmpty();
    cb_QueryType->setCurrentIndex(
        cb_QueryType->findText(byIsbn ? QStringLiteral("ISBN") : QStringLiteral("自编号")));
    CT_ISBN->setText(byIsbn ? Book.Isbn.trimmed() : Book.SelfNo.trimmed());
    CT_ISBNKeyPress();
}

// Adds one book as a new line: asks about a duplicate, prices the book, fills and posts the line,
// then refreshes stock label, cursor and totals. When the operator declines the duplicate no line
// is added, which CT_ISBNKeyPress notices by the unchanged line count.
void TBookInForm::AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount,
                          const QString& Ps_Remark, const QString& Ps_AddMesg) {
    const core::RunState& g = core::G();
    Ls_LastCol.clear();
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope held(totalsHeld_, true);
    // The filter goes off so that the new line can't be hidden by it. setChecked raises no clicked
    // signal, so the rows are refreshed here directly.
    if (cbx_IsFiltered->isChecked()) {
        cbx_IsFiltered->setChecked(false);
        applyFilter();
    }
    const SellBook book = SellBook::FromRecord(Qry_Temp);
    db::Dataset& l = TQ_BookInInfo;
    const int fStore = l.fieldIndex(QStringLiteral("store_no"));
    const int fBook = l.fieldIndex(QStringLiteral("book_id"));
    // The tally knows whether the book may be among the lines (a line without a store counts
    // for every store); only then are the lines searched for it.
    const bool inOrder = tally_->holdsBook(book.id, Is_StoreNO) || tally_->holdsBook(book.id, QString());
    // inOrder stands in the loop condition, so a book the tally doesn't hold costs no walk through
    // the lines.
    for (int r = 0; inOrder && r < l.recordCount(); ++r) {
        if (l.valueAt(r, fBook).toInt() != book.id ||
            (!l.valueAt(r, fStore).isNull() &&
             l.valueAt(r, fStore).toString().trimmed() != Is_StoreNO.trimmed()))
            continue;
        // The line found becomes current before the question, so the operator sees which one is
        // meant. No stays on it, Cancel also clears the code box and goes to its quantity, and Yes
        // adds a second line without asking about further duplicates.
        l.setCurrentRow(r);
        const ui::Answer a =
            ui::AskYesNoCancel(QStringLiteral("已选择了此种书目，再选吗？"), QStringLiteral("系统提示"));
        if (a == ui::Answer::No)
            return;
        if (a == ui::Answer::Cancel) {
            CT_ISBN->clear();
            SelectColumn(QStringLiteral("book_num"));
            return;
        }
        break;
    }
    // Counted before the append, so seq_no runs from 1: with three lines present, the new one gets
    // 4.
    const int before = l.recordCount();
    const std::optional<LastPurchase> last = FindLastPurchase(Is_Ctype, Is_StoreNO, book.id, Ii_ClientID);
    const bool inPriceClass = Settings.InMusicInPrice == u"1" && GetInPriceClassFlag(book.busi_class);
    // Pricing may put a question to the operator. It runs before the append, so no half-filled
    // line is open while the question waits.
    const PurchasePricing p =
        PricePurchaseLine(book, Settings, Is_Ctype, CT_Discount->text(), inPriceClass, last, Pf_Discount,
                          [](const QString& q) { return ui::AskYesNo(q, QStringLiteral("系统提示")); });
    // Keeps lineFieldChanged quiet while the fields are filled one by one; it would otherwise work
    // out amounts from a line that has a price but no discount yet. The amounts are set once,
    // further down.
    FlagScope busy(amountsBusy_, true);
    l.append();
    try {
        // In a transfer tempnumber holds the warehouse the goods leave, preset from the run state;
        // in other orders it starts at 0.
        l.setValue(QStringLiteral("tempnumber"), Is_Ctype == u"L" ? g.Gi_LibNo : 0);
        l.setValue(QStringLiteral("originnumber"), 0);
        l.setValue(QStringLiteral("covstsnum"), QStringLiteral("0"));
        // Only a new order numbers its lines here; BTN_MDelClick keeps the numbers without gaps
        // under the same condition.
        if (Is_OpType == u"insert")
            l.setValue(QStringLiteral("seq_no"), before + 1);
        l.setValue(QStringLiteral("book_id"), book.id);
        // A book without an ISBN shows its self_no in the ISBN column, so the column is filled for
        // such books too.
        l.setValue(QStringLiteral("isbn"), book.isbn.trimmed().isEmpty() ? book.self_no : book.isbn);
        l.setValue(QStringLiteral("self_no"), book.self_no);
        l.setValue(QStringLiteral("pub_time"), book.pub_time);
        l.setValue(QStringLiteral("issue_no"), book.issue_no);
        l.setValue(QStringLiteral("pub_no"), book.pub_no);
        l.setValue(QStringLiteral("book_name"), book.name);
        l.setValue(QStringLiteral("publish"), book.publish);
        if (!book.publish_date.isNull())
            l.setValue(QStringLiteral("publish_date"), book.publish_date);
        l.setValue(QStringLiteral("author"), book.author);
        l.setValue(QStringLiteral("self_class"), book.self_class);
        // Texts are cut to the lengths given in Settings before they are stored; remark and
        // add_mesg below are treated the same way.
        l.setValue(QStringLiteral("in_mode"), book.in_mode.left(Settings.InModeLenOrder));
        l.setValue(QStringLiteral("media"), book.media);
        l.setValue(QStringLiteral("pack_num"), book.pack);
        l.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        l.setValue(QStringLiteral("remark"), Ps_Remark.left(Settings.MemoRmkLenOrder));
        // A text handed over by the caller wins. The window's own box counts only while it is set
        // to 其它信息, as the same box also serves the other batch fields.
        QString addMesg = Ps_AddMesg;
        if (addMesg.isEmpty() && cb_UptType->currentText() == u"其它信息")
            addMesg = Et_AddMesg->text().trimmed();
        l.setValue(QStringLiteral("add_mesg"), addMesg.left(Settings.RmkLenOrder));
        l.setValue(QStringLiteral("exch_rate"), 0);
        // "1" marks a price the operator should look at. The same mark decides whether the cursor
        // goes to the price or to the quantity, here and in CT_ISBNKeyPress.
        l.setValue(QStringLiteral("uptprice_sts"), p.checkPrice ? QStringLiteral("1") : QStringLiteral("0"));
        // Lines of a new order carry the current time; lines added to a loaded order take its
        // order_date, so they are dated like the order they join.
        l.setValue(QStringLiteral("sts_time"), Is_OpType == u"insert" || TQ_BookIn.isEmpty()
                                                   ? QVariant(QDateTime::currentDateTime())
                                                   : TQ_BookIn.value(QStringLiteral("order_date")));
        l.setValue(QStringLiteral("lib_no"), core::NewLineLibNo(book.libNo));
        l.setValue(QStringLiteral("lib_position"), book.libPosition);
        ST_LIB->setText(book.lib.isNull() ? QStringLiteral("0") : book.lib.toString());
        l.setValue(QStringLiteral("price"), p.price);
        l.setValue(QStringLiteral("book_num"), Pi_BookNum);
        l.setValue(QStringLiteral("discount"), p.discount);
        // Without a selling discount of its own, the line sells at the purchase discount.
        if (!p.sellDiscount.isNull())
            l.setValue(QStringLiteral("sell_discount"), p.sellDiscount);
        else
            l.setValue(QStringLiteral("sell_discount"), p.discount);
        l.setValue(QStringLiteral("discount_old"), p.discount);
        l.setValue(QStringLiteral("store_no"), Is_StoreNO);
        l.setValue(QStringLiteral("number_c"), 0);
        // Needs price and discount already in the line, as only the quantity is passed in.
        SetLineAmounts(l, Pi_BookNum);
        // The price of one copy after discount: 40.00 at 0.6 gives 24.00.
        l.setValue(QStringLiteral("discount_price"), p.price * p.discount);
        SetLinePack(l, Pi_BookNum);
        l.post();
    } catch (...) {
        // A post that fails leaves the line in the insert state, and it is dropped so that no
        // unfinished line stays in the order. The exception goes on to the caller.
        if (l.state() == db::Dataset::State::Insert)
            l.cancel();
        throw;
    }
    QString label = ST_LIB->text();
    core::ShowBookLibQty(Is_StoreNO, book.id, l.asInteger(QStringLiteral("lib_no")), QString(), label,
                         QStringLiteral("1"));
    ST_LIB->setText(label);
    SelectColumn(p.checkPrice ? QStringLiteral("price") : QStringLiteral("book_num"));
    // Released by hand, because the scope object would let go only on return, after updateTotals
    // has run.
    totalsHeld_ = false;
    updateTotals();
}

// Looks up the code typed and lets the books found come in through AddMemo. Success is judged by
// the line count, so a search without result and a declined duplicate both leave the cursor where
// it is.
void TBookInForm::CT_ISBNKeyPress() {
    const QString code = CT_ISBN->text().trimmed();
    if (code.isEmpty())
        return;
    const int before = TQ_BookInInfo.recordCount();
    const bool taken = ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this, before](const QString& code) {
        core::FindBookByCode(*this, Is_StoreNO, &TQ_BookInInfo, cb_QueryType->currentText(), code, Is_QryStr);
        return TQ_BookInInfo.recordCount() > before;
    });
    if (!taken)
        return;
    // Anything but "0" sends the cursor to the price, an empty mark included.
    const bool price = TQ_BookInInfo.asString(QStringLiteral("uptprice_sts")).trimmed() != u"0";
    SelectColumn(price ? QStringLiteral("price") : QStringLiteral("book_num"));
    if (cbx_jump->isChecked())
        Grid->setFocus();
}

// --- line rules -------------------------------------------------------------------------------

void TBookInForm::lineFieldChanged(int field) {
    if (amountsBusy_)
        return;
    FlagScope busy(amountsBusy_, true);
    db::Dataset& l = TQ_BookInInfo;
    const QString name = l.fieldName(field).toLower();
    if (name == u"book_num" || name == u"tempnumber") {
        // In a conversion number_c is the difference to the ordered quantity: tempnumber 7 against
        // book_num 10 gives -3. Elsewhere a change of tempnumber is no change of quantity, so
        // nothing is recalculated.
        if (Converting())
            l.setValue(QStringLiteral("number_c"),
                       l.asInteger(QStringLiteral("tempnumber")) - l.asInteger(QStringLiteral("book_num")));
        else if (name == u"tempnumber")
            return;
        SetLineAmounts(l, workingQuantity());
        SetLinePack(l, workingQuantity());
    } else if (name == u"price" || name == u"discount") {
        SetLineAmounts(l, workingQuantity());
        l.setValue(QStringLiteral("discount_price"),
                   l.asFloat(QStringLiteral("price")) * l.asFloat(QStringLiteral("discount")));
    } else if (name == u"pack_num") {
        SetLinePack(l, workingQuantity());
    } else if (name == u"lib_no" && Lb_QueryLib && !batchRunning_ &&
               core::IsStoreLib(l.asInteger(QStringLiteral("lib_no")))) {
        // A number the line check refuses shows nothing: the line keeps the warehouse shown.
        QString label;
        // The call fills the label with the stock figure and returns the shelf position, which
        // then replaces the line's lib_position. Batch changes skip this branch, so they leave the
        // position alone.
        const QString pos = core::ShowBookLibQty(core::G().Gs_StoreNo, l.asInteger(QStringLiteral("book_id")),
                                                 l.asInteger(QStringLiteral("lib_no")), QString(), label,
                                                 QStringLiteral("0"));
        ST_LIB->setText(label);
        l.setValue(QStringLiteral("lib_position"), pos);
    }
}

// The last check before a line is stored. Each refusal sets Ib_PostError, shows its message and
// throws db::Abort, so the post does not go through.
void TBookInForm::beforeLinePost() {
    for (const char* f : {"discount", "sell_discount"}) {
        const QVariant v = TQ_BookInInfo.value(QLatin1String(f));
        // Discounts are fractions: 0.85 and exactly 1 pass, 85 is refused. An empty discount
        // passes this check.
        if (!v.isNull() && v.toDouble() > 1.0) {
            Ib_PostError = true;
            ui::ShowLineMessage(QStringLiteral("折扣不能大于1"));
            throw db::Abort();
        }
    }
    const QString error = CheckPurchaseLine(TQ_BookInInfo);
    if (!error.isEmpty()) {
        Ib_PostError = true;
        ui::ShowLineMessage(error);
        throw db::Abort();
    }
    // A transfer's 转出仓 is kept in tempnumber; stock booked into a warehouse the store does not
    // have is lost to every list. A stored line keeps the warehouse it was saved with.
    QStringList libFields{QStringLiteral("lib_no")};
    if (Is_Ctype == u"L")
        libFields << QStringLiteral("tempnumber");
    for (const QString& f : libFields) {
        const QString unknown = core::EditedLineLibRefusal(TQ_BookInInfo, f, stockQuantityField());
        if (!unknown.isEmpty()) {
            Ib_PostError = true;
            ui::ShowLineMessage(unknown);
            throw db::Abort();
        }
    }
}

// Brings the stock label, and the history window if linked, to the line now current.
void TBookInForm::LineScrolled() {
    if (!TQ_BookInInfo.isOpen() || TQ_BookInInfo.isEmpty())
        return;
    QString label;
    core::ShowBookLibQty(core::G().Gs_StoreNo, TQ_BookInInfo.asInteger(QStringLiteral("book_id")),
                         TQ_BookInInfo.asInteger(QStringLiteral("lib_no")), QString(), label,
                         QStringLiteral("0"));
    ST_LIB->setText(label);
    RefreshOrderBookHistory(IFM_BookHistory, cbx_LinkHist->isChecked(), TQ_BookInInfo);
}

// Warns about returns to a supplier when the quantity column is left. Both warnings only inform:
// the quantity stays as typed and the line can still be saved.
void TBookInForm::QuantityColumnLeft(const QString& field) {
    if (Is_Ctype != u"B" || field != u"book_num" || TQ_BookInInfo.isEmpty())
        return;
    const int qty = TQ_BookInInfo.asInteger(QStringLiteral("book_num"));
    if (qty <= 0)
        return;
    if (Is_OpType == u"insert" && WarehouseFigure(ST_LIB->text()) < qty)
        ui::ShowLineMessage(QStringLiteral("注意!此书库存不够"));
    // Without a partner there are no earlier purchases to compare with.
    if (Ii_ClientID <= 0)
        return;
    db::Query q = core::MainDb().exec(
        QStringLiteral(
            "select ctype,sum(book_num) from wq_loadmemo where store_no=:s and book_id=:b and client_id=:c "
            "and ctype in ('I','B') group by ctype"),
        {{QStringLiteral("s"), Is_StoreNO},
         {QStringLiteral("b"), TQ_BookInInfo.asInteger(QStringLiteral("book_id"))},
         {QStringLiteral("c"), Ii_ClientID}});
    int in = 0, back = 0;
    // The query gives at most one row for each kind, and a kind without rows stays 0. With 50
    // bought and 20 returned, 30 remain: returning 30 is quiet, 35 warns.
    while (q.next())
        (q.value(0).toString().trimmed() == u"I" ? in : back) = q.value(1).toInt();
    if (in - back < qty)
        ui::ShowLineMessage(
            QStringLiteral("注意！退货数量不准确。进：%1  退：%2  余：%3").arg(in).arg(back).arg(in - back));
}

// Moves Enter through a line in working order: price, quantity, discount, then selling discount
// and shelf position where these are in use, and at last back to the code box for the next book.
void TBookInForm::GridEnter() {
    if (TQ_BookInInfo.isEmpty()) {
        CT_ISBN->setFocus();
        return;
    }
    // Edits are stored before the cursor moves; a post that throws leaves the cursor on the line
    // in question.
    if (TQ_BookInInfo.state() != db::Dataset::State::Browse)
        TQ_BookInInfo.post();
    const QString field = CurrentField();
    const core::RunState& g = core::G();
    auto toCode = [this] { CT_ISBN->setFocus(); };
    if (field == u"book_num" || field == u"tempnumber") {
        SelectColumn(QStringLiteral("discount")); // leaving the column warns (QuantityColumnLeft), once
    } else if (field == u"price") {
        SelectColumn(Converting() ? QStringLiteral("tempnumber") : QStringLiteral("book_num"));
    } else if (field == u"discount") {
        // With direct distribution ticked, Enter on the discount opens the distribution instead of
        // moving on. The selling discount is a stop only when its setting is on and its column is
        // visible.
        if (cbx_DirectDist->isChecked())
            Btn_DistClick();
        else if (Settings.InputInDiscSellDisc != u"0" && ColumnOf(QStringLiteral("sell_discount")) >= 0 &&
                 !Grid->isColumnHidden(ColumnOf(QStringLiteral("sell_discount"))))
            SelectColumn(QStringLiteral("sell_discount"));
        else if (g.LIB_POSITION != u"0")
            SelectColumn(QStringLiteral("lib_position"));
        else
            toCode();
    } else if (field == u"sell_discount") {
        if (g.LIB_POSITION == u"0")
            toCode();
        else
            SelectColumn(QStringLiteral("lib_position"));
    } else if (field == u"lib_position") {
        toCode();
    } else {
        // From any other column Enter goes to the next line's quantity, and from the last line to
        // the code box.
        if (TQ_BookInInfo.recNo() < TQ_BookInInfo.recordCount()) {
            TQ_BookInInfo.next();
            SelectColumn(Converting() ? QStringLiteral("tempnumber") : QStringLiteral("book_num"));
        } else {
            toCode();
        }
    }
}

// --- deleting, picking, history ---------------------------------------------------------------

void TBookInForm::BTN_MDelClick() {
    if (TQ_BookInInfo.isEmpty())
        return;
    if (!ui::AskYesNo(QStringLiteral("真的要删除这条书目信息吗"), QStringLiteral("确认")))
        return;
    // Both warehouses of a transfer are checked before anything is removed. In other kinds
    // tempnumber names no warehouse and is skipped.
    for (const char* f : {"lib_no", "tempnumber"}) {
        if (QLatin1String(f) == u"tempnumber" && Is_Ctype != u"L")
            continue;
        if (const QString refused =
                core::LineDeletionLibRefusal(TQ_BookInInfo, QLatin1String(f), stockQuantityField());
            !refused.isEmpty()) {
            ui::ShowMessage(refused);
            return;
        }
    }
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope busy(amountsBusy_, true);
    // Read before the removal, since afterwards the current line is another one.
    const int deletedSeq = TQ_BookInInfo.asInteger(QStringLiteral("seq_no"));
    TQ_BookInInfo.remove();
    if (Is_OpType == u"insert" && !TQ_BookInInfo.isEmpty()) {
        const int keep = TQ_BookInInfo.currentRow();
        // Deleting 2 from 1, 2, 3, 4 makes 3 current, and 3 and 4 become 2 and 3. Without this
        // AddMemo, numbering by line count, would give out 4 a second time. If the last line was
        // deleted, the current number is lower and nothing needs to move.
        if (TQ_BookInInfo.asInteger(QStringLiteral("seq_no")) > deletedSeq) {
            int seq = deletedSeq;
            for (int r = keep; r < TQ_BookInInfo.recordCount(); ++r) {
                TQ_BookInInfo.setCurrentRow(r);
                TQ_BookInInfo.setValue(QStringLiteral("seq_no"), seq++);
                TQ_BookInInfo.post();
            }
            // Renumbering moved the current row to the end, so the cursor is put back on the line
            // that followed the deleted one.
            TQ_BookInInfo.setCurrentRow(keep);
        }
    }
    if (TQ_BookInInfo.isEmpty())
        CT_ISBN->setFocus();
}

// Books picked there come back through this window's IBookReceiver side.
void TBookInForm::BTN_MADDClick() {
    // The partner is preset for the picker's trading history.
    core::openWindow(this, core::StockQueryRequest{.receiver = this,
                                                   .clientId = Ii_ClientID,
                                                   .clientName = CT_Client_Name->currentText()});
}

void TBookInForm::Btn_HistoryClick() {
    OpenOrderBookHistory(this, IFM_BookHistory, TQ_BookInInfo, Ii_ClientID, CT_Client_Name->currentText(),
                         false);
    IB_FMC_Close = true;
}

// --- changing all lines -----------------------------------------------------------------------

void TBookInForm::Et_BookNumEnter() {
    const QString text = Et_BookNum->text().trimmed();
    if (text.isEmpty() || TQ_BookInInfo.isEmpty() || !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("统一修改数量？")))
        return;
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope batch(batchRunning_, true);
    FlagScope held(totalsHeld_, true);
    // Totals are brought up to date even when a line stops the batch halfway, as the lines before
    // it may already be changed.
    ScopeExit refresh([this] { updateTotals(); });
    // A conversion changes the arrived quantity and leaves the ordered one. In other orders "80%"
    // passes 80 to BatchSetQuantity, while plain "80" is written as the quantity.
    if (Converting())
        core::BatchSetFieldValue(TQ_BookInInfo, QStringLiteral("tempnumber"), text, Is_OpType, Is_Ctype,
                                 QStringLiteral("0"), QStringLiteral("0"));
    else if (text.endsWith(u'%'))
        core::BatchSetQuantity(TQ_BookInInfo, QStringLiteral("book_num"), text.chopped(1), Is_OpType,
                               Is_Ctype, QStringLiteral("0"), QStringLiteral("0"));
    else
        core::BatchSetFieldValue(TQ_BookInInfo, QStringLiteral("book_num"), text, Is_OpType, Is_Ctype,
                                 QStringLiteral("0"), QStringLiteral("0"));
    CT_ISBN->setFocus();
}

// Enter in the discount box. With nothing typed or no lines yet it simply moves on to the next
// header field; otherwise it offers to give all lines this discount.
void TBookInForm::CT_DiscountEnter() {
    const QString text = CT_Discount->text().trimmed();
    if (text.isEmpty() || TQ_BookInInfo.isEmpty()) {
        CT_Allot_no->setFocus();
        return;
    }
    if (!ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("统一修改折扣？")))
        return;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Checked before the batch starts, so a value such as 85 is refused once instead of at a
    // line's post.
    if (ok && v > 1.0) {
        ui::ShowMessage(QStringLiteral("折扣不能大于1"));
        return;
    }
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope batch(batchRunning_, true);
    FlagScope held(totalsHeld_, true);
    ScopeExit refresh([this] { updateTotals(); });
    core::BatchSetDiscount(TQ_BookInInfo, QStringLiteral("discount"), text);
    CT_ISBN->setFocus();
}

void TBookInForm::Btn_UptAllClick() {
    if (TQ_BookInInfo.isEmpty())
        return;
    static const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("其它信息"), QStringLiteral("add_mesg")},
        {QStringLiteral("备注"), QStringLiteral("remark")},
        {QStringLiteral("购销方式"), QStringLiteral("in_mode")},
        {QStringLiteral("货位号"), QStringLiteral("lib_position")}};
    const QString choice = cb_UptType->currentText();
    QString field;
    // A caption outside the table leaves the field empty, and the click then does nothing.
    for (const auto& [caption, f] : columns)
        if (caption == choice)
            field = f;
    if (field.isEmpty() || !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("统一修改") + choice + QStringLiteral("吗？")))
        return;
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope batch(batchRunning_, true);
    FlagScope held(totalsHeld_, true);
    ScopeExit refresh([this] { updateTotals(); });
    // Despite its name the call writes whatever field it is given, here the text column chosen in
    // the box.
    core::BatchSetDiscount(TQ_BookInInfo, field, Et_AddMesg->text().trimmed());
}

void TBookInForm::Btn_ReSetLibClick() {
    if (TQ_BookInInfo.isEmpty() || cb_LibList->currentIndex() < 0)
        return;
    const int lib = cb_LibList->currentData().toInt();
    // A transfer has two warehouses, and the one goods leave is kept in tempnumber; in all other
    // cases the change goes to lib_no.
    const QString field = Is_Ctype == u"L" && cb_LibType->currentText() == u"转出仓"
                              ? QStringLiteral("tempnumber")
                              : QStringLiteral("lib_no");
    FlagScope noScroll(Lb_QueryLib, false);
    FlagScope batch(batchRunning_, true);
    FlagScope held(totalsHeld_, true);
    ScopeExit refresh([this] { updateTotals(); });
    const int keep = TQ_BookInInfo.currentRow();
    // Each line is posted on its own, so every one passes the line checks with its new warehouse.
    for (int r = 0; r < TQ_BookInInfo.recordCount(); ++r) {
        TQ_BookInInfo.setCurrentRow(r);
        TQ_BookInInfo.setValue(field, lib);
        TQ_BookInInfo.post();
    }
    TQ_BookInInfo.setCurrentRow(keep);
}

// --- 查书指定 -----------------------------------------------------------------------------------

void TBookInForm::Btn_QryAddClick() {
    if (QryBar.Add())
        rebuildConditions();
}

void TBookInForm::Btn_QryDelClick() {
    if (QryBar.Remove())
        rebuildConditions();
}

void TBookInForm::cbx_IsFilteredClick() {
    QryBar.FilteredClicked(Settings.OnlyUseOrderFilter == u"1");
    rebuildConditions();
}

void TBookInForm::rebuildConditions() {
    // The same conditions serve twice: CT_ISBNKeyPress passes them to the book lookup, and
    // applyFilter uses the bar to hide lines in the grid.
    Is_QryStr = QryBar.LookupCondition();
    applyFilter();
}

void TBookInForm::applyFilter() {
    // Hiding concerns the view only. Btn_ReSetLibClick walks the dataset, so it changes hidden
    // lines as well.
    QryBar.HideUnmatched(Grid, TQ_BookInInfo);
}

// --- keys -------------------------------------------------------------------------------------

bool TBookInForm::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    // With no lines yet, focus on the grid is sent on to the code box. That call is queued so that
    // it runs after the current focus change has finished.
    if (event->type() == QEvent::FocusIn) {
        if (w == CT_Client_ID)
            setStatusTip(QStringLiteral("可直接任意输入供应商编号、名称、名称简拼进行检索"));
        else if (w == CT_ISBN)
            setStatusTip(QStringLiteral("可直接任意输入书号、书名、书名简拼进行检索"));
        else if (w == Grid && TQ_BookInInfo.isOpen() && TQ_BookInInfo.isEmpty())
            QMetaObject::invokeMethod(CT_ISBN, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut) {
        if (w == CT_Client_ID || w == CT_ISBN)
            setStatusTip(QString());
        // Leaving the grid stores a line still being edited. The post may throw, and Qt's event
        // delivery is not made for exceptions, hence the guard.
        if (w == Grid && TQ_BookInInfo.isOpen() && TQ_BookInInfo.state() != db::Dataset::State::Browse)
            guard([this] { TQ_BookInInfo.post(); });
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Stays false unless filterKey claims the key, and an unclaimed key goes on to the widget.
        bool handled = false;
        guard([&] { handled = filterKey(w, key->key() | int(key->modifiers())); });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

// Decides on one key press: true swallows the key, false lets the widget have it. Key and
// modifiers arrive in one number and are split first, so Ctrl+Delete is seen as Delete with ctrl
// set.
bool TBookInForm::filterKey(QWidget* w, int keyAndMods) {
    const int key = keyAndMods & ~int(Qt::KeyboardModifierMask);
    const bool ctrl = keyAndMods & Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (w == Grid) {
        // Down on the last line is swallowed, so the grid can't try to go beyond it.
        if (key == Qt::Key_Down && TQ_BookInInfo.isOpen() &&
            TQ_BookInInfo.recNo() >= TQ_BookInInfo.recordCount())
            return true;
        if (key == Qt::Key_Delete && ctrl)
            return true;
        if (enter) {
            GridEnter();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // Combos change only through their lists: typed keys are dropped, Enter moves on.
    auto* combo = qobject_cast<QComboBox*>(w);
    // Up, Down, Tab, Backtab and F4 reach the combo, while a typed letter is dropped. Escape was
    // dealt with above and closes the window from a combo as well.
    if (combo && !enter)
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab && key != Qt::Key_Backtab &&
               key != Qt::Key_F4 && !(key == Qt::Key_Down && (keyAndMods & Qt::AltModifier));
    if (!enter)
        return false;
    // Enter runs the action of the box it is pressed in; boxes without one, combos included, pass
    // the focus to the next control.
    if (w == CT_Client_ID)
        CT_Client_IDEnter();
    else if (w == CT_ISBN)
        CT_ISBNKeyPress();
    else if (w == CT_Discount)
        CT_DiscountEnter();
    else if (w == Et_OtherFee)
        Et_Cash->setFocus();
    else if (w == Et_Cash)
        Et_CashEnter();
    else if (w == Et_BookNum)
        Et_BookNumEnter();
    else if (w == Et_AddMesg)
        Btn_UptAllClick();
    else if (w == Et_QryStr)
        Btn_QryAddClick();
    else
        focusNextChild();
    return true;
}

} // namespace orders
