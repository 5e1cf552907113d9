/*
 * Merges duplicate master records: one book, partner or publisher takes over the stock, document
 * lines and other rows of another, which can then be removed. Each merge runs in one transaction
 * on the main database, and the book and partner merges first check that both records exist. Rows
 * are rewritten to the kept record before the merged one is deleted, and the log entry is written
 * before the commit at the end. The book merge can cover one store or all of them, the partner
 * merge stays within one store, and the publisher merge works by name across all stores.
 */
#include "masterdata/DataMerge.h"

#include "core/BookChanges.h"
#include "core/Dialect.h"
#include "core/OpLog.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace masterdata {

namespace {

// The marker :now is replaced in the statement text and is not a bound value, so it appears in
// none of the parameter maps. A statement that contains it has to pass through here before it is
// executed.
QString now(const QString& sql) {
    return core::ReplaceServerTime(sql, QStringLiteral(":now"));
}

// The book row of the store, read inside the merge's transaction when one is open.
std::optional<MergeBookInfo> readBook(const QString& StoreNo, int Id) {
    db::Query q =
        core::MainDb().exec(QStringLiteral("select id,name,publish,isbn,price from wq_bookinfo where "
                                           "store_no=:store_no and id=:id"),
                            {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("id"), Id}});
    if (!q.next())
        return std::nullopt;
    // Texts are trimmed here, and MergeBooks copies these trimmed values into the document lines.
    // A null price reads as 0.
    MergeBookInfo b;
    b.id = q.value(0).toInt();
    b.name = q.value(1).toString().trimmed();
    b.publish = q.value(2).toString().trimmed();
    b.isbn = q.value(3).toString().trimmed();
    b.price = q.value(4).toDouble();
    return b;
}

} // namespace

// Looks up a book by a typed id. Blanks around the number are accepted, but text such as "12a", an
// empty field or a number too large for int gives no result without asking the database.
std::optional<MergeBookInfo> FindMergeBook(const QString& StoreNo, const QString& IdText) {
    bool ok = false;
    const int id = IdText.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return readBook(StoreNo, id);
}

// One condition is enough to restrict a merge to the current store. With 3 stores, "1" as the
// second argument and "0" as the third, none holds, the result is false and the merge covers every
// store.
bool MergeInCurrentStoreOnly(int StoreCnt, const QString& MultiBookIdType,
                             const QString& CalMoneyPfUseStoreNo) {
    return StoreCnt == 1 || MultiBookIdType.trimmed() == u"0" || CalMoneyPfUseStoreNo.trimmed() == u"1";
}

