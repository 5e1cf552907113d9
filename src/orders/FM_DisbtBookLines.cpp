// The distribution window: allotting, editing and removing allotted lines, purchase-order
// reductions, stepping through the purchase lines, the book card, printing and generation.
#include "core/ChineseText.h"
#include "core/Lookups.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "orders/BookInForm.h"
#include "orders/FM_DisbtBook.h"
#include "orders/LineAmounts.h"
#include "printing/FM_PrintOrder.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace orders {

namespace {
// The row of the allotted lines or of the reductions that belongs to allotment distId; -1 for none.
int RowOfDist(const db::Dataset& lines, int distId) {
    // The scan runs from the top and gives the first match. Number 0 stands for no allotment: the
    // loop condition fails at once for it, so rows whose dist_id is unset are not taken for a
    // match.
    const int f = lines.fieldIndex(QStringLiteral("dist_id"));
    for (int r = 0; distId != 0 && r < lines.recordCount(); ++r)
        if (lines.valueAt(r, f).toInt() == distId)
            return r;
    return -1;
}
} // namespace

// --- allotting ---------------------------------------------------------------------------------

void TFM_DisbtBook::Btn_ReciveClick() {
    if (!TQ_Lib.isOpen() || TQ_Lib.isEmpty())
        return;
    // An edit still open in the receiver row is posted first, so that the sums and loops below
    // work on the count the clerk typed.
    if (TQ_Lib.state() != db::Dataset::State::Browse)
        TQ_Lib.post();
    if (TQ_BookSInfo.locate(QStringLiteral("book_id"), i_BookID) &&
        !ui::AskYesNo(QStringLiteral("已分发了此种书目,继续分发吗？")))
        return;
    CalcTotals();
    // A blank box is written back as 0 and then compared like a typed 0; text that is not a number
    // also turns into 0 through toInt.
    if (Et_Number->text().trimmed().isEmpty())
        Et_Number->setText(QStringLiteral("0"));
    const int number = Et_Number->text().trimmed().toInt();
    // The copies to distribute must match the sum over the receiver rows exactly. With 10 typed
    // and rows of 4, 3 and 2 the sum is 9, and nothing is allotted.
    if (number != BookSum()) {
        ui::ShowLineMessage(QStringLiteral("分发数量与待分数不符!"));
        return;
    }
    // The copies are the window's title: a customer-order line of another title that the clerk's query
    // listed gets them only once the clerk says so, line by line; a No allots nothing.
    // A row whose reduction the clerk chose (&D选择报订) or that was allotted before had its question
    // then, and the Yes stands while that reduction or allotment does.
    const int quantity = TQ_Lib.fieldIndex(QStringLiteral("book_num"));
    const int client = TQ_Lib.fieldIndex(QStringLiteral("client_id"));
    // The questions get a pass of their own before the first append, so a No on a later row cannot
    // leave earlier rows half allotted. Rows skipped here for a zero count or client 2 are skipped
    // by the writing loop too.
    for (int r = 0; r < TQ_Lib.recordCount(); ++r) {
        if (TQ_Lib.valueAt(r, quantity).toInt() == 0 || TQ_Lib.valueAt(r, client).toInt() == 2 ||
            allowedBefore(r))
            continue;
        if (const QString question = AnotherTitleQuestion(r); !question.isEmpty()) {
            // The row is made current so that the grid stands on the receiver the question is
            // about.
            TQ_Lib.setCurrentRow(r);
            if (!ui::AskYesNo(question))
                return;
        }
    }
    const bool fromOrders = shownType_ == u"收订客户";
    const QString isbn = Et_Isbn->text().trimmed();
    const QString name = Et_BookName->text().trimmed();
    const QString publish = Et_Publish->text().trimmed();
    const double price = Et_Price->text().trimmed().toDouble();
    // These values come from the current purchase line and are read once; the lines made below
    // share them, except that lib_no and discount depend on the kind of receiver.
    const int libNo = TQ_BookInfo->asInteger(QStringLiteral("lib_no"));
    const QVariant position = TQ_BookInfo->value(QStringLiteral("lib_position"));
    const int packNum = TQ_BookInfo->asInteger(QStringLiteral("pack_num"));
    const double lineDiscount = TQ_BookInfo->asFloat(QStringLiteral("discount"));
    // While this is "1", allottedFieldChanged returns at once. The loop fills the amounts and the
    // pack text itself, and the handler would otherwise calculate from a row that is only partly
    // filled.
    Is_Cal = QStringLiteral("1");
    try {
        for (int r = 0; r < TQ_Lib.recordCount(); ++r) {
            TQ_Lib.setCurrentRow(r);
            const int qty = TQ_Lib.asInteger(QStringLiteral("book_num"));
            const int client = TQ_Lib.asInteger(QStringLiteral("client_id"));
            if (qty == 0 || client == 2)
                continue;
            // A reduction chosen for this row beforehand is this allotment's: the line takes its
            // number, and posting the line gives it the count allotted (allottedAfterPost).
            const int pending = pendingDistOf(r);
            // A new number is the counter raised by one, so with nextDistId_ at 7 the line gets 8.
            // It ties together the allotted line, its reduction and the entry in receiverDist_.
            const int distId = pending != 0 ? pending : ++nextDistId_;
            const QString key = receiverKey(r);
            // A factor of 1 means full price; it stays so unless an order line or the ticked
            // discount box supplies another.
            double discount = 1;
            TQ_BookSInfo.append();
            if (fromOrders) {
                if (cbx_SelRemark->isChecked())
                    TQ_BookSInfo.setValue(QStringLiteral("remark"), TQ_Lib.value(QStringLiteral("remark")));
                if (cbx_SelAddMesg->isChecked())
                    TQ_BookSInfo.setValue(QStringLiteral("add_mesg"),
                                          TQ_Lib.value(QStringLiteral("add_mesg")));
                if (cbx_SelOtherInfo->isChecked())
                    TQ_BookSInfo.setValue(QStringLiteral("in_mode"), TQ_Lib.value(QStringLiteral("in_mode")));
                // Store, order number and sequence number name the customer-order line this
                // allotment serves; generationInput passes them on as the source of the line.
                TQ_BookSInfo.setValue(QStringLiteral("store_no"), TQ_Lib.value(QStringLiteral("store_no")));
                TQ_BookSInfo.setValue(QStringLiteral("order_no"), TQ_Lib.value(QStringLiteral("order_no")));
                TQ_BookSInfo.setValue(QStringLiteral("resp_no"), TQ_Lib.value(QStringLiteral("order_no")));
                TQ_BookSInfo.setValue(QStringLiteral("originnumber"), TQ_Lib.value(QStringLiteral("seq_no")));
                TQ_BookSInfo.setValue(QStringLiteral("seq_no"), TQ_Lib.value(QStringLiteral("seq_no")));
                // The old value of the count is taken, not the count being allotted. If the old
                // value is 12 and the row now says 5, the line gets y_num 12 and book_num 5, and
                // y_num later becomes sourceOutstanding.
                TQ_BookSInfo.setValue(QStringLiteral("y_num"), TQ_Lib.oldValue(QStringLiteral("book_num")));
                TQ_BookSInfo.setValue(QStringLiteral("y_book_id"), TQ_Lib.value(QStringLiteral("book_id")));
                discount = TQ_Lib.asFloat(QStringLiteral("discount"));
                TQ_BookSInfo.setValue(QStringLiteral("lib_no"), libNo);
            } else {
                TQ_BookSInfo.setValue(QStringLiteral("store_no"), Is_StoreNo);
                // The blank order number is what tells generationInput that this line has no
                // source order, even though store_no is filled.
                TQ_BookSInfo.setValue(QStringLiteral("order_no"), QString());
                TQ_BookSInfo.setValue(QStringLiteral("resp_no"), QString());
                TQ_BookSInfo.setValue(QStringLiteral("remark"), QString());
                TQ_BookSInfo.setValue(QStringLiteral("originnumber"), 0);
                TQ_BookSInfo.setValue(QStringLiteral("seq_no"), 0);
                // The purchase line's own discount reaches only branch customers, and only with
                // the box ticked; other customers in these lists keep 1.
                if (cbx_SelDiscount->isChecked() && shownType_ == u"分店客户")
                    discount = lineDiscount;
                TQ_BookSInfo.setValue(QStringLiteral("lib_no"), core::G().Gi_LibNo);
            }
            TQ_BookSInfo.setValue(QStringLiteral("discount"), discount);
            TQ_BookSInfo.setValue(QStringLiteral("isbn"), isbn);
            TQ_BookSInfo.setValue(QStringLiteral("book_name"), name);
            TQ_BookSInfo.setValue(QStringLiteral("publish"), publish);
            TQ_BookSInfo.setValue(QStringLiteral("price"), price);
            TQ_BookSInfo.setValue(QStringLiteral("client_id"), client);
            TQ_BookSInfo.setValue(QStringLiteral("client_name"), TQ_Lib.value(QStringLiteral("client_name")));
            TQ_BookSInfo.setValue(QStringLiteral("book_id"), i_BookID);
            TQ_BookSInfo.setValue(QStringLiteral("book_num"), qty);
            // For 10 copies at 25.00 with discount 0.8, money_m is 250 and money_s is 200.
            TQ_BookSInfo.setValue(QStringLiteral("money_m"), qty * price);
            TQ_BookSInfo.setValue(QStringLiteral("money_s"), qty * price * discount);
            TQ_BookSInfo.setValue(QStringLiteral("exch_rate"), 0);
            TQ_BookSInfo.setValue(QStringLiteral("lib_position"), position);
            TQ_BookSInfo.setValue(QStringLiteral("sts"), QStringLiteral("0"));
            TQ_BookSInfo.setValue(QStringLiteral("sts_time"), QDateTime::currentDateTime());
            TQ_BookSInfo.setValue(QStringLiteral("trans_flag"), QStringLiteral("0"));
            TQ_BookSInfo.setValue(QStringLiteral("ctype"), QStringLiteral("D"));
            TQ_BookSInfo.setValue(QStringLiteral("pack_num"), packNum);
            TQ_BookSInfo.setValue(QStringLiteral("pack"), LinePackText(qty, packNum));
            // The number has to be in the row before post, because allottedAfterPost uses it to
            // find the reduction. One chosen with 5 copies becomes 8 when the line allots 8.
            TQ_BookSInfo.setValue(QStringLiteral("dist_id"), distId);
            TQ_BookSInfo.post();
            // A row with a pending reduction already has one under this number; adding another
            // would lower the purchase order twice for one allotment.
            if (pending == 0 && cbx_BaoOrder->isChecked())
                addReductionForCurrent(distId);
            // The receiver is remembered only once the line is posted. Allotting the same receiver
            // again replaces the earlier number under its key.
            if (!key.isEmpty())
                receiverDist_.insert(key, distId);
        }
    } catch (...) {
        // The flag must be cleared on this path as well, or later edits in the allotted grid would
        // no longer recalculate their amounts.
        Is_Cal = QStringLiteral("0");
        throw;
    }
    // With 100 copies open and 30 allotted the label shows 70. Button1Click adds a line's copies
    // back when it is removed.
    lbl_NoDistNum->setText(QString::number(NoDistNum() - number));
    Is_Cal = QStringLiteral("0");
    DBGrid2->resizeColumnsToContents();
    DBGrid4->resizeColumnsToContents();
    // With direct return ticked, the clerk lands in the ISBN box of the owner window, ready for
    // the next book.
    if (cbx_DirectBack->isChecked() && owner_) {
        owner_->raise();
        owner_->activateWindow();
        owner_->CT_ISBN->setFocus();
    }
}

