#include "core/CostMatching.h"
#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "support/DbFixture.h"

using namespace core;

// Two sales saved at once take copies of the same stock-in line: the later save's cost
// matching finds the copies gone, and the document writer starts that save over, which then
// costs what is left (here: nothing, so the fallback discount).
class CostMatchingRetryTest : public test::DbTest {};

TEST_F(CostMatchingRetryTest, CopiesTakenByAnotherSaveAreCostedOnceAfterTheRetry) {
    const QString store = G().Gs_StoreNo;
    G().PROFIT_CAL = "1";
    WQdb().execSql(
        "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,price,discount,book_num,"
        "sell_num,pay_num,exch_rate,ctype) values(:s,'I1',1,101,'书',10,0.5,3,0,0,0,'I')",
        {{"s", store}});

    db::Dataset header;
    header.setSql("select * from wq_sell where store_no=:store_no and order_no='S1'");
    header.setParam("store_no", store);
    header.setUpdateTable("wq_sell", {"store_no", "order_no"});
    header.open();
    header.append();
    header.setValue("store_no", store);
    header.setValue("order_no", "S1");
    header.setValue("ctype", "S");
    header.post();

    auto otherDesk = secondConnection("otherDesk");
    int runs = 0;
    double cost = 0;
    core::DocumentSave save;
    save.header = &header;
    save.effects = [&](db::Connection& c) {
        if (++runs == 1) {
            // The other workstation's sale commits while this save is under way.
            otherDesk->execSql("update wq_loadmemo set sell_num=sell_num+3 where order_no='I1'");
        }
        cost = MatchSaleCost(store, "书", 101, 2, 20, 0.8, "S", store, "S1", 1, QDateTime(), 3);
        c.execSql("update wq_sell set money_pf=:c where store_no=:s and order_no='S1'",
                  {{"c", cost}, {"s", store}});
    };
    core::DocumentWriter writer;
    writer.write(save);

    EXPECT_EQ(writer.lastAttempts(), 2);
    EXPECT_EQ(WQdb().scalar("select sell_num from wq_loadmemo where order_no='I1'").toInt(), 3);
    EXPECT_DOUBLE_EQ(cost, 2 * 20 * 1.0);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_pf from wq_sell where order_no='S1'").toDouble(), 40.0);
}
