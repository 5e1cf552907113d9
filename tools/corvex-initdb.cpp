// corvex-initdb PATH: creates a new installation database at PATH.
#include "core/InstallDatabase.h"
#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

// The exit status tells a calling script what happened: 0 once the database is created, 1 when the
// file is in the way, cannot be removed or a DbError comes up, 2 when the number of paths is
// wrong.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-initdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new Corvex installation database."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing file.")});
    parser.addOption({QStringLiteral("store"), QStringLiteral("Own store number (default 80001)."),
                      QStringLiteral("number"), QStringLiteral("80001")});
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Database file to create."));
    // Ends the process itself on --help or an unknown option, so nothing on disk has been touched
    // by then.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // showHelp exits with status 2 and does not return, so args.first() below is reached only with
    // exactly one path; none or two stop here.
    if (args.size() != 1)
        parser.showHelp(2);
    const QString path = args.first();
    if (QFile::exists(path)) {
        if (!parser.isSet(QStringLiteral("force"))) {
            std::fprintf(stderr, "corvex-initdb: %s already exists (use --force to replace it)\n",
                         qPrintable(path));
            return 1;
        }
        // Removed before creation starts, so the path is free by then; a creation that fails later
        // does not bring the old file back.
        if (!QFile::remove(path)) {
            std::fprintf(stderr, "corvex-initdb: cannot replace %s\n", qPrintable(path));
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    try {
        core::InstallOptions options;
        options.storeNo = parser.value(QStringLiteral("store"));
        core::CreateInstallationDatabase(path, options);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "corvex-initdb: %s\n", qPrintable(e.text()));
        return 1;
    }
    // elapsed() gives a qint64, whose underlying type varies by platform; the cast makes it match
    // %lld.
    std::printf("created %s in %lld ms\n", qPrintable(path), static_cast<long long>(timer.elapsed()));
    return 0;
}
