/*
 * Copies a store's titles, book texts, stock, accounts and purchase orders from the local database
 * to the web shop's, and books the shop's orders locally. Most uploads follow one path: pick the
 * rows whose trans_flag fits the mode, write them to the shop, then flag them locally. The two
 * databases share no transaction, so the flag follows the shop's write, and the next run has to
 * recognise rows that went up without getting it. Ps_Return, set to "1" when a title or a book
 * text fails, makes later title and text uploads return at once.
 */
#include "exchange/NetShop.h"

#include "core/Stock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"
#include "db/TimeBound.h"
#include "db/Transaction.h"
#include "exchange/RowCopy.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>
#include <vector>

namespace exchange {

namespace {

// A null value comes out as an empty text, so callers can test isEmpty() without testing for null
// first.
QString trimmed(const QVariant& v) {
    return v.toString().trimmed();
}

// A one-character id gets a leading "0" in a category code.
QString padded(const QString& id) {
    // "3" becomes "03" and "12" stays "12"; an empty id stays empty, since its size is 0.
    return id.size() == 1 ? QStringLiteral("0") + id : id;
}

// Gives the number with its counting word for the report lines, so 5 becomes "5 条".
QString count(int n) {
    return QString::number(n) + QStringLiteral(" 条");
}

// The shop's dates go as 'yyyy/mm/dd hh:mm:ss' texts; null stays null.
QVariant shopDate(const QVariant& v) {
    // A value that cannot be read as a date also ends as null here, so the shop gets no
    // half-formed date text.
    const QDateTime t = v.toDateTime();
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))) : QVariant();
}

// The category codes of titles, from the shelf classes and their second-level classes read once.
class Categories {
public:
    // Reads both levels in one query, so looking up a title's category later costs no further
    // statement.
    explicit Categories(const db::Connection& local) {
        db::Query q = local.exec(
            QStringLiteral("select name,key_id,key_word from wq_dict where name='WQ_BOOKSELF' or name "
                           "starting with 'JX_BOOKCLASS'"));
        while (q.next()) {
            const QString kind = trimmed(q.value(0));
            const QString word = trimmed(q.value(2));
            // The first row read for a word wins; a later row with the same name and word is
            // ignored.
            auto& words = byKind_[kind];
            if (!words.contains(word))
                words.insert(word, trimmed(q.value(1)));
        }
    }
    // Builds the code as "01", the shelf id, then the second-level id, each padded. Shelf id 3
    // with second-level id 12 gives "010312"; without a book class the code stops at "0103".
    // UploadCategories builds its catid values in the same way, so the two must change together or
    // titles will point at categories the shop does not have.
    QString of(const QString& selfClass, const QString& bookClass) const {
        const QString k = find(QStringLiteral("WQ_BOOKSELF"), selfClass.trimmed());
        if (bookClass.trimmed().isEmpty())
            return QStringLiteral("01") + padded(k);
        // The second-level kind is named with the unpadded shelf id, as in "JX_BOOKCLASS3";
        // padding k before this lookup would find nothing.
        return QStringLiteral("01") + padded(k) +
               padded(find(QStringLiteral("JX_BOOKCLASS") + k, bookClass.trimmed()));
    }

private:
    // An unknown kind or word falls back to id "1" instead of failing, so a title with an unlisted
    // shelf class and no book class lands in "0101".
    QString find(const QString& kind, const QString& word) const {
        const auto words = byKind_.constFind(kind);
        if (words == byKind_.constEnd())
            return QStringLiteral("1");
        return words->value(word, QStringLiteral("1"));
    }
    // Maps kind to word to id, with the ids kept unpadded.
    QHash<QString, QHash<QString, QString>> byKind_;
};

// The error is told apart by its message text alone: either the words or 1062, MySQL's number for
// a duplicate key. The upload methods use this to tell a row that is already at the shop from a
// real failure.
bool isDuplicateKey(const db::DbError& e) {
    return e.text().contains(QStringLiteral("Duplicate entry"), Qt::CaseInsensitive) ||
           e.text().contains(QStringLiteral("1062"));
}

// Null, empty text and fractions such as "2.5" give false, and out is then 0.
bool wholeNumber(const QVariant& v, qint64& out) {
    bool ok = false;
    out = v.toString().trimmed().toLongLong(&ok);
    return ok;
}

// Unlike wholeNumber, a null counts as 0 and succeeds, while an empty or unreadable text still
// fails.
bool number(const QVariant& v, double& out) {
    if (v.isNull()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = v.toString().trimmed().toDouble(&ok);
    return ok;
}

} // namespace

// The upload methods call report without testing it, so it has to be a callable function.
NetShop::NetShop(db::Connection& local, db::Connection& shop, NetShopOptions options,
                 std::function<void(const QString&)> report)
    : local_(local), shop_(shop), o_(std::move(options)), report_(std::move(report)) {}

// Opens no transaction of its own: the statement runs in whatever state the shop connection is in.
// The result is that of execSql, which the code below reads as the number of rows touched.
int NetShop::ExecRemoteSql(const QString& sql, const QVariantMap& params) {
    return shop_.execSql(sql, params);
}

// Runs work as one unit at the shop: it commits when work returns and rolls back when anything is
// thrown, then passes the exception on. Returning early from work still commits what was done so
// far. The unit starts its own transaction, so work must not call shopUnit again.
void NetShop::shopUnit(const std::function<void()>& work) {
    shop_.startTransaction();
    try {
        work();
        // Sits between the work and the commit, so an exception raised here undoes the work too.
        point(QStringLiteral("shopUnit"));
        shop_.commit();
    } catch (...) {
        // The failure may come from the commit itself, with the transaction already ended; a
        // rollback is sent only while one is still open.
        if (shop_.inTransaction())
            shop_.rollback();
        throw;
    }
}

// Replaces the shop's whole category table with the local shelf classes and their second-level
// classes. The local rows are read completely before the shop's transaction starts, which keeps
// that transaction short.
void NetShop::UploadCategories() {
    db::Query q = local_.exec(QStringLiteral(
        "select name,key_id,key_word from wq_dict where name='WQ_BOOKSELF' or name starting with "
        "'JX_BOOKCLASS' order by name,key_id"));
    struct Entry {
        QString id, word;
    };
    std::vector<Entry> shelves;
    QHash<QString, std::vector<Entry>> children;
    while (q.next()) {
        const QString kind = trimmed(q.value(0));
        Entry e{trimmed(q.value(1)), trimmed(q.value(2))};
        // Rows that are not shelves are grouped under their full name, such as "JX_BOOKCLASS3",
        // which is how the loop below finds the children of shelf 3. Children of a shelf id that
        // has no shelf row are not sent.
        if (kind == u"WQ_BOOKSELF")
            shelves.push_back(e);
        else
            children[kind].push_back(e);
    }
    // key_id is a number: "order by" above sorted the kinds, the ids sort as numbers within each.
    shopUnit([&] {
        // The delete shares one transaction with the inserts, so a failure midway leaves the shop
        // with its old categories and not with an empty or partial table.
        shop_.execSql(QStringLiteral("delete from CATEGORY"));
        const QString insert =
            QStringLiteral("insert into CATEGORY(catid,name,descn,flag) values(:catid,:name,'',:flag)");
        for (const Entry& s : shelves) {
            // Shelf 3 becomes "0103" with flag 1, and its child 12 becomes "010312" with flag 2.
            // Categories::of has to yield these same codes.
            const QString catid = QStringLiteral("01") + padded(s.id);
            shop_.execSql(insert, {{"catid", catid}, {"name", s.word}, {"flag", QStringLiteral("1")}});
            for (const Entry& c : children.value(QStringLiteral("JX_BOOKCLASS") + s.id))
                shop_.execSql(
                    insert,
                    {{"catid", catid + padded(c.id)}, {"name", c.word}, {"flag", QStringLiteral("2")}});
        }
    });
}