// Takes the count from the current row of TQ_Lib, so the caller must have set that row, as the
// loop in Btn_ReciveClick does. The reduction is appended and not marked as chosen, which lets
// Button1Click remove it together with its line.
void TFM_DisbtBook::addReductionForCurrent(int distId) {
    const int qty = TQ_Lib.isOpen() && !TQ_Lib.isEmpty() ? TQ_Lib.asInteger(QStringLiteral("book_num")) : 0;
    putReduction(-1, qty, distId, false);
}

// Copies the current purchase-order line into TQ_BaoList under distId: a negative row appends,
// another row is overwritten in place. It returns silently when there is no purchase line or no
// positive count, so a caller that needs the reduction has to look for it afterwards.
void TFM_DisbtBook::putReduction(int row, int qty, int distId, bool chosen) {
    if (!TQ_OrderList.isOpen() || TQ_OrderList.isEmpty())
        return;
    if (qty <= 0 || TQ_OrderList.asInteger(QStringLiteral("order_num")) <= 0)
        return;
    if (row < 0)
        TQ_BaoList.append();
    else
        TQ_BaoList.setCurrentRow(row);
    TQ_BaoList.setValue(QStringLiteral("seq_no"), TQ_OrderList.value(QStringLiteral("seq_no")));
    TQ_BaoList.setValue(QStringLiteral("client_name"), TQ_OrderList.value(QStringLiteral("client_name")));
    TQ_BaoList.setValue(QStringLiteral("store_no"), TQ_OrderList.value(QStringLiteral("store_no")));
    TQ_BaoList.setValue(QStringLiteral("order_no"), TQ_OrderList.value(QStringLiteral("order_no")));
    TQ_BaoList.setValue(QStringLiteral("isbn"), TQ_OrderList.value(QStringLiteral("isbn")));
    TQ_BaoList.setValue(QStringLiteral("book_name"), TQ_OrderList.value(QStringLiteral("book_name")));
    TQ_BaoList.setValue(QStringLiteral("publish"), TQ_OrderList.value(QStringLiteral("publish")));
    TQ_BaoList.setValue(QStringLiteral("price"), TQ_OrderList.value(QStringLiteral("price")));
    TQ_BaoList.setValue(QStringLiteral("sts_time"), TQ_OrderList.value(QStringLiteral("sts_time")));
    // The purchase-order line's own title: another one's only after the clerk allowed its receiver.
    TQ_BaoList.setValue(QStringLiteral("book_id"), TQ_OrderList.value(QStringLiteral("book_id")));
    TQ_BaoList.setValue(QStringLiteral("book_num"), qty);
    // As with y_num, this is the old count of the purchase-order line; generationInput hands it on
    // as outstanding beside the count to take off.
    TQ_BaoList.setValue(QStringLiteral("x_num"), TQ_OrderList.oldValue(QStringLiteral("book_num")));
    TQ_BaoList.setValue(QStringLiteral("dist_id"), distId);
    // The mark is set here but not cleared: an automatic reduction that the clerk moves to another
    // line becomes a chosen one, and from then on it outlives the removal of its allotted line.
    if (chosen)
        TQ_BaoList.setValue(QStringLiteral("chosen"), 1);
    TQ_BaoList.post();
}

