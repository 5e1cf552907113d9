// The routines that change the book catalogue in place: the publisher-code list, the merge of
// duplicate books, the ISBN conversions, quote removal, class and discount updates and stock
// zeroing by a class of books.
#include "admin/MaintenanceRoutines.h"

#include "core/BookCodes.h"
#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SqlText.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/RetriedTransaction.h"
#include "masterdata/DataMerge.h"

#include <QFile>
#include <QSet>
#include <QTextStream>
#include <map>
#include <stdexcept>
#include <tuple>

namespace admin {

namespace {

// Name of the bound store parameter, which the SQL texts below spell :store_no; the two must stay
// the same.
const QString kStore = QStringLiteral("store_no");

// The bytes of the literal must be UTF-8. In another encoding the Chinese choices compared in
// dateFilter would no longer equal the text from the window.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The conversions cut codes at fixed character positions, which separators would shift, so they
// skip codes that contain one.
bool hasSeparator(const QString& code) {
    return code.contains(u'.') || code.contains(u'-');
}

// The check character, or nothing for a body the check cannot weigh (letters among the digits).
std::optional<QString> checkDigit(const QString& body) {
    // Turning the exception into "nothing" makes one odd code a skipped row; let through, it would
    // end the routine and undo the rows already written.
    try {
        return core::IsbnCheckDigit(body);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// One rewritten value and the key of the row it goes to.
struct Rewrite {
    // The bound values that the where part of the update needs. rewriteRows adds new_value to
    // them, so a key must not use that name itself.
    QVariantMap key;
    QString value;
};

// Reads the selection, works out each row's new value (or skips it), then writes them all with
// one prepared statement, all in one transaction.
void rewriteRows(const QString& select, const QVariantMap& params,
                 const std::function<std::optional<Rewrite>(const db::Query&)>& compute,
                 const QString& update) {
    // The block may run more than once, since the transaction is retried. The list is therefore
    // created inside it, and compute must leave nothing behind that a second pass would trip over.
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        std::vector<Rewrite> rewrites;
        db::Query q = wq.exec(select, params);
        while (q.next())
            if (std::optional<Rewrite> r = compute(q))
                rewrites.push_back(std::move(*r));
        // The selection is read to its end and closed before the first update, so no row is
        // changed while the cursor is still walking over the same table.
        q.finish();
        for (Rewrite& r : rewrites) {
            r.key.insert(QStringLiteral("new_value"), r.value);
            wq.execSql(update, r.key);
        }
    });
}

// The current store's book with the selected id gets the new value of column.
std::optional<Rewrite> bookRewrite(const db::Query& q, const std::optional<QString>& value) {
    // An empty value passes on as "skip this row". The id is fetched by column name, so the
    // selections may list their columns in any order as long as id is among them.
    if (!value)
        return std::nullopt;
    return Rewrite{{{kStore, core::G().Gs_StoreNo}, {QStringLiteral("id"), q.value(QStringLiteral("id"))}},
                   *value};
}

// The column is joined into the text and must be a fixed name from the code; the value itself is
// bound as new_value.
QString bookUpdate(const QString& column) {
    return QStringLiteral("update wq_bookinfo set ") + column +
           QStringLiteral("=:new_value where store_no=:store_no and id=:id");
}

// The date filter of the whole-catalogue conversions, chosen in the class box.
QString dateFilter(const QString& choice) {
    // Any text other than these two choices, an empty box included, gives no filter, and the
    // conversion then covers the whole catalogue of the store.
    if (choice == u8("录入日期"))
        return QStringLiteral(" and input_time>:qry_date");
    if (choice == u8("出版日期"))
        return QStringLiteral(" and publish_date>:qry_date");
    return {};
}

// The date is bound in either case, though the SQL mentions it only when dateFilter added a
// condition. The comparison is strict, so a row stamped exactly at midnight on 1 January 2007
// stays out.
QVariantMap storeAndDate() {
    return {{kStore, core::G().Gs_StoreNo},
            {QStringLiteral("qry_date"), QDateTime(QDate(2007, 1, 1), QTime(0, 0))}};
}

// The ISBN-10 made of characters 4 to 12 of an EAN-13 beginning 9787.
std::optional<QString> isbn10Of13(const QString& isbn) {
    // The old check digit is dropped because ISBN-10 weighs its digits differently. For example,
    // 9787100000000 gives the body 710000000 and, with its check character 9, 7100000009.
    const QString body = isbn.mid(3, 9);
    const std::optional<QString> d = checkDigit(body);
    return d ? std::optional<QString>(body + *d) : std::nullopt;
}

// "978" + the first nine characters and the EAN-13 check digit.
std::optional<QString> isbn13Of10(const QString& isbn) {
    // Taking nine characters makes a code with and without its check character come out alike:
    // 710000000 and 7100000009 both become 9787100000000.
    const QString body = QStringLiteral("978") + isbn.left(9);
    const std::optional<QString> d = checkDigit(body);
    return d ? std::optional<QString>(body + *d) : std::nullopt;
}

// Sets the stock of the current store to zero for the books whose column equals the value. The
// column must be a fixed name, as it is joined into the SQL; the value is bound.
MaintenanceResult zeroStockBy(const QString& column, const QString& value) {
    db::Connection& wq = core::MainDb();
    // With ids per store the class is the current store's book's; with shared ids the card
    // telling the class may be another store's.
    const bool perStore = core::G().MULTIBOOKIDTYPE.trimmed() == u"0";
    db::RunInRetriedTransaction(wq, [&] {
        // The outer store condition always applies, so other stores keep their stock even when the
        // inner selection looks at the cards of all stores.
        wq.execSql(QStringLiteral(
                       "update wq_libup set lib=0 where store_no=:store_no and book_id in (select id from "
                       "wq_bookinfo where ") +
                       (perStore ? QStringLiteral("store_no=:store_no and ") : QString()) + column +
                       QStringLiteral("=:value)"),
                   {{kStore, core::G().Gs_StoreNo}, {QStringLiteral("value"), value}});
    });
    return {};
}

} // namespace

// Writes a line "code,publisher" for catalogue books whose publisher code is not yet in
// wq_publish. The database is only read; the result is the file.
MaintenanceResult MakePublisherList(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    QSet<QString> known;
    db::Query p = wq.exec(QStringLiteral("select pub_no from wq_publish"));
    while (p.next())
        known.insert(p.value(0).toString().trimmed());
    p.finish();

    const QString len = core::sql::CharLength(QStringLiteral("isbn"));
    // Takes both forms of a code, with its check digit (13 or 10 characters) and without (12 or
    // 9). Grouping is by ISBN and publisher, not by publisher code, so one code can fill several
    // lines.
    db::Query books =
        wq.exec(QStringLiteral("select isbn,publish from wq_bookinfo where ((") + len +
                QStringLiteral("=13 or ") + len + QStringLiteral("=12) and ") +
                core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("4")) +
                QStringLiteral("='9787') or ((") + len + QStringLiteral("=10 or ") + len +
                QStringLiteral("=9) and ") +
                core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
                QStringLiteral("='7') group by isbn,publish"));
    QFile file(PublisherListFileName());
    // Opened after both queries have been started, so a database error there leaves the former
    // list untouched; from here on its content is gone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw MaintenanceStop{u8("不能写文件 ") + file.fileName() + u8("：") + file.errorString()};
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    while (books.next()) {
        const QString code = core::GetIsbnPublisherCode(books.value(0).toString().trimmed());
        // "-1" is treated as "no publisher code found", and such a book is left out, like one
        // whose code is already known.
        if (code == u"-1" || known.contains(code))
            continue;
        out << code << u',' << books.value(1).toString() << u'\n';
    }
    // The stream buffers its output. Without the flush, a full disk would show up only when the
    // file closes, after the error check below.
    out.flush();
    if (file.error() != QFileDevice::NoError)
        throw MaintenanceStop{u8("不能写文件 ") + file.fileName() + u8("：") + file.errorString()};
    return {};
}

