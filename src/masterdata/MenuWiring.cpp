#include "masterdata/MenuWiring.h"

#include "core/WindowFactory.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/DictForm.h"
#include "masterdata/FM_DataMerge.h"
#include "masterdata/LibInfoForm.h"
#include "masterdata/ProviderForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TDictForm"), [] { return new TDictForm; });
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"), [] { return new TLibInfoForm; });
    core::SetWindowFactory(QStringLiteral("TProviderForm"), [] { return new TProviderForm; });
    core::SetWindowFactory(QStringLiteral("TBooksForm"), [] { return new TBooksForm; });
    core::SetWindowFactory(QStringLiteral("TFM_DataMerge"), [] { return new TFM_DataMerge; });
    InstallBookWindows();
}

} // namespace masterdata
