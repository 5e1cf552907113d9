#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace db {

// SQL text with named parameters (":name") turned into positional ones, the form the drivers
// bind reliably. Names keep their spelling; lookups are case-insensitive.
struct ParsedSql {
    QString sql;                // the text with every named parameter replaced by "?"
    QStringList paramNames;     // one entry per "?", in order (a name may repeat)
    QList<qsizetype> positions; // where each of those "?" stands in sql
};

// Parameters are found outside quoted literals and comments; "::" (a cast) is left alone.
ParsedSql parseNamedParams(const QString& sql);

// The Firebird driver cannot bind a null to a parameter that the server describes as not
// nullable (a NOT NULL column, a key compared with one): it quietly sends an empty text or a zero
// instead, so a missing value would be stored, or matched, as one. Such values go into the text
// as the literal null instead. A value counts as null when the QVariant is null.
bool isSqlNull(const QVariant& value);
// The statement with "null" in place of every parameter whose flag is set (one flag per "?").
QString withNullLiterals(const ParsedSql& parsed, const QList<bool>& nulls);

// A text as a quoted SQL literal, inner quotes doubled. Only for statements that must travel as
// text (to a peer that takes statements, or DDL that takes no parameters); everything else binds.
QString QuoteLiteral(const QString& text);

// Case-insensitive lookup of a parameter value; a missing name gives a null QVariant.
QVariant paramValue(const QVariantMap& params, const QString& name);

} // namespace db
