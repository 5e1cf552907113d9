#include "exchange/Origin.h"

#include "core/BookCodes.h"
#include "core/SqlText.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "exchange/BookExchange.h"
#include "exchange/ClientExchange.h"
#include "exchange/RowCopy.h"
#include "exchange/StockExchange.h"

#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

namespace exchange {

namespace {

// One field of a card as the two sites have it, each as a download writes it.
struct Field {
    QString label, here, there;
    bool bothEmptyAgree = false; // set where a field empty at both sites counts as agreeing
    Field(QString l, const QString& h, const QString& t)
        : label(std::move(l)), here(core::StripQuotes(h).trimmed()), there(core::StripQuotes(t).trimmed()) {}
    bool empty() const { return here.isEmpty() && there.isEmpty(); }
    // An empty field names nothing: it agrees with no other, unless it counts as agreeing empty.
    bool agrees() const {
        if (empty())
            return bothEmptyAgree;
        return !here.isEmpty() && here.compare(there, Qt::CaseInsensitive) == 0;
    }
};

// One book under any of the forms its ISBN is stored in (7536600011, 7-5366-0001-1,
// 9787536600010); any other code only as the same text.
bool sameIsbn(const QString& here, const QString& there) {
    const QStringList forms = core::IsbnForms(here);
    for (const QString& form : core::IsbnForms(there))
        if (forms.contains(form))
            return true;
    return false;
}

// What tells a title from another of its number: its ISBN where both sites have one (an ISBN names
// an edition, whatever either site did to the name since); where either has none (self-numbered
// items, stationery, older stock), its name.
struct TitleFacts {
    Field isbn, name;
    TitleFacts(const QVariant& isbnHere, const QVariant& nameHere, const QVariant& isbnThere,
               const QVariant& nameThere)
        : isbn(QStringLiteral("ISBN"), isbnHere.toString(), isbnThere.toString()),
          name(QStringLiteral("书名"), nameHere.toString(), nameThere.toString()) {
        name.bothEmptyAgree = true;
    }
    bool byIsbn() const { return !isbn.here.isEmpty() && !isbn.there.isEmpty(); }
    bool same() const { return byIsbn() ? sameIsbn(isbn.here, isbn.there) : name.agrees(); }
    // The fields a message names: the ISBN (and the name where it differs too) where it decides,
    // else the name alone, which the clerk can give this store's title.
    std::vector<Field> named() const {
        if (!byIsbn())
            return {name};
        return {isbn, name};
    }
};

// Name, telephone and address; a telephone or address empty at both sites agrees where the names
// agree ({新华书店, no telephone, no address} at both is one partner).
std::vector<Field> partnerFields(const QStringList& here, const QStringList& there) {
    const QStringList labels{QStringLiteral("名称"), QStringLiteral("电话"), QStringLiteral("地址")};
    std::vector<Field> out;
    for (qsizetype i = 0; i < labels.size(); ++i)
        out.emplace_back(labels[i], here.value(i), there.value(i));
    const bool namesAgree = out.front().agrees();
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i].bothEmptyAgree = namesAgree;
    return out;
}

QString difference(const std::vector<Field>& fields) {
    QStringList parts;
    for (const Field& f : fields) {
        if (f.agrees())
            continue;
        if (f.empty())
            parts << f.label + QStringLiteral("：两边都空");
        else
            parts << f.label + QStringLiteral("：本店“") + f.here + QStringLiteral("”，总店“") + f.there +
                         QStringLiteral("”");
    }
    parts << QStringLiteral("两边一致后按总店的为准");
    return QStringLiteral("（") + parts.join(QStringLiteral("；")) + QStringLiteral("）");
}

} // namespace

HeadRow TitleBeside(const QVariant& isbnHere, const QVariant& nameHere, const QVariant& isbnThere,
                    const QVariant& nameThere) {
    return TitleFacts(isbnHere, nameHere, isbnThere, nameThere).same() ? HeadRow::Same : HeadRow::Other;
}

HeadRow PartnerBeside(const QStringList& here, const QStringList& there) {
    int agreeing = 0;
    for (const Field& f : partnerFields(here, there))
        agreeing += f.agrees() ? 1 : 0;
    return agreeing >= 2 ? HeadRow::Same : HeadRow::Other;
}

