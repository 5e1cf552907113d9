// Stock routines: missing stock rows, merging stock, replaying order lines into the figures,
// restoring stock from counts and from the opening quantities of the book cards.
#include "admin/MaintenanceRoutines.h"

#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"

#include <QSet>
#include <functional>
#include <optional>
#include <utility>

namespace admin {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// How each kind of order line moves stock when it is replayed: the sign at the line's own
// warehouse. A transfer (L) also leaves its tempnumber warehouse, with the opposite sign.
struct KindDirection {
    char kind;
    int sign;
};
constexpr KindDirection kDirections[] = {{'I', +1}, {'L', +1}, {'B', -1}, {'S', -1},
                                         {'D', -1}, {'R', -1}, {'C', +1}, {'K', +1}};

int DirectionOf(char kind) {
    for (const KindDirection& d : kDirections)
        if (d.kind == kind)
            return d.sign;
    return 0;
}

// The signed quantity of a line of alias m, for the kinds a routine replays.
QString SignedQuantity(const QString& kinds) {
    QString text = QStringLiteral("case m.ctype");
    for (const QChar k : kinds)
        text += QStringLiteral(" when '%1' then %2m.book_num")
                    .arg(k)
                    .arg(DirectionOf(static_cast<char>(k.unicode())) < 0 ? QStringLiteral("-") : QString());
    return text + QStringLiteral(" else 0 end");
}

QString KindList(const QString& kinds) {
    QStringList quoted;
    for (const QChar k : kinds)
        quoted << QStringLiteral("'%1'").arg(k);
    return quoted.join(u',');
}

// What one routine replays: its kinds on each side, whether transfers leave their source
// warehouse, an extra condition on sales lines (converted distributions), and its lines: the join
// and where clause for lines of alias m, given the column holding the warehouse moved, and the
// start, an SQL expression over those aliases after which the lines are replayed. With billed set,
// the copies of handed-over distributions lying at or before the start come back to the sales
// that billed them: they had left stock before the figure the replay starts from.
struct ReplayPlan {
    QString loadKinds;
    QString sellKinds;
    bool transferSource = true;
    QString sellCondition;
    std::function<QString(const QString& warehouseColumn)> lines;
    QString start;
    bool billed = false;

