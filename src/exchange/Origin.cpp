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

// One field of a card as the two sites have it, each as a download writes it. A field empty at
// either site names nothing: it agrees with no other, not even with another empty one (many shops
// are called 新华书店 and have no telephone on file).
struct Field {
    QString label, here, there;
    Field(QString l, const QString& h, const QString& t)
        : label(std::move(l)), here(core::StripQuotes(h).trimmed()), there(core::StripQuotes(t).trimmed()) {}
    bool empty() const { return here.isEmpty() && there.isEmpty(); }
    bool agrees() const {
        return !here.isEmpty() && !there.isEmpty() && here.compare(there, Qt::CaseInsensitive) == 0;
    }
};

bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The EAN check digit of a body of digits: weights 3 and 1 from its last digit on, modulus 10.
QChar eanCheckDigit(const QString& body) {
    int sum = 0;
    for (qsizetype i = 0; i < body.size(); ++i)
        sum += (body[body.size() - 1 - i].unicode() - u'0') * (i % 2 == 0 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// One key for every form of a code that is an ISBN or an EAN with its check digit right: an ISBN-10
// (hyphens and spaces aside) and the 978 EAN of it give that EAN, an UPC-A its EAN-13; any other
// valid EAN-13 or EAN-8 gives itself. Any other text ("0", "无", a code mistyped by one digit) is
// no ISBN: empty. Two items whose field holds the same such text are not one book by it.
QString isbnKey(const QString& text) {
    QString plain = text.trimmed().toUpper();
    plain.remove(u'-').remove(u' ');
    if (plain.size() == 10 && allDigits(plain.left(9)) && (plain[9] == u'X' || plain[9].isDigit())) {
        if (core::IsbnChecksumError(plain))
            return {};
        const QString body = QStringLiteral("978") + plain.left(9);
        return body + eanCheckDigit(body);
    }
    if (!allDigits(plain))
        return {};
    if (plain.size() == 12)
        plain.prepend(u'0');
    if (plain.size() != 13 && plain.size() != 8)
        return {};
    return eanCheckDigit(plain.chopped(1)) == plain.back() ? plain : QString();
}

// A price as both sites compare and show it: to the cent, none where it is empty.
QString priceText(const QVariant& price) {
    if (price.isNull() || price.toString().trimmed().isEmpty())
        return {};
    return QString::number(price.toDouble(), 'f', 2);
}

// What tells a title from another of its number: its ISBN where both sites have one (an ISBN names
// an edition, whatever either site did to the name since); where neither has one (self-numbered
// items, stationery, older stock), its name, publisher and price together, each filled at both
// sites, which two items of one name may yet share: weak evidence, named. An ISBN at one site only
// tells it from the other. Only a code that is an ISBN or EAN counts as one.
struct TitleFacts {
    Field isbn, name, publish, price;
    QString keyHere, keyThere;
    TitleFacts(const TitleCard& here, const TitleCard& there)
        : isbn(QStringLiteral("ISBN"), here.isbn.toString(), there.isbn.toString()),
          name(QStringLiteral("书名"), here.name.toString(), there.name.toString()),
          publish(QStringLiteral("出版社"), here.publish.toString(), there.publish.toString()),
          price(QStringLiteral("单价"), priceText(here.price), priceText(there.price)),
          keyHere(isbnKey(isbn.here)), keyThere(isbnKey(isbn.there)) {
        // A text that is no ISBN is shown as no ISBN: the clerk is told to give one, not to copy it.
        if (keyHere.isEmpty())
            isbn.here.clear();
        if (keyThere.isEmpty())
            isbn.there.clear();
    }
    HeadRow beside() const {
        if (!keyHere.isEmpty() && !keyThere.isEmpty())
            return keyHere == keyThere ? HeadRow::Same : HeadRow::Other;
        if (!keyHere.isEmpty() || !keyThere.isEmpty())
            return HeadRow::Other;
        return name.agrees() && publish.agrees() && price.agrees() ? HeadRow::Alike : HeadRow::Other;
    }
    // The fields a message names: the ISBN (and the name where it differs too) where a site holds
    // one, else name, publisher and price, which the clerk can give this store's title.
    std::vector<Field> named() const {
        if (!isbn.empty())
            return {isbn, name};
        return {name, publish, price};
    }
};

// Name, telephone and address, each agreeing only where filled at both sites and equal.
std::vector<Field> partnerFields(const QStringList& here, const QStringList& there) {
    const QStringList labels{QStringLiteral("名称"), QStringLiteral("电话"), QStringLiteral("地址")};
    std::vector<Field> out;
    for (qsizetype i = 0; i < labels.size(); ++i)
        out.emplace_back(labels[i], here.value(i), there.value(i));
    return out;
}

// A partner's kind as the clerk knows it.
QString kindName(const QString& kind) {
    const QString k = kind.trimmed();
    if (k == u"P")
        return QStringLiteral("供应商");
    if (k == u"C")
        return QStringLiteral("客户");
    if (k == u"M")
        return QStringLiteral("会员");
    if (k == u"U")
        return QStringLiteral("本公司");
    return k;
}

QString difference(const std::vector<Field>& fields, bool forGood) {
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
    parts << (forGood ? QStringLiteral("本店自编此号，不随总店的变动")
                      : QStringLiteral("两边一致后按总店的为准"));
    return QStringLiteral("（") + parts.join(QStringLiteral("；")) + QStringLiteral("）");
}

// Why a title of the head's number was taken for the head's copy without an ISBN to say so.
const QString kWeakEvidence = QStringLiteral("两边都没有ISBN，书名、出版社、单价相同");

} // namespace

QString WeakCopiesLine(QList<int> ids) {
    std::sort(ids.begin(), ids.end());
    QStringList numbers;
    for (int id : ids)
        numbers << QString::number(id);
    return QStringLiteral("注意: 书目编号") + numbers.join(QStringLiteral("、")) +
           (ids.size() > 1 ? QStringLiteral("（共%1个）").arg(ids.size()) : QString()) + kWeakEvidence +
           QStringLiteral("，按总店的为准");
}

QString TitleCardColumns(const QString& alias) {
    QStringList out;
    for (const char* column : {"isbn", "name", "publish", "price"})
        out << alias + QString::fromLatin1(column);
    return out.join(u',');
}

TitleCard TitleCardOf(const QVariantMap& title) {
    return {title.value("isbn"), title.value("name"), title.value("publish"), title.value("price")};
}

TitleCard TitleCardAt(const db::Query& q, int first) {
    return {q.value(first), q.value(first + 1), q.value(first + 2), q.value(first + 3)};
}

HeadRow TitleBeside(const TitleCard& here, const TitleCard& there) {
    return TitleFacts(here, there).beside();
}

HeadRow PartnerBeside(const QStringList& here, const QStringList& there) {
    if (here.value(3).trimmed() != there.value(3).trimmed())
        return HeadRow::Other;
    const std::vector<Field> fields = partnerFields(here, there);
    int agreeing = 0;
    for (const Field& f : fields)
        agreeing += f.agrees() ? 1 : 0;
    // A name alone is no origin, whatever the other fields hold: many shops share one.
    return agreeing >= 2 ? HeadRow::Same : HeadRow::Other;
}

QString TitleDifference(const TitleCard& here, const TitleCard& there, bool forGood) {
    return difference(TitleFacts(here, there).named(), forGood);
}

QString PartnerDifference(const QStringList& here, const QStringList& there, bool forGood) {
    std::vector<Field> fields = partnerFields(here, there);
    if (here.value(3).trimmed() != there.value(3).trimmed())
        fields.insert(fields.begin(),
                      Field(QStringLiteral("类别"), kindName(here.value(3)), kindName(there.value(3))));
    return difference(fields, forGood);
}

Origins::Origins(const db::Connection& local, QString what, QString store, QSet<QString>* namedInClick,
                 Turn turn, std::function<void(const QString&)> report, QSet<int>* weakInClick)
    : local_(local), what_(std::move(what)), store_(std::move(store)), namedInClick_(namedInClick),
      turn_(std::move(turn)), report_(std::move(report)), weakInClick_(weakInClick) {
    // The kept numbers are few and every click asks whether they agree again; the numbers held for
    // good are as many as this store makes, so they are read only as a pass meets them.
    db::Query q = local_.exec(QStringLiteral("select max_id from wq_maxid where ctype starting with :p"),
                              {{"p", name(QStringLiteral("KEPT"), -1)}});
    while (q.next())
        kept_.insert(q.value(0).toInt());
}

QString Origins::name(const QString& kind, int id) const {
    return kind + what_ + store_ + u'-' + (id < 0 ? QString() : QString::number(id));
}

std::optional<Origin> Origins::recorded(int id) {
    if (own_.contains(id))
        return Origin::Own;
    if (kept_.contains(id))
        return Origin::Kept;
    const auto it = known_.constFind(id);
    if (it != known_.constEnd())
        return *it;
    if (unrecorded_.contains(id))
        return std::nullopt;
    load({id});
    return recorded(id);
}

void Origins::load(const std::vector<int>& ids) {
    std::vector<int> asked;
    for (int id : ids)
        if (!kept_.contains(id) && !own_.contains(id) && !known_.contains(id) && !unrecorded_.contains(id))
            asked.push_back(id);
    ForEachIdChunk(asked, [this](const std::vector<int>& chunk) {
        QVariantList names;
        for (int id : chunk)
            names << name(QStringLiteral("COPY"), id) << name(QStringLiteral("OWN"), id);
        QVariantMap params;
        QHash<int, Origin> found;
        db::Query q = local_.exec(QStringLiteral("select max_id,ctype from wq_maxid where ctype in (") +
                                      ListParams(names, params) + u')',
                                  params);
        // A number held for good is so whatever else an earlier release left recorded of it.
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (q.value(1).toString().startsWith(u"OWN"))
                found.insert(id, Origin::Own);
            else if (!found.contains(id))
                found.insert(id, Origin::Copy);
        }
        for (int id : chunk) {
            const auto it = found.constFind(id);
            if (it == found.constEnd())
                unrecorded_.insert(id);
            else if (*it == Origin::Own)
                own_.insert(id);
            else
                known_.insert(id, Origin::Copy);
        }
    });
}