// The mode selects the work: "temp" resends the cost of the store's titles, "6" deletes titles at
// the shop, "7" puts them on its recommended list, and other modes send the titles whose
// trans_flag equals the mode. Of those, "0" means new, "3" sends the list price alone and "2" a
// changed title.
void NetShop::UploadBooks(const QString& mode) {
    if (Ps_Return == u"1")
        return;
    const QVariantMap own{{"store_no", o_.storeNo}};
    if (mode == u"temp") {
        // This mode ignores trans_flag and sets no flag. It writes plain values, so running it
        // again gives the same result. A shop error is not caught here and goes to the caller.
        db::Query q =
            local_.exec(QStringLiteral("select id,in_discount from wq_bookinfo where store_no=:store_no") +
                            (o_.onlyAudited ? QStringLiteral(" and sts='5'") : QString()) +
                            QStringLiteral(" order by id"),
                        own);
        int n = 0;
        while (q.next()) {
            shop_.execSql(QStringLiteral("update PRODUCT set unitcost=:c where productid=:p"),
                          {{"c", q.value(1)}, {"p", trimmed(q.value(0))}});
            ++n;
        }
        report_(QStringLiteral("书目成本折扣修改记录： ") + count(n));
        return;
    }
    // Both modes read the waiting rows of jx_uptbooklist and differ in the ctype they pick, "1" or
    // "A", and in what they do at the shop.
    if (mode == u"6" || mode == u"7") {
        const QString kind = mode == u"6" ? QStringLiteral("1") : QStringLiteral("A");
        const QVariantMap p{{"store_no", o_.storeNo}, {"ctype", kind}};
        const QString from = QStringLiteral(
            "from jx_uptbooklist where store_no=:store_no and ctype=:ctype and trans_flag='0'");
        if (CountRows(local_, from, p) == 0)
            return;
        // The key condition names the three values that the flag call below passes for each row;
        // the two have to match.
        const SentRowFlags flags(local_, QStringLiteral("jx_uptbooklist"),
                                 QStringLiteral("store_no=:store_no and ctype=:ctype and book_id=:book_id"),
                                 QStringLiteral("0"));
        db::Query q = local_.exec(QStringLiteral("select book_id,book_num,") +
                                      db::TimeTextSql(local_, QStringLiteral("sts_time")) +
                                      QStringLiteral(" ") + from + QStringLiteral(" order by book_id"),
                                  p);
        int n = 0;
        while (q.next()) {
            const QString id = trimmed(q.value(0));
            try {
                shopUnit([&] {
                    if (mode == u"6") {
                        // A title's three tables are cleared in one transaction, so it goes
                        // completely or stays completely.
                        for (const char* table : {"INVENTORY", "PRODUCT", "PRODUCTEXT"})
                            shop_.execSql(
                                QStringLiteral("delete from %1 where productid=:p").arg(QLatin1String(table)),
                                {{"p", id}});
                    } else {
                        // Deleting first keeps a title at one row of type 1 when it is recommended
                        // again or resent; book_num becomes its place in the list.
                        shop_.execSql(QStringLiteral("delete from TOPLIST where type='1' and productid=:p"),
                                      {{"p", id}});
                        shop_.execSql(
                            QStringLiteral("insert into TOPLIST(type,productid,linenum) values('1',:p,:n)"),
                            {{"p", id}, {"n", q.value(1)}});
                    }
                });
            } catch (const db::DbError& e) {
                // The first failing title ends the run. Those before it are committed and flagged,
                // the failing one is rolled back and stays waiting, and the closing count is not
                // reported.
                report_(QStringLiteral("上传书目有错,注意重传!书目编号:") + id);
                report_(e.text());
                Ps_Return = QStringLiteral("1");
                return;
            }
            // Flagged after the shop's commit. If the run stops in between, the row is sent again,
            // which does no harm because both modes' statements can be repeated.
            flags.flag({{"store_no", o_.storeNo}, {"ctype", kind}, {"book_id", q.value(0)}},
                       trimmed(q.value(2)));
            ++n;
        }
        report_((mode == u"6" ? QStringLiteral("书目信息表删除记录： ")
                              : QStringLiteral("书目信息表推荐记录： ")) +
                count(n));
        return;
    }

    // Here the mode doubles as the trans_flag value to look for.
    QVariantMap p{{"store_no", o_.storeNo}, {"mode", mode}};
    const QString where = QStringLiteral("from wq_bookinfo where store_no=:store_no and trans_flag=:mode") +
                          (o_.onlyAudited ? QStringLiteral(" and sts='5'") : QString());
    if (CountRows(local_, where, p) == 0)
        return;
    // Fixes the upper end of the run: titles added with a higher id while the upload is going on
    // wait for the next run.
    p.insert(QStringLiteral("max_id"), local_.scalar(QStringLiteral("select max(id) ") + where, p));
    const Categories categories(local_);
    const SentRowFlags flags(local_, QStringLiteral("wq_bookinfo"),
                             QStringLiteral("store_no=:store_no and id=:id"), mode);
    // titleOf reads these columns by position, from 0 for id to 18 for the time text, so a column
    // inserted in the middle shifts the numbers used there.
    db::Query q = local_.exec(
        QStringLiteral(
            "select id,name,author,translator,isbn,publish,issue_no,remark,self_no,seq_no,publish_date,"
            "input_time,price,discount,in_discount,self_class,book_class,pub_time,") +
            db::TimeTextSql(local_, QStringLiteral("sts_time")) + QStringLiteral(" ") + where +
            QStringLiteral(" and id<=:max_id order by id"),
        p);
    // The two extra columns are spliced in at matching places in the column list and the values
    // list. titleOf supplies their values under the same option, so the three have to stay in
    // step.
    const QString classCols = o_.upClassInfo ? QStringLiteral(",attr7,attr8") : QString();
    const QString classVals = o_.upClassInfo ? QStringLiteral(",:attr7,:attr8") : QString();
    // The three numbered unit prices take the list price; unitprice alone carries the discount.
    const QString insertSql =
        QStringLiteral(
            "insert into PRODUCT(productid,category,name,descn,listprice,unitcost,unitprice,unitprice1,"
            "unitprice2,unitprice3,supplier,status,createdate,attr1,attr2,attr3,attr4,attr5,attr6,attr9%1,"
            "attrd) values(:productid,:category,:name,'',:listprice,:unitcost,:unitprice,:listprice,"
            ":listprice,:listprice,0,'OK',:createdate,:attr1,:attr2,:attr3,:attr4,:attr5,:attr6,:attr9%2,"
            ":attrd)")
            .arg(classCols, classVals);
    // The values part of the insert, each name closed by '|' so that a row number can follow it.
    const qsizetype valuesAt = insertSql.indexOf(QStringLiteral(" values("));
    // Cuts the insert in two: the head ends in " values", and the tuple starts at the opening
    // bracket, 7 characters after the place found. Multi-row statements repeat the tuple behind a
    // single head.
    const QString insertHead = insertSql.left(valuesAt) + QStringLiteral(" values");
    QString productTuple = insertSql.mid(valuesAt + 7);
    static const QRegularExpression paramName(QStringLiteral(R"((:\w+))"));
    // The closing '|' lets a replacement match a complete name. For row 3, ":name|" turns into
    // ":name3|", and the marks are removed once the whole tuple is numbered.
    productTuple.replace(paramName, QStringLiteral("\\1|"));
    // Leaves out attr5 and createdate, so a title keeps the values it was first sent with.
    const QString updateSql =
        QStringLiteral(
            "update PRODUCT set category=:category,name=:name,listprice=:listprice,unitprice=:unitprice,"
            "attr1=:attr1,attr2=:attr2,attr3=:attr3,attr4=:attr4,attr6=:attr6,attr9=:attr9,"
            "unitcost=:unitcost%1,attrd=:attrd where productid=:productid")
            .arg(o_.upClassInfo ? QStringLiteral(",attr7=:attr7,attr8=:attr8") : QString());
    // A copy of one local row, independent of the query, so a batch can be written a second time
    // after the query has moved on.
    struct Title {
        QVariant key; // the local id
        QString id;
        QVariantMap v; // PRODUCT's values
        QString pubTime, time;
        bool special = false;
    };
    // Reads the query's current row and does not advance it; call it after a successful next().
    const auto titleOf = [&] {
        Title t;
        t.key = q.value(0);
        t.id = trimmed(q.value(0));
        // The shop's selling price is price times discount: 50 at 0.8 gives a listprice of 50 and
        // a unitprice of 40. A null in either counts as 0.
        const double price = q.value(12).toDouble();
        t.v = {{"productid", t.id},
               {"category", categories.of(q.value(15).toString(), q.value(16).toString())},
               {"name", q.value(1).toString()},
               {"listprice", price},
               {"unitcost", q.value(14)},
               {"unitprice", price * q.value(13).toDouble()},
               {"attr1", q.value(2).toString()},
               {"attr2", q.value(3).toString()},
               {"attr3", q.value(4).toString()},
               {"attr4", q.value(5).toString()},
               {"attr6", q.value(7).toString()},
               {"attr9", q.value(8).toString()},
               {"attrd", shopDate(q.value(10))}};
        if (o_.upClassInfo) {
            t.v.insert(QStringLiteral("attr7"), q.value(6).toString());
            t.v.insert(QStringLiteral("attr8"), q.value(9).toString());
        }
        // Bound by the insert alone, which runs in mode "0"; the update statement does not name
        // them.
        if (mode == u"0") {
            t.v.insert(QStringLiteral("attr5"), q.value(6).toString());
            t.v.insert(QStringLiteral("createdate"), shopDate(q.value(11)));
        }
        t.pubTime = trimmed(q.value(17));
        // This one shelf class puts the title on the shop's list of type 2 as well.
        t.special = trimmed(q.value(15)) == u"特价类";
        t.time = trimmed(q.value(18));
        return t;
    };
    // One title in the open shop transaction.
    const auto writeTitle = [&](const Title& t) {
        const QString& id = t.id;
        // Mode "3" ends here: it touches neither PRODUCTEXT nor TOPLIST.
        if (mode == u"3") {
            shop_.execSql(QStringLiteral("update PRODUCT set listprice=:l where productid=:p"),
                          {{"l", t.v.value("listprice")}, {"p", id}});
            return;
        }
        // A new title the shop has already went up in a run that stopped before its flag: it is
        // brought up to date as a changed one.
        bool resent = false;
        if (mode == u"0") {
            try {
                shop_.execSql(insertSql, t.v);
            } catch (const db::DbError& e) {
                // Any other error leaves through shopUnit, which rolls the title back. After a
                // duplicate the same transaction goes on, with the refused insert replaced by the
                // update path below.
                if (!isDuplicateKey(e))
                    throw;
                resent = true;
            }
        }
        if (mode == u"0" && !resent) {
            // A freshly inserted title gets a PRODUCTEXT row only when there is a pub_time to
            // store; UploadBookContents adds the row later if a text needs it.
            if (!t.pubTime.isEmpty())
                shop_.execSql(QStringLiteral("insert into PRODUCTEXT(productid,extattr1) values(:p,:e)"),
                              {{"p", id}, {"e", t.pubTime}});
        } else {
            // Taken by changed titles and by new ones found at the shop already. An empty pub_time
            // is written too, which clears the old one, and the insert follows when the update
            // touched no row.
            shop_.execSql(updateSql, t.v);
            if (shop_.execSql(QStringLiteral("update PRODUCTEXT set extattr1=:e where productid=:p"),
                              {{"p", id}, {"e", t.pubTime}}) == 0)
                shop_.execSql(QStringLiteral("insert into PRODUCTEXT(productid,extattr1) values(:p,:e)"),
                              {{"p", id}, {"e", t.pubTime}});
        }
        if (t.special) {
            // The title may already be on the list in these two cases, so its old row goes first;
            // a freshly inserted title has none to remove.
            if (mode == u"2" || resent)
                shop_.execSql(QStringLiteral("delete from TOPLIST where type='2' and productid=:p"),
                              {{"p", id}});
            shop_.execSql(QStringLiteral("insert into TOPLIST(type,productid,linenum) values('2',:p,1)"),
                          {{"p", id}});
        }
    };
    // New titles the shop does not have yet go in multi-row statements, those it has one by one.
    const auto writeNewTitles = [&](const std::vector<Title>& titles) {
        // Expects at least one title, as an empty list would make "in ()", which is not valid SQL;
        // send is called with a filled batch. The names run :i0, :i1 and so on, and the map holds
        // them without the colon.
        QVariantMap ids;
        QStringList names;
        for (const Title& t : titles) {
            names << QStringLiteral(":i%1").arg(names.size());
            ids.insert(names.last().mid(1), t.id);
        }
        // Ids of this batch that the shop has already. One duplicate would make a whole multi-row
        // insert fail, so these are sorted out beforehand.
        QSet<QString> there;
        {
            db::Query found =
                shop_.exec(QStringLiteral("select productid from PRODUCT where productid in (") +
                               names.join(u',') + u')',
                           ids);
            while (found.next())
                there.insert(trimmed(found.value(0)));
        }
        QStringList products, texts, offers;
        QVariantMap values;
        for (const Title& t : titles) {
            if (there.contains(t.id)) {
                // The insert inside writeTitle meets the duplicate and turns into an update of the
                // title.
                writeTitle(t);
                continue;
            }
            // Numbers the titles that are really inserted, not their places in the batch: when the
            // second of three is already there, the first and third become rows 0 and 1.
            const QString row = QString::number(products.size());
            QString tuple = productTuple;
            for (auto v = t.v.begin(); v != t.v.end(); ++v) {
                // Adds the row number to each name in the SQL text, and the next line stores the
                // value under the same numbered name. Titles' own texts are bound as values, so a
                // '|' inside a book name is not affected by the removal below.
                tuple.replace(u':' + v.key() + u'|', u':' + v.key() + row + u'|');
                values.insert(v.key() + row, v.value());
            }
            products << tuple.remove(u'|');
            if (!t.pubTime.isEmpty()) {
                // Reuses the product id already bound for this row, so the extra text is the only
                // new value.
                texts << QStringLiteral("(:productid%1,:ext%1)").arg(row);
                values.insert(QStringLiteral("ext") + row, t.pubTime);
            }
            if (t.special)
                offers << QStringLiteral("('2',:productid%1,1)").arg(row);
        }
        if (!products.isEmpty())
            shop_.execSql(insertHead + products.join(u','), values);
        // These lists can be empty although products were inserted, and a statement without tuples
        // would be invalid, hence the separate tests.
        if (!texts.isEmpty())
            shop_.execSql(QStringLiteral("insert into PRODUCTEXT(productid,extattr1) values") +
                              texts.join(u','),
                          values);
        if (!offers.isEmpty())
            shop_.execSql(QStringLiteral("insert into TOPLIST(type,productid,linenum) values") +
                              offers.join(u','),
                          values);
    };
    // The local flags of the titles the shop committed, in one transaction.
    const auto flagSent = [&](std::vector<Title>::const_iterator from,
                              std::vector<Title>::const_iterator to) {
        // Runs after the shop's commit. If it fails, the titles are at the shop but still
        // unflagged, and in mode "0" the next run finds them there and updates them.
        db::Transaction t(local_);
        for (auto i = from; i != to; ++i)
            flags.flag({{"store_no", o_.storeNo}, {"id", i->key}}, i->time);
        t.commit();
    };

    // Batches are for new titles; the other modes send one title per transaction. A setting below
    // 1 counts as 1, so a batch is still sent after each title.
    const int perBatch = mode == u"0" ? std::max(1, o_.titlesPerBatch) : 1;
    std::vector<Title> batch;
    int n = 0;
    // Sends the batch in one shop transaction; a batch that fails goes again title by title, so the
    // titles before the failing one are sent and the failing one is named.
    const auto send = [&]() -> bool {
        // Counts the titles at the front of the batch that the shop has committed. It drives the
        // flags, the total and the choice of the title named in the error report.
        std::size_t done = 0;
        QString error;
        try {
            shopUnit([&] {
                if (mode == u"0")
                    writeNewTitles(batch);
                else
                    for (const Title& t : batch)
                        writeTitle(t);
            });
            // Reached after the commit, so the whole batch counts as sent.
            done = batch.size();
        } catch (const db::DbError& e) {
            error = e.text();
            // The failed batch was rolled back completely, so the single sends start again from
            // the first title, each in its own transaction. If the third of five fails, the first
            // two are committed, done is 2 and batch[2] is named. If they all succeed this time,
            // the batch's error is dropped.
            if (batch.size() > 1)
                for (; done < batch.size(); ++done) {
                    try {
                        shopUnit([&] { writeTitle(batch[done]); });
                    } catch (const db::DbError& one) {
                        error = one.text();
                        break;
                    }
                }
        }
        // Comes before the error report and the return, because the titles sent ahead of a failing
        // one need their flags even when the run ends here.
        flagSent(batch.cbegin(), batch.cbegin() + std::ptrdiff_t(done));
        n += int(done);
        // A shortfall means batch[done] is the failing title; it and those after it keep their
        // flag and go in the next run.
        if (done < batch.size()) {
            report_(QStringLiteral("上传书目有错,注意重传!书目编号:") + batch[done].id);
            report_(error);
            Ps_Return = QStringLiteral("1");
            return false;
        }
        batch.clear();
        return true;
    };
    while (q.next()) {
        batch.push_back(titleOf());
        // send clears the batch when it succeeds, and a false from it ends the upload without the
        // closing count.
        if (int(batch.size()) >= perBatch && !send())
            return;
    }
    if (!batch.empty() && !send())
        return;
    const QString label = mode == u"0"   ? QStringLiteral("书目信息表上传新增记录： ")
                          : mode == u"2" ? QStringLiteral("书目信息表修改记录： ")
                                         : QStringLiteral("书目单价信息表修改记录： ");
    report_(label + count(n));
}

