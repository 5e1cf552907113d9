#pragma once

#include "core/SqlText.h"

#include <QString>

namespace masterdata {

// The database work behind the partner query, apart from the window.
//
// The statement is built once with every typed value bound. Members on the member-sharing
// server get the same statement as text, each bound value written as a quoted literal by
// db::QuoteLiteral (numbers bare), so the two paths cannot differ in what they ask.

// What the criteria boxes hold (trimmed texts; empty = not used).
struct PartnerCriteria {
    int kind = 0; // 0 suppliers, 1 customers, 2 members
    QString code, name, nameJp, province, city, contact, phone;
    QString salesman;    // the salesman box: contained in the salesman
    QString ownSalesman; // ONLYSELFMANORDER: the operator's own name, compared for equality
    QString cclass, department, memberClass, ffMan, busiMan, memberNo;
    QString buyMoneyMin, buyMoneyMax; // members only
    QString matchMode;                // empty: none chosen
    QString order;                    // text of the sort box
    QString storeNo;                  // the chosen store when the store box is ticked
};

// The partner kind letter of a kind position: P, C, M.
QString PartnerKindLetter(int kind);

struct PartnerQuery {
    core::SqlCondition sql; // the whole statement with its parameters
    bool hasConditions = false;
    QString error; // set when a box holds what it cannot (the message to show); sql is empty then
};
PartnerQuery BuildPartnerQuery(const PartnerCriteria& c);

// The statement as text for the member-sharing server: every parameter replaced by its value,
// texts quoted by db::QuoteLiteral, numbers written by the program.
QString InlineParams(const core::SqlCondition& sql);

// The message when member sharing is set but no sharing server is configured.
QString SharingOffMessage();

// A member's points (sub_money) set to NewValue, with the log entry "积分修改" (member number +
// ":" + old + "-" + new) and, when Queue, the partner change queued for the other stores.
// Locally: one transaction; a partner already sent (trans_flag "1") is marked "2" for sending
// again. Shared: the statement and the log go to the sharing server; the queue stays local.
// Returns false when the sharing server reported an error (its message was shown): nothing
// further is done then.
struct PointsChange {
    QString storeNo;
    int id = 0;
    QString memberNo;
    double oldValue = 0;
    double newValue = 0;
    bool queue = false;
};
void ChangeMemberPointsLocal(const PointsChange& c);
bool ChangeMemberPointsShared(const PointsChange& c);
QString PointsText(double value);

} // namespace masterdata
