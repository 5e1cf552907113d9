// Restore routines: book cards the current store lacks, copied from the second database.
#include "admin/MaintenanceRoutines.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RetriedTransaction.h"

#include <QSet>
#include <QSqlRecord>
#include <optional>
#include <vector>

namespace admin {

namespace {

// Fills gaps in the current store's book cards from a second database, which is only read here,
// and makes a stock movement for each card added. Two of the entry functions differ just in the
// query they hand to restoreFrom, which loads the ids already present and then streams the rows
// through a CardRestore. The history routine works the other way round: it finds the missing ids
// in the main database's own order lines and fetches those cards one by one. Cards the store
// already has are left unchanged.
const QString kStore = QStringLiteral("store_no");

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The columns a restored card takes from the second database's row, as they are.
const QStringList& cardColumns() {
    // "id" must stay first, since offer() takes the book id from the first place. Each name serves
    // as a column of the insert, as its placeholder and as the lookup in the offered row.
    // store_no, trans_flag and trans_time stay out because cardInsert() appends them, and a second
    // mention would name a column twice.
    static const QStringList columns{
        QStringLiteral("id"),          QStringLiteral("isbn"),          QStringLiteral("self_no"),
        QStringLiteral("name"),        QStringLiteral("name_jp"),       QStringLiteral("publish"),
        QStringLiteral("book_class"),  QStringLiteral("pack"),          QStringLiteral("busi_class"),
        QStringLiteral("price"),       QStringLiteral("discount"),      QStringLiteral("isbn_class"),
        QStringLiteral("self_class"),  QStringLiteral("page_word"),     QStringLiteral("issue_no"),
        QStringLiteral("seq_no"),      QStringLiteral("book_set"),      QStringLiteral("author"),
        QStringLiteral("pub_time"),    QStringLiteral("translator"),    QStringLiteral("book_size"),
        QStringLiteral("print_time"),  QStringLiteral("seri_name"),     QStringLiteral("cover"),
        QStringLiteral("paper_count"), QStringLiteral("print_count"),   QStringLiteral("media"),
        QStringLiteral("remark"),      QStringLiteral("sts"),           QStringLiteral("ctype"),
        QStringLiteral("in_discount"), QStringLiteral("sale_discount"), QStringLiteral("publish_date"),
        QStringLiteral("sts_time"),    QStringLiteral("input_time")};
    return columns;
}

// Gives "insert into wq_bookinfo (id,isbn,...,trans_flag,trans_time,store_no) values
// (:id,:isbn,...,:trans_flag,<clock>,:store_no)". The clock is an SQL expression inside the text,
// so trans_time has no value to bind.
QString cardInsert() {
    QStringList values;
    for (const QString& c : cardColumns())
        values << QLatin1Char(':') + c;
    return QStringLiteral("insert into wq_bookinfo (") + cardColumns().join(u',') +
           QStringLiteral(",trans_flag,trans_time,store_no) values (") + values.join(u',') +
           QStringLiteral(",:trans_flag,") + core::sql::ServerClock() + QStringLiteral(",:store_no)");
}

// Copies the offered cards the current store lacks, each followed by its stock row, all in one
// transaction: a card the database refuses stops the routine and keeps none of them.
class CardRestore {
public:
    CardRestore(const QString& transFlag, int qty, const QString& op)
        : transFlag_(transFlag), qty_(qty), op_(op) {}

    // The ids the store has already, from fromId on when the offer starts there.
    void begin(db::Connection& wq, std::optional<int> fromId) {
        // The lower limit must match that of the offered rows: a card below fromId would be
        // missing from this set and be taken for one the store lacks.
        present_.clear();
        db::Query q =
            wq.exec(QStringLiteral("select id from wq_bookinfo where store_no=:store_no") +
                        (fromId ? QStringLiteral(" and id>=:from_id") : QString()),
                    {{kStore, core::G().Gs_StoreNo}, {QStringLiteral("from_id"), fromId.value_or(0)}});
        while (q.next())
            present_.insert(q.value(0).toInt());
    }

