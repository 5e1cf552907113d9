#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace core {

// The machine's registry key HKLM\SOFTWARE\Corvex, kept in an INI file (RegistryFilePath(),
// group "SOFTWARE/Corvex"). Value names are matched without regard to case, as the registry does.
class RegistryKey {
public:
    enum class Access { Read, Write };

    // The key exists once anything has been stored in it: a missing file is a missing key,
    // which opens for reading as empty but means "never configured".
    static bool exists();

    RegistryKey();
    ~RegistryKey();

    // Read access fails when the file exists but cannot be read or parsed; write access also
    // creates the file and its folder. A failed open leaves the file untouched.
    bool open(Access access);
    bool isOpen() const { return settings_ != nullptr; }
    QString errorText() const { return error_; }

    QString read(const QString& name) const; // empty when the value does not exist
    bool contains(const QString& name) const;
    void write(const QString& name,
               const QString& value); // throws std::runtime_error when it cannot be stored
    void close();

private:
    QString actualKey(const QString& name) const;
    std::unique_ptr<QSettings> settings_;
    Access access_ = Access::Read;
    QString error_;
};

} // namespace core