// Sends one kind of text per call into a PRODUCTEXT column of its own: kind "1" goes to text2, "2"
// to text3 and others to text4. Like UploadBooks, it does nothing once Ps_Return is "1".
void NetShop::UploadBookContents(const QString& mode, const QString& kind) {
    if (Ps_Return == u"1")
        return;
    // The column name is put into the SQL text, which a bound value could not do; it comes from
    // these three fixed names and not from the caller's text.
    const QString column = kind == u"1"   ? QStringLiteral("text2")
                           : kind == u"2" ? QStringLiteral("text3")
                                          : QStringLiteral("text4");
    QVariantMap p{{"store_no", o_.storeNo}, {"btype", kind}, {"mode", mode}};
    const QString where =
        QStringLiteral("from wq_bookimg where store_no=:store_no and btype=:btype and trans_flag=:mode");
    if (CountRows(local_, where, p) == 0)
        return;
    // Limits the run to the books present now, so rows with a higher book_id that arrive meanwhile
    // wait for the next run.
    p.insert(QStringLiteral("max_id"), local_.scalar(QStringLiteral("select max(book_id) ") + where, p));
    const SentRowFlags flags(local_, QStringLiteral("wq_bookimg"),
                             QStringLiteral("store_no=:store_no and book_id=:book_id and btype=:btype"), mode,
                             false);
    db::Query q = local_.exec(QStringLiteral("select book_id,bcontent ") + where +
                                  QStringLiteral(" and book_id<=:max_id order by book_id"),
                              p);
    int n = 0;
    while (q.next()) {
        const QString id = trimmed(q.value(0));
        // The content is read as raw bytes and decoded as UTF-8.
        const QString text = QString::fromUtf8(q.value(1).toByteArray());
        try {
            shopUnit([&] {
                const QVariantMap v{{"p", id}, {"t", text}};
                // The PRODUCTEXT row may be missing, since UploadBooks adds it to a new title only
                // when there is a pub_time. The update leaves the other text columns as they are.
                if (shop_.execSql(
                        QStringLiteral("update PRODUCTEXT set %1=:t where productid=:p").arg(column), v) == 0)
                    shop_.execSql(
                        QStringLiteral("insert into PRODUCTEXT(productid,%1) values(:p,:t)").arg(column), v);
            });
        } catch (const db::DbError& e) {
            // Stops at the first failure, as UploadBooks does: the texts before it stay sent and
            // flagged.
            report_(QStringLiteral("上传书目简介或目录有错,注意重传!书目编号:") + id);
            report_(e.text());
            Ps_Return = QStringLiteral("1");
            return;
        }
        // The key is store, book and kind, because a book can have a row for each kind. No time
        // text goes with it, unlike the flags of the other tables.
        flags.flag({{"store_no", o_.storeNo}, {"book_id", q.value(0)}, {"btype", kind}}, {});
        ++n;
    }
    static const char* const added[] = {"书目内容目录上传新增记录： ", "书目内容简介上传新增记录： ",
                                        "书目前言上传新增记录： "};
    static const char* const changed[] = {"书目内容目录修改记录： ", "书目内容简介修改记录： ",
                                          "书目前言修改记录： "};
    // Kinds 1, 2 and 3 pick entries 0, 1 and 2; the bound keeps the index inside the arrays for
    // other values.
    const int k = qBound(0, kind.toInt() - 1, 2);
    report_(QString::fromUtf8(mode == u"0" ? added[k] : changed[k]) + count(n));
}

