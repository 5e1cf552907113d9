#include "retail/MenuWiring.h"

#include "core/WindowFactory.h"
#include "retail/FM_DataLoadIn.h"

namespace retail {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TFM_DataLoadIn"), [] { return new TFM_DataLoadIn; });
}

} // namespace retail
