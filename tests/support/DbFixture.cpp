/*
 * Gives each test its own installation to work on. Set-up points the program folder and registry
 * file into the fixture's temporary folder and resets the run-time state; a database test then
 * copies the template database there, opens the copy and takes the store number from it. The
 * template is made when missing and shared between test programs through a lock file, while the
 * copies are private, so a test may change its database freely. Tear-down first checks that no
 * scripted answer is left over.
 */
#include "support/DbFixture.h"

#include "core/AppPaths.h"
#include "core/InstallDatabase.h"
#include "core/RunState.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace test {

QString TemplateDatabasePath() {
    QString path = qEnvironmentVariable("CORVEX_TEST_TEMPLATE");
    if (path.isEmpty())
        path = QStringLiteral(CORVEX_TEST_TEMPLATE_DEFAULT);
    // Looked for twice: the first look spares the lock once the template exists, the second, under
    // the lock, finds one that another program finished while this one waited.
    if (!QFile::exists(path)) {
        QLockFile lock(path + QStringLiteral(".lock"));
        lock.lock();
        if (!QFile::exists(path)) {
            // Made under another name and renamed once whole: a test program started meanwhile looks
            // before it takes the lock, and must find no template or a whole one, never one half made.
            const QString partial = path + QStringLiteral(".partial");
            QFile::remove(partial); // left by a program killed while making it
            core::CreateInstallationDatabase(partial);
            if (!QFile::rename(partial, path))
                ADD_FAILURE() << "cannot rename " << partial.toStdString() << " to " << path.toStdString();
        }
    }
    return path;
}

QString BuildDir() {
    const QString dir = qEnvironmentVariable("CORVEX_BUILD_DIR");
    return dir.isEmpty() ? QStringLiteral(CORVEX_BUILD_DIR_DEFAULT) : dir;
}

QString TestSourceDir() {
    return QStringLiteral(CORVEX_TEST_SOURCE_DIR);
}

QStringList EmbeddedParams(const QString& path) {
    return {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
            QStringLiteral("USER_NAME=SYSDBA"), QStringLiteral("password=masterkey")};
}

namespace {
void usePrivateFolders(const QTemporaryDir& dir) {
    core::SetProgramFolder(dir.path());
    core::SetRegistryFilePath(dir.filePath(QStringLiteral("registry.ini")));
    core::ResetRunState();
}
void restoreFolders() {
    core::SetProgramFolder({});
    core::SetRegistryFilePath({});
    core::ResetRunState();
}
} // namespace

void DbTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    usePrivateFolders(dir_);
    const QString templatePath = TemplateDatabasePath();
    ASSERT_TRUE(QFile::copy(templatePath, databasePath())) << "cannot copy " << templatePath.toStdString();
    // The copy takes over the template's permissions, so a read-only template would give a
    // database that cannot be written.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    data_ = std::make_unique<core::TWQdata>();
    data_->WQdb.params() = EmbeddedParams(databasePath());
    data_->WQdb.open();
    core::G().Gs_StoreNo =
        data_->WQdb.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
            .toString()
            .trimmed();
}

void DbTest::TearDown() {
    EXPECT_EQ(prompts->pendingAnswers(), 0u) << "answers queued for prompts that never came";
    // The data module goes before the folders are switched back, and so before dir_ removes the
    // database file it has open.
    data_.reset();
    restoreFolders();
}

std::unique_ptr<db::Connection> DbTest::secondConnection(const QString& name) const {
    auto c = std::make_unique<db::Connection>(name);
    c->params() = EmbeddedParams(databasePath());
    c->open();
    return c;
}

void NoDbTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    usePrivateFolders(dir_);
}

void NoDbTest::TearDown() {
    EXPECT_EQ(prompts->pendingAnswers(), 0u) << "answers queued for prompts that never came";
    restoreFolders();
}

} // namespace test
