/*
 * Carries partner, memo and prepayment rows between this store's database and the other site's, in
 * either direction. Uploads pick rows by trans_flag, new partners come down by a stored id mark,
 * and changes and deletions follow the other site's queue. Each row is turned into named values,
 * written at the receiving side and then handed to CopyBatches, which has to be flushed before the
 * summary is told. Downloads also ask Origins whether a number already taken here is the head's
 * copy or this store's own partner, and leave the row alone in the latter case. A database error
 * while a row is written ends the run through TransAbort.
 */
#include "exchange/ClientExchange.h"

#include "core/SqlText.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TimeBound.h"
#include "exchange/Origin.h"
#include "exchange/RowCopy.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace exchange {

namespace {

// One list serves the select, the insert, the update and the reading back, so a column added here
// has to exist in both databases. Its order matters too: rows are read by position, and
// uploadClients looks up the place of sts_time in it.
const QStringList& clientColumns() {
    static const QStringList columns = {
        "id",         "name",       "name_jp",   "cclass",       "province",   "city",       "phone",
        "fax",        "postcode",   "address",   "contact",      "email",      "web",        "remark",
        "money",      "bank",       "bank_name", "bank_no",      "tax_no",     "salesman",   "busiman",
        "department", "station",    "member_no", "member_class", "dg_no",      "zz_money",   "ff_man",
        "blurb",      "seekmark",   "sub_lib",   "sub_money",    "sts",        "build_date", "in_date",
        "sts_time",   "trans_time", "ctype",     "trans_flag",   "ibdiscount", "parent_id",  "tot_money",
        "store_no"};
    return columns;
}

// Turns the current row into values named by column, prepared for the receiving connection desc.
// first is the position where the partner's columns begin: 0 in a plain select, 3 in
// downloadClientChanges, whose select puts three queue columns before them.
QVariantMap clientValues(const db::Query& q, const db::Connection& desc, int first = 0) {
    QVariantMap v = ColumnValues(q, desc, clientColumns(), first);
    for (const char* col : {"address", "remark"})
        v[col] = core::StripQuotes(v.value(col).toString());
    // Store and kind are compared as whole strings further on, so padding has to go: "C " would
    // not equal "C", and the partner would be treated as another kind.
    v["store_no"] = v.value("store_no").toString().trimmed();
    v["ctype"] = v.value("ctype").toString().trimmed();
    // The transfer time is this machine's clock at the moment of copying; the value read from the
    // source is dropped.
    v["trans_time"] = QDateTime::currentDateTime();
    return v;
}

// A change of the head's partner written here: never over a partner of this store's not sent yet.
QString partnerUpdateSql(const db::Connection& local) {
    // id and store_no stay out of the set list because they are the key. The store is bound apart
    // as key_store, since the card may carry the head's store_no while the row here stands under
    // this store's. A customer here with trans_flag '0' matches nothing, so the statement then
    // changes no row and raises no error.
    return ColumnUpdateSql(
        local, QStringLiteral("wq_client"), clientColumns(), {"id", "store_no"},
        QStringLiteral("store_no=:key_store and id=:id and (ctype='M' or trans_flag<>'0')"));
}

// The partner kinds a branch takes, as a condition on alias.ctype ("" when all).
QString kindCondition(const QString& downClientType, const QString& alias) {
    // The alias is passed with its dot, as in "c.", and the text starts with " and ", so it can
    // only follow an existing condition. Option "0" leaves out kinds other than customers and
    // members, such as suppliers.
    if (downClientType == u"0")
        return QStringLiteral(" and %1ctype in ('C','M')").arg(alias);
    if (downClientType == u"1")
        return QStringLiteral(" and %1ctype='C'").arg(alias);
    if (downClientType == u"2")
        return QStringLiteral(" and %1ctype='M'").arg(alias);
    return {};
}

// Tells the line if a report is set, then ends the run with the database's own text. It never
// returns, so the catch blocks calling it need no return of their own.
[[noreturn]] void fail(const TransContext& ctx, const QString& line, const std::exception& e) {
    if (ctx.report)
        ctx.report(line);
    throw TransAbort(QString::fromStdString(e.what()));
}

void failClient(const TransContext& ctx, const ClientOptions& options, const std::exception& e) {
    fail(ctx,
         (options.download ? QStringLiteral("下取") : QStringLiteral("上传")) +
             QStringLiteral("传送客户/供应商/会员资料有错,注意重传!"),
         e);
}

// A number alone does not name a partner: two stores may each have a partner 57, so the store is
// part of the key.
const QString kClientKey = QStringLiteral("store_no=:store_no and id=:id");

// Sends this store's waiting partners in id order. The top id is taken first, the rows up to it
// are then read and written one by one, and the batches flag them at the source.
void uploadClients(const TransContext& ctx, const ClientOptions& options, const QString& store,
                   const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    QVariantMap params{{"store", store}, {"mode", mode}};
    QString from = QStringLiteral("from wq_client c where c.store_no=:store and c.trans_flag=:mode");
    // Only customers go up in this setting, and number 1 is held back as well.
    if (options.useThirdPlatform == u"1")
        from += QStringLiteral(" and c.ctype='C' and c.id<>1");
    // With no row waiting, min and max below would be null, so the run leaves before asking for
    // them.
    if (CountRows(src, from, params) == 0)
        return;
    db::Query range = src.exec(QStringLiteral("select min(c.id),max(c.id) ") + from, params);
    range.next();
    const int minId = range.value(0).toInt();
    const int maxId = range.value(1).toInt();
    range.finish();
    // 传送校验: new partners a stopped run delivered before it could flag them are only flagged.
    // Found by their own key: the head's own partners of lower numbers say nothing of these.
    QSet<int> delivered;
    // Only new partners need this look, since repeating a change merely writes the same card
    // again. With waiting ids from 120 to 180, the set holds those numbers in that span which the
    // receiving side already has for this store.
    if (options.checkTrans && mode == u"0") {
        db::Query there = desc.exec(
            QStringLiteral("select id from wq_client where store_no=:store and id>=:lo and id<=:hi"),
            {{"store", store}, {"lo", minId}, {"hi", maxId}});
        while (there.next())
            delivered.insert(there.value(0).toInt());
    }
    // Fixes the upper end of the run: a partner added with a higher number while the upload is
    // going waits for the next one.
    params.insert("max_id", maxId);
    db::Query rows =
        src.exec(QStringLiteral("select ") + ColumnSelect(src, QStringLiteral("c."), clientColumns()) +
                     QStringLiteral(" ") + from + QStringLiteral(" and c.id<=:max_id order by c.id"),
                 params);
    const QString insert = ColumnInsertSql(desc, QStringLiteral("wq_client"), clientColumns());
    const QString update =
        ColumnUpdateSql(desc, QStringLiteral("wq_client"), clientColumns(), {"id", "store_no"},
                        QStringLiteral("store_no=:store_no and id=:id"));
    // The source connection, table and key go along because the sent rows are flagged there.
    // downloadNewClients passes none of these, as its progress is kept in a mark instead.
    CopyBatches batches(ctx, &src, QStringLiteral("wq_client"), kClientKey, mode);
    const int timeColumn = int(clientColumns().indexOf("sts_time"));
    int count = 0;
    while (rows.next()) {
        QVariantMap v = clientValues(rows, desc);
        // Taken from the source row and not from v, whose values are prepared for the receiving
        // database.
        const QString sentTime = rows.value(timeColumn).toString().trimmed();
        batches.beforeWrite();
        // Handing over the key without writing the partner is what gets it flagged; it is left out
        // of the count.
        if (delivered.contains(v.value("id").toInt())) {
            batches.written({{"store_no", v.value("store_no")}, {"id", v.value("id")}}, sentTime);
            continue;
        }
        try {
            if (mode == u"0") {
                // The row arrives marked as new. If its key is already there, the update takes
                // over, so a partner sent twice does not stop the run.
                v["trans_flag"] = QStringLiteral("0");
                InsertOrUpdateSent(desc, insert, update, v);
            } else {
                // A member, or a partner of this store, arrives as '1'. A customer of another
                // store arrives as '2', the flag by which uploadClients selects changed rows, so
                // the receiving site can send it on in its turn.
                const bool ownOrMember =
                    v.value("ctype").toString() == u"M" || v.value("store_no").toString() == ctx.ownStore;
                v["trans_flag"] = ownOrMember ? QStringLiteral("1") : QStringLiteral("2");
                desc.execSql(update, v);
            }
        } catch (const db::DbError& e) {
            failClient(ctx, options, e);
        }
        batches.written({{"store_no", v.value("store_no")}, {"id", v.value("id")}}, sentTime);
        ++count;
    }
    // The last batch is usually not full; without this its rows would be left unfinished.
    batches.flush();
    Summary(ctx,
            mode == u"0" ? QStringLiteral("客户/供应商/会员表上传新增")
                         : QStringLiteral("客户/供应商/会员表修改"),
            count);
}

// Reads a counter from this store's database whatever the direction of the run. The result is null
// when there is no such counter, which callers test before using it as a number.
QVariant localMark(const TransContext& ctx, const QString& name) {
    return ctx.sides.local->scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                   {{"ctype", name}});
}

