#pragma once

#include <QString>

namespace core {

// Operator passwords are stored as salted PBKDF2-SHA256 hashes in the form
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" (under 100 characters).
QString HashPassword(const QString& plain);

// True when stored has the hash form above (a value an older database kept in plain text is not).
bool IsPasswordHash(const QString& stored);

// Checks a typed password against a stored value: a hash is verified; any other stored value is
// an older database's plain text and must match exactly.
bool CheckPassword(const QString& stored, const QString& typed);

} // namespace core
