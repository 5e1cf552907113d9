#include "core/Settings.h"

#include "core/Convert.h"
#include "core/Registry.h"
#include "core/WQdata.h"
#include "db/DbError.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace core {

namespace {
// A text that was never set (no default given) is stored as the empty text: a null value would
// read back the same but compare as no value at all in SQL.
QString storable(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

QString GetConfigValue(const QString& name, const QString& defaultValue) {
    db::Connection& c = MainDb();
    db::Query q =
        c.exec(QStringLiteral("select myvalue from wq_configure where name=:name"), {{"name", name}});
    if (q.next())
        return q.value(0).toString();
    c.execSql(QStringLiteral("insert into wq_configure(name,myvalue) values(:name,:myvalue)"),
              {{"name", name}, {"myvalue", storable(defaultValue)}});
    return storable(defaultValue);
}

bool GetConfigFlag(const QString& name, const QString& defaultValue) {
    return GetConfigValue(name, defaultValue) == u"1";
}

void SetConfigValue(const QString& name, const QString& value) {
    db::Connection& c = MainDb();
    const QVariantMap params{{"name", name}, {"myvalue", storable(value)}};
    if (c.execSql(QStringLiteral("update wq_configure set myvalue=:myvalue where name=:name"), params) == 0)
        c.execSql(QStringLiteral("insert into wq_configure(name,myvalue) values(:name,:myvalue)"), params);
}

QString SetConfigFlag(const QString& name, bool flag) {
    const QString value = flag ? QStringLiteral("1") : QStringLiteral("0");
    SetConfigValue(name, value);
    return value;
}

QString RegValue(const QString& name, const QString& value, const QString& mode) {
    RegistryKey key;
    if (!key.open(mode == u"0" ? RegistryKey::Access::Read : RegistryKey::Access::Write))
        return value;
    if (mode != u"0") {
        key.write(name, value);
        return {};
    }
    QString result = key.read(name);
    if (value == u"*" || !result.trimmed().isEmpty())
        return result;
    RegistryKey writer;
    if (writer.open(RegistryKey::Access::Write))
        writer.write(name, value);
    return value;
}

// ---- password scrambler ---------------------------------------------------------------------
// Stored values (registry "userpass", network.ini "password", the other site's passwords) are in
// this form, so its layout is fixed: byte 0 the length, then the text in the GBK code page,
// taken two bytes to a 16-bit word, each word plus the key's offset written as five digits.

namespace {

int scramblerOffset(const QString& key) {
    // The three fixed offsets; all below 34465 so that a word plus its offset keeps five digits.
    if (key == u"0")
        return 12721;
    if (key == u"1")
        return 23357;
    if (key == u"2")
        return 31489;
    return StrToInt(key);
}

QByteArray toCodePage(const QString& text) {
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk.encode(text);
    if (bytes.size() <= 255)
        return bytes;
    // Cut to 255 bytes without splitting a double-byte character.
    qsizetype chars = text.size();
    while (bytes.size() > 255 && chars > 0) {
        --chars;
        QStringEncoder again("GBK");
        bytes = again.encode(QStringView(text).left(chars));
    }
    return bytes;
}

} // namespace

QString EncryptStr(const QString& text, const QString& key) {
    const int offset = scramblerOffset(key);
    const QByteArray bytes = toCodePage(text);
    const int n = int(bytes.size());

    std::array<unsigned char, 257> buffer{}; // zero filler keeps the result the same for the same text
    buffer[0] = static_cast<unsigned char>(n);
    if (n > 0 && n < 10) {
        // Short texts are repeated so the digits do not give the length away.
        QByteArray filled = bytes;
        while (filled.size() < 10)
            filled += filled;
        filled.truncate(255);
        std::copy(filled.cbegin(), filled.cend(), buffer.begin() + 1);
    } else {
        std::copy(bytes.cbegin(), bytes.cend(), buffer.begin() + 1);
    }

    int count = (n % 2 == 0) ? n + 2 : n + 1;
    if (count < 10)
        count = 10;
    QString out;
    out.reserve(count / 2 * 5);
    for (int k = 0; k < count / 2; ++k) {
        const int word = buffer[2 * k] + 256 * buffer[2 * k + 1];
        out += QStringLiteral("%1").arg(word + offset, 5, 10, QLatin1Char('0'));
    }
    return out;
}

QString DecryptStr(const QString& text, const QString& key) {
    const int offset = scramblerOffset(key);
    // An empty stored password is an empty password (the classic routine gave 35 blanks).
    if (text.isEmpty())
        return {};

    std::array<unsigned char, 256> buffer{};
    buffer[0] = 35;
    std::fill(buffer.begin() + 1, buffer.begin() + 36, ' ');
    int word = 0;
    for (qsizetype pos = 0; pos < text.size() && word < 128; pos += 5, ++word) {
        const QString group = text.mid(pos, 5);
        const int value = StrToInt(group);
        const unsigned v = static_cast<unsigned>(value - offset) & 0xFFFFu;
        buffer[2 * word] = static_cast<unsigned char>(v & 0xFF);
        buffer[2 * word + 1] = static_cast<unsigned char>(v >> 8);
    }
    const int n = buffer[0];
    const QByteArray bytes(reinterpret_cast<const char*>(buffer.data()) + 1, n);
    return QStringDecoder("GBK").decode(bytes);
}

bool IsScrambledText(const QString& text) {
    if (text.size() < 25 || text.size() % 5 != 0)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace core
