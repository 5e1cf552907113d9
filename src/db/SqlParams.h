#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace db {

// SQL text with named parameters (":name") turned into positional ones, the form the drivers
// bind reliably. Names keep their spelling; lookups are case-insensitive.
struct ParsedSql {
    QString sql;            // the text with every named parameter replaced by "?"
    QStringList paramNames; // one entry per "?", in order (a name may repeat)
};

// Parameters are found outside quoted literals and comments; "::" (a cast) is left alone.
ParsedSql parseNamedParams(const QString& sql);

// Case-insensitive lookup of a parameter value; a missing name gives a null QVariant.
QVariant paramValue(const QVariantMap& params, const QString& name);

} // namespace db
