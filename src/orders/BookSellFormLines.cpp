// The lines of the sales-side order window: adding a book, the amounts of a line, the checks
// before a line is stored, the grid's keys, the stock of the current line, deleting, the batch
// edits and the conditions of 查书指定.
#include "core/BookLookup.h"
#include "core/Lookups.h"
#include "core/OrderKinds.h"
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "db/DbError.h"
#include "orders/BookSellForm.h"
#include "orders/HandlerGuard.h"
#include "orders/LineAmounts.h"
#include "orders/SellLinesModel.h"
#include "ui/CellEdits.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolButton>

namespace orders {

// --- positions in the grid ----------------------------------------------------------------

int TBookSellForm::ColumnOf(const QString& field) const {
    // A field the grid does not show gives a negative number, which SelectColumn tests before
    // using it.
    return model_->columnOfField(field);
}

// The name of the field under the grid's cursor, in lower case so that callers can compare it with
// plain literals. It is empty when no cell is current, and GridEnter then acts as it does for an
// ordinary column.
QString TBookSellForm::CurrentField() const {
    const QModelIndex current = Grid->currentIndex();
    const int field = current.isValid() ? model_->fieldOfColumn(current.column()) : -1;
    return field >= 0 ? TQ_BookSInfo.fieldName(field).toLower() : QString();
}

void TBookSellForm::SelectColumn(const QString& field) {
    const int column = ColumnOf(field);
    // With a column that is not shown or no lines there is no cell to select, and the cursor stays
    // where it was.
    if (column < 0 || TQ_BookSInfo.isEmpty())
        return;
    // The row comes from the dataset, not from the grid, so the cursor lands on the current
    // record. Callers move the dataset first and select the column afterwards.
    Grid->setCurrentIndex(model_->index(TQ_BookSInfo.currentRow(), column));
    // This keeps the column's title as shown, not its field name.
    Ls_LastCol = model_->headerData(column, Qt::Horizontal).toString();
}

bool TBookSellForm::IsFiltered() const {
    return QryBar.IsFiltered();
}

QString TBookSellForm::showStock(const QString& storeNo, int bookId, int libNo, const QString& branch,
                                 const QString& mode) {
    // The label's text goes in and comes back through the same variable, so the display keeps its
    // old text unless the lookup changes it. Callers that must not show an earlier figure clear
    // ST_LIB first.
    QString label = ST_LIB->text();
    const QString position = core::ShowBookLibQty(storeNo, bookId, libNo, branch, label, mode);
    ST_LIB->setText(label);
    // The shelf position is returned, not stored. Only the lib_no branch of lineFieldChanged
    // writes it to the line; the other callers want just the figure on the label.
    return position;
}

// --- adding a book --------------------------------------------------------------------------

void TBookSellForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    // Unpacks the hand-over into the full overload below, so a book coming from another window
    // goes through the same duplicate question, pricing and checks.
    AddMemo(Books, Args.Quantity, Args.Discount, Args.Remark, Args.ExtraText);
}

void TBookSellForm::SetLookupCode(const QString& Code) {
    ui::ShowLookupCode(CT_ISBN, codeLookup_, Code);
}

void TBookSellForm::BookSaved(const core::SavedBook& Book) {
    // The card hands its new book back as if its code had been typed here.
    const bool byIsbn = !Book.Isbn.trimmed().isEmpty();
    // The code kind has to be set before CT_ISBNKeyPress, because the lookup reads it from this
    // box. A book with a blank ISBN is looked up by its self_no instead.
    cb_QueryType->setCurrentIndex(
        cb_QueryType->findText(byIsbn ? QStringLiteral("ISBN") : QStringLiteral("自编号")));
    CT_ISBN->setText(byIsbn ? Book.Isbn.trimmed() : Book.SelfNo.trimmed());
    CT_ISBNKeyPress();
}