    // The lines of alias m the replay takes: those later than the start.
    QString scope(const QString& warehouseColumn) const {
        return lines(warehouseColumn) + QStringLiteral(" and m.sts_time>") + start;
    }
};

// The copies the sale's lines of one book in the replay took over from distributions at or
// before the start, per warehouse: the billing line keeps the warehouse its distribution took the
// copies from, so they come back there, and never more than the sale's lines in that warehouse
// hold (a line lowered after billing, copies of the book taken from stock elsewhere). Each
// warehouse's distributions are judged by that warehouse's own start, the one its figure starts
// from. A sale line billing several distributions names only one of them, so a distribution is
// linked to the sale that billed it through its own resp_no. The handed-over distributions are
// read once and joined by sale, book and warehouse, not looked up per sale: a lookup per sale may
// take the index on the time and walk every line before the start.
QString BilledCopiesSql(const ReplayPlan& r) {
    return QStringLiteral("select s.book_id, s.lib_no, %1minvalue(s.qty, d.n) from (select m.order_no, "
                          "m.book_id, m.lib_no, sum(m.book_num) qty from wq_sellmemo m")
               .arg(DirectionOf('S') < 0 ? QString() : QStringLiteral("-")) +
           r.scope(QStringLiteral("lib_no")) + QStringLiteral(" and m.ctype='S'") + r.sellCondition +
           QStringLiteral(" group by m.order_no, m.book_id, m.lib_no) s join (select m.resp_no, m.book_id, "
                          "m.lib_no, sum(m.book_num) n from wq_sellmemo m") +
           r.lines(QStringLiteral("lib_no")) + QStringLiteral(" and m.sts_time<=") + r.start +
           QStringLiteral(" and m.ctype='D' and m.sts='2' group by m.resp_no, m.book_id, m.lib_no) d on "
                          "d.resp_no=s.order_no and d.book_id=s.book_id and d.lib_no=s.lib_no");
}

// One grouped selection: the net movement per book and warehouse, nothing per line.
QString ReplaySql(const ReplayPlan& r) {
    QStringList parts;
    parts << QStringLiteral("select m.book_id, m.lib_no, ") + SignedQuantity(r.loadKinds) +
                 QStringLiteral(" as qty from wq_loadmemo m") + r.scope(QStringLiteral("lib_no")) +
                 QStringLiteral(" and m.ctype in (") + KindList(r.loadKinds) + u')';
    if (r.transferSource)
        parts << QStringLiteral("select m.book_id, m.tempnumber, %1m.book_num from wq_loadmemo m")
                         .arg(DirectionOf('L') > 0 ? QStringLiteral("-") : QString()) +
                     r.scope(QStringLiteral("tempnumber")) + QStringLiteral(" and m.ctype='L'");
    parts << QStringLiteral("select m.book_id, m.lib_no, ") + SignedQuantity(r.sellKinds) +
                 QStringLiteral(" from wq_sellmemo m") + r.scope(QStringLiteral("lib_no")) +
                 QStringLiteral(" and m.ctype in (") + KindList(r.sellKinds) + u')' + r.sellCondition;
    if (r.billed)
        parts << BilledCopiesSql(r);
    return QStringLiteral("select book_id, lib_no, sum(qty) from (") +
           parts.join(QStringLiteral(" union all ")) +
           QStringLiteral(") x group by book_id, lib_no having sum(qty)<>0");
}

using Movement = void (*)(db::Connection&, const QString&, int, int, int, const QString&, const QString&);

Movement MovementFor(bool fstLib) {
    return fstLib ? &core::UpdateFstLibOn : &core::UpdateLibOn;
}

// Streams the net movements from source and applies them to the current store on the main
// database, one movement per book and warehouse.
void ApplyReplay(db::Connection& source, db::Connection& target, const ReplayPlan& plan,
                 const QVariantMap& params, bool fstLib) {
    const Movement move = MovementFor(fstLib);
    const QString store = core::G().Gs_StoreNo;
    db::Query q = source.exec(ReplaySql(plan), params);
    while (q.next())
        move(target, store, q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), QStringLiteral("+"),
             {});
}

QString StoreLines(const QString&) {
    return QStringLiteral(" where m.store_no=:store_no");
}

// A distribution line handed over to a sale (state "2") counts nothing: the sale holds its copies.
const QString kNotConverted = QStringLiteral(" and (m.ctype<>'D' or coalesce(m.sts,'')<>'2')");

// The rule of 使用分发转批销 for the plan's replay: a handed-over distribution line counts nothing,
// the sale that billed it holds its copies. A sale line counts its copies less those of the
// distributions it billed that lie at or before the start, whose copies left stock before the
// figure the replay starts from (the billed copies, added back by the plan). A sale line taking
// its copies from a distribution that was only lowered by them, not handed over to this sale,
// names that distribution in its resp_no and counts nothing when it lies at or before the start.
void UseOrderConvert(ReplayPlan& plan) {
    plan.sellCondition =
        kNotConverted +
        QStringLiteral(" and not (m.ctype='S' and exists (select 1 from wq_sellmemo d where "
                       "d.store_no=m.store_no and d.order_no=m.resp_no and d.book_id=m.book_id and "
                       "d.ctype='D' and coalesce(d.resp_no,'')<>m.order_no and d.sts_time<=%1))")
            .arg(plan.start);
    plan.billed = true;
}

QString FigureColumn(const MaintenanceInputs& in) {
    return in.IsCalFstLib ? QStringLiteral("fst_lib") : QStringLiteral("lib");
}

QDateTime RequireDate(const QString& text, const QString& emptyMessage, const QString& what) {
    if (text.trimmed().isEmpty())
        throw MaintenanceStop{emptyMessage};
    return RequireTypedDate(text, what);
}

