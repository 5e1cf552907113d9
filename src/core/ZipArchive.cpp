/*
 * Wraps one minizip handle whose position is shared: listing and locating move it, and opening a
 * member acts on wherever it stands, so both read paths locate first and open directly after. One
 * path gathers the member in memory, the other hands out a device that inflates through the same
 * handle and closes the member with itself. An archive that failed to open leaves a null handle,
 * on which lookups find nothing.
 */
#include "core/ZipArchive.h"

#include <QFile>
#include <algorithm>
#include <minizip/unzip.h>

namespace core {

namespace {

// The archive's current member, inflated as it is pulled, up to a cap when one is given.
class MemberDevice final : public QIODevice {
public:
    MemberDevice(unzFile zip, qint64 cap) : zip_(zip), cap_(cap) {}
    ~MemberDevice() override { close(); }
    bool isSequential() const override { return true; }
    bool overCap() const { return overCap_; }
    void close() override {
        // The destructor closes again after an explicit close; without this check that would close
        // whatever member is open on the shared handle by then.
        if (isOpen())
            unzCloseCurrentFile(zip_);
        QIODevice::close();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (overCap_)
            return -1;
        // The limit of 1 MiB per call keeps a 64-bit request within the library's unsigned length
        // and int result.
        const int n =
            unzReadCurrentFile(zip_, data, static_cast<unsigned>(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0)
            return -1;
        inflated_ += n;
        // Reaching the cap exactly is allowed: with a cap of 1000, chunks of 600 and 400 pass, but
        // 600 and 401 make 1001 and the second is withheld.
        if (cap_ >= 0 && inflated_ > cap_) {
            overCap_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile zip_;
    qint64 cap_;
    qint64 inflated_ = 0;
    bool overCap_ = false;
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

std::unique_ptr<QIODevice> ZipArchive::openMember(const QString& name, qint64 maxBytes) const {
    // The lookup also makes the member current, which is what the open call then acts on.
    if (!contains(name) || unzOpenCurrentFile(handle_) != UNZ_OK)
        return nullptr;
    auto device = std::make_unique<MemberDevice>(handle_, maxBytes);
    device->open(QIODevice::ReadOnly);
    return device;
}

bool ZipArchive::overCap(const QIODevice& member) {
    const auto* device = dynamic_cast<const MemberDevice*>(&member);
    return device && device->overCap();
}

QByteArray ZipArchive::read(const QString& name, bool* ok, qint64 maxBytes) const {
    if (ok)
        *ok = false;
    if (!handle_ || unzLocateFile(handle_, name.toUtf8().constData(), 1) != UNZ_OK)
        return {};
    if (unzOpenCurrentFile(handle_) != UNZ_OK)
        return {};
    QByteArray data;
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(handle_, buffer, sizeof buffer)) > 0) {
        // Tested before appending, so the gathered data never grows past the cap.
        if (maxBytes >= 0 && data.size() + n > maxBytes) {
            unzCloseCurrentFile(handle_);
            return {};
        }
        data.append(buffer, n);
    }
    // A member whose checksum does not match reports an error at its close.
    const bool good = n == 0 && unzCloseCurrentFile(handle_) == UNZ_OK;
    if (ok)
        *ok = good;
    return good ? data : QByteArray();
}

} // namespace core
