/*
 * Builds and runs the SQL on the wq_log table: a select for the listing and two deletes. The three
 * share Where, which turns an OpLogCriteria into a condition with bound values, so a listing and
 * the delete of that listing choose rows by the same rules. BuildOpLogQuery only returns its
 * statement, while the delete functions run theirs at once on core::MainDb() and return what
 * execSql reports.
 */
#include "admin/OpLogWork.h"

#include "core/WQdata.h"

namespace admin {

namespace {

// The date range is half-open: for 1 to 3 May, begin is 1 May 00:00 and end is 4 May 00:00, so an
// entry at 3 May 23:59:59 is in and one at 4 May 00:00 is out. The other fields add a condition
// only when they are not empty.
core::SqlCondition Where(const OpLogCriteria& c) {
    core::SqlCondition where{QStringLiteral(" where op_date>=:beg_date and op_date<:end_date "),
                             {{QStringLiteral("beg_date"), c.begin}, {QStringLiteral("end_date"), c.end}}};
    // Casting the typed text wider than the column makes a too-long text find nothing instead
    // of failing the whole statement.
    if (!c.opType.isEmpty())
        where += core::SqlCondition{QStringLiteral(" and op_type=cast(:op_type as varchar(200))"),
                                    {{QStringLiteral("op_type"), c.opType}}};
    if (!c.opName.isEmpty())
        where += core::SqlCondition{QStringLiteral(" and op_name=cast(:op_name as varchar(200))"),
                                    {{QStringLiteral("op_name"), c.opName}}};
    if (!c.orderNo.isEmpty())
        where += core::BuildMatchCondition(QStringLiteral("order_no"), c.orderNo, c.matchMode,
                                           QStringLiteral("0"), QStringLiteral("order_no"));
    return where;
}

} // namespace

const QStringList& OpLogTypes() {
    static const QStringList types{
        QStringLiteral("新增批销单"),     QStringLiteral("新增零售单"),     QStringLiteral("新增进货单"),
        QStringLiteral("新增收订单"),     QStringLiteral("新增报订单"),     QStringLiteral("新增分发单"),
        QStringLiteral("新增销售收款单"), QStringLiteral("新增进货付款单"), QStringLiteral("新增销售退货单"),
        QStringLiteral("新增进货退货单"), QStringLiteral("新增期初进货单"), QStringLiteral("新增期初批销单"),
        QStringLiteral("修改批销单"),     QStringLiteral("修改零售单"),     QStringLiteral("修改进货单"),
        QStringLiteral("修改收订单"),     QStringLiteral("修改报订单"),     QStringLiteral("修改分发单"),
        QStringLiteral("修改销售退货单"), QStringLiteral("修改进货退货单"), QStringLiteral("修改期初进货单"),
        QStringLiteral("修改期初批销单"), QStringLiteral("删除批销单"),     QStringLiteral("删除零售单"),
        QStringLiteral("删除进货单"),     QStringLiteral("删除收订单"),     QStringLiteral("删除报订单"),
        QStringLiteral("删除分发单"),     QStringLiteral("删除销售收款单"), QStringLiteral("删除进货付款单"),
        QStringLiteral("删除销售退货单"), QStringLiteral("删除进货退货单"), QStringLiteral("删除期初进货单"),
        QStringLiteral("删除期初批销单"), QStringLiteral("删除书目"),       QStringLiteral("记录期初实洋"),
        QStringLiteral("库存盘点"),       QStringLiteral("登录系统"),       QStringLiteral("合并资料"),
        QStringLiteral("积分修改")};
    return types;
}

core::SqlCondition BuildOpLogQuery(const OpLogCriteria& c, const QString& orderBy) {
    static const QStringList sortable{QStringLiteral("op_type"), QStringLiteral("op_name"),
                                      QStringLiteral("order_no"), QStringLiteral("op_date")};
    // A column name cannot be bound as a parameter, so it goes into the text, and only one of
    // these four names can get there. The comparison is case-sensitive: OP_TYPE falls back to
    // op_date.
    const QString order = sortable.contains(orderBy) ? orderBy : QStringLiteral("op_date");
    return QStringLiteral("select * from wq_log") + Where(c) + QStringLiteral(" order by ") + order;
}

int DeleteOpLogLike(const OpLogCriteria& listed, const QString& opType, const QString& opName,
                    const QString& orderNo) {
    // Only the dates are copied, so the type, name and order number the listing was filtered by
    // play no part; the row's own values decide.
    OpLogCriteria range;
    range.begin = listed.begin;
    range.end = listed.end;
    // A null string is bound as a null of string type; coalesce then turns it into '', the same as
    // a null or empty column.
    auto orNull = [](const QString& v) {
        return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v);
    };
    const core::SqlCondition sql =
        QStringLiteral("delete from wq_log") + Where(range) +
        core::SqlCondition{
            QStringLiteral(" and coalesce(op_type,'')=coalesce(cast(:row_type as varchar(200)),'')"
                           " and coalesce(op_name,'')=coalesce(cast(:row_name as varchar(200)),'')"
                           " and coalesce(order_no,'')=coalesce(cast(:row_order as varchar(200)),'')"),
            {{QStringLiteral("row_type"), orNull(opType)},
             {QStringLiteral("row_name"), orNull(opName)},
             {QStringLiteral("row_order"), orNull(orderNo)}}};
    return core::MainDb().execSql(sql.text, sql.params);
}

int DeleteListedOpLog(const OpLogCriteria& listed, const QDateTime& listedAt) {
    // The listed period may still be running, so without the listed_at limit newer entries would
    // go too: with a listing made at 10:00:00, an entry logged at 10:00:05 stays.
    const core::SqlCondition sql = QStringLiteral("delete from wq_log") + Where(listed) +
                                   core::SqlCondition{QStringLiteral(" and op_date<=:listed_at"),
                                                      {{QStringLiteral("listed_at"), listedAt}}};
    return core::MainDb().execSql(sql.text, sql.params);
}

} // namespace admin
