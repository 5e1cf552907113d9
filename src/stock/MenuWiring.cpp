#include "stock/MenuWiring.h"

#include "core/WindowFactory.h"

namespace stock {

void RegisterMenuWindows() {}

} // namespace stock
