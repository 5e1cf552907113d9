#pragma once

#include "core/WQdata.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace test {

// The template installation database of this test run (made once, by the same code as
// corvex-initdb), created on demand when a test program runs on its own.
QString TemplateDatabasePath();
// The build folder holding the programs of this build (corvex, corvex-initdb).
QString BuildDir();
// The tests' folder of the source tree, where their data files live.
QString TestSourceDir();

// A fresh copy of the template database connected as WQbase, a scripted prompt service, a
// reset run-time state, and a program folder and registry file in a temporary folder.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection& WQdb() { return data_->WQdb; }
    QString tempPath(const QString& name) const { return dir_.filePath(name); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("jxlib.fdb")); }

    // Opens a second connection to the same database (a second workstation).
    std::unique_ptr<db::Connection> secondConnection(const QString& name) const;

    QTemporaryDir dir_;
    std::unique_ptr<core::TWQdata> data_;
    ScriptedPromptsGuard prompts;
};

// The same temporary program folder, registry file and scripted prompts, with no database.
class NoDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString tempPath(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    ScriptedPromptsGuard prompts;
};

// Parameters that open a Firebird database file with the embedded engine.
QStringList EmbeddedParams(const QString& path);

} // namespace test
