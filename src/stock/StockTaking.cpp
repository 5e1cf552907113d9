/*
 * Keeps stock-taking counts as open rows (sts '9') of wq_libup_history until an ending turns them
 * into stock figures in wq_libup. SaveCounts appends the rows, ViewStockTaking reads what a window
 * offers for ending, and EndStockTaking takes those row numbers back and refuses if they no longer
 * match. An ending works in a fixed order: check, zero, add the counts, close the rows. Zeroing
 * after the adding would wipe the counts, and closing any earlier would hide the rows from the
 * steps that select them by sts '9'.
 */
#include "stock/StockTaking.h"

#include "core/Dialect.h"
#include "core/OpLog.h"
#include "core/Stock.h"
#include "core/StoreLibs.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"

#include <algorithm>
#include <iterator>

namespace stock {

namespace {

struct ScopeInfo {
    ZeroScope Scope;
    const char16_t* Text;
};
// The texts serve as keys as well as labels: ZeroScopeOf compares a whole text with them and the
// operation log receives them. The rows stand in the order of the enum, so the text at index 2
// belongs to ByLib, whose value is 2.
constexpr ScopeInfo kScopes[] = {
    {ZeroScope::Partial, u"部分书目盘点"},
    {ZeroScope::All, u"库存全部清零"},
    {ZeroScope::ByLib, u"按仓号库存清零"},
    {ZeroScope::BySelfClass, u"按图书自定类别库存清零"},
    {ZeroScope::ByBusiClass, u"按图书营业类别库存清零"},
    {ZeroScope::ByPublish, u"按图书出版社库存清零"},
    {ZeroScope::BySelfClassAndLib, u"按自定类别和仓号库存清零"},
};

// A statement with :now has to pass through here, because no parameter map in this file supplies a
// value of that name.
QString serverTime(const QString& sql) {
    return core::ReplaceServerTime(sql, QStringLiteral(":now"));
}

// An ending that names no warehouse leaves alone the warehouses that hold the head store's copy
// (each the target of a stock-download mark LIBUP<store>-<warehouse>): those figures are the
// other site's, kept by the download, which brings them back over any figure written here.
const QString kNotCopyWarehouse =
    QStringLiteral(" and not exists (select 1 from wq_maxid m where m.ctype like 'LIBUP%' and "
                   "m.max_id=a.lib_no)");

// Serves All and ByLib, which differ only in the warehouse condition shared by both statements.
// The insert has to run first, since it reads the figure that the update sets to 0. A row with 7
// in stock and no open count gets a closed line with lib 0 and lib_low -7; a row with an open
// count gets none, as its count lines carry the difference themselves.
void zeroWholeStock(db::Connection& Db, const EndRequest& r) {
    const bool byLib = r.Scope == ZeroScope::ByLib;
    QVariantMap p{{QStringLiteral("store_no"), r.StoreNo}, {QStringLiteral("operator"), r.Operator}};
    if (byLib)
        p.insert(QStringLiteral("lib_no"), r.LibNo);
    // Both statements must keep the alias a for wq_libup, because either condition refers to it.
    const QString lib = byLib ? QStringLiteral(" and a.lib_no=:lib_no") : kNotCopyWarehouse;
    // A zeroing line records what the stock was for every row the counts do not cover.
    Db.execSql(
        serverTime(
            QStringLiteral(
                "insert into wq_libup_history (book_id,lib,lib_low,store_no,lib_no,sts,sts_time,"
                "lib_position,operator,trans_flag) select a.book_id,0,-a.lib,a.store_no,a.lib_no,'0',:now,'',"
                "cast(:operator as varchar(20)),'0' from wq_libup a where a.store_no=:store_no and "
                "a.lib<>0") +
            lib +
            QStringLiteral(" and not exists (select 1 from wq_libup_history h where"
                           " h.store_no=a.store_no and h.book_id=a.book_id and h.lib_no=a.lib_no"
                           " and h.sts='9')")),
        p);
    // The update has no :operator, so the map is cut down to the names it uses.
    p.remove(QStringLiteral("operator"));
    Db.execSql(
        serverTime(QStringLiteral("update wq_libup a set lib=0,sts_time=:now where a.store_no=:store_no"
                                  " and a.lib<>0") +
                   lib),
        p);
}

// Zeroes the stock of the books in one class with a single update on wq_libup; unlike
// zeroWholeStock it adds no history lines.
void zeroClass(db::Connection& Db, const EndRequest& r) {
    // A column name cannot be bound as a parameter, so it comes from these three fixed names,
    // while the class value is bound. BySelfClass and BySelfClassAndLib both end at self_class.
    const QString column = r.Scope == ZeroScope::ByBusiClass ? QStringLiteral("busi_class")
                           : r.Scope == ZeroScope::ByPublish ? QStringLiteral("publish")
                                                             : QStringLiteral("self_class");
    QVariantMap p{{QStringLiteral("store_no"), r.StoreNo}, {QStringLiteral("value"), r.ClassValue}};
    QString sql =
        QStringLiteral("update wq_libup a set lib=0,sts_time=:now where a.store_no=:store_no and a.lib<>0");
    // Only this class scope names its warehouse; the other three reach across warehouses and so
    // take the copy condition instead.
    if (r.Scope == ZeroScope::BySelfClassAndLib) {
        sql += QStringLiteral(" and a.lib_no=:lib_no");
        p.insert(QStringLiteral("lib_no"), r.LibNo);
    } else {
        sql += kNotCopyWarehouse;
    }
    // The bracket of the exists stays open here so that the store condition can still join the
    // subquery; it is closed after that.
    sql += QStringLiteral(" and exists (select 1 from wq_bookinfo b where b.id=a.book_id and b.") + column +
           QStringLiteral("=:value");
    // Without this condition a book matches by its id alone, whichever store its record belongs
    // to.
    if (r.BookPerStore)
        sql += QStringLiteral(" and b.store_no=a.store_no");
    sql += QLatin1Char(')');
    Db.execSql(serverTime(sql), p);
}

} // namespace

// The text is kept as UTF-8 in what(), and message() decodes it the same way, so the Chinese
// wording comes back unchanged.
StockTakingRefused::StockTakingRefused(const QString& message) : std::runtime_error(message.toStdString()) {}

QStringList ZeroScopeTexts() {
    QStringList texts;
    for (const ScopeInfo& s : kScopes)
        texts << QString::fromUtf16(s.Text);
    return texts;
}

// The text must match in full, without trimming. The fallback is the scope that clears nothing
// beyond the counted rows.
ZeroScope ZeroScopeOf(const QString& Text) {
    for (const ScopeInfo& s : kScopes)
        if (Text == QString::fromUtf16(s.Text))
            return s.Scope;
    return ZeroScope::Partial;
}

// A scope without a row in kScopes gives an empty text, which an ending would then write to the
// log.
QString ZeroScopeText(ZeroScope Scope) {
    for (const ScopeInfo& s : kScopes)
        if (s.Scope == Scope)
            return QString::fromUtf16(s.Text);
    return {};
}

// With 10 in stock, a first count of 8 is stored with surplus -2 and a second count of 3 for the
// same book and warehouse with surplus 3. Together they give 1, which is the total of 11 less the
// stock of 10.
std::vector<int> SaveCounts(db::Connection& Db, const QString& StoreNo, const QString& Operator,
                            const std::vector<CountLine>& Lines) {
    const QString open = QStringLiteral("select count(*) from wq_libup_history where store_no=:store_no"
                                        " and book_id=:book_id and lib_no=:lib_no and sts='9'");
    const QString insert = serverTime(
        QStringLiteral("insert into wq_libup_history "
                       "(book_id,lib,lib_low,store_no,lib_no,sts,sts_time,lib_position,operator,"
                       "trans_flag) values "
                       "(:book_id,:lib,:lib_low,:store_no,:lib_no,'9',:now,:lib_position,:operator,'0')"));
    std::vector<int> written;
    db::RunInRetriedTransaction(Db, [&] {
        // The transaction's snapshot shows other workstations' lines as they were when it began,
        // so the open lines it adds are exactly the ones it wrote.
        const std::vector<int> before = OpenLineIds(Db, StoreNo);
        for (const CountLine& l : Lines) {
            const QVariantMap key{{QStringLiteral("store_no"), StoreNo},
                                  {QStringLiteral("book_id"), l.BookId},
                                  {QStringLiteral("lib_no"), l.LibNo}};
            // Asked anew for each line inside the transaction, so a second line for the same book
            // and warehouse within one call also finds the first.
            const bool counted = Db.scalar(open, key).toInt() > 0;
            QVariantMap p = key;
            p.insert(QStringLiteral("lib"), l.Counted);
            p.insert(QStringLiteral("lib_low"), counted ? l.Counted : l.Counted - l.Stock);
            p.insert(QStringLiteral("lib_position"), l.Position);
            p.insert(QStringLiteral("operator"), Operator);
            Db.execSql(insert, p);
        }
        const std::vector<int> after = OpenLineIds(Db, StoreNo);
        // The block can run more than once, so numbers collected by a failed attempt are dropped.
        written.clear();
        // Both lists must be ascending for this. With {4,7} before and {4,7,9} after, the result
        // is {9}.
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(written));
    });
    return written;
}

