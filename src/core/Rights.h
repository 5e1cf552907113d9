#pragma once

#include <QString>

namespace core {

// Whether the logged-in operator (or the rights group named by its department) holds the
// right code in the store; a refusal with showMsg shows "对不起，你没有[...]这个权限！".
bool HasRight(const QString& storeNo, const QString& rightCode, bool showMsg);

} // namespace core
