// Clean-up routines: sent orders, vouchers and the log; four ways of deleting books.
#include "admin/MaintenanceRoutines.h"

#include "core/BookChanges.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"
#include "ui/Prompts.h"

#include <utility>

namespace admin {

namespace {

// Key under which the parameter maps carry the current store; it has to match the :store_no
// placeholder spelled out in the SQL texts.
const QString kStore = QStringLiteral("store_no");

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Reads the whole result into a list before returning, so callers can then delete the very rows
// their conditions looked at without changing the set of books. The id must be the first selected
// column; no match gives an empty list.
QList<int> selectIds(db::Connection& wq, const QString& sql, const QVariantMap& params) {
    QList<int> ids;
    db::Query q = wq.exec(sql, params);
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// No warehouse of the current store holds a copy of book a.
const QString kNoStockAnywhere = QStringLiteral(
    " and not exists (select 1 from wq_libup s where s.store_no=a.store_no and s.book_id=a.id and "
    "coalesce(s.lib,0)<>0)");

} // namespace

// Passes two gates before anything is deleted: the user's Yes and the CLEARALLTRANSORDER setting.
// Then it removes orders with trans_flag '1', and the log, in one transaction, so a failure part
// way leaves no order half removed.
MaintenanceResult ClearSentOrders(const MaintenanceInputs&) {
    if (!ui::AskYesNo(u8("确认清除已传单据和日志吗？")))
        throw MaintenanceStop{};
    // The fallback is "0", so without a configured value the routine stops here even after a Yes.
    if (core::GetConfigValue(QStringLiteral("CLEARALLTRANSORDER"), QStringLiteral("0")).trimmed() == u"0")
        throw MaintenanceStop{};
    const QString daysText =
        core::GetConfigValue(QStringLiteral("CLEARTRANSORDERDAYS"), QStringLiteral("0")).trimmed();
    bool ok = false;
    const int days = daysText.toInt(&ok);
    // An empty or non-numeric text makes ok false. A negative count is refused because it would
    // turn the limit round: -5 would give a cut-off five days in the future and take in orders of
    // today.
    if (!ok || days < 0)
        throw MaintenanceStop{u8("参数CLEARTRANSORDERDAYS（清除多少天以前的已传单据）不是有效的天数：") +
                              daysText};

    const QString store = core::G().Gs_StoreNo;
    QVariantMap params{{kStore, store}};
    QString dated;
    // With 30 the cut-off is the server's time less 30 days, and orders from that moment on stay.
    // With 0 there is no date condition, so all sent orders of the store go. The parameter is
    // added together with the SQL text that names it, and the alias b in that text is the header
    // table in both deletes.
    if (days > 0) {
        params.insert(QStringLiteral("order_date"), core::GetServerDateTime().addDays(-days));
        dated = QStringLiteral(" and b.order_date<:order_date");
    }
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // Lines and headers of the one scope, the current store, so no line is left without its
        // header.
        for (const auto& [lines, headers] :
             {std::pair{QStringLiteral("wq_loadmemo"), QStringLiteral("wq_loading")},
              std::pair{QStringLiteral("wq_sellmemo"), QStringLiteral("wq_sell")},
              std::pair{QStringLiteral("wq_paymemo"), QStringLiteral("wq_pay")}}) {
            // Lines must go before headers: they carry no condition of their own here and are
            // found through their header's trans_flag and order_date. Once the headers were gone,
            // nothing would match them.
            wq.execSql(core::sql::DeleteLinesOfHeaders(
                           lines, headers, QStringLiteral("a.store_no=b.store_no and a.order_no=b.order_no"),
                           QStringLiteral("b.store_no=:store_no and b.trans_flag='1'") + dated),
                       params);
            wq.execSql(QStringLiteral("delete from ") + headers +
                           QStringLiteral(" b where b.store_no=:store_no and b.trans_flag='1'") + dated,
                       params);
        }
        // The log is cut by op_date alone, with neither store nor trans_flag. With 0 days the
        // whole table is emptied.
        wq.execSql(days > 0 ? QStringLiteral("delete from wq_log where op_date<:order_date")
                            : QStringLiteral("delete from wq_log"),
                   params);
    });
    return {true, true, {}};
}

// An empty date returns quietly without deleting, unlike the routines below that read an empty
// date as no limit. A book with 0 in warehouse 1 and 3 in warehouse 2 stays. One with 0 in
// warehouse 1 and a null elsewhere goes, since the shared condition reads null as 0.
MaintenanceResult DeleteZeroStockBooksByDate(const MaintenanceInputs& in) {
    const QString text = in.ClassType.trimmed();
    if (text.isEmpty())
        return {};
    const QDateTime before = RequireTypedDate(text, u8("录入日期"));
    db::Connection& wq = core::MainDb();
    const QVariantMap params{{kStore, core::G().Gs_StoreNo}, {QStringLiteral("before"), before}};
    db::RunInRetriedTransaction(wq, [&] {
        // The current store's books entered before the date whose stock in warehouse 1 is 0, as
        // long as no other warehouse of the store still holds a copy.
        const QList<int> ids = selectIds(
            wq,
            QStringLiteral(
                "select a.id from wq_bookinfo a where a.store_no=:store_no and a.input_time<:before and "
                "exists (select 1 from wq_libup b where b.store_no=a.store_no and b.book_id=a.id and "
                "b.lib_no=1 and b.lib=0)") +
                kNoStockAnywhere,
            params);
        // The ids were fixed by the select above; after this delete the stock condition could no
        // longer find the books for the second one.
        ExecForIds(wq, QStringLiteral("delete from wq_libup where store_no=:store_no and book_id in ({ids})"),
                   params, ids);
        ExecForIds(wq, QStringLiteral("delete from wq_bookinfo where store_no=:store_no and id in ({ids})"),
                   params, ids);
    });
    return {};
}

