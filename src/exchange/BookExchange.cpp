/*
 * Copies book titles between a store's database and another site's, in both directions.
 * TransBookInfo picks the work by mode: uploads select titles by trans_flag, new titles come down
 * above an id mark kept in wq_maxid, and changes, deletions and merges are replayed from the
 * jx_uptbooklist queue. Rows pass through titleValues, which cleans them, and CopyBatches is told
 * before and after each write of a copying pass. On the way down, Origins decides whether a number
 * already used here is the head's copy or this store's own book; an own book is left as it is and
 * named in the report. A database error while a title is written ends the pass as TransAbort.
 */
#include "exchange/BookExchange.h"

#include "core/SqlText.h"
#include "core/Stock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TimeBound.h"
#include "db/Transaction.h"
#include "exchange/Origin.h"
#include "exchange/RowCopy.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace exchange {

namespace {

// The columns of a title that pass between the sites, in this order.
const QStringList& titleColumns() {
    // Keep id first: downloadNew sorts the order titles with "order by 1", and DownloadOrderBooks
    // tests the first title column for null to see that the head has no such title. The select,
    // insert and update texts are built from this one list, so a column added here enters them
    // all.
    static const QStringList columns = {
        "id",         "isbn",       "self_no",    "name",        "name_jp",     "publish",
        "book_class", "pack",       "busi_class", "price",       "discount",    "sale_discount",
        "fst_price",  "isbn_class", "self_class", "page_word",   "issue_no",    "seq_no",
        "book_set",   "author",     "pub_time",   "translator",  "book_size",   "print_time",
        "seri_name",  "cover",      "ctype",      "paper_count", "print_count", "media",
        "remark",     "trans_flag", "sts",        "in_discount", "in_price",    "publish_date",
        "trans_time", "sts_time",   "input_time", "store_no"};
    return columns;
}

// The alias is passed with its dot, as "b.", because the queries join tables that share column
// names such as store_no.
QString titleSelect(const db::Connection& c, const QString& alias) {
    return ColumnSelect(c, alias, titleColumns());
}

// The row read as bound values by column name, as written at the destination.
QVariantMap titleValues(const db::Query& q, const db::Connection& desc, int first = 0) {
    // `first` is where id stands in the selected row: 0 for a plain title select, 1 after the
    // order line's book_id, 3 after the three queue columns. A wrong offset would shift each value
    // into its neighbour's column.
    QVariantMap v = ColumnValues(q, desc, titleColumns(), first);
    // The quotes go before anything compares the titles, so the cards that found() and
    // downloadChanges build from these values hold the same text that would be written.
    for (const char* col : {"name", "name_jp", "author"})
        v[col] = core::StripQuotes(v.value(col).toString());
    // A null or blank fst_price is sent as 1.0; a stored 0 is neither and passes unchanged.
    if (v.value("fst_price").isNull() || v.value("fst_price").toString().trimmed().isEmpty())
        v["fst_price"] = 1.0;
    // Trimmed because the value is bound again as a key, both in the destination row and in the
    // key that names the source row.
    v["store_no"] = v.value("store_no").toString().trimmed();
    // The time of this copy replaces the sender's trans_time, while sts_time still goes over as
    // the sender had it.
    v["trans_time"] = QDateTime::currentDateTime();
    return v;
}

// The placeholders carry the column names, so the map from titleValues binds directly once the
// caller has set its own store_no and trans_flag.
QString insertSql(const db::Connection& desc) {
    return ColumnInsertSql(desc, QStringLiteral("wq_bookinfo"), titleColumns());
}

// Every column but id and store_no; the purchase values only when asked.
QString updateSql(const db::Connection& desc, bool inDiscount, bool inPrice) {
    // A column in `skip` is absent from the SET list, so the destination keeps its own value for
    // it.
    QStringList skip{"id", "store_no"};
    if (!inDiscount)
        skip << "in_discount";
    if (!inPrice)
        skip << "in_price";
    // The store of the row to change binds as key_store, apart from the title's own store_no. With
    // store "5" sending to centre "1", the map holds store_no "5" and key_store "1", and it is the
    // centre's row that changes.
    return ColumnUpdateSql(desc, QStringLiteral("wq_bookinfo"), titleColumns(), skip,
                           QStringLiteral("store_no=:key_store and id=:id"));
}

// Turns a failed write into the end of the pass: the direction and the title's number go to the
// report if there is one, then the error text travels on in TransAbort. It does not return, so a
// caller's code after the catch runs only for a title that was written or found.
[[noreturn]] void fail(const TransContext& ctx, const BookOptions& options, const QVariant& id,
                       const std::exception& e) {
    if (ctx.report) {
        ctx.report((options.download ? QStringLiteral("下取") : QStringLiteral("上传")) +
                   QStringLiteral("书目有错,注意重传!"));
        ctx.report(QStringLiteral("书目编号:") + id.toString());
    }
    throw TransAbort(QString::fromStdString(e.what()));
}

// Serves two statements: the resend update at the destination, bound from the title's values, and
// the naming of the sent row at the source, bound from the key that upload builds.
const QString kTitleKey = QStringLiteral("store_no=:store_no and id=:id");

// Sends the titles whose trans_flag equals the mode: "0" inserts new ones, "2" updates whole
// titles, and "3" carries only the price. Rows go in id order, and each is handed to the batches
// with its source key once it is written.
void upload(const TransContext& ctx, const BookOptions& options, const QString& store, const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    QVariantMap params{{"store", store}, {"mode", mode}};
    const QString from = QStringLiteral("from wq_bookinfo b where b.store_no=:store and b.trans_flag=:mode");
    // With nothing waiting the pass ends silently, without a summary line. It also means the
    // max(b.id) below is taken over at least one row.
    if (CountRows(src, from, params) == 0)
        return;
    // Fixes the upper end of the run before the rows are read. If the highest waiting id is 240, a
    // title 241 entered after this point stays flagged for the next run.
    const int maxId = src.scalar(QStringLiteral("select max(b.id) ") + from, params).toInt();
    params.insert("max_id", maxId);
    QString where = from + QStringLiteral(" and b.id<=:max_id");
    // The publisher narrows the rows only after the count and the ceiling were taken over all
    // publishers, so the loop may find no row and the summary then shows 0.
    if (!ctx.publisher.isEmpty()) {
        where += QStringLiteral(" and b.publish=:publish");
        params.insert("publish", ctx.publisher);
    }
    db::Query rows = src.exec(QStringLiteral("select ") + titleSelect(src, QStringLiteral("b.")) +
                                  QStringLiteral(" ") + where + QStringLiteral(" order by b.id"),
                              params);

    // Titles go over either under the centre's store number or under the store's own; the choice
    // holds for the whole run.
    const bool toCentre = options.upBookSToC == u"1";
    const QString insert = insertSql(desc);
    const QString update = updateSql(desc, true, true);
    // A new title found there went over before a stop: it takes the values it has here.
    const QString resend =
        ColumnUpdateSql(desc, QStringLiteral("wq_bookinfo"), titleColumns(), {"id", "store_no"}, kTitleKey);
    const QString priceUpdate =
        QStringLiteral("update wq_bookinfo set price=:price where store_no=:key_store and id=:id");
    // Asked before the zero stock row is inserted, because a title that is sent again may have its
    // stock row already, perhaps with a quantity that must stay.
    const QString hasStock = QStringLiteral(
        "select count(*) from wq_libup where store_no=:store_no and book_id=:id and lib_no=:lib_no");
    const QString zeroStock =
        QStringLiteral("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag) "
                       "values(:store_no,:id,:lib_no,0,0,'0',:sts_time,'1')");

    // The batches get the source connection, its table, the row key and the flag value the rows
    // were selected by, which is what it takes to mark sent titles at the source.
    CopyBatches batches(ctx, &src, QStringLiteral("wq_bookinfo"), kTitleKey, mode);
    int count = 0;
    while (rows.next()) {
        QVariantMap v = titleValues(rows, desc);
        // Read from the row itself as text, not from the bound values, and handed over with the
        // key as the time the row had when it was sent.
        const QString sentTime = rows.value(titleColumns().indexOf("sts_time")).toString().trimmed();
        // Built before store_no may be replaced by the centre's number. It must name the row at
        // the source: for store "5" sending to centre "1" the key still says "5", while the row
        // written says "1".
        const QVariantMap key{{"store_no", v.value("store_no")}, {"id", v.value("id")}};
        batches.beforeWrite();
        try {
            if (mode == u"0") {
                v["trans_flag"] = QStringLiteral("0");
                // The new store_no serves both statements below, since the insert writes it and
                // the resend update looks the title up by it.
                if (toCentre)
                    v["store_no"] = options.centreNo;
                InsertOrUpdateSent(desc, insert, resend, v);
                // Under the centre's number a new title also gets a stock row of quantity 0 for
                // options.libNo, unless it has one. Its sts_time is set 180 days back, so the row
                // does not look like a recent stock movement.
                if (toCentre && options.useThirdPlatform == u"0") {
                    const QVariantMap stock{{"store_no", options.centreNo},
                                            {"id", v.value("id")},
                                            {"lib_no", options.libNo},
                                            {"sts_time", QDateTime::currentDateTime().addDays(-180)}};
                    if (desc.scalar(hasStock, stock).toInt() == 0)
                        desc.execSql(zeroStock, stock);
                }
            } else if (mode == u"2") {
                // The map now carries the sender's store_no, which the update does not write, and
                // key_store, which finds the row: the centre's number or this store's.
                v["trans_flag"] = QStringLiteral("2");
                v["key_store"] = toCentre ? options.centreNo : store;
                desc.execSql(update, v);
            } else {
                // Only the price changes at the destination; the other columns there, trans_flag
                // included, keep their values.
                desc.execSql(priceUpdate,
                             {{"price", v.value("price")}, {"key_store", store}, {"id", v.value("id")}});
            }
        } catch (const db::DbError& e) {
            fail(ctx, options, v.value("id"), e);
        }
        // Reached only after the write went through. A failing title throws before this, so it is
        // not handed over as sent.
        batches.written(key, sentTime);
        ++count;
    }
    // The last rows seldom fill a batch, so they are finished here, before the summary reports
    // them.
    batches.flush();
    Summary(ctx,
            mode == u"0"   ? QStringLiteral("书目信息表上传新增")
            : mode == u"2" ? QStringLiteral("书目信息表修改")
                           : QStringLiteral("书目单价信息表修改"),
            count);
}

// Returns the QVariant rather than an int so that callers can tell a missing mark from 0:
// downloadNew stops on a null title mark but starts from id 1 on a mark of 0.
QVariant localMark(const TransContext& ctx, const QString& name) {
    return ctx.sides.local->scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                   {{"ctype", name}});
}