QString TitleDifference(const QVariant& isbnHere, const QVariant& nameHere, const QVariant& isbnThere,
                        const QVariant& nameThere) {
    return difference(TitleFacts(isbnHere, nameHere, isbnThere, nameThere).named());
}

QString PartnerDifference(const QStringList& here, const QStringList& there) {
    return difference(partnerFields(here, there));
}

Origins::Origins(const db::Connection& local, QString what, QString store, QSet<QString>* namedInClick,
                 Turn turn)
    : local_(local), what_(std::move(what)), store_(std::move(store)), namedInClick_(namedInClick),
      turn_(std::move(turn)) {
    db::Query q = local_.exec(QStringLiteral("select max_id from wq_maxid where ctype starting with :p"),
                              {{"p", name(QStringLiteral("KEPT"), -1)}});
    while (q.next())
        kept_.insert(q.value(0).toInt());
}

QString Origins::name(const QString& kind, int id) const {
    return kind + what_ + store_ + u'-' + (id < 0 ? QString() : QString::number(id));
}

std::optional<Origin> Origins::recorded(int id) {
    if (kept_.contains(id))
        return Origin::Own;
    const auto it = known_.constFind(id);
    if (it != known_.constEnd())
        return *it;
    if (unrecorded_.contains(id))
        return std::nullopt;
    if (local_
            .scalar(QStringLiteral("select count(*) from wq_maxid where ctype=:c"),
                    {{"c", name(QStringLiteral("COPY"), id)}})
            .toInt() > 0) {
        known_.insert(id, Origin::Copy);
        return Origin::Copy;
    }
    unrecorded_.insert(id);
    return std::nullopt;
}

void Origins::load(const std::vector<int>& ids) {
    std::vector<int> asked;
    for (int id : ids)
        if (!kept_.contains(id) && !known_.contains(id) && !unrecorded_.contains(id))
            asked.push_back(id);
    ForEachIdChunk(asked, [this](const std::vector<int>& chunk) {
        QVariantList names;
        for (int id : chunk)
            names << name(QStringLiteral("COPY"), id);
        QVariantMap params;
        QSet<int> copies;
        db::Query q = local_.exec(QStringLiteral("select max_id from wq_maxid where ctype in (") +
                                      ListParams(names, params) + u')',
                                  params);
        while (q.next())
            copies.insert(q.value(0).toInt());
        for (int id : chunk) {
            if (copies.contains(id))
                known_.insert(id, Origin::Copy);
            else
                unrecorded_.insert(id);
        }
    });
}

Origins::Decision Origins::decide(int id, HeadRow head) {
    if (const std::optional<Origin> r = recorded(id)) {
        if (*r == Origin::Own && head == HeadRow::Same)
            return {Origin::Copy, true};
        return {*r, false};
    }
    return {head == HeadRow::Same ? Origin::Copy : Origin::Own, true};
}

Origin Origins::of(int id, HeadRow head) {
    const Decision d = decide(id, head);
    if (d.fresh)
        record(id, d.origin);
    return d.origin;
}

void Origins::record(int id, Origin origin) {
    const bool own = origin == Origin::Own;
    local_.execSql(
        QStringLiteral("update or insert into wq_maxid(ctype,max_id) values(:c,:v) matching (ctype)"),
        {{"c", name(own ? QStringLiteral("KEPT") : QStringLiteral("COPY"), id)}, {"v", id}});
    // A number changes sides only when its row here went and another came, or when its card here
    // agrees with the head's again: the old record goes. The record deleted, not what this object
    // read, tells a turn: a transaction retried after a conflict turns the number again.
    bool turned = false;
    if (own || kept_.contains(id) || wasKept_.contains(id))
        turned =
            local_.execSql(QStringLiteral("delete from wq_maxid where ctype=:c"),
                           {{"c", name(own ? QStringLiteral("COPY") : QStringLiteral("KEPT"), id)}}) > 0 &&
            !own;
    if (turned && turn_) {
        if (deferring_)
            turned_.push_back(id);
        else
            turn_({id});
    }
    if (own) {
        kept_.insert(id);
    } else if (kept_.remove(id)) {
        wasKept_.insert(id);
    }
    unrecorded_.remove(id);
    known_.insert(id, origin);
}

