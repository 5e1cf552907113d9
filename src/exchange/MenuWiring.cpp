/*
 * Registers with the core the functions that create three windows by class name and the opener for
 * transfer-settings requests, so that core code can open them without naming their classes.
 */
#include "exchange/MenuWiring.h"

#include "core/NetTransSetOpener.h"
#include "core/WindowFactory.h"
#include "exchange/FM_NetTransSet.h"
#include "exchange/Fm_NetOrder.h"
#include "exchange/Fm_NetTrans.h"

namespace exchange {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TFm_NetTrans"), [] { return new TFm_NetTrans; });
    core::SetWindowFactory(QStringLiteral("TFM_NetTransSet"), [] { return new TFM_NetTransSet; });
    core::SetWindowFactory(QStringLiteral("TFm_NetOrder"), [] { return new TFm_NetOrder; });
    // The administration's parameters open the transfer settings beside themselves.
    core::setOpener<core::NetTransSetRequest>(
        [](QWidget* Owner, const core::NetTransSetRequest&) -> QWidget* {
            auto* window = new TFM_NetTransSet;
            // Qt::Window keeps it a separate window although it has a parent; destroying Owner
            // deletes it too.
            window->setParent(Owner, Qt::Window);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            return window;
        });
}

} // namespace exchange