// Builds the key under which receiverDist_ remembers a receiver's allotment. The book id comes
// first, so the same customer has separate entries for separate titles. A row out of range gives
// an empty key, which receiverDistOf turns into 0.
QString TFM_DisbtBook::receiverKey(int row) const {
    if (row < 0 || row >= TQ_Lib.recordCount())
        return {};
    const auto at = [&](const char* f) { return TQ_Lib.valueAt(row, TQ_Lib.fieldIndex(QLatin1String(f))); };
    // A customer-order line is known by its table key, a blank order number included; a customer
    // by its partner id, in whichever customer list it is shown.
    if (shownType_ == u"收订客户")
        return QStringLiteral("%1|Y|%2|%3|%4")
            .arg(i_BookID)
            .arg(at("store_no").toString().trimmed(), at("order_no").toString().trimmed())
            .arg(at("seq_no").toInt());
    // Book 15 for customer 42 gives "15|C|42", while an order line gives something like
    // "15|Y|01|A7|3"; the letter keeps the two kinds from colliding.
    return QStringLiteral("%1|C|%2").arg(i_BookID).arg(at("client_id").toInt());
}

// A receiver without an entry yields the default 0, the same as an empty key, so callers need only
// one test for no allotment.
int TFM_DisbtBook::receiverDistOf(const QString& key) const {
    return key.isEmpty() ? 0 : receiverDist_.value(key);
}

