#include "core/DateFormat.h"

#include <QLocale>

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
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    return u'/';
}

} // namespace core
