#pragma once

#include <QString>

namespace db {
class Dataset;
}

namespace masterdata {

// The database work behind the partner card's save and delete, apart from the window.
//
// Locally every value is bound. Statements for the member-sharing server (which takes
// statements as text) are built from fixed templates with every typed or stored value quoted
// by db::QuoteLiteral and numbers formatted by the program itself.

// The update object of the card's dataset (wq_client; parameters named after the columns).
void SetPartnerUpdateSql(db::Dataset& TQ_Provider);

// Whether another member (any store) already has the member number; ExceptId >= 0 leaves that
// partner out (the member being changed). OnServer asks the member-sharing server.
bool MemberNoInUse(const QString& MemberNo, int ExceptId, bool OnServer);

// The id and store of a member on the sharing server, found by its member number.
struct SharedMember {
    bool found = false;
    int id = 0;
    QString storeNo;
};
SharedMember FindSharedMember(const QString& MemberNo);
// The sharing server's own store number (wq_configure STORE_NO); empty when it has none.
QString SharedStoreNo();

// What keeps a partner from being deleted, checked in this order.
enum class PartnerUse { None, Documents, Vouchers, Prepayments };
PartnerUse FindPartnerUse(const QString& PartnerType, const QString& StoreNo, int Id);

// What a local save does besides writing the partner row.
struct PartnerFollowUp {
    QString memberNoOld; // rename jx_payother from this number ...
    QString memberNoNew; // ... to this one, when both differ and the old one is not empty
    bool queue = false;  // queue the change for the other stores (kind "5")
    int id = 0;
    QString partnerStoreNo;
};
// One transaction: the cached partner row, the member-number rename in jx_payother with its log
// entry, the change queue. On failure everything is rolled back and the dataset's change log is
// kept, so the same save can run again.
void SavePartnerLocal(db::Dataset& TQ_Provider, const PartnerFollowUp& FollowUp);

// One transaction: the cached delete of the current partner and, when Queue, its queue row
// (kind "6"). On failure the dataset's change log is kept (the caller cancels it).
void DeletePartnerLocal(db::Dataset& TQ_Provider, bool Queue, int Id, const QString& PartnerStoreNo);

// The member-sharing statements, from the current record of the card's dataset.
QString SharedMemberInsertSql(const db::Dataset& TQ_Provider, const QString& Is_Type,
                              const QString& Is_StoreNo);
QString SharedMemberUpdateSql(const db::Dataset& TQ_Provider, const QString& Is_StoreNo, int Id);
QString PayOtherRenameSql(const QString& MemberNoOld, const QString& MemberNoNew);
QString ConsumptionPasswordSql(const QString& Password, const QString& StoreNo, int Id);

// Sets a member's consumption password in the local database.
void SetConsumptionPasswordLocal(const QString& Password, const QString& StoreNo, int Id);

} // namespace masterdata