void TBookSellForm::AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount,
                            const QString& Ps_Remark, const QString& Ps_AddMesg) {
    // The book's values are taken from the record at the start. From there the method lifts the
    // filter, asks about a duplicate, prices the book, fills and posts one new line, and finally
    // refreshes totals and stock.
    const SellBook book = SellBook::FromRecord(Qry_Temp);
    Ls_LastCol.clear();
    // Keeps LineScrolled quiet while rows are moved and appended. The old value returns on every
    // way out, including the early returns and a refused post.
    QScopedValueRollback<bool> pause(Lb_QueryLib, false);
    // An active filter could hide the new line or the duplicate about to be shown, so it is
    // switched off first.
    if (cbx_IsFiltered->isChecked()) {
        // With signals blocked, unticking the box triggers no handler. applyFilter is called
        // directly instead, and Is_QryStr keeps its conditions for the next code lookup.
        const QSignalBlocker block(cbx_IsFiltered);
        cbx_IsFiltered->setChecked(false);
        if (Settings.OnlyUseOrderFilter == u"1")
            Btn_QryAdd->setEnabled(false);
        applyFilter();
    }

    // The same book in this order already (the order's own store). The tally knows whether
    // there is one; only then are the lines searched for it.
    const int fStore = TQ_BookSInfo.fieldIndex(QStringLiteral("store_no"));
    const int fBook = TQ_BookSInfo.fieldIndex(QStringLiteral("book_id"));
    // When the tally finds no such book, held is false and the loop below does not run at all,
    // which spares long orders a scan for each book added.
    const bool held = tally_->holdsBook(book.id, Is_StoreNo, UsesTempNumber() ? 1 : 0);
    for (int r = 0; held && r < TQ_BookSInfo.recordCount(); ++r) {
        if (TQ_BookSInfo.valueAt(r, fBook).toInt() != book.id ||
            TQ_BookSInfo.valueAt(r, fStore).toString().trimmed() != Is_StoreNo.trimmed())
            continue;
        // The existing line becomes current before the question, so the user can see which one is
        // meant.
        TQ_BookSInfo.setCurrentRow(r);
        const ui::Answer a =
            ui::AskYesNoCancel(QStringLiteral("已选择了此种书目，再选吗？"), QStringLiteral("系统提示"));
        // No leaves without adding anything. Cancel also adds nothing, but empties the code box
        // and goes to the quantity of the existing line. Yes leaves the loop, so the question
        // comes only once even if the book is on several lines.
        if (a == ui::Answer::No)
            return;
        if (a == ui::Answer::Cancel) {
            CT_ISBN->clear();
            SelectColumn(QStringLiteral("book_num"));
            return;
        }
        break;
    }

    // LineScrolled may have locked the quantity column for the line that was current before. The
    // new line's quantity has to be open for typing.
    model_->setFieldReadOnly(QStringLiteral("book_num"), false);
    // The last sale to this client is searched for only when UsesLastSale asks for it. Otherwise
    // pricing receives an empty optional.
    const std::optional<LastSale> last = UsesLastSale(Is_Ctype, Ii_ClientID)
                                             ? FindLastSale(Is_Ctype, Is_StoreNo, book.id, Ii_ClientID)
                                             : std::nullopt;
    // An empty box becomes 1, the full price, before the pricing below reads its text.
    if (CT_Discount->text().trimmed().isEmpty())
        CT_Discount->setText(QStringLiteral("1"));
    const SellPricing pricing =
        PriceNewSellLine(book, Settings, Ii_ClientID, CT_Discount->text(), last, Pf_Discount);

    // Counted before the append, so the new line's number is one higher: with 4 lines present it
    // gets 5.
    const int before = TQ_BookSInfo.recordCount();
    {
        // Setting the price, discount and quantity would otherwise run lineFieldChanged each time
        // on a half-filled line. In return, the amounts and the pack text have to be worked out
        // explicitly before the post.
        QScopedValueRollback<bool> quiet(amountsBusy_, true);
        db::Dataset& l = TQ_BookSInfo;
        l.append();
        l.setValue(QStringLiteral("covstsnum"), QStringLiteral("0"));
        // beforeLinePost refuses a line whose tempnumber is null, so it starts at 0.
        l.setValue(QStringLiteral("tempnumber"), 0);
        l.setValue(QStringLiteral("originnumber"), 0);
        l.setValue(QStringLiteral("resp_no"), QString());
        // Only a new order numbers its lines here. When a stored order is changed, seq_no is left
        // unset by this method.
        if (Is_OpType == u"insert")
            l.setValue(QStringLiteral("seq_no"), before + 1);
        l.setValue(QStringLiteral("book_id"), book.id);
        // A book without an ISBN shows its self_no in the ISBN column.
        l.setValue(QStringLiteral("isbn"), book.isbn.isEmpty() ? book.self_no : book.isbn);
        l.setValue(QStringLiteral("self_no"), book.self_no);
        l.setValue(QStringLiteral("pub_time"), book.pub_time);
        l.setValue(QStringLiteral("issue_no"), book.issue_no);
        l.setValue(QStringLiteral("pub_no"), book.pub_no);
        l.setValue(QStringLiteral("book_name"), book.name);
        l.setValue(QStringLiteral("publish"), book.publish);
        // Texts are cut to the lengths held in Settings before they are stored; the remark and the
        // extra text below are treated the same way.
        l.setValue(QStringLiteral("in_mode"), book.in_mode.left(Settings.InModeLenOrder));
        l.setValue(QStringLiteral("publish_date"), book.publish_date);
        l.setValue(QStringLiteral("author"), book.author);
        l.setValue(QStringLiteral("self_class"), book.self_class);
        l.setValue(QStringLiteral("media"), book.media);
        l.setValue(QStringLiteral("pack_num"), book.pack);
        l.setValue(QStringLiteral("money_m"), 0);
        l.setValue(QStringLiteral("money_s"), 0);
        l.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        // A line added to a stored order takes that order's date. If the header is not at hand, or
        // the order is new, the present time is used.
        if (Is_OpType == u"update" && TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty())
            l.setValue(QStringLiteral("sts_time"), TQ_BookSell.value(QStringLiteral("order_date")));
        else
            l.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
        QString addMesg = Ps_AddMesg;
        // Text handed over by the caller comes first. The box beside the batch list fills in only
        // when that list stands on 其它信息, since the same box serves other fields too.
        if (addMesg.isEmpty() && cb_UptType->currentText() == u"其它信息")
            addMesg = Et_AddMesg->text().trimmed();
        QString remark = Ps_Remark;
        // For type S a remark set in Settings replaces the caller's remark entirely.
        if (Is_Ctype == u"S" && !Settings.RmkHead_NoCov.isEmpty())
            remark = Settings.RmkHead_NoCov;
        l.setValue(QStringLiteral("remark"), remark.left(Settings.MemoRmkLenOrder));
        l.setValue(QStringLiteral("add_mesg"), addMesg.left(Settings.RmkLenOrder));
        l.setValue(QStringLiteral("exch_rate"), 0);
        l.setValue(QStringLiteral("lib_no"), core::NewLineLibNo(book.libNo));
        l.setValue(QStringLiteral("lib_position"), book.libPosition);
        ST_LIB->setText(book.lib.isNull() ? QStringLiteral("0") : QString::number(book.lib.toInt()));
        l.setValue(QStringLiteral("book_num"), Pi_BookNum);
        l.setValue(QStringLiteral("price"), pricing.price);
        l.setValue(QStringLiteral("discount"), pricing.discount);
        // A price of 50 with a discount of 0.8 gives 40.
        l.setValue(QStringLiteral("discount_price"), pricing.price * pricing.discount);
        l.setValue(QStringLiteral("in_discount"), book.in_discount);
        l.setValue(QStringLiteral("store_no"), Is_StoreNo);
        // These calls come after the price, discount and pack_num have been set, because they work
        // from the values already on the line.
        SetLineAmounts(l, Pi_BookNum);
        SetLinePack(l, Pi_BookNum);
        // The post passes through beforeLinePost. If the line is refused, the exception leaves
        // this method and none of the steps below run.
        l.post();
    }
    updateTotals();
    // Scrolling was paused, so the stock of the new line has to be fetched here by hand.
    showStock(Is_StoreNo, book.id, TQ_BookSInfo.asInteger(QStringLiteral("lib_no")), Is_SubStoreNo,
              QStringLiteral("1"));
    SelectColumn(QStringLiteral("book_num"));
    // With 0 restored, a later change of lib_no looks up stock and shelf position again.
    Is_SamQueryLibPos = QStringLiteral("0");
}