    void offer(db::Connection& wq, const db::Query& row) {
        // The columns' places in the offered rows, found once: a lookup by name reads the whole
        // row description again.
        if (places_.empty()) {
            // The places hold for later queries too as long as they return the same columns in the
            // same order, as the history routine's repeated "select *" on one table does.
            const QSqlRecord description = row.record();
            for (const QString& c : cardColumns())
                places_.push_back(description.indexOf(c));
        }
        const int id = row.value(places_.front()).toInt(); // "id" comes first
        // The set also holds the ids added during this run, so the first row of an id wins. If id
        // 7 is offered for two stores, or once per order line, the second row ends here.
        if (present_.contains(id))
            return;
        QVariantMap values;
        for (qsizetype i = 0; i < cardColumns().size(); ++i)
            values.insert(cardColumns().at(i), row.value(places_[size_t(i)]));
        values.insert(QStringLiteral("trans_flag"), transFlag_);
        // The card is filed under the current store, whatever store_no the offered row carries.
        values.insert(kStore, core::G().Gs_StoreNo);
        try {
            wq.execSql(insert_, values);
        } catch (const db::DbError&) {
            // Only a refused insert gets this message with the book id; an error from the stock
            // update below leaves as it was thrown.
            throw MaintenanceStop{u8("出错书目编号:") + QString::number(id)};
        }
        // Reached only once the card is in; the movement goes to the default warehouse, with the
        // quantity and sign given to the constructor.
        core::UpdateLibOn(wq, core::G().Gs_StoreNo, id, core::G().Gi_LibNo, qty_, op_, QString());
        present_.insert(id);
    }

private:
    QString transFlag_;
    int qty_;
    QString op_;
    QString insert_ = cardInsert();
    QSet<int> present_;
    std::vector<int> places_;
};

// The second database may run under another store number, so its own setting is read to select its
// cards and lines.
QString otherStoreNo(db::Connection& other) {
    return other.scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
        .toString()
        .trimmed();
}

void restoreFrom(db::Connection& other, const QString& sql, const QVariantMap& params,
                 const QString& transFlag, std::optional<int> fromId = std::nullopt) {
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // Created inside the transaction body, so a repeated attempt starts with a freshly read
        // set of ids and not with those of the attempt rolled back.
        CardRestore restore(transFlag, 0, QString());
        restore.begin(wq, fromId);
        db::Query rows = other.exec(sql, params);
        while (rows.next())
            restore.offer(wq, rows);
    });
}

} // namespace

MaintenanceResult RestoreBooks(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    const QString text = in.ClassType.trimmed();
    if (text.isEmpty()) {
        // Without a typed id the cards of all stores in the second database are offered, and
        // repeated ids are dropped by offer().
        restoreFrom(other, QStringLiteral("select * from wq_bookinfo order by id"), {}, QStringLiteral("3"));
        return {};
    }
    const int from = RequireTypedInt(text, u8("起始书目编号"));
    restoreFrom(
        other,
        QStringLiteral("select * from wq_bookinfo where store_no=:store_no and id>=:from_id order by id"),
        {{kStore, otherStoreNo(other)}, {QStringLiteral("from_id"), from}}, QStringLiteral("3"), from);
    return {};
}

// Takes the cards on the second database's distribution lines (ctype 'D') for one client. The join
// returns a card once per line, so a book on three lines is offered three times and added at most
// once.
MaintenanceResult RestoreBooksOfDistribution(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    const int client = RequireTypedInt(in.ClassType, u8("客户编号"));
    restoreFrom(
        other,
        QStringLiteral("select a.* from wq_bookinfo a,wq_sellmemo b where a.store_no=b.store_no and "
                       "a.id=b.book_id and b.ctype='D' and b.store_no=:store_no and b.client_id=:client_id"),
        {{kStore, otherStoreNo(other)}, {QStringLiteral("client_id"), client}}, QStringLiteral("1"));
    return {};
}

MaintenanceResult RestoreBooksOfHistory(const MaintenanceInputs& in) {
    db::Connection& other = RequireOther(in);
    // Only whether the input is empty counts: empty checks wq_loadmemo, any text checks
    // wq_sellmemo.
    const QString lines =
        in.ClassType.isEmpty() ? QStringLiteral("wq_loadmemo") : QStringLiteral("wq_sellmemo");
    const QString store = core::G().Gs_StoreNo;
    db::Connection& wq = core::MainDb();
    db::RunInRetriedTransaction(wq, [&] {
        // Lines whose book has no card in the same store come out of the left join with a null
        // b.id; the grouping lists each such book once.
        QList<int> missing;
        db::Query q = wq.exec(
            QStringLiteral("select a.book_id from ") + lines +
                QStringLiteral(" a left join wq_bookinfo b on a.store_no=b.store_no and a.book_id=b.id "
                               "where a.store_no=:store_no and b.id is null and not a.book_id is null "
                               "group by a.book_id order by a.book_id"),
            {{kStore, store}});
        while (q.next())
            missing << q.value(0).toInt();
        // The ids are all in memory by now, so the selection on wq_bookinfo is closed before cards
        // are inserted into that table.
        q.finish();
        // The card keeps whatever stock row the book already had; a missing one is made.
        CardRestore restore(QStringLiteral("1"), 0, QStringLiteral("+"));
        // begin() is not needed here, as the list holds only ids without a card, each once.
        for (int id : missing) {
            // Looks under the current store's number, not under the second database's own STORE_NO
            // as the other two routines do.
            db::Query card =
                other.exec(QStringLiteral("select * from wq_bookinfo where store_no=:store_no and id=:id"),
                           {{kStore, store}, {QStringLiteral("id"), id}});
            // An id the second database lacks as well is passed over without a message and stays
            // missing.
            if (card.next())
                restore.offer(wq, card);
        }
    });
    return {};
}

} // namespace admin
