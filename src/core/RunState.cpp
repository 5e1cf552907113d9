/*
 * Resetting assigns defaults into the one object, so references from G() stay valid.
 */
#include "core/RunState.h"

namespace core {

RunState& G() {
    static RunState state;
    return state;
}

void ResetRunState() {
    G() = RunState{};
}

} // namespace core
