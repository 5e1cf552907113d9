#include "exchange/StockExchange.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TimeBound.h"
#include "db/Transaction.h"
#include "exchange/Origin.h"
#include "exchange/RowCopy.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace exchange {

namespace {

const QString kLibKey = QStringLiteral("store_no=:store_no and book_id=:book_id and lib_no=:lib_no");

QVariantMap libKey(const QVariant& store, const QVariant& book, const QVariant& lib) {
    return {{QStringLiteral("store_no"), store},
            {QStringLiteral("book_id"), book},
            {QStringLiteral("lib_no"), lib}};
}

void uploadStock(const TransContext& ctx, const QString& store, const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    const bool publisherMode = !ctx.publisher.isEmpty();
    const QString table = publisherMode ? QStringLiteral("jx_libup") : QStringLiteral("wq_libup");

    QVariantMap params{{QStringLiteral("store"), store}, {QStringLiteral("mode"), mode}};
    QString from = QStringLiteral("from wq_libup a where a.store_no=:store and a.trans_flag=:mode");
    if (publisherMode) {
        from =
            QStringLiteral("from wq_libup a join wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id "
                           "where a.store_no=:store and a.trans_flag=:mode and b.publish=:publish");
        params.insert(QStringLiteral("publish"), ctx.publisher);
    }
    if (CountRows(src, from, params) == 0)
        return;
    const QString bound = MaxTimeText(src, QStringLiteral("a.sts_time"), from, params);
    if (bound.isEmpty())
        return;
    params.insert(QStringLiteral("bound"), bound);
    db::Query rows = src.exec(
        QStringLiteral("select a.book_id,a.lib,a.lib_low,a.lib_position,a.store_no,a.lib_no,a.sts,") +
            db::TimeTextSql(src, QStringLiteral("a.sts_time")) + QStringLiteral(" time_str ") + from +
            QStringLiteral(" and a.sts_time<=") + db::TimeParamSql(src, QStringLiteral("bound")) +
            QStringLiteral(" order by a.sts_time"),
        params);

    const QString descTime = db::TimeParamSql(desc, QStringLiteral("sts_time"));
    const QString update =
        QStringLiteral("update ") + table + QStringLiteral(" set lib=:lib,sts_time=") + descTime +
        QStringLiteral(",trans_time=:trans_time,lib_position=:lib_position,trans_flag=:flag where ") +
        kLibKey;
    const QString insert =
        QStringLiteral("insert into ") + table +
        QStringLiteral("(book_id,lib,lib_low,lib_position,store_no,lib_no,sts,trans_flag,sts_time,"
                       "trans_time) values(:book_id,:lib,:lib_low,:lib_position,:store_no,:lib_no,"
                       ":sts,:flag,") +
        descTime + QStringLiteral(",:trans_time)");
    const QString flag = mode == u"2" ? QStringLiteral("2") : QStringLiteral("0");

    // The flags are set on this side's own table: in publisher mode too, wq_libup.
    CopyBatches batches(ctx, &src, QStringLiteral("wq_libup"), kLibKey, mode);
    int count = 0;
    while (rows.next()) {
        const QString time = rows.value(7).toString().trimmed();
        QVariantMap v = libKey(rows.value(4).toString().trimmed(), rows.value(0), rows.value(5));
        v.insert(QStringLiteral("lib"), rows.value(1));
        v.insert(QStringLiteral("lib_position"), rows.value(3));
        v.insert(QStringLiteral("sts_time"), db::TimeTextFor(desc, time));
        v.insert(QStringLiteral("trans_time"), QDateTime::currentDateTime());
        v.insert(QStringLiteral("flag"), flag);
        v.insert(QStringLiteral("lib_low"), rows.value(2).isNull() ? QVariant(0) : rows.value(2));
        v.insert(QStringLiteral("sts"), rows.value(6));
        batches.beforeWrite();
        if (mode == u"2") {
            if (desc.execSql(update, v) == 0)
                desc.execSql(insert, v);
        } else {
            try {
                desc.execSql(insert, v);
            } catch (const db::DbError& e) {
                // Sent before by a run that stopped ahead of its flags.
                if (!e.isKeyViolation())
                    throw;
                desc.execSql(update, v);
            }
        }
        batches.written(libKey(v.value(QStringLiteral("store_no")), v.value(QStringLiteral("book_id")),
                               v.value(QStringLiteral("lib_no"))),
                        time);
        ++count;
    }
    batches.flush();
    if (publisherMode) {
        // The publisher takes only its own titles; the store's other changed rows up to the bound
        // count as sent all the same, as they always have.
        src.execSql(
            QStringLiteral(
                "update wq_libup a set trans_flag='1' where a.store_no=:store and a.trans_flag=:mode "
                "and a.sts_time<=") +
                db::TimeParamSql(src, QStringLiteral("bound")) +
                QStringLiteral(" and not exists(select 1 from wq_bookinfo b where b.store_no=a.store_no "
                               "and b.id=a.book_id and b.publish=:publish)"),
            params);
    }
    Summary(ctx, mode == u"2" ? QStringLiteral("库存表修改") : QStringLiteral("库存表新增"), count);
}

// Where a copy warehouse's download reads from: see StockDownloadStart.
QString copyStart(const TransContext& ctx, const QString& store, int sourceLib, const QVariant& target) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& local = *ctx.sides.local;
    // The mark is in the other site's clock, from the copies alone: each keeps the time it came
    // with in trans_time as well. A copy changed here since (a sale from the warehouse, a
    // stock-taking naming it) has this store's own time in sts_time; it moves no mark, and the
    // mark goes back to the time it came with, so the other site's figure comes down over it
    // again. A copy that never kept that time is taken again from the start. A changed copy whose
    // row the other site no longer holds (its title deleted or merged there) would hold the mark
    // back for good: nothing ever comes over it.
    QString mark;
    {
        db::Query q = local.exec(
            QStringLiteral("select ") + db::TimeTextSql(local, QStringLiteral("max(trans_time)")) +
                QStringLiteral(",count(*)-count(trans_time) from wq_libup where store_no=:own and lib_no=:lib"
                               " and trans_flag='3'"),
            {{QStringLiteral("own"), ctx.ownStore}, {QStringLiteral("lib"), target}});
        if (q.next() && q.value(1).toInt() == 0) {
            mark = q.value(0).toString().trimmed();
            q.finish();
            struct Changed {
                int book;
                QString came;
            };
            std::vector<Changed> changed;
            db::Query rows = local.exec(
                QStringLiteral("select book_id,") + db::TimeTextSql(local, QStringLiteral("trans_time")) +
                    QStringLiteral(
                        " from wq_libup where store_no=:own and lib_no=:lib and trans_flag='3' and "
                        "(sts_time is null or sts_time<>trans_time) order by trans_time"),
                {{QStringLiteral("own"), ctx.ownStore}, {QStringLiteral("lib"), target}});
            while (rows.next())
                changed.push_back({rows.value(0).toInt(), rows.value(1).toString().trimmed()});
            rows.finish();
            // The oldest of them the other site still holds, asked in chunks of the oldest first.
            constexpr std::size_t chunk = 200;
            for (std::size_t from = 0; from < changed.size(); from += chunk) {
                const std::size_t to = std::min(changed.size(), from + chunk);
                QVariantMap params{{QStringLiteral("store"), store}, {QStringLiteral("lib"), sourceLib}};
                QStringList names;
                for (std::size_t i = from; i < to; ++i) {
                    names << QStringLiteral(":b%1").arg(i);
                    params.insert(QStringLiteral("b%1").arg(i), changed[i].book);
                }
                QSet<int> held;
                db::Query there = src.exec(
                    QStringLiteral("select book_id from wq_libup where store_no=:store and lib_no=:lib and "
                                   "book_id in (") +
                        names.join(u',') + u')',
                    params);
                while (there.next())
                    held.insert(there.value(0).toInt());
                const auto end = changed.begin() + std::ptrdiff_t(to);
                const auto first = std::find_if(changed.begin() + std::ptrdiff_t(from), end,
                                                [&held](const Changed& c) { return held.contains(c.book); });
                if (first != end) {
                    mark = first->came;
                    break;
                }
            }
        }
    }
    return mark;
}

