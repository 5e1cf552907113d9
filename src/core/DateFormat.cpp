/*
 * Holds one date pattern for the whole process and turns date text into values. The two do not
 * meet: parsing tries its own fixed list, so changing the pattern leaves it unaffected.
 */
#include "core/DateFormat.h"

#include <QLocale>
#include <QStringList>

namespace core {

namespace {
QString& shortDateFormat() {
    static QString format = QStringLiteral("yyyy/MM/dd");
    return format;
}
} // namespace

QString ShortDateFormat() {
    return shortDateFormat();
}

void SetShortDateFormat(const QString& format) {
    shortDateFormat() = format;
}

QChar LocaleDateSeparator() {
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Pattern letters, spaces and quotes are passed over, so "dd.MM.yy" gives ".".
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    return u'/';
}

QDateTime ParseDateTimeText(const QString& text) {
    // Tried in order, first valid result wins: "2024/3/5 8:5:9" fails the two-digit minute
    // patterns and matches "yyyy/M/d H:m:s".
    static const QStringList formats{
        QStringLiteral("yyyy/MM/dd hh:mm:ss"),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"),
        QStringLiteral("yyyy/M/d h:mm:ss"),
        QStringLiteral("yyyy-M-d h:mm:ss"),
        QStringLiteral("yyyy/M/d H:m:s"),
        QStringLiteral("yyyy-M-d H:m:s"),
        QStringLiteral("yyyy/M/d"),
        QStringLiteral("yyyy-M-d"),
    };
    const QString trimmed = text.trimmed();
    for (const QString& format : formats) {
        const QDateTime parsed = QDateTime::fromString(trimmed, format);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::fromString(trimmed, Qt::ISODate);
}

} // namespace core
