#pragma once

#include <QString>

namespace core {

// Text to a whole number, blanks around it ignored; anything else raises
// std::invalid_argument "'text' is not a valid integer value", the conversion error callers
// let reach the error box.
int StrToInt(const QString& text);

// Text to a number with a decimal point (C locale), blanks around it ignored; anything else raises
// std::invalid_argument "'text' is not a valid floating point value" (so do "nan" and "inf").
double StrToFloat(const QString& text);

} // namespace core
