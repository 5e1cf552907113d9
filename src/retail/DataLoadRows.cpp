#include "retail/DataLoadRows.h"

#include "core/Dialect.h"
#include "core/SqlText.h"
#include "db/SqlParams.h"

namespace retail::load {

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
                  std::initializer_list<std::pair<const char*, const char*>> fixed) {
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

LoadResult Refused(const QString& text, LoadResult r) {
    r.Stopped = true;
    r.Message = text;
    return r;
}

} // namespace retail::load
