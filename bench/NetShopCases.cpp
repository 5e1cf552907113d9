// The online bookstore: 100 000 new titles sent to the shop's MariaDB database (a thousand titles
// to a shop transaction, their flags after its commit), beside the fastest plain way to make the
// same writes, commits and flags: one prepared multi-row insert of a thousand titles per
// transaction. CORVEX_BENCH_SHOP_TITLES sets a smaller count on a loaded machine.
#include "BenchCase.h"

#include "db/DbError.h"
#include "exchange/NetShop.h"
#include "support/MariaDbServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

// Times the upload of waiting titles to a shop database against a hand-written loop with the same
// batches. openShop creates the shop database and the titles once and leaves the connection in
// shop(), which both measured bodies and reset use, so it must run before them. The plain body
// streams the titles with trans_flag '0', collects them in batches, inserts and commits each batch
// in the shop, then sets the flags in the own database. reset undoes both effects, so the next run
// again finds the full set waiting.
const QString kShopStore = QStringLiteral("B0003"); // the titles that go up
// Titles per shop transaction and statement, as the upload sends them.
constexpr int kTitlesPerBatch = 1000;

// An unset, non-numeric, zero or negative value gives 100 000. It is read both for the case's name
// and when the titles are made, so the variable must stay the same between the two.
int titleCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CORVEX_BENCH_SHOP_TITLES", &ok);
    return ok && n > 0 ? n : 100000;
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

// Empty until openShop has run, which also uses it as the sign that the setup is done.
std::unique_ptr<db::Connection>& shop() {
    static std::unique_ptr<db::Connection> c;
    return c;
}

void openShop(BenchData& d) {
    // A second pass would create bench_shop again and insert the same title ids twice.
    if (shop())
        return;
    test::MariaDbServer& server = test::MariaDbServer::instance();
    {
        // This connection names no database, since bench_shop does not exist yet; the lasting one
        // below adds it to the same parameters.
        db::Connection admin(QStringLiteral("BenchShopAdmin"));
        admin.params() = server.adminParams();
        admin.open();
        admin.execSql(QStringLiteral("create database bench_shop character set utf8mb4 collate utf8mb4_bin"));
    }
    shop() = std::make_unique<db::Connection>(QStringLiteral("BenchShop"));
    shop()->params() = server.adminParams();
    shop()->params() << QStringLiteral("Database=bench_shop");
    shop()->open();
    test::CreateShopTables(*shop());
    // Shelf classes for the category of every title, a second level for half of them.
    d.connection->execSql(QStringLiteral("update or insert into wq_dict(name,key_id,key_word) "
                                         "values('WQ_BOOKSELF',7,'文学') matching (name,key_id)"));
    d.connection->execSql(QStringLiteral("update or insert into wq_dict(name,key_id,key_word) "
                                         "values('JX_BOOKCLASS7',3,'小说') matching (name,key_id)"));
    DriverTransaction tx(*d.connection);
    // Title 42 gets isbn 9780000000042, price 20 + 42 = 62 and, being even, the second class 小说.
    // Its sts_time is 42 ms past 08:00:00, so each title has a time of its own.
    RunAsItStands(
        *d.connection,
        QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= %1) do begin "
            "insert into wq_bookinfo (store_no, id, isbn, name, author, publish, price, discount, "
            "in_discount, self_class, book_class, input_time, trans_flag, sts_time) values ('%2', :i, "
            "'978' || lpad(:i, 10, '0'), '书名' || :i, '作者' || mod(:i, 97), '出版社' || mod(:i, 31), "
            "20 + mod(:i, 50), 0.9, 0.6, '文学', iif(mod(:i, 2) = 0, '小说', ''), "
            "timestamp '2026-11-01 08:00:00', '0', dateadd(:i millisecond to timestamp "
            "'2026-12-01 08:00:00')); i = i + 1; end end")
            .arg(titleCount())
            .arg(kShopStore));
    tx.commit();
}

// Untimed: the titles wait again, the shop has none of them.
void reset(BenchData& d) {
    d.connection->execSql(
        QStringLiteral("update wq_bookinfo set trans_flag='0' where store_no=:s and trans_flag<>'0'"),
        {{"s", kShopStore}});
    // Without this the next run would send product ids that the table already holds.
    shop()->execSql(QStringLiteral("truncate table PRODUCT"));
}

