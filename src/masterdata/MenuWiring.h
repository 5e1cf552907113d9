#pragma once

namespace masterdata {

// Puts the master-data windows into the main menu's window registry: the dictionary window
// (every dictionary entry; the kind arrives through Gs_FormOption) and the warehouse and store
// window (仓库 / 门市/分店, "LIB_INFO" / "STORE"), the book card (图书); installs the book card and
// the pick list for the book lookup of the order windows.
void RegisterMenuWindows();

} // namespace masterdata
