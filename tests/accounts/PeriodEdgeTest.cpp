// The settlement of a day takes every row stamped on the day's first instant or at its last
// moment and leaves every row stamped on the first instant of the next day or just before the
// day, whichever of its statements reads the row.
#include "SettlementText.h"
#include "accounts/Settlement.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "support/DbFixture.h"
#include "support/StoreMirror.h"

using namespace accounts;

namespace {

const QDate kDay(2026, 3, 2);

class PeriodEdgeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
    }
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", store_);
        p.insert("d", QDateTime(kDay, QTime(12, 0)));
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // One row of every kind the settlement sums, all at noon of the day.
    void seed() {
        exec(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
            "other_fee,money_pf,salesman,order_date) values(:s,'S1',5,'S',4,200,150,150,1,5,90,'张三',:d)");
        exec(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
            "other_fee,money_pf,salesman,order_date) values(:s,'C1',5,'C',1,40,30,30,1,0,-20,'张三',:d)");
        exec(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
            "other_fee,money_pf,salesman,order_date) values(:s,'R1',1,'S',2,100,80,0,4,3,0,'李四',:d)");
        exec("insert into wq_loading(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,"
             "other_fee,order_date) values(:s,'I1',6,'I',10,300,240,240,7,:d)");
        for (auto [no, book, kind, client, num, m, s] : {std::tuple{"R1", 7, "S", 1, 2, 100.0, 80.0},
                                                         {"S1", 9, "S", 5, 4, 200.0, 113.0},
                                                         {"L1", 7, "R", 5, 1, 0.0, 12.0}})
            exec("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,money_m,"
                 "money_s,sts_time,trans_time) values(:s,:o,1,:b,:k,:c,:n,:m,:ms,:d,:d)",
                 {{"o", QLatin1String(no)},
                  {"b", book},
                  {"k", QLatin1String(kind)},
                  {"c", client},
                  {"n", num},
                  {"m", m},
                  {"ms", s}});
        exec("insert into wq_bookinfo(store_no,id,name,self_class,busi_class) "
             "values(:s,7,'书','特价类','图书')");
        exec("insert into wq_bookinfo(store_no,id,name,self_class,busi_class) "
             "values(:s,9,'书','不区分','音像')");
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s,'G1',5,'G',4,100,'张三',:d)");
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s,'P1',6,'P',2,200,'张三',:d)");
        int rec = 0;
        for (auto [kind, money, op] :
             {std::tuple{"C", 50.0, "张三"}, {"P", 20.0, "张三"}, {"U", 8.0, "张三"}, {"M", 30.0, "李四"}})
            exec("insert into "
                 "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
                 "values(:s,:r,5,4,:k,:m,:d,'',:op)",
                 {{"r", ++rec}, {"k", QLatin1String(kind)}, {"m", money}, {"op", QString::fromUtf8(op)}});
    }
    // Every row of every mode of the day's settlement, one line each.
    std::string settle() const {
        QStringList out;
        for (const QString& mode : {kModeAll, kModeRetailClass, kModeRetail, kModeTax})
            for (bool byClass : {false, true}) {
                SettlementCriteria c;
                c.from = QDateTime(kDay, QTime(0, 0));
                c.to = core::PeriodEnd(kDay);
                c.storeNo = store_;
                c.rentStoreNo = store_;
                c.mode = mode;
                c.byClass = byClass;
                c.rentMoneyCal = true;
                c.profitCal = true;
                for (const SettlementRow& r : Settlement(c).Run())
                    out << test::SettlementRowText(mode, r);
            }
        return out.join(u'\n').toStdString();
    }
    QString store_;
};

TEST_F(PeriodEdgeTest, RowsOnTheBoundsOfTheDayCountOnlyInside) {
    const std::string empty = settle();
    seed();
    const std::string atNoon = settle();
    ASSERT_NE(atNoon, empty);
    const QDateTime first(kDay, QTime(0, 0)), after = core::PeriodEnd(kDay);
    for (const QDateTime& at : {first, QDateTime(kDay, QTime(23, 59, 59, 500))}) {
        test::StampStoreTimes(WQdb(), store_, at);
        EXPECT_EQ(settle(), atNoon) << at.toString(Qt::ISODateWithMs).toStdString();
    }
    // The members' prepaid balance counts every movement whatever its date.
    const std::string outside =
        QString::fromStdString(empty)
            .replace(QStringLiteral("会员预收余额||0|0|0|"), QStringLiteral("会员预收余额||0|0|30|"))
            .toStdString();
    for (const QDateTime& at : {after, first.addMSecs(-1)}) {
        test::StampStoreTimes(WQdb(), store_, at);
        EXPECT_EQ(settle(), outside) << at.toString(Qt::ISODateWithMs).toStdString();
    }
}

} // namespace
