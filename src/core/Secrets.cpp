/*
 * Looks up start-up credentials, the registry first and a built-in text second. Each public
 * function passes its registry name and default to one shared lookup, which opens the key anew on
 * every call and keeps no result here.
 */
#include "core/Secrets.h"

#include "core/Registry.h"

namespace core {

namespace {
// An installation replaces a built-in value by setting the registry value; nothing writes it.
QString secret(const QString& name, const QString& builtIn) {
    RegistryKey key;
    if (key.open(RegistryKey::Access::Read)) {
        const QString stored = key.read(name);
        // A missing and an empty value both fall through to the default, so an installation cannot
        // set one of these to blank.
        if (!stored.isEmpty())
            return stored;
    }
    return builtIn;
}
} // namespace

QString DefaultDbPassword() {
    return secret(QStringLiteral("DB_DEFAULTPASS"), QStringLiteral("qd8273"));
}
QString FixedServerPassword() {
    return secret(QStringLiteral("DB_SERVERPASS"), QStringLiteral("pK4wZr9N"));
}
QString ReplacementDbPassword() {
    return secret(QStringLiteral("DB_REPLACEPASS"), QStringLiteral("zevovodav"));
}
QString MembShareUser() {
    return secret(QStringLiteral("MEMBSHARE_USER"), QStringLiteral("mfptmbvnok"));
}
QString MembSharePassword() {
    return secret(QStringLiteral("MEMBSHARE_PASS"), QStringLiteral("mfpt9080"));
}
QString InitialOperatorPassword() {
    return secret(QStringLiteral("INIT_OPERATORPASS"), QStringLiteral("907185"));
}

} // namespace core
