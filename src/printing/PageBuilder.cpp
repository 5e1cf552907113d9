/*
 * Lays a PrintJob out on the TFM_PrnPrev page, as a normal sheet, a narrow ticket or an address
 * list. BuildPrintPage sets rows, paper and margins, resets the running position and then picks
 * the layout. The text builders share job.If_TopPos, the current height in the band, and
 * job.LastHeight, the height of the last text placed; a step left out makes lines overlap. Header
 * lines come from job.Is_Items and are often addressed by index. LoadTailMemo is not called from
 * here, so it has to run before the build for the footer memo to appear. Numbers typed in the
 * settings pass through BoxNumber, which throws PrintInputError and so can end a build halfway.
 */
#include "printing/PageBuilder.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "printing/FM_PrnPrev.h"

#include <QDateTime>

namespace printing {

using core::G;

namespace {

// These styles print a short header picked from single lines of Is_Items instead of the full list.
// None of them is touched by ApplyStyleEdits, so the lines they pick are still whole.
bool IsSimpleStyle(const QString& style) {
    return style == u"简易样式1" || style == u"简易样式2" || style == u"简易样式3" || style == u"不打单号1";
}

// Places a label in the title band at the running position (left 0, body font unless told).
double Place(PrintJob& job, TFM_PrnPrev& page, const QString& text, const QString& pos = QStringLiteral("0"),
             double left = 0, const QFont* font = nullptr) {
    const QFont f = font ? *font : job.BodyFont();
    // Stores the height but leaves If_TopPos alone: the caller adds the returned height, or
    // LastHeight later, before it places the next line.
    job.LastHeight = page.FMF_AddLabel(job.If_TopPos, left, f, text, pos, QStringLiteral("0"));
    return job.LastHeight;
}

// A one-pixel rule in the title band.
ReportItemPtr AddRule(TFM_PrnPrev& page, BandKind band, double top, double width, double height) {
    auto rule = std::make_shared<ReportItem>();
    rule->kind = ReportItem::Kind::Line;
    rule->top = top;
    rule->left = 0;
    rule->width = width;
    rule->height = height;
    // The item goes to whichever band is passed; the detail band gets one too when lines between
    // rows are switched on.
    page.QuickRep1.band(band).items.push_back(rule);
    return rule;
}

// A hairline: one dot of a screen-like resolution. One dot of a 1200 dpi device would vanish on
// paper and in the preview.
double OnePixel(const TFM_PrnPrev& page) {
    // The larger value wins: at 1200 dpi a dot is 0.02 mm, so 25.4 / 150 = 0.17 mm is used, while
    // at 96 dpi the dot itself, 0.26 mm, is kept.
    return std::max(25.4 / page.QuickRep1.dpi(), 25.4 / 150);
}

// Reads the first row only and trims it, so the callers' isEmpty() tests also treat a field of
// blanks as empty.
QString Corp(const PrintTable& corp, const char* field) {
    return corp.value(0, QString::fromLatin1(field)).toString().trimmed();
}

QString After(const QString& line, const QString& marker) {
    // The first occurrence counts, and the marker itself is dropped. Without the marker the result
    // is empty, not the whole line.
    const int i = line.indexOf(marker);
    return i < 0 ? QString() : line.mid(i + marker.size());
}

QString Line(const PrintJob& job, int i) {
    // An index outside the list gives an empty text, so the layouts can ask for fixed lines of a
    // header that is shorter.
    return i >= 0 && i < job.Is_Items.size() ? job.Is_Items[i] : QString();
}

// The header line that carries the marker: the order windows put their counts and totals on
// different lines (a purchase may add its warehouses or the partner's number before them).
QString LineWith(const PrintJob& job, const QString& marker) {
    for (const QString& line : job.Is_Items)
        if (line.contains(marker))
            return line;
    return QString();
}

// Changes job.Is_Items in place, so it must run before the header lines are placed. Styles other
// than the four tested here leave the lines as they are.
void ApplyStyleEdits(PrintJob& job) {
    const QString& style = job.StyleName;
    if (style != u"不打实洋" && style != u"不打实洋1" && style != u"不打单号" && style != u"不打打印日期")
        return;
    // Keeps what stands before the net total; a line without that marker is emptied altogether.
    auto cutBeforeNet = [](QString& line) {
        const int i = line.indexOf(QStringLiteral("总实洋"));
        line = i < 0 ? QString() : line.left(i);
    };
    QStringList& items = job.Is_Items;
    // This print type has its total in the last line, whatever the number of lines, and needs none
    // of the order edits below.
    if (job.Is_PrnType == u"PRN_BMEMOHIST") {
        if (!items.isEmpty())
            cutBeforeNet(items.last());
        return;
    }
    if (!job.Ib_PrnOrder)
        return;
    if (!items.isEmpty()) {
        const int at = items[0].indexOf(QStringLiteral("打印日期"));
        // "不打单号" keeps up to 20 characters from the print date on, dropping what precedes it;
        // "不打打印日期" does the opposite and keeps only what precedes the date.
        if (style == u"不打单号")
            items[0] = at < 0 ? QString() : items[0].mid(at).left(20);
        else if (style == u"不打打印日期" && at >= 0)
            items[0] = items[0].left(at);
    }
    // Reached by all four styles, so the net total also goes when only the order number or the
    // print date was to be left out.
    if (items.size() > 4)
        cutBeforeNet(items[4]);
    // Emptied rather than removed, so that the lines after it keep their index. The single-column
    // layout skips empty lines.
    if (items.size() > 5)
        items[5].clear();
}

// Fills the title band from the top down, then the detail band, then the footer. The title band's
// height is fixed only after its last rule is placed.
void BuildNormalPage(PrintJob& job, TFM_PrnPrev& page) {
    const double width = page.QuickRep1.usableWidth();
    const QFont titleFont = job.TitleFont();
    const PrintSettings& s = job.Settings;

    // The type of the first row decides. The partner is looked up by that row's store and client
    // number, and its contact line goes above the title.
    if (job.Is_Type == u"IN" && job.Rows.rowCount() > 0 &&
        job.Rows.value(0, QStringLiteral("ctype")).toString() == u"X") {
        const PrintTable c = PrintTable::fromQuery(
            core::MainDb(),
            QStringLiteral("select contact,fax,phone from wq_client where store_no=:store_no and id=:id"),
            {{QStringLiteral("store_no"), job.Rows.value(0, QStringLiteral("store_no")).toString().trimmed()},
             {QStringLiteral("id"), job.Rows.value(0, QStringLiteral("client_id"))}});
        const QString text = QStringLiteral("收件人: ") + c.text(0, QStringLiteral("contact")) +
                             QStringLiteral("  传真: ") + c.text(0, QStringLiteral("fax")) +
                             QStringLiteral("  电话: ") + c.text(0, QStringLiteral("phone"));
        job.If_TopPos += Place(job, page, text) + 2.5;
    }
    if (s.PrnTitle) {
        QString title = job.SelfName;
        // A sale has its heading joined to the store name here; the other types get it on a line
        // of its own further down, even when PrnTitle is off.
        if (job.Is_Type == u"SALE")
            title += job.HeaderTitle;
        job.If_TopPos += Place(job, page, title, QStringLiteral("1"), 0, &titleFont) + 1.2;
        if (!G().PRN_SUBTITLE.isEmpty())
            job.If_TopPos += Place(job, page, G().PRN_SUBTITLE, QStringLiteral("1"), 0, &titleFont) + 1.2;
        // The block moves If_TopPos itself, so nothing is added here.
        if (job.Is_Type != u"SALE" && !s.NotAddr)
            AddOwnStoreBlock(job, page);
        if (job.Is_Type == u"SALE") {
            const PrintTable corp = CorpRow();
            job.If_TopPos += Place(job, page,
                                   QStringLiteral("地址：") + Corp(corp, "address") +
                                       QStringLiteral("    电话：") + Corp(corp, "phone"));
            if (!Corp(corp, "web").isEmpty())
                job.If_TopPos += Place(job, page, Corp(corp, "web"));
            job.If_TopPos += 1.5;
        }
    }
    if (job.Is_Type != u"SALE")
        job.If_TopPos += Place(job, page, job.HeaderTitle.trimmed(), QStringLiteral("1"), 0, &titleFont);
    const QString& style = job.StyleName;
    // "简易样式3" is a simple style but is not excluded here, so it keeps this rule.
    if ((job.Is_PrnType == u"PRN_ORDER" || job.Is_PrnType == u"PRN_SELL") && style != u"简易样式1" &&
        style != u"简易样式2" && style != u"不打单号1") {
        job.If_TopPos += 0.8;
        AddRule(page, BandKind::Title, job.If_TopPos, width, OnePixel(page));
        // Replaces the height of the last text, so that the step below moves past the thin rule
        // and not by another line of text.
        job.LastHeight = OnePixel(page);
    }
    job.If_TopPos += job.LastHeight + job.if_LineLen + 1.6;

    ApplyStyleEdits(job);
    double secondTop = job.If_TopPos + job.if_LineLen;
    const QStringList& items = job.Is_Items;
    if (!IsSimpleStyle(style)) {
        if (job.Ib_PrnOrder && job.Is_Type != u"SALE" && s.MutiColumn) {
            int remark = 0;
            for (int i = 0; i < items.size(); ++i)
                if (items[i].left(4) == u"本单备注") {
                    remark = i;
                    break;
                }
            for (int i = 0; i <= 3 && i < items.size(); ++i) {
                job.If_TopPos += Place(job, page, items[i]) + job.if_LineLen;
                if (i == 3)
                    secondTop += job.LastHeight;
            }
            for (int i = remark; i < items.size(); ++i)
                job.If_TopPos += Place(job, page, items[i]) + job.if_LineLen;
            const double secLeft = BoxNumber(s.SecColPos, QStringLiteral("第二列起始位置"));
            for (int i = 4; i < remark; ++i) {
                // Bypasses Place because this column has its own left edge and its own running
                // height, secondTop.
                const double h = page.FMF_AddLabel(secondTop, secLeft, job.BodyFont(), items[i],
                                                   QStringLiteral("0"), QStringLiteral("0"));
                secondTop += h + job.if_LineLen;
            }
            // Continues below the longer of the two columns, so that the client block and the
            // closing rule do not run into either.
            job.If_TopPos = std::max(job.If_TopPos, secondTop);
        } else {
            for (const QString& line : items)
                if (!line.isEmpty())
                    job.If_TopPos += Place(job, page, line) + job.if_LineLen;
        }
        // "标准单" prints no partner block. The other formats do, and AddClientBlock moves If_TopPos
        // on by itself.
        if (job.Ib_PrnOrder && s.FormatType != u"标准单")
            AddClientBlock(job, page, job.Is_StoreNo, job.Rows.value(0, QStringLiteral("client_id")));
    } else if (job.Ib_PrnOrder) {
        job.If_TopPos += Place(job, page, Line(job, 1)) + job.if_LineLen;
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString orderNo = job.Rows.value(0, QStringLiteral("order_no")).toString().trimmed();
        // "简易样式2" matches neither branch, so it shows neither order number nor print date.
        if (style == u"简易样式1" || style == u"简易样式3")
            job.If_TopPos +=
                Place(job, page,
                      QStringLiteral("单号:") + orderNo + QStringLiteral("    打印日期:") + today) +
                job.if_LineLen;
        else if (style == u"不打单号1")
            job.If_TopPos += Place(job, page, QStringLiteral("打印日期:") + today) + job.if_LineLen;
        if (style == u"简易样式1" || style == u"简易样式2" || style == u"不打单号1")
            job.If_TopPos += Place(job, page,
                                   Line(job, 3) + QStringLiteral("    合计:") +
                                       After(Line(job, 4), QStringLiteral("总实洋:")).left(30)) +
                             job.if_LineLen;
    }

    // The rule under the header closes the title band.
    const double ruleHeight = OnePixel(page);
    job.If_TopPos += ruleHeight + job.if_LineLen;
    AddRule(page, BandKind::Title, job.If_TopPos, width, ruleHeight);
    // Ends the band 1 mm below the top of its closing rule; the rows start after that.
    page.QuickRep1.band(BandKind::Title).height = job.If_TopPos + 1;

    if (s.PrnLine) {
        // An empty box gives a thickness of 0, and with PrnLine off the value stays at the 0 set
        // by BuildPrintPage. The rule sits at the top of the detail band and therefore repeats
        // with the rows.
        job.If_LineHeight = BoxNumber(s.LineHeight, QStringLiteral("横线粗度"), true);
        AddRule(page, BandKind::Detail, 0, width, job.If_LineHeight);
    }
    AddColumnDetail(job, page);

    // Footer: sign line, tail memo and its extra lines, page number and page count.
    const QFont body = job.BodyFont();
    page.QRL_PageFoot->font = body;
    page.QRL_TailMemo->font = body;
    page.QRS_FootLine->left = 0;
    page.QRS_FootLine->top = 0;
    page.QRS_FootLine->height = OnePixel(page);
    page.QRS_FootLine->width = width;
    page.QRL_PageFoot->text = BuildSignLine(job, job.Is_Type);
    page.QRL_PageFoot->left = 0;
    // Adds to the position the form already has, here and for QRL_JXMark below, so building twice
    // on the same page would push both further down.
    page.QRL_TailMemo->top += page.QRS_FootLine->height + job.if_LineLen;
    page.QRL_TailMemo->text = job.Is_TailMemo;
    // AddTailLines measures the memo to find its start, so the memo's font, top and text have to
    // be set by now.
    if (!job.Is_TailAdd.isEmpty())
        AddTailLines(job, page, false);
    page.QRL_JXMark->top += page.QRS_FootLine->height + job.if_LineLen;
    // Unlike the margins and the line gap, this box may not be empty: BoxNumber throws for it. The
    // page count follows 22 mm to the right of the page number.
    const double numLeft = BoxNumber(s.PageNumLeft, QStringLiteral("页码左边距"));
    page.QRExpr1->left = numLeft;
    page.QRL_PageCount->left = numLeft + 22;
}

// Stacks short lines at the left edge. If_TopPos first runs through the title band and is then
// restarted for the footer, whose items are placed one under another by measured height.
void BuildTicket(PrintJob& job, TFM_PrnPrev& page) {
    const PrintTable corp = CorpRow();
    const QString orderNo = job.Rows.value(0, QStringLiteral("order_no")).toString().trimmed();
    auto put = [&](const QString& text) { job.If_TopPos += Place(job, page, text) + job.if_LineLen; };
    put(job.SelfName);
    if (!G().PRN_SUBTITLE.isEmpty())
        put(G().PRN_SUBTITLE);
    put(Corp(corp, "address") + QStringLiteral("  ") + Corp(corp, "phone"));
    put(QStringLiteral("单号:") + orderNo);
    if (job.Is_Type == u"SELL" || job.Is_Type == u"IN")
        put(Line(job, 1));
    else if (job.Is_Type == u"SALE" && job.Is_Items.size() >= 7)
        put(Line(job, 6));
    // Read once, so a transfer shows the same time at its head and in its summary.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    job.If_TopPos += Place(job, page, now) + job.if_LineLen + 0.5;
    page.QuickRep1.band(BandKind::Title).height = job.If_TopPos;

    AddSlipDetail(job, page);

    // From here the position counts inside the footer band, so it starts again at the top.
    job.If_TopPos = 0;
    page.QRS_FootLine->width = 0;
    QString summary;
    if (job.Is_Type == u"SALE") {
        summary = QStringLiteral("数量: ") + After(Line(job, 2), QStringLiteral("总册数:")) +
                  QStringLiteral("  ") + Line(job, 4);
    } else if (job.Is_Type == u"SELL" || job.Is_Type == u"IN") {
        // The count may be followed by other fees on the same line: "总册数:20 其它费用:5" is reduced to
        // "20". LineWith finds the line wherever the order window put it.
        QString count = After(LineWith(job, QStringLiteral("总册数:")), QStringLiteral("总册数:"));
        const int fee = count.indexOf(QStringLiteral("其它费用"));
        if (fee >= 0)
            count = count.left(fee);
        summary = QStringLiteral("数量: ") + count.trimmed() + QStringLiteral("  应收: ") +
                  After(LineWith(job, QStringLiteral("总实洋:")), QStringLiteral("总实洋:"));
    } else {
        summary = now; // a transfer ends with its print time
    }
    const QFont body = job.BodyFont();
    page.QRL_PageFoot->font = body;
    page.QRL_PageCount->font = body;
    // Cleared because the ticket has no page count; the label is used again below for the sixth
    // line of a sale.
    page.QRL_PageCount->text.clear();
    page.QRL_PageFoot->text = summary;
    page.QRL_PageFoot->top = 0;
    page.QRL_PageFoot->left = 0;
    // Measured only after font and text are set, since the height depends on both.
    job.LastHeight = page.QuickRep1.itemHeight(*page.QRL_PageFoot, -1, page.QuickRep1.usableWidth());
    job.If_TopPos += job.LastHeight + job.if_LineLen;
    if (job.Is_Type == u"SALE" && job.Is_Items.size() == 6) {
        page.QRL_PageCount->text = Line(job, 5);
        page.QRL_PageCount->top = job.If_TopPos;
        page.QRL_PageCount->left = 0;
        job.LastHeight = page.QuickRep1.itemHeight(*page.QRL_PageCount, -1, page.QuickRep1.usableWidth());
        job.If_TopPos += job.LastHeight;
    }
    page.QRL_TailMemo->text = job.Is_TailMemo;
    page.QRL_TailMemo->font = body;
    page.QRL_TailMemo->alignToBand = false;
    page.QRL_TailMemo->alignment = Qt::AlignLeft;
    page.QRL_TailMemo->left = 0;
    page.QRL_TailMemo->top = job.If_TopPos + job.if_LineLen + 1.2;
    job.LastHeight = page.QuickRep1.itemHeight(*page.QRL_TailMemo, -1, page.QuickRep1.usableWidth());
    // Set to the bottom of the memo instead of added to, because the memo's top already contains
    // the position so far.
    job.If_TopPos = page.QRL_TailMemo->top + job.LastHeight;
    if (!job.Is_TailAdd.isEmpty())
        AddTailLines(job, page, true);
    page.QRExpr1->top = page.QRL_TailMemo->top;
    // Puts the page number on the memo's first line, 2.2 mm past the memo's measured width.
    page.QRExpr1->left = page.QuickRep1.itemWidth(*page.QRL_TailMemo, page.QuickRep1.usableWidth()) + 2.2;
    page.QRExpr1->font.setPointSizeF(body.pointSizeF());
    // Comes after AddTailLines, which moves If_TopPos on by each extra line, so the mark lands
    // below the last of them.
    page.QRL_JXMark->top = job.If_TopPos + job.if_LineLen + 1.2;
}

} // namespace

PrintTable CorpRow() {
    // An open company dataset is used as it is. Otherwise, also when WQdata does not exist yet,
    // the record of type 'U' is read for the current store.
    if (core::WQdata && core::WQdata->TQ_Corp.isOpen())
        return PrintTable::fromDataset(core::WQdata->TQ_Corp);
    return PrintTable::fromQuery(
        core::MainDb(), QStringLiteral("select * from wq_client where store_no=:store_no and ctype='U'"),
        {{QStringLiteral("store_no"), G().Gs_StoreNo}});
}

double BoxNumber(const QString& text, const QString& caption, bool allowEmpty) {
    const QString t = text.trimmed();
    // Only boxes marked allowEmpty read empty as 0; elsewhere an empty box fails the conversion
    // and is refused like any other wrong text.
    if (t.isEmpty() && allowEmpty)
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw PrintInputError(QStringLiteral("%1: '%2' 不是有效的数字").arg(caption, t));
    return v;
}

void LoadTailMemo(PrintJob& job) {
    // Cleared before the early return, so a job that is no order, or has no rows, does not keep
    // the memo of an earlier call.
    job.Is_TailMemo.clear();
    job.Is_TailAdd.clear();
    if (!job.Ib_PrnOrder || job.Rows.rowCount() == 0)
        return;
    const QString ctype = job.Rows.value(0, QStringLiteral("ctype")).toString().trimmed();
    QString memo;
    // The type of the first row picks the setting, and an unlisted type leaves the memo empty. For
    // "S", client number 1 has a setting of its own, the only one here with a default text.
    if (ctype == u"X")
        memo = core::GetConfigValue(QStringLiteral("PRN_TAILORDE"), QString());
    else if (ctype == u"Y")
        memo = core::GetConfigValue(QStringLiteral("PRN_TAILRECV"), QString());
    else if (ctype == u"B")
        memo = core::GetConfigValue(QStringLiteral("PRN_TAILBACK"), QString());
    else if (ctype == u"S" && job.Rows.value(0, QStringLiteral("client_id")).toInt() != 1)
        memo = core::GetConfigValue(QStringLiteral("PRN_TAILSELL"), QString());
    else if (ctype == u"S")
        memo = core::GetConfigValue(QStringLiteral("PRN_TAILSALE"), QStringLiteral("欢迎惠顾!"));
    // The first bar separates the memo from its extra lines: "谢谢|甲|乙" gives the memo "谢谢" and the
    // rest "甲|乙", which AddTailLines splits further.
    const int bar = memo.indexOf(QLatin1Char('|'));
    job.Is_TailMemo = bar < 0 ? memo : memo.left(bar);
    job.Is_TailAdd = bar < 0 ? QString() : memo.mid(bar + 1);
}

// Fills a template of captions separated by colons. With job.Is_Operator "A" and the current
// operator "B", "制单:打印:复核" becomes "制单:A  打印:B  复核:".
QString BuildSignLine(const PrintJob& job, const QString& printType) {
    QString key, def;
    if (printType == u"SELL") {
        key = QStringLiteral("PRN_MARKSELL");
        def = QStringLiteral("制单:打印:发货:复核:收货人");
    } else if (printType == u"IN") {
        key = QStringLiteral("PRN_MARKIN");
        def = QStringLiteral("制单:打印:复核");
    } else if (printType == u"MONEY") {
        key = QStringLiteral("PRN_MARKMONEY");
        def = QStringLiteral("制单:打印:收款");
    } else {
        key = QStringLiteral("PRN_MARKOTHER");
        def = QStringLiteral("制单");
    }
    const QString tmpl = core::GetConfigValue(key, def);
    // A template without a colon is taken as a single caption, followed by the current operator:
    // "制单" gives "制单:B". The loop below needs at least one colon.
    if (tmpl.isEmpty() || !tmpl.contains(QLatin1Char(':')))
        return tmpl + QStringLiteral(":") + G().Gs_Operator;
    QString out;
    QString rest = tmpl;
    int colon;
    const QString two = QStringLiteral("  ");
    while ((colon = rest.indexOf(QLatin1Char(':'))) >= 0) {
        // The colon belongs to the segment, so rest gets shorter with each pass and the loop ends.
        const QString segment = rest.left(colon + 1);
        rest = rest.mid(colon + 1);
        // Trimmed for the comparison only; the segment is printed with the blanks the template
        // gave it.
        const QString t = segment.trimmed();
        out += segment;
        if (t == u"制单:")
            out += job.Is_Operator + two;
        else if (t == u"打印:")
            out += G().Gs_Operator + two;
        else if (t == u"客服:" && G().USECLIENTLABELCHANGE == u"1")
            out += job.Is_FFMan + two;
        else
            out += QString(9, QLatin1Char(' '));
    }
    return out + rest + QStringLiteral(":");
}

// After the address line, texts are placed without moving on: the next one first adds LastHeight,
// and the last line of the function settles the one still open. A line added in between has to
// follow the same pattern.
void AddOwnStoreBlock(PrintJob& job, TFM_PrnPrev& page) {
    const PrintTable corp = CorpRow();
    // The operator's own telephone takes the place of the store's when it is set.
    QString line = QStringLiteral("地址：") + Corp(corp, "address") + QStringLiteral("   电话：") +
                   (G().PRN_OPERATORTEL.isEmpty() ? Corp(corp, "phone") : G().PRN_OPERATORTEL);
    if (!Corp(corp, "fax").isEmpty())
        line += QStringLiteral("  传真:") + Corp(corp, "fax");
    job.If_TopPos += Place(job, page, line);
    QString second;
    if (!Corp(corp, "postcode").isEmpty())
        second += QStringLiteral("邮编: ") + Corp(corp, "postcode");
    if (!Corp(corp, "station").isEmpty())
        second += QStringLiteral("   到站：") + Corp(corp, "station");
    if (!Corp(corp, "contact").isEmpty())
        second += QStringLiteral("   联系人：") + Corp(corp, "contact");
    Place(job, page, second.trimmed());
    if (!Corp(corp, "blurb").isEmpty()) {
        job.If_TopPos += job.LastHeight;
        Place(job, page, Corp(corp, "blurb"));
    }
    QString web = Corp(corp, "web");
    if (!Corp(corp, "email").isEmpty())
        web += QStringLiteral("   电邮：") + Corp(corp, "email");
    if (!web.trimmed().isEmpty()) {
        job.If_TopPos += job.LastHeight;
        Place(job, page, web.trimmed());
    }
    // Account details go on orders and on PRN_ACCOUNTLIST only, and only when the setting asks for
    // them.
    if (job.Settings.PrnAccountInfo && (job.Ib_PrnOrder || job.Is_PrnType == u"PRN_ACCOUNTLIST")) {
        job.If_TopPos += job.LastHeight + job.if_LineLen + 0.5;
        const QString bankName = Corp(corp, "bank_name");
        // The account holder is printed only when it differs from the store's name. This line
        // moves on at once, so the bank line falls below it with or without it.
        if (!bankName.isEmpty() && bankName != Corp(corp, "name"))
            job.If_TopPos += Place(job, page, QStringLiteral("开户名:") + bankName) + job.if_LineLen;
        Place(job, page,
              QStringLiteral("开户行:") + Corp(corp, "bank") + QStringLiteral("   帐号:") +
                  Corp(corp, "bank_no") + QStringLiteral("   税号:") + Corp(corp, "tax_no"));
    }
    job.If_TopPos += job.LastHeight + 1.5;
}

// Prints one line for a sale to a member, otherwise a partner block whose length depends on
// FormatType. It advances If_TopPos itself, so callers add nothing.
void AddClientBlock(PrintJob& job, TFM_PrnPrev& page, const QString& storeNo, const QVariant& clientId) {
    db::Connection& c = core::MainDb();
    if (job.Is_Type == u"SALE" && !job.Is_MemberNo.isEmpty()) {
        const PrintTable m = PrintTable::fromQuery(
            c,
            QStringLiteral(
                "select * from wq_client where store_no=:store_no and ctype='M' and member_no=:member_no"),
            {{QStringLiteral("store_no"), storeNo}, {QStringLiteral("member_no"), job.Is_MemberNo}});
        // An unknown member number prints nothing at all; it does not fall back to the partner
        // block below.
        if (m.rowCount() == 0)
            return;
        auto f = [&](const char* name) { return m.value(0, QString::fromLatin1(name)).toString().trimmed(); };
        job.If_TopPos += 0.3;
        QString line = QStringLiteral("会员编号：") + job.Is_MemberNo + QStringLiteral("  名称:") + f("name");
        // Unless this setting is "1", the line shows the member's points. With "1" it shows the
        // contact details and the prepaid balance instead.
        if (G().SALEUSEPREMONEY != u"1") {
            line += QStringLiteral("  积分:") + f("sub_money");
        } else {
            if (!f("contact").isEmpty())
                line += QStringLiteral("  其他:") + f("contact") + QStringLiteral(" ") + f("bank") +
                        f("city") + f("member_class");
            // Members of the class named in the settings get no balance, and the sum is not
            // queried for them.
            if (f("cclass") != core::GetConfigValue(QStringLiteral("SALEPREMONEYCCLASS"), QString())) {
                const double balance =
                    c.scalar(QStringLiteral("select sum(money_m) tot_money from jx_payother a where "
                                            "a.store_no=:store_no and client_id=:client_id and ctype='M'"),
                             {{QStringLiteral("store_no"), storeNo},
                              {QStringLiteral("client_id"), m.value(0, "id")}})
                        .toDouble();
                // A balance of 0 counts as credit and reads "余款:0.00"; only a negative one changes
                // the caption.
                line += (balance >= 0 ? QStringLiteral("  余款:") : QStringLiteral("  欠款:")) +
                        QString::number(balance, 'f', 2);
            }
        }
        job.If_TopPos += Place(job, page, line) + job.if_LineLen;
        return;
    }
    const PrintTable p = PrintTable::fromQuery(
        c, QStringLiteral("select * from wq_client where store_no=:ps_storeNo and id= :clientID"),
        {{QStringLiteral("ps_storeNo"), storeNo}, {QStringLiteral("clientID"), clientId}});
    auto f = [&](const char* name) { return p.value(0, QString::fromLatin1(name)).toString().trimmed(); };
    job.If_TopPos += 0.3;
    auto put = [&](const QString& text) { job.If_TopPos += Place(job, page, text) + job.if_LineLen; };
    const QString& form = job.Settings.FormatType;
    // The shortest form has just the address. Forms other than this one print phone, contact and
    // address, and "帐务地址单" adds the bank and tax lines.
    if (form == u"简易地址单") {
        put(QStringLiteral("详细地址：") + f("address"));
        return;
    }
    QString phone = QStringLiteral("联系电话：") + f("phone");
    if (!f("fax").isEmpty())
        phone += QStringLiteral("  传真：") + f("fax");
    put(phone + QStringLiteral("  联系人：") + f("contact"));
    put(QStringLiteral("详细地址：") + f("address"));
    if (form == u"帐务地址单") {
        if (!f("bank_name").isEmpty() && f("bank_name") != f("name"))
            put(QStringLiteral("开户名:") + f("bank_name"));
        put(QStringLiteral("开户行:") + f("bank") + QStringLiteral("   帐号:") + f("bank_no"));
        put(QStringLiteral("税  号:") + f("tax_no"));
    }
}

void AddTailLines(PrintJob& job, TFM_PrnPrev& page, bool ticket) {
    const double width = page.QuickRep1.usableWidth();
    // Starts under the memo as measured now, so the memo's text, font and top must be final before
    // the call.
    double top =
        page.QRL_TailMemo->top + page.QuickRep1.itemHeight(*page.QRL_TailMemo, -1, width) + job.if_LineLen;
    // Split keeps empty parts, so "甲||乙" places three labels, the middle one without text.
    for (const QString& part : job.Is_TailAdd.split(QLatin1Char('|'))) {
        const double h =
            page.FMF_AddLabel(top, 0, job.BodyFont(), part,
                              ticket ? QStringLiteral("0") : QStringLiteral("1"), QStringLiteral("1"));
        top += h;
        // Keeps the job's position in step with top; BuildTicket places its mark from it
        // afterwards.
        job.If_TopPos += h;
    }
}

// Paper, orientation and margins come before the layouts, which start from the usable width of the
// page. The running values are reset here because the builders only add to them.
void BuildPrintPage(PrintJob& job, TFM_PrnPrev& page) {
    const PrintSettings& s = job.Settings;
    page.QuickRep1.setRows(&job.Rows);
    if (s.PageType == u"自定义") {
        // A custom size needs both boxes, and an empty one is refused. They are stored before
        // FMP_SetPageType is called; other page types leave the two values alone.
        page.If_PageLen = BoxNumber(s.PageLen, QStringLiteral("页长"));
        page.If_PageWidth = BoxNumber(s.PageWidth, QStringLiteral("页宽"));
    }
    page.FMP_SetPageType(s.PageType);
    page.QuickRep1.setOrientation(s.PrnDirect ? QPageLayout::Landscape : QPageLayout::Portrait);
    job.If_TopPos = 0;
    job.If_LineHeight = 0;
    job.LastHeight = 0;
    job.if_LineLen = BoxNumber(s.LineLen, QStringLiteral("行距"), true);
    // Margins are cut to whole numbers: 12.7 becomes 12, and an empty box means 0.
    page.FMP_SetMargin(int(BoxNumber(s.LeftWidth, QStringLiteral("左边距"), true)),
                       int(BoxNumber(s.HeadLen, QStringLiteral("页头"), true)),
                       int(BoxNumber(s.RightWidth, QStringLiteral("右边距"), true)),
                       int(BoxNumber(s.PageFoot, QStringLiteral("页尾"), true)));
    page.FMP_SetOrderInfo(job.Is_TableName, job.Is_StoreNo, job.Is_OrderNo, job.Is_Ctype, job.Ib_PrnOrder);
    // The address list has only its detail part; it returns before any title, sign line or memo is
    // filled in.
    if (job.Is_PrnType == u"PRN_ENVCLIST") {
        AddAddressDetail(job, page);
        return;
    }
    // The ticket is for orders only; with SaleSmall set, another kind of print still gets the
    // normal page.
    if (job.Ib_PrnOrder && s.SaleSmall)
        BuildTicket(job, page);
    else
        BuildNormalPage(job, page);
}

} // namespace printing
