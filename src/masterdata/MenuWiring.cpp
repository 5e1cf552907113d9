#include "masterdata/MenuWiring.h"

#include "core/WindowFactory.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/DictForm.h"
#include "masterdata/LibInfoForm.h"
#include "masterdata/ProviderForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TDictForm"), [] { return new TDictForm; });
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"), [] { return new TLibInfoForm; });
    core::SetWindowFactory(QStringLiteral("TProviderForm"), [] { return new TProviderForm; });
    core::SetWindowFactory(QStringLiteral("TBooksForm"), [] { return new TBooksForm; });
    InstallBookWindows();
}

} // namespace masterdata
