// Deleting, voiding and restoring saved documents, header fields and the line upkeep of the
// order query, on a real database.
#include "stock/OrderActions.h"

#include "core/Payments.h"
#include "core/RunState.h"
#include "stock/OrderFind.h"
#include "stock/StockFixture.h"

#include <QDateTime>

using namespace stock;

namespace {

// Sets up one store with three books at 100 copies in each of warehouses 1 to 3. The cases write
// documents straight into the tables with order(), take a snapshot with doc() as the order query
// would, and pass it to the actions under test. order() books no stock, so a figure after a
// deletion is 100 plus the reversal: deleting a sale of 4 gives 104, not 100. Results are read
// back with head(), lineCount(), logs() and stock(), and refusals are compared by their text.
class OrderActionsTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // the statements below would run on a fixture that was not set up.
        if (HasFatalFailure())
            return;
        // The warehouses the cases book into are the store's.
        for (int id = 2; id <= 5; ++id)
            WQdb().execSql(
                "insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,:s,'')",
                {{"id", id}, {"n", QStringLiteral("%1号仓").arg(id)}, {"s", core::G().Gs_StoreNo}});
        // Turns costing on; the cases about matched copies depend on it, and one of them switches
        // it off for a while.
        core::G().PROFIT_CAL = QStringLiteral("1");
        core::G().SALEUSEPREMONEY = QStringLiteral("0");
        addBook(1, "红楼梦", 30);
        addBook(2, "数学", 10);
        // The quote in the name shows up any place where a title is pasted into SQL instead of
        // being bound.
        addBook(3, "书'名", 20);
        for (int book : {1, 2, 3})
            for (int lib : {1, 2, 3})
                addStock(book, lib, 100);
        client(101, "P", "新华供应", "");
        client(102, "C", "书店甲", "");
        // The last argument is the member's spending, sub_money, which the retail case expects to
        // fall from 500 and come back.
        client(201, "M", "张三", "M001", 500);
        client(202, "C", "分店客户", "M001", 800); // a branch customer sharing the number
    }

    // Types I, B, X and L are stored in wq_loading, the others in wq_sell. contains() looks for a
    // substring, so the argument has to be a single letter; an empty string would match too.
    static QString headerTable(const QString& t) {
        return QStringLiteral("IBXL").contains(t) ? QStringLiteral("wq_loading") : QStringLiteral("wq_sell");
    }
    // Has to split the types just as headerTable() does, or a document's header and lines would
    // land in tables that do not belong together.
    static QString lineTable(const QString& t) {
        return QStringLiteral("IBXL").contains(t) ? QStringLiteral("wq_loadmemo")
                                                  : QStringLiteral("wq_sellmemo");
    }
    // A saved order with lines (book, lib, quantity[, source warehouse, line sts]).
    struct L {
        // For a transfer lib is the warehouse the copies went into and temp the one they left: {1,
        // 3, 5, 2} is five copies of book 1 from 2 to 3.
        int book, lib, num;
        int temp = 0;
        // The value "2" stands for a distribution line already converted, which gives no copies
        // back when its document is deleted.
        const char* sts = "0";
        double price = 10;
    };
    // Writes the header and its lines directly, without moving stock, costing or logging. The
    // header's amounts are fixed at 100 and 80 whatever the lines hold, so cases that need other
    // amounts update them afterwards.
    void order(const QString& no, const QString& type, int clientId, const std::vector<L>& lines,
               const char* remark = "旧备注", int modeId = 1, const char* calFlag = "0") {
        WQdb().execSql(
            QStringLiteral(
                "insert into %1(store_no,order_no,ctype,client_id,order_date,money_m,money_s,money_no,"
                "invoice_mno,book_sum,rec_num,other_fee,print_num,trans_flag,sts,operator,discount,"
                "remark,mode_id,cal_flag,sts_time) values(:s,:o,:t,:c,current_timestamp,100,80,80,80,"
                ":b,:r,0,0,'0','0','管理员',0.8,:rm,:mode,:cal,current_timestamp)")
                .arg(headerTable(type)),
            {{"s", store_},
             {"o", no},
             {"t", type},
             {"c", clientId},
             {"b", 0},
             {"r", int(lines.size())},
             {"rm", QString::fromUtf8(remark)},
             {"mode", modeId},
             {"cal", QLatin1String(calFlag)}});
        // Lines are numbered from 1 in the order given; cases that address a line by its seq_no
        // rely on this.
        int seq = 1;
        // The title is looked up in the document's own store, and the amounts follow from the
        // line: 4 copies at 10 give money_m 40 and, at discount 0.8, money_s 32.
        for (const L& l : lines)
            WQdb().execSql(
                QStringLiteral(
                    "insert into %1(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,book_num,"
                    "discount,money_m,money_s,exch_rate,lib_no,tempnumber,ctype,client_id,sts,"
                    "sell_num,pay_num,lib_position,sts_time) values(:s,:o,:q,:b,(select name from "
                    "wq_bookinfo where store_no=:s and id=:b),'9787','人民',:p,:n,0.8,:n*:p,:n*:p*0.8,"
                    "0,:l,:tmp,:t,:c,:sts,0,0,'A-1',current_timestamp)")
                    .arg(lineTable(type)),
                {{"s", store_},
                 {"o", no},
                 {"q", seq++},
                 {"b", l.book},
                 {"p", l.price},
                 {"n", l.num},
                 {"l", l.lib},
                 {"tmp", l.temp},
                 {"t", type},
                 {"c", clientId},
                 {"sts", QLatin1String(l.sts)}});
    }
    // Stands for a row of the query's result. The sts_time is read at this moment, so a document
    // taken before a change is a stale one, which the cases about concurrent changes use on
    // purpose.
    QueriedDocument doc(int kind, const QString& no) {
        QueriedDocument d;
        d.kind = kind;
        d.storeNo = store_;
        d.orderNo = no;
        // The kind decides which header table the stamp comes from.
        d.stsTime = WQdb().scalar(QStringLiteral("select sts_time from %1 where store_no=:s and order_no=:o")
                                      .arg(OrderFindKindOf(kind).table),
                                  {{"s", store_}, {"o", no}});
        return d;
    }
    // Column and table are identifiers and go in by arg(); store and number are bound. Cases test
    // the result with isNull() to see that a header is gone.
    QVariant head(const QString& table, const QString& no, const QString& column) {
        return WQdb().scalar(
            QStringLiteral("select %1 from %2 where store_no=:s and order_no=:o").arg(column, table),
            {{"s", store_}, {"o", no}});
    }
    // With a ctype only lines of that type count, which shows whether the lines changed type
    // together with their header.
    int lineCount(const QString& table, const QString& no, const QString& ctype = {}) {
        return scalarInt(
            QStringLiteral("select count(*) from %1 where store_no=:s and order_no=:o%2")
                .arg(table, ctype.isEmpty() ? QString() : QStringLiteral(" and ctype='%1'").arg(ctype)),
            {{"s", store_}, {"o", no}});
    }
    // Counts by type and order number without the store, so a case needs numbers of its own to
    // expect exactly one row.
    int logs(const QString& type, const QString& no) {
        return scalarInt("select count(*) from wq_log where op_type=:t and order_no=:o",
                         {{"t", type}, {"o", no}});
    }
    // Every stock figure of books 1-3 in warehouses 1-3.
    std::vector<int> allStock() {
        // The nine figures are ordered by book, then warehouse: book 2 in warehouse 3 is at (2 -
        // 1) * 3 + 3 - 1 = 5. Two cases below compute this index themselves, so the loops must
        // keep their order.
        std::vector<int> v;
        for (int book : {1, 2, 3})
            for (int lib : {1, 2, 3})
                v.push_back(stock(book, lib).toInt());
        return v;
    }
    // clear removes the rows while false voids the document; keep leaves the stock as it is in
    // both cases.
    static DeleteOptions opts(bool clear, bool keep) {
        DeleteOptions o;
        o.clearData = clear;
        o.keepStock = keep;
        return o;
    }
    // Gives the refusal's text, or an empty string when the action went through. Other exceptions,
    // such as a database error, are not caught and fail the case.
    std::string refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const OrderActionRefused& e) {
            return e.text().toStdString();
        }
        return "";
    }
};

