#pragma once

#include <QLabel>

namespace stock {

// A framed, right-aligned label showing one figure of the stock and analysis windows (a total,
// a value worked out), filling the window's member and named for the tests.
inline QLabel* NewFigureLabel(QWidget* parent, QLabel*& label, const char* name, const QString& text,
                              int minWidth) {
    label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(minWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace stock
