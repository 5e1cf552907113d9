/*
 * Works out where the program folder and the registry file are. Both lookups run afresh on each
 * call and take the first non-empty source: the path set in code, then the environment variable,
 * then the default.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace core {

namespace {
QString& programFolderOverride() {
    static QString folder;
    return folder;
}
QString& registryOverride() {
    static QString path;
    return path;
}
// Callers append relative names directly, so "/opt/app" becomes "/opt/app/", while "/opt/app/"
// stays as it is.
QString withSlash(QString folder) {
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

QString ProgramFolder() {
    if (!programFolderOverride().isEmpty())
        return withSlash(programFolderOverride());
    const QString env = qEnvironmentVariable("CORVEX_HOME");
    if (!env.isEmpty())
        return withSlash(env);
    // Qt needs the application object to exist before it can give this path.
    return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder) {
    programFolderOverride() = folder;
}

QString RegistryFilePath() {
    if (!registryOverride().isEmpty())
        return registryOverride();
    const QString env = qEnvironmentVariable("CORVEX_REGISTRY");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.config/Corvex/registry.ini");
}

void SetRegistryFilePath(const QString& path) {
    registryOverride() = path;
}

} // namespace core
