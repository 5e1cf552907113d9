/*
 * Keeps the built-in tables of import kinds, standard columns and order kinds, stores column
 * templates in wq_prn_dict, and turns loose cell texts (ISBN, discount, date) into the values the
 * imports need. A kind found by its list text carries the code that names its template;
 * LoadTemplate reads that template, writing the standard one first when none is stored. The
 * DataLoadWork constructor then keeps just the items placed on a sheet column, which is the set a
 * run works with. The stored rows are the only state shared between template calls, while the cell
 * conversions keep none of their own.
 */
#include "retail/DataLoadWork.h"

#include "core/BookChanges.h"
#include "core/BookCodes.h"
#include "core/ChineseText.h"
#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/Payments.h"
#include "core/Rights.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/SqlParams.h"
#include "retail/Workbook.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <cmath>
#include <functional>
#include <optional>

#include "db/TypedNumber.h"
#include "retail/DataLoadRows.h"

namespace retail {

using namespace load;

namespace {

// The first string is what FindLoadKind compares, so it has to match the list's text exactly. The
// second must equal the code used in kStandard, since it is also the name of the kind's template
// in wq_prn_dict.
const std::vector<LoadKind> kKinds = {
    {"导入书目", "DATALOADBOOK", "BOOKINFO_INPUT"},
    {"导入客户/供应商", "DATALOADCLIENT", "CLIENT_INPUT"},
    {"导入单据", "DATALOADORDER", ""},
    {"导入盘点数据", "DATALOADLIBUPHIS", "LIBCHECK"},
    {"导入临时订单", "DATALOADCLASS", "RECEIVEORDER_INPUT"},
    {"导入会员预收款", "DATALOADMPREMONEY", "SALEPAYPRE_INPUT"},
    {"导入库存校验数据", "DATALOADLIBUPCHK", "LIBCHECK"},
    {"导入分发校验数据", "DATALOADDISTCHK", "LIBCHECK"},
    {"批量删除书目", "DATALOADDELEBOOK", "BOOKINFO_DELE"},
    {"特殊处理", "", "BOOKINFO_INPUT"},
};

// One field of a kind's standard template. The order of the rows within a code matters:
// StandardTemplate numbers them as they come, and LoadTemplate reads them back by that number.
struct StdRow {
    const char* code;
    const char* caption;
    // The key an update in SaveTemplate finds a stored row by, so it must be unique within its
    // code.
    const char* field;
    // Sheet column, counted from 1. With 0 the field is listed in the template but not read, until
    // someone gives it a column.
    int column;
    // N is rounded to a whole number when read through SheetRow::number, F is kept as it stands.
    const char* type;
};

// The standard templates: the fields each kind knows, on the columns of a plain list.
const StdRow kStandard[] = {
    {"DATALOADBOOK", "ISBN", "isbn", 1, "C"},
    {"DATALOADBOOK", "书名", "name", 2, "C"},
    {"DATALOADBOOK", "定价", "price", 3, "F"},
    {"DATALOADBOOK", "出版社", "publish", 4, "C"},
    {"DATALOADBOOK", "作者", "author", 5, "C"},
    {"DATALOADBOOK", "自编号", "self_no", 0, "C"},
    {"DATALOADBOOK", "自定类别", "self_class", 0, "C"},
    {"DATALOADBOOK", "库存", "lib", 0, "N"},
    {"DATALOADBOOK", "书目编号", "id", 0, "N"},
    {"DATALOADBOOK", "内容简介", "bcontent", 0, "C"},
    {"DATALOADBOOK", "出版日期", "publish_date", 0, "D"},
    {"DATALOADBOOK", "折扣", "discount", 0, "F"},
    {"DATALOADCLIENT", "名称", "name", 1, "C"},
    {"DATALOADCLIENT", "会员号", "member_no", 0, "C"},
    {"DATALOADCLIENT", "联系人", "contact", 2, "C"},
    {"DATALOADCLIENT", "电话", "phone", 3, "C"},
    {"DATALOADCLIENT", "地址", "address", 4, "C"},
    {"DATALOADCLIENT", "折扣", "ibdiscount", 0, "F"},
    {"DATALOADCLIENT", "建档日期", "build_date", 0, "D"},
    {"DATALOADCLIENT", "编号", "id", 0, "N"},
    {"DATALOADMPREMONEY", "会员号", "member_no", 1, "C"},
    {"DATALOADMPREMONEY", "预收款", "premoney", 2, "F"},
    {"DATALOADDELEBOOK", "书目编号", "book_id", 1, "N"},
    {"DATALOADLIBUPHIS", "ISBN", "isbn", 1, "C"},
    {"DATALOADLIBUPHIS", "书名", "name", 2, "C"},
    {"DATALOADLIBUPHIS", "定价", "price", 3, "F"},
    {"DATALOADLIBUPHIS", "盘点数", "lib", 4, "N"},
    {"DATALOADLIBUPHIS", "自编号", "self_no", 0, "C"},
    {"DATALOADLIBUPHIS", "书目编号", "book_id", 0, "N"},
    {"DATALOADLIBUPHIS", "仓号", "lib_no", 0, "N"},
    {"DATALOADLIBUPHIS", "货位", "lib_position", 0, "C"},
    {"DATALOADLIBUPHIS", "库存下限", "lib_low", 0, "N"},
    {"DATALOADLIBUPCHK", "ISBN", "isbn", 1, "C"},
    {"DATALOADLIBUPCHK", "书名", "name", 2, "C"},
    {"DATALOADLIBUPCHK", "定价", "price", 3, "F"},
    {"DATALOADLIBUPCHK", "库存", "lib", 4, "N"},
    {"DATALOADLIBUPCHK", "自编号", "self_no", 0, "C"},
    {"DATALOADLIBUPCHK", "书目编号", "book_id", 0, "N"},
    {"DATALOADLIBUPCHK", "仓号", "lib_no", 0, "N"},
    {"DATALOADCLASS", "班级名称", "class_name", 1, "C"},
    {"DATALOADCLASS", "院系", "department", 2, "C"},
    {"DATALOADCLASS", "书名", "book_name", 3, "C"},
    {"DATALOADCLASS", "ISBN", "isbn", 4, "C"},
    {"DATALOADCLASS", "定价", "price", 5, "F"},
    {"DATALOADCLASS", "作者", "author", 6, "C"},
    {"DATALOADCLASS", "数量", "book_num", 7, "N"},
    {"DATALOADCLASS", "课程名称", "course_name", 0, "C"},
    {"DATALOADORDER", "ISBN", "isbn", 1, "C"},
    {"DATALOADORDER", "数量", "book_num", 2, "N"},
    {"DATALOADORDER", "折扣", "discount", 3, "F"},
    {"DATALOADORDER", "书名", "book_name", 0, "C"},
    {"DATALOADORDER", "自编号", "self_no", 0, "C"},
    {"DATALOADORDER", "定价", "price", 0, "F"},
    {"DATALOADORDER", "出版社", "publish", 0, "C"},
    {"DATALOADORDER", "书目编号", "book_id", 0, "N"},
    {"DATALOADORDER", "货位", "lib_position", 0, "C"},
    {"DATALOADORDER", "备注", "remark", 0, "C"},
    {"DATALOADORDER", "其它信息", "add_mesg", 0, "C"},
    {"DATALOADORDER", "购销方式", "in_mode", 0, "C"},
    {"DATALOADDISTCHK", "单号", "order_no", 1, "C"},
    {"DATALOADDISTCHK", "序号", "seq_no", 2, "N"},
    {"DATALOADDISTCHK", "数量", "book_num", 3, "N"},
    {"DATALOADDISTCHK", "仓号", "lib_no", 4, "N"},
    {"DATALOADDISTCHK", "书目编号", "book_id", 0, "N"},
};

} // namespace

const std::vector<LoadKind>& LoadKinds() {
    return kKinds;
}

// Gives a pointer into the constant table, valid for the program's life and not to be freed; null
// for a text that no kind carries.
const LoadKind* FindLoadKind(const QString& listText) {
    for (const LoadKind& k : kKinds)
        if (listText == QString::fromUtf8(k.listText))
            return &k;
    return nullptr;
}

// Numbers the fields from 1 within their kind: the first DATALOADCLIENT row is the 13th of the
// table but gets seq_no 1, as out is still empty. A name that is no standard code, such as a
// style's, gives an empty list.
std::vector<TemplateItem> StandardTemplate(const QString& kindCode) {
    std::vector<TemplateItem> out;
    for (const StdRow& s : kStandard)
        if (kindCode == QLatin1String(s.code))
            out.push_back({static_cast<int>(out.size()) + 1, QString::fromUtf8(s.caption),
                           QString::fromLatin1(s.field), s.column, QString::fromLatin1(s.type)});
    return out;
}

// Opens no transaction of its own, so the caller must hold one for the rows to be stored together
// or not at all. Returns true when the name was new.
bool SaveTemplate(db::Connection& c, const QString& name, const std::vector<TemplateItem>& items) {
    // Decided once, before the loop: asked again per item, the first insert would make the rest of
    // a new template look like an existing one.
    const bool exists = c.scalar(QStringLiteral("select count(*) from wq_prn_dict where name=:n"),
                                 {{QStringLiteral("n"), name}})
                            .toInt() > 0;
    for (const TemplateItem& t : items) {
        const QVariantMap p{{QStringLiteral("n"), name},
                            {QStringLiteral("s"), t.seq_no},
                            {QStringLiteral("i"), t.item_name},
                            {QStringLiteral("f"), t.field_name},
                            {QStringLiteral("l"), t.item_len},
                            {QStringLiteral("t"), t.item_type},
                            {QStringLiteral("a"), QStringLiteral("居左")}};
        // An existing template takes the order, caption and column from the items; its stored type
        // and alignment stay. item_len holds the sheet column, not a length.
        if (exists)
            c.execSql(QStringLiteral("update wq_prn_dict set seq_no=:s, item_name=:i, item_len=:l "
                                     "where name=:n and field_name=:f"),
                      p);
        else
            c.execSql(QStringLiteral("insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,"
                                     "item_type,item_align) values (:n,:s,:i,:f,:l,:t,:a)"),
                      p);
    }
    return !exists;
}

// The result may be empty: for a name that has neither stored rows nor a standard template, and
// for a standard one not yet stored when the call comes inside a transaction.
std::vector<TemplateItem> LoadTemplate(const QString& name) {
    db::Connection& c = Db();
    const QString read =
        QStringLiteral("select seq_no,item_name,field_name,item_len,item_type from wq_prn_dict "
                       "where name=:n order by seq_no");
    auto readAll = [&] {
        std::vector<TemplateItem> out;
        db::Query q = c.exec(read, {{QStringLiteral("n"), name}});
        while (q.next())
            out.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(),
                           q.value(2).toString().trimmed(), q.value(3).toInt(),
                           q.value(4).toString().trimmed()});
        return out;
    };
    std::vector<TemplateItem> out = readAll();
    const std::vector<TemplateItem> standard = StandardTemplate(name);
    // The standard template is written only outside a transaction, because the commit and rollback
    // below would otherwise end the caller's work as well.
    if (out.empty() && !standard.empty() && !c.inTransaction()) {
        c.startTransaction();
        try {
            SaveTemplate(c, name, standard);
            c.commit();
        } catch (...) {
            // Undo the rows already written before passing the error on; a half-stored template
            // would not be empty, so the next call would take it as complete.
            c.rollback();
            throw;
        }
        // Read again rather than returning the standard list, so the first call gives the same
        // trimmed, ordered rows as later ones.
        out = readAll();
    }
    return out;
}

