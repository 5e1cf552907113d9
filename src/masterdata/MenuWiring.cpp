#include "masterdata/MenuWiring.h"

#include "core/MainMenu.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksForm.h"
#include "masterdata/DictForm.h"
#include "masterdata/LibInfoForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    core::SetWindowFactory(QStringLiteral("TDictForm"), [] { return new TDictForm; });
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"), [] { return new TLibInfoForm; });
    core::SetWindowFactory(QStringLiteral("TBooksForm"), [] { return new TBooksForm; });
    InstallBookWindows();
}

} // namespace masterdata