// What tells a partner from another of its number: name, telephone, address and kind.
QStringList partnerFacts(const db::Query& q) {
    // The order has to match the select lists called hereRow and the overload below, because the
    // two lists are compared place by place and the name is taken from place 0.
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}
QStringList partnerFacts(const QVariantMap& v) {
    return {v.value("name").toString(), v.value("phone").toString(), v.value("address").toString(),
            v.value("ctype").toString()};
}

// The clash of a partner kept here with the other store's of its number, as the report names it,
// with what differs (PartnerDifference).
void reportKept(const TransContext& ctx, const QVariant& id, const QString& here, const QString& came,
                const QString& difference) {
    if (ctx.report)
        ctx.report(QStringLiteral("注意: 客户/供应商/会员编号") + id.toString() +
                   QStringLiteral("本店已有“") + here + QStringLiteral("”，总店的“") + came +
                   QStringLiteral("”未下取") + difference);
}

// Fetches the partners with ids above the stored mark and moves the mark along with them. With
// mark 100 and highest id 140, ids 101 to 140 are read, and the next run starts at 141.
void downloadNewClients(const TransContext& ctx, const ClientOptions& options, const QString& store) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& local = *ctx.sides.desc;
    const QString markName = QStringLiteral("CLIENT") + store;
    const QVariant mark = localMark(ctx, markName);
    // Without a mark there is no starting point, so nothing is fetched and no mark is created.
    if (mark.isNull())
        return;
    const QString kinds = kindCondition(options.downClientType, QStringLiteral("c."));
    QVariant to =
        src.scalar(QStringLiteral("select max(c.id) from wq_client c where c.store_no=:store") + kinds,
                   {{"store", store}});
    // For this store's own partners a stored CLIENTMAX mark, when there is one, replaces the
    // highest id found at the source as the upper end.
    if (store == ctx.ownStore) {
        const QVariant max = localMark(ctx, QStringLiteral("CLIENTMAX") + store);
        if (!max.isNull())
            to = max;
    }
    if (to.isNull())
        return;
    // The order by id is essential: the mark stores the last id read, so if 130 came before 120
    // and the run stopped between them, 120 would never be fetched.
    db::Query rows =
        src.exec(QStringLiteral("select ") + ColumnSelect(src, QStringLiteral("c."), clientColumns()) +
                     QStringLiteral(" from wq_client c where c.store_no=:store and c.id>:f and c.id<=:t") +
                     kinds + QStringLiteral(" order by c.id"),
                 {{"store", store}, {"f", mark.toInt()}, {"t", to.toInt()}});
    const QString insert = ColumnInsertSql(local, QStringLiteral("wq_client"), clientColumns());
    const QString hereRow =
        QStringLiteral("select name,phone,address,ctype from wq_client where ") + kClientKey;
    const QString memberHere =
        QStringLiteral("select count(*) from wq_client where ctype='M' and member_no=:member_no");
    Origins origins = PartnerOrigins(ctx, store);
    CopyBatches batches(ctx, nullptr, {}, {}, {});
    // lastRead follows the row in hand, lastCommitted the mark as last stored. The gap between
    // them is what the open batch has covered so far.
    int lastRead = mark.toInt();
    int lastCommitted = lastRead;
    // The mark commits with the partners it covers: every partner this download wrote is at or
    // below it, so one found here above it is this store's own of that number, sent or not.
    batches.beforeCommit = [&] {
        // If the mark stood at 100 and the batch has read up to 130, max_id becomes 130 in the
        // same transaction. A batch that read nothing new leaves the counter untouched.
        if (lastRead != lastCommitted)
            local.execSql(QStringLiteral("update wq_maxid set max_id=:v where ctype=:ctype"),
                          {{"v", lastRead}, {"ctype", markName}});
        lastCommitted = lastRead;
    };
    // A partner of the number is here: the head's row come down before, or this store's own
    // (recorded with the batch, named once).
    const auto keptHere = [&](const QVariantMap& v) {
        const bool member = v.value("ctype").toString() == u"M";
        const int id = v.value("id").toInt();
        // v binds both parts of the key here. Its store_no has already been set to this store's
        // for all but members, so this finds the very row the insert ran into.
        db::Query here = local.exec(hereRow, v);
        here.next();
        const QString hereName = here.value(0).toString().trimmed();
        // A name is not an origin: the head's row came down before only when the kind and two of
        // name, telephone and address agree; in doubt the row here stays, marked and named.
        const QStringList facts = partnerFacts(here);
        here.finish();
        const HeadRow beside = PartnerBeside(facts, partnerFacts(v));
        bool clash = hereName != v.value("name").toString().trimmed(); // a member: by its name
        // Origins are recorded for partners other than members only. For those its answer replaces
        // the comparison by name: any origin but Copy is a clash, even when both names are equal.
        const Origin origin = member ? Origin::Kept : origins.of(id, beside);
        if (!member)
            clash = origin != Origin::Copy;
        // The mention is asked for last, so a number is used up only by a real clash.
        if (clash && origins.firstMention(id))
            reportKept(ctx, v.value("id"), hereName, v.value("name").toString().trimmed(),
                       PartnerDifference(facts, partnerFacts(v), origin == Origin::Own));
    };
    int count = 0;
    while (rows.next()) {
        QVariantMap v = clientValues(rows, local);
        // Set before anything is written, so that the mark also passes rows that are skipped or
        // kept.
        lastRead = v.value("id").toInt();
        const bool member = v.value("ctype").toString() == u"M";
        batches.beforeWrite();
        // The member number is looked for in all stores here, because a member may already be
        // present under another id or store.
        if (member && local.scalar(memberHere, v).toInt() > 0) {
            batches.written({}, {}); // skipped, yet the mark moves past it
            continue;
        }
        // Has to be worked out before store_no is overwritten just below, or no customer would
        // count as foreign.
        const bool foreignCustomer =
            v.value("ctype").toString() == u"C" && v.value("store_no").toString() != ctx.ownStore;
        // Partners other than members become this store's own rows under the same id, while a
        // member keeps the store that made it. In store "00012", customer 57 of "00001" is stored
        // under "00012".
        if (!member)
            v["store_no"] = ctx.ownStore;
        // A foreign customer counts here as new and not yet sent, so this store's next upload of
        // new partners selects it. Suppliers, members and this store's own customers arrive as
        // settled.
        v["trans_flag"] = foreignCustomer ? QStringLiteral("0") : QStringLiteral("1");
        bool kept = false;
        try {
            local.execSql(insert, v);
            // Recorded in the same batch as the partner, so that a later run recognises the number
            // as the head's copy and lets changes through.
            if (!member)
                origins.record(lastRead, Origin::Copy);
        } catch (const db::DbError& e) {
            // A key violation only says that the number is taken, which keptHere settles. Any
            // other error ends the run; setting lastRead back keeps the mark from passing partners
            // that were not stored.
            if (!e.isKeyViolation()) {
                lastRead = lastCommitted; // the batch rolls back
                failClient(ctx, options, e);
            }
            kept = true;
        }
        if (kept) {
            try {
                keptHere(v);
            } catch (const db::DbError& e) {
                lastRead = lastCommitted; // the batch rolls back
                failClient(ctx, options, e);
            }
        }
        // A kept partner still goes through the batch, so the mark moves past it, but it is not
        // counted as added.
        batches.written({}, {});
        if (!kept)
            ++count;
    }
    batches.flush();
    Summary(ctx, QStringLiteral("客户/供应商/会员表下传新增记录(") + store + QStringLiteral(")"), count);
}

