/*
 * Writes book and partner changes into the queue table, one row per store, and translates between
 * the change kinds and their one-character codes. The enum version of the queue call only converts
 * the kind and hands over to the text version, which runs the SQL.
 */
#include "core/BookChanges.h"

#include "core/WQdata.h"

#include <stdexcept>

namespace core {

QString ChangeQueueKindCode(ChangeQueueKind Kind) {
    switch (Kind) {
    case ChangeQueueKind::BookChanged:
        return QStringLiteral("0");
    case ChangeQueueKind::BookDeleted:
        return QStringLiteral("1");
    case ChangeQueueKind::BooksMerged:
        return QStringLiteral("4");
    case ChangeQueueKind::PartnerChanged:
        return QStringLiteral("5");
    case ChangeQueueKind::PartnerDeleted:
        return QStringLiteral("6");
    case ChangeQueueKind::RecommendedBook:
        return QStringLiteral("A");
    }
    return QStringLiteral("0");
}

ChangeQueueKind ChangeQueueKindFromCode(const QString& Code) {
    // Spaces and case do not matter: " a " reads as RecommendedBook. Reading "2" and converting
    // back gives "0", so the round trip does not keep the older code.
    const QString c = Code.trimmed().toUpper();
    if (c == QLatin1String("0") || c == QLatin1String("2"))
        return ChangeQueueKind::BookChanged;
    if (c == QLatin1String("1"))
        return ChangeQueueKind::BookDeleted;
    if (c == QLatin1String("4"))
        return ChangeQueueKind::BooksMerged;
    if (c == QLatin1String("5"))
        return ChangeQueueKind::PartnerChanged;
    if (c == QLatin1String("6"))
        return ChangeQueueKind::PartnerDeleted;
    if (c == QLatin1String("A"))
        return ChangeQueueKind::RecommendedBook;
    throw std::invalid_argument("unknown change queue kind: " + Code.toStdString());
}

void QueueBookChange(const QString& StoreNo, int BookId, ChangeQueueKind Kind, int ReplBookId) {
    QueueBookChangeCode(StoreNo, BookId, ChangeQueueKindCode(Kind), ReplBookId);
}

void QueueBookChangeCode(const QString& StoreNo, int BookId, const QString& Ctype, int ReplBookId) {
    Q_UNUSED(StoreNo);
    db::Connection& wq = MainDb();
    // book_id can also hold a partner id, so the ctype filter keeps partner rows that happen to
    // have the same number. Waiting merge and recommendation rows stay too.
    if (Ctype == ChangeQueueKindCode(ChangeQueueKind::BookDeleted))
        wq.execSql(
            QStringLiteral("delete from jx_uptbooklist where book_id=:book_id and (ctype='0' or ctype='1')"),
            {{QStringLiteral("book_id"), BookId}});
    // The select yields one row per wq_store entry: three stores give three queue rows, an empty
    // table gives none. The casts give the parameters a type, which the engine cannot infer from a
    // bare select list.
    wq.execSql(QStringLiteral("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype) "
                              "select store_no,cast(:book_id as integer),cast(:repl_book_id as integer),"
                              "cast(:ctype as char(1)) from wq_store"),
               {{QStringLiteral("book_id"), BookId},
                {QStringLiteral("repl_book_id"), ReplBookId},
                {QStringLiteral("ctype"), Ctype}});
}

} // namespace core
