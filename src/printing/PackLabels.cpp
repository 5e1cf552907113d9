#include "printing/PackLabels.h"

#include "printing/PageBuilder.h"

#include <QStringList>

namespace printing {

const QStringList& LabelStyles() {
    static const QStringList styles{QStringLiteral("标准样式"), QStringLiteral("样式1"),
                                    QStringLiteral("样式2"),    QStringLiteral("样式3"),
                                    QStringLiteral("样式4"),    QStringLiteral("样式5"),
                                    QStringLiteral("样式6"),    QStringLiteral("样式7")};
    return styles;
}

std::pair<QString, QString> SplitLabelText(const QString& text, int width) {
    if (text.size() < width || width <= 0)
        return {text, QString()};
    const int k = SafeCutPos(text, width);
    return {text.left(k), text.mid(k).trimmed()};
}

LineLabels LabelsOfLine(const LabelOrderLine& line, const LabelOptions& o) {
    LineLabels result;
    const int n = line.book_num;
    if (n == 0)
        return result;
    const int e = line.pack_num != 0 ? line.pack_num : o.defaultPackNum;
    if (e <= 0)
        throw PrintInputError(
            QStringLiteral("书目“%1”的每包册数为%2，不能分包").arg(line.book_name.trimmed()).arg(e));
    result.packSize = e;
    const int q = n / e, r = n % e;
    result.odd = r;
    const bool countedStyle = o.style == u"样式1" || o.style == u"样式5" || o.style == u"样式6";
    int count = 0, odd = 0;
    QString tot, fmt;
    const QString Q = QString::number(q), R = QString::number(r), E = QString::number(e);
    if (r == 0) {
        count = q;
        tot = Q;
        fmt = o.style == u"样式6" ? Q : Q + u'X' + E;
    } else if (countedStyle && (!o.oddMerge || q == 0)) {
        count = q + 1;
        tot = QString::number(q + 1);
        fmt = Q + QStringLiteral("件+") + R + QStringLiteral("册(") + E + QStringLiteral("册/件)");
        odd = r;
    } else if (countedStyle) {
        count = q;
        tot = Q;
        fmt = QString::number(q - 1) + QStringLiteral("件+") + QString::number(r + e) +
              QStringLiteral("册(") + E + QStringLiteral("册/件)");
        odd = r + e;
    } else {
        count = q + 1;
        tot = Q + QStringLiteral("+(") + R + u')';
        fmt = Q + u'X' + E + QStringLiteral("+(") + R + u')';
        odd = r;
    }
    if (o.onlyOdd)
        count = odd > 0 ? 1 : 0;

    LabelRow base;
    std::tie(base.self_name, base.sub_self_name) = SplitLabelText(o.title.trimmed(), o.clientWidth);
    const QString partner = o.useClientName ? o.clientName.trimmed() : line.name;
    std::tie(base.name, base.sub_name) = SplitLabelText(partner, o.clientWidth);
    if (o.style == u"样式6")
        std::tie(base.sub_name, base.sub_name1) = SplitLabelText(base.sub_name, o.clientWidth);
    std::tie(base.book_name, base.sub_book_name) = SplitLabelText(line.book_name.trimmed(), o.bookWidth);
    QString remark;
    if (o.withAddMesg)
        remark += line.add_mesg;
    if (o.withRemark)
        remark += u' ' + line.remark;
    if (o.remarkWidth > 0)
        std::tie(base.add_mesg, base.sub_add_mesg) = SplitLabelText(remark, o.remarkWidth);
    else
        base.add_mesg = remark;
    base.add_mesg = base.add_mesg.trimmed();
    base.sub_add_mesg = base.sub_add_mesg.trimmed();
    base.client_id = line.client_id;
    base.price = line.price;
    base.book_num = n;
    base.pack_tot = tot;
    base.pack_fmt = fmt;
    base.publish = line.publish;
    base.isbn = line.isbn;
    base.author = line.author;
    base.pub_time = line.pub_time;
    base.lib_position = line.lib_position;
    base.in_mode = line.in_mode;

    for (int j = 1; j <= count; ++j) {
        LabelRow row = base;
        row.seq_no = j;
        const bool last = j == count;
        row.pack_num = last && odd > 0 ? odd : e;
        row.pack_odd = last && odd > 0 ? odd : 0;
        result.rows.push_back(row);
    }
    return result;
}

} // namespace printing
