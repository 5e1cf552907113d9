#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace db {
class Dataset;
}

namespace stock {

// The stock's real value (实洋, at purchase cost) worked out without walking the stock rows: a
// recorded opening plus the purchase- and sales-side movements of the store since it was
// recorded. The opening, its time and the costing switch live in wq_configure; every recorded
// value leaves a row in wq_log.

namespace StockValueKeys {
inline const QString OpeningListValue = QStringLiteral("CAL_FSTLIBMONEYMM");
inline const QString OpeningRealValue = QStringLiteral("CAL_FSTLIBMONEYMS");
inline const QString OpeningTime = QStringLiteral("CAL_LIBMONEYLASTTIME");
inline const QString OpeningByPurchaseDiscount = QStringLiteral("CAL_FSTLIBINDISC");
inline const QString CostingAfterOpening = QStringLiteral("CAL_MONEYPFUSEFSTTIME");
} // namespace StockValueKeys

// Recorded times are kept as text in this form, from the server clock, since the movements
// compare them with server-stamped order dates.
QString RecordedTimeText(const QDateTime& time);
// The time of a recorded text; invalid when the text is not in the recorded form.
QDateTime RecordedTime(const QString& text);
// Money as the window shows it: two decimals, no grouping ("1234.50").
QString MoneyText(double value);
// Money as the result lists show it: "1,234,567.89".
QString GroupedMoneyText(double value);

struct StockOpening {
    double listValue = 0;          // 码洋: stock × list price
    double byPurchaseDiscount = 0; // 实洋 at each title's purchase discount
    double byUniformDiscount = 0;  // 实洋 at one discount for all titles
};

// Reads the opening from the store's stock rows, or from its open stock-taking counts (status
// "9"; closed counts are history and do not count).
enum class OpeningSource { Stock, OpenCounts };
StockOpening ReadOpening(OpeningSource source, const QString& storeNo, double uniformDiscount);

// One row of a value calculation: what it is and its sum.
struct ValueRow {
    QString typeName;
    double amount = 0;
};

// The store's four movement rows, in the order 进货实洋, 进退实洋, 销售成本, 销退成本, over the
// orders dated after `after` and, when `until` is valid, before it (the first instant after the
// period, core::PeriodEnd).
QList<ValueRow> StockMovements(const QString& storeNo, const QDateTime& after, const QDateTime& until = {});
// 进出实洋 of the four rows: 进货 − 进退 − 销售成本 − 销退成本 (a sales return's cost is stored
// negative, so subtracting it adds the returned books back).
double NetMovement(const QList<ValueRow>& movements);

// Records the opening: its two values as the window shows them, how its real value was taken,
// the time (server clock) and a log row, all or nothing. Returns the recorded time's text.
QString RecordOpening(const QString& listValueText, const QString& realValueText, bool byPurchaseDiscount);
// Logs a worked-out stock value (记录库存实洋).
void RecordStockValue(const QString& valueText);
// (Re)opens `log` on the recorded rows of one kind (记录库存实洋 or 记录期初实洋), newest first:
// the list the window shows, read along the log's (op_type, op_date) index.
void OpenValueRecords(db::Dataset& log, const QString& opType);

} // namespace stock
