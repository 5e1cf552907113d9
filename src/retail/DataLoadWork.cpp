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

namespace retail {

namespace {

// A cell the kind cannot take: the run stops at its row.
struct BadCell {
    QString text;
};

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

struct StdRow {
    const char* code;
    const char* caption;
    const char* field;
    int column;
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

db::Connection& Db() {
    return core::MainDb();
}

// The columns of a table, lower case.
QSet<QString> TableColumns(const QString& table) {
    QSet<QString> out;
    db::Query q = Db().exec(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                           "where rdb$relation_name=:t"),
                            {{QStringLiteral("t"), table.toUpper()}});
    while (q.next())
        out << q.value(0).toString().trimmed().toLower();
    return out;
}

// The statement with its values written in, for the clerk to read when it failed.
QString ReadableStatement(QString sql, const QVariantMap& params) {
    QStringList keys = params.keys();
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& k : keys) {
        const QVariant& v = params.value(k);
        QString text;
        if (v.isNull())
            text = QStringLiteral("null");
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                 v.typeId() == QMetaType::LongLong)
            text = v.toString();
        else if (v.typeId() == QMetaType::QDateTime)
            text = db::QuoteLiteral(v.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
        else
            text = db::QuoteLiteral(v.toString());
        sql.replace(QLatin1Char(':') + k, text);
    }
    return sql;
}

QDateTime ParseDateTime(const QString& text) {
    static const char* formats[] = {"yyyy/M/d h:mm:ss", "yyyy-M-d h:mm:ss", "yyyy/M/d", "yyyy-M-d",
                                    "yyyy.M.d"};
    for (const char* f : formats) {
        const QDateTime d = QDateTime::fromString(text.trimmed(), QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QString BadCellText(int row, const TemplateItem& item, const QString& text, const QString& why) {
    return QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行") + item.item_name +
           QStringLiteral("(") + item.field_name + QStringLiteral(")的内容\"") + text + QStringLiteral("\"") +
           why;
}

// One sheet row as the template's columns see it, with the checks every kind makes of a cell. A
// cell the kind cannot take throws BadCell naming the row, the column and the cell.
class SheetRow {
public:
    SheetRow(const Workbook& book, int row) : book_(book), row_(row) {}

    int index() const { return row_; } // 0-based
    const WorkbookCell& cell(const TemplateItem& t) const { return book_.Cell(t.item_len - 1); }
    // The trimmed text as read, whatever the cell's format.
    QString raw(const TemplateItem& t) const { return cell(t).text.trimmed(); }
    // The trimmed text; empty for a column the template lacks. A number in a format that cannot be
    // shown faithfully is refused rather than taken in another form.
    QString text(const TemplateItem* t) const {
        if (!t)
            return {};
        const WorkbookCell& c = cell(*t);
        if (!c.unsupportedFormat.isEmpty())
            refuse(*t, c.text,
                   QStringLiteral("的单元格格式(") + c.unsupportedFormat + QStringLiteral(")不能导入"));
        return c.text.trimmed();
    }
    // A whole number; an empty cell (or a column the template lacks) is 0.
    int integer(const TemplateItem* t) const {
        const QString s = text(t);
        return s.isEmpty() ? 0 : integerOf(*t, s);
    }
    int integerOf(const TemplateItem& t, const QString& s) const {
        bool ok = false;
        const int v = s.toInt(&ok);
        if (!ok)
            refuse(t, s, QStringLiteral("不是整数"));
        return v;
    }
    // A number field of the template: F as it stands, N rounded to a whole number; an empty cell
    // gives whenEmpty. value receives the number for the kind's own use.
    QVariant number(const TemplateItem& t, const QString& s, double whenEmpty,
                    double* value = nullptr) const {
        bool ok = true;
        const double d = s.isEmpty() ? whenEmpty : s.toDouble(&ok);
        if (!ok)
            refuse(t, s, QStringLiteral("不是数字"));
        if (value)
            *value = d;
        return t.item_type == u"N" ? QVariant(qint64(std::llround(d))) : QVariant(d);
    }
    void checkWarehouse(const QSet<int>& warehouses, int libNo) const {
        if (!warehouses.contains(libNo))
            throw BadCell{QStringLiteral("第") + QString::number(row_ + 1) + QStringLiteral("行的仓号") +
                          QString::number(libNo) + QStringLiteral("不是本店的仓库")};
    }
    [[noreturn]] void refuse(const TemplateItem& t, const QString& text, const QString& why) const {
        throw BadCell{BadCellText(row_, t, text, why)};
    }

private:
    const Workbook& book_;
    int row_;
};

// How a run writes the rows it reads.
enum class Writing {
    // Batches of up to kBatch rows per transaction, a savepoint per row: a failing row is undone
    // alone, the rows before it stay, and the run stops there with the row to start again at.
    RowByRow,
    // One transaction: a failing row undoes the whole range.
    WholeRange,
    // Nothing is written while the rows are read (the kind writes afterwards, all at once).
    ReadOnly,
};

// The row loop of the imports: reads each row of first..last, hands it to the kind, counts the
// rows the kind wrote (perRow returns true) and keeps the transaction the way of writing asks for.
// A failing row stops the run with its message in the result.
class RowRunner {
public:
    static constexpr int kBatch = 1000;

    // nothingWritten: the whole-range and read-only kinds' words for "nothing of the run stays".
    RowRunner(Workbook& book, LoadResult& result, Writing writing, QString nothingWritten = {})
        : book_(book), r_(result), writing_(writing), nothingWritten_(std::move(nothingWritten)) {}

    void Run(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        switch (writing_) {
        case Writing::RowByRow:
            RunRowByRow(first, last, perRow);
            break;
        case Writing::WholeRange:
            RunWholeRange(first, last, perRow);
            break;
        case Writing::ReadOnly:
            try {
                for (int row = first; row <= last; ++row)
                    Read(row, perRow);
            } catch (const BadCell& e) {
                StopAll(e.text + QStringLiteral("，") + nothingWritten_);
            }
            break;
        }
    }

    QString statement; // the statement of the row being written, readable
    QString failText;  // the message of a failing statement, when the kind words it itself

private:
    void Read(int row, const std::function<bool(const SheetRow&)>& perRow) {
        book_.Row(row);
        if (perRow(SheetRow(book_, row)))
            ++r_.Written;
    }

    void RunRowByRow(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        db::Connection& c = Db();
        int inBatch = 0;
        c.startTransaction();
        try {
            for (int row = first; row <= last; ++row) {
                c.execSql(QStringLiteral("savepoint import_row"));
                statement.clear();
                failText.clear();
                try {
                    Read(row, perRow);
                } catch (const BadCell& e) {
                    StopAt(c, row, e.text);
                    return;
                } catch (const db::DbError& e) {
                    StopAt(c, row,
                           (failText.isEmpty()
                                ? QStringLiteral("出错:行数:") + QString::number(row + 1) +
                                      QStringLiteral(" :") + (statement.isEmpty() ? e.sql() : statement)
                                : failText) +
                               QStringLiteral("\n") + e.text());
                    r_.Statement = statement.isEmpty() ? e.sql() : statement;
                    return;
                }
                if (++inBatch == kBatch) {
                    c.commit();
                    c.startTransaction();
                    inBatch = 0;
                }
            }
            c.commit();
        } catch (...) {
            if (c.inTransaction())
                c.rollback();
            throw;
        }
    }

    void RunWholeRange(int first, int last, const std::function<bool(const SheetRow&)>& perRow) {
        db::Connection& c = Db();
        int row = first;
        c.startTransaction();
        try {
            for (; row <= last; ++row)
                Read(row, perRow);
            c.commit();
        } catch (const BadCell& e) {
            c.rollback();
            StopAll(e.text + QStringLiteral("，") + nothingWritten_);
        } catch (const db::DbError& e) {
            c.rollback();
            StopAll(QStringLiteral("第") + QString::number(row + 1) + QStringLiteral("行导入出错，") +
                    nothingWritten_ + QStringLiteral(":") + e.text());
        } catch (...) {
            c.rollback();
            throw;
        }
    }

    // The failing row alone is undone; the rows before it stay and it is where a new run starts.
    void StopAt(db::Connection& c, int row, const QString& text) {
        c.execSql(QStringLiteral("rollback to savepoint import_row"));
        c.commit();
        r_.Stopped = true;
        r_.FailedRow = row + 1;
        r_.Message = text;
    }
    // Nothing of the run stays, so no restart row is set: the whole range is imported again.
    void StopAll(const QString& text) {
        r_.Stopped = true;
        r_.Written = 0;
        r_.Message = text;
    }

    Workbook& book_;
    LoadResult& r_;
    Writing writing_;
    QString nothingWritten_;
};

// The template's columns of the fields named, in that order; null where the template has none.
std::vector<const TemplateItem*> ColumnsOf(const std::vector<TemplateItem>& items,
                                           std::initializer_list<const char*> fields) {
    std::vector<const TemplateItem*> out(fields.size(), nullptr);
    for (const TemplateItem& t : items) {
        int k = 0;
        for (const char* f : fields) {
            if (t.field_name == QLatin1String(f))
                out[k] = &t;
            ++k;
        }
    }
    return out;
}

// The refusal of a template field the kind cannot write.
QString FieldRefused(const TemplateItem& t, const QString& what) {
    return QStringLiteral("模板中的字段") + t.field_name + QStringLiteral("(") + t.item_name +
           QStringLiteral(")不能导入") + what;
}

// The insert of the columns, their values bound as :v0, :v1, ... in that order, then the fixed
// columns with their SQL values.
QString InsertSql(const QString& table, QStringList columns,
                  std::initializer_list<std::pair<const char*, const char*>> fixed = {}) {
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values << QStringLiteral(":v%1").arg(i);
    for (const auto& [column, value] : fixed) {
        columns << QLatin1String(column);
        values << QLatin1String(value);
    }
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(u',') +
           QStringLiteral(") values (") + values.join(u',') + QStringLiteral(")");
}

// A search box ticked for a column the template lacks, in the order name, ISBN, own number;
// empty when every ticked box has its column.
QString MissingSearchColumn(const LoadOptions& o, const TemplateItem* name, const TemplateItem* isbn,
                            const TemplateItem* selfNo) {
    const std::pair<bool, const TemplateItem*> boxes[] = {
        {o.BookName, name}, {o.IsbnName, isbn}, {o.SelfNoName, selfNo}};
    const char* words[] = {"书名", "ISBN", "自编号"};
    for (int i = 0; i < 3; ++i)
        if (boxes[i].first && !boxes[i].second) {
            const QString x = QString::fromUtf8(words[i]);
            return QStringLiteral("选上了：检索") + x + QStringLiteral("，") + x +
                   QStringLiteral("列数不能为0");
        }
    return {};
}

QSet<int> StoreWarehouses(const QString& store) {
    QSet<int> out;
    db::Query q = Db().exec(QStringLiteral("select id from wq_lib_info where store_no=:s"),
                            {{QStringLiteral("s"), store}});
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// The rows listed during a row-by-row run stand only up to a failed row: its own part was undone.
void KeepListedBeforeFailure(std::vector<UnmatchedRow>& listed, const LoadResult& r,
                             std::vector<UnmatchedRow>& unmatched) {
    for (UnmatchedRow& u : listed)
        if (!r.Stopped || u.row + 1 < r.FailedRow)
            unmatched.push_back(std::move(u));
}

// The ids of the rows a run inserts: the sheet's own, the counter raised past the highest once the
// run is over, or a range reserved before the first row.
class NewIds {
public:
    NewIds(const QString& counter, bool fromSheet, int rows)
        : counter_(counter), fromSheet_(fromSheet),
          next_(fromSheet ? 0 : core::NewMaxIdBlock(counter, rows)) {}
    int id(int sheetId) const { return fromSheet_ ? sheetId : next_; }
    // A row took the id (a sheet id also when it named a row already there).
    void taken(int id) {
        if (fromSheet_)
            highest_ = std::max(highest_, id);
        else
            ++next_;
    }
    void finish() const {
        if (highest_ > 0)
            core::RaiseMaxIdTo(counter_, highest_);
    }

private:
    QString counter_;
    bool fromSheet_;
    int next_;
    int highest_ = 0;
};

LoadResult Refused(const QString& text, LoadResult r = {}) {
    r.Stopped = true;
    r.Message = text;
    return r;
}

} // namespace

const std::vector<LoadKind>& LoadKinds() {
    return kKinds;
}

const LoadKind* FindLoadKind(const QString& listText) {
    for (const LoadKind& k : kKinds)
        if (listText == QString::fromUtf8(k.listText))
            return &k;
    return nullptr;
}

std::vector<TemplateItem> StandardTemplate(const QString& kindCode) {
    std::vector<TemplateItem> out;
    for (const StdRow& s : kStandard)
        if (kindCode == QLatin1String(s.code))
            out.push_back({static_cast<int>(out.size()) + 1, QString::fromUtf8(s.caption),
                           QString::fromLatin1(s.field), s.column, QString::fromLatin1(s.type)});
    return out;
}

bool SaveTemplate(db::Connection& c, const QString& name, const std::vector<TemplateItem>& items) {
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
    if (out.empty() && !standard.empty() && !c.inTransaction()) {
        c.startTransaction();
        try {
            SaveTemplate(c, name, standard);
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }
        out = readAll();
    }
    return out;
}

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

DataLoadWork::DataLoadWork(Workbook& book, std::vector<TemplateItem> items, LoadOptions options)
    : book_(book), o_(std::move(options)) {
    for (TemplateItem& t : items)
        if (t.item_len > 0)
            items_.push_back(std::move(t));
}

QString DataLoadWork::GetPublisherByIsbn(const QString& isbn) {
    if (!((isbn.size() == 10 && isbn.startsWith(u'7')) || (isbn.size() == 13 && isbn.startsWith(u"9787"))))
        return {};
    const QString code = core::GetIsbnPublisherCode(isbn);
    if (code == u"-1")
        return {};
    return Db()
        .scalar(QStringLiteral("select first 1 name from wq_publish where pub_no=:p"),
                {{QStringLiteral("p"), code}})
        .toString()
        .trimmed();
}

double DataLoadWork::NormalizeDiscount(const QString& text, bool* ok) {
    QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return 1.0;
    if (t.endsWith(u'%'))
        t.chop(1);
    const double x = t.toDouble(ok);
    if (!*ok)
        return 0;
    if (x > 10)
        return x / 100;
    if (x > 1)
        return x / 10;
    return x;
}

QString DataLoadWork::DateFieldText(const QString& text, bool isDateCell) {
    QString t = text;
    if (!isDateCell && !t.endsWith(QStringLiteral("/1"))) {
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

namespace {

// What the file-format rules make of a row's ISBN cell: the value stored, the row's ISBN for the
// search and the derived own number.
struct IsbnRuleResult {
    QString value;
    QString rowIsbn;
    QString selfNo;
};

QString Check(const QString& body) {
    return core::IsbnCheckDigit(body);
}

int ShortNumber(const QString& s) {
    bool ok = false;
    const int n = s.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("short code is not a number");
    return n;
}

IsbnRuleResult ApplyFileFormat(const QString& format, const QString& cell, QString rowIsbn, QString selfNo,
                               const QString& pubNo, bool noneLastChar) {
    IsbnRuleResult r{cell, rowIsbn, selfNo};
    const QString P = pubNo.trimmed();
    auto rebuild = [&](const QString& part) {
        const QString body = QStringLiteral("7") + P + part;
        r.value = body + Check(body);
        r.rowIsbn = r.value;
    };
    if (format == u"标准") {
        r.value = cell.toUpper();
    } else if (format == u"高等教育") {
        QString s = rowIsbn.replace(QStringLiteral("　"), QStringLiteral(" "));
        if (!s.isEmpty() && s.size() <= 3)
            s = QStringLiteral("%1").arg(ShortNumber(s), 4, 10, QLatin1Char('0'));
        const bool digit = !s.isEmpty() && s.at(0).isDigit();
        if (noneLastChar) {
            if (s.size() < 6 && digit) {
                r.selfNo = s;
                const QString body = (s.size() == 5 ? QStringLiteral("7040") : QStringLiteral("70400")) + s;
                r.rowIsbn = body + Check(body);
            } else {
                r.selfNo = s.remove(u'-');
                r.rowIsbn = r.selfNo;
            }
        } else if (s.size() < 8 && digit) {
            r.selfNo = s.left(5);
            r.rowIsbn = QStringLiteral("7040") + s.left(5) + s.right(1);
        } else {
            r.selfNo = s;
            r.rowIsbn = s;
        }
    } else if (format == u"电子工业") {
        QString s = rowIsbn;
        if (s.size() == 5)
            s = s.mid(1, 4);
        else if (s.size() == 7)
            s = s.mid(2, 4);
        ShortNumber(s);
        rebuild(s);
    } else if (format == u"清华大学") {
        QString s = rowIsbn;
        if (s.size() == 4 || s.size() == 6)
            s = QStringLiteral("0") + s;
        else if (s.size() == 7)
            s = s.left(5);
        ShortNumber(s);
        rebuild(s);
    } else if (format == u"人民邮电") {
        r.value = cell;
        r.value.remove(u'-');
    } else if (format == u"水利水电") {
        if (rowIsbn.size() == 11) {
            r.value = QStringLiteral("7") + rowIsbn;
            r.rowIsbn = r.value;
        } else {
            const QString s = rowIsbn.size() > 3 ? rowIsbn.mid(2, rowIsbn.size() - 3) : QString();
            ShortNumber(s);
            rebuild(s);
        }
    } else if (format == u"图书馆") {
        QString v = cell;
        const int slash = v.indexOf(u'/');
        if (slash >= 0)
            v.truncate(slash);
        r.value = v.remove(u'-');
        r.rowIsbn = r.value.toUpper();
    } else if (format == u"标准书号") {
        QString v = cell;
        v.remove(u'-');
        if (v.startsWith(u"9787") && v.size() > 13)
            v.truncate(13);
        else if (v.startsWith(u'7') && v.size() > 10)
            v.truncate(10);
        r.value = v;
        r.rowIsbn = v.toUpper();
    } else if (format == u"其它") {
        QString s = rowIsbn;
        if (P.size() + s.size() == 7)
            s = QStringLiteral("0") + s;
        else if (P.size() + s.size() == 6)
            s = QStringLiteral("00") + s;
        ShortNumber(s);
        rebuild(s);
    }
    return r;
}

} // namespace

LoadResult DataLoadWork::LoadBooks(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    Q_UNUSED(unmatched);
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    if (o_.LoadCheck) {
        const QVariant top = c.scalar(QStringLiteral("select max(id) from wq_bookinfo where store_no=:s"),
                                      {{QStringLiteral("s"), store}});
        if (!top.isNull())
            core::RaiseMaxIdTo(QStringLiteral("BOOKINFO"), top.toInt());
    }
    const QString op = o_.AddLib ? QStringLiteral("+") : QString();
    enum { Name, Isbn, SelfNo, Price, Publish, SelfClass, Id, Lib, Bcontent, FstPrice };
    const std::vector<const TemplateItem*> col =
        ColumnsOf(items_, {"name", "isbn", "self_no", "price", "publish", "self_class", "id", "lib",
                           "bcontent", "fst_price"});
    if (!col[Name])
        return Refused(QStringLiteral("书名的列数不能为0"));
    if (o_.QueryBookLib) {
        if (!o_.IsbnName && !o_.BookName && !o_.SelfNoName)
            return Refused(QStringLiteral("检索书名/ISBN/自编号必须选一项"));
        const QString missing = MissingSearchColumn(o_, col[Name], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return Refused(missing);
    }
    // Every other field must be a column of the catalogue that this import does not fill itself.
    const QSet<QString> columns = TableColumns(QStringLiteral("wq_bookinfo"));
    static const QSet<QString> ownColumns{"name_jp", "busi_class", "store_no", "ctype", "book_class"};
    std::vector<const TemplateItem*> written;
    for (const TemplateItem& t : items_) {
        if (t.field_name == u"id" || t.field_name == u"lib" || t.field_name == u"bcontent")
            continue;
        if (!columns.contains(t.field_name) || ownColumns.contains(t.field_name))
            return Refused(FieldRefused(t, QStringLiteral("书目")));
        written.push_back(&t);
    }
    if (col[Lib] && o_.AllLib) {
        c.execSql(QStringLiteral("update wq_libup set lib=0 where store_no=:s and lib_no=:l"),
                  {{QStringLiteral("s"), store}, {QStringLiteral("l"), o_.LibNo}});
        r.StockZeroed = true;
    }

    // The insert, its column list fixed by the template (checked names only).
    QStringList insertCols{QStringLiteral("id")};
    for (const TemplateItem* t : written)
        insertCols << t->field_name;
    const bool defPrice = !col[Price], defPublish = !col[Publish];
    const bool defSelfClass = !col[SelfClass] && !o_.SdFind.trimmed().isEmpty();
    const bool defSelfNo = !col[SelfNo] && o_.AutoCreSelfNo;
    const bool defBookClass = !o_.BookClass.trimmed().isEmpty();
    if (defPrice)
        insertCols << QStringLiteral("price");
    if (defPublish)
        insertCols << QStringLiteral("publish");
    if (defSelfClass)
        insertCols << QStringLiteral("self_class");
    if (defSelfNo)
        insertCols << QStringLiteral("self_no");
    if (defBookClass)
        insertCols << QStringLiteral("book_class");
    insertCols << QStringLiteral("name_jp") << QStringLiteral("busi_class") << QStringLiteral("store_no")
               << QStringLiteral("ctype");
    if (!col[FstPrice])
        insertCols << QStringLiteral("fst_price");
    const QString insertSql = InsertSql(QStringLiteral("wq_bookinfo"), insertCols);

    // Ids: from the sheet, or a range reserved before the first row.
    NewIds ids(QStringLiteral("BOOKINFO"), col[Id] != nullptr, last - first + 1);

    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        int id = 0;
        if (col[Id]) {
            id = sheet.integer(col[Id]);
            if (id <= 0)
                sheet.refuse(*col[Id], text(col[Id]), QStringLiteral("不是书目编号"));
        }
        QString rowIsbn = text(col[Isbn]).toUpper().remove(u'-');
        QString selfNo = text(col[SelfNo]);
        const QString priceText = text(col[Price]);
        QString bookName;
        QVariantMap p;
        for (size_t i = 0; i < written.size(); ++i) {
            const TemplateItem& t = *written[i];
            QString v = text(&t);
            QVariant bound;
            if (t.field_name == u"discount" || t.field_name == u"in_discount" ||
                t.field_name == u"sale_discount") {
                bool ok = false;
                const double d = NormalizeDiscount(v, &ok);
                if (!ok)
                    sheet.refuse(t, v, QStringLiteral("不是折扣"));
                bound = d;
            } else if (t.item_type == u"D") {
                if (v.isEmpty()) {
                    bound = QVariant(QMetaType(QMetaType::QDateTime));
                } else {
                    const QDateTime d = ParseDateTime(DateFieldText(v, sheet.cell(t).date.has_value()));
                    if (!d.isValid())
                        sheet.refuse(t, v, QStringLiteral("不是日期"));
                    bound = d;
                }
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                bound = sheet.number(t, v, 0.0);
            } else {
                if (t.field_name == u"author" || t.field_name == u"name")
                    v.remove(u'\'');
                if (t.field_name == u"name")
                    bookName = v;
                if (t.field_name == u"publish" && col[Isbn] && o_.IsbnQryPublish) {
                    const QString found = GetPublisherByIsbn(rowIsbn);
                    if (!found.isEmpty())
                        v = found;
                }
                if (t.field_name == u"isbn" && !v.isEmpty()) {
                    try {
                        const IsbnRuleResult ir =
                            ApplyFileFormat(o_.FileFormat, v, rowIsbn, selfNo, o_.PubNo, o_.NoneLastChar);
                        v = ir.value;
                        rowIsbn = ir.rowIsbn;
                        selfNo = ir.selfNo;
                    } catch (const std::exception&) {
                        throw BadCell{QStringLiteral("生成ISBN出错:行数:") + QString::number(row + 1) +
                                      QStringLiteral(" :") + rowIsbn + QStringLiteral(":") + bookName +
                                      QStringLiteral(":") + priceText};
                    }
                }
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(i + 1), bound);
        }
        if (rowIsbn.isEmpty() && o_.NoIsbn)
            return false;
        const QVariantMap storeKey{{QStringLiteral("s"), store}, {QStringLiteral("id"), id}};
        if (col[Id] &&
            c.scalar(QStringLiteral("select count(*) from wq_bookinfo where store_no=:s and id=:id"),
                     storeKey)
                    .toInt() > 0) {
            QVariantMap u = storeKey;
            u.insert(QStringLiteral("isbn"), rowIsbn);
            u.insert(QStringLiteral("name"), bookName);
            u.insert(QStringLiteral("jp"), core::GetPinyinInitials(bookName));
            u.insert(QStringLiteral("price"),
                     priceText.isEmpty() ? QVariant() : QVariant(priceText.toDouble()));
            c.execSql(QStringLiteral("update wq_bookinfo set isbn=:isbn, name=:name, name_jp=:jp, "
                                     "price=coalesce(:price, price), "
                                     "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                     "where store_no=:s and id=:id"),
                      u);
            ids.taken(id);
            return false;
        }
        // The defaults, in the order of the column list.
        int n = static_cast<int>(written.size()) + 1;
        auto put = [&](const QVariant& v) { p.insert(QStringLiteral("v%1").arg(n++), v); };
        QString derivedSelfNo;
        if (rowIsbn.size() == 10)
            derivedSelfNo = rowIsbn.mid(4, 5);
        else if (rowIsbn.size() == 13)
            derivedSelfNo = rowIsbn.mid(7, 5);
        if (defPrice)
            put(0.0);
        if (defPublish)
            put(!o_.PublishFind.trimmed().isEmpty()
                    ? o_.PublishFind.trimmed()
                    : (rowIsbn.isEmpty() ? QString() : GetPublisherByIsbn(rowIsbn)));
        if (defSelfClass)
            put(o_.SdFind.trimmed());
        if (defSelfNo) {
            put(derivedSelfNo);
            selfNo = derivedSelfNo;
        }
        if (defBookClass)
            put(o_.BookClass.trimmed());
        put(core::GetPinyinInitials(bookName));
        put(o_.BusiClass.trimmed());
        put(store);
        put(QStringLiteral("1"));
        if (!col[FstPrice])
            put(1.0);
        const int qty = sheet.integer(col[Lib]);
        if (o_.QueryBookLib) {
            QString where = QStringLiteral("select first 1 id from wq_bookinfo where store_no=:s");
            QVariantMap q{{QStringLiteral("s"), store}};
            if (o_.BookName) {
                where += QStringLiteral(" and name=:name");
                q.insert(QStringLiteral("name"), bookName);
            }
            if (o_.IsbnName) {
                if (rowIsbn.isEmpty()) {
                    where += QStringLiteral(" and (isbn='' or isbn is null)");
                } else {
                    where += QStringLiteral(" and isbn=:isbn");
                    q.insert(QStringLiteral("isbn"), rowIsbn);
                }
            }
            if (o_.SelfNoName) {
                where += QStringLiteral(" and self_no=:self");
                q.insert(QStringLiteral("self"), selfNo);
            }
            if (col[Price] && !priceText.isEmpty()) {
                bool ok = false;
                const double price = priceText.toDouble(&ok);
                if (!ok)
                    sheet.refuse(*col[Price], priceText, QStringLiteral("不是数字"));
                where += QStringLiteral(" and price=:price");
                q.insert(QStringLiteral("price"), price);
            }
            runner.statement = ReadableStatement(where, q);
            db::Query hit = c.lookup(where, q);
            if (hit.next()) {
                const int bookId = hit.value(0).toInt();
                hit.finish();
                if (o_.FileFormat == u"特殊处理")
                    c.execSql(
                        QStringLiteral("update wq_bookinfo set self_class=:c, "
                                       "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                       "where store_no=:s and id=:id"),
                        {{QStringLiteral("c"), o_.SdFind},
                         {QStringLiteral("s"), store},
                         {QStringLiteral("id"), bookId}});
                if (!col[Lib])
                    return false;
                core::UpdateLibOn(c, store, bookId, o_.LibNo, qty, op, QString());
                ++r.LibUpdated;
                return false;
            }
        }
        const int newId = ids.id(id);
        p.insert(QStringLiteral("v0"), newId);
        runner.statement = ReadableStatement(insertSql, p);
        c.execSql(insertSql, p);
        core::UpdateLibOn(c, store, newId, o_.LibNo, qty, op, QString());
        if (col[Bcontent]) {
            QString content = text(col[Bcontent]);
            content.remove(u'\'');
            if (!content.isEmpty())
                c.execSql(QStringLiteral("insert into wq_bookimg (store_no,book_id,btype,bcontent) "
                                         "values (:s,:id,'2',:b)"),
                          {{QStringLiteral("s"), store},
                           {QStringLiteral("id"), newId},
                           {QStringLiteral("b"), content.toUtf8()}});
        }
        ids.taken(newId);
        return true;
    });
    ids.finish();
    return r;
}

LoadResult DataLoadWork::DeleteBooks(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    const TemplateItem* idCol = ColumnsOf(items_, {"book_id"})[0];
    if (!idCol)
        return Refused(QStringLiteral("书目编号的列数不能为0"));
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const int stores = core::G().Gi_StoreCnt;
    for (int row = first; row <= last; ++row) {
        book_.Row(row);
        const QString text = book_.Cell(idCol->item_len - 1).text.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const int id = text.toInt(&ok);
        if (!ok) {
            r.Stopped = true;
            r.FailedRow = row + 1;
            r.Message = BadCellText(row, *idCol, text, QStringLiteral("不是书目编号"));
            return r;
        }
        const QVariantMap key{{QStringLiteral("s"), store}, {QStringLiteral("id"), id}};
        bool found = false;
        db::RunInRetriedTransaction(c, [&] {
            found =
                c.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:s and id=:id"), key) > 0;
            if (!found)
                return;
            c.execSql(QStringLiteral("delete from wq_libup where store_no=:s and book_id=:id"), key);
            c.execSql(QStringLiteral("delete from wq_libup_history where store_no=:s and book_id=:id"), key);
            if (stores > 0)
                core::QueueBookChange(store, id, core::ChangeQueueKind::BookDeleted);
        });
        if (found)
            ++r.Written;
        else
            unmatched.push_back({row, QStringLiteral("书目编号:") + QString::number(id), QString()});
    }
    return r;
}

LoadResult DataLoadWork::MarkPacks(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    c.startTransaction();
    try {
        for (int row = first; row <= last; ++row) {
            book_.Row(row);
            if (book_.Cell(20).text.trimmed() != u"1")
                continue;
            c.execSql(QStringLiteral("update wq_bookinfo set pack=1, "
                                     "trans_flag=case when trans_flag='1' then '2' else trans_flag end "
                                     "where name=:n and isbn=:i"),
                      {{QStringLiteral("n"), book_.Cell(0).text.trimmed()},
                       {QStringLiteral("i"), book_.Cell(1).text.trimmed()}});
        }
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
    return r;
}

LoadResult DataLoadWork::LoadClients(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    const auto cols = ColumnsOf(items_, {"name", "member_no", "id"});
    const TemplateItem *nameCol = cols[0], *memberCol = cols[1], *idCol = cols[2];
    if (!nameCol)
        return Refused(QStringLiteral("名称的列数不能为0"));
    const QSet<QString> columns = TableColumns(QStringLiteral("wq_client"));
    static const QSet<QString> ownColumns{"name_jp", "store_no", "ctype"};
    std::vector<const TemplateItem*> written;
    QStringList insertCols{QStringLiteral("id")};
    for (const TemplateItem& t : items_) {
        if (t.field_name == u"id")
            continue;
        if (!columns.contains(t.field_name.toLower()) || ownColumns.contains(t.field_name.toLower()))
            return Refused(FieldRefused(t, QStringLiteral("客户/供应商")));
        written.push_back(&t);
        insertCols << t.field_name.toLower();
    }
    insertCols << QStringLiteral("name_jp") << QStringLiteral("store_no") << QStringLiteral("ctype");
    const QString insertSql = InsertSql(QStringLiteral("wq_client"), insertCols);
    const QString type = o_.ClientType;
    NewIds ids(QStringLiteral("CLIENT"), idCol != nullptr, last - first + 1);
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const QString name = sheet.text(nameCol);
        const QString memberNo = sheet.text(memberCol);
        int id = 0;
        if (idCol) {
            bool ok = false;
            id = sheet.text(idCol).toInt(&ok);
            if (!ok || id <= 0)
                sheet.refuse(*idCol, sheet.text(idCol), QStringLiteral("不是编号"));
        }
        QVariantMap p;
        for (size_t i = 0; i < written.size(); ++i) {
            const TemplateItem& t = *written[i];
            const QString v = sheet.text(&t);
            QVariant bound;
            if (t.item_type == u"D") {
                const QDateTime d = v.isEmpty() ? QDateTime(QDate(2005, 1, 1), QTime(1, 0))
                                                : ParseDateTime(v + QStringLiteral(" 01:00:00"));
                if (!d.isValid())
                    sheet.refuse(t, v, QStringLiteral("不是日期"));
                bound = d;
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                const bool factor =
                    t.field_name.compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0;
                bound = sheet.number(t, v, factor ? 1.0 : 0.0);
            } else {
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(i + 1), bound);
        }
        // Members keep unique numbers whatever the box says; the others are looked for when asked.
        if (type == u"M" && !memberNo.isEmpty() &&
            c.scalar(QStringLiteral("select count(*) from wq_client where member_no=:m and ctype='M'"),
                     {{QStringLiteral("m"), memberNo}})
                    .toInt() > 0)
            return false;
        if (o_.QueryClient && type != u"M" &&
            c.scalar(QStringLiteral("select count(*) from wq_client where name=:n and ctype=:t"),
                     {{QStringLiteral("n"), name}, {QStringLiteral("t"), type}})
                    .toInt() > 0)
            return false;
        const int newId = ids.id(id);
        int n = static_cast<int>(written.size()) + 1;
        p.insert(QStringLiteral("v0"), newId);
        p.insert(QStringLiteral("v%1").arg(n++), core::GetPinyinInitials(name));
        p.insert(QStringLiteral("v%1").arg(n++), o_.StoreNo);
        p.insert(QStringLiteral("v%1").arg(n++), type);
        runner.statement = ReadableStatement(insertSql, p);
        c.execSql(insertSql, p);
        ids.taken(newId);
        return true;
    });
    ids.finish();
    return r;
}

LoadResult DataLoadWork::LoadPreMoney(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    const auto cols = ColumnsOf(items_, {"member_no", "premoney"});
    const TemplateItem *memberCol = cols[0], *moneyCol = cols[1];
    if (!memberCol || !moneyCol)
        return Refused(memberCol ? QStringLiteral("预收款的列数不能为0")
                                 : QStringLiteral("会员号的列数不能为0"));
    db::Connection& c = Db();
    std::vector<UnmatchedRow> found;
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const QString memberNo = sheet.raw(*memberCol);
        const QString money = sheet.raw(*moneyCol);
        if (memberNo.isEmpty() || money.isEmpty())
            return false;
        bool ok = false;
        money.toDouble(&ok);
        if (!ok || !sheet.cell(*moneyCol).unsupportedFormat.isEmpty())
            sheet.refuse(*moneyCol, money, QStringLiteral("不是金额"));
        const QVariant clientId =
            c.scalar(QStringLiteral(
                         "select first 1 id from wq_client where store_no=:s and member_no=:m and ctype='M'"),
                     {{QStringLiteral("s"), o_.StoreNo}, {QStringLiteral("m"), memberNo}});
        if (clientId.isNull()) {
            found.push_back({sheet.index(), memberNo, money});
            return false;
        }
        core::AddPayOther(memberNo, clientId.toInt(), QString(), 4, QStringLiteral("M"), o_.StoreNo, money,
                          QStringLiteral("导入"), QString());
        return true;
    });
    KeepListedBeforeFailure(found, r, unmatched);
    return r;
}

namespace {

// The error file of the count and check imports, in the code page the clerks' other programs read.
class ErrorFile {
public:
    explicit ErrorFile(const QString& path) : file_(path) {}
    void Open() {
        if (!file_.open(QIODevice::Append | QIODevice::Text))
            throw db::DbError(QStringLiteral("无法写入异常记录文件:") + file_.fileName());
        Line(QStringLiteral("导入时间:") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        Line(QStringLiteral("未检索到资料"));
    }
    void Line(const QString& text) {
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk.encode(text + QLatin1Char('\n'));
        file_.write(bytes);
    }
    bool isOpen() const { return file_.isOpen(); }

private:
    QFile file_;
};

} // namespace

LoadResult DataLoadWork::LoadCounts(int first, int last, bool check, const QString& errorFile) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    enum { BookId, Lib, LibLow, LibNo, LibPosition, Price, Isbn, SelfNo, Name };
    const std::vector<const TemplateItem*> col = ColumnsOf(
        items_, {"book_id", "lib", "lib_low", "lib_no", "lib_position", "price", "isbn", "self_no", "name"});
    if (!col[Lib])
        return Refused(check ? QStringLiteral("[库存]列数不能为0!") : QStringLiteral("[盘点数]列数不能为0!"));
    if (!col[BookId]) {
        const QString missing = MissingSearchColumn(o_, col[Name], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return Refused(missing);
    }
    if (!col[LibNo] && o_.LibNo < 0)
        return Refused(QStringLiteral("仓号不对，请重新选择仓库"));
    const QSet<int> warehouses = StoreWarehouses(store);
    ErrorFile errors(errorFile);
    if (!col[BookId])
        errors.Open();
    // The search, its parts fixed before the rows.
    QString find = QStringLiteral("select first 1 id from wq_bookinfo where store_no=:s");
    const bool byName = o_.BookName && col[Name], byIsbn = o_.IsbnName && col[Isbn],
               bySelf = o_.SelfNoName && col[SelfNo];
    if (byName)
        find += QStringLiteral(" and name=:name");
    if (byIsbn)
        find += QStringLiteral(" and (isbn=:isbn or self_no=:isbn)");
    if (bySelf)
        find += QStringLiteral(" and self_no=:self");
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        int bookId = 0;
        if (col[BookId]) {
            const QString s = text(col[BookId]);
            if (s.isEmpty())
                return false;
            bookId = sheet.integerOf(*col[BookId], s);
        } else {
            QVariantMap q{{QStringLiteral("s"), store}};
            if (byName)
                q.insert(QStringLiteral("name"), text(col[Name]));
            if (byIsbn)
                q.insert(QStringLiteral("isbn"), text(col[Isbn]));
            if (bySelf)
                q.insert(QStringLiteral("self"), text(col[SelfNo]));
            QString sql = find;
            const QString price = text(col[Price]);
            if (col[Price] && !price.isEmpty()) {
                bool ok = false;
                q.insert(QStringLiteral("price"), price.toDouble(&ok));
                if (!ok)
                    sheet.refuse(*col[Price], price, QStringLiteral("不是数字"));
                sql += QStringLiteral(" and price=:price");
            }
            db::Query hit = c.lookup(sql, q);
            if (!hit.next()) {
                errors.Line(text(col[Isbn]) + QStringLiteral(":") + text(col[SelfNo]) + QStringLiteral(":") +
                            text(col[Name]));
                return false;
            }
            bookId = hit.value(0).toInt();
        }
        const QString qtyText = text(col[Lib]);
        if (qtyText.isEmpty())
            return false;
        const int qty = sheet.integerOf(*col[Lib], qtyText);
        int libNo = o_.LibNo;
        if (col[LibNo]) {
            const QString s = text(col[LibNo]);
            libNo = s.isEmpty() ? core::G().Gi_LibNo : sheet.integerOf(*col[LibNo], s);
        }
        sheet.checkWarehouse(warehouses, libNo);
        if (check) {
            core::UpdateFstLibOn(c, store, bookId, libNo, qty, QStringLiteral("+"), QString());
            return true;
        }
        const QVariantMap key{
            {QStringLiteral("s"), store}, {QStringLiteral("b"), bookId}, {QStringLiteral("l"), libNo}};
        int lowValue = qty;
        if (col[LibLow]) {
            const QString s = text(col[LibLow]);
            lowValue = s.isEmpty() ? 0 : sheet.integerOf(*col[LibLow], s);
        } else if (c.scalar(QStringLiteral(
                                "select count(*) from wq_libup_history where store_no=:s and book_id=:b "
                                "and lib_no=:l and sts='9'"),
                            key)
                       .toInt() == 0) {
            const QVariant stock = c.scalar(
                QStringLiteral("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l"),
                key);
            if (!stock.isNull())
                lowValue = qty - stock.toInt();
        }
        runner.failText = QStringLiteral("出错:行数:") + QString::number(row + 1) +
                          QStringLiteral(" 书目编号:") + QString::number(bookId) +
                          QStringLiteral(" 盘点数:") + QString::number(qty);
        // The shelf position is taken as read, blanks and all.
        const QString position = col[LibPosition] ? sheet.cell(*col[LibPosition]).text : QString();
        c.execSql(
            QStringLiteral("insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
                           "lib_position,operator,trans_flag) values (:b,:q,:low,:s,:l,'9',current_timestamp,"
                           ":p,:op,'0')"),
            {{QStringLiteral("b"), bookId},
             {QStringLiteral("q"), qty},
             {QStringLiteral("low"), lowValue},
             {QStringLiteral("s"), store},
             {QStringLiteral("l"), libNo},
             {QStringLiteral("p"), position},
             {QStringLiteral("op"), core::G().Gs_Operator}});
        return true;
    });
    return r;
}

LoadResult DataLoadWork::LoadDistCheck(int first, int last, std::vector<UnmatchedRow>& unmatched) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const auto cols = ColumnsOf(items_, {"order_no", "seq_no", "book_num", "lib_no", "book_id"});
    const TemplateItem *orderCol = cols[0], *seqCol = cols[1], *numCol = cols[2], *libCol = cols[3],
                       *bookCol = cols[4];
    if (!orderCol || !seqCol || !numCol || !libCol)
        return Refused(QStringLiteral("单号、序号、数量和仓号的列数不能为0"));
    const QSet<int> warehouses = StoreWarehouses(store);
    std::vector<UnmatchedRow> listed;
    RowRunner runner(book_, r, Writing::RowByRow);
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        // Whole numbers as read: an empty cell is refused like any other that is not one.
        auto integer = [&](const TemplateItem* t) { return sheet.integerOf(*t, sheet.raw(*t)); };
        const QString orderNo = sheet.raw(*orderCol);
        const int seqNo = integer(seqCol), qty = integer(numCol), libNo = integer(libCol);
        sheet.checkWarehouse(warehouses, libNo);
        const QString where = orderNo + QStringLiteral(":") + QString::number(seqNo);
        db::Query line = c.lookup(
            QStringLiteral("select book_id,book_num,lib_no from wq_sellmemo where store_no=:s "
                           "and order_no=:o and seq_no=:n"),
            {{QStringLiteral("s"), store}, {QStringLiteral("o"), orderNo}, {QStringLiteral("n"), seqNo}});
        if (!line.next()) {
            listed.push_back(
                {row, bookCol ? sheet.raw(*bookCol) : QString(), where + QStringLiteral("没有记录")});
            return true;
        }
        const int bookId = bookCol ? integer(bookCol) : line.value(0).toInt();
        const int lineNum = line.value(1).toInt(), lineLib = line.value(2).toInt();
        line.finish();
        core::UpdateFstLibOn(c, store, bookId, libNo, qty, QStringLiteral("+"), QString());
        if (lineLib != libNo)
            listed.push_back({row, QString::number(bookId), where + QStringLiteral("仓号改变")});
        else if (lineNum != qty)
            listed.push_back({row, QString::number(bookId), where + QStringLiteral("数量改变")});
        return true;
    });
    KeepListedBeforeFailure(listed, r, unmatched);
    return r;
}