// The head's figures of the numbers kept here as this store's own, cleared in its warehouse here:
// the head's of a number it holds no title of any more (a copy the head deleted or merged goes here
// with its rows; one kept here stays), and the head's of its other book of a number it still holds.
// Either is the figure that last came into the head's warehouse while the number was its copy, which
// nothing from the head comes over again: shown as held, it would count stock this store's book does
// not have. Only the rows that hold the head's figure ("3") of this warehouse go to 0; this store's
// own warehouses and figures stay. A kept number whose card agrees with the head's again is the
// head's copy again, and takes the head's current figures instead.
void clearStockOfKeptTitles(const TransContext& ctx, const QString& store, const QVariant& target) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    const QVariantMap here{{QStringLiteral("own"), ctx.ownStore},
                           {QStringLiteral("lib"), target},
                           {QStringLiteral("kept"), QStringLiteral("KEPTBOOK") + store + u'-'},
                           {QStringLiteral("forgood"), QStringLiteral("OWNBOOK") + store + u'-'}};
    std::vector<int> kept;
    {
        db::Query q = desc.exec(
            QStringLiteral(
                "select l.book_id from wq_maxid m join wq_libup l on l.store_no=:own and "
                "l.book_id=m.max_id and l.lib_no=:lib where (m.ctype starting with :kept or m.ctype "
                "starting with :forgood) and "
                "l.trans_flag='3' and l.lib<>0"),
            here);
        while (q.next())
            kept.push_back(q.value(0).toInt());
    }
    if (kept.empty())
        return;
    // The cards of those numbers at both sites, in one statement per chunk each.
    const auto titles = [&kept](db::Connection& c, const QString& owner) {
        QHash<int, TitleCard> out;
        ForEachIdChunk(kept, [&](const std::vector<int>& ids) {
            QVariantMap params{{QStringLiteral("store"), owner}};
            db::Query q = c.exec(QStringLiteral("select id,") + TitleCardColumns() +
                                     QStringLiteral(" from wq_bookinfo where store_no=:store and id in (") +
                                     IdParams(ids, params) + u')',
                                 params);
            while (q.next())
                out.insert(q.value(0).toInt(), TitleCardAt(q, 1));
        });
        return out;
    };
    const QHash<int, TitleCard> there = titles(src, store);
    const QHash<int, TitleCard> mine = titles(desc, ctx.ownStore);
    Origins origins = TitleOrigins(ctx, store);
    std::vector<int> cleared, agreeing;
    for (int id : kept) {
        const auto h = there.constFind(id), m = mine.constFind(id);
        const HeadRow beside =
            h != there.constEnd() && m != mine.constEnd() ? TitleBeside(*m, *h) : HeadRow::None;
        const Origins::Decision d = origins.decide(id, beside);
        if (d.fresh && d.origin == Origin::Copy)
            agreeing.push_back(id);
        else
            cleared.push_back(id);
    }
    db::Transaction tx(desc);
    origins.deferTurns();
    for (int id : agreeing)
        origins.record(id, Origin::Copy);
    origins.takeTurned();
    ForEachIdChunk(cleared, [&](const std::vector<int>& ids) {
        QVariantMap params{{QStringLiteral("own"), ctx.ownStore}, {QStringLiteral("lib"), target}};
        desc.execSql(QStringLiteral("update wq_libup set lib=0 where store_no=:own and lib_no=:lib and "
                                    "trans_flag='3' and book_id in (") +
                         IdParams(ids, params) + u')',
                     params);
    });
    tx.commit();
}