void TBookSellForm::CT_ISBNKeyPress() {
    const QString code = CT_ISBN->text().trimmed();
    if (code.isEmpty())
        return;
    // The inner code is the one LookUpCodeBox passes in and hides the trimmed text outside. The
    // search uses the chosen code kind and the conditions in Is_QryStr, and a result of 0 counts
    // as not found.
    const bool found = ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this](const QString& code) {
        return core::FindBookByCode(*this, Is_StoreNo, &TQ_BookSInfo, cb_QueryType->currentText(), code,
                                    Is_QryStr) > 0;
    });
    if (!found)
        return;
    // The quantity cell is selected in either mode, but the focus moves to the grid only in jump
    // mode. Without it the code box keeps the focus, ready for the next code.
    SelectColumn(QStringLiteral("book_num"));
    if (cbx_jump->isChecked())
        Grid->setFocus();
}

// --- amounts and checks of a line -------------------------------------------------------------

void TBookSellForm::lineFieldChanged(int field) {
    // The values set below raise this same event again, and the flag ends that at once. AddMemo
    // and the renumbering after a deletion raise it as well, to fill in lines undisturbed.
    if (amountsBusy_)
        return;
    QScopedValueRollback<bool> busy(amountsBusy_, true);
    db::Dataset& l = TQ_BookSInfo;
    const QString name = l.fieldName(field).toLower();
    // The quantity that counts for the amounts: tempnumber when the order works with it, otherwise
    // book_num. The price, discount and pack_num branches use it, as the quantity itself has not
    // changed there.
    const int workingQty = UsesTempNumber() ? l.asInteger(QStringLiteral("tempnumber"))
                                            : l.asInteger(QStringLiteral("book_num"));
    if (name == u"book_num" || name == u"tempnumber") {
        if (name == u"tempnumber" && !UsesTempNumber())
            return;
        // The difference is shipped minus ordered: 8 shipped of 10 ordered gives -2.
        if (UsesTempNumber())
            l.setValue(QStringLiteral("number_c"),
                       l.asInteger(QStringLiteral("tempnumber")) - l.asInteger(QStringLiteral("book_num")));
        const int q = l.asInteger(name);
        SetLineAmounts(l, q);
        SetLinePack(l, q);
    } else if (name == u"price" || name == u"discount") {
        // This is a warning only, and the discount stays as typed. Equal values warn too, so 0.65
        // against a purchase discount of 0.65 shows the message. Batch edits are left out, as they
        // would otherwise show it line after line.
        if (name == u"discount" && !batchRunning_ && Settings.SellQryInDisc != u"0" && !l.isNull(name) &&
            l.asFloat(QStringLiteral("discount")) <= l.asFloat(QStringLiteral("in_discount")))
            ui::ShowLineMessage(QStringLiteral("注意!批销折扣小于等于进货折扣"));
        SetLineAmounts(l, workingQty);
        l.setValue(QStringLiteral("discount_price"),
                   l.asFloat(QStringLiteral("price")) * l.asFloat(QStringLiteral("discount")));
    } else if (name == u"pack_num") {
        // The pack size affects only how the quantity is split into packs, so the amounts are left
        // alone.
        SetLinePack(l, workingQty);
    } else if (name == u"lib_no") {
        // A number the line check refuses shows nothing: the line keeps the warehouse shown.
        if (!Lb_QueryLib || Is_SamQueryLibPos == u"1" ||
            !core::IsStoreLib(l.asInteger(QStringLiteral("lib_no"))))
            return;
        // Emptied first, because showStock starts from the label's present text and the old
        // warehouse's figure could remain.
        ST_LIB->clear();
        const QString position =
            showStock(Is_StoreNo, l.asInteger(QStringLiteral("book_id")),
                      l.asInteger(QStringLiteral("lib_no")), QString(), QStringLiteral("0"));
        // Choosing a warehouse replaces the shelf position on the line with the one found there,
        // even if another had been typed.
        l.setValue(QStringLiteral("lib_position"), position);
    }
}