// Stricter than the deletion by zero stock: besides having no copies in any warehouse, a book must
// appear in no purchase or sale line of the store. It must also have at least one stock row, so a
// card that never had one is kept. An empty date means no date limit.
MaintenanceResult DeleteUnusedBooksByDate(const MaintenanceInputs& in) {
    const QString text = in.ClassType.trimmed();
    QVariantMap params{{kStore, core::G().Gs_StoreNo}};
    QString dated;
    if (!text.isEmpty()) {
        params.insert(QStringLiteral("before"), RequireTypedDate(text, u8("录入日期")));
        dated = QStringLiteral(" and a.input_time<:before");
    }
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        const QList<int> ids = selectIds(
            wq,
            QStringLiteral("select a.id from wq_bookinfo a where a.store_no=:store_no") + dated +
                QStringLiteral(
                    " and exists (select 1 from wq_libup s where s.store_no=a.store_no and s.book_id=a.id)") +
                kNoStockAnywhere +
                QStringLiteral(" and not exists (select 1 from wq_loadmemo m where m.store_no=a.store_no and "
                               "m.book_id=a.id) and not exists (select 1 from wq_sellmemo m where "
                               "m.store_no=a.store_no and m.book_id=a.id)"),
            params);
        // Both tables refer to the book by book_id and are cleared before the card, so no stock or
        // history row is left pointing at a missing book.
        for (const char* table : {"wq_libup", "wq_libup_history"})
            ExecForIds(wq,
                       QStringLiteral("delete from ") + QLatin1String(table) +
                           QStringLiteral(" where store_no=:store_no and book_id in ({ids})"),
                       params, ids);
        ExecForIds(wq, QStringLiteral("delete from wq_bookinfo where store_no=:store_no and id in ({ids})"),
                   params, ids);
    });
    return {};
}

// Takes "from-to" and deletes the books in that range whatever their stock, sales or purchases.
// Empty input does nothing; input without a dash stops without a message.
MaintenanceResult DeleteBooksByRange(const MaintenanceInputs& in) {
    const QString text = in.ClassType.trimmed();
    if (text.isEmpty())
        return {};
    // The first dash separates the two ends, so dates have to be typed with another separator, as
    // in 2024/1/1-2024/6/30.
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        throw MaintenanceStop{};
    const QString from = text.left(dash);
    const QString to = text.mid(dash + 1);
    QVariantMap params{{kStore, core::G().Gs_StoreNo}};
    QString range;
    // The length decides what was typed. The shortest pair of full dates, 2024/1/1-2024/2/1, has
    // 17 characters and is read as dates; 100-250 has 7 and is read as book ids.
    if (text.size() > 16) {
        params.insert(QStringLiteral("from_v"), RequireTypedDate(from, u8("起始日期")));
        params.insert(QStringLiteral("to_v"), RequireTypedDate(to, u8("截止日期")));
        // Dates exclude both ends, whereas the id range below includes them: 100-250 deletes 100
        // and 250 too.
        range = QStringLiteral("input_time>:from_v and input_time<:to_v");
    } else {
        params.insert(QStringLiteral("from_v"), RequireTypedInt(from, u8("起始编号")));
        params.insert(QStringLiteral("to_v"), RequireTypedInt(to, u8("截止编号")));
        range = QStringLiteral("id>=:from_v and id<=:to_v");
    }
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        const QList<int> ids = selectIds(
            wq, QStringLiteral("select id from wq_bookinfo where store_no=:store_no and ") + range, params);
        ExecForIds(wq, QStringLiteral("delete from wq_libup where store_no=:store_no and book_id in ({ids})"),
                   params, ids);
        ExecForIds(wq, QStringLiteral("delete from wq_bookinfo where store_no=:store_no and id in ({ids})"),
                   params, ids);
        // Each deleted book is also queued as a change, which the other deletions here do not do.
        // The list is local to the callback, so running the transaction again would queue the ids
        // read in that run.
        for (int id : ids)
            core::QueueBookChange(core::G().Gs_StoreNo, id, core::ChangeQueueKind::BookDeleted);
    });
    return {};
}

// Looks for a row with exactly 0 in the current warehouse, Gi_LibNo, instead of warehouse 1, and
// adds the condition that no warehouse of the store holds a copy. An empty date means no limit.
MaintenanceResult DeleteBooksWithoutStock(const MaintenanceInputs& in) {
    const QString text = in.ClassType.trimmed();
    QVariantMap params{{kStore, core::G().Gs_StoreNo}, {QStringLiteral("lib_no"), core::G().Gi_LibNo}};
    QString dated;
    if (!text.isEmpty()) {
        params.insert(QStringLiteral("before"), RequireTypedDate(text, u8("录入日期")));
        dated = QStringLiteral(" and a.input_time<:before");
    }
    db::Connection& wq = core::MainDb();
    // Only the cards go; their stock rows stay, as they always have.
    db::RunInRetriedTransaction(wq, [&] {
        // One table is touched, so the conditions can sit in the delete itself and no id list is
        // needed. The alias a is required by the shared stock condition.
        wq.execSql(QStringLiteral("delete from wq_bookinfo a where a.store_no=:store_no") + dated +
                       QStringLiteral(" and exists (select 1 from wq_libup b where b.store_no=a.store_no and "
                                      "b.book_id=a.id and b.lib_no=:lib_no and b.lib=0)") +
                       kNoStockAnywhere,
                   params);
    });
    return {};
}

} // namespace admin