// kind × CLEARORDERDATA × 删单不变库存: the stock each line moves back, the rows left and the log.
TEST_F(OrderActionsTest, DeletingOrVoidingUndoesTheStockOfEveryKind) {
    struct Case {
        const char* what;
        int kind;
        const char* type;
        int client;
        // In the last brace of a case below, a move is what the deletion does to the stock, so a
        // purchase shows up negative and a sale positive.
        std::vector<L> lines;
        bool clear, keep;
        // expected change of (book, lib) stock
        std::vector<std::tuple<int, int, int>> moves;
    } const cases[] = {
        {"purchase deleted", 0, "I", 101, {{1, 1, 5}, {2, 2, 3}}, true, false, {{1, 1, -5}, {2, 2, -3}}},
        {"purchase return voided", 1, "B", 101, {{1, 1, 4}}, false, false, {{1, 1, 4}}},
        {"customer return deleted", 3, "C", 102, {{2, 1, 6}}, true, false, {{2, 1, -6}}},
        {"sale voided", 5, "S", 102, {{1, 1, 2}, {3, 3, 7}}, false, false, {{1, 1, 2}, {3, 3, 7}}},
        {"sale voided keeping stock", 5, "S", 102, {{1, 1, 2}}, false, true, {}},
        {"sale deleted keeping stock", 5, "S", 102, {{1, 1, 2}}, true, true, {}},
        {"order to a supplier moves nothing", 6, "X", 101, {{1, 1, 9}}, true, false, {}},
        {"customer order moves nothing", 7, "Y", 102, {{1, 1, 9}}, false, false, {}},
        {"transfer 2 -> 3 deleted", 9, "L", 0, {{1, 3, 5, 2}}, true, false, {{1, 3, -5}, {1, 2, 5}}},
        {"distribution, converted line kept",
         10,
         "D",
         102,
         {{1, 1, 4}, {2, 1, 6, 0, "2"}},
         true,
         false,
         {{1, 1, 4}}},
        {"distribution return voided", 15, "K", 102, {{2, 3, 8}}, false, false, {{2, 3, -8}}},
    };
    // Each case gets its own number, since voided documents stay in the tables and the log is
    // counted by number.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = QStringLiteral("N%1").arg(++n);
        order(no, QLatin1String(c.type), c.client, c.lines);
        // Stock is not reset between cases. Reading it just before the deletion makes each
        // expectation independent of what the earlier cases left behind.
        std::vector<int> expected = allStock();
        // For the transfer this takes 5 from index 2 (book 1, warehouse 3) and adds 5 at index 1
        // (warehouse 2).
        for (const auto& [book, lib, delta] : c.moves)
            expected[size_t((book - 1) * 3 + lib - 1)] += delta;
        DeleteOrder(doc(c.kind, no), opts(c.clear, c.keep));
        EXPECT_EQ(allStock(), expected);
        const QString table = headerTable(QLatin1String(c.type)), memo = lineTable(QLatin1String(c.type));
        if (c.clear) {
            EXPECT_TRUE(head(table, no, "order_no").isNull());
            EXPECT_EQ(lineCount(memo, no), 0);
        } else {
            // A voided document keeps its rows under type Z, with the old type saved in cflag.
            EXPECT_EQ(head(table, no, "ctype").toString(), "Z");
            EXPECT_EQ(head(table, no, "cflag").toString(), QLatin1String(c.type));
            // A print count of 9999 marks a document voided with its stock kept; otherwise it is
            // 0.
            EXPECT_EQ(head(table, no, "print_num").toInt(), c.keep ? 9999 : 0);
            EXPECT_EQ(lineCount(memo, no, "Z"), int(c.lines.size()));
            // In the remark of a voided purchase return the expected name is not the kind's
            // caption, although the log entry below does use the caption.
            const QString kindName = c.kind == 1 ? "进货退货单" : OrderFindKindOf(c.kind).caption;
            // The kind's name and a blank are put before the old remark.
            EXPECT_EQ(head(table, no, "remark").toString(), kindName + " 旧备注");
        }
        // Voiding is logged under the same operation name as deleting.
        EXPECT_EQ(logs("删除" + OrderFindKindOf(c.kind).caption, no), 1);
    }
}