void TBookSellForm::beforeLinePost() {
    // Cleared at the start of every post, so the mark speaks only of the latest attempt.
    Ib_PostError = false;
    db::Dataset& l = TQ_BookSInfo;
    // Marks the refusal, tells the user and throws. Nothing after a call to refuse runs, so the
    // user sees the first failed check only.
    auto refuse = [this](const QString& text) {
        Ib_PostError = true;
        ui::ShowLineMessage(text);
        throw db::Abort();
    };
    if (l.isNull(QStringLiteral("book_num")))
        refuse(QStringLiteral("数量不能为空"));
    if (l.isNull(QStringLiteral("discount")))
        refuse(QStringLiteral("折扣不能为空"));
    const double discount = l.asFloat(QStringLiteral("discount"));
    // Both limits are allowed: 0 and 1 pass, 1.05 is refused. The null check above has to come
    // first, since a missing discount should get its own message.
    if (discount < 0 || discount > 1)
        refuse(QStringLiteral("折扣必须在0到1之间"));
    if (l.isNull(QStringLiteral("price")))
        refuse(QStringLiteral("单价不能为空"));
    if (l.isNull(QStringLiteral("tempnumber")))
        refuse(QStringLiteral("实到数量不能为空"));
    if (l.isNull(QStringLiteral("lib_no")))
        refuse(QStringLiteral("仓号不能为空"));
    // An empty text means there is no objection to the warehouse; anything else is the message to
    // show.
    if (const QString unknown = core::EditedLineLibRefusal(l, QStringLiteral("lib_no"), stockQuantityField());
        !unknown.isEmpty())
        refuse(unknown);
}

