#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace accounts {

// What the gross-profit detail window asks for. Texts typed by the clerk are checked by
// CheckMoneyPfCriteria before any statement is built.
struct MoneyPfCriteria {
    std::optional<QDateTime> outFrom, outTo;       // sale period (each end when ticked)
    std::optional<QDateTime> inFrom, inTo;         // purchase period
    QString outOrderNo, inOrderNo, bookId;         // typed; empty when not given
    std::optional<int> clientOut;                  // client tick and its id
    std::optional<int> supplier;                   // supplier tick and its id
    QString queryStore;                            // the current store or the chosen one
    bool storeTick = false;                        // 分店 ticked
    bool storeTickShown = false;                   // several stores
    bool onlyTotals = false;                       // 仅查合计
    bool descending = false;                       // 降序
    QString providerClass, clientClass;            // partner classes; empty when none chosen
    QString outBookNum;                            // "销售数 >"; empty when not given
    QString nameMatch, matchMode;                  // name match and its mode
    bool linkBookInfo = true;                      // ISBN and publisher from the catalogue
    bool clientName = false;                       // the client's name in the detail list
    QString orderField = QStringLiteral("seq_no"); // sort field of the detail list
    int clientSortPos = 1;                         // sort position of the client totals (1 to 7)
};

// A message naming the first typed value that is not a number, or the empty text.
QString CheckMoneyPfCriteria(const MoneyPfCriteria& c);

// The fields of the detail list in select order; a sort field must be one of them.
const QStringList& MoneyPfDetailFields();

// The detail list (ordered by the sort field; no rows with 仅查合计) and its eight sums from one
// aggregate (out_money_m, out_money_s, out_money_cost, out_money_pf, in_book_num, out_book_num,
// in_money_m, in_money_s).
core::SqlCondition MoneyPfDetailSql(const MoneyPfCriteria& c);
core::SqlCondition MoneyPfDetailSumSql(const MoneyPfCriteria& c);
// Totals per client: id, name, out_money_m, out_money_s, out_money_cost, out_money_pf, out_book_num.
core::SqlCondition MoneyPfClientSql(const MoneyPfCriteria& c);
// Totals per supplier (perTitle false: name, ... , id) or per purchased title (book_name, isbn,
// publish, price, ..., book_id), from the purchase lines with their matches summed.
core::SqlCondition MoneyPfPurchaseSql(const MoneyPfCriteria& c, bool perTitle);

} // namespace accounts
