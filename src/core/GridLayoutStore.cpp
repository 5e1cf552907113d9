/*
 * Keeps each operator's grid column layouts in wq_prn_dict, one row per column. Reading, writing
 * and deleting all build their key with operatorsName, so they address the same rows and need the
 * operator id in G() to be set beforehand. Look reads no table and answers from that same run
 * state.
 */
#include "core/GridLayoutStore.h"

#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace core {

namespace {

// For example, layout "sell" with operator id "007" is stored under "sell007".
QString operatorsName(const QString& layoutName) {
    return layoutName + G().Gs_OperatorId;
}

// Both statements use the same seven parameter names, so WriteLayout can hand one map to either;
// the update finds a column by name and field_name together.
const QString kUpdate = QStringLiteral("update wq_prn_dict set seq_no=:seq_no,item_len=:item_len,"
                                       "item_name=:item_name,item_type=:item_type,item_align=:item_align "
                                       "where name=:name and field_name=:field_name");
const QString kInsert = QStringLiteral("insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,"
                                       "item_type,item_align) values(:name,:seq_no,:item_name,:field_name,"
                                       ":item_len,:item_type,:item_align)");

} // namespace

std::vector<ui::GridColumnRow> TGridLayoutStore::ReadLayout(const QString& LayoutName) {
    db::Query q = MainDb().exec(
        QStringLiteral("select seq_no,item_name,field_name,item_len,item_type,item_align from wq_prn_dict "
                       "where name=:name order by seq_no"),
        {{QStringLiteral("name"), operatorsName(LayoutName)}});
    std::vector<ui::GridColumnRow> rows;
    // An item_type other than "0", an empty or null one included, reads as visible.
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toInt(), q.value(4).toString().trimmed() != u"0",
                        q.value(5).toString().trimmed()});
    return rows;
}

void TGridLayoutStore::WriteLayout(const QString& LayoutName, const std::vector<ui::GridColumnRow>& Rows) {
    const QString name = operatorsName(LayoutName);
    db::Connection& connection = MainDb();
    db::Transaction transaction(connection);
    const bool stored =
        connection
            .scalar(QStringLiteral("select count(*) rec_num from wq_prn_dict where name=:name"),
                    {{QStringLiteral("name"), name}})
            .toInt() > 0;
    for (const ui::GridColumnRow& row : Rows) {
        const QVariantMap params{
            {QStringLiteral("name"), name},
            {QStringLiteral("seq_no"), row.seqNo},
            {QStringLiteral("item_name"), row.itemName},
            {QStringLiteral("field_name"), row.fieldName},
            {QStringLiteral("item_len"), row.itemLen},
            {QStringLiteral("item_type"), row.visible ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("item_align"), row.itemAlign}};
        // With nothing stored the update is skipped and the row goes straight in; otherwise an
        // update that touches 0 rows means a new column, which is inserted. With two columns
        // stored and those two plus a third in Rows, two are updated and one is added.
        if (!stored || connection.execSql(kUpdate, params) == 0)
            connection.execSql(kInsert, params);
    }
    transaction.commit();
}

void TGridLayoutStore::DeleteLayout(const QString& LayoutName) {
    MainDb().execSql(QStringLiteral("delete from wq_prn_dict where name=:name"),
                     {{QStringLiteral("name"), operatorsName(LayoutName)}});
}

ui::GridLook TGridLayoutStore::Look() {
    const RunState& g = G();
    return {g.PERSON_FONTSIZE, g.PERSON_BGCOLOR != 0};
}

} // namespace core