// Merges the other books of a group one by one into the one with the highest id. All groups share
// one transaction, so a failure part of the way undoes the earlier merges as well.
MaintenanceResult MergeDuplicateBooks(const MaintenanceInputs&) {
    const QString store = core::G().Gs_StoreNo;
    // The settings are read before the transaction starts, so all merges, and a retry too, work
    // with the same values.
    const QString cal =
        core::GetConfigValue(QStringLiteral("CAL_MONEYPFUSESTORENO"), QStringLiteral("0")).trimmed();
    const int stores = core::G().Gi_StoreCnt;
    const QString idType = core::G().MULTIBOOKIDTYPE.trimmed();
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // Every book of the store that has a twin of the same ISBN, publisher and price; the
        // highest id of each group survives.
        std::map<std::tuple<QString, QString, QString>, QList<int>> groups;
        // "is not distinct from" lets two missing publishers or prices count as equal, where a
        // plain "=" would never match null. Books without an ISBN are left out, as they would all
        // look like twins.
        db::Query q = wq.exec(
            QStringLiteral(
                "select b.id,b.isbn,b.publish,b.price from wq_bookinfo b where b.store_no=:store_no and "
                "b.isbn<>'' and b.isbn is not null and exists (select 1 from wq_bookinfo c where "
                "c.store_no=b.store_no and c.isbn=b.isbn and c.publish is not distinct from b.publish "
                "and c.price is not distinct from b.price and c.id<>b.id) order by b.isbn,b.id desc"),
            {{kStore, store}});
        // The map sorts by its key; this list keeps the groups in the order in which the query
        // delivered them.
        std::vector<std::tuple<QString, QString, QString>> order;
        while (q.next()) {
            const auto key =
                std::make_tuple(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
            auto& ids = groups[key];
            if (ids.isEmpty())
                order.push_back(key);
            // Rows of one ISBN come with the highest id first, so the first id in a group's list
            // is the survivor.
            ids << q.value(0).toInt();
        }
        q.finish();
        for (const auto& key : order) {
            const QList<int>& ids = groups[key];
            // Starts at 1 to pass over the survivor. With ids 9, 5 and 2 the loop merges 5 into 9,
            // then 2 into 9.
            for (qsizetype i = 1; i < ids.size(); ++i) {
                masterdata::BookMergeRequest r;
                r.StoreNo = store;
                // BookId takes the id that stays and ReplBookId the one that goes; swapping them
                // would delete the survivor.
                r.BookId = ids.first();
                r.ReplBookId = ids[i];
                r.DeleteMerged = true;
                r.CurrentStoreOnly = masterdata::MergeInCurrentStoreOnly(stores, idType, cal);
                // Queued for the other stores only when there are some and the setting read above
                // is "0".
                r.QueueForStores = stores > 1 && cal == u"0";
                r.QueueKind = QStringLiteral("2");
                r.WriteLog = false;
                masterdata::MergeBooks(r);
            }
        }
    });
    return {};
}

