/*
 * Applies changes to lists of books, stock rows and count lines, with each list in one retried
 * transaction so that it goes through as a whole or not at all. A batch edit runs from the item's
 * name through FindBatchItem to its column and through CheckBatchValue to a typed value, which
 * BatchUpdateBooks then writes book by book. The updates pass over a key that matches no row
 * without an error; only DeleteCountLines reports how many rows it reached.
 */
#include "stock/StockWork.h"

#include "core/BookChanges.h"
#include "core/Dialect.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"

#include <stdexcept>

namespace stock {

namespace {

// Each entry gives the shown name, the column of wq_bookinfo, whether the value is a number and
// whether it is a discount. The column is put into the statement as it stands, so this table
// decides which columns a batch edit can reach. The list is built once and lives until the program
// ends, which keeps the pointers from FindBatchItem valid.
const std::vector<BatchItem>& items() {
    static const std::vector<BatchItem> list{
        {QStringLiteral("单价"), QStringLiteral("price"), true, false},
        {QStringLiteral("批销折扣"), QStringLiteral("discount"), true, true},
        {QStringLiteral("零售折扣"), QStringLiteral("sale_discount"), true, true},
        {QStringLiteral("进货折扣"), QStringLiteral("in_discount"), true, true},
        {QStringLiteral("进货价"), QStringLiteral("in_price"), true, false},
        {QStringLiteral("自定类别"), QStringLiteral("self_class"), false, false},
        {QStringLiteral("自编号"), QStringLiteral("self_no"), false, false},
        {QStringLiteral("二级分类"), QStringLiteral("book_class"), false, false},
        {QStringLiteral("出版社"), QStringLiteral("publish"), false, false},
        // Issue and periodical numbers are text columns: "2023-05" stays as typed.
        {QStringLiteral("期号"), QStringLiteral("issue_no"), false, false},
        {QStringLiteral("刊号"), QStringLiteral("seq_no"), false, false},
        {QStringLiteral("购销方式"), QStringLiteral("in_mode"), false, false},
        {QStringLiteral("备注"), QStringLiteral("remark"), false, false},
    };
    return list;
}

} // namespace

QStringList BatchItemNames() {
    QStringList names;
    for (const BatchItem& i : items())
        names << i.Item;
    return names;
}

// Spaces around the given name are ignored, but the rest must match exactly. Callers must be ready
// for null.
const BatchItem* FindBatchItem(const QString& Name) {
    for (const BatchItem& i : items())
        if (i.Item == Name.trimmed())
            return &i;
    return nullptr;
}

// Returns the value in the type to be bound: a double for number items, the trimmed text for the
// others. For a discount, "0.65" and "1" pass and "1.2" is refused, while a price of 35 passes
// because it is not marked as a discount.
QVariant CheckBatchValue(const QString& ItemName, const QString& Value) {
    const BatchItem* item = FindBatchItem(ItemName);
    if (!item)
        throw std::invalid_argument("所选修改项目不对!");
    // Text items accept an empty value, which blanks the column; an empty number fails the
    // conversion below.
    if (!item->Number)
        return Value.trimmed();
    bool ok = false;
    const double n = Value.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("%1必须是数字").arg(item->Item).toStdString());
    if (item->Discount && n > 1)
        throw std::invalid_argument("折扣不能大于1");
    return n;
}

void BatchUpdateBooks(db::Connection& Db, const BatchEdit& Edit, const QString& ItemName,
                      const QString& Value) {
    // Checked before the transaction, so a bad value throws with nothing written. It also throws
    // for an unknown name, which is why item below can be used without a null test.
    const QVariant value = CheckBatchValue(ItemName, Value);
    const BatchItem* item = FindBatchItem(ItemName);
    // The flag moves as stored: a book sent to the other stores ("1") is marked changed after
    // sending ("2"); other flags stay.
    QString sql = QStringLiteral("update wq_bookinfo set ") + item->Column +
                  QStringLiteral("=:value,trans_flag=case when trans_flag='1' then '2' else trans_flag end"
                                 " where id=:book_id");
    QVariantMap p{{QStringLiteral("value"), value}};
    // When books are not kept per store, the id alone selects the record.
    if (Edit.BookPerStore) {
        sql += QStringLiteral(" and store_no=:store_no");
        p.insert(QStringLiteral("store_no"), Edit.StoreNo);
    }
    db::RunInRetriedTransaction(Db, [&] {
        for (int id : Edit.BookIds) {
            // The map is shared by the whole list; insert replaces the previous book's id and
            // leaves the other values in place.
            p.insert(QStringLiteral("book_id"), id);
            Db.execSql(sql, p);
            if (Edit.QueueChanges)
                core::QueueBookChange(Edit.StoreNo, id, core::ChangeQueueKind::BookChanged);
        }
    });
}