// Returns false before the first write when either book is missing in the store, and true after
// the commit. The steps depend on their order: stock is added to existing rows, missing rows are
// created, and just then the merged book's stock is removed.
bool MergeBooks(const BookMergeRequest& Request) {
    db::Connection& wq = core::MainDb();
    db::Transaction transaction(wq);
    const std::optional<MergeBookInfo> kept = readBook(Request.StoreNo, Request.BookId);
    if (!kept || !readBook(Request.StoreNo, Request.ReplBookId))
        return false;

    // The scope of the rewrites: " store_no=:store_no and " (alias-qualified where a statement
    // joins the table to itself) or nothing for every store.
    const bool local = Request.CurrentStoreOnly;
    // Gives the start of a where clause, ready to be followed by another condition. With the alias
    // "k." a local merge gets "k.store_no=:store_no and "; a merge for all stores gets an empty
    // text.
    auto scope = [local](const QString& alias = {}) {
        return local ? alias + QStringLiteral("store_no=:store_no and ") : QString();
    };
    QVariantMap ids{{QStringLiteral("repl_id"), Request.ReplBookId},
                    {QStringLiteral("kept_id"), Request.BookId}};
    // Bound just when scope() also writes the :store_no placeholder, so that the map fits both
    // forms of the statements.
    if (local)
        ids.insert(QStringLiteral("store_no"), Request.StoreNo);

    // Stock first: add the merged book's figures to the kept book's rows of the same store and
    // warehouse, then create the rows the kept book lacks. Opening stock moves with the current
    // figure, since the lines that made up the difference move too.
    const QString mergedRows = QStringLiteral("m.book_id=:repl_id and (coalesce(m.lib,0)<>0 or "
                                              "coalesce(m.fst_lib,0)<>0)");
    // With 5 in stock and 2 opening for the kept book, and 3 and 1 for the merged one, the row
    // becomes 8 and 3. This has to precede the insert below: a row created first with 3 would be
    // matched here and raised to 6. Nulls count as 0, and the exists test leaves kept rows
    // untouched where the merged book has neither figure.
    wq.execSql(
        now(QStringLiteral(
                "update wq_libup k set lib=coalesce(lib,0)+(select coalesce(sum(m.lib),0) from wq_libup m "
                "where m.store_no=k.store_no and m.lib_no=k.lib_no and m.book_id=:repl_id), "
                "fst_lib=coalesce(fst_lib,0)+(select coalesce(sum(m.fst_lib),0) from wq_libup m "
                "where m.store_no=k.store_no and m.lib_no=k.lib_no and m.book_id=:repl_id), "
                "sts='2',sts_time=:now where ") +
            scope(QStringLiteral("k.")) +
            QStringLiteral("k.book_id=:kept_id and exists (select 1 from wq_libup m where "
                           "m.store_no=k.store_no and m.lib_no=k.lib_no and ") +
            mergedRows + QLatin1Char(')')),
        ids);
    // A created row holding stock waits to go to the other site as new, as the stock routine's do.
    wq.execSql(now(QStringLiteral("insert into wq_libup(store_no,book_id,lib_no,lib,fst_lib,lib_low,sts,"
                                  "sts_time,trans_flag,lib_position) select m.store_no,:kept_id,m.lib_no,"
                                  "coalesce(m.lib,0),coalesce(m.fst_lib,0),0,'0',:now,case when "
                                  "coalesce(m.lib,0)<>0 then '0' else '1' end,'' from wq_libup m where ") +
                   scope(QStringLiteral("m.")) + mergedRows +
                   QStringLiteral(" and not exists (select 1 from wq_libup k where k.store_no=m.store_no "
                                  "and k.book_id=:kept_id and k.lib_no=m.lib_no)")),
               ids);
    // The merged book's rows have given their stock away: delete them, or leave them at zero.
    if (Request.DeleteMerged)
        wq.execSql(QStringLiteral("delete from wq_libup where ") + scope() +
                       QStringLiteral("book_id=:repl_id"),
                   ids);
    else
        wq.execSql(now(QStringLiteral("update wq_libup set lib=0,fst_lib=0,sts='2',sts_time=:now where ") +
                       scope() +
                       QStringLiteral("book_id=:repl_id and (coalesce(lib,0)<>0 or coalesce(fst_lib,0)<>0)")),
                   ids);

    // Purchase and sales lines name the kept book; their prices and amounts stay.
    QVariantMap lineParams = ids;
    // The lines carry their own copy of name, publisher and ISBN, so changing the id alone would
    // leave them describing the merged book. The values come from the kept book as read at the
    // start of the transaction.
    lineParams.insert(QStringLiteral("book_name"), kept->name);
    lineParams.insert(QStringLiteral("publish"), kept->publish);
    lineParams.insert(QStringLiteral("isbn"), kept->isbn);
    for (const QString& table : {QStringLiteral("wq_loadmemo"), QStringLiteral("wq_sellmemo")})
        wq.execSql(
            QStringLiteral("update ") + table +
                QStringLiteral(" set book_id=:kept_id,book_name=:book_name,publish=:publish,isbn=:isbn "
                               "where ") +
                scope() + QStringLiteral("book_id=:repl_id"),
            lineParams);

    // A separate map that holds the store in both cases, because the history statement names
    // :store_no even when the other rewrites cover every store and ids lacks it.
    const QVariantMap storeIds{{QStringLiteral("store_no"), Request.StoreNo},
                               {QStringLiteral("repl_id"), Request.ReplBookId},
                               {QStringLiteral("kept_id"), Request.BookId}};
    wq.execSql(QStringLiteral("update wq_libup_history set book_id=:kept_id where store_no=:store_no and "
                              "book_id=:repl_id"),
               storeIds);

    // Pictures and texts move where the kept book has none of the kind; the exchange sends them
    // again as changed.
    wq.execSql(QStringLiteral("update wq_bookimg m set book_id=:kept_id,trans_flag=case when trans_flag='1' "
                              "then '2' else trans_flag end where ") +
                   scope(QStringLiteral("m.")) +
                   QStringLiteral("m.book_id=:repl_id and not exists (select 1 from wq_bookimg k where "
                                  "k.store_no=m.store_no and k.book_id=:kept_id and k.btype=m.btype)"),
               ids);

    // Cost detail rows belong to the store of either of their lines.
    QVariantMap costParams = ids;
    costParams.insert(QStringLiteral("book_name"), kept->name);
    // This table has no single store column to test: a local merge accepts a row if either its
    // incoming or its outgoing store matches. That is why the condition is written out here
    // instead of using scope(). The brackets keep the or from widening the test on the book id.
    wq.execSql(
        QStringLiteral("update jx_moneypfmemo set book_id=:kept_id,book_name=:book_name where "
                       "book_id=:repl_id") +
            (local ? QStringLiteral(" and (in_store_no=:store_no or out_store_no=:store_no)") : QString()),
        costParams);
    wq.execSql(QStringLiteral("update jx_classorder set book_id=:kept_id where ") + scope() +
                   QStringLiteral("book_id=:repl_id"),
               ids);

    // Comes after the rewrites, so what is deleted here is what did not move. These deletes are
    // tied to Request.StoreNo, even when the rewrites above covered every store.
    if (Request.DeleteMerged) {
        const QVariantMap key{{QStringLiteral("store_no"), Request.StoreNo},
                              {QStringLiteral("repl_id"), Request.ReplBookId}};
        wq.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:store_no and id=:repl_id"), key);
        wq.execSql(
            QStringLiteral("delete from wq_libup_history where store_no=:store_no and book_id=:repl_id"),
            key);
        // Removes the pictures and texts that stayed behind because the kept book already has that
        // kind. If both books have a btype, the kept book's row survives and the merged book's row
        // goes.
        wq.execSql(QStringLiteral("delete from wq_bookimg where store_no=:store_no and book_id=:repl_id"),
                   key);
    }
    // Queueing and logging both come before the commit, so an exception from either leaves the
    // method without committing the merge.
    if (Request.QueueForStores)
        core::QueueBookChangeCode(Request.StoreNo, Request.ReplBookId, Request.QueueKind, Request.BookId);
    // The merged id stands first and the kept one second: merging book 12 into book 7 is logged as
    // 书目:12->7.
    if (Request.WriteLog)
        core::WriteOpLog(core::OpLogType::MergeRecords,
                         QStringLiteral("书目:") + QString::number(Request.ReplBookId) +
                             QStringLiteral("->") + QString::number(Request.BookId));
    transaction.commit();
    return true;
}

