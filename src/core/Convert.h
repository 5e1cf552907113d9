#pragma once

#include <QString>

namespace core {

// Text to a whole number, blanks around it ignored; anything else raises
// std::invalid_argument "'text' is not a valid integer value", the conversion error callers
// let reach the error box.
int StrToInt(const QString& text);

} // namespace core