// Updates only: a mark with no row in wq_maxid is not created. The connection is a parameter so
// that downloadNew can write the mark through the same one as the titles it covers.
void setMark(const db::Connection& c, const QString& name, int value) {
    c.execSql(QStringLiteral("update wq_maxid set max_id=:v where ctype=:ctype"),
              {{"v", value}, {"ctype", name}});
}

void setLocalMark(const TransContext& ctx, const QString& name, int value) {
    setMark(*ctx.sides.local, name, value);
}

// A head title not taken because this store's own book has its number, as the report names it, with
// what differs (TitleDifference).
void reportClash(const TransContext& ctx, const QVariant& id, const QString& here, const QString& came,
                 const QString& difference) {
    if (ctx.report)
        ctx.report(QStringLiteral("注意: 书目编号") + id.toString() + QStringLiteral("本店已有“") + here +
                   QStringLiteral("”，总店的“") + came + QStringLiteral("”未下取") + difference);
}

// Inserts a downloaded title here with its zero stock row, in the batch's transaction.
class TitleInserter {
public:
    // What became of a title: written here, here already as the head's copy, or this store's own
    // book of that number (a clash, named in the report; the head's title is not taken).
    enum class Outcome { Inserted, Here, Clash };

    // `store`: the store whose titles come down.
    TitleInserter(const TransContext& ctx, const BookOptions& options, const QString& store)
        : ctx_(ctx), options_(options), origins_(TitleOrigins(ctx, store)),
          insert_(insertSql(*ctx.sides.desc)) {}
    // Looks only at the number, without asking whose book it is; DownloadOrderBooks needs no more
    // to decide whether a title missing at the head is worth a report line.
    bool exists(const QVariant& id) const {
        return ctx_.sides.desc
                   ->scalar(QStringLiteral("select count(*) from wq_bookinfo where store_no=:s and id=:id"),
                            {{"s", ctx_.ownStore}, {"id", id}})
                   .toInt() > 0;
    }
    // Nothing when no title of that number is here; else whether it is the head's copy. One no pass
    // has decided is the head's when it is the same book (it came in a run stopped before its
    // record), else this store's own.
    std::optional<Outcome> found(const QVariantMap& v) {
        // Only the card columns are read, enough to compare the two books. The card is taken out
        // of the row before the query is finished, since the name and the differences are used
        // after it.
        db::Query here =
            ctx_.sides.desc->exec(QStringLiteral("select ") + TitleCardColumns() +
                                      QStringLiteral(" from wq_bookinfo where store_no=:s and id=:id"),
                                  {{"s", ctx_.ownStore}, {"id", v.value("id")}});
        if (!here.next())
            return std::nullopt;
        const int id = v.value("id").toInt();
        const TitleCard mine = TitleCardAt(here, 0);
        here.finish();
        // The comparison of the two cards is passed along for a number that has no record yet; see
        // verifiedStart for the same rule spelled out.
        const Origin origin = origins_.of(id, TitleBeside(mine, TitleCardOf(v)));
        if (origin == Origin::Copy)
            return Outcome::Here;
        const QString hereName = mine.name.toString().trimmed();
        const QString difference = TitleDifference(mine, TitleCardOf(v), origin == Origin::Own);
        // A number can be met again in one run, for example on several order lines, and only its
        // first mention is reported. The outcome is Clash every time.
        if (origins_.firstMention(id))
            reportClash(ctx_, id, hereName, v.value("name").toString().trimmed(), difference);
        return Outcome::Clash;
    }
    // Takes the values by copy because it rewrites them for this store. It tries the insert first
    // and asks what is there only when the key is already taken, so callers need no check of their
    // own beforehand.
    Outcome insert(QVariantMap v) {
        v["trans_flag"] = QStringLiteral("1");
        v["store_no"] = ctx_.ownStore;
        // With the option at "0" the head's purchase terms stay out: a title priced 50 comes in
        // with in_discount 1.0 and in_price 50, whatever the head holds.
        if (options_.downBookInDisc == u"0")
            v["in_discount"] = 1.0;
        if (options_.downBookInPrice == u"0")
            v["in_price"] = v.value("price");
        try {
            ctx_.sides.desc->execSql(insert_, v);
        } catch (const db::DbError& e) {
            // Only a key violation can mean that the title is already here; other errors go on to
            // the caller, which ends the pass.
            if (!e.isKeyViolation())
                throw;
            // If no title of that number is found after all, the violated key was a different one,
            // so the original error is thrown on instead of being taken for a title already here.
            const std::optional<Outcome> here = found(v);
            if (!here)
                throw;
            return *here;
        }
        // Recorded as the head's copy once the insert has succeeded, so that later edits on either
        // side do not make the number look like this store's own book.
        origins_.record(v.value("id").toInt(), Origin::Copy);
        core::UpdateLibOn(*ctx_.sides.desc, ctx_.ownStore, v.value("id").toInt(), options_.libNo, 0,
                          QStringLiteral("+"), QString());
        return Outcome::Inserted;
    }
    // Shared with verifiedStart, so that the check before the download and the inserts work from
    // the same records.
    Origins& origins() { return origins_; }

private:
    // Held by reference: the context and the options must outlive the inserter.
    const TransContext& ctx_;
    const BookOptions& options_;
    Origins origins_;
    QString insert_;
};

