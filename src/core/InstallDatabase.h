#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace core {

struct InstallOptions {
    QString storeNo = QStringLiteral("80001"); // the own store number of the new installation
};

// Creates a new installation database at path: the base schema of schema/ (version 3.2) with
// its seed rows, brought to the current version by the schema upgrade, which converts no ISBN
// (nothing to convert in a new catalogue, and no question is asked). The store number and the
// hash of the initial operator password are bound as :store_no and :operator_pass. Throws
// db::DbError; a failure leaves no file. A path that already exists is refused, never
// overwritten.
void CreateInstallationDatabase(const QString& path, const InstallOptions& options = {});
// The same, stopping at the base schema and seed rows (version 3.2), as older installations
// shipped it.
void CreateBaseDatabase(const QString& path, const InstallOptions& options = {});

// The folder of the schema scripts: program folder + "schema" when present, else the source tree.
QString SchemaFolder();

// Splits a script into statements at ";" (or the terminator set with "set term X ;"), outside
// quotes and comments. "set term" lines themselves are not returned.
QStringList SplitSqlScript(const QString& script);

} // namespace core
