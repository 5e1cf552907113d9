#pragma once

#include "core/SqlText.h"
#include "orders/ConversionSources.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace db {
class Dataset;
}

namespace orders {

// The filters of the order conversion window ("收/报订单汇总转报订单"); an empty text or an
// unticked box adds nothing. Every typed value is bound.
struct OrderConvertFilter {
    QString sourceKind = QStringLiteral("Y"); // "Y", "X" or "D"
    bool fromChecked = false, toChecked = false;
    QDateTime from, to; // to, limitEnd: the first instant after the period (core::PeriodEnd)
    bool limitBeginChecked = false, limitEndChecked = false; // 要书期限
    QDateTime limitBegin, limitEnd;
    bool clientChecked = false;
    int clientId = 0;
    QString orderNo;
    QString matchMode = QStringLiteral("模糊查询"); // page 2 match mode
    QString isbn;
    bool isbnNot = false; // 不等
    QString bookName, remark, addMesg, inMode, respNo;
    bool libChecked = false;
    int libId = 0;
    bool payModeChecked = false;
    int payModeId = 0;
    bool sendModeChecked = false;
    QString sendMode;
    QString operatorName; // 制单员
    QString salesman;     // 业务员
    QString onlyAuthed = QStringLiteral("0");
    QString covertSts = QStringLiteral("0");
    QString nameSimi;                              // 单位名称模糊查询
    QString nameMode = QStringLiteral("模糊查询"); // its own match mode
    QString department, memberClass, ffMan, busiman;
    QString publish;
    QString selfClass, bookClass, selfNo;
    QString orderName = QStringLiteral("出版社"); // sort choice
    bool orderDesc = false;
    bool listNotGroup = false; // 分发不合计
    bool inPrice = false;      // BUSI_TYPE is not "图书": list price from in_price
};

// The statements of one summary.
struct OrderConvertStatements {
    core::SqlCondition summary;    // the summary rows
    core::SqlCondition sources;    // the source lines behind them, with their grouping columns
    core::SqlCondition publishers; // publishers of the lines found (no publisher given)
    core::SqlCondition clients;    // partners of the lines found (no partner ticked)
    bool dSeleClient = false;      // a distribution summary restricted to one partner
};

// Builds the statements. With ORDERCOVERTONLYAUTHED "1" on customer or purchase orders it reads
// the latest sts_time of the lines matching so far, so lines saved after the summary are left out.
OrderConvertStatements BuildOrderConvertStatements(const OrderConvertFilter& Filter);

// The key of a summary row among the source lines: the columns the summary groups by.
QString SummaryRowKey(const db::Dataset& Rows, int Row, const OrderConvertFilter& Filter);

// Reads the source lines of the summary and groups them by the summary row they belong to.
QHash<QString, QList<ConversionSourceLine>> LoadSummarySources(const core::SqlCondition& Sources,
                                                               const OrderConvertFilter& Filter);

} // namespace orders