// With 传送校验 the start moves up to `here`, the highest title of this store in the range, only
// past the head's titles that are here as the same book or as its copy edited here: a head title
// below it that is missing here, or whose number this store uses for its own book, still comes (or
// is named) in this run.
int verifiedStart(const TransContext& ctx, Origins& origins, const QString& store, int from, int here) {
    std::map<int, TitleCard> own;
    const QVariantMap range{{"f", from}, {"t", here}};
    QVariantMap ownRange = range;
    ownRange.insert("s", ctx.ownStore);
    db::Query mine =
        ctx.sides.desc->exec(QStringLiteral("select id,") + TitleCardColumns() +
                                 QStringLiteral(" from wq_bookinfo where store_no=:s and id>:f and id<=:t"),
                             ownRange);
    std::vector<int> ids;
    while (mine.next()) {
        ids.push_back(mine.value(0).toInt());
        own[ids.back()] = TitleCardAt(mine, 1);
    }
    mine.finish();
    // The records for all these numbers are loaded in one go, ahead of the loop that asks for them
    // one by one.
    origins.load(ids);
    QVariantMap headRange = range;
    headRange.insert("s", store);
    db::Query head = ctx.sides.source->exec(
        QStringLiteral("select id,") + TitleCardColumns() +
            QStringLiteral(" from wq_bookinfo where store_no=:s and id>:f and id<=:t order by id"),
        headRange);
    while (head.next()) {
        const int id = head.value(0).toInt();
        const auto it = own.find(id);
        if (it == own.end())
            return id - 1;
        // A number this store holds for good is another book whatever the head's row holds: named.
        const std::optional<Origin> recorded = origins.recorded(id);
        // A number recorded as own stops the walk even if the rows agree, and one recorded as a
        // copy passes even if they differ. Without a record the rows themselves decide.
        if (recorded == Origin::Own ||
            (recorded != Origin::Copy && !SameRow(TitleBeside(it->second, TitleCardAt(head, 1)))))
            return id - 1;
    }
    return here;
}

