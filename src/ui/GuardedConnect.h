#pragma once

#include "ui/Application.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// Runs a handler; an exception leaving it (a failed save, a lost connection) goes to the default
// error box and the window stays usable.
template <class F> void runGuarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowCurrentException();
    }
}

namespace detail {

// A slot that reports instead of throwing: it takes the signal's arguments when the handler
// wants them, and none otherwise.
template <class Receiver, class Slot> struct GuardedSlot {
    Receiver* receiver; // null for a callable slot
    Slot slot;

    template <class... Args> void operator()(Args&&... args) {
        runGuarded([&] {
            if constexpr (std::is_member_function_pointer_v<Slot>) {
                if constexpr (std::is_invocable_v<Slot, Receiver*, Args...>)
                    std::invoke(slot, receiver, std::forward<Args>(args)...);
                else
                    std::invoke(slot, receiver);
            } else {
                if constexpr (std::is_invocable_v<Slot&, Args...>)
                    std::invoke(slot, std::forward<Args>(args)...);
                else
                    std::invoke(slot);
            }
        });
    }
};

} // namespace detail

// connect() for a window's handlers. An exception leaving a slot called by a signal is undefined
// behaviour in Qt; here it is reported through the error box, as one escaping an event handler
// is (Application::notify). The slot is a member function of the receiver or a callable run in
// the receiver's context; either may take all of the signal's arguments or none.
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
    using Guarded = detail::GuardedSlot<Receiver, Slot>;
    return QObject::connect(sender, signal, receiver, Guarded{receiver, std::move(slot)}, type);
}

} // namespace ui
