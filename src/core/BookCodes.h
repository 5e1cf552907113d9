#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The check character of a book code. A body of at most 10 characters gets the ISBN-10 check
// character of its first nine digits (modulus 11, "X" for ten); a body of 12 or more the
// EAN-13 check digit of its first twelve (weights 1 and 3, modulus 10); exactly 11 characters
// give the empty text. A non-digit among the weighed characters, or fewer than nine of them,
// throws std::invalid_argument.
QString IsbnCheckDigit(const QString& body);

// True when an ISBN-10 or EAN-13 code's check character is wrong (an ISBN-10 "x" counts as
// "X"), or when the code is neither 10 nor 13 characters long. A non-digit among the weighed
// characters throws std::invalid_argument.
bool IsbnChecksumError(const QString& code);

// The ISSN check character of a 7-digit body (weights 8 down to 2, modulus 11, "X" for ten).
// A non-digit, or fewer than seven, throws std::invalid_argument.
QString IssnCheckDigit(const QString& body);

// The 8-character ISSN (no hyphen) inside a 977 periodical code longer than 12 characters;
// any other code comes back unchanged.
QString EanToIssn(const QString& code);

// The publisher part of a book code, by which books are grouped and publishers found: for a
// group-7 ISBN the digit after the group tells the length of the publisher code that follows
// it; an EAN loses its 978 prefix first, a 977 code gives the first four digits of its ISSN, an
// 8-character ISSN its first four, an old unified book number ("15...") the part before its
// ".". "-1" when it cannot be told.
QString GetIsbnPublisherCode(const QString& code);

// A group-7 ISBN-10 with its hyphens, 7536600011 as 7-5366-0001-1; any other text unchanged.
QString FormatIsbn10(const QString& isbn);

// The texts a book of this code may be stored under: the code as given, and for an ISBN (an
// ISBN-10, or an EAN-13 of 978, given with or without hyphens) both its ISBN-10 and its EAN-13,
// each without hyphens and hyphenated as a group-7 ISBN is. 9787536600011 gives 9787536600011,
// 7536600011, 7-5366-0001-1 and 978-7-5366-0001-1. Upper case, no text twice; any other code
// gives itself alone (none when blank).
QStringList IsbnForms(const QString& code);

} // namespace core
