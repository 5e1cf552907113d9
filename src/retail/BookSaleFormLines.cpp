// The till's lines: book entry, adding a book, line amounts and checks, the grid's Enter, the
// stock figure, deleting, the uniform discount and quantity, and closing the entry.
#include "core/BookLookup.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/OrderLines.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "orders/HandlerGuard.h"
#include "orders/LineAmounts.h"
#include "orders/OrderFormParts.h"
#include "orders/SellLines.h"
#include "orders/SellLinesModel.h"
#include "retail/BookSaleForm.h"
#include "ui/CellEdits.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <algorithm>

namespace retail {

// --- positions in the grid ------------------------------------------------------------------

int TBookSaleForm::ColumnOf(const QString& field) const {
    return model_->columnOfField(field);
}

// Gives the dataset's own field name in lower case, or an empty string when no cell is current or
// the column maps to no field. Callers upper-case the result before comparing it with names such
// as PRICE.
QString TBookSaleForm::CurrentField() const {
    const QModelIndex current = Grid->currentIndex();
    const int field = current.isValid() ? model_->fieldOfColumn(current.column()) : -1;
    return field >= 0 ? TQ_BookSInfo.fieldName(field).toLower() : QString();
}

// Lands on the dataset's current row, so a caller that wants another line has to set the current
// row first. With the column not shown or no lines, both the grid's cell and Ls_LastCol stay as
// they were.
void TBookSaleForm::SelectColumn(const QString& field) {
    const int column = ColumnOf(field);
    if (column < 0 || TQ_BookSInfo.isEmpty())
        return;
    Grid->setCurrentIndex(model_->index(TQ_BookSInfo.currentRow(), column));
    // Kept in upper case because lineScrolled compares it with PRICE.
    Ls_LastCol = field.toUpper();
}

// Both switches have to be on: the one in the run state and the form's own, set through
// SetSelfUptPrice. While either is off, AddMemo and lineScrolled leave the price column's
// read-only flag alone.
bool TBookSaleForm::PriceEditing() const {
    return core::G().Gs_OutUpdatePrice.trimmed() == u"1" && Is_SelfUptPrice == u"1";
}

// --- book entry -----------------------------------------------------------------------------

void TBookSaleForm::SetLookupCode(const QString& Code) {
    ui::ShowLookupCode(CT_ISBN, codeLookup_, Code);
}

void TBookSaleForm::CT_ISBNKeyPress() {
    // Enter on a blank box is how the cashier says that the last book is in, so it goes on to the
    // totals and the cash box.
    if (CT_ISBN->text().trimmed().isEmpty()) {
        CloseEntry();
        return;
    }
    // codeLookup_ is the state shared with SetLookupCode, which can change the code shown in the
    // box. A result of 0 or less from the search counts as not found.
    const bool found = ui::LookUpCodeBox(CT_ISBN, codeLookup_, [this](const QString& code) {
        return core::FindBookByCode(*this, Is_StoreNo, &TQ_BookSInfo, cb_QueryType->currentText(), code) > 0;
    });
    // The refused code stays in the box but selected, so the next scan replaces it instead of
    // being appended to it.
    if (!found) {
        CT_ISBN->selectAll();
        return;
    }
    if (cbx_jump->isChecked())
        Grid->setFocus();
    else
        CT_ISBN->setFocus();
    // Comes after the focus choice above and overrides it: a line whose price may be edited takes
    // the cashier to its price cell, whether or not cbx_jump is checked.
    if (PriceEditing() && !TQ_BookSInfo.isEmpty() &&
        TQ_BookSInfo.asString(QStringLiteral("uptprice_sts")).trimmed() == u"1") {
        SelectColumn(QStringLiteral("price"));
        Grid->setFocus();
    }
    // AddMemo clears Ls_LastCol, and raising an existing line selects no column afterwards, so the
    // name is read back from the cell that is current now.
    Ls_LastCol = CurrentField().toUpper();
}

void TBookSaleForm::BTN_MADDClick() {
    core::openWindow(this, core::StockQueryRequest{.receiver = this});
}

void TBookSaleForm::QryHistBtnClick() {
    core::BookHistoryRequest r;
    r.receiver = this;
    r.selType = 8;
    // With no line to take a book from, the history still opens, just without a book filled in.
    if (TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty()) {
        r.bookId = TQ_BookSInfo.asInteger(QStringLiteral("book_id"));
        r.bookName = TQ_BookSInfo.asString(QStringLiteral("book_name")).trimmed();
        r.isbn = TQ_BookSInfo.asString(QStringLiteral("isbn")).trimmed();
    }
    core::OpenBookHistory(this, r);
}

// --- adding a book --------------------------------------------------------------------------

void TBookSaleForm::AddMemo(const db::Dataset& Books, const core::BookHandOver& Args) {
    // A quantity of zero or below counts as one copy: 0 and -3 both become 1, while 5 stays 5.
    AddMemo(Books, Args.Quantity > 0 ? Args.Quantity : 1, Args.Discount);
}

// Works in three stages: look for a line that already has the book and perhaps ask about it, then
// fill and post a new line, then refresh stock, totals and warnings. Pi_BookNum and Pf_Discount
// serve the new line only; a raised line gains exactly one copy and this method leaves its
// discount as it is.
void TBookSaleForm::AddMemo(const db::Dataset& Qry_Temp, int Pi_BookNum, double Pf_Discount) {
    const orders::SellBook book = orders::SellBook::FromRecord(Qry_Temp);
    const TillBook prices = TillBook::FromRecord(Qry_Temp);
    Ls_LastCol.clear();
    // Each return below puts this flag back to true, so an early return added here has to do the
    // same.
    Lb_QueryLib = false;
    db::Dataset& l = TQ_BookSInfo;

    // The same book again: one more copy on its line, or a line of its own. A line left in a
    // warehouse the store no longer has cannot take a copy more (its quantity is refused): the copy
    // gets a line of its own in a warehouse of the store, the way that refusal names.
    const int fStore = l.fieldIndex(QStringLiteral("store_no"));
    const int fBook = l.fieldIndex(QStringLiteral("book_id"));
    const int fLib = l.fieldIndex(QStringLiteral("lib_no"));
    // The binary search below needs ascending numbers, so this relies on StoreLibNos handing them
    // back sorted.
    const std::vector<int> libs = core::StoreLibNos();
    int existing = -1;
    // The first matching line wins and ends the search; existing stays -1 when there is none.
    // Book, store and a warehouse of the store must all match.
    for (int r = 0; r < l.recordCount() && existing < 0; ++r)
        if (l.valueAt(r, fBook).toInt() == book.id &&
            l.valueAt(r, fStore).toString().trimmed() == Is_StoreNo.trimmed() &&
            std::binary_search(libs.begin(), libs.end(), l.valueAt(r, fLib).toInt()))
            existing = r;
    // Unlike the filling of a new line, this does not hold amountsBusy_, so lineFieldChanged is
    // free to work out the amounts from the raised quantity.
    auto raiseExisting = [&] {
        l.setCurrentRow(existing);
        l.setValue(QStringLiteral("book_num"), l.asInteger(QStringLiteral("book_num")) + 1);
        l.post();
        Lb_QueryLib = true;
        lineScrolled();
    };
    // With the question on, No adds nothing, Cancel goes to the existing line's quantity for
    // typing, and Yes either raises that line or falls through to a new one. With it off,
    // Is_SameAutoAdd alone decides between the two.
    if (existing >= 0 && Is_SameShowMsg == u"1") {
        // Made current before asking, because SelectColumn on Cancel uses the dataset's current
        // row, and the cashier sees which line is meant.
        l.setCurrentRow(existing);
        // Asked in the middle of scanning: the next code's digits and Enter must not answer it.
        const ui::Answer a = ui::AskYesNoCancelWhileTyping(QStringLiteral("已选择了此种书目，再选吗？"),
                                                           QStringLiteral("系统提示"), CT_ISBN);
        if (a == ui::Answer::No) {
            Lb_QueryLib = true;
            return;
        }
        if (a == ui::Answer::Cancel) {
            SelectColumn(QStringLiteral("book_num"));
            Grid->setFocus();
            Lb_QueryLib = true;
            return;
        }
        // A serial receipt printer prints lines as books come in, so there a Yes leads to a line
        // of its own rather than a changed quantity on an earlier one.
        if (!Devices.SerialReceiptPrinter() && Is_SameAutoAdd == u"1") {
            raiseExisting();
            return;
        }
    } else if (existing >= 0 && Is_SameAutoAdd == u"1") {
        raiseExisting();
        return;
    }

    // Has to run before the append: at this point the last line is still the previous book. The
    // book being added now gets its turn when the next one arrives.
    if (Devices.SerialReceiptPrinter() && !l.isEmpty())
        PrintNewLine();
    const bool priceEditing = PriceEditing();
    if (priceEditing)
        model_->setFieldReadOnly(QStringLiteral("price"), false);
    // A blank discount box means full price, and it is filled in before its text goes into the
    // discount calculation below.
    if (CT_Discount->text().trimmed().isEmpty())
        CT_Discount->setText(QStringLiteral("1.00"));
    const TillMember member{Ii_MemberClientID > 0, Is_MemberCclass};
    const double discount = TillLineDiscount(prices, Pricing, member, CT_Discount->text(), Pf_Discount);
    const double price = TillLinePrice(prices, Pricing);
    const core::RunState& g = core::G();
    {
        // Holds lineFieldChanged off while the fields are set one by one. Otherwise setting the
        // price would compute amounts with no quantity yet, and setting the warehouse would query
        // the stock. The price of this is that money_m, money_s, the stock figure and the shortage
        // warning all have to be done explicitly here.
        QScopedValueRollback<bool> quiet(amountsBusy_, true);
        l.append();
        l.setValue(QStringLiteral("tempnumber"), 0);
        l.setValue(QStringLiteral("book_id"), book.id);
        l.setValue(QStringLiteral("store_no"), g.Gs_StoreNo);
        // A book without an ISBN shows its self_no in that column, so the line still carries a
        // code.
        l.setValue(QStringLiteral("isbn"), book.isbn.isEmpty() ? book.self_no : book.isbn);
        l.setValue(QStringLiteral("self_no"), book.self_no);
        l.setValue(QStringLiteral("issue_no"), book.issue_no);
        l.setValue(QStringLiteral("pub_no"), book.pub_no);
        l.setValue(QStringLiteral("book_name"), book.name);
        l.setValue(QStringLiteral("publish"), book.publish);
        l.setValue(QStringLiteral("in_mode"), book.in_mode);
        l.setValue(QStringLiteral("money_m"), 0);
        l.setValue(QStringLiteral("money_s"), 0);
        l.setValue(QStringLiteral("sts"), QStringLiteral("0"));
        // A line added to a saved sale takes that sale's order date, not the moment of the change.
        if (Is_OpType == u"update" && TQ_BookSell.isOpen() && !TQ_BookSell.isEmpty())
            l.setValue(QStringLiteral("sts_time"), TQ_BookSell.value(QStringLiteral("order_date")));
        else
            l.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
        l.setValue(QStringLiteral("exch_rate"), 0);
        l.setValue(QStringLiteral("lib_position"), book.libPosition);
        l.setValue(QStringLiteral("media"), book.media);
        l.setValue(QStringLiteral("self_class"), book.self_class);
        // The line's own permission to edit its price: it needs both price editing on the till and
        // a class that allows it. CT_ISBNKeyPress and lineScrolled read it later.
        l.setValue(QStringLiteral("uptprice_sts"),
                   priceEditing && IsClassPriceEditable(book.self_class, true, Is_OpType == u"update")
                       ? QStringLiteral("1")
                       : QStringLiteral("0"));
        l.setValue(QStringLiteral("msumdisc_sts"),
                   Pricing.MSumDiscount == u"1" && IsClassOrderSumEligible(book.self_class)
                       ? QStringLiteral("1")
                       : QStringLiteral("0"));
        l.setValue(QStringLiteral("price"), price);
        l.setValue(QStringLiteral("book_num"), Pi_BookNum);
        l.setValue(QStringLiteral("discount"), discount);
        l.setValue(QStringLiteral("lib_no"), core::NewLineLibNo(book.libNo));
        l.setValue(QStringLiteral("money_m"), orders::LineMoneyM(price, Pi_BookNum));
        l.setValue(QStringLiteral("money_s"),
                   core::RoundFloat(2, orders::LineMoneyS(price, Pi_BookNum, discount)));
        // Puts the bare warehouse figure into the label, with 0 for a null. It has to come before
        // the ShowBookStock call below, which in mode 1 only appends to the text it finds.
        ST_LIB->setText(book.lib.isNull() ? QStringLiteral("0") : QString::number(book.lib.toInt()));
        l.post();
    }
    // The warehouse is read back from the line, since NewLineLibNo decides it and the book's own
    // number is just its input.
    ShowBookStock(book.id, l.asInteger(QStringLiteral("lib_no")), QStringLiteral("1"));
    SelectColumn(QStringLiteral("book_num"));
    updateFigures();

    // On the first line of a new sale, when Is_NotUseDele is 1, deleting is switched off and the
    // order number is drawn at once instead of later. The count of 1 keeps the second and later
    // books from drawing another.
    if (Is_NotUseDele == u"1" && Is_OpType == u"insert" && l.recordCount() == 1) {
        Btn_Dmemo->setEnabled(false);
        Is_OrderNO = core::NewOrderNo(QStringLiteral("A"));
        setWindowTitle(QStringLiteral("生成零售单号：") + Is_OrderNO);
    }
    Lb_QueryLib = true;
    display(QStringLiteral("单价"), QLocale::c().toString(price, 'f', 2));
    // A new line takes its copies from the stock as a raised quantity does.
    WarnIfShortOfStock(Pi_BookNum);
}

// Compares against the figure in ST_LIB, so the label must already belong to this line. Stock
// equal to the quantity is enough: with 3 shown, 3 copies pass and 4 bring the notice. It only
// informs; the quantity stands. Reopened sales are left out.
void TBookSaleForm::WarnIfShortOfStock(int quantity) {
    if (quantity > 0 && Is_LibWarning == u"1" && Is_OpType == u"insert" &&
        orders::WarehouseFigure(ST_LIB->text()) < quantity)
        // Shown in the middle of scanning: the next code's keys must neither close it nor be lost.
        ui::ShowMessageWhileTyping(QStringLiteral("注意！库存不够"), CT_ISBN);
}

// --- line amounts, checks and the current line ----------------------------------------------

void TBookSaleForm::lineFieldChanged(int field) {
    if (amountsBusy_)
        return;
    // The values set below are field changes themselves; the flag makes a nested call return at
    // once instead of recursing.
    QScopedValueRollback<bool> busy(amountsBusy_, true);
    db::Dataset& l = TQ_BookSInfo;
    const QString name = l.fieldName(field).toLower();
    if (name == u"price" || name == u"discount" || name == u"book_num") {
        const double price = l.asFloat(QStringLiteral("price"));
        const int qty = l.asInteger(QStringLiteral("book_num"));
        l.setValue(QStringLiteral("money_m"), orders::LineMoneyM(price, qty));
        l.setValue(
            QStringLiteral("money_s"),
            core::RoundFloat(2, orders::LineMoneyS(price, qty, l.asFloat(QStringLiteral("discount")))));
        if (name == u"book_num")
            WarnIfShortOfStock(qty);
    } else if (name == u"lib_no" && core::IsStoreLib(l.asInteger(QStringLiteral("lib_no")))) {
        // A number the line check refuses shows nothing: the line keeps the warehouse shown.
        const QString position = ShowBookStock(l.asInteger(QStringLiteral("book_id")),
                                               l.asInteger(QStringLiteral("lib_no")), QStringLiteral("0"));
        // The position belongs to the warehouse, so it is replaced along with it, and becomes
        // empty when the book has no stock row there.
        l.setValue(QStringLiteral("lib_position"), position);
    }
}

// Refuses a line by showing a message and throwing db::Abort, which stops the post. Ib_PostError
// is cleared first, so it tells about the latest attempt only.
void TBookSaleForm::beforeLinePost() {
    Ib_PostError = false;
    db::Dataset& l = TQ_BookSInfo;
    const std::pair<const char*, QString> required[] = {{"book_num", QStringLiteral("数量不能为空")},
                                                        {"discount", QStringLiteral("折扣不能为空")},
                                                        {"price", QStringLiteral("单价不能为空")},
                                                        {"lib_no", QStringLiteral("仓号不能为空")}};
    // Stops at the first empty field, in the order listed. The test is for null, so a price or
    // quantity of 0 gets through it.
    for (const auto& [field, message] : required) {
        if (l.isNull(QLatin1String(field))) {
            Ib_PostError = true;
            ui::ShowMessage(message);
            throw db::Abort();
        }
    }
    // An empty answer means the warehouse is accepted; otherwise the answer is the very text to
    // show.
    if (const QString unknown = core::EditedLineLibRefusal(l, QStringLiteral("lib_no"), stockQuantityField());
        !unknown.isEmpty()) {
        Ib_PostError = true;
        ui::ShowMessage(unknown);
        throw db::Abort();
    }
}

// Mode 0 reads the warehouse's figure and returns the position; with another mode the query is
// skipped, the label's figure is kept and the result is empty. Where there is more than one
// warehouse, the total over all is appended: 5 here and 12 in all show as 5/12. A caller that
// skips the query must therefore have set a bare figure first.
QString TBookSaleForm::ShowBookStock(int bookId, int libNo, const QString& mode) {
    QString position;
    const QString store = core::G().Gs_StoreNo;
    if (mode == u"0") {
        db::Query q = core::MainDb().exec(
            QStringLiteral("select lib,lib_position from wq_libup where store_no=:store_no "
                           "and book_id=:book_id and lib_no=:lib_no"),
            {{QStringLiteral("store_no"), store},
             {QStringLiteral("book_id"), bookId},
             {QStringLiteral("lib_no"), libNo}});
        if (q.next()) {
            ST_LIB->setText(QString::number(q.value(0).toInt()));
            position = q.value(1).toString().trimmed();
        } else {
            // No stock row counts as no stock, which also clears the figure of the line shown
            // before.
            ST_LIB->setText(QStringLiteral("0"));
        }
    }
    if (core::G().Gi_LibCnt > 1)
        ST_LIB->setText(ST_LIB->text() + u'/' +
                        QString::number(core::GetLibQty(store, bookId, core::kAllWarehouses)));
    return position;
}

// Brings the stock label and the ISBN label in step with the current line. Its result from
// ShowBookStock is dropped, since moving to a line must not change it.
void TBookSaleForm::lineScrolled() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    ShowBookStock(l.asInteger(QStringLiteral("book_id")), l.asInteger(QStringLiteral("lib_no")),
                  QStringLiteral("0"));
    DB_ISBN->setText(l.asString(QStringLiteral("isbn")).trimmed());
    // The read-only flag covers the whole price column while the permission is per line, so it is
    // set again for the line arrived at: uptprice_sts 0 locks the column, another value opens it.
    if (Ls_LastCol == u"PRICE" && PriceEditing())
        model_->setFieldReadOnly(QStringLiteral("price"),
                                 l.asString(QStringLiteral("uptprice_sts")).trimmed() == u"0");
}

