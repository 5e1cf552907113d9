#pragma once

// The list-window parts are shared widgets (ui/ListParts.h); the master-data windows keep using
// them by their short names.
#include "ui/ListParts.h"

namespace masterdata {
using ui::AcceptDigitsOnly;
using ui::BuildEntryDialog;
using ui::BuildListWindow;
using ui::EnterMovesFocus;
using ui::ListToolButtons;
using ui::MakeListToolBar;
using ui::ReportListView;
} // namespace masterdata