// The head store's unsent D and S orders for this branch (its partner id there).
const QString kOrdersFrom = QStringLiteral("from wq_sell s where s.store_no=:centre and s.client_id=:client "
                                           "and s.ctype in ('D','S') and s.trans_flag='0'");

// Brings down titles this store does not have. Normally these are the ids above the mark up to a
// limit; with downOrderBook at "1" they are the titles on the head's unsent orders for this
// branch, whatever their ids.
void downloadNew(const TransContext& ctx, const BookOptions& options, const QString& store) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& desc = *ctx.sides.desc;
    const QString markName = QStringLiteral("BOOKINFO") + store;
    const QVariant mark = localMark(ctx, markName);
    if (mark.isNull())
        return;
    int from = mark.toInt();
    QVariantMap params{{"store", store}};
    std::optional<db::Query> rows;
    const bool orderBooks = ctx.downOrderBook == u"1";
    TitleInserter inserter(ctx, options, store);
    if (orderBooks) {
        const QVariant client = localMark(ctx, QStringLiteral("CLIENTR") + store);
        if (!client.isNull() && client.toInt() == 0)
            return;
        // "distinct" brings a title that stands on several order lines only once, and "order by 1"
        // sorts by id, the first title column.
        rows.emplace(
            src.exec(QStringLiteral("select distinct ") + titleSelect(src, QStringLiteral("b.")) +
                         QStringLiteral(" from wq_sell s join wq_sellmemo m on m.store_no=s.store_no and "
                                        "m.order_no=s.order_no join wq_bookinfo b on b.store_no=m.store_no "
                                        "and b.id=m.book_id where s.store_no=:centre and s.client_id=:client "
                                        "and s.ctype in ('D','S') and s.trans_flag='0' order by 1"),
                     {{"centre", store}, {"client", client.isNull() ? 0 : client.toInt()}}));
    } else {
        const QString otherStore =
            src.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
                .toString()
                .trimmed();
        // The range ends at the store's highest title id when the source is that store's own
        // database, else at the source's BOOKINFO counter. A BOOKMAX mark kept here overrides
        // both. The range excludes `from` and includes `to`: 100 and 150 bring 101 to 150.
        int to =
            otherStore == store
                ? src.scalar(QStringLiteral("select max(id) from wq_bookinfo where store_no=:store"), params)
                      .toInt()
                : src.scalar(QStringLiteral("select max_id from wq_maxid where ctype='BOOKINFO'")).toInt();
        const QVariant bookMax = localMark(ctx, QStringLiteral("BOOKMAX") + store);
        if (!bookMax.isNull())
            to = bookMax.toInt();
        if (options.checkTrans) {
            const QVariant here = desc.scalar(
                QStringLiteral("select max(id) from wq_bookinfo where store_no=:own and id>:f and id<=:t"),
                {{"own", ctx.ownStore}, {"f", from}, {"t", to}});
            if (!here.isNull()) {
                const int start = verifiedStart(ctx, inserter.origins(), store, from, here.toInt());
                // The start only moves up. When the very first number after the mark is missing
                // here, verifiedStart returns the mark itself and nothing is saved.
                if (start > from) {
                    from = start;
                    // Saved at once, before any title is copied, so the verified stretch is not
                    // walked again if the run stops later.
                    setLocalMark(ctx, markName, from);
                }
            } else {
                const QVariantMap range{{"own", ctx.ownStore}, {"f", from}, {"t", to}};
                const QString libFrom =
                    QStringLiteral(" from wq_libup where store_no=:own and book_id>:f and book_id<=:t");
                if (src.scalar(QStringLiteral("select count(*)") + libFrom, range).toInt() == 1)
                    src.execSql(QStringLiteral("delete") + libFrom, range);
            }
        }
        params.insert("f", from);
        params.insert("t", to);
        rows.emplace(
            src.exec(QStringLiteral("select ") + titleSelect(src, QStringLiteral("b.")) +
                         QStringLiteral(" from wq_bookinfo b where b.store_no=:store and b.id>:f and "
                                        "b.id<=:t order by b.id"),
                     params));
    }

    // No source connection and no key: nothing is flagged at the sender on this way down, since
    // the mark tells how far the store has come.
    CopyBatches batches(ctx, nullptr, {}, {}, {});
    int lastDone = from;
    int lastCommitted = from;
    // Writes the mark through `desc`, the connection the titles are written on, just before a
    // batch commits, so a stop does not leave the mark ahead of titles that were rolled back.
    // Nothing is written when no title was handled since the last commit.
    batches.beforeCommit = [&] {
        if (lastDone != lastCommitted && (!orderBooks || lastDone > lastCommitted))
            setMark(desc, markName, lastDone);
        lastCommitted = lastDone;
    };
    int count = 0;
    while (rows->next()) {
        const QVariantMap v = titleValues(*rows, desc);
        batches.beforeWrite();
        // An order title already here, or clashing with an own book, is passed over before any
        // insert is tried and leaves lastDone as it was.
        if (orderBooks && inserter.found(v))
            continue;
        // A title found here came in a run stopped before its mark moved, or is this store's own
        // book of that number (named): either way the mark moves past it, with or without 传送校验.
        TitleInserter::Outcome outcome = TitleInserter::Outcome::Here;
        try {
            outcome = inserter.insert(v);
        } catch (const db::DbError& e) {
            fail(ctx, options, v.value("id"), e);
        }
        // Moves on for each outcome, Here and Clash included; only a thrown error keeps it at the
        // title before.
        lastDone = v.value("id").toInt();
        batches.written({}, {});
        if (outcome == TitleInserter::Outcome::Inserted)
            ++count;
    }
    batches.flush();
    Summary(ctx, QStringLiteral("书目信息表下传新增"), count);
}

