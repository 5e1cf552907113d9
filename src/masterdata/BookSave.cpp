/*
 * Saves and deletes a book's wq_bookinfo row together with the rows that depend on it, each
 * operation in one transaction on the main connection. SetBookUpdateSql has to give the dataset
 * its statements before SaveBookRecord applies them. A change carries the loaded sts_time in its
 * condition; when it fails, SaveBookRecord looks the row up again to tell a clash between
 * workstations from any other error. The texts share wq_bookimg with the cover and are told apart
 * by btype; LoadBookText reads one of them back.
 */
#include "masterdata/BookSave.h"

#include "core/BookChanges.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Transaction.h"

namespace masterdata {

namespace {

// Columns written by both the insert and the change. Each name also serves as the parameter name,
// so a column added here needs a field of the same name in the record. The list is split at bare
// commas without trimming: put no spaces in it, and mind that adjacent literals join, as "isbn_"
// and "class," do.
const char* const kBookColumns =
    "isbn,self_no,name,publish,book_class,pack,busi_class,price,discount,in_discount,sale_discount,isbn_"
    "class,"
    "self_class,publish_date,page_word,issue_no,seq_no,book_set,author,pub_time,translator,book_size,print_"
    "time,"
    "seri_name,cover,paper_count,print_count,media,remark,in_mode,trans_flag,trans_time,name_jp,in_price,"
    "fst_price,cost_price";

// Turns "id,isbn" into ":id,:isbn", in the order of the columns, so the values line up with the
// insert's column list.
QString ParamList(const QString& columns) {
    QStringList out;
    for (const QString& c : columns.split(QLatin1Char(',')))
        out << QLatin1Char(':') + c;
    return out.join(QLatin1Char(','));
}

// Turns "isbn,price" into "isbn=:isbn,price=:price".
QString SetList(const QString& columns) {
    QStringList out;
    for (const QString& c : columns.split(QLatin1Char(',')))
        out << c + QStringLiteral("=:") + c;
    return out.join(QLatin1Char(','));
}

} // namespace

void SetBookUpdateSql(db::Dataset& Book) {
    const QString columns = QString::fromLatin1(kBookColumns);
    // These five stand outside the shared list: id, store_no and fst_lib are written by the insert
    // alone, so a change never moves a book to another key or alters its opening quantity, while
    // the change statement sets sts_time and last_uptname itself.
    const QString insertColumns = QStringLiteral("id,store_no,fst_lib,sts_time,last_uptname,") + columns;
    db::UpdateSql sql;
    sql.insertSql = QStringLiteral("insert into wq_bookinfo(") + insertColumns + QStringLiteral(") values(") +
                    ParamList(insertColumns) + QLatin1Char(')');
    // The loaded sts_time must still be there: a book another workstation saved meanwhile finds
    // no row and is not overwritten.
    sql.modifySql =
        QStringLiteral("update wq_bookinfo set ") + SetList(columns) +
        QStringLiteral(",last_uptname=:last_uptname,sts_time=:sts_time where store_no=:OLD_store_no "
                       "and id=:OLD_id and ") +
        core::StsTimeUnchangedCondition();
    // Unlike the change, this has no sts_time condition: the key alone decides.
    sql.deleteSql = QStringLiteral("delete from wq_bookinfo where store_no=:OLD_store_no and id=:OLD_id");
    Book.setUpdateSql(sql);
}

// The new sts_time and last_uptname are taken from the record, so the caller has to fill them
// before posting. If sts_time kept its loaded value, a second workstation still holding that value
// would pass the check and overwrite this save.
void SaveBookRecord(db::Dataset& Book, const BookSaveExtras& Extras) {
    db::Connection& wq = core::MainDb();
    const bool isNew = Book.rowStatus() == db::RowStatus::Inserted;
    const QString storeNo = Book.asString(QStringLiteral("store_no")).trimmed();
    const int bookId = Book.asInteger(QStringLiteral("id"));
    {
        db::Transaction transaction(wq);
        try {
            Book.applyUpdates();
        } catch (const db::DbError&) {
            // A new book has no loaded version to compare with, so its error goes on as it is.
            if (isNew)
                throw;
            // A change that found no row: tell who saved the book meanwhile, or that it is gone.
            db::Query q = wq.exec(
                QStringLiteral("select last_uptname from wq_bookinfo where store_no=:store_no and "
                               "id=:id and ") +
                    core::StsTimeUnchangedCondition(QStringLiteral("sts_time"), QStringLiteral("sts_time")),
                {{QStringLiteral("store_no"), Book.oldValue(QStringLiteral("store_no"))},
                 {QStringLiteral("id"), Book.oldValue(QStringLiteral("id"))},
                 {QStringLiteral("sts_time"), Book.oldValue(QStringLiteral("sts_time"))}});
            if (q.next())
                throw; // the row is unchanged: the error was something else
            // The loaded sts_time is no longer there. This second lookup leaves the time out and
            // asks by key only: a row found names the last operator, while a deleted book leaves
            // the name empty.
            const QVariant who = wq.scalar(
                QStringLiteral("select last_uptname from wq_bookinfo where store_no=:store_no and id=:id"),
                {{QStringLiteral("store_no"), Book.oldValue(QStringLiteral("store_no"))},
                 {QStringLiteral("id"), Book.oldValue(QStringLiteral("id"))}});
            throw BookChangedElsewhere{who.toString().trimmed()};
        }
        // QueueChange counts for a changed book only. A new one takes the stock branch whatever
        // the flag says, with fst_lib as the quantity and OpeningLibNo as the warehouse.
        if (isNew)
            core::UpdateLib(storeNo, bookId, Extras.OpeningLibNo, Book.asInteger(QStringLiteral("fst_lib")),
                            QStringLiteral("+"), QString());
        else if (Extras.QueueChange)
            core::QueueBookChange(storeNo, bookId, core::ChangeQueueKind::BookChanged, 0);
        // The position in Texts decides the btype: with an empty first text and "abc" second, i =
        // 0 is skipped and i = 1 writes btype "2". Entries after the third are ignored, and btype
        // '0' is left to the cover.
        for (int i = 0; i < Extras.Texts.size() && i < 3; ++i) {
            const QString& text = Extras.Texts.at(i);
            if (text.isEmpty())
                continue;
            const QVariantMap p{{QStringLiteral("store_no"), storeNo},
                                {QStringLiteral("book_id"), bookId},
                                {QStringLiteral("btype"), QString::number(i + 1)},
                                {QStringLiteral("bcontent"), text.toUtf8()}};
            // Replacing a text turns a trans_flag of '1' into '2' and leaves other values alone.
            // The insert below is tried only when no row was there to update.
            const int changed = wq.execSql(
                QStringLiteral(
                    "update wq_bookimg set bcontent=:bcontent,trans_flag=case when trans_flag='1' then "
                    "'2' else trans_flag end where store_no=:store_no and book_id=:book_id and "
                    "btype=:btype"),
                p);
            if (changed == 0)
                wq.execSql(QStringLiteral("insert into wq_bookimg(store_no,book_id,btype,bcontent) "
                                          "values(:store_no,:book_id,:btype,:bcontent)"),
                           p);
        }
        transaction.commit();
    }
    // Comes after the database commit: had an exception left the block above, the change log would
    // still hold the edit and the save could be repeated.
    Book.commitUpdates();
}

void DeleteBookRecord(const QString& StoreNo, int BookId, const QString& Isbn, bool UseNetStore) {
    db::Connection& wq = core::MainDb();
    const core::RunState& g = core::G();
    // The parameter is called book_id in all the deletes that use this map, although the column in
    // wq_bookinfo is id.
    const QVariantMap key{{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("book_id"), BookId}};
    db::Transaction transaction(wq);
    wq.execSql(QStringLiteral("delete from wq_bookinfo where store_no = :store_no and id = :book_id"), key);
    // With ids per store another store's book of the same id is a different book: its stock
    // rows go when the queued delete reaches that store.
    if (g.MULTIBOOKIDTYPE == QLatin1String("0"))
        wq.execSql(QStringLiteral("delete from wq_libup where store_no = :store_no and book_id = :book_id"),
                   key);
    else
        wq.execSql(QStringLiteral("delete from wq_libup where book_id = :book_id"),
                   {{QStringLiteral("book_id"), BookId}});
    wq.execSql(
        QStringLiteral("delete from wq_libup_history where store_no = :store_no and book_id = :book_id"),
        key);
    // The cover and texts go with the book: a later book of the same id must not inherit them.
    wq.execSql(QStringLiteral("delete from wq_bookimg where store_no = :store_no and book_id = :book_id"),
               key);
    // The log text is the id and the ISBN joined by a colon: book 12 with ISBN 978 gives "12:978".
    core::WriteOpLog(core::OpLogType::DeleteBook, QString::number(BookId) + QLatin1Char(':') + Isbn);
    if (g.Gi_StoreCnt > 0)
        core::QueueBookChange(StoreNo, BookId, core::ChangeQueueKind::BookDeleted, 0);
    if (UseNetStore)
        wq.execSql(QStringLiteral(
                       "insert into jx_uptbooklist(store_no,book_id,ctype) values(:store_no,:book_id,'2')"),
                   {{QStringLiteral("store_no"), g.Gs_StoreNo}, {QStringLiteral("book_id"), BookId}});
    transaction.commit();
}

QString LoadBookText(const QString& StoreNo, int BookId, const QString& BType) {
    const QVariant v = core::MainDb().scalar(
        QStringLiteral(
            "select bcontent from wq_bookimg where store_no = :store_no and book_id = :book_id and "
            "btype = :btype"),
        {{QStringLiteral("store_no"), StoreNo},
         {QStringLiteral("book_id"), BookId},
         {QStringLiteral("btype"), BType}});
    // Counterpart of the toUtf8() in SaveBookRecord; the two must keep the same encoding. A text
    // that was never stored comes back empty.
    return QString::fromUtf8(v.toByteArray());
}

} // namespace masterdata
