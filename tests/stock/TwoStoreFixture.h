#pragma once

#include "core/RunState.h"
#include "stock/StockFixture.h"

#include <QSqlRecord>
#include <QStringList>

namespace test {

// Two stores side by side: the own store (store_) and another (other_), each with the same
// catalogue, stock rows in two warehouses with low limits, open and closed count lines, a voucher
// with its line and a member's prepaid row. A test works on the own store and checks with
// otherStoreRows() that nothing of the other store changed.
class TwoStoreTest : public StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        core::G().Gi_StoreCnt = 2;
        WQdb().execSql("insert into wq_store(store_no,store_name) values(:s,'分店')", {{"s", other_}});
        for (const QString& s : {store_, other_}) {
            addBook(1, "红楼梦", 30, "文学", "图书", "人民", s);
            addBook(2, "数学", 10, "教辅", "图书", "高教", s);
            addBook(3, "三体", 23, "文学", "图书", "重庆", s);
            for (int book : {1, 2, 3})
                for (int lib : {1, 2})
                    addStock(book, lib, 10 * book + lib, 5, s);
            for (const char* sts : {"9", "0"})
                WQdb().execSql(
                    "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                    "lib_position,operator,trans_flag) values(:s,1,1,8,-3,:sts,:t,'A-1','管理员','0')",
                    {{"s", s}, {"sts", QLatin1String(sts)}, {"t", countTime()}});
            WQdb().execSql(
                "insert into wq_client(store_no,id,ctype,name,member_no,sts,trans_flag,sub_lib,"
                "sub_money,tot_money,ibdiscount) values(:s,102,'C','书店甲','C102','0','0',0,0,0,1)",
                {{"s", s}});
            WQdb().execSql(
                "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,"
                "money_no,operator,sts_time,cflag) values(:s,'G1',102,:t,'G',24,24,0,'管理员',:t,'0')",
                {{"s", s}, {"t", countTime()}});
            WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,money_pay,"
                           "money_no,ctype) values(:s,'G1',1,'S1',24,24,0,'S')",
                           {{"s", s}});
            WQdb().execSql("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,"
                           "remark,trans_flag) values(:s,1,102,1,'M',-24,:t,'S1','0')",
                           {{"s", s}, {"t", countTime()}});
        }
    }

    // When the fixture's count lines and vouchers were written.
    static QDateTime countTime() { return QDateTime(QDate(2024, 3, 10), QTime(10, 0)); }

    // Every row of the other store in the tables the fixture fills, as text: a test compares it
    // before and after an action of the own store.
    QStringList otherStoreRows() {
        QStringList rows;
        for (const char* sql :
             {"select id,name,price,self_class from wq_bookinfo where store_no=:s order by id",
              "select book_id,lib_no,lib,lib_low,lib_position from wq_libup where store_no=:s "
              "order by book_id,lib_no",
              "select row_id,book_id,lib_no,lib,lib_low,sts from wq_libup_history where store_no=:s "
              "order by row_id",
              "select order_no,ctype,money_sum,money_pay,money_no from wq_pay where store_no=:s order by "
              "order_no",
              "select order_no,seq_no,sub_order_no,money_pay from wq_paymemo where store_no=:s "
              "order by order_no,seq_no",
              "select rec_no,ctype,money_m,remark from jx_payother where store_no=:s order by rec_no"}) {
            db::Query q = WQdb().exec(QString::fromUtf8(sql), {{"s", other_}});
            while (q.next()) {
                QStringList cells{QString::fromUtf8(sql).section(u' ', 3, 3)};
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString().trimmed();
                rows << cells.join(u'|');
            }
        }
        return rows;
    }

    QString other_ = QStringLiteral("80002");
};

} // namespace test