// Tests id and kind together within the store, so an id that exists there under another ctype
// alone gives false.
bool PartnerHasKind(const QString& StoreNo, int Id, const QString& CType) {
    return core::MainDb()
               .scalar(
                   QStringLiteral("select count(*) from wq_client where store_no=:store_no and id=:id and "
                                  "ctype=:ctype"),
                   {{QStringLiteral("store_no"), StoreNo},
                    {QStringLiteral("id"), Id},
                    {QStringLiteral("ctype"), CType}})
               .toInt() > 0;
}

// Accepts the kinds "P" (supplier) and "C" (customer) and returns false for others before a
// transaction is opened. Both partners must have the requested kind in the same store; otherwise
// it returns false with nothing written.
bool MergePartners(const PartnerMergeRequest& Request) {
    const bool supplier = Request.CType == u"P";
    if (!supplier && Request.CType != u"C")
        return false;
    db::Connection& wq = core::MainDb();
    db::Transaction transaction(wq);
    if (!PartnerHasKind(Request.StoreNo, Request.ReplClientId, Request.CType) ||
        !PartnerHasKind(Request.StoreNo, Request.ClientId, Request.CType))
        return false;

    const QVariantMap ids{{QStringLiteral("store_no"), Request.StoreNo},
                          {QStringLiteral("repl_id"), Request.ReplClientId},
                          {QStringLiteral("kept_id"), Request.ClientId}};
    // Documents of the other side stay: a supplier's sales documents are not its purchases.
    const QStringList tables = supplier
                                   ? QStringList{QStringLiteral("wq_loading"), QStringLiteral("wq_loadmemo")}
                                   : QStringList{QStringLiteral("wq_sell"), QStringLiteral("wq_sellmemo")};
    // Two tables depend on the kind, purchases for a supplier and sales for a customer, and the
    // three added here are rewritten for both. Amounts are not touched, just the partner id.
    for (const QString& table : tables + QStringList{QStringLiteral("wq_pay"), QStringLiteral("jx_payother"),
                                                     QStringLiteral("wq_remark")})
        wq.execSql(
            QStringLiteral("update ") + table +
                QStringLiteral(" set client_id=:kept_id where store_no=:store_no and client_id=:repl_id"),
            ids);
    // In this table the partner's id is held in class_id rather than client_id, so it cannot join
    // the loop above.
    wq.execSql(QStringLiteral("update jx_classorder set class_id=:kept_id where store_no=:store_no and "
                              "class_id=:repl_id"),
               ids);
    // The partner row goes after its documents have been moved. The ctype condition spares a row
    // with the same id but another kind.
    if (Request.DeleteMerged)
        wq.execSql(
            QStringLiteral("delete from wq_client where store_no=:store_no and id=:repl_id and ctype=:ctype"),
            {{QStringLiteral("store_no"), Request.StoreNo},
             {QStringLiteral("repl_id"), Request.ReplClientId},
             {QStringLiteral("ctype"), Request.CType}});
    // Partner merges are logged on each successful run; there is no switch for it as in
    // MergeBooks. The prefix tells supplier from customer, followed by the merged id and the kept
    // id.
    core::WriteOpLog(core::OpLogType::MergeRecords,
                     (supplier ? QStringLiteral("供应商") : QStringLiteral("客户")) + QLatin1Char(':') +
                         QString::number(Request.ReplClientId) + QStringLiteral("->") +
                         QString::number(Request.ClientId));
    transaction.commit();
    return true;
}

