#pragma once

#include <QString>

namespace core {

// Shared settings in wq_configure, on the main connection (inside the caller's transaction when
// one is open). A missing key is inserted with the reader's default: the first reader fixes it.
QString GetConfigValue(const QString& name, const QString& defaultValue);
bool GetConfigFlag(const QString& name, const QString& defaultValue);
void SetConfigValue(const QString& name, const QString& value);
QString SetConfigFlag(const QString& name, bool flag);

// A per-machine value of the registry key. Mode "0" reads (an empty value gets Value written
// and returned, unless Value is "*"); any other mode writes Value and returns the empty text.
// An unopenable key returns Value.
QString RegValue(const QString& name, const QString& value, const QString& mode);

// The reversible scrambler of stored database passwords: groups of five decimal digits.
QString EncryptStr(const QString& text, const QString& key);
QString DecryptStr(const QString& text, const QString& key);
// Whether a stored text is in the scrambled form (at least 25 digits, in whole groups of five);
// an older value typed in plain is used as it stands.
bool IsScrambledText(const QString& text);

} // namespace core