// Sets the status on the book and on its wq_sellmemo lines of ctype 'Y' with a positive book_num.
// Both updates share the transaction, so a failure cannot leave the book and those lines with
// different statuses.
void SetBooksStatus(db::Connection& Db, const QString& StoreNo, const std::vector<int>& BookIds,
                    int StatusKey) {
    const QString book = core::ReplaceServerTime(
        QStringLiteral(
            "update wq_bookinfo set sts=:sts,sts_time=:now where store_no=:store_no and id=:book_id"),
        QStringLiteral(":now"));
    const QString lines =
        QStringLiteral("update wq_sellmemo set sts=:sts where store_no=:store_no and book_id=:book_id"
                       " and ctype='Y' and book_num>0");
    db::RunInRetriedTransaction(Db, [&] {
        for (int id : BookIds) {
            // The status is bound as text, so key 3 is stored as "3". Both statements use exactly
            // these three names and can share the map.
            const QVariantMap p{{QStringLiteral("sts"), QString::number(StatusKey)},
                                {QStringLiteral("store_no"), StoreNo},
                                {QStringLiteral("book_id"), id}};
            Db.execSql(book, p);
            Db.execSql(lines, p);
        }
    });
}

// Only changes stock rows that exist: a place whose store, book and warehouse have no row is
// passed over, and no row is created for it.
void SetStockPositions(db::Connection& Db, const QString& StoreNo, const std::vector<BookPlace>& Places) {
    db::RunInRetriedTransaction(Db, [&] {
        for (const BookPlace& place : Places)
            Db.execSql(QStringLiteral("update wq_libup set lib_position=:pos where store_no=:store_no"
                                      " and book_id=:book_id and lib_no=:lib_no"),
                       {{QStringLiteral("pos"), place.Position},
                        {QStringLiteral("store_no"), StoreNo},
                        {QStringLiteral("book_id"), place.BookId},
                        {QStringLiteral("lib_no"), place.LibNo}});
    });
}

int DeleteCountLines(db::Connection& Db, const QString& StoreNo, const std::vector<int>& RowIds,
                     const QString& Status) {
    int deleted = 0;
    QString sql = QStringLiteral("delete from wq_libup_history where row_id=:row_id and store_no=:store_no");
    if (!Status.isEmpty())
        sql += QStringLiteral(" and sts=:sts");
    db::RunInRetriedTransaction(Db, [&] {
        // Starts again at 0 on each attempt; otherwise rows counted by an attempt that was rolled
        // back would be added to the result.
        deleted = 0;
        for (int id : RowIds) {
            QVariantMap p{{QStringLiteral("row_id"), id}, {QStringLiteral("store_no"), StoreNo}};
            // Bound under the same test that added the condition, so the statement and its
            // parameters stay in step.
            if (!Status.isEmpty())
                p.insert(QStringLiteral("sts"), Status);
            deleted += Db.execSql(sql, p);
        }
    });
    return deleted;
}

// Each limit names its own store, so one call may cover several stores. In wq_libup lib_low is
// this limit, whereas the column of the same name in wq_libup_history holds the surplus of a
// count.
void SetLowLimits(db::Connection& Db, const std::vector<LowLimit>& Limits) {
    db::RunInRetriedTransaction(Db, [&] {
        for (const LowLimit& l : Limits)
            Db.execSql(QStringLiteral("update wq_libup set lib_low=:pr_now where store_no=:store_no"
                                      " and book_id=:pr_book_id and lib_no=:lib_no"),
                       {{QStringLiteral("pr_now"), l.Low},
                        {QStringLiteral("store_no"), l.StoreNo},
                        {QStringLiteral("pr_book_id"), l.BookId},
                        {QStringLiteral("lib_no"), l.LibNo}});
    });
}

} // namespace stock
