// The detail bands of the three page kinds and the breaking of long texts for them.
#include "printing/FM_PrnPrev.h"
#include "printing/PageBuilder.h"

namespace printing {

namespace {

// Just the words for left and centre are tested; the word for right, an empty cell and unknown
// text fall through to right alignment.
Qt::Alignment AlignOf(const QString& word) {
    const QString w = word.trimmed();
    if (w == u"居左")
        return Qt::AlignLeft;
    if (w == u"居中")
        return Qt::AlignHCenter;
    return Qt::AlignRight;
}

// Appends a one-line data field to the detail band and returns the shared pointer, so the caller
// sets left, top and width on the very item the band holds. The height is one text line of the
// font at the page's resolution.
ReportItemPtr AddField(TFM_PrnPrev& page, const PrnItem& item, const QFont& font) {
    auto field = std::make_shared<ReportItem>();
    field->kind = ReportItem::Kind::DataField;
    field->field = item.field_name;
    field->font = font;
    field->alignment = AlignOf(item.item_align);
    field->height = TextLineHeightMm(font, page.QuickRep1.dpi());
    page.QuickRep1.band(BandKind::Detail).items.push_back(field);
    return field;
}

} // namespace

// Table row: the fields stand side by side in layout order, and each caption gets its field's left
// edge and width, so headings and data line up.
void AddColumnDetail(PrintJob& job, TFM_PrnPrev& page) {
    const QFont body = job.BodyFont();
    const bool rule = job.Settings.PrnLine;
    double left = 0;
    // Minus one marks that no item has been laid out; a real text height replaces it in the loop.
    double lastHeight = -1, captionHeight = 0;
    for (const PrnItem& item : job.Layout) {
        const ReportItemPtr field = AddField(page, item, body);
        field->width = item.item_len;
        field->left = left;
        const QString name = item.field_name.toLower();
        // These columns may grow downwards when folding is on. They match the texts in which
        // WrapLongFields puts the blanks to break at.
        field->stretch = job.Settings.ProcLine && (name == u"name" || name == u"book_name" ||
                                                   name == u"remark" || name == u"add_mesg");
        field->top = rule ? job.if_LineLen + job.If_LineHeight + 0.2 : job.if_LineLen + 0.1;
        captionHeight =
            std::max(captionHeight, page.FMF_AddColumnName(0, left, item.item_len, body, item.item_name));
        // One millimetre separates neighbours: widths of 20, 30 and 15 start at 0, 21 and 52.
        left += item.item_len + 1;
        lastHeight = field->height;
    }
    if (lastHeight < 0)
        return; // no visible column: the bands keep their designed heights
    page.QuickRep1.band(BandKind::Detail).height =
        lastHeight + job.if_LineLen + (rule ? job.If_LineHeight + 0.1 : 0.1);
    // Captions that wrap get their room, so no caption is cut off.
    page.QuickRep1.band(BandKind::ColumnHeader).height = std::max(lastHeight, captionHeight) + 0.8;
}

// Two-line row: book_name takes the first line, the other fields stand on the second, one text
// height down. The left edge advances for book_name too, so its caption keeps its own place in the
// header.
void AddSlipDetail(PrintJob& job, TFM_PrnPrev& page) {
    const QFont body = job.BodyFont();
    double left = 0;
    double lastHeight = -1, captionHeight = 0;
    for (const PrnItem& item : job.Layout) {
        const ReportItemPtr field = AddField(page, item, body);
        if (item.field_name.toLower() == u"book_name") {
            field->left = 0;
            field->top = 0;
            field->width = 0; // sized to its text: the whole first line
        } else {
            field->top = field->height;
            field->left = left;
            field->width = item.item_len;
        }
        page.QuickRep1.band(BandKind::Detail).height = 2 * field->height + job.if_LineLen;
        captionHeight =
            std::max(captionHeight, page.FMF_AddColumnName(0, left, item.item_len, body, item.item_name));
        left += item.item_len + 1;
        lastHeight = field->height;
    }
    if (lastHeight >= 0)
        page.QuickRep1.band(BandKind::ColumnHeader).height = std::max(lastHeight, captionHeight) + 0.8;
}

// Address block with one item per line: postcode on the first, address on the second, items
// numbered 3 to 5 on the lines of their number. With a line height of 5, item 4 starts at 15.
void AddAddressDetail(PrintJob& job, TFM_PrnPrev& page) {
    const QFont body = job.BodyFont();
    double lastHeight = -1;
    int lastSeq = 0;
    for (const PrnItem& item : job.Layout) {
        const ReportItemPtr field = AddField(page, item, body);
        const double h = field->height;
        const QString name = item.field_name.toLower();
        field->width = 0; // sized to its text
        field->left = 0;
        if (name == u"postcode")
            field->top = 0;
        else if (name == u"address")
            field->top = h;
        else if (item.seq_no >= 3 && item.seq_no <= 5)
            field->top = (item.seq_no - 1) * h;
        lastHeight = h;
        lastSeq = item.seq_no;
    }
    // The height counts lines by the seq_no of the last item, so the layout has to arrive in
    // ascending seq_no order.
    if (lastHeight >= 0)
        page.QuickRep1.band(BandKind::Detail).height = lastHeight * lastSeq + 2 + job.if_LineLen;
    page.QuickRep1.band(BandKind::ColumnHeader).height = 0;
}

// Returns where to cut so that the first piece has about n UTF-16 units; an n of zero or less, or
// one reaching the end, means no cut. With a surrogate pair at indexes 4 and 5, an n of 5 becomes
// 6.
int SafeCutPos(const QString& text, int n) {
    if (n <= 0 || n >= text.size())
        return int(text.size());
    // Never between the two halves of a character outside the basic plane.
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        return n + 1 < text.size() ? n + 1 : int(text.size());
    return n;
}

// Drops the existing blanks, then puts one after every n units as a place to wrap: "abcdefg" with
// 3 gives "abc def g". With n of 0 the text stays in one piece and gains a trailing blank.
QString SplitTextAt(const QString& text, int n) {
    QString rest = text;
    rest.remove(QLatin1Char(' '));
    if (rest.isEmpty())
        return rest;
    QString result;
    while (rest.size() > n) {
        const int cut = SafeCutPos(rest, n);
        // Reached with a negative n: the emptied rest still counts as longer than n, and the cut
        // of 0 ends the loop.
        if (cut <= 0)
            break;
        result += rest.left(cut) + QLatin1Char(' ');
        rest = rest.mid(cut);
    }
    return result + rest;
}

// Rewrites the job's rows in place, so it has to run before the page is built and measured from
// them.
void WrapLongFields(PrintJob& job) {
    if (!job.Settings.ProcLine)
        return;
    const int nameMax = int(BoxNumber(job.Settings.LineMaxLen, QStringLiteral("名称折行长度")));
    const int remarkMax = int(BoxNumber(job.Settings.RemarkMaxLen, QStringLiteral("备注折行长度")));
    for (const PrnItem& item : job.Layout) {
        // A column without width is passed over and its texts stay unfolded.
        if (item.item_len == 0)
            continue;
        const QString name = item.field_name.toLower();
        int width;
        if (name == u"book_name" || name == u"name")
            width = nameMax;
        else if (name == u"remark" || name == u"add_mesg" || name == u"author")
            width = remarkMax;
        else
            continue;
        for (int r = 0; r < job.Rows.rowCount(); ++r) {
            const QString text = job.Rows.text(r, name);
            if (text.size() > width)
                job.Rows.setText(r, name, SplitTextAt(text, width));
        }
    }
}

} // namespace printing
