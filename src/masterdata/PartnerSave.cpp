/*
 * Saves and deletes partner cards in wq_client and builds the matching statements for the
 * member-sharing server. Locally the dataset sends its pending changes through update statements
 * held here, inside a transaction that also takes in the follow-up work on prepayments, log and
 * change queue. For the server the same card values are written into the SQL as literals, and the
 * insert, update, rename and password builders only return text for the caller to send. Both
 * update paths use the same comparison of current and loaded values, so columns the card did not
 * touch are left out. Lookups for member numbers and for documents that use a partner complete the
 * set.
 */
#include "masterdata/PartnerSave.h"

#include "core/BookChanges.h"
#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/SqlParams.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <cmath>

namespace masterdata {

namespace {

// Columns of the member-server statements, in the order of their templates.
QString text(const db::Dataset& d, const QString& field) {
    // Trimming removes the padding of fixed-width columns before the value is quoted.
    return db::QuoteLiteral(d.asString(field).trimmed());
}
QString number(const db::Dataset& d, const QString& field) {
    // Fifteen significant digits hide binary rounding noise, so a sum of 0.1 and 0.2 is written as
    // 0.3.
    return QString::number(d.asFloat(field), 'g', 15);
}
QString dateTime(const db::Dataset& d, const QString& field) {
    const QDateTime t = d.asDateTime(field);
    // The format uses the 24-hour clock. A missing or invalid date becomes the bare word null,
    // without quotes, so the server stores a null and not a text.
    return t.isValid() ? db::QuoteLiteral(t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))
                       : QStringLiteral("null");
}

// Declared early because the save and delete functions call it; the body is at the end, in the
// same unnamed namespace.
void queuePartner(int id, core::ChangeQueueKind kind, const QString& partnerStoreNo);

// The columns the card writes back when it changes a partner, in the order of its statement.
const QStringList& cardColumns() {
    // SavePartnerLocal replaces the full update statement with one made from this list. A new card
    // column must therefore be added here as well as in SetPartnerUpdateSql, or a change to it
    // would not be written.
    static const QStringList columns =
        QStringLiteral("name,cclass,province,city,phone,fax,postcode,address,contact,email,"
                       "web,remark,money,sub_money,bank,bank_name,bank_no,tax_no,salesman,"
                       "station,member_no,member_class,build_date,in_date,dg_no,zz_money,"
                       "ff_man,blurb,seekmark,sts,trans_flag,ibdiscount,tot_money,name_jp,"
                       "department,busiman")
            .split(u',');
    return columns;
}

// Whether the card left a column as it was loaded: texts without their CHAR padding, numbers by
// value, an empty box the same as a null.
bool unchanged(const QVariant& now, const QVariant& loaded) {
    // Null, text of spaces only and the number zero all count as blank. Dates are kept out of the
    // number test, so a valid date is not taken for a zero.
    auto blank = [](const QVariant& v) {
        if (v.isNull())
            return true;
        if (v.typeId() == QMetaType::QString)
            return v.toString().trimmed().isEmpty();
        if (v.canConvert<double>() && v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate)
            return v.toDouble() == 0.0;
        return false;
    };
    // With a blank on either side the result is settled here: null against 0 is unchanged, null
    // against 5 is a change. The comparisons below see only filled values.
    if (blank(now) || blank(loaded))
        return blank(now) && blank(loaded);
    // The loaded value's type decides how to compare, since a box may hand back the same value in
    // another type, such as the text "12.5" for the number 12.5.
    switch (loaded.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return now.toDateTime() == loaded.toDateTime();
    case QMetaType::QString:
        return now.toString().trimmed() == loaded.toString().trimmed();
    default:
        // The small tolerance keeps rounding noise from counting as an edit: 0.1 + 0.2 against 0.3
        // is unchanged.
        return std::abs(now.toDouble() - loaded.toDouble()) < 1e-9;
    }
}

// The statement that writes back only what the card changed, so that what others wrote to the
// partner meanwhile (member points and spending from the partner query or the till) stays.
QString changedColumnsModifySql(const db::Dataset& d) {
    // Starting with the id keeps the set list from being empty when no card column differs. If
    // only the phone was edited, the statement reads "update wq_client set id=:id,phone=:phone"
    // followed by the where part.
    QStringList set{QStringLiteral("id=:id")};
    // A column the dataset did not load is skipped, as there would be no value to compare or to
    // bind.
    for (const QString& column : cardColumns())
        if (d.fieldIndex(column) >= 0 && !unchanged(d.value(column), d.oldValue(column)))
            set << column + QStringLiteral("=:") + column;
    // The row is found by the store and id it was loaded with, so the statement still hits it when
    // the id itself has been changed.
    return QStringLiteral("update wq_client set ") + set.join(u',') +
           QStringLiteral(" where store_no=:OLD_store_no and id=:OLD_id");
}

} // namespace

