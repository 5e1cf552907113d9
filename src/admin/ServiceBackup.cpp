// The full backup through the Firebird services API of the client library. In this process the
// embedded engine holds the database file, so an outside gbak could not open it; the service
// manager attached here runs in-process and shares it.
#include "admin/Backup.h"

#include "core/AppPaths.h"
#include "core/Secrets.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <ibase.h>
#include <stdexcept>

namespace admin {

namespace {

// fb_interpret moves p forward by one message per call and returns 0 at the end, so each message
// becomes one line. The walk uses its own pointer because the call changes it.
QString statusText(const ISC_STATUS* status) {
    QStringList parts;
    const ISC_STATUS* p = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(u'\n');
}

// Writes tag, length, bytes. The attach block takes a one-byte length, so at most 255 bytes; the
// backup request takes two bytes, low byte first. A value of 300 bytes (0x012C) gets the length
// bytes 2C 01.
void addString(QByteArray& block, char tag, const QByteArray& value, bool twoByteLength) {
    block.append(tag);
    if (twoByteLength) {
        block.append(static_cast<char>(value.size() & 0xff));
        block.append(static_cast<char>((value.size() >> 8) & 0xff));
    } else {
        block.append(static_cast<char>(value.size()));
    }
    block.append(value);
}

// 154624 -> "154 624", as the status line shows a size.
QString groupedDigits(const QString& digits) {
    // Works from the right so that positions still to come do not shift: "1234567" gets a space at
    // 4, then at 1, giving "1 234 567". Stopping at 0 keeps "154" free of a leading space.
    QString text = digits;
    for (qsizetype at = text.size() - 3; at > 0; at -= 3)
        text.insert(at, u' ');
    return text;
}

// Detaches on every way out of FullBackup, the throws included. The handle stays 0 until an attach
// succeeds, and then there is nothing to detach.
class ServiceHandle {
public:
    ~ServiceHandle() {
        if (handle) {
            ISC_STATUS_ARRAY status;
            isc_service_detach(status, &handle);
        }
    }
    isc_svc_handle handle = 0;
};

} // namespace

// The patterns may match anywhere in the line, so a prefix before the words does no harm. A line
// ending in "writing data for table WQ_OPERATOR" shows wq_operator; a line matching neither
// pattern gets the general text.
QString BackupProgressText(const QString& serviceLine) {
    static const QRegularExpression finished(QStringLiteral("(\\d+) bytes written"));
    static const QRegularExpression table(QStringLiteral("writing data for table (\\S+)"));
    if (const QRegularExpressionMatch m = finished.match(serviceLine); m.hasMatch())
        return QStringLiteral("备份成功，写入 %1 字节").arg(groupedDigits(m.captured(1)));
    if (const QRegularExpressionMatch m = table.match(serviceLine); m.hasMatch())
        return QStringLiteral("正在备份数据表 %1...").arg(m.captured(1).toLower());
    return QStringLiteral("正在备份数据库...");
}

void FullBackup(const db::Connection& source, const QString& serverIp, const QString& backupFile,
                const StatusFn& status) {
    const db::DriverSettings main = source.settings();
    const QString ip = serverIp.trimmed();
    QString file = backupFile.trimmed();
    if (file.isEmpty())
        throw std::invalid_argument("Interbase安装路径不能为空！");
    // With a server address the path belongs to the other machine, so it is neither completed nor
    // checked here.
    if (ip.isEmpty() && QDir::isRelativePath(file))
        file = core::ProgramFolder() + file;
    // The service replaces an existing file without a word: a database there (the second
    // database of this very window, by default) would be lost.
    if (ip.isEmpty() && IsFirebirdDatabaseFile(file))
        throw std::invalid_argument(
            ("备份文件 " + file + " 是一个数据库文件，不能作为备份文件，请换一个文件名。").toStdString());

    QString database = main.databaseName;
    // Host "db1" with port 3051 gives "db1/3051:" before the path; with port 0 it gives "db1:".
    if (ip.isEmpty() && !main.host.isEmpty())
        database = main.host + (main.port > 0 ? QStringLiteral("/%1").arg(main.port) : QString()) +
                   QLatin1Char(':') + database;
    const QByteArray serviceName =
        (ip.isEmpty() ? QStringLiteral("service_mgr") : ip + QStringLiteral(":service_mgr")).toUtf8();

    // The two version bytes must lead the block; the tagged values follow.
    QByteArray spb;
    spb.append(static_cast<char>(isc_spb_version));
    spb.append(static_cast<char>(isc_spb_current_version));
    addString(spb, isc_spb_user_name, QByteArrayLiteral("SYSDBA"), false);
    addString(spb, isc_spb_password, core::DefaultDbPassword().toUtf8(), false);

    ISC_STATUS_ARRAY st;
    ServiceHandle svc;
    if (isc_service_attach(st, static_cast<unsigned short>(serviceName.size()), serviceName.constData(),
                           &svc.handle, static_cast<unsigned short>(spb.size()), spb.constData()))
        throw db::DbError(statusText(st));

    // The action byte comes first. Verbose carries no value and makes the service produce the
    // lines read below.
    QByteArray request;
    request.append(static_cast<char>(isc_action_svc_backup));
    addString(request, isc_spb_dbname, database.toUtf8(), true);
    addString(request, isc_spb_bkp_file, file.toUtf8(), true);
    request.append(static_cast<char>(isc_spb_verbose));
    if (isc_service_start(st, &svc.handle, nullptr, static_cast<unsigned short>(request.size()),
                          request.constData()))
        throw db::DbError(statusText(st));

    // The verbose lines, as the service writes them; an empty line ends the output.
    const char items[] = {isc_info_svc_line};
    // Error lines are gathered instead of thrown at once, so the output is read to its end and
    // reported whole.
    QStringList errors;
    char buffer[8192];
    for (;;) {
        if (isc_service_query(st, &svc.handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer,
                              buffer))
            throw db::DbError(statusText(st));
        if (buffer[0] != isc_info_svc_line)
            break;
        // Byte 0 is the tag, bytes 1 and 2 the length with the low byte first, and the text starts
        // at byte 3. Length bytes 1E 00 mean 30 bytes of text.
        const int length = isc_vax_integer(buffer + 1, 2);
        if (length <= 0)
            break;
        const QString line = QString::fromUtf8(buffer + 3, length);
        if (line.contains(QLatin1String("ERROR"), Qt::CaseInsensitive))
            errors << line;
        if (status)
            status(BackupProgressText(line));
    }
    if (!errors.isEmpty())
        throw db::DbError(errors.join(u'\n'));
}

} // namespace admin
