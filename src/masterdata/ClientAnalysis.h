#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Dataset;
}

namespace masterdata {

// The statements behind the partner analysis, apart from the window: one grouped statement per
// query, so the totals of every partner come from the database in one pass, never a query
// per partner. Every typed value is bound; kind letters and table names are the program's own.

// Entries of the kind list.
enum AnalysisEntry { Purchase = 0, Wholesale = 1, OrderOut = 2, OrderIn = 3, Distribution = 4, Retail = 5 };

// The document kind letter of an entry (I, S, X, Y, D, S).
QString AnalysisOrderType(int entry);

struct AnalysisCriteria {
    int entry = Wholesale;
    bool profitCal = true;    // PROFIT_CAL is not "0"
    bool specialView = false; // 未到书 / 未转 / 供应商库存 ticked (and offered)
    bool distBack = false;    // 使用分发退货单
    bool firebird = true;
    int storeCount = 1;
    bool storeTicked = false;          // retail: only the chosen store's retail orders
    QString storeNo;                   // the store analysed
    std::optional<QDateTime> from, to; // to: the first instant after the period (core::PeriodEnd)
    QString province, name, department, memberClass, ffMan, busiMan;
    QString stsId; // key of the chosen status; empty when none
    QString sentMode;
    bool emptyResult = false; // no rows: the grid learns its columns
};

// The whole statement: the grouped sums per partner inside, the computed columns around them.
// Columns: id, name, member_no, phone, province, member_class, department, ff_man, busiman,
// dg_no, tmoney_m, tbackmoney_m, tmoney_s, tbackmoney_s, tmoney_no, tbackmoney_no, tmoney_cost,
// tbackmoney_cost, tbook_num, tbackbook_num, tsubmoney_m, tsubmoney_s, tsubmoney_no,
// tsubmoneypay, tmoney_pf, tbackmoney_pf, tsubmoney_cost, tsubmoney_pf, tsubbook_num. The margin
// columns are null except for wholesale with costing on.
core::SqlCondition BuildAnalysisSql(const AnalysisCriteria& c);

// The field that the sort box's text sorts by.
QString AnalysisSortField(const QString& orderText);
// Sorts the open dataset's rows in memory by the field (numbers as numbers, nulls first);
// descending unless ascending. Equal rows keep their order.
void SortDatasetRows(db::Dataset& dataset, const QString& field, bool ascending);

// The trading history's kind position matching an analysis entry.
int HistoryKindOf(int entry);

} // namespace masterdata