// The ascending order is relied on: SaveCounts and EndStockTaking run set differences over these
// lists, and the ending also compares them element by element.
std::vector<int> OpenLineIds(db::Connection& Db, const QString& StoreNo) {
    std::vector<int> ids;
    db::Query q =
        Db.exec(QStringLiteral("select row_id from wq_libup_history where store_no=:store_no and sts='9'"
                               " order by row_id"),
                {{QStringLiteral("store_no"), StoreNo}});
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

// Fetches at most one row instead of counting; no row at all reads as null.
bool HasOpenStockTaking(db::Connection& Db, const QString& StoreNo) {
    return !Db.scalar(QStringLiteral(
                          "select first 1 1 from wq_libup_history where store_no=:store_no and sts='9'"),
                      {{QStringLiteral("store_no"), StoreNo}})
                .isNull();
}

// The last line is taken over open and closed lines alike; for a store without lines the maximum
// is null and becomes 0.
StockTakingView ViewStockTaking(db::Connection& Db, const QString& StoreNo) {
    StockTakingView view;
    // The last line first: a line saved between the two reads is then among the open ones shown,
    // and an ending between them leaves no open line to offer.
    view.LastLine =
        Db.scalar(QStringLiteral("select max(row_id) from wq_libup_history where store_no=:store_no"),
                  {{QStringLiteral("store_no"), StoreNo}})
            .toInt();
    view.OpenLines = OpenLineIds(Db, StoreNo);
    return view;
}

// All refusals are thrown before the first write, and the first check that fails decides the
// message. The lists built inside the block are local to it, so a repeated attempt starts from
// fresh reads.
void EndStockTaking(db::Connection& Db, const EndRequest& r) {
    // The comparison with the open lines is element by element, so the order of the request must
    // not matter; a number given twice would still count as a difference.
    std::vector<int> confirmed = r.ConfirmedLines;
    std::sort(confirmed.begin(), confirmed.end());
    const QVariantMap store{{QStringLiteral("store_no"), r.StoreNo}};
    db::RunInRetriedTransaction(Db, [&] {
        // The transaction's snapshot holds exactly the lines it will apply and close: a line
        // saved after it began stays open for the next ending, and a line saved or closed since
        // the operator confirmed stops the ending before anything is written.
        const QString ended = QStringLiteral("此次盘点已被其他操作员结束，不能再结束一次，库存没有改动!");
        if (r.LastLineShown &&
            !Db.scalar(QStringLiteral("select first 1 1 from wq_libup_history where store_no=:store_no and"
                                      " row_id>:last and sts<>'9'"),
                       {{QStringLiteral("store_no"), r.StoreNo}, {QStringLiteral("last"), *r.LastLineShown}})
                 .isNull())
            throw StockTakingRefused(ended);
        const std::vector<int> open = OpenLineIds(Db, r.StoreNo);
        if (open != confirmed) {
            // Lines are closed only by an ending, which closes them all: one closed line of those
            // confirmed (this store's, by their numbers) says the stock-taking shown is over.
            std::vector<int> gone;
            // With {5,6,8} confirmed and {6,8,9} open, gone is {5}.
            std::set_difference(confirmed.begin(), confirmed.end(), open.begin(), open.end(),
                                std::back_inserter(gone));
            if (!gone.empty() &&
                !Db.scalar(QStringLiteral(
                               "select first 1 1 from wq_libup_history where row_id=:row_id and sts<>'9'"),
                           {{QStringLiteral("row_id"), gone.front()}})
                     .isNull())
                throw StockTakingRefused(ended);
            throw StockTakingRefused(
                QStringLiteral("盘点记录已被其他操作员修改（保存或结束了盘点），请重新结束盘点!"));
        }
        // ByLib zeroes one warehouse and skips the clearing of counted rows further down, so a
        // count of another warehouse would be added on top of that warehouse's old stock.
        if (r.Scope == ZeroScope::ByLib &&
            !Db.scalar(QStringLiteral(
                           "select first 1 1 from wq_libup_history where store_no=:store_no and sts='9'"
                           " and lib_no<>:lib_no"),
                       {{QStringLiteral("store_no"), r.StoreNo}, {QStringLiteral("lib_no"), r.LibNo}})
                 .isNull())
            throw StockTakingRefused(QStringLiteral("注意!有非此仓号的盘点记录，请查询改正后再结束盘点!"));
        // A count of a warehouse deleted since it was typed (perhaps on another workstation) would
        // bring its stock row back.
        {
            // The binary search below needs these numbers in ascending order.
            const std::vector<int> libs = core::StoreLibNosOn(Db, r.StoreNo);
            // Lines without a warehouse are left out, because toInt would turn their null into
            // warehouse 0.
            db::Query q = Db.exec(QStringLiteral("select distinct lib_no from wq_libup_history where "
                                                 "store_no=:store_no and sts='9' and lib_no is not null"),
                                  {{QStringLiteral("store_no"), r.StoreNo}});
            while (q.next())
                if (!std::binary_search(libs.begin(), libs.end(), q.value(0).toInt()))
                    throw StockTakingRefused(
                        QStringLiteral(
                            "注意!有仓号不存在的盘点记录（仓号不存在：%1），请查询改正后再结束盘点!")
                            .arg(q.value(0).toInt()));
        }

        if (r.OnChecked)
            r.OnChecked();
        switch (r.Scope) {
        case ZeroScope::All:
        case ZeroScope::ByLib:
            zeroWholeStock(Db, r);
            break;
        case ZeroScope::BySelfClass:
        case ZeroScope::ByBusiClass:
        case ZeroScope::ByPublish:
        case ZeroScope::BySelfClassAndLib:
            zeroClass(Db, r);
            break;
        case ZeroScope::Partial:
            break;
        }
        // Partial has zeroed nothing and a class scope may have passed over counted books of other
        // classes, so their rows are brought to 0 here. A stock of 10 with counts of 8 and 3 then
        // ends at 11 and not at 21. ByLib needs no such step, as its counts all lie in the
        // warehouse just zeroed.
        if (r.Scope != ZeroScope::All && r.Scope != ZeroScope::ByLib)
            Db.execSql(
                serverTime(QStringLiteral(
                    "update wq_libup a set lib=0,sts='0',sts_time=:now where a.store_no=:store_no and exists"
                    " (select 1 from wq_libup_history h where h.store_no=a.store_no and h.book_id=a.book_id"
                    " and h.lib_no=a.lib_no and h.sts='9')")),
                store);

        struct Counted {
            int BookId, LibNo, Lib;
            QString Position;
        };
        // The lines are read completely before the stock updates start. lib_low is not fetched,
        // because the stock is built from the counts and not from the surplus.
        std::vector<Counted> lines;
        {
            db::Query q =
                Db.exec(QStringLiteral("select book_id,lib_no,lib,lib_position from wq_libup_history"
                                       " where store_no=:store_no and sts='9' order by row_id"),
                        store);
            while (q.next())
                lines.push_back(
                    {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()});
        }
        // Lines go in the order of row_id, so of several counts of one stock row the latest line's
        // position is passed last.
        for (const Counted& l : lines)
            core::UpdateLibOn(Db, r.StoreNo, l.BookId, l.LibNo, l.Lib, QStringLiteral("+"), l.Position);
        // Once these lines are closed, the next count of the same book and warehouse is again
        // compared with the stock in SaveCounts.
        Db.execSql(QStringLiteral("update wq_libup_history set sts='0' where store_no=:store_no and sts='9'"),
                   store);
        // Partial leaves no log entry. ByLib adds its warehouse number after a colon, as in
        // 按仓号库存清零:3.
        if (r.Scope != ZeroScope::Partial)
            core::WriteOpLog(QStringLiteral("库存盘点"),
                             r.Scope == ZeroScope::ByLib
                                 ? ZeroScopeText(r.Scope) + u':' + QString::number(r.LibNo)
                                 : ZeroScopeText(r.Scope));
    });
}

} // namespace stock