// STORE_NO as the database itself holds it, not through the settings cache.
QString StoreNoSetting(db::Connection& c) {
    return c.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
        .toString()
        .trimmed();
}

// Adds stock taken per book from source into the current store's default warehouse.
void AddToDefaultWarehouse(db::Connection& source, db::Connection& main, const QString& where,
                           const QVariantMap& params) {
    const QString store = core::G().Gs_StoreNo;
    const int libNo = core::G().Gi_LibNo;
    db::Query q = source.exec(QStringLiteral("select book_id, sum(lib) from wq_libup where ") + where +
                                  QStringLiteral(" group by book_id"),
                              params);
    while (q.next())
        core::UpdateLibOn(main, store, q.value(0).toInt(), libNo, q.value(1).toInt(), QStringLiteral("+"),
                          {});
}

} // namespace

MaintenanceResult AddMissingStockRows(const MaintenanceInputs& in) {
    const QString typed = in.ClassType.trimmed();
    const QString store = typed.isEmpty() ? core::G().Gs_StoreNo : typed;
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        db::Query q =
            wq.exec(QStringLiteral("select a.id from wq_bookinfo a where a.store_no=:store_no and not "
                                   "exists (select 1 from wq_libup u where u.store_no=a.store_no and "
                                   "u.book_id=a.id) group by a.id"),
                    {{QStringLiteral("store_no"), store}});
        while (q.next())
            core::UpdateLibOn(wq, store, q.value(0).toInt(), core::G().Gi_LibNo, 0, QStringLiteral("+"), {});
    });
    return {};
}

MaintenanceResult ReplaceOpeningFromOther(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    db::Connection& wq = core::MainDb();
    const QVariantMap store{{QStringLiteral("store_no"), core::G().Gs_StoreNo}};
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(QStringLiteral("update wq_libup set fst_lib=0 where store_no=:store_no and fst_lib<>0"),
                   store);
        db::RunInRetriedTransaction(other, [&] {
            db::Query q = other.exec(QStringLiteral("select book_id, lib, lib_no from wq_libup where "
                                                    "store_no=:store_no and lib<>0"),
                                     store);
            while (q.next()) {
                QVariantMap key = store;
                key.insert(QStringLiteral("book_id"), q.value(0));
                key.insert(QStringLiteral("lib_no"), q.value(2));
                QVariantMap values = key;
                values.insert(QStringLiteral("lib"), q.value(1));
                const QString where =
                    QStringLiteral(" where store_no=:store_no and book_id=:book_id and lib_no=:lib_no");
                if (wq.execSql(QStringLiteral("update wq_libup set fst_lib=:lib") + where, values) == 0)
                    other.execSql(QStringLiteral("update wq_libup set sts='9'") + where, key);
            }
        });
    });
    return {};
}

MaintenanceResult MergeOtherStock(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        AddToDefaultWarehouse(other, wq, QStringLiteral("store_no=:store_no and lib<>0"),
                              {{QStringLiteral("store_no"), StoreNoSetting(other)}});
    });
    return {};
}

MaintenanceResult MergeLocalStock(const MaintenanceInputs& in) {
    const int libNo = RequireTypedInt(in.ClassType, u8("仓库编号"));
    db::Connection& wq = core::MainDb();
    const QString store = StoreNoSetting(wq);
    if (store == core::G().Gs_StoreNo && libNo == core::G().Gi_LibNo)
        throw MaintenanceStop{u8("仓库%1就是默认仓库，不能合并到它自己。").arg(libNo)};
    const QVariantMap params{{QStringLiteral("store_no"), store}, {QStringLiteral("lib_no"), libNo}};
    const QString where = QStringLiteral("store_no=:store_no and lib_no=:lib_no and lib<>0");
    db::RunInRetriedTransaction(wq, [&] {
        AddToDefaultWarehouse(wq, wq, where, params);
        wq.execSql(QStringLiteral("update wq_libup set lib=0 where ") + where, params);
    });
    return {};
}

