#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace core {

struct InstallOptions {
    QString storeNo = QStringLiteral("80001");  // the own store number of the new installation
};

// Creates a new installation database at path: the base schema of schema/, its seed rows and
// then the schema upgrade to the current version. Throws db::DbError; a failure leaves no file.
void CreateInstallationDatabase(const QString& path, const InstallOptions& options = {});

// The folder of the schema scripts: program folder + "schema" when present, else the source tree.
QString SchemaFolder();

// Splits a script into statements at ";" (or the terminator set with "set term X ;"), outside
// quotes and comments. "set term" lines themselves are not returned.
QStringList SplitSqlScript(const QString& script);

} // namespace core