void downloadStock(const TransContext& ctx, const QString& argument) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    db::Connection& local = *ctx.sides.local;
    const QVariant target = local.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                         {{QStringLiteral("ctype"), QStringLiteral("LIBUP") + argument}});
    if (target.isNull())
        return;
    const qsizetype dash = argument.indexOf(u'-');
    if (dash < 0)
        return;
    const QString store = argument.left(dash);
    bool ok = false;
    const int sourceLib = argument.mid(dash + 1, 10).trimmed().toInt(&ok);
    if (!ok)
        return;

    clearStockOfKeptTitles(ctx, store, target);
    QString mark = copyStart(ctx, store, sourceLib, target);
    // From a little before the mark, that instant included: a row stamped before it but committed
    // after the last read would otherwise never come. Rows already here with their time are
    // skipped below.
    mark = mark.isEmpty() ? db::EarliestTimeText() : ShiftTimeText(mark, -300);

    // With the head's title of each row's book: where this store holds a title of that number no
    // pass has decided yet, it tells whose that title is.
    db::Query rows =
        src.exec(QStringLiteral("select l.book_id,l.lib,l.lib_position,") +
                     db::TimeTextSql(src, QStringLiteral("l.sts_time")) + QStringLiteral(" time_str,b.id,") +
                     TitleCardColumns(QStringLiteral("b.")) +
                     QStringLiteral(" from wq_libup l left join wq_bookinfo b on "
                                    "b.store_no=l.store_no and b.id=l.book_id where l.store_no=:store and "
                                    "l.lib_no=:lib and l.sts_time>=") +
                     db::TimeParamSql(src, QStringLiteral("mark")) + QStringLiteral(" order by l.sts_time"),
                 {{QStringLiteral("store"), store},
                  {QStringLiteral("lib"), sourceLib},
                  {QStringLiteral("mark"), db::TimeTextFor(src, mark)}});

    const QString time = db::TimeParamSql(desc, QStringLiteral("sts_time"));
    // Here the row holds the other site's figure: marked as its copy ("3"), it is never sent back.
    const QString update =
        QStringLiteral(
            "update wq_libup set sts='0',trans_flag='3',lib=:lib,lib_position=:lib_position,sts_time=") +
        time + QStringLiteral(",trans_time=") + time + QStringLiteral(" where ") + kLibKey +
        QStringLiteral(" and (sts_time is null or sts_time<>") + time +
        QStringLiteral(" or trans_time is null or trans_time<>") + time + QStringLiteral(")");
    const QString insert =
        QStringLiteral("insert into wq_libup(book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                       "sts_time,trans_time,trans_flag) values(:book_id,:lib,0,:lib_position,:store_no,"
                       ":lib_no,'0',") +
        time + QStringLiteral(",") + time + QStringLiteral(",'3')");
    const QString titlesHere = QStringLiteral("select id,") + TitleCardColumns() +
                               QStringLiteral(" from wq_bookinfo where store_no=:own and id in (");

    // This store's own books of the other store's numbers take none of its stock of its own book.
    Origins origins = TitleOrigins(ctx, store);
    CopyBatches batches(ctx, nullptr, {}, {}, {});
    struct Row {
        QVariantMap v;
        int book;
        std::optional<TitleCard> there;
    };
    std::vector<Row> chunk;
    int count = 0;
    // A chunk of rows at a time: this store's titles of their books in one statement, their records
    // in another.
    const auto writeChunk = [&] {
        std::vector<int> books;
        for (const Row& r : chunk)
            books.push_back(r.book);
        QHash<int, TitleCard> here;
        ForEachIdChunk(books, [&](const std::vector<int>& ids) {
            QVariantMap params{{QStringLiteral("own"), ctx.ownStore}};
            db::Query q = desc.exec(titlesHere + IdParams(ids, params) + u')', params);
            while (q.next())
                here.insert(q.value(0).toInt(), TitleCardAt(q, 1));
        });
        std::vector<int> decided;
        for (int book : books)
            if (here.contains(book))
                decided.push_back(book);
        origins.load(decided);
        for (Row& r : chunk) {
            const auto it = here.constFind(r.book);
            if (it == here.constEnd()) {
                if (ctx.downOrderBook == u"1")
                    continue;
            } else {
                batches.beforeWrite();
                const HeadRow beside = r.there ? TitleBeside(*it, *r.there) : HeadRow::None;
                const Origin origin = origins.of(r.book, beside);
                if (origin != Origin::Copy) {
                    if (origins.firstMention(r.book) && ctx.report)
                        ctx.report(
                            QStringLiteral("注意: 书目编号") + QString::number(r.book) +
                            QStringLiteral("本店是另一书目，对方的库存未下取") +
                            (r.there ? TitleDifference(*it, *r.there, origin == Origin::Own) : QString()));
                    continue;
                }
            }
            batches.beforeWrite();
            if (desc.execSql(update, r.v) == 0) {
                try {
                    desc.execSql(insert, r.v);
                } catch (const db::DbError& e) {
                    // The row is here with this very time: taken by an earlier call already.
                    if (!e.isKeyViolation())
                        throw;
                    continue;
                }
            }
            batches.written({}, {});
            ++count;
        }
        chunk.clear();
    };
    while (rows.next()) {
        QVariantMap v = libKey(ctx.ownStore, rows.value(0), target);
        v.insert(QStringLiteral("lib"), rows.value(1));
        v.insert(QStringLiteral("lib_position"), rows.value(2));
        v.insert(QStringLiteral("sts_time"), db::TimeTextFor(desc, rows.value(3).toString()));
        chunk.push_back({v, rows.value(0).toInt(),
                         rows.value(4).isNull() ? std::nullopt : std::optional(TitleCardAt(rows, 5))});
        if (int(chunk.size()) >= std::max(1, ctx.rowsPerCommit))
            writeChunk();
    }
    writeChunk();
    batches.flush();
    Summary(ctx, QStringLiteral("库存表下取"), count);
}

} // namespace

