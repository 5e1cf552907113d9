#pragma once

#include "db/DbError.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace stock {

// The database work behind the order query's buttons that change saved documents without
// opening them: deleting, voiding and restoring, header fields and statuses, and the line
// upkeep. No widgets here. Each action runs in one transaction of its own (retried on a
// conflict with another workstation), so it takes effect whole or not at all.

// An action refused for a reason the operator reads (the document was deleted or changed
// meanwhile, a restore it cannot undo, a bad line number); nothing was written.
class OrderActionRefused : public db::DbError {
public:
    explicit OrderActionRefused(const QString& text) : db::DbError(text) {}
};

// Message of a document deleted (or voided) since the query.
QString AlreadyDeletedText();

// A document of the order query as its grid row shows it.
struct QueriedDocument {
    int kind = 0; // the query's kind (0-17)
    QString storeNo, orderNo;
    QVariant stsTime; // as loaded: a document changed since then is refused
};

struct DeleteOptions {
    bool keepStock = false;       // 删单不变库存
    bool clearData = true;        // CLEARORDERDATA "1": deleted outright, else voided (order kinds)
    QString costingStoreNo;       // the store whose stock-ins cost the sale (CAL_MONEYPFUSESTORENO)
    bool useMemberPrepay = false; // SALEUSEPREMONEY "1": the retail sale's prepaid rows go too
};

// The kind name a voided order's remark starts with: 进货退货单 for B, 销售退货单 for C, else
// the caption of the query's kind.
QString VoidKindName(int kind, const QString& ctype);

// Deletes or voids a saved order (order and voided kinds) with every effect its save had undone:
// stock (unless keepStock), the cost matched to a costed sale, customer return or purchase
// return, the retail member's spending and prepaid rows, the automatic voucher of an order paid
// at once, and the log "删除" + caption. A voided document's own rows are only deleted.
void DeleteOrder(const QueriedDocument& doc, const DeleteOptions& options);

// Deletes a voucher and gives its orders their open (or uninvoiced) amounts back; the other-fee
// and prepayment rows it made go with it.
void DeleteVoucher(const QueriedDocument& doc);

// Restores a voided order (kinds 13, 14): its old type, remark and print marker, stock reapplied
// (unless voided with the stock kept), the automatic voucher of an order paid at once, a
// member's spending. A line (or a transfer's side) of this store naming a warehouse the store no
// longer has is restored without stock, so that no stock row of that warehouse comes back; each is
// named in leftOut. Not restored when the stored old type is not one an order can have.
struct RestoreResult {
    bool restored = false;
    QStringList leftOut; // "第2行《数学》的仓号不存在：2，没有动它在这个仓的库存。"
    explicit operator bool() const { return restored; }
};
RestoreResult RestoreOrder(const QueriedDocument& doc);
// What the clerk reads after a restore: that it is done, then each line left without its stock.
QString RestoredText(const RestoreResult& result);

// The old type's delete right that restoring needs; empty for an unknown type.
QString RestoreRight(const QString& oldType);
// The delete right of a query kind.
QString DeleteRight(int kind);

// --- header fields ---------------------------------------------------------------------------

// Sets a header's status with the server time and the operator as last changer; the stored
// row is checked: one in status 8 may only be set to 8 again without mayChangeAudited.
// Returns the stored sts_time.
QDateTime SetHeaderStatus(const QString& table, const QString& storeNo, const QString& orderNo,
                          const QString& status, bool mayChangeAudited);

// The writes below stamp an order header's sts_time and return it as stored, for the grid row
// to take back (a voucher header keeps its own: it is the payment date).

// Line status of one line (seqNo >= 0) or of every line of the order.
QVariant SetLineStatus(const QString& memoTable, const QString& storeNo, const QString& orderNo, int seqNo,
                       const QString& status);

// One header field replaced (or, with prepend, the value and a blank put before the stored
// text); order headers also get their sts_time stamped. Field is a column of the program's own
// list (resp_no, invoice_nbr, add_mesg, add_mesg1, add_mesg2, remark, to_date).
struct HeaderFieldWrite {
    QVariant value; // as stored
    QVariant stsTime;
};
HeaderFieldWrite UpdateHeaderField(const QString& table, const QString& storeNo, const QString& orderNo,
                                   const QString& field, const QVariant& value, bool prepend);

// trans_flag back to '0', logged as 重置转送状态 with "store:order".
QVariant ResetTransferFlag(const QString& table, const QString& storeNo, const QString& orderNo);

// --- lines ----------------------------------------------------------------------------------

// New line numbers (new, old) for an order, checked first: each new number 1-32767 and
// distinct; a refusal names the line. Both passes run in one transaction, each update on one
// line; the cost detail rows of the lines follow them.
using SeqPair = QPair<int, int>;
QVariant RenumberLines(const QString& memoTable, const QString& storeNo, const QString& orderNo,
                       const QList<SeqPair>& pairs);
// The checks alone; empty when the numbers are fine, else the message naming the line.
QString CheckNewLineNumbers(const QList<SeqPair>& pairs);

// Merges the lines of one book that agree on name, price, warehouse, status and (transfers)
// source warehouse into the lowest-numbered one; returns the number of lines removed (and the
// header's new sts_time in stsTime). An audited order (status 8) is refused.
int MergeSameBooks(const QString& table, const QString& memoTable, const QString& storeNo,
                   const QString& orderNo, QVariant* stsTime = nullptr);

} // namespace stock
