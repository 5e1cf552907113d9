#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLatin1String>
#include <QString>

namespace orders {

// The widest figures the totals of an order window show in practice; each figure's label keeps
// room for its sample from the start, so a large order never pushes a figure into its neighbour.
inline const QString& WidestMoneyFigure() {
    static const QString sample = QStringLiteral("-12,345,678.90");
    return sample;
}

// A bold figure of a totals row, wide enough for `widest`.
inline QLabel* MakeTotalsFigure(QWidget* parent, const char* name, const QString& widest,
                                const QString& color = QStringLiteral("#0000A0")) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(color));
    QFont bold = l->font();
    bold.setBold(true);
    l->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(widest) + 4);
    return l;
}

} // namespace orders