QString StockDownloadStart(const TransContext& ctx, const QString& argument) {
    const QVariant target =
        ctx.sides.local->scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"),
                                {{QStringLiteral("c"), QStringLiteral("LIBUP") + argument}});
    const qsizetype dash = argument.indexOf(u'-');
    if (target.isNull() || dash < 0)
        return {};
    return copyStart(ctx, argument.left(dash), argument.mid(dash + 1, 10).trimmed().toInt(), target);
}

void TakeHeadStock(const TransContext& ctx, const QString& store, const std::vector<int>& books) {
    db::Connection& head = *ctx.sides.remote;
    db::Connection& local = *ctx.sides.local;
    const QString prefix = QStringLiteral("LIBUP") + store + u'-';
    struct Warehouse {
        int there;
        QVariant here;
    };
    std::vector<Warehouse> warehouses;
    {
        db::Query q =
            local.exec(QStringLiteral("select ctype,max_id from wq_maxid where ctype starting with :p"),
                       {{QStringLiteral("p"), prefix}});
        while (q.next()) {
            bool ok = false;
            const int lib = q.value(0).toString().mid(prefix.size(), 10).trimmed().toInt(&ok);
            if (ok && !q.value(1).isNull())
                warehouses.push_back({lib, q.value(1)});
        }
    }
    const QString time = db::TimeParamSql(local, QStringLiteral("sts_time"));
    const QString update =
        QStringLiteral(
            "update wq_libup set sts='0',trans_flag='3',lib=:lib,lib_position=:lib_position,sts_time=") +
        time + QStringLiteral(",trans_time=") + time + QStringLiteral(" where ") + kLibKey;
    const QString insert =
        QStringLiteral("insert into wq_libup(book_id,lib,lib_low,lib_position,store_no,lib_no,sts,"
                       "sts_time,trans_time,trans_flag) values(:book_id,:lib,0,:lib_position,:store_no,"
                       ":lib_no,'0',") +
        time + QStringLiteral(",") + time + QStringLiteral(",'3')");
    for (const Warehouse& w : warehouses) {
        // The newest time the head's figures here came with: the download reads on from about there,
        // so a figure of the head's older than that never comes again, and one newer comes with it.
        QString newest;
        {
            db::Query q = local.exec(
                QStringLiteral("select ") + db::TimeTextSql(local, QStringLiteral("max(trans_time)")) +
                    QStringLiteral(",count(*)-count(trans_time) from wq_libup where store_no=:own and "
                                   "lib_no=:lib and trans_flag='3'"),
                {{QStringLiteral("own"), ctx.ownStore}, {QStringLiteral("lib"), w.here}});
            if (q.next() && q.value(1).toInt() == 0)
                newest = q.value(0).toString().trimmed();
        }
        ForEachIdChunk(books, [&](const std::vector<int>& ids) {
            QVariantMap params{{QStringLiteral("store"), store}, {QStringLiteral("lib"), w.there}};
            QHash<int, QVariantMap> held;
            db::Query q = head.exec(
                QStringLiteral("select book_id,lib,lib_position,") +
                    db::TimeTextSql(head, QStringLiteral("sts_time")) +
                    QStringLiteral(" from wq_libup where store_no=:store and lib_no=:lib and book_id in (") +
                    IdParams(ids, params) + u')',
                params);
            while (q.next()) {
                QVariantMap v = libKey(ctx.ownStore, q.value(0), w.here);
                v.insert(QStringLiteral("lib"), q.value(1));
                v.insert(QStringLiteral("lib_position"), q.value(2));
                v.insert(QStringLiteral("sts_time"), db::TimeTextFor(local, q.value(3).toString().trimmed()));
                held.insert(q.value(0).toInt(), v);
            }
            q.finish();
            for (int book : ids) {
                const auto it = held.constFind(book);
                if (it == held.constEnd()) {
                    local.execSql(QStringLiteral("update wq_libup set lib=0 where ") + kLibKey +
                                      QStringLiteral(" and trans_flag='3'"),
                                  libKey(ctx.ownStore, book, w.here));
                } else if (!newest.isEmpty() && it->value(QStringLiteral("sts_time")).toString() <= newest) {
                    if (local.execSql(update, *it) == 0)
                        local.execSql(insert, *it);
                }
            }
        });
    }
}

