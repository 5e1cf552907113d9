/*
 * Ties window class names, given as text, to functions that create the windows. Nothing is created
 * during registration; a window comes into being when its function is run. Windows that serve
 * several purposes take their kind from the run state at that moment, so the option has to be set
 * before the window is asked for.
 */
#include "masterdata/MenuWiring.h"

#include "core/RunState.h"
#include "core/WindowFactory.h"
#include "masterdata/BookWindows.h"
#include "masterdata/BooksFindForm.h"
#include "masterdata/BooksForm.h"
#include "masterdata/Client_AForm.h"
#include "masterdata/DictForm.h"
#include "masterdata/FM_BookSecClass.h"
#include "masterdata/FM_DataMerge.h"
#include "masterdata/LibInfoForm.h"
#include "masterdata/ProviderFindForm.h"
#include "masterdata/ProviderForm.h"
#include "masterdata/PublishForm.h"
#include "masterdata/RemarkForm.h"

namespace masterdata {

void RegisterMenuWindows() {
    // The dictionary's kind, the list's type and the partner type come in Gs_FormOption.
    core::SetWindowFactory(QStringLiteral("TDictForm"),
                           [] { return new TDictForm(core::G().Gs_FormOption); });
    // The option becomes Is_Type of the window, where "STORE" selects the stores and other text
    // the warehouses.
    core::SetWindowFactory(QStringLiteral("TLibInfoForm"),
                           [] { return new TLibInfoForm(core::G().Gs_FormOption); });
    core::SetWindowFactory(QStringLiteral("TProviderForm"),
                           [] { return new TProviderForm(core::G().Gs_FormOption); });
    core::SetWindowFactory(QStringLiteral("TBooksForm"), [] { return new TBooksForm; });
    core::SetWindowFactory(QStringLiteral("TFM_DataMerge"), [] { return new TFM_DataMerge; });
    // This window reads its mode from Gs_BookFindMode, not from Gs_FormOption as the three above
    // do.
    core::SetWindowFactory(QStringLiteral("TBooksFindForm"),
                           [] { return new TBooksFindForm(core::G().Gs_BookFindMode); });
    core::SetWindowFactory(QStringLiteral("TFM_BookSecClass"), [] { return new TFM_BookSecClass; });
    core::SetWindowFactory(QStringLiteral("TPublishForm"), [] { return new TPublishForm; });
    core::SetWindowFactory(QStringLiteral("TProviderFindForm"), [] { return new TProviderFindForm; });
    core::SetWindowFactory(QStringLiteral("TClient_AForm"), [] { return new TClient_AForm; });
    core::SetWindowFactory(QStringLiteral("TRemarkForm"), [] { return new TRemarkForm; });
    InstallBookWindows();
}

} // namespace masterdata
