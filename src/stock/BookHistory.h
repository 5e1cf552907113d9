#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Connection;
class ResultList;
} // namespace db

namespace stock {

// The kinds of trading history, in the order of the window's kind list.
struct HistoryKind {
    const char* caption;     // list text (UTF-8)
    char ctype;              // ctype of the kind's lines
    char clientType;         // 'P' supplier, 'C' customer, 'M' member
    const char* queryRight;  // right needed to list the kind
    const char* modifyRight; // right for the single-column edits; empty: refused
    bool purchaseSide;       // lines in wq_loadmemo / headers in wq_loading, else wq_sell*
    bool hasHeader;          // the rental lines have none
};
constexpr int kHistoryKindCount = 13;
constexpr int kKindPurchase = 0, kKindPurchaseBack = 1, kKindSalesBack = 2, kKindSales = 3, kKindReport = 4,
              kKindCustomerOrder = 5, kKindTransfer = 6, kKindDistribution = 7, kKindRetail = 8,
              kKindRental = 11;
const HistoryKind& HistoryKindOf(int kind); // kind out of range throws std::out_of_range
QString HistoryKindCaption(int kind);
QString HistoryLineTable(int kind);
QString HistoryHeaderTable(int kind);

// The criteria of one query, as the window's boxes hold them. Texts are as typed (trimmed here);
// the range bounds must be numbers.
struct HistoryCriteria {
    int kind = 0;
    bool withReturns = false; // 带退货单 (purchases and sales only)
    QString storeNo;          // the store queried
    bool oneStore = true;     // false: every store's lines
    QString orderNo;          // one number, or several separated by blanks
    QString orderNoMin, orderNoMax;
    int clientId = 0; // partner ticked (or the member of a rental) when > 0
    bool partnerTicked = false;
    QString memberNo; // retail sales: the member number of the header
    QString queryType = QStringLiteral("模糊查询");
    QString clientNameLike;
    QString selfClass;
    bool numNotZero = false;
    bool numNotOrigin = false;
    bool packNumNotZero = false;
    // to and limitTo: the first instant after the period (core::PeriodEnd).
    std::optional<QDateTime> from, to;
    QString inMode;
    QString bookId; // 书目编号: when set the book texts below are not used
    QString isbn, name, selfNo, publish;
    bool notPublish = false;
    QString libPosition; // "*": empty position
    QString respNo;
    QString orderRemark;  // 总单备注
    QString remarkFilter; // "备注不为空" / "备注为空" / anything else: no condition
    QString lineRemark, addMesg;
    QString baoMan;                                 // 报订人 (customer orders)
    bool unpaidZero = false, unpaidNotZero = false; // 未结款为0 / 不为0 (header money_no)
    bool wholesaleOnly = false;                     // 仅查批销 (sales): no till sales
    std::optional<int> libNo;                       // 仓库: warehouse id (-1: none named)
    std::optional<int> outLibNo;                    // 转仓单转出仓 (transfers)
    QString department, memberClass, ffMan, busiman, clientClass, busiClass, province, city;
    std::optional<QString> lineStatus;  // 查询状态: key_id of WQ_BOOKINFO_STS
    bool notStatus = false;             // 不等
    QString operatorName, salesman;     // 制单员, 业务员 (header)
    std::optional<int> modeId;          // 支付方式: key_id of WQ_BOOKOUT
    std::optional<QString> orderStatus; // 总单状态: key_id of WQ_BOOKIN_STS
    QString sentMode;                   // 发货方式 (not for retail sales)
    // 结算/要书期限 (the return date of rentals): bounds of the header's to_date.
    std::optional<QDateTime> limitFrom, limitTo;
    // Ranges: {min, max} texts of 折扣, 单价, 数量, 序号, 库存.
    QString discountMin, discountMax, priceMin, priceMax, numMin, numMax, seqMin, seqMax, libMin, libMax;
    QString orderBy = QStringLiteral("a.order_no desc,a.seq_no asc ");
};

struct HistorySql {
    core::SqlCondition list;   // the lines
    core::SqlCondition totals; // one row: BOOK_NUM, MONEY_M, MONEY_S, MONEY_DS, PROFIT, LABEL_NUM
};

// The statements of a query. A range bound or book id that is not a number throws
// std::invalid_argument naming the field; nothing is built then.
HistorySql BuildHistorySql(const HistoryCriteria& c);

// The sort key of a grid field (lower-case): b./c./e./d. for the columns that live there, a. for
// the line's own; empty for a field that does not sort (是否选中).
QString HistorySortKey(const QString& field);

// --- line edits ---

// 本单本品 / 本单全部 / 收报订单.
enum class EditScope { ThisBook, WholeOrder, ReportOrder };
// One line of the result as the edits need it.
struct HistoryRow {
    QString storeNo, orderNo, ctype;
    int seqNo = 0;
    int bookId = 0;
};
// The remark and status edit for one line: status when set, remark when set, and always
// trans_time; bySelection: the line itself rather than every line of its book in its order. The
// headers of the changed orders get their sts_time stamped. One transaction. Returns lines changed.
int UpdateHistoryRemark(db::Connection& conn, int kind, const HistoryRow& line, EditScope scope,
                        bool bySelection, std::optional<QString> status, std::optional<QString> remark);
// The single-column edit (add_mesg or in_mode) for the line or its whole order; the headers'
// sts_time stamped. Returns lines changed.
int UpdateHistoryField(db::Connection& conn, int kind, const HistoryRow& line, bool wholeOrder,
                       const QString& field, const QString& value);
// Deletes one rental line; a line still on loan goes back to stock. False when the line was
// returned or deleted meanwhile in a way that makes nothing to do (no row deleted).
bool DeleteRentalLine(db::Connection& conn, const HistoryRow& line);

} // namespace stock