LoadResult DataLoadWork::LoadClassOrders(int first, int last) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const auto cols = ColumnsOf(items_, {"book_name", "class_name", "price", "isbn"});
    const TemplateItem *bookCol = cols[0], *classCol = cols[1], *priceCol = cols[2], *isbnCol = cols[3];
    if (!bookCol || !classCol)
        return Refused(QStringLiteral("书名/班级名称 列数不能为0!"));
    const QSet<QString> columns = TableColumns(QStringLiteral("jx_classorder"));
    static const QSet<QString> ownColumns{"sts_time", "store_no", "class_id", "book_id",
                                          "order_no", "seq_no",   "ctype"};
    QStringList insertCols{QStringLiteral("store_no")};
    for (const TemplateItem& t : items_) {
        if (!columns.contains(t.field_name) || ownColumns.contains(t.field_name))
            return Refused(FieldRefused(t, QStringLiteral("临时订单")));
        insertCols << t.field_name;
    }
    if (!priceCol)
        insertCols << QStringLiteral("price");
    if (!isbnCol)
        insertCols << QStringLiteral("isbn");
    insertCols << QStringLiteral("class_id") << QStringLiteral("book_id") << QStringLiteral("order_no")
               << QStringLiteral("seq_no");
    const QString insertSql = InsertSql(QStringLiteral("jx_classorder"), insertCols,
                                        {{"sts_time", "current_timestamp"}, {"ctype", "'Y'"}});
    const QString orderNo = core::NewOrderNo(QStringLiteral("TEMP"));
    int seq = 0;
    QString department;
    RowRunner runner(book_, r, Writing::WholeRange, QStringLiteral("本次没有导入任何数据"));
    runner.Run(first, last, [&](const SheetRow& sheet) {
        auto cell = [&](const TemplateItem* t) { return sheet.text(t); };
        const QString bookName = cell(bookCol);
        if (bookName.isEmpty())
            return false;
        QVariantMap p{{QStringLiteral("v0"), store}};
        int n = 1;
        QVariant sheetPrice = 0.0;
        for (const TemplateItem& t : items_) {
            QString v = cell(&t);
            QVariant bound;
            if (t.field_name == u"department") {
                if (v.isEmpty())
                    v = department;
                else
                    department = v;
            }
            if (t.item_type == u"D") {
                QDateTime d(QDate(2007, 1, 1), QTime(1, 0));
                if (!v.isEmpty()) {
                    QString text = v;
                    if (text.size() == 4)
                        text += QStringLiteral("/03/01");
                    else if (text.size() < 8)
                        text = text.replace(u'.', u'/') + QStringLiteral("/01");
                    d = ParseDateTime(text + QStringLiteral(" 01:00:00"));
                    if (!d.isValid())
                        sheet.refuse(t, v, QStringLiteral("不是日期"));
                }
                bound = d;
            } else if (t.item_type == u"F" || t.item_type == u"N") {
                const bool factor =
                    t.field_name.compare(QStringLiteral("discount"), Qt::CaseInsensitive) == 0 ||
                    t.field_name.compare(QStringLiteral("in_discount"), Qt::CaseInsensitive) == 0;
                double d = 0;
                bound = sheet.number(t, v, factor ? 1.0 : 0.0, &d);
                if (&t == priceCol)
                    sheetPrice = d;
            } else {
                bound = v;
            }
            p.insert(QStringLiteral("v%1").arg(n++), bound);
        }
        // The title and the class are this store's.
        QString find =
            QStringLiteral("select first 1 id,price,isbn from wq_bookinfo where store_no=:s and name=:n");
        QVariantMap q{{QStringLiteral("s"), store}, {QStringLiteral("n"), bookName}};
        if (priceCol) {
            find += QStringLiteral(" and price=:p");
            q.insert(QStringLiteral("p"), sheetPrice);
        }
        int bookId = 0;
        QVariant price = sheetPrice;
        QString isbn = QStringLiteral("*");
        db::Query hit = c.lookup(find, q);
        if (hit.next()) {
            bookId = hit.value(0).toInt();
            price = hit.value(1).isNull() ? 0.0 : hit.value(1).toDouble();
            isbn = hit.value(2).toString().trimmed();
        }
        hit.finish();
        if (!priceCol)
            p.insert(QStringLiteral("v%1").arg(n++), price);
        if (!isbnCol)
            p.insert(QStringLiteral("v%1").arg(n++), isbn);
        const QVariant classId = c.scalar(
            QStringLiteral("select first 1 id from wq_client where store_no=:s and name=:n and ctype='C'"),
            {{QStringLiteral("s"), store}, {QStringLiteral("n"), cell(classCol)}});
        p.insert(QStringLiteral("v%1").arg(n++), classId.isNull() ? 0 : classId.toInt());
        p.insert(QStringLiteral("v%1").arg(n++), bookId);
        p.insert(QStringLiteral("v%1").arg(n++), orderNo);
        p.insert(QStringLiteral("v%1").arg(n++), seq);
        c.execSql(insertSql, p);
        ++seq;
        return true;
    });
    return r;
}

} // namespace retail

