#include "core/ZipArchive.h"

#include <QFile>
#include <algorithm>
#include <minizip/unzip.h>

namespace core {

namespace {

// The archive's current member, inflated as it is pulled.
class MemberDevice final : public QIODevice {
public:
    explicit MemberDevice(unzFile zip) : zip_(zip) {}
    ~MemberDevice() override { close(); }
    bool isSequential() const override { return true; }
    void close() override {
        if (isOpen())
            unzCloseCurrentFile(zip_);
        QIODevice::close();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const int n =
            unzReadCurrentFile(zip_, data, static_cast<unsigned>(std::min<qint64>(maxSize, 1 << 20)));
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile zip_;
};

} // namespace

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

bool ZipArchive::contains(const QString& name) const {
    return handle_ && unzLocateFile(handle_, name.toUtf8().constData(), 1) == UNZ_OK;
}

std::unique_ptr<QIODevice> ZipArchive::openMember(const QString& name) const {
    if (!contains(name) || unzOpenCurrentFile(handle_) != UNZ_OK)
        return nullptr;
    auto device = std::make_unique<MemberDevice>(handle_);
    device->open(QIODevice::ReadOnly);
    return device;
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