// --- the grid's Enter -----------------------------------------------------------------------

void TBookSaleForm::GridEnter() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    // Pending edits are posted before moving. When beforeLinePost refuses the line, its exception
    // leaves here and the cursor stays on the cell to be corrected.
    if (l.state() != db::Dataset::State::Browse)
        l.post();
    const QString last = CurrentField().toUpper();
    if (last == u"DISCOUNT") {
        CT_ISBN->setFocus();
    } else if (last == u"BOOK_NUM") {
        SelectColumn(QStringLiteral("discount"));
    } else if (last == u"PRICE") {
        SelectColumn(QStringLiteral("book_num"));
    } else {
        if (l.recNo() < l.recordCount())
            l.next();
        SelectColumn(QStringLiteral("book_num"));
    }
}

// --- deleting -------------------------------------------------------------------------------

QString TBookSaleForm::stockQuantityField() const {
    // For kinds other than S and C the name is empty, which tells the warehouse checks that no
    // quantity field of this sale moves stock.
    return Is_Ctype == u"S" || Is_Ctype == u"C" ? QStringLiteral("book_num") : QString();
}

void TBookSaleForm::Btn_DmemoClick() {
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    // Asked before the removal, so a refused line stays in place with its totals untouched.
    if (const QString refused =
            core::LineDeletionLibRefusal(l, QStringLiteral("lib_no"), stockQuantityField());
        !refused.isEmpty()) {
        ui::ShowMessage(refused);
        return;
    }
    l.remove();
    SetMoneyNoDisp();
    // With the last line gone there is nothing left to work on in the grid, so the cashier is put
    // back to scanning.
    if (l.isEmpty())
        CT_ISBN->setFocus();
}