void Origins::takeTurned() {
    deferring_ = false;
    if (!turned_.empty() && turn_)
        turn_(turned_);
    turned_.clear();
}

bool Origins::firstMention(int id) {
    if (named_.contains(id))
        return false;
    named_.insert(id);
    if (!namedInClick_)
        return true;
    const QString key = name(QString(), id);
    if (namedInClick_->contains(key))
        return false;
    namedInClick_->insert(key);
    return true;
}

Origins TitleOrigins(const TransContext& ctx, const QString& store) {
    return Origins(*ctx.sides.local, QStringLiteral("BOOK"), store, ctx.namedClashes,
                   [ctx, store](const std::vector<int>& ids) {
                       TakeHeadTitles(ctx, store, ids);
                       TakeHeadStock(ctx, store, ids);
                   });
}

Origins PartnerOrigins(const TransContext& ctx, const QString& store) {
    return Origins(*ctx.sides.local, QStringLiteral("CLIENT"), store, ctx.namedClashes,
                   [ctx, store](const std::vector<int>& ids) { TakeHeadPartners(ctx, store, ids); });
}

namespace {

// The rows of `table` of a store's numbers at a site, as column lists by number, in one statement
// per chunk.
QHash<int, QStringList> cards(const db::Connection& c, const QString& table, const QString& columns,
                              const QString& store, const std::vector<int>& ids) {
    QHash<int, QStringList> out;
    ForEachIdChunk(ids, [&](const std::vector<int>& chunk) {
        QVariantMap params{{"s", store}};
        db::Query q =
            c.exec(QStringLiteral("select id,") + columns + QStringLiteral(" from ") + table +
                       QStringLiteral(" where store_no=:s and id in (") + IdParams(chunk, params) + u')',
                   params);
        while (q.next()) {
            QStringList facts;
            for (int i = 1; i < q.record().count(); ++i)
                facts << q.value(i).toString();
            out.insert(q.value(0).toInt(), facts);
        }
    });
    return out;
}

void turnAgreeing(const TransContext& ctx, Origins origins, const QString& store, const QString& table,
                  const QString& columns,
                  const std::function<bool(const QStringList&, const QStringList&)>& same) {
    const std::vector<int> kept(origins.kept().begin(), origins.kept().end());
    if (kept.empty())
        return;
    const QHash<int, QStringList> here = cards(*ctx.sides.local, table, columns, ctx.ownStore, kept);
    const QHash<int, QStringList> there = cards(*ctx.sides.remote, table, columns, store, kept);
    std::vector<int> agreeing;
    for (int id : kept) {
        const auto mine = here.constFind(id), theirs = there.constFind(id);
        if (mine != here.constEnd() && theirs != there.constEnd() && same(*mine, *theirs))
            agreeing.push_back(id);
    }
    if (agreeing.empty())
        return;
    std::sort(agreeing.begin(), agreeing.end());
    db::Transaction tx(*ctx.sides.local);
    origins.deferTurns();
    for (int id : agreeing)
        origins.record(id, Origin::Copy);
    origins.takeTurned();
    tx.commit();
}

} // namespace

void TurnAgreeingTitles(const TransContext& ctx, const QString& store) {
    turnAgreeing(ctx, TitleOrigins(ctx, store), store, QStringLiteral("wq_bookinfo"),
                 QStringLiteral("isbn,name"), [](const QStringList& here, const QStringList& there) {
                     return TitleBeside(here.value(0), here.value(1), there.value(0), there.value(1)) ==
                            HeadRow::Same;
                 });
}

void TurnAgreeingPartners(const TransContext& ctx, const QString& store) {
    turnAgreeing(ctx, PartnerOrigins(ctx, store), store, QStringLiteral("wq_client"),
                 QStringLiteral("name,phone,address"), [](const QStringList& here, const QStringList& there) {
                     return PartnerBeside(here, there) == HeadRow::Same;
                 });
}

} // namespace exchange
