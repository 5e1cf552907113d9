#pragma once

#include <QString>
#include <cstddef>

namespace core {

// Whether the logged-in operator (or the rights group named by its department) holds the
// right code in the store; a refusal with showMsg shows "对不起，你没有[...]这个权限！", naming the
// right by its row, or by its caption when the operator has no named row for it.
bool HasRight(const QString& storeNo, const QString& rightCode, bool showMsg);

// A window's writing actions with the right each needs, in one table of the window: its one
// guard asks HasRight for the row of the action pressed.
template <typename Action> struct ActionRight {
    Action action;
    const char* right;
};

// The right the table names for an action; empty (which no operator holds) for one not in it.
template <typename Action, std::size_t N>
QString RightOf(const ActionRight<Action> (&table)[N], Action action) {
    for (const ActionRight<Action>& row : table)
        if (row.action == action)
            return QLatin1String(row.right);
    return {};
}

// A window that settles something from the logged-in operator's rights when it is made (a box
// the clerk may edit, a button he may press) and stays open across 重新登录: the main window
// calls OperatorChanged after each new login, so the window decides again for the operator
// logged in now.
class IOperatorRights {
public:
    virtual ~IOperatorRights() = default;
    virtual void OperatorChanged() = 0;
};

} // namespace core
