#pragma once

#include "ui/Prompts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace core {

struct UpgradeOptions {
    // The answer to the ISBN-10 to ISBN-13 question of step 4.3; unset asks the operator. The
    // installation tool answers Cancel, so no dialog appears there.
    std::optional<ui::Answer> isbnAnswer;
};

// Brings the schema of a database up to the current version (6.6), step by step from the
// version stored in wq_configure under WQVERSION (read in the C locale; a missing key reads as
// "1.1" and is inserted). A database at 6.6 or above is left alone and nothing is written.
// Every completed step stores the version it reached; an object a step creates is skipped when
// it already exists, and a step's data changes commit together with its version, so an
// interrupted upgrade resumes soundly on the next start. Returns the version text stored after
// the run. Database errors propagate as db::DbError; unreadable version text as well.
QString UpgradeDatabase(db::Connection& connection, const UpgradeOptions& options = {});
// The same on the main connection (core::MainDb()).
QString UpgradeDatabase();

// Version numbers as stored: C-locale text in the shortest form ("6.6").
QString VersionText(double version);

// The checksum of the schema's index and trigger scripts (02-indexes.sql, 03-functions.sql) as
// stored under IDXSCRIPTSUM once a database was checked to hold every index and trigger of them.
QString BaseScriptSum(const QByteArray& indexScript, const QByteArray& triggerScript);

// One upgrade step as the current database kind (G().Gs_DbType) runs it: the schema
// statements in order, then the data statements and the conversion, which commit together
// with the version. Exposed so that the texts of every database kind can be checked.
struct UpgradeStepText {
    double threshold = 0;   // the step runs while the stored version is below this
    double target = 0;      // the version it stores when done
    QStringList schema;     // create / alter statements
    QStringList data;       // fixed row updates
    QStringList conversion; // the conversion's statements, as run with costing on and every
                            // book converted (steps 3.6, 4.3, 4.4)
};
std::vector<UpgradeStepText> UpgradeStepTexts();

// Test hook: called with the target version before each step runs; a test throws from it to
// interrupt the upgrade in the middle. Pass an empty function to remove it.
void SetUpgradeStepHook(std::function<void(double target)> hook);

} // namespace core