// --- the uniform discount and quantity ------------------------------------------------------

void TBookSaleForm::CT_DiscountKeyPress() {
    if (CT_Discount->text().trimmed().isEmpty())
        CT_Discount->setText(QStringLiteral("1.00"));
    QString number = CT_Discount->text().trimmed();
    // The sign is dropped from this copy only, for the number test. The box keeps it, because
    // UptFieldValueDisc reads the box again and treats signed text differently.
    if (number.startsWith(u'+') || number.startsWith(u'-') || number.startsWith(u'%'))
        number.remove(0, 1);
    bool ok = false;
    number.toDouble(&ok);
    if (!ok) {
        ui::ShowMessage(QStringLiteral("统一折扣里的“") + CT_Discount->text().trimmed() +
                        QStringLiteral("”不是有效的数字"));
        CT_Discount->selectAll();
        return;
    }
    // Without lines no question is asked: the text simply stays in the box, where AddMemo picks it
    // up for the next book.
    if (TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty()) {
        const ui::Answer a = ui::AskYesNoCancel(
            QStringLiteral("折扣全部改成一样请选:[是]，按设置修改各条折扣请选:[否]，不做改变请选:[取消]"),
            QStringLiteral("系统提示"));
        if (a == ui::Answer::Cancel)
            return;
        // Restores the previous value when the block ends, also when a post inside throws.
        QScopedValueRollback<bool> pause(Lb_QueryLib, false);
        UptFieldValueDisc(a == ui::Answer::Yes);
    }
    CT_ISBN->setFocus();
}

