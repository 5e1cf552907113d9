/*
 * Prepares sheets of book barcode labels, from checking a code to a configured report. ListLabels
 * turns a dataset of books into a table with one row per printed copy, and BuildLabelReport sets
 * up a BandReport whose detail band is one label reading that table's columns by name. The box
 * values of the label window are kept as rows of wq_prn_dict, read and written on the main
 * connection. Layout sizes arrive in inches and are converted to the report's millimetres.
 */
#include "printing/BarcodeLabels.h"

#include "core/BookCodes.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "printing/EanBarcode.h"
#include "printing/PrintFonts.h"

#include <QSqlQuery>
#include <algorithm>

namespace printing {

namespace {

constexpr double kMmPerInch = 25.4;

double Mm(double inches) {
    return inches * kMmPerInch;
}

QFont LabelFont(int points) {
    FontChoice choice;
    // FontChoice takes its size as text; anything below one point is raised to one.
    choice.size = QString::number(std::max(1, points));
    return PrintFont(choice);
}

} // namespace

// Recognises 13-character codes starting with 9787 and derives the formatted ten-digit ISBN from
// them. Other codes return the entry as constructed, without a verdict on their check digit.
BarcodeEntry CheckBookBarcode(const QString& code) {
    BarcodeEntry out;
    const QString c = code.trimmed();
    if (!c.startsWith(QStringLiteral("9787")) || c.size() != 13)
        return out;
    bool wrong = true;
    try {
        wrong = core::IsbnChecksumError(c);
    } catch (const std::invalid_argument&) {
        wrong = true; // letters among the digits: no check digit can be right
    }
    if (wrong) {
        out.result = BarcodeEntry::Result::WrongCheckDigit;
        return out;
    }
    // Drops the 978 prefix and the last digit: 9787000000001 leaves 700000000. The old check digit
    // cannot be reused because ISBN-10 calculates its own by another rule.
    const QString body = c.mid(3, 9);
    out.result = BarcodeEntry::Result::Ok;
    out.Isbn = core::FormatIsbn10(body + core::IsbnCheckDigit(body));
    return out;
}

namespace {

// The stored boxes in the order and with the captions the installation's rows carry.
struct BarConfEntry {
    const char* name;
    const char16_t* caption;
};
// The position counts: SaveBarConfValue writes index + 1 as seq_no for a new row, so reordering
// entries would number new rows differently from stored ones.
constexpr BarConfEntry kBarConf[] = {
    {"ET_BARCODECNT", u"条码个数"}, {"ET_DATABANDCOLUMNS", u"列数"}, {"ET_AREAHEIGHT", u"行数"},
    {"ET_PAGELEFT", u"左边距"},     {"ET_PAGETOP", u"页头"},         {"ET_LINESPACE", u"行间距"},
    {"ET_COLUMNSPACE", u"列间距"},  {"ET_BARHEIGHT", u"条码高度"},   {"ET_BARWIDTH", u"条码线宽"},
    {"ET_FONTSIZE", u"字体大小"},   {"ET_PAGEHEIGHT", u"页长"},      {"ET_PAGEWIDTH", u"页宽"}};

} // namespace

// Built once from kBarConf in the same order, so an index found in this list is also valid in that
// table.
const QStringList& BarConfNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const BarConfEntry& e : kBarConf)
            n << QString::fromLatin1(e.name);
        return n;
    }();
    return names;
}

// Keys are trimmed and in upper case, as in BarConfNames. A box without a stored row is absent
// from the result, so the caller must bring its own default.
QHash<QString, QString> LoadBarConf() {
    QHash<QString, QString> values;
    db::Query q = core::MainDb().exec(
        QStringLiteral("select field_name, item_align from wq_prn_dict where name='PRN_BARCONF'"));
    while (q.next())
        values.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString().trimmed());
    return values;
}