// The queue has no key: a row is named by all it holds.
QString queueKey(const db::Connection& src) {
    return QStringLiteral("store_no=:store_no and ctype=:ctype and book_id=:book_id and "
                          "coalesce(repl_book_id,0)=:repl and sts_time=") +
           db::TimeParamSql(src, QStringLiteral("row_time"));
}

// Replays the head's queue for this store: mode "4" updates titles, "6" deletes them, and "7"
// merges one title into another. The ownership check comes first, because each of these would
// otherwise change or remove a book the store entered itself.
void downloadChanges(const TransContext& ctx, const BookOptions& options, const QString& store,
                     const QString& mode) {
    db::Connection& src = *ctx.sides.source;
    db::Connection& local = *ctx.sides.desc;
    const QString kind = mode == u"4"   ? QStringLiteral("0")
                         : mode == u"6" ? QStringLiteral("1")
                                        : QStringLiteral("4");
    // The time is read as text because it is part of the row's key and must match the stored value
    // when it is bound again.
    const QString queueTime = db::TimeTextSql(src, QStringLiteral("q.sts_time"));
    QString select = QStringLiteral("select q.book_id,coalesce(q.repl_book_id,0),") + queueTime;
    QString from = QStringLiteral(" from jx_uptbooklist q");
    // Only a change needs the head's title. With the inner join, a queued change whose title is
    // gone at the head yields no row here and stays in the queue.
    if (mode == u"4") {
        select += u',' + titleSelect(src, QStringLiteral("b."));
        from += QStringLiteral(" join wq_bookinfo b on b.store_no=:store and b.id=q.book_id");
    }
    // Oldest first, so that two changes to the same title are applied in the order they were
    // queued.
    db::Query rows =
        src.exec(select + from +
                     QStringLiteral(" where q.store_no=:own and q.trans_flag='0' and q.ctype=:kind "
                                    "order by q.sts_time"),
                 {{"store", store}, {"own", ctx.ownStore}, {"kind", kind}});

    const QString update = updateSql(local, options.downBookInDisc != u"0", options.downBookInPrice != u"0");
    // A kept number whose card the clerk made agree with the head's is the head's copy again before
    // the head's changes are met: it takes the head's card and stock whether or not one waits.
    if (mode == u"4")
        TurnAgreeingTitles(ctx, store);
    CopyBatches batches(ctx, &src, QStringLiteral("jx_uptbooklist"), queueKey(src), QStringLiteral("0"));
    // This store's own books of the head's numbers: the head's change, deletion or merge of its
    // title (or into it) is not one of this store's book. It is settled unapplied and named, once a
    // click. These passes run before the new titles come: a number first met here is decided here,
    // with the batch.
    Origins origins = TitleOrigins(ctx, store);
    const QString titleAt = QStringLiteral("select ") + TitleCardColumns() +
                            QStringLiteral(" from wq_bookinfo where store_no=:s and id=:id");
    int count = 0;
    while (rows.next()) {
        const int bookId = rows.value(0).toInt();
        const int repl = rows.value(1).toInt();
        const QString time = rows.value(2).toString().trimmed();
        QVariantMap ids{{"own", ctx.ownStore}, {"x", bookId}, {"y", repl}};
        batches.beforeWrite();
        bool ownBook = false;
        try {
            // A merge touches two local books, the one that goes and the one that takes its stock.
            // Either being this store's own is enough to leave both alone.
            std::vector<int> touched{bookId};
            if (mode == u"7")
                touched.push_back(repl);
            int named = 0;
            QString here, difference;
            QVariant came;
            for (int id : touched) {
                db::Query mine = local.exec(titleAt, {{"s", ctx.ownStore}, {"id", id}});
                // A number not in use here cannot clash, so it needs no decision.
                if (!mine.next())
                    continue;
                const TitleCard card = TitleCardAt(mine, 0);
                mine.finish();
                std::optional<TitleCard> there;
                if (mode == u"4") {
                    // For a change the head's row is already in the joined result, from column 3
                    // on. For a deletion or merge it has to be asked for, and may be gone.
                    there = TitleCardOf(titleValues(rows, local, 3));
                } else {
                    db::Query head = src.exec(titleAt, {{"s", store}, {"id", id}});
                    if (head.next())
                        there = TitleCardAt(head, 0);
                }
                // The head's row as corrected, or none where it deleted or merged it: a number no
                // pass recorded is the head's copy only where that row is still this store's book.
                const HeadRow beside = there ? TitleBeside(card, *there) : HeadRow::None;
                const Origin origin = origins.of(id, beside);
                // The first own book found settles the matter and is the one named; the merge's
                // second number is then not examined.
                if (origin != Origin::Copy) {
                    named = id;
                    here = card.name.toString().trimmed();
                    if (there) {
                        came = there->name;
                        difference = TitleDifference(card, *there, origin == Origin::Own);
                    }
                    ownBook = true;
                    break;
                }
            }
            if (ownBook) {
                if (origins.firstMention(named)) {
                    if (!came.isNull())
                        reportClash(ctx, named, here, core::StripQuotes(came.toString()).trimmed(),
                                    difference);
                    else if (ctx.report)
                        ctx.report(QStringLiteral("注意: 书目编号") + QString::number(named) +
                                   QStringLiteral("本店已有“") + here + QStringLiteral("”，总店") +
                                   (mode == u"6" ? QStringLiteral("删除") : QStringLiteral("合并")) +
                                   QStringLiteral("其同号书目，本店的未") +
                                   (mode == u"6" ? QStringLiteral("删除") : QStringLiteral("合并")));
                }
            } else if (mode == u"4") {
                QVariantMap v = titleValues(rows, local, 3);
                v["trans_flag"] = QStringLiteral("1");
                // The row to change is this store's, so it is found by key_store; the head's
                // store_no is dropped from the values.
                v["key_store"] = ctx.ownStore;
                v.remove("store_no");
                // Dropped in step with updateSql above, which left the same columns out of the
                // statement, so this store's purchase terms stay.
                if (options.downBookInDisc == u"0")
                    v.remove("in_discount");
                if (options.downBookInPrice == u"0")
                    v.remove("in_price");
                local.execSql(update, v);
            } else if (mode == u"6") {
                // The stock rows go before the title they belong to, here and at the end of a
                // merge.
                local.execSql(QStringLiteral("delete from wq_libup where store_no=:own and book_id=:x"), ids);
                local.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:own and id=:x"), ids);
            } else {
                db::Query y = local.exec(
                    QStringLiteral("select name,publish,isbn from wq_bookinfo where store_no=:own and id=:y"),
                    ids);
                // Skipping here bypasses batches.written, so the queue row is not marked and the
                // same merge is tried again in a later run.
                if (!y.next())
                    continue; // the replacement has not arrived yet: the queue row waits for it
                const QVariantMap names{{"own", ctx.ownStore}, {"x", bookId},           {"y", repl},
                                        {"name", y.value(0)},  {"publish", y.value(1)}, {"isbn", y.value(2)}};
                y.finish();
                struct Stock {
                    int lib;
                    int qty;
                };
                // The quantities are collected and the query finished before UpdateLibOn changes
                // the same table on the same connection. Rows of 0 have nothing to move; negative
                // stock is moved like any other.
                std::vector<Stock> stock;
                db::Query libs = local.exec(
                    QStringLiteral(
                        "select lib_no,lib from wq_libup where store_no=:own and book_id=:x and lib<>0"),
                    ids);
                while (libs.next())
                    stock.push_back({libs.value(0).toInt(), libs.value(1).toInt()});
                libs.finish();
                // The old book's stock is added per lib_no to the replacement: if 12 merges into
                // 40 and holds 5 in one lib_no where 40 holds 3, then 40 ends with 8. This must
                // come before the deletes below, which drop the old quantities.
                for (const Stock& s : stock)
                    core::UpdateLibOn(local, ctx.ownStore, repl, s.lib, s.qty, QStringLiteral("+"),
                                      QString());
                // The order and delivery lines are turned to the replacement with its name,
                // publisher and isbn, so no line is left pointing at the number deleted next.
                for (const char* table : {"wq_loadmemo", "wq_sellmemo"})
                    local.execSql(
                        QStringLiteral("update ") + QString::fromLatin1(table) +
                            QStringLiteral(" set book_id=:y,book_name=:name,publish=:publish,isbn=:isbn "
                                           "where store_no=:own and book_id=:x"),
                        names);
                local.execSql(QStringLiteral("delete from wq_libup where store_no=:own and book_id=:x"), ids);
                local.execSql(QStringLiteral("delete from wq_bookinfo where store_no=:own and id=:x"), ids);
            }
        } catch (const db::DbError& e) {
            fail(ctx, options, bookId, e);
        }
        QVariantMap key{{"store_no", ctx.ownStore},
                        {"ctype", kind},
                        {"book_id", bookId},
                        {"repl", repl},
                        {"row_time", db::TimeTextFor(src, time)}};
        // With a list to collect in, the queue row of an own book is left for SettleNamedChanges
        // to flag. Without one it goes through the batch like an applied change, and in neither
        // case is it counted.
        if (ownBook && ctx.namedChanges)
            ctx.namedChanges->push_back({std::move(key), time});
        else
            batches.written(std::move(key), time);
        if (!ownBook)
            ++count;
    }
    batches.flush();
    Summary(ctx,
            mode == u"4"   ? QStringLiteral("书目信息表下传修改")
            : mode == u"6" ? QStringLiteral("书目信息表下传删除")
                           : QStringLiteral("书目信息表下传合并"),
            count);
}

} // namespace