namespace retail {

const std::vector<OrderImportKind>& OrderImportKinds() {
    static const std::vector<OrderImportKind> kinds = {
        {"进货单", "I", "P", "BOOKIN_INPUT"},       {"进货退货单", "B", "P", "BOOKBACK_INPUT"},
        {"报订单", "X", "P", "MADEORDER_INPUT"},    {"批销单", "S", "C", "BOOKOUT_INPUT"},
        {"批销退货单", "C", "C", "BOOKBACK_INPUT"}, {"收订单", "Y", "C", "RECEIVEORDER_INPUT"},
        {"分发单", "D", "C", "BOOKDIST_INPUT"},     {"转仓单", "L", "P", "TRANSFERSTORE_INPUT"},
    };
    return kinds;
}

LoadResult DataLoadWork::LoadOrder(int first, int last, const OrderImport& order,
                                   std::vector<UnmatchedRow>& unmatched, QString* orderNo) {
    LoadResult r;
    db::Connection& c = Db();
    const QString& store = o_.StoreNo;
    const QString kind = order.kind;
    auto stop = [&](const QString& text) {
        r.Stopped = true;
        r.Message = text;
        return r;
    };
    static const QStringList kindLetters{"I", "B", "X", "S", "C", "Y", "D", "L"};
    if (!kindLetters.contains(kind))
        return stop(QStringLiteral("单据类型不对:") + kind);
    const bool cash = core::IsCashPayMode(order.payMode);
    const bool sellSide = kind == u"S" || kind == u"C" || kind == u"Y" || kind == u"D";
    if (order.clientId != 1 && cash && (kind == u"S" || kind == u"C") &&
        !core::HasRight(store, QStringLiteral("RECEIVEMONEY_INPUT"), false))
        return stop(QStringLiteral("注意！没有收款录入权限，支付方式请选挂帐方式。"));
    const int clientId = kind == u"L" ? 2 : order.clientId;
    if (clientId == 0)
        return stop(QStringLiteral("单位不能为空"));

    enum {
        BookId,
        Isbn,
        SelfNo,
        BookName,
        Publish,
        Price,
        Discount,
        BookNum,
        LibPosition,
        Remark,
        AddMesg,
        InMode
    };
    static const QSet<QString> known{"book_id",      "isbn",   "self_no",  "book_name",
                                     "publish",      "price",  "discount", "book_num",
                                     "lib_position", "remark", "add_mesg", "in_mode"};
    for (const TemplateItem& t : items_)
        if (!known.contains(t.field_name))
            return stop(FieldRefused(t, QStringLiteral("单据")));
    const std::vector<const TemplateItem*> col =
        ColumnsOf(items_, {"book_id", "isbn", "self_no", "book_name", "publish", "price", "discount",
                           "book_num", "lib_position", "remark", "add_mesg", "in_mode"});
    if (!col[BookId]) {
        const QString missing = MissingSearchColumn(o_, col[BookName], col[Isbn], col[SelfNo]);
        if (!missing.isEmpty())
            return stop(missing);
    }
    if (o_.LibNo < 0)
        return stop(QStringLiteral("仓号不对，请重新选择仓库"));

    // Every row is read and its title found before anything is written.
    struct Line {
        int bookId = 0, num = 0;
        QString isbn, name, publish, libPosition, remark, addMesg, inMode;
        double price = 0, discount = 1;
    };
    std::vector<Line> lines;
    const QString priceColumn = order.inPrice ? QStringLiteral("in_price") : QStringLiteral("price");
    QString find = QStringLiteral("select first 1 id,") + priceColumn +
                   QStringLiteral(",publish,name,isbn from wq_bookinfo where store_no=:s");
    const bool byName = o_.BookName && col[BookName], byIsbn = o_.IsbnName && col[Isbn],
               bySelf = o_.SelfNoName && col[SelfNo];
    if (byName)
        find += QStringLiteral(" and name=:name");
    if (byIsbn)
        find += QStringLiteral(" and isbn=:isbn");
    if (bySelf)
        find += QStringLiteral(" and self_no=:self");
    if (col[Price])
        find += QStringLiteral(" and ") + priceColumn + QStringLiteral("=:price");
    const QString byId = QStringLiteral("select first 1 id,") + priceColumn +
                         QStringLiteral(",publish,name,isbn from wq_bookinfo where store_no=:s and id=:id");
    // Nothing is written while reading: after a bad cell the whole range is imported again once
    // the cell is mended, so no restart row is set.
    RowRunner runner(book_, r, Writing::ReadOnly, QStringLiteral("没有导入任何单据"));
    runner.Run(first, last, [&](const SheetRow& sheet) {
        const int row = sheet.index();
        auto text = [&](const TemplateItem* t) { return sheet.text(t); };
        auto integer = [&](const TemplateItem* t) { return sheet.integer(t); };
        Line l;
        db::Query hit;
        if (col[BookId]) {
            const QString idText = text(col[BookId]);
            const int id = integer(col[BookId]);
            hit = c.lookup(byId, {{QStringLiteral("s"), store}, {QStringLiteral("id"), id}});
            if (!hit.next()) {
                unmatched.push_back({row, QString(), QStringLiteral("书目编号:") + idText});
                return false;
            }
        } else {
            QString isbn = text(col[Isbn]).toUpper().remove(u'-');
            if (o_.NoneLastChar && !isbn.isEmpty()) {
                try {
                    isbn += core::IsbnCheckDigit(isbn);
                } catch (const std::exception&) {
                    sheet.refuse(*col[Isbn], isbn, QStringLiteral("不是书号"));
                }
            }
            const QString self = text(col[SelfNo]);
            if (bySelf && isbn.isEmpty())
                isbn = self;
            QString name = text(col[BookName]);
            name.remove(u'\'');
            QVariantMap q{{QStringLiteral("s"), store}};
            if (byName)
                q.insert(QStringLiteral("name"), name);
            if (byIsbn)
                q.insert(QStringLiteral("isbn"), isbn);
            if (bySelf)
                q.insert(QStringLiteral("self"), self);
            if (col[Price]) {
                const QString p = text(col[Price]);
                bool ok = true;
                const double v = p.isEmpty() ? 0.0 : p.toDouble(&ok);
                if (!ok)
                    sheet.refuse(*col[Price], p, QStringLiteral("不是数字"));
                q.insert(QStringLiteral("price"), v);
            }
            hit = c.lookup(find, q);
            if (!hit.next()) {
                unmatched.push_back({row, isbn, name});
                return false;
            }
            l.name = col[BookName] ? name : QString();
            l.isbn = col[Isbn] ? isbn : QString();
        }
        l.bookId = hit.value(0).toInt();
        l.price = hit.value(1).isNull() ? 0.0 : hit.value(1).toDouble();
        l.publish = hit.value(2).toString();
        if (l.name.isEmpty())
            l.name = hit.value(3).toString();
        if (l.isbn.isEmpty())
            l.isbn = hit.value(4).toString();
        hit.finish();
        l.num = integer(col[BookNum]);
        if (l.num == 0)
            return false;
        if (col[Discount]) {
            const QString d = text(col[Discount]);
            bool ok = true;
            l.discount = NormalizeDiscount(d, &ok);
            if (!ok)
                sheet.refuse(*col[Discount], d, QStringLiteral("不是折扣"));
        }
        l.libPosition = text(col[LibPosition]);
        l.remark = text(col[Remark]);
        l.addMesg = text(col[AddMesg]);
        l.inMode = text(col[InMode]);
        lines.push_back(l);
        return true;
    });
    if (r.Stopped)
        return r;
    if (lines.empty())
        return stop(QStringLiteral("没有一条相符记录"));

    // Numbers are taken before the transaction: their counters commit on their own.
    const QString number = core::NewOrderNo(kind);
    QString clientOno;
    if (core::GetConfigValue(QStringLiteral("USECLIENTONO"), QStringLiteral("0")) == u"1" && clientId != 1) {
        if (kind == u"S" || kind == u"C")
            clientOno = core::NewClientSubNo(store, clientId, QStringLiteral("C"));
        else if (kind == u"I" || kind == u"B")
            clientOno = core::NewClientSubNo(store, clientId, QStringLiteral("P"));
    }
    const QDateTime now = core::GetServerDateTime();
    double sumM = 0, sumS = 0;
    int books = 0;
    for (const Line& l : lines) {
        sumM += l.num * l.price;
        sumS += l.price * l.num * l.discount;
        books += l.num;
    }
    const QString head = sellSide ? QStringLiteral("wq_sell") : QStringLiteral("wq_loading");
    const QString memo = sellSide ? QStringLiteral("wq_sellmemo") : QStringLiteral("wq_loadmemo");
    const QVariantMap header{
        {QStringLiteral("order_no"), number},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("order_date"), now},
        {QStringLiteral("mode_id"), order.payModeId},
        {QStringLiteral("sent_mode"), order.sendMode},
        {QStringLiteral("to_date"), now.addDays(60)},
        {QStringLiteral("discount"), sumM != 0 ? sumS / sumM : 0.0},
        {QStringLiteral("remark"), core::StripQuotes(order.remark.trimmed())},
        {QStringLiteral("book_sum"), books},
        {QStringLiteral("money_m"), sumM},
        {QStringLiteral("money_s"), sumS},
        {QStringLiteral("money_no"), kind == u"Y" || cash ? 0.0 : sumS},
        {QStringLiteral("invoice_mno"), kind == u"Y" ? 0.0 : sumS},
        {QStringLiteral("rec_num"), int(lines.size())},
        {QStringLiteral("operator"), core::G().Gs_Operator},
        {QStringLiteral("store_no"), store},
        {QStringLiteral("ctype"), kind},
        {QStringLiteral("cflag"), kind == u"X"   ? QStringLiteral("A")
                                  : kind == u"Y" ? QStringLiteral("B")
                                                 : QStringLiteral("J")},
        {QStringLiteral("client_ono"), clientOno},
    };
    const QString headerSql =
        QStringLiteral("insert into ") + head +
        QStringLiteral(
            " (order_no,client_id,order_date,mode_id,sent_mode,other_fee,to_date,discount,remark,rate,"
            "book_sum,money_m,money_s,money_no,invoice_mno,money_pf,rec_num,print_num,operator,"
            "salesman,store_no,ctype,cflag,client_ono,resp_no) values (:order_no,:client_id,"
            ":order_date,:mode_id,:sent_mode,0,:to_date,:discount,:remark,'0',:book_sum,:money_m,"
            ":money_s,:money_no,:invoice_mno,0,:rec_num,0,:operator,'',:store_no,:ctype,:cflag,"
            ":client_ono,'')");
    const QString lineSql =
        QStringLiteral("insert into ") + memo +
        QStringLiteral(" (tempnumber,originnumber,order_no,lib_no,pack,seq_no,book_id,isbn,price,exch_rate,"
                       "lib_position,remark,add_mesg,in_mode,publish,book_name,money_m,money_s,book_num,"
                       "discount,store_no,sts,sts_time,trans_flag,client_id,ctype) values (:tempnumber,"
                       ":originnumber,:order_no,:lib_no,'',:seq_no,:book_id,:isbn,:price,0,:lib_position,"
                       ":remark,:add_mesg,:in_mode,:publish,:book_name,:money_m,:money_s,:book_num,:discount,"
                       ":store_no,'0',:sts_time,'0',:client_id,:ctype)");
    const bool adds = kind == u"I" || kind == u"C";
    const bool takes = kind == u"B" || kind == u"S" || kind == u"D";
    const bool voucher =
        cash && clientId != 1 && (kind == u"I" || kind == u"B" || kind == u"S" || kind == u"C");
    QString failing;
    QVariantMap failingParams;
    try {
        db::RunInRetriedTransaction(c, [&] {
            failing = headerSql;
            failingParams = header;
            c.execSql(headerSql, header);
            int seq = 0;
            for (const Line& l : lines) {
                const QVariantMap p{
                    {QStringLiteral("tempnumber"), kind == u"L" ? o_.LibNo : 0},
                    {QStringLiteral("originnumber"), kind == u"X" || kind == u"Y" ? l.num : 0},
                    {QStringLiteral("order_no"), number},
                    {QStringLiteral("lib_no"), o_.LibNo},
                    {QStringLiteral("seq_no"), ++seq},
                    {QStringLiteral("book_id"), l.bookId},
                    {QStringLiteral("isbn"), l.isbn},
                    {QStringLiteral("price"), l.price},
                    {QStringLiteral("lib_position"), l.libPosition},
                    {QStringLiteral("remark"), l.remark},
                    {QStringLiteral("add_mesg"), l.addMesg},
                    {QStringLiteral("in_mode"), l.inMode},
                    {QStringLiteral("publish"), l.publish},
                    {QStringLiteral("book_name"), l.name},
                    {QStringLiteral("money_m"), l.num * l.price},
                    {QStringLiteral("money_s"), l.num * l.price * l.discount},
                    {QStringLiteral("book_num"), l.num},
                    {QStringLiteral("discount"), l.discount},
                    {QStringLiteral("store_no"), store},
                    {QStringLiteral("sts_time"), now},
                    {QStringLiteral("client_id"), clientId},
                    {QStringLiteral("ctype"), kind}};
                failing = lineSql;
                failingParams = p;
                c.execSql(lineSql, p);
            }
            failing.clear();
            if (adds || takes)
                for (const Line& l : lines)
                    core::UpdateLibOn(c, store, l.bookId, o_.LibNo, l.num,
                                      adds ? QStringLiteral("+") : QStringLiteral("-"), l.libPosition);
            if (voucher)
                core::SyncOrderPayment(store, number, kind, QStringLiteral("insert"));
        });
    } catch (const db::DbError& e) {
        r.Written = 0;
        if (!failing.isEmpty())
            r.Statement = ReadableStatement(failing, failingParams);
        return stop(QStringLiteral("单据保存失败，没有写入任何数据：") + e.text());
    }
    if (orderNo)
        *orderNo = number;
    return r;
}

} // namespace retail
