#include "core/Counters.h"

#include "core/Dialect.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace core {

namespace {

const QString kCounterLinkName = QStringLiteral("WQcounterLink");

// Holds the counters' connection as a child of the data module, so it lives and dies with
// WQdb's owner and a new data module (a new login, a new test database) gets a fresh one.
class CounterLink : public QObject {
public:
    explicit CounterLink(QObject* parent) : QObject(parent) { setObjectName(kCounterLinkName); }
    db::Connection connection{QStringLiteral("WQcounter")};
};

CounterLink* findCounterLink() {
    if (!WQdata)
        return nullptr;
    return dynamic_cast<CounterLink*>(
        WQdata->findChild<QObject*>(kCounterLinkName, Qt::FindDirectChildrenOnly));
}

db::Connection& mainConnection() {
    if (!WQdata || !WQdata->WQdb.connected())
        throw db::DbError(QStringLiteral("数据库未连接"));
    return WQdata->WQdb;
}

// Where a counter transaction runs: on WQdb when it is free, else beside the caller's
// transaction on the counters' own connection.
db::Connection& counterTarget() {
    db::Connection& main = mainConnection();
    return main.inTransaction() ? CounterConnection() : main;
}

void rollbackQuietly(db::Connection& c) {
    try {
        c.rollback();
    } catch (const db::DbError&) {
        // The original failure is the one worth reporting.
    }
}

// Runs work in a short transaction of its own on c and commits it; a concurrency conflict
// starts over in a fresh transaction after a short random pause, any other failure rolls back and
// propagates.
//
// The counter waits for a locked row only CounterLockTimeoutSeconds() in all: the row may be held
// by a transaction that will not end while we wait (the caller's own, on the other connection, or
// a clerk's save stopped at a question), and a window blocked without end is worse than a clear
// refusal. The refusal comes from the clock, never from how one attempt ended: an update conflict
// with a holder that has just committed, or even a lock wait the server cut short, is retried as
// long as the time has not passed, and each fresh attempt waits only for what is left of it.
// lockedRow names the row for the refusal.
template <typename Work>
auto inCounterTransaction(db::Connection& c, const QString& lockedRow, Work&& work) -> decltype(work()) {
    const int timeout = CounterLockTimeoutSeconds();
    const qint64 timeoutMs = qint64(timeout) * 1000;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qint64 leftMs = timeoutMs - waited.elapsed();
        c.startTransactionWithLockTimeout(int(std::max<qint64>(1, (leftMs + 999) / 1000)));
        try {
            auto result = work();
            c.commit();
            return result;
        } catch (const db::DbError& e) {
            rollbackQuietly(c);
            if (!db::IsConcurrentWriteConflict(e))
                throw;
            if (waited.elapsed() >= timeoutMs)
                throw db::DbError(QStringLiteral("单号计数器被占用：%1正被另一个未完成的事务锁定，等了 %2 "
                                                 "秒仍未释放。请先完成或取消那边的操作，再试一次。")
                                      .arg(lockedRow)
                                      .arg(timeout));
        } catch (...) {
            rollbackQuietly(c);
            throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(2, 25)));
    }
}

QString maxIdRow(const QString& CType) {
    return QStringLiteral("计数器“%1”").arg(CType);
}

// A counter value given as text; the column is an integer, so anything else is refused here
// rather than by a failed statement.
int counterValue(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("计数器的值必须是整数：") + text);
    return value;
}

} // namespace

int CounterLockTimeoutSeconds() {
    bool ok = false;
    const int seconds =
        RegValue(QStringLiteral("CounterLockTimeout"), QStringLiteral("*"), QStringLiteral("0")).toInt(&ok);
    return ok && seconds > 0 ? seconds : 5;
}

db::Connection& CounterConnection() {
    db::Connection& main = mainConnection();
    CounterLink* link = findCounterLink();
    if (!link)
        link = new CounterLink(WQdata);
    db::Connection& c = link->connection;
    if (c.params() != main.params()) {
        c.close();
        c.params() = main.params();
    }
    c.open();
    return c;
}

void CloseCounterConnection() {
    if (CounterLink* link = findCounterLink())
        link->connection.close();
}

int NewMaxIdOn(db::Connection& c, const QString& CType) {
    const QVariantMap key{{QStringLiteral("ctype"), CType}};
    return inCounterTransaction(c, maxIdRow(CType), [&] {
        if (c.execSql(QStringLiteral("update wq_maxid set max_id=max_id+1 where ctype=:ctype"), key) == 0) {
            c.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,1)"), key);
            return 1;
        }
        return c.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"), key).toInt();
    });
}