// Gives the number of a reduction that has no allotted line yet, or 0. That is the case after
// choosing a reduction ahead of allotting, and also after Button1Click removed the line but left
// the chosen reduction; the next allotment then reuses the number.
int TFM_DisbtBook::pendingDistOf(int row) const {
    const int distId = receiverDistOf(receiverKey(row));
    return RowOfDist(TQ_BaoList, distId) >= 0 && RowOfDist(TQ_BookSInfo, distId) < 0 ? distId : 0;
}

// The lists are searched, not just receiverDist_, because removing a line or a reduction leaves
// the entry there. Once both are gone, the question about another title is due again.
bool TFM_DisbtBook::allowedBefore(int row) const {
    const int distId = receiverDistOf(receiverKey(row));
    return RowOfDist(TQ_BaoList, distId) >= 0 || RowOfDist(TQ_BookSInfo, distId) >= 0;
}

void TFM_DisbtBook::Btn_SelBaoClick() {
    if (!TQ_OrderList.isOpen() || TQ_OrderList.isEmpty()) {
        ui::ShowMessage(QStringLiteral("没有可选的报订记录"));
        return;
    }
    if (TQ_Lib.state() != db::Dataset::State::Browse)
        TQ_Lib.post();
    // One allotment of a receiver row lowers one purchase-order line once: choosing again for the
    // row moves its reduction to the line chosen now, whether the row is allotted yet or not. The
    // question of another title was answered with the reduction or the allotment already there.
    const int row = TQ_Lib.currentRow();
    const QString key = receiverKey(row);
    int distId = receiverDistOf(key);
    // Either, both or neither may exist under the number: a line without a reduction, a reduction
    // chosen ahead, a complete pair, or a remembered number whose rows have both been removed.
    const int allotted = RowOfDist(TQ_BookSInfo, distId);
    const int reduction = RowOfDist(TQ_BaoList, distId);
    if (allotted < 0 && reduction < 0) {
        if (const QString question = AnotherTitleQuestion(row);
            !question.isEmpty() && !ui::AskYesNo(question))
            return;
        // Reached only when neither list holds the old number, so an entry left over from removed
        // rows is not used again.
        distId = ++nextDistId_;
    }
    if (TQ_OrderList.state() != db::Dataset::State::Browse)
        TQ_OrderList.post();
    // An allotted line's count wins, since the receiver row may have been changed since. Without a
    // line the row's present count serves for now, and allottedAfterPost corrects it on allotting.
    const int qty =
        allotted >= 0
            ? TQ_BookSInfo.valueAt(allotted, TQ_BookSInfo.fieldIndex(QStringLiteral("book_num"))).toInt()
            : TQ_Lib.asInteger(QStringLiteral("book_num"));
    putReduction(reduction, qty, distId, true);
    // putReduction may have added nothing, for instance with a count of 0. The number is then not
    // recorded, so the receiver does not point at a reduction that is not there.
    if (!key.isEmpty() && RowOfDist(TQ_BaoList, distId) >= 0)
        receiverDist_.insert(key, distId);
}

