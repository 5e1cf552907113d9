#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The classes of goods that are not books (NOBOOKINSELLCLASS): class names separated by "," or
// "，", each trimmed. A book's class is one of them only when it equals a name of the list
// exactly, so "文具" in the list does not catch the class "文具盒". The book card, the order
// lines of both sides and the till all ask this routine, so a book gets one price everywhere.
QStringList NoBookClassList(const QString& classList);
bool IsNoBookClass(const QString& classList, const QString& bookClass);

} // namespace core
