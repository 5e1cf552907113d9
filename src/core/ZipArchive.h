#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace core {

// Reads the members of a zip archive (an .xlsx workbook is one). Built on the system's minizip,
// the same library the workbook writer packs with, so reading and writing workbooks can live in
// one program.
class ZipArchive {
public:
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const;
    QStringList names() const;
    // The member's whole content; empty (and ok false) when it is missing or unreadable.
    QByteArray read(const QString& name, bool* ok = nullptr) const;

private:
    void* handle_ = nullptr;
};

} // namespace core
