#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace accounts {

// The database work behind the prepayment and fee window, apart from the window.

// The movement kinds of jx_payother as the window names them, in the order of its kind boxes.
struct PayOtherKindInfo {
    QString code;        // C, P, U, M, E, F
    QString name;        // 预收, 预付, 其它费用, 会员预收, 收发票, 开发票
    QString partnerKind; // the lookups' partner kind; empty for U (the radio group) and "M" members
    QString amountLabel;
    QString dateLabel;
};
const std::vector<PayOtherKindInfo>& PayOtherKinds();
const PayOtherKindInfo* FindPayOtherKind(const QString& code);

// Partner 2: the own store (本店), the partner of other fees booked without one.
constexpr int kOwnStoreClient = 2;

// What the query page holds (texts trimmed by the window; empty = not used).
struct PayOtherCriteria {
    QString kind;                  // the query kind's code
    QString feePartnerKind = "U";  // 其它费用: the radio group's partner kind C, P or U
    bool allPartners = true;       // 全部单位
    int clientId = 0;              // the chosen partner; 0 none
    QString storeNo;               // the store filter when ticked; empty otherwise
    std::optional<QDateTime> from; // 起始日期 when ticked
    std::optional<QDateTime> to;   // 终止日期 when ticked
    QString nameMatch, matchMode;  // Et_CName_Simi and cb_QueryType
    QString cclass, contact, station, province, memberClass, city;
    QString moneyMin, moneyMax; // compared as numbers
    int payId = -1;             // -1: no pay mode chosen
    QString remark;             // contained in the remark
    QString operatorName;
    bool sum = false;                // 合计
    QString order;                   // 录入日期, 会员编号, 金额, 名称
    bool sharedMembers = false;      // USESALEMONEYPRESHARE not "0"
    bool onlyOwnStoreMembers = true; // cb_QryType 只本店录入会员
    bool noRows = false;             // the same statement finding nothing (for its columns)
};

struct PayOtherQuery {
    core::SqlCondition sql;
    bool summed = false; // one row per member
    QString error;       // a box that holds what it cannot: the message; sql is empty then
};
// The list statement: store_no, client_id, rec_no, pay_id, name, member_no, money_m, log_time,
// remark, operator and the pay mode's name (pay_name); every typed value bound.
PayOtherQuery BuildPayOtherQuery(const PayOtherCriteria& c);

// The remark as saved: a 预收 or 预付 remark that begins with a voucher's name gets "*" in front,
// so the settlement never takes a hand-made row for a voucher-made one.
QString PayOtherSavedRemark(const QString& kind, const QString& remark);

// The amount as typed, to the cent; false when it is no number.
bool PayOtherAmount(const QString& text, QString& normalized);

struct PayOtherEntry {
    QString kind;
    QString storeNo;
    int clientId = 0;
    QString memberNo;
    int payId = -1;
    QString money; // normalized text
    QDateTime logTime;
    QString remark; // as saved
};

// A new movement (AddPayOther; a member row goes to the member-sharing server as well when
// members are shared).
void AddPayOtherEntry(const PayOtherEntry& e);

// The row StoreNo/RecNo changed to the entry (partner, pay mode, amount, log time, remark; kind,
// member number and operator stay) and the log "预收预付修改" (rec_no + ":" + the amount before),
// in one transaction. False when the row is gone.
bool ChangePayOtherEntry(int RecNo, const PayOtherEntry& e, const QString& MoneyBefore);

// A listed row, as the list shows it.
struct PayOtherRow {
    QString storeNo;
    int clientId = 0;
    int recNo = 0;
};

// Deletes the rows of CurrentStore among them (by store, partner and rec_no), in one transaction;
// the number of rows left alone because they belong to another store.
int DeletePayOtherRows(const QString& CurrentStore, const std::vector<PayOtherRow>& rows);

// Sets the remark of the rows (by their own store and rec_no), in one transaction.
void SetPayOtherRemark(const std::vector<PayOtherRow>& rows, const QString& remark);

} // namespace accounts
