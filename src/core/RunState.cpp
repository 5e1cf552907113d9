#include "core/RunState.h"

#include "core/StoreLibs.h"

namespace core {

RunState& G() {
    static RunState state;
    return state;
}

void ResetRunState() {
    G() = RunState{};
    ForgetStoreLibs(); // read for the store and database of the state
}

} // namespace core