// Sends stock quantities, one row per book and lib_no. It does not look at Ps_Return, so it also
// runs after a failed title upload, and shop errors other than duplicates go to the caller.
void NetShop::UploadInventory(const QString& mode) {
    QVariantMap p{{"store_no", o_.storeNo}, {"mode", mode}};
    const QString where = QStringLiteral("from wq_libup where store_no=:store_no and trans_flag=:mode");
    if (CountRows(local_, where, p) == 0)
        return;
    // The run is limited by time and not by id: rows with an sts_time later than the newest one
    // found now are left for the next run.
    const QString cut = MaxTimeText(local_, QStringLiteral("sts_time"), where, p);
    p.insert(QStringLiteral("cut"), db::TimeTextFor(local_, cut));
    const SentRowFlags flags(local_, QStringLiteral("wq_libup"),
                             QStringLiteral("store_no=:store_no and book_id=:book_id and lib_no=:lib_no"),
                             mode);
    db::Query q = local_.exec(
        QStringLiteral("select book_id,lib,lib_no,") + db::TimeTextSql(local_, QStringLiteral("sts_time")) +
            QStringLiteral(" ") + where + QStringLiteral(" and sts_time<=") +
            db::TimeParamSql(local_, QStringLiteral("cut")) + QStringLiteral(" order by book_id"),
        p);
    const QString insert = QStringLiteral(
        "insert into INVENTORY(productid,qty,store_no,lib_no) values(:productid,:qty,:store_no,:lib_no)");
    const QString update = QStringLiteral(
        "update INVENTORY set qty=:qty where productid=:productid and store_no=:store_no and lib_no=:lib_no");
    int n = 0;
    while (q.next()) {
        const QVariantMap v{{"productid", trimmed(q.value(0))},
                            {"qty", q.value(1)},
                            {"store_no", o_.storeNo},
                            {"lib_no", q.value(2)}};
        // Mode "0" expects the row to be missing and inserts first; the other modes expect it and
        // update first. Each falls back to the other statement. The quantity is written as an
        // absolute value, so sending a row twice does not count it twice.
        if (mode == u"0") {
            try {
                shop_.execSql(insert, v);
            } catch (const db::DbError& e) {
                // The row went up in a run that stopped before its flag.
                if (!isDuplicateKey(e))
                    throw;
                shop_.execSql(update, v);
            }
        } else if (shop_.execSql(update, v) == 0) {
            try {
                shop_.execSql(insert, v);
            } catch (const db::DbError& e) {
                // MySQL can report 0 rows for an update that changes nothing, so a duplicate here
                // can mean that the row is there with this quantity already.
                if (!isDuplicateKey(e))
                    throw;
            }
        }
        // Comes after the shop's write; a row whose flag is not set is sent again and ends with
        // the same quantity.
        flags.flag({{"store_no", o_.storeNo}, {"book_id", q.value(0)}, {"lib_no", q.value(2)}},
                   trimmed(q.value(3)));
        ++n;
    }
    report_((mode == u"0" ? QStringLiteral("库存表新增") : QStringLiteral("库存表修改")) +
            QStringLiteral("记录： ") + count(n));
}