// Replaces the ISBN in the current store's books, narrowed by the date choice in ClassType.
// Converted codes no longer have 13 characters, so a second run does not pick them up again.
MaintenanceResult ConvertIsbn13To10(const MaintenanceInputs& in) {
    rewriteRows(
        QStringLiteral("select id,isbn from wq_bookinfo where store_no=:store_no and ") +
            core::sql::CharLength(QStringLiteral("isbn")) + QStringLiteral("=13 and ") +
            core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("4")) +
            QStringLiteral("='9787'") + dateFilter(in.ClassType),
        storeAndDate(),
        [](const db::Query& q) -> std::optional<Rewrite> {
            const QString isbn = q.value(1).toString();
            // The SQL tests just the length and the first four characters, so a code like
            // 9787-10000000 gets this far and is dropped here.
            if (hasSeparator(isbn.trimmed()))
                return std::nullopt;
            return bookRewrite(q, isbn10Of13(isbn));
        },
        bookUpdate(QStringLiteral("isbn")));
    return {};
}

// The counterpart of ConvertIsbn13To10. It also accepts nine characters, a code stored without its
// check character, and it never compares an existing check character with the computed one.
MaintenanceResult ConvertIsbn10To13(const MaintenanceInputs& in) {
    const QString len = core::sql::CharLength(QStringLiteral("isbn"));
    rewriteRows(
        QStringLiteral("select id,isbn from wq_bookinfo where store_no=:store_no and (") + len +
            QStringLiteral("=9 or ") + len + QStringLiteral("=10) and ") +
            core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
            QStringLiteral("='7'") + dateFilter(in.ClassType) + QStringLiteral(" order by id"),
        storeAndDate(),
        [](const db::Query& q) -> std::optional<Rewrite> {
            const QString isbn = q.value(1).toString();
            if (hasSeparator(isbn))
                return std::nullopt;
            return bookRewrite(q, isbn13Of10(isbn));
        },
        bookUpdate(QStringLiteral("isbn")));
    return {};
}

// Fills self_no with the 13-digit form and leaves isbn alone. Books that already have a self_no
// are not selected, so numbers entered by hand survive and a repeated run adds only what is still
// missing.
MaintenanceResult ConvertIsbnToSelfNo(const MaintenanceInputs&) {
    rewriteRows(
        QStringLiteral("select isbn,id from wq_bookinfo where store_no=:store_no and (self_no='' or "
                       "self_no is null)"),
        {{kStore, core::G().Gs_StoreNo}},
        [](const db::Query& q) -> std::optional<Rewrite> {
            const QString isbn = q.value(0).toString();
            // Length and first character are tested here and not in the SQL. A book stored with a
            // 13-digit ISBN therefore gets no self_no from this routine.
            if (isbn.size() != 10 || !isbn.startsWith(u'7') || hasSeparator(isbn))
                return std::nullopt;
            return bookRewrite(q, isbn13Of10(isbn));
        },
        bookUpdate(QStringLiteral("self_no")));
    return {};
}