QString TBookSellForm::stockQuantityField() const {
    // front() must not be called on an empty string, so an unset type gives no kind, and the
    // result below is then empty.
    const core::OrderKind* kind = Is_Ctype.isEmpty() ? nullptr : core::findOrderKind(Is_Ctype.front());
    // The name book_num is returned only when no conversion is under way and the order kind moves
    // stock. In every other case the empty name tells the warehouse checks that no quantity field
    // is involved.
    return Btn_CovOut->isHidden() && kind && kind->movesStock() ? QStringLiteral("book_num") : QString();
}

// --- the current line -------------------------------------------------------------------------

void TBookSellForm::LineScrolled() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    // The previous line's figure is removed before the lookup, so it cannot be mistaken for this
    // line's stock.
    ST_LIB->clear();
    showStock(Is_StoreNo, l.asInteger(QStringLiteral("book_id")), l.asInteger(QStringLiteral("lib_no")),
              Is_SubStoreNo, QStringLiteral("0"));
    // Quantities that another order has taken over stay as they are.
    bool locked = false;
    // During a conversion the quantity is locked, except from type I, where the present state is
    // kept. Otherwise type S goes by covstsnum and a stored type D by sts: any value but 0 locks,
    // an empty one included.
    if (!Btn_CovOut->isHidden()) {
        locked = Is_Cov_FromCtype == u"I" ? model_->isFieldReadOnly(QStringLiteral("book_num")) : true;
    } else if (Is_Ctype == u"S") {
        locked = l.asString(QStringLiteral("covstsnum")).trimmed() != u"0";
    } else if (Is_Ctype == u"D" && Is_OpType == u"update") {
        locked = l.asString(QStringLiteral("sts")).trimmed() != u"0";
    }
    // The lock applies to the whole column, not to one line, so it has to be set again each time
    // another line becomes current.
    model_->setFieldReadOnly(QStringLiteral("book_num"), locked);
    RefreshOrderBookHistory(IFM_BookHistory, cbx_LinkHist->isChecked(), l);
}