Origins::Decision Origins::decide(int id, HeadRow head) {
    const std::optional<Origin> r = recorded(id);
    if (r == Origin::Copy || r == Origin::Own)
        return {*r, false};
    if (SameRow(head)) {
        if (head == HeadRow::Alike)
            weak_.insert(id);
        else
            weak_.remove(id);
        return {Origin::Copy, true};
    }
    if (r)
        return {*r, false};
    return {head == HeadRow::None ? Origin::Own : Origin::Kept, true};
}

Origin Origins::of(int id, HeadRow head) {
    const Decision d = decide(id, head);
    if (d.fresh)
        record(id, d.origin);
    return d.origin;
}

void Origins::record(int id, Origin origin) {
    // A number held for good whose row here went (the clerk deleted it) may come again as the head's
    // copy: its record goes. A pass that writes many rows asks once for all such records, not per row.
    if (!kept_.contains(id) && !own_.contains(id) && !known_.contains(id) && !unrecorded_.contains(id))
        loadOwn();
    const auto kind = [](Origin o) {
        return o == Origin::Copy   ? QStringLiteral("COPY")
               : o == Origin::Kept ? QStringLiteral("KEPT")
                                   : QStringLiteral("OWN");
    };
    const bool own = origin != Origin::Copy;
    local_.execSql(
        QStringLiteral("update or insert into wq_maxid(ctype,max_id) values(:c,:v) matching (ctype)"),
        {{"c", name(kind(origin), id)}, {"v", id}});
    // A number changes sides only when its row here went and another came, or when a kept number's
    // card agrees with the head's again: the old record goes. The kept record deleted, not what this
    // object read, tells a turn: a transaction retried after a conflict turns the number again.
    bool turned = false;
    // A number read and found without a record has none of another kind to remove.
    if (!unrecorded_.contains(id) &&
        (own || kept_.contains(id) || own_.contains(id) || wasKept_.contains(id))) {
        for (Origin other : {Origin::Copy, Origin::Kept, Origin::Own}) {
            if (other == origin)
                continue;
            const int gone = local_.execSql(QStringLiteral("delete from wq_maxid where ctype=:c"),
                                            {{"c", name(kind(other), id)}});
            turned = turned || (other == Origin::Kept && !own && gone > 0);
        }
    }
    if (turned && turn_) {
        if (deferring_)
            turned_.push_back(id);
        else
            turn_({id});
    }
    // A turn, and a copy taken on weak evidence, are the decisions the clerk may have to undo.
    const bool weak = !own && weak_.remove(id);
    const QString subject =
        what_ == u"BOOK" ? QStringLiteral("书目编号") : QStringLiteral("客户/供应商/会员编号");
    if (turned && once(QStringLiteral("TURN"), id))
        tell(QStringLiteral("注意: ") + subject + QString::number(id) +
             QStringLiteral("本店的已与总店的一致，按总店的为准") +
             (weak ? QStringLiteral("（") + kWeakEvidence + QStringLiteral("）") : QString()));
    else if (weak && once(QStringLiteral("WEAK"), id)) {
        if (weakInClick_)
            weakInClick_->insert(id);
        else
            tell(WeakCopiesLine({id}));
    }
    own_.remove(id);
    if (origin == Origin::Own)
        own_.insert(id);
    if (origin == Origin::Kept)
        kept_.insert(id);
    else if (kept_.remove(id) && !own)
        wasKept_.insert(id);
    unrecorded_.remove(id);
    known_.insert(id, origin);
}

