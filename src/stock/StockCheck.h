#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace stock {

// The stock list-value check (库存码洋校验): from the stock and the distributed-but-unconverted
// figures recorded at the last check, add the period's movements per order kind and compare the
// expected stock with the stock rows.

namespace StockCheckKeys {
inline const QString LastLibNum = QStringLiteral("CHK_LASTLIBNUM");
inline const QString LastLibMoney = QStringLiteral("CHK_LASTLIBMONEY");
inline const QString LastDistNum = QStringLiteral("CHK_LASTDISTNUM");
inline const QString LastDistMoney = QStringLiteral("CHK_LASTDISTMONEY");
inline const QString LastRecordTime = QStringLiteral("CHK_LASTRECTIME");
inline const QString LastSnapshotTime = QStringLiteral("CHK_LASTLIBTIME");
} // namespace StockCheckKeys

struct CheckScope {
    QString storeNo;
    // The period's movements are the store's (the store box ticked, or hidden with one store);
    // otherwise every store's.
    bool movementsOfStore = true;
    // The unconverted distributions and the stock rows are the store's only while the store box
    // is shown and ticked.
    bool stockOfStore = false;
    int bookId = 0; // 0: every book, movements from the headers
    int libNo = 0;  // 0: every warehouse; used only with a book
};

struct CheckRow {
    QString typeName;
    double quantity = 0;
    double value = 0;
};

// The recorded figures of the last check.
struct CheckBase {
    double libNum = 0, libMoney = 0, distNum = 0, distMoney = 0;
};

// One movement row of an order kind from `from` to before `to` (the first instant after the
// period, core::PeriodEnd): I 进货, B 进货退货, S 销售, C 销售退货,
// K 分发退货, and "0" 盘点 (the counts; with a book only).
CheckRow KindRow(QChar kind, const CheckScope& scope, const QDateTime& from, const QDateTime& to);

// The whole check, its rows in the order shown: 上次库存, 上次分发未转, [盘点,] 进货, 进货退货,
// 销售, 销售退货, 分发退货, 已分未转, 进出合计, 计算库存, 现有库存, 差额.
QList<CheckRow> RunStockCheck(const CheckBase& base, const CheckScope& scope, const QDateTime& from,
                              const QDateTime& to);

// Records the four figures (texts as typed) and the time, all or nothing; returns the time's text.
QString RecordCheckValues(const QString& libNum, const QString& libMoney, const QString& distNum,
                          const QString& distMoney);

// Snapshots every stock row of every store: fst_lib and recal_lib take lib (0 where lib is 0),
// and the time is recorded, all or nothing; returns the time's text.
QString SnapshotStock();

// The anomaly lists, in the order of the window's list.
enum class Anomaly {
    PurchaseLinesOfDeletedBooks,
    SaleLinesOfDeletedBooks,
    PurchaseLinePriceDiffers,
    SaleLinePriceDiffers,
    PurchaseAndSalePriceDiffer,
};
QStringList AnomalyNames();
// The statement of an anomaly list over the lines stamped after from and before to.
core::SqlCondition AnomalySql(Anomaly kind, const QDateTime& from, const QDateTime& to);

} // namespace stock
