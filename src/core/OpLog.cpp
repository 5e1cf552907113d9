/*
 * Writes and reads rows of wq_log, which serves both as a record of operations and as a store of
 * edit marks on orders. EditingMark builds the op_type text that writing, clearing and checking a
 * mark must share, and kMarkCondition with markParams picks today's rows for the last two. The
 * local calls bind their values through MainDb, while the Server calls hand whole statements as
 * text to the member-sharing client and return at once when sharing is off.
 */
#include "core/OpLog.h"

#include "core/Dialect.h"
#include "core/MemberSharing.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "db/SqlParams.h"

#include <QHash>
#include <QUrl>

namespace core {

namespace {

const QString kInsertLog = QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) "
                                          "values(:op_type,:order_no,:op_name,:op_date)");

// The log keeps an empty text where nothing was given, as its readers expect.
QString orEmpty(const QString& text) {
    // A null QString can reach the database as NULL; the empty literal is not null.
    return text.isNull() ? QString::fromLatin1("") : text;
}

// Edit marks count for the server day they were written on: [today 00:00, tomorrow 00:00).
QVariantMap markParams(const QString& opType, const QString& orderNo) {
    // Read once, so both bounds belong to the same day even when the call falls on midnight.
    const QDate today = GetServerDateTime().date();
    return {{QStringLiteral("op_type"), opType},
            {QStringLiteral("order_no"), orderNo},
            {QStringLiteral("day_start"), QDateTime(today, QTime(0, 0))},
            {QStringLiteral("day_end"), QDateTime(today.addDays(1), QTime(0, 0))}};
}

// Appended straight after the table name, hence the leading blank.
const QString kMarkCondition = QStringLiteral(
    " where op_type=:op_type and order_no=:order_no and op_date>=:day_start and op_date<:day_end");

} // namespace

void WriteOpLog(const QString& OpType, const QString& OrderNo) {
    // ReplaceServerTime is given the :op_date placeholder to fill with the server clock, which is
    // why no op_date value is bound.
    MainDb().execSql(ReplaceServerTime(kInsertLog, QStringLiteral(":op_date")),
                     {{QStringLiteral("op_type"), orEmpty(OpType)},
                      {QStringLiteral("order_no"), orEmpty(OrderNo)},
                      {QStringLiteral("op_name"), orEmpty(G().Gs_Operator)}});
}

QString EditingKindName(const QString& CType, const QString& IsRetail) {
    if (IsRetail == u"1")
        return OpLogType::KindRetail;
    static const QHash<QString, QString> names{
        {QStringLiteral("S"), OpLogType::KindSale},
        {QStringLiteral("I"), OpLogType::KindPurchase},
        {QStringLiteral("Y"), OpLogType::KindOrderIn},
        {QStringLiteral("X"), OpLogType::KindOrderOut},
        {QStringLiteral("D"), OpLogType::KindDistribution},
        {QStringLiteral("B"), OpLogType::KindPurchaseReturn},
        {QStringLiteral("C"), OpLogType::KindSaleReturn},
        {QStringLiteral("L"), OpLogType::KindTransfer},
        {QStringLiteral("K"), OpLogType::KindDistributionReturn},
    };
    // An unlisted letter stands for itself, so E gives the mark "在改E".
    return names.value(CType, CType);
}

QString EditingMark(const QString& CType, const QString& IsRetail) {
    return OpLogType::Editing + EditingKindName(CType, IsRetail);
}

// The condition leaves out op_name, so today's marks of the order go whoever wrote them.
void ClearEditingLog(const QString& CType, const QString& OrderNo, const QString& IsRetail) {
    db::Connection& c = MainDb();
    c.execSql(QStringLiteral("delete from wq_log") + kMarkCondition,
              markParams(EditingMark(CType, IsRetail), OrderNo));
}

QString GetEditingNotice(const QString& OpType, const QString& OrderNo) {
    db::Connection& c = MainDb();
    // Ascending order makes the single row read below the earliest mark.
    db::Query q = c.exec(QStringLiteral("select op_name, op_date from wq_log") + kMarkCondition +
                             QStringLiteral(" order by op_date"),
                         markParams(OpType, OrderNo));
    if (!q.next())
        return {};
    return QStringLiteral("注意! 此单正被 [") + q.value(0).toString() + QStringLiteral("] 在[") +
           q.value(1).toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) +
           QStringLiteral("] 时打开修改，请稍后处理或让其关闭修改窗口! \r\n"
                          "若为改单中断造成，请去操作日志查询窗口，查出此单对应[在改]日志，删除即可");
}

void WriteServerOpLog(const QString& OpType, const QString& OrderNo) {
    if (!MemberSharingOn())
        return;
    // The server takes statements as text; the clock is the server's own.
    ServerExecSql(QStringLiteral("insert into wq_log(op_type,order_no,op_name,op_date) values(") +
                  db::QuoteLiteral(OpType) + u',' + db::QuoteLiteral(OrderNo) + u',' +
                  db::QuoteLiteral(G().Gs_Operator) + u',' + sql::ServerClock() + u')');
}

int ServerExecSql(const QString& Sql) {
    // Tested before the client is fetched, since with sharing off there may be no client to call.
    if (!MemberSharingOn())
        return 0;
    return MemberSharingClientInstalled()->ExecSql(Sql);
}

QJsonArray ServerGetData(const QString& Sql) {
    if (!MemberSharingOn())
        return {};
    // The text travels URI-encoded with one blank after it, as the sharing servers expect it;
    // the text the server sends back is of no use here.
    QString text = QString::fromLatin1(QUrl::toPercentEncoding(Sql)) + u' ';
    // For example "select 1" leaves as "select%201 ", its last blank added after the encoding and
    // so left plain.
    return MemberSharingClientInstalled()->GetData(text);
}

} // namespace core
