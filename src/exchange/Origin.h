#pragma once

#include "exchange/TransContext.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Connection;
}

namespace exchange {

// Whose row this store's title or partner of a number is. Each store numbers its titles and
// partners from its own counter, so the row here of a number the head store also uses is either
// the head's row come down (a copy, which takes the head's changes whatever was edited here since)
// or this store's own (which no change, deletion or merge of the head's row of that number
// touches, and which never stands for the head's row in an order or a stock figure).
enum class Origin { Copy, Own };

// The one record of that decision, read by every pass of a click: one wq_maxid row per number,
// "KEPT" + what + store + "-" + id for this store's own rows (as earlier releases marked them) and
// "COPY" + what + store + "-" + id for copies. A pass writes a decision on `local` in the
// transaction it has open, so it commits with the rows it guards.
class Origins {
public:
    // what: "BOOK" or "CLIENT"; store: the head store whose rows of these numbers come down;
    // markName: the counter of its rows come down here ("BOOKINFO"/"CLIENT" + store); byMark:
    // whether that counter says how far they all came (not when only the titles on orders come).
    Origins(const db::Connection& local, QString what, QString store, const QString& markName,
            bool byMark = true, QSet<QString>* namedInClick = nullptr);

    // The recorded origin of the number; nothing when no pass has decided it yet.
    std::optional<Origin> recorded(int id);
    // The origin of this store's row of the number, which must be here: as recorded, else decided
    // now and recorded. A row no pass recorded came before the record existed: above the counter of
    // the head's rows come down it is this store's own (the head's has not come yet); at or below it,
    // it is a copy, since every clash a download met was marked.
    Origin of(int id);
    void record(int id, Origin origin);
    // Only the own numbers recorded when this object was made (no query per number).
    bool keptOwn(int id) const { return kept_.contains(id); }
    // True the first time the number is named as a clash: once a click (once a pass without one).
    bool firstMention(int id);

private:
    QString name(const QString& kind, int id) const;

    const db::Connection& local_;
    QString what_, store_;
    std::optional<int> mark_;
    QSet<int> kept_;
    QHash<int, Origin> known_;
    QSet<int> named_;
    QSet<QString>* namedInClick_;
};

// The record of whose titles (partners) of the head store `store`'s numbers are here, as every
// pass reads it.
Origins TitleOrigins(const TransContext& ctx, const QString& store);
Origins PartnerOrigins(const TransContext& ctx, const QString& store);

} // namespace exchange
