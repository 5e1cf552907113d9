/*
 * Holds the SQL for memos: insert, update, status change, delete, the search statement and the
 * look-up of a member. A memo is addressed by store number and rec_no together. The write
 * functions run at once on the shared connection, while BuildRemarkSearch only returns text and
 * parameters for the caller to open. Changes to a sent memo also flag it to be sent again.
 */
#include "masterdata/Remarks.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/WQdata.h"
#include "db/Connection.h"

namespace masterdata {

namespace {

// Fetched anew for each statement, so core::WQdata must be set before any function here is called,
// except BuildRemarkSearch.
db::Connection& con() {
    return core::WQdata->WQdb;
}

// A memo that went out ("1") goes out again ("2"); one never sent stays "0".
const QString kResend = QStringLiteral("trans_flag=case when trans_flag='0' then '0' else '2' end");

} // namespace

int InsertRemark(const RemarkText& Text, const QString& StoreNo) {
    const int recNo = core::NewMaxId(QStringLiteral("REMARK"));
    // Read once, so that the memo, its status and its transfer carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    con().execSql(
        QStringLiteral("insert into wq_remark (title, remarkdate, markman, content, client_id, rec_no, "
                       "store_no, sts, sts_time, trans_flag, trans_time) values (:title, :remarkdate, "
                       ":markman, :content, :client_id, :rec_no, :store_no, '0', :sts_time, '0', "
                       ":trans_time)"),
        {{QStringLiteral("title"), Text.title},
         {QStringLiteral("remarkdate"), now},
         {QStringLiteral("markman"), Text.markman},
         {QStringLiteral("content"), Text.content},
         {QStringLiteral("client_id"), Text.clientId},
         {QStringLiteral("rec_no"), recNo},
         {QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("sts_time"), now},
         {QStringLiteral("trans_time"), now}});
    return recNo;
}

// remarkdate is not written, so a changed memo keeps its place in the newest-first order, and its
// status stays too.
void UpdateRemark(const RemarkText& Text, const QString& StoreNo, int RecNo) {
    con().execSql(
        QStringLiteral("update wq_remark set ") + kResend +
            QStringLiteral(", title=:title, markman=:markman, content=:content, client_id=:client_id "
                           "where store_no=:store_no and rec_no=:rec_no"),
        {{QStringLiteral("title"), Text.title},
         {QStringLiteral("markman"), Text.markman},
         {QStringLiteral("content"), Text.content},
         {QStringLiteral("client_id"), Text.clientId},
         {QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("rec_no"), RecNo}});
}

void SetRemarkStatus(const QString& StoreNo, int RecNo, int StatusKey) {
    // The status is stored as text, key 3 as "3", which is the form the search joins and compares.
    con().execSql(QStringLiteral("update wq_remark set sts=:sts, sts_time=:sts_time, ") + kResend +
                      QStringLiteral(" where store_no=:store_no and rec_no=:rec_no"),
                  {{QStringLiteral("sts"), QString::number(StatusKey)},
                   {QStringLiteral("sts_time"), QDateTime::currentDateTime()},
                   {QStringLiteral("store_no"), StoreNo},
                   {QStringLiteral("rec_no"), RecNo}});
}

void DeleteRemark(const QString& StoreNo, int RecNo) {
    con().execSql(QStringLiteral("delete from wq_remark where store_no=:store_no and rec_no=:rec_no"),
                  {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("rec_no"), RecNo}});
}

// Starts from a fixed select and adds one condition for each criterion that is set. A search for
// store 003 and status 0 ends in "where 1=1 and a.store_no=:store_no and a.sts=:sts order by
// a.remarkdate desc".
core::SqlCondition BuildRemarkSearch(const RemarkSearch& s) {
    core::SqlCondition sql;
    // Partners are joined by store and id, since an id alone does not name one across stores. The
    // constant where clause lets each later condition begin with "and".
    sql.text =
        QStringLiteral(
            "select a.*,b.name,b.member_no,b.ctype,d.key_word sts_dict from wq_remark a "
            "left join wq_client b on a.store_no=b.store_no and a.client_id=b.id "
            "left join wq_dict d on d.name='JX_REMARK_STS' and cast(d.key_id as varchar(11))=trim(a.sts) ") +
        (s.noRows ? QStringLiteral("where 1=0") : QStringLiteral("where 1=1"));
    // Adds the placeholder and its value in one step, so the two cannot drift apart. Each call
    // needs its own name, as a repeated one would replace the earlier value.
    auto bind = [&](const QString& before, const QVariant& value, const QString& name) {
        sql.text += before + u':' + name;
        sql.params.insert(name, value);
    };
    if (!s.storeNo.isEmpty())
        bind(QStringLiteral(" and a.store_no="), s.storeNo, QStringLiteral("store_no"));
    if (s.clientId > 0)
        bind(QStringLiteral(" and a.client_id="), s.clientId, QStringLiteral("client_id"));
    if (!s.ctype.isEmpty())
        bind(QStringLiteral(" and b.ctype="), s.ctype, QStringLiteral("ctype"));
    if (s.from)
        bind(QStringLiteral(" and a.remarkdate>="), *s.from, QStringLiteral("pr_Date1"));
    // Strictly below, because the end is the first instant after the period; a memo written at
    // that instant belongs to the next one.
    if (s.to)
        bind(QStringLiteral(" and a.remarkdate<"), *s.to, QStringLiteral("pr_Date2"));
    // The writer must match exactly, while title and content below match anywhere in the text:
    // "car" finds "scarf".
    if (!s.markman.isEmpty())
        bind(QStringLiteral(" and a.markman="), s.markman, QStringLiteral("markman"));
    if (!s.title.isEmpty())
        bind(QStringLiteral(" and a.title like "), QString(u'%' + s.title + u'%'), QStringLiteral("title"));
    if (!s.content.isEmpty())
        bind(QStringLiteral(" and a.content like "), QString(u'%' + s.content + u'%'),
             QStringLiteral("content"));
    // 0 is the status InsertRemark gives a new memo, so it must pass this test; only a negative
    // value means any.
    if (s.status >= 0)
        bind(QStringLiteral(" and a.sts="), QString::number(s.status), QStringLiteral("sts"));
    sql.text += QStringLiteral(" order by a.remarkdate desc");
    // Goes after the order clause, at the very end of the statement.
    if (s.noRows)
        sql.text += core::sql::StopAtNoRows();
    return sql;
}

MemberFound FindMemberByNo(const QString& MemberNo, const QString& StoreNo) {
    db::Query q =
        con().exec(QStringLiteral("select id,name,ibdiscount,in_date,sub_money from wq_client "
                                  "where ctype='M' and member_no=:member_no and store_no=:store_no"),
                   {{QStringLiteral("member_no"), MemberNo}, {QStringLiteral("store_no"), StoreNo}});
    MemberFound m;
    // Without a match the result keeps found false and id 0; LookUpPartner tests found before
    // using the rest. Only the first row is read.
    if (q.next()) {
        m.found = true;
        m.id = q.value(0).toInt();
        m.name = q.value(1).toString().trimmed();
    }
    return m;
}

} // namespace masterdata