// Sends members (ctype M) when downOrderType is 1, otherwise clients (ctype C). Client 1 is left
// out; it is the one DownloadWebOrders books retail orders to.
void NetShop::UploadAccounts(const QString& mode) {
    const QString kind = o_.downOrderType == 1 ? QStringLiteral("M") : QStringLiteral("C");
    QVariantMap p{{"store_no", o_.storeNo}, {"ctype", kind}, {"mode", mode}};
    const QString where = QStringLiteral(
        "from wq_client where store_no=:store_no and ctype=:ctype and id<>1 and trans_flag=:mode");
    if (CountRows(local_, where, p) == 0)
        return;
    p.insert(QStringLiteral("max_id"), local_.scalar(QStringLiteral("select max(id) ") + where, p));
    const SentRowFlags flags(local_, QStringLiteral("wq_client"),
                             QStringLiteral("store_no=:store_no and ctype=:ctype and id=:id"), mode);
    db::Query q = local_.exec(QStringLiteral("select id,email,name,address,city,province,postcode,phone,") +
                                  db::TimeTextSql(local_, QStringLiteral("sts_time")) + QStringLiteral(" ") +
                                  where + QStringLiteral(" and id<=:max_id order by id"),
                              p);
    // The account this store was sending when a run last wrote one, kept here before the shop's
    // transaction: an account of that id at the shop is this store's own, whatever its values.
    const QString markName = QStringLiteral("NETACCOUNT") + o_.storeNo;
    const QVariant sendingMark =
        local_.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"), {{"c", markName}});
    // Without a mark this is empty and matches no account id, so an account found at the shop then
    // counts as someone else's.
    const QString sending = sendingMark.isNull() ? QString() : QString::number(sendingMark.toInt());
    // The mark names only an account the shop took from this store: it goes back to what it was
    // when the shop's transaction fails or finds the id taken, else a customer who signs up at the
    // shop under that id later would be taken for this store's own.
    QString marked = sending;
    // Writes the mark and remembers it in marked, so a later account can put back the mark that
    // stood before it. The insert covers a store that has no mark row yet; an empty id is stored
    // as 0.
    const auto setSending = [&](const QString& accountId) {
        const QVariantMap m{{"c", markName}, {"v", accountId.isEmpty() ? 0 : accountId.toInt()}};
        if (local_.execSql(QStringLiteral("update wq_maxid set max_id=:v where ctype=:c"), m) == 0)
            local_.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:c,:v)"), m);
        marked = accountId;
    };
    int n = 0;
    while (q.next()) {
        const QString id = trimmed(q.value(0));
        const QVariantMap v{{"userid", id},
                            {"email", q.value(1).toString()},
                            {"name", q.value(2).toString()},
                            {"addr", q.value(3).toString()},
                            {"city", q.value(4).toString()},
                            {"state", q.value(5).toString()},
                            {"zip", q.value(6).toString()},
                            {"phone", q.value(7).toString()}};
        bool clash = false;
        try {
            const QString update =
                QStringLiteral("update ACCOUNT set email=:email,name=:name,addr=:addr,city=:city,"
                               "state=:state,zip=:zip,phone=:phone where userid=:userid");
            if (mode != u"0") {
                // A changed account gets new values only; its sign-on row is left alone.
                shopUnit([&] { shop_.execSql(update, v); });
            } else if (shop_.scalar(QStringLiteral("select count(*) from ACCOUNT where userid=:userid"), v)
                           .toInt() > 0) {
                // This store's account went up with its sign-on in a run that stopped before its
                // flag (its values here may have changed since, its password at the shop too): it
                // takes the values it has now. Any other account of that id is the shop's own
                // customer's, and stays as it is.
                clash = id != sending;
                // Example: the last run stopped after the shop took account 57, so the mark says
                // 57. Finding 57 at the shop now leads to an update, while finding 58 there is a
                // clash and changes nothing.
                if (!clash)
                    shopUnit([&] { shop_.execSql(update, v); });
            } else {
                const QString before = marked;
                // The mark is written before the shop's transaction. Written after it, a stop in
                // between would leave an account at the shop that the next run could not recognise
                // as its own.
                setSending(id);
                try {
                    shopUnit([&] {
                        try {
                            shop_.execSql(
                                QStringLiteral("insert into ACCOUNT(userid,email,name,addr,city,state,"
                                               "zip,country,phone,status) values(:userid,:email,:name,"
                                               ":addr,:city,:state,:zip,'中国',:phone,'0')"),
                                v);
                        } catch (const db::DbError& e) {
                            if (!isDuplicateKey(e))
                                throw;
                            clash = true; // a customer signed up under the id just now
                            return;
                        }
                        // Shares the transaction with the account row, so an account does not go
                        // up without its sign-on. The id fills both of the first two values.
                        shop_.execSql(QStringLiteral("insert into SIGNON values(:u,:u2,'0')"),
                                      {{"u", id}, {"u2", id}});
                    });
                } catch (...) {
                    // The shop did not take the account, so the previous mark comes back before
                    // the error moves on to the outer handler.
                    setSending(before);
                    throw;
                }
                // The clash inside the transaction ended it normally, without an exception, so the
                // mark has to be put back here as well.
                if (clash)
                    setSending(before);
            }
        } catch (const db::DbError& e) {
            // Ends the account upload but leaves Ps_Return alone, so title and text uploads are
            // not held up by it.
            report_(QStringLiteral("传送客户/供应商/会员资料有错,注意重传!"));
            report_(e.text());
            return;
        }
        if (clash) {
            report_(QStringLiteral("注意: 网上书店已有用户名") + id + QStringLiteral("的其他帐号，客户“") +
                    v.value("name").toString() + QStringLiteral("”未上传"));
            // Skipped without a flag or a count, so the account is tried and reported again in the
            // next run.
            continue;
        }
        flags.flag({{"store_no", o_.storeNo}, {"ctype", kind}, {"id", q.value(0)}}, trimmed(q.value(8)));
        ++n;
    }
    report_((mode == u"0" ? QStringLiteral("客户/供应商/会员表上传新增记录： ")
                          : QStringLiteral("客户/供应商/会员表修改记录： ")) +
            count(n));
}

