#pragma once

// The rights editor's table lives with the rights check, which names a refused right by it.
#include "core/RightCodes.h"

namespace admin {

using core::RightCaption;
using core::RightCode;
using core::RightCodes;
using core::RightCodesOf;
using core::RightList;

} // namespace admin