// Gives the dataset its insert, update and delete statements, to be set before changes are
// applied. The kind (ctype) and the store number are written by the insert only, so changing a
// card cannot move a partner to another kind or store. The update here writes the whole card;
// SavePartnerLocal narrows it for a modified row.
void SetPartnerUpdateSql(db::Dataset& TQ_Provider) {
    TQ_Provider.setUpdateSql(
        {QStringLiteral(
             "insert into wq_client (id, name, cclass, province, city, phone, fax, postcode, address, "
             "contact, "
             "email, web, remark, money, sub_money, bank, bank_name, bank_no, tax_no, salesman, station, "
             "member_no, "
             "member_class, build_date, dg_no, zz_money, ff_man, blurb, in_date, seekmark, sts, ctype, "
             "store_no, "
             "trans_flag, ibdiscount, tot_money, name_jp, department, busiman) values (:id, :name, :cclass, "
             ":province, :city, :phone, :fax, :postcode, :address, :contact, :email, :web, :remark, :money, "
             ":sub_money, :bank, :bank_name, :bank_no, :tax_no, :salesman, :station, :member_no, "
             ":member_class, "
             ":build_date, :dg_no, :zz_money, :ff_man, :blurb, :in_date, :seekmark, :sts, :ctype, :store_no, "
             ":trans_flag, :ibdiscount, :tot_money, :name_jp, :department, :busiman)"),
         QStringLiteral(
             "update wq_client set id=:id, name=:name, cclass=:cclass, province=:province, city=:city, "
             "phone=:phone, fax=:fax, postcode=:postcode, address=:address, contact=:contact, email=:email, "
             "web=:web, remark=:remark, money=:money, sub_money=:sub_money, bank=:bank, "
             "bank_name=:bank_name, "
             "bank_no=:bank_no, tax_no=:tax_no, salesman=:salesman, station=:station, member_no=:member_no, "
             "member_class=:member_class, build_date=:build_date, in_date=:in_date, dg_no=:dg_no, "
             "zz_money=:zz_money, ff_man=:ff_man, blurb=:blurb, seekmark=:seekmark, sts=:sts, "
             "trans_flag=:trans_flag, ibdiscount=:ibdiscount, tot_money=:tot_money, name_jp=:name_jp, "
             "department=:department, busiman=:busiman where store_no=:OLD_store_no and id=:OLD_id"),
         QStringLiteral("delete from wq_client where store_no=:OLD_store_no and id=:OLD_id")});
}

// Tells whether a member already carries this number. ExceptId leaves out the member being edited,
// who would otherwise clash with his own number; a negative value leaves nobody out, as for a new
// member. The server gets the values as literals in the text, the local database gets them bound.
bool MemberNoInUse(const QString& MemberNo, int ExceptId, bool OnServer) {
    if (OnServer) {
        // Only the id comes back: the other member's data has no business on this wire.
        QString sql = QStringLiteral("select id from wq_client where ctype='M' and member_no=") +
                      db::QuoteLiteral(MemberNo);
        if (ExceptId >= 0)
            sql += QStringLiteral(" and id<>") + QString::number(ExceptId);
        return !core::ServerDataSet::First(core::ServerGetData(sql)).isEmpty();
    }
    QString sql = QStringLiteral("select first 1 id from wq_client where ctype='M' and member_no=:member_no");
    QVariantMap params{{QStringLiteral("member_no"), MemberNo}};
    if (ExceptId >= 0) {
        sql += QStringLiteral(" and id<>:id");
        params.insert(QStringLiteral("id"), ExceptId);
    }
    // One row is enough to answer, hence "first 1"; a null result is taken as number not in use.
    return !core::MainDb().scalar(sql, params).isNull();
}

