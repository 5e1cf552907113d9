#pragma once

namespace orders {

// Puts the order-entry windows into the main menu's window registry: the sales-side order
// window for 批销, 销售退货, 收订, 分发 and 分发退货 (the kind arrives through Gs_Ctype).
void RegisterMenuWindows();

} // namespace orders
