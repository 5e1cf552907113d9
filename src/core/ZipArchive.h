#pragma once

#include <QByteArray>
#include <QIODevice>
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
    bool contains(const QString& name) const;
    // The member's whole content; empty (and ok false) when it is missing or unreadable.
    QByteArray read(const QString& name, bool* ok = nullptr) const;
    // The member as a sequential device that inflates as it is read, so a large member is never
    // held whole; null when it is missing or cannot be opened. A read error shows as readData
    // returning -1. The archive has one member open at a time: the device must be gone before
    // the next read() or openMember(), and before the archive.
    std::unique_ptr<QIODevice> openMember(const QString& name) const;

private:
    void* handle_ = nullptr;
};

} // namespace core
