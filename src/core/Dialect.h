#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {
class Dataset;
}

namespace core {

// SQL that differs between the database kinds. Every statement whose syntax differs is built
// through these routines, chosen by the run-time database kind (G().Gs_DbType): "Intrbase" is
// Firebird; the SQL Server text serves "Mssql" and every other kind unless a routine says more.
namespace sql {

bool IsFirebird();

QString ServerClock(); // "current_timestamp", "sysdate" (Oracle) or "getdate()"
QString Iif(const QString& cond, const QString& a, const QString& b);
QString IfNull(const QString& expr, const QString& replacement = QStringLiteral("0"));
QString CharLength(const QString& expr);
// Characters from position p, n of them on SQL Server; through position n with Firebird's
// substr, which takes an end position.
QString Substr(const QString& expr, const QString& p, const QString& n);
QString Concat(const QStringList& parts);
QString Milliseconds(const QString& timeExpr);
// One part ("day", "month", "year") of a date or time as a number.
QString DatePart(const QString& part, const QString& timeExpr);
QString FloatType();
QString DateTimeType();
// "alter table T add a ..., add b ..." (Firebird) or "alter table T add a ..., b ..." (SQL Server).
QString AddColumns(const QString& table, const QStringList& columnDefinitions);
QString AlterColumnType(const QString& table, const QString& column, const QString& type);
// A complete create-index statement; SQL Server keeps indexes in the INDEXGRP file group.
QString CreateIndex(const QString& indexStatement);
// Deletes the lines of the headers chosen by headerCondition (a condition on alias b).
// The line and header tables are joined on joinCondition (aliases a = lines, b = headers).
QString DeleteLinesOfHeaders(const QString& lineTable, const QString& headerTable,
                             const QString& joinCondition, const QString& headerCondition);
// The select (no order by) with its columns and no rows, for a list that starts empty. Firebird
// still visits every row under a condition that is never true, so it is told to stop at none.
// `firebird`: the kind of the database the statement runs on, the program's own by default.
QString NoRows(const QString& select, bool firebird = IsFirebird());
// What a whole statement (its order by included) that already holds a condition that is never
// true ends with, so that Firebird stops at no rows instead of testing it against every row;
// empty for the other servers, which see that such a condition is false before reading.
QString StopAtNoRows(bool firebird = IsFirebird());

} // namespace sql

QString ReplaceServerTime(const QString& sqlText, const QString& paramName);
// Appends the outer join of lines a to their catalogue rows b and the start of the where clause.
// The join takes the store as well while MULTIBOOKIDTYPE is "0", or always with alwaysByStore: a
// catalogue that shares book ids between stores still has one row per store holding the id.
QString AppendBookInfoJoin(const QString& sqlText, bool alwaysByStore = false);
QDateTime GetServerDateTime();

// Creates the numbered view Name + N (Mode other than "0") and returns its name, or drops the
// view Name (Mode "0") and returns the empty text. One transaction; rolled back on failure.
QString CreateTempView(const QString& name, const QString& selectSql, const QString& mode);

// Applies the cached updates of one dataset in a transaction: committed and cleared together,
// or rolled back with the change log kept. A row the database rejects fails the whole apply.
void ApplyUpdatesInTrans(db::Dataset& query);

} // namespace core