QString ShiftTimeText(const QString& text, int seconds) {
    const QString t = QString(text).replace(u'/', u'-').trimmed();
    const QDateTime whole = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!whole.isValid())
        return t;
    return whole.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + t.mid(19);
}

void TransStock(const TransContext& ctx, const QString& store, const QString& mode) {
    if (mode == u"3")
        downloadStock(ctx, store);
    else
        uploadStock(ctx, store, mode);
}

void TransBookChangeList(const TransContext& ctx) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    const QString from = QStringLiteral("from jx_uptbooklist where trans_flag='0'");
    if (CountRows(src, from, {}) == 0)
        return;
    const QString bound = MaxTimeText(src, QStringLiteral("sts_time"), from, {});
    if (bound.isEmpty())
        return;
    db::Query rows =
        src.exec(QStringLiteral("select store_no,book_id,trans_flag,ctype,") +
                     db::TimeTextSql(src, QStringLiteral("sts_time")) + QStringLiteral(" time_str ") + from +
                     QStringLiteral(" and sts_time<=") + db::TimeParamSql(src, QStringLiteral("bound")) +
                     QStringLiteral(" order by book_id"),
                 {{QStringLiteral("bound"), bound}});
    const QString insert =
        QStringLiteral("insert into jx_uptbooklist(store_no,book_id,trans_flag,ctype,sts_time) "
                       "values(:store_no,:book_id,:trans_flag,:ctype,") +
        db::TimeParamSql(desc, QStringLiteral("sts_time")) + QStringLiteral(")");
    // The queue has no key: a row is the whole of it, its time included.
    const QString key =
        QStringLiteral("store_no=:store_no and book_id=:book_id and ctype=:ctype and sts_time=") +
        db::TimeParamSql(src, QStringLiteral("row_time"));
    CopyBatches batches(ctx, &src, QStringLiteral("jx_uptbooklist"), key, QStringLiteral("0"));
    int count = 0;
    while (rows.next()) {
        const QString time = rows.value(4).toString().trimmed();
        const QVariantMap v{{QStringLiteral("store_no"), rows.value(0)},
                            {QStringLiteral("book_id"), rows.value(1)},
                            {QStringLiteral("trans_flag"), rows.value(2)},
                            {QStringLiteral("ctype"), rows.value(3)},
                            {QStringLiteral("sts_time"), db::TimeTextFor(desc, time)}};
        batches.beforeWrite();
        desc.execSql(insert, v);
        batches.written({{QStringLiteral("store_no"), rows.value(0)},
                         {QStringLiteral("book_id"), rows.value(1)},
                         {QStringLiteral("ctype"), rows.value(3)},
                         {QStringLiteral("row_time"), db::TimeTextFor(src, time)}},
                        time);
        ++count;
    }
    batches.flush();
    // The book id counter goes along, never backwards.
    const QVariant bookMax = src.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                        {{QStringLiteral("ctype"), QStringLiteral("BOOKINFO")}});
    if (!bookMax.isNull())
        desc.execSql(
            QStringLiteral("update wq_maxid set max_id=:max_id where ctype='BOOKINFO' and max_id<:max_id"),
            {{QStringLiteral("max_id"), bookMax.toInt()}});
    Summary(ctx, QStringLiteral("书目修改标志表新增"), count);
}