// Works through the other site's queue for this store: mode "4" writes the partner's current card
// over the copy here, mode "6" deletes members. Each queue row is then settled at the source by
// its full key.
void downloadClientChanges(const TransContext& ctx, const ClientOptions& options, const QString& store,
                           const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& local = *ctx.sides.desc;
    // The queue's own kind numbers differ from the modes: changes are kind 5, deletions kind 6.
    const QString kind = mode == u"4" ? QStringLiteral("5") : QStringLiteral("6");
    QString select = QStringLiteral("select q.book_id,coalesce(q.repl_book_id,0),") +
                     db::TimeTextSql(src, QStringLiteral("q.sts_time"));
    QString from = QStringLiteral(" from jx_uptbooklist q");
    QString where = QStringLiteral(" where q.store_no=:own and q.trans_flag='0' and q.ctype=:kind");
    QVariantMap params{{"own", ctx.ownStore}, {"kind", kind}};
    // Only a change needs the card. The join also drops queue rows whose partner no longer exists
    // at the source.
    if (mode == u"4") {
        // The queue names a partner's store as a number: 12 is store "00012".
        select += u',' + ColumnSelect(src, QStringLiteral("c."), clientColumns());
        from +=
            QStringLiteral(" join wq_client c on c.id=q.book_id and c.store_no=lpad(trim(cast(q.repl_book_id "
                           "as char(10))),5,'0')");
        // Members are taken whichever store made them. Otherwise only partners of the given store
        // come, narrowed to customers for option "1"; option "0" adds no condition on the kind
        // here.
        if (options.downClientType == u"2") {
            where += QStringLiteral(" and c.ctype='M'");
        } else {
            where += QStringLiteral(" and c.store_no=:store") +
                     kindCondition(options.downClientType == u"1" ? options.downClientType : QString(),
                                   QStringLiteral("c."));
            params.insert("store", store);
        }
    }
    // A kept partner whose card the clerk made agree with the head's is the head's copy again before
    // the head's changes are met: it takes the head's card whether or not a change of it waits.
    if (mode == u"4")
        TurnAgreeingPartners(ctx, store);
    // The oldest queue row comes first. Two changes of one partner both bring the card as it
    // stands now, so the second repeats the first.
    db::Query rows = src.exec(select + from + where + QStringLiteral(" order by q.sts_time"), params);
    const QString update = partnerUpdateSql(local);
    // The time is part of the key so that settling one change does not also settle a later change
    // of the same partner, queued while this run was going. An absent repl_book_id counts as 0
    // both here and in the select, or such rows would never match.
    const QString queueKey =
        QStringLiteral(
            "store_no=:store_no and ctype=:ctype and book_id=:book_id and coalesce(repl_book_id,0)=:repl "
            "and sts_time=") +
        db::TimeParamSql(src, QStringLiteral("row_time"));
    CopyBatches batches(ctx, &src, QStringLiteral("jx_uptbooklist"), queueKey, QStringLiteral("0"));
    // This store's own partners of the other store's numbers: the other store's changes are to its
    // own partner, never to these. A number first met here is decided here, with the batch, as the
    // changed title is: the head's partner as changed tells only where it is the same partner.
    Origins origins = PartnerOrigins(ctx, store);
    const QString hereRow =
        QStringLiteral("select name,phone,address,ctype from wq_client where store_no=:s and id=:id");
    int count = 0;
    while (rows.next()) {
        const int id = rows.value(0).toInt();
        // For partners this holds the store as a number. A deletion pads it to five digits, so 12
        // removes the member of store "00012".
        const int repl = rows.value(1).toInt();
        const QString time = rows.value(2).toString().trimmed();
        batches.beforeWrite();
        bool done = true;
        try {
            if (mode == u"4") {
                QVariantMap v = clientValues(rows, local, 3);
                // The card is the head's, so it is stored as settled and does not go back up as a
                // change.
                v["trans_flag"] = QStringLiteral("1");
                const bool member = v.value("ctype").toString() == u"M";
                // Must agree with how downloadNewClients stored the row: members under the store
                // that made them, all others under this store.
                v["key_store"] = member ? v.value("store_no") : QVariant(ctx.ownStore);
                // Stays empty for a member and for a number not present here. Both count as Copy
                // below, and for a missing partner the update then finds no row, so the change is
                // settled without adding anything.
                std::optional<QStringList> here;
                if (!member) {
                    db::Query q = local.exec(hereRow, {{"s", ctx.ownStore}, {"id", id}});
                    if (q.next())
                        here = partnerFacts(q);
                }
                const Origin origin =
                    here ? origins.of(id, PartnerBeside(*here, partnerFacts(v))) : Origin::Copy;
                if (origin != Origin::Copy) {
                    done = false;
                    if (origins.firstMention(id))
                        reportKept(ctx, id, here->value(0).trimmed(), v.value("name").toString().trimmed(),
                                   PartnerDifference(*here, partnerFacts(v), origin == Origin::Own));
                } else {
                    local.execSql(update, v);
                }
            } else {
                // Members only, of the store the queue names as a number.
                local.execSql(
                    QStringLiteral("delete from wq_client where id=:id and ctype='M' and store_no=:store"),
                    {{"id", id}, {"store", QStringLiteral("%1").arg(repl, 5, 10, QChar(u'0'))}});
            }
        } catch (const db::DbError& e) {
            failClient(ctx, options, e);
        }
        // A change not taken is settled all the same, as a kept title's is: at the click's end, once
        // its report stands, so that a click that dies names it again (with its batch without one).
        QVariantMap key{{"store_no", ctx.ownStore},
                        {"ctype", kind},
                        {"book_id", id},
                        {"repl", repl},
                        {"row_time", db::TimeTextFor(src, time)}};
        if (!done && ctx.namedChanges)
            ctx.namedChanges->push_back({std::move(key), time});
        else
            batches.written(std::move(key), time);
        // A kept partner's change is settled but not counted as taken.
        if (done)
            ++count;
    }
    batches.flush();
    Summary(ctx, mode == u"4" ? QStringLiteral("客户/会员表下传修改") : QStringLiteral("客户/会员表下传删除"),
            count);
}

