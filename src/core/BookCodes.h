#pragma once

#include <QString>

namespace core {

// The check character of a book code. A body of at most 10 characters gets the ISBN-10 check
// character of its first nine digits (modulus 11, "X" for ten); a body of 12 or more the
// EAN-13 check digit of its first twelve (weights 1 and 3, modulus 10); exactly 11 characters
// give the empty text. A non-digit among the weighed characters, or fewer than nine of them,
// throws std::invalid_argument.
QString IsbnCheckDigit(const QString& body);

} // namespace core
