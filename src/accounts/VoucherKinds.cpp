/*
 * Holds the fixed table that drives the vouchers: for each kind, which order table and order kinds
 * it settles, which amount it works on and which special lines it takes. Callers look a kind up by
 * its letter and pass it on, so behaviour that differs between kinds is data here rather than
 * branches elsewhere. The remark functions use the same captions to write prepayment remarks and
 * to recognise them again.
 */
#include "accounts/VoucherKinds.h"

namespace accounts {

bool VoucherKind::isOpening(const QString& orderKind) {
    const QString k = orderKind.trimmed();
    return k == u"E" || k == u"F";
}

const std::vector<VoucherKind>& VoucherKinds() {
    // Built once on first use and not changed afterwards, so the pointers FindVoucherKind returns
    // stay valid while the program runs.
    static const std::vector<VoucherKind> kinds = [] {
        const QString loading = QStringLiteral("wq_loading");
        const QString sell = QStringLiteral("wq_sell");
        const QString moneyNo = QStringLiteral("money_no");
        const QString invoiceNo = QStringLiteral("invoice_mno");
        const QStringList purchase{QStringLiteral("I"), QStringLiteral("B"), QStringLiteral("E")};
        const QStringList sales{QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("F")};
        // The values are matched to the fields by position, so a new field in VoucherKind has to
        // be placed here in the same order. Q and H settle just their return kind, which makes
        // each of their order lines negative.
        return std::vector<VoucherKind>{
            {QStringLiteral("P"), QStringLiteral("进货付款单"), QStringLiteral("P"), loading, purchase,
             QStringLiteral("B"), moneyNo, QStringLiteral("预付款扣除"), 2, QStringLiteral("M")},
            {QStringLiteral("G"), QStringLiteral("销售收款单"), QStringLiteral("C"), sell, sales,
             QStringLiteral("C"), moneyNo, QStringLiteral("预收款扣除"), 4, QStringLiteral("N")},
            {QStringLiteral("M"), QStringLiteral("进货发票单"), QStringLiteral("P"), loading, purchase,
             QStringLiteral("B"), invoiceNo, QString(), 16, QStringLiteral("P")},
            {QStringLiteral("N"), QStringLiteral("销售发票单"), QStringLiteral("C"), sell, sales,
             QStringLiteral("C"), invoiceNo, QString(), 17, QStringLiteral("G")},
            {QStringLiteral("Q"),
             QStringLiteral("进货退货收款单"),
             QStringLiteral("P"),
             loading,
             {QStringLiteral("B")},
             QStringLiteral("B"),
             moneyNo,
             QString(),
             11,
             QString()},
            {QStringLiteral("H"),
             QStringLiteral("销售退货付款单"),
             QStringLiteral("C"),
             sell,
             {QStringLiteral("C")},
             QStringLiteral("C"),
             moneyNo,
             QString(),
             12,
             QString()},
        };
    }();
    return kinds;
}

const VoucherKind* FindVoucherKind(const QString& code) {
    // Outer blanks are ignored but case counts: " P " finds the payment voucher, "p" gives
    // nullptr.
    const QString c = code.trimmed();
    for (const VoucherKind& k : VoucherKinds())
        if (k.code == c)
            return &k;
    return nullptr;
}

QString OtherFeeLine() {
    return QStringLiteral("其它费用");
}

const QStringList& VoucherMadeRemarkNames() {
    // These repeat the captions of G, P, H and Q. A caption changed in the table must change here
    // too, or remarks built from it are no longer recognised.
    static const QStringList names{QStringLiteral("销售收款单"), QStringLiteral("进货付款单"),
                                   QStringLiteral("销售退货付款单"), QStringLiteral("进货退货收款单")};
    return names;
}

bool IsVoucherMadeRemark(const QString& remark) {
    // The name has to stand at the very start, since the remark is not trimmed; what follows it is
    // not checked.
    for (const QString& name : VoucherMadeRemarkNames())
        if (remark.startsWith(name))
            return true;
    return false;
}

QString VoucherPrepaymentRemark(const VoucherKind& kind, const QString& orderNo) {
    // For kind G and number " 0012 " this gives "销售收款单0012", which IsVoucherMadeRemark accepts.
    return kind.caption + orderNo.trimmed();
}

} // namespace accounts