// Reads the box and takes one of three ways: signed text goes to the batch as an adjustment, a
// plain number is set on every line, or each line goes through the class rules. Pi_Return plays no
// part when the text is signed.
void TBookSaleForm::UptFieldValueDisc(bool Pi_Return) {
    if (CT_Discount->text().trimmed().isEmpty())
        CT_Discount->setText(QStringLiteral("1.00"));
    const QString t = CT_Discount->text().trimmed();
    const QChar c = t.at(0);
    const bool signed_ = c == u'+' || c == u'-' || c == u'%';
    double v = DiscountBoxValue(signed_ ? t.mid(1) : t);
    // Keeps the figure between 0 and 1 on each of the ways below; 1.3 becomes 1. For signed text
    // this bounds the size of the adjustment, not the resulting discount.
    v = std::clamp(v, 0.0, 1.0);
    db::Dataset& l = TQ_BookSInfo;
    if (!l.isOpen() || l.isEmpty())
        return;
    const int keep = l.currentRow();
    if (signed_) {
        // The sign was cut off to read the number, so it is put back in front: +0.05 is parsed as
        // 0.05 and passed on as the text +0.05.
        core::BatchSetDiscount(l, QStringLiteral("discount"), QString(c) + QString::number(v, 'g', 10));
    } else if (Pi_Return || Pricing.SelfDiscount != u"1") {
        // A No also ends up here when the SelfDiscount setting is not 1, as there are then no
        // class rules to apply.
        core::BatchSetDiscount(l, QStringLiteral("discount"), v);
    } else {
        const TillMember member{Ii_MemberClientID > 0, Is_MemberCclass};
        for (int r = 0; r < l.recordCount(); ++r) {
            l.setCurrentRow(r);
            // The rules start from the discount the line has now, with the box's value as a
            // further input, so the result can differ from line to line.
            l.setValue(QStringLiteral("discount"),
                       ApplyClassRules(l.asFloat(QStringLiteral("discount")),
                                       l.asString(QStringLiteral("self_class")).trimmed(), Pricing, member,
                                       v));
            l.post();
        }
    }
    // The loop moves the current row, so the cashier's line is restored, capped at the last row.
    // Totals follow once, after all lines are done.
    l.setCurrentRow(std::min(keep, l.recordCount() - 1));
    SetMoneyNoDisp();
}