void TBookSellForm::QuantityColumnLeft(const QString& field) {
    if (field != u"book_num" && field != u"tempnumber")
        return;
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    const int value = l.asInteger(field);
    // Zero and negative quantities get no warning. Nothing in this method changes the line or
    // stops the user; it only shows messages.
    if (value <= 0)
        return;
    if (Is_Ctype == u"S") {
        // The stock is read back from the label rather than queried again, so the comparison is
        // only as fresh as the last showStock for this line.
        const int stock = WarehouseFigure(ST_LIB->text());
        const bool converting = !Btn_CovOut->isHidden();
        // In a conversion the shipped quantity is compared with the stock; in a new order the
        // ordered quantity is, as long as nothing is entered as shipped. A stock of 3 against a
        // quantity of 5 shows the message.
        if ((field == u"tempnumber" && converting && stock < value) ||
            (field == u"book_num" && Is_OpType == u"insert" &&
             l.asInteger(QStringLiteral("tempnumber")) == 0 && stock < value))
            ui::ShowLineMessage(QStringLiteral("注意!此书库存不够"));
    } else if (Is_Ctype == u"C" && Ii_ClientID > 0 && field == u"book_num") {
        const SoldReturned sr = FindSoldReturned(Is_StoreNo, l.asInteger(QStringLiteral("book_id")),
                                                 Ii_ClientID, Settings.QryBackLastNum != u"0");
        // With 10 sold and 4 returned, 6 remain: returning 6 passes silently, 7 brings the
        // warning.
        if (sr.sold - sr.returned < value)
            ui::ShowLineMessage(QStringLiteral("注意！退货数量不准确。售：%1  退：%2  余：%3")
                                    .arg(sr.sold)
                                    .arg(sr.returned)
                                    .arg(sr.sold - sr.returned));
    }
}

// --- grid keys --------------------------------------------------------------------------------

void TBookSellForm::GridEnter() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    // The open line is stored before the cursor moves. If beforeLinePost refuses it, the exception
    // ends the method here and the cursor stays on the line to be corrected.
    if (l.state() == db::Dataset::State::Edit || l.state() == db::Dataset::State::Insert)
        l.post();
    const QString field = CurrentField();
    // In jump mode the discount is the last stop of a line. Without it, Enter on the discount goes
    // on to the next line's quantity.
    if (cbx_jump->isChecked() && field == u"discount") {
        CT_ISBN->setFocus();
        return;
    }
    // Enter goes from price to quantity to discount, whatever the order of the columns on screen.
    // Enter in any other column moves on to the next line's quantity.
    if (field == u"book_num") {
        SelectColumn(QStringLiteral("discount"));
    } else if (field == u"price") {
        SelectColumn(QStringLiteral("book_num"));
    } else if (l.recNo() < l.recordCount()) {
        l.next();
        SelectColumn(QStringLiteral("book_num"));
    } else {
        // Past the last line the next book follows.
        CT_ISBN->setFocus();
    }
}

// --- deleting ---------------------------------------------------------------------------------

void TBookSellForm::BTN_MDelClick() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    if (!ui::AskYesNo(QStringLiteral("真的要删除这条书目信息吗"), QStringLiteral("确认")))
        return;
    // In a stored order of type D, a line whose sts is not 0 has already been passed on and must
    // stay.
    if (Is_Ctype == u"D" && Is_OpType == u"update" && l.asString(QStringLiteral("sts")).trimmed() != u"0") {
        ui::ShowMessage(QStringLiteral("此条分发单记录为已转，不能删除!"));
        return;
    }
    // An empty text means the line may go; otherwise it holds the reason shown to the user.
    if (const QString refused =
            core::LineDeletionLibRefusal(l, QStringLiteral("lib_no"), stockQuantityField());
        !refused.isEmpty()) {
        ui::ShowMessage(refused);
        return;
    }
    QScopedValueRollback<bool> pause(Lb_QueryLib, false);
    // Both values have to be taken before remove(), after which another line is current.
    const int row = l.currentRow();
    const int seq = l.asInteger(QStringLiteral("seq_no"));
    l.remove();
    // In a new order the following lines close the gap. Removing number 3 at row 2 of five lines
    // turns the old 4 and 5, now at rows 2 and 3, into 3 and 4. A stored order keeps its numbers.
    if (Is_OpType == u"insert") {
        QScopedValueRollback<bool> quiet(amountsBusy_, true);
        for (int r = row; r < l.recordCount(); ++r) {
            l.setCurrentRow(r);
            l.setValue(QStringLiteral("seq_no"), seq + (r - row));
            l.post();
        }
        // The renumbering ends on the last line, so the cursor returns to the line that moved up
        // into the gap. If the last line was deleted there is none, and the dataset's own position
        // stands.
        if (row < l.recordCount())
            l.setCurrentRow(row);
    }
    updateTotals();
    if (l.isEmpty())
        CT_ISBN->setFocus();
}

