#include "core/BookCodes.h"

#include <stdexcept>

namespace core {

namespace {

int digitAt(const QString& text, qsizetype i) {
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid book code").arg(text).toStdString());
    return text[i].unicode() - u'0';
}

} // namespace

QString IsbnCheckDigit(const QString& body) {
    const qsizetype length = body.size();
    if (length == 11)
        return {};
    if (length <= 10) {
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += (10 - i) * digitAt(body, i);
        const int r = sum % 11;
        if (r == 0)
            return QStringLiteral("0");
        if (r == 1)
            return QStringLiteral("X");
        return QString::number(11 - r);
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (i % 2 == 0 ? 1 : 3) * digitAt(body, i);
    return QString::number((10 - sum % 10) % 10);
}

} // namespace core
