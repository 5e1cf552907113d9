#include "exchange/Origin.h"

#include "db/Connection.h"

namespace exchange {

Origins::Origins(const db::Connection& local, QString what, QString store, const QString& markName,
                 bool byMark, QSet<QString>* namedInClick)
    : local_(local), what_(std::move(what)), store_(std::move(store)), namedInClick_(namedInClick) {
    if (byMark) {
        const QVariant mark =
            local_.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:c"), {{"c", markName}});
        if (!mark.isNull())
            mark_ = mark.toInt();
    }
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
    if (local_
            .scalar(QStringLiteral("select count(*) from wq_maxid where ctype=:c"),
                    {{"c", name(QStringLiteral("COPY"), id)}})
            .toInt() > 0) {
        known_.insert(id, Origin::Copy);
        return Origin::Copy;
    }
    return std::nullopt;
}

Origin Origins::of(int id) {
    if (const std::optional<Origin> r = recorded(id))
        return *r;
    const Origin decided = mark_ && id > *mark_ ? Origin::Own : Origin::Copy;
    record(id, decided);
    return decided;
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
    return Origins(*ctx.sides.local, QStringLiteral("BOOK"), store, QStringLiteral("BOOKINFO") + store,
                   ctx.downOrderBook != u"1", ctx.namedClashes);
}

Origins PartnerOrigins(const TransContext& ctx, const QString& store) {
    return Origins(*ctx.sides.local, QStringLiteral("CLIENT"), store, QStringLiteral("CLIENT") + store, true,
                   ctx.namedClashes);
}

} // namespace exchange