// --- editing the allotted lines ------------------------------------------------------------------

void TFM_DisbtBook::allottedBeforePost() {
    // Checks a line before it is stored. The first failing check shows its message and throws
    // Abort, which breaks off the post; the fields are tested in the order of the table.
    struct Required {
        const char* field;
        const char* message;
    };
    static const Required required[] = {
        {"book_num", "注意！数量不能为空,按Esc键恢复原值。"},
        {"price", "注意！单价不能为空,按Esc键恢复原值。"},
        {"discount", "注意！折扣不能为空,按Esc键恢复原值。"},
        {"lib_no", "注意！仓号不能为空,按Esc键恢复原值。"},
    };
    for (const Required& r : required)
        if (TQ_BookSInfo.isNull(QLatin1String(r.field))) {
            ui::ShowLineMessage(QString::fromUtf8(r.message));
            throw db::Abort();
        }
    // The warehouse number must also be a known one; this comes after the null checks, so an empty
    // field gets its own message.
    if (const QString unknown = core::UnknownLibText(TQ_BookSInfo.value(QStringLiteral("lib_no")));
        !unknown.isEmpty()) {
        ui::ShowLineMessage(unknown);
        throw db::Abort();
    }
}

void TFM_DisbtBook::allottedAfterPost() {
    // The purchase-order line is lowered by what the line allots, whenever its count changes.
    const int distId = TQ_BookSInfo.asInteger(QStringLiteral("dist_id"));
    // A line edited from 10 to 6 copies brings its reduction from whatever it held to 6. Rows that
    // already agree are not posted again, and a line without a number touches none.
    const int qty = TQ_BookSInfo.asInteger(QStringLiteral("book_num"));
    const int f = TQ_BaoList.fieldIndex(QStringLiteral("dist_id"));
    const int n = TQ_BaoList.fieldIndex(QStringLiteral("book_num"));
    for (int r = 0; distId != 0 && r < TQ_BaoList.recordCount(); ++r)
        if (TQ_BaoList.valueAt(r, f).toInt() == distId && TQ_BaoList.valueAt(r, n).toInt() != qty) {
            TQ_BaoList.setCurrentRow(r);
            TQ_BaoList.setValue(n, qty);
            TQ_BaoList.post();
        }
}

void TFM_DisbtBook::allottedFieldChanged(int field) {
    if (Is_Cal == u"1")
        return;
    // Only the three inputs of the amounts pass. The fields written below, money_m, money_s and
    // pack, are not among them, so writing them does not start another round.
    const QString name = TQ_BookSInfo.fieldName(field).toLower();
    if (name != u"book_num" && name != u"price" && name != u"discount")
        return;
    const int qty = TQ_BookSInfo.asInteger(QStringLiteral("book_num"));
    const double price = TQ_BookSInfo.asFloat(QStringLiteral("price"));
    const double discount = TQ_BookSInfo.asFloat(QStringLiteral("discount"));
    TQ_BookSInfo.setValue(QStringLiteral("money_m"), qty * price);
    // Three copies at 12.80 with discount 0.78 give money_m 38.40 and money_s 29.952, rounded to
    // 29.95.
    TQ_BookSInfo.setValue(QStringLiteral("money_s"), core::RoundFloat(2, qty * price * discount));
    // The pack text depends on the count and the pack size, so a change of price or discount
    // leaves it alone.
    if (name == u"book_num")
        TQ_BookSInfo.setValue(QStringLiteral("pack"),
                              LinePackText(qty, TQ_BookSInfo.asInteger(QStringLiteral("pack_num"))));
}

// --- removing ----------------------------------------------------------------------------------