TEST_F(OrderActionsTest, VoidThenRestoreLeavesStockAsBefore) {
    struct Case {
        const char* what;
        // voidedKind is the kind under which the document is found once voided: 13 for documents
        // in wq_loading, 14 for those in wq_sell.
        int kind, voidedKind;
        const char* type;
        std::vector<L> lines;
        bool keep;
    } const cases[] = {
        {"sale", 5, 14, "S", {{1, 1, 2}, {2, 2, 3}}, false},
        {"customer return", 3, 14, "C", {{1, 1, 2}}, false},
        {"purchase return", 1, 13, "B", {{3, 1, 4}}, false},
        {"transfer", 9, 13, "L", {{1, 3, 5, 2}}, false},
        {"sale voided keeping stock", 5, 14, "S", {{1, 1, 2}}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = QStringLiteral("V%1").arg(++n);
        // A transfer has no client, hence 0.
        order(no, QLatin1String(c.type), c.kind == 9 ? 0 : 101, c.lines, "备注");
        const std::vector<int> before = allStock();
        DeleteOrder(doc(c.kind, no), opts(false, c.keep));
        // The exact figures hold because every earlier case has put the stock back to 100. Voiding
        // takes the five copies out of warehouse 3 and returns them to 2.
        if (!c.keep && c.kind == 9) {
            EXPECT_EQ(stock(1, 3).toInt(), 95);
            EXPECT_EQ(stock(1, 2).toInt(), 105);
        }
        // doc() is called anew because the voided document is looked up under another kind and
        // with its current stamp.
        EXPECT_TRUE(RestoreOrder(doc(c.voidedKind, no)));
        // Holds for the case that kept the stock too: there neither the voiding nor the restore
        // may move anything.
        EXPECT_EQ(allStock(), before);
        const QString table = headerTable(QLatin1String(c.type));
        EXPECT_EQ(head(table, no, "ctype").toString(), QLatin1String(c.type));
        // The kind's name that voiding put in front has been taken off again.
        EXPECT_EQ(head(table, no, "remark").toString(), "备注");
        EXPECT_EQ(head(table, no, "print_num").toInt(), 0);
        // Counting by the old type makes sure that no line stayed behind as Z.
        EXPECT_EQ(lineCount(lineTable(QLatin1String(c.type)), no, QLatin1String(c.type)),
                  int(c.lines.size()));
        // A second restore would apply the stock twice.
        EXPECT_EQ(refusal([&] { RestoreOrder(doc(c.voidedKind, no)); }),
                  "此废单已被恢复或彻底删除!请重新查询");
        // The refused second restore must not have moved stock before it was refused.
        EXPECT_EQ(allStock(), before);
    }
}

TEST_F(OrderActionsTest, LinesAreReadWhenDeletingNotWhenQuerying) {
    // A distribution line converted after the query has handed its copies on: not given back.
    order("D1", "D", 102, {{1, 1, 4}, {2, 1, 6}});
    // Taken before the line changes, as a query window would hold it.
    const QueriedDocument queried = doc(10, "D1");
    // Touches the line but not the header's sts_time, so the document does not count as changed
    // and the deletion goes ahead.
    WQdb().execSql("update wq_sellmemo set sts='2' where order_no='D1' and book_id=2");
    DeleteOrder(queried, opts(true, false));
    EXPECT_EQ(stock(1, 1).toInt(), 104);
    // Six copies would have been added here if the line's earlier state had been used.
    EXPECT_EQ(stock(2, 1).toInt(), 100);
}

TEST_F(OrderActionsTest, AVoidedOrderIsDeletedWithoutAnyReversal) {
    order("Z1", "S", 102, {{1, 1, 4}});
    DeleteOrder(doc(5, "Z1"), opts(false, false));
    // Fixes the starting point: the voiding has already returned the four copies.
    ASSERT_EQ(stock(1, 1).toInt(), 104);
    // clearData is false, yet the rows are removed: a document that is already voided is deleted
    // for good whatever this option says.
    DeleteOrder(doc(14, "Z1"), opts(false, false));
    // A second reversal would give 108.
    EXPECT_EQ(stock(1, 1).toInt(), 104);
    EXPECT_TRUE(head("wq_sell", "Z1", "order_no").isNull());
    EXPECT_EQ(lineCount("wq_sellmemo", "Z1"), 0);
    EXPECT_EQ(logs("删除销订退分废单", "Z1"), 1);
}

// A sale billed from a distribution holds the copies the distribution took: whichever of the two
// is deleted (or voided) first, the stock of book 1 comes back to 100 exactly once.
TEST_F(OrderActionsTest, ASaleBilledFromADistributionGivesItsCopiesBackOnce) {
    struct Case {
        const char* what;
        const char* distSts; // the distribution line after billing
        int distLeft;        // its quantity after billing
        int billed;          // the sale line naming it
        // voidSale sends the sale through voiding and restoring before it is deleted; mergeOwnLine
        // adds a line of the sale's own and merges it with the billed one.
        bool saleFirst, voidSale, mergeOwnLine;
    } const cases[] = {
        {"handed over, sale deleted first", "2", 3, 3, true, false, false},
        {"handed over, distribution deleted first", "2", 3, 3, false, false, false},
        {"billed whole (line lowered to 0), sale first", "0", 0, 3, true, false, false},
        {"billed whole, distribution first", "0", 0, 3, false, false, false},
        {"billed in part (1 left), sale first", "0", 1, 2, true, false, false},
        {"billed in part, distribution first", "0", 1, 2, false, false, false},
        {"handed over, sale voided first", "2", 3, 3, true, true, false},
        {"handed over, merged with the sale's own line", "2", 3, 3, true, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString dNo = QStringLiteral("DB%1").arg(n), sNo = QStringLiteral("SB%1").arg(n);
        // Starts each case from 100, whatever the one before left behind.
        WQdb().execSql("update wq_libup set lib=100 where store_no=:s and book_id=1 and lib_no=1",
                       {{"s", store_}});
        // The distribution is written as it stands after billing, since no billing step runs in
        // this case.
        order(dNo, "D", 102, {{1, 1, c.distLeft, 0, c.distSts, 30}});
        std::vector<L> saleLines{{1, 1, c.billed, 0, "0", 30}};
        if (c.mergeOwnLine)
            saleLines.push_back({1, 1, 2, 0, "0", 30});
        order(sNo, "S", 102, saleLines);
        // resp_no ties the first sale line to the distribution. A line of the sale's own, if there
        // is one, stays without it.
        WQdb().execSql("update wq_sellmemo set resp_no=:d where store_no=:s and order_no=:o and seq_no=1",
                       {{"d", dNo}, {"s", store_}, {"o", sNo}});
        // The distribution took 3; the sale's own line took its 2.
        const int held = 100 - 3 - (c.mergeOwnLine ? 2 : 0);
        // order() books nothing, so the stock both documents left is set by hand: 97, or 95 with
        // the sale's own line. For a part billed the way back is 97 + 2 from the sale + 1 from the
        // distribution = 100.
        WQdb().execSql("update wq_libup set lib=:q where store_no=:s and book_id=1 and lib_no=1",
                       {{"q", held}, {"s", store_}});
        // Merging leaves one line of 3 + 2 = 5 copies that names the distribution, so deleting the
        // sale has to give back all five: 95 + 5 = 100.
        if (c.mergeOwnLine) {
            ASSERT_EQ(MergeSameBooks("wq_sell", "wq_sellmemo", store_, sNo), 1);
        }

        // Shared by both orders of deletion. An ASSERT inside leaves only the lambda, not the
        // test.
        auto dropSale = [&] {
            DeleteOrder(doc(5, sNo), opts(!c.voidSale, false));
            if (c.voidSale) {
                // For the voided case this is 97 + 3 = 100, reached before the distribution is
                // touched.
                EXPECT_EQ(stock(1).toInt(), held + c.billed);
                ASSERT_TRUE(RestoreOrder(doc(14, sNo)));
                EXPECT_EQ(stock(1).toInt(), held) << "restoring takes the copies again";
                // The snapshot has to be new, because voiding and restoring have changed the
                // header since the first one.
                DeleteOrder(doc(5, sNo), opts(true, false));
            }
        };
        if (c.saleFirst) {
            dropSale();
            DeleteOrder(doc(10, dNo), opts(true, false));
        } else {
            // Deleting the distribution first must leave to the sale those copies the sale now
            // holds.
            DeleteOrder(doc(10, dNo), opts(true, false));
            dropSale();
        }
        EXPECT_EQ(stock(1).toInt(), 100);
    }
}

TEST_F(OrderActionsTest, RestoringARemarkWithoutBlankGivesAnEmptyRemark) {
    order("R1", "S", 102, {{1, 1, 1}});
    // Written by hand as a voided sale whose remark is the kind's name alone, with no blank and no
    // old remark after it.
    WQdb().execSql("update wq_sell set ctype='Z',cflag='S',remark='批销单' where order_no='R1'");
    WQdb().execSql("update wq_sellmemo set ctype='Z' where order_no='R1'");
    EXPECT_TRUE(RestoreOrder(doc(14, "R1")));
    // The name must not survive as if it were the user's remark.
    EXPECT_EQ(head("wq_sell", "R1", "remark").toString(), "");
    // The voiding by hand returned no copy, so restoring takes one from the full 100.
    EXPECT_EQ(stock(1, 1).toInt(), 99);
}

TEST_F(OrderActionsTest, ADocumentChangedOrDeletedSinceTheQueryIsNotReversedAgain) {
    order("C1", "S", 102, {{1, 1, 5}});
    const QueriedDocument queried = doc(5, "C1");
    // Another workstation changed it meanwhile: its sts_time moved on.
    auto second = secondConnection(QStringLiteral("second"));
    // The stamp is moved by a whole second so that it surely differs from the queried one, and a
    // name is set for the message to show.
    second->execSql("update wq_sell set sts_time=dateadd(1 second to sts_time),last_uptname='李四' where "
                    "order_no='C1'");
    const std::string changed = refusal([&] { DeleteOrder(queried, opts(true, false)); });
    // The refusal tells who changed the document.
    EXPECT_NE(changed.find("李四"), std::string::npos) << changed;
    // Refused before any reversal: the stock and the header are as they were.
    EXPECT_EQ(stock(1, 1).toInt(), 100);
    EXPECT_FALSE(head("wq_sell", "C1", "order_no").isNull());
    // Deleted by the other workstation: refused, nothing given back.
    const QueriedDocument fresh = doc(5, "C1");
    DeleteOrder(fresh, opts(true, false));
    EXPECT_EQ(stock(1, 1).toInt(), 105);
    // The same snapshot a second time finds no header and gets the fixed text for a deleted
    // document, not the one for a changed document.
    EXPECT_EQ(refusal([&] { DeleteOrder(fresh, opts(true, false)); }), AlreadyDeletedText().toStdString());
    EXPECT_EQ(stock(1, 1).toInt(), 105);
}

TEST_F(OrderActionsTest, AFailureAtTheLastStepLeavesEverythingAsBefore) {
    order("F1", "S", 102, {{1, 1, 5}});
    // order() has already written the header, so the payment mode is changed before the voucher is
    // created from it.
    WQdb().execSql("update wq_sell set mode_id=4 where order_no='F1'"); // cash: an automatic voucher
    core::SyncOrderPayment(store_, "F1", "S", "insert");
    // The exception has to exist before the trigger that names it can be created.
    WQdb().execSql("create exception e_test_fail 'injected'");
    // Fails the log entry of the deletion, by which time stock, lines and voucher have been dealt
    // with. Entries of other types still pass.
    WQdb().execSql("create trigger t_test_fail for wq_log before insert as begin "
                   "if (new.op_type starting with '删除') then exception e_test_fail; end");
    // The database error reaches the caller as it is, not turned into a refusal.
    EXPECT_THROW(DeleteOrder(doc(5, "F1"), opts(true, false)), db::DbError);
    EXPECT_EQ(stock(1, 1).toInt(), 100);
    EXPECT_EQ(lineCount("wq_sellmemo", "F1"), 1);
    EXPECT_FALSE(head("wq_sell", "F1", "order_no").isNull());
    // The automatic voucher was removed in the same transaction and has to come back with the
    // rest.
    EXPECT_EQ(scalarInt("select count(*) from wq_paymemo where sub_order_no='F1'"), 1);
    // The same failure on the voiding path, which updates the rows instead of deleting them.
    EXPECT_THROW(DeleteOrder(doc(5, "F1"), opts(false, false)), db::DbError);
    EXPECT_EQ(head("wq_sell", "F1", "ctype").toString(), "S");
    // Counted by type S: lines left as Z would show a voiding undone only for the header.
    EXPECT_EQ(lineCount("wq_sellmemo", "F1", "S"), 1);
}

TEST_F(OrderActionsTest, DeletingACashOrderRemovesItsAutomaticVoucher) {
    // Mode 4 is cash, for which SyncOrderPayment writes a voucher of its own.
    order("A1", "S", 102, {{1, 1, 5}}, "", 4);
    core::SyncOrderPayment(store_, "A1", "S", "insert");
    // Without a voucher at this point the zero expected below would prove nothing.
    ASSERT_EQ(scalarInt("select count(*) from wq_paymemo where sub_order_no='A1'"), 1);
    DeleteOrder(doc(5, "A1"), opts(true, false));
    EXPECT_EQ(scalarInt("select count(*) from wq_paymemo where sub_order_no='A1'"), 0);
    // The voucher's header goes too, not only its line.
    EXPECT_EQ(scalarInt("select count(*) from wq_pay where client_id=102"), 0);
}

TEST_F(OrderActionsTest, RetailSaleOfAMemberGivesBackItsSpendingOnlyToTheMember) {
    // Kind 8 is sold to client 1, so the member is known only by the number in client_ono.
    order("R1", "S", 1, {{1, 1, 1}});
    // Clients 201 and 202 both carry M001; the amount may go to 201, the one of type M.
    WQdb().execSql("update wq_sell set client_ono='M001',money_s=80 where order_no='R1'");
    DeleteOrder(doc(8, "R1"), opts(false, false));
    // 500 - 80 = 420: voiding takes the sale's money_s off the member's spending.
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=201").toDouble(), 420);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=202").toDouble(), 800);
    EXPECT_TRUE(RestoreOrder(doc(14, "R1")));
    // Restoring adds the 80 again.
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=201").toDouble(), 500);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sub_money from wq_client where id=202").toDouble(), 800);
    EXPECT_EQ(stock(1, 1).toInt(), 100); // given back when voided, taken again when restored
}