MaintenanceResult MergeBranchStock(const MaintenanceInputs& in) {
    const QString store = in.ClassType.trimmed();
    if (store.isEmpty())
        throw MaintenanceStop{u8("分店编号不能为空")};
    if (store == core::G().Gs_StoreNo && core::G().Gi_LibNo == 1)
        throw MaintenanceStop{
            u8("分店%1就是当前分店，它的1号仓库就是默认仓库，不能合并到它自己。").arg(store)};
    const QVariantMap params{{QStringLiteral("store_no"), store}};
    const QString where = QStringLiteral("store_no=:store_no and lib_no=1 and lib<>0");
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        AddToDefaultWarehouse(wq, wq, where, params);
        wq.execSql(QStringLiteral("update wq_libup set lib=0 where ") + where, params);
    });
    return {};
}

MaintenanceResult RecalculateStock(const MaintenanceInputs& in) {
    const QDateTime since = RequireDate(in.ClassType, u8("时间不能为空"), u8("起始日期"));
    const QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                             {QStringLiteral("since"), since}};
    const QString figure = FigureColumn(in);
    ReplayPlan plan{QStringLiteral("IBL"),   QStringLiteral("SCKRD"), true, kNotConverted, StoreLines,
                    QStringLiteral(":since")};
    if (in.UseOrderConvert)
        UseOrderConvert(plan);
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        if (in.LibBegIs0)
            wq.execSql(
                QStringLiteral("update wq_libup set %1=0 where store_no=:store_no and %1<>0").arg(figure),
                params);
        ApplyReplay(wq, wq, plan, params, in.IsCalFstLib);
    });
    return {};
}

MaintenanceResult RecalculateDefaultWarehouse(const MaintenanceInputs& in) {
    const QDateTime since = RequireDate(in.ClassType, u8("时间不能为空"), u8("起始日期"));
    db::Connection& wq = core::MainDb();
    // "目的" reads the lines from the other database for this run; the stock is the main one's.
    db::Connection& source = in.ServerPort == u8("目的") ? RequireOther(in) : wq;
    const QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                             {QStringLiteral("since"), since},
                             {QStringLiteral("lib_no"), core::G().Gi_LibNo}};
    const ReplayPlan plan{
        QStringLiteral("IBL"),
        QStringLiteral("SDC"),
        false,
        kNotConverted,
        [](const QString&) { return QStringLiteral(" where m.store_no=:store_no and m.lib_no=:lib_no"); },
        QStringLiteral(":since")};
    db::RunInRetriedTransaction(wq, [&] { ApplyReplay(source, wq, plan, params, false); });
    return {};
}