// Rows of a table keyed by store_no and rec_no, new ones inserted or changed ones updated.
struct RecTable {
    // Goes into the SQL text as it stands, so it has to be a fixed table name and never a value
    // that was typed in.
    QString table;
    QStringList columns;
    QStringList updated; // the columns mode "2" sets
    QString label0, label2, failure;
};

// Shared upload for tables numbered by rec_no, along the lines of uploadClients but without the
// check for rows delivered earlier: a new row already there is simply written again.
void uploadRecRows(const TransContext& ctx, const RecTable& t, const QString& store, const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    QVariantMap params{{"store", store}, {"mode", mode}};
    const QString from = QStringLiteral("from ") + t.table +
                         QStringLiteral(" r where r.store_no=:store and r.trans_flag=:mode");
    if (CountRows(src, from, params) == 0)
        return;
    // Rows added during the run with higher numbers wait for the next one.
    params.insert("max_no", src.scalar(QStringLiteral("select max(r.rec_no) ") + from, params));
    db::Query rows =
        src.exec(QStringLiteral("select ") + ColumnSelect(src, QStringLiteral("r."), t.columns) +
                     QStringLiteral(" ") + from + QStringLiteral(" and r.rec_no<=:max_no order by r.rec_no"),
                 params);
    const QString insert = ColumnInsertSql(desc, t.table, t.columns);
    QStringList skip;
    // ColumnUpdateSql wants the columns to leave out, so the list is turned round. For wq_remark
    // this leaves out rec_no, remarkdate and store_no, which a change therefore never alters.
    for (const QString& col : t.columns)
        if (!t.updated.contains(col))
            skip << col;
    const QString key = QStringLiteral("store_no=:store_no and rec_no=:rec_no");
    const QString update = ColumnUpdateSql(desc, t.table, t.columns, skip, key);
    // A new row found there went over before a stop: it takes the values it has here.
    const QString resend = ColumnUpdateSql(desc, t.table, t.columns, {"store_no", "rec_no"}, key);
    // jx_payother has no sts_time. timeColumn is then -1 and must not be used to read the row,
    // which is why the time is asked for only under hasTime.
    const bool hasTime = t.columns.contains("sts_time");
    CopyBatches batches(ctx, &src, t.table, key, mode, hasTime);
    const int timeColumn = int(t.columns.indexOf("sts_time"));
    int count = 0;
    while (rows.next()) {
        QVariantMap v = ColumnValues(rows, desc, t.columns);
        v["store_no"] = v.value("store_no").toString().trimmed();
        // The row keeps its state at the receiving side: a change arrives as '2', a new row as
        // '0'.
        v["trans_flag"] = mode == u"2" ? QStringLiteral("2") : QStringLiteral("0");
        batches.beforeWrite();
        try {
            if (mode == u"2")
                desc.execSql(update, v);
            else
                InsertOrUpdateSent(desc, insert, resend, v);
        } catch (const db::DbError& e) {
            fail(ctx, t.failure, e);
        }
        batches.written({{"store_no", v.value("store_no")}, {"rec_no", v.value("rec_no")}},
                        hasTime ? rows.value(timeColumn).toString().trimmed() : QString());
        ++count;
    }
    batches.flush();
    Summary(ctx, mode == u"2" ? t.label2 : t.label0, count);
}

} // namespace