// A style is stored under the kind's code followed by its own name: DATALOADBOOKabc is listed as
// abc. The bare code is the kind's own template and is left out.
QStringList StyleNamesOf(const QString& kindCode) {
    QStringList out;
    db::Query q =
        Db().exec(QStringLiteral("select distinct name from wq_prn_dict where name starting with :c "
                                 "and name<>:c order by name"),
                  {{QStringLiteral("c"), kindCode}});
    while (q.next())
        out << q.value(0).toString().trimmed().mid(kindCode.size());
    return out;
}

// Items with no column are dropped here, so a later lookup finds such a field missing, just as if
// the template had never named it.
DataLoadWork::DataLoadWork(Workbook& book, std::vector<TemplateItem> items, LoadOptions options)
    : book_(book), o_(std::move(options)) {
    for (TemplateItem& t : items)
        if (t.item_len > 0)
            items_.push_back(std::move(t));
}

// Takes only bare ISBNs of the 7 group, 10 characters or 13 with 9787; one written with hyphens
// has another length and gives an empty name. byCode may be null, and then each call asks the
// database.
QString DataLoadWork::GetPublisherByIsbn(const QString& isbn, QHash<QString, QString>* byCode) {
    if (!((isbn.size() == 10 && isbn.startsWith(u'7')) || (isbn.size() == 13 && isbn.startsWith(u"9787"))))
        return {};
    const QString code = core::GetIsbnPublisherCode(isbn);
    if (code == u"-1")
        return {};
    // Tested with contains, not by the name being empty, so a code that gave an empty name is not
    // queried again for each row of that publisher.
    if (byCode && byCode->contains(code))
        return byCode->value(code);
    const QString name = Db().scalar(QStringLiteral("select first 1 name from wq_publish where pub_no=:p"),
                                     {{QStringLiteral("p"), code}})
                             .toString()
                             .trimmed();
    if (byCode)
        byCode->insert(code, name);
    return name;
}

