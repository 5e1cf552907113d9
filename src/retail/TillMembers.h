#pragma once

// The till's member work without widgets: finding a member by number, mobile number or name,
// locally or on the member-sharing server, the prepaid balance, the group's purchases and the
// members' book discounts. Local statements bind every value; statements for the sharing server
// are fixed templates whose values go through db::QuoteLiteral.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "db/DbError.h"

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace retail {

// A member row (wq_client of kind M) as the till keeps it.
struct TillMemberRow {
    int id = 0;
    QString store_no; // the member's own store (on the sharing server, the store that keeps it)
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

// The member with exactly this member number (a phone or a name never matches), from the sharing
// server when Shared; nullopt when there is none. A save reads the member a sale was booked to
// this way: a lookup could match another member's phone and leave the number "ambiguous".
std::optional<TillMemberRow> MemberByNumber(const QString& MemberNo, bool Shared);

// The member's prepaid balance: kind M rows of jx_payother, on the server by member number when
// shared, here by the member's id in StoreNo (the member's own row, of its store_no, vouching for
// the id).
double MemberPreMoney(const TillMemberRow& Member, const QString& StoreNo, bool Shared);

// Takes the lock of the member's prepaid money for the rest of the caller's transaction on Db,
// before the caller reads the balance: a second workstation booking the same member's money waits
// for this one, meets its commit as a conflict and, started over, reads the balance this one left.
// The key is the store whose money is booked (StoreNo, the store of the jx_payother rows: this
// store at the till and at the rental counter alike) and the member number, never the store of the
// member row a counter happened to load: the till may load another store's copy of the member, and
// both counters must still take the same row. The row is a counter row (made when missing), so it
// also serves a member kept only on the sharing server.
void LockMemberRow(db::Connection& Db, const QString& StoreNo, const QString& MemberNo);

// A save refused because the member's prepaid balance, read under the member's lock inside the
// save, no longer allows what the counter showed; nothing is written. balance() is what the member
// holds now.
class PrepaidBalanceError : public db::DbError {
public:
    PrepaidBalanceError(const QString& text, double balance) : db::DbError(text), balance_(balance) {}
    double balance() const { return balance_; }

private:
    double balance_;
};

// Tops the member's prepaid money up by Amount (a withdrawal when negative) in a transaction of its
// own on Db, under the member's lock in StoreNo (see LockMemberRow): Balance reads what the member
// holds, after the lock; a withdrawal the balance does not cover is refused with PrepaidBalanceError
// naming the balance, and nothing is written; else Book writes the booking. Returns the balance
// after it.
double ChangePrepaid(db::Connection& Db, const QString& StoreNo, const QString& MemberNo, double Amount,
                     const std::function<double()>& Balance, const std::function<void()>& Book);

// The member of the same group (contact, station, province, class and bank alike) whose retail
// sales since Since in StoreNo hold the most titles; empty when there is none.
QString GroupTopMember(const TillMemberRow& Member, const QString& StoreNo, const QDateTime& Since);

// Every line's discount from its book's fst_price: 1 for a book without a row or above 1, 0
// below 0. One query for all lines.
void ApplyMemberBookDiscounts(db::Dataset& Lines, const QString& StoreNo);

} // namespace retail