TEST_F(OrderActionsTest, ASalePaidFromPrepaidMoneyCannotBeRestoredOnePaidInCashCan) {
    order("P1", "S", 1, {{1, 1, 1}});
    order("P2", "S", 1, {{1, 1, 1}});
    for (const char* no : {"P1", "P2"})
        WQdb().execSql("update wq_sell set client_ono='M001' where order_no=:o", {{"o", QLatin1String(no)}});
    // The -80 is the prepaid money used for P1; the remark 自动: followed by the order number ties
    // the row to that sale. P2 gets no such row.
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,member_no,pay_id,ctype,money_m,log_time,"
        "remark,operator,trans_flag) values(:s,1,201,'M001',1,'M',-80,current_timestamp,'自动:P1','管理员',"
        "'0')",
        {{"s", store_}});
    // Keeping the stock leaves the payment as the only difference between the two sales.
    DeleteOptions o = opts(false, true);
    o.useMemberPrepay = true;
    DeleteOrder(doc(8, "P1"), o);
    DeleteOrder(doc(8, "P2"), o);
    // Voiding P1 removes the row, and with it the record of what was paid from prepaid money.
    EXPECT_EQ(scalarInt("select count(*) from jx_payother where remark='自动:P1'"), 0);
    // 9998 instead of 9999 marks the sale whose prepaid payment was removed.
    EXPECT_EQ(head("wq_sell", "P1", "print_num").toInt(), 9998);
    EXPECT_EQ(head("wq_sell", "P2", "print_num").toInt(), 9999);
    // The wording is left open; it counts that the restore is refused at all.
    EXPECT_NE(refusal([&] { RestoreOrder(doc(14, "P1")); }), "");
    EXPECT_EQ(head("wq_sell", "P1", "ctype").toString(), "Z");
    EXPECT_TRUE(RestoreOrder(doc(14, "P2")));
    EXPECT_EQ(head("wq_sell", "P2", "ctype").toString(), "S");
    // The stock was kept when voiding, so restoring P2 takes nothing either.
    EXPECT_EQ(stock(1, 1).toInt(), 100);
}

