#include "core/Password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace core {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Enough to make guessing costly, few enough that a login stays well under a tenth of a second.
constexpr int kIterations = 10000;
// A stored value with a larger count is not one this program wrote; refusing it keeps a
// tampered row from stalling the login.
constexpr int kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
static_assert(kSaltBytes % 4 == 0, "the salt is filled 32 bits at a time");
constexpr int kHashBytes = 32;

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parseHash(const QString& stored, ParsedHash& out) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty())
        return false;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations, int length) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              quint64(length));
}

// Compares without stopping at the first difference, so the time taken says nothing about
// how much of a guess was right.
bool equalBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString HashPassword(const QString& plain) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = derive(plain, salt, kIterations, kHashBytes);
    return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) +
           u'$' + QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString& stored) {
    ParsedHash parsed;
    return parseHash(stored, parsed);
}

bool CheckPassword(const QString& stored, const QString& typed) {
    ParsedHash parsed;
    if (!parseHash(stored, parsed))
        return stored == typed;
    return equalBytes(derive(typed, parsed.salt, parsed.iterations, int(parsed.hash.size())), parsed.hash);
}

} // namespace core
