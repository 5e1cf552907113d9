#include "exchange/Origin.h"

#include "core/SqlText.h"
#include "db/Connection.h"
#include "exchange/RowCopy.h"

#include <QStringList>

namespace exchange {

namespace {

// One field of a card as the two sites have it, each as a download writes it.
struct Field {
    QString label, here, there;
    Field(QString l, const QString& h, const QString& t)
        : label(std::move(l)), here(core::StripQuotes(h).trimmed()), there(core::StripQuotes(t).trimmed()) {}
    // An empty field names nothing: it agrees with no other.
    bool agrees() const { return !here.isEmpty() && here.compare(there, Qt::CaseInsensitive) == 0; }
};

std::vector<Field> titleFields(const QVariant& isbnHere, const QVariant& nameHere, const QVariant& isbnThere,
                               const QVariant& nameThere) {
    return {{QStringLiteral("ISBN"), isbnHere.toString(), isbnThere.toString()},
            {QStringLiteral("书名"), nameHere.toString(), nameThere.toString()}};
}

std::vector<Field> partnerFields(const QStringList& here, const QStringList& there) {
    const QStringList labels{QStringLiteral("名称"), QStringLiteral("电话"), QStringLiteral("地址")};
    std::vector<Field> out;
    for (qsizetype i = 0; i < labels.size(); ++i)
        out.emplace_back(labels[i], here.value(i), there.value(i));
    return out;
}

QString difference(const std::vector<Field>& fields) {
    QStringList parts;
    for (const Field& f : fields) {
        if (f.agrees())
            continue;
        if (f.here.isEmpty() && f.there.isEmpty())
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
    return titleFields(isbnHere, nameHere, isbnThere, nameThere).front().agrees() ? HeadRow::Same
                                                                                  : HeadRow::Other;
}

HeadRow PartnerBeside(const QStringList& here, const QStringList& there) {
    int agreeing = 0;
    for (const Field& f : partnerFields(here, there))
        agreeing += f.agrees() ? 1 : 0;
    return agreeing >= 2 ? HeadRow::Same : HeadRow::Other;
}

QString TitleDifference(const QVariant& isbnHere, const QVariant& nameHere, const QVariant& isbnThere,
                        const QVariant& nameThere) {
    return difference(titleFields(isbnHere, nameHere, isbnThere, nameThere));
}

QString PartnerDifference(const QStringList& here, const QStringList& there) {
    return difference(partnerFields(here, there));
}

Origins::Origins(const db::Connection& local, QString what, QString store, QSet<QString>* namedInClick)
    : local_(local), what_(std::move(what)), store_(std::move(store)), namedInClick_(namedInClick) {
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
    // A number changes sides only when its row here went and another came: the old record goes.
    if (own || kept_.contains(id))
        local_.execSql(QStringLiteral("delete from wq_maxid where ctype=:c"),
                       {{"c", name(own ? QStringLiteral("COPY") : QStringLiteral("KEPT"), id)}});
    if (own)
        kept_.insert(id);
    else
        kept_.remove(id);
    unrecorded_.remove(id);
    known_.insert(id, origin);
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
    return Origins(*ctx.sides.local, QStringLiteral("BOOK"), store, ctx.namedClashes);
}

Origins PartnerOrigins(const TransContext& ctx, const QString& store) {
    return Origins(*ctx.sides.local, QStringLiteral("CLIENT"), store, ctx.namedClashes);
}

} // namespace exchange
