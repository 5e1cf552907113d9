#include "accounts/MenuWiring.h"

#include "core/WindowFactory.h"

namespace accounts {

void RegisterMenuWindows() {}

} // namespace accounts