// --- batch edits ------------------------------------------------------------------------------

void TBookSellForm::CT_DiscountEnter() {
    const QString text = CT_Discount->text().trimmed();
    // The conditions are tested from left to right: an open edit is committed before the question
    // appears, and if that fails there is no question and no change.
    if (!text.isEmpty() && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty() && ui::CommitOpenEdits(this) &&
        ui::AskYesNo(QStringLiteral("统一修改折扣？"), QStringLiteral("提示"))) {
        QString number = text;
        // One leading sign is dropped just for the limit check, so +0.05 is tested as 0.05. The
        // batch call below still gets the text with its sign.
        if (number.startsWith(u'+') || number.startsWith(u'-') || number.startsWith(u'%'))
            number.remove(0, 1);
        if (number.toDouble() > 1) {
            ui::ShowMessage(QStringLiteral("折扣不能大于1"));
            return;
        }
        QScopedValueRollback<bool> pause(Lb_QueryLib, false);
        // Silences the purchase discount warning in lineFieldChanged while the batch passes over
        // the lines.
        QScopedValueRollback<bool> batch(batchRunning_, true);
        // The batch moves through the dataset, so the user's line is remembered and made current
        // again afterwards.
        const int row = TQ_BookSInfo.currentRow();
        core::BatchSetDiscount(TQ_BookSInfo, QStringLiteral("discount"), text);
        TQ_BookSInfo.setCurrentRow(row);
    }
    // Reached as well when the box is empty or the question is declined, so Enter still leads on
    // to the code box. Only a discount above 1 returns early and leaves the focus in place.
    updateTotals();
    CT_ISBN->setFocus();
}

void TBookSellForm::Et_BookNumEnter() {
    QString text = Et_BookNum->text().trimmed();
    if (!text.isEmpty() && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty() && ui::CommitOpenEdits(this) &&
        ui::AskYesNo(QStringLiteral("统一修改数量？"), QStringLiteral("提示"))) {
        QScopedValueRollback<bool> pause(Lb_QueryLib, false);
        QScopedValueRollback<bool> batch(batchRunning_, true);
        const int row = TQ_BookSInfo.currentRow();
        // The stock check is requested only for types S and D, and only while the cbx_QryLibNum
        // box is ticked.
        const QString check = (Is_Ctype == u"S" || Is_Ctype == u"D") && cbx_QryLibNum->isChecked()
                                  ? QStringLiteral("1")
                                  : QStringLiteral("0");
        const bool converting = !Btn_CovOut->isHidden();
        // When converting from a type other than I, C or K, the batch writes the shipped quantity
        // and leaves the ordered one as it is.
        if (converting && Is_Cov_FromCtype != u"I" && Is_Cov_FromCtype != u"C" && Is_Cov_FromCtype != u"K") {
            core::BatchSetFieldValue(TQ_BookSInfo, QStringLiteral("tempnumber"), text, QStringLiteral("0"),
                                     check, Is_Ctype, Is_OpType, Is_StoreNo);
        } else if (text.endsWith(u'%')) {
            // The sign is cut off and the number goes to a separate batch call: 120% is passed on
            // as 120, without the stock check.
            text.chop(1);
            core::BatchSetQuantity(TQ_BookSInfo, QStringLiteral("book_num"), text, QStringLiteral("0"),
                                   QStringLiteral("0"), Is_Ctype, Is_OpType, Is_StoreNo);
        } else {
            core::BatchSetFieldValue(TQ_BookSInfo, QStringLiteral("book_num"), text, QStringLiteral("0"),
                                     check, Is_Ctype, Is_OpType, Is_StoreNo);
        }
        TQ_BookSInfo.setCurrentRow(row);
    }
    updateTotals();
    CT_ISBN->setFocus();
}

