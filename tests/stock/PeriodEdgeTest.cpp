// The stock value's movements take the orders dated after the recorded opening and before the
// end of the period: an order stamped on the opening's own instant is in the opening already,
// one at the period's last moment counts, one on the first instant after it does not.
#include "core/Period.h"
#include "stock/AnalysisPopups.h"
#include "stock/StockFixture.h"
#include "stock/StockValue.h"
#include "support/StoreMirror.h"

namespace {

class StockPeriodEdgeTest : public test::StockTest {
protected:
    std::string movements() {
        QStringList out;
        for (const stock::ValueRow& r : stock::StockMovements(store_, opening_, core::PeriodEnd(lastDay_)))
            out << r.typeName + u'=' + QString::number(r.amount);
        return out.join(u' ').toStdString();
    }
    const QDateTime opening_{QDate(2026, 3, 1), QTime(8, 30)};
    const QDate lastDay_{2026, 3, 31};
};

TEST_F(StockPeriodEdgeTest, OrdersOnTheOpeningAndAfterThePeriodAreLeftOut) {
    const std::string none = movements();
    for (auto [table, kind, column, amount] : {std::tuple{"wq_loading", "I", "money_s", 100.0},
                                               {"wq_loading", "B", "money_s", 20.0},
                                               {"wq_sell", "S", "money_pf", 60.0},
                                               {"wq_sell", "C", "money_pf", -6.0}})
        WQdb().execSql(QStringLiteral("insert into %1(store_no,order_no,client_id,ctype,order_date,%2) "
                                      "values(:s,:o,5,:k,:d,:m)")
                           .arg(QLatin1String(table), QLatin1String(column)),
                       {{"s", store_},
                        {"o", QStringLiteral("N") + QLatin1String(kind)},
                        {"k", QLatin1String(kind)},
                        {"d", QDateTime(QDate(2026, 3, 15), QTime(12, 0))},
                        {"m", amount}});
    const std::string all = movements();
    ASSERT_NE(all, none);
    for (const QDateTime& at : {opening_.addMSecs(1), core::PeriodEnd(lastDay_).addMSecs(-500)}) {
        test::StampStoreTimes(WQdb(), store_, at);
        EXPECT_EQ(movements(), all) << at.toString(Qt::ISODateWithMs).toStdString();
    }
    for (const QDateTime& at : {opening_, core::PeriodEnd(lastDay_)}) {
        test::StampStoreTimes(WQdb(), store_, at);
        EXPECT_EQ(movements(), none) << at.toString(Qt::ISODateWithMs).toStdString();
    }
}

// The purchase history pop-up of the sales analysis lists a book's lines from the start of its
// period on: a line stamped on the start itself is listed, one a moment before it is not.
TEST_F(StockPeriodEdgeTest, TheHistoryPopupListsLinesFromTheInstantItsPeriodStarts) {
    addBook(1, "红楼梦");
    client(101, "P", "新华供应", "");
    WQdb().execSql(
        "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,ctype,client_id,"
        "sts_time) values(:s,'I1',1,1,'红楼梦',3,'I',101,:t)",
        {{"s", store_}, {"t", opening_}});
    stock::TFM_AlyInHist popup(nullptr);
    auto listed = [&] {
        popup.ShowBook(1, "I", opening_);
        return popup.TQ_List.recordCount();
    };
    EXPECT_EQ(listed(), 1);
    test::StampStoreTimes(WQdb(), store_, opening_.addMSecs(-1));
    EXPECT_EQ(listed(), 0);
}

} // namespace
