/*
 * Sets two databases side by side for the backup tests: the main one that DbTest opens, and a copy
 * of the template that the backup window connects to as its second. The usual path is to fill the
 * main database with the row writers, call connectedSecond() for the window's own connection, run
 * a routine, and compare rows through count() or stock(). The window is built on first use and can
 * be reset within a test, which also ends the connection it holds. Rows go in by direct SQL, so no
 * window or routine under test takes part in preparing the data.
 */
#pragma once

#include "admin/TFM_Backup.h"
#include "core/RunState.h"
#include "db/Connection.h"
#include "support/DbFixture.h"

#include <QFile>
#include <QLineEdit>
#include <memory>

namespace test {

// A main database, a second database file beside it (a copy of the template) and the backup
// window pointed at it, plus small writers of the rows the routines work on.
class AdminTest : public DbTest {
protected:
    // The base set-up comes first because store_ is read from the run state it leaves behind.
    // store_ is a snapshot: changing Gs_StoreNo later in a test does not change it.
    void SetUp() override {
        DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        // Stays at 1 even when a test calls addStore(), which writes only the table row.
        core::G().Gi_StoreCnt = 1;
        core::G().Gs_Operator = QStringLiteral("系统管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
    }
    void TearDown() override {
        // Left to the fixture's destructor, the window would outlive DbTest::TearDown() and still
        // hold its connection then.
        window_.reset();
        DbTest::TearDown();
    }

    // The second database, a copy of the template, named relative to the program folder.
    QString makeSecond(const QString& name = QStringLiteral("jxlib000.fdb")) {
        // Only the name goes back to the caller, because the window's path box takes names
        // relative to the program folder.
        const QString path = tempPath(name);
        // QFile::copy does not overwrite, so a second call with the same name fails here unless
        // the earlier file was removed.
        EXPECT_TRUE(QFile::copy(TemplateDatabasePath(), path));
        // The copy takes over the template's permissions; a read-only template would otherwise
        // give a database that cannot be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return name;
    }
    admin::TFM_Backup& window() {
        // Building late lets a test write configuration rows first, and after window_.reset() the
        // next call gives a fresh window. References into the old one are then dangling.
        if (!window_)
            window_ = std::make_unique<admin::TFM_Backup>();
        return *window_;
    }
    // The window connected to a second database made from the template.
    db::Connection& connectedSecond() {
        window().Et_SetupPath->setText(makeSecond());
        EXPECT_TRUE(window().Btn_ConnectClick());
        // The connection belongs to the window, so the reference ends with it.
        return window().wqback_src;
    }

    int count(db::Connection& c, const QString& sql, const QVariantMap& params = {}) {
        // A null result reads as 0, for example a sum over no rows.
        return c.scalar(sql, params).toInt();
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return count(WQdb(), sql, params); }

    void addStore(const QString& storeNo, int id = 2) {
        WQdb().execSql("insert into wq_store (id, store_no, store_name, remark) values (:id, :s, '分店', '')",
                       {{"id", id}, {"s", storeNo}});
    }
    void addBook(db::Connection& c, const QString& storeNo, int id, const QString& isbn,
                 const QVariantMap& more = {}) {
        QVariantMap v{{"s", storeNo},
                      {"id", id},
                      {"isbn", isbn},
                      {"n", "书" + QString::number(id)},
                      {"p", "人民出版社"},
                      {"price", 10.0},
                      {"input_time", QDateTime(QDate(2020, 6, 1), QTime(9, 0))}};
        // Entries of more replace the defaults of the same key, so {"price", -1.0} wins over 10.0.
        // The three class fields have no default and are bound only when more brings them.
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        c.execSql(
            "insert into wq_bookinfo (store_no, id, isbn, name, publish, price, input_time, busi_class, "
            "self_class, self_no) values (:s, :id, :isbn, :n, :p, :price, :input_time, :busi_class, "
            ":self_class, :self_no)",
            v);
    }
    void addBook(const QString& storeNo, int id, const QString& isbn, const QVariantMap& more = {}) {
        addBook(WQdb(), storeNo, id, isbn, more);
    }
    void setStock(const QString& storeNo, int bookId, int libNo, int lib) {
        // A plain insert: it does not change a row that is already there.
        WQdb().execSql(
            "insert into wq_libup (store_no, book_id, lib_no, lib, fst_lib, lib_low, sts, sts_time, "
            "trans_flag) values (:s, :b, :l, :lib, 0, 0, '0', current_timestamp, '1')",
            {{"s", storeNo}, {"b", bookId}, {"l", libNo}, {"lib", lib}});
    }
    int stock(const QString& storeNo, int bookId, int libNo) {
        return WQdb()
            .scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                    {{"s", storeNo}, {"b", bookId}, {"l", libNo}})
            .toInt();
    }
    void addPartner(db::Connection& c, const QString& storeNo, int id, const QString& ctype,
                    const QString& memberNo = {}, double subMoney = 0) {
        c.execSql(
            "insert into wq_client (store_no, id, ctype, name, member_no, sub_money, tot_money, ibdiscount, "
            "sts, trans_flag) values (:s, :id, :c, :n, :m, :sub, 0, 1, '0', '0')",
            {{"s", storeNo},
             {"id", id},
             {"c", ctype},
             {"n", "单位" + QString::number(id)},
             {"m", memberNo},
             {"sub", subMoney}});
    }
    // A header and its lines; order_date and sts_time of the lines are the given moment.
    void addOrder(const QString& headers, const QString& lines, const QString& storeNo,
                  const QString& orderNo, const QString& ctype, int clientId, const QList<int>& books,
                  const QDateTime& when, const QString& transFlag = "0") {
        // Table names cannot be bound as parameters, so headers and lines are joined into the SQL
        // text and must be names written in the test code.
        WQdb().execSql(
            "insert into " + headers +
                " (store_no, order_no, ctype, client_id, order_date, sts_time, trans_flag) values "
                "(:s, :o, :c, :cl, :d, :d, :t)",
            {{"s", storeNo}, {"o", orderNo}, {"c", ctype}, {"cl", clientId}, {"d", when}, {"t", transFlag}});
        int seq = 0;
        for (int b : books)
            WQdb().execSql(
                "insert into " + lines +
                    " (store_no, order_no, seq_no, book_id, isbn, book_name, price, book_num, ctype, "
                    "client_id, sts_time) values (:s, :o, :q, :b, '978', '书', 10, 1, :c, :cl, :d)",
                {{"s", storeNo},
                 {"o", orderNo},
                 {"q", ++seq},
                 {"b", b},
                 {"c", ctype},
                 {"cl", clientId},
                 {"d", when}});
    }

    QString store_;
    std::unique_ptr<admin::TFM_Backup> window_;
};

} // namespace test
