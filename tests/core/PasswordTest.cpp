/*
 * Checks how passwords are hashed and verified, including stored values that are plain text. A
 * hash is text of four parts joined by '$': scheme, count, salt and hash bytes in base64. The
 * tests cover the round trip, the random salt, unusual input, plain values, damaged hashes and the
 * time one check takes. IsPasswordHash and CheckPassword have to agree on what counts as a hash,
 * because a value that does not is compared as plain text.
 */
#include "core/Password.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <time.h>

namespace {

TEST(Password, HashVerifiesOnlyTheSamePassword) {
    const QString stored = core::HashPassword(QStringLiteral("907185"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();
    EXPECT_LE(stored.size(), 128); // wq_operator.pass
    EXPECT_FALSE(stored.contains(QStringLiteral("907185")));
    EXPECT_TRUE(core::IsPasswordHash(stored));

    EXPECT_TRUE(core::CheckPassword(stored, QStringLiteral("907185")));
    // Near misses: a changed digit, one digit short, one too many, nothing, and a leading blank.
    // Prefix matching or trimming of the input would let some of these through.
    for (const char* wrong : {"907186", "90718", "9071850", "", " 907185"})
        EXPECT_FALSE(core::CheckPassword(stored, QString::fromLatin1(wrong))) << wrong;
}

TEST(Password, SameTextHashesDifferentlyEachTime) {
    const QString a = core::HashPassword(QStringLiteral("secret"));
    const QString b = core::HashPassword(QStringLiteral("secret"));
    EXPECT_NE(a, b);
    // Splitting at '$' counts from 0, so field 2 is the third part. Different salts are what make
    // two hashes of one password differ, which is why a password is checked with CheckPassword and
    // not by hashing it again and comparing the texts.
    EXPECT_NE(a.section(u'$', 2, 2), b.section(u'$', 2, 2)); // the salts
    EXPECT_TRUE(core::CheckPassword(a, QStringLiteral("secret")));
    EXPECT_TRUE(core::CheckPassword(b, QStringLiteral("secret")));
}

TEST(Password, NonAsciiAndEmptyPasswords) {
    // The second value is a null QString, so the wrong password tried for it is just "x".
    for (const QString& plain : {QStringLiteral("口令ｐａｓｓ"), QString()}) {
        const QString stored = core::HashPassword(plain);
        EXPECT_TRUE(core::CheckPassword(stored, plain));
        EXPECT_FALSE(core::CheckPassword(stored, plain + u'x'));
    }
}

// A stored value that is not a hash is compared character by character: case counts, a trailing
// blank counts, and an empty stored value matches an empty password.
TEST(Password, OlderPlainTextValuesMatchExactly) {
    EXPECT_FALSE(core::IsPasswordHash(QStringLiteral("907185")));
    EXPECT_TRUE(core::CheckPassword(QStringLiteral("907185"), QStringLiteral("907185")));
    EXPECT_FALSE(core::CheckPassword(QStringLiteral("907185"), QStringLiteral("907186")));
    EXPECT_FALSE(core::CheckPassword(QStringLiteral("Abc"), QStringLiteral("abc")));
    EXPECT_FALSE(core::CheckPassword(QStringLiteral("abc"), QStringLiteral("abc ")));
    EXPECT_TRUE(core::CheckPassword(QString(), QString()));
}

TEST(Password, DamagedHashesAreNotHashes) {
    const QString good = core::HashPassword(QStringLiteral("pw"));
    // The damaged values below are built by replacing or dropping one of these four parts, so the
    // count is asserted before parts[3] is read.
    const QStringList parts = good.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    const QString damaged[] = {
        QStringLiteral("pbkdf2-sha1$") + parts.mid(1).join(u'$'),           // other scheme
        parts[0] + QStringLiteral("$x$") + parts.mid(2).join(u'$'),         // no count
        parts[0] + QStringLiteral("$0$") + parts.mid(2).join(u'$'),         // zero count
        parts[0] + QStringLiteral("$999999999$") + parts.mid(2).join(u'$'), // absurd count
        parts.mid(0, 3).join(u'$'),                                         // no hash
        parts.mid(0, 2).join(u'$') + QStringLiteral("$!!$") + parts[3],     // bad base64
        parts.mid(0, 3).join(u'$') + QStringLiteral("$"),                   // empty hash
    };
    for (const QString& d : damaged) {
        EXPECT_FALSE(core::IsPasswordHash(d)) << d.toStdString();
        EXPECT_FALSE(core::CheckPassword(d, QStringLiteral("pw"))) << d.toStdString();
        // Because the value is not recognised as a hash, the comparison falls back to plain text,
        // and the damaged text matches itself but not "pw".
        EXPECT_TRUE(core::CheckPassword(d, d)); // treated as plain text
    }

    // A well-formed hash of another password, or with one byte of the hash changed, fails.
    QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    // Flips the lowest bit of the first byte. The length and the base64 form stay valid, so the
    // value still counts as a hash and the comparison itself has to reject it.
    hash[0] = char(hash[0] ^ 1);
    const QString tampered = parts.mid(0, 3).join(u'$') + u'$' + QString::fromLatin1(hash.toBase64());
    EXPECT_TRUE(core::IsPasswordHash(tampered));
    EXPECT_FALSE(core::CheckPassword(tampered, QStringLiteral("pw")));
}

TEST(Password, CheckStaysQuickEnoughForALogin) {
    const QString stored = core::HashPassword(QStringLiteral("907185"));
    // The processor time of the check, which a busy machine does not stretch as it does the
    // time on the clock.
    const auto cpuMs = [] {
        // Seconds and nanoseconds are joined into milliseconds: 1 s and 250000000 ns give 1250.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    // Taken after HashPassword has run, so the limit of 1000 ms applies to the check alone.
    const qint64 start = cpuMs();
    EXPECT_TRUE(core::CheckPassword(stored, QStringLiteral("907185")));
    EXPECT_LT(cpuMs() - start, 1000);
}

} // namespace
