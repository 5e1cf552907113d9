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
    // The member's whole content; empty (and ok false) when it is missing or unreadable, or when
    // it inflates to more than maxBytes (a damaged or hostile archive: nothing beyond the cap is
    // held).
    QByteArray read(const QString& name, bool* ok = nullptr, qint64 maxBytes = kNoCap) const;
    // The member as a sequential device that inflates as it is read, so a large member is never
    // held whole; null when it is missing or cannot be opened. A read error, and reading past
    // maxBytes of inflated content, show as readData returning -1 (overCap tells the two apart).
    // The archive has one member open at a time: the device must be gone before the next read()
    // or openMember(), and before the archive.
    std::unique_ptr<QIODevice> openMember(const QString& name, qint64 maxBytes = kNoCap) const;
    // Whether the device of openMember stopped at its cap.
    static bool overCap(const QIODevice& member);

    static constexpr qint64 kNoCap = -1;

private:
    void* handle_ = nullptr;
};

} // namespace core
