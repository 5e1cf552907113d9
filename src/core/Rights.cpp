#include "core/Rights.h"

#include "core/RightCodes.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "ui/Prompts.h"

namespace core {

bool HasRight(const QString& storeNo, const QString& rightCode, bool showMsg) {
    const db::Connection& WQdb = MainDb();
    // The values are cast wider than their columns: a text too long for the column simply
    // matches nothing, where the driver would refuse to bind it.
    // An operator whose department names a rights group has exactly the group's rights.
    const QVariant groupId = WQdb.scalar(
        QStringLiteral("select min(id) from wq_operator where store_no=cast(:store_no as varchar(60)) and "
                       "name=cast(:name as varchar(60)) and department='分组'"),
        {{QStringLiteral("store_no"), storeNo}, {QStringLiteral("name"), G().Gs_Department}});
    const QString id = groupId.isNull() ? G().Gs_OperatorId : groupId.toString();

    db::Query q =
        WQdb.exec(QStringLiteral("select cflag, rightname from wq_operatormemo where "
                                 "store_no=cast(:store_no as varchar(60)) and id=cast(:id as varchar(60)) "
                                 "and yourright=cast(:yourright as varchar(60))"),
                  {{QStringLiteral("store_no"), storeNo},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("yourright"), rightCode}});
    bool granted = false;
    QString rightName;
    if (q.next()) {
        granted = q.value(0).toString().trimmed() == u"Y";
        rightName = q.value(1).toString();
    }
    // An operator the rights editor never saved has no row to take the name from: the refusal
    // names the right all the same.
    if (rightName.trimmed().isEmpty())
        rightName = RightCaption(rightCode);
    if (!granted && showMsg)
        ui::ShowMessage(QStringLiteral("对不起，你没有[") + rightName + QStringLiteral("]这个权限！"));
    return granted;
}

} // namespace core