SharedMember FindSharedMember(const QString& MemberNo) {
    const core::ServerDataSet rows = core::ServerDataSet::First(core::ServerGetData(
        QStringLiteral("select id, store_no from wq_client where ctype='M' and member_no=") +
        db::QuoteLiteral(MemberNo)));
    SharedMember m;
    // A first row without an id is treated like no row at all, and the result then keeps found at
    // its default.
    if (rows.isEmpty() || rows.value(0, QStringLiteral("id")).isNull())
        return m;
    // If several rows come back, the first one is used. Its id and store number together are the
    // key that SharedMemberUpdateSql and ConsumptionPasswordSql need.
    m.found = true;
    m.id = rows.value(0, QStringLiteral("id")).toInt();
    m.storeNo = rows.value(0, QStringLiteral("store_no")).toString().trimmed();
    return m;
}

// Reads the store number set in the sharing server's own configuration table, which is separate
// from the local Gs_StoreNo.
QString SharedStoreNo() {
    const core::ServerDataSet rows = core::ServerDataSet::First(
        core::ServerGetData(QStringLiteral("select * from wq_configure where name='STORE_NO'")));
    return rows.value(0, QStringLiteral("myvalue")).toString().trimmed();
}

// Finds what still refers to a partner, stopping at the first hit. With no documents, 2 vouchers
// and 1 prepayment the answer is Vouchers, and the prepayments are not counted.
PartnerUse FindPartnerUse(const QString& PartnerType, const QString& StoreNo, int Id) {
    const QVariantMap params{{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("id"), Id}};
    // The document table depends on the kind: P looks in wq_loading, C in wq_sell and any other
    // type in wq_sellmemo.
    const QString table = PartnerType == u"P"   ? QStringLiteral("wq_loading")
                          : PartnerType == u"C" ? QStringLiteral("wq_sell")
                                                : QStringLiteral("wq_sellmemo");
    // The table name is joined into the text because it cannot be bound; it comes only from the
    // literals in this function.
    auto count = [&](const QString& t) {
        return core::MainDb()
            .scalar(QStringLiteral("select count(*) rec_cnt from ") + t +
                        QStringLiteral(" where store_no=:store_no and client_id=:id"),
                    params)
            .toInt();
    };
    if (count(table) > 0)
        return PartnerUse::Documents;
    if (count(QStringLiteral("wq_pay")) > 0)
        return PartnerUse::Vouchers;
    if (count(QStringLiteral("jx_payother")) > 0)
        return PartnerUse::Prepayments;
    return PartnerUse::None;
}

// Writes the card and its follow-up work as one unit. The caller fills FollowUp with the old and
// new member number and says whether the change is to be queued for other stores.
void SavePartnerLocal(db::Dataset& TQ_Provider, const PartnerFollowUp& FollowUp) {
    db::Connection& WQdb = core::MainDb();
    // Only a modified row gets the narrowed statement; a newly inserted one goes through the full
    // insert. The narrowed text is made from the current row, so it fits that row and no other.
    if (TQ_Provider.isOpen() && !TQ_Provider.isEmpty() &&
        TQ_Provider.rowStatus() == db::RowStatus::Modified) {
        // Works on the existing set of statements, so the insert and delete parts stay as
        // SetPartnerUpdateSql gave them.
        db::UpdateSql sql = TQ_Provider.updateSql();
        sql.modifySql = changedColumnsModifySql(TQ_Provider);
        TQ_Provider.setUpdateSql(sql);
    }
    db::Transaction trans(WQdb);
    TQ_Provider.applyUpdates();
    // Prepayments carry the member number too, so they must follow when it changes. Going from
    // 1001 to 1002 updates those rows and logs "1001:1002"; a partner who had no number before has
    // nothing to rename.
    if (!FollowUp.memberNoOld.isEmpty() && FollowUp.memberNoOld != FollowUp.memberNoNew) {
        WQdb.execSql(QStringLiteral("update jx_payother set member_no=:new_no where member_no=:old_no"),
                     {{QStringLiteral("new_no"), FollowUp.memberNoNew},
                      {QStringLiteral("old_no"), FollowUp.memberNoOld}});
        core::WriteOpLog(core::OpLogType::ChangeMemberNo, FollowUp.memberNoOld + u':' + FollowUp.memberNoNew);
    }
    if (FollowUp.queue)
        queuePartner(FollowUp.id, core::ChangeQueueKind::PartnerChanged, FollowUp.partnerStoreNo);
    // The database commit comes before commitUpdates. If an earlier step throws, neither is
    // reached, and the dataset is not told that its changes were stored.
    trans.commit();
    TQ_Provider.commitUpdates();
}