TEST_F(OrderActionsTest, DeletingACostedSaleGivesItsMatchedCopiesBack) {
    order("I1", "I", 101, {{1, 1, 10}});
    // The last argument sets cal_flag to 1, the mark of an order already costed.
    order("S1", "S", 102, {{1, 1, 4}}, "", 1, "1");
    // Four of the ten copies of I1 count as sold, which are those matched to S1.
    WQdb().execSql("update wq_loadmemo set sell_num=4,discount=0.6 where order_no='I1'");
    const QueriedDocument sale = doc(5, "S1");
    DeleteOrder(sale, opts(false, false));
    // 4 - 4 = 0, so the copies are open for matching again.
    EXPECT_EQ(scalarInt("select sell_num from wq_loadmemo where order_no='I1'"), 0);
    EXPECT_EQ(head("wq_sell", "S1", "cal_flag").toString(), "0"); // costed again by the next batch
    // Voided keeping the stock: the cost stays, and restoring keeps it costed once.
    order("S2", "S", 102, {{1, 1, 3}}, "", 1, "1");
    // The stand after S2 was costed: three copies matched.
    WQdb().execSql("update wq_loadmemo set sell_num=3 where order_no='I1'");
    DeleteOrder(doc(5, "S2"), opts(false, true));
    EXPECT_EQ(scalarInt("select sell_num from wq_loadmemo where order_no='I1'"), 3);
    EXPECT_TRUE(RestoreOrder(doc(14, "S2")));
    // Still 1, so the batch does not match the same three copies a second time.
    EXPECT_EQ(head("wq_sell", "S2", "cal_flag").toString(), "1");
}

// An order the batch never costed has no matched copies to give back: deleting or voiding it
// with costing on leaves the stock-in's sold figure as the other sales left it.
TEST_F(OrderActionsTest, AnUncostedSaleGivesNoCostBack) {
    order("I1", "I", 101, {{1, 1, 10}});
    // The four sold copies belong to other sales; S1 and S2 are written with cal_flag 0.
    WQdb().execSql("update wq_loadmemo set sell_num=4,discount=0.6 where order_no='I1'");
    order("S1", "S", 102, {{1, 1, 4}});
    order("S2", "S", 102, {{1, 1, 3}});
    DeleteOrder(doc(5, "S1"), opts(true, false));
    // Taking S1's four copies off would give 0 and reopen copies that other sales hold.
    EXPECT_EQ(scalarInt("select sell_num from wq_loadmemo where order_no='I1'"), 4);
    DeleteOrder(doc(5, "S2"), opts(false, false));
    EXPECT_EQ(scalarInt("select sell_num from wq_loadmemo where order_no='I1'"), 4);
    EXPECT_EQ(head("wq_sell", "S2", "cal_flag").toString(), "0");
    // The stock comes back whether an order was costed or not: 100 + 4 + 3.
    EXPECT_EQ(stock(1).toInt(), 107);
}

// The cost of a voided order is given back only while costing is on; only then does the order
// wait for the next batch costing again (cal_flag '0'), which matches it once more on restore.
TEST_F(OrderActionsTest, VoidingMarksAnOrderUncostedOnlyWhenItsCostIsGivenBack) {
    order("I1", "I", 101, {{1, 1, 10}});
    // sell_num holds the four copies matched to the sale, pay_num the two booked for the return to
    // the supplier.
    WQdb().execSql("update wq_loadmemo set sell_num=4,pay_num=2,discount=0.6 where order_no='I1'");
    order("S1", "S", 102, {{1, 1, 4}}, "", 1, "1");
    order("B1", "B", 101, {{1, 1, 2}}, "", 1, "1");

    // Costing goes off after the orders were costed, so the voiding meets a costed order it gives
    // no cost back for.
    core::G().PROFIT_CAL = QStringLiteral("0");
    DeleteOrder(doc(5, "S1"), opts(false, false));
    EXPECT_EQ(head("wq_sell", "S1", "cal_flag").toString(), "1") << "no cost was given back";
    // The matched copies stay, which is why the flag has to stay at 1: at 0 the batch would match
    // them twice.
    EXPECT_EQ(scalarInt("select sell_num from wq_loadmemo where order_no='I1'"), 4);
    EXPECT_TRUE(RestoreOrder(doc(14, "S1")));
    EXPECT_EQ(head("wq_sell", "S1", "cal_flag").toString(), "1") << "the next batch leaves it alone";

    // A costed return to the supplier: its booked copies are given back, and it waits for the
    // batch again once restored.
    core::G().PROFIT_CAL = QStringLiteral("1");
    // The sale above is back in force and the stock at 100 again, so the figures below come from
    // B1 alone.
    DeleteOrder(doc(1, "B1"), opts(false, false));
    // 2 - 2 = 0: a purchase return is undone in pay_num, where a sale is undone in sell_num.
    EXPECT_EQ(scalarInt("select pay_num from wq_loadmemo where order_no='I1'"), 0);
    EXPECT_EQ(head("wq_loading", "B1", "cal_flag").toString(), "0");
    // Voiding a return to the supplier brings its two copies back into stock.
    EXPECT_EQ(stock(1).toInt(), 102);
    EXPECT_TRUE(RestoreOrder(doc(13, "B1")));
    // Restoring does not set the flag again; the batch has to match the order anew.
    EXPECT_EQ(head("wq_loading", "B1", "cal_flag").toString(), "0");
    EXPECT_EQ(stock(1).toInt(), 100);
}

TEST_F(OrderActionsTest, DeletingAVoucherReopensItsOrders) {
    order("I1", "I", 101, {{1, 1, 10}});
    order("B1", "B", 101, {{1, 1, 1}});
    // Nothing is open on either order any more, as if the voucher had settled both.
    WQdb().execSql("update wq_loading set money_no=0 where order_no in ('I1','B1')");
    // The voucher's 90 is made up of its lines: 100 for the purchase - 20 for the return + 10 of
    // other costs.
    WQdb().execSql(
        "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,money_no,"
        "operator,sts_time,cflag) values(:s,'P1',101,current_timestamp,'P',90,90,0,'管理员',"
        "current_timestamp,'0')",
        {{"s", store_}});
    int seq = 1;
    // The first element fixes the tuple type for the other two, which are bare braces. The third
    // line names no order, only 其它费用, and must not stop the deletion.
    for (auto [sub, pay, type] : {std::tuple{"I1", 100, "I"}, {"B1", 20, "B"}, {"其它费用", 10, "P"}})
        WQdb().execSql(
            "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,money_pay,money_no,"
            "ctype) values(:s,'P1',:q,:o,:p,:p,0,:t)",
            {{"s", store_},
             {"q", seq++},
             {"o", QString::fromUtf8(sub)},
             {"p", pay},
             {"t", QLatin1String(type)}});
    // The remark, made of the voucher's kind and number, ties this row to P1.
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator,"
        "trans_flag) values(:s,9,101,1,'P',10,current_timestamp,'进货付款单P1','管理员','0')",
        {{"s", store_}});
    // Read before the deletion to show that reopening an order does not move its stamp; a moved
    // stamp would make orders already queried look changed.
    const QVariant orderStamp = head("wq_loading", "I1", "sts_time");
    DeleteVoucher(doc(2, "P1"));
    EXPECT_DOUBLE_EQ(head("wq_loading", "I1", "money_no").toDouble(), 100);
    // The open amount of a return is negative, so the 20 comes back as -20.
    EXPECT_DOUBLE_EQ(head("wq_loading", "B1", "money_no").toDouble(), -20);
    EXPECT_EQ(head("wq_loading", "I1", "sts_time"), orderStamp);
    // The other payment goes together with the voucher it was written for.
    EXPECT_EQ(scalarInt("select count(*) from jx_payother where rec_no=9"), 0);
    EXPECT_EQ(scalarInt("select count(*) from wq_paymemo where order_no='P1'"), 0);
    EXPECT_EQ(logs("删除进货付款单", "P1"), 1);
    // An invoice voucher gives back the uninvoiced amount instead.
    order("S1", "S", 102, {{1, 1, 1}});
    // Zero stands for an order invoiced in full.
    WQdb().execSql("update wq_sell set invoice_mno=0 where order_no='S1'");
    WQdb().execSql(
        "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,money_no,"
        "operator,sts_time,cflag) values(:s,'N1',102,current_timestamp,'N',80,80,0,'管理员',"
        "current_timestamp,'0')",
        {{"s", store_}});
    WQdb().execSql(
        "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_sum,money_pay,money_no,ctype)"
        " values(:s,'N1',1,'S1',80,80,0,'S')",
        {{"s", store_}});
    // Kind 17 is the invoice voucher for sales, written above with ctype N.
    DeleteVoucher(doc(17, "N1"));
    EXPECT_DOUBLE_EQ(head("wq_sell", "S1", "invoice_mno").toDouble(), 80);
    // The unpaid amount keeps the 80 that order() wrote; only invoice_mno is raised.
    EXPECT_DOUBLE_EQ(head("wq_sell", "S1", "money_no").toDouble(), 80);
}