Registration shopUpload{{
    QStringLiteral("Online bookstore title upload %1 new titles").arg(titleCount()),
    openShop,
    [](BenchData& d) {
        exchange::NetShopOptions o;
        o.storeNo = kShopStore;
        exchange::NetShop run(*d.connection, *shop(), o, [](const QString&) {});
        run.UploadBooks(QStringLiteral("0"));
        // Ps_Return is the one result checked; the number of products that arrived is not
        // compared.
        if (run.Ps_Return != u"0")
            throw std::runtime_error("the upload stopped");
    },
    [](BenchData& d) {
        QSqlQuery rows(d.connection->database());
        rows.setForwardOnly(true);
        rows.prepare(QStringLiteral(
            "select id,name,author,isbn,publish,price,discount,in_discount,input_time,self_class,book_class,"
            "cast(sts_time as varchar(24)) from wq_bookinfo where store_no=? and trans_flag='0' order by "
            "id"));
        rows.addBindValue(kShopStore);
        exec(rows);
        // Thirteen placeholders per title, in the order in which the reading loop appends its
        // values; a full batch binds 13 000. Changing a column means changing this, the head and
        // that loop together.
        const QString tuple = QStringLiteral("(?,?,?,'',?,?,?,?,?,?,0,'OK',?,?,?,?)");
        const QString head = QStringLiteral(
            "insert into "
            "PRODUCT(productid,category,name,descn,listprice,unitcost,unitprice,unitprice1,unitprice2,"
            "unitprice3,supplier,status,createdate,attr1,attr3,attr4) values");
        // One statement per batch, prepared once for the full batch size.
        const auto statement = [&](int n) {
            QSqlQuery q(shop()->database());
            QStringList tuples;
            for (int i = 0; i < n; ++i)
                tuples << tuple;
            q.prepare(head + tuples.join(u','));
            return q;
        };
        QSqlQuery full = statement(kTitlesPerBatch);
        struct Sent {
            QVariant id, time;
        };
        std::vector<Sent> batch;
        QVariantList values;
        const auto send = [&] {
            // Only a short last batch needs a statement of its own: 2500 titles use the full one
            // twice and then one for 500.
            QSqlQuery last =
                int(batch.size()) == kTitlesPerBatch ? QSqlQuery() : statement(int(batch.size()));
            QSqlQuery& insert = int(batch.size()) == kTitlesPerBatch ? full : last;
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            shop()->database().transaction();
            exec(insert);
            shop()->database().commit();
            // The flags come after the shop's insert, so an insert that throws leaves its titles
            // at '0', still waiting.
            DriverTransaction flags(*d.connection);
            // Prepared in the transaction it runs in, as the driver wants.
            QSqlQuery flag(d.connection->database());
            // sts_time was read as text and is compared through the same cast, so a title whose
            // time has changed since the read keeps its '0'.
            flag.prepare(
                QStringLiteral("update wq_bookinfo set trans_flag='1' where store_no=? and id=? and "
                               "trans_flag='0' and sts_time=cast(cast(? as varchar(24)) as timestamp)"));
            for (const Sent& s : batch) {
                flag.bindValue(0, kShopStore);
                flag.bindValue(1, s.id);
                flag.bindValue(2, s.time);
                exec(flag);
            }
            flags.commit();
            // Both lists are emptied together, as values must hold thirteen entries for each title
            // in batch.
            batch.clear();
            values.clear();
        };
        while (rows.next()) {
            const double price = rows.value(5).toDouble();
            // For title 42 the list price is 62 and the unit price 62 * 0.9 = 55.8; the three
            // further prices repeat 62.
            values << rows.value(0).toString()
                   << (rows.value(10).toString().isEmpty() ? QStringLiteral("0107")
                                                           : QStringLiteral("010703"))
                   << rows.value(1) << price << rows.value(7) << price * rows.value(6).toDouble() << price
                   << price << price
                   << rows.value(8).toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                   << rows.value(2) << rows.value(3) << rows.value(4);
            batch.push_back({rows.value(0), rows.value(11)});
            if (int(batch.size()) == kTitlesPerBatch)
                send();
        }
        // Sends the remainder below a thousand. With nothing left it is skipped, since a statement
        // for no titles would have no value list.
        if (!batch.empty())
            send();
    },
    {},
    reset,
    reset,
}};

} // namespace
} // namespace bench
