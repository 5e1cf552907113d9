#include "core/InstallDatabase.h"

#include "core/AppPaths.h"
#include "core/Password.h"
#include "core/Secrets.h"
#include "core/Upgrade.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FirebirdCreate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace core {

QString SchemaFolder() {
    const QString local = ProgramFolder() + QStringLiteral("schema");
    if (QFileInfo(local).isDir())
        return local;
    return QStringLiteral(CORVEX_SCHEMA_DIR);
}

QStringList SplitSqlScript(const QString& script) {
    static const QRegularExpression setTerm(QStringLiteral(R"(^\s*set\s+term\s+(\S+)\s*\S*\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        // "set term" is a client command: recognise it at the start of a statement.
        if (current.trimmed().isEmpty()) {
            const qsizetype eol = script.indexOf(u'\n', i);
            const QString line = script.mid(i, eol < 0 ? n - i : eol - i);
            QString body = line.trimmed();
            if (body.endsWith(terminator))
                body.chop(terminator.size());
            const auto m = setTerm.match(body);
            if (m.hasMatch()) {
                terminator = m.captured(1);
                current.clear();
                i = eol < 0 ? n : eol + 1;
                continue;
            }
        }
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && !(script[j] == c && (j + 1 >= n || script[j + 1] != c)))
                j += (script[j] == c) ? 2 : 1;
            current += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const qsizetype eol = script.indexOf(u'\n', i);
            i = eol < 0 ? n : eol + 1;
            current += u'\n';
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += u' ';
        } else if (script.mid(i, terminator.size()) == terminator) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            i += terminator.size();
        } else {
            current += c;
            ++i;
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

} // namespace core

namespace core {

namespace {

struct Script {
    QString file;
    QStringList statements;
};

// Reads every script of the schema folder in name order, before the database file exists, so
// that a missing or unreadable script leaves nothing behind.
QList<Script> readScripts() {
    const QDir dir(SchemaFolder());
    QList<Script> scripts;
    for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("cannot read ") + f.fileName());
        scripts.append({file, SplitSqlScript(QString::fromUtf8(f.readAll()))});
    }
    if (scripts.isEmpty())
        throw db::DbError(QStringLiteral("no schema scripts in ") + dir.path());
    return scripts;
}

void buildDatabase(const QString& path, const InstallOptions& options, bool upgrade) {
    const QList<Script> scripts = readScripts();
    const QVariantMap params{{QStringLiteral("store_no"), options.storeNo},
                             {QStringLiteral("operator_pass"), HashPassword(InitialOperatorPassword())}};

    db::createFirebirdDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    try {
        db::Connection c(QStringLiteral("corvex_install"));
        c.params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                      QStringLiteral("USER_NAME=SYSDBA")};
        c.open();
        // One transaction per script: a script only uses objects of earlier scripts (Firebird
        // does not let rows go into a table created in the same uncommitted transaction), and
        // committing statement by statement nearly doubles the time of the whole creation.
        for (const Script& script : scripts) {
            c.startTransaction();
            try {
                for (const QString& statement : script.statements)
                    c.exec(statement, params);
                c.commit();
            } catch (const db::DbError& e) {
                c.rollback();
                throw db::DbError(script.file + QStringLiteral(": ") + e.text(), e.sql());
            }
        }

        // The database now holds the base schema at version 3.2 with its seed rows; the
        // program's own upgrade brings it to the current version, so a new installation has
        // passed through exactly the steps an old one takes.
        if (upgrade) {
            UpgradeOptions upgradeOptions;
            upgradeOptions.isbnAnswer = ui::Answer::Cancel;
            UpgradeDatabase(c, upgradeOptions);
        }

        c.close();
    } catch (...) {
        // The connection is closed by now (it lives inside the try block), so the embedded
        // engine has let go of the file.
        QFile::remove(path);
        throw;
    }
}

} // namespace

void CreateInstallationDatabase(const QString& path, const InstallOptions& options) {
    buildDatabase(path, options, true);
}

void CreateBaseDatabase(const QString& path, const InstallOptions& options) {
    buildDatabase(path, options, false);
}

} // namespace core