TEST_F(OrderActionsTest, RestoringNeedsTheOldKindsDeleteRight) {
    // Returns from customers and to suppliers share one right, and a letter without a kind, such
    // as Q, gives an empty one.
    const std::pair<const char*, const char*> rights[] = {
        {"I", "BOOKIN_DELE"},       {"X", "MADEORDER_DELE"},
        {"B", "BOOKBACK_DELE"},     {"L", "TRANSFERSTORE_DELE"},
        {"S", "BOOKOUT_DELE"},      {"Y", "RECEIVEORDER_DELE"},
        {"C", "BOOKBACK_DELE"},     {"D", "BOOKDIST_DELE"},
        {"K", "BOOKDISTBACK_DELE"}, {"Q", ""}};
    for (const auto& [type, right] : rights)
        EXPECT_EQ(RestoreRight(QLatin1String(type)), QLatin1String(right)) << type;
    // DeleteRight goes by the kind's number, while RestoreRight goes by the type letter kept from
    // before the voiding.
    EXPECT_EQ(DeleteRight(16), "ININVOICE_DELE");
    EXPECT_EQ(DeleteRight(17), "OUTINVOICE_DELE");
    EXPECT_EQ(DeleteRight(13), "ORDERINCANCEL_DELE");
}

// --- header fields ---------------------------------------------------------------------------

TEST_F(OrderActionsTest, StatusEightIsKeptWithoutTheRightAndStampsTheRow) {
    order("H1", "S", 102, {{1, 1, 1}});
    // The stamp is set back a day, so that the new one is later beyond doubt even when the case
    // runs within one clock tick.
    WQdb().execSql(
        "update wq_sell set sts='8',sts_time=dateadd(-1 day to current_timestamp) where order_no='H1'");
    const QDateTime before = head("wq_sell", "H1", "sts_time").toDateTime();
    // The last argument tells whether the user may change an audited order, one with status 8.
    EXPECT_EQ(refusal([&] { SetHeaderStatus("wq_sell", store_, "H1", "1", false); }),
              "已核状态不能再修改状态或没有修改权限!");
    EXPECT_EQ(head("wq_sell", "H1", "sts").toString(), "8");
    // Writing 8 over 8 changes no status and is let through without the right, but it still stamps
    // the row.
    const QDateTime stamped = SetHeaderStatus("wq_sell", store_, "H1", "8", false);
    EXPECT_GT(stamped, before);
    EXPECT_EQ(head("wq_sell", "H1", "last_uptname").toString(), core::G().Gs_Operator);
    SetHeaderStatus("wq_sell", store_, "H1", "1", true);
    EXPECT_EQ(head("wq_sell", "H1", "sts").toString(), "1");
}

// Another store's order under the same number, audited and written first, is not this store's:
// this store's order changes its status without the right to change audited ones.
TEST_F(OrderActionsTest, AnotherStoresAuditedOrderOfTheNumberLeavesTheStatusFree) {
    // Stored before this store's H1, so that a read by number alone would be likely to meet the
    // audited one first.
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,ctype,client_id,order_date,sts,trans_flag,sts_time) "
        "values('80002','H1','S',102,current_timestamp,'8','0',current_timestamp)");
    order("H1", "S", 102, {{1, 1, 1}});
    // Goes through without the right, because this store's own H1 has status 0.
    SetHeaderStatus("wq_sell", store_, "H1", "1", false);
    EXPECT_EQ(head("wq_sell", "H1", "sts").toString(), "1");
    // The other store's order must not have been updated along with it.
    EXPECT_EQ(scalarInt("select count(*) from wq_sell where store_no='80002' and sts='8'"), 1);
}

TEST_F(OrderActionsTest, RemarkIsReplacedOrPrependedAsData) {
    order("H1", "S", 102, {{1, 1, 1}}, "老'备注");
    // With true the new text goes before the old one with a blank between; the quotes in both must
    // come through unchanged.
    EXPECT_EQ(UpdateHeaderField("wq_sell", store_, "H1", "remark", "急'", true).value.toString(),
              "急' 老'备注");
    EXPECT_EQ(UpdateHeaderField("wq_sell", store_, "H1", "remark", "新'备注", false).value.toString(),
              "新'备注");
    // Joining a null remark in SQL would give null, so it has to count as empty; the separating
    // blank remains.
    WQdb().execSql("update wq_sell set remark=null where order_no='H1'");
    EXPECT_EQ(UpdateHeaderField("wq_sell", store_, "H1", "remark", "急", true).value.toString(), "急 ");
    // A full remark keeps the column's width instead of failing.
    const QString full(60, QChar(u'长'));
    WQdb().execSql("update wq_sell set remark=:r where order_no='H1'", {{"r", full}});
    // One character, the blank and 58 of the old 60 fill the column's 60, and the end of the old
    // remark is cut off.
    EXPECT_EQ(UpdateHeaderField("wq_sell", store_, "H1", "remark", "急", true).value.toString(),
              QStringLiteral("急 ") + full.left(58));
    // A column not open to this call is a caller's mistake and raises invalid_argument, not a
    // refusal shown to the user.
    EXPECT_THROW(UpdateHeaderField("wq_sell", store_, "H1", "money_s", 0, false), std::invalid_argument);
    EXPECT_EQ(refusal([&] { UpdateHeaderField("wq_sell", store_, "NONE", "remark", "x", false); }),
              AlreadyDeletedText().toStdString());
}

TEST_F(OrderActionsTest, ResettingTheTransferFlagLogsStoreAndOrder) {
    order("T1", "I", 101, {{1, 1, 1}});
    WQdb().execSql("update wq_loading set trans_flag='1' where order_no='T1'");
    ResetTransferFlag("wq_loading", store_, "T1");
    EXPECT_EQ(head("wq_loading", "T1", "trans_flag").toString(), "0");
    // This entry is logged under store and number joined by a colon, unlike the deletions, which
    // log the number alone.
    EXPECT_EQ(logs("重置转送状态", store_ + ":T1"), 1);
}