// Completes codes stored without their last character: 710000000 becomes 7100000009, and
// 978710000000 becomes 9787100000000. The lengths 9 and 12 in the selection keep complete codes
// from getting a second check digit.
MaintenanceResult AddIsbnCheckDigits(const MaintenanceInputs&) {
    const QString len = core::sql::CharLength(QStringLiteral("isbn"));
    rewriteRows(
        QStringLiteral("select id,isbn from wq_bookinfo where store_no=:store_no and ((") + len +
            QStringLiteral("=9 and ") +
            core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
            QStringLiteral("='7') or (") + len + QStringLiteral("=12 and ") +
            core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("4")) +
            QStringLiteral("='9787')) order by id"),
        {{kStore, core::G().Gs_StoreNo}},
        [](const db::Query& q) -> std::optional<Rewrite> {
            const QString isbn = q.value(1).toString().trimmed();
            if (hasSeparator(isbn))
                return std::nullopt;
            // The same call serves both lengths. When no digit can be worked out, the empty value
            // makes bookRewrite skip the row.
            const std::optional<QString> d = checkDigit(isbn);
            return bookRewrite(q, d ? std::optional<QString>(isbn + *d) : std::nullopt);
        },
        bookUpdate(QStringLiteral("isbn")));
    return {};
}

// Brings codes beginning with 7 to ten characters: nine get a check character, longer ones are
// cut, and those of eight or fewer stay as they are. Codes that already have ten are kept out by
// the selection.
MaintenanceResult MakeIsbn(const MaintenanceInputs&) {
    rewriteRows(
        QStringLiteral("select isbn,id from wq_bookinfo where store_no=:store_no and ") +
            core::sql::CharLength(QStringLiteral("isbn")) + QStringLiteral("<>10 and ") +
            core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("1")) +
            QStringLiteral("='7'"),
        {{kStore, core::G().Gs_StoreNo}},
        [](const db::Query& q) -> std::optional<Rewrite> {
            const QString isbn = q.value(0).toString();
            if (isbn.size() <= 8)
                return std::nullopt;
            const QString t = isbn.trimmed();
            if (isbn.size() == 9) {
                const std::optional<QString> d = checkDigit(t);
                return bookRewrite(q, d ? std::optional<QString>(t + *d) : std::nullopt);
            }
            // Keeps the first ten characters without recomputing the check character, so
            // 7100000009AB becomes 7100000009.
            return bookRewrite(q, t.left(10));
        },
        bookUpdate(QStringLiteral("isbn")));
    return {};
}

// Works on the lines of all stores, as there is no store condition. The tables are converted in
// separate transactions, so a failure in the second leaves the first one converted.
MaintenanceResult ConvertLineIsbn13To10(const MaintenanceInputs&) {
    for (const QString& table : {QStringLiteral("wq_loadmemo"), QStringLiteral("wq_sellmemo")})
        rewriteRows(
            QStringLiteral("select store_no,isbn,order_no,seq_no from ") + table + QStringLiteral(" where ") +
                core::sql::CharLength(QStringLiteral("isbn")) + QStringLiteral(">12 and ") +
                core::sql::Substr(QStringLiteral("isbn"), QStringLiteral("1"), QStringLiteral("4")) +
                QStringLiteral("='9787'"),
            {},
            [](const db::Query& q) -> std::optional<Rewrite> {
                const QString isbn = q.value(1).toString();
                // Lines longer than 13 characters are accepted too: isbn10Of13 reads characters 4
                // to 12, and whatever follows is lost.
                if (isbn.size() <= 12 || hasSeparator(isbn.trimmed()) ||
                    !isbn.startsWith(QLatin1String("9787")))
                    return std::nullopt;
                const std::optional<QString> v = isbn10Of13(isbn);
                if (!v)
                    return std::nullopt;
                // A line is identified by store, order and sequence number together. Leaving one
                // out of the key would give the new ISBN to other lines as well.
                return Rewrite{{{kStore, q.value(0)},
                                {QStringLiteral("order_no"), q.value(2)},
                                {QStringLiteral("seq_no"), q.value(3)}},
                               *v};
            },
            QStringLiteral("update ") + table +
                QStringLiteral(" set isbn=:new_value where store_no=:store_no and order_no=:order_no and "
                               "seq_no=:seq_no"));
    return {};
}

