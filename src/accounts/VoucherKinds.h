#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace accounts {

// The voucher kinds of wq_pay.ctype and wq_paymemo.order_type. P, G, M and N are entered in the
// voucher window; Q and H only come from the automatic vouchers of orders settled at once.
struct VoucherKind {
    QString code;             // P, G, M, N, Q, H
    QString caption;          // the kind's name, the window caption and log text
    QString partnerSide;      // "P" supplier or "C" customer; also the jx_payother kind of its prepayments
    QString orderTable;       // wq_loading or wq_sell
    QStringList settledKinds; // the order kinds it settles
    QString returnKind;       // the return kind among them, settled as negative lines
    QString amountField;      // money_no or invoice_mno of the order table
    QString prepaymentLine;   // sub_order_no of the deduction line; empty when the kind takes none
    int orderQueryItem = -1;  // the item of the order query's kind list that lists this kind
    QString pairedKind;       // the kind whose voucher number the voucher-number lookup takes
    bool invoice() const { return amountField == u"invoice_mno"; }
    bool isReturn(const QString& orderKind) const { return orderKind.trimmed() == returnKind; }
    // An opening-balance order (E, F): settled like an order, drawn in its own colour.
    static bool isOpening(const QString& orderKind);
};

const std::vector<VoucherKind>& VoucherKinds();
// The kind of the letter; nullptr when there is none.
const VoucherKind* FindVoucherKind(const QString& code);

// sub_order_no of the fee line of a voucher.
QString OtherFeeLine();

// The names a remark of a voucher-made prepayment row begins with (销售收款单, 进货付款单,
// 销售退货付款单, 进货退货收款单): the voucher's name followed by its number.
const QStringList& VoucherMadeRemarkNames();
bool IsVoucherMadeRemark(const QString& remark);

// The remark of the prepayment row a voucher books: its name followed by its number.
QString VoucherPrepaymentRemark(const VoucherKind& kind, const QString& orderNo);

} // namespace accounts