namespace {

// The five routines recalculating selected books; books is the subselect of their ids, or
// empty for the count lines.
MaintenanceResult RecalculateBooks(const MaintenanceInputs& in, const QString& books, const QVariant& key) {
    if (in.ClassType.trimmed().isEmpty())
        throw MaintenanceStop{u8("单号或编号或时间不能为空")};
    const QString figure = FigureColumn(in);
    QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo}};
    db::Connection& wq = core::MainDb();
    // With the box ticked the family follows the rule of 重算库存; without it every line counts.
    auto convert = [&](ReplayPlan& plan) {
        if (in.UseOrderConvert)
            UseOrderConvert(plan);
    };
    if (books.isEmpty()) {
        // Each book and warehouse counted since the date starts from its latest count and takes
        // only the movements into or out of that warehouse after it.
        params.insert(QStringLiteral("since"), RequireTypedDate(in.ClassType, u8("盘点起始日期")));
        const QString latest = QStringLiteral(
            "select book_id, lib_no, max(sts_time) t from wq_libup_history where store_no=:store_no and "
            "sts_time>=:since group by book_id, lib_no");
        ReplayPlan plan{QStringLiteral("IBL"),
                        QStringLiteral("SDCK"),
                        true,
                        QString(),
                        [&](const QString& warehouse) {
                            return QStringLiteral(" join (") + latest +
                                   QStringLiteral(") c on c.book_id=m.book_id and c.lib_no=m.") + warehouse +
                                   QStringLiteral(" where m.store_no=:store_no");
                        },
                        QStringLiteral("c.t")};
        convert(plan);
        db::RunInRetriedTransaction(wq, [&] {
            // The latest count of each book and warehouse (the larger figure of two at one moment).
            wq.execSql(
                QStringLiteral("update wq_libup u set %1=(select max(h.lib) from wq_libup_history h where "
                               "h.store_no=u.store_no and h.book_id=u.book_id and h.lib_no=u.lib_no and "
                               "h.sts_time=(select max(l.sts_time) from wq_libup_history l where "
                               "l.store_no=u.store_no and l.book_id=u.book_id and l.lib_no=u.lib_no and "
                               "l.sts_time>=:since)) where u.store_no=:store_no and exists (select 1 from "
                               "wq_libup_history h where h.store_no=u.store_no and h.book_id=u.book_id and "
                               "h.lib_no=u.lib_no and h.sts_time>=:since)")
                    .arg(figure),
                params);
            ApplyReplay(wq, wq, plan, params, in.IsCalFstLib);
        });
        return {};
    }

    params.insert(QStringLiteral("since"), RequireTypedDate(in.QryStr2, u8("起始日期")));
    params.insert(QStringLiteral("key"), key);
    const QString inList = QStringLiteral(" and m.book_id in (") + books + u')';
    ReplayPlan plan{QStringLiteral("IBL"),
                    QStringLiteral("SDCK"),
                    true,
                    QString(),
                    [&](const QString&) { return QStringLiteral(" where m.store_no=:store_no") + inList; },
                    QStringLiteral(":since")};
    convert(plan);
    std::optional<int> checkLib;
    if (in.LoadCheckNum)
        checkLib = RequireTypedInt(in.CheckLibNo, u8("盘点仓库编号"));
    db::RunInRetriedTransaction(wq, [&] {
        const QString rows = QStringLiteral(" where u.store_no=:store_no and u.book_id in (") + books + u')';
        if (in.LibBegIs0)
            wq.execSql(QStringLiteral("update wq_libup u set %1=0").arg(figure) + rows, params);
        if (checkLib) {
            QVariantMap values = params;
            values.insert(QStringLiteral("check_lib"), *checkLib);
            wq.execSql(
                QStringLiteral("update wq_libup u set %1=coalesce((select sum(h.lib) from wq_libup_history "
                               "h where h.store_no=u.store_no and h.book_id=u.book_id and "
                               "h.lib_no=u.lib_no and h.sts_time>=:since),0)")
                        .arg(figure) +
                    rows + QStringLiteral(" and u.lib_no=:check_lib"),
                values);
        }
        ApplyReplay(wq, wq, plan, params, in.IsCalFstLib);
    });
    return {};
}

QString BooksOf(const QString& table, const QString& column) {
    return QStringLiteral("select n.book_id from %1 n where n.store_no=:store_no and n.%2=:key")
        .arg(table, column);
}

} // namespace

MaintenanceResult RecalculateBySupplierOrder(const MaintenanceInputs& in) {
    return RecalculateBooks(in, BooksOf(QStringLiteral("wq_loadmemo"), QStringLiteral("order_no")),
                            in.ClassType.trimmed());
}

MaintenanceResult RecalculateByCustomerOrder(const MaintenanceInputs& in) {
    return RecalculateBooks(in, BooksOf(QStringLiteral("wq_sellmemo"), QStringLiteral("order_no")),
                            in.ClassType.trimmed());
}

MaintenanceResult RecalculateBySupplier(const MaintenanceInputs& in) {
    if (in.ClassType.trimmed().isEmpty())
        throw MaintenanceStop{u8("单号或编号或时间不能为空")};
    return RecalculateBooks(in, BooksOf(QStringLiteral("wq_loadmemo"), QStringLiteral("client_id")),
                            RequireTypedInt(in.ClassType, u8("供应商编号")));
}