// --- lines -----------------------------------------------------------------------------------

TEST_F(OrderActionsTest, RenumberingMovesEveryLineAndItsCostRows) {
    order("Q1", "S", 102, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}});
    WQdb().execSql(
        "insert into jx_moneypfmemo(book_id,out_store_no,out_order_no,out_seq_no) values(1,:s,'Q1',1)",
        {{"s", store_}});
    RenumberLines("wq_sellmemo", store_, "Q1", {{3, 1}, {1, 2}, {2, 3}});
    auto seqOf = [&](int book) {
        return scalarInt("select seq_no from wq_sellmemo where order_no='Q1' and book_id=:b", {{"b", book}});
    };
    // The lines were written as books 1, 2 and 3, so the book tells which old line is meant.
    EXPECT_EQ(seqOf(1), 3);
    EXPECT_EQ(seqOf(2), 1);
    EXPECT_EQ(seqOf(3), 2);
    EXPECT_EQ(scalarInt("select out_seq_no from jx_moneypfmemo where out_order_no='Q1'"), 3);
}

TEST_F(OrderActionsTest, BadNewNumbersNameTheLineAndWriteNothing) {
    struct Case {
        // The cases cover a number used twice, one below the range and one above it; the message
        // has to name the old line as well as the bad number.
        QList<SeqPair> pairs;
        const char* named; // a part of the message
    } const cases[] = {
        {{{2, 1}, {2, 2}, {3, 3}}, "原序号 1 与原序号 2 的新序号都是 2"},
        {{{0, 1}, {2, 2}, {3, 3}}, "原序号 1 的新序号 0"},
        {{{1, 1}, {40000, 2}, {3, 3}}, "原序号 2 的新序号 40000"},
    };
    order("Q1", "S", 102, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}});
    for (const Case& c : cases) {
        const std::string msg = refusal([&] { RenumberLines("wq_sellmemo", store_, "Q1", c.pairs); });
        EXPECT_NE(msg.find(c.named), std::string::npos) << msg;
        // The lines start with seq_no equal to book_id, so a count of 3 shows that none of them
        // was moved.
        EXPECT_EQ(scalarInt("select count(*) from wq_sellmemo where order_no='Q1' and seq_no=book_id"), 3);
    }
    // A valid renumbering is answered with an empty text.
    EXPECT_EQ(CheckNewLineNumbers({{3, 1}, {1, 2}, {2, 3}}), "");
}

TEST_F(OrderActionsTest, MergingSumsLinesThatAgreeAndKeepsTheOthersApart) {
    // Book 1 at price 30 twice in warehouse 1 (merge), once in warehouse 2 and once at another
    // price (stay); the book with a quote in its name twice (merge).
    order("M1", "S", 102,
          {{1, 1, 2, 0, "0", 30},
           {1, 1, 3, 0, "0", 30},
           {1, 2, 4, 0, "0", 30},
           {1, 1, 1, 0, "0", 25},
           {3, 1, 1, 0, "0", 20},
           {3, 1, 6, 0, "0", 20}});
    // Different exch_rate values make the sums traceable to their lines: 1 + 2 = 3 and 5 + 6 = 11.
    WQdb().execSql("update wq_sellmemo set exch_rate=seq_no,sell_num=1 where order_no='M1'");
    WQdb().execSql(
        "insert into jx_moneypfmemo(book_id,out_store_no,out_order_no,out_seq_no) values(1,:s,'M1',2)",
        {{"s", store_}});
    // The result counts the lines merged away: six become four.
    EXPECT_EQ(MergeSameBooks("wq_sell", "wq_sellmemo", store_, "M1"), 2);
    EXPECT_EQ(lineCount("wq_sellmemo", "M1"), 4);
    db::Query q = WQdb().exec("select seq_no,book_num,money_m,exch_rate,sell_num from wq_sellmemo where "
                              "order_no='M1' order by seq_no");
    std::vector<std::vector<double>> rows;
    while (q.next())
        rows.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                        q.value(3).toDouble(), q.value(4).toDouble()});
    const std::vector<std::vector<double>> expected{
        {1, 5, 150, 3, 2}, {3, 4, 120, 3, 1}, {4, 1, 25, 4, 1}, {5, 7, 140, 11, 2}};
    EXPECT_EQ(rows, expected);
    // The header's line count is lowered along with the lines.
    EXPECT_EQ(head("wq_sell", "M1", "rec_num").toInt(), 4);
    // The cost row now names the line that took over its copies.
    EXPECT_EQ(scalarInt("select out_seq_no from jx_moneypfmemo where out_order_no='M1'"), 1);
    // An audited order is refused before any line is looked at for merging.
    WQdb().execSql("update wq_sell set sts='8' where order_no='M1'");
    EXPECT_EQ(refusal([&] { MergeSameBooks("wq_sell", "wq_sellmemo", store_, "M1"); }),
              "已核状态单据不能再修改!");
}

// Another store's order of the number, audited and stored first, does not stop this store's merge,
// nor is it merged.
TEST_F(OrderActionsTest, MergingReadsThisStoresOrderOfTheNumber) {
    // order() writes into the store held in store_, so it is swapped to write the other store's M3
    // first and put back before this store's is written.
    const QString own = store_;
    store_ = QStringLiteral("00002");
    order("M3", "S", 102, {{1, 1, 2, 0, "0", 30}, {1, 1, 3, 0, "0", 30}});
    WQdb().execSql("update wq_sell set sts='8' where store_no=:s and order_no='M3'", {{"s", store_}});
    store_ = own;
    order("M3", "S", 102, {{1, 1, 2, 0, "0", 30}, {1, 1, 3, 0, "0", 30}});
    EXPECT_EQ(MergeSameBooks("wq_sell", "wq_sellmemo", store_, "M3"), 1);
    // Both lines of the other store are still there, though they agree as well.
    EXPECT_EQ(scalarInt("select count(*) from wq_sellmemo where store_no='00002' and order_no='M3'"), 2);
}

TEST_F(OrderActionsTest, MergingATransferKeepsSourceWarehousesApart) {
    // All three lines go into warehouse 3. The first and third come from 1 and merge to 2 + 4 = 6;
    // the second comes from 2 and stays at 3.
    order("L1", "L", 0, {{1, 3, 2, 1}, {1, 3, 3, 2}, {1, 3, 4, 1}});
    EXPECT_EQ(MergeSameBooks("wq_loading", "wq_loadmemo", store_, "L1"), 1);
    EXPECT_EQ(scalarInt("select book_num from wq_loadmemo where order_no='L1' and tempnumber=1"), 6);
    EXPECT_EQ(scalarInt("select book_num from wq_loadmemo where order_no='L1' and tempnumber=2"), 3);
}

} // namespace

