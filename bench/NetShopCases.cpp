// The online bookstore: 100 000 new titles sent to the shop's MariaDB database (each title its
// own shop transaction, its flag after the commit), beside plain prepared inserts doing the same
// writes, commits and flags. CORVEX_BENCH_SHOP_TITLES sets a smaller count on a loaded machine.
#include "BenchCase.h"

#include "db/DbError.h"
#include "exchange/NetShop.h"
#include "support/MariaDbServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace bench {
namespace {

const QString kShopStore = QStringLiteral("B0003"); // the titles that go up

int titleCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CORVEX_BENCH_SHOP_TITLES", &ok);
    return ok && n > 0 ? n : 100000;
}

void exec(QSqlQuery& q) {
    if (!q.exec())
        throw db::DbError(q.lastError(), q.lastQuery());
}

std::unique_ptr<db::Connection>& shop() {
    static std::unique_ptr<db::Connection> c;
    return c;
}

void openShop(BenchData& d) {
    if (shop())
        return;
    test::MariaDbServer& server = test::MariaDbServer::instance();
    {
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
        QSqlQuery insert(shop()->database());
        insert.prepare(QStringLiteral(
            "insert into "
            "PRODUCT(productid,category,name,descn,listprice,unitcost,unitprice,unitprice1,unitprice2,"
            "unitprice3,supplier,status,createdate,attr1,attr3,attr4) "
            "values(?,?,?,'',?,?,?,?,?,?,0,'OK',?,?,?,?)"));
        QSqlQuery flag(d.connection->database());
        flag.prepare(QStringLiteral("update wq_bookinfo set trans_flag='1' where store_no=? and id=? and "
                                    "trans_flag='0' and sts_time=cast(cast(? as varchar(24)) as timestamp)"));
        while (rows.next()) {
            const double price = rows.value(5).toDouble();
            shop()->database().transaction();
            insert.bindValue(0, rows.value(0).toString());
            insert.bindValue(1, rows.value(10).toString().isEmpty() ? QStringLiteral("0107")
                                                                    : QStringLiteral("010703"));
            insert.bindValue(2, rows.value(1));
            insert.bindValue(3, price);
            insert.bindValue(4, rows.value(7));
            insert.bindValue(5, price * rows.value(6).toDouble());
            insert.bindValue(6, price);
            insert.bindValue(7, price);
            insert.bindValue(8, price);
            insert.bindValue(9, rows.value(8).toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
            insert.bindValue(10, rows.value(2));
            insert.bindValue(11, rows.value(3));
            insert.bindValue(12, rows.value(4));
            exec(insert);
            shop()->database().commit();
            flag.bindValue(0, kShopStore);
            flag.bindValue(1, rows.value(0));
            flag.bindValue(2, rows.value(11));
            exec(flag);
        }
    },
    {},
    reset,
    reset,
}};

} // namespace
} // namespace bench