// The single entry for all modes. Uploads read the store's own rows, while downloads take `store`
// as the store whose titles come down. A mode not listed here does nothing.
void TransBookInfo(const TransContext& ctx, const BookOptions& options, const QString& store,
                   const QString& mode) {
    if (mode == u"0" || mode == u"2" || mode == u"3")
        upload(ctx, options, store, mode);
    else if (mode == u"1")
        downloadNew(ctx, options, store);
    else if (mode == u"4" || mode == u"6" || mode == u"7")
        downloadChanges(ctx, options, store, mode);
}

// Brings down the titles on the head's unsent orders for this branch and returns the latest order
// date among them as text. The result is empty when the branch has no partner id or no such order;
// otherwise it is returned even if no title was new.
QString DownloadOrderBooks(const TransContext& ctx, const BookOptions& options, const QString& centre) {
    db::Connection& src = *ctx.sides.source;
    const QVariant client = localMark(ctx, QStringLiteral("CLIENTR") + centre);
    if (client.isNull() || client.toInt() == 0)
        return {};
    const QVariantMap params{{"centre", centre}, {"client", client.toInt()}};
    // Taken before the titles are read. An empty text means that no order matched, so the larger
    // join is not run.
    const QString last =
        src.scalar(QStringLiteral("select ") + db::TimeTextSql(src, QStringLiteral("max(s.order_date)")) +
                       QStringLiteral(" ") + kOrdersFrom,
                   params)
            .toString()
            .trimmed();
    if (last.isEmpty())
        return {};
    // One row per line; a title missing at the head store comes with a null id.
    db::Query rows =
        src.exec(QStringLiteral("select m.book_id,") + titleSelect(src, QStringLiteral("b.")) +
                     QStringLiteral(" from wq_sell s join wq_sellmemo m on m.store_no=s.store_no and "
                                    "m.order_no=s.order_no left join wq_bookinfo b on b.store_no=m.store_no "
                                    "and b.id=m.book_id where s.store_no=:centre and s.client_id=:client "
                                    "and s.ctype in ('D','S') and s.trans_flag='0' "
                                    "order by s.order_date,s.order_no,m.seq_no"),
                 params);
    // Orders may name one title on many lines. The first line inserts it, and found() then sees it
    // for the later ones, so it is written and counted once.
    TitleInserter inserter(ctx, options, centre);
    CopyBatches batches(ctx, nullptr, {}, {}, {});
    int count = 0;
    while (rows.next()) {
        const QVariant bookId = rows.value(0);
        // Column 0 is the order line's book_id and column 1 the title's id from the left join,
        // null when the head has no such title. It is reported only if this store lacks the title
        // too, and the run goes on.
        if (rows.value(1).isNull()) {
            if (!inserter.exists(bookId) && ctx.report)
                ctx.report(QStringLiteral("注意:分发下取书目,没有此书目,书目编号:") + bookId.toString());
            continue;
        }
        const QVariantMap v = titleValues(rows, *ctx.sides.desc, 1);
        batches.beforeWrite();
        // Either answer ends the work on this line: the head's copy is already here, or the number
        // belongs to an own book, which found() has reported.
        if (inserter.found(v))
            continue;
        try {
            inserter.insert(v);
        } catch (const db::DbError& e) {
            if (ctx.report)
                ctx.report(QStringLiteral("书目有错,注意重传!下取书目编号:") + bookId.toString());
            throw TransAbort(QString::fromStdString(e.what()));
        }
        batches.written({}, {});
        ++count;
    }
    batches.flush();
    Summary(ctx, QStringLiteral("书目信息表下传新增"), count);
    return last;
}

