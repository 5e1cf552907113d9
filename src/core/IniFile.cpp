/*
 * Parses an INI file once into nested hashes and answers lookups from memory. load lower-cases
 * section and key names, and readString lower-cases its arguments to match.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace core {

IniFile::IniFile(const QString& path) {
    load(path);
}

bool IniFile::load(const QString& path) {
    // Old content is dropped before the file is opened, so after a failed load every lookup gives
    // its default.
    loaded_ = false;
    sections_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    // Files written by hand on Chinese Windows are GBK; everything else here is UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("GBK").decode(bytes);

    // Keys that come before the first section line are stored under the empty section name.
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A missing "]" takes the rest of the line as the name; "[Data Base]" has it at 10, so
            // 9 characters are taken, giving "data base".
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue; // not a key line: ignored, as the system's INI reader does
        QString value = line.mid(eq + 1).trimmed();
        // The size test keeps a lone quote character from counting as a pair.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        QHash<QString, QString>& keys = sections_[section];
        const QString key = line.left(eq).trimmed().toLower();
        if (!keys.contains(key)) // the first occurrence wins
            keys.insert(key, value);
    }
    loaded_ = true;
    return true;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const auto s = sections_.constFind(section.toLower());
    if (s == sections_.constEnd())
        return defaultValue;
    const auto k = s->constFind(key.toLower());
    // A key present with an empty value returns that empty value, not the default.
    return k == s->constEnd() ? defaultValue : *k;
}

} // namespace core
