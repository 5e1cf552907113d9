#include "masterdata/MenuWiring.h"

#include "core/WindowFactory.h"
#include "masterdata/DictForm.h"
#include "masterdata/LibInfoForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TDictForm"), [] { return new TDictForm; });
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"), [] { return new TLibInfoForm; });
}

} // namespace masterdata