// Refreshes given titles here from the head's rows. It only updates, so an id without a local
// title is not inserted, and it does not ask whose book a number is: the caller must pass only
// numbers that may take the head's card. No transaction is opened here.
void TakeHeadTitles(const TransContext& ctx, const QString& store, const std::vector<int>& ids) {
    db::Connection& head = *ctx.sides.remote;
    db::Connection& local = *ctx.sides.local;
    const bool inDiscount = ctx.downBookInDisc != u"0", inPrice = ctx.downBookInPrice != u"0";
    const QString update = updateSql(local, inDiscount, inPrice);
    // The ids go in chunks to keep the list of bound parameters in one statement limited.
    ForEachIdChunk(ids, [&](const std::vector<int>& chunk) {
        QVariantMap params{{"store", store}};
        std::vector<QVariantMap> titles;
        db::Query rows =
            head.exec(QStringLiteral("select ") + titleSelect(head, QStringLiteral("b.")) +
                          QStringLiteral(" from wq_bookinfo b where b.store_no=:store and b.id in (") +
                          IdParams(chunk, params) + u')',
                      params);
        while (rows.next()) {
            QVariantMap v = titleValues(rows, local);
            v["trans_flag"] = QStringLiteral("1");
            v["key_store"] = ctx.ownStore;
            v.remove("store_no");
            if (!inDiscount)
                v.remove("in_discount");
            if (!inPrice)
                v.remove("in_price");
            titles.push_back(std::move(v));
        }
        // The head's rows are read completely and the query closed before the first local update,
        // so the read does not stay open while this store's rows are written.
        rows.finish();
        for (const QVariantMap& v : titles)
            local.execSql(update, v);
    });
}

