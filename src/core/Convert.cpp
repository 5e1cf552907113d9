#include "core/Convert.h"

#include <cmath>
#include <stdexcept>

namespace core {

int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

double StrToFloat(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Qt reads "nan", "inf" and "infinity" as numbers; none of them is one a clerk can mean.
    if (!ok || !std::isfinite(value))
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return value;
}

} // namespace core
