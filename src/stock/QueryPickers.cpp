/*
 * Fills and hides the criteria pickers shared by the query windows, using the store, warehouse and
 * counts held in core::G(). That run state must be set before a window calls them, because it is
 * read once, at the call.
 */
#include "stock/QueryPickers.h"

#include "core/Lookups.h"
#include "core/RunState.h"
#include "ui/GuardedConnect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>

namespace stock {

QStringList TextMatchModes() {
    return {QStringLiteral("模糊查询"), QStringLiteral("精确查询"), QStringLiteral("左匹配"),
            QStringLiteral("右匹配"),   QStringLiteral("等于空"),   QStringLiteral("不包含")};
}

void FillPublishers(QComboBox* list) {
    core::FillComboFromSql(list, QStringLiteral("select name from wq_publish group by name order by name"),
                           QStringLiteral("name"), -1);
}

void SetUpStorePicker(QCheckBox* tick, QComboBox* list) {
    const core::RunState& g = core::G();
    if (g.Gi_StoreCnt > 1) {
        core::FillStoreComboFromSql(
            list, QStringLiteral("select store_no, store_name from wq_store order by store_no"),
            g.Gs_StoreNo);
        tick->setChecked(true);
    } else {
        tick->setVisible(false);
        list->setVisible(false);
    }
}

void SetUpWarehousePicker(QWidget* tick, QComboBox* list) {
    const core::RunState& g = core::G();
    core::FillLibComboFromSql(
        list, QStringLiteral("select id, lib_name from wq_lib_info where store_no=:s order by id"),
        g.Gi_LibNo, {{QStringLiteral("s"), g.Gs_StoreNo}});
    // The list is filled even when it is then hidden, so its current entry still names the
    // warehouse in use. The store picker differs: with one store its list stays empty.
    if (g.Gi_LibCnt < 2) {
        tick->setVisible(false);
        list->setVisible(false);
    }
}

void KeepTimeOfDay(QDateTimeEdit* edit, QTime time) {
    ui::connectGuarded(edit, &QDateTimeEdit::dateChanged, edit, [edit, time](QDate d) {
        // The test leaves an edit alone whose time is already right; otherwise the picked date is
        // kept and just the time is put back.
        if (edit->time() != time)
            edit->setDateTime(QDateTime(d, time));
    });
}

} // namespace stock