void TBookSellForm::Btn_UptAllClick() {
    const QString item = cb_UptType->currentText();
    // Open edits are committed before the question, so the loop below does not start with a
    // half-typed line.
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty() || !ui::CommitOpenEdits(this))
        return;
    if (!ui::AskYesNo(QStringLiteral("统一修改") + item + QStringLiteral("吗？")))
        return;
    QString field;
    int maxLength = 0;
    if (item == u"其它信息") {
        field = QStringLiteral("add_mesg");
        maxLength = Settings.RmkLenOrder;
    } else if (item == u"备注") {
        field = QStringLiteral("remark");
        maxLength = Settings.MemoRmkLenOrder;
    } else if (item == u"购销方式") {
        field = QStringLiteral("in_mode");
        maxLength = Settings.InModeLenOrder;
    } else if (item == u"货位号") {
        field = QStringLiteral("lib_position");
        maxLength = 40;
    } else {
        // An entry of the list without a field here changes nothing.
        return;
    }
    QScopedValueRollback<bool> pause(Lb_QueryLib, false);
    // An empty box is a valid value: after the question is confirmed it clears the field on all
    // lines. Longer text is cut to the field's limit.
    const QString value = Et_AddMesg->text().trimmed().left(maxLength);
    const int row = TQ_BookSInfo.currentRow();
    // Each line is posted by itself and passes beforeLinePost, so a refused line throws and ends
    // the loop there, with the lines before it already changed.
    for (int r = 0; r < TQ_BookSInfo.recordCount(); ++r) {
        TQ_BookSInfo.setCurrentRow(r);
        TQ_BookSInfo.setValue(field, value);
        TQ_BookSInfo.post();
    }
    TQ_BookSInfo.setCurrentRow(row);
}

void TBookSellForm::Btn_ReSetLibClick() {
    const int libNo = core::GetComboLibId(cb_LibList);
    // The value -1 means the list has no usable warehouse selected.
    if (libNo == -1) {
        ui::ShowMessage(QStringLiteral("仓号不对,请重选"));
        return;
    }
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty())
        return;
    QScopedValueRollback<bool> pause(Lb_QueryLib, false);
    // While this is 1, lineFieldChanged skips the stock lookup for a changed lib_no, and so each
    // line keeps its present lib_position.
    Is_SamQueryLibPos = QStringLiteral("1");
    const int row = TQ_BookSInfo.currentRow();
    for (int r = 0; r < TQ_BookSInfo.recordCount(); ++r) {
        TQ_BookSInfo.setCurrentRow(r);
        TQ_BookSInfo.setValue(QStringLiteral("lib_no"), libNo);
        TQ_BookSInfo.post();
    }
    TQ_BookSInfo.setCurrentRow(row);
    Is_SamQueryLibPos = QStringLiteral("0");
}

// --- picker and history -----------------------------------------------------------------------

void TBookSellForm::BTN_MADDClick() {
    // The partner is preset for the picker's trading history.
    core::openWindow(this, core::StockQueryRequest{.receiver = this,
                                                   .clientId = Ii_ClientID,
                                                   .clientName = CT_Client_Name->currentText()});
}

void TBookSellForm::Btn_HistoryClick() {
    OpenOrderBookHistory(this, IFM_BookHistory, TQ_BookSInfo, Ii_ClientID, CT_Client_Name->currentText(),
                         true);
    IB_FMC_Close = true;
}

// --- 查书指定 -------------------------------------------------------------------------------

void TBookSellForm::Btn_QryAddClick() {
    // The conditions are rebuilt only if the bar reports a change; a refused or empty entry leaves
    // the search and the grid as they are.
    if (QryBar.Add())
        rebuildConditions();
}

void TBookSellForm::Btn_QryDelClick() {
    if (QryBar.Remove())
        rebuildConditions();
}

void TBookSellForm::cbx_IsFilteredClick() {
    QryBar.FilteredClicked(Settings.OnlyUseOrderFilter == u"1");
    rebuildConditions();
}

void TBookSellForm::rebuildConditions() {
    // The conditions have two uses: Is_QryStr narrows the next code lookup in CT_ISBNKeyPress, and
    // applyFilter brings the grid into line with them.
    Is_QryStr = QryBar.LookupCondition();
    applyFilter();
}

void TBookSellForm::applyFilter() {
    // The filter concerns what the grid shows. The loops in Btn_UptAllClick and Btn_ReSetLibClick
    // run over the dataset's records without asking whether a row is hidden, so they change
    // filtered-out lines as well.
    QryBar.HideUnmatched(Grid, TQ_BookSInfo);
}

} // namespace orders
