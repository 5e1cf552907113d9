#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace stock {

// A date criterion compared with ">"/"<" (">=" / "<=" for the entry date).
struct LibQueryDate {
    QString Op; // ">" or "<"
    QDateTime Value;
};

// The record types of the stock-taking records list, as the choice shows them.
inline const QString kRecCurrent = QStringLiteral("当前盘点记录");
inline const QString kRecHistory = QStringLiteral("盘点历史记录");
inline const QString kRecAll = QStringLiteral("全部盘点记录");
// The status code of a record type: "9" open, "0" closed, empty for all.
QString RecTypeStatus(const QString& RecType);

// What the operator filled in on the stock query. Texts are taken as typed; the builder trims
// where the query does. Numbers are checked by the builder.
struct LibQueryCriteria {
    bool Records = false;  // the stock-taking records (wq_libup_history) instead of the stock
    bool CheckSum = false; // records: 盘点统计, sums per book and warehouse
    QString MatchMode = QStringLiteral("模糊查询");
    QString Name, NameJp, Isbn, SelfNo, Publish, Author, BookId;
    QString SelfClass, BookClass, Media, BusiClass, InMode;
    int IsbnClassKey = -1; // the key of the chosen ISBN class; -1 when none is chosen
    QString ShowType;      // "在用目录", "不显目录", anything else: no condition
    QString PriceFrom, PriceTo;
    bool NonNormalSts = false;
    std::optional<LibQueryDate> PubDate, InputDate;
    // Stock conditions.
    bool NoZero = false; // 库存不等于0 (records: 盈亏不等于0)
    QString LibFrom, LibTo, LowFrom, LowTo;
    QString LibPosition; // matched with MatchMode
    bool LowLib = false; // 库存报警
    std::optional<int> LibNo;
    // ChgTo and PeriodTo: the first instant after the period (core::PeriodEnd).
    std::optional<QDateTime> ChgFrom, ChgTo;
    // 分部: the item chosen in the store list ("80001-总店"); unset when 分部 is not ticked.
    std::optional<QString> StoreItem;
    // Records mode.
    QString Operator;
    QString RecType = kRecCurrent;
    QDateTime PeriodFrom, PeriodTo;
    // The ordering choice's text.
    QString OrderText;
    // MULTIBOOKIDTYPE "0": a book is joined within its store.
    bool BookPerStore = true;
    // The store's last totals (LibQuerySql::CountsTitles) found stock for fewer than half of
    // the titles: a walk through the titles in name order would pass more titles without stock
    // than it shows.
    bool FewTitlesStocked = false;
};

struct LibQuerySql {
    core::SqlCondition List;   // the rows
    core::SqlCondition Totals; // one row: kind_sum, book_num, money_m, ... (records: money_m0 ...)
    bool HasCondition = false; // a book or stock condition is set (the store alone is none)
    // The rows come from the titles in name order, each joined to its stock rows of the store:
    // the first page is read without sorting every stock row of the store.
    bool TitleWalk = false;
    // The totals also count the titles the walk passes (title_sum), beside the store's stock
    // rows (kind_sum), for choosing the next query's statement.
    bool CountsTitles = false;
};

// Whether totals read for a query that counts titles show stock for fewer than half of them.
bool FewTitlesStocked(const QVariantMap& totals);

// The ordering items of the stock query in this mode.
QStringList LibQueryOrderItems(bool Records);
// The ordering of an item; empty for no ordering.
QString LibQueryOrderBy(const QString& OrderText, bool Records, bool CheckSum);

// The list and totals statements of the criteria, every typed value bound. Throws
// std::invalid_argument with the message to show when a number field holds no number.
LibQuerySql BuildLibQuerySql(const LibQueryCriteria& c);

} // namespace stock