void TFM_DisbtBook::Button1Click() {
    if (!TQ_BookSInfo.isOpen() || TQ_BookSInfo.isEmpty())
        return;
    // Count, book and number are read before the removal, because afterwards the current row is
    // another one or none.
    const int qty = TQ_BookSInfo.asInteger(QStringLiteral("book_num"));
    const bool current = TQ_BookSInfo.asInteger(QStringLiteral("book_id")) == i_BookID;
    const int distId = TQ_BookSInfo.asInteger(QStringLiteral("dist_id"));
    TQ_BookSInfo.remove();
    // The purchase-order reduction that 修改报订单 added with this line goes with it; one the clerk
    // chose (&D选择报订) stays until he deletes it, and the receiver's next allotment takes it.
    if (distId != 0) {
        const int f = TQ_BaoList.fieldIndex(QStringLiteral("dist_id"));
        const int chosen = TQ_BaoList.fieldIndex(QStringLiteral("chosen"));
        // The rows are walked from the last to the first, so that a removal does not shift rows
        // still to be looked at.
        for (int r = TQ_BaoList.recordCount() - 1; r >= 0; --r)
            if (TQ_BaoList.valueAt(r, f).toInt() == distId && TQ_BaoList.valueAt(r, chosen).toInt() == 0) {
                TQ_BaoList.setCurrentRow(r);
                TQ_BaoList.remove();
            }
    }
    // The label counts the copies of the book shown now, so removing a line of another title
    // leaves it unchanged. At 70 open, removing 30 copies of this book gives 100.
    if (current)
        lbl_NoDistNum->setText(QString::number(NoDistNum() + qty));
}

void TFM_DisbtBook::Button3Click() {
    if (!TQ_Lib.isOpen() || TQ_Lib.isEmpty())
        return;
    if (TQ_Lib.state() != db::Dataset::State::Browse)
        TQ_Lib.post();
    // The sum is lowered while the row is still there to be read; after the removal its count
    // would be gone.
    ST_Book_Sum->setText(QString::number(BookSum() - TQ_Lib.asInteger(QStringLiteral("book_num"))));
    TQ_Lib.remove();
}

void TFM_DisbtBook::Button4Click() {
    // Reductions already made from this purchase line hold their own copies of its values and stay
    // in TQ_BaoList.
    if (TQ_OrderList.isOpen() && !TQ_OrderList.isEmpty())
        TQ_OrderList.remove();
}

void TFM_DisbtBook::Button2Click() {
    // The allotted line with the same number stays. Choosing a purchase line again for its
    // receiver creates a new reduction under that number.
    if (TQ_BaoList.isOpen() && !TQ_BaoList.isEmpty())
        TQ_BaoList.remove();
}

// --- navigation ----------------------------------------------------------------------------------

void TFM_DisbtBook::Btn_NextRecClick() {
    if (!TQ_BookInfo || TQ_BookInfo->isEmpty())
        return;
    forgetBookQuery();
    // Rows count from 0: with 5 records the last is row 4, and 4 + 1 >= 5 stops here without
    // moving.
    if (TQ_BookInfo->currentRow() + 1 >= TQ_BookInfo->recordCount()) {
        ui::ShowMessage(QStringLiteral("已到最后一条待分记录"));
        return;
    }
    TQ_BookInfo->next();
    SetEditValue();
    cb_DistTypeClick();
}

void TFM_DisbtBook::Btn_beforeRecClick() {
    if (!TQ_BookInfo || TQ_BookInfo->isEmpty())
        return;
    forgetBookQuery();
    // The test also covers a row of -1, when no record is current.
    if (TQ_BookInfo->currentRow() <= 0) {
        ui::ShowMessage(QStringLiteral("已到第一条待分记录"));
        return;
    }
    TQ_BookInfo->prior();
    SetEditValue();
    cb_DistTypeClick();
}

// --- the book card -------------------------------------------------------------------------------

void TFM_DisbtBook::Btn_UptBookInfoClick() {
    if (i_BookID == 0)
        return;
    // Naming this window in savedTo is what brings the saved card back, through BookSaved.
    core::openWindow(this, core::BookCardRequest{.storeNo = Is_StoreNo, .bookId = i_BookID, .savedTo = this});
}

void TFM_DisbtBook::AddMemo(const db::Dataset&, const core::BookHandOver&) {
    // This window takes no books from the lookup: only the card's saved book comes back.
}

void TFM_DisbtBook::BookSaved(const core::SavedBook& Book) {
    // A card saved for a book other than the one shown is ignored; otherwise its name and price
    // would overwrite the current title.
    if (Book.Id != i_BookID)
        return;
    Et_BookName->setText(Book.Name);
    Et_Isbn->setText(Book.Isbn);
    Et_Publish->setText(Book.Publish);
    Et_Price->setText(Book.Price);
    SetDbridList(Book.Name, Book.Isbn, Book.Publish, Book.Price, Book.Pack);
}

