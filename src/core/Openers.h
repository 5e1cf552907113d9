#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace core {

// How a window opens a window of another subsystem, one it may not link. The caller fills a
// request struct of the target window and calls openWindow; the subsystem that owns the target
// installs the opener of that request type from its MenuWiring.cpp. Each request type names
// its window once:
//     static QString windowName();      // "单据查询" -> "单据查询窗口不可用"
//     static QString unavailableHint(); // optional, follows the message: "，请用书号查找书目"
// The libraries are linked statically into one program, so the one slot per request type
// below is one across all of them.
template <class Request> using Opener = std::function<QWidget*(QWidget* Owner, const Request& Req)>;

// Tells the operator that the window is not available: Name + "窗口不可用" + Hint.
void showWindowUnavailable(const QString& Name, const QString& Hint = {});

namespace detail {
template <class Request> Opener<Request>& openerSlot() {
    static Opener<Request> slot;
    return slot;
}
} // namespace detail

// Installs (or, given an empty one, removes) the opener of Request's window.
template <class Request> void setOpener(Opener<Request> Open) {
    detail::openerSlot<Request>() = std::move(Open);
}

template <class Request> bool hasOpener() {
    return bool(detail::openerSlot<Request>());
}

// The window set to the request, owned by Owner, as the installed opener returns it (an opener
// of a modal window may return null once it has closed). Without an opener it says the window
// is not available and gives null.
template <class Request> QWidget* openWindow(QWidget* Owner, const Request& R) {
    const Opener<Request>& open = detail::openerSlot<Request>();
    if (!open) {
        if constexpr (requires { Request::unavailableHint(); })
            showWindowUnavailable(Request::windowName(), Request::unavailableHint());
        else
            showWindowUnavailable(Request::windowName());
        return nullptr;
    }
    return open(Owner, R);
}

// Shows a working window in the main window's work area; the program installs the shower at
// start-up. Without one the window shows on its own.
void setChildWindowShower(std::function<void(QWidget*)> Shower);
void showChildWindow(QWidget* Window);

} // namespace core
