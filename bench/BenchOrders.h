#pragma once

#include "BenchCase.h"

#include <QSqlQuery>
#include <QVariantList>
#include <memory>

namespace bench {

// The generated wholesale orders several cases read: 200 000 orders over the last two years with
// ten lines each (stamped with their order's date), and one order of 500 lines.
constexpr int kBenchOrders = 200000;
constexpr int kBenchLinesPerOrder = 10;
inline const QString kBenchBigOrder = QStringLiteral("BIG500");

// Makes the orders once per run, server-side in one transaction.
void GenerateOrders(BenchData& d);

// A prepared plain-Qt statement of a text with named parameters, the values in the order of the
// names: what a hand-written query on the driver does.
struct Plain {
    std::unique_ptr<QSqlQuery> query;
    QVariantList values;
};
Plain PreparePlain(BenchData& d, const QString& text, const QVariantMap& params);
// Runs it and reads rows (every row when rows is negative), each value of each row.
void RunPlain(Plain& p, int rows);

} // namespace bench
