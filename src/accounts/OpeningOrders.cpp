/*
 * Saves, lists, sums and deletes opening orders of two kinds, which live in two tables but share
 * the same statements. A ctype is first turned into its OpeningKind, whose table name goes into
 * the SQL text while the criteria travel as bound parameters. SaveOpeningOrder fills a one-row
 * Dataset and hands it to DocumentWriter together with the log entry; for a change the row is
 * first set back to what the window loaded, so the update finds it only if nothing moved in
 * between. List and sum are built on one condition and so cover the same orders.
 */
#include "accounts/OpeningOrders.h"

#include "core/Counters.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/OpLog.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/RetriedTransaction.h"

#include <QRegularExpression>

namespace accounts {

const std::vector<OpeningKind>& OpeningKinds() {
    // Built on the first call and kept for the whole run, so the references handed out stay valid.
    // OpeningKindOf picks by position: F has to stay first and E second.
    static const std::vector<OpeningKind> kinds{
        {QStringLiteral("F"), QStringLiteral("期初批销单"), QStringLiteral("C"), QStringLiteral("wq_sell"),
         QStringLiteral("BOOKOUT_SELE"), QStringLiteral("BOOKOUT_DELE")},
        {QStringLiteral("E"), QStringLiteral("期初进货单"), QStringLiteral("P"), QStringLiteral("wq_loading"),
         QStringLiteral("BOOKIN_SELE"), QStringLiteral("BOOKIN_DELE")}};
    return kinds;
}

const OpeningKind& OpeningKindOf(const QString& ctype) {
    return ctype == u"E" ? OpeningKinds()[1] : OpeningKinds()[0];
}

std::optional<double> ParseTypedAmount(const QString& text) {
    // Accepted are 12, 12., .5 and -3.25; refused are a lone minus or point, 1e5, +5 and 1,000.
    // Blank text is refused as well, not read as zero.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

QString NewOpeningOrderNo(const QString& ctype, const QDate& orderDate) {
    const core::RunState& g = core::G();
    const QString datePart = orderDate.toString(QStringLiteral("yyyyMMdd"));
    const QString typeHead =
        g.ORDERHEADSEL == u"1" ? core::GetConfigValue(QStringLiteral("ORDERHEAD") + ctype, {}) : QString();
    const int serial = core::NextOrderSeq(ctype, datePart);
    // Four digits are the least width, not a limit: serial 7 gives 0007, while 12345 is written
    // whole and makes the number one character longer.
    return g.ORDERHEAD + typeHead + datePart + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

namespace {

const QString kColumns = QStringLiteral(
    "store_no,order_no,client_id,order_date,mode_id,remark,money_m,money_s,money_no,operator,ctype,sts_time,"
    "last_uptname");

db::UpdateSql OpeningUpdateSql(const QString& table) {
    // The table name comes from the kind list, never from input.
    db::UpdateSql s;
    // The insert leaves out sts_time and last_uptname, which SaveOpeningOrder sets only for a
    // change. The update leaves operator alone, so a changed order keeps the name it was entered
    // under.
    s.insertSql = QStringLiteral("insert into ") + table +
                  QStringLiteral("(store_no,order_no,client_id,order_date,mode_id,remark,money_m,money_s,"
                                 "money_no,operator,ctype) values(:store_no,:order_no,:client_id,:order_date,"
                                 ":mode_id,:remark,:money_m,:money_s,:money_no,:operator,:ctype)");
    // A voucher settles an order without stamping it, so the open amount is compared as well:
    // a payment booked meanwhile is never overwritten.
    s.modifySql = QStringLiteral("update ") + table +
                  QStringLiteral(" set client_id=:client_id,order_date=:order_date,mode_id=:mode_id,"
                                 "money_m=:money_m,money_s=:money_s,money_no=:money_no,remark=:remark,"
                                 "sts_time=:sts_time,last_uptname=:last_uptname where store_no=:OLD_store_no "
                                 "and order_no=:OLD_order_no and ctype=:OLD_ctype and ") +
                  core::StsTimeUnchangedCondition() +
                  QStringLiteral(" and coalesce(money_no,0)=:loaded_money_no");
    return s;
}

} // namespace

QString SaveOpeningOrder(const OpeningEntry& e) {
    const OpeningKind& kind = OpeningKindOf(e.ctype);
    db::Connection& c = core::MainDb();
    db::Dataset header;
    header.setSql(QStringLiteral("select ") + kColumns + QStringLiteral(" from ") + kind.table +
                  QStringLiteral(" where store_no=:store_no and order_no=:order_no and ctype=:ctype"));
    const bool changing = !e.changingOrderNo.isEmpty();
    const QString orderNo = changing ? e.changingOrderNo : NewOpeningOrderNo(e.ctype, e.orderDate.date());
    // The select has no loaded_money_no; it is bound here for the update condition of
    // OpeningUpdateSql.
    header.setParams({{QStringLiteral("store_no"), e.storeNo},
                      {QStringLiteral("order_no"), changing ? orderNo : QString()},
                      {QStringLiteral("ctype"), e.ctype},
                      {QStringLiteral("loaded_money_no"), e.loadedMoneyNo.toDouble()}});
    header.setUpdateSql(OpeningUpdateSql(kind.table));
    header.open();
    if (changing) {
        if (header.isEmpty())
            throw core::DocumentChangedError(
                QStringLiteral("单据 %1 已被其他工作站删除，不能保存。").arg(orderNo));
        // Compare against what the window loaded, not what is there now.
        header.replaceRows(
            QStringList{QStringLiteral("store_no"), QStringLiteral("order_no"), QStringLiteral("ctype"),
                        QStringLiteral("sts_time"), QStringLiteral("money_no"), QStringLiteral("client_id"),
                        QStringLiteral("operator"), QStringLiteral("last_uptname")},
            {QVariantList{e.storeNo, orderNo, e.ctype, e.loadedStsTime, e.loadedMoneyNo,
                          header.value(QStringLiteral("client_id")), header.value(QStringLiteral("operator")),
                          header.value(QStringLiteral("last_uptname"))}});
        // The replaced row now stands as the old one, so the update's OLD_ parameters carry the
        // window's values and not those just read.
        header.edit();
        // The stamp is the server's time, so workstations with differing clocks don't matter. A
        // second window that still holds the former stamp can no longer save over this change.
        header.setValue(QStringLiteral("sts_time"), core::GetServerDateTime());
        header.setValue(QStringLiteral("last_uptname"), e.operatorName);
    } else {
        header.append();
        header.setValue(QStringLiteral("store_no"), e.storeNo);
        header.setValue(QStringLiteral("order_no"), orderNo);
        header.setValue(QStringLiteral("ctype"), e.ctype);
        header.setValue(QStringLiteral("operator"), e.operatorName);
    }
    header.setValue(QStringLiteral("client_id"), e.clientId);
    header.setValue(QStringLiteral("order_date"), e.orderDate);
    header.setValue(QStringLiteral("mode_id"), e.modeId);
    header.setValue(QStringLiteral("remark"), e.remark.trimmed());
    header.setValue(QStringLiteral("money_m"), e.moneyM);
    header.setValue(QStringLiteral("money_s"), e.moneyS);
    header.setValue(QStringLiteral("money_no"), e.moneyNo);
    header.post();

    core::DocumentSave save;
    save.header = &header;
    save.headerCheck.table = kind.table;
    // The log entry is handed over as an effect instead of being written here, so that it belongs
    // to the same transaction as the order.
    save.effects = [&](db::Connection&) {
        core::WriteOpLog((changing ? QStringLiteral("修改") : QStringLiteral("新增")) + kind.name, orderNo);
    };
    try {
        core::DocumentWriter().write(save);
    } catch (const core::DocumentChangedError&) {
        // This already tells the user what happened, so it passes on ahead of the general database
        // handler below.
        throw;
    } catch (const db::DbError&) {
        if (!changing)
            throw;
        // The stamp still matches, so a voucher has settled the order since it was opened.
        const QVariant now = c.scalar(QStringLiteral("select money_no from ") + kind.table +
                                          QStringLiteral(" where store_no=:s and order_no=:o and ctype=:k"),
                                      {{QStringLiteral("s"), e.storeNo},
                                       {QStringLiteral("o"), orderNo},
                                       {QStringLiteral("k"), e.ctype}});
        // qFuzzyCompare is of no use against zero, hence the 1.0 on both sides. Loaded 500 and now
        // 200 compares 501 with 201, and the message names 200.00. With equal amounts, or no
        // amount to read, a settlement is not the cause and the database error goes on as it was.
        if (now.isNull() || qFuzzyCompare(1.0 + now.toDouble(), 1.0 + e.loadedMoneyNo.toDouble()))
            throw;
        throw core::DocumentChangedError(
            QStringLiteral(
                "单据 %1 打开后已被收付款单结算（未结款现为 %2），不能保存，请重新打开此单后再修改。")
                .arg(orderNo, QString::number(now.toDouble(), 'f', 2)));
    }
    return orderNo;
}

namespace {

// The orders of the list, as "from ... where ..." over the kind's table as o and wq_client as c.
core::SqlCondition listFrom(const OpeningListCriteria& c) {
    // The table name comes from the kind list, never from input.
    core::SqlCondition w{
        QStringLiteral(" from ") + OpeningKindOf(c.ctype).table +
            QStringLiteral(" o join wq_client c on c.store_no=o.store_no and c.id=o.client_id "
                           "where o.store_no=:store_no and o.ctype=:ctype"),
        {{QStringLiteral("store_no"), c.storeNo}, {QStringLiteral("ctype"), c.ctype}}};
    // The join is an inner one: an order whose partner has no row in wq_client appears neither in
    // the list nor in the sum.
    if (c.clientId != 0)
        w += core::SqlCondition{QStringLiteral(" and o.client_id=:client_id"),
                                {{QStringLiteral("client_id"), c.clientId}}};
    if (c.from)
        w += core::SqlCondition{QStringLiteral(" and o.order_date>=:from_date"),
                                {{QStringLiteral("from_date"), *c.from}}};
    // The upper end is exclusive. To include a whole last day the caller passes the midnight that
    // follows it.
    if (c.to)
        w += core::SqlCondition{QStringLiteral(" and o.order_date<:to_date"),
                                {{QStringLiteral("to_date"), *c.to}}};
    // Mode 0 is a real filter value here, unlike client 0, which stands for every partner.
    if (c.modeId >= 0)
        w += core::SqlCondition{QStringLiteral(" and o.mode_id=:mode_id"),
                                {{QStringLiteral("mode_id"), c.modeId}}};
    return w;
}

} // namespace

core::SqlCondition OpeningOrderListSql(const OpeningListCriteria& c) {
    // The mode name is a subselect and not a join, so an order whose mode is missing from the
    // dictionary is still listed, with a null name.
    return QStringLiteral(
               "select c.name,o.store_no,o.order_no,o.ctype,o.client_id,o.mode_id,"
               "(select d.key_word from wq_dict d where d.name='WQ_BOOKOUT' and d.key_id=o.mode_id) "
               "as mode_name,o.money_m,o.money_s,o.money_no,o.order_date,o.remark,o.sts_time") +
           listFrom(c) + QStringLiteral(" order by o.order_date");
}

// With no matching order SQL's sum gives null, not 0, and the caller has to allow for that.
core::SqlCondition OpeningOrderSumSql(const OpeningListCriteria& c) {
    return QStringLiteral("select sum(o.money_s)") + listFrom(c);
}

void DeleteOpeningOrders(const QString& ctype, const QString& storeNo, const QStringList& orderNos) {
    const OpeningKind& kind = OpeningKindOf(ctype);
    db::Connection& c = core::MainDb();
    // The block may run again from the start when the transaction is retried, so it must hold
    // nothing but database work: a counter or a message in it would be repeated.
    db::RunInRetriedTransaction(c, [&] {
        for (const QString& no : orderNos) {
            c.execSql(
                QStringLiteral("delete from ") + kind.table +
                    QStringLiteral(" where store_no=:s and order_no=:o and ctype=:k"),
                {{QStringLiteral("s"), storeNo}, {QStringLiteral("o"), no}, {QStringLiteral("k"), ctype}});
            core::WriteOpLog(QStringLiteral("删除") + kind.name, no);
        }
    });
}

} // namespace accounts
