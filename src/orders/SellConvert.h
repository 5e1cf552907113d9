#pragma once

#include "db/DbError.h"

#include <QDateTime>
#include <QString>

namespace db {
class Dataset;
}

namespace orders {

// A conversion that the source no longer allows: converted meanwhile (a second window on the
// same order) or short of the quantity to deliver. Nothing was written.
class ConversionRefused : public db::DbError {
public:
    explicit ConversionRefused(const QString& text) : db::DbError(text) {}
};

// What a conversion takes from the sales-side window showing the source order.
struct SellConvertInput {
    QString sourceKind;  // I (stock-in), C, K, Y or D
    QString sourceStore; // the source order's store
    QString sourceOrderNo;
    QString targetKind; // S (转批销) or D (转分发)
    QString storeNo;    // the new order's store (Is_StoreNo)
    int clientId = 0;
    int modeId = 0;
    bool settled = false; // the pay mode is settled at once
    QString cashText;
    double otherFee = 0;
    QString sentMode;
    QString salesman;
    QDateTime toDate;
    QString remark; // already without quotes
};

struct SellConvertResult {
    QString orderNo;
    int lines = 0;
};

// Makes a new S or D order out of the source lines shown in the window, in one transaction with
// every effect: header and lines of the new order, stock, the source's marks (a C or K source
// closed with the new number, the outstanding quantities of a Y or D source lowered), the
// automatic voucher and the log. The source is checked again inside the transaction, so two
// windows converting the same order cannot deliver the same copies twice. A stock-in source
// stays convertible.
//
// sourceLines is the window's line dataset: its rows are the source's lines; for Y and D sources
// tempnumber holds the quantity delivered now (lines with 0 are left out), for the others
// book_num is converted whole.
SellConvertResult ConvertSellOrder(const db::Dataset& sourceLines, const SellConvertInput& input);

// The success message of a conversion, by source and target kind.
QString ConversionDoneText(const QString& sourceKind, const QString& targetKind);

} // namespace orders