// Brings the ways of writing a discount to a factor: 0.85 stays, 8.5 is divided by 10, and 85 or
// 85% by 100, each giving 0.85. Blank text means no discount, 1.0. ok must not be null, and the
// caller has to look at it, since the 0 returned on refusal is no discount.
double DataLoadWork::NormalizeDiscount(const QString& text, bool* ok) {
    QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return 1.0;
    if (t.endsWith(u'%'))
        t.chop(1);
    // Read as every number cell is: "nan", "inf" and a figure of more than 10 digits are no discount,
    // nor is a negative one ("-20" for "20 off" would turn the line's money negative).
    const db::NumberRange discounts{0.0, load::MoneyRange().high, false};
    if (!db::TypedNumberProblem(t, QString(), discounts).isEmpty()) {
        *ok = false;
        return 0;
    }
    const double x = t.toDouble();
    // The larger bound goes first; with the tests swapped, 85 would be divided by 10 and give 8.5.
    // Exactly 10 falls to the next test and gives 1.0, and 1 stays 1.
    if (x > 10)
        return x / 100;
    if (x > 1)
        return x / 10;
    return x;
}

// Completes a partial date by its length alone; it does not check that the text is a date. A date
// cell, a text ending in /1 and other lengths keep their text and get only the time.
QString DataLoadWork::DateFieldText(const QString& text, bool isDateCell) {
    QString t = text;
    if (!isDateCell && !t.endsWith(QStringLiteral("/1"))) {
        // A year alone becomes the first of March: 2023 gives 2023/03/01. Five characters are a
        // year with one trailing character, which is cut off first.
        if (t.size() == 4)
            t += QStringLiteral("/03/01");
        else if (t.size() == 5)
            t = t.left(4) + QStringLiteral("/03/01");
        else if (t.size() == 6 || t.size() == 7)
            t = t.replace(u'.', u'/') + QStringLiteral("/01");
        else if (t.size() == 8)
            t = t.left(7) + QStringLiteral("01");
    }
    return t + QStringLiteral(" 12:00:00");
}

// Built on the first call and kept, so references into the list stay valid. The first letter
// differs in each row, but the second letter and the right do not: both kinds of return share
// BOOKBACK_INPUT, so neither can identify a kind.
const std::vector<OrderImportKind>& OrderImportKinds() {
    static const std::vector<OrderImportKind> kinds = {
        {"进货单", "I", "P", "BOOKIN_INPUT"},       {"进货退货单", "B", "P", "BOOKBACK_INPUT"},
        {"报订单", "X", "P", "MADEORDER_INPUT"},    {"批销单", "S", "C", "BOOKOUT_INPUT"},
        {"批销退货单", "C", "C", "BOOKBACK_INPUT"}, {"收订单", "Y", "C", "RECEIVEORDER_INPUT"},
        {"分发单", "D", "C", "BOOKDIST_INPUT"},     {"转仓单", "L", "P", "TRANSFERSTORE_INPUT"},
    };
    return kinds;
}

} // namespace retail
