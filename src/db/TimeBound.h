#pragma once

#include <QDateTime>
#include <QString>

namespace db {

class Connection;

// Times that serve as marks or bounds (exchange, queues) travel as text of the database's full
// precision. Firebird keeps 1/10 000 s while Qt's driver hands a timestamp over in milliseconds,
// so a bound read or bound as QDateTime misses the newest row: it is never <= its own bound.
//
// The texts are "yyyy-mm-dd hh:mm:ss" followed by the fraction the kind keeps (".ffff" on
// Firebird, ".ffffff" on MySQL).
enum class TimeKind { Firebird, MySql, Other };
TimeKind TimeKindOf(const Connection& connection);

// SQL that selects the timestamp expression as such a text.
QString TimeTextSql(const Connection& connection, const QString& expression);
// SQL of the named parameter (without its colon) holding such a text, as a timestamp: usable
// in a comparison and as a value written.
QString TimeParamSql(const Connection& connection, const QString& parameter);
// The text fitted to what the connection's kind parses: a longer fraction is cut (Firebird
// keeps four digits), "/" date separators become "-". Empty stays empty.
QString TimeTextFor(const Connection& connection, const QString& text);
// The text of a time known only as a QDateTime (milliseconds).
QString TimeTextOf(const QDateTime& time);
// Earlier than every stored time: the mark of a table that has no rows yet.
QString EarliestTimeText();

} // namespace db
