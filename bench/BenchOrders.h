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

// Generated data need not wait for the disk page by page: for its lifetime a bulk load turns the
// installation's forced writes off (through the engine's service, while the database stays
// open), and back on at its end, so that every case is timed on the installation's settings.
class BulkLoad {
public:
    explicit BulkLoad(const BenchData& d);
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

private:
    QString path_;
};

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
