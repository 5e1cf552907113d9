#pragma once

#include "core/SqlText.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace masterdata {

// The customer memos (wq_remark) apart from their window. Every value is bound.

struct RemarkText {
    QString title;
    QString markman;
    QString content;
    int clientId = 2; // 2 when no partner was chosen
};

// A new memo of the store, numbered from counter REMARK, status "0", not yet sent; its number.
int InsertRemark(const RemarkText& Text, const QString& StoreNo);
// The texts and partner of a memo. A memo already sent is marked for sending again.
void UpdateRemark(const RemarkText& Text, const QString& StoreNo, int RecNo);
// The handling status (a key of JX_REMARK_STS) with its time; a memo already sent is marked for
// sending again, as a save does.
void SetRemarkStatus(const QString& StoreNo, int RecNo, int StatusKey);
void DeleteRemark(const QString& StoreNo, int RecNo);

struct RemarkSearch {
    QString storeNo;                   // empty: every store
    int clientId = 0;                  // above 0: this partner only
    QString ctype;                     // empty: every partner kind
    std::optional<QDateTime> from, to; // to: the first instant after the period (core::PeriodEnd)
    QString markman, title, content;
    int status = -1;     // -1: any
    bool noRows = false; // the same statement finding nothing (for its columns)
};
// Memos with their partner's name, member number and kind (memos whose partner row is missing
// still appear) and the status word sts_dict, newest first.
core::SqlCondition BuildRemarkSearch(const RemarkSearch& Search);

// A member of the store by its number.
struct MemberFound {
    bool found = false;
    int id = 0;
    QString name;
};
MemberFound FindMemberByNo(const QString& MemberNo, const QString& StoreNo);

} // namespace masterdata