int NewMaxId(const QString& CType) {
    return NewMaxIdOn(counterTarget(), CType);
}

int NewMaxIdBlock(const QString& CType, int Count) {
    if (Count < 1)
        throw std::invalid_argument("NewMaxIdBlock: count below 1");
    db::Connection& c = counterTarget();
    const QVariantMap params{{QStringLiteral("ctype"), CType}, {QStringLiteral("n"), Count}};
    return inCounterTransaction(c, maxIdRow(CType), [&] {
        if (c.execSql(QStringLiteral("update wq_maxid set max_id=coalesce(max_id,0)+:n where ctype=:ctype"),
                      params) == 0)
            c.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,:n)"), params);
        return c.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"), params).toInt() -
               Count + 1;
    });
}

void RaiseMaxIdTo(const QString& CType, int Value) {
    db::Connection& c = counterTarget();
    const QVariantMap params{{QStringLiteral("ctype"), CType}, {QStringLiteral("v"), Value}};
    inCounterTransaction(c, maxIdRow(CType), [&] {
        if (c.execSql(QStringLiteral("update wq_maxid set max_id=:v where ctype=:ctype and "
                                     "(max_id is null or max_id<:v)"),
                      params) == 0 &&
            c.scalar(QStringLiteral("select count(*) from wq_maxid where ctype=:ctype"), params).toInt() == 0)
            c.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,:v)"), params);
        return 0;
    });
}

QString GetMaxId(const QString& CType, const QString& Default) {
    db::Connection& c = counterTarget();
    return inCounterTransaction(c, maxIdRow(CType), [&]() -> QString {
        const QVariant stored = c.scalar(QStringLiteral("select max_id from wq_maxid where ctype=:ctype"),
                                         {{QStringLiteral("ctype"), CType}});
        if (!stored.isNull())
            return QString::number(stored.toLongLong());
        c.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,:max_id)"),
                  {{QStringLiteral("ctype"), CType}, {QStringLiteral("max_id"), counterValue(Default)}});
        return Default;
    });
}

void SetMaxId(const QString& CType, const QString& Value) {
    const int value = counterValue(Value.trimmed().isEmpty() ? QStringLiteral("0") : Value);
    const QVariantMap params{{QStringLiteral("ctype"), CType}, {QStringLiteral("max_id"), value}};
    db::Connection& c = counterTarget();
    inCounterTransaction(c, maxIdRow(CType), [&] {
        if (c.execSql(QStringLiteral("update wq_maxid set max_id=:max_id where ctype=:ctype"), params) == 0)
            c.execSql(QStringLiteral("insert into wq_maxid(ctype,max_id) values(:ctype,:max_id)"), params);
        return 0;
    });
}

OrderCounterKey OrderCounterFor(const QString& CType, const QString& DatePart) {
    // An own-barcode prefix counts on one counter per prefix.
    if (CType.size() >= 7)
        return {QStringLiteral("SELFBARCODE"), CType};
    const RunState& g = G();
    if (g.ORDERHEADSEL == u"1") {
        // Keyed by the head's value, so types that share a head share a serial.
        QString name = QStringLiteral("ORDERHEAD") + GetConfigValue(QStringLiteral("ORDERHEAD") + CType, {});
        if (CType == u"A" && g.USESALEOPERATORORDERNO == u"1")
            name += g.Gs_OperatorId;
        return {name, DatePart};
    }
    static const QStringList purchaseSide{"I", "B", "X", "L", "E"};
    static const QStringList salesSide{"S", "C", "Y", "A", "D", "F", "K", "R"};
    static const QStringList vouchers{"P", "G", "Q", "H", "M", "N"};
    QString name = QStringLiteral("ORDERHEAD");
    if (purchaseSide.contains(CType))
        name += QStringLiteral("00");
    else if (salesSide.contains(CType))
        name += QStringLiteral("01");
    else if (vouchers.contains(CType))
        name += QStringLiteral("02");
    else if (CType == u"TEMP")
        name += QStringLiteral("TEMP");
    return {name, DatePart};
}

