/*
 * Keeps named text values in one group of an INI file through QSettings. A write needs a
 * successful open for writing, while reading a closed key just gives empty or false. Reads and
 * writes both resolve the name through actualKey, so a name stored in another letter case is
 * reused, not doubled.
 */
#include "core/Registry.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <stdexcept>

namespace core {

bool RegistryKey::exists() {
    return QFileInfo::exists(RegistryFilePath());
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the full
// type to delete it.
RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::open(Access access) {
    close();
    error_.clear();
    access_ = access;
    const QString path = RegistryFilePath();
    const QFileInfo info(path);
    if (info.exists() && !info.isReadable()) {
        error_ = QStringLiteral("无法读取注册表文件：") + path;
        return false;
    }
    if (access == Access::Write && !info.exists() && !QDir().mkpath(info.absolutePath())) {
        error_ = QStringLiteral("无法创建注册表文件夹：") + info.absolutePath();
        return false;
    }
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("SOFTWARE/Corvex"));
    settings->childKeys(); // forces the read, so a broken file shows in status()
    if (settings->status() != QSettings::NoError) {
        error_ = QStringLiteral("注册表文件格式错误：") + path;
        return false;
    }
    // Set only after the status check, so isOpen() stays false when parsing failed.
    settings_ = std::move(settings);
    return true;
}

// Needs an open key. With "Pos_Port" stored, "POS_PORT" gives "Pos_Port"; an unknown name comes
// back unchanged for write to create.
QString RegistryKey::actualKey(const QString& name) const {
    const QStringList keys = settings_->childKeys();
    for (const QString& k : keys)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return name;
}

QString RegistryKey::read(const QString& name) const {
    if (!settings_)
        return {};
    return settings_->value(actualKey(name)).toString();
}

bool RegistryKey::contains(const QString& name) const {
    return settings_ && settings_->contains(actualKey(name));
}

void RegistryKey::write(const QString& name, const QString& value) {
    if (!settings_ || access_ != Access::Write)
        throw std::runtime_error("registry key not open for writing");
    settings_->setValue(actualKey(name), value);
    // Stores the value at once, so a failure shows in status() here and can be thrown to the
    // caller.
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw std::runtime_error(
            QStringLiteral("无法写入注册表文件：%1").arg(RegistryFilePath()).toStdString());
}

void RegistryKey::close() {
    settings_.reset();
}

} // namespace core
