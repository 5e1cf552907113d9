#pragma once

class QTableView;

namespace core {

// What the main window's column-layout and copy-totals commands use of a working window. The
// window is told apart by its object name (lower-cased for the layouts, upper-cased and
// searched for the totals), so a second instance, whose name carries a suffix, is not a layout
// target but still copies its totals.
class IGridWindow {
public:
    virtual ~IGridWindow() = default;

    // The window's main grid and, for the order query, its lines grid.
    virtual QTableView* DBGrid1() const = 0;
    virtual QTableView* DBGrid2() const { return nullptr; }

    // Copies the window's totals to the clipboard (合计复制粘帖版).
    virtual void SetClip() {}

    // The window's tag; -1 marks the stock query showing the stock-taking records.
    virtual int Tag() const { return 0; }
    // The entry chosen in the window's kind list (LB_ItemSel, RG_OrderSel or RG_ClientType);
    // a layout is saved only while it stands on the first entry.
    virtual int KindIndex() const { return 0; }
    // The stock query's "盘点统计" box.
    virtual bool CheckSumTicked() const { return false; }
};

} // namespace core
