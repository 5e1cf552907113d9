#pragma once

#include <QString>

namespace core {

// Whether the logged-in operator (or the rights group named by its department) holds the
// right code in the store; a refusal with showMsg shows "对不起，你没有[...]这个权限！".
bool HasRight(const QString& storeNo, const QString& rightCode, bool showMsg);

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