int NextOrderSeqOn(db::Connection& c, const OrderCounterKey& key) {
    const QVariantMap params{{QStringLiteral("ctype"), key.name},
                             {QStringLiteral("order_date"), key.datePart}};
    const QString row = key.datePart.isEmpty()
                            ? QStringLiteral("单号计数器“%1”").arg(key.name)
                            : QStringLiteral("单号计数器“%1”（%2）").arg(key.name, key.datePart);
    return inCounterTransaction(c, row, [&] {
        if (c.execSql(QStringLiteral("update wq_ordermaxid set max_id=max_id+1 "
                                     "where ctype=:ctype and order_date=:order_date"),
                      params) == 0) {
            c.execSql(QStringLiteral("insert into wq_ordermaxid(ctype,order_date,max_id) "
                                     "values(:ctype,:order_date,1)"),
                      params);
            return 1;
        }
        return c
            .scalar(QStringLiteral(
                        "select max_id from wq_ordermaxid where ctype=:ctype and order_date=:order_date"),
                    params)
            .toInt();
    });
}

int NextOrderSeq(const QString& CType, const QString& DatePart) {
    // The key is worked out first: its per-type head is read on WQdb, in the caller's transaction.
    const OrderCounterKey key = OrderCounterFor(CType, DatePart);
    return NextOrderSeqOn(counterTarget(), key);
}

QString NewOrderNo(const QString& CType) {
    const RunState& g = G();
    const QDateTime now = GetServerDateTime();
    QString datePart;
    int width = 0; // serial digits; a longer serial is written in full
    switch (g.ORDERSEQTYPE) {
    case 0:
        datePart = now.toString(QStringLiteral("yyyyMMdd"));
        width = 4;
        break;
    case 1:
        datePart = now.toString(QStringLiteral("yyyyMM"));
        width = 6;
        break;
    case 2:
        datePart = now.toString(QStringLiteral("yyyy"));
        width = 8;
        break;
    case 3:
        width = 4;
        break;
    default:
        break;
    }
    const int serial = NextOrderSeq(CType, datePart);
    const bool perTypeHeads = g.ORDERHEADSEL == u"1";
    const QString typeHead =
        perTypeHeads ? GetConfigValue(QStringLiteral("ORDERHEAD") + CType, {}) : QString();
    QString number =
        g.ORDERHEAD + typeHead + datePart + QStringLiteral("%1").arg(serial, width, 10, QLatin1Char('0'));
    if (perTypeHeads && CType == u"A" && g.USESALEOPERATORORDERNO == u"1")
        number = g.Gs_OperatorId + number;
    return number;
}

QString NewClientSubNo(const QString& StoreNo, int ClientId, const QString& PartnerType) {
    const QVariantMap key{{QStringLiteral("store_no"), StoreNo},
                          {QStringLiteral("id"), ClientId},
                          {QStringLiteral("ctype"), PartnerType}};
    db::Connection& c = counterTarget();
    const int serial = inCounterTransaction(c, QStringLiteral("往来单位 %1 的单号计数").arg(ClientId), [&] {
        // A partner that never had a serial holds null, which would stay null when raised.
        c.execSql(QStringLiteral("update wq_client set sub_lib=") + sql::IfNull(QStringLiteral("sub_lib")) +
                      QStringLiteral("+1 where store_no=:store_no and id=:id and ctype=:ctype"),
                  key);
        return c
            .scalar(QStringLiteral(
                        "select sub_lib from wq_client where store_no=:store_no and id=:id and ctype=:ctype"),
                    key)
            .toInt();
    });
    return G().CLIENTORDERHEAD + QString::number(ClientId) + u'-' + QString::number(serial);
}

int GetMaxSeqNo(const QString& TableName, const QString& StoreNo, const QString& OrderNo) {
    // The table name goes into the statement text, so only a plain identifier passes.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(TableName).hasMatch())
        throw db::DbError(QStringLiteral("无效的表名：") + TableName);
    return mainConnection()
        .scalar(QStringLiteral("select max(seq_no) as MaxSeq_No from ") + TableName +
                    QStringLiteral(" where store_no = :store_no and order_no = :order_no"),
                {{QStringLiteral("store_no"), StoreNo}, {QStringLiteral("order_no"), OrderNo}})
        .toInt();
}

void SeedPayOtherCounter(db::Connection& connection) {
    // One statement, so a second workstation starting at the same moment finds the row there.
    connection.execSql(QStringLiteral(
        "insert into wq_maxid (ctype,max_id) select 'PAYOTHER',max_id from wq_maxid where ctype='REMARK' "
        "and not exists (select 1 from wq_maxid where ctype='PAYOTHER')"));
}

} // namespace core
