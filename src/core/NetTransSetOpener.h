#pragma once

#include "core/Openers.h"

#include <QString>

namespace core {

// The settings of the transfer between stores, opened from the administration's parameters.
// The exchange subsystem installs the opener, which shows the window on its own, owned by Owner.
struct NetTransSetRequest {
    static QString windowName() { return QStringLiteral("传送参数设置"); }
};

} // namespace core
