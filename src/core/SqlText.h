#pragma once

#include <QString>
#include <QVariantMap>

namespace core {

// A piece of SQL text with the values of the named parameters (":name") it holds. The query
// windows build their conditions as these and hand text and params to db::Connection, so a
// typed value never becomes SQL text.
struct SqlCondition {
    QString text;
    QVariantMap params;

    bool isEmpty() const { return text.isEmpty(); }

    // Appends the text and takes over the parameters. A name bound to two different values
    // (names compared without regard to case, as the driver does) throws std::logic_error:
    // two conditions were given the same explicit parameter name.
    SqlCondition& operator+=(const SqlCondition& other);
    SqlCondition& operator+=(const QString& fixedText);
};

SqlCondition operator+(SqlCondition left, const SqlCondition& right);
SqlCondition operator+(SqlCondition left, const QString& right);
SqlCondition operator+(const QString& left, const SqlCondition& right);

// A parameter name that no other call hands out in this run ("p_1", "p_2", ...), so
// conditions built apart can be joined without clashes.
QString NewSqlParamName();

// Free text without its single, double and back quotes; blanks at the ends stay, but a text of
// blanks only gives the empty text.
QString StripQuotes(const QString& text);

// The condition of one column for a value and a match mode of the query windows' mode boxes:
//   "精确查询"  field = :v             "左匹配"  field like :v ("v%")
//   "右匹配"    field like :v ("%v")   "等于空"  (field='' or field is null), the value unused
//   "模糊查询" and any unlisted mode: field like :v ("%w%") for every blank-separated word,
//              joined by " and "
//   "不包含"    field not like :v ("%w%") for every word, joined by " and "
//   "全文检索"  on a column whose name holds "book_name": CONTAINS(field, :v) on SQL Server,
//              field containing :v (case-insensitive) on Firebird; on any other column as
//              "模糊查询".
// The value is trimmed first. andPos "0" puts " and " in front, "1" puts "   and " behind.
// Parameters are named paramName (paramName_1, _2, ... for several words), or get names of
// NewSqlParamName() when paramName is empty.
SqlCondition BuildMatchCondition(const QString& field, const QString& value, const QString& mode,
                                 const QString& andPos, const QString& paramName = {});

// One like-term per word of the trimmed value cut at sep (two separators in a row give an
// empty word, which matches any text): field like :v with "%w%". Mode "0" joins them with
// " and ", "2" with " and " as not-like terms, any other mode with " or ", without parentheses,
// which a caller joining with or puts around the whole.
SqlCondition BuildMultiLike(const QString& value, const QString& sep, const QString& field,
                            const QString& mode, const QString& paramName = {});

// The placeholders of an IN list, ":v_1,:v_2,...", one per item of the trimmed list cut at
// sep, with the items as values; the caller writes "in (" + text + ")".
SqlCondition BuildQuotedList(const QString& list, const QString& sep, const QString& paramName = {});

// The name part of a combo entry "code-name": the trimmed text after the first "-", or the
// whole trimmed text when it has none.
QString TextAfterDash(const QString& text);

// Every occurrence of oldText replaced, letter case respected.
QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText);

} // namespace core
