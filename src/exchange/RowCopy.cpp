#include "exchange/RowCopy.h"

#include "db/Connection.h"
#include "db/TimeBound.h"

namespace exchange {

int CountRows(const db::Connection& c, const QString& fromWhere, const QVariantMap& params) {
    return c.scalar(QStringLiteral("select count(*) ") + fromWhere, params).toInt();
}

QString MaxTimeText(const db::Connection& c, const QString& expression, const QString& fromWhere,
                    const QVariantMap& params) {
    const QString max = QStringLiteral("max(%1)").arg(expression);
    return c
        .scalar(QStringLiteral("select ") + db::TimeTextSql(c, max) + QStringLiteral(" ") + fromWhere, params)
        .toString()
        .trimmed();
}

SentRowFlags::SentRowFlags(const db::Connection& c, const QString& table, const QString& keyCondition,
                           QString fromFlag)
    : c_(c),
      sql_(QStringLiteral("update %1 set trans_flag=case when sts_time=%2 then '1' else '2' end where %3 "
                          "and trans_flag=:sent_flag")
               .arg(table, db::TimeParamSql(c, QStringLiteral("sent_time")), keyCondition)),
      fromFlag_(std::move(fromFlag)) {}

void SentRowFlags::flag(QVariantMap keyParams, const QString& timeText) const {
    keyParams.insert(QStringLiteral("sent_flag"), fromFlag_);
    keyParams.insert(QStringLiteral("sent_time"), db::TimeTextFor(c_, timeText));
    c_.execSql(sql_, keyParams);
}

namespace {
QString oneRowSource(const db::Connection& c) {
    switch (db::TimeKindOf(c)) {
    case db::TimeKind::Firebird:
        return QStringLiteral(" from rdb$database");
    case db::TimeKind::MySql:
        return QStringLiteral(" from dual");
    case db::TimeKind::Other:
        break;
    }
    return {};
}
} // namespace

bool InsertIfMissing(const db::Connection& c, const QString& table, const QString& columns,
                     const QString& values, const QString& keyCondition, const QVariantMap& params) {
    const QString sql =
        QStringLiteral("insert into %1(%2) select %3%4 where not exists(select 1 from %1 where %5)")
            .arg(table, columns, values, oneRowSource(c), keyCondition);
    return c.execSql(sql, params) > 0;
}

void Summary(const TransContext& ctx, const QString& label, int count) {
    if (count > 0 && ctx.report)
        ctx.report(label + QStringLiteral("记录： ") + QString::number(count) + QStringLiteral(" 条"));
}

} // namespace exchange
