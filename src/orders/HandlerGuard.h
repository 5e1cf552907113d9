#pragma once

#include "ui/GuardedConnect.h"

#include <utility>

namespace orders {

// Runs a handler of a window; a failure (a database error) goes to the default error box and
// the window stays usable, the way an exception escaping an event handler is shown.
template <class F> void guard(F&& handler) {
    ui::runGuarded(std::forward<F>(handler));
}

} // namespace orders
