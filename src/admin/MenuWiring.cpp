#include "admin/MenuWiring.h"

#include "core/WindowFactory.h"

namespace admin {

void RegisterMenuWindows() {}

} // namespace admin
