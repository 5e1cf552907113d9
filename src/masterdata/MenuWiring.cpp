#include "masterdata/MenuWiring.h"

#include "core/WindowFactory.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/Client_AForm.h"
#include "masterdata/DictForm.h"
#include "masterdata/LibInfoForm.h"
#include "masterdata/ProviderFindForm.h"
#include "masterdata/ProviderForm.h"
#include "masterdata/RemarkForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TDictForm"), [] { return new TDictForm; });
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"), [] { return new TLibInfoForm; });
    core::SetWindowFactory(QStringLiteral("TProviderForm"), [] { return new TProviderForm; });
    core::SetWindowFactory(QStringLiteral("TBooksForm"), [] { return new TBooksForm; });
    core::SetWindowFactory(QStringLiteral("TProviderFindForm"), [] { return new TProviderFindForm; });
    core::SetWindowFactory(QStringLiteral("TClient_AForm"), [] { return new TClient_AForm; });
    core::SetWindowFactory(QStringLiteral("TRemarkForm"), [] { return new TRemarkForm; });
    InstallBookWindows();
}

} // namespace masterdata