void TFM_DisbtBook::SetDbridList(const QString& Ps_BookName, const QString& Ps_Isbn,
                                 const QString& Ps_Publish, const QString& Ps_Price, const QString& Ps_Pack) {
    // Carries the saved card into the current purchase line and, for customer orders, into the
    // rows of both order lists. Lines already in TQ_BookSInfo are not touched and keep the title
    // and price they were allotted with.
    if (TQ_BookInfo && TQ_BookInfo->isOpen() && !TQ_BookInfo->isEmpty()) {
        TQ_BookInfo->setValue(QStringLiteral("book_name"), Ps_BookName);
        TQ_BookInfo->setValue(QStringLiteral("isbn"), Ps_Isbn);
        TQ_BookInfo->setValue(QStringLiteral("publish"), Ps_Publish);
        // A blank or non-numeric pack size is stored as 0.
        TQ_BookInfo->setValue(QStringLiteral("pack_num"), Ps_Pack.trimmed().toInt());
        const double price = Ps_Price.trimmed().toDouble();
        if (TQ_BookInfo->asFloat(QStringLiteral("price")) != price)
            TQ_BookInfo->setValue(QStringLiteral("price"), price);
        TQ_BookInfo->post();
    }
    if (shownType_ == u"收订客户") {
        for (db::Dataset* d : {&TQ_Lib, &TQ_OrderList}) {
            if (!d->isOpen())
                continue;
            // Updating every row moves the current one, so it is noted and restored.
            // Btn_SelBaoClick works on the current rows of these two lists and would otherwise
            // pair the wrong ones. An empty list has no row to return to.
            const int keep = d->currentRow();
            for (int r = 0; r < d->recordCount(); ++r) {
                d->setCurrentRow(r);
                d->setValue(QStringLiteral("book_name"), Ps_BookName);
                d->setValue(QStringLiteral("isbn"), Ps_Isbn);
                d->setValue(QStringLiteral("publish"), Ps_Publish);
                d->setValue(QStringLiteral("price"), Ps_Price.trimmed().toDouble());
                d->post();
            }
            if (keep >= 0 && keep < d->recordCount())
                d->setCurrentRow(keep);
        }
    }
    DBGrid1->setFocus();
    // The cursor ends in the count cell, ready for typing; a negative column means the grid does
    // not show that field.
    const int col = libModel_->columnOfField(QStringLiteral("book_num"));
    if (col >= 0 && TQ_Lib.isOpen() && !TQ_Lib.isEmpty())
        DBGrid1->setCurrentIndex(libModel_->index(TQ_Lib.currentRow(), col));
}

// --- printing ------------------------------------------------------------------------------------