// Sends a deletion that the caller has already made in the dataset; nothing here marks the row as
// deleted. Id and store number come as arguments, so the queue entry does not depend on the row
// still being there.
void DeletePartnerLocal(db::Dataset& TQ_Provider, bool Queue, int Id, const QString& PartnerStoreNo) {
    db::Transaction trans(core::MainDb());
    TQ_Provider.applyUpdates();
    if (Queue)
        queuePartner(Id, core::ChangeQueueKind::PartnerDeleted, PartnerStoreNo);
    trans.commit();
    TQ_Provider.commitUpdates();
}

// Builds the insert for a new shared member. The values are matched to the columns by position
// alone, so an addition or a move in one list needs the same in the other.
QString SharedMemberInsertSql(const db::Dataset& d, const QString& Is_Type, const QString& Is_StoreNo) {
    // The id stays as the text ":max_id"; no number is put in for it here. Seekmark, sts and
    // trans_flag start at zero and are not taken from the card, while kind and store come from the
    // arguments.
    const QStringList values{
        QStringLiteral(":max_id"),
        text(d, QStringLiteral("name")),
        text(d, QStringLiteral("cclass")),
        text(d, QStringLiteral("province")),
        text(d, QStringLiteral("city")),
        text(d, QStringLiteral("phone")),
        text(d, QStringLiteral("fax")),
        text(d, QStringLiteral("postcode")),
        text(d, QStringLiteral("address")),
        text(d, QStringLiteral("contact")),
        text(d, QStringLiteral("email")),
        text(d, QStringLiteral("web")),
        text(d, QStringLiteral("remark")),
        number(d, QStringLiteral("sub_money")),
        text(d, QStringLiteral("bank")),
        text(d, QStringLiteral("bank_name")),
        text(d, QStringLiteral("bank_no")),
        text(d, QStringLiteral("tax_no")),
        text(d, QStringLiteral("salesman")),
        text(d, QStringLiteral("station")),
        text(d, QStringLiteral("member_no")),
        text(d, QStringLiteral("member_class")),
        dateTime(d, QStringLiteral("build_date")),
        text(d, QStringLiteral("dg_no")),
        text(d, QStringLiteral("zz_money")),
        text(d, QStringLiteral("ff_man")),
        text(d, QStringLiteral("blurb")),
        dateTime(d, QStringLiteral("in_date")),
        QStringLiteral("0"),
        QStringLiteral("'0'"),
        db::QuoteLiteral(Is_Type),
        db::QuoteLiteral(Is_StoreNo),
        QStringLiteral("'0'"),
        number(d, QStringLiteral("ibdiscount")),
        number(d, QStringLiteral("tot_money")),
        text(d, QStringLiteral("name_jp")),
        text(d, QStringLiteral("department")),
        text(d, QStringLiteral("busiman")),
    };
    return QStringLiteral(
               "insert into wq_client (id, name, cclass, province, city, phone, fax, postcode, address, "
               "contact,email, web, remark, sub_money,bank, bank_name, bank_no, tax_no, salesman,station, "
               "member_no, member_class, build_date, dg_no, zz_money, ff_man,blurb, in_date, seekmark, "
               "sts, ctype, store_no,trans_flag, ibdiscount,tot_money, name_jp,department,busiman) "
               "values(") +
           values.join(u',') + u')';
}

