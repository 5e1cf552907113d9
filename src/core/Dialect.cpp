/*
 * Builds SQL text for the database kind in use and runs the few statements that need it: reading
 * the server clock, creating or dropping numbered views, applying cached updates. The text helpers
 * splice their arguments in unquoted and unchecked, so callers pass finished SQL fragments, not
 * user values. The kind is looked up when a helper is called, so text must be built after
 * Gs_DbType is set and used on that same kind of database.
 */
#include "core/Dialect.h"

#include "core/Counters.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QRegularExpression>

namespace core {

namespace sql {

bool IsFirebird() {
    return G().Gs_DbType == u"Intrbase";
}

QString ServerClock() {
    if (IsFirebird())
        return QStringLiteral("current_timestamp");
    if (G().Gs_DbType == u"Oracle")
        return QStringLiteral("sysdate");
    return QStringLiteral("getdate()");
}

// The text goes at the very end of a statement, after any order by, because Firebird accepts the
// rows clause only there.
QString StopAtNoRows(bool firebird) {
    return firebird ? QStringLiteral(" rows 0") : QString();
}

QString NoRows(const QString& select, bool firebird) {
    if (firebird)
        return select + StopAtNoRows(true);
    // Whole-word match, so a column called whereabouts does not count. "select id from t" becomes
    // "select id from t where 1=0"; a select that already has a where gets " and 1=0" instead.
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return select + (select.contains(where) ? QStringLiteral(" and 1=0") : QStringLiteral(" where 1=0"));
}

// The pieces go in through one arg call with several values, which replaces in a single pass. A
// "%2" inside cond, as in a like pattern, therefore stays as it is; chained arg calls would
// overwrite it.
QString Iif(const QString& cond, const QString& a, const QString& b) {
    if (IsFirebird())
        return QStringLiteral("iif(%1,%2,%3)").arg(cond, a, b);
    return QStringLiteral("(case when %1 then %2 else %3 end)").arg(cond, a, b);
}

QString IfNull(const QString& expr, const QString& replacement) {
    return QStringLiteral("%1(%2,%3)")
        .arg(IsFirebird() ? QStringLiteral("COALESCE") : QStringLiteral("isnull"), expr, replacement);
}

QString CharLength(const QString& expr) {
    return QStringLiteral("%1(%2)").arg(IsFirebird() ? QStringLiteral("char_length") : QStringLiteral("len"),
                                        expr);
}

// With p = 3 and n = 5 Firebird returns characters 3 to 5, three of them, while SQL Server returns
// five starting at 3. The two agree only when p is 1.
QString Substr(const QString& expr, const QString& p, const QString& n) {
    return QStringLiteral("%1(%2,%3,%4)")
        .arg(IsFirebird() ? QStringLiteral("substr") : QStringLiteral("substring"), expr, p, n);
}

QString Concat(const QStringList& parts) {
    return parts.join(IsFirebird() ? QStringLiteral("||") : QStringLiteral("+"));
}

// Position 20 is the point after the seconds, so the result includes it: "2024-03-05
// 08:30:00.1234" gives ".1234" on Firebird, and style 121 on SQL Server gives ".123".
QString Milliseconds(const QString& timeExpr) {
    if (IsFirebird())
        return QStringLiteral("substr(cast(%1 as varchar(24)),20,24)").arg(timeExpr);
    return QStringLiteral("substring(convert(varchar(30),%1,121),20,4)").arg(timeExpr);
}

QString DatePart(const QString& part, const QString& timeExpr) {
    if (IsFirebird())
        return QStringLiteral("extract(%1 from %2)").arg(part, timeExpr);
    return QStringLiteral("datepart(%1,%2)").arg(part, timeExpr);
}

QString FloatType() {
    return IsFirebird() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("float");
}

QString DateTimeType() {
    return IsFirebird() ? QStringLiteral("TIMESTAMP") : QStringLiteral("datetime");
}

// Firebird wants the word add before each column, so it is part of the separator: two definitions
// give "add a int,add b int", against "add a int,b int" elsewhere.
QString AddColumns(const QString& table, const QStringList& columnDefinitions) {
    return QStringLiteral("alter table %1 add %2")
        .arg(table, columnDefinitions.join(IsFirebird() ? QStringLiteral(",add ") : QStringLiteral(",")));
}

QString AlterColumnType(const QString& table, const QString& column, const QString& type) {
    if (IsFirebird())
        return QStringLiteral("alter table %1 alter %2 type %3").arg(table, column, type);
    return QStringLiteral("alter table %1 alter column %2 %3").arg(table, column, type);
}

// The file group is appended as plain text, so the statement must be complete and carry no closing
// semicolon.
QString CreateIndex(const QString& indexStatement) {
    return IsFirebird() ? indexStatement : indexStatement + QStringLiteral(" on INDEXGRP ");
}

// Both conditions are joined with a bare and, so one that contains an or must bring its own
// parentheses. In the SQL Server form the line table appears twice: first as the target of the
// delete, then as alias a in the join.
QString DeleteLinesOfHeaders(const QString& lineTable, const QString& headerTable,
                             const QString& joinCondition, const QString& headerCondition) {
    if (IsFirebird())
        return QStringLiteral("delete from %1 a where exists (select 1 from %2 b where %3 and %4)")
            .arg(lineTable, headerTable, joinCondition, headerCondition);
    return QStringLiteral("delete from %1 from %1 a,%2 b where %3 and %4")
        .arg(lineTable, headerTable, joinCondition, headerCondition);
}

} // namespace sql

// Plain text replacement of each occurrence, so paramName must not also be the start of another
// parameter's name in the statement.
QString ReplaceServerTime(const QString& sqlText, const QString& paramName) {
    return QString(sqlText).replace(paramName, sql::ServerClock(), Qt::CaseSensitive);
}

// sqlText must end in its from clause with the lines table under alias a. The result stops after
// "where " or "and ", so the caller has to add at least one condition. Sybase and Oracle mark the
// outer join inside the where clause with *= and (+). For an unknown kind the text comes back
// unchanged, without join or where.
QString AppendBookInfoJoin(const QString& sqlText, bool alwaysByStore) {
    const bool byStore = alwaysByStore || G().MULTIBOOKIDTYPE == u"0";
    const QString& type = G().Gs_DbType;
    if (type == u"Intrbase" || type == u"Mssql")
        return sqlText + QStringLiteral(" LEFT JOIN wq_bookinfo b on ") +
               (byStore ? QStringLiteral("a.store_no=b.store_no and ") : QString()) +
               QStringLiteral("a.book_id=b.id where ");
    if (type == u"Sybase")
        return sqlText + QStringLiteral(" ,wq_bookinfo b where ") +
               (byStore ? QStringLiteral("a.store_no*=b.store_no and ") : QString()) +
               QStringLiteral("a.book_id*=b.id and ");
    if (type == u"Oracle")
        return sqlText + QStringLiteral(" ,wq_bookinfo b where ") +
               (byStore ? QStringLiteral("a.store_no=b.store_no(+) and ") : QString()) +
               QStringLiteral("a.book_id=b.id(+) and ");
    return sqlText;
}

QDateTime GetServerDateTime() {
    // A one-row system table, so the clock works on any database, with or without counters.
    QString text;
    if (sql::IsFirebird())
        text = QStringLiteral("select current_timestamp serv_sysdate from rdb$database");
    else if (G().Gs_DbType == u"Oracle")
        text = QStringLiteral("select sysdate serv_sysdate from dual");
    else
        text = QStringLiteral("select getdate() serv_sysdate");
    return MainDb().scalar(text).toDateTime();
}

QString CreateTempView(const QString& name, const QString& selectSql, const QString& mode) {
    db::Connection& c = MainDb();
    // View names are spliced into the statement, so only the program's own names pass.
    static const QRegularExpression viewName(QStringLiteral("^jxv_[a-z]+[0-9]*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Trailing digits are allowed because a drop passes the numbered name that an earlier create
    // returned, such as jxv_history12.
    if (!viewName.match(name).hasMatch())
        throw db::DbError(QStringLiteral("无效的视图名称：") + name);

    db::Transaction t(c);
    QString result;
    if (mode != u"0") {
        static const QHash<QString, QString> columns{
            {QStringLiteral("jxv_history"), QStringLiteral("store_no,client_id")},
            {QStringLiteral("jxv_checksum"), QStringLiteral("store_no,book_id,lib_no,lib,lib_low")},
            {QStringLiteral("jxv_chkbooksame"), QStringLiteral("store_no,name,price,publish")},
        };
        // Only the three bare names are found here, so a name that already carries a number is
        // refused for creation. selectSql must yield its columns in the listed order, since the
        // view renames them by position.
        const QString columnList = columns.value(name.toLower());
        if (columnList.isEmpty())
            throw db::DbError(QStringLiteral("无效的视图名称：") + name);
        // The number comes from the shared counter (its own short transaction, retried on a
        // conflict), so two workstations creating views at once never get the same name.
        result = name + QString::number(NewMaxId(name));
        // If this fails, the transaction is rolled back but the number stays used; the next view
        // simply gets a higher one.
        c.exec(QStringLiteral("create view %1 (%2) as %3").arg(result, columnList, selectSql));
    } else {
        c.exec(QStringLiteral("drop view ") + name);
    }
    t.commit();
    return result;
}

void ApplyUpdatesInTrans(db::Dataset& query) {
    db::ApplyUpdatesInTransaction({&query});
}

} // namespace core