// An order with a line in warehouse 2, deleted since (with its stock rows, as the warehouses window
// deletes one): deleting or voiding it would bring a stock row of 2 back; refused with the way out,
// the order and the stock as they were.
TEST_F(OrderActionsTest, AnOrderWithALineInADeletedWarehouseIsNotDeleted) {
    order("S9", "S", 101, {{1, 1, 2}, {2, 2, 3}}, "备注");
    WQdb().execSql("delete from wq_lib_info where store_no=:s and id=2", {{"s", core::G().Gs_StoreNo}});
    WQdb().execSql("delete from wq_libup where store_no=:s and lib_no=2", {{"s", core::G().Gs_StoreNo}});
    // Taken after the rows of warehouse 2 are gone, so its figures read as 0; the comparison is
    // with this state, not with the full stock.
    const std::vector<int> before = allStock();
    // Written out instead of using refusal() so that a deletion that goes through fails with a
    // message of its own.
    try {
        DeleteOrder(doc(5, "S9"), opts(false, false));
        FAIL() << "deleted";
    } catch (const OrderActionRefused& e) {
        EXPECT_EQ(e.text(),
                  "第2行《数学》的仓号不存在：2，不能动它的库存。请先在单据里给这一行填本店的仓号并保存。");
    }
    EXPECT_EQ(allStock(), before);
    EXPECT_EQ(head("wq_sell", "S9", "ctype").toString(), "S");
    // A zero figure in allStock() could also come from a row with no copies, so the rows
    // themselves are counted.
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_libup where lib_no=2").toInt(), 0);
}

// A voided order cannot be opened to give a line another warehouse: restored after warehouse 2 was
// deleted (with its stock rows), each kind books the lines of the store's warehouses as before the
// voiding, leaves every movement in 2 out and names it; no stock row of 2 comes back, and another
// store's warehouse 2 with its stock stays as it was.
TEST_F(OrderActionsTest, ARestoredOrderBooksTheStoresWarehousesAndNamesEachLineOfADeletedOne) {
    const QString other = QStringLiteral("80002");
    // The same warehouse number and title exist in another store with 40 copies, to catch any
    // statement that leaves the store out.
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'2号仓',:s,'')",
                   {{"s", other}});
    addBook(2, "数学", 10, {}, QStringLiteral("图书"), QStringLiteral("人民"), other);
    addStock(2, 2, 40, 0, other);
    struct Case {
        const char* what;
        int kind, voidedKind;
        const char* type;
        std::vector<L> lines;
        bool keepStock;
        // The texts expected for the lines left out, in line order. It is empty where a line moves
        // no stock anyway: a converted distribution line, an order to a supplier, or a document
        // voided with its stock kept.
        QStringList named;
    } const cases[] = {
        {"sale",
         5,
         14,
         "S",
         {{1, 1, 2}, {2, 2, 3}, {3, 3, 1}},
         false,
         {"第2行《数学》的仓号不存在：2，没有动它在这个仓的库存。"}},
        {"purchase",
         0,
         13,
         "I",
         {{2, 2, 3}, {1, 1, 5}},
         false,
         {"第1行《数学》的仓号不存在：2，没有动它在这个仓的库存。"}},
        {"customer return",
         3,
         14,
         "C",
         {{2, 2, 4}, {2, 2, 1}},
         false,
         {"第1行《数学》的仓号不存在：2，没有动它在这个仓的库存。",
          "第2行《数学》的仓号不存在：2，没有动它在这个仓的库存。"}},
        {"transfer out of 2 into 3, and into 2 out of 1",
         9,
         13,
         "L",
         {{1, 3, 5, 2}, {3, 2, 4, 1}},
         false,
         {"第1行《红楼梦》的转出仓不存在：2，没有动它在这个仓的库存。",
          "第2行《书'名》的转入仓不存在：2，没有动它在这个仓的库存。"}},
        {"distribution, the line in 2 converted", 10, 14, "D", {{1, 1, 4}, {2, 2, 6, 0, "2"}}, false, {}},
        {"distribution return",
         15,
         14,
         "K",
         {{2, 2, 8}, {3, 3, 2}},
         false,
         {"第1行《数学》的仓号不存在：2，没有动它在这个仓的库存。"}},
        {"sale voided keeping its stock", 5, 14, "S", {{1, 1, 2}, {2, 2, 3}}, true, {}},
        {"order to a supplier", 6, 13, "X", {{2, 2, 9}}, false, {}},
    };
    auto otherStore = [&] {
        // Joins warehouses and quantities into one text such as 2:40, so a changed figure and an
        // added row both show.
        return WQdb()
            .scalar("select list(lib_no||':'||lib) from wq_libup where store_no=:s", {{"s", other}})
            .toString();
    };
    const QString otherBefore = otherStore();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = QStringLiteral("W%1").arg(++n);
        // The case before has deleted warehouse 2, so it is put back, or updated in the first
        // round when it is still there.
        WQdb().execSql(
            "update or insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'2号仓',:s,'') "
            "matching(store_no,id)",
            {{"s", store_}});
        // Gives warehouse 2 its rows back at 100; warehouses 1 and 3 carry on from the case
        // before.
        for (int book : {1, 2, 3})
            WQdb().execSql(
                "update or insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,lib_position,"
                "sts,trans_flag) values(:s,:b,2,100,0,'A-1','0','0') matching(store_no,book_id,lib_no)",
                {{"s", store_}, {"b", book}});
        order(no, QLatin1String(c.type), c.kind == 9 ? 0 : 101, c.lines, "备注");
        // Read while the document is still in force, which is the state the restore has to reach
        // again in warehouses 1 and 3.
        const std::vector<int> saved = allStock();
        // The voiding runs while warehouse 2 still exists, so it is not refused as in the case
        // above.
        DeleteOrder(doc(c.kind, no), opts(false, c.keepStock));
        // The warehouses window deletes warehouse 2 with its stock rows.
        WQdb().execSql("delete from wq_lib_info where store_no=:s and id=2", {{"s", store_}});
        WQdb().execSql("delete from wq_libup where store_no=:s and lib_no=2", {{"s", store_}});

        const RestoreResult restored = RestoreOrder(doc(c.voidedKind, no));
        EXPECT_TRUE(restored.restored);
        // A transfer is judged side by side: out of 2 into 3 the copies are still booked into 3
        // and only the side in 2 is named.
        EXPECT_EQ(restored.leftOut, c.named);
        // The user's text is the fixed sentence followed by one line for each entry left out.
        EXPECT_EQ(RestoredText(restored),
                  (QStringList{QStringLiteral("此废单已恢复，请重新查询。")} + c.named).join(u'\n'));
        const QString table = headerTable(QLatin1String(c.type));
        EXPECT_EQ(head(table, no, "ctype").toString(), QLatin1String(c.type));
        // Lines left out of the stock are still restored as lines of the document.
        EXPECT_EQ(lineCount(lineTable(QLatin1String(c.type)), no, QLatin1String(c.type)),
                  int(c.lines.size()));
        // Warehouses 1 and 3 hold what the saved order left there; 2 has no row.
        for (int book : {1, 2, 3})
            for (int lib : {1, 3})
                EXPECT_EQ(stock(book, lib).toInt(), saved[size_t((book - 1) * 3 + lib - 1)])
                    << "book " << book << " warehouse " << lib;
        // Counts rows, because a row brought back with zero copies would be wrong as well.
        EXPECT_EQ(scalarInt("select count(*) from wq_libup where store_no=:s and lib_no=2", {{"s", store_}}),
                  0)
            << "a stock row of the deleted warehouse came back";
        EXPECT_EQ(otherStore(), otherBefore);
    }
}
