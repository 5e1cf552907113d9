/*
 * Builds SQL conditions as text plus bound parameters, and holds a few plain text helpers. The
 * match builder handles simple comparisons itself and passes word searches to the like-chain
 * builder; both yield a condition that the operators join to others. Every joined pair of
 * conditions goes through one append operator, which guards against parameter name clashes. Field
 * names are spliced into the text as they come, so callers must pass column names there and typed
 * input only as values.
 */
#include "core/SqlText.h"

#include "core/Dialect.h"

#include <QStringList>
#include <atomic>
#include <stdexcept>

namespace core {

SqlCondition& SqlCondition::operator+=(const SqlCondition& other) {
    for (auto it = other.params.constBegin(); it != other.params.constEnd(); ++it) {
        for (auto mine = params.constBegin(); mine != params.constEnd(); ++mine) {
            // The map itself tells "V" from "v", so the clash has to be looked for by a scan. A
            // repeated name with an equal value passes, which lets two conditions share one
            // parameter.
            if (mine.key().compare(it.key(), Qt::CaseInsensitive) == 0 && mine.value() != it.value())
                throw std::logic_error("SQL parameter bound twice: " + it.key().toStdString());
        }
        params.insert(it.key(), it.value());
    }
    // Appended only after every name has passed, so a clash throws before the text changes.
    text += other.text;
    return *this;
}

SqlCondition& SqlCondition::operator+=(const QString& fixedText) {
    text += fixedText;
    return *this;
}

SqlCondition operator+(SqlCondition left, const SqlCondition& right) {
    left += right;
    return left;
}

SqlCondition operator+(SqlCondition left, const QString& right) {
    left += right;
    return left;
}

SqlCondition operator+(const QString& left, const SqlCondition& right) {
    return SqlCondition{left, {}} + right;
}

QString NewSqlParamName() {
    // Atomic, so calls from several threads still get different numbers.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("p_") + QString::number(++counter);
}

namespace {

// Names for n values: the caller's name (suffixed _1, _2, ... when there are several), or
// fresh names of their own.
QStringList ParamNames(const QString& base, qsizetype n) {
    QStringList names;
    for (qsizetype i = 1; i <= n; ++i) {
        if (base.isEmpty())
            names << NewSqlParamName();
        else
            names << (n == 1 ? base : base + u'_' + QString::number(i));
    }
    return names;
}

SqlCondition Single(const QString& text, const QString& paramName, const QVariant& value) {
    const QString name = paramName.isEmpty() ? NewSqlParamName() : paramName;
    return SqlCondition{text + u':' + name, {{name, value}}};
}

} // namespace

QString StripQuotes(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    QString out = text;
    out.remove(u'\'').remove(u'"').remove(u'`');
    return out;
}

SqlCondition BuildMatchCondition(const QString& field, const QString& value, const QString& mode,
                                 const QString& andPos, const QString& paramName) {
    const QString v = value.trimmed();
    const bool fullText = mode == u"全文检索" && field.contains(u"book_name", Qt::CaseInsensitive);

    SqlCondition condition;
    if (fullText) {
        // Firebird has no full-text index; its case-insensitive containing is the nearest match.
        condition = sql::IsFirebird()
                        ? Single(field + QStringLiteral(" containing "), paramName, v)
                        : Single(QStringLiteral("CONTAINS(") + field + QStringLiteral(", "), paramName, v) +
                              QStringLiteral(")");
    } else if (mode == u"精确查询") {
        condition = Single(field + QStringLiteral(" = "), paramName, v);
    } else if (mode == u"左匹配") {
        condition = Single(field + QStringLiteral(" like "), paramName, v + u'%');
    } else if (mode == u"右匹配") {
        condition = Single(field + QStringLiteral(" like "), paramName, u'%' + v);
    } else if (mode == u"等于空") {
        // The parentheses keep the "or" together once the caller adds further terms with "and". No
        // parameter is bound here.
        condition.text = u'(' + field + QStringLiteral("='' or ") + field + QStringLiteral(" is null)");
    } else if (mode == u"不包含") {
        condition = BuildMultiLike(v, QStringLiteral(" "), field, QStringLiteral("2"), paramName);
    } else {
        // Also takes full-text mode on a column other than book_name. This call and the one above
        // use modes that join with "and", so their chains need no parentheses.
        condition = BuildMultiLike(v, QStringLiteral(" "), field, QStringLiteral("0"), paramName);
    }

    if (andPos == u"0")
        return QStringLiteral(" and ") + condition;
    if (andPos == u"1")
        return condition + QStringLiteral("   and ");
    return condition;
}

SqlCondition BuildMultiLike(const QString& value, const QString& sep, const QString& field,
                            const QString& mode, const QString& paramName) {
    const QString negation = mode == u"2" ? QStringLiteral(" not") : QString();
    const QString joiner = mode == u"0" || mode == u"2" ? QStringLiteral(" and ") : QStringLiteral(" or ");
    // Splitting with empty parts kept gives at least one word even for an empty value, which then
    // becomes a single "%%" term.
    const QStringList words =
        sep.isEmpty() ? QStringList{value.trimmed()} : value.trimmed().split(sep, Qt::KeepEmptyParts);
    const QStringList names = ParamNames(paramName, words.size());

    SqlCondition chain;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            chain.text += joiner;
        // With field "name", mode "2", paramName "v" and value "red fox", the chain is "name not
        // like :v_1 and name not like :v_2", bound to "%red%" and "%fox%".
        chain.text += field + negation + QStringLiteral(" like :") + names[i];
        chain.params.insert(names[i], u'%' + words[i] + u'%');
    }
    return chain;
}

SqlCondition BuildQuotedList(const QString& list, const QString& sep, const QString& paramName) {
    // An empty list still gives one item, so the caller never writes "in ()". Only the ends of the
    // whole list are trimmed: "3, 5" cut at "," binds "3" and " 5".
    const QStringList items =
        sep.isEmpty() ? QStringList{list.trimmed()} : list.trimmed().split(sep, Qt::KeepEmptyParts);
    const QStringList names = ParamNames(paramName, items.size());
    SqlCondition out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.text += u',';
        out.text += u':' + names[i];
        out.params.insert(names[i], items[i]);
    }
    return out;
}

QString TextAfterDash(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype dash = t.indexOf(u'-');
    // Only the first dash cuts, so "01-A-B" gives "A-B"; a blank right after that dash stays.
    return dash < 0 ? t : t.mid(dash + 1);
}

QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText) {
    // QString::replace would insert newText around every character if oldText were empty.
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseSensitive);
}

} // namespace core