// Builds the update for a shared member, found by the given store and id. The columns money,
// seekmark, sts and trans_flag, which the local update can write, are not among the items, so the
// server's values for them stay.
QString SharedMemberUpdateSql(const db::Dataset& d, const QString& Is_StoreNo, int Id) {
    struct Item {
        const char* column;
        QString value;
    };
    // Each value is turned into its literal here, before it is known which columns will be sent; a
    // new entry needs the helper that fits its type.
    const std::vector<Item> items{
        {"name", text(d, QStringLiteral("name"))},
        {"cclass", text(d, QStringLiteral("cclass"))},
        {"province", text(d, QStringLiteral("province"))},
        {"city", text(d, QStringLiteral("city"))},
        {"phone", text(d, QStringLiteral("phone"))},
        {"fax", text(d, QStringLiteral("fax"))},
        {"postcode", text(d, QStringLiteral("postcode"))},
        {"address", text(d, QStringLiteral("address"))},
        {"contact", text(d, QStringLiteral("contact"))},
        {"email", text(d, QStringLiteral("email"))},
        {"web", text(d, QStringLiteral("web"))},
        {"remark", text(d, QStringLiteral("remark"))},
        {"sub_money", number(d, QStringLiteral("sub_money"))},
        {"bank", text(d, QStringLiteral("bank"))},
        {"bank_name", text(d, QStringLiteral("bank_name"))},
        {"bank_no", text(d, QStringLiteral("bank_no"))},
        {"tax_no", text(d, QStringLiteral("tax_no"))},
        {"salesman", text(d, QStringLiteral("salesman"))},
        {"station", text(d, QStringLiteral("station"))},
        {"member_no", text(d, QStringLiteral("member_no"))},
        {"member_class", text(d, QStringLiteral("member_class"))},
        {"build_date", dateTime(d, QStringLiteral("build_date"))},
        {"dg_no", text(d, QStringLiteral("dg_no"))},
        {"zz_money", text(d, QStringLiteral("zz_money"))},
        {"ff_man", text(d, QStringLiteral("ff_man"))},
        {"in_date", dateTime(d, QStringLiteral("in_date"))},
        {"blurb", text(d, QStringLiteral("blurb"))},
        {"tot_money", number(d, QStringLiteral("tot_money"))},
        {"ibdiscount", number(d, QStringLiteral("ibdiscount"))},
        {"name_jp", text(d, QStringLiteral("name_jp"))},
        {"department", text(d, QStringLiteral("department"))},
        {"busiman", text(d, QStringLiteral("busiman"))},
    };
    // A changed member sends only what the card changed, as the local save writes it.
    const bool changed = d.isOpen() && !d.isEmpty() && d.rowStatus() == db::RowStatus::Modified;
    QStringList set;
    for (const Item& i : items) {
        const QString column = QLatin1String(i.column);
        // When the row is not in the modified state there is no edit to compare, so all items are
        // sent. In a modified row with only the phone edited, the phone is the single column set.
        if (!changed || !unchanged(d.value(column), d.oldValue(column)))
            set << u' ' + column + u'=' + i.value;
    }
    // An update needs at least one column. If none of the items differs, the name is written again
    // so that the statement stays valid.
    if (set.isEmpty())
        set << QStringLiteral(" name=") + text(d, QStringLiteral("name"));
    return QStringLiteral("update wq_client set ") + set.join(u',') + QStringLiteral(" where store_no=") +
           db::QuoteLiteral(Is_StoreNo) + QStringLiteral(" and id=") + QString::number(Id);
}

// The server's counterpart of the prepayment rename in SavePartnerLocal, with the numbers quoted
// into the text. It does not compare old and new number or look for an empty one; that is up to
// the caller.
QString PayOtherRenameSql(const QString& MemberNoOld, const QString& MemberNoNew) {
    return QStringLiteral("update jx_payother set member_no=") + db::QuoteLiteral(MemberNoNew) +
           QStringLiteral(" where member_no = ") + db::QuoteLiteral(MemberNoOld);
}

// The password is kept in dg_no. The test on ctype limits the statement to members, so a supplier
// or customer under the same store and id is not touched.
QString ConsumptionPasswordSql(const QString& Password, const QString& StoreNo, int Id) {
    return QStringLiteral("update wq_client set dg_no=") + db::QuoteLiteral(Password) +
           QStringLiteral(" where store_no=") + db::QuoteLiteral(StoreNo) + QStringLiteral(" and id=") +
           QString::number(Id) + QStringLiteral(" and ctype='M'");
}

// Writes dg_no straight to the database, past any open dataset. A card loaded earlier still holds
// the old value, but SavePartnerLocal leaves the column alone unless the card itself changed it.
void SetConsumptionPasswordLocal(const QString& Password, const QString& StoreNo, int Id) {
    core::MainDb().execSql(
        QStringLiteral("update wq_client set dg_no=:dg_no where store_no=:store_no and id=:id and ctype='M'"),
        {{QStringLiteral("dg_no"), Password},
         {QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("id"), Id}});
}

namespace {
// The queue row's replacement id carries the partner's store number as a number.
void queuePartner(int id, core::ChangeQueueKind kind, const QString& partnerStoreNo) {
    // This store is named as the sender of the entry. The partner's store "003" is passed as 3,
    // and empty text or text that is no number as 0.
    core::QueueBookChange(core::G().Gs_StoreNo, id, kind, partnerStoreNo.trimmed().toInt());
}
} // namespace

} // namespace masterdata
