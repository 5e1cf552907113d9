#pragma once

// The till's member work without widgets: finding a member by number, mobile number or name,
// locally or on the member-sharing server, the prepaid balance, the group's purchases and the
// members' book discounts. Local statements bind every value; statements for the sharing server
// are fixed templates whose values go through db::QuoteLiteral.

#include <QDateTime>
#include <QString>

namespace db {
class Dataset;
}

namespace retail {

// A member row (wq_client of kind M) as the till keeps it.
struct TillMemberRow {
    int id = 0;
    QString member_no, name, contact, phone, cclass, dg_no, member_class, province, station, bank;
    double ibdiscount = 1;
    double sub_money = 0;
    QDateTime in_date;
};

enum class MemberFindStatus {
    Blank,     // nothing typed
    NotFound,  // "没有此编号的会员"
    SameName,  // a name that several members have
    SamePhone, // a mobile number that several members have
    Found,
};

struct MemberFindResult {
    MemberFindStatus status = MemberFindStatus::Blank;
    TillMemberRow row;
};

// How the typed text is searched: a text whose first character is a digit or a character of
// code 65 to 122 searches the member number, an 11-character one beginning "1" also the phone
// (containing it, "%" and "_" as plain text); any other text searches the name.
enum class MemberSearchKind { Number, Mobile, Name };
MemberSearchKind MemberSearchKindOf(const QString& Typed);

// The statement the sharing server gets for the typed text (values quoted).
QString SharedMemberSql(const QString& Typed);

// Finds the member; Shared reads the sharing server instead of this database.
MemberFindResult FindMember(const QString& Typed, bool Shared);

// The member's prepaid balance: kind M rows of jx_payother, on the server by member number when
// shared, here by the member's id in StoreNo.
double MemberPreMoney(const TillMemberRow& Member, const QString& StoreNo, bool Shared);

// The member of the same group (contact, station, province, class and bank alike) whose retail
// sales since Since in StoreNo hold the most titles; empty when there is none.
QString GroupTopMember(const TillMemberRow& Member, const QString& StoreNo, const QDateTime& Since);

// Every line's discount from its book's fst_price: 1 for a book without a row or above 1, 0
// below 0. One query for all lines.
void ApplyMemberBookDiscounts(db::Dataset& Lines, const QString& StoreNo);

} // namespace retail
