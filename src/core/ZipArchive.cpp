#include "core/ZipArchive.h"

#include <QFile>
#include <minizip/unzip.h>

namespace core {

ZipArchive::ZipArchive(const QString& path) : handle_(unzOpen64(QFile::encodeName(path).constData())) {}

ZipArchive::~ZipArchive() {
    if (handle_)
        unzClose(handle_);
}

bool ZipArchive::isOpen() const {
    return handle_ != nullptr;
}

QStringList ZipArchive::names() const {
    QStringList result;
    if (!handle_)
        return result;
    for (int rc = unzGoToFirstFile(handle_); rc == UNZ_OK; rc = unzGoToNextFile(handle_)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(handle_, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            result << QString::fromUtf8(name);
    }
    return result;
}

QByteArray ZipArchive::read(const QString& name, bool* ok) const {
    if (ok)
        *ok = false;
    if (!handle_ || unzLocateFile(handle_, name.toUtf8().constData(), 1) != UNZ_OK)
        return {};
    if (unzOpenCurrentFile(handle_) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(handle_, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    // A member whose checksum does not match reports an error at its close.
    const bool good = n == 0 && unzCloseCurrentFile(handle_) == UNZ_OK;
    if (ok)
        *ok = good;
    return good ? data : QByteArray();
}

} // namespace core
