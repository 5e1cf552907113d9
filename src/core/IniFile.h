#pragma once

#include <QHash>
#include <QString>

namespace core {

// A read-only INI file as the program's own files use it (network.ini): "[section]" lines and
// "key=value" lines; section and key names are matched without regard to case and may hold
// spaces; values are taken literally (a Windows path keeps its backslashes), trimmed, and lose
// one pair of surrounding quotes. UTF-8 files are read as such, others as GBK.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path);

    bool load(const QString& path); // false when the file is missing or unreadable
    bool isLoaded() const { return loaded_; }
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;

private:
    bool loaded_ = false;
    QHash<QString, QHash<QString, QString>> sections_; // lower-case section -> lower-case key -> value
};

} // namespace core
