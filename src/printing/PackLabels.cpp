/*
 * Turns an order line into parcel labels and lays those labels out two across on A4. LabelsOfLine
 * divides the books into parcels and cuts long texts with SplitLabelText, giving one LabelRow per
 * parcel. AppendLabel adds such a row to a table made by NewPackLabelList; both rely on the column
 * order of LabelListFields. BuildPackLabelReport places items that read the same columns by name,
 * so a column name has to agree in the list and in the layout. Style names are compared as literal
 * text, both when parcels are counted and when the sheet is laid out.
 */
#include "printing/PackLabels.h"

#include "printing/PageBuilder.h"
#include "printing/PrintFonts.h"

#include <QStringList>

namespace printing {

const QStringList& LabelStyles() {
    static const QStringList styles{QStringLiteral("标准样式"), QStringLiteral("样式1"),
                                    QStringLiteral("样式2"),    QStringLiteral("样式3"),
                                    QStringLiteral("样式4"),    QStringLiteral("样式5"),
                                    QStringLiteral("样式6"),    QStringLiteral("样式7")};
    return styles;
}

// The width counts QChar units, so a common Chinese character counts as one, like a Latin letter.
// A width of 0 or less switches cutting off. SafeCutPos picks the cut, and the second part loses
// its outer blanks, so the two parts joined need not equal the input.
std::pair<QString, QString> SplitLabelText(const QString& text, int width) {
    if (text.size() < width || width <= 0)
        return {text, QString()};
    const int k = SafeCutPos(text, width);
    return {text.left(k), text.mid(k).trimmed()};
}

LineLabels LabelsOfLine(const LabelOrderLine& line, const LabelOptions& o) {
    LineLabels result;
    const int n = line.book_num;
    // Leaves before the pack size is looked at, so a line of 0 books is never refused for a bad
    // pack size.
    if (n == 0)
        return result;
    // Only 0 falls back to the default. A negative pack size of the line is kept and refused by
    // the check below, which also keeps the division by e from meeting a zero.
    const int e = line.pack_num != 0 ? line.pack_num : o.defaultPackNum;
    if (e <= 0)
        throw PrintInputError(
            QStringLiteral("书目“%1”的每包册数为%2，不能分包").arg(line.book_name.trimmed()).arg(e));
    result.packSize = e;
    const int q = n / e, r = n % e;
    // This stays the plain remainder even when the merging branch below puts more books into the
    // last parcel; the local odd holds that parcel's content.
    result.odd = r;
    const bool countedStyle = o.style == u"样式1" || o.style == u"样式5" || o.style == u"样式6";
    int count = 0, odd = 0;
    QString tot, fmt;
    const QString Q = QString::number(q), R = QString::number(r), E = QString::number(e);
    // Example with 130 books at 50 a pack, so q = 2 and r = 30. A counted style gives 3 labels,
    // "2件+30册(50册/件)"; with oddMerge it gives 2 labels, "1件+80册(50册/件)", the last parcel holding
    // 80. Other styles give 3 labels with the total "2+(30)" and "2X50+(30)".
    if (r == 0) {
        count = q;
        tot = Q;
        fmt = o.style == u"样式6" ? Q : Q + u'X' + E;
    } else if (countedStyle && (!o.oddMerge || q == 0)) {
        // With q == 0 there is no full parcel to merge the rest into, so 30 books at 50 a pack
        // stay one parcel of 30 even with oddMerge.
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
    // Only the number of rows changes: the texts tot and fmt still describe the whole line. The
    // one label left is the last of the loop below, so it gets the odd count, but its seq_no is 1.
    // A line that divides evenly gives no rows.
    if (o.onlyOdd)
        count = odd > 0 ? 1 : 0;

    // The values shared by the line's labels are prepared once; the loop below copies them and
    // sets only the sequence number and the parcel's books.
    LabelRow base;
    std::tie(base.self_name, base.sub_self_name) = SplitLabelText(o.title.trimmed(), o.clientWidth);
    const QString partner = o.useClientName ? o.clientName.trimmed() : line.name;
    std::tie(base.name, base.sub_name) = SplitLabelText(partner, o.clientWidth);
    // This style prints the partner in three parts, so the rest is cut once more. In the other
    // styles sub_name1 stays empty.
    if (o.style == u"样式6")
        std::tie(base.sub_name, base.sub_name1) = SplitLabelText(base.sub_name, o.clientWidth);
    std::tie(base.book_name, base.sub_book_name) = SplitLabelText(line.book_name.trimmed(), o.bookWidth);
    QString remark;
    if (o.withAddMesg)
        remark += line.add_mesg;
    // The separating blank is added even when nothing precedes it, which is why both parts are
    // trimmed after the cut.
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
    // The books of the whole line; the books of a single parcel go to pack_num in the loop.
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
        // Parcels hold e books except the last one when there is a rest: for 130 books at 50
        // unmerged, pack_num runs 50, 50, 30 and pack_odd 0, 0, 30.
        row.pack_num = last && odd > 0 ? odd : e;
        row.pack_odd = last && odd > 0 ? odd : 0;
        result.rows.push_back(row);
    }
    return result;
}

} // namespace printing

