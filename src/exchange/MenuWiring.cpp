#include "exchange/MenuWiring.h"

#include "core/WindowFactory.h"

namespace exchange {

void RegisterMenuWindows() {}

} // namespace exchange