// Flags at the head the queue rows that downloadChanges set aside for own books, so they are not
// met again. All go in one transaction.
void SettleNamedChanges(db::Connection& head, std::vector<NamedChange>& changes) {
    if (changes.empty())
        return;
    const SentRowFlags flags(head, QStringLiteral("jx_uptbooklist"), queueKey(head), QStringLiteral("0"));
    db::Transaction tx(head);
    for (const NamedChange& c : changes)
        flags.flag(c.key, c.time);
    tx.commit();
    // Emptied only after the commit: if flagging throws, the list still holds all the changes and
    // can be settled again.
    changes.clear();
}

// Raises the remote id counters to this store's values. The BOOKINFO counter is also what
// downloadNew reads at its source as the upper end of a range.
void UploadIdCounters(const TransContext& ctx) {
    for (const char* name : {"BOOKINFO", "CLIENT"}) {
        const QVariant value =
            ctx.sides.local->scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                    {{"ctype", QString::fromLatin1(name)}});
        if (value.isNull())
            continue;
        // The condition lets a counter only rise: a local 120 leaves a remote 150 alone, while a
        // local 180 makes it 180.
        ctx.sides.remote->execSql(
            QStringLiteral("update wq_maxid set max_id=:v where ctype=:ctype and max_id<:v"),
            {{"v", value.toInt()}, {"ctype", QString::fromLatin1(name)}});
    }
}

} // namespace exchange
