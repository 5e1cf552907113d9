#include "core/InstallDatabase.h"

#include "core/AppPaths.h"
#include "db/DbError.h"
#include "db/Connection.h"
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

void CreateInstallationDatabase(const QString& path, const InstallOptions& options) {
    db::createFirebirdDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    try {
        db::Connection c(QStringLiteral("corvex_install"));
        c.params() = {QStringLiteral("DriverID=FB"), QStringLiteral("DATABASE=") + path,
                      QStringLiteral("USER_NAME=SYSDBA")};
        c.open();
        const QVariantMap params{{QStringLiteral("store_no"), options.storeNo}};
        QDir dir(SchemaFolder());
        for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                throw db::DbError(QStringLiteral("cannot read ") + f.fileName());
            for (const QString& statement : SplitSqlScript(QString::fromUtf8(f.readAll())))
                c.exec(statement, params);
        }
        c.close();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace core