// Ranks the sales of the last seven days by total quantity and sends up to 21 titles; equal totals
// are ordered by the lower book_id. Nothing is flagged, as the list is worked out afresh on each
// call.
void NetShop::UploadTopList() {
    const QDateTime since = QDateTime::currentDateTime().addDays(-7);
    db::Query q =
        local_.exec(QStringLiteral("select first 21 book_id,sum(book_num) from wq_sellmemo where ctype='S' "
                                   "and sts_time>=:since group by book_id order by 2 desc,1"),
                    {{"since", since}});
    std::vector<QString> ids;
    while (q.next())
        ids.push_back(trimmed(q.value(0)));
    // The old list and the new one change places in one transaction. Lines count from 1, and a
    // week without sales leaves the list empty.
    shopUnit([&] {
        shop_.execSql(QStringLiteral("delete from TOPLIST where type='0'"));
        int line = 0;
        for (const QString& id : ids)
            shop_.execSql(QStringLiteral("insert into TOPLIST(type,productid,linenum) values('0',:p,:n)"),
                          {{"p", id}, {"n", ++line}});
    });
}

// Sends the waiting course rows with one insert each. A shop error goes to the caller before the
// count is reported.
void NetShop::UploadCourses() {
    db::Query q =
        local_.exec(QStringLiteral("select book_id,profes_id,profes_name,class_id,class_name from tblplus1 "
                                   "where trans_flag='0' order by book_id"));
    int n = 0;
    while (q.next()) {
        shop_.execSql(QStringLiteral("insert into TBLPLUS1(productid,attr1,attr2,attr3,attr4) "
                                     "values(:p,:a1,:a2,:a3,:a4)"),
                      {{"p", trimmed(q.value(0))},
                       {"a1", q.value(1).toString()},
                       {"a2", q.value(2).toString()},
                       {"a3", q.value(3).toString()},
                       {"a4", q.value(4).toString()}});
        ++n;
    }
    report_(QStringLiteral("记录： ") + count(n));
}

