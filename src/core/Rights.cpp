#include "core/Rights.h"

#include "core/MainForm.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace core {

bool HasRight(const QString& storeNo, const QString& rightCode, bool showMsg) {
    const db::Connection& WQdb = WQdata->WQdb;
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
    if (!granted && showMsg)
        ui::ShowMessage(QStringLiteral("对不起，你没有[") + rightName + QStringLiteral("]这个权限！"));
    return granted;
}

namespace {

QAction* topEntry(QMenuBar* bar, int position) {
    const QList<QAction*> entries = bar->actions();
    return position < entries.size() ? entries.at(position) : nullptr;
}

QAction* subEntry(QMenuBar* bar, int top, int position) {
    QAction* topAction = topEntry(bar, top);
    if (!topAction || !topAction->menu())
        return nullptr;
    const QList<QAction*> entries = topAction->menu()->actions();
    return position < entries.size() ? entries.at(position) : nullptr;
}

void setVisible(QAction* action, bool visible) {
    if (action)
        action->setVisible(visible);
}

} // namespace

void ApplyMenuRights() {
    if (!MainForm || !MainForm->MainMenu1)
        return;
    QMenuBar* menu = MainForm->MainMenu1;
    const QString& store = G().Gs_StoreNo;

    // The full menus and the retail-only menu are switched both ways, so an operator with full
    // rights who logs in after a retail-only one in the same run gets the full menu back.
    const bool retailOnly =
        G().Gs_OperatorId != u"01" && HasRight(store, QStringLiteral("ONLYSALE_INPUT"), false);
    for (int top : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        setVisible(topEntry(menu, top), !retailOnly);
    setVisible(topEntry(menu, 11), retailOnly);
    const bool headStore = retailOnly && !GetConfigValue(QStringLiteral("CENTERNO"), QString()).isEmpty();
    setVisible(subEntry(menu, 11, 4), headStore);
    setVisible(subEntry(menu, 11, 5), headStore);

    setVisible(subEntry(menu, 6, 3), HasRight(store, QStringLiteral("BROW_LOG"), false));
    setVisible(subEntry(menu, 6, 0), HasRight(store, QStringLiteral("QUERYORDER"), false));
    setVisible(subEntry(menu, 7, 1), HasRight(store, QStringLiteral("BACKUPDATA"), false));
}

} // namespace core
