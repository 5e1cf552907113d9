#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace stock {

// What the order query hands the print window: print types, title keys and the header lines
// above the printed rows.

// The print type of one document of a kind ("SELL", "IN", "SALE", "CHGLIB", "MONEY") and of the
// list of a kind ("PRN_ORDERLIST", "PRN_MONEYLIST").
QString SinglePrintType(int kind);
QString ListPrintType(int kind);

// Title key and default of a single document of type letter ctype, and of the kind's list.
QString SingleTitleKey(int kind, const QString& ctype);
QString SingleTitleDefault(int kind);
QString ListTitleKey(int kind);
QString ListTitleDefault(int kind);

// The number and date labels of a document's type letter ("单号:" / "日期:" for an unknown one).
QPair<QString, QString> NumberDateLabels(int kind, const QString& ctype);

// Everything the header lines of a document print besides its own row.
struct DocumentPrintContext {
    QString payMode;                 // the pay mode's name
    QStringList warehouses;          // kind 9: "id:name " each
    QString corpSalesman, corpPhone; // the own company's row
    bool printMoneyNo = false;       // PRNORDERMONEYNO "1"
    bool printAvgDiscount = false;   // PRNORDERAVGDISC "1"
    int remarkMax = 80;              // PRN_ORDERREMARKMAX
    QDateTime now;                   // the printing time
};

// The header lines of one document of the kind, from its header row (lower-case column names:
// order_no, ctype, order_date, name, client_ono, remark, sent_mode, resp_no, rate, rec_num,
// book_sum, other_fee, money_m, money_s, money_no, discount; vouchers check_nbr, invoice_nbr,
// money_sum, money_pay).
QStringList DocumentHeaderLines(int kind, const QVariantMap& header, const DocumentPrintContext& ctx);

// The header lines of the list print.
struct ListPrintContext {
    bool fromTicked = false, toTicked = false;
    QDate from, to;
    QDateTime now;
    QString moneyM, moneyS, moneyNo, bookSum; // the totals as shown
    bool withProfit = false;                  // 列表打印毛利 ticked, costing on, kind 3, 5 or 8
    QString saleCost, moneyPf;
};
QStringList ListHeaderLines(int kind, const ListPrintContext& ctx);

} // namespace stock
