/*
 * Gives stock tests a database with an operator set and short helpers that insert one title, stock
 * row or partner at a time and read stock back. SetUp() has to run first, because it copies the
 * store number from the global state into store_, which the helpers write and query by. addBook()
 * and addStock() use another store when one is named, so a test can put the same ids into two
 * stores, while stock() reads the own store alone.
 */
#pragma once

#include "core/RunState.h"
#include "support/DbFixture.h"

namespace test {

// A store with a few titles and their stock rows, for the stock windows and their workers.
class StockTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A failed ASSERT in the base SetUp() leaves only that function, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
    }

    // in_price and cost_price both get 0.6 of the price, in step with the in_discount of 0.6: a
    // price of 10 gives 6. The id fills the last five digits of the isbn, so id 7 becomes
    // 9787000000007.
    void addBook(int id, const QString& name, double price = 10, const QString& selfClass = {},
                 const QString& busiClass = QStringLiteral("图书"),
                 const QString& publish = QStringLiteral("人民"), const QString& storeNo = {}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,self_no,name,name_jp,publish,author,price,in_price,"
            "cost_price,discount,in_discount,sale_discount,busi_class,self_class,pack,cover,trans_flag)"
            " values(:s,:id,:isbn,:self,:n,'',:pub,'',:price,:inp,:inp,0.8,0.6,0.9,:busi,:cls,10,0,'0')",
            {{"s", storeNo.isEmpty() ? store_ : storeNo},
             {"id", id},
             {"isbn", QStringLiteral("97870000%1").arg(id, 5, 10, QLatin1Char('0'))},
             {"self", QStringLiteral("S%1").arg(id)},
             {"n", name},
             {"pub", publish},
             {"price", price},
             {"inp", price * 0.6},
             {"busi", busiClass},
             {"cls", selfClass}});
    }
    void addStock(int bookId, int libNo, int quantity, int low = 0, const QString& storeNo = {}) {
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,lib_position,sts,trans_flag)"
                       " values(:s,:b,:l,:q,:low,'A-1','0','0')",
                       {{"s", storeNo.isEmpty() ? store_ : storeNo},
                        {"b", bookId},
                        {"l", libNo},
                        {"q", quantity},
                        {"low", low}});
    }
    // A partner of this store (kind P, C, M …).
    void client(int id, const char* type, const QString& name, const QString& memberNo, double subMoney = 0) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,member_no,sts,trans_flag,sub_lib,sub_money,"
            "tot_money,ibdiscount) values(:s,:id,:t,:n,:m,'0','0',0,:sm,0,1)",
            {{"s", store_},
             {"id", id},
             {"t", QLatin1String(type)},
             {"n", name},
             {"m", memberNo},
             {"sm", subMoney}});
    }
    // The stock of a row; null when the row does not exist.
    QVariant stock(int bookId, int libNo = 1) {
        return WQdb().scalar("select lib from wq_libup where store_no=:s and book_id=:b and lib_no=:l",
                             {{"s", store_}, {"b", bookId}, {"l", libNo}});
    }
    // A null result turns into 0 here; where a missing row must differ from a zero, use stock().
    int scalarInt(const QString& sql, const QVariantMap& params = {}) {
        return WQdb().scalar(sql, params).toInt();
    }

    QString store_;
};

} // namespace test
