// The maintenance routines that take a typed day: a routine on what came before the day takes a
// row at its last half second before midnight and leaves one at 00:00 of the day; a routine on
// what came after the day leaves a row on its first instant and takes one half a second later.
#include "admin/Maintenance.h"

#include "AdminFixture.h"

namespace {

const QDateTime kDay(QDate(2024, 1, 5), QTime(0, 0));
const QDateTime kLastMoment = kDay.addMSecs(-500); // 2024-01-04 23:59:59.5

class DateBoundsTest : public test::AdminTest {
protected:
    QString run(const QString& name, const QString& classType, const QString& second = {}) {
        admin::MaintenanceInputs in;
        in.ProcessData = name;
        in.ClassType = classType;
        in.QryStr2 = second;
        in.Other = &window().wqback_src;
        try {
            return admin::FindMaintenanceRoutine(name)->run(in).status;
        } catch (const admin::MaintenanceStop& stop) {
            return stop.message.isEmpty() ? QStringLiteral("stopped") : stop.message;
        }
    }
    QString ids(const QString& sql) {
        QStringList out;
        db::Query q = WQdb().exec(sql, {{"s", store_}});
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out.join(u',');
    }
};

// Books entered at the edges, each with an empty stock row in warehouse 1 and no history: the
// routines that delete what was entered before a day, or within two days.
TEST_F(DateBoundsTest, BookDeletionsByDateTakeTheLastMomentAndLeaveMidnight) {
    struct Case {
        const char* routine;
        const char* typed;
        const char* left;
    };
    const Case cases[] = {
        {"按日期删除零库存书目", "2024/01/05", "2"},
        {"按日期删除无进销史无库存书目", "2024/01/05", "2"},
        {"按库存为0删除书目", "2024/01/05", "2"},
        {"按范围删除书目", "2024/01/01-2024/01/05", "2,3"},
    };
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("delete from wq_bookinfo");
        const QDateTime at[] = {kLastMoment, kDay, start, start.addMSecs(500)};
        for (int id = 1; id <= 4; ++id) {
            addBook(store_, id, "978730000000" + QString::number(id), {{"input_time", at[id - 1]}});
            setStock(store_, id, 1, 0);
        }
        EXPECT_EQ(run(c.routine, c.typed), "");
        EXPECT_EQ(ids("select id from wq_bookinfo where store_no=:s order by id"), c.left);
    }
}

// Retail sales to a member at the edge of the start day: the points take only the later one.
TEST_F(DateBoundsTest, MemberPointsLeaveTheSaleOnTheStartInstant) {
    addPartner(WQdb(), store_, 9, "M", "M001", 0);
    int n = 0;
    for (auto [when, money] : {std::pair{kLastMoment, 1.0}, {kDay, 10.0}, {kDay.addMSecs(500), 100.0}})
        WQdb().execSql(
            "insert into wq_sell (store_no, order_no, ctype, client_id, order_date, sts_time, money_s, "
            "other_fee, client_ono) values (:s, :o, 'S', 1, :d, :d, :m, 0, 'M001')",
            {{"s", store_}, {"o", "R" + QString::number(++n)}, {"d", when}, {"m", money}});
    EXPECT_EQ(run("重算会员积分", "2024/01/05"), "");
    EXPECT_EQ(WQdb()
                  .scalar("select sub_money from wq_client where store_no=:s and id=9", {{"s", store_}})
                  .toDouble(),
              100.0);
}

// Distributions and their sales at the edge of the start day: only the pair after its first
// instant is linked.
TEST_F(DateBoundsTest, DistributionLinksLeaveTheStartInstant) {
    int seq = 0;
    const auto line = [&](const QString& orderNo, const QString& ctype, int book, const QDateTime& when,
                          const QString& resp) {
        WQdb().execSql(
            "insert into wq_sellmemo (store_no, order_no, seq_no, book_id, isbn, book_name, price, "
            "book_num, ctype, client_id, sts_time, sts, resp_no) values (:s, :o, :q, :b, '978', '书', "
            "10, 2, :c, 8, :d, :sts, :r)",
            {{"s", store_},
             {"o", orderNo},
             {"q", ++seq},
             {"b", book},
             {"c", ctype},
             {"d", when},
             {"sts", ctype == "D" ? "2" : "0"},
             {"r", resp}});
    };
    // D1 on the start instant, its sale after it; D2 and its sale half a second after the start;
    // D3 after the start, its sale (found by quantity) on the start instant.
    line("D1", "D", 1, kDay, "");
    line("S1", "S", 1, kDay.addMSecs(500), "D1");
    line("D2", "D", 2, kDay.addMSecs(500), "");
    line("S2", "S", 2, kDay.addMSecs(500), "D2");
    line("D3", "D", 3, kDay.addMSecs(500), "");
    line("S3", "S", 3, kDay, "");
    EXPECT_EQ(run("检查分发销售关联", "2024/01/05"), "");
    EXPECT_EQ(ids("select order_no || ':' || coalesce(resp_no,'') from wq_sellmemo where store_no=:s and "
                  "ctype='D' order by order_no"),
              "D1:,D2:S2,D3:");
}

// Other fees of the other database at the edge of the day: the earlier one comes over, the one
// at midnight does not.
TEST_F(DateBoundsTest, EarlierOtherFeesTakeTheLastMomentAndLeaveMidnight) {
    db::Connection& second = connectedSecond();
    second.execSql(
        "insert into wq_pay (store_no, order_no, client_id, operator) values (:s, 'F1', 7, '李四')",
        {{"s", store_}});
    int seq = 0;
    for (auto [when, money] : {std::pair{kLastMoment, 1.5}, {kDay, 20.0}})
        second.execSql(
            "insert into wq_paymemo (store_no, order_no, seq_no, sub_order_no, money_pay, sts_time) "
            "values (:s, 'F1', :q, '其它费用', :m, :d)",
            {{"s", store_}, {"q", ++seq}, {"m", money}, {"d", when}});
    EXPECT_EQ(run("同步以前其它费用", "2024/01/05"), "");
    EXPECT_EQ(ids("select money_m from jx_payother where store_no=:s"), "-1.5");
}

} // namespace
