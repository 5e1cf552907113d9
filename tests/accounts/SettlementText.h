#pragma once

#include "accounts/Settlement.h"

#include <QStringList>

namespace test {

// One settlement row as a line of text with its mode: the figures two runs must agree on.
inline QString SettlementRowText(const QString& mode, const accounts::SettlementRow& r) {
    return QStringList{mode,
                       r.className,
                       r.typeName,
                       QString::number(r.bookNum),
                       QString::number(r.moneyM),
                       QString::number(r.moneyS),
                       r.discount.toString(),
                       r.moneyNo.toString()}
        .join(u'|');
}

} // namespace test