void SaveBarConfValue(const QString& Name, const QString& Value) {
    db::Connection& c = core::MainDb();
    const QString name = Name.toUpper();
    const int index = int(BarConfNames().indexOf(name));
    QVariantMap params{{QStringLiteral("v"), Value}, {QStringLiteral("f"), name}};
    db::Transaction t(c);
    // The update is tried first, and its count of touched rows decides whether the row must be
    // inserted; both run in one transaction.
    if (c.execSql(QStringLiteral("update wq_prn_dict set item_align=:v where name='PRN_BARCONF' and "
                                 "field_name=:f"),
                  params) == 0) {
        // A name outside the table is still stored, with null for number and caption.
        // ET_AREAHEIGHT has index 2 and gets number 3.
        params.insert(QStringLiteral("seq"), index >= 0 ? QVariant(index + 1) : QVariant());
        params.insert(QStringLiteral("caption"),
                      index >= 0 ? QVariant(QString::fromUtf16(kBarConf[index].caption)) : QVariant());
        c.execSql(
            QStringLiteral("insert into wq_prn_dict (name, seq_no, item_name, field_name, item_len, "
                           "item_type, item_align) values ('PRN_BARCONF', :seq, :caption, :f, 0, 'C', :v)"),
            params);
    }
    t.commit();
}

// The field order must match the values in AppendLabels: code, text, name. The isbn column holds
// the text to print, which can also be a remark.
PrintTable NewLabelList() {
    PrintTable list;
    list.addField(QStringLiteral("self_no"));
    list.addField(QStringLiteral("isbn"));
    list.addField(QStringLiteral("name"));
    return list;
}

void AppendLabels(PrintTable& list, const QString& code, const QString& text, const QString& name,
                  int copies) {
    // A count of zero or less adds nothing.
    for (int i = 0; i < copies; ++i)
        list.appendRow({code, text, name}, {code, text, name});
}

// Walks the dataset by moving its current row, and puts the position back at the end. A dataset
// that is not open gives an empty list that still has its fields.
PrintTable ListLabels(db::Dataset& books, bool hyphenate, bool useRemark, QStringList* skipped) {
    PrintTable list = NewLabelList();
    if (!books.isOpen())
        return list;
    // Posts an edit in progress first, so that a copy count just typed is included and the row can
    // be left.
    if (books.state() != db::Dataset::State::Browse)
        books.post();
    const int keep = books.currentRow();
    for (int row = 0; row < books.recordCount(); ++row) {
        books.setCurrentRow(row);
        const QString code = books.asString(QStringLiteral("self_no")).trimmed();
        const int copies = books.value(QStringLiteral("print_time")).toInt();
        if (code.isEmpty() || copies == 0)
            continue;
        // The formatted ISBN is written back into the dataset, so the caller's list changes too.
        // This happens before the barcode is checked, so it also reaches rows that are then
        // skipped.
        if (hyphenate) {
            books.setValue(QStringLiteral("isbn"),
                           core::FormatIsbn10(books.asString(QStringLiteral("isbn"))));
            books.post();
        }
        const QString name = books.asString(QStringLiteral("name"));
        // A code that cannot be encoded as EAN-13 gets no label; if the caller passed a list, it
        // receives an entry of the form "name (code)".
        if (!EncodeEan13(code)) {
            if (skipped)
                *skipped << QStringLiteral("%1 (%2)").arg(name.trimmed(), code);
            continue;
        }
        const QString text = books.asString(useRemark ? QStringLiteral("remark") : QStringLiteral("isbn"));
        AppendLabels(list, code, text, name, copies);
    }
    // The bounds test covers a dataset that had no current row to go back to.
    if (keep >= 0 && keep < books.recordCount())
        books.setCurrentRow(keep);
    return list;
}

// Loads the books of one stock-in order in the shape ListLabels reads. The booked quantity is
// returned as print_time, so each book starts with as many labels as copies came in.
void OpenStockInList(db::Dataset& list, const QString& storeNo, const QString& orderNo) {
    list.close();
    list.setSql(
        QStringLiteral("select b.self_no,b.isbn,b.name,b.publish,a.book_num print_time,b.remark from "
                       "wq_loadmemo a,wq_bookinfo b  where a.store_no=b.store_no and a.book_id=b.id and "
                       "a.store_no=:store_no and a.order_no=:order_no and a.ctype='I' order by a.seq_no"));
    list.setParam(QStringLiteral("store_no"), storeNo);
    list.setParam(QStringLiteral("order_no"), orderNo.trimmed());
    list.open();
}