void TransSaleTotals(const TransContext& ctx, const QString& store, const QString& flag) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    QVariantMap params{{QStringLiteral("store"), store},
                       {QStringLiteral("publish"), ctx.publisher},
                       {QStringLiteral("flag"), flag}};
    const QString from = QStringLiteral(
        "from wq_sellmemo where store_no=:store and ctype='S' and publish=:publish and trans_flag=:flag");
    if (CountRows(src, from, params) == 0)
        return;
    const QString bound = MaxTimeText(src, QStringLiteral("sts_time"), from, params);
    if (bound.isEmpty())
        return;
    params.insert(QStringLiteral("bound"), bound);
    db::Query rows =
        src.exec(QStringLiteral("select book_id,book_num,store_no,order_no,seq_no,") +
                     db::TimeTextSql(src, QStringLiteral("sts_time")) + QStringLiteral(" time_str ") + from +
                     QStringLiteral(" and sts_time<=") + db::TimeParamSql(src, QStringLiteral("bound")) +
                     QStringLiteral(" order by sts_time,order_no,seq_no"),
                 params);
    const QString lineKey = QStringLiteral("store_no=:store_no and order_no=:order_no and seq_no=:seq_no");
    const QString columns = QStringLiteral("book_id,book_num,order_date,store_no,order_no,seq_no");
    const QString values =
        QStringLiteral("cast(:book_id as integer),cast(:book_num as integer),") +
        db::TimeParamSql(desc, QStringLiteral("sts_time")) +
        QStringLiteral(
            ",cast(:store_no as char(5)),cast(:order_no as varchar(20)),cast(:seq_no as smallint)");
    CopyBatches batches(ctx, &src, QStringLiteral("wq_sellmemo"), lineKey, flag);
    int count = 0;
    while (rows.next()) {
        const QString time = rows.value(5).toString().trimmed();
        QVariantMap key{{QStringLiteral("store_no"), rows.value(2).toString().trimmed()},
                        {QStringLiteral("order_no"), rows.value(3)},
                        {QStringLiteral("seq_no"), rows.value(4)}};
        QVariantMap v = key;
        v.insert(QStringLiteral("book_id"), rows.value(0));
        v.insert(QStringLiteral("book_num"), rows.value(1));
        v.insert(QStringLiteral("sts_time"), db::TimeTextFor(desc, time));
        batches.beforeWrite();
        // A line sent before a stop is there already: it is not counted twice.
        if (InsertIfMissing(desc, QStringLiteral("jx_totdata"), columns, values, lineKey, v))
            ++count;
        batches.written(key, time);
    }
    batches.flush();
    Summary(ctx, QStringLiteral("销售明细新增"), count);
}

} // namespace exchange
