/*
 * Rewrites named parameters as "?" in one pass over the text, and supplies what is needed to fill
 * them. parseNamedParams notes the name and offset of each mark it writes; withNullLiterals
 * splices null in at those offsets, and paramValue finds a value by its name. No state is shared
 * beyond the ParsedSql passed along.
 */
#include "db/SqlParams.h"

namespace db {

namespace {
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
} // namespace

ParsedSql parseNamedParams(const QString& sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Copy the literal or quoted identifier whole; a doubled quote stays inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j ends at n; mid stops at the end of the text and the loop
            // finishes.
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n - 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out.sql += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Both colons are consumed together, otherwise the second one in "x::date" would start
            // a parameter.
            out.sql += QStringLiteral("::");
            ++i;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.paramNames << sql.mid(i + 1, j - i - 1);
            // Taken before the mark is appended, so it is the index of the "?" itself: "a=:id"
            // gives 2.
            out.positions << out.sql.size();
            out.sql += u'?';
            i = j - 1;
        } else {
            out.sql += c;
        }
    }
    return out;
}

bool isSqlNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

QString withNullLiterals(const ParsedSql& parsed, const QList<bool>& nulls) {
    QString out;
    out.reserve(parsed.sql.size() + 4 * nulls.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < parsed.positions.size(); ++i) {
        if (i >= nulls.size() || !nulls[i])
            continue;
        out += QStringView(parsed.sql).mid(from, parsed.positions[i] - from);
        out += QStringLiteral("null");
        // Steps over the one-character mark. Offsets refer to parsed.sql, not out, so nulls
        // already inserted do not shift them.
        from = parsed.positions[i] + 1;
    }
    out += QStringView(parsed.sql).mid(from);
    return out;
}

QString QuoteLiteral(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QVariant paramValue(const QVariantMap& params, const QString& name) {
    auto it = params.constFind(name);
    if (it != params.constEnd())
        return *it;
    // Reached only without an exact match. Keys come in sorted order, so with "ID" and "Id"
    // present, "id" gets the value of "ID".
    for (auto i = params.constBegin(); i != params.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return i.value();
    return {};
}

} // namespace db
