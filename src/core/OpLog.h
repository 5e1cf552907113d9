#pragma once

#include <QJsonArray>
#include <QString>

namespace core {

// The texts written to wq_log.op_type. An order operation is an action word followed by the
// kind name of the order or voucher (Add + KindSale = "新增批销单"); an action Editing + kind
// name is an edit mark, not an operation.
namespace OpLogType {
// Actions.
inline const QString Add = QStringLiteral("新增");
inline const QString Modify = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Editing = QStringLiteral("在改");
// Kind names of orders and vouchers.
inline const QString KindPurchase = QStringLiteral("进货单");
inline const QString KindPurchaseReturn = QStringLiteral("进货退货单");
inline const QString KindOrderOut = QStringLiteral("报订单");
inline const QString KindTransfer = QStringLiteral("转仓单");
inline const QString KindOpeningPurchase = QStringLiteral("期初进货单");
inline const QString KindSale = QStringLiteral("批销单");
inline const QString KindSaleReturn = QStringLiteral("销售退货单");
inline const QString KindOrderIn = QStringLiteral("收订单");
inline const QString KindDistribution = QStringLiteral("分发单");
inline const QString KindDistributionReturn = QStringLiteral("分发退货单");
inline const QString KindOpeningSale = QStringLiteral("期初批销单");
inline const QString KindRetail = QStringLiteral("零售单");
inline const QString KindLoan = QStringLiteral("借书单");
inline const QString KindPurchasePayment = QStringLiteral("进货付款单");
inline const QString KindPurchaseReturnReceipt = QStringLiteral("进货退货收款单");
inline const QString KindSaleReceipt = QStringLiteral("销售收款单");
inline const QString KindSaleReturnPayment = QStringLiteral("销售退货付款单");
inline const QString KindPurchaseInvoice = QStringLiteral("进货发票单");
inline const QString KindSaleInvoice = QStringLiteral("销售发票单");
// Fixed words.
inline const QString DistributionMadeSale = QStringLiteral("新增分发单*");
inline const QString DistributionMadeWholesale = QStringLiteral("新增批销单*");
inline const QString ChangeDiscount = QStringLiteral("修改折扣");
inline const QString ResetTransferState = QStringLiteral("重置转送状态");
inline const QString ChangePoints = QStringLiteral("积分修改");
inline const QString ChangeMemberNo = QStringLiteral("会员编号修改");
inline const QString ChangePrepayment = QStringLiteral("预收预付修改");
inline const QString StockTaking = QStringLiteral("库存盘点");
inline const QString Login = QStringLiteral("登录系统");
inline const QString MergeRecords = QStringLiteral("合并资料");
inline const QString DeleteBook = QStringLiteral("删除书目");
inline const QString RecordOpeningValue = QStringLiteral("记录期初实洋");
inline const QString RecordStockValue = QStringLiteral("记录库存实洋");
} // namespace OpLogType

// Inserts one wq_log row for the current operator (Gs_Operator), stamped by the server clock.
// Runs on WQdb, inside the caller's transaction when one is open. Values are bound, so any
// text is logged as it stands.
void WriteOpLog(const QString& OpType, const QString& OrderNo);

// The kind name of an order type letter as the edit marks use it (S 批销单, I 进货单, ...; any
// other letter unchanged); IsRetail "1" (the till) gives 零售单 whatever the letter.
QString EditingKindName(const QString& CType, const QString& IsRetail);
// The edit mark of an order type: "在改" + its kind name.
QString EditingMark(const QString& CType, const QString& IsRetail);

// Edit marks, used when USEORDERINUPTSTS is "1":
//  1. before opening an order for change, deleting it or changing its discounts, the order
//     query calls GetEditingNotice(EditingMark(...), order no); a non-empty text is shown and
//     the action stops;
//  2. opening it for change writes the mark: WriteOpLog(EditingMark(...), order no);
//  3. the order window removes it with ClearEditingLog after its save, on a new order and on
//     closing.
// A mark counts for the whole server day it was written on; older marks stay in the log and
// warn nobody.

// Deletes today's edit marks of the order (its kind's mark only).
void ClearEditingLog(const QString& CType, const QString& OrderNo, const QString& IsRetail);

// The warning about today's edit mark OpType on the order, naming the holder and the time of
// the earliest such mark; empty without one. The caller's own mark warns too.
QString GetEditingNotice(const QString& OpType, const QString& OrderNo);

// The member-sharing server's side of the log and its statements, through the client installed
// in core/MemberSharing.h. With member sharing off (no client, or network.ini "membshare" not
// "1") they do nothing: no row, result 0, no datasets. Errors are the client's: an error status
// sets G().Gb_MembError (and shows its message); an unreachable or silent server raises.
void WriteServerOpLog(const QString& OpType, const QString& OrderNo);
int ServerExecSql(const QString& Sql);
// The datasets of the reply; callers read the first.
QJsonArray ServerGetData(const QString& Sql);

} // namespace core
