/*
 * Writes values still open in grid cell editors through DatasetDelegate, for all item views of a
 * window or just the one being typed in, and then has pending refusals told.
 */
#include "ui/CellEdits.h"

#include "db/DatasetModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

namespace ui {

bool CommitOpenEdits(QWidget* window) {
    if (!window || db::DatasetDelegate::committing())
        return true;
    bool taken = true;
    // The commit stands left of && so that every grid is committed even after an earlier one
    // refused.
    for (QAbstractItemView* grid : window->findChildren<QAbstractItemView*>())
        taken = db::DatasetDelegate::commitOpenEditor(grid) && taken;
    const bool refusedBefore = db::DatasetDelegate::tellPendingNow();
    return taken && !refusedBefore;
}

void CommitTypingBeforeBox() {
    if (db::DatasetDelegate::committing())
        return;
    // The grid whose open editor has the keyboard, if any.
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* at = focus ? focus->parentWidget() : nullptr; at; at = at->parentWidget()) {
        auto* grid = qobject_cast<QAbstractItemView*>(at);
        if (!grid)
            continue;
        // Focus inside a grid counts only when it lies in the current cell's editor.
        const QWidget* editor = grid->indexWidget(grid->currentIndex());
        if (editor && (editor == focus || editor->isAncestorOf(focus)))
            db::DatasetDelegate::commitOpenEditor(grid);
        break;
    }
    db::DatasetDelegate::tellPendingNow();
}

} // namespace ui