void BuildLabelReport(BandReport& report, const LabelLayout& l) {
    // The paper as the boxes give it; a sheet wider than high prints across. A size that is a
    // standard sheet (8.268 × 11.693 inch is A4) goes to the printer by that name: a printer
    // given an unnamed size falls back to its default paper, Letter on many machines.
    const bool wide = l.PageWidth > l.PageHeight;
    // The size is always given upright and the orientation turns it: 11.693 inch wide by 8.268
    // high becomes about 210 × 297 mm with Landscape. Giving the wide size as well would turn it
    // twice.
    const QSizeF portrait =
        wide ? QSizeF(Mm(l.PageHeight), Mm(l.PageWidth)) : QSizeF(Mm(l.PageWidth), Mm(l.PageHeight));
    report.setPageSize(
        QPageSize(portrait, QPageSize::Millimeter, QStringLiteral("条码"), QPageSize::FuzzyMatch));
    report.setOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);

    // Empty bands of zero height take no space in prepare, so labels start right at the top
    // margin.
    for (BandKind k : {BandKind::Title, BandKind::ColumnHeader, BandKind::PageFooter, BandKind::Summary}) {
        report.band(k).height = 0;
        report.band(k).items.clear();
    }
    const double band = Mm(l.bandHeight());
    // The label area starts below the blank label rows and the top margin; it holds AreaRows
    // rows of labels, or the rest of the page when the whole page is printed. The right-hand
    // column ends at the paper's edge.
    const double top = l.BlankRows * band + Mm(l.PageTop);
    const double paperHeight = report.paperSizeMm().height();
    // The bottom margin is what limits the rows per page. With 297 mm paper, top 10 and ten rows
    // of 25 it is 36.99; the 0.01 mm slack keeps rounding from pushing the last row to the next
    // page.
    const double bottom = l.WholePage ? 0.0 : std::max(0.0, paperHeight - (top + l.AreaRows * band) - 0.01);
    report.setMargins(Mm(l.PageLeft), top, 0, bottom);
    report.setColumns(std::max(1, l.Columns), Mm(l.ColumnSpace));

    ReportBand& detail = report.band(BandKind::Detail);
    detail.height = band;
    // Clearing first lets the same report be built again without doubling its items.
    detail.items.clear();

    auto barcode = std::make_shared<ReportItem>();
    barcode->kind = ReportItem::Kind::Barcode;
    barcode->name = QStringLiteral("EANBarCode1");
    barcode->field = QStringLiteral("self_no");
    barcode->height = Mm(l.BarHeight);
    barcode->moduleWidth = Mm(l.BarWidth);
    detail.items.push_back(barcode);

    const QFont designFont = LabelFont(8);
    auto dtIsbn = std::make_shared<ReportItem>();
    dtIsbn->kind = ReportItem::Kind::DataField;
    dtIsbn->name = QStringLiteral("DT_Isbn");
    dtIsbn->font = designFont;
    dtIsbn->width = 0; // to the band's right edge
    // Leaves 0.3 mm between the bars and the text below them.
    const double textTop = barcode->height + 0.3;

    // With the name chosen, the field takes the lower half of the label, and the free text and the
    // ISBN or remark line are left out.
    if (l.PrintName) {
        dtIsbn->field = QStringLiteral("name");
        dtIsbn->left = report.itemWidth(*barcode, 0) + Mm(0.1);
        dtIsbn->top = band / 2;
        dtIsbn->height = band / 2;
        detail.items.push_back(dtIsbn);
        return;
    }

    auto text = std::make_shared<ReportItem>();
    text->kind = ReportItem::Kind::Label;
    text->name = QStringLiteral("Text_Isbn");
    text->text = l.TextLabel;
    text->font = designFont;
    text->autoSize = true;
    text->top = textTop;
    detail.items.push_back(text);

    // One column serves both choices because ListLabels has already put the ISBN or the remark
    // into it.
    dtIsbn->field = l.PrintIsbn || l.PrintRemark ? QStringLiteral("isbn") : QString();
    dtIsbn->top = textTop;
    // The field follows the free text, if any.
    dtIsbn->left = l.TextLabel.isEmpty() ? 0 : TextWidthMm(l.TextLabel, designFont, report.dpi()) + 1;
    // A remark starts at the label's left edge whatever the free text, and is the only text set in
    // the chosen font size.
    if (l.PrintRemark) {
        dtIsbn->left = 0;
        dtIsbn->font = LabelFont(l.FontSize);
    }
    // Must come after the font is settled. The field gets the rest of the label but at least one
    // line: a 25 mm label with 15 mm bars leaves 25 - 15.3 = 9.7 mm.
    dtIsbn->height = std::max(TextLineHeightMm(dtIsbn->font, report.dpi()), band - textTop);
    detail.items.push_back(dtIsbn);
}

} // namespace printing