void TBookSaleForm::Et_BookNumKeyPress() {
    QString text = Et_BookNum->text().trimmed();
    if (!text.isEmpty() && TQ_BookSInfo.isOpen() && !TQ_BookSInfo.isEmpty()) {
        // Takes forms such as 3, +2, -1 and 10%. Sign and percent are stripped from this copy for
        // the test, while text keeps them for the batch.
        QString number = text;
        if (number.startsWith(u'+') || number.startsWith(u'-'))
            number.remove(0, 1);
        if (number.endsWith(u'%'))
            number.chop(1);
        // Only what is no whole number at all is refused here: a figure past the copies a line takes
        // (a code scanned into the box) is refused by the batch, naming the range.
        bool ok = false;
        number.toLongLong(&ok);
        if (!ok) {
            ui::ShowMessage(QStringLiteral("统一数量里的“") + text + QStringLiteral("”不是有效的数字"));
            Et_BookNum->selectAll();
            return;
        }
        // Open cell edits are committed first so the batch works on what the cashier sees; if that
        // fails, the question is not even asked.
        if (ui::CommitOpenEdits(this) &&
            ui::AskYesNo(QStringLiteral("统一修改数量？"), QStringLiteral("提示"))) {
            QScopedValueRollback<bool> pause(Lb_QueryLib, false);
            const int keep = TQ_BookSInfo.currentRow();
            // A percentage goes to its own batch without the percent sign, so +10% is passed as
            // +10. Otherwise the text goes on with its sign, as in +2.
            if (text.endsWith(u'%')) {
                text.chop(1);
                core::BatchSetQuantity(TQ_BookSInfo, QStringLiteral("book_num"), text, QStringLiteral("0"),
                                       QStringLiteral("0"), Is_Ctype, Is_OpType, Is_StoreNo);
            } else {
                core::BatchSetFieldValue(TQ_BookSInfo, QStringLiteral("book_num"), text, QStringLiteral("0"),
                                         QStringLiteral("0"), Is_Ctype, Is_OpType, Is_StoreNo);
            }
            TQ_BookSInfo.setCurrentRow(std::min(keep, TQ_BookSInfo.recordCount() - 1));
            SetMoneyNoDisp();
        }
    }
    // Reached after a blank box, a declined question or a finished batch alike; only text that is
    // no number keeps the focus in the quantity box.
    CT_ISBN->setFocus();
}

// --- closing the entry ----------------------------------------------------------------------

void TBookSaleForm::CloseEntry() {
    // The order of steps matters: the order-sum discount can change line amounts, so totals are
    // recomputed next, and only then is the prepaid share settled, since it depends on the sale's
    // amount.
    if (Pricing.MSumDiscount == u"1") {
        QScopedValueRollback<bool> pause(Lb_QueryLib, false);
        ApplyOrderSumDiscount(TQ_BookSInfo, Pricing.MSumSelfDiscount == u"1");
        SetMoneyNoDisp();
    }
    // Runs before the focus moves to the cash box, so the cashier asks for the amount that remains
    // after the prepaid money.
    settlePrepaid();
    display(QStringLiteral("总计"), QLocale::c().toString(Sum_SPre, 'f', 2));
    Et_Change->clear();
    Et_Cash->setFocus();
}

} // namespace retail
