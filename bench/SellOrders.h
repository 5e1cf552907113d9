#pragma once

#include "BenchCase.h"

#include <QSqlQuery>
#include <QVariantList>
#include <memory>

namespace bench {

// 200 000 wholesale orders of the last two years with ten lines each (2 000 000 lines, dated as
// their order) and one order of 500 lines, made once per run for every case that needs them.
void GenerateSellOrders(BenchData& d);

// A prepared plain-Qt statement of the text with positional values in the order of its names.
struct Plain {
    std::unique_ptr<QSqlQuery> query;
    QVariantList values;
};
Plain PreparePlain(BenchData& d, const QString& text, const QVariantMap& params);
// Runs it and reads rows rows (every row when negative).
void RunPlain(Plain& p, int rows);

} // namespace bench
