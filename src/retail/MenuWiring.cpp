#include "retail/MenuWiring.h"

#include "core/WindowFactory.h"

namespace retail {

void RegisterMenuWindows() {}

} // namespace retail