// Picks the routine by mode; an unknown mode does nothing. ctx.sides has to be set for the
// direction beforehand, since the downloads write to desc as this store's database.
void TransClient(const TransContext& ctx, const ClientOptions& options, const QString& store,
                 const QString& mode) {
    if (mode == u"0" || mode == u"2")
        uploadClients(ctx, options, store, mode);
    else if (mode == u"1")
        downloadNewClients(ctx, options, store);
    else if (mode == u"4" || mode == u"6")
        downloadClientChanges(ctx, options, store, mode);
}

// Reads from remote and writes to local by name, so it does not depend on the direction of the
// run. The ids go in chunks, and each chunk's parameters start afresh.
void TakeHeadPartners(const TransContext& ctx, const QString& store, const std::vector<int>& ids) {
    db::Connection& local = *ctx.sides.local;
    const QString update = partnerUpdateSql(local);
    ForEachIdChunk(ids, [&](const std::vector<int>& chunk) {
        QVariantMap params{{"store", store}};
        std::vector<QVariantMap> cards;
        db::Query rows = ctx.sides.remote->exec(
            QStringLiteral("select ") +
                ColumnSelect(*ctx.sides.remote, QStringLiteral("c."), clientColumns()) +
                QStringLiteral(" from wq_client c where c.store_no=:store and c.id in (") +
                IdParams(chunk, params) + u')',
            params);
        while (rows.next()) {
            QVariantMap v = clientValues(rows, local);
            v["trans_flag"] = QStringLiteral("1");
            v["key_store"] = ctx.ownStore;
            cards.push_back(std::move(v));
        }
        // The cards of a chunk are all collected and the query closed before the first write.
        rows.finish();
        for (const QVariantMap& v : cards)
            local.execSql(update, v);
    });
}

void TransRemark(const TransContext& ctx, const QString& store, const QString& mode) {
    // Built once at the first call and shared by both modes; mode "2" uses the second column list
    // and the second label.
    static const RecTable remarks{
        "wq_remark",
        {"rec_no", "client_id", "title", "content", "markman", "sts", "sts_time", "remarkdate", "trans_flag",
         "store_no"},
        {"client_id", "title", "content", "markman", "sts", "sts_time", "trans_flag"},
        "备忘录表上传新增",
        "备忘录表修改",
        "传送备忘录资料有错,注意重传!"};
    uploadRecRows(ctx, remarks, store, mode);
}

void TransPreMoney(const TransContext& ctx, const QString& store) {
    // Movements are sent only as new, so the list of changed columns and the label for changes
    // stay empty.
    static const RecTable payments{"jx_payother",
                                   {"rec_no", "client_id", "pay_id", "ctype", "store_no", "money_m",
                                    "log_time", "remark", "operator", "trans_flag", "member_no"},
                                   {},
                                   "预收预付款上传新增",
                                   {},
                                   "传送预收预付款有错,注意重传!"};
    uploadRecRows(ctx, payments, store, QStringLiteral("0"));
}

} // namespace exchange
