#pragma once

#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace core {

// Automatic vouchers of orders settled at once, single prepayment and member-money rows, and
// the partner figures of the credit-limit check. Everything local runs on WQdb in the caller's
// transaction (none of its own), so a save that fails leaves none of it behind.

// Keeps the automatic voucher of an order in step: I -> P, B -> Q, S -> G, C -> H, one wq_pay
// header (cflag "3") and one wq_paymemo line (sts "3", sub_order_no = the order). OpType
// "insert" writes a new one under a new voucher number; "update" rewrites the amounts,
// partner, pay mode and operator of the existing one; "delete" removes it. "update" and
// "delete" do nothing for an order without one. Times come from the server clock. Any other
// order kind or action is refused with a DbError.
void SyncOrderPayment(const QString& StoreNo, const QString& OrderNo, const QString& CType,
                      const QString& OpType);

// What a save asks of SyncOrderPayment, from the order's own action ("insert" a new or
// restored order, "update" a changed one, "delete" a voided or deleted one) and whether its
// pay mode counted as settled at once before and after: "insert", "update", "delete", or the
// empty text for nothing. OldSettled is ignored for "insert", NewSettled for "delete".
QString OrderPaymentAction(const QString& OrderOpType, bool OldSettled, bool NewSettled);

// A pay mode settled at once: "现金" and "支票" always, any other when its wq_busclass row of
// id 7 has a non-zero taxrate.
bool IsCashPayMode(const QString& PayModeName);

// Inserts one jx_payother row (rec_no from the PAYOTHER counter, operator Operator or, when not
// given, Gs_Operator, log time LogTime or the server's). Money is the amount as text ("--" in
// front is dropped), stored to the cent. For kind "M" with USESALEMONEYPRESHARE "1" the same row
// also goes to the member-sharing server as a statement with every value filled in (texts
// quoted by db::QuoteLiteral); it is sent once the caller's transaction commits (at once without
// one), since the server cannot take it back. A server that does not take it never fails what was
// committed here: the clerk is told (ui::ShowMessage) what the shared balance lacks. Returns the
// member's balance in this store for kind "M", else 0. OpType is not used.
double AddPayOther(const QString& MemberNo, int ClientId, const QString& OpType, int PayId,
                   const QString& CType, const QString& StoreNo, const QString& Money, const QString& Remark,
                   const QString& LogTime, const std::optional<QString>& Operator = std::nullopt);

// What a rental return books as the own store's fee (kind "U", partner 2, pay mode 4) when the
// clerk agreed to take less than the fees: the remark starts with this, then the member number and
// the order. It belongs with the rental fees, so the settlement counts it only where it counts them.
inline const QString kRentShortfallRemark = QStringLiteral("租借少收:");
constexpr int kRentShortfallClient = 2;

// The member discount that a member reaches with a spending total: the level list (wq_busclass
// id 3: name a spending threshold, taxrate the discount) walked by discount, highest first, each
// row whose threshold is at most Total setting the level; a member never gets a higher
// discount than the one held (Discount).
double MemberLevelDiscount(db::Connection& Db, double Discount, double Total);

// A member's spending after a sale: sub_money grows by Amount and ibdiscount becomes
// MemberLevelDiscount(Discount, Total). Only partners of kind M are touched, in every store
// (member numbers are unique). Runs on Db in the caller's transaction; with shared members
// (USESALEMONEYPRESHARE "1") the same change goes to the member-sharing server as a statement
// once that transaction commits (at once without one).
void UpdateMemberSpending(const QString& MemberNo, double Discount, double Amount, double Total,
                          db::Connection& Db);
void UpdateMemberSpending(const QString& MemberNo, double Discount, double Amount, double Total);
// The amount-only form (rentals, deleted and restored orders, the exchange's totals): sub_money
// grows by Amount here, ibdiscount stays, nothing goes to the sharing server.
void UpdateMemberSpending(const QString& MemberNo, double Amount, db::Connection& Db);

// The partner's outstanding balance in StoreNo: open amounts of its sales (Kind "C") or
// purchases (any other Kind) — with Mode other than "0" its opening orders too, and without
// ExceptOrderNo — less the open amounts of its returns and its prepayments and other
// movements (jx_payother, kind U excepted).
double GetClientDebt(const QString& Kind, int ClientId, const QString& ExceptOrderNo, const QString& Mode,
                     const QString& StoreNo);

// The partner's credit limit (wq_client.sub_money); 0 when missing or empty.
double GetClientSubMoney(const QString& StoreNo, int ClientId, const QString& CType);

} // namespace core