// Works on the publisher's name, not an id, and the names are used as passed, without trimming.
// There is no existence check and no result: if no row has the old name, the updates change
// nothing and the log entry is still written.
void MergePublishers(const QString& ReplPublish, const QString& Publish, bool RenameCodes) {
    db::Connection& wq = core::MainDb();
    db::Transaction transaction(wq);
    const QVariantMap names{{QStringLiteral("repl_name"), ReplPublish},
                            {QStringLiteral("kept_name"), Publish}};
    // Renames the entries in the publisher table itself on request; books and document lines get
    // the new name in either case.
    if (RenameCodes)
        wq.execSql(QStringLiteral("update wq_publish set name=:kept_name where name=:repl_name"), names);
    // A changed book that was already sent goes out again, as after a save on the book card.
    wq.execSql(
        now(QStringLiteral("update wq_bookinfo set publish=:kept_name,sts_time=:now,trans_flag=case "
                           "when trans_flag='1' then '2' else trans_flag end where publish=:repl_name")),
        names);
    // Purchase and sales lines store the publisher as text, so they need their own update to agree
    // with the books. No store condition applies, so the lines of all stores change.
    for (const QString& table : {QStringLiteral("wq_loadmemo"), QStringLiteral("wq_sellmemo")})
        wq.execSql(QStringLiteral("update ") + table +
                       QStringLiteral(" set publish=:kept_name where publish=:repl_name"),
                   names);
    core::WriteOpLog(core::OpLogType::MergeRecords,
                     QStringLiteral("出版社:") + ReplPublish + QStringLiteral("->") + Publish);
    // Makes the renaming in the three or four tables take effect together, so books and their
    // lines do not end up under different publisher names.
    transaction.commit();
}

} // namespace masterdata
