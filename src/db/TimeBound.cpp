/*
 * Carries timestamps as text, in SQL chosen by the connection's driver name. TimeTextSql selects a
 * timestamp as text, TimeTextFor cuts such text to the digits the kind takes, and TimeParamSql
 * turns the bound text back into a timestamp on the server. Drivers other than QIBASE and QMYSQL
 * get the convert form.
 */
#include "db/TimeBound.h"

#include "db/Connection.h"

namespace db {

TimeKind TimeKindOf(const Connection& connection) {
    // Called for every row copied: an open connection knows its driver without parsing its
    // parameter lines again.
    const QString driver = connection.driverName();
    if (driver == u"QIBASE")
        return TimeKind::Firebird;
    if (driver == u"QMYSQL")
        return TimeKind::MySql;
    return TimeKind::Other;
}

QString TimeTextSql(const Connection& connection, const QString& expression) {
    switch (TimeKindOf(connection)) {
    case TimeKind::Firebird:
        return QStringLiteral("cast(%1 as varchar(24))").arg(expression);
    case TimeKind::MySql:
        return QStringLiteral("date_format(%1,'%Y-%m-%d %H:%i:%s.%f')").arg(expression);
    case TimeKind::Other:
        break;
    }
    return QStringLiteral("convert(varchar(30),%1,121)").arg(expression);
}

QString TimeParamSql(const Connection& connection, const QString& parameter) {
    switch (TimeKindOf(connection)) {
    case TimeKind::Firebird:
        // The inner cast types the parameter as text, so the fourth fraction digit is not lost to
        // a millisecond timestamp on the way.
        return QStringLiteral("cast(cast(:%1 as varchar(24)) as timestamp)").arg(parameter);
    case TimeKind::MySql:
        return QStringLiteral("cast(:%1 as datetime(6))").arg(parameter);
    case TimeKind::Other:
        break;
    }
    return QStringLiteral("convert(datetime,:%1,121)").arg(parameter);
}

QString TimeTextFor(const Connection& connection, const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    t.replace(u'/', u'-');
    const qsizetype dot = t.indexOf(u'.');
    const int keep = TimeKindOf(connection) == TimeKind::Firebird ? 4
                     : TimeKindOf(connection) == TimeKind::MySql  ? 6
                                                                  : 3;
    // Only the excess is cut, without rounding: "12:00:00.123456" keeps .1234 on Firebird, .123456
    // on MySQL and .123 elsewhere. Shorter fractions are not padded.
    if (dot >= 0 && t.size() - dot - 1 > keep)
        t.truncate(dot + 1 + keep);
    return t;
}

QString TimeTextOf(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString EarliestTimeText() {
    return QStringLiteral("1900-01-01 00:00:00.000");
}

} // namespace db