namespace printing {

namespace {

constexpr double kMmPerInch = 25.4;

QFont SizedFont(int points) {
    FontChoice choice;
    // FontChoice takes its size as text. Sizes below 1 point are raised to 1.
    choice.size = QString::number(std::max(1, points));
    return PrintFont(choice);
}

} // namespace

// AppendLabel fills its values by position in this order, so a column added, removed or moved here
// needs the same change there.
const QStringList& LabelListFields() {
    static const QStringList fields{
        QStringLiteral("name"),          QStringLiteral("sub_name"),      QStringLiteral("sub_name1"),
        QStringLiteral("self_name"),     QStringLiteral("sub_self_name"), QStringLiteral("book_name"),
        QStringLiteral("sub_book_name"), QStringLiteral("client_id"),     QStringLiteral("price"),
        QStringLiteral("book_num"),      QStringLiteral("pack_num"),      QStringLiteral("pack_odd"),
        QStringLiteral("pack_tot"),      QStringLiteral("pack_fmt"),      QStringLiteral("seq_no"),
        QStringLiteral("publish"),       QStringLiteral("isbn"),          QStringLiteral("author"),
        QStringLiteral("pub_time"),      QStringLiteral("lib_position"),  QStringLiteral("in_mode"),
        QStringLiteral("add_mesg"),      QStringLiteral("sub_add_mesg"),  QStringLiteral("remark")};
    return fields;
}

PrintTable NewPackLabelList() {
    PrintTable list;
    for (const QString& f : LabelListFields())
        list.addField(f);
    return list;
}

void AppendLabel(PrintTable& list, const LabelRow& r) {
    // The last value belongs to the column "remark", which stays empty; the remark a user asks for
    // has already been merged into add_mesg by LabelsOfLine.
    const QVariantList values{r.name,      r.sub_name,      r.sub_name1,    r.self_name, r.sub_self_name,
                              r.book_name, r.sub_book_name, r.client_id,    r.price,     r.book_num,
                              r.pack_num,  r.pack_odd,      r.pack_tot,     r.pack_fmt,  r.seq_no,
                              r.publish,   r.isbn,          r.author,       r.pub_time,  r.lib_position,
                              r.in_mode,   r.add_mesg,      r.sub_add_mesg, QString()};
    QStringList texts;
    for (const QVariant& v : values)
        texts << v.toString();
    // The value keeps the number while the text is fixed at two decimals, so 25 is shown as
    // "25.00". The column is found by name, so moving it leaves this line valid.
    texts[LabelListFields().indexOf(QStringLiteral("price"))] = QString::number(r.price, 'f', 2);
    list.appendRow(values, texts);
}

QString LabelNameChar(const QString& clientName) {
    const QString name = clientName.trimmed();
    const int dash = name.indexOf(u'-');
    // Covers both a name without a dash (-1) and one that starts with it (0); neither has a
    // character in front. "店A-1" gives "A".
    if (dash < 1)
        return {};
    const QChar c = name.at(dash - 1);
    return c.unicode() >= 65 && c.unicode() <= 122 ? QString(c) : QString();
}

// Lengths are in millimetres, and top is the running position inside one label. Text is measured
// at report.dpi(), so the resolution of the output must be set before this is called. The bands
// used are emptied first, so the layout can be built again on the same report.
void BuildPackLabelReport(BandReport& report, const PackLabelLayout& l) {
    const QString& style = l.style;
    report.setPageSize(QPageSize(QPageSize::A4));
    report.setOrientation(QPageLayout::Portrait);
    // Region1: the labels' area starts at the margins of the boxes.
    report.setMargins(l.pageLeft * kMmPerInch, l.pageTop * kMmPerInch, 0, 0);
    const bool spaced = style == u"样式1" || style == u"样式2" || style == u"样式5";
    // Databand1: two labels across; the spacing of the box only where the style sets it.
    report.setColumns(2, (spaced ? l.columnSpace : 0.4) * kMmPerInch);
    // The other bands are emptied and given no height, leaving the sheet to the detail band, which
    // prints once per label.
    for (BandKind k : {BandKind::Title, BandKind::ColumnHeader, BandKind::PageFooter, BandKind::Summary}) {
        report.band(k).height = 0;
        report.band(k).items.clear();
    }
    ReportBand& detail = report.band(BandKind::Detail);
    detail.items.clear();

    double top = 2;
    // Places an item at the current top without moving on, so several items can share a row;
    // line() or an explicit step moves down.
    auto add = [&](const QString& name, ReportItem::Kind kind, const QString& fieldOrText, double left,
                   double width, int points) {
        auto item = std::make_shared<ReportItem>();
        item->kind = kind;
        item->name = name;
        (kind == ReportItem::Kind::Label ? item->text : item->field) = fieldOrText;
        item->font = SizedFont(points);
        item->top = top;
        item->left = left;
        item->width = width; // 0: to the band's right edge
        item->height = TextLineHeightMm(item->font, report.dpi());
        detail.items.push_back(item);
        return item;
    };
    // Moves below the item just placed, with a gap of 1 mm.
    auto line = [&](double height) { top += height + 1; };
    auto field = [&](const char* name, const char* column, int points, double left = 2) {
        return add(QString::fromLatin1(name), ReportItem::Kind::DataField, QString::fromLatin1(column), left,
                   0, points);
    };
    // Caption and value side by side within width: if the caption needs 9 mm, cw is 10, so at left
    // 2 and width 40 the value starts at 12 and gets 30 mm. It does not move top.
    auto pair = [&](const QString& caption, const char* column, double left, double width) {
        const QFont f = SizedFont(10);
        const double cw = TextWidthMm(caption, f, report.dpi()) + 1;
        add(QString(), ReportItem::Kind::Label, caption, left, cw, 10);
        add(QStringLiteral("DT_") + QString::fromLatin1(column), ReportItem::Kind::DataField,
            QString::fromLatin1(column), left + cw, width - cw, 10);
    };

    const int clientSize = style == u"样式5" ? 12 : l.clientSize;
    // The title line: the own store's name, in two parts.
    line(field("DT_SelfName", "self_name", l.selfSize)->height);
    line(field("DT_Sub_SelfName", "sub_self_name", l.selfSize)->height);
    // The partner, in two parts (three in "样式6").
    auto name = field("DT_Name", "name", clientSize);
    if (style == u"样式4" && !l.nameChar.isEmpty()) {
        // The name character large at the label's right.
        auto ch = add(QStringLiteral("Text_NameChar"), ReportItem::Kind::Label, l.nameChar, 70, 16, 28);
        ch->alignment = Qt::AlignRight;
        // The name starts at 2 mm and so ends at 68, clear of the character that begins at 70.
        name->width = 66;
    }
    line(name->height);
    line(field("DT_Sub_Name", "sub_name", clientSize)->height);
    if (style == u"样式6")
        line(field("DT_Sub_Name1", "sub_name1", clientSize)->height);
    // The book, in two parts.
    line(field("DT_Book_Name", "book_name", l.bookSize)->height);
    line(field("DT_Sub_Book_Name", "sub_book_name", l.bookSize)->height);

    // The captioned rows below use 10 points whatever the boxes say, so one step height serves
    // them all.
    const double rowHeight = TextLineHeightMm(SizedFont(10), report.dpi()) + 1;
    if (style == u"样式3") {
        pair(QStringLiteral("出版社:"), "publish", 2, 84);
        top += rowHeight;
        pair(QStringLiteral("作者:"), "author", 2, 50);
        pair(QStringLiteral("版次:"), "pub_time", 52, 34);
        top += rowHeight;
    } else if (style == u"样式7") {
        pair(QStringLiteral("ISBN:"), "isbn", 2, 50);
        pair(QStringLiteral("库位:"), "lib_position", 52, 34);
        top += rowHeight;
        pair(QStringLiteral("购销方式:"), "in_mode", 2, 84);
        top += rowHeight;
    }
    pair(QStringLiteral("定价:"), "price", 2, 40);
    pair(QStringLiteral("包装:"), "pack_fmt", 42, 44);
    top += rowHeight;
    // One row reading "第 n 包 共 t": the caption, seq_no, a fixed label at 16 mm and pack_tot at 27
    // mm, followed by the parcel's books from 48 mm.
    pair(QStringLiteral("第"), "seq_no", 2, 14);
    add(QString(), ReportItem::Kind::Label, QStringLiteral("包 共"), 16, 10, 10);
    pair(QString(), "pack_tot", 27, 20);
    pair(QStringLiteral("本包册数:"), "pack_num", 48, 38);
    top += rowHeight;
    // Only this style prints the remark, so its texts take no room in the others.
    if (style == u"样式4") {
        line(field("DT_ADD_MESG", "add_mesg", l.remarkSize)->height);
        line(field("DT_SUB_ADD_MESG", "sub_add_mesg", l.remarkSize)->height);
    }
    const bool telStyle = style == u"样式1" || style == u"样式2" || style == u"样式5";
    if (telStyle && !l.tel.isEmpty()) {
        line(add(QStringLiteral("Text_Tel"), ReportItem::Kind::Label, l.tel, 2, 84, 9)->height);
    }
    if ((style == u"样式1" || style == u"样式5") && !l.tel1.isEmpty())
        line(add(QStringLiteral("Text_Tel1"), ReportItem::Kind::Label, l.tel1, 2, 84, 9)->height);
    // Has to come last, since top only now lies below the last line; the extra 3 mm separate a
    // label from the next one down.
    detail.height = top + 3;
}

} // namespace printing
