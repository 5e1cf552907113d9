/*
 * Keeps a single opener for label windows and forwards the owner and request to it, or shows a
 * message and returns null without one.
 */
#include "core/PackLabelOpener.h"

#include "ui/Prompts.h"

#include <utility>

namespace core {

namespace {
PackLabelOpener g_packLabelOpener;
}

void SetPackLabelOpener(PackLabelOpener Opener) {
    g_packLabelOpener = std::move(Opener);
}

QWidget* OpenPackLabels(QWidget* Owner, const PackLabelRequest& Request) {
    if (!g_packLabelOpener) {
        ui::ShowMessage(QStringLiteral("打印标签窗口不可用"));
        return nullptr;
    }
    return g_packLabelOpener(Owner, Request);
}

} // namespace core