MaintenanceResult RecalculateByCustomer(const MaintenanceInputs& in) {
    if (in.ClassType.trimmed().isEmpty())
        throw MaintenanceStop{u8("单号或编号或时间不能为空")};
    return RecalculateBooks(in, BooksOf(QStringLiteral("wq_sellmemo"), QStringLiteral("client_id")),
                            RequireTypedInt(in.ClassType, u8("客户编号")));
}

MaintenanceResult RecalculateByCounts(const MaintenanceInputs& in) {
    return RecalculateBooks(in, QString(), QVariant());
}

MaintenanceResult CheckStockIntoOpening(const MaintenanceInputs& in) {
    const QDateTime since = RequireDate(in.ClassType, u8("时间不能为空"), u8("起始日期"));
    const QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo},
                             {QStringLiteral("since"), since}};
    const ReplayPlan plan{QStringLiteral("IBL"),   QStringLiteral("SDC"), true, kNotConverted, StoreLines,
                          QStringLiteral(":since")};
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] { ApplyReplay(wq, wq, plan, params, true); });
    return {};
}

MaintenanceResult RecalculateCountDifferences(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    db::Connection& wq = core::MainDb();
    const QDateTime since(QDate(2004, 11, 19), QTime(0, 0));
    const QString store = core::G().Gs_StoreNo;
    db::RunInRetriedTransaction(wq, [&] {
        // The pairs are few (one count line each); the other database's stock is streamed past them.
        QSet<std::pair<int, int>> pairs;
        db::Query p =
            wq.exec(QStringLiteral("select book_id, lib_no from wq_libup_history where lib=lib_low and "
                                   "lib_no<>1 and sts_time>:since group by book_id, lib_no having "
                                   "count(*)=1 order by book_id"),
                    {{QStringLiteral("since"), since}});
        while (p.next())
            pairs.insert({p.value(0).toInt(), p.value(1).toInt()});
        p.finish();
        db::Query q = other.exec(
            QStringLiteral("select book_id, lib_no, lib from wq_libup where store_no=:store_no and lib<>0"),
            {{QStringLiteral("store_no"), store}});
        while (q.next()) {
            if (!pairs.contains({q.value(0).toInt(), q.value(1).toInt()}))
                continue;
            wq.execSql(
                QStringLiteral("update wq_libup_history set lib_low=lib-:lib_old where store_no=:store_no "
                               "and book_id=:book_id and lib_no=:lib_no and sts_time>:since"),
                {{QStringLiteral("lib_old"), q.value(2)},
                 {QStringLiteral("store_no"), store},
                 {QStringLiteral("book_id"), q.value(0)},
                 {QStringLiteral("lib_no"), q.value(1)},
                 {QStringLiteral("since"), since}});
        }
    });
    return {};
}

MaintenanceResult RecalculateCountDifferencesOld(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    db::Connection& wq = core::MainDb();
    const QString store = core::G().Gs_StoreNo;
    // Written for an SQL Server second database: the numbering column it adds is that
    // server's form, which Firebird refuses before anything changes.
    db::RunInRetriedTransaction(other, [&] {
        other.execSql(QStringLiteral("alter table wq_libup_history add rec_no int IDENTITY (1, 1) NOT NULL"));
        db::Query q =
            wq.exec(QStringLiteral(
                        "select book_id, lib from wq_libup where store_no=:store_no and lib_no=2 and lib<>0"),
                    {{QStringLiteral("store_no"), store}});
        while (q.next()) {
            const QVariantMap key{{QStringLiteral("store_no"), store},
                                  {QStringLiteral("book_id"), q.value(0)}};
            const QVariant first = other.scalar(
                QStringLiteral("select min(rec_no) from wq_libup_history where store_no=:store_no and "
                               "book_id=:book_id and lib_no=1"),
                key);
            QVariantMap values = key;
            values.insert(QStringLiteral("q"), q.value(1));
            if (first.isNull()) {
                values.insert(QStringLiteral("t"), QDateTime(QDate(2004, 4, 26), QTime(12, 0)));
                other.execSql(
                    QStringLiteral("insert into wq_libup_history (book_id, lib, lib_low, store_no, lib_no, "
                                   "sts, sts_time, trans_flag, lib_position) values (:book_id, 0, -:q, "
                                   ":store_no, 1, '0', :t, '0', '')"),
                    values);
            } else {
                values.insert(QStringLiteral("rec_no"), first);
                other.execSql(
                    QStringLiteral("update wq_libup_history set lib_low=lib_low-:q where rec_no=:rec_no"),
                    values);
            }
        }
    });
    return {};
}