// Sends the store's waiting purchase orders to the shop, where they arrive as orders of the
// account clientId. An order goes up whole or not at all, and its local flag is set afterwards.
void NetShop::UploadPurchaseOrders() {
    const QString clientId = o_.clientId.trimmed();
    const QString clientName = o_.clientName.trimmed();
    QVariantMap corp;
    {
        db::Query c = local_.exec(QStringLiteral("select address,city,province,postcode,phone from wq_client "
                                                 "where store_no=:s and ctype='U'"),
                                  {{"s", o_.storeNo}});
        // Without a client of ctype U the address fields are sent as empty texts, and the orders
        // still go up.
        const bool found = c.next();
        // These names follow the order of the selected columns, so address becomes addr, province
        // becomes state and postcode becomes zip.
        const char* names[] = {"addr", "city", "state", "zip", "phone"};
        for (int i = 0; i < 5; ++i)
            corp.insert(QLatin1String(names[i]), found ? c.value(i).toString() : QString());
    }
    struct Order {
        QString no;
        QVariant date, money;
    };
    // The list is read completely before the loop, which updates the same table.
    std::vector<Order> orders;
    {
        db::Query q =
            local_.exec(QStringLiteral("select order_no,order_date,money_m from wq_loading where "
                                       "store_no=:s and ctype='X' and trans_flag='0' order by order_date,"
                                       "order_no"),
                        {{"s", o_.storeNo}});
        while (q.next())
            orders.push_back({trimmed(q.value(0)), q.value(1), q.value(2)});
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    int n = 0;
    for (const Order& o : orders) {
        // Client 1024 and order 20240001 give 102420240001. Joined this way, client 12 with order
        // 345 and client 123 with order 45 both give 12345, which is why a duplicate below is
        // checked against the userid.
        const QString orderId = clientId + o.no;
        // The shop's order id is a number: an order number with letters (taken over from a head
        // store) has none, and one over 18 digits does not fit.
        if (!digits.match(orderId).hasMatch() || orderId.size() > 18) {
            report_(QStringLiteral("注意: 报订单") + o.no + QStringLiteral("的单号不是数字，未上传"));
            continue;
        }
        // Cannot overflow: the text is digits only and at most 18 long, while a qint64 holds any
        // 18-digit number.
        const qint64 id = orderId.toLongLong();
        db::Query lines =
            local_.exec(QStringLiteral("select seq_no,book_id,book_name,book_num,price from wq_loadmemo "
                                       "where store_no=:s and order_no=:o order by seq_no"),
                        {{"s", o_.storeNo}, {"o", o.no}});
        std::vector<QVariantMap> items;
        while (lines.next())
            items.push_back({{"orderid", id},
                             {"linenum", lines.value(0)},
                             {"productid", trimmed(lines.value(1))},
                             {"productname", lines.value(2).toString()},
                             {"quantity", lines.value(3)},
                             {"price", lines.value(4)}});
        // Head, charge and items share one transaction. The duplicate branch relies on this: when
        // the head is there, the rest is there too.
        shopUnit([&] {
            QVariantMap head = corp;
            head.insert(QStringLiteral("orderid"), id);
            head.insert(QStringLiteral("userid"), clientId);
            head.insert(QStringLiteral("orderdate"), shopDate(o.date));
            head.insert(QStringLiteral("toname"), clientName);
            try {
                shop_.execSql(
                    QStringLiteral(
                        "insert into ORDERS(orderid,userid,orderdate,shipaddr,shipcity,shipzip,shipphone,"
                        "shipcountry,billaddr,billcity,billstate,billzip,billphone,billcountry,billtoname,"
                        "shiptoname,paymode,sendmode,packmode,status) values(:orderid,:userid,:orderdate,"
                        ":addr,:city,:zip,:phone,'中国',:addr,:city,:state,:zip,:phone,'中国',:toname,"
                        ":toname,'货到付款','普通邮递','普通包装','N')"),
                    head);
            } catch (const db::DbError& e) {
                // This store's order went up whole, with its charge and items, in a run that
                // stopped before its flag; an order of that id from another account is a clash.
                if (!isDuplicateKey(e) ||
                    trimmed(shop_.scalar(QStringLiteral("select userid from ORDERS where orderid=:o"),
                                         {{"o", id}})) != clientId)
                    throw;
                // Skips the charge and the items, which would otherwise be written twice; control
                // then goes on to the local flag that the earlier run did not set.
                return;
            }
            // Stored as type P, a type DownloadWebOrders leaves out when it adds up an order's
            // extra charges.
            shop_.execSql(
                QStringLiteral("insert into ORDEREXPENSE(orderid,type,expense,flag) values(:o,'P',:m,1)"),
                {{"o", id}, {"m", o.money}});
            for (const QVariantMap& item : items)
                shop_.execSql(
                    QStringLiteral("insert into ORDERITEM(orderid,linenum,productid,productname,quantity,"
                                   "unitprice,status,listprice) values(:orderid,:linenum,:productid,"
                                   ":productname,:quantity,:price,'N',:price)"),
                    item);
        });
        // Set once the order is known to be at the shop, whether sent now or in an earlier run. An
        // exception above skips it, so the order stays waiting.
        local_.execSql(
            QStringLiteral("update wq_loading set trans_flag='1' where store_no=:s and order_no=:o and "
                           "ctype='X' and trans_flag='0'"),
            {{"s", o_.storeNo}, {"o", o.no}});
        ++n;
    }
    report_(QStringLiteral("报订单上传新增记录： ") + count(n));
}

// Books the shop's unmarked orders of one status as local sales. Each order is checked, booked in
// a local transaction and then marked at the shop. An order that fails a check is reported and
// left unmarked, so the next run offers it again.
void NetShop::DownloadWebOrders() {
    static const char* const statuses[] = {"N", "P", "S"};
    // Settings 0, 1 and 2 select N, P and S; values outside are moved to the nearest end.
    const QString status = QLatin1String(statuses[qBound(0, o_.downOrderStatus, 2)]);
    // Retail orders go to client 1 without looking up the member. Type 2 books with ctype Y, the
    // other types with S, and the ctype later decides whether stock is reduced.
    const bool retail = o_.downOrderType == 1;
    const QString kind = o_.downOrderType == 2 ? QStringLiteral("Y") : QStringLiteral("S");
    struct WebOrder {
        QString id, user;
        QDateTime date;
    };
    std::vector<WebOrder> orders;
    {
        db::Query q =
            shop_.exec(QStringLiteral("select orderid,userid,orderdate from ORDERS where trans_flag='0' "
                                      "and status=:s order by orderdate,orderid"),
                       {{"s", status}});
        while (q.next())
            orders.push_back({trimmed(q.value(0)), trimmed(q.value(1)), q.value(2).toDateTime()});
    }
    const QString mark = QStringLiteral("update ORDERS set trans_flag='1' where orderid=:o");
    int taken = 0;
    for (const WebOrder& w : orders) {
        // Booked here by an earlier run whose shop mark failed: only the mark is missing.
        const QVariant booked =
            local_.scalar(QStringLiteral("select sent_mode from wq_sell where store_no=:s and order_no=:o"),
                          {{"s", o_.storeNo}, {"o", w.id}});
        if (!booked.isNull()) {
            // The booking below writes this text as sent_mode, which tells a web order taken
            // earlier from a local sale that happens to use the same number. The latter is
            // reported and left as it is.
            if (trimmed(booked) == u"网上订单") {
                point(QStringLiteral("webOrderMark"));
                shop_.execSql(mark, {{"o", w.id}});
            } else {
                report_(QStringLiteral("注意: ") + w.id + QStringLiteral("号单未下取，本地已有同号的单据"));
            }
            continue;
        }
        int client = 1;
        if (!retail) {
            // min() gives one value even when several clients share the member number, namely the
            // lowest id, and null when there is none.
            const QVariant found = local_.scalar(
                QStringLiteral(
                    "select min(id) from wq_client where store_no=:s and ctype='C' and member_no=:m"),
                {{"s", o_.storeNo}, {"m", w.user}});
            // An empty user is refused even if the query matched, since it could match clients
            // whose member number is empty as well.
            if (found.isNull() || w.user.isEmpty()) {
                report_(QStringLiteral("注意: ") + w.id +
                        QStringLiteral("号单未下取，请查询此单会员编号在网下是否有对应记录"));
                continue;
            }
            client = found.toInt();
        }
        struct Line {
            QString name, isbn, publish;
            qint64 book = 0, qty = 0;
            double list = 0, unit = 0;
        };
        std::vector<Line> lines;
        bool valid = true;
        {
            db::Query q = shop_.exec(
                QStringLiteral(
                    "select p.name,i.quantity,i.listprice,i.unitprice,i.productid,p.attr3,p.attr4 from "
                    "ORDERITEM i join PRODUCT p on p.productid=i.productid where i.orderid=:o order by "
                    "i.linenum"),
                {{"o", w.id}});
            while (q.next()) {
                Line l;
                l.name = q.value(0).toString();
                l.isbn = q.value(5).toString();
                l.publish = q.value(6).toString();
                // Quantity and product id must be whole and fit an int, because they are cast to
                // int when booked: "2.5" or 3000000000 is refused. A null price passes as 0. One
                // bad line refuses the whole order.
                if (!wholeNumber(q.value(4), l.book) || !wholeNumber(q.value(1), l.qty) ||
                    !number(q.value(2), l.list) || !number(q.value(3), l.unit) || l.book > INT_MAX ||
                    l.book < INT_MIN || l.qty > INT_MAX || l.qty < INT_MIN)
                    valid = false;
                lines.push_back(l);
            }
        }
        if (!valid) {
            report_(QStringLiteral("注意: ") + w.id +
                    QStringLiteral("号单未下取，网上书店的商品编号、数量或价格有误"));
            continue;
        }
        // Adds up the order's expenses except types N and P; an order without others gets 0. The
        // sum becomes other_fee in the sale's header.
        const double charges =
            shop_
                .scalar(
                    QStringLiteral("select coalesce(sum(expense),0) from ORDEREXPENSE where orderid=:o and "
                                   "type not in ('N','P')"),
                    {{"o", w.id}})
                .toDouble();
        // Twenty days after the order date: an order of 1 March is due on 21 March.
        const QDateTime due = w.date.addDays(20);
        // The block below may run more than once, so it counts from this copy and keeps its sums
        // inside; a repeated attempt then starts with the same numbers and with zero totals.
        const int firstSeq = webSeq_;
        db::RunInRetriedTransaction(local_, [&] {
            int seq = firstSeq;
            qint64 bookSum = 0;
            double moneyS = 0, moneyM = 0;
            for (const Line& l : lines) {
                // With list price 50, unit price 40 and quantity 2, m is 100, s is 80 and the
                // discount is 0.8. A list price of 0 gives a discount of 1.0 and so avoids a
                // division by zero.
                const double m = l.list * double(l.qty), s = l.unit * double(l.qty);
                local_.execSql(
                    QStringLiteral(
                        "insert into wq_sellmemo(order_no,book_name,publish,seq_no,book_id,isbn,book_num,"
                        "originnumber,money_m,money_s,price,discount,lib_no,store_no,client_id,ctype,"
                        "exch_rate,sts_time,trans_time) values(:o,:name,:publish,:seq,:book,:isbn,:qty,0,"
                        ":m,:s,:price,:discount,:lib,:store,:client,:ctype,0,:date,:due)"),
                    {{"o", w.id},
                     {"name", l.name},
                     {"publish", l.publish},
                     {"seq", ++seq},
                     {"book", int(l.book)},
                     {"isbn", l.isbn},
                     {"qty", int(l.qty)},
                     {"m", m},
                     {"s", s},
                     {"price", l.list},
                     {"discount", l.list != 0 ? l.unit / l.list : 1.0},
                     {"lib", o_.libNo},
                     {"store", o_.storeNo},
                     {"client", client},
                     {"ctype", kind},
                     {"date", w.date},
                     {"due", due}});
                bookSum += l.qty;
                moneyS += s;
                moneyM += m;
            }
            point(QStringLiteral("webOrderHeader"));
            // Written after the lines because their loop produces the totals. Both parts are in
            // the same transaction, so the check at the top of the loop, which looks at this
            // table, does not find an order with lines missing.
            local_.execSql(
                QStringLiteral(
                    "insert into wq_sell(order_no,client_id,order_date,mode_id,sent_mode,other_fee,rate,"
                    "to_date,discount,remark,book_sum,money_s,money_m,rec_num,money_no,print_num,operator,"
                    "sts,sts_time,ctype,trans_flag,store_no,money_pf,client_ono,cflag) values(:o,:client,"
                    ":date,:mode,'网上订单',:fee,0,:due,1,'网上下单',:sum,:s,:m,:n,0,0,:op,'0',:date,"
                    ":ctype,'0',:store,0,'','N')"),
                {{"o", w.id},
                 {"client", client},
                 {"date", w.date},
                 {"mode", client == 1 ? 4 : 1},
                 {"fee", charges},
                 {"due", due},
                 {"sum", bookSum},
                 {"s", moneyS},
                 {"m", moneyM},
                 {"n", int(lines.size())},
                 {"op", o_.operatorName},
                 {"ctype", kind},
                 {"store", o_.storeNo}});
            // Stock is reduced for ctype S and not for Y. It happens inside the booking's
            // transaction, so a failure here takes the lines and the header back as well.
            if (kind == u"S")
                for (const Line& l : lines)
                    core::UpdateLibOn(local_, o_.storeNo, int(l.book), o_.libNo, int(l.qty),
                                      QStringLiteral("-"), QString());
        });
        // Moves on only after the booking succeeded. Line numbers run on across orders: from 10,
        // an order of three lines takes 11 to 13 and the next one starts at 14.
        webSeq_ = firstSeq + int(lines.size());
        ++taken;
        point(QStringLiteral("webOrderMark"));
        // Marking comes last on purpose: if it fails, the next run finds the order booked and sets
        // just the mark. Marked first, an order whose booking then failed would not be offered
        // again.
        shop_.execSql(mark, {{"o", w.id}});
    }
    report_(QStringLiteral("下载网上订单") + QString::number(taken) + QStringLiteral("张;"));
}

} // namespace exchange
