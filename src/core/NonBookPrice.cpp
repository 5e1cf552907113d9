/*
 * Turns the comma-separated text into trimmed names and tests one class against them, splitting
 * the text anew on each test.
 */
#include "core/NonBookPrice.h"

#include <QRegularExpression>

namespace core {

QStringList NoBookClassList(const QString& classList) {
    static const QRegularExpression separators(QStringLiteral("[,，]"));
    QStringList names;
    for (const QString& part : classList.split(separators)) {
        const QString name = part.trimmed();
        // Drops blank parts, so "文具,,玩具," gives two names.
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool IsNoBookClass(const QString& classList, const QString& bookClass) {
    const QString wanted = bookClass.trimmed();
    return !wanted.isEmpty() && NoBookClassList(classList).contains(wanted);
}

} // namespace core
