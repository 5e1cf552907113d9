#pragma once

#include "core/BookCodes.h"

#include <QString>

namespace test {

// A book code whose check digit is right: the prefix ("978", "97871"), the number zero-padded to
// twelve digits in all, then its EAN-13 check digit. 978 and 1255 give 9780000012557.
inline QString Ean13(const QString& prefix, int number) {
    const QString body = prefix + QStringLiteral("%1").arg(number, 12 - int(prefix.size()), 10, QChar(u'0'));
    return body + core::IsbnCheckDigit(body);
}

} // namespace test
