/*
 * Turns a document's header row, or the totals shown for a list, into the text printed above the
 * rows. The type and title functions map a kind number to print types and title keys, with
 * captions taken from OrderFindKindOf. DocumentHeaderLines first separates vouchers, which return
 * early, then retail slips of kind 8, then the other kinds, whose partner, payment and delivery
 * lines differ. The functions read no database and keep no state, so what the row lacks has to
 * come in through the context structs.
 */
#include "stock/OrderQueryPrint.h"

#include "core/ChineseText.h"
#include "stock/OrderFind.h"

#include <QLocale>

namespace stock {

namespace {

QString text(const QVariant& v) {
    return v.toString().trimmed();
}

QString money(double v) {
    // The fixed English locale groups thousands whatever the system locale is: 1234.5 prints as
    // "1,234.50". plain2 prints the same value as "1234.50".
    return QLocale(QLocale::English).toString(v, 'f', 2);
}

QString plain2(double v) {
    return QString::number(v, 'f', 2);
}

// "0.00#": two decimals at least, a third when there is one.
QString discount3(double v) {
    QString s = QString::number(v, 'f', 3);
    // At most one zero goes, which keeps two decimals: 0.6 becomes "0.600" and then "0.60", while
    // 0.655 stays as it is.
    if (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

QString day(const QVariant& v) {
    return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

double num(const QVariantMap& h, const char* f) {
    // A missing or null column reads as 0, so the tests against 0 below also drop the parts whose
    // column is not in the row.
    return h.value(QLatin1String(f)).toDouble();
}

} // namespace

QString SinglePrintType(int kind) {
    // Vouchers are sorted out first because the switch does not list them; they would otherwise
    // fall to "SELL".
    if (IsVoucherKind(kind))
        return QStringLiteral("MONEY");
    switch (kind) {
    case 6:
    case 7:
        return QStringLiteral("IN");
    case 8:
        return QStringLiteral("SALE");
    case 9:
        return QStringLiteral("CHGLIB");
    default:
        return QStringLiteral("SELL");
    }
}

QString ListPrintType(int kind) {
    return IsVoucherKind(kind) ? QStringLiteral("PRN_MONEYLIST") : QStringLiteral("PRN_ORDERLIST");
}

QString SingleTitleKey(int kind, const QString& ctype) {
    // Kind 6 with letter "I" gives "PRN_ODRTLEINI". The letter keeps documents of one print type
    // apart, so each can carry a title of its own.
    return QStringLiteral("PRN_ODRTLE") + SinglePrintType(kind) + ctype;
}

QString SingleTitleDefault(int kind) {
    return OrderFindKindOf(kind).caption;
}

QString ListTitleKey(int kind) {
    return QStringLiteral("PRN_ODRTLE") + ListPrintType(kind) + QString::number(kind);
}

QString ListTitleDefault(int kind) {
    return OrderFindKindOf(kind).caption + QStringLiteral("列表");
}

QPair<QString, QString> NumberDateLabels(int kind, const QString& ctype) {
    static const QHash<QString, QPair<QString, QString>> labels{
        {"X", {"报订单号:", "报订日期:"}},    {"I", {"进货单号:", "进货日期:"}},
        {"B", {"退货单号:", "退货日期:"}},    {"C", {"退货单号:", "退货日期:"}},
        {"Y", {"收订单号:", "收订日期:"}},    {"S", {"销售单号:", "销售日期:"}},
        {"D", {"分发单号:", "分发日期:"}},    {"K", {"分发退货单号:", "分发退货日期:"}},
        {"L", {"转仓单号:", "转仓日期:"}},    {"P", {"付款单号:", "付款日期:"}},
        {"H", {"付款单号:", "付款日期:"}},    {"G", {"收款单号:", "收款日期:"}},
        {"Q", {"收款单号:", "收款日期:"}},    {"M", {"进货发票单号:", "开票日期:"}},
        {"N", {"销售发票单号:", "开票日期:"}}};
    // Kind 8 shares the letter S with other sales, so the kind has to be tested before the table
    // is asked.
    if (ctype == u"S" && kind == 8)
        return {QStringLiteral("零售单号:"), QStringLiteral("销售日期:")};
    return labels.value(ctype, {QStringLiteral("单号:"), QStringLiteral("日期:")});
}

QStringList DocumentHeaderLines(int kind, const QVariantMap& h, const DocumentPrintContext& ctx) {
    const QString ctype = text(h.value(QStringLiteral("ctype")));
    const auto [numberLabel, dateLabel] = NumberDateLabels(kind, ctype);
    const QString orderNo = text(h.value(QStringLiteral("order_no")));
    const QString date = day(h.value(QStringLiteral("order_date")));
    const QString printed = QStringLiteral(" 打印日期:") + stamp(ctx.now);
    const QString remark = text(h.value(QStringLiteral("remark")));
    QStringList lines;

    if (IsVoucherKind(kind)) {
        // Kinds 2 and 12 pay money out; the remaining voucher kinds take it in. The one character
        // completes three captions below.
        const QString side = kind == 2 || kind == 12 ? QStringLiteral("付") : QStringLiteral("收");
        lines << numberLabel + orderNo + u' ' + dateLabel + date + printed;
        lines << QStringLiteral("单位名称:") + text(h.value(QStringLiteral("name")));
        lines << QStringLiteral("支票号:") + text(h.value(QStringLiteral("check_nbr"))) +
                     QStringLiteral("   发票号:") + text(h.value(QStringLiteral("invoice_nbr")));
        lines << QStringLiteral("本单备注:") + remark;
        lines << QStringLiteral("总金额:") + money(num(h, "money_sum")) + QStringLiteral("  总未") + side +
                     QStringLiteral("款:") + money(num(h, "money_no")) + QStringLiteral("  本次") + side +
                     QStringLiteral("款:") + money(num(h, "money_pay"));
        lines << side + QStringLiteral("款合计:") + core::MoneyToChinese(num(h, "money_pay"));
        return lines;
    }

    if (kind == 8) {
        QString first = numberLabel + orderNo;
        if (!remark.isEmpty())
            first += QStringLiteral("    本单备注:") + remark;
        lines << first << dateLabel + date + printed;
    } else {
        lines << numberLabel + orderNo + u' ' + dateLabel + date + printed;
        if (kind == 9) {
            // Each entry brings its own trailing space, so they are joined with nothing between.
            lines << ctx.warehouses.join(QString());
        } else {
            QString partner = QStringLiteral("单位名称:") + text(h.value(QStringLiteral("name")));
            const QString ono = text(h.value(QStringLiteral("client_ono")));
            if (!ono.isEmpty())
                partner += QStringLiteral("  单位流水:") + ono;
            lines << partner;
        }
        const QString sent = text(h.value(QStringLiteral("sent_mode")));
        QString pay = QStringLiteral("支付方式:") + ctx.payMode;
        if (kind == 0 || kind == 1 || kind == 9) {
            lines << pay + QStringLiteral("   发货方式:") + sent;
            const QString resp = text(h.value(QStringLiteral("resp_no")));
            if (!resp.isEmpty())
                lines << QStringLiteral("对方单号:") + resp;
        } else if (kind == 6) {
            // Goods fetched by the partner (自提) need someone to ask for, so the own company's
            // contact and phone are printed with the delivery mode.
            if (sent != u"自提") {
                lines << pay + QStringLiteral("   发货方式:") + sent;
            } else {
                lines << pay;
                lines << QStringLiteral("发货方式:") + sent + QStringLiteral("   联系人:") +
                             ctx.corpSalesman + QStringLiteral("  联系电话:") + ctx.corpPhone;
            }
        } else {
            pay += QStringLiteral("   发货方式:") + sent;
            if (num(h, "rate") != 0)
                pay += QStringLiteral("  发货件数:") +
                       QString::number(h.value(QStringLiteral("rate")).toLongLong());
            lines << pay;
        }
    }

    QString counts =
        QStringLiteral("品种数:") + QString::number(h.value(QStringLiteral("rec_num")).toLongLong()) +
        QStringLiteral("  总册数:") + QString::number(h.value(QStringLiteral("book_sum")).toLongLong());
    // Kind 8 leaves the fee out here because its amount due below already contains it.
    if (kind != 8 && num(h, "other_fee") != 0)
        counts += QStringLiteral("  其它费用:") + plain2(num(h, "other_fee"));
    lines << counts;
    QString totals = QStringLiteral("总码洋:") + money(num(h, "money_m")) + QStringLiteral("  总实洋:") +
                     money(num(h, "money_s"));
    if (kind == 8) {
        lines << totals;
        // With list value 100, net value 85 and a fee of 5, 90 is due and the allowance is 100 -
        // 85 - 5 = 10, so the two add up to the list value again.
        const double due = num(h, "money_s") + num(h, "other_fee");
        lines << QStringLiteral("应收: ") + money(due) + QStringLiteral("  折让:") +
                     money(num(h, "money_m") - num(h, "money_s") - num(h, "other_fee"));
        return lines;
    }
    if (ctx.printMoneyNo)
        totals += QStringLiteral("  应结款:") + plain2(num(h, "money_no"));
    if (ctx.printAvgDiscount)
        totals += QStringLiteral("  平均折扣:") + discount3(num(h, "discount"));
    lines << totals;
    lines << QStringLiteral("实洋合计:") + core::MoneyToChinese(num(h, "money_s"));
    const QString remarkLine = QStringLiteral("本单备注:") + remark;
    // A limit of zero or less counts as not set and becomes 80.
    const int max = ctx.remarkMax > 0 ? ctx.remarkMax : 80;
    // The label's five characters count too: with a limit of 80 a remark of up to 74 characters
    // stays on one line, and a longer one is split.
    if (remarkLine.size() < max)
        lines << remarkLine;
    else
        lines << core::SplitTextByWidth(remarkLine, max);
    return lines;
}

QStringList ListHeaderLines(int kind, const ListPrintContext& ctx) {
    QString first;
    if (ctx.fromTicked)
        first += QStringLiteral("起始日期:") + ctx.from.toString(QStringLiteral("yyyy-MM-dd"));
    if (ctx.toTicked)
        first += QStringLiteral("  终止日期:") + ctx.to.toString(QStringLiteral("yyyy-MM-dd"));
    first += QStringLiteral("  打印日期:") + stamp(ctx.now);
    QStringList lines{first};
    // Other kinds, the vouchers among them, print no totals line. The figures arrive as finished
    // text, exactly as the window shows them.
    if (QList<int>{0, 1, 3, 5, 6, 7, 8, 9}.contains(kind))
        lines << QStringLiteral("总码洋:") + ctx.moneyM + QStringLiteral("  总实洋:") + ctx.moneyS +
                     QStringLiteral("   总未付款:") + ctx.moneyNo + QStringLiteral("   总数量:") +
                     ctx.bookSum;
    if (ctx.withProfit)
        lines << QStringLiteral("成本:") + ctx.saleCost + QStringLiteral("  毛利:") + ctx.moneyPf;
    return lines;
}

} // namespace stock