// Selects the names holding a single quote, a double quote or a backquote; the doubled quote in
// the pattern is SQL's way of writing one. Just the current store's books are touched.
MaintenanceResult StripBookNameQuotes(const MaintenanceInputs&) {
    rewriteRows(
        QStringLiteral("select id,name from wq_bookinfo where store_no=:store_no and (name like '%''%' or "
                       "name like '%\"%' or name like '%`%')"),
        {{kStore, core::G().Gs_StoreNo}},
        [](const db::Query& q) { return bookRewrite(q, core::StripQuotes(q.value(1).toString())); },
        bookUpdate(QStringLiteral("name")));
    return {};
}

// Covers the lines of all stores in wq_loadmemo, unlike StripBookNameQuotes, which keeps to the
// current store. Lines have no id here, so they are addressed by store, order and sequence number.
MaintenanceResult StripLineNameQuotes(const MaintenanceInputs&) {
    rewriteRows(
        QStringLiteral("select store_no,order_no,book_name,seq_no from wq_loadmemo where book_name like "
                       "'%''%' or book_name like '%\"%' or book_name like '%`%'"),
        {},
        [](const db::Query& q) -> std::optional<Rewrite> {
            return Rewrite{{{kStore, q.value(0)},
                            {QStringLiteral("order_no"), q.value(1)},
                            {QStringLiteral("seq_no"), q.value(3)}},
                           core::StripQuotes(q.value(2).toString())};
        },
        QStringLiteral("update wq_loadmemo set book_name=:new_value where store_no=:store_no and "
                       "order_no=:order_no and seq_no=:seq_no"));
    return {};
}

// This routine and the two after it differ only in the column compared; the value comes from the
// class box and must match the stored text exactly.
MaintenanceResult ZeroStockByBusiClass(const MaintenanceInputs& in) {
    return zeroStockBy(QStringLiteral("busi_class"), in.ClassType);
}

MaintenanceResult ZeroStockBySelfClass(const MaintenanceInputs& in) {
    return zeroStockBy(QStringLiteral("self_class"), in.ClassType);
}

// The class box carries a publisher here, although the field is called ClassType.
MaintenanceResult ZeroStockByPublisher(const MaintenanceInputs& in) {
    return zeroStockBy(QStringLiteral("publish"), in.ClassType);
}

MaintenanceResult SetIsbnClassFromSelfClass(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    // Entries are applied in key order, so of two entries with one word the higher key stays.
    db::RunInRetriedTransaction(wq, [&] {
        // Two entries with the word "A" and the keys 3 and 8 give 8. The "exists" condition leaves
        // books without a matching entry alone; without it their isbn_class would be set to null.
        // Books of all stores are updated.
        wq.execSql(QStringLiteral(
            "update wq_bookinfo b set isbn_class=(select max(d.key_id) from wq_dict d where "
            "d.name='WQ_BOOKSELF' and "
            "d.key_word=b.self_class) where exists (select 1 from wq_dict d where d.name='WQ_BOOKSELF' and "
            "d.key_word=b.self_class)"));
    });
    return {};
}

// With ids per store, a book is compared with the purchase lines of its own store, and only the
// current store's books change. With shared ids, the lines of all stores count and all books are
// open to change.
MaintenanceResult SetInDiscountFromPurchases(const MaintenanceInputs&) {
    db::Connection& wq = core::MainDb();
    const bool perStore = core::G().MULTIBOOKIDTYPE.trimmed() == u"0";
    // A book bought at several discounts takes the highest, the one a run pair by pair in
    // the database's grouping order used to leave behind.
    const QString lines = perStore ? QStringLiteral("m.store_no=:store_no and m.ctype='I' and m.book_id=b.id")
                                   : QStringLiteral("m.ctype='I' and m.book_id=b.id");
    db::RunInRetriedTransaction(wq, [&] {
        // The same line condition is used in both subqueries, so the test and the maximum look at
        // the same purchases. Lines with discounts 60, null and 65 give 65. A book whose lines all
        // lack a discount keeps its old value, because "exists" asks for one that is not null.
        wq.execSql(
            QStringLiteral("update wq_bookinfo b set in_discount=(select max(m.discount) from wq_loadmemo m "
                           "where ") +
                lines + QStringLiteral(") where ") +
                (perStore ? QStringLiteral("b.store_no=:store_no and ") : QString()) +
                QStringLiteral("exists (select 1 from wq_loadmemo m where ") + lines +
                QStringLiteral(" and m.discount is not null)"),
            {{kStore, core::G().Gs_StoreNo}});
    });
    return {};
}

} // namespace admin