MaintenanceResult RestoreStockFromCounts(const MaintenanceInputs& in) {
    QVariantMap params{{QStringLiteral("store_no"), core::G().Gs_StoreNo}};
    QString lines = QStringLiteral("h.store_no=u.store_no and h.book_id=u.book_id and h.lib_no=u.lib_no");
    if (!in.ClassType.trimmed().isEmpty()) {
        params.insert(QStringLiteral("since"), RequireTypedDate(in.ClassType, u8("起始日期")));
        lines += QStringLiteral(" and h.sts_time>:since");
    }
    QString warehouses;
    if (!in.QryStr2.trimmed().isEmpty()) {
        QStringList names;
        for (const QString& part : in.QryStr2.split(u',')) {
            const QString name = QStringLiteral("w%1").arg(names.size());
            params.insert(name, RequireTypedInt(part, u8("仓库列表中的仓库编号")));
            names << u':' + name;
        }
        warehouses = QStringLiteral(" and u.lib_no in (") + names.join(u',') + u')';
    }
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // An update only: a counted book without a stock row stays without one.
        wq.execSql(QStringLiteral(
                       "update wq_libup u set lib=(select coalesce(sum(h.lib),0)-coalesce(sum(h.lib_low),0) "
                       "from wq_libup_history h where ") +
                       lines + QStringLiteral(") where u.store_no=:store_no") + warehouses +
                       QStringLiteral(" and exists (select 1 from wq_libup_history h where ") + lines + u')',
                   params);
    });
    return {};
}

namespace {

// The opening quantity of each book card with one, per book id: the current store's cards when
// ids are per store, every card when they are shared.
QString OpeningQuantities(const QString& aggregate) {
    const bool perStore = core::G().MULTIBOOKIDTYPE.trimmed() == u"0";
    return QStringLiteral("select id, %1(fst_lib) from wq_bookinfo where fst_lib>0").arg(aggregate) +
           (perStore ? QStringLiteral(" and store_no=:store_no") : QString()) +
           QStringLiteral(" group by id");
}

} // namespace

MaintenanceResult SubtractOpeningStock(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    const QString store = core::G().Gs_StoreNo;
    db::RunInRetriedTransaction(wq, [&] {
        db::Query q =
            wq.exec(OpeningQuantities(QStringLiteral("sum")), {{QStringLiteral("store_no"), store}});
        while (q.next())
            core::UpdateLibOn(wq, store, q.value(0).toInt(), core::G().Gi_LibNo, q.value(1).toInt(),
                              QStringLiteral("-"), {});
    });
    return {};
}

MaintenanceResult ReplaceStockByOpening(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    const QString store = core::G().Gs_StoreNo;
    const QVariantMap params{{QStringLiteral("store_no"), store}};
    db::RunInRetriedTransaction(wq, [&] {
        wq.execSql(QStringLiteral("update wq_libup set lib=0 where store_no=:store_no and lib<>0"), params);
        db::Query q = wq.exec(OpeningQuantities(QStringLiteral("max")), params);
        while (q.next())
            core::UpdateLibOn(wq, store, q.value(0).toInt(), core::G().Gi_LibNo, q.value(1).toInt(),
                              QString(), {});
    });
    return {};
}

} // namespace admin