void TFM_DisbtBook::printList(const QString& title) {
    QPointer<printing::TFM_PrintOrder> prn =
        new printing::TFM_PrintOrder(QStringLiteral("PRN_BMEMODIST"), this);
    // The dialog gets a pointer to the live list, not a copy, so TQ_BookSInfo has to stay open
    // until exec returns.
    prn->TQ_Print = &TQ_BookSInfo;
    prn->edtHeaderFont->setText(title);
    prn->Is_Items = {QStringLiteral("打印日期:") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    // The button is off while the dialog runs and is switched on again on both ways out, also when
    // printing throws.
    Btn_Print->setEnabled(false);
    try {
        prn->exec();
    } catch (...) {
        Btn_Print->setEnabled(true);
        throw;
    }
    Btn_Print->setEnabled(true);
}

void TFM_DisbtBook::Btn_PrintClick() {
    printList(QStringLiteral("分发列表(生成单前历史)"));
}

// --- generation ----------------------------------------------------------------------------------

DistInput TFM_DisbtBook::generationInput() const {
    // Copies the window's choices and both lists into plain values, so that the generation does
    // not read the datasets itself. The dist_id and chosen fields are left out: they link rows
    // only inside this window.
    DistInput in;
    in.storeNo = Is_StoreNo;
    // PrepareGeneration derives the kind for its stock check in the same way; the two must stay
    // alike, or stock would be checked for one kind and the documents made for another.
    in.kind = cbx_DistType->isChecked() ? QStringLiteral("S") : QStringLiteral("D");
    in.sentMode = cb_SendMode->currentText();
    in.settled = core::IsCashPayMode(core::GetDictKeyWord(QStringLiteral("WQ_BOOKOUT"), 1));
    const db::Dataset& a = TQ_BookSInfo;
    for (int r = 0; r < a.recordCount(); ++r) {
        auto v = [&](const char* f) { return a.valueAt(r, a.fieldIndex(QLatin1String(f))); };
        DistLine l;
        l.clientId = v("client_id").toInt();
        l.clientName = v("client_name").toString().trimmed();
        l.bookId = v("book_id").toInt();
        l.isbn = v("isbn").toString().trimmed();
        l.bookName = v("book_name").toString().trimmed();
        l.publish = v("publish").toString().trimmed();
        l.price = v("price").toDouble();
        l.discount = v("discount").toDouble();
        l.bookNum = v("book_num").toInt();
        l.moneyM = v("money_m").toDouble();
        l.moneyS = v("money_s").toDouble();
        l.libNo = v("lib_no").toInt();
        l.libPosition = v("lib_position").toString();
        l.packNum = v("pack_num").toInt();
        l.pack = v("pack").toString();
        l.remark = v("remark").toString();
        l.addMesg = v("add_mesg").toString();
        l.inMode = v("in_mode").toString();
        const QString order = v("order_no").toString().trimmed();
        // Only lines with an order number carry a source. For the rest the source fields keep
        // their defaults, although store_no holds this window's store.
        if (!order.isEmpty()) {
            l.sourceStoreNo = v("store_no").toString().trimmed();
            l.sourceOrderNo = order;
            l.sourceSeqNo = v("seq_no").toInt();
            l.sourceOutstanding = v("y_num").toInt();
            l.sourceBookId = v("y_book_id").toInt();
        }
        in.lines << l;
    }
    const db::Dataset& b = TQ_BaoList;
    for (int r = 0; r < b.recordCount(); ++r) {
        auto v = [&](const char* f) { return b.valueAt(r, b.fieldIndex(QLatin1String(f))); };
        DistReduction x;
        x.storeNo = v("store_no").toString().trimmed();
        x.orderNo = v("order_no").toString().trimmed();
        x.seqNo = v("seq_no").toInt();
        x.bookId = v("book_id").toInt();
        x.bookNum = v("book_num").toInt();
        x.outstanding = v("x_num").toInt();
        x.bookName = v("book_name").toString().trimmed();
        x.isbn = v("isbn").toString().trimmed();
        x.publish = v("publish").toString().trimmed();
        x.price = v("price").toDouble();
        in.reductions << x;
    }
    return in;
}

// Runs the checks in order and returns the job without starting it; a null result means it must
// not go on. The clerk's confirmation comes before the stock check, and the lists are copied last,
// after an open edit has been posted.
std::shared_ptr<DistGenerate> TFM_DisbtBook::PrepareGeneration(bool WithArrival) {
    if (TQ_BookSInfo.state() != db::Dataset::State::Browse)
        TQ_BookSInfo.post();
    if (!HasPending())
        return nullptr;
    if (!core::LinesNameStoreLibs(
            TQ_BookSInfo, {{QStringLiteral("lib_no"), QStringLiteral("仓号")}}, [this](const QString& field) {
                // On a bad warehouse number the cursor is put into the offending cell of the
                // allotted grid.
                DBGrid2->setCurrentIndex(
                    allotModel_->index(TQ_BookSInfo.currentRow(), allotModel_->columnOfField(field)));
                DBGrid2->setFocus();
            }))
        return nullptr;
    if (!ui::AskYesNo(QStringLiteral("确认修改收报订/生成分发单据吗？")))
        return nullptr;
    const QString kind = cbx_DistType->isChecked() ? QStringLiteral("S") : QStringLiteral("D");
    const bool checkStock = core::G().ORDERQRYNEGLIB.trimmed() == u"1";
    // With WithArrival set the check is skipped here, yet input.checkStock below still carries the
    // setting to the job. An answer of "1" means the stock does not suffice.
    if (checkStock && !WithArrival && !TQ_BookSInfo.isEmpty() &&
        core::CheckOrderLibEnough(TQ_BookSInfo, QStringLiteral("dist"), QStringLiteral("insert"), kind,
                                  QString(), Is_StoreNo) == u"1") {
        ui::ShowMessage(QStringLiteral("此书目库存不够"));
        return nullptr;
    }
    DistInput input = generationInput();
    input.checkStock = checkStock;
    return std::make_shared<DistGenerate>(std::move(input));
}

void TFM_DisbtBook::Btn_SaveClick() {
    std::shared_ptr<DistGenerate> gen = PrepareGeneration();
    if (!gen)
        return;
    {
        // The inner block ends the wait cursor before AfterGenerated asks about printing.
        ui::WaitCursor wait;
        gen->run(); // a failure leaves nothing behind; the window stays for another try
    }
    AfterGenerated();
}

void TFM_DisbtBook::AfterGenerated() {
    // Set before close() is called, so that whatever runs on closing already finds it true.
    generated_ = true;
    // Printing has to come before the lists are closed, since the print dialog reads TQ_BookSInfo
    // directly. A run with reductions alone has no lines to print, and the question is not asked.
    if (!TQ_BookSInfo.isEmpty() && ui::AskYesNo(QStringLiteral("打印分发列表吗？")))
        printList(QStringLiteral("分发列表"));
    TQ_BookSInfo.close();
    TQ_Lib.close();
    TQ_OrderList.close();
    TQ_BaoList.close();
    close();
}

} // namespace orders