void Origins::loadOwn() {
    if (ownLoaded_)
        return;
    db::Query q = local_.exec(QStringLiteral("select max_id from wq_maxid where ctype starting with :p"),
                              {{"p", name(QStringLiteral("OWN"), -1)}});
    while (q.next())
        own_.insert(q.value(0).toInt());
    ownLoaded_ = true;
}

void Origins::takeTurned() {
    deferring_ = false;
    if (!turned_.empty() && turn_)
        turn_(turned_);
    turned_.clear();
}

bool Origins::once(const QString& key, int id) {
    const QString named = name(key, id);
    if (told_.contains(named))
        return false;
    told_.insert(named);
    if (!namedInClick_)
        return true;
    if (namedInClick_->contains(named))
        return false;
    namedInClick_->insert(named);
    return true;
}

void Origins::tell(const QString& line) const {
    if (report_)
        report_(line);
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
    return Origins(
        *ctx.sides.local, QStringLiteral("BOOK"), store, ctx.namedClashes,
        [ctx, store](const std::vector<int>& ids) {
            TakeHeadTitles(ctx, store, ids);
            TakeHeadStock(ctx, store, ids);
        },
        ctx.report, ctx.weakTitleCopies);
}

Origins PartnerOrigins(const TransContext& ctx, const QString& store) {
    return Origins(
        *ctx.sides.local, QStringLiteral("CLIENT"), store, ctx.namedClashes,
        [ctx, store](const std::vector<int>& ids) { TakeHeadPartners(ctx, store, ids); }, ctx.report);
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
                  const std::function<HeadRow(const QStringList&, const QStringList&)>& beside) {
    const std::vector<int> kept(origins.kept().begin(), origins.kept().end());
    if (kept.empty())
        return;
    const QHash<int, QStringList> here = cards(*ctx.sides.local, table, columns, ctx.ownStore, kept);
    const QHash<int, QStringList> there = cards(*ctx.sides.remote, table, columns, store, kept);
    std::vector<int> agreeing;
    for (int id : kept) {
        const auto mine = here.constFind(id), theirs = there.constFind(id);
        if (mine == here.constEnd() || theirs == there.constEnd())
            continue;
        const Origins::Decision d = origins.decide(id, beside(*mine, *theirs));
        if (d.fresh && d.origin == Origin::Copy)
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

// This store's rows of `table` made here and not sent up yet (trans_flag "0"; `kinds` narrows them),
// unrecorded, whose number the head store `store` holds no row of: recorded as this store's own for
// good, in one transaction. Where the click sends them up (`goUp`) they are all read, as the upload
// reads them; where it does not, they stay unsent, and only those above the highest number an earlier
// click looked at (the wq_maxid row `mark`) are read: this store numbers its rows from a counter.
void recordOwn(const TransContext& ctx, Origins origins, const QString& store, const QString& table,
               const QString& kinds, const QString& mark, bool goUp) {
    db::Connection& local = *ctx.sides.local;
    const int from =
        local.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"), {{"c", mark}}).toInt();
    std::vector<int> ids;
    db::Query q = local.exec(QStringLiteral("select id from ") + table +
                                 QStringLiteral(" where store_no=:own and trans_flag='0'") +
                                 (goUp ? QString() : QStringLiteral(" and id>:f")) + kinds,
                             goUp ? QVariantMap{{"own", ctx.ownStore}}
                                  : QVariantMap{{"own", ctx.ownStore}, {"f", from}});
    while (q.next())
        ids.push_back(q.value(0).toInt());
    q.finish();
    origins.load(ids);
    std::vector<int> unrecorded;
    for (int id : ids)
        if (!origins.recorded(id))
            unrecorded.push_back(id);
    const int top = ids.empty() ? from : std::max(from, *std::max_element(ids.begin(), ids.end()));
    if (unrecorded.empty() && top == from)
        return;
    // The head's rows of these numbers, read as the turn reads its cards.
    const QHash<int, QStringList> atHead =
        cards(*ctx.sides.remote, table, QStringLiteral("id"), store, unrecorded);
    db::Transaction tx(local);
    for (int id : unrecorded)
        if (!atHead.contains(id))
            origins.record(id, Origin::Own);
    if (top != from)
        local.execSql(
            QStringLiteral("update or insert into wq_maxid(ctype,max_id) values(:c,:v) matching (ctype)"),
            {{"c", mark}, {"v", top}});
    tx.commit();
}

} // namespace

void RecordOwnNumbers(const TransContext& ctx, const QString& store, const OwnNumbers& what) {
    if (what.titles)
        recordOwn(ctx, TitleOrigins(ctx, store), store, QStringLiteral("wq_bookinfo"), {},
                  QStringLiteral("MADEBOOK") + store, what.titlesGoUp);
    recordOwn(ctx, PartnerOrigins(ctx, store), store, QStringLiteral("wq_client"),
              QStringLiteral(" and ctype<>'M'"), QStringLiteral("MADECLIENT") + store, what.partnersGoUp);
}

void TurnAgreeingTitles(const TransContext& ctx, const QString& store) {
    turnAgreeing(ctx, TitleOrigins(ctx, store), store, QStringLiteral("wq_bookinfo"), TitleCardColumns(),
                 [](const QStringList& here, const QStringList& there) {
                     return TitleBeside({here.value(0), here.value(1), here.value(2), here.value(3)},
                                        {there.value(0), there.value(1), there.value(2), there.value(3)});
                 });
}

void TurnAgreeingPartners(const TransContext& ctx, const QString& store) {
    turnAgreeing(
        ctx, PartnerOrigins(ctx, store), store, QStringLiteral("wq_client"),
        QStringLiteral("name,phone,address,ctype"),
        [](const QStringList& here, const QStringList& there) { return PartnerBeside(here, there); });
}

} // namespace exchange
