/*
 * Turns the partner search boxes into one select statement and writes changed member points,
 * locally or on the sharing server. BuildPartnerQuery collects conditions with bound values, and
 * InlineParams can turn the same statement into plain text. The two points functions write the
 * same column and the same log text, but the local one works inside a transaction while the shared
 * one stops at a server error. PointsText gives numbers one form for statements and log entries.
 */
#include "masterdata/PartnerFind.h"

#include "core/BookChanges.h"
#include "core/MemberSharing.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/SqlParams.h"
#include "db/Transaction.h"

#include <QRegularExpression>

namespace masterdata {

// A kind other than 1 or 2 gives "P", not just kind 0.
QString PartnerKindLetter(int kind) {
    return kind == 1 ? QStringLiteral("C") : kind == 2 ? QStringLiteral("M") : QStringLiteral("P");
}

QString SharingOffMessage() {
    return QStringLiteral("会员共享服务器没有设置（network.ini 的 [membshare]），不能读写共享会员资料。");
}

namespace {

// Makes one condition with its own new parameter name, so that many can be joined into one
// statement without one value replacing another. With " and id = " and 7 the text ends in a colon
// and the new name, and 7 goes into params under that name.
core::SqlCondition bound(const QString& textBefore, const QVariant& value, const QString& textAfter = {}) {
    const QString name = core::NewSqlParamName();
    core::SqlCondition c;
    c.text = textBefore + u':' + name + textAfter;
    c.params.insert(name, value);
    return c;
}

bool isNumber(const QString& text, double* value = nullptr) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

// A column name cannot be bound as a parameter, so the sort text is matched against this fixed
// list and never enters the statement itself. Unknown or empty text gives an empty result, and the
// query then has no order by.
QString orderColumn(const QString& order) {
    if (order == u"名称")
        return QStringLiteral("name");
    if (order == u"编号")
        return QStringLiteral("id");
    if (order == u"地区")
        return QStringLiteral("province");
    if (order == u"类别")
        return QStringLiteral("cclass");
    if (order == u"会员类别")
        return QStringLiteral("member_class,member_no");
    if (order == u"购书金额")
        return QStringLiteral("sub_money desc");
    return {};
}

} // namespace

// Each filled box adds a condition that starts with " and ", which fits because every base select
// already has a where. Input that is not a number returns at once with error set, before q.sql is
// filled.
PartnerQuery BuildPartnerQuery(const PartnerCriteria& c) {
    PartnerQuery q;
    const QString base = c.kind == 0   ? QStringLiteral("select * from wq_client where ctype='P'")
                         : c.kind == 1 ? QStringLiteral("select * from wq_client where ctype='C' and id<>1")
                                       : QStringLiteral("select * from wq_client where ctype='M'");
    const QString& mode = c.matchMode;
    auto match = [&](const QString& field, const QString& value) {
        return core::BuildMatchCondition(field, value, mode, QStringLiteral("0"));
    };

    core::SqlCondition cond;
    if (!c.code.isEmpty()) {
        bool ok = false;
        // toInt refuses "12a" and "1.5", and also a number too large for an int, so all of these
        // lead to the message below.
        const int id = c.code.toInt(&ok);
        if (!ok) {
            q.error = QStringLiteral("编号必须是整数！");
            return q;
        }
        cond += bound(QStringLiteral(" and id = "), id);
    }
    if (!c.name.isEmpty())
        cond += match(QStringLiteral("name"), c.name);
    if (!c.nameJp.isEmpty())
        cond += match(QStringLiteral("name_jp"), c.nameJp.toUpper());
    if (!c.province.isEmpty())
        cond += match(QStringLiteral("province"), c.province);
    if (!c.city.isEmpty()) {
        // A leading asterisk turns the city box into a store search: "*003" asks for store_no =
        // "003" and leaves the city out.
        if (c.city.startsWith(u'*'))
            cond += bound(QStringLiteral(" and store_no = "), c.city.mid(1).trimmed());
        else
            cond += match(QStringLiteral("city"), c.city);
    }
    if (!c.contact.isEmpty())
        cond += match(QStringLiteral("contact"), c.contact);
    if (!c.phone.isEmpty())
        cond += match(QStringLiteral("phone"), c.phone);
    // An operator limited to his own partners is compared by equality: a part of a name would
    // also find the partners of colleagues whose names contain it.
    if (!c.ownSalesman.isEmpty())
        cond += bound(QStringLiteral(" and salesman = "), c.ownSalesman);
    else if (!c.salesman.isEmpty())
        cond += bound(QStringLiteral(" and salesman like "), QString(u'%' + c.salesman + u'%'));
    if (!c.cclass.isEmpty())
        cond += bound(QStringLiteral(" and cclass = "), c.cclass);
    if (!c.department.isEmpty())
        cond += bound(QStringLiteral(" and department = "), c.department);
    if (!c.memberClass.isEmpty())
        cond += bound(QStringLiteral(" and member_class = "), c.memberClass);
    if (!c.ffMan.isEmpty())
        cond += match(QStringLiteral("ff_man"), c.ffMan);
    if (!c.busiMan.isEmpty())
        cond += match(QStringLiteral("busiman"), c.busiMan);
    if (!c.memberNo.isEmpty()) {
        // Without a chosen match mode the member number must be equal; the other text boxes hand
        // the empty mode on to BuildMatchCondition.
        if (!mode.isEmpty())
            cond += match(QStringLiteral("member_no"), c.memberNo);
        else
            cond += bound(QStringLiteral(" and member_no = "), c.memberNo);
    }
    // For suppliers and customers the two amounts are ignored, even when they hold text that is no
    // number. For members both limits are inclusive: 100 and 500 find sub_money from 100 to 500.
    if (c.kind == 2) {
        const struct {
            const QString& text;
            const char* op;
        } bounds[] = {{c.buyMoneyMin, " and sub_money >= "}, {c.buyMoneyMax, " and sub_money <= "}};
        for (const auto& b : bounds) {
            if (b.text.isEmpty())
                continue;
            double v = 0;
            if (!isNumber(b.text, &v)) {
                q.error = QStringLiteral("会员购书金额必须是数字！");
                return q;
            }
            cond += bound(QLatin1String(b.op), v);
        }
    }
    // Taken before the store is added, so a search narrowed by storeNo alone still counts as
    // having no conditions.
    q.hasConditions = !cond.isEmpty();

    core::SqlCondition sql;
    sql += base;
    if (!c.storeNo.isEmpty())
        sql += bound(QStringLiteral(" and store_no = "), c.storeNo);
    sql += cond;
    const QString order = orderColumn(c.order);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    q.sql = sql;
    return q;
}

QString InlineParams(const core::SqlCondition& sql) {
    // The parsed text holds a one-character placeholder at each listed position, which is why the
    // replace below removes exactly one character.
    const db::ParsedSql parsed = db::parseNamedParams(sql.text);
    QString out = parsed.sql;
    // Back to front, so the earlier positions stay valid.
    for (qsizetype i = parsed.positions.size() - 1; i >= 0; --i) {
        const QVariant v = db::paramValue(sql.params, parsed.paramNames.at(i));
        QString literal;
        if (db::isSqlNull(v))
            literal = QStringLiteral("null");
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            literal = QString::number(v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            literal = PointsText(v.toDouble());
        else
            literal = db::QuoteLiteral(v.toString());
        out.replace(parsed.positions.at(i), 1, literal);
    }
    return out;
}

QString PointsText(double value) {
    // Six decimals are always written first, so the pattern can only strip zeros after the point:
    // 12.5 becomes "12.500000" and then "12.5", and 100 becomes "100.000000" and then "100". The
    // form has no exponent, and digits past the sixth decimal are rounded.
    return QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

void ChangeMemberPointsLocal(const PointsChange& c) {
    db::Connection& con = core::WQdata->WQdb;
    db::Transaction t(con);
    // Ids repeat between stores, so a member is addressed by store number and id together.
    const QVariantMap key{{QStringLiteral("store_no"), c.storeNo}, {QStringLiteral("id"), c.id}};
    const QString flag =
        con.scalar(QStringLiteral("select trans_flag from wq_client where store_no=:store_no and id=:id"),
                   key)
            .toString()
            .trimmed();
    QVariantMap params = key;
    params.insert(QStringLiteral("sub_money"), c.newValue);
    con.execSql(
        QStringLiteral("update wq_client set ") +
            (flag == u"1" ? QStringLiteral(" trans_flag='2',") : QString()) +
            QStringLiteral(" sub_money=:sub_money where store_no=:store_no and id = :id and ctype='M'"),
        params);
    // A change of member 88 from 10 to 12.5 is logged as "88:10-12.5".
    core::WriteOpLog(core::OpLogType::ChangePoints,
                     c.memberNo + u':' + PointsText(c.oldValue) + u'-' + PointsText(c.newValue));
    // The member's own store goes into the queue as a number, so "003" is passed as 3; text that
    // is no number would become 0.
    if (c.queue)
        core::QueueBookChange(core::G().Gs_StoreNo, c.id, core::ChangeQueueKind::PartnerChanged,
                              c.storeNo.trimmed().toInt());
    t.commit();
}

bool ChangeMemberPointsShared(const PointsChange& c) {
    core::ServerExecSql(QStringLiteral("update wq_client set sub_money=") + PointsText(c.newValue) +
                        QStringLiteral(" where store_no=") + db::QuoteLiteral(c.storeNo) +
                        QStringLiteral(" and id = ") + QString::number(c.id) +
                        QStringLiteral(" and ctype='M'"));
    // Checked straight after the update, so a change the server refused leaves neither a log entry
    // nor a queue row.
    if (core::G().Gb_MembError)
        return false;
    core::WriteServerOpLog(core::OpLogType::ChangePoints,
                           c.memberNo + u':' + PointsText(c.oldValue) + u'-' + PointsText(c.newValue));
    if (c.queue)
        core::QueueBookChange(core::G().Gs_StoreNo, c.id, core::ChangeQueueKind::PartnerChanged,
                              c.storeNo.trimmed().toInt());
    return true;
}

} // namespace masterdata
